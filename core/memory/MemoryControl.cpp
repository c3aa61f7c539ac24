/*
 * Allocates and releases heap blocks that carry a two-word header naming their owning control, or
 * null for memory taken straight from the system. Requests run from the tagged operator new
 * through XxxAlloc to the given control or g_pMemoryControl, and a release reads the header to
 * reach that owner's Free. Because the owner is stored with the block, XxxInitMemoryControls can
 * change the default while earlier blocks are still in use. Headers and guard words are poisoned,
 * so later reads go through the peek helpers.
 */
#include "core/memory/MemoryControl.h"

#include <malloc.h>

#include <cstring>

#include "core/memory/BlockMemoryControl.h"
#include "core/system/CoreLocking.h"
#include "core/memory/HeapMemoryControl.h"
#include "core/memory/MemoryPoison.h"
#include "core/memory/MemoryTag.h"
#include "core/errors/XxxException.h"
#include "platform/win32/Win32Memory.h"

// Constant initialization sets these globals before any static object's constructor runs, so
// allocations made that early already find a default control.
constinit CGlobalMemoryControl g_GlobalMemoryControl;
constinit CMemoryControl* g_pMemoryControl = &g_GlobalMemoryControl;
constinit CHeapMemoryControl* g_pHeapMemoryControl = nullptr;
constinit CSystemMemoryControl* g_pSystemMemoryControl = nullptr;
constinit PFN_XXXGETMEMORYTAG g_pfnGetMemoryTag = &XxxGetParentMemoryTag;

// The program-wide operators live in their own file; this reference takes
// them into every program that uses the memory controls.
extern const int g_iXxxGlobalOperators;
[[gnu::used]] static const int* const s_pGlobalOperators = &g_iXxxGlobalOperators;

// ---- CMemoryControl ------------------------------------------------------

DWORD CMemoryControl::CopyTo(void* destination) {
  DWORD size = GetSize();
  if (destination != nullptr) std::memcpy(destination, static_cast<void*>(this), size);
  return size;
}

DWORD CMemoryControl::GetSize() { return DWORD(sizeof(void*)); }
const char* CMemoryControl::GetClassName() { return "CMemoryControl"; }
CMemoryControl* CMemoryControl::Clone() { return nullptr; }
void CMemoryControl::Release() {}
DWORD CMemoryControl::GetVersion() { return 0; }
void CMemoryControl::Purge() {}

// ---- system blocks -------------------------------------------------------

namespace {

// A system block whose address A has (A + lead) a multiple of alignment (a
// power of two, at least 16). GlobalAlloc answers 16-byte aligned memory, so
// only the lead and any alignment above 16 cost extra bytes in front.
void* SystemBlock(DWORD flags, std::size_t size, std::size_t lead, std::size_t alignment) {
  // With eight-byte pointers, lead 8 and alignment 16, extra is 8. A base of 0x1000 then gives
  // start 0x1018, aligned 0x1020, block 0x1018 and header 0x1008, so the header's second word is 8
  // and block + 8 is aligned.
  const std::size_t extra = alignment - XXX_BLOCK_ALIGNMENT + lead;
  if (size > std::size_t(-1) - 4096 - extra) throw CXxxException(XXX_E_OUTOFMEMORY);
  auto* base = static_cast<unsigned char*>(
      GlobalAlloc(flags & ~XXX_ALLOC_GUARDED, size + XXX_CONTROL_HEADER_SIZE + extra));
  if (base == nullptr) throw CXxxException(XXX_E_OUTOFMEMORY);
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(base) + XXX_CONTROL_HEADER_SIZE + lead;
  const std::uintptr_t aligned = (start + alignment - 1) & ~std::uintptr_t(alignment - 1);
  unsigned char* block = base + (aligned - lead - reinterpret_cast<std::uintptr_t>(base));
  auto* header = reinterpret_cast<SXxxBlockHeader*>(block) - 1;
  // The null owner marks a system block, and the stored distance lets XxxGlobalFree recover the
  // pointer that GlobalFree expects.
  XxxPokeHeader(header, nullptr, std::uintptr_t(reinterpret_cast<unsigned char*>(header) - base));
  XxxPoisonBytes(base, std::size_t(block - base));
  return block;
}

}  // namespace

void* XxxGlobalAlloc(DWORD flags, std::size_t size) {
  return SystemBlock(flags, size, XxxAllocLead(flags), XXX_BLOCK_ALIGNMENT);
}

void* XxxGlobalAllocAligned(std::size_t size, std::size_t alignment) {
  if (alignment < XXX_BLOCK_ALIGNMENT) alignment = XXX_BLOCK_ALIGNMENT;
  // A power of two shares no bit with its predecessor: 64 & 63 is 0, while 48 & 47 is 32 and
  // throws. The rounding mask in SystemBlock depends on this.
  if ((alignment & (alignment - 1)) != 0 || alignment > (std::size_t(1) << 30))
    throw CXxxException(XXX_E_OUTOFMEMORY);
  return SystemBlock(XXX_ALLOC_ZEROFILL, size, 0, alignment);
}

void XxxGlobalFree(void* block) {
  if (block == nullptr) return;
  auto* header = static_cast<SXxxBlockHeader*>(block) - 1;
  CMemoryControl* owner = XxxPeekOwner(header);
  // With an owner set, the second word has that control's own meaning and must not be read as a
  // distance to the base.
  if (owner != nullptr) {
    owner->Free(header);
    return;
  }
  unsigned char* base = reinterpret_cast<unsigned char*>(header) - XxxPeekOwnerWord(header);
  XxxUnpoisonBytes(base, std::size_t(static_cast<unsigned char*>(block) - base));
  GlobalFree(base);
}

std::size_t XxxBlockSize(void* block) {
  if (block == nullptr) return 0;
  // A guarded block (XxxAlloc) lies behind its guard words; any other one
  // right behind its control header.
  SXxxBlockHeader* header = XxxFindBlockHeader(block);
  if (header == nullptr) header = static_cast<SXxxBlockHeader*>(block) - 1;
  unsigned char* start = reinterpret_cast<unsigned char*>(header + 1);
  // This is 0 for a plain block, 8 for a guarded one and 12 when the address lies 4 bytes past the
  // guarded user address. For XxxAlloc of 100 bytes from the global control, the owner answers 108
  // and the result is 100.
  const std::size_t skipped = std::size_t(static_cast<unsigned char*>(block) - start);
  std::size_t usable = 0;
  if (CMemoryControl* owner = XxxPeekOwner(header)) {
    usable = owner->BlockSize(start);
  } else {
    // System blocks come from the C heap (platform/win32/Win32Memory.cpp):
    // the heap's usable size less the lead and the header in front.
    unsigned char* base = reinterpret_cast<unsigned char*>(header) - XxxPeekOwnerWord(header);
    const std::size_t front = std::size_t(start - base);
    const std::size_t heap = malloc_usable_size(base);
    usable = heap > front ? heap - front : 0;
  }
  return usable > skipped ? usable - skipped : 0;
}

// ---- guarded blocks ------------------------------------------------------

namespace {

// The control to ask: the caller's, or the default when it names none.
inline CMemoryControl* ControlOrDefault(CMemoryControl* control) {
  return control != nullptr ? control : g_pMemoryControl;
}

}  // namespace

void* XxxAlloc(DWORD size, DWORD flags, const char* file, int line, CMemoryControl* control,
               CMemoryTag* tag) {
  if (size > XXX_MAX_ALLOC_SIZE) throw CXxxException(XXX_E_OUTOFMEMORY);
  auto* guard = static_cast<DWORD*>(
      ControlOrDefault(control)->Alloc(size + DWORD(XXX_GUARD_SIZE), flags | XXX_ALLOC_GUARDED, file,
                                       line, tag));
  if (guard == nullptr) throw CXxxException(XXX_E_OUTOFMEMORY);
  guard[0] = XXX_GUARD_WORD;
  guard[1] = XXX_GUARD_WORD;
  // Poisoning has to follow the two writes above, which use an ordinary pointer and would be
  // reported on poisoned memory.
  XxxPoisonBytes(guard, XXX_GUARD_SIZE);
  return guard + 2;
}

void* XxxAllocNoGuard(DWORD size, DWORD flags, const char* file, int line,
                      CMemoryControl* control, CMemoryTag* tag) {
  if (size > XXX_MAX_ALLOC_SIZE) throw CXxxException(XXX_E_OUTOFMEMORY);
  // The answer goes to the caller unchanged, so the flag is cleared; left set, the control would
  // align the address 8 bytes further on instead.
  return ControlOrDefault(control)->Alloc(size, flags & ~XXX_ALLOC_GUARDED, file, line, tag);
}

// Reads up to 8 bytes in front of block, which must belong to the same allocation. A guard word at
// -4 is the usual case. One found only at -8 means block is 4 bytes past the user address U: with
// eight-byte pointers, (U + 4) - 28 reaches the same header as U - 24.
SXxxBlockHeader* XxxFindBlockHeader(void* block) {
  if (block == nullptr) return nullptr;
  auto* bytes = static_cast<unsigned char*>(block);
  if (XxxPeekDword(bytes - 4) == XXX_GUARD_WORD)
    return reinterpret_cast<SXxxBlockHeader*>(bytes - XXX_GUARDED_HEADER_OFFSET);
  if (XxxPeekDword(bytes - 8) == XXX_GUARD_WORD)
    return reinterpret_cast<SXxxBlockHeader*>(bytes - XXX_SHIFTED_HEADER_OFFSET);
  return nullptr;
}

void XxxFree(void* block, BOOL guardedOnly) {
  if (block == nullptr) return;
  SXxxBlockHeader* header = XxxFindBlockHeader(block);
  if (header == nullptr) {
    if (guardedOnly) {
      XxxGlobalFree(block);
      return;
    }
    header = reinterpret_cast<SXxxBlockHeader*>(static_cast<unsigned char*>(block) -
                                                XXX_PLAIN_HEADER_OFFSET);
  }
  CMemoryControl* owner = XxxPeekOwner(header);
  if (owner != nullptr)
    owner->Free(header);
  else
    XxxGlobalFree(header + 1);
}

void XxxFreeTagged(void* block, const char*, int, CMemoryControl*, CMemoryTag*) {
  XxxFree(block, FALSE);
}

// ---- global-heap control -------------------------------------------------

void* CGlobalMemoryControl::Alloc(DWORD size, DWORD flags, const char*, int, CMemoryTag*) {
  // The inner header starts where the system block's address lies, so the
  // system block carries this request's alignment.
  auto* header = static_cast<SXxxBlockHeader*>(
      XxxGlobalAlloc(XXX_ALLOC_ZEROFILL | (flags & XXX_ALLOC_GUARDED),
                     std::size_t(size) + XXX_CONTROL_HEADER_SIZE));
  // Two headers now lie in a row. For a guarded request with eight-byte pointers and a system base
  // of 0x1000, the system header is at 0x1008, this one at 0x1018, the guard words at 0x1028 and
  // the user data at 0x1030. The stored size includes the guard words.
  XxxPokeHeader(header, this, size);
  XxxPoisonBytes(header, XXX_CONTROL_HEADER_SIZE);
  return header + 1;
}

void CGlobalMemoryControl::Free(SXxxBlockHeader* header) {
  // This header's address is also the system block's address, so the second XxxFree finds the
  // outer header with its null owner and ends in XxxGlobalFree.
  XxxFree(header, FALSE);
}

DWORD CGlobalMemoryControl::BlockSize(void* block) {
  return DWORD(XxxPeekOwnerWord(static_cast<SXxxBlockHeader*>(block) - 1));
}

// ---- the tagged operator new ---------------------------------------------

void* operator new(std::size_t size, const char* file, int line, CMemoryControl* control,
                   CMemoryTag* tag) {
  // The test comes before the cast to DWORD, which would cut a request of 0x100000010 bytes to 16.
  if (size > XXX_MAX_ALLOC_SIZE) throw CXxxException(XXX_E_OUTOFMEMORY);
  return XxxAlloc(DWORD(size), XXX_ALLOC_ZEROFILL, file, line, control, tag);
}

void operator delete(void* block, const char*, int, CMemoryControl*, CMemoryTag*) noexcept {
  XxxFree(block, FALSE);
}

// ---- start-up ------------------------------------------------------------

void XxxInitMemoryControls(DWORD firstHeapSize, DWORD growthSize) {
  CXxxCoreLockGuard lock;
  if (g_pHeapMemoryControl != nullptr) return;
  CHeapMemoryControl* heap = CHeapMemoryControl::Create();
  CBlockMemoryControl* block = CBlockMemoryControl::Create();
  heap->Init(firstHeapSize, growthSize);
  g_pHeapMemoryControl = heap;
  block->Init(heap, true);
  // The default changes only after both controls are initialised. Blocks from the global control
  // still return to it afterwards, because their headers name it.
  g_pMemoryControl = block;
  g_pfnGetMemoryTag = &GetMemoryTag;
}
