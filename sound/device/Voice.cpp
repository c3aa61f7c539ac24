/*
 * Plays samples through DirectSound buffers, one buffer per voice. PlaySample picks a reader by
 * sample kind; Play opens it, fills the whole buffer and starts it, and for streamed sounds Update
 * then follows the play cursor and refills the space behind it. SetGain turns the volume factors
 * into the buffer's level, and the software 3-D voice feeds it a gain computed from the listener's
 * distance. Create has to succeed before a voice is used, because the playing methods use the
 * buffer without testing it.
 */
#include "sound/device/Voice.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/errors/ResultCodes.h"
#include "core/system/FloatBits.h"
#include "core/system/FloatRounding.h"

namespace se {

namespace {

// Holds the device's lock for a scope.
class CDeviceLock {
 public:
  // Scopes nest: Play holds the lock while Stop, SetGain and Fill take it again, which works
  // because a critical section is recursive.
  explicit CDeviceLock(CSoundDevice* pDevice) : m_pDevice(pDevice) { m_pDevice->Lock(); }
  ~CDeviceLock() { m_pDevice->Unlock(); }
  CDeviceLock(const CDeviceLock&) = delete;
  CDeviceLock& operator=(const CDeviceLock&) = delete;

 private:
  CSoundDevice* m_pDevice;
};

// A pan position 0 ... 1 as the output's -10000 ... 10000.
LONG PanFromPosition(float fPan) {
  // Maps 0.5 to 0 and 0.75 to 5000; positions outside 0 ... 1 end at the nearer limit.
  LONG pan = XxxCheckedFloatToInt(fPan * 20000.0f - 10000.0f);
  if (pan < DSBPAN_LEFT) pan = DSBPAN_LEFT;
  if (pan > DSBPAN_RIGHT) pan = DSBPAN_RIGHT;
  return pan;
}

// Keeps DirectSound's own failure code instead of folding it into SE_E_BUFFER.
DWORD ResultOf(HRESULT result) { return SUCCEEDED(result) ? XXX_OK : static_cast<DWORD>(result); }

}  // namespace

// ---------------------------------------------------------------------------
// Common part.

CVoice::~CVoice() {
  // A buffer that failed part way may leave some of these null. m_pReader is not deleted: it
  // points to one of the two readers or to one that Play's caller passed in.
  if (m_pBuffer != nullptr) m_pBuffer->Release();
  delete m_pWaveReader;
  delete m_pOggReader;
}

DWORD CVoice::CreateBuffer(DWORD dwRate, WORD wBits, WORD wChannels, DWORD dwDivisor, DWORD dwFlags) {
  WAVEFORMATEX wave{};
  wave.wFormatTag = WAVE_FORMAT_PCM;
  wave.nChannels = wChannels;
  wave.nSamplesPerSec = dwRate;
  wave.wBitsPerSample = wBits;
  // Bytes per sample frame: 16-bit stereo gives 2 * 2 = 4.
  wave.nBlockAlign = static_cast<WORD>(wBits / 8 * wChannels);
  wave.nAvgBytesPerSec = dwRate * wave.nBlockAlign;
  // A divisor of 0 gives no buffer at all (rather than a division by zero).
  if (dwDivisor == 0) return SE_E_BUFFER;
  // Computed in 64 bits so that the product cannot wrap before the size check. At 22050 Hz, 16-bit
  // mono, the rate is 44100 bytes a second: divisor 1000 gives 44100 bytes, divisor 2000 gives
  // 22050.
  const ULONGLONG bytes = static_cast<ULONGLONG>(wave.nAvgBytesPerSec) * 1000 / dwDivisor;
  if (bytes > DSBSIZE_MAX) return SE_E_BUFFER;
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = dwFlags;
  desc.dwBufferBytes = static_cast<DWORD>(bytes);
  desc.lpwfxFormat = &wave;
  desc.guid3DAlgorithm = DS3DALG_DEFAULT;
  // A device without an output object takes the same failure path as a refused buffer.
  if (FAILED(m_pDevice->GetDirectSound() != nullptr
                 ? m_pDevice->GetDirectSound()->CreateSoundBuffer(&desc, &m_pBuffer, nullptr)
                 : DSERR_INVALIDCALL) ||
      m_pBuffer == nullptr) {
    m_pBuffer = nullptr;
    return SE_E_BUFFER;
  }
  m_nBufferBytes = desc.dwBufferBytes;

  void* part1 = nullptr;
  void* part2 = nullptr;
  DWORD bytes1 = 0;
  DWORD bytes2 = 0;
  // With DSBLOCK_ENTIREBUFFER the byte count of 0 is ignored and the whole buffer is locked.
  if (FAILED(m_pBuffer->Lock(0, 0, &part1, &bytes1, &part2, &bytes2, DSBLOCK_ENTIREBUFFER))) return SE_E_BUFFER;
  if (part1 != nullptr) std::memset(part1, 0, bytes1);
  if (part2 != nullptr) std::memset(part2, 0, bytes2);
  if (FAILED(m_pBuffer->Unlock(part1, bytes1, part2, bytes2))) return SE_E_BUFFER;
  m_pBuffer->SetVolume(DSBVOLUME_MAX);

  m_pWaveReader = new (std::nothrow) CWaveReader;
  if (m_pWaveReader == nullptr) return XXX_E_OUTOFMEMORY;
  // A failed reader stays in its member, and the destructor deletes it.
  DWORD result = m_pWaveReader->Init();
  if (XxxFailed(result)) return result;
  m_pWaveReader->SetOutputFormat(dwRate, wChannels > 1);
  m_pOggReader = new (std::nothrow) COggReader;
  if (m_pOggReader == nullptr) return XXX_E_OUTOFMEMORY;
  result = m_pOggReader->Init();
  if (XxxFailed(result)) return result;
  m_pOggReader->SetOutputFormat(dwRate, wChannels > 1);
  return XXX_OK;
}

DWORD CVoice::Play(CSampleData* pSample, CSampleReader* pReader, const SPlayParams& params, float fPlayVolume) {
  if (pSample == nullptr || pReader == nullptr) return XXX_OK;
  CDeviceLock lock(m_pDevice);
  // Must come before m_pReader is set, since Stop clears it. It also leaves the voice idle, so if
  // Open fails the sound thread has nothing to refill.
  Stop();
  m_pReader = pReader;
  // The reader looks at the loop flag while it plays: it reads the voice's
  // own copy of the parameters.
  m_PlayParams = params;
  DWORD result = pReader->Open(pSample, &m_PlayParams);
  if (XxxFailed(result)) return result;
  m_bConverting = pReader->IsConverting() ? 1 : 0;
  m_fPlayVolume = fPlayVolume;
  // Uses the parameters and play volume stored just above, so it has to follow them. A 3-D voice
  // starts at gain 1 until Apply3D sets another.
  SetGain(1.0f);

  // A looping sound that follows the clock starts at its beginning; any
  // other at its start time within its length (0 for a sound of no length).
  DWORD offset = 0;
  const SSampleFormat& format = pSample->GetFormat();
  if (!(params.bLoop != 0 && params.bLoopDependOnTime != 0) && format.dwDuration != 0) {
    // The remainder wraps a start time past the end: 7000 in a sound of length 3000 starts at
    // 1000.
    offset = params.dwStartTime % format.dwDuration;
  }
  if (FAILED(m_pBuffer->SetCurrentPosition(0))) return SE_E_BUFFER;
  m_nWriteCursor = 0;
  m_nLastPlayCursor = 0;
  m_nPlayedBytes = 0;
  m_bPaused.store(0);
  pReader->Seek(offset);

  // Both kinds play their buffer from position 0: the reader already stands
  // at the offset.
  const bool streamed = format.dwPcmBytes > m_nBufferBytes || params.bLoop != 0;
  m_nState = streamed ? STATE_STREAMED : STATE_STATIC;
  // The full fill brings the write cursor round to 0 again, level with the play cursor, which
  // Update reads as a ring with no space.
  result = Fill(m_nBufferBytes);
  if (XxxFailed(result)) return result;
  // DSBPLAY_LOOPING makes the play cursor run round the ring; a static buffer stops by itself at
  // its end.
  if (FAILED(m_pBuffer->Play(0, 0, streamed ? DSBPLAY_LOOPING : 0))) return SE_E_BUFFER;
  return XXX_OK;
}

DWORD CVoice::PlaySample(CSampleData* pSample, const SPlayParams& params, float fPlayVolume) {
  if (pSample == nullptr) return XXX_OK;
  CSampleReader* reader = nullptr;
  switch (pSample->GetKind()) {
    case CSampleData::KIND_OGG:
      reader = m_pOggReader;
      break;
    case CSampleData::KIND_WAVE:
      reader = m_pWaveReader;
      break;
    default:
      return SE_E_NOSAMPLE;
  }
  return Play(pSample, reader, params, fPlayVolume);
}

DWORD CVoice::Fill(DWORD dwBytes) {
  if (dwBytes == 0) return XXX_OK;
  CDeviceLock lock(m_pDevice);
  // Counts the bytes asked for, before the lock is tried; Play's first full fill counts too.
  m_pDevice->NoteFill(dwBytes);
  void* part1 = nullptr;
  void* part2 = nullptr;
  DWORD bytes1 = 0;
  DWORD bytes2 = 0;
  // DirectSound splits a range that crosses the end of the buffer. With 44100 bytes, a cursor at
  // 44000 and 320 to fill, part 1 has 100 bytes and part 2 has 220 from the start, so the cursor
  // ends at 220.
  HRESULT locked = m_pBuffer->Lock(m_nWriteCursor, dwBytes, &part1, &bytes1, &part2, &bytes2, 0);
  if (locked == DSERR_BUFFERLOST) {
    // The sound was lost with the buffer: restored, it is filled as asked.
    if (FAILED(m_pBuffer->Restore())) return SE_E_BUFFER;
    locked = m_pBuffer->Lock(m_nWriteCursor, dwBytes, &part1, &bytes1, &part2, &bytes2, 0);
  }
  if (FAILED(locked)) return SE_E_BUFFER;
  if (m_pReader != nullptr) {
    // The two reads must run in this order, as the second continues the sound where the first
    // stopped.
    m_pReader->Read(static_cast<BYTE*>(part1), bytes1);
    if (part2 != nullptr) m_pReader->Read(static_cast<BYTE*>(part2), bytes2);
  } else {
    std::memset(part1, 0, bytes1);
    if (part2 != nullptr) std::memset(part2, 0, bytes2);
  }
  if (part2 != nullptr) {
    m_nWriteCursor = bytes2;
  } else {
    m_nWriteCursor += bytes1;
    // A fill that ends exactly at the buffer's end has no second part, so the cursor is wrapped to
    // 0 here.
    if (m_nWriteCursor >= m_nBufferBytes) m_nWriteCursor -= m_nBufferBytes;
  }
  if (FAILED(m_pBuffer->Unlock(part1, bytes1, part2, bytes2))) return SE_E_BUFFER;
  return XXX_OK;
}

void CVoice::Update() {
  CDeviceLock lock(m_pDevice);
  // A static voice was filled completely by Play and needs no refill. It keeps STATE_STATIC after
  // its buffer has run out, until Stop is called.
  if (m_nState != STATE_STREAMED) return;
  DWORD play = 0;
  if (FAILED(m_pBuffer->GetCurrentPosition(&play, nullptr))) return;
  // Passes must come more often than the buffer takes to play once, as a full extra turn of the
  // cursor would go uncounted.
  m_nPlayedBytes += CursorAdvance(play);
  m_nLastPlayCursor = play;
  // The reader ends before the listener has heard its last bytes, which still wait in the ring.
  // The voice therefore stops only once the played count has passed the output length.
  if (m_pReader == nullptr || (m_pReader->IsEnded() && m_nPlayedBytes > m_pReader->GetOutputLength())) {
    Stop();
    return;
  }
  // The space runs from the write cursor forward to the play cursor. With 44100 bytes, play at
  // 1000 and write at 43000, it is 1000 + 44100 - 43000 = 2100, cut to 2080 by the 32-byte step.
  // Equal cursors mean no space, not an empty ring.
  DWORD space = play >= m_nWriteCursor ? play - m_nWriteCursor : play + m_nBufferBytes - m_nWriteCursor;
  space -= space % FILL_STEP;
  // A failed refill is tried again by the next pass.
  Fill(space);
}

void CVoice::Stop() {
  CDeviceLock lock(m_pDevice);
  // Repeated calls do nothing. The paused flag is left alone here; Play and Resume clear it.
  if (m_nState == STATE_IDLE) return;
  m_pBuffer->Stop();
  m_pReader = nullptr;
  m_nState = STATE_IDLE;
}

void CVoice::Pause() {
  if (IsPaused()) return;
  CDeviceLock lock(m_pDevice);
  m_bPaused.store(1);
  DWORD status = 0;
  // Stopping a DirectSound buffer keeps its play cursor, so Resume continues from the same place.
  // The state is kept too, so the thread still visits a paused stream but finds the cursor
  // standing still. An unreadable status counts as playing.
  if (FAILED(m_pBuffer->GetStatus(&status)) || (status & DSBSTATUS_PLAYING) != 0) m_pBuffer->Stop();
}

void CVoice::Resume() {
  if (!IsPaused()) return;
  DWORD status = 0;
  if (FAILED(m_pBuffer->GetStatus(&status)) || (status & DSBSTATUS_PLAYING) != 0) return;
  CDeviceLock lock(m_pDevice);
  m_bPaused.store(0);
  // The status is read again because another thread may have changed the voice before the lock was
  // taken. A null reader means the voice was stopped while paused: the flag is cleared, but
  // nothing is started.
  if (FAILED(m_pBuffer->GetStatus(&status)) || (status & DSBSTATUS_PLAYING) != 0 || m_pReader == nullptr) return;
  m_pBuffer->Play(0, 0, m_nState == STATE_STREAMED ? DSBPLAY_LOOPING : 0);
}

bool CVoice::IsPlaying() {
  DWORD status = 0;
  if (FAILED(m_pBuffer->GetStatus(&status))) return true;
  return (status & DSBSTATUS_PLAYING) != 0;
}

DWORD CVoice::SetGain(float fGain) {
  CDeviceLock lock(m_pDevice);
  m_fGain = fGain;
  float v = m_PlayParams.fVolume * m_fPlayVolume * m_fGroupVolume.load() * fGain;
  // NaN counts as silence.
  if (!(v > 0.0f)) v = 0.0f;
  if (v > 1.0f) v = 1.0f;
  m_fVolume = v;
  const float range = m_pDevice->GetVolumeRange();
  // With a range of -2000, a product of 1 gives 0, 0.1 gives -1000 and 0.01 gives -2000. From 0.01
  // down the range itself is used, which joins the curve without a jump and keeps log10 away from
  // 0.
  LONG volume = v <= 0.01f ? XxxCheckedFloatToInt(range) : XxxCheckedFloatToInt(std::log10(v) * -0.5f * range);
  if (volume < DSBVOLUME_MIN) volume = DSBVOLUME_MIN;
  if (volume > DSBVOLUME_MAX) volume = DSBVOLUME_MAX;
  return ResultOf(m_pBuffer->SetVolume(volume));
}

// Repeats the last gain so that changed group, play or range values take effect.
DWORD CVoice::ApplyVolume() { return SetGain(m_fGain); }

void CVoice::SetPlayVolume(float fPlayVolume) {
  CDeviceLock lock(m_pDevice);
  m_fPlayVolume = fPlayVolume;
}

float CVoice::GetPlayVolume() {
  CDeviceLock lock(m_pDevice);
  return m_fPlayVolume;
}

DWORD CVoice::GetPlayedBytes() {
  CDeviceLock lock(m_pDevice);
  DWORD play = 0;
  if (FAILED(m_pBuffer->GetCurrentPosition(&play, nullptr))) return m_nPlayedBytes;
  // The last cursor is not moved, so calls between two passes do not count bytes twice. For a
  // static voice both stored values stay 0 and the result is the play cursor itself.
  return m_nPlayedBytes + CursorAdvance(play);
}

DWORD CVoice::CursorAdvance(DWORD dwPlayCursor) const {
  // A cursor lower than the last one has wrapped: from 44000 to 500 in 44100 bytes is 100 + 500 =
  // 600.
  return dwPlayCursor >= m_nLastPlayCursor ? dwPlayCursor - m_nLastPlayCursor
                                           : m_nBufferBytes - m_nLastPlayCursor + dwPlayCursor;
}

DWORD CVoice::GetState() {
  CDeviceLock lock(m_pDevice);
  return m_nState;
}

DWORD CVoice::GetWriteCursor() {
  CDeviceLock lock(m_pDevice);
  return m_nWriteCursor;
}

DWORD CVoice::CreateCentred(const SVoiceFormat& format, WORD wChannels) {
  const DWORD result =
      CreateBuffer(format.dwSampleRate, format.wBitsPerSample, wChannels, format.dwBufferDivisor, SE_VOICE_FLAGS);
  if (XxxFailed(result)) return result;
  // Puts the buffer where the applied pan of 0.5 says it is; the pan setters skip a value equal to
  // that one.
  if (FAILED(m_pBuffer->SetPan(DSBPAN_CENTER))) return SE_E_BUFFER;
  return XXX_OK;
}

double CVoice::PlayTimeAt(double dBytesPerSecond) {
  if (dBytesPerSecond == 0.0) return 0.0;
  // The product is formed in double, where it cannot wrap as a DWORD would: 22050 bytes at 44100 a
  // second are 500000 microseconds.
  return static_cast<double>(GetPlayedBytes()) * 1000000.0 / dBytesPerSecond;
}

// ---------------------------------------------------------------------------
// 2-D voices.

DWORD CVoice2D::Create(const SVoiceFormat& format) {
  m_Format = format;
  return CreateCentred(format, format.bStereo != 0 ? 2 : 1);
}

double CVoice2D::GetPlayTime() {
  return PlayTimeAt(static_cast<double>(GetChannels()) * (m_Format.wBitsPerSample / 8) * m_Format.dwSampleRate);
}

DWORD CVoice2D::SetPan(float fPan) {
  if (fPan == m_fAppliedPan) return XXX_OK;
  CDeviceLock lock(m_pDevice);
  m_fAppliedPan = fPan;
  return ResultOf(m_pBuffer->SetPan(PanFromPosition(fPan)));
}

// ---------------------------------------------------------------------------
// 3-D voices.

float CVoice3D::GetListenerDistance() {
  const D3DVECTOR listener = m_pDevice->GetListenerPosition();
  const float dx = m_Position.x - listener.x;
  const float dy = m_Position.y - listener.y;
  const float dz = m_Position.z - listener.z;
  const float squared = dx * dx + dy * dy + dz * dz;
  // The square root is approximate, so results near a limit may fall on either side of it.
  return RoughBitSqrt(squared) * m_pDevice->GetListenerDistanceFactor();
}

bool CVoice3D::IsBeyondMaxDistance() {
  if (GetState() == STATE_IDLE) return true;
  // Both sides carry the distance factor, so the maximum distance is given in world units.
  return m_PlayParams.bMuteAtMaxDistance != 0 &&
         GetListenerDistance() >= m_PlayParams.fMaxDistance * m_pDevice->GetListenerDistanceFactor();
}

double CVoice3D::GetPlayTime() {
  return PlayTimeAt(static_cast<double>(m_Format.wBitsPerSample / 8) * m_Format.dwSampleRate);
}

DWORD CSoftwareVoice3D::Create(const SVoiceFormat& format) {
  m_Format = format;
  // The stored copy is forced to mono so that GetFormat agrees with the one-channel buffer.
  m_Format.bStereo = 0;
  return CreateCentred(format, 1);
}

DWORD CSoftwareVoice3D::SetPosition(const D3DVECTOR& position) {
  {
    // The lock covers only the store; the calls in Apply3D that change the buffer take it
    // themselves.
    CDeviceLock lock(m_pDevice);
    m_Position = position;
  }
  return Apply3D();
}

DWORD CSoftwareVoice3D::Apply3D() {
  // A paused or finished voice is skipped and keeps its old gain and pan.
  if (!IsPlaying()) return XXX_OK;
  const float factor = m_pDevice->GetListenerDistanceFactor();
  const float d = GetListenerDistance();
  const float minimum = m_PlayParams.fMinDistance * factor;
  const float maximum = m_PlayParams.fMaxDistance * factor;
  const float dx = m_Position.x - m_pDevice->GetListenerPosition().x;
  float gain = 1.0f;
  // With a minimum of 2 and a maximum of 10, distance 4 gives 2 / 4 = 0.5, and from 10 on the gain
  // stays at 0.2. Testing the minimum first keeps a distance of 0 out of the division.
  if (d <= minimum) {
    gain = 1.0f;
  } else if (d >= maximum) {
    if (m_PlayParams.bMuteAtMaxDistance != 0) {
      // Coming back into range does not restart the voice; it needs a new Play.
      Stop();
      return XXX_OK;
    }
    gain = minimum / maximum;
  } else {
    gain = minimum / d;
  }
  // The distance is approximated and scaled while dx is not, so the
  // quotient is held to the arc cosine's domain; a voice at the listener
  // is in the centre.
  float pan = 0.5f;
  if (d > 0.0f && std::isfinite(d)) {
    // Only the x offset decides the side, so a voice straight ahead or behind is centred. With dx
    // = 3 and d = 6, side is -0.5 and the arc cosine over pi gives about 0.67, to the right.
    float side = -dx / d;
    if (side < -1.0f) side = -1.0f;
    if (side > 1.0f) side = 1.0f;
    if (std::isfinite(side)) pan = static_cast<float>(std::acos(side) / 3.14159265358979323846);
  }
  SetGain(gain);
  SetSoftwarePan(pan);
  m_fPan = pan;
  return XXX_OK;
}

DWORD CSoftwareVoice3D::SetSoftwarePan(float fPan) {
  if (fPan == m_fAppliedPan) return XXX_OK;
  if (fPan > 0.99f) fPan = 1.0f;
  // The left end stops just short of the output's limit, at about -9980, while the right end
  // reaches 10000.
  if (fPan < 0.001f) fPan = 0.001f;
  CDeviceLock lock(m_pDevice);
  m_fAppliedPan = fPan;
  return ResultOf(m_pBuffer->SetPan(PanFromPosition(fPan)));
}

CHardwareVoice3D::~CHardwareVoice3D() {
  // This is a separate reference from the query in Create; the base destructor releases the buffer
  // itself afterwards.
  if (m_p3DBuffer != nullptr) m_p3DBuffer->Release();
}

DWORD CHardwareVoice3D::Create(const SVoiceFormat& format) {
  m_Format = format;
  m_Format.bStereo = 0;
  const DWORD result =
      CreateBuffer(format.dwSampleRate, format.wBitsPerSample, 1, format.dwBufferDivisor, SE_VOICE_FLAGS_3D);
  if (XxxFailed(result)) return result;
  void* object = nullptr;
  if (FAILED(m_pBuffer->QueryInterface(IID_IDirectSound3DBuffer, &object)) || object == nullptr) return SE_E_BUFFER;
  // Stored before the setup calls so that the destructor releases it if one is refused.
  m_p3DBuffer = static_cast<IDirectSound3DBuffer*>(object);
  if (FAILED(m_p3DBuffer->SetMode(DS3DMODE_NORMAL, DS3D_IMMEDIATE)) ||
      FAILED(m_p3DBuffer->SetPosition(0.0f, 0.0f, 0.0f, DS3D_IMMEDIATE)) ||
      FAILED(m_p3DBuffer->SetVelocity(0.0f, 0.0f, 0.0f, DS3D_IMMEDIATE))) {
    return SE_E_BUFFER;
  }
  return XXX_OK;
}

DWORD CHardwareVoice3D::SetPosition(const D3DVECTOR& position) {
  CDeviceLock lock(m_pDevice);
  // The new position is kept even when the 3-D buffer is absent or refuses it.
  m_Position = position;
  if (m_p3DBuffer == nullptr) return SE_E_BUFFER;
  if (FAILED(m_p3DBuffer->SetPosition(position.x, position.y, position.z, DS3D_IMMEDIATE))) return SE_E_BUFFER;
  return XXX_OK;
}

// DirectSound works out level and direction from its own listener and buffer positions, so a
// commit has nothing to recompute.
DWORD CHardwareVoice3D::Apply3D() { return XXX_OK; }

}  // namespace se
