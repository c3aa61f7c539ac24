// The pooled queries over a level's world grid that return each entity of a
// shape around a cell, of a rectangle or of the map view's visible cells
// once, through the query mark buffers. Queries nest: the one begun last
// ends first, and the next Begin reuses the object that ended last.
#pragma once

#include <vector>

#include "world/entities/EntityQuery.h"
#include "world/shapes/ShapeIterator.h"

class CGridShape;
class CWorldAttribute;
struct RangeCell;

class CAreaQuery {
 public:
  // Takes the next free pooled object and a mark buffer. Without a free
  // buffer the query answers no entity and one line is logged. rect: the
  // cells to keep (x1, y1 exclusive) or null for the whole world. mode 1
  // walks the shape's offset table (Next, NextRescan, NextWithGarrison);
  // modes above 1 the shape iterator (NextInShape).
  static CAreaQuery* Begin(CWorldAttribute* world, LONG centreX, LONG centreY, CGridShape* shape, int sizeIndex,
                           const SCellRect* rect, bool mark, int mode, const char* userTag, LONG userLine);
  SEntity* Next();
  // The same walk, restarting the current cell's chain from its head at
  // every call and skipping what the marks say was returned.
  SEntity* NextRescan();
  SEntity* NextInShape();
  // As NextRescan; garrison holders answer no occupants yet.
  SEntity* NextWithGarrison();
  void End();
  // Ends every query that still holds a mark buffer.
  static void EndAll();
  static void InitPool();
  static void FreePool();
  static int GetOpenCount();
  static int GetPoolSize();

  // The value of the current offset record (its distance bits).
  DWORD m_dwOffsetValue = 0;
  const SQueryMarkBuffer* GetMarkBuffer() const { return m_pMarks; }
  bool IsRegistered() const { return m_Walker.bRegistered != 0; }

 private:
  SEntity* Walk(int how);
  bool CellWanted(LONG x, LONG y) const;

  int m_iPoolIndex = 0;
  const char* m_pszUserTag = nullptr;
  LONG m_iUserLine = 0;
  SCellWalker m_Walker;
  CellPos m_spCentre;
  CellPos m_spCurrent;
  CWorldAttribute* m_pWorld = nullptr;
  SCellRect m_Rect{0, 0, 0, 0};
  SCellRect m_Clip{0, 0, 0, 0};
  CGridShape* m_pShape = nullptr;
  int m_iSizeIndex = 0;
  LONG m_lOffsetCounter = 0;
  LONG m_lOffsetCount = 0;
  const RangeCell* m_pOffset = nullptr;
  BYTE m_bMark = 0;
  BYTE m_bInCell = 0;
  BYTE m_bOpen = 0;
  BYTE m_iMode = 1;
  SQueryMarkBuffer* m_pMarks = nullptr;
  CShapeIterator m_Iterator;
};

// The entities of a rectangle of cells, each once and marked; it runs to
// its end (or EndAll).
class CShapeQuery {
 public:
  // The rectangle (x1, y1 exclusive) is clamped to the world's cells.
  static CShapeQuery* Begin(CWorldAttribute* world, LONG x0, LONG y0, LONG x1, LONG y1, const char* userTag,
                            LONG userLine);
  SEntity* Next();
  static void EndAll();
  static void InitPool();
  static void FreePool();
  static int GetOpenCount();
  static int GetBegunCount();

 private:
  void End();

  int m_iPoolIndex = 0;
  const char* m_pszUserTag = nullptr;
  LONG m_iUserLine = 0;
  SCellWalker m_Walker;
  CWorldAttribute* m_pWorld = nullptr;
  LONG m_lX0 = 0, m_lY0 = 0, m_lX1 = 0, m_lY1 = 0;
  LONG m_lColumn = 0;
  LONG m_lRow = 0;
  BYTE m_bInCell = 0;
  BYTE m_bOpen = 0;
  SQueryMarkBuffer* m_pMarks = nullptr;
};

// The cells the map view shows: a cell count and, per row from the first
// row, the first and last visible column. A row of (0, 0) has no visible
// cell (a real span is never that: every found span is widened by a cell,
// and maps are wider than one cell) and is passed over.
struct SVisibleCellList {
  LONG iCellCount = 0;
  LONG iFirstRow = 0;
  LONG iRowCount = 0;
  const LONG (*pSpans)[2] = nullptr;
};

class CVisibleCellCursor {
 public:
  void Start(const SVisibleCellList* list);
  void Step();
  // Every counted cell visited, or no row left.
  bool AtEnd() const {
    return !m_pList || m_lVisited >= m_pList->iCellCount || m_lRow - m_pList->iFirstRow >= m_pList->iRowCount;
  }
  LONG Column() const { return m_lColumn; }
  LONG Row() const { return m_lRow; }

 private:
  // From the row on, the first row with a span; its first column.
  void EnterRow(LONG row);

  const SVisibleCellList* m_pList = nullptr;
  LONG m_lVisited = 0;
  LONG m_lColumn = 0;
  LONG m_lRow = 0;
};

class CVisibleAreaQuery {
 public:
  CVisibleAreaQuery() = default;
  CVisibleAreaQuery(const CVisibleAreaQuery&) = delete;
  CVisibleAreaQuery& operator=(const CVisibleAreaQuery&) = delete;
  ~CVisibleAreaQuery() { End(); }

  void Begin(CWorldAttribute* world, const SVisibleCellList* list);
  SEntity* Next();
  void End();

 private:
  CVisibleCellCursor m_Cursor;
  CWorldAttribute* m_pWorld = nullptr;
  SEntity* m_pLast = nullptr;
  SCellWalker m_Walker;
  BYTE m_bInCell = 0;
  SQueryMarkBuffer* m_pMarks = nullptr;
};

// The entities within the cells around the entity's registered cell (the
// area query over the first grid shape, each entity once), gathered before
// the caller acts on them. None without a world placement.
std::vector<SEntity*> CollectEntitiesAround(const SEntity* entity, int cells, const char* userTag, LONG userLine);
