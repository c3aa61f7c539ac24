// The user's shell folders: application data ($XDG_DATA_HOME, else
// ~/.local/share) and documents (the XDG documents folder of
// user-dirs.dirs, else ~/Documents).
#pragma once

#include "platform/d3d9/D3D9Types.h"  // S_OK, E_FAIL, E_INVALIDARG
#include "platform/win32/Win32Types.h"

inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_APPDATA = 0x001A;
inline constexpr int CSIDL_FLAG_CREATE = 0x8000;


// Writes the folder (no separator at its end) into path, which holds
// MAX_PATH characters. With CSIDL_FLAG_CREATE a missing folder is made
// (mode 0700 for each folder made). E_INVALIDARG for another folder or a
// null path; E_FAIL when no home is known, the folder is too long, or it is
// missing and could not be (or was not asked to be) made.
HRESULT SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path);
