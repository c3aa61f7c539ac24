/*
 * Keeps a process-wide table of window classes and of the extra state of their windows, and builds
 * the Win32 class, window, text and message calls on it. Registering files a class under its
 * lower-case name and its atom; creating a window copies the class's procedure into the window's
 * record and sends WM_NCCREATE and WM_CREATE. Messages reach ClassWindowProc, which looks the
 * procedure up for each one, and WM_NCDESTROY drops the record. The table's mutex is not
 * recursive, so it is released before window procedures, title updates and record change notices
 * run.
 */
#include "platform/win32/Win32WindowClass.h"

#include "platform/win32/Win32OutsideWindows.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Hooks.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32ScrollBar.h"
#include "platform/win32/Win32SdlEvents.h"
#include "platform/win32/Win32SystemClasses.h"
#include "platform/win32/Win32Thread.h"
#include "platform/win32/Win32Unicode.h"

namespace {

// Owned by SClassTable::byName, while byAtom holds a bare pointer to the same object, so a class
// must enter and leave both maps together.
struct SWindowClass {
  ATOM atom = 0;
  std::string name;       // as registered, UTF-8
  std::u16string wide;    // the same name in UTF-16
  UINT style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  // The icon, cursor and brush are kept as the handles given; nothing here destroys them.
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  LPCSTR menuName = nullptr;  // a resource number (or a name, copied below)
  std::string menuText;
  // Between 0 and kMaxWindowExtra, which Register checks before the class is stored.
  int windowExtra = 0;
  bool record = false;  // one of the record layer's own classes
  // Raised by Create and lowered when WM_NCDESTROY passes through ClassWindowProc; Unregister
  // refuses while it is above 0.
  int windows = 0;  // live windows of the class
};

// What a window carries beyond its headless record.
struct SWindowExtra {
  ATOM atom = 0;  // its class; 0 for a window not made from a class
  // Starts as a copy of the class's procedure. SetLong replaces it for this window alone, and a
  // later change to the class does not reach it.
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  // For a child, the control number passed as Create's menu argument; otherwise 0 until SetLong
  // stores one.
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  bool unicode = false;
  // In a bytes window SetText and SetNarrowText write this together with narrow, so that wide and
  // narrow readers see the same text.
  std::u16string text;
  bool bytes = false;     // a record-layer window: the text is kept as bytes
  std::string narrow;     // the text of such a window
  std::vector<BYTE> extra;  // the class's window extra bytes
  HICON bigIcon = nullptr;
  HICON smallIcon = nullptr;
};

// Kept per thread, so that setting it on one thread does not turn windows made meanwhile on
// another into record windows. Create reads it on entry.
thread_local bool t_bMakingDialog = false;

constexpr int kMaxWindowExtra = 1024;

// The lock guards the other members. FindClass, Extra and ClassOf expect it to be held already,
// while Refused takes it itself.
struct SClassTable {
  std::mutex lock;
  std::map<std::string, std::unique_ptr<SWindowClass>> byName;  // lower-case name
  std::map<ATOM, SWindowClass*> byAtom;
  std::unordered_map<HWND, SWindowExtra> windows;
  // Atoms handed out lie between 0xC000 and 0xFFFF, so 0 is free to mean "no class".
  ATOM nextAtom = 0xC000;
  // While this is set, Create and Register (except for record classes) fail with refusal as the
  // last error.
  bool refuse = false;
  DWORD refusal = 0;
};

// The local static is initialised once even if threads race to the first call. As the table is not
// deleted, code running in static destructors can still use it.
SClassTable& Classes() {
  static auto* table = new SClassTable;  // lives until the process ends
  return *table;
}

// Folds A to Z only, whatever the locale, and leaves the bytes of longer UTF-8 characters alone:
// "Edit" and "EDIT" share the key "edit".
std::string ClassNameKey(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// A pointer value below 0x10000 is a number in a pointer's place, so this must be asked before the
// pointer is read. Null passes as well, which is why callers that tell the two apart test for null
// first.
bool IsAtom(const void* name) { return reinterpret_cast<std::uintptr_t>(name) < 0x10000u; }

ATOM AtomOf(const void* name) { return static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name)); }

// The class a name (or atom) stands for; the table must be locked.
SWindowClass* FindClass(SClassTable& table, const void* name, bool wide) {
  if (name == nullptr) return nullptr;
  if (IsAtom(name)) {
    auto it = table.byAtom.find(AtomOf(name));
    return it != table.byAtom.end() ? it->second : nullptr;
  }
  // Both encodings end in the same UTF-8 key, so a class registered through the narrow call is
  // found by the wide one and the other way round.
  const std::string key = ClassNameKey(wide ? XxxUtf16ToUtf8Replacing(static_cast<const char16_t*>(name))
                                     : std::string(static_cast<const char*>(name)));
  auto it = table.byName.find(key);
  return it != table.byName.end() ? it->second.get() : nullptr;
}

// The extra record of a live window, made on first use; null (with
// ERROR_INVALID_HANDLE) for no window. The table must be locked.
SWindowExtra* Extra(SClassTable& table, HWND window) {
  auto it = table.windows.find(window);
  if (!IsWindow(window)) {
    if (it != table.windows.end()) table.windows.erase(it);
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A live window without a record gets an empty one here, with atom 0, for which GetLong and
  // SetLong refuse the class fields. The pointer may be used only while the lock is held, since
  // another thread can erase the record afterwards.
  return &table.windows[window];
}

// Locks the table itself, so it must be called before the caller takes the lock.
bool Refused(SClassTable& table) {
  std::lock_guard<std::mutex> guard(table.lock);
  if (!table.refuse) return false;
  SetLastError(table.refusal);
  return true;
}

// Every class window's messages arrive here and go to its procedure.
LRESULT ClassWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  SClassTable& table = Classes();
  WNDPROC proc = nullptr;
  {
    // The procedure is copied out and the lock released before the call, because a window
    // procedure may well create windows or set texts, and those calls lock the table again.
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.windows.find(window);
    if (it != table.windows.end()) proc = it->second.proc;
  }
  const LRESULT result = proc != nullptr ? proc(window, message, wParam, lParam) : 0;
  // The record goes only after the procedure has handled its last message, so it can still read
  // its user data and extra bytes there. It is looked up afresh, because the table may have
  // changed while it was unlocked.
  if (message == WM_NCDESTROY) {
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.windows.find(window);
    if (it != table.windows.end()) {
      auto cls = table.byAtom.find(it->second.atom);
      if (cls != table.byAtom.end() && cls->second->windows > 0) --cls->second->windows;
      table.windows.erase(it);
      XxxNoteWindowListsChanged();
    }
  }
  return result;
}

// Exactly one of narrow and wide is given, and the other is null. A record class is registered
// even while the table refuses others. Returns the new atom, or 0 with the last error set.
ATOM Register(const WNDCLASSA* narrow, const WNDCLASSW* wide, bool record = false) {
  SClassTable& table = Classes();
  if (!record && Refused(table)) return 0;
  const UINT style = narrow != nullptr ? narrow->style : wide->style;
  const WNDPROC proc = narrow != nullptr ? narrow->lpfnWndProc : wide->lpfnWndProc;
  const void* rawName = narrow != nullptr ? static_cast<const void*>(narrow->lpszClassName)
                                          : static_cast<const void*>(wide->lpszClassName);
  // Comes before the names are copied, because an atom in place of a name is not an address that
  // can be read.
  if (proc == nullptr || rawName == nullptr || IsAtom(rawName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto cls = std::make_unique<SWindowClass>();
  if (narrow != nullptr) {
    cls->name = narrow->lpszClassName;
    cls->wide = XxxUtf8ToUtf16Replacing(narrow->lpszClassName);
    cls->instance = narrow->hInstance;
    cls->icon = narrow->hIcon;
    cls->cursor = narrow->hCursor;
    cls->background = narrow->hbrBackground;
  } else {
    cls->wide = wide->lpszClassName;
    cls->name = XxxUtf16ToUtf8Replacing(wide->lpszClassName);
    cls->instance = wide->hInstance;
    cls->icon = wide->hIcon;
    cls->cursor = wide->hCursor;
    cls->background = wide->hbrBackground;
  }
  const int windowExtra = narrow != nullptr ? narrow->cbWndExtra : wide->cbWndExtra;
  if (cls->name.empty() || windowExtra < 0 || windowExtra > kMaxWindowExtra) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A menu given by name is copied, so the caller's string need not outlive the call; a number is
  // kept as it is. At most one of menuName and menuText is therefore set, and Create tries the
  // number first.
  if (narrow != nullptr && narrow->lpszMenuName != nullptr) {
    if (IsAtom(narrow->lpszMenuName)) {
      cls->menuName = narrow->lpszMenuName;
    } else {
      cls->menuText = narrow->lpszMenuName;
    }
  }
  cls->windowExtra = windowExtra;
  cls->record = record;
  cls->style = style;
  cls->proc = proc;
  // The test for the name, the choice of the atom and both insertions happen under one lock, so
  // two threads cannot register the same name or get the same atom.
  std::lock_guard<std::mutex> guard(table.lock);
  const std::string key = ClassNameKey(cls->name);
  if (table.byName.count(key) != 0) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  // Steps over atoms still in use. After 0xFFFF the 16-bit counter wraps to 0, and the second
  // condition carries it back up to 0xC000.
  while (table.byAtom.count(table.nextAtom) != 0 || table.nextAtom < 0xC000) {
    table.nextAtom = static_cast<ATOM>(table.nextAtom + 1);
  }
  cls->atom = table.nextAtom;
  table.nextAtom = static_cast<ATOM>(table.nextAtom + 1);
  const ATOM atom = cls->atom;
  // The bare pointer has to be taken before the move empties cls. The object itself does not move,
  // so the pointer stays good until Unregister.
  table.byAtom[atom] = cls.get();
  table.byName[key] = std::move(cls);
  return atom;
}

BOOL Unregister(const void* name, bool wide) {
  SClassTable& table = Classes();
  std::lock_guard<std::mutex> guard(table.lock);
  SWindowClass* cls = FindClass(table, name, wide);
  if (cls == nullptr) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // Windows destroyed without their procedure being told still count:
  // drop them first.
  for (auto it = table.windows.begin(); it != table.windows.end();) {
    if (it->second.atom == cls->atom && !IsWindow(it->first)) {
      --cls->windows;
      // erase gives the next position, which is why the loop header does not step forward itself.
      it = table.windows.erase(it);
    } else {
      ++it;
    }
  }
  if (cls->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  // The atom goes first: erasing the name entry deletes the class, and cls must not be read after
  // that.
  table.byAtom.erase(cls->atom);
  table.byName.erase(ClassNameKey(cls->name));
  return TRUE;
}

// Hands the title to the SDL window that shows the record, if any.
void ShowTitle(HWND window, const std::u16string& text) {
  // Id 0 stands for a record that no SDL window shows. SDL is asked for the window only while its
  // video part is running, so texts can also be set without a display.
  const unsigned id = XxxAttachedSdlWindowId(window);
  if (id == 0 || SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  if (SDL_Window* sdl = SDL_GetWindowFromID(id)) {
    SDL_SetWindowTitle(sdl, XxxUtf16ToUtf8Replacing(text.data(), text.size()).c_str());
  }
}

// The Windows-1252 bytes of a record window's text, and back.
std::u16string Utf16OfBytes(const std::string& bytes) {
  // The bytes pass through as a C string, so the text ends at the first zero byte.
  return XxxUtf8ToUtf16Replacing(XxxWindows1252ToUtf8(bytes.c_str()).c_str());
}

BOOL SetText(HWND window, std::u16string text) {
  SClassTable& table = Classes();
  {
    std::lock_guard<std::mutex> guard(table.lock);
    SWindowExtra* extra = Extra(table, window);
    if (extra == nullptr) return FALSE;
    // A record window keeps only what Windows-1252 can hold. The text is read back from the stored
    // bytes, so that the title and the wide text show what narrow really contains.
    if (extra->bytes) {
      extra->narrow = XxxUtf8ToWindows1252(XxxUtf16ToUtf8Replacing(text.data(), text.size()).c_str());
      text = Utf16OfBytes(extra->narrow);
    }
    extra->text = text;
  }
  ShowTitle(window, text);
  XxxNotifyRecordChange(window, EXxxRecordChange::Text);
  return TRUE;
}

// A narrow text: bytes for a record window, UTF-8 for the others.
BOOL SetNarrowText(HWND window, LPCSTR text) {
  // Ends with the same title and change steps as SetText, but stores a record window's bytes
  // exactly as given. A null text counts as empty for both kinds of window.
  SClassTable& table = Classes();
  std::u16string wide;
  {
    std::lock_guard<std::mutex> guard(table.lock);
    SWindowExtra* extra = Extra(table, window);
    if (extra == nullptr) return FALSE;
    if (extra->bytes) {
      extra->narrow = text != nullptr ? text : "";
      extra->text = Utf16OfBytes(extra->narrow);
    } else {
      extra->text = XxxUtf8ToUtf16Replacing(text);
    }
    wide = extra->text;
  }
  ShowTitle(window, wide);
  XxxNotifyRecordChange(window, EXxxRecordChange::Text);
  return TRUE;
}

// Hands out a copy, so the caller keeps no reference into the table after the lock is gone. False
// means that the window does not exist.
bool GetText(HWND window, std::u16string* text) {
  SClassTable& table = Classes();
  std::lock_guard<std::mutex> guard(table.lock);
  SWindowExtra* extra = Extra(table, window);
  if (extra == nullptr) return false;
  *text = extra->text;
  return true;
}

// The narrow text (bytes for a record window, UTF-8 otherwise).
bool GetNarrowText(HWND window, std::string* text) {
  SClassTable& table = Classes();
  std::lock_guard<std::mutex> guard(table.lock);
  SWindowExtra* extra = Extra(table, window);
  if (extra == nullptr) return false;
  *text = extra->bytes ? extra->narrow : XxxUtf16ToUtf8Replacing(extra->text.data(), extra->text.size());
  return true;
}

// Looks with find rather than Extra, so that asking neither makes a record nor changes the last
// error.
bool IsBytesWindow(HWND window) {
  SClassTable& table = Classes();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.windows.find(window);
  return it != table.windows.end() && it->second.bytes;
}

// The common body of CreateWindowExA and CreateWindowExW; Char selects how the texts are read and
// which CREATESTRUCT is sent. The window's record must be in the table before the first message,
// since ClassWindowProc finds the procedure there and would otherwise answer 0.
template <typename Char>
HWND Create(DWORD exStyle, const Char* className, const Char* windowName, DWORD style, int x, int y, int width,
            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  constexpr bool wide = sizeof(Char) == 2;
  SClassTable& table = Classes();
  if (Refused(table)) return nullptr;
  // Runs before the lookup, so that classes it registers can be found, and outside the lock,
  // because registering takes it.
  XxxEnsureSystemClasses();
  WNDPROC classProc = nullptr;
  ATOM atom = 0;
  int windowExtra = 0;
  bool record = t_bMakingDialog;
  HMENU classMenu = nullptr;
  LPCSTR menuName = nullptr;
  std::string menuText;
  {
    // What is needed later is copied out, because the lock cannot be held while the window is made
    // and its messages are sent.
    std::lock_guard<std::mutex> guard(table.lock);
    SWindowClass* cls = FindClass(table, className, wide);
    if (cls == nullptr) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    classProc = cls->proc;
    atom = cls->atom;
    windowExtra = cls->windowExtra;
    record = record || cls->record;
    menuName = cls->menuName;
    menuText = cls->menuText;
  }
  const bool child = (style & WS_CHILD) != 0;
  if (parent != nullptr && !IsWindow(parent)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // There is no default placement: CW_USEDEFAULT becomes 0. Negative sizes also become 0, so the
  // rectangle is never turned inside out; x 10 and width -5 give left 10 and right 10.
  if (x == CW_USEDEFAULT) x = 0;
  if (y == CW_USEDEFAULT) y = 0;
  if (width == CW_USEDEFAULT || width < 0) width = 0;
  if (height == CW_USEDEFAULT || height < 0) height = 0;
  const RECT rect{x, y, x + width, y + height};
  // Only a WS_CHILD window gets parent as its parent. For others the same argument names the
  // owner, which is set separately below.
  HWND window = XxxCreateHeadlessWindow(child ? parent : nullptr, style, exStyle, rect, ClassWindowProc);
  if (window == nullptr) return nullptr;
  if (!child && parent != nullptr) XxxSetWindowOwner(window, parent);
  std::u16string text;
  std::string narrow;
  if constexpr (wide) {
    const char16_t* name = windowName != nullptr && IsAtom(windowName) ? u"" : windowName;
    // The trip through UTF-8 turns unpaired surrogates into U+FFFD, as SetWindowTextW does for
    // later texts.
    text = XxxUtf8ToUtf16Replacing(XxxUtf16ToUtf8Replacing(name).c_str());
    if (record) narrow = XxxUtf8ToWindows1252(XxxUtf16ToUtf8Replacing(name).c_str());
  } else {
    // A text given as a resource number (0xFFFF and the number) is no text.
    const bool number = windowName != nullptr && IsAtom(windowName);
    text = number ? std::u16string() : XxxUtf8ToUtf16Replacing(windowName);
    if (record) {
      // A control's text given as a resource number (0xFFFF and the number)
      // is no text.
      narrow = windowName != nullptr && !IsAtom(windowName) ? windowName : "";
      // Replaces the UTF-8 reading above, since a record window's bytes are Windows-1252: the
      // single byte E9 is a letter here but malformed as UTF-8.
      text = Utf16OfBytes(narrow);
    }
  }
  {
    std::lock_guard<std::mutex> guard(table.lock);
    SWindowExtra& extra = table.windows[window];
    // Starts from an empty record, so nothing stored earlier under the same handle value, such as
    // user data or icons, carries over.
    extra = SWindowExtra{};
    extra.atom = atom;
    extra.proc = classProc;
    extra.instance = instance;
    // The menu argument has two meanings: a child's control number, or the menu handle of any
    // other window, which is used for the bar below.
    extra.id = child ? reinterpret_cast<LONG_PTR>(menu) : 0;
    extra.unicode = wide;
    extra.text = text;
    extra.bytes = record;
    extra.narrow = narrow;
    extra.extra.assign(static_cast<size_t>(windowExtra), 0);
    ++table.byAtom[atom]->windows;
  }
  XxxNoteWindowListsChanged();
  if (!child) {
    // The menu bar: the one given, else the class's menu resource.
    HMENU bar = menu;
    if (bar == nullptr && menuName != nullptr) bar = LoadMenuA(instance, menuName);
    if (bar == nullptr && !menuText.empty()) bar = LoadMenuA(instance, menuText.c_str());
    if (bar != nullptr) XxxAttachMenuBar(window, bar);
  }
  (void)classMenu;
  XxxSendDestroyMessages(window);
  XxxLimitWindowToScreen(window);
  using CREATESTRUCT = std::conditional_t<wide, CREATESTRUCTW, CREATESTRUCTA>;
  // Lives on the stack and points at the caller's own strings, so it is good only during the two
  // creation messages. Position and size are the values after the defaults were applied.
  CREATESTRUCT create{};
  create.lpCreateParams = param;
  create.hInstance = instance;
  create.hMenu = menu;
  create.hwndParent = parent;
  create.cy = height;
  create.cx = width;
  create.y = y;
  create.x = x;
  create.style = static_cast<LONG>(style);
  create.lpszName = windowName;
  create.lpszClass = className;
  create.dwExStyle = exStyle;
  const LPARAM lParam = reinterpret_cast<LPARAM>(&create);
  XxxNotifyRecordChange(window, EXxxRecordChange::Created);
  // WM_NCCREATE refuses with 0 and WM_CREATE with -1; after a refused WM_NCCREATE the second
  // message is not sent. The error is put back afterwards because DestroyWindow may change it.
  if (ClassWindowProc(window, WM_NCCREATE, 0, lParam) == 0 || ClassWindowProc(window, WM_CREATE, 0, lParam) == -1) {
    const DWORD error = GetLastError();
    DestroyWindow(window);
    SetLastError(error);
    return nullptr;
  }
  // Comes after WM_CREATE, so the procedure has set up its own state before activation and
  // painting concern it.
  if ((style & WS_VISIBLE) != 0 && !child) XxxNoteWindowActivated(window);
  if ((style & WS_VISIBLE) != 0) XxxInvalidateWindowTree(window);
  return window;
}

// Copies at most maxCount - 1 units and a zero, and returns the count without the zero. Units are
// bytes in the narrow form and UTF-16 units in the wide one.
template <typename Char>
int CopyText(HWND window, Char* buffer, int maxCount) {
  if (buffer == nullptr || maxCount <= 0) return 0;
  std::u16string text;
  // For a missing window the buffer still becomes an empty string, so a caller that ignores the
  // result reads no old contents.
  if (!GetText(window, &text)) {
    buffer[0] = 0;
    return 0;
  }
  std::size_t count = 0;
  if constexpr (sizeof(Char) == 2) {
    // For a letter followed by a pair (three units) and maxCount 3, count starts at 2 and would
    // end on the pair's first half, so it drops to 1.
    count = std::min<std::size_t>(text.size(), static_cast<std::size_t>(maxCount - 1));
    // A pair is not cut in two.
    if (count > 0 && count < text.size() && text[count - 1] >= 0xD800 && text[count - 1] <= 0xDBFF) --count;
    std::memcpy(buffer, text.data(), count * sizeof(Char));
  } else {
    std::string utf8;
    GetNarrowText(window, &utf8);
    // For the bytes 61 C3 A9 and maxCount 3, count starts at 2; the byte there, A9, continues a
    // character, so count drops to 1 and only 61 is copied. A record window has one byte per
    // character and can be cut anywhere.
    count = std::min<std::size_t>(utf8.size(), static_cast<std::size_t>(maxCount - 1));
    // A character is not cut in two: back off to the start of the cut one.
    if (count < utf8.size() && !IsBytesWindow(window)) {
      while (count > 0 && (static_cast<unsigned char>(utf8[count]) & 0xC0) == 0x80) --count;
    }
    std::memcpy(buffer, utf8.data(), count);
  }
  buffer[count] = 0;
  return static_cast<int>(count);
}

// Where a screen point lies on a window (WM_NCHITTEST's default answer).
LRESULT HitTest(HWND window, LPARAM lParam) {
  // These macros read signed 16-bit values, so points left of or above the main screen's corner
  // stay negative.
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  RECT rect{};
  RECT client{};
  if (!GetWindowRect(window, &rect) || !XxxGetClientArea(window, &client)) return HTNOWHERE;
  // The client corner is known both on the screen and within the window, and the difference is the
  // window's own corner: 104, 144 on the screen and 4, 44 within the window give 100, 100.
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  // The window's top left corner on the screen.
  const LONG left = origin.x - client.left;
  const LONG top = origin.y - client.top;
  const LONG width = rect.right - rect.left;
  const LONG height = rect.bottom - rect.top;
  const LONG x = point.x - left;
  const LONG y = point.y - top;
  // From here on x and y count from the window's corner. Left and top edges belong to an area,
  // right and bottom edges do not.
  if (x < 0 || y < 0 || x >= width || y >= height) return HTNOWHERE;
  if (x >= client.left && x < client.right && y >= client.top && y < client.bottom) return HTCLIENT;
  const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
  if (style & WS_VSCROLL) {
    // The bars lie just outside the client area, to its right and below it. Each is bounded by the
    // client's extent along its length, so the corner between the two belongs to neither.
    if (x >= client.right && x < client.right + XXX_HEADLESS_SCROLLBAR_SIZE && y >= client.top && y < client.bottom)
      return HTVSCROLL;
  }
  if (style & WS_HSCROLL) {
    if (y >= client.bottom && y < client.bottom + XXX_HEADLESS_SCROLLBAR_SIZE && x >= client.left && x < client.right)
      return HTHSCROLL;
  }
  if (style & WS_THICKFRAME) {
    constexpr LONG kFrame = 4;
    // Corners are asked before edges, because a corner point meets the tests of both its edges. In
    // a window 300 wide, x 296 to 299 is the right edge.
    const bool l = x < kFrame, r = x >= width - kFrame, t = y < kFrame, b = y >= height - kFrame;
    if (t && l) return HTTOPLEFT;
    if (t && r) return HTTOPRIGHT;
    if (b && l) return HTBOTTOMLEFT;
    if (b && r) return HTBOTTOMRIGHT;
    if (l) return HTLEFT;
    if (r) return HTRIGHT;
    if (t) return HTTOP;
    if (b) return HTBOTTOM;
  }
  // WS_CAPTION is made of two bits, one of them WS_BORDER, so the whole value is compared; a
  // window with a plain border has no caption.
  if ((style & WS_CAPTION) == WS_CAPTION && y < client.top) {
    // The menu strip lies directly above the client area and the caption above that, so a menu
    // moves the caption's lower edge up by its height.
    const LONG captionBottom = client.top - (GetMenu(window) != nullptr ? XXX_HEADLESS_MENU_HEIGHT : 0);
    if (y < captionBottom) {
      // The close button is the right end of the caption, as wide as the caption is high plus 4
      // pixels.
      if ((style & WS_SYSMENU) && x >= width - XXX_HEADLESS_CAPTION_HEIGHT - 4) return HTCLOSE;
      return HTCAPTION;
    }
    return HTMENU;
  }
  if (GetMenu(window) != nullptr && y < client.top) return HTMENU;
  return HTBORDER;
}

// Prepares the control's device context and returns the brush for its background: the window
// colour for edit fields and list boxes, the face colour for the rest. The brush belongs to the
// system, so the receiver must not delete it.
LRESULT ControlColour(HWND window, UINT message, WPARAM wParam) {
  HDC dc = reinterpret_cast<HDC>(wParam);
  const bool white = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(white ? COLOR_WINDOW : COLOR_3DFACE));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(white ? COLOR_WINDOW : COLOR_3DFACE));
}

// The flag wide matters only to the three text messages, where it decides how lParam is read and
// what is counted.
LRESULT DefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool wide) {
  switch (message) {
    // Create takes 0 as a refusal, so falling to the default answer would make every window that
    // relies on this procedure fail.
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_SETTEXT:
      return wide ? SetText(window, XxxUtf8ToUtf16Replacing(XxxUtf16ToUtf8Replacing(reinterpret_cast<LPCWSTR>(lParam)).c_str()))
                  : SetNarrowText(window, reinterpret_cast<LPCSTR>(lParam));
    case WM_GETTEXT:
      return wide ? GetWindowTextW(window, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam))
                  : GetWindowTextA(window, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH: return wide ? GetWindowTextLengthW(window) : GetWindowTextLengthA(window);
    case WM_ERASEBKGND: {
      HBRUSH brush = XxxClassBackground(window);
      // FALSE reports that the background was not erased, as for a class without a brush.
      if (brush == nullptr) return FALSE;
      RECT client{};
      GetClientRect(window, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
      return TRUE;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // The pair marks the window as painted even though nothing is drawn; otherwise WM_PAINT
      // would keep coming back.
      if (BeginPaint(window, &paint) != nullptr) EndPaint(window, &paint);
      return 0;
    }
    case WM_NCHITTEST: return HitTest(window, lParam);
    case WM_SETCURSOR: {
      // A child asks its parent first, and a nonzero answer ends the matter before the child's own
      // class cursor is considered.
      HWND parent = (GetWindowLongA(window, GWL_STYLE) & static_cast<LONG>(WS_CHILD)) != 0 ? GetParent(window) : nullptr;
      if (parent != nullptr && SendMessageA(parent, WM_SETCURSOR, wParam, lParam) != 0) return TRUE;
      if (LOWORD(static_cast<DWORD_PTR>(lParam)) == HTCLIENT) {
        HCURSOR cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrA(window, GCLP_HCURSOR));
        if (cursor != nullptr) {
          SetCursor(cursor);
          return TRUE;
        }
        return FALSE;
      }
      // Outside the client area the arrow is shown, but FALSE leaves the message unhandled for
      // whoever sent it.
      SetCursor(LoadCursorA(nullptr, IDC_ARROW));
      return FALSE;
    }
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU: {
      // An unhandled message climbs from child to parent through each default procedure in turn
      // and ends with 0 at the first window that is not a child.
      if ((GetWindowLongA(window, GWL_STYLE) & static_cast<LONG>(WS_CHILD)) == 0) return 0;
      HWND parent = GetParent(window);
      return parent != nullptr ? SendMessageA(parent, message, wParam, lParam) : 0;
    }
    case WM_RBUTTONUP: {
      POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // The button message carries client coordinates and WM_CONTEXTMENU screen coordinates. The
      // casts to WORD keep the low 16 bits, from which GET_X_LPARAM gets a negative value back: -5
      // travels as 0xFFFB.
      ClientToScreen(window, &point);
      SendMessageA(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window),
                   MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
      return 0;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
      // A press on the window's own scroll bar scrolls it.
      if (wParam == static_cast<WPARAM>(HTVSCROLL) || wParam == static_cast<WPARAM>(HTHSCROLL)) {
        XxxPressOwnScrollBar(window, wParam == static_cast<WPARAM>(HTVSCROLL) ? SB_VERT : SB_HORZ,
                             POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      }
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits are for the system's own use and must be masked off: 0xF063 still means
      // SC_CLOSE, 0xF060.
      switch (wParam & 0xFFF0) {
        // Goes through WM_CLOSE rather than destroying the window, so its procedure can still
        // decline.
        case SC_CLOSE: SendMessageA(window, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(window, SW_SHOWMAXIMIZED); break;
        case SC_RESTORE: ShowWindow(window, SW_RESTORE); break;
        default: break;
      }
      return 0;
    case WM_SETICON:
    case WM_GETICON: {
      SClassTable& table = Classes();
      std::lock_guard<std::mutex> guard(table.lock);
      SWindowExtra* extra = Extra(table, window);
      if (extra == nullptr) return 0;
      // Any wParam other than ICON_SMALL means the big icon. Both messages return the icon held
      // before, and only WM_SETICON changes it. The reference points into the table, so the lock
      // stays held to the end.
      HICON& slot = wParam == ICON_SMALL ? extra->smallIcon : extra->bigIcon;
      const HICON previous = slot;
      if (message == WM_SETICON) slot = reinterpret_cast<HICON>(lParam);
      return reinterpret_cast<LRESULT>(previous);
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) {
        // If the pending focus is this window or one inside it, nothing is done, so that the focus
        // is not pulled to the window itself. The same holds when the focus already lies within
        // it.
        HWND pending = XxxPendingFocus();
        if (pending != nullptr && (pending == window || IsChild(window, pending))) return 0;
        HWND focus = GetFocus();
        if (focus != window && (focus == nullptr || !IsChild(window, focus))) SetFocus(window);
      }
      return 0;
    case WM_MOUSEACTIVATE: return MA_ACTIVATE;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return ControlColour(window, message, wParam);
    case WM_QUERYENDSESSION: return TRUE;
    default: return 0;
  }
}

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // No owning thread means no such window.
  const DWORD owner = GetWindowThreadProcessId(window, nullptr);
  if (owner == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // A message for another thread's window is handed on, and the answer is 0 rather than the
  // procedure's result, so callers cannot rely on a reply across threads.
  if (owner != GetCurrentThreadId()) {
    SendNotifyMessageA(window, message, wParam, lParam);
    return 0;
  }
  // The hooks see the message before the window does. It is then dispatched directly without
  // entering the queue, with zero for its time and pointer position.
  XxxRunCallWndProcHooks(window, message, wParam, lParam);
  const MSG msg{window, message, wParam, lParam, 0, {0, 0}};
  return DispatchMessageA(&msg);
}

// The pointer-sized word at offset index of the window's extra bytes.
bool ExtraWord(SWindowExtra& extra, int index, LONG_PTR** word) {
  // The whole word must fit: with 16 extra bytes and 8-byte words, index 8 passes and 9 does not.
  // Negative values are caught first, as the cast would make them huge. The address need not be
  // aligned, so callers copy with memcpy instead of reading through it.
  if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > extra.extra.size()) return false;
  *word = reinterpret_cast<LONG_PTR*>(extra.extra.data() + index);
  return true;
}

LONG_PTR GetLong(HWND window, int index) {
  if (index == GWL_STYLE || index == GWL_EXSTYLE) return GetWindowLongA(window, index);
  // Answered before the lock is taken, since nothing in the table is needed for it.
  if (index == GWLP_HWNDPARENT) {
    if (!IsWindow(window)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    return reinterpret_cast<LONG_PTR>(GetParent(window));
  }
  SClassTable& table = Classes();
  std::lock_guard<std::mutex> guard(table.lock);
  SWindowExtra* extra = Extra(table, window);
  if (extra == nullptr) return 0;
  // User data works for any live window, while the fields below exist only for windows made from a
  // class.
  if (index == GWLP_USERDATA) return extra->userData;
  if (extra->atom != 0) {
    if (index == GWLP_WNDPROC) return reinterpret_cast<LONG_PTR>(extra->proc);
    if (index == GWLP_HINSTANCE) return reinterpret_cast<LONG_PTR>(extra->instance);
    if (index == GWLP_ID) return extra->id;
    LONG_PTR* word = nullptr;
    if (ExtraWord(*extra, index, &word)) {
      LONG_PTR value;
      std::memcpy(&value, word, sizeof value);
      return value;
    }
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

LONG_PTR SetLong(HWND window, int index, LONG_PTR value) {
  // The styles live in the window's headless record and not in this table, so both directions pass
  // them on.
  if (index == GWL_STYLE || index == GWL_EXSTYLE) return SetWindowLongA(window, index, static_cast<LONG>(value));
  SClassTable& table = Classes();
  std::lock_guard<std::mutex> guard(table.lock);
  SWindowExtra* extra = Extra(table, window);
  if (extra == nullptr) return 0;
  LONG_PTR previous = 0;
  if (index == GWLP_USERDATA) {
    previous = extra->userData;
    extra->userData = value;
    return previous;
  }
  // A null procedure is not stored. The call then falls through to ExtraWord, which rejects the
  // negative index, and ends with ERROR_INVALID_PARAMETER.
  if (index == GWLP_WNDPROC && extra->atom != 0 && value != 0) {
    previous = reinterpret_cast<LONG_PTR>(extra->proc);
    extra->proc = reinterpret_cast<WNDPROC>(value);
    return previous;
  }
  if (index == GWLP_ID && extra->atom != 0) {
    previous = extra->id;
    extra->id = value;
    // Runs with the table locked, here as in ClassWindowProc, so XxxNoteWindowListsChanged must
    // not call back into anything that locks it.
    XxxNoteWindowListsChanged();
    return previous;
  }
  LONG_PTR* word = nullptr;
  if (extra->atom != 0 && ExtraWord(*extra, index, &word)) {
    // The old word is saved before the new one overwrites it, because the caller gets the previous
    // value.
    std::memcpy(&previous, word, sizeof previous);
    std::memcpy(word, &value, sizeof value);
    return previous;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

}  // namespace

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
  if (windowClass == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Register(windowClass, nullptr);
}

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) {
  // cbSize must match exactly, which shows that the caller filled in this structure and not the
  // shorter WNDCLASSA.
  if (windowClass == nullptr || windowClass->cbSize != sizeof(WNDCLASSEXA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // WNDCLASSA has no field for the small icon, so that one is not kept.
  const WNDCLASSA narrow{windowClass->style,     windowClass->lpfnWndProc, windowClass->cbClsExtra,
                         windowClass->cbWndExtra, windowClass->hInstance,   windowClass->hIcon,
                         windowClass->hCursor,    windowClass->hbrBackground, windowClass->lpszMenuName,
                         windowClass->lpszClassName};
  return Register(&narrow, nullptr);
}

// Windows of such a class keep their text as Windows-1252 bytes, and the class can be registered
// while others are refused.
ATOM XxxRegisterRecordClass(const WNDCLASSA* windowClass) {
  if (windowClass == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Register(windowClass, nullptr, true);
}

// Holds for every window this thread creates, whatever its class, until it is called again with
// false.
void XxxSetMakingDialog(bool making) { t_bMakingDialog = making; }

ATOM RegisterClassW(const WNDCLASSW* windowClass) {
  if (windowClass == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Register(nullptr, windowClass);
}

// The instance is ignored here and in GetClassInfoA: class names are shared by the whole process.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE) { return Unregister(className, false); }

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) { return Unregister(className, true); }

// The class name returned points into the table's own class and is good only until that class is
// unregistered.
BOOL GetClassInfoA(HINSTANCE, LPCSTR className, WNDCLASSA* windowClass) {
  XxxEnsureSystemClasses();
  SClassTable& table = Classes();
  std::lock_guard<std::mutex> guard(table.lock);
  SWindowClass* cls = FindClass(table, className, false);
  if (cls == nullptr || windowClass == nullptr) {
    SetLastError(cls == nullptr ? ERROR_CLASS_DOES_NOT_EXIST : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *windowClass = WNDCLASSA{cls->style, cls->proc, 0, cls->windowExtra, cls->instance, cls->icon, cls->cursor,
                           cls->background, cls->menuName, cls->name.c_str()};
  return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  return Create<char>(exStyle, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  return Create<char16_t>(exStyle, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}

BOOL IsWindowUnicode(HWND window) {
  SClassTable& table = Classes();
  std::lock_guard<std::mutex> guard(table.lock);
  SWindowExtra* extra = Extra(table, window);
  return extra != nullptr && extra->unicode ? TRUE : FALSE;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefaultProc(window, message, wParam, lParam, false);
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefaultProc(window, message, wParam, lParam, true);
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A tool of another program (Win32OutsideWindows.h) takes copied data only.
  if (XxxIsOutsideWindow(window))
    return message == WM_COPYDATA ? XxxSendOutsideCopyData(window, wParam, reinterpret_cast<const COPYDATASTRUCT*>(lParam)) : 0;
  return Send(window, message, wParam, lParam);
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Text in lParam is not converted on the way. Whether it is read as narrow or wide depends on
  // the procedure that receives it.
  return Send(window, message, wParam, lParam);
}

LONG_PTR GetWindowLongPtrA(HWND window, int index) { return GetLong(window, index); }
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) { return SetLong(window, index, value); }
LONG_PTR GetWindowLongPtrW(HWND window, int index) { return GetLong(window, index); }
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) { return SetLong(window, index, value); }

BOOL SetWindowTextA(HWND window, LPCSTR text) {
  // A control of the record layer follows its text through the message.
  if (IsBytesWindow(window)) {
    // On the window's own thread the text goes through its procedure, so a control can react to
    // it. For another thread Send would answer 0 whatever happened, so the text is stored
    // directly.
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
      return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : "")) != 0 ? TRUE
                                                                                                          : FALSE;
    }
    return SetNarrowText(window, text);
  }
  return SetText(window, XxxUtf8ToUtf16Replacing(text));
}

// Sends no WM_SETTEXT, so a procedure that handles this message can store the text without calling
// itself again.
BOOL XxxStoreWindowText(HWND window, LPCSTR text) { return SetNarrowText(window, text); }

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  // Unpaired surrogates become U+FFFD here already, so that the text read
  // back is the text the SDL window shows.
  return SetText(window, XxxUtf8ToUtf16Replacing(XxxUtf16ToUtf8Replacing(text).c_str()));
}

int GetWindowTextA(HWND window, LPSTR buffer, int maxCount) { return CopyText(window, buffer, maxCount); }

int GetWindowTextW(HWND window, LPWSTR buffer, int maxCount) { return CopyText(window, buffer, maxCount); }

// Counts bytes, to match GetWindowTextA: an e with an acute accent counts 1 in a record window and
// 2 in another.
int GetWindowTextLengthA(HWND window) {
  std::string text;
  if (!GetNarrowText(window, &text)) return 0;
  return static_cast<int>(text.size());
}

// Counts UTF-16 units, so a character outside the basic plane counts 2.
int GetWindowTextLengthW(HWND window) {
  std::u16string text;
  if (!GetText(window, &text)) return 0;
  return static_cast<int>(text.size());
}

// Gives UTF-8 for both kinds of window, where GetWindowTextA returns a record window's raw bytes.
// It makes no record and leaves the table as it was.
bool XxxGetWindowTextUtf8(HWND window, std::string* text) {
  SClassTable& table = Classes();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.windows.find(window);
  if (it == table.windows.end() || !IsWindow(window)) return false;
  *text = it->second.bytes ? XxxWindows1252ToUtf8(it->second.narrow.c_str())
                           : XxxUtf16ToUtf8Replacing(it->second.text.data(), it->second.text.size());
  return true;
}

// Calls the given procedure directly, without the table or the hooks. A replaced procedure can
// pass messages on to the one that SetWindowLongPtrA returned.
LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc != nullptr ? proc(window, message, wParam, lParam) : 0;
}

int GetClassNameA(HWND window, LPSTR buffer, int maxCount) {
  SClassTable& table = Classes();
  std::lock_guard<std::mutex> guard(table.lock);
  SWindowExtra* extra = Extra(table, window);
  if (extra == nullptr) return 0;
  auto cls = table.byAtom.find(extra->atom);
  if (cls == table.byAtom.end() || buffer == nullptr || maxCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // This is the spelling used at registration, not the lower-case key.
  const std::string& name = cls->second->name;
  const size_t count = std::min<size_t>(name.size(), static_cast<size_t>(maxCount - 1));
  std::memcpy(buffer, name.data(), count);
  buffer[count] = 0;
  return static_cast<int>(count);
}

namespace {

// The class of a live window; the table must be locked.
SWindowClass* ClassOf(SClassTable& table, HWND window) {
  // Null either for a missing window, with the error set by Extra, or for one with atom 0, which
  // is never a class's atom.
  SWindowExtra* extra = Extra(table, window);
  if (extra == nullptr) return nullptr;
  auto cls = table.byAtom.find(extra->atom);
  return cls != table.byAtom.end() ? cls->second : nullptr;
}

}  // namespace

ULONG_PTR GetClassLongPtrA(HWND window, int index) {
  SClassTable& table = Classes();
  std::lock_guard<std::mutex> guard(table.lock);
  SWindowClass* cls = ClassOf(table, window);
  if (cls == nullptr) return 0;
  switch (index) {
    case GCL_STYLE: return cls->style;
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(cls->proc);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(cls->cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(cls->icon);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(cls->background);
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(cls->windowExtra);
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
  }
}

// A new procedure reaches only windows created later, because Create copies it. Style, cursor and
// background are read from the class when needed, so a change to them also shows on existing
// windows.
ULONG_PTR SetClassLongPtrA(HWND window, int index, LONG_PTR value) {
  SClassTable& table = Classes();
  std::lock_guard<std::mutex> guard(table.lock);
  SWindowClass* cls = ClassOf(table, window);
  if (cls == nullptr) return 0;
  ULONG_PTR previous = 0;
  switch (index) {
    case GCL_STYLE: previous = cls->style; cls->style = static_cast<UINT>(value); break;
    case GCLP_WNDPROC:
      previous = reinterpret_cast<ULONG_PTR>(cls->proc);
      // A null procedure is ignored, and the call still returns the current one.
      if (value != 0) cls->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GCLP_HCURSOR: previous = reinterpret_cast<ULONG_PTR>(cls->cursor); cls->cursor = reinterpret_cast<HCURSOR>(value); break;
    case GCLP_HICON: previous = reinterpret_cast<ULONG_PTR>(cls->icon); cls->icon = reinterpret_cast<HICON>(value); break;
    case GCLP_HBRBACKGROUND:
      previous = reinterpret_cast<ULONG_PTR>(cls->background);
      cls->background = reinterpret_cast<HBRUSH>(value);
      break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
  }
  return previous;
}

// A record can outlast its window when WM_NCDESTROY never came through ClassWindowProc, so the
// handle itself is checked as well.
bool XxxIsRecordWindow(HWND window) { return IsBytesWindow(window) && IsWindow(window); }

bool XxxIsClassWindow(HWND window) {
  SClassTable& table = Classes();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.windows.find(window);
  // Atom 0 marks a record that Extra made for a window without a class.
  return it != table.windows.end() && it->second.atom != 0 && IsWindow(window);
}

UINT XxxWindowClassStyle(HWND window) {
  SClassTable& table = Classes();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.windows.find(window);
  if (it == table.windows.end()) return 0;
  auto cls = table.byAtom.find(it->second.atom);
  return cls != table.byAtom.end() ? cls->second->style : 0;
}

// Null, for an unknown window or a class without a brush, makes DefaultProc leave the background
// unerased.
HBRUSH XxxClassBackground(HWND window) {
  SClassTable& table = Classes();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.windows.find(window);
  if (it == table.windows.end()) return nullptr;
  auto cls = table.byAtom.find(it->second.atom);
  return cls != table.byAtom.end() ? cls->second->background : nullptr;
}

// Both values change under one lock, so Refused cannot pair a new flag with an old error.
void XxxSetWindowClassRefusal(bool refuse, DWORD error) {
  SClassTable& table = Classes();
  std::lock_guard<std::mutex> guard(table.lock);
  table.refuse = refuse;
  table.refusal = error;
}
