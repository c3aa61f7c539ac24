// Putting new entities into the world: the footprint test, height,
// placement, owner counts, sites, map entities with their grids and the
// start-of-game gap filling.
#include <cstdlib>

#include "core/errors/XxxException.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerResources.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/movement/EntityArea.h"
#include "world/attributes/garrison/OnShelter.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntitySave.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"
#include "world/math/FastMath.h"
#include "world/shapes/GridShape.h"
#include "world/visual/W3EntityAnimation.h"
#include "world/worldgrid/OnWorld.h"

namespace {

// Half-cell states of the map grid.
constexpr BYTE kHalfStateBlocked = kTerrainClosed;
// Weaker than the blocked state: MarkUnbuildable leaves a half cell alone that already reads as
// blocked, so this mark cannot reopen closed ground.
constexpr BYTE kHalfStateUnbuildable = 3;
// Cell flags of the map that the grid takes.
constexpr BYTE kCellFlagUnbuildable = 0x04;
// Closes layer 0 only; the air flag below closes layer 1, so a cell can be shut to one and open to
// the other.
constexpr BYTE kCellFlagBlockGround = 0x08;
constexpr BYTE kCellFlagBlockAir = 0x10;
// Average height from which a map cell closes both layers: 8.0 closes them, 7.9 does not.
constexpr float kBlockingCellHeight = 8.0f;
// The map entity's own class.
constexpr signed char kMapEntityClass = 6;

// Null when there is no parent or its world has no placement layer. Callers treat that as a place
// where nothing can be set by grid.
CMapGrid* ParentMapGrid(const SEntity* parent) {
  if (parent == nullptr) return nullptr;
  const SOnShelterData* layer = GetPlacementMapLayer(GetEntityWorld(parent));
  return layer != nullptr ? layer->pMapGrid : nullptr;
}

// Every cell of the shape placed at the cell lies in 0 <= x < w - 1,
// 0 <= y < h - 1; a shell without a shape is checked at the cell alone.
bool ShapeFits(const CGridShape* shape, const CellPos& cell, LONG w, LONG h) {
  // A missing shape counts as one cell at offset 0, 0. A shape with no cells at all passes.
  const LONG count = shape != nullptr ? shape->iNumCells : 1;
  for (LONG i = 0; i < count; ++i) {
    const LONG x = cell.x + (shape != nullptr ? shape->pCells[i].x : 0);
    const LONG y = cell.y + (shape != nullptr ? shape->pCells[i].y : 0);
    // The last row and column are excluded too: with w = 64, x = 62 passes and x = 63 fails.
    if (x < 0 || y < 0 || x >= w - 1 || y >= h - 1) return false;
  }
  return true;
}

// A type with a square base is measured against the parent's map grid, any other type against the
// parent's world. The square base wins when a type has both shells. The second path reads
// OnWorldShell unchecked, so the caller must first make sure that one of the two shells exists, as
// CreateEntity does.
bool FootprintFits(const SEntityType& type, const SEntity* parent, const CellPos& cell) {
  if (type.SquareBaseShell) {
    const CMapGrid* grid = ParentMapGrid(parent);
    if (grid == nullptr) return false;
    return ShapeFits(type.SquareBaseShell->GetFootprintShape(0.0f), cell, static_cast<LONG>(grid->m_dwColumns),
                     static_cast<LONG>(grid->m_dwRows));
  }
  if (parent == nullptr) return false;
  // A parent with World data of its own is the world to measure against; otherwise it is the world
  // the parent stands in. Width and height count map cells, hence the doubling to grid cells
  // below.
  const CWorldAttribute* world = static_cast<const CWorldAttribute*>(parent->apData[ED_WORLD]);
  if (world == nullptr) world = GetEntityWorld(parent);
  if (world == nullptr) return false;
  return ShapeFits(type.OnWorldShell->GetFootprintShape(0.0f), cell, 2 * world->GetWidth(), 2 * world->GetHeight());
}

// The terrain height the parent's map holds for the map cell of a grid cell.
float TerrainHeightAt(const SEntity* parent, const CellPos& cell) {
  const CMapGrid* grid = ParentMapGrid(parent);
  const CMap* map = grid != nullptr ? grid->m_pMap : nullptr;
  if (map == nullptr || map->m_pCellSummaries == nullptr) return 0.0f;
  // Two grid cells go to one map cell on each axis, so the cell is halved before it is compared
  // with the map's size. Outside the map the height is 0.
  const CellPos half = cell.Halved();
  if (half.x < 0 || half.y < 0 || half.x >= map->m_iWidth || half.y >= map->m_iHeight) return 0.0f;
  return map->GetCellSummary(half.x, half.y)->fAvgHeight;
}

// The position lies on a map grid of its world other than the world's own
// top grid (that of its base map). A position whose world is unknown is
// taken to lie on the top grid.
bool IsOnLowerMapLevel(const MapPos& pos) {
  const SWorld* world = pos.GetWorld();
  if (world == nullptr) return false;
  MapPos top;
  top.eidMap = world->eidBaseMap;
  return pos.GetMapGrid() != top.GetMapGrid();
}

// Returned by reference so that the setter and AddArrivalTrigger share one pointer. Null selects
// the controller path.
PFN_AddArrivalTrigger& ArrivalTriggerHook() {
  static PFN_AddArrivalTrigger hook = nullptr;
  return hook;
}

// The OnTrigger controller of the entity's container gives it the trigger,
// which lasts as long as the visual object's animation.
void AddArrivalTriggerThroughController(SEntity* entity, SEntityType& triggerType, CW3ObjectInstance* visual);

// Does nothing when the type has no default visual or the game data lacks the trigger type,
// because the trigger's duration comes from that visual's animation.
void AddArrivalTrigger(SEntity* entity) {
  CW3ObjectInstance* visual = entity->pType != nullptr ? entity->pType->vsDefault.GetFirst() : nullptr;
  SEntityType* trigger = GetEntityTypeByUniqueId(kArrivalTriggerTypeUniqueId);
  if (visual == nullptr || trigger == nullptr) return;
  if (ArrivalTriggerHook() != nullptr)
    ArrivalTriggerHook()(entity, *trigger, visual);
  else
    AddArrivalTriggerThroughController(entity, *trigger, visual);
}

AttributeContainer* ContainerOf(const SEntity* entity) {
  return static_cast<AttributeContainer*>(entity->pContainer);
}

// The controllers of the entity's container, made current.
template <typename T>
T* ControllerOf(const SEntity* entity, T*& global) {
  AttributeContainer* container = ContainerOf(entity);
  if (container == nullptr) return nullptr;
  // Must run before the global is read: it puts this container's controllers into the globals. The
  // global is passed by reference for the same reason; a copy taken at the call would still name
  // the controller that was current before.
  container->MakeCurrent();
  return global;
}

void AddArrivalTriggerThroughController(SEntity* entity, SEntityType& triggerType, CW3ObjectInstance* visual) {
  CAOnTrigger* onTrigger = ControllerOf(entity, g_pCAOnTrigger);
  if (onTrigger == nullptr) return;
  if (_EntityTriggerElement* made = onTrigger->AddItemTrigger(entity, &triggerType, entity->Id, nullptr, nullptr))
    made->m_dwDuration = GetAnimLengthMs(visual);
}

// Leaves entities without building data untouched, so CreateEntity can call it for whatever it
// makes whole.
void CompleteBuilding(SEntity* entity) {
  CAOnBuild* onBuild = ControllerOf(entity, g_pCAOnBuild);
  OnBuildPart* part = onBuild != nullptr ? onBuild->GetOnBuildPart(entity) : nullptr;
  if (part == nullptr) return;
  part->Progress = kOnBuildComplete;
  // Adds the completed bit and keeps the other flags; the cast is needed because the OR is
  // computed as int.
  part->Flags = static_cast<BYTE>(part->Flags | kOnBuildCompleted);
  // A building made whole gives its owner the bonus a finished site gives
  // (a loaded game gives it again to every built site, so without it a
  // continued game would differ from the one that was saved).
  onBuild->SetBonus(part, kOnBuildBonusKind, 1.0f);
}

void MarkState(CMapGrid* grid, LONG x, LONG y, BYTE state, int layer) { SetCellCode(grid, x, y, state, layer); }

// State 3 on layer 0 unless the half cell is open ground of class 1 or 2.
void MarkUnbuildable(CMapGrid* grid, LONG x, LONG y) {
  // Only layer 0 is looked at and changed, so the air layer keeps its state.
  const SMapGridCell* cell = grid->GetCell(0, x, y);
  if (cell == nullptr || cell->ucTerrainClass == 1 || cell->ucTerrainClass == kHalfStateBlocked) return;
  SetCellCode(grid, x, y, kHalfStateUnbuildable, 0);
}

// A shelter that carries a map level links it into the level of its
// parent at the entity's cell.
void LinkShelterLevel(SEntity* entity, const SEntity* parent, const CellPos& cell) {
  CAOnShelter* onShelter = ControllerOf(entity, g_pCAOnShelter);
  CShelterData* data = onShelter != nullptr ? onShelter->GetShelterData(entity) : nullptr;
  if (data != nullptr && data->m_Layer.pShelterMap != nullptr) data->LinkToParent(parent, cell);
}

template <typename F>
void ForQuad(LONG mapX, LONG mapY, F&& f) {
  // Bit 0 of i steps x and bit 1 steps y: map cell (3, 5) gives (6, 10), (7, 10), (6, 11) and (7,
  // 11).
  for (int i = 0; i < 4; ++i) f(2 * mapX + (i & 1), 2 * mapY + (i >> 1));
}

}  // namespace

// Passing null goes back to adding the trigger through the OnTrigger controller.
void SetArrivalTriggerHook(PFN_AddArrivalTrigger hook) { ArrivalTriggerHook() = hook; }

// Takes the shape's x size alone as the size of the base. 0 means no square base, which also makes
// CanFillGaps answer no.
float GetSquareBaseSize(const SEntity* entity) {
  const SEntityType* type = entity != nullptr ? entity->pType : nullptr;
  if (type == nullptr || !type->SquareBaseShell) return 0.0f;
  const CGridShape* shape = type->SquareBaseShell->GetFootprintShape(0.0f);
  return shape != nullptr ? static_cast<float>(shape->ucSizeX) : 0.0f;
}

bool SEntity::CanFillGaps() const {
  if (Id.kind != 3 || pType == nullptr || pType->dwRaceUniqueId != 2 || apData[ED_MOVE] != nullptr) return false;
  const DWORD uniqueId = pType->etiIndex.dwUniqueId;
  // Keeping the filler type out stops a chain: CreateEntity calls FillGaps for whatever passes
  // this test, and FillGaps creates fillers through CreateEntity.
  if (uniqueId == kGapFillerTypeUniqueId || uniqueId == kNoGapFillTypeUniqueId) return false;
  const float size = GetSquareBaseSize(this);
  // Exact comparison is fine here, since the size is a byte turned into a float.
  return size == 4.0f || size == 2.0f;
}

// The common path of the creation methods here. It tests the footprint, takes a slot, places the
// entity, then counts it, completes it and tells its container. Null means nothing was made. With
// mapPos the given map position is kept apart from its height; without it the position is derived
// from where the entity ends up. worldPos is both input and output.
SEntity* CEntityManager::CreateEntity(BYTE createKind, SEntity* parent, const CellPos& cell, WORD typeIndex,
                                      BYTE owner, Vec3* worldPos, DWORD flags, void* area, const MapPos* mapPos,
                                      float direction) {
  const SEntityType* type = GetEntityType(typeIndex);
  if (type == nullptr || (!type->SquareBaseShell && !type->OnWorldShell)) return nullptr;
  // Tested before a slot is taken, so a refused place leaves nothing to undo. A null parent fails
  // here for either kind of shell.
  if (!FootprintFits(*type, parent, cell)) return nullptr;
  SEntity* e = NewEntity(createKind, parent, typeIndex, owner, area, nullptr, direction);
  if (e == nullptr) return nullptr;
  // The steps below need OnWorld data, so an entity that came out without it gives its slot back
  // at once.
  if (GetOnWorld(e) == nullptr) {
    ReleaseEntitySlot(e);
    return nullptr;
  }
  MapPos pos;
  if (mapPos != nullptr) {
    pos = *mapPos;
  } else {
    if (parent != nullptr) pos.eidMap = parent->Id;
    pos.fp = e->fpPos;
    pos.CellFromFloatFloor();
  }
  Vec3 place = worldPos != nullptr ? *worldPos : cell.ToFloat();
  // A map entity is not moved into a world: it keeps the position NewEntity gave it.
  if (e->Id.kind != kMapEntityClass) {
    if ((flags & kCreateKeepHeight) == 0) {
      // Layer 0 stands on the average height of its map cell. A moving entity on another layer
      // goes to the stack height under its footprint plus its fly height, so 3.0 and 5.0 give 8.0.
      // An entity of another layer without Move data keeps the height it was given.
      if (e->ucLayer == 0) {
        place.z = TerrainHeightAt(parent, cell);
      } else if (e->apData[ED_MOVE] != nullptr) {
        const COnWorldAttribute* onWorld = GetOnWorld(e);
        place.z = CWorldAttribute::GetStackHeight(GetEntityWorld(e), pos.sp.Halved(), onWorld->m_pFootprint, 0) +
                  e->fFlyHeight;
      }
    }
    // The move comes before the map position is written, because the float position copied back
    // below is the one the move leaves in fpPos.
    CAOnWorld::RelocateEntity(e, place, nullptr);
    e->mpPos = pos;
    if (mapPos == nullptr) e->mpPos.fp = e->fpPos;
  }
  LinkShelterLevel(e, parent, cell);
  // Hands the height chosen above back to the caller.
  if (worldPos != nullptr) *worldPos = place;
  e->Dir = 0.0f;
  // A site counts as queued and a whole entity as created. The owner check keeps owners without a
  // player slot from indexing past the player records.
  if ((flags & kCreateUncounted) == 0 && owner < kPlayerSlotCount)
    CountPlayerEntityEvent(g_aPlayerRecords[owner], typeIndex, (flags & kCreateSite) != 0 ? kTypeEventQueued : kTypeEventCreated);
  if ((flags & kCreateSite) == 0) CompleteBuilding(e);
  // An entity made whole takes or gives its owner's headroom from now on (a
  // site does once it is built).
  if ((flags & kCreateSite) == 0 && owner < kPlayerSlotCount) CPlayerResources::AddHeadroom(g_aPlayerRecords[owner], e);
  if ((flags & kCreateSite) == 0) CompleteCreatedFootprint(e, (flags & kCreateSquareBaseIfAsked) != 0);
  e->spPos = cell;
  // Derives the cell again from the final float position, which the move may have changed since
  // pos was built.
  if (mapPos == nullptr) e->mpPos.CellFromFloatFloor();
  e->mpPos.fp.z = e->fpPos.z;
  // One bit per owner; the remainder keeps the shift below 32, so owner 3 sets bit 3 and an owner
  // 35 would share it.
  if (SWorld* world = e->mpPos.GetWorld()) world->dwOwnersPresent |= 1u << (owner % 32);
  if (AttributeContainer* container = ContainerOf(e)) container->OnEntityEvent(e, e->pType);
  if (createKind == kCreateKindTimedArrival) AddArrivalTrigger(e);
  AttachCreatedEntityArea(e);
  // Only entities made in frames 0 and 1 look for gaps. Each looks at the neighbours already
  // standing, so a pair is handled when its second member is created.
  if (XxxGetGameServerFrame() < 2 && e->CanFillGaps()) FillGaps(e);
  return e;
}

// Closes narrow gaps between this entity and the ground objects around it, with an obstacle point
// between two small ones and a filler entity otherwise.
void CEntityManager::FillGaps(SEntity* entity) {
  const float size = GetSquareBaseSize(entity);
  CWorldAttribute* world = GetEntityWorld(entity);
  const COnWorldAttribute* onWorld = GetOnWorld(entity);
  if (world == nullptr || onWorld == nullptr) return;
  CAreaQuery* query = CAreaQuery::Begin(world, onWorld->m_spRegistered.x, onWorld->m_spRegistered.y,
                                        onWorld->m_pFootprint, 2, nullptr, true, 1, "FillGaps", __LINE__);
  if (query == nullptr) return;
  // The neighbours first: a filler made on the way must not join the walk.
  std::vector<SEntity*> neighbours;
  while (SEntity* other = query->Next())
    if (other != entity && other->CanFillGaps() && other->mpPos.GetMapGrid() == entity->mpPos.GetMapGrid())
      neighbours.push_back(other);
  // The query is ended before anything is created, since a new filler runs through CreateEntity
  // and changes the world being walked.
  query->End();
  for (SEntity* other : neighbours) {
    const float dx = entity->fpPos.x - other->fpPos.x;
    const float dy = entity->fpPos.y - other->fpPos.y;
    const float dz = static_cast<float>(entity->mpPos.sp.level);
    const float gap = FastSqrt(dx * dx + dy * dy + dz * dz) - size;
    // The gap is the centre distance less one base size, and must lie from a quarter to just under
    // half of that size. Size 4 takes gaps of 1.0 up to but not including 2.0; size 2 takes 0.5 up
    // to but not including 1.0. Touching and distant neighbours are both skipped.
    if (!(size * 0.25f <= gap && gap < size * 0.5f)) continue;
    MapPos middle = entity->mpPos;
    // Whole-number midpoint, rounded toward zero: cells 10 and 15 give 12.
    middle.sp.x = static_cast<SHORT>((entity->mpPos.sp.x + other->mpPos.sp.x) / 2);
    middle.sp.y = static_cast<SHORT>((entity->mpPos.sp.y + other->mpPos.sp.y) / 2);
    if (size == 2.0f && GetSquareBaseSize(other) == 2.0f) {
      middle.FloatFromCell();
      // Made current from this entity's own container; without an area controller the gap simply
      // stays open.
      AArea* area = ControllerOf(entity, g_pAArea);
      if (area != nullptr)
        area->AddGroundObstaclePoint(entity->fpPos.x + 1.0f + (other->fpPos.x - entity->fpPos.x) * 0.5f,
                                     entity->fpPos.y + 1.0f + (other->fpPos.y - entity->fpPos.y) * 0.5f, 0.5f,
                                     middle.GetMapGrid());
    } else {
      // The filler's cell is one past the midpoint on both axes: cells 10 and 16 give 13, then 14.
      // The float position is rebuilt afterwards so that it matches.
      ++middle.sp.x;
      ++middle.sp.y;
      middle.FloatFromCell();
      CreateGapFiller(middle);
    }
  }
}

// Works on a copy of worldPos, so the caller does not see the height CreateEntity picks. Only an
// entity with OnMap data goes on to the grid and the block lists; any other is returned as
// created.
SEntity* CEntityManager::CreateEntityAt(BYTE createKind, SEntity* parent, const CellPos& cell, WORD typeIndex,
                                        BYTE owner, const Vec3* worldPos, DWORD flags, void* area, float direction) {
  Vec3 place = worldPos != nullptr ? *worldPos : cell.ToFloat();
  SEntity* e = CreateEntity(createKind, parent, cell, typeIndex, owner, &place, flags, area, nullptr, direction);
  if (e == nullptr || e->apData[ED_ONMAP] == nullptr) return e;
  if (e->pType != nullptr && e->pType->SquareBaseShell) AddEntityToGridAndFlush(e, e->mpPos);
  // Without gathering data the resource kind is 0: the entity joins the
  // block lists of its world.
  if (e->apData[ED_ONGATHER] == nullptr)
    if (CWorldAttribute* world = GetEntityWorld(e)) world->AddToBlockLists(e);
  return e;
}

// Creates from a map position and reports failure only as null: exceptions from the steps inside
// end here.
SEntity* CEntityManager::CreateEntityFromParams(const SEntityCreateParams& params) {
  try {
    // An invalid map id gives a null parent, which FootprintFits turns down, so the result is
    // null.
    SEntity* parent = params.pos.eidMap.IsValid() ? params.pos.eidMap.Resolve() : nullptr;
    const CMapGrid* grid = params.pos.GetMapGrid();
    // The position counts from its own grid's origin, while CreateEntity wants the cell with that
    // origin added: origin 64 and position 10 give cell 74.
    CellPos cell{static_cast<SHORT>((grid != nullptr ? grid->m_sOriginX : 0) + params.pos.sp.x),
                 static_cast<SHORT>((grid != nullptr ? grid->m_sOriginY : 0) + params.pos.sp.y), 0};
    Vec3 place = params.worldPos != nullptr ? *params.worldPos : cell.ToFloat();
    SEntity* e = CreateEntity(static_cast<BYTE>(params.createKind), parent, cell, static_cast<WORD>(params.typeIndex),
                              static_cast<BYTE>(params.owner), &place, params.flags, params.area, &params.pos, 0.0f);
    if (e == nullptr) return nullptr;
    e->spPos = cell;
    // Stores the caller's position exactly as given, which also replaces the height CreateEntity
    // wrote into it.
    e->mpPos = params.pos;
    // On a lower level a ground entity takes the map's height at its exact point, in place of the
    // one set during creation.
    if (e->ucLayer == 0 && grid != nullptr && grid->m_pMap != nullptr && IsOnLowerMapLevel(params.pos))
      e->fpPos.z = e->fpCenterPos.z = grid->m_pMap->GetHeightAtVec(params.pos.fp, 0);
    if (e->apData[ED_ONMAP] != nullptr && e->pType != nullptr && e->pType->SquareBaseShell)
      AddEntityToGridAndFlush(e, e->mpPos);
    return e;
  } catch (...) {
    return nullptr;
  }
}

// Rebuilds an entity from its record. The wall record is made first because creation takes it as
// an argument, and ownership passes to the entity only once it is attached.
SEntity* CEntityManager::RecreateEntity(const SEntityCreateRecord& record) {
  // A record the game data cannot make again gives no entity.
  if (m_pTable == nullptr || GetEntityType(record.wTypeIndex) == nullptr || record.Owner >= kEntityOwnerCount)
    return nullptr;
  CEntityArea* area = nullptr;
  if (record.bHasArea != 0) {
    area = CEntityArea::Create(GetMapPosWorld(record.mpPos), record.fpAreaPos.x, record.fpAreaPos.y,
                               record.fpAreaPos.z, record.fAreaAngle, record.fAreaLength, record.lAreaKind,
                               record.fAreaSlope, record.ucAreaStyle);
  }
  // Cleared again whatever the creation does, a throw included.
  struct SRecreating {
    // Holds the global flag for exactly the creation below; the destructor resets it on each way
    // out of the block.
    SRecreating() { g_bRecreatingEntity = true; }
    ~SRecreating() { g_bRecreatingEntity = false; }
  };
  SEntity* e = nullptr;
  {
    const SRecreating recreating;
    if (record.mpPos.IsValid()) {
      SEntityCreateParams params;
      params.createKind = record.ucCreateKind;
      params.pos = record.mpPos;
      params.typeIndex = record.wTypeIndex;
      params.owner = record.Owner;
      // The entity's own world position: an entity put back elsewhere stands
      // where it was put.
      params.worldPos = &record.fpPos;
      // The recorded height is always kept, and a record of an unfinished building comes back as a
      // site, without completion or its owner's headroom.
      params.flags = record.bSite != 0 ? (kCreateKeepHeight | kCreateSite) : kCreateKeepHeight;
      params.area = area;
      e = CreateEntityFromParams(params);
    } else {
      // A record without a valid map position gets a bare entity under table entry 2: no footprint
      // test, no placement and no owner counts from CreateEntity.
      e = NewEntity(record.ucCreateKind, &m_pTable[2], record.wTypeIndex, record.Owner, area, nullptr, 0.0f);
      // The entity owns the wall record handed to it.
      if (e != nullptr && area != nullptr) AttachCreatedEntityArea(e);
    }
  }
  // A wall record that no entity took is the caller's no longer.
  if (e == nullptr && area != nullptr && area->entity == nullptr) delete area;
  return e;
}

// Starts a building as a site: kCreateSite makes CreateEntity count it as queued and skip
// completion, headroom and the finished footprint.
SEntity* CEntityManager::CreateBuildSite(BYTE createKind, SEntity* parent, const Vec3& position, WORD typeIndex,
                                         BYTE owner, void* area) {
  CellPos cell;
  CellPosFromVec3(&cell, position);
  Vec3 place = position;
  SEntity* e = CreateEntity(createKind, parent, cell, typeIndex, owner, &place, kCreateSite, area, nullptr, 0.0f);
  if (e == nullptr) return nullptr;
  e->spPos = cell;
  // Puts the cell computed from the wanted position back in, over the one CreateEntity derived.
  e->mpPos.sp = cell;
  if (parent != nullptr) e->mpPos.eidMap = parent->Id;
  e->SetHp(1.0f);
  MarkSquareBaseSite(e);
  CAOnBuild* onBuild = ControllerOf(e, g_pCAOnBuild);
  if (OnBuildPart* part = onBuild != nullptr ? onBuild->GetOnBuildPart(e) : nullptr) {
    part->Active = 1;
    part->Site.Reserve();
  }
  return e;
}

SEntity* CEntityManager::CreateGapFiller(const MapPos& pos) {
  const WORD type = GetEntityTypeIndexByUniqueId(kGapFillerTypeUniqueId);
  // Index 0 stands for a type the game data lacks; the gap is then left as it is.
  if (type == 0) return nullptr;
  SEntityCreateParams params;
  params.createKind = 5;
  params.pos = pos;
  params.typeIndex = type;
  params.owner = kEntityOwnerNeutral;
  return CreateEntityFromParams(params);
}

EntityId CEntityManager::CreateMapEntity(CMap* map) {
  // Both sides must be positive multiples of the block size; other maps get an empty id and take
  // no slot.
  if (map == nullptr || map->m_iWidth <= 0 || map->m_iHeight <= 0 || map->m_iWidth % kBlockSize != 0 ||
      map->m_iHeight % kBlockSize != 0)
    return EntityId();
  SEntity* e = NewEntity(1, &m_pTable[1], 2, kEntityOwnerNeutral, nullptr, map, 0.0f);
  if (e == nullptr) return EntityId();
  e->Id.kind = kMapEntityClass;
  // Copied after the class is changed, so that both ids carry the map entity class.
  e->LastId = e->Id;
  if (g_pGameServer != nullptr && g_pGameServer->m_pMapControl != nullptr) g_pGameServer->m_pMapControl->CreateGrid(map);
  // Each record is allocated on its own, so the raw pointer stored in apData stays valid when the
  // list grows. The manager keeps ownership.
  m_MapShelters.push_back(std::make_unique<SOnShelterData>());
  SOnShelterData& record = *m_MapShelters.back();
  record = SOnShelterData{map, nullptr, EntityId(), EntityId()};
  e->apData[ED_ONSHELTER] = &record;
  // Must be set before InitMapGridFromMap, which copies this id into the new grid.
  map->m_eidOwn = e->Id;
  e->spPos = {0, 0, 0};
  e->mpPos.eidMap = e->Id;
  AWorld::CreateWorld(e, map->m_iWidth, map->m_iHeight);
  InitMapGridFromMap(record);
  // Comes last, once the world exists and the grid has been filled from the map.
  if (AArea* areas = ControllerOf(e, g_pAArea)) areas->BuildAreas(e, map, kAreaTypeMap);
  return e->Id;
}

// Builds the map's grid and translates cell flags, heights and ground kinds into half-cell states,
// first the border and levels, then each map cell's four half cells.
void InitMapGridFromMap(SOnShelterData& record) {
  CMap* map = record.pShelterMap;
  if (map == nullptr) return;
  CMapGrid* grid = CreateMapGridForMap(map, map->m_iWidth, map->m_iHeight, kCreateGridFlag, 0);
  // Stored before the test, so a failed creation leaves null in the record.
  record.pMapGrid = grid;
  if (grid == nullptr) return;
  grid->m_eidMap = map->m_eidOwn;
  const LONG columns = static_cast<LONG>(grid->m_dwColumns);
  const LONG rows = static_cast<LONG>(grid->m_dwRows);
  const SPlayableRect& play = map->m_PlayRect;
  for (LONG y = 0; y < rows; ++y)
    for (LONG x = 0; x < columns; ++x) {
      // The playable rectangle is in half cells and includes its edges: x0 = 4 and x1 = 59 leave
      // columns 4 to 59 open.
      const bool outside = x < play.x0 || y < play.y0 || x > play.x1 || y > play.y1;
      for (int layer = 0; layer < grid->m_ucLayerCount; ++layer) {
        if (outside) MarkState(grid, x, y, kHalfStateBlocked, layer);
        // Both half cells of a pair read the same map cell: x = 6 and x = 7 both take the level of
        // map column 3.
        if (SMapGridCell* cell = grid->GetCell(layer, x, y))
          cell->ucLevel = map->m_pCellBytes != nullptr ? map->m_pCellBytes[map->GetCellIndex(x / 2, y / 2)] : 0;
      }
    }
  for (LONG my = 0; my < map->m_iHeight; ++my)
    for (LONG mx = 0; mx < map->m_iWidth; ++mx) {
      // Missing cell or summary arrays count as no flags and height 0, so they close nothing.
      const BYTE flags = map->m_pCells != nullptr ? map->GetCell(mx, my)->ucFlags : 0;
      const float height = map->m_pCellSummaries != nullptr ? map->GetCellSummary(mx, my)->fAvgHeight : 0.0f;
      const bool impassable = map->IsDoubleKindB(mx, my);
      const bool plain = map->IsPlainGround(mx, my);
      ForQuad(mx, my, [&](LONG x, LONG y) {
        // The marks add up, with blocked stronger than unbuildable. A cell with both 0x04 and 0x08
        // is marked unbuildable first and then blocked on layer 0.
        if ((flags & kCellFlagUnbuildable) != 0) MarkUnbuildable(grid, x, y);
        if ((flags & kCellFlagBlockGround) != 0) MarkState(grid, x, y, kHalfStateBlocked, 0);
        if ((flags & kCellFlagBlockAir) != 0) MarkState(grid, x, y, kHalfStateBlocked, 1);
        if (height >= kBlockingCellHeight) {
          MarkState(grid, x, y, kHalfStateBlocked, 0);
          MarkState(grid, x, y, kHalfStateBlocked, 1);
          MarkUnbuildable(grid, x, y);
        }
        // Closes the ground layer only, so the air above such a cell stays open unless another
        // test closes it.
        if (impassable) MarkState(grid, x, y, kHalfStateBlocked, 0);
        if (!plain) MarkUnbuildable(grid, x, y);
      });
    }
  // The grid stays in its filling state: the game start completes it once
  // every level is made.
}
