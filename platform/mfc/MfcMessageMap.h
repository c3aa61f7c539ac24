// Message tables of the window classes. Each class that handles messages
// has a static table of entries {message, notification code, first and
// last control id, handler} and a link to its base class's table; a
// window's OnWndMsg walks the tables from its own class down to CWnd and
// calls the first entry that matches. A handler is a member of one of a
// small fixed set of kinds, each with its own signature; the message is
// cracked into that signature's arguments (MfcWnd.cpp).
//
// A class declares its table with XXX_DECLARE_MESSAGE_TABLE() and defines
// it between XXX_BEGIN_MESSAGE_TABLE(Class, Base) and
// XXX_END_MESSAGE_TABLE() with the XXX_ON_... entries below.
#pragma once

#include <cstddef>
#include <variant>

#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32WindowClass.h"

class CWnd;
class CDC;
class CPoint;

// A notification a parent leaves alone comes back to the control that sent
// it as this message number plus the original one (WM_COMMAND, WM_NOTIFY,
// WM_DRAWITEM, WM_MEASUREITEM, WM_CTLCOLOR...).
inline constexpr UINT XXX_WM_REFLECT_BASE = 0xBC00u;
inline constexpr UINT XXX_WM_CTLCOLOR_FIRST = 0x0132u;  // WM_CTLCOLORMSGBOX
inline constexpr UINT XXX_WM_CTLCOLOR_LAST = 0x0138u;   // WM_CTLCOLORSTATIC

// The kinds of handlers, each a member of CWnd's family.
using PFNXXXMFC_VOID = void (CWnd::*)();
using PFNXXXMFC_MESSAGE = LRESULT (CWnd::*)(WPARAM, LPARAM);
using PFNXXXMFC_COMMANDRANGE = void (CWnd::*)(UINT id);
using PFNXXXMFC_NOTIFY = void (CWnd::*)(NMHDR* header, LRESULT* result);
using PFNXXXMFC_NOTIFYRANGE = void (CWnd::*)(UINT id, NMHDR* header, LRESULT* result);
using PFNXXXMFC_NOTIFYEX = BOOL (CWnd::*)(NMHDR* header, LRESULT* result);
using PFNXXXMFC_MOUSE = void (CWnd::*)(UINT flags, CPoint point);
using PFNXXXMFC_WHEEL = BOOL (CWnd::*)(UINT flags, short delta, CPoint point);
using PFNXXXMFC_KEY = void (CWnd::*)(UINT key, UINT repeat, UINT flags);
using PFNXXXMFC_TIMER = void (CWnd::*)(UINT_PTR id);
using PFNXXXMFC_SIZE = void (CWnd::*)(UINT type, int cx, int cy);
using PFNXXXMFC_FOCUS = void (CWnd::*)(CWnd* other);
using PFNXXXMFC_UINT = UINT (CWnd::*)();
using PFNXXXMFC_SCROLL = void (CWnd::*)(UINT code, UINT position, CWnd* scrollBar);
using PFNXXXMFC_CTLCOLOR = HBRUSH (CWnd::*)(CDC* dc, CWnd* control, UINT controlType);
using PFNXXXMFC_CTLCOLORREFLECT = HBRUSH (CWnd::*)(CDC* dc, UINT controlType);
using PFNXXXMFC_DRAWITEM = void (CWnd::*)(int id, DRAWITEMSTRUCT* item);
using PFNXXXMFC_MEASUREITEM = void (CWnd::*)(int id, MEASUREITEMSTRUCT* item);
using PFNXXXMFC_DRAWITEMREFLECT = void (CWnd::*)(DRAWITEMSTRUCT* item);
using PFNXXXMFC_MEASUREITEMREFLECT = void (CWnd::*)(MEASUREITEMSTRUCT* item);
using PFNXXXMFC_ERASE = BOOL (CWnd::*)(CDC* dc);
using PFNXXXMFC_CREATE = int (CWnd::*)(CREATESTRUCTA* create);

using SXxxMfcHandler =
    std::variant<std::monostate, PFNXXXMFC_VOID, PFNXXXMFC_MESSAGE, PFNXXXMFC_COMMANDRANGE, PFNXXXMFC_NOTIFY,
                 PFNXXXMFC_NOTIFYRANGE, PFNXXXMFC_NOTIFYEX, PFNXXXMFC_MOUSE, PFNXXXMFC_WHEEL, PFNXXXMFC_KEY,
                 PFNXXXMFC_TIMER, PFNXXXMFC_SIZE, PFNXXXMFC_FOCUS, PFNXXXMFC_UINT, PFNXXXMFC_SCROLL,
                 PFNXXXMFC_CTLCOLOR, PFNXXXMFC_CTLCOLORREFLECT, PFNXXXMFC_DRAWITEM, PFNXXXMFC_MEASUREITEM,
                 PFNXXXMFC_DRAWITEMREFLECT, PFNXXXMFC_MEASUREITEMREFLECT, PFNXXXMFC_ERASE, PFNXXXMFC_CREATE>;

struct SXxxMfcMessageEntry {
  UINT nMessage;
  // WM_COMMAND's notification code (0 for menus, accelerators and
  // BN_CLICKED) or WM_NOTIFY's code; 0 for other messages.
  UINT nCode;
  // The control ids the entry takes (WM_COMMAND, WM_NOTIFY); others 0.
  UINT nFirstId;
  UINT nLastId;
  SXxxMfcHandler handler;
};

struct SXxxMfcMessageTable {
  const SXxxMfcMessageTable* (*pfnGetBaseTable)();
  // Ends with an entry whose handler is empty.
  const SXxxMfcMessageEntry* pEntries;
};

// The first entry of the table chain that takes the message (ids are
// looked at for WM_COMMAND and WM_NOTIFY and their reflected forms' codes);
// null for none.
const SXxxMfcMessageEntry* XxxMfcFindMessageEntry(const SXxxMfcMessageTable* table, UINT message, UINT code,
                                                  UINT id);

#define XXX_DECLARE_MESSAGE_TABLE()                         \
 protected:                                                 \
  static const SXxxMfcMessageTable* GetThisMessageTable();  \
  const SXxxMfcMessageTable* GetMessageTable() const override; \
                                                            \
 public:

#define XXX_BEGIN_MESSAGE_TABLE(Class, Base)                                           \
  const SXxxMfcMessageTable* Class::GetMessageTable() const { return GetThisMessageTable(); } \
  const SXxxMfcMessageTable* Class::GetThisMessageTable() {                            \
    using ThisClass = Class;                                                           \
    using TheBaseClass = Base;                                                         \
    static const SXxxMfcMessageEntry entries[] = {
#define XXX_END_MESSAGE_TABLE()                                                              \
  {0, 0, 0, 0, SXxxMfcHandler{}}};                                                           \
  static const SXxxMfcMessageTable table{&TheBaseClass::GetThisMessageTable, &entries[0]}; \
  return &table;                                                                             \
  }

#define XXX_MFC_ENTRY(message, code, first, last, Kind, member) \
  {(message), static_cast<UINT>(code), static_cast<UINT>(first), static_cast<UINT>(last), \
   SXxxMfcHandler{static_cast<Kind>(member)}},

// Any message to LRESULT Handler(WPARAM, LPARAM).
#define XXX_ON_MESSAGE(message, member) XXX_MFC_ENTRY(message, 0, 0, 0, PFNXXXMFC_MESSAGE, &ThisClass::member)
// Commands: a menu item or a control's notification code.
#define XXX_ON_COMMAND(id, member) XXX_MFC_ENTRY(WM_COMMAND, 0, id, id, PFNXXXMFC_VOID, &ThisClass::member)
#define XXX_ON_COMMAND_RANGE(first, last, member) \
  XXX_MFC_ENTRY(WM_COMMAND, 0, first, last, PFNXXXMFC_COMMANDRANGE, &ThisClass::member)
#define XXX_ON_CONTROL(code, id, member) XXX_MFC_ENTRY(WM_COMMAND, code, id, id, PFNXXXMFC_VOID, &ThisClass::member)
#define XXX_ON_CONTROL_RANGE(code, first, last, member) \
  XXX_MFC_ENTRY(WM_COMMAND, code, first, last, PFNXXXMFC_COMMANDRANGE, &ThisClass::member)
#define XXX_ON_BN_CLICKED(id, member) XXX_ON_CONTROL(0, id, member)
#define XXX_ON_NOTIFY(code, id, member) XXX_MFC_ENTRY(WM_NOTIFY, code, id, id, PFNXXXMFC_NOTIFY, &ThisClass::member)
#define XXX_ON_NOTIFY_RANGE(code, first, last, member) \
  XXX_MFC_ENTRY(WM_NOTIFY, code, first, last, PFNXXXMFC_NOTIFYRANGE, &ThisClass::member)
// Reflected forms, in the control's own table.
#define XXX_ON_CONTROL_REFLECT(code, member) \
  XXX_MFC_ENTRY(XXX_WM_REFLECT_BASE + WM_COMMAND, code, 0, 0xFFFF, PFNXXXMFC_VOID, &ThisClass::member)
#define XXX_ON_NOTIFY_REFLECT(code, member) \
  XXX_MFC_ENTRY(XXX_WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0xFFFF, PFNXXXMFC_NOTIFY, &ThisClass::member)
// As above; a handler that answers FALSE lets the parent's handling go on.
#define XXX_ON_NOTIFY_REFLECT_EX(code, member) \
  XXX_MFC_ENTRY(XXX_WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0xFFFF, PFNXXXMFC_NOTIFYEX, &ThisClass::member)
#define XXX_ON_WM_DRAWITEM_REFLECT() \
  XXX_MFC_ENTRY(XXX_WM_REFLECT_BASE + WM_DRAWITEM, 0, 0, 0, PFNXXXMFC_DRAWITEMREFLECT, &ThisClass::DrawItem)
#define XXX_ON_WM_MEASUREITEM_REFLECT() \
  XXX_MFC_ENTRY(XXX_WM_REFLECT_BASE + WM_MEASUREITEM, 0, 0, 0, PFNXXXMFC_MEASUREITEMREFLECT, &ThisClass::MeasureItem)
#define XXX_ON_WM_CTLCOLOR_REFLECT() \
  XXX_MFC_ENTRY(XXX_WM_REFLECT_BASE + XXX_WM_CTLCOLOR_FIRST, 0, 0, 0, PFNXXXMFC_CTLCOLORREFLECT, &ThisClass::CtlColor)

// Window messages with their cracked handlers, named as the members are.
#define XXX_ON_WM(message, Kind, member) XXX_MFC_ENTRY(message, 0, 0, 0, Kind, &ThisClass::member)
#define XXX_ON_WM_CREATE() XXX_ON_WM(WM_CREATE, PFNXXXMFC_CREATE, OnCreate)
#define XXX_ON_WM_DESTROY() XXX_ON_WM(WM_DESTROY, PFNXXXMFC_VOID, OnDestroy)
#define XXX_ON_WM_PAINT() XXX_ON_WM(WM_PAINT, PFNXXXMFC_VOID, OnPaint)
#define XXX_ON_WM_ERASEBKGND() XXX_ON_WM(WM_ERASEBKGND, PFNXXXMFC_ERASE, OnEraseBkgnd)
#define XXX_ON_WM_SIZE() XXX_ON_WM(WM_SIZE, PFNXXXMFC_SIZE, OnSize)
#define XXX_ON_WM_TIMER() XXX_ON_WM(WM_TIMER, PFNXXXMFC_TIMER, OnTimer)
#define XXX_ON_WM_SETFOCUS() XXX_ON_WM(WM_SETFOCUS, PFNXXXMFC_FOCUS, OnSetFocus)
#define XXX_ON_WM_KILLFOCUS() XXX_ON_WM(WM_KILLFOCUS, PFNXXXMFC_FOCUS, OnKillFocus)
#define XXX_ON_WM_GETDLGCODE() XXX_ON_WM(WM_GETDLGCODE, PFNXXXMFC_UINT, OnGetDlgCode)
#define XXX_ON_WM_KEYDOWN() XXX_ON_WM(WM_KEYDOWN, PFNXXXMFC_KEY, OnKeyDown)
#define XXX_ON_WM_KEYUP() XXX_ON_WM(WM_KEYUP, PFNXXXMFC_KEY, OnKeyUp)
#define XXX_ON_WM_CHAR() XXX_ON_WM(WM_CHAR, PFNXXXMFC_KEY, OnChar)
#define XXX_ON_WM_MOUSEMOVE() XXX_ON_WM(WM_MOUSEMOVE, PFNXXXMFC_MOUSE, OnMouseMove)
#define XXX_ON_WM_LBUTTONDOWN() XXX_ON_WM(WM_LBUTTONDOWN, PFNXXXMFC_MOUSE, OnLButtonDown)
#define XXX_ON_WM_LBUTTONUP() XXX_ON_WM(WM_LBUTTONUP, PFNXXXMFC_MOUSE, OnLButtonUp)
#define XXX_ON_WM_LBUTTONDBLCLK() XXX_ON_WM(WM_LBUTTONDBLCLK, PFNXXXMFC_MOUSE, OnLButtonDblClk)
#define XXX_ON_WM_RBUTTONDOWN() XXX_ON_WM(WM_RBUTTONDOWN, PFNXXXMFC_MOUSE, OnRButtonDown)
#define XXX_ON_WM_RBUTTONUP() XXX_ON_WM(WM_RBUTTONUP, PFNXXXMFC_MOUSE, OnRButtonUp)
#define XXX_ON_WM_MOUSEWHEEL() XXX_ON_WM(WM_MOUSEWHEEL, PFNXXXMFC_WHEEL, OnMouseWheel)
#define XXX_ON_WM_HSCROLL() XXX_ON_WM(WM_HSCROLL, PFNXXXMFC_SCROLL, OnHScroll)
#define XXX_ON_WM_VSCROLL() XXX_ON_WM(WM_VSCROLL, PFNXXXMFC_SCROLL, OnVScroll)
#define XXX_ON_WM_DRAWITEM() XXX_ON_WM(WM_DRAWITEM, PFNXXXMFC_DRAWITEM, OnDrawItem)
#define XXX_ON_WM_MEASUREITEM() XXX_ON_WM(WM_MEASUREITEM, PFNXXXMFC_MEASUREITEM, OnMeasureItem)
// Every WM_CTLCOLOR... message.
#define XXX_ON_WM_CTLCOLOR()                                                                          \
  XXX_MFC_ENTRY(XXX_WM_CTLCOLOR_FIRST, 0, 0, 0, PFNXXXMFC_CTLCOLOR, &ThisClass::OnCtlColor)
