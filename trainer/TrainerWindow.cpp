/*
 * Shows the form in a window and hands it its messages between timer ticks. Open starts the
 * presenter and calls Create, which makes the window, loads the pictures and gives the handle to
 * the form. PumpUntil dispatches messages, which brings paint requests to TrainerWindowProc; that
 * procedure draws from picture handles kept at file scope. Close undoes these steps and may run
 * again, because it clears what it releases; the destructor relies on that.
 */
#include "trainer/TrainerWindow.h"

#include <cstring>
#include <thread>

#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Bitmaps.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"
#include "trainer/frmMain.h"
#if VORNA_TRAINER_DESKTOP
#include "platform/wx/WxDesktop.h"
#endif

namespace {

constexpr char kTrainerWindowClass[] = "VornaTrainerForm";

// The form's face: its background picture, its coin on the header band and
// the hot keys in light text beside their signs.
HBITMAP g_hTrainerBackground = nullptr;
HBITMAP g_hTrainerIcon = nullptr;

void DrawTrainerPicture(HDC dc, HBITMAP picture, int x, int y, int width, int height) {
  if (picture == nullptr) return;
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, picture);
  BitBlt(dc, x, y, width, height, source, 0, 0, SRCCOPY);
  // A bitmap still selected into a device context cannot be deleted, so the old one goes back
  // before the context ends and Close can free the picture later.
  SelectObject(source, old);
  DeleteDC(source);
}

LRESULT TrainerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    // BeginPaint also marks the window as painted; without it WM_PAINT would keep coming.
    HDC dc = BeginPaint(window, &paint);
    DrawTrainerPicture(dc, g_hTrainerBackground, 0, 0, kTrainerClientWidth, kTrainerClientHeight);
    DrawTrainerPicture(dc, g_hTrainerIcon, kTrainerIconLeft, kTrainerIconTop, kTrainerIconSize, kTrainerIconSize);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0xE6, 0xE6, 0xE6));
    // The four lines land at 60, 88, 116 and 144.
    int top = kTrainerFirstLineTop;
    for (const char* line : kTrainerKeyLines) {
      ExtTextOutA(dc, kTrainerLineLeft, top, 0, nullptr, line, static_cast<UINT>(std::strlen(line)), nullptr);
      top += kTrainerLineStep;
    }
    SelectObject(dc, oldFont);
    EndPaint(window, &paint);
    return 0;
  }
  if (message == WM_ERASEBKGND && g_hTrainerBackground != nullptr) return TRUE;  // the picture covers it all
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

// Create gives this style to both AdjustWindowRect and CreateWindowExA; if the two differed, the
// client area would not come out at 358 x 237.
DWORD CTrainerWindow::Style() { return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_BORDER; }

bool CTrainerWindow::Open(int argc, char** argv) {
#if VORNA_TRAINER_DESKTOP
  if (!XxxStartDesktop(argc, argv)) {
    // m_bStarted is still false here, so Close would not stop the presenter; it is stopped
    // directly.
    XxxStopDesktop();
    return false;
  }
  m_bStarted = true;
  if (!Create()) {
    Close();
    return false;
  }
  return true;
#else
  (void)argc;
  (void)argv;
  return false;
#endif
}

bool CTrainerWindow::Create() {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = &TrainerWindowProc;
  windowClass.lpszClassName = kTrainerWindowClass;
  // A system colour serves as a class brush when 1 is added to it, which keeps colour 0 apart from
  // a null brush.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_WINDOW + 1));
  // The result is not checked: if an earlier Create already registered the class, this call fails
  // but the window can still be made from it.
  RegisterClassA(&windowClass);
  RECT rect{0, 0, kTrainerClientWidth, kTrainerClientHeight};
  // Grows the client rectangle by caption and borders. Left and top may become negative, hence the
  // differences below.
  AdjustWindowRect(&rect, Style(), FALSE);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  m_hWnd = CreateWindowExA(0, kTrainerWindowClass, kTrainerCaption, Style() | WS_VISIBLE, x, y, width, height, nullptr,
                           nullptr, nullptr, nullptr);
  if (m_hWnd == nullptr) return false;
  // The pictures, once: the window shows the icon as its own and draws
  // both on its face. Without them (a build without the trainer's
  // resources) the face is the class brush and the text alone.
  if (g_hTrainerBackground == nullptr) g_hTrainerBackground = LoadBitmapA(nullptr, MAKEINTRESOURCEA(kTrainerBackgroundPicture));
  if (g_hTrainerIcon == nullptr) g_hTrainerIcon = LoadBitmapA(nullptr, MAKEINTRESOURCEA(kTrainerIconPicture));
  if (g_hTrainerIcon != nullptr) {
    SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(g_hTrainerIcon));
    SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(g_hTrainerIcon));
  }
  // The window was made visible before its pictures were loaded, so it is asked to paint once
  // more.
  InvalidateRect(m_hWnd, nullptr, TRUE);
  m_Form.SetWindow(m_hWnd);
  return true;
}

bool CTrainerWindow::PumpUntil(std::chrono::steady_clock::time_point due) {
  for (;;) {
    MSG message{};
    // The null window takes messages for any window of this thread. The queue is emptied at least
    // once even when the due time has passed.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) return false;
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    // The window procedure posts no WM_QUIT, so a window closed by the user is noticed here, by
    // its handle no longer being valid.
    if (m_hWnd == nullptr || !IsWindow(m_hWnd)) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now >= due) return true;
    // Naps of 5 ms at most keep the window responsive while the tick is awaited.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(due - now, std::chrono::milliseconds(5)));
  }
}

void CTrainerWindow::Close() {
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
  m_Form.SetWindow(nullptr);
  // The pictures belong to the file, not to one object, and are freed after the window that draws
  // them is gone. Clearing the handles lets a later Create load them again.
  for (HBITMAP* picture : {&g_hTrainerBackground, &g_hTrainerIcon}) {
    if (*picture != nullptr) DeleteObject(*picture);
    *picture = nullptr;
  }
#if VORNA_TRAINER_DESKTOP
  if (m_bStarted) XxxStopDesktop();
#endif
  m_bStarted = false;
}
