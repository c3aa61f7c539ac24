/*
 * Answers message boxes and keeps process-wide records of top-level windows and simple box
 * windows. MessageBoxA turns the type into a button set, asks the installed answerer, replaces an
 * unusable answer with the default button and logs the result; XxxChooseMessageBoxBackend installs
 * SDL as answerer when a display can be opened. The window functions share one locked list, in
 * which a box window is an ordinary entry with a caption and controls added. Callbacks,
 * notifications and messages mostly go out after the lock is released, because the mutexes are not
 * recursive and the receiver may call back in.
 */
#include "platform/win32/Win32MessageBox.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

// The session bus library that SDL's video starts under X keeps a buffer for
// the life of the process; the leak checker of sanitizer builds is told so
// (every program that can start SDL's video links this file). The desktop
// presenter's toolkit (GTK and the libraries under it, wx) keeps its type
// registrations, caches and fonts for the life of the process as well.
extern "C" const char* __lsan_default_suppressions() {
  // The leak checker matches each pattern as a substring, so an entry without ".so" covers every
  // library whose name contains it. Entries must stay separated by line ends.
  return "leak:libdbus-1.so\n"
         "leak:libgtk-3.so\n"
         "leak:libgdk-3.so\n"
         "leak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\n"
         "leak:libgio-2.0.so\n"
         "leak:libfontconfig.so\n"
         "leak:libpango\n"
         "leak:libcairo.so\n"
         "leak:libharfbuzz.so\n"
         "leak:libatk\n"
         "leak:libwx_\n";
}
// The OpenGL driver's libraries, loaded at run time, keep thread-local
// blocks whose bounds the leak checker of clang 14 misreads once enough of
// them are loaded, and its scan then crashes at exit; it leaves those blocks
// out of its scan.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

namespace {

// A callback and its context form a pair and are read and written together under lock, so a call
// can't get one setter's function with another's context.
struct SMessageBoxHooks {
  std::mutex lock;
  PFNXXXMESSAGEBOXANSWERER answerer = nullptr;
  void* answererContext = nullptr;
  PFNXXXMESSAGEBOXLOGGER logger = nullptr;
  void* loggerContext = nullptr;
};

// Allocated once and never freed, so a message box raised by a static destructor at exit still
// finds live hooks.
SMessageBoxHooks& Hooks() {
  static auto* hooks = new SMessageBoxHooks;
  return *hooks;
}

void LogToStandardError(void*, LPCSTR line) { std::fprintf(stderr, "%s\n", line); }

// Serves both the log line and the SDL button labels. The strings are literals, so SDL's button
// records can point at them without a copy.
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

// Fills buttons in display order, with 0 in the unused slots, and returns how many are real. An
// unknown set returns 0 and leaves buttons untouched, so callers must check the count before
// reading them.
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
  // The default button's zero-based index sits in bits 8 to 11. Type 0x104 is set 4 (Yes, No) with
  // index 1, so No; type 0x201 is OK, Cancel with index 2, which is past the end, so OK.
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
    // The hooks are copied out and the lock released before either is called. An SDL box can stay
    // open for long, and a callback may itself show a box or change the hooks, which would
    // deadlock on a held lock.
    SMessageBoxHooks& hooks = Hooks();
    std::lock_guard<std::mutex> guard(hooks.lock);
    answerer = hooks.answerer;
    answererContext = hooks.answererContext;
    logger = hooks.logger != nullptr ? hooks.logger : LogToStandardError;
    loggerContext = hooks.loggerContext;
  }
  // Without an answerer the answer is 0, which is no button's id, so the check below turns it into
  // the default button.
  int answer = answerer != nullptr ? answerer(answererContext, window, text, caption, type) : 0;
  bool valid = false;
  // Only the first count slots are compared. Including the unused ones, which hold 0, would let an
  // answer of 0 pass as a button.
  for (int i = 0; i < count; ++i) valid = valid || buttons[i] == answer;
  if (!valid) answer = XxxMessageBoxDefaultButton(type);

  char typeText[16];
  std::snprintf(typeText, sizeof(typeText), "0x%x", type);
  std::string line = std::string("MessageBox \"") + caption + "\" (type " + typeText + "): " + text + " -> " +
                     ButtonName(answer);
  logger(loggerContext, line.c_str());
  return answer;
}

// A null answerer makes every later box answer with its default button. A box already being
// answered keeps the pair it copied.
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

// ---------------------------------------------------------------------------
// The SDL backend.

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// Not guarded by a lock: XxxChooseMessageBoxBackend has to finish before other threads ask for the
// value.
bool g_bWindowedBoxes = false;

// Only the error and warning icons have an SDL counterpart here; the question and information
// icons, and no icon at all, show as information.
Uint32 SdlBoxFlags(UINT type) {
  switch (type & 0xF0) {
    case MB_ICONHAND: return SDL_MESSAGEBOX_ERROR;
    case MB_ICONEXCLAMATION: return SDL_MESSAGEBOX_WARNING;
    default: return SDL_MESSAGEBOX_INFORMATION;
  }
}

// Runs only through MessageBoxA, which has already refused unknown types and replaced null texts,
// so count is at least 1 and both strings can be handed to SDL as they are.
int AnswerWithSdl(void*, HWND, LPCSTR text, LPCSTR caption, UINT type) {
  int ids[3];
  const int count = XxxMessageBoxButtons(type, ids);
  const int defaultId = XxxMessageBoxDefaultButton(type);
  SDL_MessageBoxButtonData buttons[3] = {};
  for (int i = 0; i < count; ++i) {
    buttons[i].buttonid = ids[i];
    buttons[i].text = ButtonName(ids[i]);
    if (ids[i] == defaultId) buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    // Escape needs a button of its own. A lone OK takes it, so such a box can be dismissed by
    // keyboard, while Abort, Retry, Ignore gets none and must be answered by a choice.
    if (ids[i] == IDCANCEL || ids[i] == IDNO || (count == 1 && ids[i] == IDOK)) {
      buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    }
  }
  SDL_MessageBoxData data{};
  data.flags = SdlBoxFlags(type) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  data.title = caption;
  data.message = text;
  data.numbuttons = count;
  data.buttons = buttons;
  int chosen = 0;
  // A box that cannot be shown answers with its default button.
  if (SDL_ShowMessageBox(&data, &chosen) != 0) return defaultId;
  return chosen;
}

}  // namespace

bool XxxChooseMessageBoxBackend() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no display. SDL's video is started only after this
  // test, so a headless run never touches it.
  const bool display = (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
  g_bWindowedBoxes = display && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  // When SDL's video fails to start, the answerer already in place stays.
  if (g_bWindowedBoxes) XxxSetMessageBoxAnswerer(AnswerWithSdl, nullptr);
  // The clipboard follows the same choice: the desktop's with a display.
  XxxUseSystemClipboard(g_bWindowedBoxes);
  return g_bWindowedBoxes;
}

bool XxxMessageBoxBackendIsWindowed() { return g_bWindowedBoxes; }

// ---------------------------------------------------------------------------
// Top-level windows and box windows.

namespace {

// One registered window. showCommand holds the normalised command that IsIconic compares, and
// boxState has meaning only while box is true.
struct STopLevelWindow {
  HWND window;
  DWORD style;
  DWORD exStyle;
  int showCommand;
  WINDOWPLACEMENT placement;
  PFNXXXSHOWWINDOW onShow;
  void* context;
  bool box;
  SXxxBoxWindowState boxState;
};

// lock guards both the list and the cursor count. Code that runs while it is held must not call a
// function here that takes it again.
struct STopLevelWindows {
  std::mutex lock;
  std::vector<STopLevelWindow> windows;
  int cursorCount = 0;
};

STopLevelWindows& TopLevel() {
  static auto* windows = new STopLevelWindows;
  return *windows;
}

// The live entry of window; entries of destroyed windows are dropped.
STopLevelWindow* FindTopLevel(STopLevelWindows& all, HWND window) {
  // The sweep stops at the match, so dead entries behind it stay until a later search; searching
  // for null walks the whole list. The returned pointer goes stale with the next insertion or
  // removal, so it must not outlive the lock.
  for (auto it = all.windows.begin(); it != all.windows.end();) {
    if (!IsWindow(it->window)) {
      it = all.windows.erase(it);
    } else if (it->window == window) {
      return &*it;
    } else {
      ++it;
    }
  }
  return nullptr;
}

// Cuts the text to fit and always ends it in 0: "Cancel" into 4 bytes becomes "Can". size must be
// at least 1, since size - 1 would wrap for 0.
void CopyBounded(char* target, size_t size, LPCSTR source) {
  if (source == nullptr) source = "";
  size_t length = std::strlen(source);
  if (length >= size) length = size - 1;
  std::memcpy(target, source, length);
  target[length] = '\0';
}

SXxxBoxControl* FindControl(SXxxBoxWindowState& state, int id) {
  for (int i = 0; i < state.controlCount; ++i) {
    if (state.controls[i].id == id) return &state.controls[i];
  }
  return nullptr;
}

// Runs body on the live entry of window under the lock; FALSE with
// ERROR_INVALID_HANDLE when there is none (or, with boxOnly, when the window
// is no box window).
template <typename Body>
BOOL WithTopLevel(HWND window, bool boxOnly, Body&& body) {
  STopLevelWindows& all = TopLevel();
  std::lock_guard<std::mutex> guard(all.lock);
  STopLevelWindow* entry = FindTopLevel(all, window);
  if (entry == nullptr || (boxOnly && !entry->box)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // body runs with the lock held, so it may only touch the entry and must not call ShowWindow or
  // other functions that look the window up. Its result becomes the caller's, and body sets its
  // own last error.
  return body(*entry);
}

template <typename Body>
BOOL WithBox(HWND window, Body&& body) {
  return WithTopLevel(window, true, body);
}

// The headless dialog font: 6 pixels a character, 13 pixels a line.
constexpr SXxxBoxFontMetrics kHeadlessFont = {11, 2, 0, 0, 96, 96};
constexpr int kHeadlessCharWidth = 6;

}  // namespace

BOOL XxxRegisterTopLevelWindow(HWND window, DWORD style, DWORD exStyle, const RECT& position,
                               PFNXXXSHOWWINDOW onShow, void* context) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  STopLevelWindows& all = TopLevel();
  std::lock_guard<std::mutex> guard(all.lock);
  STopLevelWindow* entry = FindTopLevel(all, window);
  // Registering a window again keeps its show command and any box state, but replaces styles,
  // placement and callback. A new entry starts as shown normally.
  if (entry == nullptr) {
    all.windows.push_back(STopLevelWindow{});
    entry = &all.windows.back();
    entry->window = window;
    entry->showCommand = SW_SHOWNORMAL;
  }
  entry->style = style;
  entry->exStyle = exStyle;
  // Called with the list's lock held, so it must not reach back into the functions of this list.
  XxxNoteWindowStatesChanged();
  entry->placement = WINDOWPLACEMENT{sizeof(WINDOWPLACEMENT), 0, static_cast<UINT>(entry->showCommand), {-1, -1},
                                     {-1, -1}, position};
  entry->onShow = onShow;
  entry->context = context;
  return TRUE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM parameter) {
  if (proc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The handles are copied first so that proc can create, show or destroy windows without deadlock
  // or a list changing under the loop. A window destroyed by an earlier call of proc is still
  // passed on.
  std::vector<HWND> windows;
  {
    STopLevelWindows& all = TopLevel();
    std::lock_guard<std::mutex> guard(all.lock);
    FindTopLevel(all, nullptr);  // drops the destroyed
    for (const STopLevelWindow& entry : all.windows) windows.push_back(entry.window);
  }
  for (HWND window : windows) {
    if (!proc(window, parameter)) break;
  }
  return TRUE;
}

LONG GetWindowLongA(HWND window, int index) {
  // Window words, the identifier and the user data are the class layer's.
  if (index != GWL_STYLE && index != GWL_EXSTYLE) return static_cast<LONG>(GetWindowLongPtrA(window, index));
  LONG headless = 0;
  // A headless window record takes precedence over the styles given at registration, which serve
  // only windows without one.
  if (XxxGetHeadlessWindowLong(window, index, &headless)) return headless;
  STopLevelWindows& all = TopLevel();
  std::lock_guard<std::mutex> guard(all.lock);
  STopLevelWindow* entry = FindTopLevel(all, window);
  if (entry == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (index == GWL_STYLE) return static_cast<LONG>(entry->style);
  if (index == GWL_EXSTYLE) return static_cast<LONG>(entry->exStyle);
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

// Returns whether the window was visible before the call, not whether the call succeeded; FALSE
// can mean either hidden or unknown.
BOOL ShowWindow(HWND window, int showCommand) {
  PFNXXXSHOWWINDOW onShow = nullptr;
  void* context = nullptr;
  BOOL wasVisible;
  LONG style = 0;
  const bool headless = XxxGetHeadlessWindowLong(window, GWL_STYLE, &style);
  {
    STopLevelWindows& all = TopLevel();
    std::unique_lock<std::mutex> guard(all.lock);
    STopLevelWindow* entry = FindTopLevel(all, window);
    if (entry == nullptr) {
      guard.unlock();
      // A child record, or another record without a top-level entry.
      BOOL was = FALSE;
      if (headless && XxxShowHeadlessWindow(window, showCommand, &was)) return was;
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // The record's WS_VISIBLE bit decides where there is a record; otherwise the last command
    // stored here does. This must be read before showCommand is overwritten below.
    wasVisible = headless ? (style & WS_VISIBLE) != 0 : entry->showCommand != SW_HIDE;
    // Minimise and restore are stored as the state they lead to, so SW_MINIMIZE (6) is kept as
    // SW_SHOWMINIMIZED (2) and IsIconic needs one comparison.
    entry->showCommand = showCommand == SW_MINIMIZE ? SW_SHOWMINIMIZED
                         : showCommand == SW_RESTORE ? SW_SHOWNORMAL
                                                     : showCommand;
    entry->placement.showCmd = static_cast<UINT>(entry->showCommand);
    onShow = entry->onShow;
    context = entry->context;
  }
  // The callback gets the caller's original command, not the normalised one, and runs without the
  // lock.
  if (onShow != nullptr) onShow(context, window, showCommand);
  return wasVisible;
}

BOOL IsIconic(HWND window) {
  STopLevelWindows& all = TopLevel();
  std::lock_guard<std::mutex> guard(all.lock);
  STopLevelWindow* entry = FindTopLevel(all, window);
  return entry != nullptr && entry->showCommand == SW_SHOWMINIMIZED;
}

// The caller must fill in length before both reading and setting a placement.
static bool ValidPlacement(const WINDOWPLACEMENT* placement) {
  if (placement != nullptr && placement->length == sizeof(WINDOWPLACEMENT)) return true;
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement) {
  return ValidPlacement(placement) && WithTopLevel(window, false, [&](STopLevelWindow& entry) -> BOOL {
           *placement = entry.placement;
           return TRUE;
         });
}

BOOL SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement) {
  if (!ValidPlacement(placement) || !WithTopLevel(window, false, [&](STopLevelWindow& entry) -> BOOL {
        entry.placement = *placement;
        return TRUE;
      })) {
    return FALSE;
  }
  // Done after the lock is released, since ShowWindow takes it. It also rewrites the stored
  // showCmd: a placement with SW_RESTORE (9) reads back as SW_SHOWNORMAL (1).
  ShowWindow(window, static_cast<int>(placement->showCmd));
  return TRUE;
}

int ShowCursor(BOOL show) {
  STopLevelWindows& all = TopLevel();
  int count = 0;
  {
    std::lock_guard<std::mutex> guard(all.lock);
    // A counter, not a switch: from 0, two hides give -2 and need two shows to get back to 0.
    all.cursorCount += show ? 1 : -1;
    count = all.cursorCount;
  }
  XxxNotifyRecordChange(nullptr, EXxxRecordChange::Cursor);
  return count;
}

int XxxCursorShowCount() {
  STopLevelWindows& all = TopLevel();
  std::lock_guard<std::mutex> guard(all.lock);
  return all.cursorCount;
}

void XxxGetBoxFontMetrics(SXxxBoxFontMetrics* metrics) {
  if (metrics != nullptr) *metrics = kHeadlessFont;
}

int XxxBoxTextWidth(LPCSTR text, size_t length) {
  if (text == nullptr) return 0;
  int characters = 0;
  // Continuation bytes of UTF-8 sequences take no width of their own.
  for (size_t i = 0; i < length && text[i] != '\0'; ++i) {
    // Counts the lead bytes: "caf" followed by the two bytes C3 A9 is 5 bytes but 4 characters, so
    // 24 pixels.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++characters;
  }
  return characters * kHeadlessCharWidth;
}

HWND XxxCreateBoxWindow(HWND owner, LPCSTR caption, int clientWidth, int clientHeight, WNDPROC proc) {
  if (proc == nullptr || clientWidth < 0 || clientHeight < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HWND window = XxxCreateMessageWindow(proc);
  if (window == nullptr) return nullptr;
  const RECT position = {0, 0, clientWidth, clientHeight};
  // Registration takes the lock itself, so it has to come before the guard below. Until box is set
  // there, the control functions refuse the window.
  XxxRegisterTopLevelWindow(window, WS_POPUP | WS_CAPTION, WS_EX_WINDOWEDGE | WS_EX_TOPMOST | WS_EX_DLGMODALFRAME,
                            position, nullptr, nullptr);
  STopLevelWindows& all = TopLevel();
  std::lock_guard<std::mutex> guard(all.lock);
  STopLevelWindow* entry = FindTopLevel(all, window);
  entry->box = true;
  entry->boxState = SXxxBoxWindowState{};
  CopyBounded(entry->boxState.caption, sizeof(entry->boxState.caption), caption);
  entry->boxState.clientWidth = clientWidth;
  entry->boxState.clientHeight = clientHeight;
  (void)owner;  // boxes float above every window of the program
  return window;
}

BOOL XxxAddBoxControl(HWND window, int id, bool button, LPCSTR text, int x, int y, int width, int height) {
  return WithBox(window, [&](STopLevelWindow& entry) -> BOOL {
    SXxxBoxWindowState& state = entry.boxState;
    // Ids must be unique within a box, because FindControl returns the first match and a second
    // control with the same id could never be reached.
    if (state.controlCount == static_cast<int>(std::size(state.controls)) || FindControl(state, id) != nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    SXxxBoxControl& control = state.controls[state.controlCount++];
    control.id = id;
    control.button = button;
    control.enabled = true;
    // The rectangle stores edges, not a size: x 10 with width 75 gives right 85.
    control.rect = RECT{x, y, x + width, y + height};
    CopyBounded(control.text, sizeof(control.text), text);
    return TRUE;
  });
}

// Runs body on control id of a live box window; FALSE with
// ERROR_INVALID_PARAMETER when the box has no such control.
template <typename Body>
BOOL WithBoxControl(HWND window, int id, Body&& body) {
  return WithBox(window, [&](STopLevelWindow& entry) -> BOOL {
    SXxxBoxControl* control = FindControl(entry.boxState, id);
    if (control == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    body(*control);
    return TRUE;
  });
}

BOOL XxxSetBoxControlText(HWND window, int id, LPCSTR text) {
  return WithBoxControl(window, id, [&](SXxxBoxControl& control) { CopyBounded(control.text, sizeof(control.text), text); });
}

BOOL XxxEnableBoxControl(HWND window, int id, bool enable) {
  return WithBoxControl(window, id, [&](SXxxBoxControl& control) { control.enabled = enable; });
}

BOOL XxxPressBoxButton(HWND window, int id) {
  // The button is checked under the lock but the message is sent after it, so the box's procedure
  // can change controls or read the state while handling the press. A missing or disabled button,
  // or a control that is no button, gives FALSE.
  const BOOL pressable = WithBox(window, [&](STopLevelWindow& entry) -> BOOL {
    SXxxBoxControl* control = FindControl(entry.boxState, id);
    return control != nullptr && control->button && control->enabled;
  });
  if (!pressable) return FALSE;
  return SendNotifyMessageA(window, WM_COMMAND, static_cast<WPARAM>(id), 0);
}

// Copies the whole state under the lock, so the caller gets a consistent snapshot that later
// changes don't affect. With a null state it only tells whether window is a live box.
bool XxxGetBoxWindowState(HWND window, SXxxBoxWindowState* state) {
  return WithBox(window, [&](STopLevelWindow& entry) -> BOOL {
           if (state != nullptr) *state = entry.boxState;
           return TRUE;
         }) != FALSE;
}
