// Helpers of the dialogs' tests: the user's steps played on the running
// modal dialog each time its loop runs out of messages, and a file-dialog
// answerer that keeps what each request asked.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/Win32CommonDialogs.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32Windows.h"

namespace dialogtest {

// One step per idle turn of the innermost running modal dialog.
struct SUserSteps {
  std::vector<std::function<void(HWND)>> steps;
  size_t next = 0;
  static void Play(void* context) {
    auto* self = static_cast<SUserSteps*>(context);
    HWND dialog = XxxRunningModalDialog();
    if (dialog == nullptr || self->next >= self->steps.size()) return;
    self->steps[self->next++](dialog);
  }
  void Install() { XxxSetPumpHook(&SUserSteps::Play, this); }
  static void Remove() { XxxSetPumpHook(nullptr, nullptr); }
};

// The user of the tests that act on the running modal dialog in one go:
// `user` runs once, at the first idle turn of a modal dialog; `ran` says
// whether it did.
struct SUserOnce {
  std::function<void(HWND)> user;
  bool ran = false;
  static void Play(void* context) {
    auto* self = static_cast<SUserOnce*>(context);
    HWND dialog = XxxRunningModalDialog();
    if (dialog == nullptr || self->ran) return;
    self->ran = true;
    self->user(dialog);
  }
  void Install() { XxxSetPumpHook(&SUserOnce::Play, this); }
};

// What a file dialog was asked, and the answers given in turn (an empty
// list cancels).
struct SFileRequest {
  bool save = false;
  std::string name;    // the initial file name in the buffer
  std::string folder;  // the initial folder
  std::string filter;  // with the zeros as "|"
  DWORD flags = 0;
  DWORD bufferSize = 0;
  bool hooked = false;
};
struct SFileDialogs {
  std::vector<SXxxCommonDialogAnswer> answers;
  std::vector<SFileRequest> requests;
  // Run while the answerer is asked, with the request (the hooked dialog's
  // child is found through it).
  std::function<void(const OPENFILENAMEA*)> onAsk;
  static SXxxCommonDialogAnswer Answer(void* context, EXxxCommonDialog kind, const OPENFILENAMEA* file,
                                       const CHOOSECOLORA*) {
    auto* self = static_cast<SFileDialogs*>(context);
    SFileRequest request;
    request.save = kind == EXxxCommonDialog::Save;
    if (file != nullptr) {
      request.name = file->lpstrFile != nullptr ? file->lpstrFile : "";
      request.folder = file->lpstrInitialDir != nullptr ? file->lpstrInitialDir : "";
      for (const char* p = file->lpstrFilter; p != nullptr && *p != 0; p += std::string(p).size() + 1)
        request.filter += std::string(p) + "|";
      request.flags = file->Flags;
      request.bufferSize = file->nMaxFile;
      request.hooked = XxxFileDialogHookChild(file) != nullptr;
      if (self->onAsk) self->onAsk(file);
    }
    self->requests.push_back(request);
    if (self->answers.empty()) return {};
    SXxxCommonDialogAnswer answer = self->answers.front();
    self->answers.erase(self->answers.begin());
    return answer;
  }
  void Install() { XxxSetCommonDialogAnswerer(&SFileDialogs::Answer, this); }
};

inline std::string Text(HWND dialog, int id) {
  char text[1024] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}
inline bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
inline void Command(HWND dialog, int id, WORD code = BN_CLICKED) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

}  // namespace dialogtest
