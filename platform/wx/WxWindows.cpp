#include "platform/wx/WxWindows.h"

#include <wx/bitmap.h>
#include <wx/cursor.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/mstream.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"
#include "platform/wx/WxControls.h"
#include "platform/wx/WxGlCanvas.h"
#include "platform/wx/WxToolTips.h"
#include "platform/wx/WxKeys.h"
#include "platform/wx/WxMenus.h"

namespace {
namespace wxwindows {

class CXxxRecordFrame;

class CXxxRecordSurface;

struct SWindowsState {
  bool running = false;
  std::map<HWND, CXxxRecordFrame*> frames;
  CXxxRecordSurface* captured = nullptr;  // the surface holding the toolkit's mouse
  bool followingCapture = false;          // the presenter itself takes or lets go of it
  HCURSOR cursorShape = nullptr;          // the cursor the frames show
  bool cursorHidden = false;
  POINT cursorPlace{-1, -1};              // where the pointer was last put or seen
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
wxImage ClientImage(HWND window) {
  std::vector<DWORD> pixels;
  int width = 0;
  int height = 0;
  RECT client{};
  RECT outer{};
  POINT origin{0, 0};
  if (!XxxCaptureWindowPicture(window, &pixels, &width, &height) || !GetClientRect(window, &client) ||
      !GetWindowRect(window, &outer) || !ClientToScreen(window, &origin)) {
    return wxImage();
  }
  const int left = origin.x - outer.left;
  const int top = origin.y - outer.top;
  const int clientWidth = client.right - client.left;
  const int clientHeight = client.bottom - client.top;
  if (clientWidth <= 0 || clientHeight <= 0 || left < 0 || top < 0 || left + clientWidth > width ||
      top + clientHeight > height) {
    return wxImage();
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
  return image;
}

wxBitmap ClientPicture(HWND window) {
  const wxImage image = ClientImage(window);
  return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

// The input of the surface as the records' input: the point on the
// records' screen (the record's client origin and the point in the
// surface, which covers the client area), and the modifier keys held.
UINT Modifiers(const wxMouseState& state) {
  UINT modifiers = 0;
  if (state.ShiftDown()) modifiers |= XXX_INPUT_SHIFT;
  if (state.RawControlDown()) modifiers |= XXX_INPUT_CONTROL;
  if (state.AltDown()) modifiers |= XXX_INPUT_ALT;
  return modifiers;
}

// A top-level record's client area: shows the record's picture, made again
// when the record changed, and gives the user's mouse and keys to the
// records as their input.
class CXxxRecordSurface : public wxWindow {
 public:
  CXxxRecordSurface(wxWindow* parent, HWND record)
      : wxWindow(parent, wxID_ANY, wxPoint(0, 0), wxDefaultSize, wxWANTS_CHARS | wxBORDER_NONE), m_hRecord(record) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CXxxRecordSurface::OnPaint, this);
    Bind(wxEVT_KEY_DOWN, &CXxxRecordSurface::OnKey, this);
    Bind(wxEVT_KEY_UP, &CXxxRecordSurface::OnKey, this);
    Bind(wxEVT_CHAR, &CXxxRecordSurface::OnChar, this);
    for (const wxEventTypeTag<wxMouseEvent>& type : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,
                                   wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DCLICK,
                                   wxEVT_MIDDLE_DCLICK, wxEVT_MOUSEWHEEL, wxEVT_LEAVE_WINDOW}) {
      Bind(type, &CXxxRecordSurface::OnMouse, this);
    }
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CXxxRecordSurface::OnCaptureLost, this);
  }

  // A change of the record: the picture is made again at its next drawing,
  // and the whole surface is shown again at the next pump (a paint the
  // toolkit asks for may cover a part of it only, such as a label's place,
  // and would leave the rest of the new picture unshown).
  void MarkStale() { m_bStale = m_bUnshown = true; }
  // The surface drawn whole, when a change is not shown yet.
  void ShowChanges() {
    if (!m_bUnshown) return;
    m_bUnshown = false;
    Refresh(false);
    Update();
  }
  void SetControls(const CXxxRecordControls* controls) { m_pControls = controls; }
  bool Stale() const { return m_bStale; }
  void Forget() { m_hRecord = nullptr; }

  // The point of the surface on the records' screen.
  POINT RecordPoint(const wxPoint& at) const {
    POINT point{at.x, at.y};
    if (m_hRecord != nullptr) ::ClientToScreen(m_hRecord, &point);
    return point;
  }

 private:
  void Draw(wxDC& dc) {
    if (m_hRecord == nullptr) return;
    if (m_bStale) {
      wxImage image = ClientImage(m_hRecord);
      if (m_pControls != nullptr) m_pControls->WipeUnder(&image);
      m_Picture = image.IsOk() ? wxBitmap(image) : wxBitmap();
      m_bStale = false;
    }
    if (m_Picture.IsOk()) dc.DrawBitmap(m_Picture, 0, 0, false);
  }

  void OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    Draw(dc);
  }

  void OnKey(wxKeyEvent& event) {
    const SXxxWxKey key = XxxWxKeyOf(event.GetKeyCode(), event.GetRawKeyCode());
    // (Skipped on, so that the toolkit makes the typed character.)
    event.Skip();
    if (key.vk == 0 || m_hRecord == nullptr) return;
    SXxxInput input;
    input.kind = event.GetEventType() == wxEVT_KEY_DOWN ? EXxxInputKind::KeyDown : EXxxInputKind::KeyUp;
    input.key = key.vk;
    input.scan = key.scan;
    XxxDeliverInput(input);
  }

  void OnChar(wxKeyEvent& event) {
    if (m_hRecord == nullptr) return;
    const bool control = event.RawControlDown();
    const bool alt = event.AltDown();
    // (With Alt alone, skipped on, so that the frame's menu still opens by
    // its mnemonic.)
    if (alt && !control) event.Skip();
    std::string text;
    if (control && !alt) {
      // Ctrl with a letter types its control character (Ctrl+A 0x01).
      const unsigned char character = XxxWxControlCharacter(event.GetKeyCode());
      if (character != 0) text.assign(1, static_cast<char>(character));
    } else {
      // Alone, with Shift, or with Ctrl and Alt together (AltGr): the
      // character; with Alt alone the records hear it as WM_SYSCHAR.
      text = XxxWxTypedText(static_cast<unsigned>(event.GetUnicodeKey()));
    }
    if (text.empty()) return;
    SXxxInput input;
    input.kind = EXxxInputKind::Text;
    input.text = text.c_str();
    input.modifiers = (control ? XXX_INPUT_CONTROL : 0) | (alt ? XXX_INPUT_ALT : 0);
    XxxDeliverInput(input);
  }

  void OnMouse(wxMouseEvent& event) {
    if (m_hRecord == nullptr) return;
    wxEventType type = event.GetEventType();
    // The records make their own double clicks from the second press: the
    // toolkit's double click is that press when it gave none before it.
    const bool again = type == wxEVT_LEFT_DCLICK || type == wxEVT_RIGHT_DCLICK || type == wxEVT_MIDDLE_DCLICK;
    if (again) {
      const int button = event.GetButton() == wxMOUSE_BTN_RIGHT ? 1 : event.GetButton() == wxMOUSE_BTN_MIDDLE ? 2 : 0;
      if (m_bButtonDown[button]) return;
      type = button == 1 ? wxEVT_RIGHT_DOWN : button == 2 ? wxEVT_MIDDLE_DOWN : wxEVT_LEFT_DOWN;
    }
    SXxxInput input;
    input.screen = RecordPoint(event.GetPosition());
    input.modifiers = Modifiers(event);
    if (type == wxEVT_MOTION || type == wxEVT_LEAVE_WINDOW) {
      // (Leaving, the point outside tells a tracked window that it was left.)
      if (type == wxEVT_LEAVE_WINDOW && ::GetCapture() != nullptr) return;
      input.kind = EXxxInputKind::MouseMove;
    } else if (type == wxEVT_MOUSEWHEEL) {
      if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) return;
      input.kind = EXxxInputKind::Wheel;
      const int delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
      input.wheel = event.GetWheelRotation() * 120 / delta;
    } else {
      const bool down = type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN;
      input.kind = down ? EXxxInputKind::ButtonDown : EXxxInputKind::ButtonUp;
      input.button = event.GetButton() == wxMOUSE_BTN_RIGHT    ? XXX_INPUT_RIGHT
                     : event.GetButton() == wxMOUSE_BTN_MIDDLE ? XXX_INPUT_MIDDLE
                                                               : XXX_INPUT_LEFT;
      m_bButtonDown[input.button] = down;
      if (down && !HasFocus()) SetFocus();  // the keys come here from now on
    }
    XxxDeliverInput(input);
    // Where the pointer is now: only the program's SetCursorPos warps it.
    POINT place{};
    ::GetCursorPos(&place);
    State().cursorPlace = place;
  }

  void OnCaptureLost(wxMouseCaptureLostEvent&);

  HWND m_hRecord;
  const CXxxRecordControls* m_pControls = nullptr;
  bool m_bStale = true;
  bool m_bUnshown = true;
  bool m_bButtonDown[3] = {false, false, false};  // left, right, middle (XXX_INPUT_)
  wxBitmap m_Picture;
};

// Whether the record is a dialog (shown as a wx dialog, without a menu
// bar): one the dialog layer made, or of the dialog class (which it has
// before the dialog layer knows it).
bool IsDialogRecord(HWND window) {
  if (XxxIsDialogWindow(window)) return true;
  char name[16] = "";
  return GetClassNameA(window, name, sizeof name) > 0 && std::strcmp(name, "#32770") == 0;
}

// A top-level record's wx window (a frame, or a dialog for a dialog
// record), holding the surface.
class CXxxRecordFrame {
 public:
  virtual ~CXxxRecordFrame() = default;
  // The record's menu bar changed.
  virtual void FollowMenus() = 0;
  virtual CXxxRecordMenus* Menus() const = 0;
  // Brings the window up to date with the record.
  virtual void Follow() = 0;
  // Draws the record's picture again when the record changed since it was
  // last drawn.
  virtual void DrawNow() = 0;
  virtual CXxxRecordSurface* Surface() const = 0;
  virtual HWND Record() const = 0;
  virtual wxTopLevelWindow* Window() = 0;
  virtual CXxxRecordControls* Controls() = 0;
  virtual bool IsDialog() const = 0;
  // Called when the record has gone: the window goes with it.
  virtual void Drop() = 0;
};

void ForgetGoneFrame(CXxxRecordFrame* frame);

template <class TBase>
class CXxxRecordWindow : public TBase, public CXxxRecordFrame {
 public:
  static constexpr bool kDialog = std::is_same_v<TBase, wxDialog>;

  CXxxRecordWindow(wxWindow* owner, HWND record)
      : TBase(owner, wxID_ANY, wxString::FromUTF8(RecordText(record)), wxDefaultPosition, wxDefaultSize,
              FrameStyle(record, owner)),
        m_hRecord(record) {
    m_pSurface = new CXxxRecordSurface(this, record);
    m_pControls = std::make_unique<CXxxRecordControls>(m_pSurface, record);
    m_pSurface->SetControls(m_pControls.get());
    if constexpr (kDialog) {
      // Escape and Enter are the records' keys (their dialog handles
      // them): the toolkit's dialog neither cancels nor hides itself.
      this->SetEscapeId(wxID_NONE);
      this->SetAffirmativeId(wxID_NONE);
    } else {
      m_pMenus = std::make_unique<CXxxRecordMenus>(this, record);
    }
    // The close box is the record's: it hears SC_CLOSE (a dialog then
    // cancels), and the window goes when the record is destroyed.
    // The user resized the window (its sizing frame): the record is sized
    // as by the user's drag of its bottom right corner (WM_SIZING may hold
    // it back), and the window shows the record's size.
    this->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
      event.Skip();
      if (m_bFollowing || m_hRecord == nullptr || !this->IsShown()) return;
      RECT client{};
      RECT outer{};
      if (!::GetClientRect(m_hRecord, &client) || !::GetWindowRect(m_hRecord, &outer)) return;
      const wxSize size = this->GetClientSize();
      const int wider = size.x - (client.right - client.left);
      const int higher = size.y - (client.bottom - client.top);
      if (wider == 0 && higher == 0) return;
      RECT proposed{outer.left, outer.top, outer.right + wider, outer.bottom + higher};
      m_bFollowing = true;
      XxxDeliverSizing(m_hRecord, WMSZ_BOTTOMRIGHT, &proposed);
      m_bFollowing = false;
      if (m_hRecord != nullptr) this->CallAfter([this] { Follow(); });
    });
    // Moved by the user or placed elsewhere by the window manager: the
    // record moves with it (its screen places are the ones the user sees).
    this->Bind(wxEVT_MOVE, [this](wxMoveEvent& event) {
      event.Skip();
      if (m_bFollowing || m_hRecord == nullptr || !this->IsShown()) return;
      RECT outer{};
      if (!::GetWindowRect(m_hRecord, &outer)) return;
      const wxPoint place = this->GetPosition();
      if (place.x == outer.left && place.y == outer.top) return;
      m_bFollowing = true;
      ::SetWindowPos(m_hRecord, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      m_bFollowing = false;
    });
    this->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
      if (event.CanVeto()) event.Veto();
      if (m_hRecord != nullptr) ::PostMessageA(m_hRecord, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    Follow();
    m_pControls->MakeAll();
  }
  ~CXxxRecordWindow() override {
    // (Deleted by the toolkit with its owner's window, the record still
    // there: the records' map forgets it.)
    if (m_hRecord == nullptr) return;
    m_pSurface->SetControls(nullptr);
    m_pControls.reset();
    m_pMenus.reset();
    m_pSurface->Forget();
    ForgetGoneFrame(this);
  }

  void FollowMenus() override {
    if (m_pMenus) m_pMenus->Follow();
    Follow();  // (the client area is smaller or larger by the bar)
  }
  CXxxRecordMenus* Menus() const override { return m_pMenus.get(); }

  void Follow() override {
    if (m_hRecord == nullptr) return;
    const bool following = m_bFollowing;
    m_bFollowing = true;
    FollowRecord();
    m_bFollowing = following;
  }

  void FollowRecord() {
    const wxString caption = wxString::FromUTF8(RecordText(m_hRecord));
    if (this->GetTitle() != caption) this->SetTitle(caption);
    FollowIcon();
    RECT outer{};
    RECT client{};
    if (::GetWindowRect(m_hRecord, &outer) && ::GetClientRect(m_hRecord, &client)) {
      const wxPoint place(outer.left, outer.top);
      if (this->GetPosition() != place) this->Move(place);
      const wxSize size(client.right - client.left, client.bottom - client.top);
      if (this->GetClientSize() != size) this->SetClientSize(size);
      if (m_pSurface->GetSize() != size) m_pSurface->SetSize(0, 0, size.x, size.y);
    }
    const bool enabled = ::IsWindowEnabled(m_hRecord) != FALSE;
    if (this->IsThisEnabled() != enabled) this->Enable(enabled);
    const bool visible = ::IsWindowVisible(m_hRecord) != FALSE;
    // (A dialog is shown modeless: modality is the records'.)
    if (this->IsShown() != visible) this->Show(visible);
    // (Shown or hidden with the record, the controls' places and
    // visibility follow.)
    if (m_pControls) m_pControls->PlaceAll();
    m_pSurface->MarkStale();
  }

  // The record's big icon (WM_SETICON; the records' icons are bitmaps) as
  // the window's, taken again when the record names another. (Read where
  // the default procedure keeps it: no message is sent while following.)
  void FollowIcon() {
    const HICON icon = reinterpret_cast<HICON>(::DefWindowProcA(m_hRecord, WM_GETICON, ICON_BIG, 0));
    if (icon == m_hIcon) return;
    m_hIcon = icon;
    SXxxGdiPixels pixels;
    if (icon == nullptr || !XxxGdiBitmapPixels(icon, &pixels) || pixels.width <= 0 || pixels.height <= 0) {
      this->SetIcon(wxIcon());
      return;
    }
    wxImage image(pixels.width, pixels.height, false);
    for (LONG y = 0; y < pixels.height; ++y) {
      for (LONG x = 0; x < pixels.width; ++x) {
        const BYTE* pixel = pixels.Pixel(x, y);  // blue, green, red
        image.SetRGB(x, y, pixel[2], pixel[1], pixel[0]);
      }
    }
    wxIcon shown;
    shown.CopyFromBitmap(wxBitmap(image));
    this->SetIcon(shown);
  }

  void DrawNow() override {
    if (m_pControls) m_pControls->Refresh();
    if (!this->IsShown()) return;
    m_pSurface->ShowChanges();
  }

  CXxxRecordSurface* Surface() const override { return m_pSurface; }
  HWND Record() const override { return m_hRecord; }
  wxTopLevelWindow* Window() override { return this; }
  CXxxRecordControls* Controls() override { return m_pControls.get(); }
  bool IsDialog() const override { return kDialog; }

  void Drop() override {
    m_pSurface->SetControls(nullptr);
    m_pControls.reset();
    m_pMenus.reset();
    m_hRecord = nullptr;
    m_pSurface->Forget();
    if (m_pSurface->HasCapture()) m_pSurface->ReleaseMouse();
    this->Destroy();
  }

 private:
  static long FrameStyle(HWND record, wxWindow* owner) {
    const DWORD style = static_cast<DWORD>(GetWindowLongA(record, GWL_STYLE));
    long frame = 0;
    if ((style & WS_CAPTION) == WS_CAPTION) frame |= wxCAPTION;
    if ((style & WS_SYSMENU) != 0) frame |= wxSYSTEM_MENU | wxCLOSE_BOX;
    if ((style & WS_MINIMIZEBOX) != 0) frame |= wxMINIMIZE_BOX;
    if ((style & WS_MAXIMIZEBOX) != 0) frame |= wxMAXIMIZE_BOX;
    if ((style & WS_THICKFRAME) != 0) frame |= wxRESIZE_BORDER;
    if ((style & WS_CAPTION) != WS_CAPTION) frame |= wxBORDER_NONE;
    // (Without an owner a dialog takes no other window for its parent.)
    if constexpr (kDialog) {
      if (owner == nullptr) frame |= wxDIALOG_NO_PARENT;
    }
    return frame;
  }

  HWND m_hRecord;
  CXxxRecordSurface* m_pSurface = nullptr;
  std::unique_ptr<CXxxRecordMenus> m_pMenus;
  std::unique_ptr<CXxxRecordControls> m_pControls;
  bool m_bFollowing = false;  // the window is being brought to the record's state
  HICON m_hIcon = nullptr;     // the record's icon the window shows
};

CXxxRecordFrame* FrameOfRecord(HWND window);

// The capture: the surface of the top-level record that holds the
// records' capture holds the toolkit's mouse.
void FollowCapture() {
  SWindowsState& state = State();
  CXxxRecordFrame* holder = FrameOfRecord(GetCapture());
  CXxxRecordSurface* wanted = holder != nullptr ? holder->Surface() : nullptr;
  if (state.captured == wanted) return;
  state.followingCapture = true;
  if (state.captured != nullptr && state.captured->HasCapture()) state.captured->ReleaseMouse();
  state.captured = nullptr;
  if (wanted != nullptr && wanted->IsShownOnScreen()) {
    wanted->CaptureMouse();
    state.captured = wanted;
  }
  state.followingCapture = false;
}

void CXxxRecordSurface::OnCaptureLost(wxMouseCaptureLostEvent&) {
  // The toolkit took the mouse away (another program, a menu): the records
  // hear it as the capture's end (WM_CAPTURECHANGED).
  SWindowsState& state = State();
  if (state.followingCapture || state.captured != this) return;
  state.captured = nullptr;
  if (m_hRecord != nullptr && ::GetCapture() != nullptr && TopLevelOf(::GetCapture()) == m_hRecord) ::ReleaseCapture();
}

// The toolkit's cursor of a record cursor: the system cursors by their
// number, the program's own from its picture (hot spot at the centre).
wxCursor CursorOf(HCURSOR cursor) {
  const WORD id = XxxCursorId(cursor);
  struct SStock {
    WORD id;
    wxStockCursor stock;
  };
  static const SStock kStock[] = {{32512, wxCURSOR_ARROW},    {32513, wxCURSOR_IBEAM},     {32514, wxCURSOR_WAIT},
                                  {32515, wxCURSOR_CROSS},    {32516, wxCURSOR_ARROW},     {32642, wxCURSOR_SIZENWSE},
                                  {32643, wxCURSOR_SIZENESW}, {32644, wxCURSOR_SIZEWE},    {32645, wxCURSOR_SIZENS},
                                  {32646, wxCURSOR_SIZING},   {32648, wxCURSOR_NO_ENTRY},  {32649, wxCURSOR_HAND},
                                  {32650, wxCURSOR_ARROWWAIT}};
  for (const SStock& stock : kStock) {
    if (stock.id == id) return wxCursor(stock.stock);
  }
  if (id == 0) return wxCursor(wxCURSOR_ARROW);
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(RT_CURSOR_ID));
  const DWORD size = found != nullptr ? SizeofResource(nullptr, found) : 0;
  const void* bytes = size != 0 ? LockResource(LoadResource(nullptr, found)) : nullptr;
  if (bytes == nullptr) return wxCursor(wxCURSOR_ARROW);
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  wxMemoryInputStream stream(bytes, size);
  wxImage picture;
  if (!picture.LoadFile(stream, wxBITMAP_TYPE_PNG)) return wxCursor(wxCURSOR_ARROW);
  picture.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, picture.GetWidth() / 2);
  picture.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, picture.GetHeight() / 2);
  return wxCursor(picture);
}

// The cursor the program set: its shape (none while ShowCursor's counter
// is below 0) on every frame, and the pointer warped to where SetCursorPos
// put it.
void FollowCursor() {
  SWindowsState& state = State();
  HCURSOR shape = GetCursor();
  const bool hidden = XxxCursorShowCount() < 0;
  if (shape != state.cursorShape || hidden != state.cursorHidden) {
    state.cursorShape = shape;
    state.cursorHidden = hidden;
    const wxCursor cursor = hidden ? wxCursor(wxCURSOR_BLANK) : CursorOf(shape);
    for (auto& [record, frame] : state.frames) frame->Surface()->SetCursor(cursor);
  }
  POINT place{};
  GetCursorPos(&place);
  if (place.x == state.cursorPlace.x && place.y == state.cursorPlace.y) return;
  state.cursorPlace = place;
  for (auto& [record, frame] : state.frames) {
    RECT client{};
    POINT origin{0, 0};
    if (!frame->Window()->IsShown() || !GetClientRect(record, &client) || !ClientToScreen(record, &origin)) continue;
    const POINT local{place.x - origin.x, place.y - origin.y};
    if (local.x < 0 || local.y < 0 || local.x >= client.right || local.y >= client.bottom) continue;
    frame->Surface()->WarpPointer(local.x, local.y);
    return;
  }
}

void MakeFrame(HWND window) {
  SWindowsState& state = State();
  if (state.frames.count(window) != 0) return;
  // A dialog's wx window lies over its owner's.
  HWND ownerRecord = reinterpret_cast<HWND>(GetWindowLongPtrA(window, GWLP_HWNDPARENT));
  auto owner = ownerRecord != nullptr ? state.frames.find(TopLevelOf(ownerRecord)) : state.frames.end();
  wxWindow* ownerWindow = owner != state.frames.end() ? owner->second->Window() : nullptr;
  if (IsDialogRecord(window)) {
    state.frames[window] = new CXxxRecordWindow<wxDialog>(ownerWindow, window);
  } else {
    state.frames[window] = new CXxxRecordWindow<wxFrame>(nullptr, window);
  }
}

void ForgetGoneFrame(CXxxRecordFrame* frame) {
  SWindowsState& state = State();
  for (auto at = state.frames.begin(); at != state.frames.end(); ++at) {
    if (at->second != frame) continue;
    if (state.captured == frame->Surface()) state.captured = nullptr;
    state.frames.erase(at);
    return;
  }
}

CXxxRecordFrame* FrameOfRecord(HWND window) {
  if (window == nullptr) return nullptr;
  SWindowsState& state = State();
  auto found = state.frames.find(TopLevelOf(window));
  return found != state.frames.end() ? found->second : nullptr;
}

void DropFrame(HWND window) {
  SWindowsState& state = State();
  auto found = state.frames.find(window);
  if (found == state.frames.end()) return;
  if (state.captured == found->second->Surface()) state.captured = nullptr;
  found->second->Drop();
  state.frames.erase(found);
}

BOOL MakeFrameOfEach(HWND window, LPARAM) {
  if (IsTopLevel(window) && !XxxWxIsToolTipRecord(window)) MakeFrame(window);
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
  XxxWxDropToolTips();
  while (!state.frames.empty()) wxwindows::DropFrame(state.frames.begin()->first);
  XxxWxDropGlContext();
  state.captured = nullptr;
  state.cursorShape = nullptr;
  state.cursorHidden = false;
  state.cursorPlace = POINT{-1, -1};
}

void XxxWxWatchRecord(void*, HWND window, EXxxRecordChange change) {
  wxwindows::SWindowsState& state = wxwindows::State();
  if (!state.running) return;
  // A tool tip shows as the toolkit's tip of the window under the pointer
  // (and one that goes takes its tip with it).
  if (change == EXxxRecordChange::Destroyed) {
    XxxWxFollowToolTip(window, change);
  } else if (wxwindows::IsTopLevel(window) && XxxWxIsToolTipRecord(window)) {
    XxxWxFollowToolTip(window, change);
    return;
  }
  if (change == EXxxRecordChange::Destroyed) {
    if (!wxwindows::IsTopLevel(window)) {
      if (wxwindows::CXxxRecordFrame* frame = wxwindows::FrameOfRecord(window)) frame->Controls()->Follow(window, change);
    }
    wxwindows::DropFrame(window);
    return;
  }
  if (change == EXxxRecordChange::Capture) {
    wxwindows::FollowCapture();
    return;
  }
  if (change == EXxxRecordChange::Cursor) {
    wxwindows::FollowCursor();
    return;
  }
  HWND top = wxwindows::TopLevelOf(window);
  if (top == nullptr) return;
  auto found = state.frames.find(top);
  if (found == state.frames.end()) {
    wxwindows::MakeFrame(top);
    return;
  }
  if (change == EXxxRecordChange::Shown && top == window && found->second->IsDialog() != wxwindows::IsDialogRecord(top)) {
    // (Made before the dialog layer knew the record for a dialog.)
    wxwindows::DropFrame(top);
    wxwindows::MakeFrame(top);
    return;
  }
  if (change == EXxxRecordChange::Menu) {
    found->second->FollowMenus();
    return;
  }
  if (top != window) found->second->Controls()->Follow(window, change);
  if (top == window) {
    found->second->Follow();
    return;
  }
  // A child's change only changes the picture (its widget followed it
  // above); an OpenGL surface is not in the picture (and the surface's
  // drawing would lose the canvas's frame again).
  if (change == EXxxRecordChange::Invalidated && XxxIsGlSurfaceWindow(window)) return;
  if (change == EXxxRecordChange::Invalidated || change == EXxxRecordChange::Moved ||
      change == EXxxRecordChange::Shown || change == EXxxRecordChange::ControlState ||
      change == EXxxRecordChange::Text || change == EXxxRecordChange::Enabled) {
    found->second->Surface()->MarkStale();
  }
}

CXxxRecordMenus* XxxWxMenusOf(HWND window) {
  wxwindows::CXxxRecordFrame* frame = wxwindows::FrameOfRecord(window);
  return frame != nullptr ? frame->Menus() : nullptr;
}

wxWindow* XxxWxWindowOf(HWND window) {
  wxwindows::SWindowsState& state = wxwindows::State();
  auto found = state.frames.find(wxwindows::TopLevelOf(window));
  return found != state.frames.end() ? found->second->Window() : nullptr;
}

wxWindow* XxxWxWidgetOf(HWND child) {
  wxwindows::CXxxRecordFrame* frame = wxwindows::FrameOfRecord(child);
  return frame != nullptr && frame->Record() != child ? frame->Controls()->WidgetOf(child) : nullptr;
}

wxBitmap XxxWxClientPicture(HWND window) { return wxwindows::ClientPicture(window); }

void XxxWxUpdateWindows() {
  for (auto& [record, frame] : wxwindows::State().frames) frame->DrawNow();
}
