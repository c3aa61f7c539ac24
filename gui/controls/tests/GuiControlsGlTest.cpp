// The controls drawn by the OpenGL backend on the display of the test run:
// the pixels of a progress bar read back from the frame. Skipped without
// the backend or a display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/device/W3Device.h"
#include "engine/texture/W3Texture.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiTextureCache.h"
#include "gui/controls/GuiProgressBar.h"
#include "gui/tests/GuiGlFixture.h"

namespace {

class GuiControlsGlTest : public gui_test::GuiGlFixture {
 protected:
  void ReleaseHeld() override {
    if (CGuiDesktop* desktop = GuiGetActiveDesktop()) {
      while (desktop->GetChildCount() > 0) delete desktop->RemoveChild(desktop->GetChildAt(0));
    }
    if (m_pWhite != nullptr) m_pWhite->Release();
  }

  CW3Texture* m_pWhite = nullptr;
};

TEST_F(GuiControlsGlTest, ABarAtAThirdFillsTheLeftThirdInTheBarColour) {
  // A white bar image, no frame, no texts.
  m_Files.Put("Gui\\White.tga", gui_test::MakeTga(8, 8, [](int, int) { return 0xFFFFFFFFu; }));
  ASSERT_GE(static_cast<INT>(GuiLoadTexture(&m_pWhite, "Gui\\White.tga", 0, 6)), 0);
  auto* bar = new CGuiProgressBar("Progress", SRect{20, 100, 320 - 20, 140}, 3);
  ASSERT_TRUE(bar->SetPropertyByName("ProgressImage", m_pWhite));
  bar->SetPropertyFromTextByName("Frame", "NoFrame");
  bar->SetPropertyFromTextByName("ProgressColor", "ff20c040");
  bar->ShowPercentText(false);
  bar->SetValue(1);
  GuiGetActiveDesktop()->AddChild(bar);
  GuiRenderFrame();
  ASSERT_EQ(m_ReadBack.width, 320u);
  ASSERT_FALSE(m_ReadBack.pixels.empty());
  // The bar is 280 wide: a third is 93 pixels, from x 20 to 112.
  struct SProbe {
    UINT x, y;
    bool filled;
  };
  const SProbe probes[] = {{22, 120, true}, {60, 102, true}, {110, 138, true},
                           {116, 120, false}, {200, 120, false}, {60, 90, false}};
  for (const SProbe& p : probes) {
    const DWORD pixel = m_ReadBack.At(p.x, p.y);
    EXPECT_EQ(static_cast<bool>(vorna_gl_test::GlChannelsNear(pixel, 0x20C040u, 8)), p.filled)
        << "pixel " << p.x << ", " << p.y << ": " << std::hex << pixel;
  }
}

}  // namespace
