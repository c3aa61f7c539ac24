// The editor's settings archive: the input as the "Settings" value's bytes.
// Afterwards the placement is valid, every text fits its field, and writing
// the settings and reading them back gives the same archive. Seeds: the
// default settings and one with texts, lists, a rebound key and changed
// values, from the writer.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "editor/shell/EditorKeyBindings.h"
#include "editor/shell/EditorSettingsArchive.h"
#include "fuzz/FuzzTarget.h"

namespace {

bool TextsFit(const SSettingsTable& table) {
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    if (table.values[i].text.size() > kSettingTextMax) return false;
    if (table.rows[i].block != nullptr && !TextsFit(*table.rows[i].block)) return false;
  }
  return true;
}

}  // namespace

VORNA_FUZZ_TARGET(editor_settings) {
  // The program's own table of bindings, as the editor reads them.
  RegisterEditorKeyBindings();
  EditorSettingsDefaults();
  if (EditorReadSettingsArchive(data, size)) FuzzNoteAccepted();
  const WINDOWPLACEMENT& placement = g_EditorPlacement;
  if (placement.length != sizeof(WINDOWPLACEMENT) ||
      std::int64_t(placement.rcNormalPosition.right) - placement.rcNormalPosition.left < 620 ||
      std::int64_t(placement.rcNormalPosition.bottom) - placement.rcNormalPosition.top < 450)
    std::abort();
  for (const SSettingsTable* table :
       {&g_EditorWindowLayout, &g_EditorToolSettings, &g_EditorGeneralSettings, &g_EditorViewSettings})
    if (!TextsFit(*table)) std::abort();
  std::vector<unsigned char> first = EditorWriteSettingsArchive();
  EditorSettingsDefaults();
  if (!EditorReadSettingsArchive(first.data(), first.size()) || EditorWriteSettingsArchive() != first) std::abort();
  return 0;
}

VORNA_FUZZ_SEEDS(editor_settings) {
  FuzzSeeds seeds;
  RegisterEditorKeyBindings();
  EditorSettingsDefaults();
  std::vector<unsigned char> defaults = EditorWriteSettingsArchive();
  seeds.emplace_back(defaults.begin(), defaults.end());
  EditorSetting(30, 70)->text = "Camera";
  EditorSetting(40, 10, 90)->text = "dialog";
  EditorSetting(20, 110, 20)->number = 5;
  EditorSetting(10, 20, 30)->number = 0;
  EditorSetting(30, 410)->list = {1, 2};
  g_KeyBindings[1].key = g_KeyBindings[0].key;
  std::vector<unsigned char> changed = EditorWriteSettingsArchive();
  seeds.emplace_back(changed.begin(), changed.end());
  EditorSettingsDefaults();
  return seeds;
}
