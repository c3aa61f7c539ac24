// Placing cliff levels: the level propagation that makes every cliff vertex
// agree with the vertices the user placed (neighbours differ by at most one
// step, two for a double step, with rules for water under rock, rock over
// water and ramps), and the rebuild passes that bring the tiles, the piece
// objects, the ramps and the vertex heights after the stacks.
#pragma once

#include "platform/win32/Win32Types.h"

class CMap;

// Every master without the placed bit adapts to its placed neighbours, pass
// after pass until a pass changes nothing; a changed master gets the changed
// and the placed bit. Then every master is copied to its three siblings.
// The number of passes run.
int PropagateLevels(CMap* map);
