#include <gtest/gtest.h>

#include <string>

#include "files/DebugCentre.h"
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
    m_pPage = new CVectorDebugPage(nullptr, &m_Source, &m_Drawings);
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
  CDebugDrawList m_Drawings;
  CVectorDebugPage* m_pPage = nullptr;
  SEntity m_Entity{};
};

TEST_F(VectorDebug, TheQuadrantViewDrawsAnArrowToTheMouseAndItsText) {
  m_pPage->GetEighth()->enabled = 0;
  m_Source.mouse = {7.5f, 24.0f, 0.0f};
  m_pPage->Update();
  ASSERT_EQ(m_Drawings.GetArrows().size(), 1u);
  const auto& arrow = m_Drawings.GetArrows()[0];
  EXPECT_EQ(arrow.from.x, 10.0f);
  EXPECT_EQ(arrow.to.x, 7.5f);
  EXPECT_EQ(arrow.to.y, 24.0f);
  EXPECT_EQ(arrow.to.z, 3.0f);
  EXPECT_EQ(arrow.width, 1.0f);
  EXPECT_EQ(arrow.color, 0xFFFFFFFFu);
  ASSERT_EQ(m_Drawings.GetTexts().size(), 1u);
  EXPECT_EQ(m_Drawings.GetTexts()[0].text, "vector: -2.50, 4.00 Quarter: 1");
  EXPECT_EQ(m_Drawings.GetTexts()[0].position.y, 24.0f);
  std::string info;
  m_pPage->CollectText(info);
  EXPECT_EQ(info, "VectorDebug \n");
}

TEST_F(VectorDebug, TheOctantViewNamesTheEighthAndBothViewsDrawTogether) {
  m_Source.mouse = {13.0f, 21.0f, 0.0f};
  m_pPage->Update();
  ASSERT_EQ(m_Drawings.GetTexts().size(), 2u);
  EXPECT_EQ(m_Drawings.GetTexts()[0].text, "vector: 3.00, 1.00 Quarter: 0");
  EXPECT_EQ(m_Drawings.GetTexts()[1].text, "vector: 3.00, 1.00 Eighth: 0");
  // Each update starts from an empty list and an empty info text.
  m_pPage->Update();
  EXPECT_EQ(m_Drawings.GetTexts().size(), 2u);
  EXPECT_EQ(m_pPage->GetInfo()->GetLineCount(), 1);
}

TEST_F(VectorDebug, NothingIsDrawnWithoutAnEntityAZeroVectorOrWhileHidden) {
  m_Source.mouse = {10.0f, 20.0f, 9.0f};
  m_pPage->Update();
  EXPECT_TRUE(m_Drawings.GetArrows().empty());
  m_Source.mouse = {11.0f, 20.0f, 0.0f};
  m_Source.entity = nullptr;
  m_pPage->Update();
  EXPECT_TRUE(m_Drawings.GetArrows().empty());
  m_Source.entity = &m_Entity;
  g_pDebugControl->SwitchOff();
  m_pPage->Update();
  EXPECT_TRUE(m_Drawings.GetArrows().empty());
  EXPECT_EQ(m_pPage->GetInfo()->GetLineCount(), 1);
}

TEST_F(VectorDebug, ThePageHoldsItsThreeElementsUntilItGoes) {
  EXPECT_EQ(m_pPage->FindElement("Info"), m_pPage->GetInfo());
  EXPECT_EQ(m_pPage->FindElement("DebugQuarter"), m_pPage->GetQuarter());
  EXPECT_EQ(m_pPage->FindElement("debugeighth"), m_pPage->GetEighth());
  EXPECT_EQ(m_pPage->GetElements().GetCount(), 3);
}

}  // namespace
