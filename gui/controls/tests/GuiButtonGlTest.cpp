// A button drawn by the OpenGL backend on the display of the test run, its
// pixels read back from the frame: the normal look, the pressed look one
// frame after a click (the pressed picture and the icon moved by the sink
// size) and the normal look again on the next frame. Skipped without the
// backend or a display.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "engine/device/W3Device.h"
#include "engine/texture/W3Texture.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiFont.h"
#include "gui/GuiTextureCache.h"
#include "gui/controls/GuiButton.h"
#include "gui/tests/GuiGlFixture.h"

namespace {

constexpr DWORD kNormal = 0xFF2040C0u;
constexpr DWORD kPressed = 0xFFC02020u;
constexpr DWORD kIcon = 0xFFE0E040u;

class GuiButtonGlTest : public gui_test::GuiGlFixture {
 protected:
  void PrepareFiles() override {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    std::vector<BYTE> face((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(face.empty());
    m_Files.Put(GUI_DEFAULT_FONT_FILE, face);
    m_Files.Put(GUI_TOOLTIP_FONT_FILE, face);
    for (const auto& [name, colour] : {std::pair{"Gui\\Normal.tga", kNormal}, std::pair{"Gui\\Pressed.tga", kPressed},
                                        std::pair{"Gui\\Icon.tga", kIcon}}) {
      const DWORD c = colour;
      m_Files.Put(name, gui_test::MakeTga(16, 16, [c](int, int) { return c; }));
    }
  }
  void ReleaseHeld() override {
    for (CW3Texture* texture : m_Textures) texture->Release();
  }
  CW3Texture* Load(const char* name) {
    CW3Texture* texture = nullptr;
    EXPECT_GE(static_cast<INT>(GuiLoadTexture(&texture, name, 0, 6)), 0) << name;
    if (texture != nullptr) m_Textures.push_back(texture);
    return texture;
  }

  std::vector<CW3Texture*> m_Textures;
};

TEST_F(GuiButtonGlTest, AClickShowsThePressedLookForOneFrame) {
  CW3Texture* icon = Load("Gui\\Icon.tga");
  auto* button = new CGuiButton("OK", SRect{40, 40, 200, 100}, nullptr, icon);
  button->SetBackground(Load("Gui\\Normal.tga"));
  button->SetPropertyByName("PressedBackground", Load("Gui\\Pressed.tga"));
  button->SetPropertyByName("SinkSize", 3);
  GuiGetActiveDesktop()->AddChild(button);
  const SPoint at = button->GetLayout().iconPos;
  const INT iconX = 40 + at.x, iconY = 40 + at.y;
  struct SLook {
    bool click;
    DWORD inside, iconCorner, movedIconCorner;
  } const looks[] = {
      {false, kNormal, kIcon, kIcon},
      {true, kPressed, kPressed, kIcon},
      {false, kNormal, kIcon, kIcon},
  };
  for (const SLook& look : looks) {
    SCOPED_TRACE(look.click);
    if (look.click) button->Click();
    GuiRenderFrame();
    ASSERT_EQ(m_ReadBack.pixels.size(), 320u * 240u);
    EXPECT_TRUE(vorna_gl_test::GlChannelsNear(m_ReadBack.At(46, 46), look.inside & 0xFFFFFF, 2));
    EXPECT_TRUE(vorna_gl_test::GlChannelsNear(m_ReadBack.At(iconX, iconY), look.iconCorner & 0xFFFFFF, 2));
    EXPECT_TRUE(
        vorna_gl_test::GlChannelsNear(m_ReadBack.At(iconX + 3, iconY + 3), look.movedIconCorner & 0xFFFFFF, 2));
  }
}

}  // namespace
