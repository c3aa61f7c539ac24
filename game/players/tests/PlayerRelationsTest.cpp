/*
 * Checks how players stand to one another: the relation, vision and control between two ids, the
 * peer messages that change them, the notices those changes post, and how far one player may
 * command another's units. The tests fill a shared player table through Join and P, shape
 * g_PlayerSession, call into CPlayer and read the result back. Table-driven tests begin each row
 * with CPlayer::InitGame, add the common players and then run the row's own setup. The message
 * tests start from MessageTable, and SNoticeLog records what the call under test posts. Session
 * and chess state are globals, so rows reset the ones they depend on.
 */
#include <functional>
#include <string>
#include <vector>

#include "chess/ChessComponent.h"
#include "game/players/tests/PlayerTestSupport.h"
#include "game/session/GameMessageDispatch.h"
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"
#include "net/NetNotices.h"

namespace {

// One row: setup runs after player 0 has joined team 0, then the relation is asked from a towards
// b. The direction matters, so some rows come in pairs with a and b swapped.
struct SRelationCase {
  const char* rule;
  int gameType;
  std::function<void()> setup;
  int a;
  int b;
  BYTE expected;
};

// Rows are built so that a later rule would give another answer. In "not started" both players are
// on team 0, which alone would make them allies, yet the answer is neutral, so the started check
// has to come before the team check. Likewise 12 on team 5 is neutral to 0 although another team
// normally means enemy. Between 13 and a campaign AI the game type decides: neutral both ways in
// USS, enemy in Melee, while a human is an enemy to 13 even in USS.
TEST_F(PlayerTableTest, DefaultRelationsFollowTheFirstRuleThatApplies) {
  const SRelationCase cases[] = {
      {"not started", kGameTypeMelee, [] { Join(1, kPlayerTypeHuman, 0); P(1).SetStarted(false); }, 0, 1, kRelationNeutral},
      {"self", kGameTypeMelee, [] {}, 0, 0, kRelationAlly},
      {"passive neutral", kGameTypeMelee, [] { Join(12, kPlayerTypeCampaignAI, 5); }, 0, 12, kRelationNeutral},
      {"passive neutral towards hostile", kGameTypeMelee,
       [] { Join(12, kPlayerTypeCampaignAI, 5); Join(13, kPlayerTypeCampaignAI, 6); }, 13, 12, kRelationNeutral},
      {"hostile against campaign ai in USS", kGameTypeUss,
       [] { Join(13, kPlayerTypeCampaignAI, 6); Join(2, kPlayerTypeCampaignAI, 1); }, 13, 2, kRelationNeutral},
      {"campaign ai against hostile in USS", kGameTypeUss,
       [] { Join(13, kPlayerTypeCampaignAI, 6); Join(2, kPlayerTypeCampaignAI, 1); }, 2, 13, kRelationNeutral},
      {"hostile against campaign ai in Melee", kGameTypeMelee,
       [] { Join(13, kPlayerTypeCampaignAI, 6); Join(2, kPlayerTypeCampaignAI, 1); }, 13, 2, kRelationEnemy},
      {"hostile against a human in USS", kGameTypeUss, [] { Join(13, kPlayerTypeCampaignAI, 6); }, 0, 13, kRelationEnemy},
      {"existing observer", kGameTypeMelee, [] { Join(1, kPlayerTypeHuman, kTeamObservers); }, 0, 1, kRelationNeutral},
      {"same team", kGameTypeMelee, [] { Join(1, kPlayerTypeHuman, 0); }, 0, 1, kRelationAlly},
      {"other team", kGameTypeMelee, [] { Join(1, kPlayerTypeHuman, 3); }, 1, 0, kRelationEnemy},
  };
  for (const SRelationCase& c : cases) {
    // Without a new table and session for each row, players joined by an earlier row would still
    // take part in the next one.
    CPlayer::InitGame();
    g_PlayerSession = SPlayerSessionView{};
    g_PlayerSession.dwFlags = kSessionCustomGame;
    g_PlayerSession.iGameType = c.gameType;
    Join(0, kPlayerTypeHuman, 0);
    // Runs last, after the session and player 0 are in place, so that a row can add to them or
    // override them.
    c.setup();
    // The rule text is streamed into the failure message, because the line number is the same for
    // all rows.
    EXPECT_EQ(CPlayer::DefaultRelation(c.a, c.b), c.expected) << c.rule;
  }
}

// Same shape as SRelationCase, but expected answers whether a gives its vision to b, not whether a
// sees through b.
struct SVisionCase {
  const char* rule;
  int gameType;
  std::function<void()> setup;
  int a;
  int b;
  bool expected;
};

// Vision follows the relation, with observers as a separate case. The ally and enemy rows call
// InitRelations for player 1 before asking. Player 12 shares team 0 with player 0 and still gives
// nothing. An observer receives vision from a player on another team, except that in USS a
// campaign AI gives it none while a human does.
TEST_F(PlayerTableTest, DefaultVisionAndControl) {
  const SVisionCase cases[] = {
      {"not started", kGameTypeMelee, [] { P(1).SetType(kPlayerTypeHuman); }, 0, 1, false},
      {"self", kGameTypeMelee, [] {}, 0, 0, true},
      {"neutral gives none", kGameTypeMelee, [] { Join(12, kPlayerTypeCampaignAI, 0); }, 12, 0, false},
      {"ally", kGameTypeMelee, [] { Join(1, kPlayerTypeHuman, 0); CPlayer::InitRelations(P(1), nullptr); }, 1, 0, true},
      {"enemy", kGameTypeMelee, [] { Join(1, kPlayerTypeHuman, 2); CPlayer::InitRelations(P(1), nullptr); }, 1, 0, false},
      {"observer in Melee", kGameTypeMelee,
       [] { Join(1, kPlayerTypeSkirmishAI, 2); Join(3, kPlayerTypeHuman, kTeamObservers); }, 1, 3, true},
      {"observer from a human in USS", kGameTypeUss,
       [] { Join(1, kPlayerTypeHuman, 2); Join(3, kPlayerTypeHuman, kTeamObservers); }, 1, 3, true},
      {"observer from a computer in USS", kGameTypeUss,
       [] {
         Join(1, kPlayerTypeCampaignAI, 2);
         Join(3, kPlayerTypeHuman, kTeamObservers);
         CPlayer::InitRelations(P(1), nullptr);
       },
       1, 3, false},
  };
  for (const SVisionCase& c : cases) {
    CPlayer::InitGame();
    g_PlayerSession = SPlayerSessionView{};
    g_PlayerSession.dwFlags = kSessionCustomGame;
    g_PlayerSession.iGameType = c.gameType;
    Join(0, kPlayerTypeHuman, 0);
    c.setup();
    EXPECT_EQ(CPlayer::DefaultVision(c.a, c.b), c.expected) << c.rule;
  }
  // Control is checked on a new table, as the last row above left an observer and a campaign AI in
  // it.
  CPlayer::InitGame();
  g_PlayerSession.dwFlags = kSessionCustomGame;
  Join(0, kPlayerTypeHuman, 0);
  Join(1, kPlayerTypeHuman, 0);
  // By default a player controls only its own units: a team mate gets no control, and id 2, which
  // never joined, does not even control itself.
  EXPECT_TRUE(CPlayer::DefaultControl(0, 0));
  EXPECT_FALSE(CPlayer::DefaultControl(0, 1));
  EXPECT_FALSE(CPlayer::DefaultControl(2, 2));
  // Moving player 1 to the observers takes away the control over itself that a playing member has.
  P(1).SetTeam(kTeamObservers);
  EXPECT_FALSE(CPlayer::DefaultControl(1, 1));
}

// InitRelations with a null table computes the defaults and also fills the per-player lists, so
// both the single bytes and the list counts are checked here.
TEST_F(PlayerTableTest, InitRelationsWritesTheDefaultsAndTheirLists) {
  Join(0, kPlayerTypeHuman, 0);
  Join(1, kPlayerTypeHuman, 0);
  Join(2, kPlayerTypeSkirmishAI, 1);
  Join(13, kPlayerTypeCampaignAI, 9);
  // All four have joined before the first call, because a player who has not started counts as
  // neutral. Initialising 0 before 2 had joined would store neutral where enemy is expected.
  for (int id : {0, 1, 2, 13}) CPlayer::InitRelations(P(id), nullptr);
  EXPECT_EQ(CPlayer::GetRelation(0, 1), kRelationAlly);
  EXPECT_EQ(CPlayer::GetRelation(0, 2), kRelationEnemy);
  // Id 5 never joined, so it stays neutral and is counted among the neutrals below.
  EXPECT_EQ(CPlayer::GetRelation(0, 5), kRelationNeutral);
  EXPECT_EQ(CPlayer::GetRelation(13, 0), kRelationEnemy);
  EXPECT_EQ(CPlayer::GetVisionGives(0, 1), 1);
  EXPECT_EQ(CPlayer::GetVisionGives(0, 2), 0);
  EXPECT_EQ(CPlayer::GetVisionGives(13, 13), 1);
  EXPECT_EQ(CPlayer::GetControlGives(0, 0), 1);
  EXPECT_EQ(CPlayer::GetControlGives(0, 1), 0);
  const SPlayerRelations& r = *CPlayer::GetRelations(0);
  // The three lists split the 15 ids from 0 to 14 between them: 2 allies, 2 enemies and 11
  // neutrals add up to 15.
  EXPECT_EQ(r.allies.dwCount, 2u);  // itself and 1
  EXPECT_EQ(r.enemies.dwCount, 2u);  // 2 and 13
  EXPECT_EQ(r.neutrals.dwCount, 11u);  // the other ids below 15
  EXPECT_EQ(r.visionGiven.dwCount, 2u);
  // The received list is the reverse view: player 1 gets vision from 0 and from itself. It is
  // complete only because both givers were initialised.
  EXPECT_EQ(CPlayer::GetRelations(1)->visionReceived.dwCount, 2u);
  // CountAllies leaves out the player itself, unlike the allies list, which holds 2 entries for
  // the same player.
  EXPECT_EQ(P(0).CountAllies(), 1);
}

// A stored table replaces the defaults, but its bytes are checked on the way in. A relation code
// above the known three becomes neutral, and a nonzero vision byte becomes 1.
TEST_F(PlayerTableTest, StoredRelationsAreTakenWithOutOfRangeBytesMadeSafe) {
  SPlayerRelationTables stored;
  for (int b = 0; b < 27; ++b) stored.aucRelations[b] = kRelationEnemy;
  stored.aucRelations[0] = kRelationAlly;
  // The first value past the valid codes, next to the largest byte below, so both ends of the
  // invalid range are covered.
  stored.aucRelations[3] = 3;
  stored.aucRelations[4] = 255;
  stored.aucRelations[20] = kRelationAlly;
  // Any nonzero byte would do here; 7 shows that the stored value is brought to 1 and not copied
  // as it is.
  stored.abVisionGives[20] = 7;
  stored.abControlGives[1] = 1;
  CPlayer::InitRelations(P(0), &stored);
  EXPECT_EQ(CPlayer::GetRelation(0, 0), kRelationAlly);
  EXPECT_EQ(CPlayer::GetRelation(0, 3), kRelationNeutral);
  EXPECT_EQ(CPlayer::GetRelation(0, 4), kRelationNeutral);
  EXPECT_EQ(CPlayer::GetRelation(0, 20), kRelationAlly);
  EXPECT_EQ(CPlayer::GetVisionGives(0, 20), 1);
  EXPECT_EQ(CPlayer::GetControlGives(0, 1), 1);
  const SPlayerRelations& r = *CPlayer::GetRelations(0);
  EXPECT_EQ(r.allies.dwCount, 1u);  // the lists cover 0-14: 20 is not among them
  // Only ids 3 and 4 turned neutral. Of the 15 listed ids that leaves 15 - 1 ally - 2 neutrals =
  // 12 enemies.
  EXPECT_EQ(r.neutrals.dwCount, 2u);
  EXPECT_EQ(r.enemies.dwCount, 12u);
  // The received lists are kept for receivers above 14 as well: 20 is missing from the allies list
  // of 0, yet it records 0 as a giver of vision.
  EXPECT_EQ(CPlayer::GetRelations(20)->visionReceived.dwCount, 1u);
  EXPECT_EQ(CPlayer::GetRelations(1)->controlReceived.dwCount, 1u);
}

// Valid ids run from 0 to 26. Reads outside them answer ally on either side of the pair, while
// GetRelations answers null, so callers of the latter have to test the pointer.
TEST_F(PlayerTableTest, RelationsOutsideTheIdsReadAllyAndAreNeverWritten) {
  EXPECT_EQ(CPlayer::GetRelation(5, 27), kRelationAlly);
  EXPECT_EQ(CPlayer::GetRelation(27, 5), kRelationAlly);
  EXPECT_EQ(CPlayer::GetRelation(-1, 5), kRelationAlly);
  EXPECT_EQ(CPlayer::GetRelation(5, 255), kRelationAlly);
  EXPECT_EQ(CPlayer::GetRelations(27), nullptr);
  CPlayer::SetRelation(5, 27, kRelationEnemy, true, true);
  CPlayer::SetRelation(27, 5, kRelationEnemy, true, true);
  // Id 26 is valid but code 3 is not, so the write is dropped whole and the pair still reads ally.
  CPlayer::SetRelation(5, 26, 3, false, false);
  EXPECT_EQ(CPlayer::GetRelation(5, 26), kRelationAlly);
  // The same pair accepts a valid code, which shows that the call before was refused for its code
  // and not for the id.
  CPlayer::SetRelation(5, 26, kRelationEnemy, false, false);
  EXPECT_EQ(CPlayer::GetRelation(5, 26), kRelationEnemy);
}

// Each way of granting is tried towards all 27 ids, including the observer's own, and none may
// leave a 1 behind. The refusal therefore has to sit in the setters themselves and not only in the
// message checks.
TEST_F(PlayerTableTest, AnObserverNeverGivesVisionOrControl) {
  g_PlayerSession.dwFlags = kSessionCustomGame;
  Join(3, kPlayerTypeHuman, kTeamObservers);
  for (int b = 0; b < 27; ++b) {
    CPlayer::SetVisionGives(3, b, true);
    CPlayer::SetControlGives(3, b, true);
    // Going to neutral first makes the following step to ally a real change of relation, with both
    // trailing flags set each time.
    CPlayer::SetRelation(3, b, kRelationNeutral, true, true);
    CPlayer::SetRelation(3, b, kRelationAlly, true, true);
  }
  // Reads back only after all writes are done, so a grant made as a side effect of a later id
  // would show up too.
  for (int b = 0; b < 27; ++b) {
    EXPECT_EQ(CPlayer::GetVisionGives(3, b), 0) << b;
    EXPECT_EQ(CPlayer::GetControlGives(3, b), 0) << b;
  }
}

// When the local player observes, its view runs through id 14 instead of its own. A grant to the
// observer has to be written to 14 as well, or the local view would not gain the vision.
TEST_F(PlayerTableTest, VisionGivenToALocalObserverReachesItsVisionPlayer) {
  g_PlayerSession.dwFlags = kSessionCustomGame;
  Join(1, kPlayerTypeHuman, 0);
  Join(4, kPlayerTypeHuman, 1);
  CPlayer::SetLocalPlayer(4);
  ASSERT_TRUE(P(4).SetObserver());
  // The observer is player 4, yet the vision id is 14; the mirrored writes below depend on this.
  EXPECT_EQ(CPlayer::GetLocalVisionId(), 14);
  // Both entries are cleared first, so the two 1s that follow can only come from the single call
  // that grants vision to 4.
  CPlayer::SetVisionGives(1, 4, false);
  CPlayer::SetVisionGives(1, 14, false);
  CPlayer::SetVisionGives(1, 4, true);
  EXPECT_EQ(CPlayer::GetVisionGives(1, 4), 1);
  EXPECT_EQ(CPlayer::GetVisionGives(1, 14), 1);
  // Not for a receiver that is not the local player.
  CPlayer::SetVisionGives(1, 14, false);
  // Id 6 is not the local player, so its grant must leave the cleared entry of 14 at 0.
  CPlayer::SetVisionGives(1, 6, true);
  EXPECT_EQ(CPlayer::GetVisionGives(1, 14), 0);
}

// ---------------------------------------------------------------- messages

struct SNoticeLog {
  // Copies of the notices in the order of their arrival, so they can be read after the call that
  // posted them.
  std::vector<SNetNotice> notices;
  std::vector<DWORD> handles;
  // Subscribes to the four kinds that relation messages can post and passes this object as the
  // user pointer. The object must therefore stay at its address while subscribed, which is why it
  // is used as a plain local and not copied or moved.
  SNoticeLog() {
    for (DWORD kind : {kNetNoticeObserver, kNetNoticeRelation, kNetNoticeVision, kNetNoticeControl})
      handles.push_back(NetSubscribeNotices(
          kind, [](const SNetNotice& n, void* user) { static_cast<SNoticeLog*>(user)->notices.push_back(n); }, this));
  }
  // Ends each subscription before the vectors go, as a notice posted later would otherwise be
  // written through a dangling pointer. It also runs when a failed ASSERT leaves the test early.
  ~SNoticeLog() {
    for (DWORD handle : handles) NetUnsubscribeNotices(handle);
  }
};

// One message as a peer would send it. The payload holds only the bytes after the kind; accepted
// is the expected return value, and check looks at the table afterwards, since a refused message
// must also leave it unchanged.
struct SMessageCase {
  const char* name;
  std::function<void()> setup;
  BYTE kind;
  BYTE sender;
  std::vector<BYTE> payload;
  bool accepted;
  // What must hold afterwards.
  std::function<bool()> check;
};

// Four started humans: 0 and 1 on team 0, 2 and 3 on team 1; each acts for
// itself; a custom Melee game that is running, observers on defeat.
void MessageTable() {
  // Replaces the whole session but does not reset the player table; the table-driven callers run
  // CPlayer::InitGame before it.
  g_PlayerSession = SPlayerSessionView{};
  g_PlayerSession.dwFlags = kSessionCustomGame;
  g_PlayerSession.iObservers = kObserversOnDefeat;
  for (int id = 0; id < 4; ++id) {
    // Integer division makes the teams: 0 / 2 and 1 / 2 give team 0, 2 / 2 and 3 / 2 give team 1.
    CPlayer& p = Join(id, kPlayerTypeHuman, id / 2);
    p.SetImpersonated(id);
  }
  // A second loop, because the defaults depend on who has already joined. Done inside the first
  // one, player 0 would store neutral towards 1, 2 and 3.
  for (int id = 0; id < 4; ++id) CPlayer::InitRelations(P(id), nullptr);
  CPlayer::SetLocalPlayer(0);
}

void TeamMelee() { g_PlayerSession.iGameType = kGameTypeTeamMelee; }
// Adds the flag to those already set, so the game stays a custom one; assigning it would drop
// kSessionCustomGame.
void Running() { g_PlayerSession.dwFlags |= kSessionRunning; }
// ASSERT_TRUE leaves only this helper when it fails. The failure is recorded, but the calling test
// goes on.
void Observe(int id) { ASSERT_TRUE(P(id).SetObserver()); }

// Sends each message kind straight to OnRelationMessage, with valid and invalid senders, targets,
// codes and lengths. Kind 35 carries a player and on/off, 36 a team and on/off with 255 for every
// team, 37 nothing, 38 a player to impersonate, 41 a player and a relation code, 42 and 43 a
// player and on/off. For 41 to 43 the last target accepted is 11, while 38 goes up to 27.
TEST_F(PlayerTableTest, RelationMessagesOfPeersAreCheckedBeforeTheyAct) {
  // Each check needs a start state that differs from the result it looks for, so setups often
  // clear a grant first. For 37 the session decides: before the game runs, a custom game or a
  // replay is enough; once it runs, the player must be defeated and iObservers must be
  // kObserversOnDefeat or kObserversFull. For 41 and 42 a refusal also follows from locked teams
  // or from an observer sending while it impersonates a player, and 41 is refused as well when the
  // sender acts for another.
  const SMessageCase cases[] = {
      // 35: vision of p towards the sender.
      {"35 own vision", [] {}, 35, 2, {2, 1}, true, [] { return CPlayer::GetVisionGives(2, 2) == 1; }},
      {"35 other's vision in Melee", [] {}, 35, 2, {0, 1}, false, [] { return CPlayer::GetVisionGives(0, 2) == 0; }},
      {"35 player 27", [] {}, 35, 2, {27, 1}, false, [] { return true; }},
      {"35 player 200", [] {}, 35, 2, {200, 1}, false, [] { return true; }},
      {"35 sender 27", [] {}, 35, 27, {0, 1}, false, [] { return true; }},
      {"35 short", [] {}, 35, 2, {2}, false, [] { return true; }},
      {"35 TeamMelee team mate", TeamMelee, 35, 1, {0, 1}, true, [] { return CPlayer::GetVisionGives(0, 1) == 1; }},
      {"35 TeamMelee other team", TeamMelee, 35, 2, {0, 1}, false, [] { return CPlayer::GetVisionGives(0, 2) == 0; }},
      {"35 observer", [] { Observe(3); CPlayer::SetVisionGives(0, 3, false); }, 35, 3, {0, 1}, true, [] { return CPlayer::GetVisionGives(0, 3) == 1; }},
      {"35 TeamMelee observer other team", [] { TeamMelee(); Observe(3); CPlayer::SetVisionGives(0, 3, false); }, 35, 3,
       {0, 1}, true, [] { return CPlayer::GetVisionGives(0, 3) == 1; }},
      // 36: a team's vision, for an observer only.
      // (Team mates give each other their vision from the start.)
      {"36 own team", [] { CPlayer::SetVisionGives(1, 0, false); }, 36, 0, {0, 1}, false,
       [] { return CPlayer::GetVisionGives(1, 0) == 0; }},
      {"36 TeamMelee own team", [] { TeamMelee(); CPlayer::SetVisionGives(1, 0, false); }, 36, 0, {0, 1}, false,
       [] { return CPlayer::GetVisionGives(1, 0) == 0; }},
      {"36 TeamMelee own team off", TeamMelee, 36, 0, {0, 0}, false, [] { return CPlayer::GetVisionGives(1, 0) == 1; }},
      {"36 TeamMelee other team", TeamMelee, 36, 0, {1, 1}, false,
       [] { return CPlayer::GetVisionGives(2, 0) == 0 && CPlayer::GetVisionGives(3, 0) == 0; }},
      {"36 TeamMelee every team", [] { TeamMelee(); CPlayer::SetVisionGives(1, 0, false); }, 36, 0, {255, 1}, false,
       [] { return CPlayer::GetVisionGives(1, 0) == 0 && CPlayer::GetVisionGives(2, 0) == 0; }},
      {"36 observer every team",
       [] { Observe(3); CPlayer::SetVisionGives(0, 3, false); CPlayer::SetVisionGives(2, 3, false); }, 36, 3, {255, 1}, true,
       [] { return CPlayer::GetVisionGives(0, 3) == 1 && CPlayer::GetVisionGives(2, 3) == 1; }},
      {"36 observer one team",
       [] { Observe(3); for (int p = 0; p < 3; ++p) CPlayer::SetVisionGives(p, 3, false); }, 36, 3, {0, 1}, true,
       [] {
         // The payload {0, 1} names team 0, so its members 0 and 1 start giving vision to observer
         // 3. Player 2 is on team 1 and keeps the 0 that the setup wrote for it.
         return CPlayer::GetVisionGives(0, 3) == 1 && CPlayer::GetVisionGives(1, 3) == 1 &&
                CPlayer::GetVisionGives(2, 3) == 0;
       }},
      {"36 TeamMelee observer other team",
       [] { TeamMelee(); Observe(3); CPlayer::SetVisionGives(0, 3, false); CPlayer::SetVisionGives(1, 3, false); }, 36, 3,
       {0, 1}, true, [] { return CPlayer::GetVisionGives(0, 3) == 1 && CPlayer::GetVisionGives(1, 3) == 1; }},
      {"36 observer off", [] { Observe(3); }, 36, 3, {0, 0}, true,
       [] { return CPlayer::GetVisionGives(0, 3) == 0 && CPlayer::GetVisionGives(2, 3) == 1; }},
      {"36 observer short", [] { Observe(3); CPlayer::SetVisionGives(0, 3, false); }, 36, 3, {0}, false,
       [] { return CPlayer::GetVisionGives(0, 3) == 0; }},
      // 37: become an observer.
      {"37 custom game", [] {}, 37, 2, {}, true, [] { return P(2).IsExistingObserver(); }},
      {"37 not custom", [] { g_PlayerSession.dwFlags = 0; }, 37, 2, {}, false, [] { return !P(2).IsExistingObserver(); }},
      {"37 replay", [] { g_PlayerSession.dwFlags = 0; g_PlayerSession.iGameMode = kSessionReplay; }, 37, 2, {}, true,
       [] { return P(2).IsExistingObserver(); }},
      {"37 running, not defeated", Running, 37, 2, {}, false, [] { return !P(2).IsExistingObserver(); }},
      {"37 running, defeated", [] { Running(); P(2).SetDefeated(true); }, 37, 2, {}, true,
       [] { return P(2).IsExistingObserver(); }},
      {"37 running, defeated, no observers",
       [] { Running(); P(2).SetDefeated(true); g_PlayerSession.iObservers = kObserversNone; }, 37, 2, {}, false,
       [] { return !P(2).IsExistingObserver(); }},
      {"37 running, defeated, referees",
       [] { Running(); P(2).SetDefeated(true); g_PlayerSession.iObservers = kObserversReferees; }, 37, 2, {}, false,
       [] { return !P(2).IsExistingObserver(); }},
      {"37 running, defeated, full",
       [] { Running(); P(2).SetDefeated(true); g_PlayerSession.iObservers = kObserversFull; }, 37, 2, {}, true,
       [] { return P(2).IsExistingObserver(); }},
      {"37 twice", [] { Observe(2); }, 37, 2, {}, false, [] { return true; }},
      {"37 sender 28", [] {}, 37, 28, {}, false, [] { return true; }},
      // 38: the observer's impersonated player.
      {"38 not an observer", [] {}, 38, 2, {0}, false, [] { return P(2).GetImpersonated() == 2; }},
      // A team mate may take his TeamMelee leader's view by other ways, but
      // not by this message.
      {"38 TeamMelee leader's mate", [] { TeamMelee(); Running(); P(0).SetTeamLeader(true); }, 38, 1, {0}, false,
       [] { return P(1).GetImpersonated() == 1; }},
      {"38 observer", [] { Observe(2); }, 38, 2, {0}, true, [] { return P(2).GetImpersonated() == 0; }},
      {"38 observer to 27", [] { Observe(2); }, 38, 2, {27}, true, [] { return P(2).GetImpersonated() == 27; }},
      {"38 observer to 28", [] { Observe(2); }, 38, 2, {28}, false, [] { return P(2).GetImpersonated() == 2; }},
      {"38 observer to 255", [] { Observe(2); }, 38, 2, {255}, false, [] { return P(2).GetImpersonated() == 2; }},
      {"38 short", [] { Observe(2); }, 38, 2, {}, false, [] { return P(2).GetImpersonated() == 2; }},
      // 41: relation.
      {"41 enemy to ally", [] {}, 41, 0, {2, 0}, true, [] { return CPlayer::GetRelation(0, 2) == kRelationAlly; }},
      {"41 neutral", [] {}, 41, 0, {2, 1}, true, [] { return CPlayer::GetRelation(0, 2) == kRelationNeutral; }},
      {"41 code 3", [] {}, 41, 0, {2, 3}, false, [] { return CPlayer::GetRelation(0, 2) == kRelationEnemy; }},
      {"41 player 11", [] { Join(11, kPlayerTypeHuman, 5); }, 41, 0, {11, 0}, true,
       [] { return CPlayer::GetRelation(0, 11) == kRelationAlly; }},
      {"41 player 12", [] { Join(12, kPlayerTypeHuman, 5); }, 41, 0, {12, 0}, false,
       [] { return CPlayer::GetRelation(0, 12) != kRelationAlly; }},
      {"41 sender 11", [] { Join(11, kPlayerTypeHuman, 5).SetImpersonated(11); CPlayer::SetRelation(11, 0, kRelationEnemy, false, false); },
       41, 11, {0, 0}, true, [] { return CPlayer::GetRelation(11, 0) == kRelationAlly; }},
      {"41 sender 12", [] { Join(12, kPlayerTypeHuman, 5).SetImpersonated(12); CPlayer::SetRelation(12, 0, kRelationEnemy, false, false); },
       41, 12, {0, 0}, false, [] { return CPlayer::GetRelation(12, 0) == kRelationEnemy; }},
      {"41 itself", [] {}, 41, 0, {0, 2}, false, [] { return CPlayer::GetRelation(0, 0) == kRelationAlly; }},
      {"41 code 255", [] {}, 41, 0, {2, 255}, false, [] { return CPlayer::GetRelation(0, 2) == kRelationEnemy; }},
      {"41 player 27", [] {}, 41, 0, {27, 0}, false, [] { return true; }},
      {"41 TeamMelee", TeamMelee, 41, 0, {2, 0}, false, [] { return CPlayer::GetRelation(0, 2) == kRelationEnemy; }},
      {"41 LockTeams", [] { g_PlayerSession.bLockTeams = true; }, 41, 0, {2, 0}, false,
       [] { return CPlayer::GetRelation(0, 2) == kRelationEnemy; }},
      {"41 observer impersonating", [] { Observe(3); P(3).SetImpersonated(1); }, 41, 3, {2, 2}, false,
       [] { return CPlayer::GetRelation(1, 2) == kRelationEnemy && CPlayer::GetRelation(3, 2) == kRelationAlly; }},
      {"41 not started", [] { P(2).SetStarted(false); }, 41, 2, {0, 0}, false,
       [] { return CPlayer::GetRelation(2, 0) == kRelationEnemy; }},
      {"41 acting for another", [] { P(2).SetImpersonated(3); }, 41, 2, {0, 0}, false,
       [] { return CPlayer::GetRelation(2, 0) == kRelationEnemy && CPlayer::GetRelation(3, 0) == kRelationEnemy; }},
      // 42: shared vision.
      {"42 give vision", [] {}, 42, 0, {2, 1}, true, [] { return CPlayer::GetVisionGives(0, 2) == 1; }},
      {"42 LockTeams", [] { g_PlayerSession.bLockTeams = true; }, 42, 0, {2, 1}, false,
       [] { return CPlayer::GetVisionGives(0, 2) == 0; }},
      {"42 observer", [] { Observe(3); P(3).SetImpersonated(1); }, 42, 3, {2, 1}, false,
       [] { return CPlayer::GetVisionGives(1, 2) == 0; }},
      {"42 player 11", [] {}, 42, 0, {11, 1}, true, [] { return CPlayer::GetVisionGives(0, 11) == 1; }},
      {"42 player 12", [] {}, 42, 0, {12, 1}, false, [] { return CPlayer::GetVisionGives(0, 12) == 0; }},
      {"42 player 27", [] {}, 42, 0, {27, 1}, false, [] { return true; }},
      {"42 itself", [] {}, 42, 0, {0, 0}, false, [] { return CPlayer::GetVisionGives(0, 0) == 1; }},
      // 43: shared control.
      {"43 give control", [] {}, 43, 0, {2, 1}, true, [] { return CPlayer::GetControlGives(0, 2) == 1; }},
      {"43 TeamMelee", TeamMelee, 43, 0, {2, 1}, false, [] { return CPlayer::GetControlGives(0, 2) == 0; }},
      {"43 observer takes control", [] { Observe(3); P(3).SetImpersonated(1); }, 43, 3, {3, 1}, false,
       [] { return CPlayer::GetControlGives(1, 3) == 0; }},
      {"43 player 11", [] {}, 43, 0, {11, 1}, true, [] { return CPlayer::GetControlGives(0, 11) == 1; }},
      {"43 player 12", [] {}, 43, 0, {12, 1}, false, [] { return CPlayer::GetControlGives(0, 12) == 0; }},
      {"43 player 26", [] {}, 43, 0, {26, 1}, false, [] { return CPlayer::GetControlGives(0, 26) == 0; }},
      {"43 itself", [] {}, 43, 0, {0, 0}, false, [] { return CPlayer::GetControlGives(0, 0) == 1; }},
      {"unknown kind", [] {}, 40, 0, {2, 0}, false, [] { return CPlayer::GetRelation(0, 2) == kRelationEnemy; }},
  };
  for (const SMessageCase& c : cases) {
    CPlayer::InitGame();
    MessageTable();
    c.setup();
    const SPlayerCounters counters = CPlayer::Counters();
    (void)counters;
    // Created after the setup, because making an observer or changing a grant there may post
    // notices that do not belong to the message.
    SNoticeLog log;
    // Passes a definite null for an empty payload, as data() of an empty vector may or may not be
    // null. The handler must then go by the size.
    const bool accepted = CPlayer::OnRelationMessage(c.kind, c.sender, c.payload.empty() ? nullptr : c.payload.data(),
                                                     static_cast<DWORD>(c.payload.size()));
    EXPECT_EQ(accepted, c.accepted) << c.name;
    EXPECT_TRUE(c.check()) << c.name;
    // A refused message has to be silent too, or listeners would react to a change that did not
    // happen.
    if (!c.accepted) EXPECT_TRUE(log.notices.empty()) << c.name;
    // The counters kept along the way must equal a full recount after every message, accepted or
    // not. A path that changes a player but forgets its counter fails here.
    EXPECT_EQ(CPlayer::Counters(), CPlayer::Recount()) << c.name;
  }
}

// The observer's choices as the game peer hands them on: the sender is the
// slot the peer speaks for, and only an observer there is obeyed. Player 3
// watches; the peer speaks for players 2 and 3 unless a case says less.
TEST_F(PlayerTableTest, ObserverChoicesFromThePeerActOnlyForAnObserverOfTheSendingSlot) {
  // Here the record begins with the kind byte, unlike the payloads above, and the result is a
  // code: 0 when handled, kNetRecordBad when refused, kNetRecordCut when bytes are missing.
  const struct {
    const char* name;
    BYTE sender;
    // One bit per player slot: 0xC is binary 1100, slots 2 and 3, and 0x4 is slot 2 alone. With
    // 0x4 a record naming sender 3 is refused although 3 really is an observer.
    DWORD owned;
    std::vector<BYTE> record;
    DWORD code;
    std::function<bool()> check;
  } cases[] = {
      {"36 observer", 3, 0xC, {36, 0, 1}, 0,
       [] { return CPlayer::GetVisionGives(0, 3) == 1 && CPlayer::GetVisionGives(1, 3) == 1; }},
      {"36 player", 2, 0xC, {36, 0, 1}, kNetRecordBad,
       [] { return CPlayer::GetVisionGives(0, 2) == 0 && CPlayer::GetVisionGives(1, 2) == 0; }},
      {"36 observer's slot from another machine", 3, 0x4, {36, 0, 1}, kNetRecordBad,
       [] { return CPlayer::GetVisionGives(0, 3) == 0; }},
      {"36 cut", 3, 0xC, {36, 0}, kNetRecordCut, [] { return CPlayer::GetVisionGives(0, 3) == 0; }},
      {"38 observer", 3, 0xC, {38, 1}, 0, [] { return P(3).GetImpersonated() == 1; }},
      {"38 player", 2, 0xC, {38, 0}, kNetRecordBad, [] { return P(2).GetImpersonated() == 2; }},
      {"38 observer's slot from another machine", 3, 0x4, {38, 1}, kNetRecordBad,
       [] { return P(3).GetImpersonated() == 3; }},
  };
  for (const auto& c : cases) {
    CPlayer::InitGame();
    MessageTable();
    Observe(3);
    // Clears what observer 3 would otherwise already receive, so a 1 found later is the work of
    // the record.
    CPlayer::SetVisionGives(0, 3, false);
    CPlayer::SetVisionGives(1, 3, false);
    CNetGamePeer peer;
    // Connects the peer to the game's dispatcher; together with the owned slots this has to be set
    // before a record is handed in.
    peer.SetDispatcher(&g_GameMessageDispatcher);
    peer.SetOwnedPlayers(c.owned);
    EXPECT_EQ(peer.DispatchMessage(c.sender, c.record.data(), static_cast<DWORD>(c.record.size()), false), c.code)
        << c.name;
    EXPECT_TRUE(c.check()) << c.name;
    // Holds for each row: a choice made by slot 3 must not move slot 2, and slot 2 as a playing
    // member cannot change its own.
    EXPECT_EQ(P(2).GetImpersonated(), 2) << c.name;
  }
}

// The values name the sender, the target and the new setting in that order: {41, 0, {2, 1}} posts
// 0, 2, 1. Kind 37 has no target, so only the first value is used and the others are 0.
TEST_F(PlayerTableTest, AcceptedMessagesPostTheirNotices) {
  struct SNoticeCase {
    BYTE kind;
    BYTE sender;
    std::vector<BYTE> payload;
    DWORD notice;
    DWORD values[3];
  };
  const SNoticeCase cases[] = {
      {37, 2, {}, kNetNoticeObserver, {2, 0, 0}},
      {41, 0, {2, 1}, kNetNoticeRelation, {0, 2, 1}},
      {42, 1, {3, 1}, kNetNoticeVision, {1, 3, 1}},
      {43, 1, {3, 1}, kNetNoticeControl, {1, 3, 1}},
  };
  for (const SNoticeCase& c : cases) {
    CPlayer::InitGame();
    MessageTable();
    // Starts listening after MessageTable, so the count of exactly one below covers the message
    // alone.
    SNoticeLog log;
    ASSERT_TRUE(CPlayer::OnRelationMessage(c.kind, c.sender, c.payload.data(), static_cast<DWORD>(c.payload.size())));
    // Has to stop the test on failure, as the next lines index the first notice.
    ASSERT_EQ(log.notices.size(), 1u) << int(c.kind);
    EXPECT_EQ(log.notices[0].dwKind, c.notice);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(log.notices[0].adwValues[i], c.values[i]) << int(c.kind) << " value " << i;
  }
}

// The accepted range is 0 to 27, one more than the highest player id, and a refused value leaves
// the old one in place. Outside a running game the choice is otherwise free.
TEST_F(PlayerTableTest, SetImpersonatedTakes27ButNot28) {
  CPlayer& p = Join(2, kPlayerTypeHuman, 0);
  p.SetImpersonated(27);
  EXPECT_EQ(p.GetImpersonated(), 27);
  // Back to 2 first, so that the refused 28 and -1 are seen to keep a value other than the one
  // last tried.
  p.SetImpersonated(2);
  EXPECT_EQ(p.GetImpersonated(), 2);
  p.SetImpersonated(28);
  EXPECT_EQ(p.GetImpersonated(), 2);
  p.SetImpersonated(-1);
  EXPECT_EQ(p.GetImpersonated(), 2);
  EXPECT_EQ(p.GetForceName(), P(2).GetName());
  // While the game runs a non-observer takes only its TeamMelee leader.
  g_PlayerSession.dwFlags = kSessionRunning;
  Join(3, kPlayerTypeHuman, 0);
  // Player 3 is on the same team but the game is not TeamMelee, so the running game refuses it.
  // The same call succeeds below once the game type and the leader mark are both set.
  p.SetImpersonated(3);
  EXPECT_EQ(p.GetImpersonated(), 2);
  g_PlayerSession.iGameType = kGameTypeTeamMelee;
  P(3).SetTeamLeader(true);
  p.SetImpersonated(3);
  EXPECT_EQ(p.GetImpersonated(), 3);
}

// ---------------------------------------------------------------- interface relation

struct SUiCase {
  // The result goes from 0, no command, through 1, shared control, to 2, full command, asked from
  // self about the units of other.
  const char* name;
  std::function<void()> setup;
  int self;
  int other;
  int expected;
};

// An active chess game decides first: state 1 without blocking gives 2 even against an enemy,
// anything else 0. Otherwise a grant of control gives 1, raised to 2 by bFullSharedUnitControl or
// by the owner's defeat. The grant is looked up for the impersonated player: with control given to
// 1, player 0 gets 1 while impersonating 1 and 0 while impersonating 27.
TEST_F(PlayerTableTest, UiRelationTellsHowFarAPlayerMayCommandOthersUnits) {
  const SUiCase cases[] = {
      {"chess move", [] { g_AXChess.m_bActive = 1; g_AXChess.m_ucGameState = 1; }, 0, 2, 2},
      {"chess blocked", [] { g_AXChess.m_bActive = 1; g_AXChess.m_ucGameState = 1; g_AXChess.m_bBlocking = 1; }, 0, 2, 0},
      {"chess other state", [] { g_AXChess.m_bActive = 1; g_AXChess.m_ucGameState = 2; }, 0, 2, 0},
      {"self", [] {}, 0, 0, 2},
      {"replay", [] { g_PlayerSession.iGameMode = kSessionReplay; }, 0, 0, 0},
      {"observer", [] { Observe(0); }, 0, 0, 0},
      {"defeated", [] { P(0).SetDefeated(true); }, 0, 0, 0},
      {"not existing", [] { P(0).SetExisting(false); }, 0, 0, 0},
      {"neutral owner", [] { Join(12, kPlayerTypeCampaignAI, 0); }, 0, 12, 0},
      {"team mate in Melee", [] {}, 0, 1, 0},
      {"team mate in TeamMelee", TeamMelee, 0, 1, 2},
      {"shared control", [] { CPlayer::SetControlGives(2, 0, true); }, 0, 2, 1},
      {"shared control to the impersonated", [] { P(0).SetImpersonated(27); CPlayer::SetControlGives(2, 1, true); }, 0, 2, 0},
      {"shared control to the impersonated player",
       [] { P(0).SetImpersonated(1); CPlayer::SetControlGives(2, 1, true); }, 0, 2, 1},
      {"full shared control", [] { CPlayer::SetControlGives(2, 0, true); g_PlayerSession.bFullSharedUnitControl = true; },
       0, 2, 2},
      {"defeated owner", [] { CPlayer::SetControlGives(2, 0, true); P(2).SetDefeated(true); }, 0, 2, 2},
  };
  for (const SUiCase& c : cases) {
    CPlayer::InitGame();
    MessageTable();
    // InitGame and MessageTable are not relied on for the chess state, so each row clears it; an
    // active game left over would decide the rows after it.
    g_AXChess = CAXChess{};
    c.setup();
    EXPECT_EQ(P(c.self).GetUiRelation(P(c.other)), c.expected) << c.name;
  }
  // Leaves no active chess game behind for tests that run later in the same process.
  g_AXChess = CAXChess{};
}

// Changes one condition at a time, so each expectation hangs on a single field: the game active,
// its state 1, two different players, and no blocking.
TEST_F(PlayerTableTest, ChessMovesNeedARunningUnblockedGameAndTwoPlayers) {
  CAXChess chess;
  EXPECT_FALSE(chess.IsMoveAllowed(0, 1));
  chess.m_bActive = 1;
  EXPECT_FALSE(chess.IsMoveAllowed(0, 1));
  chess.m_ucGameState = 1;
  EXPECT_TRUE(chess.IsMoveAllowed(0, 1));
  EXPECT_FALSE(chess.IsMoveAllowed(1, 1));
  chess.m_bBlocking = 1;
  EXPECT_FALSE(chess.IsMoveAllowed(0, 1));
}

// A playing member is a friend to itself and its allies. An observer is a friend even to a player
// of another team, but ids that never joined, 15 and 20 here, are friends to nobody asked.
TEST_F(PlayerTableTest, FriendsAreAlliesTowardsThisPlayerOrAnyoneForAnObserver) {
  MessageTable();
  EXPECT_TRUE(P(0).IsFriendOf(P(0)));
  EXPECT_TRUE(P(0).IsFriendOf(P(1)));
  EXPECT_FALSE(P(0).IsFriendOf(P(2)));
  EXPECT_FALSE(P(0).IsFriendOf(P(15)));
  Observe(3);
  EXPECT_TRUE(P(3).IsFriendOf(P(0)));
  EXPECT_FALSE(P(3).IsFriendOf(P(20)));
}

}  // namespace
