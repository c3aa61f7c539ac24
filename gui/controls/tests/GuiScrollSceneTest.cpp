// The scene of the picture test on the recording backend: the quads its
// controls record (thumb pieces, ticks, the two selections, the caret) and
// the glyphs of the password box.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gui/GuiTextureCache.h"
#include "gui/controls/tests/GuiControlsFixture.h"
#include "gui/controls/tests/GuiScrollScene.h"

namespace {

using gui_controls_test::SQuad;

class GuiScrollSceneTest : public gui_controls_test::GuiControlsFixture {
 protected:
  void SetUp() override {
    GuiControlsFixture::SetUp();
    gui_scroll_scene::PutPieces(m_Files);
  }
  void TearDown() override {
    GuiSetFocus(nullptr);
    GuiControlsFixture::TearDown();
  }
  static std::vector<SQuad> QuadsOfFile(const char* name) {
    CW3Texture* texture = GuiGetTextureCache()->Find(name);
    EXPECT_NE(texture, nullptr) << name;
    return texture != nullptr ? QuadsOf(texture) : std::vector<SQuad>{};
  }
  static std::vector<SQuad> Coloured(DWORD rgb) {
    std::vector<SQuad> out;
    for (const SQuad& q : Quads()) {
      if ((q.colour & 0xFFFFFF) == rgb) out.push_back(q);
    }
    return out;
  }
};

TEST_F(GuiScrollSceneTest, TheSceneRecordsItsPiecesSelectionsAndCaret) {
  const gui_scroll_scene::SScene scene = gui_scroll_scene::BuildScene(GuiGetActiveDesktop());
  CW3Device* device = g_pGui->m_pDevice;
  ASSERT_EQ(device->BeginFrame(0, nullptr, nullptr), XXX_OK);
  GuiResetClipStack(GuiGetActiveDesktop()->GetObjectRect());
  XxxD3DNullClearCalls();
  GuiGetActiveDesktop()->Draw();
  device->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);

  // Grips: the horizontal bar's at 10 + 83, the vertical bar's at the end
  // of its travel, the slider's in the middle of its range.
  std::vector<SQuad> grips = QuadsOfFile("Gui\\Controls\\sld_hor_003.gtex");
  ASSERT_EQ(grips.size(), 2u);
  EXPECT_EQ(grips[0].dest, (SRect{10 + 83, 10, 10 + 91, 26}));
  const std::vector<SQuad> upright = QuadsOfFile("Gui\\Controls\\sld_ver_003.gtex");
  ASSERT_EQ(upright.size(), 1u);
  // A thumb of 64 at the end of the 128 track (80..144 in the bar), its
  // 8 high grip centred at 108..116; the bar's top is at 10.
  EXPECT_EQ(upright[0].dest, (SRect{290, 118, 306, 126}));
  // Five ticks: a natural thumb of 16 leaves a range of 158; the centres
  // lie at 16 + 8 + i x 158 / 4.
  std::vector<INT> ticks;
  for (const SQuad& q : QuadsOfFile("Gui\\Controls\\sld_hor_scale.gtex")) ticks.push_back(q.dest.left + 1 - 10);
  EXPECT_EQ(ticks, (std::vector<INT>{24, 63, 103, 142, 182}));
  // The stream selection: the first line's rest and the second line's
  // start; the block selection: one rectangle over two lines.
  const std::vector<SQuad> selections = Coloured(0x8888FF);
  ASSERT_EQ(selections.size(), 3u);
  EXPECT_EQ(selections[0].dest.bottom - selections[0].dest.top, scene.stream->GetLineStep());
  EXPECT_EQ(selections[1].dest.left, 10);
  EXPECT_EQ(selections[2].dest.bottom - selections[2].dest.top, 2 * scene.block->GetLineStep());
  EXPECT_EQ(selections[2].dest.right - selections[2].dest.left, Measure("cde").x);
  // The caret of the focused box only: 1 wide, a line high, in the font's colour.
  std::vector<SQuad> carets;
  for (const SQuad& q : Coloured(0x000000)) {
    if (q.dest.right - q.dest.left == 1 && q.dest.bottom - q.dest.top == scene.stream->GetLineHeight()) {
      carets.push_back(q);
    }
  }
  ASSERT_EQ(carets.size(), 1u);
  EXPECT_EQ(scene.stream->GetCaretLine(), 1u);
  EXPECT_EQ(carets[0].dest.left, 10 + scene.stream->CaretX());
  EXPECT_EQ(carets[0].dest.top, 58 + scene.stream->GetLineStep());
}

}  // namespace
