// Memory controls: the allocators every heap block of the program comes from,
// the block header by which any block finds its way back to its control, and
// the allocation and release entry points.
//
// A guarded block reads, from low to high addresses:
//   [owner][owner's word]   control header, two pointer-sized words
//   [0xACACACAC][0xACACACAC] guard words, 32 bits each
//   user data, zero-filled
// Every user address is 16-byte aligned, as operator new promises: a control
// places its header so that the address behind the guard words (or, for a
// block without guard words, behind the header) is a multiple of 16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "platform/win32/Win32Types.h"

class CMemoryControl;
class CMemoryTag;
class CHeapMemoryControl;
class CSystemMemoryControl;

// Flags of an allocation request: 64 asks for zero-filled memory (every
// control zero-fills every block anyway).
inline constexpr DWORD XXX_ALLOC_ZEROFILL = 0x40u;
// Set by XxxAlloc on the request it passes to a control: the first 8 bytes of
// the answer will hold the guard words, so the control aligns the address
// behind them rather than its own answer.
inline constexpr DWORD XXX_ALLOC_GUARDED = 0x80000000u;
// The alignment of every user address a control hands out.
inline constexpr std::size_t XXX_BLOCK_ALIGNMENT = 16;

inline constexpr DWORD XXX_GUARD_WORD = 0xACACACACu;
// One word of a control header: wide enough for an address.
inline constexpr std::size_t XXX_HEADER_WORD_SIZE = sizeof(void*);
// The control header in front of every block a control hands out.
inline constexpr std::size_t XXX_CONTROL_HEADER_SIZE = 2 * XXX_HEADER_WORD_SIZE;
// The two guard words that XxxAlloc writes behind the control header.
inline constexpr std::size_t XXX_GUARD_SIZE = 2 * sizeof(DWORD);
// Distances from a user address back to the start of its control header.
inline constexpr std::size_t XXX_GUARDED_HEADER_OFFSET = XXX_CONTROL_HEADER_SIZE + XXX_GUARD_SIZE;
inline constexpr std::size_t XXX_SHIFTED_HEADER_OFFSET = XXX_GUARDED_HEADER_OFFSET + sizeof(DWORD);
inline constexpr std::size_t XXX_PLAIN_HEADER_OFFSET = XXX_CONTROL_HEADER_SIZE;
// The largest request a control accepts: the sizes it adds in front of a block
// must still fit the 32-bit size of a request.
inline constexpr DWORD XXX_MAX_ALLOC_SIZE = 0xFFFFFFFFu - 256u;

// Bytes between the address a control answers and the user data: the guard
// words when the request carries XXX_ALLOC_GUARDED, else none. A control
// answers an address A with (A + lead) a multiple of XXX_BLOCK_ALIGNMENT.
constexpr std::size_t XxxAllocLead(DWORD flags) {
  return (flags & XXX_ALLOC_GUARDED) != 0 ? XXX_GUARD_SIZE : 0;
}

// The control header: the owner whose Free takes the block back (null for a
// block that goes straight back to the system), and the owner's own word.
struct SXxxBlockHeader {
  CMemoryControl* pOwner;
  std::uintptr_t uOwnerWord;
};

// The abstract allocator interface.
class CMemoryControl {
 public:
  constexpr CMemoryControl() = default;

  // Copies GetSize bytes of the object, its virtual table included, to
  // destination; answers the size.
  virtual DWORD CopyTo(void* destination);
  virtual DWORD GetSize();
  virtual const char* GetClassName();
  virtual CMemoryControl* Clone();
  virtual void Release();
  virtual DWORD GetVersion();
  // A zero-filled block of at least size bytes; the address lies behind a
  // control header.
  virtual void* Alloc(DWORD size, DWORD flags, const char* file, int line, CMemoryTag* tag) = 0;
  // Takes back a block, given the address of its control header.
  virtual void Free(SXxxBlockHeader* header) = 0;
  // The usable size of a block, given the address that Alloc returned.
  virtual DWORD BlockSize(void* block) = 0;
  virtual void Purge();

 protected:
  // Controls are given back through Release, never deleted through this type;
  // the destructor stays trivial so that static controls outlive every block.
  ~CMemoryControl() = default;
};

// The control that serves the program until start-up has built the others:
// every block is a system block with a control header behind it.
class CGlobalMemoryControl : public CMemoryControl {
 public:
  constexpr CGlobalMemoryControl() = default;

  void* Alloc(DWORD size, DWORD flags, const char* file, int line, CMemoryTag* tag) override;
  void Free(SXxxBlockHeader* header) override;
  DWORD BlockSize(void* block) override;
};

// The tag look-up hook: (name, parent tag, is-type-name flag) -> tag.
using PFN_XXXGETMEMORYTAG = CMemoryTag* (*)(const char* name, CMemoryTag* parent, bool isTypeName);

extern CGlobalMemoryControl g_GlobalMemoryControl;
extern CMemoryControl* g_pMemoryControl;
extern CHeapMemoryControl* g_pHeapMemoryControl;
extern CSystemMemoryControl* g_pSystemMemoryControl;
extern PFN_XXXGETMEMORYTAG g_pfnGetMemoryTag;

// A guarded block of size bytes from control (null means g_pMemoryControl).
// Throws CXxxException 0x80048008 when no memory can be had.
void* XxxAlloc(DWORD size, DWORD flags, const char* file, int line, CMemoryControl* control,
               CMemoryTag* tag);
// A block without guard words: the control's answer unchanged.
void* XxxAllocNoGuard(DWORD size, DWORD flags, const char* file, int line,
                      CMemoryControl* control, CMemoryTag* tag);
// Gives back any block; null does nothing. With guardedOnly set, a block
// without guard words is taken for a system block.
void XxxFree(void* block, BOOL guardedOnly = FALSE);
// XxxFree for the unwind path of a tagged allocation; the tag arguments are
// not looked at.
void XxxFreeTagged(void* block, const char* file, int line, CMemoryControl* control,
                   CMemoryTag* tag);
// The control header of a guarded block, or null when no guard word is found.
SXxxBlockHeader* XxxFindBlockHeader(void* block);

// A system block: a control header with no owner and size bytes behind it.
// The header's second word is the distance from the start of the system
// allocation to the header (0 unless the block was moved up for alignment).
// With XXX_ALLOC_GUARDED in flags the address + 8 is 16-byte aligned, else the
// address itself. Throws CXxxException 0x80048008 when the system refuses.
void* XxxGlobalAlloc(DWORD flags, std::size_t size);
// A zero-filled system block whose address is a multiple of alignment (a power
// of two; below 16 counts as 16), given back with XxxFree or XxxGlobalFree.
// Throws CXxxException 0x80048008 for any other alignment or when the system
// refuses.
void* XxxGlobalAllocAligned(std::size_t size, std::size_t alignment);
void XxxGlobalFree(void* block);
// The usable size in bytes of a block from XxxGlobalAlloc, XxxAlloc or a
// memory control: the owning control's answer, else what the system block
// holds behind its header (less any guard words). 0 for null.
std::size_t XxxBlockSize(void* block);

// The first step of the program's start-up: builds the heap control and the
// block control, makes the block control the default and installs the tag
// look-up. A second call does nothing. The heap control's first heap and
// growth step are the game's unless the program gives its own (the editor's
// entry does).
inline constexpr DWORD XXX_GAME_FIRST_HEAP_SIZE = 0x3000000u;
inline constexpr DWORD XXX_GAME_HEAP_GROWTH_SIZE = 0x800000u;
void XxxInitMemoryControls(DWORD firstHeapSize = XXX_GAME_FIRST_HEAP_SIZE,
                           DWORD growthSize = XXX_GAME_HEAP_GROWTH_SIZE);

// The tagged allocation form of operator new, and its matching delete (used
// when a constructor throws).
void* operator new(std::size_t size, const char* file, int line, CMemoryControl* control,
                   CMemoryTag* tag);
void operator delete(void* block, const char* file, int line, CMemoryControl* control,
                     CMemoryTag* tag) noexcept;
