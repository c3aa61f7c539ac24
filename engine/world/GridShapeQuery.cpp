/*
 * Walks the cells of a placed shape and hands out one entity per call. Begin takes a mark buffer;
 * Next alternates between finding the next shape cell inside the grid and stepping through that
 * cell's chain. The position lives in m_Node, which stays registered between calls, and the buffer
 * goes back when the cells run out or End is called.
 */
#include "engine/world/GridShapeQuery.h"

#include "world/shapes/GridShape.h"
#include "world/worldgrid/WorldGrid.h"

bool CGridShapeQuery::Begin(CWorldAttribute* grid, LONG originX, LONG originY, const CGridShape* shape,
                            const char* userTag, LONG userLine) {
  // An unfinished walk is ended first, or its mark buffer would be lost when m_pMarks is
  // overwritten.
  End();
  m_pGrid = grid;
  m_pShape = shape;
  m_iOriginX = originX;
  m_iOriginY = originY;
  m_iIndex = 0;
  if (grid == nullptr || shape == nullptr) return false;
  m_pMarks = AcquireQueryMarkBuffer(userTag, userLine);
  return m_pMarks != nullptr;
}

void CGridShapeQuery::LeaveBucket() {
  m_Node.Unregister();
  m_Node.pNode = nullptr;
  m_Node.bStarted = 0;
  m_bInBucket = 0;
}

SEntity* CGridShapeQuery::Next() {
  if (m_pMarks == nullptr) return nullptr;
  for (;;) {
    if (m_bInBucket != 0) {
      // bStarted is 0 just after a cell is entered, so the head itself is looked at before any
      // step is taken.
      if (m_Node.bStarted != 0 && m_Node.pNode != nullptr) m_Node.pNode = m_Node.pNode->pNext;
      m_Node.bStarted = 1;
      SCellNode* node = m_Node.pNode;
      if (node == nullptr) {
        LeaveBucket();
        ++m_iIndex;
        continue;
      }
      if (node->pEntity != nullptr && m_pMarks->Mark(node->pEntity)) return node->pEntity;
      continue;
    }
    const LONG count = m_pShape->pCells != nullptr ? m_pShape->iNumCells : 0;
    for (; m_iIndex < count; ++m_iIndex) {
      const CellPos& offset = m_pShape->pCells[m_iIndex];
      m_iCellX = m_iOriginX + offset.x;
      m_iCellY = m_iOriginY + offset.y;
      if (m_pGrid->IsInside(m_iCellX, m_iCellY)) break;
    }
    if (m_iIndex >= count) {
      // The marks stay on the listed entities until the buffer's next user
      // clears them.
      ReleaseQueryMarkBuffer(m_pMarks);
      m_pMarks = nullptr;
      return nullptr;
    }
    m_Node.pNode = m_pGrid->GetChainHead(m_iCellX, m_iCellY);
    m_Node.bStarted = 0;
    m_Node.Register();
    m_bInBucket = 1;
  }
}

void CGridShapeQuery::End() {
  LeaveBucket();
  if (m_pMarks != nullptr) ReleaseQueryMarkBuffer(m_pMarks);
  m_pMarks = nullptr;
}
