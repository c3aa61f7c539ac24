// The plane-shift intruder: its activation time, the summoning through a
// cooperative spell, the shift to a raided base once its mana allows, the
// shift home when hurt, the minions it takes in, the counting token, the
// debug line and the saved record.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ai/analysis/AIRaceTables.h"
#include "ai/analysis/AISettings.h"
#include "ai/army/AITacticsCooperativeSpell.h"
#include "ai/army/AITacticsPlaneShift.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/campaign/tests/AICampaignTestSupport.h"
#include "ai/expansion/AIExpansionTactic.h"
#include "core/errors/ResultCodes.h"
#include "gameserver/server/SyncRand.h"

namespace {

using CShift = CAITactics_PlaneShift;

// The race-1 types the intruder names: the intruder (entry 28), its
// minion (29), the cast (63) and its building (47); the caster (14).
constexpr DWORD kShiftIntruder = 272030106;
constexpr DWORD kShiftMinion = 66713976;
constexpr DWORD kShiftCast = 272030094;
constexpr DWORD kShiftBuilding = 61;
constexpr DWORD kShiftCaster = 72;

// Stands in for the game facts the tactic asks for: a test sets the answers and reads back what
// the tactic requested. Everything is static because the facts are plain function pointers, which
// cannot carry a fixture with them. The values therefore outlast a test and have to be cleared
// around each one.
struct SShiftAnswers {
  static inline bool enabled = true;
  // Read with the index operator, so a type that no test has entered answers 0; the same holds for
  // pending and entries.
  static inline std::map<DWORD, DWORD> finished;
  static inline std::map<DWORD, DWORD> pending;
  static inline std::vector<DWORD> produced;
  // One answer for whichever member is asked about.
  static inline bool slotOrder = false;
  // A cast is only written down here. The hero stays where it is and keeps its mana, so a test
  // that wants either changed does it by hand.
  static inline std::vector<std::pair<SHORT, SHORT>> casts;
  static inline std::vector<std::vector<BYTE>> modes;
  // How many times a base is entered in the draw for the next raid; 0 means that it does not
  // qualify.
  static inline std::map<const CAIP_BaseEnemy*, DWORD> entries;
  // Not everything returns to zero: types are enabled by default, so a test has to switch that off
  // to see a cast that is not ready.
  static void Clear() {
    enabled = true;
    finished.clear();
    pending.clear();
    produced.clear();
    slotOrder = false;
    casts.clear();
    modes.clear();
    entries.clear();
  }
  static const SAIPlaneShiftFacts& Facts() {
    // Built once and valid until the program ends, so the reference can be handed out freely. The
    // functions read the static answers at each call, and a changed answer counts from the next
    // think on.
    static const SAIPlaneShiftFacts s_Facts = {
        .pfnTypeEnabled = [](const CAIPlayer*, const SEntityType*) { return enabled; },
        .pfnFinished = [](const CAIPlayer*, const SEntityType* t) { return finished[t->etiIndex.dwUniqueId]; },
        .pfnPending = [](const CAIPlayer*, const SEntityType* t) { return pending[t->etiIndex.dwUniqueId]; },
        .pfnPlanProduction = [](CAIPlayer*, const SEntityType* t) { produced.push_back(t->etiIndex.dwUniqueId); },
        .pfnHasSlotOrder = [](const SEntity*) { return slotOrder; },
        .pfnCastAt = [](CAIPlayer*, SEntity*, const MapPos& pos) { casts.emplace_back(pos.sp.x, pos.sp.y); },
        .pfnUnitMode = [](CAIPlayer*, SEntity*, BYTE a, BYTE b, BYTE c) { modes.push_back({a, b, c}); },
        .pfnRaidEntries = [](const CAIPlayer*, const CAIP_BaseEnemy* base) { return entries[base]; },
        .pfnRaidPosition =
            [](const CAIPlayer*, const CAIP_BaseEnemy* base) {
              MapPos pos;
              // The raid position is the base's own place, so an enemy base at (50, 40) is
              // expected as a cast at (50, 40).
              base->GetMapPos(&pos);
              return pos;
            },
    };
    return s_Facts;
  }
};

// Fixture with a world of its own that knows the five types of the intruder. The tactic runs on a
// real player, army and base list; only the facts behind SShiftAnswers are replaced.
class AIPlaneShift : public AICampaignTest {
 protected:
  void SetUp() override {
    // Goes past AICampaignTest's own SetUp, because the world needs further unit types. The
    // player, its military and its base list are therefore set up below.
    AIServerWorldTest::SetUp();
    // The old world is released first. A plain assignment would build the new one while the old
    // one still exists.
    m_pWorld.reset();
    m_pWorld = std::make_unique<CAITestWorld>(kTestMapSize, [](std::vector<SEntityType>& types) {
      CAITestWorld::AddRecipe(types, {kShiftIntruder, "Raider", eAITestFighter});
      CAITestWorld::AddRecipe(types, {kShiftMinion, "Ling", eAITestFighter});
      CAITestWorld::AddRecipe(types, {kShiftCast, "Shift", eAITestBuilding});
      CAITestWorld::AddRecipe(types, {kShiftBuilding, "Shrine", eAITestBuilding});
      CAITestWorld::AddRecipe(types, {kShiftCaster, "Shaman", eAITestFighter});
    });
    InstallGameMapSide();
    m_pPlayer = &AIGiveTestWorldElement(NewPlayer(kAITestSlot), *m_pWorld, kAIModeSelfDriven);
    m_pPlayer->m_dwClock = kCampaignTestClock;
    m_pPlayer->m_bThinking = 1;
    AIEnsureMilitary(m_pPlayer);
    m_pBases = AINew<CAIP_BaseList>(m_pPlayer, m_pPlayer);
    // A base list the player already has is deleted before the pointer is replaced, so that the
    // tactic looks at the same list the tests fill.
    if (m_pPlayer->m_pBaseList != nullptr) m_pPlayer->m_pBaseList->Delete();
    m_pPlayer->m_pBaseList = m_pBases;
    SShiftAnswers::Clear();
    // Installed after the clearing, so the first question a tactic asks already meets the default
    // answers.
    AISetPlaneShiftFacts(&SShiftAnswers::Facts());
  }
  void TearDown() override {
    // The facts are taken out before the world goes. The answers are cleared too, since entries is
    // keyed by pointers to bases that do not survive the test.
    AISetPlaneShiftFacts(nullptr);
    SShiftAnswers::Clear();
    AICampaignTest::TearDown();
  }
  // An intruder active from the clock on, with its hero at (20, 20) and
  // the main base at (10, 10).
  CShift* Raider(float mana, float hp = 50.0f) {
    // A test that calls this in a loop gets another main base at the same place, so the home stays
    // (10, 10) in every round.
    m_pBases->CreateBase("Main", Pos(10, 10), 0);
    CShift* shift = Keep(AINew<CShift>(&Player(), &Player(), 0u, false));
    m_pHero = Unit(kShiftIntruder, 20, 20);
    m_pHero->pEntity->fMana = mana;
    m_pHero->pEntity->fHp = hp;
    // Putting the hero straight into the army leaves out the summoning; with the state set below,
    // the tactic begins as if the hero had already arrived.
    shift->GetArmy()->AddUnit(m_pHero);
    shift->m_dwState = CShift::kStateRegenerating;
    return shift;
  }
  CAIP_BaseEnemy* Enemy(SHORT x, SHORT y) {
    CAIP_BaseEnemy* base = m_pBases->CreateEnemyBase("Enemy", Pos(x, y));
    // Kept in the order of making. A test that removes a base has to empty this list too, or it
    // would keep a pointer to a deleted base.
    m_Enemies.push_back(base);
    return base;
  }
  // The clock moves before the think. The default step of 3000 ms is longer than the 2000 ms pause
  // after a cast, so a plain call is not held up by an earlier one.
  void Think(CShift* shift, DWORD ms = 3000) {
    Advance(ms);
    shift->Think();
  }
  CAIP_BaseList* m_pBases = nullptr;
  SAIEntity* m_pHero = nullptr;
  std::vector<CAIP_BaseEnemy*> m_Enemies;
};

TEST_F(AIPlaneShift, NothingHappensBeforeTheScaledActivationTime) {
  CAIP_Settings* settings = AIGetSettings(&Player());
  ASSERT_NE(settings, nullptr);
  // The factor has to be set before the tactic is made, since the activation time is scaled on
  // construction: 60000 times 1.5 is 90000.
  settings->m_fTimeFactor = 1.5f;
  Player().m_dwClock = 0;
  CShift* shift = Keep(AINew<CShift>(&Player(), &Player(), 60000u, false));
  EXPECT_EQ(shift->m_dwActivationTime, 90000u);
  // One millisecond early: neither a cooperative spell nor a planned production may appear.
  Player().m_dwClock = 89999;
  shift->Think();
  EXPECT_EQ(shift->GetCooperative(), nullptr);
  EXPECT_TRUE(SShiftAnswers::produced.empty());
  // Due: without a hero the cooperative spell is made.
  Player().m_dwClock = 90000;
  shift->Think();
  ASSERT_NE(shift->GetCooperative(), nullptr);
  // The tactic has made this object itself; it is handed to Keep like the tactics the tests
  // create.
  Keep(shift->GetCooperative());
  // Asking for the hero does not change the state; the tactic stays idle while it has none.
  EXPECT_EQ(shift->m_dwState, CShift::kStateIdle);
  EXPECT_STREQ(shift->GetArmy()->GetName(), "PlaneShiftIntrude");
  ASSERT_NE(shift->GetLings(), nullptr);
  EXPECT_STREQ(shift->GetLings()->GetName(), "Lings");
}

TEST_F(AIPlaneShift, TheDebugLineShowsTheActivationTimeInMinutes) {
  CShift* shift = Keep(AINew<CShift>(&Player(), &Player(), 840000u, false));
  std::string text;
  shift->PrintText(text);
  // Searching backwards from position 0 can match only at the start, so this compares a prefix and
  // leaves the rest of the line open. 840000 ms are 14.0 minutes.
  EXPECT_EQ(text.rfind("PlaneShiftIntruder Time 14.0  Idle at 0, 0 0 (Coop 0) 0 0 (0.0)", 0), 0u) << text;
}

TEST_F(AIPlaneShift, A298ManaHeroStaysHomeAnd299ShiftsOnceReadyAndNotBusy) {
  CShift* shift = Raider(298.0f);
  CAIP_BaseEnemy* enemy = Enemy(50, 40);
  // The base qualifies from the start, so in the first think the mana is all that keeps the hero
  // at home.
  SShiftAnswers::entries[enemy] = 1;
  Think(shift);
  EXPECT_TRUE(SShiftAnswers::casts.empty());
  EXPECT_EQ(shift->m_dwState, CShift::kStateRegenerating);
  // The mode given while regenerating; a raging hero gets 0, 1, 1.
  EXPECT_EQ(SShiftAnswers::modes.back(), (std::vector<BYTE>{0, 2, 0}));
  // The home is the main base; far from it, the army is held back.
  EXPECT_EQ(shift->m_HomePos.sp.x, 10);
  EXPECT_TRUE(shift->GetArmy()->IsHeldBack());
  m_pHero->pEntity->fMana = 299.0f;
  // Not ready: the cast is planned once its building stands.
  SShiftAnswers::enabled = false;
  SShiftAnswers::finished[kShiftBuilding] = 1;
  Think(shift);
  EXPECT_TRUE(SShiftAnswers::casts.empty());
  EXPECT_EQ(SShiftAnswers::produced, std::vector<DWORD>{kShiftCast});
  SShiftAnswers::enabled = true;
  // A member with an order is busy.
  SShiftAnswers::slotOrder = true;
  Think(shift);
  EXPECT_TRUE(SShiftAnswers::casts.empty());
  SShiftAnswers::slotOrder = false;
  // Where one draw leaves the player's random stream.
  const CSyncRand kept = *Player().GetRandomStream();
  (void)Player().Random(1);
  const DWORD afterOne = Player().GetRandomStream()->m_dwPointer;
  *Player().GetRandomStream() = kept;
  Think(shift);
  ASSERT_EQ(SShiftAnswers::casts.size(), 1u);
  EXPECT_EQ(SShiftAnswers::casts[0], (std::pair<SHORT, SHORT>{50, 40}));
  EXPECT_EQ(shift->m_dwState, CShift::kStateRaging);
  EXPECT_EQ(shift->m_hRaidBase.id, enemy->GetHandle().id);
  // The hit points at the time of the cast are kept as the measure for how badly the hero is hurt
  // later.
  EXPECT_EQ(shift->m_fArrivalHitPoints, 50.0f);
  // One draw over the one entry.
  EXPECT_EQ(Player().GetRandomStream()->m_dwPointer, afterOne);
  // Within 2000 ms of the cast nothing more happens.
  SShiftAnswers::modes.clear();
  Think(shift, 1999);
  // Not even the mode is given again, so the think ends before it reaches the army.
  EXPECT_TRUE(SShiftAnswers::modes.empty());
}

TEST_F(AIPlaneShift, RagingGoesOnUntilHurtAndLowOnManaThenShiftsHome) {
  // Both conditions are needed. 35 of 50 hit points with 170 mana goes home. 37.5 is three
  // quarters of the arrival value and does not yet count as hurt, and at 30 the hero is hurt but
  // 175 mana is too much to leave.
  const struct {
    float hp, mana;
    bool home;
  } cases[] = {{40.0f, 100.0f, false}, {35.0f, 170.0f, true}, {37.5f, 100.0f, false}, {30.0f, 175.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hp);
    // The case that goes home leaves a cast behind, which would be counted again in the next
    // round.
    SShiftAnswers::casts.clear();
    CShift* shift = Raider(400.0f);
    CAIP_BaseEnemy* enemy = Enemy(50, 40);
    // The raid is set up by hand, without a cast. The arrival value of 50 is what the hit points
    // of each case are measured against.
    shift->m_dwState = CShift::kStateRaging;
    shift->m_hRaidBase = enemy->GetHandle();
    shift->m_fArrivalHitPoints = 50.0f;
    m_pHero->pEntity->fHp = c.hp;
    m_pHero->pEntity->fMana = c.mana;
    Think(shift);
    // The mode for raging is given in each case, also in the think that then sends the hero home.
    EXPECT_EQ(SShiftAnswers::modes.back(), (std::vector<BYTE>{0, 1, 1}));
    EXPECT_EQ(shift->GetArmy()->m_Target.ucKind, kAIRefObject6);
    EXPECT_EQ(shift->m_dwState, c.home ? CShift::kStateRegenerating : CShift::kStateRaging);
    EXPECT_EQ(SShiftAnswers::casts.size(), c.home ? 1u : 0u);
    if (c.home) {
      EXPECT_EQ(SShiftAnswers::casts[0], (std::pair<SHORT, SHORT>{10, 10}));
    }
    // Each round makes a tactic of its own, so this one goes before the next hero is set up.
    shift->Delete();
  }
}

TEST_F(AIPlaneShift, ARaidWhoseBaseLapsedShiftsHomeAtOnce) {
  CShift* shift = Raider(400.0f);
  CAIP_BaseEnemy* enemy = Enemy(50, 40);
  shift->m_dwState = CShift::kStateRaging;
  shift->m_hRaidBase = enemy->GetHandle();
  shift->m_fArrivalHitPoints = 50.0f;
  // The hero has full hit points and 400 mana, so the lost base is the only reason left for going
  // home.
  m_pBases->RemoveEnemyBase(enemy);
  m_Enemies.clear();
  ASSERT_EQ(AIObjectOf(shift->m_hRaidBase), nullptr);
  Think(shift);
  ASSERT_EQ(SShiftAnswers::casts.size(), 1u);
  EXPECT_EQ(SShiftAnswers::casts[0], (std::pair<SHORT, SHORT>{10, 10}));
  EXPECT_EQ(shift->m_dwState, CShift::kStateRegenerating);
}

TEST_F(AIPlaneShift, WithoutAMainBaseTheHeroHasNoHomeToShiftTo) {
  // Made without Raider, which would create the main base this test has to do without.
  CShift* shift = Keep(AINew<CShift>(&Player(), &Player(), 0u, false));
  m_pHero = Unit(kShiftIntruder, 20, 20);
  m_pHero->pEntity->fMana = 100.0f;
  m_pHero->pEntity->fHp = 10.0f;
  shift->GetArmy()->AddUnit(m_pHero);
  ASSERT_EQ(m_pBases->GetMainBase(), nullptr);
  // Hurt and low on mana, and the raided base gone as well: no cast.
  CAIP_BaseEnemy* enemy = Enemy(50, 40);
  shift->m_dwState = CShift::kStateRaging;
  shift->m_hRaidBase = enemy->GetHandle();
  shift->m_fArrivalHitPoints = 50.0f;
  Think(shift);
  EXPECT_TRUE(SShiftAnswers::casts.empty());
  m_pBases->RemoveEnemyBase(enemy);
  m_Enemies.clear();
  Think(shift);
  EXPECT_TRUE(SShiftAnswers::casts.empty());
  // As no cast was possible, the state does not change either; otherwise the tactic would take the
  // hero for one that is back home.
  EXPECT_EQ(shift->m_dwState, CShift::kStateRaging);
}

TEST_F(AIPlaneShift, WithoutAQualifyingBaseTheLastOfTheWalkIsRaidedWithoutADraw) {
  CShift* shift = Raider(400.0f);
  Enemy(50, 40);
  Enemy(55, 20);
  const DWORD before = Player().GetRandomStream()->m_dwPointer;
  // No entries are set, so both bases answer 0 and neither qualifies. The walk ends at the base
  // made last, which is taken as it is.
  EXPECT_EQ(shift->ChooseRaidBase(), m_Enemies.back());
  EXPECT_EQ(Player().GetRandomStream()->m_dwPointer, before);
  // A base passing the owner test is entered twice.
  SShiftAnswers::entries[m_Enemies[0]] = 2;
  SShiftAnswers::entries[m_Enemies[1]] = 1;
  int first = 0;
  // The first base holds two of the three entries, so about 40 of 60 draws should choose it. The
  // wide bounds allow for chance, and staying below 60 shows that the other base is chosen too.
  for (int i = 0; i < 60; ++i) first += shift->ChooseRaidBase() == m_Enemies[0] ? 1 : 0;
  EXPECT_GT(first, 25);
  EXPECT_LT(first, 60);
}

TEST_F(AIPlaneShift, MinionsNearTheHeroOrUnclaimedJoinTheLings) {
  CShift* shift = Raider(100.0f);
  CAIP_Army* lings = shift->GetLings();
  // The four units cover the rule: a minion 2 cells from the hero, a distant one in another army,
  // a distant one in none, and a near unit of another type.
  SAIEntity* near = Unit(kShiftMinion, 22, 20);
  SAIEntity* claimed = Unit(kShiftMinion, 60, 60);
  SAIEntity* free = Unit(kShiftMinion, 61, 60);
  SAIEntity* other = Unit(kCampaignTestSwordsman, 21, 20);
  CAIP_Army* elsewhere = AIGetMilitary(m_pPlayer)->CreateArmy("Elsewhere");
  elsewhere->AddUnit(claimed);
  for (SAIEntity* record : {near, claimed, free, other}) {
    (void)AIArmyElementOf(record, true);
    // The tactic learns of a unit through the player's listeners. The army element is made just
    // before, because it is what records the army a unit joins.
    Player().CallListeners(record);
  }
  EXPECT_EQ(AIArmyElementOf(near, false)->GetUnitArmy(), lings);
  EXPECT_EQ(AIArmyElementOf(claimed, false)->GetUnitArmy(), elsewhere);
  EXPECT_EQ(AIArmyElementOf(free, false)->GetUnitArmy(), lings);
  EXPECT_EQ(AIArmyElementOf(other, false)->GetUnitArmy(), nullptr);
  // One mode for each minion taken in, and none for the two units left alone.
  EXPECT_EQ(SShiftAnswers::modes.size(), 2u);
}

TEST_F(AIPlaneShift, TheTokenRaisesBothCountersOnceAndTheDeletedTacticLowersThem) {
  // The expansion tactic has to exist before the token is acquired, since one of the two counters
  // belongs to it.
  auto* expansion = Keep(AINew<CAITactics_SkirmishExpand1>(&Player(), &Player()));
  CAIP_Military* military = AIGetMilitary(m_pPlayer);
  const DWORD disabled = expansion->m_dwDisabled;
  const DWORD attack = military->m_dwAttackWord;
  CShift* shift = AINew<CShift>(&Player(), &Player(), 0u, true);
  // 6 is the flags 2 and 4 together, one for each counter.
  EXPECT_EQ(shift->m_Token.GetFlags(), 6u);
  EXPECT_EQ(expansion->m_dwDisabled, disabled + 1);
  EXPECT_EQ(military->m_dwAttackWord, attack + 1);
  // A second acquire while held changes nothing.
  shift->m_Token.Acquire(&Player(), 6);
  EXPECT_EQ(military->m_dwAttackWord, attack + 1);
  // Saved and loaded: the counters are not raised again.
  const std::vector<BYTE> bytes = SaveState(*shift);
  shift->Delete();
  EXPECT_EQ(expansion->m_dwDisabled, disabled);
  EXPECT_EQ(military->m_dwAttackWord, attack);
  // Deleting the tactic has lowered both counters, so they are raised by hand to the values they
  // had when it was saved. Loading must leave them there, and deleting the loaded tactic must
  // bring them back to the start; a second raise on loading would leave them one too high.
  expansion->m_dwDisabled = disabled + 1;
  military->m_dwAttackWord = attack + 1;
  CShift* loaded = nullptr;
  ASSERT_EQ(LoadState(bytes, &loaded), 0u);
  EXPECT_EQ(loaded->m_Token.GetFlags(), 6u);
  EXPECT_EQ(military->m_dwAttackWord, attack + 1);
  loaded->Delete();
  EXPECT_EQ(expansion->m_dwDisabled, disabled);
  EXPECT_EQ(military->m_dwAttackWord, attack);
}

// Saved while raging and read back, the raid goes on as the uninterrupted
// one: the same casts at the same times.
TEST_F(AIPlaneShift, ARaidSavedWhileRagingContinuesAsTheUninterruptedOne) {
  CShift* shift = Raider(400.0f);
  CAIP_BaseEnemy* enemy = Enemy(50, 40);
  SShiftAnswers::entries[enemy] = 1;
  Think(shift);
  ASSERT_EQ(shift->m_dwState, CShift::kStateRaging);
  const std::vector<BYTE> bytes = SaveState(*shift);
  const DWORD clock = Player().m_dwClock;
  const CSyncRand kept = *Player().GetRandomStream();
  // Eight thinks, 1500 ms apart, with the time and place of each cast. Counted from the first
  // cast, the hurt hero is due home at 4500 ms and, healed, due back at the enemy at 9000; the
  // thinks 1500 ms after a cast fall into the 2000 ms pause.
  const auto run = [&](CShift* tactic) {
    std::vector<std::pair<DWORD, std::pair<SHORT, SHORT>>> casts;
    SShiftAnswers::casts.clear();
    for (int i = 0; i < 8; ++i) {
      // Hurt on the third think, healed and full of mana on the sixth.
      if (i == 2) m_pHero->pEntity->fHp = 20.0f, m_pHero->pEntity->fMana = 100.0f;
      if (i == 5) m_pHero->pEntity->fHp = 50.0f, m_pHero->pEntity->fMana = 400.0f;
      const size_t before = SShiftAnswers::casts.size();
      Think(tactic, 1500);
      if (SShiftAnswers::casts.size() != before) casts.emplace_back(Player().m_dwClock, SShiftAnswers::casts.back());
    }
    return casts;
  };
  const auto uninterrupted = run(shift);
  ASSERT_GE(uninterrupted.size(), 2u);
  shift->Delete();
  // The clock, the random stream and the hero's values go back to where they were at the save. A
  // difference left in any of them could change the second run without the record being at fault.
  Player().m_dwClock = clock;
  *Player().GetRandomStream() = kept;
  m_pHero->pEntity->fHp = 50.0f;
  m_pHero->pEntity->fMana = 400.0f;
  CShift* loaded = nullptr;
  ASSERT_EQ(LoadState(bytes, &loaded), 0u);
  Keep(loaded);
  // The loaded tactic has to find the same hero again, since the run changes that unit's hit
  // points and mana.
  ASSERT_EQ(loaded->GetIntruder(), m_pHero->pEntity);
  EXPECT_EQ(run(loaded), uninterrupted);
}

TEST_F(AIPlaneShift, TheRecordRefusesABadStateOrTokenFlag) {
  CShift* shift = Raider(100.0f);
  shift->m_dwState = CShift::kStateRaging;
  // Set by hand to a value of its own, so that it can be recognised after loading.
  shift->m_dwLastCast = 1234;
  const std::vector<BYTE> bytes = SaveState(*shift);
  shift->Delete();
  CShift* loaded = nullptr;
  ASSERT_EQ(LoadState(bytes, &loaded), 0u);
  EXPECT_EQ(loaded->m_dwState, CShift::kStateRaging);
  EXPECT_EQ(loaded->m_dwLastCast, 1234u);
  // The tactic has not thought yet, so no home was taken from the main base and the record holds
  // zeros.
  EXPECT_EQ(loaded->m_HomePos.sp.x, 0);
  loaded->Delete();
  // From the end: check (4), home distance (4), home (28), arrival hit
  // points (4), link (1), token (4), raid position (28), three ids (12),
  // state (4).
  const size_t token = bytes.size() - 4 - 4 - 28 - 4 - 1 - 4;
  // The token starts 45 bytes before the end and the state another 44 before it, which is 89 from
  // the end.
  const size_t state = token - 28 - 12 - 4;
  const auto patch = [&](size_t at, BYTE value) {
    std::vector<BYTE> changed = bytes;
    // Only the first of the field's four bytes changes. It is the lowest one, and the others are
    // already zero for these small values, so the field reads as exactly the number given.
    changed[at] = value;
    return changed;
  };
  // States up to 2 are accepted. A token may hold 2, 4 or both; 1, 3 and 7 contain the unknown
  // flag 1, and 8 lies above them. The last record stops 3 bytes before the end of the raid
  // position, so it fails for want of bytes and not for a bad value.
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
    DWORD code;
  } cases[] = {
      {"state 2", patch(state, 2), 0},
      {"state 3", patch(state, 3), XXX_E_BADFORMAT},
      {"token 2", patch(token, 2), 0},
      {"token 4", patch(token, 4), 0},
      {"token 6", patch(token, 6), 0},
      {"token 1", patch(token, 1), XXX_E_BADFORMAT},
      {"token 3", patch(token, 3), XXX_E_BADFORMAT},
      {"token 7", patch(token, 7), XXX_E_BADFORMAT},
      {"token 8", patch(token, 8), XXX_E_BADFORMAT},
      {"ends in the raid position", std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(token - 3)),
       XXX_E_STREAMREAD},
  };
  for (const auto& c : cases) {
    CShift* read = nullptr;
    EXPECT_EQ(LoadState(c.bytes, &read), c.code) << c.what;
    // Accepted records leave a live tactic, which is deleted before the next case is loaded.
    if (read != nullptr) read->Delete();
  }
}

}  // namespace
