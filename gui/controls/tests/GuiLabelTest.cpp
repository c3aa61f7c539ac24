/*
 * Checks how a label places its text and icon, which colours, fonts and icon frames it uses, and
 * which properties it regards as changed, along with the free alignment and font page functions.
 * Tests set properties by name, bring about a layout, and read the result from GetLayout or, after
 * DrawAlone, from the recorded draws. Expected positions are computed from text sizes measured at
 * run time, so they do not depend on the font's exact metrics. The object under the mouse is
 * shared state: tests that set it to a label reset it before that label is destroyed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/device/W3DeviceResults.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/tests/GuiControlsFixture.h"

namespace {

using gui_controls_test::GuiControlsFixture;

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class GuiLabelTest : public GuiControlsFixture {};

// Has to be wider than an icon's 42 pixel cell and wider than the 20 pixel rectangle used further
// down; both are checked where they matter.
constexpr char kWide[] = "A rather wide caption";

// Needs no fixture, because the function works on numbers alone.
TEST(GuiAlignOffsetTest, EveryAlignmentWithRoomAndWithout) {
  // Free space (70, 29) and (-31, -11): halves truncate toward zero.
  struct SCase {
    INT align;
    SPoint room, overflow;
  } const cases[] = {
      {GUI_ALIGN_NOALIGN, {0, 0}, {0, 0}},        {GUI_ALIGN_BOTTOMLEFT, {0, 29}, {0, -11}},
      {GUI_ALIGN_BOTTOM, {35, 29}, {-15, -11}},   {GUI_ALIGN_BOTTOMRIGHT, {70, 29}, {-31, -11}},
      {GUI_ALIGN_MIDLEFT, {0, 14}, {0, -5}},      {GUI_ALIGN_MIDDLE, {35, 14}, {-15, -5}},
      {GUI_ALIGN_MIDRIGHT, {70, 14}, {-31, -5}},  {GUI_ALIGN_TOPLEFT, {0, 0}, {0, 0}},
      {GUI_ALIGN_TOP, {35, 0}, {-15, 0}},         {GUI_ALIGN_TOPRIGHT, {70, 0}, {-31, 0}},
      {GUI_ALIGN_ICONONLEFT, {0, 0}, {0, 0}},     {GUI_ALIGN_ICONONTOP, {0, 0}, {0, 0}},
      {GUI_ALIGN_STRECHED, {0, 0}, {0, 0}},       {GUI_ALIGN_CENTERED, {0, 0}, {0, 0}},
      {-1, {0, 0}, {0, 0}},                       {15, {0, 0}, {0, 0}},
  };
  // The rectangle is 100 by 50 and starts away from the origin, which shows that offsets are
  // relative to its corner. A 30 by 21 content leaves 29 below, half of which is 14; a 131 by 61
  // content leaves -31 beside it, half of which is -15. Values without a rule, such as -1 and 15,
  // give no offset.
  const SRect rect{200, 100, 300, 150};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.align);
    EXPECT_EQ(GuiAlignOffset(rect, c.align, 30, 21), c.room);
    EXPECT_EQ(GuiAlignOffset(rect, c.align, 131, 61), c.overflow);
  }
}

TEST_F(GuiLabelTest, IconAndTextArePlacedBesideOrAboveEachOther) {
  CW3Texture* tall = Icon("Gui\\Tall.tga", 40, 40);
  CW3Texture* flat = Icon("Gui\\Flat.tga", 16, 8);
  const SPoint wide = Measure(kWide);
  const SPoint narrow = Measure("i");
  // These four conditions make each case match its description. If the font's size changed too
  // far, the test would stop here instead of failing in the formulas below.
  ASSERT_LT(narrow.x, 42);
  ASSERT_GT(wide.x, 42);
  ASSERT_LT(wide.y, 42);
  ASSERT_GT(wide.y, 10);
  struct SCase {
    const char* what;
    CW3Texture* icon;
    const char* text;
    INT placement;
    // The icon is moved in by its one-pixel gap only along the axis on which icon and text follow
    // each other, and only where the icon's cell is the larger across it: x is 1 for the tall icon
    // on the left, but 0 for the flat one.
    SPoint icon_at, text_at, content;
  } const cases[] = {
      // Icons count 1 pixel of gap on every side: 42 x 42 and 18 x 10.
      {"left, icon higher than the text", tall, kWide, GUI_ALIGN_ICONONLEFT, {1, 0}, {42, (42 - wide.y) / 2},
       {42 + wide.x, 42}},
      {"left, text higher than the icon", flat, kWide, GUI_ALIGN_ICONONLEFT, {0, (wide.y - 10) / 2}, {18, 0},
       {18 + wide.x, wide.y}},
      {"top, icon wider than the text", tall, "i", GUI_ALIGN_ICONONTOP, {0, 1}, {(42 - narrow.x) / 2, 42},
       {42, 42 + narrow.y}},
      {"top, text wider than the icon", flat, kWide, GUI_ALIGN_ICONONTOP, {(wide.x - 18) / 2, 0}, {0, 10},
       {wide.x, 10 + wide.y}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The rectangle is 400 by 200 and the alignment is left at its default, so the expected
    // positions contain no alignment offset.
    CGuiLabel label(c.text, SRect{10, 20, 410, 220}, nullptr, c.icon);
    label.LayoutText(c.placement);
    EXPECT_EQ(label.GetLayout().iconPos, c.icon_at);
    EXPECT_EQ(label.GetLayout().textPos, c.text_at);
    EXPECT_EQ(label.GetLayout().nContentWidth, c.content.x);
    EXPECT_EQ(label.GetLayout().nContentHeight, c.content.y);
  }
}

TEST_F(GuiLabelTest, AnIconAloneHasNoGapAndAnIconWithTextTwoPixelsMore) {
  CW3Texture* icon = Icon("Gui\\Flat.tga", 16, 8);
  CGuiLabel label("L", SRect{0, 0, 100, 50}, nullptr, icon);
  // The text is emptied through the property after construction, which leaves the icon as the
  // whole content: 16 by 8, centred at (42, 21).
  label.SetPropertyByName("Text", "");
  label.LayoutText(GUI_ALIGN_MIDDLE);
  EXPECT_EQ(label.GetLayout().nContentWidth, 16);
  EXPECT_EQ(label.GetLayout().nContentHeight, 8);
  EXPECT_EQ(label.GetLayout().iconPos, (SPoint{(100 - 16) / 2, (50 - 8) / 2}));

  // Setting the text lays the label out again without a call to LayoutText, and the icon's width
  // grows from 16 to 18 by its gaps.
  label.SetPropertyByName("Text", "i");
  const SPoint text = Measure("i");
  EXPECT_EQ(label.GetLayout().nContentWidth, 18 + text.x);
}

TEST_F(GuiLabelTest, AnEmptyLabelKeepsItsOldPositions) {
  CGuiLabel label("Abc", SRect{0, 0, 200, 60});
  label.LayoutText(GUI_ALIGN_MIDDLE);
  // A copy, because the label goes on using its own layout while the properties change below.
  const SGuiTextLayout before = label.GetLayout();
  label.SetPropertyByName("Text", "");
  // With neither text nor icon there is nothing to place, so even a new alignment leaves the old
  // positions and content width standing.
  label.SetPropertyByName("Align", GUI_ALIGN_BOTTOMRIGHT);
  EXPECT_EQ(label.GetLayout().textPos, before.textPos);
  EXPECT_EQ(label.GetLayout().iconPos, before.iconPos);
  EXPECT_EQ(label.GetLayout().nContentWidth, before.nContentWidth);
}

TEST_F(GuiLabelTest, TextWiderThanTheRectangleOverflowsBothSidesWhenCentred) {
  CGuiLabel label(kWide, SRect{5, 5, 25, 45});
  label.SetPropertyByName("Align", GUI_ALIGN_MIDDLE);
  const SPoint text = Measure(kWide);
  // The free space is negative and its half truncates toward zero: a text 121 pixels wide in the
  // 20 pixel rectangle starts at -101 / 2 = -50.
  EXPECT_EQ(label.GetLayout().textPos, (SPoint{(20 - text.x) / 2, (40 - text.y) / 2}));
  // Confirms that the text really is wider than the rectangle, so the line above has tested an
  // overflow.
  EXPECT_LT(label.GetLayout().textPos.x, 0);
}

TEST_F(GuiLabelTest, IconOnTopThroughAlignIsTopLeftAndALoadPutsTheIconBackOnTheLeft) {
  CW3Texture* icon = Icon("Gui\\Flat.tga", 16, 8);
  CGuiLabel label(kWide, SRect{0, 0, 400, 100}, nullptr, icon);
  label.SetPropertyByName("Align", GUI_ALIGN_MIDDLE);
  // This value of Align changes the icon's placement and also replaces the middle alignment set
  // before, so the content goes back to the top left. The text starts at 10, the icon's height of
  // 8 plus its two gaps.
  label.SetPropertyByName("Align", GUI_ALIGN_ICONONTOP);
  EXPECT_EQ(label.GetAlign(), GUI_ALIGN_ICONONTOP);
  EXPECT_EQ(label.GetLayout().eIconPlacement, GUI_ALIGN_ICONONTOP);
  EXPECT_EQ(label.GetLayout().textPos, (SPoint{0, 10}));

  // A layout without a Text: the text is emptied and the placement reset.
  const std::string xml = "<CGuiObject Class=\"CGuiLabel\" Name=\"Title\" ObjectRect=\"0 0 400 100\"></CGuiObject>";
  ASSERT_TRUE(label.LoadXmlText(xml.c_str()));
  EXPECT_STREQ(label.GetText().GetText(), "");
  EXPECT_EQ(label.GetLayout().eIconPlacement, GUI_ALIGN_ICONONLEFT);
  // The icon alone, on the left, without a gap.
  EXPECT_EQ(label.GetLayout().iconPos, (SPoint{0, 0}));
  // The width is 16 and not 18, since the gaps count only when there is a text beside the icon.
  EXPECT_EQ(label.GetLayout().nContentWidth, 16);
}

TEST_F(GuiLabelTest, ApplyAlignShrinksToTheContentKeepingTheAlignedEdge) {
  const SPoint text = Measure("Abc");
  struct SCase {
    // For a text of 40 by 16, top right gives {260, 50, 300, 66} and middle gives {180, 92, 220,
    // 108}. Plain bottom keeps the left and top edges, giving {100, 50, 140, 66}.
    INT align;
    SRect expected;
  } const cases[] = {
      {GUI_ALIGN_TOPLEFT, {100, 50, 100 + text.x, 50 + text.y}},
      {GUI_ALIGN_TOPRIGHT, {300 - text.x, 50, 300, 50 + text.y}},
      {GUI_ALIGN_MIDRIGHT, {300 - text.x, 50, 300, 50 + text.y}},
      // The bottom is not kept.
      {GUI_ALIGN_BOTTOMRIGHT, {300 - text.x, 50, 300, 50 + text.y}},
      {GUI_ALIGN_MIDDLE,
       {100 + (200 - text.x) / 2, 50 + (100 - text.y) / 2, 100 + (200 - text.x) / 2 + text.x,
        50 + (100 - text.y) / 2 + text.y}},
      {GUI_ALIGN_BOTTOM, {100, 50, 100 + text.x, 50 + text.y}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.align);
    CGuiLabel label("Abc", SRect{100, 50, 300, 150});
    label.SetPropertyByName("Align", c.align);
    label.ApplyAlign();
    EXPECT_EQ(label.GetObjectRect(), c.expected);
    // The client and text rectangles are counted from the label's own corner, so both start at 0
    // after the label has shrunk.
    EXPECT_EQ(label.GetClientRect(), (SRect{0, 0, text.x, text.y}));
    EXPECT_EQ(label.GetLayout().textRect, (SRect{0, 0, text.x, text.y}));
  }
}

TEST_F(GuiLabelTest, BalancedTextShiftsTheNarrowerLineByHalfTheDifference) {
  const INT shortWidth = Measure("Ab").x;
  const INT longWidth = Measure("A much longer line").x;
  // Ensures that the two lines differ enough for a real shift; the equal case is tested separately
  // below.
  ASSERT_GT(longWidth - shortWidth, 10);
  const INT d = longWidth - shortWidth;
  struct SCase {
    const char* text;
    const char* expected;
  } const cases[] = {
      {"Ab\nA much longer line", "\tAb\nA much longer line"},
      {"A much longer line\nAb", "A much longer line\n\tAb"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.text);
    CGuiLabel label("L", SRect{0, 0, 300, 60});
    label.SetBalancedText(c.text);
    EXPECT_STREQ(label.GetText().GetText(), c.expected);
    // The shift is stored as a negative tab size, and the tab stands in front of the narrower line
    // only. A difference of 31 pixels gives -(31 / 2) = -15.
    EXPECT_EQ(label.GetTabSize(), -(d / 2));
  }
  // Equal lines: a tab of size 0 first.
  CGuiLabel same("L", SRect{0, 0, 300, 60});
  same.SetBalancedText("Ab\nAb");
  EXPECT_STREQ(same.GetText().GetText(), "\tAb\nAb");
  EXPECT_EQ(same.GetTabSize(), 0);
}

TEST_F(GuiLabelTest, BalancedTextWithoutALineFeedIsWrappedToTheRectangle) {
  CGuiLabel label("L", SRect{0, 0, 80, 60});
  label.SetBalancedText("one two three four five six");
  const std::string text = label.GetText().GetText();
  EXPECT_NE(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.find('\t'), std::string::npos);
  // No line is shifted here, so no tab is inserted and the tab size keeps its default of -5.
  EXPECT_EQ(label.GetTabSize(), -5);
}

TEST_F(GuiLabelTest, TheTextColourFollowsHoverDisablingAndTransparency) {
  struct SCase {
    const char* what;
    bool hovered, disabled;
    // A colour of 0 means that none is set. Disabling wins over hovering, and a disabled label
    // without a colour of its own falls back to the font colour, not to the highlight.
    DWORD highlight, disabledColour;
    DWORD expected;
  } const cases[] = {
      {"plain", false, false, 0x00AABBCC, 0x00555555, 0x80223344},
      {"hovered", true, false, 0x00AABBCC, 0x00555555, 0x80AABBCC},
      {"hovered without a highlight colour", true, false, 0, 0x00555555, 0x80223344},
      {"disabled", false, true, 0x00AABBCC, 0x00555555, 0x80555555},
      {"hovered and disabled", true, true, 0x00AABBCC, 0x00555555, 0x80555555},
      {"disabled without a disabled colour", false, true, 0x00AABBCC, 0, 0x80223344},
      {"hovered, disabled, no disabled colour", true, true, 0xFFAABBCC, 0, 0x80223344},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    CGuiLabel label("L", SRect{0, 0, 50, 20});
    label.SetPropertyByName("FontColor", 0x11223344u);
    label.SetPropertyByName("HighlightedFontColor", c.highlight);
    label.SetPropertyByName("DisabledFontColor", c.disabledColour);
    // The transparency replaces the alpha byte of whichever colour was chosen: 0x11223344 becomes
    // 0x80223344, and 0xFFAABBCC would become 0x80AABBCC.
    label.SetPropertyByName("Transparency", 0x80);
    label.SetDisabled(c.disabled);
    GuiSetObjectUnderMouse(c.hovered ? &label : nullptr);
    EXPECT_EQ(label.GetDrawColour(), c.expected);
    // The label ends with this pass of the loop, so the global pointer to it must be cleared
    // first.
    GuiSetObjectUnderMouse(nullptr);
  }
}

TEST_F(GuiLabelTest, TheIconFrameShownFollowsDisablingHoverAndFocusMode) {
  CW3Texture* icon = Icon("Gui\\Face000.tga", 12, 12, 0xFF102030u, 2);
  CW3Texture* plain = Icon("Gui\\Plain.tga", 12, 12);
  // The first picture is the texture itself; frame 1 is shown on hover and frame 2 when disabled,
  // even if the mouse is over the label. The transparent focus mode suppresses the hover frame
  // unless tab focus is set as well.
  ASSERT_EQ(icon->GetFrameCount(), 2);
  struct SCase {
    const char* what;
    CW3Texture* texture;
    bool disabled, hovered;
    INT focusMode;
    CW3Texture* shown;
  } const cases[] = {
      {"normal", icon, false, false, 0, icon},
      {"disabled", icon, true, true, 0, icon->GetFrame(2)},
      {"hovered", icon, false, true, 0, icon->GetFrame(1)},
      {"hovered, transparent focus", icon, false, true, GUI_FOCUS_TRANSPARENT, icon},
      {"hovered, transparent and tab focus", icon, false, true, GUI_FOCUS_TRANSPARENT | GUI_FOCUS_TAB,
       icon->GetFrame(1)},
      {"disabled without frames", plain, true, false, 0, plain},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    CGuiLabel label("Go", SRect{30, 40, 130, 80}, nullptr, c.texture);
    label.SetPropertyByName("FocusMode", c.focusMode);
    label.SetPropertyByName("Transparency", 0xC0);
    label.SetPropertyByName("AdditionalOffset", SPoint{3, 2});
    label.SetDisabled(c.disabled);
    GuiSetObjectUnderMouse(c.hovered ? &label : nullptr);
    DrawAlone(label);
    GuiSetObjectUnderMouse(nullptr);
    const auto quads = QuadsOf(c.shown);
    // Exactly one quad has to use the expected frame.
    ASSERT_EQ(quads.size(), 1u);
    const SPoint at = label.GetLayout().iconPos;
    // The label's corner, the icon's position in the layout and the additional offset of (3, 2)
    // add up. The right side is 3 + 12 = 15 from the icon's position and the bottom 2 + 12 = 14.
    EXPECT_EQ(quads[0].dest, (SRect{30 + at.x + 3, 40 + at.y + 2, 30 + at.x + 15, 40 + at.y + 14}));
    // The icon is drawn in plain white with the label's transparency as its alpha.
    EXPECT_EQ(quads[0].colour, 0xC0FFFFFFu);
  }
}

TEST_F(GuiLabelTest, TransparencyZeroDrawsNothing) {
  CW3Texture* icon = Icon("Gui\\Plain.tga", 12, 12);
  CGuiLabel label("Go", SRect{0, 0, 100, 40}, nullptr, icon);
  label.SetPropertyByName("Transparency", 0);
  DrawAlone(label);
  // The record must be completely empty, which covers the text as well as the icon.
  EXPECT_TRUE(XxxD3DNullDraws().empty());
}

TEST_F(GuiLabelTest, ALabelMadeWithATextSavesItAsChanged) {
  CGuiLabel label("Caption", SRect{0, 0, 100, 20});
  const INT text = label.FindPropertyIndex("Text");
  EXPECT_STREQ(label.GetText().GetText(), "Caption");
  // The default text is empty, so a caption given to the constructor counts as a change. Setting
  // it back to an empty text makes the property default again.
  EXPECT_FALSE(label.IsPropertyDefault(text));
  label.SetPropertyByName("Text", "");
  EXPECT_TRUE(label.IsPropertyDefault(text));
  // The label's own defaults are not saved.
  for (const char* name : {"Frame", "FrameSize", "FocusMode", "Background", "Align", "TabSize", "FontColor",
                           "DisabledFontColor", "IconBorder", "FadeDisabled", "Font"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(label.IsPropertyDefault(label.FindPropertyIndex(name)));
  }
  EXPECT_STREQ(label.PropertyToTextByName("TabSize").GetText(), "-5");
}

TEST_F(GuiLabelTest, TheFontPropertySetsBothFontsWithoutALayoutAndSetFontLaysOut) {
  CGuiLabel label("Abc", SRect{0, 0, 200, 40});
  label.SetPropertyByName("Align", GUI_ALIGN_MIDDLE);
  const SPoint before = label.GetLayout().textPos;
  CW3Font* mono = GuiAddFont("big", GUI_DEFAULT_FONT_FILE, 30);
  ASSERT_NE(mono, nullptr);
  // The property changes the label's font and the one held in the layout but moves nothing, so
  // until the next layout the positions still come from the old font. SetFont places the text
  // anew.
  label.SetPropertyByName("Font", mono);
  EXPECT_EQ(label.GetFont(), mono);
  EXPECT_EQ(label.GetLayout().pFont, mono);
  EXPECT_EQ(label.GetLayout().textPos, before);
  label.SetFont(mono);
  EXPECT_NE(label.GetLayout().textPos, before);
  // A null font selects the default one, and the new layout restores the first position exactly.
  label.SetFont(nullptr);
  EXPECT_EQ(label.GetFont(), GuiGetDefaultFont());
  EXPECT_EQ(label.GetLayout().textPos, before);
}

TEST_F(GuiLabelTest, AFontPageIsTheAtlasOfTheLetterAWrittenAsAPicture) {
  CW3Font* font = GuiGetDefaultFont();
  CGuiFontFace* face = font->GetFace();
  // Taken before the save, which has to add exactly one glyph to the cache.
  const INT cached = face->GetCachedGlyphCount();
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("gui-font-page-" + std::to_string(::getpid()) + ".tga");
  EXPECT_FALSE(XxxFailed(GuiSaveFontPage(font, path.string().c_str())));
  EXPECT_EQ(face->GetCachedGlyphCount(), cached + 1);
  ASSERT_TRUE(std::filesystem::exists(path));
  // An uncompressed 32-bit picture of the atlas: header and 128 x 128 pixels.
  EXPECT_EQ(std::filesystem::file_size(path), 18u + 128u * 128u * 4u);
  // Removed before the two invalid calls, so the last check can tell that neither of them has
  // written a file.
  std::filesystem::remove(path);
  EXPECT_EQ(GuiSaveFontPage(nullptr, path.string().c_str()), static_cast<DWORD>(W3_E_INVALIDARG));
  EXPECT_EQ(GuiSaveFontPage(font, nullptr), static_cast<DWORD>(W3_E_INVALIDARG));
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(GuiLabelTest, ExtremeRectanglesAndOffsetsStayInTheCoordinateRange) {
  CW3Texture* icon = Icon("Gui\\Plain.tga", 12, 12);
  struct SCase {
    // The lowest value is spelled as -2147483647 - 1 because 2147483648 does not fit an int. The
    // first two rectangles are wider than an int can hold, and the third has its right and bottom
    // edges before its left and top.
    SRect rect;
    SPoint offset;
    INT align;
  } const cases[] = {
      {{-2147483647 - 1, 0, 2147483647, 20}, {2147483647, -2147483647 - 1}, GUI_ALIGN_BOTTOMRIGHT},
      {{-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647}, {-2147483647 - 1, 2147483647}, GUI_ALIGN_MIDDLE},
      {{100, 100, 0, 0}, {-2147483647 - 1, 2147483647}, GUI_ALIGN_MIDDLE},
      {{0, 0, 10, 10}, {2147483647, 2147483647}, GUI_ALIGN_TOPLEFT},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.rect.left);
    CGuiButton button("Go", c.rect, nullptr, icon);
    // The icon alone: the text drawer's own sums are its business.
    button.SetPropertyByName("Text", "");
    button.SetPropertyByName("AdditionalOffset", c.offset);
    button.SetPropertyByName("Align", c.align);
    button.SetPropertyByName("SinkSize", 127);
    // The click comes after the sink size is set and before the first draw, so that drawing runs
    // on a clicked button.
    button.Click();
    DrawAlone(button);
    // ApplyAlign derives a new rectangle from the extreme one, so the button is drawn once more
    // with the result. No values are compared; the calls only have to run through.
    button.ApplyAlign();
    DrawAlone(button);
  }
}

}  // namespace
