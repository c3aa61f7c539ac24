// The debug monitor's text lines.
#include <gtest/gtest.h>

#include <string>

#include "files/DebugMonitor.h"

namespace {

// Takes a monitor through its 30 lines: numbers start at 1, 0 means that none is free, and a
// deleted number is given out again. It then checks which numbers accept text, how long a text may
// be and how clearing treats free lines. Last comes the global monitor, which exists once at a
// time.
TEST(DebugMonitor, LinesAndTheirLimits) {
  CDebugMonitor monitor;
  for (int n = 1; n <= 30; ++n) EXPECT_EQ(monitor.CreateLine(n, 0, 10, 10), n);
  EXPECT_EQ(monitor.CreateLine(0, 0, 1, 1), 0);  // the 31st
  monitor.DeleteLine(7);
  EXPECT_EQ(monitor.CreateLine(5, 6, 7, 8), 7);
  struct SCase {
    int line;
    DWORD result;
  };
  for (const SCase& c : {SCase{0, 0x80004005u}, SCase{1, 0u}, SCase{30, 0u}, SCase{31, 0x80004005u}})
    EXPECT_EQ(monitor.PrintLine(c.line, "x%d", 1), c.result) << c.line;
  // The buffer holds 16535 characters and the terminator.
  const std::string fits(16535, 'a');
  EXPECT_EQ(monitor.PrintLine(2, "%s", fits.c_str()), 0u);
  EXPECT_EQ(monitor.PrintLine(2, "%s", (fits + "b").c_str()), 0x80004005u);
  EXPECT_EQ(monitor.GetLine(2)->text, fits);
  monitor.DeleteLine(30);
  EXPECT_EQ(monitor.ClearAllLines(), 0x80004005u);
  EXPECT_FALSE(monitor.GetLine(1)->visible);
  // Only line 3 made: it is hidden, and the free lines make it a failure.
  CDebugMonitor single;
  for (int n = 1; n <= 3; ++n) ASSERT_EQ(single.CreateLine(0, 0, 10, 10), n);
  single.DeleteLine(1);
  single.DeleteLine(2);
  ASSERT_EQ(single.PrintLine(3, "shown"), 0u);
  ASSERT_TRUE(single.GetLine(3)->visible);
  EXPECT_EQ(single.ClearAllLines(), 0x80004005u);
  EXPECT_FALSE(single.GetLine(3)->visible);
  EXPECT_EQ(CreateDebugMonitor(), 0u);
  CDebugMonitor* first = g_pDebugMonitor;
  // A second create fails and leaves the first monitor in place.
  EXPECT_EQ(CreateDebugMonitor(), 0x80048003u);
  EXPECT_EQ(g_pDebugMonitor, first);
  EXPECT_EQ(ReleaseDebugMonitor(), 0u);
  EXPECT_EQ(g_pDebugMonitor, nullptr);
}

}  // namespace
