#include "platform/wx/WxWindows.h"

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <map>
#include <string>
#include <vector>

#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {
namespace wxwindows {

class CXxxRecordFrame;

struct SWindowsState {
  bool running = false;
  std::map<HWND, CXxxRecordFrame*> frames;
};

SWindowsState& State() {
  static auto* state = new SWindowsState;  // lives until the process ends
  return *state;
}

bool IsTopLevel(HWND window) {
  return IsWindow(window) && (static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & WS_CHILD) == 0;
}

HWND TopLevelOf(HWND window) {
  HWND at = window;
  while (at != nullptr && !IsTopLevel(at)) at = GetParent(at);
  return at;
}

// (Controls and dialogs keep Windows-1252 bytes, other windows UTF-8: the
// records give both as UTF-8.)
std::string RecordText(HWND window) {
  std::string text;
  XxxGetWindowTextUtf8(window, &text);
  return text;
}

// The record's client area as it is drawn: the part of its picture below
// the record's own frame.
wxBitmap ClientPicture(HWND window) {
  std::vector<DWORD> pixels;
  int width = 0;
  int height = 0;
  RECT client{};
  RECT outer{};
  POINT origin{0, 0};
  if (!XxxCaptureWindowPicture(window, &pixels, &width, &height) || !GetClientRect(window, &client) ||
      !GetWindowRect(window, &outer) || !ClientToScreen(window, &origin)) {
    return wxBitmap();
  }
  const int left = origin.x - outer.left;
  const int top = origin.y - outer.top;
  const int clientWidth = client.right - client.left;
  const int clientHeight = client.bottom - client.top;
  if (clientWidth <= 0 || clientHeight <= 0 || left < 0 || top < 0 || left + clientWidth > width ||
      top + clientHeight > height) {
    return wxBitmap();
  }
  wxImage image(clientWidth, clientHeight, false);
  unsigned char* rgb = image.GetData();
  for (int y = 0; y < clientHeight; ++y) {
    const DWORD* row = pixels.data() + static_cast<size_t>(top + y) * static_cast<size_t>(width) + left;
    for (int x = 0; x < clientWidth; ++x) {
      *rgb++ = static_cast<unsigned char>((row[x] >> 16) & 0xFF);
      *rgb++ = static_cast<unsigned char>((row[x] >> 8) & 0xFF);
      *rgb++ = static_cast<unsigned char>(row[x] & 0xFF);
    }
  }
  return wxBitmap(image);
}

// A top-level record's frame. Its client area shows the record's picture,
// made again when the record changed.
class CXxxRecordFrame : public wxFrame {
 public:
  explicit CXxxRecordFrame(HWND record)
      : wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(RecordText(record)), wxDefaultPosition, wxDefaultSize,
                FrameStyle(record)),
        m_hRecord(record) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CXxxRecordFrame::OnPaint, this);
    Follow();
  }

  // Brings the frame up to date with the record.
  void Follow() {
    const wxString caption = wxString::FromUTF8(RecordText(m_hRecord));
    if (GetTitle() != caption) SetTitle(caption);
    RECT outer{};
    RECT client{};
    if (::GetWindowRect(m_hRecord, &outer) && ::GetClientRect(m_hRecord, &client)) {
      const wxPoint place(outer.left, outer.top);
      if (GetPosition() != place) Move(place);
      const wxSize size(client.right - client.left, client.bottom - client.top);
      if (GetClientSize() != size) SetClientSize(size);
    }
    const bool enabled = ::IsWindowEnabled(m_hRecord) != FALSE;
    if (IsThisEnabled() != enabled) Enable(enabled);
    const bool visible = ::IsWindowVisible(m_hRecord) != FALSE;
    if (IsShown() != visible) Show(visible);
    m_bStale = true;
  }

  // Draws the record's picture again when the record changed since it was
  // last drawn.
  void DrawNow() {
    if (!m_bStale || !IsShown()) return;
    Refresh(false);
    Update();
  }

  // Called when the record has gone: the frame goes with it.
  void Drop() {
    m_hRecord = nullptr;
    Destroy();
  }

 private:
  static long FrameStyle(HWND record) {
    const DWORD style = static_cast<DWORD>(GetWindowLongA(record, GWL_STYLE));
    long frame = 0;
    if ((style & WS_CAPTION) == WS_CAPTION) frame |= wxCAPTION;
    if ((style & WS_SYSMENU) != 0) frame |= wxSYSTEM_MENU | wxCLOSE_BOX;
    if ((style & WS_MINIMIZEBOX) != 0) frame |= wxMINIMIZE_BOX;
    if ((style & WS_MAXIMIZEBOX) != 0) frame |= wxMAXIMIZE_BOX;
    if ((style & WS_THICKFRAME) != 0) frame |= wxRESIZE_BORDER;
    if ((style & WS_CAPTION) != WS_CAPTION) frame |= wxBORDER_NONE;
    return frame;
  }

  void Draw(wxDC& dc) {
    if (m_hRecord == nullptr) return;
    if (m_bStale) {
      m_Picture = ClientPicture(m_hRecord);
      m_bStale = false;
    }
    if (m_Picture.IsOk()) dc.DrawBitmap(m_Picture, 0, 0, false);
  }

  void OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    Draw(dc);
  }

  HWND m_hRecord;
  bool m_bStale = true;
  wxBitmap m_Picture;
};

void MakeFrame(HWND window) {
  SWindowsState& state = State();
  if (state.frames.count(window) != 0) return;
  state.frames[window] = new CXxxRecordFrame(window);
}

void DropFrame(HWND window) {
  SWindowsState& state = State();
  auto found = state.frames.find(window);
  if (found == state.frames.end()) return;
  found->second->Drop();
  state.frames.erase(found);
}

BOOL MakeFrameOfEach(HWND window, LPARAM) {
  if (IsTopLevel(window)) MakeFrame(window);
  return TRUE;
}

}  // namespace wxwindows
}  // namespace

void XxxWxStartWindows() {
  wxwindows::SWindowsState& state = wxwindows::State();
  state.running = true;
  EnumWindows(wxwindows::MakeFrameOfEach, 0);
}

void XxxWxStopWindows() {
  wxwindows::SWindowsState& state = wxwindows::State();
  state.running = false;
  while (!state.frames.empty()) wxwindows::DropFrame(state.frames.begin()->first);
}

void XxxWxWatchRecord(void*, HWND window, EXxxRecordChange change) {
  wxwindows::SWindowsState& state = wxwindows::State();
  if (!state.running) return;
  if (change == EXxxRecordChange::Destroyed) {
    wxwindows::DropFrame(window);
    return;
  }
  HWND top = wxwindows::TopLevelOf(window);
  if (top == nullptr) return;
  auto found = state.frames.find(top);
  if (found == state.frames.end()) {
    wxwindows::MakeFrame(top);
    return;
  }
  if (top == window || change == EXxxRecordChange::Invalidated || change == EXxxRecordChange::Moved ||
      change == EXxxRecordChange::Shown || change == EXxxRecordChange::ControlState ||
      change == EXxxRecordChange::Text) {
    found->second->Follow();
  }
}

wxWindow* XxxWxWindowOf(HWND window) {
  wxwindows::SWindowsState& state = wxwindows::State();
  auto found = state.frames.find(wxwindows::TopLevelOf(window));
  return found != state.frames.end() ? found->second : nullptr;
}

void XxxWxUpdateWindows() {
  for (auto& [record, frame] : wxwindows::State().frames) frame->DrawNow();
}
