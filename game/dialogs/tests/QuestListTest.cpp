// The quest window: its list of main and optional quests with their state
// texts, the headings, and the description with its objectives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/dialogs/QuestWindow.h"
#include "game/dialogs/tests/GameDialogTestSupport.h"
#include "gui/controls/GuiTextBox.h"

namespace {

using gamedialog_test::GameDialogFixture;

// Expected start of a heading row: a leading mark, a blank, then \b with eight hex digits as the
// text colour. The blank also ends the last \x escape, which would otherwise take in a following
// hex digit.
const std::string kHeading = std::string("\xEE\x80\x8E ") + "\bFFFEFEFE";

class QuestListTest : public GameDialogFixture {
 protected:
  // Flattens the root's direct children, so headings, the blank separator and quests share one
  // index sequence. A null root gives an empty vector, and the comparison then fails instead of
  // the test crashing.
  static std::vector<std::string> Items(CQuestWindow& window) {
    std::vector<std::string> items;
    CGuiItem* root = window.GetQuestRoot();
    for (INT i = 0; root != nullptr && i < root->GetSubItemCount(); ++i)
      items.emplace_back(root->GetSubItem(i)->GetText().GetText());
    return items;
  }
  static std::string Description(CQuestWindow& window) {
    return window.GetDescription()->GetText('\n').GetText();
  }
  // A fixture member, so it outlives the windows that are local to the tests and are given its
  // address.
  QuestControl m_Quests;
};

// Status 1 is active, 2 done and 4 not yet revealed; 3 gets no row. Four quests therefore give the
// heading and three rows, in the order of creation.
TEST_F(QuestListTest, StatesGiveTheirTextsAndOthersAreLeftOut) {
  m_Quests.CreateQuest("a", "Find the well", "", 0);
  m_Quests.CreateQuest("b", "Burn the barn", "", 0);
  m_Quests.CreateQuest("c", "Secret", "", 0);
  m_Quests.CreateQuest("d", "Failed one", "", 0);
  m_Quests.SetQuestStatus("a", 1);
  m_Quests.SetQuestStatus("b", 2);
  m_Quests.SetQuestStatus("c", 4);
  m_Quests.SetQuestStatus("d", 3);
  CQuestWindow window;
  window.SetQuests(&m_Quests);
  window.Refresh();
  // A tab separates title and state text. For status 4 the real title "Secret" must not appear
  // anywhere in the row.
  EXPECT_EQ(Items(window), (std::vector<std::string>{kHeading + "Quests", "Find the well\t(active)",
                                                     "\bFF8D8D8D" "Burn the barn\t(done)",
                                                     "\bFFC2A6B0" "Quest is not revealed yet\t?"}));
  CGuiItem* root = window.GetQuestRoot();
  EXPECT_TRUE(root->GetSubItem(0)->IsDisabled());
  EXPECT_EQ(root->GetSubItem(1)->GetIcon(), window.GetIcon(kQuestIconMain));
  EXPECT_EQ(root->GetSubItem(2)->GetIcon(), window.GetIcon(kQuestIconFinished));
  EXPECT_EQ(root->GetSubItem(3)->GetIcon(), window.GetIcon(kQuestIconHidden));
  // The heading cannot be selected.
  window.GetQuestList()->SelectItem(root->GetSubItem(0));
  EXPECT_EQ(window.GetQuestList()->GetSelectedItem(), nullptr);
}

TEST_F(QuestListTest, OptionalHeadingOnlyWithAnOptionalQuest) {
  struct Case {
    // Counts only when withOptional is set; in the first case it merely labels a failure.
    LONG optionalState;
    bool withOptional;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {0, false, {kHeading + "Quests", "Main\t(active)"}},
      {1, true, {kHeading + "Quests", "Main\t(active)", " ", kHeading + "Optional Quests", "Side\t(active)"}},
      // An optional quest that is not listed still brings the heading.
      {3, true, {kHeading + "Quests", "Main\t(active)", " ", kHeading + "Optional Quests"}},
  };
  for (const Case& c : cases) {
    QuestControl quests;
    quests.CreateQuest("m", "Main", "", 0);
    quests.SetQuestStatus("m", 1);
    if (c.withOptional) {
      // The last argument sorts the quest: 1 puts it under the optional heading, 0 under the main
      // one.
      quests.CreateQuest("s", "Side", "", 1);
      quests.SetQuestStatus("s", c.optionalState);
    }
    CQuestWindow window;
    window.SetQuests(&quests);
    window.Refresh();
    EXPECT_EQ(Items(window), c.items) << c.optionalState;
    // A refresh has to rebuild the rows, not append to them: the first case would otherwise grow
    // from two items to four.
    window.Refresh();
    EXPECT_EQ(Items(window), c.items) << "again";
  }
}

TEST_F(QuestListTest, DescriptionColoursDoneObjectivesAndEndsThem) {
  m_Quests.CreateQuest("q", "Q", "", 0);
  m_Quests.AddObjective("o1", "q", "Walk");
  m_Quests.AddObjective("o2", "q", "Talk");
  m_Quests.AddObjective("o3", "q", "Hidden");
  m_Quests.SetQuestStatus("q", 1);
  // State 2 shows an objective as done and state 3 hides it; o1 keeps the state AddObjective gave
  // it and shows as open.
  m_Quests.ModifyObjective("o2", 2, "");
  m_Quests.ModifyObjective("o3", 3, "");
  CQuestWindow window;
  window.SetQuests(&m_Quests);
  window.Refresh();
  window.SelectQuest("q");
  const std::string w = "\bFFFEFEFE";
  // The colour prefix is repeated after every line break. "Done:" has its own colour, and the
  // prefix after it returns the objective's text to the normal one. Hidden o3 leaves no line, and
  // the two breaks and two blanks still follow.
  EXPECT_EQ(Description(window), w + " * Walk\n" + w + "\bFFFFDE6D * Done:  " + w + "Talk\n" + w + "\n" + w + "\n" + w + "  ");
  EXPECT_STREQ(window.GetSelectedQuest().GetText(), "q");
}

// Objectives in no listed state show nothing, yet the quest has objectives:
// its description still follows two line breaks and two blanks.
TEST_F(QuestListTest, OnlyUnlistedObjectivesStillEndTheObjectives) {
  const std::string w = "\bFFFEFEFE";
  const struct {
    // Given as the quest's description. With {3, 0} "Go." follows the breaks and blanks; with no
    // objectives at all it stands alone behind the colour.
    const char* description;
    std::vector<LONG> states;
    std::string shown;
  } cases[] = {
      {"", {3}, w + "\n" + w + "\n" + w + "  "},
      {"", {0, 3, 5}, w + "\n" + w + "\n" + w + "  "},
      {"Go.", {3, 0}, w + "\n" + w + "\n" + w + "  Go."},
      {"Go.", {}, w + "Go."},
  };
  for (const auto& c : cases) {
    // Declared before the window, so the window that holds its address is destroyed first.
    QuestControl quests;
    quests.CreateQuest("q", "Q", c.description, 0);
    quests.SetQuestStatus("q", 1);
    for (size_t i = 0; i < c.states.size(); ++i) {
      const std::string name = "o" + std::to_string(i);
      quests.AddObjective(name.c_str(), "q", "Unseen");
      quests.ModifyObjective(name.c_str(), c.states[i], "");
    }
    CQuestWindow window;
    window.SetQuests(&quests);
    window.Refresh();
    window.SelectQuest("q");
    EXPECT_EQ(Description(window), c.shown) << c.description << " " << c.states.size();
  }
}

TEST_F(QuestListTest, DescriptionWithoutObjectivesIsTheText) {
  m_Quests.CreateQuest("q", "Q", "Go north.", 0);
  m_Quests.SetQuestStatus("q", 1);
  CQuestWindow window;
  window.SetQuests(&m_Quests);
  window.Refresh();
  CGuiItem* item = window.GetQuestRoot()->GetSubItem(1);
  // Calls the selection handler directly, with no click. Child 1 is the quest, as child 0 is the
  // heading.
  window.OnItemSelected(window.GetQuestList(), item);
  EXPECT_EQ(Description(window), "\bFFFEFEFEGo north.");
  EXPECT_EQ(window.GetQuestList()->GetSelectedItem(), item);
  // A heading shows nothing new.
  window.OnItemSelected(window.GetQuestList(), window.GetQuestRoot()->GetSubItem(0));
  // The heading belongs to no quest, so the description of the quest chosen before must stay, not
  // be emptied.
  EXPECT_EQ(Description(window), "\bFFFEFEFEGo north.");
}

}  // namespace
