// The "AreaDebug" page: the world areas around the mouse cursor or the
// debug-selected entity. Its "Info" element holds the text dump of the area
// under the cursor; the drawing elements follow in their order. It only
// reads the areas.
#pragma once

#include <string>

#include "files/DebugCentre.h"

class AArea;
class CWorldArea;
class AreaEntityList;
class CAreaObstacleList;

class CAreaDebugPage : public CDebugNode {
 public:
  static constexpr int kInfoLines = 45;
  static constexpr int kDrawingCount = 6;
  static const char* const kDrawingNames[kDrawingCount];

  CAreaDebugPage(AArea* control, CDebugNode* parentNode);
  ~CAreaDebugPage() override;

  // Runs each visible element in order.
  void Update() override;
  // The text dump for a cursor position on a map (no map and (0, 0): no
  // cursor area).
  void UpdateInfo(const class CMap* map, float x, float y);
  CDebugTextElement* GetInfo() { return &m_Info; }

 private:
  void PrintUnits(const AreaEntityList& list);
  void PrintObstacles(const CAreaObstacleList& list, const char* format);

  AArea* m_pControl;
  CDebugTextElement m_Info;
  CDebugElement* m_apDrawings[kDrawingCount] = {};
};
