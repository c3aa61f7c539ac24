/*
 * Checks how a place name in trigger text becomes a TriggerLocation: a map, a point, a size and
 * the anywhere mark. The fixture builds a scenario and publishes it through SetTriggerMaps;
 * ParseStartLocation takes no scenario argument, so it depends on that call. The tests resolve
 * names directly or through a ParamCursor, then check which locations a random draw may move and
 * where the map centre lies. The last test needs no scenario, as it feeds bare sizes to
 * TriggerQueryRange.
 */
#include "triggers/TriggerLocation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "triggers/elements/ParamCursor.h"
#include "triggers/tests/TriggerWorldSupport.h"
#include "world/entities/AreaQuery.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"

namespace {

// A scenario of two maps (ids 2 and 5) whose map entities are stand-in ids,
// one named location and two start locations.
class TriggerLocationParseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Scenario = std::make_unique<CScenario>(false);
    // The order of these two calls counts: the map with id 2 is appended first, and "anywhere" and
    // the map centre are expected to resolve to it, seen by its slot 100.
    m_pFirst = AddMap(2, 32, 48, "Valley", EntityId{1, 100, 7});
    m_pSecond = AddMap(5, 64, 40, "Caves", EntityId{1, 101, 8});
    SMapLocation place;
    place.iX = 6;
    place.iY = 9;
    place.ucRange = 5;
    place.dwMapId = 5;
    std::strcpy(place.szName, "Bridge");
    m_Scenario->m_Locations.push_back(place);
    m_Scenario->m_aStartLocations[1] = {12, 14, 5};
    SetTriggerMaps(m_Scenario.get(), m_Scenario.get());
  }
  // The globals point into m_Scenario, which is destroyed with the fixture after this call, so
  // they are cleared first.
  void TearDown() override { SetTriggerMaps(nullptr, nullptr); }
  CMap* AddMap(DWORD id, LONG width, LONG height, const char* name, EntityId own) {
    CMap* map = new CMap(width, height, m_Scenario.get());
    map->m_dwMapId = id;
    map->SetName(name);
    map->m_eidOwn = own;
    m_Scenario->AppendMap(map);
    return map;
  }
  // Slot 55, point 3, 4 and size 6 belong to no place of the scenario, so finding them after a
  // parse shows that the name left them alone.
  static TriggerLocation Preset() {
    TriggerLocation location;
    location.mpPos.eidMap = EntityId{1, 55, 66};
    location.mpPos.fp = {3.0f, 4.0f, 0.0f};
    location.mpPos.sp = {3, 4, 0};
    location.iRadius = 6;
    location.bAnywhere = 1;
    return location;
  }

  std::unique_ptr<CScenario> m_Scenario;
  CMap* m_pFirst = nullptr;
  CMap* m_pSecond = nullptr;
};

TEST_F(TriggerLocationParseTest, NamesBecomePlaces) {
  struct Case {
    const char* name;
    WORD mapSlot;
    float x;
    float y;
    LONG size;
    LONG anywhere;
  };
  // A whole map gives its width and height plus one (32 and 48 become 33 and 49) and size 0. The
  // anywhere mark drops from the preset 1 to 0 even for names that leave the rest unchanged.
  const Case cases[] = {
      {"anywhere", 100, 33.0f, 49.0f, 0, 1},       // the first map, whatever the case
      {"caves", 101, 65.0f, 41.0f, 0, 0},          // a map's name: that map
      {"STARTLOCATION1", 101, 12.0f, 14.0f, 14, 0},  // start location 1 on map 5
      {"Bridge", 101, 13.0f, 19.0f, 10, 0},        // (2x + 1, 2y + 1), twice the radius
      {"STARTLOCATION3", 55, 3.0f, 4.0f, 6, 0},    // empty entry: unchanged
      {"Nowhere", 55, 3.0f, 4.0f, 6, 0},           // unknown: unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TriggerLocation location = Preset();
    ParseStartLocation(c.name, location);
    EXPECT_EQ(location.mpPos.eidMap.wId, c.mapSlot);
    EXPECT_EQ(location.mpPos.fp.x, c.x);
    EXPECT_EQ(location.mpPos.fp.y, c.y);
    EXPECT_EQ(location.mpPos.sp.x, static_cast<SHORT>(c.x));
    EXPECT_EQ(location.mpPos.sp.y, static_cast<SHORT>(c.y));
    EXPECT_EQ(location.iRadius, c.size);
    EXPECT_EQ(location.bAnywhere, c.anywhere);
  }
}

TEST_F(TriggerLocationParseTest, ALocationOfMapZeroLiesOnMapTwo) {
  // No map here has id 0, yet the location must still resolve, to the map with id 2.
  m_Scenario->m_Locations[0].dwMapId = 0;
  TriggerLocation location;
  ParseStartLocation("BRIDGE", location);
  EXPECT_EQ(location.mpPos.eidMap.wId, 100);
}

TEST_F(TriggerLocationParseTest, TheCursorReadsALocationBetweenSingleQuotes) {
  TriggerLocation location = Preset();
  LONG after = 0;
  ParamCursor cursor("AT 'BRIDGE' AMOUNT: 4");
  // Reading 4 afterwards shows that the cursor stops behind the closing quote. The size 10 is the
  // range 5 doubled.
  cursor.Expect("at").ReadLocation(location).Expect("amount:").ReadInt(after);
  EXPECT_EQ(location.iRadius, 10);
  EXPECT_EQ(after, 4);

  // A missing key leaves the location as it was and reading goes on.
  TriggerLocation kept = Preset();
  ParamCursor missing("'CAVES' AMOUNT: 2");
  missing.Expect("at").ReadLocation(kept);
  EXPECT_EQ(kept.iRadius, 6);
  EXPECT_EQ(kept.mpPos.eidMap.wId, 55);
  // The miss is no longer pending after the skipped read, so it cannot affect the reads that
  // follow.
  EXPECT_FALSE(missing.IsKeyMissing());

  // No quote: nothing read.
  TriggerLocation unquoted = Preset();
  ParamCursor bare("AT CAVES");
  bare.Expect("at").ReadLocation(unquoted);
  EXPECT_EQ(unquoted.mpPos.eidMap.wId, 55);
}

TEST_F(TriggerLocationParseTest, OnlyAWholeMapMovesToARandomPoint) {
  m_pSecond->m_PlayRect = {4, 6, 54, 36};
  CCountingRand rand;
  rand.m_dwNext = 3;  // u = 0.3, v = 0.4
  ISyncRandSource* previous = g_pSyncRand;
  g_pSyncRand = &rand;
  TriggerLocation whole;
  ParseStartLocation("Caves", whole);
  EXPECT_TRUE(RandomPointInTriggerLocation(whole));
  const float u = 3.0f * 0.1f;
  const float v = 4.0f * 0.1f;
  // With u = 0.3 the x is 4 + 15 = 19, and with v = 0.4 the y is 6 + 12 = 18. The expected values
  // use float arithmetic as well, because the cast cuts the fraction.
  EXPECT_EQ(whole.mpPos.sp.x, static_cast<SHORT>(4.0f + u * 50.0f));
  EXPECT_EQ(whole.mpPos.sp.y, static_cast<SHORT>(6.0f + v * 30.0f));
  EXPECT_EQ(whole.mpPos.fp.x, static_cast<float>(whole.mpPos.sp.x));

  TriggerLocation named;
  ParseStartLocation("Bridge", named);
  const MapPos before = named.mpPos;
  EXPECT_FALSE(RandomPointInTriggerLocation(named));
  EXPECT_TRUE(named.mpPos.Equals(before));
  TriggerLocation start;
  ParseStartLocation("STARTLOCATION1", start);
  EXPECT_FALSE(RandomPointInTriggerLocation(start));
  // From 3 to 5 is two draws, x and y of the whole map; the two refused locations drew nothing.
  EXPECT_EQ(rand.m_dwNext, 5u);
  // rand is a local, so the global must stop pointing at it before the test returns.
  g_pSyncRand = previous;
}

TEST_F(TriggerLocationParseTest, TheMapCentreIsTakenFromTheCurrentMap) {
  MapPos position;
  SetToMapCentre(position);
  EXPECT_EQ(position.eidMap.wId, 100);
  EXPECT_EQ(position.sp.x, 15);  // (32 - 2) / 2
  EXPECT_EQ(position.sp.y, 23);  // (48 - 2) / 2
  EXPECT_EQ(position.fp.x, 15.0f);
  EXPECT_EQ(position.fp.z, 0.0f);
}

TEST(TriggerLocationRange, HalfTheSizeLessOneNeverBelowZero) {
  // Integer division comes first: 3 gives 1 - 1 = 0, 10 gives 5 - 1 = 4, and sizes 0 and 1 would
  // give -1 without the lower limit.
  const LONG cases[][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {10, 4}, {14, 6}};
  for (const auto& c : cases) {
    TriggerLocation location;
    location.iRadius = c[0];
    EXPECT_EQ(TriggerQueryRange(location), c[1]) << c[0];
  }
}

}  // namespace
