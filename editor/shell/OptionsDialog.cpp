// The options dialog: its tab strip and three pages bound to the settings,
// the "&Apply" state, and the Keyboard page's key capture through an edit
// subclass and a keyboard hook of the thread.
#include "editor/shell/OptionsDialog.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/controlkit/BoundControls.h"
#include "core/controlkit/ButtonEx.h"
#include "core/controlkit/ControlKit.h"
#include "core/controlkit/SpinControl.h"
#include "editor/shell/EditorCommands.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorKeyBindings.h"
#include "editor/shell/EditorSettingsArchive.h"
#include "platform/win32/Win32Bitmaps.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Hooks.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32TabControl.h"
#include "platform/win32/Win32Thread.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {

// The index of a name here is also the page's index in SOptionsState::pages, the image index of
// its tab and the number remembered as the last page shown.
const char* const kPageNames[3] = {"General", "Display", "Keyboard"};
// The position in this list is the number saved in general setting 41, so reordering the names
// changes the meaning of settings already stored. The fallback 3 selects "Load last used
// scenario".
const char* const kStartupActions[4] = {"Do nothing", "Show create new scenario dialog", "Show scenario open dialog",
                                        "Load last used scenario"};
// The position is the saved number here too: fallback 3 is "Medium".
const char* const kShadowDetails[5] = {"Off", "Drop", "Low", "Medium", "High"};
// This list runs from best to worst, the reverse of the shadow list, so its fallback 0 means "Very
// high".
const char* const kTextureDetails[5] = {"Very high", "High", "Medium", "Low", "Very low"};

// The colour buttons and the view-colour tags they edit.
struct SColourRow {
  int id;
  DWORD tag;
};
// Row i belongs to SOptionsState::colours[i]. The loops that load, store and bind colours all run
// to 10, so a new row needs that count raised in each of them and in the array.
const SColourRow kColourRows[10] = {{1106, 40}, {1107, 50}, {1108, 60},  {1097, 90},  {1098, 100},
                                    {1099, 110}, {1093, 120}, {1094, 130}, {1100, 140}, {1104, 150}};

// One command's shortcut as it was last accepted. The Keyboard page edits the live binding table
// directly, so these copies are what Cancel restores and what changes are measured against.
struct SKeyCopy {
  std::uint8_t modifiers;
  std::uint32_t key;
};

// Everything one run of the dialog needs. The binding rows hold addresses of the working copies
// below, so the object must stay where it is from BuildRows until the dialog has closed.
struct SOptionsState {
  HWND dialog = nullptr;
  HWND pages[3] = {};
  HIMAGELIST images = nullptr;
  HHOOK hook = nullptr;
  // The edit control's own window procedure, replaced by KeyFieldProc, which hands on whatever it
  // does not handle itself.
  WNDPROC keyFieldProc = nullptr;
  // Working copies of the bound settings.
  BYTE undoLevels = 100;
  BYTE sizeLimitOn = 0;
  DWORD sizeKilobytes = 60000;
  BYTE recentCount = 9;
  BYTE backupCount = 1;
  BYTE showAxes = 1;
  BYTE highlightVertices = 1;
  BYTE highlightSquares = 1;
  DWORD colours[10] = {};
  DWORD unitWidth = 4;
  DWORD unitHeight = 4;
  float lineHorizontal = 0.15f;
  float lineVertical = 0.1f;
  // Five rows are used, followed by an empty one that ends the table.
  SWXControlBinding general[8];
  // 3 check boxes, 10 colours and 4 spins make 17 rows; with the empty end row 18 of the 20 places
  // are taken.
  SWXControlBinding display[20];
  // The bindings as the page opened (or "&Apply" last stored them).
  std::vector<SKeyCopy> keys;
  // The captured key.
  std::uint8_t capturedModifiers = 0;
  std::uint32_t capturedKey = 0;
  // Set once there is a combination to assign, either pressed by the user or taken from the chosen
  // command. Assign does nothing before that.
  bool captured = false;
  // Set just before the dialog is ended, so that messages arriving while it closes are ignored by
  // the page and dialog procedures.
  bool ending = false;
  // While the dialog opens its controls' notices change nothing.
  bool opening = true;
};

// The state of the open dialog, or null. The window procedures and the keyboard hook find their
// data through it, and it also keeps a second dialog from opening.
SOptionsState* g_pOptions = nullptr;

SSettingValue* General(DWORD tag) { return EditorSetting(30, tag); }
SSettingValue* View(DWORD tag) { return EditorSetting(40, tag); }
SSettingValue* ViewColour(DWORD tag) { return EditorSetting(40, 20, tag); }
// A setting that does not exist reads as the fallback, and Store silently skips it. The same
// fallback must be used wherever a tag is read, or an untouched page would count as changed.
DWORD Number(SSettingValue* value, DWORD fallback) { return value != nullptr ? value->number : fallback; }
void Store(SSettingValue* value, DWORD number) {
  if (value != nullptr) value->number = number;
}
float FloatOf(SSettingValue* value, float fallback) { return value != nullptr ? EditorSettingFloat(value) : fallback; }
// Copies the bits of the float into the number field without converting: a plain assignment would
// turn 0.15 into 0.
void StoreFloat(SSettingValue* value, float number) {
  if (value == nullptr) return;
  std::memcpy(&value->number, &number, sizeof number);
}

// The limits and the step are floats whatever the type of the variable; the type tells how the
// variable behind the pointer is stored, so the two must agree. Float values get two decimals,
// enough to show steps of 0.05.
SWXControlBinding Spin(int id, float minimum, float maximum, float step, BYTE type, void* variable) {
  SWXControlBinding row;
  row.id = id;
  row.minimum = minimum;
  row.maximum = maximum;
  row.step = step;
  row.valueType = type;
  row.variable = variable;
  if (type == WX_VALUE_FLOAT) row.decimals = 2;
  return row;
}
SWXControlBinding Check(int id, BYTE* variable) {
  SWXControlBinding row;
  row.id = id;
  row.variable = variable;
  return row;
}
// The colour is copied out of the variable here, so the variable must already hold the setting
// when the row is built.
SWXControlBinding Colour(int id, DWORD* variable) {
  SWXControlBinding row;
  row.id = id;
  row.valueType = WX_BUTTON_COLOUR;
  row.colour = *variable;
  row.variable = variable;
  return row;
}

// Fills the working copies from the settings. StoreCopies is its mirror: a setting added to one
// needs its line in the other, with the same tag.
void LoadCopies(SOptionsState& s) {
  s.undoLevels = static_cast<BYTE>(Number(General(10), 100));
  s.sizeLimitOn = static_cast<BYTE>(Number(General(20), 0));
  s.sizeKilobytes = Number(General(30), 60000);
  s.recentCount = static_cast<BYTE>(Number(General(90), 9));
  s.backupCount = static_cast<BYTE>(Number(General(120), 1));
  s.showAxes = static_cast<BYTE>(Number(View(40), 1));
  s.highlightVertices = static_cast<BYTE>(Number(ViewColour(20), 1));
  s.highlightSquares = static_cast<BYTE>(Number(ViewColour(70), 1));
  for (int i = 0; i < 10; ++i) s.colours[i] = Number(ViewColour(kColourRows[i].tag), 0);
  s.unitWidth = Number(ViewColour(160), 4);
  s.unitHeight = Number(ViewColour(170), 4);
  s.lineHorizontal = FloatOf(ViewColour(180), 0.15f);
  s.lineVertical = FloatOf(ViewColour(190), 0.1f);
}

// Writes only the working copies; the three drop-down lists have none and are stored by StoreAll
// straight from their controls.
void StoreCopies(const SOptionsState& s) {
  Store(General(10), s.undoLevels);
  Store(General(20), s.sizeLimitOn);
  Store(General(30), s.sizeKilobytes);
  Store(General(90), s.recentCount);
  Store(General(120), s.backupCount);
  Store(View(40), s.showAxes);
  Store(ViewColour(20), s.highlightVertices);
  Store(ViewColour(70), s.highlightSquares);
  for (int i = 0; i < 10; ++i) Store(ViewColour(kColourRows[i].tag), s.colours[i]);
  Store(ViewColour(160), s.unitWidth);
  Store(ViewColour(170), s.unitHeight);
  StoreFloat(ViewColour(180), s.lineHorizontal);
  StoreFloat(ViewColour(190), s.lineVertical);
}

// Ties each control id to its working copy and range. The tables carry no count, so the empty row
// after the last one must stay.
void BuildRows(SOptionsState& s) {
  SWXControlBinding* g = s.general;
  g[0] = Spin(kOptionsUndoLevelsSpin, 1, 500, 1, WX_VALUE_BYTE, &s.undoLevels);
  g[1] = Check(kOptionsSizeLimit, &s.sizeLimitOn);
  g[2] = Spin(kOptionsSizeSpin, 1, 1000000, 10, WX_VALUE_DWORD, &s.sizeKilobytes);
  g[3] = Spin(kOptionsRecentSpin, 0, 9, 1, WX_VALUE_BYTE, &s.recentCount);
  g[4] = Spin(kOptionsBackupSpin, 0, 100, 1, WX_VALUE_BYTE, &s.backupCount);
  g[5] = SWXControlBinding{};
  SWXControlBinding* d = s.display;
  int n = 0;
  d[n++] = Check(1064, &s.showAxes);
  d[n++] = Check(1096, &s.highlightVertices);
  d[n++] = Check(1095, &s.highlightSquares);
  for (int i = 0; i < 10; ++i) d[n++] = Colour(kColourRows[i].id, &s.colours[i]);
  d[n++] = Spin(1082, 0, 512, 1, WX_VALUE_DWORD, &s.unitWidth);
  d[n++] = Spin(1084, 0, 512, 1, WX_VALUE_DWORD, &s.unitHeight);
  d[n++] = Spin(1086, 0, 1, 0.05f, WX_VALUE_FLOAT, &s.lineHorizontal);
  d[n++] = Spin(1088, 0, 1, 0.05f, WX_VALUE_FLOAT, &s.lineVertical);
  d[n] = SWXControlBinding{};
}

HWND Item(const SOptionsState& s, int page, int id) { return GetDlgItem(s.pages[page], id); }
LRESULT PageMessage(const SOptionsState& s, int page, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendDlgItemMessageA(s.pages[page], id, message, wParam, lParam);
}

SEditorKeyBinding* Bindings() { return EditorKeyBindingTable(); }
std::size_t BindingCount() { return EditorKeyBindingCount(); }

// A leading '^' in a binding's name is a mark and not shown: "^Copy" is listed as "Copy". A null
// name gives an empty text.
std::string DisplayName(const SEditorKeyBinding& binding) {
  const char* name = binding.name != nullptr ? binding.name : "";
  return name[0] == '^' ? name + 1 : name;
}

// The category number comes from the item's data, not its position, so the order of the list does
// not matter. No selection counts as 0, which FillCommands and SetDefaultKeys take as every
// category.
int SelectedCategory(const SOptionsState& s) {
  const LRESULT index = PageMessage(s, 2, kOptionsCategories, CB_GETCURSEL, 0, 0);
  return index < 0 ? 0 : static_cast<int>(PageMessage(s, 2, kOptionsCategories, CB_GETITEMDATA, index, 0));
}
// The selected command's binding, or null.
SEditorKeyBinding* SelectedBinding(const SOptionsState& s) {
  const LRESULT index = PageMessage(s, 2, kOptionsCommands, LB_GETCURSEL, 0, 0);
  if (index < 0) return nullptr;
  const auto number = static_cast<std::size_t>(PageMessage(s, 2, kOptionsCommands, LB_GETITEMDATA, index, 0));
  // A failed item-data query returns -1, which becomes a huge unsigned number and is turned away
  // by this range check.
  return number < BindingCount() ? &Bindings()[number] : nullptr;
}

// Compares the live table with the copies entry by entry, so a shortcut changed and then changed
// back is no change.
bool KeysChanged(const SOptionsState& s) {
  for (std::size_t i = 0; i < BindingCount() && i < s.keys.size(); ++i)
    if (Bindings()[i].modifiers != s.keys[i].modifiers || Bindings()[i].key != s.keys[i].key) return true;
  return false;
}
// Makes the present table the new baseline. After this, Cancel can go back no further than this
// point.
void CopyKeys(SOptionsState& s) {
  s.keys.clear();
  for (std::size_t i = 0; i < BindingCount(); ++i) s.keys.push_back({Bindings()[i].modifiers, Bindings()[i].key});
}

// For lists whose position is itself the saved value. With nothing selected it answers 0, the
// first entry.
DWORD ListValue(const SOptionsState& s, int page, int id) {
  const LRESULT index = PageMessage(s, page, id, CB_GETCURSEL, 0, 0);
  return index < 0 ? 0 : static_cast<DWORD>(index);
}

// Works the button's state out afresh from the keys, the bound controls and the three lists,
// instead of setting a flag on each edit. Taking an edit back by hand therefore greys the button
// again.
void UpdateApply(SOptionsState& s) {
  if (s.opening) return;
  bool changed = KeysChanged(s);
  for (HWND page : s.pages) changed = changed || WXAnyBoundValueChanged(page);
  changed = changed || ListValue(s, 0, kOptionsStartup) != Number(General(41), 3);
  changed = changed || ListValue(s, 1, kOptionsShadowDetail) != Number(View(140), 3);
  changed = changed || ListValue(s, 1, kOptionsTextureDetail) != Number(View(150), 0);
  EnableWindow(GetDlgItem(s.dialog, kOptionsApply), changed ? TRUE : FALSE);
}

// Asks the check box itself and not the working copy, so the size controls follow a click at once,
// before anything is stored.
void EnableSizeLimit(const SOptionsState& s) {
  const BOOL on = IsDlgButtonChecked(s.pages[0], kOptionsSizeLimit) == BST_CHECKED ? TRUE : FALSE;
  for (int id : {kOptionsSizeField, kOptionsSizeSpin, kOptionsSizeLabel}) EnableWindow(Item(s, 0, id), on);
}

void ShowDefaultKey(const SOptionsState& s) {
  const SEditorKeyBinding* binding = SelectedBinding(s);
  const std::string text = binding != nullptr ? KeyBindingText(binding->defaultModifiers, binding->defaultKey, false) : "";
  SetDlgItemTextA(s.pages[2], kOptionsDefaultKey, text.c_str());
}

// Rebuilds the command list for the chosen category. Emptying the list drops the selection, so the
// assign button is disabled and the default key shown becomes blank.
void FillCommands(SOptionsState& s) {
  const int category = SelectedCategory(s);
  PageMessage(s, 2, kOptionsCommands, LB_RESETCONTENT, 0, 0);
  for (std::size_t i = 0; i < BindingCount(); ++i) {
    const SEditorKeyBinding& binding = Bindings()[i];
    if (category != 0 && static_cast<int>(binding.category) != category) continue;
    const std::string name = DisplayName(binding);
    const LRESULT index = PageMessage(s, 2, kOptionsCommands, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    // The item remembers its index in the binding table. With a category filter the position in
    // the list is no longer that index, and SelectedBinding relies on the stored one.
    if (index >= 0) PageMessage(s, 2, kOptionsCommands, LB_SETITEMDATA, index, static_cast<LPARAM>(i));
  }
  EnableWindow(Item(s, 2, kOptionsAssign), FALSE);
  ShowDefaultKey(s);
}

// Enter, Delete and the arrow keys. VK_LEFT, VK_UP, VK_RIGHT and VK_DOWN are consecutive codes,
// 0x25 to 0x28, so one range covers the four.
bool IsReservedKey(std::uint32_t key) {
  return key == VK_RETURN || key == VK_DELETE || (key >= VK_LEFT && key <= VK_DOWN);
}

// A key captured in the "Key" field.
void Capture(SOptionsState& s, std::uint8_t modifiers, std::uint32_t key) {
  SEditorKeyBinding* binding = SelectedBinding(s);
  if (binding == nullptr) return;
  s.capturedModifiers = modifiers;
  s.capturedKey = key;
  s.captured = true;
  SetDlgItemTextA(s.pages[2], kOptionsKey, KeyBindingText(modifiers, key, false).c_str());
  // Comparing with the command's present shortcut keeps the button off when an assignment would
  // change nothing, and means the owner found below can never be the command itself.
  const bool differs = modifiers != binding->modifiers || key != binding->key;
  const SEditorKeyBinding* owner = nullptr;
  // Key 0 stands for no shortcut and may be shared by many commands, so it is never looked up as a
  // conflict.
  if (differs && key != 0)
    for (std::size_t i = 0; i < BindingCount(); ++i)
      if (Bindings()[i].modifiers == modifiers && Bindings()[i].key == key) owner = &Bindings()[i];
  std::string message;
  // A reserved key is still shown in the field, but its message takes precedence over a conflict
  // and the assign button stays disabled. A key owned by another command may be assigned; the
  // message only says who holds it.
  if (IsReservedKey(key)) {
    message = kOptionsReservedText;
  } else if (owner != nullptr) {
    char text[256];
    std::snprintf(text, sizeof text, kOptionsAssignedText, DisplayName(*owner).c_str());
    message = text;
  }
  SetDlgItemTextA(s.pages[2], kOptionsMessage, message.c_str());
  EnableWindow(Item(s, 2, kOptionsAssign), differs && !IsReservedKey(key) ? TRUE : FALSE);
}

// The high bit of GetKeyState means the key is down; the low bit is only its toggle state and must
// be masked out.
std::uint8_t HeldModifiers() {
  std::uint8_t modifiers = 0;
  if ((GetKeyState(VK_CONTROL) & 0x8000) != 0) modifiers |= kEditorModCtrl;
  if ((GetKeyState(VK_MENU) & 0x8000) != 0) modifiers |= kEditorModAlt;
  if ((GetKeyState(VK_SHIFT) & 0x8000) != 0) modifiers |= kEditorModShift;
  return modifiers;
}

// Turns the edit control into a key catcher: key presses, the middle button and the wheel become
// captures, and messages that would edit the text are swallowed. The text itself is set by Capture
// through WM_SETTEXT, which still reaches the original procedure.
LRESULT KeyFieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  SOptionsState* s = g_pOptions;
  if (s == nullptr || s->keyFieldProc == nullptr) return DefWindowProcA(field, message, wParam, lParam);
  switch (message) {
    case WM_GETDLGCODE:
      // Asks the dialog manager to leave keys such as the arrows to this field instead of using
      // them for navigation.
      return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
    // Combinations with Alt, and F10, arrive as system keys. Answering 0 also keeps them from
    // opening the menu.
    case WM_SYSKEYDOWN: {
      const auto key = static_cast<std::uint32_t>(wParam);
      // A modifier alone is no shortcut. For Ctrl+S the Ctrl press returns here, and the S press
      // that follows is captured with Ctrl read as held.
      if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_LWIN || key == VK_RWIN || key == VK_APPS)
        return 0;
      // Backspace is captured as key 0, which is how a command's shortcut is removed.
      Capture(*s, HeldModifiers(), key == VK_BACK ? 0u : key);
      return 0;
    }
    case WM_MBUTTONDOWN:
      SetFocus(field);
      Capture(*s, HeldModifiers(), kEditorKeyMiddleButton);
      return 0;
    case WM_MOUSEWHEEL:
      // The wheel distance is signed, so the cast matters: one notch down is -120, which as an
      // unsigned word reads 65416 and would pass for a turn up.
      Capture(*s, HeldModifiers(),
              static_cast<SHORT>(HIWORD(wParam)) > 0 ? kEditorKeyWheelUp : kEditorKeyWheelDown);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetFocus(field);
      return 0;
    // The conflict or reserved-key message goes when the field is left. The message itself must go
    // on to the edit control, which gives up its caret there.
    case WM_KILLFOCUS:
      SetDlgItemTextA(s->pages[2], kOptionsMessage, "");
      break;
    // Without this the typed character would be added to the shortcut's name, and the clipboard,
    // undo and context menu could alter the text.
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_UNDO:
    case WM_CLEAR:
    case WM_CONTEXTMENU:
      return 0;
    default:
      break;
  }
  return CallWindowProcA(s->keyFieldProc, field, message, wParam, lParam);
}

// Tab pressed in the "Key" field goes to the field.
LRESULT KeyboardHook(int code, WPARAM wParam, LPARAM lParam) {
  SOptionsState* s = g_pOptions;
  // HC_ACTION alone is accepted, because a message merely peeked at is reported with another code
  // and would be captured twice. Bit 31 of lParam is set on release, so only the press counts.
  if (s != nullptr && code == HC_ACTION && wParam == VK_TAB && (lParam & 0x80000000) == 0) {
    HWND field = Item(*s, 2, kOptionsKey);
    if (field != nullptr && GetFocus() == field) {
      SendMessageA(field, WM_KEYDOWN, VK_TAB, lParam);
      // A nonzero answer discards the Tab, so the dialog does not also move the focus to the next
      // control.
      return 1;
    }
  }
  return CallNextHookEx(s != nullptr ? s->hook : nullptr, code, wParam, lParam);
}

// Gives the captured shortcut to the selected command and takes it from any other holder. If one
// command has Ctrl+S and it is assigned to a second, the first is left with no key. The live table
// changes at once; Cancel undoes it from the copies.
void Assign(SOptionsState& s) {
  SEditorKeyBinding* binding = SelectedBinding(s);
  if (binding == nullptr || !s.captured) return;
  if (s.capturedKey != 0)
    for (std::size_t i = 0; i < BindingCount(); ++i)
      if (Bindings()[i].modifiers == s.capturedModifiers && Bindings()[i].key == s.capturedKey) {
        Bindings()[i].modifiers = 0;
        Bindings()[i].key = 0;
      }
  // Written after the clearing loop, which may have emptied this very binding if it already held
  // the combination.
  binding->modifiers = s.capturedModifiers;
  binding->key = s.capturedKey;
  UpdateApply(s);
  EnableWindow(Item(s, 2, kOptionsAssign), FALSE);
}

// Resets the chosen category, or all commands, to the default shortcuts, then resolves clashes
// over the whole table, since a default just restored may be in use by a command of another
// category.
void SetDefaultKeys(SOptionsState& s) {
  const int category = SelectedCategory(s);
  SEditorKeyBinding* table = Bindings();
  for (std::size_t i = 0; i < BindingCount(); ++i)
    if (category == 0 || static_cast<int>(table[i].category) == category) {
      table[i].modifiers = table[i].defaultModifiers;
      table[i].key = table[i].defaultKey;
    }
  for (std::size_t i = 0; i < BindingCount(); ++i)
    for (std::size_t j = i + 1; j < BindingCount(); ++j) {
      SEditorKeyBinding& first = table[i];
      SEditorKeyBinding& second = table[j];
      // This test also covers a first entry cleared in an earlier turn of the inner loop: its key
      // is then 0 and the remaining pairs are skipped.
      if (first.key == 0 || first.key != second.key || first.modifiers != second.modifiers) continue;
      // The command whose default the shortcut is keeps it. If a reset command gets back Ctrl+D
      // while a later one was given Ctrl+D by hand, the later one is cleared; if both have it as
      // default, the earlier one wins.
      const bool firstHoldsDefault = first.key == first.defaultKey && first.modifiers == first.defaultModifiers;
      SEditorKeyBinding& cleared = firstHoldsDefault ? second : first;
      cleared.modifiers = 0;
      cleared.key = 0;
    }
  if (const SEditorKeyBinding* binding = SelectedBinding(s)) {
    s.capturedModifiers = binding->modifiers;
    s.capturedKey = binding->key;
    SetDlgItemTextA(s.pages[2], kOptionsKey, KeyBindingText(binding->modifiers, binding->key, false).c_str());
  }
  UpdateApply(s);
}

// Starts the capture from the command's present shortcut and moves the focus to the key field, so
// the next key pressed is taken as the new one. The assign button waits until that key differs.
void ChooseCommand(SOptionsState& s) {
  const SEditorKeyBinding* binding = SelectedBinding(s);
  if (binding == nullptr) return;
  s.capturedModifiers = binding->modifiers;
  s.capturedKey = binding->key;
  s.captured = true;
  SetDlgItemTextA(s.pages[2], kOptionsKey, KeyBindingText(binding->modifiers, binding->key, false).c_str());
  SetFocus(Item(s, 2, kOptionsKey));
  EnableWindow(Item(s, 2, kOptionsAssign), FALSE);
  ShowDefaultKey(s);
}

void ChooseCategory(SOptionsState& s) {
  const LRESULT index = PageMessage(s, 2, kOptionsCategories, CB_GETCURSEL, 0, 0);
  if (index >= 0) {
    char name[128] = "";
    PageMessage(s, 2, kOptionsCategories, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(name));
    // The category is remembered by name and at once, not on OK, so the choice outlives Cancel.
    // Open looks the name up again.
    if (SSettingValue* value = General(70)) value->text = name;
  }
  FillCommands(s);
}

// The order matters: the controls are read into the working copies first, and only then are the
// copies written to the settings. Shortcuts are not handled here, as they already stand in the
// live table.
void StoreAll(SOptionsState& s) {
  for (HWND page : s.pages) WXReadBoundValues(page);
  StoreCopies(s);
  Store(General(41), ListValue(s, 0, kOptionsStartup));
  Store(View(140), ListValue(s, 1, kOptionsShadowDetail));
  Store(View(150), ListValue(s, 1, kOptionsTextureDetail));
}

bool KeyFieldFocused(const SOptionsState& s) {
  HWND field = Item(s, 2, kOptionsKey);
  return field != nullptr && GetFocus() == field;
}

// Every command notice from a page, handled or not, ends in UpdateApply, so controls without a
// case of their own still refresh the button.
void PageCommand(SOptionsState& s, int id, WORD code) {
  switch (id) {
    case kOptionsSizeLimit:
      EnableSizeLimit(s);
      break;
    case kOptionsCategories:
      if (code == CBN_SELCHANGE) ChooseCategory(s);
      break;
    case kOptionsCommands:
      if (code == LBN_SELCHANGE) ChooseCommand(s);
      break;
    case kOptionsAssign:
      if (code == BN_CLICKED) Assign(s);
      break;
    case kOptionsSetDefaults:
      if (code == BN_CLICKED) SetDefaultKeys(s);
      break;
    default:
      for (const SColourRow& row : kColourRows)
        if (row.id == id && code == BN_CLICKED) WXPickButtonColor(s.dialog, GetDlgItem(s.pages[1], id));
      break;
  }
  UpdateApply(s);
}

// The pages share this procedure. FALSE for WM_INITDIALOG keeps the system from giving the focus
// to a page while it is being created.
INT_PTR PageProc(HWND page, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  SOptionsState* s = g_pOptions;
  if (message == WM_INITDIALOG) return FALSE;
  if (s == nullptr || s->ending) return FALSE;
  if (message == WM_COMMAND) {
    PageCommand(*s, LOWORD(wParam), HIWORD(wParam));
    return TRUE;
  }
  if (message == WX_SPIN_VALUESET || message == WX_SPIN_TRACKCHANGED || message == WX_SPIN_TEXTCHANGE) {
    UpdateApply(*s);
    return FALSE;
  }
  (void)page;
  return FALSE;
}

// The three pages lie on top of each other and only one is visible. Its number is stored right
// away, so the dialog reopens there even after Cancel.
void ShowPage(SOptionsState& s, int page) {
  for (int i = 0; i < 3; ++i) ShowWindow(s.pages[i], i == page ? SW_SHOW : SW_HIDE);
  Store(EditorSetting(10, 60), static_cast<DWORD>(page));
}

// Builds the dialog in dependent steps: settings into copies, copies into binding rows, rows onto
// the pages, then the lists, the key field and the hook. False means a page could not be created
// or bound, and the caller ends the dialog.
bool Open(HWND dialog, SOptionsState& s) {
  s.dialog = dialog;
  WXCenterWindow(dialog, nullptr);
  HWND tabs = GetDlgItem(dialog, kOptionsTabs);
  s.images = ImageList_Create(18, 16, ILC_COLOR24 | ILC_MASK, 3, 0);
  if (s.images != nullptr) {
    if (HBITMAP strip = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kOptionsTabImages))) {
      // Magenta pixels of the strip become transparent. The image list keeps its own copy of the
      // picture, so the bitmap can be deleted straight away.
      ImageList_AddMasked(s.images, strip, 0xFF00FF);
      DeleteObject(strip);
    }
    SendMessageA(tabs, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(s.images));
  }
  for (int i = 0; i < 3; ++i) {
    TCITEMA item{};
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    item.pszText = const_cast<char*>(kPageNames[i]);
    item.iImage = i;
    SendMessageA(tabs, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
  RECT area{};
  GetWindowRect(tabs, &area);
  // With FALSE the tab control shrinks its window rectangle to the area inside the tabs. The
  // result is in screen coordinates, hence the conversion of its corner before the pages are
  // placed.
  SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  POINT corner{area.left, area.top};
  ScreenToClient(dialog, &corner);
  // Must come before BuildRows, which copies the colour values into the rows.
  LoadCopies(s);
  BuildRows(s);
  // The Keyboard page has no bound controls, so its table is null and the binding step is skipped.
  SWXControlBinding* tables[3] = {s.general, s.display, nullptr};
  for (int i = 0; i < 3; ++i) {
    s.pages[i] = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kOptionsPages[i]), dialog, PageProc, 0);
    if (s.pages[i] == nullptr) return false;
    // Above the tab strip, which the template made first (on top).
    SetWindowPos(s.pages[i], HWND_TOP, corner.x, corner.y, area.right - area.left, area.bottom - area.top, 0);
    if (tables[i] != nullptr && !WXBindControls(s.pages[i], tables[i])) return false;
  }
  const int remembered = static_cast<int>(Number(EditorSetting(10, 60), 0));
  // A stored number outside 0 to 2 falls back to the first page: 7 gives 0, and 0xFFFFFFFF becomes
  // -1 and gives 0 as well.
  const int page = remembered >= 0 && remembered < 3 ? remembered : 0;
  SendMessageA(tabs, TCM_SETCURSEL, static_cast<WPARAM>(page), 0);
  ShowPage(s, page);
  EnableSizeLimit(s);

  for (const char* action : kStartupActions)
    PageMessage(s, 0, kOptionsStartup, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(action));
  PageMessage(s, 0, kOptionsStartup, CB_SETCURSEL, Number(General(41), 3), 0);

  for (std::size_t i = 0; i < kEditorKeyCategoryCount; ++i) {
    const LRESULT index =
        PageMessage(s, 2, kOptionsCategories, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(g_KeyBindingCategories[i]));
    if (index >= 0) PageMessage(s, 2, kOptionsCategories, CB_SETITEMDATA, index, static_cast<LPARAM>(i));
  }
  const SSettingValue* category = General(70);
  // The search from -1 covers the whole list and needs the full name, ignoring case. A name no
  // longer found gives a negative answer, and the first category is selected instead.
  LRESULT chosen = category != nullptr && !category->text.empty()
                       ? PageMessage(s, 2, kOptionsCategories, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(category->text.c_str()))
                       : 0;
  PageMessage(s, 2, kOptionsCategories, CB_SETCURSEL, chosen < 0 ? 0 : chosen, 0);
  FillCommands(s);
  SetDlgItemTextA(s.pages[2], kOptionsMessage, "");
  SetDlgItemTextA(s.pages[2], kOptionsKey, "");
  HWND field = Item(s, 2, kOptionsKey);
  s.keyFieldProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&KeyFieldProc)));
  // The hook is limited to this thread, so no module handle is needed. It stays in place until
  // ShowOptionsDialog removes it.
  s.hook = SetWindowsHookExA(WH_KEYBOARD, KeyboardHook, nullptr, GetCurrentThreadId());
  CopyKeys(s);

  for (const char* detail : kShadowDetails)
    PageMessage(s, 1, kOptionsShadowDetail, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(detail));
  PageMessage(s, 1, kOptionsShadowDetail, CB_SETCURSEL, Number(View(140), 3), 0);
  for (const char* detail : kTextureDetails)
    PageMessage(s, 1, kOptionsTextureDetail, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(detail));
  PageMessage(s, 1, kOptionsTextureDetail, CB_SETCURSEL, Number(View(150), 0), 0);
  EnableWindow(GetDlgItem(dialog, kOptionsApply), FALSE);
  // Cleared last: filling the lists and fields above sends change notices, which must not enable
  // the Apply button.
  s.opening = false;
  return true;
}

// The flag is set first because ending the dialog can itself send messages to the procedures.
void End(SOptionsState& s, INT_PTR result) {
  s.ending = true;
  EndDialog(s.dialog, result);
}

// The dialog's results are 1 for OK, 0 for Cancel and -1 when it could not be opened.
INT_PTR OptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  SOptionsState* s = g_pOptions;
  if (s == nullptr) return FALSE;
  if (message == WM_INITDIALOG) {
    if (!Open(dialog, *s)) End(*s, -1);
    return TRUE;
  }
  if (s->ending) return FALSE;
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->idFrom == static_cast<UINT_PTR>(kOptionsTabs) && header->code == TCN_SELCHANGE) {
      const auto page = static_cast<int>(SendDlgItemMessageA(dialog, kOptionsTabs, TCM_GETCURSEL, 0, 0));
      if (page >= 0 && page < 3) ShowPage(*s, page);
      return TRUE;
    }
    return FALSE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK:
      // While the key field has the focus, this command is taken as the Enter key being pressed
      // there: it is captured and the dialog stays open.
      if (KeyFieldFocused(*s)) {
        Capture(*s, HeldModifiers(), VK_RETURN);
        return TRUE;
      }
      StoreAll(*s);
      DropDuplicateKeyBindings();
      End(*s, 1);
      return TRUE;
    case IDCANCEL:
      // Escape is treated the same way, so it can become a shortcut instead of closing the dialog.
      if (KeyFieldFocused(*s)) {
        Capture(*s, HeldModifiers(), VK_ESCAPE);
        return TRUE;
      }
      // Puts the live table back to the last baseline. Shortcuts accepted by an earlier Apply are
      // part of that baseline and remain, as do the settings it stored.
      for (std::size_t i = 0; i < BindingCount() && i < s->keys.size(); ++i) {
        Bindings()[i].modifiers = s->keys[i].modifiers;
        Bindings()[i].key = s->keys[i].key;
      }
      End(*s, 0);
      return TRUE;
    case kOptionsApply: {
      // Noted before the button is disabled below. A disabled control that keeps the focus would
      // leave the keyboard dead, so focus and default button move to OK.
      const bool applyFocused = GetFocus() == GetDlgItem(dialog, kOptionsApply);
      CopyKeys(*s);
      StoreAll(*s);
      for (HWND page : s->pages) WXShowBoundValues(page);
      if (applyFocused) {
        SendMessageA(dialog, DM_SETDEFID, IDOK, 0);
        SetFocus(GetDlgItem(dialog, IDOK));
      }
      EnableWindow(GetDlgItem(dialog, kOptionsApply), FALSE);
      DropDuplicateKeyBindings();
      if (g_pActiveDocument != nullptr) g_pActiveDocument->RedrawViews(false);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

// Null when the dialog is closed or the index is outside 0 to 2.
HWND OptionsPage(int page) { return g_pOptions != nullptr && page >= 0 && page < 3 ? g_pOptions->pages[page] : nullptr; }

INT_PTR ShowOptionsDialog(HWND parent) {
  // Only one options dialog can be open; a further call gets the same -1 as a failed one.
  if (g_pOptions != nullptr) return -1;
  // The state can live on the stack because DialogBoxParamA returns only after the dialog has
  // closed.
  SOptionsState state;
  g_pOptions = &state;
  const INT_PTR result =
      DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kOptionsDialog), parent, OptionsProc, 0);
  // The hook and the image list are released after the windows are gone, and the global pointer is
  // cleared last, as the hook still reads it.
  if (state.hook != nullptr) UnhookWindowsHookEx(state.hook);
  if (state.images != nullptr) ImageList_Destroy(state.images);
  g_pOptions = nullptr;
  if (EditorToolTipWindow() != nullptr) EditorAddStartupToolTips();
  return result;
}
