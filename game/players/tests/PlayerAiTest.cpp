// The computer players' holders of a starting game, the players' handicap
// factors, and what the player list of a starting game makes of the
// per-player records and of defeated players.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "ai/AIConsole.h"
#include "ai/AIPlayerHolder.h"
#include "ai/army/AITacticsGuideCritters.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "files/MemoryStream.h"
#include "gameserver/players/PlayerRecords.h"
#include "files/PropertyArchive.h"
#include "game/players/tests/PlayerTestSupport.h"
#include "net/NetGamePeer.h"
#include "net/NetSystem.h"

namespace {

// Given as the second argument of each BuildPlayerList call here, so no entry of the list is
// switched off. An initialiser longer than kPlayerStartClasses would not compile, while a shorter
// one would silently leave the remaining entries false.
const bool kEveryLocation[kPlayerStartClasses] = {true, true, true, true, true, true, true,
                                                 true, true, true, true, true, true, true};

class PlayerAiTest : public PlayerTableTest {
 protected:
  // The console's script choices and the player records are globals that outlive a test. Both are
  // dealt with here before the base fixture takes down its own part, so a choice written into
  // m_aiScripts does not reach the next test.
  void TearDown() override {
    g_AIConsole.ResetScripts();
    CPlayer::PreEndGame();
    PlayerTableTest::TearDown();
  }
  // The slot record is dereferenced unchecked, so the id must be below kPlayerSlotCount; records
  // from there on are bound without a slot.
  static bool HasHolder(int id) { return P(id).SlotRecord()->pAIHolder != nullptr; }
};

TEST_F(PlayerAiTest, HoldersForTheNeutralsAndTheExistingComputerPlayers) {
  struct SCase {
    const char* name;
    int gameType;
    bool stream;
    // Handed to SetTeamLeader for slots 1 and 2 alone. Slot 4 is never made a leader, which is why
    // it gets no holder in team melee although nobody else is on its team.
    int leader;                  // the leader of team 1
    std::vector<bool> expected;  // players 0-13
  };
  // Slots 1, 2 and 4 hold joined computer players, and slot 5 merely has the type set. Melee
  // therefore gives holders to 1, 2 and 4, team melee to whichever of 1 and 2 leads, and neither
  // gives one to 5. Slots 12 and 13 are expected in each row.
  const SCase cases[] = {
      {"melee", kGameTypeMelee, false, 1,
       {false, true, true, false, true, false, false, false, false, false, false, false, true, true}},
      {"team melee: leaders only", kGameTypeTeamMelee, false, 1,
       {false, true, false, false, false, false, false, false, false, false, false, false, true, true}},
      {"team melee: a campaign player that leads", kGameTypeTeamMelee, false, 2,
       {false, false, true, false, false, false, false, false, false, false, false, false, true, true}},
      {"saved game: the AI's own entry (the neutrals' holders)", kGameTypeMelee, true, 1,
       {false, false, false, false, false, false, false, false, false, false, false, false, true, true}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one global table. A holder left over from the melee row, such as slot 4's,
    // would fail the team melee rows, so the previous game is ended before the table is set up
    // again.
    CPlayer::PreEndGame();
    CPlayer::InitGame();
    g_PlayerSession.iGameType = c.gameType;
    Join(0, kPlayerTypeHuman, 0);
    Join(1, kPlayerTypeSkirmishAI, 1).SetTeamLeader(c.leader == 1);
    Join(2, kPlayerTypeCampaignAI, 1).SetTeamLeader(c.leader == 2);
    Join(4, kPlayerTypeSkirmishAI, 2);
    // A computer player's slot that nobody plays.
    P(5).SetType(kPlayerTypeSkirmishAI);
    // The entry: version 1, holders for slots 12 and 13 without scripts.
    BYTE entry[] = {0x01, 0x00, 0x00, 0x00, 0x02, 0x0C, 0x00, 0x00, 0x0D, 0x00, 0x00};
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeRead, sizeof entry, entry);
    // A null stream makes the holders from the table's player types. With a stream the entry
    // decides instead: slots 1, 2 and 4 are joined in that case too, yet end up without holders.
    CPlayer::InitAiPlayers(c.stream ? &stream : nullptr);
    for (int id = 0; id < 14; ++id) {
      EXPECT_EQ(HasHolder(id), c.expected[static_cast<size_t>(id)]) << id;
      if (HasHolder(id)) {
        EXPECT_EQ(P(id).SlotRecord()->pAIHolder->m_iSlot, id);
      }
    }
    if (c.stream) continue;
    // Type 3 plays by itself; type 6 and the neutral slots follow the
    // scenario.
    auto mode = [](int id) { return P(id).SlotRecord()->pAIHolder->GetPlayer()->GetMode(); };
    // The lambda dereferences the holder, so slots 1 and 2 need the guard: slot 2 has none in the
    // second case, slot 1 none in the third.
    if (HasHolder(1)) EXPECT_EQ(mode(1), kAIModeSelfDriven);
    EXPECT_EQ(mode(12), kAIModeScenarioDriven);
    EXPECT_EQ(mode(13), kAIModeScenarioDriven);
    if (HasHolder(2)) EXPECT_EQ(mode(2), kAIModeScenarioDriven);
  }
}

TEST_F(PlayerAiTest, AGameWithoutComputerPlayersStillHasTheNeutralsHolders) {
  CPlayer::InitGame();
  Join(0, kPlayerTypeHuman, 0);
  Join(1, kPlayerTypeHuman, 1);
  // Starts at a nonzero value so that the reset checked at the end can be told from a counter that
  // was never touched.
  g_dwAIExceptionCount = 4;
  CPlayer::InitAiPlayers(nullptr);
  for (int id = 0; id < kPlayerSlotCount; ++id) EXPECT_EQ(HasHolder(id), id == 12 || id == 13) << id;
  // The set-up starts the count of AI exceptions anew.
  EXPECT_EQ(g_dwAIExceptionCount, 0u);
}

// The critters' test of a network game reads whether the start block
// carries the machines' part (the peer's start table), not whether this
// program plays over the network.
TEST_F(PlayerAiTest, TheCrittersNetworkGameIsTheStartBlocksMachinesPart) {
  CPlayer::InitGame();
  Join(0, kPlayerTypeHuman, 0);
  CPlayer::InitAiPlayers(nullptr);
  CNetGamePeer* peer = CNet::GetPeer();
  // The peer comes from CNet and is not made by this test, so a start table set earlier could
  // still be in it. The first expectation needs it empty.
  peer->ClearStartTable();
  EXPECT_FALSE(AICritterNetworkGame());
  const QWORD ids[kNetTurnMaxSlot + 1] = {};
  peer->SetStartTable(GUID{}, ids, std::vector<DWORD>{1u, 2u});
  EXPECT_TRUE(AICritterNetworkGame());
  peer->ClearStartTable();
  // The answer follows the table back to false, so it is read afresh and not remembered from the
  // first start.
  EXPECT_FALSE(AICritterNetworkGame());
}

TEST_F(PlayerAiTest, ADamagedEntryOfASavedGameFailsTheStartWithItsCode) {
  CPlayer::InitGame();
  Join(1, kPlayerTypeSkirmishAI, 1);
  BYTE entry[] = {0x01, 0x00, 0x00, 0x00, 0x01, 0x0C};
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeRead, sizeof entry, entry);
  try {
    CPlayer::InitAiPlayers(&stream);
    // Without this line a read that throws nothing would pass the test, since the code is checked
    // only inside the handler.
    ADD_FAILURE() << "the cut entry was read";
  } catch (CXxxCException& e) {
    EXPECT_EQ(e.GetCode(), XXX_E_STREAMREAD);
  }
  // A failed read must leave no partial set behind: neither the neutral slots nor the joined
  // computer player in slot 1 may keep a holder.
  for (int id = 0; id < kPlayerSlotCount; ++id) EXPECT_EQ(g_aPlayerRecords[id].pAIHolder, nullptr) << id;
}

// The first factor is the handicap as a percentage, multiplied for a skirmish AI by 0.7, 0.9, 1.0,
// 1.15 or 1.0 for difficulties 0 to 4. The other two are its reciprocal. Handicap 80 at difficulty
// 4 gives 0.8, 1.25 and 1.25; a human at 50 gives 0.5, 2 and 2 whatever the difficulty.
TEST_F(PlayerAiTest, HandicapScalesWithTheSkirmishDifficulty) {
  struct SCase {
    DWORD type;
    LONG handicap;
    LONG difficulty;
    float f;
  };
  const SCase cases[] = {{kPlayerTypeHuman, 100, 0, 1.0f},        {kPlayerTypeHuman, 50, 3, 0.5f},
                         {kPlayerTypeSkirmishAI, 100, 0, 0.7f},   {kPlayerTypeSkirmishAI, 100, 1, 0.9f},
                         {kPlayerTypeSkirmishAI, 100, 2, 1.0f},   {kPlayerTypeSkirmishAI, 100, 3, 1.15f},
                         {kPlayerTypeSkirmishAI, 80, 4, 0.8f},    {kPlayerTypeCampaignAI, 100, 0, 1.0f}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type) * 1000 + c.handicap * 10 + c.difficulty);
    CPlayer& p = Join(3, c.type, 0);
    p.m_iHandicap = c.handicap;
    p.m_iDifficulty = c.difficulty;
    CPlayer::InitHandicap(p);
    const float* factors = p.SlotRecord()->afFactors;
    EXPECT_NEAR(factors[0], c.f, 1e-6f);
    EXPECT_NEAR(factors[1], 1.0f / c.f, 1e-5f);
    EXPECT_NEAR(factors[2], 1.0f / c.f, 1e-5f);
  }
}

TEST_F(PlayerAiTest, NewGameStartsEveryPlayersRecordsAfresh) {
  CPlayer& human = Join(0, kPlayerTypeHuman, 0);
  // The factor check below relies on this: 100 percent for a human yields exactly 1.0.
  human.m_iHandicap = 100;
  SPlayerRecord& slot = *human.SlotRecord();
  // Leftovers of a played game, put in so that the zeros expected after BuildPlayerList prove a
  // reset.
  slot.afResources[0] = 500.0f;
  slot.afQueuedResources[1] = 20.0f;
  slot.statistics = SPlayerStatisticsRecord{};
  slot.afResourceGathered[0] = 3.0f;
  ASSERT_EQ(CPlayer::BuildPlayerList(nullptr, kEveryLocation), XXX_OK);
  EXPECT_EQ(slot.afResources[0], 0.0f);
  EXPECT_EQ(slot.afQueuedResources[1], 0.0f);
  EXPECT_EQ(slot.afResourceGathered[0], 0.0f);
  EXPECT_EQ(slot.afFactors[0], 1.0f);
  for (int r = 0; r < kPlayerResourceCount; ++r) EXPECT_NE(slot.apIncome[r].get(), nullptr) << r;
  CPlayer::EndGame();
}

using Bytes = std::vector<BYTE>;

// Serializes the current player table into memory and returns a copy of the bytes, taken while the
// stream still exists. The tests use it to produce a saved game's entry from a table they have
// just filled.
Bytes WriteEntry() {
  CMemoryStream stream;
  stream.OpenWrite(0, 4096);
  stream.Open(STREAM_WRITE);
  CBinPropertyArchive ar(&stream);
  ar.BeginWrite();
  CPlayer::Serialize(ar, false);
  ar.Close();
  ar.GetArchive().SetStream(nullptr);
  const BYTE* p = stream.GetBuffer();
  return Bytes(p, p + stream.GetSize());
}

DWORD BuildFrom(const Bytes& bytes) {
  CMemoryStream stream;
  stream.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  CBinPropertyArchive ar(&stream);
  // This value stands when BeginRead reports an error by returning nonzero, so an archive that
  // cannot be opened is not mistaken for a successful build.
  DWORD result = 0xFFFFFFFFu;
  if (!ar.BeginRead()) result = CPlayer::BuildPlayerList(&ar, kEveryLocation);
  ar.GetArchive().SetStream(nullptr);
  return result;
}

TEST_F(PlayerAiTest, DefeatedPlayerOfASavedGameWatchesWhereObserversMay) {
  struct SCase {
    int observers;
    bool multiplayer;
    bool watches;
  };
  // Watching takes an observer setting of on-defeat or full and a game that is not multiplayer.
  // The last row differs from the second in the multiplayer flag alone and turns the result
  // around.
  const SCase cases[] = {{kObserversNone, false, false},
                         {kObserversOnDefeat, false, true},
                         {kObserversFull, false, true},
                         {kObserversReferees, false, false},
                         {kObserversOnDefeat, true, false}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.observers * 10 + c.multiplayer);
    CPlayer::InitGame();
    g_PlayerSession = SPlayerSessionView{};
    Join(0, kPlayerTypeHuman, 0);
    Join(1, kPlayerTypeSkirmishAI, 1).SetDefeated(true);
    CPlayer::SetLocalPlayer(0);
    const Bytes entry = WriteEntry();
    // The entry is already written, so the table can be set up anew. The session is switched to a
    // saved game only after this, which keeps those settings out of the writing step.
    CPlayer::InitGame();
    Join(1, kPlayerTypeSkirmishAI, 1).SetDefeated(true);
    g_PlayerSession.dwFlags = kSessionCustomGame;
    g_PlayerSession.iGameMode = kSessionSavedGame;
    g_PlayerSession.iObservers = c.observers;
    g_PlayerSession.bMultiplayer = c.multiplayer;
    ASSERT_EQ(BuildFrom(entry), XXX_OK);
    EXPECT_EQ(P(1).IsExistingObserver(), c.watches);
    EXPECT_FALSE(P(0).IsExistingObserver());
  }
}

// The start of a game hands each slot's strategy choice to the computer
// players, a new game's as the staging room set it and a saved game's as
// its entry keeps it (the low byte, as the entry stores it).
TEST_F(PlayerAiTest, TheGamesStartGivesEverySlotsStrategyChoiceToTheComputerPlayers) {
  struct SCase {
    const char* name;
    bool saved;
  };
  const SCase cases[] = {{"new game", false}, {"saved game", true}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CPlayer::InitGame();
    g_PlayerSession = SPlayerSessionView{};
    Join(0, kPlayerTypeHuman, 0).m_iAiScriptId = 0;
    Join(1, kPlayerTypeSkirmishAI, 1).m_iAiScriptId = 2;
    Join(2, kPlayerTypeSkirmishAI, 2).m_iAiScriptId = 5;
    // The choices 0, 2 and 5 all differ from the leftover 4 written below, so a slot that was
    // passed over shows up at once.
    CPlayer::SetLocalPlayer(0);
    // A choice left over from an earlier game (or typed at the console)
    // gives way to the slot's own.
    for (int slot = 0; slot < 3; ++slot) g_AIConsole.m_aiScripts[slot] = 4;
    if (c.saved) {
      const Bytes entry = WriteEntry();
      // Nobody is joined again after this, so the choices 2 and 5 have to come back from the
      // entry.
      CPlayer::InitGame();
      g_PlayerSession.dwFlags = kSessionCustomGame;
      g_PlayerSession.iGameMode = kSessionSavedGame;
      ASSERT_EQ(BuildFrom(entry), XXX_OK);
    } else {
      ASSERT_EQ(CPlayer::BuildPlayerList(nullptr, kEveryLocation), XXX_OK);
    }
    // The human's slot is handed over as well: its 0 replaces the leftover 4.
    EXPECT_EQ(g_AIConsole.GetScript(0), 0);
    EXPECT_EQ(g_AIConsole.GetScript(1), 2);
    EXPECT_EQ(g_AIConsole.GetScript(2), 5);
  }
}

}  // namespace
