/*
 * Checks the trigger values that count units, buildings, items, production and selections, and the
 * two that create or order units when assigned to. Most tests place entities in the test world,
 * set by hand the state a count looks at, and compare the TriggerCount functions with tables; many
 * then read the same count through a line of trigger text, which also covers the parsing. The
 * place 'Gate' in the text answers to m_Gate, and 'Plain' to the whole map. Selections, player
 * types and the garrison are reached through global hooks and pointers, so the fixtures set them
 * up and take them out around each test.
 */
#include <gtest/gtest.h>

#include <map>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/players/PlayerRecords.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerCountValues.h"
#include "triggers/TriggerEntityState.h"
#include "triggers/TriggerPlayers.h"
#include "triggers/elements/CountElements.h"
#include "triggers/elements/TriggerRegistry.h"
#include "triggers/tests/TriggerWorldSupport.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/control/CommandChain.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/tests/EntityVisibilityTestSupport.h"

namespace {

// Trigger text names a type by its unique id, while most count functions take the type index; this
// gives the id as the digits to put into a line.
std::string CountId(WORD type) { return std::to_string(TestTypeUniqueId(type)); }

class TriggerCountValuesTest : public TriggerWorldTest {
 protected:
  // The base comes first because it provides the world whose type table is made global here. The
  // gold mine gets an item part so that it can serve as the carried item in the item tests.
  void SetUp() override {
    TriggerWorldTest::SetUp();
    SetGlobalEntityTypes(w->World().Types().data(), kTestTypeCount);
    w->World().Type(TT_GOLDMINE).EntityItemType = std::make_unique<EntityItemType>();
    m_Gate = At(21, 21, 10);
  }
  // The hooks are globals and would otherwise reach the next test with the data of this one. They
  // are cleared before the world goes away.
  void TearDown() override {
    g_TriggerSelectionHooks = {};
    g_TriggerPlayerHooks = {};
    TriggerWorldTest::TearDown();
  }
  // A unit or a finished building of the owner at the cell.
  SEntity* Finished(WORD type, BYTE owner, SHORT x, SHORT y) {
    // A type without a build part, such as a soldier, is left as placed; a building is set to 100,
    // which counts as finished. A failed placement comes back as null for the caller to assert on.
    SEntity* e = Place(type, owner, x, y);
    if (e != nullptr)
      if (OnBuildPart* site = g_pCAOnBuild->GetOnBuildPart(e)) site->Progress = 100.0f;
    return e;
  }
  // The value of the line (keyword and parameters) read as the trigger
  // text reaches its elements.
  static std::unique_ptr<ValueLine> ValueLineOf(const std::string& line) {
    // The text is put in upper case first, then the keyword is cut at the first space. Without a
    // space the whole line is the keyword and the cursor starts at the end of the string.
    std::string upper = line;
    // The step through unsigned char is needed because toupper is undefined for negative values
    // other than EOF.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string keyword = upper.substr(0, upper.find(' '));
    std::unique_ptr<TriggerElement> element(CreateTriggerElementFromKeyword(keyword.c_str()));
    // An unknown keyword and an action both give null. The IsValue check is also what allows the
    // cast to ValueLine further down.
    if (element == nullptr || !element->IsValue()) return nullptr;
    // The cursor points into upper, so that string has to live until the parameters are read.
    ParamCursor cursor(upper.c_str() + keyword.size());
    element->ParseParams(cursor);
    // release hands the element over, so just one pointer owns it after the cast.
    return std::unique_ptr<ValueLine>(static_cast<ValueLine*>(element.release()));
  }
  // ASSERT cannot be used in a function that returns a value, so a missing element is reported
  // with EXPECT and answered with -1, which no count can equal.
  static float ValueOf(const std::string& line) {
    std::unique_ptr<ValueLine> value = ValueLineOf(line);
    EXPECT_NE(value, nullptr) << line;
    return value != nullptr ? value->Evaluate() : -1.0f;
  }

  TriggerLocation m_Gate;
};

TEST_F(TriggerCountValuesTest, TheKeywordsMakeTheirValues) {
  struct Case {
    const char* keyword;
    LONG id;
    const char* name;
  };
  const Case cases[] = {
      {"NUMSELECTEDENTITY", 50, "NumSelectedUnit"},
      {"NUMENTITYTYPEINAREA", 82, "NumEntityTypeInArea"},
      {"NUMENTITYCATEGORYINAREA", 83, "NumEntityCategoryInArea"},
      {"NUMENTITYNOTCOMPLETED", 84, "NumEntityNotCompleted"},
      {"NUMENTITYTYPEVISIBLETOPLAYER", 85, "NumEntityTypeVisibleToPlayer"},
      {"NUMENTITYFOGGEDTOPLAYER", 86, "NumEntityFoggedToPlayer"},
      {"NUMENTITYSHROUDEDTOPLAYER", 87, "NumEntityShroudedToPlayer"},
      {"NUMENTITYPERFORMESACTION", 88, "NumEntityPerformesAction"},
      {"NUMONPRODUCEDENTITYTYPE", 91, "NumOnProducedEntityType"},
      {"NUMSELECTEDGROUPENTITY", 92, "NumSelectedGroupEntity"},
      {"NUMSELECTEDSUPERGROUPENTITY", 93, "NumSelectedSuperGroupEntity"},
      {"NUMITEMONENTITIESINAREA", 94, "NumItemOnEntitiesInArea"},
      {"NUMENTITYGARRISONED", 95, "NumEntityGarrisoned"},
      {"CREATEENTITYAMOUNT", 98, "CreateEntityAmount"},
      {"CONTROLENTITYAMOUNT", 99, "ControlEntityAmount"},
      {"ISUNITINLOCATION", 136, "IsUnitInLocation"},
  };
  // The name need not follow the keyword: NUMSELECTEDENTITY answers as NumSelectedUnit. Keyword,
  // id and name are therefore compared separately.
  for (const Case& c : cases) {
    std::unique_ptr<TriggerElement> element(CreateTriggerElementFromKeyword(c.keyword));
    ASSERT_NE(element, nullptr) << c.keyword;
    EXPECT_EQ(element->GetTypeId(), c.id);
    EXPECT_STREQ(element->GetName(), c.name);
    EXPECT_TRUE(element->IsValue());
  }
}

TEST_F(TriggerCountValuesTest, TheLinesReadTheirPartsInOrder) {
  const std::string soldier = CountId(TT_SOLDIER);
  // The unique id in the text is turned into the type index while reading. Of the two numbers
  // behind "Level:" the first is the relation and the second the level.
  auto level = ParsedUpper<TrigValueNumEntityTypeInArea>("Owner: 2 Type: " + soldier + " at 'Gate' Level: 1 3");
  EXPECT_EQ(level->m_iOwner, 2);
  EXPECT_EQ(level->m_iTypeIndex, TT_SOLDIER);
  EXPECT_EQ(level->m_iLevelMode, 1);
  EXPECT_EQ(level->m_iLevel, 3);
  EXPECT_EQ(level->m_Location.iRadius, 10);
  auto group = ParsedUpper<TrigValueNumSelectedGroupEntity>("Owner: 1 Type: 0 at 'Gate' Group: -3");
  // The sign of a group number is kept; the selection test shows that such a group counts nothing.
  EXPECT_EQ(group->m_iNumber, -3);
  // An action cannot be negative: it reads as 0.
  auto action = ParsedUpper<TrigValueNumEntityPerformesAction>("Owner: 1 Type: 0 at 'Gate' Action: -4");
  EXPECT_EQ(action->m_iNumber, 0);
  // The type behind "in:" is the host and the one behind "is Type:" the unit inside. Swapping them
  // would ask for buildings in archers.
  auto garrison = ParsedUpper<TrigValueNumEntityGarrisoned>("Owner: 1 in: " + CountId(TT_BUILDING) +
                                                            " at 'Gate' is Type: " + CountId(TT_ARCHER));
  EXPECT_EQ(garrison->m_iTypeIndex, TT_BUILDING);
  EXPECT_EQ(garrison->m_iOtherTypeIndex, TT_ARCHER);
  auto items = ParsedUpper<TrigValueNumItemOnEntitiesInArea>("Owner: 1 Type: " + soldier + " Item: " +
                                                             CountId(TT_GOLDMINE) + " at 'Gate'");
  EXPECT_EQ(items->m_iOtherTypeIndex, TT_GOLDMINE);
  // The product keeps its type id as written.
  auto produced = ParsedUpper<TrigValueNumOnProducedEntityType>("Owner: 1 Type: " + soldier + " at 'Gate'");
  // TriggerCountQueuedProduction compares unique ids, so this value is the one here that does not
  // convert to a type index.
  EXPECT_EQ(produced->m_iTypeId, static_cast<LONG>(TestTypeUniqueId(TT_SOLDIER)));
  auto control =
      ParsedUpper<TrigValueControlEntityAmount>("Owner: 1 Type: " + soldier + " from 'Gate' 3 To 'Field' Direction: 1.5");
  // The number between the two places is the kind of order; it belongs to neither place.
  EXPECT_EQ(control->m_iKind, 3);
  EXPECT_EQ(control->m_From.iRadius, 10);
  EXPECT_EQ(control->m_To.iRadius, 4);
  EXPECT_FLOAT_EQ(control->m_fDirection, 1.5f);
  auto selected = ParsedUpper<TrigValueNumSelectedUnit>("Player 254 Type: " + soldier + " at 'Gate'");
  // 254 is kept as a code here and only resolved to a player when the value counts.
  EXPECT_EQ(selected->m_iPlayer, 254);
  EXPECT_EQ(selected->m_iTypeIndex, TT_SOLDIER);
}

TEST_F(TriggerCountValuesTest, LevelRelationsCountUnitsByTheirShownLevel) {
  // Soldiers at level indexes 0, 1 and 2, and a building without attack
  // data, all finished.
  for (LONG index : {0, 1, 2}) {
    SEntity* soldier = Finished(TT_SOLDIER, 1, static_cast<SHORT>(20 + index), 21);
    ASSERT_NE(soldier, nullptr);
    // The stored level is an index from 0 and the shown level is one higher, so these soldiers
    // show levels 1, 2 and 3.
    CAAttack::GetAttackPart(soldier)->m_iLevel = index;
  }
  ASSERT_NE(Finished(TT_BUILDING, 1, 22, 23), nullptr);
  struct Case {
    LONG relation;
    LONG level;
    LONG soldiers;
  };
  // Relation 0 means at least, 1 exactly and 2 at most. With shown levels 1, 2 and 3, "0, 2" takes
  // the soldiers at 2 and 3, "1, 3" the one at 3, and "2, 2" those at 1 and 2. "1, 4" finds none,
  // as no soldier shows 4.
  const Case cases[] = {
      {0, 1, 3}, {0, 2, 2}, {1, 2, 1}, {1, 3, 1}, {1, 4, 0}, {2, 2, 2}, {2, 1, 1},
      // Level 0 compares as the highest level there is.
      {0, 0, 0}, {1, 0, 0}, {2, 0, 3},
      // Other relations count none of them.
      {3, 1, 0}, {-1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.relation << " " << c.level);
    EXPECT_EQ(TriggerCountEntities(1, TT_SOLDIER, m_Gate, c.relation, c.level), c.soldiers);
    // Without attack data the level passes every relation.
    EXPECT_EQ(TriggerCountEntities(1, TT_BUILDING, m_Gate, c.relation, c.level), 1);
  }
  // The same counts read through the text: all three soldiers show at least level 1, one shows
  // exactly 2, and player 2 owns none.
  EXPECT_FLOAT_EQ(ValueOf("NUMENTITYTYPEINAREA Owner: 1 Type: " + CountId(TT_SOLDIER) + " at 'Gate' Level: 0 1"), 3.0f);
  EXPECT_FLOAT_EQ(ValueOf("NUMENTITYTYPEINAREA Owner: 1 Type: " + CountId(TT_SOLDIER) + " at 'Gate' Level: 1 2"), 1.0f);
  EXPECT_FLOAT_EQ(ValueOf("NUMENTITYTYPEINAREA Owner: 2 Type: " + CountId(TT_SOLDIER) + " at 'Gate' Level: 0 1"), 0.0f);
}

TEST_F(TriggerCountValuesTest, BuildingsCountAsFinishedOrUnderConstruction) {
  SEntity* finished = Finished(TT_BUILDING, 1, 10, 10);
  SEntity* begun = Place(TT_BUILDING, 1, 30, 10);
  SEntity* unstarted = Place(TT_BUILDING, 1, 50, 10);
  ASSERT_NE(finished, nullptr);
  ASSERT_NE(begun, nullptr);
  ASSERT_NE(unstarted, nullptr);
  g_pCAOnBuild->GetOnBuildPart(begun)->Progress = 40.0f;
  // A site whose footprint is not placed yet and whose work has not begun.
  RemoveEntityFromGrid(unstarted);
  g_pCAOnBuild->GetOnBuildPart(unstarted)->Progress = 0.0f;
  ASSERT_TRUE(g_pCAOnBuild->IsSiteNotStarted(unstarted));
  const TriggerLocation map = WholeMap();
  // Three buildings, yet one finished and one unfinished: the site that has not started is in
  // neither count. The category count takes the finished building only, so it gives 1 as well.
  EXPECT_EQ(TriggerCountEntities(1, TT_BUILDING, map, 0, 1), 1);
  EXPECT_EQ(TriggerCountUnfinished(1, TT_BUILDING, map), 1);
  EXPECT_EQ(TriggerCountCategory(1, 2, 2, map), 1);
  // Work begins on the site: it joins the unfinished ones; the begun one
  // is finished and moves over.
  g_pCAOnBuild->GetOnBuildPart(unstarted)->Progress = 1.0f;
  g_pCAOnBuild->GetOnBuildPart(begun)->Progress = 100.0f;
  // The building begun at 40 is now at 100 and joins the finished ones. The site at progress 1
  // takes its place among the unfinished, although it was never put back on the grid.
  EXPECT_EQ(TriggerCountEntities(1, TT_BUILDING, map, 0, 1), 2);
  EXPECT_EQ(TriggerCountUnfinished(1, TT_BUILDING, map), 1);
  // A dead building is neither.
  begun->DeadTime = 5;
  finished->DeadTime = 5;
  unstarted->DeadTime = 5;
  EXPECT_EQ(TriggerCountEntities(1, TT_BUILDING, map, 0, 1), 0);
  EXPECT_EQ(TriggerCountUnfinished(1, TT_BUILDING, map), 0);
}

TEST_F(TriggerCountValuesTest, CategoriesCountByTerrainWithTwoForAny) {
  // The terrain is set on the type, so it holds for each unit of that type placed below.
  w->World().Type(TT_SOLDIER).cTerrainIndex = 0;
  w->World().Type(TT_FLYER).cTerrainIndex = 1;
  for (SHORT x : {20, 21, 22}) ASSERT_NE(Finished(TT_SOLDIER, 1, x, 21), nullptr);
  ASSERT_NE(Finished(TT_FLYER, 1, 21, 22), nullptr);
  ASSERT_NE(Finished(TT_BUILDING, 1, 22, 23), nullptr);
  struct Case {
    LONG category;
    LONG terrain;
    LONG count;
  };
  // Category 1 takes units and 2 buildings. Three soldiers on terrain 0 and one flyer on terrain 1
  // give 4 for any terrain, 3 for terrain 0 and 1 for terrain 1. Terrain 3 and category 3 match
  // nothing here.
  for (const Case& c : {Case{1, 2, 4}, Case{1, 0, 3}, Case{1, 1, 1}, Case{1, 3, 0}, Case{2, 2, 1}, Case{3, 2, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.category << " " << c.terrain);
    EXPECT_EQ(TriggerCountCategory(1, c.category, c.terrain, m_Gate), c.count);
  }
  EXPECT_FLOAT_EQ(ValueOf("NUMENTITYCATEGORYINAREA Owner: 1 Category: 1 TerrainType: 2 at 'Gate'"), 4.0f);
  EXPECT_FLOAT_EQ(ValueOf("NUMENTITYCATEGORYINAREA Owner: 2 Category: 1 TerrainType: 2 at 'Gate'"), 0.0f);
}

TEST_F(TriggerCountValuesTest, SeenFoggedAndShroudedUnitsCountOnceEach) {
  CMapGrid* grid = w->World().MapEntity()->GetOnShelter()->pMapGrid;
  grid->InitPlayerViews(0x7);
  CPlayerVisibilityLayer* view = grid->GetPlayerView(1);
  ASSERT_NE(view, nullptr);
  // Player 2's soldiers: one where player 1 sees now, one where it has
  // looked before, one where it never looked.
  const SHORT xs[3] = {10, 30, 50};
  for (SHORT x : xs) ASSERT_NE(Place(TT_SOLDIER, 2, x, 30), nullptr);
  // Only the surroundings of the first two soldiers are marked. The squares reach from x 6 to 14
  // and from 26 to 34, so the soldier at 50 stays in the dark.
  for (int i = 0; i < 2; ++i)
    for (LONG y = 30 - 4; y <= 30 + 4; ++y)
      for (LONG x = xs[i] - 4; x <= xs[i] + 4; ++x) {
        // One cell of the view covers two map cells in each direction, hence the halving.
        // Neighbouring map cells reach the same view cell more than once, which changes nothing.
        view->MarkExplored(static_cast<DWORD>(x) / 2, static_cast<DWORD>(y) / 2);
        // A lit count of 1 makes the cell seen now; explored with a count of 0 puts it under fog.
        view->GetCell(static_cast<DWORD>(x) / 2, static_cast<DWORD>(y) / 2)->ucLitCount = i == 0 ? 1 : 0;
      }
  const TriggerLocation map = WholeMap();
  // Each of the three soldiers falls into just one of the three counts, so together they give the
  // 3 that were placed.
  EXPECT_EQ(TriggerCountVisible(1, 2, TT_SOLDIER, map), 1);
  EXPECT_EQ(TriggerCountFogged(1, 2, TT_SOLDIER, map), 1);
  EXPECT_EQ(TriggerCountShrouded(1, 2, TT_SOLDIER, map), 1);
  const std::string rest = " Owner: 2 Type: " + CountId(TT_SOLDIER) + " at 'Plain'";
  EXPECT_FLOAT_EQ(ValueOf("NUMENTITYTYPEVISIBLETOPLAYER Player: 1" + rest), 1.0f);
  EXPECT_FLOAT_EQ(ValueOf("NUMENTITYFOGGEDTOPLAYER Player: 1" + rest), 1.0f);
  EXPECT_FLOAT_EQ(ValueOf("NUMENTITYSHROUDEDTOPLAYER Player: 1" + rest), 1.0f);
  // A player code that names no slot sees nothing and has nothing under
  // fog or shroud.
  EXPECT_EQ(TriggerCountShrouded(kTriggerPlayerAll, 2, TT_SOLDIER, map), 0);
  EXPECT_EQ(TriggerCountVisible(kTriggerPlayerAll, 2, TT_SOLDIER, map), 0);
}

// The activity fixture: units of player 1, each in one state.
class TriggerActivityTest : public TriggerCountValuesTest {
 protected:
  // The base has to run first, since the placing below needs its world. The units stand four cells
  // apart and all belong to player 1, so a count by owner over the whole map covers exactly these
  // six.
  void SetUp() override {
    TriggerCountValuesTest::SetUp();
    // The game server's controller gives way to the stand-in.
    m_pInstalledGarrison = std::make_unique<CInstalledStandIn<CAGarrison>>(g_pCAGarrison, &m_Garrison);
    // Workers take orders.
    w->World().Type(TT_WORKER).SelectShell = std::make_unique<SelectShell>();
    // No order and no state is set for this unit, which makes it the one that counts as idle.
    m_pIdle = Place(TT_SOLDIER, 1, 10, 10);
    m_pBuilder = Place(TT_WORKER, 1, 14, 10);
    m_pAnchoredBuilder = Place(TT_WORKER, 1, 18, 10);
    m_pPatroller = Place(TT_SOLDIER, 1, 22, 10);
    m_pAttackMover = Place(TT_SOLDIER, 1, 26, 10);
    m_pGarrisoned = Place(TT_SOLDIER, 1, 30, 10);
    for (SEntity* e : {m_pIdle, m_pBuilder, m_pAnchoredBuilder, m_pPatroller, m_pAttackMover, m_pGarrisoned})
      ASSERT_NE(e, nullptr);
    // Both builders get the same order and differ only in the anchoring, so a code that tells them
    // apart must be looking at that.
    Queue(m_pBuilder, eCmdBuild);
    Queue(m_pAnchoredBuilder, eCmdBuild);
    g_pCAMove->SetAnchored(m_pAnchoredBuilder, true);
    Queue(m_pPatroller, eCmdPatrol);
    // The state is set by hand, so the patrol counts as under way without the world having to run.
    g_pCAMove->GetMovePart(m_pPatroller)->SetState(CThinker::ACTION);
    Queue(m_pAttackMover, eCmdFormation);
    g_pCAMove->GetMovePart(m_pAttackMover)->SetState(CThinker::ACTION);
    // The formation order alone does not name an attack move; this flag is set along with it.
    m_pAttackMover->dwFlags2 |= kTriggerAttackMoveFlag;
    // Marked as garrisoned without a host, which is enough for the action codes. The garrison test
    // names a host for each of its archers.
    m_Garrison.data[m_pGarrisoned] = {nullptr, true, -1};
  }
  void TearDown() override {
    g_pCAMove->SetAnchored(m_pAnchoredBuilder, false);
    for (SEntity* e : {m_pPatroller, m_pAttackMover}) g_pCAMove->GetMovePart(e)->SetState(CThinker::IDLE);
    m_pInstalledGarrison.reset();
    TriggerCountValuesTest::TearDown();
  }
  static void Queue(SEntity* e, BYTE type) { g_pACommand->GetQueue(e)->AddCommand(new CTestCmd(type), 0); }

  SEntity* m_pIdle = nullptr;
  SEntity* m_pBuilder = nullptr;
  SEntity* m_pAnchoredBuilder = nullptr;
  SEntity* m_pPatroller = nullptr;
  SEntity* m_pAttackMover = nullptr;
  SEntity* m_pGarrisoned = nullptr;
  CStandInGarrison m_Garrison;
  // Declared behind m_Garrison, so it is destroyed first and never outlives the object it was
  // given.
  std::unique_ptr<CInstalledStandIn<CAGarrison>> m_pInstalledGarrison;
};

TEST_F(TriggerActivityTest, EachActionCodeCountsTheUnitsBusyWithIt) {
  struct Case {
    LONG action;
    std::set<const SEntity*> units;
  };
  // One unit can answer to several codes: the patroller to 2, 5, 8, 9 and 11, the attack mover to
  // 3, 7 and 11. Code 11 takes all but the garrisoned unit. An empty set means that none of the
  // six is busy that way.
  const std::vector<Case> cases = {
      {0, {}},
      {1, {}},
      {2, {m_pPatroller}},
      {3, {m_pAttackMover}},
      // The builders stand by their build orders: not idle, anchored or not.
      {4, {m_pIdle}},
      {5, {m_pPatroller}},
      {6, {}},
      {7, {m_pAttackMover}},
      {8, {m_pPatroller}},
      {9, {m_pPatroller}},
      {10, {m_pGarrisoned}},
      {11, {m_pIdle, m_pBuilder, m_pAnchoredBuilder, m_pPatroller, m_pAttackMover}},
      {12, {}},
      {13, {}},
      {14, {}},
      {15, {}},
      {16, {m_pAnchoredBuilder}},
      {17, {}},
  };
  const TriggerLocation map = WholeMap();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    // Each unit is asked on its own first, so a failure names the type of the unit and not just a
    // wrong total.
    for (SEntity* e : {m_pIdle, m_pBuilder, m_pAnchoredBuilder, m_pPatroller, m_pAttackMover, m_pGarrisoned})
      EXPECT_EQ(TriggerEntityPerformsAction(e, c.action), c.units.count(e) != 0) << e->wTypeIndex;
    // Type 0 stands for any type, so the total must equal the size of the set.
    EXPECT_EQ(TriggerCountPerformingAction(1, 0, map, c.action), static_cast<LONG>(c.units.size()));
  }
  // The type narrows code 11 from five units to the two workers.
  EXPECT_FLOAT_EQ(ValueOf("NUMENTITYPERFORMESACTION Owner: 1 Type: " + CountId(TT_WORKER) + " at 'Plain' Action: 11"),
                  2.0f);
}

TEST_F(TriggerActivityTest, GarrisonedArchersCountPerHostOfTheType) {
  // Two buildings in the gate with three archers of player 1 each, one of
  // player 2 in the first; a third building outside with one archer.
  SEntity* hosts[3] = {Finished(TT_BUILDING, 1, 20, 20), Finished(TT_BUILDING, 1, 23, 22),
                       Finished(TT_BUILDING, 1, 50, 50)};
  for (SEntity* host : hosts) ASSERT_NE(host, nullptr);
  // The archers stand at 40, 40, outside the gate. They can only be counted through the place of
  // the host recorded for them.
  auto garrison = [&](SEntity* host, BYTE owner) {
    SEntity* archer = Place(TT_ARCHER, owner, 40, 40);
    ASSERT_NE(archer, nullptr);
    m_Garrison.data[archer] = {host, true, -1};
  };
  // Three archers of player 1 go into each of the two hosts inside the gate.
  for (int i = 0; i < 3; ++i) {
    garrison(hosts[0], 1);
    garrison(hosts[1], 1);
  }
  garrison(hosts[0], 2);
  garrison(hosts[2], 1);
  // The owner is that of the unit inside, not of the host: the archer of player 2 in a building of
  // player 1 is left out, which gives 3 + 3 = 6. Asking for all players adds it and gives 7.
  EXPECT_EQ(TriggerCountGarrisoned(1, TT_BUILDING, m_Gate, TT_ARCHER), 6);
  EXPECT_EQ(TriggerCountGarrisoned(kTriggerPlayerAll, TT_BUILDING, m_Gate, TT_ARCHER), 7);
  EXPECT_EQ(TriggerCountGarrisoned(1, TT_BUILDING, m_Gate, TT_SOLDIER), 0);
  EXPECT_EQ(TriggerCountGarrisoned(1, TT_TOWER, m_Gate, TT_ARCHER), 0);
  // Also 7, but made up differently: the six in the gate and the one of player 1 in the building
  // outside.
  EXPECT_EQ(TriggerCountGarrisoned(1, TT_BUILDING, WholeMap(), TT_ARCHER), 7);
  EXPECT_FLOAT_EQ(ValueOf("NUMENTITYGARRISONED Owner: 1 in: " + CountId(TT_BUILDING) + " at 'Gate' is Type: " +
                          CountId(TT_ARCHER)),
                  6.0f);
}

TEST_F(TriggerCountValuesTest, ItemsAddUpOverTheCarriersInThePlace) {
  std::vector<SEntity*> soldiers;
  for (SHORT x : {20, 22}) soldiers.push_back(Finished(TT_SOLDIER, 1, x, 21));
  SEntity* outside = Finished(TT_SOLDIER, 1, 50, 50);
  ASSERT_NE(outside, nullptr);
  const SEntityType* item = &w->World().Type(TT_GOLDMINE);
  // Each soldier carries the item and is its own target as well.
  for (SEntity* e : soldiers) ASSERT_NE(g_pCAOnTrigger->AddItemTrigger(e, item, e->Id, nullptr, nullptr), nullptr);
  ASSERT_NE(g_pCAOnTrigger->AddItemTrigger(outside, item, outside->Id, nullptr, nullptr), nullptr);
  // How many entries one item makes is measured rather than written down, so the expected totals
  // are multiples of it: 2 for the gate and 3 for the whole map.
  const int carried = g_pCAOnTrigger->CountEntityTriggers(soldiers[0], item->etiIndex.dwUniqueId);
  ASSERT_GE(carried, 1);
  EXPECT_EQ(TriggerCountItems(1, TT_SOLDIER, TT_GOLDMINE, m_Gate), 2 * carried);
  EXPECT_EQ(TriggerCountItems(1, TT_SOLDIER, TT_TREE, m_Gate), 0);
  // Index 0 as the item counts nothing; it does not mean any item, unlike type 0 in the count by
  // action.
  EXPECT_EQ(TriggerCountItems(1, TT_SOLDIER, 0, m_Gate), 0);
  EXPECT_FLOAT_EQ(ValueOf("NUMITEMONENTITIESINAREA Owner: 1 Type: " + CountId(TT_SOLDIER) + " Item: " +
                          CountId(TT_GOLDMINE) + " at 'Plain'"),
                  static_cast<float>(3 * carried));
}

TEST_F(TriggerCountValuesTest, QueuedProductionCountsEveryItemOrOneProduct) {
  SEntityType& building = w->World().Type(TT_BUILDING);
  // Only one product is built at a time, so the second and third order of the first building have
  // to wait. They are counted all the same.
  building.ProduceShell->cMaxNumParallelProduces = 1;
  building.ProduceShell->produceableTypes = {{SEntityTypeRef{TT_SOLDIER, TestTypeUniqueId(TT_SOLDIER)}, 0, 0, 0},
                                             {SEntityTypeRef{TT_WORKER, TestTypeUniqueId(TT_WORKER)}, 0, 0, 0}};
  for (WORD type : {TT_SOLDIER, TT_WORKER}) {
    w->World().Type(type).OnProduceShell = std::make_unique<OnProduceShell>();
    w->World().Type(type).OnProduceShell->fBuildTime = 5000.0f;
  }
  // Resources and headroom are filled generously so that no order is turned down for want of them;
  // the assertions on Order rely on it.
  for (int k = 0; k < kPlayerResourceCount; ++k) g_aPlayerRecords[1].afResources[k] = 1000.0f;
  for (int k = 0; k < kHeadroomKindCount; ++k) {
    g_aPlayerRecords[1].aiHeadroomProvided[k] = 100;
    g_aPlayerRecords[1].aiHeadroomMax[k] = 100;
  }
  SEntity* first = Finished(TT_BUILDING, 1, 20, 20);
  SEntity* second = Finished(TT_BUILDING, 1, 23, 22);
  SEntity* outside = Finished(TT_BUILDING, 1, 50, 50);
  for (SEntity* producer : {first, second, outside}) ASSERT_NE(producer, nullptr);
  const SEntityType* soldier = &w->World().Type(TT_SOLDIER);
  const SEntityType* worker = &w->World().Type(TT_WORKER);
  for (const SEntityType* product : {soldier, soldier, worker})
    ASSERT_TRUE(g_pCAProduce->Order(first, product, first, 0, 0));
  ASSERT_TRUE(g_pCAProduce->Order(second, soldier, second, 0, 0));
  ASSERT_TRUE(g_pCAProduce->Order(outside, soldier, outside, 0, 0));
  // The first building holds two soldiers and a worker and the second one soldier, which makes 4
  // in the gate. Named alone, soldiers give 2 + 1 = 3 and workers 1. The building outside brings
  // the whole map to 5.
  EXPECT_EQ(TriggerCountQueuedProduction(1, 0, m_Gate), 4);
  EXPECT_EQ(TriggerCountQueuedProduction(1, static_cast<LONG>(TestTypeUniqueId(TT_SOLDIER)), m_Gate), 3);
  EXPECT_EQ(TriggerCountQueuedProduction(1, static_cast<LONG>(TestTypeUniqueId(TT_WORKER)), m_Gate), 1);
  EXPECT_EQ(TriggerCountQueuedProduction(2, 0, m_Gate), 0);
  EXPECT_EQ(TriggerCountQueuedProduction(1, 0, WholeMap()), 5);
  EXPECT_FLOAT_EQ(ValueOf("NUMONPRODUCEDENTITYTYPE Owner: 1 Type: 0 at 'Gate'"), 4.0f);
}

// Every element but the production and garrison counts moves a whole-map
// place to a new random point at each reading; saving reads the last
// result and draws nothing.
TEST_F(TriggerCountValuesTest, WholeMapPlacesDrawANewPointAtEachReading) {
  const std::string type = CountId(TT_SOLDIER);
  struct Case {
    std::string line;
    DWORD draws;
  };
  const Case cases[] = {
      {"NUMSELECTEDENTITY Player 1 Type: " + type + " at 'Plain'", 2},
      {"NUMENTITYTYPEINAREA Owner: 1 Type: " + type + " at 'Plain' Level: 0 1", 2},
      {"NUMENTITYCATEGORYINAREA Owner: 1 Category: 1 TerrainType: 2 at 'Plain'", 2},
      {"NUMENTITYNOTCOMPLETED Owner: 1 Type: " + type + " at 'Plain'", 2},
      {"NUMENTITYTYPEVISIBLETOPLAYER Player: 1 Owner: 1 Type: " + type + " at 'Plain'", 2},
      {"NUMENTITYFOGGEDTOPLAYER Player: 1 Owner: 1 Type: " + type + " at 'Plain'", 2},
      {"NUMENTITYSHROUDEDTOPLAYER Player: 1 Owner: 1 Type: " + type + " at 'Plain'", 2},
      {"NUMENTITYPERFORMESACTION Owner: 1 Type: " + type + " at 'Plain' Action: 4", 2},
      {"NUMONPRODUCEDENTITYTYPE Owner: 1 Type: 0 at 'Plain'", 0},
      {"NUMSELECTEDGROUPENTITY Owner: 1 Type: " + type + " at 'Plain' Group: 1", 2},
      {"NUMSELECTEDSUPERGROUPENTITY Owner: 1 Type: " + type + " at 'Plain'", 2},
      {"NUMITEMONENTITIESINAREA Owner: 1 Type: " + type + " Item: " + CountId(TT_GOLDMINE) + " at 'Plain'", 2},
      {"NUMENTITYGARRISONED Owner: 1 in: " + CountId(TT_BUILDING) + " at 'Plain' is Type: " + type, 0},
      {"GETENTITYATTRIBUTE Owner: 1 0 Type: " + type + " at 'Plain' 0 1", 2},
      {"ISUNITINLOCATION Type: <500-SOLDIER> 'Plain'", 2},
  };
  // A new point costs two draws. ISUNITINLOCATION draws them although no unit with the number 500
  // was placed, so the draw does not depend on finding the unit.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::unique_ptr<ValueLine> line = ValueLineOf(c.line);
    ASSERT_NE(line, nullptr);
    ValueLine* value = line.get();
    DWORD before = m_Rand.m_dwNext;
    value->Evaluate();
    // The difference of two unsigned numbers stays right even if the counter wraps.
    EXPECT_EQ(m_Rand.m_dwNext - before, c.draws);
    before = m_Rand.m_dwNext;
    // The second reading must cost the same as the first; a point drawn once and then kept would
    // show up here.
    value->Evaluate();
    EXPECT_EQ(m_Rand.m_dwNext - before, c.draws);
    before = m_Rand.m_dwNext;
    value->GetSavedValue();
    // The restored 3 has to come back from GetSavedValue as it is, which shows that neither call
    // measures again.
    RestoreValueElement(value, 3.0f);
    EXPECT_EQ(m_Rand.m_dwNext, before) << "saving and restoring draw nothing";
    EXPECT_FLOAT_EQ(value->GetSavedValue(), 3.0f);
  }
}

// The counting values measure again when assigned to and keep the result;
// the selection and item values ignore assignments.
TEST_F(TriggerCountValuesTest, AssigningRefreshesTheCountsOrDoesNothing) {
  for (SHORT x : {20, 22}) ASSERT_NE(Finished(TT_SOLDIER, 1, x, 21), nullptr);
  const std::string type = CountId(TT_SOLDIER);
  struct Case {
    std::string line;
    float stored;
  };
  const Case cases[] = {
      {"NUMENTITYTYPEINAREA Owner: 1 Type: " + type + " at 'Gate' Level: 0 1", 2.0f},
      {"NUMENTITYPERFORMESACTION Owner: 1 Type: " + type + " at 'Gate' Action: 11", 2.0f},
      {"NUMSELECTEDENTITY Player 1 Type: " + type + " at 'Gate'", 7.0f},
      {"NUMSELECTEDGROUPENTITY Owner: 1 Type: " + type + " at 'Gate' Group: 12", 7.0f},
      {"NUMSELECTEDSUPERGROUPENTITY Owner: 1 Type: " + type + " at 'Gate'", 7.0f},
      {"NUMITEMONENTITIESINAREA Owner: 1 Type: " + type + " Item: " + CountId(TT_GOLDMINE) + " at 'Gate'", 7.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::unique_ptr<ValueLine> line = ValueLineOf(c.line);
    ASSERT_NE(line, nullptr);
    ValueLine* value = line.get();
    // 7 is a result the world cannot give, as it holds two soldiers. A value that measures again
    // ends at 2, one that ignores the assignment stays at 7, and the assigned 40 is kept by
    // neither.
    RestoreValueElement(value, 7.0f);
    value->Assign(40.0f);
    EXPECT_FLOAT_EQ(value->GetSavedValue(), c.stored);
  }
}

TEST_F(TriggerCountValuesTest, SelectionsReadThePlayersSelectionAndTheLocalGroups) {
  // The lambdas given to the hooks capture nothing, so what they read must be static. Static data
  // outlives the test body, which is why all three are filled afresh below.
  static std::map<const SEntity*, LONG> groups;
  static std::map<int, std::set<const SEntity*>> selections;
  static std::set<const SEntity*> superGroup;
  std::vector<SEntity*> soldiers;
  for (SHORT x : {20, 21, 22}) soldiers.push_back(Finished(TT_SOLDIER, 1, x, 21));
  for (SEntity* e : soldiers) ASSERT_NE(e, nullptr);
  groups = {{soldiers[0], 3}, {soldiers[1], 7}};
  superGroup = {soldiers[1]};
  // Player 12 gets a selection on purpose although the table expects 0 for it: the code has to be
  // turned away before the hook is asked.
  selections = {{1, {soldiers[0], soldiers[1]}}, {2, {soldiers[2]}}, {12, {soldiers[0]}}};
  // Nothing is read before the game tells the selections.
  EXPECT_EQ(TriggerCountSelected(1, TT_SOLDIER, m_Gate), 0);
  EXPECT_EQ(TriggerCountInGroup(1, TT_SOLDIER, m_Gate, 12), 0);
  g_TriggerSelectionHooks.pfnIsSelected = [](int player, const SEntity* e) {
    const auto found = selections.find(player);
    return found != selections.end() && found->second.count(e) != 0;
  };
  g_TriggerSelectionHooks.pfnIsInControlGroup = [](const SEntity* e, LONG group) {
    const auto found = groups.find(e);
    return found != groups.end() && (group >= kTriggerControlGroups || found->second == group);
  };
  g_TriggerSelectionHooks.pfnIsInSuperGroup = [](const SEntity* e) { return superGroup.count(e) != 0; };
  const BYTE local = g_ucLocalPlayerSlot;
  // The local slot is a global, so the old value is kept and put back at the end of the test.
  g_ucLocalPlayerSlot = 2;
  struct SelectedCase {
    LONG player;
    LONG count;
  };
  // 251, 254 and 255 lead to the local player, here slot 2 with one soldier selected. 12, 13 and
  // 0xFD name no player, and player 0 has selected nothing.
  for (const SelectedCase& c : {SelectedCase{1, 2}, SelectedCase{2, 1}, SelectedCase{0, 0}, SelectedCase{12, 0},
                                SelectedCase{13, 0}, SelectedCase{0xFD, 0}, SelectedCase{254, 1}, SelectedCase{251, 1},
                                SelectedCase{255, 1}}) {
    SCOPED_TRACE(c.player);
    EXPECT_EQ(TriggerCountSelected(static_cast<BYTE>(c.player), TT_SOLDIER, m_Gate), c.count);
  }
  struct GroupCase {
    LONG group;
    LONG count;
  };
  // Groups 3 and 7 hold one soldier each. 10 and above ask for any control group and find both,
  // while 0, 9 and the negative numbers match no group in use.
  for (const GroupCase& c : {GroupCase{3, 1}, GroupCase{7, 1}, GroupCase{0, 0}, GroupCase{9, 0}, GroupCase{10, 2},
                             GroupCase{12, 2}, GroupCase{-1, 0}, GroupCase{-12, 0}}) {
    SCOPED_TRACE(c.group);
    EXPECT_EQ(TriggerCountInGroup(1, TT_SOLDIER, m_Gate, c.group), c.count);
  }
  // Only the second soldier is in the super group; the others were placed beside it to be left
  // out.
  EXPECT_EQ(TriggerCountInSuperGroup(1, TT_SOLDIER, m_Gate), 1);
  EXPECT_FLOAT_EQ(ValueOf("NUMSELECTEDGROUPENTITY Owner: 1 Type: " + CountId(TT_SOLDIER) + " at 'Gate' Group: 12"), 2.0f);
  EXPECT_FLOAT_EQ(ValueOf("NUMSELECTEDENTITY Player 254 Type: " + CountId(TT_SOLDIER) + " at 'Gate'"), 1.0f);
  // Two human players: each machine has its own groups, so none are read;
  // the selections are kept in step and still are.
  for (int slot = 0; slot < 2; ++slot) g_aPlayerRecords[slot].dwFlags |= kTriggerFlagExisting;
  g_TriggerPlayerHooks.pfnSlotType = [](int player) -> DWORD { return player < 2 ? kPlayerTypeHuman : 3u; };
  EXPECT_TRUE(TriggerGameHasSeveralHumans());
  // The group hooks are still installed and would answer 2 and 1, so the zeros come from the check
  // for several humans.
  EXPECT_EQ(TriggerCountInGroup(1, TT_SOLDIER, m_Gate, 12), 0);
  EXPECT_EQ(TriggerCountInSuperGroup(1, TT_SOLDIER, m_Gate), 0);
  EXPECT_EQ(TriggerCountSelected(1, TT_SOLDIER, m_Gate), 2);
  // One human against the computer: the groups are read again.
  g_TriggerPlayerHooks.pfnSlotType = [](int player) -> DWORD { return player == 0 ? kPlayerTypeHuman : 3u; };
  EXPECT_FALSE(TriggerGameHasSeveralHumans());
  EXPECT_EQ(TriggerCountInGroup(1, TT_SOLDIER, m_Gate, 12), 2);
  // Everything since the slot was changed uses EXPECT, so a failure cannot leave the test before
  // this line.
  g_ucLocalPlayerSlot = local;
}

TEST_F(TriggerCountValuesTest, AssignedAmountsCreateAndOrderOnlyWhileTheGameRuns) {
  ASSERT_NE(g_pScenarioTriggers, nullptr);
  // Counts the living archers of the owner by walking all its entities, so units made anywhere on
  // the map are found.
  auto soldiersOf = [](BYTE owner) {
    int n = 0;
    SEntityOwnerIterator entities(owner);
    while (SEntity* e = entities.Next()) n += e->wTypeIndex == TT_ARCHER && e->DeadTime == 0 ? 1 : 0;
    return n;
  };
  auto create = ParsedUpper<TrigValueCreateEntityAmount>("Owner: 1 Type: " + CountId(TT_ARCHER) + " at 'Gate'");
  // At game time 0 nothing is made.
  w->Server()->m_iGameTime = 0;
  // The assignment is dropped, not put off: the first case after the clock starts makes 2 archers
  // and not 5.
  create->Assign(3.0f);
  EXPECT_EQ(soldiersOf(1), 0);
  w->Server()->m_iGameTime = 5000;
  struct Case {
    float x;
    int made;
  };
  int total = 0;
  // The fraction is cut off and a negative amount makes nothing: 2.9 adds 2, 0.9 and -2.5 add
  // none, and 1 adds 1. The running total ends at 3.
  for (const Case& c : {Case{2.9f, 2}, Case{0.9f, 0}, Case{-2.5f, 0}, Case{1.0f, 1}}) {
    SCOPED_TRACE(c.x);
    create->Assign(c.x);
    total += c.made;
    EXPECT_EQ(soldiersOf(1), total);
    // The value reads as 0 whatever was assigned, so the text cannot ask how many were made.
    EXPECT_FLOAT_EQ(create->Evaluate(), 0.0f);
  }
  // While a saved game is read, or a saved value restored, nothing is
  // made: the saved game holds what was made before.
  g_pScenarioTriggers->m_bLoading = 1;
  create->Assign(4.0f);
  // Loading is switched off again before the restore, so that the restore has to keep from
  // creating units by itself.
  g_pScenarioTriggers->m_bLoading = 0;
  RestoreValueElement(create.get(), 4.0f);
  EXPECT_EQ(soldiersOf(1), total);

  // The order goes to every match for 0, to the first ones for a number.
  for (SHORT x : {20, 21, 22}) ASSERT_NE(Finished(TT_SOLDIER, 1, x, 21), nullptr);
  auto control = ParsedUpper<TrigValueControlEntityAmount>("Owner: 1 Type: " + CountId(TT_SOLDIER) +
                                                          " from 'Gate' 0 To 'Field' Direction: 0");
  struct OrderCase {
    float x;
    DWORD commands;
  };
  // 0 sends the order to all three soldiers, 2.7 is cut to the first two, and -1 sends none.
  for (const OrderCase& c : {OrderCase{0.0f, 3}, OrderCase{2.7f, 2}, OrderCase{-1.0f, 0}}) {
    SCOPED_TRACE(c.x);
    // The counter goes on from earlier commands, so only the difference belongs to this
    // assignment.
    const DWORD before = w->Commands()->GetCommandCounter();
    control->Assign(c.x);
    EXPECT_EQ(w->Commands()->GetCommandCounter() - before, c.commands);
    EXPECT_FLOAT_EQ(control->Evaluate(), 0.0f);
  }
  w->Server()->m_iGameTime = 0;
  const DWORD before = w->Commands()->GetCommandCounter();
  // At game time 0 even an amount of 0, which would mean every match, sends no order.
  control->Assign(0.0f);
  EXPECT_EQ(w->Commands()->GetCommandCounter(), before);
}

TEST_F(TriggerCountValuesTest, AssignedNumbersAreCutTowardsZeroWithinRange) {
  struct Case {
    float x;
    LONG amount;
  };
  // Values beyond the range of LONG stop at its ends, infinity included, and NaN becomes 0. The
  // limits have to be applied before the cast, since converting an out-of-range float to an
  // integer is undefined. The lowest number is written as a subtraction because 2147483648 does
  // not fit an int.
  for (const Case& c : {Case{2.9f, 2}, Case{-2.9f, -2}, Case{0.5f, 0}, Case{3e9f, 0x7FFFFFFF},
                        Case{-3e9f, -2147483647 - 1}, Case{std::numeric_limits<float>::quiet_NaN(), 0},
                        Case{std::numeric_limits<float>::infinity(), 0x7FFFFFFF}}) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(TriggerAssignedAmount(c.x), c.amount);
  }
}

TEST_F(TriggerCountValuesTest, ANamedUnitIsFoundInItsPlaceAndAgainAfterALoad) {
  SEntity* soldier = Finished(TT_SOLDIER, 1, 21, 21);
  ASSERT_NE(soldier, nullptr);
  // The number in front of the dash in <500-SOLDIER> is matched with this id. It has to be set
  // before the text is read, because the unit is looked up while parsing.
  soldier->dwScenarioId = 500;
  auto named = ParsedUpper<TrigValueIsUnitInLocation>("Type: <500-SOLDIER> 'Gate'");
  EXPECT_TRUE(named->m_Unit.SameEntity(soldier->Id));
  EXPECT_FLOAT_EQ(named->Evaluate(), 1.0f);
  // The other ways to get 0 follow from here: the unit is outside the place, no unit has the
  // number, or the text names no unit.
  EXPECT_FLOAT_EQ(ParsedUpper<TrigValueIsUnitInLocation>("Type: <500-SOLDIER> 'Field'")->Evaluate(), 0.0f);
  EXPECT_FLOAT_EQ(ParsedUpper<TrigValueIsUnitInLocation>("Type: <501-NOBODY> 'Gate'")->Evaluate(), 0.0f);
  EXPECT_FLOAT_EQ(ParsedUpper<TrigValueIsUnitInLocation>("Type: 'Gate'")->Evaluate(), 0.0f);

  // A saved record, written by hand: operator, restored flag, the unit's
  // id as it was in the saving game (a slot that is not the unit's now),
  // its number, the place.
  const TriggerLocation& gate = named->m_Location;
  ByteWriter bytes;
  // The slot 999 and unique id 12345 belong to no unit here, so only the number 500 can lead back
  // to the soldier.
  bytes.Byte(0).Byte(0).Long(1).Long(999).Long(12345).Long(500);
  bytes.Long(gate.mpPos.eidMap.kind).Long(gate.mpPos.eidMap.wId).Long(static_cast<LONG>(gate.mpPos.eidMap.uqId));
  bytes.Long(gate.mpPos.sp.x).Long(gate.mpPos.sp.y).Long(gate.mpPos.sp.level);
  bytes.Float(gate.mpPos.fp.x).Float(gate.mpPos.fp.y).Float(gate.mpPos.fp.z).Long(gate.iRadius).Long(0);
  TrigValueIsUnitInLocation read;
  ASSERT_EQ(ReadSection(bytes.Bytes(), [&](CXxxMemStream& s) { read.SerializeFields(s); }), 0u);
  // The 4 in front is counted by GetSize but not written by SerializeFields. Then follow two
  // single bytes, the id as three longs, the number, and the place as eleven fields of four bytes.
  EXPECT_EQ(read.GetSize(), 4u + 2u + 12u + 4u + 44u);
  // Reading alone does not look for the unit: the old slot is still there.
  EXPECT_EQ(read.m_Unit.wId, 999);
  EXPECT_EQ(read.m_iUnitNumber, 500);
  RestoreValueElement(&read, 0.0f);
  // This first reading after the restore finds the unit again by its number and replaces the stale
  // id, as the next check shows.
  EXPECT_FLOAT_EQ(read.Evaluate(), 1.0f);
  EXPECT_TRUE(read.m_Unit.SameEntity(soldier->Id));
  EXPECT_EQ(read.m_bRestored, 0);
  // The same record read back from what the element writes.
  const std::vector<BYTE> written = WriteSection([&](CXxxMemStream& s) { read.SerializeFields(s); });
  // The record holds 62 bytes and GetSize says 66, so both must change together when a field is
  // added.
  EXPECT_EQ(written.size() + 4u, read.GetSize());
}

}  // namespace
