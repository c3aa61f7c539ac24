// What the players have explored, kept through a save: the map grids' own
// record holds the exploration of the shared view and of players of kind 2
// only, so the views of every other player are written here (the sight
// controller's block tail). A loaded game's targeting asks whether a cell
// was ever explored: without these bits a continued game would see less
// than the game that saved.
#pragma once

#include "platform/win32/Win32Types.h"

class CWorldStream;
class ThinkerControl;

// The section, behind its tag: the grid count, then per map grid (in the
// order of the control's thinkers) its view count, per view the player and
// the exploration words (width rows of the view's words), then the count
// of sight cache words (width x height, or 0 without them) and the words.
// Nothing is written while every such view and every cache word is 0. Reading takes the
// section only when the tag stands at the stream's position; a grid count
// other than the control's, more views than a grid has, a player outside
// 0 to 26 or without a view of its own, a cache word count other than 0
// and the grid's throws 0x80048811, a cut section 0x80048005; the views and
// caches change only once the whole section was read.
void SerializeSightExploration(ThinkerControl* control, CWorldStream& stream);
