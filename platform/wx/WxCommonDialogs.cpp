#include "platform/wx/WxCommonDialogs.h"

#include <wx/bitmap.h>
#include <wx/colordlg.h>
#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <utility>
#include <vector>

#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32Files.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Windows.h"
#include "platform/wx/WxWindows.h"

namespace {
namespace wxdialogs {

wxString FromRecord(const char* text) {
  return wxString::FromUTF8(XxxWindows1252ToUtf8(text != nullptr ? text : ""));
}

// Where the last answer of a request left the user: the dialog opens there
// again when the program's hook refused it.
struct SReopen {
  const OPENFILENAMEA* request = nullptr;
  std::string hostPath;
};
SReopen g_Reopen;
wxDialog* g_pRunning = nullptr;

// Runs the dialog modally, known as the one running meanwhile.
int Run(wxDialog* dialog) {
  wxDialog* outer = g_pRunning;
  g_pRunning = dialog;
  const int result = dialog->ShowModal();
  g_pRunning = outer;
  return result;
}

// The hook's child dialog inside the wx dialog (its extra control): a plain
// window showing what the records painted.
class CXxxHookChildWindow : public wxWindow {
 public:
  CXxxHookChildWindow(wxWindow* parent, HWND child) : wxWindow(parent, wxID_ANY), m_hChild(child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    SetMinSize(wxSize(rect.right - rect.left, rect.bottom - rect.top));
    SetSize(wxSize(rect.right - rect.left, rect.bottom - rect.top));
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      if (IsWindow(m_hChild)) m_Picture = XxxWxClientPicture(m_hChild);
      if (m_Picture.IsOk()) dc.DrawBitmap(m_Picture, 0, 0, false);
    });
  }
  HWND Child() const { return m_hChild; }

 private:
  HWND m_hChild;
  wxBitmap m_Picture;
};

HWND g_hExtraChild = nullptr;  // the child the next extra control shows

wxWindow* MakeHookChildWindow(wxWindow* parent) { return new CXxxHookChildWindow(parent, g_hExtraChild); }

// Whether the hook's child dialog has anything to show: a size or a
// control of its own (the child made without a template has neither).
bool HasSomethingToShow(HWND child) {
  RECT rect{};
  GetWindowRect(child, &rect);
  return (rect.right > rect.left && rect.bottom > rect.top) || GetWindow(child, GW_CHILD) != nullptr;
}

// While the dialog runs: the user's selections, folder changes and picked
// file types, in order, for the program's hook.
class CXxxSelectionWatch : public wxTimer {
 public:
  // (A dialog without a filter has no file type to pick.)
  CXxxSelectionWatch(wxFileDialog* dialog, const OPENFILENAMEA* request, std::vector<SXxxFileDialogEvent>* events,
                     bool types)
      : m_pDialog(dialog), m_pRequest(request), m_pEvents(events), m_Folder(dialog->GetDirectory()), m_bTypes(types),
        m_nType(types ? dialog->GetFilterIndex() : -1) {}
  void Notify() override {
    // (The hook's child may have painted anew: its records' pending paints
    // are carried out first, since wx's modal loop dispatches none of them.)
    if (wxWindow* extra = m_pDialog->GetExtraControl()) {
      if (HWND child = XxxFileDialogHookChild(m_pRequest); child != nullptr && IsWindow(child))
        RedrawWindow(child, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
      extra->Refresh(false);
    }
    // (The type first: picking one may change what is selected.)
    const int type = m_bTypes ? m_pDialog->GetFilterIndex() : -1;
    if (type >= 0 && type != m_nType) {
      m_nType = type;
      SXxxFileDialogEvent event;
      event.type = static_cast<DWORD>(type) + 1;
      m_pEvents->push_back(event);
    }
    const wxString folder = m_pDialog->GetDirectory();
    if (!folder.empty() && folder != m_Folder) {
      m_Folder = folder;
      Tell(SXxxFileDialogEvent{true, XxxWxProgramPath(folder.utf8_string())});
    }
    const wxString file = m_pDialog->GetCurrentlySelectedFilename();
    if (!file.empty() && file != m_File) {
      m_File = file;
      Tell(SXxxFileDialogEvent{false, XxxWxProgramPath(file.utf8_string())});
    }
  }

 private:
  // The hook hears it at once, while the dialog is open (else with the
  // answer).
  void Tell(SXxxFileDialogEvent event) {
    if (!XxxDeliverFileDialogEvent(m_pRequest, event)) m_pEvents->push_back(std::move(event));
  }

  wxFileDialog* m_pDialog;
  const OPENFILENAMEA* m_pRequest;
  std::vector<SXxxFileDialogEvent>* m_pEvents;
  wxString m_Folder;
  wxString m_File;
  bool m_bTypes;
  int m_nType;
};

SXxxCommonDialogAnswer AnswerFile(bool save, const OPENFILENAMEA* request) {
  SXxxCommonDialogAnswer answer;
  // The initial folder and name: the request's (its file may hold a path),
  // or where a refused answer left the user.
  std::string folder;
  std::string name = request->lpstrFile != nullptr ? request->lpstrFile : "";
  if (const size_t cut = name.find_last_of("\\/"); cut != std::string::npos) {
    XxxResolvePath(name.substr(0, cut).c_str(), &folder);
    name = name.substr(cut + 1);
  }
  if (folder.empty() && request->lpstrInitialDir != nullptr) XxxResolvePath(request->lpstrInitialDir, &folder);
  wxString nameText = FromRecord(name.c_str());
  if (g_Reopen.request == request && !g_Reopen.hostPath.empty()) {
    const size_t cut = g_Reopen.hostPath.find_last_of('/');
    folder = cut != std::string::npos ? g_Reopen.hostPath.substr(0, cut) : folder;
    nameText = wxString::FromUTF8(cut != std::string::npos ? g_Reopen.hostPath.substr(cut + 1) : g_Reopen.hostPath);
  }
  long style = save ? wxFD_SAVE : wxFD_OPEN;
  if (!save && (request->Flags & OFN_FILEMUSTEXIST) != 0) style |= wxFD_FILE_MUST_EXIST;
  // (The records ask the overwrite question themselves, through MessageBoxA.)
  const wxString title = request->lpstrTitle != nullptr ? FromRecord(request->lpstrTitle)
                                                        : wxString(save ? "Save As" : "Open");
  const std::string wildcard = XxxWxWildcard(request->lpstrFilter);
  wxFileDialog dialog(XxxWxWindowOf(request->hwndOwner), title, wxString::FromUTF8(folder), nameText,
                      wxString::FromUTF8(wildcard), style);
  if (request->nFilterIndex > 0) dialog.SetFilterIndex(static_cast<int>(request->nFilterIndex) - 1);
  const bool hooked = (request->Flags & OFN_ENABLEHOOK) != 0 && request->lpfnHook != nullptr;
  HWND child = XxxFileDialogHookChild(request);
  if (child != nullptr && HasSomethingToShow(child)) {
    g_hExtraChild = child;
    dialog.SetExtraControlCreator(MakeHookChildWindow);
  }
  CXxxSelectionWatch watch(&dialog, request, &answer.events, !wildcard.empty());
  if (hooked) watch.Start(50);
  const int result = Run(&dialog);
  watch.Stop();
  if (hooked) {
    watch.Notify();  // (what changed since the last look)
  } else if (const int type = wildcard.empty() ? -1 : dialog.GetFilterIndex();
             type >= 0 && static_cast<DWORD>(type) + 1 != request->nFilterIndex) {
    // (Without a hook only the type picked last is kept.)
    SXxxFileDialogEvent event;
    event.type = static_cast<DWORD>(type) + 1;
    answer.events.push_back(event);
  }
  if (result != wxID_OK) {
    g_Reopen = SReopen{};
    return answer;
  }
  const std::string hostPath = dialog.GetPath().utf8_string();
  if (hostPath.empty()) {
    // (Closed with OK but no file: nothing was chosen.)
    g_Reopen = SReopen{};
    return answer;
  }
  g_Reopen = SReopen{request, hostPath};
  answer.chosen = true;
  answer.path = XxxWxProgramPath(hostPath);
  return answer;
}

SXxxCommonDialogAnswer AnswerColour(const CHOOSECOLORA* request) {
  SXxxCommonDialogAnswer answer;
  wxColourData data;
  data.SetChooseFull((request->Flags & CC_FULLOPEN) != 0);
  const COLORREF initial = request->rgbResult;
  if ((request->Flags & CC_RGBINIT) != 0) {
    data.SetColour(wxColour(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF));
  }
  if (request->lpCustColors != nullptr) {
    for (int i = 0; i < 16; ++i) {
      const COLORREF custom = request->lpCustColors[i];
      data.SetCustomColour(i, wxColour(custom & 0xFF, (custom >> 8) & 0xFF, (custom >> 16) & 0xFF));
    }
  }
  wxColourDialog dialog(XxxWxWindowOf(request->hwndOwner), &data);
  if (Run(&dialog) != wxID_OK) return answer;
  const wxColour chosen = dialog.GetColourData().GetColour();
  answer.chosen = true;
  answer.colour = static_cast<COLORREF>(chosen.Red() | (chosen.Green() << 8) | (chosen.Blue() << 16));
  if (request->lpCustColors != nullptr) {
    for (int i = 0; i < 16; ++i) {
      const wxColour custom = dialog.GetColourData().GetCustomColour(i);
      if (custom.IsOk()) {
        request->lpCustColors[i] = static_cast<COLORREF>(custom.Red() | (custom.Green() << 8) | (custom.Blue() << 16));
      }
    }
  }
  return answer;
}

}  // namespace wxdialogs
}  // namespace

SXxxCommonDialogAnswer XxxWxAnswerCommonDialog(void*, EXxxCommonDialog kind, const OPENFILENAMEA* file,
                                               const CHOOSECOLORA* colour) {
  if (kind == EXxxCommonDialog::Colour) {
    return colour != nullptr ? wxdialogs::AnswerColour(colour) : SXxxCommonDialogAnswer{};
  }
  return file != nullptr ? wxdialogs::AnswerFile(kind == EXxxCommonDialog::Save, file) : SXxxCommonDialogAnswer{};
}

wxDialog* XxxWxRunningCommonDialog() { return wxdialogs::g_pRunning; }

std::string XxxWxWildcard(const char* filter) {
  std::string wildcard;
  if (filter == nullptr) return wildcard;
  // (Pairs of texts ending in 0, the list in an empty text; at most 256
  // pairs are read.)
  const char* at = filter;
  for (int pair = 0; pair < 256 && *at != '\0'; ++pair) {
    const std::string description = at;
    at += description.size() + 1;
    if (*at == '\0') break;
    const std::string pattern = at;
    at += pattern.size() + 1;
    if (!wildcard.empty()) wildcard += '|';
    wildcard += XxxWindows1252ToUtf8(description.c_str()) + "|" + XxxWindows1252ToUtf8(pattern.c_str());
  }
  return wildcard;
}

std::string XxxWxProgramPath(const std::string& hostPath) {
  std::string path = XxxUtf8ToWindows1252(hostPath.c_str());
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}
