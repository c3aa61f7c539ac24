#include "platform/win32/Win32CommonDialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/win32/Win32Files.h"

namespace {
namespace commondialogs {

struct SState {
  std::mutex lock;
  PFNXXXCOMMONDIALOGANSWERER answerer = nullptr;
  void* answererContext = nullptr;
  PFNXXXCOMMONDIALOGLOGGER logger = nullptr;
  void* loggerContext = nullptr;
};

SState& State() {
  static auto* state = new SState;  // lives until the process ends
  return *state;
}

thread_local DWORD t_Error = 0;

SXxxCommonDialogAnswer Ask(EXxxCommonDialog kind, const OPENFILENAMEA* file, const CHOOSECOLORA* colour) {
  PFNXXXCOMMONDIALOGANSWERER answerer = nullptr;
  void* context = nullptr;
  {
    SState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    answerer = state.answerer;
    context = state.answererContext;
  }
  return answerer != nullptr ? answerer(context, kind, file, colour) : SXxxCommonDialogAnswer{};
}

void Log(const std::string& line) {
  PFNXXXCOMMONDIALOGLOGGER logger = nullptr;
  void* context = nullptr;
  {
    SState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    logger = state.logger;
    context = state.loggerContext;
  }
  if (logger != nullptr) {
    logger(context, line.c_str());
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

// Whether the path's folder exists (program-style path).
bool FolderExists(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  if (cut == std::string::npos) return true;
  std::string folder;
  return XxxResolvePath(path.substr(0, cut).c_str(), &folder);
}

BOOL FileDialog(OPENFILENAMEA* request, bool save) {
  t_Error = 0;
  if (request == nullptr || request->lStructSize != sizeof(OPENFILENAMEA)) {
    t_Error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (request->lpstrFile == nullptr || request->nMaxFile == 0) {
    t_Error = FNERR_INVALIDFILENAME;
    return FALSE;
  }
  const char* name = save ? "GetSaveFileName" : "GetOpenFileName";
  const std::string title = request->lpstrTitle != nullptr ? request->lpstrTitle : "";
  SXxxCommonDialogAnswer answer = Ask(save ? EXxxCommonDialog::Save : EXxxCommonDialog::Open, request, nullptr);
  std::string resolved;
  if (answer.chosen && (request->Flags & OFN_FILEMUSTEXIST) != 0 && !XxxResolvePath(answer.path.c_str(), &resolved)) {
    answer.chosen = false;
  }
  if (answer.chosen && (request->Flags & OFN_PATHMUSTEXIST) != 0 && !FolderExists(answer.path)) answer.chosen = false;
  Log(std::string(name) + " \"" + title + "\" -> " + (answer.chosen ? answer.path : std::string("cancel")));
  if (!answer.chosen) return FALSE;
  const std::string& path = answer.path;
  if (path.size() + 1 > request->nMaxFile) {
    t_Error = FNERR_BUFFERTOOSMALL;
    // The size needed in the first two bytes, as the caller may read it.
    if (request->nMaxFile >= 2) {
      const auto needed = static_cast<WORD>(std::min<size_t>(path.size() + 1, 0xFFFF));
      std::memcpy(request->lpstrFile, &needed, 2);
    }
    return FALSE;
  }
  std::memcpy(request->lpstrFile, path.c_str(), path.size() + 1);
  const size_t cut = path.find_last_of("\\/");
  const size_t nameAt = cut == std::string::npos ? 0 : cut + 1;
  const size_t dot = path.find_last_of('.');
  request->nFileOffset = static_cast<WORD>(std::min<size_t>(nameAt, 0xFFFF));
  request->nFileExtension = dot != std::string::npos && dot >= nameAt ? static_cast<WORD>(std::min<size_t>(dot + 1, 0xFFFF)) : 0;
  if (request->lpstrFileTitle != nullptr && request->nMaxFileTitle > 0) {
    const std::string fileName = path.substr(nameAt);
    const size_t count = std::min<size_t>(fileName.size(), request->nMaxFileTitle - 1);
    std::memcpy(request->lpstrFileTitle, fileName.data(), count);
    request->lpstrFileTitle[count] = 0;
  }
  return TRUE;
}

}  // namespace commondialogs
}  // namespace

BOOL GetOpenFileNameA(OPENFILENAMEA* request) { return commondialogs::FileDialog(request, false); }
BOOL GetSaveFileNameA(OPENFILENAMEA* request) { return commondialogs::FileDialog(request, true); }

BOOL ChooseColorA(CHOOSECOLORA* request) {
  commondialogs::t_Error = 0;
  if (request == nullptr || request->lStructSize != sizeof(CHOOSECOLORA)) {
    commondialogs::t_Error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  const SXxxCommonDialogAnswer answer = commondialogs::Ask(EXxxCommonDialog::Colour, nullptr, request);
  char line[64];
  if (answer.chosen) {
    std::snprintf(line, sizeof line, "ChooseColor -> 0x%08X", static_cast<unsigned>(answer.colour & 0x00FFFFFFu));
  } else {
    std::snprintf(line, sizeof line, "ChooseColor -> cancel");
  }
  commondialogs::Log(line);
  if (!answer.chosen) return FALSE;
  request->rgbResult = answer.colour & 0x00FFFFFFu;
  return TRUE;
}

DWORD CommDlgExtendedError() { return commondialogs::t_Error; }

void XxxSetCommonDialogAnswerer(PFNXXXCOMMONDIALOGANSWERER answerer, void* context) {
  commondialogs::SState& state = commondialogs::State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.answerer = answerer;
  state.answererContext = context;
}

void XxxSetCommonDialogLogger(PFNXXXCOMMONDIALOGLOGGER logger, void* context) {
  commondialogs::SState& state = commondialogs::State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.logger = logger;
  state.loggerContext = context;
}
