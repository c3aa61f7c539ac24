// The text report window run modally on the headless records: its texts,
// its layout, the minimum size while a border is dragged and the three ways
// to close it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editor/shell/TextReportDialog.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32Windows.h"

namespace {

// The pump hook is a plain function, so a test's lambda reaches it through this global, which
// RunReport fills before the dialog runs and empties after it.
std::function<void(HWND)> g_Reader;
// Tells RunReport whether the reader was reached; without it a report that never opened would pass
// with its checks unrun.
bool g_ReaderRan = false;

void ReadReport(void*) {
  HWND dialog = XxxRunningModalDialog();
  if (dialog == nullptr || g_ReaderRan) return;
  // Set before the call: the reader sends messages to the dialog, and a hook call made meanwhile
  // must not start it a second time.
  g_ReaderRan = true;
  g_Reader(dialog);
}

// Show returns once the dialog is closed, so the checks have to run from the hook, inside its
// message loop, and the reader has to end by closing the window. The result is false if the hook
// never saw a running dialog.
bool RunReport(CTextReportDialog& report, const char* text, const char* caption, std::function<void(HWND)> reader) {
  g_Reader = std::move(reader);
  g_ReaderRan = false;
  XxxSetPumpHook(ReadReport, nullptr);
  report.Show(text, caption);
  // The hook goes first, since it could otherwise find an emptied g_Reader, and calling an empty
  // std::function throws.
  XxxSetPumpHook(nullptr, nullptr);
  g_Reader = nullptr;
  return g_ReaderRan;
}

std::string WindowText(HWND window) {
  char text[512] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

TEST(TextReportDialog, LinesShowOnePerLineFeedUnderItsCaptionAndOkCloses) {
  CTextReportDialog report("Can't import map", nullptr, nullptr, 500, 400, 200, 200);
  const bool ran = RunReport(report, "first\nsecond\nthird", nullptr, [&](HWND dialog) {
    EXPECT_EQ(WindowText(dialog), "Can't import map");
    ASSERT_NE(report.Field(), nullptr);
    // An edit control breaks lines at a carriage return and line feed pair, so the two line feeds
    // of the text come back as two pairs and make three lines.
    EXPECT_EQ(WindowText(report.Field()), "first\r\nsecond\r\nthird");
    EXPECT_EQ(SendMessageA(report.Field(), EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(WindowText(report.Button()), "Ok");
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrA(report.Field(), GWL_STYLE)), kTextReportEditStyle);
    RECT window{};
    GetWindowRect(dialog, &window);
    EXPECT_EQ(window.right - window.left, 500);
    EXPECT_EQ(window.bottom - window.top, 400);
    // The controls follow the layout of the client area.
    RECT client{};
    GetClientRect(dialog, &client);
    RECT field{};
    RECT button{};
    CTextReportDialog::ComputeLayout(client.right, client.bottom, &field, &button);
    RECT shown{};
    GetWindowRect(report.Field(), &shown);
    // GetWindowRect gives screen coordinates and ComputeLayout client ones, so sizes are compared
    // and not positions.
    EXPECT_EQ(shown.right - shown.left, field.right - field.left);
    EXPECT_EQ(shown.bottom - shown.top, field.bottom - field.top);
    EXPECT_EQ(field.bottom, client.bottom - 43);
    RECT placed{};
    GetWindowRect(report.Button(), &placed);
    EXPECT_EQ(placed.right - placed.left, 70);
    EXPECT_EQ(placed.bottom - placed.top, 20);
    EXPECT_EQ(button.right - button.left, 70);
    EXPECT_EQ(GetFocus(), report.Button());
    SendMessageA(report.Button(), BM_CLICK, 0, 0);
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(report.Window(), nullptr);
}

TEST(TextReportDialog, WithoutACaptionTheWindowIsTitledError) {
  CTextReportDialog report(nullptr, nullptr, nullptr, 300, 300, 200, 200);
  EXPECT_TRUE(RunReport(report, "", nullptr, [](HWND dialog) {
    EXPECT_EQ(WindowText(dialog), "Error");
    SendMessageA(dialog, WM_CLOSE, 0, 0);
  }));
}

TEST(TextReportDialog, EscapeTheCloseBoxAndOkAllCloseIt) {
  const std::function<void(HWND)> ways[] = {
      [](HWND) { XxxTestKey(VK_ESCAPE); },
      [](HWND dialog) { SendMessageA(dialog, WM_CLOSE, 0, 0); },
      [](HWND) { XxxTestKey(VK_RETURN); },
  };
  int way = 0;
  for (const auto& close : ways) {
    SCOPED_TRACE(way++);
    CTextReportDialog report("Errors", nullptr, nullptr, 400, 300, 200, 200);
    EXPECT_TRUE(RunReport(report, "one line", nullptr, close));
    EXPECT_EQ(report.Window(), nullptr);
  }
}

TEST(TextReportDialog, TheLayoutPlacesTheFieldAboveTheCentredButton) {
  struct SCase {
    int width, height;
    RECT field, button;
  };
  // The button is centred with the half pixel dropped: (484 - 70) / 2 = 207, and (185 - 70) / 2 =
  // 57.5 gives 57. Its top lies 15 below the field: 319 + 15 = 334.
  const SCase cases[] = {
      {484, 362, {0, 0, 484, 319}, {207, 334, 277, 354}},
      {185, 162, {0, 0, 185, 119}, {57, 134, 127, 154}},
  };
  for (const SCase& c : cases) {
    RECT field{};
    RECT button{};
    CTextReportDialog::ComputeLayout(c.width, c.height, &field, &button);
    EXPECT_EQ(field.right, c.field.right);
    EXPECT_EQ(field.bottom, c.field.bottom);
    EXPECT_EQ(button.left, c.button.left);
    EXPECT_EQ(button.top, c.button.top);
    EXPECT_EQ(button.right, c.button.right);
    EXPECT_EQ(button.bottom, c.button.bottom);
  }
}

TEST(TextReportDialog, DraggingBelowTheMinimumStopsThereWithTheOppositeEdgesKept) {
  struct SCase {
    WPARAM edge;
    RECT dragged;
    RECT kept;
  };
  // The dragged edge is set back from the one opposite: in the first row left = 600 - 200 = 400
  // and top = 500 - 200 = 300. A side that is large enough stays as dragged, such as the height of
  // 300 under WMSZ_RIGHT.
  const SCase cases[] = {
      // The top-left corner below 200 x 200: the bottom-right corner stays.
      {WMSZ_TOPLEFT, {450, 380, 600, 500}, {400, 300, 600, 500}},
      // At the minimum nothing moves; one pixel past it gives way.
      {WMSZ_TOPLEFT, {400, 300, 600, 500}, {400, 300, 600, 500}},
      {WMSZ_TOPLEFT, {401, 301, 600, 500}, {400, 300, 600, 500}},
      {WMSZ_BOTTOMRIGHT, {100, 100, 250, 199}, {100, 100, 300, 300}},
      {WMSZ_RIGHT, {100, 100, 120, 400}, {100, 100, 300, 400}},
      {WMSZ_TOP, {100, 350, 400, 400}, {100, 200, 400, 400}},
  };
  for (const SCase& c : cases) {
    RECT r = c.dragged;
    CTextReportDialog::KeepMinimumSize(c.edge, &r, 200, 200);
    EXPECT_EQ(r.left, c.kept.left) << c.edge;
    EXPECT_EQ(r.top, c.kept.top) << c.edge;
    EXPECT_EQ(r.right, c.kept.right) << c.edge;
    EXPECT_EQ(r.bottom, c.kept.bottom) << c.edge;
  }
  // Through the window's own message.
  CTextReportDialog report("Sizing", nullptr, nullptr, 500, 400, 200, 200);
  EXPECT_TRUE(RunReport(report, "text", nullptr, [](HWND dialog) {
    RECT r{450, 380, 600, 500};
    // WM_SIZING carries the edge in wParam and the address of the rectangle in lParam; the window
    // corrects it in place, so r holds the result after the send.
    SendMessageA(dialog, WM_SIZING, WMSZ_TOPLEFT, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.left, 400);
    EXPECT_EQ(r.top, 300);
    EXPECT_EQ(r.right, 600);
    EXPECT_EQ(r.bottom, 500);
    SendMessageA(dialog, WM_CLOSE, 0, 0);
  }));
}

}  // namespace
