// The cliff tool's brush: the texture brush of the terrain page whose stamp
// marks whole cliff vertices (the 3 x 3 terrain vertices around an even
// vertex) instead of single vertices; and the quadrant of a facing that the
// cliff footprints use.
#pragma once

#include <cstdint>

#include "editor/tools/TextureBrush.h"

// The cliff tool's level modes.
inline constexpr int kCliffDecreaseLevel = 0;
inline constexpr int kCliffSameLevel = 1;
inline constexpr int kCliffIncreaseLevel = 2;

// What the stamp reads of the cliff tool: its level mode and its cliff set
// mask.
struct SCliffBrushState {
  int levelMode = kCliffIncreaseLevel;
  std::uint32_t cliffSetMask = 0;
  bool HasCliffSet() const { return cliffSetMask != 0; }
};
SCliffBrushState& CliffBrushState();

class CCliffLevelBrush final : public CTextureBrush {
 public:
  void StampTextureBrush(CEditorView* view, LONG x, LONG y) override;
};
CCliffLevelBrush& CliffLevelBrush();

// The marks of a cliff stamp of size r and type at x, y (size 1 stands for
// 2 unless same level is chosen with a cliff set; *usedSize gets the size
// stamped).
void StampCliffWeights(BrushWeightMap& map, LONG x, LONG y, int size, int type, const SCliffBrushState& state,
                       int* usedSize);

// 0 to 3: the quarter of the circle the rounded facing (degrees) lies in.
int FacingQuadrant(float angle);
