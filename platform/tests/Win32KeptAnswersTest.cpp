// The look-ups the window layer answers again without walking the windows
// (GetDlgItem, the order in which windows get WM_PAINT): each answer follows
// every change of the windows it depends on, asked twice before the change
// so that the second answer is a kept one.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {

constexpr char kClass[] = "KeptAnswersTest";

std::vector<HWND> g_Painted;

LRESULT NotePaints(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    g_Painted.push_back(window);
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

class Win32KeptAnswersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA cls{};
    cls.lpfnWndProc = NotePaints;
    cls.lpszClassName = kClass;
    ASSERT_NE(RegisterClassA(&cls), 0);
    g_Painted.clear();
    parent = Make(nullptr, WS_POPUP | WS_VISIBLE, 0);
    ASSERT_NE(parent, nullptr);
  }
  void TearDown() override {
    for (HWND window : {parent, other})
      if (window != nullptr && IsWindow(window)) DestroyWindow(window);
    Paints();
    UnregisterClassA(kClass, nullptr);
  }
  static HWND Make(HWND owner, DWORD style, int id) {
    return CreateWindowExA(0, kClass, "", style, 0, 0, 40, 30, owner, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           nullptr, nullptr);
  }
  static HWND Child(HWND owner, int id) { return Make(owner, WS_CHILD | WS_VISIBLE, id); }
  // GetDlgItem asked twice; both answers must agree.
  static HWND Item(HWND dialog, int id) {
    HWND first = GetDlgItem(dialog, id);
    HWND again = GetDlgItem(dialog, id);
    EXPECT_EQ(first, again);
    return again;
  }
  // The windows painted by taking every waiting WM_PAINT, in their order.
  static std::vector<HWND> Paints() {
    g_Painted.clear();
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    return g_Painted;
  }

  HWND parent = nullptr;
  HWND other = nullptr;
};

TEST_F(Win32KeptAnswersTest, TheControlOfAnIdentifierFollowsTheZOrderTheIdentifiersAndTheParents) {
  HWND a = Child(parent, 5);
  HWND b = Child(parent, 5);
  HWND c = Child(parent, 7);
  // The first in Z order of the two of the same identifier.
  EXPECT_EQ(Item(parent, 5), a);
  ASSERT_TRUE(SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_EQ(Item(parent, 5), b);
  SetWindowLongPtrA(b, GWLP_ID, 9);
  EXPECT_EQ(Item(parent, 5), a);
  EXPECT_EQ(Item(parent, 9), b);
  other = Make(nullptr, WS_POPUP, 0);
  ASSERT_NE(SetParent(c, other), nullptr);
  EXPECT_EQ(Item(parent, 7), nullptr);
  EXPECT_EQ(Item(other, 7), c);
  ASSERT_TRUE(DestroyWindow(a));
  EXPECT_EQ(Item(parent, 5), nullptr);
  HWND d = Child(parent, 5);
  EXPECT_EQ(Item(parent, 5), d);
  ASSERT_TRUE(DestroyWindow(parent));
  EXPECT_EQ(GetDlgItem(parent, 9), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Win32KeptAnswersTest, AKeptAnswerLeavesTheErrorCodeAsTheWalkDid) {
  // A window of no class answers its identifier with ERROR_INVALID_PARAMETER.
  HWND plain = XxxCreateHeadlessWindow(parent, WS_CHILD, 0, RECT{0, 0, 4, 4}, DefWindowProcA);
  ASSERT_NE(plain, nullptr);
  HWND control = Child(parent, 3);
  for (int round = 0; round < 2; ++round) {
    SetLastError(0);
    EXPECT_EQ(GetDlgItem(parent, 3), control);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << round;
    SetLastError(0);
    EXPECT_EQ(GetDlgItem(parent, 4), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND)) << round;
  }
  DestroyWindow(plain);
  for (int round = 0; round < 2; ++round) {
    SetLastError(0);
    EXPECT_EQ(GetDlgItem(parent, 3), control);
    EXPECT_EQ(GetLastError(), 0u) << round;
  }
}

TEST_F(Win32KeptAnswersTest, WindowsArePaintedParentsFirstAndOnlyWhileShown) {
  HWND first = Child(parent, 1);
  HWND second = Child(parent, 2);
  HWND inner = Child(first, 3);
  EXPECT_EQ(Paints(), (std::vector<HWND>{parent, first, second, inner}));
  // A hidden window waits; a waiting window left alone is not asked again.
  ShowWindow(second, SW_HIDE);
  InvalidateRect(second, nullptr, FALSE);
  InvalidateRect(inner, nullptr, FALSE);
  EXPECT_EQ(Paints(), (std::vector<HWND>{inner}));
  EXPECT_EQ(Paints(), (std::vector<HWND>{}));
  ShowWindow(second, SW_SHOW);
  EXPECT_EQ(Paints(), (std::vector<HWND>{second}));
  // Hidden through its parent's style, then moved to a shown parent one
  // level higher.
  SetWindowLongA(first, GWL_STYLE, static_cast<LONG>(WS_CHILD));
  InvalidateRect(inner, nullptr, FALSE);
  InvalidateRect(second, nullptr, FALSE);
  EXPECT_EQ(Paints(), (std::vector<HWND>{second}));
  ASSERT_NE(SetParent(inner, parent), nullptr);
  EXPECT_EQ(Paints(), (std::vector<HWND>{inner}));
  DestroyWindow(inner);
  InvalidateRect(second, nullptr, FALSE);
  EXPECT_EQ(Paints(), (std::vector<HWND>{second}));
}

}  // namespace
