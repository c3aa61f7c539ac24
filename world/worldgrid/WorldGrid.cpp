/*
 * Holds the grids of a level and the queries on them: entity chains per cell, lists of entities
 * per block of 16 cells, item chains on a coarser grid, and the heights at which things stand.
 * Each world enters a shared list when its constructor succeeds and leaves it as its destructor
 * begins, and that list decides whether a world pointer is still live. Chains are intrusive, so
 * linking and unlinking only rewrite pointers in nodes that others own. Height queries combine the
 * map's vertices with the entities found in the cell chains.
 */
#include "world/worldgrid/WorldGrid.h"

#include <algorithm>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/EntityList.h"
#include "world/map/Map.h"
#include "world/math/WorldStream.h"
#include "world/attributes/control/Controllers.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/ShapeIterator.h"
#include "world/worldgrid/OnWorld.h"

// The node's old links are overwritten, so it must not be in a chain when it is added.
void SCellChain::AddTail(SCellNode* node) {
  node->pNext = nullptr;
  node->pPrev = pTail;
  if (pTail) {
    pTail->pNext = node;
  } else {
    pHead = node;
  }
  pTail = node;
}

void SCellChain::AddHead(SCellNode* node) {
  node->pPrev = nullptr;
  node->pNext = pHead;
  if (pHead) {
    pHead->pPrev = node;
  } else {
    pTail = node;
  }
  pHead = node;
}

// The node must be in this very chain. A null pPrev or pNext is taken to mean head or tail, so a
// node that is not linked at all would set both ends to null and drop the whole chain.
void SCellChain::Remove(SCellNode* node) {
  if (node->pPrev) {
    node->pPrev->pNext = node->pNext;
  } else {
    pHead = node->pNext;
  }
  if (node->pNext) {
    node->pNext->pPrev = node->pPrev;
  } else {
    pTail = node->pPrev;
  }
  node->pNext = node->pPrev = nullptr;
}

namespace {

// The radius of the block walk: 2.0 plus 0.5 - 1/2046, rounded.
constexpr int kBlockRadius = 2;

bool HasSquareBase(const SEntity* e) { return e->apData[ED_SQUAREBASE] != nullptr; }

}  // namespace

namespace {
// The worlds in the order they were made (the World controller's walk).
std::vector<CWorldAttribute*>& Worlds() {
  static std::vector<CWorldAttribute*> worlds;
  return worlds;
}
}  // namespace

const std::vector<CWorldAttribute*>& GetWorldAttributes() { return Worlds(); }

// Compares addresses and never reads through the pointer, so it can be asked about a world that
// has already been deleted.
bool IsLiveWorld(const CWorldAttribute* world) {
  return world && std::find(Worlds().begin(), Worlds().end(), world) != Worlds().end();
}

// Matches by the address of the record embedded in each world; a copy of a record finds nothing.
CWorldAttribute* CWorldAttribute::FromWorldRecord(const SWorld* record) {
  if (record == nullptr) return nullptr;
  for (CWorldAttribute* world : Worlds())
    if (&world->m_World == record) return world;
  return nullptr;
}

SWorld* GetEntityLevelWorld(const SEntity* entity) {
  CWorldAttribute* world = entity != nullptr ? GetEntityWorld(entity) : nullptr;
  return IsLiveWorld(world) ? world->GetWorldRecord() : nullptr;
}

// Both sides must be positive multiples of kBlockSize, or it throws before the world is listed.
// Cells are 2.0 units wide, so 128 cells give a world width of 256.0.
CWorldAttribute::CWorldAttribute(SEntity* mapEntity, LONG width, LONG height) {
  if (width <= 0 || height <= 0 || width % kBlockSize != 0 || height % kBlockSize != 0)
    throw CXxxException(XXX_E_BADFORMAT);
  m_lWidth = width;
  m_lHeight = height;
  m_lCellCount = width * height;
  m_fWorldWidth = static_cast<float>(width) * 2.0f;
  m_fWorldHeight = static_cast<float>(height) * 2.0f;
  m_pMapEntity = mapEntity;
  if (mapEntity) m_eidMap = mapEntity->Id;
  m_World.eidBaseMap = m_eidMap;
  m_Chains.resize(static_cast<size_t>(m_lCellCount));
  m_TargetingCache.pWorld = this;
  m_TargetingCache.iColumns = width / 4;
  m_TargetingCache.iRows = height / 4;
  m_TargetingCache.iCount = m_TargetingCache.iColumns * m_TargetingCache.iRows;
  m_SecondCells.assign(static_cast<size_t>(m_lCellCount), 0u);
  m_lRowColumns = width / kRowGridCellSize;
  m_lRowRows = height / kRowGridCellSize;
  m_RowChains.resize(static_cast<size_t>(m_lRowColumns * m_lRowRows));
  m_lItemColumns = width / kItemGridCellSize + 1;
  m_lItemRows = height / kItemGridCellSize + 1;
  m_ItemHeads.assign(static_cast<size_t>(m_lItemColumns * m_lItemRows), nullptr);
  m_lHalfColumns = width / 2 + 1;
  m_lHalfRows = height / 2 + 1;
  m_lHalfPlayers = kPlayerSlotCount;
  m_HalfMatrix.assign(static_cast<size_t>(m_lHalfPlayers), std::vector<BYTE>(static_cast<size_t>(m_lHalfPlayers), 0));
  // Comes last, so walkers of the list meet only worlds whose grids have their full size.
  Worlds().push_back(this);
}

// Leaves the list first, so IsLiveWorld already answers false while entities and items are being
// detached.
CWorldAttribute::~CWorldAttribute() {
  std::erase(Worlds(), this);
  // Entities still standing here lose their registration with the grid.
  for (SCellChain& chain : m_Chains) {
    while (SCellNode* node = chain.pHead) {
      if (SEntity* entity = GetOnWorld(node->pEntity) ? node->pEntity : nullptr) {
        CAOnWorld::RemoveFromCells(entity);
        // The loop ends only when the head is gone, so a node that RemoveFromCells left at the
        // head is unlinked here.
        if (chain.pHead == node) chain.Remove(node);
        if (entity->pWorldPlace == this) entity->pWorldPlace = nullptr;
        GetOnWorld(entity)->m_pWorld = nullptr;
      } else {
        chain.Remove(node);
      }
    }
  }
  // Items still linked forget this world; nodes still in the chains are
  // owned by their entities and simply dropped with the heads.
  for (SGridItem* head : m_ItemHeads) {
    for (SGridItem* item = head; item;) {
      SGridItem* next = item->pNext;
      item->pNext = item->pPrev = nullptr;
      item->pWorld = nullptr;
      item = next;
    }
  }
}

void CWorldAttribute::Serialize(CWorldStream& stream) { stream.SerializeU32(m_dwSavedWord); }

CEntityList* CWorldAttribute::GetBlock(LONG column, LONG row) {
  if (m_BlockLists.empty() || column < 0 || row < 0 || column >= GetBlockColumns() || row >= GetBlockRows())
    return nullptr;
  return m_BlockLists[static_cast<size_t>(column + row * GetBlockColumns())].get();
}

// The low word is x and the high word y, both signed: 0x00200011 is cell (17, 32), block (1, 2).
// Division truncates toward zero, so cells -15 to -1 also map to block 0, while -16 gives block -1
// and null.
CEntityList* CWorldAttribute::GetBlockList(DWORD packedCell) {
  const LONG x = static_cast<SHORT>(packedCell & 0xFFFFu);
  const LONG y = static_cast<SHORT>(packedCell >> 16);
  return GetBlock(x / 16, y / 16);
}

// Visits the blocks around the entity's centre, worked out afresh from its current cell and its
// type's offsets. With x 30 and an offset of 1.5, the offset truncates to 1 and 31 / 16 gives
// column 1. The visitor may be handed null, so it has to check.
template <typename F>
void CWorldAttribute::ForEachBlockOf(SEntity* entity, F&& visit) {
  const CellPos cell = entity->mpPos.GetCell();
  LONG offsetX = 0;
  LONG offsetY = 0;
  if (entity->pType && entity->pType->OnWorldShell) {
    offsetX = static_cast<LONG>(entity->pType->OnWorldShell->fpCenterOffsetX);
    offsetY = static_cast<LONG>(entity->pType->OnWorldShell->fpCenterOffsetZ);
  }
  // Truncation toward zero: a cell a little left of the world is block 0.
  const LONG bx = (cell.x + offsetX) / 16;
  const LONG by = (cell.y + offsetY) / 16;
  // The clip is counted in blocks here, not in cells.
  const LONG clip[4] = {0, 0, GetBlockColumns(), GetBlockRows()};
  CShapeIterator it;
  it.Init(nullptr, static_cast<SHORT>(bx), static_cast<SHORT>(by), 0, FindGridShape(0), kBlockRadius, clip);
  CellPos block;
  bool any = false;
  while (it.Next(&block)) {
    any = true;
    visit(GetBlock(block.x, block.y));
  }
  // Without a range vector the entity still lands in its own block.
  if (!any) {
    if (CEntityList* list = GetBlock(bx, by)) visit(list);
  }
}

// The m_bInBlocks flag makes a second call do nothing, so an entity is not entered twice. The
// lists are made on the first entry; until then GetBlock returns null.
void CWorldAttribute::AddToBlockLists(SEntity* entity) {
  COnWorldAttribute* onWorld = GetOnWorld(entity);
  if (!onWorld || onWorld->m_bInBlocks) return;
  onWorld->m_bInBlocks = 1;
  if (m_BlockLists.empty()) {
    const size_t count = static_cast<size_t>(GetBlockColumns() * GetBlockRows());
    m_BlockLists.reserve(count);
    for (size_t i = 0; i < count; ++i) m_BlockLists.push_back(std::make_unique<CEntityList>());
  }
  ForEachBlockOf(entity, [entity](CEntityList* list) {
    if (list) list->AddEntity(entity);
  });
}

// The blocks are found from the entity's position at this moment, not from a stored one. Call it
// before the entity moves or changes type, or it is taken out of the wrong lists and stays in the
// old ones.
void CWorldAttribute::RemoveFromBlockLists(SEntity* entity) {
  COnWorldAttribute* onWorld = GetOnWorld(entity);
  if (!onWorld || !onWorld->m_bInBlocks) return;
  onWorld->m_bInBlocks = 0;
  if (m_BlockLists.empty()) return;
  ForEachBlockOf(entity, [entity](CEntityList* list) {
    if (list) list->RemoveEntity(entity);
  });
}

// A cell outside the world returns before the unlink, so the item then keeps its earlier place.
// Otherwise it leaves its old chain, possibly in another world, and becomes the head of the new
// one.
void CWorldAttribute::LinkItem(CWorldAttribute* world, DWORD packedCell, DWORD value, SGridItem* item) {
  if (!world || !item) return;
  const LONG x = static_cast<SHORT>(packedCell & 0xFFFFu);
  const LONG y = static_cast<SHORT>(packedCell >> 16);
  if (!world->IsInside(x, y)) return;
  if (item->pWorld) UnlinkItem(item);
  SGridItem*& head = world->m_ItemHeads[static_cast<size_t>(GridFloorDiv(x, kItemGridCellSize) +
                                                           GridFloorDiv(y, kItemGridCellSize) * world->m_lItemColumns)];
  item->pPrev = nullptr;
  item->pNext = head;
  if (head) head->pPrev = item;
  head = item;
  item->pWorld = world;
  item->sX = static_cast<SHORT>(x);
  item->sY = static_cast<SHORT>(y);
  item->dwValue = value;
}

void CWorldAttribute::LinkItemAtPos(CWorldAttribute* world, const Vec3& position, SGridItem* item) {
  const CellPos cell = position.ToCell();
  LinkItem(world, PackCell(cell.x, cell.y), static_cast<DWORD>(static_cast<LONG>(cell.level)), item);
}

// The chain head is found from the stored sX and sY, so these must not change while the item is
// linked. Clearing pWorld marks it as free and makes a repeated call harmless.
void CWorldAttribute::UnlinkItem(SGridItem* item) {
  if (!item || !item->pWorld) return;
  CWorldAttribute* world = item->pWorld;
  if (item->pPrev) {
    item->pPrev->pNext = item->pNext;
  } else {
    world->m_ItemHeads[static_cast<size_t>(GridFloorDiv(item->sX, kItemGridCellSize) +
                                           GridFloorDiv(item->sY, kItemGridCellSize) * world->m_lItemColumns)] =
        item->pNext;
  }
  if (item->pNext) item->pNext->pPrev = item->pPrev;
  item->pNext = item->pPrev = nullptr;
  item->pWorld = nullptr;
  item->sX = item->sY = 0;
}

// The higher of the map's vertex and the tops of the standing entities in the cell, or -9999 when
// there is neither. The caller must have checked that the cell is inside the world, since the
// chain is indexed without a test.
float CWorldAttribute::CellStackHeight(LONG x, LONG y) {
  float height = -9999.0f;
  if (const CMap* map = GetPlacementMap(this)) {
    // The upper bounds are inclusive because vertices are the corners of cells, one more per side
    // than there are cells.
    if (map->m_pVertices && x >= 0 && y >= 0 && x <= map->m_iWidth && y <= map->m_iHeight)
      height = map->GetVertex(x, y)->fHeight;
  }
  for (SCellNode* node = Chain(x, y).pHead; node; node = node->pNext) {
    const SEntity* e = node->pEntity;
    // Counts only kind 3 entities on layer 0 that have a square base, cannot move and are not
    // inside an area.
    if (!e || e->Id.kind != 3 || e->pEntityArea || e->apData[ED_MOVE] || !HasSquareBase(e) || e->ucLayer != 0)
      continue;
    if (e->pType && (e->pType->dwFlags & kTypeFlagCliff)) continue;
    // A centre at z 3.0 gives a top of 5.0, or 3.0 when the entity has ED_ONSHELTER data.
    const float top = e->fpCenterPos.z + (e->apData[ED_ONSHELTER] ? 0.0f : 2.0f);
    if (top > height) height = top;
  }
  return height;
}

// The highest stack under any cell of the shape. Cells outside the world are skipped, and if all
// of them are, the result stays -9999.
float CWorldAttribute::GetStackHeight(CWorldAttribute* world, const CellPos& cell, CGridShape* shape, int radius) {
  float best = -9999.0f;
  if (!world) return best;
  const LONG clip[4] = {0, 0, world->m_lWidth, world->m_lHeight};
  CShapeIterator it;
  it.Init(nullptr, cell.x, cell.y, cell.level, shape, radius, clip);
  CellPos c;
  bool any = false;
  while (it.Next(&c)) {
    any = true;
    if (!world->IsInside(c.x, c.y)) continue;
    const float h = world->CellStackHeight(c.x, c.y);
    if (h > best) best = h;
  }
  // A shape without offsets still stands on its own cell.
  if (!any && world->IsInside(cell.x, cell.y)) best = world->CellStackHeight(cell.x, cell.y);
  return best;
}

float CWorldAttribute::GetCellStackHeight(CWorldAttribute* world, DWORD packedCell) {
  if (!world) return -9999.0f;
  const LONG x = static_cast<SHORT>(packedCell & 0xFFFFu);
  const LONG y = static_cast<SHORT>(packedCell >> 16);
  if (!world->IsInside(x, y)) return -9999.0f;
  return world->CellStackHeight(x, y);
}

// True when no obstacle in the cell under the position reaches above it; a top exactly at
// position.z does not block. Without a world, or outside it, nothing can block and the answer is
// true.
bool CWorldAttribute::IsAboveObstacles(CWorldAttribute* world, const Vec3& position) {
  if (!world) return true;
  CellPos cell;
  CellPosFromVec3(&cell, position);
  cell.Halve();
  if (!world->IsInside(cell.x, cell.y)) return true;
  const bool cliffsCount = IsMapFlag1(world);
  for (SCellNode* node = world->Chain(cell.x, cell.y).pHead; node; node = node->pNext) {
    const SEntity* e = node->pEntity;
    if (!e || e->Id.kind != 3 || !HasSquareBase(e)) continue;
    const SEntityType* type = e->pType;
    const bool cliff = type && (type->dwFlags & kTypeFlagCliff);
    if (cliff && !cliffsCount) continue;
    float top = e->fpCenterPos.z;
    // A non-zero air radius raises the obstacle by 100: a centre at z 4.0 then blocks positions
    // below 104.0.
    if (type && type->SquareBaseShell && type->SquareBaseShell->fAirRadius != 0.0f) top += 100.0f;
    if (cliff && type->OnWorldShell) top += type->OnWorldShell->fYCliffHack;
    if (top > position.z) return false;
  }
  return true;
}

bool CWorldAttribute::IsMapFlag1(CWorldAttribute* world) {
  const CMap* map = GetPlacementMap(world);
  return map && (map->m_dwFlags & kMapFlagBit1);
}

bool CWorldAttribute::IsMapFlag6(CWorldAttribute* world) {
  const CMap* map = GetPlacementMap(world);
  return map && (map->m_dwFlags & kMapFlagBit6);
}

// A world whose map cannot be found has neither flag and therefore counts as plain.
bool CWorldAttribute::IsPlainLevel(CWorldAttribute* world) { return !IsMapFlag1(world) && !IsMapFlag6(world); }

// The map entity is resolved from its id on every call, and a null result passes up through
// GetPlacementMap to the callers, which all test for it.
SOnShelterData* GetPlacementMapLayer(CWorldAttribute* world) {
  if (!world) return nullptr;
  SEntity* map = world->GetMapEntityId().Resolve();
  return map ? map->GetOnShelter() : nullptr;
}

CMap* GetPlacementMap(CWorldAttribute* world) {
  SOnShelterData* layer = GetPlacementMapLayer(world);
  return layer ? layer->pShelterMap : nullptr;
}

// Without a map the height is 0.0, not the -9999 that the stack queries use for no height.
float GetMapHeightAt(const CMap* map, const Vec3& position) { return map ? map->GetHeightAtVec(position, 0) : 0.0f; }
