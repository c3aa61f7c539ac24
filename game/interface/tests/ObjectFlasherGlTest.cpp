// The blinking frame window drawn by the OpenGL backend (skipped without a
// display): the frame's pixels in its lit half period, the inside left as
// it was, and nothing in the other half.
#include <gtest/gtest.h>

#include "game/interface/ObjectFlasherWindow.h"
#include "gui/GuiDesktop.h"
#include "gui/controls/GuiLabel.h"
#include "gui/tests/GuiGlFixture.h"

namespace {

DWORD g_dwGlFlasherNow = 0;
DWORD GlFlasherNow() { return g_dwGlFlasherNow; }

class ObjectFlasherGlTest : public gui_test::GuiGlFixture {};

// The light piece of the test picture of the built-in texture, at 0x60 of
// 0xFF over the black screen.
DWORD ExpectedFramePixel() {
  const SGuiPieceRect& light = g_GuiPieceRects[GUI_PIECE_LIGHT];
  const DWORD texel = gui_test::BuiltinColour(light.x + 1, light.y + 1);
  DWORD out = 0;
  for (int shift : {0, 8, 16}) out |= (((texel >> shift) & 0xFFu) * 0x60u / 0xFFu) << shift;
  return out;
}

TEST_F(ObjectFlasherGlTest, TheFrameShowsOnTheScreenInItsLitHalfPeriod) {
  auto* control = new CGuiLabel("Quest", SRect{100, 50, 160, 80});
  GuiGetActiveDesktop()->AddChild(control);
  g_dwGlFlasherNow = 1000;
  auto* flasher = new CObjectFlasherWindow(control, 3200, &GlFlasherNow);
  GuiGetActiveDesktop()->AddChild(flasher);
  g_dwGlFlasherNow = 1300;
  GuiRenderFrame();
  ASSERT_EQ(m_ReadBack.pixels.size(), 320u * 240u);
  const DWORD frame = ExpectedFramePixel();
  struct SProbe {
    UINT x, y;
    DWORD colour;
  };
  const SProbe lit[] = {{100, 65, frame}, {130, 50, frame}, {159, 65, frame}, {130, 79, frame},
                        {100, 70, frame}, {130, 65, 0},     {99, 65, 0},      {161, 65, 0}};
  for (const SProbe& p : lit) {
    EXPECT_TRUE(vorna_gl_test::GlChannelsNear(m_ReadBack.At(p.x, p.y), p.colour, 3))
        << "pixel " << p.x << ", " << p.y << ": " << std::hex << m_ReadBack.At(p.x, p.y);
  }
  g_dwGlFlasherNow = 1500;
  GuiRenderFrame();
  for (const SProbe& p : lit) EXPECT_EQ(m_ReadBack.At(p.x, p.y), 0u) << "pixel " << p.x << ", " << p.y;
}

}  // namespace
