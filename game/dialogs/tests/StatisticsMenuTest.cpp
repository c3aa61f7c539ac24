// The end-game statistics window: who gets a row, the pages' bars and
// headings, the count-up, sorting by column and by team, the relation
// colours, the texts of the header and the cells, the replay offer, the
// closing keys and figures too large for a 32-bit bar.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/dialogs/DialogSession.h"
#include "game/dialogs/StatisticsMenu.h"
#include "game/dialogs/tests/StatisticsTestSupport.h"
#include "gamedata/tables/ColorTable.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiProgressBar.h"

namespace {

using statistics_test::StatisticsFixture;

// The window: two design strips 600 pixels apart (12 slots of 50) and six
// headings of 100 pixels from x 300.
constexpr char kMenuLayout[] = R"(<Dialog Class="CGuiWindow" Name="EndGameMenu1280" ObjectRect="0 0 1280 1024">
  <Property Name="TitleBarHeight">0</Property>
  <Children>
    <Object Class="Label" Name="TopDesign2" ObjectRect="0 100 1280 106"/>
    <Object Class="Label" Name="BottomDesign" ObjectRect="0 706 1280 712"/>
    <Object Class="Button" Name="Column0" ObjectRect="300 60 400 90"/>
    <Object Class="Button" Name="Column1" ObjectRect="400 60 500 90"/>
    <Object Class="Button" Name="Column2" ObjectRect="500 60 600 90"/>
    <Object Class="Button" Name="Column3" ObjectRect="600 60 700 90"/>
    <Object Class="Button" Name="Column4" ObjectRect="700 60 800 90"/>
    <Object Class="Button" Name="Column5" ObjectRect="800 60 900 90"/>
    <Object Class="Label" Name="GameTimeLbl" ObjectRect="900 10 1200 30"/>
    <Object Class="Label" Name="MapNameLbl" ObjectRect="10 10 300 30"/>
  </Children>
</Dialog>)";
// A row 40 pixels high with its six bars over x 300 to 900.
constexpr char kRowLayout[] = R"(<Dialog Class="CGuiWindow" Name="PlayerRow" ObjectRect="0 0 1000 40">
  <Property Name="TitleBarHeight">0</Property>
  <Children>
    <Object Class="Label" Name="PlayerNameLbl" ObjectRect="40 5 240 35"/>
    <Object Class="ProgressBar" Name="PColumn0" ObjectRect="300 5 400 35"/>
    <Object Class="ProgressBar" Name="PColumn1" ObjectRect="400 5 500 35"/>
    <Object Class="ProgressBar" Name="PColumn2" ObjectRect="500 5 600 35"/>
    <Object Class="ProgressBar" Name="PColumn3" ObjectRect="600 5 700 35"/>
    <Object Class="ProgressBar" Name="PColumn4" ObjectRect="700 5 800 35"/>
    <Object Class="ProgressBar" Name="PColumn5" ObjectRect="800 5 900 35"/>
  </Children>
</Dialog>)";

// Drives the statistics window without a desktop: the fixture supplies both layouts, a colour
// table and a game mode, and a test starts players, sets their figures and then calls Fill on a
// menu of its own. Fill makes the rows, so players and figures have to be in place before it.
// CountUp is called by hand in place of drawn frames, and clicks on headings or page buttons then
// change order and page. Row numbers, player slots and places on the screen are three different
// countings, which GetRowOfPlayer and GetPlacedRow connect. The mode, the flags and the special
// scenario mark are global and must be put back between tests.
int g_iTestGameMode = 0;
// The menu asks through this function, so a test changes the mode by setting the variable and need
// not install another query.
int TestGameMode() { return g_iTestGameMode; }

class StatisticsMenuTest : public StatisticsFixture {
 protected:
  void SetUp() override {
    StatisticsFixture::SetUp();
    // The length comes from strlen, so the terminating zero is not part of the file.
    m_Files.Put(STATISTICSMENU_LAYOUT, std::vector<BYTE>(kMenuLayout, kMenuLayout + std::strlen(kMenuLayout)));
    m_Files.Put(STATISTICSROW_LAYOUT, std::vector<BYTE>(kRowLayout, kRowLayout + std::strlen(kRowLayout)));
    g_iTestGameMode = 0;
    SetDialogGameModeQuery(&TestGameMode);
    for (int i = 0; i < 18; ++i) {
      std::snprintf(m_Colors[i].pszName, sizeof(m_Colors[i].pszName), "C%d", i);
      // Gives each entry a colour of its own with an empty top byte: entry 0 is 0x00010000, entry
      // 15 is 0x00100000. A wrong index therefore shows up as a wrong colour.
      m_Colors[i].dwColor = 0x00010000u * static_cast<DWORD>(i + 1);
    }
    m_ColorTable = SPlayerColorTable{m_Colors, 18, 12, 18};
    SetPlayerColorTable(&m_ColorTable);
    // Player 0 is both the local and the viewed player; the relation colours are judged from his
    // side.
    CPlayer::SetLocalPlayer(0);
    CPlayer::SetLocalVision(0);
  }
  void TearDown() override {
    // The table is a member of this fixture and was handed over by address, so it is withdrawn
    // before the fixture goes.
    SetPlayerColorTable(nullptr);
    SetDialogGameModeQuery(nullptr);
    g_bSpecialScenario = 0;
    StatisticsFixture::TearDown();
  }
  // Sets what a slot needs to count as a player who took part. A team of kTeamObservers makes him
  // an observer, who gets a row only in some game modes.
  static void Start(int slot, const char* name, LONG team, LONG color) {
    CPlayer* player = CPlayer::Get(slot);
    player->SetType(kPlayerTypeHuman);
    player->SetExisting(true);
    player->SetStarted(true);
    player->SetName(name);
    player->SetTeam(team);
    player->SetColorId(color);
  }
  // Three players: Ann (team 0, unit score 10), Bob (team 1, 30) and Cid
  // (team 1, 20 and 100 gold); an observer who watched from the start.
  void ThreePlayers() {
    Start(0, "Ann", 0, 1);
    Start(2, "Bob", 1, 2);
    Start(5, "Cid", 1, 3);
    Start(7, "Eve", kTeamObservers, 4);
    SetCounters(0, 1, 1, 10, 0, 0, 0);
    SetCounters(2, 1, 1, 30, 0, 0, 0);
    SetCounters(5, 1, 1, 20, 0, 0, 0);
    // The gold adds to Cid's total score, 20 + 100 = 120, but not to his unit score. The two
    // columns therefore sort differently: Cid leads by total, Bob by units.
    SetResource(5, 0, 100, 0, 0);
  }
  static void CountUpFully(CStatisticsMenu& menu) {
    // A full count takes 54 calls; the limit of 200 turns a count that stalls into a failed check
    // instead of an endless loop.
    for (int i = 0; i < 200 && menu.GetProgress() < 1.0f; ++i) menu.CountUp();
  }
  // The player slots from the top row down.
  static std::vector<int> Placed(const CStatisticsMenu& menu) {
    std::vector<int> slots;
    // GetPlacedRow turns a place on the screen into a row number, and the row then names its
    // player slot.
    for (int k = 0; k < menu.GetRowCount(); ++k) slots.push_back(menu.GetRow(menu.GetPlacedRow(k))->GetPlayer());
    return slots;
  }
  static std::string Text(const CGuiObject* object) {
    // The cast is unchecked, so the object must be a label or derived from one, as the column
    // buttons are. A null text becomes an empty string, because std::string must not be built from
    // null.
    const char* text = static_cast<const CGuiLabel*>(object)->GetText().GetText();
    return text != nullptr ? text : "";
  }
  SColorItem m_Colors[18] = {};
  SPlayerColorTable m_ColorTable;
};

TEST_F(StatisticsMenuTest, PlayersWhoTookPartGetRowsPlacedInTheSlots) {
  ThreePlayers();
  CStatisticsMenu menu;
  ASSERT_TRUE(menu.Fill());
  EXPECT_EQ(menu.GetRowCount(), 3);
  // Rows are numbered without gaps in slot order, so slots 0, 2 and 5 become rows 0, 1 and 2. The
  // observer in slot 7 has no row and gives -1.
  EXPECT_EQ(menu.GetRowOfPlayer(0), 0);
  EXPECT_EQ(menu.GetRowOfPlayer(2), 1);
  EXPECT_EQ(menu.GetRowOfPlayer(5), 2);
  EXPECT_EQ(menu.GetRowOfPlayer(7), -1);
  EXPECT_EQ(Text(menu.GetRow(1)->GetNameLabel()), "Bob");
  // Teams are shown counting from one: Bob's team 1 reads "2".
  EXPECT_EQ(Text(menu.GetRow(1)->GetTeamLabel()), "2");
  // Page 0 sorted by its remembered column, "Total Score", descending:
  // each row centred in its slot of 50 pixels below the upper strip.
  EXPECT_EQ(Placed(menu), (std::vector<int>{0, 2, 5}));  // all still 0
  CountUpFully(menu);
  // Selects the unit score, a column other than the remembered one, so it starts descending: 30,
  // 20, 10.
  menu.GetColumnButton(0)->Click();
  EXPECT_EQ(Placed(menu), (std::vector<int>{2, 5, 0}));
  for (int k = 0; k < 3; ++k) {
    // The upper strip ends at y 106. A row of 40 in a slot of 50 leaves 5 pixels above and below,
    // so the tops are 111, 161 and 211.
    EXPECT_EQ(menu.GetRow(menu.GetPlacedRow(k))->GetObjectRect().top, 106 + 50 * k + 5) << k;
  }
}

TEST_F(StatisticsMenuTest, NobodyToShowFailsTheFill) {
  struct Case {
    int mode;
    bool observer;
    bool filled;
  };
  // An observer from the start shows only outside a new game.
  const Case cases[] = {{0, false, false}, {0, true, false}, {1, true, true}, {2, true, true}};
  for (const Case& c : cases) {
    // Empties the player table, so that no player of the previous case counts in this one.
    CPlayer::InitGame();
    g_iTestGameMode = c.mode;
    if (c.observer) Start(3, "Eve", kTeamObservers, 1);
    CStatisticsMenu menu;
    EXPECT_EQ(menu.Fill(), c.filled) << c.mode << c.observer;
  }
}

TEST_F(StatisticsMenuTest, PagesShowTheirColumnsAndHeadings) {
  ThreePlayers();
  CStatisticsMenu menu;
  ASSERT_TRUE(menu.Fill());
  struct Case {
    int page;
    int columns;
    const char* first;
  };
  // The page, how many columns it shows, and the heading of its first column. The last page has no
  // columns at all.
  const Case cases[] = {
      {0, 4, "Unit Score"}, {1, 6, "Units Produced"}, {2, 5, "Building Produced"}, {3, 6, "Gold Harvested"}, {4, 0, ""}};
  for (const Case& c : cases) {
    menu.GetPageButton(c.page)->Click();
    EXPECT_EQ(menu.GetPage(), c.page);
    // Exactly one page button stays pressed, the one of the page shown.
    for (int p = 0; p < CStatisticsMenu::kPages; ++p) EXPECT_EQ(menu.GetPageButton(p)->IsToggled(), p == c.page);
    for (int i = 0; i < CStatisticsPlayerRow::kColumns; ++i) {
      const bool shown = i < c.columns;
      EXPECT_EQ(menu.GetColumnButton(i)->IsVisible(), shown) << c.page << " " << i;
      for (int r = 0; r < menu.GetRowCount(); ++r) EXPECT_EQ(menu.GetRow(r)->GetColumn(i)->IsVisible(), shown);
    }
    // Without columns there is no width to divide by and no last column to look up.
    if (c.columns == 0) continue;
    EXPECT_EQ(Text(menu.GetColumnButton(0)), c.first);
    // The span of 600 pixels cut into equal widths.
    const INT width = 600 / c.columns;
    const SRect last = menu.GetColumnButton(c.columns - 1)->GetObjectRect();
    EXPECT_EQ(last.left, 300 + (c.columns - 1) * width);
    EXPECT_EQ(last.Width(), width);
    // The bars move with their headings. On page 2, five columns are 120 wide and the last starts
    // at 300 + 4 * 120 = 780, for the heading and the bar alike.
    EXPECT_EQ(menu.GetRow(0)->GetColumn(c.columns - 1)->GetObjectRect().left, 300 + (c.columns - 1) * width);
  }
}

TEST_F(StatisticsMenuTest, ColumnClicksSortDescendingThenAscending) {
  ThreePlayers();
  CStatisticsMenu menu;
  ASSERT_TRUE(menu.Fill());
  CountUpFully(menu);
  // Totals: Ann 10, Bob 30, Cid 120; unit scores 10, 30, 20.
  struct Step {
    int column;
    bool ascending;
    std::vector<int> placed;
  };
  // Column 3 is the total, column 0 the unit score. A click on the current column turns its order
  // round, and a click on another column starts descending.
  const Step steps[] = {{3, false, {5, 2, 0}}, {3, true, {0, 2, 5}}, {0, false, {2, 5, 0}}, {0, true, {0, 5, 2}}};
  // The first click on the remembered column reverses its order.
  menu.GetColumnButton(3)->Click();
  // The window opens on column 3 descending, so the first click made it ascending and this one
  // brings back the order of the first step.
  menu.GetColumnButton(3)->Click();
  EXPECT_EQ(Placed(menu), steps[0].placed);
  EXPECT_FALSE(menu.IsAscending());
  // The first step has just been checked; the other three continue from the state it left, so
  // their order matters.
  for (const Step& s : {steps[1], steps[2], steps[3]}) {
    menu.GetColumnButton(s.column)->Click();
    EXPECT_EQ(menu.IsAscending(), s.ascending) << s.column;
    EXPECT_EQ(Placed(menu), s.placed) << s.column;
    for (int i = 0; i < CStatisticsPlayerRow::kColumns; ++i) EXPECT_EQ(menu.GetColumnButton(i)->IsToggled(), i == s.column);
  }
}

TEST_F(StatisticsMenuTest, TeamsStandTogetherAndPlayersWithoutTeamLast) {
  Start(1, "Tia", 1, 1);
  Start(3, "Ned", kTeamObservers, 2);
  Start(4, "Uli", 1, 3);
  Start(6, "Zoe", 0, 4);
  g_iTestGameMode = 1;  // a saved game lists Ned
  // The mode has to be set before Fill, which decides there whether an observer gets a row.
  CStatisticsMenu menu;
  ASSERT_TRUE(menu.Fill());
  menu.GetTeamsButton()->Click();
  // The exchanges do not keep team mates in slot order.
  EXPECT_EQ(Placed(menu), (std::vector<int>{6, 4, 1, 3}));
  EXPECT_TRUE(menu.GetTeamsButton()->IsToggled());
  // Sorting by team and sorting by column exclude each other, so no heading stays pressed.
  for (int i = 0; i < CStatisticsPlayerRow::kColumns; ++i) EXPECT_FALSE(menu.GetColumnButton(i)->IsToggled());
  EXPECT_EQ(Text(menu.GetRow(menu.GetRowOfPlayer(3))->GetTeamLabel()), "");
  // A column click releases the teams.
  menu.GetColumnButton(1)->Click();
  EXPECT_FALSE(menu.GetTeamsButton()->IsToggled());
}

TEST_F(StatisticsMenuTest, BarsCountUpAndSlowDownToTheFullFigure) {
  ThreePlayers();
  CStatisticsMenu menu;
  ASSERT_TRUE(menu.Fill());
  EXPECT_FLOAT_EQ(menu.GetProgress(), 0.0f);
  EXPECT_FLOAT_EQ(menu.GetSpeed(), 0.07f);
  menu.CountUp();
  EXPECT_FLOAT_EQ(menu.GetProgress(), 0.07f);
  // Each call adds the speed to the progress and then lowers the speed by 0.007: 0.07, then 0.07 +
  // 0.063 = 0.133.
  EXPECT_FLOAT_EQ(menu.GetSpeed(), 0.063f);
  menu.CountUp();
  EXPECT_FLOAT_EQ(menu.GetProgress(), 0.133f);
  // Cid's total of 120 counted up to 0.133 shows 16.
  const CStatisticsPlayerRow* cid = menu.GetRow(menu.GetRowOfPlayer(5));
  // The arguments are page, column and row. 120 * 0.133 is 15.96, shown as the whole number 16.
  EXPECT_EQ(menu.CellText(0, 3, menu.GetRowOfPlayer(5)), "16");
  // Two frames have already been counted above.
  int frames = 2;
  float lowest = menu.GetSpeed();
  while (menu.GetProgress() < 1.0f && frames < 200) {
    menu.CountUp();
    lowest = std::min(lowest, menu.GetSpeed());
    ++frames;
  }
  // The speed stops once it is no longer above 0.02.
  EXPECT_NEAR(lowest, 0.014f, 1e-6f);
  EXPECT_EQ(menu.GetProgress(), 1.0f);
  // Eight frames of falling speed reach 0.364; the remaining 0.636 at 0.014 a frame takes 46 more.
  // The last step would overshoot to 1.008, so the progress is held at exactly 1.
  EXPECT_EQ(frames, 54);
  // The best player fills his bar; the others in proportion.
  EXPECT_EQ(cid->GetColumn(3)->GetValue(), cid->GetColumn(3)->GetTotal());
  // Bars count in thousandths of a point, and the column's best figure is the total for its bars:
  // 120 gives 120000, and Bob's 30 fills 30000 of it.
  EXPECT_EQ(cid->GetColumn(3)->GetTotal(), 120000);
  EXPECT_EQ(menu.GetRow(menu.GetRowOfPlayer(2))->GetColumn(3)->GetValue(), 30000);
  EXPECT_EQ(cid->GetColumn(3)->GetText().GetText(), std::string("120"));
  // Done: further frames change nothing; a page change starts again.
  menu.CountUp();
  EXPECT_EQ(menu.GetProgress(), 1.0f);
  menu.GetPageButton(1)->Click();
  EXPECT_EQ(menu.GetProgress(), 0.0f);
  EXPECT_FLOAT_EQ(menu.GetSpeed(), 0.07f);
}

TEST_F(StatisticsMenuTest, HarvestedResourcesShowTheirBalance) {
  Start(0, "Ann", 0, 1);
  struct Case {
    float balance;
    const char* text;
  };
  const Case cases[] = {{-40, "500 (-40)"}, {40, "500 (+40)"}, {0, "500 (0)"}};
  for (const Case& c : cases) {
    // The amount stays at 500 while the balance changes, so only the part in brackets differs. A
    // gain carries a plus sign, zero carries none.
    SetResource(0, 0, 500, c.balance, 0);
    CStatisticsMenu menu;
    ASSERT_TRUE(menu.Fill());
    menu.GetPageButton(3)->Click();
    CountUpFully(menu);
    EXPECT_EQ(menu.CellText(3, 0, 0), c.text);
    // Once the count is complete, the bar carries the same text as the cell.
    EXPECT_EQ(menu.GetRow(0)->GetColumn(0)->GetText().GetText(), std::string(c.text));
    // Spent has no balance behind it.
    EXPECT_EQ(menu.CellText(3, 1, 0), "0");
  }
}

TEST_F(StatisticsMenuTest, HeaderShowsTheGameTimeAndTheMap) {
  Start(0, "Ann", 0, 1);
  // The time is in milliseconds: 3725 seconds are 3600 + 120 + 5, shown as 01:02:05.
  m_pServer->m_iGameTime = 3725000;
  g_GameControl.GetGameSettings().SetGameName("Twin Rivers");
  CStatisticsMenu menu;
  ASSERT_TRUE(menu.Fill());
  EXPECT_EQ(Text(menu.FindChild("GameTimeLbl", true)), "Game Time: 01:02:05");
  // The name of a network game is not the map's: without a scenario there
  // is no map to name.
  EXPECT_EQ(Text(menu.FindChild("MapNameLbl", true)), "");
  // The settings are global, so the name is cleared for the tests that follow.
  g_GameControl.GetGameSettings().SetGameName("");
}

TEST_F(StatisticsMenuTest, AllyColoursFollowTheRelationToTheViewedPlayer) {
  ThreePlayers();
  Start(3, "Dee", 2, 5);
  // One relation of each kind, seen from player 0: Bob is an ally, Cid an enemy, Dee neutral.
  CPlayer::SetRelation(0, 2, kRelationAlly, false, false);
  CPlayer::SetRelation(0, 5, kRelationEnemy, false, false);
  CPlayer::SetRelation(0, 3, kRelationNeutral, false, false);
  CStatisticsMenu menu;
  ASSERT_TRUE(menu.Fill());
  // Reads the colour the bar really holds through its property, looking the row up by player slot.
  auto colour = [&](int slot) {
    const CStatisticsPlayerRow* row = menu.GetRow(menu.GetRowOfPlayer(slot));
    return *static_cast<const DWORD*>(row->GetColumn(0)->GetPropertyPtr("ProgressColor"));
  };
  // Kept in the order of slots 0, 2, 5, 3, which the comparison at the end has to repeat.
  const DWORD own[4] = {colour(0), colour(2), colour(5), colour(3)};
  menu.GetAllyColorBox()->Check();
  // The handler is called directly, after the box has its new state, because the colours follow
  // that state.
  menu.OnAllyColorClicked(menu.GetAllyColorBox());
  // The table gives entry 15 to the viewed player himself, 16 to allies, 17 to enemies and 12 to
  // neutrals. Full opacity is added on top: entry 15, 0x00100000, becomes 0xFF100000.
  EXPECT_EQ(colour(0), 0xFF000000u | m_Colors[15].dwColor);
  EXPECT_EQ(colour(2), 0xFF000000u | m_Colors[16].dwColor);
  EXPECT_EQ(colour(3), 0xFF000000u | m_Colors[12].dwColor);
  EXPECT_EQ(colour(5), 0xFF000000u | m_Colors[17].dwColor);
  menu.GetAllyColorBox()->Uncheck();
  menu.OnAllyColorClicked(menu.GetAllyColorBox());
  EXPECT_EQ((std::vector<DWORD>{colour(0), colour(2), colour(5), colour(3)}),
            (std::vector<DWORD>{own[0], own[1], own[2], own[3]}));
  EXPECT_EQ(own[1], 0xFF000000u | CPlayer::Get(2)->GetColorEntry().dwColor);
}

TEST_F(StatisticsMenuTest, TheReplayIsOfferedOnlyAfterAPlainScenarioGame) {
  Start(0, "Ann", 0, 1);
  struct Case {
    int mode;
    DWORD flags;
    BYTE special;
    bool offered;
  };
  // Only the first case meets all the conditions: mode 0, flag clear, no special scenario. Each of
  // the others breaks a single one.
  const Case cases[] = {{0, 0, 0, true}, {0, 0x100000, 0, false}, {0, 0, 1, false}, {1, 0, 0, false}, {2, 0, 0, false}};
  for (const Case& c : cases) {
    g_iTestGameMode = c.mode;
    SetFlags(0x100000, c.flags != 0);
    g_bSpecialScenario = c.special;
    CStatisticsMenu menu;
    ASSERT_TRUE(menu.Fill());
    EXPECT_EQ(menu.GetSaveReplayButton()->IsVisible(), c.offered) << c.mode << " " << c.flags << " " << int(c.special);
  }
  // The last case already leaves the flag clear; this keeps it so for later tests if the cases are
  // reordered.
  SetFlags(0x100000, false);
}

TEST_F(StatisticsMenuTest, EscapeAndOkCloseOtherKeysDoNot) {
  Start(0, "Ann", 0, 1);
  struct Case {
    DWORD key;
    INT down;
    bool closed;
  };
  // Key 27 is Escape, 13 Enter, 32 the space bar and 65 the letter A. Escape closes when pressed,
  // not when released.
  const Case cases[] = {{27, 1, true}, {27, 0, false}, {13, 1, false}, {32, 1, false}, {65, 1, false}};
  for (const Case& c : cases) {
    CStatisticsMenu menu;
    ASSERT_TRUE(menu.Fill());
    menu.OnKeyEvent(gui_controls_test::Key(c.key), c.down);
    // Closing shows as the window being disabled; the object itself lives on until the end of the
    // block.
    EXPECT_EQ(menu.IsDisabled(), c.closed) << c.key << " " << c.down;
  }
  CStatisticsMenu menu;
  ASSERT_TRUE(menu.Fill());
  menu.GetOkButton()->Click();
  EXPECT_TRUE(menu.IsDisabled());
}

TEST_F(StatisticsMenuTest, FiguresPastTheBarRangeStillFillInProportion) {
  // 3 and 1.5 million give 3e9 and 1.5e9 thousandths: past 32 bits.
  Start(0, "Ann", 0, 1);
  Start(1, "Bob", 1, 2);
  g_aPlayerRecords[0].statistics.afProducedValue[1] = 60000.0f;
  // Ann's total is made of two parts, 60000 from produced units and 2940000 from the resource,
  // together 3000000.
  Stats(0).m_afTotals[0] = 2940000.0f;
  Stats(1).m_afTotals[0] = 1500000.0f;
  CStatisticsMenu menu;
  ASSERT_TRUE(menu.Fill());
  CountUpFully(menu);
  const CGuiProgressBar* best = menu.GetRow(0)->GetColumn(3);
  const CGuiProgressBar* half = menu.GetRow(1)->GetColumn(3);
  EXPECT_EQ(menu.GetSummary(0)->TotalScore, 3000000);
  // 3000000 in thousandths is above 2147483647, the largest signed 32-bit number, so the bar needs
  // a smaller scale. A wrapped total could come out negative.
  EXPECT_GT(best->GetTotal(), 0);
  EXPECT_EQ(best->GetValue(), best->GetTotal());
  // The common scale cancels out: 1.5 million against 3 million must give half the bar, whatever
  // total was chosen.
  EXPECT_EQ(half->GetValue(), best->GetTotal() / 2);
  EXPECT_EQ(menu.CellText(0, 3, 0), "3000000");
  // The sort sees the full figures.
  menu.GetColumnButton(3)->Click();
  // The click on the remembered column turns it to ascending, so Bob's 1.5 million stands above
  // Ann's 3 million.
  EXPECT_EQ(Placed(menu), (std::vector<int>{1, 0}));
}

}  // namespace
