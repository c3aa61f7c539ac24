/*
 * Lets the user pick a file and turns its path into the lower-case, backslashed form below the
 * data folder. ChooseDataFile runs the dialog and hands the result to DataFilePathBelow, which
 * splits folder and file into resolved components and compares them. The folder itself lives in
 * TriggerPathSettings, so a change made there counts from the next choice on.
 * InstallDataFileChooser has to run before the word editing can reach the dialog through the hook.
 */
#include "editor/controls/DataFileDialog.h"

#include <strings.h>

#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "editor/controls/TriggerWordEditing.h"
#include "editor/triggereditor/TriggerPathSettings.h"
#include "platform/mfc/MfcDialog.h"
#include "platform/mfc/MfcFileDialog.h"
#include "platform/win32/Win32Files.h"
#include "platform/win32/Win32MessageBox.h"

namespace {

const std::string& DataFolder() { return TriggerPathSettings::GetDataFolder(); }

// The components of a path as the file layer finds it (each component
// matched without regard to case, backslashes taken as separators), made
// absolute and resolved as far as it exists.
std::vector<std::string> ResolvedComponents(const std::string& given) {
  // The file layer's lookup comes first, because the standard library would take a backslash as
  // part of a name on a POSIX system.
  std::string path;
  (void)XxxResolvePath(given.c_str(), &path);
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
  if (error) resolved = std::filesystem::path(path).lexically_normal();
  std::vector<std::string> parts;
  for (const std::filesystem::path& part : resolved) {
    const std::string text = part.string();
    // The root, "." and the empty part a trailing slash leaves are dropped, so "/g/data/" and
    // "/g/data" give the same list.
    if (!text.empty() && text != "/" && text != ".") parts.push_back(text);
  }
  return parts;
}

bool ChooseDataFileHook(const std::string& /*current*/, std::string* chosen) {
  const std::string file = ChooseDataFile();
  // An empty answer covers both a cancel and a refused file; *chosen then keeps its old text.
  if (file.empty()) return false;
  *chosen = file;
  return true;
}

}  // namespace

void SetTriggerDataFolder(const char* folder) { TriggerPathSettings::SetDataFolder(folder); }
const std::string& GetTriggerDataFolder() { return DataFolder(); }

bool DataFilePathBelow(const std::string& folder, const std::string& path, std::string* below) {
  if (folder.empty() || path.empty()) return false;
  const std::vector<std::string> base = ResolvedComponents(folder);
  const std::vector<std::string> file = ResolvedComponents(path);
  // A file needs at least one component more than the folder, so the folder itself is refused. The
  // test also keeps file[i] in range below.
  if (file.size() <= base.size()) return false;
  for (std::size_t i = 0; i < base.size(); ++i) {
    if (strcasecmp(base[i].c_str(), file[i].c_str()) != 0) return false;
  }
  std::string text;
  // With folder /g/Data and file /g/data/Maps/A.txt the first two components match, and the rest
  // becomes "maps\a.txt".
  for (std::size_t i = base.size(); i < file.size(); ++i) {
    if (!text.empty()) text += '\\';
    text += file[i];
  }
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (below != nullptr) *below = text;
  return true;
}

std::string ChooseDataFile() {
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, nullptr);
  if (dialog.DoModal() != IDOK) return std::string();
  std::string below;
  // While no data folder is set this fails for every file, so the warning appears then too.
  if (!DataFilePathBelow(DataFolder(), dialog.GetPathName().GetString(), &below)) {
    AfxMessageBox(kDataFileOutsideWarning, MB_OK | MB_ICONWARNING);
    return std::string();
  }
  return below;
}

void InstallDataFileChooser() { SetDataFileChooser(&ChooseDataFileHook); }
