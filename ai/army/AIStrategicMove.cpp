// The strategic army's walk along its path from the home base through the
// army to the target, holding at the last node where the power still
// favours it, and the team guide that follows a team-mate's lead.
#include <vector>

#include "ai/analysis/AIMapPart.h"
#include "ai/analysis/AIMilitaryBlock.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIMilitary.h"
#include "ai/army/AITacticsStrategic.h"
#include "ai/army/AITeam.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/bases/AINeutralBase.h"
#include "ai/entities/AIEntityIdHeap.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"

namespace {

// The nodes of a path by index, into a list kept by the caller (the hold
// node's search keeps one for all its thinks).
void FillPathNodes(const WaypointList& path, std::vector<WaypointNode*>& nodes) {
  // The list keeps its memory from one fill to the next. It holds pointers into the chain, so it
  // is good only as long as those nodes live.
  nodes.clear();
  nodes.reserve(static_cast<std::size_t>(path.m_iCount > 0 ? path.m_iCount : 0));
  for (WaypointNode* node = path.m_pFirst; node != nullptr; node = node->next) nodes.push_back(node);
}

MapPos PosOfNode(const WaypointNode* node) {
  MapPos pos;
  if (node == nullptr) return pos;
  pos.eidMap = node->map;
  pos.sp = CellPos{node->x, node->y, 0};
  return pos;
}

MapPos PosOf(const CAIMassObject* object) {
  MapPos pos;
  if (object != nullptr) object->GetMapPos(&pos);
  return pos;
}

// The aggression orders of a strategic army.
void Hold(CAIP_Army& army) {
  // Hold and Press set the same three orders in opposite ways. The held-back mark also matters in
  // step 10 of StrategicMove, where it forces the destination to be sent again.
  army.SetRecallAggression(false);
  army.SetHeldBack(true);
  army.SetAggression(0);
}

void Press(CAIP_Army& army, bool recall) {
  army.SetRecallAggression(recall);
  army.SetHeldBack(false);
  army.SetAggression(4);
}

constexpr DWORD kArmyFlagAdvance = 0x2;

bool IsSameMap(const EntityId& a, const EntityId& b) {
  return a.kind == b.kind && a.wId == b.wId && a.uqId == b.uqId;
}

// The position as a distance target, the map's origin and world taken once
// for all the probes on that map (the answers of SAIMassTarget itself).
SAIMassTarget ProbeTarget(CAITactics_Army_Strategic1::SProbeMemo& memo, const MapPos& pos) {
  if (!memo.MapTarget.has_value() || !IsSameMap(memo.MapId, pos.eidMap)) {
    // Only the first probe on a map builds its target in full. The origin is the world cell less
    // the position on the map: cell (130, 75) for position (30, 25) gives (100, 50), so position
    // (40, 20) later becomes (140, 70) by addition alone.
    const SAIMassTarget target(pos);
    memo.MapTarget.emplace(target);
    memo.MapId = pos.eidMap;
    memo.MapOrigin = CellPos{static_cast<SHORT>(target.cell.x - pos.sp.x), static_cast<SHORT>(target.cell.y - pos.sp.y),
                             target.cell.level};
    return target;
  }
  SAIMassTarget target = *memo.MapTarget;
  // The stored target still points at an earlier probe's position. The result points at the
  // caller's, which must outlive it.
  target.pPos = &pos;
  target.cell = CellPos{static_cast<SHORT>(memo.MapOrigin.x + pos.sp.x), static_cast<SHORT>(memo.MapOrigin.y + pos.sp.y),
                        memo.MapOrigin.level};
  return target;
}

}  // namespace

namespace {

// The bound of IsPlaceBeyondReach at that larger axis distance: it grows
// with the distance (each step of the sum rounds the same way).
bool IsBeyondAtAxisDistance(const SAIMassPlace& place, LONG axis, float radius) {
  return CAITactics_Army_Strategic1::kProbeAxisShare * static_cast<float>(axis) - place.fRadius > radius;
}

}  // namespace

// The larger of the two axis differences, levels ignored: (10, 4) and (3, 9) give 7. The
// subtraction is done in int, so two SHORT coordinates can't overflow it.
LONG CAITactics_Army_Strategic1::AxisDistance(const CellPos& a, const CellPos& b) {
  const int dx = static_cast<int>(a.x) - b.x;
  const int dy = static_cast<int>(a.y) - b.y;
  const int ax = dx < 0 ? -dx : dx;
  const int ay = dy < 0 ? -dy : dy;
  return ax > ay ? ax : ay;
}

// True lets the caller skip the exact distance. False proves nothing, and the exact distance must
// then be asked.
bool CAITactics_Army_Strategic1::IsPlaceBeyondReach(const SAIMassPlace& place, const CellPos& cell, float radius) {
  return IsBeyondAtAxisDistance(place, AxisDistance(cell, place.cell), radius);
}

// Tells how many cells a probe may move from this cell, along either axis, with the place surely
// still beyond reach; -1 when it isn't beyond reach here. If the place is 75 away and 60 is the
// least distance still beyond, the slack is 15: a probe moved by 15 or less is still at least 60
// away.
LONG CAITactics_Army_Strategic1::BeyondReachSlack(const SAIMassPlace& place, const CellPos& cell, float radius) {
  const LONG axis = AxisDistance(cell, place.cell);
  if (!IsBeyondAtAxisDistance(place, axis, radius)) return -1;
  // The least axis distance still beyond reach: near the quotient, then
  // found exactly by the bound itself.
  const float estimate = (radius + place.fRadius) / kProbeAxisShare;
  // The quotient is only a starting guess, kept between 0 and the known distance. The first loop
  // corrects a guess that is too high, the second one that is too low. The second ends at axis at
  // the latest, because the test above found that distance beyond reach.
  LONG least = !(estimate > 0.0f) ? 0 : estimate >= static_cast<float>(axis) ? axis : static_cast<LONG>(estimate);
  while (least > 0 && IsBeyondAtAxisDistance(place, least - 1, radius)) --least;
  while (!IsBeyondAtAxisDistance(place, least, radius)) ++least;
  return axis - least;
}

namespace {

// The enemy blocks whose members the military part's ForBlocksNear takes,
// in its order, from the places the memo took of them. A block whose cell
// lies farther along an axis than its table distance could bring within
// reach is passed over without that distance.
// A probe within the memo's slack of its anchor asks only the blocks that
// were not beyond reach there (in the same order): every other block is
// beyond its reach as well.
void EnemyBlocksNear(CAITactics_Army_Strategic1::SProbeMemo& memo, const MapPos& pos, float radius,
                     std::vector<CAIP_MilitaryEB*>& out) {
  using CStrategic = CAITactics_Army_Strategic1;
  out.clear();
  const SAIMassTarget target = ProbeTarget(memo, pos);
  // The open list may be used again only for the same radius and a cell within the slack, as the
  // slack was worked out for that radius alone.
  const bool anchored = memo.lSlack >= 0 && memo.fSlackRadius == radius &&
                        CStrategic::AxisDistance(target.cell, memo.Anchor) <= memo.lSlack;
  if (!anchored) {
    memo.Open.clear();
    // Ends as the smallest slack of the blocks beyond reach: 12, 5 and 30 give 5. If no block is
    // beyond reach, it stays at the maximum and the open list, then holding every block, serves
    // all later probes of this radius.
    LONG slack = 0x7FFFFFFF;
    for (std::size_t i = 0; i < memo.Enemies.size(); ++i) {
      const LONG beyond = CStrategic::BeyondReachSlack(memo.Places[i], target.cell, radius);
      if (beyond < 0)
        memo.Open.push_back(i);
      else if (beyond < slack)
        slack = beyond;
    }
    memo.Anchor = target.cell;
    memo.lSlack = slack;
    memo.fSlackRadius = radius;
  }
  for (const std::size_t i : memo.Open) {
    const SAIMassPlace& place = memo.Places[i];
    // Open at the anchor doesn't mean within reach here, so the cheap test runs again before the
    // exact distance decides.
    if (CStrategic::IsPlaceBeyondReach(place, target.cell, radius)) continue;
    if (place.xmGetDistFromPos(target) <= radius) out.push_back(memo.Enemies[i]);
  }
}

}  // namespace

// The reference is to the kept list itself, so a call after a path change refills what earlier
// callers still hold.
const std::vector<WaypointNode*>& CAITactics_Army_Strategic1::PathNodes() const {
  // Taken again after a change, and whenever the chain's count or ends are
  // not the list's.
  const bool same = m_bPathNodesTaken && static_cast<LONG>(m_PathNodes.size()) == m_Path.m_iCount &&
                    (m_PathNodes.empty() ? m_Path.m_pFirst == nullptr
                                         : m_PathNodes.front() == m_Path.m_pFirst && m_PathNodes.back() == m_Path.m_pLast);
  // A change that leaves the count and both ends alone is noticed only if m_bPathNodesTaken was
  // cleared.
  if (!same) {
    FillPathNodes(m_Path, m_PathNodes);
    m_bPathNodesTaken = true;
  }
  return m_PathNodes;
}

// An index outside the path gives a default position, so callers needn't check for an empty path.
MapPos CAITactics_Army_Strategic1::NodePos(LONG index) const {
  const std::vector<WaypointNode*>& nodes = PathNodes();
  return index >= 0 && index < static_cast<LONG>(nodes.size()) ? PosOfNode(nodes[static_cast<std::size_t>(index)])
                                                                 : MapPos();
}

LONG CAITactics_Army_Strategic1::Settle(LONG index) const { return SettleAmong(PathNodes(), index); }

// Finds the first stopping node at or after the index and, if there is none up to the end, the
// nearest one before it. With ten nodes and stops at 2 and 6, index 4 gives 6; index 8 runs to 9,
// turns and also comes back to 6.
LONG CAITactics_Army_Strategic1::SettleAmong(const std::vector<WaypointNode*>& nodes, LONG index) {
  const LONG last = static_cast<LONG>(nodes.size()) - 1;
  if (last < 0) return 0;
  if (index > last) index = last;
  if (index < 0) index = 0;
  bool backward = false;
  while (!IsStoppingNode(nodes[static_cast<std::size_t>(index)])) {
    // Node 0 is the answer when no node stops, so the result isn't sure to be a stopping node.
    if (index == 0 && backward) return 0;
    if (!backward && index == last) backward = true;
    if (backward) {
      if (index == 0) return 0;
      --index;
    } else {
      ++index;
    }
  }
  return index;
}

// When off, the search passes no memo and each probe collects its enemies through ForBlocksNear.
bool CAITactics_Army_Strategic1::s_bProbeMemo = true;

// Weighs the allied power against the enemy blocks within reach of the position; a ratio equal to
// the threshold passes. The outcome is also left in m_Probe, which the next probe overwrites.
bool CAITactics_Army_Strategic1::ProbePower(const MapPos& pos, float threshold, SProbeMemo* memo) {
  ++m_dwProbes;
  CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
  float ratio = 0.0f;
  bool known = false;
  if (memo != nullptr) {
    if (!memo->bPlacesTaken && military != nullptr) {
      // Nothing moves during the search: each block's cell, world and
      // radius stay what its first distance found.
      for (_VElement* node = military->GetEnemyBlocks().head; node != nullptr; node = node->next) {
        CAIP_MilitaryEB* block = CAIP_MilitaryEB::OfListElement(node);
        // Enemies and Places run in parallel: index i means the same block in both, and
        // EnemyBlocksNear relies on it.
        memo->Enemies.push_back(block);
        memo->Places.emplace_back(*block);
      }
    }
    memo->bPlacesTaken = true;
    EnemyBlocksNear(*memo, pos, kProbeReach, memo->Scratch);
    // The same blocks in the same order give the same enemy force, and the allied power doesn't
    // change during the search, so the last ratio holds without another battle comparison.
    if (memo->bValid && memo->Scratch == memo->Blocks) {
      ratio = memo->fRatio;
      known = true;
    }
  }
  if (!known) {
    CAIEntityIdHeap enemies(m_pAIPlayer);
    if (memo != nullptr) {
      for (CAIP_MilitaryEB* block : memo->Scratch) block->AddMembersToHeap(enemies, kEnemyBlockFilter);
    } else if (military != nullptr) {
      military->ForBlocksNear(kRelationEnemy, enemies, pos, kProbeReach, kEnemyBlockFilter);
    }
    // Has to come before EnemyRecord, which sums up what is left in the heap.
    DiscountCounterUnits(enemies, m_nCounterUnits);
    const CAIMilitaryPower enemy = EnemyRecord(enemies);
    ratio = m_AlliedPower.BattleCompare(enemy, nullptr);
    if (memo != nullptr) {
      // The swap keeps this probe's blocks for the next comparison without copying; the old list
      // left in Scratch is cleared by the next EnemyBlocksNear.
      memo->Blocks.swap(memo->Scratch);
      memo->fRatio = ratio;
      memo->bValid = true;
    }
  }
  m_Probe.mpPos = pos;
  m_Probe.fThreshold = threshold;
  m_Probe.fRadius = kPowerReach;
  m_Probe.fRatio = ratio;
  m_fProbeRatio = ratio;
  return threshold <= ratio;
}

LONG CAITactics_Army_Strategic1::FindHoldNode(float threshold, float* outRatio, bool* outForward,
                                              bool* outReachedEnd) {
  return FindHoldNodeAmong(PathNodes(), threshold, outRatio, outForward, outReachedEnd);
}

// Searches forward from the army's node while the probes pass, and backward only if the very first
// one fails. After a pass it returns the first node that failed, or the last node with
// outReachedEnd set, so the caller has to step back from a failed node itself.
LONG CAITactics_Army_Strategic1::FindHoldNodeAmong(const std::vector<WaypointNode*>& nodes, float threshold,
                                                   float* outRatio, bool* outForward, bool* outReachedEnd) {
  const LONG last = static_cast<LONG>(nodes.size()) - 1;
  if (outReachedEnd != nullptr) *outReachedEnd = false;
  if (outForward != nullptr) *outForward = false;
  if (last < 0) return 0;
  auto stopping = [&](LONG i) { return IsStoppingNode(nodes[static_cast<std::size_t>(i)]); };
  SProbeMemo memoStore;
  SProbeMemo* memo = s_bProbeMemo ? &memoStore : nullptr;
  LONG cursor = SettleAmong(nodes, m_iArmyNode);
  bool passed = false;
  bool reachedEnd = false;
  for (;;) {
    if (!ProbePower(PosOfNode(nodes[static_cast<std::size_t>(cursor)]), threshold, memo)) break;
    passed = true;
    if (cursor == last) {
      reachedEnd = true;
      break;
    }
    // Moves on at least four nodes and then to the next stopping node. From 10 with stops at 12
    // and 15 it goes to 15, as 12 is only two steps away. The last node ends the walk even if it
    // isn't a stopping node.
    LONG steps = 0;
    do {
      if (cursor == last) break;
      ++cursor;
      ++steps;
    } while (steps < 4 || !stopping(cursor));
  }
  // Taken before the backward search, whose probes overwrite m_Probe. The ratio handed out is
  // therefore the forward search's last one too.
  m_ProbeShown = m_Probe;
  if (outRatio != nullptr) *outRatio = m_Probe.fRatio;
  if (outReachedEnd != nullptr) *outReachedEnd = reachedEnd;
  if (passed) {
    if (outForward != nullptr) *outForward = true;
    return cursor;
  }
  // Starts at the army's own node, not the settled one, which may lie ahead of it.
  cursor = m_iArmyNode < 0 ? 0 : (m_iArmyNode > last ? last : m_iArmyNode);
  for (;;) {
    LONG steps = 0;
    do {
      // The start of the path is accepted without a probe, so the search always ends.
      if (cursor == 0) return 0;
      --cursor;
      ++steps;
    } while (steps < 4 || !stopping(cursor));
    if (cursor == 0) return 0;
    if (ProbePower(PosOfNode(nodes[static_cast<std::size_t>(cursor)]), threshold, memo)) return cursor;
  }
}

// Gives the army its order for this think: home, a close guard, or a point on the path. Without a
// home base or a target nothing is changed.
void CAITactics_Army_Strategic1::StrategicMove(CAIP_Army& army) {
  CAIP_Base* home = GetHomeBase();
  CAIMassObject* target = GetTarget();
  if (home == nullptr || target == nullptr) return;
  const MapPos homePos = PosOf(home);
  const MapPos targetPos = PosOf(target);
  MapPos armyPos;
  army.GetMapPos(&armyPos);
  // 1. Retreat home.
  if (m_eStrategicState == kStateRetreat) {
    // Step 10 measures from this position once the retreat is over.
    m_LastMovePos = homePos;
    army.m_dwArmyFlags &= ~kArmyFlagAdvance;
    Hold(army);
    army.SetTarget(homePos);
    return;
  }
  // 2. A neutral base's guard close by.
  if (m_eTargetKind == kTargetNeutral) {
    auto* neutral = dynamic_cast<CAIP_BasePNeutral*>(target);
    SAIEntity* guard = neutral != nullptr ? AIFirstGuard(*neutral) : nullptr;
    // Within 10 of the guard the army goes straight for it, and the path and the hold node stay as
    // they were.
    if (guard != nullptr && guard->pEntity != nullptr && army.xmGetDistFromPos(guard->pEntity->mpPos) < 10.0f) {
      army.SetRecallAggression(false);
      army.m_dwArmyFlags |= kArmyFlagAdvance;
      army.SetHeldBack(false);
      army.SetAggression(4);
      army.SetTarget(guard->pEntity->mpPos);
      return;
    }
  }
  // 3. Path upkeep.
  LONG armyNode = m_Path.m_iCount > 0 ? CAIP_Map::NearestPathPointIndex(PathNodes(), armyPos, 3.0f) : 0;
  bool keep = m_Path.m_iCount > 0;
  if (keep) {
    // The path is kept only while it still starts at home, ends at the target and has the army on
    // it, each within 1. A new target or an army pushed aside therefore brings a new path.
    keep = CAIP_Military::MapPosDistanceHalf(NodePos(0), homePos) <= 1.0f &&
           CAIP_Military::MapPosDistanceHalf(NodePos(m_Path.m_iCount - 1), targetPos) <= 1.0f &&
           army.xmGetDistFromPos(NodePos(armyNode)) <= 1.0f;
  }
  if (!keep) {
    EmptyPath();
    CAIP_Map* map = AIGetMapPart(m_pAIPlayer);
    CAIE_Army* leader = army.GetLeader();
    SEntity* entity = leader != nullptr ? leader->GetEntity() : nullptr;
    if (map != nullptr && entity != nullptr) {
      WaypointList first;
      WaypointList second;
      first.Init(kPathCapacity);
      second.Init(kPathCapacity);
      // Two searches joined at the army's position: the part behind it gives the backward search
      // its nodes towards home, the part ahead leads to the target.
      map->FindPathForEntity(first, entity, homePos, armyPos, 0, 2, 0);
      map->FindPathForEntity(second, entity, armyPos, targetPos, 0, 2, 0);
      m_Path.InsertBefore(m_Path.m_iCount, first);
      // The count is read again here, so the second part goes behind the first.
      m_Path.InsertBefore(m_Path.m_iCount, second);
      PathChanged();
    }
    // The old index belonged to the emptied path.
    armyNode = m_Path.m_iCount > 0 ? CAIP_Map::NearestPathPointIndex(PathNodes(), armyPos, 3.0f) : 0;
  }
  if (m_Path.m_iCount <= 0) return;
  const LONG count = m_Path.m_iCount;
  // 4. The required ratio.
  CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
  if (military != nullptr && military->m_bAttackMode != 0) {
    // The ratio is what a probe must reach, so a lower number lets the army go further: 0.3 in
    // phase 2, 1.25 in phase 1, otherwise 0.5.
    m_fRequiredRatio = m_iArcadePhase == 2 ? 0.3f : (m_iArcadePhase == 1 ? 1.25f : 0.5f);
  } else {
    m_fRequiredRatio = CAIP_Military::PowerFactor(m_AlliedPower.m_fValue);
    if (m_eTargetKind == kTargetThreatened) m_fRequiredRatio = 0.9f;
    // Comes last, so a forced attack uses 0.75 even against a threatened target, which alone would
    // use 0.9.
    if (m_bForce != 0) m_fRequiredRatio = 0.75f;
  }
  // 5.-7. The hold node. The path stands from here on: its nodes are
  // taken by index once (nothing the search calls comes back here).
  const std::vector<WaypointNode*>& nodes = PathNodes();
  auto nodePos = [&](LONG index) {
    const bool inside = index >= 0 && static_cast<std::size_t>(index) < nodes.size();
    return PosOfNode(inside ? nodes[static_cast<std::size_t>(index)] : nullptr);
  };
  // Must be set before the search, which starts from it.
  m_iArmyNode = armyNode;
  m_fArmyRadius = army.xmGetRadius();
  m_fProbeRadius = m_fArmyRadius + kPowerReach;
  float ratio = 0.0f;
  bool forward = false;
  bool reachedEnd = false;
  LONG n = FindHoldNodeAmong(nodes, m_fRequiredRatio, &ratio, &forward, &reachedEnd);
  if (n < 0) n = 0;
  // Unless the end was reached, the army holds 30 nodes before the node found: 80 becomes 50, then
  // the next stopping node from there, and 20 becomes 0.
  if (!reachedEnd) n = SettleAmong(nodes, n <= 30 ? 0 : n - 30);
  m_iHoldNode = n;
  // With 100 nodes, hold node 90 counts as near the end and 89 doesn't. An army more than 30 nodes
  // behind its hold node counts as well.
  const bool nearEnd = n + 10 > count - 1 || armyNode < n - 30;
  // 8.-9. The destination and the stance.
  m_StrategicPos = nodePos(n);
  MapPos destination;
  if (!forward) {
    // When the army's own place fails, it goes home, even if the backward search found a node that
    // passes. The state makes the next call take the retreat branch at once, unless it is changed
    // in between.
    m_eStrategicState = kStateRetreat;
    army.m_dwArmyFlags &= ~kArmyFlagAdvance;
    Hold(army);
    destination = homePos;
  } else {
    destination = m_StrategicPos;
    army.SetRecallAggression(nearEnd && m_fPowerRatio < 1.75f);
    army.m_dwArmyFlags |= kArmyFlagAdvance;
    army.SetHeldBack(false);
    army.SetAggression(4);
  }
  // 10. Sent again only when it moved on far enough.
  if (!m_LastMovePos.IsOnGrid() || army.IsHeldBack() ||
      CAIP_Military::MapPosDistanceHalf(destination, m_LastMovePos) >= 15.0f) {
    // A destination that shifts by less than 15 isn't sent again, so the army isn't given a new
    // order at each small change. Hold sets the held-back mark, so the way home is sent
    // regardless.
    m_LastMovePos = destination;
    SendTo(army, destination);
  }
  // 11.-12. The measures of the display.
  const LONG ahead = armyNode + 10 < count - 1 ? armyNode + 10 : count - 1;
  // A straight line to the node ten further on, or to the last one: from node 95 of 100 it goes to
  // 99.
  m_fLookAheadLength = MapPos::CellDistance(nodePos(armyNode), nodePos(ahead));
  m_fPathEndDistance = army.xmGetDistFromPos(nodePos(count - 1));
  if (IsThreatStuck(n, count)) {
    m_bThreatStuck = 1;
    m_fHoldDistance = army.xmGetDistFromPos(nodePos(n));
  } else {
    m_bThreatStuck = 0;
    m_fHoldDistance = 999.0f;
  }
}

// True means that the guide has dealt with the army, false that it gave no order.
bool CAITactics_Army_Strategic1::TeamGuide(CAIP_Army& army) {
  CAIP_Team* team = AIGetTeam(m_pAIPlayer);
  if (team == nullptr) return false;
  if (team->m_bAttackSignal == 0 && team->m_bDefendSignal == 0) {
    if (team->m_nRole != 3) return false;
    CAIP_MilitaryEB* block = team->GetTeamBlock();
    // Still true without a block: the army keeps the order it had.
    if (block == nullptr) return true;
    army.m_dwArmyFlags |= kArmyFlagAdvance;
    MapPos aim;
    SAIEntity* attacked = block->GetAttackedUnit();
    if (attacked != nullptr && attacked->pEntity != nullptr) {
      Press(army, team->m_bSiege != 0);
      aim = attacked->pEntity->mpPos;
    } else {
      Hold(army);
      block->GetMapPos(&aim);
    }
    army.SetTarget(aim);
    return true;
  }
  MapPos armyPos;
  army.GetMapPos(&armyPos);
  const bool signal = team->m_SignalPos.IsValid();
  // Distances to enemies are measured from the signalled position if there is one, otherwise from
  // the army.
  const MapPos q = signal ? team->m_SignalPos : armyPos;
  const float r = army.xmGetRadius() + 30.0f;
  CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
  float d1 = 0.0f;
  CAIP_MilitaryEB* block = military != nullptr ? military->NearestEnemyBlockOnLand(q, &d1) : nullptr;
  float d2 = 0.0f;
  CAIP_BaseList* bases = AIGetBaseList(m_pAIPlayer);
  CAIP_BaseEnemy* base = bases != nullptr ? bases->GetNearestEnemyBase(q, &d2) : nullptr;
  // A defend signal drops enemies further away than the army's radius plus 30. With an attack
  // signal alone, the nearest ones count at any distance.
  if (team->m_bDefendSignal != 0) {
    if (block != nullptr && d1 > r) block = nullptr;
    if (base != nullptr && d2 > r) base = nullptr;
  }
  MapPos aim;
  // The base must be at least 10 nearer than the block: with the block at 50, a base at 40 is
  // taken, one at 45 isn't.
  if (base != nullptr && (block == nullptr || d2 + 10.0f <= d1))
    aim = PosOf(base);
  else if (block != nullptr)
    aim = PosOf(block);
  else if (team->m_bDefendSignal != 0)
    aim = q;
  else
    return false;
  CAIP_Map* map = AIGetMapPart(m_pAIPlayer);
  const bool sameLand = map == nullptr || map->GetLandAt(q) == map->GetLandAt(aim);
  // An aim on other land gets 999 in place of a distance, which keeps it out of the near case
  // below.
  const float distance = sameLand ? 0.5f * MapPos::CellDistance(q, aim) : 999.0f;
  army.SetTarget(aim);
  army.m_dwArmyFlags |= kArmyFlagAdvance;
  // With a signalled position, an aim close to it makes the army hold: for radius 8 that is up to
  // 28. In all other cases it presses on.
  if (signal && !(army.xmGetRadius() + 20.0f < distance))
    Hold(army);
  else
    Press(army, team->m_bSiege != 0);
  return true;
}
