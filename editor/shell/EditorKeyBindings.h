// The editor's table of key bindings: every command a key, the middle
// mouse button or the wheel can send, with its default binding, in the
// order the options page and the settings keep them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/shell/EditorSettingsArchive.h"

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
