// The editor's folders, its two recent-file lists in the user's registry
// and the repair of the stored window placement.
#pragma once

#include <cstddef>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Registry.h"
#include "platform/win32/Win32Types.h"

inline constexpr char kEditorRegistryKey[] = "Software\\Duskmere\\Morventa Scenario Editor";
inline constexpr char kEditorGameRegistryKey[] = "Software\\Duskmere\\Morventa";
inline constexpr char kRecentFilesKey[] = "Recent Files";
inline constexpr char kCampaignRecentFilesKey[] = "Ce. Recent Files";
inline constexpr int kRecentFileCount = 9;
inline constexpr std::size_t kEditorPathSize = 260;

// The smallest normal size of the main window.
inline constexpr LONG kEditorMinWindowWidth = 620;
inline constexpr LONG kEditorMinWindowHeight = 450;

struct SEditorFolders {
  char install[kEditorPathSize];
  char data[kEditorPathSize];
  char save[kEditorPathSize];
  char scenario[kEditorPathSize];
};
extern SEditorFolders g_EditorFolders;

// A recent list: entry 0 the newest, an empty text an unused slot.
using EditorRecentList = char[kRecentFileCount][kEditorPathSize];
extern EditorRecentList g_RecentFiles;
extern EditorRecentList g_CampaignRecentFiles;

// Settles the install folder (the program's), the data folder beside it
// (dataFolder when the command line or the game's key named one), the save
// folder under the user's documents ("Morventa\Save\"; under $HOME when no
// documents folder is known) and the scenario folder inside it, made when
// missing. False when no folder could be settled.
bool EditorDataPaths(const char* dataFolder = nullptr);

// Puts folder joined with file at the top of the recent scenarios; an entry
// naming the same file (separators and letter case aside) moves up instead.
void AddRecentFile(const char* file, const char* folder);
void AddRecentPath(EditorRecentList& list, const char* path);
void RemoveRecentFile(int index);
// One recent list under key's subkey: "File 01" to "File 09". A value that
// is missing or not a text leaves its entry empty; a text is cut to fit.
void ReadRecentList(HKEY key, const char* subKey, EditorRecentList& list, int count);
void WriteRecentList(HKEY key, const char* subKey, const EditorRecentList& list, int count);

// The marker "Died" (an empty text) is present only while the last scenario
// is being reopened at start-up: set before, cleared after.
void EditorSetDiedMarker(bool present);
bool EditorDiedMarkerPresent();

// The default placement of the main window, and the repair of a stored one:
// no minimised or maximised positions, length 44, at least 620 x 450, and
// a hidden or minimised show command becomes normal.
WINDOWPLACEMENT EditorDefaultPlacement();
void EditorRepairPlacement(WINDOWPLACEMENT* placement);
