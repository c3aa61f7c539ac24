// The objects behind the DirectSound interfaces, shared by the layer's
// sources (not for the layer's users).
#pragma once

#include <atomic>
#include <vector>

#include "platform/dsound/DSoundBackend.h"
#include "platform/dsound/DSoundMixer.h"
#include "platform/win32/Win32Sync.h"

class CXxxDSoundDevice;

// One region handed out by Lock: bytes1 at start, then bytes2 at 0.
struct SXxxDSoundLock {
  bool used = false;
  DWORD start = 0;
  DWORD bytes1 = 0;
  DWORD bytes2 = 0;
};

// A primary or secondary buffer. The 3-D buffer and the listener are the
// same object and share its reference count.
class CXxxDSoundBuffer final : public IDirectSoundBuffer, public IDirectSound3DBuffer, public IDirectSound3DListener {
 public:
  CXxxDSoundBuffer(CXxxDSoundDevice* device, DWORD flags);
  ~CXxxDSoundBuffer() override;

  // Secondary buffers: the format and the storage (false: no memory).
  bool Allocate(const WAVEFORMATEX& format, DWORD bytes);

  HRESULT QueryInterface(const GUID& iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override;
  HRESULT GetStatus(DWORD* status) override;
  HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
               DWORD flags) override;
  HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) override;
  HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
  HRESULT Stop() override;
  HRESULT SetCurrentPosition(DWORD position) override;
  HRESULT SetVolume(LONG volume) override;
  HRESULT SetPan(LONG pan) override;
  HRESULT SetFormat(const WAVEFORMATEX* format) override;
  HRESULT Restore() override;
  HRESULT GetVolume(LONG* volume) override;
  HRESULT GetPan(LONG* pan) override;

  // IDirectSound3DBuffer and IDirectSound3DListener (SetPosition and
  // SetVelocity serve both: the listener's on a primary buffer, the
  // source's on a secondary one).
  HRESULT SetMode(DWORD mode, DWORD apply) override;
  HRESULT SetPosition(float x, float y, float z, DWORD apply) override;
  HRESULT SetVelocity(float x, float y, float z, DWORD apply) override;
  HRESULT SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ,
                         DWORD apply) override;
  HRESULT SetDistanceFactor(float factor, DWORD apply) override;
  HRESULT SetRolloffFactor(float factor, DWORD apply) override;
  HRESULT SetDopplerFactor(float factor, DWORD apply) override;
  HRESULT GetPosition(float* x, float* y, float* z) override;
  HRESULT GetDistanceFactor(float* factor) override;

  // Under the device's lock: the gains from volume, pan and the 3-D law.
  void UpdateGains();
  // Under the device's lock: adds frames output frames into acc (frames
  // times channels values). True when a locked region was met.
  bool MixInto(LONG* acc, DWORD frames, DWORD outputRate, WORD outputChannels);

  bool IsPrimary() const { return (m_dwFlags & DSBCAPS_PRIMARYBUFFER) != 0; }
  bool IsPlaying() const { return m_bPlaying; }

 private:
  bool InLockedRegion(DWORD byte) const;
  template <bool k16Bit, int kChannels, int kOutputChannels>
  bool MixFormat(LONG* acc, DWORD frames, DWORD step);

  CXxxDSoundDevice* m_pDevice;
  std::atomic<ULONG> m_nRefs{1};
  DWORD m_dwFlags;
  WAVEFORMATEX m_Format{};
  DWORD m_nBytes = 0;
  DWORD m_nFrames = 0;
  BYTE* m_pData = nullptr;

  // Everything below is guarded by the device's lock.
  bool m_bPlaying = false;
  bool m_bLooping = false;
  DWORD m_nFrame = 0;     // play position: frame index
  DWORD m_nFraction = 0;  // and its 16-bit fraction
  LONG m_lVolume = 0;
  LONG m_lPan = 0;
  DWORD m_dw3DMode = DS3DMODE_NORMAL;
  float m_Position[3] = {0.0f, 0.0f, 0.0f};
  float m_Velocity[3] = {0.0f, 0.0f, 0.0f};
  SXxxDSoundGains m_Gains{65536, 65536};
  LONG m_lMonoGain = 65536;
  SXxxDSoundLock m_Locks[XXX_DSOUND_MAX_LOCKS];
  int m_nLocks = 0;
};

class CXxxDSoundDevice final : public IDirectSound8 {
 public:
  explicit CXxxDSoundDevice(EXxxDSoundBackend backend);
  ~CXxxDSoundDevice() override;

  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, void* outer) override;
  HRESULT GetCaps(DSCAPS* caps) override;
  HRESULT SetCooperativeLevel(HWND window, DWORD level) override;

  EXxxDSoundBackend Backend() const { return m_Backend; }
  void Enter() { EnterCriticalSection(&m_Lock); }
  void Leave() { LeaveCriticalSection(&m_Lock); }

  // The buffer's last release: takes it off the list and deletes it (and
  // the device when nothing holds it any more).
  void DestroyBuffer(CXxxDSoundBuffer* buffer);
  // Under the lock: every 3-D buffer's gains again (the listener moved).
  void UpdateAllGains();

  // Renders frames output frames into out, in passes of at most
  // XXX_DSOUND_BLOCK_FRAMES, each under the lock; while rendering is
  // stepped, each waits for its frames to be granted.
  void Render(SHORT* out, DWORD frames);
  // Stepped rendering (under the step gate's mutex, DSoundMixer.cpp).
  void Grant(ULONGLONG frames);
  bool WaitRendered(ULONGLONG frames, DWORD timeoutMs);
  // While the output closes (SDL waits for its callback to return), a
  // stepped mixer waits for no grant: it gives silence and plays nothing.
  void SetClosing(bool closing);
  DWORD Underruns() const { return m_nUnderruns.load(); }
  ULONGLONG RenderedFrames() const { return m_nRendered.load(); }

  // The output format (read under the lock by the mixer).
  WAVEFORMATEX OutputFormat();
  HRESULT SetOutputFormat(const WAVEFORMATEX& format);
  DWORD CooperativeLevel();

  // SDL backend: opens the output with the current format (false: no
  // device).
  bool OpenSdl();

  // Null backend: the real-speed thread.
  HRESULT StartThread();
  HRESULT StopThread();
  bool ThreadRuns() const { return m_hThread != nullptr; }

  // Guarded by the lock.
  SXxxDSound3DListener m_Listener;
  float m_fDistanceFactor = DS3D_DEFAULTDISTANCEFACTOR;
  float m_fDopplerFactor = DS3D_DEFAULTDOPPLERFACTOR;
  float m_ListenerVelocity[3] = {0.0f, 0.0f, 0.0f};

 private:
  static DWORD ThreadProc(LPVOID parameter);
  void ThreadMain();
  // One pass; returns the output's channels.
  WORD MixPass(SHORT* out, DWORD frames);
  // The frames of at most wanted that the mixer may render now (waiting
  // for a grant while rendering is stepped; 0 while the output closes).
  DWORD AwaitGrant(DWORD wanted);
  // Tells the waiters that the mixer rendered a pass.
  void NoteRendered();

  EXxxDSoundBackend m_Backend;
  CRITICAL_SECTION m_Lock;
  ULONG m_nRefs = 1;  // the users' references (under the lock)
  std::vector<CXxxDSoundBuffer*> m_Buffers;
  DWORD m_dwLevel = 0;
  WAVEFORMATEX m_Output{};
  LONG m_Accumulator[XXX_DSOUND_BLOCK_FRAMES * 2];
  std::atomic<DWORD> m_nUnderruns{0};
  std::atomic<ULONGLONG> m_nRendered{0};
  // Guarded by the step gate's mutex.
  ULONGLONG m_nGranted = 0;
  bool m_bClosing = false;

  // SDL backend.
  UINT m_nSdlDevice = 0;
  bool m_bSdlStarted = false;

  // Null backend's thread.
  HANDLE m_hThread = nullptr;
  HANDLE m_hStopEvent = nullptr;
};

// The failures on request (DSoundNull.cpp): each answers true once with the
// result to return.
bool XxxDSoundNullTakeCreateFailure(HRESULT* result);
bool XxxDSoundNullTakeCreateBufferFailure(HRESULT* result);
bool XxxDSoundNullTakeSetFormatFailure(HRESULT* result);
bool XxxDSoundNullTakeCooperativeLevelFailure(HRESULT* result);

// SDL backend (DSoundSdl.cpp).
bool XxxDSoundSdlStart();
void XxxDSoundSdlStop();
// The device for the format, running, its callback rendering device; 0
// when none opens.
UINT XxxDSoundSdlOpen(CXxxDSoundDevice* device, const WAVEFORMATEX& format);
void XxxDSoundSdlClose(UINT id);

// The PCM record for rate, channels and bits.
WAVEFORMATEX XxxDSoundPcmFormat(DWORD rate, WORD channels, WORD bits);
