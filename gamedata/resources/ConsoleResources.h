// The console's script files of the game data: the reader behind
// ExecFileFromArchive (g_pfnConsoleReadResource), which takes only files of
// the data folder's own archives.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

class CResourceSource;

// Installs the reader as the console's g_pfnConsoleReadResource. The
// resource root and the sources that ask it call it when they are made, so
// a console that is handed such a source always finds the reader.
void InstallConsoleResourceReader();
// The reader: see PFN_CONSOLEREADRESOURCE (files/Console.h).
DWORD ReadConsoleResource(CResourceSource* source, const char* path, std::string* text);
