/*
 * Hands out entity records from one fixed table and tracks them by intrusive chains: a slot is
 * free or active, and a thinking entity also stands on the think chain and at most one owner list.
 * Init maps the table, chains the free slots and makes the root and player entities. NewEntity
 * takes a slot and fills it from its type; ReleaseEntitySlot undoes that and queues the slot for
 * reuse. An id pairs a slot with a unique number, which is how Lookup refuses ids of earlier
 * occupants. The iterators walk the think chain, the slots or one owner's list.
 */
#include "world/entities/EntityManager.h"

#include <sys/mman.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>

#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/SyncRand.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/production/Research.h"
#include "world/entities/EntityInfo.h"
#include "world/entities/EntitySlotWalk.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityVisibility.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/map/Map.h"

#if defined(VORNA_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

CEntityManager* g_pEntityManager = nullptr;
SEntity* g_pEntityTable = nullptr;
SEntity* g_aPlayerEntity[kEntityOwnerCount] = {};

// The link must not be on a chain when it comes here, since both its pointers are overwritten
// without telling its old neighbours.
void SEntityChain::AddTail(SEntityLink* link) {
  link->pNext = nullptr;
  link->pPrev = pTail;
  if (pTail != nullptr)
    pTail->pNext = link;
  else
    pHead = link;
  pTail = link;
  ++dwCount;
}

// Pass a link of this chain or one on no chain. A link without a predecessor that is not the head
// is ignored and the count stays right, but a link in the middle of another chain is not
// recognised as foreign.
void SEntityChain::Remove(SEntityLink* link) {
  if (link->pPrev != nullptr)
    link->pPrev->pNext = link->pNext;
  else if (pHead == link)
    pHead = link->pNext;
  else
    return;  // not on this chain
  if (link->pNext != nullptr)
    link->pNext->pPrev = link->pPrev;
  else
    pTail = link->pPrev;
  // Null pointers make a second Remove of the same link take the early return above.
  link->pNext = link->pPrev = nullptr;
  --dwCount;
}

void SEntity::SetHp(float value) {
  // The change is measured against the old hit points and before the cap: at 90 of 100, SetHp(120)
  // stores 100 but reports a change of 30. There is no lower limit, so values below 0 are stored
  // as given.
  const float change = value - fHp;
  fHp = value < fMaxHp ? value : fMaxHp;
  // The controller is told after fHp holds the new value. The garrison check that follows reads
  // the fields again, so it also sees what this call did to them.
  if (g_pCADie != nullptr && apData[ED_DIE] != nullptr) g_pCADie->OnHpChanged(this, fHp, change);
  // A host that lets its occupants out when badly damaged does so below a
  // tenth of its hit points.
  if (g_pCAOnGarrison != nullptr && fMaxHp > 0.0f && fHp / fMaxHp < 0.1f && g_pCAOnGarrison->EjectsWhenDamaged(this))
    g_pCAOnGarrison->EjectAll(this);
}

void SEntity::SetMana(float value) {
  // Unlike hit points, mana is held at both ends, 0 and fMaxMana.
  if (value < 0.0f) value = 0.0f;
  fMana = value > fMaxMana ? fMaxMana : value;
}

void SEntity::AddHp(float change) {
  // A zero change skips SetHp altogether, so neither the death controller nor the garrison check
  // runs.
  if (change != 0.0f) SetHp(fHp + change);
}

// An entity with a world part of its own does not count, even when its shelter data has a map
// grid. SetupEntity uses the answer to decide whether the entity thinks.
bool SEntity::IsShelterWorld() const {
  const SOnShelterData* shelter = GetOnShelter();
  return shelter != nullptr && shelter->pMapGrid != nullptr && apData[ED_WORLD] == nullptr;
}

void SEntity::DumpVitals(std::string& text) const {
  AppendDumpString(text, " Hp: ");
  AppendDumpFloat(text, fHp);
  AppendDumpString(text, " / ");
  AppendDumpFloat(text, fMaxHp);
  AppendDumpString(text, " Mana: ");
  AppendDumpFloat(text, fMana);
  AppendDumpString(text, " / ");
  AppendDumpFloat(text, fMaxMana);
}

void SEntity::Dump(std::string& text) const {
  Id.Print(text);
  AppendDumpString(text, "\n  Owner: ");
  AppendDumpInt(text, Owner);
  AppendDumpString(text, "  Dir: ");
  AppendDumpFloat(text, Dir);
  AppendDumpString(text, "  HDir: ");
  AppendDumpFloat(text, HDir);
  AppendDumpString(text, "\n fpPos:");
  AppendDumpVector(text, fpPos);
  AppendDumpString(text, " spPos:");
  AppendDumpCellPair(text, spPos);
  AppendDumpString(text, " fpCenterPos:");
  AppendDumpVector(text, fpCenterPos);
  AppendDumpString(text, "\n mpPos:");
  mpPos.Dump(text);
  AppendDumpString(text, " land id: ");
  AppendDumpInt(text, g_EntityInfo.GetLandId(this));
  AppendDumpString(text, " \n");
  DumpVitals(text);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, " \n BoreTime: %u  DeadTime: %u", static_cast<unsigned>(BoreTime),
                static_cast<unsigned>(DeadTime));
  AppendDumpString(text, buffer);
  AppendDumpString(text, "------- Attributes:    ");
  const bool inGameAnim = g_pGameServer != nullptr && pContainer != nullptr &&
                          pContainer == g_pGameServer->m_pIngameAttributeContainer;
  AppendDumpString(text, inGameAnim ? "  INGAMEANIM  -------" : "  normal      -------");
  if (pContainer != nullptr) static_cast<AttributeContainer*>(pContainer)->DumpEntity(this, text);
}

// Nulls the links and the attribute pointers without unlinking or freeing anything. The record
// must therefore have left its chains, and its controller data and visibility must have been
// released, before this runs.
void SEntity::Clear() {
  strName.MakeEmpty();
  ListA.Clear();
  ListB.Clear();
  AttachChain.UnlinkAll();
  Owner = 0;
  fHp = fMaxHp = fMana = fMaxMana = 0.0f;
  // The links keep pointing back at their record, because chain walks reach the entity through
  // pEntity.
  ChainLink = {nullptr, nullptr, this};
  ThinkLink = {nullptr, nullptr, this};
  bInThinkChain = 0;
  PauseCount = FreezeCount = 0;
  cColorIndex = 0;
  ucCreateKind = 0;
  // A unique number of 0 is what marks a slot as free for AllocSlot, Lookup and the slot walks.
  Id = EntityId();
  dwScenarioId = 0;
  mpPos = MapPos();
  fFlyHeight = 0.0f;
  spPos = CellPos();
  fpPos = fpCenterPos = Vec3{0.0f, 0.0f, 0.0f};
  Dir = HDir = 0.0f;
  for (float& word : afMotion) word = 0.0f;
  fRandomPhase = 0.0f;
  ucLayer = cSizeType = 0;
  dwFlags2 = dwFlagsExtra = 0;
  wTypeIndex = 0;
  BoreTime = DeadTime = 0;
  pWorldPlace = nullptr;
  ucQueryMarks = 0;
  pType = nullptr;
  LastId = EntityId();
  adwLinkedPair[0] = adwLinkedPair[1] = 0;
  dwSavedWord = 0;
  pVisibility = nullptr;
  for (void*& data : apData) data = nullptr;
  pAreaEntity = pAreaObstacle = pEntityArea = pVisual = nullptr;
  dwKeptWord = 0;
  pContainer = nullptr;
  dwLastWord = 0;
  SecondPauseCount = 0;
}

namespace {

// The table's memory: the records and the owner links in one anonymous
// mapping of whole 2 MB units, asked for as huge pages. A new world then
// takes a handful of page faults for its 12 MB instead of about 3,000 (the
// records are all written when the free chain is built), and the mapping
// comes zeroed from the system.
//
// A released table is freed at once (its pages go back to the system) but
// its addresses stay reserved without access until kEntityTableReleasedKept
// later tables have been released: a pointer kept into a world that is
// gone faults (and the sanitizer's report names it) instead of reaching
// the records of a newer world at the same address.
constexpr std::size_t kEntityTableHugePage = std::size_t{2} << 20;
constexpr std::size_t kEntityTableRecordBytes = sizeof(SEntity) * kEntityTableSize;
constexpr std::size_t kEntityTableLinkBytes = sizeof(SEntityLink) * kEntityTableSize;
// Rounds the sum up to whole 2 MB units: 11 MB becomes 12 MB, and exactly 12 MB stays 12 MB.
constexpr std::size_t kEntityTableMappingBytes =
    (kEntityTableRecordBytes + kEntityTableLinkBytes + kEntityTableHugePage - 1) / kEntityTableHugePage *
    kEntityTableHugePage;
static_assert(kEntityTableRecordBytes % alignof(SEntityLink) == 0, "the owner links follow the records");
static_assert(alignof(SEntity) <= kEntityTableHugePage, "the records start the mapping");
constexpr int kEntityTableReleasedKept = 16;

std::mutex g_EntityTableReleasedLock;
void* g_apEntityTableReleased[kEntityTableReleasedKept] = {};
int g_iEntityTableReleasedNext = 0;

// Zeroed memory for the records and the owner links; throws std::bad_alloc
// when the system has none.
void* MapEntityTableMemory() {
  // One unit more than needed is asked for, so that an aligned range of the full size fits
  // wherever the system places the mapping.
  const std::size_t asked = kEntityTableMappingBytes + kEntityTableHugePage;
  void* raw = mmap(nullptr, asked, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  // Only the 2 MB aligned part is kept, so that every unit can be a huge
  // page.
  const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(raw);
  // With a mapping that begins at 3 MB the aligned start is 4 MB: 1 MB is given back in front, and
  // of the extra 2 MB the other 1 MB behind. A begin that is already aligned gives back the whole
  // extra unit behind.
  const std::uintptr_t aligned = (begin + kEntityTableHugePage - 1) & ~(kEntityTableHugePage - 1);
  if (aligned != begin) munmap(raw, aligned - begin);
  const std::size_t tail = begin + asked - (aligned + kEntityTableMappingBytes);
  if (tail != 0) munmap(reinterpret_cast<void*>(aligned + kEntityTableMappingBytes), tail);
  void* memory = reinterpret_cast<void*>(aligned);
  // Without huge pages (not offered by the system) the table works the same.
  madvise(memory, kEntityTableMappingBytes, MADV_HUGEPAGE);
#if defined(VORNA_ASAN)
  // The leak check looks for heap blocks through the records too.
  __lsan_register_root_region(memory, kEntityTableMappingBytes);
#endif
  return memory;
}

void UnmapEntityTableMemory(void* memory) {
#if defined(VORNA_ASAN)
  __lsan_unregister_root_region(memory, kEntityTableMappingBytes);
#endif
  // The pages are given back now; the addresses stay reserved, without
  // access.
  void* reserved = mmap(memory, kEntityTableMappingBytes, PROT_NONE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
  // If the range cannot be reserved it is unmapped outright and does not enter the ring, so its
  // addresses may be reused at once.
  if (reserved == MAP_FAILED) {
    munmap(memory, kEntityTableMappingBytes);
    return;
  }
  void* oldest = nullptr;
  {
    // The array works as a ring: each release swaps its range into the oldest place, so the 17th
    // release unmaps the first. The lock covers just the swap; the unmapping happens after it.
    std::lock_guard<std::mutex> lock(g_EntityTableReleasedLock);
    oldest = g_apEntityTableReleased[g_iEntityTableReleasedNext];
    g_apEntityTableReleased[g_iEntityTableReleasedNext] = reserved;
    g_iEntityTableReleasedNext = (g_iEntityTableReleasedNext + 1) % kEntityTableReleasedKept;
  }
  if (oldest != nullptr) munmap(oldest, kEntityTableMappingBytes);
}

}  // namespace

CEntityManager::CEntityManager() { g_pEntityManager = this; }

CEntityManager::~CEntityManager() {
  Release();
  // A manager constructed later may have taken the global over, so it is cleared only while it
  // still names this one.
  if (g_pEntityManager == this) g_pEntityManager = nullptr;
}

// The order matters: the table must be chained before the root can be made, the root must exist as
// parent of the player entities, and finished researches are replayed last.
int CEntityManager::Init(const SEntityInitStart* start) {
  // Numbers are handed out after incrementing, so the first entity gets 1 and 0 stays free to mean
  // no entity.
  m_dwUniqueCounter = 0;
  m_ReservedId = EntityId();
  if (m_pTable == nullptr) AllocTable();
  g_pEntityTable = m_pTable;
  // A world access that someone else installed is left in place; Release likewise withdraws only
  // the one set here.
  if (GetWorldAccess() == nullptr) SetWorldAccess(&GetEntityWorldAccess());
  Reset();
  // The root entity: the first free slot is 1, so it is its own parent.
  SEntity* root = &m_pTable[1];
  NewEntity(1, root, 1, kEntityOwnerNeutral, nullptr, nullptr, 0.0f);
  if (start != nullptr && start->pfnLoadEntities != nullptr) start->pfnLoadEntities(*this, start->pContext);
  for (SEntity*& player : g_aPlayerEntity) player = nullptr;
  const WORD playerType = GetEntityTypeIndexByUniqueId(kPlayerEntityTypeUniqueId);
  // The last player slot gets no player entity. Its pointer stays null, as do those of inactive
  // records, so readers of g_aPlayerEntity must expect null.
  for (int slot = 0; slot < kPlayerSlotCount - 1; ++slot) {
    if (!g_aPlayerRecords[slot].IsActive()) continue;
    SEntity* player = NewEntity(1, root, playerType, static_cast<BYTE>(slot), nullptr, nullptr, 0.0f);
    if (player == nullptr) break;
    g_aPlayerEntity[slot] = player;
    player->DeadTime = kPlayerEntityDeadTime;
  }
  FinishInit();
  return 0;
}

void CEntityManager::FinishInit() {
  // Linking the shelter maps joins here with the shelter controller.
  // The researches the players' tables mark finished (the scenario's, or
  // for a loaded game the save's) change the new tables again.
  ReplayFinishedResearches();
}

// Works in two passes: all entities' data is released while the records still carry their ids, and
// only then are the records cleared. Merging the passes would let a later release meet entities
// that are already wiped.
void CEntityManager::Release() {
  if (m_pTable != nullptr) {
    // The controllers' parts go with their entities.
    for (DWORD i = 0; i < kEntityTableSize; ++i) {
      if (m_pTable[i].Id.uqId == 0) continue;
      if (m_pTable[i].pContainer != nullptr)
        static_cast<AttributeContainer*>(m_pTable[i].pContainer)->ReleaseEntityData(&m_pTable[i]);
      // A map entity made without a game server keeps its world grid
      // outside any container.
      AWorld::DeleteWorld(&m_pTable[i]);
    }
    for (DWORD i = 0; i < kEntityTableSize; ++i) {
      DeleteEntityVisibility(&m_pTable[i]);
      m_pTable[i].Clear();
    }
  }
  m_MapShelters.clear();
  // A loaded game's remap table goes with its entities.
  if (!m_LoadRemap.empty() && g_pLoadRemap == m_LoadRemap.data()) g_pLoadRemap = nullptr;
  m_LoadRemap.clear();
  m_LoadRemap.shrink_to_fit();
  if (GetWorldAccess() == &GetEntityWorldAccess()) SetWorldAccess(nullptr);
  if (g_pEntityTable == m_pTable) g_pEntityTable = nullptr;
  // FreeTable needs both table pointers, so they are nulled after it.
  FreeTable();
  m_pTable = nullptr;
  m_pOwnerLinks = nullptr;
  m_FreeChain.Clear();
  m_ActiveChain.Clear();
  m_ThinkChain.Clear();
  for (SEntityChain& list : m_aOwnerLists) list.Clear();
  for (SEntity*& player : g_aPlayerEntity) player = nullptr;
}

void CEntityManager::AllocTable() {
  void* memory = MapEntityTableMemory();
  SEntity* records = static_cast<SEntity*>(memory);
  try {
    // If a record's constructor throws, the records already built are destroyed by the library and
    // the mapping is given back here. The members are set at the end, so the manager then still
    // has no table.
    std::uninitialized_value_construct_n(records, kEntityTableSize);
  } catch (...) {
    UnmapEntityTableMemory(memory);
    throw;
  }
  SEntityLink* links = reinterpret_cast<SEntityLink*>(static_cast<BYTE*>(memory) + kEntityTableRecordBytes);
  std::uninitialized_value_construct_n(links, kEntityTableSize);
  m_pTable = records;
  m_pOwnerLinks = links;
}

void CEntityManager::FreeTable() {
  if (m_pTable == nullptr) return;
  std::destroy_n(m_pOwnerLinks, kEntityTableSize);
  std::destroy_n(m_pTable, kEntityTableSize);
  // The records start the mapping, so the table's address is also the address to unmap; the owner
  // links go with it.
  UnmapEntityTableMemory(m_pTable);
}

void CEntityManager::Reset() {
  m_FreeChain.Clear();
  m_ActiveChain.Clear();
  m_ThinkChain.Clear();
  for (SEntityChain& list : m_aOwnerLists) list.Clear();
  m_dwHighestSlot = 0;
  if (m_pTable == nullptr) return;
  // Slot 0 and the last slot are never chained and so never handed out; 0 in an id means no slot.
  // The ascending loop makes a new world fill its slots from 1 upwards.
  for (DWORD slot = 1; slot < kEntityTableSize - 1; ++slot) {
    SEntity& e = m_pTable[slot];
    e.ChainLink = {nullptr, nullptr, &e};
    e.ThinkLink = {nullptr, nullptr, &e};
    m_pOwnerLinks[slot] = {nullptr, nullptr, &e};
    e.bInThinkChain = 0;
    m_FreeChain.AddTail(&e.ChainLink);
    e.Id = EntityId();
    // Only the pointers are dropped and nothing is freed, so parts still owned by a controller
    // must be released before this.
    for (int data : {ED_MOVE, ED_ATTACK, ED_BUILD, ED_ONBUILD, ED_ENTITYAI, ED_GARRISON, ED_ONGARRISON, ED_PRODUCE,
                     ED_ONPRODUCE, ED_SELFDESTRUCT, ED_ONSHELTER, ED_SQUAREBASE, ED_WORLDMOVE, ED_SIGHT, ED_TRACK,
                     ED_HARVEST, ED_ONGATHER})
      e.apData[data] = nullptr;
  }
}

// Prefers the reserved id, if its slot lies in the usable range and is free, and otherwise takes
// the head of the free chain. A successful call uses up the reservation, even when the reserved
// slot could not be had.
SEntity* CEntityManager::AllocSlot() {
  SEntity* e = nullptr;
  const WORD reserved = m_ReservedId.wId;
  if (m_ReservedId.uqId != 0 && m_pTable != nullptr && reserved > 0 && reserved < kEntityTableSize - 1 &&
      m_pTable[reserved].Id.uqId == 0) {
    e = &m_pTable[reserved];
    m_FreeChain.Remove(&e->ChainLink);
    // The reserved number does not advance m_dwUniqueCounter. RestoreFreeOrder can set the counter
    // afterwards and refuses one below a number in use.
    e->Id.uqId = m_ReservedId.uqId;
  } else {
    // Slots leave at the head and return at the tail, so the slot that has been free longest is
    // reused first.
    SEntityLink* link = m_FreeChain.pHead;
    if (link == nullptr) return nullptr;
    e = link->pEntity;
    m_FreeChain.Remove(link);
    e->Id.uqId = ++m_dwUniqueCounter;
  }
  m_ReservedId = EntityId();
  e->Id.wId = static_cast<WORD>(e - m_pTable);
  m_ActiveChain.AddTail(&e->ChainLink);
  // The slot walks and FindByScenarioId stop at this slot, so it must never lie below one in use.
  if (e->Id.wId > m_dwHighestSlot) m_dwHighestSlot = e->Id.wId;
  return e;
}

// Returns null when no slot is free, which callers must check. Type index and owner are filled in
// before SetupEntity, because it looks the type up by both.
SEntity* CEntityManager::NewEntity(BYTE createKind, SEntity* parent, WORD typeIndex, BYTE owner, void* area,
                                   CMap* map, float direction) {
  SEntity* e = AllocSlot();
  if (e == nullptr) return nullptr;
  // At this point the new record has its slot and unique number, but its type, owner and attribute
  // data are still to come.
  if (g_pGameServer != nullptr) g_pGameServer->PostMessage(0, &e->Id, nullptr, 0, 0, e);
  // Telling the area record its entity joins with the area records.
  e->pEntityArea = area;
  e->ucCreateKind = createKind;
  e->wTypeIndex = typeIndex;
  // One number is drawn from the global generator per entity. An added or dropped draw shifts the
  // numbers that later callers get from it.
  const DWORD draw = CSyncRand::st_Global.Next();
  e->fRandomPhase = static_cast<float>(draw) * CSyncRand::st_Global.m_fRecScale;
  e->BoreTime = g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iGameTime) : 0;
  e->Dir = direction;
  e->Owner = owner;
  SetupEntity(e, parent, map);
  // The per-owner flag toggle of bit 0x4000 joins with the owner flag table.
  return e;
}

namespace {

bool HasThinkingPhysics(const SEntityType* type) {
  // The gravity is compared for exact equality: it serves as a marker here, so a value merely
  // close to kThinkingPhysicsValue does not count.
  return type != nullptr && type->PhysicsShell != nullptr && type->PhysicsShell->fGravity == kThinkingPhysicsValue;
}

}  // namespace

void CEntityManager::SetupEntity(SEntity* entity, SEntity* parent, CMap* map) {
  const SEntityType* type = GetPlayerEntityType(entity->wTypeIndex, entity->Owner);
  entity->pType = type;
  entity->cColorIndex = -1;
  if (type != nullptr) {
    entity->Id.kind = static_cast<signed char>(type->cType);
    entity->cSizeType = type->cSizeType;
    entity->ucLayer = type->cTerrainIndex;
    entity->dwFlags2 = type->dwFlags;
    entity->dwFlagsExtra = type->dwFlagsExtra;
    // The maximum must be set before SetHp and SetMana, which cap at it. On a cleared record the
    // maximum is 0, and the starting values would be cut to 0.
    entity->fMaxHp = type->fP.MaxHp;
    if (entity->fHp > entity->fMaxHp) entity->fHp = entity->fMaxHp;
    entity->SetHp(type->fP.Hp);
    entity->fMaxMana = type->fP.MaxMana;
    if (entity->fMana > entity->fMaxMana) entity->fMana = entity->fMaxMana;
    entity->SetMana(type->fP.Mana);
    entity->strName = type->szName;
    entity->fFlyHeight = type->fFlyHeight;
  }
  // Copied after the kind is set, so that LastId carries it too.
  entity->LastId = entity->Id;
  entity->afMotion[0] = entity->afMotion[1] = entity->afMotion[3] = entity->afMotion[4] = 0.0f;
  NewEntityVisibility(entity);
  void* mainContainer = g_pGameServer != nullptr ? static_cast<void*>(g_pGameServer->m_pAttributeContainer) : nullptr;
  // A map flagged as not selectable decides first, then the parent's container, then the server's
  // main one. Without a game server and without a parent's container the pointer stays null, and
  // no attribute data is created.
  if (map != nullptr && (map->m_dwFlags & MAP_FLAG_NOT_SELECTABLE) != 0 && g_pGameServer != nullptr)
    entity->pContainer = g_pGameServer->m_pIngameAttributeContainer;
  else if (parent != nullptr && parent->pContainer != nullptr)
    entity->pContainer = parent->pContainer;
  else
    entity->pContainer = mainContainer;
  if (entity->pContainer != nullptr)
    static_cast<AttributeContainer*>(entity->pContainer)->CreateEntityData(entity, type, parent);
  entity->ucQueryMarks = 0;
  const BYTE kind = static_cast<BYTE>(entity->Id.kind);
  // Decided after CreateEntityData because it looks at the parts made there. Entities that fail
  // the test stand on the active chain alone, so SEntityIterator and the owner lists do not show
  // them.
  const bool thinks = kind == 1 || kind == 2 || entity->apData[ED_ONGARRISON] != nullptr ||
                      entity->apData[ED_ONGATHER] != nullptr || entity->apData[ED_ONBUILD] != nullptr ||
                      entity->IsShelterWorld() || HasThinkingPhysics(type);
  if (thinks && entity->bInThinkChain == 0) {
    m_ThinkChain.AddTail(&entity->ThinkLink);
    // There is one owner link per slot, so an entity can be on a single owner list at a time. An
    // owner outside the range thinks without being on any list.
    if (entity->Owner < kEntityOwnerCount) m_aOwnerLists[entity->Owner].AddTail(&m_pOwnerLinks[entity->Id.wId]);
    entity->bInThinkChain = 1;
  }
}

// Call this before changing entity->Owner, which is used to find the old list; the field itself is
// not updated here. Entities that do not think are on no list, so nothing happens for them.
void CEntityManager::MoveToOwnerList(SEntity* entity, BYTE newOwner) {
  if (entity == nullptr || entity->bInThinkChain == 0 || m_pOwnerLinks == nullptr) return;
  if (entity->Owner < kEntityOwnerCount) m_aOwnerLists[entity->Owner].Remove(&m_pOwnerLinks[entity->Id.wId]);
  if (newOwner < kEntityOwnerCount) m_aOwnerLists[newOwner].AddTail(&m_pOwnerLinks[entity->Id.wId]);
}

void CEntityManager::ClearEntity(SEntity* entity) {
  // Both links are taken off before Clear wipes them together with the owner that names the list.
  // The active chain is left to the caller.
  if (entity->bInThinkChain != 0) {
    m_ThinkChain.Remove(&entity->ThinkLink);
    if (entity->Owner < kEntityOwnerCount) m_aOwnerLists[entity->Owner].Remove(&m_pOwnerLinks[entity->Id.wId]);
  }
  DeleteEntityVisibility(entity);
  entity->Clear();
}

// Records the type in its owner's set while the record still holds both. The player entity and gap
// filler types are left out, as are owners without a player record.
void NoteRemovedEntityType(const SEntity& entity) {
  const SEntityType* type = entity.pType;
  if (type == nullptr || entity.Owner >= kPlayerSlotCount) return;
  const DWORD id = type->etiIndex.dwUniqueId;
  if (id == kPlayerEntityTypeUniqueId || id == kGapFillerTypeUniqueId) return;
  g_aPlayerRecords[entity.Owner].entityTypeSet.AddIfMissing(*type);
}

void CEntityManager::ReleaseEntitySlot(SEntity* entity) {
  // A record released twice would stand on the free chain twice and be
  // handed to two entities.
  const bool inUse = m_pTable != nullptr && entity >= m_pTable + 1 && entity < m_pTable + kEntityTableSize - 1 &&
                     entity->Id.uqId != 0 && entity->Id.wId == static_cast<WORD>(entity - m_pTable);
  assert(inUse && "ReleaseEntitySlot of a record not in use");
  // With assertions compiled out, a bad release ends here without changing anything.
  if (!inUse) return;
  const DWORD slot = entity->Id.wId;
  if (slot == m_dwHighestSlot) {
    // Walks down to the next slot in use: with 7 released, 6 and 5 free and 4 in use, the highest
    // slot becomes 4. When nothing below is in use the walk ends at 0.
    DWORD lower = slot;
    while (lower > 0 && m_pTable[--lower].Id.wId == 0) {
    }
    m_dwHighestSlot = m_pTable[lower].Id.wId != 0 ? lower : 0;
  }
  // Must come before ClearEntity, which wipes the type and owner read here; the same holds for the
  // container used on the next line.
  NoteRemovedEntityType(*entity);
  if (entity->pContainer != nullptr) static_cast<AttributeContainer*>(entity->pContainer)->ReleaseEntityData(entity);
  entity->ListB.Clear();
  m_ActiveChain.Remove(&entity->ChainLink);
  ClearEntity(entity);
  entity->Id = EntityId();
  m_FreeChain.AddTail(&entity->ChainLink);
}

// A linear scan in which the lowest matching slot wins. Clear sets dwScenarioId to 0, so searching
// for 0 finds the first entity that was given no scenario id.
SEntity* CEntityManager::FindByScenarioId(DWORD id) const {
  if (m_pTable == nullptr) return nullptr;
  for (DWORD slot = 1; slot <= m_dwHighestSlot; ++slot)
    if (m_pTable[slot].Id.uqId != 0 && m_pTable[slot].dwScenarioId == id) return &m_pTable[slot];
  return nullptr;
}

// Packs the free chain into runs of ascending slots without changing its order: 5, 6, 7, 3, 4
// becomes {5, 3} and {3, 2}. The order has to survive because it decides which slot the next
// entity gets.
std::vector<SEntityFreeRun> CEntityManager::GetFreeRuns() const {
  std::vector<SEntityFreeRun> runs;
  for (const SEntityLink* link = m_FreeChain.pHead; link != nullptr; link = link->pNext) {
    const WORD slot = static_cast<WORD>(link->pEntity - m_pTable);
    if (!runs.empty() && runs.back().wFirst + runs.back().wCount == slot)
      ++runs.back().wCount;
    else
      runs.push_back({slot, 1});
  }
  return runs;
}

// Checks everything before touching the chain, so a false result leaves the manager as it was.
bool CEntityManager::RestoreFreeOrder(const std::vector<SEntityFreeRun>& runs, DWORD uniqueCounter) {
  if (m_pTable == nullptr) return false;
  std::vector<bool> named(kEntityTableSize, false);
  DWORD total = 0;
  for (const SEntityFreeRun& run : runs) {
    // A run may reach slot kEntityTableSize - 2 at most, the last one that Reset chains.
    if (run.wFirst == 0 || run.wCount == 0 || DWORD{run.wFirst} + run.wCount > kEntityTableSize - 1) return false;
    for (DWORD slot = run.wFirst; slot < DWORD{run.wFirst} + run.wCount; ++slot) {
      if (named[slot] || m_pTable[slot].Id.uqId != 0) return false;
      named[slot] = true;
    }
    total += run.wCount;
  }
  // The named slots are all free and all different, so an equal total means that no free slot was
  // left out.
  if (total != m_FreeChain.dwCount) return false;
  // A counter below a number in use would hand that number out again: with 41 in use and the
  // counter at 40, the next entity would also become 41.
  for (const SEntityLink* link = m_ActiveChain.pHead; link != nullptr; link = link->pNext)
    if (link->pEntity->Id.uqId > uniqueCounter) return false;
  m_FreeChain.Clear();
  for (const SEntityFreeRun& run : runs)
    for (DWORD slot = run.wFirst; slot < DWORD{run.wFirst} + run.wCount; ++slot)
      m_FreeChain.AddTail(&m_pTable[slot].ChainLink);
  m_dwUniqueCounter = uniqueCounter;
  return true;
}

// The number is matched against dwScenarioId, not against the unique number inside the id. Zero
// and negative numbers are turned away, since 0 would match entities without a scenario id.
EntityId FindEntityByUniqueNumber(LONG number) {
  if (number <= 0 || g_pEntityManager == nullptr) return EntityId{};
  const SEntity* entity = g_pEntityManager->FindByScenarioId(static_cast<DWORD>(number));
  return entity != nullptr ? entity->Id : EntityId{};
}

// The unique number tells occupants of one slot apart: after slot 12 passes from number 300 to
// 345, the id {12, 300} gives null. The range test comes first because wId indexes the table.
SEntity* CEntityManager::Lookup(const EntityId& id) const {
  if (m_pTable == nullptr || id.wId == 0 || id.wId >= kEntityTableSize || id.uqId == 0) return nullptr;
  SEntity* e = &m_pTable[id.wId];
  return e->Id.uqId == id.uqId ? e : nullptr;
}

SEntityIterator::SEntityIterator(void* worldPlace)
    : m_pFilter(worldPlace),
      m_pNext(g_pEntityManager != nullptr ? g_pEntityManager->GetThinkChain().pHead : nullptr) {}

SEntity* SEntityIterator::Next() {
  while (m_pNext != nullptr) {
    SEntity* e = m_pNext->pEntity;
    // Stepping on before returning lets the caller release the entity it gets. The entity after it
    // must stay on the chain until the next call.
    m_pNext = m_pNext->pNext;
    if ((m_pFilter == nullptr || e->pWorldPlace == m_pFilter) && e->DeadTime == 0) return e;
  }
  return nullptr;
}

// The walk starts at 2, as slot 0 is never used and slot 1 holds the root entity.
SEntitySlotIterator::SEntitySlotIterator(void* worldPlace) : m_pFilter(worldPlace), m_dwSlot(2) {}

namespace {
PFN_SLOTWALKHIGHEST g_pfnSlotWalkHighest = nullptr;
}  // namespace

void SetSlotWalkHighestSource(PFN_SLOTWALKHIGHEST highest) { g_pfnSlotWalkHighest = highest; }
PFN_SLOTWALKHIGHEST GetSlotWalkHighestSource() { return g_pfnSlotWalkHighest; }

// Unlike SEntityIterator this also returns dead entities and those that do not think. An installed
// highest-slot source switches the walk from the manager to g_pEntityTable.
SEntity* SEntitySlotIterator::Next() {
  if (g_pfnSlotWalkHighest != nullptr) {
    // A table without a manager (the editor's world): a record is live when
    // the slot its id names holds its unique number.
    SEntity* table = g_pEntityTable;
    if (table == nullptr) return nullptr;
    const DWORD highest = g_pfnSlotWalkHighest();
    while (m_dwSlot <= highest && m_dwSlot < kEntityTableSize) {
      SEntity* e = &table[m_dwSlot++];
      if (e->Id.uqId == 0 || e->Id.wId >= kEntityTableSize || table[e->Id.wId].Id.uqId != e->Id.uqId) continue;
      // m_dwSlot has already moved on, so the record just read is at m_dwSlot - 1. The test drops
      // a record whose id names another slot.
      if (e->Id.wId != m_dwSlot - 1) continue;
      if (m_pFilter == nullptr || e->pWorldPlace == m_pFilter) return e;
    }
    return nullptr;
  }
  if (g_pEntityManager == nullptr || g_pEntityManager->GetTable() == nullptr) return nullptr;
  SEntity* table = g_pEntityManager->GetTable();
  while (m_dwSlot <= g_pEntityManager->GetHighestSlot()) {
    SEntity* e = &table[m_dwSlot++];
    if (e->Id.uqId != 0 && e->Id.wId == m_dwSlot - 1 && (m_pFilter == nullptr || e->pWorldPlace == m_pFilter))
      return e;
  }
  return nullptr;
}

// An owner outside the range leaves the list unused, and Next then walks the whole think chain
// through m_All.
SEntityOwnerIterator::SEntityOwnerIterator(int owner) : m_iOwner(owner), m_All(nullptr) {
  if (owner >= 0 && owner < static_cast<int>(kEntityOwnerCount) && g_pEntityManager != nullptr)
    m_pNext = g_pEntityManager->GetOwnerList(owner).pHead;
}

// An owner's list also yields entities with a DeadTime, while the walk over all owners skips them,
// so callers that want living ones must test for themselves.
SEntity* SEntityOwnerIterator::Next() {
  if (m_iOwner < 0 || m_iOwner >= static_cast<int>(kEntityOwnerCount)) return m_All.Next();
  while (m_pNext != nullptr) {
    SEntity* e = m_pNext->pEntity;
    m_pNext = m_pNext->pNext;
    if (e->Id.uqId != 0) return e;
  }
  return nullptr;
}
