#include "world/textmaps/VectorDebugPage.h"

#include <cstdio>

#include "world/entities/Entity.h"

namespace {

constexpr DWORD kVectorDebugColor = 0xFFFFFFFFu;
constexpr float kVectorDebugArrowWidth = 1.0f;

}  // namespace

CVectorDebugPage::CVectorDebugPage(CDebugNode* parent, IVectorDebugSource* source, CDebugDrawList* drawList)
    : CDebugNode("VectorDebug", parent), m_pSource(source), m_pDrawList(drawList) {
  m_pInfo = std::make_unique<CDebugTextElement>("Info", this, true, kInfoLines);
  m_pQuarter = std::make_unique<CDebugElement>(CDebugElement::kKindGfx, "DebugQuarter", this, true);
  m_pEighth = std::make_unique<CDebugElement>(CDebugElement::kKindGfx, "DebugEighth", this, true);
}

CVectorDebugPage::~CVectorDebugPage() {
  m_pEighth.reset();
  m_pQuarter.reset();
  m_pInfo.reset();
}

void CVectorDebugPage::Update() {
  if (m_pDrawList != nullptr) m_pDrawList->Clear();
  if (m_pInfo->IsVisible()) {
    m_pInfo->Clear();
    m_pInfo->Printf("VectorDebug ");
  }
  if (m_pQuarter->IsVisible()) DrawVector(false);
  if (m_pEighth->IsVisible()) DrawVector(true);
}

void CVectorDebugPage::DrawVector(bool octant) {
  if (m_pSource == nullptr || m_pDrawList == nullptr) return;
  const SEntity* entity = m_pSource->GetSelectedEntity();
  if (entity == nullptr) return;
  const Vec3 mouse = m_pSource->GetMouseMapPos();
  const Vec2 v{mouse.x - entity->fpCenterPos.x, mouse.y - entity->fpCenterPos.y};
  if (v.x == 0.0f && v.y == 0.0f) return;
  const Vec3 from = entity->fpCenterPos;
  const Vec3 to{from.x + v.x, from.y + v.y, from.z};
  m_pDrawList->AddArrow(from, to, kVectorDebugArrowWidth, kVectorDebugColor);
  char text[256];
  if (octant) {
    std::snprintf(text, sizeof text, "vector: %.2f, %.2f Eighth: %d", v.x, v.y, Vec2Octant(v));
  } else {
    std::snprintf(text, sizeof text, "vector: %.2f, %.2f Quarter: %d", v.x, v.y, Vec2Quadrant(v));
  }
  m_pDrawList->AddText(to, text, kVectorDebugColor);
}
