// The sound editor's two lists on the headless records over a small sound
// table: the folders of the sound list, a new custom sound with the new
// descriptor's settings, renaming and deleting, and the property list's
// dependent rows, limits, sample entries and colours.
#include "editor/dialogs/SoundEditorDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/controls/tests/TreeListTestFixture.h"
#include "editor/dialogs/SoundPickers.h"
#include "editor/shell/EditorCommands.h"
#include "editor/tools/PropertyChanges.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32TestInput.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "gamedata/sounds/SoundEventTable.h"
#include "editor/triggereditor/TriggerEditorData.h"

namespace edsoundeditor {

// Builds a descriptor whose samples are numbered from 500 and named from "take 1", so two samples
// have the ids 500 and 501. With 0 samples it has no entries at all.
SoundDesc Desc(const char* group, const char* name, int samples) {
  SoundDesc desc;
  desc.pszGroup = group;
  desc.pszName = name;
  for (int i = 0; i < samples; ++i) {
    SSoundItem item;
    item.dwUniqueId = static_cast<DWORD>(500 + i);
    item.strDisplayName = ("take " + std::to_string(i + 1)).c_str();
    desc.AppendSound(item);
  }
  return desc;
}

// The subtree's texts: each item's text, its children in brackets.
std::string Tree(const TLitem* item) {
  std::string text;
  for (int i = 0; i < item->GetChildCount(); ++i) {
    const TLitem* child = item->GetChild(i);
    if (!text.empty()) text += " ";
    text += child->GetText(0).Str();
    // Brackets depend on there being children, not on their text, so a folder whose one child has
    // an empty name prints as "a[]".
    if (child->HasChildren()) text += "[" + Tree(child) + "]";
  }
  return text;
}

// The text the property list shows for a yes/no value, taken from the cell formatter itself so
// that the tests need not spell it out.
std::string Flag(bool set) {
  CString text;
  const BYTE value = set ? 1 : 0;
  FormatCellValue(&value, 1, text);
  return text.Str();
}

// Joins a sound list and a property list over one table without the dialog around them. The tests
// commit values on rows directly and then read both the descriptor and the shown text.
class SoundEditorTest : public treelisttest::TreeListFixture {
 public:
  using TreeListFixture::RowY;

 protected:
  void SetUp() override {
    TreeListFixture::SetUp();
    // The order matters: the tests address Plain, One, Two and Three by the indexes 0 to 3.
    events.Add(Desc("", "Plain", 1));
    events.Add(Desc("A\\B", "One", 2));
    events.Add(Desc("A\\B", "Two", 0));
    events.Add(Desc("A", "Three", 1));
    table.InitFromGameData(nullptr);
    ASSERT_TRUE(tree.Create(WS_VISIBLE, CRect(0, 0, 150, 300), &m_parent, 1983));
    ASSERT_TRUE(properties.Create(WS_VISIBLE, CRect(160, 0, 400, 300), &m_parent, 1984));
    // Each list holds a pointer to the other: selecting or adding a sound shows its properties,
    // and a committed property colours the sound's row.
    tree.m_pProperties = &properties;
    properties.m_pTree = &tree;
    tree.Fill(&table);
    properties.Setup();
    // Stands in for the sample picker. It notes the id of the entry it was offered, or 0xFFFFFFFF
    // when there was none, and answers with next. An id of 0 in next plays a cancelled choice.
    properties.chooseSample = [this](const SSoundItem* entry, SSoundItem* out) {
      offered.push_back(entry != nullptr ? entry->dwUniqueId : 0xFFFFFFFFu);
      if (next.dwUniqueId == 0) return false;
      *out = next;
      return true;
    };
  }
  void TearDown() override {
    // The lists go before the base class's TearDown, and the handles are checked because a failed
    // assertion in SetUp can leave a list uncreated.
    if (properties.GetSafeHwnd() != nullptr) properties.DestroyWindow();
    if (tree.GetSafeHwnd() != nullptr) tree.DestroyWindow();
    TreeListFixture::TearDown();
  }
  TLitem* Row(int id) { return properties.FindRow(id); }
  // The row's value column, or "(none)" if the row does not exist, so a dropped row cannot be
  // mistaken for an empty value.
  std::string Value(int id) {
    TLitem* row = Row(id);
    return row != nullptr ? row->GetText(1).Str() : "(none)";
  }
  // Includes the closing "..." row, so a sound without samples gives one value and a missing
  // Sounds row gives none.
  std::vector<std::string> SampleValues() {
    std::vector<std::string> values;
    TLitem* sounds = Row(kSoundPropSounds);
    for (int i = 0; sounds != nullptr && i < sounds->GetChildCount(); ++i)
      values.push_back(sounds->GetChild(i)->GetText(1).Str());
    return values;
  }
  // Shows the sound straight in the property list, without selecting its row in the tree.
  SoundDesc* Show(int index) {
    SoundDesc* sound = table.GetByIndex(index);
    properties.ShowSound(sound);
    return sound;
  }

  // Declared before table, which keeps its address: members are built in this order and destroyed
  // in reverse, so events outlives table.
  CSoundEventTable events;
  CSoundDescTable table{&events};
  CSoundTreeCtrl tree;
  CSoundPropertyCtrl properties;
  SSoundItem next;
  std::vector<DWORD> offered;
};

TEST_F(SoundEditorTest, GroupsBecomeFoldersOnceAndAnEmptyGroupLiesUnderBuiltIn) {
  // Plain has no group and lies directly under "Built in". One and Two share a single B, and Three
  // joins the A that One's path created.
  EXPECT_EQ(Tree(tree.GetRoot()), "Built in[Plain A[B[One Two] Three]] Custom");
  TLitem* a = tree.m_pBuiltIn->GetChild(1);
  EXPECT_EQ(a->m_nKind, kSoundRowFolder);
  // Asking for an existing path returns the folder already there.
  EXPECT_EQ(tree.FindOrAddFolderPath(tree.m_pBuiltIn, "A\\B"), a->GetChild(0));
  // Case matters, and a trailing backslash is a level of its own.
  TLitem* lower = tree.FindOrAddFolderPath(tree.m_pBuiltIn, "a\\");
  // "a\" makes a new folder beside "A" and, below it, a child with an empty name. That child is
  // the item returned, which is why its parent's text is "a".
  EXPECT_EQ(Tree(tree.m_pBuiltIn), "Plain A[B[One Two] Three] a[]");
  EXPECT_EQ(lower->m_pParent->GetText(0).Str(), "a");
}

TEST_F(SoundEditorTest, ANewSoundHasTheNewDescriptorsSettingsAndCanBeRenamedAndDeleted) {
  SoundDesc* sound = tree.AddSound();
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(Tree(tree.m_pCustom), "Unnamed sound");
  // Adding a sound also shows it in the property list.
  EXPECT_EQ(properties.m_pSound, sound);
  EXPECT_FLOAT_EQ(sound->fVolume, 0.92f);
  EXPECT_EQ(Value(kSoundPropFadeIn), "0");
  EXPECT_EQ(Value(kSoundPropFadeOut), "300");
  EXPECT_EQ(Value(kSoundPropChannelType), "General (3d)");
  EXPECT_FLOAT_EQ(sound->fMinDistance, 1400.0f);
  EXPECT_FLOAT_EQ(sound->fMaxDistance, 10000.0f);
  EXPECT_FLOAT_EQ(sound->fCutoffDistance, 2000.0f);
  EXPECT_EQ(Value(kSoundPropLoop), Flag(false));
  // The row depends on Loop, which is off in a new sound.
  EXPECT_EQ(Value(kSoundPropLoopDependOnTime), "(none)");
  EXPECT_EQ(Value(kSoundPropMute), Flag(false));
  EXPECT_EQ(SampleValues(), (std::vector<std::string>{"..."}));

  TLitem* row = tree.m_pCustom->GetChild(0);
  // Renaming goes through the cell, as an edit in the list would, and must reach the descriptor as
  // well as the row.
  tree.SetCellText(row, 0, "Boom");
  EXPECT_STREQ(sound->pszName.GetText(), "Boom");
  EXPECT_EQ(row->GetText(0).Str(), "Boom");
  // Counted with the new sound included, so both checks below expect one less.
  const int before = table.GetCount();
  EXPECT_TRUE(tree.DeleteSound(row));
  EXPECT_EQ(table.GetCount(), before - 1);
  EXPECT_EQ(Tree(tree.m_pCustom), "");
  // The property list has to let go of a deleted sound, or it would keep pointing at a descriptor
  // no longer in the table.
  EXPECT_EQ(properties.m_pSound, nullptr);
  // Built-in sounds are not deleted.
  TLitem* plain = tree.m_pBuiltIn->GetChild(0);
  EXPECT_FALSE(tree.DeleteSound(plain));
  EXPECT_EQ(table.GetCount(), before - 1);
}

TEST_F(SoundEditorTest, A2dTypeDropsTheDistancesAndPutsTheirDefaultsBack) {
  SoundDesc* sound = Show(0);
  // Moves the distance and the mute flag off their defaults, so that the reset by the 2d type can
  // be seen.
  ASSERT_TRUE(properties.CommitValue(Row(kSoundPropMinDistance), "500"));
  ASSERT_TRUE(properties.CommitValue(Row(kSoundPropMute), Flag(true).c_str()));
  EXPECT_FLOAT_EQ(sound->fMinDistance, 500.0f);
  ASSERT_TRUE(properties.CommitValue(Row(kSoundPropChannelType), "UI (2d)"));
  EXPECT_EQ(sound->ChannelType, 1u);
  EXPECT_EQ(Row(kSoundPropMinDistance), nullptr);
  EXPECT_EQ(Row(kSoundPropMute), nullptr);
  EXPECT_FLOAT_EQ(sound->fMinDistance, 1400.0f);
  EXPECT_FLOAT_EQ(sound->fMaxDistance, 10000.0f);
  EXPECT_FLOAT_EQ(sound->fCutoffDistance, 2000.0f);
  EXPECT_FALSE(sound->bMuteAtMaxDistance);
  ASSERT_TRUE(properties.CommitValue(Row(kSoundPropChannelType), "Combat (3d)"));
  EXPECT_EQ(sound->ChannelType, 4u);
  // The row comes back with a 3d type but shows the default 1400, not the 500 entered earlier.
  ASSERT_NE(Row(kSoundPropMinDistance), nullptr);
  CString shown;
  const float min = 1400.0f;
  // The expected text comes from the same formatter as the cell, so the test does not depend on
  // how many decimals it writes.
  FormatCellValue(&min, 10, shown);
  EXPECT_EQ(Value(kSoundPropMinDistance), shown.Str());
  // A name that is not among the channel types is refused and the current type stays.
  EXPECT_FALSE(properties.CommitValue(Row(kSoundPropChannelType), "Stereo (2d)"));
  EXPECT_EQ(sound->ChannelType, 4u);
}

TEST_F(SoundEditorTest, AmbientSetsBothLoopsAndClearingLoopDropsItsDependentRow) {
  SoundDesc* sound = Show(0);
  ASSERT_TRUE(properties.CommitValue(Row(kSoundPropChannelType), "Ambient (3d)"));
  EXPECT_TRUE(sound->bLoop);
  EXPECT_TRUE(sound->bLoopDependOnTime);
  EXPECT_EQ(Value(kSoundPropLoop), Flag(true));
  EXPECT_EQ(Value(kSoundPropLoopDependOnTime), Flag(true));
  // The Loop change adds a row to the list, and the selection must still be on the row that was
  // edited.
  EXPECT_EQ(properties.GetSelectedItem(), Row(kSoundPropChannelType));
  ASSERT_TRUE(properties.CommitValue(Row(kSoundPropLoop), Flag(false).c_str()));
  EXPECT_FALSE(sound->bLoop);
  EXPECT_FALSE(sound->bLoopDependOnTime);
  EXPECT_EQ(Row(kSoundPropLoopDependOnTime), nullptr);
  ASSERT_TRUE(properties.CommitValue(Row(kSoundPropLoop), Flag(true).c_str()));
  // Turning Loop on by hand brings the dependent row back switched off; the value that Ambient had
  // set is not remembered.
  EXPECT_EQ(Value(kSoundPropLoopDependOnTime), Flag(false));
}

TEST_F(SoundEditorTest, FadesAndVolumeAreRefusedPastTheirLimits) {
  SoundDesc* sound = Show(0);
  const struct {
    int row;
    const char* text;
    bool accepted;
  } cases[] = {
      {kSoundPropFadeIn, "100000", true},  {kSoundPropFadeIn, "100001", false},
      {kSoundPropFadeIn, "200000", false}, {kSoundPropFadeOut, "0", true},
      {kSoundPropVolume, "1", true},       {kSoundPropVolume, "1.5", false},
      {kSoundPropVolume, "-0.1", false},   {kSoundPropMaxDistance, "5000", true},
      {kSoundPropMaxDistance, "10000", true}, {kSoundPropMaxDistance, "10001", false},
      {kSoundPropCutoffDistance, "1", true}, {kSoundPropCutoffDistance, "0.5", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Taken anew for each case, because a refused value must leave what the earlier cases set, not
    // the defaults.
    const SoundDesc before = *sound;
    EXPECT_EQ(properties.CommitValue(Row(c.row), c.text), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(sound->dwFadeIn, before.dwFadeIn);
      EXPECT_EQ(sound->dwFadeOut, before.dwFadeOut);
      EXPECT_FLOAT_EQ(sound->fVolume, before.fVolume);
      EXPECT_FLOAT_EQ(sound->fMaxDistance, before.fMaxDistance);
      EXPECT_FLOAT_EQ(sound->fCutoffDistance, before.fCutoffDistance);
    }
  }
  EXPECT_EQ(sound->dwFadeIn, 100000u);
  EXPECT_FLOAT_EQ(sound->fVolume, 1.0f);
  EXPECT_FLOAT_EQ(sound->fMaxDistance, 10000.0f);
}

TEST_F(SoundEditorTest, AValueThatIsNoNumberIsRefusedAndChangesNothing) {
  SoundDesc* sound = Show(0);
  // Values other than 0 and the defaults, so that a refused text which still wrote something would
  // show.
  ASSERT_TRUE(properties.CommitValue(Row(kSoundPropFadeIn), "250"));
  ASSERT_TRUE(properties.CommitValue(Row(kSoundPropVolume), "0.5"));
  // 0 is a valid fade-out, so a text read as 0 would pass the range check. The refusal has to come
  // from reading the text.
  for (int row : {kSoundPropFadeIn, kSoundPropFadeOut, kSoundPropVolume, kSoundPropMaxDistance}) {
    for (const char* text : {"many", "", "-"}) {
      SCOPED_TRACE(std::to_string(row) + " '" + text + "'");
      const std::string shown = Value(row);
      EXPECT_FALSE(properties.CommitValue(Row(row), text));
      EXPECT_EQ(Value(row), shown);
    }
  }
  EXPECT_EQ(sound->dwFadeIn, 250u);
  EXPECT_EQ(sound->dwFadeOut, 300u);
  EXPECT_FLOAT_EQ(sound->fVolume, 0.5f);
  EXPECT_FLOAT_EQ(sound->fMaxDistance, 10000.0f);
}

TEST_F(SoundEditorTest, ASampleOnTheNewRowAddsAnEntryAndDeletingAnEntryRemovesExactlyIt) {
  SoundDesc* sound = Show(1);  // "One" with two takes
  // The "..." row closes the list and is where a new sample is added.
  EXPECT_EQ(SampleValues(), (std::vector<std::string>{"take 1", "take 2", "..."}));
  next.dwUniqueId = 900;
  next.iSoundIndex = "cs\\Boom.ogg";
  next.strDisplayName = "Boom.ogg";
  TLitem* sounds = Row(kSoundPropSounds);
  // Child 2 is the "..." row, since the two takes are children 0 and 1.
  ASSERT_TRUE(properties.ChooseSample(sounds->GetChild(2)));
  EXPECT_EQ(SampleValues(), (std::vector<std::string>{"take 1", "take 2", "Boom.ogg", "..."}));
  ASSERT_EQ(sound->sounds.GetCount(), 3);
  EXPECT_EQ(sound->sounds[2].dwUniqueId, 900u);
  EXPECT_STREQ(sound->sounds[2].iSoundIndex.GetText(), "cs\\Boom.ogg");
  // Replacing an entry offers it; a cancelled choice changes nothing.
  next.dwUniqueId = 0;
  EXPECT_FALSE(properties.ChooseSample(sounds->GetChild(0)));
  // The first choice came from the "..." row and offered no entry; the second offered take 1,
  // whose id is 500.
  EXPECT_EQ(offered, (std::vector<DWORD>{0xFFFFFFFFu, 500u}));
  EXPECT_FALSE(properties.IsEditing());

  // Child 1 is "take 2" with id 501, so 500 and 900 must remain, in that order.
  properties.SelectItem(sounds->GetChild(1), false);
  ASSERT_TRUE(properties.DeleteSelectedEntry());
  EXPECT_EQ(SampleValues(), (std::vector<std::string>{"take 1", "Boom.ogg", "..."}));
  ASSERT_EQ(sound->sounds.GetCount(), 2);
  EXPECT_EQ(sound->sounds[0].dwUniqueId, 500u);
  EXPECT_EQ(sound->sounds[1].dwUniqueId, 900u);
  // The selected row is gone after the delete, so the selection moves up to the Sounds row.
  EXPECT_EQ(properties.GetSelectedItem(), Row(kSoundPropSounds));
  // The "..." row is not an entry.
  properties.SelectItem(sounds->GetChild(2), false);
  EXPECT_FALSE(properties.DeleteSelectedEntry());
  EXPECT_EQ(sound->sounds.GetCount(), 2);
}

TEST_F(SoundEditorTest, ResetBringsTheNormalColoursBack) {
  SoundDesc* sound = Show(0);
  TLitem* row = tree.RowOfSound(sound);
  ASSERT_NE(row, nullptr);
  // Read before any change, as the colour that the reset has to restore.
  const COLORREF normal = row->GetTextColor(0);
  ASSERT_TRUE(properties.CommitValue(Row(kSoundPropFadeOut), "1000"));
  EXPECT_EQ(row->GetTextColor(0), kSoundModifiedColour);
  EXPECT_EQ(Row(kSoundPropFadeOut)->GetTextColor(0), kSoundModifiedColour);
  // Just the changed property is coloured, not its neighbours.
  EXPECT_NE(Row(kSoundPropFadeIn)->GetTextColor(0), kSoundModifiedColour);
  tree.ResetSound(row);
  // The edit changed the table's descriptor and left the one in events alone, which makes it the
  // value to return to.
  EXPECT_EQ(sound->dwFadeOut, events.GetAt(0)->dwFadeOut);
  EXPECT_FALSE(sound->IsModified());
  EXPECT_EQ(row->GetTextColor(0), normal);
  EXPECT_EQ(Row(kSoundPropFadeOut)->GetTextColor(0), normal);
}

TEST_F(SoundEditorTest, RenamesAndDeletesCarryIntoTheTriggerTexts) {
  TriggerEditorData data;
  ASSERT_EQ(data.SetCommandCatalogueText(""), 0);
  // The trigger data is reached through a global pointer. It is put back before data goes out of
  // scope, and the texts are copied into strings first.
  TriggerEditorData* const previous = g_pTriggerEditorData;
  g_pTriggerEditorData = &data;
  // "A\Threes" begins with the renamed sound's path and must stay as it is, which shows that whole
  // names are matched.
  data.GetDialog()->scenario = "PlaySound3D A\\Three 1\nPlaySound3D A\\Threes 1\n";
  TLitem* three = tree.RowOfSound(table.GetByIndex(3));
  ASSERT_NE(three, nullptr);
  // The blank becomes an underscore in the trigger text, and the group is kept: "A\Three" turns
  // into "A\Big_Gong".
  tree.SetCellText(three, 0, "Big Gong");
  const std::string renamed = data.GetDialog()->scenario.GetText();
  SoundDesc* mine = tree.AddSound();
  tree.SetCellText(tree.RowOfSound(mine), 0, "My Sound");
  data.GetDialog()->scenario = "PlaySound My_Sound 1\n";
  ASSERT_TRUE(tree.DeleteSound(tree.RowOfSound(mine)));
  const std::string deleted = data.GetDialog()->scenario.GetText();
  g_pTriggerEditorData = previous;
  EXPECT_EQ(renamed, "PlaySound3D A\\Big_Gong 1\nPlaySound3D A\\Threes 1\n");
  // After the delete, SOUNDLIST takes the place of the sound's name and the rest of the line is
  // untouched.
  EXPECT_EQ(deleted, "PlaySound SOUNDLIST 1\n");
}

// The items of each tracked menu ("Reset(grey) Rename"), and the command
// the user picks.
std::vector<std::string> g_Menus;
// The command id AnswerMenu returns; 0 plays a menu closed without a choice.
UINT g_MenuPick = 0;
// Plays the user on a popup menu: it records the item texts, marking greyed ones, and returns
// g_MenuPick as the chosen command.
UINT AnswerMenu(void*, HMENU menu, HWND, int, int) {
  std::string items;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[64] = "";
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof(text), MF_BYPOSITION);
    if (!items.empty()) items += " ";
    items += text;
    if ((GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED) != 0) items += "(grey)";
  }
  g_Menus.push_back(items);
  return g_MenuPick;
}

TEST_F(SoundEditorTest, TheMenusOfferWhatApplies) {
  g_Menus.clear();
  XxxSetMenuAnswerer(&AnswerMenu, nullptr);
  XxxSetMenuLogger([](void*, LPCSTR) {}, nullptr);
  TLitem* plain = tree.m_pBuiltIn->GetChild(0);
  g_MenuPick = 0;
  tree.OnContextMenu(plain, 10, 10);
  tree.OnContextMenu(tree.m_pBuiltIn->GetChild(1), 10, 10);  // a folder: no menu
  // From here the menu answers with Add, so opening it on the Custom folder creates the sound used
  // below.
  g_MenuPick = kSoundMenuAdd;
  tree.OnContextMenu(tree.m_pCustom, 10, 10);
  ASSERT_EQ(tree.m_pCustom->GetChildCount(), 1);
  TLitem* mine = tree.m_pCustom->GetChild(0);
  g_MenuPick = 0;
  tree.OnContextMenu(mine, 10, 10);
  properties.ShowSound(static_cast<SoundDesc*>(plain->m_pValue));
  // Reset is greyed for an unchanged sound, so Plain has to be modified before the last menu.
  ASSERT_TRUE(properties.CommitValue(Row(kSoundPropFadeIn), "50"));
  g_MenuPick = kSoundMenuReset;
  tree.OnContextMenu(plain, 10, 10);
  XxxSetMenuAnswerer(nullptr, nullptr);
  XxxSetMenuLogger(nullptr, nullptr);
  // Five calls give four menus, as the folder opens none. Rename is open to the custom sound
  // alone, and Reset to the modified one.
  EXPECT_EQ(g_Menus, (std::vector<std::string>{"Reset(grey) Rename(grey)", "Add", "Reset(grey) Rename",
                                               "Reset Rename(grey)"}));
  EXPECT_STREQ(mine->GetText(0).GetString(), "Unnamed sound");
  EXPECT_FALSE(static_cast<SoundDesc*>(plain->m_pValue)->IsModified());
}

// The hook is a plain function, so the running dialog, the text it gathers and its call count are
// kept in globals that the test resets.
CSoundEditorDlg* g_pRunning = nullptr;
std::string g_Seen;
int g_Step = 0;
// Works over two calls. The first finds g_Step at 0, notes the caption and the tree, and clicks a
// row. The second raises g_Step to 2, notes the sound now shown and posts OK. Later calls do
// nothing, so OK is posted once.
void LookAndClose(void*) {
  if (g_pRunning == nullptr || XxxRunningModalDialog() == nullptr) return;
  if (g_Step++ == 0) {
    char caption[64] = "";
    GetWindowTextA(XxxRunningModalDialog(), caption, sizeof(caption));
    g_Seen = std::string(caption) + ": " + Tree(g_pRunning->m_Tree.GetRoot());
    // A click on the second row ("Plain").
    XxxTestClick(g_pRunning->m_Tree.GetSafeHwnd(), 30, SoundEditorTest::RowY(1));
    // Returning here lets the dialog handle the click before the property list is read.
    return;
  }
  if (g_Step != 2) return;
  const SoundDesc* shown = g_pRunning->m_Properties.m_pSound;
  g_Seen += shown != nullptr ? " / shows " + std::string(shown->pszName.GetText()) : " / shows nothing";
  PostMessageA(XxxRunningModalDialog(), WM_COMMAND, IDOK, 0);
}

TEST_F(SoundEditorTest, TheDialogFillsItsListsFromTheEditorsTableAndSelectingShowsTheSound) {
  // The dialog takes its tables from here, so they are set before it opens and cleared afterwards,
  // as they belong to the fixture.
  SetSoundDialogTables(&table, &events);
  CSoundEditorDlg dialog;
  g_pRunning = &dialog;
  g_Seen.clear();
  g_Step = 0;
  XxxSetPumpHook(&LookAndClose, nullptr);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  XxxSetPumpHook(nullptr, nullptr);
  g_pRunning = nullptr;
  SetSoundDialogTables(nullptr, nullptr);
  EXPECT_EQ(g_Seen, "Sound editor: Built in[Plain A[B[One Two] Three]] Custom / shows Plain");
}

// The menu's command with no sheets of a test's own: the editor's dialog
// comes up modal over the editor's table and Cancel closes it.
std::string g_Opened;
// Looks at the dialog on the first call that finds one. The text it stores then keeps later calls
// from posting Cancel again.
void SeeAndCancel(void*) {
  const HWND dialog = XxxRunningModalDialog();
  if (dialog == nullptr || !g_Opened.empty()) return;
  char caption[64] = "";
  GetWindowTextA(dialog, caption, sizeof(caption));
  // Looked up by control id, which shows that the dialog was created with its list and not just
  // with its caption.
  const HWND list = GetDlgItem(dialog, kSoundEditorTree);
  g_Opened = std::string(caption) + (list != nullptr ? " with its sound list" : " without a sound list");
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}

TEST_F(SoundEditorTest, TheSoundEditorCommandOpensTheDialog) {
  SetPropertySheets(nullptr);
  SetSoundDialogTables(&table, &events);
  g_Opened.clear();
  XxxSetPumpHook(&SeeAndCancel, nullptr);
  // Returns once the modal dialog has closed, which the hook brings about, so the hook must be set
  // before the command runs.
  EditorCommandTargets().RunCommand(kSoundEditorCommand);
  XxxSetPumpHook(nullptr, nullptr);
  SetSoundDialogTables(nullptr, nullptr);
  // g_Opened would still be empty if the command had opened no dialog.
  EXPECT_EQ(g_Opened, "Sound editor with its sound list");
  EXPECT_EQ(XxxRunningModalDialog(), nullptr);
}

}  // namespace edsoundeditor
