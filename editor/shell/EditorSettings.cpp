// The editor's folders, recent lists and window placement repair.
#include "editor/shell/EditorSettings.h"

#include <cctype>
#include <cstdint>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/system/Paths.h"
#include "platform/win32/Win32Process.h"
#include "platform/win32/Win32Shell.h"

// Builds the editor's folder texts, keeps the two recent lists and mends window placements. In
// EditorDataPaths the scenario folder is made from the save folder, so a failure there empties
// both, while install and data are filled either way. New paths enter a list through
// AddRecentPath, which finds an older entry with SamePath; ReadRecentList and WriteRecentList must
// agree on the value names. The placement functions touch only the structure they work on, and the
// marker functions keep their state in the registry alone.
SEditorFolders g_EditorFolders;
EditorRecentList g_RecentFiles;
EditorRecentList g_CampaignRecentFiles;

namespace {

// A null source counts as empty. The terminator stays inside size, so 300 characters copied into
// 260 bytes leave 259 and the end. The two buffers must not overlap.
void CopyCut(char* destination, std::size_t size, const char* source) {
  std::snprintf(destination, size, "%s", source != nullptr ? source : "");
}

// Ends a folder text with a separator when it has none and room is left.
void EndWithSeparator(char* folder, std::size_t size) {
  std::size_t length = std::strlen(folder);
  // Needs room for the separator and the new end: a text of 258 characters in 260 bytes grows to
  // 259, one of 259 stays as it is. An empty text stays empty.
  if (length > 0 && !XxxIsPathSeparator(folder[length - 1]) && length + 1 < size) {
    folder[length] = '\\';
    folder[length + 1] = '\0';
  }
}

// Two paths name the same file: separators alike, letter case ignored.
bool SamePath(const char* a, const char* b) {
  for (;; ++a, ++b) {
    bool sepA = XxxIsPathSeparator(*a);
    bool sepB = XxxIsPathSeparator(*b);
    // A run of separators counts as one: both pointers stop on the last of their run and the
    // loop's step moves past it. A separator against a letter or the end is a difference, so a
    // folder with a closing separator does not match the same one without.
    if (sepA || sepB) {
      if (!(sepA && sepB)) return false;
      while (XxxIsPathSeparator(a[1])) ++a;
      while (XxxIsPathSeparator(b[1])) ++b;
      continue;
    }
    // The cast keeps characters above 127 from reaching tolower as negative values. As unequal
    // characters leave here, an end found on the next line is the end of both texts.
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    if (*a == '\0') return true;
  }
}

}  // namespace

bool EditorDataPaths(const char* dataFolder) {
  SEditorFolders& folders = g_EditorFolders;
  char program[kEditorPathSize] = {};
  if (GetModuleFileNameA(nullptr, program, DWORD(sizeof(program))) == 0) program[0] = '\0';
  XxxPathRemoveFileName(program);
  CopyCut(folders.install, sizeof(folders.install), program);
  if (dataFolder != nullptr && dataFolder[0] != '\0') {
    CopyCut(folders.data, sizeof(folders.data), dataFolder);
    EndWithSeparator(folders.data, sizeof(folders.data));
  } else {
    // No separator is put between the two parts, so the install text must still end in one after
    // its file name is removed.
    std::snprintf(folders.data, sizeof(folders.data), "%sData\\", folders.install);
  }
  char documents[kEditorPathSize] = {};
  if (SHGetFolderPathA(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, documents) == S_OK &&
      documents[0] != '\0') {
    EndWithSeparator(documents, sizeof(documents));
  } else {
    // No documents folder: the user's home holds the save folder.
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
      std::fprintf(stderr, "Editor: no documents folder and no home folder; nothing is saved\n");
      folders.save[0] = folders.scenario[0] = '\0';
      return false;
    }
    CopyCut(documents, sizeof(documents), home);
    EndWithSeparator(documents, sizeof(documents));
    std::fprintf(stderr, "Editor: no documents folder; the save folder is under %s\n", documents);
  }
  int written = std::snprintf(folders.save, sizeof(folders.save), "%sMorventa\\Save\\", documents);
  // snprintf returns the length it wanted to write, so 260 or more means the text was cut. A cut
  // path would name a different folder, so it is emptied instead of used.
  if (written < 0 || std::size_t(written) >= sizeof(folders.save)) {
    folders.save[0] = folders.scenario[0] = '\0';
    return false;
  }
  written = std::snprintf(folders.scenario, sizeof(folders.scenario), "%sScenario\\", folders.save);
  if (written < 0 || std::size_t(written) >= sizeof(folders.scenario)) {
    folders.scenario[0] = '\0';
    return false;
  }
  return XxxCreatePath(folders.scenario) == 0x48000u;
}

void AddRecentPath(EditorRecentList& list, const char* path) {
  if (path == nullptr || path[0] == '\0') return;
  char entry[kEditorPathSize];
  // Copied before anything moves, because path may point into this same list and the shift below
  // would overwrite it.
  CopyCut(entry, sizeof(entry), path);
  // With no match the last slot is the one given up, so the oldest entry drops out. With a match
  // at 3, entries 0 to 2 move to 1 to 3 and the rest keep their places.
  int found = kRecentFileCount - 1;
  for (int i = 0; i < kRecentFileCount; ++i)
    if (list[i][0] != '\0' && SamePath(list[i], entry)) {
      found = i;
      break;
    }
  for (int i = found; i > 0; --i) std::memcpy(list[i], list[i - 1], kEditorPathSize);
  std::memcpy(list[0], entry, kEditorPathSize);
}

void AddRecentFile(const char* file, const char* folder) {
  char path[kEditorPathSize];
  if (folder == nullptr || folder[0] == '\0') {
    CopyCut(path, sizeof(path), file);
  } else {
    std::size_t length = std::strlen(folder);
    const char* separator = XxxIsPathSeparator(folder[length - 1]) ? "" : "\\";
    std::snprintf(path, sizeof(path), "%s%s%s", folder, separator, file != nullptr ? file : "");
  }
  AddRecentPath(g_RecentFiles, path);
}

void RemoveRecentFile(int index) {
  if (index < 0 || index >= kRecentFileCount) return;
  for (int i = index; i + 1 < kRecentFileCount; ++i) std::memcpy(g_RecentFiles[i], g_RecentFiles[i + 1], kEditorPathSize);
  g_RecentFiles[kRecentFileCount - 1][0] = '\0';
}

void ReadRecentList(HKEY key, const char* subKey, EditorRecentList& list, int count) {
  if (count > kRecentFileCount) count = kRecentFileCount;
  // Emptied before the key is opened, so a missing key gives an empty list and not the previous
  // one. Entries from count on are left alone.
  for (int i = 0; i < count; ++i) list[i][0] = '\0';
  HKEY sub = nullptr;
  if (key == nullptr || RegOpenKeyExA(key, subKey, 0, KEY_READ, &sub) != ERROR_SUCCESS) return;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof(name), "File %02d", i + 1);
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(sub, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ ||
        size == 0 || size > kEditorPathSize)
      continue;
    // Registry texts may be stored without a terminator. The zeroed extra byte and the forced end
    // below keep the copy from running on past the buffer.
    char text[kEditorPathSize + 1] = {};
    DWORD read = kEditorPathSize;
    if (RegQueryValueExA(sub, name, nullptr, &type, reinterpret_cast<LPBYTE>(text), &read) != ERROR_SUCCESS ||
        type != REG_SZ)
      continue;
    text[kEditorPathSize - 1] = '\0';
    CopyCut(list[i], kEditorPathSize, text);
  }
  RegCloseKey(sub);
}

void WriteRecentList(HKEY key, const char* subKey, const EditorRecentList& list, int count) {
  if (count > kRecentFileCount) count = kRecentFileCount;
  HKEY sub = nullptr;
  if (key == nullptr ||
      RegCreateKeyExA(key, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &sub, nullptr) !=
          ERROR_SUCCESS)
    return;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof(name), "File %02d", i + 1);
    // Stops at 259 so that the end fits into text. Unused slots are written too, as an empty text
    // of one byte, which replaces an older path under that name.
    std::size_t length = strnlen(list[i], kEditorPathSize - 1);
    char text[kEditorPathSize];
    std::memcpy(text, list[i], length);
    text[length] = '\0';
    RegSetValueExA(sub, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD(length + 1));
  }
  RegCloseKey(sub);
}

WINDOWPLACEMENT EditorDefaultPlacement() {
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof(WINDOWPLACEMENT);
  placement.showCmd = SW_SHOWMAXIMIZED;
  const LONG kDefaultPosition = LONG(0x80000000u);
  placement.rcNormalPosition = {kDefaultPosition, kDefaultPosition, kDefaultPosition + kEditorMinWindowWidth,
                                kDefaultPosition + kEditorMinWindowHeight};
  return placement;
}

void EditorRepairPlacement(WINDOWPLACEMENT* placement) {
  placement->length = sizeof(WINDOWPLACEMENT);
  placement->ptMinPosition = {0, 0};
  placement->ptMaxPosition = {0, 0};
  RECT& rect = placement->rcNormalPosition;
  // A corner so far out that the smallest window would pass the coordinate
  // range moves back by what it needs.
  constexpr LONG kLongMax = std::numeric_limits<LONG>::max();
  // Must come before the size checks: with left at most 2147483027, adding 620 reaches 2147483647
  // at the furthest and cannot overflow.
  if (rect.left > kLongMax - kEditorMinWindowWidth) rect.left = kLongMax - kEditorMinWindowWidth;
  if (rect.top > kLongMax - kEditorMinWindowHeight) rect.top = kLongMax - kEditorMinWindowHeight;
  // The difference is taken in 64 bits, since a rectangle from the lowest to the highest LONG is
  // wider than a LONG can hold. Left 100 and right 300 give 200, so right becomes 720.
  if (std::int64_t(rect.right) - rect.left < kEditorMinWindowWidth) rect.right = rect.left + kEditorMinWindowWidth;
  if (std::int64_t(rect.bottom) - rect.top < kEditorMinWindowHeight) rect.bottom = rect.top + kEditorMinWindowHeight;
  switch (placement->showCmd) {
    case SW_HIDE:
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      placement->showCmd = SW_SHOWNORMAL;
      break;
    default:
      break;
  }
}

void EditorSetDiedMarker(bool present) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kEditorRegistryKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  if (present)
    RegSetValueExA(key, "Died", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
  else
    RegDeleteValueA(key, "Died");
  RegCloseKey(key);
}

bool EditorDiedMarkerPresent() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kEditorRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  DWORD size = 0;
  // Only the value's existence counts; its type and size are asked for but not looked at.
  bool present = RegQueryValueExA(key, "Died", nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
  RegCloseKey(key);
  return present;
}
