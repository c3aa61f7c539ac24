// The Sight controller's debug node: what the debug-selected entity sees and
// the view bytes of the map around the mouse. "TextInfo" prints the view
// bytes of the cell under the mouse for the selected entity's owner and the
// selected entity's range and sight groups; "SightGroups" lists whose view
// each player looks through on the primary map; "Range" draws the selected
// entity's sight circle, "Fog" and "DetectorFog" label the cells around the
// mouse with their fade stamp and their detector count. The selection and
// the mouse come through the shape page's source; nothing here changes the
// game.
#pragma once

#include "files/DebugCentre.h"
#include "world/attributes/movement/MoveDebugPages.h"
#include "world/math/Vectors.h"
#include "world/math/WorldIds.h"

class CMapGrid;
class CPlayerVisibilityLayer;

// The canvas the node draws on in place of its own graphics elements
// (null, as in the game: its elements).
void SetSightPageCanvas(IDebugPageCanvas* canvas);

// The sight group word of a player on a grid: the bits of the player slots
// whose view is the player's (0 without a view). The view every player
// without one of its own looks through (everything seen) is the grid's
// all-visible group.
DWORD GetSightGroupWord(const CMapGrid* grid, int player);

class CSightDebugNode : public CDebugNode {
 public:
  static constexpr int kInfoLines = 45;
  static constexpr int kGroupLines = 45;
  static constexpr int kDrawingCount = 4;
  static constexpr int kRange = 0;
  static constexpr int kSightSet = 1;
  static constexpr int kFog = 2;
  static constexpr int kDetectorFog = 3;
  static const char* const kDrawingNames[kDrawingCount];
  // The sight cells (2 x 2 grid cells each) across the labelled square.
  static constexpr LONG kFogSquare = 20;
  static constexpr DWORD kFogColour = 0xFFFFFFFFu;
  static constexpr DWORD kDetectorColour = 0xFFFF0000u;
  static constexpr DWORD kRangeColour = 0xFFFFFFFFu;

  // Under the parent (the root when null). The global points at the node
  // of the current Sight controller; a node that goes clears it.
  explicit CSightDebugNode(CDebugNode* parentNode);
  ~CSightDebugNode() override;

  // Runs each visible element in order; a drawing is cleared before it
  // draws.
  void Update() override;
  CDebugTextElement* GetInfo() { return &m_Info; }
  CDebugTextElement* GetGroups() { return &m_Groups; }
  CDebugGfxElement* GetDrawing(int index) const {
    return index >= 0 && index < kDrawingCount ? m_apDrawings[index] : nullptr;
  }

 private:
  void UpdateInfo(const SEntity* selected, const MapPos* cursor);
  void UpdateGroups();
  // The labels of the cells around the cursor: the fade stamp (fog) or the
  // detector count.
  void DrawCells(int element, const SEntity* selected, const MapPos& cursor);
  // The canvas when the drawing is visible (cleared for it), else null.
  IDebugPageCanvas* BeginDrawing(int index);

  CDebugTextElement m_Info;
  CDebugTextElement m_Groups;
  CDebugGfxElement* m_apDrawings[kDrawingCount] = {};
  CDebugGfxCanvas m_Canvas;
};

// The sight debug node of the current Sight controller (null without a
// debug centre).
extern CSightDebugNode* g_pSightDebugNode;
