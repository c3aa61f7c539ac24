/*
 * Shows a one-line tip in a small pop-up window and times its coming and going with three window
 * timers. ShowFor stores text, point and key and starts the show timer; when that fires, ShowNow
 * places the window, starts the hide timer and begins polling for the pointer leaving. The key
 * stands for the thing under the pointer: once a tip has been shown for it, it isn't shown again
 * until the key changes or is forgotten. RelayEvent takes the owner's messages and hides the tip
 * on clicks and keys. The list box at the end drives such a tip with one key per item.
 */
#include "editor/controls/ToolTipWnd.h"

#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32Fonts.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32Windows.h"

namespace {
// The show and hide timers take turns in m_nTimer, which holds the id of the running one or 0. The
// leave timer isn't recorded there, so it has to be killed separately.
constexpr UINT_PTR kToolTipShowTimer = 1;
constexpr UINT_PTR kToolTipHideTimer = 2;
constexpr UINT_PTR kToolTipLeaveTimer = 3;
}  // namespace

XXX_BEGIN_MESSAGE_TABLE(CToolTipWnd, CWnd)
XXX_ON_WM_PAINT()
XXX_ON_WM_TIMER()
XXX_ON_WM_DESTROY()
XXX_ON_MESSAGE(WM_MOUSEACTIVATE, OnMouseActivate)
XXX_END_MESSAGE_TABLE()

CToolTipWnd::CToolTipWnd() {
  m_ClassName = AfxRegisterWndClass(0x0840);
  m_nInitialDelay = static_cast<int>(GetDoubleClickTime());
  m_nHideDelay = 10 * m_nInitialDelay;
  m_crText = GetSysColor(COLOR_INFOTEXT);
  m_crBack = GetSysColor(COLOR_INFOBK);
  m_Tools.SetGrowStep(32);
}

CToolTipWnd::~CToolTipWnd() {
  for (ToolItem* tool : m_Tools) delete tool;
  m_Tools.DestroyAndFree();
  if (m_hWnd != nullptr) DestroyWindow();
}

BOOL CToolTipWnd::Create(CWnd* owner) {
  m_pOwner = owner;
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof(metrics);
  if (m_Font.GetSafeHandle() == nullptr && SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
    m_Font.Attach(CreateFontIndirectA(&metrics.lfStatusFont));
  }
  return CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, m_ClassName, "", WS_POPUP | WS_BORDER, 0, 0, 0, 0,
                  owner != nullptr ? owner->GetSafeHwnd() : nullptr, nullptr);
}

void CToolTipWnd::AddTool(CWnd* window, const char* text) {
  // The handle is read now, so the tool's window must already exist: RelayEvent passes over an
  // entry with a null handle. m_Tools owns the entry until the destructor deletes it.
  auto* tool = new ToolItem{window != nullptr ? window->GetSafeHwnd() : nullptr, CString(text)};
  m_Tools.Add(tool);
}

void CToolTipWnd::SetDelay(int which, int milliseconds) {
  if (which == kToolTipInitialDelay) m_nInitialDelay = milliseconds;
  else if (which == kToolTipHideDelay) m_nHideDelay = milliseconds;
}

int CToolTipWnd::GetDelay(int which) const {
  if (which == kToolTipInitialDelay) return m_nInitialDelay;
  if (which == kToolTipHideDelay) return m_nHideDelay;
  return 0;
}

void CToolTipWnd::StopTimer() {
  if (m_nTimer != 0 && m_hWnd != nullptr) KillTimer(m_nTimer);
  m_nTimer = 0;
}

void CToolTipWnd::HideWindow() {
  if (m_bShown && m_hWnd != nullptr) ShowWindow(SW_HIDE);
  m_bShown = 0;
}

void CToolTipWnd::ShowFor(const char* text, const POINT* point, const void* key) {
  if (key == m_pKey) {
    // Already shown for this key, and perhaps hidden since by its timer or a click: further calls
    // for the same item do nothing.
    if (m_bShownForKey) return;
    if (m_nTimer == kToolTipShowTimer && !m_bOwnerDriven) StopTimer();
  } else {
    if (m_hWnd != nullptr) {
      StopTimer();
      HideWindow();
      KillTimer(kToolTipLeaveTimer);
    }
    m_pKey = key;
    m_Text = text != nullptr ? text : "";
    m_bShownForKey = 0;
  }
  if (point != nullptr) m_Point = *point;
  else GetCursorPos(&m_Point);
  if (m_hWnd == nullptr) return;
  // Each call before the tip appears starts the wait again, so it comes up only after the calls
  // pause for the initial delay.
  StopTimer();
  m_nTimer = SetTimer(kToolTipShowTimer, static_cast<UINT>(m_nInitialDelay), nullptr) != 0 ? kToolTipShowTimer : 0;
}

void CToolTipWnd::Hide(bool forgetKey, bool onlyWhenLeft) {
  if (m_hWnd == nullptr) return;
  if (onlyWhenLeft) {
    POINT cursor;
    GetCursorPos(&cursor);
    if (::WindowFromPoint(cursor) == m_hWnd) return;
  }
  StopTimer();
  HideWindow();
  if (forgetKey) m_pKey = nullptr;
  KillTimer(kToolTipLeaveTimer);
}

void CToolTipWnd::ShowNow() {
  CClientDC dc(this);
  CFont* old = m_Font.GetSafeHandle() != nullptr ? dc.SelectObject(&m_Font) : nullptr;
  CRect measure(0, 0, 0, 0);
  dc.DrawText(m_Text, &measure, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
  if (old != nullptr) dc.SelectObject(old);
  const int w = measure.Width();
  const int h = measure.Height();
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  int x = m_Point.x;
  // Near an edge the tip is moved back inside the screen: with a width of 1920, w = 200 and a
  // point at 1800, 1800 + 210 goes too far, so x becomes 1710. A tip wider than the screen starts
  // at 4.
  if (x + w + 10 > screenWidth) x = screenWidth < w + 10 ? 4 : screenWidth - (w + 10);
  int y = m_Point.y + 24;
  if (y + h + 7 > screenHeight) y = screenHeight < h + 7 ? 4 : screenHeight - h - 7;
  SetWindowPos(nullptr, x, y, w + 6, h + 3, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // Windows timers repeat, so without this the show timer would run ShowNow again after every
  // delay.
  StopTimer();
  m_nTimer = SetTimer(kToolTipHideTimer, static_cast<UINT>(m_nHideDelay), nullptr) != 0 ? kToolTipHideTimer : 0;
  m_bShown = 1;
  m_bShownForKey = 1;
  SetTimer(kToolTipLeaveTimer, 100, nullptr);
}

void CToolTipWnd::OnTimer(UINT_PTR id) {
  if (id == kToolTipShowTimer) {
    ShowNow();
  } else if (id == kToolTipHideTimer) {
    StopTimer();
    HideWindow();
  } else if (id == kToolTipLeaveTimer) {
    POINT cursor;
    GetCursorPos(&cursor);
    HWND under = ::WindowFromPoint(cursor);
    // Without tools the pointer must stay on the owner; with tools the key is the tool's window,
    // as RelayEvent passes it. The tip's own window counts as inside too. Forgetting the key lets
    // the tip show again when the pointer returns.
    HWND owner = m_Tools.GetCount() == 0 ? (m_pOwner != nullptr ? m_pOwner->GetSafeHwnd() : nullptr)
                                         : static_cast<HWND>(const_cast<void*>(m_pKey));
    if (under != m_hWnd && under != owner) Hide(true, false);
  } else {
    Default();
  }
}

void CToolTipWnd::OnDestroy() {
  StopTimer();
  KillTimer(kToolTipLeaveTimer);
  m_bShown = 0;
  Default();
}

LRESULT CToolTipWnd::OnMouseActivate(WPARAM, LPARAM) { return MA_NOACTIVATE; }

void CToolTipWnd::Paint(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, m_crBack);
  CFont* old = m_Font.GetSafeHandle() != nullptr ? dc->SelectObject(&m_Font) : nullptr;
  dc->SetTextColor(m_crText);
  dc->SetBkMode(TRANSPARENT);
  CRect text = client;
  // ShowNow made the window 6 wider than the text: a text of 100 gives 106, a one-pixel border on
  // each side leaves 104, and this inset leaves 2 free on the right as well.
  text.left += 2;
  dc->DrawText(m_Text, &text, DT_NOPREFIX | DT_SINGLELINE);
  if (old != nullptr) dc->SelectObject(old);
}

void CToolTipWnd::OnPaint() {
  CPaintDC dc(this);
  Paint(&dc);
}

void CToolTipWnd::RelayEvent(const MSG* message) {
  if (m_hWnd == nullptr || message == nullptr) return;
  const UINT id = message->message;
  if (id == WM_MOUSEMOVE) {
    POINT cursor;
    GetCursorPos(&cursor);
    if (!m_bShown && m_Tools.GetCount() > 0) {
      for (ToolItem* tool : m_Tools) {
        RECT rect;
        if (tool->window != nullptr && ::GetWindowRect(tool->window, &rect) && cursor.x >= rect.left &&
            cursor.x < rect.right && cursor.y >= rect.top && cursor.y < rect.bottom) {
          ShowFor(tool->text, &cursor, tool->window);
          return;
        }
      }
      StopTimer();
      HideWindow();
      m_pKey = nullptr;
      KillTimer(kToolTipLeaveTimer);
      return;
    }
    if (m_bOwnerDriven) return;
    // Windows also sends WM_MOUSEMOVE without movement, for example when a window appears under
    // the pointer; without this test the tip would vanish as it came up.
    if (cursor.x == m_Point.x && cursor.y == m_Point.y) return;
    Hide(false, false);
    if (m_pKey != nullptr && !m_bShownForKey) {
      m_Point = cursor;
      m_nTimer = SetTimer(kToolTipShowTimer, static_cast<UINT>(m_nInitialDelay), nullptr) != 0 ? kToolTipShowTimer : 0;
    }
    return;
  }
  const bool key = id >= WM_KEYFIRST && id <= WM_KEYLAST;
  const bool mouse = id > WM_MOUSEMOVE && id <= WM_MOUSELAST;
  const bool nonClient = id >= WM_NCMOUSEMOVE && id <= WM_NCMBUTTONUP + 1;
  if (key || mouse || nonClient) {
    // The key is kept, so a tip already shown stays away until the key changes, while one still
    // waiting can be started again by the next ShowFor.
    StopTimer();
    HideWindow();
    KillTimer(kToolTipLeaveTimer);
  }
}

// ---------------------------------------------------------------------------
// The list box

XXX_BEGIN_MESSAGE_TABLE(CToolTipListBox, CListBox)
XXX_ON_WM_CREATE()
XXX_ON_WM_MOUSEMOVE()
XXX_ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
XXX_END_MESSAGE_TABLE()

void CToolTipListBox::GetItemToolTip(CString& text, int) { text.Empty(); }

void CToolTipListBox::PreSubclassWindow() {
  CListBox::PreSubclassWindow();
  if (m_ToolTip.GetSafeHwnd() == nullptr) m_ToolTip.Create(this);
}

int CToolTipListBox::OnCreate(CREATESTRUCTA*) {
  const int result = static_cast<int>(Default());
  if (result != -1 && m_ToolTip.GetSafeHwnd() == nullptr) m_ToolTip.Create(this);
  return result;
}

BOOL CToolTipListBox::PreTranslateMessage(MSG* message) {
  if (message != nullptr && message->hwnd == m_hWnd) m_ToolTip.RelayEvent(message);
  return CListBox::PreTranslateMessage(message);
}

void CToolTipListBox::OnMouseMove(UINT, CPoint point) {
  const LRESULT hit = SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
  const int index = static_cast<int>(LOWORD(hit));
  const bool outside = HIWORD(hit) != 0;
  if (outside || index < 0 || index >= GetCount()) {
    m_ToolTip.Hide(true, false);
  } else {
    // Leave tracking ends once WM_MOUSELEAVE is sent, so it is asked for again on each move over
    // an item.
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    TrackMouseEvent(&track);
    CString text;
    GetItemToolTip(text, index);
    // The key is the index plus 1, because item 0 would otherwise give a null key, which stands
    // for no key.
    if (text.IsEmpty()) m_ToolTip.Hide(true, false);
    else m_ToolTip.ShowFor(text, nullptr, reinterpret_cast<const void*>(static_cast<INT_PTR>(index) + 1));
  }
  Default();
}

LRESULT CToolTipListBox::OnMouseLeave(WPARAM, LPARAM) {
  // If the pointer went onto the tip itself, the tip stays and its leave timer hides it later.
  m_ToolTip.Hide(true, true);
  return Default();
}
