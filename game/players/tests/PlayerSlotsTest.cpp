/*
 * Exercises copying one player record onto another and moving a record to a different slot.
 * MakeSource joins a remote human at slot 2 with distinctive values, and ExpectCopied compares a
 * target with it field by field. The table, the session, the running counters and the local player
 * ids are global state, so the tests compare the counters with a fresh Recount after a copy or a
 * move.
 */
#include <cstring>
#include <string>

#include "game/players/tests/PlayerTestSupport.h"

namespace {

class PlayerSlotsTest : public PlayerTableTest {
 protected:
  // A remote human of slot 2 with every field the copy takes set.
  CPlayer& MakeSource() {
    g_PlayerSession.dwFlags = kSessionCustomGame;
    CPlayer& p = Join(2, kPlayerTypeHuman, 1, kPlayerRemote);
    p.SetName("Mira");
    p.m_Uuid = GUID{0xA1B2C3D4, 0x1111, 0x2222, {3, 4, 5, 6, 7, 8, 9, 10}};
    // Stops one byte short of the buffer's end, which leaves room for the terminator.
    std::memset(p.m_szLobbyId, 'L', kPlayerLobbyIdSize - 1);
    p.SetNationId(2);
    p.m_iAiScriptId = 6;
    p.SetColorId(4);
    p.m_iHandicap = 80;
    p.m_iDifficulty = 1;
    p.SetTeamLeader(true);
    p.SetWaited(true);
    p.SetOutOfSync(true);
    p.SetVictorious(true);
    p.m_adwNetId[0] = 0x1234;
    p.m_adwNetId[1] = 0x5678;
    p.m_abPublicAddress[0] = 9;
    p.m_abPrivateAddress[23] = 7;
    return p;
  }
};

void ExpectCopied(const CPlayer& to, const CPlayer& from) {
  EXPECT_STREQ(to.GetName(), from.GetName());
  EXPECT_EQ(std::memcmp(&to.m_Uuid, &from.m_Uuid, sizeof(GUID)), 0);
  EXPECT_EQ(std::string(to.m_szLobbyId), std::string(50, 'L'));  // at most 50 characters
  EXPECT_EQ(to.GetType(), from.GetType());
  EXPECT_EQ(to.GetLocation(), from.GetLocation());
  EXPECT_EQ(to.GetNationId(), from.GetNationId());
  EXPECT_EQ(to.m_iAiScriptId, from.m_iAiScriptId);
  EXPECT_EQ(to.GetTeam(), from.GetTeam());
  EXPECT_EQ(to.GetColorId(), from.GetColorId());
  EXPECT_EQ(to.m_iHandicap, from.m_iHandicap);
  EXPECT_EQ(to.m_iDifficulty, from.m_iDifficulty);
  // Only these six flags are compared; a difference in another flag goes unnoticed here.
  const DWORD flags = kPlayerFlagStarted | kPlayerFlagExisting | kPlayerFlagWaited | kPlayerFlagOutOfSync |
                      kPlayerFlagVictorious | kPlayerFlagTeamLeader;
  EXPECT_EQ(to.Flags() & flags, from.Flags() & flags);
  EXPECT_EQ(to.GetImpersonated(), from.GetImpersonated());
  EXPECT_EQ(std::memcmp(to.m_adwNetId, from.m_adwNetId, sizeof(to.m_adwNetId)), 0);
  EXPECT_EQ(std::memcmp(to.m_abPublicAddress, from.m_abPublicAddress, kPlayerNetAddressSize), 0);
  EXPECT_EQ(std::memcmp(to.m_abPrivateAddress, from.m_abPrivateAddress, kPlayerNetAddressSize), 0);
}

TEST_F(PlayerSlotsTest, CopyTakesEveryFieldThroughTheSettersAndKeepsTheCounters) {
  const CPlayer& source = MakeSource();
  P(6).CopyFrom(source);
  ExpectCopied(P(6), source);
  EXPECT_EQ(P(6).GetId(), 6);  // a table record keeps its id
  EXPECT_TRUE(CPlayer::IsColorUsed(4));
  EXPECT_EQ(CPlayer::Counters(), CPlayer::Recount());
  // Slots 2 and 6 both count now, since a copy leaves its source in place.
  EXPECT_EQ(CPlayer::Counters().human, 2);
  EXPECT_EQ(CPlayer::Counters().waited, 2);
  // A record outside the table takes the id too.
  CPlayer outside;
  outside.CopyFrom(source);
  EXPECT_EQ(outside.GetId(), 2);
  EXPECT_STREQ(outside.GetName(), "Mira");
  EXPECT_EQ(CPlayer::Counters(), CPlayer::Recount());
}

TEST_F(PlayerSlotsTest, WaitedAndOutOfSyncTravelOnlyToAnExistingRecord) {
  CPlayer& source = MakeSource();
  // The copy in slot 6 then does not exist either, so the two flags set by MakeSource must not
  // show up there.
  source.SetExisting(false);
  P(6).CopyFrom(source);
  EXPECT_FALSE(P(6).HasFlag(kPlayerFlagWaited));
  EXPECT_FALSE(P(6).HasFlag(kPlayerFlagOutOfSync));
  EXPECT_EQ(CPlayer::Counters(), CPlayer::Recount());
}

TEST_F(PlayerSlotsTest, MoveToSlotCopiesResetsOpensAndTheLocalIdsFollow) {
  CPlayer& source = MakeSource();
  CPlayer::SetLocalPlayer(2);
  // Taken by value: source refers to record 2, which the move resets, so a reference would compare
  // slot 9 with an emptied record.
  const CPlayer before = source;
  source.MoveToSlot(9);
  ExpectCopied(P(9), before);
  EXPECT_TRUE(P(9).HasFlag(kPlayerFlagTeamLeader));
  EXPECT_EQ(P(2).GetType(), kPlayerTypeOpen);
  EXPECT_FALSE(P(2).HasFlag(kPlayerFlagExisting));
  EXPECT_FALSE(P(2).HasFlag(kPlayerFlagTeamLeader));
  EXPECT_FALSE(P(2).HasFlag(kPlayerFlagStarted));
  EXPECT_EQ(CPlayer::GetLocalPlayerId(), 9);
  EXPECT_EQ(CPlayer::GetLocalVisionId(), 9);
  EXPECT_EQ(CPlayer::Counters(), CPlayer::Recount());
  // The local ids stay where they are when another record moves.
  Join(3, kPlayerTypeSkirmishAI, 2).MoveToSlot(4);
  EXPECT_EQ(P(4).GetType(), kPlayerTypeSkirmishAI);
  EXPECT_EQ(CPlayer::GetLocalPlayerId(), 9);
}

TEST_F(PlayerSlotsTest, MoveToItsOwnOrAnUnknownSlotChangesNothing) {
  CPlayer& source = MakeSource();
  const SPlayerCounters counters = CPlayer::Counters();
  // 2 is the record's own slot, -1 lies below the table, 28 and 200 lie past it. The source must
  // keep its type and team leadership, which a move that reset the record before checking the
  // target would lose.
  for (int target : {2, -1, 28, 200}) {
    source.MoveToSlot(target);
    EXPECT_EQ(source.GetType(), kPlayerTypeHuman) << target;
    EXPECT_TRUE(source.HasFlag(kPlayerFlagTeamLeader)) << target;
    EXPECT_EQ(CPlayer::Counters(), counters) << target;
  }
}

}  // namespace
