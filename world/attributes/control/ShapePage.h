// The "Shape" debug page: how footprints lie on the map grid. Its "Info"
// element prints the debug-selected entity's positions and footprint; the
// drawing elements follow in their order. The selection and the mouse
// position come through a narrow source: the game server's debug component,
// or one the tests set.
#pragma once

#include <vector>

#include "files/DebugCentre.h"
#include "files/DebugGfxElement.h"
#include "world/math/Vectors.h"
#include "world/math/WorldIds.h"

class CEntityArea;
class CGridShape;
struct SDiscTable;

// What the page reads of the debug component.
class IShapePageSource {
 public:
  virtual ~IShapePageSource() = default;
  // The debug-selected entity, or null.
  virtual SEntity* GetSelectedEntity() = 0;
  // The mouse position on its map; false when the mouse is on none.
  virtual bool GetCursor(MapPos* out) = 0;
  // The global list of wall records (those of a wall being placed): false
  // while the list is switched off.
  virtual bool GetEntityAreaList(std::vector<const CEntityArea*>* out) {
    (void)out;
    return false;
  }
};

// The source the pages read: the one set, else the running game server's
// debug component (its selection and mouse position); null without either
// (nothing is selected).
void SetShapePageSource(IShapePageSource* source);
IShapePageSource* GetShapePageSource();

// What the drawing elements draw on (the world view's debug drawing). The
// element is the drawing's index in CShapeDebugPage::kDrawingNames; colours
// are 0xAARRGGBB.
class IShapePageCanvas {
 public:
  virtual ~IShapePageCanvas() = default;
  // Everything the element drew before goes.
  virtual void Clear(int element) = 0;
  // A marker of the size at the point; the entity it stands for, or null.
  virtual void Marker(int element, const Vec3& at, float size, DWORD colour, const SEntity* entity) = 0;
  virtual void Line(int element, const Vec3& from, const Vec3& to, float width, DWORD colour) = 0;
};

// The world view's debug drawing for the pages that also label, circle and
// flag what they show (the shape, move, formation, host, area, sight and
// attack pages). The element is the drawing's index on its page.
class IDebugPageCanvas : public IShapePageCanvas {
 public:
  virtual void Label(int element, const Vec3& at, const char* text, float size, DWORD colour) = 0;
  virtual void Circle(int element, const Vec3& centre, float radius, DWORD colour) = 0;
  // A flag shape of the radius standing at the point.
  virtual void Flag(int element, const Vec3& at, float radius, DWORD colour) = 0;
  // A line with an arrow head at its end.
  virtual void Arrow(int element, const Vec3& from, const Vec3& to, float width, DWORD colour) = 0;
};

// A page's drawings as graphics elements of the page: drawing i goes into
// element i as shapes in the elements' stored form (positions and sizes in
// half cells, stored halved and times 0.25), so the world renderer draws
// them with every other graphics element, and only while they are visible.
// Shapes at a position that is not finite are left out.
class CDebugGfxCanvas final : public IDebugPageCanvas {
 public:
  static constexpr int kElements = 8;

  // An index outside 0 to kElements - 1 is ignored.
  void SetElement(int index, CDebugGfxElement* element);
  CDebugGfxElement* GetElement(int index) const;

  void Clear(int element) override;
  // A box (kind 0).
  void Marker(int element, const Vec3& at, float size, DWORD colour, const SEntity* entity) override;
  // A segment (kind 7).
  void Line(int element, const Vec3& from, const Vec3& to, float width, DWORD colour) override;
  // A text (kind 6), cut at the elements' limit.
  void Label(int element, const Vec3& at, const char* text, float size, DWORD colour) override;
  // Four rings (kind 4 without its flag) of half the radius.
  void Circle(int element, const Vec3& centre, float radius, DWORD colour) override;
  // The second solid mesh (kind 1).
  void Flag(int element, const Vec3& at, float radius, DWORD colour) override;
  // An arrow picture from the start to the end (kind 3 of size 1).
  void Arrow(int element, const Vec3& from, const Vec3& to, float width, DWORD colour) override;

  // The shape forms the canvas stores.
  static CDebugDrawable Shape(BYTE kind, const Vec3& at, float size, DWORD colour);
  static CDebugDrawable ArrowShape(const Vec3& from, const Vec3& to, DWORD colour);

 private:
  void Add(int element, const CDebugDrawable& shape);
  CDebugGfxElement* m_apElements[kElements] = {};
};

// The canvas the shape page draws on in place of its own graphics elements
// (null, as in the game: its elements).
void SetShapePageCanvas(IDebugPageCanvas* canvas);

// The four lines of a footprint box of the shape placed at the position:
// a generated box turned by its direction, half its length (fWidth, as its
// cells lie) along the direction and half its width (fDepth) across; any
// other shape the axis-aligned box from its low bounds to its high
// bounds + 1.
void DrawFootprintBox(IShapePageCanvas* canvas, int element, const CGridShape* shape, const Vec3& position,
                      DWORD colour);

class CShapeDebugPage : public CDebugNode {
 public:
  static constexpr int kInfoLines = 45;
  static constexpr int kDrawingCount = 8;
  static constexpr int kShapeTest = 0;
  static constexpr int kRangeTest = 1;
  static constexpr int kLimitTest = 2;
  static constexpr int kBounding = 3;
  static constexpr int kSquares = 4;
  static constexpr int kWorldSquares = 5;
  static constexpr int kRealWorldSquares = 6;
  static constexpr int kSpiral = 7;
  // The most footprint cells the "ShapeTest" drawing marks.
  static constexpr int kShapeTestMaxCells = 512;
  // The outline points the "RangeTest" drawing joins.
  static constexpr int kRangeTestPoints = 16;
  // The rings of the "Spiral" drawing.
  static constexpr int kSpiralFirstRing = 1;
  static constexpr int kSpiralLastRing = 19;
  // The entries of the spiral's ring start table.
  static constexpr int kSpiralRingEntries = 22;
  static const char* const kDrawingNames[kDrawingCount];

  explicit CShapeDebugPage(CDebugNode* parentNode);
  ~CShapeDebugPage() override;

  // Runs each visible element in order; a drawing element is cleared
  // before it draws.
  void Update() override;
  CDebugTextElement* GetInfo() { return &m_Info; }
  // Entry i of the disc table's ring start table (the number of cells whose
  // rounded length is at most i; from 20 on the cell count): an index below
  // 0 reads entry 0, one of 22 or more reads entry 21.
  static LONG SpiralRingStart(const SDiscTable& table, int index);
  CDebugGfxElement* GetDrawing(int index) const {
    return index >= 0 && index < kDrawingCount ? m_apDrawings[index] : nullptr;
  }

 private:
  void UpdateInfo(const SEntity* entity);
  // The drawing of the index; the entity is the selection with a
  // square-base part, or null; selected is the selection whatever it has.
  void Draw(int index, IDebugPageCanvas* canvas, const SEntity* entity, const SEntity* selected);
  void DrawRangeTest(IDebugPageCanvas* canvas, const SEntity* entity, CGridShape* shape);
  void DrawBounding(IDebugPageCanvas* canvas, const SEntity* entity);
  void DrawSquares(IDebugPageCanvas* canvas, const SEntity* entity);
  void DrawWorldSquares(IDebugPageCanvas* canvas, const SEntity* selected);
  void DrawRealWorldSquares(IDebugPageCanvas* canvas);
  void DrawSpiral(IDebugPageCanvas* canvas, const SEntity* selected);

  CDebugTextElement m_Info;
  CDebugGfxElement* m_apDrawings[kDrawingCount] = {};
  CDebugGfxCanvas m_Canvas;
};
