// Keys, the middle button and the wheel turned into commands through the
// binding table; the texts of bindings and keys; the tool tips that show
// each control's key.
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/shell/EditorCommands.h"
#include "editor/shell/EditorKeyBindings.h"
#include "editor/shell/EditorStartup.h"
#include "editor/shell/EditorWindows.h"
#include "editor/shell/ToolPalette.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32ToolTips.h"
#include "platform/win32/Win32Windows.h"

// Turns key, middle-button and wheel messages into WM_COMMAND messages by looking them up in the
// binding table, and makes the key texts of the tool tips from the same table. A press that
// matches leaves its command in this state, which blocks further presses until a release or
// EditorReleaseHeldKey clears it. A held binding sends its command twice, with notification 1 on
// the press and 0 when the hold ends. AddToolTip writes the key into a tip when it is registered,
// and EditorRelayToolTip passes the tool-tip window the messages it needs to show one.
SEditorHeldKey g_EditorHeldKey;

namespace {

// The one command that a key without modifiers can send from outside the view.
constexpr std::uint16_t kHelpCommand = 40120;

bool IsWheelKey(std::uint32_t key) { return key == kEditorKeyWheelUp || key == kEditorKeyWheelDown; }

// GetKeyState is negative while a key is down. It gives the state as of the message being handled,
// not of this instant, so the modifiers belong to the key they came with. Ctrl and Shift together
// give 8 | 4 = 12.
std::uint8_t CurrentModifiers() {
  std::uint8_t modifiers = 0;
  if (GetKeyState(static_cast<int>(VK_CONTROL)) < 0) modifiers |= kEditorModCtrl;
  if (GetKeyState(static_cast<int>(VK_MENU)) < 0) modifiers |= kEditorModAlt;
  if (GetKeyState(static_cast<int>(VK_SHIFT)) < 0) modifiers |= kEditorModShift;
  return modifiers;
}

// The command goes in the low word and the notification in the high word: 40009 (0x9C49) with
// notification 1 is 0x00019C49. SendMessageA returns only after the main window has handled the
// command.
void SendBoundCommand(std::uint16_t command, WORD notification) {
  if (HWND main = EditorMainWindow())
    SendMessageA(main, WM_COMMAND, static_cast<WPARAM>(command) | (static_cast<WPARAM>(notification) << 16), 0);
}

bool IsRelease(UINT message) { return message == WM_KEYUP || message == WM_SYSKEYUP || message == WM_MBUTTONUP; }
bool IsPress(UINT message) {
  return message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_MBUTTONDOWN || message == WM_MOUSEWHEEL;
}

// Appends as much as fits and keeps the terminator. With size 8 and "Ctrl+" in the text, 3 bytes
// are left, so "Shift" is cut to "Sh".
void AppendText(char* text, std::size_t size, const char* part) {
  const std::size_t used = std::strlen(text);
  if (used + 1 >= size) return;
  std::snprintf(text + used, size - used, "%s", part);
}

}  // namespace

bool EditorKeyCommand(UINT message, HWND window, WPARAM wParam) {
  if (!IsRelease(message) && !IsPress(message)) return false;
  const std::uint8_t modifiers = CurrentModifiers();
  std::uint32_t key;
  // The wheel's signed distance is the high word of wParam. A distance of 120 gives 0x00780000,
  // above 0xFFFF, so up; -120 gives 0xFF880000, negative as a signed value, so down. The button
  // flags in the low word cannot change the result.
  if (message == WM_MBUTTONDOWN || message == WM_MBUTTONUP)
    key = kEditorKeyMiddleButton;
  else if (message == WM_MOUSEWHEEL)
    key = static_cast<std::int32_t>(static_cast<DWORD>(wParam)) > 0xFFFF ? kEditorKeyWheelUp : kEditorKeyWheelDown;
  else
    key = static_cast<std::uint32_t>(wParam);

  // The released key is not compared with the pressed one: whichever bound or unbound key goes up,
  // the hold ends and the next press is accepted.
  if (IsRelease(message)) {
    if (modifiers != 0 || key != 0) {
      g_EditorHeldKey.modifiers = 0;
      g_EditorHeldKey.key = 0;
    }
    // The state is cleared before the command is sent, so a message handled during the send cannot
    // end the same hold a second time.
    if (g_EditorHeldKey.held) {
      const std::uint16_t command = g_EditorHeldKey.command;
      g_EditorHeldKey.held = false;
      g_EditorHeldKey.command = 0;
      SendBoundCommand(command, 0);
      return true;
    }
    // The press was an ordinary binding or none, so nothing is sent, and false lets the release go
    // on to its window.
    g_EditorHeldKey.command = 0;
    return false;
  }

  // A bound key still down repeats nothing; typing in a palette field is
  // not a command.
  if (g_EditorHeldKey.command != 0) return false;
  if (EditorCommandTargets().PaletteInputHasFocus()) return false;
  // A tool running an operation of its own takes no bound command.
  if (IsToolBusy()) return false;
  const SEditorKeyBinding* found = nullptr;
  const SEditorKeyBinding* table = EditorKeyBindingTable();
  // The modifiers must be equal, not merely included: Ctrl+Shift (12) does not find a Ctrl (8)
  // row. The loop runs to the end, so of two rows with the same key the later one wins. Rows
  // without modifiers and key never match.
  for (std::size_t i = 0; i < EditorKeyBindingCount(); ++i)
    if (table[i].modifiers == modifiers && table[i].key == key && (modifiers != 0 || key != 0)) found = &table[i];
  if (found == nullptr) return false;
  HWND view = EditorActiveView() != nullptr ? EditorCommandTargets().ViewWindow() : nullptr;
  // A plain key acts only in the view's own window, so that other windows keep their typing and
  // navigation keys. A binding with a modifier passes from any window, and so does the help
  // command.
  if ((view == nullptr || window != view) && modifiers == 0 && found->command != kHelpCommand) return false;
  // The state is filled in before the command is sent: if the command runs a message loop of its
  // own, further presses already find it taken and a release can end the hold.
  g_EditorHeldKey.modifiers = found->modifiers;
  g_EditorHeldKey.key = found->key;
  g_EditorHeldKey.command = found->command;
  g_EditorHeldKey.held = IsHeldKeyBinding(*found);
  SendBoundCommand(found->command, 1);
  // The wheel has no release message. Without this reset its command would stay in the state and
  // block the next press, even the next wheel step.
  if (IsWheelKey(key)) g_EditorHeldKey = SEditorHeldKey();
  return true;
}

// Works on a copy and clears the state first, so a release arriving during the send finds nothing
// to end. A press that is not a held binding is forgotten without a message.
void EditorReleaseHeldKey() {
  const SEditorHeldKey was = g_EditorHeldKey;
  g_EditorHeldKey = SEditorHeldKey();
  if (was.held && was.command != 0) SendBoundCommand(was.command, 0);
}

void KeyCodeName(std::uint32_t key, char* text, std::size_t size) {
  if (size == 0) return;
  text[0] = 0;
  const char* mouse = key == kEditorKeyWheelDown     ? "Mouse Wheel Down"
                      : key == kEditorKeyWheelUp     ? "Mouse Wheel Up"
                      : key == kEditorKeyMiddleButton ? "Mouse Middle Button"
                                                      : nullptr;
  // The mouse codes are negative as signed numbers, so they have to be answered before the test
  // below turns such codes away.
  if (mouse != nullptr) {
    std::snprintf(text, size, "%s", mouse);
    return;
  }
  // Zero and the remaining negative codes are no virtual keys; their name stays empty.
  if (static_cast<std::int32_t>(key) <= 0) return;
  // GetKeyNameTextA expects the scan code from bit 16 up, as in a key message's lParam: scan code
  // 0x2C is passed as 0x002C0000.
  const UINT scan = MapVirtualKeyA(key, MAPVK_VK_TO_VSC);
  GetKeyNameTextA(static_cast<LONG>(scan << 16), text, static_cast<int>(size));
}

void KeyBindingText(std::uint8_t modifiers, std::uint32_t key, char* text, std::size_t size, bool emptyWhenUnbound) {
  if (size == 0) return;
  text[0] = 0;
  if (modifiers == 0 && key == 0) {
    if (!emptyWhenUnbound) std::snprintf(text, size, "NONE");
    return;
  }
  // The two arrays run in parallel, and their order is the order in the text. Modifiers 12 with
  // the key Z give "Ctrl", "+", "Shift", then the "+" after the loop and "Z": "Ctrl+Shift+Z".
  const char* names[] = {"Ctrl", "Alt", "Shift"};
  const std::uint8_t bits[] = {kEditorModCtrl, kEditorModAlt, kEditorModShift};
  bool first = true;
  for (int i = 0; i < 3; ++i) {
    if ((modifiers & bits[i]) == 0) continue;
    if (!first) AppendText(text, size, "+");
    AppendText(text, size, names[i]);
    first = false;
  }
  if ((modifiers & (kEditorModCtrl | kEditorModAlt | kEditorModShift)) != 0) AppendText(text, size, "+");
  char name[64];
  KeyCodeName(key, name, sizeof(name));
  AppendText(text, size, name);
}

std::string KeyBindingText(std::uint8_t modifiers, std::uint32_t key, bool emptyWhenUnbound) {
  // Large enough for any result: the three modifiers take 15 characters with their plus signs and
  // the key name at most 63.
  char text[128];
  KeyBindingText(modifiers, key, text, sizeof(text), emptyWhenUnbound);
  return text;
}

// The first row wins here, while EditorKeyCommand takes the last row that matches a key. The row
// found may have no key.
const SEditorKeyBinding* FindCommandKeyBinding(std::uint16_t command) {
  const SEditorKeyBinding* table = EditorKeyBindingTable();
  for (std::size_t i = 0; i < EditorKeyBindingCount(); ++i)
    if (table[i].command == command) return &table[i];
  return nullptr;
}

// A command without a row and a row without a key both give the empty text, so callers need one
// test only.
std::string CommandKeyText(std::uint16_t command) {
  const SEditorKeyBinding* binding = FindCommandKeyBinding(command);
  if (binding == nullptr) return {};
  return KeyBindingText(binding->modifiers, binding->key, true);
}

void AddToolTip(HWND parent, int control, const char* text, int command) {
  HWND tips = EditorToolTipWindow();
  HWND tool = parent != nullptr ? GetDlgItem(parent, control) : nullptr;
  if (tips == nullptr || tool == nullptr) return;
  std::string tip = text != nullptr ? text : "";
  // The key is looked up now, so the tip carries the binding as it stands at this call.
  const std::string key = CommandKeyText(static_cast<std::uint16_t>(command == -1 ? control : command));
  if (!key.empty()) tip += " (" + key + ")";
  TOOLINFOA info{};
  info.cbSize = sizeof(info);
  // The tool is the control's whole window, named by its handle in uId. Without TTF_SUBCLASS the
  // tool-tip window does not see the control's mouse messages by itself, which is why
  // EditorRelayToolTip exists.
  info.uFlags = TTF_IDISHWND;
  info.hwnd = parent;
  info.uId = reinterpret_cast<UINT_PTR>(tool);
  // The local string only has to last through the send, as the tool-tip control keeps its own copy
  // of the text.
  info.lpszText = tip.data();
  SendMessageA(tips, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info));
}

void EditorRelayToolTip(const MSG& message) {
  HWND tips = EditorToolTipWindow();
  if (tips == nullptr) return;
  const UINT m = message.message;
  const bool keys = m >= WM_KEYFIRST && m <= WM_KEYLAST;
  const bool mouse = m >= WM_MOUSEFIRST && m <= WM_MOUSELAST;
  // The message after WM_NCMBUTTONUP is the middle button's double click, the last of this group.
  const bool nonClient = m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONUP + 1;
  if (!keys && !mouse && !nonClient) return;
  // TTM_RELAYEVENT takes a pointer to a MSG that is not const, so a copy is passed.
  MSG relayed = message;
  SendMessageA(tips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

namespace {

struct SStartupTip {
  int control;
  const char* text;
  int command;  // -1: the control's own
};

void AddTips(HWND parent, const SStartupTip* tips, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) AddToolTip(parent, tips[i].control, tips[i].text, tips[i].command);
}

template <std::size_t N>
void AddTips(HWND parent, const SStartupTip (&tips)[N]) {
  AddTips(parent, tips, N);
}

// The tips of one group of a palette sheet.
template <std::size_t N>
void AddGroupTips(int sheet, int group, const SStartupTip (&tips)[N]) {
  // A sheet or group that does not exist is skipped. The group's window becomes the parent because
  // GetDlgItem finds direct children only.
  HWND window = EditorCommandTargets().PaletteSheet(sheet);
  HWND groupWindow = window != nullptr ? GetDlgItem(window, group) : nullptr;
  if (groupWindow != nullptr) AddTips(groupWindow, tips, N);
}

}  // namespace

// Call it once the tool-tip window and the parent windows exist: AddToolTip passes over whatever
// is missing without a report.
void EditorAddStartupToolTips() {
  const SStartupTip toolbar[] = {{40009, "Undo", -1},         {40010, "Redo", -1},        {11, "Show terrain grid", -1},
                                 {102, "Vertex mode", -1},    {13, "Square mode", -1},    {108, "Edge mode", -1},
                                 {160, "General selection", -1}, {1116, "Player selector", -1},
                                 {1115, "Map selector", -1}};
  AddTips(EditorToolbar().m_hWnd, toolbar);
  const SStartupTip status[] = {{141, "Lock camera angle", -1}, {126, "Lock camera rotation", -1},
                                {115, "Rotate", -1},            {116, "Move", -1},
                                {117, "Zoom", -1},              {118, "Perspective", -1}};
  AddTips(EditorStatusBar().m_hWnd, status);
  const SStartupTip minimap[] = {{1019, "Toggle displaying of units", -1},
                                 {1020, "Toggle displaying of buildings", -1},
                                 {1021, "Toggle displaying of objects", -1},
                                 {1022, "Toggle displaying of resources", -1},
                                 {1023, "Toggle displaying of start locations", -1},
                                 {1024, "Toggle displaying of terrain", -1},
                                 {1025, "Toggle displaying of pathing", -1}};
  AddTips(EditorMinimap().m_hWnd, minimap);
  // The terrain sheet.
  const SStartupTip terrainBrush[] = {{145, "Brush size", 1314}, {144, "Brush size", 1314}, {157, "Brush type", 1334},
                                      {158, "Brush type", 1334}, {161, "Raise/lower selection", -1},
                                      {171, "Turn edge", -1}};
  // Controls 145 and 144 both name command 1314, so both tips show that command's key instead of
  // looking up their own numbers.
  AddGroupTips(0, 22, terrainBrush);
  const SStartupTip raise[] = {{162, "Raises/lower region", -1},
                               {175, "Raises/lower modify selection", -1},
                               {178, "Raises/lowers one vertex only once", -1}};
  AddGroupTips(0, 20, raise);
  const SStartupTip level[] = {{176, "Level region", -1}, {262, "Level modify selection", -1}};
  AddGroupTips(0, 1012, level);
  const SStartupTip smooth[] = {{172, "Smooth region", -1}, {174, "Smooth modify selection", -1}};
  AddGroupTips(0, 19, smooth);
  const SStartupTip colour[] = {{211, "Color region", -1},        {213, "Color modify selection", -1},
                                {214, "Color clear selection", -1}, {215, "Pick color", -1},
                                {219, "Smooth color region", -1},  {221, "Smooth color selection", -1}};
  AddGroupTips(0, 1011, colour);
  const SStartupTip height[] = {{165, "Camera/real height interpolate region", -1},
                                {263, "Camera/real height interpolate selection", -1},
                                {264, "Reset camera height", -1}};
  AddGroupTips(0, 1013, height);
  // The texturing sheet.
  const SStartupTip textureBrush[] = {{1269, "Brush size", 1314},           {1266, "Brush size", 1314},
                                      {149, "Brush transition size", 1314}, {148, "Brush transition size", 1314},
                                      {1267, "Brush type", 1334},           {1268, "Brush type", 1334}};
  AddGroupTips(1, 1265, textureBrush);
  const SStartupTip levelSelection[] = {{1278, "Level selection", -1}};
  AddGroupTips(1, 1203, levelSelection);
  const SStartupTip passability[] = {{1371, "Passability", -1}};
  AddGroupTips(1, 1209, passability);
  // The units sheet.
  const SStartupTip unitBrush[] = {{1282, "Brush size", 1314}, {1281, "Brush size", 1314}, {1274, "Brush type", 1334},
                                   {1275, "Brush type", 1334}};
  AddGroupTips(3, 17, unitBrush);
  const SStartupTip entityDelete[] = {{1280, "Entity delete", -1}};
  AddGroupTips(3, 1276, entityDelete);
  // The selection sheet.
  const SStartupTip unitSelection[] = {{1354, "Unit selection", -1},
                                       {1832, "Unit parent selection", -1},
                                       {1365, "Double click selects same units from same owner.", -1}};
  // The first argument is the sheet's index, not its place in this function: the selection sheet
  // is 2 although the units sheet, 3, comes before it.
  AddGroupTips(2, 23, unitSelection);
  const SStartupTip general[] = {{160, "General selection", -1}};
  // Control 160 is also on the toolbar. The parents differ, so these are two tools, and both show
  // the key of command 160.
  AddGroupTips(2, 1355, general);
  const SStartupTip locations[] = {{1358, "Map locations", -1}};
  AddGroupTips(2, 1348, locations);
  // The lights sheet.
  const SStartupTip lights[] = {{1433, "Light edit", -1},
                                {1109, "Diffuse color", -1},
                                {1069, "Specular color", -1},
                                {1071, "X position", -1},
                                {1070, "X position", -1},
                                {1073, "Y position", -1},
                                {1072, "Y position", -1},
                                {1075, "Z position", -1},
                                {1074, "Z position", -1},
                                {1077, "Minimum radius", -1},
                                {1076, "Minimum radius", -1},
                                {1079, "Maximum radius", -1},
                                {1078, "Maximum radius", -1},
                                {1451, "Show maximum radius, minimum radius and center", -1},
                                {1452, "Show minimum radius and center", -1},
                                {1453, "Show center only", -1},
                                {1434, "Calculate lights", -1},
                                {1439, "Change light color intensity", -1}};
  // Paired controls such as 1071 and 1070 share a text, but each looks up its own number, so a key
  // appears only on those that a row sends.
  AddGroupTips(4, 1151, lights);
}
