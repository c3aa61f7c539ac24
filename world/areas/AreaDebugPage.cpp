#include "world/areas/AreaDebugPage.h"

#include "gamedata/EntityType.h"
#include "world/attributes/Controllers.h"
#include "world/attributes/ShapePage.h"
#include "world/entities/Entity.h"

const char* const CAreaDebugPage::kDrawingNames[kDrawingCount] = {
    "Neightbours", "ActiveAreas", "CursorAreaEntities", "CursorAreaEntitiesX", "CursorAirEntitiesX", "XRadius"};

CAreaDebugPage::CAreaDebugPage(AArea* control, CDebugNode* parentNode)
    : CDebugNode("AreaDebug", parentNode), m_pControl(control), m_Info("Info", this, false, kInfoLines) {
  for (int i = 0; i < kDrawingCount; ++i)
    m_apDrawings[i] = new CDebugElement(CDebugElement::kKindGfx, kDrawingNames[i], this, false);
}

CAreaDebugPage::~CAreaDebugPage() {
  for (CDebugElement*& element : m_apDrawings) {
    delete element;
    element = nullptr;
  }
}

void CAreaDebugPage::Update() {
  if (!m_Info.IsVisible()) return;
  MapPos cursor;
  IShapePageSource* source = GetShapePageSource();
  if (source != nullptr && source->GetCursor(&cursor)) {
    UpdateInfo(cursor.GetMap(), cursor.fp.x, cursor.fp.y);
  } else {
    UpdateInfo(nullptr, 0.0f, 0.0f);
  }
  // The drawings join with the debug drawing of the world view.
}

namespace {

const char* AreaDebugName(const SEntity* e) {
  const char* text = e != nullptr ? e->strName.GetText() : nullptr;
  return text != nullptr ? text : "";
}

}  // namespace

void CAreaDebugPage::PrintObstacles(const CAreaObstacleList& list, const char* format) {
  for (int i = list.GetCount() - 1; i >= 0; --i) {
    const CAreaObstacle* o = list.GetAt(i);
    const SEntity* e = o->pEntity;
    if (e == nullptr) continue;
    const float height = (e->pType != nullptr ? e->pType->fEntityHeight : 0.0f) + e->fpCenterPos.z;
    m_Info.Printf(format, static_cast<int>(e->Id.wId), AreaDebugName(e), static_cast<double>(o->x),
                  static_cast<double>(o->y), static_cast<double>(o->radius), static_cast<double>(height));
  }
}

void CAreaDebugPage::PrintUnits(const AreaEntityList& list) {
  for (int i = list.GetCount() - 1; i >= 0; --i) {
    const AreaEntity* r = list.GetAt(i);
    const SEntity* e = r->pOwner;
    m_Info.Printf("    Entity id: %d name %s pos: %.2f %.2f radius %.2f  height %.2f",
                  e != nullptr ? static_cast<int>(e->Id.wId) : 0, AreaDebugName(e),
                  static_cast<double>(r->Position[0]), static_cast<double>(r->Position[1]),
                  static_cast<double>(r->GetCoreRadius()), static_cast<double>(r->fHeight));
  }
}

void CAreaDebugPage::UpdateInfo(const CMap* map, float x, float y) {
  m_Info.Clear();
  m_Info.Printf("CursorPos:  %.2f  %.2f \n", static_cast<double>(x), static_cast<double>(y));
  m_Info.Printf("Areas num: %d  idle: %d active: %d", static_cast<int>(m_pControl->GetThinkerCount()),
                m_pControl->GetIdleChain().GetCount(), m_pControl->GetActiveChain().GetCount());
  CWorldArea* area = map != nullptr || x != 0.0f || y != 0.0f ? m_pControl->FindArea(map, {x, y}) : nullptr;
  if (area == nullptr) return;
  // The lists keep a count and a capacity: the next free index is the
  // count, the highest index the capacity less one.
  auto header = [this](const char* format, const AreaEntityList& list) {
    m_Info.Printf(format, list.GetCount(), list.GetCapacity(), list.GetCount(), list.GetCapacity() - 1);
  };
  header("\nGround Unit Details:  num %d allocated: %d  nextfreeindex: %d  maxIndex: %d", area->m_GroundUnits);
  PrintObstacles(area->m_GroundObstacles, "Entity id: %d name %s pos: %.2f %.2f  radius  %.2f  height %.2f");
  PrintUnits(area->m_GroundUnits);
  header("\nAir Unit Details:  num %d allocated: %d  nextfreeindex: %d  maxIndex: %d", area->m_AirUnits);
  PrintObstacles(area->m_AirObstacles, "Entity id: %d name %s pos %.2f %.2f radius  %.2f  height %.2f");
  PrintUnits(area->m_AirUnits);
  header("\n\nPhysics Unit Details:  num %d allocated: %d  nextfreeindex: %d  maxIndex: %d", area->m_PhysicsUnits);
  PrintUnits(area->m_PhysicsUnits);
}
