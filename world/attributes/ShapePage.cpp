#include "world/attributes/ShapePage.h"

#include "core/FloatRounding.h"
#include "world/attributes/EntityArea.h"
#include "world/attributes/SquareBase.h"
#include "world/entities/Entity.h"
#include "world/shapes/GridShape.h"

namespace {

IShapePageSource* g_pShapePageSource = nullptr;

}  // namespace

void SetShapePageSource(IShapePageSource* source) { g_pShapePageSource = source; }
IShapePageSource* GetShapePageSource() { return g_pShapePageSource; }

const char* const CShapeDebugPage::kDrawingNames[kDrawingCount] = {
    "ShapeTest", "RangeTest", "LimitTest", "Bounding", "Squares", "WorldSquares", "RealWorldSquares", "Spiral"};

CShapeDebugPage::CShapeDebugPage(CDebugNode* parentNode)
    : CDebugNode("Shape", parentNode), m_Info("Info", this, false, kInfoLines) {
  for (int i = 0; i < kDrawingCount; ++i)
    m_apDrawings[i] = new CDebugElement(CDebugElement::kKindGfx, kDrawingNames[i], this, false);
}

CShapeDebugPage::~CShapeDebugPage() {
  for (CDebugElement*& element : m_apDrawings) {
    delete element;
    element = nullptr;
  }
}

void CShapeDebugPage::Update() {
  SEntity* selected = g_pShapePageSource != nullptr ? g_pShapePageSource->GetSelectedEntity() : nullptr;
  // The selection counts only with a square-base part.
  const SEntity* withBase =
      g_pCASquareBase != nullptr && g_pCASquareBase->GetSquareBasePart(selected) != nullptr ? selected : nullptr;
  if (m_Info.IsVisible()) {
    m_Info.Clear();
    if (withBase != nullptr) UpdateInfo(withBase);
  }
  // The drawings join with the debug drawing of the world view.
}

void CShapeDebugPage::UpdateInfo(const SEntity* e) {
  m_Info.Printf("Entity name: %s, id: %d", e->strName.GetText() != nullptr ? e->strName.GetText() : "",
                static_cast<int>(e->Id.wId));
  m_Info.Printf("      pos: (%6.2f, %6.2f) center: (%6.2f, %6.2f) mp: (%6.2f, %6.2f) mps: (%d, %d)",
                static_cast<double>(e->fpPos.x), static_cast<double>(e->fpPos.y),
                static_cast<double>(e->fpCenterPos.x), static_cast<double>(e->fpCenterPos.y),
                static_cast<double>(e->mpPos.fp.x), static_cast<double>(e->mpPos.fp.y), static_cast<int>(e->mpPos.sp.x),
                static_cast<int>(e->mpPos.sp.y));
  if (const CEntityArea* area = GetEntityArea(e)) {
    m_Info.Printf("      wallpos: (%6.2f, %6.2f)", static_cast<double>(area->position.x),
                  static_cast<double>(area->position.y));
    m_Info.Printf("      start, end, ref (%6.2f, %6.2f) (%6.2f, %6.2f) %d", static_cast<double>(area->start.x),
                  static_cast<double>(area->start.y), static_cast<double>(area->end.x),
                  static_cast<double>(area->end.y), static_cast<int>(area->refCount));
  }
  const CSquareBasePart* part = g_pCASquareBase->GetSquareBasePart(e);
  const CGridShape* shape = part->GetShape();
  if (shape == nullptr) return;
  m_Info.Printf("Shape idx: %d/%d type: %d numsquare: %d", static_cast<int>(shape->iNumber),
                static_cast<int>(g_GridShapeCount), static_cast<int>(shape->iKind), static_cast<int>(shape->iNumCells));
  // The width is a float: shown rounded to the nearest whole number.
  m_Info.Printf("      inidir: %6.2f inilength: %6.2f iniwidth: %d", static_cast<double>(shape->fAngle),
                static_cast<double>(shape->fDepth), static_cast<int>(XxxFloatToInt(shape->fWidth)));
}
