/*
 * Answers which allied or enemy entities stand around a block of cells, keeping each answer as a
 * list so that requests in nearby frames share one scan. A request goes through ForWorld to the
 * world's cache, where GetList returns the list in the slot for that player, block and question,
 * or drops it and builds a new one. Every list in a slot also hangs in one chain across all
 * worlds, so Append and Drop keep slots, chain and totals in step. Serialize writes the chain out;
 * loaded lists wait until ForWorld meets their map and Adopt gives them slots again. A list
 * pointer holds only until that list is dropped.
 */
#include "world/attributes/combat/TargetingCache.h"

#include <algorithm>
#include <array>
#include <new>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/combat/Weapon.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/WorldStream.h"
#include "world/math/ScratchStack.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/ShapeIterator.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// The section's tag, and the lists a section holds at most.
constexpr BYTE kTargetingSaveTag[4] = {0xFF, 0xFF, 0x54, 0x43};
constexpr DWORD kTargetingSaveLimit = 65536;

// A saved entry's id in the loaded game: the slot the load gave the entity;
// an entity the load did not make again names none (its old slot may hold
// another entity now). Without a load's table the id stays.
EntityId TargetingLoadedId(EntityId id) {
  if (g_pLoadRemap == nullptr || id.wId == 0) return id;
  // The range test comes first because wId is the index into the table.
  if (id.wId >= kLoadRemapSize || g_pLoadRemap[id.wId] == 0) return EntityId();
  RemapEntityId(g_pLoadRemap, &id);
  return id;
}

// The building buffer when the scratch stack is not there (tools and
// benchmarks without the game server's globals).
std::array<EntityId, kTargetingListLimit>& TargetingSpareBuffer() {
  // One buffer serves every call, so its contents last only until the next build; Build copies
  // them into the list before it returns.
  static std::array<EntityId, kTargetingListLimit> buffer;
  return buffer;
}

// The reach a unit of the player counts with: the largest range of a
// garrison host's weapons, else half its primary weapon's range; at least
// 10; -1 for a unit that does not count.
LONG TargetingUnitReach(const SEntity* entity) {
  // The result is cut to whole cells and then raised to the minimum. With a minimum of 10, a half
  // range of 14.9 counts as 14 and one of 7.5 as 10. Build starts its maximum at 0, so the -1 of a
  // unit that does not count never lowers it.
  float h = 0.0f;
  if (entity->apData[ED_ONGARRISON] != nullptr) {
    const CAttackPart* part = CAAttack::GetAttackPart(entity);
    // A garrison host without weapons does not count at all; it does not fall back to its primary
    // weapon.
    if (part == nullptr || part->m_apWeapons.empty()) return -1;
    for (const CWeapon* weapon : part->m_apWeapons) h = std::max(h, weapon->GetRange());
  } else if (const CWeapon* primary = CAAttack::GetPrimaryWeapon(entity)) {
    h = primary->GetHalfRange();
  } else {
    return -1;
  }
  const LONG reach = static_cast<LONG>(h);
  return std::max(reach, kTargetingMinReach);
}

}  // namespace

// Without a game server the frame stays 0, so lists never grow old.
DWORD TargetingCacheFrame() {
  return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iServerFrame) : 0u;
}

// ---- Lists.

CTargetingList* CTargetingList::Make(LONG count) {
  // Header and entries share one allocation, which is why the entries are constructed in place by
  // hand and the list must be released through Free, not with a plain delete.
  const std::size_t bytes = sizeof(CTargetingList) + sizeof(EntityId) * static_cast<std::size_t>(count);
  void* block = ::operator new(bytes);
  auto* list = new (block) CTargetingList();
  EntityId* entries = list->Entries();
  for (LONG i = 0; i < count; ++i) new (entries + i) EntityId();
  list->iCount = count;
  // This is the size used for the set's byte totals: three entries add 24 to the header's share.
  // Append adds it and Drop subtracts it, so it must not change while the list is in the chain.
  list->dwSize = kTargetingListHeader + 8u * static_cast<DWORD>(count);
  return list;
}

void CTargetingList::Free(CTargetingList* list) {
  if (list == nullptr) return;
  list->~CTargetingList();
  ::operator delete(static_cast<void*>(list));
}

// The cursor is stored in the list itself, which all users of the slot share. A walk goes on from
// where the last one stopped, and this method does not rewind it. Entries whose id no longer
// resolves are passed over, so fewer than iCount entities may come back.
SEntity* CTargetingList::NextEntity() {
  const EntityId* entries = Entries();
  while (iCursor < iCount) {
    SEntity* entity = entries[iCursor++].Resolve();
    if (entity != nullptr) return entity;
  }
  return nullptr;
}

SEntity* CTargetingList::NextLivingEntity() {
  // Entities may die after the list was built, so the death test that Build made is repeated here.
  while (SEntity* entity = NextEntity())
    if (entity->DeadTime == 0) return entity;
  return nullptr;
}

// The slot array gets its full size here because lists keep pointers into it (ppSlot); resizing it
// later would leave those pointers dangling.
CTargetingPlayerCache::CTargetingPlayerCache(CTargetingWorldCache* world, int player, LONG blockCount)
    : pWorldCache(world), iPlayer(player), apLists(static_cast<std::size_t>(blockCount) * kTargetingQuestions, nullptr) {}

// ---- A world's cache.

void CTargetingWorldCache::Init(CWorldAttribute* world) {
  m_pWorld = world;
  m_lWidth = world != nullptr ? world->GetWidth() : 0;
  m_lHeight = world != nullptr ? world->GetHeight() : 0;
  m_MapId = world != nullptr ? world->GetMapEntityId() : EntityId();
  // Only whole blocks count. With blocks of 8 cells, a width of 100 gives 12 columns, and GetList
  // returns null for cells 96 to 99.
  m_lColumns = m_lWidth / kTargetingBlockCells;
  m_lRows = m_lHeight / kTargetingBlockCells;
  m_lCount = m_lColumns * m_lRows;
}

bool CTargetingWorldCache::Matches(const CWorldAttribute* world) const {
  // The pointer is compared and checked for life before anything is read through it, since the
  // stored world may be gone. Size and map id then catch a different world standing at the same
  // address.
  return world == m_pWorld && IsLiveWorld(world) && world->GetWidth() == m_lWidth &&
         world->GetHeight() == m_lHeight && world->GetMapEntityId().SameEntity(m_MapId);
}

void CTargetingWorldCache::Release() {
  CTargetingCacheSet& set = CTargetingCacheSet::Get();
  for (std::unique_ptr<CTargetingPlayerCache>& cache : m_apPlayers) {
    if (cache == nullptr) continue;
    // The lists go before the player's cache, because Drop writes null through ppSlot into the
    // array that the cache owns.
    for (CTargetingList*& list : cache->apLists)
      if (list != nullptr) set.Drop(list);
    cache.reset();
  }
}

CTargetingPlayerCache* CTargetingWorldCache::GetPlayerCache(int player) {
  if (player < 0 || player >= kTargetingPlayers) return nullptr;
  std::unique_ptr<CTargetingPlayerCache>& cache = m_apPlayers[player];
  // Player caches are made at the first request, sized by the block count from Init, so Init has
  // to run first.
  if (cache == nullptr) cache = std::make_unique<CTargetingPlayerCache>(this, player, m_lCount);
  return cache.get();
}

CTargetingList* CTargetingWorldCache::GetFriendList(int player, LONG x, LONG y, SHORT level) {
  return GetList(player, x, y, level, kTargetingFriendQuestion, kRelationAlly);
}

CTargetingList* CTargetingWorldCache::GetEnemyList(int player, LONG x, LONG y, SHORT level) {
  return GetList(player, x, y, level, kTargetingEnemyQuestion, kRelationEnemy);
}

CTargetingList* CTargetingWorldCache::GetList(int player, LONG x, LONG y, SHORT level, int question,
                                              BYTE relation) {
  // Negative cells are refused before the division, which rounds toward zero and would put cell -3
  // into block 0.
  if (question < 0 || question >= kTargetingQuestions || x < 0 || y < 0) return nullptr;
  const LONG bx = x / kTargetingBlockCells;
  const LONG by = y / kTargetingBlockCells;
  if (bx >= m_lColumns || by >= m_lRows) return nullptr;
  CTargetingPlayerCache* cache = GetPlayerCache(player);
  if (cache == nullptr) return nullptr;
  // The questions of a block lie side by side. With 12 columns and 2 questions, question 1 of
  // block (3, 2) has index (2 * 12 + 3) * 2 + 1 = 55. Saved lists store this index, so changing
  // the layout changes the meaning of existing saves.
  CTargetingList*& slot = cache->apLists[static_cast<std::size_t>((by * m_lColumns + bx) * kTargetingQuestions + question)];
  const DWORD frame = TargetingCacheFrame();
  // With a reuse span of 5, a list built in frame 100 serves frames 100 to 104 and is replaced in
  // frame 105. Within that span the list is not updated, so its entries may have died or moved.
  if (slot != nullptr && frame < slot->dwFrame + kTargetingReuseFrames) return slot;
  CTargetingCacheSet& set = CTargetingCacheSet::Get();
  if (slot != nullptr) set.Drop(slot);
  set.GetBuildTimer().Start();
  CTargetingList* list = Build(player, bx, by, level, relation);
  set.GetBuildTimer().Stop();
  // The back pointer lets Drop empty this slot when the list leaves by way of the chain, as in
  // Expire.
  list->ppSlot = &slot;
  list->dwSerial = set.NextSerial();
  slot = list;
  set.Append(list);
  return list;
}

CTargetingList* CTargetingWorldCache::Build(int player, LONG bx, LONG by, SHORT level, BYTE relation) {
  CWorldAttribute* world = m_pWorld;
  LONG reach = 0;
  // Only the player's own units in this very block set the reach. A block without any keeps reach
  // 0 and still gets a list of its near surroundings.
  for (SCellNode* node = world->RowChain(bx, by).pHead; node != nullptr; node = node->pNext) {
    const SEntity* entity = node->pEntity;
    if (entity == nullptr || entity->Owner != player) continue;
    reach = std::max(reach, TargetingUnitReach(entity));
  }
  // The reach is turned into blocks, with one more because a unit may stand at the block's edge.
  // With blocks of 8 cells, a reach of 10 gives 11 / 8 + 1 = 2 blocks.
  const LONG size = (reach + 1) / kTargetingBlockCells + 1;

  // The building buffer: room for the limit, on the scratch stack.
  CScratchMark mark;
  EntityId* buffer = g_MemStack.start != nullptr
                         ? static_cast<EntityId*>(mark.Alloc(sizeof(EntityId) * kTargetingListLimit))
                         : TargetingSpareBuffer().data();
  LONG count = 0;
  LONG matches = 0;
  LONG fighting = 0;
  auto scanBlock = [&](LONG x, LONG y) {
    for (SCellNode* node = world->RowChain(x, y).pHead; node != nullptr; node = node->pNext) {
      SEntity* entity = node->pEntity;
      if (entity == nullptr || entity->DeadTime != 0) continue;
      if (g_pCAOnBuild != nullptr && g_pCAOnBuild->IsSiteNotStarted(entity)) continue;
      if (entity->Id.kind != 1 && entity->Id.kind != 2) continue;
      if (GetPlayerRelation(player, entity->Owner) != relation) continue;
      // Matches are counted past the limit so that the overflow note can give the true number,
      // while the fighting count below covers stored entries only.
      ++matches;
      // A full list drops further matches (the same ones on every peer: the
      // walk's order is fixed).
      if (count >= kTargetingListLimit) continue;
      buffer[count++] = entity->Id;
      const SEntity* aimed = CAAttack::GetTargetEntity(entity);
      // An entity counts as fighting when its current target is an enemy of its own owner,
      // whatever that target is to the asking player.
      if (aimed != nullptr && GetPlayerRelation(entity->Owner, aimed->Owner) == kRelationEnemy) ++fighting;
    }
  };
  // The blocks of the grid's default shape placed on the block, nearest
  // first, clipped to the world's blocks.
  const LONG clip[4] = {0, 0, m_lColumns, m_lRows};
  CShapeIterator walk;
  walk.Init(nullptr, static_cast<SHORT>(bx), static_cast<SHORT>(by), level, FindGridShape(0), static_cast<int>(size),
            clip);
  CellPos block;
  bool walked = false;
  while (walk.Next(&block)) {
    walked = true;
    if (block.x >= 0 && block.x < m_lColumns && block.y >= 0 && block.y < m_lRows) scanBlock(block.x, block.y);
  }
  // Without the shape's range vector: the square of blocks around, ring by
  // ring from the block itself, each ring in rows.
  if (!walked) {
    for (LONG ring = 0; ring <= size; ++ring) {
      for (LONG y = by - ring; y <= by + ring; ++y) {
        if (y < 0 || y >= m_lRows) continue;
        const bool edgeRow = y == by - ring || y == by + ring;
        // Edge rows are walked cell by cell, the rows between them only at both ends, so no block
        // is scanned twice. For ring 2 around column 5, an edge row visits 3 to 7 and an inner row
        // visits 3 and 7. Ring 0 needs step 1, as a step of 0 would never end.
        for (LONG x = bx - ring; x <= bx + ring; x += edgeRow || ring == 0 ? 1 : 2 * ring)
          if (x >= 0 && x < m_lColumns) scanBlock(x, y);
      }
    }
  }
  if (matches > kTargetingListLimit) CTargetingCacheSet::Get().NoteOverflow(matches);
  CTargetingList* list = CTargetingList::Make(count);
  std::copy(buffer, buffer + count, list->Entries());
  list->iFighting = fighting;
  // The stored reach is one more than the largest unit reach, so it is 1 when no unit counted.
  list->iReach = reach + 1;
  list->dwFrame = TargetingCacheFrame();
  return list;
}

// ---- The set.

CTargetingCacheSet& CTargetingCacheSet::Get() {
  static CTargetingCacheSet set;
  return set;
}

// Returns the one cache for this world, making it when needed. The set owns it by unique pointer,
// so the address stays good while the vector grows, but ends when the entry is erased.
CTargetingWorldCache* CTargetingCacheSet::ForWorld(CWorldAttribute* world) {
  if (world == nullptr || !IsLiveWorld(world)) return nullptr;
  CTargetingWorldCache* found = nullptr;
  for (std::size_t i = 0; i < m_Worlds.size(); ++i) {
    if (m_Worlds[i]->GetWorld() != world) continue;
    if (m_Worlds[i]->Matches(world)) found = m_Worlds[i].get();
    // Else another world now stands where this one stood.
    if (found == nullptr) m_Worlds.erase(m_Worlds.begin() + static_cast<std::ptrdiff_t>(i));
    // At most one entry exists per world pointer, and the erase above has shifted the indexes, so
    // the loop must not go on.
    break;
  }
  if (found == nullptr) {
    m_Worlds.push_back(std::make_unique<CTargetingWorldCache>(world));
    found = m_Worlds.back().get();
  }
  // Loaded lists are taken over here, before the caller can ask, so the first request after a load
  // can find its saved list.
  if (!m_Waiting.empty()) Adopt(found);
  return found;
}

void CTargetingCacheSet::Adopt(CTargetingWorldCache* cache) {
  std::vector<SWaitingList> others;
  for (SWaitingList& waiting : m_Waiting) {
    if (!waiting.mapId.SameEntity(cache->GetMapId())) {
      others.push_back(std::move(waiting));
      continue;
    }
    // A block the world does not have: the list is of no use.
    if (waiting.dwIndex >= static_cast<DWORD>(cache->GetBlockCount()) * kTargetingQuestions) continue;
    // This is never null, because Serialize refuses player numbers outside the range when reading.
    CTargetingPlayerCache* player = cache->GetPlayerCache(waiting.iPlayer);
    CTargetingList*& slot = player->apLists[waiting.dwIndex];
    if (slot != nullptr) Drop(slot);
    CTargetingList* list = CTargetingList::Make(static_cast<LONG>(waiting.entries.size()));
    std::copy(waiting.entries.begin(), waiting.entries.end(), list->Entries());
    list->iFighting = waiting.iFighting;
    list->iReach = waiting.iReach;
    // The saved frame is kept, so the list ages as if the game had not been interrupted and
    // GetList rebuilds it when it would have anyway.
    list->dwFrame = waiting.dwFrame;
    list->ppSlot = &slot;
    list->dwSerial = NextSerial();
    slot = list;
    Append(list);
  }
  // What stays waiting is only the lists of other maps, in their old order; adopted and useless
  // ones go with the swapped-out vector.
  m_Waiting.swap(others);
}

void CTargetingCacheSet::Serialize(CWorldStream& stream) {
  if (stream.IsWriting()) {
    // Every list in the chain's order (oldest first), with its world's map,
    // player and slot; then the lists still waiting for their world.
    std::vector<SWaitingList> lists;
    for (const CTargetingList* list = m_pHead; list != nullptr; list = list->pNext) {
      for (const std::unique_ptr<CTargetingWorldCache>& cache : m_Worlds) {
        for (const std::unique_ptr<CTargetingPlayerCache>& player : cache->m_apPlayers) {
          if (player == nullptr || player->apLists.empty()) continue;
          CTargetingList* const* first = player->apLists.data();
          // The owner is found by testing whether the list's slot lies inside this player's array;
          // its offset from the start is the index to save.
          if (list->ppSlot < first || list->ppSlot >= first + player->apLists.size()) continue;
          SWaitingList saved;
          saved.mapId = cache->GetMapId();
          saved.iPlayer = player->iPlayer;
          saved.dwIndex = static_cast<DWORD>(list->ppSlot - first);
          saved.iFighting = list->iFighting;
          saved.iReach = list->iReach;
          saved.dwFrame = list->dwFrame;
          saved.entries.assign(list->Entries(), list->Entries() + list->iCount);
          lists.push_back(std::move(saved));
        }
      }
    }
    lists.insert(lists.end(), m_Waiting.begin(), m_Waiting.end());
    // With nothing to save not even the tag is written, and the reader takes a missing tag as no
    // section. That is also why it rejects a count of 0.
    if (lists.empty()) return;
    stream.Write(kTargetingSaveTag, sizeof kTargetingSaveTag);
    DWORD count = static_cast<DWORD>(lists.size());
    stream.SerializeU32(count);
    for (SWaitingList& list : lists) {
      // The field order here must match the reading loop below: map, player, index, frame, reach,
      // fighting, entry count, entries.
      SerializeEntityIdRaw(stream, list.mapId);
      DWORD player = static_cast<DWORD>(list.iPlayer);
      stream.SerializeU32(player);
      stream.SerializeU32(list.dwIndex);
      stream.SerializeU32(list.dwFrame);
      DWORD reach = static_cast<DWORD>(list.iReach);
      DWORD fighting = static_cast<DWORD>(list.iFighting);
      stream.SerializeU32(reach);
      stream.SerializeU32(fighting);
      DWORD entries = static_cast<DWORD>(list.entries.size());
      stream.SerializeU32(entries);
      for (EntityId& id : list.entries) SerializeEntityIdRaw(stream, id);
    }
    return;
  }
  if (!stream.TakeTag(kTargetingSaveTag, sizeof kTargetingSaveTag)) return;
  DWORD count = 0;
  stream.SerializeU32(count);
  if (count == 0 || count > kTargetingSaveLimit) throw CXxxException(XXX_E_BADFORMAT);
  // Everything is read into this local vector first, so an exception from bad data leaves the
  // present caches as they were.
  std::vector<SWaitingList> lists;
  for (DWORD i = 0; i < count; ++i) {
    SWaitingList list;
    SerializeEntityIdRaw(stream, list.mapId);
    DWORD player = 0;
    stream.SerializeU32(player);
    stream.SerializeU32(list.dwIndex);
    stream.SerializeU32(list.dwFrame);
    CheckSavedPastFrame(stream, list.dwFrame);
    DWORD reach = 0;
    DWORD fighting = 0;
    stream.SerializeU32(reach);
    stream.SerializeU32(fighting);
    if (player >= static_cast<DWORD>(kTargetingPlayers)) throw CXxxException(XXX_E_BADFORMAT);
    list.iPlayer = static_cast<int>(player);
    list.iReach = static_cast<LONG>(reach);
    list.iFighting = static_cast<LONG>(fighting);
    const DWORD entries = ReadSavedIdCount(stream);
    // No list can be built longer than this, so a larger count means damaged data; the test also
    // comes before the memory is reserved.
    if (entries > static_cast<DWORD>(kTargetingListLimit)) throw CXxxException(XXX_E_BADFORMAT);
    list.entries.resize(entries);
    for (EntityId& id : list.entries) {
      SerializeEntityIdRaw(stream, id);
      id = TargetingLoadedId(id);
    }
    // A map entity keeps its slot through a load unless the load moved it.
    if (g_pLoadRemap != nullptr) RemapEntityId(g_pLoadRemap, &list.mapId);
    lists.push_back(std::move(list));
  }
  // The lists of before the load name the entities of another game.
  m_Worlds.clear();
  while (m_pHead != nullptr) Drop(m_pHead);
  // The lists only wait here, as their slots need a world's cache; ForWorld hands them to Adopt.
  m_Waiting.swap(lists);
}

// Lists are taken from the head only, stopping at the first that is young enough, so this relies
// on the chain's order. With a keep span of 20, a list of frame 100 stays through frame 120 and
// goes in frame 121.
void CTargetingCacheSet::Expire(DWORD frame) {
  while (m_pHead != nullptr && m_pHead->dwFrame + kTargetingKeepFrames < frame) Drop(m_pHead);
  std::erase_if(m_Worlds, [](const std::unique_ptr<CTargetingWorldCache>& cache) {
    return !cache->Matches(cache->GetWorld());
  });
}

void CTargetingCacheSet::Clear() {
  m_Worlds.clear();
  m_Waiting.clear();
  while (m_pHead != nullptr) Drop(m_pHead);
  // The counters are zeroed after the drops, because Drop subtracts from them and they would wrap
  // below zero the other way round.
  m_dwCount = 0;
  m_dwTotalBytes = 0;
  m_dwPeakBytes = 0;
  m_dwPeakCount = 0;
  m_dwBuilt = 0;
  m_bOverflowLogged = false;
  m_BuildTimer = CXxxCycleTimer();
}

// Adds at the tail, which keeps the chain in order of insertion. The list must not be in the chain
// already, as its links are overwritten and its size is counted again.
void CTargetingCacheSet::Append(CTargetingList* list) {
  list->pPrev = m_pTail;
  list->pNext = nullptr;
  if (m_pTail != nullptr)
    m_pTail->pNext = list;
  else
    m_pHead = list;
  m_pTail = list;
  ++m_dwCount;
  m_dwTotalBytes += list->dwSize;
  m_dwPeakCount = std::max(m_dwPeakCount, m_dwCount);
  m_dwPeakBytes = std::max(m_dwPeakBytes, m_dwTotalBytes);
}

void CTargetingCacheSet::Drop(CTargetingList* list) {
  if (list == nullptr) return;
  if (list->pPrev != nullptr)
    list->pPrev->pNext = list->pNext;
  else
    m_pHead = list->pNext;
  if (list->pNext != nullptr)
    list->pNext->pPrev = list->pPrev;
  else
    m_pTail = list->pPrev;
  // The slot is emptied only while it still holds this list, so a newer list put there is left
  // alone.
  if (list->ppSlot != nullptr && *list->ppSlot == list) *list->ppSlot = nullptr;
  --m_dwCount;
  m_dwTotalBytes -= list->dwSize;
  // Freeing comes last, since the links, the slot and the size are all read from the list. Callers
  // that loop over the chain must take the head anew each time.
  CTargetingList::Free(list);
}

void CTargetingCacheSet::NoteOverflow(LONG matches) {
  // Logged once until Clear resets the flag; otherwise a crowded block would write a line at each
  // rebuild.
  if (m_bOverflowLogged) return;
  m_bOverflowLogged = true;
  XxxLog("targeting cache: %d entities matched one block's question; the list keeps the first %d\n",
         static_cast<int>(matches), static_cast<int>(kTargetingListLimit));
}
