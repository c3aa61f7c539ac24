/*
 * Lets action elements read and write a context through numeric items, turns entities into handles
 * and back, and runs chains of elements. Reads and writes both resolve the item to a byte region
 * first: a plain item names bytes of the context, an indirect one a handle stored there, which
 * leads back into the context or to an entity. Entities reached this way can be read but not
 * written. A failed access is counted and reported by the return value. A chain clears part of the
 * context, then runs its elements in order on that shared context.
 */
#include "spells/ActionContext.h"

#include <cstdint>
#include <cstring>

#include "core/errors/XxxLog.h"
#include "gamedata/actions/ActionElement.h"
#include "world/attributes/control/ActionChain.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"

SActionElementGlobals g_ActionElementGlobals = {};
DWORD g_dwActionItemMisses = 0;
DWORD g_dwActionItemMissesLogged = 0;

namespace {

// One region of the handle table: its first byte, its size and whether
// data may write it.
struct SItemRegion {
  BYTE* pBytes = nullptr;
  DWORD dwSize = 0;
  bool bWritable = false;
};

// Returns an empty region for an unknown kind, an offset outside the context or an entity that
// does not resolve. Otherwise dwSize is what remains up to the end of the object, so callers need
// only compare their length with it.
SItemRegion ResolveItemHandle(SActionContext* context, DWORD handle) {
  SItemRegion region;
  if ((handle & kActionHandleKindMask) == kActionHandleContext) {
    const DWORD offset = handle & ~kActionHandleKindMask;
    if (context == nullptr || offset >= sizeof(SActionContext)) return region;
    region.pBytes = reinterpret_cast<BYTE*>(context) + offset;
    region.dwSize = static_cast<DWORD>(sizeof(SActionContext)) - offset;
    region.bWritable = true;
    return region;
  }
  if ((handle & kActionHandleKindMask) == 0) {
    SEntity* entity = ResolveActionEntity(handle);
    if (entity == nullptr) return region;
    region.pBytes = reinterpret_cast<BYTE*>(entity);
    // bWritable keeps its default of false, which is what makes WriteActionItem refuse entities.
    region.dwSize = static_cast<DWORD>(sizeof(SEntity));
  }
  return region;
}

// The region an item offset names (the context itself, or what the handle
// stored at the offset names).
SItemRegion ResolveItem(SActionContext* context, DWORD item) {
  const DWORD offset = item & ~kActionItemIndirect;
  if ((item & kActionItemIndirect) == 0) {
    SItemRegion region;
    if (context == nullptr || offset >= sizeof(SActionContext)) return region;
    region.pBytes = reinterpret_cast<BYTE*>(context) + offset;
    region.dwSize = static_cast<DWORD>(sizeof(SActionContext)) - offset;
    region.bWritable = true;
    return region;
  }
  // The whole four-byte handle must lie inside the context, so an offset three bytes before its
  // end is refused.
  if (context == nullptr || offset > sizeof(SActionContext) - sizeof(DWORD)) return SItemRegion();
  DWORD handle = 0;
  std::memcpy(&handle, reinterpret_cast<const BYTE*>(context) + offset, sizeof handle);
  return ResolveItemHandle(context, handle);
}

// Every miss is counted, but one is logged only if the context or the chain run differs from the
// last one logged: five misses in one run on one context add 5 to the first counter and 1 to the
// second. The remembered context pointer is only compared, so it may outlive its context.
void NoteItemMiss(const SActionContext* context, DWORD item, bool write) {
  ++g_dwActionItemMisses;
  static const SActionContext* s_pLastContext = nullptr;
  static DWORD s_dwLastRun = 0xFFFFFFFFu;
  if (context == s_pLastContext && g_dwActionChainRuns == s_dwLastRun) return;
  s_pLastContext = context;
  s_dwLastRun = g_dwActionChainRuns;
  ++g_dwActionItemMissesLogged;
  XxxLog("action item %08x names nothing to %s", static_cast<unsigned>(item), write ? "write" : "read");
}

}  // namespace

DWORD MakeContextItemHandle(DWORD offset) {
  return offset < sizeof(SActionContext) ? (kActionHandleContext | offset) : 0;
}

// On a miss the output is filled with zeros, so a caller that ignores the result does not work on
// stale bytes. Nothing is read in part.
bool ReadActionItem(SActionContext* context, DWORD item, void* out, DWORD size) {
  const SItemRegion region = ResolveItem(context, item);
  if (region.pBytes == nullptr || size > region.dwSize) {
    if (out != nullptr && size != 0) std::memset(out, 0, size);
    NoteItemMiss(context, item, false);
    return false;
  }
  // The output may itself lie inside the context and overlap the region, which memmove allows.
  if (size != 0) std::memmove(out, region.pBytes, size);
  return true;
}

bool WriteActionItem(SActionContext* context, DWORD item, const void* data, DWORD size) {
  const SItemRegion region = ResolveItem(context, item);
  if (region.pBytes == nullptr || !region.bWritable || size > region.dwSize) {
    NoteItemMiss(context, item, true);
    return false;
  }
  if (size != 0) std::memmove(region.pBytes, data, size);
  return true;
}

// A null value returns false without being counted as a miss.
bool CopyValueToActionItem(SActionContext* context, DWORD item, const _VValueElement* value) {
  if (value == nullptr) return false;
  return WriteActionItem(context, item, value->GetPayload(), value->GetPayloadSize());
}

// The subtraction is done on integers, so a pointer from outside the table can be tested too. Only
// the exact start of a slot gives a handle: the address of slot 3 gives 3, one inside it gives 0.
// Slot 0 cannot be told from failure.
DWORD ActionEntityHandle(const SEntity* entity) {
  if (entity == nullptr || g_pEntityTable == nullptr) return 0;
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(g_pEntityTable);
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(entity);
  if (at < first) return 0;
  const std::uintptr_t offset = at - first;
  if (offset % sizeof(SEntity) != 0) return 0;
  const std::uintptr_t slot = offset / sizeof(SEntity);
  return slot < kEntityTableSize ? static_cast<DWORD>(slot) : 0;
}

// A slot whose id is zero counts as empty, so a handle stops resolving once its slot is cleared.
SEntity* ResolveActionEntity(DWORD handle) {
  if (handle == 0 || handle >= kEntityTableSize || g_pEntityTable == nullptr) return nullptr;
  SEntity* entity = &g_pEntityTable[handle];
  return entity->Id.uqId != 0 ? entity : nullptr;
}

BYTE GetActingPlayer(const SActionContext* context) {
  const SEntity* caster = GetContextCaster(context);
  return caster != nullptr ? caster->Owner : 255;
}

void SetResultByte(SActionContext* context, BYTE value) {
  if (context != nullptr) context->bResultByte = value;
}

// Bits can only be cleared: after an AND with 0, a later AND with 1 leaves the byte 0.
void AndResultByte(SActionContext* context, BYTE value) {
  if (context != nullptr) context->bResultByte = static_cast<BYTE>(context->bResultByte & value);
}

BYTE GetResultByte(const SActionContext* context) { return context != nullptr ? context->bResultByte : 0; }

// An exception is logged and then passed on. Asking the element for its class name may throw as
// well; the inner handler then logs the address alone, and the final throw still passes on the
// first exception.
DWORD ThinkShell(_TgActElement* element, SActionContext* context) {
  if (element == nullptr) return 0;
  try {
    return element->Execute(context);
  } catch (...) {
    const int address = static_cast<int>(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(element)));
    try {
      XxxLog("!crash %s (%d)", element->GetClassName(), address);
    } catch (...) {
      XxxLog("!_TgActElement ThinkShell crash (%x)", static_cast<unsigned>(address));
    }
    throw;
  }
}

// What a chain clears before it runs: total A to the flag byte's pair and
// padding (offsets 68 to 83 of the context).
namespace {
// These are raw byte offsets, so they must be changed together with the layout of SActionContext.
constexpr std::size_t kChainClearedFirst = 68;
constexpr std::size_t kChainClearedSize = 16;
}  // namespace

// The result is that of the last element, or 0 for an empty chain; earlier results are dropped. An
// exception from an element ends the run.
DWORD _TgActionChain::Execute(SActionContext* pContext) {
  if (pContext != nullptr) std::memset(reinterpret_cast<BYTE*>(pContext) + kChainClearedFirst, 0, kChainClearedSize);
  DWORD value = 0;
  for (_VElement* element = m_Elements.head; element != nullptr;) {
    // The next element is fetched before the current one runs, so an element that unlinks itself
    // does not break the walk.
    _VElement* next = element->next;
    value = ThinkShell(static_cast<_TgActElement*>(element), pContext);
    element = next;
  }
  return value;
}
