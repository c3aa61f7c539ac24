/*
 * Works out the install, data and save folders of the program and keeps them in g_Startup.
 * ObtainAppPaths fills in the folders that the command line did not give and hands over to
 * CheckAppPaths. That calls CompleteAppPaths to turn them into full paths with '/' as separator
 * and one at the end, logs them, and shuts the program down if one is unusable. CompletedAppFolder
 * and VornaLogFolder serve other callers and do not touch g_Startup.
 */
#include "game/startup/AppPaths.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/system/Paths.h"
#include "core/system/SystemInfo.h"
#include "game/startup/Shutdown.h"
#include "game/startup/StartupState.h"
#include "menus/MenuText.h"
#include "platform/win32/Win32Shell.h"
#include "platform/win32/Win32UserFolders.h"

namespace {

constexpr const char* kAppDataWord = "$WinAppDataPath$";
constexpr const char* kDocumentsWord = "$WinMyDocumentsPath$";

// The terminator is not a blank, so the loops that skip blanks stop at the end of the text.
// Without the cast, bytes above 127 could be negative and count as blanks.
bool IsPathBlank(char c) { return static_cast<unsigned char>(c) <= ' ' && c != '\0'; }

std::string CurrentAppFolder() {
  char buffer[4096];
  if (getcwd(buffer, sizeof(buffer)) == nullptr) return "";
  return buffer;
}

// "." at the start replaced by the current folder (and the separator behind
// it when the current folder ends in one).
std::string JoinToCurrent(const std::string& path) {
  if (path.empty() || path[0] != '.') return path;
  const std::string current = CurrentAppFolder();
  if (current.empty()) return path;
  size_t skip = 1;
  // In the folder "/" the path "./Data" loses two characters and becomes "/Data"; in "/home/game"
  // it loses only the dot and becomes "/home/game/Data".
  if (XxxIsPathSeparator(current.back()) && path.size() > 1) skip = 2;
  return current + path.substr(skip);
}

// Replaces a shell word at the start of the path, in upper or lower case, by the user's folder,
// which is created if needed. If the folder can't be had, the path comes back unchanged, word
// included.
std::string ReplaceShellWord(const std::string& path) {
  const struct {
    const char* word;
    int folder;
  } kWords[] = {{kAppDataWord, CSIDL_APPDATA}, {kDocumentsWord, CSIDL_PERSONAL}};
  for (const auto& entry : kWords) {
    const size_t length = std::strlen(entry.word);
    if (path.size() < length || strncasecmp(path.c_str(), entry.word, length) != 0) continue;
    char folder[MAX_PATH];
    if (SHGetFolderPathA(nullptr, entry.folder | CSIDL_FLAG_CREATE, nullptr, 0, folder) != S_OK) return path;
    // Steps over the separator behind the word as well. A path that is just the word has none, and
    // substr would throw for a position past the end.
    const size_t rest = path.size() > length ? length + 1 : length;
    return std::string(folder) + "/" + path.substr(rest);
  }
  return path;
}

// '\' as '/', runs of separators as one, one '/' at the end.
std::string CanonicalFolder(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (XxxIsPathSeparator(c)) {
      if (!out.empty() && out.back() == '/') continue;
      out += '/';
    } else {
      out += c;
    }
  }
  // An empty text becomes "/", the root, so callers turn blank paths away first. The '/' at the
  // end also lets MakeAppFolders reach the last folder.
  if (out.empty() || out.back() != '/') out += '/';
  return out;
}

void MakeAppFolders(const std::string& folder) {
  // Makes a folder at each '/': "/a/b/" gives "/a", then "/a/b". Starting at 1 passes over the
  // root, and a folder that already exists just makes mkdir fail and the loop go on.
  for (size_t pos = 1; pos < folder.size(); ++pos) {
    if (folder[pos] == '/') mkdir(folder.substr(0, pos).c_str(), 0700);
  }
}

bool IsAppFolder(const char* path) {
  struct stat info{};
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

void StorePath(char* buffer, const std::string& text) { CopyTextBounded(buffer, text.c_str(), kAppPathSize); }

}  // namespace

void SetInstallPath(const char* text) { CopyTextBounded(g_Startup.szInstallPath, text, kAppPathSize); }
void SetDataPath(const char* text) { CopyTextBounded(g_Startup.szDataPath, text, kAppPathSize); }
void SetSavePath(const char* text) { CopyTextBounded(g_Startup.szSavePath, text, kAppPathSize); }

void GetProgramFolder(char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return;
  buffer[0] = '\0';
  char path[4096];
  // readlink does not terminate its text, so one byte is held back for the zero added below.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0) return;
  path[length] = '\0';
  char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return;
  slash[1] = '\0';
  // A folder too long for the buffer leaves it empty, since a cut path would name another folder.
  if (static_cast<int>(std::strlen(path)) < size) CopyTextBounded(buffer, path, size);
}

void ObtainAppPaths() {
  const SStartupCommandLine& given = g_Startup.commandLine;
  char program[kAppPathSize];
  GetProgramFolder(program, sizeof(program));
  // The install path must be settled first, because the data path, and on platform 2 the save
  // path, are built from it. Their backslashes become '/' in CompleteAppPaths.
  if (!given.bInstallPathGiven) SetInstallPath(program);
  if (!given.bDataPathGiven) SetDataPath((std::string(g_Startup.szInstallPath) + "Data\\").c_str());
  if (!given.bSavePathGiven) {
    if (g_XxxSystemInfo.osPlatform == 2) {
      SetSavePath((std::string(g_Startup.szInstallPath) + "Save\\").c_str());
    } else {
      SetSavePath("$WinMyDocumentsPath$\\Morventa\\Save\\");
    }
  }
  CheckAppPaths();
}

// Returns null on success, otherwise the name of the first folder that fails, which CheckAppPaths
// uses to find its buffer again.
const char* CompleteAppPaths() {
  struct {
    char* buffer;
    const char* name;
  } const kFolders[] = {{g_Startup.szInstallPath, "install"},
                        {g_Startup.szDataPath, "data"},
                        {g_Startup.szSavePath, "save"}};
  // All three are checked for blanks before any is rewritten, so after this failure the buffers
  // still hold the texts as given.
  for (const auto& folder : kFolders) {
    const char* p = folder.buffer;
    while (IsPathBlank(*p)) ++p;
    if (*p == '\0') return folder.name;
  }
  for (const auto& folder : kFolders) {
    const char* p = folder.buffer;
    while (IsPathBlank(*p)) ++p;
    // p points into the buffer that StorePath overwrites, so the text is copied to a string first.
    std::string path = JoinToCurrent(p);
    // The user's shell folders exist on the NT family (and here).
    if (folder.buffer == g_Startup.szSavePath && g_XxxSystemInfo.osPlatform != 1 && g_XxxSystemInfo.osPlatform != 2) {
      path = ReplaceShellWord(path);
    }
    StorePath(folder.buffer, CanonicalFolder(path));
  }
  // Only the install folder has to exist already. A missing save folder is made, provided its path
  // is absolute.
  if (g_Startup.szInstallPath[0] != '/' || !IsAppFolder(g_Startup.szInstallPath)) return "install";
  if (!IsAppFolder(g_Startup.szSavePath) && g_Startup.szSavePath[0] == '/') MakeAppFolders(g_Startup.szSavePath);
  return nullptr;
}

// The same clean-up for a single text, without shell words. Null or blank gives an empty string,
// which keeps CanonicalFolder from turning it into the root.
std::string CompletedAppFolder(const char* text) {
  if (text == nullptr) return "";
  while (IsPathBlank(*text)) ++text;
  if (*text == '\0') return "";
  return CanonicalFolder(JoinToCurrent(text));
}

// Returns the folder without a '/' at its end, unlike the paths above, or an empty string if it
// can't be made.
std::string VornaLogFolder() {
  const std::string state = XxxXdgFolder("XDG_STATE_HOME", ".local/state");
  if (state.empty()) return "";
  const std::string folder = state + "/vorna";
  if (XxxMakeFolders(folder, 0700) != 0 || !IsAppFolder(folder.c_str())) return "";
  return folder;
}

void CheckAppPaths() {
  const char* invalid = CompleteAppPaths();
  if (invalid == nullptr) {
    char program[4096];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof(program) - 1);
    // readlink gives -1 on failure; the text is then empty and the log line has no path.
    program[length > 0 ? length : 0] = '\0';
    StartupLog("MAIN: (INFO) Exe path    : %s", program);
  }
  // The paths are logged before the failure is handled, so the log shows the value that was
  // refused.
  StartupLog("MAIN: (INFO) Install path: %s", g_Startup.szInstallPath);
  StartupLog("MAIN: (INFO) Data path   : %s", g_Startup.szDataPath);
  StartupLog("MAIN: (INFO) Save path   : %s", g_Startup.szSavePath);
  if (invalid != nullptr) {
    StartupLog("ERROR: Main\\CheckAppPaths: invalid %s path", invalid);
    const char* folder = std::strcmp(invalid, "install") == 0 ? g_Startup.szInstallPath
                         : std::strcmp(invalid, "data") == 0  ? g_Startup.szDataPath
                                                               : g_Startup.szSavePath;
    // The message names the path itself, or, if that is empty, the folder's name, such as "save".
    SetStartupFailureSubject(nullptr, folder[0] != '\0' ? folder : invalid);
    ShutdownApp(kStageConsole, kInvalidPathCode, false);
  }
}
