/*
 * Runs the trigger elements that change a map's playable rectangle, sight bonus, physics box and
 * light sets, and checks the state they leave behind. The elements are built from text, then
 * driven through Execute, or through Evaluate and Assign for the value element. Results are read
 * back from the map, its world attribute and the global g_pPhysicsBounds, which outlives a single
 * test and is therefore cleared in TearDown. One test takes the box and the bonus through the
 * saved trigger section, including damaged bytes. The light set test builds its own map chain in
 * place of the fixture's world.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerMapBounds.h"
#include "triggers/TriggerMapState.h"
#include "triggers/elements/ParamCursor.h"
#include "triggers/elements/TriggerRegistry.h"
#include "triggers/elements/tests/TriggerTestSupport.h"
#include "triggers/tests/TriggerWorldSupport.h"
#include "world/attributes/control/Controllers.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"
#include "world/map/MapEnvironment.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// The test world's map with a full rectangle of 0, 0, 200, 200 (half
// cells) and the whole of it playable; trigger time past 0, so that
// assignments are let through.
class TriggerMapBoundsTest : public TriggerWorldTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, because Map() and w are used right after it.
    TriggerWorldTest::SetUp();
    Map()->SetPlayableRect({0, 0, 200, 200});
    w->Server()->m_iGameTime = 1000;
    m_pPreviousChanged = g_pfnTriggerMapChanged;
    // The hook is a plain function pointer, so the lambda can capture nothing and has to count in
    // a static. That static survives from test to test, hence the reset below.
    g_pfnTriggerMapChanged = [](CMap*) { ++s_iChanged; };
    s_iChanged = 0;
  }
  void TearDown() override {
    // The hook and the box are globals, so both are put back here; otherwise the next test would
    // start with them.
    g_pfnTriggerMapChanged = m_pPreviousChanged;
    ClearPhysicsBounds();
    TriggerWorldTest::TearDown();
  }
  // Joins x0, y0, x1 and y1 into one string, so that a failed comparison shows the four sides
  // together.
  std::string Rect() {
    const SPlayableRect& r = Map()->m_PlayRect;
    return std::to_string(r.x0) + " " + std::to_string(r.y0) + " " + std::to_string(r.x1) + " " + std::to_string(r.y1);
  }

  static inline int s_iChanged = 0;
  PFN_TRIGGERMAPCHANGED m_pPreviousChanged = nullptr;
};

TEST_F(TriggerMapBoundsTest, SetMapBoundariesDoublesClipsAndExtendUndoesIt) {
  ParsedUpper<TrigActionSetMapBoundaries>("Map: 0 From X: 10 Y: 10 To X: 50 Y: 40")->Execute();
  // The text gives whole cells and the rectangle holds half cells, so 10, 10, 50, 40 is stored as
  // 20, 20, 100, 80.
  EXPECT_EQ(Rect(), "20 20 100 80");
  EXPECT_EQ(s_iChanged, 1);
  ParsedUpper<TrigActionSetMapBoundaries>("Map: 0 From X: -5 Y: 3 To X: 150 Y: 101")->Execute();
  // Doubling gives -10, 6, 300, 202, which is then cut to 0..200. The limit is the full rectangle
  // and not the current one, as the result is larger than the 20, 20, 100, 80 set before.
  EXPECT_EQ(Rect(), "0 6 200 200");
  ParsedUpper<TrigActionSetMapBoundaries>("Map: 0 From X: 10 Y: 10 To X: 50 Y: 40")->Execute();
  ParsedUpper<TrigActionExtendMapBoundariesToMax>("Map: 0")->Execute();
  EXPECT_EQ(Rect(), "0 0 200 200");
  // The full rectangle itself never moves.
  EXPECT_EQ(Map()->m_PlayRect2.x1, 200);
}

TEST_F(TriggerMapBoundsTest, AMapNumberThatNamesNoMapChangesNothing) {
  SEntity* mapEntity = w->World().MapEntity();
  CWorldAttribute* world = static_cast<CWorldAttribute*>(mapEntity->apData[ED_WORLD]);
  ASSERT_NE(world, nullptr);
  // The bonus is compared with its value at the start, so the test does not depend on what the
  // world sets up.
  const float bonus = world->m_fSightBonus;
  // The test map answers to number 0; 1 is the first number past it and 7 lies well beyond.
  for (const char* map : {"1", "7"}) {
    const std::string m = map;
    ParsedUpper<TrigActionSetMapBoundaries>("Map: " + m + " From X: 10 Y: 10 To X: 50 Y: 40")->Execute();
    ParsedUpper<TrigActionExtendMapBoundariesToMax>("Map: " + m)->Execute();
    ParsedUpper<TrigActionSightRangeModifier>("Map: " + m + " Value: 3.5")->Execute();
    ParsedUpper<TrigActionSetPhysicsMapBoundaries>("Map: " + m + " From X: 1 Y: 2 To X: 3 Y: 4")->Execute();
    auto side = ParsedUpper<TrigValueModifyMapBoundaries>("Map: " + m + " Direction: 2");
    // Without a map there is no side to read, so the value is 0, and the assignment after it must
    // do nothing.
    EXPECT_EQ(side->Evaluate(), 0.0f);
    side->Assign(30.0f);
  }
  EXPECT_EQ(Rect(), "0 0 200 200");
  EXPECT_EQ(world->m_fSightBonus, bonus);
  EXPECT_EQ(g_pPhysicsBounds, nullptr);
  EXPECT_EQ(s_iChanged, 0);
}

TEST_F(TriggerMapBoundsTest, ModifyMapBoundariesReadsAndMovesOneSide) {
  ParsedUpper<TrigActionSetMapBoundaries>("Map: 0 From X: 10 Y: 10 To X: 50 Y: 40")->Execute();
  // Direction 2 is x0, 3 is x1, 0 is y0 and 1 is y1. Reading gives the side in half cells, but
  // assigning moves it by twice the difference between the new value and the current side.
  auto left = ParsedUpper<TrigValueModifyMapBoundaries>("Map: 0 Direction: 2");
  EXPECT_EQ(left->Evaluate(), 20.0f);
  // The difference is 25 - 20 = 5, doubled to 10, so x0 goes from 20 to 30 and not to 25.
  left->Assign(25.0f);
  EXPECT_EQ(Rect(), "30 20 100 80");
  // Assigning what was just read keeps the side.
  left->Assign(left->Evaluate());
  EXPECT_EQ(Rect(), "30 20 100 80");
  // A fraction is cut toward zero; the rectangle is clipped.
  ParsedUpper<TrigValueModifyMapBoundaries>("Map: 0 Direction: 3")->Assign(150.25f);
  // x1 was 100: twice 50.25 is 100.5, which gives 200.5, cut and clipped to 200.
  EXPECT_EQ(Rect(), "30 20 200 80");
  // y0 was 20: 20 + 2 * (10.75 - 20) = 1.5, cut to 1. Cutting the difference before doubling it
  // would give 2 instead.
  ParsedUpper<TrigValueModifyMapBoundaries>("Map: 0 Direction: 0")->Assign(10.75f);
  EXPECT_EQ(Rect(), "30 1 200 80");
  // y1 was 80: 80 + 2 * (60 - 80) = 40.
  ParsedUpper<TrigValueModifyMapBoundaries>("Map: 0 Direction: 1")->Assign(60.0f);
  EXPECT_EQ(Rect(), "30 1 200 40");
  // Other directions read 0 and change nothing.
  for (const char* d : {"4", "-1"}) {
    auto other = ParsedUpper<TrigValueModifyMapBoundaries>(std::string("Map: 0 Direction: ") + d);
    EXPECT_EQ(other->Evaluate(), 0.0f);
    other->Assign(3.0f);
  }
  EXPECT_EQ(Rect(), "30 1 200 40");
  // At game time 0 an assignment changes nothing.
  w->Server()->m_iGameTime = 0;
  // With the clock running this would pull x0 from 30 to -30, clipped to 0, so an unchanged 30
  // shows that the time check held it back.
  left->Assign(0.0f);
  EXPECT_EQ(Rect(), "30 1 200 40");
}

TEST_F(TriggerMapBoundsTest, SightModifierAndTheOnePhysicsBox) {
  CWorldAttribute* world = static_cast<CWorldAttribute*>(w->World().MapEntity()->apData[ED_WORLD]);
  ASSERT_NE(world, nullptr);
  ParsedUpper<TrigActionSightRangeModifier>("Map: 0 Value: 2.5")->Execute();
  EXPECT_EQ(world->m_fSightBonus, 2.5f);
  ParsedUpper<TrigActionSetPhysicsMapBoundaries>("Map: 0 From X: 1.5 Y: 2 To X: 30 Y: 40.25")->Execute();
  ASSERT_NE(g_pPhysicsBounds, nullptr);
  // A second box replaces the first. Its corners are stored as written, without the doubling that
  // the playable rectangle gets.
  ParsedUpper<TrigActionSetPhysicsMapBoundaries>("Map: 0 From X: 5 Y: 6 To X: 7 Y: 8")->Execute();
  ASSERT_NE(g_pPhysicsBounds, nullptr);
  EXPECT_EQ(g_pPhysicsBounds->xmin, 5.0f);
  EXPECT_EQ(g_pPhysicsBounds->ymin, 6.0f);
  EXPECT_EQ(g_pPhysicsBounds->xmax, 7.0f);
  EXPECT_EQ(g_pPhysicsBounds->ymax, 8.0f);
}

// A saved game keeps neither the physics box nor a world's sight modifier
// anywhere else: they go with the trigger component's section and come
// back with it; a section without them leaves a game without them.
TEST_F(TriggerMapBoundsTest, TheBoxAndTheSightModifierTravelInTheTriggerSection) {
  CWorldAttribute* world = static_cast<CWorldAttribute*>(w->World().MapEntity()->apData[ED_WORLD]);
  ASSERT_NE(world, nullptr);
  ASSERT_NE(g_pScenarioTriggers, nullptr);
  // Written before any box or modifier is set. The size check below shows that an empty state adds
  // no bytes at all to the section.
  const std::vector<BYTE> plain = WriteSection([&](CXxxMemStream& s) { g_pScenarioTriggers->Serialize(s); });
  ParsedUpper<TrigActionSightRangeModifier>("Map: 0 Value: 2.5")->Execute();
  ParsedUpper<TrigActionSetPhysicsMapBoundaries>("Map: 0 From X: 5 Y: 6 To X: 7 Y: 8.5")->Execute();
  ByteWriter part;
  // The part is 30 bytes long: a leading byte at 0, the box byte at 1, four corner floats from 2,
  // the entry count at 18, then one entry with its map number at 22 and its modifier at 26. The
  // offsets of the damaged cases below rely on this layout.
  part.Byte(0xAB).Byte(1).Float(5.0f).Float(6.0f).Float(7.0f).Float(8.5f).Long(1).Long(0).Float(2.5f);
  EXPECT_EQ(WriteSection([&](CXxxMemStream& s) { WriteTriggerMapState(s, CollectTriggerMapState()); }), part.Bytes());
  const std::vector<BYTE> section = WriteSection([&](CXxxMemStream& s) { g_pScenarioTriggers->Serialize(s); });
  // The part stands just before the component's sleep count and state.
  ASSERT_EQ(section.size(), plain.size() + part.Bytes().size());
  EXPECT_TRUE(std::equal(part.Bytes().begin(), part.Bytes().end(), section.end() - 2 - static_cast<long>(part.Bytes().size())));
  // The live values are wiped first, so that what is found after reading can come only from the
  // section.
  ClearPhysicsBounds();
  world->m_fSightBonus = 0.0f;
  ASSERT_EQ(ReadSection(section, [&](CXxxMemStream& s) { g_pScenarioTriggers->Serialize(s); }), 0u);
  ASSERT_NE(g_pPhysicsBounds, nullptr);
  EXPECT_EQ(g_pPhysicsBounds->xmin, 5.0f);
  EXPECT_EQ(g_pPhysicsBounds->ymax, 8.5f);
  EXPECT_EQ(world->m_fSightBonus, 2.5f);
  EXPECT_EQ(WriteSection([&](CXxxMemStream& s) { g_pScenarioTriggers->Serialize(s); }), section);
  // A section without the part: no box, no modifier.
  ASSERT_EQ(ReadSection(plain, [&](CXxxMemStream& s) { g_pScenarioTriggers->Serialize(s); }), 0u);
  EXPECT_EQ(g_pPhysicsBounds, nullptr);
  EXPECT_EQ(world->m_fSightBonus, 0.0f);
  // Damaged parts fail and the game keeps what it held.
  ParsedUpper<TrigActionSightRangeModifier>("Map: 0 Value: 1.5")->Execute();
  // Copies the good part and overwrites bytes from the given offset without growing it, so offset
  // plus length must stay within the 30 bytes.
  const auto changed = [&](std::size_t at, std::vector<BYTE> bytes) {
    std::vector<BYTE> out = part.Bytes();
    std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<long>(at));
    return out;
  };
  // The count is stored low byte first: 01 01 is 257 and fails the limit at once, while 00 01 is
  // 256, passes it, and then runs out of bytes because just one entry follows. The two error codes
  // tell a wrong value from a stream that ends too early.
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
    DWORD code;
  } cases[] = {
      {"a box byte of 2", changed(1, {2}), XXX_E_BADFORMAT},
      {"a box corner that is not a number", changed(6, {0x00, 0x00, 0xC0, 0x7F}), XXX_E_BADFORMAT},
      {"a map the scenario does not hold", changed(22, {1}), XXX_E_BADFORMAT},
      {"a modifier of 0", changed(26, {0, 0, 0, 0}), XXX_E_BADFORMAT},
      {"one count past the limit", changed(18, {0x01, 0x01}), XXX_E_BADFORMAT},
      {"the count at the limit, whose entries the bytes cannot hold", changed(18, {0x00, 0x01}), XXX_E_STREAMREAD},
      {"a part cut short", std::vector<BYTE>(part.Bytes().begin(), part.Bytes().end() - 1), XXX_E_STREAMREAD},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TriggerMapState read;
    EXPECT_EQ(ReadSection(c.bytes, [&](CXxxMemStream& s) {
                // ReadTriggerMapState returns its error instead of throwing, so the code is
                // rethrown here for ReadSection to hand back to the comparison.
                const DWORD code = ReadTriggerMapState(s, read);
                if (code != 0) throw CXxxException(code);
              }),
              c.code);
    // Some cases fail after a valid box has already been read, so this also checks that no
    // half-read state gets out.
    EXPECT_TRUE(read.IsEmpty());
  }
  std::vector<BYTE> damagedSection = section;
  // Stepping back over the 2 closing bytes and the whole part reaches its start; one further is
  // the box byte, where 2 is refused.
  damagedSection[section.size() - 2 - part.Bytes().size() + 1] = 2;
  EXPECT_EQ(ReadSection(damagedSection, [&](CXxxMemStream& s) { g_pScenarioTriggers->Serialize(s); }),
            XXX_E_BADFORMAT);
  // There was no box and the modifier was 1.5 before the failed read, and both must still be so.
  EXPECT_EQ(g_pPhysicsBounds, nullptr);
  EXPECT_EQ(world->m_fSightBonus, 1.5f);
}

TEST_F(TriggerMapBoundsTest, TheKeywordsMakeTheirElements) {
  for (const char* keyword : {"MODIFYMAPBOUNDARIES", "SETMAPBOUNDARIES", "EXTENDMAPBOUNDARIESTOMAX",
                              "SIGHTRANGEMODIFIER", "SETPHYSICSMAPBOUNDARIES", "STARTLIGHTSET", "STARTWEATHERSET"}) {
    // The factory returns a raw pointer that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<TriggerElement> element(CreateTriggerElementFromKeyword(keyword));
    ASSERT_NE(element, nullptr) << keyword;
    EXPECT_EQ(element->GetTypeId(), TriggerKeywordToType(keyword));
  }
}

TEST_F(TriggerMapBoundsTest, StartLightSetWithoutASetOrAnEnvironmentDoesNothing) {
  // The test map belongs to no environment, and set -1 names none.
  ParsedUpper<TrigActionStartLightSet>("on 0 Light1 -1 Light2 2 1")->Execute();
  // Both sets are valid numbers here, so it is the missing environment that stops this line.
  ParsedUpper<TrigActionStartLightSet>("on 0 Light1 0 Light2 1 1")->Execute();
  auto light = ParsedUpper<TrigActionStartLightSet>("on 3 Light1 2 Light2 5 1");
  // This line is parsed but not run, to show which number lands in which field: map, first set,
  // second set, then the blend switch.
  EXPECT_EQ(light->m_iMap, 3);
  EXPECT_EQ(light->m_iFirst, 2);
  EXPECT_EQ(light->m_iSecond, 5);
  EXPECT_EQ(light->m_iBlend, 1);
}

// A chain of one map with three light sets of 60, 40 and 30 seconds in the
// scenario's environment.
TEST(TriggerLightSetTest, TheCycleStartsAtTheFirstSetAndBlendsTowardsTheSecondWithTheSwitch) {
  // Locals are destroyed in reverse order, so the owner outlives both the map and the environment
  // it points to.
  SMapChainOwner owner;
  CMap map(8, 8, &owner);
  CMapEnvironment environment;
  owner.pFirstMap = &map;
  owner.pEnvironment = &environment;
  CEnvTrack<SEnvLightSetKey>& track = map.m_Tracks.m_LightSet;
  // Laid end to end, the sets begin at 0, 60000 and 100000 ms; the offsets expected below are
  // these starts.
  const DWORD durations[] = {60000u, 40000u, 30000u};
  while (track.GetCount() < 3) CMapObjectLists::DefaultLightSet(*track.Append());
  for (DWORD i = 0; i < 3; ++i) track[i].dwDuration = durations[i];
  // Comes after the durations are filled in, since the set-up is given the map that holds them.
  environment.SetupAfterLoad(&map);
  SetTriggerMaps(&owner, nullptr);
  TriggerStartLightSet(0, -1, 2, true);
  EXPECT_EQ(environment.m_bIsPlaying, 0);
  // The chain holds only map 0, so map number 1 finds nothing to start, just as set -1 did.
  TriggerStartLightSet(1, 1, 2, true);
  EXPECT_EQ(environment.m_bIsPlaying, 0);
  TriggerStartLightSet(0, 1, 2, false);
  EXPECT_EQ(environment.m_bIsPlaying, 1);
  EXPECT_EQ(environment.m_bIsFreesPlay, 0);
  // Set 1 begins when set 0 has run its 60000 ms. Without the switch the cycle plays, but the
  // blend stays off.
  EXPECT_EQ(environment.m_dwOffsetTime1, 60000u);
  TriggerStartLightSet(0, 2, 0, true);
  EXPECT_EQ(environment.m_bIsFreesPlay, 1);
  // Set 2 begins at 60000 + 40000. The blend heads for set 0 at offset 0 and lasts 30000 ms, the
  // duration of set 2.
  EXPECT_EQ(environment.m_dwOffsetTime1, 100000u);
  EXPECT_EQ(environment.m_dwOffsetTime2, 0u);
  EXPECT_EQ(environment.m_dwFreePlayTimeLength, 30000u);
  // The global and the owner both hold pointers to locals, so they are cleared before those go out
  // of scope.
  SetTriggerMaps(nullptr, nullptr);
  owner.pFirstMap = nullptr;
}

}  // namespace
