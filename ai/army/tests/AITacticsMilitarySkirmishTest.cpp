// The skirmish military: the base armies' units that go into the field
// army, the field army made again after it was destroyed, the
// reinforcement of an army from the bases on its land, the wave count of
// race 2 and the record; a new unit that joins the army of the base that
// holds it, and the arrival of a block that cannot move.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/analysis/AISettings.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIMilitary.h"
#include "ai/army/AITacticsMilitarySkirmish.h"
#include "ai/army/AITacticsStrategic.h"
#include "ai/analysis/AIMilitaryBlock.h"
#include "ai/bases/AIBase.h"
#include "ai/objects/AIE.h"
#include "ai/strategy/AIRaceSkirmish.h"
#include "ai/tactics/tests/AITacticsTestSupport.h"
#include "core/errors/ResultCodes.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/SyncRand.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"

namespace {

using CSkirmish = CAITactics_Military_Skirmish2;

class AITacticsMilitarySkirmish : public AITacticsWorld {
 protected:
  void SetUp() override {
    AITacticsWorld::SetUp();
    AIEnsureMilitary(&Player());
    m_ucRace = Player().m_ucRace;
  }
  void TearDown() override {
    // The field tactics the military made go with the test.
    while (CAITactics_Army_Strategic1* tactic = AIGetStrategicTactic(&Player())) {
      ForgetTactic(tactic);
      tactic->Delete();
    }
    Player().m_ucRace = m_ucRace;
    AITacticsWorld::TearDown();
  }
  // A base at (x, 20) with n soldiers in its army.
  CAIP_Army* BaseArmy(int n, SHORT x = 20) {
    CAIP_Base* base = Base(x, 20, 4.0f);
    auto* army = dynamic_cast<CAIP_Army*>(base->GetLobbyArmy());
    EXPECT_NE(army, nullptr);
    for (int i = 0; i < n && army != nullptr; ++i) Join(Unit(TT_SOLDIER, static_cast<SHORT>(x - 6 + 2 * i), 26), army);
    return army;
  }
  BYTE m_ucRace = 0;
};

TEST_F(AITacticsMilitarySkirmish, ABaseArmyOfOneUnitGoesIntoTheFieldArmy) {
  CAIP_Army* base = BaseArmy(1);
  auto* military = Tactic<CSkirmish>(&Player());
  EXPECT_TRUE(military->IsActive());
  EXPECT_EQ(military->m_Timer.m_dwInterval, 1000u);
  military->Think();
  CAIP_Army* field = military->GetStrategicArmy();
  ASSERT_NE(field, nullptr);
  EXPECT_STREQ(field->GetName(), "1.StrategicArmy");
  EXPECT_EQ(field->GetMemberCount(), 1u);
  EXPECT_EQ(base->GetMemberCount(), 0u);
  EXPECT_EQ(field->m_dwArmyFlags, 2u);
  EXPECT_EQ(field->m_dwMoveFlags, kAIMovePath);
  EXPECT_NE(field->m_dwArmyFlags2 & kAIArmy2RemoveEmpty, 0u);
  EXPECT_EQ(field->m_Home.ucKind, kAIRefLead);
  EXPECT_EQ(field->m_nFormation, kAIFormationLoose);
  CAITactics_Army_Strategic1* tactic = AIGetStrategicTactic(&Player());
  ASSERT_NE(tactic, nullptr);
  EXPECT_EQ(tactic->GetArmy(), field);
  EXPECT_EQ(AIGetMilitary(&Player())->GetStrategicArmy(), field);
  // The field tactic keeps wanting units: the next unit goes too, into a
  // supply army of the field army.
  Join(Unit(TT_SOLDIER, 30, 26), base);
  military->Think();
  EXPECT_EQ(base->GetMemberCount(), 0u);
  EXPECT_EQ(military->m_dwStrategicCounter, 1u);
}

TEST_F(AITacticsMilitarySkirmish, AnEmptyBaseArmyIsNeverTouched) {
  BaseArmy(0);
  auto* military = Tactic<CSkirmish>(&Player());
  military->Think();
  EXPECT_EQ(military->GetStrategicArmy(), nullptr);
  EXPECT_EQ(military->m_dwStrategicCounter, 0u);
  EXPECT_EQ(AIGetStrategicTactic(&Player()), nullptr);
}

TEST_F(AITacticsMilitarySkirmish, AfterTheFieldArmyIsDestroyedTheNextOneCarriesCounterTwo) {
  CAIP_Army* base = BaseArmy(1);
  auto* military = Tactic<CSkirmish>(&Player());
  military->Think();
  CAIP_Army* first = military->GetStrategicArmy();
  ASSERT_NE(first, nullptr);
  AIGetMilitary(&Player())->DeleteArmy(first);
  EXPECT_EQ(military->GetStrategicArmy(), nullptr);
  Join(Unit(TT_SOLDIER, 30, 26), base);
  military->Think();
  CAIP_Army* second = military->GetStrategicArmy();
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->GetName(), "2.StrategicArmy");
  EXPECT_EQ(second->GetMemberCount(), 1u);
}

TEST_F(AITacticsMilitarySkirmish, TransferIfReadyNeedsTheCountOrThePowerAndAUnitToMove) {
  CAIP_Army* base = BaseArmy(2);
  auto* military = Tactic<CAITactics_Military>(&Player(), 1000u);
  CAIP_Army* target = Army("Target");
  // Neither the count nor the power: nothing.
  EXPECT_FALSE(military->TransferIfReady(target, base, 3, 1.0e9f, 0));
  EXPECT_EQ(base->GetMemberCount(), 2u);
  // Without a destination: ready, nothing moves.
  EXPECT_TRUE(military->TransferIfReady(nullptr, base, 2, 1.0e9f, 0));
  EXPECT_EQ(base->GetMemberCount(), 2u);
  // Into the empty destination itself.
  EXPECT_TRUE(military->TransferIfReady(target, base, 2, 1.0e9f, 0));
  EXPECT_EQ(target->GetMemberCount(), 2u);
  EXPECT_EQ(base->GetMemberCount(), 0u);
  // An empty source moves nothing, even with the count reached.
  EXPECT_FALSE(military->TransferIfReady(target, base, 0, 0.0f, 0));
  // A destination with members gets a new supply army.
  Join(Unit(TT_SOLDIER, 40, 26), base);
  EXPECT_TRUE(military->TransferIfReady(target, base, 1, 1.0e9f, 0));
  EXPECT_EQ(target->GetMemberCount(), 2u);
  EXPECT_EQ(target->GetSupplyArmies().count, 1u);
}

TEST_F(AITacticsMilitarySkirmish, ReinforceMovesAWeakBaseArmyEveryPeriod) {
  CAIP_Army* base = BaseArmy(1);
  auto* military = Tactic<CAITactics_Military>(&Player(), 1000u);
  CAIP_Army* target = Army("Target");
  Join(Unit(TT_SOLDIER, 60, 26), target);
  military->m_dwLastReinforceTime = kArmyClock;
  // Below the count and the power, before the period: nothing.
  Advance(19999);
  EXPECT_FALSE(military->Reinforce(target, 3, 1.0e9f, 20000, 0));
  EXPECT_EQ(base->GetMemberCount(), 1u);
  Advance(1);
  EXPECT_TRUE(military->Reinforce(target, 3, 1.0e9f, 20000, 0));
  EXPECT_EQ(base->GetMemberCount(), 0u);
  EXPECT_EQ(target->GetSupplyArmies().count, 1u);
  EXPECT_EQ(military->m_dwLastReinforceTime, kArmyClock + 20000);
  // The count reached moves at once.
  Join(Unit(TT_SOLDIER, 30, 26), base);
  EXPECT_TRUE(military->Reinforce(target, 1, 1.0e9f, 20000, 0));
  EXPECT_EQ(base->GetMemberCount(), 0u);
  // Nothing to move: false, the time stays.
  Advance(40000);
  EXPECT_FALSE(military->Reinforce(target, 0, 0.0f, 20000, 0));
  EXPECT_EQ(military->m_dwLastReinforceTime, kArmyClock + 20000);
}

TEST_F(AITacticsMilitarySkirmish, OnlyRaceTwoDrawsItsWaveCount) {
  CSyncRand* stream = Player().GetRandomStream();
  for (BYTE race : {BYTE(0), BYTE(1), BYTE(2)}) {
    Player().m_ucRace = race;
    const DWORD before = stream != nullptr ? stream->m_dwPointer : 0;
    auto* military = Tactic<CSkirmish>(&Player());
    const DWORD after = stream != nullptr ? stream->m_dwPointer : 0;
    if (race == 2) {
      EXPECT_GE(military->m_dwWaveCount, 6u);
      EXPECT_LE(military->m_dwWaveCount, 12u);
      EXPECT_EQ(military->m_bEnabled, 1);
      EXPECT_EQ(military->m_dwDuration1, static_cast<DWORD>(AIGetSettings(&Player()) != nullptr
                                                                ? AIGetSettings(&Player())->ScaleTime(240000)
                                                                : 240000));
      EXPECT_EQ(military->m_dwDuration2, military->m_dwDuration1);
      EXPECT_EQ(military->m_WaveTimer.m_dwLast, kArmyClock);
    } else {
      EXPECT_EQ(military->m_dwWaveCount, 0u);
      EXPECT_EQ(military->m_bEnabled, 0);
      EXPECT_EQ(military->m_dwDuration1, 0u);
      EXPECT_EQ(after, before) << int(race);
    }
  }
}

TEST_F(AITacticsMilitarySkirmish, TheRecordReadsBackAndRefusesAWaveCountAbove12) {
  Player().m_ucRace = 2;
  auto* military = Tactic<CSkirmish>(&Player());
  military->m_dwStrategicCounter = 4;
  military->m_dwSpare = 9;
  military->m_dwLastReinforceTime = 1234;
  std::vector<BYTE> bytes = SaveState(*military);
  ForgetTactic(military);
  const DWORD waves = military->m_dwWaveCount;
  military->Delete();
  CSkirmish* loaded = nullptr;
  ASSERT_EQ(LoadState(bytes, &loaded), 0u);
  EXPECT_EQ(loaded->m_dwWaveCount, waves);
  EXPECT_EQ(loaded->m_dwStrategicCounter, 4u);
  EXPECT_EQ(loaded->m_dwSpare, 9u);
  EXPECT_EQ(loaded->m_dwLastReinforceTime, 1234u);
  EXPECT_EQ(loaded->m_bEnabled, 1);
  EXPECT_EQ(SaveState(*loaded), bytes);
  // The wave count sits before the durations, handles, counter and spare
  // word (24 bytes) at the end.
  const std::size_t at = bytes.size() - 24 - 4;
  ForgetTactic(loaded);
  loaded->Delete();
  for (DWORD count : {12u, 13u}) {
    std::vector<BYTE> mended = bytes;
    for (int i = 0; i < 4; ++i) mended[at + static_cast<std::size_t>(i)] = static_cast<BYTE>(count >> (8 * i));
    CSkirmish* read = nullptr;
    EXPECT_EQ(LoadState(mended, &read), count > 12 ? XXX_E_BADFORMAT : 0u) << count;
    if (read != nullptr) {
      EXPECT_EQ(read->m_dwWaveCount, 12u);
      ForgetTactic(read);
      read->Delete();
    }
  }
  std::vector<BYTE> cut(bytes.begin(), bytes.end() - 1);
  CSkirmish* read = nullptr;
  EXPECT_EQ(LoadState(cut, &read), XXX_E_STREAMREAD);
}

// A fighting unit of the player that looks for an army joins the lobby army
// of the own base nearest to it, when the player's slot is an existing
// skirmish computer player (a unit's class byte 1 asks for it) and the
// race tactics that lead the bases' armies are on.
TEST_F(AITacticsMilitarySkirmish, ANewUnitJoinsTheArmyOfTheBaseNearestToIt) {
  CAIP_Base* west = Base(20, 20, 4.0f);
  CAIP_Base* east = Base(60, 20, 4.0f);
  auto* westArmy = dynamic_cast<CAIP_Army*>(west->GetLobbyArmy());
  auto* eastArmy = dynamic_cast<CAIP_Army*>(east->GetLobbyArmy());
  ASSERT_NE(westArmy, nullptr);
  ASSERT_NE(eastArmy, nullptr);
  SPlayerRecord& record = g_aPlayerRecords[kArmySlot];
  const SPlayerRecord saved = record;
  const bool tactics = AIRaceTacticsEnabled();
  struct SCase {
    DWORD type;
    DWORD flags;
    bool raceTactics;
    bool joins;
  };
  const SCase cases[] = {
      {kPlayerTypeSkirmishAI, kPlayerFlagExisting, true, true},
      {kPlayerTypeHuman, kPlayerFlagExisting, true, false},
      {kPlayerTypeCampaignAI, kPlayerFlagExisting, true, false},
      {kPlayerTypeSkirmishAI, 0, true, false},
      {kPlayerTypeSkirmishAI, kPlayerFlagExisting, false, false},
  };
  SHORT x = 50;
  for (const SCase& c : cases) {
    record.dwSlotType = c.type;
    record.dwFlags = (saved.dwFlags & ~kPlayerFlagExisting) | c.flags;
    AISetRaceTacticsEnabled(c.raceTactics);
    // The set-up of the new unit looks for its army.
    SAIEntity* unit = Unit(TT_SOLDIER, x, 24);
    x = static_cast<SHORT>(x + 2);
    EXPECT_EQ(ArmyOfUnit(unit), c.joins ? eastArmy : nullptr) << c.type << " " << c.flags << " " << c.raceTactics;
    // Asked again: nothing more to do (in the army already, or refused).
    EXPECT_FALSE(AIGetMilitary(&Player())->FindArmyFor(unit));
    EXPECT_EQ(ArmyOfUnit(unit), c.joins ? eastArmy : nullptr);
  }
  EXPECT_EQ(westArmy->GetMemberCount(), 0u);
  EXPECT_EQ(eastArmy->GetMemberCount(), 1u);
  // A unit that left its base army looks again and comes back.
  record.dwSlotType = kPlayerTypeSkirmishAI;
  record.dwFlags = saved.dwFlags | kPlayerFlagExisting;
  AISetRaceTacticsEnabled(true);
  SAIEntity* near = Unit(TT_SOLDIER, 22, 24);
  EXPECT_EQ(ArmyOfUnit(near), westArmy);
  AIArmyElementOf(near, false)->LeaveArmy();
  EXPECT_TRUE(AIGetMilitary(&Player())->FindArmyFor(near));
  EXPECT_EQ(ArmyOfUnit(near), westArmy);
  AISetRaceTacticsEnabled(tactics);
  record = saved;
}

// A block whose slowest unit cannot move arrives at a base at once when it
// stands there and never (99999) from anywhere else, so that a tower far off
// threatens no base; a moving block arrives after its distance by its speed.
TEST_F(AITacticsMilitarySkirmish, AStaticBlockFarOffNeverArrivesAtABase) {
  CAIP_Base* base = Base(20, 20, 4.0f);
  CAIP_MilitaryEB* tower = EnemyBlock(80, 20);
  CAIP_MilitaryEB* walking = EnemyBlock(60, 20);
  CAIP_MilitaryEB* guard = OwnBlock(20, 20);
  for (CAIP_MilitaryEB* block : {tower, guard})
    for (_VElement* node = block->GetMembers().head; node != nullptr; node = node->next) {
      SEntity* entity = static_cast<const CAIElementLink*>(node)->m_pElement->GetEntity();
      ASSERT_NE(g_pCAMove, nullptr);
      g_pCAMove->AddSpeed(entity, -g_pCAMove->GetSpeedFactor(entity));
      EXPECT_EQ(g_pCAMove->GetSpeed(entity), 0.0f);
    }
  EXPECT_EQ(tower->GetMinimumHalfSpeed(), 0.0f);
  const std::vector<SAIThreatEntry> table = base->BuildThreatTable(false);
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0].pArmy, guard);
  EXPECT_EQ(table[0].fValue, 0.0f);
  EXPECT_EQ(table[1].pArmy, walking);
  EXPECT_GT(table[1].fValue, 0.0f);
  EXPECT_LT(table[1].fValue, 9999.0f);
  EXPECT_EQ(table[2].pArmy, tower);
  EXPECT_EQ(table[2].fValue, kAIBlockNoSpeed);
}

// The nearest enemy block on the position's world, which the field army's
// attack order goes at: only blocks registered on their map's AI world,
// not hidden ones; a later block at the same distance wins; none: 99999.
TEST_F(AITacticsMilitarySkirmish, TheNearestEnemyBlockOnTheWorldTakesRegisteredBlocksThatAreNotHidden) {
  CAIP_Military* military = AIGetMilitary(&Player());
  float distance = 0.0f;
  EXPECT_EQ(military->NearestEnemyBlockOnWorld(Cell(20, 20), &distance), nullptr);
  EXPECT_EQ(distance, 99999.0f);
  CAIP_MilitaryEB* unregistered = EnemyBlock(22, 20);
  CAIP_MilitaryEB* hidden = EnemyBlock(24, 20);
  CAIP_MilitaryEB* far = EnemyBlock(60, 20);
  CAIP_MilitaryEB* near = EnemyBlock(40, 20);
  CAIP_MilitaryEB* tie = EnemyBlock(20, 40);
  // The map's record gives the map its AI world.
  SEntity* map = game.w.World().MapEntity();
  SAIEntity* record = Player().GetEntityRecord(map);
  ASSERT_NE(record, nullptr);
  record->Bind(&Player(), map);
  record->SetUpElements();
  m_Bound.push_back(map);
  for (CAIP_MilitaryEB* block : {unregistered, hidden, far, near, tie}) {
    CellPos at;
    block->xmGetPos(&at);
    block->m_Center.m_NearestPos = Cell(at.x, at.y);
  }
  for (CAIP_MilitaryEB* block : {hidden, far, near, tie}) {
    block->UpdateGridPosition();
    ASSERT_NE(block->GetGridWorld(), nullptr);
  }
  EXPECT_EQ(unregistered->GetGridWorld(), nullptr);
  hidden->m_dwKindBits |= kAIBlockHiddenUndetected;
  EXPECT_EQ(military->NearestEnemyBlockOnWorld(Cell(20, 20), &distance), tie);
  EXPECT_FLOAT_EQ(distance, near->xmGetDistFromPos(Cell(20, 20)));
  EXPECT_EQ(military->NearestEnemyBlockOnWorld(Cell(58, 20), nullptr), far);
}

}  // namespace
