/*
 * Allocates and frees memory through exchangeable controls. Each block is preceded by a header
 * naming the control that owns it, so a free finds its way back to that control even after the
 * default has changed. Guarded blocks carry two more marker words between header and data, by
 * which XxxFree recognises them. Until XxxInitMemoryControls has run, requests that name no
 * control go to the global-heap control.
 */
#include "core/MemoryControl.h"

#include <cstring>

#include "core/BlockMemoryControl.h"
#include "core/CoreLocking.h"
#include "core/HeapMemoryControl.h"
#include "core/MemoryPoison.h"
#include "core/MemoryTag.h"
#include "core/XxxException.h"
#include "platform/win32/Win32Memory.h"

// These globals are constant-initialised, so constructors of static objects in other files can
// already allocate through them.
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
  // With a null destination nothing is copied and the caller just learns the size.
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

void* XxxGlobalAlloc(DWORD flags, std::size_t size) {
  // Leaves room for the header, so adding its size cannot wrap around to a small request.
  if (size > std::size_t(-1) - 4096) throw CXxxException(XXX_E_OUTOFMEMORY);
  auto* header = static_cast<SXxxBlockHeader*>(GlobalAlloc(flags, size + XXX_CONTROL_HEADER_SIZE));
  if (header == nullptr) throw CXxxException(XXX_E_OUTOFMEMORY);
  // The null owner marks a plain system block; XxxGlobalFree and XxxFree test for it to decide who
  // frees the block.
  XxxPokeHeader(header, nullptr, 0);
  XxxPoisonBytes(header, XXX_CONTROL_HEADER_SIZE);
  return header + 1;
}

void XxxGlobalFree(void* block) {
  if (block == nullptr) return;
  auto* header = static_cast<SXxxBlockHeader*>(block) - 1;
  CMemoryControl* owner = XxxPeekOwner(header);
  // A block with an owner goes back to that control. Otherwise the header is the start of the
  // system allocation, and that address, not the caller's, must reach GlobalFree.
  if (owner != nullptr) {
    owner->Free(header);
    return;
  }
  XxxUnpoisonBytes(header, XXX_CONTROL_HEADER_SIZE);
  GlobalFree(header);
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
  // Checked before the guard size is added, so the sum stays within the limit plus the guard.
  if (size > XXX_MAX_ALLOC_SIZE) throw CXxxException(XXX_E_OUTOFMEMORY);
  auto* guard = static_cast<DWORD*>(
      ControlOrDefault(control)->Alloc(size + DWORD(XXX_GUARD_SIZE), flags, file, line, tag));
  if (guard == nullptr) throw CXxxException(XXX_E_OUTOFMEMORY);
  guard[0] = XXX_GUARD_WORD;
  guard[1] = XXX_GUARD_WORD;
  XxxPoisonBytes(guard, XXX_GUARD_SIZE);
  // The caller's data starts 8 bytes after the address the control returned, behind both guard
  // words.
  return guard + 2;
}

void* XxxAllocNoGuard(DWORD size, DWORD flags, const char* file, int line,
                      CMemoryControl* control, CMemoryTag* tag) {
  if (size > XXX_MAX_ALLOC_SIZE) throw CXxxException(XXX_E_OUTOFMEMORY);
  return ControlOrDefault(control)->Alloc(size, flags, file, line, tag);
}

SXxxBlockHeader* XxxFindBlockHeader(void* block) {
  if (block == nullptr) return nullptr;
  auto* bytes = static_cast<unsigned char*>(block);
  // For the address XxxAlloc returned, the word 4 bytes before it is the second guard word. For an
  // address 4 bytes further on, that place holds data and the guard word lies 8 bytes back, which
  // the second test catches.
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
    // Without guard words the flag decides: TRUE treats the block as one from XxxGlobalAlloc,
    // FALSE expects a control header at the plain offset.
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

void* CGlobalMemoryControl::Alloc(DWORD size, DWORD, const char*, int, CMemoryTag*) {
  // The result has two headers: the system header with a null owner, then this control's header
  // with itself as owner. The flags argument is ignored and the memory is zero-filled in every
  // case.
  auto* header = static_cast<SXxxBlockHeader*>(
      XxxGlobalAlloc(XXX_ALLOC_ZEROFILL, std::size_t(size) + XXX_CONTROL_HEADER_SIZE));
  XxxPokeHeader(header, this, size);
  XxxPoisonBytes(header, XXX_CONTROL_HEADER_SIZE);
  return header + 1;
}

void CGlobalMemoryControl::Free(SXxxBlockHeader* header) {
  // The control header is itself the block that XxxGlobalAlloc returned. XxxFree therefore steps
  // back to the system header, finds no owner there and ends in XxxGlobalFree.
  XxxFree(header, FALSE);
}

DWORD CGlobalMemoryControl::BlockSize(void* block) {
  // The block must be the address Alloc returned, not the one XxxAlloc moves past the guard words.
  return DWORD(XxxPeekOwnerWord(static_cast<SXxxBlockHeader*>(block) - 1));
}

// ---- the tagged operator new ---------------------------------------------

void* operator new(std::size_t size, const char* file, int line, CMemoryControl* control,
                   CMemoryTag* tag) {
  // Tested on the full width first, since the conversion to DWORD would turn 0x100000010 into 0x10
  // and allocate far too little.
  if (size > XXX_MAX_ALLOC_SIZE) throw CXxxException(XXX_E_OUTOFMEMORY);
  return XxxAlloc(DWORD(size), XXX_ALLOC_ZEROFILL, file, line, control, tag);
}

// The language calls this form when a constructor throws after the matching operator new.
void operator delete(void* block, const char*, int, CMemoryControl*, CMemoryTag*) noexcept {
  XxxFree(block, FALSE);
}

// ---- start-up ------------------------------------------------------------

void XxxInitMemoryControls() {
  CXxxCoreLockGuard lock;
  // A second call changes nothing. The heap control is initialised before the block control that
  // builds on it, and the default is switched only when both are ready. Blocks handed out earlier
  // keep their old owner in the header and are still freed by it.
  if (g_pHeapMemoryControl != nullptr) return;
  CHeapMemoryControl* heap = CHeapMemoryControl::Create();
  CBlockMemoryControl* block = CBlockMemoryControl::Create();
  heap->Init(0x3000000u, 0x800000u);
  g_pHeapMemoryControl = heap;
  block->Init(heap, true);
  g_pMemoryControl = block;
  g_pfnGetMemoryTag = &GetMemoryTag;
}
