/*
 * Builds dialog windows from binary templates, runs their message handling and offers the calls
 * that work on their controls. A template's bytes are parsed into an SLayout, from which Create
 * makes the window and its controls before it sends WM_INITDIALOG. RunModal adds a message loop
 * around Create, and EndDialog ends that loop only by setting a mark that the loop reads on its
 * next pass. The record of each dialog sits in a map behind one mutex, which must be free whenever
 * a message is sent or a dialog procedure is called. The modal stack, the swallowed character, the
 * idle hook and the GetDlgItem answers belong to the calling thread.
 */
#include "platform/win32/Win32Dialogs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32SystemClasses.h"
#include "platform/win32/Win32Thread.h"
#include "platform/win32/Win32Timers.h"
#include "platform/win32/Win32Unicode.h"

namespace {
namespace dialogs {

// Templates measure in dialog units. These two fixed values turn them into pixels whatever font
// the dialog uses, so 4 units across are 6 pixels and 8 units down are 13.
constexpr int kBaseX = 6;  // pixels per 4 units across
constexpr int kBaseY = 13;  // pixels per 8 units down
// Templates that announce more controls than this are refused before room is made for them.
constexpr size_t kMaxItems = 1024;

// ---------------------------------------------------------------------------
// The template.

struct SText {
  bool present = false;
  bool ordinal = false;
  WORD number = 0;
  std::u16string text;
};

struct SItemLayout {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  WORD id = 0;
  SText cls;
  SText text;
  std::vector<BYTE> data;
};

struct SLayout {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  SText menu;
  SText cls;
  SText title;
  WORD points = 0;
  std::u16string font;
  std::vector<SItemLayout> items;
};

// Reads a template from front to back as little-endian 16-bit words. Every read checks the bytes
// that are left first and returns false when they do not suffice, so m_at does not pass m_size.
// The bytes are borrowed and must outlive the reader.
class CReader {
 public:
  CReader(const BYTE* bytes, size_t size) : m_bytes(bytes), m_size(size) {}
  bool Word(WORD* value) {
    if (m_size - m_at < 2 || m_at > m_size) return false;
    *value = static_cast<WORD>(m_bytes[m_at] | (m_bytes[m_at + 1] << 8));
    m_at += 2;
    return true;
  }
  bool Short(short* value) {
    WORD word = 0;
    if (!Word(&word)) return false;
    *value = static_cast<short>(word);
    return true;
  }
  bool Dword(DWORD* value) {
    WORD low = 0, high = 0;
    if (!Word(&low) || !Word(&high)) return false;
    *value = static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16);
    return true;
  }
  // UTF-16 code units up to their 0.
  bool String(std::u16string* text) {
    text->clear();
    // Ends at the 0 unit or fails when the data runs out before one, so a string without its end
    // is refused.
    for (;;) {
      WORD unit = 0;
      if (!Word(&unit)) return false;
      if (unit == 0) return true;
      text->push_back(static_cast<char16_t>(unit));
    }
  }
  // 0 (none), 0xFFFF and a number (when allowed), or a string.
  bool Text(SText* text, bool ordinalAllowed) {
    if (m_size - m_at < 2 || m_at > m_size) return false;
    // Looks at the first word without moving on. If it is neither 0 nor 0xFFFF it is already the
    // first character, and String has to read it again.
    const WORD first = static_cast<WORD>(m_bytes[m_at] | (m_bytes[m_at + 1] << 8));
    if (first == 0) {
      m_at += 2;
      *text = SText{};
      return true;
    }
    if (first == 0xFFFF) {
      if (!ordinalAllowed) return false;
      m_at += 2;
      text->present = true;
      text->ordinal = true;
      return Word(&text->number);
    }
    text->present = true;
    text->ordinal = false;
    return String(&text->text);
  }
  bool Bytes(size_t count, std::vector<BYTE>* data) {
    if (m_at > m_size || m_size - m_at < count) return false;
    data->assign(m_bytes + m_at, m_bytes + m_at + count);
    m_at += count;
    return true;
  }
  // To the next multiple of 4 from the start.
  bool Align() {
    // Position 18 moves to 20, while 20 stays where it is. The count runs from the start of the
    // template, not from its address in memory.
    const size_t aligned = (m_at + 3) & ~static_cast<size_t>(3);
    if (aligned > m_size) return false;
    m_at = aligned;
    return true;
  }

 private:
  const BYTE* m_bytes;
  size_t m_size;
  size_t m_at = 0;
};

// Reads the fields in the order they have in the template; each read starts where the last one
// ended, so none can be moved or left out. The fixed head takes 18 bytes, and with empty menu,
// class and title (2 bytes each) the first control starts at 24. On failure the layout may be
// partly filled and must not be used.
bool Parse(const BYTE* bytes, size_t size, SLayout* layout) {
  if (bytes == nullptr) return false;
  CReader reader(bytes, size);
  WORD count = 0;
  if (!reader.Dword(&layout->style) || !reader.Dword(&layout->exStyle) || !reader.Word(&count) ||
      !reader.Short(&layout->x) || !reader.Short(&layout->y) || !reader.Short(&layout->cx) ||
      !reader.Short(&layout->cy)) {
    return false;
  }
  if (count > kMaxItems) return false;
  if (!reader.Text(&layout->menu, true) || !reader.Text(&layout->cls, true) || !reader.Text(&layout->title, false)) {
    return false;
  }
  // The point size and font name are in the data only with DS_SETFONT. Reading them without that
  // style would take bytes of the first control for a font.
  if ((layout->style & DS_SETFONT) != 0 && (!reader.Word(&layout->points) || !reader.String(&layout->font))) return false;
  layout->items.resize(count);
  for (SItemLayout& item : layout->items) {
    WORD extra = 0;
    // Each control begins on a multiple of 4 and ends with a byte count followed by that many
    // bytes of creation data.
    if (!reader.Align() || !reader.Dword(&item.style) || !reader.Dword(&item.exStyle) || !reader.Short(&item.x) ||
        !reader.Short(&item.y) || !reader.Short(&item.cx) || !reader.Short(&item.cy) || !reader.Word(&item.id) ||
        !reader.Text(&item.cls, true) || !reader.Text(&item.text, true) || !reader.Word(&extra) ||
        !reader.Bytes(extra, &item.data)) {
      return false;
    }
    // A control without a class cannot be created, so the whole template is refused.
    if (!item.cls.present) return false;
  }
  return true;
}

// The window calls below take narrow text, so the template's UTF-16 passes through UTF-8 to
// Windows-1252.
std::string Bytes1252(const std::u16string& text) {
  return XxxUtf8ToWindows1252(XxxUtf16ToUtf8Replacing(text.data(), text.size()).c_str());
}

// Multiplies in 64 bits and rounds to the nearest whole number, halves away from zero. 7 * 6 / 4
// is 10.5: (42 + 2) / 4 gives 11, and -7 gives -11. by must be positive.
LONG MulDivRound(LONG value, LONG times, LONG by) {
  const long long product = static_cast<long long>(value) * times;
  const long long half = by / 2;
  return static_cast<LONG>(product >= 0 ? (product + half) / by : -((-product + half) / by));
}

// Converts the edges, not the width and height, so that controls that touch in the template also
// touch in pixels. With x = 1 and cx = 1 the left edge is 1.5, rounded to 2, and the right edge is
// 3, so the width is 1 pixel, although a single unit converted alone would give 2.
RECT ToPixels(short x, short y, short cx, short cy) {
  return RECT{MulDivRound(x, kBaseX, 4), MulDivRound(y, kBaseY, 8), MulDivRound(x + cx, kBaseX, 4),
              MulDivRound(y + cy, kBaseY, 8)};
}

// The class of an item's ordinal; null for one that is not known.
const char* OrdinalClass(WORD number) {
  switch (number) {
    case 0x80: return "Button";
    case 0x81: return "Edit";
    case 0x82: return "Static";
    case 0x83: return "ListBox";
    case 0x84: return "ScrollBar";
    case 0x85: return "ComboBox";
    default: return nullptr;
  }
}

// ---------------------------------------------------------------------------
// Dialog windows.

struct SDialog {
  DLGPROC proc = nullptr;
  bool modal = false;
  // Set by EndDialog. The modal loop leaves when it sees this, and Create does not show a dialog
  // that already has it.
  bool ended = false;
  INT_PTR result = 0;
  WORD defaultId = 0;  // 0: the first default push button
  HFONT font = nullptr;
  // True only for a font made in Create from the template. A font handed over later by WM_SETFONT
  // does not change this flag.
  bool ownsFont = false;
};

struct SDialogState {
  std::mutex lock;
  std::map<HWND, SDialog> dialogs;
};

SDialogState& State() {
  static auto* state = new SDialogState;  // lives until the process ends
  return *state;
}

// Runs f on the dialog's record under the lock. f must not send messages, show windows or call
// anything here that locks again, since the mutex is not recursive. The look-up adds a default
// record for a window that has none, so callers use it for windows they know to be dialogs.
template <typename F>
auto With(HWND dialog, F f) {
  SDialogState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return f(state.dialogs[dialog]);
}

bool Known(HWND dialog) {
  SDialogState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.dialogs.count(dialog) != 0;
}

// A dialog opened from within another one's loop is pushed behind it, which makes the last entry
// the one now running.
thread_local std::vector<HWND> t_Modal;  // the modal loops running, the innermost last
thread_local WPARAM t_EatChar = 0;       // the typed character of a key the dialog took

std::vector<HWND> Children(HWND dialog) { return XxxChildWindows(dialog); }

DWORD Style(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)); }

// The default button's identifier; 0 for none.
WORD DefaultId(HWND dialog) {
  // An identifier set by DM_SETDEFID wins over the buttons' own styles. The children are asked
  // after With has returned, because SendMessageA may come back to this dialog and need the lock.
  const WORD set = With(dialog, [](SDialog& d) { return d.defaultId; });
  if (set != 0) return set;
  for (HWND child : Children(dialog)) {
    if ((SendMessageA(child, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) != 0) {
      return static_cast<WORD>(GetDlgCtrlID(child));
    }
  }
  return 0;
}

// Controls that answer DLGC_HASSETSEL get their whole text selected (0 to -1), so that typing
// after a Tab replaces it.
void FocusControl(HWND control) {
  SetFocus(control);
  if ((SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) != 0) SendMessageA(control, EM_SETSEL, 0, -1);
}

// For these messages the procedure's return value is the answer itself, such as the brush for a
// WM_CTLCOLOR message. For others it only says that the message was handled, and the answer is
// taken from DWLP_MSGRESULT.
bool ReturnsDirectly(UINT message) {
  return message == WM_INITDIALOG || message == WM_GETDLGCODE || (message >= WM_CTLCOLOREDIT && message <= WM_CTLCOLORSTATIC);
}

// Window procedure of the dialog class. The program's procedure is asked first, and the defaults
// below run only when it returns 0. While CreateWindowExA is still at work the dialog's procedure
// is not yet recorded, so the messages of that time go straight to the defaults.
LRESULT DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DLGPROC proc = nullptr;
  {
    // The pointer is copied out and the lock given up before the call, because the procedure may
    // well call EndDialog or other functions that lock.
    SDialogState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    auto it = state.dialogs.find(dialog);
    if (it != state.dialogs.end()) proc = it->second.proc;
  }
  if (proc != nullptr && message != WM_NCDESTROY) {
    // Cleared first so that an answer left from an earlier message is not returned for this one. A
    // message sent to the same dialog from within the procedure clears it too, so a procedure has
    // to set its answer after such calls.
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
    const INT_PTR answer = proc(dialog, message, wParam, lParam);
    if (answer != 0) return ReturnsDirectly(message) ? answer : GetWindowLongPtrA(dialog, DWLP_MSGRESULT);
  }
  switch (message) {
    case WM_NCDESTROY: {
      // The procedure sees this last message while the record still exists. Its answer is not
      // used, so the record is removed whatever it returns.
      if (proc != nullptr) proc(dialog, message, wParam, lParam);
      HFONT owned = nullptr;
      {
        SDialogState& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        auto it = state.dialogs.find(dialog);
        if (it != state.dialogs.end()) {
          // Only a font made by Create is deleted. The handle is carried out of the block so that
          // DeleteObject runs without the lock.
          if (it->second.ownsFont) owned = it->second.font;
          state.dialogs.erase(it);
        }
      }
      if (owned != nullptr) DeleteObject(owned);
      return 0;
    }
    case WM_CLOSE:
      // Closing is turned into a press of Cancel and posted, so the procedure decides later
      // whether the dialog ends. Nothing is destroyed here.
      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
      return 0;
    case WM_ERASEBKGND: {
      RECT client{};
      GetClientRect(dialog, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_3DFACE));
      return TRUE;
    }
    case DM_GETDEFID: {
      const WORD id = DefaultId(dialog);
      // The low word is the identifier and the high word the mark that there is one; 0 means no
      // default button.
      return id != 0 ? static_cast<LRESULT>(MAKELONG(id, DC_HASDEFID)) : 0;
    }
    case DM_SETDEFID: {
      // Has to be read before the new identifier is stored, since DefaultId would return the new
      // one from then on.
      const WORD old = DefaultId(dialog);
      const auto id = static_cast<WORD>(wParam);
      With(dialog, [&](SDialog& d) { d.defaultId = id; });
      // The buttons' looks follow.
      HWND before = old != 0 ? GetDlgItem(dialog, old) : nullptr;
      HWND after = GetDlgItem(dialog, id);
      // Only a button that still answers as the default one is set back, and below only a plain
      // push button is made the default. Other kinds of control keep their style.
      if (before != nullptr && before != after && (SendMessageA(before, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) != 0) {
        SendMessageA(before, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
      }
      if (after != nullptr && (SendMessageA(after, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON) != 0) {
        SendMessageA(after, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      }
      // GetDlgItem leaves an error code when a control is not found. The request itself has
      // succeeded, so the code is cleared.
      SetLastError(0);
      return TRUE;
    }
    case WM_NEXTDLGCTL: {
      // With a nonzero low word in lParam, wParam is the control itself. Otherwise wParam is the
      // direction from the current focus: nonzero for back, 0 for forward.
      HWND target = LOWORD(static_cast<DWORD_PTR>(lParam)) != 0
                        ? reinterpret_cast<HWND>(wParam)
                        : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0 ? TRUE : FALSE);
      if (target != nullptr) FocusControl(target);
      return 0;
    }
    case WM_SETFONT: With(dialog, [&](SDialog& d) { d.font = reinterpret_cast<HFONT>(wParam); }); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(With(dialog, [](SDialog& d) { return d.font; }));
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) {
        // A focus already inside the dialog stays, so coming back to it does not throw the user to
        // the first control. Only a focus that is missing or lies elsewhere is moved to the first
        // tab stop, or to the dialog when it has none.
        HWND focus = XxxPendingFocus() != nullptr ? XxxPendingFocus() : GetFocus();
        if (focus == nullptr || (focus != dialog && !IsChild(dialog, focus))) {
          HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
          SetFocus(first != nullptr ? first : dialog);
        }
      }
      return 0;
    default: return DefWindowProcA(dialog, message, wParam, lParam);
  }
}

// Makes the dialog and its controls, hidden until the procedure has had WM_INITDIALOG. The order
// matters: window, record, fonts and controls come first, so the procedure can find its controls
// and may already call EndDialog. Returns null with an error code on failure, and a half-made
// dialog is destroyed, which also frees its record and font through WM_NCDESTROY.
HWND Create(HINSTANCE instance, const BYTE* bytes, size_t size, HWND owner, DLGPROC proc, LPARAM param, bool modal) {
  SLayout layout;
  if (!Parse(bytes, size, &layout)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (owner != nullptr && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  XxxEnsureSystemClasses();
  std::string className = "#32770";
  if (layout.cls.present) {
    // The dialog's own class must be a name; numbers are understood only for the controls.
    if (layout.cls.ordinal) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    className = Bytes1252(layout.cls.text);
  }
  const bool child = (layout.style & WS_CHILD) != 0;
  if (child && owner == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // WS_VISIBLE is held back so that the user does not see the dialog fill up. It is looked at
  // again at the end.
  const DWORD style = layout.style & ~WS_VISIBLE;
  HMENU menu = nullptr;
  // For a child window the menu argument of CreateWindowExA is an identifier, so a child dialog
  // gets no menu.
  if (layout.menu.present && !child) {
    menu = layout.menu.ordinal ? LoadMenuA(instance, MAKEINTRESOURCEA(layout.menu.number))
                               : LoadMenuA(instance, Bytes1252(layout.menu.text).c_str());
  }
  // The client area from the template, the frame around it.
  const RECT client = ToPixels(layout.x, layout.y, layout.cx, layout.cy);
  // The template gives the client area. AdjustWindowRectEx grows a rectangle at 0,0 outwards, so
  // its left and top are zero or negative, and adding them keeps the client area where the
  // template puts it.
  RECT frame{0, 0, client.right - client.left, client.bottom - client.top};
  AdjustWindowRectEx(&frame, style, menu != nullptr ? TRUE : FALSE, layout.exStyle);
  LONG left = client.left + frame.left, top = client.top + frame.top;
  // Without DS_ABSALIGN the position counts from the owner's client area. A child's position is
  // relative to its parent already.
  if (!child && owner != nullptr && (layout.style & DS_ABSALIGN) == 0) {
    POINT origin{0, 0};
    ClientToScreen(owner, &origin);
    left += origin.x;
    top += origin.y;
  }
  const LONG width = frame.right - frame.left, height = frame.bottom - frame.top;
  // Centring replaces the position worked out above. In a work area from 0 to 800, a dialog 300
  // wide starts at 250.
  if ((layout.style & DS_CENTER) != 0 && !child) {
    RECT area{};
    XxxGetDisplayWorkArea(&area);
    left = area.left + (area.right - area.left - width) / 2;
    top = area.top + (area.bottom - area.top - height) / 2;
  }
  // Every way out from here on has to switch this off again.
  XxxSetMakingDialog(true);
  HWND dialog = CreateWindowExA(layout.exStyle, className.c_str(), Bytes1252(layout.title.text).c_str(), style, left,
                                top, width, height, owner, child ? nullptr : menu, instance, nullptr);
  if (dialog == nullptr) {
    // Read before the clean-up, whose calls may change it.
    const DWORD error = GetLastError();
    XxxSetMakingDialog(false);
    // No window has taken the menu over, so it is freed here.
    if (menu != nullptr) DestroyMenu(menu);
    SetLastError(error);
    return nullptr;
  }
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  bool ownsFont = false;
  // A size of 0 or above 72 points, or an empty name, keeps the stock font, as does a font that
  // cannot be made.
  if ((layout.style & DS_SETFONT) != 0 && layout.points > 0 && layout.points <= 72 && !layout.font.empty()) {
    // A negative height asks for the height of the characters, without the internal leading of the
    // cell.
    HFONT made = CreateFontA(-MulDivRound(layout.points, XXX_GDI_LOGICAL_PIXELS, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                             Bytes1252(layout.font).c_str());
    if (made != nullptr) {
      font = made;
      ownsFont = true;
    }
  }
  {
    SDialogState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    SDialog& entry = state.dialogs[dialog];
    // A message during creation may already have made a default record through With, so it is
    // reset before it is filled.
    entry = SDialog{};
    entry.proc = proc;
    entry.modal = modal;
    entry.font = font;
    entry.ownsFont = ownsFont;
  }
  SetWindowLongPtrA(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  for (const SItemLayout& item : layout.items) {
    std::string itemClass;
    if (item.cls.ordinal) {
      const char* name = OrdinalClass(item.cls.number);
      if (name == nullptr) {
        // An unknown class number gives up the whole dialog. The error code is set after
        // DestroyWindow, which could change it.
        XxxSetMakingDialog(false);
        DestroyWindow(dialog);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      itemClass = name;
    } else {
      itemClass = Bytes1252(item.cls.text);
    }
    const std::string text = item.text.present && !item.text.ordinal ? Bytes1252(item.text.text) : std::string();
    // A number as text, such as a picture's resource, travels in the pointer itself. The string
    // above must live until the control is created.
    LPCSTR name = item.text.ordinal ? MAKEINTRESOURCEA(item.text.number) : text.c_str();
    const RECT rect = ToPixels(item.x, item.y, item.cx, item.cy);
    HWND control = CreateWindowExA(item.exStyle, itemClass.c_str(), name, item.style | WS_CHILD, rect.left, rect.top,
                                   rect.right - rect.left, rect.bottom - rect.top, dialog,
                                   reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(item.id)), instance,
                                   item.data.empty() ? nullptr : const_cast<BYTE*>(item.data.data()));
    if (control == nullptr) {
      const DWORD error = GetLastError();
      XxxSetMakingDialog(false);
      DestroyWindow(dialog);
      // A control that failed without leaving a code still gives the caller one.
      SetLastError(error != 0 ? error : ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  XxxSetMakingDialog(false);
  HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
  // The procedure gets the control that would take the focus. A nonzero answer lets it be focused
  // below; with 0 the focus stays where the procedure put it.
  const LRESULT focus = SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  // The procedure may have destroyed the dialog while it handled WM_INITDIALOG.
  if (!IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (focus != 0 && first != nullptr && IsWindow(first)) FocusControl(first);
  // A dialog that was ended during WM_INITDIALOG is not shown at all.
  if ((layout.style & WS_VISIBLE) != 0 && !With(dialog, [](SDialog& d) { return d.ended; })) {
    ShowWindow(dialog, SW_SHOWNORMAL);
  }
  return dialog;
}

// The bytes of a template the caller holds: bounded by its global block or
// resource; false when it lies in neither.
bool Bounded(const void* dialogTemplate, const BYTE** bytes, size_t* size) {
  const auto* at = static_cast<const BYTE*>(dialogTemplate);
  const BYTE* start = nullptr;
  DWORD resourceSize = 0;
  SIZE_T blockSize = 0;
  if (at == nullptr) return false;
  // Only the part from the template to the end of its block may be read: a template 20 bytes into
  // a block of 100 leaves 80.
  if (XxxGlobalBlockBounds(at, &start, &blockSize)) {
    *bytes = at;
    *size = blockSize - static_cast<size_t>(at - start);
    return true;
  }
  if (XxxResourceBounds(at, &start, &resourceSize)) {
    *bytes = at;
    *size = resourceSize - static_cast<size_t>(at - start);
    return true;
  }
  return false;
}

bool Resource(HINSTANCE instance, LPCSTR name, const BYTE** bytes, size_t* size) {
  HRSRC resource = FindResourceA(static_cast<HMODULE>(instance), name, RT_DIALOG);
  if (resource == nullptr) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
  }
  HGLOBAL data = LoadResource(static_cast<HMODULE>(instance), resource);
  *size = SizeofResource(static_cast<HMODULE>(instance), resource);
  *bytes = static_cast<const BYTE*>(LockResource(data));
  return *bytes != nullptr;
}

// One filter serves all threads, hence the atomic. The idle hook and its context below are set for
// each thread on its own.
std::atomic<PFNXXXMODALFILTER> g_pfnModalFilter{nullptr};
// The idle hook of the thread's modal loops.
thread_local PFNXXXMODALIDLEHOOK g_pfnModalIdle = nullptr;
thread_local void* g_pModalIdleContext = nullptr;

// Creates the dialog, disables the owner's top-level window and handles messages until the dialog
// is ended or gone. Returns EndDialog's result, -1 when the dialog could not be made or nothing is
// left that could end it, and 0 on WM_QUIT.
INT_PTR RunModal(HINSTANCE instance, const BYTE* bytes, size_t size, HWND owner, DLGPROC proc, LPARAM param) {
  HWND top = owner != nullptr ? GetAncestor(owner, GA_ROOT) : nullptr;
  HWND dialog = Create(instance, bytes, size, top, proc, param, true);
  if (dialog == nullptr) return -1;
  // Remembered so that a window that was disabled before stays disabled afterwards, as with a
  // dialog opened over another one.
  const bool disable = top != nullptr && IsWindowEnabled(top);
  if (disable) EnableWindow(top, FALSE);
  if (!With(dialog, [](SDialog& d) { return d.ended; })) ShowWindow(dialog, SW_SHOWNORMAL);
  t_Modal.push_back(dialog);
  INT_PTR result = -1;
  const DWORD self = GetCurrentThreadId();
  for (;;) {
    if (!IsWindow(dialog)) break;
    bool ended = false;
    {
      // The mark and the result are read together under the lock, so they belong to the same
      // EndDialog.
      SDialogState& state = State();
      std::lock_guard<std::mutex> guard(state.lock);
      const SDialog& entry = state.dialogs[dialog];
      ended = entry.ended;
      result = entry.result;
    }
    if (ended) break;
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // Posted again because this loop has taken it out of the queue, and the program's outer
        // loop still has to see it.
        PostQuitMessage(static_cast<int>(msg.wParam));
        result = 0;
        break;
      }
      const PFNXXXMODALFILTER filter = g_pfnModalFilter.load();
      // A message the filter accepts is finished; the dialog does not get it.
      if (filter != nullptr && filter(&msg)) continue;
      if (!IsDialogMessageA(dialog, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      continue;
    }
    if (g_pfnModalIdle != nullptr) {
      // The queue is empty: the program's idle work runs as its own loop
      // would run it, then the queue is looked at again.
      g_pfnModalIdle(g_pModalIdleContext);
      // The pause keeps an empty queue from using up a processor.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    // Without an idle hook, waiting makes sense only while a pump hook or a running timer can
    // still bring messages. Timers on a headless clock do not count, since sleeping here would not
    // move that clock.
    if (XxxPumpHookIsSet() || (XxxThreadHasTimers(self) && !XxxHeadlessClockIsSet())) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    // Nothing that could end the dialog is left.
    result = -1;
    SetLastError(ERROR_TIMEOUT);
    break;
  }
  // Removed by value, so it does not depend on being the last entry.
  t_Modal.erase(std::remove(t_Modal.begin(), t_Modal.end(), dialog), t_Modal.end());
  const DWORD error = GetLastError();
  // The owner is enabled before the dialog disappears, so that it can take the activation back.
  if (disable && IsWindow(top)) EnableWindow(top, TRUE);
  if (IsWindow(dialog)) {
    ShowWindow(dialog, SW_HIDE);
    if (top != nullptr && IsWindow(top)) SetActiveWindow(top);
    DestroyWindow(dialog);
  }
  // The clean-up calls may have changed the code that explains the -1.
  if (result == -1) SetLastError(error);
  return result;
}

}  // namespace dialogs
}  // namespace

LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return dialogs::DialogProc(dialog, message, wParam, lParam);
}

HWND XxxCreateDialogFromBytes(HINSTANCE instance, const BYTE* bytes, std::size_t size, HWND owner, DLGPROC proc,
                              LPARAM param) {
  return dialogs::Create(instance, bytes, size, owner, proc, param, false);
}

HWND CreateDialogIndirectParamA(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND owner, DLGPROC proc,
                                LPARAM param) {
  const BYTE* bytes = nullptr;
  size_t size = 0;
  // The caller passes no length, so the size comes from the memory the template lies in. A
  // template in other memory, such as a local array, is refused.
  if (!dialogs::Bounded(dialogTemplate, &bytes, &size)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return dialogs::Create(instance, bytes, size, owner, proc, param, false);
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  const BYTE* bytes = nullptr;
  size_t size = 0;
  if (!dialogs::Resource(instance, name, &bytes, &size)) return nullptr;
  return dialogs::Create(instance, bytes, size, owner, proc, param, false);
}

void XxxSetModalMessageFilter(PFNXXXMODALFILTER filter) { dialogs::g_pfnModalFilter.store(filter); }

void XxxSetModalIdleHook(PFNXXXMODALIDLEHOOK hook, void* context) {
  dialogs::g_pfnModalIdle = hook;
  // A cleared hook also forgets its context, so no old pointer stays behind.
  dialogs::g_pModalIdleContext = hook != nullptr ? context : nullptr;
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND owner, DLGPROC proc,
                                LPARAM param) {
  const BYTE* bytes = nullptr;
  size_t size = 0;
  if (!dialogs::Bounded(dialogTemplate, &bytes, &size)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  return dialogs::RunModal(instance, bytes, size, owner, proc, param);
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  const BYTE* bytes = nullptr;
  size_t size = 0;
  if (!dialogs::Resource(instance, name, &bytes, &size)) return -1;
  return dialogs::RunModal(instance, bytes, size, owner, proc, param);
}

// Only marks the dialog and stores the result, so it can be called from within the dialog's own
// procedure. A modal dialog is then hidden and destroyed by RunModal; a modeless one is hidden
// here, and destroying it is left to the program.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  if (!IsWindow(dialog) || !dialogs::Known(dialog)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const bool modal = dialogs::With(dialog, [&](dialogs::SDialog& d) {
    d.ended = true;
    d.result = result;
    return d.modal;
  });
  if (!modal) ShowWindow(dialog, SW_HIDE);
  return TRUE;
}

// Returns FALSE only when the message is not for this dialog or a window inside it. In the other
// cases the message has been handled or dispatched here, so the caller must not dispatch it again.
BOOL IsDialogMessageA(HWND dialog, MSG* message) {
  if (message == nullptr || !IsWindow(dialog) || !IsWindow(message->hwnd) ||
      (message->hwnd != dialog && !IsChild(dialog, message->hwnd))) {
    return FALSE;
  }
  if (message->message == WM_KEYDOWN) {
    // Each new key press forgets the character of the one before, so a character that never came
    // cannot swallow a later one.
    dialogs::t_EatChar = 0;
    // The control that has the key is asked what it wants for itself; a control that wants all
    // keys gets Tab, Enter and Escape.
    const LRESULT code = SendMessageA(message->hwnd, WM_GETDLGCODE, message->wParam, reinterpret_cast<LPARAM>(message));
    switch (message->wParam) {
      case VK_TAB:
        if ((code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) == 0) {
          HWND focus = GetFocus();
          // A focus outside the dialog counts as none, and Tab then starts at the first stop, or
          // at the last with Shift.
          if (focus != nullptr && focus != dialog && !IsChild(dialog, focus)) focus = nullptr;
          HWND next = GetNextDlgTabItem(dialog, focus, (GetKeyState(VK_SHIFT) & 0x8000) != 0 ? TRUE : FALSE);
          if (next != nullptr) dialogs::FocusControl(next);
          dialogs::t_EatChar = 9;
          return TRUE;
        }
        break;
      case VK_RETURN:
        if ((code & DLGC_WANTALLKEYS) == 0) {
          dialogs::t_EatChar = 13;
          // Enter on a push button presses that button and not the default one. A disabled button
          // is passed over and the default is looked up below.
          if ((code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0 && IsWindowEnabled(message->hwnd)) {
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(message->hwnd)), BN_CLICKED),
                         reinterpret_cast<LPARAM>(message->hwnd));
            return TRUE;
          }
          const LRESULT found = SendMessageA(dialog, DM_GETDEFID, 0, 0);
          // Without a default button the command is IDOK, and it is sent even if no such control
          // exists. A default button that exists but is disabled gets no command, yet the key
          // still counts as used.
          const WORD id = HIWORD(static_cast<DWORD_PTR>(found)) == DC_HASDEFID ? LOWORD(static_cast<DWORD_PTR>(found)) : IDOK;
          HWND button = GetDlgItem(dialog, id);
          if (button == nullptr || IsWindowEnabled(button)) {
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
          }
          return TRUE;
        }
        break;
      case VK_ESCAPE:
        if ((code & DLGC_WANTALLKEYS) == 0) {
          dialogs::t_EatChar = 27;
          HWND button = GetDlgItem(dialog, IDCANCEL);
          // Sent whether or not there is a Cancel button; without one lParam is null.
          SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(button));
          return TRUE;
        }
        break;
      default: break;
    }
  } else if (message->message == WM_CHAR && dialogs::t_EatChar != 0) {
    // The first character after the key clears the mark whether it matches or not, and only a
    // matching one is swallowed.
    const bool eat = message->wParam == dialogs::t_EatChar;
    dialogs::t_EatChar = 0;
    if (eat) return TRUE;
  }
  TranslateMessage(message);
  DispatchMessageA(message);
  return TRUE;
}

// Collects the visible, enabled children with WS_TABSTOP in window order and steps through them in
// a ring. Visibility is read from the child's own style, so this also works while the dialog is
// still hidden. With a single stop that has the focus, the answer is that same control.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  if (!IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::vector<HWND> stops;
  for (HWND child : dialogs::Children(dialog)) {
    const DWORD style = dialogs::Style(child);
    if ((style & WS_TABSTOP) != 0 && (style & WS_VISIBLE) != 0 && IsWindowEnabled(child)) stops.push_back(child);
  }
  if (stops.empty()) return nullptr;
  auto it = std::find(stops.begin(), stops.end(), control);
  if (it == stops.end()) return previous ? stops.back() : stops.front();
  const size_t at = static_cast<size_t>(it - stops.begin());
  // Adding the size before taking 1 away keeps the unsigned index from wrapping. With 3 stops,
  // going back from 0 gives (0 + 3 - 1) % 3 = 2.
  return previous ? stops[(at + stops.size() - 1) % stops.size()] : stops[(at + 1) % stops.size()];
}

namespace {

// The answers of the thread's recent look-ups, each kept while the window
// lists stay as they were (XxxWindowListsVersion): the palettes look the
// same few controls up on every notice.
struct SDlgItemAnswer {
  std::uint64_t version = 0;  // 0: none kept
  HWND dialog = nullptr;
  int id = 0;
  HWND found = nullptr;
  bool setsError = false;  // the walk left an error code behind
  DWORD error = 0;
};
// Look-ups that fall on the same place replace each other, which costs only another walk.
constexpr std::size_t kDlgItemAnswers = 512;
thread_local SDlgItemAnswer t_DlgItemAnswers[kDlgItemAnswers];

// An error code no call of the walk sets: tells whether it set one.
constexpr DWORD kNoErrorSet = 0xFFFFFFFEu;

}  // namespace

// Finds a child by its identifier, from the kept answers where possible. A kept answer also
// repeats the error code of its walk, so the caller cannot tell the two ways apart.
HWND GetDlgItem(HWND dialog, int id) {
  if (!IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const std::uint64_t version = XxxWindowListsVersion();
  const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(dialog);
  SDlgItemAnswer& answer =
      t_DlgItemAnswers[((key >> 2) * 31u + static_cast<std::uintptr_t>(static_cast<unsigned>(id))) % kDlgItemAnswers];
  if (answer.version == version && answer.dialog == dialog && answer.id == id) {
    if (answer.setsError) SetLastError(answer.error);
    return answer.found;
  }
  // The first child in Z order with the identifier, as the walk leaves the
  // error code (a child of no class answers its identifier with one).
  const DWORD before = GetLastError();
  SetLastError(kNoErrorSet);
  HWND found = nullptr;
  for (HWND child : dialogs::Children(dialog)) {
    if (GetWindowLongPtrA(child, GWLP_ID) == id) {
      found = child;
      break;
    }
  }
  if (found == nullptr) SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  const DWORD left = GetLastError();
  answer.setsError = left != kNoErrorSet;
  answer.error = left;
  // The walk set no code, so the caller's own is put back in place of the marker.
  if (!answer.setsError) SetLastError(before);
  answer.version = version;
  answer.dialog = dialog;
  answer.id = id;
  answer.found = found;
  return found;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND control = GetDlgItem(dialog, id);
  return control != nullptr ? SetWindowTextA(control, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) {
    if (buffer != nullptr && size > 0) buffer[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextA(control, buffer, size));
}

// The same bits read in two ways: 0xFFFFFFFF is written as -1 when signed and as 4294967295 when
// not.
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  const std::string text = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
  return SetDlgItemTextA(dialog, id, text.c_str());
}

// Accepts leading blanks, a minus sign when isSigned, and then digits up to the end of the text. 0
// is also the answer on failure, so only translated tells a real 0 from text that is no number.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated != nullptr) *translated = FALSE;
  char text[64] = "";
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) return 0;
  // A text that would not fit is refused whole, since a cut one could be read as a different
  // number.
  if (GetWindowTextLengthA(control) >= static_cast<int>(sizeof text)) return 0;
  GetWindowTextA(control, text, sizeof text);
  const char* at = text;
  while (*at == ' ') ++at;
  bool negative = false;
  if (*at == '-' && isSigned) {
    negative = true;
    ++at;
  }
  if (*at < '0' || *at > '9') return 0;
  unsigned long long value = 0;
  for (; *at >= '0' && *at <= '9'; ++at) {
    value = value * 10 + static_cast<unsigned>(*at - '0');
    // Checked after each digit, so value cannot overflow its 64 bits however long the text is.
    if (value > 0xFFFFFFFFull) return 0;
  }
  if (*at != '\0') return 0;
  // The negative range reaches one further: 2147483648 is accepted only with a minus sign.
  if (isSigned && value > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return 0;
  if (translated != nullptr) *translated = TRUE;
  // Subtracting from 0u gives the two's complement bits without signed overflow; -12 becomes
  // 0xFFFFFFF4.
  return negative ? static_cast<UINT>(0u - static_cast<UINT>(value)) : static_cast<UINT>(value);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) return FALSE;
  SendMessageA(control, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  return control != nullptr ? static_cast<UINT>(SendMessageA(control, BM_GETCHECK, 0, 0)) : 0;
}

// Goes through the identifiers from first to last, both included, and skips those without a
// control. If check lies outside that range, all the buttons found are cleared.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  if (!IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  for (int id = first; id <= last; ++id) {
    HWND control = GetDlgItem(dialog, id);
    if (control != nullptr) SendMessageA(control, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND control = GetDlgItem(dialog, id);
  return control != nullptr ? SendMessageA(control, message, wParam, lParam) : 0;
}

// Converts the four edges in place, just as Create does for its controls: {4, 8, 8, 16} becomes
// {6, 13, 12, 26}.
BOOL MapDialogRect(HWND dialog, RECT* rect) {
  if (rect == nullptr || !IsWindow(dialog)) {
    SetLastError(rect == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *rect = RECT{dialogs::MulDivRound(rect->left, dialogs::kBaseX, 4), dialogs::MulDivRound(rect->top, dialogs::kBaseY, 8),
               dialogs::MulDivRound(rect->right, dialogs::kBaseX, 4),
               dialogs::MulDivRound(rect->bottom, dialogs::kBaseY, 8)};
  return TRUE;
}

LONG GetDialogBaseUnits() { return static_cast<LONG>(MAKELONG(dialogs::kBaseX, dialogs::kBaseY)); }

// The window is checked as well as the record, so a handle that is no longer a window gives false.
bool XxxIsDialogWindow(HWND window) { return IsWindow(window) && dialogs::Known(window); }

HWND XxxRunningModalDialog() { return dialogs::t_Modal.empty() ? nullptr : dialogs::t_Modal.back(); }

void XxxRegisterDialogClass() {
  WNDCLASSA cls{};
  cls.style = CS_DBLCLKS | CS_SAVEBITS;
  cls.lpfnWndProc = dialogs::DialogProc;
  // Room for the DWLP_ values that DialogProc and Create store in the window.
  cls.cbWndExtra = DLGWINDOWEXTRA;
  cls.lpszClassName = "#32770";
  cls.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  XxxRegisterRecordClass(&cls);
}
