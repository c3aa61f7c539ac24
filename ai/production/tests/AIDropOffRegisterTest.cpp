// The drop-off register: the summary of the player's own drop-offs, the
// drop-off count with the building plans, the busiest and the nearest
// drop-off of a player and the place next to a source marker.
#include <gtest/gtest.h>

#include <cstring>

#include "ai/economy/tests/AIEconomyTestSupport.h"
#include "ai/production/AIDropOffRegister.h"

namespace {

class AIDropOffRegister : public AIEconomy {
 protected:
  void SetUp() override {
    AIEconomy::SetUp();
    world.TypeOf(kAIEcoTownHall).dwFlags |= kAIDropOffTypeFlag;
    reg = AIGetResMgr(player)->GetDropOffRegister();
  }
  // A drop-off of any owner, in the register, with one kind's figures.
  CAIE_Depot* DropOff(SHORT x, SHORT y, BYTE owner, WORD gatherers = 0, float best = 0.0f) {
    SEntity* entity = world.SpawnOf(kAIEcoTownHall, owner, x, y);
    SAIEntity& record = Bind(entity);
    auto* depot = static_cast<CAIE_Depot*>(AICreateDepotElement(*player, record, entity));
    record.apElements[eAIElementDropOff] = depot;
    SAIDepotStats stats;
    stats.aKinds[1].wCount0 = 1;
    stats.aKinds[1].wPlaces0 = gatherers;
    stats.aKinds[1].fMean0 = 25.0f;
    stats.aKinds[1].fBest0 = best;
    depot->SetStats(stats);
    return depot;
  }
  CAIPlan_Build* Plan(DWORD typeId) {
    return player->NewBuildPlan(1, 0, Cell(40, 40), &world.TypeOf(typeId), nullptr, 0, 0, 0, 0, 0, nullptr);
  }

  // The entity becomes a source marker (its type a copy with the marker's
  // id) until the test ends.
  SEntity* Marker(SHORT x, SHORT y) {
    SEntity* entity = world.SpawnOf(kAIEcoTower, kAITestNeutralSlot, x, y);
    m_MarkerType.etiIndex = entity->pType->etiIndex;
    m_MarkerType.etiIndex.dwUniqueId = kAISourcePlaceTypeId;
    m_Restore.push_back({entity, entity->pType});
    entity->pType = &m_MarkerType;
    return entity;
  }
  void TearDown() override {
    for (auto& [entity, type] : m_Restore) entity->pType = type;
    AIEconomy::TearDown();
  }

  CAIP_DropOffRegister* reg = nullptr;
  SEntityType m_MarkerType;
  std::vector<std::pair<SEntity*, const SEntityType*>> m_Restore;
};

TEST_F(AIDropOffRegister, DropOffsJoinTheRegisterAndLeaveIt) {
  CAIE_Depot* hall = DropOff(10, 10, kAITestSlot);
  EXPECT_EQ(hall->GetPart(), reg);
  EXPECT_EQ(reg->CountDropOffs(), 1);
  hall->GetRecord()->apElements[eAIElementDropOff] = nullptr;
  hall->Delete();
  EXPECT_EQ(reg->GetElements().head, nullptr);
  EXPECT_EQ(reg->CountDropOffs(), 0);
}

TEST_F(AIDropOffRegister, OtherPlayersDropOffsCountNothing) {
  DropOff(10, 10, kAITestEnemySlot, 5, 3.0f);
  DropOff(20, 10, kAITestEnemySlot, 2, 4.0f);
  SAITestEconomy::near.push_back(Marker(12, 10));
  reg->RebuildSummary();
  const auto zero = SAIDropOffSummary();
  EXPECT_EQ(0, std::memcmp(&reg->GetSummary(), &zero, sizeof(zero)));
  EXPECT_EQ(reg->CountDropOffs(), 0);
  EXPECT_FALSE(reg->FindSourcePlace(&world.TypeOf(kAIEcoBarracks), nullptr));
  // A plan for a drop-off type counts before its building exists; one for
  // another type never.
  Plan(kAIEcoBarracks);
  EXPECT_EQ(reg->CountDropOffs(), 0);
  Plan(kAIEcoTownHall);
  EXPECT_EQ(reg->CountDropOffs(), 1);
}

TEST_F(AIDropOffRegister, TheSummarySumsOwnDropOffsAndKeepsTheEarlierBest) {
  CAIE_Depot* first = DropOff(10, 10, kAITestSlot, 3, 7.0f);
  DropOff(20, 10, kAITestSlot, 4, 7.0f);
  DropOff(30, 10, kAITestEnemySlot, 50, 90.0f);
  reg->RebuildSummary();
  const SAIDropOffSummaryRow& wood = reg->GetSummary().aRows[1];
  EXPECT_EQ(wood.aSlots[0].wSources, 2);
  EXPECT_EQ(wood.aSlots[0].wGatherers, 7);
  EXPECT_EQ(wood.aSlots[0].fOccupation, 50.0f);
  EXPECT_EQ(wood.aBest[0].pDropOff, first->GetEntity());
  EXPECT_EQ(wood.aBest[0].fValue, 7.0f);
  EXPECT_EQ(wood.aSlots[1].wSources, 0);
  EXPECT_EQ(reg->GetSummary().aRows[0].aBest[0].pDropOff, nullptr);
  // A rebuild starts from zero (nothing is added twice).
  reg->RebuildSummary();
  EXPECT_EQ(reg->GetSummary().aRows[1].aSlots[0].wGatherers, 7);
}

TEST_F(AIDropOffRegister, TheBusiestDropOffOfAPlayer) {
  EXPECT_EQ(reg->FindBusiestDropOff(kAITestSlot), nullptr);
  // None has gatherers: the last of the player's.
  CAIE_Depot* a = DropOff(10, 10, kAITestSlot);
  CAIE_Depot* b = DropOff(20, 10, kAITestSlot);
  DropOff(30, 10, kAITestEnemySlot, 9);
  EXPECT_EQ(reg->FindBusiestDropOff(kAITestSlot), b->GetEntity());
  SAIDepotStats stats = a->GetStats();
  stats.aKinds[0].wPlaces1 = 2;
  a->SetStats(stats);
  EXPECT_EQ(reg->FindBusiestDropOff(kAITestSlot), a->GetEntity());
  // A tie goes to the later one.
  stats = b->GetStats();
  stats.aKinds[3].wPlaces0 = 2;
  b->SetStats(stats);
  EXPECT_EQ(reg->FindBusiestDropOff(kAITestSlot), b->GetEntity());
  EXPECT_EQ(reg->FindBusiestDropOff(kAITestNeutralSlot), nullptr);
}

TEST_F(AIDropOffRegister, GatherersAreSummedInSixteenBits) {
  SAIDepotStats stats;
  stats.aKinds[0].wPlaces0 = 0xFFFF;
  stats.aKinds[2].wPlaces1 = 3;
  EXPECT_EQ(AIDepotGatherers(stats), 2);
}

TEST_F(AIDropOffRegister, TheNearestDropOffOnTheSameLand) {
  EXPECT_EQ(reg->FindNearestDropOff(Cell(20, 20), kAITestSlot), nullptr);
  CAIE_Depot* west = DropOff(10, 20, kAITestSlot);
  CAIE_Depot* east = DropOff(30, 20, kAITestSlot);
  CAIE_Depot* enemy = DropOff(21, 20, kAITestEnemySlot);
  // Equal distances: the earlier member.
  EXPECT_EQ(reg->FindNearestDropOff(Cell(20, 20), kAITestSlot), west->GetRecord());
  EXPECT_EQ(reg->FindNearestDropOff(Cell(25, 20), kAITestSlot), east->GetRecord());
  EXPECT_EQ(reg->FindNearestDropOff(Cell(22, 20), kAITestEnemySlot), enemy->GetRecord());
  // The nearer drop-off on another land is passed over.
  SAITestEconomy::landsAt[{10, 20}] = 1;
  EXPECT_EQ(reg->FindNearestDropOff(Cell(20, 20), kAITestSlot), east->GetRecord());
  SAITestEconomy::landsAt[{20, 20}] = 1;
  EXPECT_EQ(reg->FindNearestDropOff(Cell(20, 20), kAITestSlot), west->GetRecord());
}

TEST_F(AIDropOffRegister, ASourcePlaceNeedsTheMarkerAndThePlacement) {
  DropOff(10, 10, kAITestSlot);
  SEntity* peasant = world.SpawnOf(kAIEcoPeasant, kAITestNeutralSlot, 11, 10);
  SEntity* marker = Marker(14, 12);
  SAITestEconomy::near = {peasant, marker};
  MapPos found;
  SAITestEconomy::canPlace = false;
  EXPECT_FALSE(reg->FindSourcePlace(&world.TypeOf(kAIEcoBarracks), &found));
  SAITestEconomy::canPlace = true;
  ASSERT_TRUE(reg->FindSourcePlace(&world.TypeOf(kAIEcoBarracks), &found));
  EXPECT_EQ(found.sp.x, 14);
  EXPECT_EQ(found.sp.y, 12);
  EXPECT_TRUE(reg->FindSourcePlace(&world.TypeOf(kAIEcoBarracks), nullptr));
}

}  // namespace
