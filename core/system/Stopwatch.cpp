#include "core/system/Stopwatch.h"

#include "platform/win32/Win32Time.h"

namespace {

LONGLONG ReadCounter() {
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  return counter.QuadPart;
}

// 100-ns units to milliseconds.
constexpr double kHundredNsToMs = 0.0001;

// A thread time that could not be read at one end counts as no time.
float AddThreadTime(float total, ULONGLONG start, ULONGLONG stop) {
  if (stop <= start) return total;
  return static_cast<float>(total + static_cast<double>(stop - start) * kHundredNsToMs);
}

}  // namespace

LONGLONG CXxxStopwatch::GetCounterFrequency() {
  static const LONGLONG frequency = [] {
    LARGE_INTEGER value{};
    QueryPerformanceFrequency(&value);
    return value.QuadPart > 0 ? value.QuadPart : 1000;
  }();
  return frequency;
}

float CXxxStopwatch::ElapsedMsSince(LONGLONG counter) {
  return static_cast<float>(static_cast<double>(ReadCounter() - counter) /
                            static_cast<double>(GetCounterFrequency()) * 1000.0);
}

void CXxxStopwatch::QueryThreadTimes(HANDLE thread, ULONGLONG* kernel, ULONGLONG* user) {
  *kernel = 0;
  *user = 0;
  if (thread == nullptr) return;
  FILETIME creation{}, exit{}, kernelTime{}, userTime{};
  if (GetThreadTimes(thread, &creation, &exit, &kernelTime, &userTime)) {
    *kernel = XxxFileTimeToQuad(kernelTime);
    *user = XxxFileTimeToQuad(userTime);
  }
}

CXxxStopwatch::CXxxStopwatch(HANDLE thread) { Init(thread); }

void CXxxStopwatch::Init(HANDLE thread) {
  m_hThread = thread;
  m_qwStart = 0;
  Reset();
}

void CXxxStopwatch::Reset() {
  m_fTotal = 0;
  m_fUserTotal = 0;
  m_fKernelTotal = 0;
}

void CXxxStopwatch::Start() {
  m_qwStart = ReadCounter();
  QueryThreadTimes(m_hThread, &m_qwKernelStart, &m_qwUserStart);
  LONGLONG second = ReadCounter();
  if (m_qwStart == 0) m_qwStart = second;
}

void CXxxStopwatch::Stop() {
  m_fLast = ElapsedMsSince(m_qwStart);
  m_fTotal += m_fLast;
  QueryThreadTimes(m_hThread, &m_qwKernelStop, &m_qwUserStop);
  m_fUserTotal = AddThreadTime(m_fUserTotal, m_qwUserStart, m_qwUserStop);
  m_fKernelTotal = AddThreadTime(m_fKernelTotal, m_qwKernelStart, m_qwKernelStop);
}
