/*
 * Draws world areas, their units and their obstacles as markers, lines and circles, and prints the
 * area under the cursor as text. Update reads the cursor and the selected entity afresh, resolves
 * them to areas through the area control, refreshes the text if it is visible and then goes
 * through the drawings. A drawing starts with BeginDrawing, which gives null for a hidden element
 * and otherwise clears it, so visible elements are drawn from scratch. One index stands for the
 * same element in the name table, in m_apDrawings and on the canvas. DrawEntities calls itself to
 * follow portals into bridge areas.
 */
#include "world/areas/AreaDebugPage.h"

#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "world/areas/AreaEntity.h"
#include "world/areas/WorldArea.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"

namespace {

IDebugPageCanvas* g_pAreaPageCanvas = nullptr;

constexpr float kAreaPageMarkerSize = 0.5f;
constexpr float kAreaPageLineWidth = 1.0f;
// Colours are written as alpha, red, green, blue, with the alpha byte full.
constexpr DWORD kAreaPageBlue = 0xFF0000FFu;
constexpr DWORD kAreaPageRed = 0xFFFF0000u;
constexpr DWORD kAreaPageGrey = 0xFF999999u;
constexpr DWORD kAreaPageWhite = 0xFFFFFFFFu;
constexpr DWORD kAreaPageYellow = 0xFFFFFF00u;
constexpr DWORD kAreaPageMagenta = 0xFFFF00FFu;
constexpr DWORD kAreaPageCyan = 0xFF00FFFFu;
constexpr DWORD kAreaPageGreen = 0xFF00FF00u;
constexpr DWORD kAreaPagePhysicsMove = 0xFF888888u;
constexpr DWORD kAreaPagePhysicsIdle = 0xFF111111u;
// Bridges lead into bridges only through their ramps; the depth keeps a
// cycle of portals from drawing for ever.
constexpr int kAreaPageMaxPortalDepth = 8;

float AreaPageCentreZ(const SEntity* entity) { return entity != nullptr ? entity->fpCenterPos.z : 0.0f; }

// A unit's colour by its record state (moving records by their evades).
DWORD AreaPageUnitColour(const AreaEntity& record) {
  switch (record.ucState) {
    case eAction: {
      if (record.IsEvadeBlocked()) return kAreaPageRed;
      // The blocked case has already returned, so at most one side is non-zero here and the sum is
      // that side's count: one evade gives yellow, two or more give magenta.
      const BYTE evades = static_cast<BYTE>(record.NumRightEvade + record.NumLeftEvade);
      return evades < 2 ? kAreaPageYellow : kAreaPageMagenta;
    }
    case eArrived:
      return kAreaPageGreen;
    case ePassiveMoving:
      return kAreaPageWhite;
    case ePhysicsMove:
      return kAreaPagePhysicsMove;
    case ePhysicsIdle:
      return kAreaPagePhysicsIdle;
    // Idle, locked, moving-back and invalid records share this colour.
    default:
      return kAreaPageBlue;
  }
}

}  // namespace

void SetAreaPageCanvas(IDebugPageCanvas* canvas) { g_pAreaPageCanvas = canvas; }

const char* const CAreaDebugPage::kDrawingNames[kDrawingCount] = {
    "Neightbours", "ActiveAreas", "CursorAreaEntities", "CursorAreaEntitiesX", "CursorAirEntitiesX", "XRadius"};

// The loop index ties each name to its element and its canvas slot, so kDrawingNames has to stay
// in the order of the index constants in the header.
CAreaDebugPage::CAreaDebugPage(AArea* control, CDebugNode* parentNode)
    : CDebugNode("AreaDebug", parentNode), m_pControl(control), m_Info("Info", this, false, kInfoLines) {
  for (int i = 0; i < kDrawingCount; ++i) {
    m_apDrawings[i] = new CDebugGfxElement(kDrawingNames[i], this, false);
    m_Canvas.SetElement(i, m_apDrawings[i]);
  }
}

CAreaDebugPage::~CAreaDebugPage() {
  for (CDebugGfxElement*& element : m_apDrawings) {
    delete element;
    element = nullptr;
  }
}

// The order matters in one respect: cursor and selection are resolved first, because several
// drawings share the areas found from them.
void CAreaDebugPage::Update() {
  MapPos cursor;
  IShapePageSource* source = GetShapePageSource();
  const CMap* cursorMap = nullptr;
  Vec2 at{0.0f, 0.0f};
  if (source != nullptr && source->GetCursor(&cursor)) {
    cursorMap = cursor.GetMap();
    at = {cursor.fp.x, cursor.fp.y};
  }
  if (m_Info.IsVisible()) UpdateInfo(cursorMap, at.x, at.y);
  // No map together with (0, 0) is how a missing cursor shows. A null map with other coordinates
  // is still looked up.
  CWorldArea* cursorArea =
      cursorMap != nullptr || at.x != 0.0f || at.y != 0.0f ? m_pControl->FindArea(cursorMap, at) : nullptr;
  SEntity* selected = source != nullptr ? source->GetSelectedEntity() : nullptr;
  CWorldArea* focus = cursorArea;
  if (selected != nullptr) {
    // The selected entity's area takes precedence; if none is found for it, the focus stays on the
    // area under the cursor.
    if (CWorldArea* own = m_pControl->FindArea(selected->mpPos.GetMap(), {selected->fpPos.x, selected->fpPos.y}))
      focus = own;
  }
  CWorldAreaSet& areas = m_pControl->GetAreas();
  if (IDebugPageCanvas* canvas = BeginDrawing(kActiveAreas)) {
    for (int i = 0; i < areas.GetCount(); ++i)
      if (areas.GetAt(i)->GetState() != CThinker::IDLE) DrawSquare(canvas, kActiveAreas, areas.GetAt(i), kAreaPageBlue);
  }
  // BeginDrawing runs before the focus is tested, so a visible element is cleared even when there
  // is no area to show and no old squares remain.
  if (IDebugPageCanvas* canvas = BeginDrawing(kNeighbours); canvas != nullptr && focus != nullptr) {
    DrawSquare(canvas, kNeighbours, focus, kAreaPageRed);
    // NextNeighbour takes no arguments and relies on the quadrant chosen here, so this call has to
    // come before the loop, which ends at the first null.
    focus->SelectQuadrant(at);
    while (CWorldArea* neighbour = focus->NextNeighbour()) DrawSquare(canvas, kNeighbours, neighbour, kAreaPageGrey);
  }
  if (IDebugPageCanvas* canvas = BeginDrawing(kCursorAreaEntities); canvas != nullptr && cursorArea != nullptr) {
    DrawEntities(canvas, kCursorAreaEntities, cursorArea, false, 0);
    DrawSquare(canvas, kCursorAreaEntities, cursorArea, kAreaPageBlue);
  }
  // Both elements use the same choice of areas and differ only in showing ground or air lists.
  for (int element : {kCursorAreaEntitiesX, kCursorAirEntitiesX}) {
    IDebugPageCanvas* canvas = BeginDrawing(element);
    if (canvas == nullptr) continue;
    for (int i = 0; i < areas.GetCount(); ++i) {
      CWorldArea* area = areas.GetAt(i);
      // The cursor's area and its neighbours are drawn even while idle; areas further away appear
      // only when they are not idle.
      const bool near = cursorArea != nullptr && (area == cursorArea || cursorArea->IsNeighbour(area));
      if (near || area->GetState() != CThinker::IDLE)
        DrawEntities(canvas, element, area, element == kCursorAirEntitiesX, 0);
    }
  }
  if (IDebugPageCanvas* canvas = BeginDrawing(kXRadius)) {
    const AreaEntity* record = AArea::GetRecord(selected);
    const SquareBaseShell* shell =
        selected != nullptr && selected->pType != nullptr ? selected->pType->SquareBaseShell.get() : nullptr;
    if (record != nullptr && shell != nullptr) {
      // The shell gives its offsets as x and z, and z is added to the record's second ground
      // coordinate. The circles lie at height 0, whatever the entity's height.
      for (const SRadius& extra : shell->radii)
        canvas->Circle(kXRadius, Vec3{record->Position[0] + extra.fX, record->Position[1] + extra.fZ, 0.0f},
                       extra.fRadius, kAreaPageRed);
    }
  }
}

IDebugPageCanvas* CAreaDebugPage::BeginDrawing(int index) {
  if (!m_apDrawings[index]->IsVisible()) return nullptr;
  // An installed canvas replaces the page's own, but visibility is still decided by the page's
  // element.
  IDebugPageCanvas* canvas = g_pAreaPageCanvas != nullptr ? g_pAreaPageCanvas : &m_Canvas;
  canvas->Clear(index);
  return canvas;
}

// The centre and the four corners all use the height of the area's map owner, so the square is
// flat.
void CAreaDebugPage::DrawSquare(IDebugPageCanvas* canvas, int element, const CWorldArea* area, DWORD colour) {
  const float z = area->MapOwnerHeight();
  const Vec2 centre = area->GetCentre();
  canvas->Marker(element, Vec3{centre.x, centre.y, z}, kAreaPageMarkerSize, colour, nullptr);
  Vec3 corners[4];
  for (int i = 0; i < 4; ++i) {
    const Vec2 corner = area->GetCorner(i);
    corners[i] = Vec3{corner.x, corner.y, z};
    canvas->Marker(element, corners[i], kAreaPageMarkerSize, colour, nullptr);
  }
  // The remainder closes the outline: corner 3 is joined to corner 0.
  for (int i = 0; i < 4; ++i) canvas->Line(element, corners[i], corners[(i + 1) % 4], kAreaPageLineWidth, colour);
}

// The depth is 0 for a call from Update and grows by one with each bridge entered. The element
// isn't cleared here, so nested areas add to the same drawing.
void CAreaDebugPage::DrawEntities(IDebugPageCanvas* canvas, int element, CWorldArea* area, bool air, int depth) {
  const AreaEntityList& units = air ? area->m_AirUnits : area->m_GroundUnits;
  for (int i = 0; i < units.GetCount(); ++i) {
    const AreaEntity* record = units.GetAt(i);
    const SEntity* entity = record->pOwner;
    const bool moving = g_pCAMove != nullptr && entity != nullptr && g_pCAMove->IsMoving(entity);
    // A moving entity is shown where its record stands, and a standing one at the area position
    // worked out from the entity. Without an owner or a Move controller there is a fallback: the
    // record's position for the first, the entity's for the second.
    const Vec2 place = moving || entity == nullptr ? Vec2{record->Position[0], record->Position[1]}
                                                   : AArea::GetAreaPosition(entity);
    const Vec3 at{place.x, place.y, AreaPageCentreZ(entity)};
    if (record->ucState == eAction)
      canvas->Line(element, at, Vec3{record->Target[0], record->Target[1], at.z}, kAreaPageLineWidth, kAreaPageWhite);
    // The core radius is the locked radius while the record is locked in place, so the circle can
    // change size with the state.
    canvas->Circle(element, at, record->GetCoreRadius(), AreaPageUnitColour(*record));
  }
  const CAreaObstacleList& obstacles = air ? area->m_AirObstacles : area->m_GroundObstacles;
  for (int i = 0; i < obstacles.GetCount(); ++i) {
    const CAreaObstacle* obstacle = obstacles.GetAt(i);
    // An obstacle without a portal is red inside a bridge area and white elsewhere. A portal is
    // yellow when it leads to a bridge and cyan when it leads to another type of area.
    DWORD colour = area->GetType() == kAreaTypeBridge ? kAreaPageRed : kAreaPageWhite;
    if (obstacle->pPortal != nullptr) {
      const bool bridge = obstacle->pPortal->GetType() == kAreaTypeBridge;
      colour = bridge ? kAreaPageYellow : kAreaPageCyan;
      // Areas at depths 0 to 7 may enter a further bridge and the one at depth 8 is drawn without
      // going on. Two bridges whose portals lead to each other are therefore drawn in turn until
      // that depth.
      if (bridge && depth < kAreaPageMaxPortalDepth) DrawEntities(canvas, element, obstacle->pPortal, air, depth + 1);
    }
    canvas->Circle(element, Vec3{obstacle->x, obstacle->y, AreaPageCentreZ(obstacle->pEntity)}, obstacle->radius,
                   colour);
  }
  // The physics list belongs to the ground drawing alone, so bodies don't show up among the air
  // units.
  if (air) return;
  for (int i = 0; i < area->m_PhysicsUnits.GetCount(); ++i) {
    const AreaEntity* body = area->m_PhysicsUnits.GetAt(i);
    const DWORD colour = body->ucState == ePhysicsIdle   ? kAreaPagePhysicsIdle
                         : body->ucState == ePhysicsMove ? kAreaPagePhysicsMove
                                                         : kAreaPageBlue;
    canvas->Circle(element, Vec3{body->Position[0], body->Position[1], AreaPageCentreZ(body->pOwner)},
                   body->GetCoreRadius(), colour);
  }
}

namespace {

// Never returns null, because the result is printed with %s.
const char* AreaDebugName(const SEntity* e) {
  const char* text = e != nullptr ? e->strName.GetText() : nullptr;
  return text != nullptr ? text : "";
}

}  // namespace

// The format must take an int, a string and four doubles in that order, since the arguments are
// fixed here. Obstacles without an entity are left out, so fewer lines than the list's count can
// appear.
void CAreaDebugPage::PrintObstacles(const CAreaObstacleList& list, const char* format) {
  for (int i = list.GetCount() - 1; i >= 0; --i) {
    const CAreaObstacle* o = list.GetAt(i);
    const SEntity* e = o->pEntity;
    if (e == nullptr) continue;
    // This is the top of the entity: a centre height of 1.5 and a type height of 2 print 3.5.
    const float height = (e->pType != nullptr ? e->pType->fEntityHeight : 0.0f) + e->fpCenterPos.z;
    m_Info.Printf(format, static_cast<int>(e->Id.wId), AreaDebugName(e), static_cast<double>(o->x),
                  static_cast<double>(o->y), static_cast<double>(o->radius), static_cast<double>(height));
  }
}

// Unlike obstacles, records without an owner are printed, with id 0 and an empty name, so the
// lines match the count in the header.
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

// The text is rebuilt on every call. The cursor position and the area counts are printed even when
// no area is found.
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
    // A list of 3 records with room for 8 prints 3, 8, 3 and 7; a capacity of 0 prints -1 as the
    // highest index.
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
