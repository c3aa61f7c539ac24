// The worker shelter: a threatened worker of the base goes into the nearest
// building with room, one that just came out is not sent back, and the
// sheltered workers come out when the defence pulls units in, when it sees
// no enemy, or 15 s after the last worker went in; a worker still on its
// way stays listed. Its record reads back.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/AIOrder.h"
#include "ai/analysis/AITypeInfo.h"
#include "ai/objects/AIWeaponShell.h"
#include "ai/production/AIResMgr.h"
#include "ai/tactics/AIBaseDefend.h"
#include "ai/tactics/AIWorkerProtect.h"
#include "ai/tactics/tests/AITacticsTestSupport.h"
#include "core/errors/ResultCodes.h"
#include "gamedata/entities/EconomyShells.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/garrison/GarrisonTarget.h"

namespace {

using CProtect = CAITactics_HumanWorkerProtect;

class AIWorkerProtect : public AITacticsWorld {
 protected:
  void SetUp() override {
    AITacticsWorld::SetUp();
    AIEnsureMilitary(&Player());
    AIEnsureResMgr(&Player());
    // Workers can be garrisoned; the buildings take five.
    for (int p = 0; p < kTestPlayerCount; ++p)
      for (SEntityType* t : {GetPlayerEntityType(TT_WORKER, p), &game.w.World().Type(TT_WORKER)})
        if (t != nullptr && t->GarrisonShell == nullptr) {
          t->GarrisonShell = std::make_unique<GarrisonShell>();
          m_Shelled.push_back(t);
        }
    for (int p = 0; p < kTestPlayerCount; ++p)
      for (SEntityType* t : {GetPlayerEntityType(TT_BUILDING, p), &game.w.World().Type(TT_BUILDING)})
        if (t != nullptr && t->OnGarrisonShell != nullptr) {
          m_Capacities.emplace_back(t, t->OnGarrisonShell->cNumMaxGarrisoner);
          t->OnGarrisonShell->cNumMaxGarrisoner = 5;
        }
    game.w.SetFrame(1000);
    m_pBase = Base(20, 20, 4.0f, 0, &m_pHall);
    m_pDefence = Tactic<CAITactics_Army_BaseDefend1>(&Player(), nullptr, m_pBase);
  }
  void TearDown() override {
    AITacticsWorld::TearDown();
    for (SEntityType* t : m_Shelled) t->GarrisonShell.reset();
    for (auto& [t, capacity] : m_Capacities) t->OnGarrisonShell->cNumMaxGarrisoner = capacity;
  }
  SAIEntity* Worker(SHORT x, SHORT y) {
    SAIEntity* record = Unit(TT_WORKER, x, y);
    return record;
  }
  static void SetGarrisoned(SAIEntity* worker, bool on) {
    GarrisonPart* part = g_pCAGarrison != nullptr ? g_pCAGarrison->GetGarrisonPart(worker->pEntity) : nullptr;
    ASSERT_NE(part, nullptr);
    part->m_bGarrisoned = on ? 1 : 0;
  }
  // The orders of the kind raised for the record so far.
  std::vector<CAIOrder*> Orders(BYTE kind, const SAIEntity* record) const {
    std::vector<CAIOrder*> found;
    const CAIOrderPool& events = m_pPlayer->GetEvents();
    for (size_t i = 0; i < events.GetCount(); ++i)
      if (events.GetAt(i)->ucKind == kind && events.GetAt(i)->Receiver.pRecord == record)
        found.push_back(events.GetAt(i));
    return found;
  }

  CAIP_Base* m_pBase = nullptr;
  SAIEntity* m_pHall = nullptr;
  CAITactics_Army_BaseDefend1* m_pDefence = nullptr;
  std::vector<SEntityType*> m_Shelled;
  std::vector<std::pair<SEntityType*, BYTE>> m_Capacities;
};

TEST_F(AIWorkerProtect, AThreatenedWorkerGoesIntoTheNearestBuildingWithRoom) {
  SAIEntity* near = Building(TT_BUILDING, 26, 24);
  m_pBases->JoinBase(m_pBase, near);
  SAIEntity* worker = Worker(25, 21);
  auto* protect = Tactic<CProtect>(&Player(), m_pBase);
  EXPECT_TRUE(protect->IsActive());
  EXPECT_EQ(protect->m_Timer.m_dwInterval, 100u);
  ASSERT_NE(worker->apElements[eAIElementHarvester], nullptr);
  // Not threatened: nothing.
  protect->Think();
  EXPECT_TRUE(Orders(eAIOrderGarrison, worker).empty());
  EXPECT_EQ(protect->m_dwLastAction, 0u);
  // An enemy beside it.
  Unit(TT_SOLDIER, 26, 21, kArmyEnemySlot);
  EXPECT_EQ(protect->FindShelter(*m_pBase, *worker), near);
  protect->Think();
  const std::vector<CAIOrder*> orders = Orders(eAIOrderGarrison, worker);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_TRUE(orders[0]->eidSecond.SameEntity(near->pEntity->Id));
  EXPECT_EQ(protect->m_dwLastAction, Player().m_dwClock);
  EXPECT_TRUE(protect->GetProtected().Contains(worker));
  EXPECT_EQ(worker->dwShelterTime, Player().m_dwClock);
  // On its way (its order waits): not sent again.
  protect->ProtectWorkers();
  EXPECT_EQ(Orders(eAIOrderGarrison, worker).size(), 1u);
  EXPECT_EQ(protect->GetProtected().GetCount(), 1u);
}

TEST_F(AIWorkerProtect, TheShelterIsTheNearestWithRoomTheFirstOnATieAndNeverOfTypeFlagOne) {
  SAIEntity* worker = Worker(25, 30);
  // The hall stands far; a tower beside the worker takes nobody in; two
  // buildings at the same distance: the first member wins.
  SAIEntity* tower = Building(TT_TOWER, 25, 32);
  SAIEntity* east = Building(TT_BUILDING, 29, 34);
  SAIEntity* west = Building(TT_BUILDING, 21, 34);
  for (SAIEntity* member : {tower, east, west}) m_pBases->JoinBase(m_pBase, member);
  auto* protect = Tactic<CProtect>(&Player(), m_pBase);
  EXPECT_EQ(protect->FindShelter(*m_pBase, *worker), east);
  // A type with the first type flag never shelters.
  CAIP_TypeInfo* types = AIGetTypeInfoPart(&Player());
  ASSERT_NE(types, nullptr);
  SAITypeInfo* info = types->GetTypeRecord(east->pEntity->pType, true);
  ASSERT_NE(info, nullptr);
  info->ucTypeFlag1 = 1;
  EXPECT_EQ(protect->FindShelter(*m_pBase, *worker), nullptr);
  info->ucTypeFlag1 = 0;
}

TEST_F(AIWorkerProtect, AWorkerThatJustCameOutIsNotSentBack) {
  SAIEntity* worker = Worker(25, 21);
  Unit(TT_SOLDIER, 26, 21, kArmyEnemySlot);
  auto* protect = Tactic<CProtect>(&Player(), m_pBase);
  g_pCAGarrison->GetGarrisonPart(worker->pEntity)->m_dwSwitchFrame = 1000 - 44;
  protect->Think();
  EXPECT_TRUE(Orders(eAIOrderGarrison, worker).empty());
  // The threat still counts as an action.
  EXPECT_EQ(protect->m_dwLastAction, Player().m_dwClock);
  g_pCAGarrison->GetGarrisonPart(worker->pEntity)->m_dwSwitchFrame = 1000 - 45;
  protect->Think();
  EXPECT_EQ(Orders(eAIOrderGarrison, worker).size(), 1u);
}

TEST_F(AIWorkerProtect, WhileTheDefencePullsUnitsInNobodyGoesInAndTheShelteredComeOut) {
  SAIEntity* sheltered = Worker(22, 22);
  SAIEntity* threatened = Worker(25, 21);
  Unit(TT_SOLDIER, 26, 21, kArmyEnemySlot);
  auto* protect = Tactic<CProtect>(&Player(), m_pBase);
  protect->m_Protected.Add(sheltered, 0);
  SetGarrisoned(sheltered, true);
  m_pDefence->m_bReinforcing = 1;
  m_pDefence->m_bEnemyPresent = 1;
  protect->m_dwLastAction = Player().m_dwClock;
  protect->Think();
  EXPECT_TRUE(Orders(eAIOrderGarrison, threatened).empty());
  EXPECT_EQ(Orders(eAIOrderUnGarrison, sheltered).size(), 1u);
  EXPECT_EQ(protect->GetProtected().GetCount(), 0u);
  EXPECT_EQ(sheltered->dwShelterTime, 0u);
}

TEST_F(AIWorkerProtect, UnderRepeatedAttacksTheShelteredStayUntilFifteenSecondsAfterTheLast) {
  SAIEntity* sheltered = Worker(22, 22);
  auto* protect = Tactic<CProtect>(&Player(), m_pBase);
  protect->m_Protected.Add(sheltered, 0);
  SetGarrisoned(sheltered, true);
  m_pDefence->m_bEnemyPresent = 1;
  const DWORD start = Player().m_dwClock;
  // A worker was sent in every 5 s: the last one restarts the wait.
  for (DWORD t : {0u, 5000u, 10000u}) {
    Player().m_dwClock = start + t;
    protect->m_dwLastAction = Player().m_dwClock;
    protect->ReleaseSheltered(false);
    EXPECT_TRUE(protect->GetProtected().Contains(sheltered)) << t;
  }
  Player().m_dwClock = start + 10000 + 14999;
  protect->ReleaseSheltered(false);
  EXPECT_TRUE(protect->GetProtected().Contains(sheltered));
  Player().m_dwClock = start + 10000 + 15000;
  protect->ReleaseSheltered(false);
  EXPECT_FALSE(protect->GetProtected().Contains(sheltered));
  EXPECT_EQ(Orders(eAIOrderUnGarrison, sheltered).size(), 1u);
}

TEST_F(AIWorkerProtect, AWorkerOnItsWayStaysListedUntilItIsInside) {
  SAIEntity* walking = Worker(22, 22);
  auto* protect = Tactic<CProtect>(&Player(), m_pBase);
  protect->m_Protected.Add(walking, 0);
  // No enemy left: all are to come out, but this one is not inside yet.
  m_pDefence->m_bEnemyPresent = 0;
  protect->ReleaseSheltered(true);
  EXPECT_TRUE(protect->GetProtected().Contains(walking));
  EXPECT_TRUE(Orders(eAIOrderUnGarrison, walking).empty());
  SetGarrisoned(walking, true);
  protect->ReleaseSheltered(false);
  EXPECT_FALSE(protect->GetProtected().Contains(walking));
  EXPECT_EQ(Orders(eAIOrderUnGarrison, walking).size(), 1u);
}

TEST_F(AIWorkerProtect, WithoutADefenceOnlyForceOrTheWaitLetsThemOut) {
  SAIEntity* sheltered = Worker(22, 22);
  auto* protect = Tactic<CProtect>(&Player(), m_pBase);
  protect->m_Protected.Add(sheltered, 0);
  SetGarrisoned(sheltered, true);
  ForgetTactic(m_pDefence);
  m_pDefence->Delete();
  EXPECT_EQ(protect->GetDefence(), nullptr);
  protect->m_dwLastAction = Player().m_dwClock;
  Advance(5000);
  protect->Think();
  EXPECT_TRUE(protect->GetProtected().Contains(sheltered));
  Advance(10000);
  protect->Think();
  EXPECT_FALSE(protect->GetProtected().Contains(sheltered));
  // Forced, at once.
  SAIEntity* second = Worker(23, 22);
  protect->m_Protected.Add(second, 0);
  SetGarrisoned(second, true);
  protect->m_dwLastAction = Player().m_dwClock;
  protect->ReleaseSheltered(true);
  EXPECT_FALSE(protect->GetProtected().Contains(second));
}

TEST_F(AIWorkerProtect, TheTacticGoesAtTheFirstThinkAfterItsBase) {
  auto* protect = Tactic<CProtect>(&Player(), m_pBase);
  const CXxxObjectHandle handle = protect->GetHandle();
  m_pBases->RemoveBase(m_pBase);
  m_pBases->CreateBase("Other", Cell(50, 50), 0);
  ForgetTactic(protect);
  protect->Think();
  EXPECT_EQ(handle.GetObject(), nullptr);
}

// The record after the tactic's part: the list (between two check words:
// the count, then per entry the entity id and the value), the last-action
// time and the base's id.
TEST_F(AIWorkerProtect, TheRecordReadsBack) {
  SAIEntity* sheltered = Worker(22, 22);
  auto* protect = Tactic<CProtect>(&Player(), m_pBase);
  protect->m_Protected.Add(sheltered, 0);
  protect->m_dwLastAction = 4321;
  const std::vector<BYTE> bytes = SaveState(*protect);
  ForgetTactic(protect);
  protect->Delete();
  CProtect* loaded = nullptr;
  ASSERT_EQ(LoadState(bytes, &loaded), 0u);
  EXPECT_EQ(loaded->m_dwLastAction, 4321u);
  EXPECT_EQ(loaded->GetBase(), m_pBase);
  EXPECT_TRUE(loaded->GetProtected().Contains(sheltered));
  EXPECT_EQ(SaveState(*loaded), bytes);
  ForgetTactic(loaded);
  loaded->Delete();
  // A base id that names nothing: no base, the tactic goes at its think.
  std::vector<BYTE> stale = bytes;
  stale[stale.size() - 4] = 0xF0;
  stale[stale.size() - 3] = stale[stale.size() - 2] = stale[stale.size() - 1] = 0;
  ASSERT_EQ(LoadState(stale, &loaded), 0u);
  EXPECT_EQ(loaded->GetBase(), nullptr);
  ForgetTactic(loaded);
  loaded->Think();
  // Cut short.
  std::vector<BYTE> cut(bytes.begin(), bytes.end() - 1);
  EXPECT_EQ(LoadState(cut, &loaded), 0x80048005u);
}

}  // namespace
