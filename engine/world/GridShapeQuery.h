// The entities standing in the cells of a grid shape placed on a level's
// world grid, each returned once. The trigger actions find the entities
// inside a shape with it. One of the query mark buffers keeps the returned
// entities apart from the rest; the query gives it back when its walk ends
// (or at End).
#pragma once

#include "platform/win32/Win32Types.h"
#include "world/entities/EntityQuery.h"

class CGridShape;
class CWorldAttribute;
struct SEntity;

class CGridShapeQuery {
 public:
  CGridShapeQuery() = default;
  CGridShapeQuery(const CGridShapeQuery&) = delete;
  CGridShapeQuery& operator=(const CGridShapeQuery&) = delete;
  ~CGridShapeQuery() { End(); }

  // The shape's origin at cell (originX, originY) of the grid; takes a mark
  // buffer under the tag and line. False (and Next answers none) without a
  // grid or shape, or when every mark buffer is in use.
  bool Begin(CWorldAttribute* grid, LONG originX, LONG originY, const CGridShape* shape, const char* userTag,
             LONG userLine);
  // The next entity not returned yet, walking the shape's cells in order
  // and each cell's chain from its head; cells outside the grid are
  // skipped. Null at the end, which gives the mark buffer back.
  SEntity* Next();
  // Gives the mark buffer back when the query still holds one.
  void End();
  bool HoldsMarkBuffer() const { return m_pMarks != nullptr; }
  // The shape cell being walked (the cell count once done).
  LONG GetIndex() const { return m_iIndex; }

 private:
  void LeaveBucket();

  CWorldAttribute* m_pGrid = nullptr;
  const CGridShape* m_pShape = nullptr;
  LONG m_iOriginX = 0;
  LONG m_iOriginY = 0;
  LONG m_iCellX = 0;
  LONG m_iCellY = 0;
  // The current node of the bucket: registered as a walker of its chain,
  // so an entity leaving the cell during the walk moves it on.
  SCellWalker m_Node;
  BYTE m_bInBucket = 0;
  SQueryMarkBuffer* m_pMarks = nullptr;
  LONG m_iIndex = 0;
};
