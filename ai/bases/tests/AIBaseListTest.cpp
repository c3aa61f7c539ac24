// The base list on the economy's test world: the initial bases and their
// names, loose buildings, the nearest and largest bases, a base that loses
// members, the classification of enemy and neutral buildings, the
// eye-tower request, and the list's record (round trip, a hand-made
// record, refused records).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/army/AIArmy.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/bases/AIBasePlacement.h"
#include "ai/economy/tests/AIEconomyTestSupport.h"
#include "ai/objects/AISave.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/players/PlayerRecords.h"
#include "ai/player/AIEntityRecord.h"

namespace {

// The passive neutral player's buildings use the farm type.
constexpr DWORD kAIBaseFarm = 75881109;

class AIBaseList : public AIEconomy {
 protected:
  void SetUp() override {
    InitFastMathTables();
    AIEconomy::SetUp();
    // The economy's world has no map grid to walk: the known-base search
    // takes the straight distances instead.
    m_Facts = AIGetGameBaseFacts();
    m_Facts.pfnReachQuery = nullptr;
    AISetBaseFacts(&m_Facts);
    world.TypeOf(kAIEcoTownHall).dwFlags |= kAIMainBuildingFlag;
    g_aPlayerRecords[kAITestSlot].aucRelations[kAITestEnemySlot] = kRelationEnemy;
    g_aPlayerRecords[kAITestEnemySlot].aucRelations[kAITestSlot] = kRelationEnemy;
    g_aPlayerRecords[kAITestSlot].aucRelations[kAIPassiveNeutralSlot] = kRelationNeutral;
    player->m_dwClock = player->m_dwThinkTime = 1000;
  }
  void TearDown() override {
    AISetBaseFacts(nullptr);
    AIEconomy::TearDown();
  }
  SAIBaseFacts m_Facts;
  // A building of the owner at the cell, known to the list (classified).
  CAIE_Building* Building(DWORD type, BYTE owner, SHORT x, SHORT y, bool classify = true) {
    SEntity* entity = world.SpawnOf(type, owner, x, y);
    return bases->RegisterBuilding(&Bind(entity), classify);
  }
  std::string Name(const char* suffix) const { return std::string(" ") + player->GetPlayerName() + suffix; }
  static CAIP_BaseStd* BaseOf(const CAIE_Building* building) { return building->GetMember()->GetBaseStd(); }
};

TEST_F(AIBaseList, InitialBasesAreFoundedAtMainBuildingsAndNearBuildingsJoinWithin20) {
  // Distances from a base are taken from its edge: a base of one hall
  // reaches as far as the hall's half size.
  CAIE_Building* hall1 = Building(kAIEcoTownHall, kAITestSlot, 10, 10);
  const float r = hall1->xmGetRadius();
  ASSERT_EQ(2.0f * r, static_cast<float>(static_cast<int>(2.0f * r)));
  const SHORT edge = static_cast<SHORT>(2.0f * r);
  // 22.0 from the first hall's edge, farther from the second's.
  CAIE_Building* far = Building(kAIEcoBarracks, kAITestSlot, 10, static_cast<SHORT>(54 + edge));
  CAIE_Building* near = Building(kAIEcoBarracks, kAITestSlot, 70, 100);  // 15.0 from the second hall
  CAIE_Building* hall2 = Building(kAIEcoTownHall, kAITestSlot, 70, 70);
  bases->CreateInitialBases();
  ASSERT_EQ(bases->GetBases().size(), 2u);
  EXPECT_EQ(bases->GetBases()[0]->GetName(), Name(" 1.Base"));
  EXPECT_EQ(bases->GetBases()[1]->GetName(), Name(" 2.Base"));
  EXPECT_EQ(BaseOf(hall1), bases->GetBases()[0]);
  EXPECT_EQ(BaseOf(hall2), bases->GetBases()[1]);
  EXPECT_EQ(bases->GetBases()[0]->m_pFounder, hall1);
  EXPECT_EQ(bases->GetBases()[0]->GetMainBuilding(), hall1->GetMember());
  EXPECT_EQ(bases->GetBases()[0]->GetFlags(), 0u);
  EXPECT_EQ(BaseOf(near), bases->GetBases()[1]);
  EXPECT_EQ(BaseOf(far), nullptr);
  // The second base now reaches past its barracks.
  EXPECT_FLOAT_EQ(bases->GetBases()[1]->xmGetRadius(), 15.0f + near->xmGetRadius());
  // Given to the nearest base without limit.
  bases->AttachLooseBuildings();
  EXPECT_EQ(BaseOf(far), bases->GetBases()[1]);
}

TEST_F(AIBaseList, ABuildingExactly20AwayJoinsAnInitialBaseAndOnePastDoesNot) {
  CAIE_Building* hall = Building(kAIEcoTownHall, kAITestSlot, 10, 10);
  const SHORT edge = static_cast<SHORT>(2.0f * hall->xmGetRadius());
  // Measured from the hall's edge; the one past is looked at first, while
  // the base is still the hall alone.
  CAIE_Building* past = Building(kAIEcoBarracks, kAITestSlot, 10, static_cast<SHORT>(51 + edge));  // 20.5
  CAIE_Building* at = Building(kAIEcoBarracks, kAITestSlot, static_cast<SHORT>(50 + edge), 10);    // 20.0
  CAIE_Building* enemy = Building(kAIEcoBarracks, kAITestEnemySlot, 12, 10, false);
  bases->CreateInitialBases();
  ASSERT_EQ(bases->GetBases().size(), 1u);
  EXPECT_EQ(BaseOf(at), bases->GetBases()[0]);
  EXPECT_EQ(BaseOf(past), nullptr);
  EXPECT_EQ(BaseOf(enemy), nullptr);
  EXPECT_EQ(bases->GetBases()[0]->GetMemberCount(), 2u);
}

TEST_F(AIBaseList, WithoutOwnBasesTheEnemyIsReachableAndThereIsNoLargestBase) {
  EXPECT_TRUE(bases->IsEnemyBaseReachable());
  CAIE_BaseMember* main = reinterpret_cast<CAIE_BaseMember*>(1);
  EXPECT_EQ(bases->GetLargestBase(&main), nullptr);
  EXPECT_EQ(main, nullptr);
  float distance = 0.0f;
  EXPECT_EQ(bases->GetNearestBase(Cell(5, 5), &distance), nullptr);
  EXPECT_EQ(distance, 99999.0f);
  // With an own base and no enemy base: not reachable.
  bases->CreateBase("a", Cell(5, 5), 0);
  EXPECT_FALSE(bases->IsEnemyBaseReachable());
  bases->CreateEnemyBase("e", Cell(40, 40));
  EXPECT_TRUE(bases->IsEnemyBaseReachable());
}

TEST_F(AIBaseList, TheLargestBaseHasMostMembersAndTheFirstWinsATie) {
  CAIP_Base* a = bases->CreateBase("a", Cell(10, 10), 0);
  CAIP_Base* b = bases->CreateBase("b", Cell(40, 40), 0);
  a->AddMember(Building(kAIEcoBarracks, kAITestSlot, 10, 12, false)->GetMember());
  b->AddMember(Building(kAIEcoBarracks, kAITestSlot, 40, 42, false)->GetMember());
  EXPECT_EQ(bases->GetLargestBase(), a);
  CAIE_Building* hall = Building(kAIEcoTownHall, kAITestSlot, 40, 44, false);
  b->AddMember(hall->GetMember());
  CAIE_BaseMember* main = nullptr;
  EXPECT_EQ(bases->GetLargestBase(&main), b);
  EXPECT_EQ(main, hall->GetMember());
  // From the edge of b, which reaches past the hall.
  float distance = 0.0f;
  EXPECT_EQ(bases->GetNearestBase(Cell(26, 40), &distance), b);
  EXPECT_FLOAT_EQ(distance, 7.0f - b->xmGetRadius());
}

TEST_F(AIBaseList, TheLastMemberLeavingRemovesABaseUnlessItIsKept) {
  for (DWORD flags : {0u, kAIBaseKeepEmpty}) {
    CAIP_Base* base = bases->CreateBase("a", Cell(10, 10), flags);
    CAIE_Building* hall = Building(kAIEcoTownHall, kAITestSlot, 10, 10, false);
    CAIE_Building* barracks = Building(kAIEcoBarracks, kAITestSlot, 12, 10, false);
    base->AddMember(hall->GetMember());
    base->AddMember(barracks->GetMember());
    // The main building goes: the base stays, without main building, and
    // the workers wait 20 s.
    player->m_dwClock = flags == 0 ? 1000 : 100000;
    bases->ForgetBuilding(hall);
    const DWORD until = player->m_dwClock + 20000;
    EXPECT_EQ(AIGetWorkers(player)->GetPenaltyUntil(), until);
    EXPECT_TRUE(bases->HasBase(base));
    EXPECT_EQ(base->GetMainBuilding(), nullptr);
    EXPECT_EQ(base->GetMainOrFirst(), barracks->GetMember());
    // Not the main building: no wait.
    player->m_dwClock += 5000;
    bases->ForgetBuilding(barracks);
    EXPECT_EQ(AIGetWorkers(player)->GetPenaltyUntil(), until);
    EXPECT_EQ(bases->HasBase(base), flags != 0) << flags;
    EXPECT_EQ(base->GetMemberCount(), 0u);
    if (flags != 0) bases->RemoveBase(base);
  }
}

TEST_F(AIBaseList, AnInitialBaseForgetsItsFounderWhenTheFoundingBuildingGoes) {
  CAIE_Building* hall = Building(kAIEcoTownHall, kAITestSlot, 10, 10, false);
  CAIE_Building* barracks = Building(kAIEcoBarracks, kAITestSlot, 12, 10, false);
  bases->CreateInitialBases();
  ASSERT_EQ(bases->GetBases().size(), 1u);
  CAIP_Base* base = bases->GetBases()[0];
  ASSERT_EQ(base->m_pFounder, hall);
  bases->ForgetBuilding(hall);
  EXPECT_EQ(base->m_pFounder, nullptr);
  EXPECT_EQ(base->GetMemberCount(), 1u);
  // The last member leaves a base whose founder is gone (read nothing of
  // the deleted element).
  bases->ForgetBuilding(barracks);
  EXPECT_FALSE(bases->HasBase(base));
}

TEST_F(AIBaseList, AnOwnBaseMakesItsLobbyArmyAndIsAnnounced) {
  CAIP_Base* base = bases->CreateBase(" P 1.Base", Cell(10, 10), 0);
  CAIP_Army* army = dynamic_cast<CAIP_Army*>(base->GetLobbyArmy());
  ASSERT_NE(army, nullptr);
  EXPECT_STREQ(army->GetName(), " P 1.Base  1.LobbyArmy");
  EXPECT_EQ(base->m_bNew, 1);
  EXPECT_EQ(base->m_adwWords[3], 0xFFFFFFFFu);
  EXPECT_EQ(base->m_PointTimer.m_dwInterval, kAIBasePointPeriod);
  EXPECT_EQ(base->m_CentreTimer.m_dwInterval, kAIBaseCentrePeriod);
  EXPECT_EQ(base->m_mpFront.eidMap.wId, 0);
}

TEST_F(AIBaseList, EnemyBuildingsJoinAKnownBaseBelow15AndFoundANumberedBaseAt15) {
  CAIE_Building* first = Building(kAIEcoBarracks, kAITestEnemySlot, 10, 10);
  ASSERT_EQ(bases->GetEnemyBases().size(), 1u);
  EXPECT_EQ(bases->GetEnemyBases()[0]->GetName(), Name(" 1.EnemyBase"));
  EXPECT_EQ(BaseOf(first), bases->GetEnemyBases()[0]);
  // Distances from the base's edge, which lies the barracks' half size out.
  const SHORT edge = static_cast<SHORT>(2.0f * first->xmGetRadius());
  // 15.0 from the base, found within 20: a new base, the counter's next
  // value.
  CAIE_Building* far = Building(kAIEcoBarracks, kAITestEnemySlot, 10, static_cast<SHORT>(40 + edge));
  ASSERT_EQ(bases->GetEnemyBases().size(), 2u);
  EXPECT_EQ(bases->GetEnemyBases()[1]->GetName(), Name(" 2.EnemyBase"));
  EXPECT_EQ(BaseOf(far), bases->GetEnemyBases()[1]);
  // 14.5 from the first base: joins it.
  CAIE_Building* near = Building(kAIEcoBarracks, kAITestEnemySlot, static_cast<SHORT>(39 + edge), 10);
  EXPECT_EQ(BaseOf(near), bases->GetEnemyBases()[0]);
  // A second classification changes nothing.
  far->Init();
  EXPECT_EQ(bases->GetEnemyBases().size(), 2u);
  EXPECT_EQ(BaseOf(far), bases->GetEnemyBases()[1]);
  EXPECT_EQ(bases->m_dwEnemyCounter, 3u);
  float distance = 0.0f;
  EXPECT_EQ(bases->GetNearestEnemyBase(Cell(10, static_cast<SHORT>(44 + 2 * edge)), &distance),
            bases->GetEnemyBases()[1]);
  EXPECT_FLOAT_EQ(distance, 2.0f);
}

TEST_F(AIBaseList, TheSetUpsBuildingElementIsTheListsClassifiedAndLeavesItsSlotWhenTheListDeletesIt) {
  SEntity* barracks = world.SpawnOf(kAIEcoBarracks, kAITestEnemySlot, 10, 10);
  SAIEntity& record = Bind(barracks);
  CAIE* made = AICreateBuildingElement(*player, record, barracks);
  auto* building = dynamic_cast<CAIE_Building*>(made);
  ASSERT_NE(building, nullptr);
  EXPECT_EQ(building->m_pList, bases);
  EXPECT_EQ(building->m_bInSlot, 1);
  // Classified at once: the enemy's building founds an enemy base.
  ASSERT_EQ(bases->GetEnemyBases().size(), 1u);
  EXPECT_EQ(BaseOf(building), bases->GetEnemyBases()[0]);
  // In the record's slot, the list answers that element for the record.
  record.apElements[eAIElementConstruction] = made;
  EXPECT_EQ(bases->RegisterBuilding(&record), building);
  EXPECT_EQ(record.GetMembershipElement(), building->GetMember());
  // The list deleting it clears the slot, which never names it again.
  bases->ForgetBuilding(building);
  EXPECT_EQ(record.apElements[eAIElementConstruction], nullptr);
  EXPECT_EQ(bases->FindBuilding(&record), nullptr);
  // Its last member gone, the enemy base's view goes too.
  EXPECT_TRUE(bases->GetEnemyBases().empty());
  // A record of an entity that is not its own, or a player without a list,
  // gets none.
  SEntity* other = world.SpawnOf(kAIEcoBarracks, kAITestEnemySlot, 30, 10);
  EXPECT_EQ(AICreateBuildingElement(*player, record, other), nullptr);
  player->m_pBaseList = nullptr;
  EXPECT_EQ(AICreateBuildingElement(*player, Bind(other), other), nullptr);
  player->m_pBaseList = bases;
}

TEST_F(AIBaseList, EachRecordHasOneBuildingElementUntilItGoesAndThenANewOne) {
  SEntity* first = world.SpawnOf(kAIEcoBarracks, kAITestSlot, 10, 10);
  SEntity* second = world.SpawnOf(kAIEcoBarracks, kAITestSlot, 20, 10);
  SAIEntity& a = Bind(first);
  SAIEntity& b = Bind(second);
  EXPECT_EQ(bases->FindBuilding(&a), nullptr);
  EXPECT_EQ(bases->FindBuilding(nullptr), nullptr);
  CAIE_Building* ofA = bases->RegisterBuilding(&a, false);
  CAIE_Building* ofB = bases->RegisterBuilding(&b, false);
  ASSERT_NE(ofA, nullptr);
  ASSERT_NE(ofB, nullptr);
  EXPECT_NE(ofA, ofB);
  // Outside the record's slot the list still answers the one it made.
  EXPECT_EQ(bases->RegisterBuilding(&a, false), ofA);
  EXPECT_EQ(bases->FindBuilding(&a), ofA);
  EXPECT_EQ(bases->FindBuilding(&b), ofB);
  bases->ForgetBuilding(ofA);
  EXPECT_EQ(bases->FindBuilding(&a), nullptr);
  EXPECT_EQ(bases->FindBuilding(&b), ofB);
  CAIE_Building* again = bases->RegisterBuilding(&a, false);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(bases->FindBuilding(&a), again);
  EXPECT_EQ(again->GetRecord(), &a);
  // The list's chain keeps the order they were made in.
  std::vector<const CAIE*> chain;
  for (const _VElement* link = bases->GetElements().head; link != nullptr; link = link->next)
    chain.push_back(static_cast<const CAIElementLink*>(link)->m_pElement);
  EXPECT_EQ(chain, (std::vector<const CAIE*>{ofB, again}));
}

TEST_F(AIBaseList, WhileThePlayerReadsItsRecordTheSetUpsBuildingsAreNotClassified) {
  CXxxMemStream stream;
  std::vector<BYTE> none(4, 0);
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(none.size()), none.data());
  AIResetCheckWords(stream);
  player->m_pCurrentArchive = &stream;
  SEntity* barracks = world.SpawnOf(kAIEcoBarracks, kAITestEnemySlot, 10, 10);
  SAIEntity& record = Bind(barracks);
  auto* building = dynamic_cast<CAIE_Building*>(AICreateBuildingElement(*player, record, barracks));
  player->m_pCurrentArchive = nullptr;
  ASSERT_NE(building, nullptr);
  EXPECT_TRUE(bases->GetEnemyBases().empty());
  EXPECT_EQ(building->GetBase(), nullptr);
  record.apElements[eAIElementConstruction] = building;
}

TEST_F(AIBaseList, MembersAndBuildPlansOfATypeAreCountedAndTheFirstMemberOfTheTypeFound) {
  CAIP_Base* base = bases->CreateBase("a", Cell(10, 10), 0);
  CAIE_Building* hall = Building(kAIEcoTownHall, kAITestSlot, 10, 10, false);
  CAIE_Building* first = Building(kAIEcoBarracks, kAITestSlot, 14, 10, false);
  CAIE_Building* second = Building(kAIEcoBarracks, kAITestSlot, 18, 10, false);
  for (CAIE_Building* b : {hall, first, second}) base->AddMember(b->GetMember());
  const SEntityType* barracks = &world.TypeOf(kAIEcoBarracks);
  const SEntityType* tower = &world.TypeOf(kAIEcoTower);
  EXPECT_EQ(base->CountMembersAndPlansOfType(barracks), 2u);
  EXPECT_EQ(base->CountMembersAndPlansOfType(tower), 0u);
  EXPECT_EQ(base->CountMembersAndPlansOfType(nullptr), 0u);
  // A build plan of the type in the think list counts; one of another type
  // does not.
  ASSERT_NE(player->NewBuildPlan(1, 0, Cell(30, 30), barracks, nullptr, 240000, 0, 1, 1, 0, nullptr), nullptr);
  ASSERT_NE(player->NewBuildPlan(1, 0, Cell(34, 30), tower, nullptr, 240000, 0, 1, 1, 0, nullptr), nullptr);
  EXPECT_EQ(base->CountMembersAndPlansOfType(barracks), 3u);
  EXPECT_EQ(base->CountMembersAndPlansOfType(tower), 1u);
  EXPECT_EQ(base->FindMemberOfType(barracks), first->GetRecord());
  EXPECT_EQ(base->FindMemberOfType(tower), nullptr);
  // The distance to an object less its radius, never below 0.
  CAIP_Base* other = bases->CreateBase("b", Cell(10, 30), kAIBaseKeepEmpty);
  other->m_fRadius = 4.0f;
  EXPECT_FLOAT_EQ(base->DistanceToObject(other), base->xmGetDistFromPos(Cell(10, 30)) - 4.0f);
  other->m_fRadius = 100.0f;
  EXPECT_EQ(base->DistanceToObject(other), 0.0f);
  EXPECT_EQ(base->DistanceToObject(nullptr), 0.0f);
}

TEST_F(AIBaseList, OwnAndNeutralOwnersBuildingsFoundNoEnemyBase) {
  Building(kAIEcoBarracks, kAITestSlot, 10, 10);
  Building(kAIEcoBarracks, kAITestNeutralSlot, 20, 10);
  EXPECT_TRUE(bases->GetEnemyBases().empty());
  EXPECT_TRUE(bases->GetNeutralBases().empty());
}

TEST_F(AIBaseList, APassiveNeutralBuildingFoundsANeutralBaseUnlessItSheltersAGarrison) {
  SEntity* host = world.SpawnOf(kAIBaseFarm, kAIPassiveNeutralSlot, 30, 30);
  SAITestEconomy::resources[host].host = true;
  bases->RegisterBuilding(&Bind(host));
  EXPECT_TRUE(bases->GetNeutralBases().empty());
  CAIE_Building* farm = Building(kAIBaseFarm, kAIPassiveNeutralSlot, 20, 20);
  ASSERT_EQ(bases->GetNeutralBases().size(), 1u);
  CAIP_BasePNeutral* base = bases->GetNeutralBases()[0];
  EXPECT_EQ(base->GetName(), Name(" 1.PNeutralBase"));
  EXPECT_EQ(base->GetMainOrFirst(), farm->GetMember());
  // Slot 1 hands no power record.
  EXPECT_FALSE(base->HasPower());
  Building(kAIBaseFarm, kAIPassiveNeutralSlot, 50, 50);
  ASSERT_EQ(bases->GetNeutralBases().size(), 2u);
  EXPECT_EQ(bases->GetNeutralBases()[1]->GetName(), Name(" 2.PNeutralBase"));
}

TEST_F(AIBaseList, TheEyeTowerIsWantedAfterARequestUntilACompletionNoOlderThan3000) {
  struct SCase {
    DWORD request;
    DWORD done;
    bool wanted;
  };
  const SCase cases[] = {
      {0, 0, false}, {0, 500, false}, {9000, 0, true}, {9000, 5999, true}, {9000, 6000, false}, {9000, 9500, false},
  };
  for (const SCase& c : cases) {
    bases->m_adwValues[3] = c.request;
    bases->SetLastEyeTowerTime(c.done);
    EXPECT_EQ(bases->IsEyeTowerWanted(), c.wanted) << c.request << " " << c.done;
  }
  player->m_dwThinkTime = 4321;
  bases->RequestEyeTower();
  EXPECT_EQ(bases->m_adwValues[3], 4321u);
}

TEST_F(AIBaseList, TheBuildTimeIsTheTypesSecondsInMilliseconds) {
  world.TypeOf(kAIEcoBarracks).OnBuildShell->fBuildTime = 12.5f;
  EXPECT_EQ(CAIP_BaseList::GetBuildTimeMs(&world.TypeOf(kAIEcoBarracks)), 12500u);
  EXPECT_EQ(CAIP_BaseList::GetBuildTimeMs(&world.TypeOf(kAIEcoPeasant)), 0u);
  EXPECT_EQ(CAIP_BaseList::GetBuildTimeMs(nullptr), 0u);
}

}  // namespace

namespace {

TEST_F(AIBaseList, GatherersCountAtTheirNearestBaseByKindAndTheSaturationIsFullWithoutAList) {
  CAIP_Base* west = bases->CreateBase("W", Cell(10, 10), 0);
  CAIP_Base* east = bases->CreateBase("E", Cell(50, 10), 0);
  struct SWorker {
    SHORT x;
    LONG kind;
  };
  for (const SWorker& w : {SWorker{12, 0}, SWorker{14, 1}, SWorker{16, 1}, SWorker{48, 1}}) {
    CAIE_Gatherer* gatherer = Gatherer(w.x, 10);
    SAITestEconomy::workers[gatherer->GetEntity()].harvesting = w.kind;
  }
  // Another player's gatherer near the west base is not counted.
  SAITestEconomy::workers[Gatherer(11, 10, kAITestEnemySlot)->GetEntity()].harvesting = 1;
  EXPECT_EQ(west->CountGatherers(1, false), 2u);
  EXPECT_EQ(west->CountGatherers(0, false), 1u);
  EXPECT_EQ(west->CountGatherers(kAIAnyKind, false), 3u);
  EXPECT_EQ(east->CountGatherers(1, true), 1u);
  EXPECT_EQ(east->CountGatherers(3, false), 0u);
  EXPECT_EQ(west->GetGathererSaturation(1), 100.0f);
}

TEST_F(AIBaseList, SlotZeroHandsAClearedPowerRecordToANewNeutralBase) {
  CAIPlayer& first = NewPlayer(0);
  auto* list = AINew<CAIP_BaseList>(&first, &first);
  // In place of the list the player made.
  if (first.m_pBaseList != nullptr) first.m_pBaseList->Delete();
  first.m_pBaseList = list;
  SEntity* farm = world.SpawnOf(kAIBaseFarm, kAIPassiveNeutralSlot, 20, 20);
  list->RegisterBuilding(&AIBindTestRecord(first, farm), true);
  ASSERT_EQ(list->GetNeutralBases().size(), 1u);
  CAIP_BasePNeutral* base = list->GetNeutralBases()[0];
  EXPECT_TRUE(base->HasPower());
  EXPECT_EQ(base->m_Power.m_iCount, 0);
  EXPECT_EQ(base->m_Power.m_fValue, 0.0f);
  for (int i = 0; i < kAIPowerClasses; ++i) EXPECT_EQ(base->m_Power.m_aClasses[i].iClass, i);
  first.m_pBaseList = nullptr;
  list->Delete();
}

}  // namespace

namespace {

TEST_F(AIBaseList, ABaseProducesOnlyAtItsOwnProducer) {
  CAIP_Base* base = bases->CreateBase("P", Cell(20, 20), 0);
  CAIE_Producer* barracks = Producer(20, 22, 5, {kAIEcoSwordsman});
  const SEntityType* swordsman = &world.TypeOf(kAIEcoSwordsman);
  // Not a building of the base yet.
  EXPECT_FALSE(base->ProduceHere(swordsman, true));
  EXPECT_TRUE(Orders(eAIOrderProduce).empty());
  base->AddMember(bases->RegisterBuilding(barracks->GetRecord(), false)->GetMember());
  EXPECT_FALSE(base->ProduceHere(&world.TypeOf(kAIEcoPeasant), true));
  EXPECT_TRUE(base->ProduceHere(swordsman, false));
  EXPECT_EQ(Orders(eAIOrderProduce).size(), 1u);
}

}  // namespace

namespace {

TEST_F(AIBaseList, NearestBasesWithinARadiusByGroundAndTheSumsOverBases) {
  CAIP_Base* a = bases->CreateBase("a", Cell(10, 10), 0);
  CAIP_Base* b = bases->CreateBase("b", Cell(50, 10), 0);
  // 20.0 from a and 20.0 from b: the first stays.
  float distance = 0.0f;
  EXPECT_EQ(bases->GetNearestBase(Cell(30, 10), &distance), a);
  EXPECT_FLOAT_EQ(distance, 10.0f);
  EXPECT_EQ(bases->GetNearestBaseWithin(Cell(30, 10), 10.0f), a);
  EXPECT_EQ(bases->GetNearestBaseWithin(Cell(31, 10), 10.0f), b);
  EXPECT_EQ(bases->GetNearestBaseWithin(Cell(30, 40), 10.0f), nullptr);
  for (int mode : {0, 1}) {
    EXPECT_EQ(bases->GetNearestBaseByGround(Cell(46, 10), &distance, mode), b);
    EXPECT_FLOAT_EQ(distance, 2.0f);
  }
  bases->RemoveBase(a);
  bases->RemoveBase(b);
  EXPECT_EQ(bases->GetNearestBaseByGround(Cell(46, 10), &distance, 0), nullptr);
  EXPECT_EQ(distance, 9999.0f);
  // Members of a type over the bases (and the plans).
  CAIP_Base* c = bases->CreateBase("c", Cell(10, 10), 0);
  c->AddMember(Building(kAIEcoBarracks, kAITestSlot, 10, 12, false)->GetMember());
  c->AddMember(Building(kAIEcoBarracks, kAITestSlot, 12, 12, false)->GetMember());
  c->AddMember(Building(kAIEcoTower, kAITestSlot, 14, 12, false)->GetMember());
  CAIP_BasePlan* plan = bases->CreatePlan(Cell(40, 40), nullptr);
  plan->AddMember(Building(kAIEcoBarracks, kAITestSlot, 40, 40, false)->GetMember());
  const WORD index = CAITestWorld::IndexOf(kAIEcoBarracks);
  EXPECT_EQ(bases->SumOverBases(index, false), 2.0f);
  EXPECT_EQ(bases->SumOverBases(index, true), 3.0f);
  EXPECT_EQ(c->CountMembers(&world.TypeOf(kAIEcoTower)), 1u);
  EXPECT_EQ(c->CountMembers(nullptr), 3u);
  EXPECT_EQ(plan->GetName(), "BasePlan");
  EXPECT_EQ(plan->xmGetRadius(), 2.0f);
}

TEST_F(AIBaseList, TheCentreMemberIsTheNearestToTheBasesCellAndIsFoundAgainWhenItLeaves) {
  player->m_bThinking = 1;
  player->m_dwClock = 50000;
  CAIP_Base* base = bases->CreateBase("c", Cell(20, 20), 0);
  EXPECT_EQ(base->GetCentreMember(), nullptr);
  CAIE_Building* far = Building(kAIEcoBarracks, kAITestSlot, 30, 20, false);
  CAIE_Building* near = Building(kAIEcoBarracks, kAITestSlot, 24, 20, false);
  CAIE_Building* tie = Building(kAIEcoBarracks, kAITestSlot, 16, 20, false);
  base->AddMember(far->GetMember());
  player->m_dwClock += 1;
  // Found last: none, so it is looked for now.
  EXPECT_EQ(base->GetCentreMember(), far->GetMember());
  base->AddMember(near->GetMember());
  base->AddMember(tie->GetMember());
  // Within 10 s the member found stays.
  player->m_dwClock += kAIBaseCentrePeriod - 1;
  EXPECT_EQ(base->GetCentreMember(), far->GetMember());
  player->m_dwClock += 1;
  EXPECT_EQ(base->GetCentreMember(), near->GetMember());
  bases->ForgetBuilding(near);
  EXPECT_EQ(base->GetCentreMember(), tie->GetMember());
  player->m_bThinking = 0;
}

}  // namespace

namespace {

TEST_F(AIBaseList, TheStrategysStartFoundsTheInitialBasesOfASelfDrivenPlayer) {
  CAIE_Building* hall = Building(kAIEcoTownHall, kAITestSlot, 10, 10);
  player->SetMode(kAIModeScenarioDriven);
  player->StartStrategy();
  EXPECT_TRUE(bases->GetBases().empty());
  player->SetMode(kAIModeSelfDriven);
  player->StartStrategy();
  ASSERT_EQ(bases->GetBases().size(), 1u);
  EXPECT_EQ(BaseOf(hall), bases->GetBases()[0]);
}

}  // namespace
