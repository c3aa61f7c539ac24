/*
 * Sets up a small game in code: type table, player records, map and entity table. The CTestWorld
 * constructor fills the types from a recipe table, publishes them through the global type table
 * and then starts the entity manager, which gets LoadEntities as its callback for making the map
 * entity. Types and player records are global state, so a second world made while one lives would
 * replace what the first relies on. The synchronised table and the mover steps use fixed numbers,
 * so that repeated runs can be compared.
 */
#include "world/tests/TestWorld.h"

#include <cstring>

#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "gameserver/server/SyncRand.h"
#include "world/areas/AreaEntity.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/EntityTypes.h"
#include "world/math/FastMath.h"
#include "world/worldgrid/OnWorld.h"

namespace {

// One row of the type table. cType is 1 for units, 2 for buildings and 3 for resources, and
// AddShells reads it to decide on sight; hp becomes both the maximum and the current value.
struct STypeRecipe {
  WORD index;
  const char* name;
  BYTE cType;
  float hp;
};

// Each row carries its own index, so the order of rows is free. The rows cover 1 to 11; entry 0 of
// the type table has none and stays default-made.
constexpr STypeRecipe kTypeRecipes[] = {
    {TT_WORLD, "World", 0, 0.0f},          {TT_GROUND, "Ground Dimension", 6, 0.0f},
    {TT_PLAYER, "Player", 0, 0.0f},        {TT_WORKER, "Worker", 1, 40.0f},
    {TT_SOLDIER, "Soldier", 1, 80.0f},     {TT_ARCHER, "Archer", 1, 50.0f},
    {TT_FLYER, "Flyer", 1, 60.0f},         {TT_BUILDING, "Building", 2, 500.0f},
    {TT_TOWER, "Tower", 2, 300.0f},        {TT_TREE, "Tree", 3, 10.0f},
    {TT_GOLDMINE, "Gold Mine", 3, 1000.0f},
};

// Needs cType set beforehand. World, ground and player types leave through the default case and so
// get none of the shared shells at the end.
void AddShells(SEntityType& type, WORD index) {
  switch (index) {
    case TT_WORKER:
      type.MoveShell = std::make_unique<MoveShell>();
      type.BuildShell = std::make_unique<BuildShell>();
      type.HarvestShell = std::make_unique<HarvestShell>();
      break;
    case TT_SOLDIER:
    case TT_ARCHER:
      type.MoveShell = std::make_unique<MoveShell>();
      type.AttackShell = std::make_unique<AttackShell>();
      break;
    case TT_FLYER:
      type.MoveShell = std::make_unique<MoveShell>();
      type.AttackShell = std::make_unique<AttackShell>();
      type.fFlyHeight = 4.0f;
      break;
    case TT_BUILDING:
      type.OnBuildShell = std::make_unique<OnBuildShell>();
      type.ProduceShell = std::make_unique<ProduceShell>();
      type.OnGarrisonShell = std::make_unique<OnGarrisonShell>();
      break;
    case TT_TOWER:
      type.OnBuildShell = std::make_unique<OnBuildShell>();
      type.AttackShell = std::make_unique<AttackShell>();
      break;
    case TT_TREE:
    case TT_GOLDMINE:
      type.OnHarvestShell = std::make_unique<OnHarvestShell>();
      break;
    default:
      return;
  }
  // Units, buildings and resources stand on a square base and on the world,
  // can die and see.
  type.SquareBaseShell = std::make_unique<SquareBaseShell>();
  type.OnWorldShell = std::make_unique<OnWorldShell>();
  type.DieShell = std::make_unique<DieShell>();
  // Trees and the gold mine have cType 3 and stay without sight.
  if (type.cType == 1 || type.cType == 2) type.SightShell = std::make_unique<SightShell>();
}

}  // namespace

// The player type keeps the engine's own id; any other index is offset, so TT_SOLDIER (5) gives
// 1005.
DWORD TestTypeUniqueId(WORD index) {
  if (index == TT_PLAYER) return kPlayerEntityTypeUniqueId;
  return 1000u + index;
}

// The table is 108 bytes: two header words (the count 25, the bound 1000), then 25 words of four
// bytes. The formula yields 11, 348, 685, 22 and so on, the same in each run.
bool LoadTestSyncTable() {
  std::vector<BYTE> bytes(8 + 25 * 4);
  const DWORD header[2] = {25, 1000};
  std::memcpy(bytes.data(), header, sizeof header);
  for (DWORD i = 0; i < 25; ++i) {
    const DWORD value = (i * 337 + 11) % 1000;
    std::memcpy(bytes.data() + 8 + i * 4, &value, 4);
  }
  // A result of 0 means the table was accepted; the global stream is set only after that.
  if (CSyncRand::st_LoadFromBytes(bytes.data(), bytes.size()) != 0) return false;
  CSyncRand::st_Global.IniMode(1, 3, 7);
  return true;
}

// The player records are reset here and again by the CTestWorld constructor, so settings made
// between the two calls do not last.
GameServer* StartTestGameServer() {
  InitFastMathTables();
  InitDistanceTable();
  ResetPlayerRecords();
  NGameServerGlobals::Init();
  LoadTestSyncTable();
  return new GameServer("GameServerMain", nullptr, 0, nullptr);
}

// The nullptr becomes an empty std::function, which the other constructor tests for and skips.
CTestWorld::CTestWorld(std::vector<int> activePlayers, LONG mapSide)
    : CTestWorld(std::move(activePlayers), mapSide, nullptr) {}

// An entry's position in m_Types is its type index. The active slots index g_aPlayerRecords
// directly, so each must be from 0 to kPlayerSlotCount - 1.
CTestWorld::CTestWorld(std::vector<int> activePlayers, LONG mapSide,
                       const std::function<void(std::vector<SEntityType>&)>& addTypes)
    : m_Types(TT_COUNT_PLUS_ONE) {
  for (const STypeRecipe& recipe : kTypeRecipes) {
    SEntityType& type = m_Types[recipe.index];
    type.szName = recipe.name;
    type.cType = recipe.cType;
    type.etiIndex.index = recipe.index;
    type.etiIndex.dwUniqueId = TestTypeUniqueId(recipe.index);
    type.fP.MaxHp = type.fP.Hp = recipe.hp;
    AddShells(type, recipe.index);
    // As the game's type set-up does (it needs the shape table).
    CAOnWorld::InitShellCentreOffset(type);
  }
  // This must come before the table is published: appending may move the vector's storage, and the
  // global table keeps the bare pointer taken below. For the same reason m_Types must not grow
  // later through Types().
  if (addTypes) addTypes(m_Types);
  // Entry 0 is not counted: the 12 entries of the plain table give 11.
  const WORD typeCount = static_cast<WORD>(m_Types.size() - 1);
  SetGlobalEntityTypes(m_Types.data(), typeCount);
  ResetPlayerRecords();
  for (int slot : activePlayers) {
    g_aPlayerRecords[slot].dwFlags |= kPlayerFlagActive;
    // Slot 0 gets 0xFF0000, slot 1 0x00FF00 and slot 2 0x0000FF; from slot 3 the colours repeat.
    g_aPlayerRecords[slot].dwDisplayColor = 0xFF0000u >> (8 * (slot % 3));
  }
  // Every player reads the global table (tests change the types after the
  // world is made); the counters and state words are the players' own.
  for (int slot = 0; slot < kPlayerSlotCount; ++slot)
    if (g_aPlayerRecords[slot].IsActive() || slot == kEntityOwnerNeutral)
      PreparePlayerTypeTable(g_aPlayerRecords[slot], typeCount);
  // The map has to exist before the manager starts, because LoadEntities makes the map entity from
  // it.
  m_pMap = std::make_unique<CMap>(mapSide, mapSide, &m_MapOwner);
  m_MapOwner.pFirstMap = m_pMap.get();
  SEntityInitStart start;
  start.pfnLoadEntities = &CTestWorld::LoadEntities;
  start.pContext = this;
  m_Manager.Init(&start);
  // As a started game does once its start entities stand: the map's grid
  // is complete, and from here on every change to a cell counts for the
  // path finder's clearance.
  if (m_pMap->m_pMapGrid != nullptr && m_pMap->m_pMapGrid->m_bBuilding)
    CreateMapGridForMap(m_pMap.get(), static_cast<LONG>(m_pMap->m_pMapGrid->m_dwColumns / 2),
                        static_cast<LONG>(m_pMap->m_pMapGrid->m_dwRows / 2), 0, 0);
}

// Entities go first, while their types and the map still stand. The global table is cleared before
// m_Types is destroyed, so it keeps no pointer into freed memory.
CTestWorld::~CTestWorld() {
  m_Manager.Release();
  ResetPlayerRecords();
  SetGlobalEntityTypes(nullptr, 0);
}

// The callback is static, so the world arrives through the context pointer set as start.pContext.
void CTestWorld::LoadEntities(CEntityManager& manager, void* context) {
  CTestWorld* world = static_cast<CTestWorld*>(context);
  world->m_pMapEntity = manager.CreateMapEntity(world->m_pMap.get()).Resolve();
}

// NewEntity is given no position, so every form of it is filled in by hand here. The centre is set
// equal to the position, without the type's centre offset. Null when the manager makes no entity.
SEntity* CTestWorld::Spawn(WORD type, BYTE owner, SHORT x, SHORT y) {
  SEntity* e = m_Manager.NewEntity(1, Root(), type, owner, nullptr, m_pMap.get(), 0.0f);
  if (e == nullptr) return nullptr;
  e->mpPos.FromCell(m_pMapEntity->Id, x, y);
  e->mpPos.FloatFromCell();
  e->spPos = {x, y, 0};
  e->fpPos = {static_cast<float>(x), static_cast<float>(y), 0.0f};
  e->fpCenterPos = e->fpPos;
  return e;
}

// The map entity's id goes into the position along with the cell, and the float form is derived
// before the target takes it over.
Complexid CTestWorld::CellTarget(SHORT x, SHORT y) {
  MapPos pos;
  pos.eidMap = m_pMapEntity->Id;
  pos.sp = {x, y, 0};
  pos.FloatFromCell();
  Complexid target;
  target.AssignMapPos(pos);
  return target;
}

// Units move one after another, so a unit whose goal stands earlier in the list steps towards the
// goal's new place. The order of the list is therefore part of the result and must be the same in
// runs that are compared.
void StepTestMoversTowardGoals(const std::vector<SEntity*>& units) {
  for (SEntity* unit : units) {
    MovePart* part = g_pCAMove->GetMovePart(unit);
    const SEntity* goal = part ? part->GetMoveTarget()->GetTargetEntity() : nullptr;
    if (goal == nullptr) continue;
    Vec3 pos = unit->fpPos;
    const float step = 2.0f / 3.0f;
    // An axis moves only while the goal is more than one step away, so a unit does not swing
    // around its goal. From x = 0 with the goal at 1 it steps to about 0.67 and then stays. At
    // most one of the two tests for an axis can hold in a call.
    if (goal->fpPos.x > pos.x + step) pos.x += step;
    if (goal->fpPos.x < pos.x - step) pos.x -= step;
    if (goal->fpPos.y > pos.y + step) pos.y += step;
    if (goal->fpPos.y < pos.y - step) pos.y -= step;
    // Placing comes before the area update, which reads the unit's centre.
    CAOnWorld::PlaceEntity(unit, pos, true, nullptr);
    if (AreaEntity* record = AArea::GetRecord(unit)) {
      g_pAArea->SetPosition(unit, unit->fpCenterPos.x, unit->fpCenterPos.y, record->fHeight);
      record->ucState = eAction;
      record->CheckArea();
    }
  }
}
