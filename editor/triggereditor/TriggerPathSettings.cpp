/*
 * Keeps one settings record for the whole program; the setter writes the folder and its comparison
 * form together, and the getters return references into that record, so a later set changes what
 * they show.
 */
#include "editor/triggereditor/TriggerPathSettings.h"

#include <cctype>

#include "editor/triggereditor/NamedText.h"

namespace {

struct STriggerPathSettings {
  std::string dataFolder;
  std::string dataFolderKey;
};

STriggerPathSettings& PathSettings() {
  // Built on the first call, so it is ready even during static initialisation.
  static STriggerPathSettings settings;
  return settings;
}

}  // namespace

std::string TriggerPathSettings::ComparisonForm(const std::string& path) {
  std::string form = path;
  // tolower is undefined for negative values, hence the unsigned char step.
  for (char& c : form) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  form = ReplaceEveryOccurrence(form, "\\\\", "\\");
  return ReplaceEveryOccurrence(form, "\\\\", "\\");
}

void TriggerPathSettings::SetDataFolder(const char* path) {
  STriggerPathSettings& settings = PathSettings();
  settings.dataFolder = path != nullptr ? path : "";
  settings.dataFolderKey = ComparisonForm(settings.dataFolder);
}

const std::string& TriggerPathSettings::GetDataFolder() { return PathSettings().dataFolder; }

const std::string& TriggerPathSettings::GetDataFolderKey() { return PathSettings().dataFolderKey; }
