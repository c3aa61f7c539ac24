// The army's think: it keeps the members together in their formations,
// refreshes the home and target positions, plans and re-plans the path,
// works out how far along the path it walks next, waits for stragglers,
// chases what its members fight, hands each formation its point and has
// the formations order their members. Also the army's debug label and
// drawing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIFormation.h"
#include "ai/army/AIMilitary.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/analysis/AIMapPart.h"
#include "ai/analysis/AIMilitaryBlock.h"
#include "ai/analysis/AIPowerPart.h"
#include "ai/analysis/AIThreatPath.h"
#include "ai/debug/AIDebugGfx.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/entities/AIUnitQueries.h"
#include "ai/objects/AIThink.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/XxxLog.h"
#include "gameserver/grid/WaypointList.h"
#include "gameserver/pathfinder/PathFinder.h"
#include "gameserver/pathfinder/PathRequest.h"
#include "gameserver/pathfinder/PlasmaPos.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"
#include "world/math/Vectors.h"

DWORD g_dwAIArmyMissingMaps = 0;
SAIArmyStepTimes* g_pAIArmyStepTimes = nullptr;

namespace {

// Adds the time of its scope to a field of the step times while they are
// summed.
class CStepTime {
 public:
  explicit CStepTime(double SAIArmyStepTimes::*field) : m_Field(field) {
    // The clock is read just when a sum is being kept; with the pointer null a scope costs one
    // test at each end.
    if (g_pAIArmyStepTimes != nullptr) m_Start = std::chrono::steady_clock::now();
  }
  ~CStepTime() {
    if (g_pAIArmyStepTimes != nullptr)
      g_pAIArmyStepTimes->*m_Field += std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Start).count();
  }
  CStepTime(const CStepTime&) = delete;
  CStepTime& operator=(const CStepTime&) = delete;

 private:
  double SAIArmyStepTimes::*m_Field;
  std::chrono::steady_clock::time_point m_Start;
};

// A wave query given back on every way out.
class CPlasmaScope {
 public:
  // The query may come back null, so users of Get test it before they start a wave.
  CPlasmaScope() : m_pQuery(CPlasmaPos::Init(__FILE__, __LINE__)) {}
  ~CPlasmaScope() { CPlasmaPos::Release(m_pQuery); }
  CPlasmaScope(const CPlasmaScope&) = delete;
  CPlasmaScope& operator=(const CPlasmaScope&) = delete;
  CPlasmaPos* Get() const { return m_pQuery; }

 private:
  CPlasmaPos* m_pQuery;
};

bool MapMissing(const MapPos& pos) { return pos.GetMapGrid() == nullptr; }

// The index of the first node nearest the position, every node sampled
// (half the cell distance on the same map, far on another).
LONG NearestNode(const std::vector<MapPos>& path, const MapPos& pos, LONG step) {
  // An empty path also gives 0, so the caller must rule that out before it uses the index.
  LONG best = 0;
  float bestDistance = 0.0f;
  bool any = false;
  // The step is raised to at least 1, since a step of 0 would never leave the loop.
  for (LONG i = 0; i < static_cast<LONG>(path.size()); i += std::max<LONG>(step, 1)) {
    const MapPos& node = path[static_cast<std::size_t>(i)];
    const float distance = node.eidMap.SameEntity(pos.eidMap) ? 0.5f * CellDistanceRaw(node.sp, pos.sp) : 1149.0f;
    // The strict comparison keeps the first of equal nodes: distances 3, 2, 2 give index 1. The
    // any flag lets the first node in whatever its distance, so a path wholly on another map gives
    // index 0.
    if (!any || distance < bestDistance) {
      any = true;
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

// The milliseconds from then to now on the AI clock, taken unsigned (a
// wrapped clock gives no negative wait), as a float.
float ElapsedMs(DWORD now, DWORD then) { return static_cast<float>(static_cast<DWORD>(now - then)); }

}  // namespace

// The speed class of the unit: its move speed x 33.333332, truncated.
LONG AISpeedClass(const SEntity* entity) {
  if (entity == nullptr || g_pCAMove == nullptr || entity->apData[ED_MOVE] == nullptr) return 0;
  // A speed of 0.1 gives 3.33 and so class 3. LookAhead averages these whole classes, not the raw
  // speeds.
  return static_cast<LONG>(g_pCAMove->GetSpeed(entity) * 33.333332f);
}

// The game server's own path request for the leader from its position to
// the goal, as map positions: the plain armies' planning when the player
// has no map part.
bool AIRequestGameServerPath(SEntity* leader, const MapPos& to, std::vector<MapPos>& out) {
  out.clear();
  if (leader == nullptr || g_pPathFinder == nullptr) return false;
  SMovePath path;
  Complexid target;
  target.AssignMapPos(to);
  g_pPathFinder->RequestPath(&path, leader, nullptr, target, 0.0f);
  // The request's outcome is judged by the nodes it left: a path without usable nodes counts as a
  // failure.
  AIPathFromWaypoints(path.path, out);
  return !out.empty();
}

void AIPathToWaypoints(const std::vector<MapPos>& path, WaypointList& out) {
  out.Init(static_cast<LONG>(kAIArmyPathLimit));
  for (const MapPos& node : path) out.AppendPos(node);
}

void AIPathFromWaypoints(const WaypointList& path, std::vector<MapPos>& out) {
  out.clear();
  for (const WaypointNode* node = path.m_pFirst; node != nullptr; node = node->next)
    if (WaypointList::IsUsable(node)) out.push_back(WaypointPos(node));
}

// ---- The think.

void CAIP_Army::Think() {
  m_Center.Refresh();
  // Decided afresh on each call, before the timer is asked, so a mark from an earlier think does
  // not outlive its cause.
  m_bRemove = 0;
  const bool removeEmpty = (m_dwArmyFlags2 & kAIArmy2RemoveEmpty) != 0;
  if (GetMemberCount() == 0 || GetLeader() == nullptr) {
    // An army that has members but no leader is not marked; it just does nothing until it has a
    // leader again.
    if (removeEmpty && GetMemberCount() == 0) m_bRemove = 1;
    return;
  }
  if (m_bRole == kAIArmyRoleHalted || m_Target.ucKind == 0) return;
  if (!m_ArmyTimer.Check()) return;
  const DWORD now = GetTime();
  // Regrouping.
  if ((m_dwArmyFlags2 & kAIArmy2NoRegroup) == 0 &&
      (m_dwMemberChanges != m_dwOrderedChanges || m_afProgress[kAIProgressWait] == 0.0f)) {
    // Reached when the membership differs from that at the last orders, or when the wait value is
    // 0. That value is zeroed further down once an army is done waiting, so an army still waiting
    // with unchanged members is not reshuffled on its march.
    CAIMeasureScope measure(eAIMeasureFormation);
    FormationUpkeep();
    MergeFormations();
  }
  // Has to run before the micro test, which reads m_fThreatDist, and before AssignFormationPoints,
  // which takes m_fThreatAngle as its facing.
  UpdateNearestThreat();
  // Combat micro.
  if ((m_dwArmyFlags2 & kAIArmy2NoMicro) == 0 && (m_fThreatDist < 18.0f || AnyAlert()) && m_CombatTimer.Check()) {
    CAIMeasureScope measure(eAIMeasureMicro);
    MicroMembers();
  }
  // Close combat.
  {
    CStepTime time(&SAIArmyStepTimes::dClose);
    // Sets the mode for the rest of the think: m_bClose skips the chase and later picks surround
    // points in place of the path's near point.
    CheckCloseCombat();
    if (m_bClose != 0) {
      SurroundPoints();
      UpdateTargetDistance();
    }
  }
  // Chasing what the members fight.
  if (m_bClose == 0 && (m_dwArmyFlags2 & kAIArmy2NoChase) == 0) {
    // Cleared on each pass, so the chase lasts just as long as some member is found attacking a
    // target with a record bound to this army's player.
    m_bChasing = 0;
    CAIE_Army* chaser = nullptr;
    SEntity* target = nullptr;
    if (MayEngage())
      for (_VElement* node = m_Elements.head; node != nullptr && chaser == nullptr; node = node->next) {
        CAIE_Army* member = MemberOf(node);
        SEntity* entity = member != nullptr ? member->GetEntity() : nullptr;
        SEntity* attacked = entity != nullptr ? CAAttack::GetTargetEntity(entity) : nullptr;
        if (attacked != nullptr && m_pAIPlayer != nullptr && m_pAIPlayer->GetBoundRecord(attacked) != nullptr) {
          chaser = member;
          target = attacked;
        }
      }
    if (chaser != nullptr) {
      m_bChasing = 1;
      // The fallback goal is the chaser's own position: when the wave search does not get to the
      // target, the formations gather at the member that fights it.
      MapPos goal = chaser->GetEntity()->mpPos;
      if (IsReachable(chaser->GetEntity()->mpPos, target)) goal = target->mpPos;
      for (CAIP_Formation* formation : m_Formations) {
        formation->InvalidateOrderCache();
        formation->SetTargetPos(goal);
        formation->IssueOrders();
      }
      // The think ends before m_dwOrderedWord and m_dwOrderedChanges are stamped, so chase orders
      // do not start a new wait; the time since the last path orders goes on counting.
      return;
    }
  }
  // Waiting for stragglers.
  BYTE waiting = 0;
  const bool engaging = m_pEngagedFormation != nullptr && m_pEngagedFormation->IsReadyToEngage(nullptr);
  if (!engaging && m_bCloseTarget == 0 && m_nFormation != kAIFormationDisabled) {
    // m_dwOrderedWord is the time at which the last full think gave its orders, so this is how
    // long the members have been walking on them.
    const float wait = ElapsedMs(now, m_dwOrderedWord);
    m_afProgress[kAIProgressWait] = wait;
    // Counts as a regroup from 99 percent of the gather limit on: with a limit of 10000 ms, from
    // 9900 ms.
    if (0.99f * static_cast<float>(GatherLimit(m_nFormation)) <= wait) m_dwLastRegroupTime = now;
    const float lagLimit = Spacing(m_nFormation, GetMemberCount());
    m_afProgress[kAIProgressLagLimit] = lagLimit;
    m_afProgress[kAIProgressWaitLimit] = kAIArmyWaitLimit;
    float lag = 0.0f;
    // Finds the member with the longest way left, at half the raw distance. The value is kept for
    // the progress display fields; the decision to wait rests on ArrivedTest.
    for (_VElement* node = m_Elements.head; node != nullptr; node = node->next)
      if (CAIE_Army* member = MemberOf(node))
        lag = std::max(lag, 0.5f * AIRemainingMoveDistance(member->GetEntity()));
    m_afProgress[kAIProgressLag] = lag;
    // Waiting needs earlier orders, the same membership as then and a wait below the limit. A unit
    // that joins or leaves, or a straggler that takes too long, therefore lets the army move on.
    if (m_dwOrderedChanges != 0 && m_dwMemberChanges == m_dwOrderedChanges && wait < kAIArmyWaitLimit) {
      m_bArrived = ArrivedTest(lagLimit) ? 1 : 0;
      if (m_bArrived == 0) waiting = 1;
    }
  }
  m_bOrdering = waiting;
  // The orders already given stay in force: neither the path nor the order stamps are touched
  // while the army waits.
  if (waiting != 0) return;
  // The path.
  m_afProgress[kAIProgressWait] = 0.0f;
  // Comes before the path step because it may change the target that PathStep refreshes and plans
  // to. It may also hand members over, hence the new count test that follows.
  JoinTargetArmy();
  if (GetMemberCount() != 0) {
    CAIMeasureScope measure(eAIMeasureGuide);
    CStepTime time(&SAIArmyStepTimes::dPath);
    // A failed step leaves without orders and without new stamps, so the next due think tries
    // again.
    if (!PathStep()) return;
  }
  // The formations' points.
  if (m_bClose != 0) {
    CStepTime time(&SAIArmyStepTimes::dClose);
    // A point that no formation has taken is passed over, and a formation without a point keeps
    // the target it had.
    for (const SAISurroundPoint& point : m_SurroundPoints)
      if (point.pFormation != nullptr) point.pFormation->SetTargetPos(point.mpPos);
    ChooseCloseTarget();
    ApplyCloseStance();
  } else {
    AssignFormationPoints(m_NearPoint);
  }
  for (std::size_t i = 0; i < m_Formations.size(); ++i) m_Formations[i]->IssueOrders();
  // These two stamps start the next wait: the think measures the walking time from the first and
  // detects joins and leaves by the second. They must follow IssueOrders, so that they stand for
  // orders really given.
  m_dwOrderedWord = now;
  m_dwOrderedChanges = m_dwMemberChanges;
  if (m_bEndReached != 0 && (m_dwArmyFlags2 & kAIArmy2RemoveAtEnd) != 0) m_bRemove = 1;
  if (removeEmpty && GetMemberCount() == 0) m_bRemove = 1;
}

bool CAIP_Army::IsReachable(const MapPos& from, const SEntity* target) const {
  if (target == nullptr) return false;
  CAIE_Army* leader = GetLeader();
  // Without a leader the wave spreads with move class 1.
  const BYTE moveClass = leader != nullptr ? GetMoveClass(leader) : 1;
  CPlasmaScope scope;
  CPlasmaPos* query = scope.Get();
  if (query == nullptr) return false;
  query->Start(static_cast<BYTE>(kAIChaseSteps), from, nullptr, nullptr, moveClass, 0, 0, kAIChaseRadius, 1, nullptr);
  MapPos cell;
  // Walks the cells in the order the wave yields them and stops at the first on the target's map
  // within a raw distance of 1. The target's own cell need not be reached; running out of cells
  // means unreachable.
  while (query->Next(&cell))
    if (cell.eidMap.SameEntity(target->mpPos.eidMap) && CellDistanceRaw(cell.sp, target->mpPos.sp) <= 1.0f) return true;
  return false;
}

bool CAIP_Army::ArrivedTest(float lagLimit) {
  DWORD arrived = 0;
  for (CAIP_Formation* formation : m_Formations) arrived += formation->CountArrived(0, lagLimit);
  const DWORD count = GetMemberCount();
  // A percentage: 9 arrived of 12 members give 75, which is compared with kAIArmyArrivedShare. An
  // army without members gets 0 instead of a division by zero.
  const float share = count != 0 ? static_cast<float>(arrived) / static_cast<float>(count) * 100.0f : 0.0f;
  m_afProgress[kAIProgressArrived] = share;
  return share >= kAIArmyArrivedShare;
}

void CAIP_Army::AssignFormationPoints(const MapPos& point) {
  SAIApproachTarget target;
  target.eidMap = point.eidMap;
  target.spCell = point.sp;
  target.fX = point.fp.x;
  target.fY = point.fp.y;
  target.fZ = point.fp.z;
  // The formations face the last known threat: UpdateNearestThreat leaves the angle as it was when
  // no enemy block is near.
  target.fFacing = m_fThreatAngle;
  SetApproach(target);
  const DWORD candidates = GetApproachCount();
  for (std::size_t i = 0; i < m_Formations.size(); ++i) {
    DWORD index = static_cast<DWORD>(i % kAIApproachCandidates);
    // Formations beyond the points found share point 0: with two points, the first two formations
    // get one each and the third gets point 0. With no points at all, index 0 is still the one
    // asked for.
    if (index >= candidates) index = 0;
    m_Formations[i]->SetTargetPos(GetApproachPoint(index));
  }
}

bool CAIP_Army::PathStep() {
  // A missing map is looked for once the positions are refreshed (a home
  // that follows the army has no position before its first refresh).
  auto missing = [this](const char* when) {
    const bool home = MapMissing(m_Home.mpPos);
    const bool target = MapMissing(m_Target.mpPos);
    if (!home && !target) return false;
    // Counts each think that finds a map gone, while the log line below is held to one per cause.
    ++g_dwAIArmyMissingMaps;
    // One line per army and cause.
    const BYTE cause = static_cast<BYTE>((home ? 1 : 0) | (target ? 2 : 0));
    if ((m_bMapLogged & cause) != cause) {
      m_bMapLogged |= cause;
      XxxLog("AI army %lu (%s): the map of its %s is missing %s its refresh; it stands",
             static_cast<unsigned long>(GetHandle().id), GetName(),
             home && target ? "home and target" : (home ? "home" : "target"), when);
    }
    return true;
  };
  RefreshTargets();
  if (missing("after")) return false;
  if (!m_Home.mpPos.IsOnGrid() || !m_Target.mpPos.IsOnGrid()) return false;
  // An army that plans no path of its own (neither a tactic army's path
  // bit nor the safe bit) walks straight at its target.
  if ((m_dwMoveFlags & (kAIMovePath | kAIMoveSafe)) == 0) {
    // Near and far point are the same here, so no path node, look-ahead or path margin plays a
    // part.
    m_NearPoint = m_Target.mpPos;
    m_FarPoint = m_Target.mpPos;
    return true;
  }
  if (GetLeader() == nullptr) return false;
  // May leave the present path as it is; the move points are worked out anew either way, because
  // the army has moved along it.
  PlanPath(m_Home.mpPos, m_Target.mpPos);
  ComputeMovePoints(&m_NearPoint, &m_FarPoint);
  return true;
}

// ---- Targets.

void CAIP_Army::RefreshTargets() {
  CAIMeasureScope measure(eAIMeasureTarget);
  for (SAIArmyRef* ref : {&m_Home, &m_Target}) {
    // Looked up from the handle on each refresh. When the object is gone, the cases that need it
    // leave mpPos alone, so the army goes on using the last position known.
    const CAIP* object = AIObjectOf(ref->hObject);
    switch (ref->ucKind) {
      case kAIRefEntity:
        if (object != nullptr) object->GetMapPos(&ref->mpPos);
        break;
      case kAIRefEntityAlt:
        if (object != nullptr) object->GetAltMapPos(&ref->mpPos);
        break;
      case kAIRefObject:
      case kAIRefObject6:
        if (object != nullptr) object->GetMapPos(&ref->mpPos);
        break;
      case kAIRefLead:
        // The leader's own position comes first; without a leader entity the army's position
        // stands in.
        if (CAIE_Army* leader = GetLeader(); leader != nullptr && leader->GetEntity() != nullptr)
          ref->mpPos = leader->GetEntity()->mpPos;
        else
          GetMapPos(&ref->mpPos);
        break;
      default:
        break;
    }
  }
}

void CAIP_Army::UpdateNearestThreat() {
  // The start value is also the limit: a block at kAIArmyFar or beyond is not taken as a threat.
  m_fThreatDist = kAIArmyFar;
  CAIP_Military* manager = GetManager();
  CAIP_MilitaryEB* nearest = nullptr;
  if (manager != nullptr)
    for (_VElement* node = manager->GetEnemyBlocks().head; node != nullptr; node = node->next) {
      CAIP_MilitaryEB* block = CAIP_MilitaryEB::OfListElement(node);
      // A block with a single member is ignored, so a lone enemy unit neither sets the distance
      // nor turns the facing.
      if (block == nullptr || block->GetMemberCount() < 2) continue;
      const float distance = xmGetDistFromAnother(*block);
      if (distance < m_fThreatDist) {
        m_fThreatDist = distance;
        nearest = block;
      }
    }
  if (nearest != nullptr) {
    nearest->GetMapPos(&m_ThreatPos);
    CellPos own;
    CellPos block;
    xmGetPos(&own);
    nearest->xmGetPos(&block);
    // Points from the army to the block, so the angle is the direction in which the enemy lies.
    const Vec2 towards{static_cast<float>(block.x - own.x), static_cast<float>(block.y - own.y)};
    m_fThreatAngle = Vec2Angle(&towards);
    m_bThreatKnown = 1;
  } else {
    // Position and flag are reset but m_fThreatAngle is kept, which gives later approaches a
    // facing even with no enemy about.
    m_ThreatPos = MapPos();
    m_bThreatKnown = 0;
  }
}

void CAIP_Army::JoinTargetArmy() {
  if (m_bRole != kAIArmyRoleSupply || m_Target.ucKind != kAIRefObject) return;
  CAIP* object = AIObjectOf(m_Target.hObject);
  auto* army = dynamic_cast<CAIP_Army*>(object);
  if (object == nullptr) {
    // The army it was joining is gone: it joins the army of the player's
    // base nearest to where it stands, and its path leads there now.
    const CAIP_BaseList* bases = AIGetBaseList(m_pAIPlayer);
    MapPos here;
    GetMapPos(&here);
    const CAIP_Base* base = bases != nullptr ? bases->GetNearestBase(here, nullptr) : nullptr;
    army = base != nullptr ? dynamic_cast<CAIP_Army*>(base->GetLobbyArmy()) : nullptr;
    // Without a base, without a lobby army or when that army is this one, the old target handle
    // stays and the search is repeated at the next call.
    if (army == nullptr || army == this) return;
    m_Target.hObject = army->GetHandle();
    // Makes the re-plan timer due at once, so the PathStep that follows in the same think can
    // already plan to the new army.
    m_ReplanTimer.m_dwLast = m_ReplanTimer.m_dwDelay = 0;
  }
  // The cast gives null for a target that lives but is no army; nothing is transferred then.
  if (army != nullptr && army != this) TransferNearUnits(army, 1);
}

void CAIP_Army::MicroMembers() {
  if (IsHeldBack()) return;
  // Cleared before the search, so a temple from an earlier pass does not linger when the flag
  // forbids temples or none is found.
  m_hHealTemple = CXxxObjectHandle();
  if ((m_dwArmyFlags2 & kAIArmy2NoHealTemple) == 0)
    if (CAIP_Military* manager = GetManager())
      if (CAIThink* temple = manager->NearestHealTemple(*this)) m_hHealTemple = temple->GetHandle();
  for (_VElement* node = m_Elements.head; node != nullptr; node = node->next)
    if (CAIE_Army* member = MemberOf(node))
      if (auto* mover = dynamic_cast<CAIE_Mover*>(member->m_pCompanion)) mover->m_Micro.MicroThink(this);
}

// ---- The path.

namespace {

// The movement layer the leader walks on (its path request's).
BYTE LeaderLayer(SEntity* entity) {
  CPathRequest request;
  request.SetFromEntity(entity);
  return request.layer;
}

// The leader flies (an air unit): it may take shortcuts over the ground,
// as long as they stay out of the enemy's reach.
bool FliesOverThreats(const CAIE_Army* leader) { return leader != nullptr && GetMoveClass(leader) == 2; }

}  // namespace

// Decides whether the path is kept, patched or planned anew, and leaves the result in m_Path. The
// end of the old path is compared with the goal first, then the timer is asked, then safe and
// plain armies part ways.
void CAIP_Army::PlanPath(const MapPos& from, const MapPos& to) {
  CAIE_Army* leader = GetLeader();
  SEntity* entity = leader != nullptr ? leader->GetEntity() : nullptr;
  if (entity == nullptr || entity->apData[ED_MOVE] == nullptr) return;
  MapPos lead;
  GetLeadMapPos(&lead);
  const float toGoal = CellDistanceRaw(lead.sp, to.sp);
  // The further the goal, the looser the match: at a distance of 24 the tolerance is 5, at 30 it
  // is 10 and from 50 on it is 20.
  const float tolerance = toGoal < 25.0f ? 5.0f : (toGoal < 50.0f ? 10.0f : 20.0f);
  m_fGoalTolerance = tolerance;
  bool keep = false;
  const bool safe = (m_dwMoveFlags & kAIMoveSafe) != 0;
  if (m_bHasPath != 0 && !m_Path.empty()) {
    // The goal may drift a little without a new plan: with tolerance 10, a path that ends 8 from
    // the goal is kept. One that ends further off makes the timer due at once.
    if (CellDistanceRaw(m_Path.back().sp, to.sp) <= tolerance)
      keep = true;
    else
      m_ReplanTimer.m_dwLast = m_ReplanTimer.m_dwDelay = 0;
  }
  // Safe armies, those whose last plan was a safe one and those in the safe tight formation skip
  // the timer. It thus holds back plain armies in the other formations; for safe ones the path's
  // age below sets the pace.
  if (m_nFormation == kAIFormationSafeTight || (safe && m_bSafePlanned == 0) || m_bSafePlanned != 0)
    m_ReplanTimer.m_dwLast = m_ReplanTimer.m_dwDelay = 0;
  if (!m_ReplanTimer.Check()) return;
  m_bHasPath = 1;
  m_PathStart = from;
  m_PathGoal = to;
  const DWORD now = GetTime();
  if (safe) {
    const bool quick = (m_dwMoveFlags & kAIMoveQuickReplan) != 0;
    const DWORD age = quick ? 3500 : (m_nFormation == kAIFormationTight || m_nFormation == kAIFormationSafeTight ? 7500 : 15000);
    // A quick army does nothing for 3.5 seconds after a plan, not even the check of the way ahead.
    if (quick && static_cast<DWORD>(now - m_dwLastPlanTime) < 3500) return;
    // Past its age a path survives just if its end was close enough to the goal at the last look.
    // A tight formation's path that fell short is planned anew after 7.5 seconds, a loose one's
    // after 15.
    if (static_cast<DWORD>(now - m_dwLastPlanTime) > age) keep = keep && m_bGoalReached != 0;
    if (keep) {
      // m_dwLastPlanTime is not renewed here, so a kept or patched path goes on ageing.
      KeepSafePath(lead, to);
    } else {
      PlanSafePath(from, to, quick ? kAIArmyQuickPathFlags : kAIArmySafePathFlags);
      m_bSafePlanned = 1;
      m_dwLastPlanTime = now;
    }
  } else {
    m_bSafePlanned = 0;
    PlanPlainPath(from, to);
    m_dwLastPlanTime = now;
  }
  // Stricter than the test for keeping: with tolerance 20 the path must end within 10 of the goal
  // to count as reaching it.
  m_bGoalReached = !m_Path.empty() && CellDistanceRaw(m_Path.back().sp, to.sp) <= 0.5f * tolerance ? 1 : 0;
}

bool CAIP_Army::KeepSafePath(const MapPos& lead, const MapPos& to) {
  CAIE_Army* leader = GetLeader();
  SEntity* entity = leader != nullptr ? leader->GetEntity() : nullptr;
  const CAIP_Power* power = AIGetPowerPart(m_pAIPlayer);
  // With no leader entity or no power part there is nothing to judge the path by, so it stands as
  // it is.
  if (entity == nullptr || power == nullptr) return true;
  WaypointList old;
  AIPathToWaypoints(m_Path, old);
  const LONG nearest = CAIP_Map::NearestPathPointIndex(old, lead, 1.0f);
  const BYTE layer = LeaderLayer(entity);
  // The check starts at the node nearest the lead, so danger on the stretch already walked does
  // not cause a detour.
  if (IsPathSafeAhead(*power, old, nearest, kAIArmySafeAhead, layer, false)) return true;
  // The way ahead is under fire: a new piece from the lead around it, to
  // where the old path is safe again.
  CAIP_Map* map = AIEnsureMapPart(m_pAIPlayer);
  WaypointList piece;
  piece.Init(old);
  if (map != nullptr)
    FindThreatAwarePath(*map, lead, &to, leader->GetRecord(), &piece, kAIArmySafePathFlags, &old, nearest,
                        kAIArmySafeAhead, nullptr);
  // Finds where the new piece meets the old path again; -1 when the piece is empty or its last
  // node cannot be used.
  const LONG end = piece.m_pLast != nullptr && WaypointList::IsUsable(piece.m_pLast)
                       ? old.IndexOf(WaypointPos(piece.m_pLast))
                       : -1;
  if (end >= 0) {
    // The joining node goes too, as the piece ends with it: if they meet at old node 12, nodes 0
    // to 12 are removed and the piece takes their place, so node 12 stands in the path once.
    old.RemoveRange(0, end + 1);
    old.InsertBefore(0, piece);
    AIPathFromWaypoints(old, m_Path);
  } else {
    // The piece did not lead back to the old path, so it becomes the whole path.
    AIPathFromWaypoints(piece, m_Path);
  }
  return false;
}

void CAIP_Army::PlanSafePath(const MapPos& from, const MapPos& to, DWORD flags) {
  CAIE_Army* leader = GetLeader();
  CAIP_Map* map = AIEnsureMapPart(m_pAIPlayer);
  WaypointList path;
  path.Init(static_cast<LONG>(kAIArmyPathLimit));
  if (leader != nullptr && map != nullptr)
    FindThreatAwarePath(*map, from, &to, leader->GetRecord(), &path, flags, nullptr, 0, 0, nullptr);
  // Also runs when there was no leader or map part: the path is then empty, and ComputeMovePoints
  // answers with the army's own position.
  AIPathFromWaypoints(path, m_Path);
}

void CAIP_Army::PlanPlainPath(const MapPos& from, const MapPos& to) {
  CAIE_Army* leader = GetLeader();
  CAIP_Map* map = AIEnsureMapPart(m_pAIPlayer);
  if (leader == nullptr) return;
  if (map == nullptr) {
    // This request starts at the leader's position, so from has no effect on this branch.
    AIRequestGameServerPath(leader->GetEntity(), to, m_Path);
    return;
  }
  WaypointList path;
  path.Init(static_cast<LONG>(kAIArmyPathLimit));
  map->FindPathForRecord(from, to, leader->GetRecord(), path, kAIArmyPlainPathFlags, 0);
  AIPathFromWaypoints(path, m_Path);
}

void CAIP_Army::SmoothArmyPath(LONG first, LONG last, DWORD flags) {
  CAIE_Army* leader = GetLeader();
  if (leader == nullptr || m_Path.size() < 2) return;
  WaypointList path;
  AIPathToWaypoints(m_Path, path);
  SmoothPathSafely(leader->GetRecord(), &path, kAIPathWalkMode, flags, first, last);
  AIPathFromWaypoints(path, m_Path);
}

float CAIP_Army::LookAhead() const {
  // Two clamped counts feed the table: with 4 members b is 10 and few is 4, giving 25 loose, 20
  // tight, 20 safe loose, 14 safe tight and 40 disabled. With 30 members b is 30 and loose gives
  // 75.
  const DWORD count = GetMemberCount();
  const float b = static_cast<float>(std::clamp<DWORD>(count, 10, 40));
  const float few = static_cast<float>(std::min<DWORD>(count, 10));
  float look = 0.0f;
  switch (m_nFormation) {
    case kAIFormationLoose: look = 2.5f * b; break;
    case kAIFormationTight: look = 2.0f * b; break;
    case kAIFormationSafeLoose: look = 1.5f * few + 14.0f; break;
    case kAIFormationSafeTight: look = 1.5f * few + 8.0f; break;
    case kAIFormationDisabled: look = std::max(1.5f * b, 40.0f); break;
    default: look = b; break;
  }
  LONG sum = 0;
  DWORD units = 0;
  for (_VElement* node = m_Elements.head; node != nullptr; node = node->next)
    if (CAIE_Army* member = MemberOf(node); member != nullptr && member->GetEntity() != nullptr) {
      // A member without a move attribute adds class 0 but is still counted, so it lowers the
      // average.
      sum += AISpeedClass(member->GetEntity());
      ++units;
    }
  const float speed = units != 0 ? static_cast<float>(sum) / static_cast<float>(units) : 0.0f;
  // Scaled by the average class and capped: 14 at class 3 gives 42, while 25 at class 3 would give
  // 75 and is cut to 50.
  look = std::min(look * speed, 50.0f);
  if (m_abHalt[1] != 0) look = 0.0f;
  return look;
}

bool CAIP_Army::ComputeMovePoints(MapPos* nearPoint, MapPos* farPoint) {
  if (GetLeader() == nullptr) return false;
  if (m_Path.empty()) {
    // With no path both points become the army's own position, so it is sent nowhere else.
    GetMapPos(nearPoint);
    *farPoint = *nearPoint;
    return nearPoint->IsOnGrid();
  }
  const float look = LookAhead();
  // Twice the radius is added to reach beyond the army's own extent. A halt zeroes the look but
  // not this part.
  const float ahead = look + 2.0f * xmGetRadius();
  MapPos own;
  GetMapPos(&own);
  // Taken before the smoothing, which needs the index as the start of its stretch.
  const LONG m = NearestNode(m_Path, own, 1);
  m_PathPos = m_Path[static_cast<std::size_t>(m)];
  if (ahead != 0.0f) {
    // Plain armies straighten the stretch ahead; safe ones only when the
    // leader flies, and then only through shortcuts out of reach.
    if ((m_dwMoveFlags & kAIMoveSafe) == 0)
      SmoothArmyPath(m, m + kAIArmySmoothNodes, kAIPathPlain);
    else if ((m_dwMoveFlags & kAIMoveQuickReplan) == 0 && FliesOverThreats(GetLeader()))
      SmoothArmyPath(m, m + kAIArmySmoothNodes, kAIArmySafePathFlags);
  }
  // Counted after the smoothing, which may have changed the number of nodes; an older count could
  // index past the end.
  const LONG count = static_cast<LONG>(m_Path.size());
  // The last node the army may be sent to: 100 nodes with a margin of 10 give 89, and a margin as
  // large as the path gives 0.
  const LONG far = static_cast<LONG>(m_dwPathMargin) >= count ? 0 : count - static_cast<LONG>(m_dwPathMargin) - 1;
  // The distance is cut to whole nodes and used as an index step: m 80 and ahead 20.7 give 100,
  // which is past 89, so the near point becomes node 89 and the end counts as reached.
  LONG nearIndex = m + static_cast<LONG>(ahead);
  if (nearIndex >= far) {
    nearIndex = far;
    // Set here and not cleared here; Think reads it to mark an army for removal at its path's end.
    m_bEndReached = 1;
  }
  nearIndex = std::max<LONG>(nearIndex, 0);
  *nearPoint = m_Path[static_cast<std::size_t>(nearIndex)];
  *farPoint = m_Path[static_cast<std::size_t>(std::max<LONG>(far, 0))];
  return nearPoint->IsOnGrid();
}

// ---- Debug.

void CAIP_Army::GetLabelText(char* buffer, std::size_t size) const {
  if (buffer == nullptr || size == 0) return;
  const int id = static_cast<int>(GetHandle().id);
  if (m_bRole == kAIArmyRoleSupply) {
    const auto* joined = dynamic_cast<const CAIP_Army*>(AIObjectOf(m_Target.hObject));
    std::snprintf(buffer, size, "%d Suplliing %s", id, joined != nullptr ? joined->GetName() : "");
  } else {
    std::snprintf(buffer, size, "%d %s", id, GetName());
  }
  if (m_bClose == 0) return;
  // The close combat text is written over the terminator of the first part. snprintf has cut that
  // part to fit, so a full buffer simply ends the label here.
  const std::size_t used = std::strlen(buffer);
  if (used + 1 >= size) return;
  if (m_CloseTargetPos.IsOnGrid())
    std::snprintf(buffer + used, size - used, "Siege!\nEnemy  Fig, %d Ran,%.1f Check%.1f",
                  static_cast<int>(m_bCloseTarget), static_cast<double>(m_fCloseRange),
                  static_cast<double>(m_fCloseTargetDist));
  else
    std::snprintf(buffer + used, size - used, "Siege!\nNoThreatening enemy");
}

void CAIP_Army::DebugDraw(CAIDebugGfx& gfx) const {
  // The path is drawn in any state, the surround points and the close target just during close
  // combat.
  for (const MapPos& node : m_Path) gfx.DrawCircle(node, 0.5f, 0xFF00FF00u, true);
  if (m_bClose == 0) return;
  for (const SAISurroundPoint& point : m_SurroundPoints) gfx.DrawCircle(point.mpPos, point.fRadius, 0xFF0000FFu, true);
  if (m_CloseTargetPos.IsOnGrid())
    gfx.DrawCircle(m_CloseTargetPos, 1.0f, m_bCloseTarget != 0 ? 0xFFFF0000u : 0xFFFFFFFFu, true);
}
