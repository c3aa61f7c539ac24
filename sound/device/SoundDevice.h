// The sound device: the lowest layer of the sound engine. It opens the
// output, keeps the listener, every sample and every voice, and runs the
// sound thread that refills the streamed voices every 50 ms.
//
// Threads: the main thread calls every public operation; the sound thread
// runs UpdateVoices. m_Lock (recursive) guards the three member arrays,
// every voice's buffer, reader and cursors, and the running fill average;
// the thread holds it for a whole pass.
#pragma once

#include <atomic>

#include "platform/d3d9/D3D9Types.h"
#include "platform/dsound/DSoundInterfaces.h"
#include "platform/win32/Win32Sync.h"
#include "platform/win32/Win32Thread.h"
#include "platform/win32/Win32Types.h"
#include "sound/device/DeviceObject.h"
#include "sound/device/SampleData.h"
#include "sound/device/SoundListener.h"

namespace se {

class CVoice;
class CVoice2D;
class CVoice3D;

// The device's own failure codes (the sound group of the result codes).
inline constexpr DWORD SE_E_NOTHREAD = 0x80049800u;  // the wake-up event or the thread
inline constexpr DWORD SE_E_BUFFER = 0x80049801u;    // a buffer or listener call refused
inline constexpr DWORD SE_E_NODEVICE = 0x80049802u;  // no output object, or its level refused
inline constexpr DWORD SE_E_NOSAMPLE = 0x80048002u;  // an image that no sample kind takes

// Listener kinds.
inline constexpr DWORD SE_LISTENER_SOFTWARE = 0;
inline constexpr DWORD SE_LISTENER_HARDWARE = 1;

// The output format and the listener kind that Init takes.
struct SDeviceFormat {
  DWORD dwSampleRate = 44100;
  BYTE nBitsPerSample = 16;
  BYTE bStereo = 1;
  DWORD dwListenerKind = SE_LISTENER_SOFTWARE;
};

// What a voice is made with: its buffer holds 1000 / divisor seconds.
struct SVoiceFormat {
  DWORD dwBufferDivisor = 1000;
  DWORD dwSampleRate = 22050;
  WORD wBitsPerSample = 16;
  BYTE bStereo = 0;  // 3-D voices are always mono
};

class CSoundDevice {
 public:
  // How long the sound thread waits between two passes.
  static constexpr DWORD THREAD_PERIOD_MS = 50;

  CSoundDevice();
  CSoundDevice(const CSoundDevice&) = delete;
  CSoundDevice& operator=(const CSoundDevice&) = delete;
  virtual ~CSoundDevice();

  // Opens the output, starts the thread and makes the listener. A failure
  // returns at once and leaves what was made for Shutdown. window may be
  // null.
  DWORD Init(const SDeviceFormat& format, HWND window);
  // Ends the thread, then releases every sample and voice (whatever
  // references are left), the listener and the output. Safe to call again.
  void Shutdown();

  // The sound thread.
  static DWORD ThreadProc(LPVOID pParameter);
  DWORD ThreadMain();
  // One pass of the thread: under the lock, Update of every 2-D voice and
  // then of every 3-D voice, in list order. Tests run it directly.
  void UpdateVoices();

  // A sample from a complete WAV or Ogg Vorbis file image (WAV is tried
  // first). *ppSample is left as it was on failure.
  DWORD CreateSample(const BYTE* pImage, DWORD dwSize, CSampleData** ppSample);
  DWORD Create2DVoice(const SVoiceFormat& format, CVoice2D** ppVoice);
  DWORD Create3DVoice(const SVoiceFormat& format, CVoice3D** ppVoice);

  // dB x 100, clamped to -10000 ... 0; every voice applies its volume again.
  DWORD SetVolumeRange(float fDecibels);
  float GetVolumeRange() const { return m_fVolumeRange; }
  // Apply3D of every 3-D voice, in list order.
  DWORD CommitSettings();

  DWORD SetListenerPosition(const D3DVECTOR& position);
  DWORD SetListenerDistanceFactor(float fFactor);
  DWORD SetListener(const D3DVECTOR& position, float fFactor);
  // The listener's stored values (the origin and 1 without a listener).
  D3DVECTOR GetListenerPosition() const;
  float GetListenerDistanceFactor() const;

  void Lock() { EnterCriticalSection(&m_Lock); }
  void Unlock() { LeaveCriticalSection(&m_Lock); }

  DWORD GetFreeChannels();
  DWORD GetFree3DChannels();

  // A voice's refill of n bytes: n when the average is 0, else (old + n) / 2.
  void NoteFill(DWORD dwBytes);

  IDirectSound8* GetDirectSound() const { return m_pDirectSound; }
  const SDeviceFormat& GetFormat() const { return m_Format; }
  CSoundListener* GetListener() const { return m_pListener; }
  DWORD GetAverageFill();
  bool IsInUpdate() const { return m_bInUpdate.load() != 0; }
  bool HasThread() const { return m_hThread != nullptr; }
  int GetSampleCount() const { return m_Samples.GetCount(); }
  int Get2DVoiceCount() const { return m_Voices2D.GetCount(); }
  int Get3DVoiceCount() const { return m_Voices3D.GetCount(); }
  CDeviceObjectArray& GetSamples() { return m_Samples; }
  CDeviceObjectArray& GetVoices2D() { return m_Voices2D; }
  CDeviceObjectArray& GetVoices3D() { return m_Voices3D; }

  // The two counters of the debug listing; the device never changes them.
  DWORD m_dwDebugCounter[2] = {0, 0};

 protected:
  // The sample objects CreateSample tries (null: no memory).
  virtual CSampleData* NewWaveSample();
  virtual CSampleData* NewOggSample();

  // The priority the thread asks for. Where the system refuses it the
  // thread says so in the log once and runs at normal priority.
  int m_nThreadPriority = THREAD_PRIORITY_TIME_CRITICAL;

 private:
  // Appends under the lock; false when no memory.
  bool List(CDeviceObjectArray& array, CDeviceObject* pObject);
  static void ReleaseAll(CDeviceObjectArray& array);
  // The output's capabilities; false when they cannot be read.
  bool ReadCaps(DSCAPS* pCaps);

  DWORD m_nAverageFill = 0;
  IDirectSound8* m_pDirectSound = nullptr;
  SDeviceFormat m_Format;
  HANDLE m_hWakeEvent = nullptr;
  HANDLE m_hThread = nullptr;
  CRITICAL_SECTION m_Lock;
  CSoundListener* m_pListener = nullptr;
  CDeviceObjectArray m_Samples;
  CDeviceObjectArray m_Voices2D;
  CDeviceObjectArray m_Voices3D;
  float m_fVolumeRange = -2000.0f;
  std::atomic<BYTE> m_bInUpdate{0};
  // The tick count at the thread's last pass: a pass runs only when the
  // clock has moved since, so a test clock that stands still leaves the
  // passes to the test.
  DWORD m_dwLastPassTick = 0;
};

}  // namespace se
