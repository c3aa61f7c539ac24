/*
 * Drives the null backend: it makes chosen calls fail on demand, renders on request into the
 * caller's memory, and can run a thread that consumes the buffers at real speed. The Fail
 * functions arm entries in one process-wide record, and the matching Take functions report an
 * armed failure once and disarm it. Rendering by request and the thread exclude each other, since
 * both advance the same buffer positions. The thread is started and stopped through an event and
 * paces itself by the tick count.
 */
#include <algorithm>
#include <mutex>

#include "platform/dsound/DSoundInternal.h"
#include "platform/win32/Win32Thread.h"
#include "platform/win32/Win32Time.h"

namespace {

// Each result has meaning only while its flag is set or, for buffers, while the countdown is above
// 0.
struct SDSoundNullFailures {
  std::mutex mutex;
  bool create = false;
  HRESULT createResult = DS_OK;
  int bufferCountdown = 0;  // calls left until the failing one (0: none)
  HRESULT bufferResult = DS_OK;
  bool setFormat = false;
  HRESULT setFormatResult = DS_OK;
  bool level = false;
  HRESULT levelResult = DS_OK;
};

SDSoundNullFailures& DSoundNullFailures() {
  static SDSoundNullFailures failures;
  return failures;
}

// Gives null for a foreign object and also for a device of another backend, so callers need one
// test only.
CXxxDSoundDevice* DSoundNullDevice(IDirectSound8* directSound) {
  auto* device = dynamic_cast<CXxxDSoundDevice*>(directSound);
  if (device == nullptr || device->Backend() != EXxxDSoundBackend::Null) return nullptr;
  return device;
}

// How often the real-speed thread renders.
constexpr DWORD kDSoundNullThreadPeriod = 5;

}  // namespace

void XxxDSoundNullFailCreate(HRESULT result) {
  SDSoundNullFailures& failures = DSoundNullFailures();
  std::lock_guard<std::mutex> guard(failures.mutex);
  failures.create = true;
  failures.createResult = result;
}

void XxxDSoundNullFailCreateBuffer(int n, HRESULT result) {
  SDSoundNullFailures& failures = DSoundNullFailures();
  std::lock_guard<std::mutex> guard(failures.mutex);
  // Counts the failing call itself: 3 lets two calls pass and fails the third. Zero or less
  // cancels a pending failure.
  failures.bufferCountdown = std::max(n, 0);
  failures.bufferResult = result;
}

void XxxDSoundNullFailSetFormat(HRESULT result) {
  SDSoundNullFailures& failures = DSoundNullFailures();
  std::lock_guard<std::mutex> guard(failures.mutex);
  failures.setFormat = true;
  failures.setFormatResult = result;
}

void XxxDSoundNullFailCooperativeLevel(HRESULT result) {
  SDSoundNullFailures& failures = DSoundNullFailures();
  std::lock_guard<std::mutex> guard(failures.mutex);
  failures.level = true;
  failures.levelResult = result;
}

// The stored results may stay as they are, because no Take function reads one before its flag or
// countdown is set again.
void XxxDSoundNullRestoreDefaults() {
  SDSoundNullFailures& failures = DSoundNullFailures();
  std::lock_guard<std::mutex> guard(failures.mutex);
  failures.create = false;
  failures.bufferCountdown = 0;
  failures.setFormat = false;
  failures.level = false;
}

bool XxxDSoundNullTakeCreateFailure(HRESULT* result) {
  SDSoundNullFailures& failures = DSoundNullFailures();
  std::lock_guard<std::mutex> guard(failures.mutex);
  if (!failures.create) return false;
  failures.create = false;
  *result = failures.createResult;
  return true;
}

bool XxxDSoundNullTakeCreateBufferFailure(HRESULT* result) {
  SDSoundNullFailures& failures = DSoundNullFailures();
  std::lock_guard<std::mutex> guard(failures.mutex);
  // Tested before the decrement so that an idle countdown stays at 0 and does not go negative.
  if (failures.bufferCountdown == 0) return false;
  if (--failures.bufferCountdown != 0) return false;
  *result = failures.bufferResult;
  return true;
}

bool XxxDSoundNullTakeSetFormatFailure(HRESULT* result) {
  SDSoundNullFailures& failures = DSoundNullFailures();
  std::lock_guard<std::mutex> guard(failures.mutex);
  if (!failures.setFormat) return false;
  failures.setFormat = false;
  *result = failures.setFormatResult;
  return true;
}

bool XxxDSoundNullTakeCooperativeLevelFailure(HRESULT* result) {
  SDSoundNullFailures& failures = DSoundNullFailures();
  std::lock_guard<std::mutex> guard(failures.mutex);
  if (!failures.level) return false;
  failures.level = false;
  *result = failures.levelResult;
  return true;
}

HRESULT XxxDSoundNullRender(IDirectSound8* directSound, SHORT* out, DWORD frames) {
  CXxxDSoundDevice* device = DSoundNullDevice(directSound);
  // The caller's memory must hold frames times the output channel count. While rendering is
  // stepped, the call blocks in Render until enough frames are granted or the device closes.
  if (device == nullptr || out == nullptr || device->ThreadRuns()) return DSERR_INVALIDPARAM;
  device->Render(out, frames);
  return DS_OK;
}

std::vector<SHORT> XxxDSoundNullRender(IDirectSound8* directSound, DWORD frames) {
  CXxxDSoundDevice* device = DSoundNullDevice(directSound);
  if (device == nullptr || device->ThreadRuns()) return {};
  std::vector<SHORT> out(static_cast<size_t>(frames) * device->OutputFormat().nChannels);
  // A request for 0 frames ends here with an empty vector, the same answer as a failure.
  if (out.empty() || FAILED(XxxDSoundNullRender(directSound, out.data(), frames))) return {};
  return out;
}

HRESULT XxxDSoundNullStartThread(IDirectSound8* directSound) {
  CXxxDSoundDevice* device = DSoundNullDevice(directSound);
  if (device == nullptr) return DSERR_INVALIDPARAM;
  return device->StartThread();
}

HRESULT XxxDSoundNullStopThread(IDirectSound8* directSound) {
  CXxxDSoundDevice* device = DSoundNullDevice(directSound);
  if (device == nullptr) return DSERR_INVALIDPARAM;
  return device->StopThread();
}

DWORD XxxDSoundUnderruns(IDirectSound8* directSound) {
  auto* device = dynamic_cast<CXxxDSoundDevice*>(directSound);
  return device != nullptr ? device->Underruns() : 0;
}

ULONGLONG XxxDSoundRenderedFrames(IDirectSound8* directSound) {
  auto* device = dynamic_cast<CXxxDSoundDevice*>(directSound);
  return device != nullptr ? device->RenderedFrames() : 0;
}

WAVEFORMATEX XxxDSoundOutputFormat(IDirectSound8* directSound) {
  auto* device = dynamic_cast<CXxxDSoundDevice*>(directSound);
  return device != nullptr ? device->OutputFormat() : WAVEFORMATEX{};
}

// ---------------------------------------------------------------------------
// The real-speed thread.

HRESULT CXxxDSoundDevice::StartThread() {
  if (m_hThread != nullptr) return DSERR_INVALIDCALL;
  // An auto-reset event, initially unsignalled. It must exist before the thread does, because
  // ThreadMain waits on it straight away.
  m_hStopEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (m_hStopEvent == nullptr) return DSERR_GENERIC;
  m_hThread = CreateThread(nullptr, 0, &CXxxDSoundDevice::ThreadProc, this, 0, nullptr);
  if (m_hThread == nullptr) {
    // Undone so that a failed start leaves no handle behind and StartThread can be tried again.
    CloseHandle(m_hStopEvent);
    m_hStopEvent = nullptr;
    return DSERR_GENERIC;
  }
  return DS_OK;
}

// Stopping a thread that does not run succeeds. The handles are closed only after the thread has
// ended, as it waits on the event until then. The thread may be in MixPass, so a caller must not
// hold the layer's lock here.
HRESULT CXxxDSoundDevice::StopThread() {
  if (m_hThread == nullptr) return DS_OK;
  SetEvent(m_hStopEvent);
  WaitForSingleObject(m_hThread, INFINITE);
  CloseHandle(m_hThread);
  CloseHandle(m_hStopEvent);
  m_hThread = nullptr;
  m_hStopEvent = nullptr;
  return DS_OK;
}

DWORD CXxxDSoundDevice::ThreadProc(LPVOID parameter) {
  static_cast<CXxxDSoundDevice*>(parameter)->ThreadMain();
  return 0;
}

void CXxxDSoundDevice::ThreadMain() {
  // Room for a full pass in stereo. The samples are dropped; the thread mixes only to move the
  // buffers along.
  SHORT block[XXX_DSOUND_BLOCK_FRAMES * 2];
  DWORD start = GetTickCount();
  ULONGLONG rendered = 0;
  // The wait is both the pacing and the stop signal: a timeout means render, anything else ends
  // the loop.
  while (WaitForSingleObject(m_hStopEvent, kDSoundNullThreadPeriod) == WAIT_TIMEOUT) {
    const DWORD rate = OutputFormat().nSamplesPerSec;
    // Counted from the start rather than per wake-up, so fractions are not lost: at 44100, 5 ms is
    // due 220 frames and 10 ms is due 441, not 440.
    const ULONGLONG due = static_cast<ULONGLONG>(GetTickCount() - start) * rate / 1000;
    // A lowered output rate leads here too: after 10 seconds at 48000, a change to 24000 drops the
    // due total from 480000 to 240000.
    if (due < rendered) {
      // The clock went back: start counting again.
      start = GetTickCount();
      rendered = 0;
      continue;
    }
    ULONGLONG missing = due - rendered;
    // After a long stall, at most one second is caught up.
    if (missing > rate) {
      // Frames beyond the last second are counted as rendered but never mixed. At rate 44100 with
      // 100000 due and 10000 rendered, the count jumps to 55900 and 44100 frames are mixed.
      rendered = due - rate;
      missing = rate;
    }
    while (missing > 0) {
      const DWORD pass = static_cast<DWORD>(std::min<ULONGLONG>(missing, XXX_DSOUND_BLOCK_FRAMES));
      // Called directly and not through Render, so the grants of stepped rendering do not hold
      // this thread back.
      MixPass(block, pass);
      missing -= pass;
      rendered += pass;
    }
  }
}
