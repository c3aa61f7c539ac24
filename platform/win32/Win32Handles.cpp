/*
 * Turns HANDLE values into shared kernel objects through one table guarded by its own mutex, and
 * owns the separate lock and condition variable that waits share. Adding an object fills a freed
 * slot or grows the vector. Finding one copies the shared_ptr under the lock, so the object
 * outlives a close on another thread. Closing empties the slot and puts its index on the free list
 * for the next add.
 */
#include "platform/win32/Win32Handles.h"

#include <vector>

#include "platform/win32/Win32Error.h"

namespace {

// Handles are (index + 1) * 4, so that null, INVALID_HANDLE_VALUE and the
// pseudo handles (-1, -2) never name a table entry.
constexpr std::uintptr_t kHandleStep = 4;
constexpr std::size_t kMaxHandles = 1u << 20;

struct SHandleTable {
  std::mutex lock;
  std::vector<std::shared_ptr<CXxxKernelObject>> objects;
  std::vector<std::size_t> freeIndices;
  DWORD inUse = 0;
};

SHandleTable& Table() {
  static SHandleTable* table = new SHandleTable;  // lives until the process ends
  return *table;
}

bool IndexOf(HANDLE handle, std::size_t* index) {
  std::uintptr_t value = reinterpret_cast<std::uintptr_t>(handle);
  // Handle 4 gives index 0 and handle 12 gives index 2; -1 and -2 fail because they are not
  // multiples of 4. An accepted index can still lie past the vector's end, so callers compare it
  // with objects.size().
  if (value == 0 || value % kHandleStep != 0 || value / kHandleStep > kMaxHandles) return false;
  *index = value / kHandleStep - 1;
  return true;
}

}  // namespace

std::mutex& XxxSyncLock() {
  // Never deleted, so it stays usable for threads and static destructors that still run at exit.
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::condition_variable& XxxSyncCondition() {
  static std::condition_variable* condition = new std::condition_variable;
  return *condition;
}

void XxxSyncNotify() { XxxSyncCondition().notify_all(); }

void XxxSetLastInvalidHandle() { SetLastError(ERROR_INVALID_HANDLE); }

HANDLE XxxAddHandle(std::shared_ptr<CXxxKernelObject> object) {
  SHandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  std::size_t index;
  // The slot closed last is reused first, so a closed handle's value can later name another
  // object.
  if (!table.freeIndices.empty()) {
    index = table.freeIndices.back();
    table.freeIndices.pop_back();
    table.objects[index] = std::move(object);
  } else {
    if (table.objects.size() >= kMaxHandles) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    index = table.objects.size();
    table.objects.push_back(std::move(object));
  }
  ++table.inUse;
  return reinterpret_cast<HANDLE>((index + 1) * kHandleStep);
}

std::shared_ptr<CXxxKernelObject> XxxFindHandle(HANDLE handle) {
  SHandleTable& table = Table();
  std::size_t index;
  std::lock_guard<std::mutex> guard(table.lock);
  if (!IndexOf(handle, &index) || index >= table.objects.size() || table.objects[index] == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return table.objects[index];
}

DWORD XxxCountHandles() {
  SHandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  return table.inUse;
}

BOOL CloseHandle(HANDLE handle) {
  std::shared_ptr<CXxxKernelObject> released;
  {
    SHandleTable& table = Table();
    std::size_t index;
    std::lock_guard<std::mutex> guard(table.lock);
    if (!IndexOf(handle, &index) || index >= table.objects.size() || table.objects[index] == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    released = std::move(table.objects[index]);
    table.objects[index] = nullptr;
    table.freeIndices.push_back(index);
    --table.inUse;
  }
  // The object is destroyed (a file closed, say) outside the table's lock.
  released.reset();
  return TRUE;
}
