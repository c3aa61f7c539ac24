/*
 * Keeps the editor's entities in one fixed table of records and tracks by slot what belongs to
 * each: the grid it stands on, a grid of its own, an area box, a rotating footprint and a variant.
 * A holder creates the world and publishes it through globals, from which the slot iterator reads.
 * A placement runs down through CreateEntityFromRecord, CreateEntityAt, CreateEntity and
 * AllocEntity, then the grid registers the entity and its visuals are made. A map's dimension is
 * itself an entity that owns a grid, so its removal must also deal with whatever stands on it.
 * Init has to succeed before anything can be created, and the per-slot arrays must stay in step
 * with the table whenever a slot is freed.
 */
#include "editor/shell/EditorWorld.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <new>

#include "editor/data/EditorEntityTypes.h"
#include "editor/shell/EditorWorldSetup.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/server/SyncRand.h"
#include "platform/win32/Win32Time.h"
#include "world/map/Map.h"
#include "world/visual/W3Entity.h"
#include "world/visual/W3EntityControl.h"
#include "world/visual/W3EntityIdMap.h"

CEditorWorldHolder* g_pCurrentWorldHolder = nullptr;
PFN_EditorEntityIdChanged g_pfnEditorEntityIdChanged = nullptr;
CEditorWorld* g_pEditorWorld = nullptr;

namespace {

// Counts the holder objects that exist, whether or not they hold a world.
int g_iEditorHolderCount = 0;

SEntity* AllocEditorTableDefault(size_t count) { return new (std::nothrow) SEntity[count]; }
// A replacement must return an array made with new[] of at least the requested count, because
// Release frees it with delete[]. Null is allowed and makes Init report out of memory.
PFN_EditorTableAlloc g_pfnEditorTableAlloc = &AllocEditorTableDefault;

}  // namespace

// Null brings the default allocator back.
void SetEditorTableAllocator(PFN_EditorTableAlloc alloc) {
  g_pfnEditorTableAlloc = alloc != nullptr ? alloc : &AllocEditorTableDefault;
}

// Brings a facing into the range from -180 up to, but not including, 180. The added 3780 is ten
// full turns plus the half turn taken off at the end: 270 gives 4050, remainder 90, result -90,
// and 180 becomes -180.
float NormalizeEditorFacing(float facing) {
  // Facings far below -3780 would leave a negative remainder and the range.
  float turned = std::fmod(facing + 3780.0f, 360.0f);
  if (turned < 0.0f) turned += 360.0f;
  return turned - 180.0f;
}

CEditorWorld::~CEditorWorld() { Release(); }

// Can be called again on a live world, since it releases first. The order matters: the arrays must
// have their size before Reset walks them, and Reset must fill the free list before CreateEntity
// can take a slot. The world's own record is therefore the first entity, in slot kEditorFirstSlot
// with unique number 1. A missing type for that record is reported with the same code as failed
// memory.
int CEditorWorld::Init(bool seedRandom) {
  Release();
  if (seedRandom) XxxSrand(static_cast<DWORD>(std::time(nullptr)));
  m_pTable = g_pfnEditorTableAlloc(kEntityTableSize);
  if (m_pTable == nullptr) return kEditorWorldOutOfMemory;
  // The query mark buffers live with the world unless they are made already.
  if (SQueryMarkBuffer* probe = AcquireQueryMarkBuffer("CEditorWorld", 0)) {
    // The probe was wanted just to learn whether buffers exist, so it goes straight back.
    ReleaseQueryMarkBuffer(probe);
  } else {
    CreateQueryMarkBuffers();
    // Tells Release that this world made the buffers and has to free them; buffers found already
    // made are left alone.
    m_bOwnsMarkBuffers = true;
  }
  m_Nodes.assign(kEntityTableSize, SSlotNode{});
  m_EntityGrids.assign(kEntityTableSize, nullptr);
  // The own grids and area boxes are unique pointers, which cannot be copied, so these two arrays
  // are cleared and resized instead of filled with assign.
  m_OwnGrids.clear();
  m_OwnGrids.resize(kEntityTableSize);
  m_AreaBoxes.clear();
  m_AreaBoxes.resize(kEntityTableSize);
  m_Rotating.assign(kEntityTableSize, SRotatingFootprint{});
  m_Variants.assign(kEntityTableSize, SVariant{});
  if (!m_bVariantListsBuilt) {
    BuildEditorTypeVariantLists();
    // Release leaves this flag set, so a second Init does not build the lists again.
    m_bVariantListsBuilt = true;
  }
  InitEditorPlayerTypeTables();
  Reset();
  if (CreateEntity(nullptr, kEditorWorldEntityType, kEditorNeutralOwner, 0, 0.0f) == nullptr) {
    Release();
    return kEditorWorldOutOfMemory;
  }
  return 0;
}

// Needs the table; both callers check for it first. It looks at every slot, used or not, and
// clears the pointer so that no visual is removed twice.
void CEditorWorld::ReleaseVisuals() {
  for (DWORD slot = 0; slot < kEntityTableSize; ++slot) {
    SEntity& entity = m_pTable[slot];
    if (entity.pVisual == nullptr) continue;
    g_W3EntityControl.RemoveVisual(static_cast<CW3Entity*>(entity.pVisual));
    entity.pVisual = nullptr;
  }
}

// Does nothing without a table, so repeated calls are harmless; the destructor relies on this
// after an explicit Release. Whatever refers to records by address, namely visuals, grids and the
// selection, must let go before the table is deleted. The own grids are destroyed after the
// unregistering loop, since entities may be standing on them.
void CEditorWorld::Release() {
  if (m_pTable == nullptr) return;
  ReleaseVisuals();
  if (g_pEditorWorld == this) {
    g_pEditorWorld = nullptr;
    // The global may already name another world's table, which must stay.
    if (g_pEntityTable == m_pTable) g_pEntityTable = nullptr;
  }
  // Grids that outlive the world keep no footprint of its records.
  for (DWORD slot = 0; slot < kEntityTableSize; ++slot)
    if (m_EntityGrids[slot] != nullptr) m_EntityGrids[slot]->Unregister(&m_pTable[slot]);
  DeselectEditorEntitiesIn(m_pTable, kEntityTableSize);
  delete[] m_pTable;
  m_pTable = nullptr;
  if (m_bOwnsMarkBuffers) FreeQueryMarkBuffers();
  m_bOwnsMarkBuffers = false;
  m_Nodes.clear();
  for (DimensionGrid*& grid : m_EntityGrids) grid = nullptr;
  m_EntityGrids.clear();
  m_OwnGrids.clear();
  m_AreaBoxes.clear();
  m_Rotating.clear();
  m_FreeList = CXxxSimpleList();
  m_UsedList = CXxxSimpleList();
  m_Pending = SEditorPendingId();
  m_dwHighestSlot = 0;
  m_dwUniqueCounter = 0;
}

// Empties the world but keeps the table and the arrays at their size. The record that Init creates
// for the world goes too and is not made again here.
void CEditorWorld::Reset() {
  if (m_pTable == nullptr) return;
  ReleaseVisuals();
  DeselectEditorEntitiesIn(m_pTable, kEntityTableSize);
  m_FreeList = CXxxSimpleList();
  m_UsedList = CXxxSimpleList();
  for (DWORD slot = 0; slot < kEntityTableSize; ++slot) {
    if (m_EntityGrids[slot] != nullptr) m_EntityGrids[slot]->Unregister(&m_pTable[slot]);
    m_EntityGrids[slot] = nullptr;
    m_pTable[slot].Clear();
  }
  // This needs a loop of its own. Destroying a slot's grid in the loop above would leave entities
  // in later slots with a pointer to a dead grid, which they would still be asked to unregister
  // from.
  for (DWORD slot = 0; slot < kEntityTableSize; ++slot) {
    m_OwnGrids[slot].reset();
    m_AreaBoxes[slot].reset();
    m_Rotating[slot] = SRotatingFootprint{};
    m_Variants[slot] = SVariant{};
    m_Nodes[slot] = SSlotNode{{nullptr, nullptr}, static_cast<WORD>(slot), false};
  }
  // Slots outside this range never enter the free list and so are never handed out. Adding them in
  // ascending order makes a fresh world fill from the lowest slot.
  for (DWORD slot = kEditorFirstSlot; slot <= kEditorLastSlot; ++slot) m_FreeList.AddTail(&m_Nodes[slot]);
  m_Pending = SEditorPendingId();
  m_dwHighestSlot = 0;
  m_dwUniqueCounter = 0;
}

// The node must be in the free list. The highest slot is raised here because the searches by id
// and by key stop at it; a used slot above it would not be found.
void CEditorWorld::TakeSlot(SSlotNode& node) {
  m_FreeList.Remove(&node);
  m_UsedList.AddTail(&node);
  node.used = true;
  if (node.slot > m_dwHighestSlot) m_dwHighestSlot = node.slot;
}

// Takes a slot in one of two ways: the reserved slot and number when an id is pending, else the
// head of the free list with the next number. It gives null when no slot can be had, and a
// reserved slot that is out of range or taken does not fall back to a free one.
SEntity* CEditorWorld::AllocEntity() {
  if (m_pTable == nullptr) return nullptr;
  SSlotNode* node = nullptr;
  EntityId id;
  if (m_Pending.uqId != 0) {
    const SEditorPendingId pending = m_Pending;
    // Cleared before the checks, so a reservation serves one attempt even when that attempt fails.
    m_Pending = SEditorPendingId();
    if (pending.slot < kEditorFirstSlot || pending.slot > kEditorLastSlot) return nullptr;
    node = &m_Nodes[pending.slot];
    if (node->used) return nullptr;
    id.kind = static_cast<signed char>(pending.kind);
    id.wId = pending.slot;
    id.uqId = pending.uqId;
  } else {
    if (m_FreeList.head == nullptr) return nullptr;
    // The cast works because the list links are the first member of SSlotNode; keep them first.
    node = reinterpret_cast<SSlotNode*>(m_FreeList.head);
    id.wId = node->slot;
    // Counting up before use makes the first number 1, since 0 means no entity in the searches.
    id.uqId = ++m_dwUniqueCounter;
  }
  TakeSlot(*node);
  SEntity* entity = &m_pTable[node->slot];
  entity->Id = id;
  return entity;
}

// Makes a record that stands nowhere yet: no grid, no visual. The type is looked up for the owner
// before a slot is taken, so an unknown type uses up neither slot nor number.
SEntity* CEditorWorld::CreateEntity(SEntity* parent, WORD typeIndex, BYTE owner, BYTE variant, float facing) {
  (void)parent;
  if (m_pTable == nullptr) return nullptr;
  SEntityType* type = GetEditorPlayerEntityType(owner, typeIndex);
  if (type == nullptr) return nullptr;
  SEntity* entity = AllocEntity();
  if (entity == nullptr) return nullptr;
  entity->Owner = owner;
  entity->wTypeIndex = typeIndex;
  entity->pType = type;
  // Replaces whatever kind AllocEntity set, including that of a pending id.
  entity->Id.kind = static_cast<signed char>(type->cType);
  entity->Dir = NormalizeEditorFacing(facing);
  entity->fHp = type->fP.Hp;
  entity->fMaxHp = type->fP.MaxHp;
  entity->fMana = type->fP.Mana;
  entity->fMaxMana = type->fP.MaxMana;
  entity->cColorIndex = -1;
  entity->ucLayer = type->cTerrainIndex == 1 ? kEditorAirLayer : 0;
  entity->BoreTime = GetTickCount();
  entity->strName = type->szName;
  SVariant& kept = m_Variants[entity->Id.wId];
  kept.variant = variant;
  const std::vector<SEditorTypeVariant>* variants = GetEditorTypeVariants(typeIndex);
  // A variant past the end of the type's list keeps its number but gets an empty name: with three
  // variants, number 5 is stored as 5 without a name.
  kept.name = variants != nullptr && variant < variants->size() ? (*variants)[variant].name : std::string();
  return entity;
}

BYTE CEditorWorld::GetEntityVariant(const SEntity* entity) const {
  return IsInUse(entity) ? m_Variants[entity->Id.wId].variant : 0;
}

// The pointer leads into the slot's own storage, so removing the entity empties the text behind
// it.
const std::string* CEditorWorld::GetEntityVariantName(const SEntity* entity) const {
  return IsInUse(entity) ? &m_Variants[entity->Id.wId].name : nullptr;
}

void CEditorWorld::SetEntityVariantName(SEntity* entity, const std::string& name) {
  if (IsInUse(entity)) m_Variants[entity->Id.wId].name = name;
}

// Lets the name decide over the stored number, for lists whose order has changed: an entity stored
// as variant 2 whose name now stands at index 4 gets 4. A name that is not found counts as missing
// and gives variant 0, but the name is kept. An index above 255 does not fit the byte and also
// gives 0, without being counted. Entities without a name keep their number.
int CEditorWorld::ResolveVariantsByName() {
  int missing = 0;
  for (DWORD slot = 0; slot <= m_dwHighestSlot && slot < kEntityTableSize; ++slot) {
    if (!m_Nodes[slot].used) continue;
    SVariant& kept = m_Variants[slot];
    if (kept.name.empty()) continue;
    const int at = FindEditorTypeVariant(m_pTable[slot].wTypeIndex, kept.name);
    if (at < 0) ++missing;
    kept.variant = at > 0 && at <= 255 ? static_cast<BYTE>(at) : 0;
  }
  return missing;
}

// The guard of most entity methods here. It judges by the address alone and does not read the
// record, so null and records of another table give false.
bool CEditorWorld::IsInUse(const SEntity* entity) const {
  if (m_pTable == nullptr || entity < m_pTable || entity >= m_pTable + kEntityTableSize) return false;
  return m_Nodes[static_cast<size_t>(entity - m_pTable)].used;
}

// Frees one entity and its slot. The visual, the grid, the selection and the map link are undone
// while the record still holds its id and pointers, and Clear follows after them. Entities
// standing on a removed dimension are not removed with it; RemoveEntityDeep does that.
void CEditorWorld::RemoveEntity(SEntity* entity) {
  if (!IsInUse(entity)) return;
  const WORD slot = static_cast<WORD>(entity - m_pTable);
  SSlotNode& node = m_Nodes[slot];
  // Looks downward for the next used slot. With slots 3, 4 and 9 in use, removing 9 passes 8 to 5
  // and stops at 4; with nothing used below, the result is 0.
  if (slot == m_dwHighestSlot) {
    DWORD lower = slot;
    while (lower > 0 && !m_Nodes[--lower].used) {
    }
    m_dwHighestSlot = m_Nodes[lower].used ? lower : 0;
  }
  if (entity->pVisual != nullptr) g_W3EntityControl.RemoveVisual(static_cast<CW3Entity*>(entity->pVisual));
  entity->pVisual = nullptr;
  if (m_EntityGrids[slot] != nullptr) m_EntityGrids[slot]->Unregister(entity);
  m_EntityGrids[slot] = nullptr;
  SetEditorEntitySelected(entity, false);
  if (m_OwnGrids[slot] != nullptr) {
    // The map no longer has a dimension.
    if (CMap* map = m_OwnGrids[slot]->GetMap(); map != nullptr && map->m_eidOwn.uqId == entity->Id.uqId)
      map->m_eidOwn = EntityId();
    // Entities still standing on the grid stay in the world without one.
    for (SEntity* standing : m_OwnGrids[slot]->GetRegistered())
      if (IsInUse(standing)) m_EntityGrids[standing->Id.wId] = nullptr;
    // Destroyed after the loop above, which reads the grid's list and clears the pointers that
    // would otherwise be left dangling.
    m_OwnGrids[slot].reset();
  }
  m_AreaBoxes[slot].reset();
  m_Rotating[slot] = SRotatingFootprint{};
  m_Variants[slot] = SVariant{};
  m_UsedList.Remove(&node);
  node.used = false;
  entity->Clear();
  // Goes to the tail, so a freed slot is reused after all those already waiting.
  m_FreeList.AddTail(&node);
}

namespace {

// Turns a missing or empty footprint into one cell, so the result always has a first element,
// which HalfFootprint reads unchecked. The reference may be the caller's own vector and lives no
// longer than that.
const std::vector<CellPos>& FootprintOrCell(const std::vector<CellPos>* footprint) {
  static const std::vector<CellPos> kSingleCell(1);
  return footprint != nullptr && !footprint->empty() ? *footprint : kSingleCell;
}

bool FootprintInsideMargin(const DimensionGrid& grid, const CellPos& cell, const std::vector<CellPos>& offsets) {
  for (const CellPos& offset : offsets)
    if (!grid.IsInsideMargin(cell.x + offset.x, cell.y + offset.y)) return false;
  return true;
}

// Half the footprint's extent on each axis, from its offsets.
Vec3 HalfFootprint(const std::vector<CellPos>& offsets) {
  LONG minX = offsets[0].x, maxX = offsets[0].x, minY = offsets[0].y, maxY = offsets[0].y;
  for (const CellPos& o : offsets) {
    minX = std::min<LONG>(minX, o.x);
    maxX = std::max<LONG>(maxX, o.x);
    minY = std::min<LONG>(minY, o.y);
    maxY = std::max<LONG>(maxY, o.y);
  }
  // The 1 is added because both end cells count: x offsets 0 to 2 are three cells wide and give
  // 1.5.
  return {static_cast<float>(maxX - minX + 1) / 2.0f, static_cast<float>(maxY - minY + 1) / 2.0f, 0.0f};
}

}  // namespace

// Places without asking CanPlace; what can refuse here is the margin, the type, a free slot or the
// grid's Register. The margin is tested before the record exists, so that refusal leaves nothing
// to undo.
SEntity* CEditorWorld::CreateEntityAt(DimensionGrid* grid, const CellPos& cell, WORD typeIndex, BYTE owner,
                                      const std::vector<CellPos>* footprint, float height, float facing,
                                      BYTE variant) {
  if (grid == nullptr || m_pTable == nullptr) return nullptr;
  const std::vector<CellPos>& offsets = FootprintOrCell(footprint);
  if (!FootprintInsideMargin(*grid, cell, offsets)) return nullptr;
  SEntity* entity = CreateEntity(nullptr, typeIndex, owner, variant, facing);
  if (entity == nullptr) return nullptr;
  entity->spPos = cell;
  // In these vectors x and y lie on the ground and z is the height.
  entity->fpPos = {static_cast<float>(cell.x), static_cast<float>(cell.y), height};
  const Vec3 half = HalfFootprint(offsets);
  entity->fpCenterPos = {entity->fpPos.x + half.x, entity->fpPos.y + half.y, height};
  if (!grid->Register(entity, cell, offsets)) {
    // Gives the slot back; the unique number that was used is not handed out again.
    RemoveEntity(entity);
    return nullptr;
  }
  m_EntityGrids[entity->Id.wId] = grid;
  // The slot iterator compares its filter with this pointer.
  entity->pWorldPlace = static_cast<SWorld*>(grid);
  // The map position the visuals and the world renderer read: the map
  // whose grid holds the entity.
  if (const CMap* map = grid->GetMap(); map != nullptr) entity->mpPos.eidMap = map->m_eidOwn;
  entity->mpPos.sp = cell;
  entity->mpPos.fp = entity->fpPos;
  // Comes last, once the record holds its type, facing and map position.
  g_W3EntityControl.CreateVisuals(entity->Id);
  return entity;
}

// Answers whether the placement rules allow the entity and changes nothing. With g_bForcePlace
// set, any grid passes, even for an unknown type or a cell outside the margin, but CreateEntityAt
// still refuses those two.
bool CEditorWorld::CanPlace(const DimensionGrid* grid, const CellPos& cell, WORD typeIndex, BYTE owner,
                            const std::vector<CellPos>* footprint) const {
  if (grid == nullptr) return false;
  if (g_bForcePlace) return true;
  const SEntityType* type = GetEditorPlayerEntityType(owner, typeIndex);
  if (type == nullptr) return false;
  // Wall gates and towers stand only on a post of their owner's wall.
  const DWORD uniqueId = type->etiIndex.dwUniqueId;
  // The post alone decides for these two types; margin, occupancy and conflicts are not asked.
  if (uniqueId == kEditorWallGateType || uniqueId == kEditorWallTowerType)
    return FindWallPostAt(grid, cell.x, cell.y, owner) != nullptr;
  // All three must hold; the cheap ones are asked first.
  const std::vector<CellPos>& offsets = FootprintOrCell(footprint);
  if (!FootprintInsideMargin(*grid, cell, offsets)) return false;
  const BYTE layer = type->cTerrainIndex == 1 ? kEditorAirLayer : 0;
  if (grid->IsShapeOccupied(cell.x, cell.y, offsets, layer)) return false;
  return CheckTypeConflicts(grid, cell, typeIndex, owner, footprint);
}

bool CEditorWorld::IsCellFree(const DimensionGrid* grid, LONG x, LONG z) const {
  return grid != nullptr && grid->IsCellFree(x, z);
}

bool CEditorWorld::IsCellFreeForLayer(const DimensionGrid* grid, LONG x, LONG z, BYTE layer) const {
  return grid != nullptr && grid->IsCellFreeForLayer(x, z, layer);
}

// Without a grid the answer is false, which here means not occupied, while false from the two
// methods above means not free.
bool CEditorWorld::IsShapeOccupied(const DimensionGrid* grid, LONG x, LONG z, const std::vector<CellPos>& shape,
                                   BYTE layer) const {
  return grid != nullptr && grid->IsShapeOccupied(x, z, shape, layer);
}

namespace {

// A type without harvest data is no resource, and of those with it, kinds 0 and 3 count.
bool HasNearResource(const SEntityType* type) {
  if (type == nullptr || type->OnHarvestShell == nullptr) return false;
  const BYTE kind = type->OnHarvestShell->cResourceType;
  return kind == 0 || kind == 3;
}

constexpr DWORD kTypeFlagKeepsOffResources = 0x8;
constexpr LONG kTypeConflictRange = 5;

}  // namespace

// Keeps flagged types and near resources apart, whichever of the two is placed second. A type that
// is neither passes at once without a search, so it needs no mark buffer.
bool CEditorWorld::CheckTypeConflicts(const DimensionGrid* grid, const CellPos& cell, WORD typeIndex, BYTE owner,
                                      const std::vector<CellPos>* footprint) const {
  if (grid == nullptr) return false;
  if (g_bForcePlace) return true;
  const SEntityType* type = GetEditorPlayerEntityType(owner, typeIndex);
  if (type == nullptr) return false;
  const bool keepsOff = (type->dwFlags & kTypeFlagKeepsOffResources) != 0;
  const bool isResource = HasNearResource(type);
  if (!keepsOff && !isResource) return true;
  std::vector<CellPos> offsets = FootprintOrCell(footprint);
  CEditorAreaQuery query;
  // Without a mark buffer nothing can be checked: refused rather than let
  // through.
  if (!query.Begin(grid, cell.x, cell.y, offsets, kTypeConflictRange)) return false;
  while (SEntity* other = query.Next()) {
    const SEntityType* otherType = other->pType;
    if (otherType == nullptr) continue;
    if (keepsOff && HasNearResource(otherType)) return false;
    // The same rule from the other side: a new resource must not come within range of a flagged
    // type already standing there.
    if (isResource && (otherType->dwFlags & kTypeFlagKeepsOffResources) != 0) return false;
  }
  return true;
}

// The single-cell form of the test, without margin or wall post rules. g_bForcePlace lifts the
// conflict half of it; the cell must be free for the layer all the same.
bool CEditorWorld::CanStandOn(const DimensionGrid* grid, const CellPos& cell, WORD typeIndex, BYTE owner) const {
  if (grid == nullptr) return false;
  const SEntityType* type = GetEditorPlayerEntityType(owner, typeIndex);
  if (type == nullptr) return false;
  const BYTE layer = type->cTerrainIndex == 1 ? kEditorAirLayer : 0;
  return grid->IsCellFreeForLayer(cell.x, cell.y, layer) && CheckTypeConflicts(grid, cell, typeIndex, owner, nullptr);
}

// Walks the entities registered in the cell and takes the first one of this owner whose area box
// is a segment longer than kEditorWallPostMinValue. Entities without a box are passed over.
SEntity* CEditorWorld::FindWallPostAt(const DimensionGrid* grid, LONG x, LONG z, BYTE owner) const {
  if (grid == nullptr || !grid->IsOnGrid(x, z)) return nullptr;
  for (SCellNode* node = grid->GetCellHead(x, z); node != nullptr; node = node->pNext) {
    SEntity* entity = node->pEntity;
    if (entity == nullptr || entity->Owner != owner) continue;
    const CEntityAreaBox* box = GetAreaBox(entity);
    if (box != nullptr && box->ucKind == CEntityAreaBox::KIND_SEGMENT && box->fLength > kEditorWallPostMinValue)
      return entity;
  }
  return nullptr;
}

// Proposes a number without reserving it, so two calls in a row give the same one. With the
// counter at 40 and above at 100 it tries 101, then 102 if 101 is taken. Zero is skipped if the
// number wraps round.
DWORD CEditorWorld::NextFreeUniqueNumber(DWORD above) const {
  DWORD number = (above > m_dwUniqueCounter ? above : m_dwUniqueCounter) + 1;
  while (number == 0 || FindById(number) != nullptr) ++number;
  return number;
}

// Gives an entity another unique number while its slot stays the same. Zero and a number held by
// another entity are refused. Setting the present number succeeds without calling the hook.
bool CEditorWorld::SetEntityId(SEntity* entity, DWORD uqId) {
  if (!IsInUse(entity) || uqId == 0) return false;
  if (entity->Id.uqId == uqId) return true;
  if (FindById(uqId) != nullptr) return false;
  const EntityId old = entity->Id;
  entity->Id.uqId = uqId;
  // Keeps later automatic numbers clear of this one: with the counter at 10, setting 50 makes the
  // next new entity 51.
  if (uqId > m_dwUniqueCounter) m_dwUniqueCounter = uqId;
  // The visual entity is found by the new id from now on.
  if (auto* visual = static_cast<CW3Entity*>(entity->pVisual)) {
    if (W3EntityIdMap* map = g_W3EntityControl.GetIdMap()) {
      // The old entry is removed only if it still leads to this visual, as it could belong to
      // another.
      if (map->Lookup(old) == visual) map->Remove(old);
      visual->m_Id = entity->Id;
      map->Insert(entity->Id, visual);
    }
  }
  // A map names its dimension by its id, and so do the entities on it.
  if (DimensionGrid* own = m_OwnGrids[entity->Id.wId].get(); own != nullptr && own->GetMap() != nullptr) {
    own->GetMap()->m_eidOwn = entity->Id;
    for (DWORD slot = 0; slot <= m_dwHighestSlot; ++slot)
      if (m_Nodes[slot].used && m_pTable[slot].mpPos.eidMap.SameEntity(old)) m_pTable[slot].mpPos.eidMap = entity->Id;
  }
  // Called last, so the listener finds the table, visual map and map links already on the new id
  // and receives the old one to match against its own data.
  if (g_pfnEditorEntityIdChanged != nullptr) g_pfnEditorEntityIdChanged(entity, old);
  return true;
}

// Changes just the type index and pointer. Hit points, layer, name, kind, footprint and visuals
// stay as they are.
bool CEditorWorld::SetEntityType(SEntity* entity, WORD typeIndex) {
  if (!IsInUse(entity)) return false;
  SEntityType* type = GetEditorPlayerEntityType(entity->Owner, typeIndex);
  if (type == nullptr) return false;
  entity->wTypeIndex = typeIndex;
  entity->pType = type;
  return true;
}

// Takes the height of the ground, not of the entity: a flyer over ground at 2 with a flying height
// of 5 ends at 7. Passing back an fpPos.z read earlier would add the flying height a second time.
void CEditorWorld::SetEntityHeight(SEntity* entity, float height) {
  if (!IsInUse(entity)) return;
  if (entity->ucLayer == kEditorAirLayer && entity->pType != nullptr) height += entity->pType->fFlyHeight;
  entity->fpPos.z = height;
  entity->fpCenterPos.z = height;
}

// Moves the entity within the grid it is on, keeping its footprint; without a grid the position is
// taken unchecked. A refusal at the margin changes nothing. When Register refuses, the entity is
// taken off the grid's cells and its position fields keep their old values.
bool CEditorWorld::SetEntityPosition(SEntity* entity, const Vec3& position) {
  if (!IsInUse(entity)) return false;
  DimensionGrid* grid = m_EntityGrids[entity->Id.wId];
  const std::vector<CellPos>* registered = grid != nullptr ? grid->GetOffsets(entity) : nullptr;
  // Copied, because the pointer leads into the grid's own data, which the registration below may
  // change.
  const std::vector<CellPos> offsets = registered != nullptr ? *registered : FootprintOrCell(nullptr);
  const CellPos anchor = position.ToCell();
  if (grid != nullptr) {
    if (!FootprintInsideMargin(*grid, anchor, offsets)) return false;
    if (!grid->Register(entity, anchor, offsets)) {
      grid->Unregister(entity);
      return false;
    }
  }
  entity->spPos = anchor;
  entity->fpPos = position;
  const Vec3 half = HalfFootprint(offsets);
  entity->fpCenterPos = {position.x + half.x, position.y + half.y, position.z};
  return true;
}

// Turns the entity and, if it has a rotating footprint and a grid, registers the turned cells in
// place of the old. False for an entity in use means that the turned footprint was refused; the
// new facing is kept even then.
bool CEditorWorld::SetEntityFacing(SEntity* entity, float facing) {
  if (!IsInUse(entity)) return false;
  entity->Dir = NormalizeEditorFacing(facing);
  const SRotatingFootprint& rotating = m_Rotating[entity->Id.wId];
  DimensionGrid* grid = m_EntityGrids[entity->Id.wId];
  if (!rotating.used || grid == nullptr) return true;
  const CellPos* anchor = grid->GetAnchor(entity);
  // Taken by value, since the anchor pointer belongs to the registration that is dropped two lines
  // further on.
  const CellPos at = anchor != nullptr ? *anchor : entity->spPos;
  const std::vector<CellPos> offsets = MakeRotatedFootprint(rotating.width, rotating.depth, rotating.round, entity->Dir);
  grid->Unregister(entity);
  return grid->Register(entity, at, offsets);
}

// Stores the size and applies it at once through the present facing. Without a grid it is just
// stored and takes effect on a turn made once the entity has a grid.
bool CEditorWorld::SetRotatingFootprint(SEntity* entity, float width, float depth, bool round) {
  if (!IsInUse(entity)) return false;
  m_Rotating[entity->Id.wId] = {width, depth, round, true};
  return SetEntityFacing(entity, entity->Dir);
}

bool CEditorWorld::HasRotatingFootprint(const SEntity* entity) const {
  return IsInUse(entity) && m_Rotating[entity->Id.wId].used;
}

// Tests the middle of every cell around the anchor against the turned shape and collects those
// inside. A 4 by 2 box at facing 0 gives dx -2 to 1 and dz -1 to 0, eight cells; at 90 the two
// extents change places. A round shape uses width as its diameter, and depth only widens the
// search.
std::vector<CellPos> MakeRotatedFootprint(float width, float depth, bool round, float facing) {
  const float halfW = width / 2.0f, halfD = depth / 2.0f;
  const float radians = facing * 3.14159265f / 180.0f;
  const float c = std::cos(radians), s = std::sin(radians);
  // Half the diagonal, rounded up, plus one cell, so no turn can leave the searched square: for 4
  // by 2 that is 2.24, then 3, then 4.
  const LONG reach = static_cast<LONG>(std::ceil(std::sqrt(halfW * halfW + halfD * halfD))) + 1;
  std::vector<CellPos> cells;
  for (LONG dz = -reach; dz <= reach; ++dz)
    for (LONG dx = -reach; dx <= reach; ++dx) {
      // The cell's middle in the footprint's own axes; boxes are half open
      // so that an even size covers that many cells.
      const float px = static_cast<float>(dx) + 0.5f, pz = static_cast<float>(dz) + 0.5f;
      const float u = px * c + pz * s, v = -px * s + pz * c;
      // Absorbs the rounding of sine and cosine, so a middle exactly on the lower edge counts and
      // one on the upper edge does not. A width of 3 takes the middles -1.5, -0.5 and 0.5 but not
      // 1.5.
      const float e = 1e-4f;
      const bool inside = round ? u * u + v * v < halfW * halfW + e
                                : u >= -halfW - e && u < halfW - e && v >= -halfD - e && v < halfD - e;
      if (!inside) continue;
      CellPos cell;
      cell.x = static_cast<SHORT>(dx);
      cell.y = static_cast<SHORT>(dz);
      cells.push_back(cell);
    }
  // A shape too thin to hold any cell's middle, such as 0.5 by 0.5, still takes one cell.
  if (cells.empty()) cells.emplace_back();
  return cells;
}

namespace {

// Cells off the map, and all cells of a map without summaries, read as 0.
float CellHeightOrZero(const CMap& map, LONG x, LONG z) {
  if (x < 0 || z < 0 || x >= map.m_iWidth || z >= map.m_iHeight || map.m_pCellSummaries == nullptr) return 0.0f;
  return map.GetCellSummary(x, z)->fAvgHeight;
}

}  // namespace

// An empty shape gives kNoCellHeight. Cells off the map take part as 0, so a shape over cells at
// -3 and -2 that also reaches past the edge gives 0.
float MaxCellHeightUnderShape(const CMap& map, const CellPos& cell, const std::vector<CellPos>& shape) {
  float highest = kNoCellHeight;
  for (const CellPos& o : shape) highest = std::max(highest, CellHeightOrZero(map, cell.x + o.x, cell.y + o.y));
  return highest;
}

float MaxCellHeightInArea(const CMap& map, const CellPos& cell, const std::vector<CellPos>& area) {
  return MaxCellHeightUnderShape(map, cell, area);
}

// For an empty shape the height of the anchor cell stands in, so callers do not receive
// kNoCellHeight as a height.
float PlacementHeightUnderShape(const CMap& map, const CellPos& cell, const std::vector<CellPos>& shape) {
  const float highest = MaxCellHeightUnderShape(map, cell, shape);
  return highest == kNoCellHeight ? CellHeightOrZero(map, cell.x, cell.y) : highest;
}

// Tries every cell of the area as an anchor and skips those that are refused. Each test sees the
// entities already placed, so without forced placement a footprint two cells wide along a row of
// four free cells lands on the first and third.
int CEditorWorld::FillArea(DimensionGrid* grid, const CellPos& cell, const std::vector<CellPos>& area,
                           WORD typeIndex, BYTE owner, const std::vector<CellPos>* footprint, float facing) {
  int created = 0;
  for (const CellPos& offset : area) {
    CellPos at = cell;
    at.x = static_cast<SHORT>(cell.x + offset.x);
    at.y = static_cast<SHORT>(cell.y + offset.y);
    // Also catches a null grid, which is used without a test below.
    if (!CanPlace(grid, at, typeIndex, owner, footprint)) continue;
    // On its grid's map each entity stands at the highest cell under its
    // footprint (flying ones that far below their flying height).
    const CMap* map = grid->GetMap();
    const float height = map != nullptr ? PlacementHeightUnderShape(*map, at, FootprintOrCell(footprint)) : 0.0f;
    // Created at height 0, because SetEntityHeight then adds the flying height where one applies.
    SEntity* entity = CreateEntityAt(grid, at, typeIndex, owner, footprint, 0.0f, facing);
    if (entity == nullptr) continue;
    SetEntityHeight(entity, height);
    ++created;
  }
  return created;
}

// Removes whole entities, even if just one of their cells is this one. The head is read afresh on
// each pass because removal changes the cell's list. A record that is not this world's, or that
// the world keeps under another grid, is merely unregistered; every pass must take the head away
// or the loop would not end.
void CEditorWorld::RemoveAllInCell(DimensionGrid* grid, LONG x, LONG z) {
  if (grid == nullptr) return;
  while (SCellNode* head = grid->GetCellHead(x, z)) {
    SEntity* entity = head->pEntity;
    if (IsInUse(entity) && m_EntityGrids[entity->Id.wId] == grid)
      RemoveEntity(entity);
    else
      grid->Unregister(entity);
  }
}

void CEditorWorld::RemoveAllInArea(DimensionGrid* grid, const CellPos& cell, const std::vector<CellPos>& area) {
  for (const CellPos& offset : area) RemoveAllInCell(grid, cell.x + offset.x, cell.y + offset.y);
}

// Resizes the grid, shifts the surviving entities by dx and dz, and removes those that no longer
// fit. The result is the number lost.
int CEditorWorld::ResizeDimension(DimensionGrid* grid, LONG width, LONG height, LONG dx, LONG dz) {
  if (grid == nullptr) return 0;
  const std::vector<SEntity*> lost = grid->Resize(width, height, dx, dz);
  for (SEntity* entity : grid->GetRegistered()) {
    entity->spPos.x = static_cast<SHORT>(entity->spPos.x + dx);
    entity->spPos.y = static_cast<SHORT>(entity->spPos.y + dz);
    entity->fpPos.x += static_cast<float>(dx);
    entity->fpPos.y += static_cast<float>(dz);
    entity->fpCenterPos.x += static_cast<float>(dx);
    entity->fpCenterPos.y += static_cast<float>(dz);
    // A wall piece's record counts in half cells.
    if (CEntityAreaBox* box = GetAreaBox(entity)) {
      // With dx 3, an entity at x 10 goes to 13 and its box centre moves by 6.
      box->fpCenter.x += static_cast<float>(2 * dx);
      box->fpCenter.y += static_cast<float>(2 * dz);
    }
  }
  for (SEntity* entity : lost) {
    // The resize has already dropped these, so the pointer is cleared to keep RemoveEntity from
    // unregistering them again.
    if (IsInUse(entity)) m_EntityGrids[entity->Id.wId] = nullptr;
    RemoveEntity(entity);
  }
  return static_cast<int>(lost.size());
}

// Creates an entity as recorded, without the placement rules; TryCreateEntity asks them first. A
// number of 0 in the record means a new one is given, and a number already in use is refused.
bool CEditorWorld::CreateEntityFromRecord(const SEditorCreationRecord& record) {
  if (m_pTable == nullptr) return false;
  if (record.uqId != 0) {
    if (FindById(record.uqId) != nullptr || m_FreeList.head == nullptr) return false;
    const SSlotNode* free = reinterpret_cast<const SSlotNode*>(m_FreeList.head);
    // Reserves the slot that would be next anyway, so that AllocEntity uses the recorded number.
    // The kind can be 0 because CreateEntity sets it from the type.
    m_Pending = {0, free->slot, record.uqId};
  }
  const float height = record.worldPos != nullptr ? record.worldPos->z : 0.0f;
  SEntity* entity = CreateEntityAt(record.grid, record.cell, record.typeIndex, record.owner, record.footprint, height,
                                   record.facing, record.variant);
  // CreateEntityAt can fail before AllocEntity takes the reservation; left in place, it would go
  // to the next entity created.
  m_Pending = SEditorPendingId();
  if (entity == nullptr) return false;
  if (!record.variantName.empty()) SetEntityVariantName(entity, record.variantName);
  if (record.uqId > m_dwUniqueCounter) m_dwUniqueCounter = record.uqId;
  if (record.worldPos != nullptr) {
    // CreateEntityAt put the entity on the cell's corner; this moves it to the exact point and
    // shifts the centre equally. For cell x 10 and a recorded x of 10.25, a centre at 11 becomes
    // 11.25. The registered cells do not change.
    const float dx = record.worldPos->x - entity->fpPos.x, dy = record.worldPos->y - entity->fpPos.y;
    entity->fpPos = *record.worldPos;
    entity->fpCenterPos = {entity->fpCenterPos.x + dx, entity->fpCenterPos.y + dy, record.worldPos->z};
  }
  if (record.out != nullptr) *record.out = entity;
  return true;
}

bool CEditorWorld::TryCreateEntity(const SEditorCreationRecord& record) {
  if (!CanPlace(record.grid, record.cell, record.typeIndex, record.owner, record.footprint)) return false;
  return CreateEntityFromRecord(record);
}

// The grid is made first and held by a unique pointer, so it is freed by itself if no entity can
// be had. The entity then owns it through its slot.
SEntity* CEditorWorld::CreateMapDimension(LONG width, LONG height) {
  if (width <= 0 || height <= 0) return nullptr;
  std::unique_ptr<DimensionGrid> grid(new (std::nothrow) DimensionGrid(width, height));
  if (grid == nullptr) return nullptr;
  SEntity* entity = CreateEntity(nullptr, kEditorDimensionEntityType, kEditorNeutralOwner, 0, 0.0f);
  if (entity == nullptr) return nullptr;
  entity->Id.kind = kEditorDimensionKind;
  m_OwnGrids[entity->Id.wId] = std::move(grid);
  return entity;
}

// Makes a dimension of the map's size and ties the two together. With keepId the map keeps its
// number, otherwise it takes the dimension's unique number. SetMap comes last because it passes
// that number on.
SEntity* CEditorWorld::CreateMapDimension(CMap* map, bool keepId) {
  if (map == nullptr) return nullptr;
  SEntity* entity = CreateMapDimension(map->m_iWidth, map->m_iHeight);
  if (entity == nullptr) return nullptr;
  map->m_eidOwn = entity->Id;
  if (!keepId) map->m_dwMapId = entity->Id.uqId;
  m_OwnGrids[entity->Id.wId]->SetMap(map, map->m_dwMapId);
  return entity;
}

DimensionGrid* CEditorWorld::GetDimensionGrid(const SEntity* dimension) const {
  return IsInUse(dimension) ? m_OwnGrids[dimension->Id.wId].get() : nullptr;
}

// Removes an entity with everything on its grid, the contents first, calling itself for entities
// that carry grids too.
void CEditorWorld::RemoveEntityDeep(SEntity* entity) {
  if (!IsInUse(entity)) return;
  if (DimensionGrid* grid = GetDimensionGrid(entity)) {
    // Entities of the grid may carry grids of their own: repeat until the
    // grid holds nothing.
    for (;;) {
      // A copy, since removals change the grid's own list. An entity in it may be gone by its
      // turn, hence the test of each one.
      const std::vector<SEntity*> standing = grid->GetRegistered();
      if (standing.empty()) break;
      for (SEntity* e : standing) {
        if (IsInUse(e))
          RemoveEntityDeep(e);
        else
          grid->Unregister(e);
      }
    }
    // Catches entities that still name this grid without being registered on it, as after a
    // refused move, before the grid is destroyed.
    for (DWORD slot = 0; slot <= m_dwHighestSlot; ++slot)
      if (m_Nodes[slot].used && m_EntityGrids[slot] == grid) m_EntityGrids[slot] = nullptr;
  }
  RemoveEntity(entity);
}

// Removing one dimension may take others with it and lower the highest slot, so both are tested
// afresh for each slot.
void CEditorWorld::RemoveAllDimensions() {
  for (DWORD slot = 0; slot <= m_dwHighestSlot; ++slot)
    if (m_Nodes[slot].used && m_OwnGrids[slot] != nullptr) RemoveEntityDeep(&m_pTable[slot]);
}

// Adds to the world as it stands, without a Reset. Names are resolved once the whole list is read,
// and the reader's result is returned unchanged.
int CEditorWorld::Load(IEditorEntityListIO& io, const std::vector<BYTE>& kept) {
  if (m_pTable == nullptr) return kEditorWorldOutOfMemory;
  if (kept.empty()) return 0;
  const int read = io.ReadEntityList(*this, kept);
  ResolveVariantsByName();
  return read;
}

int CEditorWorld::SaveToStream(IEditorEntityListIO& io, std::vector<BYTE>& stream) const {
  return io.WriteEntityList(*this, stream);
}

// Stores a copy and replaces any earlier box, so a pointer obtained from GetAreaBox before the
// call is no longer valid.
void CEditorWorld::SetAreaBox(SEntity* entity, const CEntityAreaBox& box) {
  if (IsInUse(entity)) m_AreaBoxes[entity->Id.wId] = std::make_unique<CEntityAreaBox>(box);
}

CEntityAreaBox* CEditorWorld::GetAreaBox(const SEntity* entity) const {
  return IsInUse(entity) ? m_AreaBoxes[entity->Id.wId].get() : nullptr;
}

DimensionGrid* CEditorWorld::GetEntityGrid(const SEntity* entity) const {
  return IsInUse(entity) ? m_EntityGrids[entity->Id.wId] : nullptr;
}

std::vector<EntityId> CEditorWorld::GetChildLinks(const SEntity* parent) const {
  std::vector<EntityId> links;
  if (parent == nullptr) return links;
  for (const CEntityListNode* node = parent->ListA.GetHead(); node != nullptr; node = CEntityList::NextOf(node))
    links.push_back(node->m_Id);
  return links;
}

// Replaces the whole list. The ids are stored without checking that such entities exist.
void CEditorWorld::SetChildLinks(SEntity* parent, const std::vector<EntityId>& links) {
  if (parent == nullptr) return;
  parent->ListA.Clear();
  for (const EntityId& link : links) parent->ListA.AddId(link);
}

SEntity* CEditorWorld::GetAt(DWORD slot) const {
  if (m_pTable == nullptr || slot >= kEntityTableSize || !m_Nodes[slot].used) return nullptr;
  return &m_pTable[slot];
}

// A linear search up to the highest used slot. Zero finds nothing.
SEntity* CEditorWorld::FindById(DWORD uqId) const {
  if (m_pTable == nullptr || uqId == 0) return nullptr;
  for (DWORD slot = 0; slot <= m_dwHighestSlot; ++slot)
    if (m_Nodes[slot].used && m_pTable[slot].Id.uqId == uqId) return &m_pTable[slot];
  return nullptr;
}

// Nothing here keeps these keys unique; among equals the lowest slot wins.
SEntity* CEditorWorld::FindByKey(DWORD key) const {
  if (m_pTable == nullptr || key == 0) return nullptr;
  for (DWORD slot = 0; slot <= m_dwHighestSlot; ++slot)
    if (m_Nodes[slot].used && m_pTable[slot].dwScenarioId == key) return &m_pTable[slot];
  return nullptr;
}

CEditorWorldHolder::CEditorWorldHolder() { ++g_iEditorHolderCount; }

CEditorWorldHolder::~CEditorWorldHolder() {
  Release();
  --g_iEditorHolderCount;
}

// The world is made current before Init, so code reached from there finds it through the globals.
// The table does not exist until Init has run, so the second call is what publishes it. On failure
// the holder ends up empty.
int CEditorWorldHolder::Create(bool seedRandom) {
  Release();
  m_pWorld = new (std::nothrow) CEditorWorld();
  if (m_pWorld == nullptr) return kEditorWorldOutOfMemory;
  MakeCurrent();
  const int result = m_pWorld->Init(seedRandom);
  if (result != 0) {
    Release();
    return result;
  }
  MakeCurrent();
  return 0;
}

// A holder without a world can be made current too; the world and table globals are then null.
void CEditorWorldHolder::MakeCurrent() {
  if (m_pWorld != nullptr) InstallEditorGridAccess();
  g_pCurrentWorldHolder = this;
  g_pEditorWorld = m_pWorld;
  g_pEntityTable = m_pWorld != nullptr ? m_pWorld->GetTable() : nullptr;
}

// The globals are cleared only if this holder is the current one, so releasing another leaves the
// current world in place. No other holder takes over by itself.
void CEditorWorldHolder::Release() {
  if (m_pWorld != nullptr) {
    m_pWorld->Release();
    delete m_pWorld;
    m_pWorld = nullptr;
  }
  if (g_pCurrentWorldHolder == this) {
    RemoveEditorGridAccess();
    g_pCurrentWorldHolder = nullptr;
    g_pEditorWorld = nullptr;
    g_pEntityTable = nullptr;
  }
}

int GetEditorWorldHolderCount() { return g_iEditorHolderCount; }

// Reads the current world and its highest slot on each call, so entities may be removed during a
// walk. One created in a slot already passed is not visited.
SEntity* CEditorSlotIterator::Next() {
  if (g_pEditorWorld == nullptr || g_pEditorWorld->GetTable() == nullptr) return nullptr;
  SEntity* table = g_pEditorWorld->GetTable();
  while (m_dwSlot <= g_pEditorWorld->GetHighestSlot()) {
    const DWORD slot = m_dwSlot++;
    SEntity* e = &table[slot];
    if (e->Id.uqId == 0 || e->Id.wId >= kEntityTableSize) continue;
    // A record counts when its id names the very slot it lies in.
    if (table[e->Id.wId].Id.uqId != e->Id.uqId || e->Id.wId != slot) continue;
    if (m_pFilter == nullptr || e->pWorldPlace == m_pFilter) return e;
  }
  return nullptr;
}
