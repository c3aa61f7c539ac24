/*
 * Feeds placed-entity streams and start conditions to the code that decides which entity types a
 * game needs, then checks the marks, the placement counts and the tables built from them. The
 * first fixture publishes a six-type global table. Its tests run CNeededTypes alone, on hand-made
 * bytes and on the writer's own output. The second fixture adds player records, item types and two
 * callbacks, and drives the whole load through CEntityCollection. There the marks come first, then
 * the resource callback, and only if that succeeds the server rules, the item bits and the
 * players' tables.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "files/TextTable.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/rules/EntityEffectNames.h"
#include "gameserver/server/ServerRules.h"
#include "world/entities/EntityTypeTexts.h"
#include "world/entities/EntityItemRegistry.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/NeededTypes.h"
#include "world/entities/tests/PlacedEntityBytes.h"
#include "world/scenario/PlacedEntities.h"

namespace {

using namespace placed_bytes;

// Types 1 .. 6 with unique ids 1001 .. 1006.
struct NeededTypesTest : ::testing::Test {
  // Entry 0 stays unused, so a type's number is also its position. SetGlobalEntityTypes receives
  // the vector's data pointer, so the vector must not grow or be replaced while the table is
  // published.
  std::vector<SEntityType> global = std::vector<SEntityType>(7);

  void SetUp() override {
    // Each type carries its number and its unique id, for example {2, 1002}. Streams and start
    // lists name types by unique id, while IsNeeded and IsPlacedOften take the number.
    for (WORD i = 1; i <= 6; ++i) global[i].etiIndex = {i, 1000u + i};
    // The count is the highest type number, 6, not the vector's size of 7.
    SetGlobalEntityTypes(global.data(), 6);
  }
  // The table is withdrawn here because the vector dies with the fixture and the global pointer
  // would otherwise outlive it.
  void TearDown() override { SetGlobalEntityTypes(nullptr, 0); }
};

// Twelve entities of a type are placed often, eleven are not.
TEST_F(NeededTypesTest, EntityRecordsOfTheHandMadeStreamAreCountedPerType) {
  const Bytes e = Entry(1002);
  // Type 2 gets eleven plain entries plus the one named by the nested creation block, which makes
  // exactly twelve. Any of the four copies in block 11, if counted, would hide a miss elsewhere
  // only in this total; the eleven-entry archive below checks the limit from the other side.
  const Bytes stream = Archive({
      Data(2, 1),
      Block(10, {Data(10, 0)}),  // a map entity is no placement
      Block(11, {e, e, e, e}),   // nor are records inside an unknown block
      e, e, e, e, e, e, e, e, e, e, e,
      // The first creation block names the entity; a second one is not read.
      Block(20, {Block(10, {Data(10, 1002)}), Block(10, {Data(10, 1001)}), Block(30, {Data(20, 5)})}),
      Entry(1003, 6),  // a map entity's id creates nothing
      Entry(9999),     // a type the table lacks
      Block(20, {Block(10, {Data(80, 1003)})}),  // no type
      Entry(1004), Entry(1004)});
  CNeededTypes needed;
  ASSERT_EQ(needed.ReadScenarioPlacements(stream.data(), static_cast<DWORD>(stream.size())), XXX_OK);
  // Only type 2 reaches twelve. Type 4 has two valid records, and the records for types 1 and 3
  // are all of the kinds that do not count.
  const bool often[7] = {false, false, true, false, false, false, false};
  for (int i = 0; i <= 6; ++i) EXPECT_EQ(needed.IsPlacedOften(i), often[i]) << i;
  // One record fewer of type 2: eleven.
  const Bytes eleven = Archive({e, e, e, e, e, e, e, e, e, e, e});
  // The same object reads a second stream, so this also shows that a read replaces the earlier
  // counts: added together they would be 12 + 11 = 23 and type 2 would still be placed often.
  ASSERT_EQ(needed.ReadScenarioPlacements(eleven.data(), static_cast<DWORD>(eleven.size())), XXX_OK);
  EXPECT_FALSE(needed.IsPlacedOften(2));
}

// The stream the scenario tool writes is the one the game start counts.
TEST_F(NeededTypesTest, TheWritersStreamIsCountedByCollect) {
  std::vector<SPlacedEntityOut> entities;
  for (DWORD i = 0; i < 12; ++i) {
    SPlacedEntityOut out;
    // The first two records are of type 5 and the other ten of type 3, so type 3 starts two short
    // of the limit. dwType holds the unique id, not the type number.
    out.dwType = i < 2 ? 1005 : 1003;
    out.storedId.kind = 1;
    out.storedId.uqId = 50 + i;
    out.ucOwner = 1;
    entities.push_back(out);
  }
  const std::vector<BYTE> stream = WritePlacedEntityList({0}, entities);
  SNeededTypesStart start;
  start.pScenarioStream = stream.data();
  start.dwScenarioSize = static_cast<DWORD>(stream.size());
  CNeededTypes needed;
  ASSERT_EQ(needed.Collect(start), XXX_OK);
  EXPECT_FALSE(needed.IsPlacedOften(3));  // ten
  entities[0].dwType = entities[1].dwType = 1003;
  const std::vector<BYTE> twelve = WritePlacedEntityList({0}, entities);
  // The start holds a bare pointer and a size, so both must be set again for the new vector, and
  // the vector must live until Collect returns.
  start.pScenarioStream = twelve.data();
  start.dwScenarioSize = static_cast<DWORD>(twelve.size());
  ASSERT_EQ(needed.Collect(start), XXX_OK);
  EXPECT_TRUE(needed.IsPlacedOften(3));
  // Type 5 no longer occurs in the second stream, and its two records from the first must not
  // linger.
  EXPECT_FALSE(needed.IsPlacedOften(5));
  // Placed types are counted, not marked as needed.
  EXPECT_FALSE(needed.IsNeeded(3));
}

// A stream that fails to parse yields an error code and no counts at all, even when enough
// complete entries precede the damage. The two failures have different codes: a wrong head is
// XXX_E_BADFORMAT, a read past the end is XXX_E_FAIL.
TEST_F(NeededTypesTest, DamagedStreamsAreRefusedAndCountNothing) {
  const Bytes e = Entry(1002);
  const Bytes good = Archive({e, e, e, e, e, e, e, e, e, e, e, e});
  CNeededTypes needed;
  // Not a chunk archive at all.
  Bytes notArchive = good;
  // The first byte belongs to the archive's magic, so the twelve good entries behind it are never
  // reached.
  notArchive[0] = 0;
  EXPECT_EQ(needed.ReadScenarioPlacements(notArchive.data(), static_cast<DWORD>(notArchive.size())),
            XXX_E_BADFORMAT);
  EXPECT_FALSE(needed.IsPlacedOften(2));
  // Cut inside the last entry: the memory stream refuses the read past its
  // end, and the entries read before it do not count.
  const Bytes cut(good.begin(), good.end() - 6);
  EXPECT_EQ(needed.ReadScenarioPlacements(cut.data(), static_cast<DWORD>(cut.size())), XXX_E_FAIL);
  EXPECT_FALSE(needed.IsPlacedOften(2));
  // The same through Collect: its code, no placement, the marks still made.
  SNeededTypesStart start;
  start.pScenarioStream = cut.data();
  start.dwScenarioSize = static_cast<DWORD>(cut.size());
  // Scenario types do not come from the stream, so type 2 can be marked as needed although the
  // stream is refused.
  start.scenarioTypes = {1002};
  EXPECT_EQ(needed.Collect(start), XXX_E_FAIL);
  EXPECT_FALSE(needed.IsPlacedOften(2));
  EXPECT_TRUE(needed.IsNeeded(2));
}

// Marks spread from the start units through what they build and produce until nothing new is
// found. The circle from 2 back to 1 checks that this ends.
TEST_F(NeededTypesTest, StartUnitsOfActivePlayersAndWhatTheyMakeAreNeeded) {
  // 1 builds 2, 2 produces 3 and 1 (a circle), 5 produces 6.
  global[1].BuildShell = std::make_unique<BuildShell>();
  global[1].BuildShell->buildableTypes.push_back({{2, 1002}, 0});
  global[2].ProduceShell = std::make_unique<ProduceShell>();
  global[2].ProduceShell->produceableTypes.push_back({{3, 1003}, 0, 0, 0});
  global[2].ProduceShell->produceableTypes.push_back({{1, 1001}, 0, 0, 0});
  // Type 3 is the only type given a race here, and it is reached only through 1 and 2. The race
  // mark checked below therefore has to come from a type found along the chain, not from a start
  // unit.
  global[3].dwRaceUniqueId = 213420754;
  global[5].ProduceShell = std::make_unique<ProduceShell>();
  global[5].ProduceShell->produceableTypes.push_back({{6, 1006}, 0, 0, 0});
  SNeededTypesStart start;
  start.abActive[2] = true;
  start.startUnits[2] = {1001};
  start.startUnits[4] = {1005};  // slot 4 does not play
  // 1004 marks type 4 directly. 4242 is in no table entry and is passed over without turning the
  // result into an error.
  start.scenarioTypes = {1004, 4242};
  CNeededTypes needed;
  EXPECT_EQ(needed.Collect(start), XXX_OK);
  // 1 is the start unit, 2 and 3 follow from it, and 4 is a scenario type. 5 belongs to the idle
  // slot, and 6 could only be reached through 5.
  const bool expected[7] = {false, true, true, true, true, false, false};
  for (int i = 0; i <= 6; ++i) EXPECT_EQ(needed.IsNeeded(i), expected[i]) << i;
  EXPECT_FALSE(needed.m_abRaces[0]);
  EXPECT_TRUE(needed.m_abRaces[1]);
  EXPECT_FALSE(needed.m_bSpecialType);
}

TEST_F(NeededTypesTest, BuildingLikeTypes) {
  const struct {
    BYTE cType;
    DWORD race;
    DWORD extra;
    // The rows for cType 2 show two ways to qualify: race 2 without flags, or the 0x10 bit with
    // another race. The 0x8 bit does not help, and cType 3 fails even with both race 2 and 0x10.
    bool expected;
  } cases[] = {{1, 2, 0, true}, {2, 2, 0, true}, {2, 7, 0x10, true}, {2, 7, 0x8, false}, {3, 2, 0x10, false}};
  for (const auto& c : cases) {
    SEntityType type;
    type.cType = c.cType;
    type.dwRaceUniqueId = c.race;
    type.dwFlagsExtra = c.extra;
    // The cast prints cType as a number; a BYTE would be streamed as a character.
    EXPECT_EQ(CNeededTypes::IsBuildingLike(type), c.expected) << int(c.cType) << " " << c.race << " " << c.extra;
  }
}

// The callbacks below capture nothing, so they report and take their result through these globals.
// They outlive a single test, which is why SetUp resets them.
std::vector<std::string> g_NeededStuffLog;
DWORD g_NeededStuffLoadResult = XXX_OK;
bool g_NeededStuffSawType3 = false;

// The game start: players 3 and 12 take part, player 3 starts with type 3,
// types 2 and 5 are item types.
struct LoadNeededStuffTest : NeededTypesTest {
  SNeededStuffStart start;

  void SetUp() override {
    // The base goes first because it fills in the ids and publishes the table whose entries get
    // their item types below.
    NeededTypesTest::SetUp();
    ResetPlayerRecords();
    for (int slot : {3, 12}) g_aPlayerRecords[slot].dwFlags |= kPlayerFlagActive;
    for (WORD i : {2, 5}) global[i].EntityItemType = std::make_unique<EntityItemType>();
    // This flag steers the marking of start units and is separate from the active flag in the
    // player record. Slot 12 has only the latter.
    start.types.abActive[3] = true;
    start.types.startUnits[3] = {1003};
    start.pfnLog = [](const char* line) { g_NeededStuffLog.emplace_back(line); };
    start.pfnLoadResources = [](const CNeededTypes& needed) {
      // Noting the mark at the moment of the call proves that the types are marked before
      // resources are loaded.
      g_NeededStuffSawType3 = needed.IsNeeded(3);
      return g_NeededStuffLoadResult;
    };
    g_NeededStuffLog.clear();
    g_NeededStuffSawType3 = false;
    g_NeededStuffLoadResult = XXX_OK;
    GetEntityItemRegistry().Reset();
  }
  void TearDown() override {
    // The copies are released while the records still point to them, and the base withdraws the
    // global table last.
    ReleasePlayerEntityTypes();
    ResetPlayerRecords();
    EntityEffectNames::Release();
    GetEntityItemRegistry().Reset();
    NeededTypesTest::TearDown();
  }
};

TEST_F(LoadNeededStuffTest, CollectsLoadsRegistersAndMakesThePlayersTables) {
  // A registration from before the start is dropped first.
  EntityItemType stale;
  GetEntityItemRegistry().Register(&stale);
  CTextTable texts;
  texts.AddText("Scenario.Name", "Die Furt", "", "");
  CXxxString name("Ford");
  SScenarioTextTargets targets;
  targets.pName = &name;
  start.pScenarioTexts = &texts;
  start.pTextTargets = &targets;
  CEntityCollection collection;
  EXPECT_EQ(collection.LoadNeededStuff(start), XXX_OK);
  EXPECT_STREQ(name.GetText(), "Die Furt");
  EXPECT_TRUE(g_NeededStuffSawType3);
  EXPECT_TRUE(collection.GetNeededTypes().IsNeeded(3));
  EXPECT_FALSE(collection.GetNeededTypes().IsNeeded(4));
  EXPECT_TRUE(collection.IsLoaded());
  EXPECT_EQ(g_NeededStuffLog, (std::vector<std::string>{"     ec loadNeededStuff()",
                                                        "     ec update editor entities after wo load",
                                                        "     ec init player types"}));
  DWORD byteIndex = 0;
  BYTE mask = 0;
  EXPECT_FALSE(GetEntityItemRegistry().GetBit(&stale, &byteIndex, &mask));
  // The built-in trigger definitions come first; the item types' bits
  // follow the last of them (byte 2, mask 0x08).
  EXPECT_EQ(EntityEffectNames::GetCount(), 19);
  // Nineteen definitions take bits 0 to 18, so type 2 gets bit 19: byte 19 / 8 = 2, mask 1 << 3 =
  // 0x08. Type 5 is next with bit 20, mask 0x10.
  ASSERT_TRUE(GetEntityItemRegistry().GetBit(global[2].EntityItemType.get(), &byteIndex, &mask));
  EXPECT_EQ(byteIndex, 2u);
  EXPECT_EQ(mask, 0x08);
  ASSERT_TRUE(GetEntityItemRegistry().GetBit(global[5].EntityItemType.get(), &byteIndex, &mask));
  EXPECT_EQ(byteIndex, 2u);
  EXPECT_EQ(mask, 0x10);
  EXPECT_NE(g_aPlayerRecords[3].pEntityTypes, nullptr);
  EXPECT_EQ(g_aPlayerRecords[3].wEntityTypeCount, 6);
  // Slot 12 knows the number of types but gets no table of its own.
  EXPECT_EQ(g_aPlayerRecords[12].pEntityTypes, nullptr);
  EXPECT_EQ(g_aPlayerRecords[12].wEntityTypeCount, 6);
}

TEST_F(LoadNeededStuffTest, TheServerRulesApplyToTheLoadedTypesOnlyAfterASuccessfulLoad) {
  // The switch is global and would leak into other tests, so it is restored at the end. The checks
  // between are EXPECTs, which do not leave the function early.
  const BYTE saved = g_ServerRules.m_abSwitch[ServerRules::NoCostProduce];
  g_ServerRules.m_abSwitch[ServerRules::NoCostProduce] = 1;
  global[4].OnProduceShell = std::make_unique<OnProduceShell>();
  global[4].OnProduceShell->resources.af[0] = 25.0f;
  g_NeededStuffLoadResult = XXX_E_FAIL;
  CEntityCollection failed;
  EXPECT_EQ(failed.LoadNeededStuff(start), XXX_E_FAIL);
  // The cost is still 25 after the failed load and becomes 0 after the good one, changed in the
  // global type itself.
  EXPECT_EQ(global[4].OnProduceShell->resources.af[0], 25.0f);
  g_NeededStuffLoadResult = XXX_OK;
  CEntityCollection collection;
  EXPECT_EQ(collection.LoadNeededStuff(start), XXX_OK);
  EXPECT_EQ(global[4].OnProduceShell->resources.af[0], 0.0f);
  g_ServerRules.m_abSwitch[ServerRules::NoCostProduce] = saved;
}

TEST_F(LoadNeededStuffTest, AFailedLoadStopsBeforeTheTables) {
  g_NeededStuffLoadResult = XXX_E_FAIL;
  CEntityCollection collection;
  EXPECT_EQ(collection.LoadNeededStuff(start), XXX_E_FAIL);
  EXPECT_FALSE(collection.IsLoaded());
  // The missing second and third log lines show that the load stopped right after the resource
  // callback.
  EXPECT_EQ(g_NeededStuffLog, (std::vector<std::string>{"     ec loadNeededStuff()"}));
  EXPECT_EQ(GetEntityItemRegistry().GetCount(), 0u);
  EXPECT_EQ(g_aPlayerRecords[3].pEntityTypes, nullptr);
  EXPECT_EQ(g_aPlayerRecords[3].wEntityTypeCount, 0);
  // The marks are made either way.
  EXPECT_TRUE(collection.GetNeededTypes().IsNeeded(3));
}

}  // namespace
