// The "Shape" debug page: how footprints lie on the map grid. Its "Info"
// element prints the debug-selected entity's positions and footprint; the
// drawing elements follow in their order. The selection and the mouse
// position come through a narrow source: the game server's debug component,
// or one the tests set.
#pragma once

#include <vector>

#include "files/DebugCentre.h"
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

// The canvas the shape page draws on (null: the drawings draw nothing).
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
  CDebugElement* GetDrawing(int index) const {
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
  CDebugElement* m_apDrawings[kDrawingCount] = {};
};
