/*
 * Leads an army along a path from one position to another and lets it fight on the way without
 * straying far. At each run of its timer, Think re-plans if the ends no longer fit and finds the
 * path node nearest to the army. It then picks one of three phases: back to the path, fight, or
 * advance. The nearest node is the anchor for all of them, as the distance from it decides when a
 * fight is broken off. SetDestination must come first, because Think does nothing while the
 * destination is inactive.
 */
#include "ai/army/AIArmyDestination.h"

#include <algorithm>
#include <string>

#include "ai/analysis/AIMapPart.h"
#include "ai/analysis/AIMilitaryBlock.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIFormation.h"
#include "ai/army/AIMassCenter.h"
#include "ai/army/AIMilitary.h"
#include "ai/army/AITacticsArmy.h"
#include "ai/debug/AIDebugGfx.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/CellTests.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/grid/WaypointList.h"
#include "world/entities/Entity.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/RingIterator.h"

// Shared by all destinations: counts the paths dropped because the map of their move point was
// gone.
DWORD g_dwAIDestinationMissingMaps = 0;

namespace {
AI_DEFINE_CREATOR(g_AIArmyDestinationCreator, CAIArmyDestination);

// Indexed by the phase value, so the order must match the phase constants.
constexpr const char* kAIDestinationPhaseNames[] = {"Advance", "Fight", "BackPath"};

// The timer runs anew: its next run comes ms from now.
void RestartTimer(CAITimer& timer, DWORD ms) {
  timer.m_dwInterval = ms;
  // A last run of 0 would make Think run at once; the present time makes it wait the full
  // interval.
  timer.m_dwLast = timer.GetNow();
  timer.m_dwDelay = 0;
}

// The cell nearest from (a spiral of the radius) on which the type may
// stand; the walk's last cell when none is found.
MapPos StandingCellNear(const MapPos& from, const SEntity* leader) {
  CMapGrid* grid = from.GetMapGrid();
  // Without a grid or a leader nothing can be tested, and the position comes back unchanged.
  if (grid == nullptr || leader == nullptr) return from;
  const SEntityType* type = leader->pType;
  // A type without a move shell is tested as move type 0.
  const BYTE moveType = type != nullptr && type->MoveShell != nullptr ? type->MoveShell->cMoveType : 0;
  const SMoveClass* moveClass = GetMoveClass(moveType);
  const int layer = moveClass != nullptr ? moveClass->ucLayer : 0;
  CRingIterator ring;
  ring.Start(from, CAIArmyDestination::kStartSearchRadius, 0, 1);
  CellPos cell;
  CellPos last = from.sp;
  // Tells a walk that gave no cell at all from one that ended without a fitting cell. Only the
  // first leaves the position as it was.
  bool any = false;
  while (ring.Next(&cell)) {
    any = true;
    last = cell;
    if (CanPlaceAt(grid, leader, cell, GetGridShape(0), layer, 0, CAIArmyDestination::kStartCellTest, leader->Owner,
                   type))
      break;
  }
  MapPos out = from;
  if (any) {
    out.sp = last;
    // The position is put in the middle of the cell: cell 12 becomes 12.5.
    out.fp.x = static_cast<float>(last.x) + 0.5f;
    out.fp.y = static_cast<float>(last.y) + 0.5f;
  }
  return out;
}
}  // namespace

CAIArmyDestination::CAIArmyDestination(CAIPlayer* player) {
  Init(player);
  m_Timer.Init(player, kInterval);
  m_Path.reserve(kPathCapacity);
}

CAIArmyDestination::CAIArmyDestination(SAILoad, CXxxMemStream& stream) : CAIP(kAILoad, stream) {
  // The timer is bound to its player first; SaveLoad then reads the stored times over it.
  m_Timer.Init(m_pAIPlayer, kInterval);
  SaveLoad(stream);
}

const char* CAIArmyDestination::PhaseName(DWORD phase) {
  return phase < kPhaseCount ? kAIDestinationPhaseNames[phase] : "";
}

MapPos* CAIArmyDestination::GetMapPos(MapPos* out) const {
  *out = m_CurrentPos;
  return out;
}

CellPos* CAIArmyDestination::xmGetPos(CellPos* out) const {
  *out = m_CurrentPos.sp;
  return out;
}

// The army is held by handle only, so this must be asked and tested anew at each use.
CAIP_Army* CAIArmyDestination::GetArmy() const { return CAIHandle<CAIP_Army>(m_hArmy).Get(); }

void CAIArmyDestination::SetDestination(CAIP_Army* army, const MapPos& from, const MapPos& to, float radius) {
  CAIE_Army* leader = army != nullptr ? army->GetLeader() : nullptr;
  // Without a leader the order is ignored, and an earlier destination stays in force.
  if (leader == nullptr) return;
  RestartTimer(m_Timer, kInterval);
  m_FromPos = StandingCellNear(from, leader->GetEntity());
  m_hArmy = army->GetHandle();
  m_ToPos = to;
  m_fRadius = radius;
  // Planning reads the army handle and both ends, so these have to be set before it.
  PlanPath();
  m_bActive = 1;
}

void CAIArmyDestination::PlanPath() {
  CAIP_Army* army = GetArmy();
  CAIE_Army* leader = army != nullptr ? army->GetLeader() : nullptr;
  if (leader == nullptr) return;
  // Noted before the search, so a search that finds nothing also waits for the re-plan interval
  // instead of being repeated at every think.
  m_dwLastPlanTime = GetTime();
  m_Path.clear();
  CAIP_Map* map = AIEnsureMapPart(m_pAIPlayer);
  if (map == nullptr) return;
  WaypointList path;
  path.Init(static_cast<LONG>(kPathCapacity));
  map->FindPathForEntity(path, leader->GetEntity(), m_FromPos, m_ToPos, 0, kPlanFlags, kPlanStep);
  AIPathFromWaypoints(path, m_Path);
  // The far end is cut off beyond the capacity. SaveLoad passes the same capacity as the limit for
  // the stored count.
  if (m_Path.size() > kPathCapacity) m_Path.resize(kPathCapacity);
}

// Returns true when Think may go on, which is so in every phase but the way back. On the way back
// it orders the army, held back, to the nearest node and returns true once the army is within
// kBackDistance. The phase itself is changed later by Think.
bool CAIArmyDestination::BackPathStep(CAIP_Army& army) {
  if (m_ePhase != kPhaseBackPath || m_Path.empty() || m_iNearestNode < 0) return true;
  army.SetTarget(m_Path[static_cast<std::size_t>(m_iNearestNode)]);
  army.SetHeldBack(true);
  return army.xmGetCenterDistFromPos(m_CurrentPos) <= kBackDistance;
}

void CAIArmyDestination::Think() {
  if (m_bActive == 0 || m_pAIPlayer == nullptr || !m_pAIPlayer->IsThinking()) return;
  // A last run of 0 means the timer never ran, so the first think is not delayed. With a last run
  // at 5000, an interval of 1000 and no delay, the next one comes at 6000.
  if (m_Timer.m_dwLast != 0 && GetTime() < m_Timer.m_dwLast + m_Timer.m_dwInterval + m_Timer.m_dwDelay) return;
  m_Timer.m_dwLast = GetTime();
  m_Timer.m_dwDelay = 0;
  CAIP_Army* army = GetArmy();
  if (army == nullptr) return;
  // Re-planning.
  if (GetTime() >= m_dwLastPlanTime + kReplanInterval &&
      (m_Path.empty() || CAIP_Military::MapPosDistanceHalf(m_Path.front(), m_FromPos) >= kEndTolerance ||
       CAIP_Military::MapPosDistanceHalf(m_Path.back(), m_ToPos) >= kEndTolerance))
    PlanPath();
  MapPos armyPos;
  army->GetMapPos(&armyPos);
  if (!m_Path.empty()) {
    WaypointList path;
    AIPathToWaypoints(m_Path, path);
    m_iNearestNode = CAIP_Map::NearestPathPointIndex(path, armyPos, kNearestStep);
    // Keeps the index inside the path whatever the search returns, as it is used to read the path
    // right below.
    m_iNearestNode = std::clamp<LONG>(m_iNearestNode, 0, static_cast<LONG>(m_Path.size()) - 1);
    m_CurrentPos = m_Path[static_cast<std::size_t>(m_iNearestNode)];
  } else {
    // The value -1 stands for no path; the army's own position then serves as the anchor.
    m_iNearestNode = -1;
    m_CurrentPos = armyPos;
  }
  // An army still on its way back does nothing else, not even fight.
  if (!BackPathStep(*army)) return;
  // Fighting.
  bool engage = false;
  for (const CAIP_Formation* formation : army->m_Formations)
    if (formation != nullptr && formation->IsReadyToEngage(nullptr)) {
      engage = true;
      break;
    }
  if (engage) {
    // Set before the distance test, so an army sent back is also checked at the fighting rate
    // until it advances again.
    m_Timer.m_dwInterval = kFightInterval;
    // The distance is measured from the nearest path node, not from the destination, so the area
    // allowed for fighting moves along with the army.
    if (army->xmGetCenterDistFromPos(m_CurrentPos) >= m_fRadius) {
      m_ePhase = kPhaseBackPath;
      // Gives the first order for the way back at once instead of at the next think.
      BackPathStep(*army);
      return;
    }
    m_ePhase = kPhaseFight;
    CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
    float distance = 0.0f;
    // Without an enemy block within reach the code runs on into the advance, which overwrites the
    // phase and the interval set for fighting.
    CAIP_MilitaryEB* block = military != nullptr ? military->NearestEnemyBlockOnWorld(armyPos, &distance) : nullptr;
    if (block != nullptr && army->xmGetDistFromAnother(*block) <= kFightReach) {
      MapPos at;
      block->GetMapPos(&at);
      army->SetTarget(at);
      army->SetHeldBack(false);
      return;
    }
  }
  // Advancing.
  m_Timer.m_dwInterval = kInterval;
  m_ePhase = kPhaseAdvance;
  // An army on the path's first node goes on along the path like one
  // further down it: sent to the first node itself it would stay there
  // for good, as every army does that starts where its path starts (a
  // patrol leaving the waypoint it guarded, a wave leaving its camp).
  if (m_iNearestNode >= 0) {
    // The army aims some nodes ahead, at most at the last one. With 12 nodes and 5 ahead, node 3
    // leads to node 8, and node 9 to node 11.
    m_iMoveNode = std::min<LONG>(m_iNearestNode + kAheadNodes, static_cast<LONG>(m_Path.size()) - 1);
    m_MovePos = m_Path[static_cast<std::size_t>(m_iMoveNode)];
    if (m_MovePos.GetMapGrid() == nullptr) {
      // An empty path makes Think plan a new one once the re-plan interval is over.
      m_Path.clear();
      ++g_dwAIDestinationMissingMaps;
      if (m_bMapLogged == 0) {
        // Each destination logs this once, while the counter goes up every time.
        m_bMapLogged = 1;
        XxxLog("AI army destination %lu: the map of its move point is gone; the path is dropped",
               static_cast<unsigned long>(GetHandle().id));
      }
    }
  } else {
    m_MovePos = m_CurrentPos;
  }
  army->SetTarget(m_MovePos);
  army->SetHeldBack(false);
}

void CAIArmyDestination::GetDebugText(std::string& text) const {
  const CAIP_Army* army = GetArmy();
  if (army == nullptr) return;
  AIAppendDebugFormat(text, "\n(%d,%d)Dest,(%d, %d %d) Phase %s  Rad %.1f PathDist %.1f\n",
                      static_cast<int>(GetHandle().id), static_cast<int>(army->GetHandle().id),
                      static_cast<int>(m_MovePos.eidMap.uqId), static_cast<int>(m_MovePos.sp.x),
                      static_cast<int>(m_MovePos.sp.y), PhaseName(m_ePhase),
                      static_cast<double>(army->xmGetRadius()),
                      static_cast<double>(army->xmGetCenterDistFromPos(m_CurrentPos)));
}

void CAIArmyDestination::DebugDraw(CAIDebugGfx& gfx) const {
  gfx.DrawCircle(m_FromPos, 3.0f, 0xFFFF0000u, false);
  gfx.DrawCircle(m_ToPos, 3.0f, 0xFF0000FFu, false);
  gfx.DrawCircle(m_CurrentPos, 3.0f, 0xFF00AF00u, false);
  for (const MapPos& node : m_Path) gfx.DrawCircle(node, 1.0f, 0xFF00FF00u, true);
}

// One routine serves both directions, so the order of the values is the format: a value added or
// moved here changes what older data means.
void CAIArmyDestination::SaveLoad(CXxxMemStream& stream) {
  const bool loading = !stream.IsSaving();
  SerializeValue(stream, m_fRadius);
  SerializeValue(stream, m_iNearestNode);
  SerializeValue(stream, m_iMoveNode);
  SerializeValue(stream, m_bActive);
  SerializeValue(stream, m_ePhase);
  // Stored values are tested before they are used, and bad ones end the load with an exception.
  if (loading && (m_bActive > 1 || m_ePhase >= kPhaseCount)) throw CXxxException(XXX_E_BADFORMAT);
  AISerializeMapPosition(stream, m_FromPos);
  AISerializeMapPosition(stream, m_ToPos);
  AISerializeMapPosition(stream, m_CurrentPos);
  AISerializeMapPosition(stream, m_MovePos);
  const DWORD nodes =
      AISerializeCount(stream, static_cast<DWORD>(m_Path.size()), kPathCapacity, 28, XXX_E_STREAMREAD);
  // The path gets its full length first, so that the loop below has nodes to read into.
  if (loading) m_Path.assign(nodes, MapPos());
  for (MapPos& node : m_Path) AISerializeMapPosition(stream, node);
  SerializeWeakReference(stream, m_hArmy);
  // The think timer, so that a game continued after a load thinks when the
  // uninterrupted one does.
  m_Timer.Serialize(stream);
  if (loading) {
    const LONG count = static_cast<LONG>(m_Path.size());
    // With 8 nodes the nearest may be -1 to 7 and the move node 0 to 7. An empty path still allows
    // 0 for both, since 0 is then no index into it.
    if (m_iNearestNode < -1 || m_iNearestNode >= std::max<LONG>(count, 1) || m_iMoveNode < 0 ||
        m_iMoveNode >= std::max<LONG>(count, 1))
      throw CXxxException(XXX_E_BADFORMAT);
  }
}

void CAIArmyDestination::SerializeState(CXxxMemStream& stream) {
  // Only saving writes the handle here; the loading constructor leaves that part to its base
  // before it calls SaveLoad.
  if (stream.IsSaving()) SerializeHandle(stream);
  SaveLoad(stream);
}
