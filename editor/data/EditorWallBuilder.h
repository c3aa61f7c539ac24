// The editor's wall builder: snapping a new wall's ends to the ends of the
// owner's walls and turning a wall post into a wall piece.
#pragma once

#include "editor/shell/EditorWorld.h"

// Ends nearer than this (in half cells) attract a new wall's end.
inline constexpr float kWallSnapDistance = 3.3f;
// The record kind a replaced post is given.
inline constexpr BYTE kWallReplacedPostKind = 3;
// Posts with a record value (length) above this can be replaced.
inline constexpr float kWallPostMinValue = 4.0f;

class CEditorWallBuilder {
 public:
  CEditorWallBuilder(CEditorWorld& world, DimensionGrid& grid, BYTE owner);

  // The end (x, y, height in half cells) of a wall of the owner on one of
  // the 3 x 3 cells around the point that lies nearer than 3.3; else the
  // point itself.
  Vec3 SnapToWallEnd(float x, float y, float height) const;
  // The wall entity of the owner on the cell (column in the low 16 bits,
  // row in the high 16, both signed) whose record is of kind 1 with a
  // value above 4.0; null for none.
  SEntity* FindWallPost(DWORD packedCell) const;
  // Replaces such a post by a wall piece of the type at the same cell with
  // a copy of its record (kind 3); the new entity, or null (the post is
  // then left as it was).
  SEntity* ReplaceWallPost(DWORD packedCell, WORD pieceType);

  Vec3 m_Start{-1.0f, 0.0f, 0.0f};
  Vec3 m_End{-1.0f, 0.0f, 0.0f};

 private:
  CEditorWorld& m_World;
  DimensionGrid& m_Grid;
  BYTE m_ucOwner;
};
