// What the in-game file dialogs share: the checks that keep a file name a
// bare name inside its listed folder, the extension test without case,
// the deferred deletion of dialogs and boxes that end inside their own
// button's click, the facts of the running game the menu reads, and the
// result event of a file dialog.
#pragma once

#include <string>

#include "core/containers/XxxString.h"
#include "gui/GuiEventSinks.h"
#include "platform/win32/Win32Types.h"

class CGameDialog;
class CGuiObject;

// Result of the load, save and save-replay dialogs: (dialog, name); the
// name is empty when the dialog was closed without a choice.
using CGameFileDialogEventList = CEventSinkList<INT, CGameDialog*, const char*>;
using CGameFileDialogEventSink = CEventSink<INT, CGameDialog*, const char*>;

// The longest file name a dialog forms (the name with its extension).
inline constexpr std::size_t kGameFileNameMax = 200;

// A bare file name: not empty, at most kGameFileNameMax bytes, no "\" "/"
// ":" and no control byte, not "." or "..", no ".." anywhere.
bool IsBareGameFileName(const char* name);
// Whether text ends with the extension, compared without regard to case.
bool EndsWithNoCase(const char* text, const char* extension);
// The path lies inside the folder (separators "\" and "/" alike, case
// ignored) and climbs out of it nowhere.
bool IsPathInsideFolder(const std::string& path, const std::string& folder);
// "\" for every "/".
std::string BackslashPath(const std::string& path);

// The object is hidden, taken from its parent and deleted at the next
// flush: dialogs and boxes end inside their own buttons' clicks, which
// still run after the handler returns. A null object does nothing.
void RetireGameObject(CGuiObject* object);
// Deletes every retired object (the interface calls it once a pass).
void FlushRetiredGameObjects();
std::size_t RetiredGameObjectCount();

// The facts of the running game that the in-game menu and the file
// dialogs read.
struct SIngameGameFacts {
  int iGameMode = 0;          // 0 new game, 1 saved game, 2 replay
  bool bMultiplayer = false;  // a network game
  bool bHost = false;         // this computer runs the game alone or hosts it
  bool bChess = false;        // a chess scenario runs
  bool bLocalObserver = false;
  int iObservers = 0;         // the game settings' Observers value
};
// From the session, the chess flag, the players and the settings.
SIngameGameFacts CurrentIngameGameFacts();
// Tests replace the facts; null restores the session's.
using PFN_INGAME_GAME_FACTS = SIngameGameFacts (*)();
void SetIngameGameFactsSource(PFN_INGAME_GAME_FACTS source);

// The replay of the game just played saved under the name (relative to
// the save folder's "Replay\"): the result code, negative on failure.
DWORD SaveReplayOfGame(const char* name);

// The in-game text of an index (English default when untranslated).
CXxxString GameDialogText(int number);
// The error table's text of a program result code; empty when the table
// has none (or for another kind of code), so that the caller's own text
// stands instead of a placeholder.
std::string GameErrorText(DWORD code);
// The file list's mask for files ending with the extension in any case
// ("*.sav,*.saV,...": the list's patterns match with case).
std::string AnyCaseMask(const char* extension);
