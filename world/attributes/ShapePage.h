// The "Shape" debug page: how footprints lie on the map grid. Its "Info"
// element prints the debug-selected entity's positions and footprint; the
// drawing elements follow in their order. The selection and the mouse
// position come from the game server's debug component through a narrow
// source, so that nothing here depends on it.
#pragma once

#include "files/DebugCentre.h"
#include "world/math/WorldIds.h"

// What the page reads of the debug component.
class IShapePageSource {
 public:
  virtual ~IShapePageSource() = default;
  // The debug-selected entity, or null.
  virtual SEntity* GetSelectedEntity() = 0;
  // The mouse position on its map; false when the mouse is on none.
  virtual bool GetCursor(MapPos* out) = 0;
};

// The source the pages read (null: nothing is selected).
void SetShapePageSource(IShapePageSource* source);
IShapePageSource* GetShapePageSource();

class CShapeDebugPage : public CDebugNode {
 public:
  static constexpr int kInfoLines = 45;
  static constexpr int kDrawingCount = 8;
  static const char* const kDrawingNames[kDrawingCount];

  explicit CShapeDebugPage(CDebugNode* parentNode);
  ~CShapeDebugPage() override;

  // Runs each visible element in order.
  void Update() override;
  CDebugTextElement* GetInfo() { return &m_Info; }

 private:
  void UpdateInfo(const SEntity* entity);

  CDebugTextElement m_Info;
  CDebugElement* m_apDrawings[kDrawingCount] = {};
};
