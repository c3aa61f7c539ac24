#include "trainer/TrainerWindow.h"

#include <thread>

#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"
#include "trainer/frmMain.h"
#if VORNA_TRAINER_DESKTOP
#include "platform/wx/WxDesktop.h"
#endif

namespace {

constexpr char kTrainerWindowClass[] = "VornaTrainerForm";

LRESULT TrainerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

DWORD CTrainerWindow::Style() { return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_BORDER; }

bool CTrainerWindow::Open(int argc, char** argv) {
#if VORNA_TRAINER_DESKTOP
  if (!XxxStartDesktop(argc, argv)) {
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
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_WINDOW + 1));
  RegisterClassA(&windowClass);
  RECT rect{0, 0, kTrainerClientWidth, kTrainerClientHeight};
  AdjustWindowRect(&rect, Style(), FALSE);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  m_hWnd = CreateWindowExA(0, kTrainerWindowClass, kTrainerCaption, Style() | WS_VISIBLE, x, y, width, height, nullptr,
                           nullptr, nullptr, nullptr);
  if (m_hWnd == nullptr) return false;
  // The hot keys, as the form's face tells them.
  const char* lines[] = {"Keypad 1: +1000 gold", "Keypad 2: +1000 wood", "Keypad 3: +1000 mana",
                         "Keypad 4, 5, 6: +10 headroom maxima"};
  int top = 24;
  for (const char* line : lines) {
    CreateWindowExA(0, "Static", line, WS_CHILD | WS_VISIBLE, 24, top, kTrainerClientWidth - 48, 20, m_hWnd, nullptr,
                    nullptr, nullptr);
    top += 28;
  }
  m_Form.SetWindow(m_hWnd);
  return true;
}

bool CTrainerWindow::PumpUntil(std::chrono::steady_clock::time_point due) {
  for (;;) {
    MSG message{};
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) return false;
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    if (m_hWnd == nullptr || !IsWindow(m_hWnd)) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now >= due) return true;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(due - now, std::chrono::milliseconds(5)));
  }
}

void CTrainerWindow::Close() {
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
  m_Form.SetWindow(nullptr);
#if VORNA_TRAINER_DESKTOP
  if (m_bStarted) XxxStopDesktop();
#endif
  m_bStarted = false;
}
