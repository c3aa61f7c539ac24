// A window procedure for tests: the window paints its client area the
// colour (COLORREF) in its user data.
#pragma once

#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

inline LRESULT XxxTestSolidPaintProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client{};
    GetClientRect(window, &client);
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrA(window, GWLP_USERDATA)));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
