// The entity-type property list over the tech-tree record: its rows for a
// type and the editing set, the colours and info texts, the editors that
// open (or not), the commits, the resets, and the weapon and effect rows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/dialogs/EntityTypePropertyList.h"
#include "editor/dialogs/tests/TechTreeFixture.h"
#include "platform/mfc/MfcWnd.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Menus.h"
#include "editor/controls/TreeListEditors.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32Timers.h"

namespace {

using namespace techtreetest;

// Runs the property list in a real parent window over the fixture's tech-tree records and compares
// its rows with the stored data. A test first selects players in Data(), then calls ShowType to
// build the rows or RefreshAll to update them in place, since the selection decides which rows,
// colours and editors there are. Edits come in through cell texts, row commands, keys, the menu or
// a chooser. This chooser stands in for the selection dialogs: a test sets the answer beforehand,
// and the count in "asked" tells a request the list refused from one that was made and cancelled.
class CFakeChooser : public IEntityTypeListChooser {
 public:
  // A null weapon plays the cancelled dialog. The call is counted either way.
  bool ChooseWeapon(const WeaponShell*, const WeaponShell** chosen) override {
    ++asked;
    *chosen = weapon;
    return weapon != nullptr;
  }
  // This one cannot be cancelled, because sound 0 is itself an answer and means no sound.
  bool ChooseSound(DWORD, DWORD* chosen) override {
    ++asked;
    *chosen = sound;
    return true;
  }
  bool ChooseAnimation(const SVisualItem*, const SVisualItem** chosen) override {
    ++asked;
    *chosen = animation;
    return animation != nullptr;
  }
  // Plays a dialog that is always cancelled.
  bool ChooseIcon(const SEntityCommandButton*, const SEntityCommandButton** chosen) override {
    ++asked;
    *chosen = nullptr;
    return false;
  }
  // Type 0 is a possible answer, so only a negative number stands for cancel.
  bool ChooseEntityType(int, int* chosen) override {
    ++asked;
    *chosen = type;
    return type >= 0;
  }
  // The id is part of the name, so a test can tell from the row which sound was stored: 7 reads
  // "Sound 7".
  std::string GetSoundName(DWORD id) override { return "Sound " + std::to_string(id); }
  std::string GetIconName(const SEntityCommandButton*) override { return "Icon"; }
  std::string GetIconInfo(const SEntityCommandButton*) override { return "Icon info"; }
  std::string GetAnimationName(const SVisualItem* item) override { return item != nullptr ? "Swing" : ""; }
  std::string GetAnimationInfo(const SVisualItem*) override { return ""; }
  // The numbers have a gap on purpose of the lookup: a type is found by its number, not by its
  // place in the list.
  void GetDamageTypes(DefineFile& list) override {
    list.Add("Fire", 0);
    list.Add("Cold", 5);
  }

  const WeaponShell* weapon = nullptr;
  const SVisualItem* animation = nullptr;
  DWORD sound = 0;
  int type = -1;
  int asked = 0;
};

// Only SetUp writes this value, so the clock stands still during a test and the list's timing does
// not depend on how fast the test runs.
DWORD g_ListClock = 0;
DWORD ListClock(void*) { return g_ListClock; }

class EntityTypePropertyListTest : public TechTreeFixture {
 protected:
  // The order matters: the fixture comes first because the list is built on its Data(), the clock
  // is replaced before any window exists, and the parent is created before its child. The chooser
  // and InitPropertyList have to be in place before a test shows a type.
  void SetUp() override {
    TechTreeFixture::SetUp();
    g_ListClock = 100000;
    XxxSetHeadlessClock(ListClock, nullptr);
    ASSERT_TRUE(m_Parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 500, 700, nullptr,
                                  nullptr));
    m_pList = std::make_unique<CEntityTypePropertyList>(nullptr, &Data());
    ASSERT_TRUE(m_pList->Create(WS_VISIBLE, CRect(0, 0, 420, 650), &m_Parent, 77));
    m_pList->SetChooser(&m_Chooser);
    m_pList->InitPropertyList();
  }
  // Undoes SetUp from the inside out: the child window and its object go before the parent, and
  // the real clock returns before the fixture's own clean-up.
  void TearDown() override {
    if (m_pList->GetSafeHwnd() != nullptr) m_pList->DestroyWindow();
    m_pList.reset();
    m_Parent.DestroyWindow();
    XxxMfcFreeTemporaryObjects();
    XxxSetHeadlessClock(nullptr, nullptr);
    TechTreeFixture::TearDown();
  }

  CEntityTypePropertyList& List() { return *m_pList; }
  // Looks a row up by kind, starting at the root. Null when the shown type has no such row, which
  // some tests check for.
  TLitem* Row(int kind) { return List().FindChildByKind(List().GetRoot(), kind); }
  TLitem* Child(TLitem* parent, const char* text) { return List().FindChildByText(parent, text, 0); }
  std::vector<int> TopKinds() {
    std::vector<int> kinds;
    for (int i = 0; i < List().GetRoot()->GetChildCount(); ++i) kinds.push_back(List().GetRoot()->GetChild(i)->m_nKind);
    return kinds;
  }
  // A null parent gives an empty list, so a missing group fails the comparison instead of crashing
  // the test.
  std::vector<std::string> ChildTexts(TLitem* parent) {
    std::vector<std::string> texts;
    for (int i = 0; parent != nullptr && i < parent->GetChildCount(); ++i)
      texts.emplace_back(parent->GetChild(i)->GetText(0).GetString());
    return texts;
  }
  // Opens the item's editor as a double click does; the editor's text, or
  // "(none)".
  std::string OpenEditor(TLitem* item, int column = 1) {
    // An item below a closed parent has no row number, so its ancestors are opened and the list is
    // refreshed before the row is asked for.
    for (TLitem* p = item->m_pParent; p != nullptr; p = p->m_pParent) p->m_bExpanded = 1;
    List().Refresh(true, false);
    const int row = List().GetRowOfItem(item);
    EXPECT_GE(row, 0);
    List().CreateEditor(row, column, item, item->m_nKind, 0);
    HWND editor = ::GetDlgItem(List().GetSafeHwnd(), kTreeListEditorId);
    if (editor == nullptr) return "(none)";
    char text[256] = {};
    // The text has to be read before Escape, since closing destroys the window.
    GetWindowTextA(editor, text, sizeof text);
    // Escape: the editor closes without a commit.
    ::SendMessageA(editor, WM_KEYDOWN, VK_ESCAPE, 0);
    // The first message may have destroyed the editor already, so the handle is tested before each
    // further step. Destroying it directly is the last resort.
    if (::IsWindow(editor)) ::SendMessageA(editor, WM_CHAR, VK_ESCAPE, 0);
    if (::IsWindow(editor)) ::DestroyWindow(editor);
    // Clears the list's editing state, so that the next editor opened by the test starts afresh.
    List().SetEditing(false);
    return text;
  }
  // The selection has to come first: ShowType builds the rows below a weapon only while every
  // player is selected.
  void SelectAllAndShow(int type) {
    Data().SelectAll(true);
    List().ShowType(type);
  }
  // Searches by text, so with two weapons of the same name this cannot pick a particular one. A
  // test that needs the second keeps its pointer.
  TLitem* Weapon(const char* name) { return Child(Row(kTypeRowWeapons), name); }

  CWnd m_Parent;
  // Declared before the list, so it is destroyed after it: the list was given a pointer to this
  // object.
  CFakeChooser m_Chooser;
  std::unique_ptr<CEntityTypePropertyList> m_pList;
};

TEST_F(EntityTypePropertyListTest, NoPlayerSelectedGivesAnEmptyListOneFillsIt) {
  // The two check pictures of bitmap 304 and the two columns.
  EXPECT_EQ(List().GetImageList().GetImageCount(), 2);
  EXPECT_EQ(List().GetNumColumns(), 2);
  // With no player selected even a valid type gives no rows.
  List().ShowType(kSwordsman);
  EXPECT_EQ(List().GetItemCountTotal(), 0);
  Data().Select(0, true);
  List().ShowType(kSwordsman);
  // The kinds are compared in order, so a new row or a moved one fails here.
  EXPECT_EQ(TopKinds(), (std::vector<int>{kTypeRowName, kTechMaxHp, kTechMaxMana, kTechArmour, kTechGoldCost,
                                          kTechWoodCost, kTechGemCost, kTechBuildTime, kTypeRowForceLoadDynamic,
                                          kTypeRowRequires, kTypeRowWeapons}));
  EXPECT_STREQ(Row(kTechMaxHp)->GetText(0), "max. hp");
  EXPECT_STREQ(Row(kTechMaxHp)->GetText(1), "200");
  EXPECT_STREQ(Row(kTechMaxHp)->m_ToolTip, "default value: 200");
  EXPECT_EQ(Row(kTechMaxHp)->GetTextColor(1), List().GetTextColorOfControl());
  EXPECT_STREQ(Row(kTypeRowName)->GetText(1), "Swordsman");
  EXPECT_STREQ(Row(kTypeRowForceLoadDynamic)->GetText(1), "Yes");
  // A negative type empties the list, and GetShownType then reports -1.
  List().ShowType(-1);
  EXPECT_EQ(List().GetItemCountTotal(), 0);
  EXPECT_EQ(List().GetShownType(), -1);
}

TEST_F(EntityTypePropertyListTest, RowsFollowTheKindOfType) {
  Data().Select(0, true);
  // The upgrade kForging has research rows but no hit points, the tower has neither mana nor
  // weapons, and of the types tried only the veteran has experience.
  struct SCase {
    int type;
    int kind;
    bool present;
  } const cases[] = {
      {kForging, kTechMaxHp, false},         {kForging, kTechMaxResearchTimes, true},
      {kForging, kTechBuildTimeModifier, true}, {kTower, kTechMaxMana, false},
      {kTower, kTechMaxHp, true},            {kTower, kTypeRowWeapons, false},
      {kVeteran, kTechExperience, true},     {kSwordsman, kTechExperience, false},
      {kForging, kTechExperience, false},    {kTower, kTypeRowRequires, true},
  };
  // The same list shows one type after another, so a row left over from the previous type would
  // fail a case that expects none.
  for (const SCase& c : cases) {
    List().ShowType(c.type);
    EXPECT_EQ(Row(c.kind) != nullptr, c.present) << c.type << " " << c.kind;
  }
}

TEST_F(EntityTypePropertyListTest, MixedValueIsAQuestionMarkInRedAndEditingStartsFromTheDefault) {
  // Only player 2 gets 250. Player 0 keeps 200, so selecting both makes the value mixed.
  Own(2, kSwordsman).fP.MaxHp = 250.0f;
  Data().Select(0, true);
  Data().Select(2, true);
  List().ShowType(kSwordsman);
  TLitem* row = Row(kTechMaxHp);
  EXPECT_STREQ(row->GetText(1), "?");
  EXPECT_EQ(row->GetTextColor(0), kTypeRowChanged);
  EXPECT_EQ(row->GetTextColor(1), kTypeRowChanged);
  EXPECT_STREQ(row->m_ToolTip, "default value: 200");
  // The "?" is not a number that could be edited, so the editor is filled with the default value
  // instead.
  EXPECT_EQ(OpenEditor(row), "200");
  // A plain value that differs is red too; the editor starts from it.
  Data().Select(0, false);
  // RefreshAll updates the rows in place, which is why the pointer taken before the selection
  // changed can still be used.
  List().RefreshAll();
  EXPECT_STREQ(row->GetText(1), "250");
  EXPECT_EQ(row->GetTextColor(1), kTypeRowChanged);
  EXPECT_EQ(OpenEditor(row), "250");
}

TEST_F(EntityTypePropertyListTest, NameIsGreyAndClosedUntilEveryPlayerIsSelected) {
  Data().Select(0, true);
  List().ShowType(kSwordsman);
  TLitem* name = Row(kTypeRowName);
  EXPECT_EQ(name->GetTextColor(1), kTypeRowDisabled);
  EXPECT_STREQ(name->m_ToolTip, kSelectAllPlayersText);
  // A grey row opens no editor at all. The same holds for the "force load dynamic" row below.
  EXPECT_EQ(OpenEditor(name), "(none)");
  EXPECT_EQ(Row(kTypeRowForceLoadDynamic)->GetTextColor(1), kTypeRowDisabled);
  EXPECT_EQ(OpenEditor(Row(kTypeRowForceLoadDynamic)), "(none)");

  Data().SelectAll(true);
  List().RefreshAll();
  EXPECT_EQ(name->GetTextColor(1), List().GetTextColorOfControl());
  EXPECT_STREQ(name->m_ToolTip, "default value: Swordsman");
  EXPECT_EQ(OpenEditor(name), "Swordsman");
  // The name lives in the one global record and not in the players' own, so the edit is checked
  // there.
  List().SetCellText(name, 1, "Knight");
  EXPECT_STREQ(m_Global[kSwordsman].szShowName.GetText(), "Knight");
  EXPECT_EQ(name->GetTextColor(1), kTypeRowChanged);
  // Reset from the menu.
  List().RunRowCommand(name, kTypeListResetCommand);
  EXPECT_STREQ(m_Global[kSwordsman].szShowName.GetText(), "Swordsman");
  EXPECT_STREQ(name->GetText(1), "Swordsman");
  EXPECT_EQ(name->GetTextColor(1), List().GetTextColorOfControl());
  // "Force load dynamic" through its list.
  List().SetCellText(Row(kTypeRowForceLoadDynamic), 1, "No");
  EXPECT_EQ(m_Global[kSwordsman].bDwFlagsBit25, 0);
  EXPECT_EQ(Row(kTypeRowForceLoadDynamic)->GetTextColor(1), kTypeRowChanged);
  EXPECT_STREQ(Row(kTypeRowForceLoadDynamic)->m_ToolTip, "default value: Yes");
}

TEST_F(EntityTypePropertyListTest, CommittedValuesGoToTheSelectedPlayersAndColourTheRow) {
  Data().Select(1, true);
  Data().Select(3, true);
  List().ShowType(kSwordsman);
  TLitem* row = Row(kTechGoldCost);
  List().SetCellText(row, 1, "75");
  // Players 1 and 3 are selected and get 75. Player 0 is not and keeps the 50.
  EXPECT_EQ(Own(1, kSwordsman).OnProduceShell->resources.af[0], 75.0f);
  EXPECT_EQ(Own(3, kSwordsman).OnProduceShell->resources.af[0], 75.0f);
  EXPECT_EQ(Own(0, kSwordsman).OnProduceShell->resources.af[0], 50.0f);
  EXPECT_EQ(row->GetTextColor(1), kTypeRowChanged);
  // The red colour follows the comparison with the default and not the fact of an edit, so typing
  // 50 again removes it.
  List().SetCellText(row, 1, "50");
  EXPECT_EQ(row->GetTextColor(1), List().GetTextColorOfControl());
}

TEST_F(EntityTypePropertyListTest, LoweringTheMaximumLowersTheResearchTimesRowAtOnce) {
  Data().Select(0, true);
  List().ShowType(kForging);
  List().SetCellText(Row(kTechResearchTimes), 1, "4");
  EXPECT_STREQ(Row(kTechResearchTimes)->GetText(1), "4");
  // The times stand at 4 when the maximum drops to 2, so they are pulled down to 2 and their row
  // changes without a further refresh by the test.
  List().SetCellText(Row(kTechMaxResearchTimes), 1, "2");
  EXPECT_STREQ(Row(kTechResearchTimes)->GetText(1), "2");
  // The value in the player's own record is checked as well, so a change to the row's text alone
  // would not be enough.
  EXPECT_EQ(Own(0, kForging).iRandomRotate_RangeMin, 2);
  // Researched in every selected slot: no editor for the times.
  m_Records[0].adwTypeState[kForging] = kTechResearched;
  List().RefreshAll();
  EXPECT_EQ(OpenEditor(Row(kTechResearchTimes)), "(none)");
  // Being researched closes only the times. The maximum can still be edited.
  EXPECT_EQ(OpenEditor(Row(kTechMaxResearchTimes)), "2");
}

TEST_F(EntityTypePropertyListTest, RequirementsAreChosenRemovedAndReset) {
  SelectAllAndShow(kTower);
  TLitem* group = Row(kTypeRowRequires);
  EXPECT_STREQ(group->m_ToolTip, "By default it isn't requires anything.");
  EXPECT_EQ(ChildTexts(group), (std::vector<std::string>{"..."}));
  m_Chooser.type = kPeasant;
  // Child 0 is the "..." row, and choosing on it adds an entry rather than replacing one.
  List().ChooseRequirement(group->GetChild(0));
  EXPECT_EQ(ChildTexts(group), (std::vector<std::string>{"...", "Peasant"}));
  EXPECT_EQ(group->GetTextColor(0), kTypeRowChanged);
  EXPECT_EQ(group->GetChild(1)->GetTextColor(0), kTypeRowChanged);
  // A type already required changes nothing.
  List().ChooseRequirement(group->GetChild(0));
  EXPECT_EQ(ChildTexts(group), (std::vector<std::string>{"...", "Peasant"}));
  // Reset leaves only "...".
  List().RunRowCommand(group, kTypeListResetCommand);
  // The group is looked up again after the reset instead of relying on the pointer from before it.
  group = Row(kTypeRowRequires);
  EXPECT_EQ(ChildTexts(group), (std::vector<std::string>{"..."}));
  EXPECT_EQ(group->GetTextColor(0), List().GetTextColorOfControl());
  EXPECT_TRUE(GetRequirements(m_Global[kTower])->items.empty());

  // The swordsman's default requirement, removed with Delete.
  List().ShowType(kSwordsman);
  group = Row(kTypeRowRequires);
  EXPECT_STREQ(group->m_ToolTip, "Default requires:\n    Keep");
  ASSERT_EQ(ChildTexts(group), (std::vector<std::string>{"...", "Keep"}));
  // Removing a default requirement is a change too: the list is empty, yet the group turns red
  // because the default has "Keep".
  List().DeleteKey(group->GetChild(1));
  EXPECT_EQ(ChildTexts(group), (std::vector<std::string>{"..."}));
  EXPECT_TRUE(GetRequirements(m_Global[kSwordsman])->items.empty());
  EXPECT_EQ(group->GetTextColor(0), kTypeRowChanged);
}

TEST_F(EntityTypePropertyListTest, WeaponsWithoutEveryPlayerAreNamesOnlyInGrey) {
  Data().Select(0, true);
  List().ShowType(kSwordsman);
  TLitem* group = Row(kTypeRowWeapons);
  // The hidden weapon is not listed.
  EXPECT_EQ(ChildTexts(group), (std::vector<std::string>{"...", "Sword", "Fire bolt"}));
  EXPECT_STREQ(group->m_ToolTip, kSelectAllPlayersText);
  EXPECT_EQ(group->GetTextColor(0), kTypeRowDisabled);
  for (int i = 0; i < group->GetChildCount(); ++i) {
    TLitem* weapon = group->GetChild(i);
    // Without every player selected a weapon has no child rows, no check picture and no editor.
    // Only its name remains.
    EXPECT_FALSE(weapon->HasChildren()) << i;
    EXPECT_EQ(weapon->m_wImage, 0) << i;
    EXPECT_EQ(OpenEditor(weapon, 0), "(none)") << i;
  }
  m_Chooser.weapon = m_Weapons[3].get();
  // The chooser has a weapon ready, so the count of 0 shows that the list turned the request away
  // before asking.
  List().ChangeWeapon(group->GetChild(0));
  List().SpaceKey(Weapon("Sword"));
  EXPECT_EQ(m_Chooser.asked, 0);
  EXPECT_EQ(group->GetChildCount(), 3);
  EXPECT_EQ(m_Global[kSwordsman].AttackShell->overrides.chain[0]->dwFlags, 0u);
}

TEST_F(EntityTypePropertyListTest, HiddenWeaponsAreNeitherListedNorNamed) {
  SelectAllAndShow(kSwordsman);
  TLitem* group = Row(kTypeRowWeapons);
  EXPECT_STREQ(group->m_ToolTip, "Default weapons:\n    Sword\n    Fire bolt");
  // The hidden weapon still has its record. The chain of this type holds three overrides while two
  // names are listed, so a row's place in the group is not its index in the chain: "Sword" is
  // chain[0] but "Fire bolt" is chain[2].
  EXPECT_EQ(Child(group, "Hidden claw"), nullptr);
  EXPECT_EQ(group->GetTextColor(0), List().GetTextColorOfControl());
  // A weapon's rows in their order.
  EXPECT_EQ(ChildTexts(Weapon("Sword")),
            (std::vector<std::string>{"Tooltip", "Range", "Minimum range", "Break media", "Auto target type",
                                      "Reload time", "Attack time", "Launch time", "Shot angle", "Mana", "Gold cost",
                                      "Wood cost", "Gem cost", "Launch sound", "Hit sound", "Icon", "Icon position",
                                      "Animation"}));
  EXPECT_STREQ(Child(Weapon("Sword"), "Range")->GetText(1), "4");
  EXPECT_STREQ(Child(Weapon("Sword"), "Reload time")->GetText(1), "1.5");
  // The position text counts from one within its page.
  EXPECT_STREQ(Child(Weapon("Sword"), "Icon position")->GetText(1), "1. (First page)");
}

TEST_F(EntityTypePropertyListTest, DefaultWeaponIsDisabledNotChangedAddedWeaponIsChangedAndDeleted) {
  SelectAllAndShow(kSwordsman);
  TLitem* group = Row(kTypeRowWeapons);
  TLitem* sword = Weapon("Sword");
  SWeaponOverride* record = m_Global[kSwordsman].AttackShell->overrides.chain[0].get();
  EXPECT_EQ(sword->m_wImage, kCheckTicked);
  // Space does not remove a default weapon. It sets the disabling bit in the record and unticks
  // the picture.
  List().SpaceKey(sword);
  EXPECT_EQ(sword->m_wImage, kCheckEmpty);
  EXPECT_EQ(record->dwFlags & kOverrideSetFlag100, kOverrideSetFlag100);
  EXPECT_EQ(sword->GetTextColor(0), kTypeRowChanged);
  EXPECT_EQ(group->GetTextColor(0), kTypeRowChanged);
  // A click on the picture is the same switch as Space. It brings the flags back to 0, so the red
  // goes away again.
  EXPECT_TRUE(List().OnImageClick(sword, 0, 0));
  EXPECT_EQ(sword->m_wImage, kCheckTicked);
  EXPECT_EQ(record->dwFlags, 0u);
  EXPECT_EQ(sword->GetTextColor(0), List().GetTextColorOfControl());
  // Neither changed nor deleted.
  m_Chooser.weapon = m_Weapons[3].get();
  List().ChangeWeapon(sword);
  List().DeleteKey(sword);
  EXPECT_EQ(m_Chooser.asked, 0);
  // The same pointer shows that the row was neither removed nor rebuilt.
  EXPECT_EQ(Weapon("Sword"), sword);
  EXPECT_EQ(m_Global[kSwordsman].AttackShell->overrides.GetCount(), 3);

  // Added through "...": no check picture, red, changed, deleted.
  List().ChangeWeapon(group->GetChild(0));
  TLitem* added = Weapon("Staff");
  ASSERT_NE(added, nullptr);
  // An added weapon is not switched on and off, so it has no check picture. It is taken away with
  // Delete instead.
  EXPECT_EQ(added->m_wImage, 0);
  EXPECT_TRUE(added->HasChildren());
  EXPECT_EQ(m_Global[kSwordsman].AttackShell->overrides.GetCount(), 4);
  EXPECT_EQ(group->GetTextColor(0), kTypeRowChanged);
  m_Chooser.weapon = m_Weapons[0].get();
  // Changing an added weapon swaps the base of its record, chain[3], and keeps the row. There are
  // now two rows called "Sword", so the test goes on with the pointer.
  List().ChangeWeapon(added);
  EXPECT_STREQ(added->GetText(0), "Sword");
  EXPECT_EQ(m_Global[kSwordsman].AttackShell->overrides.chain[3]->pBase, m_Weapons[0].get());
  List().DeleteKey(added);
  EXPECT_EQ(m_Global[kSwordsman].AttackShell->overrides.GetCount(), 3);
  EXPECT_EQ(group->GetChildCount(), 3);
  // With the added weapon gone the list equals the default again, and the group loses its red.
  EXPECT_EQ(group->GetTextColor(0), List().GetTextColorOfControl());
}

TEST_F(EntityTypePropertyListTest, WeaponFieldsCommitAndResetFromTheShell) {
  SelectAllAndShow(kSwordsman);
  TLitem* sword = Weapon("Sword");
  SWeaponOverride* record = m_Global[kSwordsman].AttackShell->overrides.chain[0].get();
  List().SetCellText(Child(sword, "Range"), 1, "6.5");
  EXPECT_EQ(record->fRange, 6.5f);
  List().SetCellText(Child(sword, "Break media"), 1, "Air");
  EXPECT_EQ(record->cBreakMedia, 2);
  // The text restarts its count on each page but the stored position does not: the third place of
  // the second page is stored as 14.
  List().SetCellText(Child(sword, "Icon position"), 1, "3. (Second page)");
  EXPECT_EQ(record->cButtonPosition, 14);
  EXPECT_EQ(sword->GetTextColor(0), kTypeRowChanged);
  // Reset on the weapon's row restores all its fields at once, here the range from 6.5 to 4 and
  // the media from 2 to 0, and updates the child rows as well.
  List().RunRowCommand(sword, kTypeListResetCommand);
  EXPECT_EQ(record->fRange, 4.0f);
  EXPECT_EQ(record->cBreakMedia, 0);
  EXPECT_STREQ(Child(sword, "Range")->GetText(1), "4");
  EXPECT_EQ(sword->GetTextColor(0), List().GetTextColorOfControl());
}

TEST_F(EntityTypePropertyListTest, DeleteOnLaunchSoundShowsNoSoundAndStoresZero) {
  SelectAllAndShow(kSwordsman);
  TLitem* sword = Weapon("Sword");
  SWeaponOverride* record = m_Global[kSwordsman].AttackShell->overrides.chain[0].get();
  m_Chooser.sound = 7;
  List().ChooseSound(Child(sword, "Launch sound"));
  EXPECT_EQ(record->dwLaunchSoundId, 7u);
  EXPECT_STREQ(Child(sword, "Launch sound")->GetText(1), "Sound 7");
  EXPECT_EQ(sword->GetTextColor(0), kTypeRowChanged);
  // On a sound row Delete stores 0 rather than removing the row. The weapon loses its red because
  // this equals its default again.
  List().DeleteKey(Child(sword, "Launch sound"));
  EXPECT_EQ(record->dwLaunchSoundId, 0u);
  EXPECT_STREQ(Child(sword, "Launch sound")->GetText(1), "No sound");
  EXPECT_EQ(sword->GetTextColor(0), List().GetTextColorOfControl());
}

TEST_F(EntityTypePropertyListTest, SpecialEffectsNestTheirFollowUpsOneLevelDeeper) {
  SelectAllAndShow(kSwordsman);
  TLitem* action = Child(Weapon("Fire bolt"), "Action");
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->m_nKind, kTypeRowAction);
  TLitem* first = Child(action, "Special");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ChildTexts(first), (std::vector<std::string>{"Location", "Relation", "Range", "Type", "Affected", "Action"}));
  EXPECT_STREQ(Child(first, "Location")->GetText(1), "Area");
  EXPECT_STREQ(Child(first, "Relation")->GetText(1), "Enemy");
  EXPECT_STREQ(Child(first, "Range")->GetText(1), "5");
  EXPECT_STREQ(Child(first, "Type")->GetText(1), "Fire");
  EXPECT_STREQ(Child(first, "Affected")->GetText(1), "Ground");
  TLitem* second = Child(Child(first, "Action"), "Special");
  ASSERT_NE(second, nullptr);
  // Each nested effect lies two levels below the one that holds it, since an "Action" row stands
  // between them.
  EXPECT_EQ(CTreeListCtrl::GetDepth(second), CTreeListCtrl::GetDepth(first) + 2);
  TLitem* damage = Child(Child(second, "Action"), "Damage");
  ASSERT_NE(damage, nullptr);
  EXPECT_EQ(CTreeListCtrl::GetDepth(damage), CTreeListCtrl::GetDepth(second) + 2);
  EXPECT_EQ(ChildTexts(damage), (std::vector<std::string>{"Type", "Amount"}));
  EXPECT_STREQ(Child(damage, "Amount")->GetText(1), "30");

  // An edited leaf value goes into the effect and colours the weapon.
  List().SetCellText(Child(damage, "Amount"), 1, "45");
  // The fire bolt is chain[2], behind the hidden weapon. The casts follow the rows checked above:
  // two special effects, the second holding the damage.
  auto* root = static_cast<CSpecialEffectKind*>(WeaponActionRoot(*m_Global[kSwordsman].AttackShell->overrides.chain[2]));
  auto* nested = static_cast<CSpecialEffectKind*>(root->m_pNested.get());
  // The fields are in the same order as the rows, so "Amount", the second row, is field 1.
  EXPECT_EQ(static_cast<CFieldEffectKind*>(nested->m_pNested.get())->m_aFields[1].fValue, 45.0f);
  EXPECT_EQ(Weapon("Fire bolt")->GetTextColor(0), kTypeRowChanged);
  List().SetCellText(Child(first, "Relation"), 1, "Self");
  // The text chosen from the list is stored as its number, here 4 for "Self".
  EXPECT_EQ(root->m_aFields[1].iValue, 4);
}

TEST_F(EntityTypePropertyListTest, AnArrayEffectListsItsElementsUnderItsName) {
  SelectAllAndShow(kMage);
  TLitem* array = Child(Child(Weapon("Staff"), "Action"), "Array");
  ASSERT_NE(array, nullptr);
  // Unlike a special effect, an array has no "Action" row in between: its elements are its direct
  // children, which is why they are fetched by position.
  EXPECT_EQ(ChildTexts(array), (std::vector<std::string>{"MP heal", "Damage"}));
  EXPECT_EQ(ChildTexts(array->GetChild(0)), (std::vector<std::string>{"Amount"}));
  EXPECT_STREQ(Child(array->GetChild(1), "Amount")->GetText(1), "12");
}

TEST_F(EntityTypePropertyListTest, AChainDeeperThanSixtyFourIsCutThere) {
  CSpellEffectKind* chain = MakeDamage(1.0f);
  // Wraps one damage effect in 80 specials, more than the list will follow.
  for (int i = 0; i < 80; ++i) chain = MakeSpecial(chain);
  // The action has to be in the record before the type is shown, because the rows are built from
  // it at that moment.
  SetAction(m_Global[kSwordsman], 0, chain);
  SelectAllAndShow(kSwordsman);
  TLitemArray effects;
  List().CollectByKind(Child(Weapon("Sword"), "Action"), effects, kTypeRowEffect);
  int specials = 0;
  // Only the specials are counted. The damage at the very bottom lies beyond the cut and gets no
  // row.
  for (int i = 0; i < effects.GetCount(); ++i) specials += std::strcmp(effects[i]->GetText(0), "Special") == 0;
  EXPECT_EQ(specials, kEffectRowMaxDepth);
}

TEST_F(EntityTypePropertyListTest, AnimationsAreAddedReplacedAndDeletedByPosition) {
  SelectAllAndShow(kSwordsman);
  SWeaponOverride* record = m_Global[kSwordsman].AttackShell->overrides.chain[0].get();
  TLitem* group = Child(Weapon("Sword"), "Animation");
  ASSERT_EQ(ChildTexts(group), (std::vector<std::string>{"..."}));
  // Two separate objects, since the record keeps pointers and the checks tell the animations apart
  // by address.
  SVisualItem first;
  SVisualItem second;
  m_Chooser.animation = &first;
  List().ChooseAnimation(group->GetChild(0));
  m_Chooser.animation = &second;
  List().ChooseAnimation(group->GetChild(0));
  // The "..." row stays first, so animation n of the record is child n + 1 of the group.
  EXPECT_EQ(record->items, (std::vector<const SVisualItem*>{&first, &second}));
  EXPECT_EQ(group->GetChildCount(), 3);
  // Replacing the first keeps its place.
  List().ChooseAnimation(group->GetChild(1));
  // The same animation may stand in the list twice, so deleting has to go by position: a search
  // for the pointer could not tell the two apart.
  EXPECT_EQ(record->items, (std::vector<const SVisualItem*>{&second, &second}));
  List().DeleteKey(group->GetChild(1));
  EXPECT_EQ(record->items, (std::vector<const SVisualItem*>{&second}));
  EXPECT_EQ(group->GetChildCount(), 2);
  // "..." is not deleted; a cancelled choice changes nothing.
  List().DeleteKey(group->GetChild(0));
  // A null answer plays the cancelled dialog.
  m_Chooser.animation = nullptr;
  List().ChooseAnimation(group->GetChild(1));
  EXPECT_EQ(record->items, (std::vector<const SVisualItem*>{&second}));
  EXPECT_EQ(group->GetChildCount(), 2);
}

TEST_F(EntityTypePropertyListTest, AnEntityTypeEffectValueIsChosenInTheSelector) {
  auto* morph = static_cast<CFieldEffectKind*>(CreateSpellEffectKind(10034));
  // An entity type is stored as a pair of index and unique id, so both are filled in here and both
  // are checked after the choice.
  morph->m_aFields[0].dwIndex = kPeasant;
  morph->m_aFields[0].dwUniqueId = 101;
  SetAction(m_Global[kSwordsman], 0, morph);
  SelectAllAndShow(kSwordsman);
  TLitem* unit = Child(Child(Child(Weapon("Sword"), "Action"), "Morph"), "Unit");
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->m_nKind, kTypeRowEntityType);
  // The row shows the group path as well as the name of the type.
  EXPECT_STREQ(unit->GetText(1), "Units\\Test\\Peasant");
  m_Chooser.type = kVeteran;
  // Opening this cell asks the chooser instead of creating an edit control, so there is no editor
  // to find and the count goes up by one.
  EXPECT_EQ(OpenEditor(unit), "(none)");
  EXPECT_EQ(m_Chooser.asked, 1);
  EXPECT_EQ(morph->m_aFields[0].dwUniqueId, 87u);
  EXPECT_EQ(morph->m_aFields[0].dwIndex, static_cast<DWORD>(kVeteran));
  EXPECT_STREQ(unit->GetText(1), "Units\\Test\\Veteran");
  EXPECT_EQ(Weapon("Sword")->GetTextColor(0), kTypeRowChanged);
}

// The keys reach the rows through the list's own key handler.
TEST_F(EntityTypePropertyListTest, DeleteAndSpaceKeysActOnTheSelectedRow) {
  SelectAllAndShow(kSwordsman);
  TLitem* sword = Weapon("Sword");
  // A row has to be visible before it can be selected, so the group is opened and the list
  // refreshed first.
  Row(kTypeRowWeapons)->m_bExpanded = 1;
  List().Refresh(true, false);
  List().SelectItem(sword, false);
  ASSERT_EQ(List().GetSelectedItem(), sword);
  // Sent as a window message, so the list's own key handling has to find the selected row. The
  // other tests call SpaceKey and DeleteKey directly.
  List().SendMessage(WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(sword->m_wImage, kCheckEmpty);
  List().SendMessage(WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(sword->m_wImage, kCheckTicked);
  TLitem* launch = Child(sword, "Launch sound");
  // Gives Delete something to clear. The default is 0 already, so the check would otherwise pass
  // without any effect of the key.
  m_Global[kSwordsman].AttackShell->overrides.chain[0]->dwLaunchSoundId = 9;
  sword->m_bExpanded = 1;
  List().Refresh(true, false);
  List().SelectItem(launch, false);
  List().SendMessage(WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(m_Global[kSwordsman].AttackShell->overrides.chain[0]->dwLaunchSoundId, 0u);
  EXPECT_STREQ(launch->GetText(1), "No sound");
}

UINT g_MenuChoice = 0;
int g_MenusShown = 0;
// Answers a popup menu with the command set beforehand, as if the user had picked it, and counts
// how often a menu came up.
UINT AnswerMenu(void*, HMENU, HWND, int, int) {
  ++g_MenusShown;
  return g_MenuChoice;
}

TEST_F(EntityTypePropertyListTest, ContextMenuResetsOnlyWithEveryPlayerSelected) {
  // These globals outlive a test, so they are set anew before use.
  g_MenusShown = 0;
  g_MenuChoice = kTypeListResetCommand;
  XxxSetMenuAnswerer(AnswerMenu, nullptr);
  Data().Select(0, true);
  List().ShowType(kSwordsman);
  // Moves the value away from its default of 1, so that a reset would be seen.
  m_Global[kSwordsman].bDwFlagsBit25 = 0;
  List().OnContextMenu(Row(kTypeRowForceLoadDynamic), 10, 10);
  // With a single player selected no menu comes up at all, so the value has to stay 0.
  EXPECT_EQ(g_MenusShown, 0);
  EXPECT_EQ(m_Global[kSwordsman].bDwFlagsBit25, 0);
  Data().SelectAll(true);
  List().RefreshAll();
  List().OnContextMenu(Row(kTypeRowForceLoadDynamic), 10, 10);
  EXPECT_EQ(g_MenusShown, 1);
  EXPECT_EQ(m_Global[kSwordsman].bDwFlagsBit25, 1);
  EXPECT_STREQ(Row(kTypeRowForceLoadDynamic)->GetText(1), "Yes");
  // A default weapon's "Change weapon" is disabled: choosing it is none.
  g_MenuChoice = kTypeListChangeWeaponCommand;
  m_Chooser.weapon = m_Weapons[3].get();
  // The answer names the "change weapon" command and the chooser has a weapon ready, so the count
  // of 0 comes from the disabled entry alone.
  List().OnContextMenu(Weapon("Sword"), 10, 10);
  EXPECT_EQ(m_Chooser.asked, 0);
  // The answerer is global too, and left in place it would answer the menus of later tests.
  XxxSetMenuAnswerer(nullptr, nullptr);
}

// The number editors keep to the ranges of their rows.
TEST_F(EntityTypePropertyListTest, NumberEditorsRefuseValuesOutsideTheirRange) {
  Data().Select(0, true);
  // The cases sit on both sides of a limit. The maximum accepts 1 to 10000, hit points and
  // experience start at 0, and experience goes up to the largest 32-bit signed number. The times
  // end at 5 here, below the fixed limit of the maximum.
  struct SCase {
    int type;
    int kind;
    const char* text;
    bool valid;
  } const cases[] = {
      {kForging, kTechMaxResearchTimes, "10000", true}, {kForging, kTechMaxResearchTimes, "10001", false},
      {kForging, kTechMaxResearchTimes, "1", true},     {kForging, kTechMaxResearchTimes, "0", false},
      {kForging, kTechResearchTimes, "5", true},        {kForging, kTechResearchTimes, "6", false},
      {kSwordsman, kTechMaxHp, "0", true},              {kSwordsman, kTechMaxHp, "-1", false},
      {kVeteran, kTechExperience, "2147483647", true},  {kVeteran, kTechExperience, "-1", false},
  };
  for (const SCase& c : cases) {
    List().ShowType(c.type);
    TLitem* item = Row(c.kind);
    const int row = List().GetRowOfItem(item);
    // OpenEditor would close the editor again, so it is created directly. These rows stand at the
    // top level and need no opening of parents.
    CWnd* editor = List().CreateEditor(row, 1, item, c.kind, 0);
    auto* edit = dynamic_cast<CTLInPlaceEdit*>(editor);
    ASSERT_NE(edit, nullptr) << c.kind;
    // CheckText only judges the text. Nothing is committed, so no case changes the record for the
    // next.
    EXPECT_EQ(edit->CheckText(c.text), c.valid) << c.kind << " " << c.text;
    // The handle is taken before Escape, because the editor object may be gone once its window
    // closes.
    HWND window = edit->GetSafeHwnd();
    ::SendMessageA(window, WM_CHAR, VK_ESCAPE, 0);
    if (::IsWindow(window)) ::DestroyWindow(window);
    List().SetEditing(false);
  }
}

}  // namespace

TEST_F(EntityTypePropertyListTest, NumberRowsShowTheValuesAsPrintfGeneralFormat) {
  // Whole numbers below a million take the short path; the rest, -0 among
  // them, are formatted by the C library; both must read as "%g" does.
  struct SCase {
    float value;
    const char* text;
  };
  // "%g" keeps six significant digits: 123456.7 rounds to "123457", and 1000000 needs an exponent
  // and becomes "1e+06" while 999999 is still written out.
  const SCase cases[] = {
      {0.0f, "0"},         {-0.0f, "-0"},          {26.0f, "26"},         {-3.0f, "-3"},
      {999999.0f, "999999"}, {1000000.0f, "1e+06"}, {-999999.0f, "-999999"}, {6.5f, "6.5"},
      {123456.7f, "123457"}, {1.5e-7f, "1.5e-07"}, {16777216.0f, "1.67772e+07"},
  };
  SWeaponOverride* record = m_Global[kSwordsman].AttackShell->overrides.chain[0].get();
  for (const SCase& c : cases) {
    record->fRange = c.value;
    // The value was written past the list, so the type is shown again to build the row from it.
    SelectAllAndShow(kSwordsman);
    TLitem* range = Child(Weapon("Sword"), "Range");
    ASSERT_NE(range, nullptr);
    EXPECT_STREQ(range->GetText(1), c.text) << c.value;
  }
  // The per-player rows and their default text.
  for (int slot = 0; slot < kTechTreeSlotCount; ++slot) Data().SetTypeValue(slot, kSwordsman, kTechMaxHp, 1000000.0f);
  // The global record supplies the default text while the players' own records supply the value,
  // so the two can be given different numbers here.
  m_Global[kSwordsman].fP.MaxHp = 250.0f;
  SelectAllAndShow(kSwordsman);
  EXPECT_STREQ(Row(kTechMaxHp)->GetText(1), "1e+06");
  EXPECT_STREQ(Row(kTechMaxHp)->m_ToolTip, "default value: 250");
}

TEST_F(EntityTypePropertyListTest, ShowingATypeAgainGivesTheSameRows) {
  // The second showing is made of the first one's freed rows.
  SelectAllAndShow(kSwordsman);
  // One line for each row holds its texts, info text, kind, picture, open state, colour and number
  // of children, so anything a reused row kept from before shows up as a difference.
  auto texts = [&]() {
    std::vector<std::string> all;
    TLitemArray items;
    List().CollectSubtree(List().GetRoot(), items);
    for (TLitem* item : items)
      all.push_back(std::string(item->GetText(0).GetString()) + "|" + item->GetText(1).GetString() + "|" +
                    item->m_ToolTip.GetString() + "|" + std::to_string(item->m_nKind) + "|" +
                    std::to_string(item->m_wImage) + "|" + std::to_string(item->m_bExpanded) + "|" +
                    std::to_string(item->GetTextColor(0)) + "|" + std::to_string(item->GetChildCount()));
    return all;
  };
  const std::vector<std::string> first = texts();
  const int count = List().GetItemCountTotal();
  // Guards the comparison: two empty lists would be equal as well.
  ASSERT_GT(count, 20);
  List().ShowType(kSwordsman);
  EXPECT_EQ(List().GetItemCountTotal(), count);
  EXPECT_EQ(texts(), first);
}
