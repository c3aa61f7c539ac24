#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/DebugCentre.h"
#include "files/DebugGfxElement.h"
#include "world/entities/Entity.h"
#include "world/textmaps/VectorDebugPage.h"

namespace {

struct SVectorSource : IVectorDebugSource {
  const SEntity* entity = nullptr;
  Vec3 mouse{0.0f, 0.0f, 0.0f};
  const SEntity* GetSelectedEntity() override { return entity; }
  Vec3 GetMouseMapPos() override { return mouse; }
};

class VectorDebug : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateDebugCenter(), 0);
    m_pPage = new CVectorDebugPage(nullptr, &m_Source);
    g_pDebugControl->SwitchOn();
    g_pDebugControl->SetCurrentPage(m_pPage);
    m_Entity.fpCenterPos = {10.0f, 20.0f, 3.0f};
    m_Source.entity = &m_Entity;
  }
  void TearDown() override {
    delete m_pPage;
    ReleaseDebugCenter();
  }
  SVectorSource m_Source;
  CVectorDebugPage* m_pPage = nullptr;
  SEntity m_Entity{};
};

// The stored form of a drawing: half the x and y given, the height as given.
void ExpectAt(float x, float y, float z, float storedX, float storedY, float storedZ) {
  EXPECT_FLOAT_EQ(storedX, x / 2.0f);
  EXPECT_FLOAT_EQ(storedY, y / 2.0f);
  EXPECT_FLOAT_EQ(storedZ, z);
}

TEST_F(VectorDebug, TheQuadrantViewDrawsAnArrowToTheMouseAndItsText) {
  m_pPage->GetEighth()->enabled = 0;
  m_Source.mouse = {7.5f, 24.0f, 0.0f};
  m_pPage->Update();
  EXPECT_TRUE(m_pPage->GetEighth()->GetDrawables().empty());
  const std::vector<CDebugDrawable>& drawn = m_pPage->GetQuarter()->GetDrawables();
  // The shaft and the two barbs of the head, all ending at the tip, at the
  // entity's height; then the text at the tip.
  ASSERT_EQ(drawn.size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(drawn[i].kind, 7) << i;
    ExpectAt(7.5f, 24.0f, 3.0f, drawn[i].x2, drawn[i].y2, drawn[i].height2);
    EXPECT_EQ(drawn[i].colour, 0xFFFFFFFFu);
    EXPECT_EQ(drawn[i].size, 0.25f);  // width 1.0, stored times 0.25
    EXPECT_EQ(drawn[i].owner, nullptr);
  }
  ExpectAt(10.0f, 20.0f, 3.0f, drawn[0].x, drawn[0].y, drawn[0].height);
  EXPECT_EQ(drawn[3].kind, 6);
  ExpectAt(7.5f, 24.0f, 3.0f, drawn[3].x, drawn[3].y, drawn[3].height);
  EXPECT_EQ(drawn[3].text, "vector: -2.50, 4.00 Quarter: 1");
  EXPECT_EQ(drawn[3].colour, 0xFFFFFFFFu);
  std::string info;
  m_pPage->CollectText(info);
  EXPECT_EQ(info, "VectorDebug \n");
}

TEST_F(VectorDebug, TheOctantViewNamesTheEighthAndBothViewsDrawTogether) {
  m_Source.mouse = {13.0f, 21.0f, 0.0f};
  m_pPage->Update();
  ASSERT_EQ(m_pPage->GetQuarter()->GetDrawables().size(), 4u);
  ASSERT_EQ(m_pPage->GetEighth()->GetDrawables().size(), 4u);
  EXPECT_EQ(m_pPage->GetQuarter()->GetDrawables()[3].text, "vector: 3.00, 1.00 Quarter: 0");
  EXPECT_EQ(m_pPage->GetEighth()->GetDrawables()[3].text, "vector: 3.00, 1.00 Eighth: 0");
  // Each update starts from empty drawings and an empty info text.
  m_pPage->Update();
  EXPECT_EQ(m_pPage->GetQuarter()->GetDrawables().size(), 4u);
  EXPECT_EQ(m_pPage->GetEighth()->GetDrawables().size(), 4u);
  EXPECT_EQ(m_pPage->GetInfo()->GetLineCount(), 1);
}

TEST_F(VectorDebug, NothingIsDrawnWithoutAnEntityAZeroVectorOrWhileHidden) {
  const auto empty = [this] {
    return m_pPage->GetQuarter()->GetDrawables().empty() && m_pPage->GetEighth()->GetDrawables().empty();
  };
  m_Source.mouse = {10.0f, 20.0f, 9.0f};
  m_pPage->Update();
  EXPECT_TRUE(empty());
  // A drawing goes at the next update once the entity is gone.
  m_Source.mouse = {11.0f, 20.0f, 0.0f};
  m_pPage->Update();
  ASSERT_FALSE(empty());
  m_Source.entity = nullptr;
  m_pPage->Update();
  EXPECT_TRUE(empty());
  // The centre off: the elements are not visible and take nothing.
  m_Source.entity = &m_Entity;
  g_pDebugControl->SwitchOff();
  m_pPage->Update();
  EXPECT_TRUE(empty());
  EXPECT_EQ(m_pPage->GetInfo()->GetLineCount(), 1);
  // A view switched off clears its drawing and draws no more.
  g_pDebugControl->SwitchOn();
  m_pPage->Update();
  ASSERT_EQ(m_pPage->GetQuarter()->GetDrawables().size(), 4u);
  EXPECT_FALSE(m_pPage->GetQuarter()->Toggle());
  EXPECT_TRUE(m_pPage->GetQuarter()->GetDrawables().empty());
  m_pPage->Update();
  EXPECT_TRUE(m_pPage->GetQuarter()->GetDrawables().empty());
  EXPECT_EQ(m_pPage->GetEighth()->GetDrawables().size(), 4u);
}

TEST_F(VectorDebug, ThePageHoldsItsThreeElementsUntilItGoes) {
  EXPECT_EQ(m_pPage->FindElement("Info"), m_pPage->GetInfo());
  EXPECT_EQ(m_pPage->FindElement("DebugQuarter"), m_pPage->GetQuarter());
  EXPECT_EQ(m_pPage->FindElement("debugeighth"), m_pPage->GetEighth());
  EXPECT_EQ(m_pPage->GetElements().GetCount(), 3);
  EXPECT_EQ(m_pPage->GetQuarter()->kind, CDebugElement::kKindGfx);
  EXPECT_EQ(m_pPage->GetEighth()->kind, CDebugElement::kKindGfx);
}

}  // namespace
