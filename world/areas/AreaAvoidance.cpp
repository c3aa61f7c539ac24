// The unit pushes: every nearby unit of a list pushes a moving record away,
// less the larger the gap between the two, turned by 45 degrees to pass a
// unit that blocks the way.
#include "world/areas/AreaEntityList.h"
#include "world/areas/WorldArea.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"

namespace {

constexpr DWORD kAvoidStandAsideFlag = 0x8000;
constexpr DWORD kAvoidPriorityFlag = 0x2000;
constexpr BYTE kAvoidWorldPlayer = 12;
constexpr LONG kAvoidEnemyRelation = 2;

// Turns d by 45 degrees to the side of v it lies on; counts the evade on
// that side when asked.
void AvoidTurn45(Vec2& d, const Vec2& v, AreaEntity& me, bool count) {
  const bool right = d.y * v.x < v.y * d.x;
  if (right) {
    d = {d.x - d.y, d.x + d.y};
    if (count) ++me.NumRightEvade;
  } else {
    d = {d.x + d.y, d.y - d.x};
    if (count) ++me.NumLeftEvade;
  }
}

void AvoidSetLength(Vec2& d, float l) {
  const float k = l / RoughBitSqrt(d.x * d.x + d.y * d.y);
  d.x *= k;
  d.y *= k;
}

// Whether the entity's weapon in use is a melee weapon (no weapon in use is
// none): a unit that stands aside asks only one that does not fight in melee
// to make room.
bool AvoidMeleeOrNone(const SEntity* entity) { return CAAttack::IsCurrentWeaponMelee(entity); }

// Queued commands of the entity's own: the queue less its commands of
// type 1 and its game-server commands.
DWORD AvoidOwnCommands(const SEntity* entity) {
  if (g_pACommand == nullptr || entity == nullptr) return 0;
  const DWORD all = g_pACommand->GetQueueLength(entity);
  const DWORD less = g_pACommand->CountOfType(entity, 1) + g_pACommand->CountGSCommands(entity);
  return all > less ? all - less : 0;
}

}  // namespace

// Compiled into the push walk: most walks are short, and a call for each
// stretch of far pairs cost more than the stretch.
__attribute__((always_inline)) inline int AreaEntityList::SkipFarPairs(const AreaEntity& me, int i, Vec2 p, float s,
                                                                       bool myBit13, bool myStandAside,
                                                                       BYTE myPlayer) const {
  // Nothing here changes anything: the list, the controllers and the
  // relation hook are only read.
  const AreaEntity* items = m_pItems.get();
  const CAMove* move = g_pCAMove;
  const float radius = me.Radius;
  const bool skip = s_bSkipFarPairs;
  for (; i >= 0; --i) {
    const AreaEntity& o = items[i];
    if (&o == &me || o.ucState == ePassiveMoving) continue;
    const bool oLocked = o.ucState == eIdleLocked || o.ucState == eIdleAttackLocked;
    // Most pairs are far apart. A pair that is not wide measures from the
    // record's own position with my collision radius and its collision
    // radius (its enemy radius against an enemy, unless locked): when both
    // give a gap over 1.0 (computed as the full push computes it, so the
    // answer is the same), only a wide pair can still push, and the pair is
    // skipped unless it may be wide. Its relation and formation are asked
    // only then.
    const float dx = p.x - o.Position[0];
    const float dy = p.y - o.Position[1];
    const float gap = RoughBitSqrt(dx * dx + dy * dy) - radius;
    const auto farWith = [gap, s](float r) {
      const float un = r - s;
      return un <= 0.0f || gap - un > 1.0f;
    };
    if (!skip || !farWith(o.Radius) || (!oLocked && !farWith(o.fEnemyRadius))) return i;
    const SEntity* theirs = o.pOwner;
    if (oLocked) return i;
    if (theirs == nullptr) {
      // An ownerless record is of player 0 and neither flagged nor anchored.
      if (myStandAside && myPlayer != 0 && g_pfnAreaRelation != nullptr &&
          g_pfnAreaRelation(myPlayer, 0) == kAvoidEnemyRelation)
        return i;
      continue;
    }
    if (!myBit13 && (theirs->dwFlagsExtra & kAvoidPriorityFlag) != 0) return i;
    if (move != nullptr && move->IsAnchored(theirs)) return i;
    if (myStandAside && theirs->Owner != myPlayer && g_pfnAreaRelation != nullptr &&
        g_pfnAreaRelation(myPlayer, theirs->Owner) == kAvoidEnemyRelation)
      return i;
  }
  return -1;
}

Vec2 AreaEntityList::SumUnitAvoidance(AreaEntity& me) {
  const SEntity* mine = me.pOwner;
  if (m_iCount == 0 || (g_pCAMove != nullptr && mine != nullptr && g_pCAMove->IsClearingSite(mine))) return {0, 0};
  const Vec2 p = {me.Position[0] + me.Speed[0], me.Position[1] + me.Speed[1]};
  const Vec2 v = {me.Speed[0], me.Speed[1]};
  const float s = me.fSpeedLimit;
  const BYTE myPlayer = mine != nullptr ? mine->Owner : 0;
  const bool acting = me.ucState == eAction;
  const bool passive = me.ucState == ePassiveMoving;
  const bool backing = me.ucState == eMovingBack;
  const bool half = me.Radius == 0.5f;
  const bool myBit13 = mine != nullptr && (mine->dwFlagsExtra & kAvoidPriorityFlag) != 0;
  const bool myStandAside = mine != nullptr && (mine->dwFlags2 & kAvoidStandAsideFlag) != 0;
  const bool near = me.fClosestApproach < me.Radius;
  Vec2 sum = {0, 0};
  for (int i = m_iCount - 1; i >= 0; --i) {
    // A record's push may have taken records out of the list: the walk goes
    // on from the last one left.
    if (i >= m_iCount) {
      i = m_iCount;
      continue;
    }
    // A half-size record that has stopped is pushed by none (nothing but a
    // push can change that).
    if (half && me.NumStopping != 0) break;
    i = SkipFarPairs(me, i, p, s, myBit13, myStandAside, myPlayer);
    if (i < 0) break;
    AreaEntity& o = m_pItems[i];
    const SEntity* theirs = o.pOwner;
    const bool oLocked = o.ucState == eIdleLocked || o.ucState == eIdleAttackLocked;
    const BYTE oPlayer = theirs != nullptr ? theirs->Owner : 0;
    const bool enemy = oPlayer != myPlayer && g_pfnAreaRelation != nullptr &&
                       g_pfnAreaRelation(myPlayer, oPlayer) == kAvoidEnemyRelation;
    const bool oBit13 = theirs != nullptr && (theirs->dwFlagsExtra & kAvoidPriorityFlag) != 0;
    const bool anchored = g_pCAMove != nullptr && theirs != nullptr && g_pCAMove->IsAnchored(theirs);
    // Sharing a formation is asked only where it decides the width or the
    // unit is close enough to push: the question is dear, most pairs are far.
    bool share = false;
    bool shareKnown = false;
    bool wide = (enemy && myStandAside) || anchored;
    if (!wide && (oLocked || (oBit13 && !myBit13))) {
      share = g_pCAMove != nullptr && g_pCAMove->CanShareFormation(mine, theirs);
      shareKnown = true;
      wide = !share;
    }
    const float ro = wide ? o.fLockedRadius : o.Radius;
    float u = ro - s;
    if (enemy && !oLocked) u = o.fEnemyRadius - s;
    if (u <= 0.0f) continue;
    const Vec2 q = wide && theirs != nullptr ? AArea::GetAreaPosition(theirs) : Vec2{o.Position[0], o.Position[1]};
    const float rm = wide ? me.fEnemyRadius : me.Radius;
    Vec2 d = {p.x - q.x, p.y - q.y};
    const float dist = RoughBitSqrt(d.x * d.x + d.y * d.y);
    float k = dist - rm - u;
    if (k > 1.0f) continue;
    if (!shareKnown) share = g_pCAMove != nullptr && g_pCAMove->CanShareFormation(mine, theirs);
    const bool same = v.x * o.Speed[0] + v.y * o.Speed[1] > 0.0f;
    const bool stopping = share && o.FormationStop != 0 && g_pCAMove != nullptr && theirs != nullptr &&
                          g_pCAMove->IsMoving(theirs);
    if (share && (stopping || !same) && g_pCAMove != nullptr && mine != nullptr &&
        g_pCAMove->FormationLeaderFlag(mine))
      continue;
    // Giving way: a standing unit may be asked to step aside instead.
    // (Whether the other has orders of its own is asked only of a unit that
    // could give way at all.)
    if (me.NumStopping < 3 && !backing && !passive && o.ucState != eIdleLocked &&
        !(myPlayer == kAvoidWorldPlayer || (oBit13 && !myBit13) || share || enemy || o.NumStopping == 0)) {
      bool decide = true;
      const bool ranged = myStandAside && !AvoidMeleeOrNone(theirs);
      if (o.ucState == eIdleAttackLocked) {
        decide = ranged;
      } else if (AvoidOwnCommands(theirs) != 0) {
        decide = ranged || (g_pCAMove != nullptr && theirs != nullptr && g_pCAMove->IsFollowWaiting(theirs));
      }
      if (decide) {
        if (k < -0.7f) o.MakeRoom(&me);
        continue;
      }
    }
    if (!wide && !(o.NumStopping != 0 && (o.afPush[0] != 0.0f || o.afPush[1] != 0.0f))) {
      const float oSpeed = o.fSpeedLimit != 0.0f ? o.fSpeedLimit : 0.01f;
      if (k < 0.0f) k = 0.0f;
      const float w = o.NumStopping == 0 && static_cast<BYTE>(o.NumLeftEvade + o.NumRightEvade) != 0 ? 2.0f : 1.0f;
      AvoidSetLength(d, s * w / (10.0f * k + 1.0f));
      if (o.ucState == eAction && !same && !passive && !(share && !stopping)) {
        const float k2 = (rm + u) * 0.4f + k;
        if (k2 > 1.0f) continue;
        AvoidTurn45(d, v, me, near);
      } else if (me.NumStopping == 0 && o.NumStopping == 0 && !passive) {
        const float m = s < oSpeed ? s : oSpeed;
        const float diff = s - oSpeed;
        if ((diff < 0.0f ? -diff : diff) > 0.3f * m && oSpeed < s) AvoidTurn45(d, v, me, false);
      } else if (acting && k < s) {
        if (!(o.NumStopping == 0 && !stopping)) {
          if (stopping) me.FormationStop = 1;
          AvoidTurn45(d, v, me, !share || stopping);
        }
      }
      sum.x += d.x;
      sum.y += d.y;
      continue;
    }
    // A fixed body: its push goes to the record's own push vector.
    if (k < 0.0f) k = 0.0f;
    AvoidSetLength(d, s / (10.0f * k + 1.0f));
    if (k < s) AvoidTurn45(d, v, me, !(d.x * v.x + d.y * v.y > 0.0f));
    me.afPush[0] += d.x;
    me.afPush[1] += d.y;
  }
  ++me.dwAvoidanceCalls;
  return sum;
}

Vec2 AreaEntityList::AirUnitAvoidance(AreaEntity& me) {
  if (me.ucState != ePassiveMoving) return {0, 0};
  Vec2 sum = {0, 0};
  for (int i = m_iCount - 1; i >= 0; --i) {
    if (i >= m_iCount) continue;
    AreaEntity& o = m_pItems[i];
    if (&o == &me) continue;  // my own term is zero
    const float dx = me.Position[0] - o.Position[0];
    const float dy = me.Position[1] - o.Position[1];
    const float dist = RoughBitSqrt(dx * dx + dy * dy);
    const float gap = dist - me.Radius - o.Radius;
    if (gap > 2.5f) continue;
    const float g = gap > 0.0f ? gap : 0.0f;
    const bool idleQueue = g_pACommand == nullptr || o.pOwner == nullptr || g_pACommand->GetQueueLength(o.pOwner) == 0;
    if (o.ucState != eIdleLocked && idleQueue && g < 1.0f) o.MakeRoom(&me);
    // A unit on my very spot gives no direction and adds nothing.
    if (dx == 0.0f && dy == 0.0f) continue;
    const float f = (2.5f - g) * me.fSpeedLimit * 0.012f / dist;
    sum.x += dx * f;
    sum.y += dy * f;
  }
  return sum;
}
