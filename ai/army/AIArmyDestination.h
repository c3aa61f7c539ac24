// The guide of an army along a planned path to a destination: every think
// it finds the path node nearest the army and sends the army thirty nodes
// further on, lets it fight an enemy block that comes near, or, when the
// fight has drawn it off the path by the leash radius, brings it back
// without engaging. The campaign tactics that patrol and defend hold one
// and call its Think from their own.
#pragma once

#include <string>
#include <vector>

#include "ai/objects/AIP.h"
#include "ai/objects/AITimer.h"
#include "world/math/WorldIds.h"

class CAIDebugGfx;
class CAIP_Army;

class CAIArmyDestination : public CAIP {
 public:
  static constexpr DWORD kInterval = 2000;
  static constexpr DWORD kFightInterval = 1500;
  static constexpr DWORD kReplanInterval = 7500;
  // Phases.
  static constexpr DWORD kPhaseAdvance = 0;
  static constexpr DWORD kPhaseFight = 1;
  static constexpr DWORD kPhaseBackPath = 2;
  static constexpr DWORD kPhaseCount = 3;
  // The path's capacity; the nodes the army is sent ahead; the path ends'
  // tolerance; how near the path counts as back on it; how near an enemy
  // block is fought.
  static constexpr DWORD kPathCapacity = 999;
  static constexpr LONG kAheadNodes = 30;
  static constexpr float kEndTolerance = 4.0f;
  static constexpr float kBackDistance = 5.0f;
  static constexpr float kFightReach = 10.0f;
  // The spiral search of the start's standing cell and the cell test.
  static constexpr int kStartSearchRadius = 10;
  static constexpr int kStartCellTest = 11;
  // The planner's straightening (every tenth node) and search step.
  static constexpr DWORD kPlanFlags = 2;
  static constexpr BYTE kPlanStep = 15;
  // The nearest-node search looks at every fourth node.
  static constexpr float kNearestStep = 2.0f;

  explicit CAIArmyDestination(CAIPlayer* player);
  CAIArmyDestination(SAILoad, CXxxMemStream& stream);
  CAIArmyDestination(const CAIArmyDestination& other) = default;

  AI_DECLARE_CLASS(CAIArmyDestination, "CAIArmyDestination")

  MapPos* GetMapPos(MapPos* out) const override;
  CellPos* xmGetPos(CellPos* out) const override;
  float xmGetRadius() const override { return m_fRadius; }

  // Leads the army (one with a leader; else nothing) from (the nearest cell
  // of the leader's standing around) from to to on the leash of radius.
  void SetDestination(CAIP_Army* army, const MapPos& from, const MapPos& to, float radius);
  void PlanPath();
  void Think();
  void Disable() { m_bActive = 0; }
  CAIP_Army* GetArmy() const;
  // "\n(<serial>,<army>)Dest,(<map>, <x> <y>) Phase <name>  Rad <r> PathDist <d>\n"
  // appended while the army lives.
  void GetDebugText(std::string& text) const;
  void DebugDraw(CAIDebugGfx& gfx) const;
  // Saving: the handle; both ways: radius, nearest node, move node, active
  // byte, phase (above 2 refused with 0x80048811), the four positions, the
  // path (its node count, at most 999, and the nodes), the army's id, and
  // the think timer (interval, last run, delay).
  void SerializeState(CXxxMemStream& stream) override;

  static const char* PhaseName(DWORD phase);

  // ---- Fields, in the order of the record.
  CAITimer m_Timer;
  CXxxObjectHandle m_hArmy;
  float m_fRadius = 0.0f;
  MapPos m_FromPos;
  MapPos m_ToPos;
  MapPos m_CurrentPos;
  MapPos m_MovePos;
  std::vector<MapPos> m_Path;
  DWORD m_ePhase = kPhaseAdvance;
  DWORD m_dwLastPlanTime = 0;
  LONG m_iNearestNode = 0;
  LONG m_iMoveNode = 0;
  BYTE m_bActive = 0;
  // The move point's map was found gone (logged once per destination).
  BYTE m_bMapLogged = 0;

 private:
  void SaveLoad(CXxxMemStream& stream);
  // The BackPath step: false ends the think.
  bool BackPathStep(CAIP_Army& army);
};

// Thinks that found the map of a destination's move point gone.
extern DWORD g_dwAIDestinationMissingMaps;
