// The trigger editor dialog run modally on the headless records, a pump
// hook playing the designer: the layout table, Cancel after a pick and a
// reopening, find in two passes, the renewal of unit references, the group
// tabs, the line checks on OK and a round trip through OK.
#include "editor/dialogs/TriggerEditorDlg.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "editor/controls/InlineValueEditors.h"
#include "editor/controls/TreeDragDrop.h"
#include "editor/controls/TriggerSharedEditing.h"
#include "editor/controls/TriggerTreeMenus.h"
#include "editor/dialogs/TextEditorDlg.h"
#include "editor/dialogs/tests/DialogTestSupport.h"
#include "editor/triggereditor/TriggerEditorSettings.h"
#include "platform/tests/TempFolderEnvironment.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32TabControl.h"

namespace triggereditordlgtest {

// The texts of the message boxes shown, in order. The list of types below is filled in step with
// it, so the same index in both means the same box.
std::vector<std::string> g_TrigDlgBoxes;
std::vector<UINT> g_TrigDlgBoxTypes;
// Answers every box with IDOK without opening a window, which would hold up the modal run. Text
// and type are recorded together, since the tests also check the icon and button flags.
int AnswerTrigDlgBox(void*, HWND, LPCSTR text, LPCSTR, UINT type) {
  g_TrigDlgBoxes.emplace_back(text);
  g_TrigDlgBoxTypes.push_back(type);
  return IDOK;
}

int g_TrigDlgMenus = 0;
// Counts the menus in place of showing them. The answer 0 chooses no entry, so a right click in a
// test leaves the group names as they are.
int TrackTrigDlgMenu(CFpmMenu&, int, int) {
  ++g_TrigDlgMenus;
  return 0;
}

// One unit on an imagined map. The type is written with a blank, "Foot Soldier", whereas a
// reference in a trigger line writes it with an underscore, "Foot_Soldier".
struct STrigDlgEntity {
  DWORD id;
  const char* type;
  int x;
  int y;
};
std::vector<STrigDlgEntity> g_TrigDlgEntities;
// Looks the unit up by its number alone. The outputs are written on a hit and left untouched
// otherwise; the answer false is what makes a reference turn into the placeholder.
bool FindTrigDlgEntity(DWORD id, std::string* type, int* x, int* y) {
  for (const STrigDlgEntity& e : g_TrigDlgEntities) {
    if (e.id != id) continue;
    *type = e.type;
    *x = e.x;
    *y = e.y;
    return true;
  }
  return false;
}

// Each stored line as it reads: the texts stay as the tests wrote them.
int TrigDlgConvertAsWritten(CXxxString& output, const NamedText& catalogue, const NamedText& reader,
                            const NamedText& word, int& position, int mode) {
  return TriggerConvertWordAsWritten(output, catalogue, reader, word, position, mode);
}

// One complete trigger in the stored form: a condition block, then an action block, every line
// ended by a line feed. Tests compare it literally with the beginning of the saved text, so a
// changed blank here breaks them.
const char kTrigDlgIntro[] =
    "trigger_start Trigger: \"Intro\"\n"
    "condition_start AND \"Condition\"\n"
    "(GameTime) >= 5\n"
    "condition_end AND \"Condition\"\n"
    "action_start \"Action\"\n"
    "Delay 4\n"
    "action_end \"Action\"\n"
    "trigger_end Trigger: \"Intro\"\n";

// Wraps triggers in the two nested folders of a stored group: the outer one carries the group's
// name, the inner one is called ScenarioTriggers. The triggers passed in must end with a line
// feed, or the closing folder line would join the last one.
std::string TrigDlgGroup(const std::string& name, const std::string& triggers) {
  return "FOLDER_START " + name + "\nfolder_start ScenarioTriggers\n" + triggers + "folder_end ScenarioTriggers\nFOLDER_END " +
         name + "\n";
}

// A trigger with one action and no condition block. The action comes without a line feed, which is
// added here: "A" and "Delay 1" give five lines with "Delay 1" in the middle.
std::string TrigDlgTrigger(const std::string& name, const std::string& action) {
  return "trigger_start Trigger: \"" + name + "\"\naction_start \"Action\"\n" + action +
         "\naction_end \"Action\"\ntrigger_end Trigger: \"" + name + "\"\n";
}

// Gives each test its own editor data, settings folder and set of hooks. The hooks are
// process-wide function pointers that write to the globals above, so SetUp empties those globals
// before a dialog can run.
class TriggerEditorDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    environment_.Start("vorna-trgdlg", {"XDG_CONFIG_HOME", "HOME"});
    setenv("XDG_CONFIG_HOME", (environment_.Folder() + "/config").c_str(), 1);
    setenv("HOME", environment_.Folder().c_str(), 1);
    // The settings are reset once the variables point to the temporary folder, so that a test
    // starts without a stored place, size or splitter share.
    TriggerEditorSettings::ResetSettingsKey();
    g_TrigDlgBoxes.clear();
    g_TrigDlgBoxTypes.clear();
    g_TrigDlgMenus = 0;
    g_TrigDlgEntities.clear();
    XxxSetMessageBoxAnswerer(&AnswerTrigDlgBox, nullptr);
    SetTriggerTreeMenuTracker(&TrackTrigDlgMenu);
    SetTriggerEntityLookup(&FindTrigDlgEntity);
    SetTriggerConvertWord(&TrigDlgConvertAsWritten);
    previous_ = g_pTriggerEditorData;
    g_pTriggerEditorData = &data;
    // Knows just three actions. MoveTo, Select and Kill, which some tests use, are not listed, and
    // their lines must still pass through the dialog unchanged.
    data.SetCommandCatalogueText("ACTION\nDelay DWORD\nWriteText TEXT\nWriteLanguageText LANGUAGETEXT\n");
  }
  // Undoes SetUp while the data still exists: the hooks go first, then the global pointer, and at
  // last the settings and the environment, whose folder the settings were using.
  void TearDown() override {
    dialogtest::SUserSteps::Remove();
    SetTriggerConvertWord(nullptr);
    SetTriggerEntityLookup(nullptr);
    SetTriggerTreeMenuTracker(nullptr);
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    g_pTriggerEditorData = previous_;
    XxxMfcFreeTemporaryObjects();
    TriggerEditorSettings::ResetSettingsKey();
    environment_.Finish();
  }
  void Scenario(const std::string& text) { data.GetDialog()->scenario = text.c_str(); }
  std::string ScenarioText() const { return data.GetDialog()->scenario.GetText(); }
  // Plays the steps in one modal run and returns the dialog's end code. The last step has to end
  // the run, by OK, Cancel or a pick; the count at the end shows whether the dialog closed before
  // every step was played.
  INT_PTR Run(CTriggerEditorDlg& dialog, std::vector<std::function<void(CTriggerEditorDlg&)>> steps) {
    dialogtest::SUserSteps user;
    for (auto& step : steps) user.steps.push_back([&dialog, step](HWND) { step(dialog); });
    user.Install();
    const INT_PTR result = dialog.DoModal();
    dialogtest::SUserSteps::Remove();
    EXPECT_EQ(user.next, user.steps.size());
    return result;
  }
  // Returns the first item whose text matches exactly, or null. NextTreeItem takes no argument, so
  // the place of the walk is kept outside this loop; do not start another walk over the same tree
  // from within it.
  static HTREEITEM Find(CTreeCtrlEx& tree, const std::string& text) {
    for (HTREEITEM item = tree.FirstTreeItem(); item != nullptr; item = tree.NextTreeItem())
      if (tree.GetItemText(item).Str() == text) return item;
    return nullptr;
  }
  // Lists the lines in walking order, without their depth. Two lists are equal when the same lines
  // follow each other, which is enough to show that a tree was left alone.
  static std::vector<std::string> Texts(CTreeCtrlEx& tree) {
    std::vector<std::string> out;
    for (HTREEITEM item = tree.FirstTreeItem(); item != nullptr; item = tree.NextTreeItem())
      out.push_back(tree.GetItemText(item).Str());
    return out;
  }
  // Converts the child's screen rectangle to the dialog's client area, because the layout function
  // gives its rectangles in those coordinates.
  static RECT ChildRect(CTriggerEditorDlg& dialog, CWnd* child) {
    CRect r;
    child->GetWindowRect(&r);
    dialog.ScreenToClient(&r);
    return r;
  }
  static void Click(CTriggerEditorDlg& dialog, int id) { dialogtest::Command(dialog.GetSafeHwnd(), id); }
  static void Type(CTriggerEditorDlg& dialog, int id, const char* text) {
    SetDlgItemTextA(dialog.GetSafeHwnd(), id, text);
  }

  TriggerEditorData data;
  TriggerEditorData* previous_ = nullptr;
  CTempFolderEnvironment environment_;
};

// Compares edge by edge, so that a failure names the edge that is off as well as the control.
void ExpectTrigDlgRect(const RECT& actual, const RECT& expected, const char* what) {
  EXPECT_EQ(actual.left, expected.left) << what;
  EXPECT_EQ(actual.top, expected.top) << what;
  EXPECT_EQ(actual.right, expected.right) << what;
  EXPECT_EQ(actual.bottom, expected.bottom) << what;
}

// ---------------------------------------------------------------------------
// Layout

TEST(TriggerEditorLayout, TheTableGivesTheRectanglesOfA1000By700ClientArea) {
  struct SCase {
    double share;
    RECT scenario, command, splitter, tabs;
  };
  // The splitter is 8 pixels wide, 496 to 504 at one half. The scenario tree reaches one pixel
  // into it, the command tree starts at its right edge, and the tabs end at its left one. At 0.33
  // the splitter starts at 326, and rounding lets the command tree end at 999 instead of 1000.
  const SCase cases[] = {
      {0.5, {0, 50, 497, 660}, {504, 50, 1000, 660}, {496, 50, 504, 660}, {0, 29, 496, 50}},
      {0.33, {0, 50, 327, 660}, {334, 50, 999, 660}, {326, 50, 334, 660}, {0, 29, 326, 50}},
  };
  for (const SCase& c : cases) {
    const STriggerEditorLayout layout = ComputeTriggerEditorLayout(RECT{0, 0, 1000, 700}, c.share);
    ExpectTrigDlgRect(layout.scenarioTree, c.scenario, "scenario tree");
    ExpectTrigDlgRect(layout.commandTree, c.command, "command tree");
    ExpectTrigDlgRect(layout.splitter, c.splitter, "splitter");
    ExpectTrigDlgRect(layout.tabs, c.tabs, "tabs");
  }
}

TEST_F(TriggerEditorDlgTest, WithoutStoredValuesTheTemplatePlaceAndAShareOfAHalfLayTheTreesOut) {
  CTriggerEditorDlg dialog(&data);
  Run(dialog, {[&](CTriggerEditorDlg& d) {
                 CRect client;
                 d.GetClientRect(&client);
                 // The expected layout is worked out from the client area the dialog really has,
                 // so the test holds whatever size the template comes out at.
                 const STriggerEditorLayout layout = ComputeTriggerEditorLayout(client, 0.5);
                 ExpectTrigDlgRect(ChildRect(d, d.GetScenarioTree()), layout.scenarioTree, "scenario tree");
                 ExpectTrigDlgRect(ChildRect(d, d.GetCommandTree()), layout.commandTree, "command tree");
                 ExpectTrigDlgRect(ChildRect(d, d.GetSplitter()), layout.splitter, "splitter");
                 ExpectTrigDlgRect(ChildRect(d, &d.GetTabs()), layout.tabs, "tabs");
                 CString caption;
                 d.GetWindowText(caption);
                 EXPECT_EQ(caption.Str(), "Trigger editor");
                 EXPECT_EQ(d.GetImageList().GetImageCount(), 30);
               },
               [](CTriggerEditorDlg& d) { Click(d, IDCANCEL); }});
  DWORD value = 0;
  // The answer 1 means that no value is stored, as against 0 for a successful read: an opening
  // without a move or resize leaves no size in the settings.
  EXPECT_EQ(TriggerEditorSettings::ReadDword(kTriggerEditorDlgSizeX, &value), 1);
}

// The dialog's icon, big and small, is its bitmap 307 (a page with a
// bolt); minimised, the dialog draws it in the middle of its client area.
TEST_F(TriggerEditorDlgTest, TheIconIsTheWindowsAndTheMinimisedDialogDrawsItInItsMiddle) {
  CTriggerEditorDlg dialog(&data);
  Run(dialog, {[&](CTriggerEditorDlg& d) {
                 const HWND window = d.GetSafeHwnd();
                 // Big and small icon are asked for apart and must be the same handle; one 32 by
                 // 32 picture serves both.
                 const LRESULT big = SendMessageA(window, WM_GETICON, ICON_BIG, 0);
                 const LRESULT small = SendMessageA(window, WM_GETICON, ICON_SMALL, 0);
                 ASSERT_NE(big, 0);
                 EXPECT_EQ(small, big);
                 SXxxGdiPixels icon{};
                 ASSERT_TRUE(XxxGdiBitmapPixels(reinterpret_cast<HBITMAP>(big), &icon));
                 ASSERT_EQ(icon.width, 32);
                 ASSERT_EQ(icon.height, 32);
                 // The bolt's yellow and the page's outline.
                 const auto colour = [](const SXxxGdiPixels& pixels, LONG x, LONG y) {
                   const BYTE* p = pixels.Pixel(x, y);
                   // The pixel bytes lie in the order blue, green, red. They are put together as
                   // 0xRRGGBB, so that the expected values can be written in the usual way; a
                   // COLORREF would have red in the lowest byte.
                   return static_cast<DWORD>(p[2]) << 16 | static_cast<DWORD>(p[1]) << 8 | p[0];
                 };
                 EXPECT_EQ(colour(icon, 18, 15), 0xF0C020u);
                 EXPECT_EQ(colour(icon, 5, 20), 0x303030u);

                 ShowWindow(window, SW_MINIMIZE);
                 ASSERT_TRUE(IsIconic(window));
                 // Marks the whole window as needing a paint and then paints it at once, so that
                 // the icon is on the surface before the pixels are read.
                 InvalidateRect(window, nullptr, TRUE);
                 UpdateWindow(window);
                 RECT client{};
                 ::GetClientRect(window, &client);
                 HDC dc = GetDC(window);
                 SXxxGdiPixels surface{};
                 ASSERT_TRUE(XxxGdiDcPixels(dc, &surface));
                 // The 32 pixel icon is centred: in a client area 160 wide it starts at (160 - 32)
                 // / 2 = 64, and its pixel 18 is then found at 82.
                 const LONG left = (client.right - 32) / 2, top = (client.bottom - 32) / 2;
                 EXPECT_EQ(colour(surface, left + 18, top + 15), 0xF0C020u);
                 EXPECT_EQ(colour(surface, left + 5, top + 20), 0x303030u);
                 ReleaseDC(window, dc);
                 // The window is restored before the next step closes it, and the check shows that
                 // the minimised state has ended.
                 ShowWindow(window, SW_RESTORE);
                 EXPECT_FALSE(IsIconic(window));
               },
               [](CTriggerEditorDlg& d) { Click(d, IDCANCEL); }});
}

// The trees take the font set the dialog shares with the text editor; the
// closing destroys it and the next opening makes it again.
TEST_F(TriggerEditorDlgTest, TheTreesUseTheSharedFontsWhichTheClosingDestroysAndTheNextOpeningMakes) {
  // Two openings are needed: the first shows that closing destroys the fonts, the second that they
  // are made anew and not taken over as dead handles.
  for (int opening = 0; opening < 2; ++opening) {
    CTriggerEditorDlg dialog(&data);
    Run(dialog, {[&](CTriggerEditorDlg& d) {
                   // Asked for within the running dialog, as the shared font exists between
                   // opening and closing; after the run the same call must answer null.
                   const HFONT shared = GetTriggerSharedFont(0);
                   ASSERT_NE(shared, nullptr) << "opening " << opening;
                   EXPECT_EQ(reinterpret_cast<HFONT>(d.GetScenarioTree()->SendMessage(WM_GETFONT)), shared);
                   EXPECT_EQ(reinterpret_cast<HFONT>(d.GetCommandTree()->SendMessage(WM_GETFONT)), shared);
                 },
                 [](CTriggerEditorDlg& d) { Click(d, IDCANCEL); }});
    EXPECT_EQ(GetTriggerSharedFont(0), nullptr) << "opening " << opening;
  }
}

TEST_F(TriggerEditorDlgTest, MovesAndSizesAreStoredAndTheNextOpeningTakesThem) {
  CTriggerEditorDlg dialog(&data);
  Run(dialog, {[](CTriggerEditorDlg& d) {
                 // The messages are sent directly, with x or the width in the low word and y or
                 // the height in the high one. They reach the handlers that store the values, just
                 // as a real move would.
                 d.SendMessage(WM_MOVE, 0, MAKELPARAM(120, 90));
                 d.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(900, 640));
               },
               [](CTriggerEditorDlg& d) { Click(d, IDCANCEL); }});
  // The y position is stored 20 less than it was reported, 70 for 90, while x and the sizes are
  // stored as they come. The second opening below finds the window at 90 again, so reading makes
  // up for the difference.
  const std::pair<const char*, DWORD> stored[] = {{kTriggerEditorDlgPosX, 120u},
                                                  {kTriggerEditorDlgPosY, 70u},
                                                  {kTriggerEditorDlgSizeX, 900u},
                                                  {kTriggerEditorDlgSizeY, 640u},
                                                  {kTriggerEditorDlgSizeType, DWORD(SIZE_RESTORED)}};
  for (const auto& [name, expected] : stored) {
    DWORD value = 0;
    ASSERT_EQ(TriggerEditorSettings::ReadDword(name, &value), 0) << name;
    EXPECT_EQ(value, expected) << name;
  }
  Run(dialog, {[](CTriggerEditorDlg& d) {
                 CRect window;
                 d.GetWindowRect(&window);
                 EXPECT_EQ(window.left, 120);
                 EXPECT_EQ(window.top, 90);
                 EXPECT_EQ(window.Width(), 900);
                 EXPECT_EQ(window.Height(), 640);
               },
               [](CTriggerEditorDlg& d) { Click(d, IDCANCEL); }});
}

TEST_F(TriggerEditorDlgTest, AStoredSplitterShareOf33PercentMovesTheTrees) {
  // The share is stored as a whole percentage: 33 must give the layout of 0.33.
  ASSERT_EQ(TriggerEditorSettings::WriteDword(kTriggerEditorSplitterPos, 33), 0);
  CTriggerEditorDlg dialog(&data);
  Run(dialog, {[&](CTriggerEditorDlg& d) {
                 CRect client;
                 d.GetClientRect(&client);
                 const STriggerEditorLayout layout = ComputeTriggerEditorLayout(client, 0.33);
                 ExpectTrigDlgRect(ChildRect(d, d.GetScenarioTree()), layout.scenarioTree, "scenario tree");
                 ExpectTrigDlgRect(ChildRect(d, d.GetCommandTree()), layout.commandTree, "command tree");
               },
               [](CTriggerEditorDlg& d) { Click(d, IDCANCEL); }});
}

// ---------------------------------------------------------------------------
// Cancel and the map picks

TEST_F(TriggerEditorDlgTest, CancelAfterAPickKeepsTheEditsBeforeItAndDropsThoseAfterTheReopening) {
  Scenario(kTrigDlgIntro + TrigDlgTrigger("Move", "MoveTo 'UnknownLocation'"));
  data.TriggerLoadText(data.TriggerStoreText());
  CTriggerEditorDlg dialog(&data);
  const INT_PTR picked = Run(dialog, {[&](CTriggerEditorDlg& d) {
                                        CTriggerTreeCtrl& tree = *d.GetScenarioTree();
                                        HTREEITEM delay = Find(tree, "Delay 4");
                                        ASSERT_NE(delay, nullptr);
                                        // This edit is made before the pick. It has to survive
                                        // both the pick, which closes the dialog, and the later
                                        // Cancel.
                                        tree.SetItemText(delay, "Delay 9");
                                        d.PickLocation();
                                        EXPECT_EQ(d.GetEditMode(), kTriggerEditModePickLocation);
                                      }});
  // A pick ends the modal run with a code of its own, by which the caller knows what to have
  // picked on the map. The trees are gone by then, and the edits are in the scenario text.
  EXPECT_EQ(picked, kTriggerEditorEndPickLocation);
  EXPECT_EQ(dialog.GetScenarioTree(), nullptr);
  // The map tools' answer, marked.
  std::string text = ScenarioText();
  const std::size_t at = text.find("'UnknownLocation'");
  ASSERT_NE(at, std::string::npos);
  // Plays the map's answer: the 17 characters of the placeholder, quotes included, give way to the
  // picked name. The {ActiveItem} mark tells the next opening which line to select, and is taken
  // out of the line as it does so.
  text.replace(at, 17, "'Ford{ActiveItem}'");
  Scenario(text);
  const INT_PTR closed = Run(dialog, {[&](CTriggerEditorDlg& d) {
                                        EXPECT_EQ(d.GetEditMode(), kInlineEditNone);
                                        CTriggerTreeCtrl& tree = *d.GetScenarioTree();
                                        HTREEITEM selected = tree.GetSelectedItem();
                                        ASSERT_NE(selected, nullptr);
                                        EXPECT_EQ(tree.GetItemText(selected).Str(), "MoveTo 'Ford'");
                                        // Made after the reopening and followed by Cancel, so it
                                        // must be lost. The text falls back to "Delay 9", the
                                        // state the pick left, and not to the "Delay 4" from
                                        // before the first opening.
                                        tree.SetItemText(Find(tree, "Delay 9"), "Delay 77");
                                        Click(d, IDCANCEL);
                                      }});
  EXPECT_EQ(closed, kTriggerEditorEndClosed);
  const std::string after = ScenarioText();
  EXPECT_NE(after.find("Delay 9\n"), std::string::npos) << after;
  EXPECT_EQ(after.find("Delay 77"), std::string::npos) << after;
  EXPECT_NE(after.find("MoveTo 'Ford'\n"), std::string::npos) << after;
  EXPECT_EQ(after.find("{ActiveItem}"), std::string::npos) << after;
}

// Cancel also empties the text editor's edit text: a text shown there
// before does not outlive the dropped edits.
TEST_F(TriggerEditorDlgTest, CancelEmptiesTheTextEditorsEditText) {
  Scenario(TrigDlgTrigger("Say", "WriteLanguageText \"Intro\""));
  data.SetTextData("Intro<N>Hello<F><B>");
  data.GetLanguageTexts().Load("Intro<N>Hello<F><B>");
  TextEditorDlg* texts = TheTextEditorDlg();
  ASSERT_NE(texts, nullptr);
  {
    // A run of the text editor alone, to leave "Hello" behind as its current text. Its steps live
    // in this block and are taken out before the trigger editor installs its own.
    dialogtest::SUserSteps user;
    user.steps.push_back([texts](HWND) {
      TextEditorTreeCtrl& tree = texts->GetTree();
      tree.SelectItem(tree.FindItemNamed("Intro"));
      SendDlgItemMessageA(texts->GetSafeHwnd(), kTextEditorOk, BM_CLICK, 0, 0);
    });
    user.Install();
    texts->DoModal();
    dialogtest::SUserSteps::Remove();
  }
  // Makes sure there is something to empty; without it, the final check would also pass if the
  // text had never been shown.
  ASSERT_EQ(texts->GetCurrentText().Str(), "Hello");
  CTriggerEditorDlg dialog(&data);
  EXPECT_EQ(Run(dialog, {[](CTriggerEditorDlg& d) { Click(d, IDCANCEL); }}), kTriggerEditorEndClosed);
  EXPECT_EQ(texts->GetCurrentText().Str(), "");
}

TEST_F(TriggerEditorDlgTest, AUnitPickEndsWithCode2AndTheMarkedLineIsSelectedOnItsTab) {
  Scenario(std::string(kTrigDlgIntro) + TrigDlgGroup("Attack", TrigDlgTrigger("Strike", "Select Unittypes")));
  g_TrigDlgEntities = {{12, "Foot Soldier", 3, 4}};
  CTriggerEditorDlg dialog(&data);
  EXPECT_EQ(Run(dialog, {[](CTriggerEditorDlg& d) {
                  // The click on the unit word writes the placeholder, then asks for the pick.
                  d.GetTabs().SetCurSel(1);
                  d.OnGroupTabChange(nullptr, nullptr);
                  CTriggerTreeCtrl& tree = *d.GetScenarioTree();
                  HTREEITEM line = Find(tree, "Select Unittypes");
                  ASSERT_NE(line, nullptr);
                  tree.SetItemText(line, "Select <Unittypes>");
                  // Goes back to the first tab before the pick. When the next opening then shows
                  // tab 1, it is because of the marked line and not because that tab was left
                  // open.
                  d.GetTabs().SetCurSel(0);
                  d.OnGroupTabChange(nullptr, nullptr);
                  d.PickUnits();
                }}),
            kTriggerEditorEndPickUnits);
  std::string text = ScenarioText();
  const std::size_t at = text.find("<Unittypes>");
  ASSERT_NE(at, std::string::npos);
  // Replaces the 11 characters of "<Unittypes>" by a reference with number, type and place; the
  // mark stands inside the angle brackets here.
  text.replace(at, 11, "<12-Foot_Soldier at 3,4{ActiveItem}>");
  Scenario(text);
  Run(dialog, {[&](CTriggerEditorDlg& d) {
                 EXPECT_EQ(d.GetCurrentTab(), 1);
                 CTriggerTreeCtrl& tree = *d.GetScenarioTree();
                 HTREEITEM selected = tree.GetSelectedItem();
                 ASSERT_NE(selected, nullptr);
                 EXPECT_EQ(tree.GetItemText(selected).Str(), "Select <12-Foot_Soldier at 3,4>");
               },
               [](CTriggerEditorDlg& d) { Click(d, IDOK); }});
  EXPECT_NE(ScenarioText().find("Select <12-Foot_Soldier at 3,4>\n"), std::string::npos) << ScenarioText();
}

// ---------------------------------------------------------------------------
// Find

TEST_F(TriggerEditorDlgTest, FindWrapsToTheOnlyMatchAboveTheSelectionAndReportsAMissingText) {
  Scenario(std::string(kTrigDlgIntro) + TrigDlgTrigger("Later", "WriteText \"bye\""));
  CTriggerEditorDlg dialog(&data);
  Run(dialog, {[&](CTriggerEditorDlg& d) {
                 CTriggerTreeCtrl& tree = *d.GetScenarioTree();
                 // Starts below the one match. The first pass, from the selection to the end,
                 // finds nothing, and the second one from the top reaches "(GameTime) >= 5";
                 // "gametime" also shows that case does not count.
                 tree.SelectItem(Find(tree, "WriteText \"bye\""));
                 Type(d, kTriggerEditorFindEdit, "gametime");
                 Click(d, kTriggerEditorFindButton);
                 ASSERT_NE(tree.GetSelectedItem(), nullptr);
                 EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()).Str(), "(GameTime) >= 5");
                 EXPECT_TRUE(g_TrigDlgBoxes.empty());
                 Type(d, kTriggerEditorFindEdit, "Nowhere At All");
                 Click(d, kTriggerEditorFindButton);
                 // A text found in neither pass moves the selection to the root, so the old hit
                 // does not stay selected, and the box names the text that was sought.
                 EXPECT_EQ(tree.GetSelectedItem(), tree.GetRootItem());
                 ASSERT_EQ(g_TrigDlgBoxes.size(), 1u);
                 EXPECT_EQ(g_TrigDlgBoxes[0], "Nowhere At All string not found!");
                 EXPECT_EQ(g_TrigDlgBoxTypes[0], UINT(MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL));
               },
               [](CTriggerEditorDlg& d) { Click(d, IDCANCEL); }});
}

// ---------------------------------------------------------------------------
// Unit references

TEST(TriggerEditorRenewal, ReferencesFollowTheirEntitiesAndAMissingOneBecomesThePlaceholder) {
  // A plain TEST has no fixture behind it, so the lookup and the list of units are set here and
  // cleared again at the end.
  SetTriggerEntityLookup(&FindTrigDlgEntity);
  // 3000000000 is above 2147483647, the largest signed 32-bit number; it is found only if the
  // number is read as unsigned.
  g_TrigDlgEntities = {{7, "Foot Soldier", 12, 30}, {3000000000u, "Tower", 1, 2}};
  struct SCase {
    const char* in;
    const char* out;
  };
  // Unit 7 has moved, so "at 1,1" becomes "at 12,30". Unit 8 does not exist, and its whole
  // reference becomes <UnitTypes>, with the words around it kept. 4294967296 is one more than a
  // DWORD can hold and must not wrap round to some other unit. The last two lines use < and > as
  // comparisons and stay as they are.
  const SCase cases[] = {
      {"Kill <7-Foot_Soldier at 1,1>", "Kill <7-Foot_Soldier at 12,30>"},
      {"Kill <8-Foot_Soldier at 1,1> now", "Kill <UnitTypes> now"},
      {"Kill <3000000000-Tower at 9,9>", "Kill <3000000000-Tower at 1,2>"},
      {"Kill <4294967296-Tower at 9,9>", "Kill <UnitTypes>"},
      {"Kill <7-Foot_Soldier at 1,1{ActiveItem}>", "Kill <7-Foot_Soldier at 12,30{ActiveItem}>"},
      {"Kill <UnitTypes>", "Kill <UnitTypes>"},
      {"(Count) < 5", "(Count) < 5"},
      {"(Count) <= 5 > 2", "(Count) <= 5 > 2"},
  };
  for (const SCase& c : cases) EXPECT_EQ(RenewTriggerUnitReferences(c.in), c.out) << c.in;
  SetTriggerEntityLookup(nullptr);
  g_TrigDlgEntities.clear();
}

TEST_F(TriggerEditorDlgTest, OpeningRenewsTheScenarioTreesReferences) {
  Scenario(TrigDlgTrigger("Kill", "Kill <7-Foot_Soldier at 1,1>") + TrigDlgTrigger("Gone", "Kill <9-Tower at 1,1>"));
  g_TrigDlgEntities = {{7, "Foot Soldier", 12, 30}};
  CTriggerEditorDlg dialog(&data);
  // OK is pressed without any edit, so the changes checked below, and the modified mark, come from
  // the renewal at the opening alone.
  Run(dialog, {[](CTriggerEditorDlg& d) { Click(d, IDOK); }});
  EXPECT_NE(ScenarioText().find("Kill <7-Foot_Soldier at 12,30>\n"), std::string::npos) << ScenarioText();
  EXPECT_NE(ScenarioText().find("Kill <UnitTypes>\n"), std::string::npos) << ScenarioText();
  EXPECT_TRUE(data.GetDialog()->modified);
}

// ---------------------------------------------------------------------------
// Group tabs

TEST_F(TriggerEditorDlgTest, WithoutGroupFoldersEveryTriggerIsOnTheFirstTabAndOkStoresFiveEmptyGroups) {
  Scenario(kTrigDlgIntro);
  CTriggerEditorDlg dialog(&data);
  Run(dialog, {[&](CTriggerEditorDlg& d) {
                 // There are six tabs: the common triggers and five groups. With no names stored,
                 // the groups get the starred names TriggerGroup1 to 5.
                 EXPECT_EQ(d.GetTabs().GetItemCount(), 6);
                 EXPECT_EQ(d.TabText(0), "Common");
                 EXPECT_EQ(d.TabText(5), "*TriggerGroup5");
                 EXPECT_NE(Find(*d.GetScenarioTree(), "Trigger: \"Intro\""), nullptr);
                 for (int i = 1; i < 6; ++i)
                   EXPECT_EQ(Texts(*d.GetGroupTree(i)), std::vector<std::string>{"ScenarioTriggers"}) << i;
               },
               [](CTriggerEditorDlg& d) { Click(d, IDOK); }});
  EXPECT_EQ(std::string(data.GetStartGroupNames().GetText()),
            "Common\n*TriggerGroup1\n*TriggerGroup2\n*TriggerGroup3\n*TriggerGroup4\n*TriggerGroup5\n");
  const std::string text = ScenarioText();
  // rfind with position 0 can match at the very beginning only, so this asks whether the text
  // starts with the trigger as it was stored.
  ASSERT_EQ(text.rfind(kTrigDlgIntro, 0), 0u) << text;
  for (int i = 1; i < 6; ++i) {
    const std::string folder = "FOLDER_START *TriggerGroup" + std::to_string(i) + "\n";
    EXPECT_NE(text.find(folder), std::string::npos) << text;
  }
  // The stored text itself starts with "trigger_start" at position 0. Searching from 1 skips that
  // one, so a hit would mean a second trigger, perhaps one copied into a group.
  EXPECT_EQ(text.find("trigger_start", 1), std::string::npos) << text;
}

TEST_F(TriggerEditorDlgTest, ARootFolderOfTheStoredTextStaysWithTheCommonTriggers) {
  // A stored text's own root folder reads in as a folder right below the
  // tree's root: it is no group, and its triggers stay where they are.
  Scenario("FOLDER_START SCENARIOTRIGGERS\n" + TrigDlgTrigger("Opening", "Delay 1") +
           "FOLDER_END SCENARIOTRIGGERS\n" + TrigDlgGroup("Attack", TrigDlgTrigger("Strike", "Delay 2")));
  CTriggerEditorDlg dialog(&data);
  Run(dialog, {[&](CTriggerEditorDlg& d) {
                 // The folder is called like a tree's root and not like a group. Its trigger must
                 // therefore show on the first tab, and Attack must take tab 1 as if the folder
                 // were not there.
                 EXPECT_NE(Find(*d.GetScenarioTree(), "Trigger: \"Opening\""), nullptr);
                 EXPECT_EQ(d.TabText(1), "Attack");
                 EXPECT_NE(Find(*d.GetGroupTree(1), "Trigger: \"Strike\""), nullptr);
               },
               [](CTriggerEditorDlg& d) { Click(d, IDOK); }});
  const std::string text = ScenarioText();
  EXPECT_EQ(text.rfind("FOLDER_START SCENARIOTRIGGERS\n" + TrigDlgTrigger("Opening", "Delay 1") +
                           "FOLDER_END SCENARIOTRIGGERS\n" + TrigDlgGroup("Attack", TrigDlgTrigger("Strike", "Delay 2")),
                       0),
            0u)
      << text;
}

TEST_F(TriggerEditorDlgTest, SwitchingAGroupOffStarsItsTabAndItsStartLines) {
  // Attack is also the beginning of Attack2. The names are chosen so that a replacement that looks
  // at the beginning alone would star the start lines of the wrong group as well.
  data.GetStartGroupNames() = "Common\nAttack\nAttack2\nC\nD\nE\n";
  Scenario(TrigDlgTrigger("Go", "StartTriggerGroup \"Attack\"") +
           TrigDlgGroup("Attack", TrigDlgTrigger("Strike", "StartTriggerGroup \"Attack2\"")) +
           TrigDlgGroup("Attack2", TrigDlgTrigger("Again", "StartTriggerGroup \"Attack\"")));
  CTriggerEditorDlg dialog(&data);
  Run(dialog, {[&](CTriggerEditorDlg& d) {
                 EXPECT_EQ(d.TabText(1), "Attack");
                 EXPECT_EQ(d.TabText(2), "Attack2");
                 // Switching off goes through the same method as a rename, with the starred name
                 // passed in. The start lines must follow in the tree shown as well as in the
                 // groups on the other tabs.
                 d.ApplyGroupCommand(1, kGroupMenuDisable, "*Attack");
                 EXPECT_EQ(d.TabText(1), "*Attack");
                 EXPECT_NE(Find(*d.GetScenarioTree(), "StartTriggerGroup \"*Attack\""), nullptr);
                 EXPECT_NE(Find(*d.GetGroupTree(2), "StartTriggerGroup \"*Attack\""), nullptr);
                 EXPECT_NE(Find(*d.GetGroupTree(1), "StartTriggerGroup \"Attack2\""), nullptr);
               },
               [](CTriggerEditorDlg& d) { Click(d, IDOK); }});
  EXPECT_EQ(std::string(data.GetStartGroupNames().GetText()), "Common\n*Attack\nAttack2\nC\nD\nE\n");
  const std::string text = ScenarioText();
  EXPECT_NE(text.find("FOLDER_START *Attack\n"), std::string::npos) << text;
  // The closing quote belongs to the search: it makes this hit a leftover line for Attack, but not
  // the line for Attack2, which has to stay.
  EXPECT_EQ(text.find("StartTriggerGroup \"Attack\""), std::string::npos) << text;
  EXPECT_NE(text.find("StartTriggerGroup \"Attack2\""), std::string::npos) << text;
}

TEST_F(TriggerEditorDlgTest, RenamingAGroupToATakenNameChangesNothing) {
  data.GetStartGroupNames() = "Common\nAttack\nDefend\nC\nD\nE\n";
  Scenario(TrigDlgTrigger("Go", "StartTriggerGroup \"Attack\""));
  CTriggerEditorDlg dialog(&data);
  Run(dialog, {[&](CTriggerEditorDlg& d) {
                 // Names are compared without regard to case or star: "*defend" counts as Defend
                 // and "common" as the first tab. The group's own name, with or without a star, is
                 // refused too, so a rename cannot switch the group off by the way.
                 for (const char* name : {"Defend", "*defend", "Attack", "*Attack", "common"}) {
                   d.ApplyGroupCommand(1, kGroupMenuRename, name);
                   EXPECT_EQ(d.TabText(1), "Attack") << name;
                 }
                 EXPECT_NE(Find(*d.GetScenarioTree(), "StartTriggerGroup \"Attack\""), nullptr);
                 d.ApplyGroupCommand(1, kGroupMenuRename, "Assault");
                 EXPECT_EQ(d.TabText(1), "Assault");
                 EXPECT_NE(Find(*d.GetScenarioTree(), "StartTriggerGroup \"Assault\""), nullptr);
               },
               [](CTriggerEditorDlg& d) { Click(d, IDCANCEL); }});
  // The new name is kept although the dialog was cancelled: a group command changes the list of
  // names at once, outside the edits that Cancel drops.
  EXPECT_EQ(std::string(data.GetStartGroupNames().GetText()), "Common\nAssault\nDefend\nC\nD\nE\n");
}

TEST_F(TriggerEditorDlgTest, ARightClickOnTheFirstTabOpensNoMenuAndOnASecondOneDoes) {
  CTriggerEditorDlg dialog(&data);
  Run(dialog, {[&](CTriggerEditorDlg& d) {
                 auto rightClick = [&](int tab) {
                   RECT r{};
                   ASSERT_TRUE(d.GetTabs().GetItemRect(tab, &r));
                   POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                   d.GetTabs().ClientToScreen(&p);
                   // NM_RCLICK comes with a plain NMHDR, which holds no position. The cursor is
                   // therefore put on the middle of the tab first, in screen coordinates, for the
                   // handler to find the tab by.
                   SetCursorPos(p.x, p.y);
                   NMHDR note{d.GetTabs().GetSafeHwnd(), static_cast<UINT_PTR>(kTriggerEditorGroupTabs), NM_RCLICK};
                   d.SendMessage(WM_NOTIFY, kTriggerEditorGroupTabs, reinterpret_cast<LPARAM>(&note));
                 };
                 rightClick(0);
                 // The first tab holds the common triggers, which are no group to rename or switch
                 // off, so no menu may open there.
                 EXPECT_EQ(g_TrigDlgMenus, 0);
                 rightClick(2);
                 EXPECT_EQ(g_TrigDlgMenus, 1);
                 EXPECT_EQ(d.TabText(2), "*TriggerGroup2");
               },
               [](CTriggerEditorDlg& d) { Click(d, IDCANCEL); }});
}

TEST_F(TriggerEditorDlgTest, ThreeStartGroupNamesGiveTheLastTabsAnEmptyNameThenTheFirstTwo) {
  data.GetStartGroupNames() = "One\nTwo\nThree\n";
  CTriggerEditorDlg dialog(&data);
  Run(dialog, {[&](CTriggerEditorDlg& d) {
                 // The three names end with a line feed, behind which an empty fourth one is read;
                 // then the list starts over. Tab 3 thus gets "", tab 4 "One" and tab 5 "Two".
                 const std::vector<std::string> expected = {"One", "Two", "Three", "", "One", "Two"};
                 for (int i = 0; i < 6; ++i) EXPECT_EQ(d.TabText(i), expected[static_cast<std::size_t>(i)]) << i;
               },
               [](CTriggerEditorDlg& d) { Click(d, IDCANCEL); }});
}

TEST_F(TriggerEditorDlgTest, SwitchingTabsKeepsEachGroupsEdits) {
  Scenario(std::string(kTrigDlgIntro) + TrigDlgGroup("Attack", TrigDlgTrigger("Strike", "Delay 1")));
  CTriggerEditorDlg dialog(&data);
  Run(dialog, {[&](CTriggerEditorDlg& d) {
                 // The reference is taken once and stays good across the tab changes: the visible
                 // tree remains the same control and takes on the lines of the chosen group.
                 CTriggerTreeCtrl& tree = *d.GetScenarioTree();
                 EXPECT_EQ(Find(tree, "Trigger: \"Strike\""), nullptr);
                 d.GetTabs().SetCurSel(1);
                 d.OnGroupTabChange(nullptr, nullptr);
                 ASSERT_NE(Find(tree, "Delay 1"), nullptr);
                 tree.SetItemText(Find(tree, "Delay 1"), "Delay 2");
                 // Going back stores the edited group away and brings the common lines back;
                 // "Delay 2" is then in no visible tree and must still reach the text on OK.
                 d.GetTabs().SetCurSel(0);
                 d.OnGroupTabChange(nullptr, nullptr);
                 EXPECT_NE(Find(tree, "Delay 4"), nullptr);
               },
               [](CTriggerEditorDlg& d) { Click(d, IDOK); }});
  EXPECT_NE(ScenarioText().find(TrigDlgGroup("Attack", TrigDlgTrigger("Strike", "Delay 2"))), std::string::npos)
      << ScenarioText();
}

TEST_F(TriggerEditorDlgTest, ATextEditorRenameReachesTheTreesAndOutlivesACancel) {
  Scenario(TrigDlgTrigger("Say", "WriteLanguageText \"Intro\""));
  CTriggerEditorDlg dialog(&data);
  Run(dialog, {[&](CTriggerEditorDlg& d) {
                 // While the dialog runs it is the one that carries text renames into the trigger
                 // lines, so the call goes straight to its trees without a text editor being
                 // opened.
                 GetTextRenameCarrier().CarryRename("Intro", "Opening");
                 EXPECT_NE(Find(*d.GetScenarioTree(), "WriteLanguageText \"Opening\""), nullptr);
                 Click(d, IDCANCEL);
               }});
  // The rename has already happened in the language texts. Were Cancel to drop it here, the line
  // would name a text that no longer exists.
  EXPECT_NE(ScenarioText().find("WriteLanguageText \"Opening\"\n"), std::string::npos) << ScenarioText();
  // After closing, the dialog must have given the role of the carrier back, or later renames would
  // go to an object whose trees are gone.
  EXPECT_NE(&GetTextRenameCarrier(), static_cast<ITextRenameCarrier*>(&dialog));
}

// A confirmed rename of a variable's text reaches the lines of the groups
// on the other tabs, whose trees are hidden while the dialog runs.
TEST_F(TriggerEditorDlgTest, AVariableRenameReachesTheGroupsOnTheOtherTabs) {
  // Registers variable 4 with the text {Wood}, the form in which the lines refer to it. In the
  // other group {Wood} stands alone within a text, without the number.
  data.GetVariables().RegisterVariableReference("ScenarioVariable[ 4 ] {Wood}", false, false);
  const std::string opening = "(ScenarioVariable[ 4 ] {Wood}) = 5";
  const std::string renamed = "(ScenarioVariable[ 4 ] {Timber}) = 5";
  Scenario(TrigDlgTrigger("Set", opening) + TrigDlgGroup("Attack", TrigDlgTrigger("Say", "WriteText {Wood} left")));
  CTriggerEditorDlg dialog(&data);
  Run(dialog, {[&](CTriggerEditorDlg& d) {
                 CTriggerTreeCtrl& tree = *d.GetScenarioTree();
                 HTREEITEM set = Find(tree, opening);
                 ASSERT_NE(set, nullptr);
                 EXPECT_EQ(Find(tree, "WriteText {Wood} left"), nullptr);
                 CTextEditDlg& editor = TheTextEditDlg();
                 // Sets the line editor up by hand as it stands when a user confirms an edit: the
                 // tree, the item and the line as it was at the opening. The item already shows
                 // the new text when the check runs.
                 editor.m_pTree = &tree;
                 editor.m_hItem = set;
                 editor.m_strOpeningLine = opening.c_str();
                 tree.SetItemText(set, renamed.c_str());
                 // The check compares the confirmed line with the opening one, sees {Wood} turned
                 // into {Timber} and carries that to the other lines. The answer false comes
                 // without a message box, as the list of boxes shows further down.
                 EXPECT_FALSE(editor.CheckConfirmedValue(renamed, opening, "{Timber}"));
                 // This editor is shared and outlives the dialog, so it must not keep pointers to
                 // a tree and an item that go away on closing.
                 editor.m_pTree = nullptr;
                 editor.m_hItem = nullptr;
               },
               [](CTriggerEditorDlg& d) { Click(d, IDOK); }});
  EXPECT_TRUE(g_TrigDlgBoxes.empty());
  EXPECT_NE(ScenarioText().find(TrigDlgGroup("Attack", TrigDlgTrigger("Say", "WriteText {Timber} left"))),
            std::string::npos)
      << ScenarioText();
}

// ---------------------------------------------------------------------------
// Dragging

TEST_F(TriggerEditorDlgTest, ACatalogueCommandDraggedOntoAnActionBlockBecomesItsLine) {
  Scenario(kTrigDlgIntro);
  CTriggerEditorDlg dialog(&data);
  Run(dialog, {[&](CTriggerEditorDlg& d) {
                 CTriggerTreeCtrl& commands = *d.GetCommandTree();
                 CTriggerTreeCtrl& tree = *d.GetScenarioTree();
                 // Both trees are opened up first, since GetItemRect fails for an item inside a
                 // closed branch.
                 commands.ExpandAll(TVE_EXPAND);
                 tree.ExpandAll(TVE_EXPAND);
                 HTREEITEM entry = Find(commands, "Delay 0");
                 HTREEITEM block = Find(tree, "\"Action\"");
                 ASSERT_NE(entry, nullptr);
                 ASSERT_NE(block, nullptr);
                 CRect from;
                 ASSERT_TRUE(commands.GetItemRect(entry, &from, TRUE));
                 CRect to;
                 ASSERT_TRUE(tree.GetItemRect(block, &to, TRUE));
                 POINT drop{to.left + 5, to.top + to.Height() / 2};
                 // The button goes up over the other tree, but the message goes to the command
                 // tree where the drag began. The drop point is therefore taken through screen
                 // coordinates into that tree's client area, and may well lie outside it.
                 tree.ClientToScreen(&drop);
                 commands.ScreenToClient(&drop);
                 const int y = from.top + from.Height() / 2;
                 // The button goes down 10 pixels left of the text and the pointer moves onto it
                 // with the button held; this movement is what starts the drag.
                 commands.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.left - 10, y));
                 commands.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.left, y));
                 commands.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(drop.x, drop.y));
                 std::vector<std::string> lines;
                 for (HTREEITEM c = tree.GetChildItem(block); c != nullptr; c = tree.GetNextSiblingItem(c))
                   lines.push_back(tree.GetItemText(c).Str());
                 // The catalogue's "Delay DWORD" shows as "Delay 0" and is dropped in that form,
                 // as the last line of the block it was let go on.
                 EXPECT_EQ(lines, (std::vector<std::string>{"Delay 4", "Delay 0"}));
                 EXPECT_FALSE(TheTreeDragDrop().IsDragging());
               },
               [](CTriggerEditorDlg& d) { Click(d, IDCANCEL); }});
}

// ---------------------------------------------------------------------------
// Checks on OK

TEST_F(TriggerEditorDlgTest, OkChecksEveryGroupsLinesAndTriggerNames) {
  struct SCase {
    std::string scenario;
    const char* message;  // null: OK passes
  };
  const std::string complete = "(GameTime) >= 5";
  // A null message means OK closes the dialog. "(GameTime)" lacks a comparison and is refused,
  // while "(GameTime 5" without its closing bracket passes. The <UnitTypes> placeholder is refused
  // except behind TransmissionHighlight. Trigger names must differ within a group but may recur in
  // another one, and "unnamed" may be repeated freely.
  const SCase cases[] = {
      {TrigDlgTrigger("A", "(GameTime) >= 5"), nullptr},
      {TrigDlgTrigger("A", "(GameTime)"), "Invalid Line: (GameTime) !"},
      {TrigDlgTrigger("A", "(GameTime 5"), nullptr},
      {TrigDlgTrigger("A", "Kill <UnitTypes> now"), "Invalid Line: Kill <UnitTypes> now !"},
      {TrigDlgTrigger("A", "TransmissionHighlight <UnitTypes> 2"), nullptr},
      {TrigDlgTrigger("A", "Delay 1") + TrigDlgTrigger("A", "Delay 2"), "Same Trigger: Trigger: \"A\" !"},
      {TrigDlgTrigger("A", "Delay 1") + TrigDlgGroup("G", TrigDlgTrigger("A", "Delay 2")), nullptr},
      {TrigDlgGroup("G", TrigDlgTrigger("B", "Delay 1") + TrigDlgTrigger("B", "Delay 2")),
       "Same Trigger: Trigger: \"B\" !"},
      {TrigDlgTrigger("unnamed", "Delay 1") + TrigDlgTrigger("unnamed", "Delay 2") +
           TrigDlgTrigger("unnamed", "Delay 3"),
       nullptr},
  };
  for (const SCase& c : cases) {
    g_TrigDlgBoxes.clear();
    Scenario(c.scenario);
    CTriggerEditorDlg dialog(&data);
    std::vector<std::string> before;
    Run(dialog, {[&](CTriggerEditorDlg& d) {
                   before = Texts(*d.GetScenarioTree());
                   Click(d, IDOK);
                   // With a valid scenario the dialog has ended, and its trees are not to be
                   // touched any more. A refused one leaves it open with its lines unchanged, so
                   // the same step has to close it with Cancel.
                   if (c.message == nullptr) return;
                   EXPECT_NE(d.GetScenarioTree(), nullptr) << c.scenario;
                   if (d.GetScenarioTree() != nullptr) {
                     EXPECT_EQ(Texts(*d.GetScenarioTree()), before);
                   }
                   Click(d, IDCANCEL);
                 }});
    if (c.message == nullptr) {
      // The first box's text is added to the failure message, and asked for only if there is one.
      EXPECT_TRUE(g_TrigDlgBoxes.empty()) << c.scenario << (g_TrigDlgBoxes.empty() ? "" : g_TrigDlgBoxes[0]);
    } else {
      ASSERT_EQ(g_TrigDlgBoxes.size(), 1u) << c.scenario;
      EXPECT_EQ(g_TrigDlgBoxes[0], c.message);
      EXPECT_EQ(g_TrigDlgBoxTypes[0], UINT(MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL));
    }
  }
}

TEST_F(TriggerEditorDlgTest, ALongInvalidLineIsCutInTheBoxOnly) {
  // The line has 908 characters. With "Invalid Line: " in front and " !" behind it, the message
  // would have 924, and the box shows the first 511 of them.
  const std::string line = "(Check " + std::string(900, 'x') + ")";
  Scenario(TrigDlgTrigger("A", line));
  CTriggerEditorDlg dialog(&data);
  Run(dialog, {[](CTriggerEditorDlg& d) {
                 Click(d, IDOK);
                 Click(d, IDCANCEL);
               }});
  ASSERT_EQ(g_TrigDlgBoxes.size(), 1u);
  EXPECT_EQ(g_TrigDlgBoxes[0].size(), 511u);
  EXPECT_EQ(g_TrigDlgBoxes[0].rfind("Invalid Line: (Check xxx", 0), 0u);
}

// ---------------------------------------------------------------------------
// Round trip

TEST_F(TriggerEditorDlgTest, OkWithoutChangesKeepsTheStoredTextAndTheModifiedMarkClear) {
  // All six names are given, so the dialog has none to make up, and the second run can be compared
  // with the first without a change from that side.
  data.GetStartGroupNames() = "Common\nAttack\nDefend\nLate\nD\nE\n";
  Scenario(std::string(kTrigDlgIntro) + TrigDlgGroup("Attack", TrigDlgTrigger("Strike", "Delay 1")) +
           TrigDlgGroup("Defend", TrigDlgTrigger("Hold", "Delay 2")));
  CTriggerEditorDlg dialog(&data);
  // The first run writes the groups in the dialog's own form.
  Run(dialog, {[](CTriggerEditorDlg& d) { Click(d, IDOK); }});
  // The first run adds folders for the groups that had none in the text. Its result is the
  // reference, since from then on an opening and an OK must change nothing.
  const std::string first = ScenarioText();
  const std::string stored = data.TriggerStoreText();
  // The first run may have set the mark by rewriting the text; it is cleared so that the check at
  // the end speaks for the second run alone.
  data.GetDialog()->modified = false;
  Run(dialog, {[](CTriggerEditorDlg& d) { Click(d, IDOK); }});
  EXPECT_EQ(ScenarioText(), first);
  EXPECT_EQ(std::string(data.TriggerStoreText()), stored);
  EXPECT_FALSE(data.GetDialog()->modified);
  // Equality of the two runs would also hold if both had lost a group, so the Defend group is
  // looked for in full.
  EXPECT_NE(first.find(TrigDlgGroup("Defend", TrigDlgTrigger("Hold", "Delay 2"))), std::string::npos) << first;
}

}  // namespace triggereditordlgtest
