// The main window's commands, its menus rebuilt on opening, full screen,
// the key bindings and the tool tips, in the running editor with recording
// targets in place of the view's, the tools' and the dialogs' parts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "EditorSession.h"
#include "core/controlkit/OwnerDrawnMenus.h"
#include "editor/data/EditorDrawModes.h"
#include "editor/data/EditorMap.h"
#include "editor/shell/EditorCommands.h"
#include "editor/shell/EditorKeyBindings.h"
#include "editor/shell/EditorSettings.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "files/Console.h"
#include "game/players/Player.h"
#include "gamedata/tables/ColorTable.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32Timers.h"
#include "platform/win32/Win32ToolTips.h"
#include "platform/win32/Win32Windows.h"

namespace {

class CRecordingTargets : public IEditorCommandTargets {
 public:
  void CameraToolCommand(UINT button, UINT command) override { Note("camera", button, command); }
  void ToolCommand(UINT command, bool fromKey) override { Note("tool", command, fromKey ? 1 : 0); }
  void SelectEditTool(UINT button) override { Note("select", button, 0); }
  void RunCommand(UINT command) override { Note("run", command, 0); }
  void BrushCommand(UINT command, int notification) override { Note("brush", command, static_cast<UINT>(notification)); }
  bool NewMapDialog(SEditorNewScenario*) override {
    Note("new map dialog", 0, 0);
    return newMapAnswer;
  }
  bool AddMap(const SEditorNewScenario&) override {
    Note("add map", 0, 0);
    return true;
  }
  void DeleteCurrentMap() override { Note("delete map", 0, 0); }
  bool PaletteInputHasFocus() override { return paletteFocus; }
  EEditorToolKind CurrentToolKind() override { return toolKind; }
  int RunTriggerEditor(bool* textsChanged) override {
    *textsChanged = triggerTextsChanged;
    return triggerResult;
  }

  void Note(const char* what, UINT a, UINT b) {
    char text[96];
    std::snprintf(text, sizeof(text), "%s %u %u", what, a, b);
    calls.emplace_back(text);
  }
  std::vector<std::string> calls;
  bool newMapAnswer = true;
  bool paletteFocus = false;
  EEditorToolKind toolKind = kToolKindOther;
  bool triggerTextsChanged = false;
  int triggerResult = kTriggerEditorClosed;
};

// A running editor with the default bindings and the recording targets.
class EditorCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEditorKeyBindings();
    session_ = new CEditorSession;
    SetEditorCommandTargets(&targets_);
    g_EditorHeldKey = SEditorHeldKey();
    ASSERT_TRUE(session_->Start());
  }
  void TearDown() override {
    for (UINT key : {VK_CONTROL, VK_MENU, VK_SHIFT}) XxxSetKeyDown(key, false);
    delete session_;
    SetEditorCommandTargets(nullptr);
    g_EditorHeldKey = SEditorHeldKey();
    g_DrawModeGroundUnits = g_DrawModeAirUnits = g_DrawModeBuildings = g_DrawModeObjects = kDrawNormal;
    EditorSetKeyBindingTable(nullptr, 0);
  }
  void NewDocument() { ASSERT_FALSE(XxxFailed(EditorNewScenario(32, 32, 0, 0, 0))); }
  static bool Command(WPARAM wParam) {
    bool notHandled = false;
    EditorMainWndObject().OnCommand(wParam, &notHandled);
    return !notHandled;
  }
  static std::string StatusMessage() { return EditorStatusBar().m_strMessage; }
  static DWORD StatusDuration() { return EditorStatusBar().m_dwDuration; }
  static HMENU Rebuilt(int popup) {
    HWND main = EditorMainWindow();
    SendMessageA(main, WM_INITMENU, reinterpret_cast<WPARAM>(GetMenu(main)), 0);
    return GetSubMenu(GetMenu(main), popup);
  }
  static std::string ItemText(HMENU menu, UINT command) {
    char text[400] = "";
    WXGetMenuItemText(menu, command, text, sizeof(text));
    return text;
  }
  static std::vector<UINT> Commands(HMENU menu) {
    std::vector<UINT> ids;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) ids.push_back(GetMenuItemID(menu, i));
    return ids;
  }
  static bool Checked(HMENU menu, UINT command) { return (GetMenuState(menu, command, MF_BYCOMMAND) & MF_CHECKED) != 0; }
  static bool Greyed(HMENU menu, UINT command) { return (GetMenuState(menu, command, MF_BYCOMMAND) & MF_GRAYED) != 0; }
  static int ConsoleValue(const char* name) {
    const int index = g_pConsole->FindVariable(name);
    return index > 0 ? static_cast<int>(g_pConsole->GetVariableFloat(index)) : -1;
  }

  CEditorSession* session_ = nullptr;
  CRecordingTargets targets_;
};

TEST_F(EditorCommandsTest, UnknownNumbersAreLeftToTheFrameAndViewCommandsNeedAView) {
  EXPECT_FALSE(Command(39999));
  EXPECT_FALSE(Command(40229 + 2));
  EXPECT_TRUE(Command(40107));
  // Without a view: handled, but nothing happens.
  for (UINT command : {11u, 116u, 40088u, 40080u, 40110u, 40113u, 1323u}) EXPECT_TRUE(Command(command)) << command;
  EXPECT_TRUE(targets_.calls.empty());
  EXPECT_EQ(g_DrawModeGroundUnits, kDrawNormal);
  EXPECT_EQ(targets_.ViewOption(kViewOptionGrid), 0);
  // The view's commands reach their targets once a view exists.
  NewDocument();
  ASSERT_NE(EditorActiveView(), nullptr);
  Command(116 | (1u << 16));
  Command(116);
  Command(1336);
  Command(40080);
  Command(40055);
  Command(1314 | (1u << 16));
  const std::vector<std::string> expected{"camera 116 1332", "camera 116 1333", "camera 117 1336", "select 1345 0",
                                          "run 40055 0", "brush 1314 1"};
  EXPECT_EQ(targets_.calls, expected);
}

TEST_F(EditorCommandsTest, ARecentScenarioThatFailsToOpenLeavesTheList) {
  const std::string folder = session_->Folder();
  for (int i = 0; i < 4; ++i)
    std::snprintf(g_RecentFiles[i], sizeof(g_RecentFiles[i]), "%s/missing%d.scn", folder.c_str(), i);
  g_RecentFiles[4][0] = 0;
  const std::size_t boxes = session_->boxes.size();
  EXPECT_TRUE(Command(40058));
  EXPECT_GT(session_->boxes.size(), boxes);
  EXPECT_EQ(std::string(g_RecentFiles[1]), folder + "/missing1.scn");
  EXPECT_EQ(std::string(g_RecentFiles[2]), folder + "/missing3.scn");
  EXPECT_EQ(g_RecentFiles[3][0], 0);
}

TEST_F(EditorCommandsTest, PlayerSlotsSelectTheComboAndTheViewsPlayer) {
  HWND combo = GetDlgItem(EditorToolbar().m_hWnd, kIdPlayerSelector);
  ASSERT_NE(combo, nullptr);
  Command(40045);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 4);
  EXPECT_EQ(targets_.ViewOption(kViewOptionPlayer), 0);  // no view yet
  NewDocument();
  Command(40054);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 13);
  EXPECT_EQ(targets_.ViewOption(kViewOptionPlayer), 13);
  Command(40045);
  EXPECT_EQ(targets_.ViewOption(kViewOptionPlayer), 4);
}

TEST_F(EditorCommandsTest, MapCommandsKeepToTheMapsThereAre) {
  NewDocument();
  CEditorView* view = EditorActiveView();
  ASSERT_EQ(g_pActiveDocument->GetMapCount(), 1);
  ASSERT_NE(view, nullptr);
  CMap* shown = view->GetMap();
  for (UINT command : {40131u, 40132u, 40070u, 40087u}) EXPECT_TRUE(Command(command));
  EXPECT_EQ(view->ShownMapIndex(), 0);
  EXPECT_EQ(view->GetMap(), shown);
  EXPECT_TRUE(Command(40130));
  EXPECT_EQ(view->ShownMapIndex(), 0);
  // Deleting needs two maps: no question is asked.
  const std::size_t boxes = session_->boxes.size();
  Command(40113);
  EXPECT_EQ(session_->boxes.size(), boxes);
  // Adding: the dialog, then the question; declining cancels.
  session_->boxAnswers = {IDNO};
  Command(40112);
  ASSERT_EQ(session_->boxes.size(), boxes + 1);
  EXPECT_EQ(session_->boxes.back().caption, "Adding new map");
  EXPECT_EQ(targets_.calls, std::vector<std::string>{"new map dialog 0 0"});
  session_->boxAnswers = {IDYES};
  Command(40112);
  EXPECT_EQ(targets_.calls.back(), "add map 0 0");
  // A cancelled dialog asks nothing.
  targets_.newMapAnswer = false;
  targets_.calls.clear();
  const std::size_t before = session_->boxes.size();
  Command(40112);
  EXPECT_EQ(session_->boxes.size(), before);
  EXPECT_EQ(targets_.calls, std::vector<std::string>{"new map dialog 0 0"});
}

TEST_F(EditorCommandsTest, WithTwoMapsTheMapCommandsSwitchAndDeleteButDoNotAdd) {
  NewDocument();
  CEditorView* view = EditorActiveView();
  auto* second = new CEditorMap(16, 16, g_pActiveDocument);
  second->SetName("Second");
  g_pActiveDocument->AppendMap(second);
  ASSERT_NE(view, nullptr);
  view->AddMapRecord(1, second);
  ASSERT_EQ(g_pActiveDocument->GetMapCount(), 2);
  Command(40132);
  EXPECT_EQ(view->ShownMapIndex(), 0);
  Command(40131);
  EXPECT_EQ(view->ShownMapIndex(), 1);
  Command(40087);
  EXPECT_EQ(view->ShownMapIndex(), 0);
  Command(40070);
  EXPECT_EQ(view->ShownMapIndex(), 1);
  Command(40070);
  EXPECT_EQ(view->ShownMapIndex(), 0);
  HMENU scenario = Rebuilt(4);
  EXPECT_EQ(ItemText(scenario, 40131), "Second\tAlt+2");
  EXPECT_TRUE(Checked(scenario, 40130));
  EXPECT_FALSE(Checked(scenario, 40131));
  EXPECT_TRUE(Greyed(scenario, 40112));
  EXPECT_FALSE(Greyed(scenario, 40113));
  // Adding is refused at once; deleting asks first.
  const std::size_t boxes = session_->boxes.size();
  Command(40112);
  EXPECT_EQ(session_->boxes.size(), boxes);
  EXPECT_TRUE(targets_.calls.empty());
  session_->boxAnswers = {IDNO};
  Command(40113);
  ASSERT_EQ(session_->boxes.size(), boxes + 1);
  EXPECT_EQ(session_->boxes.back().caption, "Deleting map");
  EXPECT_TRUE(targets_.calls.empty());
  session_->boxAnswers = {IDYES};
  Command(40113);
  EXPECT_EQ(targets_.calls, std::vector<std::string>{"delete map 0 0"});
}

TEST_F(EditorCommandsTest, TheBuildingsDrawModeCyclesWithItsTextsAndNoBaseDraw) {
  NewDocument();
  ASSERT_EQ(ConsoleValue("NoBaseDraw"), 0);
  const struct {
    EntityDrawMode mode;
    const char* text;
    int noBaseDraw;
  } presses[] = {{kDrawSquare, "Square drawing is set for buildings", 0},
                 {kDrawNone, "Not drawing buildings", 1},
                 {kDrawNormal, "Normal drawing is set for buildings", 0}};
  for (const auto& press : presses) {
    Command(40090 | (1u << 16));
    EXPECT_EQ(g_DrawModeBuildings, press.mode);
    EXPECT_EQ(StatusMessage(), press.text);
    EXPECT_EQ(StatusDuration(), 2500u);
    EXPECT_EQ(ConsoleValue("NoBaseDraw"), press.noBaseDraw);
  }
  Command(40088);
  EXPECT_EQ(StatusMessage(), "Square drawing is set for ground units");
  // Each kind's modes directly.
  EntityDrawMode* const kinds[] = {&g_DrawModeGroundUnits, &g_DrawModeAirUnits, &g_DrawModeBuildings,
                                   &g_DrawModeObjects};
  for (UINT command = 40219; command <= 40230; ++command) {
    Command(command);
    const int index = static_cast<int>(command - 40219);
    EXPECT_EQ(*kinds[index / 3], static_cast<EntityDrawMode>(index % 3)) << command;
    if (index / 3 == 2) EXPECT_EQ(ConsoleValue("NoBaseDraw"), index % 3 == 2 ? 1 : 0) << command;
  }
}

TEST_F(EditorCommandsTest, PassabilityModesAndTheCameraModeShowTheirTexts) {
  NewDocument();
  const char* texts[] = {"Drawing non buildable.", "Drawing non passable.", "Drawing non passable and non buildable.",
                         "Turned off drawing."};
  for (int i = 0; i < 4; ++i) {
    Command(40106);
    EXPECT_EQ(targets_.ViewOption(kViewOptionPassability), (i + 1) % 4);
    EXPECT_EQ(StatusMessage(), texts[i]);
    EXPECT_EQ(StatusDuration(), 2500u);
  }
  Command(40187);
  EXPECT_EQ(targets_.ViewOption(kViewOptionPassability), 3);
  Command(40189);
  EXPECT_EQ(targets_.ViewOption(kViewOptionPassability), 1);
  // A mode out of range counts as 3, so the next is 0.
  targets_.SetViewOption(kViewOptionPassability, 7);
  Command(40106);
  EXPECT_EQ(targets_.ViewOption(kViewOptionPassability), 0);
  // The camera mode is the settings' (free by default) and the view's camera
  // follows it.
  CEditorView* view = EditorActiveView();
  ASSERT_NE(view, nullptr);
  ASSERT_FALSE(targets_.GameCamera());
  Command(40097);
  EXPECT_EQ(StatusMessage(), "Game camera");
  EXPECT_EQ(StatusDuration(), 2000u);
  EXPECT_FALSE(EditorFreeCameraMode());
  EXPECT_FLOAT_EQ(view->Camera().m_fPitch, 55.0f);
  EXPECT_FLOAT_EQ(view->Camera().m_fDistance, 26.0f);
  Command(40097);
  EXPECT_EQ(StatusMessage(), "Free camera");
  EXPECT_TRUE(EditorFreeCameraMode());
}

TEST_F(EditorCommandsTest, TheViewsOptionsAndFlagsAreTheViewsAndTheSettings) {
  EXPECT_EQ(targets_.ViewDisplayFlags(), 0u);  // no view: nothing to show
  NewDocument();
  CEditorView* view = EditorActiveView();
  ASSERT_NE(view, nullptr);
  SViewSettings& settings = view->Settings();
  Command(11);
  EXPECT_EQ(settings.displayFlags & kViewShowGrid, kViewShowGrid);
  EXPECT_EQ(targets_.ViewOption(kViewOptionGrid), 1);
  targets_.SetViewOption(kViewOptionGrid, 1);  // already on: stays on
  EXPECT_EQ(settings.displayFlags & kViewShowGrid, kViewShowGrid);
  Command(40076);
  Command(40116);
  EXPECT_EQ(settings.displayFlags, kViewShowGrid | kViewShowTextureLayers | kViewShowPathing);
  EXPECT_EQ(targets_.ViewDisplayFlags(), kViewDisplayGrid | kViewDisplayTextureLayers | kViewDisplayPathing);
  Command(40189);
  EXPECT_EQ(settings.buildabilityMode, 1u);
  Command(102);
  EXPECT_EQ(settings.modeWord & kViewEditModeMask, kViewVertexMode);
  EXPECT_EQ(targets_.ViewOption(kViewOptionEditMode) & kEditModeMask, kEditModeVertex);
  Command(40041 + 6);
  EXPECT_EQ(settings.player, 6);
  // The flags are the editor settings the view reads.
  const struct {
    UINT command;
    EEditorViewFlag flag;
    std::uint32_t path[3];
  } flags[] = {{40079, kViewFlagStartLocations, {20, 80, 130}}, {40022, kViewFlagMapLocations, {20, 80, 90}},
               {40098, kViewFlagLights, {20, 100, 60}},         {40183, kViewFlagFollowHeight, {40, 10, 6}},
               {40184, kViewFlagSameCamera, {40, 10, 7}}};
  for (const auto& c : flags) {
    const SSettingValue* value = EditorSetting(c.path[0], c.path[1], c.path[2]);
    ASSERT_NE(value, nullptr) << c.command;
    const bool before = value->number != 0;
    EXPECT_EQ(targets_.ViewFlag(c.flag), before) << c.command;
    Command(c.command);
    EXPECT_EQ(value->number != 0, !before) << c.command;
    EXPECT_EQ(targets_.ViewFlag(c.flag), !before) << c.command;
    Command(c.command);
  }
}

TEST_F(EditorCommandsTest, TheToolbarsSelectorsActOnTheView) {
  NewDocument();
  CEditorView* view = EditorActiveView();
  ASSERT_NE(view, nullptr);
  auto* second = new CEditorMap(16, 16, g_pActiveDocument);
  second->SetName("Second");
  g_pActiveDocument->AppendMap(second);
  view->AddMapRecord(1, second);
  view->FillMapCombo();
  HWND toolbar = EditorToolbar().m_hWnd;
  HWND maps = GetDlgItem(toolbar, kIdMapSelector);
  HWND players = GetDlgItem(toolbar, kIdPlayerSelector);
  ASSERT_NE(maps, nullptr);
  ASSERT_NE(players, nullptr);
  SendMessageA(maps, CB_SETCURSEL, 1, 0);
  SendMessageA(toolbar, WM_COMMAND, MAKEWPARAM(kIdMapSelector, CBN_SELCHANGE), reinterpret_cast<LPARAM>(maps));
  EXPECT_EQ(view->ShownMapIndex(), 1);
  EXPECT_EQ(view->GetMap(), second);
  // Other notifications change nothing.
  SendMessageA(maps, CB_SETCURSEL, 0, 0);
  SendMessageA(toolbar, WM_COMMAND, MAKEWPARAM(kIdMapSelector, CBN_DROPDOWN), reinterpret_cast<LPARAM>(maps));
  EXPECT_EQ(view->ShownMapIndex(), 1);
  SendMessageA(players, CB_SETCURSEL, 9, 0);
  SendMessageA(toolbar, WM_COMMAND, MAKEWPARAM(kIdPlayerSelector, CBN_SELCHANGE), reinterpret_cast<LPARAM>(players));
  EXPECT_EQ(view->Settings().player, 9);
  EXPECT_EQ(targets_.ViewOption(kViewOptionPlayer), 9);
}

TEST_F(EditorCommandsTest, TheTriggerEditorsResultsAndTheClipboardCommands) {
  NewDocument();
  targets_.triggerTextsChanged = true;
  ASSERT_FALSE(g_pActiveDocument->IsModified());
  Command(40085);
  EXPECT_TRUE(g_pActiveDocument->IsModified());
  targets_.triggerResult = kTriggerEditorPlaceLocation;
  Command(40085);
  targets_.triggerResult = kTriggerEditorPickUnit;
  Command(40085);
  // Copy and paste only with the unit or terrain-selection tool.
  Command(40081);
  targets_.toolKind = kToolKindUnits;
  Command(40082 | (1u << 16));
  Command(40083);
  const std::vector<std::string> expected{"select 1358 0", "select 1618 0", "tool 40082 1", "tool 40083 0"};
  EXPECT_EQ(targets_.calls, expected);
}

TEST_F(EditorCommandsTest, TheFileMenuListsTheRecentScenariosUpToItsCount) {
  for (int i = 0; i < kRecentFileCount; ++i) std::snprintf(g_RecentFiles[i], sizeof(g_RecentFiles[i]), "/maps/m%d.scn", i);
  SSettingValue* count = EditorSetting(30, 90);
  ASSERT_NE(count, nullptr);
  const struct {
    std::uint32_t count;
    int emptyAt;
    int shown;
  } cases[] = {{9, -1, 9}, {20, -1, 9}, {4, -1, 4}, {9, 2, 2}, {0, -1, 0}, {9, 0, 0}};
  for (const auto& c : cases) {
    count->number = c.count;
    char kept[kEditorPathSize] = "";
    if (c.emptyAt >= 0) {
      std::memcpy(kept, g_RecentFiles[c.emptyAt], sizeof(kept));
      g_RecentFiles[c.emptyAt][0] = 0;
    }
    HMENU file = Rebuilt(0);
    int recent = 0;
    for (UINT id : Commands(file))
      if (id >= 40056 && id <= 40064) ++recent;
    EXPECT_EQ(recent, c.shown) << c.count << " " << c.emptyAt;
    // A separator after them only when there is one; Exit last.
    EXPECT_EQ(GetMenuItemCount(file), 11 + c.shown + (c.shown > 0 ? 1 : 0)) << c.count;
    EXPECT_EQ(Commands(file).back(), 40001u);
    if (c.emptyAt >= 0) std::memcpy(g_RecentFiles[c.emptyAt], kept, sizeof(kept));
  }
  count->number = 9;
  HMENU file = Rebuilt(0);
  EXPECT_EQ(ItemText(file, 40057), "&2 /maps/m1.scn\t");
  EXPECT_EQ(ItemText(file, 40003), "&Save\tCtrl+S");
  EXPECT_EQ(ItemText(file, 40004), "Save &as...\tCtrl+Alt+S");
  EXPECT_EQ(ItemText(file, 40001), "E&xit...\t");
  // Without a document only the marked items are enabled.
  EXPECT_FALSE(Greyed(file, 40000));
  EXPECT_FALSE(Greyed(file, 40057));
  EXPECT_TRUE(Greyed(file, 40003));
  NewDocument();
  file = Rebuilt(0);
  EXPECT_FALSE(Greyed(file, 40003));
  std::memset(g_RecentFiles, 0, sizeof(g_RecentFiles));
}

// Every action of one block.
class CCommandsTestAction : public CEditAction {};

TEST_F(EditorCommandsTest, TheEditAndViewMenusShowTheStateTheyOpenOn) {
  NewDocument();
  HMENU edit = Rebuilt(1);
  EXPECT_EQ(ItemText(edit, 40009), "&Undo\tCtrl+Z");
  EXPECT_TRUE(Greyed(edit, 40009));
  EXPECT_TRUE(Greyed(edit, 40010));
  CCommandsTestAction action;
  ASSERT_TRUE(g_pActiveDocument->BeginUndoAction(&action, 0, false, "Terrain leveling"));
  void* data = nullptr;
  ASSERT_TRUE(g_pActiveDocument->AddUndoData(&action, 4, &data, 0, false));
  g_pActiveDocument->EndUndoAction();
  edit = Rebuilt(1);
  EXPECT_EQ(ItemText(edit, 40009), "&Undo: Terrain leveling\tCtrl+Z");
  EXPECT_FALSE(Greyed(edit, 40009));
  EXPECT_TRUE(Greyed(edit, 40010));
  Command(40009);
  edit = Rebuilt(1);
  EXPECT_EQ(ItemText(edit, 40010), "&Redo: Terrain leveling\tCtrl+Y");
  EXPECT_FALSE(Greyed(edit, 40010));
  g_pActiveDocument->ClearUndo();
  // The View menu: the grid and pathing by the display flags, the bars by
  // their visibility flags.
  HMENU view = Rebuilt(2);
  EXPECT_FALSE(Checked(view, 11));
  EXPECT_EQ(ItemText(view, 11), "Terrain &grid\tF4");
  Command(11);
  Command(40116);
  EXPECT_TRUE(ToolbarButtonChecked(kIdToolbarGrid));
  view = Rebuilt(2);
  EXPECT_TRUE(Checked(view, 11));
  EXPECT_TRUE(Checked(view, 40116));
  EXPECT_FALSE(Checked(view, 40076));
  EXPECT_TRUE(Checked(view, 40219));  // ground units drawn normally
  EXPECT_TRUE(Checked(view, 40186));  // passability off
  EXPECT_TRUE(Checked(view, 127));
  Command(127);
  view = Rebuilt(2);
  EXPECT_FALSE(Checked(view, 127));
  // The bars' context menu follows the same flags.
  HMENU context = GetSubMenu(EditorContextMenu(), 0);
  ASSERT_NE(context, nullptr);
  SendMessageA(EditorMainWindow(), WM_INITMENU, reinterpret_cast<WPARAM>(context), 0);
  EXPECT_FALSE(Checked(context, 127));
  EXPECT_TRUE(Checked(context, 10));
  Command(127);
  SendMessageA(EditorMainWindow(), WM_INITMENU, reinterpret_cast<WPARAM>(context), 0);
  EXPECT_TRUE(Checked(context, 127));
  // The player items carry their colours; the current player is checked.
  Command(40043);
  HMENU player = Rebuilt(3);
  EXPECT_TRUE(Checked(player, 40043));
  EXPECT_FALSE(Checked(player, 40041));
  EXPECT_EQ(ItemText(player, 40043).find("&3 "), 0u);
  EXPECT_NE(ItemText(player, 40043).find("\tShift+3"), std::string::npos);
  const DWORD colour = CPlayer::s_aTable[2].GetColorEntry().dwColor;
  EXPECT_EQ(WXGetMenuItemColor(player, 40043), RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
  // The Scenario menu lists the one map, checked, and cannot delete it.
  HMENU scenario = Rebuilt(4);
  EXPECT_TRUE(Checked(scenario, 40130));
  EXPECT_TRUE(Greyed(scenario, 40113));
  EXPECT_FALSE(Greyed(scenario, 40112));
}

TEST_F(EditorCommandsTest, FullScreenTakesTheFrameAndMenuAndGivesThemBack) {
  HWND main = EditorMainWindow();
  HMENU menu = GetMenu(main);
  ASSERT_NE(menu, nullptr);
  RECT before;
  GetWindowRect(main, &before);
  const LONG style = GetWindowLongA(main, GWL_STYLE);
  ASSERT_NE(style & static_cast<LONG>(WS_CAPTION), 0);
  Command(40114);
  EXPECT_TRUE(EditorFullScreen());
  EXPECT_EQ(GetWindowLongA(main, GWL_STYLE) & static_cast<LONG>(WS_CAPTION | WS_THICKFRAME), 0);
  EXPECT_EQ(GetWindowLongA(EditorRenderWnd().m_hWnd, GWL_EXSTYLE) & static_cast<LONG>(WS_EX_CLIENTEDGE), 0);
  EXPECT_EQ(GetMenu(main), nullptr);
  RECT full;
  GetWindowRect(main, &full);
  EXPECT_EQ(full.right - full.left, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(full.bottom - full.top, GetSystemMetrics(SM_CYSCREEN));
  // The second set of flags hides every bar.
  EXPECT_FALSE(IsWindowVisible(EditorToolbar().m_hWnd));
  EXPECT_FALSE(IsWindowVisible(EditorStatusBar().m_hWnd));
  Command(40114);
  EXPECT_FALSE(EditorFullScreen());
  EXPECT_EQ(GetWindowLongA(main, GWL_STYLE) & static_cast<LONG>(WS_CAPTION | WS_THICKFRAME),
            style & static_cast<LONG>(WS_CAPTION | WS_THICKFRAME));
  EXPECT_NE(GetWindowLongA(EditorRenderWnd().m_hWnd, GWL_EXSTYLE) & static_cast<LONG>(WS_EX_CLIENTEDGE), 0);
  EXPECT_EQ(GetMenu(main), menu);
  RECT after;
  GetWindowRect(main, &after);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.right, before.right);
  EXPECT_EQ(after.bottom, before.bottom);
  EXPECT_TRUE(IsWindowVisible(EditorToolbar().m_hWnd));
}

TEST(EditorFullScreen, ARunEndedInFullScreenStartsInIt) {
  CEditorSession session;
  ASSERT_TRUE(session.Start());
  // The first run ends in full-screen mode (its settings keep the flag).
  SendMessageA(EditorMainWindow(), WM_COMMAND, 40114, 0);
  ASSERT_TRUE(EditorFullScreen());
  session.Stop();
  EditorSettingsDefaults();
  ASSERT_FALSE(EditorFullScreen());
  ASSERT_TRUE(session.Start());
  HWND main = EditorMainWindow();
  EXPECT_TRUE(EditorFullScreen());
  EXPECT_EQ(GetMenu(main), nullptr);
  EXPECT_EQ(GetWindowLongA(main, GWL_STYLE) & static_cast<LONG>(WS_CAPTION), 0);
  SendMessageA(main, WM_COMMAND, 40114, 0);
  EXPECT_FALSE(EditorFullScreen());
  EXPECT_NE(GetMenu(main), nullptr);
  EXPECT_NE(GetWindowLongA(main, GWL_STYLE) & static_cast<LONG>(WS_CAPTION), 0);
}

TEST_F(EditorCommandsTest, HelpShowsTheErrorOfAMissingDocument) {
  const std::size_t boxes = session_->boxes.size();
  Command(40120);
  ASSERT_EQ(session_->boxes.size(), boxes + 1);
  EXPECT_EQ(session_->boxes.back().text, "The system cannot find the file specified.");
  EXPECT_EQ(session_->boxes.back().type & 0xF0u, static_cast<UINT>(MB_ICONERROR));
}

// ---------------------------------------------------------------------------
// Key bindings

TEST(EditorKeyBindingTexts, BindingsAndKeysHaveTheirNames) {
  EXPECT_EQ(KeyBindingText(kEditorModCtrl | kEditorModShift, 'S', true), "Ctrl+Shift+S");
  EXPECT_EQ(KeyBindingText(kEditorModCtrl | kEditorModAlt | kEditorModShift, VK_F1 + 10, true), "Ctrl+Alt+Shift+F11");
  EXPECT_EQ(KeyBindingText(kEditorModAlt, kEditorKeyMiddleButton, true), "Alt+Mouse Middle Button");
  EXPECT_EQ(KeyBindingText(0, kEditorKeyWheelUp, true), "Mouse Wheel Up");
  EXPECT_EQ(KeyBindingText(0, kEditorKeyWheelDown, true), "Mouse Wheel Down");
  EXPECT_EQ(KeyBindingText(0, VK_TAB, true), "Tab");
  EXPECT_EQ(KeyBindingText(0, 0, false), "NONE");
  EXPECT_EQ(KeyBindingText(0, 0, true), "");
  char small[6];
  KeyBindingText(kEditorModCtrl | kEditorModShift, 'S', small, sizeof(small), true);
  EXPECT_STREQ(small, "Ctrl+");
}

class EditorKeysTest : public EditorCommandsTest {
 protected:
  static bool Key(UINT message, HWND window, WPARAM wParam = 0) { return EditorKeyCommand(message, window, wParam); }
  // The keys of the view arrive at the active view's own window.
  static HWND ViewWindow() { return EditorActiveView() != nullptr ? EditorActiveView()->GetWindow() : nullptr; }
};

TEST_F(EditorKeysTest, TheMiddleButtonHoldsItsCameraCommandUntilReleased) {
  NewDocument();
  HWND view = ViewWindow();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(Key(WM_MBUTTONDOWN, view));
  EXPECT_FALSE(Key(WM_MBUTTONDOWN, view));  // repeats and further presses
  EXPECT_FALSE(Key(WM_KEYDOWN, view, 'G'));
  EXPECT_TRUE(g_EditorHeldKey.held);
  EXPECT_TRUE(Key(WM_MBUTTONUP, view));
  EXPECT_FALSE(g_EditorHeldKey.held);
  EXPECT_EQ(g_EditorHeldKey.command, 0);
  EXPECT_EQ(targets_.calls, (std::vector<std::string>{"camera 116 1332", "camera 116 1333"}));
  const struct {
    std::vector<UINT> modifiers;
    UINT button;
  } cases[] = {{{VK_CONTROL}, 115}, {{VK_MENU}, 117}, {{VK_CONTROL, VK_MENU}, 118}};
  for (const auto& c : cases) {
    targets_.calls.clear();
    for (UINT key : c.modifiers) XxxSetKeyDown(key, true);
    EXPECT_TRUE(Key(WM_MBUTTONDOWN, view));
    EXPECT_TRUE(Key(WM_MBUTTONUP, view));
    for (UINT key : c.modifiers) XxxSetKeyDown(key, false);
    const std::string press = "camera " + std::to_string(c.button) + " 1332";
    const std::string release = "camera " + std::to_string(c.button) + " 1333";
    EXPECT_EQ(targets_.calls, (std::vector<std::string>{press, release})) << c.button;
  }
  // The wheel: one command each, nothing held.
  targets_.calls.clear();
  EXPECT_TRUE(Key(WM_MOUSEWHEEL, view, static_cast<WPARAM>(120) << 16));
  EXPECT_EQ(g_EditorHeldKey.command, 0);
  EXPECT_TRUE(Key(WM_MOUSEWHEEL, view, static_cast<WPARAM>(static_cast<WORD>(-120)) << 16));
  EXPECT_FALSE(g_EditorHeldKey.held);
  EXPECT_EQ(targets_.calls, (std::vector<std::string>{"camera 117 1335", "camera 117 1336"}));
}

TEST_F(EditorKeysTest, OutsideTheViewOnlyHelpActsWithoutModifiers) {
  NewDocument();
  HWND main = EditorMainWindow();
  EXPECT_FALSE(Key(WM_KEYDOWN, main, VK_F1 + 3));
  // The window the view sits in is not the view.
  ASSERT_NE(EditorRenderWnd().m_hWnd, ViewWindow());
  EXPECT_FALSE(Key(WM_KEYDOWN, EditorRenderWnd().m_hWnd, VK_F1 + 3));
  EXPECT_EQ(targets_.ViewOption(kViewOptionGrid), 0);
  const std::size_t boxes = session_->boxes.size();
  EXPECT_TRUE(Key(WM_KEYDOWN, main, VK_F1));
  EXPECT_EQ(session_->boxes.size(), boxes + 1);  // the missing tutorial's error
  EXPECT_FALSE(Key(WM_KEYUP, main, VK_F1));
  EXPECT_TRUE(Key(WM_KEYDOWN, ViewWindow(), VK_F1 + 3));
  EXPECT_EQ(targets_.ViewOption(kViewOptionGrid), 1);
  EXPECT_FALSE(Key(WM_KEYDOWN, ViewWindow(), VK_F1 + 3));  // still down
  EXPECT_FALSE(Key(WM_KEYUP, ViewWindow(), VK_F1 + 3));
  // With a modifier a binding acts anywhere.
  XxxSetKeyDown(VK_SHIFT, true);
  EXPECT_TRUE(Key(WM_KEYDOWN, main, 'T'));
  EXPECT_FALSE(EditorBarShown(kBarToolbar));
  Key(WM_KEYUP, main, 'T');
  XxxSetKeyDown(VK_SHIFT, false);
  // Nothing while a palette field has the focus; unbound keys pass.
  targets_.paletteFocus = true;
  EXPECT_FALSE(Key(WM_KEYDOWN, ViewWindow(), VK_F1 + 3));
  targets_.paletteFocus = false;
  EXPECT_FALSE(Key(WM_KEYDOWN, ViewWindow(), VK_F1 + 11));
  EXPECT_FALSE(Key(WM_CHAR, ViewWindow(), 'a'));
}

TEST_F(EditorKeysTest, OfTwoBindingsOnOneKeyTheLaterActsUntilDuplicatesAreDropped) {
  SEditorKeyBinding* table = EditorKeyBindingTable();
  SEditorKeyBinding* fullScreen = nullptr;
  for (std::size_t i = 0; i < kEditorKeyBindingCount; ++i)
    if (table[i].command == 40114) fullScreen = &table[i];
  ASSERT_NE(fullScreen, nullptr);
  // "Full screen" (later in the table) stored on Shift+T, the toolbar's key.
  fullScreen->modifiers = kEditorModShift;
  fullScreen->key = 'T';
  HWND main = EditorMainWindow();
  XxxSetKeyDown(VK_SHIFT, true);
  EXPECT_TRUE(Key(WM_KEYDOWN, main, 'T'));
  Key(WM_KEYUP, main, 'T');
  EXPECT_TRUE(EditorFullScreen());
  EXPECT_FALSE(EditorBarShown(kBarToolbar));  // the full-screen set
  EditorSetFullScreen(false);
  EXPECT_TRUE(EditorBarShown(kBarToolbar));
  DropDuplicateKeyBindings();
  EXPECT_TRUE(Key(WM_KEYDOWN, main, 'T'));
  Key(WM_KEYUP, main, 'T');
  XxxSetKeyDown(VK_SHIFT, false);
  EXPECT_FALSE(EditorFullScreen());
  EXPECT_FALSE(EditorBarShown(kBarToolbar));
}

TEST_F(EditorKeysTest, DeactivatingTheMainWindowReleasesAHeldCommand) {
  NewDocument();
  ASSERT_TRUE(Key(WM_MBUTTONDOWN, ViewWindow()));
  SendMessageA(EditorMainWindow(), WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_FALSE(g_EditorHeldKey.held);
  EXPECT_EQ(g_EditorHeldKey.command, 0);
  EXPECT_EQ(targets_.calls, (std::vector<std::string>{"camera 116 1332", "camera 116 1333"}));
  EXPECT_FALSE(Key(WM_MBUTTONUP, ViewWindow()));
  EXPECT_EQ(targets_.calls.size(), 2u);
}

TEST_F(EditorKeysTest, AKeyStoredTwiceStaysWithTheEarlierBinding) {
  SEditorKeyBinding* table = EditorKeyBindingTable();
  ASSERT_EQ(EditorKeyBindingCount(), kEditorKeyBindingCount);
  // "Save" (Ctrl+S) and "Refresh" (Ctrl+R): Refresh stored on Ctrl+S.
  SEditorKeyBinding* refresh = nullptr;
  for (std::size_t i = 0; i < kEditorKeyBindingCount; ++i)
    if (table[i].command == 40021) refresh = &table[i];
  ASSERT_NE(refresh, nullptr);
  refresh->modifiers = kEditorModCtrl;
  refresh->key = 'S';
  DropDuplicateKeyBindings();
  EXPECT_EQ(refresh->modifiers, 0);
  EXPECT_EQ(refresh->key, 0u);
  EXPECT_EQ(CommandKeyText(40003), "Ctrl+S");
  NewDocument();
  HMENU view = Rebuilt(2);
  EXPECT_EQ(ItemText(view, 40021), "&Refresh\t");
  // Its tool tip shows no key either.
  HWND parent = EditorStatusBar().m_hWnd;
  HWND button = CreateWindowExA(0, "Button", "R", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(4321)), nullptr, nullptr);
  AddToolTip(parent, 4321, "Refresh", 40021);
  TOOLINFOA info{};
  char text[80] = "";
  info.cbSize = sizeof(info);
  info.hwnd = parent;
  info.uId = reinterpret_cast<UINT_PTR>(button);
  info.lpszText = text;
  SendMessageA(EditorToolTipWindow(), TTM_GETTEXTA, sizeof(text), reinterpret_cast<LPARAM>(&info));
  EXPECT_STREQ(text, "Refresh");
  DestroyWindow(button);
}

TEST_F(EditorKeysTest, ToolTipsShowTheirKeyAfterTheDelay) {
  auto tipText = [](HWND parent, int control) {
    TOOLINFOA info{};
    char text[80] = "";
    info.cbSize = sizeof(info);
    info.hwnd = parent;
    info.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(parent, control));
    info.lpszText = text;
    SendMessageA(EditorToolTipWindow(), TTM_GETTEXTA, sizeof(text), reinterpret_cast<LPARAM>(&info));
    return std::string(text);
  };
  HWND toolbar = EditorToolbar().m_hWnd;
  ASSERT_NE(EditorToolTipWindow(), nullptr);
  EXPECT_EQ(tipText(toolbar, 40009), "Undo (Ctrl+Z)");
  EXPECT_EQ(tipText(toolbar, 102), "Vertex mode (V)");
  EXPECT_EQ(tipText(toolbar, 1116), "Player selector");
  EXPECT_EQ(tipText(EditorStatusBar().m_hWnd, 116), "Move (Mouse Middle Button)");
  EXPECT_EQ(tipText(EditorStatusBar().m_hWnd, 115), "Rotate (Ctrl+Mouse Middle Button)");
  // A minimap button (the window's buttons come with the minimap).
  HWND minimap = EditorMinimap().m_hWnd;
  HWND units = CreateWindowExA(0, "Button", "U", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, minimap,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(1019)), nullptr, nullptr);
  AddToolTip(minimap, 1019, "Toggle displaying of units", -1);
  EXPECT_EQ(tipText(minimap, 1019), "Toggle displaying of units");
  DestroyWindow(units);
  // A mouse move relayed from the loop over the Undo button shows its tip
  // once the delay has passed on the clock.
  static DWORD now = 500000;
  XxxSetHeadlessClock([](void*) { return now; }, nullptr);
  HWND undo = GetDlgItem(toolbar, 40009);
  HWND tips = EditorToolTipWindow();
  PostMessageA(undo, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
  session_->RunUntilIdle(1);
  now += 400;
  XxxTestPumpMessages();
  EXPECT_FALSE(IsWindowVisible(tips));
  now += 200;
  XxxTestPumpMessages();
  EXPECT_TRUE(IsWindowVisible(tips));
  char shown[64] = "";
  GetWindowTextA(tips, shown, sizeof(shown));
  EXPECT_STREQ(shown, "Undo (Ctrl+Z)");
  XxxSetHeadlessClock(nullptr, nullptr);
}

}  // namespace
