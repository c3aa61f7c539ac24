/*
 * Keeps for each window a surface, a bitmap of its client area that outlives the DCs drawing on
 * it, and one rectangle that still needs painting. Invalidation grows the rectangle; the message
 * loop turns it into WM_PAINT through XxxTakePaintMessage, or UpdateWindow sends the message at
 * once; BeginPaint then clears the rectangle and hands out a DC on the surface.
 * XxxCaptureWindowPicture builds a whole picture from frames, surfaces and children without asking
 * for a paint. Records and DCs sit in one state behind one mutex, which is released before
 * messages are sent or bitmaps made.
 */
#include "platform/win32/Win32Paint.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Timers.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32Thread.h"
#include "platform/win32/Win32WindowClass.h"

namespace {
namespace paint {

// The largest surface (64 MB): a larger client area is not drawn on.
constexpr long long kMaxSurfacePixels = 16LL * 1024 * 1024;

// The update rectangle has meaning while waiting is set. Handing out WM_PAINT does not clear
// waiting; BeginPaint or validation does.
struct SPaintRecord {
  HBITMAP surface = nullptr;
  LONG width = 0;
  LONG height = 0;
  bool waiting = false;
  bool erase = false;
  bool handed = false;  // WM_PAINT taken from the queue since the last invalidation
  RECT update{};
  std::uint64_t order = 0;  // made before the records with larger numbers
  // What NextWaiting found of the window at XxxWindowStatesVersion()
  // checkedAt (0: not yet): whether it is a live, visible class window, its
  // thread and its depth.
  std::uint64_t checkedAt = 0;
  bool paintable = false;
  DWORD thread = 0;
  int depth = 0;
};

// The mutex is not recursive: a window procedure called with it held would deadlock at its first
// BeginPaint, so code under the lock copies what it needs and acts after the release.
struct SPaintState {
  std::mutex lock;
  std::map<HWND, SPaintRecord> windows;
  std::map<HDC, HWND> dcs;  // the DCs given out (null window: a measuring DC)
  std::uint64_t nextOrder = 0;
};

SPaintState& State() {
  static auto* state = new SPaintState;  // lives until the process ends
  return *state;
}

// The record of a window; the state must be locked.
SPaintRecord& Record(SPaintState& state, HWND window) {
  auto it = state.windows.find(window);
  if (it != state.windows.end()) return it->second;
  SPaintRecord& record = state.windows[window];
  // The number is given when the record is made, not at each invalidation, so a window keeps its
  // place among its equals from one paint to the next.
  record.order = state.nextOrder++;
  return record;
}

RECT ClientRect(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return client;
}

void Invalidate(HWND window, const RECT* rect, bool erase) {
  // The rectangle is in client coordinates and clipped to the client area; null means all of it,
  // and nothing happens when no part is left.
  const RECT client = ClientRect(window);
  RECT area = client;
  if (rect != nullptr && !IntersectRect(&area, rect, &client)) return;
  if (IsRectEmpty(&area)) return;
  {
    SPaintState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    SPaintRecord& record = Record(state, window);
    if (record.waiting) {
      RECT joined{};
      // UnionRect gives the bounding rectangle, which may cover more than both: (0,0,10,10) and
      // (90,90,100,100) join to (0,0,100,100).
      UnionRect(&joined, &record.update, &area);
      record.update = joined;
    } else {
      record.update = area;
      record.waiting = true;
    }
    record.erase = record.erase || erase;
    // Lets NextWaiting offer the window again though an earlier WM_PAINT was already taken.
    record.handed = false;
  }
  XxxNotifyRecordChange(window, EXxxRecordChange::Invalidated);
}

// The window itself comes first, then each child followed by its own subtree; RedrawWindow relies
// on index 0 being the root.
void CollectTree(HWND window, std::vector<HWND>* tree) {
  tree->push_back(window);
  const std::vector<HWND> all = XxxChildWindows(window);
  for (HWND child : all) CollectTree(child, tree);
}

// Makes (or remakes at the client size) the surface; answers it.
HBITMAP EnsureSurface(HWND window) {
  const RECT client = ClientRect(window);
  const LONG width = std::max<LONG>(1, client.right), height = std::max<LONG>(1, client.bottom);
  // The product is taken in 64 bits, since that of two LONGs can overflow. 4096 by 4096 is exactly
  // the limit and still passes.
  if (static_cast<long long>(width) * height > kMaxSurfacePixels) return nullptr;
  HBITMAP old = nullptr;
  LONG oldWidth = 0, oldHeight = 0;
  {
    SPaintState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    SPaintRecord& record = Record(state, window);
    if (record.surface != nullptr && record.width == width && record.height == height) return record.surface;
    // A surface that a DC still draws on keeps its size until it is given back.
    if (record.surface != nullptr) {
      // Such a DC has the bitmap selected, and replacing it would pull it from under the drawing.
      // ReleaseDC calls this method again once the DC is off the list.
      for (const auto& [dc, owner] : state.dcs) {
        if (owner == window) return record.surface;
      }
    }
    old = record.surface;
    oldWidth = record.width;
    oldHeight = record.height;
  }
  HBITMAP surface = CreateCompatibleBitmap(nullptr, width, height);
  // Without a new bitmap the old one stays in use at its old size.
  if (surface == nullptr) return old;
  SXxxGdiPixels to{};
  XxxGdiBitmapPixels(surface, &to);
  const COLORREF white = GetSysColor(COLOR_WINDOW);
  // The new bitmap's rows are alike (zeroed): the first one is filled and
  // copied to the others.
  BYTE* first = to.Pixel(0, 0);
  for (LONG x = 0; x < width; ++x) {
    BYTE* p = first + static_cast<std::size_t>(x) * 4;
    // COLORREF holds red in its low byte while the bitmap holds blue first, so the bytes go in
    // reversed.
    p[0] = static_cast<BYTE>(white >> 16);
    p[1] = static_cast<BYTE>(white >> 8);
    p[2] = static_cast<BYTE>(white);
  }
  for (LONG y = 1; y < height; ++y) std::memcpy(to.Pixel(0, y), first, static_cast<std::size_t>(width) * 4);
  SXxxGdiPixels from{};
  if (old != nullptr && XxxGdiBitmapPixels(old, &from)) {
    // Keeps what was drawn where old and new overlap: going from 100 by 50 to 120 by 40 copies 100
    // pixels in each of 40 rows, and the 20 new columns stay in the window colour.
    for (LONG y = 0; y < std::min(height, oldHeight); ++y) {
      std::memcpy(to.Pixel(0, y), from.Pixel(0, y), static_cast<size_t>(std::min(width, oldWidth)) * 4);
    }
    DeleteObject(old);
  }
  SPaintState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  SPaintRecord& record = Record(state, window);
  record.surface = surface;
  record.width = width;
  record.height = height;
  return surface;
}

HDC SurfaceDc(HWND window) {
  HBITMAP surface = EnsureSurface(window);
  if (surface == nullptr) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, surface);
  SPaintState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  // This entry pins the surface at its size and tells ReleaseDC whose it is.
  state.dcs[dc] = window;
  return dc;
}

// The depth of a window below its top-level window.
int Depth(HWND window) {
  // A top-level window has depth 0, a button in a child panel of it has 2.
  int depth = 0;
  for (HWND at = window; at != nullptr && (GetWindowLongA(at, GWL_STYLE) & static_cast<LONG>(WS_CHILD)) != 0;
       at = GetParent(at)) {
    ++depth;
  }
  return depth;
}

// The window of the thread that waits for painting (parents first, then
// the oldest); null for none. What decides a window's place stays while the
// windows' states do (XxxWindowStatesVersion): it is looked up once then.
HWND NextWaiting(DWORD thread, HWND only) {
  // Works on a copy: the waiting records are copied under the lock, the unknown ones looked up
  // without it, and the answers stored under it again.
  struct SWaiting {
    HWND window;
    std::uint64_t order;
    bool known;
    bool paintable;
    DWORD thread;
    int depth;
  };
  thread_local std::vector<SWaiting> waiting;
  waiting.clear();
  // Read before the lookups: if a window changes during them, the answers are filed under the
  // older version and looked up again next time.
  const std::uint64_t version = XxxWindowStatesVersion();
  SPaintState& state = State();
  {
    std::lock_guard<std::mutex> guard(state.lock);
    for (const auto& [window, record] : state.windows) {
      // A window whose WM_PAINT was taken is passed over until it is invalidated again; otherwise
      // a loop that never calls BeginPaint would get the same message for ever.
      if (record.waiting && !record.handed && (only == nullptr || only == window)) {
        waiting.push_back({window, record.order, record.checkedAt == version, record.paintable, record.thread,
                           record.depth});
      }
    }
  }
  bool learned = false;
  for (SWaiting& entry : waiting) {
    if (entry.known) continue;
    entry.paintable = IsWindow(entry.window) && IsWindowVisible(entry.window) && XxxIsClassWindow(entry.window);
    entry.thread = entry.paintable ? GetWindowThreadProcessId(entry.window, nullptr) : 0;
    entry.depth = entry.paintable ? Depth(entry.window) : 0;
    learned = true;
  }
  if (learned) {
    std::lock_guard<std::mutex> guard(state.lock);
    for (const SWaiting& entry : waiting) {
      if (entry.known) continue;
      // Searched with find, not Record, so that a window released meanwhile does not get a new
      // record.
      auto it = state.windows.find(entry.window);
      if (it == state.windows.end()) continue;
      it->second.checkedAt = version;
      it->second.paintable = entry.paintable;
      it->second.thread = entry.thread;
      it->second.depth = entry.depth;
    }
  }
  HWND best = nullptr;
  int bestDepth = 0;
  std::uint64_t bestOrder = 0;
  for (const SWaiting& entry : waiting) {
    if (!entry.paintable || entry.thread != thread) continue;
    // Depth decides first: depth 0 with order 7 goes before depth 1 with order 2. Order settles
    // equal depths.
    if (best == nullptr || entry.depth < bestDepth || (entry.depth == bestDepth && entry.order < bestOrder)) {
      best = entry.window;
      bestDepth = entry.depth;
      bestOrder = entry.order;
    }
  }
  return best;
}

// Writes 0x00RRGGBB from a COLORREF, which is 0x00BBGGRR: 0x00112233 is stored as 0x00332211.
// Points outside the picture are ignored.
void PutPixel(std::vector<DWORD>* pixels, int width, int height, LONG x, LONG y, COLORREF colour) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  (*pixels)[static_cast<size_t>(y) * width + x] = ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

// Draws the window's frame into a memory picture of its size.
void DrawFrame(HWND window, HDC dc, LONG width, LONG height, const RECT& client) {
  const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE));
  RECT outer{0, 0, width, height};
  FillRect(dc, &outer, GetSysColorBrush(COLOR_3DFACE));
  if ((style & (WS_THICKFRAME | WS_DLGFRAME)) != 0) {
    DrawEdge(dc, &outer, EDGE_RAISED, BF_RECT | BF_ADJUST);
  } else if ((style & WS_BORDER) != 0) {
    FrameRect(dc, &outer, GetSysColorBrush(COLOR_WINDOWFRAME));
  }
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be set; testing for non-zero
  // would give a title to a window with just a border.
  if ((style & WS_CAPTION) == WS_CAPTION) {
    const LONG frame = (style & WS_THICKFRAME) != 0 ? 4 : 3;
    RECT caption{frame, frame, width - frame, frame + XXX_HEADLESS_CAPTION_HEIGHT - 1};
    FillRect(dc, &caption, GetSysColorBrush(COLOR_ACTIVECAPTION));
    // The title in the caption text colour.
    char title[256] = "";
    GetWindowTextA(window, title, sizeof title);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
    RECT label = caption;
    label.left += 4;
    DrawTextA(dc, title, -1, &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (oldFont != nullptr) SelectObject(dc, oldFont);
  }
  RECT edge{client.left, client.top, client.right, client.bottom};
  // The scroll bars lie outside the client area but inside the sunken edge, so the rectangle grows
  // by them before the edge is drawn around it.
  if ((style & WS_VSCROLL) != 0) edge.right += XXX_HEADLESS_SCROLLBAR_SIZE;
  if ((style & WS_HSCROLL) != 0) edge.bottom += XXX_HEADLESS_SCROLLBAR_SIZE;
  if ((exStyle & WS_EX_CLIENTEDGE) != 0) {
    RECT around{edge.left - 2, edge.top - 2, edge.right + 2, edge.bottom + 2};
    DrawEdge(dc, &around, EDGE_SUNKEN, BF_RECT);
  } else if ((exStyle & WS_EX_STATICEDGE) != 0) {
    RECT around{edge.left - 1, edge.top - 1, edge.right + 1, edge.bottom + 1};
    DrawEdge(dc, &around, BDR_SUNKENOUTER, BF_RECT);
  }
  if ((style & WS_VSCROLL) != 0) {
    RECT bar{client.right, client.top, client.right + XXX_HEADLESS_SCROLLBAR_SIZE, client.bottom};
    FillRect(dc, &bar, GetSysColorBrush(COLOR_SCROLLBAR));
    RECT up{bar.left, bar.top, bar.right, bar.top + XXX_HEADLESS_SCROLLBAR_SIZE};
    RECT down{bar.left, bar.bottom - XXX_HEADLESS_SCROLLBAR_SIZE, bar.right, bar.bottom};
    DrawFrameControl(dc, &up, DFC_SCROLL, DFCS_SCROLLUP);
    DrawFrameControl(dc, &down, DFC_SCROLL, DFCS_SCROLLDOWN);
  }
  if ((style & WS_HSCROLL) != 0) {
    RECT bar{client.left, client.bottom, client.right, client.bottom + XXX_HEADLESS_SCROLLBAR_SIZE};
    FillRect(dc, &bar, GetSysColorBrush(COLOR_SCROLLBAR));
    RECT left{bar.left, bar.top, bar.left + XXX_HEADLESS_SCROLLBAR_SIZE, bar.bottom};
    RECT right{bar.right - XXX_HEADLESS_SCROLLBAR_SIZE, bar.top, bar.right, bar.bottom};
    DrawFrameControl(dc, &left, DFC_SCROLL, DFCS_SCROLLLEFT);
    DrawFrameControl(dc, &right, DFC_SCROLL, DFCS_SCROLLRIGHT);
  }
}

// The picture of a window and its visible children.
bool Compose(HWND window, std::vector<DWORD>* pixels, int* width, int* height) {
  // Pixels come out as 0x00RRGGBB, row by row, in window coordinates with the frame included. Each
  // visible child is composed the same way by recursion and copied in.
  RECT rect{};
  RECT client{};
  if (!GetWindowRect(window, &rect) || !XxxGetClientArea(window, &client)) return false;
  const LONG w = std::clamp<LONG>(rect.right - rect.left, 0, 16384), h = std::clamp<LONG>(rect.bottom - rect.top, 0, 16384);
  // Each side is held to 16384, yet both at that size are too many pixels: 1024 by 16384 just
  // passes.
  if (static_cast<long long>(w) * h > kMaxSurfacePixels) return false;
  *width = w;
  *height = h;
  pixels->assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  if (w == 0 || h == 0) return true;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP picture = CreateCompatibleBitmap(dc, w, h);
  HGDIOBJ before = SelectObject(dc, picture);
  DrawFrame(window, dc, w, h, client);
  // The surface in the client area.
  HBITMAP surface = nullptr;
  {
    SPaintState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    auto it = state.windows.find(window);
    if (it != state.windows.end()) surface = it->second.surface;
  }
  SXxxGdiPixels framePixels{};
  XxxGdiBitmapPixels(picture, &framePixels);
  const COLORREF white = GetSysColor(COLOR_WINDOW);
  SXxxGdiPixels surfacePixels{};
  const bool painted = surface != nullptr && XxxGdiBitmapPixels(surface, &surfacePixels);
  for (LONG y = 0; y < h; ++y) {
    for (LONG x = 0; x < w; ++x) {
      const BYTE* p = framePixels.Pixel(x, y);
      (*pixels)[static_cast<size_t>(y) * w + x] = (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[1]) << 8) | p[0];
    }
  }
  for (LONG y = std::max<LONG>(client.top, 0); y < std::min<LONG>(client.bottom, h); ++y) {
    for (LONG x = std::max<LONG>(client.left, 0); x < std::min<LONG>(client.right, w); ++x) {
      const LONG sx = x - client.left, sy = y - client.top;
      // There may be no surface yet, or one smaller than the client area, as when a DC keeps it at
      // its old size; what it does not cover gets the window colour.
      if (painted && sx < surfacePixels.width && sy < surfacePixels.height) {
        const BYTE* p = surfacePixels.Pixel(sx, sy);
        (*pixels)[static_cast<size_t>(y) * w + x] =
            (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[1]) << 8) | p[0];
      } else {
        PutPixel(pixels, w, h, x, y, white);
      }
    }
  }
  SelectObject(dc, before);
  DeleteObject(picture);
  DeleteDC(dc);
  // The children, the bottom of the Z order first, clipped to the client
  // area. Group boxes come before the others: a group box shows only its
  // frame and label over what lies under it, so the controls it frames (or
  // that stand on its frame) show whatever their place in the Z order.
  std::vector<HWND> all = XxxChildWindows(window);
  std::reverse(all.begin(), all.end());
  std::stable_partition(all.begin(), all.end(), [](HWND child) {
    char name[16] = {};
    return GetClassNameA(child, name, sizeof name) > 0 && std::strcmp(name, "Button") == 0 &&
           (GetWindowLongA(child, GWL_STYLE) & 0xF) == BS_GROUPBOX;
  });
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  for (auto it = all.begin(); it != all.end(); ++it) {
    HWND child = *it;
    // The child's own style bit is tested; a hidden child is skipped along with everything under
    // it.
    if ((GetWindowLongA(child, GWL_STYLE) & static_cast<LONG>(WS_VISIBLE)) == 0) continue;
    std::vector<DWORD> childPixels;
    int cw = 0, ch = 0;
    RECT childClient{};
    if (!Compose(child, &childPixels, &cw, &ch) || !XxxGetClientArea(child, &childClient)) continue;
    POINT childOrigin{0, 0};
    ClientToScreen(child, &childOrigin);
    // Where the child's window corner falls in this picture. With the parent's client origin at
    // screen x 103 and client.left 3, and the child's client origin at 115 with childClient.left
    // 2, left is 115 - 2 - 103 + 3 = 13.
    const LONG left = childOrigin.x - childClient.left - origin.x + client.left;
    const LONG top = childOrigin.y - childClient.top - origin.y + client.top;
    for (int y = 0; y < ch; ++y) {
      const LONG ty = top + y;
      // Children are cut at the parent's client area, so they do not cover its frame, and at the
      // picture itself, so the index stays in range.
      if (ty < client.top || ty >= client.bottom || ty < 0 || ty >= h) continue;
      for (int x = 0; x < cw; ++x) {
        const LONG tx = left + x;
        if (tx < client.left || tx >= client.right || tx < 0 || tx >= w) continue;
        (*pixels)[static_cast<size_t>(ty) * w + tx] = childPixels[static_cast<size_t>(y) * cw + x];
      }
    }
  }
  return true;
}

}  // namespace paint
}  // namespace

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  if (window == nullptr) {
    // A null window stands for the calling thread's windows that have a paint record. The handles
    // are gathered first, because Invalidate takes the same lock.
    std::vector<HWND> windows;
    {
      paint::SPaintState& state = paint::State();
      std::lock_guard<std::mutex> guard(state.lock);
      for (const auto& [each, record] : state.windows) windows.push_back(each);
    }
    for (HWND each : windows) {
      if (IsWindow(each) && GetWindowThreadProcessId(each, nullptr) == GetCurrentThreadId()) {
        paint::Invalidate(each, nullptr, erase != FALSE);
      }
    }
    return TRUE;
  }
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  paint::Invalidate(window, rect, erase != FALSE);
  return TRUE;
}

BOOL GetUpdateRect(HWND window, RECT* rect, BOOL) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  paint::SPaintState& state = paint::State();
  std::lock_guard<std::mutex> guard(state.lock);
  auto it = state.windows.find(window);
  const bool waiting = it != state.windows.end() && it->second.waiting;
  // Asking changes nothing: the area keeps waiting until BeginPaint or a validation.
  if (rect != nullptr) *rect = waiting ? it->second.update : RECT{0, 0, 0, 0};
  return waiting ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  bool waiting = false;
  {
    paint::SPaintState& state = paint::State();
    std::lock_guard<std::mutex> guard(state.lock);
    auto it = state.windows.find(window);
    waiting = it != state.windows.end() && it->second.waiting;
  }
  // Sent at once, past the queue, and also when WM_PAINT was already taken from it but the area
  // still waits. The lock is off by now, since the handler will take it in BeginPaint.
  if (waiting && XxxIsClassWindow(window)) SendMessageA(window, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL RedrawWindow(HWND window, const RECT* rect, HRGN, UINT flags) {
  if (window == nullptr || !IsWindow(window)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::vector<HWND> tree;
  if ((flags & RDW_ALLCHILDREN) != 0) {
    paint::CollectTree(window, &tree);
  } else {
    tree.push_back(window);
  }
  for (size_t i = 0; i < tree.size(); ++i) {
    // The rectangle is the window's; its children's are whole.
    const RECT* area = i == 0 ? rect : nullptr;
    // With both flags given, invalidating wins over validating.
    if ((flags & RDW_INVALIDATE) != 0) {
      paint::Invalidate(tree[i], area, (flags & RDW_ERASE) != 0 && (flags & RDW_NOERASE) == 0);
    } else if ((flags & RDW_VALIDATE) != 0) {
      XxxValidateWindowArea(tree[i], area);
    }
  }
  // RDW_ERASENOW is treated like RDW_UPDATENOW, with a full WM_PAINT. The tree order paints
  // parents before their children.
  if ((flags & (RDW_UPDATENOW | RDW_ERASENOW)) != 0) {
    for (HWND each : tree) UpdateWindow(each);
  }
  return TRUE;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  if (paint == nullptr || !IsWindow(window)) {
    SetLastError(paint == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  RECT update{};
  bool erase = false;
  {
    paint::SPaintState& state = paint::State();
    std::lock_guard<std::mutex> guard(state.lock);
    paint::SPaintRecord& record = paint::Record(state, window);
    if (record.waiting) update = record.update;
    erase = record.erase;
    // Cleared before any drawing, so an invalidation made while painting counts as new and brings
    // another WM_PAINT. It is cleared too when no DC can be had, so a window too large to draw on
    // does not stay waiting.
    record.waiting = false;
    record.erase = false;
    record.update = RECT{0, 0, 0, 0};
  }
  HDC dc = paint::SurfaceDc(window);
  *paint = PAINTSTRUCT{};
  paint->hdc = dc;
  paint->rcPaint = update;
  // fErase tells the painter to erase by itself: it is true when the WM_ERASEBKGND handler
  // returned 0, and stays false when no erase was due.
  if (erase && dc != nullptr) paint->fErase = SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
  return dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (paint == nullptr) return FALSE;
  ReleaseDC(window, paint->hdc);
  return TRUE;
}

HDC GetDC(HWND window) {
  if (window == nullptr) {
    HDC dc = CreateCompatibleDC(nullptr);
    paint::SPaintState& state = paint::State();
    std::lock_guard<std::mutex> guard(state.lock);
    // The null owner makes ReleaseDC skip the surface.
    state.dcs[dc] = nullptr;
    return dc;
  }
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return paint::SurfaceDc(window);
}

int ReleaseDC(HWND, HDC dc) {
  HWND owner = nullptr;
  {
    paint::SPaintState& state = paint::State();
    std::lock_guard<std::mutex> guard(state.lock);
    auto it = state.dcs.find(dc);
    // An unknown DC, or one given back before, is left alone. The owner comes from the list, not
    // from the window argument.
    if (it == state.dcs.end()) return 0;
    owner = it->second;
    state.dcs.erase(it);
  }
  // The entry is off the list and the DC deleted before EnsureSurface runs: the entry would hold
  // the old size, and the DC has the bitmap selected that may now be replaced.
  XxxGdiDeleteMemoryDc(dc);
  // A surface kept at its old size while drawn on follows the window now.
  if (owner != nullptr && IsWindow(owner)) paint::EnsureSurface(owner);
  return 1;
}

bool XxxCaptureWindowPicture(HWND window, std::vector<DWORD>* pixels, int* width, int* height) {
  if (pixels == nullptr || width == nullptr || height == nullptr || !IsWindow(window)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // Shows what was last drawn; waiting areas are not painted first.
  return paint::Compose(window, pixels, width, height);
}

void XxxInvalidateWindowTree(HWND window) {
  if (!IsWindow(window)) return;
  std::vector<HWND> tree;
  paint::CollectTree(window, &tree);
  for (HWND each : tree) paint::Invalidate(each, nullptr, true);
}

void XxxReleaseWindowPaint(HWND window) {
  HBITMAP surface = nullptr;
  std::vector<HDC> dcs;
  {
    paint::SPaintState& state = paint::State();
    std::lock_guard<std::mutex> guard(state.lock);
    auto it = state.windows.find(window);
    if (it == state.windows.end()) return;
    surface = it->second.surface;
    // The record and its DC entries go in one locked step, so a later ReleaseDC on one of these
    // DCs finds nothing and returns 0.
    state.windows.erase(it);
    for (auto dc = state.dcs.begin(); dc != state.dcs.end();) {
      if (dc->second == window) {
        dcs.push_back(dc->first);
        dc = state.dcs.erase(dc);
      } else {
        ++dc;
      }
    }
  }
  // The DCs go before the bitmap that they have selected.
  for (HDC dc : dcs) XxxGdiDeleteMemoryDc(dc);
  if (surface != nullptr) DeleteObject(surface);
}

void XxxResizeWindowSurface(HWND window) {
  bool hasSurface = false;
  {
    paint::SPaintState& state = paint::State();
    std::lock_guard<std::mutex> guard(state.lock);
    auto it = state.windows.find(window);
    hasSurface = it != state.windows.end() && it->second.surface != nullptr;
  }
  // A window without a surface is left alone; its first DC makes one at the size of that moment.
  if (hasSurface) paint::EnsureSurface(window);
}

void XxxValidateWindowArea(HWND window, const RECT* rect) {
  paint::SPaintState& state = paint::State();
  std::lock_guard<std::mutex> guard(state.lock);
  auto it = state.windows.find(window);
  if (it == state.windows.end() || !it->second.waiting) return;
  paint::SPaintRecord& record = it->second;
  if (rect == nullptr) {
    record.waiting = false;
    record.erase = false;
    record.update = RECT{0, 0, 0, 0};
    return;
  }
  // A rectangle that covers the waiting area's width or height takes that
  // side off; the area stays a rectangle.
  RECT& u = record.update;
  // With (0,0,100,100) waiting, validating (0,0,100,40) leaves (0,40,100,100). A rectangle in the
  // middle, or over just a corner, changes nothing, as the rest would be no rectangle. One that
  // covers all brings top and bottom together, and the empty area ends the wait below.
  if (rect->left <= u.left && rect->right >= u.right) {
    if (rect->top <= u.top && rect->bottom > u.top) u.top = std::min(rect->bottom, u.bottom);
    if (rect->bottom >= u.bottom && rect->top < u.bottom) u.bottom = std::max(rect->top, u.top);
  }
  if (rect->top <= u.top && rect->bottom >= u.bottom) {
    if (rect->left <= u.left && rect->right > u.left) u.left = std::min(rect->right, u.right);
    if (rect->right >= u.right && rect->left < u.right) u.right = std::max(rect->left, u.left);
  }
  if (IsRectEmpty(&u)) {
    record.waiting = false;
    record.erase = false;
    u = RECT{0, 0, 0, 0};
  }
}

bool XxxTakePaintMessage(DWORD thread, MSG* message, HWND window, UINT first, UINT last, UINT removeFlags) {
  // 0 and 0 means no filter; otherwise WM_PAINT must lie in the range, both ends included.
  if (!(first == 0 && last == 0) && (WM_PAINT < first || WM_PAINT > last)) return false;
  HWND waiting = paint::NextWaiting(thread, window);
  if (waiting == nullptr) return false;
  // A peek without PM_REMOVE leaves the window on offer. Removing marks it as handed but keeps the
  // area waiting, so that BeginPaint still finds it.
  if ((removeFlags & PM_REMOVE) != 0) {
    paint::SPaintState& state = paint::State();
    std::lock_guard<std::mutex> guard(state.lock);
    paint::Record(state, waiting).handed = true;
  }
  *message = MSG{waiting, WM_PAINT, 0, 0, XxxHeadlessTime(), XxxGetMessagePos()};
  return true;
}
