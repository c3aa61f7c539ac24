#include "platform/win32/Win32WindowClass.h"

#include "platform/win32/Win32OutsideWindows.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32SdlEvents.h"
#include "platform/win32/Win32Thread.h"
#include "platform/win32/Win32Unicode.h"

namespace {

struct SWindowClass {
  ATOM atom = 0;
  std::string name;       // as registered, UTF-8
  std::u16string wide;    // the same name in UTF-16
  UINT style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  int windows = 0;  // live windows of the class
};

// What a window carries beyond its headless record.
struct SWindowExtra {
  ATOM atom = 0;  // its class; 0 for a window not made from a class
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  bool unicode = false;
  std::u16string text;
};

struct SClassTable {
  std::mutex lock;
  std::map<std::string, std::unique_ptr<SWindowClass>> byName;  // lower-case name
  std::map<ATOM, SWindowClass*> byAtom;
  std::map<HWND, SWindowExtra> windows;
  ATOM nextAtom = 0xC000;
  bool refuse = false;
  DWORD refusal = 0;
};

SClassTable& Classes() {
  static auto* table = new SClassTable;  // lives until the process ends
  return *table;
}

std::string ClassNameKey(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool IsAtom(const void* name) { return reinterpret_cast<std::uintptr_t>(name) < 0x10000u; }

ATOM AtomOf(const void* name) { return static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name)); }

// The class a name (or atom) stands for; the table must be locked.
SWindowClass* FindClass(SClassTable& table, const void* name, bool wide) {
  if (name == nullptr) return nullptr;
  if (IsAtom(name)) {
    auto it = table.byAtom.find(AtomOf(name));
    return it != table.byAtom.end() ? it->second : nullptr;
  }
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
  return &table.windows[window];
}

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
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.windows.find(window);
    if (it != table.windows.end()) proc = it->second.proc;
  }
  const LRESULT result = proc != nullptr ? proc(window, message, wParam, lParam) : 0;
  if (message == WM_NCDESTROY) {
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.windows.find(window);
    if (it != table.windows.end()) {
      auto cls = table.byAtom.find(it->second.atom);
      if (cls != table.byAtom.end() && cls->second->windows > 0) --cls->second->windows;
      table.windows.erase(it);
    }
  }
  return result;
}

ATOM Register(const WNDCLASSA* narrow, const WNDCLASSW* wide) {
  SClassTable& table = Classes();
  if (Refused(table)) return 0;
  const UINT style = narrow != nullptr ? narrow->style : wide->style;
  const WNDPROC proc = narrow != nullptr ? narrow->lpfnWndProc : wide->lpfnWndProc;
  const void* rawName = narrow != nullptr ? static_cast<const void*>(narrow->lpszClassName)
                                          : static_cast<const void*>(wide->lpszClassName);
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
  if (cls->name.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  cls->style = style;
  cls->proc = proc;
  std::lock_guard<std::mutex> guard(table.lock);
  const std::string key = ClassNameKey(cls->name);
  if (table.byName.count(key) != 0) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  while (table.byAtom.count(table.nextAtom) != 0 || table.nextAtom < 0xC000) {
    table.nextAtom = static_cast<ATOM>(table.nextAtom + 1);
  }
  cls->atom = table.nextAtom;
  table.nextAtom = static_cast<ATOM>(table.nextAtom + 1);
  const ATOM atom = cls->atom;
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
      it = table.windows.erase(it);
    } else {
      ++it;
    }
  }
  if (cls->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  table.byAtom.erase(cls->atom);
  table.byName.erase(ClassNameKey(cls->name));
  return TRUE;
}

// Hands the title to the SDL window that shows the record, if any.
void ShowTitle(HWND window, const std::u16string& text) {
  const unsigned id = XxxAttachedSdlWindowId(window);
  if (id == 0 || SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  if (SDL_Window* sdl = SDL_GetWindowFromID(id)) {
    SDL_SetWindowTitle(sdl, XxxUtf16ToUtf8Replacing(text.data(), text.size()).c_str());
  }
}

BOOL SetText(HWND window, std::u16string text) {
  SClassTable& table = Classes();
  {
    std::lock_guard<std::mutex> guard(table.lock);
    SWindowExtra* extra = Extra(table, window);
    if (extra == nullptr) return FALSE;
    extra->text = text;
  }
  ShowTitle(window, text);
  return TRUE;
}

bool GetText(HWND window, std::u16string* text) {
  SClassTable& table = Classes();
  std::lock_guard<std::mutex> guard(table.lock);
  SWindowExtra* extra = Extra(table, window);
  if (extra == nullptr) return false;
  *text = extra->text;
  return true;
}

template <typename Char>
HWND Create(DWORD exStyle, const Char* className, const Char* windowName, DWORD style, int x, int y, int width,
            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  constexpr bool wide = sizeof(Char) == 2;
  SClassTable& table = Classes();
  if (Refused(table)) return nullptr;
  WNDPROC classProc = nullptr;
  ATOM atom = 0;
  {
    std::lock_guard<std::mutex> guard(table.lock);
    SWindowClass* cls = FindClass(table, className, wide);
    if (cls == nullptr) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    classProc = cls->proc;
    atom = cls->atom;
  }
  if (x == CW_USEDEFAULT) x = 0;
  if (y == CW_USEDEFAULT) y = 0;
  if (width == CW_USEDEFAULT || width < 0) width = 0;
  if (height == CW_USEDEFAULT || height < 0) height = 0;
  const RECT rect{x, y, x + width, y + height};
  HWND window = XxxCreateHeadlessWindow(parent, style, exStyle, rect, ClassWindowProc);
  if (window == nullptr) return nullptr;
  std::u16string text;
  if constexpr (wide) {
    text = XxxUtf8ToUtf16Replacing(XxxUtf16ToUtf8Replacing(windowName).c_str());
  } else {
    text = XxxUtf8ToUtf16Replacing(windowName);
  }
  {
    std::lock_guard<std::mutex> guard(table.lock);
    SWindowExtra& extra = table.windows[window];
    extra = SWindowExtra{};
    extra.atom = atom;
    extra.proc = classProc;
    extra.instance = instance;
    extra.id = reinterpret_cast<LONG_PTR>(menu);
    extra.unicode = wide;
    extra.text = text;
    ++table.byAtom[atom]->windows;
  }
  XxxSendDestroyMessages(window);
  XxxLimitWindowToScreen(window);
  using CREATESTRUCT = std::conditional_t<wide, CREATESTRUCTW, CREATESTRUCTA>;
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
  if (ClassWindowProc(window, WM_NCCREATE, 0, lParam) == 0 || ClassWindowProc(window, WM_CREATE, 0, lParam) == -1) {
    const DWORD error = GetLastError();
    DestroyWindow(window);
    SetLastError(error);
    return nullptr;
  }
  if ((style & WS_VISIBLE) != 0 && parent == nullptr) XxxNoteWindowActivated(window);
  return window;
}

template <typename Char>
int CopyText(HWND window, Char* buffer, int maxCount) {
  if (buffer == nullptr || maxCount <= 0) return 0;
  std::u16string text;
  if (!GetText(window, &text)) {
    buffer[0] = 0;
    return 0;
  }
  std::size_t count = 0;
  if constexpr (sizeof(Char) == 2) {
    count = std::min<std::size_t>(text.size(), static_cast<std::size_t>(maxCount - 1));
    // A pair is not cut in two.
    if (count > 0 && count < text.size() && text[count - 1] >= 0xD800 && text[count - 1] <= 0xDBFF) --count;
    std::memcpy(buffer, text.data(), count * sizeof(Char));
  } else {
    const std::string utf8 = XxxUtf16ToUtf8Replacing(text.data(), text.size());
    count = std::min<std::size_t>(utf8.size(), static_cast<std::size_t>(maxCount - 1));
    // A character is not cut in two: back off to the start of the cut one.
    if (count < utf8.size()) {
      while (count > 0 && (static_cast<unsigned char>(utf8[count]) & 0xC0) == 0x80) --count;
    }
    std::memcpy(buffer, utf8.data(), count);
  }
  buffer[count] = 0;
  return static_cast<int>(count);
}

LRESULT DefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool wide) {
  switch (message) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_SETTEXT:
      return wide ? SetWindowTextW(window, reinterpret_cast<LPCWSTR>(lParam))
                  : SetWindowTextA(window, reinterpret_cast<LPCSTR>(lParam));
    case WM_GETTEXT:
      return wide ? GetWindowTextW(window, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam))
                  : GetWindowTextA(window, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    default: return 0;
  }
}

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const DWORD owner = GetWindowThreadProcessId(window, nullptr);
  if (owner == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (owner != GetCurrentThreadId()) {
    SendNotifyMessageA(window, message, wParam, lParam);
    return 0;
  }
  const MSG msg{window, message, wParam, lParam, 0, {0, 0}};
  return DispatchMessageA(&msg);
}

LONG_PTR GetLong(HWND window, int index) {
  if (index == GWL_STYLE || index == GWL_EXSTYLE) return GetWindowLongA(window, index);
  SClassTable& table = Classes();
  std::lock_guard<std::mutex> guard(table.lock);
  SWindowExtra* extra = Extra(table, window);
  if (extra == nullptr) return 0;
  if (index == GWLP_USERDATA) return extra->userData;
  if (extra->atom != 0) {
    if (index == GWLP_WNDPROC) return reinterpret_cast<LONG_PTR>(extra->proc);
    if (index == GWLP_HINSTANCE) return reinterpret_cast<LONG_PTR>(extra->instance);
    if (index == GWLP_ID) return extra->id;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

LONG_PTR SetLong(HWND window, int index, LONG_PTR value) {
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
  if (index == GWLP_WNDPROC && extra->atom != 0 && value != 0) {
    previous = reinterpret_cast<LONG_PTR>(extra->proc);
    extra->proc = reinterpret_cast<WNDPROC>(value);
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

ATOM RegisterClassW(const WNDCLASSW* windowClass) {
  if (windowClass == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Register(nullptr, windowClass);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) { return Unregister(className, false); }

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) { return Unregister(className, true); }

BOOL GetClassInfoA(HINSTANCE, LPCSTR className, WNDCLASSA* windowClass) {
  SClassTable& table = Classes();
  std::lock_guard<std::mutex> guard(table.lock);
  SWindowClass* cls = FindClass(table, className, false);
  if (cls == nullptr || windowClass == nullptr) {
    SetLastError(cls == nullptr ? ERROR_CLASS_DOES_NOT_EXIST : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *windowClass = WNDCLASSA{cls->style, cls->proc, 0, 0, cls->instance, cls->icon, cls->cursor, cls->background,
                           nullptr, cls->name.c_str()};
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
  return Send(window, message, wParam, lParam);
}

LONG_PTR GetWindowLongPtrA(HWND window, int index) { return GetLong(window, index); }
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) { return SetLong(window, index, value); }
LONG_PTR GetWindowLongPtrW(HWND window, int index) { return GetLong(window, index); }
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) { return SetLong(window, index, value); }

BOOL SetWindowTextA(HWND window, LPCSTR text) { return SetText(window, XxxUtf8ToUtf16Replacing(text)); }

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  // Unpaired surrogates become U+FFFD here already, so that the text read
  // back is the text the SDL window shows.
  return SetText(window, XxxUtf8ToUtf16Replacing(XxxUtf16ToUtf8Replacing(text).c_str()));
}

int GetWindowTextA(HWND window, LPSTR buffer, int maxCount) { return CopyText(window, buffer, maxCount); }

int GetWindowTextW(HWND window, LPWSTR buffer, int maxCount) { return CopyText(window, buffer, maxCount); }

int GetWindowTextLengthA(HWND window) {
  std::u16string text;
  if (!GetText(window, &text)) return 0;
  return static_cast<int>(XxxUtf16ToUtf8Replacing(text.data(), text.size()).size());
}

int GetWindowTextLengthW(HWND window) {
  std::u16string text;
  if (!GetText(window, &text)) return 0;
  return static_cast<int>(text.size());
}

bool XxxGetWindowTextUtf8(HWND window, std::string* text) {
  SClassTable& table = Classes();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.windows.find(window);
  if (it == table.windows.end() || !IsWindow(window)) return false;
  *text = XxxUtf16ToUtf8Replacing(it->second.text.data(), it->second.text.size());
  return true;
}

void XxxSetWindowClassRefusal(bool refuse, DWORD error) {
  SClassTable& table = Classes();
  std::lock_guard<std::mutex> guard(table.lock);
  table.refuse = refuse;
  table.refusal = error;
}
