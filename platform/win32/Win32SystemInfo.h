// The system calls the desktop programs make at start-up and in their
// dialogs: the system's version, the error mode, new GUIDs, the program's
// version record, private clipboard formats and opening a document with the
// desktop's program for it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/d3d9/D3D9Types.h"  // HRESULT, E_FAIL, E_INVALIDARG
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32Types.h"

inline constexpr DWORD VER_PLATFORM_WIN32s = 0;
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  char szCSDVersion[128];
};

// Reports a supported system of the NT family: 5.1, build 2600, no service
// pack text. FALSE with ERROR_INVALID_PARAMETER unless
// dwOSVersionInfoSize is sizeof(OSVERSIONINFOA).
BOOL GetVersionExA(OSVERSIONINFOA* info);

inline constexpr UINT SEM_FAILCRITICALERRORS = 0x0001u;
inline constexpr UINT SEM_NOGPFAULTERRORBOX = 0x0002u;
inline constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000u;
// Keeps the mode (nothing here shows error boxes) and answers the one
// before.
UINT SetErrorMode(UINT mode);

// 16 bytes from /dev/urandom; E_FAIL when it cannot be read, E_INVALIDARG
// for null.
HRESULT CoCreateGuid(GUID* guid);

// The program's version record: its strings by name, registered once by
// the program (a record compiled into it). GetFileVersionInfoSizeA of the
// program's own file answers the size of the block GetFileVersionInfoA
// copies out; any other file has no record (0 with
// ERROR_RESOURCE_TYPE_NOT_FOUND). VerQueryValueA finds
// "\StringFileInfo\040904b0\<name>" in such a block: a pointer into it to
// the string and its length with the terminator; FALSE for another path,
// an unknown name or a block that is no version block.
void XxxSetProgramVersionStrings(const std::vector<std::pair<std::string, std::string>>& strings);
DWORD GetFileVersionInfoSizeA(LPCSTR file, LPDWORD handle);
BOOL GetFileVersionInfoA(LPCSTR file, DWORD handle, DWORD size, LPVOID data);
BOOL VerQueryValueA(const void* block, LPCSTR subBlock, LPVOID* value, UINT* length);

// A private clipboard format: the same number (0xC000 and up) for the same
// name without regard to case; 0 with ERROR_INVALID_PARAMETER for a null
// or empty name.
UINT RegisterClipboardFormatA(LPCSTR name);

inline constexpr INT_PTR SE_ERR_FNF = 2;
inline constexpr INT_PTR SE_ERR_PNF = 3;
inline constexpr INT_PTR SE_ERR_ACCESSDENIED = 5;
inline constexpr INT_PTR SE_ERR_NOASSOC = 31;
// "open" (or a null verb) hands the file (a program path, resolved as the
// file layer does) to the desktop's opener: xdg-open started with the path
// as its one argument (an argument vector, never a shell). A web address
// (letters and "://" first) is opened only as an "https://" address or one
// of this computer ("http://127.0.0.1" followed by ":", "/" or nothing),
// without a blank or control byte; any other address answers
// SE_ERR_ACCESSDENIED. Answers a value above 32 once it started;
// SE_ERR_FNF for a missing file, SE_ERR_NOASSOC for another verb or an
// opener that cannot be started. The parameters and the folder are not
// used.
HINSTANCE ShellExecuteA(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder, int show);
