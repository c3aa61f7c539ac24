// The install, data and save folders.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

// Copy text (at most 1,023 characters) into the folder's buffer.
void SetInstallPath(const char* text);
void SetDataPath(const char* text);
void SetSavePath(const char* text);

// The folder of the running program, with a '/' at its end; empty when it
// cannot be found.
void GetProgramFolder(char* buffer, int size);

// "Obtain app paths": the install folder is the program's folder, the data
// folder its "Data\" and the save folder the documents folder's
// "Morventa\Save\" (the program's "Save\" on the 95 family), except the
// folders the command line gave; then CheckAppPaths.
void ObtainAppPaths();

// Completes the three folders (leading blanks dropped, "." joined to the
// current folder, "$WinAppDataPath$" and "$WinMyDocumentsPath$" of the save
// folder replaced by the user's folders, '\' as '/', one '/' at the end)
// and checks them. Returns null when they are valid, else the first
// invalid one's name: "install", "data" or "save". A valid save folder is
// made when missing (mode 0700).
const char* CompleteAppPaths();
// CompleteAppPaths with the log lines; an invalid folder logs the three
// folders and "ERROR: Main\CheckAppPaths: invalid %s path" and ends the
// program: ShutdownApp with stage 0 and 0x80048802.
void CheckAppPaths();

inline constexpr DWORD kInvalidPathCode = 0x80048802u;

// The folder a folder text names once completed as CompleteAppPaths
// completes the data folder (leading blanks dropped, "." joined to the
// current folder, '\' as '/', one '/' at the end); empty for a blank text.
std::string CompletedAppFolder(const char* text);

// The folder the log reaches the disk in: "vorna/" in the user's state
// folder ($XDG_STATE_HOME, else ~/.local/state), made when missing (mode
// 0700); empty when there is none or it cannot be made. Never the current
// folder.
std::string VornaLogFolder();
