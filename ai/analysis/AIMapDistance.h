// How far a place is from a target on foot: one flood of the path finder
// from the target fills, per map level of the computer player's map part,
// a byte table of walking distances at half map resolution; questions are
// then look-ups. The tables are filled again on a timer once started.
#pragma once

#include "ai/objects/AIChainElement.h"
#include "ai/objects/AIP.h"
#include "ai/objects/AITimer.h"
#include "world/math/WorldIds.h"

class CAIMapDistance_MapTable;
class CMapGrid;

class CAIMapDistance : public CAIP {
 public:
  // The answer for a place no walk reached.
  static constexpr float kUnreachedDistance = 99999.0f;
  // The cell test and the highest search level of the flood: the flood
  // stays on map cells, so that every cell it reaches is handed to the
  // table with its own cost (a flood over blocks would hand a block's
  // cells only where the block is whole).
  static constexpr BYTE kFloodCellTest = 14;
  static constexpr BYTE kFloodLevel = 0;
  // The kind of the float parameter the flood hands the path finder.
  static constexpr DWORD kFloodParamKind = 4;

  // Inactive, no tables.
  CAIMapDistance(CAIPlayer* player, float firstRange);
  CAIMapDistance(const CAIMapDistance& other) = delete;
  ~CAIMapDistance() override = default;

  static const char* AIClassName() { return "CAIMapDistance"; }
  DWORD CopyTo(void* destination) const override { return 0; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIMapDistance)); }
  const char* GetClassName() const override { return AIClassName(); }
  _VirtualStruct* Clone() const override { return nullptr; }

  // Stores the target, makes one table per map level of the player's map
  // part (in member order) and floods them with the first range. Meant to
  // be called once per object; a second call starts the tables afresh.
  void SetTarget(const MapPos& target);
  // The timer with the interval, fired now (the first timed recomputation
  // comes one interval later), the long range, active.
  void Start(DWORD intervalMs, float longRange);
  // Active and the timer due: flood again with the long range.
  void Update();

  // The walking distance of the position: the byte of its coarse cell in
  // the table of its map level, times 2; 99999.0 and reached false for a
  // cell no walk reached or a position on no table's level.
  float GetDistance(const MapPos& pos, bool* reached);
  // GetDistance of the object's position less its radius, not below 0.
  float GetDistanceToObject(const CAIMassObject* object, bool* reached);
  // The distance of the first reached cell of grid shape 0 placed at the
  // position; 99999.0 and reached false when none is reached.
  float GetDistanceNear(const MapPos& pos, bool* reached);

  // Floods the tables with the range (distance limit 2 x range).
  void Compute(float range);
  // The table of the grid; null.
  CAIMapDistance_MapTable* FindTable(const CMapGrid* grid) const;
  // The coarse byte of a cost in path-finder units: cost / (2 x cell
  // size), truncated, 254 in place of 255 and above.
  static BYTE CostByte(float cost, DWORD cellSize);

  BYTE m_bActive = 0;
  CAITimer m_Timer;
  float m_fLongRange = 0.0f;
  float m_fFirstRange = 0.0f;
  MapPos m_Target;
  CAIChain m_Tables;
};
