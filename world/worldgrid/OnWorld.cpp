/*
 * Keeps an entity's position and its registration in the level's cell chains in step. The OnWorld
 * data own the chain nodes and remember which chains they were put in, so an entity can be taken
 * out after its position has changed. Placing methods write the position first and then register,
 * because the cells are worked out from the stored position. Changing the map takes the entity out
 * of the cells before the new map position is copied in. Ground height, saving and the centre
 * offset build on the same data.
 */
#include "world/worldgrid/OnWorld.h"

#include <algorithm>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gamedata/entities/EntityType.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/movement/SquareBase.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntitySave.h"
#include "world/map/Map.h"
#include "world/math/WorldIds.h"
#include "world/math/WorldStream.h"
#include "world/shapes/GridShape.h"

namespace {

// Even an entity without a footprint gets this many cell nodes, though it registers with one.
constexpr int kMinCellNodes = 4;
constexpr int kExtraRowNodes = 4;

CMap* MapOfMapEntity(const SEntity* mapEntity) {
  const SOnShelterData* shelter = mapEntity ? mapEntity->GetOnShelter() : nullptr;
  return shelter ? shelter->pShelterMap : nullptr;
}

CellPos HalvedCell(const Vec3& position) {
  CellPos cell;
  CellPosFromVec3(&cell, position);
  cell.Halve();
  return cell;
}

}  // namespace

// An id that resolves to no map entity, or to one without a shelter map, is invalid like a cell
// off the map.
bool IsMapPosValid(const MapPos& pos) {
  const CMap* map = MapOfMapEntity(pos.eidMap.Resolve());
  return map && pos.sp.x >= 0 && pos.sp.y >= 0 && pos.sp.x < map->m_iWidth && pos.sp.y < map->m_iHeight;
}

float GetMapPosHeight(const MapPos& pos) {
  const CMap* map = MapOfMapEntity(pos.eidMap.Resolve());
  return map && map->m_pVertices ? map->GetHeightAt(pos.fp.x, pos.fp.y, 0) : 0.0f;
}

CWorldAttribute* GetMapPosWorld(const MapPos& pos) {
  const SEntity* map = pos.eidMap.Resolve();
  return map ? static_cast<CWorldAttribute*>(map->apData[ED_WORLD]) : nullptr;
}

// All nodes are allocated here, from the footprint's size. The level's chains point into these
// vectors afterwards, so resizing them while the entity is registered would leave the chains with
// stale pointers.
COnWorldAttribute::COnWorldAttribute(SEntity* owner, CWorldAttribute* world) : m_pOwner(owner) {
  owner->pWorldPlace = world;
  const OnWorldShell* shell = owner->pType ? owner->pType->OnWorldShell.get() : nullptr;
  if (shell) m_fShellValue = shell->fRadius;
  m_pFootprint = GetEntityShape(owner, shell ? shell->cSizeId : 0, kFootprintWorld);
  // Entities of id kind 4 keep the initial height word and centre offset.
  if (owner->Id.kind != 4) {
    if (shell) m_fHeightWord = shell->fpCenterOffsetThird;
    if (m_pFootprint) {
      // Footprint cells are added to the halved cell, while positions count in full cells, hence
      // the factor: a centre of 1.5 gives an offset of 3.
      m_fCenterOffsetX = m_pFootprint->fCenterX * 2.0f;
      m_fCenterOffsetY = m_pFootprint->fCenterY * 2.0f;
    }
  }
  const LONG cells = m_pFootprint ? m_pFootprint->iNumCells : 1;
  m_CellNodes.resize(static_cast<size_t>(std::max<LONG>(cells, kMinCellNodes)));
  m_CellChainsUsed.assign(m_CellNodes.size(), nullptr);
  LONG rowCells = 1;
  if (m_pFootprint) {
    // A span shorter than one row cell can still cross a border and touch two of them, so the
    // quotient 0 must give 2. This bounds what AddToCells needs wherever the entity stands.
    const LONG columns = (m_pFootprint->iMaxX - m_pFootprint->iMinX) / kRowGridCellSize + 2;
    const LONG rows = (m_pFootprint->iMaxY - m_pFootprint->iMinY) / kRowGridCellSize + 2;
    rowCells = columns * rows;
  }
  m_RowNodes.resize(static_cast<size_t>(rowCells + kExtraRowNodes));
  for (size_t i = 0; i < m_CellNodes.size(); ++i) m_CellNodes[i] = {nullptr, nullptr, owner, static_cast<LONG>(i)};
  for (size_t i = 0; i < m_RowNodes.size(); ++i) m_RowNodes[i] = {nullptr, nullptr, owner, static_cast<LONG>(i)};
}

COnWorldAttribute::~COnWorldAttribute() {
  // RemoveFromCells finds the data through the entity's record, so it can work only while the
  // record still points here. DeleteOnWorldData clears the owner first, and then nothing is left
  // to do.
  if (m_pOwner && m_pOwner->apData[ED_ONWORLD] == this) CAOnWorld::RemoveFromCells(m_pOwner);
}

// Reading and writing share this sequence, so the order of the fields is the saved layout.
// Position and cell registration are not part of it.
void COnWorldAttribute::Serialize(CWorldStream& stream) {
  stream.SerializeFloat(m_fShellValue);
  for (BYTE& b : m_aAnimBytes) stream.SerializeU8(b);
  stream.SerializeU32(m_dwSpecialAnimStart);
  stream.SerializeU32(m_dwNoTargetCount);
  stream.SerializeU32(m_dwNoDrawCount);
  stream.SerializeU32(m_dwProtection);
  stream.SerializeU32(m_dwLastDamageFrame);
  CheckSavedPastFrame(stream, m_dwLastDamageFrame);
  stream.SerializeU32(m_dwLastHitTime);
}

void CAOnWorld::ReleaseEntityData(SEntity* entity) { DeleteOnWorldData(entity); }

void CAOnWorld::DeleteOnWorldData(SEntity* entity) {
  COnWorldAttribute* data = GetOnWorld(entity);
  if (!data) return;
  // Must come before the record's pointer is cleared, since the data are looked up through it.
  RemoveFromCells(entity);
  CWorldAttribute* world = GetEntityWorld(entity);
  // The entity may still name a world that is no longer live; its block lists are then left alone.
  if (IsLiveWorld(world)) world->RemoveFromBlockLists(entity);
  entity->apData[ED_ONWORLD] = nullptr;
  data->m_pOwner = nullptr;
  delete data;
}

void CAOnWorld::SerializeEntityData(SEntity* entity, CWorldStream& stream) {
  if (COnWorldAttribute* data = GetOnWorld(entity)) data->Serialize(stream);
}

void CAOnWorld::SerializeBlock(CWorldStream& stream, bool allEntities) {
  // The OnWorld data are no thinkers of the controller: its entries are the
  // entities that have them, in slot order.
  if (stream.IsWriting()) {
    SEntitySlotIterator entities(nullptr);
    while (SEntity* entity = entities.Next()) {
      COnWorldAttribute* data = GetOnWorld(entity);
      if (data == nullptr || (!allEntities && !IsSavedEntity(entity))) continue;
      EntityId id = entity->Id;
      SerializeEntityIdRaw(stream, id);
      data->Serialize(stream);
    }
    // The reader meets this padding after the last entry and stops at an id whose wId is 0.
    stream.SerializePadding(8);
    return;
  }
  for (;;) {
    EntityId id;
    id.Serialize(stream);
    if (id.wId == 0) return;
    SEntity* entity = id.GetRecord();
    COnWorldAttribute* data = entity != nullptr ? GetOnWorld(entity) : nullptr;
    // Loading fills data that exist already and creates none, so the entities and their OnWorld
    // data must be restored before this block is read.
    if (data == nullptr) throw CXxxException(XXX_E_BADFORMAT);
    data->Serialize(stream);
  }
}

// Gives null when the entity has data already, and leaves those as they are. The new data belong
// to the entity's record until DeleteOnWorldData, and the entity is in no cell until it is placed.
COnWorldAttribute* CAOnWorld::CreateOnWorldData(SEntity* entity, CWorldAttribute* world) {
  if (!entity || entity->apData[ED_ONWORLD]) return nullptr;
  COnWorldAttribute* data = new COnWorldAttribute(entity, world);
  entity->apData[ED_ONWORLD] = data;
  return data;
}

// Writes positions only; the caller brings the cell registration up to date. A null world keeps
// the entity's present one.
void CAOnWorld::SetPosition(SEntity* entity, const Vec3& position, CWorldAttribute* world, bool recomputeHeight) {
  if (world) entity->pWorldPlace = world;
  const COnWorldAttribute* data = GetOnWorld(entity);
  entity->fpPos = position;
  entity->fpCenterPos = position;
  if (data) {
    // With an offset of (3, 3) an entity at (10, 20) has its centre at (13, 23).
    entity->fpCenterPos.x += data->m_fCenterOffsetX;
    entity->fpCenterPos.y += data->m_fCenterOffsetY;
  }
  // GetGroundHeight samples at the centre, so the centre has to be set by now.
  if (recomputeHeight) {
    const float height = GetGroundHeight(entity);
    entity->fpPos.z = height;
    entity->fpCenterPos.z = height;
  }
  // A garrison host carries its occupants: they stand where it stands, on
  // their own ground.
  const GarrisonHostPart* host = g_pCAOnGarrison != nullptr ? g_pCAOnGarrison->GetHostPart(entity) : nullptr;
  if (host != nullptr && host->m_Garrisoner.GetCount() != 0)
    for (SEntity* occupant : host->LiveOccupants())
      if (occupant != entity) SetPosition(occupant, position, world, true);
}

namespace {

// The entity's cell registration follows its position: registered again
// when its halved cell differs from the registered one or when it is not
// registered. With a world given, also when it is registered in another
// world.
void FollowWithCells(SEntity* entity, CWorldAttribute* world) {
  COnWorldAttribute* data = GetOnWorld(entity);
  if (!data) return;
  const CellPos cell = HalvedCell(entity->fpPos);
  // Cells 20 and 21 both halve to 10, so a step between them keeps the registration. Removal comes
  // first because AddToCells does nothing for an entity that is still registered.
  if (cell.x != data->m_spRegistered.x || cell.y != data->m_spRegistered.y || !data->m_bInCells ||
      (world != nullptr && data->m_pWorld != nullptr && world != data->m_pWorld)) {
    CAOnWorld::RemoveFromCells(entity);
    CAOnWorld::AddToCells(entity);
  }
}

}  // namespace

void CAOnWorld::PlaceEntity(SEntity* entity, const Vec3& position, bool recomputeHeight, CWorldAttribute* world) {
  if (world) entity->pWorldPlace = world;
  SetPosition(entity, position, nullptr, recomputeHeight);
  // Without a world to compare, a change of world alone does not register the entity again;
  // RelocateEntity passes its world for that.
  FollowWithCells(entity, nullptr);
}

// The first placement registers the entity; every later one (a flier on its
// flight, a bullet launched again) moves the registration with it, so that
// range queries find the entity where it is and not where it started.
void CAOnWorld::RelocateEntity(SEntity* entity, const Vec3& position, CWorldAttribute* world) {
  if (world) entity->pWorldPlace = world;
  SetPosition(entity, position, nullptr, false);
  FollowWithCells(entity, world);
}

namespace {

// Copies the map position into the entity: the map position, its cell in
// global cells (level 0) and the OnWorld world.
void TakeMapPos(SEntity* entity, const MapPos& pos) {
  entity->mpPos = pos;
  CellPos cell{pos.sp.x, pos.sp.y, 0};
  SMapGridInfo info;
  IWorldAccess* access = GetWorldAccess();
  // Cell (5, 7) on a grid with origin (64, 0) becomes global cell (69, 7). Without grid
  // information the local cell is taken as it is.
  if (access && pos.GetMapGrid() && access->GetMapGridInfo(pos.GetMapGrid(), &info)) {
    cell.x = static_cast<SHORT>(cell.x + info.originX);
    cell.y = static_cast<SHORT>(cell.y + info.originY);
  }
  entity->spPos = cell;
  if (COnWorldAttribute* data = GetOnWorld(entity)) data->m_pWorld = GetMapPosWorld(pos);
}

}  // namespace

void CAOnWorld::SetEntityPos(SEntity* entity, const MapPos& pos) {
  // Being out of the cells makes PlaceEntity register the entity again even if its halved cell is
  // the same, as it can be on another map.
  RemoveFromCells(entity);
  TakeMapPos(entity, pos);
  PlaceEntity(entity, pos.GetWorldPos(), true, nullptr);
}

void CAOnWorld::TeleportEntity(SEntity* entity, const MapPos& pos) {
  // Out of its host at once, out of its areas and its footprint.
  if (g_pCAGarrison != nullptr) g_pCAGarrison->LeaveHost(entity, kGarrisonFlagAtOnce);
  // Areas, footprint and cells are left while the entity still holds its old map position.
  if (g_pAArea != nullptr) g_pAArea->RemoveFromAreas(entity);
  if (g_pCASquareBase != nullptr) g_pCASquareBase->RemoveFootprintNoFlush(entity);
  RemoveFromCells(entity);
  TakeMapPos(entity, pos);
  if (CWorldAttribute* world = GetMapPosWorld(pos)) entity->pWorldPlace = world;
  // The height is the one the map position gives; it is not worked out from the ground as in
  // SetEntityPos.
  SetPosition(entity, pos.GetWorldPos(), nullptr, false);
  // Needs the new position and map position, from which it works out the cell and the world.
  AddToCells(entity);
  // The footprint and the areas at the new place.
  if (g_pCASquareBase != nullptr) g_pCASquareBase->PlaceFootprintNoFlush(entity, pos);
  if (g_pAArea != nullptr && entity->pType != nullptr) g_pAArea->PlaceEntity(entity, entity->pType);
}

void CAOnWorld::AddToCells(SEntity* entity) {
  COnWorldAttribute* data = GetOnWorld(entity);
  if (!data || data->m_bInCells) return;
  // The map position's own world comes first; the entity's world serves when that position is
  // invalid or its map has no world grid.
  CWorldAttribute* world = IsMapPosValid(entity->mpPos) ? GetMapPosWorld(entity->mpPos) : nullptr;
  if (!world) world = GetEntityWorld(entity);
  const CellPos cell = HalvedCell(entity->fpPos);
  data->m_spRegistered = cell;
  data->m_pWorld = world;
  data->m_lRowNodeCount = 0;
  data->m_RowChainsUsed.clear();
  std::fill(data->m_CellChainsUsed.begin(), data->m_CellChainsUsed.end(), nullptr);
  if (world) {
    const CGridShape* shape = data->m_pFootprint;
    // The node vector must not grow here, so a shape with more cells than nodes registers only its
    // first ones.
    const LONG count = shape ? std::min<LONG>(shape->iNumCells, static_cast<LONG>(data->m_CellNodes.size())) : 1;
    for (LONG i = 0; i < count; ++i) {
      const LONG x = cell.x + (shape ? shape->pCells[i].x : 0);
      const LONG y = cell.y + (shape ? shape->pCells[i].y : 0);
      // A footprint over the edge of the grid registers the cells that lie inside; the others keep
      // a null chain, which RemoveFromCells skips.
      if (!world->IsInside(x, y)) continue;
      SCellChain& chain = world->Chain(x, y);
      chain.AddTail(&data->m_CellNodes[static_cast<size_t>(i)]);
      data->m_CellChainsUsed[static_cast<size_t>(i)] = &chain;
    }
    const LONG x0 = GridFloorDiv(cell.x + (shape ? shape->iMinX : 0), kRowGridCellSize);
    const LONG y0 = GridFloorDiv(cell.y + (shape ? shape->iMinY : 0), kRowGridCellSize);
    const LONG x1 = GridFloorDiv(cell.x + (shape ? shape->iMaxX : 0), kRowGridCellSize);
    const LONG y1 = GridFloorDiv(cell.y + (shape ? shape->iMaxY : 0), kRowGridCellSize);
    // Row cells go in together or not at all: one corner outside the row grid leaves the entity
    // without row nodes. Columns 2 to 3 in row 5 need two nodes.
    const bool inside = x0 >= 0 && y0 >= 0 && x1 < world->GetRowColumns() && y1 < world->GetRowRows();
    const size_t needed = inside ? static_cast<size_t>((x1 - x0 + 1) * (y1 - y0 + 1)) : 0;
    if (inside && needed <= data->m_RowNodes.size()) {
      for (LONG ry = y0; ry <= y1; ++ry) {
        for (LONG rx = x0; rx <= x1; ++rx) {
          SCellChain& chain = world->RowChain(rx, ry);
          // Node and chain are stored under the same index, which RemoveFromCells relies on to
          // pair them again.
          chain.AddHead(&data->m_RowNodes[static_cast<size_t>(data->m_lRowNodeCount++)]);
          data->m_RowChainsUsed.push_back(&chain);
        }
      }
    }
  }
  // Set even when there was no world or no cell inside, so a second call does nothing until
  // RemoveFromCells.
  data->m_bInCells = 1;
}

// Works from the recorded chains alone, not from the position or the world, so both may have
// changed since the entity was registered.
void CAOnWorld::RemoveFromCells(SEntity* entity) {
  COnWorldAttribute* data = GetOnWorld(entity);
  if (!data || !data->m_bInCells) return;
  for (LONG i = 0; i < data->m_lRowNodeCount; ++i) {
    SCellNode* node = &data->m_RowNodes[static_cast<size_t>(i)];
    // Done while the node is still linked, because a walker standing on it needs its links to go
    // on.
    MoveCellWalkersOff(node);
    data->m_RowChainsUsed[static_cast<size_t>(i)]->Remove(node);
  }
  data->m_lRowNodeCount = 0;
  data->m_RowChainsUsed.clear();
  for (size_t i = 0; i < data->m_CellChainsUsed.size(); ++i) {
    SCellChain* chain = data->m_CellChainsUsed[i];
    if (!chain) continue;
    MoveCellWalkersOff(&data->m_CellNodes[i]);
    chain->Remove(&data->m_CellNodes[i]);
    data->m_CellChainsUsed[i] = nullptr;
  }
  data->m_bInCells = 0;
}

float CAOnWorld::GetGroundHeight(SEntity* entity) {
  CWorldAttribute* world = GetEntityWorld(entity);
  if (entity->ucLayer == 1) {
    const CMap* map = GetPlacementMap(world);
    const float fly = entity->fFlyHeight;
    // The air-height grid is asked first, so it wins when a map has both flags.
    if (map && (map->m_dwFlags & kMapFlagAirHeightGrid)) {
      // The air-height grid follows the terrain of the halved cell.
      return GetMapHeightAt(map, entity->fpCenterPos) + fly;
    }
    if (map && (map->m_dwFlags & kMapFlagFlyHeightOnly)) return fly;
    const Vec3 start = entity->fpCenterPos.HalvedXY();
    const Vec3 dir = Vec3::FromAngle(entity->Dir);
    float sum = 0.0f;
    float weights = 0.0f;
    float first = 0.0f;
    int taken = 0;
    // Looks along the entity's heading and stops at the first sample off the map. Weights fall
    // from 16 to 9, 100 in all for eight samples, so near ground counts more.
    for (int i = 0; i < 8; ++i) {
      const Vec3 sample{start.x + dir.x * static_cast<float>(i), start.y + dir.y * static_cast<float>(i), start.z};
      const CellPos cell = sample.ToCell();
      if (!map || cell.x < 0 || cell.y < 0 || cell.x >= map->m_iWidth || cell.y >= map->m_iHeight) break;
      const float height = CWorldAttribute::GetCellStackHeight(world, PackCell(cell.x, cell.y));
      if (taken == 0) first = height;
      const float weight = static_cast<float>(16 - i);
      sum += height * weight;
      weights += weight;
      ++taken;
    }
    // Ground falling away ahead lowers the base by at most half the fly height. Heights 10 and 4
    // average (160 + 60) / 31 = 7.1, but with a fly height of 2 the base stays at 9 and the result
    // is 11. With no sample taken the result is half the fly height.
    float base = first - fly * 0.5f;
    if (taken > 0) base = std::max(sum / weights, base);
    return base + fly;
  }
  SEntity* mapEntity = entity->mpPos.eidMap.Resolve();
  const CMap* map = MapOfMapEntity(mapEntity);
  if (!map || !map->m_pVertices) return 0.0f;
  const Vec3 origin = mapEntity->fpPos;
  // The map's heights count from its own origin: a centre at (70, 12) on a map entity at (64, 0)
  // is read at (6, 12).
  const Vec3 local{entity->fpCenterPos.x - origin.x, entity->fpCenterPos.y - origin.y, entity->fpCenterPos.z};
  return map->GetHeightAtVec(local, 0);
}

// Undoes ToWorld: with an offset of (3, 3) the point (13, 23) becomes (10, 20). Height is
// untouched, and an entity without OnWorld data gets the point back unchanged.
Vec3 CAOnWorld::ToLocal(const Vec3& position, const SEntity* entity) {
  const COnWorldAttribute* data = GetOnWorld(entity);
  if (!data) return position;
  return {position.x - data->m_fCenterOffsetX, position.y - data->m_fCenterOffsetY, position.z};
}

Vec3 CAOnWorld::ToWorld(const Vec3& position, const SEntity* entity) {
  const COnWorldAttribute* data = GetOnWorld(entity);
  if (!data) return position;
  return {position.x + data->m_fCenterOffsetX, position.y + data->m_fCenterOffsetY, position.z};
}
