// The editor's table of key bindings: every command a key, the middle
// mouse button or the wheel can send, with its default binding, in the
// order the options page and the settings keep them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "editor/shell/EditorSettingsArchive.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

// Modifier bits of a binding.
inline constexpr std::uint8_t kEditorModCtrl = 8;
inline constexpr std::uint8_t kEditorModAlt = 16;
inline constexpr std::uint8_t kEditorModShift = 4;
// The mouse's keys, stored as the signed codes -2, -4 and -5.
inline constexpr std::uint32_t kEditorKeyMiddleButton = 0xFFFFFFFEu;
inline constexpr std::uint32_t kEditorKeyWheelUp = 0xFFFFFFFCu;
inline constexpr std::uint32_t kEditorKeyWheelDown = 0xFFFFFFFBu;

inline constexpr std::size_t kEditorKeyBindingCount = 111;
extern SEditorKeyBinding g_KeyBindings[kEditorKeyBindingCount];
// The category names by index (0 lists every binding).
inline constexpr std::size_t kEditorKeyCategoryCount = 17;
extern const char* const g_KeyBindingCategories[kEditorKeyCategoryCount];

// Makes the table the one the settings read and write and the dispatcher
// looks keys up in, at its defaults.
void RegisterEditorKeyBindings();
// A binding whose name begins with "^" acts while its key is held.
inline bool IsHeldKeyBinding(const SEditorKeyBinding& binding) {
  return binding.name != nullptr && binding.name[0] == '^';
}

// ---------------------------------------------------------------------------
// The dispatcher of the bindings, their texts and the tool tips.

// The message loop offers every key, middle-button and wheel message here
// first: true when a binding consumed it (its command went to the main
// window as WM_COMMAND with notification 1; a held binding's release with
// notification 0).
bool EditorKeyCommand(UINT message, HWND window, WPARAM wParam);
// The main window lost activation: the held binding's release is sent and
// the held state forgotten.
void EditorReleaseHeldKey();
// The held state: the binding being held, the command of the last bound
// press (0: none) and whether that binding acts while held.
struct SEditorHeldKey {
  std::uint8_t modifiers = 0;
  std::uint32_t key = 0;
  std::uint16_t command = 0;
  bool held = false;
};
extern SEditorHeldKey g_EditorHeldKey;

// "Ctrl+Alt+Shift+<key name>"; a binding without modifiers and key gives
// the empty text with emptyWhenUnbound, else "NONE".
void KeyBindingText(std::uint8_t modifiers, std::uint32_t key, char* text, std::size_t size, bool emptyWhenUnbound);
std::string KeyBindingText(std::uint8_t modifiers, std::uint32_t key, bool emptyWhenUnbound);
// The name of a key code: the keyboard layout's name of a virtual key, or
// the mouse's "Mouse Wheel Down", "Mouse Wheel Up", "Mouse Middle Button".
void KeyCodeName(std::uint32_t key, char* text, std::size_t size);
// The first binding that sends the command (null: none).
const SEditorKeyBinding* FindCommandKeyBinding(std::uint16_t command);
// The binding text of the command's first binding; empty when unbound.
std::string CommandKeyText(std::uint16_t command);

// Registers the control's tool tip: the text, and " (<key>)" of the
// command's binding (command -1: the control's own number) when bound.
void AddToolTip(HWND parent, int control, const char* text, int command);
// Hands key, mouse and non-client mouse messages to the tool-tip window.
void EditorRelayToolTip(const MSG& message);
// The tips of the toolbar, the status bar, the minimap and the palette
// sheets that exist.
void EditorAddStartupToolTips();
// The tool-tip window of the main window (null before it is made).
HWND EditorToolTipWindow();
