// The default tool tip over the test clock, with a font of fixed advances.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include <string>
#include <vector>

#include "engine/device/W3DebugFont.h"
#include "gui/GuiCursor.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiFont.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiKeyEvents.h"
#include "gui/GuiObject.h"
#include "gui/GuiToolTip.h"
#include "gui/tests/GuiSystemFixture.h"

namespace {

using gui_test::GuiSystemFixture;

// Every byte 6 pixels wide, lines 10 high; drawn texts are recorded.
class CFixedFont : public IGuiToolTipFont {
 public:
  INT GetHeight() const override { return 10; }
  INT GetAdvance(DWORD) const override { return 6; }
  void DrawText(INT x, INT y, const char* text, DWORD colour) override {
    // The text is copied into a std::string, so a record stays readable after the caller's buffer
    // is gone.
    drawn.push_back({x, y, text, colour});
  }
  struct SDrawn {
    INT x, y;
    std::string text;
    DWORD colour;
  };
  std::vector<SDrawn> drawn;
};

class GuiToolTipTest : public GuiSystemFixture {
 protected:
  // The 320 x 240 screen matters to the flip test, whose expected boxes depend on a bottom edge at
  // 240. The tool tip's state is global, so it is reset here as well as in TearDown.
  void SetUp() override {
    GuiSystemFixture::SetUp();
    Init();
    ASSERT_EQ(GuiSetResolution(320, 240, false), GUI_OK);
    GuiResetToolTip();
  }
  void TearDown() override {
    // Tests hand the address of m_Font to the global tool tip, and m_Font dies with the fixture,
    // so the reset belongs here, ahead of the base class's own tear-down.
    GuiResetToolTip();
    GuiSystemFixture::TearDown();
  }
  CFixedFont m_Font;
};

// A tool-tip hook that takes every tool tip over, noting the texts.
struct SToolTipTaker {
  // Returning 1 tells the caller that the tip has been dealt with, which keeps the font from
  // drawing it.
  BYTE Take(const CXxxString* text, CGuiObject*) {
    tips.push_back(text->GetText());
    return 1;
  }
  std::vector<std::string> tips;
};

class CTipped : public CGuiObject {
 public:
  using CGuiObject::CGuiObject;
  INT GetClassType() const override { return GUI_CLASS_OBJECT; }
};

TEST_F(GuiToolTipTest, TheFrameDrawsTheHoveredObjectsTipUnlessAHookTakesIt) {
  GuiSetToolTipFont(&m_Font);
  GuiSetCursorPosition(100, 50);
  auto* button = new CTipped("Button", SRect{80, 40, 140, 70});
  GuiGetActiveDesktop()->AddChild(button);
  button->SetToolTip("Quit the game");
  SGuiInteraction& state = GuiInteraction();
  // The hover is written straight into the interaction state instead of being produced by mouse
  // events. The stale flag is cleared so that the frame takes this object as it stands, and a
  // start 2000 ms ago lies inside the span in which tips are shown.
  state.pUnderMouse = button;
  state.bUnderMouseStale = false;
  state.dwHoverStart = s_dwNow - 2000;
  GuiRenderFrame();
  ASSERT_EQ(m_Font.drawn.size(), 1u);
  EXPECT_EQ(m_Font.drawn[0].text, "Quit the game");

  SToolTipTaker taker;
  CGuiToolTipHook hook(&taker, &SToolTipTaker::Take);
  // The list is given the address of a local, so the hook has to come out again before the test
  // ends.
  GuiGetToolTipHooks().Add(&hook);
  GuiRenderFrame();
  EXPECT_EQ(m_Font.drawn.size(), 1u);  // the hook drew it instead
  ASSERT_EQ(taker.tips.size(), 1u);
  EXPECT_EQ(taker.tips[0], "Quit the game");

  GuiGetToolTipHooks().Remove(&hook);
  // The hook is already gone, so a tip shown by mistake would reach the font and raise its count
  // to 2.
  button->SetVisible(false);  // a hidden object shows no tip
  GuiRenderFrame();
  EXPECT_EQ(m_Font.drawn.size(), 1u);
  EXPECT_EQ(taker.tips.size(), 1u);
}

TEST_F(GuiToolTipTest, NothingWithoutAFont) {
  // The hover time alone would allow a tip, so the refusal comes from the font: none is set, and
  // this test puts no font file into m_Files.
  EXPECT_FALSE(GuiDrawToolTip("Tip", s_dwNow - 2000));
}

TEST_F(GuiToolTipTest, ShownFromOneSecondToFifteenSecondsAfterTheHoverStarted) {
  GuiSetToolTipFont(&m_Font);
  GuiSetCursorPosition(100, 50);
  const DWORD hover = s_dwNow;
  struct SStep {
    DWORD after;
    bool shown;
  };
  // Both ends of the span are inclusive: 1000 and 15000 show the tip, while 999 and 15001 do not.
  for (const SStep& step : {SStep{0, false}, SStep{999, false}, SStep{1000, true}, SStep{15000, true},
                            SStep{15001, false}}) {
    s_dwNow = hover + step.after;
    EXPECT_EQ(GuiDrawToolTip("Tip", hover), step.shown) << step.after;
  }
}

TEST_F(GuiToolTipTest, TheLayoutIsMadeOncePerTextAndDrawnBelowTheCursor) {
  GuiSetToolTipFont(&m_Font);
  GuiSetCursorPosition(100, 50);
  const DWORD hover = s_dwNow - 2000;
  ASSERT_EQ(g_pGui->m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
  // Clearing after BeginFrame leaves only the tip's own draws in the record. The result is kept
  // and asserted after EndFrame, so a failure cannot leave the frame open.
  XxxD3DNullClearCalls();
  const bool shown = GuiDrawToolTip("ab\ncde", hover);
  g_pGui->m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
  ASSERT_TRUE(shown);
  // Widest line 3 x 6, two lines 10 + 11 high; below the 32-pixel cursor.
  EXPECT_EQ(GuiGetToolTipBox(), (SRect{100, 82, 128, 109}));
  // Both lines go to the font in a single DrawText call, line break included.
  ASSERT_EQ(m_Font.drawn.size(), 1u);
  // The margins are 5 pixels at the sides and 3 above and below. The text starts at 100 + 5 and 82
  // + 3, and the box measures 18 + 10 by 21 + 6, which is 28 x 27.
  EXPECT_EQ(m_Font.drawn[0].x, 105);
  EXPECT_EQ(m_Font.drawn[0].y, 85);
  EXPECT_EQ(m_Font.drawn[0].colour, 0xFF000000u);
  const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
  ASSERT_EQ(draws.size(), 5u);  // the box and a plain frame of four bands
  SW3TextVertex v[4];
  std::memcpy(v, draws[0].vertices.data(), sizeof(v));
  EXPECT_EQ(v[0].diffuse, 0xFFFFFFE8u);
  std::memcpy(v, draws[1].vertices.data(), sizeof(v));
  EXPECT_EQ(v[0].diffuse, 0xFF000000u);
  // The counter is compared with its earlier value, so layouts made before this point do not
  // matter.
  const INT layouts = GuiGetToolTipLayoutCount();
  GuiSetCursorPosition(150, 60);  // the layout stays with its text
  ASSERT_TRUE(GuiDrawToolTip("ab\ncde", hover));
  EXPECT_EQ(GuiGetToolTipLayoutCount(), layouts);
  EXPECT_EQ(GuiGetToolTipBox(), (SRect{100, 82, 128, 109}));
  // A new text is laid out at the present cursor: the top is 60 + 32 = 92, and one character gives
  // 6 + 10 = 16 by 10 + 6 = 16.
  ASSERT_TRUE(GuiDrawToolTip("x", hover));
  EXPECT_EQ(GuiGetToolTipLayoutCount(), layouts + 1);
  EXPECT_EQ(GuiGetToolTipBox(), (SRect{150, 92, 166, 108}));
}

TEST_F(GuiToolTipTest, LineWidthsCountCharactersNotBytes) {
  GuiSetToolTipFont(&m_Font);
  GuiSetCursorPosition(100, 50);
  // Four characters in six bytes, then three in three.
  ASSERT_TRUE(GuiDrawToolTip("Gr\xC3\xBC\xC3\x9F\nabc", s_dwNow - 2000));
  // The width is 4 x 6 + 10 = 34; counting the six bytes would give 46 and a right edge at 146.
  EXPECT_EQ(GuiGetToolTipBox(), (SRect{100, 82, 134, 109}));
}

TEST_F(GuiToolTipTest, WithoutAFontSetTheGuisToolTipFontDrawsTheTip) {
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  std::vector<BYTE> face((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(face.empty());
  // SetUp has already run Init, so the test relies on the font being loaded when it is asked for
  // later.
  m_Files.Put(GUI_DEFAULT_FONT_FILE, face);
  m_Files.Put(GUI_TOOLTIP_FONT_FILE, face);
  GuiSetCursorPosition(100, 50);
  CW3Font* font = GuiGetToolTipFont();
  ASSERT_NE(font, nullptr);
  // 0xEF is the code point of the two bytes C3 AF in the text below, so the sum is over
  // characters.
  const INT width = GuiGetCharAdvance(font, 'T') + GuiGetCharAdvance(font, 0xEF) + GuiGetCharAdvance(font, 'p');
  ASSERT_EQ(g_pGui->m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
  XxxD3DNullClearCalls();
  const bool shown = GuiDrawToolTip("T\xC3\xAFp", s_dwNow - 2000);
  g_pGui->m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
  ASSERT_TRUE(shown);
  EXPECT_EQ(GuiGetToolTipBox(), (SRect{100, 82, 110 + width, 88 + GuiGetFontHeight(font)}));
  // The box, four frame bands, then the text's batch of three glyphs.
  const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
  ASSERT_EQ(draws.size(), 6u);
  EXPECT_EQ(draws[5].method, "DrawPrimitive");
  // Two triangles for each of the three glyphs.
  EXPECT_EQ(draws[5].primitiveCount, 6u);
}

TEST_F(GuiToolTipTest, NearTheBottomTheBoxFlipsUpToEndWhereItWouldHaveBegun) {
  GuiSetToolTipFont(&m_Font);
  GuiSetCursorPosition(100, 200);  // would begin at 232 and end at 248
  ASSERT_TRUE(GuiDrawToolTip("Tip", s_dwNow - 2000));
  // The height is 10 + 6 = 16, and 232 + 16 passes 240, so 232 becomes the bottom and 232 - 16 =
  // 216 the top.
  EXPECT_EQ(GuiGetToolTipBox(), (SRect{100, 216, 128, 232}));
  // Just fitting: stays below.
  GuiSetCursorPosition(100, 192);
  // The text differs from the one before because an unchanged text would keep its old box despite
  // the moved cursor. Here 192 + 32 + 16 = 240, and touching the screen's bottom edge still counts
  // as fitting.
  ASSERT_TRUE(GuiDrawToolTip("Tip!", s_dwNow - 2000));
  EXPECT_EQ(GuiGetToolTipBox(), (SRect{100, 224, 134, 240}));
}

}  // namespace
