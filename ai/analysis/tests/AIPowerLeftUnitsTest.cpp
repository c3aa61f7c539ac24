// The power part's drop of the units that left, asked over its array of
// tracked units: after random deaths, lost OnWorld data, records that hold
// another entity, owner changes, elements deleted and units tracked again,
// the lists and grids it leaves are those of the walk of the tracked list
// that a save makes (it keeps exactly the units the save writes), and the
// array holds the tracked list's units, each at its own place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "ai/analysis/AIPowerPart.h"
#include "ai/analysis/AIWorldElement.h"
#include "ai/analysis/tests/AIPowerUnitSupport.h"
#include "ai/entities/AIEntity.h"
#include "ai/entities/AIWorldUnitElement.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/player/tests/AIRecordTestSupport.h"
#include "ai/tests/AITestWorld.h"
#include "core/objects/XxxMemStream.h"
#include "world/entities/EntityManager.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

class AIPowerLeftUnits : public AITest {
 protected:
  static void SetUpTestSuite() { EnsureShapeTable(); }
  void SetUp() override {
    AITest::SetUp();
    grid = AWorld::CreateWorld(world.MapEntity(), kTestMapSize, kTestMapSize);
  }
  void TearDown() override {
    AITest::TearDown();
    for (SEntity* e : placed) CAOnWorld::DeleteOnWorldData(e);
    AWorld::DeleteWorld(world.MapEntity());
  }

  CAIE_WorldUnit* NewUnit(CAIPlayer& player, SHORT x, SHORT y, LONG outer, float ground) {
    CAIE_WorldUnit* unit = AIPowerTestUnit(player, world, x, y, 1, outer, ground, ground * 0.5f);
    CAOnWorld::CreateOnWorldData(unit->GetEntity(), grid);
    placed.push_back(unit->GetEntity());
    return unit;
  }

  static std::vector<CAIE_WorldUnit*> ListOf(const CAIP_Power& power) {
    std::vector<CAIE_WorldUnit*> order;
    for (_VElement* at = power.GetTrackedUnits().head; at != nullptr; at = at->next)
      order.push_back(static_cast<CAIE_WorldUnit*>(static_cast<CAIElementLink*>(at)->m_pElement));
    return order;
  }

  // The array holds the list's units, once each, and every unit knows its
  // place in it.
  static void ExpectIndexMatchesList(const CAIP_Power& power) {
    const std::vector<CAIE_WorldUnit*> list = ListOf(power);
    const std::vector<CAIP_Power::STrackedUnit>& index = power.GetTrackedIndex();
    ASSERT_EQ(index.size(), list.size());
    std::set<CAIE_WorldUnit*> inIndex;
    for (std::size_t i = 0; i < index.size(); ++i) {
      inIndex.insert(index[i].pUnit);
      EXPECT_TRUE(index[i].pUnit->IsTracked());
      EXPECT_EQ(index[i].pUnit->m_dwTrackIndex, i);
      EXPECT_EQ(index[i].pEntity, index[i].pUnit->GetEntity());
      EXPECT_EQ(index[i].pRecord, index[i].pUnit->GetRecord());
    }
    EXPECT_EQ(inIndex, std::set<CAIE_WorldUnit*>(list.begin(), list.end()));
  }

  CAITestWorld world;
  CWorldAttribute* grid = nullptr;
  std::vector<SEntity*> placed;
};

TEST_F(AIPowerLeftUnits, RandomLeavesKeepWhatTheWalkOfTheListKeeps) {
  CAIPlayer& player = AIGiveTestWorldElement(NewPlayer(kAITestSlot), world, kAIModeSelfDriven);
  CAIP_Power& power = *AIGetPowerPart(&player);
  CAIE_World& w = *AIGetWorldElement(&player, world.MapEntity()->mpPos);
  struct SUnit {
    CAIE_WorldUnit* pUnit;
    SAIEntity* pRecord;
    SEntity* pEntity;
  };
  std::vector<SUnit> units;
  for (int i = 0; i < 48; ++i) {
    CAIE_WorldUnit* unit = NewUnit(player, static_cast<SHORT>(4 + (i * 7) % 56), static_cast<SHORT>(4 + (i * 11) % 56),
                                   1 + i % 4, 0.5f + 0.25f * static_cast<float>(i % 5));
    power.TrackPower(unit);
    w.AddUnitPower(unit);
    if (i % 6 == 0) power.Watch(unit);
    units.push_back({unit, unit->GetRecord(), unit->GetEntity()});
  }
  ExpectIndexMatchesList(power);
  std::mt19937 draw(20270101u);
  auto pick = [&]() -> SUnit& { return units[draw() % units.size()]; };
  std::size_t dropped = 0;
  for (int round = 0; round < 40; ++round) {
    for (int step = 0; step < 4; ++step) {
      SUnit& u = pick();
      switch (draw() % 7) {
        case 0:  // death
          u.pEntity->DeadTime = 1;
          break;
        case 1:  // the OnWorld data goes (the entity left the world)
          if (u.pEntity->apData[ED_ONWORLD] != nullptr) CAOnWorld::DeleteOnWorldData(u.pEntity);
          break;
        case 2:  // the record holds another entity of the slot now
          u.pRecord->eid.uqId += 1000;
          break;
        case 3:  // another owner: nothing the drop asks changes
          u.pEntity->Owner = static_cast<BYTE>(u.pEntity->Owner == kAITestEnemySlot ? kAITestSlot : kAITestEnemySlot);
          break;
        case 4:  // the element goes with its record's set-up
          if (u.pUnit != nullptr) {
            u.pRecord->apElements[eAIElementWorldUnit] = nullptr;
            u.pUnit->Delete();
            u.pUnit = nullptr;
          }
          break;
        case 5:  // untracked by hand, then tracked again at the array's end
          if (u.pUnit != nullptr && u.pUnit->IsTracked()) {
            power.UntrackPower(u.pUnit);
            power.TrackPower(u.pUnit);
            w.AddUnitPower(u.pUnit);
          }
          break;
        default:  // back alive, its data and record as before, tracked again
          u.pEntity->DeadTime = 0;
          if (u.pEntity->apData[ED_ONWORLD] == nullptr) CAOnWorld::CreateOnWorldData(u.pEntity, grid);
          u.pRecord->eid = u.pEntity->Id;
          if (u.pUnit != nullptr && !u.pUnit->IsTracked()) {
            power.TrackPower(u.pUnit);
            w.AddUnitPower(u.pUnit);
          }
          break;
      }
    }
    ExpectIndexMatchesList(power);
    // The save walks the list and writes the units that stay: the drop keeps
    // exactly those, in the list's order, and the save after it is the same.
    const std::vector<BYTE> before = Bytes([&](CXxxMemStream& stream) { power.SerializeState(stream); });
    std::vector<CAIE_WorldUnit*> kept;
    for (CAIE_WorldUnit* unit : ListOf(power))
      if (unit->GetEntity()->DeadTime == 0 && unit->GetEntity()->apData[ED_ONWORLD] != nullptr &&
          unit->GetRecord()->IsCurrent())
        kept.push_back(unit);
    const std::size_t listed = ListOf(power).size();
    power.DropLeftUnits();
    dropped += listed - kept.size();
    EXPECT_EQ(ListOf(power), kept) << "round " << round;
    EXPECT_EQ(Bytes([&](CXxxMemStream& stream) { power.SerializeState(stream); }), before) << "round " << round;
    ExpectIndexMatchesList(power);
    for (CAIE_WorldUnit* unit : kept) EXPECT_TRUE(unit->IsRegistered());
    for (_VElement* at = power.GetWatchList().head; at != nullptr; at = at->next) {
      const auto* watched = static_cast<CAIE_WorldUnit*>(static_cast<CAIElementLink*>(at)->m_pElement);
      EXPECT_EQ(watched->GetEntity()->DeadTime, 0u);
      EXPECT_TRUE(watched->GetRecord()->IsCurrent());
    }
  }
  // The random steps made units leave and come back.
  EXPECT_GT(dropped, 10u);
  // The grids hold the kept units' power alone: taking it out empties them.
  ASSERT_FALSE(ListOf(power).empty());
  const DWORD withKept = w.GetGridChecksum();
  for (CAIE_WorldUnit* unit : ListOf(power)) power.UntrackPower(unit);
  EXPECT_NE(w.GetGridChecksum(), withKept);
  for (LONG y = 0; y < w.GetGridHeight(); ++y)
    for (LONG x = 0; x < w.GetGridWidth(); ++x) {
      const CAIE_World::SCell& c = *w.CellAt(x, y);
      ASSERT_TRUE(c.llReachGround == 0 && c.llReachAir == 0 && c.llZoneGround == 0 && c.llZoneAir == 0) << x << "," << y;
    }
  EXPECT_TRUE(power.GetTrackedIndex().empty());
  for (SUnit& u : units) u.pRecord->eid = u.pEntity->Id;
}

}  // namespace
