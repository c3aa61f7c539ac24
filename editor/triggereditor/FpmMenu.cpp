#include "editor/triggereditor/FpmMenu.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/win32/Win32Bitmaps.h"
#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32Timers.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {

bool g_ClassRegistered = false;

LRESULT FpmMenuProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CFpmMenu* menu = nullptr;
  if (message == WM_CREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    menu = create != nullptr ? static_cast<CFpmMenu*>(create->lpCreateParams) : nullptr;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(menu));
  } else {
    menu = reinterpret_cast<CFpmMenu*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  }
  if (menu != nullptr) {
    const LRESULT handled = menu->Handle(window, message, wParam, lParam);
    if (message == WM_ERASEBKGND) return handled;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterMenuClass(HINSTANCE instance) {
  WNDCLASSA existing{};
  if (g_ClassRegistered && GetClassInfoA(instance, kFpmMenuClassName, &existing)) return;
  WNDCLASSA windowClass{};
  windowClass.style = 0;
  windowClass.lpfnWndProc = FpmMenuProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kFpmMenuClassName;
  RegisterClassA(&windowClass);
  g_ClassRegistered = true;
}

int ScaleFontHeight(int points, int pixelsPerInch) {
  // The negative of points scaled from 72 to the resolution, rounded.
  const long long scaled = static_cast<long long>(points) * pixelsPerInch;
  return -static_cast<int>((scaled + 36) / 72);
}

void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

short SignedLow(LPARAM value) { return static_cast<short>(static_cast<WORD>(value & 0xFFFF)); }
short SignedHigh(LPARAM value) { return static_cast<short>(static_cast<WORD>((value >> 16) & 0xFFFF)); }

}  // namespace

CFpmMenu::CFpmMenu()
    : m_FrameColour(GetSysColor(COLOR_MENUTEXT)),
      m_TextColour(GetSysColor(COLOR_MENUTEXT)),
      m_GreyTextColour(GetSysColor(COLOR_GRAYTEXT)) {
  m_Items.reserve(32);
}

CFpmMenu::~CFpmMenu() {
  if (m_hWnd != nullptr && GetCapture() == m_hWnd) ReleaseCapture();
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
  DeleteGdiObjects();
}

void CFpmMenu::DeleteGdiObjects() {
  HGDIOBJ objects[] = {m_NormalFont, m_BoldFont, m_FramePen,  m_LightPen,       m_DarkPen,   m_BackPen,
                       m_HotTextPen, m_TextPen,  m_BackBrush, m_HighlightBrush, m_ImageStrip};
  for (HGDIOBJ object : objects) {
    if (object != nullptr) DeleteObject(object);
  }
  m_NormalFont = m_BoldFont = nullptr;
  m_FramePen = m_LightPen = m_DarkPen = m_BackPen = m_HotTextPen = m_TextPen = nullptr;
  m_BackBrush = m_HighlightBrush = nullptr;
  m_ImageStrip = nullptr;
}

bool CFpmMenu::Init(HINSTANCE instance, int bitmapId) {
  m_hInstance = instance;
  m_BitmapId = bitmapId;
  RegisterMenuClass(instance);
  m_Items.clear();
  DeleteGdiObjects();

  HDC info = CreateCompatibleDC(nullptr);
  const int pixels = info != nullptr ? GetDeviceCaps(info, LOGPIXELSY) : XXX_GDI_LOGICAL_PIXELS;
  const int height = ScaleFontHeight(m_FontSize, pixels > 0 ? pixels : XXX_GDI_LOGICAL_PIXELS);
  const std::string face = m_FaceName.substr(0, 32);
  m_NormalFont = CreateFontA(height, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, face.c_str());
  m_BoldFont = CreateFontA(height, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, face.c_str());
  if (info != nullptr) {
    TEXTMETRICA metrics{};
    HGDIOBJ previous = SelectObject(info, m_NormalFont);
    if (GetTextMetricsA(info, &metrics)) m_NormalTextHeight = metrics.tmHeight;
    SelectObject(info, m_BoldFont);
    if (GetTextMetricsA(info, &metrics)) m_BoldTextHeight = metrics.tmHeight;
    if (previous != nullptr) SelectObject(info, previous);
    DeleteDC(info);
  }
  m_FramePen = CreatePen(PS_SOLID, 1, m_FrameColour);
  m_LightPen = CreatePen(PS_SOLID, 1, m_LightColour);
  m_DarkPen = CreatePen(PS_SOLID, 1, m_DarkColour);
  m_BackPen = CreatePen(PS_SOLID, 1, m_BackColour);
  m_TextPen = CreatePen(PS_SOLID, 1, m_TextColour);
  m_HotTextPen = CreatePen(PS_SOLID, 1, m_HotTextColour);
  m_BackBrush = CreateSolidBrush(m_BackColour);
  m_HighlightBrush = CreateSolidBrush(m_HighlightColour);
  if (bitmapId != -1) m_ImageStrip = LoadBitmapA(instance, MAKEINTRESOURCEA(static_cast<WORD>(bitmapId)));
  return true;
}

bool CFpmMenu::AddItem(int flags, const char* text, float value, int command, int image) {
  FpmMenuItem item;
  item.flags = flags;
  item.text = text != nullptr ? text : "";
  item.value = value;
  item.command = command;
  item.image = image;
  m_Items.push_back(std::move(item));
  return true;
}

bool CFpmMenu::AddSubmenu(int flags, const char* text, CFpmMenu* submenu, int image) {
  if ((flags & kFpmSeparator) != 0) return false;
  AddItem(flags, text, 0.0f, 0, image);
  m_Items.back().submenu = submenu;
  if (submenu != nullptr) {
    submenu->m_IsSubmenu = true;
    submenu->m_pParent = this;
  }
  return true;
}

FpmMenuItem* CFpmMenu::FindItem(int key, bool byIndex) {
  if (byIndex) {
    if (key < 0 || key >= GetItemCount()) return nullptr;
    return &m_Items[static_cast<size_t>(key)];
  }
  for (FpmMenuItem& item : m_Items) {
    if (item.command == key) return &item;
  }
  return nullptr;
}

void CFpmMenu::Layout(int* x, int* y) {
  HDC dc = CreateCompatibleDC(nullptr);
  int top = kFpmTopMargin;
  int widest = 0;
  for (FpmMenuItem& item : m_Items) {
    item.top = top;
    item.height = (item.flags & kFpmSeparator) != 0 ? kFpmSeparatorHeight : kFpmItemHeight;
    top += item.height;
    if ((item.flags & kFpmSeparator) != 0 || dc == nullptr) continue;
    HGDIOBJ previous = SelectObject(dc, (item.flags & kFpmBold) != 0 ? m_BoldFont : m_NormalFont);
    SIZE size{0, 0};
    if (GetTextExtentPoint32A(dc, item.text.c_str(), static_cast<int>(item.text.size()), &size)) {
      widest = std::max(widest, static_cast<int>(size.cx));
    }
    if (previous != nullptr) SelectObject(dc, previous);
  }
  if (dc != nullptr) DeleteDC(dc);
  m_Width = m_TextLeft + m_TextRight + widest;
  m_WindowHeight = top + kFpmBottomMargin;
  m_HotIndex = -1;
  m_HotText.clear();
  m_Result = 0;

  RECT work{0, 0, 0, 0};
  if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) {
    if (*x + m_Width > work.right) *x = std::max(0, static_cast<int>(work.right) - m_Width);
    if (*y + m_WindowHeight > work.bottom) {
      *y = std::max(0, static_cast<int>(work.bottom) - (m_WindowHeight - 2) - kFpmBottomLift);
    }
  }
}

int CFpmMenu::Track(int x, int y, HWND owner, bool modal, bool fromParent) {
  Layout(&x, &y);
  m_Modal = modal;
  m_hOwner = owner;
  HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, kFpmMenuClassName, "", WS_POPUP | WS_VISIBLE, x, y, m_Width,
                                m_WindowHeight, nullptr, nullptr, m_hInstance, this);
  if (window == nullptr) {
    m_hWnd = nullptr;
    return 0;
  }
  m_hWnd = window;
  if (fromParent) {
    m_TrackingMode = 1;
    m_IgnoreLeftUp = false;
    m_IgnoreRightUp = false;
  } else {
    // Shown as an active popup: the typed mnemonics come to the menu, and
    // the focus goes back where it was when the menu closes.
    m_hPreviousFocus = SetFocus(window);
    SetCapture(window);
    m_TrackingMode = 2;
    m_IgnoreLeftUp = (GetKeyState(VK_LBUTTON) & 0x8000) != 0;
    m_IgnoreRightUp = (GetKeyState(VK_RBUTTON) & 0x8000) != 0;
  }
  if (!modal) return 0;
  MSG message{};
  while (IsWindow(window)) {
    const BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got != 1) {
      // A quit (or a failing queue) ends the menu; the quit stays for the
      // loop outside.
      if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
      if (IsWindow(window)) DestroyWindow(window);
      break;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return m_Result;
}

bool CFpmMenu::IsOutside(int x, int y) const {
  if (m_hWnd == nullptr) return true;
  RECT client{0, 0, 0, 0};
  GetClientRect(m_hWnd, &client);
  return x <= kFpmBorder || y <= kFpmBorder || x > client.right || y > client.bottom;
}

int CFpmMenu::HitTest(int x, int y) const {
  if (IsOutside(x, y)) return -1;
  for (int i = 0; i < GetItemCount(); ++i) {
    const FpmMenuItem& item = m_Items[static_cast<size_t>(i)];
    if ((item.flags & kFpmUnselectable) != 0) continue;
    if (item.top < y && y < item.top + item.height) return i;
  }
  return -1;
}

CFpmMenu* CFpmMenu::Topmost() {
  CFpmMenu* menu = this;
  while (menu->m_pParent != nullptr && menu->m_IsSubmenu) menu = menu->m_pParent;
  return menu;
}

void CFpmMenu::CloseChain() {
  m_HotIndex = -1;
  m_Result = 0;
  CFpmMenu* top = Topmost();
  top->m_Result = 0;
  if (top->m_hWnd != nullptr) DestroyWindow(top->m_hWnd);
}

void CFpmMenu::Choose(int command) {
  CFpmMenu* top = Topmost();
  top->m_Result = command;
  if (top->m_hWnd != nullptr) DestroyWindow(top->m_hWnd);
}

void CFpmMenu::OpenSubmenu(int index) {
  if (index < 0 || index >= GetItemCount() || m_hWnd == nullptr) return;
  CFpmMenu* submenu = m_Items[static_cast<size_t>(index)].submenu;
  if (submenu == nullptr) return;
  POINT point{m_Width - 5, m_Items[static_cast<size_t>(index)].top - 3};
  ClientToScreen(m_hWnd, &point);
  if (submenu->Track(point.x, point.y, nullptr, true, true) != 0) {
    CFpmMenu* top = Topmost();
    if (top->m_hWnd != nullptr) DestroyWindow(top->m_hWnd);
  }
}

void CFpmMenu::RedrawItem(int index) {
  if (m_hWnd == nullptr) return;
  HDC dc = GetDC(m_hWnd);
  if (dc == nullptr) return;
  DrawItem(dc, index);
  ReleaseDC(m_hWnd, dc);
}

void CFpmMenu::DrawBackground(HDC dc) {
  RECT client{0, 0, 0, 0};
  GetClientRect(m_hWnd, &client);
  const int right = client.right - 1;
  const int bottom = client.bottom - 1;
  HGDIOBJ oldPen = SelectObject(dc, m_FramePen);
  HGDIOBJ oldBrush = SelectObject(dc, m_BackBrush);
  Rectangle(dc, 0, 0, right, bottom);
  SelectObject(dc, m_LightPen);
  MoveToEx(dc, 1, bottom - 2, nullptr);
  LineTo(dc, 1, 1);
  LineTo(dc, right - 2, 1);
  SelectObject(dc, m_DarkPen);
  LineTo(dc, right - 2, bottom - 2);
  LineTo(dc, 1, bottom - 2);
  if (oldPen != nullptr) SelectObject(dc, oldPen);
  if (oldBrush != nullptr) SelectObject(dc, oldBrush);
}

void CFpmMenu::DrawItem(HDC dc, int index) {
  if (index < 0 || index >= GetItemCount()) return;
  const FpmMenuItem& item = m_Items[static_cast<size_t>(index)];
  const bool hot = index == m_HotIndex;
  const int top = item.top;
  HGDIOBJ oldPen = SelectObject(dc, m_DarkPen);
  if ((item.flags & kFpmSeparator) != 0) {
    Line(dc, 3, top + 1, m_Width - 3, top + 1);
    SelectObject(dc, m_LightPen);
    Line(dc, 3, top + 2, m_Width - 3, top + 2);
    if (oldPen != nullptr) SelectObject(dc, oldPen);
    return;
  }
  int highlightLeft = 3;
  if (item.image >= 0 && m_ImageStrip != nullptr) {
    SelectObject(dc, hot ? m_LightPen : m_BackPen);
    MoveToEx(dc, 3, top + 16, nullptr);
    LineTo(dc, 3, top);
    LineTo(dc, 20, top);
    SelectObject(dc, hot ? m_DarkPen : m_BackPen);
    LineTo(dc, 20, top + 16);
    LineTo(dc, 3, top + 16);
    HDC strip = CreateCompatibleDC(dc);
    if (strip != nullptr) {
      HGDIOBJ oldBitmap = SelectObject(strip, m_ImageStrip);
      TransparentBlt(dc, 4, top + 1, 16, 15, strip, item.image * 16, 0, 16, 15, m_TransparentColour);
      if (oldBitmap != nullptr) SelectObject(strip, oldBitmap);
      DeleteDC(strip);
    }
    highlightLeft = 21;
  }
  RECT fill{highlightLeft, top, m_Width - 2, top + 18};
  FillRect(dc, &fill, hot ? m_HighlightBrush : m_BackBrush);
  const bool bold = (item.flags & kFpmBold) != 0;
  HGDIOBJ oldFont = SelectObject(dc, bold ? m_BoldFont : m_NormalFont);
  const int textHeight = bold ? m_BoldTextHeight : m_NormalTextHeight;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, hot ? m_HotTextColour : (item.flags & kFpmGrey) != 0 ? m_GreyTextColour : m_TextColour);
  ExtTextOutA(dc, m_TextLeft, top + (kFpmItemHeight - textHeight) / 2, 0, nullptr, item.text.c_str(),
              static_cast<UINT>(item.text.size()), nullptr);
  if (oldFont != nullptr) SelectObject(dc, oldFont);
  if (item.submenu != nullptr) {
    SelectObject(dc, hot ? m_HotTextPen : m_TextPen);
    const int centre = top + 8;
    for (int stroke = 0; stroke < 4; ++stroke) {
      const int half = stroke;  // lengths 1, 3, 5 and 7
      Line(dc, m_Width - 7 - stroke, centre - half, m_Width - 7 - stroke, centre + half + 1);
    }
  }
  if (oldPen != nullptr) SelectObject(dc, oldPen);
}

LRESULT CFpmMenu::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      m_hWnd = window;
      return 0;
    case WM_ERASEBKGND:
      DrawBackground(reinterpret_cast<HDC>(wParam));
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(window, &paint);
      if (dc != nullptr) {
        for (int i = 0; i < GetItemCount(); ++i) DrawItem(dc, i);
      }
      EndPaint(window, &paint);
      return 0;
    }
    case WM_MOUSEMOVE: {
      const int x = SignedLow(lParam);
      const int y = SignedHigh(lParam);
      POINT screen{x, y};
      ClientToScreen(window, &screen);
      HWND under = WindowFromPoint(screen);
      if (under != nullptr && under != window) {
        char name[32] = "";
        GetClassNameA(under, name, sizeof name);
        auto* other = reinterpret_cast<CFpmMenu*>(GetWindowLongPtrA(under, GWLP_USERDATA));
        if (std::strcmp(name, kFpmMenuClassName) == 0 && other != nullptr && other != this) {
          ReleaseCapture();
          m_TrackingMode = 1;
          SetCapture(under);
          other->m_TrackingMode = 2;
          return 0;
        }
      }
      const int index = HitTest(x, y);
      if (m_HotIndex >= 0 && index != m_HotIndex) {
        KillTimer(window, kFpmSubmenuTimer);
        CFpmMenu* submenu = m_Items[static_cast<size_t>(m_HotIndex)].submenu;
        if (submenu != nullptr && submenu->m_hWnd != nullptr) DestroyWindow(submenu->m_hWnd);
        const int old = m_HotIndex;
        m_HotIndex = -1;
        RedrawItem(old);
      }
      if (index >= 0 && index != m_HotIndex) {
        m_HotIndex = index;
        m_HotText = m_Items[static_cast<size_t>(index)].text;
        RedrawItem(index);
        if (m_Items[static_cast<size_t>(index)].submenu != nullptr) {
          SetTimer(window, kFpmSubmenuTimer, static_cast<UINT>(m_SubmenuDelay), nullptr);
        }
      }
      return 0;
    }
    case WM_TIMER:
      KillTimer(window, kFpmSubmenuTimer);
      if (m_HotIndex >= 0 && m_Items[static_cast<size_t>(m_HotIndex)].submenu != nullptr) OpenSubmenu(m_HotIndex);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      if (IsOutside(SignedLow(lParam), SignedHigh(lParam))) {
        CloseChain();
        return 0;
      }
      if (m_HotIndex >= 0) {
        CFpmMenu* submenu = m_Items[static_cast<size_t>(m_HotIndex)].submenu;
        if (submenu != nullptr && submenu->m_hWnd == nullptr) {
          KillTimer(window, kFpmSubmenuTimer);
          OpenSubmenu(m_HotIndex);
        }
      }
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      bool& ignore = message == WM_LBUTTONUP ? m_IgnoreLeftUp : m_IgnoreRightUp;
      if (ignore) {
        ignore = false;
        return 0;
      }
      if (IsOutside(SignedLow(lParam), SignedHigh(lParam))) {
        CloseChain();
        return 0;
      }
      if (m_HotIndex >= 0 && m_Items[static_cast<size_t>(m_HotIndex)].command != 0) {
        Choose(m_Items[static_cast<size_t>(m_HotIndex)].command);
      }
      return 0;
    }
    case WM_CHAR: {
      const int typed = std::tolower(static_cast<unsigned char>(wParam & 0xFF));
      for (const FpmMenuItem& item : m_Items) {
        if ((item.flags & (kFpmSeparator | kFpmUnselectable | kFpmGrey)) != 0) continue;
        const size_t amp = item.text.find('&');
        if (amp == std::string::npos || amp + 1 >= item.text.size()) continue;
        if (std::tolower(static_cast<unsigned char>(item.text[amp + 1])) == typed) {
          m_HotIndex = static_cast<int>(&item - m_Items.data());
          m_HotText = item.text;
          Choose(item.command);
          break;
        }
      }
      return 0;
    }
    case WM_DESTROY: {
      for (FpmMenuItem& item : m_Items) {
        if (item.submenu != nullptr && item.submenu->m_hWnd != nullptr) DestroyWindow(item.submenu->m_hWnd);
      }
      if (m_TrackingMode == 2 && GetCapture() == window) ReleaseCapture();
      if (GetFocus() == window && m_hPreviousFocus != nullptr && IsWindow(m_hPreviousFocus)) SetFocus(m_hPreviousFocus);
      m_hPreviousFocus = nullptr;
      m_TrackingMode = 0;
      m_hWnd = nullptr;
      if (!m_Modal && !m_IsSubmenu && m_Result != 0 && m_hOwner != nullptr) {
        PostMessageA(m_hOwner, WM_COMMAND, static_cast<WPARAM>(m_Result), 0);
      }
      return 0;
    }
    default:
      return 0;
  }
}
