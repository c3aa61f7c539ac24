// The editor program's run: the single-instance guard, the start-up of the
// engine and of the main window "VornaEditorWnd", the one message loop
// that runs the whole editor and renders when idle, the main window's
// procedure and the orderly teardown.
#pragma once

#include <cstddef>
#include <string>

#include "editor/shell/EditorWindows.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"
#include "platform/win32/Win32WindowClass.h"

class CW3Device;
class CW3Display;

inline constexpr char kEditorMainClass[] = "VornaEditorWnd";
inline constexpr char kEditorLoadingClass[] = "VornaEditorLoadingWnd";
inline constexpr char kEditorRenderClass[] = "ClientRenderWnd";
inline constexpr char kEditorInstanceLockName[] = "VornaEditorWnd";
inline constexpr char kEditorClipboardFormat[] = "Morventa Scenario Editor - Duskmere";
inline constexpr char kEditorDisplayChangedCaption[] = "Display Mode Changed";
// The tag of a command line handed over by a second start.
inline constexpr ULONG_PTR kEditorCommandLineTag = 0x2468FADE;
// The private message that copies the window title.
inline constexpr UINT kEditorGetTitleMessage = 0x9161;
// The loading window's size.
inline constexpr int kEditorLoadingWidth = 458;
inline constexpr int kEditorLoadingHeight = 334;
// Resources.
inline constexpr WORD kEditorMenuStrip = 105;
inline constexpr WORD kEditorButtonStrip = 106;
inline constexpr WORD kEditorLoadingPicture = 107;
inline constexpr WORD kEditorMainMenu = 103;
inline constexpr WORD kEditorContextMenu = 12;
inline constexpr WORD kEditorToolbarDialog = 226;
inline constexpr WORD kEditorStatusBarDialog = 227;
inline constexpr WORD kEditorErrorTable = 387;
// Start-up failures of the system check.
inline constexpr DWORD kEditorUnsupportedSystem = 0x80048009u;
inline constexpr DWORD kEditorSafeMode = 0x8004800Au;
inline constexpr DWORD kEditorTooFewColours = 0x80049008u;

class CEditorMainWnd : public CEditorWnd {
 public:
  bool Create() override;
  void PostCreate() override;
  void Destroy() override;
  void UpdateControls() override;
  void Enable(bool enable) override;
  void Reposition() override;
  // Carries out the command of a WM_COMMAND (its notification in the upper
  // half: 0 menu, button or a held binding's release, 1 a binding's press);
  // sets notHandled for a number it does not know.
  void OnCommand(WPARAM wParam, bool* notHandled);

  bool m_bDestroyed = false;
  bool m_bCreated = false;
};

class CRenderWnd : public CEditorWnd {
 public:
  bool Create() override;
  void Destroy() override;
  void Reposition() override;

  // The MDI client (m_hWnd), the hidden window the device is bound to, and
  // the device.
  HWND m_hRenderTarget = nullptr;
  CW3Display* m_pDisplay = nullptr;
  CW3Device* m_pDevice = nullptr;
};

// The data folder the command line named (empty: the one beside the
// program), for the settings' folders.
void SetEditorDataFolderArgument(const char* folder);
// The whole run with the command line (the program's arguments joined).
int EditorRun(HINSTANCE instance, const char* commandLine);
int EditorWinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int show);
bool EditorStartup(HINSTANCE instance, const char* commandLine);
void EditorPumpMessages();
// One round of the loop: every waiting message, then the idle render. False
// once WM_QUIT was taken.
bool EditorPumpOnce();
// Runs at the end of every round of the loop (after the idle render), and
// in a modal dialog's loop each time its queue is empty (XxxSetModalIdleHook:
// a hook that opens a dialog is entered again from inside it); one hook,
// null removes it.
using PFNEDITORPASSHOOK = void (*)(void* context);
void SetEditorPassHook(PFNEDITORPASSHOOK hook, void* context);
LRESULT EditorWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void EditorExecConfigScripts();
// The user's desktop entry and file type of ".scn" under the XDG data
// folder, written atomically; nothing system-wide. True when written.
bool EditorRegisterShellOpen();

// The single instance: true for the first editor (which then listens for
// handed-over command lines); false after handing the command line to the
// running one.
bool EditorSingleInstanceCheck(const char* className, const char* commandLine);
// Stops listening and drops the lock.
void EditorReleaseSingleInstance();
// Takes the command lines waiting on the listener (the loop calls it).
void EditorPollHandOver();
// The receiving side's checks of a handed-over command line: the path of
// an existing regular file ending in ".scn" that the bytes name, or false.
bool EditorCheckHandedOver(const BYTE* bytes, std::size_t size, std::string* path);
// What the listener turned away, one line each (for the log and tests).
const std::string& EditorHandOverLog();

// The application-active flag and the render-target window.
extern bool g_bEditorAppActive;
// How many idle renders the loop made (tests).
extern unsigned g_uEditorIdleRenders;
// The loading window while it is shown, and its end (with its picture).
HWND EditorLoadingWindow();
void EditorCloseLoadingWindow();
// The bars' context menu (the first pop-up of menu 12), loaded at start-up.
HMENU EditorContextMenu();
// The main menu (103), kept while full-screen mode has taken it off.
HMENU EditorMainMenu();
