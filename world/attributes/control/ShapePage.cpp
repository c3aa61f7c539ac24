/*
 * Draws entity footprints, wall records and world-grid cells for debugging, and prints the
 * selected entity's position and shape figures. CShapeDebugPage::Update takes the selection from
 * the current source, refreshes the text, then clears and redraws each visible drawing through a
 * canvas. Source and canvas are file-wide pointers: an installed one wins, otherwise the running
 * game server's debug component and the page's own CDebugGfxCanvas serve. Drawings hand over world
 * units, and CDebugGfxCanvas scales them before adding a shape to the graphics element whose index
 * is the drawing's number.
 */
#include "world/attributes/control/ShapePage.h"

#include <cmath>

#include "core/system/FloatRounding.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerDebug.h"
#include "world/attributes/movement/EntityArea.h"
#include "world/attributes/movement/SquareBase.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/shapes/EntityAreaBox.h"
#include "world/shapes/FootprintQuery.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/RangeVector.h"
#include "world/worldgrid/OnWorld.h"

namespace {

// Null lets GetShapePageSource fall back to the server's debug component. The pointer is borrowed
// and not deleted here, so a source must be unset before it is destroyed.
IShapePageSource* g_pShapePageSource = nullptr;
// Null lets Update draw through the page's own canvas; borrowed in the same way as the source.
IDebugPageCanvas* g_pShapePageCanvas = nullptr;

// Pi / 180, since shapes keep their angle in degrees and std::sin and std::cos take radians: 90
// degrees become about 1.5708.
constexpr float kShapePageRadiansPerDegree = 0.017453292f;
constexpr float kShapePageLineWidth = 1.0f;
constexpr float kShapeTestMarkerSize = 0.5f;
// The centre of a cell from its corner.
constexpr float kShapePageCellCentre = 0.5f;
// Colours hold one byte each, from the top: FF, red, green, blue.
constexpr DWORD kShapePageBlue = 0xFF0000FFu;
constexpr DWORD kShapePageRed = 0xFFFF0000u;
constexpr DWORD kShapePageGreen = 0xFF00FF00u;
constexpr DWORD kShapePageWhite = 0xFFFFFFFFu;
constexpr DWORD kShapePageCyan = 0xFF00FFFFu;
constexpr DWORD kShapePageYellow = 0xFFFFFF00u;
// Markers of the "Squares" and "WorldSquares" drawings.
constexpr float kShapeSquaresMarkerSize = 0.9f;
// Markers of the "RealWorldSquares" drawing.
constexpr float kShapeGridMarkerSize = 1.7f;
// A world-grid cell is two world units wide.
constexpr float kShapeWorldCellSize = 2.0f;
// The footprint shape number of a wall record's box (thickness 2).
constexpr int kShapePageWallShape = 97;

// The centre of the cell on the map grid.
Vec3 ShapePageCellCentre(const CellPos& cell, float z) {
  // The half is added after the conversion to float, so negative cells work too: cell (3, -2)
  // gives (3.5, -1.5).
  return {static_cast<float>(cell.x) + kShapePageCellCentre, static_cast<float>(cell.y) + kShapePageCellCentre, z};
}

// The corner of a world-grid cell in world units.
Vec3 ShapePageWorldCell(LONG x, LONG y, float z) {
  // Cell (3, -2) gives (6, -4). This is the cell's corner, not its centre, which lies one world
  // unit further along x and y.
  return {static_cast<float>(x) * kShapeWorldCellSize, static_cast<float>(y) * kShapeWorldCellSize, z};
}

// The colour of a world-grid cell that lists the number of entities.
DWORD ShapePageCountColour(int count) {
  switch (count) {
    case 1:
      return kShapePageBlue;
    case 2:
      return kShapePageCyan;
    case 3:
      return kShapePageGreen;
    case 4:
      return kShapePageYellow;
    // Five or more entities. Zero would land here as well, but DrawRealWorldSquares skips empty
    // cells before it asks for a colour.
    default:
      return kShapePageRed;
  }
}

// The world grid of the mouse's map, or null.
CWorldAttribute* ShapePageCursorWorld(MapPos* cursor) {
  // The cursor is to be relied on only when the result is not null: without a source or a mouse
  // position it may never have been written, and an invalid position is turned away before its
  // world is looked up.
  IShapePageSource* source = GetShapePageSource();
  if (source == nullptr || !source->GetCursor(cursor)) return nullptr;
  return IsMapPosValid(*cursor) ? GetMapPosWorld(*cursor) : nullptr;
}

// The square-base footprint of an entity, or null.
CGridShape* ShapePageBaseShape(const SEntity* entity) {
  if (g_pCASquareBase == nullptr) return nullptr;
  const CSquareBasePart* part = g_pCASquareBase->GetSquareBasePart(entity);
  return part != nullptr ? part->GetShape() : nullptr;
}

// Markers on the cells of the shape placed at the position.
void ShapePageMarkCells(IDebugPageCanvas* canvas, int element, CGridShape* shape, const Vec3& position, DWORD colour) {
  CellPos cells[CShapeDebugPage::kShapeTestMaxCells];
  const float at[3] = {position.x, position.y, position.z};
  // The array's capacity goes along with the array, so a shape with more cells than that cannot be
  // marked in full.
  const int count = shape->PlaceCells(at, cells, CShapeDebugPage::kShapeTestMaxCells);
  for (int i = 0; i < count; ++i)
    canvas->Marker(element, ShapePageCellCentre(cells[i], position.z), kShapeSquaresMarkerSize, colour, nullptr);
}

// Markers on the cells of an entity's OnWorld shape placed at half its
// world position (the cells it stands in on the world grid), drawn in world
// units.
void ShapePageMarkWorldCells(IDebugPageCanvas* canvas, int element, const SEntity* entity, DWORD colour) {
  const COnWorldAttribute* data = GetOnWorld(entity);
  if (data == nullptr || data->m_pFootprint == nullptr) return;
  CellPos cell;
  CellPosFromVec3(&cell, entity->fpPos);
  // Halving turns map cells into world-grid cells, and the shape's cell offsets are added only
  // afterwards. An entity at (10, 6) stands in grid cell (5, 3); its shape cell (1, 0) is then
  // grid cell (6, 3), marked at (12, 6).
  cell.Halve();
  const CGridShape* shape = data->m_pFootprint;
  for (LONG i = 0; i < shape->iNumCells; ++i)
    canvas->Marker(element, ShapePageWorldCell(cell.x + shape->pCells[i].x, cell.y + shape->pCells[i].y, entity->fpPos.z),
                   kShapeSquaresMarkerSize, colour, entity);
}

// The box the "LimitTest" drawing puts at the mouse.
constexpr float kLimitTestBoxSize = 2.0f;

}  // namespace

namespace {

// The running game server's debug component: its selection and the map
// position under the mouse.
class CShapePageServerSource : public IShapePageSource {
 public:
  // The cast only fits the debug component's const pointer to the interface; Update passes the
  // selection on to the drawings as const again.
  SEntity* GetSelectedEntity() override {
    GameServerDebug* debug = Debug();
    return debug != nullptr ? const_cast<SEntity*>(debug->GetSelectedEntity()) : nullptr;
  }
  // Copies the position, so the caller keeps no pointer into the debug component. On false the
  // output is left untouched.
  bool GetCursor(MapPos* out) override {
    GameServerDebug* debug = Debug();
    const MapPos* pos = debug != nullptr ? debug->GetMousePosIfValid() : nullptr;
    if (pos == nullptr) return false;
    *out = *pos;
    return true;
  }

 private:
  // Looked up anew on each call, so the source holds no pointer that could outlive the server or
  // its debug component.
  static GameServerDebug* Debug() { return g_pGameServer != nullptr ? g_pGameServer->m_pGameServerDebug : nullptr; }
};

}  // namespace

void SetShapePageSource(IShapePageSource* source) { g_pShapePageSource = source; }
IShapePageSource* GetShapePageSource() {
  // Made on the first call and kept until the program ends, so its address can be handed out. It
  // has no state of its own.
  static CShapePageServerSource serverSource;
  if (g_pShapePageSource != nullptr) return g_pShapePageSource;
  // Null without a server or its debug component. Callers must expect that: the page then has no
  // selection and no mouse position, though drawings that need neither still run.
  return g_pGameServer != nullptr && g_pGameServer->m_pGameServerDebug != nullptr ? &serverSource : nullptr;
}
void SetShapePageCanvas(IDebugPageCanvas* canvas) { g_pShapePageCanvas = canvas; }

// ---------------------------------------------------------------- the pages' graphics canvas

void CDebugGfxCanvas::SetElement(int index, CDebugGfxElement* element) {
  // An index out of range is ignored here and reads as null in GetElement, so drawing to an
  // unknown element does nothing. The canvas stores the pointer without owning the element.
  if (index >= 0 && index < kElements) m_apElements[index] = element;
}

CDebugGfxElement* CDebugGfxCanvas::GetElement(int index) const {
  return index >= 0 && index < kElements ? m_apElements[index] : nullptr;
}

// Turns world units into the drawable's units: x and y are halved, matching grid cells two world
// units wide, the height stays and the size is quartered. A point (10, 6, 3) with size 4 becomes
// (5, 3), height 3, size 1.
CDebugDrawable CDebugGfxCanvas::Shape(BYTE kind, const Vec3& at, float size, DWORD colour) {
  CDebugDrawable d;
  d.kind = kind;
  d.x = at.x / 2.0f;
  d.y = at.y / 2.0f;
  d.height = at.z;
  d.size = size * 0.25f;
  d.colour = colour;
  return d;
}

CDebugDrawable CDebugGfxCanvas::ArrowShape(const Vec3& from, const Vec3& to, DWORD colour) {
  CDebugDrawable d = Shape(3, from, 4.0f, colour);
  // The direction is a difference, not an end point, and is scaled like the start: x and y halved,
  // z as it is. From (2, 2, 0) to (6, 2, 0) it is (2, 0, 0).
  d.direction[0] = (to.x - from.x) / 2.0f;
  d.direction[1] = (to.y - from.y) / 2.0f;
  d.direction[2] = to.z - from.z;
  return d;
}

void CDebugGfxCanvas::Add(int element, const CDebugDrawable& shape) {
  CDebugGfxElement* target = GetElement(element);
  if (target == nullptr) return;
  // Infinite or NaN coordinates are dropped here, the one place through which the canvas's shapes
  // reach an element.
  if (!std::isfinite(shape.x) || !std::isfinite(shape.y) || !std::isfinite(shape.height)) return;
  target->AddDrawable(shape);
}

void CDebugGfxCanvas::Clear(int element) {
  if (CDebugGfxElement* target = GetElement(element)) target->Clear();
}

// The entity is not used by this canvas; it is in the signature for other canvases that may want
// to know what a marker stands for.
void CDebugGfxCanvas::Marker(int element, const Vec3& at, float size, DWORD colour, const SEntity*) {
  Add(element, Shape(0, at, size, colour));
}

void CDebugGfxCanvas::Line(int element, const Vec3& from, const Vec3& to, float width, DWORD colour) {
  // The second end point bypasses Shape's conversion, so it is halved by hand below; both ends
  // must use the same scale or the line would be skewed.
  CDebugDrawable d = Shape(7, from, width, colour);
  d.x2 = to.x / 2.0f;
  d.y2 = to.y / 2.0f;
  d.height2 = to.z;
  Add(element, d);
}

// The size argument is ignored: labels are made with 4, which Shape turns into 1. A null text
// becomes an empty one.
void CDebugGfxCanvas::Label(int element, const Vec3& at, const char* text, float, DWORD colour) {
  CDebugDrawable d = Shape(6, at, 4.0f, colour);
  d.text = text != nullptr ? text : "";
  Add(element, d);
}

void CDebugGfxCanvas::Circle(int element, const Vec3& centre, float radius, DWORD colour) {
  Add(element, Shape(4, centre, radius, colour));
}

void CDebugGfxCanvas::Flag(int element, const Vec3& at, float radius, DWORD colour) {
  Add(element, Shape(1, at, radius, colour));
}

// The width is ignored; ArrowShape gives every arrow the same size.
void CDebugGfxCanvas::Arrow(int element, const Vec3& from, const Vec3& to, float, DWORD colour) {
  Add(element, ArrowShape(from, to, colour));
}

void DrawFootprintBox(IShapePageCanvas* canvas, int element, const CGridShape* shape, const Vec3& position,
                      DWORD colour) {
  // Callers rely on this check: several pass the result of a shape lookup straight in, and a
  // missing shape then draws nothing.
  if (canvas == nullptr || shape == nullptr) return;
  Vec3 corners[4];
  if (shape->iKind == GRIDSHAPE_BOX) {
    // Heading t points along (sin t, cos t); across is that turned right.
    // The box's cells lie fWidth long along the heading and fDepth wide
    // across it.
    const float t = shape->fAngle * kShapePageRadiansPerDegree;
    // Half extents, as the position is the middle of the box. With angle 0, fWidth 4 and fDepth 2,
    // a is (0, 2) and c is (1, 0), so the corners are (1, 2), (-1, 2), (-1, -2) and (1, -2).
    const float ax = std::sin(t) * shape->fWidth * 0.5f;
    const float ay = std::cos(t) * shape->fWidth * 0.5f;
    const float cx = std::cos(t) * shape->fDepth * 0.5f;
    const float cy = -std::sin(t) * shape->fDepth * 0.5f;
    corners[0] = {position.x + ax + cx, position.y + ay + cy, position.z};
    corners[1] = {position.x + ax - cx, position.y + ay - cy, position.z};
    corners[2] = {position.x - ax - cx, position.y - ay - cy, position.z};
    corners[3] = {position.x - ax + cx, position.y - ay + cy, position.z};
  } else {
    // Other shapes get the upright rectangle around their cells. The maximum is the last cell's
    // index, so 1 is added to reach its far edge: cells -1 to 1 span -1 to 2, three cells wide.
    const float x0 = position.x + static_cast<float>(shape->iMinX);
    const float y0 = position.y + static_cast<float>(shape->iMinY);
    const float x1 = position.x + static_cast<float>(shape->iMaxX + 1);
    const float y1 = position.y + static_cast<float>(shape->iMaxY + 1);
    corners[0] = {x0, y0, position.z};
    corners[1] = {x1, y0, position.z};
    corners[2] = {x1, y1, position.z};
    corners[3] = {x0, y1, position.z};
  }
  // The corners are stored in order around the outline; the modulo joins the last one to the
  // first.
  for (int i = 0; i < 4; ++i) canvas->Line(element, corners[i], corners[(i + 1) % 4], kShapePageLineWidth, colour);
}

// A name's place here is also its drawing's number in Draw and its element's index on the canvas,
// so the order must match the drawing constants.
const char* const CShapeDebugPage::kDrawingNames[kDrawingCount] = {
    "ShapeTest", "RangeTest", "LimitTest", "Bounding", "Squares", "WorldSquares", "RealWorldSquares", "Spiral"};

CShapeDebugPage::CShapeDebugPage(CDebugNode* parentNode)
    : CDebugNode("Shape", parentNode), m_Info("Info", this, false, kInfoLines) {
  // Drawing i and canvas element i are tied together here, which lets the drawings pass their own
  // constant as the element.
  for (int i = 0; i < kDrawingCount; ++i) {
    m_apDrawings[i] = new CDebugGfxElement(kDrawingNames[i], this, false);
    m_Canvas.SetElement(i, m_apDrawings[i]);
  }
}

CShapeDebugPage::~CShapeDebugPage() {
  // The page owns the drawings. They go before the base class's destructor runs, while the parent
  // node they were given still exists.
  for (CDebugGfxElement*& element : m_apDrawings) {
    delete element;
    element = nullptr;
  }
}

LONG CShapeDebugPage::SpiralRingStart(const SDiscTable& table, int index) {
  // Clamping keeps the lookup inside the ring table. Two indices past its end give the same start,
  // so such a ring comes out empty rather than reading beyond the table.
  if (index < 0) index = 0;
  if (index >= kSpiralRingEntries) index = kSpiralRingEntries - 1;
  return table.RadiusIndex(index);
}

void CShapeDebugPage::Update() {
  IShapePageSource* source = GetShapePageSource();
  SEntity* selected = source != nullptr ? source->GetSelectedEntity() : nullptr;
  // The selection counts only with a square-base part.
  const SEntity* withBase =
      g_pCASquareBase != nullptr && g_pCASquareBase->GetSquareBasePart(selected) != nullptr ? selected : nullptr;
  if (m_Info.IsVisible()) {
    // Cleared even when nothing suitable is selected, so that the figures of an earlier selection
    // do not linger.
    m_Info.Clear();
    if (withBase != nullptr) UpdateInfo(withBase);
  }
  IDebugPageCanvas* canvas = g_pShapePageCanvas != nullptr ? g_pShapePageCanvas : &m_Canvas;
  for (int i = 0; i < kDrawingCount; ++i) {
    // A hidden drawing is neither cleared nor redrawn, which saves the walks over entities and
    // grid cells; its old contents are replaced once it is visible again.
    if (!m_apDrawings[i]->IsVisible()) continue;
    canvas->Clear(i);
    Draw(i, canvas, withBase, selected);
  }
}

// Takes the selection twice: entity is null unless it has a square-base part, selected is whatever
// the source gave. The drawings that work on the world grid take the latter.
void CShapeDebugPage::Draw(int index, IDebugPageCanvas* canvas, const SEntity* entity, const SEntity* selected) {
  // The map-wide drawings and the spiral do without a square base.
  switch (index) {
    case kBounding:
      DrawBounding(canvas, entity);
      return;
    case kSquares:
      DrawSquares(canvas, entity);
      return;
    case kWorldSquares:
      DrawWorldSquares(canvas, selected);
      return;
    case kRealWorldSquares:
      DrawRealWorldSquares(canvas);
      return;
    case kSpiral:
      DrawSpiral(canvas, selected);
      return;
    default:
      break;
  }
  // From here on only the drawings of the selection's own base shape are left, and they need both
  // the entity and its shape.
  if (entity == nullptr) return;
  CGridShape* shape = ShapePageBaseShape(entity);
  if (shape == nullptr) return;
  if (index == kShapeTest) {
    CellPos cells[kShapeTestMaxCells];
    const float position[3] = {entity->fpPos.x, entity->fpPos.y, entity->fpPos.z};
    const int count = shape->PlaceCells(position, cells, kShapeTestMaxCells);
    for (int i = 0; i < count; ++i)
      canvas->Marker(index, ShapePageCellCentre(cells[i], entity->fpPos.z), kShapeTestMarkerSize, kShapePageBlue,
                     nullptr);
  } else if (index == kRangeTest) {
    DrawRangeTest(canvas, entity, shape);
  } else if (index == kLimitTest) {
    DrawFootprintBox(canvas, index, shape, entity->fpPos, kShapePageBlue);
    MapPos cursor;
    IShapePageSource* source = GetShapePageSource();
    if (source == nullptr || !source->GetCursor(&cursor)) return;
    // The test box has angle 0 and is 2 by 2 world units, so it reaches one unit from the mouse to
    // each side.
    const CGridShape* box = FindOrAddGeneratedShape(0.0f, kLimitTestBoxSize, kLimitTestBoxSize, false);
    if (box == nullptr) return;
    // The box takes the entity's height instead of the mouse's, so both outlines lie in one plane.
    const Vec3 at{cursor.fp.x, cursor.fp.y, entity->fpPos.z};
    DrawFootprintBox(canvas, index, box, at,
                     ShapesOverlap(at, box, entity->fpPos, shape) ? kShapePageRed : kShapePageGreen);
  }
}

void CShapeDebugPage::DrawRangeTest(IDebugPageCanvas* canvas, const SEntity* entity, CGridShape* shape) {
  // The outline is the left end of every row of the range vector's widest
  // range, from the lowest row up; a shape without a range vector has none.
  const RangeVector* vector = shape->pRangeVector;
  // The range is used as an index into aRows, so it must lie within the slots.
  if (vector == nullptr || vector->iRange < 0 || vector->iRange >= kRangeSlots) return;
  const RangeRows& rows = vector->aRows[vector->iRange];
  if (rows.pRows == nullptr) return;
  const int points = rows.iNumRows < kRangeTestPoints ? static_cast<int>(rows.iNumRows) : kRangeTestPoints;
  const Vec3& c = entity->fpCenterPos;
  // Each arrow needs a following row, so 5 rows give 4 arrows and a single row gives none. With
  // more rows than kRangeTestPoints, the outline stops after that many arrows.
  for (int i = 0; i < points && i + 1 < rows.iNumRows; ++i) {
    const RangeRow& from = rows.pRows[i];
    const RangeRow& to = rows.pRows[i + 1];
    canvas->Arrow(kRangeTest, {c.x + static_cast<float>(from.dx), c.y + static_cast<float>(from.dy), c.z},
                  {c.x + static_cast<float>(to.dx), c.y + static_cast<float>(to.dy), c.z}, kShapePageLineWidth,
                  kShapePageWhite);
  }
}

void CShapeDebugPage::DrawBounding(IDebugPageCanvas* canvas, const SEntity* entity) {
  MapPos cursor;
  if (CWorldAttribute* world = ShapePageCursorWorld(&cursor)) {
    SEntitySlotIterator it(world);
    while (SEntity* e = it.Next()) {
      CGridShape* shape = ShapePageBaseShape(e);
      // An entity without a base shape falls back to its OnWorld footprint, so that one with only
      // an entity area can still be outlined.
      if (shape == nullptr) {
        const COnWorldAttribute* data = GetOnWorld(e);
        shape = data != nullptr ? data->m_pFootprint : nullptr;
      }
      if (shape == nullptr) continue;
      // The entity area is tested first, so an entity with both an area and a square base is blue.
      // One with neither gets no outline, even if it has a footprint.
      if (GetEntityArea(e) != nullptr)
        DrawFootprintBox(canvas, kBounding, shape, e->fpPos, kShapePageBlue);
      else if (g_pCASquareBase != nullptr && g_pCASquareBase->GetSquareBasePart(e) != nullptr)
        DrawFootprintBox(canvas, kBounding, shape, e->fpPos, kShapePageGreen);
    }
  }
  // Wall records come from the source's list and do not depend on the mouse being over a map.
  std::vector<const CEntityArea*> records;
  IShapePageSource* source = GetShapePageSource();
  if (source != nullptr && source->GetEntityAreaList(&records)) {
    for (const CEntityArea* record : records) {
      if (record == nullptr) continue;
      // A record holds no grid shape, so one is looked up from its angle and length together with
      // the fixed wall shape number.
      CEntityAreaBox box;
      box.fAngle = record->angle;
      box.fLength = record->length;
      DrawFootprintBox(canvas, kBounding, GetSegmentShape(&box, kShapePageWallShape, kFootprintBase),
                       record->position, kShapePageRed);
    }
  }
  // Added last, on top of the outline that the entity may already have from the walk over the map.
  if (entity != nullptr) DrawFootprintBox(canvas, kBounding, ShapePageBaseShape(entity), entity->fpPos, kShapePageWhite);
}

void CShapeDebugPage::DrawSquares(IDebugPageCanvas* canvas, const SEntity* entity) {
  MapPos cursor;
  if (CWorldAttribute* world = ShapePageCursorWorld(&cursor)) {
    SEntitySlotIterator it(world);
    while (SEntity* e = it.Next()) {
      if (CGridShape* shape = ShapePageBaseShape(e)) ShapePageMarkCells(canvas, kSquares, shape, e->fpPos, kShapePageBlue);
    }
  }
  CGridShape* shape = entity != nullptr ? ShapePageBaseShape(entity) : nullptr;
  if (shape == nullptr) return;
  // The selection is marked whether or not the mouse is on its map; if it is, its cells get a blue
  // and a red marker.
  ShapePageMarkCells(canvas, kSquares, shape, entity->fpPos, kShapePageRed);
  for (const CellPos& corner : shape->spCorners) {
    // Corners are offsets from the entity's map cell. The sums are computed as int, and the braces
    // would refuse to narrow them without the casts.
    const CellPos cell{static_cast<SHORT>(entity->mpPos.sp.x + corner.x), static_cast<SHORT>(entity->mpPos.sp.y + corner.y),
                       0};
    canvas->Marker(kSquares, ShapePageCellCentre(cell, entity->fpPos.z), kShapeSquaresMarkerSize, kShapePageGreen,
                   nullptr);
  }
}

void CShapeDebugPage::DrawWorldSquares(IDebugPageCanvas* canvas, const SEntity* selected) {
  // No world is handed to the iterator, so unlike the "Squares" drawing this one does not need the
  // mouse.
  SEntitySlotIterator it(nullptr);
  while (SEntity* e = it.Next()) ShapePageMarkWorldCells(canvas, kWorldSquares, e, kShapePageBlue);
  if (selected != nullptr) ShapePageMarkWorldCells(canvas, kWorldSquares, selected, kShapePageRed);
}

void CShapeDebugPage::DrawRealWorldSquares(IDebugPageCanvas* canvas) {
  // The world grid's cells are two world units wide: cell (i, j) is marked
  // at its centre (2i + 1, 2j + 1).
  MapPos cursor;
  CWorldAttribute* world = ShapePageCursorWorld(&cursor);
  if (world == nullptr) return;
  for (LONG j = 0; j < world->GetHeight(); ++j) {
    for (LONG i = 0; i < world->GetWidth(); ++i) {
      int count = 0;
      const SEntity* first = nullptr;
      for (const SCellNode* node = world->GetChainHead(i, j); node != nullptr; node = node->pNext) {
        // Only the chain's first entity is remembered. It is passed to the canvas when it is alone
        // in the cell; with more, no single entity stands for the marker.
        if (count++ == 0) first = node->pEntity;
      }
      if (count == 0) continue;
      const Vec3 at{static_cast<float>(i) * kShapeWorldCellSize + 1.0f, static_cast<float>(j) * kShapeWorldCellSize + 1.0f,
                    cursor.fp.z};
      canvas->Marker(kRealWorldSquares, at, kShapeGridMarkerSize, ShapePageCountColour(count),
                     count == 1 ? first : nullptr);
    }
  }
}

void CShapeDebugPage::DrawSpiral(IDebugPageCanvas* canvas, const SEntity* selected) {
  if (selected == nullptr || GetOnWorld(selected) == nullptr) return;
  // The centre cell on the world grid and the disc table of its position.
  const float hx = selected->fpCenterPos.x * 0.5f;
  const float hy = selected->fpCenterPos.y * 0.5f;
  // Rounded down rather than towards zero, so cells left of or below the origin come out right:
  // -0.5 belongs to cell -1, not 0.
  const LONG cx = XxxFloatToIntDown(hx);
  const LONG cy = XxxFloatToIntDown(hy);
  // The table is chosen with the unrounded halves, while its cells are offsets from the rounded
  // centre cell.
  const SDiscTable* table = GetDiscTable(hx, hy);
  const float z = selected->fpCenterPos.z;
  for (int ring = kSpiralFirstRing; ring <= kSpiralLastRing; ++ring) {
    const DWORD colour = (ring - kSpiralFirstRing) % 2 == 0 ? kShapePageRed : kShapePageGreen;
    // Ring r: the cells whose rounded length is r.
    const LONG first = SpiralRingStart(*table, ring - 1);
    // Index ring - 1 gives the ring's first cell and index ring the first cell after it. Starts of
    // 9 and 21 would mean cells 9 to 20.
    const LONG end = SpiralRingStart(*table, ring);
    // Joins neighbours in table order within one ring, so 12 cells give 11 arrows, and the last
    // cell is not joined back to the first or to the next ring.
    for (LONG k = first; k + 1 < end; ++k) {
      const SDiscCell& a = table->aCells[k];
      const SDiscCell& b = table->aCells[k + 1];
      canvas->Arrow(kSpiral, ShapePageWorldCell(cx + a.x, cy + a.y, z), ShapePageWorldCell(cx + b.x, cy + b.y, z),
                    kShapePageLineWidth, colour);
    }
  }
}

// The entity must have a square-base part: the controller and the part are used below without a
// check. Update ensures this by passing only a selection that has one.
void CShapeDebugPage::UpdateInfo(const SEntity* e) {
  // A missing name is printed as empty, because a null pointer for %s is undefined. The casts here
  // and below make each argument the type its format expects.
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
  // A part may have no shape; the position lines above are still shown then, and only the shape
  // figures are left out.
  if (shape == nullptr) return;
  m_Info.Printf("Shape idx: %d/%d type: %d numsquare: %d", static_cast<int>(shape->iNumber),
                static_cast<int>(g_GridShapeCount), static_cast<int>(shape->iKind), static_cast<int>(shape->iNumCells));
  // The width is a float: shown rounded to the nearest whole number.
  m_Info.Printf("      inidir: %6.2f inilength: %6.2f iniwidth: %d", static_cast<double>(shape->fAngle),
                static_cast<double>(shape->fDepth), static_cast<int>(XxxFloatToInt(shape->fWidth)));
}
