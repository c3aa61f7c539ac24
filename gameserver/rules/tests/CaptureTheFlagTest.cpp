/*
 * Exercises the capture-the-flag rule CGSCTF in a small test world, from the countdown through
 * pick-up, drop, return and scoring to the result and the saved record. Many tests place poles,
 * call Start, add units and then run either the whole Think or one step such as FlagStep,
 * PickUpFlag or ReturnFlag on the fixture's own rule. Others use the rule that the server owns,
 * reached through server frames, the start functions or garrison admissions. Player records,
 * attribute controllers and the random stream are globals, so a test changes them before the step
 * that reads them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/rules/GameRules.h"
#include "gameserver/rules/tests/RulesTestWorld.h"
#include "gameserver/server/SyncRand.h"
#include "triggers/tests/TriggerPresentationTestSupport.h"
#include "world/attributes/garrison/GarrisonTarget.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/EntityItemRegistry.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"

namespace {

// A garrison controller that keeps one entity in one host.
class CCTFTestGarrison : public CAGarrison {
 public:
  CCTFTestGarrison(AttributeContainer* container, SEntity* guest, SEntity* host)
      : CAGarrison(container), m_pGuest(guest), m_pHost(host) {}
  SEntity* GetHost(const SEntity* entity) const override { return entity == m_pGuest ? m_pHost : nullptr; }
  // A null host asks whether the entity is in any host at all. The guest with null or with m_pHost
  // gives true, the guest with another host gives false, and any other entity gives false.
  bool IsGarrisonedIn(const SEntity* entity, const SEntity* host) const override {
    return entity == m_pGuest && (host == nullptr || host == m_pHost);
  }
  // Neither pointer is owned; both entities must outlive the controller.
  SEntity* m_pGuest;
  SEntity* m_pHost;
};

// Any id but kCTFForceText0 gives "Blue", which is enough for the two forces a game can form.
const char* CTFTestText(int id) { return id == kCTFForceText0 ? "Red" : "Blue"; }

// Builds a fresh world, grid and rule for each test and puts the globals it replaces back
// afterwards. A test that needs other start values or fewer active players changes params or
// g_aPlayerRecords before calling Start, because SwitchOn receives params there and the forces are
// formed when play begins.
class CaptureTheFlagTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureShapeTable(); }
  CaptureTheFlagTest() {
    InstallGameMapSide();
    access = std::make_unique<CRulesTestWorldAccess>();
    w.Main()->MakeCurrent();
    GetEntityItemRegistry().Reset();
    // The carrier and host triggers are given with AddItemTrigger from these two entity types, so
    // both types need an EntityItemType before any test adds one.
    for (WORD t : {TT_GOLDMINE, TT_FLYER}) {
      w.World().Type(t).EntityItemType = std::make_unique<EntityItemType>();
      w.World().Type(t).EntityItemType->SettleType = 3;
    }
    params = RulesTestCTFParams();
    // The text function is a global shared with every other test in the program, so the old
    // pointer is kept here for the destructor to restore.
    m_pfnKeptText = g_pfnCTFUIText;
    g_pfnCTFUIText = &CTFTestText;
  }
  // Undoes the constructor's work while w is still alive: members are destroyed only after this
  // body ends, so the world's types can still be reached here.
  ~CaptureTheFlagTest() override {
    g_pfnCTFUIText = m_pfnKeptText;
    access.reset();
    for (WORD t : {TT_GOLDMINE, TT_FLYER}) w.World().Type(t).EntityItemType.reset();
    RemoveGameMapSide();
  }
  SEntity* Place(WORD type, SHORT x, SHORT y, BYTE owner) {
    SEntity* e = w.World().Manager().CreateEntityAt(1, w.World().MapEntity(), CellPos{x, y, 0}, type, owner, nullptr,
                                                    0, nullptr, 0.0f);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
    // cannot be used in a function that returns a pointer.
    EXPECT_NE(e, nullptr);
    return e;
  }
  // Sets the server clock directly, without running a frame. It may also go backwards, which the
  // test of the end of the game uses.
  void SetTime(LONG ms) { w.Server()->m_iGameTime = ms; }
  // The rule on and play started at 10 s, with the poles placed first.
  void Start() {
    rule.SwitchOn(params);
    // With the default preparation of 10 s, play begins once 9000 ms are reached, so one Think at
    // 9009 ms is enough to leave the countdown. Poles have to stand by then, since this Think
    // gives them their flags.
    SetTime(9009);
    // Throughout these tests the grid is refreshed before each direct call of Think, FlagStep or
    // FindToucher, after units were placed or the clock was moved. Keep that order in new tests.
    grid.Refresh();
    rule.Think();
    ASSERT_TRUE(rule.IsRunning());
  }
  // Looks for the trigger itself, not for the flag's ucCarried, so tests can check that the unit
  // and the flag agree.
  bool Carries(const SEntity* e) {
    return g_pCAOnTrigger->FindEntityTrigger(e, TestTypeUniqueId(TT_GOLDMINE)) != nullptr;
  }

  // Declared first, so it is built before the members below and destroyed after them.
  CAttributeTestWorld w;
  CRulesTestGrid grid;
  std::unique_ptr<CRulesTestWorldAccess> access;
  // Separate from the server's m_pCaptureTheFlag: switching this one on leaves the server's rule
  // off, and server frames do not step it.
  CGSCTF rule;
  SCTFStartParams params;
  PFN_CTFUITEXT m_pfnKeptText = nullptr;
};

TEST_F(CaptureTheFlagTest, PlayStartsInTheFrameThatReaches9000MsAndTheCountdownRunsDown) {
  w.Server()->m_pCaptureTheFlag->SwitchOn(params);
  CGSCTF& live = *w.Server()->m_pCaptureTheFlag;
  LONG startedAt = -1;
  // The limit of 300 frames ends the loop even if play never starts; startedAt then stays -1 and
  // the check after the loop fails.
  for (int frame = 0; frame < 300 && startedAt < 0; ++frame) {
    w.Server()->Think();
    const LONG now = w.Server()->m_iGameTime;
    if (live.IsRunning()) {
      startedAt = now;
      break;
    }
    // Whole seconds are cut off before subtracting: at 2500 ms the countdown shows 10 - 2 - 1 = 7,
    // and in the last second before play it shows 10 - 8 - 1 = 1.
    EXPECT_EQ(live.GetShownSeconds(), 10 - now / 1000 - 1) << now;
    EXPECT_EQ(live.GetShownObjective(), "");
  }
  // Play begins one second before the 10 s of preparation are full, in the first frame at or past
  // 9000 ms.
  EXPECT_EQ(startedAt, 9009);
  // The frame that started play still showed the countdown of preparation;
  // the next shows the game time left and the scores.
  w.Server()->Think();
  // The end time counts from the start of the clock, not of play: 10 s of preparation plus 100 s
  // of game give 110, so at second 9 the display reads 110 - 9 - 1 = 100.
  EXPECT_EQ(live.GetShownSeconds(), 110 - 9 - 1);
  EXPECT_EQ(live.GetShownObjective(), "Red: 0/20\nBlue: 0/20");
}

TEST_F(CaptureTheFlagTest, TheSlotsFormTwoForcesAndEveryPoleGetsAFlag) {
  SEntity* home0 = Place(TT_TOWER, 10, 10, 0);
  SEntity* home2 = Place(TT_TOWER, 10, 30, 2);
  SEntity* home1 = Place(TT_TOWER, 50, 10, 1);
  Start();
  ASSERT_EQ(rule.GetForceCount(), 2);
  CGSCTF::CForce& red = *rule.GetForce(0);
  CGSCTF::CForce& blue = *rule.GetForce(1);
  ASSERT_EQ(red.dwPlayerCount, 2u);
  // Even slots go to the first force and odd slots to the second: of the active slots 0, 1 and 2,
  // red gets 0 and 2 and blue gets 1.
  EXPECT_EQ(red.adwPlayers[0], 0u);
  EXPECT_EQ(red.adwPlayers[1], 2u);
  ASSERT_EQ(blue.dwPlayerCount, 1u);
  EXPECT_EQ(blue.adwPlayers[0], 1u);
  ASSERT_EQ(red.Poles.size(), 2u);
  ASSERT_EQ(red.Flags.size(), 2u);
  ASSERT_EQ(blue.Poles.size(), 1u);
  EXPECT_TRUE(red.Poles[0].Entity.SameEntity(home0->Id));
  EXPECT_TRUE(red.Poles[1].Entity.SameEntity(home2->Id));
  EXPECT_TRUE(blue.Poles[0].Entity.SameEntity(home1->Id));
  for (CGSCTF::CForce* force : {&red, &blue})
    for (std::size_t i = 0; i < force->Flags.size(); ++i) {
      // Flag and pole refer to each other by index within their force, and -1 on either side means
      // that there is none. Both sides have to change together, which is why tests that move a
      // flag by hand write both.
      EXPECT_EQ(force->Flags[i].iPole, static_cast<LONG>(i));
      EXPECT_EQ(force->Poles[i].iFlag, static_cast<LONG>(i));
      SEntity* flag = force->Flags[i].Entity.Resolve();
      ASSERT_NE(flag, nullptr);
      EXPECT_EQ(flag->wTypeIndex, TT_TREE);
      // The flag takes the owner of its own pole, not one owner for the whole force: red's second
      // flag belongs to slot 2.
      EXPECT_EQ(flag->Owner, force->Poles[i].Entity.Resolve()->Owner);
    }
}

TEST_F(CaptureTheFlagTest, PlayersOnlyInSlotsZeroAndTwoFormOneForceAndNothingIsDecided) {
  // Without slot 1 only even slots are left, so no second force is formed.
  g_aPlayerRecords[1].dwFlags &= ~kPlayerFlagActive;
  Place(TT_TOWER, 10, 10, 0);
  params.iWinScore = 1;
  Start();
  ASSERT_EQ(rule.GetForceCount(), 1);
  rule.GetForce(0)->iScore = 50;
  // Both grounds for a decision are met here: a score of 50 against a win score of 1, and 200 s
  // against an end at 110 s. With a single force neither may set a flag.
  SetTime(200000);
  grid.Refresh();
  rule.Think();
  for (int slot : {0, 2}) EXPECT_EQ(g_aPlayerRecords[slot].dwFlags & (kPlayerFlagVictorious | kPlayerFlagDefeated), 0u);
}

TEST_F(CaptureTheFlagTest, PolesOfASideWithoutPlayersBelongToForceZero) {
  g_aPlayerRecords[0].dwFlags &= ~kPlayerFlagActive;
  g_aPlayerRecords[2].dwFlags &= ~kPlayerFlagActive;
  Place(TT_TOWER, 10, 10, 0);
  Place(TT_TOWER, 30, 10, 1);
  Start();
  // A force's index is not the parity of its slots: with slots 0 and 2 inactive, the only player,
  // slot 1, forms force 0. A slot whose side has no force, and slot 12, map to force 0 as well,
  // which is how it comes to hold both poles.
  ASSERT_EQ(rule.GetForceCount(), 1);
  EXPECT_EQ(rule.GetForce(0)->adwPlayers[0], 1u);
  EXPECT_EQ(rule.GetForce(0)->Poles.size(), 2u);
  EXPECT_EQ(rule.ForceOfSlot(0), 0);
  EXPECT_EQ(rule.ForceOfSlot(12), 0);
}

TEST_F(CaptureTheFlagTest, OnlyAMovingUnitOfTheOtherForceOutsideAGarrisonWithoutAFlagTakesOne) {
  Place(TT_TOWER, 20, 20, 1);
  Start();
  CGSCTF::CForce& blue = *rule.GetForce(1);
  ASSERT_EQ(blue.Flags.size(), 1u);
  CGSCTF::CFlag& flag = blue.Flags[0];
  SEntity* own = Place(TT_SOLDIER, 22, 20, 1);
  // Owners 12 and 13 are no player of either force, so units of theirs near the flag must not
  // count as enemies.
  SEntity* neutral = Place(TT_SOLDIER, 20, 22, 12);
  SEntity* nature = Place(TT_SOLDIER, 21, 21, 13);
  SEntity* still = Place(TT_BUILDING, 18, 16, 0);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(neutral, nullptr);
  ASSERT_NE(nature, nullptr);
  ASSERT_NE(still, nullptr);
  grid.Refresh();
  EXPECT_EQ(rule.FindToucher(blue, flag), nullptr);
  // An enemy already carrying, then a garrisoned one.
  SEntity* carrying = Place(TT_SOLDIER, 18, 20, 0);
  g_pCAOnTrigger->AddItemTrigger(carrying, &w.World().Type(TT_GOLDMINE), EntityId(), nullptr, nullptr);
  grid.Refresh();
  EXPECT_EQ(rule.FindToucher(blue, flag), nullptr);
  g_pCAOnTrigger->RemoveTriggerOfId(carrying, TestTypeUniqueId(TT_GOLDMINE));
  CAGarrison* kept = g_pCAGarrison;
  {
    CCTFTestGarrison garrison(w.Main(), carrying, still);
    // The rule reads the garrison controller through the global, so it is swapped only inside this
    // block and put back before garrison is destroyed. An ASSERT between the two would return
    // early and leave the global pointing at a dead object, hence EXPECT.
    g_pCAGarrison = &garrison;
    grid.Refresh();
    EXPECT_EQ(rule.FindToucher(blue, flag), nullptr);
    g_pCAGarrison = kept;
  }
  // Free of all that, it takes the flag off its pole: the capture scores.
  grid.Refresh();
  EXPECT_EQ(rule.FindToucher(blue, flag), carrying);
  grid.Refresh();
  rule.Think();
  EXPECT_EQ(flag.ucCarried, 1);
  EXPECT_TRUE(flag.Carrier.SameEntity(carrying->Id));
  EXPECT_EQ(flag.iPole, -1);
  EXPECT_EQ(blue.Poles[0].iFlag, -1);
  EXPECT_TRUE(Carries(carrying));
  // The capture score of 1 goes to the force of the taker, and only because the flag still stood
  // on its pole.
  EXPECT_EQ(rule.GetForce(0)->iScore, 1);
  EXPECT_EQ(blue.iScore, 0);
}

TEST_F(CaptureTheFlagTest, AFlagTakenFromTheGroundGivesNoCaptureScore) {
  Place(TT_TOWER, 20, 20, 1);
  Start();
  CGSCTF::CForce& blue = *rule.GetForce(1);
  CGSCTF::CFlag& flag = blue.Flags[0];
  // The flag lies on the ground.
  blue.Poles[0].iFlag = -1;
  flag.iPole = -1;
  // Equal to the current time, so the idle time has not run out and the step tests the pick-up,
  // not the return home.
  flag.dwDropTime = 9009;
  SEntity* taker = Place(TT_SOLDIER, 18, 20, 0);
  grid.Refresh();
  rule.FlagStep(blue, flag);
  EXPECT_EQ(flag.ucCarried, 1);
  EXPECT_EQ(rule.GetForce(0)->iScore, 0);
  EXPECT_TRUE(Carries(taker));
}

TEST_F(CaptureTheFlagTest, ACarrierInAHostMovesTheFlagAndScoresOnlyAfterLeaving) {
  Place(TT_TOWER, 10, 10, 0);
  Place(TT_TOWER, 50, 50, 1);
  Start();
  CGSCTF::CForce& blue = *rule.GetForce(1);
  CGSCTF::CFlag& flag = blue.Flags[0];
  SEntity* runner = Place(TT_SOLDIER, 11, 11, 0);
  SEntity* host = Place(TT_SOLDIER, 11, 12, 0);
  // Called directly, so the runner needs no contact with the distant flag at 50, 50. The flag was
  // on its pole, which gives force 0 its first point.
  rule.PickUpFlag(blue, flag, runner);
  ASSERT_EQ(rule.GetForce(0)->iScore, 1);
  SEntity* flagEntity = flag.Entity.Resolve();
  CAGarrison* kept = g_pCAGarrison;
  {
    CCTFTestGarrison garrison(w.Main(), runner, host);
    g_pCAGarrison = &garrison;
    // Next to its own flag, but inside the host: no home run; the flag goes
    // where the host stands.
    grid.Refresh();
    rule.FlagStep(blue, flag);
    g_pCAGarrison = kept;
  }
  EXPECT_EQ(flag.ucCarried, 1);
  // The flag's world position and its map position are both checked, since both have to follow the
  // host.
  EXPECT_EQ(flagEntity->fpPos.x, host->fpPos.x);
  EXPECT_EQ(flagEntity->fpPos.y, host->fpPos.y);
  EXPECT_TRUE(flagEntity->mpPos.Equals(host->mpPos));
  EXPECT_EQ(rule.GetForce(0)->iScore, 1);
  // Out of the host, the carrier brings it home: the flag goes back to its
  // pole and the home run scores.
  grid.Refresh();
  rule.FlagStep(blue, flag);
  EXPECT_EQ(flag.ucCarried, 0);
  EXPECT_EQ(flag.iPole, 0);
  EXPECT_FALSE(Carries(runner));
  // One point for the capture plus 5 for the home run. Points go to the carrier's force; the
  // flag's own force gets nothing from its flag coming back this way.
  EXPECT_EQ(rule.GetForce(0)->iScore, 1 + 5);
  EXPECT_EQ(blue.iScore, 0);
}

TEST_F(CaptureTheFlagTest, AReturnedFlagGoesToThePoleTheStreamPicksAndWithoutOneStays) {
  g_aPlayerRecords[1].dwFlags &= ~kPlayerFlagActive;
  for (SHORT x : {10, 20, 30}) Place(TT_TOWER, x, 10, 0);
  Start();
  CGSCTF::CForce& red = *rule.GetForce(0);
  ASSERT_EQ(red.Poles.size(), 3u);
  ASSERT_EQ(red.Flags.size(), 3u);
  // Flags 1 and 2 lie on the ground.
  for (int i : {1, 2}) {
    // The pole is freed first, while iPole still names it; setting iPole to -1 earlier would lose
    // the index.
    red.Poles[red.Flags[i].iPole].iFlag = -1;
    red.Flags[i].iPole = -1;
  }
  std::vector<LONG> picked;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    CGSCTF::CFlag& flag = red.Flags[0];
    if (flag.iPole >= 0) red.Poles[flag.iPole].iFlag = -1;
    flag.iPole = -1;
    // A copy of the global stream foretells the draw without advancing the real one. All three
    // poles are free in each round, so the number drawn from 0 to 2 is also the pole's index.
    CSyncRand copy = CSyncRand::st_Global;
    const DWORD pick = copy.GetRandom(3);
    rule.ReturnFlag(red, flag, false);
    ASSERT_EQ(flag.iPole, static_cast<LONG>(pick));
    EXPECT_EQ(red.Poles[pick].iFlag, 0);
    EXPECT_TRUE(flag.Entity.Resolve()->mpPos.Equals(red.Poles[pick].Entity.Resolve()->mpPos));
    picked.push_back(flag.iPole);
  }
  // The stream's picks vary.
  EXPECT_NE(std::count(picked.begin(), picked.end(), picked[0]), static_cast<long>(picked.size()));
  EXPECT_EQ(red.iScore, 0);
  // No free pole: the flag stays where it is, not carried.
  for (int i : {1, 2}) {
    for (std::size_t p = 0; p < red.Poles.size(); ++p)
      if (red.Poles[p].iFlag < 0) {
        red.Poles[p].iFlag = i;
        red.Flags[i].iPole = static_cast<LONG>(p);
        break;
      }
  }
  CGSCTF::CFlag& flag = red.Flags[1];
  SEntity* entity = flag.Entity.Resolve();
  red.Poles[flag.iPole].iFlag = 2;  // an odd state: another flag holds its pole
  flag.iPole = -1;
  const Vec3 before = entity->fpPos;
  const CSyncRand stream = CSyncRand::st_Global;
  rule.ReturnFlag(red, flag, true);
  EXPECT_EQ(flag.iPole, -1);
  EXPECT_EQ(entity->fpPos.x, before.x);
  EXPECT_EQ(entity->fpPos.y, before.y);
  // The third argument asks for the recapture score of 2, and the flag's own force gets it even
  // though the flag found no pole. The earlier rounds passed false and left the score at 0.
  EXPECT_EQ(red.iScore, 2);
  // Drawing from no poles takes nothing from the stream.
  EXPECT_EQ(CSyncRand::st_Global.m_dwPointer, stream.m_dwPointer);
}

TEST_F(CaptureTheFlagTest, ADroppedFlagLiesUntilItsIdleTimeIsOverThenGoesHome) {
  Place(TT_TOWER, 20, 20, 1);
  Start();
  CGSCTF::CForce& blue = *rule.GetForce(1);
  CGSCTF::CFlag& flag = blue.Flags[0];
  SEntity* runner = Place(TT_SOLDIER, 30, 30, 0);
  rule.PickUpFlag(blue, flag, runner);
  // With its slot released the carrier no longer resolves, and the next FlagStep has to turn that
  // into a drop: carrier cleared and drop time set to now.
  w.World().Manager().ReleaseEntitySlot(runner);
  SetTime(20000);
  grid.Refresh();
  rule.FlagStep(blue, flag);
  EXPECT_EQ(flag.ucCarried, 0);
  EXPECT_EQ(flag.Carrier.wId, 0);
  EXPECT_EQ(flag.dwDropTime, 20000u);
  EXPECT_EQ(flag.iPole, -1);
  EXPECT_EQ(blue.iScore, 0);
  // 3 s later it still lies there; after them it goes home, unrewarded.
  SetTime(23000);
  grid.Refresh();
  rule.FlagStep(blue, flag);
  EXPECT_EQ(flag.iPole, -1);
  // The idle time must be exceeded, not just reached: 23000 - 20000 is exactly 3000 ms and the
  // flag stays, one millisecond more sends it home.
  SetTime(23001);
  grid.Refresh();
  rule.FlagStep(blue, flag);
  EXPECT_EQ(flag.iPole, 0);
  EXPECT_EQ(blue.iScore, 0);
}

TEST_F(CaptureTheFlagTest, TheWinScoreOrTheLeadAtTheEndDecidesAndEqualScoresDoNot) {
  Place(TT_TOWER, 10, 10, 0);
  Place(TT_TOWER, 50, 50, 1);
  params.iGameTime = 20;  // ends at 30 s
  Start();
  // Masks out the other bits of dwFlags, such as the active flag, so the checks compare only the
  // result.
  const DWORD decided = kPlayerFlagVictorious | kPlayerFlagDefeated;
  rule.GetForce(0)->iScore = 4;
  rule.GetForce(1)->iScore = 4;
  // The game is decided one second before its end time, when the display reaches 30 - 29 - 1 = 0.
  // The scores are 4 to 4 here, so even then nobody wins.
  SetTime(29000);
  grid.Refresh();
  rule.Think();
  for (int slot : {0, 1, 2}) EXPECT_EQ(g_aPlayerRecords[slot].dwFlags & decided, 0u);
  rule.GetForce(1)->iScore = 5;
  // Back to a second before the decision: a lead of 5 to 4 alone, below the win score of 20, must
  // not end the game.
  SetTime(28000);
  grid.Refresh();
  rule.Think();
  for (int slot : {0, 1, 2}) EXPECT_EQ(g_aPlayerRecords[slot].dwFlags & decided, 0u);
  SetTime(29000);
  grid.Refresh();
  rule.Think();
  EXPECT_EQ(g_aPlayerRecords[1].dwFlags & decided, kPlayerFlagVictorious);
  EXPECT_EQ(g_aPlayerRecords[0].dwFlags & decided, kPlayerFlagDefeated);
  // The result is set for each player of a force, so slot 2 loses along with slot 0.
  EXPECT_EQ(g_aPlayerRecords[2].dwFlags & decided, kPlayerFlagDefeated);
  // A result once set stays.
  rule.GetForce(0)->iScore = 50;
  grid.Refresh();
  rule.Think();
  EXPECT_EQ(g_aPlayerRecords[1].dwFlags & decided, kPlayerFlagVictorious);
}

TEST_F(CaptureTheFlagTest, ReachingTheWinScoreDecidesAtOnce) {
  Place(TT_TOWER, 10, 10, 0);
  Start();
  // Exactly the win score is enough, and the clock still stands at 9009 ms, far from the end.
  rule.GetForce(0)->iScore = 20;
  grid.Refresh();
  rule.Think();
  const DWORD decided = kPlayerFlagVictorious | kPlayerFlagDefeated;
  EXPECT_EQ(g_aPlayerRecords[0].dwFlags & decided, kPlayerFlagVictorious);
  EXPECT_EQ(g_aPlayerRecords[1].dwFlags & decided, kPlayerFlagDefeated);
}

TEST_F(CaptureTheFlagTest, AHostCarriesTheHostTriggerWhileAGuestCarriesAFlag) {
  Start();
  SEntity* host = Place(TT_BUILDING, 10, 10, 0);
  SEntity* guest = Place(TT_SOLDIER, 12, 12, 0);
  SEntity* other = Place(TT_SOLDIER, 13, 12, 0);
  GarrisonHostPart* part = g_pCAOnGarrison->GetHostPart(host);
  ASSERT_NE(part, nullptr);
  // The guest without a flag is admitted first, so finding the carrier means looking at more than
  // the first admission.
  ASSERT_TRUE(part->Admit(other, kGarrisonKindTunnel));
  ASSERT_TRUE(part->Admit(guest, kGarrisonKindTunnel));
  const DWORD hostId = TestTypeUniqueId(TT_FLYER);
  rule.UpdateHostTrigger(host);
  EXPECT_EQ(g_pCAOnTrigger->FindEntityTrigger(host, hostId), nullptr);
  g_pCAOnTrigger->AddItemTrigger(guest, &w.World().Type(TT_GOLDMINE), EntityId(), nullptr, nullptr);
  rule.UpdateHostTrigger(host);
  // The second call must not add a second trigger; the count stays 1.
  rule.UpdateHostTrigger(host);
  EXPECT_EQ(g_pCAOnTrigger->CountEntityTriggers(host, hostId), 1);
  g_pCAOnTrigger->RemoveTriggerOfId(guest, TestTypeUniqueId(TT_GOLDMINE));
  rule.UpdateHostTrigger(host);
  EXPECT_EQ(g_pCAOnTrigger->FindEntityTrigger(host, hostId), nullptr);
  // An entity that holds no garrison is left alone.
  g_pCAOnTrigger->AddItemTrigger(other, &w.World().Type(TT_FLYER), EntityId(), nullptr, nullptr);
  // The soldier has the host trigger but holds no guests. The update must not take it for an empty
  // host and remove the trigger.
  rule.UpdateHostTrigger(other);
  EXPECT_NE(g_pCAOnTrigger->FindEntityTrigger(other, hostId), nullptr);
}

// The server's rule, once the scenario action has switched it on, hears of
// every admission to a host: a carrier coming in gives the host its trigger.
TEST_F(CaptureTheFlagTest, TheServersRuleRefreshesTheHostTriggerWhenACarrierIsAdmitted) {
  CGSCTF& served = *w.Server()->m_pCaptureTheFlag;
  SEntity* host = Place(TT_BUILDING, 10, 10, 0);
  SEntity* carrier = Place(TT_SOLDIER, 12, 12, 0);
  g_pCAOnTrigger->AddItemTrigger(carrier, &w.World().Type(TT_GOLDMINE), EntityId(), nullptr, nullptr);
  GarrisonHostPart* part = g_pCAOnGarrison->GetHostPart(host);
  ASSERT_NE(part, nullptr);
  // Off: nothing is given.
  ASSERT_FALSE(served.IsOn());
  ASSERT_TRUE(part->Admit(carrier, kGarrisonKindTunnel));
  EXPECT_EQ(g_pCAOnTrigger->FindEntityTrigger(host, TestTypeUniqueId(TT_FLYER)), nullptr);
  // The carrier has to leave first, so that it can be admitted anew and the rule hears of it while
  // switched on.
  part->m_Garrisoner.RemoveEntity(carrier);
  served.SwitchOn(params);
  ASSERT_TRUE(part->Admit(carrier, kGarrisonKindTunnel));
  EXPECT_NE(g_pCAOnTrigger->FindEntityTrigger(host, TestTypeUniqueId(TT_FLYER)), nullptr);
}

TEST_F(CaptureTheFlagTest, TheStartSwitchesTheServersRuleOnAndGivesItsQuest) {
  RecordingPresentation shown;
  CGSCTF& served = *w.Server()->m_pCaptureTheFlag;
  ASSERT_FALSE(served.IsOn());
  params.iPrepareTime = 30;
  params.iGameTime = 600;
  ASSERT_TRUE(StartCaptureTheFlagRule(params));
  ASSERT_TRUE(served.IsOn());
  const CTFSettings& s = served.GetSettings();
  EXPECT_EQ(s.iCaptureScore, 1);
  EXPECT_EQ(s.iRecaptureScore, 2);
  EXPECT_EQ(s.iHomeRunScore, 5);
  EXPECT_EQ(s.iWinScore, 20);
  EXPECT_EQ(s.iPrepareTime, 30);
  // Stored as a point on the clock, not as a length: 30 s of preparation plus 600 s of game.
  EXPECT_EQ(s.iEndTime, 630);
  EXPECT_EQ(s.iMaxIdleDrop, 3);
  EXPECT_EQ(s.fFlagTouchRadius, 3.0f);
  EXPECT_EQ(s.fSpare, 50.0f);
  EXPECT_EQ(s.fDropSearchSize, 4.0f);
  EXPECT_EQ(s.Flag.dwKey, params.dwFlagTypeId);
  EXPECT_EQ(s.Flag.iIndex, TT_TREE);
  EXPECT_EQ(s.Pole.iIndex, TT_TOWER);
  EXPECT_EQ(s.CarrierTrigger.iIndex, TT_GOLDMINE);
  EXPECT_EQ(s.HostTrigger.iIndex, TT_FLYER);
  // The quest before its objectives, its status after both.
  ASSERT_EQ(shown.m_Calls.size(), 4u);
  // rfind with start position 0 can match only at the beginning, so this checks the prefix and
  // leaves the rest of the recorded text open.
  EXPECT_EQ(shown.m_Calls[0].rfind("quest (CTF_Rule) 0 ", 0), 0u) << shown.m_Calls[0];
  EXPECT_EQ(shown.m_Calls[1].rfind("objective (CTF_Obj1) (CTF_Rule)", 0), 0u) << shown.m_Calls[1];
  EXPECT_EQ(shown.m_Calls[2].rfind("objective (CTF_Obj2) (CTF_Rule)", 0), 0u) << shown.m_Calls[2];
  EXPECT_EQ(shown.m_Calls[3], "queststatus (CTF_Rule) 1");
  // The server steps it from now on: the countdown shows 30 - 2 - 1.
  SetTime(2000);
  w.Server()->Think();
  EXPECT_FALSE(served.IsRunning());
  EXPECT_EQ(served.GetShownSeconds(), 27);
}

TEST_F(CaptureTheFlagTest, AStartWithAMissingTypeIsRefusedAndChangesNothing) {
  RecordingPresentation shown;
  CGSCTF& served = *w.Server()->m_pCaptureTheFlag;
  // The settings are copied as raw bytes, so the comparison at the end notices a change in any
  // field.
  const std::vector<BYTE> before(reinterpret_cast<const BYTE*>(&served.GetSettings()),
                                 reinterpret_cast<const BYTE*>(&served.GetSettings()) + sizeof(CTFSettings));
  // Runs through the four type ids by pointer to member, spoiling one at a time in a fresh copy,
  // so that each missing type alone has to cause the refusal.
  for (DWORD SCTFStartParams::*field : {&SCTFStartParams::dwFlagTypeId, &SCTFStartParams::dwPoleTypeId,
                                        &SCTFStartParams::dwCarrierTriggerTypeId,
                                        &SCTFStartParams::dwHostTriggerTypeId}) {
    SCTFStartParams missing = params;
    missing.*field = 99999;
    EXPECT_FALSE(StartCaptureTheFlagRule(missing));
  }
  // The game's own four types are not in the test world's data either.
  StartCaptureTheFlagRule(1, 2, 5, 20, 10, 100, 3, 7);
  EXPECT_FALSE(served.IsOn());
  EXPECT_EQ(std::memcmp(before.data(), &served.GetSettings(), sizeof(CTFSettings)), 0);
  EXPECT_TRUE(shown.m_Calls.empty());
}

// The trigger action's start names no types: the rule looks up the game's
// own four by their unique ids and stores the action's numbers as given.
TEST_F(CaptureTheFlagTest, TheActionsStartLooksUpTheGamesOwnFourTypes) {
  RecordingPresentation shown;
  const WORD types[4] = {TT_TREE, TT_TOWER, TT_GOLDMINE, TT_FLYER};
  const DWORD ids[4] = {260800660, 260800659, 260800677, 260800679};
  for (int i = 0; i < 4; ++i) w.World().Type(types[i]).etiIndex.dwUniqueId = ids[i];
  // The types are registered again after their ids change, so that a lookup by id works with the
  // new ones; the end of the test does the same with the usual ids.
  SetGlobalEntityTypes(w.World().Types().data(), kTestTypeCount);
  CGSCTF& served = *w.Server()->m_pCaptureTheFlag;
  StartCaptureTheFlagRule(1, 2, 5, 20, 30, 600, 3, 3);
  EXPECT_TRUE(served.IsOn());
  const CTFSettings& s = served.GetSettings();
  const SCTFType* found[4] = {&s.Flag, &s.Pole, &s.CarrierTrigger, &s.HostTrigger};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(found[i]->dwKey, ids[i]) << i;
    EXPECT_EQ(found[i]->iIndex, types[i]) << i;
  }
  EXPECT_EQ(s.iPrepareTime, 30);
  EXPECT_EQ(s.iEndTime, 630);
  EXPECT_EQ(s.fFlagTouchRadius, 3.0f);
  EXPECT_EQ(shown.m_Calls.size(), 4u);
  for (WORD t : types) w.World().Type(t).etiIndex.dwUniqueId = TestTypeUniqueId(t);
  SetGlobalEntityTypes(w.World().Types().data(), kTestTypeCount);
}

// The settings of a switched-off rule and no forces, made by hand.
std::vector<BYTE> CTFTestFixture() {
  std::vector<BYTE> bytes(kCTFSettingsSize + 4 + 1 + kCTFSlotCount, 0);
  // The first eight words are four pairs of type index and key, in the order flag, pole, carrier
  // trigger, host trigger; the pole is 5 with key 1005. The end time of 110 is the 14th word.
  const LONG words[15] = {4, 1004, 5, 1005, 6, 1006, 7, 1007, 1, 2, 5, 20, 10, 110, 3};
  std::memcpy(bytes.data(), words, sizeof words);
  const float floats[3] = {3.0f, 4.0f, 50.0f};
  std::memcpy(bytes.data() + 60, floats, sizeof floats);
  bytes[72] = 1;  // on
  return bytes;
}

TEST_F(CaptureTheFlagTest, AHandMadeRecordReadsAndWritesAgain) {
  const std::vector<BYTE> fixture = CTFTestFixture();
  ASSERT_EQ(RulesTestLoad(rule, fixture), 0u);
  EXPECT_TRUE(rule.IsOn());
  EXPECT_FALSE(rule.IsRunning());
  EXPECT_EQ(rule.GetSettings().Pole.dwKey, 1005u);
  EXPECT_EQ(rule.GetSettings().iEndTime, 110);
  EXPECT_EQ(rule.GetSettings().fFlagTouchRadius, 3.0f);
  // Writing must give back the same bytes, so a change to the record's layout shows here even if
  // reading and writing change together.
  EXPECT_EQ(RulesTestSave(rule), fixture);
}

TEST_F(CaptureTheFlagTest, ARunningRuleRoundTripsWithItsFlagsAndPoles) {
  Place(TT_TOWER, 10, 10, 0);
  Place(TT_TOWER, 50, 50, 1);
  Start();
  SEntity* runner = Place(TT_SOLDIER, 12, 12, 1);
  // The runner belongs to slot 1, so the capture point goes to force 1 while the carried flag
  // stays in force 0's list. The record thus holds a score, a carrier and a pole without its flag.
  rule.PickUpFlag(*rule.GetForce(0), rule.GetForce(0)->Flags[0], runner);
  const std::vector<BYTE> bytes = RulesTestSave(rule);
  CGSCTF loaded;
  ASSERT_EQ(RulesTestLoad(loaded, bytes), 0u);
  EXPECT_TRUE(loaded.IsRunning());
  ASSERT_EQ(loaded.GetForceCount(), 2);
  EXPECT_EQ(loaded.GetForce(1)->iScore, 1);
  EXPECT_EQ(loaded.GetForce(0)->Flags[0].ucCarried, 1);
  EXPECT_TRUE(loaded.GetForce(0)->Flags[0].Carrier.SameEntity(runner->Id));
  EXPECT_EQ(loaded.GetForce(1)->Poles[0].iFlag, 0);
  EXPECT_EQ(RulesTestSave(loaded), bytes);
}

TEST_F(CaptureTheFlagTest, CutAndCorruptRecordsGiveTheirCodesAndKeepTheRule) {
  Place(TT_TOWER, 10, 10, 0);
  Start();
  const std::vector<BYTE> good = RulesTestSave(rule);
  const std::vector<BYTE> held = good;
  // Every shorter length, down to an empty record, has to end in the read error and not in a
  // format error or a partly loaded rule.
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(RulesTestLoad(rule, std::vector<BYTE>(good.begin(), good.begin() + cut)), XXX_E_STREAMREAD);
  }
  const std::size_t forces = kCTFSettingsSize;
  const std::size_t force0 = forces + 4 + 1 + kCTFSlotCount;
  // Skips the force's three leading words, its player slots of 4 bytes each and one more word, to
  // reach the first flag. Within the force, the index is at 0, the player count at 4 and the first
  // player slot at 12; in the flag, the pole index is at 0 and the carried byte at 4.
  const std::size_t flag0 = force0 + 4 + 4 + 4 + 4 * kCTFSlotCount + 4;
  struct SBad {
    std::size_t at;
    BYTE value;
  } bads[] = {
      {72, 2},                 // the on byte
      {forces, 3},             // three forces
      {forces + 4, 0},         // forces that never started
      {forces + 5, 2},         // a side of a force that does not exist
      {force0, 1},             // the force's index
      {force0 + 4, 13},        // thirteen players
      {force0 + 12, 12},       // player slot 12
      {flag0, 1},              // the flag names a pole that is not there
      {flag0 + 4, 1},          // carried while on its pole
  };
  for (const SBad& bad : bads) {
    SCOPED_TRACE(bad.at);
    std::vector<BYTE> bytes = good;
    // Only one byte changes per case. For the 4-byte fields it is the lowest byte, so a small
    // value replaces the small number there: the count of forces goes from 2 to 3.
    bytes[bad.at] = bad.value;
    EXPECT_EQ(RulesTestLoad(rule, bytes), XXX_E_BADFORMAT);
  }
  std::vector<BYTE> notFinite = good;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Offset 60 is the first float, the touch radius.
  std::memcpy(notFinite.data() + 60, &nan, 4);
  EXPECT_EQ(RulesTestLoad(rule, notFinite), XXX_E_BADFORMAT);
  // A huge count of forces is refused before anything is read for them.
  std::vector<BYTE> many = good;
  // Sets the highest byte of the count of forces, turning 2 into 0x40000002, more than a thousand
  // million.
  many[forces + 3] = 0x40;
  EXPECT_EQ(RulesTestLoad(rule, many), XXX_E_BADFORMAT);
  // Nothing of the bad records was taken.
  EXPECT_EQ(RulesTestSave(rule), held);
}

}  // namespace
