// The "WorldMove" debug page: the flight of the projectile that the
// debug-selected entity fires. Its "Info" element holds the projectile's
// dump; "Path" marks the frames of a flight to the mouse cursor, flown
// ahead on the projectile's part; "PathSimulate" is kept empty.
#pragma once

#include <cstddef>
#include <vector>

#include "files/DebugCentre.h"
#include "files/DebugGfxElement.h"
#include "world/math/Vectors.h"

class CAWorldMove;

class CWorldMoveDebugPage : public CDebugNode {
 public:
  static constexpr int kInfoLines = 45;
  static constexpr int kDrawingPath = 0;
  static constexpr int kDrawingPathSimulate = 1;
  static constexpr int kDrawingCount = 2;
  static const char* const kDrawingNames[kDrawingCount];
  // The most frames the "Path" drawing marks.
  static constexpr int kPathMaxMarkers = 4096;
  static constexpr float kPathMarkerSize = 0.5f;
  static constexpr DWORD kPathMarkerColour = 0xFF0000FFu;
  // The text buffer of the projectile's dump.
  static constexpr std::size_t kDumpLimit = 100000;

  CWorldMoveDebugPage(CAWorldMove* control, CDebugNode* parentNode);
  ~CWorldMoveDebugPage() override;

  // Runs each visible element in order.
  void Update() override;
  CDebugTextElement* GetInfo() { return &m_Info; }
  CDebugGfxElement* GetDrawing(int index) const {
    return index >= 0 && index < kDrawingCount ? m_apDrawings[index] : nullptr;
  }
  // The markers of the "Path" drawing (size kPathMarkerSize, colour
  // kPathMarkerColour), one per frame of the flight; the drawing holds them
  // as boxes.
  const std::vector<Vec3>& GetPathMarkers() const { return m_PathMarkers; }

 private:
  CAWorldMove* m_pControl;
  CDebugTextElement m_Info;
  CDebugGfxElement* m_apDrawings[kDrawingCount] = {};
  std::vector<Vec3> m_PathMarkers;
};
