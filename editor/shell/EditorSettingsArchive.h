// The editor's settings archive: four blocks of tagged values (10 window
// layout, 20 tool settings with the sheets' blocks, 30 general settings, 40
// view settings), each described once as a table of rows {tag, width,
// default} that the reader and the writer both walk. Every value lives in
// its row's table; the window placement is kept apart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/Win32MessageBox.h"

// Lists of 32-bit values: Repeated as one 4-byte item per element under the
// same tag, Packed as one item of 4 bytes per element (written only when
// the list is not empty).
enum class ESettingWidth : std::uint8_t { Byte, Dword, Float, Text, Placement, Block, Repeated, Packed, Bindings };

struct SSettingsTable;

struct SSettingRow {
  std::uint32_t tag;
  ESettingWidth width;
  double initial;                  // the default of a number
  const SSettingsTable* block;     // the nested table of a Block row
};

// A value: a number (bytes and 32-bit values; floats by their bits) or a
// text of at most 127 characters.
struct SSettingValue {
  std::uint32_t number = 0;
  std::string text;
  std::vector<std::uint32_t> list;
};

struct SSettingsTable {
  std::vector<SSettingRow> rows;
  mutable std::vector<SSettingValue> values;  // one per row
};

inline constexpr std::size_t kSettingTextMax = 127;

// A configurable key binding: its name, default and current modifiers and
// key. The table is the key-binding dispatcher's; the settings read and
// write the current fields (block 30, one block 80 per binding).
struct SEditorKeyBinding {
  const char* name;
  std::uint8_t defaultModifiers;
  std::uint32_t defaultKey;
  std::uint8_t modifiers;
  std::uint32_t key;
  // The category the options list it under and the command it sends.
  std::uint32_t category = 0;
  std::uint16_t command = 0;
};
void EditorSetKeyBindingTable(SEditorKeyBinding* table, std::size_t count);
// The table in use (null and 0 before one is set).
SEditorKeyBinding* EditorKeyBindingTable();
std::size_t EditorKeyBindingCount();
// Trims the active document's undo buffer to the present limits, then every
// binding that shares its current modifiers and key with one earlier in the
// table loses its binding (modifiers and key 0).
void DropDuplicateKeyBindings();

// The four top-level blocks.
extern const SSettingsTable g_EditorWindowLayout;   // 10
extern const SSettingsTable g_EditorToolSettings;   // 20
extern const SSettingsTable g_EditorGeneralSettings;  // 30
extern const SSettingsTable g_EditorViewSettings;   // 40
extern WINDOWPLACEMENT g_EditorPlacement;

// Every value to its default.
void EditorSettingsDefaults();
// Reads an archive into the settings over the defaults: a tag of a width
// that does not fit its row, and unknown tags, are passed over. A damaged
// archive leaves every default and answers false. The placement is
// repaired afterwards in any case.
bool EditorReadSettingsArchive(const void* data, std::size_t size);
// The archive of the present settings. The writers added first copy the
// values the tools keep in their own options into the settings.
std::vector<unsigned char> EditorWriteSettingsArchive();
using PFNEDITORSETTINGSWRITER = void (*)();
void EditorAddSettingsWriter(PFNEDITORSETTINGSWRITER writer);

// A row's value: the top block's tag, the row's tag and, for a row of a
// nested block, the tag inside it (0: none); null when no such row exists.
SSettingValue* EditorSetting(std::uint32_t block, std::uint32_t tag, std::uint32_t inner = 0);
float EditorSettingFloat(const SSettingValue* value);

// The registry's "Settings" value: read at start-up (a value of another type
// or of a size that changed between the two reads is ignored) and written
// at the end of the run, with the recent lists. Loading also settles the
// folders and copies the undo limits; saving opens the game's machine key
// for reading only and never makes it.
// dataFolder: the data folder the command line named, or null.
void EditorLoadSettings(const char* dataFolder = nullptr);
void EditorSaveSettings();
