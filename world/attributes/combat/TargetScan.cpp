// The targeting thinker's pass: whether the entity, idle or walking, starts
// fighting on its own, the search of each weapon and the scan of the
// targeting cache's candidates.
#include <cmath>

#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/combat/Damage.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/combat/TargetScan.h"
#include "world/attributes/combat/TargetScoring.h"
#include "world/attributes/combat/TargetingCache.h"
#include "world/attributes/combat/Weapon.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/EntityVisibility.h"
#include "world/math/Vectors.h"
#include "world/shapes/EntityDistance.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

bool g_bAutoTargeting = true;
CXxxCycleTimer g_TargetScanTimer;
CXxxCycleTimer g_TargetSearchTimer;
PFN_TargetingKindWord g_pfnTargetingKindWord = nullptr;

namespace {

// Times a stretch of the pass into the timer until it goes out of scope.
class CTargetScanTimed {
 public:
  explicit CTargetScanTimed(CXxxCycleTimer& timer) : m_Timer(timer) { m_Timer.Start(); }
  ~CTargetScanTimed() { m_Timer.Stop(); }
  CTargetScanTimed(const CTargetScanTimed&) = delete;
  CTargetScanTimed& operator=(const CTargetScanTimed&) = delete;

 private:
  CXxxCycleTimer& m_Timer;
};

// The dwFlags2 bit that keeps an entity out of automatic targeting.
constexpr DWORD kTargetScanNoTargeting = 0x8000;
// The words of the orders the thinker gives: the move back to the saved
// position (move type 2, flags 65), the pause and the attack (1 and 72).
constexpr BYTE kTargetScanMoveType = 2;
constexpr DWORD kTargetScanMoveFlags = 65;
constexpr BYTE kTargetScanOrderParam = 1;
constexpr DWORD kTargetScanOrderFlags = 72;
// The sleep while targeting is not possible.
constexpr DWORD kTargetScanBusySleep = 30;
// The owner of the world's animals, which search near and only for a while
// after a hit.
constexpr BYTE kTargetScanAnimalOwner = 13;
constexpr DWORD kTargetScanAnimalMemory = 2500;
// No candidate left in a list.
constexpr float kTargetScanExhausted = 99999.0f;

// Accepts null, so callers can pass the result of an id's Resolve straight in.
bool TargetScanAlive(const SEntity* entity) { return entity != nullptr && entity->DeadTime == 0; }

// Without a server the time is 0, so an animal with a recorded hit can't pass the calm test in
// ScanCandidates and keeps its wider search.
DWORD TargetScanGameTime() { return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iGameTime) : 0u; }

bool TargetScanAnchored(const SEntity* entity) { return g_pCAMove != nullptr && g_pCAMove->IsAnchored(entity); }

bool TargetScanHasTrigger(const SEntity* entity) {
  return g_pCAOnTrigger != nullptr && g_pCAOnTrigger->FindEntityTrigger(entity, kTargetScanTriggerType) != nullptr;
}

// Garrisoned and not allowed to shoot from the host.
bool TargetScanShutIn(const SEntity* entity) { return IsGarrisonedEntity(entity) && !CanShootFromHost(entity); }

// Another living entity presses on the entity with a current weapon of the
// shared kind (a healer already serves it).
bool TargetScanServedByOther(const SEntity* entity, const SEntity* self) {
  // The nodes hold ids, so an entry whose entity is gone resolves to null and is passed over. The
  // asking entity is left out as well, because its own claim must not keep it from its target.
  for (const CEntityListNode* node = entity->ListB.GetHead(); node != nullptr; node = CEntityList::NextOf(node)) {
    SEntity* other = node->m_Id.Resolve();
    if (other == nullptr || other == self || other->DeadTime != 0) continue;
    const CWeapon* weapon = CAAttack::GetCurrentWeapon(other);
    if (weapon != nullptr && (weapon->m_dwFlags & kWeaponSharedTarget) != 0) return true;
  }
  return false;
}

// The angle from the entity's position to the candidate, relative to its
// facing, in (-180, 180], lies within the weapon's turn limit.
bool TargetScanInTurnLimit(const SEntity* entity, const SEntity* candidate, const CWeapon* weapon) {
  const Vec2 v{candidate->fpPos.x - entity->fpPos.x, candidate->fpPos.y - entity->fpPos.y};
  // Both angles are within one turn, but their difference may not be, hence the wrap below. Facing
  // 350 with the candidate at 10 gives -340, which wraps to 20; without the wrap a limit of 45
  // would refuse it.
  float angle = Vec2Angle(&v) - entity->Dir;
  while (angle > 180.0f) angle -= 360.0f;
  while (angle <= -180.0f) angle += 360.0f;
  // The comparison is strict, so a turn limit of 0 admits no candidate, not even one straight
  // ahead.
  return std::fabs(angle) < weapon->m_fTurnLimit;
}

// The candidates of one list, or of the friend and the enemy list merged
// by distance (the enemy first on ties).
class CTargetScanWalk {
 public:
  // The read position lives in the lists, so they are rewound before anything is pulled. Two walks
  // over the same list at the same time would disturb each other.
  CTargetScanWalk(const SEntity* origin, CTargetingList* first, CTargetingList* second)
      : m_pOrigin(origin), m_pFirst(first), m_pSecond(second) {
    if (m_pFirst != nullptr) m_pFirst->Rewind();
    if (m_pSecond != nullptr) m_pSecond->Rewind();
    if (m_pSecond != nullptr) {
      // Only the merged walk reads ahead, since it needs both heads for its first comparison. A
      // single list is read on demand in Next.
      Pull(m_pFirst, &m_pFirstHead, &m_fFirstDistance);
      Pull(m_pSecond, &m_pSecondHead, &m_fSecondDistance);
    }
  }
  // The next candidate and its distance; false at the end.
  bool Next(SEntity** out, float* distance) {
    // With a single list the candidates come in the list's own order, and the distance is measured
    // only when one is handed out.
    if (m_pSecond == nullptr) {
      SEntity* next = m_pFirst != nullptr ? m_pFirst->NextLivingEntity() : nullptr;
      if (next == nullptr) return false;
      *out = next;
      *distance = EntityOutlineDistanceHalf(m_pOrigin, next, true);
      return true;
    }
    // The end is told by the two empty heads, not by the distances. While one list still has
    // entries, the other's exhausted distance of 99999 makes it lose the comparison below. Just
    // the heads are compared, so the merged order is by distance only as far as each list is
    // sorted that way.
    if (m_pFirstHead == nullptr && m_pSecondHead == nullptr) return false;
    // The second list is the enemy list: it wins ties.
    if (m_fSecondDistance <= m_fFirstDistance) {
      *out = m_pSecondHead;
      *distance = m_fSecondDistance;
      Pull(m_pSecond, &m_pSecondHead, &m_fSecondDistance);
    } else {
      *out = m_pFirstHead;
      *distance = m_fFirstDistance;
      Pull(m_pFirst, &m_pFirstHead, &m_fFirstDistance);
    }
    return true;
  }

 private:
  // Keeps head and distance in step: a null head always comes with the exhausted distance, on
  // which the comparison in Next relies.
  void Pull(CTargetingList* list, SEntity** head, float* distance) {
    *head = list != nullptr ? list->NextLivingEntity() : nullptr;
    *distance = *head != nullptr ? EntityOutlineDistanceHalf(m_pOrigin, *head, true) : kTargetScanExhausted;
  }

  // Distances are measured from here. For a garrisoned entity the scan passes its host instead of
  // the entity itself.
  const SEntity* m_pOrigin;
  CTargetingList* m_pFirst;
  CTargetingList* m_pSecond;
  SEntity* m_pFirstHead = nullptr;
  SEntity* m_pSecondHead = nullptr;
  float m_fFirstDistance = kTargetScanExhausted;
  float m_fSecondDistance = kTargetScanExhausted;
};

}  // namespace

// A missing look-up and a null entity both answer 0, which differs from the merge kind, so such
// entities scan a single list unless they carry the trigger.
DWORD TargetingKindWord(const SEntity* entity) {
  return g_pfnTargetingKindWord != nullptr && entity != nullptr ? g_pfnTargetingKindWord(entity->pType) : 0u;
}

// One pass: leave early if the entity can't or mustn't look for a fight, ask the weapons for a
// target, then issue the orders or drop the old attack. The way out is either SetIdle, for a dead
// entity or one without an attack part, or a Sleep that sets when the next pass comes.
void CTargetingThinker::Think() {
  SEntity* e = m_pEntity;
  if (e == nullptr || e->DeadTime != 0) {
    SetIdle();
    return;
  }
  CAttackPart* part = CAAttack::GetAttackPart(e);
  if (part == nullptr) {
    SetIdle();
    return;
  }
  // Any one of these is enough to put the search off: the flag bit, an unfinished building, the
  // hold word, a pause, an engagement already running or a construction target.
  const bool busy = (e->dwFlags2 & kTargetScanNoTargeting) != 0 ||
                    (g_pCAOnBuild != nullptr && !g_pCAOnBuild->IsBuilt(e)) || part->m_adwWords[kAttackHoldWord] != 0 ||
                    e->PauseCount != 0 || part->m_ucEngaged != 0 ||
                    (g_pCABuild != nullptr && g_pCABuild->GetTargetEntity(e) != nullptr);
  if (busy || TargetScanShutIn(e)) {
    Sleep(kTargetScanBusySleep);
    return;
  }
  // An entity without a command goes on to the search, as does one that is moving, patrolling or
  // in formation. Any other command is left undisturbed and the pass is tried again later.
  if (const CmdBase* command = g_pACommand != nullptr ? g_pACommand->GetCurrentCommand(e) : nullptr) {
    const BYTE type = command->GetType();
    if (type != eCmdFormation && type != eCmdMove && type != eCmdPatrol) {
      Sleep(kTargetScanBusySleep);
      return;
    }
  }
  // Stamped after the early exits, so it tells the frame of the last pass that really reached the
  // weapons.
  m_dwLastTargetingFrame = g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iServerFrame) : 0u;
  CWeapon* chosen = nullptr;
  SEntity* target = nullptr;
  // The first weapon whose target is already in range ends the loop. Until then the first weapon
  // with a living target is remembered. If weapon 0 finds one out of range and weapon 1 one in
  // range, weapon 1 is chosen; if neither is in range, it is weapon 0.
  for (CWeapon* weapon : part->m_apWeapons) {
    if (weapon == nullptr || weapon->m_ucAutoUse == 0) continue;
    Complexid found;
    Complexid second;
    if (g_pCAAttack != nullptr) g_pCAAttack->m_bSearching = true;
    SearchWeaponTarget(weapon, e, part->m_ucFireSetting, &found, &second);
    if (g_pCAAttack != nullptr) g_pCAAttack->m_bSearching = false;
    // The search may leave the id empty or hold something that no longer resolves. Both become
    // null here and the weapon is skipped.
    SEntity* t = found.kind == Complexid::KIND_ENTITY ? found.eid.Resolve() : nullptr;
    if (!TargetScanAlive(t)) continue;
    if (weapon->IsTargetInRange(t)) {
      chosen = weapon;
      target = t;
      break;
    }
    if (chosen == nullptr) {
      chosen = weapon;
      target = t;
    }
  }
  // A garrisoned target counts as none: control falls through to the end, where an attack still
  // running is stopped.
  if (chosen != nullptr && !IsGarrisonedEntity(target)) {
    const float d = EntityOutlineDistanceHalf(e, target, true);
    // The target is out of range and the entity can't walk to it, so no order is given. Commands
    // already queued stay as they are on this path.
    if (d >= chosen->GetEffectiveRange() && (e->apData[ED_MOVE] == nullptr || TargetScanAnchored(e))) {
      Sleep(m_dwInterval);
      return;
    }
    // Must come before the count of order commands below, which decides on the move back and
    // should see just what remains.
    if (g_pACommand != nullptr) g_pACommand->RemoveGSCommands(e);
    if (CommandContainer* container = GetRunningCommandContainer()) {
      MapPos saved;
      if (g_pCAMove != nullptr) g_pCAMove->GetSavedMapPos(&saved, e);
      // The move back is issued only to an entity that has no order commands left, stands outside
      // a garrison, can move and has a valid saved position. It goes out ahead of the pause and
      // the attack.
      if (g_pACommand != nullptr && g_pACommand->CountOrderCommands(e) == 0 && !IsGarrisonedEntity(e) &&
          e->apData[ED_MOVE] != nullptr && saved.IsValid()) {
        Complexid back;
        back.AssignMapPos(saved);
        container->IssueMove(CommandContainer::Alone(e), e->Owner, back, kTargetScanMoveType, kTargetScanMoveFlags, 0, 0.0f,
                             0.0f);
      }
      container->IssuePause(CommandContainer::Alone(e), e->Owner, kTargetScanOrderParam, kTargetScanOrderFlags);
      Complexid aim;
      aim.AssignEntity(target);
      // A weapon without a shell is sent as id 0.
      const DWORD weaponId = chosen->m_pShell != nullptr ? chosen->m_pShell->dwUniqueId : 0u;
      container->IssueAttack(CommandContainer::Alone(e), e->Owner, kTargetScanOrderParam, kTargetScanOrderFlags, aim, weaponId);
    }
    Sleep(m_dwInterval);
    return;
  }
  // Reached when no weapon found a usable target. A target kept from an earlier pass is given up
  // here, so the entity doesn't go on fighting something the search no longer picks.
  if (CAAttack::GetTargetEntity(e) != nullptr) CAAttack::StopAttack(e);
  Sleep(m_dwInterval);
}

// Finds the target in up to three stages: the scan of the cached candidates, the walking search if
// the scan asked for it, and last the entity that hit this one most recently. The answer is left
// in out; an empty id means no target.
void CTargetingThinker::SearchWeaponTarget(CWeapon* weapon, SEntity* entity, BYTE mode, Complexid* out,
                                           Complexid* second) {
  // Returns before out is cleared, so the caller must pass in an empty id, as Think does.
  if (!g_bAutoTargeting) return;
  out->Clear();
  if (!weapon->CanFire() && !weapon->IsFriendly()) return;
  // A switchable weapon takes part only while it is switched on; others aren't affected by the
  // second flag.
  if ((weapon->m_dwFlags & kAttackWeaponSwitchable) != 0 && (weapon->m_dwFlags & kAttackWeaponSwitchedOn) == 0) return;
  CAttackPart* part = CAAttack::GetAttackPart(entity);
  if (part != nullptr) part->m_dwCandidateCount = 0;
  // The weapon's own pressure on its shot target does not count while the
  // candidates are weighed.
  SEntity* pressed = weapon->GetShotTargetEntity();
  // A dead shot target is neither detached nor offered to the scan as the current target.
  if (pressed != nullptr && pressed->DeadTime != 0) pressed = nullptr;
  if (pressed != nullptr) weapon->m_Link.Detach();
  STargetScanResult result;
  // The link must be back in place even if the scan throws, so both ways out attach it again. It
  // is also restored before the walking search, which therefore runs with the pressure counted.
  try {
    ScanCandidates(weapon, entity, mode, out, &result, second, pressed);
  } catch (...) {
    if (pressed != nullptr && pressed->Id.Resolve() == pressed) weapon->m_Link.Attach(pressed);
    throw;
  }
  if (pressed != nullptr && pressed->Id.Resolve() == pressed) weapon->m_Link.Attach(pressed);
  // When this word is not 0, neither the scanned candidate nor the last attacker is used as a
  // substitute, and out stays as the searches left it.
  const DWORD keep = part != nullptr ? part->m_adwWords[kAttackKeepResultWord] : 0u;
  if (!TargetScanHasTrigger(entity) && (result.dwFlags & kTargetScanWalk) != 0) {
    // Saved because the walking search starts with an empty out. If it finds nothing, the scan's
    // pick can still be restored below.
    const Complexid scanned = *out;
    out->Clear();
    second->Clear();
    SAutoTargetSearch search;
    search.pWeapon = weapon;
    search.pAttacker = entity;
    search.ucMode = weapon->GetAutoTargetMode();
    search.pRecord = nullptr;
    {
      CTargetScanTimed timed(g_TargetSearchTimer);
      FindAutoTarget(entity, pressed, out, search);
    }
    SEntity* fallback = scanned.kind == Complexid::KIND_ENTITY ? scanned.eid.Resolve() : nullptr;
    if (keep == 0 && !out->IsValid() && fallback != nullptr && weapon->CanInfluenceEntity(fallback)) *out = scanned;
  }
  if (keep != 0) return;
  if (out->kind == Complexid::KIND_ENTITY && out->eid.Resolve() != nullptr) return;
  SEntity* attacker = part != nullptr ? part->m_LastAttackerId.Resolve() : nullptr;
  // The mode tested is the caller's, since ScanCandidates changes just its own copy. An anchored
  // entity with setting 2 is scanned as mode 1, yet may still answer its attacker here.
  if (TargetScanAlive(attacker) && mode > 1 && weapon->CanInfluenceEntity(attacker)) out->AssignEntity(attacker);
}

// Settles the mode first, then tries to keep the current target, then sets the radius and picks
// the lists, and finally walks the candidates. The result is the current target, the first
// candidate (trigger) or the best score. For a moving melee weapon it can also be a request for
// the walking search, passed back in the result's flags.
void CTargetingThinker::ScanCandidates(CWeapon* weapon, SEntity* entity, BYTE mode, Complexid* out,
                                       STargetScanResult* result, Complexid* second, SEntity* current) {
  if (TargetScanShutIn(entity)) return;
  const bool trigger = TargetScanHasTrigger(entity);
  const bool kind70 = TargetingKindWord(entity) == kTargetScanMergeKind;
  const bool merge = trigger || kind70;
  // Set before the test for mode 0, so a trigger makes even an entity with fire setting 0 search.
  if (trigger) mode = 2;
  // The animals' own fire setting is ignored: they search as mode 2, or as mode 1 when anchored.
  // For other owners mode 0 means no target at all, and an anchor lowers the mode to 1.
  if (entity->Owner == kTargetScanAnimalOwner) {
    mode = 2;
    if (TargetScanAnchored(entity)) mode = 1;
  } else if (mode == 0) {
    out->Clear();
    return;
  } else if (TargetScanAnchored(entity)) {
    mode = 1;
  }
  const BYTE autoMode = weapon->GetAutoTargetMode();
  // Shortcut that avoids changing targets: the current one stays if it is alive, in range,
  // visible, of the top class and the weapon still has a positive effect on it from afar. In the
  // weakest mode this holds only if the target's primary weapon is a moving melee one; otherwise
  // the candidates are weighed anew.
  if (!merge && (autoMode == kAutoTargetKeep || autoMode == kAutoTargetWeakest) && !weapon->IsMovingMelee() &&
      TargetScanAlive(current) && weapon->IsTargetInRange(current) && IsEntityVisibleToPlayer(current, entity->Owner) &&
      TargetClass(entity, current, autoMode, weapon) == TopTargetClass(entity, weapon)) {
    Complexid aim;
    aim.AssignEntity(current);
    SActionChainResult effect;
    if (CAAttack::UsesFarAttack(entity, aim, weapon) &&
        RunActionChainMode2(&effect, entity, current, kActionKindHit, weapon->GetActionChain(), 0)->fA > 0.0f) {
      const CWeapon* theirs = CAAttack::GetPrimaryWeapon(current);
      if (autoMode == kAutoTargetKeep || (theirs != nullptr && theirs->IsMovingMelee())) {
        *out = aim;
        return;
      }
    }
  }
  out->Clear();
  result->dwFlags &= ~kTargetScanWalk;
  SEntity* host = IsGarrisonedEntity(entity) ? GetGarrisonHostOf(entity) : nullptr;
  const SEntity* origin = host != nullptr ? host : entity;
  bool melee = weapon->IsMovingMelee();
  SAutoTargetRecord best;
  // The scoring adds up over the candidates in global records. Without this reset the scan would
  // compete with the best candidate of an earlier weapon or entity.
  ResetAutoTargetRecords();
  CAttackPart* part = CAAttack::GetAttackPart(entity);
  const float reach = part != nullptr ? part->m_fTargetingReach : 0.0f;
  const float halfRange = weapon->GetHalfRange();
  float radius = 0.0f;
  // An animal is calm if it was never hit or its last hit is more than 2500 units of game time
  // ago. Hit at 10000, it is still alarmed at 12500 and calm from 12501.
  const bool animalCalm = entity->Owner == kTargetScanAnimalOwner &&
                          (part == nullptr || part->m_dwLastHitTime == 0 ||
                           part->m_dwLastHitTime + kTargetScanAnimalMemory < TargetScanGameTime());
  // With a reach of 12 and a half range of 8, mode 1 searches 8 and other modes 12. A calm animal
  // searches 12 whatever its mode. Without an attack part the reach is 0.
  if (animalCalm)
    radius = reach;
  else if (mode == 1)
    radius = halfRange;
  else
    radius = reach > halfRange ? reach : halfRange;
  const bool standing = entity->apData[ED_MOVE] == nullptr;
  // Replaces the radius chosen above: an entity without a move part can't close in, so its reach
  // and mode don't widen the search.
  if (standing) radius = weapon->GetRange() * 0.5f;
  CWorldAttribute* world = GetEntityWorld(entity);
  CTargetingWorldCache* cache = world != nullptr ? CTargetingCacheSet::Get().ForWorld(world) : nullptr;
  const COnWorldAttribute* onWorld = GetOnWorld(entity);
  if (cache == nullptr || onWorld == nullptr) return;
  const CellPos cell = onWorld->m_spRegistered;
  CTargetingList* first = nullptr;
  CTargetingList* secondList = nullptr;
  if (merge) {
    first = cache->GetFriendList(entity->Owner, cell.x, cell.y, cell.level);
    secondList = cache->GetEnemyList(entity->Owner, cell.x, cell.y, cell.level);
  } else if (weapon->IsFriendly()) {
    first = cache->GetFriendList(entity->Owner, cell.x, cell.y, cell.level);
  } else {
    first = cache->GetEnemyList(entity->Owner, cell.x, cell.y, cell.level);
  }
  // Keeps the walking search out of a triggered scan, which must end with the first fitting
  // candidate.
  if (trigger) melee = false;
  const bool shared = (weapon->m_dwFlags & kWeaponSharedTarget) != 0;
  const bool ignoreNonCombatants = g_pCAAttack != nullptr && g_pCAAttack->IgnoresNonCombatants(entity->Owner);
  CTargetScanWalk walk(origin, first, secondList);
  SEntity* candidate = nullptr;
  float d = 0.0f;
  CTargetScanTimed timed(g_TargetScanTimer);
  while (walk.Next(&candidate, &d)) {
    // Counted ahead of the filters, so the number covers the candidates examined, not those that
    // passed.
    if (part != nullptr) ++part->m_dwCandidateCount;
    if (ignoreNonCombatants && IsNonCombatant(candidate)) continue;
    if (!trigger) {
      const COnWorldAttribute* theirs = GetOnWorld(candidate);
      // A triggered entity ignores the count that normally hides a candidate from automatic
      // targeting.
      if (theirs != nullptr && theirs->m_dwNoTargetCount != 0) continue;
    }
    if (shared) {
      const CAttackPart* theirs = CAAttack::GetAttackPart(candidate);
      if (theirs != nullptr && theirs->m_adwWords[kAttackSharedMarkWord] != 0) continue;
      // The entity itself is passed over here; after the loop it is considered as a last resort.
      if (TargetScanServedByOther(candidate, entity) || candidate == entity) continue;
    }
    if (standing && (!TargetScanInTurnLimit(entity, candidate, weapon) || weapon->GetRange() * 0.5f < d)) continue;
    if (d > radius) continue;
    if (GetPlayerRelation(entity->Owner, candidate->Owner) == 1) continue;
    if (!weapon->IsFriendly() && candidate == entity) continue;
    // A refusal ends the whole scan without a target, whereas in VisitAutoTargetCandidate it
    // passes over just the one entity.
    if (part != nullptr && part->m_pfnTargetFilter != nullptr && !part->m_pfnTargetFilter(entity, candidate)) {
      out->Clear();
      return;
    }
    // The terrain index plus one is used as a mask on the weapon's flags: index 0 tests bit 1,
    // index 1 tests bit 2, and index 2 gives 3, so either bit will do. A candidate without a type
    // is treated like index 0.
    if (candidate->apData[ED_SQUAREBASE] == nullptr || candidate->DeadTime != 0 || IsGarrisonedEntity(candidate) ||
        (weapon->m_dwFlags & static_cast<DWORD>(candidate->pType != nullptr ? candidate->pType->cTerrainIndex + 1 : 1)) ==
            0 ||
        !IsEntityVisibleToPlayer(candidate, entity->Owner))
      continue;
    if (trigger) {
      if (candidate != entity) {
        out->AssignEntity(candidate);
        return;
      }
      continue;
    }
    // Matters where the radius isn't the half range, as for a calm anchored animal, whose radius
    // is its reach.
    if (mode == 1 && halfRange < d) continue;
    // A moving melee weapon leaves the choice to the walking search once it
    // can act on a candidate; the others are scored as the fallback.
    if (melee && (result->dwFlags & kTargetScanWalk) == 0 && weapon->CanInfluenceEntity(candidate)) {
      // SearchWeaponTarget reads this flag and starts FindAutoTarget. The walk ends here, so the
      // fallback is the best of the candidates scored before this one. A radius of 6 is passed
      // back as a distance of 12.
      result->dwFlags |= kTargetScanWalk;
      result->pWeapon = weapon;
      result->fDistance = radius * 2.0f;
      break;
    }
    ScoreByEffect(&best, entity, candidate, weapon, d, 0, 0);
  }
  if (SEntity* picked = best.candidate.Resolve()) out->AssignEntity(picked);
  // A weapon of the shared kind that found nobody turns to its own entity, provided that is
  // wounded and no one else serves it.
  if (shared && !out->IsLiveEntity() && !TargetScanServedByOther(entity, entity) && entity->fHp < entity->fMaxHp)
    out->AssignEntity(entity);
}

// Runs the weapon's chain in its evaluating mode and refuses a candidate on which the effect is
// not positive. Scoring kind 1 compares the bare effect; the others go through EvaluateAutoTarget
// with the weapon's mode.
bool CTargetingThinker::ScoreByEffect(SAutoTargetRecord* best, SEntity* entity, SEntity* candidate, CWeapon* weapon,
                                      float distance, DWORD word1, DWORD /*word2*/) {
  if (IsGarrisonedEntity(candidate)) return false;
  SActionChainResult effect;
  RunActionChainMode2(&effect, entity, candidate, kActionKindHit, weapon->GetActionChain(), 0);
  const float x = effect.fA;
  if (x <= 0.0f) return false;
  if (weapon->m_ucScoring != 1)
    return EvaluateAutoTarget(best, entity, candidate, weapon, distance, word1, &effect, 1, weapon->GetAutoTargetMode());
  // Strictly greater, so the earlier candidate stays on ties: effects of 8, 12 and 12 pick the
  // second. Written this way, a NaN effect is refused too.
  if (!(x > best->fScore)) return false;
  best->fScore = x;
  best->candidate = candidate->Id;
  return true;
}
