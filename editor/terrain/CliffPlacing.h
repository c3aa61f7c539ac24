// Placing cliff levels: the level propagation that makes every cliff vertex
// agree with the vertices the user placed (neighbours differ by at most one
// step, two for a double step, with rules for water under rock, rock over
// water and ramps), and the rebuild passes that bring the tiles, the piece
// objects, the ramps and the vertex heights after the stacks.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/terrain/CliffModel.h"
#include "platform/win32/Win32Types.h"

class CEditAction;
class CEditorDocument;
class CMap;
class ICliffPlacement;
struct SLevel;

// Every master without the placed bit adapts to its placed neighbours, pass
// after pass until a pass changes nothing; a changed master gets the changed
// and the placed bit. Then every master is copied to its three siblings.
// The number of passes run.
int PropagateLevels(CMap* map);

// A box of cells, inclusive; empty until a cell is added.
struct SCliffBox {
  LONG x0 = 1, y0 = 1, x1 = 0, y1 = 0;
  bool Empty() const { return x1 < x0 || y1 < y0; }
  void Add(LONG x, LONG y) {
    if (Empty()) {
      x0 = x1 = x;
      y0 = y1 = y;
      return;
    }
    x0 = x < x0 ? x : x0, x1 = x > x1 ? x : x1;
    y0 = y < y0 ? y : y0, y1 = y > y1 ? y : y1;
  }
};
// PropagateLevels that also adds to *changed (when given) every square the
// propagation or the siblings' copy may have changed.
int PropagateLevelsIn(CMap* map, SCliffBox* changed);

// What a stroke reads of the cliff tool.
struct SCliffStrokeSettings {
  bool ramp = false;      // the "Ramp" item is selected, not a tileset level
  int levelMode = 2;      // "Decrease Level", "Same Level", "Increase Level"
  DWORD cliffSetMask = 0;  // the chosen cliff set, 0 the whole level
  bool wholeMap = false;   // rebuild every tile, not only the step's region
};

// The buffers a stroke keeps between its applications.
struct SCliffStrokeBuffers {
  std::vector<SCliffSquare> squares;  // every square before an application
  std::vector<float> savedHeights;    // the shown heights before the update
};

// The stroke block: a count, then per changed cell its index, its square
// before the stroke and its cliff byte (three zero bytes after it).
inline constexpr std::int32_t kCliffStrokeEntrySize = 76;
inline constexpr std::int32_t kCliffStrokeHeaderSize = 4;
inline constexpr std::int32_t kCliffStrokeGrowth = 64;
inline constexpr BYTE kCellByteCliffWater = 0x08;
constexpr std::int32_t CliffStrokeBlockSize(std::int32_t entries) {
  return kCliffStrokeHeaderSize + entries * kCliffStrokeEntrySize;
}

// One application of a stroke: the brush square written into every master
// whose four corners the vertex mask (stride width + 1, above 100) selects,
// the propagation and every rebuild; then the changed squares recorded in a
// block of the document's open action owned by owner. With nothing changed
// nothing is recorded. When the document refuses the block the squares are
// put back and the objects rebuilt, so that the map keeps to its history;
// false then. *recorded is set when a block was written.
bool ApplyCliffStroke(CEditorDocument* document, CEditAction* owner, CMap* map, const SCliffSquare& brush,
                      const BYTE* mask, const SCliffStrokeSettings& settings, SCliffStrokeBuffers& buffers,
                      bool* recorded);
// Swaps a stroke block's entries with the map's squares and cell bytes,
// oldest first for a redo, newest first otherwise.
void ExchangeCliffStrokeBlock(CMap* map, void* block, bool redo);

// The rebuild passes.
// With the squares as they were before the step (before, the map's size), a
// step of levels rebuilds only the region it can change, unless ramps are
// near it; without them, or for ramps, every tile.
void RebuildAfterStroke(CMap* map, const SCliffSquare& brush, const BYTE* mask, const SCliffStrokeSettings& settings,
                        std::vector<float>& savedHeights, const SCliffSquare* before = nullptr);
void RebuildAfterUndo(CMap* map);
void VerifyAndRebuildAll(CMap* map, LONG shiftX, LONG shiftY);
// The heights rebuilt from the squares. Every tile's marks are cleared and
// laid again, unless the squares are known unchanged (levelTilesOnly): then
// only the tiles with a level, and water given without a level stays.
void RebuildCliffHeights(CMap* map, bool levelTilesOnly = false);
// A resize: old squares (null: the map holds them shifted already) copied
// to their new cells off the outer ring, then everything rebuilt.
void ResizeCliffs(CMap* map, LONG oldWidth, LONG oldHeight, LONG shiftX, LONG shiftY, const SCliffSquare* old);
void PropagateAndRebuild(CMap* map);
void ClearChangedTileObjects(CMap* map);
void VerifyTileObjects(CMap* map, LONG x, LONG y);
// The wall corner pieces in place of single pieces where a wall pattern
// fits.
void PlaceWallCorners(CMap* map);
// Re-chooses the object of the cell within the chosen cliff set of the
// selected level (the level's lists); false when nothing changed.
bool RerollCliffObject(CMap* map, LONG x, LONG y, const SLevel* selected, DWORD cliffSetMask);

// The footprint grid's ties to the cliff code.
ICliffPlacement& CliffPlacementLink();
