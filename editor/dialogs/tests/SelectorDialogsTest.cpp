// The item and entity selectors run modally on the headless records, on an
// entity-type table of the test's own; a pump hook plays the user's part
// on the running dialog (a selection, Enter, Escape, double clicks).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/dialogs/EntityTreeSelectorDlg.h"
#include "editor/dialogs/ItemSelectDialog.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32Windows.h"

namespace {

// The steps a test plays on an open dialog. PlaySelectorStep takes one per call of the pump hook,
// so messages a step posts can be handled before the next step looks at the dialog. next is the
// index of the step to play, and ranOut records that the hook found the dialog still open with no
// step left.
struct SSelectorScript {
  std::vector<std::function<void(HWND)>> steps;
  size_t next = 0;
  bool ranOut = false;
};
// The hook reaches the script through this pointer and ignores its void* argument. SetUp points it
// at the fixture's script_ and TearDown clears it.
SSelectorScript* g_SelectorScript = nullptr;

// Plays one step for each call that finds a modal dialog running. The last step has to bring the
// dialog to its end: if the hook is called again while it is still up, ranOut is set and Run
// reports a failure.
void PlaySelectorStep(void*) {
  HWND dialog = XxxRunningModalDialog();
  // A call with no dialog up uses no step, so the first step waits until the dialog is running.
  if (dialog == nullptr || g_SelectorScript == nullptr) return;
  SSelectorScript& script = *g_SelectorScript;
  if (script.next < script.steps.size()) {
    // next moves on before the step runs, so a step that pumps messages itself would not be
    // started a second time.
    script.steps[script.next++](dialog);
    return;
  }
  script.ranOut = true;
  // Cancelling ends the modal loop, so a script that is too short fails its test instead of
  // hanging it.
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}

// The tree as lines, two blanks a level, with the item data after "=".
void DumpTree(CTreeCtrl& tree, HTREEITEM parent, int depth, std::vector<std::string>* lines) {
  // The tests pass nullptr as the parent to start at the top level.
  for (HTREEITEM item = tree.GetChildItem(parent); item != nullptr; item = tree.GetNextSiblingItem(item)) {
    // Item data 0 prints no "=", which leaves folders as bare names. A weapon three levels down,
    // for example, comes out as six blanks, its name, "=" and its address as a number.
    lines->push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + tree.GetItemText(item).GetString() +
                     (tree.GetItemData(item) != 0 ? "=" + std::to_string(tree.GetItemData(item)) : ""));
    DumpTree(tree, item, depth + 1, lines);
  }
}

// The first item of that text, depth first.
HTREEITEM FindItem(CTreeCtrl& tree, HTREEITEM parent, const std::string& text) {
  for (HTREEITEM item = tree.GetChildItem(parent); item != nullptr; item = tree.GetNextSiblingItem(item)) {
    if (std::string(tree.GetItemText(item).GetString()) == text) return item;
    // The whole subtree is searched before the next sibling, so where a text occurs twice a deeper
    // match in an earlier branch wins.
    if (HTREEITEM below = FindItem(tree, item, text)) return below;
  }
  return nullptr;
}

// Clicks the middle of the item's label. The assertion returns from this helper alone, so the
// calling step carries on after a failure.
void DoubleClickItem(CTreeCtrl& tree, HTREEITEM item) {
  // An item outside the view has no rectangle to click on, so it is brought into view first.
  tree.EnsureVisible(item);
  RECT rect{0, 0, 0, 0};
  // TRUE asks for the rectangle of the text rather than the full row, so the click lands on the
  // label and not on the blank space beside it.
  ASSERT_TRUE(tree.GetItemRect(item, &rect, TRUE));
  XxxTestDoubleClick(tree.GetSafeHwnd(), (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

// Builds ten entity types and four weapons that cover the reasons for a type or weapon to be
// listed or left out. The tests state their expected trees in terms of these indexes.
class SelectorDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_SelectorScript = &script_;
    std::vector<SEntityType>& types = table_.Types();
    // Describe and Arm index straight into the vector, so it needs its full size first.
    types.resize(10);
    for (int i = 0; i < 3; ++i) {
      Describe(i, "Base\\Hidden", "Reserved " + std::to_string(i), 900 + static_cast<DWORD>(i));
    }
    Describe(3, "Human\\Units", "Foot Soldier", 12);
    // The group differs from type 3's in case alone. The trees expected below show both types in
    // one "Units" folder, under the spelling that came first.
    Describe(4, "human\\UNITS", "Archer", 13);
    Describe(5, "Human\\Units", "Not listed", 14);
    // Has to follow Describe, which sets the flag to 1.
    types[5].bShowGroupInScenarioEditor = 0;
    // A type without a show name; the expected entity tree has no row for it.
    Describe(6, "Human", "", 15);
    Describe(7, "", "Null Entity", 16);
    Describe(8, "", "Loose one", 20);
    // The id is above 2147483647, the largest signed 32-bit value, so a result text formatted as
    // signed would come out negative.
    Describe(9, "Beasts", "Wolf", 4000000000u);
    for (int i = 0; i < 4; ++i) {
      // Each weapon is allocated by itself, so its address stays the same while the vector grows.
      // Those addresses serve as item data and as expected results.
      weapons_.push_back(std::make_unique<WeaponShell>());
      weapons_.back()->szName = ("Weapon " + std::to_string(i)).c_str();
    }
    weapons_[2]->dwFlags = kWeaponHiddenFromEditor;
    Arm(1, {0});           // a reserved type: never listed
    Arm(3, {1, 2, 3});     // weapon 2 is hidden
    Arm(5, {0});           // not listed in the editor
  }
  // Runs after a failed assertion too, so no hook or script pointer outlives the fixture.
  void TearDown() override {
    XxxSetPumpHook(nullptr, nullptr);
    g_SelectorScript = nullptr;
  }
  void Describe(int index, const std::string& group, const std::string& show, DWORD uniqueId) {
    SEntityType& type = table_.Types()[static_cast<size_t>(index)];
    type.strGroupName = group.c_str();
    type.szShowName = show.c_str();
    type.szName = ("type" + std::to_string(index)).c_str();
    type.bShowGroupInScenarioEditor = 1;
    type.etiIndex.index = index;
    type.etiIndex.dwUniqueId = uniqueId;
  }
  // Gives the type a fresh attack shell whose entries point at weapons owned by weapons_. The
  // numbers index that vector, so it must be filled before this is called.
  void Arm(int index, const std::vector<int>& weapons) {
    SEntityType& type = table_.Types()[static_cast<size_t>(index)];
    type.AttackShell = std::make_unique<AttackShell>();
    for (int w : weapons) {
      SAttackWeapon entry;
      entry.pWeapon = weapons_[static_cast<size_t>(w)].get();
      type.AttackShell->weapons.push_back(std::move(entry));
    }
  }
  // The weapon's address in the form the dialog takes as its current value and keeps as item data.
  LPARAM Weapon(int i) const { return reinterpret_cast<LPARAM>(weapons_[static_cast<size_t>(i)].get()); }
  // Resets the script, installs the hook and blocks until the dialog closes, then returns the
  // dialog's result. A dialog with an opening call of its own is opened through start; without
  // one, DoModal is used.
  INT_PTR Run(CDialog& dialog, std::vector<std::function<void(HWND)>> steps,
              const std::function<INT_PTR()>& start = nullptr) {
    script_.steps = std::move(steps);
    script_.next = 0;
    script_.ranOut = false;
    XxxSetPumpHook(PlaySelectorStep, nullptr);
    const INT_PTR result = start ? start() : dialog.DoModal();
    XxxSetPumpHook(nullptr, nullptr);
    EXPECT_FALSE(script_.ranOut) << "the dialog was still open after the last step";
    return result;
  }
  // Posts the command instead of sending it, so the step returns before the dialog acts on it.
  static void Press(HWND dialog, int id) { PostMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(id), 0); }

  CEntityTypeTable table_;
  std::vector<std::unique_ptr<WeaponShell>> weapons_;
  SSelectorScript script_;
};

TEST_F(SelectorDialogsTest, WeaponsComeFromListedTypesFromIndex3AndEnterChoosesTheSelectedOne) {
  // Weapon 3 is the current value, so the dialog should open with it selected and Enter should
  // return it unchanged.
  CItemSelectDialog dialog(kSelectWeapon, Weapon(3));
  dialog.SetEntityTypes(table_.Types().data(), static_cast<int>(table_.Types().size()));
  std::vector<std::string> lines;
  std::string caption;
  std::string selected;
  const INT_PTR result = Run(dialog, {[&](HWND window) {
                                        DumpTree(dialog.GetTree(), nullptr, 0, &lines);
                                        char text[64] = "";
                                        GetWindowTextA(window, text, sizeof text);
                                        caption = text;
                                        selected = dialog.GetTree().GetItemText(dialog.GetTree().GetSelectedItem());
                                        XxxTestKey(VK_RETURN);
                                      }});
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(caption, "Select weapon");
  // The folder above the weapons is the type's szName, "type3", not its show name "Foot Soldier".
  // Weapon 0 is missing because the types that carry it, 1 and 5, are not listed, and types
  // without weapons get no folder.
  EXPECT_EQ(lines, (std::vector<std::string>{"Human", "  Units", "    type3", "      Weapon 1=" + std::to_string(Weapon(1)),
                                             "      Weapon 3=" + std::to_string(Weapon(3))}));
  EXPECT_EQ(selected, "Weapon 3");
  EXPECT_EQ(dialog.GetWeapon(), weapons_[3].get());
  EXPECT_EQ(dialog.GetSound(), 0);
}

TEST_F(SelectorDialogsTest, OkOnAFolderGives0AndEscapeLeavesEveryResult0) {
  CItemSelectDialog onFolder(kSelectWeapon, 0);
  onFolder.SetEntityTypes(table_.Types().data(), static_cast<int>(table_.Types().size()));
  EXPECT_EQ(Run(onFolder, {[&](HWND window) {
                  onFolder.GetTree().SelectItem(FindItem(onFolder.GetTree(), nullptr, "Units"));
                  Press(window, IDOK);
                }}),
            IDOK);
  // The result is IDOK all the same, so a caller has to expect a null weapon after OK.
  EXPECT_EQ(onFolder.GetWeapon(), nullptr);

  CItemSelectDialog cancelled(kSelectWeapon, Weapon(1));
  cancelled.SetEntityTypes(table_.Types().data(), static_cast<int>(table_.Types().size()));
  EXPECT_EQ(Run(cancelled, {[&](HWND) { XxxTestKey(VK_ESCAPE); }}), IDCANCEL);
  // The weapon passed in as current is not handed back on Escape.
  EXPECT_EQ(cancelled.GetWeapon(), nullptr);
}

TEST_F(SelectorDialogsTest, TheExtraEntryDefaultWithMinus1OpensSelected) {
  // With an empty second field the last part of the path becomes the leaf, so "Icons\Heads\King"
  // gives King below Heads.
  std::vector<SItemSelectEntry> icons = {{"Icons\\Heads\\King", "", 101, false}, {"Icons\\Heads\\Queen", "", 102, false}};
  CItemSelectDialog dialog(kSelectIcon, -1);
  dialog.SetEntries(icons);
  dialog.SetExtraEntry("Default", -1);
  std::vector<std::string> lines;
  std::string selected;
  std::string caption;
  EXPECT_EQ(Run(dialog, {[&](HWND window) {
              DumpTree(dialog.GetTree(), nullptr, 0, &lines);
              selected = dialog.GetTree().GetItemText(dialog.GetTree().GetSelectedItem());
              char text[64] = "";
              GetWindowTextA(window, text, sizeof text);
              caption = text;
              Press(window, IDOK);
            }}),
            IDOK);
  EXPECT_EQ(caption, "Select icon");
  EXPECT_EQ(selected, "Default");
  // The extra entry stands at the top level after the others. DumpTree prints item data unsigned,
  // so -1 appears as the largest DWORD_PTR value.
  EXPECT_EQ(lines, (std::vector<std::string>{"Icons", "  Heads", "    King=101", "    Queen=102",
                                             "Default=" + std::to_string(static_cast<DWORD_PTR>(-1))}));
  EXPECT_EQ(dialog.GetIcon(), -1);
}

TEST_F(SelectorDialogsTest, SoundsSortIntoBuiltInAndCustomAndADoubleClickOnOneIsOk) {
  // The last field sends a sound to "Custom" when true and to "Built in" when false. Drum's group
  // is a prefix of Clang's, so both must share one Battle folder.
  std::vector<SItemSelectEntry> sounds = {{"Battle\\Swords", "Clang", 7, false},
                                          {"", "Horn", 8, true},
                                          {"Battle", "Drum", 9, false}};
  CItemSelectDialog dialog(kSelectSound, 0);
  dialog.SetEntries(sounds);
  std::vector<std::string> lines;
  int clicksOnFolder = 0;
  EXPECT_EQ(Run(dialog, {[&](HWND) {
                           DumpTree(dialog.GetTree(), nullptr, 0, &lines);
                           dialog.GetTree().Expand(dialog.GetTree().GetRootItem(), TVE_EXPAND);
                           HTREEITEM battle = FindItem(dialog.GetTree(), nullptr, "Battle");
                           dialog.GetTree().SelectItem(battle);
                           DoubleClickItem(dialog.GetTree(), battle);
                         },
                         [&](HWND) {
                           // Reached only if the double click on the folder left the dialog open;
                           // otherwise the value stays 0 and the check below fails.
                           clicksOnFolder = 1;
                           HTREEITEM drum = FindItem(dialog.GetTree(), nullptr, "Drum");
                           // The double click may have changed the folder's state, so it is
                           // expanded explicitly to give Drum a row that can be clicked.
                           dialog.GetTree().Expand(FindItem(dialog.GetTree(), nullptr, "Battle"), TVE_EXPAND);
                           dialog.GetTree().SelectItem(drum);
                           DoubleClickItem(dialog.GetTree(), drum);
                         }}),
            IDOK);
  EXPECT_EQ(clicksOnFolder, 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"Built in", "  Battle", "    Swords", "      Clang=7", "    Drum=9", "Custom",
                                             "  Horn=8"}));
  EXPECT_EQ(dialog.GetSound(), 9);
  EXPECT_EQ(dialog.GetResult(), 9);
}

TEST_F(SelectorDialogsTest, EntityTypesAreLeavesBelowTheirGroupsFolders) {
  CEntityTreeSelectorDlg dialog;
  dialog.SetEntityTypes(table_.Types().data(), static_cast<int>(table_.Types().size()));
  std::vector<std::string> lines;
  const INT_PTR result = Run(
      dialog,
      {[&](HWND) {
         DumpTree(dialog.GetTree(), nullptr, 0, &lines);
         HTREEITEM soldier = FindItem(dialog.GetTree(), nullptr, "Foot Soldier");
         dialog.GetTree().Expand(dialog.GetTree().GetRootItem(), TVE_EXPAND);
         dialog.GetTree().Expand(dialog.GetTree().GetParentItem(soldier), TVE_EXPAND);
         dialog.GetTree().SelectItem(soldier);
         DoubleClickItem(dialog.GetTree(), soldier);
       }},
      [&] { return dialog.Run(false, 0); });
  EXPECT_EQ(result, IDOK);
  // The number after each leaf is the type's index in the table. The reserved types 0 to 2, the
  // unlisted type 5 and types 6 and 7 are absent.
  EXPECT_EQ(lines, (std::vector<std::string>{"Human", "  Units", "    Foot Soldier=3", "    Archer=4", "Loose one=8",
                                             "Beasts", "  Wolf=9"}));
  EXPECT_EQ(dialog.GetChosenIndex(), 3);
  // The text is the group, a backslash, the show name with blanks turned into underscores, a minus
  // and the unique id: "Human\Units", "Foot Soldier" and 12 give the text expected here.
  EXPECT_EQ(dialog.GetResultText(), "Human\\Units\\Foot_Soldier-12");
  EXPECT_EQ(EntityTypeValueText(table_.Types()[3]), "Human\\Units\\Foot_Soldier-12");
  EXPECT_EQ(EntityTypeValueText(table_.Types()[9]), "Beasts\\Wolf-4000000000");
  // An empty group still leaves its backslash in front.
  EXPECT_EQ(EntityTypeValueText(table_.Types()[8]), "\\Loose_one-20");
}

TEST_F(SelectorDialogsTest, TheCurrentTextOrElseTheCurrentIndexIsPreselected) {
  struct SCase {
    const char* current;
    int index;
    bool showAll;
    const char* want;
  };
  const SCase cases[] = {
      {"human\\UNITS\\Archer-13", 0, false, "Archer"},
      {"Human\\Units\\Archer-13", 0, false, ""},  // the type's own spelling only
      {"", 9, false, "Wolf"},
      {"ALL", 0, true, "ALL"},
      {"Loose_one-20", 0, false, ""},  // the picked text of a type without group: only by index
      {"", 8, false, "Loose one"},
  };
  for (const SCase& c : cases) {
    CEntityTreeSelectorDlg dialog;
    dialog.SetEntityTypes(table_.Types().data(), static_cast<int>(table_.Types().size()));
    dialog.SetCurrentValue(c.current);
    // Stays "(none)" if the step never runs, which sets that apart from "" for a dialog that
    // opened with nothing selected.
    std::string selected = "(none)";
    Run(
        dialog,
        {[&](HWND window) {
           HTREEITEM item = dialog.GetTree().GetSelectedItem();
           selected = item != nullptr ? dialog.GetTree().GetItemText(item).GetString() : "";
           XxxTestKey(VK_ESCAPE);
         }},
        [&] { return dialog.Run(c.showAll, c.index); });
    EXPECT_EQ(selected, c.want) << c.current << " " << c.index;
    // Escape ends each case, so a preselected item must not show up as a choice.
    EXPECT_EQ(dialog.GetChosenIndex(), 0);
    EXPECT_EQ(dialog.GetResultText(), "");
  }
}

TEST_F(SelectorDialogsTest, ADoubleClickOnAFolderKeepsTheDialogAndTheTextButClearsTheIndex) {
  CEntityTreeSelectorDlg dialog;
  dialog.SetEntityTypes(table_.Types().data(), static_cast<int>(table_.Types().size()));
  bool stillOpen = false;
  // The start values differ from the expected 0 and "", so the checks fail if the second step
  // never runs.
  int indexAfterFolder = -1;
  std::string textAfterFolder = "(unset)";
  const INT_PTR result = Run(
      dialog,
      {[&](HWND) {
         HTREEITEM human = FindItem(dialog.GetTree(), nullptr, "Human");
         dialog.GetTree().SelectItem(human);
         DoubleClickItem(dialog.GetTree(), human);
       },
       [&](HWND window) {
         stillOpen = IsWindow(window) != FALSE;
         indexAfterFolder = dialog.GetChosenIndex();
         textAfterFolder = dialog.GetResultText();
         HTREEITEM all = FindItem(dialog.GetTree(), nullptr, "ALL");
         dialog.GetTree().SelectItem(all);
         DoubleClickItem(dialog.GetTree(), all);
       }},
      [&] { return dialog.Run(true, 9); });
  EXPECT_TRUE(stillOpen);
  // The dialog was opened with index 9 as current, and the folder puts 0 in its place.
  EXPECT_EQ(indexAfterFolder, 0);
  EXPECT_EQ(textAfterFolder, "");
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dialog.GetResultText(), "ALL");
  // "ALL" also yields index 0, so the text is what tells it from no choice.
  EXPECT_EQ(dialog.GetChosenIndex(), 0);
}

TEST_F(SelectorDialogsTest, WithoutItsFlagThereIsNoAllItemWhateverTheCurrentText) {
  CEntityTreeSelectorDlg dialog;
  dialog.SetEntityTypes(table_.Types().data(), static_cast<int>(table_.Types().size()));
  dialog.SetCurrentValue("ALL");
  // Starts as a non-null dummy that is never used as an item, so nullptr at the end proves the
  // search ran and found nothing.
  HTREEITEM all = reinterpret_cast<HTREEITEM>(1);
  Run(
      dialog,
      {[&](HWND) {
         all = FindItem(dialog.GetTree(), nullptr, "ALL");
         XxxTestKey(VK_ESCAPE);
       }},
      [&] { return dialog.Run(false, 0); });
  EXPECT_EQ(all, nullptr);
}

}  // namespace
