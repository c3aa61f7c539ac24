/*
 * Runs a draggable bar between two panes of one parent. A press records the bar's screen rectangle
 * and draws an inverted outline on the parent, moves redraw that outline, and the release clamps
 * the position, moves the bar, lays out the panes and stores the new position. m_StartRect anchors
 * both the outline and the final move, so it is taken again at each press. The window must exist
 * before AttachPanes can place anything; without panes the bar still moves, but nothing is laid
 * out.
 */
#include "editor/controls/SplitterBar.h"

#include <algorithm>

#include "editor/triggereditor/TriggerEditorSettings.h"
#include "platform/mfc/MfcApp.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32Windows.h"

namespace {

bool g_TreeDragging = false;

// Inverts the area by exclusive or with a white bitmap of the same size. An empty or reversed area
// is skipped. The bitmap is deselected before it is deleted, since GDI does not delete one that is
// still selected.
void InvertArea(HDC dc, const RECT& area) {
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return;
  HDC white = CreateCompatibleDC(dc);
  if (white == nullptr) return;
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  if (bitmap != nullptr) {
    HGDIOBJ previous = SelectObject(white, bitmap);
    BitBlt(white, 0, 0, width, height, nullptr, 0, 0, WHITENESS);
    BitBlt(dc, area.left, area.top, width, height, white, 0, 0, SRCINVERT);
    SelectObject(white, previous);
    DeleteObject(bitmap);
  }
  DeleteDC(white);
}

// The drag rectangle: the whole rectangle inverted (the outline is as wide
// as the bar), after the last one was inverted back. Inverting twice gives
// the surface back.
void DrawDragRect(HDC dc, const RECT* rect, const RECT* last) {
  if (dc == nullptr) return;
  if (last != nullptr) InvertArea(dc, *last);
  if (rect != nullptr) InvertArea(dc, *rect);
}

}  // namespace

XXX_IMPLEMENT_RUNTIME_CLASS(CSplitterBar, CWnd)

XXX_BEGIN_MESSAGE_TABLE(CSplitterBar, CWnd)
XXX_ON_WM_CREATE()
XXX_ON_MESSAGE(WM_NCHITTEST, OnNcHitTest)
XXX_ON_WM_PAINT()
XXX_ON_MESSAGE(WM_SETCURSOR, OnSetCursor)
XXX_ON_WM_LBUTTONDOWN()
XXX_ON_WM_MOUSEMOVE()
XXX_ON_WM_LBUTTONUP()
XXX_END_MESSAGE_TABLE()

CSplitterBar::CSplitterBar() = default;

CSplitterBar::~CSplitterBar() { DestroyWindow(); }

void CSplitterBar::SetTreeDragging(bool dragging) { g_TreeDragging = dragging; }

BOOL CSplitterBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, BOOL horizontal) {
  m_Horizontal = horizontal ? 1 : 0;
  return CWnd::Create(AfxRegisterWndClass(0), "", style, rect, parent, id);
}

int CSplitterBar::OnCreate(CREATESTRUCTA* /*create*/) {
  Default();
  GetWindowRect(&m_StartRect);
  // Moving and sizing are switched off, so the call only raises the bar above its sibling windows.
  SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  CWnd* parent = GetParent();
  if (parent != nullptr) {
    RECT client{0, 0, 0, 0};
    parent->GetClientRect(&client);
    if (m_Horizontal != 0) {
      SetRange(client.top, client.bottom);
    } else {
      SetRange(client.left, client.right);
    }
  }
  return 0;
}

void CSplitterBar::SetRange(int minimum, int maximum) {
  m_Minimum = minimum;
  m_Maximum = maximum;
}

LRESULT CSplitterBar::OnNcHitTest(WPARAM /*wParam*/, LPARAM /*lParam*/) { return HTCLIENT; }

void CSplitterBar::OnPaint() {
  CPaintDC dc(this);
  RECT client{0, 0, 0, 0};
  GetClientRect(&client);
  if (client.right <= client.left || client.bottom <= client.top) return;
  HBRUSH light = CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT));
  HBRUSH shadow = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
  // The light edges stop one pixel short, which leaves the top right and bottom left corners to
  // the shadow.
  const RECT top{client.left, client.top, client.right - 1, client.top + 1};
  const RECT left{client.left, client.top, client.left + 1, client.bottom - 1};
  const RECT bottom{client.left, client.bottom - 1, client.right, client.bottom};
  const RECT right{client.right - 1, client.top, client.right, client.bottom};
  ::FillRect(dc, &top, light);
  ::FillRect(dc, &left, light);
  ::FillRect(dc, &bottom, shadow);
  ::FillRect(dc, &right, shadow);
  DeleteObject(light);
  DeleteObject(shadow);
}

LRESULT CSplitterBar::OnSetCursor(WPARAM wParam, LPARAM lParam) {
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  RECT window{0, 0, 0, 0};
  GetWindowRect(&window);
  if (PtInRect(&window, cursor)) {
    HCURSOR shape = g_TreeDragging ? LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kTreeNoDropCursor))
                                   : LoadCursorA(nullptr, IDC_SIZEALL);
    if (shape == nullptr) shape = LoadCursorA(nullptr, IDC_SIZEALL);
    SetCursor(shape);
    return TRUE;
  }
  return DefWindowProc(WM_SETCURSOR, wParam, lParam);
}

// Shifts a copy of the start rectangle until its top or left edge lies at the cursor. The bar
// itself stands still during the drag: for a bar at 200 in the parent, a cursor at client x 30
// gives an outline at 230. The outline is not held to the range; only the release clamps.
void CSplitterBar::DrawOutline(CPoint point, bool first) {
  CWnd* parent = GetParent();
  if (parent == nullptr) return;
  POINT at = point;
  ClientToScreen(&at);
  parent->ScreenToClient(&at);
  RECT start = m_StartRect;
  parent->ScreenToClient(&start);
  m_Outline = start;
  if (m_Horizontal != 0) {
    OffsetRect(&m_Outline, 0, at.y - start.top);
  } else {
    OffsetRect(&m_Outline, at.x - start.left, 0);
  }
  CClientDC dc(parent);
  // The first outline has no predecessor: m_LastOutline then comes from an earlier drag and was
  // already inverted back, so inverting it again would leave a mark.
  DrawDragRect(dc, &m_Outline, first ? nullptr : &m_LastOutline);
  m_LastOutline = m_Outline;
}

void CSplitterBar::OnLButtonDown(UINT /*flags*/, CPoint point) {
  RECT client{0, 0, 0, 0};
  GetClientRect(&client);
  if (!PtInRect(&client, point)) {
    Default();
    return;
  }
  // The cursor soon leaves a thin bar, and the capture keeps the moves and the release coming. The
  // start rectangle must be fresh before the first outline is drawn from it.
  SetCapture();
  m_Dragging = 1;
  GetWindowRect(&m_StartRect);
  DrawOutline(point, true);
}

void CSplitterBar::OnMouseMove(UINT flags, CPoint point) {
  if ((flags & MK_LBUTTON) != 0 && m_Dragging != 0) {
    DrawOutline(point, false);
    return;
  }
  Default();
}

void CSplitterBar::OnLButtonUp(UINT /*flags*/, CPoint point) {
  CWnd* parent = GetParent();
  if (m_Dragging != 0 && parent != nullptr) {
    // The last outline is taken off again: the bar itself shows where it is.
    CClientDC dc(parent);
    DrawDragRect(dc, nullptr, &m_LastOutline);
    POINT screen = point;
    ClientToScreen(&screen);
    // The range is in the parent's client coordinates, the cursor and the start rectangle are in
    // screen ones, so the limits are converted first. std::max keeps the upper limit from falling
    // below the lower, which std::clamp does not allow.
    POINT low = m_Horizontal != 0 ? POINT{0, m_Minimum} : POINT{m_Minimum, 0};
    POINT high = m_Horizontal != 0 ? POINT{0, m_Maximum} : POINT{m_Maximum, 0};
    parent->ClientToScreen(&low);
    parent->ClientToScreen(&high);
    RECT moved = m_StartRect;
    int clamped = 0;
    if (m_Horizontal != 0) {
      clamped = std::clamp(static_cast<int>(screen.y), static_cast<int>(low.y), std::max<int>(low.y, high.y));
      OffsetRect(&moved, 0, clamped - m_StartRect.top);
    } else {
      clamped = std::clamp(static_cast<int>(screen.x), static_cast<int>(low.x), std::max<int>(low.x, high.x));
      OffsetRect(&moved, clamped - m_StartRect.left, 0);
    }
    parent->ScreenToClient(&moved);
    MoveWindow(&moved, TRUE);
    Invalidate();
    ReleaseCapture();
    m_Dragging = 0;
    // LayoutPanes reads the bar's place from its window, so the move has to come first.
    LayoutPanes();
    RECT frame{0, 0, 0, 0};
    parent->GetWindowRect(&frame);
    const int width = frame.right - frame.left;
    // For a vertical bar released at 500 in a parent from 100 to 900 this stores 400 * 100 / 800 =
    // 50.
    if (width > 0) StoreTriggerEditorSplitter((clamped - frame.left) * 100 / width);
  }
  Default();
}

// Changes only the pane edges that face the bar and lets them reach under it by a border width:
// with a bar from 198 to 202 and a border of 1, the first pane ends at 199 and the second starts
// at 201.
void CSplitterBar::LayoutPanes() {
  CWnd* parent = GetParent();
  if (m_pFirstPane == nullptr || m_pSecondPane == nullptr || parent == nullptr) return;
  const int border = GetSystemMetrics(m_Horizontal != 0 ? SM_CXBORDER : SM_CYBORDER);
  RECT bar{0, 0, 0, 0};
  GetWindowRect(&bar);
  parent->ScreenToClient(&bar);
  RECT first{0, 0, 0, 0};
  RECT second{0, 0, 0, 0};
  m_pFirstPane->GetWindowRect(&first);
  m_pSecondPane->GetWindowRect(&second);
  parent->ScreenToClient(&first);
  parent->ScreenToClient(&second);
  if (m_Horizontal != 0) {
    first.bottom = bar.top + border;
    second.top = bar.bottom - border;
  } else {
    first.right = bar.left + border;
    second.left = bar.right - border;
  }
  m_pFirstPane->MoveWindow(&first, TRUE);
  m_pSecondPane->MoveWindow(&second, TRUE);
  parent->Invalidate();
}

// The pane pointers are stored even when nothing can be placed yet. The bar is centred on the
// first pane's far edge: an edge at 200 and a thickness of 4 give 198 to 202.
void CSplitterBar::AttachPanes(CWnd* first, CWnd* second) {
  m_pFirstPane = first;
  m_pSecondPane = second;
  CWnd* parent = GetParent();
  if (first == nullptr || second == nullptr || parent == nullptr) return;
  RECT firstRect{0, 0, 0, 0};
  RECT secondRect{0, 0, 0, 0};
  first->GetWindowRect(&firstRect);
  second->GetWindowRect(&secondRect);
  parent->ScreenToClient(&firstRect);
  parent->ScreenToClient(&secondRect);
  const int thickness = GetSystemMetrics(m_Horizontal != 0 ? SM_CXFRAME : SM_CYFRAME);
  RECT bar = firstRect;
  if (m_Horizontal != 0) {
    bar.top = firstRect.bottom - thickness / 2;
    bar.bottom = bar.top + thickness;
  } else {
    bar.left = firstRect.right - thickness / 2;
    bar.right = bar.left + thickness;
  }
  MoveWindow(&bar, TRUE);
  GetWindowRect(&m_StartRect);
  LayoutPanes();
  // The rectangles date from before the layout, but it moves only the facing edges, so the outer
  // edges used here still hold.
  if (m_Horizontal != 0) {
    SetRange(firstRect.top, secondRect.bottom);
  } else {
    SetRange(firstRect.left, secondRect.right);
  }
}
