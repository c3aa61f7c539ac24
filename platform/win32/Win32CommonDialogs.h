// The common dialogs the desktop programs call: choosing a file to open or
// to save and choosing a colour. They never block a headless run: the
// answer comes from the common-dialog answerer in place (by default every
// dialog is cancelled), and every dialog is logged with its answer; a
// display's presenter sets an answerer that shows the system's dialog.
#pragma once

#include <string>

#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

using LPOFNHOOKPROC = UINT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

struct OPENFILENAMEA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPSTR lpstrFile;
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};

inline constexpr DWORD OFN_READONLY = 0x00000001u;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002u;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004u;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008u;
inline constexpr DWORD OFN_ENABLEHOOK = 0x00000020u;
inline constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040u;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800u;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000u;
inline constexpr DWORD OFN_EXPLORER = 0x00080000u;
inline constexpr DWORD OFN_ENABLESIZING = 0x00800000u;

struct CHOOSECOLORA {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;
  COLORREF* lpCustColors;
  DWORD Flags;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
};

inline constexpr DWORD CC_RGBINIT = 0x00000001u;
inline constexpr DWORD CC_FULLOPEN = 0x00000002u;
inline constexpr DWORD CC_ANYCOLOR = 0x00000100u;

// CommDlgExtendedError's answers: 0 after a cancel.
inline constexpr DWORD CDERR_STRUCTSIZE = 0x0001u;
inline constexpr DWORD CDERR_INITIALIZATION = 0x0002u;
inline constexpr DWORD FNERR_INVALIDFILENAME = 0x3002u;
inline constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003u;

// The chosen path goes into lpstrFile (nMaxFile bytes with its 0), with
// nFileOffset and nFileExtension pointing at its name and extension (0 for
// none) and its name alone into lpstrFileTitle when given; TRUE. FALSE for
// a cancel (CommDlgExtendedError 0), a path that does not fit
// (FNERR_BUFFERTOOSMALL; nothing is written past the buffer, and its first
// two bytes hold the size needed when nMaxFile is at least 2), a wrong
// structure size (CDERR_STRUCTSIZE), a null buffer (FNERR_INVALIDFILENAME),
// or, with OFN_FILEMUSTEXIST (or OFN_PATHMUSTEXIST and a missing folder),
// a path that does not exist (taken as a cancel: the dialog would not have
// let it through). The hook procedure and the child template
// (OFN_ENABLEHOOK, OFN_ENABLETEMPLATE) are not run here yet, and
// OFN_OVERWRITEPROMPT asks nothing.
BOOL GetOpenFileNameA(OPENFILENAMEA* request);
BOOL GetSaveFileNameA(OPENFILENAMEA* request);
// The chosen colour goes into rgbResult; TRUE. FALSE for a cancel or a
// wrong structure size (CDERR_STRUCTSIZE).
BOOL ChooseColorA(CHOOSECOLORA* request);
// The error of the last common dialog of the calling thread.
DWORD CommDlgExtendedError();

enum class EXxxCommonDialog { Open, Save, Colour };
// One answer: chosen (with the path, program-style, or the colour) or
// cancelled.
struct SXxxCommonDialogAnswer {
  bool chosen = false;
  std::string path;
  COLORREF colour = 0;
};
using PFNXXXCOMMONDIALOGANSWERER = SXxxCommonDialogAnswer (*)(void* context, EXxxCommonDialog kind,
                                                               const OPENFILENAMEA* file, const CHOOSECOLORA* colour);
// Null restores the default answerer (cancelling).
void XxxSetCommonDialogAnswerer(PFNXXXCOMMONDIALOGANSWERER answerer, void* context);
// Receives one line per dialog: "GetOpenFileName \"<title>\" -> <path>",
// "GetSaveFileName ...", "ChooseColor -> 0x00BBGGRR", or "-> cancel".
using PFNXXXCOMMONDIALOGLOGGER = void (*)(void* context, LPCSTR line);
// Null restores the default logger (standard error).
void XxxSetCommonDialogLogger(PFNXXXCOMMONDIALOGLOGGER logger, void* context);
