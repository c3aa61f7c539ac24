// The unit portrait drawn by the OpenGL backend (skipped without a
// display), with the sample data set's totem as the head: inside the
// portrait's rectangle the head shows, outside it nothing changes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "engine/objects/W3Object.h"
#include "game/panels/UnitPortrait.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiTextureCache.h"
#include "gui/tests/GuiGlFixture.h"

namespace {

// A square of 128 by 128 pixels well inside the 320 by 240 frame, so there is frame on every side
// where stray drawing would be seen. The pixel test counts left and top as inside, right and
// bottom as outside.
constexpr SRect kPortraitGlRect{40, 40, 168, 168};

class CPortraitGlCalls : public IUnitPortraitCalls {
 public:
  DWORD GameTime() override { return 1000; }
  // Past the first server frames, in which a portrait draws nothing; a value of 4 or less would
  // leave both frames alike.
  LONG ServerFrame() override { return 10; }
  SEntity* CurrentEntity() override { return nullptr; }
};

class UnitPortraitGlTest : public gui_test::GuiGlFixture {
 protected:
  // The files come from the build's staged sample data. A file that cannot be opened reads as no
  // bytes, so the assertion turns a missing one into a failure that names its path.
  void PrepareFiles() override {
    for (const char* name : {"Totem.gobj", "Totem.gtex"}) {
      const std::string path = std::string(VORNA_BUILD_DIR) + "/data-stage/Models/" + name;
      std::ifstream in(path, std::ios::binary);
      std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ASSERT_FALSE(bytes.empty()) << path << " (built with the sample data set)";
      m_Files.Put((std::string("Models\\") + name).c_str(), bytes);
    }
  }
  // The portraits are deleted first, while the head they show and the calls object they use are
  // still there.
  void ReleaseHeld() override {
    if (CGuiDesktop* desktop = GuiGetActiveDesktop()) {
      while (desktop->GetChildCount() > 0) delete desktop->RemoveChild(desktop->GetChildAt(0));
    }
    if (m_pHead != nullptr) m_pHead->Release();
    m_pHead = nullptr;
    SetUnitPortraitCalls(nullptr);
  }

  // The whole frame with the portrait showing the head or nothing.
  std::vector<DWORD> DrawPortrait(bool head) {
    CGuiDesktop* desktop = GuiGetActiveDesktop();
    while (desktop->GetChildCount() > 0) delete desktop->RemoveChild(desktop->GetChildAt(0));
    CUnitPortrait* portrait = CreateUnitPortrait(desktop);
    portrait->SetObjectRect(kPortraitGlRect.left, kPortraitGlRect.top, kPortraitGlRect.right, kPortraitGlRect.bottom);
    if (head) EXPECT_EQ(portrait->SetModel(m_pHead, 0), 0);
    portrait->SetAnimated(false);
    GuiRenderFrame();
    std::vector<DWORD> pixels;
    // Drops the top byte, so two pixels that differ only there count as equal.
    for (DWORD pixel : m_ReadBack.pixels) pixels.push_back(pixel & 0xFFFFFFu);
    return pixels;
  }

  CPortraitGlCalls m_Calls;
  CW3Object* m_pHead = nullptr;
};

TEST_F(UnitPortraitGlTest, TheHeadIsDrawnInsideThePortraitAndNothingOutside) {
  SetUnitPortraitCalls(&m_Calls);
  ASSERT_GE(static_cast<INT>(GuiLoadObject(&m_pHead, "Models\\Totem.gobj")), 0);
  // The reference frame also holds a portrait, only without a model, so the comparison sees the
  // head alone and not what the control or desktop draws anyway.
  const std::vector<DWORD> empty = DrawPortrait(false);
  const std::vector<DWORD> shown = DrawPortrait(true);
  ASSERT_EQ(empty.size(), 320u * 240u);
  ASSERT_EQ(shown.size(), empty.size());
  int inside = 0;
  int outside = 0;
  for (INT y = 0; y < 240; ++y) {
    for (INT x = 0; x < 320; ++x) {
      // Pixels are stored row by row: x 40, y 40 is element 40 * 320 + 40 = 12840.
      const std::size_t at = static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x);
      if (shown[at] == empty[at]) continue;
      if (x >= kPortraitGlRect.left && x < kPortraitGlRect.right && y >= kPortraitGlRect.top &&
          y < kPortraitGlRect.bottom) {
        ++inside;
      } else {
        ++outside;
      }
    }
  }
  // Only a small part of the rectangle's 16384 pixels has to change, so the test does not depend
  // on the head's exact outline.
  EXPECT_GT(inside, 200) << "the head shows in the portrait";
  EXPECT_EQ(outside, 0);
}

}  // namespace
