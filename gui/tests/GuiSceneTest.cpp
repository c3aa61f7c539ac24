// The test desktop on the recording backend: the viewports and quads of one
// frame, in order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/device/W3DebugFont.h"
#include "engine/device/W3Device.h"
#include "engine/texture/W3Texture.h"
#include "gui/tests/GuiScene.h"

namespace {

using gui_test::GuiSystemFixture;

class GuiSceneTest : public GuiSystemFixture {
 protected:
  void SetUp() override {
    GuiSystemFixture::SetUp();
    Init();
    ASSERT_EQ(GuiSetResolution(320, 240, false), GUI_OK);
  }
  void TearDown() override {
    // The texture must go while the device still lives, so before the base TearDown calls GuiDone.
    // The panel's draw hook holds a bare copy of this pointer, so no frame may be drawn after
    // this.
    if (m_Scene.nine != nullptr) m_Scene.nine->Release();
    GuiSystemFixture::TearDown();
  }

  // "V x y w h" for each viewport set and "Q l t r b" for each quad drawn,
  // in the order of the calls.
  static std::vector<std::string> ViewportsAndQuads() {
    std::vector<std::string> out;
    const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
    std::size_t draw = 0;
    // The calls and the draws are two records: the nth DrawPrimitiveUP call is matched with the
    // nth draw, so both must start at the same point.
    for (const SXxxD3DCall& call : XxxD3DNullCalls()) {
      std::ostringstream line;
      if (call.method == "IDirect3DDevice9::SetViewport") {
        const D3DVIEWPORT9 v = g_pGui->m_pDevice->GetD3DViewport();
        (void)v;
        line << "V";
        for (std::size_t i = 0; i < 4 && i < call.args.size(); ++i) line << " " << call.args[i];
      } else if (call.method == "IDirect3DDevice9::DrawPrimitiveUP" && draw < draws.size()) {
        const SXxxD3DDraw& d = draws[draw++];
        SW3TextVertex v[4];
        // A draw that is not four text vertices is left out, but it has already used up its entry,
        // so later calls stay matched with their own draws.
        if (d.vertices.size() != sizeof(v)) continue;
        std::memcpy(v, d.vertices.data(), sizeof(v));
        // Corners 0 and 2 are opposite ones. Vertices lie half a pixel up and left of the pixel
        // edge, so 19.5 is printed as 20.
        line << "Q " << std::lround(v[0].x + 0.5f) << " " << std::lround(v[0].y + 0.5f) << " "
             << std::lround(v[2].x + 0.5f) << " " << std::lround(v[2].y + 0.5f);
      } else {
        continue;
      }
      out.push_back(line.str());
    }
    return out;
  }

  gui_test::SGuiScene m_Scene;
};

TEST_F(GuiSceneTest, TheDesktopSceneSetsTheseViewportsAndDrawsTheseQuads) {
  m_Scene = gui_test::BuildGuiScene(m_Files);
  ASSERT_NE(m_Scene.nine, nullptr);
  ASSERT_EQ(m_Scene.nine->GetFrameCount(), 8);
  // Drops what Init, the resolution change and the texture loads recorded, leaving one frame to
  // compare.
  XxxD3DNullClearCalls();
  GuiRenderFrame();
  const std::vector<std::string> got = ViewportsAndQuads();
  const std::vector<std::string> expected = {
#include "gui/tests/GuiScene.expected"
  };
  // On a mismatch the whole frame is printed as quoted lines with commas, the form the included
  // list of strings takes.
  std::string all;
  for (const std::string& line : got) all += "\"" + line + "\",\n";
  EXPECT_EQ(got, expected) << all;
}

}  // namespace
