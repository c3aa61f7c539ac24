/*
 * Implements the recursive core lock with a plain mutex, an owner mark and a depth.
 */
#include "core/system/CoreLocking.h"

#include <mutex>

std::atomic<bool> g_bXxxCoreLocking{false};

namespace {
std::mutex g_CoreMutex;
std::atomic<const void*> g_pCoreLockOwner{nullptr};
unsigned g_uCoreLockDepth = 0;
thread_local char t_cCoreLockMarker;
}  // namespace

void XxxSetCoreLocking(bool on) { g_bXxxCoreLocking.store(on, std::memory_order_release); }

void XxxCoreLock() {
  const void* self = &t_cCoreLockMarker;
  // The marker's address differs between live threads, so a match means this thread already holds
  // the mutex.
  if (g_pCoreLockOwner.load(std::memory_order_relaxed) == self) {
    ++g_uCoreLockDepth;
    return;
  }
  g_CoreMutex.lock();
  g_pCoreLockOwner.store(self, std::memory_order_relaxed);
  g_uCoreLockDepth = 1;
}

void XxxCoreUnlock() {
  if (--g_uCoreLockDepth == 0) {
    // Cleared before unlocking, or it could erase the next owner's mark.
    g_pCoreLockOwner.store(nullptr, std::memory_order_relaxed);
    g_CoreMutex.unlock();
  }
}
