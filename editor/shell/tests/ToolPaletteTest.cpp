// The tool registry's rows, the selection of the current tool with the
// view's edit mode and the commands that follow it, the notices and the
// palette's stored sheet, in the running editor with recording stand-ins
// for the tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "EditorSession.h"
#include "PaletteTestSession.h"
#include "editor/shell/EditorCommands.h"
#include "editor/shell/EditorKeyBindings.h"
#include "editor/shell/ToolPalette.h"
#include "editor/shell/tests/PlaceholderRow.h"
#include "editor/tools/EditorTools.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Windows.h"

namespace {

using Calls = std::vector<std::string>;

class ToolPaletteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartPaletteTestSession(&session_);
    // A fatal failure inside the helper returns from the helper alone, so SetUp has to look for it
    // before it uses the session. TearDown still runs then.
    if (HasFatalFailure()) return;
    SetEnableCommandHook(&ToolPaletteTest::Enabled, this);
    g_pCurrentEditTool = nullptr;
    // The registry's own behaviour: every row holds its recording stand-in.
    for (const SToolRegistryEntry* row = EditorToolRegistry(); row->button != 0; ++row)
      SetRegisteredTool(row->button, nullptr);
    // Binding gives the tools their window and command id, so it has to follow the exchange of the
    // rows.
    BindToolRegistry();
    // Comes last, so that calls recorded while the session started don't show up in a test's
    // lists.
    ResetPlaceholderTools();
  }
  // The command hook goes first because it holds a pointer to this fixture. The tool pointer is
  // cleared before the rows are refilled, and once more after the session is deleted, so nothing
  // set while it closes reaches the next test. The command targets and key bindings are global and
  // are emptied for the same reason.
  void TearDown() override {
    SetEnableCommandHook(EditorEnableCommand, nullptr);
    g_pCurrentEditTool = nullptr;
    InstallEditorTools();
    delete session_;
    g_pCurrentEditTool = nullptr;
    ResetPlaceholderTools();
    SetEditorCommandTargets(nullptr);
    EditorSetKeyBindingTable(nullptr, 0);
  }
  // Keeps the last state reported for a command. Reading enabled_ for a command that was never
  // reported gives false, as the map creates the missing entry.
  static void Enabled(void* context, UINT command, bool enable) {
    static_cast<ToolPaletteTest*>(context)->enabled_[command] = enable;
  }
  static Calls CallsOf(int button) { return PlaceholderTool(button)->calls; }
  static int EditMode() { return EditorCommandTargets().ViewOption(kViewOptionEditMode); }

  CEditorSession* session_ = nullptr;
  std::map<UINT, bool> enabled_;
};

// Pins the registry's contents and order, which the notices follow. Group 0 means the tool has no
// group control of its own, and kToolHostNone that it has no window at all. The row after the last
// tool has button 0, which is where the loops over the registry stop.
TEST(ToolRegistry, ListsItsRowsInOrderClosedByZero) {
  struct SRow {
    EToolHost host;
    int group;
    int button;
  };
  const EToolHost S = kToolHostStatusBar, N = kToolHostNone, A = kToolHostSheet26, B = kToolHostSheet25,
                  C = kToolHostSheet230, D = kToolHostSheet231, E = kToolHostSheet232, W = kToolHostSheet275;
  const SRow expected[kEditorToolCount] = {
      {S, 0, 115},        {S, 0, 116},        {S, 0, 117},        {S, 0, 118},        {N, 0, 131},
      {A, 22, 161},       {A, 22, 171},       {A, 20, 162},       {A, 1012, 176},     {A, 19, 172},
      {A, 1011, 211},     {A, 1011, 215},     {A, 1011, 219},     {A, 1013, 165},     {B, 1202, 1205},
      {B, 1203, 1210},    {B, 1203, 1278},    {B, 1203, 1338},    {B, 1209, 1371},    {N, 0, 1316},
      {C, 23, 1354},      {C, 23, 1832},      {C, 1355, 160},     {N, 0, 1837},       {C, 1348, 1358},
      {D, 1276, 1279},    {D, 1276, 1280},    {N, 0, 1618},       {E, 1151, 1433},    {E, 1152, 1153},
      {E, 1150, 1432},    {W, 1457, 1458},    {W, 1454, 1454},    {W, 16, 16},        {W, 1544, 1544},
      {W, 1545, 1545},    {W, 1546, 1546},    {W, 1549, 1549},    {W, 1550, 1550},    {W, 1551, 1551},
      {W, 1552, 1552},    {W, 1591, 1591},    {W, 1591, 1589},    {W, 1591, 1590},    {W, 1600, 1600},
      {W, 1601, 1601},    {A, 0, 1320},       {B, 0, 1321},       {D, 0, 1322},       {N, 0, 1345},
      {N, 0, 1339}};
  const SToolRegistryEntry* registry = EditorToolRegistry();
  for (std::size_t i = 0; i < kEditorToolCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(registry[i].host, expected[i].host);
    EXPECT_EQ(registry[i].group, expected[i].group);
    EXPECT_EQ(registry[i].button, expected[i].button);
    EXPECT_NE(registry[i].tool, nullptr);
  }
  EXPECT_EQ(registry[kEditorToolCount].button, 0);
  // The closing row's 0 must not count as a match, and an id without a row gives null as well.
  EXPECT_EQ(FindTool(0), nullptr);
  EXPECT_EQ(FindTool(99), nullptr);
}

TEST(ToolRegistry, AToolPutIntoItsRowTakesThePlaceholdersPlace) {
  struct CTool : CEditTool {};
  static CTool tool;
  ASSERT_TRUE(SetRegisteredTool(1433, &tool));
  EXPECT_EQ(FindTool(1433), &tool);
  // An id without a row is refused, and no row is added for it.
  EXPECT_FALSE(SetRegisteredTool(98, &tool));
  ASSERT_TRUE(SetRegisteredTool(1433, nullptr));
  EXPECT_EQ(FindTool(1433), PlaceholderTool(1433));
}

// A tool's window is looked up by the group's control id inside the host: 161 has group 22 on the
// first sheet and gets that control. With group 0, as for 1320, the window is the host itself, and
// without a host it is null.
TEST_F(ToolPaletteTest, EveryToolsWindowIsItsGroupInItsHost) {
  CPaletteWnd& palette = EditorPalette();
  HWND saved[kPaletteSheetCount];
  std::copy(std::begin(palette.m_ahSheets), std::end(palette.m_ahSheets), saved);
  // A sheet with two group controls stands in for the terrain sheet.
  HWND sheet = CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 10, 10, EditorMainWindow(),
                               reinterpret_cast<HMENU>(26), nullptr, nullptr);
  // For a child window the menu argument is its control id, here 22, by which the binding finds
  // it.
  HWND group22 = CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 5, 5, sheet, reinterpret_cast<HMENU>(22), nullptr,
                                 nullptr);
  HWND group20 = CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 5, 5, sheet, reinterpret_cast<HMENU>(20), nullptr,
                                 nullptr);
  palette.m_ahSheets[0] = sheet;
  // The windows are looked up at binding time, so a changed sheet handle has no effect until this
  // call.
  BindToolRegistry();
  EXPECT_EQ(FindTool(161)->window, group22);
  EXPECT_EQ(FindTool(171)->window, group22);
  EXPECT_EQ(FindTool(162)->window, group20);
  EXPECT_EQ(FindTool(1320)->window, sheet);
  EXPECT_EQ(FindTool(115)->window, EditorStatusBar().m_hWnd);
  EXPECT_EQ(FindTool(131)->window, nullptr);
  EXPECT_EQ(FindTool(1345)->window, nullptr);
  EXPECT_EQ(FindTool(162)->commandId, 162);
  EXPECT_EQ(FindTool(1590)->commandId, 1590);
  std::copy(std::begin(saved), std::end(saved), palette.m_ahSheets);
  DestroyWindow(sheet);
  // Bound again so that the tools drop the handles of the sheet and groups just destroyed;
  // destroying the sheet took its children along.
  BindToolRegistry();
}

// The second press asks and activates once more but sends no deactivate, since the old and the new
// tool are the same. Moving on to 176 does deactivate 161.
TEST_F(ToolPaletteTest, PressingTheCurrentToolAgainActivatesItWithoutADeactivate) {
  SelectEditTool(161);
  SelectEditTool(161);
  EXPECT_EQ(CallsOf(161), (Calls{"can select", "activate", "can select", "activate"}));
  EXPECT_EQ(GetCurrentToolId(), 161);
  SelectEditTool(176);
  EXPECT_EQ(CallsOf(161).back(), "deactivate");
  EXPECT_EQ(CallsOf(176), (Calls{"can select", "activate"}));
  EXPECT_EQ(g_pCurrentEditTool, FindTool(176));
}

// The new tool is asked before the old one is let go, so after a refusal 161 has no deactivate in
// its list and stays current without being activated again.
TEST_F(ToolPaletteTest, AToolThatRefusesTheViewKeepsThePreviousOne) {
  SelectEditTool(161);
  PlaceholderTool(1433)->refuses = true;
  SelectEditTool(1433);
  EXPECT_EQ(GetCurrentToolId(), 161);
  EXPECT_EQ(CallsOf(1433), (Calls{"can select"}));
  EXPECT_EQ(CallsOf(161), (Calls{"can select", "activate"}));
}

TEST_F(ToolPaletteTest, TheViewsEditModeFollowsTheTool) {
  struct SCase {
    std::uint32_t flags;
    int before;
    int after;
  };
  // The second group of mode bits adds to the first instead of replacing it: in the last row the
  // view keeps square mode and 0x10 and gains 0x40.
  const SCase cases[] = {
      // A vertex-only tool in square mode switches to vertex mode.
      {kEditToolPalette | kEditToolVertexMode, kEditModeSquare, kEditModeVertex},
      // A tool of two modes takes its highest when the view has neither.
      {kEditToolPalette | kEditToolVertexMode | kEditToolEdgeMode, kEditModeSquare, kEditModeEdge},
      // A mode the tool works in is kept.
      {kEditToolPalette | kEditToolVertexMode | kEditToolSquareMode, kEditModeSquare, kEditModeSquare},
      // A tool for every mode leaves the mode alone.
      {kEditToolPalette | kEditToolNeutral | kEditToolVertexMode, kEditModeEdge, kEditModeEdge},
      // The lower of the second group is taken when the view has neither.
      {kEditToolPalette | kEditToolNeutral | kEditToolDisplayMode1 | kEditToolDisplayMode2, kEditModeSquare,
       kEditModeSquare | 0x10},
      {kEditToolPalette | kEditToolNeutral | kEditToolDisplayMode2, kEditModeSquare | 0x10,
       kEditModeSquare | 0x10 | 0x40},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.flags);
    // All cases use tool 211, so the pointer is cleared to make each selection start from no
    // current tool.
    g_pCurrentEditTool = nullptr;
    EditorCommandTargets().SetViewOption(kViewOptionEditMode, c.before);
    // The flags are read during the selection and so have to be in place before it.
    PlaceholderTool(211)->flags = c.flags;
    SelectEditTool(211);
    EXPECT_EQ(EditMode(), c.after);
  }
}

TEST_F(ToolPaletteTest, AVertexToolChecksTheVertexModeButton) {
  ASSERT_NE(EditorToolbar().m_hWnd, nullptr);
  EditorCommandTargets().SetViewOption(kViewOptionEditMode, kEditModeSquare);
  PlaceholderTool(172)->flags = kEditToolPalette | kEditToolVertexMode;
  SelectEditTool(172);
  EXPECT_EQ(EditMode(), kEditModeVertex);
  EXPECT_TRUE(ToolbarButtonChecked(kToolbarVertexMode));
  EXPECT_TRUE(enabled_[kToolbarVertexMode]);
  EXPECT_FALSE(enabled_[kToolbarSquareMode]);
  EXPECT_FALSE(enabled_[kToolbarEdgeMode]);
  // This tool has neither kEditToolHasSelection nor kEditToolNeutral, and command 40126 stays off
  // without one of them.
  EXPECT_FALSE(enabled_[40126]);
}

// The tool for square mode gets 13 but not 102 or 108, and its selection flag brings 40126. The
// neutral tool gets all six, 40126 included, though it lacks the selection flag.
TEST_F(ToolPaletteTest, TheCommandsFollowTheToolsFlags) {
  PlaceholderTool(1354)->flags = kEditToolPalette | kEditToolHasSelection | kEditToolSquareMode;
  SelectEditTool(1354);
  for (UINT command : {40126u, 14u, 15u, 13u}) EXPECT_TRUE(enabled_[command]) << command;
  for (UINT command : {102u, 108u}) EXPECT_FALSE(enabled_[command]) << command;
  PlaceholderTool(1832)->flags = kEditToolPalette | kEditToolNeutral;
  SelectEditTool(1832);
  for (UINT command : {40126u, 14u, 15u, 102u, 13u, 108u}) EXPECT_TRUE(enabled_[command]) << command;
}

TEST_F(ToolPaletteTest, AnUnknownIdDeactivatesTheOldToolAndDisablesTheModeCommands) {
  // Gives the view bits from both groups, so that the clearing checked below has something to
  // clear.
  EditorCommandTargets().SetViewOption(kViewOptionEditMode, kEditModeSquare | 0x10);
  PlaceholderTool(161)->flags = kEditToolPalette | kEditToolNeutral;
  SelectEditTool(161);
  SelectEditTool(97);
  EXPECT_EQ(g_pCurrentEditTool, nullptr);
  EXPECT_EQ(GetCurrentToolId(), 0);
  EXPECT_EQ(CallsOf(161).back(), "deactivate");
  // 0x50 is 0x10 and 0x40 together, the bits of the second group, so no mode of either group is
  // left.
  EXPECT_EQ(EditMode() & (kEditModeMask | 0x50), 0);
  for (UINT command : {40126u, 14u, 15u, 102u, 13u, 108u}) EXPECT_FALSE(enabled_[command]) << command;
  EXPECT_FALSE(IsToolActive());
}

// Tool 1345 has no host and no group, yet it counts as active once selected. The busy state is
// read from the tool's own bytes, which the next selection after another tool resets.
TEST_F(ToolPaletteTest, AToolWithoutAButtonIsActiveAndBusyFollowsItsBytes) {
  SelectEditTool(1345);
  EXPECT_TRUE(IsToolActive());
  EXPECT_FALSE(IsToolBusy());
  g_pCurrentEditTool->rightBusy = 1;
  EXPECT_TRUE(IsToolBusy());
  // Selecting the tool again from elsewhere clears its busy bytes.
  SelectEditTool(161);
  SelectEditTool(1345);
  EXPECT_FALSE(IsToolBusy());
}

TEST_F(ToolPaletteTest, ReselectingAToolTheViewDoesNotTakeSelectsTheDefault) {
  struct CUnavailable : CEditTool {
    bool IsAvailable(CEditorView*) override { return false; }
  };
  static CUnavailable tool;
  ASSERT_TRUE(SetRegisteredTool(1358, &tool));
  ReselectTool(1358);
  EXPECT_EQ(GetCurrentToolId(), kDefaultToolId);
  ASSERT_TRUE(SetRegisteredTool(1358, nullptr));
  ReselectTool(1358);
  EXPECT_EQ(GetCurrentToolId(), 1358);
}

TEST_F(ToolPaletteTest, NoticesReachEveryToolInOrder) {
  CPaletteWnd::NotifyDocumentChanged();
  CPaletteWnd::NotifyViewClosed(EditorActiveView());
  for (const SToolRegistryEntry* row = EditorToolRegistry(); row->button != 0; ++row) {
    SCOPED_TRACE(row->button);
    // (A row whose own tool is in place has no record.)
    if (row->tool != PlaceholderTool(row->button)) continue;
    EXPECT_EQ(CallsOf(row->button), (Calls{"document changed", "view closed"}));
  }
  // Empties the lists so that the exact comparison below sees the five later notices alone.
  ResetPlaceholderTools();
  CPaletteWnd::ResetTools();
  CPaletteWnd::NotifySettingsLoaded();
  CPaletteWnd::NotifyMapPropertiesChanged(nullptr);
  CPaletteWnd::NotifyScenarioPropertiesChanged(nullptr);
  CPaletteWnd::NotifyViewChanged(nullptr, nullptr);
  // Row 1601 stands near the end of the registry, so its list also shows that the notices get past
  // the rows before it.
  EXPECT_EQ(CallsOf(1601), (Calls{"reset settings", "settings loaded", "map properties changed",
                                  "scenario properties changed", "view changed"}));
}

TEST_F(ToolPaletteTest, TheSelectedSheetIsStoredAndShownAtTheNextStart) {
  CPaletteWnd& palette = EditorPalette();
  palette.SelectSheet(0);
  palette.SelectSheet(3);
  EXPECT_EQ(palette.m_nSheet, 3);
  EXPECT_EQ(EditorSetting(10, 50)->number, 3u);
  // Neither 6 nor -1 names a sheet; both are ignored and leave sheet 3 selected.
  palette.SelectSheet(6);
  palette.SelectSheet(-1);
  EXPECT_EQ(palette.m_nSheet, 3);
  // A second palette object without a window stands in for the next start: it has nothing but the
  // stored setting to go by.
  CPaletteWnd next;
  next.ShowStoredSheet();
  EXPECT_EQ(next.m_nSheet, 3);
  // The command of the units sheet goes through the same selection.
  EditorCommandTargets().ShowPaletteSheet(4);
  EXPECT_EQ(EditorSetting(10, 50)->number, 4u);
  // A stored number outside the sheets falls back to sheet 0, so a damaged setting still shows
  // something.
  EditorSetting(10, 50)->number = 9;
  next.ShowStoredSheet();
  EXPECT_EQ(next.m_nSheet, 0);
}

TEST_F(ToolPaletteTest, ThePaletteHasTheFocusWhenAControlInItHasIt) {
  HWND palette = EditorPalette().m_hWnd;
  ASSERT_NE(palette, nullptr);
  HWND field = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 0, 0, 20, 10, palette, nullptr, nullptr, nullptr);
  SetFocus(field);
  EXPECT_TRUE(EditorCommandTargets().PaletteInputHasFocus());
  SetFocus(EditorMainWindow());
  EXPECT_FALSE(EditorCommandTargets().PaletteInputHasFocus());
  DestroyWindow(field);
}

// Having the focus inside the palette isn't enough: the tree and the button let bound keys through
// to the commands, and the edit field keeps them for typing.
TEST_F(ToolPaletteTest, OnlyATextFieldOfThePaletteKeepsTheBoundKeys) {
  HWND palette = EditorPalette().m_hWnd;
  ASSERT_NE(palette, nullptr);
  struct SCase {
    const char* className;
    bool input;
  };
  const SCase cases[] = {{"SysTreeView32", false}, {"Button", false}, {"Edit", true}};
  for (const SCase& c : cases) {
    HWND control =
        CreateWindowExA(0, c.className, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 40, 40, palette, nullptr, nullptr, nullptr);
    ASSERT_NE(control, nullptr) << c.className;
    SetFocus(control);
    ASSERT_EQ(GetFocus(), control) << c.className;
    EXPECT_EQ(EditorCommandTargets().PaletteInputHasFocus(), c.input) << c.className;
    // Ctrl+Z is the undo binding: taken as a command unless a text field
    // has the focus.
    XxxSetKeyDown(VK_CONTROL, true);
    EXPECT_EQ(EditorKeyCommand(WM_KEYDOWN, control, 'Z'), !c.input) << c.className;
    // The key is let go again so that no pressed state is carried into the next control's turn.
    EditorKeyCommand(WM_KEYUP, control, 'Z');
    XxxSetKeyDown(VK_CONTROL, false);
    SetFocus(EditorMainWindow());
    DestroyWindow(control);
  }
}

}  // namespace

namespace {

// Destroy is called twice and the list must still hold a single release. TearDown then deletes the
// session with the palette already gone.
TEST_F(ToolPaletteTest, DestroyingThePaletteReleasesEveryToolOnce) {
  EditorPalette().Destroy();
  EditorPalette().Destroy();
  for (const SToolRegistryEntry* row = EditorToolRegistry(); row->button != 0; ++row) {
    SCOPED_TRACE(row->button);
    if (row->tool != PlaceholderTool(row->button)) continue;
    EXPECT_EQ(CallsOf(row->button), (Calls{"release"}));
  }
  EXPECT_EQ(EditorPalette().m_hWnd, nullptr);
}

}  // namespace

namespace {

// Starts its own session instead of using the fixture, so the row under test is one that
// CPlaceholderRow provides in an otherwise normally started editor.
TEST(ToolPaletteNotices, ANewScenarioTellsEveryToolTheDocumentChanged) {
  ResetPlaceholderTools();
  RegisterEditorKeyBindings();
  {
    CEditorSession session;
    ASSERT_TRUE(session.Start());
    // Starting may itself report a document, so the lists are emptied here and the count of 1
    // belongs to EditorNewScenario.
    ResetPlaceholderTools();
    const CPlaceholderRow row;
    ASSERT_TRUE(row.Made());
    ASSERT_FALSE(XxxFailed(EditorNewScenario(32, 32, 0, 0, 0)));
    const Calls& calls = PlaceholderTool(row.Button())->calls;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "document changed"), 1);
  }
  // Runs after the inner block has destroyed the session, so calls made while it closed are wiped
  // too.
  ResetPlaceholderTools();
  g_pCurrentEditTool = nullptr;
  EditorSetKeyBindingTable(nullptr, 0);
}

}  // namespace
