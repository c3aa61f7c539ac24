// The portrait view drawn by the OpenGL backend on the display of the test
// run: the sample totem cut by a circular mask, read back from the frame.
// Skipped without the backend or a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "engine/objects/W3Object.h"
#include "engine/texture/W3Texture.h"
#include "engine/tests/GoldenPicture.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiTextureCache.h"
#include "gui/controls/GuiWoView.h"
#include "gui/tests/GuiGlFixture.h"

namespace {

// The view's place and the mask's circle, in screen pixels.
constexpr INT kLeft = 100;
constexpr INT kTop = 60;
constexpr INT kSide = 128;
constexpr int kRadius = 40;
constexpr DWORD kMaskColour = 0xFF204060u;

bool InsideCircle(int x, int y, int margin) {
  const int dx = x - kSide / 2;
  const int dy = y - kSide / 2;
  const int r = kRadius + margin;
  return dx * dx + dy * dy < r * r;
}

class GuiWoViewGlTest : public gui_test::GuiGlFixture {
 protected:
  void PrepareFiles() override {
    for (const char* name : {"Totem.gobj", "Totem.gtex"}) {
      const std::string path = std::string(VORNA_BUILD_DIR) + "/data-stage/Models/" + name;
      std::ifstream in(path, std::ios::binary);
      std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ASSERT_FALSE(bytes.empty()) << path << " (built with the sample data set)";
      m_Files.Put((std::string("Models\\") + name).c_str(), bytes);
    }
    // Clear outside the circle, a dark blue disc inside it (texel centres).
    m_Files.Put("Gui\\Circle.tga", gui_test::MakeTga(kSide, kSide, [](int x, int y) {
                  const int dx = 2 * x + 1 - kSide;
                  const int dy = 2 * y + 1 - kSide;
                  return dx * dx + dy * dy < 4 * kRadius * kRadius ? kMaskColour : 0x00000000u;
                }));
  }
  void ReleaseHeld() override {
    if (CGuiDesktop* desktop = GuiGetActiveDesktop()) {
      while (desktop->GetChildCount() > 0) delete desktop->RemoveChild(desktop->GetChildAt(0));
    }
    if (m_pMask != nullptr) m_pMask->Release();
    if (m_pTotem != nullptr) m_pTotem->Release();
  }

  // The view's pixels of one frame, with or without the totem and the mask.
  std::vector<DWORD> DrawView(bool totem, bool masked) {
    CGuiDesktop* desktop = GuiGetActiveDesktop();
    while (desktop->GetChildCount() > 0) delete desktop->RemoveChild(desktop->GetChildAt(0));
    auto* view = new CGuiWoView("Portrait", SRect{kLeft, kTop, kLeft + kSide, kTop + kSide});
    if (masked) EXPECT_TRUE(view->SetPropertyByName("MaskImage", m_pMask));
    if (totem) view->SetWorldObject(m_pTotem, 0);
    view->SetAnimated(false);
    view->SetFrameOffset(6);  // frame 7: the block turned by 84 degrees
    desktop->AddChild(view);
    GuiRenderFrame();
    std::vector<DWORD> pixels;
    if (m_ReadBack.pixels.empty()) return pixels;
    for (INT y = 0; y < kSide; ++y) {
      for (INT x = 0; x < kSide; ++x) pixels.push_back(m_ReadBack.At(kLeft + x, kTop + y) & 0xFFFFFFu);
    }
    return pixels;
  }

  CW3Texture* m_pMask = nullptr;
  CW3Object* m_pTotem = nullptr;
};

TEST_F(GuiWoViewGlTest, TheCircularMaskLeavesTheCornersUntouchedAndTheTotemVisibleInside) {
  ASSERT_GE(static_cast<INT>(GuiLoadTexture(&m_pMask, "Gui\\Circle.tga", 0, 6)), 0);
  ASSERT_GE(static_cast<INT>(GuiLoadObject(&m_pTotem, "Models\\Totem.gobj")), 0);
  const std::vector<DWORD> empty = DrawView(false, false);
  const std::vector<DWORD> open = DrawView(true, false);
  const std::vector<DWORD> masked = DrawView(true, true);
  ASSERT_EQ(empty.size(), static_cast<std::size_t>(kSide * kSide));
  ASSERT_EQ(open.size(), empty.size());
  ASSERT_EQ(masked.size(), empty.size());
  if (const char* keep = std::getenv("VORNA_WO_VIEW_PICTURES")) {
    for (int i = 0; i < 2; ++i) {
      const SGoldenPicture picture = gui_test::GuiPixelsPicture(kSide, kSide, i == 0 ? open : masked);
      GoldenWriteTga(std::string(keep) + (i == 0 ? "/open.tga" : "/masked.tga"), picture, false);
    }
  }
  int modelOutside = 0;   // pixels outside the circle where the open view shows the totem
  int modelInside = 0;    // pixels inside the circle that show the totem over the mask
  int changedOutside = 0;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x);
      if (!InsideCircle(x, y, 2)) {
        // Outside the circle (and its soft edge) the view keeps its
        // background as drawn without the totem.
        if (masked[at] != empty[at]) ++changedOutside;
        if (open[at] != empty[at]) ++modelOutside;
      } else if (InsideCircle(x, y, -2) &&
                 !vorna_gl_test::GlChannelsNear(masked[at], kMaskColour & 0xFFFFFFu, 8)) {
        ++modelInside;
      }
    }
  }
  EXPECT_EQ(changedOutside, 0);
  EXPECT_GT(modelOutside, 200) << "without the mask the totem reaches past the circle";
  EXPECT_GT(modelInside, 500) << "the totem is drawn over the disc";
  // The centre shows the totem, not the disc.
  const std::size_t centre = static_cast<std::size_t>(kSide / 2) * kSide + kSide / 2;
  EXPECT_FALSE(vorna_gl_test::GlChannelsNear(masked[centre], kMaskColour & 0xFFFFFFu, 8)) << std::hex << masked[centre];
}

}  // namespace
