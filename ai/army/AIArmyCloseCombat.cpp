// The army's close combat: whether it fights the nearest enemy or keeps
// its order, the surround points from which its formations approach, the
// common close target and the stance that follows from it; and the upkeep
// of the formations: members too far from theirs leave it, free members
// join or found one, small formations merge.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "ai/analysis/AIPlaceSearch.h"
#include "ai/analysis/AITypeInfo.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIFormation.h"
#include "ai/army/AIMilitary.h"
#include "ai/debug/AIDebugGfx.h"
#include "ai/entities/AIEntityIdHeap.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "gameserver/pathfinder/PlasmaPos.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/Weapon.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"
#include "world/math/Vectors.h"

namespace {

// A wave query given back on every way out.
class CSurroundQuery {
 public:
  CSurroundQuery() : m_pQuery(CPlasmaPos::Init(__FILE__, __LINE__)) {}
  ~CSurroundQuery() { CPlasmaPos::Release(m_pQuery); }
  // Copying is deleted because two copies would release the same query twice.
  CSurroundQuery(const CSurroundQuery&) = delete;
  CSurroundQuery& operator=(const CSurroundQuery&) = delete;
  CPlasmaPos* Get() const { return m_pQuery; }

 private:
  CPlasmaPos* m_pQuery;
};

// The live unit of a handle; null.
SEntity* LiveUnit(const CAIEntityHandle& handle) {
  // A handle that no longer resolves and a record marked dead both give null, so callers need only
  // one test. The record's own entity pointer is passed on as it is and may be null too.
  SAIEntity* record = handle.Resolve();
  if (record == nullptr || AIRecordIsDead(record)) return nullptr;
  return record->pEntity;
}

// The plan of one surround search.
struct SSurroundPlan {
  MapPos mpCentre;
  Vec3 vCentre{0.0f, 0.0f, 0.0f};
  const SEntity* pEnemy = nullptr;
  float fEnemyDistance = kAIArmyFar;
  // The side vector: the direction to the enemy turned by a right angle.
  Vec3 vSide{0.0f, 0.0f, 0.0f};
  // The centre comes first, then the accepted cells in the order the query yields them.
  std::vector<MapPos> Points;
};

}  // namespace

// ---- Close combat.

CAIP_Formation* CAIP_Army::FindEngagedFormation() const {
  for (CAIP_Formation* formation : m_Formations)
    if (formation->IsReadyToEngage(nullptr)) return formation;
  return nullptr;
}

// Rebuilds the list of nearby units from the military manager's elements and finds the nearest of
// them. CheckCloseCombat asks for enemies; SurroundPointAccepted later reads the list to keep
// formations away from them.
void CAIP_Army::CollectNearEnemies(BYTE relation) {
  m_NearEnemies.Clear();
  // The remembered enemy is dropped here only when it is alive but too far off. A dead one may
  // keep its handle, since readers go through LiveUnit and get null for it.
  if (SEntity* near = LiveUnit(m_hNearEnemy); near != nullptr && xmGetDistFromPos(near->mpPos) > kAINearEnemyForget)
    m_hNearEnemy.Clear();
  // The distance starts over although the handle may survive. An enemy the scan does not find
  // again can still be the nearest one by handle while the distance stays at kAIArmyFar, so handle
  // and distance must be tested together.
  m_fNearEnemyDist = kAIArmyFar;
  CAIP_Military* manager = GetManager();
  if (manager == nullptr || m_pAIPlayer == nullptr) return;
  CAIP_TypeInfo* types = AIGetTypeInfoPart(m_pAIPlayer);
  const BYTE own = GetPlayerSlot();
  for (_VElement* node = manager->GetElements().head; node != nullptr; node = node->next) {
    CAIE* element = static_cast<CAIElementLink*>(node)->m_pElement;
    SEntity* entity = element != nullptr ? element->GetEntity() : nullptr;
    if (entity == nullptr || entity->DeadTime != 0 || types == nullptr) continue;
    const SAITypeInfo* info = types->GetTypeRecord(entity->pType, false);
    if (info == nullptr || info->ucTypeFlag1 == 0) continue;
    if (GetPlayerRelation(entity->Owner, own) != relation) continue;
    const float distance = xmGetDistFromAnother(*element);
    if (distance > kAINearEnemyRange) continue;
    m_NearEnemies.Add(element->GetRecord(), 0);
    // The strict comparison keeps the first of several units at the same distance.
    if (distance < m_fNearEnemyDist) {
      m_fNearEnemyDist = distance;
      m_hNearEnemy.SetFrom(element->GetRecord());
    }
  }
}

// Decides whether the army is in close combat. This needs both a formation ready to engage, looked
// for only while the recall flag is set, and a live enemy within range. Other close combat steps
// rely on m_pEngagedFormation and m_bClose as set here.
void CAIP_Army::CheckCloseCombat() {
  m_pEngagedFormation = (m_dwArmyFlags2 & kAIArmy2RecallAggression) != 0 ? FindEngagedFormation() : nullptr;
  if (m_pEngagedFormation == nullptr) {
    // A surround search that ends leaves no picture behind.
    if (m_bClose != 0 && m_pDebugDraw != nullptr) m_pDebugDraw->GetElement().Clear();
    m_bClose = 0;
    return;
  }
  if (m_pDebugDraw != nullptr) m_pDebugDraw->GetElement().Clear();
  CollectNearEnemies(kRelationEnemy);
  // The limit depends on the present state, so an army already close can leave that state at
  // another distance than the one at which it enters.
  const float range = m_bClose != 0 ? kAICloseRangeOn : kAICloseRange;
  // An enemy exactly at the limit still counts as close. The test for a live unit comes first
  // because the handle may outlast its unit.
  if (LiveUnit(m_hNearEnemy) != nullptr && !(m_fNearEnemyDist > range)) {
    m_bClose = 1;
    return;
  }
  // A formation is ready to engage but no enemy is near enough, so the stance goes back to the
  // default. The other ways out leave the stance as it is.
  SetAggression(kAIArmyDefaultAggression);
  SetHeldBack(false);
  m_bClose = 0;
}

void CAIP_Army::UpdateTargetDistance() {
  const SEntity* enemy = LiveUnit(m_hNearEnemy);
  if (enemy == nullptr) {
    // Without a live enemy the whole record is reset, flags included, so no old direction stays
    // behind.
    m_TargetDist = SAITargetDistance();
    return;
  }
  MapPos own;
  GetMapPos(&own);
  MapPos at = enemy->mpPos;
  // Both positions get their map's origin added before they are subtracted, because cells local to
  // two different maps cannot be compared. The stored position below stays local to the enemy's
  // map.
  own.AddMapOrigin();
  at.AddMapOrigin();
  const Vec2 towards{static_cast<float>(at.sp.x - own.sp.x), static_cast<float>(at.sp.y - own.sp.y)};
  m_TargetDist.dwFlags |= 1;
  m_TargetDist.fDirection = Vec2Angle(&towards);
  m_TargetDist.mpPos = enemy->mpPos;
}

// Picks the enemy nearest to any surround point, then decides whether it is close enough to
// attack. It works on the entries SurroundPoints left behind and follows their formation pointers,
// so those formations must still exist.
void CAIP_Army::ChooseCloseTarget() {
  m_fCloseTargetDist = kAINoCloseTarget;
  m_hCloseTarget.Clear();
  CAIP_Military* manager = GetManager();
  for (SAISurroundPoint& point : m_SurroundPoints) {
    point.fRadius = point.pFormation != nullptr ? point.pFormation->xmGetRadius() : 0.0f;
    if (manager == nullptr) continue;
    SAIEntity* found = nullptr;
    const float distance = manager->NearestEnemyDistance(point.mpPos, kAINearEnemyRange, point.fRadius, &found);
    if (distance < m_fCloseTargetDist) {
      m_fCloseTargetDist = distance;
      m_hCloseTarget.SetFrom(found);
    }
  }
  m_CloseTargetPos = MapPos();
  // The melee range holds unless the target has an attack part whose primary weapon is not a
  // moving melee one. It therefore also holds when there is no target.
  m_fCloseRange = kAICloseRangeMelee;
  if (const SEntity* target = LiveUnit(m_hCloseTarget)) {
    m_CloseTargetPos = target->mpPos;
    if (target->apData[ED_ATTACK] != nullptr)
      if (const CWeapon* weapon = CAAttack::GetPrimaryWeapon(target); weapon != nullptr && !weapon->IsMovingMelee())
        m_fCloseRange = kAICloseRangeRanged;
  }
  // Between the two limits the earlier answer stays, which keeps the army from switching back and
  // forth. With a range of 10, a distance above 11 clears the flag, one below 10 sets it, and 10.5
  // changes nothing.
  if (m_fCloseRange + 1.0f < m_fCloseTargetDist)
    m_bCloseTarget = 0;
  else if (m_fCloseTargetDist < m_fCloseRange)
    m_bCloseTarget = 1;
  // The engaged formation keeps its own target; the others are sent to the common one.
  if (m_bCloseTarget != 0)
    for (CAIP_Formation* formation : m_Formations)
      if (formation != m_pEngagedFormation) formation->SetTargetPos(m_CloseTargetPos);
}

// The handle is resolved anew at each call, so a target that died after it was chosen gives null.
const SEntity* CAIP_Army::GetAttackTargetEntity() const {
  if (m_bClose == 0 || m_bCloseTarget == 0) return nullptr;
  return LiveUnit(m_hCloseTarget);
}

// Turns the answer of ChooseCloseTarget into orders, so it has to run after it. Without a close
// target the army is held back at aggression 1.
void CAIP_Army::ApplyCloseStance() {
  if (m_bCloseTarget != 0) {
    SetHeldBack(false);
    SetAggression(kAIArmyDefaultAggression);
  } else {
    SetHeldBack(true);
    SetAggression(1);
  }
}

// ---- Surround points.

void CAIP_Army::SurroundPoints() {
  // Fills m_SurroundPoints with one entry per formation. The centre is the engaged formation's
  // position if that has a target, else a spot beside the path, else the army's position; the
  // other points are searched around it.
  CAIP_Formation* engaged = m_pEngagedFormation;
  const DWORD wanted = GetFormationCount();
  SSurroundPlan plan;
  // The centre.
  if (engaged != nullptr && engaged->GetTarget().kind != Complexid::KIND_NONE) {
    engaged->GetMapPos(&plan.mpCentre);
  } else if (!m_Path.empty() && m_pAIPlayer != nullptr) {
    MapPos from;
    if (engaged != nullptr)
      engaged->GetMapPos(&from);
    else
      GetMapPos(&from);
    LONG best = 0;
    float bestDistance = 0.0f;
    // Only every fourth node is measured, and the spot is sought from ten nodes further on, at
    // most from the last. In a path of 30 nodes, a nearest sample of 12 gives node 22, and one of
    // 24 gives node 29.
    for (LONG i = 0; i < static_cast<LONG>(m_Path.size()); i += 4) {
      const float distance = 0.5f * CellDistanceRaw(m_Path[static_cast<std::size_t>(i)].sp, from.sp);
      // The first sample is taken without comparison, because the starting distance of 0 would
      // refuse every other.
      if (i == 0 || distance < bestDistance) {
        best = i;
        bestDistance = distance;
      }
    }
    const LONG n = std::min<LONG>(best + 10, static_cast<LONG>(m_Path.size()) - 1);
    AIFindSideSpot(AIPlaceContextOf(*m_pAIPlayer), plan.mpCentre, m_Path.data(), static_cast<LONG>(m_Path.size()), n,
                   6.0f, 8.0f, 9.0f);
  } else {
    GetMapPos(&plan.mpCentre);
  }
  plan.vCentre = plan.mpCentre.sp.ToFloat();
  plan.pEnemy = LiveUnit(m_hNearEnemy);
  float ex = 0.0f, ey = 0.0f;
  if (plan.pEnemy != nullptr) {
    ex = static_cast<float>(plan.pEnemy->mpPos.sp.x - plan.mpCentre.sp.x);
    ey = static_cast<float>(plan.pEnemy->mpPos.sp.y - plan.mpCentre.sp.y);
    plan.fEnemyDistance = CellDistanceRaw(plan.pEnemy->mpPos.sp, plan.mpCentre.sp);
    plan.vSide = Vec3{ey, -ex, 0.0f};
  }
  // The centre goes in even when no formation wants a point, so the list is never empty and its
  // last point can fill up a short search. With four wanted and two found, entries 2 and 3 repeat
  // entry 1.
  plan.Points.push_back(plan.mpCentre);
  // The search around the centre.
  if (plan.Points.size() < wanted) {
    // The query is held for this block only and goes back however the search ends. If none is
    // given, the filling below supplies the missing points.
    CSurroundQuery scope;
    if (CPlasmaPos* query = scope.Get()) {
      query->Start(15, plan.mpCentre, nullptr, nullptr, 2, 0, 0, 30.0f, 0, nullptr);
      const SAIPlaceContext context =
          m_pAIPlayer != nullptr ? AIPlaceContextOf(*m_pAIPlayer) : SAIPlaceContext();
      MapPos q;
      while (plan.Points.size() < wanted && query->Next(&q)) {
        // The parity is tested with the map origin added, so the pattern does not depend on where
        // a map begins. Only cells with both coordinates even pass: (10, 4) does, (11, 4) does
        // not.
        MapPos absolute = q;
        absolute.AddMapOrigin();
        if ((absolute.sp.x & 1) != 0 || (absolute.sp.y & 1) != 0) continue;
        if (!SurroundPointAccepted(plan.mpCentre, plan.pEnemy, ex, ey, plan.Points, q)) continue;
        if (AIFreeRadius(context, q, 5.0f, 9) < 4.0f) continue;
        plan.Points.push_back(q);
      }
    }
  }
  while (plan.Points.size() < wanted) plan.Points.push_back(plan.Points.back());
  if (m_pDebugDraw != nullptr) m_pDebugDraw->DrawCircle(plan.mpCentre, 12.0f, 0xFF00FF00u, false);
  // The entries, rebuilt when the count changed.
  if (m_SurroundPoints.size() != wanted) m_SurroundPoints.assign(wanted, SAISurroundPoint());
  // The entries are cleared even when their number stayed the same, so no formation pointer from
  // an earlier call survives.
  for (SAISurroundPoint& point : m_SurroundPoints) point = SAISurroundPoint();
  for (DWORD i = 0; i < wanted; ++i) {
    m_SurroundPoints[i].mpPos = plan.Points[i];
    if (m_pDebugDraw != nullptr)
      m_pDebugDraw->DrawCircle(plan.Points[i], 2.0f, i == 1 ? 0xFFFF0000u : (i == 2 ? 0xFF0000FFu : 0xFF00FF00u),
                               false);
  }
  // Without formations there is no entry 0 to write to.
  if (wanted == 0) return;
  m_SurroundPoints[0].pFormation = engaged;
  // Entry 0 belongs to the engaged formation; without one the first formation in the list gets it.
  // For formations A, B and C with B engaged the order is B, A, C.
  DWORD next = engaged != nullptr ? 1 : 0;
  for (CAIP_Formation* formation : m_Formations) {
    if (formation == engaged || next >= wanted) continue;
    m_SurroundPoints[next++].pFormation = formation;
  }
  // An engaged formation that targets an entity gets that entity's position instead of the centre.
  // The other points stay where the search around the centre put them.
  if (engaged != nullptr && engaged->GetTarget().kind == Complexid::KIND_ENTITY)
    if (const SEntity* entity = engaged->GetTarget().GetEntity()) m_SurroundPoints[0].mpPos = entity->mpPos;
}

// Refuses a cell on the enemy's side, near a known enemy or near a point already taken. The list
// of near enemies must be current, and the taken points include the centre.
bool CAIP_Army::SurroundPointAccepted(const MapPos& centre, const SEntity* enemy, float ex, float ey,
                                      const std::vector<MapPos>& found, const MapPos& q) const {
  // The sign of the dot product tells the side. With the enemy 10 cells along x from the centre, a
  // cell at (4, 0) gives 40 and is refused, while (0, 8) gives 0 and (-5, 0) gives -50, and both
  // pass.
  const float qx = static_cast<float>(q.sp.x - centre.sp.x);
  const float qy = static_cast<float>(q.sp.y - centre.sp.y);
  // Not on the enemy's side of the line through the centre.
  if (enemy != nullptr && qx * ex + qy * ey > 0.0f) return false;
  // Distances count only on the same map, as cells are local to it. Enemies are held to a raw
  // distance of 15, while the points below are held to half the raw distance, so two points need a
  // raw distance of at least 8.
  for (const CAIEntityIdHeapEntry* entry = m_NearEnemies.Begin(); entry != nullptr;
       entry = CAIEntityIdHeap::Next(entry)) {
    const SEntity* near = LiveUnit(entry->m_Handle);
    if (near != nullptr && near->mpPos.eidMap.SameEntity(q.eidMap) && CellDistanceRaw(near->mpPos.sp, q.sp) <= 15.0f)
      return false;
  }
  for (const MapPos& point : found)
    if (point.eidMap.SameEntity(q.eidMap) && 0.5f * CellDistanceRaw(point.sp, q.sp) < 4.0f) return false;
  return true;
}

// ---- The formations' upkeep.

void CAIP_Army::FormationUpkeep() {
  // Strays leave first, so that the loop below can place them again in the same call. That loop
  // does not wait for the timer: free members are placed at every call.
  if (m_FormationTimer.Check())
    for (_VElement* node = m_Elements.head; node != nullptr; node = node->next) {
      CAIE_Army* member = MemberOf(node);
      if (member == nullptr || member->m_pFormation == nullptr) continue;
      if (member->m_pFormation->GetDistanceFromFirst(member) > kAIFormationLeaveDistance) member->LeaveFormation();
    }
  for (_VElement* node = m_Elements.head; node != nullptr; node = node->next) {
    CAIE_Army* member = MemberOf(node);
    if (member == nullptr || member->m_pFormation != nullptr) continue;
    CAIP_Formation* chosen = nullptr;
    // The first formation that accepts the member and is near enough wins, even if a later one is
    // nearer.
    for (CAIP_Formation* formation : m_Formations)
      if (formation->CanAccept(member) && formation->GetDistanceFromFirst(member) < kAIFormationJoinDistance) {
        chosen = formation;
        break;
      }
    // The new formation joins the list at once, so free members further along in this pass can be
    // taken into it.
    if (chosen == nullptr) chosen = NewFormation();
    if (chosen != nullptr) chosen->AddMember(member);
  }
}

CAIP_Formation* CAIP_Army::NewFormation() {
  auto* formation = AINew<CAIP_Formation>(m_pAIPlayer, m_pAIPlayer, this);
  char name[32];
  // The number is the list's size before the insertion: the first is "0. Formation". Once a
  // formation has been dropped, a number can occur twice.
  std::snprintf(name, sizeof name, "%d. Formation", static_cast<int>(m_Formations.size()));
  formation->SetName(name);
  m_Formations.push_back(formation);
  return formation;
}

void CAIP_Army::MergeFormations() {
  if (!m_MergeTimer.Check()) return;
  // A merged formation drops out of the list and the next one slides into its place, so the index
  // moves on only when nothing was merged.
  for (std::size_t i = 0; i < m_Formations.size();)
    if (!MergeFormation(m_Formations[i], kAIFormationMergeDistance)) ++i;
}

// Moves the members of a formation at most half full into the nearest other one, and returns true
// only when the formation was emptied and is gone. With a maximum of 20, ten members may still
// merge, eleven may not.
bool CAIP_Army::MergeFormation(CAIP_Formation* formation, float maxDistance) {
  if (formation == nullptr || 2 * formation->GetMemberCount() > CAIP_Formation::GetMaxMembers()) return false;
  // Formations ready to engage merge only with each other, as do those that are not.
  const bool engaged = formation->IsReadyToEngage(nullptr);
  const CellPos centre = formation->GetCentre();
  CAIP_Formation* best = nullptr;
  float bestDistance = std::min(maxDistance, kAIArmyFar);
  for (CAIP_Formation* other : m_Formations) {
    if (other == formation || other->IsReadyToEngage(nullptr) != engaged) continue;
    const float distance = CellDistanceRaw(other->GetCentre(), centre);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = other;
    }
  }
  if (best == nullptr) return false;
  while (CAIE_Army* first = formation->GetFirstMember()) {
    // When the other formation is full, the members already moved stay there. The rest keep their
    // formation, so the answer is false and the caller steps past it.
    if (!best->CanAccept(first)) return false;
    // This is read before the move, because after the last one the formation must not be touched
    // any more.
    const bool last = formation->GetMemberCount() == 1;
    // The last member's move empties the formation, which its army drops.
    best->AddMember(first);
    if (last) return true;
  }
  // Only a formation that had no member to begin with gets here.
  return false;
}
