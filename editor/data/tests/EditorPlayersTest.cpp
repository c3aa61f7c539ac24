// The editor's player table: its reset defaults, texts, colours, teams and
// the direct relation setters.
#include <gtest/gtest.h>

#include <cstring>

#include "editor/data/EditorPlayers.h"
#include "gamedata/tables/ColorTable.h"

namespace {

// Checks the editor's global player table through CPlayer records and the free functions that work
// on it. Every test starts from a freshly initialised table with a colour table of eight entries
// owned by the fixture, and the table is reset afterwards. Slots 0 to 14 keep handicap, resources
// and statistics in one shared block, which several tests read directly to see what the setters
// stored. A CPlayer copied from a slot acts as a working copy: it shares the slot's areas but does
// not touch the global counters.
class EditorPlayersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (SColorItem& item : m_Colors) item = SColorItem{};
    m_Table.pItems = m_Colors;
    m_Table.iAll = m_Table.iSelectable = m_Table.iDisplay = kColors;
    SetPlayerColorTable(&m_Table);
    // A failed ASSERT in SetUp keeps the test body from running on a table that was not set up.
    ASSERT_EQ(InitPlayerTable(), 0x48000u);
  }
  void TearDown() override {
    // The table is reset while the colours are still attached. The pointer is dropped afterwards
    // because m_Table dies with the fixture.
    ResetPlayerTable();
    SetPlayerColorTable(nullptr);
  }

  static constexpr int kColors = 8;
  SColorItem m_Colors[kColors];
  SPlayerColorTable m_Table;
};

TEST_F(EditorPlayersTest, ResetGivesEachSlotItsNameColourAndTeam) {
  for (int id = 0; id < 3; ++id) CPlayer::Get(id)->SetType(kPlayerTypeOpen);
  CPlayer& p3 = *CPlayer::Get(3);
  p3.Reset();
  // Name keys count from 1 while slots count from 0, so slot 3 is Player.4. Colour and team use
  // the slot number itself.
  EXPECT_STREQ(p3.GetName(), "Player.4.Name");
  EXPECT_EQ(p3.GetColorId(), 3);
  EXPECT_EQ(p3.GetTeam(), 3);
  EXPECT_EQ(p3.m_iHandicap, 100);
  EXPECT_EQ(p3.m_iDifficulty, 0);
  // The settings are compared by position. The changes below go through index 2, whose default is
  // 4, so a reset that skipped the array would leave the 9 in place.
  const LONG ai[kPlayerAiSettingCount] = {0, -1, 4, -1, -1, 1, 0, 1, 50, 0, 0};
  for (int i = 0; i < kPlayerAiSettingCount; ++i) EXPECT_EQ(p3.m_aiAiSettings[i], ai[i]) << i;
  EXPECT_EQ(CPlayer::Get(14)->m_aiAiSettings[8], 50);
  // A changed record takes the defaults again.
  p3.m_aiAiSettings[2] = 9;
  p3.SetViewValue(7);
  p3.Reset();
  EXPECT_EQ(p3.m_aiAiSettings[2], 4);
  EXPECT_EQ(p3.GetViewValue(), 0);

  const CPlayer& p14 = *CPlayer::Get(14);
  EXPECT_STREQ(p14.GetName(), "Local Observer Vision");
  EXPECT_EQ(p14.GetTeam(), kTeamObservers);
  EXPECT_EQ(p14.GetType(), kPlayerTypeSubstitute);
  EXPECT_TRUE(p14.HasFlag(kPlayerFlagObserver));
  EXPECT_STREQ(CPlayer::Get(12)->GetName(), "Player.NeutralPassive.Name");
  EXPECT_EQ(CPlayer::Get(13)->GetType(), kPlayerTypeCampaignAI);
  EXPECT_EQ(CPlayer::GetLocalPlayerId(), kPlayerNone);
  // Slot 14 carries the observer flag by default, yet the counter stays at 0: the defaults do not
  // count as a player joining the observers.
  EXPECT_EQ(CPlayer::Counters().observer, 0);
}

TEST_F(EditorPlayersTest, SlotsUpTo14KeepTheirAreasInTheBlock) {
  SEditorPlayerTableBlock& block = GetEditorPlayerBlock();
  for (int id : {0, 3, 14}) {
    const CPlayer& p = *CPlayer::Get(id);
    EXPECT_EQ(p.HandicapRecord(), block.aafHandicap[id]) << id;
    EXPECT_EQ(p.ResourcesArea(), block.aafResources[id]) << id;
    EXPECT_EQ(p.StatisticsArea(), block.aabTypesAndStatistics[id]) << id;
  }
  // From slot 15 on there are no areas and the getters return null, so callers have to check. The
  // relations record exists for these slots too.
  for (int id : {15, 27}) {
    const CPlayer& p = *CPlayer::Get(id);
    EXPECT_EQ(p.HandicapRecord(), nullptr) << id;
    EXPECT_EQ(p.ResourcesArea(), nullptr) << id;
    EXPECT_EQ(p.StatisticsArea(), nullptr) << id;
    EXPECT_EQ(p.RelationsRecord(), &block.aRelations[id]) << id;
  }
  // The areas lie apart and inside the block.
  const BYTE* begin = reinterpret_cast<const BYTE*>(&block);
  const BYTE* last = reinterpret_cast<const BYTE*>(&block.aucInUse[kEditorPlayerAreaSlots - 1]);
  EXPECT_LT(last, begin + kEditorPlayerBlockSize);
  // Neighbouring handicap records lie 24 bytes apart, so slot 3 starts 72 bytes after slot 0.
  EXPECT_EQ(reinterpret_cast<const BYTE*>(block.aafHandicap[1]) - reinterpret_cast<const BYTE*>(block.aafHandicap[0]),
            24);
  // A reset clears what a slot kept there; a working copy reads the same
  // areas as its record.
  block.aafResources[3][0] = 250.0f;
  // The copy holds the same pointer, not its own area, so writing resources through a copy changes
  // the table's slot.
  CPlayer copy(*CPlayer::Get(3));
  EXPECT_EQ(copy.ResourcesArea(), block.aafResources[3]);
  ResetPlayerTable();
  EXPECT_EQ(block.aafResources[3][0], 0.0f);
  EXPECT_EQ(CPlayer::Get(3)->ResourcesArea(), block.aafResources[3]);
}

// Numbers from 0 map to keys from 1, so team 14 is the last with a name and gives 15. Anything
// beyond gives an empty string, not a null. Difficulties -1 and -2 are special choices with keys
// of their own.
TEST_F(EditorPlayersTest, TeamAndDifficultyTexts) {
  EXPECT_EQ(GetTeamName(0), "Player.Team.1.Name");
  EXPECT_EQ(GetTeamName(14), "Player.Team.15.Name");
  EXPECT_EQ(GetTeamName(15), "");
  EXPECT_EQ(GetTeamName(kTeamObservers), "");
  EXPECT_EQ(GetDifficultyName(0), "Player.Difficulty.1.Name");
  EXPECT_EQ(GetDifficultyName(-1), "Player.Difficulty.Selectable.Name");
  EXPECT_EQ(GetDifficultyName(-2), "Player.Difficulty.Custom.Name");
}

TEST_F(EditorPlayersTest, DisplayColourFollowsTheChosenColourWithinTheTable) {
  CPlayer& p = *CPlayer::Get(2);
  p.SetColorId(kColors - 1);
  EXPECT_EQ(p.GetDisplayColor(), kColors - 1);
  EXPECT_EQ(p.GetSecondColor(), kColors - 1);
  // Valid colours are 0 to 7 here. The first one past the table gives -1 for both colours instead
  // of an index that would read beyond it.
  p.SetColorId(kColors);
  EXPECT_EQ(p.GetDisplayColor(), -1);
  EXPECT_EQ(p.GetSecondColor(), -1);
  // Ally-colour modes change nothing in the editor.
  p.SetColorId(4);
  CPlayer::SetAllyColorMode(2);
  EXPECT_EQ(p.GetDisplayColor(), 4);
  // The mode is shared by all players and is not part of a record, so it goes back to 0 for the
  // tests that follow.
  CPlayer::SetAllyColorMode(0);
}

// Display colours are stored values, not computed on reading. Setting the view value of the local
// player's table record recomputes them for the other players too; another player's view value
// only changes that player.
TEST_F(EditorPlayersTest, TheLocalPlayersViewValueRecomputesTheDisplayColours) {
  CPlayer& local = *CPlayer::Get(2);
  CPlayer& other = *CPlayer::Get(5);
  other.SetColorId(kColors - 1);
  ASSERT_EQ(other.GetDisplayColor(), kColors - 1);
  SetLocalPlayer(2);
  // Fewer colours now: the display colours change only when recomputed.
  m_Table.iDisplay = kColors - 1;
  other.SetViewValue(3);
  EXPECT_EQ(other.GetViewValue(), 3);
  EXPECT_EQ(other.GetDisplayColor(), kColors - 1);
  local.SetViewValue(4);
  EXPECT_EQ(local.GetViewValue(), 4);
  // Colour 7 is no longer below the limit of 7, so the recomputation turns it into -1.
  EXPECT_EQ(other.GetDisplayColor(), -1);
  EXPECT_EQ(other.GetSecondColor(), -1);
  // A working copy of the local record is not the table's.
  m_Table.iDisplay = kColors;
  CPlayer copy(local);
  // With the limit back at 8 a recomputation would give 7 again. The colour staying at -1 shows
  // that the copy triggered none, though it has the local player's id.
  copy.SetViewValue(5);
  EXPECT_EQ(other.GetDisplayColor(), -1);
  // Copying settings carries the view value.
  CopyPlayerSettings(other, copy);
  EXPECT_EQ(other.GetViewValue(), 5);
  m_Table.iDisplay = kColors;
}

TEST_F(EditorPlayersTest, AWorkingCopyMovesNoCounter) {
  CPlayer& table = *CPlayer::Get(4);
  table.SetType(kPlayerTypeHuman);
  table.SetExisting(true);
  // Taken before the copy is made, so the comparison covers the copying itself as well as the team
  // change.
  const SPlayerCounters before = CPlayer::Counters();
  CPlayer copy(table);
  EXPECT_FALSE(IsEditorTableRecord(copy));
  copy.SetTeam(kTeamObservers);
  EXPECT_EQ(copy.GetTeam(), kTeamObservers);
  EXPECT_TRUE(CPlayer::Counters() == before);
  // The table's own record counts its observer.
  EXPECT_TRUE(IsEditorTableRecord(table));
  table.SetTeam(kTeamObservers);
  EXPECT_TRUE(table.HasFlag(kPlayerFlagObserver));
  EXPECT_EQ(CPlayer::Counters().observer, before.observer + 1);
  // Leaving the observers takes back both the flag and the count, so the two stay in step for
  // table records.
  table.SetTeam(1);
  EXPECT_FALSE(table.HasFlag(kPlayerFlagObserver));
  EXPECT_EQ(CPlayer::Counters().observer, before.observer);
}

TEST_F(EditorPlayersTest, RelationStoresAllianceAndVisionInTheBlock) {
  // The record is three runs of bytes, each indexed by the other player: the relation first, then
  // alliance and shared vision at their fixed offsets.
  const BYTE* area = reinterpret_cast<const BYTE*>(&GetEditorPlayerBlock().aRelations[1]);
  // Setting the relation it already has does nothing, so a different one goes first to make sure
  // that the next call really stores its bytes.
  SetRelation(1, 5, kRelationNeutral, false, false);
  SetRelation(1, 5, kRelationAlly, true, true);
  EXPECT_EQ(area[5], kRelationAlly);
  EXPECT_EQ(area[kEditorAllianceBytes + 5], 1);
  EXPECT_EQ(area[kEditorSharedVisionBytes + 5], 1);
  EXPECT_EQ(CPlayer::Get(1)->RelationsRecord(), &GetEditorPlayerBlock().aRelations[1]);

  // The same relation again changes nothing, not even the bytes beside it.
  SetAllied(1, 5, false);
  SetRelation(1, 5, kRelationAlly, true, true);
  EXPECT_EQ(area[kEditorAllianceBytes + 5], 0);

  // A player of team 27 is never allied and shares no vision.
  CPlayer::Get(2)->SetTeam(kTeamObservers);
  SetRelation(2, 6, kRelationNeutral, false, false);
  SetRelation(2, 6, kRelationAlly, true, true);
  EXPECT_EQ(GetAllianceByte(2, 6), 0);
  EXPECT_EQ(GetSharedVisionByte(2, 6), 0);
  // The relation itself is still stored; only the alliance and vision bytes are held at 0.
  EXPECT_EQ(CPlayer::GetRelation(2, 6), kRelationAlly);
}

TEST_F(EditorPlayersTest, FreeSlotIsTheFirstUnusedOfTheRange) {
  EXPECT_EQ(FindFreePlayerSlot(kTeamGroupAny), 0);
  for (int id = 0; id < 3; ++id) CPlayer::Get(id)->SetType(kPlayerTypeOpen);
  EXPECT_EQ(FindFreePlayerSlot(kTeamGroupAny), 3);
  // With every slot taken the search falls back to the local player's slot, so a result does not
  // prove that the slot is free.
  for (int id = 0; id <= kPlayerNone; ++id) CPlayer::Get(id)->SetType(kPlayerTypeOpen);
  SetLocalPlayer(5);
  EXPECT_EQ(FindFreePlayerSlot(kTeamGroupAny), 5);
}

TEST_F(EditorPlayersTest, ResetSizesTheRaceTables) {
  const std::vector<BYTE>& enabled = GetEditorRaceEnabled();
  const std::vector<LONG>& order = GetEditorRaceOrder();
  ASSERT_EQ(enabled.size(), order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(enabled[i], 1);
    // The order starts as the identity: position i holds race i, and every race is enabled.
    EXPECT_EQ(order[i], static_cast<LONG>(i));
  }
}

TEST_F(EditorPlayersTest, RecomputedRelationsAllyOnlyStartedPlayersThatAreAllied) {
  // Being started is a condition of its own. Player 3 is left out here and so is not allied,
  // whatever its relation says.
  for (int id : {0, 1, 2}) CPlayer::Get(id)->SetStarted(true);
  SetRelation(0, 1, kRelationAlly, false, false);
  SetRelation(0, 2, kRelationEnemy, false, false);
  EXPECT_TRUE(IsPlayerAlliedTo(0, 0));
  EXPECT_TRUE(IsPlayerAlliedTo(0, 1));
  EXPECT_FALSE(IsPlayerAlliedTo(0, 2));
  EXPECT_FALSE(IsPlayerAlliedTo(0, 3));  // not started
  // This discards the ally relation set above instead of deriving the alliance bytes from it.
  RecomputeRelations(0);
  // Every relation becomes neutral, so only the player itself stays allied
  // and it shares vision with itself alone.
  EXPECT_EQ(CPlayer::GetRelation(0, 1), kRelationNeutral);
  EXPECT_EQ(CPlayer::GetRelation(0, 2), kRelationNeutral);
  EXPECT_EQ(GetAllianceByte(0, 0), 1);
  EXPECT_EQ(GetAllianceByte(0, 1), 0);
  EXPECT_EQ(GetSharedVisionByte(0, 0), 1);
  EXPECT_EQ(GetSharedVisionByte(0, 1), 0);
}

TEST_F(EditorPlayersTest, TeamWideVisionReachesTheExistingPlayersOfTheTeam) {
  for (int id : {1, 2, 3}) {
    CPlayer::Get(id)->SetType(kPlayerTypeHuman);
    CPlayer::Get(id)->SetExisting(true);
  }
  CPlayer::Get(1)->SetTeam(4);
  CPlayer::Get(2)->SetTeam(4);
  CPlayer::Get(3)->SetTeam(5);
  // The arguments are the acting player, the team whose members are changed, the player they share
  // with, and the new state. Players 1 and 2 are in team 4 and get the byte for player 9; player 3
  // in team 5 does not.
  SetSharedVisionForTeam(1, 4, 9, true);
  EXPECT_EQ(GetSharedVisionByte(1, 9), 1);
  EXPECT_EQ(GetSharedVisionByte(2, 9), 1);
  EXPECT_EQ(GetSharedVisionByte(3, 9), 0);
  // Player 7 is neither side of the pair 3 and 9, so nothing is stored. The next call names player
  // 3 and takes effect.
  SetSharedVisionIfInvolved(7, 3, 9, true);
  EXPECT_EQ(GetSharedVisionByte(3, 9), 0);
  SetSharedVisionIfInvolved(3, 3, 9, true);
  EXPECT_EQ(GetSharedVisionByte(3, 9), 1);
}

}  // namespace
