/*
 * Draws the selected entity's footprint on a canvas and prints its positions as text. Update asks
 * the source for the selection, keeps it only when it has a square-base part, then refills the
 * visible text and redraws the visible drawings. Draw and UpdateInfo rely on that filter and use
 * the part without testing it again. The source and the canvas are set from outside, and either
 * may be null.
 */
#include "world/attributes/ShapePage.h"

#include <cmath>

#include "core/FloatRounding.h"
#include "world/attributes/EntityArea.h"
#include "world/attributes/SquareBase.h"
#include "world/entities/Entity.h"
#include "world/shapes/FootprintQuery.h"
#include "world/shapes/GridShape.h"

namespace {

// Nothing here deletes the source or the canvas, so each must stay alive for as long as it is set.
IShapePageSource* g_pShapePageSource = nullptr;
IShapePageCanvas* g_pShapePageCanvas = nullptr;

constexpr float kShapePageRadiansPerDegree = 0.017453292f;
constexpr float kShapePageLineWidth = 1.0f;
constexpr float kShapeTestMarkerSize = 0.5f;
// The centre of a cell from its corner.
constexpr float kShapePageCellCentre = 0.5f;
// The colours hold alpha in the top byte, then red, green and blue.
constexpr DWORD kShapePageBlue = 0xFF0000FFu;
constexpr DWORD kShapePageRed = 0xFFFF0000u;
constexpr DWORD kShapePageGreen = 0xFF00FF00u;
// The box the "LimitTest" drawing puts at the mouse.
constexpr float kLimitTestBoxSize = 2.0f;

}  // namespace

void SetShapePageSource(IShapePageSource* source) { g_pShapePageSource = source; }
IShapePageSource* GetShapePageSource() { return g_pShapePageSource; }
void SetShapePageCanvas(IShapePageCanvas* canvas) { g_pShapePageCanvas = canvas; }

// A box shape is drawn as its exact turned rectangle; other kinds are drawn as the upright
// rectangle round their cell bounds.
void DrawFootprintBox(IShapePageCanvas* canvas, int element, const CGridShape* shape, const Vec3& position,
                      DWORD colour) {
  if (canvas == nullptr || shape == nullptr) return;
  Vec3 corners[4];
  if (shape->iKind == GRIDSHAPE_BOX) {
    // Heading t points along (sin t, cos t); across is that turned right.
    const float t = shape->fAngle * kShapePageRadiansPerDegree;
    // The first pair is half the depth along the heading, the second half the width across it. At
    // angle 0, depth 4 and width 2 they are (0, 2) and (1, 0); at 90 degrees they are (2, 0) and
    // (0, -1).
    const float ax = std::sin(t) * shape->fDepth * 0.5f;
    const float ay = std::cos(t) * shape->fDepth * 0.5f;
    const float cx = std::cos(t) * shape->fWidth * 0.5f;
    const float cy = -std::sin(t) * shape->fWidth * 0.5f;
    // The corners run round the outline in order, which the line loop below needs to draw sides
    // and not diagonals.
    corners[0] = {position.x + ax + cx, position.y + ay + cy, position.z};
    corners[1] = {position.x + ax - cx, position.y + ay - cy, position.z};
    corners[2] = {position.x - ax - cx, position.y - ay - cy, position.z};
    corners[3] = {position.x - ax + cx, position.y - ay + cy, position.z};
  } else {
    const float x0 = position.x + static_cast<float>(shape->iMinX);
    const float y0 = position.y + static_cast<float>(shape->iMinY);
    // The maximum is the last cell inside the shape, so one is added to reach its far edge: cells
    // 0 to 1 span 0 to 2.
    const float x1 = position.x + static_cast<float>(shape->iMaxX + 1);
    const float y1 = position.y + static_cast<float>(shape->iMaxY + 1);
    corners[0] = {x0, y0, position.z};
    corners[1] = {x1, y0, position.z};
    corners[2] = {x1, y1, position.z};
    corners[3] = {x0, y1, position.z};
  }
  // The remainder leads the last side back to corner 0.
  for (int i = 0; i < 4; ++i) canvas->Line(element, corners[i], corners[(i + 1) % 4], kShapePageLineWidth, colour);
}

const char* const CShapeDebugPage::kDrawingNames[kDrawingCount] = {
    "ShapeTest", "RangeTest", "LimitTest", "Bounding", "Squares", "WorldSquares", "RealWorldSquares", "Spiral"};

CShapeDebugPage::CShapeDebugPage(CDebugNode* parentNode)
    : CDebugNode("Shape", parentNode), m_Info("Info", this, false, kInfoLines) {
  // The place of a name in the list is also the element number that Draw compares and the canvas
  // receives, so the names must keep their order.
  for (int i = 0; i < kDrawingCount; ++i)
    m_apDrawings[i] = new CDebugElement(CDebugElement::kKindGfx, kDrawingNames[i], this, false);
}

// The drawings are deleted in the body, before the text member and the base node they were made
// under are destroyed.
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
    // The text is cleared before the selection is looked at, so it stays empty once nothing
    // suitable is selected.
    m_Info.Clear();
    if (withBase != nullptr) UpdateInfo(withBase);
  }
  for (int i = 0; i < kDrawingCount; ++i) {
    if (g_pShapePageCanvas == nullptr || !m_apDrawings[i]->IsVisible()) continue;
    // Clearing happens even with no entity to draw, so an old drawing disappears together with the
    // selection.
    g_pShapePageCanvas->Clear(i);
    Draw(i, g_pShapePageCanvas, withBase);
  }
}

void CShapeDebugPage::Draw(int index, IShapePageCanvas* canvas, const SEntity* entity) {
  // The other drawings (range outline, bounding boxes, squares, world
  // squares, the grid's counts and the spiral) join with the world view's
  // debug drawing.
  if (entity == nullptr) return;
  // The controller and the part need no test: Update passes an entity only after it has found
  // both.
  CGridShape* shape = g_pCASquareBase->GetSquareBasePart(entity)->GetShape();
  if (shape == nullptr) return;
  if (index == kShapeTest) {
    CellPos cells[kShapeTestMaxCells];
    const float position[3] = {entity->fpPos.x, entity->fpPos.y, entity->fpPos.z};
    // The array's size goes along as the limit for the cells returned.
    const int count = shape->PlaceCells(position, cells, kShapeTestMaxCells);
    for (int i = 0; i < count; ++i)
      canvas->Marker(index,
                     {static_cast<float>(cells[i].x) + kShapePageCellCentre,
                      static_cast<float>(cells[i].y) + kShapePageCellCentre, entity->fpPos.z},
                     kShapeTestMarkerSize, kShapePageBlue, nullptr);
  } else if (index == kLimitTest) {
    // The entity's own outline is drawn before the mouse is asked for, so it shows even when the
    // mouse is on no map.
    DrawFootprintBox(canvas, index, shape, entity->fpPos, kShapePageBlue);
    MapPos cursor;
    if (g_pShapePageSource == nullptr || !g_pShapePageSource->GetCursor(&cursor)) return;
    const CGridShape* box = FindOrAddGeneratedShape(0.0f, kLimitTestBoxSize, kLimitTestBoxSize, false);
    if (box == nullptr) return;
    // The test box takes the entity's height, so both outlines lie at one level; red means that
    // they overlap.
    const Vec3 at{cursor.fp.x, cursor.fp.y, entity->fpPos.z};
    DrawFootprintBox(canvas, index, box, at,
                     ShapesOverlap(at, box, entity->fpPos, shape) ? kShapePageRed : kShapePageGreen);
  }
}

void CShapeDebugPage::UpdateInfo(const SEntity* e) {
  // An entity without a name prints an empty one, as a null pointer must not reach %s.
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
  // The position lines above are printed even for a part without a shape; only the shape lines are
  // left out.
  if (shape == nullptr) return;
  m_Info.Printf("Shape idx: %d/%d type: %d numsquare: %d", static_cast<int>(shape->iNumber),
                static_cast<int>(g_GridShapeCount), static_cast<int>(shape->iKind), static_cast<int>(shape->iNumCells));
  // The width is a float: shown rounded to the nearest whole number.
  m_Info.Printf("      inidir: %6.2f inilength: %6.2f iniwidth: %d", static_cast<double>(shape->fAngle),
                static_cast<double>(shape->fDepth), static_cast<int>(XxxFloatToInt(shape->fWidth)));
}
