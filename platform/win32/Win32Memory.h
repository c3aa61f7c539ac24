// Global memory blocks and the memory status of the machine, shaped like the
// Win32 calls the core's memory controls make. Blocks are fixed: the handle is
// the block's address.
#pragma once

#include "platform/win32/Win32Types.h"

using HGLOBAL = void*;

inline constexpr UINT GMEM_FIXED = 0x0000u;
// Accepted; blocks never move, so a moveable block is a fixed one.
inline constexpr UINT GMEM_MOVEABLE = 0x0002u;
inline constexpr UINT GMEM_ZEROINIT = 0x0040u;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// A block of bytes (at least 1), aligned to 16 bytes; zero-filled with
// GMEM_ZEROINIT. Null with ERROR_NOT_ENOUGH_MEMORY as the last error when the
// system refuses.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// Gives a block back; null does nothing. Answers null.
HGLOBAL GlobalFree(HGLOBAL block);
// The block's address (the handle itself); null for null.
LPVOID GlobalLock(HGLOBAL block);
// Blocks are never locked: FALSE with the last error 0 (NO_ERROR), as for
// a block that is no longer locked.
BOOL GlobalUnlock(HGLOBAL block);
// The size asked for when a movable block (GMEM_MOVEABLE) was made; 0 for
// null or a pointer that is no live movable block (fixed blocks, which the
// program's own allocator takes, are not recorded).
SIZE_T GlobalSize(HGLOBAL block);
// The live movable block that holds address: its first byte and its size;
// false when no block does (records read from a block, such as dialog
// templates, are bounded by it).
bool XxxGlobalBlockBounds(const void* address, const BYTE** start, SIZE_T* size);

struct MEMORYSTATUSEX {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  ULONGLONG ullTotalPhys;
  ULONGLONG ullAvailPhys;
  ULONGLONG ullTotalPageFile;
  ULONGLONG ullAvailPageFile;
  ULONGLONG ullTotalVirtual;
  ULONGLONG ullAvailVirtual;
  ULONGLONG ullAvailExtendedVirtual;
};

// Fills the status; dwLength must be sizeof(MEMORYSTATUSEX), else FALSE with
// ERROR_INVALID_PARAMETER.
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status);

// Test tooling: while a refusal hook is set, GlobalAlloc asks it first and
// refuses every request for which it answers true. Null removes the hook.
using PFN_GLOBALALLOC_REFUSE = bool (*)(SIZE_T bytes);
void GlobalAllocSetRefusalHook(PFN_GLOBALALLOC_REFUSE hook);
