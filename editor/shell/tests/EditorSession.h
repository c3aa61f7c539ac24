// The editor started in the test's process on the headless window records:
// a home, configuration and runtime folder of its own, the answerers of the
// message boxes, file dialogs and menus, an injected clock, a hook in place
// of the fatal exit of a failed start; it runs the loop until idle and
// shuts the editor down in the program's order.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "core/controlkit/ControlKit.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorSettings.h"
#include "editor/shell/EditorSettingsArchive.h"
#include "editor/shell/EditorStartup.h"
#include "editor/shell/EditorWindows.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/tests/TempFolderEnvironment.h"
#include "platform/win32/Win32CommonDialogs.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Registry.h"
#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32WindowClass.h"

class CEditorSession {
 public:
  struct SBox {
    std::string text;
    std::string caption;
    UINT type;
  };

  CEditorSession() {
    environment_.Start("vorna-edsession", {"XDG_CONFIG_HOME", "HOME", "XDG_RUNTIME_DIR", "XDG_DOCUMENTS_DIR"});
    folder_ = environment_.Folder();
    setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
    setenv("HOME", folder_.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (folder_ + "/Documents").c_str(), 1);
    RegSetMachineWritable(FALSE);
    savedFolders_ = g_EditorFolders;
    std::memcpy(savedRecent_, g_RecentFiles, sizeof(savedRecent_));
    EditorSettingsDefaults();
    // The device records its calls and draws nothing.
    backend_ = XxxGetD3DBackend();
    XxxSetD3DBackend(EXxxD3DBackend::Null);
    s_pCurrent = this;
    s_dwNow = 100000;
    XxxSetTickCountSource([] { return s_dwNow; });
    XxxSetMessageBoxAnswerer(AnswerBox, this);
    XxxSetCommonDialogAnswerer(AnswerDialog, this);
    SetEditorStartupFailedHook(
        [](void* context, DWORD code) { static_cast<CEditorSession*>(context)->failures.push_back(code); }, this);
    SetEditorDataFolderArgument((std::string(VORNA_BUILD_DIR) + "/data/").c_str());
  }
  ~CEditorSession() {
    Stop();
    SetEditorStartupFailedHook(nullptr, nullptr);
    XxxSetCommonDialogAnswerer(nullptr, nullptr);
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    XxxSetTickCountSource(nullptr);
    SetEditorDataFolderArgument(nullptr);
    XxxSetD3DBackend(backend_);
    // What the run changed of the editor's globals goes back.
    EditorSettingsDefaults();
    g_EditorFolders = savedFolders_;
    std::memcpy(g_RecentFiles, savedRecent_, sizeof(savedRecent_));
    g_bEditorReopenLast = false;
    s_pCurrent = nullptr;
    environment_.Finish();
  }
  CEditorSession(const CEditorSession&) = delete;
  CEditorSession& operator=(const CEditorSession&) = delete;

  // EditorStartup with the command line; the loop is then run until idle.
  bool Start(const char* commandLine = "") {
    g_bEditorAppActive = true;
    started_ = true;
    const bool up = EditorStartup(nullptr, commandLine);
    if (up) RunUntilIdle();
    return up;
  }
  // Rounds of the loop (each takes every waiting message and renders when
  // idle); false once the quit was taken.
  bool RunUntilIdle(int rounds = 3) {
    for (int i = 0; i < rounds; ++i)
      if (!EditorPumpOnce()) {
        quit_ = true;
        return false;
      }
    return true;
  }
  // The program's end after its loop: a document left open is closed
  // without a question, the settings are saved, the teardown runs.
  void Stop() {
    if (!started_) return;
    started_ = false;
    if (g_pActiveDocument != nullptr) g_pActiveDocument->QuerySaveChanges(true, false, true);
    EditorSaveSettings();
    EditorMainWndObject().Destroy();
    // A start that stopped half-way leaves the objects that were made.
    for (CEditorWnd* const* window = EditorWindowList(); *window != nullptr; ++window) (*window)->Destroy();
    if (EditorMainWindow() == nullptr) WXShutdown();
    DrainQuit();
  }
  // Takes a quit message that EditorQuit posted, so that the next loop of
  // the process does not see it.
  static bool DrainQuit() {
    MSG message;
    bool quit = false;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
      if (message.message == WM_QUIT) quit = true;
    return quit;
  }

  void Advance(DWORD milliseconds) { s_dwNow += milliseconds; }
  const std::string& Folder() const { return folder_; }

  // The answers: message boxes take the next answer of the list (else the
  // default button); the save dialog takes savePath (empty: cancelled).
  std::vector<int> boxAnswers;
  std::vector<SBox> boxes;
  std::string savePath;
  std::string openPath;
  std::vector<DWORD> failures;
  bool quit_ = false;

 private:
  static int AnswerBox(void* context, HWND, LPCSTR text, LPCSTR caption, UINT type) {
    auto* session = static_cast<CEditorSession*>(context);
    session->boxes.push_back({text != nullptr ? text : "", caption != nullptr ? caption : "", type});
    if (!session->boxAnswers.empty()) {
      const int answer = session->boxAnswers.front();
      session->boxAnswers.erase(session->boxAnswers.begin());
      return answer;
    }
    return (type & 0xF) == MB_YESNOCANCEL ? IDNO : IDOK;
  }
  static SXxxCommonDialogAnswer AnswerDialog(void* context, EXxxCommonDialog kind, const OPENFILENAMEA*,
                                             const CHOOSECOLORA*) {
    auto* session = static_cast<CEditorSession*>(context);
    SXxxCommonDialogAnswer answer;
    const std::string& path = kind == EXxxCommonDialog::Save ? session->savePath : session->openPath;
    answer.chosen = !path.empty();
    answer.path = path;
    return answer;
  }

  static inline CEditorSession* s_pCurrent = nullptr;
  static inline DWORD s_dwNow = 0;
  CTempFolderEnvironment environment_;
  std::string folder_;
  bool started_ = false;
  EXxxD3DBackend backend_ = EXxxD3DBackend::Null;
  SEditorFolders savedFolders_{};
  EditorRecentList savedRecent_{};
};
