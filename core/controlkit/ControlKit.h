// The control kit: the small set of Win32 controls and dialogs the desktop
// programs share. This header holds what the whole kit shares: start-up and
// shutdown, the per-thread hooks and slots, the kit's resources, the window
// helpers and the progress dialog (one per thread).
//
// Every kit window passes the kit's private messages (0x9100 to 0x91FF)
// that it does not handle on to its parent.
#pragma once

#include "core/system/OsLayer.h"
#include "platform/win32/Win32Types.h"

// The kit's private window messages.
inline constexpr UINT WX_MESSAGE_FIRST = 0x9100;
inline constexpr UINT WX_MESSAGE_LAST = 0x91FF;

// The kit's resources, in the program's module (made from data/controlkit/
// by the build: a program that uses the kit links vorna_kit_resources).
inline constexpr WORD WX_IDB_CHECKED_PATTERN = 28001;  // 28 x 27
inline constexpr WORD WX_IDC_OPEN_HAND = 28002;
inline constexpr WORD WX_IDC_CLOSED_HAND = 28003;
inline constexpr WORD WX_IDC_SPIN_DRAG = 28004;
inline constexpr WORD WX_IDD_CHOOSE_COLOR = 28005;
inline constexpr WORD WX_IDD_PROGRESS = 28006;
inline constexpr WORD WX_IDD_PROGRESS_TWO_BARS = 28007;

// Controls of the progress dialogs.
inline constexpr int WX_IDC_PROGRESS_TEXT = 1026;
inline constexpr int WX_IDC_PROGRESS_STEP = 1027;
inline constexpr int WX_IDC_PROGRESS_TOTAL = 1028;

// The progress dialog's state bits (its DWLP_USER word).
inline constexpr LONG_PTR WX_PROGRESS_OWNER_DISABLED = 1;
inline constexpr LONG_PTR WX_PROGRESS_TOTAL_IN_1024THS = 2;
inline constexpr LONG_PTR WX_PROGRESS_OWNER_MINIMISED = 4;
inline constexpr LONG_PTR WX_PROGRESS_HAD_MINIMIZE = 8;
inline constexpr LONG_PTR WX_PROGRESS_HAD_MAXIMIZE = 16;
inline constexpr LONG_PTR WX_PROGRESS_HAD_CLOSE = 32;
// Cancel (or "&Close") was pressed. The dialog also keeps 1 in its
// DWLP_MSGRESULT then, but the dialog layer clears that word before each
// message it hands to the dialog procedure, so this bit is the one read.
inline constexpr LONG_PTR WX_PROGRESS_CANCELLED = 64;

// A hook of the calling thread could not be installed.
inline constexpr DWORD WX_E_HOOK = 0x80048008u;
// A failure whose call left no error behind.
inline constexpr DWORD WX_E_FAIL = 0x80004005u;

// Start-up: a strip holds count images of width x height side by side, one
// pixel apart (image n at x = n * (width + 1)). A strip bitmap is a bitmap
// resource of the program; an image count of 0 leaves that strip out. The
// button colour table holds one colour a button image (may be null). 0 or
// the failure's code; everything made so far is released on a failure.
DWORD WXInit(WORD menuStrip, int menuImageCount, int menuImageWidth, int menuImageHeight, WORD buttonStrip,
             int buttonImageCount, int buttonImageWidth, int buttonImageHeight, const DWORD* buttonColours);
// Releases what WXInit made (each part only when it exists).
void WXShutdown();
// Loads the strips again from their stored descriptions.
DWORD WXRebuildImages();
// Hooks a further thread that makes kit windows (0 or WX_E_HOOK, with
// nothing left installed); WXThreadExit removes the calling thread's hooks.
DWORD WXThreadInit();
void WXThreadExit();

// Folds the last error of a failed Win32 call into a result code; a call
// that left no error gives WX_E_FAIL, never success.
DWORD WXFailureFromLastError();

// Window helpers.
// Centres the window over reference, or its owner, or the screen, kept
// inside the screen; false for a window that does not exist.
bool WXCenterWindow(HWND window, HWND reference);
// The cursor inside the window rectangle, edges included.
bool WXIsCursorInWindow(HWND window);
HWND WXGetTopLevelWindow(HWND window);
// Posts WM_CLOSE to the owned top-level windows among the window's
// children (depth first), then to the window.
void WXCloseWindowTree(HWND window);

// The progress dialog of the calling thread.
bool WXCreateDialog(HWND owner, const char* title, int total, bool twoBars, bool noCancel);
// printf-style, at most 1023 characters kept.
void WXSetProgressText(const char* format, ...) __attribute__((format(printf, 1, 2)));
void WXSetProgress(int stepTotal, int stepPosition, int stepWeight);
// Handles the thread's waiting messages; true when the dialog is gone, was
// never opened or was cancelled.
bool WXPumpMessages();
// Waits until the user closes or cancels the dialog, then closes it.
void WXModalLoop();
void WXCloseProgress();
HWND WXGetProgressDialog();
