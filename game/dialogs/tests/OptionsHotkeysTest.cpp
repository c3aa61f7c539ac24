// The options dialog's key editor and its catalogue on a small hand-made
// type table: the categories and the commands they hold, the names made
// from the types, the capture of a key in "Hotkey", the rows' key texts,
// the conflicts and their labels, and the unbind and bind lines of Apply.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "core/containers/XxxString.h"
#include "files/KeyBinding.h"
#include "game/dialogs/tests/OptionsDialogTestSupport.h"
#include "gui/GuiFont.h"
#include "gui/GuiInput.h"
#include "gui/GuiKeyEvents.h"
#include "gui/GuiText.h"
#include "gui/controls/GuiItemView.h"

namespace {

using options_test::LineIndex;
using options_test::Lines;
using options_test::OptionsFixture;

// Exercises the key editor from the catalogue to the console: categories are built from fixed
// commands and from the fixture's types, a command is selected, a key is captured, and Assign
// followed by Apply turns it into unbind and bind lines. Commands are found by their console text
// and group, since the row texts depend on the text tables. Assigned keys wait in a pending map
// under group and command, and the console keeps its old bindings until Apply. Bindings that a
// test needs are made before Open, so that the lists are filled with them.
constexpr WORD kTestScanEscape = 1;
constexpr WORD kTestScanQ = 16;
constexpr WORD kTestScanW = 17;
constexpr WORD kTestScanE = 18;

// Builds a key event with the scan code, Ctrl and the repeat mark. The other members keep their
// defaults, and whether the key goes down or up is passed to the handler separately.
SGuiKeyEvent HotkeyPress(WORD scan, bool ctrl = false, bool repeat = false) {
  SGuiKeyEvent event;
  event.wKey = scan;
  event.bCtrl = ctrl ? 1 : 0;
  event.bRepeat = repeat ? 1 : 0;
  return event;
}

// One command of a built catalogue.
struct SListed {
  std::string subCategory;
  std::string text;
  std::string command;
  std::string group;
};

class OptionsHotkeysTest : public OptionsFixture {
 protected:
  std::vector<SListed> Listed(COptionsDialog& dialog, int category) {
    // A tree of its own, so that listing a category leaves the dialog's lists and selection alone.
    // The results hold copies of the texts because the tree ends with this call.
    CGuiItem root;
    dialog.BuildSubCategories(category, &root);
    std::vector<SListed> out;
    for (INT s = 0; s < root.GetSubItemCount(); ++s) {
      const CGuiItem* sub = root.GetSubItem(s);
      for (INT c = 0; c < sub->GetSubItemCount(); ++c) {
        const CGuiItem* item = sub->GetSubItem(c);
        const auto [command, group] = dialog.GetHotkeyCommand(item);
        out.push_back({sub->GetText().GetText(), item->GetText().GetText(), command, group});
      }
      // A sub-category without commands still yields one entry with an empty command.
      // SubCategories can then see it, and loops over commands have to skip it.
      if (sub->GetSubItemCount() == 0) out.push_back({sub->GetText().GetText(), "", "", ""});
    }
    return out;
  }
  // Returns the first match as a pointer into the caller's vector, so it is valid only as long as
  // that vector lives.
  static const SListed* FindCommand(const std::vector<SListed>& listed, const std::string& command) {
    for (const SListed& entry : listed) {
      if (entry.command == command) return &entry;
    }
    return nullptr;
  }
  // Drops only neighbouring repeats, which is enough because Listed writes the commands of one
  // sub-category in a row.
  static std::vector<std::string> SubCategories(const std::vector<SListed>& listed) {
    std::vector<std::string> out;
    for (const SListed& entry : listed) {
      if (out.empty() || out.back() != entry.subCategory) out.push_back(entry.subCategory);
    }
    return out;
  }

  // Opens the dialog at a category and sub-category and selects the row of
  // the command, as a click does; the key box gets the focus.
  CGuiItem* SelectCommand(COptionsDialog& dialog, int category, const std::string& command) {
    // The order matters: choosing the category fills the sub-category root, and choosing a
    // sub-category fills the command rows, so both loops read their counts from the dialog each
    // time.
    dialog.GetCategoryList()->SelectRow(category);
    CGuiItemView* subs = dialog.GetSubCategoryList();
    for (INT s = 0; s < dialog.GetSubCategoryRoot().GetSubItemCount(); ++s) {
      // The view selects by row number, so the item is first translated into its row.
      subs->SelectRow(subs->FindRow(dialog.GetSubCategoryRoot().GetSubItem(s)));
      for (INT r = 0; r < dialog.GetHotkeyRoot().GetSubItemCount(); ++r) {
        CGuiItem* row = dialog.GetHotkeyRoot().GetSubItem(r);
        // A row is only the display of a command. The command itself hangs on the catalogue item
        // behind the row.
        if (dialog.GetHotkeyCommand(dialog.CommandItemOfRow(row)).first != command) continue;
        dialog.GetHotkeyList()->ClickRow(dialog.GetHotkeyList()->FindRow(row));
        // The key box captures only while it has the focus, so a test may send key events right
        // after this call.
        GuiSetFocus(dialog.GetHotkeyBox());
        return row;
      }
    }
    // This failure does not stop the test, so callers get a null row, which RowKey accepts as an
    // empty text.
    ADD_FAILURE() << command << " is not listed";
    return nullptr;
  }
  static std::string RowKey(const CGuiItem* row) {
    const std::string text = row != nullptr ? row->GetText().GetText() : "";
    // A row reads name, tab, key. Without a tab find returns npos, and npos + 1 wraps to 0, so the
    // whole text comes back.
    return text.substr(text.find('\t') + 1);
  }
  static std::vector<std::string> ConflictRows(COptionsDialog& dialog) {
    std::vector<std::string> out;
    auto* list = dynamic_cast<CGuiItemView*>(dialog.FindChild("HotkeyConflicts", true));
    const CGuiItem* root = list != nullptr ? list->GetRootItem() : nullptr;
    // A missing list or root gives an empty result instead of a crash, so a test that expects
    // conflicts fails in its own comparison.
    for (INT i = 0; root != nullptr && i < root->GetSubItemCount(); ++i) out.emplace_back(root->GetSubItem(i)->GetText().GetText());
    return out;
  }
  // Expected texts come from OptionsUiText with the same key, so the tests do not depend on one
  // wording.
  static std::string T(const char* key, const char* english) { return OptionsUiText(key, english); }
};

TEST_F(OptionsHotkeysTest, TheElevenCategoriesCarryTheirTexts) {
  // The order gives the category numbers used throughout these tests: 0 to 2 are the fixed lists,
  // 3 is Empire Units, 5 Beast Units and 9 Neutral Units.
  const char* keys[OPTIONS_CATEGORY_COUNT][2] = {
      {"Ui.Options.Misc", "Miscellaneous"},          {"Ui.Options.Selection", "Selection"},
      {"Ui.Options.FindKeys", "Find Keys"},          {"Ui.Options.HumanUnits", "Empire Units"},
      {"Ui.Options.HumanBuildings", "Empire Buildings"}, {"Ui.Options.HordeUnits", "Beast Units"},
      {"Ui.Options.HordeBuildings", "Beast Buildings"},  {"Ui.Options.FallenUnits", "Fallen Units"},
      {"Ui.Options.FallenBuildings", "Fallen Buildings"}, {"Ui.Options.NeutralUnits", "Neutral Units"},
      {"Ui.Options.NeutralBuildings", "Neutral Buildings"}};
  COptionsDialog& dialog = Open();
  ASSERT_EQ(dialog.GetCategoryRoot().GetSubItemCount(), OPTIONS_CATEGORY_COUNT);
  for (int i = 0; i < OPTIONS_CATEGORY_COUNT; ++i) {
    const CGuiItem* item = dialog.GetCategoryRoot().GetSubItem(i);
    EXPECT_EQ(std::string(item->GetText().GetText()), T(keys[i][0], keys[i][1]));
    // The item carries its category number as user data, equal to its place in the list.
    EXPECT_EQ(item->GetUserData(), static_cast<DWORD>(i));
  }
  // The first category and its first sub-category are selected.
  EXPECT_EQ(dialog.GetCategoryList()->GetSelectedItem(), dialog.GetCategoryRoot().GetSubItem(0));
  EXPECT_EQ(dialog.GetSubCategoryList()->GetSelectedItem(), dialog.GetSubCategoryRoot().GetSubItem(0));
  EXPECT_GT(dialog.GetHotkeyRoot().GetSubItemCount(), 0);
}

TEST_F(OptionsHotkeysTest, FixedCommandsRunTheirLinesInTheirGroups) {
  struct Row {
    int category;
    const char* command;
    std::string text;
    const char* group;
  };
  // The command counts groups from 0 and the text counts from 1, so g_SetActiveGroup 9 is shown
  // with the number 10.
  const std::string select = T("Ui.Options.SelectGroup", "Select Group");
  const std::string create = T("Ui.Options.CreateGroup", "Create Group");
  const Row rows[] = {
      {1, "g_SetActiveGroup 9", select + " 10", "Game"},
      {1, "g_SetActiveGroup 0", select + " 1", "Game"},
      {1, "g_CreateGroup 0", create + " 1", "Game"},
      {1, "cmd_SelectNextType", T("Ui.Options.NextSubselection", "Next Subselection"), "Game"},
      {0, "Pause", T("Ui.Options.PauseGame", "Pause Game"), "Game"},
      {0, "set ui_CameraGoForward 1", T("Ui.Options.MoveForward", "Move Forward"), "Control"},
      {0, "ui_ChatToObservers", T("Ui.Options.ChatToObservers", "Chat To Observers"), "Game"},
      {0, "cmd_LeakThrough", T("Ui.Options.LeakThrough", "Leak Through"), "BasicCommands"},
      {2, "set ui_FindCommand 1", T("Ui.Options.StartFind", "Find (pre-select)"), "PrefixKeys"},
      {2, "cmd_FindSelection", T("Ui.Options.Selection", "Selection"), "Game"},
  };
  COptionsDialog& dialog = Open();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    const std::vector<SListed> listed = Listed(dialog, row.category);
    const SListed* found = FindCommand(listed, row.command);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->text, row.text);
    EXPECT_EQ(found->group, row.group);
  }
  // Exact totals, so a fixed command added to or taken from the catalogue has to change these
  // numbers as well. Listed would also count an empty sub-category as one entry.
  EXPECT_EQ(Listed(dialog, 1).size(), 21u);
  EXPECT_EQ(Listed(dialog, 0).size(), 10u + 10u + 3u + 14u);
}

TEST_F(OptionsHotkeysTest, TypesBecomeSubCategoriesWithTheirCommands) {
  COptionsDialog& dialog = Open();
  const std::vector<SListed> empireUnits = Listed(dialog, 3);
  const std::vector<SListed> empireBuildings = Listed(dialog, 4);
  const std::vector<SListed> beastUnits = Listed(dialog, 5);
  const std::vector<SListed> neutralUnits = Listed(dialog, 9);
  // Only types with commands of their own, hidden ones left out.
  EXPECT_EQ(SubCategories(empireUnits), std::vector<std::string>{"Worker"});
  // Barracks and Tower are Empire buildings too, but they train nothing in the fixture and so get
  // no sub-category.
  EXPECT_EQ(SubCategories(empireBuildings), std::vector<std::string>{"Hall"});
  // Two types share the name Raider, and the numbers tell them apart in the list. The command
  // attack_Slash_Raider and its group keep the plain name.
  EXPECT_EQ(SubCategories(beastUnits), (std::vector<std::string>{"Peon", "Raider 1", "Raider 2"}));
  // The type is named "Golem [Elder]". The list drops the bracketed part, while commands and
  // groups keep it with an underscore for the space and for each bracket: Golem__Elder_.
  EXPECT_EQ(SubCategories(neutralUnits), std::vector<std::string>{"Golem"});
  EXPECT_TRUE(Listed(dialog, 10).empty());
  struct Row {
    const std::vector<SListed>* category;
    const char* command;
    const char* group;  // null: not listed
  };
  // The fixture gives a repair space to Worker alone, so Peon has no cmd_Repair. The group Hall506
  // is the producer's name and Knight's unique id, 500 plus its index 6, and Paladin with index 7
  // gives Hall507.
  const Row rows[] = {
      {&empireUnits, "attack_Chop_Worker", "Worker"},
      {&empireUnits, "cmd_Harvest", "Worker"},
      {&empireUnits, "cmd_BackToWork", "Worker"},
      {&empireUnits, "cmd_Repair", "Worker"},
      // a builder of two types: its own group, no "Start Building"
      {&empireUnits, "build_Barracks", "Worker"},
      {&empireUnits, "build_Tower", "Worker"},
      {&empireUnits, "set ui_BuildCommand 2", nullptr},
      // a builder of three types
      {&beastUnits, "set ui_BuildCommand 2", "Peon"},
      {&beastUnits, "build_Den", "BuildCommands_Peon"},
      {&beastUnits, "build_Lair", "BuildCommands_Peon"},
      {&beastUnits, "cmd_Repair", nullptr},
      {&beastUnits, "attack_Slash_Raider", "Raider"},
      // the producer's products in its group, the further levels in the
      // group of its name and the level's type id
      {&empireBuildings, "train_Worker", "Hall"},
      {&empireBuildings, "train_Militia", "Hall"},
      {&empireBuildings, "train_Knight", "Hall506"},
      {&empireBuildings, "train_Paladin", "Hall507"},
      {&empireUnits, "attack_Haunt_Shade", nullptr},
      {&neutralUnits, "attack_Smash_Golem__Elder_", "Golem__Elder_"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    const SListed* found = FindCommand(*row.category, row.command);
    // A null group marks a command that must be absent from the category altogether.
    if (row.group == nullptr) {
      EXPECT_EQ(found, nullptr);
      continue;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->group, row.group);
  }
  EXPECT_EQ(FindCommand(empireBuildings, "train_Knight")->text, "Knight");
}

TEST_F(OptionsHotkeysTest, FindKeysListThePlayableRacesOnly) {
  COptionsDialog& dialog = Open();
  const std::vector<SListed> find = Listed(dialog, 2);
  const std::vector<std::string> subs = SubCategories(find);
  // Miscellaneous comes first, followed by units and buildings of three races. The fixture has no
  // Fallen types, and their two empty sub-categories are counted through the placeholder entries
  // of Listed.
  ASSERT_EQ(subs.size(), 7u);
  // Sub-category i + 1 repeats the title of category 3 + i, so entry 1 is Empire Units and entry 6
  // Fallen Buildings.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(subs[static_cast<std::size_t>(i + 1)], dialog.GetCategoryRoot().GetSubItem(3 + i)->GetText().GetText());
  const SListed* worker = FindCommand(find, "find_Worker");
  ASSERT_NE(worker, nullptr);
  EXPECT_EQ(worker->group, "FindCommands");
  EXPECT_EQ(worker->subCategory, subs[1]);
  EXPECT_NE(FindCommand(find, "find_Den"), nullptr);
  EXPECT_EQ(FindCommand(find, "find_Shade"), nullptr);
  // Golem is a neutral type, so it can be given keys in its own category but cannot be found by
  // key.
  EXPECT_EQ(FindCommand(find, "find_Golem__Elder_"), nullptr);
  // No find command in the neutral categories, hidden types named nowhere.
  for (int category : {9, 10}) {
    // rfind with position 0 tests the start of the text alone, so a result of 0 would mean a find
    // command.
    for (const SListed& entry : Listed(dialog, category)) EXPECT_NE(entry.command.rfind("find_", 0), 0u) << entry.command;
  }
  // The look-up tables are checked as well, because conflict labels are made of such names and a
  // hidden type must not appear there.
  EXPECT_FALSE(dialog.GetCommandNames().Has("attack_Haunt_Shade"));
  EXPECT_FALSE(dialog.GetCommandNames().Has("find_Shade"));
  EXPECT_FALSE(dialog.GetGroupPaths().Has("Shade"));
}

TEST_F(OptionsHotkeysTest, LookUpTablesNameCommandsAndTheirPlaces) {
  COptionsDialog& dialog = Open();
  const std::string misc = T("Ui.Options.Misc", "Miscellaneous");
  const std::string selection = T("Ui.Options.Selection", "Selection");
  const std::string empireUnits = T("Ui.Options.HumanUnits", "Empire Units");
  std::string superGroup = T("Ui.Infopanel.SuperGroup", "Super Group {0}");
  // The command's argument 2 is shown as group 3. The text must contain {0}, since replace throws
  // when find returns npos.
  superGroup.replace(superGroup.find("{0}"), 3, "3");
  // The rows refer to the dialog's own maps, so the dialog must not be deleted while they are in
  // use.
  const struct {
    const COptionsTextMap& map;
    const char* key;
    std::string value;
  } rows[] = {
      {dialog.GetCommandPaths(), "g_SetActiveGroup 9", selection + " / " + T("Ui.Options.SelectGroup", "Select Group")},
      {dialog.GetCommandPaths(), "set ui_HideBridges 1", misc + " / " + T("Ui.Options.GameControl", "Game Control")},
      {dialog.GetCommandNames(), "ui_SelectSuperGroup 2", superGroup},
      {dialog.GetCommandNames(), "cmd_Harvest", T("Ui.Options.Harvest", "Harvest")},
      {dialog.GetCommandNames(), "train_Paladin", "Paladin"},
      {dialog.GetCommandNames(), "find_Worker", "Worker"},
      {dialog.GetCommandPaths(), "find_Worker", T("Ui.Options.FindKeys", "Find Keys") + " / " + empireUnits},
      {dialog.GetGroupPaths(), "Worker", empireUnits + " / Worker"},
      {dialog.GetProducedTypeIds(), "train_Knight", "506"},
      {dialog.GetProducedTypeIds(), "train_Militia", "505"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    ASSERT_TRUE(row.map.Has(row.key));
    EXPECT_EQ(*row.map.Find(row.key), row.value);
  }
  // This command has a name but no place of its own, since it is listed under types. The type's
  // group path supplies the place instead, as in Empire Units / Worker.
  EXPECT_FALSE(dialog.GetCommandPaths().Has("cmd_Harvest"));
}

TEST_F(OptionsHotkeysTest, TheKeyBoxCapturesKeysWhileItHasTheFocus) {
  COptionsDialog& dialog = Open();
  SelectCommand(dialog, 0, "set ui_CameraGoBack 1");
  struct Row {
    const char* what;
    SGuiKeyEvent event;
    INT down;
    bool focus;
    // The handler's return value: 1 when the key was captured, 0 when it was left to others. The
    // key and flags that follow are compared only for 1.
    INT taken;
    DWORD key;
    DWORD flags;
  };
  // The right Ctrl key arrives as 0x11D and is stored under its low byte, 0x1D or 29. Its event
  // has Ctrl down, yet the console name gets no BIND_CTRL, because the key is not its own
  // modifier.
  const Row rows[] = {
      {"Escape", HotkeyPress(kTestScanEscape), 1, true, 1, kTestScanEscape, 0},
      {"Q", HotkeyPress(kTestScanQ), 1, true, 1, kTestScanQ, 0},
      {"Ctrl+Q", HotkeyPress(kTestScanQ, true), 1, true, 1, kTestScanQ, BIND_CTRL},
      {"right Ctrl", HotkeyPress(0x11D, true), 1, true, 1, 29, 0},
      {"Windows", HotkeyPress(0x15B), 1, true, 0, 0, 0},
      {"right Windows", HotkeyPress(0x15C), 1, true, 0, 0, 0},
      {"auto-repeat", HotkeyPress(kTestScanW, false, true), 1, true, 0, 0, 0},
      {"release", HotkeyPress(kTestScanW), 0, true, 0, 0, 0},
      {"without focus", HotkeyPress(kTestScanW), 1, false, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The list takes the focus in the last row. The cast gives both branches of the condition one
    // common pointer type.
    GuiSetFocus(row.focus ? static_cast<CGuiObject*>(dialog.GetHotkeyBox()) : dialog.GetHotkeyList());
    const std::string before = dialog.GetCapturedKey();
    EXPECT_EQ(dialog.OnHotkeyKeyEvent(row.event, row.down), row.taken);
    if (row.taken == 0) {
      // A key that is not taken must leave the earlier capture as it was.
      EXPECT_EQ(dialog.GetCapturedKey(), before);
      continue;
    }
    EXPECT_EQ(dialog.GetCapturedKey(), KeyName(row.key, row.flags));
    // The displayed name uses the event's own Ctrl state, unlike the console name, which uses the
    // row's flags.
    const std::string shown = GuiGetKeyComboName(static_cast<INT>(row.key), row.event.bCtrl != 0, false, false).GetText();
    EXPECT_EQ(dialog.GetCapturedKeyText(), shown);
    EXPECT_EQ(BoxText(dialog.GetHotkeyBox()), shown);
  }
  // Through the GUI: Escape in the box stays there, the dialog stays open;
  // typing does not change what the box shows.
  GuiSetFocus(dialog.GetHotkeyBox());
  EXPECT_NE(GuiDispatchKeyEvent(HotkeyPress(kTestScanEscape), 1), 0);
  EXPECT_TRUE(dialog.IsVisible());
  // Calls the text handler as typing would. It has to put the captured key's text back into the
  // box.
  dialog.OnHotkeyBoxChanged(dialog.GetHotkeyBox(), "typed");
  EXPECT_EQ(BoxText(dialog.GetHotkeyBox()), dialog.GetCapturedKeyText());
}

TEST_F(OptionsHotkeysTest, RowsShowTheirKeysOrWhyThereIsNone) {
  Bind(KeyName(kTestScanW), "Control", "set ui_CameraGoForward 1");
  COptionsDialog& dialog = Open();
  CGuiItem* forward = SelectCommand(dialog, 0, "set ui_CameraGoForward 1");
  const std::string w = GuiGetKeyComboName(kTestScanW, false, false, false).GetText();
  EXPECT_EQ(RowKey(forward), w);
  EXPECT_EQ(BoxText(dialog.GetHotkeyBox()), w);
  // Selecting a row also loads its current key as the capture, under the console's name rather
  // than the displayed one.
  EXPECT_EQ(dialog.GetCapturedKey(), KeyName(kTestScanW));
  CGuiItem* back = SelectCommand(dialog, 0, "set ui_CameraGoBack 1");
  EXPECT_EQ(RowKey(back), T("Ui.Options.<unassigned>", "<unassigned>"));
  // The row explains the missing key, but the box stays empty.
  EXPECT_EQ(BoxText(dialog.GetHotkeyBox()), "");
  // A command item without a console item.
  CGuiItem sub;
  // The null in place of a console item leaves nothing to look a key up with, hence <n/a> and not
  // <unassigned>.
  CGuiItemView::AddItem(&sub, "Nothing", nullptr);
  dialog.OnHotkeySubCategorySelected(nullptr, &sub);
  ASSERT_EQ(dialog.GetHotkeyRoot().GetSubItemCount(), 1);
  EXPECT_EQ(std::string(dialog.GetHotkeyRoot().GetSubItem(0)->GetText().GetText()),
            "Nothing\t" + T("Ui.Options.<n/a>", "<n/a>"));
  // The rows were made from the local item, so they are cleared before it goes out of scope.
  dialog.OnHotkeySubCategorySelected(nullptr, nullptr);
  // A key text that does not parse is shown as it stands.
  EXPECT_EQ(std::string(dialog.KeyTextToDisplay("no such key").GetText()), "no such key");
}

// The keys every profile starts with show beside their commands: each
// command the lists of Miscellaneous, Selection and Find Keys offer that
// the sample profile binds at all is bound in the group the list reads,
// and a few rows show their keys.
TEST_F(OptionsHotkeysTest, TheSampleProfilesKeysShowBesideTheirCommands) {
  std::ifstream in(std::string(VORNA_SOURCE_DIR) + "/data/Archive/DefaultProfile/Hotkeys.con", std::ios::binary);
  const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(script.empty());
  // Runs before Open, so that the dialog fills its rows with the profile's bindings.
  g_pConsole->ExecuteScript(script.c_str(), "", 0, false, false);
  COptionsDialog& dialog = Open();
  const char* groups[] = {"common", "Game", "Control", "BasicCommands", "SpecCommands", "PrefixKeys",
                          "FindCommands", "BuildCommands", "Pause", "IngameMovie"};
  // The key's text may be null when nothing is bound, and a std::string cannot be made from null.
  const auto keyIn = [](const std::string& command, const char* group) {
    CXxxString key;
    g_pConsole->GetCommandKeyName(&key, command.c_str(), group, false, false);
    return std::string(key.GetText() != nullptr ? key.GetText() : "");
  };
  int bound = 0;
  for (int category = 0; category < 3; ++category) {
    for (const SListed& entry : Listed(dialog, category)) {
      if (entry.command.empty()) continue;
      for (const char* group : groups) {
        // A command bound in any of these groups must also be bound in the group its list reads.
        // Otherwise the row would say <unassigned> although the key works.
        if (keyIn(entry.command, group).empty()) continue;
        ++bound;
        EXPECT_FALSE(keyIn(entry.command, entry.group.c_str()).empty())
            << entry.text << " (" << entry.command << ") is bound in " << group << ", listed in " << entry.group;
      }
    }
  }
  // Keeps the loop from passing without having checked anything. A command bound in two groups
  // counts twice here.
  EXPECT_GE(bound, 12);
  const struct {
    int category;
    const char* command;
    WORD scan;
    bool ctrl;
  } rows[] = {{0, "Pause", 69, false},            {0, "ui_ShowIngameMenu", 87, false},
              {0, "cmd_Attack", 30, false},        {1, "g_SetActiveGroup 0", 2, false},
              {1, "g_CreateGroup 2", 4, true},     {2, "ui_FocusLastMessage", 57, false}};
  for (const auto& row : rows) {
    EXPECT_EQ(RowKey(SelectCommand(dialog, row.category, row.command)),
              std::string(GuiGetKeyComboName(row.scan, row.ctrl, false, false).GetText()))
        << row.command;
  }
}

TEST_F(OptionsHotkeysTest, ALongNameEndsBeforeItsKey) {
  COptionsDialog& dialog = Open();
  CGuiItemView* list = dialog.GetHotkeyList();
  // Has to be the font the list draws with, its own or the default one, or the widths measured
  // below would not match.
  CW3Font* font = list->GetFont() != nullptr ? list->GetFont() : GuiGetDefaultFont();
  ASSERT_NE(font, nullptr);
  const std::string longName = "Toggle the allied colours of every minimap while the game runs";
  CGuiItem sub;
  CGuiItemView::AddItem(&sub, "Stop", nullptr);
  CGuiItemView::AddItem(&sub, longName.c_str(), nullptr);
  dialog.OnHotkeySubCategorySelected(nullptr, &sub);
  ASSERT_EQ(dialog.GetHotkeyRoot().GetSubItemCount(), 2);
  const auto nameOf = [&](INT row) {
    const std::string text = dialog.GetHotkeyRoot().GetSubItem(row)->GetText().GetText();
    return text.substr(0, text.find('\t'));
  };
  EXPECT_EQ(nameOf(0), "Stop");
  const std::string shortened = nameOf(1);
  ASSERT_LT(shortened.size(), longName.size());
  EXPECT_EQ(shortened.substr(shortened.size() - 3), "...");
  // What stands before the dots must be an unchanged beginning of the full name.
  EXPECT_EQ(longName.rfind(shortened.substr(0, shortened.size() - 3), 0), 0u);
  // The key column starts where the list draws the key: its right edge
  // less the margin and the key's width.
  const std::string key = RowKey(dialog.GetHotkeyRoot().GetSubItem(1));
  // For example, with a client width of 300, a margin of 4 and a key 40 wide the key begins at
  // 256, and the shortened name has to end to the left of that.
  const INT keyLeft = list->GetClientRect().Width() - CGuiItemView::RIGHT_COLUMN_MARGIN -
                      GuiMeasureText(font, key.c_str(), -1, 0, 0).x;
  EXPECT_LT(1 + GuiMeasureText(font, shortened.c_str(), -1, 0, 0).x, keyLeft);
  // Clears the rows made from the local item before that item is destroyed.
  dialog.OnHotkeySubCategorySelected(nullptr, nullptr);
}

TEST_F(OptionsHotkeysTest, ChoosingASubCategoryKeepsTheCapture) {
  Bind(KeyName(kTestScanW), "Control", "set ui_CameraGoForward 1");
  COptionsDialog& dialog = Open();
  SelectCommand(dialog, 0, "set ui_CameraGoBack 1");
  ASSERT_EQ(dialog.OnHotkeyKeyEvent(HotkeyPress(kTestScanW), 1), 1);
  const std::string box = BoxText(dialog.GetHotkeyBox());
  const std::vector<std::string> conflicts = ConflictRows(dialog);
  // The captured key is held by Move Forward, which gives the one conflict that must survive the
  // change of sub-category.
  ASSERT_EQ(conflicts.size(), 1u);
  dialog.GetSubCategoryList()->SelectRow(dialog.GetSubCategoryList()->FindRow(dialog.GetSubCategoryRoot().GetSubItem(2)));
  // The first row of the new list is selected by itself. Unlike a click on a row, this does not
  // load the row's key into the box.
  EXPECT_EQ(dialog.GetHotkeyList()->GetSelectedItem(), dialog.GetHotkeyRoot().GetSubItem(0));
  EXPECT_EQ(BoxText(dialog.GetHotkeyBox()), box);
  EXPECT_EQ(ConflictRows(dialog), conflicts);
}

TEST_F(OptionsHotkeysTest, AssigningAHeldKeyUnbindsItsHolderBeforeBinding) {
  const std::string w = KeyName(kTestScanW);
  Bind(w, "Control", "set ui_CameraGoForward 1");
  // The first character of a key name tells press from release, so a leading minus gives the
  // release of the same key. Press runs the command ending in 1 and release the one ending in 0.
  Bind("-" + w.substr(1), "Control", "set ui_CameraGoForward 0");
  COptionsDialog& dialog = Open();
  CGuiItem* back = SelectCommand(dialog, 0, "set ui_CameraGoBack 1");
  ASSERT_EQ(dialog.OnHotkeyKeyEvent(HotkeyPress(kTestScanW), 1), 1);
  // A conflict is written as group, colon and command, the same form as the keys of the pending
  // map.
  EXPECT_EQ(dialog.GetConflicts(), std::vector<std::string>{"Control:set ui_CameraGoForward 1"});
  const std::string camera = T("Ui.Options.Misc", "Miscellaneous") + " / " + T("Ui.Options.Camera", "Camera");
  EXPECT_EQ(ConflictRows(dialog), std::vector<std::string>{camera + " / " + T("Ui.Options.MoveForward", "Move Forward")});
  dialog.AssignHotkey();
  // The row shows the pending key before Apply; the console is unchanged.
  (void)back;
  // The row is read again through the selection instead of the pointer kept from before the
  // assignment.
  EXPECT_EQ(RowKey(dialog.GetHotkeyList()->GetSelectedItem()), GuiGetKeyComboName(kTestScanW, false, false, false).GetText());
  EXPECT_EQ(KeyOf("set ui_CameraGoForward 1", "Control"), w);
  Lines().clear();
  dialog.Apply();
  const std::string release = "-" + w.substr(1);
  // Both halves of the key must move. If the release stayed with Move Forward, letting go of the
  // key would never set ui_CameraGoBack to 0.
  for (const std::string& expected :
       {"unbind \"" + w + "\" \"Control\" \"set ui_CameraGoForward 1\"",
        "unbind \"" + release + "\" \"Control\" \"set ui_CameraGoForward 0\"",
        "bind \"" + w + "\" \"Control\" \"set ui_CameraGoBack 1\"",
        "bind \"" + release + "\" \"Control\" \"set ui_CameraGoBack 0\""}) {
    EXPECT_NE(std::find(Lines().begin(), Lines().end(), expected), Lines().end()) << expected;
  }
  int lastUnbind = -1;
  // Starts one past the last line, so std::min leaves the index of the first bind.
  int firstBind = static_cast<int>(Lines().size());
  for (int i = 0; i < static_cast<int>(Lines().size()); ++i) {
    // The test looks only at the start of a line, so the word bind inside an unbind line does not
    // count as a bind in the next check.
    if (Lines()[static_cast<std::size_t>(i)].rfind("unbind ", 0) == 0) lastUnbind = i;
    if (Lines()[static_cast<std::size_t>(i)].rfind("bind ", 0) == 0) firstBind = std::min(firstBind, i);
  }
  // The last unbind must come before the first bind, so that the key has left its old holder when
  // the new command takes it.
  EXPECT_LT(lastUnbind, firstBind);
  EXPECT_EQ(KeyOf("set ui_CameraGoForward 1", "Control"), "");
  EXPECT_EQ(KeyOf("set ui_CameraGoForward 0", "Control"), "");
  EXPECT_EQ(KeyOf("set ui_CameraGoBack 1", "Control"), w);
  EXPECT_EQ(KeyOf("set ui_CameraGoBack 0", "Control"), release);
  EXPECT_TRUE(dialog.GetPendingHotkeys().IsEmpty());
}

TEST_F(OptionsHotkeysTest, AssigningAFreeKeyBindsBothHalvesAndReplacesTheOldKey) {
  const std::string q = KeyName(kTestScanQ);
  Bind(q, "Control", "set ui_CameraGoBack 1");
  COptionsDialog& dialog = Open();
  SelectCommand(dialog, 0, "set ui_CameraGoBack 1");
  ASSERT_EQ(dialog.OnHotkeyKeyEvent(HotkeyPress(kTestScanE), 1), 1);
  // Nothing else holds this key. The old key of the command itself is no conflict, yet Apply has
  // to remove it.
  EXPECT_TRUE(dialog.GetConflicts().empty());
  dialog.AssignHotkey();
  Lines().clear();
  dialog.Apply();
  const std::string e = KeyName(kTestScanE);
  EXPECT_NE(LineIndex("unbind \"" + q + "\" \"Control\" \"set ui_CameraGoBack 1\""), -1);
  EXPECT_NE(LineIndex("bind \"" + e + "\" \"Control\" \"set ui_CameraGoBack 1\""), -1);
  // The release half is derived from the press: the name gets a leading minus and the command ends
  // in 0 instead of 1, although the old key had only its press bound.
  EXPECT_NE(LineIndex("bind \"-" + e.substr(1) + "\" \"Control\" \"set ui_CameraGoBack 0\""), -1);
  EXPECT_EQ(KeyOf("set ui_CameraGoBack 1", "Control"), e);
  EXPECT_EQ(KeyOf("set ui_CameraGoBack 0", "Control"), "-" + e.substr(1));
}

TEST_F(OptionsHotkeysTest, CancelAfterAssignKeepsEveryBinding) {
  const std::string w = KeyName(kTestScanW);
  Bind(w, "Control", "set ui_CameraGoForward 1");
  COptionsDialog& dialog = Open();
  SelectCommand(dialog, 0, "set ui_CameraGoBack 1");
  dialog.OnHotkeyKeyEvent(HotkeyPress(kTestScanW), 1);
  dialog.AssignHotkey();
  Lines().clear();
  dialog.OnCancel();
  // LineIndex matches the start of a line, so this does not cover unbind lines, which need the
  // check that follows.
  EXPECT_EQ(LineIndex("bind"), -1);
  EXPECT_EQ(LineIndex("unbind"), -1);
  EXPECT_TRUE(dialog.GetPendingHotkeys().IsEmpty());
  EXPECT_EQ(KeyOf("set ui_CameraGoForward 1", "Control"), w);
  EXPECT_EQ(KeyOf("set ui_CameraGoBack 1", "Control"), "");
  // Cancel only hides the dialog, so the reference stays valid, and the new showing must take the
  // rows from the console and not from the dropped assignment.
  Open();
  EXPECT_EQ(RowKey(SelectCommand(dialog, 0, "set ui_CameraGoBack 1")), T("Ui.Options.<unassigned>", "<unassigned>"));
  EXPECT_EQ(RowKey(SelectCommand(dialog, 0, "set ui_CameraGoForward 1")), GuiGetKeyComboName(kTestScanW, false, false, false).GetText());
}

TEST_F(OptionsHotkeysTest, ConflictsAreLabelledByTheSelectedCommandsGroup) {
  struct Row {
    const char* what;
    int category;
    const char* selected;
    std::vector<std::pair<const char*, const char*>> alsoBound;  // group, command
    std::vector<std::string> rows;
    // Only these bindings would be undone by an assignment. They share the selected command's
    // group, while the rows above may also name holders that are shown for information and keep
    // their key.
    std::vector<std::string> conflicts;
  };
  const std::string misc = T("Ui.Options.Misc", "Miscellaneous");
  const std::string findKeys = T("Ui.Options.FindKeys", "Find Keys");
  const std::string gameControl = misc + " / " + T("Ui.Options.GameControl", "Game Control");
  const std::string empireUnits = T("Ui.Options.HumanUnits", "Empire Units");
  const std::string beastUnits = T("Ui.Options.HordeUnits", "Beast Units");
  // One key is bound to several commands, and the selected command's group decides which of them
  // appear. In the find group, for example, the PrefixKeys and FindCommands holders are shown and
  // the Game one is not, but only find_Hall is a conflict to undo.
  const Row rows[] = {
      {"fixed group, key of another group",
       0,
       "set ui_CameraGoBack 1",
       {{"Game", "ui_ShowOptions"}, {"Pause", "Pause"}},
       {gameControl + " / " + T("Ui.Options.OptionsMenu", "Options Menu")},
       {}},
      {"find group",
       2,
       "find_Worker",
       {{"PrefixKeys", "set ui_FindCommand 1"}, {"Game", "ui_ShowOptions"}, {"FindCommands", "find_Hall"}},
       {findKeys + " / " + misc + " / " + T("Ui.Options.StartFind", "Find (pre-select)"),
        findKeys + " / " + T("Ui.Options.HumanBuildings", "Empire Buildings") + " / Hall"},
       {"FindCommands:find_Hall"}},
      {"build group",
       5,
       "build_Den",
       {{"BuildCommands_Peon", "build_Pit"}, {"Game", "ui_ShowOptions"}},
       {beastUnits + " / Peon / Pit"},
       {"BuildCommands_Peon:build_Pit"}},
      {"type group",
       3,
       "attack_Chop_Worker",
       {{"Worker", "cmd_Harvest"}, {"Hall", "train_Worker"}},
       {empireUnits + " / Worker / " + T("Ui.Options.Harvest", "Harvest")},
       {"Worker:cmd_Harvest"}},
      {"upgrade chain",
       4,
       "train_Militia",
       {{"Hall506", "train_Knight"}, {"Hall", "train_Worker"}},
       {T("Ui.Options.HumanBuildings", "Empire Buildings") + " / Hall / Worker"},
       {"Hall:train_Worker"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Removes the bindings of the row before, which would otherwise hold the same key and show up
    // as further conflicts.
    g_pConsole->Execute("unbindall");
    for (const auto& [group, command] : row.alsoBound) Bind(KeyName(kTestScanE), group, command);
    COptionsDialog& dialog = Open();
    ASSERT_NE(SelectCommand(dialog, row.category, row.selected), nullptr);
    ASSERT_EQ(dialog.OnHotkeyKeyEvent(HotkeyPress(kTestScanE), 1), 1);
    std::vector<std::string> shown = ConflictRows(dialog);
    std::vector<std::string> expected = row.rows;
    // Both sides are sorted because the order in which the dialog shows the holders is not part of
    // this check.
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(dialog.GetConflicts(), row.conflicts);
    // Drops the captured key and hides the dialog, so that the next row starts with a new showing.
    dialog.OnCancel();
  }
}

TEST_F(OptionsHotkeysTest, DefaultTakesTheDefaultKey) {
  const std::string q = KeyName(kTestScanQ);
  // Bindings made between these two calls are recorded as the defaults.
  g_pConsole->BeginDefaultBinds();
  Bind(q, "Control", "set ui_CameraGoLeft 1");
  g_pConsole->EndDefaultBinds();
  Bind(KeyName(kTestScanE), "Control", "set ui_CameraGoLeft 1");
  // The default bind also took effect on the console. Removing it leaves E as the current key and
  // Q as the default only, so the test can tell the two apart.
  g_pConsole->Execute("unbind \"%s\" \"Control\"", q.c_str());
  COptionsDialog& dialog = Open();
  SelectCommand(dialog, 0, "set ui_CameraGoLeft 1");
  // Taking the default also records the assignment, so no call of AssignHotkey is needed before
  // the pending map is read.
  dialog.DefaultHotkey();
  EXPECT_EQ(dialog.GetCapturedKey(), q);
  EXPECT_EQ(BoxText(dialog.GetHotkeyBox()), GuiGetKeyComboName(kTestScanQ, false, false, false).GetText());
  ASSERT_TRUE(dialog.GetPendingHotkeys().Has("Control:set ui_CameraGoLeft 1"));
  EXPECT_EQ(*dialog.GetPendingHotkeys().Find("Control:set ui_CameraGoLeft 1"), q);
  // Without a default key the box says so and the key is taken away.
  SelectCommand(dialog, 0, "set ui_CameraGoRight 1");
  dialog.DefaultHotkey();
  EXPECT_EQ(BoxText(dialog.GetHotkeyBox()), T("Ui.Options.<unassigned>", "<unassigned>"));
  // An empty key in the pending map means that the command is to lose its key, which differs from
  // having no entry at all.
  EXPECT_EQ(*dialog.GetPendingHotkeys().Find("Control:set ui_CameraGoRight 1"), "");
}

TEST_F(OptionsHotkeysTest, StripTrailingDigitsCases) {
  // Only digits at the very end go: a1b2 keeps its inner 1 and becomes a1b, and a text of digits
  // alone becomes empty. Applied to the group Hall506, this gives back the producer's name Hall.
  const struct {
    const char* in;
    const char* out;
  } rows[] = {{"Hall506", "Hall"}, {"123", ""}, {"", ""}, {"Hall", "Hall"}, {"a1b2", "a1b"}};
  for (const auto& row : rows) EXPECT_EQ(StripTrailingDigits(row.in), row.out) << row.in;
}

}  // namespace
