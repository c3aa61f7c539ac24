// The scenario builder's player and unit lines: they become the player
// setup block and the placed-entity stream that a game start reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/EntityManager.h"
#include "world/scenario/PlacedEntities.h"
#include "world/scenario/PlayerSetup.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioDescription.h"
#include "world/scenario/tests/ScenarioFixture.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"

namespace {

// Reads the scenario's placed entities onto the test world's map; the
// reader's result.
DWORD ReadPlacedIntoTestWorld(const CScenario& scenario, CTestWorld& world) {
  // This chain borrows the test world's map so that the reader can find it; the map stays the
  // world's.
  SMapChainOwner maps;
  maps.pFirstMap = world.Map();
  SPlacedEntityContext context;
  context.pManager = &world.Manager();
  context.pMaps = &maps;
  const DWORD result = ReadPlacedEntities(context, scenario.m_PlacedEntities.data(),
                                          static_cast<DWORD>(scenario.m_PlacedEntities.size()));
  // Unhooked before the local chain owner goes out of scope, so that its end cannot touch a map
  // that the world still uses. The result is kept in a variable for this reason.
  maps.pFirstMap = nullptr;
  return result;
}

// Reads the scenario's player setup block into the table.
DWORD DescriptionPlayersReadSetup(const CScenario& scenario, SPlayerSetupTable& table) {
  return ReadPlayerSetup(nullptr, scenario.m_PlayerSetup.data(), static_cast<DWORD>(scenario.m_PlayerSetup.size()),
                         table, kPlayerSetupApplySetup);
}

// The fields of a player line are slot, type, race, colour and an optional name that runs to the
// end of the line, blanks included, as "Lord Ash" shows. A slot without a line reads back as
// kPlayerTypeInvalid.
TEST(ScenarioDescriptionPlayers, PlayerLinesFillTheSetupBlock) {
  CScenario scenario(false);
  std::string error;
  ASSERT_TRUE(
      BuildScenarioFromDescription("map 64 64 0 V\nplayer 0 2 100 3\nplayer 1 3 101 4 Lord Ash\n", scenario, &error))
      << error;
  // The table works on this array through the pointer it is given, so the checks read the records
  // directly, and the vector needs one record per slot and has to outlive the table.
  std::vector<SPlayerRecord> records(kPlayerSlotCount);
  SPlayerSetupTable table(records.data());
  ASSERT_EQ(DescriptionPlayersReadSetup(scenario, table), XXX_OK);
  EXPECT_EQ(records[0].setup.dwType, kPlayerTypeHuman);
  EXPECT_EQ(records[0].setup.iRace, 100);
  EXPECT_EQ(records[0].setup.iColor, 3);
  EXPECT_EQ(records[1].setup.dwType, kPlayerTypeSkirmishAI);
  EXPECT_STREQ(records[1].setup.szName, "Lord Ash");
  EXPECT_EQ(records[2].setup.dwType, kPlayerTypeInvalid);
  // Without unit lines the stream is left empty, with not even a header in it.
  EXPECT_TRUE(scenario.m_PlacedEntities.empty());
}

// Force lines put the players in forces (the highest, 3, included); the
// setup block holds as many forces as the highest one asks for.
TEST(ScenarioDescriptionPlayers, ForceLinesPutPlayersInForces) {
  CScenario scenario(false);
  std::string error;
  ASSERT_TRUE(BuildScenarioFromDescription(
                  "map 64 64 0 V\nplayer 0 2 100 0\nplayer 1 3 100 1\nplayer 2 3 100 2\nforce 1 3\nforce 2 1\n",
                  scenario, &error))
      << error;
  std::vector<SPlayerRecord> records(kPlayerSlotCount);
  SPlayerSetupTable table(records.data());
  ASSERT_EQ(DescriptionPlayersReadSetup(scenario, table), XXX_OK);
  // Forces count from 0, so "force 1 3" asks for indices 0 to 3, four forces, though nobody is in
  // force 2. The default names count from 1, which makes index 3 "Force 4". Player 0 has no force
  // line and falls into force 0.
  ASSERT_EQ(table.forces.size(), 4u);
  EXPECT_STREQ(table.forces[3].m_strName.GetText(), "Force 4");
  EXPECT_EQ(records[0].setup.iForce, 0);
  EXPECT_EQ(records[1].setup.iForce, 3);
  EXPECT_EQ(records[2].setup.iForce, 1);
  // Without force lines every player is in the one force.
  CScenario plain(false);
  ASSERT_TRUE(BuildScenarioFromDescription("map 64 64 0 V\nplayer 0 2 100 0\nplayer 1 3 100 1\n", plain, &error));
  std::vector<SPlayerRecord> plainRecords(kPlayerSlotCount);
  SPlayerSetupTable plainTable(plainRecords.data());
  ASSERT_EQ(DescriptionPlayersReadSetup(plain, plainTable), XXX_OK);
  EXPECT_EQ(plainTable.forces.size(), 1u);
  EXPECT_EQ(plainRecords[1].setup.iForce, 0);
}

TEST(ScenarioDescriptionPlayers, UnitLinesArePlacedOnTheirMap) {
  CScenario scenario(false);
  std::string error;
  // The numbers of a unit line are type id, owner, cell x, cell y and an optional angle in
  // degrees. The type goes in by its unique id, not by the TT_ index that the entity carries after
  // the read.
  const std::string text = "map 64 64 0 V\nunit " + std::to_string(TestTypeUniqueId(TT_SOLDIER)) +
                           " 1 10 12 190\nunit " + std::to_string(TestTypeUniqueId(TT_WORKER)) + " 2 20 20\n";
  ASSERT_TRUE(BuildScenarioFromDescription(text.c_str(), scenario, &error)) << error;
  EnsureShapeTable();
  CAttributeTestWorld attributes;
  CTestWorld& world = attributes.World();
  ASSERT_EQ(ReadPlacedIntoTestWorld(scenario, world), XXX_OK);
  // Units get their scenario ids in the order of their lines, starting at 1.
  const SEntity* soldier = world.Manager().FindByScenarioId(1);
  const SEntity* worker = world.Manager().FindByScenarioId(2);
  ASSERT_NE(soldier, nullptr);
  ASSERT_NE(worker, nullptr);
  EXPECT_EQ(soldier->wTypeIndex, TT_SOLDIER);
  EXPECT_EQ(soldier->Owner, 1);
  // Entity positions count in grid cells, two to a map cell: map cell 10, 12 becomes 20, 24.
  EXPECT_EQ(soldier->spPos.x, 20);
  EXPECT_EQ(soldier->spPos.y, 24);
  // The angle comes back in the signed range: 190 - 360 = -170.
  EXPECT_EQ(soldier->Dir, -170.0f);
  EXPECT_EQ(worker->Owner, 2);
}

TEST(ScenarioDescriptionPlayers, CellsCarryTheirSlopeAsLeanByteAndUnitsStandOnTheGround) {
  CScenario scenario(false);
  std::string error;
  // The unit line comes before the hill that lifts its ground; a second
  // unit stands on flat ground.
  const std::string text = "map 64 64 0 V\nunit " + std::to_string(TestTypeUniqueId(TT_SOLDIER)) +
                           " 1 10 12\nunit " + std::to_string(TestTypeUniqueId(TT_WORKER)) +
                           " 2 40 40\nhill 10 10 4 4.0\n";
  ASSERT_TRUE(BuildScenarioFromDescription(text.c_str(), scenario, &error)) << error;
  const CMap* map = scenario.GetFirstMap();
  ASSERT_NE(map, nullptr);
  ASSERT_NE(map->m_pCellBytes, nullptr);
  int steep = 0;
  for (DWORD i = 0; i < map->m_dwCellCount; ++i) {
    // The lean byte has to equal the slope of the cell's summary over all 64 x 64 cells, flat ones
    // included, so a change to how one of them is computed must reach the other.
    EXPECT_EQ(map->m_pCellBytes[i], map->m_pCellSummaries[i].ucSlope) << i;
    if (map->m_pCellBytes[i] > 35) ++steep;
  }
  // A rise of 1.0 a cell: the cells of the hill lean 45 degrees and more.
  EXPECT_GT(steep, 0);
  // Cells are stored row by row, so this is x = 5, y = 40, far outside the hill of radius 4 around
  // 10, 10.
  EXPECT_EQ(map->m_pCellBytes[5 + 40 * 64], 0);
  // The middle of the soldier's map cell 10, 12. It lies about 2.5 cells from the hill's centre
  // and so on its flank.
  const float ground = map->GetHeightAt(10.5f, 12.5f, 0);
  // Guards the height comparison further down: on flat ground it would hold even if the hill had
  // been ignored.
  EXPECT_GT(ground, 0.5f);

  EnsureShapeTable();
  CAttributeTestWorld attributes;
  CTestWorld& world = attributes.World();
  ASSERT_EQ(ReadPlacedIntoTestWorld(scenario, world), XXX_OK);
  const SEntity* soldier = world.Manager().FindByScenarioId(1);
  const SEntity* worker = world.Manager().FindByScenarioId(2);
  ASSERT_NE(soldier, nullptr);
  ASSERT_NE(worker, nullptr);
  // A ground unit keeps the height it is stored with.
  EXPECT_EQ(soldier->fpPos.z, ground);
  // The worker at 40, 40 is out of the hill's reach and stays at exactly 0.
  EXPECT_EQ(worker->fpPos.z, 0.0f);
}

// Unlike the tests above, this one sends the built scenario through Save and Load first, so the
// checks see what survives in the chunk stream. It then reads through the scenario's own methods
// instead of the helpers at the top.
TEST(ScenarioDescriptionPlayers, SavedScenarioSetsUpPlayersAndPopulatesItsMap) {
  CScenario built(false);
  std::string error;
  const std::string text = "map 64 64 3 V\nplayer 0 2 -1 1\nplayer 1 3 -1 2 Ash\nrandomstart 1 0\nunit " +
                           std::to_string(TestTypeUniqueId(TT_SOLDIER)) + " 1 10 12\n";
  ASSERT_TRUE(BuildScenarioFromDescription(text.c_str(), built, &error)) << error;
  CScenario loaded(false);
  ASSERT_EQ(LoadBytes(loaded, SavedBytes(built)), XXX_OK);

  std::vector<SPlayerRecord> records(kPlayerSlotCount);
  SPlayerSetupTable table(records.data());
  ASSERT_EQ(loaded.ReadPlayerSetupInto(table, kPlayerSetupApplySetup), XXX_OK);
  EXPECT_EQ(records[1].setup.dwType, kPlayerTypeSkirmishAI);
  EXPECT_STREQ(records[1].setup.szName, "Ash");
  // Slot 1 keeps its own start when starts are drawn; slot 0 takes part.
  EXPECT_EQ(records[1].setup.ucFirstFlag, 0);
  EXPECT_EQ(records[0].setup.ucFirstFlag, 1);

  EnsureShapeTable();
  CAttributeTestWorld attributes;
  // No maps are set here, unlike in ReadPlacedIntoTestWorld: the units belong on the loaded
  // scenario's own map, which the checks below confirm.
  SPlacedEntityContext context;
  context.pManager = &attributes.World().Manager();
  ASSERT_EQ(loaded.ReadPlacedEntitiesInto(context), XXX_OK);
  const SEntity* soldier = attributes.World().Manager().FindByScenarioId(1);
  ASSERT_NE(soldier, nullptr);
  // The stream made the scenario map's own map entity, and the soldier
  // stands on it.
  const CMap* map = loaded.FindMapById(3);
  ASSERT_NE(map, nullptr);
  EXPECT_NE(map->m_eidOwn.Resolve(), nullptr);
  EXPECT_TRUE(soldier->mpPos.eidMap.SameEntity(map->m_eidOwn));
}

TEST(ScenarioDescriptionPlayers, BadLinesAreRefused) {
  struct SCase {
    const char* text;
    const char* error;
  };
  const SCase cases[] = {
      {"map 8 8 0 V\nplayer 12 2 100 0\n",
       "line 2: player needs a slot 0..11, a type 0..7, a race id (-1: none) and a colour -1..255"},
      {"map 8 8 0 V\nplayer 11 8 100 0\n",
       "line 2: player needs a slot 0..11, a type 0..7, a race id (-1: none) and a colour -1..255"},
      {"map 8 8 0 V\nplayer 0 3 100 0 0123456789012345678901234567890123456789012345678901234567890\n",
       "line 2: a player name has at most 60 characters"},
      {"unit 1001 0 1 1\nmap 8 8 0 V\n", "line 1: unit before any map"},
      {"map 8 8 0 V\nunit 1001 0 8 1\n", "line 2: unit needs a type id, an owner 0..14 and a cell of the map"},
      {"map 8 8 0 V\nunit 1001 15 1 1\n", "line 2: unit needs a type id, an owner 0..14 and a cell of the map"},
      {"map 8 8 0 V\nforce 0 4\n", "line 2: force needs a slot 0..11 and a force 0..3"},
      {"map 8 8 0 V\nforce 12 0\n", "line 2: force needs a slot 0..11 and a force 0..3"},
      {"map 8 8 0 V\nforce 0 -1\n", "line 2: force needs a slot 0..11 and a force 0..3"},
      {"map 8 8 0 V\nforce 0\n", "line 2: force needs a slot 0..11 and a force 0..3"},
      {"map 8 8 0 V\nrandomstart 0 2\n", "line 2: randomstart needs a slot 0..11 and 0 or 1"},
      {"map 8 8 0 V\nrandomstart 12 0\n", "line 2: randomstart needs a slot 0..11 and 0 or 1"},
      {"map 8 8 0 V\nrandomstart 0\n", "line 2: randomstart needs a slot 0..11 and 0 or 1"},
  };
  for (const SCase& c : cases) {
    CScenario scenario(false);
    std::string error;
    EXPECT_FALSE(BuildScenarioFromDescription(c.text, scenario, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  // At the limits.
  CScenario scenario(false);
  std::string error;
  // The counterpart of the table: slot 11, type 7, race -1, colour 255, a name of 60 characters,
  // owner 14 and the last cell 7, 7 are all still taken. A check tightened by one fails here.
  EXPECT_TRUE(
      BuildScenarioFromDescription("map 8 8 0 V\nplayer 11 7 -1 255 "
                                   "012345678901234567890123456789012345678901234567890123456789\nunit 1001 14 7 7\n",
                                   scenario, &error))
      << error;
}

}  // namespace
