/*
 * Builds the page's text and graphics elements and, on each Update, replaces the previous arrow
 * and label with those for the current selection and mouse position. Both views share DrawVector
 * and differ only in the target element and the sector function behind the label. The source is
 * not owned and may be null, in which case no vector is drawn.
 */
#include "world/textmaps/VectorDebugPage.h"

#include "world/entities/Entity.h"

CVectorDebugPage::CVectorDebugPage(CDebugNode* parent, IVectorDebugSource* source)
    : CDebugNode("VectorDebug", parent), m_pSource(source) {
  m_pInfo = std::make_unique<CDebugTextElement>("Info", this, true, kInfoLines);
  m_pQuarter = std::make_unique<CDebugGfxElement>("DebugQuarter", this, true);
  m_pEighth = std::make_unique<CDebugGfxElement>("DebugEighth", this, true);
}

CVectorDebugPage::~CVectorDebugPage() {
  m_pEighth.reset();
  m_pQuarter.reset();
  m_pInfo.reset();
}

void CVectorDebugPage::Update() {
  // Cleared whether visible or not, so a hidden view or a lost selection leaves no stale arrow
  // behind.
  m_pQuarter->Clear();
  m_pEighth->Clear();
  if (m_pInfo->IsVisible()) {
    m_pInfo->Clear();
    m_pInfo->Printf("VectorDebug ");
  }
  if (m_pQuarter->IsVisible()) DrawVector(*m_pQuarter, false);
  if (m_pEighth->IsVisible()) DrawVector(*m_pEighth, true);
}

void CVectorDebugPage::DrawVector(CDebugGfxElement& element, bool octant) {
  if (m_pSource == nullptr) return;
  const SEntity* entity = m_pSource->GetSelectedEntity();
  if (entity == nullptr) return;
  const Vec3 mouse = m_pSource->GetMouseMapPos();
  const Vec2 v{mouse.x - entity->fpCenterPos.x, mouse.y - entity->fpCenterPos.y};
  // A zero vector has no direction, hence no quadrant or octant to name.
  if (v.x == 0.0f && v.y == 0.0f) return;
  const Vec3& from = entity->fpCenterPos;
  const float start[3] = {from.x, from.y, from.z};
  // The zero height keeps the arrow level with the entity whatever the mouse position's z is.
  const float vector[3] = {v.x, v.y, 0.0f};
  element.AddArrow(nullptr, start, vector, kArrowSize, kColour);
  const double vx = v.x, vy = v.y;
  if (octant) {
    element.AddText(nullptr, from.x + v.x, from.y + v.y, from.z, kColour, "vector: %.2f, %.2f Eighth: %d", vx, vy,
                    Vec2Octant(v));
  } else {
    element.AddText(nullptr, from.x + v.x, from.y + v.y, from.z, kColour, "vector: %.2f, %.2f Quarter: %d", vx, vy,
                    Vec2Quadrant(v));
  }
}
