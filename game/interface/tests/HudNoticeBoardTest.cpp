// The HUD notice board's slots and times, and the blinking frame's timing.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/interface/HudNoticeBoard.h"
#include "game/interface/ObjectFlasher.h"

namespace {

// Drives the notice board and the blinking frame with hand-picked millisecond times instead of a
// clock, so each boundary can be checked exactly. The board is one shared instance reached through
// Get(), so the fixture releases it after each test to keep one test's texts out of the next; the
// frame is a local object and needs no fixture.
class HudNoticeBoardTest : public ::testing::Test {
 protected:
  void TearDown() override { HudNoticeBoard::Release(); }
};

TEST_F(HudNoticeBoardTest, ATextShowsForItsDurationThenFades) {
  HudNoticeBoard& board = HudNoticeBoard::Get();
  board.Show(5, "Hello", 4000, 2000, 1000);
  // Shown at 1000, the text stays full until 1000 + 4000 = 5000, then fades over 2000: at 6000
  // half is left, at 7000 nothing. A time before the showing (900) counts as full.
  const std::pair<DWORD, float> cases[] = {{1000, 1.0f}, {4999, 1.0f}, {5000, 1.0f}, {6000, 0.5f},
                                           {7000, 0.0f}, {900, 1.0f}};
  for (const auto& [now, opacity] : cases) EXPECT_FLOAT_EQ(board.GetOpacity(5, now), opacity) << now;
  board.Think(6999);
  EXPECT_EQ(board.GetSlot(5).text, "Hello");
  board.Think(7000);
  EXPECT_FALSE(board.GetSlot(5).shown);
}

TEST_F(HudNoticeBoardTest, WithoutFadeATextGoesAtTheEndOfItsDuration) {
  HudNoticeBoard& board = HudNoticeBoard::Get();
  board.Show(0, "Now", 2000, 0, 0);
  EXPECT_FLOAT_EQ(board.GetOpacity(0, 1999), 1.0f);
  // With no fade the end itself is already dark, whereas a fading text is still full at that
  // moment.
  EXPECT_FLOAT_EQ(board.GetOpacity(0, 2000), 0.0f);
}

TEST_F(HudNoticeBoardTest, SlotsAreClearedOnDemandAndOthersIgnored) {
  HudNoticeBoard& board = HudNoticeBoard::Get();
  board.Show(3, "3 left", 2000, 0, 0);
  board.Show(HudNoticeBoard::kSlotCount, "past", 2000, 0, 0);
  board.Show(-1, "before", 2000, 0, 0);
  board.Clear(3);
  board.Clear(99);
  EXPECT_FALSE(board.GetSlot(3).shown);
  EXPECT_FLOAT_EQ(board.GetOpacity(3, 10), 0.0f);
  // The record of shown texts outlives Clear, leaves out the out-of-range slots, and is emptied by
  // taking it.
  EXPECT_EQ(board.TakeShown(), (std::vector<std::pair<int, std::string>>{{3, "3 left"}}));
  EXPECT_TRUE(board.TakeShown().empty());
}

TEST_F(HudNoticeBoardTest, TheBoardIsMadeOnFirstUseAndEmptyAgainAfterRelease) {
  HudNoticeBoard::Get().Show(1, "hint", 1000, 0, 0);
  HudNoticeBoard::Release();
  EXPECT_FALSE(HudNoticeBoard::Get().GetSlot(1).shown);
}

TEST(ObjectFlasherTiming, TheFrameShowsInTheSecondHalfOfEachPeriodUntilItsLifetimeEnds) {
  const ObjectFlasher flasher("Quest", 10, 20, 60, 40, 3200, 1000);
  // The period is 400, counted from the start at 1000: at 3999, 2999 % 400 = 199 is dark; at 4100,
  // 3100 % 400 = 300 is lit.
  const std::pair<DWORD, bool> lit[] = {{1000, false}, {1199, false}, {1200, true}, {1399, true},
                                        {1400, false}, {1600, true},  {3999, false}, {4100, true}};
  for (const auto& [now, on] : lit) EXPECT_EQ(flasher.IsLit(now), on) << now;
  // The last moment, 1000 + 3200 = 4200, still belongs to the lifetime.
  EXPECT_FALSE(flasher.IsOver(4200));
  EXPECT_TRUE(flasher.IsOver(4201));
  EXPECT_STREQ(flasher.GetControl(), "Quest");
}

}  // namespace
