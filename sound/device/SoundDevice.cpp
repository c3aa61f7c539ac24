/*
 * Opens the DirectSound output, keeps the lists of samples, 2-D voices and 3-D voices, and runs
 * the thread that updates the voices. Init sets up the output, the thread and the listener in that
 * order; the Create methods then load or build an object and list it. The sound thread wakes
 * periodically and updates each listed voice under the device lock, which the volume and 3-D
 * settings passes take as well. Shutdown ends the thread first and only then releases the objects
 * that thread works on.
 */
#include "sound/device/SoundDevice.h"

#include <atomic>
#include <new>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxLog.h"
#include "core/system/OsLayer.h"
#include "platform/dsound/DSoundTypes.h"
#include "platform/win32/Win32Time.h"
#include "sound/device/Voice.h"

namespace se {

namespace {

// A refused thread priority is logged once per process.
std::atomic<bool> g_bPriorityRefusalLogged{false};

}  // namespace

CSoundDevice::CSoundDevice() {
  // A critical section lets the thread that owns it enter again, so arrays given the same one can
  // be used by a thread already inside it.
  InitializeCriticalSection(&m_Lock);
  m_Samples.SetLock(&m_Lock);
  m_Voices2D.SetLock(&m_Lock);
  m_Voices3D.SetLock(&m_Lock);
}

CSoundDevice::~CSoundDevice() {
  // The thread must be gone before the lock is deleted. The arrays are detached first too, because
  // as members they are destroyed after this body has run.
  Shutdown();
  m_Samples.SetLock(nullptr);
  m_Voices2D.SetLock(nullptr);
  m_Voices3D.SetLock(nullptr);
  DeleteCriticalSection(&m_Lock);
}

// Each failure returns at once and leaves what was already made to Shutdown, which tests every
// handle and pointer before freeing it.
DWORD CSoundDevice::Init(const SDeviceFormat& format, HWND window) {
  // 1-2. The output object at the priority level.
  if (FAILED(DirectSoundCreate8(&DSDEVID_DefaultPlayback, &m_pDirectSound, nullptr)) || m_pDirectSound == nullptr) {
    // Cleared so that Shutdown does not release a pointer from a failed call.
    m_pDirectSound = nullptr;
    return SE_E_NODEVICE;
  }
  // DirectSound lets a program set the primary buffer's format only from the priority level up, so
  // this comes before SetFormat.
  if (FAILED(m_pDirectSound->SetCooperativeLevel(window, DSSCL_PRIORITY))) return SE_E_NODEVICE;

  // 3. The output format, through the primary buffer.
  DSBUFFERDESC desc{};
  // The buffer size and format fields stay zero, as DirectSound requires for a primary buffer.
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  desc.guid3DAlgorithm = DS3DALG_DEFAULT;
  IDirectSoundBuffer* primary = nullptr;
  if (FAILED(m_pDirectSound->CreateSoundBuffer(&desc, &primary, nullptr)) || primary == nullptr) return SE_E_BUFFER;
  WAVEFORMATEX wave{};
  wave.wFormatTag = WAVE_FORMAT_PCM;
  wave.nChannels = format.bStereo != 0 ? 2 : 1;
  wave.nSamplesPerSec = format.dwSampleRate;
  wave.wBitsPerSample = format.nBitsPerSample;
  // Bytes per frame: 16-bit stereo gives 2 x 16 / 8 = 4, which at 44100 Hz makes 176400 bytes per
  // second.
  wave.nBlockAlign = static_cast<WORD>(wave.nChannels * wave.wBitsPerSample / 8);
  wave.nAvgBytesPerSec = wave.nSamplesPerSec * wave.nBlockAlign;
  const HRESULT formatResult = primary->SetFormat(&wave);
  // Released before the result is tested, so both outcomes give the buffer back.
  primary->Release();
  if (FAILED(formatResult)) return SE_E_BUFFER;

  // 4. The core library locks from now on: the sound thread allocates too.
  XxxSetThreadSafe(true);

  // 5-6. The thread and its wake-up event.
  m_hWakeEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (m_hWakeEvent == nullptr) return SE_E_NOTHREAD;
  // Set before the thread starts, because ThreadMain compares against it on its first wake-up.
  m_dwLastPassTick = GetTickCount();
  m_hThread = CreateThread(nullptr, 0, &CSoundDevice::ThreadProc, this, 0, nullptr);
  if (m_hThread == nullptr) return SE_E_NOTHREAD;
  // An ordinary user of this system may not raise a thread above its
  // peers: the refusal costs the thread its head start, not the sound.
  if (!SetThreadPriority(m_hThread, m_nThreadPriority)) {
    // exchange sets the flag and returns its old value in one step, so two devices starting
    // together still log one line.
    if (!g_bPriorityRefusalLogged.exchange(true)) {
      XxxLog("Sound: the sound thread's priority %d was refused; it runs at normal priority", m_nThreadPriority);
    }
  }

  // 7-9. The format and the listener.
  m_Format = format;
  switch (format.dwListenerKind) {
    case SE_LISTENER_SOFTWARE:
      m_pListener = new (std::nothrow) CSoftwareListener(this);
      break;
    case SE_LISTENER_HARDWARE:
      m_pListener = new (std::nothrow) CHardwareListener(this);
      break;
    default:
      break;
  }
  if (m_pListener == nullptr) return XXX_E_OUTOFMEMORY;
  return m_pListener->Init();
}

// The outer loop ends only because an object whose count reaches zero takes itself out of the
// array. After the inner loop "first" is no longer valid, so index 0 is read afresh each time.
void CSoundDevice::ReleaseAll(CDeviceObjectArray& array) {
  while (array.GetCount() > 0) {
    CDeviceObject* first = array.GetAt(0);
    // A member that others still hold leaves only when its count is gone.
    while (first->Release() > 0) {
    }
  }
}

// Handles and pointers are nulled as they are freed, so a second call, such as the destructor's
// after an explicit one, finds nothing left to free.
void CSoundDevice::Shutdown() {
  if (m_hThread != nullptr) {
    if (m_hWakeEvent != nullptr) {
      SetEvent(m_hWakeEvent);
      // An update pass in progress finishes first. The caller must not hold the device lock, which
      // that pass needs, nor be the sound thread itself, which would wait for its own end.
      WaitForSingleObject(m_hThread, INFINITE);
      CloseHandle(m_hWakeEvent);
      m_hWakeEvent = nullptr;
    }
    CloseHandle(m_hThread);
    m_hThread = nullptr;
  }
  // Reached with an event when Init created it but could not start the thread.
  if (m_hWakeEvent != nullptr) {
    CloseHandle(m_hWakeEvent);
    m_hWakeEvent = nullptr;
  }
  ReleaseAll(m_Samples);
  ReleaseAll(m_Voices3D);
  ReleaseAll(m_Voices2D);
  delete m_pListener;
  m_pListener = nullptr;
  if (m_pDirectSound != nullptr) {
    m_pDirectSound->Release();
    m_pDirectSound = nullptr;
  }
  m_Samples.FreeStorage();
  m_Voices3D.FreeStorage();
  m_Voices2D.FreeStorage();
}

// CreateThread takes a plain function, so the device travels as the parameter.
DWORD CSoundDevice::ThreadProc(LPVOID pParameter) { return static_cast<CSoundDevice*>(pParameter)->ThreadMain(); }

DWORD CSoundDevice::ThreadMain() {
  for (;;) {
    // A timeout is the normal case and leads to a pass. The event, or a failed wait, ends the
    // thread.
    if (WaitForSingleObject(m_hWakeEvent, THREAD_PERIOD_MS) != WAIT_TIMEOUT) return 1;
    const DWORD now = GetTickCount();
    // The tick count advances in steps of several milliseconds, so two wake-ups can see the same
    // value; the second does no pass.
    if (now == m_dwLastPassTick) continue;
    m_dwLastPassTick = now;
    UpdateVoices();
  }
}

void CSoundDevice::UpdateVoices() {
  Lock();
  // Raised and lowered inside the lock, so it is set exactly while the two loops run.
  m_bInUpdate.store(1);
  // The casts hold because Create2DVoice and Create3DVoice list nothing but voices in these
  // arrays.
  for (int i = 0; i < m_Voices2D.GetCount(); ++i) static_cast<CVoice*>(m_Voices2D.GetAt(i))->Update();
  for (int i = 0; i < m_Voices3D.GetCount(); ++i) static_cast<CVoice*>(m_Voices3D.GetAt(i))->Update();
  m_bInUpdate.store(0);
  Unlock();
}

CSampleData* CSoundDevice::NewWaveSample() { return new (std::nothrow) CWaveSampleData; }

CSampleData* CSoundDevice::NewOggSample() { return new (std::nothrow) COggSampleData; }

bool CSoundDevice::List(CDeviceObjectArray& array, CDeviceObject* pObject) { return array.Add(pObject); }

// Tries the image as WAV and, after any failure, as Ogg Vorbis. The new sample stays in the
// device's list even when ppSample is null; on failure *ppSample is not written.
DWORD CSoundDevice::CreateSample(const BYTE* pImage, DWORD dwSize, CSampleData** ppSample) {
  CSampleData* sample = NewWaveSample();
  if (sample == nullptr) return SE_E_NOSAMPLE;
  if (XxxFailed(sample->Load(pImage, dwSize))) {
    delete sample;
    sample = NewOggSample();
    if (sample == nullptr) return XXX_E_OUTOFMEMORY;
    if (XxxFailed(sample->Load(pImage, dwSize))) {
      delete sample;
      return SE_E_NOSAMPLE;
    }
  }
  if (!List(m_Samples, sample)) {
    delete sample;
    return XXX_E_OUTOFMEMORY;
  }
  if (ppSample != nullptr) *ppSample = sample;
  return XXX_OK;
}

DWORD CSoundDevice::Create2DVoice(const SVoiceFormat& format, CVoice2D** ppVoice) {
  auto* voice = new (std::nothrow) CVoice2D(this);
  if (ppVoice != nullptr) *ppVoice = voice;
  if (voice == nullptr) return XXX_E_OUTOFMEMORY;
  DWORD result = voice->Create(format);
  // Listed only after Create has succeeded, so the sound thread never updates a half-built voice.
  if (XxxSucceeded(result) && !List(m_Voices2D, voice)) result = XXX_E_OUTOFMEMORY;
  if (XxxFailed(result)) {
    delete voice;
    if (ppVoice != nullptr) *ppVoice = nullptr;
  }
  return result;
}

DWORD CSoundDevice::Create3DVoice(const SVoiceFormat& format, CVoice3D** ppVoice) {
  CVoice3D* voice = nullptr;
  // The voice class must match the listener made by Init. Any other kind leaves voice null and
  // returns the same code as a failed allocation.
  if (m_Format.dwListenerKind == SE_LISTENER_SOFTWARE) {
    voice = new (std::nothrow) CSoftwareVoice3D(this);
  } else if (m_Format.dwListenerKind == SE_LISTENER_HARDWARE) {
    voice = new (std::nothrow) CHardwareVoice3D(this);
  }
  if (ppVoice != nullptr) *ppVoice = voice;
  if (voice == nullptr) return XXX_E_OUTOFMEMORY;
  DWORD result = voice->Create(format);
  if (XxxSucceeded(result) && !List(m_Voices3D, voice)) result = XXX_E_OUTOFMEMORY;
  if (XxxFailed(result)) {
    delete voice;
    if (ppVoice != nullptr) *ppVoice = nullptr;
  }
  return result;
}

DWORD CSoundDevice::SetVolumeRange(float fDecibels) {
  float range = fDecibels * 100.0f;
  // NaN counts as the quietest range.
  if (!(range >= -10000.0f)) range = -10000.0f;
  // DirectSound counts volume in hundredths of a decibel from -10000 to 0: -30 dB gives -3000,
  // -150 dB is held at -10000 and +5 dB at 0.
  if (range > 0.0f) range = 0.0f;
  // The new range and its use on every voice form one step under the lock, so no update pass runs
  // between them.
  Lock();
  m_fVolumeRange = range;
  for (int i = 0; i < m_Voices2D.GetCount(); ++i) static_cast<CVoice*>(m_Voices2D.GetAt(i))->ApplyVolume();
  for (int i = 0; i < m_Voices3D.GetCount(); ++i) static_cast<CVoice*>(m_Voices3D.GetAt(i))->ApplyVolume();
  Unlock();
  return XXX_OK;
}

// Calls Apply3D on every 3-D voice in one locked pass, so the sound thread does not update voices
// while only some have their new settings.
DWORD CSoundDevice::CommitSettings() {
  Lock();
  for (int i = 0; i < m_Voices3D.GetCount(); ++i) static_cast<CVoice3D*>(m_Voices3D.GetAt(i))->Apply3D();
  Unlock();
  return XXX_OK;
}

DWORD CSoundDevice::SetListenerPosition(const D3DVECTOR& position) {
  // After Shutdown there is no listener: the setters then fail, while the getters below answer
  // with the origin and a factor of 1.
  return m_pListener != nullptr ? m_pListener->SetPosition(position) : XXX_E_FAIL;
}

DWORD CSoundDevice::SetListenerDistanceFactor(float fFactor) {
  return m_pListener != nullptr ? m_pListener->SetDistanceFactor(fFactor) : XXX_E_FAIL;
}

DWORD CSoundDevice::SetListener(const D3DVECTOR& position, float fFactor) {
  return m_pListener != nullptr ? m_pListener->SetPositionAndDistanceFactor(position, fFactor) : XXX_E_FAIL;
}

D3DVECTOR CSoundDevice::GetListenerPosition() const {
  return m_pListener != nullptr ? m_pListener->GetPosition() : D3DVECTOR{0.0f, 0.0f, 0.0f};
}

float CSoundDevice::GetListenerDistanceFactor() const {
  return m_pListener != nullptr ? m_pListener->GetDistanceFactor() : 1.0f;
}

bool CSoundDevice::ReadCaps(DSCAPS* pCaps) {
  *pCaps = DSCAPS{};
  // GetCaps checks this size and fails without it, so it is filled in before the call.
  pCaps->dwSize = sizeof(DSCAPS);
  return m_pDirectSound != nullptr && SUCCEEDED(m_pDirectSound->GetCaps(pCaps));
}

DWORD CSoundDevice::GetFreeChannels() {
  DSCAPS caps;
  // 0 also stands for capabilities that could not be read.
  return ReadCaps(&caps) ? caps.dwFreeHwMixingAllBuffers : 0;
}

DWORD CSoundDevice::GetFree3DChannels() {
  DSCAPS caps;
  if (!ReadCaps(&caps)) return 0;
  return m_Format.dwListenerKind == SE_LISTENER_HARDWARE ? caps.dwFreeHw3DStreamingBuffers
                                                          : caps.dwFreeHwMixingAllBuffers;
}

void CSoundDevice::NoteFill(DWORD dwBytes) {
  Lock();
  // Each fill weighs as much as all earlier ones together: 1000, 2000, 1000 give 1000, 1500, 1250.
  // An average of 0 means nothing noted yet, so the first fill is taken whole. The sum is 64-bit
  // to keep it from wrapping.
  m_nAverageFill = m_nAverageFill == 0 ? dwBytes : static_cast<DWORD>((static_cast<ULONGLONG>(m_nAverageFill) + dwBytes) / 2);
  Unlock();
}

DWORD CSoundDevice::GetAverageFill() {
  Lock();
  const DWORD fill = m_nAverageFill;
  Unlock();
  return fill;
}

}  // namespace se
