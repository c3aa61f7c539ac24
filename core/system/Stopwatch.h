// A stopwatch on the performance counter that, when it is given a thread,
// also takes that thread's kernel and user times.
#pragma once

#include "platform/win32/Win32Types.h"

class CXxxStopwatch {
 public:
  // Same as Init(thread).
  explicit CXxxStopwatch(HANDLE thread = nullptr);

  // Stores the thread (null: no thread times); start and the three totals
  // become 0.
  void Init(HANDLE thread);
  // The three totals become 0.
  void Reset();
  void Start();
  // Adds the interval since Start to the totals; may be called more than once
  // after one Start, each time measuring from that Start.
  void Stop();

  HANDLE GetThread() const { return m_hThread; }
  float GetLast() const { return m_fLast; }
  float GetTotal() const { return m_fTotal; }
  float GetUserTotal() const { return m_fUserTotal; }
  float GetKernelTotal() const { return m_fKernelTotal; }

  // Milliseconds from a performance-counter value until now.
  static float ElapsedMsSince(LONGLONG counter);
  // The counter frequency read once at start-up.
  static LONGLONG GetCounterFrequency();
  // The kernel and user times of thread in 100-ns units; zeros for no thread.
  static void QueryThreadTimes(HANDLE thread, ULONGLONG* kernel, ULONGLONG* user);

  HANDLE m_hThread = nullptr;
  LONGLONG m_qwStart = 0;
  float m_fLast = 0;
  ULONGLONG m_qwUserStart = 0;
  ULONGLONG m_qwUserStop = 0;
  ULONGLONG m_qwKernelStart = 0;
  ULONGLONG m_qwKernelStop = 0;
  float m_fTotal = 0;
  float m_fUserTotal = 0;
  float m_fKernelTotal = 0;
};
