/*
 * Serves each request with a GlobalAlloc block of its own, laid out as lead, SHeader, then the
 * bytes asked for. Alloc records size, tag and owner in the header; Free and BlockSize step back
 * from the pointer they get to read them again. Alloc and Free change the live count and the tag's
 * totals under the core lock, and the header stays poisoned while the block is out.
 */
#include "core/memory/SystemMemoryControl.h"

#include <cstring>
#include <new>

#include "core/system/CoreLocking.h"
#include "core/memory/MemoryPoison.h"
#include "core/memory/MemoryTag.h"
#include "core/errors/XxxException.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32Thread.h"

CSystemMemoryControl* CSystemMemoryControl::Create() {
  void* block = XxxGlobalAlloc(XXX_ALLOC_ZEROFILL, sizeof(CSystemMemoryControl));
  return new (block) CSystemMemoryControl();
}

CSystemMemoryControl* CSystemMemoryControl::Get() {
  CXxxCoreLockGuard lock;
  if (g_pSystemMemoryControl == nullptr) g_pSystemMemoryControl = Create();
  return g_pSystemMemoryControl;
}

CSystemMemoryControl::CSystemMemoryControl()
    : m_AllocStopwatch(GetCurrentThread()), m_FreeStopwatch(GetCurrentThread()) {}

// Only for a control made by Create, because the object's own memory goes back through
// XxxGlobalFree; one declared as a variable or member must not come here.
void CSystemMemoryControl::Release() {
  this->~CSystemMemoryControl();
  XxxGlobalFree(this);
}

namespace {

static_assert(sizeof(CSystemMemoryControl::SHeader) % XXX_BLOCK_ALIGNMENT == 0);

// The system block that holds a header: GlobalAlloc's blocks are 16-byte
// aligned and a header starts at most 8 bytes into its block.
void* SystemBlockOf(CSystemMemoryControl::SHeader* header) {
  return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(header) &
                                 ~std::uintptr_t(XXX_BLOCK_ALIGNMENT - 1));
}

}  // namespace

void* CSystemMemoryControl::Alloc(DWORD size, DWORD flags, const char*, int, CMemoryTag* tag) {
  CXxxCoreLockGuard lock;
  if (tag == nullptr) tag = &g_MemoryTagUnknown;
  if (size > XXX_MAX_ALLOC_SIZE) throw CXxxException(XXX_E_OUTOFMEMORY);
  // With 8-byte pointers SHeader takes 32 bytes, so a lead of 8 returns base + 40, and the 8 guard
  // bytes then put the user data at base + 48.
  const std::size_t lead = XxxAllocLead(flags);
  const std::size_t bytes = lead + sizeof(SHeader) + size;
  auto* base = static_cast<unsigned char*>(GlobalAlloc(GMEM_FIXED, bytes));
  // Both throws come before the count and the tag are touched, so a refused request changes
  // neither.
  if (base == nullptr) throw CXxxException(XXX_E_OUTOFMEMORY);
  ++m_iLiveBlocks;
  m_AllocStopwatch.Start();
  tag->OnAlloc(LONG(size));
  // GMEM_FIXED memory is not cleared by the system, so this happens whatever the flags say, and
  // before the header is written, which it would wipe.
  std::memset(base, 0, bytes);
  auto* header = reinterpret_cast<SHeader*>(base + lead);
  header->uSize = size;
  header->pTag = tag;
  header->control.pOwner = this;
  header->control.uOwnerWord = 0;
  XxxPoisonBytes(base, lead + sizeof(SHeader));
  m_AllocStopwatch.Stop();
  return header + 1;
}

namespace {
// Runs while the header is still poisoned, hence the exemption from the sanitizer.
XXX_NO_ASAN void ReadSizeAndTag(const CSystemMemoryControl::SHeader* header, DWORD* size,
                                CMemoryTag** tag) {
  *size = DWORD(header->uSize);
  *tag = header->pTag;
}
}  // namespace

void CSystemMemoryControl::Free(SXxxBlockHeader* control) {
  CXxxCoreLockGuard lock;
  auto* header = reinterpret_cast<SHeader*>(reinterpret_cast<unsigned char*>(control) -
                                            offsetof(SHeader, control));
  DWORD size = 0;
  CMemoryTag* tag = nullptr;
  ReadSizeAndTag(header, &size, &tag);
  --m_iLiveBlocks;
  m_FreeStopwatch.Start();
  if (tag != nullptr) tag->OnFree(LONG(size));
  void* base = SystemBlockOf(header);
  XxxUnpoisonBytes(base, std::size_t(reinterpret_cast<unsigned char*>(header + 1) -
                                     static_cast<unsigned char*>(base)));
  GlobalFree(base);
  m_FreeStopwatch.Stop();
}

// The pointer must lie directly behind the header, so for a guarded block it is the address of the
// guard words, and the answer includes them.
DWORD CSystemMemoryControl::BlockSize(void* block) {
  DWORD size = 0;
  CMemoryTag* tag = nullptr;
  ReadSizeAndTag(static_cast<SHeader*>(block) - 1, &size, &tag);
  return size;
}
