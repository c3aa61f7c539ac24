// The "AreaDebug" page: the world areas around the mouse cursor or the
// debug-selected entity. Its "Info" element holds the text dump of the area
// under the cursor; the drawing elements follow in their order. It only
// reads the areas.
#pragma once

#include <string>

#include "files/DebugCentre.h"
#include "world/attributes/control/ShapePage.h"

class AArea;
class CWorldArea;
class AreaEntityList;
class CAreaObstacleList;

// The canvas the page draws on in place of its own graphics elements
// (null, as in the game: its elements).
void SetAreaPageCanvas(IDebugPageCanvas* canvas);

class CAreaDebugPage : public CDebugNode {
 public:
  static constexpr int kInfoLines = 45;
  static constexpr int kDrawingCount = 6;
  static constexpr int kNeighbours = 0;
  static constexpr int kActiveAreas = 1;
  static constexpr int kCursorAreaEntities = 2;
  static constexpr int kCursorAreaEntitiesX = 3;
  static constexpr int kCursorAirEntitiesX = 4;
  static constexpr int kXRadius = 5;
  static const char* const kDrawingNames[kDrawingCount];

  CAreaDebugPage(AArea* control, CDebugNode* parentNode);
  ~CAreaDebugPage() override;

  // Runs each visible element in order.
  void Update() override;
  // The text dump for a cursor position on a map (no map and (0, 0): no
  // cursor area).
  void UpdateInfo(const class CMap* map, float x, float y);
  CDebugTextElement* GetInfo() { return &m_Info; }
  CDebugGfxElement* GetDrawing(int index) { return m_apDrawings[index]; }

 private:
  void PrintUnits(const AreaEntityList& list);
  void PrintObstacles(const CAreaObstacleList& list, const char* format);
  // The canvas when the drawing is visible (cleared for it), else null.
  IDebugPageCanvas* BeginDrawing(int index);
  void DrawSquare(IDebugPageCanvas* canvas, int element, const CWorldArea* area, DWORD colour);
  // The ground or air units and obstacles of an area (ground: the physics
  // bodies too); a portal into a bridge area draws that area's as well.
  void DrawEntities(IDebugPageCanvas* canvas, int element, CWorldArea* area, bool air, int depth);

  AArea* m_pControl;
  CDebugTextElement m_Info;
  CDebugGfxElement* m_apDrawings[kDrawingCount] = {};
  CDebugGfxCanvas m_Canvas;
};
