// The argument menus: created and filled as the catalogue reader does,
// the dynamic ones refilled from a scenario and a tree of the test's own,
// and the paging of the long lists, with the showing played by a tracker
// that records each shown menu and picks an entry by its text.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editor/triggereditor/TriggerArgumentMenus.h"
#include "editor/triggereditor/TriggerText.h"

namespace {

// A tree as a flat list in visiting order; the walk ends as soon as the visitor answers false.
class CMenuListTree : public ITriggerMenuTree {
 public:
  void VisitItems(const std::function<bool(const std::string& text, int image)>& visitor) override {
    for (const auto& [text, image] : items) {
      if (!visitor(text, image)) return;
    }
  }
  void Trigger(const std::string& name) { items.emplace_back("Trigger: \"" + name + "\"", kTriggerImageTrigger); }
  std::vector<std::pair<std::string, int>> items;
};

// Each call answers the fields as they are at that moment, so a test can change them between two
// openings and see whether the menu was filled anew.
class CMenuTestSources : public ITriggerMenuSources {
 public:
  std::vector<std::string> PlayerColourNames() override { return colours; }
  std::vector<std::string> MapNames() override { return maps; }
  std::vector<std::string> CameraNames() override { return cameras; }
  // Slots run from 0 to 13; one outside is answered as not set instead of reading past the array.
  bool IsStartLocationSet(int slot) override { return slot >= 0 && slot < 14 && starts[slot]; }
  std::string StartGroupNames() override { return groups; }
  std::vector<std::string> colours;
  std::vector<std::string> maps;
  std::vector<std::string> cameras;
  bool starts[14] = {};
  // One name per line, each ended by a line feed.
  std::string groups;
};

// Shows nothing: records the texts (a separator as "-") and chooses the
// next scripted text ("" chooses nothing).
class CMenuScriptedTracker : public ITriggerMenuTracker {
 public:
  int Track(CFpmMenu& menu, int /*x*/, int /*y*/, std::string* chosenText) override {
    std::vector<std::string> texts;
    int command = 0;
    // One pick is used up per showing, and turning a page is a showing too. Once the picks run out
    // nothing is chosen, which also ends the paging.
    const std::string pick = next < picks.size() ? picks[next] : std::string();
    ++next;
    for (int i = 0; i < menu.GetItemCount(); ++i) {
      const FpmMenuItem& item = menu.GetItem(i);
      texts.push_back((item.flags & kFpmSeparator) != 0 ? "-" : item.text);
      // The first entry with the picked text wins, and command 0 stands for no choice. The grey
      // flag is not looked at, so a grey entry can be picked.
      if (command == 0 && !pick.empty() && item.text == pick && (item.flags & kFpmSeparator) == 0) {
        command = item.command;
        *chosenText = item.text;
      }
    }
    shown.push_back(texts);
    return command;
  }
  std::vector<std::string> picks;
  size_t next = 0;
  std::vector<std::vector<std::string>> shown;
};

using MenuTexts = std::vector<std::string>;

// Googletest builds a new fixture for each test, so menu numbers start at 0 in each one.
class TriggerArgumentMenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    menus_.SetSources(&sources_);
    menus_.SetTracker(&tracker_);
  }
  // Opens the menu of this name once without a choice, making it if needed, and answers the texts
  // shown last. It overwrites the tracker's picks and record, so a test must look at its own
  // showings before calling this.
  MenuTexts Shown(const std::string& name, ITriggerMenuTree* tree = nullptr) {
    int index = menus_.FindMenu(name);
    if (index < 0) index = menus_.CreateMenu(name);
    tracker_.picks = {""};
    tracker_.next = 0;
    tracker_.shown.clear();
    EXPECT_EQ(menus_.ShowMenu(index, 10, 10, tree), "");
    return tracker_.shown.empty() ? MenuTexts{} : tracker_.shown.back();
  }

  TriggerArgumentMenus menus_;
  CMenuTestSources sources_;
  CMenuScriptedTracker tracker_;
};

TEST_F(TriggerArgumentMenusTest, MenusAreNumberedInOrderAndFoundByTheirExactName) {
  EXPECT_EQ(menus_.CreateMenu("MCOLOR"), 0);
  EXPECT_EQ(menus_.CreateMenu("MRELATION"), 1);
  // A name may be taken twice; the search then answers the lower number.
  EXPECT_EQ(menus_.CreateMenu("MRELATION"), 2);
  EXPECT_EQ(menus_.FindMenu("MRELATION"), 1);
  EXPECT_EQ(menus_.FindMenu("mrelation"), -1);
  EXPECT_EQ(menus_.FindMenu("MREL"), -1);
  EXPECT_EQ(menus_.GetMenu(1)->menuName, "MRELATION");
  EXPECT_EQ(menus_.GetMenu(2)->menuNumber, 2);
  EXPECT_EQ(menus_.GetMenu(3), nullptr);
  EXPECT_EQ(menus_.ShowMenu(7, 0, 0, nullptr), "");
  // An entry for an unknown menu number is dropped, just as showing or getting such a menu gives
  // nothing.
  menus_.AddEntry(9, "lost", 1, 0.0);
  menus_.DestroyMenus();
  EXPECT_EQ(menus_.GetCount(), 0);
  EXPECT_EQ(menus_.FindMenu("MCOLOR"), -1);
}

TEST_F(TriggerArgumentMenusTest, ACatalogueMenuShowsItsEntriesUnchangedAndGivesTheChosenText) {
  const int index = menus_.CreateMenu("MRELATION");
  menus_.AddEntry(index, "ALLY", 1, 1.0);
  menus_.AddEntry(index, "ENEMY", 7, 2.0);
  menus_.AddEntry(index, "NEUTRAL", 1, 3.0);
  tracker_.picks = {"ENEMY"};
  EXPECT_EQ(menus_.ShowMenu(index, 5, 5, nullptr), "ENEMY");
  ASSERT_EQ(tracker_.shown.size(), 1u);
  EXPECT_EQ(tracker_.shown[0], (MenuTexts{"ALLY", "ENEMY", "NEUTRAL"}));
  const CFpmMenu* menu = menus_.GetMenu(index);
  // ENEMY was added with 7 as its third argument, yet its command is 1; the value 2.0 is kept as
  // given.
  EXPECT_EQ(menu->GetItem(1).command, 1);
  EXPECT_FLOAT_EQ(menu->GetItem(1).value, 2.0f);
  EXPECT_EQ(menus_.GetLastCommand(index), 1);
  EXPECT_EQ(menus_.GetLastText(index), "ENEMY");
  EXPECT_EQ(Shown("MRELATION"), (MenuTexts{"ALLY", "ENEMY", "NEUTRAL"}));
}

TEST_F(TriggerArgumentMenusTest, DynamicMenusAreFilledFromTheScenarioAtEveryOpening) {
  sources_.colours = {"Red", "light Blue"};
  sources_.maps = {"Main", "Cave"};
  sources_.cameras = {"Intro cam"};
  sources_.starts[0] = true;
  sources_.starts[2] = true;
  sources_.starts[13] = true;
  sources_.groups = "Common\nAttack\nlast without end";
  const int colour = menus_.CreateMenu("MCOLOR");
  // Filling a dynamic menu clears it first, so this entry must not show up below.
  menus_.AddEntry(colour, "FROM THE CATALOGUE", 1, 0.0);
  EXPECT_EQ(Shown("MCOLOR"), (MenuTexts{"DEFAULT", "RED", "LIGHT BLUE"}));
  EXPECT_EQ(Shown("MWORLDS"), (MenuTexts{"\"MAIN\"", "\"CAVE\""}));
  EXPECT_EQ(Shown("MCAMERA"), (MenuTexts{"\"Intro cam\""}));
  // Two fixed places come first, then the start locations that are set, counted from one (slot 0
  // is StartLocation1, slot 13 is StartLocation14), then the maps. Map names keep their letter
  // case here, unlike in MWORLDS.
  EXPECT_EQ(Shown("MLOCATION"), (MenuTexts{"'UnknownLocation'", "'AnyWhere'", "'StartLocation1'", "'StartLocation3'",
                                       "'StartLocation14'", "'Main'", "'Cave'"}));
  EXPECT_EQ(Shown("MSTARTTRIGGERGROUP"), (MenuTexts{"Common", "Attack"}));
  // The search counts letter case, so this makes a second menu; the filling does not, so it gets
  // the colours all the same.
  EXPECT_EQ(Shown("mcolor"), (MenuTexts{"DEFAULT", "RED", "LIGHT BLUE"}));
  sources_.colours.clear();
  sources_.maps = {"Other"};
  EXPECT_EQ(Shown("MCOLOR"), (MenuTexts{"DEFAULT"}));
  EXPECT_EQ(Shown("MWORLDS"), (MenuTexts{"\"OTHER\""}));
  // Without sources only the fixed entries are left.
  menus_.SetSources(nullptr);
  EXPECT_EQ(Shown("MLOCATION"), (MenuTexts{"'UnknownLocation'", "'AnyWhere'"}));
}

// The image decides what a trigger is: a disabled one is listed, a folder with the same wording is
// not. The name is the quoted part, so an item without quotes is passed over, and UNNAMED is left
// out in any letter case.
TEST_F(TriggerArgumentMenusTest, UnnamedAndTeamTriggersNeverAppear) {
  CMenuListTree tree;
  tree.Trigger("First");
  tree.Trigger("UNNAMED");
  tree.Trigger("unnamed");
  tree.Trigger("Trigger on Team: 2");
  tree.items.emplace_back("Trigger: \"Disabled one\"", kTriggerImageDisabledTrigger);
  tree.items.emplace_back("Trigger: \"Folder look-alike\"", kTriggerImageFolder);
  tree.items.emplace_back("Trigger: no name", kTriggerImageTrigger);
  tree.Trigger("Last");
  EXPECT_EQ(Shown("MSTARTTRIGGER", &tree), (MenuTexts{"\"First\"", "\"Disabled one\"", "\"Last\""}));
}

// The command at the start of the line decides the menu, and the first quoted word is the id, so
// the title "x" is not listed. An id that is still TEXT, in any letter case, is left out.
TEST_F(TriggerArgumentMenusTest, QuestsAndObjectivesListTheirNamedLines) {
  CMenuListTree tree;
  tree.items = {{"CreateQuest ID: \"q1\" Title: \"x\"", 18}, {"CreateQuest ID: \"TEXT\"", 18},
                {"AddObjective ID: \"o1\"", 18},             {"ModifyQuest ID: \"q9\"", 18},
                {"AddObjective ID: \"text\"", 18},           {"CreateQuest without quotes", 18}};
  EXPECT_EQ(Shown("MQUEST", &tree), (MenuTexts{"\"q1\""}));
  EXPECT_EQ(Shown("MOBJECTIVE", &tree), (MenuTexts{"\"o1\""}));
}

// Each DOWN or UP shows the menu again within the same call, so the four picks give four showings:
// first page, second, first, second. The page size is -1 until the first opening sets it to 30,
// and closing goes back to page 0.
TEST_F(TriggerArgumentMenusTest, FortyFiveTriggersPageAsThirtyAndDownThenUpAndFifteen) {
  CMenuListTree tree;
  for (int i = 1; i <= 45; ++i) tree.Trigger("T" + std::to_string(i));
  const int index = menus_.CreateMenu("MSTARTTRIGGER");
  EXPECT_EQ(menus_.GetPageSize(index), -1);
  tracker_.picks = {"DOWN", "UP", "DOWN", "\"T44\""};
  EXPECT_EQ(menus_.ShowMenu(index, 1, 1, &tree), "\"T44\"");
  EXPECT_EQ(menus_.GetPage(), 0);
  EXPECT_EQ(menus_.GetPageSize(index), 30);
  ASSERT_EQ(tracker_.shown.size(), 4u);
  MenuTexts first;
  for (int i = 1; i <= 30; ++i) first.push_back("\"T" + std::to_string(i) + "\"");
  first.insert(first.end(), {"-", "DOWN"});
  MenuTexts second = {"UP", "-"};
  for (int i = 31; i <= 45; ++i) second.push_back("\"T" + std::to_string(i) + "\"");
  EXPECT_EQ(tracker_.shown[0], first);
  EXPECT_EQ(tracker_.shown[1], second);
  EXPECT_EQ(tracker_.shown[2], first);
  EXPECT_EQ(tracker_.shown[3], second);
  // After closing, the menu still holds the page shown last, here the second, whose first item is
  // UP.
  const CFpmMenu* menu = menus_.GetMenu(index);
  EXPECT_EQ(menu->GetItem(0).flags, kFpmGrey);
  EXPECT_EQ(menu->GetItem(0).command, kTriggerMenuUpCommand);
  // Closing without a choice after paging gives nothing and the first page
  // again next time.
  tracker_.picks = {"DOWN", ""};
  tracker_.next = 0;
  tracker_.shown.clear();
  EXPECT_EQ(menus_.ShowMenu(index, 1, 1, &tree), "");
  EXPECT_EQ(menus_.GetPage(), 0);
  EXPECT_EQ(Shown("MSTARTTRIGGER", &tree), first);
}

// What counts is whether any tree item follows the thirtieth trigger, not whether another trigger
// does: 30 triggers and a plain line give 32 entries, the 30 names, a separator and DOWN. With 29
// triggers the page is not full, and the line after them changes nothing.
TEST_F(TriggerArgumentMenusTest, DownAppearsOnlyWhenMoreItemsFollowTheThirtieth) {
  struct SCase {
    int triggers;
    bool trailingLine;  // a tree item that is no trigger after them
    size_t wantItems;
  };
  const SCase cases[] = {{29, true, 29}, {30, false, 30}, {30, true, 32}, {31, false, 32}};
  for (const SCase& c : cases) {
    CMenuListTree tree;
    for (int i = 1; i <= c.triggers; ++i) tree.Trigger("N" + std::to_string(i));
    if (c.trailingLine) tree.items.emplace_back("a line", kTriggerImageActionLine);
    const MenuTexts shown = Shown("MSTARTTRIGGER", &tree);
    EXPECT_EQ(shown.size(), c.wantItems) << c.triggers << " " << c.trailingLine;
    EXPECT_EQ(!shown.empty() && shown.back() == "DOWN", c.wantItems == 32u) << c.triggers;
  }
}

}  // namespace
