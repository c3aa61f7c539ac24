/*
 * Answers open, save and colour requests by asking a registered callback for the outcome, then
 * writing it into the caller's record. A file request with an explorer hook also gets real
 * windows: a standard dialog that answers CDM_ messages, and a child dialog whose messages go to
 * the hook. FileDialog runs the rounds: it asks, replays the user's events to the hook, checks the
 * chosen path, and lets the overwrite question or the hook send it round again. The callbacks are
 * shared by the process under one lock, while the last error and the innermost hooked dialog
 * belong to each thread.
 */
#include "platform/win32/Win32CommonDialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Files.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Windows.h"

namespace {
namespace commondialogs {

struct SState {
  std::mutex lock;
  PFNXXXCOMMONDIALOGANSWERER answerer = nullptr;
  void* answererContext = nullptr;
  PFNXXXCOMMONDIALOGLOGGER logger = nullptr;
  void* loggerContext = nullptr;
};

// The first call creates the state, and C++ makes that first call safe for several threads at
// once. As the object is not destroyed, code running during process shutdown can still take the
// lock.
SState& State() {
  static auto* state = new SState;  // lives until the process ends
  return *state;
}

// Per thread, so a dialog on one thread does not overwrite the code another thread is about to
// read with CommDlgExtendedError.
thread_local DWORD t_Error = 0;

// Copies the function and its context as a pair under the lock, then calls with the lock released.
// The mutex is not recursive, so an answerer that opens another dialog or registers a new answerer
// would deadlock if it were still held. With no answerer the result is a default-constructed
// answer.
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
  // The lock is already released here, so the logger may itself call back into this module. It
  // receives the line without a newline, and the text is valid just for the duration of the call.
  if (logger != nullptr) {
    logger(context, line.c_str());
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

// Whether the path's folder exists (program-style path).
bool FolderExists(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  // A bare name such as "a.txt" names no folder, so there is nothing to check; "C:\dir\a.txt"
  // checks "C:\dir".
  if (cut == std::string::npos) return true;
  std::string folder;
  return XxxResolvePath(path.substr(0, cut).c_str(), &folder);
}

// A hooked explorer dialog while it runs: the standard part, the hook's
// child dialog and the path the user has selected.
struct SHookedRun {
  OPENFILENAMEA* request = nullptr;
  HWND standard = nullptr;
  HWND child = nullptr;
  std::string current;
  std::string folder;
  std::vector<BYTE> templates[2];
};

// The hooked dialog that runs on the thread now (the innermost).
thread_local SHookedRun* t_pRunning = nullptr;

// The answer to a CDM_ message: the text with its 0 when it fits the
// buffer, else the size needed and nothing written.
LRESULT CopyOut(const std::string& text, WPARAM size, LPARAM buffer) {
  // The size counts the terminating 0: "a.txt" needs 6, so a buffer of 5 stays untouched and the
  // caller still gets 6. A null buffer therefore serves to ask for the size.
  const LRESULT needed = static_cast<LRESULT>(text.size() + 1);
  if (buffer == 0 || static_cast<size_t>(size) < text.size() + 1) return needed;
  std::memcpy(reinterpret_cast<char*>(buffer), text.c_str(), text.size() + 1);
  return needed;
}

// The run arrives as WM_INITDIALOG's lParam and is kept in DWLP_USER; messages sent before that
// find null there and take the default handling.
INT_PTR StandardProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    return FALSE;
  }
  auto* run = reinterpret_cast<SHookedRun*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (run == nullptr) return FALSE;
  LRESULT answer = 0;
  switch (message) {
    case CDM_GETFILEPATH: answer = CopyOut(run->current, wParam, lParam); break;
    case CDM_GETSPEC: {
      const size_t cut = run->current.find_last_of("\\/");
      answer = CopyOut(cut == std::string::npos ? run->current : run->current.substr(cut + 1), wParam, lParam);
      break;
    }
    case CDM_GETFOLDERPATH: answer = CopyOut(run->folder, wParam, lParam); break;
    default: return FALSE;
  }
  // A dialog procedure's return value just says whether the message was handled. The sender's
  // answer has to go through DWLP_MSGRESULT, with TRUE returned.
  SetWindowLongPtrA(dialog, DWLP_MSGRESULT, answer);
  return TRUE;
}

// The hook's dialog: every message goes to the hook.
INT_PTR HookChildProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Stored before the hook is called, so the hook already receives WM_INITDIALOG itself, with the
  // request in lParam. Earlier messages, such as WM_SETFONT, find no request and are left to the
  // default handling.
  if (message == WM_INITDIALOG) SetWindowLongPtrA(dialog, DWLP_USER, lParam);
  const auto* request = reinterpret_cast<const OPENFILENAMEA*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (request == nullptr || request->lpfnHook == nullptr) return FALSE;
  return static_cast<INT_PTR>(request->lpfnHook(dialog, message, wParam, lParam));
}

// An in-memory template without controls: style, no menu, the dialog
// class, the title (its bytes as UTF-16 units).
std::vector<BYTE> MakeTemplate(DWORD style, short cx, short cy, const std::string& title) {
  std::vector<BYTE> bytes;
  // Template words are little-endian: 280 (0x0118) goes in as 0x18, 0x01.
  auto word = [&](WORD w) {
    bytes.push_back(static_cast<BYTE>(w));
    bytes.push_back(static_cast<BYTE>(w >> 8));
  };
  word(static_cast<WORD>(style));
  word(static_cast<WORD>(style >> 16));
  // These two words are the extended style, which comes between the style and the item count.
  word(0);
  word(0);
  word(0);  // no items
  // Position and size are in dialog units, not pixels.
  for (short v : {short{0}, short{0}, cx, cy}) word(static_cast<WORD>(v));
  word(0);
  word(0);
  for (unsigned char c : title) word(c);
  word(0);
  return bytes;
}

// The caller frees the block through *block, also when the dialog could not be made. That may
// happen as soon as this returns, because the template is read during creation and not afterwards.
HWND FromBytes(const std::vector<BYTE>& bytes, HWND owner, DLGPROC proc, LPARAM param, HGLOBAL* block) {
  *block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (*block == nullptr) return nullptr;
  void* at = GlobalLock(*block);
  std::memcpy(at, bytes.data(), bytes.size());
  return CreateDialogIndirectParamA(nullptr, static_cast<const DLGTEMPLATE*>(at), owner, proc, param);
}

// Makes both windows or neither: on failure run->standard is null again and the caller has nothing
// to close.
bool OpenHooked(OPENFILENAMEA* request, SHookedRun* run) {
  run->request = request;
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  if ((request->Flags & OFN_ENABLESIZING) != 0) style |= WS_THICKFRAME;
  const std::string title = request->lpstrTitle != nullptr ? request->lpstrTitle : "";
  HGLOBAL standardBlock = nullptr;
  run->standard = FromBytes(MakeTemplate(style, 280, 120, title), request->hwndOwner, StandardProc,
                            reinterpret_cast<LPARAM>(run), &standardBlock);
  GlobalFree(standardBlock);
  if (run->standard == nullptr) return false;
  // Set before the child is made, so a hook that sends CDM_GETFOLDERPATH from its WM_INITDIALOG
  // already gets the initial folder.
  if (request->lpstrInitialDir != nullptr) run->folder = request->lpstrInitialDir;
  HGLOBAL childBlock = nullptr;
  if ((request->Flags & OFN_ENABLETEMPLATE) != 0 && request->lpTemplateName != nullptr) {
    run->child = CreateDialogParamA(request->hInstance, request->lpTemplateName, run->standard, HookChildProc,
                                    reinterpret_cast<LPARAM>(request));
  } else {
    // Without a template of its own the hook still needs a window to receive messages, so it gets
    // an empty child of height 0.
    run->child = FromBytes(MakeTemplate(WS_CHILD | WS_VISIBLE | DS_CONTROL, 280, 0, ""), run->standard, HookChildProc,
                           reinterpret_cast<LPARAM>(request), &childBlock);
    GlobalFree(childBlock);
  }
  if (run->child == nullptr) {
    DestroyWindow(run->standard);
    run->standard = nullptr;
    return false;
  }
  // The child lies under the standard part.
  RECT standardPart{0, 0, 280, 120};
  // Turns the template's 280 by 120 dialog units into pixels for the standard dialog's font; the
  // bottom edge is then the child's top. SWP_NOSIZE makes the zero width and height below
  // irrelevant.
  MapDialogRect(run->standard, &standardPart);
  SetWindowPos(run->child, nullptr, 0, standardPart.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

void CloseHooked(SHookedRun* run) {
  // Destroying the standard part destroys its child too, so both handles are cleared together. The
  // hook may have destroyed the window earlier, hence the IsWindow test.
  if (run->standard != nullptr && IsWindow(run->standard)) DestroyWindow(run->standard);
  run->standard = run->child = nullptr;
}

// Sends the hook's dialog a note; answers its DWLP_MSGRESULT.
LRESULT NotifyHook(SHookedRun* run, UINT code) {
  if (run->child == nullptr || !IsWindow(run->child)) return 0;
  OFNOTIFYA note{};
  note.hdr = NMHDR{run->standard, 0, code};
  note.lpOFN = run->request;
  note.pszFile = run->current.empty() ? nullptr : run->current.data();
  // Cleared first, so a hook that sets no result counts as answering 0 and not with what it left
  // from an earlier note.
  SetWindowLongPtrA(run->child, DWLP_MSGRESULT, 0);
  SendMessageA(run->child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
  // The hook may destroy its own dialog while handling the note, so the handle is tested again
  // before it is read.
  return IsWindow(run->child) ? GetWindowLongPtrA(run->child, DWLP_MSGRESULT) : 0;
}

// How many file types (pairs of texts) the filter holds; at most 256 pairs
// are read, as the display's dialog reads them.
DWORD FilterTypeCount(const char* filter) {
  DWORD count = 0;
  if (filter == nullptr) return count;
  const char* at = filter;
  // The filter is a run of 0-terminated texts closed by an empty one: "Text\0*.txt\0All\0*.*\0\0"
  // counts 2. A last text without its pattern ends the loop uncounted.
  while (count < 256 && *at != '\0') {
    at += std::strlen(at) + 1;
    if (*at == '\0') break;
    at += std::strlen(at) + 1;
    ++count;
  }
  return count;
}

// Writes the chosen path into the caller's record; FALSE when it does not fit.
BOOL StorePath(OPENFILENAMEA* request, const std::string& path) {
  // For "C:\dir\a.txt" (12 characters) nMaxFile must be at least 13. With 8, the path is not
  // written, the first two bytes hold 13, and the error is FNERR_BUFFERTOOSMALL.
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
  // Offsets count from the start of the path: "C:\dir\a.txt" gives 7 for the name and 9 for the
  // extension. A dot inside a folder name, as in "C:\a.b\file", lies before the name and gives 0.
  request->nFileExtension = dot != std::string::npos && dot >= nameAt ? static_cast<WORD>(std::min<size_t>(dot + 1, 0xFFFF)) : 0;
  if (request->lpstrFileTitle != nullptr && request->nMaxFileTitle > 0) {
    const std::string fileName = path.substr(nameAt);
    // Unlike the full path, the title is cut to fit without an error: with room for 5, "a.txt"
    // becomes "a.tx" and its 0.
    const size_t count = std::min<size_t>(fileName.size(), request->nMaxFileTitle - 1);
    std::memcpy(request->lpstrFileTitle, fileName.data(), count);
    request->lpstrFileTitle[count] = 0;
  }
  return TRUE;
}

BOOL FileDialog(OPENFILENAMEA* request, bool save) {
  // Cleared at the start, so after a FALSE a code of 0 means cancelled and any other code means
  // failed.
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
  const bool hooked = (request->Flags & OFN_EXPLORER) != 0 && (request->Flags & OFN_ENABLEHOOK) != 0 &&
                      request->lpfnHook != nullptr;
  SHookedRun run;
  if (hooked && !OpenHooked(request, &run)) {
    t_Error = CDERR_INITIALIZATION;
    return FALSE;
  }
  HWND owner = request->hwndOwner;
  // True just when this call is the one that disables the owner, so an owner that was already
  // disabled is not enabled at the end.
  const bool disabled = owner != nullptr && IsWindow(owner) && IsWindowEnabled(owner) && hooked;
  if (disabled) EnableWindow(owner, FALSE);
  // A hook or answerer may open another hooked dialog on this thread. The outer run is remembered
  // here and put back at the end, which keeps t_pRunning at the innermost one.
  SHookedRun* outer = t_pRunning;
  if (hooked) {
    t_pRunning = &run;
    NotifyHook(&run, CDN_INITDONE);  // both parts are made
  }
  BOOL result = FALSE;
  // Each "continue" of this loop asks the answerer again. The limit stops an answerer and a hook
  // that keep disagreeing; running out of rounds returns FALSE with error 0, just like a cancel.
  for (int round = 0; round < XXX_FILE_DIALOG_ROUNDS; ++round) {
    SXxxCommonDialogAnswer answer = Ask(save ? EXxxCommonDialog::Save : EXxxCommonDialog::Open, request, nullptr);
    for (const SXxxFileDialogEvent& event : answer.events) {
      if (event.type != 0) {
        // Types count from 1. With two pairs in the filter and type 1 current, an event for 2 is
        // taken, while 3 (beyond the filter) and 1 (no change) are skipped without a note.
        if (event.type > FilterTypeCount(request->lpstrFilter) || event.type == request->nFilterIndex) continue;
        // Written before the note goes out, because the hook reads the new type from the request
        // that lpOFN points to.
        request->nFilterIndex = event.type;
        if (hooked) NotifyHook(&run, CDN_TYPECHANGE);
        continue;
      }
      if (hooked) {
        if (event.folder) {
          run.folder = event.path;
        } else {
          run.current = event.path;
        }
        NotifyHook(&run, event.folder ? CDN_FOLDERCHANGE : CDN_SELCHANGE);
      }
    }
    std::string resolved;
    if (answer.chosen && (request->Flags & OFN_FILEMUSTEXIST) != 0 && !XxxResolvePath(answer.path.c_str(), &resolved)) {
      // A path that fails an existence check is treated as a cancel and ends the dialog; it does
      // not start another round.
      answer.chosen = false;
    }
    if (answer.chosen && (request->Flags & OFN_PATHMUSTEXIST) != 0 && !FolderExists(answer.path)) answer.chosen = false;
    // Logged once per round, before the overwrite question and the hook's verdict, so a path
    // refused by either still appears in the log.
    Log(std::string(name) + " \"" + title + "\" -> " + (answer.chosen ? answer.path : std::string("cancel")));
    if (!answer.chosen) break;
    if (save && (request->Flags & OFN_OVERWRITEPROMPT) != 0 && XxxResolvePath(answer.path.c_str(), &resolved)) {
      const std::string question = answer.path + " already exists.\nDo you want to replace it?";
      // The question belongs to the standard part when there is one, since the owner is disabled
      // meanwhile. Any answer but yes goes back for another choice.
      if (MessageBoxA(hooked ? run.standard : owner, question.c_str(), title.c_str(), MB_YESNO | MB_ICONWARNING) != IDYES) {
        continue;
      }
    }
    if (hooked) {
      // Set before CDN_FILEOK, so the hook sees the final path both in the note and through
      // CDM_GETFILEPATH.
      run.current = answer.path;
      if (NotifyHook(&run, CDN_FILEOK) != 0) continue;  // the hook keeps the dialog open
    }
    result = StorePath(request, answer.path);
    break;
  }
  // Put back before the windows go, so a hook that handles its own destruction no longer finds
  // this run as the running one.
  t_pRunning = outer;
  if (hooked) CloseHooked(&run);
  if (disabled) EnableWindow(owner, TRUE);
  return result;
}

}  // namespace commondialogs
}  // namespace

BOOL GetOpenFileNameA(OPENFILENAMEA* request) { return commondialogs::FileDialog(request, false); }

// Lets an event reach the hook while a dialog is running, for example from inside the answerer. It
// works just on the dialog's own thread and for the innermost hooked request; otherwise it answers
// false. event.type is not looked at here, and the hook's answer is dropped.
bool XxxDeliverFileDialogEvent(const OPENFILENAMEA* request, const SXxxFileDialogEvent& event) {
  commondialogs::SHookedRun* run = commondialogs::t_pRunning;
  if (run == nullptr || request == nullptr || run->request != request) return false;
  if (event.folder) {
    run->folder = event.path;
  } else {
    run->current = event.path;
  }
  commondialogs::NotifyHook(run, event.folder ? CDN_FOLDERCHANGE : CDN_SELCHANGE);
  return true;
}

HWND XxxFileDialogHookChild(const OPENFILENAMEA* request) {
  const commondialogs::SHookedRun* run = commondialogs::t_pRunning;
  // A null request gives null as well, since a running dialog's request is not null.
  return run != nullptr && run->request == request && run->child != nullptr && IsWindow(run->child) ? run->child
                                                                                                       : nullptr;
}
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
    // The top byte of a COLORREF carries no colour, so 0xFF112233 is logged and stored as
    // 0x00112233.
    std::snprintf(line, sizeof line, "ChooseColor -> 0x%08X", static_cast<unsigned>(answer.colour & 0x00FFFFFFu));
  } else {
    std::snprintf(line, sizeof line, "ChooseColor -> cancel");
  }
  commondialogs::Log(line);
  // On cancel the caller's rgbResult keeps its value and the error stays 0.
  if (!answer.chosen) return FALSE;
  request->rgbResult = answer.colour & 0x00FFFFFFu;
  return TRUE;
}

DWORD CommDlgExtendedError() { return commondialogs::t_Error; }

// Function and context change together under the lock, so Ask cannot pair a new function with an
// old context. A call that has already copied the old pair still uses it, so the old context must
// outlive such calls.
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
