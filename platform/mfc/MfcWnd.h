// Window objects bound to the record layer's windows. A permanent map (per
// thread) leads from a handle to its object: Create, Attach and
// SubclassWindow put the object there, Detach, UnsubclassWindow and the
// window's WM_NCDESTROY take it out. FromHandle gives a temporary object
// for a window without one; temporaries live until
// XxxMfcFreeTemporaryObjects (the idle point of a message loop).
//
// A bound window's messages go to WindowProc, which walks the message
// tables (OnWndMsg, MfcMessageMap.h) and passes what no entry takes to
// DefWindowProc: the procedure the window had before it was subclassed, or
// the default procedure. A WM_COMMAND, WM_NOTIFY, WM_DRAWITEM,
// WM_MEASUREITEM or WM_CTLCOLOR... that the parent's tables do not take is
// offered to the control's own object in its reflected form.
#pragma once

#include "platform/mfc/MfcApp.h"
#include "platform/mfc/MfcGdi.h"
#include "platform/mfc/MfcMessageMap.h"
#include "platform/mfc/MfcString.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Timers.h"

class CFont;

class CWnd : public CObject {
  XXX_DECLARE_RUNTIME_CLASS(CWnd)

 public:
  CWnd() = default;
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }  // NOLINT(google-explicit-constructor)

  // The handle map.
  static CWnd* FromHandle(HWND window);
  static CWnd* FromHandlePermanent(HWND window);

  // Makes the window and binds this object to it. A class from
  // AfxRegisterWndClass binds before WM_NCCREATE, so the object's tables
  // see WM_CREATE; any other class is subclassed once it exists.
  // PreCreateWindow may change the creation values first (FALSE refuses).
  virtual BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                        int height, HWND parent, HMENU idOrMenu, LPVOID param = nullptr);
  BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id, LPVOID param = nullptr);
  virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                      void* context = nullptr);
  virtual BOOL DestroyWindow();

  // Binds without taking the messages (FALSE for null, a dead window, or
  // one that has an object).
  BOOL Attach(HWND window);
  HWND Detach();
  // Binds and puts the object's procedure first; the old one is kept for
  // DefWindowProc and put back by UnsubclassWindow.
  BOOL SubclassWindow(HWND window);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();

  virtual BOOL PreCreateWindow(CREATESTRUCTA& create);
  virtual void PreSubclassWindow();
  // TRUE when the message was handled and must not be dispatched.
  virtual BOOL PreTranslateMessage(MSG* message);
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The reflected form of a parent's notification; TRUE when taken.
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // After the window is gone (its WM_NCDESTROY) and out of the map; a
  // self-deleting object deletes itself here.
  virtual void PostNcDestroy();
  // The message being handled, passed on to DefWindowProc.
  LRESULT Default();

  // The window's calls.
  CWnd* GetDlgItem(int id) const;
  int GetDlgCtrlID() const;
  CWnd* GetParent() const;
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  void SetWindowText(LPCSTR text);
  int GetWindowText(LPSTR buffer, int maxCount) const;
  void GetWindowText(CString& text) const;
  int GetWindowTextLength() const;
  void SetFont(CFont* font, BOOL redraw = TRUE);
  CFont* GetFont() const;
  void SetRedraw(BOOL redraw = TRUE);
  void Invalidate(BOOL erase = TRUE);
  void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
  void UpdateWindow();
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr);
  BOOL KillTimer(UINT_PTR id);
  CWnd* SetCapture();
  static CWnd* GetCapture();
  CWnd* SetFocus();
  static CWnd* GetFocus();
  BOOL ShowWindow(int showCommand);
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowVisible() const;
  BOOL IsWindowEnabled() const;
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  void GetClientRect(RECT* rect) const;
  void GetWindowRect(RECT* rect) const;
  void ClientToScreen(POINT* point) const;
  void ClientToScreen(RECT* rect) const;
  void ScreenToClient(POINT* point) const;
  void ScreenToClient(RECT* rect) const;
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  void MoveWindow(const RECT* rect, BOOL repaint = TRUE);
  BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int width, int height, UINT flags);

 protected:
  // The root of every class's table chain (no entries).
  static const SXxxMfcMessageTable* GetThisMessageTable();
  virtual const SXxxMfcMessageTable* GetMessageTable() const;
  friend LRESULT XxxMfcWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Runs the handler of an entry; FALSE when an extended notification
  // handler lets the message go on.
  BOOL XxxCallHandler(const SXxxMfcMessageEntry& entry, UINT message, WPARAM wParam, LPARAM lParam,
                      LRESULT* result);
  // After WM_NCDESTROY: out of the map, then PostNcDestroy.
  void XxxWindowGone();

  WNDPROC m_pfnSuper = nullptr;
};

// The procedure of every window bound to an object.
LRESULT XxxMfcWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Walks from the message's window up through its parents' permanent
// objects (stopping after the top-level window) and answers TRUE at the
// first PreTranslateMessage that does. The modal dialog loop and the
// editor's loop call it before IsDialogMessageA and dispatching.
BOOL XxxMfcPreTranslateMessage(MSG* message);

// Deletes the temporary objects FromHandle made on this thread.
void XxxMfcFreeTemporaryObjects();
// How many temporary objects this thread holds.
int XxxMfcTemporaryObjectCount();
