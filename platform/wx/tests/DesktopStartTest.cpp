/*
 * Checks when the desktop toolkit starts, what a start changes in the process and what a stop puts
 * back. ExpectHeadless holds the checks for a refused start, and the first test runs it under
 * three environments; the other tests need a display and are skipped without one. Environment,
 * locale, wxTheApp and the pump hook belong to the whole process, so scoped variables and TearDown
 * keep one test from affecting the next.
 */
#include "platform/wx/WxDesktop.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win32/Win32CommonDialogs.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/wx/tests/DesktopTestSupport.h"

namespace {

class DesktopStartTest : public testing::Test {
 protected:
  // Also runs after a skipped test, a refused start or a test that has already stopped the
  // desktop, so XxxStopDesktop has to accept being called with nothing started.
  void TearDown() override {
    XxxStopDesktop();
    XxxSetDesktopHeadless(false);
  }
};

// Every headless start leaves the toolkit alone and the records with their
// answerers.
void ExpectHeadless(const char* what) {
  SCOPED_TRACE(what);
  // The counter covers the whole process and earlier tests may have raised it, so only the
  // difference is compared.
  const int starts = XxxDesktopToolkitStarts();
  char name[] = "desktop_tests";
  char* argv[] = {name, nullptr};
  EXPECT_FALSE(XxxStartDesktop(1, argv));
  EXPECT_FALSE(XxxDesktopIsShown());
  EXPECT_EQ(XxxDesktopToolkitStarts(), starts);
  EXPECT_EQ(wxTheApp, nullptr);
  EXPECT_FALSE(XxxPumpHookIsSet());
  // The default answerers: the box's default button, a cancelled dialog.
  EXPECT_EQ(MessageBoxA(nullptr, "Save the map?", "Editor", MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
  char file[260] = "";
  OPENFILENAMEA open{};
  open.lStructSize = sizeof(open);
  open.lpstrFile = file;
  open.nMaxFile = sizeof(file);
  EXPECT_FALSE(GetOpenFileNameA(&open));
  XxxStopDesktop();
}

TEST_F(DesktopStartTest, WithoutADisplayOrWhenAskedTheRecordsRunAlone) {
  {
    CXxxScopedEnvironment display("DISPLAY", nullptr);
    CXxxScopedEnvironment wayland("WAYLAND_DISPLAY", nullptr);
    ExpectHeadless("no display at all");
  }
  {
    // A Wayland display is used only with a backend the user chose.
    CXxxScopedEnvironment display("DISPLAY", nullptr);
    CXxxScopedEnvironment wayland("WAYLAND_DISPLAY", "wayland-0");
    CXxxScopedEnvironment backend("GDK_BACKEND", nullptr);
    ExpectHeadless("Wayland without a chosen backend");
    EXPECT_EQ(std::getenv("GDK_BACKEND"), nullptr);
  }
  {
    // A display is named here, so the refusal has to come from the headless request and not from
    // an empty environment.
    CXxxScopedEnvironment display("DISPLAY", ":110");
    XxxSetDesktopHeadless(true);
    ExpectHeadless("headless asked for");
    XxxSetDesktopHeadless(false);
  }
}

TEST_F(DesktopStartTest, OnADisplayTheToolkitStartsAndStopsInReverse) {
  XXX_SKIP_WITHOUT_DISPLAY();
  CXxxScopedEnvironment backend("GDK_BACKEND", nullptr);
  // Copied into a string because a later setlocale call may overwrite the buffer it returned.
  const std::string localeBefore = std::setlocale(LC_ALL, nullptr);
  const int starts = XxxDesktopToolkitStarts();
  ASSERT_TRUE(XxxStartDesktop(0, nullptr));
  EXPECT_TRUE(XxxDesktopIsShown());
  EXPECT_EQ(XxxDesktopToolkitStarts(), starts + 1);
  ASSERT_NE(std::getenv("GDK_BACKEND"), nullptr);
  EXPECT_STREQ(std::getenv("GDK_BACKEND"), "x11");
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  EXPECT_NE(wxTheApp, nullptr);
  EXPECT_TRUE(XxxPumpHookIsSet());
  // A second start changes nothing.
  EXPECT_TRUE(XxxStartDesktop(0, nullptr));
  EXPECT_EQ(XxxDesktopToolkitStarts(), starts + 1);

  XxxStopDesktop();
  EXPECT_FALSE(XxxDesktopIsShown());
  EXPECT_EQ(wxTheApp, nullptr);
  EXPECT_FALSE(XxxPumpHookIsSet());
  EXPECT_EQ(std::getenv("GDK_BACKEND"), nullptr);
  EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), localeBefore);

  // And starts again in the same process.
  ASSERT_TRUE(XxxStartDesktop(0, nullptr));
  // Two more than at the beginning: the repeated start added nothing, and stopping did not lower
  // the count.
  EXPECT_EQ(XxxDesktopToolkitStarts(), starts + 2);
}

TEST_F(DesktopStartTest, ABackendTheUserChoseIsKept) {
  XXX_SKIP_WITHOUT_DISPLAY();
  CXxxScopedEnvironment backend("GDK_BACKEND", "x11");
  ASSERT_TRUE(XxxStartDesktop(0, nullptr));
  // Stopped here and not left to TearDown: the variable must be read after the stop but before the
  // scope restores its old value.
  XxxStopDesktop();
  ASSERT_NE(std::getenv("GDK_BACKEND"), nullptr);
  EXPECT_STREQ(std::getenv("GDK_BACKEND"), "x11");
}

TEST_F(DesktopStartTest, NumbersKeepTheDecimalPointUnderADecimalCommaLocale) {
  XXX_SKIP_WITHOUT_DISPLAY();
  const char* found = nullptr;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "ru_RU.UTF-8"}) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      found = name;
      break;
    }
  }
  // The search above changed the process's own locale; this undoes it, leaving the locale to reach
  // the start through the environment alone.
  std::setlocale(LC_ALL, "C");
  if (found == nullptr) GTEST_SKIP() << "no decimal-comma locale is installed (locale -a)";
  // LC_ALL outranks LC_NUMERIC and LANG, so a start that adopted the environment's number format
  // would print 1.5 as "1,5".
  CXxxScopedEnvironment all("LC_ALL", found);
  ASSERT_TRUE(XxxStartDesktop(0, nullptr));
  char text[32];
  std::snprintf(text, sizeof(text), "%g", 1.5);
  EXPECT_STREQ(text, "1.5");
  double read = 0;
  EXPECT_EQ(std::sscanf("2.25", "%lf", &read), 1);
  // The count alone would not show a wrong locale: with a decimal comma, sscanf stops at the
  // point, still returns 1 and reads 2.
  EXPECT_EQ(read, 2.25);
}

}  // namespace
