// The allies' figures and the further nations' supply: who gets a row,
// the figures' text, the lined-up columns and the widening of the allied
// resources window; the lines, the moves and the red of the supply window.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "game/dialogs/AllyWindow.h"
#include "game/dialogs/AlliedResourceWindow.h"
#include "game/dialogs/DialogSession.h"
#include "game/dialogs/SupplyWindow.h"
#include "game/dialogs/tests/GameDialogTestSupport.h"
#include "gameserver/players/PlayerRecords.h"
#include "gui/controls/GuiLabel.h"

namespace {

using gamedialog_test::GameDialogFixture;

// The mode query is a plain function pointer and cannot carry state, so the tests pass the mode
// through this variable. SetUp puts it back to 0 for each test.
int g_iFiguresMode = 0;
int FiguresMode() { return g_iFiguresMode; }

// Five players cover the cases for getting a row: 0 is the local player, 1 his AI ally, 2 a remote
// human, 3 a second human on this machine and 4 a campaign AI. Players 1 and 2 have the nations of
// their own number, the rest nation 0.
class AlliedFiguresTest : public GameDialogFixture {
 protected:
  void SetUp() override {
    GameDialogFixture::SetUp();
    g_iFiguresMode = 0;
    SetDialogGameModeQuery(&FiguresMode);
    CPlayer::SetLocalPlayer(0);
    CPlayer::SetLocalVision(0);
    Make(0, kPlayerTypeHuman, kPlayerLocal, "Me", 0);
    Make(1, kPlayerTypeSkirmishAI, kPlayerLocal, "Bot", 1);
    Make(2, kPlayerTypeHuman, kPlayerRemote, "Far", 2);
    Make(3, kPlayerTypeHuman, kPlayerLocal, "Couch", 0);
    Make(4, kPlayerTypeCampaignAI, kPlayerLocal, "Story", 0);
    // Everyone starts as everyone else's enemy; the two calls after the loop then ally players 0
    // and 1, one call for each direction. They must come last or the loop would overwrite them.
    for (int a = 0; a < 5; ++a)
      for (int b = 0; b < 5; ++b)
        if (a != b) CPlayer::SetRelation(a, b, kRelationEnemy, false, false);
    CPlayer::SetRelation(1, 0, kRelationAlly, false, false);
    CPlayer::SetRelation(0, 1, kRelationAlly, false, false);
    constexpr char kWindow[] = R"(<Dialog Class="CGuiWindow" Name="AlliedResourceWindow" ObjectRect="900 40 1200 60">
  <Property Name="TitleBarHeight">0</Property>
  <Children>
    <Object Class="Label" Name="TitleLbl" ObjectRect="0 0 300 20"/>
  </Children>
</Dialog>)";
    // The tests count on these sizes: rows 22 high and 300 wide, under a heading 20 high.
    constexpr char kRow[] = R"(<Dialog Class="CGuiWindow" Name="AlliedResourceRow" ObjectRect="0 0 300 22">
  <Property Name="TitleBarHeight">0</Property>
  <Children>
    <Object Class="Label" Name="PlayerNameLbl" ObjectRect="20 0 90 22"/>
    <Object Class="Label" Name="ResourceLbl" ObjectRect="100 0 300 22"/>
  </Children>
</Dialog>)";
    m_Files.Put(ALLIEDRESOURCE_LAYOUT, std::vector<BYTE>(kWindow, kWindow + std::strlen(kWindow)));
    m_Files.Put(ALLIEDRESOURCE_ROW_LAYOUT, std::vector<BYTE>(kRow, kRow + std::strlen(kRow)));
  }
  void TearDown() override {
    // Unhooks the query so that nothing run after this test still reads the mode from here.
    SetDialogGameModeQuery(nullptr);
    GameDialogFixture::TearDown();
  }
  static void Make(int id, DWORD type, DWORD location, const char* name, LONG nation) {
    CPlayer* player = CPlayer::Get(id);
    player->SetType(type);
    player->SetLocation(location);
    player->SetExisting(true);
    player->SetName(name);
    player->SetNationId(nation);
  }
  // Gives the players in row order, so comparing the result checks the order as well as the
  // choice.
  static std::vector<int> Slots(const CAlliedResourceWindow& window) {
    std::vector<int> slots;
    for (const CAlliedResourceRow* row : window.GetRows()) slots.push_back(row->GetPlayer());
    return slots;
  }
};

TEST_F(AlliedFiguresTest, RowsForFriendsInANetworkGameAndEveryoneInAReplay) {
  struct Case {
    bool multiplayer;
    int mode;
    std::vector<int> slots;
  };
  // Single player shows no rows and a network game only the ally, player 1. A replay adds 2 and 4,
  // though they are enemies, but neither the local player nor the second local human, player 3.
  const Case cases[] = {{false, 0, {}}, {true, 0, {1}}, {false, kDialogModeReplay, {1, 2, 4}}};
  for (const Case& c : cases) {
    // The switch and the mode are set before the window is made, because the rows are already
    // checked before the first Refresh.
    m_Switch.multiplayer = c.multiplayer;
    g_iFiguresMode = c.mode;
    CAlliedResourceWindow window;
    EXPECT_EQ(Slots(window), c.slots) << c.multiplayer << c.mode;
    EXPECT_FALSE(window.IsVisible());
    // Rows stack under the heading; the window closes under the last.
    for (size_t i = 0; i < window.GetRows().size(); ++i) {
      EXPECT_EQ(window.GetRows()[i]->GetObjectRect().top, static_cast<INT>(20 + 22 * i));
    }
    if (!c.slots.empty()) {
      // Three rows give 20 + 66 = 86, plus the offset of the client area.
      EXPECT_EQ(window.GetObjectRect().Height(), static_cast<INT>(20 + 22 * c.slots.size()) + window.GetClientRect().top);
    }
    window.Refresh();
    // Text is measured only for rows that exist, so a window without rows stays at width 0.
    EXPECT_EQ(window.GetTextWidth() > 0, !c.slots.empty());
  }
}

TEST_F(AlliedFiguresTest, FiguresCountAnyFractionAsTheNextUnit) {
  struct Case {
    float gold;
    float wood;
    float gem;
    LONG used;
    LONG provided;
    LONG maximum;
    const char* figures[4];
  };
  const Case cases[] = {
      {12.3f, 12.0004f, 0.0f, 10, 8, 20, {"13", "12", "0", "10/8"}},
      {99.0f, 0.6f, 1234.5f, 3, 30, 20, {"99", "1", "1235", "3/20"}},
  };
  // Player 2 is an enemy, so only replay mode gives him a row to read.
  g_iFiguresMode = kDialogModeReplay;
  for (const Case& c : cases) {
    SPlayerRecord& record = g_aPlayerRecords[2];
    record.afResources[0] = c.gold;
    record.afResources[1] = c.wood;
    // The third figure shown comes from resource index 3, not 2.
    record.afResources[3] = c.gem;
    record.aiHeadroomUsed[2] = c.used;
    record.aiHeadroomProvided[2] = c.provided;
    // The second case provides 30 but has a maximum of 20, so its supply must read 3/20.
    record.aiHeadroomMax[2] = c.maximum;
    CAlliedResourceWindow window;
    window.Refresh();
    // The replay rows are players 1, 2 and 4, so index 1 is player 2; the assertion below guards
    // this.
    const CAlliedResourceRow* far = window.GetRows()[1];
    ASSERT_EQ(far->GetPlayer(), 2);
    // Nation 2's icons, the parts tab-separated.
    const std::string expected = ResourceIconText(0, 2) + " " + c.figures[0] + "\t" + ResourceIconText(1, 2) + " " +
                                 c.figures[1] + "\t" + ResourceIconText(2, 2) + " " + c.figures[2] + "\t" +
                                 ResourceIconText(3, 2) + " " + c.figures[3];
    EXPECT_EQ(far->GetText(), expected) << c.gold;
  }
}

// Calls the rounding function directly, without the fixture. Fractions go up towards positive
// infinity, so 12.3 gives 13 and -3.7 gives -3, while the tiny fraction of 12.0004 is ignored.
// 2147483520 is the largest float below 2^31 and still converts; 2^31 itself, NaN and the infinity
// give the marker.
TEST(AlliedResourceFigure, RoundsUpAboveTheBiasAndGivesTheMarkerPastThirtyTwoBits) {
  // The marker is the lowest 32-bit value, -2147483648.
  const LONG marker = static_cast<LONG>(0x80000000u);
  const struct {
    float amount;
    LONG shown;
  } cases[] = {{12.3f, 13},
               {12.0004f, 12},
               {0.0f, 0},
               {-3.7f, -3},
               {2147483520.0f, 2147483520},
               {2147483648.0f, marker},
               {1e30f, marker},
               {std::numeric_limits<float>::quiet_NaN(), marker},
               {-std::numeric_limits<float>::infinity(), marker}};
  for (const auto& c : cases) EXPECT_EQ(AlliedResourceFigure(c.amount), c.shown) << c.amount;
}

TEST_F(AlliedFiguresTest, ColumnsLineUpAndTheWindowWidensButNeverNarrows) {
  g_iFiguresMode = kDialogModeReplay;
  CAlliedResourceWindow window;
  // An assertion rather than an expectation, since the code below indexes up to the third row.
  ASSERT_EQ(window.GetRows().size(), 3u);
  window.Refresh();
  const INT first = window.GetTextWidth();
  const INT left = window.GetObjectRect().left;
  for (const CAlliedResourceRow* row : window.GetRows()) {
    // Equal tab sizes in all rows are what line the columns up.
    EXPECT_EQ(row->GetTabSize(), window.GetRows()[0]->GetTabSize());
  }
  // A rich player's longer figures widen every row and move the left edge.
  g_aPlayerRecords[4].afResources[0] = 123456789.0f;
  window.Refresh();
  // The third row is player 4, whose gold was just raised.
  const CAlliedResourceRow* rich = window.GetRows()[2];
  const INT grown = window.GetTextWidth() - first;
  ASSERT_GT(grown, 0);
  EXPECT_EQ(window.GetTextWidth(), rich->GetTextWidth());
  // The window grows to the left by exactly the added text width, and the rows widen by the same
  // amount.
  EXPECT_EQ(window.GetObjectRect().left, left - grown);
  for (const CAlliedResourceRow* row : window.GetRows()) {
    EXPECT_EQ(row->GetObjectRect().Width(), 300 + grown);
    EXPECT_EQ(row->GetTabSize(), rich->GetTabSize());
  }
  // Poor again: nothing narrows.
  g_aPlayerRecords[4].afResources[0] = 1.0f;
  window.Refresh();
  EXPECT_EQ(window.GetObjectRect().left, left - grown);
  EXPECT_EQ(window.GetTextWidth(), first + grown);
}

// ---- the supply window ----------------------------------------------------------------

class SupplyWindowTest : public AlliedFiguresTest {
 protected:
  // The layout places only the sizer, at 20 high. That differs from the 16 the label is made with,
  // so a line height of 20 shows that the layout was used.
  void SetUp() override {
    AlliedFiguresTest::SetUp();
    constexpr char kLayout[] = R"(<Dialog Class="CGuiWindow" Name="SupplyWin" ObjectRect="900 100 1000 140">
  <Property Name="TitleBarHeight">0</Property>
  <Children>
    <Object Class="Label" Name="Sizer" ObjectRect="0 0 1 20"/>
  </Children>
</Dialog>)";
    m_Files.Put(SUPPLYWINDOW_LAYOUT, std::vector<BYTE>(kLayout, kLayout + std::strlen(kLayout)));
    // The local player's own nation is 0.
  }
  // Writes to the local player's record. The maximum of 100 lies above every amount passed in, so
  // here the available supply equals what is provided.
  static void Supply(int nation, LONG used, LONG provided) {
    g_aPlayerRecords[0].aiHeadroomUsed[nation] = used;
    g_aPlayerRecords[0].aiHeadroomProvided[nation] = provided;
    g_aPlayerRecords[0].aiHeadroomMax[nation] = 100;
  }
};

// One window lives through all the steps, because what is tested is what it keeps from one Refresh
// to the next.
TEST_F(SupplyWindowTest, FurtherNationsShowTheirLinesAndTheWindowNeverShrinks) {
  CSupplyWindow window;
  EXPECT_EQ(window.GetLineHeight(), 20);
  const INT top = window.GetObjectRect().top;
  // The own nation only: never shown.
  Supply(0, 5, 10);
  window.Refresh();
  EXPECT_FALSE(window.IsVisible());
  EXPECT_EQ(window.GetOtherKind(), -1);
  // A unit of nation 2: two lines, one line higher.
  Supply(2, 1, 2);
  window.Refresh();
  EXPECT_TRUE(window.IsVisible());
  EXPECT_EQ(window.GetKindsShown(), 2);
  // One line height of 20 up, to make room for the second line.
  EXPECT_EQ(window.GetObjectRect().top, top - 20);
  EXPECT_EQ(window.GetLineText(0), "5/10");
  EXPECT_EQ(window.GetLineText(1), "1/2");
  // Icon 1 goes with the first line and shows the own nation 0; icon 2 shows nation 2.
  EXPECT_EQ((std::vector<int>{window.GetIconFrame(1), window.GetIconFrame(2)}), (std::vector<int>{0, 2}));
  // A third nation: back down, the two other nations' lines.
  Supply(1, 12, 10);
  window.Refresh();
  EXPECT_EQ(window.GetKindsShown(), 3);
  EXPECT_EQ(window.GetObjectRect().top, top);
  // Nation 2 moves from the second line to the first, as the own nation's 5/10 drops out. Nation 1
  // takes the second line, although its number is lower, because nation 2 was there first.
  EXPECT_EQ(window.GetLineText(0), "1/2");
  EXPECT_EQ(window.GetLineText(1), std::string(SUPPLYWINDOW_RED) + "12/10");
  EXPECT_EQ((std::vector<int>{window.GetIconFrame(1), window.GetIconFrame(2)}), (std::vector<int>{2, 1}));
  // Losing nation 1's units: nothing shrinks, the line keeps its text.
  Supply(1, 0, 0);
  // Only two nations are counted now, so SetKindCount returns early, and SetLine skips nation 1 at
  // 0/0.
  window.Refresh();
  EXPECT_TRUE(window.IsVisible());
  EXPECT_EQ(window.GetKindsShown(), 3);
  EXPECT_EQ(window.GetObjectRect().top, top);
  EXPECT_EQ(window.GetLineText(1), std::string(SUPPLYWINDOW_RED) + "12/10");
}

TEST_F(SupplyWindowTest, UsedAboveAvailableIsRed) {
  struct Case {
    LONG used;
    LONG provided;
    LONG maximum;
    std::string text;
  };
  // Red needs used strictly above available, so 10/10 stays plain. In the third case 30 are
  // provided but the maximum is 11, which makes 12 used too many. The last case shows that
  // available supply alone, with none used, is enough for a line.
  const Case cases[] = {{12, 10, 100, std::string(SUPPLYWINDOW_RED) + "12/10"},
                        {10, 10, 100, "10/10"},
                        {12, 30, 11, std::string(SUPPLYWINDOW_RED) + "12/11"},
                        {0, 4, 100, "0/4"}};
  for (const Case& c : cases) {
    // The own nation needs supply too: with nation 1 alone the count would be 1 and no line would
    // be filled.
    Supply(0, 1, 1);
    g_aPlayerRecords[0].aiHeadroomUsed[1] = c.used;
    g_aPlayerRecords[0].aiHeadroomProvided[1] = c.provided;
    g_aPlayerRecords[0].aiHeadroomMax[1] = c.maximum;
    // A new window for each case, so no text or nation count carries over from the one before.
    CSupplyWindow window;
    window.Refresh();
    EXPECT_EQ(window.GetLineText(1), c.text) << c.used;
  }
}

}  // namespace
