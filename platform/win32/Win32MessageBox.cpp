#include "platform/win32/Win32MessageBox.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/win32/Win32Error.h"

namespace {

struct SMessageBoxHooks {
  std::mutex lock;
  PFNXXXMESSAGEBOXANSWERER answerer = nullptr;
  void* answererContext = nullptr;
  PFNXXXMESSAGEBOXLOGGER logger = nullptr;
  void* loggerContext = nullptr;
};

SMessageBoxHooks& Hooks() {
  static auto* hooks = new SMessageBoxHooks;
  return *hooks;
}

void LogToStandardError(void*, LPCSTR line) { std::fprintf(stderr, "%s\n", line); }

const char* ButtonName(int id) {
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "none";
  }
}

}  // namespace

int XxxMessageBoxButtons(UINT type, int buttons[3]) {
  static const int kSets[6][3] = {{IDOK, 0, 0},           {IDOK, IDCANCEL, 0},     {IDABORT, IDRETRY, IDIGNORE},
                                  {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, 0},        {IDRETRY, IDCANCEL, 0}};
  static const int kCounts[6] = {1, 2, 3, 3, 2, 2};
  UINT set = type & MB_TYPEMASK;
  if (set > MB_RETRYCANCEL) return 0;
  for (int i = 0; i < 3; ++i) buttons[i] = kSets[set][i];
  return kCounts[set];
}

int XxxMessageBoxDefaultButton(UINT type) {
  int buttons[3];
  int count = XxxMessageBoxButtons(type, buttons);
  if (count == 0) return 0;
  int index = static_cast<int>((type >> 8) & 0xF);
  // A default beyond the box's buttons falls back to the first.
  return index < count ? buttons[index] : buttons[0];
}

int MessageBoxA(HWND window, LPCSTR text, LPCSTR caption, UINT type) {
  int buttons[3];
  int count = XxxMessageBoxButtons(type, buttons);
  if (count == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (text == nullptr) text = "";
  if (caption == nullptr) caption = "Error";
  PFNXXXMESSAGEBOXANSWERER answerer;
  void* answererContext;
  PFNXXXMESSAGEBOXLOGGER logger;
  void* loggerContext;
  {
    SMessageBoxHooks& hooks = Hooks();
    std::lock_guard<std::mutex> guard(hooks.lock);
    answerer = hooks.answerer;
    answererContext = hooks.answererContext;
    logger = hooks.logger != nullptr ? hooks.logger : LogToStandardError;
    loggerContext = hooks.loggerContext;
  }
  int answer = answerer != nullptr ? answerer(answererContext, window, text, caption, type) : 0;
  bool valid = false;
  for (int i = 0; i < count; ++i) valid = valid || buttons[i] == answer;
  if (!valid) answer = XxxMessageBoxDefaultButton(type);

  char typeText[16];
  std::snprintf(typeText, sizeof(typeText), "0x%x", type);
  std::string line = std::string("MessageBox \"") + caption + "\" (type " + typeText + "): " + text + " -> " +
                     ButtonName(answer);
  logger(loggerContext, line.c_str());
  return answer;
}

void XxxSetMessageBoxAnswerer(PFNXXXMESSAGEBOXANSWERER answerer, void* context) {
  SMessageBoxHooks& hooks = Hooks();
  std::lock_guard<std::mutex> guard(hooks.lock);
  hooks.answerer = answerer;
  hooks.answererContext = context;
}

void XxxSetMessageBoxLogger(PFNXXXMESSAGEBOXLOGGER logger, void* context) {
  SMessageBoxHooks& hooks = Hooks();
  std::lock_guard<std::mutex> guard(hooks.lock);
  hooks.logger = logger;
  hooks.loggerContext = context;
}
