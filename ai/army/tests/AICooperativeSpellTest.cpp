// The cooperative spell: the casters it gathers, the buildings it plans
// in their order, the joint cast of three, the summoned unit it takes in,
// the debug line and the saved record.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ai/analysis/AIRaceTables.h"
#include "ai/army/AITacticsCooperativeSpell.h"
#include "ai/campaign/tests/AICampaignTestSupport.h"
#include "core/containers/XxxDArray.h"
#include "core/errors/ResultCodes.h"

namespace {

using CCoop = CAITactics_CooperativeSpell;

// The race-1 types the spell names, which the fixture world lacks: the
// caster (entry 14), the summoned unit (28), the buildings (33, 42, 48,
// 47); the Human caster (entry 27) and the Daravezaz one (24).
constexpr DWORD kCoopCaster = 72;
constexpr DWORD kCoopSummoned = 272030106;
// Array order is build order: index 0 is planned first, and index 3 is the building that must be
// finished before the cast. The ids themselves are not ascending, so they can't be sorted.
constexpr DWORD kCoopChain[4] = {52, 51, 75880914, 61};
constexpr DWORD kCoopHumanCaster = 34;
constexpr DWORD kCoopDarkCaster = 82;

// Stands in for the game's answers. The members are static because the callbacks are lambdas
// without captures and can reach nothing else; the tests therefore share this state, and it has to
// be cleared between them.
struct SCoopAnswers {
  static inline std::map<DWORD, DWORD> owned;
  static inline std::map<DWORD, DWORD> finished;
  static inline std::vector<DWORD> built;
  // One entry for each activation command: how many entities it was given, and the weapon id.
  static inline std::vector<std::pair<size_t, DWORD>> activated;
  static inline std::vector<BYTE> kinds;
  static inline bool casting = false;
  static void Clear() {
    owned.clear();
    finished.clear();
    built.clear();
    activated.clear();
    kinds.clear();
    casting = false;
  }
  // The table is a function static, so the pointer given to AISetCooperativeFacts stays valid
  // after the call. Looking up a type that a test never set adds it to the map with 0, which reads
  // as none owned or none finished.
  static const SAICooperativeFacts& Facts() {
    static const SAICooperativeFacts s_Facts = {
        .pfnOwned = [](const CAIPlayer*, const SEntityType* type) { return owned[type->etiIndex.dwUniqueId]; },
        .pfnFinished = [](const CAIPlayer*, const SEntityType* type) { return finished[type->etiIndex.dwUniqueId]; },
        .pfnPlanBuilding = [](CAIPlayer*, const SEntityType* type) { built.push_back(type->etiIndex.dwUniqueId); },
        .pfnCasting = [](const SEntity*) { return casting; },
        .pfnWeaponId =
            [](const SEntity*, BYTE kind) {
              // The id returned is 7000 plus the kind, so an activation with 7003 proves that kind
              // 3 was asked for and passed on.
              kinds.push_back(kind);
              return DWORD{7000} + kind;
            },
        .pfnActivateWeapon = [](CAIPlayer*, const CEntityRefArray& entities,
                                DWORD weapon) { activated.emplace_back(static_cast<size_t>(entities.GetCount()), weapon); },
    };
    return s_Facts;
  }
};

class AICooperativeSpell : public AICampaignTest {
 protected:
  // Calls AIServerWorldTest::SetUp directly, passing over the campaign fixture's own, because the
  // world is replaced here by one with the extra types. The map side and the player are set up
  // after that, on the new world.
  void SetUp() override {
    AIServerWorldTest::SetUp();
    // Destroys the old world before the new one is built; a plain assignment would have both alive
    // for a moment.
    m_pWorld.reset();
    m_pWorld = std::make_unique<CAITestWorld>(kTestMapSize, [](std::vector<SEntityType>& types) {
      CAITestWorld::AddRecipe(types, {kCoopCaster, "Shaman", eAITestFighter});
      CAITestWorld::AddRecipe(types, {kCoopSummoned, "Raider", eAITestFighter});
      CAITestWorld::AddRecipe(types, {kCoopHumanCaster, "Priest", eAITestFighter});
      CAITestWorld::AddRecipe(types, {kCoopDarkCaster, "Seer", eAITestFighter});
      for (DWORD id : kCoopChain) CAITestWorld::AddRecipe(types, {id, "Shrine", eAITestBuilding});
    });
    InstallGameMapSide();
    m_pPlayer = &AIGiveTestWorldElement(NewPlayer(kAITestSlot), *m_pWorld, kAIModeSelfDriven);
    m_pPlayer->m_dwClock = kCampaignTestClock;
    m_pPlayer->m_bThinking = 1;
    AIEnsureMilitary(m_pPlayer);
    SCoopAnswers::Clear();
    // Comes after Clear, so the first question a tactic asks gets an empty answer and not one left
    // by an earlier test.
    AISetCooperativeFacts(&SCoopAnswers::Facts());
  }
  // The answers are taken out before the base class tears down its objects, so nothing destroyed
  // there can call into them.
  void TearDown() override {
    AISetCooperativeFacts(nullptr);
    SCoopAnswers::Clear();
    AICampaignTest::TearDown();
  }
  CCoop* Coop(DWORD code) { return Keep(AINew<CCoop>(&Player(), &Player(), code)); }
  // Casters in the tactic's army.
  void Casters(CCoop* coop, int n, DWORD type = kCoopCaster) {
    // Casters stand two cells apart from x 20. A second call starts again at 20, so its first unit
    // gets the same cell as the first one of the earlier call.
    for (int i = 0; i < n; ++i) coop->GetArmy()->AddUnit(Unit(type, static_cast<SHORT>(20 + 2 * i), 20));
  }
  // A new unit's event as the player sends it (the unit has its army
  // element by then).
  void NewUnit(SAIEntity* record) {
    (void)AIArmyElementOf(record, true);
    // The event reaches whichever tactics are linked as listeners at this moment; one that hasn't
    // cast yet has no link and would miss it.
    Player().CallListeners(record);
  }
};

TEST_F(AICooperativeSpell, AFreshTacticGathersThreeCastersInItsNamedArmy) {
  CCoop* coop = Coop(0);
  ASSERT_NE(coop->GetArmy(), nullptr);
  EXPECT_STREQ(coop->GetArmy()->GetName(), "CooperativeSpell");
  ASSERT_NE(coop->GetCasterType(), nullptr);
  EXPECT_EQ(coop->GetCasterType()->etiIndex.dwUniqueId, kCoopCaster);
  CAIArmyComposition* composition = coop->GetComposition();
  ASSERT_NE(composition, nullptr);
  EXPECT_EQ(composition->GetArmy(), coop->GetArmy());
  EXPECT_EQ(composition->GetWanted(coop->GetCasterType()), 3);
  EXPECT_EQ(composition->m_Queue.dwOptions, CCoop::kCompositionFlags);
  std::string text;
  coop->PrintText(text);
  // rfind with position 0 can match at the start only, so this is a prefix test and the rest of
  // the line may vary.
  EXPECT_EQ(text.rfind("CAITactics_CooperativeSpell Member 0 cast 0 Completed 0", 0), 0u) << text;
  // The other codes' casters.
  EXPECT_EQ(Coop(1)->GetCasterType()->etiIndex.dwUniqueId, kCoopHumanCaster);
  EXPECT_EQ(Coop(2)->GetCasterType()->etiIndex.dwUniqueId, kCoopDarkCaster);
}

// The cases fit a search from the last step back to the latest one owned. If that step is
// finished, the next is planned; if it is still under way, nothing is. With steps 0 and 1
// finished, type 75880914 is planned. Owning the last step meets the prerequisites at once, even
// unfinished and with none of the earlier ones.
TEST_F(AICooperativeSpell, TheChainPlansTheEarliestMissingStepOnceTheOneBeforeIsFinished) {
  CCoop* coop = Coop(0);
  const struct {
    const char* what;
    std::vector<std::pair<int, int>> state;  // step, owned/finished (1 owned, 2 finished)
    DWORD planned;                            // 0: nothing
    bool met;
  } cases[] = {
      {"nothing", {}, kCoopChain[0], false},
      {"first under way", {{0, 1}}, 0, false},
      {"first finished", {{0, 2}}, kCoopChain[1], false},
      {"second under way", {{0, 2}, {1, 1}}, 0, false},
      {"second finished", {{0, 2}, {1, 2}}, kCoopChain[2], false},
      {"third finished", {{0, 2}, {1, 2}, {2, 2}}, kCoopChain[3], false},
      {"third under way", {{0, 2}, {1, 2}, {2, 1}}, 0, false},
      {"last under way", {{3, 1}}, 0, true},
  };
  for (const auto& c : cases) {
    // Planned buildings pile up in the shared list, so each case starts from an empty one;
    // otherwise the size check of 1 would count earlier cases.
    SCoopAnswers::Clear();
    for (const auto& [step, level] : c.state) {
      SCoopAnswers::owned[kCoopChain[step]] = 1;
      // A finished building is also an owned one, so level 2 fills both maps and level 1 leaves
      // finished at 0.
      if (level == 2) SCoopAnswers::finished[kCoopChain[step]] = 1;
    }
    // The check does the planning itself, so it has to run before the list of planned buildings is
    // examined.
    EXPECT_EQ(coop->CheckPrerequisites(), c.met) << c.what;
    if (c.planned == 0) {
      EXPECT_TRUE(SCoopAnswers::built.empty()) << c.what;
    } else {
      ASSERT_EQ(SCoopAnswers::built.size(), 1u) << c.what;
      EXPECT_EQ(SCoopAnswers::built[0], c.planned) << c.what;
    }
  }
}

TEST_F(AICooperativeSpell, OtherCodesPlanNothingAndStopTheRequestsEveryThink) {
  for (DWORD code : {1u, 2u}) {
    CCoop* coop = Coop(code);
    // Registered by hand first, so that the first Think has something to stop. The later rounds
    // show that the requests stay stopped.
    coop->GetComposition()->Register();
    for (int i = 0; i < 3; ++i) {
      coop->Think();
      EXPECT_FALSE(coop->GetComposition()->IsRegistered()) << code;
    }
    EXPECT_TRUE(SCoopAnswers::built.empty()) << code;
  }
}

TEST_F(AICooperativeSpell, ThreeCastersReleaseTheSpellTogetherOnceTheirBuildingStands) {
  CCoop* coop = Coop(0);
  // Owned but not finished: enough for the prerequisites, not enough for the cast.
  SCoopAnswers::owned[kCoopChain[3]] = 1;
  // Two: complete or not, no cast.
  Casters(coop, 2);
  // Rewrites the entry so that two casters count as a full army. The missing cast after the next
  // Think then shows that the number of casters is checked apart from the composition.
  coop->GetComposition()->m_Queue.SetEntry(coop->GetCasterType(), 0.0f, 0, 0.0f, 2, 2);
  ASSERT_FALSE(coop->GetComposition()->HasMissingUnit());
  coop->Think();
  EXPECT_TRUE(SCoopAnswers::activated.empty());
  EXPECT_TRUE(coop->GetComposition()->IsRegistered());
  // Three, the building under way only: still none.
  Casters(coop, 1);
  coop->Think();
  EXPECT_TRUE(SCoopAnswers::activated.empty());
  // Finished: one command for all three with weapon kind 3.
  SCoopAnswers::finished[kCoopChain[3]] = 1;
  coop->Think();
  ASSERT_EQ(SCoopAnswers::activated.size(), 1u);
  EXPECT_EQ(SCoopAnswers::activated[0].first, 3u);
  // 7000 plus kind 3. A single entry with three entities means one joint command, not one for each
  // caster.
  EXPECT_EQ(SCoopAnswers::activated[0].second, 7003u);
  EXPECT_EQ(coop->m_bCasting, 1);
  // With the spell released, the tactic stops asking for casters and starts listening for the unit
  // it summons.
  EXPECT_FALSE(coop->GetComposition()->IsRegistered());
  EXPECT_TRUE(coop->m_NewUnitLink.IsLinked());
  // While the effect runs the tactic waits.
  SCoopAnswers::casting = true;
  coop->Think();
  EXPECT_EQ(SCoopAnswers::activated.size(), 1u);
  std::string text;
  coop->PrintText(text);
  EXPECT_EQ(text.rfind("CAITactics_CooperativeSpell Member 3 cast 1 Completed 0", 0), 0u) << text;
}

TEST_F(AICooperativeSpell, TheDaravezazCastersUseWeaponKindFour) {
  CCoop* coop = Coop(2);
  Casters(coop, 3, kCoopDarkCaster);
  // Called directly and not through Think, so neither the buildings nor the composition need to be
  // prepared for this code.
  coop->Cast();
  // The weapon is looked up once for the whole group, not once for each caster.
  ASSERT_EQ(SCoopAnswers::kinds.size(), 1u);
  EXPECT_EQ(SCoopAnswers::kinds[0], 4);
  ASSERT_EQ(SCoopAnswers::activated.size(), 1u);
  EXPECT_EQ(SCoopAnswers::activated[0].second, 7004u);
}

TEST_F(AICooperativeSpell, OnlyAFreeSummonedUnitJoinsAndCompletesTheTactic) {
  CCoop* coop = Coop(0);
  SCoopAnswers::owned[kCoopChain[3]] = SCoopAnswers::finished[kCoopChain[3]] = 1;
  Casters(coop, 3);
  // Casting is what links the tactic to the new unit events, so the units have to arrive after
  // this.
  coop->Cast();
  ASSERT_TRUE(coop->m_NewUnitLink.IsLinked());
  // Another type, and the summoned type already in an army: nothing.
  NewUnit(Unit(kCampaignTestSwordsman, 30, 30));
  SAIEntity* held = Unit(kCoopSummoned, 31, 30);
  CAIP_Army* other = AIGetMilitary(m_pPlayer)->CreateArmy("Other");
  // Joined to the other army before its event is sent, so the tactic meets a unit of the right
  // type that is already taken.
  other->AddUnit(held);
  NewUnit(held);
  ASSERT_NE(AIArmyElementOf(held, false), nullptr);
  EXPECT_EQ(AIArmyElementOf(held, false)->GetUnitArmy(), other);
  // Neither event may end the tactic, and the link must survive both so that a later unit can
  // still be noticed.
  EXPECT_FALSE(coop->IsCompleted());
  EXPECT_TRUE(coop->m_NewUnitLink.IsLinked());
  // A free one joins; the link goes and the tactic is done.
  SAIEntity* summoned = Unit(kCoopSummoned, 32, 30);
  NewUnit(summoned);
  ASSERT_NE(AIArmyElementOf(summoned, false), nullptr);
  EXPECT_EQ(AIArmyElementOf(summoned, false)->GetUnitArmy(), coop->GetArmy());
  EXPECT_TRUE(coop->IsCompleted());
  EXPECT_FALSE(coop->m_NewUnitLink.IsLinked());
  // The buildings are finished and no effect is running, so an uncompleted tactic could cast again
  // here; the count must stay where it is. Comparing with the earlier count keeps the check free
  // of how many casts came before.
  const size_t casts = SCoopAnswers::activated.size();
  coop->Think();
  EXPECT_EQ(SCoopAnswers::activated.size(), casts);
}

// Saved while the casters cast and read back, the tactic goes on as the
// uninterrupted one: the same lines and casts through the end of the
// effect, the cast made again and a summoned unit's arrival.
TEST_F(AICooperativeSpell, ATacticSavedWhileItsCastersCastContinuesAsTheUninterruptedOne) {
  CCoop* coop = Coop(0);
  SCoopAnswers::owned[kCoopChain[3]] = SCoopAnswers::finished[kCoopChain[3]] = 1;
  Casters(coop, 3);
  coop->Cast();
  SCoopAnswers::casting = true;
  // Saved while the effect is still running, so the loaded tactic has to know that it has cast and
  // is waiting.
  const std::vector<BYTE> bytes = SaveState(*coop);
  const auto run = [&](CCoop* tactic) {
    std::vector<std::string> lines;
    // Each run counts its casts from 0. Without this, the second run would carry on from the first
    // and its lines could never match.
    SCoopAnswers::activated.clear();
    // Two rounds of waiting, then the effect ends and the third line must show the cast made
    // again. After one more round of waiting, it ends a second time.
    for (bool casting : {true, true, false, true, false}) {
      SCoopAnswers::casting = casting;
      tactic->Think();
      std::string text;
      tactic->PrintText(text);
      lines.push_back(text + " casts " + std::to_string(SCoopAnswers::activated.size()));
    }
    return lines;
  };
  const std::vector<std::string> uninterrupted = run(coop);
  ASSERT_EQ(uninterrupted.size(), 5u);
  EXPECT_EQ(uninterrupted[0].rfind("CAITactics_CooperativeSpell Member 3 cast 1 Completed 0", 0), 0u) << uninterrupted[0];
  // The effect over and no summoned unit come: the casters cast again.
  EXPECT_NE(uninterrupted[2].find(" casts 1"), std::string::npos) << uninterrupted[2];
  // The first tactic is deleted before the load, so it can't react to the same player's events
  // beside the loaded one.
  coop->Delete();
  CCoop* loaded = nullptr;
  ASSERT_EQ(LoadState(bytes, &loaded), 0u);
  Keep(loaded);
  // Compares the text line and the cast count of all five rounds, so a difference in any round
  // shows.
  EXPECT_EQ(run(loaded), uninterrupted);
  // The summoned unit completes the continued one.
  SAIEntity* summoned = Unit(kCoopSummoned, 32, 30);
  NewUnit(summoned);
  EXPECT_TRUE(loaded->IsCompleted());
}

TEST_F(AICooperativeSpell, TheRecordKeepsTheCastAndRefusesABadCodeOrFlag) {
  CCoop* coop = Coop(0);
  SCoopAnswers::owned[kCoopChain[3]] = SCoopAnswers::finished[kCoopChain[3]] = 1;
  Casters(coop, 3);
  coop->Cast();
  const std::vector<BYTE> bytes = SaveState(*coop);
  coop->Delete();
  CCoop* loaded = nullptr;
  ASSERT_EQ(LoadState(bytes, &loaded), 0u);
  Keep(loaded);
  EXPECT_EQ(loaded->m_dwCasterCode, 0u);
  EXPECT_EQ(loaded->m_bCasting, 1);
  EXPECT_EQ(loaded->m_bCompleted, 0);
  // The link byte in the record has to restore the listening too, or a unit summoned after loading
  // would go unnoticed.
  EXPECT_TRUE(loaded->m_NewUnitLink.IsLinked());
  ASSERT_NE(loaded->GetComposition(), nullptr);
  EXPECT_EQ(loaded->GetComposition()->GetWanted(loaded->GetCasterType()), 3);
  // Removed before the altered records are read, so each case loads without an earlier tactic
  // beside it.
  loaded->Delete();
  // From the end: check (4), target (4), home (4), link byte (1),
  // completed (1), casting (1), code (4).
  const size_t code = bytes.size() - 19;
  // Alters one byte in a copy, leaving the saved record intact for the next case. The code was
  // saved as 0, so changing its first byte alone is enough to make it 2 or 3. The check at the end
  // is left as it was, and code 2 still loads.
  const auto patch = [&](size_t at, BYTE value) {
    std::vector<BYTE> changed = bytes;
    changed[at] = value;
    return changed;
  };
  // Code 2 is the highest accepted, and the two flags take 0 or 1. Cutting 10 bytes removes the
  // check, the target and half of the home id, so reading runs out in the middle of a field and
  // gives the stream error, not the format one.
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
    DWORD code;
  } cases[] = {
      {"code 2", patch(code, 2), 0},
      {"code 3", patch(code, 3), XXX_E_BADFORMAT},
      {"casting 2", patch(code + 4, 2), XXX_E_BADFORMAT},
      {"completed 2", patch(code + 5, 2), XXX_E_BADFORMAT},
      {"ends in the home id", std::vector<BYTE>(bytes.begin(), bytes.end() - 10), XXX_E_STREAMREAD},
  };
  for (const auto& c : cases) {
    CCoop* read = nullptr;
    EXPECT_EQ(LoadState(c.bytes, &read), c.code) << c.what;
    // A refused load may leave the pointer null, so it is tested before the delete; it is set to
    // null anew in each round.
    if (read != nullptr) read->Delete();
  }
}

}  // namespace
