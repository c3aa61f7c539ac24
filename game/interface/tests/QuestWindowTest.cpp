// The quest status window: its headline, the objectives it lists, its size
// and time, and the chat log text.
#include <gtest/gtest.h>

#include <string>

#include "game/interface/QuestWindow.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "gui/GuiRetiredObjects.h"
#include "gui/controls/GuiLabel.h"

namespace {

using namespace gameui_test;

class QuestWindowTest : public GameUiFixture {
 protected:
  void SetUp() override {
    // The base fixture has to be set up before the interface is made on top of it.
    GameUiFixture::SetUp();
    MakeUi();
  }
  void TearDown() override {
    // Teardown runs the other way round: the text windows go first, then the retired objects, and
    // the base fixture last, while what it set up is still there for the first two.
    DeleteTriggerTextWindows();
    GuiDeleteRetiredObjects();
    GameUiFixture::TearDown();
  }

  // The newest window is the last in the list. The reference points into that list's windows, so
  // it must not be used after they are deleted.
  static CQuestStatusWindow& ShowQuest(const QuestControl::Quest& quest) {
    GetTriggerTextWindows()->ShowQuestStatus(quest);
    return *GetTriggerTextWindows()->GetQuestWindows().back();
  }
  static QuestControl::Quest Quest(std::vector<std::pair<std::string, LONG>> objectives, const char* title = "Wells") {
    QuestControl::Quest quest;
    quest.key = "Q";
    quest.title = title;
    int n = 0;
    // Keys are numbered from 1 in the order given, so the first objective is O1. The quest's own
    // state is left at its default, since only the objectives' states are passed in.
    for (auto& [text, state] : objectives) quest.objectives.push_back({"O" + std::to_string(++n), text, state});
    return quest;
  }
  static std::string Text(const CGuiLabel* label) { return label->GetText().GetText(); }
};

TEST_F(QuestWindowTest, TheHeadlineIsTheGlyphABlankAndTheTitle) {
  CQuestStatusWindow& window = ShowQuest(Quest({{"Find the well", 1}}));
  EXPECT_EQ(Text(window.GetActiveTitle()), "\xEE\x80\x8E Wells");
  EXPECT_TRUE(window.GetActiveTitle()->IsVisible());
  EXPECT_STREQ(window.GetName().GetText(), "QuestStatus");
  EXPECT_EQ(window.GetAnchor(), 7);
  EXPECT_EQ(window.GetLifetime(), 15000u);
  EXPECT_EQ(window.GetFadeTime(), 0u);
  EXPECT_TRUE(window.IsVisible());
}

TEST_F(QuestWindowTest, HiddenAndDisappearedObjectivesAreLeftOut) {
  CQuestStatusWindow& window =
      ShowQuest(Quest({{"hidden", 0}, {"active", 1}, {"done", 2}, {"failed", 3}, {"gone", 4}, {"active 2", 1}}));
  // State 1 goes to the active list and state 2 to the completed one; 0, 3 and 4 appear in
  // neither, so a failed objective is left out too. Each list ends with a \x0b after its last
  // line.
  EXPECT_EQ(Text(window.GetActiveList()), " - active\n - active 2\n\x0b");
  EXPECT_EQ(Text(window.GetCompletedList()), " - done\n\x0b");
  EXPECT_TRUE(window.GetCompletedTitle()->IsVisible());
  EXPECT_TRUE(window.GetCompletedList()->IsVisible());
  // Stacked: the title right below the active list, the list below it.
  EXPECT_EQ(window.GetCompletedTitle()->GetObjectRect().top, window.GetActiveList()->GetObjectRect().bottom);
  EXPECT_EQ(window.GetCompletedList()->GetObjectRect().top, window.GetCompletedTitle()->GetObjectRect().bottom);
  // The window's height cancels out, leaving that the list's bottom equals the client area's
  // height. With a client area from 10 to 100, the list has to end at 90, with no gap and no
  // overlap.
  EXPECT_EQ(window.GetClientRect().top + window.GetCompletedList()->GetObjectRect().bottom +
                (window.GetObjectRect().Height() - window.GetClientRect().bottom),
            window.GetObjectRect().Height());
  // The log joins the headline, the active lines, the completed title and the completed lines,
  // without the \x0b that closes each list. It reaches the chat log as a single entry.
  EXPECT_EQ(window.GetLogText(), "\xEE\x80\x8E Wells\n - active\n - active 2\n" + Text(window.GetCompletedTitle()) +
                                     "\n - done\n");
  EXPECT_EQ(g_pGameUi->GetChatLogLines().back(), window.GetLogText());
}

TEST_F(QuestWindowTest, AQuestWithOnlyHiddenObjectivesShowsItsHeadlineAlone) {
  CQuestStatusWindow& window = ShowQuest(Quest({{"hidden", 0}, {"gone", 4}}));
  EXPECT_EQ(Text(window.GetActiveList()), "\x0b");
  EXPECT_FALSE(window.GetCompletedTitle()->IsVisible());
  EXPECT_FALSE(window.GetCompletedList()->IsVisible());
  // With nothing to list, the log text is empty altogether: the headline shows in the window but
  // is not logged.
  EXPECT_EQ(window.GetLogText(), "");
}

TEST_F(QuestWindowTest, AWideHeadlineWidensTheWindowAndItsLabels) {
  CQuestStatusWindow& narrow = ShowQuest(Quest({{"a", 1}}, "W"));
  // Both widths are read before the second window is shown, so they serve as the baseline for it.
  const INT windowWidth = narrow.GetObjectRect().Width();
  const INT labelWidth = narrow.GetActiveTitle()->GetObjectRect().Width();
  // The title grows until it alone measures at least 40 more than the label, so the headline is
  // too wide whatever the glyph adds.
  std::string title = "W";
  while (GuiMeasureText(GuiGetDefaultFont(), title.c_str(), -1, -5, 0).x < labelWidth + 40) title += "W";
  CQuestStatusWindow& wide = ShowQuest(Quest({{"a", 1}}, title.c_str()));
  const INT headline =
      GuiMeasureText(GuiGetDefaultFont(), ("\xEE\x80\x8E " + title).c_str(), -1, wide.GetActiveTitle()->GetTabSize(), 0)
          .x;
  ASSERT_GT(headline, labelWidth);
  EXPECT_EQ(wide.GetActiveTitle()->GetObjectRect().Width(), headline);
  EXPECT_EQ(wide.GetActiveList()->GetObjectRect().Width(), headline);
  EXPECT_EQ(wide.GetCompletedTitle()->GetObjectRect().Width(), headline);
  EXPECT_EQ(wide.GetCompletedList()->GetObjectRect().Width(), headline);
  // The window grows by exactly what its labels gain: if the headline needs 50 more than the old
  // label width, the window is 50 wider and its margins are unchanged.
  EXPECT_EQ(wide.GetObjectRect().Width(), windowWidth + headline - labelWidth);
}

TEST_F(QuestWindowTest, TheCompletedTitleLosesItsPlaceholdersAndGetsTheGlyph) {
  const std::string layout =
      "<Screen Class=\"CGuiWindow\" Name=\"QuestStatus\"><Children>"
      "<Object Class=\"Label\" Name=\"CompletedQuestTitle\"><Property Name=\"Text\">@@Completed</Property>"
      "</Object></Children></Screen>";
  // The layout must be in place before the quest is shown, because the window takes its title text
  // from it.
  m_Files.Put("Gui\\QuestStatus.xml", std::vector<BYTE>(layout.begin(), layout.end()));
  CQuestStatusWindow& window = ShowQuest(Quest({{"done", 2}}));
  // The literal is split because C is a hex digit and would otherwise be read as part of the \x8E
  // escape. Unlike the headline, this title has no blank after the glyph.
  EXPECT_EQ(Text(window.GetCompletedTitle()), "\xEE\x80\x8E" "Completed");
}

}  // namespace
