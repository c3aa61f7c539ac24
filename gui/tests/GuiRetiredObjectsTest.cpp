// Objects that retire themselves while the desktop draws them: hidden at
// once, the rest of the walk goes on, deleted at the start of the next
// frame (under AddressSanitizer, a use after the deletion would show).
#include <gtest/gtest.h>

#include "gui/GuiAnimators.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiRetiredObjects.h"
#include "gui/controls/tests/GuiControlsFixture.h"

namespace {

int g_nRetiringDraws = 0;
int g_nRetiringDeletes = 0;

// Retires itself in its first draw when asked to.
class CRetiringWindow : public CGuiWindow {
 public:
  CRetiringWindow(const char* name, bool retire) : CGuiWindow(name, -1, SRect{0, 0, 50, 50}), m_bRetire(retire) {}
  ~CRetiringWindow() override {
    GuiForgetRetiredObject(this);
    ++g_nRetiringDeletes;
  }
  INT Draw() override {
    ++g_nRetiringDraws;
    if (m_bRetire) GuiRetireObject(this);
    return 1;
  }

 private:
  bool m_bRetire;
};

class GuiRetiredObjectsTest : public gui_controls_test::GuiControlsFixture {
 protected:
  void SetUp() override {
    GuiControlsFixture::SetUp();
    g_nRetiringDraws = 0;
    g_nRetiringDeletes = 0;
  }
};

TEST_F(GuiRetiredObjectsTest, AWindowThatRetiresWhileDrawnGoesAtTheNextFrame) {
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  auto* back = new CRetiringWindow("Back", false);
  auto* retiring = new CRetiringWindow("Retiring", true);
  auto* front = new CRetiringWindow("Front", false);
  desktop->AddChild(back);
  desktop->AddChild(retiring);
  desktop->AddChild(front);
  GuiRenderFrame();
  // All three drew; the retired one is hidden but still there.
  EXPECT_EQ(g_nRetiringDraws, 3);
  EXPECT_EQ(g_nRetiringDeletes, 0);
  EXPECT_FALSE(retiring->IsVisible());
  EXPECT_EQ(GuiGetRetiredObjectCount(), 1);
  EXPECT_EQ(GuiGetAnimatorCount(), 1);
  GuiRenderFrame();
  EXPECT_EQ(g_nRetiringDeletes, 1);
  EXPECT_EQ(desktop->FindChild("Retiring", false), nullptr);
  EXPECT_EQ(GuiGetRetiredObjectCount(), 0);
  EXPECT_EQ(GuiGetAnimatorCount(), 0);
  EXPECT_EQ(g_nRetiringDraws, 5);
}

TEST_F(GuiRetiredObjectsTest, AnOwnerThatDeletesARetiredObjectFirstTakesItOutOfTheQueue) {
  auto* retiring = new CRetiringWindow("Retiring", false);
  GuiRetireObject(retiring);
  GuiRetireObject(retiring);
  EXPECT_EQ(GuiGetRetiredObjectCount(), 1);
  EXPECT_TRUE(GuiIsObjectRetired(retiring));
  delete retiring;
  EXPECT_EQ(GuiGetRetiredObjectCount(), 0);
  GuiDeleteRetiredObjects();
  EXPECT_EQ(g_nRetiringDeletes, 1);
  GuiRetireObject(nullptr);
  EXPECT_EQ(GuiGetRetiredObjectCount(), 0);
}

}  // namespace
