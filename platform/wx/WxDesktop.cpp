#include "platform/wx/WxDesktop.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "platform/wx/WxCommonDialogs.h"
#include "platform/wx/WxGlCanvas.h"
#include "platform/wx/WxKeyState.h"
#include "platform/wx/WxMessageBox.h"
#include "platform/wx/WxWindows.h"
#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Presenter.h"

namespace {
namespace desktop {

// The application object: the program keeps its own loop, so there is
// nothing to do at init but say yes (the base would read the command line).
class CXxxDesktopApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

struct SDesktopState {
  bool started = false;  // XxxStartDesktop ran (shown or headless)
  bool shown = false;    // the toolkit runs
  bool askedHeadless = false;
  int toolkitStarts = 0;
  bool setGdkBackend = false;  // GDK_BACKEND was ours to set
  std::string savedLocale;     // LC_ALL before the toolkit set it
  wxGUIEventLoop* loop = nullptr;
  bool drawingDeferred = false;  // XxxDesktopDeferDrawing
};

SDesktopState& State() {
  static auto* state = new SDesktopState;  // lives until the process ends
  return *state;
}

bool HasText(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

// Whether there is a display the toolkit can be asked to open: X11, or
// Wayland when the user chose the backend.
bool DisplayPresent() {
  if (HasText("DISPLAY")) return true;
  return HasText("GDK_BACKEND") && HasText("WAYLAND_DISPLAY");
}

// Takes what the toolkit has waiting without blocking: its own events, the
// events wx queued (CallAfter, posted events), and one round of idle work.
void Pump(void*) {
  SDesktopState& state = State();
  if (state.loop == nullptr) return;
  // (Bounded, so that a source that is always ready cannot keep the
  // records' queue from being looked at.)
  for (int round = 0; round < 256 && state.loop->Pending(); ++round) state.loop->Dispatch();
  if (wxTheApp != nullptr) wxTheApp->ProcessPendingEvents();
  if (state.drawingDeferred) return;
  state.loop->ProcessIdle();
  XxxWxUpdateWindows();
}

// Where GetMessageA would wait: waits for the toolkit's next event (or the
// time the records give), then takes what is waiting.
void Wait(void* context, DWORD milliseconds) {
  SDesktopState& state = State();
  if (state.loop == nullptr) return;
  state.loop->DispatchTimeout(static_cast<unsigned long>(milliseconds));
  Pump(context);
}

int AnswerBox(void*, HWND window, LPCSTR text, LPCSTR caption, UINT type) {
  const SXxxWxMessageBoxForm form = XxxWxMessageBoxForm(type);
  if (form.buttons == 0) return 0;
  const std::string textUtf8 = XxxWindows1252ToUtf8(text != nullptr ? text : "");
  const std::string captionUtf8 = XxxWindows1252ToUtf8(caption != nullptr ? caption : "");
  wxMessageDialog dialog(XxxWxWindowOf(window), wxString::FromUTF8(textUtf8), wxString::FromUTF8(captionUtf8),
                         form.style);
  if (!form.labels[0].empty()) {
    if ((form.style & wxCANCEL) != 0 && (form.style & wxYES_NO) != 0) {
      dialog.SetYesNoCancelLabels(wxString::FromUTF8(form.labels[0]), wxString::FromUTF8(form.labels[1]),
                                  wxString::FromUTF8(form.labels[2]));
    } else {
      dialog.SetOKCancelLabels(wxString::FromUTF8(form.labels[0]), wxString::FromUTF8(form.labels[1]));
    }
  }
  return XxxWxMessageBoxAnswer(form, dialog.ShowModal());
}

}  // namespace desktop
}  // namespace

void XxxDesktopDeferDrawing(bool deferred) { desktop::State().drawingDeferred = deferred; }

bool XxxStartDesktop(int argc, char** argv) {
  desktop::SDesktopState& state = desktop::State();
  if (state.started) return state.shown;
  state.started = true;
  state.shown = false;
  if (state.askedHeadless || !desktop::DisplayPresent()) return false;

  // The view's cursor wrap warps the pointer, which GDK does on X11 only.
  state.setGdkBackend = !desktop::HasText("GDK_BACKEND");
  if (state.setGdkBackend) setenv("GDK_BACKEND", "x11", 1);
  const char* locale = std::setlocale(LC_ALL, nullptr);
  state.savedLocale = locale != nullptr ? locale : "C";

  wxApp::SetInstance(new desktop::CXxxDesktopApp);
  int count = argc;
  char* empty[] = {nullptr};
  if (!wxEntryStart(count, argv != nullptr ? argv : empty) || wxTheApp == nullptr || !wxTheApp->CallOnInit()) {
    // No display after all (it would not open): the records run alone.
    if (wxTheApp != nullptr) wxEntryCleanup();
    std::setlocale(LC_ALL, state.savedLocale.c_str());
    if (state.setGdkBackend) unsetenv("GDK_BACKEND");
    state.setGdkBackend = false;
    return false;
  }
  ++state.toolkitStarts;
  // GTK set the locale from the environment: numbers keep the point.
  std::setlocale(LC_NUMERIC, "C");

  state.loop = new wxGUIEventLoop;
  wxEventLoopBase::SetActive(state.loop);
  state.shown = true;
  XxxWxStartWindows();
  XxxWxStartGlHost();
  XxxSetRecordWatcher(XxxWxWatchRecord, nullptr);
  XxxSetPumpHook(desktop::Pump, nullptr);
  XxxSetPumpWait(desktop::Wait, nullptr);
  XxxSetMessageBoxAnswerer(desktop::AnswerBox, nullptr);
  XxxSetCommonDialogAnswerer(XxxWxAnswerCommonDialog, nullptr);
  // Keys pressed while another program is in front: from the X server's
  // key map; elsewhere the keys the program's own windows were given.
  const wxDisplayInfo display = wxGetDisplayInfo();
  if (display.type == wxDisplayX11 && display.dpy != nullptr) XxxWxUseX11KeyState(display.dpy);
  return true;
}

void XxxStopDesktop() {
  desktop::SDesktopState& state = desktop::State();
  if (!state.started) return;
  state.started = false;
  if (!state.shown) return;
  state.shown = false;
  XxxWxUseX11KeyState(nullptr);
  XxxSetCommonDialogAnswerer(nullptr, nullptr);
  XxxSetMessageBoxAnswerer(nullptr, nullptr);
  XxxSetPumpWait(nullptr, nullptr);
  XxxSetPumpHook(nullptr, nullptr);
  XxxSetRecordWatcher(nullptr, nullptr);
  XxxWxStopGlHost();
  XxxWxStopWindows();
  wxEventLoopBase::SetActive(nullptr);
  delete state.loop;
  state.loop = nullptr;
  if (wxTheApp != nullptr) wxTheApp->OnExit();
  wxEntryCleanup();
  std::setlocale(LC_ALL, state.savedLocale.c_str());
  if (state.setGdkBackend) unsetenv("GDK_BACKEND");
  state.setGdkBackend = false;
}

void XxxSetDesktopHeadless(bool headless) { desktop::State().askedHeadless = headless; }

bool XxxDesktopIsShown() { return desktop::State().shown; }

int XxxDesktopToolkitStarts() { return desktop::State().toolkitStarts; }
