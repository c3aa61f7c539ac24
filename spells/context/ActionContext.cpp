/*
 * Resolves the item values held by action elements into bounded byte regions and copies data
 * through them. An access goes through ResolveItem, then for indirect items ResolveItemHandle, and
 * for view handles ResolveView; it counts as a miss when no region results or the size does not
 * fit. The view table is shared static state that grows as handles are made or followed, until
 * ResetActionViews empties it. The end of the code runs a chain: Execute clears the results in the
 * context, then passes the elements to ThinkShell in list order.
 */
#include "spells/context/ActionContext.h"

#include <cstdint>
#include <cstring>

#include "core/errors/XxxLog.h"
#include "gamedata/actions/ActionElement.h"
#include "world/attributes/control/ActionChain.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "gameserver/players/PlayerRecords.h"

SActionElementGlobals g_ActionElementGlobals = {};
DWORD g_dwActionItemMisses = 0;
DWORD g_dwActionItemMissesLogged = 0;

namespace {

// One region of the handle table: its bytes, its size and whether data may
// write it. A view made up for the access keeps its bytes in abView.
struct SItemRegion {
  // Null means that nothing was resolved. It can point into this object's own abView, so a region
  // is filled in place by reference; a copy would still point at the original's bytes.
  BYTE* pBytes = nullptr;
  DWORD dwSize = 0;
  bool bWritable = false;
  BYTE abView[16] = {};
};

enum EActionViewKind : BYTE {
  kViewPlayer = 1,
  kViewPlayerData,
  kViewCounts,
  kViewEntityType,
  kViewDamage,
  kViewObject,
};

struct SActionView {
  BYTE bKind = 0;
  BYTE bPlayer = 0;
  DWORD dwIndex = 0;
  _VirtualStruct* pObject = nullptr;
};

SActionView s_aViews[kActionViewTableSize];
int s_iViewCount = 0;

// An equal view gets its existing entry back, so repeated reads do not fill the table. Entry 0
// gives 0x02000000, entry 1 gives 0x03000000 and the last, 253, gives 0xFF000000; one more would
// wrap to 0. A full table answers 0, which names nothing.
DWORD MakeViewHandle(const SActionView& view) {
  for (int i = 0; i < s_iViewCount; ++i) {
    const SActionView& held = s_aViews[i];
    if (held.bKind == view.bKind && held.bPlayer == view.bPlayer && held.dwIndex == view.dwIndex &&
        held.pObject == view.pObject)
      return kActionHandleFirstView + (static_cast<DWORD>(i) << 24);
  }
  if (s_iViewCount >= kActionViewTableSize) return 0;
  s_aViews[s_iViewCount] = view;
  return kActionHandleFirstView + (static_cast<DWORD>(s_iViewCount++) << 24);
}

const SActionView* FindView(DWORD handle) {
  // Lower handles must be refused first: their top byte of 0 or 1 would give a negative entry that
  // passes the check below. For 0x03000004 the entry is 3 - 2 = 1, and the offset 4 is left to the
  // caller.
  if (handle < kActionHandleFirstView) return nullptr;
  const int entry = static_cast<int>((handle >> 24) - 2);
  return entry < s_iViewCount ? &s_aViews[entry] : nullptr;
}

SPlayerRecord* ViewPlayer(BYTE slot) { return slot < kPlayerSlotCount ? &g_aPlayerRecords[slot] : nullptr; }

SEntityType* ViewEntityType(const SActionView& view) {
  if (view.dwIndex == 0 || view.dwIndex > 0xFFFF) return nullptr;
  return GetPlayerEntityType(static_cast<int>(view.dwIndex), view.bPlayer);
}

void PutDword(BYTE* at, DWORD value) { std::memcpy(at, &value, sizeof value); }

// The bytes of a view from the offset on.
void ResolveView(const SActionView& view, DWORD offset, SItemRegion& region) {
  BYTE* bytes = nullptr;
  DWORD size = 0;
  switch (view.bKind) {
    case kViewPlayer: {
      if (ViewPlayer(view.bPlayer) == nullptr) return;
      SActionView data;
      data.bKind = kViewPlayerData;
      data.bPlayer = view.bPlayer;
      region.abView[0] = view.bPlayer;
      // Following this view enters the data view in the table, so even a read can add an entry.
      // When the table is full the stored handle is 0 and the path ends there.
      PutDword(region.abView + kPlayerViewDataOffset, MakeViewHandle(data));
      bytes = region.abView;
      size = kPlayerViewSize;
      break;
    }
    case kViewPlayerData: {
      if (ViewPlayer(view.bPlayer) == nullptr) return;
      SActionView counts;
      counts.bKind = kViewCounts;
      counts.bPlayer = view.bPlayer;
      PutDword(region.abView + kPlayerDataCountsOffset, MakeViewHandle(counts));
      bytes = region.abView;
      size = kPlayerDataViewSize;
      break;
    }
    case kViewCounts: {
      SPlayerRecord* player = ViewPlayer(view.bPlayer);
      if (player == nullptr) return;
      bytes = reinterpret_cast<BYTE*>(player->awTypeCounters.data());
      size = static_cast<DWORD>(player->awTypeCounters.size() * sizeof(WORD));
      break;
    }
    case kViewEntityType: {
      const SEntityType* type = ViewEntityType(view);
      if (type == nullptr) return;
      // The copy keeps index and player, so the damage view finds the same type on its own access.
      SActionView damage = view;
      damage.bKind = kViewDamage;
      region.abView[0] = type->ucOwner;
      PutDword(region.abView + 4, view.dwIndex);
      PutDword(region.abView + kEntityTypeDamageOffset, MakeViewHandle(damage));
      bytes = region.abView;
      size = kEntityTypeViewSize;
      break;
    }
    case kViewDamage: {
      SEntityType* type = ViewEntityType(view);
      if (type == nullptr) return;
      static_assert(sizeof(SDamageResistance) == 12);
      bytes = reinterpret_cast<BYTE*>(type->onDamage.resistances.data());
      size = static_cast<DWORD>(type->onDamage.resistances.size() * sizeof(SDamageResistance));
      // The region points straight into the type's record, so a write changes that record at once.
      // Views built in abView stay read only, since a write there would be lost with the region.
      region.bWritable = true;
      break;
    }
    case kViewObject: {
      const auto* value = dynamic_cast<const _VValueElement*>(view.pObject);
      if (value == nullptr) return;
      const DWORD payload = value->GetPayloadSize();
      // abView has 16 bytes and the first 4 stay zero, which leaves at most 12 for the payload.
      if (payload > sizeof region.abView - 4) return;
      std::memcpy(region.abView + 4, value->GetPayload(), payload);
      bytes = region.abView;
      size = 4 + payload;
      break;
    }
    default:
      return;
  }
  // An empty table has size 0 and ends here even at offset 0. Without this check, size - offset
  // would wrap to a huge length.
  if (offset >= size) {
    region.bWritable = false;
    return;
  }
  // A built view is shifted to the front of its buffer: for a player view at offset 4, the 4 bytes
  // of the data handle move to byte 0 and dwSize becomes 4. The ranges can overlap, hence memmove.
  if (bytes == region.abView && offset != 0) {
    std::memmove(region.abView, region.abView + offset, size - offset);
    bytes = region.abView;
  } else {
    bytes += offset;
  }
  region.pBytes = bytes;
  region.dwSize = size - offset;
}

void ResolveItemHandle(SActionContext* context, DWORD handle, SItemRegion& region) {
  if ((handle & kActionHandleKindMask) == kActionHandleContext) {
    const DWORD offset = handle & ~kActionHandleKindMask;
    if (context == nullptr || offset >= sizeof(SActionContext)) return;
    region.pBytes = reinterpret_cast<BYTE*>(context) + offset;
    region.dwSize = static_cast<DWORD>(sizeof(SActionContext)) - offset;
    region.bWritable = true;
    return;
  }
  // With a zero top byte the whole handle is the slot, so it has no room for an offset and the
  // region starts at the record's first byte.
  if ((handle & kActionHandleKindMask) == 0) {
    SEntity* entity = ResolveActionEntity(handle);
    if (entity == nullptr) return;
    region.pBytes = reinterpret_cast<BYTE*>(entity);
    region.dwSize = static_cast<DWORD>(sizeof(SEntity));
    return;
  }
  if (const SActionView* view = FindView(handle)) ResolveView(*view, handle & ~kActionHandleKindMask, region);
}

// The region an item offset names (the context itself, or what the handle
// stored at the offset names).
void ResolveItem(SActionContext* context, DWORD item, SItemRegion& region) {
  const DWORD offset = item & ~kActionItemIndirect;
  if ((item & kActionItemIndirect) == 0) {
    if (context == nullptr || offset >= sizeof(SActionContext)) return;
    region.pBytes = reinterpret_cast<BYTE*>(context) + offset;
    region.dwSize = static_cast<DWORD>(sizeof(SActionContext)) - offset;
    region.bWritable = true;
    return;
  }
  // Four bytes must remain for the handle, so the last usable offset is 84. Item 0x80000008 loads
  // the word at byte 8 and resolves it. This is a single step: to go from player to data to
  // counts, each handle must first be stored in the context.
  if (context == nullptr || offset > sizeof(SActionContext) - sizeof(DWORD)) return;
  DWORD handle = 0;
  std::memcpy(&handle, reinterpret_cast<const BYTE*>(context) + offset, sizeof handle);
  ResolveItemHandle(context, handle, region);
}

void NoteItemMiss(const SActionContext* context, DWORD item, bool write) {
  ++g_dwActionItemMisses;
  static const SActionContext* s_pLastContext = nullptr;
  static DWORD s_dwLastRun = 0xFFFFFFFFu;
  // Only the last pair of context and run is remembered, so misses that alternate between two
  // contexts are logged at each switch.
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

bool ReadActionItem(SActionContext* context, DWORD item, void* out, DWORD size) {
  SItemRegion region;
  ResolveItem(context, item, region);
  if (region.pBytes == nullptr || size > region.dwSize) {
    // The whole of out is zeroed even when part of the item would fit, so no caller sees half a
    // value.
    if (out != nullptr && size != 0) std::memset(out, 0, size);
    NoteItemMiss(context, item, false);
    return false;
  }
  // The destination may itself lie in the context and overlap the item, which memcpy does not
  // allow.
  if (size != 0) std::memmove(out, region.pBytes, size);
  return true;
}

bool WriteActionItem(SActionContext* context, DWORD item, const void* data, DWORD size) {
  SItemRegion region;
  ResolveItem(context, item, region);
  if (region.pBytes == nullptr || !region.bWritable || size > region.dwSize) {
    NoteItemMiss(context, item, true);
    return false;
  }
  if (size != 0) std::memmove(region.pBytes, data, size);
  return true;
}

bool CopyValueToActionItem(SActionContext* context, DWORD item, const _VValueElement* value) {
  if (value == nullptr) return false;
  return WriteActionItem(context, item, value->GetPayload(), value->GetPayloadSize());
}

DWORD MakePlayerItemHandle(BYTE slot) {
  if (ViewPlayer(slot) == nullptr) return 0;
  SActionView view;
  view.bKind = kViewPlayer;
  view.bPlayer = slot;
  return MakeViewHandle(view);
}

DWORD MakeEntityTypeItemHandle(DWORD typeIndex, BYTE player) {
  SActionView view;
  view.bKind = kViewEntityType;
  view.bPlayer = player;
  view.dwIndex = typeIndex;
  // Looked up before an entry is made, so that a missing type takes no place in the table.
  if (ViewEntityType(view) == nullptr) return 0;
  return MakeViewHandle(view);
}

DWORD MakeObjectItemHandle(_VirtualStruct* object) {
  if (object == nullptr) return 0;
  SActionView view;
  view.bKind = kViewObject;
  // The table keeps the bare pointer, so the object has to stay alive until ResetActionViews.
  view.pObject = object;
  return MakeViewHandle(view);
}

SEntityType* ResolveActionEntityType(DWORD handle) {
  const SActionView* view = FindView(handle);
  if (view == nullptr || view->bKind != kViewEntityType || (handle & ~kActionHandleKindMask) != 0) return nullptr;
  return ViewEntityType(*view);
}

_VirtualStruct* ResolveActionObject(DWORD handle) {
  const SActionView* view = FindView(handle);
  if (view == nullptr || view->bKind != kViewObject || (handle & ~kActionHandleKindMask) != 0) return nullptr;
  return view->pObject;
}

void ResetActionViews() {
  for (int i = 0; i < s_iViewCount; ++i) s_aViews[i] = SActionView();
  // Entries are handed out from 0 again, so a handle kept across this call may name a different
  // view.
  s_iViewCount = 0;
}

int GetActionViewCount() { return s_iViewCount; }

DWORD ActionEntityHandle(const SEntity* entity) {
  if (entity == nullptr || g_pEntityTable == nullptr) return 0;
  // Compared as integers because the entity may lie outside the table, where ordering pointers is
  // not defined. The remainder test below refuses a pointer into the middle of a record.
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(g_pEntityTable);
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(entity);
  if (at < first) return 0;
  const std::uintptr_t offset = at - first;
  if (offset % sizeof(SEntity) != 0) return 0;
  const std::uintptr_t slot = offset / sizeof(SEntity);
  return slot < kEntityTableSize ? static_cast<DWORD>(slot) : 0;
}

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

void AndResultByte(SActionContext* context, BYTE value) {
  // The AND is bitwise, so 1 with 2 gives 0, and a 0 stays 0 until the byte is set again.
  if (context != nullptr) context->bResultByte = static_cast<BYTE>(context->bResultByte & value);
}

BYTE GetResultByte(const SActionContext* context) { return context != nullptr ? context->bResultByte : 0; }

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
    // Stands outside the inner try, so it rethrows the element's exception and not one thrown
    // while logging.
    throw;
  }
}

// What a chain clears before it runs: total A to the flag byte's pair and
// padding (offsets 68 to 83 of the context).
namespace {
constexpr std::size_t kChainClearedFirst = 68;
// Ends just before bPlayerByte at 84, so that byte, the relation and the caster's owner survive.
// Moving fields of SActionContext means adjusting both numbers.
constexpr std::size_t kChainClearedSize = 16;
}  // namespace

DWORD _TgActionChain::Execute(SActionContext* pContext) {
  if (pContext != nullptr) std::memset(reinterpret_cast<BYTE*>(pContext) + kChainClearedFirst, 0, kChainClearedSize);
  DWORD value = 0;
  for (_VElement* element = m_Elements.head; element != nullptr;) {
    // Read before the element runs, so the loop does not touch the element again if it removes
    // itself.
    _VElement* next = element->next;
    value = ThinkShell(static_cast<_TgActElement*>(element), pContext);
    element = next;
  }
  // The value of the last element alone; 0 for an empty chain.
  return value;
}
