// The minimap drawn by the OpenGL backend (skipped without a display): the
// pictures of a bare map in the draw rectangle, and the camera's outline
// where a footprint computed by hand falls.
#include <gtest/gtest.h>

#include <memory>

#include "game/interface/ViewportWindow.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiDesktop.h"
#include "gui/tests/GuiGlFixture.h"
#include "world/map/Map.h"

namespace {

class ViewportWindowGlTest : public gui_test::GuiGlFixture {
 protected:
  // The line picture of the sample data: white, opaque.
  void PrepareFiles() override {
    m_Files.Put("gui\\other\\line.tga", gui_test::MakeTga(8, 2, [](int, int) { return 0xFFFFFFFFu; }));
  }
  void ReleaseHeld() override {
    m_ReadBack.draw = nullptr;
    if (m_pWindow != nullptr) {
      GuiGetActiveDesktop()->RemoveChild(m_pWindow);
      delete m_pWindow;
      m_pWindow = nullptr;
    }
    m_pMap.reset();
  }

  static int Brightness(DWORD pixel) {
    return static_cast<int>((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF));
  }

  std::unique_ptr<CMap> m_pMap;
  CViewportWindow* m_pWindow = nullptr;
};

TEST_F(ViewportWindowGlTest, TheOutlineFallsWhereTheFootprintLies) {
  m_pMap = std::make_unique<CMap>(64, 64, nullptr);
  m_pMap->AllocGrids();
  m_pWindow = new CViewportWindow("Minimap");
  GuiGetActiveDesktop()->AddChild(m_pWindow);
  m_pWindow->SetMap(m_pMap.get());
  ASSERT_NE(m_pWindow->GetLineTexture(), nullptr);
  ASSERT_EQ(m_pWindow->GetDrawRect(), (SRect{48, 9, 231, 192}));
  // A footprint of the cells (16, 16) to (48, 48): on the 192-pixel picture
  // (a third of a cell per pixel) the pixels 48 to 144, on the screen's
  // 183-pixel square 48 + 45.75 = 93.75 to 48 + 137.25 = 185.25 across and
  // 9 + 45.75 = 54.75 to 9 + 137.25 = 146.25 down.
  const INT corners[8] = {16, 16, 48, 16, 48, 48, 16, 48};
  bool outline = false;
  m_ReadBack.draw = [&] {
    if (!outline) return;
    GuiResetClipStack(GuiGetActiveDesktop()->GetObjectRect());
    DefaultViewportMinimapCalls().DrawOutline(m_pMap.get(), corners, m_pWindow->GetLineTexture(),
                                              m_pWindow->GetDrawRect());
  };
  GuiRenderFrame();
  ASSERT_EQ(m_ReadBack.pixels.size(), 320u * 240u);
  const auto before = m_ReadBack.pixels;
  outline = true;
  GuiRenderFrame();
  struct SProbe {
    UINT x, y;
    bool onLine;
  };
  const SProbe probes[] = {{139, 55, true},  {139, 146, true}, {94, 100, true},  {185, 100, true},
                           {139, 100, false}, {139, 40, false}, {70, 100, false}, {210, 100, false}};
  for (const SProbe& p : probes) {
    const DWORD was = before[static_cast<std::size_t>(p.y) * 320 + p.x];
    const DWORD now = m_ReadBack.At(p.x, p.y);
    if (p.onLine) {
      EXPECT_GT(Brightness(now), Brightness(was) + 60) << p.x << "," << p.y << std::hex << ": " << was << " -> " << now;
    } else {
      EXPECT_EQ(now, was) << p.x << "," << p.y;
    }
  }
}

}  // namespace
