// The common dialogs the desktop programs call: choosing a file to open or
// to save and choosing a colour. They never block a headless run: the
// answer comes from the common-dialog answerer in place (by default every
// dialog is cancelled), and every dialog is logged with its answer; a
// display's presenter sets an answerer that shows the system's dialog.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/Win32CommonControls.h"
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
// let it through). The file type the user picked last stays in
// nFilterIndex, whether the dialog is hooked or not, chosen or cancelled.
// A save with OFN_OVERWRITEPROMPT of a file that exists
// asks (MessageBoxA, Yes or No) whether to replace it; No asks the answerer
// again.
//
// The explorer form with a hook (OFN_EXPLORER and OFN_ENABLEHOOK) runs the
// hook's whole path: a dialog record stands for the standard part (titled
// as the request asks; resizable with OFN_ENABLESIZING) and a child dialog
// below it - made from the module's template lpTemplateName with
// OFN_ENABLETEMPLATE, else empty - has the hook as its procedure: it gets
// WM_INITDIALOG with the request in lParam, then WM_NOTIFY (OFNOTIFYA, from
// the standard part) with CDN_INITDONE once both parts are made,
// CDN_SELCHANGE or CDN_FOLDERCHANGE for each event of the answer, in order
// (the answerer's script of the user's selections), CDN_TYPECHANGE for
// each event that picks another file type of the filter (nFilterIndex
// holds it by then; a type the filter does not have, or the one already
// picked, is no change and sends nothing), and CDN_FILEOK before the
// dialog ends with a chosen path; a
// hook that sets DWLP_MSGRESULT to non-zero there keeps the dialog open,
// and the answerer is asked again (at most XXX_FILE_DIALOG_ROUNDS times,
// then it is a cancel). While it runs the standard part answers
// CDM_GETFILEPATH, CDM_GETSPEC and CDM_GETFOLDERPATH into the caller's
// buffer (wParam bytes): the length with its 0, or, when it does not fit,
// the size needed and nothing written. The owner is disabled meanwhile.
BOOL GetOpenFileNameA(OPENFILENAMEA* request);
BOOL GetSaveFileNameA(OPENFILENAMEA* request);
// While the hooked form of the request runs on the thread (its answerer is
// asked): the child dialog that has the hook as its procedure, which a
// display shows inside its own file dialog; null otherwise.
HWND XxxFileDialogHookChild(const OPENFILENAMEA* request);
struct SXxxFileDialogEvent;
// While the hooked form of the request runs on the thread: a display's
// dialog tells the hook at once what the user did (the new folder or the
// selected file, then CDN_FOLDERCHANGE or CDN_SELCHANGE), as Windows' own
// dialog does while it is open. False (nothing sent) when the request's
// hooked form does not run; the answerer then gives the event with its
// answer.
bool XxxDeliverFileDialogEvent(const OPENFILENAMEA* request, const SXxxFileDialogEvent& event);
// The chosen colour goes into rgbResult; TRUE. FALSE for a cancel or a
// wrong structure size (CDERR_STRUCTSIZE).
BOOL ChooseColorA(CHOOSECOLORA* request);
// The error of the last common dialog of the calling thread.
DWORD CommDlgExtendedError();

inline constexpr UINT CDN_INITDONE = static_cast<UINT>(-601);
inline constexpr UINT CDN_SELCHANGE = static_cast<UINT>(-602);
inline constexpr UINT CDN_FOLDERCHANGE = static_cast<UINT>(-603);
inline constexpr UINT CDN_FILEOK = static_cast<UINT>(-606);
inline constexpr UINT CDN_TYPECHANGE = static_cast<UINT>(-607);
inline constexpr UINT CDM_GETSPEC = WM_USER + 100;
inline constexpr UINT CDM_GETFILEPATH = WM_USER + 101;
inline constexpr UINT CDM_GETFOLDERPATH = WM_USER + 102;

struct OFNOTIFYA {
  NMHDR hdr;
  OPENFILENAMEA* lpOFN;
  LPSTR pszFile;
};

inline constexpr int XXX_FILE_DIALOG_ROUNDS = 64;

enum class EXxxCommonDialog { Open, Save, Colour };
// What the user does in a file dialog before its answer.
struct SXxxFileDialogEvent {
  bool folder = false;  // true: the folder changes to path; false: path is selected
  std::string path;
  // Non-zero: the user picks this file type instead (1 for the filter's
  // first pair, as nFilterIndex counts); folder and path are not read.
  DWORD type = 0;
};
// One answer: chosen (with the path, program-style, or the colour) or
// cancelled; a hooked file dialog first delivers the events.
struct SXxxCommonDialogAnswer {
  bool chosen = false;
  std::string path;
  COLORREF colour = 0;
  std::vector<SXxxFileDialogEvent> events;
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
