/*
 * Ranks the possible targets of a weapon and finds one by a walking search. A candidate's class
 * weighs first, and distance, chance or lost health decides within the class, depending on the
 * weapon's mode. In the scan, EvaluateAutoTarget is called per candidate and gathers the best in
 * global records, which must be reset before a new scan. FindAutoTarget instead tries the
 * neighbours and the current target, then runs a path query whose visits pass through
 * VisitAutoTargetCandidate and UpdateSearchBest.
 */
#include "world/attributes/combat/TargetScoring.h"

#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/SyncRand.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/combat/Damage.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/combat/Weapon.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityVisibility.h"
#include "world/shapes/EntityDistance.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

// Running bests shared by the calls of one scan: the primary holds the nearest or the highest
// draw, the secondary the weakest. Scans must not be interleaved, because they would mix their
// candidates here.
SAutoTargetRecord g_AutoTargetPrimary;
SAutoTargetRecord g_AutoTargetSecondary;
DWORD g_dwAutoTargetWord = 0;
DWORD g_dwFindAutoTargetCalls = 0;

namespace {

bool ScoringAlive(const SEntity* entity) { return entity != nullptr && entity->DeadTime == 0; }

// The first kept word of the OnWorld attribute: spells keep the entity out
// of automatic targeting while it is not 0.
bool ScoringUntargetable(const SEntity* entity) {
  // An entity without the attribute counts as targetable.
  const COnWorldAttribute* onWorld = GetOnWorld(entity);
  return onWorld != nullptr && onWorld->m_dwNoTargetCount != 0;
}

// The motion words of the entity record that hold the damage and healing
// on their way (pending 1, 2, 4 and 5).
float ScoringPending(const SEntity* entity, int n) { return entity->afMotion[n - 1]; }

bool ScoringPrimaryIsMovingMelee(const SEntity* entity) {
  const CWeapon* weapon = entity != nullptr ? CAAttack::GetPrimaryWeapon(entity) : nullptr;
  return weapon != nullptr && weapon->IsMovingMelee();
}

// Stores the id, not the pointer, so a candidate that disappears later resolves to null instead of
// dangling.
void ScoringTake(SAutoTargetRecord* record, const SEntity* candidate, float score, float distance, LONG cls) {
  record->candidate = candidate->Id;
  record->fScore = score;
  record->fDistance = distance;
  record->lClass = cls;
}

// The expected effect of the weapon on the entity: the evaluating run of
// its chain.
SActionChainResult ScoringEstimate(SEntity* attacker, SEntity* target, CWeapon* weapon) {
  SActionChainResult result;
  RunActionChainMode2(&result, attacker, target, kActionKindHit, weapon->GetActionChain(), 0);
  return result;
}

}  // namespace

// The order of the tests matters: a harvester gets 4 from a weapon that prefers harvesters before
// its lack of an attack part could make it 0. An immobile entity with a friendly primary weapon is
// 0 too, an armed one 3, and one with an attack part but no primary weapon 2. Null gives -1, below
// all real classes.
LONG TargetClass(const SEntity* /*attacker*/, const SEntity* candidate, BYTE /*mode*/, const CWeapon* weapon) {
  if (candidate == nullptr) return -1;
  if (candidate->apData[ED_HARVEST] != nullptr && weapon != nullptr && weapon->m_ucHarvesterFirst == 1) return 4;
  if (candidate->apData[ED_ATTACK] == nullptr) return 0;
  const CWeapon* primary = CAAttack::GetPrimaryWeapon(candidate);
  if (candidate->apData[ED_MOVE] == nullptr && primary != nullptr && primary->IsFriendly()) return 0;
  return primary != nullptr ? 3 : 2;
}

// Must equal the highest class TargetClass can give for this weapon. Callers test for equality
// with it to keep a target or to end a search, so a new class has to be added in both places.
LONG TopTargetClass(const SEntity* /*attacker*/, const CWeapon* weapon) {
  return weapon != nullptr && weapon->m_ucHarvesterFirst == 1 ? 4 : 3;
}

// Covers the same two cases that TargetClass puts at 0, but without the exception for harvesters.
// Null counts as a non-combatant.
bool IsNonCombatant(const SEntity* entity) {
  if (entity == nullptr || entity->apData[ED_ATTACK] == nullptr) return true;
  const CWeapon* primary = CAAttack::GetPrimaryWeapon(entity);
  return entity->apData[ED_MOVE] == nullptr && primary != nullptr && primary->IsFriendly();
}

void ResetAutoTargetRecords() {
  g_AutoTargetPrimary = SAutoTargetRecord();
  g_AutoTargetSecondary = SAutoTargetRecord();
  g_dwAutoTargetWord = 0;
}

bool ScoreNearest(SAutoTargetRecord* record, SEntity* attacker, SEntity* candidate, CWeapon* weapon, float distance) {
  const LONG cls = TargetClass(attacker, candidate, 1, weapon);
  // The class outweighs the distance as long as distances differ by less than 1000. Class 3 at
  // distance 10 scores 3990 and beats class 2 at distance 1 with 2999.
  const float score = static_cast<float>(cls) * 1000.0f + (1000.0f - distance);
  if (!(score > record->fScore)) return false;
  Complexid target;
  target.AssignEntity(candidate);
  // Asked after the score comparison, so it runs just for candidates that would take the lead. A
  // refusal leaves the record untouched.
  if (!CAAttack::UsesFarAttack(attacker, target, weapon)) return false;
  ScoringTake(record, candidate, score, distance, cls);
  return true;
}

bool ScoreRandom(SAutoTargetRecord* record, SEntity* attacker, SEntity* candidate, CWeapon* weapon, float distance) {
  CSyncRand& rand = CSyncRand::st_Global;
  // Draws from the shared generator before any test, so adding, skipping or reordering calls
  // shifts the numbers that later users get. Without a table the score is 0.
  const float score = rand.HasTable() ? static_cast<float>(rand.Next()) * rand.m_fRecScale * 100.0f : 0.0f;
  if (!(score > record->fScore)) return false;
  Complexid target;
  target.AssignEntity(candidate);
  if (!CAAttack::UsesFarAttack(attacker, target, weapon)) return false;
  ScoringTake(record, candidate, score, distance, TopTargetClass(attacker, weapon));
  return true;
}

// Friendly weapons prefer the largest lost share of health, others the largest lost amount. In
// both cases the class of the held candidate is compared first, and a candidate that doesn't win
// leaves the record as it was.
bool ScoreWeakest(SAutoTargetRecord* record, SEntity* attacker, SEntity* candidate, CWeapon* weapon, float distance,
                  const SActionChainResult* effect) {
  const LONG a = TargetClass(attacker, candidate, 2, weapon);
  const SEntity* held = record->candidate.Resolve();
  const LONG b = held != nullptr ? TargetClass(attacker, held, 2, weapon) : -1;
  float score = 0.0f;
  if (weapon->IsFriendly()) {
    // 30 of 120 points left gives 0.75, and being in combat raises that to 7.5. Any wounded
    // candidate in combat that lost more than a tenth thus beats one outside combat within the
    // same class.
    score = candidate->fMaxHp != 0.0f ? 1.0f - candidate->fHp / candidate->fMaxHp : 0.0f;
    if (CAAttack::IsInCombat(candidate)) score *= 10.0f;
  } else {
    if (ScoringPrimaryIsMovingMelee(candidate) || b > a) return false;
    const float left = candidate->fHp - ScoringPending(candidate, 2);
    if (left < 0.0f) return false;
    const float expected = effect != nullptr ? effect->fB : 0.0f;
    // Passes over a target that what is already on its way will nearly finish. With 40 left, 15 in
    // pending word 5 and an fB of -30, 30 exceeds 25 and the candidate is refused; with an fB of
    // -20 it stays.
    if (-expected > left - ScoringPending(candidate, 5)) return false;
    // A target with 60 of 100 points and 10 in pending word 5 scores 50.
    score = candidate->fMaxHp - candidate->fHp + ScoringPending(candidate, 5);
  }
  // A higher class wins whatever the score; within the same class the score must be strictly
  // higher. With no live holder b is -1, so any candidate that got this far is taken.
  if (!(a > b || (a == b && score > record->fScore))) return false;
  ScoringTake(record, candidate, score, distance, a);
  return true;
}

// Chooses the scoring by mode. Random and weakest work on the global records and copy the outcome
// to the caller's, overwriting what it held; all other modes score by nearness directly in the
// caller's record.
bool EvaluateAutoTarget(SAutoTargetRecord* record, SEntity* attacker, SEntity* candidate, CWeapon* weapon,
                        float distance, DWORD /*word*/, const SActionChainResult* effect, DWORD /*flag*/, BYTE mode) {
  if (IsGarrisonedEntity(candidate)) return false;
  if (mode == kAutoTargetRandom) {
    // The draw accumulates in the primary record; the caller's record
    // follows it, so that the scan's pick is the highest draw.
    const bool taken = ScoreRandom(&g_AutoTargetPrimary, attacker, candidate, weapon, distance);
    *record = g_AutoTargetPrimary;
    return taken;
  }
  if (mode != kAutoTargetWeakest) return ScoreNearest(record, attacker, candidate, weapon, distance);
  ScoreNearest(&g_AutoTargetPrimary, attacker, candidate, weapon, distance);
  // A range of 10 gives a limit of 5, or 8 for an attacker on layer 1. Candidates beyond it
  // compete by nearness alone.
  const float near = weapon->GetRange() * 0.5f + (attacker->ucLayer == 1 ? 3.0f : 0.0f);
  if (distance < near) ScoreWeakest(&g_AutoTargetSecondary, attacker, candidate, weapon, distance, effect);
  const bool secondLive = g_AutoTargetSecondary.candidate.Resolve() != nullptr;
  const SEntity* first = g_AutoTargetPrimary.candidate.Resolve();
  // The weakest wins with a higher class. On equal classes it wins too, unless the nearest one's
  // primary weapon is a moving melee one, in which case the nearest is kept.
  const bool takeSecond =
      secondLive && (g_AutoTargetSecondary.lClass > g_AutoTargetPrimary.lClass ||
                     (g_AutoTargetSecondary.lClass == g_AutoTargetPrimary.lClass && !ScoringPrimaryIsMovingMelee(first)));
  *record = takeSecond ? g_AutoTargetSecondary : g_AutoTargetPrimary;
  // True even if this candidate changed neither record, because the caller's record was refreshed
  // in any case.
  return true;
}

// Replaces the best find by a higher class at any distance, or by the same class if strictly
// nearer. With class 3 held at distance 6, another class 3 needs less than 6, while a class 4 at
// 20 wins at once.
void UpdateSearchBest(SAutoTargetSearch& search, SEntity* entity, float effect, float step) {
  const LONG a = TargetClass(search.pAttacker, entity, search.ucMode, search.pWeapon);
  SAutoTargetSearchBest& best = search.best;
  const LONG b = best.pEntity != nullptr ? best.lClass : -1;
  if (a < b) return;
  const float distance = EntityOutlineDistance(search.pAttacker, entity, true);
  if (best.pEntity != nullptr && b >= a && (a != b || !(distance < best.fDistance))) return;
  best.fEffect = effect;
  best.fDistance = distance;
  best.pEntity = entity;
  best.lStep = static_cast<LONG>(step);
  best.lClass = a;
  search.pPreferred = entity;
}

// Tests one entity met by the path query, with the evaluating run of the weapon's chain left until
// the simpler tests have passed. Rejected entities don't touch the best find.
void VisitAutoTargetCandidate(SAutoTargetSearch& search, IAutoTargetQuery& query, SEntity* entity) {
  SEntity* attacker = search.pAttacker;
  CWeapon* weapon = search.pWeapon;
  if (g_pCAOnBuild != nullptr && g_pCAOnBuild->IsSiteNotStarted(entity)) return;
  // An entity whose mark is refused is passed over, so meeting it again costs no second
  // evaluation. The marks belong to one search and are cleared by FindAutoTarget before and after
  // it.
  if (search.pMarks != nullptr && !search.pMarks->Mark(entity)) return;
  const CAttackPart* part = CAAttack::GetAttackPart(attacker);
  if (part != nullptr && part->m_pfnTargetFilter != nullptr && !part->m_pfnTargetFilter(attacker, entity)) return;
  if (ScoringUntargetable(entity)) return;
  if (g_pCAAttack != nullptr && g_pCAAttack->IgnoresNonCombatants(attacker->Owner) && IsNonCombatant(entity)) return;
  if (GetPlayerRelation(attacker->Owner, entity->Owner) != kRelationEnemy) return;
  if (!weapon->HitsLayer(entity)) return;
  if (IsGarrisonedEntity(entity)) return;
  if (entity->pVisibility != nullptr && !IsEntityVisibleToPlayer(entity, attacker->Owner)) return;
  const SActionChainResult effect = ScoringEstimate(attacker, entity, weapon);
  if (effect.fA == 0.0f) return;
  const float step = query.GetStep();
  UpdateSearchBest(search, entity, effect.fA, step);
  // A target of the top class doesn't end the query at once. Until the stop step is reached the
  // query runs on, so a nearer target of that class can still replace it.
  const SEntity* preferred = search.pPreferred;
  if (preferred != nullptr && TargetClass(attacker, preferred, search.ucMode, weapon) == TopTargetClass(attacker, weapon) &&
      step >= kAutoTargetStopStep)
    query.Stop();
}

void VisitAutoTargetCell(SAutoTargetSearch& search, IAutoTargetQuery& query, CWorldAttribute* world, LONG x, LONG y) {
  if (world == nullptr) return;
  // The next node is read before the visit: a visit never removes entities,
  // but the stop ends the walk at once.
  for (SCellNode* node = world->GetChainHead(x, y); node != nullptr; node = node->pNext) {
    SEntity* entity = node->pEntity;
    if (entity == nullptr || entity == search.pAttacker) continue;
    VisitAutoTargetCandidate(search, query, entity);
    if (query.IsStopped()) return;
  }
}

// Higher means weaker. With nothing pending, full health scores 100 and half health 150. An entity
// whose pending words 1 and 2 exceed its health scores 0, so it never displaces another, and so
// does one without maximum health.
float DamageScore(const SEntity* entity) {
  const float left = entity->fHp - ScoringPending(entity, 1) - ScoringPending(entity, 2);
  if (left < 0.0f) return 0.0f;
  return entity->fMaxHp != 0.0f ? 200.0f - (left - ScoringPending(entity, 4)) / entity->fMaxHp * 100.0f : 0.0f;
}

SEntity* WeakestNeighbour(SEntity* current, SEntity* attacker, SAutoTargetSearch& search) {
  // The current target sets the bar, and since only a higher score replaces it, it is kept on
  // ties. Without one the bar is 0. The early exits below return the current target unchanged.
  float bestScore = current != nullptr ? DamageScore(current) : 0.0f;
  SEntity* result = current;
  const COnWorldAttribute* onWorld = GetOnWorld(attacker);
  CWorldAttribute* world = GetEntityWorld(attacker);
  if (onWorld == nullptr || world == nullptr) return result;
  CAreaQuery* query = CAreaQuery::Begin(world, onWorld->m_spRegistered.x, onWorld->m_spRegistered.y,
                                        onWorld->m_pFootprint, 2, nullptr, true, 1, "WeakestNeighbour", __LINE__);
  if (query == nullptr) return result;
  const LONG top = TopTargetClass(attacker, search.pWeapon);
  while (SEntity* entity = query->Next()) {
    if (!ScoringAlive(entity) || ScoringUntargetable(entity)) continue;
    if (TargetClass(attacker, entity, search.ucMode, search.pWeapon) != top) continue;
    if (GetPlayerRelation(attacker->Owner, entity->Owner) != kRelationEnemy) continue;
    if (EntityOutlineDistanceHalf(attacker, entity, true) > 1.0f) continue;
    if (!search.pWeapon->CanInfluenceEntity(entity)) continue;
    const float score = DamageScore(entity);
    if (score > bestScore) {
      bestScore = score;
      result = entity;
    }
  }
  // The query has to be ended after use. The loop above has no return, so this line is reached
  // whenever the walk finishes normally.
  query->End();
  return result;
}

// Tries the cheap answers first: in the weakest mode a neighbour, then the current target if it
// still qualifies. Failing both, it runs the path query. An empty out means nothing was found.
void FindAutoTarget(SEntity* attacker, SEntity* current, Complexid* out, SAutoTargetSearch& search) {
  ++g_dwFindAutoTargetCalls;
  out->Clear();
  CWeapon* weapon = search.pWeapon;
  const CAttackPart* part = CAAttack::GetAttackPart(attacker);
  void* area = part != nullptr ? part->m_pSearchArea : nullptr;
  // The current target survives only if it is alive, in range, of the top class and targetable,
  // and the attack part has no search area. Otherwise it is treated as absent for the rest of the
  // search.
  if (current != nullptr && !(ScoringAlive(current) && weapon->IsTargetInRange(current) &&
                              TargetClass(attacker, current, search.ucMode, weapon) == TopTargetClass(attacker, weapon) &&
                              !ScoringUntargetable(current) && area == nullptr))
    current = nullptr;
  if (search.ucMode == kAutoTargetWeakest && area == nullptr) {
    // WeakestNeighbour hands back the current target if no neighbour scores higher, so in this
    // mode a valid current target is returned here without the effect test below.
    if (SEntity* weakest = WeakestNeighbour(current, attacker, search)) {
      out->AssignEntity(weakest);
      return;
    }
  }
  if (current != nullptr && ScoringEstimate(attacker, current, weapon).fA != 0.0f) {
    out->AssignEntity(current);
    return;
  }
  search.best = SAutoTargetSearchBest();
  search.pPreferred = nullptr;
  search.pSearchArea = area;
  // A null buffer is allowed: the search then runs without marks, and an entity may be evaluated
  // more than once.
  search.pMarks = AcquireQueryMarkBuffer("FindAutoTarget", __LINE__);
  if (search.pMarks != nullptr) search.pMarks->ClearMarks();
  try {
    RunAutoTargetPathQuery(search, GetEntityWorld(attacker));
  } catch (...) {
    // The buffer must be given back when the query throws as well. Clearing it first keeps these
    // marks from hiding entities in the next search that gets it.
    if (search.pMarks != nullptr) {
      search.pMarks->ClearMarks();
      ReleaseQueryMarkBuffer(search.pMarks);
    }
    search.pMarks = nullptr;
    throw;
  }
  if (search.pMarks != nullptr) {
    search.pMarks->ClearMarks();
    ReleaseQueryMarkBuffer(search.pMarks);
  }
  // The search object belongs to the caller and outlives this call, so it must not keep a pointer
  // to the released buffer.
  search.pMarks = nullptr;
  // Nothing found: out is still empty from the start, and the attack part keeps the find and step
  // of an earlier search.
  if (search.best.pEntity == nullptr) return;
  // The path query's hand-over: the attack part keeps the find and its step.
  if (CAttackPart* holder = CAAttack::GetAttackPart(attacker)) {
    holder->m_SearchFoundId = search.best.pEntity->Id;
    holder->m_lSearchFoundStep = search.best.lStep;
  }
  out->AssignEntity(search.best.pEntity);
}
