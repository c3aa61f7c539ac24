// The blinking frame window over a HUD control on the recording Direct3D
// backend: what it draws in each half of its period, where, and its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/device/W3DebugFont.h"
#include "game/interface/GameTriggerPresentation.h"
#include "game/interface/ObjectFlasherWindow.h"
#include "gui/GuiDesktop.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/tests/GuiControlsFixture.h"
#include "triggers/TriggerPresentation.h"

namespace {

// The window takes its clock as a plain function pointer, which can't carry state, so the time
// lives in a global that a test moves by hand.
DWORD g_dwFlasherNow = 0;
DWORD FlasherNow() { return g_dwFlasherNow; }

class ObjectFlasherWindowTest : public gui_controls_test::GuiControlsFixture {
 protected:
  // The clock must stand at 1000 before a test builds its window, since the times below are
  // counted from that moment.
  void SetUp() override {
    GuiControlsFixture::SetUp();
    ASSERT_EQ(GuiSetResolution(320, 240, false), GUI_OK);
    g_dwFlasherNow = 1000;
    m_pControl = new CGuiLabel("Quest", SRect{100, 50, 160, 80});
    GuiGetActiveDesktop()->AddChild(m_pControl);
  }
  // The test's local presentation object is gone by now, so its windows are reached through the
  // static list. Each leaves the desktop before it is deleted, or the desktop would keep a
  // dangling pointer into the base TearDown.
  void TearDown() override {
    for (CObjectFlasherWindow* flasher : GameTriggerPresentation::GetFlashers()) {
      GuiGetActiveDesktop()->RemoveChild(flasher);
      delete flasher;
    }
    GuiControlsFixture::TearDown();
  }
  // A recorded draw keeps its vertices as raw bytes; copying them out avoids reading them through
  // a pointer of the wrong type or alignment.
  static std::vector<SW3TextVertex> Vertices(const SXxxD3DDraw& draw) {
    std::vector<SW3TextVertex> vertices(draw.vertices.size() / sizeof(SW3TextVertex));
    if (!vertices.empty()) std::memcpy(vertices.data(), draw.vertices.data(), vertices.size() * sizeof(SW3TextVertex));
    return vertices;
  }
  // The draws of one frame at the time.
  std::vector<SXxxD3DDraw> FrameAt(DWORD now) {
    g_dwFlasherNow = now;
    // Clearing the record after the clock is set and before rendering leaves just this frame's
    // draws to count.
    XxxD3DNullClearCalls();
    GuiRenderFrame();
    return XxxD3DNullDraws();
  }
  CGuiLabel* m_pControl = nullptr;
};

// The times fit a period of 400 from the start at 1000: offsets 100 and 500 fall in a dark half,
// 300 and 700 in a lit one.
TEST_F(ObjectFlasherWindowTest, TheFrameIsDrawnInTheSecondHalfOfEachPeriod) {
  auto* flasher = new CObjectFlasherWindow(m_pControl, 3200, &FlasherNow);
  GuiGetActiveDesktop()->AddChild(flasher);
  EXPECT_STREQ(flasher->GetName().GetText(), "ObjectFlasher");
  EXPECT_TRUE(flasher->IsAlwaysOnTop());
  EXPECT_TRUE(flasher->IsDisabled());
  EXPECT_EQ(flasher->GetObjectRect(), (SRect{100, 50, 160, 80}));
  // The dark frame still draws the label, so its count is the baseline. The topmost window draws
  // last, which puts its quads at index unlit and after.
  const std::size_t unlit = FrameAt(1100).size();
  const std::vector<SXxxD3DDraw> lit = FrameAt(1300);
  // The frame's four sides, each one quad in 0x60FFFFFF.
  ASSERT_EQ(lit.size(), unlit + 4);
  float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
  for (std::size_t i = unlit; i < lit.size(); ++i) {
    for (const SW3TextVertex& vertex : Vertices(lit[i])) {
      EXPECT_EQ(vertex.diffuse, 0x60FFFFFFu);
      left = std::min(left, vertex.x);
      top = std::min(top, vertex.y);
      right = std::max(right, vertex.x);
      bottom = std::max(bottom, vertex.y);
    }
  }
  // The frame covers the control's rectangle (pixel centres half a pixel in).
  EXPECT_FLOAT_EQ(left, 99.5f);
  EXPECT_FLOAT_EQ(top, 49.5f);
  EXPECT_FLOAT_EQ(right, 159.5f);
  EXPECT_FLOAT_EQ(bottom, 79.5f);
  EXPECT_EQ(FrameAt(1500).size(), unlit);
  EXPECT_EQ(FrameAt(1700).size(), unlit + 4);
}

// Offset 1199 of 1200 is still lit. At 1201 a new dark half would begin anyway, so IsClosed and
// IsVisible show the end, not the draw count.
TEST_F(ObjectFlasherWindowTest, TheWindowClosesAfterItsLifetime) {
  auto* flasher = new CObjectFlasherWindow(m_pControl, 1200, &FlasherNow);
  GuiGetActiveDesktop()->AddChild(flasher);
  const std::size_t unlit = FrameAt(1000).size();
  EXPECT_EQ(FrameAt(2199).size(), unlit + 4);
  EXPECT_FALSE(flasher->IsClosed());
  EXPECT_EQ(FrameAt(2201).size(), unlit);
  EXPECT_TRUE(flasher->IsClosed());
  EXPECT_FALSE(flasher->IsVisible());
  EXPECT_EQ(FrameAt(2399).size(), unlit);
}

TEST_F(ObjectFlasherWindowTest, FlashingAHudControlLaysAWindowOverIt) {
  GameTriggerPresentation presentation;
  FlashHudControl(0, 7);
  FlashHudControl(0, 0);  // "Menu" is not on this desktop
  const std::vector<CObjectFlasherWindow*> flashers = GameTriggerPresentation::GetFlashers();
  ASSERT_EQ(flashers.size(), 1u);
  EXPECT_EQ(flashers[0]->GetObjectRect(), m_pControl->GetObjectRect());
  EXPECT_EQ(flashers[0]->GetTiming().GetLifetime(), 3200u);
  EXPECT_STREQ(flashers[0]->GetTiming().GetControl(), "Quest");
}

}  // namespace
