/*
 * Accelerator tables are kept as vectors of entries in one process-wide map, guarded by a mutex
 * and keyed by made-up handles. Resource blocks and caller arrays both end in Make, which stores
 * the entries and hands out the handle. Copying and translating go through Find, which copies the
 * entries out under the lock. Translation therefore sends its messages with no lock held, and a
 * window procedure may create or destroy tables while it handles them.
 */
#include "platform/win32/Win32Accelerators.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <mutex>
#include <vector>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Resources.h"

namespace {
namespace accel {

constexpr std::size_t kEntryBytes = 8;
constexpr std::size_t kMostEntries = 4096;

struct STables {
  std::mutex lock;
  std::map<HACCEL, std::vector<ACCEL>> tables;
  UINT_PTR next = 0x5A000;
};

STables& Tables() {
  static auto* tables = new STables;  // lives until the process ends
  return *tables;
}

HACCEL Make(std::vector<ACCEL> entries) {
  STables& t = Tables();
  std::lock_guard<std::mutex> guard(t.lock);
  // Handles are numbers from a rising counter, not addresses, so they must not be dereferenced. A
  // destroyed table's number is not given out again, so a stale handle fails the lookup instead of
  // reaching a newer table.
  auto handle = reinterpret_cast<HACCEL>(t.next++);
  t.tables.emplace(handle, std::move(entries));
  return handle;
}

bool Find(HACCEL table, std::vector<ACCEL>* entries) {
  STables& t = Tables();
  std::lock_guard<std::mutex> guard(t.lock);
  const auto found = t.tables.find(table);
  if (found == t.tables.end()) return false;
  *entries = found->second;
  return true;
}

// Reads a little-endian WORD byte by byte, so the block needs no alignment: the bytes 34 12 (hex)
// give 0x1234.
WORD Word(const BYTE* at) { return static_cast<WORD>(at[0] | (at[1] << 8)); }

// The result uses the same bits as an entry's fVirt, so the two can be compared directly. A
// negative GetKeyState means that the key is down.
BYTE HeldModifiers() {
  BYTE held = 0;
  if (GetKeyState(VK_SHIFT) < 0) held |= FSHIFT;
  if (GetKeyState(VK_CONTROL) < 0) held |= FCONTROL;
  if (GetKeyState(VK_MENU) < 0) held |= FALT;
  return held;
}

}  // namespace accel
}  // namespace

HACCEL XxxLoadAcceleratorsFromBytes(const BYTE* bytes, std::size_t size) {
  using namespace accel;
  std::vector<ACCEL> entries;
  bool last = false;
  for (std::size_t at = 0; !last; at += kEntryBytes) {
    // Taking the smaller of size and at keeps the unsigned subtraction from wrapping. With 16
    // bytes and no last mark, the third round has at = 16, 0 bytes remain, and the block is
    // refused instead of being read past its end.
    if (bytes == nullptr || size - std::min(size, at) < kEntryBytes || entries.size() >= kMostEntries) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    const WORD flags = Word(bytes + at);
    if ((flags & ~(FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL | FALT | XXX_ACCEL_LAST)) != 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    last = (flags & XXX_ACCEL_LAST) != 0;
    // The mask drops the end mark 0x80, which belongs to the resource form only.
    entries.push_back(ACCEL{static_cast<BYTE>(flags & 0x7F), Word(bytes + at + 2), Word(bytes + at + 4)});
  }
  return Make(std::move(entries));
}

HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name) {
  HRSRC found = FindResourceA(instance, name, RT_ACCELERATOR);
  if (found == nullptr) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return XxxLoadAcceleratorsFromBytes(static_cast<const BYTE*>(LockResource(LoadResource(instance, found))),
                                      SizeofResource(instance, found));
}

HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count) {
  if (entries == nullptr || count <= 0 || static_cast<std::size_t>(count) > accel::kMostEntries) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return accel::Make(std::vector<ACCEL>(entries, entries + count));
}

int CopyAcceleratorTableA(HACCEL table, ACCEL* entries, int count) {
  std::vector<ACCEL> found;
  if (!accel::Find(table, &found)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (entries == nullptr) return static_cast<int>(found.size());
  // A negative count copies nothing, and a count of 10 for a table of 3 copies 3.
  const int n = std::clamp(count, 0, static_cast<int>(found.size()));
  std::copy(found.begin(), found.begin() + n, entries);
  return n;
}

BOOL DestroyAcceleratorTable(HACCEL table) {
  accel::STables& t = accel::Tables();
  std::lock_guard<std::mutex> guard(t.lock);
  if (t.tables.erase(table) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

int TranslateAcceleratorA(HWND window, HACCEL table, const MSG* message) {
  std::vector<ACCEL> entries;
  if (!accel::Find(table, &entries)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (message == nullptr || !IsWindow(window)) return 0;
  const UINT kind = message->message;
  const bool key = kind == WM_KEYDOWN || kind == WM_SYSKEYDOWN;
  const bool character = kind == WM_CHAR || kind == WM_SYSCHAR;
  if (!key && !character) return 0;
  const BYTE held = accel::HeldModifiers();
  for (const ACCEL& entry : entries) {
    const bool virtualKey = (entry.fVirt & FVIRTKEY) != 0;
    if (virtualKey != key || entry.key != static_cast<WORD>(message->wParam)) continue;
    // The modifiers must be equal, not just included: an entry for Control (0x08) does not match
    // while Control and Shift (0x0C) are held.
    if (virtualKey && (entry.fVirt & (FSHIFT | FCONTROL | FALT)) != held) continue;
    // A character already reflects Shift, so only a missing Alt rules out a character entry.
    if (!virtualKey && (entry.fVirt & FALT) != 0 && (held & FALT) == 0) continue;
    HMENU bar = GetMenu(window);
    if (bar != nullptr) {
      // Sent before the state is read, so that the window can first enable or grey its items.
      SendMessageA(window, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
      const UINT state = GetMenuState(bar, entry.cmd, MF_BYCOMMAND);
      // A state of -1 means that the command is not in the menu, and it is still sent. A greyed
      // item uses up the key without a command.
      if (state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED)) != 0) return 1;
    }
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(entry.cmd, 1), 0);
    return 1;
  }
  return 0;
}
