// Choosing by cliff level: a click picks the whole 4-connected region of
// cells whose cliff stacks equal the clicked cell's, and hands every cell of
// it to the receiver of whichever tool asked (the terrain, general, cliff
// and passability selections). Ctrl adds the region, Alt removes it,
// neither replaces the selection.
#pragma once

#include <cstdint>

#include "platform/d3d9/D3D9Types.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

class CEditorView;
struct SCliffSquare;

// The receiver of one cliff-level selection.
class CCliffLevelHandler {
 public:
  // Once before the region is marked; clear: the region replaces the old
  // selection.
  virtual void Begin(CEditorView* view, bool clear) = 0;
  // For every cell of the region (possibly more than once).
  virtual void Mark(CEditorView* view, LONG x, LONG y, bool deselect) = 0;

 protected:
  ~CCliffLevelHandler() = default;
};

// The hover mark's colour (translucent green).
inline constexpr D3DCOLOR kCliffLevelHoverColour = 0x3000FF00u;

// The fill over width x height squares from (x, y): iterative, with an
// explicit stack of cells, so a region of the whole map never deepens the
// call stack. Nothing for a start off the squares.
void FloodFillCliffLevel(const SCliffSquare* squares, LONG width, LONG height, LONG x, LONG y, bool deselect,
                         CCliffLevelHandler& handler, CEditorView* view);
// One click at a client point of the view: reads Ctrl and Alt, then Begin and
// the fill when the point picks a map cell; the view is rendered either way.
void SelectCliffLevel(CCliffLevelHandler* handler, CEditorView* view, POINT point);
// The hover mark of the cell under a client point; false when nothing was
// drawn.
bool DrawCliffLevelHover(CEditorView* view, POINT point);
// A "Cliff level select mode" box's click (lParam: the box, or null) read
// into its option: the box's own state, else that of the box of that id
// inside the group window. The option is left as it was when neither is
// there.
void ReadCliffLevelModeBox(LPARAM box, HWND group, int id, bool* option);
