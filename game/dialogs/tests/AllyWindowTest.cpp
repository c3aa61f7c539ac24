// The ally window: which players get rows, the locked and disabled
// switches, the shared gift pool with its steps, and the game messages
// "OK" sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/dialogs/AllyWindow.h"
#include "game/dialogs/tests/GameDialogTestSupport.h"
#include "game/settings/GameSettings.h"
#include "game/players/PlayerSession.h"
#include "gameserver/players/PlayerRecords.h"
#include "gui/controls/GuiLabel.h"

namespace {

using gamedialog_test::GameDialogFixture;

// The sink is a plain function with no object of its own, so it writes to this function-local
// static. The list outlives each test, which is why SetUp has to clear it.
std::vector<std::vector<BYTE>>& Records() {
  static std::vector<std::vector<BYTE>> records;
  return records;
}
// Only the diplomacy messages (the pause messages of the dialog aside).
void RecordDiplomacy(BYTE, const BYTE* record, DWORD size, DWORD) {
  // The size test comes first so that the kind byte of an empty record is not read. The bytes are
  // copied, so the comparison at the end of a test does not depend on the sender's buffer.
  if (size > 0 && record[0] >= 41 && record[0] <= 44) Records().emplace_back(record, record + size);
}

// Builds the expected bytes of one gift message: kind 44, the receiving player, the resource, then
// the amount as four bytes with the lowest first. An amount of 1000 is 0x3E8 and becomes E8 03 00
// 00.
std::vector<BYTE> Gift(BYTE player, BYTE kind, int amount) {
  return {44, player, kind, static_cast<BYTE>(amount & 0xFF), static_cast<BYTE>((amount >> 8) & 0xFF),
          static_cast<BYTE>((amount >> 16) & 0xFF), static_cast<BYTE>((amount >> 24) & 0xFF)};
}

// Exactly one button is pressed: passing false for left means a right click, which takes a gift
// back. Modifier slot 0 is Ctrl and slot 1 is Shift.
SGuiMouseEvent Press(bool left, bool shift = false, bool ctrl = false) {
  SGuiMouseEvent event;
  event.abModifiers[0] = ctrl ? 1 : 0;
  event.abModifiers[1] = shift ? 1 : 0;
  event.bLeftPressed = left ? 1 : 0;
  event.bRightPressed = left ? 0 : 1;
  return event;
}

class AllyWindowTest : public GameDialogFixture {
 protected:
  // Fills six slots so that each reason for having or lacking a row occurs. Slot 0 is the local
  // player, 3 a second human on this machine and 5 an observer; 1, 2 and 4 are the ones that get
  // rows.
  void SetUp() override {
    GameDialogFixture::SetUp();
    Records().clear();
    CNetGamePeer::SetMessageSink(&RecordDiplomacy);
    CPlayer::SetLocalPlayer(0);
    Make(0, kPlayerTypeHuman, kPlayerLocal, "Me");
    Make(1, kPlayerTypeSkirmishAI, kPlayerLocal, "Bot");
    Make(2, kPlayerTypeHuman, kPlayerRemote, "Far");
    Make(3, kPlayerTypeHuman, kPlayerLocal, "Couch");
    Make(4, kPlayerTypeCampaignAI, kPlayerLocal, "Story");
    Make(5, kPlayerTypeHuman, kPlayerRemote, "Watcher");
    g_PlayerSession.dwFlags |= kSessionCustomGame;
    CPlayer::Get(5)->SetObserver();
    // Sets both directions of each pair to enemy and skips a player's relation to itself. Tests
    // that need an alliance start from here, with "Unit" disabled and no box ticked.
    for (int a = 0; a < 6; ++a)
      for (int b = 0; b < 6; ++b)
        if (a != b) CPlayer::SetRelation(a, b, kRelationEnemy, true, true);
    // The amounts are picked for their edges: 250 is no multiple of the 100 step, 1234.4 has a
    // fraction to round, and 5 is smaller than the smallest step of 10.
    g_aPlayerRecords[0].afResources[kGiftGold] = 250.0f;
    g_aPlayerRecords[0].afResources[kGiftWood] = 1234.4f;
    g_aPlayerRecords[0].afResources[kGiftGem] = 5.0f;
  }
  // The session flag, the game settings and the sink are global, so they are put back here;
  // otherwise a locked game left by one test would disable the switches in the next.
  void TearDown() override {
    g_PlayerSession.dwFlags &= ~kSessionCustomGame;
    g_GameControl.GetGameSettings().SetType(0, true);
    g_GameControl.GetGameSettings().SetLockTeams(false, true);
    CNetGamePeer::SetMessageSink(nullptr);
    GameDialogFixture::TearDown();
  }
  static void Make(int id, DWORD type, DWORD location, const char* name) {
    CPlayer* player = CPlayer::Get(id);
    player->SetType(type);
    player->SetLocation(location);
    player->SetExisting(true);
    player->SetName(name);
  }
  // Reads the rows' object names, which carry the player's slot number rather than a running
  // index: slot 4 is "PlayerRow4" although it is the third row.
  static std::vector<std::string> RowNames(CAllyWindow& window) {
    std::vector<std::string> names;
    for (CAllyWindowRow* row : window.GetRows()) names.emplace_back(row->GetName().GetText());
    return names;
  }
  static std::string NameText(CAllyWindowRow* row) { return row->GetNameLabel()->GetText().GetText(); }
};

TEST_F(AllyWindowTest, RowsForComputerAndRemotePlayersOnly) {
  CAllyWindow window;
  window.BuildRows();
  EXPECT_EQ(RowNames(window), (std::vector<std::string>{"PlayerRow1", "PlayerRow2", "PlayerRow4"}));
  EXPECT_EQ(NameText(window.FindRow(2)), "Far");
  // Rows overlap by 5 pixels; the buttons follow the last row.
  const SRect first = window.GetRows()[0]->GetObjectRect();
  const SRect second = window.GetRows()[1]->GetObjectRect();
  EXPECT_EQ(second.top, first.top + first.Height() - 5);
  // The button sits 15 pixels below the point where a fourth row would start. The first row's
  // height stands for the third's, so this also relies on the rows being equally high.
  EXPECT_EQ(window.GetOkButton()->GetObjectRect().top,
            window.GetRows()[2]->GetObjectRect().top + first.Height() - 5 + 15);
}

TEST_F(AllyWindowTest, LockedGamesKeepAllianceButAllowGifts) {
  struct Case {
    int type;
    bool lockTeams;
    bool locked;
  };
  // Type 2 locks the teams even with the lock setting off, while type 0 locks them only with it
  // on.
  const Case cases[] = {{0, false, false}, {2, false, true}, {0, true, true}};
  // The local player is allied with player 2 and shares its units with it.
  CPlayer::SetRelation(0, 2, kRelationAlly, true, true);
  for (const Case& c : cases) {
    g_GameControl.GetGameSettings().SetType(c.type, true);
    g_GameControl.GetGameSettings().SetLockTeams(c.lockTeams, true);
    // A fresh window is made for each case after the settings are in place, so no switch state
    // carries over from the case before.
    CAllyWindow window;
    window.BuildRows();
    window.Refresh();
    CAllyWindowRow* row = window.FindRow(1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetAlly()->IsDisabled(), c.locked) << c.type;
    EXPECT_EQ(row->GetVision()->IsDisabled(), c.locked) << c.type;
    // Not allied: "Unit" is disabled either way.
    EXPECT_TRUE(row->GetUnit()->IsDisabled());
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(row->GetGift(i)->IsDisabled()) << c.type;
    // Allied: "Unit" is open only while nothing locks the teams.
    CAllyWindowRow* ally = window.FindRow(2);
    ASSERT_NE(ally, nullptr);
    EXPECT_TRUE(ally->GetAlly()->IsChecked()) << c.type;
    EXPECT_TRUE(ally->GetUnit()->IsChecked()) << c.type;
    EXPECT_EQ(ally->GetUnit()->IsDisabled(), c.locked) << c.type << " " << c.lockTeams;
    EXPECT_EQ(ally->GetAlly()->IsDisabled(), c.locked) << c.type;
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(ally->GetGift(i)->IsDisabled()) << c.type;
  }
}

TEST_F(AllyWindowTest, AllyClickMovesVisionAndUnit) {
  CAllyWindow window;
  window.BuildRows();
  CAllyWindowRow* row = window.FindRow(2);
  // There is no Refresh in this test, so the changes come from the click itself. Allying ticks
  // "Vision" and opens "Unit" but does not tick it; unit control needs its own click.
  row->GetAlly()->Check();
  EXPECT_TRUE(row->GetVision()->IsChecked());
  EXPECT_FALSE(row->GetUnit()->IsDisabled());
  row->GetUnit()->Check();
  // Ending the alliance must withdraw everything that hangs on it: both other boxes lose their
  // ticks, and "Unit" is closed again.
  row->GetAlly()->Uncheck();
  EXPECT_FALSE(row->GetVision()->IsChecked());
  EXPECT_FALSE(row->GetUnit()->IsChecked());
  EXPECT_TRUE(row->GetUnit()->IsDisabled());
}

TEST_F(AllyWindowTest, GiftsShareOnePoolWithTheirSteps) {
  CAllyWindow window;
  window.BuildRows();
  window.Refresh();
  EXPECT_EQ(window.GetPool(kGiftGold), 250);
  // 1234.4 + 0.4995 to the nearest whole.
  EXPECT_EQ(window.GetPool(kGiftWood), 1235);
  EXPECT_EQ(window.GetPool(kGiftGem), 5);
  CResourceGiftButton* gold1 = window.FindRow(1)->GetGift(0);
  CResourceGiftButton* gold2 = window.FindRow(2)->GetGift(0);
  std::vector<int> marked;
  // A plain left click adds 100. The third click finds only 50 left in the pool and takes just
  // that, giving 250 instead of 300.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(gold1->OnMouseEvent(Press(true)), 1);
    marked.push_back(gold1->GetAmount());
  }
  EXPECT_EQ(marked, (std::vector<int>{100, 200, 250}));
  // The other row's button draws on the same pool, now empty, so its click marks nothing.
  gold2->OnMouseEvent(Press(true));
  EXPECT_EQ(gold2->GetAmount(), 0);
  EXPECT_EQ(window.GetPool(kGiftGold), 0);

  struct Step {
    bool left;
    bool shift;
    bool ctrl;
    int amount;
  };
  CResourceGiftButton* wood = window.FindRow(4)->GetGift(1);
  // Shift steps by 10, Ctrl by 1000 and no modifier by 100; with both held, Shift wins (1010 to
  // 1020). Steps are cut at both ends: 1020 plus 1000 stops at the pool's 1235, and 125 minus 1000
  // stops at 0.
  const Step steps[] = {{true, true, false, 10},   {true, false, true, 1010}, {true, true, true, 1020},
                        {true, false, true, 1235}, {false, false, false, 1135}, {false, true, false, 1125},
                        {false, false, true, 125}, {false, false, true, 0}};
  for (const Step& s : steps) {
    wood->OnMouseEvent(Press(s.left, s.shift, s.ctrl));
    EXPECT_EQ(wood->GetAmount(), s.amount);
    // What is marked leaves the pool and what is taken back returns to it, so the two add up to
    // the starting amount after each step.
    EXPECT_EQ(window.GetPool(kGiftWood) + wood->GetAmount(), 1235);
  }
  // The button still counts as changed although its amount has come back to 0.
  EXPECT_TRUE(wood->IsChanged());
}

TEST_F(AllyWindowTest, GiftButtonTextIsTheIconAndTheAmount) {
  CAllyWindow window;
  window.BuildRows();
  window.Refresh();
  CPlayer::Get(0)->SetNationId(1);
  CResourceGiftButton* gem = window.FindRow(1)->GetGift(2);
  // A Shift click asks for 10, but only 5 gems exist, hence the 5 in the text.
  gem->OnMouseEvent(Press(true, true));
  // U+E000 + 3 x 2 + 1 = U+E007.
  EXPECT_STREQ(gem->GetText().GetText(), "\xEE\x80\x87 5");
  EXPECT_EQ(ResourceIconText(0, 0), "\xEE\x80\x80");
  // The first argument counts in threes and the second in ones: 3 x 1 + 2 = 5 gives U+E005, whose
  // UTF-8 bytes are EE 80 85.
  EXPECT_EQ(ResourceIconText(1, 2), "\xEE\x80\x85");
}

TEST_F(AllyWindowTest, ObserverSeesEveryRowDisabledAndMarkedOnce) {
  CPlayer::Get(0)->SetObserver();
  CAllyWindow window;
  window.BuildRows();
  window.Refresh();
  // The second Refresh is deliberate: the colour mark is put in front of the name, and repeating
  // the refresh must not add another.
  window.Refresh();
  ASSERT_FALSE(window.GetRows().empty());
  for (CAllyWindowRow* row : window.GetRows()) {
    EXPECT_TRUE(row->GetAlly()->IsDisabled());
    EXPECT_TRUE(row->GetGift(0)->IsDisabled());
    const std::string name = NameText(row);
    const std::string mark = "\bFFCBC5B1";
    // Searching backwards from position 0 is a starts-with test; the search from position 1 below
    // then rules out a second mark.
    EXPECT_EQ(name.rfind(mark, 0), 0u) << name;
    EXPECT_EQ(name.find(mark, 1), std::string::npos) << name;
    if (row == window.FindRow(2)) EXPECT_EQ(name, mark + "Far");
  }
  // The event goes straight to the disabled button, which has to refuse it itself. With nothing
  // marked, Apply has nothing to send.
  window.GetRows()[0]->GetGift(0)->OnMouseEvent(Press(true));
  EXPECT_EQ(window.GetRows()[0]->GetGift(0)->GetAmount(), 0);
  window.Apply();
  EXPECT_TRUE(Records().empty());
}

// Defeat is taken note of when the rows are built. Lifting it before Refresh does not reopen the
// row, while row 1 shows that the same Refresh leaves an ordinary row enabled.
TEST_F(AllyWindowTest, DefeatedPlayersRowStaysDisabled) {
  CPlayer::Get(2)->SetDefeated(true);
  CAllyWindow window;
  window.BuildRows();
  CPlayer::Get(2)->SetDefeated(false);
  window.Refresh();
  EXPECT_TRUE(window.FindRow(2)->GetGift(0)->IsDisabled());
  EXPECT_FALSE(window.FindRow(1)->GetGift(0)->IsDisabled());
}

TEST_F(AllyWindowTest, OkSendsGiftsThenChangedSettingsPerRow) {
  CAllyWindow window;
  window.BuildRows();
  window.SetVisible(true);
  // With nothing marked, "OK" sends no message but still closes the window.
  window.OnOk();
  EXPECT_TRUE(Records().empty());
  EXPECT_FALSE(window.IsVisible());

  window.SetVisible(true);
  CAllyWindowRow* bot = window.FindRow(1);
  CAllyWindowRow* far = window.FindRow(2);
  CAllyWindowRow* story = window.FindRow(4);
  bot->GetGift(0)->OnMouseEvent(Press(true));
  bot->GetGift(2)->OnMouseEvent(Press(true, true));
  far->GetAlly()->Check();
  // Marked after the row above: the rows still send in slot order.
  story->GetGift(1)->OnMouseEvent(Press(true, true));
  story->GetAlly()->Check();
  story->GetUnit()->Check();
  far->GetGift(1)->OnMouseEvent(Press(true, false, true));
  window.GetOkButton()->Click();
  // The third byte of a gift is the resource, not the button's index: the third button sends 3.
  // Its 10 gem step is cut to the 5 owned. Row 2 has a vision message without a click on "Vision",
  // because allying ticked that box.
  const std::vector<std::vector<BYTE>> expected = {
      Gift(1, 0, 100), Gift(1, 3, 5),                                  // row 1: gifts only
      Gift(2, 1, 1000), {41, 2, 0}, {42, 2, 1},                        // row 2: no unit control
      Gift(4, 1, 10),   {41, 4, 0}, {42, 4, 1}, {43, 4, 1},            // row 4: every kind
  };
  EXPECT_EQ(Records(), expected);
}

TEST_F(AllyWindowTest, EscapeDiscardsTheMarks) {
  CAllyWindow window;
  window.BuildRows();
  window.SetVisible(true);
  // This mark lowers the gold pool to 150, so the 250 found after reopening shows that showing the
  // window starts afresh from the player's resources.
  window.FindRow(1)->GetGift(0)->OnMouseEvent(Press(true));
  window.OnKeyEvent(gui_controls_test::Key(27), 1);
  EXPECT_FALSE(window.IsVisible());
  EXPECT_TRUE(Records().empty());
  window.SetVisible(true);
  EXPECT_EQ(window.FindRow(1)->GetGift(0)->GetAmount(), 0);
  EXPECT_EQ(window.GetPool(kGiftGold), 250);
}

}  // namespace
