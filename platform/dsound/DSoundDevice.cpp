/*
 * Opens the sound device, makes its buffers and carries out their lock, play, volume and 3-D
 * calls. DirectSoundCreate8 makes a device for the chosen backend, and CreateSoundBuffer checks a
 * description, gives a secondary buffer its storage and puts the buffer on the device's list.
 * Setters change state under the device's lock and, where the sound level depends on it, work out
 * stored gains again through UpdateGains; no samples are mixed here. A primary buffer has no
 * storage: its format and listener calls act on the device. The device goes when its own count is
 * 0 and its list is empty, whichever comes last.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/dsound/DSoundInternal.h"

WAVEFORMATEX XxxDSoundPcmFormat(DWORD rate, WORD channels, WORD bits) {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = channels;
  format.nSamplesPerSec = rate;
  format.wBitsPerSample = bits;
  // Bytes per frame over all channels: 2 channels of 16 bits give 2 * 16 / 8 = 4, and at 44100 Hz
  // the byte rate below is then 176400.
  format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  format.nAvgBytesPerSec = rate * format.nBlockAlign;
  format.cbSize = 0;
  return format;
}

namespace {

// The flags a secondary buffer may carry.
constexpr DWORD kDSoundSecondaryFlags = DSBCAPS_STATIC | DSBCAPS_LOCHARDWARE | DSBCAPS_LOCSOFTWARE | DSBCAPS_CTRL3D |
                                        DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME | DSBCAPS_STICKYFOCUS |
                                        DSBCAPS_GLOBALFOCUS | DSBCAPS_GETCURRENTPOSITION2;

// A PCM format with consistent block align and byte rate.
bool DSoundPcmConsistent(const WAVEFORMATEX& format) {
  if (format.wFormatTag != WAVE_FORMAT_PCM) return false;
  if (format.nChannels != 1 && format.nChannels != 2) return false;
  // The derived fields are worked out again from rate, channels and bits and compared: 22050 Hz
  // mono 16-bit must carry block align 2 and byte rate 44100. cbSize is not compared.
  const WAVEFORMATEX expected = XxxDSoundPcmFormat(format.nSamplesPerSec, format.nChannels, format.wBitsPerSample);
  return format.nBlockAlign == expected.nBlockAlign && format.nAvgBytesPerSec == expected.nAvgBytesPerSec;
}

bool DSoundSecondaryFormatOk(const WAVEFORMATEX& format) {
  if (format.wBitsPerSample != 8 && format.wBitsPerSample != 16) return false;
  if (format.nSamplesPerSec < XXX_DSOUND_MIN_BUFFER_RATE || format.nSamplesPerSec > XXX_DSOUND_MAX_RATE) return false;
  return DSoundPcmConsistent(format);
}

// An infinity or a NaN would spread through the 3-D law into the gains, so the setters refuse it
// before storing.
bool DSoundFinite3(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

}  // namespace

// ---------------------------------------------------------------------------
// Opening.

HRESULT DirectSoundCreate8(const GUID* device, IDirectSound8** directSound, void* outer) {
  if (directSound == nullptr) return DSERR_INVALIDPARAM;
  *directSound = nullptr;
  if (outer != nullptr) return DSERR_NOAGGREGATION;
  if (device != nullptr && !XxxSameGuid(*device, DSDEVID_DefaultPlayback)) return DSERR_NODRIVER;
  const EXxxDSoundBackend backend = XxxGetDSoundBackend();
  // Under the null backend a failure set up on request is returned before an object is made.
  if (backend == EXxxDSoundBackend::Null) {
    HRESULT failure = DS_OK;
    if (XxxDSoundNullTakeCreateFailure(&failure)) return failure;
  }
  auto* object = new (std::nothrow) CXxxDSoundDevice(backend);
  if (object == nullptr) return DSERR_OUTOFMEMORY;
  if (backend == EXxxDSoundBackend::SDL && !object->OpenSdl()) {
    // The count starts at 1 and the list is empty, so this release deletes the object; its
    // destructor undoes as much of OpenSdl as was done.
    object->Release();
    return DSERR_NODRIVER;
  }
  *directSound = object;
  return DS_OK;
}

// ---------------------------------------------------------------------------
// The device.

CXxxDSoundDevice::CXxxDSoundDevice(EXxxDSoundBackend backend) : m_Backend(backend) {
  InitializeCriticalSection(&m_Lock);
  // Set before any output opens, since OpenSdl opens with this format.
  m_Output = XxxDSoundPcmFormat(44100, 2, 16);
}

// The order matters. Closing is announced before the SDL device is closed, because the close waits
// for a callback that may itself be waiting for a grant. The critical section goes last, once no
// callback can enter it.
CXxxDSoundDevice::~CXxxDSoundDevice() {
  StopThread();
  SetClosing(true);
  if (m_nSdlDevice != 0) XxxDSoundSdlClose(m_nSdlDevice);
  if (m_bSdlStarted) XxxDSoundSdlStop();
  DeleteCriticalSection(&m_Lock);
}

bool CXxxDSoundDevice::OpenSdl() {
  if (!XxxDSoundSdlStart()) return false;
  // Set before the open is tried, so that the destructor stops SDL even when no device opens.
  m_bSdlStarted = true;
  m_nSdlDevice = XxxDSoundSdlOpen(this, m_Output);
  return m_nSdlDevice != 0;
}

ULONG CXxxDSoundDevice::AddRef() {
  Enter();
  const ULONG refs = ++m_nRefs;
  Leave();
  return refs;
}

// Counts the users' references only. Buffers hold no reference on the device; their place in
// m_Buffers keeps it alive, so a count of 0 with buffers left deletes nothing until DestroyBuffer
// removes the last one.
ULONG CXxxDSoundDevice::Release() {
  Enter();
  if (m_nRefs == 0) {
    Leave();
    return 0;
  }
  const ULONG refs = --m_nRefs;
  const bool last = refs == 0 && m_Buffers.empty();
  Leave();
  // Deleted after Leave, because the destructor deletes the critical section. The decision was
  // taken under the lock and kept in a local.
  if (last) delete this;
  return refs;
}

// Called from the buffer's Release when its count reaches 0. The buffer leaves the list under the
// lock first, so UpdateAllGains can no longer reach it when it is deleted.
void CXxxDSoundDevice::DestroyBuffer(CXxxDSoundBuffer* buffer) {
  Enter();
  m_Buffers.erase(std::remove(m_Buffers.begin(), m_Buffers.end(), buffer), m_Buffers.end());
  const bool last = m_nRefs == 0 && m_Buffers.empty();
  Leave();
  delete buffer;
  // The buffer goes before the device, and neither member nor lock may be touched after this.
  if (last) delete this;
}

// Checks everything before allocating, and *buffer stays null on each failure. The new buffer
// starts with one reference, which belongs to the caller.
HRESULT CXxxDSoundDevice::CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, void* outer) {
  if (buffer == nullptr) return DSERR_INVALIDPARAM;
  *buffer = nullptr;
  if (desc == nullptr) return DSERR_INVALIDPARAM;
  if (outer != nullptr) return DSERR_NOAGGREGATION;
  if (m_Backend == EXxxDSoundBackend::Null) {
    HRESULT failure = DS_OK;
    if (XxxDSoundNullTakeCreateBufferFailure(&failure)) return failure;
  }
  if (desc->dwSize != sizeof(DSBUFFERDESC)) return DSERR_INVALIDPARAM;
  const DWORD flags = desc->dwFlags;
  CXxxDSoundBuffer* object = nullptr;
  if ((flags & DSBCAPS_PRIMARYBUFFER) != 0) {
    if ((flags & ~(DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D)) != 0) return DSERR_INVALIDPARAM;
    if (desc->dwBufferBytes != 0 || desc->lpwfxFormat != nullptr) return DSERR_INVALIDPARAM;
    // No Allocate for a primary buffer: m_pData stays null and m_nBytes 0. Its methods must
    // therefore test IsPrimary before they divide by the size or the block align.
    object = new (std::nothrow) CXxxDSoundBuffer(this, flags);
    if (object == nullptr) return DSERR_OUTOFMEMORY;
  } else {
    if ((flags & ~kDSoundSecondaryFlags) != 0) return DSERR_INVALIDPARAM;
    if ((flags & DSBCAPS_CTRL3D) != 0 && (flags & DSBCAPS_CTRLPAN) != 0) return DSERR_INVALIDPARAM;
    if (desc->lpwfxFormat == nullptr) return DSERR_INVALIDPARAM;
    if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
    // A copy, so the checks and Allocate see the same values and the caller's record is not needed
    // afterwards.
    const WAVEFORMATEX format = *desc->lpwfxFormat;
    if (!DSoundSecondaryFormatOk(format)) return DSERR_BADFORMAT;
    // The 3-D law places a single source, so a stereo format is refused although it is a valid one
    // without DSBCAPS_CTRL3D.
    if ((flags & DSBCAPS_CTRL3D) != 0 && format.nChannels != 1) return DSERR_INVALIDPARAM;
    object = new (std::nothrow) CXxxDSoundBuffer(this, flags);
    if (object == nullptr) return DSERR_OUTOFMEMORY;
    if (!object->Allocate(format, desc->dwBufferBytes)) {
      delete object;
      return DSERR_OUTOFMEMORY;
    }
  }
  Enter();
  try {
    m_Buffers.push_back(object);
  } catch (const std::bad_alloc&) {
    Leave();
    // Deleted directly, not released: the buffer never got onto the list and the caller has not
    // seen it.
    delete object;
    return DSERR_OUTOFMEMORY;
  }
  // A new 3-D buffer needs gains for where the listener stands now, not the defaults from its
  // declaration. This is done under the lock, as it reads m_Listener.
  object->UpdateGains();
  Leave();
  *buffer = object;
  return DS_OK;
}

HRESULT CXxxDSoundDevice::GetCaps(DSCAPS* caps) {
  // The size is checked before the record is cleared, since the memset writes sizeof(DSCAPS)
  // bytes; dwSize is wiped with the rest and has to be put back.
  if (caps == nullptr || caps->dwSize != sizeof(DSCAPS)) return DSERR_INVALIDPARAM;
  std::memset(caps, 0, sizeof(DSCAPS));
  caps->dwSize = sizeof(DSCAPS);
  caps->dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY16BIT | DSCAPS_CONTINUOUSRATE |
                  DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO | DSCAPS_SECONDARY8BIT | DSCAPS_SECONDARY16BIT;
  caps->dwMinSecondarySampleRate = XXX_DSOUND_MIN_BUFFER_RATE;
  caps->dwMaxSecondarySampleRate = XXX_DSOUND_MAX_RATE;
  caps->dwPrimaryBuffers = 1;
  return DS_OK;
}

HRESULT CXxxDSoundDevice::SetCooperativeLevel(HWND, DWORD level) {
  if (level != DSSCL_NORMAL && level != DSSCL_PRIORITY && level != DSSCL_EXCLUSIVE) return DSERR_INVALIDPARAM;
  if (m_Backend == EXxxDSoundBackend::Null) {
    HRESULT failure = DS_OK;
    if (XxxDSoundNullTakeCooperativeLevelFailure(&failure)) return failure;
  }
  Enter();
  m_dwLevel = level;
  Leave();
  return DS_OK;
}

DWORD CXxxDSoundDevice::CooperativeLevel() {
  Enter();
  const DWORD level = m_dwLevel;
  Leave();
  return level;
}

// Copies the whole record under the lock, so that rate and channels belong to the same format.
WAVEFORMATEX CXxxDSoundDevice::OutputFormat() {
  Enter();
  const WAVEFORMATEX format = m_Output;
  Leave();
  return format;
}

// Changes the output format, which for SDL means closing and reopening the device. On failure the
// old format is put back and DSERR_GENERIC returned, even if the old output opens again.
HRESULT CXxxDSoundDevice::SetOutputFormat(const WAVEFORMATEX& format) {
  const WAVEFORMATEX old = OutputFormat();
  // Comparing whole records works because both were built by XxxDSoundPcmFormat, which zeroes the
  // record and sets cbSize to 0. An unchanged format leaves the running output alone.
  if (std::memcmp(&old, &format, sizeof(format)) == 0) return DS_OK;
  if (m_Backend == EXxxDSoundBackend::SDL) {
    // SDL's callback takes the lock: the device is closed without it (and
    // without waiting for a grant).
    SetClosing(true);
    if (m_nSdlDevice != 0) XxxDSoundSdlClose(m_nSdlDevice);
    // Closing has to be taken back before the reopen, or a stepped mixer would go on giving
    // silence.
    SetClosing(false);
    m_nSdlDevice = 0;
    Enter();
    // Stored before the open: the new device comes back already running, and its callback renders
    // by m_Output.
    m_Output = format;
    Leave();
    m_nSdlDevice = XxxDSoundSdlOpen(this, format);
    if (m_nSdlDevice == 0) {
      Enter();
      m_Output = old;
      Leave();
      m_nSdlDevice = XxxDSoundSdlOpen(this, old);
      return DSERR_GENERIC;
    }
    return DS_OK;
  }
  Enter();
  m_Output = format;
  Leave();
  return DS_OK;
}

// Needed whenever the listener's position, orientation or rolloff changes, as each buffer's stored
// gains were worked out from the old values.
void CXxxDSoundDevice::UpdateAllGains() {
  for (CXxxDSoundBuffer* buffer : m_Buffers) buffer->UpdateGains();
}

// ---------------------------------------------------------------------------
// Buffers.

CXxxDSoundBuffer::CXxxDSoundBuffer(CXxxDSoundDevice* device, DWORD flags) : m_pDevice(device), m_dwFlags(flags) {}

CXxxDSoundBuffer::~CXxxDSoundBuffer() { delete[] m_pData; }

bool CXxxDSoundBuffer::Allocate(const WAVEFORMATEX& format, DWORD bytes) {
  m_pData = new (std::nothrow) BYTE[bytes];
  if (m_pData == nullptr) return false;
  m_Format = format;
  m_nBytes = bytes;
  // Whole frames only: 1001 bytes at block align 4 give 250 frames, and the last byte belongs to
  // none.
  m_nFrames = bytes / format.nBlockAlign;
  // Silence is the middle value 128 for unsigned 8-bit samples and 0 for signed 16-bit ones.
  std::memset(m_pData, format.wBitsPerSample == 8 ? 128 : 0, bytes);
  return true;
}

HRESULT CXxxDSoundBuffer::QueryInterface(const GUID& iid, void** object) {
  if (object == nullptr) return DSERR_INVALIDPARAM;
  *object = nullptr;
  // Each cast picks the matching base class. The three bases lie at different addresses inside the
  // object, so storing plain this in a void pointer would hand out the wrong table of methods.
  if (XxxSameGuid(iid, IID_IDirectSoundBuffer)) {
    *object = static_cast<IDirectSoundBuffer*>(this);
  } else if ((m_dwFlags & DSBCAPS_CTRL3D) != 0 && IsPrimary() && XxxSameGuid(iid, IID_IDirectSound3DListener)) {
    *object = static_cast<IDirectSound3DListener*>(this);
  } else if ((m_dwFlags & DSBCAPS_CTRL3D) != 0 && !IsPrimary() && XxxSameGuid(iid, IID_IDirectSound3DBuffer)) {
    *object = static_cast<IDirectSound3DBuffer*>(this);
  } else {
    return DSERR_NOINTERFACE;
  }
  AddRef();
  return DS_OK;
}

// The buffer's count is atomic and needs no lock, unlike the device's.
ULONG CXxxDSoundBuffer::AddRef() { return ++m_nRefs; }

// Lowers the count with a compare-and-swap loop, so a count of 0 is never taken below 0. A failed
// exchange loads the current count into refs and tries again; after success refs holds the old
// value, so 1 means this was the last reference.
ULONG CXxxDSoundBuffer::Release() {
  ULONG refs = m_nRefs.load();
  do {
    if (refs == 0) return 0;
  } while (!m_nRefs.compare_exchange_weak(refs, refs - 1));
  if (refs == 1) m_pDevice->DestroyBuffer(this);
  return refs - 1;
}

HRESULT CXxxDSoundBuffer::GetCurrentPosition(DWORD* play, DWORD* write) {
  if (IsPrimary()) {
    if (play != nullptr) *play = 0;
    if (write != nullptr) *write = 0;
    return DS_OK;
  }
  m_pDevice->Enter();
  // Frame index to bytes; the fraction of a frame is dropped.
  const DWORD cursor = m_nFrame * m_Format.nBlockAlign;
  DWORD lead = 0;
  if (m_bPlaying) lead = XxxDSoundWriteLead(m_Format.nSamplesPerSec, m_Format.nBlockAlign, m_nBytes);
  m_pDevice->Leave();
  if (play != nullptr) *play = cursor;
  // Wraps at the end: a cursor of 4000 with a lead of 600 in a buffer of 4400 bytes gives 4600 %
  // 4400 = 200.
  if (write != nullptr) *write = (cursor + lead) % m_nBytes;
  return DS_OK;
}

HRESULT CXxxDSoundBuffer::GetStatus(DWORD* status) {
  if (status == nullptr) return DSERR_INVALIDPARAM;
  m_pDevice->Enter();
  DWORD value = 0;
  if (m_bPlaying) value = DSBSTATUS_PLAYING | (m_bLooping ? DSBSTATUS_LOOPING : 0);
  m_pDevice->Leave();
  *status = value;
  return DS_OK;
}

// Turns the request into one or two parts, records them in a free slot and hands out pointers into
// m_pData. The slot marks the region as locked until Unlock clears it. The outputs are written
// only on success.
HRESULT CXxxDSoundBuffer::Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                               DWORD flags) {
  if (IsPrimary()) return DSERR_INVALIDCALL;
  if (part1 == nullptr || bytes1 == nullptr) return DSERR_INVALIDPARAM;
  if ((flags & ~(DSBLOCK_FROMWRITECURSOR | DSBLOCK_ENTIREBUFFER)) != 0) return DSERR_INVALIDPARAM;
  if ((flags & DSBLOCK_ENTIREBUFFER) != 0) {
    offset = 0;
    bytes = m_nBytes;
  }
  m_pDevice->Enter();
  // DSBLOCK_ENTIREBUFFER wins when both flags are given. The caller's offset is ignored here, and
  // the cursor is read under the lock so that it cannot move during the sum.
  if ((flags & DSBLOCK_FROMWRITECURSOR) != 0 && (flags & DSBLOCK_ENTIREBUFFER) == 0) {
    DWORD lead = 0;
    if (m_bPlaying) lead = XxxDSoundWriteLead(m_Format.nSamplesPerSec, m_Format.nBlockAlign, m_nBytes);
    offset = (m_nFrame * m_Format.nBlockAlign + lead) % m_nBytes;
  }
  HRESULT result = DS_OK;
  DWORD first = 0;
  DWORD second = 0;
  int slot = -1;
  if (offset >= m_nBytes || bytes == 0 || bytes > m_nBytes) {
    result = DSERR_INVALIDPARAM;
  } else {
    // With 1000 bytes, offset 900 and 300 wanted, first is 100 and second 200. The test above
    // keeps offset below m_nBytes, so the subtraction cannot wrap.
    first = std::min(bytes, m_nBytes - offset);
    second = bytes - first;
    if (second != 0 && (part2 == nullptr || bytes2 == nullptr)) result = DSERR_INVALIDPARAM;
  }
  if (result == DS_OK) {
    for (int i = 0; i < XXX_DSOUND_MAX_LOCKS; ++i) {
      if (!m_Locks[i].used) {
        slot = i;
        break;
      }
    }
    if (slot < 0) result = DSERR_INVALIDCALL;
  }
  if (result == DS_OK) {
    m_Locks[slot] = SXxxDSoundLock{true, offset, first, second};
    ++m_nLocks;
  }
  m_pDevice->Leave();
  if (result != DS_OK) return result;
  *part1 = m_pData + offset;
  *bytes1 = first;
  // part2 may be null only when there is no second part; a wrapped region without it was refused
  // above.
  if (part2 != nullptr) *part2 = second != 0 ? m_pData : nullptr;
  if (bytes2 != nullptr) *bytes2 = second;
  return DS_OK;
}

HRESULT CXxxDSoundBuffer::Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) {
  if (IsPrimary()) return DSERR_INVALIDCALL;
  if (part1 == nullptr || m_pData == nullptr) return DSERR_INVALIDPARAM;
  const BYTE* first = static_cast<const BYTE*>(part1);
  // The pointer must lie inside the storage before it is turned into an offset, which then finds
  // the slot by its start.
  if (first < m_pData || first >= m_pData + m_nBytes) return DSERR_INVALIDPARAM;
  const DWORD start = static_cast<DWORD>(first - m_pData);
  HRESULT result = DSERR_INVALIDPARAM;
  m_pDevice->Enter();
  for (SXxxDSoundLock& lock : m_Locks) {
    if (!lock.used || lock.start != start) continue;
    // Smaller counts are accepted, for a caller that wrote less than it locked, and the whole
    // region is still released. A mismatch leaves the lock in place and returns
    // DSERR_INVALIDPARAM.
    if (bytes1 > lock.bytes1 || bytes2 > lock.bytes2) break;
    if (bytes2 != 0 && part2 != m_pData) break;
    lock = SXxxDSoundLock{};
    --m_nLocks;
    result = DS_OK;
    break;
  }
  m_pDevice->Leave();
  return result;
}

HRESULT CXxxDSoundBuffer::Play(DWORD reserved, DWORD priority, DWORD flags) {
  if (reserved != 0 || priority != 0 || (flags & ~DSBPLAY_LOOPING) != 0) return DSERR_INVALIDPARAM;
  if (IsPrimary()) return DS_OK;
  m_pDevice->Enter();
  // The position is left alone, so a stopped buffer resumes where it stood.
  m_bPlaying = true;
  m_bLooping = (flags & DSBPLAY_LOOPING) != 0;
  m_pDevice->Leave();
  return DS_OK;
}

HRESULT CXxxDSoundBuffer::Stop() {
  if (IsPrimary()) return DS_OK;
  m_pDevice->Enter();
  m_bPlaying = false;
  m_bLooping = false;
  m_pDevice->Leave();
  return DS_OK;
}

HRESULT CXxxDSoundBuffer::SetCurrentPosition(DWORD position) {
  if (IsPrimary()) return DSERR_INVALIDCALL;
  if (position >= m_nBytes) return DSERR_INVALIDPARAM;
  m_pDevice->Enter();
  // Bytes to frames, rounded down. The limit covers a trailing partial frame: in 1001 bytes at
  // block align 4, position 1000 gives frame 250, which is held to 249.
  m_nFrame = std::min(position / m_Format.nBlockAlign, m_nFrames - 1);
  m_nFraction = 0;
  m_pDevice->Leave();
  return DS_OK;
}

HRESULT CXxxDSoundBuffer::SetVolume(LONG volume) {
  if ((m_dwFlags & DSBCAPS_CTRLVOLUME) == 0) return DSERR_CONTROLUNAVAIL;
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  m_pDevice->Enter();
  m_lVolume = volume;
  // The stored gains must change in the same locked step as the volume they come from.
  UpdateGains();
  m_pDevice->Leave();
  return DS_OK;
}

HRESULT CXxxDSoundBuffer::SetPan(LONG pan) {
  if ((m_dwFlags & DSBCAPS_CTRLPAN) == 0) return DSERR_CONTROLUNAVAIL;
  if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
  m_pDevice->Enter();
  m_lPan = pan;
  UpdateGains();
  m_pDevice->Leave();
  return DS_OK;
}

HRESULT CXxxDSoundBuffer::SetFormat(const WAVEFORMATEX* format) {
  if (!IsPrimary()) return DSERR_INVALIDCALL;
  if (format == nullptr) return DSERR_INVALIDPARAM;
  // Relies on the levels rising from normal to exclusive. A new device's level is 0, so the call
  // is refused until SetCooperativeLevel has been called.
  if (m_pDevice->CooperativeLevel() < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
  if (m_pDevice->Backend() == EXxxDSoundBackend::Null) {
    HRESULT failure = DS_OK;
    if (XxxDSoundNullTakeSetFormatFailure(&failure)) return failure;
  }
  if (format->wBitsPerSample != 16 || format->nSamplesPerSec < XXX_DSOUND_MIN_OUTPUT_RATE ||
      format->nSamplesPerSec > XXX_DSOUND_MAX_RATE || !DSoundPcmConsistent(*format)) {
    return DSERR_BADFORMAT;
  }
  // The record is built afresh rather than passed on, so whatever the caller left in cbSize cannot
  // make equal formats look different to SetOutputFormat.
  return m_pDevice->SetOutputFormat(XxxDSoundPcmFormat(format->nSamplesPerSec, format->nChannels, 16));
}

HRESULT CXxxDSoundBuffer::Restore() { return DS_OK; }

// Combines volume, pan and the 3-D result into the channel gains and the mono gain. Without 3-D,
// or with DS3DMODE_DISABLE, the neutral values 1.0 and 0.0 are used. A buffer cannot have both
// DSBCAPS_CTRL3D and DSBCAPS_CTRLPAN, so pan stays 0 whenever the 3-D side counts.
void CXxxDSoundBuffer::UpdateGains() {
  if (IsPrimary()) return;
  double gain3D = 1.0;
  double side3D = 0.0;
  if ((m_dwFlags & DSBCAPS_CTRL3D) != 0 && m_dw3DMode == DS3DMODE_NORMAL) {
    const SXxxDSound3DResult law =
        XxxDSound3DLaw(m_pDevice->m_Listener, m_Position, DS3D_DEFAULTMINDISTANCE, DS3D_DEFAULTMAXDISTANCE);
    gain3D = law.gain;
    side3D = law.side;
  }
  m_Gains = XxxDSoundChannelGains(m_lVolume, m_lPan, gain3D, side3D);
  m_lMonoGain = XxxDSoundMonoGain(m_lVolume, gain3D);
}

// ---------------------------------------------------------------------------
// 3-D: a secondary buffer's source, or the primary's listener.

HRESULT CXxxDSoundBuffer::SetMode(DWORD mode, DWORD apply) {
  if (IsPrimary()) return DSERR_INVALIDCALL;
  if (apply != DS3D_IMMEDIATE || (mode != DS3DMODE_NORMAL && mode != DS3DMODE_DISABLE)) return DSERR_INVALIDPARAM;
  m_pDevice->Enter();
  m_dw3DMode = mode;
  UpdateGains();
  m_pDevice->Leave();
  return DS_OK;
}

// On the primary buffer this moves the listener, which changes the gains of the other buffers; on
// a secondary one it moves a single source, so only its own gains are redone.
HRESULT CXxxDSoundBuffer::SetPosition(float x, float y, float z, DWORD apply) {
  if (apply != DS3D_IMMEDIATE || !DSoundFinite3(x, y, z)) return DSERR_INVALIDPARAM;
  m_pDevice->Enter();
  if (IsPrimary()) {
    float* position = m_pDevice->m_Listener.position;
    position[0] = x;
    position[1] = y;
    position[2] = z;
    m_pDevice->UpdateAllGains();
  } else {
    m_Position[0] = x;
    m_Position[1] = y;
    m_Position[2] = z;
    UpdateGains();
  }
  m_pDevice->Leave();
  return DS_OK;
}

HRESULT CXxxDSoundBuffer::SetVelocity(float x, float y, float z, DWORD apply) {
  if (apply != DS3D_IMMEDIATE || !DSoundFinite3(x, y, z)) return DSERR_INVALIDPARAM;
  m_pDevice->Enter();
  // Velocity takes no part in the gains, so nothing is worked out again.
  float* velocity = IsPrimary() ? m_pDevice->m_ListenerVelocity : m_Velocity;
  velocity[0] = x;
  velocity[1] = y;
  velocity[2] = z;
  m_pDevice->Leave();
  return DS_OK;
}

HRESULT CXxxDSoundBuffer::SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ,
                                         DWORD apply) {
  if (!IsPrimary()) return DSERR_INVALIDCALL;
  if (apply != DS3D_IMMEDIATE || !DSoundFinite3(frontX, frontY, frontZ) || !DSoundFinite3(topX, topY, topZ)) {
    return DSERR_INVALIDPARAM;
  }
  // The cross product of top and front is zero when either is zero or both are parallel. Front
  // (0,0,1) with top (0,1,0) gives (1,0,0) and passes; front (0,0,1) with top (0,0,2) gives zero
  // and is refused. In double, a product of two floats is exact, so tiny vectors do not vanish to
  // 0.
  const double cross[3] = {static_cast<double>(topY) * frontZ - static_cast<double>(topZ) * frontY,
                           static_cast<double>(topZ) * frontX - static_cast<double>(topX) * frontZ,
                           static_cast<double>(topX) * frontY - static_cast<double>(topY) * frontX};
  if (cross[0] == 0.0 && cross[1] == 0.0 && cross[2] == 0.0) return DSERR_INVALIDPARAM;
  m_pDevice->Enter();
  SXxxDSound3DListener& listener = m_pDevice->m_Listener;
  listener.front[0] = frontX;
  listener.front[1] = frontY;
  listener.front[2] = frontZ;
  listener.top[0] = topX;
  listener.top[1] = topY;
  listener.top[2] = topZ;
  m_pDevice->UpdateAllGains();
  m_pDevice->Leave();
  return DS_OK;
}

HRESULT CXxxDSoundBuffer::SetDistanceFactor(float factor, DWORD apply) {
  if (!IsPrimary()) return DSERR_INVALIDCALL;
  // There is no upper limit here, so infinity needs its own test.
  if (apply != DS3D_IMMEDIATE || !std::isfinite(factor) || !(factor > 0.0f)) return DSERR_INVALIDPARAM;
  m_pDevice->Enter();
  m_pDevice->m_fDistanceFactor = factor;
  m_pDevice->Leave();
  return DS_OK;
}

HRESULT CXxxDSoundBuffer::SetRolloffFactor(float factor, DWORD apply) {
  if (!IsPrimary()) return DSERR_INVALIDCALL;
  // Written as a negated range because comparisons with NaN are false: a NaN factor fails the
  // range and is refused.
  if (apply != DS3D_IMMEDIATE || !(factor >= DS3D_MINROLLOFFFACTOR && factor <= DS3D_MAXROLLOFFFACTOR)) {
    return DSERR_INVALIDPARAM;
  }
  m_pDevice->Enter();
  m_pDevice->m_Listener.rolloff = factor;
  m_pDevice->UpdateAllGains();
  m_pDevice->Leave();
  return DS_OK;
}

HRESULT CXxxDSoundBuffer::SetDopplerFactor(float factor, DWORD apply) {
  if (!IsPrimary()) return DSERR_INVALIDCALL;
  if (apply != DS3D_IMMEDIATE || !(factor >= DS3D_MINDOPPLERFACTOR && factor <= DS3D_MAXDOPPLERFACTOR)) {
    return DSERR_INVALIDPARAM;
  }
  m_pDevice->Enter();
  m_pDevice->m_fDopplerFactor = factor;
  m_pDevice->Leave();
  return DS_OK;
}

// The control flag is tested before the pointer, so without DSBCAPS_CTRLVOLUME even a null
// argument gives DSERR_CONTROLUNAVAIL.
HRESULT CXxxDSoundBuffer::GetVolume(LONG* volume) {
  if ((m_dwFlags & DSBCAPS_CTRLVOLUME) == 0) return DSERR_CONTROLUNAVAIL;
  if (volume == nullptr) return DSERR_INVALIDPARAM;
  m_pDevice->Enter();
  *volume = m_lVolume;
  m_pDevice->Leave();
  return DS_OK;
}

HRESULT CXxxDSoundBuffer::GetPan(LONG* pan) {
  if ((m_dwFlags & DSBCAPS_CTRLPAN) == 0) return DSERR_CONTROLUNAVAIL;
  if (pan == nullptr) return DSERR_INVALIDPARAM;
  m_pDevice->Enter();
  *pan = m_lPan;
  m_pDevice->Leave();
  return DS_OK;
}

HRESULT CXxxDSoundBuffer::GetPosition(float* x, float* y, float* z) {
  if (x == nullptr || y == nullptr || z == nullptr) return DSERR_INVALIDPARAM;
  m_pDevice->Enter();
  // Read under the lock so that the three coordinates come from one SetPosition call.
  const float* position = IsPrimary() ? m_pDevice->m_Listener.position : m_Position;
  *x = position[0];
  *y = position[1];
  *z = position[2];
  m_pDevice->Leave();
  return DS_OK;
}

HRESULT CXxxDSoundBuffer::GetDistanceFactor(float* factor) {
  if (!IsPrimary()) return DSERR_INVALIDCALL;
  if (factor == nullptr) return DSERR_INVALIDPARAM;
  m_pDevice->Enter();
  *factor = m_pDevice->m_fDistanceFactor;
  m_pDevice->Leave();
  return DS_OK;
}
