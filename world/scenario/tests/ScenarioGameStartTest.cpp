#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "world/map/WorldRenderGlobals.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/tables/BuildingBaseTable.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/tables/RaceTable.h"
#include "gameserver/players/PlayerGameStart.h"
#include "gameserver/rules/CaptureTheFlag.h"
#include "gameserver/rules/tests/RulesTestWorld.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/areas/AreaEntity.h"
#include "world/areas/AreaGameHooks.h"
#include "world/attributes/control/CommandController.h"
#include "gameserver/commands/CmdBase.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/combat/SpellTargetSearch.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/EntityItemRegistry.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityQuery.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/entities/NeededTypes.h"
#include "world/map/Map.h"
#include "world/scenario/PlacedEntities.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/tests/ScenarioChunkBytes.h"
#include "world/shapes/EntityDistance.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"
#include "world/worldgrid/GameEntityGrid.h"
#include "world/worldgrid/OnWorld.h"

namespace {

using namespace scenario_bytes;

// The game data's races in race order: unique id, default supported
// headroom, maximum headroom.
constexpr DWORD kGsRaceIds[3] = {0x0cb88ad1, 0x0cb88ad2, 0x0cb88ad3};
constexpr DWORD kGsScenarioMap = 7;

// A player block of the set-up: slot type, race (unique id), colour and
// further leaves.
ChunkBytes GsPlayer(DWORD type, LONG race, LONG colour, std::vector<ChunkBytes> more = {}) {
  std::vector<ChunkBytes> leaves = {ChunkValue<DWORD>(25, type), ChunkValue<LONG>(30, race),
                                    ChunkValue<LONG>(32, colour)};
  leaves.insert(leaves.end(), more.begin(), more.end());
  return ChunkBlockOf(10, leaves);
}

SPlacedEntityOut GsPlaced(DWORD type, DWORD number, BYTE owner, SHORT x, SHORT y, float angle = 0.0f) {
  SPlacedEntityOut out;
  out.dwType = type;
  out.storedId.kind = 1;
  out.storedId.uqId = number;
  out.ucOwner = owner;
  out.dwMapId = kGsScenarioMap;
  out.cell = {x, y, 0};
  out.centre = {x + 0.5f, y + 0.5f, 0.0f};
  out.fOrientation = angle;
  return out;
}

// A game server started on a scenario of one 64 x 64 map (id 7): the test
// world's types (no entities of its own reach the server) with the race
// main buildings 98 and 50 and the start units 15 and 16 among them, three
// races in the game data, a set-up block made by hand (a human of race 1,
// a computer of race 0 whose soldiers have 40 hit points, an open slot)
// and a placed-entity stream made by the scenario tool's writer.
class ScenarioGameStartTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureShapeTable(); }

  ScenarioGameStartTest() {
    InitFastMathTables();
    InitDistanceTable();
    NGameServerGlobals::Init();
    LoadAttributeSyncTable();
    m_pTypes = std::make_unique<CTestWorld>(std::vector<int>{});
    const std::pair<WORD, DWORD> renamed[] = {{TT_TOWER, 98}, {TT_BUILDING, 50}, {TT_ARCHER, 15}, {TT_WORKER, 16}};
    for (const auto& [index, uniqueId] : renamed) m_pTypes->Type(index).etiIndex.dwUniqueId = uniqueId;
    SetGlobalEntityTypes(m_pTypes->Types().data(), kTestTypeCount);
    ResetPlayerRecords();
    const DWORD headroom[3][2] = {{5, 100}, {0, 150}, {10, 80}};
    for (int r = 0; r < 3; ++r) {
      SRace race;
      race.dwUniqueId = kGsRaceIds[r];
      race.dwIndex = static_cast<DWORD>(r);
      race.dwDefaultSupportedHeadroom = headroom[r][0];
      race.dwMaxHeadRoom = headroom[r][1];
      g_GameData.m_Races.Add(race);
    }
    m_pServer = new GameServer("GameServerMain", nullptr, 0, nullptr);
    CMap* map = new CMap(kTestMapSize, kTestMapSize, &m_Scenario);
    map->m_dwMapId = kGsScenarioMap;
    m_Scenario.AppendMap(map);
    // A second map, current before the start.
    CMap* second = new CMap(16, 16, &m_Scenario);
    second->m_dwMapId = kGsScenarioMap + 1;
    m_Scenario.AppendMap(second);
    m_Scenario.SetCurrentMap(second);
    m_Scenario.m_PlayerSetup = ChunkStream({
        ChunkValue<BYTE>(5, 1),
        GsPlayer(2, static_cast<LONG>(kGsRaceIds[1]), 2),
        GsPlayer(3, static_cast<LONG>(kGsRaceIds[0]), 1,
                 {ChunkText(10, "Valley Lord"),
                  ChunkBlock(40, {ChunkValue<DWORD>(10, TT_SOLDIER), ChunkValue<float>(30, 40.0f)})}),
        GsPlayer(0, -1, -1),
    });
    m_Scenario.m_PlacedEntities = WritePlacedEntityList(
        {kGsScenarioMap}, {GsPlaced(kPlacedRaceMainBuilding, 11, 0, 8, 8), GsPlaced(kPlacedRaceMainBuilding, 12, 1, 40, 40),
                           GsPlaced(1005, 13, 1, 30, 10, 90.0f), GsPlaced(1005, 14, 1, 30, 14),
                           GsPlaced(1011, 15, 5, 20, 30), GsPlaced(1005, 16, 2, 10, 30)});
  }
  ~ScenarioGameStartTest() override {
    delete m_pServer;
    m_pTypes.reset();
    NGameServerGlobals::Release();
    ReleasePlayerEntityTypes();
    ResetPlayerRecords();
    g_GameData.m_Races.Reset();
  }

  // The entities that are neither root, map nor player, counted by owner
  // and type index.
  static std::map<std::pair<int, int>, int> CountByOwnerAndType() {
    std::map<std::pair<int, int>, int> counts;
    SEntitySlotIterator it(nullptr);
    while (SEntity* e = it.Next())
      if (e->wTypeIndex != TT_WORLD && e->wTypeIndex != TT_GROUND && e->wTypeIndex != TT_PLAYER)
        ++counts[{e->Owner, e->wTypeIndex}];
    return counts;
  }
  // Starts the game; the five start workers of slot 0, west to east.
  void StartWithWorkerRow(std::vector<SEntity*>* row) {
    m_pServer->PostInit(&m_Scenario);
    ASSERT_EQ(m_pServer->m_dwStartResult, XXX_OK);
    *row = OfOwnerAndType(0, TT_WORKER);
    ASSERT_EQ(row->size(), 5u);
    std::sort(row->begin(), row->end(), [](const SEntity* a, const SEntity* b) { return a->fpPos.x < b->fpPos.x; });
  }
  static std::vector<SEntity*> OfOwnerAndType(int owner, WORD type) {
    std::vector<SEntity*> found;
    SEntitySlotIterator it(nullptr);
    while (SEntity* e = it.Next())
      if (e->Owner == owner && e->wTypeIndex == type) found.push_back(e);
    return found;
  }

  std::unique_ptr<CTestWorld> m_pTypes;
  CScenario m_Scenario{false};
  GameServer* m_pServer = nullptr;
};

TEST_F(ScenarioGameStartTest, PlayersTakeTheirSetUpAndTheWorldItsEntities) {
  m_pServer->PostInit(&m_Scenario);
  EXPECT_EQ(m_pServer->m_dwStartResult, XXX_OK);
  EXPECT_EQ(m_Scenario.GetCurrentMap(), m_Scenario.GetFirstMap());
  // Who plays, with which race and colour.
  struct SSlotCase {
    int slot;
    bool plays;
    LONG race;
    LONG colour;  // index
  };
  const SSlotCase slots[] = {{0, true, 1, 2}, {1, true, 0, 1}, {2, false, -1, 0}, {3, false, -1, 0},
                             {11, false, -1, 0}, {12, true, 0, 0}, {13, true, 0, 0}, {14, false, -1, 0}};
  for (const SSlotCase& c : slots) {
    const SPlayerRecord& record = g_aPlayerRecords[c.slot];
    EXPECT_EQ(record.IsActive(), c.plays) << c.slot;
    EXPECT_EQ(record.iRaceNumber, c.race) << c.slot;
    // The colour index of the set-up, as the colour the entities are drawn in.
    EXPECT_EQ(record.dwDisplayColor, c.plays && c.slot < 12 ? PlayerColourOfIndex(c.colour) : 0u) << c.slot;
    EXPECT_EQ(g_aPlayerEntity[c.slot] != nullptr, c.plays && c.slot < 14) << c.slot;
    // The headroom of the three races for every player, none for the rest.
    const LONG provided[3] = {5, 0, 10};
    const LONG maximum[3] = {100, 150, 80};
    for (int kind = 0; kind < 3; ++kind) {
      EXPECT_EQ(record.aiHeadroomUsed[kind], 0) << c.slot;
      EXPECT_EQ(record.aiHeadroomProvided[kind], c.plays ? provided[kind] : 0) << c.slot << " " << kind;
      EXPECT_EQ(record.aiHeadroomMax[kind], c.plays ? maximum[kind] : 0) << c.slot << " " << kind;
    }
  }
  EXPECT_STREQ(g_aPlayerRecords[1].strDisplayName.GetText(), "Valley Lord");
  EXPECT_EQ(m_Scenario.m_ucPlayerSetupOption, 1);
  // The computer's own soldiers have 40 hit points, the human's keep 80.
  ASSERT_NE(g_aPlayerRecords[1].pEntityTypes, nullptr);
  ASSERT_NE(g_aPlayerRecords[0].pEntityTypes, nullptr);
  EXPECT_EQ(g_aPlayerRecords[1].pEntityTypes[TT_SOLDIER].fP.MaxHp, 40.0f);
  EXPECT_EQ(g_aPlayerRecords[1].pEntityTypes[TT_SOLDIER].fP.Hp, 40.0f);
  EXPECT_EQ(g_aPlayerRecords[0].pEntityTypes[TT_SOLDIER].fP.MaxHp, 80.0f);

  // Race 1's hall (50) with five of 16, race 0's (98) with five of 15, the
  // two soldiers, the gold mine of the neutral slot; nothing for slot 2.
  const std::map<std::pair<int, int>, int> expected = {
      {{0, TT_BUILDING}, 1}, {{0, TT_WORKER}, 5}, {{1, TT_TOWER}, 1},   {{1, TT_ARCHER}, 5},
      {{1, TT_SOLDIER}, 2},  {{12, TT_GOLDMINE}, 1}};
  EXPECT_EQ(CountByOwnerAndType(), expected);

  const std::vector<SEntity*> halls = OfOwnerAndType(0, TT_BUILDING);
  ASSERT_EQ(halls.size(), 1u);
  EXPECT_EQ(halls[0]->dwScenarioId, 11u);
  EXPECT_EQ(halls[0]->spPos.x, 16);
  EXPECT_EQ(halls[0]->spPos.y, 16);
  // The start units stand in a row from the cell beyond the hall's far
  // side (its one-cell footprint plus one further, one column on), each the
  // next one's depth plus one further on.
  std::vector<std::pair<int, int>> row;
  for (SEntity* unit : OfOwnerAndType(0, TT_WORKER)) {
    row.emplace_back(unit->spPos.x, unit->spPos.y);
    EXPECT_EQ(unit->dwScenarioId, 0u);
  }
  EXPECT_EQ(row, (std::vector<std::pair<int, int>>{{17, 18}, {19, 18}, {21, 18}, {23, 18}, {25, 18}}));
  std::vector<std::pair<int, int>> soldiers;
  for (SEntity* unit : OfOwnerAndType(1, TT_SOLDIER)) {
    soldiers.emplace_back(unit->spPos.x, unit->spPos.y);
    EXPECT_EQ(unit->fMaxHp, 40.0f);
  }
  EXPECT_EQ(soldiers, (std::vector<std::pair<int, int>>{{60, 20}, {60, 28}}));
}

// The started game's types take the building bases of the scenario's
// season, and the players' own copies of a type find them.
TEST_F(ScenarioGameStartTest, TypesTakeTheBuildingBasesOfTheScenariosSeason) {
  struct SBasesCleared {
    ~SBasesCleared() { g_BuildingBases.Clear(); }
  } cleared;
  g_BuildingBases.Clear();
  SBuildingBaseItem* hall = g_BuildingBases.Append(50);
  hall->aSeasons[0].aLists[0].Cells = {{0, 0}};
  hall->aSeasons[2].aLists[0].Cells = {{1, 1}, {2, 2}};
  g_BuildingBases.Append(98)->aSeasons[0].aLists[0].Cells = {{3, 3}};
  m_Scenario.m_dwSeason = kSeasonWinter;
  m_pServer->PostInit(&m_Scenario);
  const std::vector<SEntity*> halls = OfOwnerAndType(0, TT_BUILDING);
  ASSERT_EQ(halls.size(), 1u);
  EXPECT_NE(halls[0]->pType, &g_pEntityTypes[TT_BUILDING]);  // the player's own copy
  EXPECT_EQ(g_BuildingBases.FindTypeBase(halls[0]->pType, 1, 0),
            &g_BuildingBases.FindBuildingBase(50)->aSeasons[2].aLists[0]);
  // A type whose item has no winter block takes its Summer block.
  const std::vector<SEntity*> towers = OfOwnerAndType(1, TT_TOWER);
  ASSERT_EQ(towers.size(), 1u);
  EXPECT_EQ(g_BuildingBases.FindTypeBase(towers[0]->pType, 1, 0),
            &g_BuildingBases.FindBuildingBase(98)->aSeasons[0].aLists[0]);
  // Types without an item have no base.
  EXPECT_EQ(g_BuildingBases.FindTypeBase(&g_pEntityTypes[TT_SOLDIER], 1, 0), nullptr);
}

// Damaged bytes give their code; the start goes on with what was read.
TEST_F(ScenarioGameStartTest, DamagedScenarioBytesGiveTheirCodeAndTheStartGoesOn) {
  struct SCase {
    const char* name;
    bool setup;     // which bytes are damaged: the set-up or the placed stream
    bool cut;       // cut to half its size, else the archive's magic broken
    DWORD expected;
    bool humanPlays;
    int others;     // entities besides root, maps and players
  };
  const SCase cases[] = {
      {"set-up not an archive", true, false, XXX_E_BADFORMAT, false, 1},
      // The first half holds both players' slot types.
      {"set-up cut short", true, true, XXX_E_FAIL, true, 15},
      {"placed not an archive", false, false, XXX_E_BADFORMAT, true, 0},
      // The first half holds the two halls: each stands with its five units.
      {"placed cut short", false, true, XXX_E_FAIL, true, 12},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case is a game of its own.
    delete m_pServer;
    ReleasePlayerEntityTypes();
    ResetPlayerRecords();
    m_pServer = new GameServer("GameServerMain", nullptr, 0, nullptr);
    m_Scenario.GetFirstMap()->m_eidOwn = EntityId();
    std::vector<BYTE>& bytes = c.setup ? m_Scenario.m_PlayerSetup : m_Scenario.m_PlacedEntities;
    const std::vector<BYTE> kept = bytes;
    if (c.cut) {
      bytes.resize(bytes.size() / 2);
    } else {
      bytes[0] = 0;
    }
    m_pServer->PostInit(&m_Scenario);
    bytes = kept;
    EXPECT_EQ(m_pServer->m_dwStartResult, c.expected);
    EXPECT_EQ(g_aPlayerRecords[0].IsActive(), c.humanPlays);
    EXPECT_TRUE(g_aPlayerRecords[12].IsActive());
    int others = 0;
    for (const auto& [key, count] : CountByOwnerAndType()) others += count;
    EXPECT_EQ(others, c.others);
  }
}

// Players a caller set up are taken as they are; the set-up adds none.
TEST_F(ScenarioGameStartTest, PlayersSetUpBeforeTheStartAreKept) {
  g_aPlayerRecords[1].dwFlags |= kPlayerFlagActive | kPlayerFlagExisting;
  g_aPlayerRecords[1].iRaceNumber = 1;
  m_pServer->PostInit(&m_Scenario);
  EXPECT_EQ(m_pServer->m_dwStartResult, XXX_OK);
  EXPECT_FALSE(g_aPlayerRecords[0].IsActive());
  EXPECT_EQ(g_aPlayerRecords[1].iRaceNumber, 1);
  EXPECT_FALSE(g_aPlayerRecords[12].IsActive());
  // The scenario's changes still reach the player's types.
  EXPECT_EQ(g_aPlayerRecords[1].pEntityTypes[TT_SOLDIER].fP.MaxHp, 40.0f);
  // Race 1's hall with its five of 16, the two soldiers; slot 0 and the
  // neutral slot take no part.
  const std::map<std::pair<int, int>, int> expected = {
      {{1, TT_BUILDING}, 1}, {{1, TT_WORKER}, 5}, {{1, TT_SOLDIER}, 2}};
  EXPECT_EQ(CountByOwnerAndType(), expected);
}

// The scenario's forces stay with the game, and the players start allied
// with their own force and hostile to the others; the passive neutral slot
// is neutral to all, the hostile one an enemy of all; only allies share
// their vision.
TEST_F(ScenarioGameStartTest, TheForcesOfTheScenarioGiveTheStartRelations) {
  m_Scenario.m_PlayerSetup = ChunkStream({
      ChunkBlock(7, {ChunkText(10, "North")}),
      ChunkBlock(7, {ChunkText(10, "South")}),
      GsPlayer(2, static_cast<LONG>(kGsRaceIds[1]), 2, {ChunkValue<LONG>(39, 0)}),
      GsPlayer(3, static_cast<LONG>(kGsRaceIds[0]), 1, {ChunkValue<LONG>(39, 1)}),
      GsPlayer(3, static_cast<LONG>(kGsRaceIds[2]), 3, {ChunkValue<LONG>(39, 0)}),
  });
  m_pServer->PostInit(&m_Scenario);
  ASSERT_EQ(m_pServer->m_dwStartResult, XXX_OK);
  ASSERT_EQ(GetGameForces().size(), 2u);
  EXPECT_STREQ(GetGameForces()[0].m_strName.GetText(), "North");
  EXPECT_STREQ(GetGameForces()[1].m_strName.GetText(), "South");
  EXPECT_EQ(g_aPlayerRecords[2].setup.iForce, 0);
  const BYTE A = kRelationAlly, N = kRelationNeutral, E = kRelationEnemy;
  struct SCase {
    int a, b;
    BYTE relation;
    BYTE vision;
  };
  const SCase cases[] = {{0, 0, A, 1},  {0, 2, A, 1},  {2, 0, A, 1},  {0, 1, E, 0},  {1, 2, E, 0},
                         {0, 12, N, 0}, {12, 0, N, 0}, {12, 12, A, 1}, {0, 13, E, 0}, {13, 1, E, 0},
                         {12, 13, N, 0}, {0, 3, N, 0}, {3, 3, N, 0},  {0, 20, N, 0}};
  for (const SCase& c : cases) {
    EXPECT_EQ(g_aPlayerRecords[c.a].aucRelations[c.b], c.relation) << c.a << " " << c.b;
    EXPECT_EQ(g_aPlayerRecords[c.a].abVisionGives[c.b], c.vision) << c.a << " " << c.b;
  }
  EXPECT_TRUE(IsPlayerEnemyOf(1, 0));
}

// Relations a caller set before the start are kept with its players.
TEST_F(ScenarioGameStartTest, RelationsOfPlayersSetUpBeforeTheStartAreKept) {
  g_aPlayerRecords[1].dwFlags |= kPlayerFlagActive | kPlayerFlagExisting;
  g_aPlayerRecords[1].aucRelations[0] = kRelationEnemy;
  m_pServer->PostInit(&m_Scenario);
  EXPECT_EQ(g_aPlayerRecords[1].aucRelations[0], kRelationEnemy);
  EXPECT_EQ(g_aPlayerRecords[1].aucRelations[1], kRelationAlly);
  EXPECT_TRUE(GetGameForces().empty());
}

// The needed types of the game come from the scenario: what it places,
// the types of the slots that play, the types it lists.
TEST_F(ScenarioGameStartTest, NeededTypesAreCollectedFromTheScenario) {
  std::vector<SPlacedEntityOut> soldiers;
  for (DWORD i = 0; i < 12; ++i) soldiers.push_back(GsPlaced(1005, 20 + i, 1, static_cast<SHORT>(2 * i), 50));
  m_Scenario.m_PlacedEntities = WritePlacedEntityList({kGsScenarioMap}, soldiers);
  m_Scenario.m_aPlayerTypeIds[1] = {TestTypeUniqueId(TT_FLYER)};
  m_Scenario.m_aPlayerTypeIds[2] = {1011};  // slot 2 does not play
  m_Scenario.m_NeededTypeIds = {1010};
  g_aPlayerRecords[1].dwFlags |= kPlayerFlagActive;
  const SNeededTypesStart start = NeededTypesOfScenario(m_Scenario);
  CNeededTypes needed;
  ASSERT_EQ(needed.Collect(start), XXX_OK);
  EXPECT_TRUE(needed.IsPlacedOften(TT_SOLDIER));
  EXPECT_TRUE(needed.IsNeeded(TT_FLYER));
  EXPECT_TRUE(needed.IsNeeded(TT_TREE));
  EXPECT_FALSE(needed.IsNeeded(TT_GOLDMINE));
  EXPECT_FALSE(needed.IsNeeded(TT_SOLDIER));
}

}  // namespace

// A started game's map positions know their map's playable rectangle (the
// 64 x 64 map with its border of 2 map cells: grid cells 4 .. 124, both
// ends inclusive), and a body thrown inside it stays in the game.
TEST_F(ScenarioGameStartTest, MapPositionsOfAStartedGameKnowThePlayableArea) {
  m_pServer->PostInit(&m_Scenario);
  ASSERT_EQ(m_pServer->m_dwStartResult, XXX_OK);
  const std::vector<SEntity*> workers = OfOwnerAndType(0, TT_WORKER);
  ASSERT_FALSE(workers.empty());
  SEntity* unit = workers[0];
  MapPos at = unit->mpPos;
  ASSERT_TRUE(at.IsValid());
  struct SEdgeCase {
    SHORT x, y;
    int margin;
    bool inside;
  };
  const SEdgeCase cases[] = {
      {4, 4, 0, true},     {3, 4, 0, false},    {4, 3, 0, false},   {124, 124, 0, true}, {125, 124, 0, false},
      {124, 125, 0, false}, {122, 30, 2, true}, {123, 30, 2, false}, {4, 30, -2, false}, {6, 30, -2, true},
  };
  for (const SEdgeCase& c : cases) {
    at.sp = {c.x, c.y, 0};
    EXPECT_EQ(at.IsInPlayableArea(c.margin), c.inside) << c.x << "," << c.y << " margin " << c.margin;
  }
  // The grid answers its size and map as the map entity's grid.
  SMapGridInfo info;
  ASSERT_TRUE(GetWorldAccess()->GetMapGridInfo(unit->mpPos.GetMapGrid(), &info));
  EXPECT_EQ(info.width, 2 * kTestMapSize);
  EXPECT_EQ(info.height, 2 * kTestMapSize);
  EXPECT_EQ(info.pMap, m_Scenario.GetFirstMap());
  EXPECT_EQ(GetWorldAccess()->GetMapCellWidth(info.pMap), kTestMapSize);

  // A unit thrown inside the playable area falls and stays.
  m_pServer->m_pAttributeContainer->MakeCurrent();
  AreaEntity thrown;
  thrown.pOwner = unit;
  thrown.ucKind = kAreaRecordPhysics;
  thrown.ucState = ePhysicsMove;
  thrown.fGravityStep = -0.025f;
  thrown.Position[0] = unit->mpPos.fp.x;
  thrown.Position[1] = unit->mpPos.fp.y;
  thrown.Speed[0] = 0.25f;
  thrown.fHeight = 1.0f;
  thrown.MovePhysics();
  EXPECT_EQ(thrown.ucState, ePhysicsMove);
  EXPECT_FALSE(g_pCADie->IsDying(unit));
  EXPECT_EQ(unit->DeadTime, 0u);
  // Thrown past the edge, it leaves the game.
  thrown.Position[0] = 125.5f;
  thrown.MovePhysics();
  EXPECT_TRUE(g_pCADie->IsDying(unit));

  // The server gone, map positions know no map side any more.
  delete m_pServer;
  m_pServer = nullptr;
  EXPECT_EQ(GetEntityWorldAccess().GetMapSide(), nullptr);
}

// The start completes the map's grid once its entities stand on it: the
// path finder's clearance then sees the buildings placed at the start, and
// changes after the start are counted.
TEST_F(ScenarioGameStartTest, TheStartCompletesTheMapGridWithItsPlacedBuildings) {
  m_pServer->PostInit(&m_Scenario);
  ASSERT_EQ(m_pServer->m_dwStartResult, XXX_OK);
  const std::vector<SEntity*> halls = OfOwnerAndType(0, TT_BUILDING);
  ASSERT_EQ(halls.size(), 1u);
  CMapGrid* grid = halls[0]->mpPos.GetMapGrid();
  ASSERT_NE(grid, nullptr);
  EXPECT_FALSE(grid->m_bBuilding);
  EXPECT_NE(grid->m_pClearanceSet, nullptr);
  EXPECT_NE(grid->m_pSectorGraph, nullptr);  // 128 columns: wide enough for one
  m_pServer->m_pMapControl->FlushPendingUpdates();  // what the first frame does
  const LONG x = halls[0]->mpPos.sp.x;
  const LONG y = halls[0]->mpPos.sp.y;
  // The hall's own cell is closed to every class, open ground far from it is
  // open to the widest.
  EXPECT_EQ(grid->GetClearance(0, x, y), 0);
  EXPECT_EQ(grid->GetClearance(0, x - 8, y), 3);
  EXPECT_EQ(grid->GetClearance(0, 60, 60), 3);
  // The hall taken off the grid after the start: its cell opens again (to
  // the smaller classes at least: a neighbour of the start stands close by).
  RemoveEntityFromGridAndFlush(halls[0]);
  EXPECT_GT(grid->GetClearance(0, x, y), 0);
}

// A started game's range queries walk the entity chains of its level: the
// workers of slot 0 stand in a row at grid cells x = 17, 19, 21, 23, 25 on
// row 18, each 1.0 from the next in the query's distance (half the world
// units between positions, less the footprints' size). A query finds what
// is strictly closer than its radius and nothing further; with the server
// gone, the access is gone with it.
TEST_F(ScenarioGameStartTest, RangeQueriesOfAStartedGameFindThePlacedUnitsWithinTheirRadius) {
  std::vector<SEntity*> row;
  ASSERT_NO_FATAL_FAILURE(StartWithWorkerRow(&row));
  for (std::size_t i = 0; i < row.size(); ++i) {
    ASSERT_EQ(row[i]->mpPos.sp.x, 17 + 2 * static_cast<LONG>(i));
    ASSERT_EQ(row[i]->mpPos.sp.y, 18);
  }
  SWorld* world = row[0]->mpPos.GetWorld();
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world, GetWorldAccess()->GetWorld(row[4]));
  EXPECT_TRUE(world->eidBaseMap.SameEntity(m_Scenario.GetFirstMap()->m_eidOwn));
  // The query's distance of each worker from the first one's cell: its
  // footprint's size less than half the world units between them.
  const Vec3 centre = row[0]->mpPos.GetCell().ToFloat();
  float distance[5];
  for (std::size_t i = 0; i < row.size(); ++i) distance[i] = EntityDistanceToPoint(row[i], centre.x, centre.y);
  EXPECT_EQ(distance[0], 0.0f);
  EXPECT_GT(distance[1], 0.0f);
  for (std::size_t i = 2; i < row.size(); ++i) ASSERT_FLOAT_EQ(distance[i] - distance[i - 1], 1.0f) << i;
  // At a worker's distance it is left out; a little further it is found.
  for (std::size_t limit = 1; limit < row.size(); ++limit) {
    for (const float radius : {distance[limit], distance[limit] + 0.01f}) {
      CEntityRangeQuery query;
      query.StartAtPos(row[0]->mpPos, radius);
      std::vector<SEntity*> found;
      while (SEntity* e = query.Next()) {
        EXPECT_EQ(std::count(found.begin(), found.end(), e), 0) << "found twice, radius " << radius;
        found.push_back(e);
      }
      query.End();
      const std::size_t expected = radius > distance[limit] ? limit + 1 : limit;
      for (std::size_t i = 0; i < row.size(); ++i)
        EXPECT_EQ(std::count(found.begin(), found.end(), row[i]), i < expected ? 1 : 0)
            << "worker " << i << ", radius " << radius;
      // Slot 1's units stand some 60 grid cells away.
      for (SEntity* far : OfOwnerAndType(1, TT_ARCHER))
        EXPECT_EQ(std::count(found.begin(), found.end(), far), 0) << "radius " << radius;
    }
  }
  // A unit walking off takes its place in the chains with it.
  CAOnWorld::PlaceEntity(row[1], {40.0f, 18.0f, 0.0f}, false, nullptr);
  {
    CEntityRangeQuery query;
    query.StartAtPos(row[0]->mpPos, 1.5f);
    std::vector<SEntity*> found;
    while (SEntity* e = query.Next()) found.push_back(e);
    query.End();
    EXPECT_EQ(std::count(found.begin(), found.end(), row[0]), 1);
    EXPECT_EQ(std::count(found.begin(), found.end(), row[1]), 0);
  }

  delete m_pServer;
  m_pServer = nullptr;
  EXPECT_EQ(GetEntityGridAccess(), nullptr);
  EXPECT_FALSE(IsGameEntityGridInstalled());
}

// The distance between two placed entities of a started game is the gap
// between their footprints in grid cells; an entity standing on no level is
// a world apart.
TEST_F(ScenarioGameStartTest, EntityDistancesOfAStartedGameAreTheGapsBetweenFootprints) {
  std::vector<SEntity*> row;
  ASSERT_NO_FATAL_FAILURE(StartWithWorkerRow(&row));
  const CGridShape* single = GetOnWorld(row[0])->m_pFootprint;
  ASSERT_NE(single, nullptr);
  ASSERT_EQ(single->iNumCells, 1);
  for (std::size_t i = 1; i < row.size(); ++i) {
    const float gap = static_cast<float>(row[i]->mpPos.sp.x - row[0]->mpPos.sp.x);
    EXPECT_FLOAT_EQ(GetEntityDistance(row[0], row[i]), gap) << i;
    EXPECT_FLOAT_EQ(GetEntityDistance(row[i], row[0]), gap) << i;
  }
  EXPECT_FLOAT_EQ(GetEntityDistance(row[2], row[2]), 0.0f);
  // Across the map: the first archer of slot 1 from the last worker.
  std::vector<SEntity*> archers = OfOwnerAndType(1, TT_ARCHER);
  ASSERT_FALSE(archers.empty());
  SEntity* archer = archers[0];
  const float dx = static_cast<float>(archer->mpPos.sp.x - row[4]->mpPos.sp.x);
  const float dy = static_cast<float>(archer->mpPos.sp.y - row[4]->mpPos.sp.y);
  EXPECT_NEAR(GetEntityDistance(row[4], archer), std::sqrt(dx * dx + dy * dy), 1e-3f);
  EXPECT_GT(dx, 10.0f);
  EXPECT_GT(dy, 10.0f);
  // A player entity stands on no level: no placement, the far answer.
  std::vector<SEntity*> players = OfOwnerAndType(0, TT_PLAYER);
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(GetEntityDistance(row[0], players[0]), kOtherWorldEntityDistance);
}

// The footprint answers of a started game's entity access: the x size of the
// type's square-base shape, the circle an entity holds in the world areas (a
// standing entity's obstacle, a walking unit's own area record), and no box;
// an entity without a square base answers none of them.
TEST_F(ScenarioGameStartTest, TheEntityAccessOfAStartedGameAnswersTheFootprints) {
  m_pTypes->Type(TT_TREE).SquareBaseShell->cSizeId = 1;
  m_pTypes->Type(TT_TREE).SquareBaseShell->fGroundRadius = 0.75f;
  std::vector<SEntity*> row;
  ASSERT_NO_FATAL_FAILURE(StartWithWorkerRow(&row));
  SEntity* mapEntity = m_Scenario.GetFirstMap()->m_eidOwn.Resolve();
  ASSERT_NE(mapEntity, nullptr);
  SEntity* tree = g_pEntityManager->CreateEntityAt(1, mapEntity, CellPos{30, 20, 0}, TT_TREE, kEntityOwnerNeutral,
                                                   nullptr, 0, nullptr, 0.0f);
  SEntity* building =
      g_pEntityManager->CreateEntityAt(1, mapEntity, CellPos{36, 20, 0}, TT_BUILDING, 0, nullptr, 0, nullptr, 0.0f);
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(building, nullptr);
  std::vector<SEntity*> players = OfOwnerAndType(0, TT_PLAYER);
  ASSERT_EQ(players.size(), 1u);
  struct SCase {
    const char* name;
    SEntity* entity;
    bool hasSize;
    BYTE sizeX;
    bool hasRound;
    SFootprintRecord round;
  };
  const SCase cases[] = {
      // A walker: its area record's place and radius.
      {"a worker", row[0], true, 1, true, {17.5f, 18.5f, 1.0f}},
      // Centred on its 2 x 2 square: placement cell plus half the size.
      {"a tree", tree, true, 2, true, {31.0f, 21.0f, 0.75f}},
      {"a building", building, true, 1, true, {36.5f, 20.5f, 1.0f}},
      {"a player", players[0], false, 0, false, {}},
  };
  CEntityWorldAccess& access = GetEntityWorldAccess();
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    BYTE sizeX = 77;
    EXPECT_EQ(access.GetSquareBaseShellSizeX(c.entity, &sizeX), c.hasSize);
    EXPECT_EQ(sizeX, c.hasSize ? c.sizeX : 77);
    EXPECT_EQ(access.GetBoxFootprint(c.entity), nullptr);
    const SFootprintRecord* round = access.GetRoundFootprint(c.entity);
    ASSERT_EQ(round != nullptr, c.hasRound);
    if (round == nullptr) continue;
    EXPECT_EQ(round->x, c.round.x);
    EXPECT_EQ(round->y, c.round.y);
    EXPECT_EQ(round->size, c.round.size);
  }
  // The worker's outline distance to the tree takes off both circles; two
  // workers side by side touch (0, never below), the next but one is the
  // gap between their circles away.
  const float toTree = Vec2Distance(row[4]->fpPos, tree->fpPos) - 0.75f - 1.0f;
  EXPECT_FLOAT_EQ(EntityOutlineDistance(row[4], tree, true), toTree);
  ASSERT_EQ(row[1]->fpPos.x - row[0]->fpPos.x, 2.0f);
  EXPECT_EQ(EntityOutlineDistance(row[0], row[1], true), 0.0f);
  const float toNextButOne = row[2]->fpPos.x - row[0]->fpPos.x - 2.0f;
  EXPECT_GT(toNextButOne, 0.0f);
  EXPECT_FLOAT_EQ(EntityOutlineDistance(row[0], row[2], true), toNextButOne);
  // Released, the tree holds no circle any more.
  g_pCADie->Remove(tree, 0);
  m_pServer->Think();
  EXPECT_EQ(access.GetRoundFootprint(tree), nullptr);
}

// Capture the flag in a started game: slot 1's main building is the rule's
// pole and gets the flag; a soldier of slot 0 ordered onto it walks there,
// and the rule sees it touch the flag through the game's own range query:
// it carries the flag from then on and its force has the capture score.
TEST_F(ScenarioGameStartTest, TheFlagRuleOfAStartedGameSeesAUnitWalkOntoAFlag) {
  GetEntityItemRegistry().Reset();
  for (WORD t : {TT_GOLDMINE, TT_FLYER}) {
    m_pTypes->Type(t).EntityItemType = std::make_unique<EntityItemType>();
    m_pTypes->Type(t).EntityItemType->SettleType = 3;
  }
  m_pTypes->Type(TT_SOLDIER).MoveShell->fPathUnitPerFrame = 0.5f;
  m_pServer->PostInit(&m_Scenario);
  ASSERT_EQ(m_pServer->m_dwStartResult, XXX_OK);
  SCTFStartParams params = RulesTestCTFParams();
  params.dwPoleTypeId = m_pTypes->Type(TT_TOWER).etiIndex.dwUniqueId;
  CGSCTF& rule = *m_pServer->m_pCaptureTheFlag;
  rule.SwitchOn(params);
  for (int frame = 0; frame < 400 && !rule.IsRunning(); ++frame) m_pServer->Think();
  ASSERT_TRUE(rule.IsRunning());
  const int attackers = rule.ForceOfSlot(0);
  const int defenders = rule.ForceOfSlot(1);
  ASSERT_NE(attackers, defenders);
  CGSCTF::CForce& home = *rule.GetForce(defenders);
  ASSERT_EQ(home.Flags.size(), 1u);
  CGSCTF::CFlag& flag = home.Flags[0];
  SEntity* flagEntity = flag.Entity.Resolve();
  ASSERT_NE(flagEntity, nullptr);
  EXPECT_EQ(flag.ucCarried, 0);

  SEntity* mapEntity = m_Scenario.GetFirstMap()->m_eidOwn.Resolve();
  ASSERT_NE(mapEntity, nullptr);
  const SHORT startX = static_cast<SHORT>(flagEntity->mpPos.sp.x - 16);
  SEntity* soldier = g_pEntityManager->CreateEntityAt(1, mapEntity, CellPos{startX, flagEntity->mpPos.sp.y, 0},
                                                      TT_SOLDIER, 0, nullptr, 0, nullptr, 0.0f);
  ASSERT_NE(soldier, nullptr);
  // Ordered to the cell beside the pole, two grid cells short of it.
  MapPos beside = flagEntity->mpPos;
  beside.sp.x = static_cast<SHORT>(beside.sp.x - 2);
  beside.FloatFromCell();
  Complexid target;
  target.AssignMapPos(beside);
  ASSERT_TRUE(g_pCAMove->MoveTo(soldier, target, eTypeMoveCommand, kMoveFlagOrdered, nullptr, 0.0f, 0.0f));
  const float startGap = EntityOutlineDistanceHalf(flagEntity, soldier, false);
  ASSERT_GT(startGap, params.dwFlagTouchRadius);
  int takenAt = -1;
  float gapWhenTaken = 0.0f;
  for (int frame = 0; frame < 600 && takenAt < 0; ++frame) {
    const float gap = EntityOutlineDistanceHalf(flagEntity, soldier, false);
    m_pServer->Think();
    if (flag.ucCarried != 0) {
      takenAt = frame;
      gapWhenTaken = gap;
    }
  }
  ASSERT_GE(takenAt, 0) << "soldier at " << soldier->fpPos.x << "," << soldier->fpPos.y;
  EXPECT_GT(takenAt, 0);
  EXPECT_LT(gapWhenTaken, params.dwFlagTouchRadius + 1.0f);
  EXPECT_TRUE(flag.Carrier.SameEntity(soldier->Id));
  EXPECT_EQ(rule.GetForce(attackers)->iScore, params.iCaptureScore);
  EXPECT_EQ(home.iScore, 0);
  for (WORD t : {TT_GOLDMINE, TT_FLYER}) m_pTypes->Type(t).EntityItemType.reset();
}

// The vertex counts of a fog grid, row by row.
std::vector<BYTE> GsFogCounts(const CLocalFogGrid& fog) {
  std::vector<BYTE> counts;
  for (LONG vy = 0; vy <= fog.GetHeight(); ++vy)
    for (LONG vx = 0; vx <= fog.GetWidth(); ++vx) counts.push_back(fog.GetCount(vx, vy));
  return counts;
}

// A loaded game with a local player makes its fog grid as a started one
// does: on the same map, and, once the loaded units have looked around
// again in the first frame after the load (the save keeps what was
// explored, not what is seen now), with the counts the started game's grid
// has one frame after the save.
TEST_F(ScenarioGameStartTest, ALoadedGameMakesTheLocalPlayersFogGridAsTheStartedOneHasIt) {
  g_ucLocalPlayerSlot = 0;
  m_pServer->PostInit(&m_Scenario);
  for (int frame = 0; frame < 40; ++frame) m_pServer->Think();
  ASSERT_NE(g_pLocalFogGrid, nullptr);
  CMap* map = g_pLocalFogGrid->GetMap();
  CXxxDArrayBase array;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
  m_pServer->Serialize(writer);
  std::vector<BYTE> saved(array.items, array.items + array.count);
  m_pServer->Think();
  const std::vector<BYTE> started = GsFogCounts(*g_pLocalFogGrid);
  ASSERT_NE(std::count(started.begin(), started.end(), 0), static_cast<std::ptrdiff_t>(started.size()))
      << "the player sees part of the map";
  // The game that loads has none yet.
  ReleaseLocalFogGrid();
  ASSERT_EQ(g_pLocalFogGrid, nullptr);
  CXxxMemStream reader;
  reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(saved.size()), saved.data());
  m_pServer->Serialize(reader);
  EXPECT_EQ(reader.GetRemaining(), 0u);
  ASSERT_NE(g_pLocalFogGrid, nullptr);
  EXPECT_EQ(g_pLocalFogGrid->GetMap(), map);
  m_pServer->Think();
  EXPECT_EQ(GsFogCounts(*g_pLocalFogGrid), started);
  // Without a local player the load makes none.
  g_ucLocalPlayerSlot = kNoPlayerSlot;
  ReleaseLocalFogGrid();
  reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(saved.size()), saved.data());
  m_pServer->Serialize(reader);
  EXPECT_EQ(g_pLocalFogGrid, nullptr);
}

// With a local player the start makes the fog grid of the map the game
// starts on; the grid goes with the server. Without one there is none.
TEST_F(ScenarioGameStartTest, TheStartMakesTheLocalPlayersFogGridOfItsMap) {
  g_ucLocalPlayerSlot = 0;
  m_pServer->PostInit(&m_Scenario);
  ASSERT_NE(g_pLocalFogGrid, nullptr);
  EXPECT_EQ(g_pLocalFogGrid->GetMap(), m_Scenario.GetFirstMap());
  EXPECT_EQ(GetLocalFogGrid(m_Scenario.GetFirstMap()), g_pLocalFogGrid);
  EXPECT_EQ(g_pLocalFogGrid->GetWidth(), kTestMapSize);
  EXPECT_EQ(g_pLocalFogGrid->GetHeight(), kTestMapSize);
  delete m_pServer;
  m_pServer = nullptr;
  EXPECT_EQ(g_pLocalFogGrid, nullptr);

  g_ucLocalPlayerSlot = kNoPlayerSlot;
  m_pServer = new GameServer("GameServerMain", nullptr, 0, nullptr);
  m_pServer->PostInit(&m_Scenario);
  EXPECT_EQ(g_pLocalFogGrid, nullptr);
}

// A started game gives a unit asked to make room its passive move: a worker
// that stands where another one walks to is asked to step aside and gets
// the command; the areas read the players' relations from the records the
// start gave (the world is neutral to all, the hostile neutral slot an
// enemy of all). The server's end takes the hooks out.
TEST_F(ScenarioGameStartTest, AUnitInTheWayOfAnotherGetsAPassiveMove) {
  m_pTypes->Type(TT_SOLDIER).MoveShell->fPathUnitPerFrame = 0.5f;
  m_pServer->PostInit(&m_Scenario);
  ASSERT_EQ(m_pServer->m_dwStartResult, XXX_OK);
  ASSERT_EQ(g_pfnAreaIssuePassiveMove, &AreaGameIssuePassiveMove);
  ASSERT_EQ(g_pfnAreaRelation, &AreaGameRelation);
  SEntity* mapEntity = m_Scenario.GetFirstMap()->m_eidOwn.Resolve();
  ASSERT_NE(mapEntity, nullptr);
  const auto placeOf = [&](BYTE owner, SHORT x, SHORT y) {
    return g_pEntityManager->CreateEntityAt(1, mapEntity, CellPos{x, y, 0}, TT_SOLDIER, owner, nullptr, 0, nullptr,
                                            0.0f);
  };
  const auto place = [&](SHORT x, SHORT y) { return placeOf(0, x, y); };
  {
    SEntity* mine = place(54, 10);
    SEntity* ally = place(54, 14);
    SEntity* hostile = placeOf(13, 58, 10);
    SEntity* world = placeOf(12, 58, 14);
    ASSERT_TRUE(mine != nullptr && ally != nullptr && hostile != nullptr && world != nullptr);
    const struct {
      const SEntity* a;
      const SEntity* b;
      LONG relation;
    } cases[] = {{mine, hostile, 2}, {hostile, mine, 2}, {mine, ally, 0}, {mine, world, 1}, {world, hostile, 1}};
    for (const auto& c : cases) {
      EXPECT_EQ(g_pfnAreaRelation(c.a->Owner, c.b->Owner), c.relation) << int{c.a->Owner} << " " << int{c.b->Owner};
      // The spells' target searches ask the same hook.
      EXPECT_EQ(SpellTargetRelation(c.a->Owner, c.b->Owner), c.relation);
    }
  }
  const auto order = [](SEntity* unit, SHORT x, SHORT y) {
    MapPos to = unit->mpPos;
    to.sp.x = x;
    to.sp.y = y;
    to.FloatFromCell();
    Complexid target;
    target.AssignMapPos(to);
    return g_pCAMove->MoveTo(unit, target, eTypeMoveCommand, kMoveFlagOrdered, nullptr, 0.0f, 0.0f);
  };
  // A column of soldiers walks a few cells east and stands there.
  std::vector<SEntity*> column;
  for (SHORT y = 46; y <= 54; y += 2) {
    column.push_back(place(32, y));
    ASSERT_NE(column.back(), nullptr);
    ASSERT_TRUE(order(column.back(), 36, y));
  }
  for (int frame = 0; frame < 200; ++frame) m_pServer->Think();
  const DWORD before = GetCommandControl()->GetQueuedCount(eCmdPassiveMove);
  // A soldier from the west walks through the column.
  SEntity* walker = place(20, 50);
  ASSERT_NE(walker, nullptr);
  ASSERT_TRUE(order(walker, 52, 50));
  bool passive = false;
  for (int frame = 0; frame < 300 && !passive; ++frame) {
    m_pServer->Think();
    for (const SEntity* unit : column) {
      const CmdBase* head = g_pACommand->GetHeadCommand(unit);
      passive = passive || (head != nullptr && head->GetType() == eCmdPassiveMove);
    }
  }
  EXPECT_TRUE(passive);
  EXPECT_GT(GetCommandControl()->GetQueuedCount(eCmdPassiveMove), before);
  delete m_pServer;
  m_pServer = nullptr;
  EXPECT_EQ(g_pfnAreaIssuePassiveMove, nullptr);
  EXPECT_EQ(g_pfnAreaRelation, nullptr);
  EXPECT_EQ(SpellTargetRelation(0, 13), 1);
}
