// Waves over the map grid: from a start position (or every cell of an
// entity's footprint) a wave spreads in cost bands of 1.0 and hands out the
// cells it reaches, nearest band first. Waves come from one pool and are
// given back in the reverse order of taking.
#pragma once

#include <vector>

#include "gameserver/grid/CellTests.h"
#include "gameserver/pathfinder/PathCore.h"

inline constexpr int kPlasmaNodeCapacity = 6000;
inline constexpr LONG kPlasmaNodeLimit = 5000;
// Open waves at once; taking one more is refused.
inline constexpr int kPlasmaMaxOpen = 7;
inline constexpr int kPlasmaFileTextSize = 256;

struct SPlasmaNode {
  SPlasmaNode* prev;
  SPlasmaNode* next;
  SPlasmaNode* parent;
  SHORT x;
  SHORT y;
  SHORT z;
  CMapGrid* map;
  float cost;
  SMapGridCell* cell;
  BYTE kind;
  BYTE level;
  BYTE levelMinus1;
  BYTE handedOut;
};

class CPlasmaPos {
 public:
  CPlasmaPos();
  CPlasmaPos(const CPlasmaPos&) = delete;
  CPlasmaPos& operator=(const CPlasmaPos&) = delete;

  // Takes the next free wave of the pool. More than six open waves, or a
  // free wave still marked in use, are reported and refused with
  // CXxxException 0x80048002 (the server's crash flag set).
  static CPlasmaPos* Init(const char* file, LONG line);
  // Gives a wave back: its marks are cleared and its bits returned. Null, or
  // a wave not in use, is ignored.
  static void Release(CPlasmaPos* query);

  // rectangle: x0, y0, x1, y1 (bounds included), or null.
  void Start(BYTE levelCap, const MapPos& start, SEntity* entity, void* data, BYTE movementClass, BYTE layer,
             BYTE cellTestPolicy, float maxRadius, BYTE allowMapCrossing, const LONG* rectangle);
  bool Next(MapPos* out);
  bool NextNode(SPlasmaNode** out);
  // The waypoints from the wave's start to the node, then to target.
  void TraceBack(SPlasmaNode* node, WaypointList* path, CPathCore* core, const MapPos& start, const MapPos& target);
  static MapPos NodePos(const SPlasmaNode* node);

  SPlasmaNode* GetCurrentNode() const { return m_pCurrent; }
  float GetRadius() const { return m_fRadius; }

  CPlasmaPos* m_pPoolNext = nullptr;
  SPlasmaNode* m_pOldest = nullptr;
  SPlasmaNode* m_pNewest = nullptr;
  LONG m_iNodeCount = 0;
  LONG m_iFreeSlot = 0;
  SPlasmaNode m_aNodes[kPlasmaNodeCapacity];

  BYTE m_ucFoundLevel = 0;
  SPlasmaNode* m_pCurrent = nullptr;
  float m_fRadius = 0.0f;
  const SMoveClass* m_pMoveClass = nullptr;
  BYTE m_bHierarchical = 0;
  BYTE m_ucLevelCap = 0;
  DWORD m_dwCellBit = 0;
  DWORD m_adwLevelBits[4] = {0, 0, 0, 0};
  BYTE m_bHoldsBits = 0;
  LONG m_iColumn = 0;
  LONG m_iRow = 0;
  CellPos m_spBlockFirst;
  CellTestContext m_Context;
  SEntity* m_pEntity = nullptr;
  void* m_pData = nullptr;
  MapPos m_mpStart;
  LONG m_iNodeLimit = kPlasmaNodeLimit;
  DWORD m_dwSerial = 0;
  float m_fMaxRadius = 0.0f;
  BYTE m_ucLayer = 0;
  BYTE m_ucPolicy = 0;
  BYTE m_bStarted = 0;
  BYTE m_bExhausted = 0;
  BYTE m_bRectangle = 0;
  LONG m_aiRect[4] = {0, 0, 0, 0};
  BYTE m_bAllowMapCrossing = 1;

  WORD m_wStackPosition = 0;
  BYTE m_bInUse = 0;
  LONG m_iCallerLine = 0;
  char m_szCallerFile[kPlasmaFileTextSize] = {};

 private:
  bool Advance(bool wholeNodes, MapPos* out, SPlasmaNode** outNode);
  void ExpandCurrent();
  void TryCell(LONG x, LONG y, BYTE direction);
  SPlasmaNode* MakeNode(BYTE kind, BYTE level, LONG x, LONG y, LONG z, CMapGrid* map, BYTE direction);
  void ClearMarks();
  void SetCurrent(SPlasmaNode* node);

  // TraceBack's node chain, kept for its memory.
  std::vector<const SPlasmaNode*> m_TraceChain;
};

class CPlasmaPosPool {
 public:
  void Create();
  void Destroy();
  void ReleaseAll();
  // The "%s, %d" lines of the waves in use.
  void LogOpenQueries() const;

  DWORD m_dwSerial = 0;
  BYTE m_bAlive = 0;
  WORD m_wOpenCount = 0;
  CPlasmaPos* m_pChain = nullptr;
  CPlasmaPos* m_pNextFree = nullptr;
  DWORD m_dwMade = 0;
  DWORD m_dwTakes = 0;
};
extern CPlasmaPosPool g_PlasmaPosPool;
