/*
 * Checks that Contains takes in all four edges: for {10, 20, 30, 40}, x = 30 is inside and x = 31
 * is outside.
 */
#include <gtest/gtest.h>

#include "gui/GuiRect.h"

namespace {

TEST(GuiRectTest, ContainsIncludesEveryEdge) {
  const SRect r{10, 20, 30, 40};
  EXPECT_TRUE(r.Contains(10, 20));
  EXPECT_TRUE(r.Contains(30, 40));
  EXPECT_FALSE(r.Contains(9, 20));
  EXPECT_FALSE(r.Contains(31, 40));
  EXPECT_FALSE(r.Contains(10, 41));
  EXPECT_FALSE(r.Contains(10, 19));
}

}  // namespace
