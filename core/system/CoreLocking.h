// The core's locking switch. The core's objects belong to the main thread and
// take no locks while the switch is off; the timer thread turns it on when it
// starts, and from then on every memory control serialises its calls on one
// process-wide recursive lock.
#pragma once

#include <atomic>

extern std::atomic<bool> g_bXxxCoreLocking;

inline bool XxxIsCoreLocking() { return g_bXxxCoreLocking.load(std::memory_order_acquire); }
void XxxSetCoreLocking(bool on);

// The process-wide recursive lock; a thread may take it again while it holds it.
void XxxCoreLock();
void XxxCoreUnlock();

// Takes the core lock for its scope when the switch is on at construction.
class CXxxCoreLockGuard {
 public:
  CXxxCoreLockGuard() : m_bLocked(XxxIsCoreLocking()) {
    if (m_bLocked) XxxCoreLock();
  }
  ~CXxxCoreLockGuard() {
    if (m_bLocked) XxxCoreUnlock();
  }
  CXxxCoreLockGuard(const CXxxCoreLockGuard&) = delete;
  CXxxCoreLockGuard& operator=(const CXxxCoreLockGuard&) = delete;

 private:
  bool m_bLocked;
};
