/*
 * Walks the entity chains of world grid cells in three ways: by a shape's offsets around a centre,
 * by a rectangle row by row, and by a list of visible column spans. Each query pairs a cell
 * position with a chain walker; m_bInCell tells whether Next goes on in the current chain or first
 * finds another cell. A mark buffer held from Begin to End filters out entities already returned.
 * Area and shape queries come from two file-wide pools and end themselves when a walk runs out,
 * while the visible query belongs to its caller and keeps its buffer until End, a new Begin or
 * destruction.
 */
#include "world/entities/AreaQuery.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/errors/XxxLog.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/RangeVector.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// A stack of reusable objects: those below nextFree are taken. The objects are held by pointer, so
// growing the vector does not move a query that is still open.
template <typename T>
struct SQueryPool {
  std::vector<std::unique_ptr<T>> objects;
  size_t nextFree = 0;
  int open = 0;
  // Counts every Take and is not lowered by Give; only FreePool sets it back to 0.
  int begun = 0;
  bool made = false;

  T* Take() {
    if (nextFree >= objects.size()) objects.push_back(std::make_unique<T>());
    T* object = objects[nextFree].get();
    ++nextFree;
    ++open;
    ++begun;
    return object;
  }
  // Moves the top back to the given index, which is right only if every later object has already
  // been given back. With 0, 1 and 2 open, giving 0 first would let the next Take hand out 0, then
  // 1, while 1 is still in use.
  void Give(size_t index) {
    --open;
    nextFree = index;
  }
};

SQueryPool<CAreaQuery> g_AreaPool;
SQueryPool<CShapeQuery> g_ShapePool;

SQueryMarkBuffer* AcquireOrLog(const char* tag, LONG line, const char* kind) {
  SQueryMarkBuffer* buffer = AcquireQueryMarkBuffer(tag, line);
  if (!buffer)
    XxxLog("%s: no free query mark buffer for %s line %d; the query answers nothing\n", kind, tag ? tag : "",
           static_cast<int>(line));
  return buffer;
}

// The first entity from the walker's node on that is not null and not
// marked in the buffer; the walker then stands on its node.
SEntity* TakeFromChain(SCellWalker& walker, const SQueryMarkBuffer* marks) {
  // The walker rests on the node it returned last, so a later call must step off it first. A fresh
  // walker has bStarted 0 and its head node is examined too.
  if (walker.bStarted && walker.pNode) walker.pNode = walker.pNode->pNext;
  walker.bStarted = 1;
  for (; walker.pNode; walker.pNode = walker.pNode->pNext) {
    SEntity* entity = walker.pNode->pEntity;
    if (entity && !(marks && marks->IsMarked(entity))) return entity;
  }
  return nullptr;
}

}  // namespace

// ---- CAreaQuery -------------------------------------------------------------

CAreaQuery* CAreaQuery::Begin(CWorldAttribute* world, LONG centreX, LONG centreY, CGridShape* shape, int sizeIndex,
                              const SCellRect* rect, bool mark, int mode, const char* userTag, LONG userLine) {
  CAreaQuery* q = g_AreaPool.Take();
  q->m_iPoolIndex = static_cast<int>(g_AreaPool.nextFree - 1);
  q->m_bOpen = 1;
  q->m_pszUserTag = userTag;
  q->m_iUserLine = userLine;
  q->m_pMarks = AcquireOrLog(userTag, userLine, "CAreaQuery");
  if (!shape) shape = FindGridShape(0);
  q->m_spCentre = {static_cast<SHORT>(centreX), static_cast<SHORT>(centreY), 0};
  q->m_spCurrent = q->m_spCentre;
  q->m_pWorld = world;
  q->m_pShape = shape;
  q->m_iSizeIndex = sizeIndex;
  q->m_bInCell = 0;
  // The object may come from an earlier query, so the walker is cleared before it registers and
  // carries no old node along.
  q->m_Walker.pNode = nullptr;
  q->m_Walker.bStarted = 0;
  q->m_dwOffsetValue = 0;
  if (rect) {
    q->m_Rect = *rect;
  } else {
    q->m_Rect = {0, 0, world ? world->GetWidth() : 0, world ? world->GetHeight() : 0};
  }
  // A null world gives a width and height of 0 and so an empty clip. CellWanted then refuses every
  // cell, and Walk never reaches m_pWorld.
  q->m_Clip = {std::max<LONG>(q->m_Rect.x0, 0), std::max<LONG>(q->m_Rect.y0, 0),
               std::min<LONG>(q->m_Rect.x1, world ? world->GetWidth() : 0),
               std::min<LONG>(q->m_Rect.y1, world ? world->GetHeight() : 0)};
  q->m_iMode = static_cast<BYTE>(mode);
  q->m_lOffsetCounter = 0;
  q->m_lOffsetCount = 0;
  q->m_pOffset = nullptr;
  const RangeVector* rv = shape ? shape->pRangeVector : nullptr;
  if (rv && sizeIndex >= 0) {
    q->m_pOffset = rv->pRangeCells;
    // A size above iRange uses the last count: size 9 with iRange 5 reads aiCount[5]. A negative
    // size leaves the count at 0, so an offset walk ends on its first call.
    q->m_lOffsetCount = rv->aiCount[std::min(sizeIndex, static_cast<int>(rv->iRange))];
  }
  q->m_bMark = mark ? 1 : 0;
  if (mode > 1) {
    const LONG clip[4] = {q->m_Clip.x0, q->m_Clip.y0, q->m_Clip.x1, q->m_Clip.y1};
    q->m_Iterator.Init(nullptr, q->m_spCentre.x, q->m_spCentre.y, 0, shape, sizeIndex, clip);
  }
  q->m_Walker.Register();
  return q;
}

bool CAreaQuery::CellWanted(LONG x, LONG y) const {
  // m_Clip is the rectangle within the world, made at Begin.
  return x >= m_Clip.x0 && y >= m_Clip.y0 && x < m_Clip.x1 && y < m_Clip.y1;
}

// how is 0 to continue along the chain, 1 to restart the chain at its head on each call, and 2 to
// take cells from the shape iterator. When no cell is left it calls End itself, so the caller must
// not rely on the object after a null result: the next Begin may take it.
SEntity* CAreaQuery::Walk(int how) {
  if (!m_bOpen) return nullptr;
  if (!m_pMarks) {
    End();
    return nullptr;
  }
  for (;;) {
    if (m_bInCell) {
      // Restarting depends on the marks to pass over what was returned. In a query begun with mark
      // false, the same first entity would come back at every call.
      if (how == 1) {
        m_Walker.pNode = m_pWorld->Chain(m_spCurrent.x, m_spCurrent.y).pHead;
        m_Walker.bStarted = 0;
      }
    } else {
      bool found = false;
      if (how == 2) {
        CellPos cell;
        while (!found && m_Iterator.Next(&cell)) {
          if (!CellWanted(cell.x, cell.y)) continue;
          m_spCurrent = {cell.x, cell.y, m_spCentre.level};
          found = true;
        }
      } else {
        // Wanted cells with an empty chain are passed over in one tight
        // loop; the current cell and its offset value are the last wanted
        // cell's, as a walk cell by cell leaves them.
        const RangeCell* offset = m_pOffset;
        // m_pOffset and m_lOffsetCounter move together, so the difference of the counts is what
        // remains of the table.
        const RangeCell* const end = m_pOffset + (m_lOffsetCount - m_lOffsetCounter);
        const RangeCell* wanted = nullptr;
        SCellNode* head = nullptr;
        for (; offset < end; ++offset) {
          const LONG x = m_spCentre.x + offset->dx;
          const LONG y = m_spCentre.y + offset->dy;
          if (!CellWanted(x, y)) continue;
          wanted = offset;
          head = m_pWorld->Chain(x, y).pHead;
          if (head) break;
        }
        // Stops on the found record, not behind it; the step past it comes once its chain is used
        // up. With the counter at 2 and records 2 and 3 empty, it becomes 4 here and 5 after the
        // chain of record 4.
        if (offset > m_pOffset) {
          m_lOffsetCounter += static_cast<LONG>(offset - m_pOffset);
          m_pOffset = offset;
        }
        if (!wanted) {
          End();
          return nullptr;
        }
        m_spCurrent = {static_cast<SHORT>(m_spCentre.x + wanted->dx), static_cast<SHORT>(m_spCentre.y + wanted->dy),
                       m_spCentre.level};
        // Copies the bits of the distance unchanged instead of converting the number to an
        // integer.
        std::memcpy(&m_dwOffsetValue, &wanted->fDistance, sizeof m_dwOffsetValue);
        m_Walker.pNode = head;
        m_Walker.bStarted = 0;
        // A wanted cell without a head means the table ran out, since the loop breaks only on a
        // head.
        if (!head) {
          End();
          return nullptr;
        }
        found = true;
      }
      if (how == 2) {
        if (!found) {
          End();
          return nullptr;
        }
        m_Walker.pNode = m_pWorld->Chain(m_spCurrent.x, m_spCurrent.y).pHead;
        m_Walker.bStarted = 0;
        // Empty cells are passed over without a chain walk.
        if (!m_Walker.pNode) continue;
      }
    }
    if (SEntity* entity = TakeFromChain(m_Walker, m_pMarks)) {
      m_bInCell = 1;
      if (m_bMark) m_pMarks->Mark(entity);
      return entity;
    }
    m_bInCell = 0;
    // The iterator moves on in its own Next, so only the offset walk is advanced here.
    if (how != 2) {
      ++m_lOffsetCounter;
      ++m_pOffset;
    }
  }
}

SEntity* CAreaQuery::Next() { return Walk(0); }
SEntity* CAreaQuery::NextRescan() { return Walk(1); }
SEntity* CAreaQuery::NextInShape() { return Walk(2); }
SEntity* CAreaQuery::NextWithGarrison() { return Walk(1); }

void CAreaQuery::End() {
  // Makes a second End harmless, as after a walk that ended itself. Without it the open count
  // would drop twice.
  if (!m_bOpen) return;
  m_bOpen = 0;
  g_AreaPool.Give(static_cast<size_t>(m_iPoolIndex));
  ReleaseQueryMarkBuffer(m_pMarks);
  m_pMarks = nullptr;
  m_Walker.Unregister();
}

void CAreaQuery::EndAll() {
  for (auto& q : g_AreaPool.objects)
    if (q->m_bOpen) q->End();
  // The loop ends queries from the lowest index up, so Give leaves nextFree at the highest one
  // that was open, not at 0.
  g_AreaPool.nextFree = 0;
  g_AreaPool.open = 0;
}

void CAreaQuery::InitPool() {
  FreePool();
  g_AreaPool.made = true;
}

void CAreaQuery::FreePool() {
  // Ending first releases the mark buffers and unregisters the walkers before their objects are
  // destroyed. Pointers from earlier Begin calls are invalid afterwards.
  EndAll();
  g_AreaPool.objects.clear();
  g_AreaPool.begun = 0;
  g_AreaPool.made = false;
}

int CAreaQuery::GetOpenCount() { return g_AreaPool.open; }
int CAreaQuery::GetPoolSize() { return static_cast<int>(g_AreaPool.objects.size()); }

// ---- CShapeQuery ------------------------------------------------------------

CShapeQuery* CShapeQuery::Begin(CWorldAttribute* world, LONG x0, LONG y0, LONG x1, LONG y1, const char* userTag,
                                LONG userLine) {
  CShapeQuery* q = g_ShapePool.Take();
  q->m_iPoolIndex = static_cast<int>(g_ShapePool.nextFree - 1);
  q->m_bOpen = 1;
  q->m_pszUserTag = userTag;
  q->m_iUserLine = userLine;
  q->m_pMarks = AcquireOrLog(userTag, userLine, "CShapeQuery");
  q->m_pWorld = world;
  const LONG width = world ? world->GetWidth() : 0;
  const LONG height = world ? world->GetHeight() : 0;
  // In a world 64 cells wide, columns -3 to 70 become 0 to 64. A rectangle wholly outside, or a
  // null world, becomes empty.
  q->m_lX0 = std::clamp<LONG>(x0, 0, width);
  q->m_lY0 = std::clamp<LONG>(y0, 0, height);
  q->m_lX1 = std::clamp<LONG>(x1, 0, width);
  q->m_lY1 = std::clamp<LONG>(y1, 0, height);
  q->m_lColumn = q->m_lX0;
  q->m_lRow = q->m_lY0;
  q->m_bInCell = 0;
  q->m_Walker.pNode = nullptr;
  q->m_Walker.bStarted = 0;
  q->m_Walker.Register();
  return q;
}

SEntity* CShapeQuery::Next() {
  if (!m_bOpen) return nullptr;
  // An empty column range must be caught here, because the column is compared only after a cell
  // was read: with x0 and x1 both 5, column 5 would be read in each row. An empty row range is
  // caught in the loop.
  if (!m_pMarks || m_lX0 >= m_lX1) {
    End();
    return nullptr;
  }
  for (;;) {
    if (!m_bInCell) {
      if (m_lRow >= m_lY1) {
        End();
        return nullptr;
      }
      m_Walker.pNode = m_pWorld->GetChainHead(m_lColumn, m_lRow);
      m_Walker.bStarted = 0;
      m_bInCell = 1;
    }
    while (SEntity* entity = TakeFromChain(m_Walker, m_pMarks)) {
      // Passed over without a mark; the next TakeFromChain steps on from this node.
      if (!entity->Id.IsValid()) continue;
      m_pMarks->Mark(entity);
      return entity;
    }
    m_bInCell = 0;
    if (++m_lColumn >= m_lX1) {
      m_lColumn = m_lX0;
      ++m_lRow;
    }
  }
}

// Private, so a caller cannot stop early: a query left half walked keeps its buffer and pool place
// until EndAll.
void CShapeQuery::End() {
  if (!m_bOpen) return;
  m_bOpen = 0;
  g_ShapePool.Give(static_cast<size_t>(m_iPoolIndex));
  ReleaseQueryMarkBuffer(m_pMarks);
  m_pMarks = nullptr;
  m_Walker.Unregister();
}

void CShapeQuery::EndAll() {
  for (auto& q : g_ShapePool.objects)
    if (q->m_bOpen) q->End();
  g_ShapePool.nextFree = 0;
  g_ShapePool.open = 0;
}

void CShapeQuery::InitPool() {
  FreePool();
  g_ShapePool.made = true;
}

void CShapeQuery::FreePool() {
  EndAll();
  g_ShapePool.objects.clear();
  g_ShapePool.begun = 0;
  g_ShapePool.made = false;
}

int CShapeQuery::GetOpenCount() { return g_ShapePool.open; }
int CShapeQuery::GetBegunCount() { return g_ShapePool.begun; }

// ---- CVisibleAreaQuery --------------------------------------------------------

void CVisibleCellCursor::EnterRow(LONG row) {
  m_lRow = row;
  m_lColumn = 0;
  if (!m_pList || !m_pList->pSpans) return;
  // If no later row has a span, m_lRow ends just past the last row, which AtEnd reports as the
  // end.
  for (LONG index = m_lRow - m_pList->iFirstRow; index >= 0 && index < m_pList->iRowCount; ++index, ++m_lRow) {
    const LONG* span = m_pList->pSpans[index];
    if (span[0] == 0 && span[1] == 0) continue;
    m_lColumn = span[0];
    return;
  }
}

// Keeps the pointer to the list, which must stay valid during the walk. A null list is at its end
// at once.
void CVisibleCellCursor::Start(const SVisibleCellList* list) {
  m_pList = list;
  m_lVisited = 0;
  EnterRow(list ? list->iFirstRow : 0);
}

void CVisibleCellCursor::Step() {
  if (!m_pList) return;
  ++m_lVisited;
  const LONG rowIndex = m_lRow - m_pList->iFirstRow;
  // The second span value is itself visited: a span of 3 to 5 gives columns 3, 4 and 5.
  if (rowIndex >= 0 && rowIndex < m_pList->iRowCount && m_lColumn < m_pList->pSpans[rowIndex][1]) {
    ++m_lColumn;
    return;
  }
  EnterRow(m_lRow + 1);
}

void CVisibleAreaQuery::Begin(CWorldAttribute* world, const SVisibleCellList* list) {
  // Gives back the buffer of a walk still under way, so one object can be begun repeatedly.
  End();
  m_Cursor.Start(list);
  m_pWorld = world;
  m_pLast = nullptr;
  m_bInCell = 0;
  m_Walker.pNode = nullptr;
  m_Walker.bStarted = 0;
  m_pMarks = AcquireOrLog("", 24, "CVisibleAreaQuery");
  m_Walker.Register();
}

SEntity* CVisibleAreaQuery::Next() {
  if (!m_pMarks || !m_pWorld) return nullptr;
  for (;;) {
    if (!m_bInCell) {
      // Does not end the query; further calls return null again while the buffer stays held.
      if (m_Cursor.AtEnd()) return nullptr;
      m_Walker.pNode = m_pWorld->GetChainHead(m_Cursor.Column(), m_Cursor.Row());
      m_Walker.bStarted = 0;
      m_bInCell = 1;
    }
    if (SEntity* entity = TakeFromChain(m_Walker, m_pMarks)) {
      m_pMarks->Mark(entity);
      m_pLast = entity;
      return entity;
    }
    m_bInCell = 0;
    m_Cursor.Step();
  }
}

void CVisibleAreaQuery::End() {
  ReleaseQueryMarkBuffer(m_pMarks);
  m_pMarks = nullptr;
  m_Walker.Unregister();
}

// The entity itself is not filtered out, so it can be among the results.
std::vector<SEntity*> CollectEntitiesAround(const SEntity* entity, int cells, const char* userTag, LONG userLine) {
  std::vector<SEntity*> found;
  const COnWorldAttribute* onWorld = GetOnWorld(entity);
  CWorldAttribute* world = GetEntityWorld(entity);
  if (onWorld == nullptr || world == nullptr) return found;
  CAreaQuery* query = CAreaQuery::Begin(world, onWorld->m_spRegistered.x, onWorld->m_spRegistered.y, FindGridShape(0),
                                        cells, nullptr, true, 1, userTag, userLine);
  if (query == nullptr) return found;
  while (SEntity* other = query->Next()) found.push_back(other);
  // Next returned null only after ending the query, so this call finds it closed and does nothing.
  query->End();
  return found;
}
