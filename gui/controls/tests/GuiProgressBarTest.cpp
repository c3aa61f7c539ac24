// The progress bar: the value clamped to the total with its percentage
// text, the numbers set through the property store, and the quads of the
// simple and the bordered bar.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/GuiClassFactory.h"
#include "gui/controls/GuiProgressBar.h"
#include "gui/controls/tests/GuiControlFixture.h"

namespace {

using gui_control_test::GuiControlFixture;
using gui_control_test::SQuad;

// Holds a bar 100 wide and 20 high at (10, 20) with a total of 100, so one unit of value is one
// pixel of width and one percent.
class GuiProgressBarTest : public GuiControlFixture {
 protected:
  // The base sets up first because the bar is created on top of what it prepares; TearDown goes
  // the opposite way.
  void SetUp() override {
    GuiControlFixture::SetUp();
    m_pBar = std::make_unique<CGuiProgressBar>("Progress", SRect{10, 20, 110, 40}, 100);
  }
  void TearDown() override {
    // The bar must be gone before the base fixture takes down what it was built on.
    m_pBar.reset();
    GuiControlFixture::TearDown();
  }
  std::unique_ptr<CGuiProgressBar> m_pBar;
};

// The percentage is cut, not rounded: 2 of 3 is 66.67 and reads "66%", and one short of a huge
// total reads "99%", so "100%" appears only when the total is reached.
TEST_F(GuiProgressBarTest, ValueIsClampedToTheTotalAndShownAsAWholePercentage) {
  struct SCase {
    INT total;
    INT value;
    INT stored;
    const char* percent;
  };
  // The last row is the subtle one: 22000000 x 100 is 2200000000, past the signed limit of
  // 2147483647 though still within an unsigned 32-bit number.
  const SCase cases[] = {
      {100, 42, 42, "42%"},
      {100, 150, 100, "100%"},
      {100, -5, 0, "0%"},
      {100, 100, 100, "100%"},
      {100, 101, 100, "100%"},
      {100, 0, 0, "0%"},
      {100, -1, 0, "0%"},
      {3, 1, 1, "33%"},
      {3, 2, 2, "66%"},
      // Byte counts of large downloads: value x 100 does not fit 32 bits.
      {2000000000, 1500000000, 1500000000, "75%"},
      {0x7FFFFFFF, 0x7FFFFFFE, 0x7FFFFFFE, "99%"},
      {25000000, 22000000, 22000000, "88%"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " of " + std::to_string(c.total));
    CGuiProgressBar bar("Progress", SRect{0, 0, 100, 20}, c.total);
    bar.SetValue(c.value);
    EXPECT_EQ(bar.GetValue(), c.stored);
    EXPECT_STREQ(bar.GetPercentText().GetText(), c.percent);
  }
}

// A total of zero has no percentage to work out, so SetValue leaves both the number and the text
// as they were.
TEST_F(GuiProgressBarTest, WithTotalZeroSetValueChangesNothing) {
  CGuiProgressBar bar("Progress", SRect{0, 0, 100, 20}, 0);
  bar.SetValue(50);
  EXPECT_EQ(bar.GetValue(), 0);
  // The text is still empty, not "0%", because no value was ever accepted.
  EXPECT_STREQ(bar.GetPercentText().GetText(), "");
  // A bar that had a value keeps it and its text when the total becomes 0.
  m_pBar->SetValue(30);
  m_pBar->SetTotal(0);
  m_pBar->SetValue(70);
  EXPECT_EQ(m_pBar->GetValue(), 30);
  EXPECT_STREQ(m_pBar->GetPercentText().GetText(), "30%");
}

TEST_F(GuiProgressBarTest, SetTotalAppliesTheCurrentValueAgain) {
  m_pBar->SetValue(50);
  // The value 50 no longer fits and is cut to 40, which is the whole of the new total.
  m_pBar->SetTotal(40);
  EXPECT_EQ(m_pBar->GetValue(), 40);
  EXPECT_STREQ(m_pBar->GetPercentText().GetText(), "100%");
  m_pBar->SetTotal(200);
  // The earlier 50 is not remembered: raising the total works from the stored 40, and 40 of 200 is
  // 20%.
  EXPECT_EQ(m_pBar->GetValue(), 40);
  EXPECT_STREQ(m_pBar->GetPercentText().GetText(), "20%");
}

// Properties write the stored numbers directly, with neither the clamping nor the new percentage
// text that SetValue brings.
TEST_F(GuiProgressBarTest, ThePropertyStoreSetsTheNumbersOnly) {
  m_pBar->SetValue(10);
  // Value is set while the total is still 100. A clamp at this point would leave 100 instead of
  // 250.
  ASSERT_TRUE(m_pBar->SetPropertyFromTextByName("Value", "250"));
  ASSERT_TRUE(m_pBar->SetPropertyFromTextByName("Total", "1000"));
  EXPECT_EQ(m_pBar->GetValue(), 250);
  EXPECT_EQ(m_pBar->GetTotal(), 1000);
  EXPECT_STREQ(m_pBar->GetPercentText().GetText(), "10%");
  // Passing the value through SetValue brings the text up to date: 250 of 1000 is 25%.
  m_pBar->SetValue(m_pBar->GetValue());
  EXPECT_STREQ(m_pBar->GetPercentText().GetText(), "25%");
}

TEST_F(GuiProgressBarTest, PropertiesFollowTheObjectsInTheirOrderWithTheirDefaults) {
  const char* const names[] = {"Total",      "Value",       "ProgressImage", "ProgressEndImage", "LeftImage",
                               "RightImage", "TiledBorder", "Font",          "FontColor",        "ProgressColor"};
  // The bar's own properties are numbered straight after the inherited ones, so a property
  // inserted or moved shifts the numbers checked below.
  ASSERT_EQ(m_pBar->GetPropertyCount(), GUI_PROPNUM_BASE_COUNT + 10);
  for (INT i = 0; i < 10; ++i) {
    EXPECT_STREQ(m_pBar->GetPropertyName(GUI_PROPNUM_BASE_COUNT + i).GetText(), names[i]);
    EXPECT_TRUE(m_pBar->IsPropertyDefault(GUI_PROPNUM_BASE_COUNT + i)) << names[i];
  }
  EXPECT_EQ(m_pBar->GetFrame(), GUI_FRAME_PLAIN);
  EXPECT_TRUE(m_pBar->IsPropertyDefault(GUI_PROPNUM_FRAME));
  EXPECT_STREQ(m_pBar->PropertyToTextByName("Total").GetText(), "100");
  EXPECT_NE(m_pBar->GetPropertyPtr("ProgressImage"), nullptr);
  // GetPropertyPtr gives the address of the stored texture pointer, hence the extra dereference. A
  // new bar already has a bar image without one being set.
  EXPECT_NE(*static_cast<CW3Texture**>(m_pBar->GetPropertyPtr("ProgressImage")), nullptr);
}

TEST_F(GuiProgressBarTest, TheFactoryMakesProgressBars) {
  // The factory takes the short class name as well as the full one used below, and the caller owns
  // the object it returns.
  std::unique_ptr<CGuiObject> made(GuiCreateObject("ProgressBar", "Made", SRect{0, 0, 50, 10}));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetClassType(), GUI_CLASS_PROGRESSBAR);
  std::unique_ptr<CGuiObject> full(GuiCreateObject("CGuiProgressBar", "Full", SRect{0, 0, 50, 10}));
  ASSERT_NE(full, nullptr);
  EXPECT_STREQ(full->GetName().GetText(), "Full");
}

// The same share is cut from the destination and from the image, so the picture is uncovered as
// the value grows, not squeezed.
TEST_F(GuiProgressBarTest, ASimpleBarDrawsTheValuesShareOfItsImageInTheBarColour) {
  CW3Texture* image = Picture("Gui\\Bar.tga", 64, 8, 0xFF00FF00u);
  ASSERT_TRUE(m_pBar->SetPropertyByName("ProgressImage", image));
  m_pBar->SetPropertyFromTextByName("ProgressColor", "0x12345678");
  m_pBar->SetTransparency(0x80);
  struct SCase {
    INT total;
    INT value;
    INT right;        // of the destination
    INT sourceRight;  // in the image's pixels
  };
  // 1 of 4 gives 25 of the 100 wide bar, so the right edge is 10 + 25 = 35, and 16 of the image's
  // 64 pixels. 1 of 3 is cut down in both: 33 and 21.
  const SCase cases[] = {
      {4, 1, 35, 16},
      {100, 100, 110, 64},
      {3, 1, 43, 21},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " of " + std::to_string(c.total));
    // The total goes first: with the previous row's total of 4 still set, the value 100 would be
    // clamped to 4.
    m_pBar->SetTotal(c.total);
    m_pBar->SetValue(c.value);
    // Drops what was recorded earlier, so the single quad expected below belongs to this Draw.
    XxxD3DNullClearCalls();
    EXPECT_EQ(m_pBar->Draw(), 1);
    const std::vector<SQuad> bar = QuadsOf(image, 64.0f, 8.0f);
    ASSERT_EQ(bar.size(), 1u);
    EXPECT_EQ(bar[0].dest, (SRect{10, 20, c.right, 40}));
    EXPECT_EQ(bar[0].source, (SRect{0, 0, c.sourceRight, 8}));
    // The top byte comes from the transparency 0x80 and replaces the colour's own 0x12; the other
    // three bytes stay.
    EXPECT_EQ(bar[0].colour, 0x80345678u);
  }
}

TEST_F(GuiProgressBarTest, ABarWithTotalZeroDrawsEmpty) {
  CW3Texture* image = Picture("Gui\\Bar.tga", 64, 8, 0xFF00FF00u);
  CGuiProgressBar bar("Empty", SRect{10, 20, 110, 40}, 0);
  ASSERT_TRUE(bar.SetPropertyByName("ProgressImage", image));
  bar.SetValue(50);
  XxxD3DNullClearCalls();
  bar.Draw();
  // An empty quad is accepted as well as none at all; what counts is that no width is covered.
  for (const SQuad& quad : QuadsOf(image)) EXPECT_EQ(quad.dest.right, quad.dest.left);
  EXPECT_EQ(GlyphCount(), 0u);
}

TEST_F(GuiProgressBarTest, ABorderedBarDrawsItsBarAndEndInTheClientAreaThenTheBorder) {
  CW3Texture* image = Picture("Gui\\Bar.tga", 64, 8, 0xFF00FF00u);
  CW3Texture* end = Picture("Gui\\End.tga", 3, 8, 0xFF0000FFu);
  CW3Texture* border = Picture("Gui\\Border.tga", 16, 20, 0xFF808080u);
  CW3Texture* left = Picture("Gui\\Left.tga", 4, 20, 0xFFFF0000u);
  CW3Texture* right = Picture("Gui\\Right.tga", 6, 20, 0xFFFFFF00u);
  ASSERT_TRUE(m_pBar->SetPropertyByName("ProgressImage", image));
  ASSERT_TRUE(m_pBar->SetPropertyByName("ProgressEndImage", end));
  ASSERT_TRUE(m_pBar->SetPropertyByName("TiledBorder", border));
  ASSERT_TRUE(m_pBar->SetPropertyByName("LeftImage", left));
  ASSERT_TRUE(m_pBar->SetPropertyByName("RightImage", right));
  m_pBar->SetPropertyFromTextByName("ProgressColor", "0xFF112233");
  // The client rectangle is relative to the object, so it starts at 10 + 4 = 14 and 20 + 2 = 22 on
  // the screen. It leaves 4 on the left and 6 on the right, the widths of the two side pictures.
  m_pBar->SetClientRect(SRect{4, 2, 94, 18});
  m_pBar->SetValue(50);
  XxxD3DNullClearCalls();
  m_pBar->Draw();
  const std::vector<SQuad> quads = Quads();
  // t = 45 of the client width 90, the end 3 wide; the height is the object's.
  ASSERT_GE(quads.size(), 5u);
  // The order of the quads is part of the check: end piece, bar, then the border and its sides,
  // which therefore lie over the bar.
  EXPECT_EQ(quads[0].texture, IdOf(end));
  EXPECT_EQ(quads[0].dest, (SRect{14 + 42, 22, 14 + 45, 42}));
  EXPECT_EQ(quads[0].colour, 0xFF112233u);
  EXPECT_EQ(quads[1].texture, IdOf(image));
  // The bar stops at 42, where the end piece begins, so the two together cover the 45 without
  // overlapping.
  EXPECT_EQ(quads[1].dest, (SRect{14, 22, 14 + 42, 42}));
  EXPECT_EQ(quads[2].texture, IdOf(border));
  // The border spans the client width but the object's full height, from 20 to 40.
  EXPECT_EQ(quads[2].dest, (SRect{14, 20, 104, 40}));
  // The border keeps its own colours; the bar colour tints only the bar and its end.
  EXPECT_EQ(quads[2].colour, 0xFFFFFFFFu);
  EXPECT_EQ(quads[3].texture, IdOf(left));
  EXPECT_EQ(quads[3].dest, (SRect{10, 20, 14, 40}));
  EXPECT_EQ(quads[4].texture, IdOf(right));
  EXPECT_EQ(quads[4].dest, (SRect{104, 20, 110, 40}));
}

TEST_F(GuiProgressBarTest, ATiledBorderWithoutABarImageDrawsBackgroundFrameAndTextsOnly) {
  CW3Texture* back = Picture("Gui\\Back.tga", 8, 8, 0xFF202020u);
  CW3Texture* border = Picture("Gui\\Border.tga", 16, 20, 0xFF808080u);
  CW3Texture* left = Picture("Gui\\Left.tga", 4, 20, 0xFFFF0000u);
  m_pBar->SetBackground(back);
  // Needed because a new bar comes with an image. The cast gives the null the texture pointer type
  // that the property takes.
  ASSERT_TRUE(m_pBar->SetPropertyByName("ProgressImage", static_cast<CW3Texture*>(nullptr)));
  ASSERT_TRUE(m_pBar->SetPropertyByName("TiledBorder", border));
  ASSERT_TRUE(m_pBar->SetPropertyByName("LeftImage", left));
  m_pBar->SetValue(50);
  XxxD3DNullClearCalls();
  m_pBar->Draw();
  EXPECT_EQ(QuadsOf(back).size(), 1u);
  // The border pictures belong to the bordered way of drawing, which needs a bar image too;
  // setting them alone brings up none of them.
  EXPECT_TRUE(QuadsOf(border).empty());
  EXPECT_TRUE(QuadsOf(left).empty());
  // The plain frame's four sides.
  EXPECT_GE(Quads().size(), 2u);
  EXPECT_EQ(GlyphCount(), 3u);  // "50%"
  m_pBar->SetBackground(nullptr);
}

// The percentage and the caption are separate texts, and ShowPercentText switches only the first.
TEST_F(GuiProgressBarTest, HidingThePercentageKeepsTheCaption) {
  struct SCase {
    bool percent;
    const char* caption;
    UINT glyphs;
  };
  // The glyph counts add up: "33%" is 3 and "ab" is 2, so both together give 5.
  const SCase cases[] = {
      {true, "", 3},     // "33%"
      {true, "ab", 5},   //
      {false, "ab", 2},  //
      {false, "", 0},
  };
  m_pBar->SetTotal(3);
  m_pBar->SetValue(1);
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.percent ? "shown " : "hidden ") + c.caption);
    m_pBar->ShowPercentText(c.percent);
    m_pBar->SetText(c.caption);
    XxxD3DNullClearCalls();
    m_pBar->Draw();
    EXPECT_EQ(GlyphCount(), c.glyphs);
  }
}

// The text given here becomes the caption; the percentage is still worked out from the value, 7 of
// 100.
TEST_F(GuiProgressBarTest, SetValueAndTextSetsBoth) {
  m_pBar->SetValueAndText(7, "Loading");
  EXPECT_EQ(m_pBar->GetValue(), 7);
  EXPECT_STREQ(m_pBar->GetPercentText().GetText(), "7%");
  EXPECT_STREQ(m_pBar->GetText().GetText(), "Loading");
}

}  // namespace
