// Result codes in the form of a Windows HRESULT. 0x00048000 is the ordinary
// success; a failure has the top bit set. The program's own codes are
// 0x8004xxxx: bits 11 to 15 give the group, bits 0 to 10 the number.
#pragma once

#include "platform/win32/Win32Types.h"

inline constexpr DWORD XXX_OK = 0x00048000u;

// Groups of the program's own codes (code & 0xF800).
inline constexpr DWORD XXX_GROUP_GENERAL = 0x8000u;
inline constexpr DWORD XXX_GROUP_FILE = 0x8800u;
inline constexpr DWORD XXX_GROUP_DISPLAY = 0x9000u;
inline constexpr DWORD XXX_GROUP_SOUND = 0x9800u;
inline constexpr DWORD XXX_GROUP_NETWORK = 0xA000u;
inline constexpr DWORD XXX_GROUP_GAME = 0xA800u;

// General codes.
inline constexpr DWORD XXX_E_LASTERROR = 0x80048000u;      // stands for the thread's last Win32 error
inline constexpr DWORD XXX_E_FAIL = 0x80048001u;
inline constexpr DWORD XXX_E_BADROOTKEY = 0x80048002u;     // also: bad console statement, bad path
inline constexpr DWORD XXX_E_ALREADYINIT = 0x80048003u;
inline constexpr DWORD XXX_E_STREAMWRITE = 0x80048004u;    // a write needs room the stream cannot get
inline constexpr DWORD XXX_E_STREAMREAD = 0x80048005u;     // a read past the end of the data
inline constexpr DWORD XXX_E_NOMESSAGEBOX = 0x80048006u;   // the fatal handler shows no message box
inline constexpr DWORD XXX_E_NOTSERIOUS7 = 0x80048007u;
inline constexpr DWORD XXX_E_OUTOFMEMORY = 0x80048008u;
inline constexpr DWORD XXX_E_NOTSERIOUSF = 0x8004800Fu;

// File codes.
inline constexpr DWORD XXX_E_FILENOTFOUND = 0x80048802u;
inline constexpr DWORD XXX_E_FOLDEREXISTS = 0x80048804u;
inline constexpr DWORD XXX_E_OPENFAILED = 0x80048806u;     // also: "Game.orc" missing
inline constexpr DWORD XXX_E_READPASTEND = 0x8004880Cu;
inline constexpr DWORD XXX_E_BADFORMAT = 0x80048811u;
inline constexpr DWORD XXX_E_BADVERSION = 0x80048812u;
inline constexpr DWORD XXX_E_VERSIONTOOOLD = 0x80048815u;
inline constexpr DWORD XXX_E_VERSIONTOONEW = 0x80048816u;

// Display codes.
inline constexpr DWORD XXX_E_DISPLAYMODE = 0x80049005u;

// Win32 errors folded into a result code.
inline constexpr DWORD XXX_E_WIN32_ACCESSDENIED = 0x80070005u;
inline constexpr DWORD XXX_E_WIN32_INVALIDDATATYPE = 0x8007070Cu;

inline constexpr bool XxxFailed(DWORD code) { return (code & 0x80000000u) != 0; }
inline constexpr bool XxxSucceeded(DWORD code) { return (code & 0x80000000u) == 0; }
inline constexpr bool XxxIsProgramCode(DWORD code) { return ((code >> 16) & 0x1FFFu) == 4u; }

// Folds a Win32 error number into a result code and stores the result as the
// thread's last error: 0 stays 0, 2 (file not found) becomes 0x80048802, a
// number with any of the bits 0x1FFF0000 is returned as it is, any other
// number gets 0x80070000 or-ed in.
DWORD XxxResultFromWin32(DWORD error);
