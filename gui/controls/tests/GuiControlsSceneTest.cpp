// The controls' test desktop on the recording backend: the viewports, the
// plain quads, the clears, the text batches and the model's draws of one
// frame, in order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/device/W3DebugFont.h"
#include "engine/device/W3Device.h"
#include "gui/controls/tests/GuiControlsScene.h"

namespace {

class GuiControlsSceneTest : public gui_test::GuiSystemFixture {
 protected:
  void SetUp() override {
    GuiSystemFixture::SetUp();
    ASSERT_TRUE(gui_controls_scene::PutSceneFiles(m_Files)) << "the sample data set is built with gui_tests";
    Init();
    ASSERT_EQ(GuiSetResolution(gui_controls_scene::kWidth, gui_controls_scene::kHeight, false), GUI_OK);
  }
  void TearDown() override {
    m_Scene.Release();
    GuiSystemFixture::TearDown();
  }

  // "V x y w h" a viewport, "Q l t r b" a plain quad, "C flags" a clear,
  // "T n" a text batch of n triangles, "M n" a model's draw of n triangles.
  static std::vector<std::string> Calls() {
    std::vector<std::string> out;
    const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
    std::size_t draw = 0;
    for (const SXxxD3DCall& call : XxxD3DNullCalls()) {
      std::ostringstream line;
      if (call.method == "IDirect3DDevice9::SetViewport") {
        line << "V";
        for (std::size_t i = 0; i < 4 && i < call.args.size(); ++i) line << " " << call.args[i];
      } else if (call.method == "IDirect3DDevice9::Clear" && call.args.size() > 2) {
        line << "C " << call.args[2];
      } else if ((call.method == "IDirect3DDevice9::DrawPrimitiveUP" || call.method == "IDirect3DDevice9::DrawPrimitive" ||
                  call.method == "IDirect3DDevice9::DrawIndexedPrimitive") &&
                 call.result >= 0 && draw < draws.size()) {
        const SXxxD3DDraw& d = draws[draw++];
        SW3TextVertex v[4];
        if (d.method == "DrawPrimitiveUP" && d.vertices.size() == sizeof(v)) {
          std::memcpy(v, d.vertices.data(), sizeof(v));
          line << "Q " << std::lround(v[0].x + 0.5f) << " " << std::lround(v[0].y + 0.5f) << " "
               << std::lround(v[2].x + 0.5f) << " " << std::lround(v[2].y + 0.5f);
        } else {
          line << (d.method == "DrawIndexedPrimitive" ? "M " : "T ") << d.primitiveCount;
        }
      } else {
        continue;
      }
      out.push_back(line.str());
    }
    return out;
  }

  gui_controls_scene::SScene m_Scene;
};

TEST_F(GuiControlsSceneTest, TheControlsDesktopMakesTheseCalls) {
  ASSERT_TRUE(gui_controls_scene::BuildScene(&m_Scene));
  XxxD3DNullClearCalls();
  GuiRenderFrame();
  const std::vector<std::string> got = Calls();
  const std::vector<std::string> expected = {
#include "gui/controls/tests/GuiControlsScene.expected"
  };
  std::string all;
  for (const std::string& line : got) all += "\"" + line + "\",\n";
  EXPECT_EQ(got, expected) << all;
}

}  // namespace
