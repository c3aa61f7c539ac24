/*
 * Checks that a trigger can give a player sight of a place for a time. TriggerGiveVision puts a
 * marker entity there, and a timed trigger on the marker ends it. No game loop runs here, so the
 * tests set the server's clock and step the triggers, the death controller and the sight
 * controller themselves, in that order. Two values that count living entities are checked against
 * the same world. The type table and the player records are global, so the fixture puts back what
 * it changes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gameserver/grid/MapGrid.h"
#include "gameserver/players/PlayerRecords.h"
#include "triggers/TriggerPlayers.h"
#include "triggers/TriggerVision.h"
#include "triggers/elements/ParamCursor.h"
#include "triggers/elements/PlayerElements.h"
#include "triggers/elements/TriggerRegistry.h"
#include "triggers/tests/TriggerWorldSupport.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/sight/SightController.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityVisibility.h"
#include "world/entities/EntityTypes.h"
#include "world/math/WorldStream.h"

namespace {

// The test world's archer stands in for the vision marker type (the test
// world has none): it sees, stands on the ground and can die.
class TriggerVisionTest : public TriggerWorldTest {
 protected:
  void SetUp() override {
    TriggerWorldTest::SetUp();
    // The flags of all slots are saved before any is changed, since tests also take the existing
    // flag away from a slot.
    for (int slot = 0; slot < kTriggerRecordSlots; ++slot) m_adwFlags[slot] = g_aPlayerRecords[slot].dwFlags;
    for (int slot = 0; slot < 3; ++slot) g_aPlayerRecords[slot].dwFlags |= kTriggerFlagExisting;
    // From here on the archer carries the marker's unique id, so a lookup of the marker type finds
    // it. Each change to a type in these tests is followed by SetGlobalEntityTypes.
    w->World().Type(TT_ARCHER).etiIndex.dwUniqueId = kVisionMarkerTypeUniqueId;
    m_ucArcherTerrain = w->World().Type(TT_ARCHER).cTerrainIndex;
    SetGlobalEntityTypes(w->World().Types().data(), kTestTypeCount);
  }
  // The types are put back while the world still exists, since the base TearDown destroys it.
  void TearDown() override {
    w->World().Type(TT_ARCHER).etiIndex.dwUniqueId = TestTypeUniqueId(TT_ARCHER);
    w->World().Type(TT_ARCHER).cTerrainIndex = m_ucArcherTerrain;
    SetGlobalEntityTypes(w->World().Types().data(), kTestTypeCount);
    for (int slot = 0; slot < kTriggerRecordSlots; ++slot) g_aPlayerRecords[slot].dwFlags = m_adwFlags[slot];
    TriggerWorldTest::TearDown();
  }
  // The markers of the owner, living.
  static std::vector<SEntity*> Markers(BYTE owner) {
    // Every living archer of the owner counts, so a test that places archers itself can't use this
    // to count markers.
    std::vector<SEntity*> found;
    SEntityOwnerIterator entities(owner);
    while (SEntity* e = entities.Next())
      if (e->wTypeIndex == TT_ARCHER && !g_pCADie->IsDying(e) && !g_pCADie->IsDead(e)) found.push_back(e);
    return found;
  }
  template <class Element>
  static std::unique_ptr<Element> Parsed(const std::string& text) {
    // Unlike ParsedUpper in the base fixture, this leaves the text as it is, so the lines in these
    // tests are written in capitals.
    auto element = std::make_unique<Element>();
    ParamCursor cursor(text.c_str());
    element->ParseParams(cursor);
    return element;
  }

  DWORD m_adwFlags[kTriggerRecordSlots] = {};
  BYTE m_ucArcherTerrain = 0;
};

TEST_F(TriggerVisionTest, TheSightRangeIsHalfTheSizeWithinOneTo28) {
  struct Case {
    LONG size;
    LONG range;
  };
  // Integer halving gives 0 for sizes 0 and 1, and that 0 becomes the full 28. Size 3 gives 1, 57
  // gives 28, and 58 would give 29 but is held at 28. A negative size is only halved, so -4 gives
  // -2.
  const Case cases[] = {{0, 28}, {1, 28}, {2, 1}, {3, 1}, {10, 5}, {56, 28}, {57, 28}, {58, 28}, {60, 28}, {-4, -2}};
  for (const Case& c : cases) EXPECT_EQ(TriggerVisionRange(c.size), c.range) << c.size;
}

TEST_F(TriggerVisionTest, AMarkerSeesForItsPlayerAtThePlace) {
  struct Case {
    LONG size;
    LONG range;
  };
  for (const Case& c : {Case{1, 28}, Case{10, 5}, Case{60, 28}}) {
    SCOPED_TRACE(c.size);
    // The markers of earlier cases still live, because nothing steps their triggers. The test
    // therefore compares with the count before the call and takes the last entry as the new
    // marker.
    const std::vector<SEntity*> before = Markers(1);
    ASSERT_EQ(TriggerGiveVision(1, At(30, 30, c.size), 5000), 1);
    const std::vector<SEntity*> after = Markers(1);
    ASSERT_EQ(after.size(), before.size() + 1);
    SEntity* marker = after.back();
    EXPECT_EQ(marker->Owner, 1);
    EXPECT_EQ(g_pCASight->GetSightRange(marker), c.range);
    EXPECT_EQ(marker->mpPos.sp.x, 30);
    EXPECT_EQ(marker->mpPos.sp.y, 30);
  }
}

TEST_F(TriggerVisionTest, EveryPlayerCodesMakeOneMarkerPerExistingPlayer) {
  // Slot 1 does not exist: a single player of it gets nothing, and the
  // every-player codes pass it over.
  g_aPlayerRecords[1].dwFlags &= ~kTriggerFlagExisting;
  // The return value is the number of markers made, so 0 means that the player got none.
  EXPECT_EQ(TriggerGiveVision(1, At(30, 30, 10), 1000), 0);
  EXPECT_EQ(TriggerGiveVision(5, At(30, 30, 10), 1000), 0);
  EXPECT_TRUE(Markers(1).empty());
  EXPECT_EQ(TriggerGiveVision(kTriggerPlayerAll, At(30, 30, 10), 1000), 2);
  EXPECT_EQ(TriggerGiveVision(kTriggerPlayerPlaying, At(30, 30, 10), 1000), 2);
  // Slots 0 and 2 are left, and each of the two calls gave both of them a marker.
  EXPECT_EQ(Markers(0).size(), 2u);
  EXPECT_EQ(Markers(1).size(), 0u);
  EXPECT_EQ(Markers(2).size(), 2u);
}

TEST_F(TriggerVisionTest, WithoutTheMarkerTypeNothingIsMade) {
  // With the archer's own id back, no type in the table carries the marker's id.
  w->World().Type(TT_ARCHER).etiIndex.dwUniqueId = TestTypeUniqueId(TT_ARCHER);
  SetGlobalEntityTypes(w->World().Types().data(), kTestTypeCount);
  EXPECT_EQ(TriggerGiveVision(kTriggerPlayerAll, At(30, 30, 10), 1000), 0);
  EXPECT_TRUE(Markers(0).empty());
}

TEST_F(TriggerVisionTest, TheMarkerEndsOnceTheDurationHasPassed) {
  w->Server()->m_iGameTime = 1000;
  ASSERT_EQ(TriggerGiveVision(2, At(30, 30, 10), 3000), 1);
  SEntity* marker = Markers(2).back();
  // The id is kept because the pointer must not be used once the entity is removed, while the id
  // can still be asked whether it resolves.
  const EntityId id = marker->Id;
  ASSERT_EQ(g_pCAOnTrigger->GetTriggerCount(marker), 1);
  struct Case {
    LONG time;
    bool dying;
  };
  // The marker was made at 1000 with a duration of 3000, so it ends at exactly 4000 and not a
  // millisecond earlier.
  for (const Case& c : {Case{1000, false}, Case{3999, false}, Case{4000, true}}) {
    w->Server()->m_iGameTime = c.time;
    g_pCAOnTrigger->StepTriggers(marker);
    EXPECT_EQ(g_pCADie->IsDying(marker) || g_pCADie->IsDead(marker), c.dying) << c.time;
  }
  // Dying takes more than one step, so the death controller gets up to three passes to remove the
  // entity.
  for (int frame = 0; frame < 3 && id.Resolve() != nullptr; ++frame) g_pCADie->Run();
  EXPECT_EQ(id.Resolve(), nullptr);
}

// A marker's trigger read back from a saved game gets its script again, so
// the marker still ends once its duration has passed.
TEST_F(TriggerVisionTest, AMarkerLoadedFromASavedGameStillEnds) {
  w->Server()->m_iGameTime = 1000;
  ASSERT_EQ(TriggerGiveVision(2, At(30, 30, 10), 3000), 1);
  SEntity* marker = Markers(2).back();
  const EntityId id = marker->Id;
  CWorldStream writer(1);
  g_pCAOnTrigger->SerializeEntityData(marker, writer);
  // The reader works on this copy of the written bytes, which must live as long as the reader
  // does.
  const std::vector<BYTE> bytes = writer.GetBuffer();
  CWorldStream reader(3, bytes.data(), static_cast<DWORD>(bytes.size()));
  g_pCAOnTrigger->SerializeEntityData(marker, reader);
  // Reading into the same marker replaces its trigger. A count of 2 would mean that the saved one
  // was added to the old one.
  ASSERT_EQ(g_pCAOnTrigger->GetTriggerCount(marker), 1);
  CAOnTrigger::STriggerInfo info;
  ASSERT_TRUE(g_pCAOnTrigger->GetTriggerInfo(marker, 0, &info));
  ASSERT_NE(info.pTrigger->m_pActionChain, nullptr);
  // The cast fails for any other element class, so this shows that the script itself was made
  // again and not just some action.
  EXPECT_NE(dynamic_cast<CVisionMarkerScript*>(info.pTrigger->m_pActionChain->GetElementAt(0)), nullptr);
  // The duration still counts from 1000, when the marker was made. Loading doesn't start it again.
  w->Server()->m_iGameTime = 3999;
  g_pCAOnTrigger->StepTriggers(marker);
  EXPECT_FALSE(g_pCADie->IsDying(marker) || g_pCADie->IsDead(marker));
  w->Server()->m_iGameTime = 4000;
  g_pCAOnTrigger->StepTriggers(marker);
  EXPECT_TRUE(g_pCADie->IsDying(marker) || g_pCADie->IsDead(marker));
  for (int frame = 0; frame < 3 && id.Resolve() != nullptr; ++frame) g_pCADie->Run();
  EXPECT_EQ(id.Resolve(), nullptr);
}

TEST_F(TriggerVisionTest, TheActionReadsItsPartsAndPassesMilliseconds) {
  auto action = Parsed<TrigActionGiveVision>("PLAYER 2 AT 'GATE' DURATION: 4 SEC");
  EXPECT_EQ(action->m_iPlayer, 2);
  // 'GATE' has range 5, which the element holds as the full size 10. Halved again for sight, it
  // gives the range 5 checked below.
  EXPECT_EQ(action->m_Location.iRadius, 10);
  EXPECT_EQ(action->m_iDuration, 4);
  w->Server()->m_iGameTime = 0;
  action->Execute();
  const std::vector<SEntity*> made = Markers(2);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(g_pCASight->GetSightRange(made[0]), 5);
  CAOnTrigger::STriggerInfo info;
  ASSERT_TRUE(g_pCAOnTrigger->GetTriggerInfo(made[0], 0, &info));
  // The text gives seconds and the trigger counts milliseconds, so 4 becomes 4000.
  EXPECT_EQ(info.pTrigger->m_iInterval, 4000);
  // A misspelled key leaves the rest unread.
  auto wrong = Parsed<TrigActionGiveVision>("PLAYER 2 AT 'GATE' DURATON: 4 SEC");
  EXPECT_EQ(wrong->m_iDuration, 0);
  // The registry makes the action for its keyword.
  std::unique_ptr<TriggerElement> made74(CreateTriggerElementFromKeyword("GIVEVISION"));
  ASSERT_NE(made74, nullptr);
  EXPECT_STREQ(made74->GetName(), "GiveVision");
}

TEST_F(TriggerVisionTest, LiveEntityAmountCountsBuiltLivingEntitiesOfTheType) {
  SEntity* a = Place(TT_SOLDIER, 1, 20, 20);
  SEntity* b = Place(TT_SOLDIER, 1, 40, 40);
  SEntity* c = Place(TT_SOLDIER, 2, 30, 40);
  SEntity* dead = Place(TT_SOLDIER, 1, 10, 40);
  SEntity* site = Place(TT_BUILDING, 1, 40, 20);
  SEntity* house = Place(TT_BUILDING, 1, 20, 44);
  ASSERT_TRUE(a && b && c && dead && site && house);
  // Setting the time of death is enough to make the soldier count as dead. It stays in the world,
  // so the count has to pass it over.
  dead->DeadTime = 5;
  ASSERT_NE(g_pCAOnBuild->GetPart(site), nullptr);
  // At 50 the site is still being built and must not count, while the house at 100 does. Player 1
  // thus has one building.
  static_cast<OnBuildPart*>(g_pCAOnBuild->GetPart(site))->Progress = 50.0f;
  static_cast<OnBuildPart*>(g_pCAOnBuild->GetPart(house))->Progress = 100.0f;
  const std::string soldier = std::to_string(TestTypeUniqueId(TT_SOLDIER));
  const std::string building = std::to_string(TestTypeUniqueId(TT_BUILDING));
  struct Case {
    std::string line;
    float value;
  };
  // Codes 254 and 251 add up all players: two soldiers of player 1 and one of player 2. For the
  // unknown type 99999, player 1 gets his two soldiers and the house.
  const Case cases[] = {
      {"PLAYER 1 TYPE: " + soldier, 2.0f},   {"PLAYER 2 TYPE: " + soldier, 1.0f},
      {"PLAYER 254 TYPE: " + soldier, 3.0f}, {"PLAYER 251 TYPE: " + soldier, 3.0f},
      {"PLAYER 0 TYPE: " + soldier, 0.0f},   {"PLAYER 1 TYPE: " + building, 1.0f},
      {"PLAYER 1 TYPE: 99999", 3.0f},  // no type: every unit and building
  };
  for (const Case& k : cases) EXPECT_EQ(Parsed<TrigValueLiveEntityAmount>(k.line)->Evaluate(), k.value) << k.line;
  // A marker is never counted under its own type.
  ASSERT_EQ(TriggerGiveVision(1, At(30, 30, 10), 1000), 1);
  // An unknown type would count every unit and building, as 99999 does above. The 0 shows that the
  // type was found and its marker left out.
  EXPECT_EQ(Parsed<TrigValueLiveEntityAmount>("PLAYER 1 TYPE: 11111")->Evaluate(), 0.0f);
}

TEST_F(TriggerVisionTest, LiveEntityCategoryMatchesKindAndTerrainClass) {
  // The archer moves to terrain class 1 and the soldier stays in class 0, so the two units can be
  // told apart.
  w->World().Type(TT_ARCHER).cTerrainIndex = 1;
  SetGlobalEntityTypes(w->World().Types().data(), kTestTypeCount);
  SEntity* soldier = Place(TT_SOLDIER, 1, 20, 20);
  SEntity* archer = Place(TT_ARCHER, 1, 24, 20);
  SEntity* building = Place(TT_BUILDING, 1, 40, 20);
  SEntity* other = Place(TT_SOLDIER, 2, 30, 40);
  ASSERT_TRUE(soldier && archer && building && other);
  struct Case {
    const char* line;
    float value;
  };
  // Terrain 2 takes both classes, hence 2.0 for the soldier and the archer, and 3 matches neither.
  // Category 1 finds units and 2 finds buildings. Unlike the amount above, this value gives 0 for
  // the codes 254 and 251.
  const Case cases[] = {
      {"PLAYER 1 CATEGORY: 1 TERRAINTYPE: 0", 1.0f}, {"PLAYER 1 CATEGORY: 1 TERRAINTYPE: 1", 1.0f},
      {"PLAYER 1 CATEGORY: 1 TERRAINTYPE: 2", 2.0f}, {"PLAYER 1 CATEGORY: 2 TERRAINTYPE: 2", 1.0f},
      {"PLAYER 1 CATEGORY: 1 TERRAINTYPE: 3", 0.0f}, {"PLAYER 2 CATEGORY: 1 TERRAINTYPE: 2", 1.0f},
      {"PLAYER 254 CATEGORY: 1 TERRAINTYPE: 2", 0.0f}, {"PLAYER 251 CATEGORY: 1 TERRAINTYPE: 2", 0.0f},
  };
  for (const Case& k : cases) EXPECT_EQ(Parsed<TrigValueLiveEntityCategory>(k.line)->Evaluate(), k.value) << k.line;
  g_pCADie->ForceKill(archer, 0);
  const EntityId gone = archer->Id;
  // Once the archer is gone, the count that was 2 above falls to 1.
  for (int frame = 0; frame < 3 && gone.Resolve() != nullptr; ++frame) g_pCADie->Run();
  EXPECT_EQ(Parsed<TrigValueLiveEntityCategory>("PLAYER 1 CATEGORY: 1 TERRAINTYPE: 2")->Evaluate(), 1.0f);
}

}  // namespace

// The action raises its point to level 100; the marker still stands on the
// ground there and shows its player what stands around it, the other
// players nothing, until its duration has passed.
TEST_F(TriggerVisionTest, TheActionsMarkerShowsItsPlayerTheEntitiesAroundItForItsDuration) {
  CMapGrid* grid = w->World().MapEntity()->GetOnShelter()->pMapGrid;
  // 0x7 has bits 0 to 2 set, matching the three slots that SetUp marks as existing.
  grid->InitPlayerViews(0x7);
  // The marker will stand at 21,21 with a sight range of 5. The hall and the near soldier are 3
  // cells away in x, the far soldier 19 cells in y.
  SEntity* hall = Place(TT_BUILDING, 2, 24, 22);
  SEntity* soldier = Place(TT_SOLDIER, 2, 18, 21);
  SEntity* far = Place(TT_SOLDIER, 2, 21, 40);
  ASSERT_TRUE(hall && soldier && far);
  const auto seen = [&](BYTE player) {
    return std::vector<bool>{IsEntityVisibleToPlayer(hall, player), IsEntityVisibleToPlayer(soldier, player),
                             IsEntityVisibleToPlayer(far, player)};
  };
  // A marker type on the ground and one in the air (seeing without the
  // height test).
  for (const BYTE terrain : {BYTE{0}, BYTE{1}}) {
    SCOPED_TRACE(static_cast<int>(terrain));
    w->World().Type(TT_ARCHER).cTerrainIndex = terrain;
    SetGlobalEntityTypes(w->World().Types().data(), kTestTypeCount);
    // In the second round this also proves that the first marker took its sight with it.
    ASSERT_EQ(seen(1), (std::vector<bool>{false, false, false}));
    w->Server()->m_iGameTime = 0;
    auto action = Parsed<TrigActionGiveVision>("PLAYER 1 AT 'GATE' DURATION: 4 SEC");
    action->Execute();
    const std::vector<SEntity*> made = Markers(1);
    ASSERT_EQ(made.size(), 1u);
    SEntity* marker = made[0];
    EXPECT_EQ(marker->ucLayer, terrain);
    EXPECT_EQ(marker->mpPos.sp.level, 100);
    // Level 100 comes from the action's position, but the centre of a ground marker still has to
    // lie at height 0.
    if (terrain == 0) EXPECT_FLOAT_EQ(marker->fpCenterPos.z, 0.0f);
    // Visibility changes only when the sight controller runs, so without this pass player 1 would
    // still see nothing.
    g_pCASight->Run();
    EXPECT_EQ(seen(1), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(seen(0), (std::vector<bool>{false, false, false}));
    w->Server()->m_iGameTime = 4000;
    g_pCAOnTrigger->StepTriggers(marker);
    // Each death pass is followed by a sight pass, so that the view is updated after the marker is
    // gone.
    for (int frame = 0; frame < 3; ++frame) {
      g_pCADie->Run();
      g_pCASight->Run();
    }
    EXPECT_EQ(seen(1), (std::vector<bool>{false, false, false}));
  }
}
