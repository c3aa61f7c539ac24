// The game server's scratch stack: one block taken when the game-server
// globals are created, handed out by bumping a pointer. A mark records the top
// and gives everything above it back at once.
#pragma once

#include <cstddef>

#include "platform/win32/Win32Types.h"

class CScratchMark;

// Size of the game server's scratch stack.
inline constexpr DWORD kScratchStackSize = 1048576;

class CScratchStack {
 public:
  CScratchStack() = default;
  CScratchStack(const CScratchStack&) = delete;
  CScratchStack& operator=(const CScratchStack&) = delete;
  ~CScratchStack() { Destroy(); }

  // Takes a zero-filled block of size bytes from the system heap; throws
  // CXxxException 0x80048008 when it cannot be had.
  void Create(DWORD size);
  void Destroy();
  // Returns the top and moves it up by n; the bytes are as they are. An
  // allocation that would pass the end of the block is refused with
  // CXxxException 0x80048008 and changes nothing.
  void* Alloc(DWORD n);
  void* AllocZeroed(DWORD n);
  // Gives back count blocks of size bytes from the top.
  void FreeTop(DWORD size, DWORD count);

  BYTE* start = nullptr;
  BYTE* top = nullptr;
  DWORD size = 0;
  DWORD highWater = 0;
  DWORD allocations = 0;
  DWORD outstanding = 0;
  DWORD outstandingPeak = 0;
  DWORD bytesAllocated = 0;
  CScratchMark* owner = nullptr;
};

extern CScratchStack g_MemStack;

class CScratchMark {
 public:
  // Saves the current top of the stack (null: g_MemStack).
  explicit CScratchMark(bool release = true, CScratchStack* stack = nullptr);
  CScratchMark(const CScratchMark&) = delete;
  CScratchMark& operator=(const CScratchMark&) = delete;
  ~CScratchMark() { Release(); }

  // Gives back everything above the saved top (once).
  void Release();
  void* Alloc(DWORD n) { return m_pStack->AllocZeroed(n); }
  // Makes this mark the owner of the stack and returns the current top.
  void* Lock();
  void* AllocUnlocked(DWORD n);
  void Unlock();
  CScratchStack* GetStack() const { return m_pStack; }

 private:
  CScratchStack* m_pStack;
  bool m_bRelease;
  bool m_bReleased = false;
  BYTE* m_pSavedTop;
};
