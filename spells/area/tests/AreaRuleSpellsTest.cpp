// The meteor shower's clock, rate and drops, the ogre blast's sector, the
// guardian rune's stones and the landing's states; their rows and saved
// images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "gamedata/actions/ActionFactory.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/SyncRand.h"
#include "spells/area/AreaRuleSpells.h"
#include "spells/damage/ManaActions.h"
#include "spells/researches/NamedEffects.h"
#include "spells/forms/SpellActionLanding.h"
#include "spells/damage/VisualEffects.h"
#include "spells/tests/ItemTestSupport.h"
#include "spells/tests/SpellTestWorld.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/combat/OnDamage.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/shapes/EntityDistance.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

namespace area_rule_spells_test {

using namespace spell_test;

// ---- the meteor shower

// A world grid under the test map, so that meteors and stones can be made.
class MeteorShowerTest : public SpellWorldTest {
 protected:
  // The base fixture must be set up first because the world grid below is built on its map entity.
  // Mark buffers and the query pool come before any entity is placed, and TearDown releases these
  // pieces in the opposite order around the grid.
  void SetUp() override {
    SpellWorldTest::SetUp();
    CreateQueryMarkBuffers();
    CAreaQuery::InitPool();
    worldGrid = AWorld::CreateWorld(w.World().MapEntity(), kTestMapSize, kTestMapSize);
  }
  void TearDown() override {
    // The game time belongs to the global server, so a test that moved the clock must not hand its
    // time on to the next one.
    g_pGameServer->m_iGameTime = 0;
    CAreaQuery::FreePool();
    // The units' grid data goes before the grid that holds it, and the base fixture is torn down
    // last because the map entity is still needed to delete the world.
    for (SEntity* e : placed) CAOnWorld::DeleteOnWorldData(e);
    AWorld::DeleteWorld(w.World().MapEntity());
    FreeQueryMarkBuffers();
    SpellWorldTest::TearDown();
  }
  // A unit on the world grid and in the circle searches' grid.
  SEntity* Place(WORD type, SHORT x, SHORT y, BYTE owner) {
    // A unit has to be known in two places: the world grid, and the search grid of the base
    // fixture through which circle searches find it. The spawn alone sets up neither of them here.
    SEntity* e = w.Spawn(type, x, y, owner);
    CAOnWorld::CreateOnWorldData(e, worldGrid);
    // A cell is 2 map units wide and the unit stands in its middle, so cell 10 becomes 2 * 10 + 1
    // = 21. Distances in cells therefore double when they are compared with positions.
    CAOnWorld::PlaceEntity(e, {2.0f * x + 1.0f, 2.0f * y + 1.0f, 0.0f}, false, worldGrid);
    // Targets are measured from their centre, so the centre is brought to the new position before
    // the unit enters the search grid.
    e->fpCenterPos = e->fpPos;
    SpellWorldTest::grid.Put(e);
    placed.push_back(e);
    return e;
  }
  SActionContext Context(SEntity* caster, SEntity* target, DWORD mode = 1) {
    SActionContext c;
    // Zeroing the whole context lets the tests take totals, result flags and the result byte as
    // starting from 0.
    std::memset(&c, 0, sizeof c);
    c.dwCaster = ActionEntityHandle(caster);
    c.dwTarget = ActionEntityHandle(target);
    // Mode 1 makes a spell act; the tests pass 2 for an evaluating run, which adds to the totals
    // but strikes or creates nothing.
    c.dwMode = mode;
    c.dwKind = 1;
    return c;
  }
  // The entities of the type that were not there before.
  std::vector<SEntity*> NewOfType(WORD type) {
    std::vector<SEntity*> made;
    // The result follows the order of the entity slots, not the order of distance. Tests that
    // index into it rely on entities created one after another taking slots in that order.
    SEntitySlotIterator slots(nullptr);
    while (SEntity* e = slots.Next())
      if (e->wTypeIndex == type && std::find(seen.begin(), seen.end(), e) == seen.end()) made.push_back(e);
    // What is reported is marked as seen at once, so an entity turns up in one call only. A call
    // whose result is dropped serves to write off the entities that exist at that moment.
    seen.insert(seen.end(), made.begin(), made.end());
    return made;
  }
  // The shower of the edge cases: A 1, B 2000, R 4, C 3000, E 0, D 2000.
  static CSpellMeteorShower Shower(float spread = 0.5f) {
    CSpellMeteorShower shower;
    // The phases lie one after another on the elapsed time: rising until 2000 ms, held until 2000
    // + 3000 = 5000, falling until 7000. Rates count meteors per second, so the gap after a drop
    // is 1000 / rate milliseconds.
    shower.m_fStartRate = 1.0f;
    shower.m_fRampUp = 2000.0f;
    shower.m_fFullRate = 4.0f;
    shower.m_fHold = 3000.0f;
    shower.m_fEndRate = 0.0f;
    shower.m_fRampDown = 2000.0f;
    shower.m_fSpread = spread;
    // The flyer type plays the meteor. The key carries index and unique id together, and tests
    // count new entities of this type to see what fell.
    shower.m_Meteor = SEntityTypeKey{TT_FLYER, TestTypeUniqueId(TT_FLYER)};
    return shower;
  }

  CWorldAttribute* worldGrid = nullptr;
  std::vector<SEntity*> placed;
  std::vector<SEntity*> seen;
};

// Samples the rate curve on both sides of each phase change, without a world or a clock.
TEST(MeteorShowerRate, RisesHoldsAndFalls) {
  CSpellMeteorShower shower;
  shower.m_fStartRate = 1.0f;
  shower.m_fRampUp = 2000.0f;
  shower.m_fFullRate = 4.0f;
  shower.m_fHold = 3000.0f;
  shower.m_fEndRate = 0.0f;
  shower.m_fRampDown = 2000.0f;
  struct Case {
    float t;
    float rate;
  };
  // While rising, the rate is the larger of the start rate and (4 - 1) * t / 2000: at 500 that
  // gives 0.75, so 1 holds, and at 1000 it gives 1.5. Exactly 2000 still belongs to the rise and
  // yields 3, while 2000.5 is already held at 4. The fall is 4 - 4 * (t - 5000) / 2000, so 6000
  // gives 2 and 7500 goes on below zero to -1.
  const Case cases[] = {{0.0f, 1.0f},    {500.0f, 1.0f},  {1000.0f, 1.5f}, {2000.0f, 3.0f}, {2000.5f, 4.0f},
                        {5000.0f, 4.0f}, {6000.0f, 2.0f}, {7000.0f, 0.0f}, {7500.0f, -1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_FLOAT_EQ(shower.RateAt(c.t), c.rate);
  }
}

TEST_F(MeteorShowerTest, DropsAtTheRateOfItsClockAndStopsBySevenSeconds) {
  SEntity* caster = Place(TT_SOLDIER, 10, 10, 1);
  SEntity* target = Place(TT_SOLDIER, 30, 30, 2);
  // Writes off flyers that exist already, so that the loop below counts meteors alone.
  NewOfType(TT_FLYER);
  CSpellMeteorShower shower = Shower();
  SActionContext context = Context(caster, target);
  // Not 0, because a fresh shower holds 0 as its start time; the value checked after the loop must
  // have come from the first run.
  const DWORD start = 1000;
  std::vector<DWORD> drops;  // elapsed time of every meteor
  // Runs are 33 ms apart, so a drop shows up at the first multiple of 33 at or after its due time.
  // A drop due at 1000 is seen at 1023. The loop goes past 7000 to let the shower meet a rate that
  // ends it.
  for (DWORD elapsed = 0; elapsed <= 8000; elapsed += 33) {
    g_pGameServer->m_iGameTime = static_cast<LONG>(start + elapsed);
    shower.Apply(&context);
    for (SEntity* meteor : NewOfType(TT_FLYER)) {
      // The meteor belongs to the caster's player, not to the target's player 2.
      EXPECT_EQ(meteor->Owner, 1);
      drops.push_back(elapsed);
    }
  }
  EXPECT_EQ(shower.m_dwStartTime, start);
  ASSERT_GE(drops.size(), 3u);
  // The first at the first run after the start; the second once 1000 ms
  // have passed (rate 1 at t 0).
  EXPECT_EQ(drops[0], 33u);
  EXPECT_EQ(drops[1], 1023u);
  // Rate 4 between 2 s and 5 s: one every 250 ms (runs are 33 ms apart).
  std::vector<DWORD> full;
  // Starting at 2300 leaves out the drops whose gaps still come from the rise. The due times in
  // this stretch run from about 2317 to 4817 in steps of 250, which makes eleven.
  for (DWORD d : drops)
    if (d > 2300 && d <= 5000) full.push_back(d);
  ASSERT_GE(full.size(), 10u);
  for (std::size_t i = 1; i < full.size(); ++i) {
    // A gap of 250 ms seen through runs of 33 ms is either 7 * 33 = 231 or 8 * 33 = 264.
    EXPECT_GE(full[i] - full[i - 1], 231u);
    EXPECT_LE(full[i] - full[i - 1], 264u);
  }
  // Slower after 5 s, none after 7 s; the shower is over.
  std::vector<DWORD> late;
  for (DWORD d : drops)
    if (d > 5000) late.push_back(d);
  ASSERT_GE(late.size(), 2u);
  // The gaps grow as the rate falls. The last two drops are due at about 5987 and 6481: the rate
  // at 5987 is 4 - 4 * 987 / 2000, about 2.03, and so the gap is about 494 ms.
  EXPECT_GT(late.back() - late[late.size() - 2], 300u);
  // After the drop due at about 6481 the next one would be due at about 7444, where the rate is
  // below zero. That ends the shower instead of dropping another meteor.
  EXPECT_LE(drops.back(), 7033u);
  EXPECT_TRUE(shower.IsOver());
}

// Pins that the next due time is counted from the last due time and not from the run that noticed
// it, so late runs don't make the shower drift.
TEST_F(MeteorShowerTest, ARunSoonAfterADropAtRateFourDropsNothing) {
  SEntity* caster = Place(TT_SOLDIER, 10, 10, 1);
  SEntity* target = Place(TT_SOLDIER, 30, 30, 2);
  NewOfType(TT_FLYER);
  CSpellMeteorShower shower = Shower();
  shower.m_dwStartTime = 1000;
  // 3000 lies in the held phase, which makes the gap 1000 / 4 = 250 ms.
  shower.m_fNextDrop = 3000.0f;
  SActionContext context = Context(caster, target);
  g_pGameServer->m_iGameTime = 1000 + 3010;
  shower.Apply(&context);
  EXPECT_EQ(NewOfType(TT_FLYER).size(), 1u);
  // 3000 + 250, although the run came at 3010. The run at 3110 is then too early and must leave
  // the clock alone.
  EXPECT_FLOAT_EQ(shower.m_fNextDrop, 3250.0f);
  g_pGameServer->m_iGameTime = 1000 + 3110;
  shower.Apply(&context);
  EXPECT_TRUE(NewOfType(TT_FLYER).empty());
  EXPECT_FLOAT_EQ(shower.m_fNextDrop, 3250.0f);
  // The totals are not touched.
  EXPECT_EQ(context.fTotalA, 0.0f);
  EXPECT_EQ(context.fTotalB, 0.0f);
}

// Fixes the order of the random draws. Swapping them would put meteors elsewhere for the same
// generator state, even though the spread would look the same.
TEST_F(MeteorShowerTest, AMeteorLandsWithinTwiceTheSpreadFirstCoordinateDrawnFirst) {
  SEntity* caster = Place(TT_SOLDIER, 10, 10, 1);
  SEntity* target = Place(TT_SOLDIER, 30, 30, 2);
  NewOfType(TT_FLYER);
  const float spread = 1.5f;
  CSpellMeteorShower shower = Shower(spread);
  shower.m_dwStartTime = 1000;
  // The clock stands at 0 and the rate there is 1, so a run at 10 ms owes one meteor and puts the
  // next at 1000. With a single meteor the two previewed draws are the ones it uses.
  g_pGameServer->m_iGameTime = 1000 + 10;
  ASSERT_TRUE(CSyncRand::st_Global.HasTable());
  // Drawing from a copy leaves the global generator where it was, so the shower draws the same two
  // numbers.
  CSyncRand preview = CSyncRand::st_Global;
  const float rx = static_cast<float>(preview.Next()) * preview.m_fRecScale;
  const float ry = static_cast<float>(preview.Next()) * preview.m_fRecScale;
  // Equal draws would hide a swapped order, and the test would then prove nothing.
  ASSERT_NE(rx, ry);
  SActionContext context = Context(caster, target);
  shower.Apply(&context);
  const std::vector<SEntity*> made = NewOfType(TT_FLYER);
  ASSERT_EQ(made.size(), 1u);
  // A draw between 0 and 1 is stretched to -2 up to 2 and multiplied by the spread. With spread
  // 1.5 a draw of 0.25 gives (1 - 2) * 1.5 = -1.5 units, and the furthest offset is 3.
  const float x = target->fpCenterPos.x + (rx * 4.0f - 2.0f) * spread;
  const float y = target->fpCenterPos.y + (ry * 4.0f - 2.0f) * spread;
  EXPECT_NEAR(made[0]->fpPos.x, x, 0.5f) << rx << " " << ry;
  EXPECT_NEAR(made[0]->fpPos.y, y, 0.5f);
  // The bound is twice the spread, with one unit of room for the position the meteor ends up with.
  EXPECT_LE(std::fabs(made[0]->fpPos.x - target->fpCenterPos.x), 2.0f * spread + 1.0f);
  EXPECT_LE(std::fabs(made[0]->fpPos.y - target->fpCenterPos.y), 2.0f * spread + 1.0f);
}

// A rate that is not above 0 or not a finite number, or a clock that is
// not finite, ends the shower at the run that meets it; nothing falls.
TEST_F(MeteorShowerTest, ABadRateOrClockEndsTheShower) {
  SEntity* caster = Place(TT_SOLDIER, 10, 10, 1);
  SEntity* target = Place(TT_SOLDIER, 30, 30, 2);
  NewOfType(TT_FLYER);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    float startRate;
    float rampDown;
    float endRate;
    float nextDrop;
    float fullRate;
  };
  // Next drop 6000 lies in the falling part except where it is bad itself.
  const Case cases[] = {
      {"ramp-down 0 (infinite slope)", 1.0f, 0.0f, 0.0f, 6000.0f, 4.0f},
      {"negative end rate", 1.0f, 2000.0f, -50.0f, 6000.0f, -10.0f},
      {"rate exactly 0", 1.0f, 2000.0f, 0.0f, 6000.0f, 0.0f},
      {"NaN full rate", 1.0f, 2000.0f, 0.0f, 6000.0f, nan},
      {"infinite full rate", 1.0f, 2000.0f, 0.0f, 6000.0f, inf},
      {"NaN clock", 1.0f, 2000.0f, 0.0f, nan, 4.0f},
      {"infinite clock", 1.0f, 2000.0f, 0.0f, inf, 4.0f},
  };
  // The rate is taken at the due time of the next drop, 6000, not at the elapsed 60000. The first
  // row divides by a ramp-down of 0, and the second gives -10 - 40 * 0.5 = -30.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSpellMeteorShower shower = Shower();
    shower.m_fStartRate = c.startRate;
    shower.m_fRampDown = c.rampDown;
    shower.m_fEndRate = c.endRate;
    shower.m_fFullRate = c.fullRate;
    shower.m_fNextDrop = c.nextDrop;
    shower.m_dwStartTime = 1000;
    SActionContext context = Context(caster, target);
    // A minute is long past the due time, so each finite clock is due and its rate really gets
    // looked at.
    g_pGameServer->m_iGameTime = 1000 + 60000;
    shower.Apply(&context);
    EXPECT_TRUE(NewOfType(TT_FLYER).empty());
    EXPECT_TRUE(shower.IsOver());
    // The end must last: a second run may not start the shower again or drop anything.
    shower.Apply(&context);
    EXPECT_TRUE(NewOfType(TT_FLYER).empty());
  }
}

// The cap bounds the work of a single run after a long pause. Meteors still owed are not
// forgotten, as the clock stops where the cap was reached and the next run goes on from there.
TEST_F(MeteorShowerTest, OneRunDropsAtMostAThousandMeteors) {
  CSpellMeteorShower shower = Shower();
  // Rate 4 from the start for an hour: a run after an hour would owe 14,400.
  shower.m_fStartRate = 4.0f;
  // A rise of 1 ms and a hold of 4,000,000 ms keep the rate at 4 for the whole hour, so each gap
  // is 250 ms.
  shower.m_fRampUp = 1.0f;
  shower.m_fHold = 4000000.0f;
  shower.m_dwStartTime = 1000;
  // With neither caster nor target the clock must still advance, which lets the test watch the cap
  // through the clock alone.
  SActionContext context = Context(nullptr, nullptr);
  g_pGameServer->m_iGameTime = 1000 + 3600000;
  shower.Apply(&context);
  // 1000 drops of 250 ms each; the second run adds the same again although the game time has not
  // moved.
  EXPECT_FLOAT_EQ(shower.m_fNextDrop, 250000.0f);
  shower.Apply(&context);
  EXPECT_FLOAT_EQ(shower.m_fNextDrop, 500000.0f);
  EXPECT_FALSE(shower.IsOver());
}

// The image, pinned byte by byte.
std::vector<BYTE> ShowerImage(const float (&values)[7], DWORD typeIndex, DWORD typeUid, DWORD start, float next) {
  // The class id comes first, then three zero words, the seven curve values, the type key, the
  // start time and the next due time. After the id that is 14 words, or 56 bytes.
  std::vector<BYTE> bytes;
  PutDword(bytes, ClassId("CSpellMeteorShower"));
  for (int i = 0; i < 3; ++i) PutDword(bytes, 0);
  for (float v : values) PutFloat(bytes, v);
  PutDword(bytes, typeIndex);
  PutDword(bytes, typeUid);
  PutDword(bytes, start);
  PutFloat(bytes, next);
  return bytes;
}

// Compares the saved bytes with an image built by hand, so a change in field order or size shows
// up even where save and load still agree with each other.
TEST_F(MeteorShowerTest, TheImageKeepsTheClockThroughASaveAndALoad) {
  const float values[7] = {1.0f, 2000.0f, 4.0f, 3000.0f, 0.0f, 2000.0f, 0.5f};
  const std::vector<BYTE> fixture = ShowerImage(values, TT_FLYER, TestTypeUniqueId(TT_FLYER), 4321, 1750.0f);
  ASSERT_EQ(fixture.size(), 4u + kMeteorShowerImageBytes);
  CSpellMeteorShower shower = Shower();
  shower.m_dwStartTime = 4321;
  shower.m_fNextDrop = 1750.0f;
  EXPECT_EQ(SaveElement(&shower), fixture);
  ElementPtr loaded(LoadElement(fixture));
  auto* copy = dynamic_cast<CSpellMeteorShower*>(loaded.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->m_dwStartTime, 4321u);
  EXPECT_FLOAT_EQ(copy->m_fNextDrop, 1750.0f);
  EXPECT_FLOAT_EQ(copy->m_fSpread, 0.5f);
  EXPECT_EQ(copy->m_Meteor.dwUniqueId, TestTypeUniqueId(TT_FLYER));
  // Cut short: the stream's code, nothing made.
  std::vector<BYTE> cut(fixture.begin(), fixture.end() - 1);
  DWORD code = 0;
  EXPECT_EQ(LoadElement(cut, &code), nullptr);
  EXPECT_EQ(code, XXX_E_STREAMREAD);
}

// The loader accepts such numbers; it is the run that has to catch them. Each load is therefore
// expected to succeed, and the check comes after Apply.
TEST_F(MeteorShowerTest, ALoadedShowerWithABadClockOrRateStopsAtItsNextRun) {
  SEntity* caster = Place(TT_SOLDIER, 10, 10, 1);
  SEntity* target = Place(TT_SOLDIER, 30, 30, 2);
  NewOfType(TT_FLYER);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float good[7] = {1.0f, 2000.0f, 4.0f, 3000.0f, 0.0f, 2000.0f, 0.5f};
  const float badRate[7] = {1.0f, 2000.0f, nan, 3000.0f, 0.0f, 2000.0f, 0.5f};
  struct Case {
    const char* name;
    const float (&values)[7];
    float next;
  };
  // The bad rate sits in the full rate, so its clock is set to 2500, inside the held phase, where
  // that value is used. The other two rows have a good curve and a clock that is not finite.
  const Case cases[] = {{"NaN clock", good, nan}, {"infinite clock", good, inf}, {"NaN rate", badRate, 2500.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ElementPtr loaded(LoadElement(ShowerImage(c.values, TT_FLYER, TestTypeUniqueId(TT_FLYER), 1000, c.next)));
    auto* shower = dynamic_cast<CSpellMeteorShower*>(loaded.get());
    ASSERT_NE(shower, nullptr);
    SActionContext context = Context(caster, target);
    // 4000 ms is past the due time of 2500, so the run can't simply skip the drop as not yet due.
    g_pGameServer->m_iGameTime = 1000 + 4000;
    shower->Apply(&context);
    EXPECT_TRUE(NewOfType(TT_FLYER).empty());
    EXPECT_TRUE(shower->IsOver());
  }
}

TEST_F(MeteorShowerTest, ASavedShowerDropsTheSameMeteorsAfterTheLoad) {
  SEntity* caster = Place(TT_SOLDIER, 10, 10, 1);
  SEntity* target = Place(TT_SOLDIER, 30, 30, 2);
  NewOfType(TT_FLYER);
  CSpellMeteorShower shower = Shower(1.0f);
  SActionContext context = Context(caster, target);
  // Stops in the middle of the held phase, with the clock away from its start value, so a load
  // that lost it would drop meteors at other times.
  for (DWORD elapsed = 0; elapsed <= 2500; elapsed += 100) {
    g_pGameServer->m_iGameTime = static_cast<LONG>(1000 + elapsed);
    shower.Apply(&context);
  }
  NewOfType(TT_FLYER);
  ElementPtr loaded(LoadElement(SaveElement(&shower)));
  auto* copy = dynamic_cast<CSpellMeteorShower*>(loaded.get());
  ASSERT_NE(copy, nullptr);
  // Both showers have to begin with the same generator state. It is put back before each of the
  // two passes, or the second would draw later numbers and land elsewhere.
  const CSyncRand saved = CSyncRand::st_Global;
  std::vector<std::pair<SHORT, SHORT>> first;
  std::vector<std::pair<SHORT, SHORT>> second;
  for (auto* run : {&shower, copy}) {
    CSyncRand::st_Global = saved;
    auto& cells = run == &shower ? first : second;
    for (DWORD elapsed = 2600; elapsed <= 4000; elapsed += 100) {
      g_pGameServer->m_iGameTime = static_cast<LONG>(1000 + elapsed);
      run->Apply(&context);
      // Collected after each run, so the lists keep the order of the drops as well as their cells.
      // About six are due between 2600 and 4000.
      for (SEntity* meteor : NewOfType(TT_FLYER)) cells.emplace_back(meteor->spPos.x, meteor->spPos.y);
    }
  }
  EXPECT_GE(first.size(), 5u);
  EXPECT_EQ(first, second);
}

TEST_F(MeteorShowerTest, TheRowFillsTheFieldsAndTheClockStartsAtZero) {
  CActionParamList params;
  // The row gives the seven numbers in the order of the curve, followed by the meteor's type. The
  // clock fields are not part of the row and must come out as 0.
  for (float v : {1.0f, 2000.0f, 4.0f, 3000.0f, 0.0f, 2000.0f, 0.5f}) params.AddFloat(v);
  SActionRef meteor;
  meteor.dwValue = TT_FLYER;
  meteor.dwUniqueId = TestTypeUniqueId(TT_FLYER);
  params.AddReference(meteor);
  ChainPtr chain(BuildActionElementFromParams(10112, params));
  auto* shower = Only<CSpellMeteorShower>(chain.get());
  ASSERT_NE(shower, nullptr);
  EXPECT_FLOAT_EQ(shower->m_fStartRate, 1.0f);
  EXPECT_FLOAT_EQ(shower->m_fRampDown, 2000.0f);
  EXPECT_FLOAT_EQ(shower->m_fSpread, 0.5f);
  EXPECT_EQ(shower->m_Meteor.dwIndex, static_cast<DWORD>(TT_FLYER));
  EXPECT_EQ(shower->m_dwStartTime, 0u);
  EXPECT_EQ(shower->m_fNextDrop, 0.0f);
}

}  // namespace area_rule_spells_test

namespace area_rule_spells_test {

// ---- the ogre blast and the guardian rune

class AreaRuleTest : public MeteorShowerTest {
 protected:
  void SetUp() override {
    MeteorShowerTest::SetUp();
    // Players 0 to 2 are allied with themselves and enemies of the others. The tests use owners 1
    // and 2, so the owner passed to Place decides between friend and foe.
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) g_aPlayerRecords[a].aucRelations[b] = a == b ? kRelationAlly : kRelationEnemy;
  }
  void TearDown() override {
    // The types outlive the test, so their ids are put back, and the type table is set again just
    // as Renumber does after a change. Ids return in the order they were saved; a type should be
    // renumbered once per test at most.
    for (auto& saved : savedIds) w.World().Type(saved.first).etiIndex.dwUniqueId = saved.second;
    if (!savedIds.empty()) SetGlobalEntityTypes(g_pEntityTypes, g_wEntityTypeCount);
    MeteorShowerTest::TearDown();
  }
  // Gives the test type another unique id for the rest of the test.
  void Renumber(WORD type, DWORD uniqueId) {
    // The old id is saved before it is overwritten, since TearDown has no other source for it.
    savedIds.emplace_back(type, w.World().Type(type).etiIndex.dwUniqueId);
    w.World().Type(type).etiIndex.dwUniqueId = uniqueId;
    SetGlobalEntityTypes(g_pEntityTypes, g_wEntityTypeCount);
  }
  // A blast of the quarter circle in front with a probe as its chain.
  CSpellOgreBumm* Blast(DWORD casterUid, DWORD limit = 0) {
    // The angles are relative to the direction of the blast, and the range is in map units, so 30
    // reaches 15 cells.
    blast.m_fLow = -45.0f;
    blast.m_fHigh = 45.0f;
    blast.m_fRange = 30.0f;
    blast.m_dwFlags = kOgreBummFlagBit;
    blast.m_dwLimit = limit;
    blast.m_CasterType = SEntityTypeKey{0, casterUid};
    // The probe notes whom it was run on in struck, in the order of the strikes.
    auto* probe = XxxNewStruct<CProbe>(0, &struck);
    probe->m_OnRun = [](SActionContext* c) {
      // Leaves recognisable traces in the strike's context: 2 and 3 on the totals, one flag and
      // the result byte. A test can then tell how many strikes were merged into the outer context.
      c->fTotalA += 2.0f;
      c->fTotalB += 3.0f;
      c->dwResultFlags |= 0x20;
      c->bResultByte = 1;
    };
    // Overwrites the pointer without freeing what was there. A test that calls this twice must
    // delete the old chain first.
    blast.m_pChain = ChainWith(probe);
    return &blast;
  }

  CSpellOgreBumm blast;
  std::vector<SEntity*> struck;
  std::vector<std::pair<WORD, DWORD>> savedIds;
};

// Target and caster are the same unit here, which makes the blast follow the caster's own facing.
TEST_F(AreaRuleTest, TheBlastStrikesOnlyEnemiesInTheQuarterCircleInFrontNearestFirst) {
  SEntity* caster = Place(TT_SOLDIER, 20, 20, 1);
  caster->Dir = 0.0f;  // facing +y
  // Three cells straight ahead. The next one, one cell aside and four ahead, lies about 14 degrees
  // off the axis and about 4.1 cells away, so it is struck second.
  SEntity* front = Place(TT_SOLDIER, 20, 23, 2);
  SEntity* frontRight = Place(TT_SOLDIER, 21, 24, 2);
  Place(TT_SOLDIER, 23, 20, 2);  // to the side
  Place(TT_SOLDIER, 20, 17, 2);  // behind
  Place(TT_SOLDIER, 19, 22, 1);  // a friend in front
  Blast(TestTypeUniqueId(TT_SOLDIER));
  SActionContext context = Context(caster, caster);
  context.fTotalA = 1.0f;
  blast.Apply(&context);
  ASSERT_EQ(struck.size(), 2u);
  EXPECT_EQ(struck[0], front);
  EXPECT_EQ(struck[1], frontRight);
  // Each strike's totals and flags join the context's.
  EXPECT_FLOAT_EQ(context.fTotalA, 5.0f);
  EXPECT_FLOAT_EQ(context.fTotalB, 6.0f);
  EXPECT_EQ(context.dwResultFlags & 0x20u, 0x20u);
  EXPECT_EQ(context.bResultByte, 1);
}

TEST_F(AreaRuleTest, TheBlastNeedsACasterOfItsTypeAndStopsAtItsLimit) {
  SEntity* caster = Place(TT_SOLDIER, 20, 20, 1);
  SEntity* a = Place(TT_SOLDIER, 20, 22, 2);
  SEntity* b = Place(TT_SOLDIER, 20, 24, 2);
  Place(TT_SOLDIER, 20, 26, 2);
  struct Case {
    DWORD casterUid;
    DWORD limit;
    std::vector<SEntity*> expected;
  };
  // The first row asks for an archer while the caster is a soldier, so nobody is struck. The
  // second has three enemies in line and a limit of 2, which leaves the nearest two. A limit of 0
  // sets no bound.
  const Case cases[] = {{TestTypeUniqueId(TT_ARCHER), 0, {}}, {TestTypeUniqueId(TT_SOLDIER), 2, {a, b}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    struck.clear();
    DeleteActionChain(&blast.m_pChain);
    Blast(c.casterUid, c.limit);
    SActionContext context = Context(caster, caster);
    blast.Apply(&context);
    EXPECT_EQ(struck, c.expected);
  }
}

TEST_F(AreaRuleTest, AnOgrePassesOverBuildingsAndOnlyCountsWhenEvaluating) {
  // The rule about buildings hangs on the caster's unique id, so the archer type takes the ogre's
  // id.
  Renumber(TT_ARCHER, kOgreTypeUniqueId);
  SEntity* ogre = Place(TT_ARCHER, 20, 20, 1);
  SEntity* unit = Place(TT_SOLDIER, 20, 23, 2);
  // The building is nearer than the unit and about 27 degrees off the axis, inside the sector.
  // Neither distance nor angle can explain why it is passed over.
  SEntity* building = Place(TT_BUILDING, 21, 22, 2);
  ASSERT_EQ(building->Id.kind, 2);
  Blast(kOgreTypeUniqueId);
  SActionContext estimate = Context(ogre, unit, 2);
  blast.Apply(&estimate);
  // An evaluating run adds 1 to both totals and must not run the chain, as that would carry out
  // the strike.
  EXPECT_TRUE(struck.empty());
  EXPECT_FLOAT_EQ(estimate.fTotalA, 1.0f);
  EXPECT_FLOAT_EQ(estimate.fTotalB, 1.0f);
  SActionContext acting = Context(ogre, ogre, 1);
  blast.Apply(&acting);
  EXPECT_EQ(struck, std::vector<SEntity*>{unit});
}

TEST_F(AreaRuleTest, TheRowAddsTheFilterBitAndTheImageKeepsTheChain) {
  CActionParamList params;
  SActionRef damage;
  // The order of the parameters is the row's contract: damage type, both angles, range, chain,
  // caster type, flags, limit.
  damage.dwValue = 1;
  damage.dwUniqueId = 77;
  params.AddReference(damage);
  params.AddFloat(-45.0f);
  params.AddFloat(45.0f);
  params.AddFloat(3.0f);
  params.AddElement(XxxNewStruct<CProbe>(0));
  SActionRef caster;
  caster.dwValue = TT_SOLDIER;
  caster.dwUniqueId = TestTypeUniqueId(TT_SOLDIER);
  params.AddReference(caster);
  params.AddInteger(0x8);
  params.AddInteger(2);
  ChainPtr chain(BuildActionElementFromParams(10106, params));
  auto* built = Only<CSpellOgreBumm>(chain.get());
  ASSERT_NE(built, nullptr);
  // The row supplies 0x8 and the build adds 0x100 to it.
  EXPECT_EQ(built->m_dwFlags, 0x108u);
  EXPECT_EQ(built->m_dwLimit, 2u);
  EXPECT_EQ(built->m_DamageType.dwUniqueId, 77u);
  ASSERT_NE(built->m_pChain, nullptr);
  EXPECT_EQ(built->FindByName("CSpellOgreBumm"), built);
  const std::vector<BYTE> image = SaveElement(built);
  // The fixed part of the image is compared word by word; the saved chain follows it, so the image
  // must be longer than this head.
  std::vector<BYTE> head;
  PutDword(head, ClassId("CSpellOgreBumm"));
  PutFloat(head, -45.0f);
  PutFloat(head, 45.0f);
  PutFloat(head, 3.0f);
  PutDword(head, 1);
  PutDword(head, 77);
  PutDword(head, 0x108);
  PutDword(head, 2);
  PutDword(head, TT_SOLDIER);
  PutDword(head, TestTypeUniqueId(TT_SOLDIER));
  ASSERT_GT(image.size(), head.size());
  EXPECT_TRUE(std::equal(head.begin(), head.end(), image.begin()));
  ElementPtr loaded(LoadElement(image));
  auto* copy = dynamic_cast<CSpellOgreBumm*>(loaded.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->m_dwLimit, 2u);
  EXPECT_FLOAT_EQ(copy->m_fRange, 3.0f);
  ASSERT_NE(copy->m_pChain, nullptr);
  // Saving the copy again covers the chain as well, whose bytes are not spelled out above.
  EXPECT_EQ(SaveElement(copy), image);
  DWORD code = 0;
  // 20 bytes end after the class id, the three numbers and the damage type's index, in the middle
  // of the type key.
  EXPECT_EQ(LoadElement(std::vector<BYTE>(image.begin(), image.begin() + 20), &code), nullptr);
  EXPECT_EQ(code, XXX_E_STREAMREAD);
}

TEST(GuardianRuneDuration, SecondsBecomeMillisecondsTruncatedTowardZero) {
  struct Case {
    float seconds;
    LONG ms;
  };
  // 1.9999 s is 1999.9 ms and loses its fraction. -1.5 ms becomes -1, where rounding down would
  // give -2.
  const Case cases[] = {{1.9999f, 1999}, {-0.0015f, -1}, {0.0f, 0}, {30.0f, 30000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(CSpellGuardianRune::DurationMs(c.seconds), c.ms);
  }
}

TEST_F(AreaRuleTest, ARuneWithoutAnEnemyInReachStays) {
  SEntity* rune = Place(TT_TOWER, 20, 20, 1);
  // The enemy is eight cells away along both axes, out of reach. The unit right next to the rune
  // belongs to the rune's own player and must not set it off.
  Place(TT_SOLDIER, 28, 28, 2);
  Place(TT_SOLDIER, 21, 20, 1);
  NewOfType(TT_ARCHER);
  CSpellGuardianRune spell;
  spell.m_Stone = SEntityTypeKey{TT_ARCHER, TestTypeUniqueId(TT_ARCHER)};
  spell.m_fRange = 3.0f;
  SActionContext context = Context(rune, rune);
  spell.Apply(&context);
  EXPECT_EQ(rune->DeadTime, 0u);
  EXPECT_EQ(context.dwResultFlags, 0u);
  EXPECT_TRUE(NewOfType(TT_ARCHER).empty());
  // An evaluating run only counts.
  SActionContext estimate = Context(rune, rune, 2);
  spell.Apply(&estimate);
  // Evaluating counts 1 even though no enemy is in reach.
  EXPECT_FLOAT_EQ(estimate.fTotalA, 1.0f);
}

}  // namespace area_rule_spells_test

namespace area_rule_spells_test {

TEST_F(AreaRuleTest, ARuneTurnsIntoThreeLinkedStonesWhenAnEnemyStepsIn) {
  spell_item_test::CItemTypes items(w.World());
  // The stones' triggers are found by fixed unique ids. The two types get these ids before the
  // items are made from them, so that the keys returned here fit the later lookups.
  Renumber(TT_GOLDMINE, kTimedTriggerTypeUniqueId);
  Renumber(TT_TREE, kListTriggerTypeUniqueId);
  const SEntityTypeKey timed = items.Make(TT_GOLDMINE);
  const SEntityTypeKey link = items.Make(TT_TREE);
  SEntity* rune = Place(TT_TOWER, 20, 20, 1);
  Place(TT_SOLDIER, 21, 20, 2);
  NewOfType(TT_ARCHER);
  CSpellGuardianRune spell;
  spell.m_Stone = SEntityTypeKey{TT_ARCHER, TestTypeUniqueId(TT_ARCHER)};
  spell.m_fRange = 3.0f;
  spell.m_lDuration = CSpellGuardianRune::DurationMs(1.9999f);
  // Taken before Apply, since the rune is dying afterwards. The stones' expected places are worked
  // out from the middle of its cell.
  MapPos base = rune->mpPos;
  base.FloatFromCell();
  SActionContext context = Context(rune, rune);
  spell.Apply(&context);
  EXPECT_TRUE(Dying(rune));
  EXPECT_EQ(context.dwResultFlags, kGuardianRuneFiredFlag);
  const std::vector<SEntity*> stones = NewOfType(TT_ARCHER);
  ASSERT_EQ(stones.size(), 3u);
  // The stones are created in this order, and the slot order of NewOfType keeps it, so index i
  // belongs to angle i.
  const float angles[3] = {0.0f, 120.0f, -120.0f};
  Vec3 centre{0.0f, 0.0f, 0.0f};
  for (SEntity* stone : stones) {
    // The mean of the three actual centres, after rounding to cells. This can differ from the
    // rune's own position, and it is the point the stones must aim at.
    centre.x += stone->fpCenterPos.x / 3.0f;
    centre.y += stone->fpCenterPos.y / 3.0f;
  }
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    SEntity* stone = stones[static_cast<std::size_t>(i)];
    EXPECT_EQ(stone->Owner, 1);
    EXPECT_EQ(stone->Dir, angles[i]);
    MapPos expected = base;
    const Vec3 direction = Vec3::FromAngle(angles[i]);
    // Each stone stands 0.71 cells, or 1.42 map units, from the rune in its own direction. The
    // result is rounded to a cell, so cells are compared and not exact positions.
    expected.fp.x += direction.x * 0.71f * 2.0f;
    expected.fp.y += direction.y * 0.71f * 2.0f;
    expected.CellFromFloatRound();
    EXPECT_EQ(stone->mpPos.sp.x, expected.sp.x);
    EXPECT_EQ(stone->mpPos.sp.y, expected.sp.y);
    _EntityTriggerElement* life = g_pCAOnTrigger->FindEntityTrigger(stone, timed.dwUniqueId);
    ASSERT_NE(life, nullptr);
    // 1.9999 seconds cut to 1999 ms by DurationMs; the rune hands this on as the lifetime of each
    // stone.
    EXPECT_EQ(life->m_dwDuration, 1999u);
    _EntityTriggerElement* linked = g_pCAOnTrigger->FindEntityTrigger(stone, link.dwUniqueId);
    ASSERT_NE(linked, nullptr);
    ASSERT_NE(linked->m_pActionChain, nullptr);
    EXPECT_NE(linked->m_pActionChain->FindByName("CSpellAction_LifeLink"), nullptr);
    // The aim applies to stones that have an attack part; for a type without one this check is
    // skipped.
    if (CAttackPart* attack = CAAttack::GetAttackPart(stone)) {
      EXPECT_EQ(attack->m_ucFiringPosSet, 1);
      EXPECT_NEAR(attack->m_FiringPos.x, centre.x, 1e-3f);
      EXPECT_NEAR(attack->m_FiringPos.y, centre.y, 1e-3f);
    }
  }
}

TEST_F(AreaRuleTest, TheRuneRowAndImage) {
  CActionParamList params;
  SActionRef stone;
  stone.dwValue = TT_ARCHER;
  stone.dwUniqueId = TestTypeUniqueId(TT_ARCHER);
  params.AddReference(stone);
  params.AddFloat(2.5f);
  params.AddFloat(-0.0015f);
  // An empty text parameter leaves the rune without a parameter object, hence the null check
  // below.
  params.AddText(SActionTextParam());
  ChainPtr chain(BuildActionElementFromParams(10107, params));
  auto* rune = Only<CSpellGuardianRune>(chain.get());
  ASSERT_NE(rune, nullptr);
  EXPECT_EQ(rune->m_lDuration, -1);
  EXPECT_EQ(rune->m_pParam, nullptr);
  // Replaces the -1 from the row with a value that is easy to recognise in the image.
  rune->m_lDuration = 1999;
  const std::vector<BYTE> image = SaveElement(rune);
  std::vector<BYTE> head;
  PutDword(head, ClassId("CSpellGuardianRune"));
  // A block of zero bytes stands between the class id and the stone's key, and it counts towards
  // the fixed image size.
  for (DWORD i = 0; i < kGuardianRuneZeroBytes / 4; ++i) PutDword(head, 0);
  PutDword(head, TT_ARCHER);
  PutDword(head, TestTypeUniqueId(TT_ARCHER));
  PutFloat(head, 2.5f);
  PutDword(head, 1999);
  ASSERT_EQ(head.size(), 4u + kGuardianRuneImageBytes);
  ASSERT_GT(image.size(), head.size());
  EXPECT_TRUE(std::equal(head.begin(), head.end(), image.begin()));
  ElementPtr loaded(LoadElement(image));
  auto* copy = dynamic_cast<CSpellGuardianRune*>(loaded.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->m_lDuration, 1999);
  EXPECT_FLOAT_EQ(copy->m_fRange, 2.5f);
  EXPECT_EQ(SaveElement(copy), image);
  DWORD code = 0;
  EXPECT_EQ(LoadElement(std::vector<BYTE>(image.begin(), image.begin() + 40), &code), nullptr);
  EXPECT_EQ(code, XXX_E_STREAMREAD);
}

// ---- the landing

TEST_F(AreaRuleTest, ALandingFromTheBareRowHasNoPlaceAndEndsItsUnit) {
  SEntity* flier = Place(TT_FLYER, 20, 20, 1);
  // No parameters at all: the landing gets no place and has nowhere to bring its unit. The first
  // run then ends the unit instead of leaving it in the air.
  ChainPtr chain(BuildActionElementFromParams(10225, *std::make_unique<CActionParamList>()));
  auto* landing = Only<CSpellAction_Landing>(chain.get());
  ASSERT_NE(landing, nullptr);
  EXPECT_FALSE(landing->GetPlace().IsValid());
  SActionContext context = Context(flier, flier);
  landing->Execute(&context);
  EXPECT_TRUE(Dying(flier));
}

TEST_F(AreaRuleTest, ALandingMovesStopsAnchorsAndSinksUntilNearTheGround) {
  SEntity* flier = Place(TT_FLYER, 20, 20, 1);
  ASSERT_NE(g_pCAMove, nullptr);
  ASSERT_NE(g_pCAMove->GetMovePart(flier), nullptr);
  MapPos place = flier->mpPos;
  // Four cells away, so the landing has a way to go and begins in the arriving state.
  place.sp.x = static_cast<SHORT>(place.sp.x + 4);
  CSpellAction_Landing landing;
  landing.SetLandingPlace(place);
  ASSERT_TRUE(landing.GetPlace().IsValid());
  const float ground = landing.GetHeight();
  SActionContext context = Context(flier, flier);
  landing.Execute(&context);
  EXPECT_EQ(landing.GetState(), CSpellAction_Landing::kStateArrive);
  // On its way, it keeps moving; pushed aside (a passive move) it is no
  // longer on its way: it has come as near as it will.
  MovePart* move = g_pCAMove->GetMovePart(flier);
  move->Activate();
  // The move states are written by hand, as no movement update runs between the calls. What is
  // tested is how the landing reads them.
  move->m_ucActionState = CAMove::eThinkMoving;
  landing.Execute(&context);
  EXPECT_EQ(landing.GetState(), CSpellAction_Landing::kStateArrive);
  move->m_ucActionState = CAMove::eThinkPassiveMoving;
  landing.Execute(&context);
  EXPECT_EQ(landing.GetState(), CSpellAction_Landing::kStateDescend);
  // The unit is held in place while it sinks, so that it can't be pushed off the landing spot.
  EXPECT_TRUE(g_pCAMove->IsAnchored(flier));
  struct Step {
    float above;
    DWORD state;
  };
  // The bound for having landed lies between 0.04 and 0.06 above the ground height. The height is
  // set anew before each run so that the step does not depend on how far the last run sank the
  // unit.
  for (const Step& step : {Step{1.0f, CSpellAction_Landing::kStateDescend}, Step{0.06f, CSpellAction_Landing::kStateDescend},
                           Step{0.04f, CSpellAction_Landing::kStateLanded}}) {
    SCOPED_TRACE(step.above);
    flier->fpCenterPos.z = ground + step.above;
    landing.Execute(&context);
    EXPECT_EQ(landing.GetState(), step.state);
  }
  // Landing must also release the anchor, or the unit would stay fixed to the spot.
  EXPECT_FALSE(g_pCAMove->IsAnchored(flier));
  EXPECT_FALSE(Dying(flier));
}

TEST_F(AreaRuleTest, DeletingALandingRemovesItsMarker) {
  // The marker is created through its type id, so a test type has to carry that id before the
  // place is set.
  Renumber(TT_WORKER, kLandingMarkerTypeId);
  SEntity* flier = Place(TT_FLYER, 20, 20, 1);
  auto* landing = XxxNewStruct<CSpellAction_Landing>(0);
  MapPos place = flier->mpPos;
  place.sp.y = static_cast<SHORT>(place.sp.y + 3);
  landing->SetLandingPlace(place);
  // The marker is fetched before Delete because it is reached through the landing.
  SEntity* marker = landing->GetMarker().Resolve();
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->Owner, kLandingMarkerOwner);
  EXPECT_FALSE(Dying(marker));
  landing->Delete();
  EXPECT_TRUE(Dying(marker));
}

TEST_F(AreaRuleTest, TheLandingImageRefusesABadStateOrHeight) {
  SEntity* flier = Place(TT_FLYER, 20, 20, 1);
  CSpellAction_Landing landing;
  landing.SetLandingPlace(flier->mpPos);
  // A state other than the first shows that the state itself is loaded and not just set to its
  // starting value.
  landing.SetState(CSpellAction_Landing::kStateDescend);
  const std::vector<BYTE> image = SaveElement(&landing);
  ASSERT_EQ(image.size(), 4u + kLandingRecordBytes);
  DWORD loadCode = 0;
  ElementPtr loaded(LoadElement(image, &loadCode));
  EXPECT_EQ(loadCode, 0u);
  auto* copy = dynamic_cast<CSpellAction_Landing*>(loaded.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetState(), CSpellAction_Landing::kStateDescend);
  EXPECT_EQ(copy->GetPlace().sp.x, landing.GetPlace().sp.x);
  EXPECT_FLOAT_EQ(copy->GetHeight(), landing.GetHeight());
  EXPECT_EQ(SaveElement(copy), image);
  struct Case {
    const char* name;
    std::size_t offset;
    DWORD value;
    DWORD code;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  DWORD nanBits;
  // Copying the bytes yields the bit pattern of the number; a plain conversion to an integer would
  // change the value.
  std::memcpy(&nanBits, &nan, 4);
  // The state follows the 4 bytes of the class id. The height comes after the state and 28 more
  // bytes, at offset 36. State 3 still loads while 4 is refused, which pins the upper end of the
  // range.
  const Case cases[] = {{"state 3", 4, 3, 0}, {"state 4", 4, 4, XXX_E_BADFORMAT}, {"NaN height", 4 + 4 + 28, nanBits, XXX_E_BADFORMAT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case patches a fresh copy of the good image, so a refusal can be put down to this one
    // field.
    std::vector<BYTE> bytes = image;
    std::memcpy(bytes.data() + c.offset, &c.value, 4);
    DWORD code = 0;
    ElementPtr made(LoadElement(bytes, &code));
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(made != nullptr, c.code == 0);
  }
  DWORD code = 0;
  EXPECT_EQ(LoadElement(std::vector<BYTE>(image.begin(), image.end() - 1), &code), nullptr);
  EXPECT_EQ(code, XXX_E_STREAMREAD);
}

}  // namespace area_rule_spells_test

namespace area_rule_spells_test {

TEST_F(AreaRuleTest, TheBlastsTargetsFaceTheTargetAndAnOgrePassesOverMarkedUnits) {
  spell_item_test::CItemTypes items(w.World());
  const SEntityTypeKey marked = items.Make(TT_GOLDMINE, 0, static_cast<BYTE>(kOgreBummSkippedTriggerKind));
  Renumber(TT_ARCHER, kOgreTypeUniqueId);
  SEntity* ogre = Place(TT_ARCHER, 20, 20, 1);
  ogre->Dir = 180.0f;  // its own facing does not count here
  SEntity* east = Place(TT_SOLDIER, 23, 20, 2);
  SEntity* eastFar = Place(TT_SOLDIER, 25, 20, 2);
  // The carrier is about 14 degrees off the line to the east and stands between the two others in
  // distance. Without its trigger it would be second in the list.
  SEntity* carrier = Place(TT_SOLDIER, 24, 21, 2);
  Place(TT_SOLDIER, 20, 23, 2);  // north: outside the band towards the east
  g_pCAOnTrigger->AddItemTriggerFor(carrier, marked.dwUniqueId, nullptr);
  ASSERT_NE(g_pCAOnTrigger->FindEntityTriggerByKind(carrier, kOgreBummSkippedTriggerKind), nullptr);
  Blast(kOgreTypeUniqueId);
  SEntity* found[8] = {};
  SActionEntityList list;
  list.ppEntities = found;
  list.iCapacity = 8;
  // A start value that differs from the expected one proves that CollectTargets writes the range:
  // half the caster's size plus the blast's 30.
  float range = 1.0f;
  const float position[3] = {ogre->fpCenterPos.x, ogre->fpCenterPos.y, ogre->fpCenterPos.z};
  blast.CollectTargets(&list, &range, nullptr, position, ogre, east);
  EXPECT_FLOAT_EQ(range, GetEntityHalfSize(ogre) + 30.0f);
  ASSERT_EQ(list.iCount, 2);
  EXPECT_EQ(found[0], east);
  EXPECT_EQ(found[1], eastFar);
  // Without a target nothing; with a limit of 1 only the nearest.
  SActionEntityList none;
  none.ppEntities = found;
  none.iCapacity = 8;
  blast.CollectTargets(&none, &range, nullptr, position, ogre, nullptr);
  EXPECT_EQ(none.iCount, 0);
  blast.m_dwLimit = 1;
  SActionEntityList one;
  one.ppEntities = found;
  one.iCapacity = 8;
  blast.CollectTargets(&one, &range, nullptr, position, ogre, east);
  ASSERT_EQ(one.iCount, 1);
  EXPECT_EQ(found[0], east);
}

TEST_F(AreaRuleTest, AnEvaluatingBlastAtATargetCountsOnlyWhenTheTargetIsAffected) {
  SEntity* caster = Place(TT_SOLDIER, 20, 20, 1);
  SEntity* target = Place(TT_SOLDIER, 20, 23, 2);
  Blast(TestTypeUniqueId(TT_SOLDIER));
  // The record below points at this local object, so the pointer must be cleared before the test
  // ends. The checks in between are EXPECTs, which don't leave the test early.
  OnDamage armour;
  armour.SizeResistances(3);
  AOnDamage::GetRecord(target)->pOnDamage = &armour;
  for (float impression : {0.5f, 0.0f}) {
    SCOPED_TRACE(impression);
    // All three points get the same value, so it does not matter which of them the blast's damage
    // type looks up.
    for (auto& point : armour.resistances) point.fImpression = impression;
    SActionContext estimate = Context(caster, target, 2);
    blast.Apply(&estimate);
    EXPECT_TRUE(struck.empty());
    // The target stands in the sector both times; its resistance alone decides between 1 and 0.
    EXPECT_FLOAT_EQ(estimate.fTotalA, impression > 0.0f ? 1.0f : 0.0f);
  }
  AOnDamage::GetRecord(target)->pOnDamage = nullptr;
}

}  // namespace area_rule_spells_test

namespace area_rule_spells_test {

// The meteor type's own trigger on a new meteor lasts the first animation
// of the type's default visual set (none here: 0) instead of the item's
// lifetime.
TEST_F(AreaRuleTest, AMeteorsFirstTriggerLastsItsDefaultAnimation) {
  spell_item_test::CItemTypes items(w.World());
  items.Make(TT_GOLDMINE);
  _EntityTriggerElement* typeTrigger =
      g_pCAOnTrigger->AddItemTypeTrigger(&w.World().Type(TT_FLYER), &w.World().Type(TT_GOLDMINE));
  ASSERT_NE(typeTrigger, nullptr);
  // A lifetime that can't be mistaken for the animation's length; the last check shows that it did
  // not reach the meteor.
  typeTrigger->m_dwDuration = 5000;
  SEntity* caster = Place(TT_SOLDIER, 10, 10, 1);
  SEntity* target = Place(TT_SOLDIER, 20, 20, 2);
  NewOfType(TT_FLYER);
  CSpellMeteorShower shower = Shower();
  shower.m_dwStartTime = 1000;
  g_pGameServer->m_iGameTime = 1000 + 10;
  SActionContext context = Context(caster, target);
  shower.Apply(&context);
  const std::vector<SEntity*> made = NewOfType(TT_FLYER);
  ASSERT_EQ(made.size(), 1u);
  const EntityTriggerPart* part = g_pCAOnTrigger->GetTriggerPart(made[0]);
  ASSERT_NE(part, nullptr);
  ASSERT_GE(part->GetCount(), 1);
  EXPECT_EQ(part->GetAt(0)->m_dwDuration,
            VisualEffectDuration(&w.World().Type(TT_FLYER).vsDefault, kEffectAnimationLength));
  EXPECT_NE(part->GetAt(0)->m_dwDuration, 5000u);
  // The trigger hangs on the type and not on a unit, so it is removed here, or later flyers would
  // still receive it.
  CAOnTrigger::ReleaseTypeTriggers();
}

}  // namespace area_rule_spells_test
