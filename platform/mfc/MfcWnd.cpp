#include "platform/mfc/MfcWnd.h"

#include <unordered_map>
#include <vector>

#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Error.h"

XXX_IMPLEMENT_RUNTIME_CLASS(CWnd, CObject)

namespace {

struct SMfcHandleMaps {
  std::unordered_map<HWND, CWnd*> permanent;
  std::unordered_map<HWND, CWnd*> temporary;
};

SMfcHandleMaps& MfcMaps() {
  thread_local SMfcHandleMaps maps;
  return maps;
}

// The object CreateEx is making a window for, bound at its first message.
thread_local CWnd* t_pWndInit = nullptr;

// The message being handled on this thread, for Default().
struct SMfcCurrentMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
thread_local SMfcCurrentMessage t_currentMessage{0, 0, 0};

bool MfcIsCtlColor(UINT message) { return message >= XXX_WM_CTLCOLOR_FIRST && message <= XXX_WM_CTLCOLOR_LAST; }

}  // namespace

const SXxxMfcMessageTable* CWnd::GetThisMessageTable() {
  static const SXxxMfcMessageEntry entries[] = {{0, 0, 0, 0, SXxxMfcHandler{}}};
  static const SXxxMfcMessageTable table{nullptr, &entries[0]};
  return &table;
}

const SXxxMfcMessageTable* CWnd::GetMessageTable() const { return GetThisMessageTable(); }

const SXxxMfcMessageEntry* XxxMfcFindMessageEntry(const SXxxMfcMessageTable* table, UINT message, UINT code,
                                                  UINT id) {
  const UINT plain = message >= XXX_WM_REFLECT_BASE ? message - XXX_WM_REFLECT_BASE : message;
  const bool withIds = plain == WM_COMMAND || plain == WM_NOTIFY;
  for (; table != nullptr; table = table->pfnGetBaseTable != nullptr ? table->pfnGetBaseTable() : nullptr) {
    for (const SXxxMfcMessageEntry* entry = table->pEntries; entry->handler.index() != 0; ++entry) {
      if (entry->nMessage != message) continue;
      if (withIds && (entry->nCode != code || id < entry->nFirstId || id > entry->nLastId)) continue;
      return entry;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// The handle map

CWnd* CWnd::FromHandlePermanent(HWND window) {
  if (window == nullptr) return nullptr;
  const auto found = MfcMaps().permanent.find(window);
  return found != MfcMaps().permanent.end() ? found->second : nullptr;
}

CWnd* CWnd::FromHandle(HWND window) {
  if (window == nullptr) return nullptr;
  if (CWnd* permanent = FromHandlePermanent(window)) return permanent;
  auto& temporary = MfcMaps().temporary;
  const auto found = temporary.find(window);
  if (found != temporary.end()) return found->second;
  CWnd* object = new CWnd;
  object->m_hWnd = window;
  temporary.emplace(window, object);
  return object;
}

void XxxMfcFreeTemporaryObjects() {
  auto temporary = std::move(MfcMaps().temporary);
  MfcMaps().temporary.clear();
  for (auto& [window, object] : temporary) {
    object->m_hWnd = nullptr;
    delete object;
  }
}

int XxxMfcTemporaryObjectCount() { return static_cast<int>(MfcMaps().temporary.size()); }

CWnd::~CWnd() {
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) {
    // The window goes with its object; its WM_NCDESTROY finds no object
    // any more once this one is unbound.
    HWND window = m_hWnd;
    if (m_pfnSuper != nullptr) UnsubclassWindow();
    else Detach();
    ::DestroyWindow(window);
  }
}

BOOL CWnd::Attach(HWND window) {
  if (window == nullptr || m_hWnd != nullptr || IsWindow(window) == FALSE || FromHandlePermanent(window) != nullptr)
    return FALSE;
  m_hWnd = window;
  MfcMaps().permanent[window] = this;
  // A temporary object of the window is no longer what FromHandle gives.
  auto& temporary = MfcMaps().temporary;
  const auto found = temporary.find(window);
  if (found != temporary.end()) {
    found->second->m_hWnd = nullptr;
    delete found->second;
    temporary.erase(found);
  }
  return TRUE;
}

HWND CWnd::Detach() {
  HWND window = m_hWnd;
  if (window != nullptr) {
    const auto found = MfcMaps().permanent.find(window);
    if (found != MfcMaps().permanent.end() && found->second == this) MfcMaps().permanent.erase(found);
  }
  m_hWnd = nullptr;
  return window;
}

BOOL CWnd::SubclassWindow(HWND window) {
  if (!Attach(window)) return FALSE;
  PreSubclassWindow();
  const LONG_PTR old = SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&XxxMfcWndProc));
  if (old == 0) {
    Detach();
    return FALSE;
  }
  // A window already running the library's procedure keeps the default.
  WNDPROC oldProc = reinterpret_cast<WNDPROC>(old);
  m_pfnSuper = oldProc != &XxxMfcWndProc ? oldProc : nullptr;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (parent == nullptr || parent->m_hWnd == nullptr) return FALSE;
  HWND control = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
  return control != nullptr ? SubclassWindow(control) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  if (m_hWnd == nullptr) return nullptr;
  if (m_pfnSuper != nullptr) SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

// ---------------------------------------------------------------------------
// Creation and destruction

BOOL CWnd::PreCreateWindow(CREATESTRUCTA& /*create*/) { return TRUE; }
void CWnd::PreSubclassWindow() {}
BOOL CWnd::PreTranslateMessage(MSG* /*message*/) { return FALSE; }
void CWnd::PostNcDestroy() {}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU idOrMenu, LPVOID param) {
  if (m_hWnd != nullptr) return FALSE;
  CREATESTRUCTA create{};
  create.dwExStyle = exStyle;
  create.lpszClass = className;
  create.lpszName = windowName;
  create.style = static_cast<LONG>(style);
  create.x = x;
  create.y = y;
  create.cx = width;
  create.cy = height;
  create.hwndParent = parent;
  create.hMenu = idOrMenu;
  create.hInstance = AfxGetInstanceHandle();
  create.lpCreateParams = param;
  if (!PreCreateWindow(create)) return FALSE;
  CWnd* const outer = t_pWndInit;
  t_pWndInit = this;
  HWND window = CreateWindowExA(create.dwExStyle, create.lpszClass, create.lpszName,
                                static_cast<DWORD>(create.style), create.x, create.y, create.cx, create.cy,
                                create.hwndParent, create.hMenu, create.hInstance, create.lpCreateParams);
  const bool boundEarly = t_pWndInit == nullptr;
  t_pWndInit = outer;
  if (window == nullptr) {
    // A refused window is gone; an early binding went with it.
    if (m_hWnd != nullptr) Detach();
    return FALSE;
  }
  if (!boundEarly && m_hWnd == nullptr && !SubclassWindow(window)) {
    ::DestroyWindow(window);
    return FALSE;
  }
  return TRUE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id, LPVOID param) {
  return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent != nullptr ? parent->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), param);
}

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  void* /*context*/) {
  return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}

BOOL CWnd::DestroyWindow() {
  if (m_hWnd == nullptr) return FALSE;
  HWND window = m_hWnd;
  const BOOL destroyed = ::DestroyWindow(window);
  // A window bound without its messages (Attach) is not told of its end.
  if (m_hWnd == window && IsWindow(window) == FALSE) Detach();
  return destroyed;
}

void CWnd::XxxWindowGone() {
  Detach();
  m_pfnSuper = nullptr;
  PostNcDestroy();
}

// ---------------------------------------------------------------------------
// Messages

LRESULT XxxMfcWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* object = CWnd::FromHandlePermanent(window);
  // The object being created binds at its window's first message, and only
  // then: another window of the class is not taken for it.
  if (object == nullptr && t_pWndInit != nullptr && message == WM_NCCREATE) {
    object = t_pWndInit;
    t_pWndInit = nullptr;
    object->Attach(window);
  }
  if (object == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  const SMfcCurrentMessage outer = t_currentMessage;
  t_currentMessage = {message, wParam, lParam};
  const LRESULT result = object->WindowProc(message, wParam, lParam);
  t_currentMessage = outer;
  if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(window) == object) object->XxxWindowGone();
  return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper != nullptr) return CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
  return DefWindowProc(t_currentMessage.message, t_currentMessage.wParam, t_currentMessage.lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const SXxxMfcMessageTable* table = GetMessageTable();
  UINT code = 0;
  UINT id = 0;
  HWND control = nullptr;
  UINT lookup = message;
  if (message == WM_COMMAND) {
    code = HIWORD(wParam);
    id = LOWORD(wParam);
    control = reinterpret_cast<HWND>(lParam);
  } else if (message == WM_NOTIFY) {
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header == nullptr) return FALSE;
    code = header->code;
    id = static_cast<UINT>(header->idFrom);
    control = header->hwndFrom;
  } else if (message == WM_DRAWITEM) {
    const DRAWITEMSTRUCT* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (item != nullptr && item->CtlType != ODT_MENU) control = item->hwndItem;
  } else if (message == WM_MEASUREITEM) {
    const MEASUREITEMSTRUCT* item = reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam);
    if (item != nullptr && item->CtlType != ODT_MENU) control = ::GetDlgItem(m_hWnd, static_cast<int>(item->CtlID));
  } else if (MfcIsCtlColor(message)) {
    lookup = XXX_WM_CTLCOLOR_FIRST;
    control = reinterpret_cast<HWND>(lParam);
  }
  if (const SXxxMfcMessageEntry* entry = XxxMfcFindMessageEntry(table, lookup, code, id)) {
    if (XxxCallHandler(*entry, message, wParam, lParam, result)) return TRUE;
  }
  // What the parent leaves alone goes back to the control that sent it.
  if (control != nullptr && control != m_hWnd) {
    if (CWnd* child = FromHandlePermanent(control)) return child->OnChildNotify(message, wParam, lParam, result);
  }
  return FALSE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  UINT code = 0;
  UINT lookup = message;
  if (message == WM_COMMAND) {
    code = HIWORD(wParam);
  } else if (message == WM_NOTIFY) {
    code = reinterpret_cast<const NMHDR*>(lParam)->code;
  } else if (MfcIsCtlColor(message)) {
    lookup = XXX_WM_CTLCOLOR_FIRST;
  } else if (message != WM_DRAWITEM && message != WM_MEASUREITEM) {
    return FALSE;
  }
  const SXxxMfcMessageEntry* entry = XxxMfcFindMessageEntry(GetMessageTable(), XXX_WM_REFLECT_BASE + lookup, code, 0);
  if (entry == nullptr) return FALSE;
  return XxxCallHandler(*entry, message, wParam, lParam, result);
}

BOOL CWnd::XxxCallHandler(const SXxxMfcMessageEntry& entry, UINT message, WPARAM wParam, LPARAM lParam,
                          LRESULT* result) {
  *result = 0;
  const SXxxMfcHandler& handler = entry.handler;
  const CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  if (const auto* fn = std::get_if<PFNXXXMFC_VOID>(&handler)) {
    (this->**fn)();
  } else if (const auto* fn = std::get_if<PFNXXXMFC_MESSAGE>(&handler)) {
    *result = (this->**fn)(wParam, lParam);
  } else if (const auto* fn = std::get_if<PFNXXXMFC_COMMANDRANGE>(&handler)) {
    (this->**fn)(LOWORD(wParam));
  } else if (const auto* fn = std::get_if<PFNXXXMFC_NOTIFY>(&handler)) {
    (this->**fn)(reinterpret_cast<NMHDR*>(lParam), result);
  } else if (const auto* fn = std::get_if<PFNXXXMFC_NOTIFYRANGE>(&handler)) {
    NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
    (this->**fn)(static_cast<UINT>(header->idFrom), header, result);
  } else if (const auto* fn = std::get_if<PFNXXXMFC_NOTIFYEX>(&handler)) {
    return (this->**fn)(reinterpret_cast<NMHDR*>(lParam), result);
  } else if (const auto* fn = std::get_if<PFNXXXMFC_MOUSE>(&handler)) {
    (this->**fn)(static_cast<UINT>(wParam), point);
  } else if (const auto* fn = std::get_if<PFNXXXMFC_WHEEL>(&handler)) {
    *result = (this->**fn)(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), point);
  } else if (const auto* fn = std::get_if<PFNXXXMFC_KEY>(&handler)) {
    (this->**fn)(static_cast<UINT>(wParam), LOWORD(static_cast<DWORD_PTR>(lParam)),
                 HIWORD(static_cast<DWORD_PTR>(lParam)));
  } else if (const auto* fn = std::get_if<PFNXXXMFC_TIMER>(&handler)) {
    (this->**fn)(wParam);
  } else if (const auto* fn = std::get_if<PFNXXXMFC_SIZE>(&handler)) {
    (this->**fn)(static_cast<UINT>(wParam), LOWORD(static_cast<DWORD_PTR>(lParam)),
                 HIWORD(static_cast<DWORD_PTR>(lParam)));
  } else if (const auto* fn = std::get_if<PFNXXXMFC_FOCUS>(&handler)) {
    (this->**fn)(FromHandle(reinterpret_cast<HWND>(wParam)));
  } else if (const auto* fn = std::get_if<PFNXXXMFC_UINT>(&handler)) {
    *result = static_cast<LRESULT>((this->**fn)());
  } else if (const auto* fn = std::get_if<PFNXXXMFC_SCROLL>(&handler)) {
    (this->**fn)(LOWORD(wParam), HIWORD(wParam), FromHandle(reinterpret_cast<HWND>(lParam)));
  } else if (const auto* fn = std::get_if<PFNXXXMFC_CTLCOLOR>(&handler)) {
    CDC dc;
    dc.Attach(reinterpret_cast<HDC>(wParam));
    *result = reinterpret_cast<LRESULT>(
        (this->**fn)(&dc, FromHandle(reinterpret_cast<HWND>(lParam)), message - XXX_WM_CTLCOLOR_FIRST));
    dc.Detach();
  } else if (const auto* fn = std::get_if<PFNXXXMFC_CTLCOLORREFLECT>(&handler)) {
    CDC dc;
    dc.Attach(reinterpret_cast<HDC>(wParam));
    HBRUSH brush = (this->**fn)(&dc, message - XXX_WM_CTLCOLOR_FIRST);
    dc.Detach();
    // A null brush lets the parent's answer stand.
    if (brush == nullptr) return FALSE;
    *result = reinterpret_cast<LRESULT>(brush);
  } else if (const auto* fn = std::get_if<PFNXXXMFC_DRAWITEM>(&handler)) {
    (this->**fn)(static_cast<int>(wParam), reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    *result = TRUE;
  } else if (const auto* fn = std::get_if<PFNXXXMFC_MEASUREITEM>(&handler)) {
    (this->**fn)(static_cast<int>(wParam), reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
    *result = TRUE;
  } else if (const auto* fn = std::get_if<PFNXXXMFC_DRAWITEMREFLECT>(&handler)) {
    (this->**fn)(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    *result = TRUE;
  } else if (const auto* fn = std::get_if<PFNXXXMFC_MEASUREITEMREFLECT>(&handler)) {
    (this->**fn)(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
    *result = TRUE;
  } else if (const auto* fn = std::get_if<PFNXXXMFC_ERASE>(&handler)) {
    CDC dc;
    dc.Attach(reinterpret_cast<HDC>(wParam));
    *result = (this->**fn)(&dc);
    dc.Detach();
  } else if (const auto* fn = std::get_if<PFNXXXMFC_CREATE>(&handler)) {
    *result = (this->**fn)(reinterpret_cast<CREATESTRUCTA*>(lParam));
  } else {
    return FALSE;
  }
  return TRUE;
}

BOOL XxxMfcPreTranslateMessage(MSG* message) {
  if (message == nullptr) return FALSE;
  for (HWND window = message->hwnd; window != nullptr; window = GetParent(window)) {
    if (CWnd* object = CWnd::FromHandlePermanent(window)) {
      if (object->PreTranslateMessage(message)) return TRUE;
    }
    if ((GetWindowLongA(window, GWL_STYLE) & static_cast<LONG>(WS_CHILD)) == 0) break;
  }
  return FALSE;
}

// ---------------------------------------------------------------------------
// The window's calls

CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
int CWnd::GetDlgCtrlID() const { return static_cast<int>(GetWindowLongPtrA(m_hWnd, GWLP_ID)); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return SendMessageA(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return PostMessageA(m_hWnd, message, wParam, lParam);
}
void CWnd::SetWindowText(LPCSTR text) { SetWindowTextA(m_hWnd, text); }
int CWnd::GetWindowText(LPSTR buffer, int maxCount) const { return GetWindowTextA(m_hWnd, buffer, maxCount); }
void CWnd::GetWindowText(CString& text) const {
  const int length = GetWindowTextLengthA(m_hWnd);
  char* buffer = text.GetBufferSetLength(length);
  const int copied = GetWindowTextA(m_hWnd, buffer, length + 1);
  text.ReleaseBuffer(copied);
}
int CWnd::GetWindowTextLength() const { return GetWindowTextLengthA(m_hWnd); }
void CWnd::SetFont(CFont* font, BOOL redraw) {
  SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font != nullptr ? font->GetSafeHandle() : nullptr),
               redraw);
}
CFont* CWnd::GetFont() const {
  // The font a window answers stays its owner's; the wrapper only names it.
  thread_local struct SMfcFontName : CFont {
    ~SMfcFontName() override { Detach(); }
  } font;
  font.Detach();
  HGDIOBJ handle = reinterpret_cast<HGDIOBJ>(SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
  if (handle == nullptr) return nullptr;
  font.Attach(handle);
  return &font;
}
void CWnd::SetRedraw(BOOL redraw) { SendMessageA(m_hWnd, WM_SETREDRAW, redraw, 0); }
void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }
void CWnd::InvalidateRect(const RECT* rect, BOOL erase) { ::InvalidateRect(m_hWnd, rect, erase); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) { return ::SetTimer(m_hWnd, id, elapse, proc); }
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
BOOL CWnd::ShowWindow(int showCommand) { return ::ShowWindow(m_hWnd, showCommand); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_EXSTYLE)); }
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
  const DWORD style = GetStyle();
  const DWORD changed = (style & ~remove) | add;
  if (changed == style) return FALSE;
  SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(changed));
  if (flags != 0) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | flags);
  return TRUE;
}
void CWnd::GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::GetWindowRect(RECT* rect) const { ::GetWindowRect(m_hWnd, rect); }
void CWnd::ClientToScreen(POINT* point) const { ::ClientToScreen(m_hWnd, point); }
void CWnd::ClientToScreen(RECT* rect) const { MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(rect), 2); }
void CWnd::ScreenToClient(POINT* point) const { ::ScreenToClient(m_hWnd, point); }
void CWnd::ScreenToClient(RECT* rect) const { MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(rect), 2); }
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}
void CWnd::MoveWindow(const RECT* rect, BOOL repaint) {
  MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int width, int height, UINT flags) {
  return ::SetWindowPos(m_hWnd, insertAfter != nullptr ? insertAfter->m_hWnd : nullptr, x, y, width, height, flags);
}
