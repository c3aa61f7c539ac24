// The campaign attack waves: the delay, the launch of an incomplete wave
// at the headroom limit, the chosen list, the rising resource target, the
// goal text and a saved wave that goes on as the uninterrupted one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/campaign/AICampaignAttack.h"
#include "ai/campaign/AICampaignGuard.h"
#include "ai/campaign/tests/AICampaignTestSupport.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/SyncRand.h"

namespace {

using CAttack = CAITactics_Campaign_AttackArmy;
using CPatrol = CAITactics_Campaign_ArmyPatrol;

// Common ground for the attack tests: three waypoint lists to fill before Attack is called, and
// helpers that gather units, move the clock and tell from a unit's army whether its wave has left.
class AICampaignAttack : public AICampaignTest {
 protected:
  void SetUp() override {
    AICampaignTest::SetUp();
    // The player records are global, so the two headroom values that Headroom overwrites are kept
    // here and put back in TearDown for the tests that follow.
    SPlayerRecord& record = g_aPlayerRecords[kAITestSlot];
    m_lKeptProvided = record.aiHeadroomProvided[0];
    m_lKeptUsed = record.aiHeadroomUsed[0];
  }
  void TearDown() override {
    SPlayerRecord& record = g_aPlayerRecords[kAITestSlot];
    record.aiHeadroomProvided[0] = m_lKeptProvided;
    record.aiHeadroomUsed[0] = m_lKeptUsed;
    for (CAIChain& list : m_Lists) list.DeleteAll();
    AICampaignTest::TearDown();
  }
  void Headroom(LONG provided, LONG used) {
    g_aPlayerRecords[kAITestSlot].aiHeadroomProvided[0] = provided;
    g_aPlayerRecords[kAITestSlot].aiHeadroomUsed[0] = used;
  }
  // An attack gathering at (30, 30) with the lists filled so far.
  CAttack* Attack(DWORD delaySeconds, CAIArmyComposition* composition, float increment = 0.0f) {
    // The order points to this local place, so that pointer is good only while the attack is being
    // constructed.
    CAILocation place = Place(30, 30, 0.0f);
    CAttack::SOrder order;
    order.pLocation = &place;
    // All three lists are handed over, the empty ones too; a test decides which count by what it
    // adds beforehand.
    for (int i = 0; i < 3; ++i) order.apLists[i] = &m_Lists[i];
    order.dwDelaySeconds = delaySeconds;
    order.pComposition = composition;
    order.fResourceIncrement = increment;
    return Keep(AINew<CAttack>(&Player(), &Player(), order));
  }
  // The target is what the tests read back as m_fResourceTarget; a launch raises it by the
  // attack's increment.
  CAIArmyComposition* Composition(float target) {
    return AINew<CAIArmyComposition>(&Player(), &Player(), 1.0f, target, nullptr, 0, 0);
  }
  // The wave's gathering army gets n units.
  std::vector<SAIEntity*> Gather(CAttack* attack, int n) {
    std::vector<SAIEntity*> units;
    // There is no gathering army before the attack's first think, so a test has to call Think
    // before Gather.
    CAIP_Army* army = attack->GetDefend()->GetArmy();
    for (int i = 0; i < n; ++i) {
      // Units stand in a row from the gathering point: three of them take (30, 31), (31, 31) and
      // (32, 31).
      SAIEntity* unit = Unit(kCampaignTestSwordsman, static_cast<SHORT>(30 + i), 31);
      AIArmyElementOf(unit, true)->JoinArmy(army);
      units.push_back(unit);
    }
    return units;
  }
  static CAIP_Army* ArmyOf(SAIEntity* unit) {
    CAIE_Army* element = AIArmyElementOf(unit, false);
    return element != nullptr ? dynamic_cast<CAIP_Army*>(element->GetUnitArmy()) : nullptr;
  }
  // Null as long as the unit's army follows another order, such as the gathering army's defence,
  // so the tests take a non-null result as the sign of a launch.
  static CPatrol* PatrolOf(SAIEntity* unit) {
    CAIP_Army* army = ArmyOf(unit);
    return army != nullptr ? dynamic_cast<CPatrol*>(army->GetOrder()) : nullptr;
  }
  void Think(CAttack* attack, DWORD ms) {
    // The clock moves first, so the attack thinks at the new time. With 0 ms it thinks at the
    // present one.
    Advance(ms);
    attack->Think();
  }

  CAIChain m_Lists[3];
  LONG m_lKeptProvided = 0;
  LONG m_lKeptUsed = 0;
};

TEST_F(AICampaignAttack, ACompleteWaveGoesSixtySecondsAfterItsStartAsAKamikazePatrol) {
  m_Lists[0].AddTail(Waypoint(50, 30, 0.0f));
  CAIArmyComposition* composition = Composition(100.0f);
  CAttack* attack = Attack(60, composition, 25.0f);
  const DWORD start = Player().m_dwClock;
  EXPECT_EQ(attack->m_dwWaveStart, start);
  EXPECT_EQ(attack->m_dwWaveDelay, 60000u);
  // The first think moves the attack from the start state to gathering and makes the defending
  // army, without any time passing.
  Think(attack, 0);
  ASSERT_EQ(attack->m_dwState, CAttack::kStateGathering);
  ASSERT_NE(attack->GetDefend(), nullptr);
  EXPECT_EQ(attack->GetDefend()->m_dwFlags, CAttack::kDefendFlags);
  EXPECT_EQ(std::string(attack->GetDefend()->GetArmy()->GetName()),
            std::string(Player().GetPlayerName()) + " Campaign AttackArmy");
  EXPECT_EQ(attack->m_Location.GetRadius(), 0.0f);
  std::vector<SAIEntity*> units = Gather(attack, 2);
  // With the army already complete, the delay alone can hold the wave back in the next steps.
  ASSERT_TRUE(composition->IsCompleteAndTogether());
  // 60000 - 59999 leaves 1 ms, the last moment at which the wave must still wait; the single
  // millisecond below brings the launch.
  Think(attack, 59999);
  EXPECT_EQ(attack->GetWaveDelayLeft(), 1u);
  EXPECT_EQ(attack->m_bLaunched, 0);
  EXPECT_EQ(PatrolOf(units[0]), nullptr);
  Think(attack, 1);
  // Launched: the units belong to a kamikaze patrol on the chosen list,
  // the next wave starts now, with a larger army asked for.
  CPatrol* patrol = PatrolOf(units[0]);
  ASSERT_NE(patrol, nullptr);
  Keep(patrol);
  EXPECT_EQ(PatrolOf(units[1]), patrol);
  EXPECT_EQ(patrol->m_lFixedList, 0);
  EXPECT_EQ(patrol->m_bKamikazeAfterPatrol, 1);
  EXPECT_EQ(patrol->m_dwFlags, CAttack::kPatrolFlags);
  // The composition stays with the attack for the next wave and does not go with the patrol.
  EXPECT_EQ(patrol->GetComposition(), nullptr);
  EXPECT_EQ(patrol->m_lListCount, 1);
  EXPECT_EQ(patrol->GetArmy()->m_bAggression, ArmyOf(units[1])->m_bAggression);
  EXPECT_EQ(attack->m_dwState, CAttack::kStateStartWave);
  // The next delay counts from the launch, not from the end of the patrol.
  EXPECT_EQ(attack->m_dwWaveStart, start + 60000);
  EXPECT_EQ(attack->GetDefend(), nullptr);
  EXPECT_EQ(composition->m_fResourceTarget, 125.0f);
  EXPECT_FALSE(composition->IsRegistered());
  // The next wave: a new gathering army, the target rising again.
  Think(attack, 3000);
  ASSERT_NE(attack->GetDefend(), nullptr);
  Gather(attack, 1);
  // This think comes 3000 + 60000 ms after the second wave's start, past its delay, so the target
  // goes from 125 to 150.
  Think(attack, 60000);
  EXPECT_EQ(composition->m_fResourceTarget, 150.0f);
}

// The cases fix both edges of the limit: with 181 provided, 5 left (181 - 176) launches and 6 left
// does not, while 5 left of only 180 does not either. Using more than is provided (200 - 210)
// counts as nothing left, and one planned unit is enough to hold the wave.
TEST_F(AICampaignAttack, AnIncompleteWaveGoesAtTheHeadroomLimitWithNothingPending) {
  m_Lists[0].AddTail(Waypoint(50, 30, 0.0f));
  struct SCase {
    const char* name;
    LONG provided;
    LONG used;
    DWORD planned;
    bool launches;
  } cases[] = {
      {"5 left of 181", 181, 176, 0, true},   {"6 left of 181", 181, 175, 0, false},
      {"5 left of 180", 180, 175, 0, false},  {"none left of 200", 200, 210, 0, true},
      {"5 left, one planned", 181, 176, 1, false},
  };
  for (const SCase& c : cases) {
    CAIArmyComposition* composition = Composition(100.0f);
    // No delay, so only the missing units and the headroom decide.
    CAttack* attack = Attack(0, composition);
    Think(attack, 0);
    std::vector<SAIEntity*> units = Gather(attack, 1);
    // The composition wants five of the unit's type.
    SAICompositionEntry entry;
    entry.type.Set(units[0]->pEntity->pType);
    // Five wanted and one gathered keeps the wave incomplete in each case.
    entry.lNumber = 5;
    composition->m_Queue.entries.push_back(entry);
    composition->m_Queue.dwPlanned = c.planned;
    ASSERT_FALSE(composition->IsCompleteAndTogether()) << c.name;
    Headroom(c.provided, c.used);
    // The decision is asked for directly first; the think after it has to act on the same answer.
    EXPECT_EQ(attack->CanLaunch(), c.launches) << c.name;
    Think(attack, 3000);
    EXPECT_EQ(PatrolOf(units[0]) != nullptr, c.launches) << c.name;
    // A launched patrol lives apart from the attack, so both are deleted before the next case sets
    // up its own.
    if (CPatrol* patrol = PatrolOf(units[0])) patrol->Delete();
    attack->Delete();
  }
}

TEST_F(AICampaignAttack, WithOnlyTheFirstListEveryWaveUsesIt) {
  m_Lists[0].AddTail(Waypoint(50, 30, 0.0f));
  CAttack* attack = Attack(0, nullptr);
  // Several waves in a row give a choice that falls on an empty list more than one chance to show.
  for (int wave = 0; wave < 3; ++wave) {
    Think(attack, 3000);
    ASSERT_EQ(attack->m_dwState, CAttack::kStateGathering) << wave;
    EXPECT_EQ(attack->m_lChosenList, 0) << wave;
    std::vector<SAIEntity*> units = Gather(attack, 1);
    // Without a composition the wave counts as complete, and with no delay one unit is enough for
    // it to go at this think.
    Think(attack, 3000);
    CPatrol* patrol = PatrolOf(units[0]);
    ASSERT_NE(patrol, nullptr) << wave;
    EXPECT_EQ(patrol->m_lFixedList, 0);
    patrol->Delete();
  }
}

TEST_F(AICampaignAttack, WithoutCompositionTheTextSaysNoCompositionAndCompleted) {
  m_Lists[0].AddTail(Waypoint(50, 30, 0.0f));
  CAttack* attack = Attack(30, nullptr);
  std::string text;
  attack->PrintGoal(text);
  // No gathering army yet: no text.
  EXPECT_EQ(text, "");
  Think(attack, 0);
  Gather(attack, 2);
  // Sets the army's centre, so that the position in the text is known.
  Centre(attack->GetDefend()->GetArmy(), 30, 31);
  // 10000 ms of the 30 second delay are gone, which gives the "Time 20" expected below.
  Think(attack, 10000);
  attack->PrintGoal(text);
  // Searching backwards from position 0 can match only at the start, so this checks a prefix and
  // leaves open the number that follows "Res ".
  EXPECT_EQ(text.rfind("(Num,2) Pos 30 31, (Completed)Res ", 0), 0u) << text;
  EXPECT_NE(text.find("/0 NoComposition Time 20"), std::string::npos) << text;
}

TEST_F(AICampaignAttack, ASavedWaveGoesAtTheSameTimeWithTheSameList) {
  // Each list gets a waypoint, at x 40, 45 and 50, so there is a real choice for the save to
  // preserve.
  for (int i = 0; i < 3; ++i) m_Lists[i].AddTail(Waypoint(static_cast<SHORT>(40 + 5 * i), 30, 0.0f));
  // A fixed place in the random stream makes each run draw the same numbers; the remainder keeps
  // the index inside the stream.
  Player().GetRandomStream()->m_dwPointer = 17 % Player().GetRandomStream()->m_dwCount;
  CAttack* attack = Attack(20, Composition(50.0f), 10.0f);
  Think(attack, 0);
  std::vector<SAIEntity*> units = Gather(attack, 2);
  // The save comes 6000 ms into a delay of 20000. With a think every 3000 ms after it, the fifth,
  // at 21000, is the first past the delay.
  Think(attack, 6000);
  ASSERT_EQ(attack->m_dwState, CAttack::kStateGathering);
  const LONG chosen = attack->m_lChosenList;
  const std::vector<BYTE> bytes = SaveState(*attack);
  // The clock and a copy of the random stream belong to the save point: both runs have to start
  // from the same values to be comparable.
  const DWORD clock = Player().m_dwClock;
  const CSyncRand kept = *Player().GetRandomStream();
  // The uninterrupted wave.
  DWORD launchedAt = 0;
  // At most ten thinks, so a wave that never goes ends the loop with 0 and fails the assertion
  // instead of hanging.
  for (int i = 0; i < 10 && launchedAt == 0; ++i) {
    Think(attack, 3000);
    if (PatrolOf(units[0]) != nullptr) launchedAt = Player().m_dwClock;
  }
  ASSERT_NE(launchedAt, 0u);
  CPatrol* first = PatrolOf(units[0]);
  EXPECT_EQ(first->m_lFixedList, chosen);
  // Back to the save: the units to the gathering army again.
  CAIP_Army* gathering = AIGetMilitary(m_pPlayer)->CreateTacticArmy("Again");
  // The units change over before the patrol and the attack are deleted, so they already belong to
  // the army that the loaded attack will be given.
  for (SAIEntity* unit : units) AIArmyElementOf(unit, false)->JoinArmy(gathering);
  first->Delete();
  attack->Delete();
  // The wave start is saved as a clock value. Without turning the clock back the delay would seem
  // to be over at once and the launch times could not match.
  Player().m_dwClock = clock;
  *Player().GetRandomStream() = kept;
  // The defending army's tactic and its army went with the uninterrupted
  // wave: the loaded attack gets them again as the player's save would
  // have read them.
  CAttack* loaded = nullptr;
  ASSERT_EQ(LoadState(bytes, &loaded), 0u);
  Keep(loaded);
  EXPECT_EQ(loaded->m_lChosenList, chosen);
  EXPECT_EQ(loaded->m_dwState, CAttack::kStateGathering);
  ASSERT_NE(loaded->GetComposition(), nullptr);
  EXPECT_EQ(loaded->GetComposition()->m_fResourceTarget, 50.0f);
  CAITactics_Campaign_ArmyDefend::SOrder order;
  order.pLocation = &loaded->m_Location;
  order.dwFlags = CAttack::kDefendFlags | CAITactics_Campaign_ArmyDefend::kFlagStationary;
  auto* defend = AINew<CAITactics_Campaign_ArmyDefend>(&Player(), &Player(), order);
  defend->AttachArmy(gathering);
  // Ties the loaded attack to the new defending tactic; the composition needs the same army to
  // judge whether the wave is complete.
  loaded->m_hDefend = defend->GetHandle();
  loaded->GetComposition()->SetArmy(gathering);
  DWORD loadedAt = 0;
  for (int i = 0; i < 10 && loadedAt == 0; ++i) {
    Think(loaded, 3000);
    if (PatrolOf(units[0]) != nullptr) loadedAt = Player().m_dwClock;
  }
  EXPECT_EQ(loadedAt, launchedAt);
  ASSERT_NE(PatrolOf(units[0]), nullptr);
  Keep(PatrolOf(units[0]));
  EXPECT_EQ(PatrolOf(units[0])->m_lFixedList, chosen);
  // Raised once by the saved increment, 50 + 10, by the launch after loading.
  EXPECT_EQ(loaded->GetComposition()->m_fResourceTarget, 60.0f);
}

TEST_F(AICampaignAttack, ARecordBrokenOffAfterItsCompositionLeavesNoComposition) {
  m_Lists[0].AddTail(Waypoint(50, 30, 0.0f));
  CAttack* attack = Attack(20, Composition(50.0f));
  Think(attack, 0);
  // The handle lets the test ask whether the composition still exists without keeping a pointer to
  // a deleted object.
  const CXxxObjectHandle composition = attack->GetComposition()->GetHandle();
  const std::vector<BYTE> good = SaveState(*attack);
  attack->Delete();
  // The attack takes its composition with it, so anything found under the handle later comes from
  // a load.
  ASSERT_EQ(composition.GetObject(), nullptr);
  CAttack* loaded = nullptr;
  // The last bytes are the continued wave's fields, after the composition.
  EXPECT_EQ(LoadState(std::vector<BYTE>(good.begin(), good.end() - 2), &loaded), XXX_E_STREAMREAD);
  EXPECT_EQ(composition.GetObject(), nullptr);
  // The whole record must still load after the failed attempt.
  ASSERT_EQ(LoadState(good, &loaded), 0u);
  ASSERT_NE(loaded->GetComposition(), nullptr);
  EXPECT_EQ(loaded->GetComposition()->m_fResourceTarget, 50.0f);
  loaded->Delete();
}

TEST_F(AICampaignAttack, ABadAttackRecordIsRefused) {
  m_Lists[0].AddTail(Waypoint(50, 30, 0.0f));
  // Without a composition the record holds just its presence byte. The offsets below count on that
  // and on a single waypoint in the first list.
  CAttack* attack = Attack(20, nullptr);
  Think(attack, 0);
  const std::vector<BYTE> good = SaveState(*attack);
  attack->Delete();
  // From the end: chosen list (4), launch (1), gate started (1) behind the
  // composition's presence byte (1) and the three references (12).
  const std::size_t chosen = good.size() - 6;
  // Before them: the first list (class id, count, one waypoint of 42
  // bytes), the empty areas' chain (8) and the fields: wave start, delay,
  // state, increment, drop, transported, list count, gate (23).
  const std::size_t fields = good.size() - 6 - 1 - 12 - (8 + 42) - 8 - 23;
  // Overwrites the lowest byte first: 3 in four bytes becomes 03 00 00 00, and 0xfffffffe becomes
  // fe ff ff ff.
  auto with = [&](std::size_t at, DWORD value, int width) {
    std::vector<BYTE> bytes = good;
    for (int i = 0; i < width; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<BYTE>(value >> (8 * i));
    return bytes;
  };
  // The state lies 8 bytes into the fields, behind wave start and delay. The list count lies at
  // 18, behind state, increment and two single bytes (8 + 4 + 4 + 1 + 1). A chosen list of -1 is
  // accepted, while -2 and 3 fall just outside the range.
  struct SCase {
    const char* name;
    std::vector<BYTE> bytes;
    DWORD code;
  } cases[] = {
      {"as saved", good, 0},
      {"state 2", with(fields + 8, 2, 4), XXX_E_BADFORMAT},
      {"list count 4", with(fields + 18, 4, 4), XXX_E_BADFORMAT},
      {"chosen list 3", with(chosen, 3, 4), XXX_E_BADFORMAT},
      {"chosen list -2", with(chosen, 0xfffffffeu, 4), XXX_E_BADFORMAT},
      {"chosen list -1", with(chosen, 0xffffffffu, 4), 0},
      {"cut in the tail", std::vector<BYTE>(good.begin(), good.end() - 2), XXX_E_STREAMREAD},
  };
  for (const SCase& c : cases) {
    CAttack* loaded = nullptr;
    EXPECT_EQ(LoadState(c.bytes, &loaded), c.code) << c.name;
    // A record that loads leaves a live attack, which is deleted before the next case.
    if (loaded != nullptr) loaded->Delete();
  }
}

}  // namespace
