// The editor's wall builder: snapping a new wall's ends to the ends of the
// owner's walls and turning a wall post into a wall piece.
#pragma once

#include <vector>

#include "editor/shell/EditorWorld.h"
#include "world/shapes/WallPlacement.h"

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

  // The wall type (its unique id) the builder draws.
  void SetWallType(DWORD uniqueId) { m_dwWallTypeId = uniqueId; }
  // The game's planning of the posts and pieces between the two points
  // (half cells), each end first snapped to the owner's wall ends; the plan
  // fills the segment list.
  void Plan(const Vec3& start, const Vec3& end);
  // Plans from the stored start to the stored end and creates an entity of
  // the wall type for every planned record, with a copy of the record, on
  // the grid; then start and end are unset and the plan emptied. The
  // number of entities created.
  int Build();
  bool IsStarted() const { return m_Start.x != -1.0f; }
  const SAreaBoxArray& GetSegments() const { return m_Placement.aSegments; }
  const std::vector<EntityId>& GetCreated() const { return m_Created; }

  Vec3 m_Start{-1.0f, 0.0f, 0.0f};
  Vec3 m_End{-1.0f, 0.0f, 0.0f};

 private:
  CEditorWorld& m_World;
  DimensionGrid& m_Grid;
  BYTE m_ucOwner;
  DWORD m_dwWallTypeId = 0;
  CShapePlacement m_Placement;
  std::vector<EntityId> m_Created;
};
