/*
 * Decides whether an entity dies and hands the death itself to the CDiePart stored in the entity's
 * ED_DIE slot. Kill is the common gate: ForceKill, Remove, KillAll and the statistics callback all
 * reach it, differing in the flags they pass, and a request that gets through ends in the part's
 * Die. Think then steps the parts that are in the active chain. The callback finds the controller
 * through a global, so MakeCurrent has to run before deaths can arrive that way. The remaining
 * methods mostly look up the part and treat an entity without one as a harmless case.
 */
#include "world/attributes/death/DieController.h"

#include "core/system/FloatRounding.h"
#include "core/system/Measure.h"
#include "core/errors/XxxException.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/RaceTable.h"
#include "gameserver/players/PlayerStatistics.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/combat/DamageModifiers.h"
#include "world/attributes/death/DiePart.h"
#include "world/entities/EntityManager.h"
#include "world/map/Map.h"
#include "world/math/WorldStream.h"
#include "core/errors/ResultCodes.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

CADie* g_pCADie = nullptr;
CMeasure** g_ppDieMeasures = nullptr;

namespace {

// The constructor pairs these names with m_apMeasures by index, so their order fixes which measure
// each slot holds.
constexpr const char* kDieMeasureNames[kDieMeasureCount] = {"ThinkKill",      "ThinkDying",     "ThinkDead",
                                                            "ThinkDisappear", "ThinkEradicate", "ThinkResurrect"};
// Has no entry for the kill step, so its indexes do not line up with the measure names above.
constexpr const char* kDieStateNames[] = {"eThinkDying", "eThinkDead", "eThinkDisappear", "eThinkEradicate",
                                          "eThinkResurrect"};
// Shared by all controllers and not owned here. While it is null, GetXpValue returns the unscaled
// value.
const CRaceTable* g_pDieRaceTable = nullptr;

// The death of an entity of a closed player.
void DieStatisticsKill(SEntity* entity, int deathKind) {
  // A plain function carries no object, so the controller comes from the global; without a current
  // one the death is ignored. No killer is credited.
  if (g_pCADie != nullptr) g_pCADie->Kill(entity, static_cast<BYTE>(deathKind), 0, nullptr, kDieNoPlayer);
}

// The cell under the entity's centre on its placement's map carries one of
// the two special terrain ids on top.
bool DieStandsOnSpecialCell(const SEntity* entity) {
  // Any exception during the lookup counts as ordinary ground, so a failed terrain test cannot
  // stop a death.
  try {
    CWorldAttribute* world = static_cast<CWorldAttribute*>(entity->pWorldPlace);
    if (world == nullptr) return false;
    const CMap* map = GetPlacementMap(world);
    if (map == nullptr) return false;
    // World positions are halved to get cells: a centre at x = 10.0 lies in cell 5. The range test
    // has to come before IsPlainGround, because a centre outside the map gives no valid cell.
    const LONG x = XxxFloatToInt(entity->fpCenterPos.x * 0.5f);
    const LONG y = XxxFloatToInt(entity->fpCenterPos.y * 0.5f);
    if (x < 0 || y < 0 || x >= map->m_iWidth || y >= map->m_iHeight) return false;
    return !map->IsPlainGround(x, y);
  } catch (...) {
    return false;
  }
}

}  // namespace

CADie::CADie(AttributeContainer* container) : AttributeControl("Die", container) {
  for (int i = 0; i < kDieMeasureCount; ++i) m_apMeasures[i] = new CMeasure(kDieMeasureNames[i], measureNode, 0);
}

CADie::~CADie() {
  // The globals are cleared only if they still refer to this controller, so destroying an old one
  // leaves its successor in place. The callback is compared as well, in case something else has
  // been installed since.
  if (g_pCADie == this) {
    g_pCADie = nullptr;
    g_ppDieMeasures = nullptr;
    if (g_pfnStatisticsEntityDie == &DieStatisticsKill) g_pfnStatisticsEntityDie = nullptr;
  }
  for (CMeasure*& measure : m_apMeasures) {
    delete measure;
    measure = nullptr;
  }
}

// The last controller to call this wins. g_ppDieMeasures points into the object itself, which is
// why the destructor must reset it.
void CADie::MakeCurrent() {
  g_pCADie = this;
  g_ppDieMeasures = m_apMeasures;
  g_pfnStatisticsEntityDie = &DieStatisticsKill;
}

void CADie::SetRaceTable(const CRaceTable* races) { g_pDieRaceTable = races; }

const char* CADie::GetStateName(BYTE actionState) const {
  return StateNameFrom(kDieStateNames, static_cast<int>(sizeof kDieStateNames / sizeof kDieStateNames[0]),
                       actionState);
}

void* CADie::GetEntityData(const SEntity* entity) const { return entity != nullptr ? entity->apData[ED_DIE] : nullptr; }

CAttributePart* CADie::GetPart(const SEntity* entity) const {
  CAttributePart* part = static_cast<CAttributePart*>(GetEntityData(entity));
  // A part that belongs to another controller is reported as none, so this one neither drives nor
  // deletes it.
  return part != nullptr && part->GetControl() == this ? part : nullptr;
}

CDiePart* CADie::GetDiePart(const SEntity* entity) const { return static_cast<CDiePart*>(GetPart(entity)); }

void CADie::CreateEntityData(SEntity* entity, const SEntityType* type) {
  // An existing part is kept, so a second call neither leaks nor resets a death in progress.
  if (entity == nullptr || entity->apData[ED_DIE] != nullptr) return;
  const DieShell* shell = type != nullptr ? type->DieShell.get() : nullptr;
  try {
    // The shell is handed over as a raw pointer that the type still owns, and it is null for a
    // type without one. If memory runs out the slot stays null and the entity simply has no part.
    entity->apData[ED_DIE] = new CDiePart(entity, this, shell);
  } catch (const std::bad_alloc&) {
    entity->apData[ED_DIE] = nullptr;
  }
}

void CADie::ReleaseEntityData(SEntity* entity) {
  CDiePart* part = GetDiePart(entity);
  if (part == nullptr) return;
  // The slot is emptied before the delete, so a lookup made during destruction finds no part
  // instead of a dying one.
  entity->apData[ED_DIE] = nullptr;
  delete part;
}

void CADie::Think() {
  // The casts are unchecked and rely on the chain holding nothing but CDiePart objects.
  ActiveChain.StartIteration();
  while (CXxxLinkItem* item = ActiveChain.Next()) static_cast<CDiePart*>(static_cast<CThinker*>(item))->Step();
}

// The tests run from the cheapest refusal to the real start of death, and each may end the call.
// Forced kills and removals skip the protection and the trigger guard, as does KillAll through
// m_bKillAll; kDieNoProtection skips the protection only. An Id with uqId 0 is treated as no
// entity.
void CADie::Kill(SEntity* entity, BYTE kind, DWORD flags, SEntity* killer, BYTE killerPlayer) {
  if (entity == nullptr || entity->Id.uqId == 0) return;
  CDiePart* part = GetDiePart(entity);
  // Records that are dead without ever having died (the player entities)
  // are not killed.
  if (entity->DeadTime != 0 && (part == nullptr || (part->GetState() == CThinker::IDLE && part->m_dwDeathFrame == 0)))
    return;
  const bool forcedOrRemoval = (flags & (kDieForced | kDieRemoval)) != 0;
  // 1. OnWorld protection.
  if ((flags & kDieNoProtection) == 0 && !forcedOrRemoval && m_bKillAll == 0) {
    const COnWorldAttribute* onWorld = GetOnWorld(entity);
    if (onWorld != nullptr && onWorld->m_dwProtection != 0) return;
  }
  // 2. The death guard of the entity's triggers.
  if (m_bKillAll == 0 && !forcedOrRemoval && g_pCAOnTrigger != nullptr && g_pCAOnTrigger->DeathGuard(entity)) return;
  // 3. Stand-by hit points, the hit-point step and the already-dying test.
  if ((flags & kDieRemoval) == 0) {
    // Stand-by hit points replace the death: the entity gets them and the call ends. Even a forced
    // kill stops here; only a removal goes past.
    if (part != nullptr && part->m_fStandByHp != 0.0f) {
      entity->SetHp(part->m_fStandByHp);
      return;
    }
    // Set before the already-dying test, so a repeated kill also leaves the entity at 0. The
    // repeat ends there only if its flags are identical; different flags go on to Die again.
    entity->SetHp(0.0f);
    if (part != nullptr && part->GetState() != CThinker::IDLE && part->m_pTarget != nullptr &&
        part->m_pTarget->flags == flags)
      return;
    const SEntityType* type = entity->pType;
    // A type with none of these four shells, or no type at all, is killed as forced. This comes
    // too late to affect the guards above, which used the flags as passed in.
    if (type == nullptr || (type->DieShell == nullptr && type->SquareBaseShell == nullptr &&
                            type->PhysicsShell == nullptr && type->OnShelterShell == nullptr))
      flags |= kDieForced;
  }
  // Without a part no death can start, but unless this was a removal the hit points are already 0.
  if (part == nullptr) return;
  // 4, 5. The death kind.
  const DWORD now = g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iGameTime) : 0;
  // The first match wins, and with no match the part keeps its previous kind. The age of the stamp
  // is an unsigned difference: time 100 and stamp 90 give 10, while a stamp of 110 wraps to
  // 4294967286 and so counts as very old.
  if (entity->Id.kind == 4 && DieStandsOnSpecialCell(entity))
    part->m_ucDeathKind = kDeathKindSpecialCell;
  else if (now - part->m_dwTimeStamp < kDieStampWindow)
    part->m_ucDeathKind = kDeathKindStamp;
  else if (part->GetRecentHpChange() < kDieHeavyLoss)
    part->m_ucDeathKind = kDeathKindHeavyLoss;
  // 6. The Die data starts.
  part->Die(kind, flags, killer, killerPlayer);
}

// Passes the protection and the guard but, unlike Remove, is still held up by stand-by hit points.
void CADie::ForceKill(SEntity* entity, DWORD flags) { Kill(entity, 0, flags | kDieForced, nullptr, kDieNoPlayer); }

void CADie::Remove(SEntity* entity, DWORD flags) {
  if (entity != nullptr) Kill(entity, 0, flags | kDieRemoval, nullptr, kDieNoPlayer);
}

void CADie::KillAll() {
  SEntity* table = g_pEntityManager != nullptr ? g_pEntityManager->GetTable() : nullptr;
  if (table == nullptr) return;
  // The flag must cover both the loop and the Think below, so that code asking for further kills
  // in the meantime is not stopped by protection or guards.
  m_bKillAll = 1;
  AttributeContainer* container = GetContainer();
  // Slot 0 is never visited. Entities of other containers, and those with ED_ONSHELTER data, are
  // left alone.
  for (DWORD slot = 1; slot < kEntityTableSize; ++slot) {
    SEntity* entity = &table[slot];
    if (entity->Id.uqId == 0 || entity->pContainer != container || entity->apData[ED_ONSHELTER] != nullptr) continue;
    Remove(entity, 0);
  }
  // Steps the newly started parts once within this call instead of leaving them to the next
  // regular Think.
  Think();
  m_bKillAll = 0;
}

bool CADie::IsDead(const SEntity* entity) const {
  if (entity == nullptr) return false;
  if (entity->DeadTime != 0) return true;
  const CDiePart* part = GetDiePart(entity);
  // An active part counts as dead even while DeadTime is still 0, so this turns true as soon as
  // dying begins.
  return part != nullptr && part->GetState() != CThinker::IDLE;
}

bool CADie::IsDying(const SEntity* entity) const {
  if (entity == nullptr || entity->Id.uqId == 0) return false;
  const CDiePart* part = GetDiePart(entity);
  if (part == nullptr) return entity->DeadTime != 0;
  // Differs from IsDead here: an entity on its way back is not dying, though its DeadTime may
  // still be set.
  if (part->m_ucActionState == eDieResurrecting) return false;
  return entity->DeadTime != 0 || part->GetState() != CThinker::IDLE;
}

void CADie::Resurrect(SEntity* entity) {
  CDiePart* part = GetDiePart(entity);
  if (part != nullptr && entity->DeadTime != 0) part->Resurrect();
}

bool CADie::CanBeResurrected(const SEntity* entity) const {
  if (entity == nullptr) return false;
  const CDiePart* part = GetDiePart(entity);
  // Anything with a follow-up is ruled out first. After that the entity must be of kind 1, off
  // layer 1, dead, not flying, in the disappear state, and of a type that permits it. A missing
  // part passes this line but fails the state test further down.
  if (part != nullptr && part->m_ucFollowUp != 0) return false;
  if (entity->Id.kind != 1 || entity->ucLayer == 1 || entity->DeadTime == 0) return false;
  if (g_pCAPhysics != nullptr && g_pCAPhysics->IsFlying(entity)) return false;
  if (part == nullptr || part->m_ucActionState != eThinkDisappear) return false;
  return IsTypeResurrectable(entity->pType);
}

bool CADie::IsTypeResurrectable(const SEntityType* type) {
  return type != nullptr && type->DieShell != nullptr && (type->DieShell->cFlags & kDieShellResurrectable) != 0;
}

void CADie::ChangeOwner(SEntity* entity, BYTE player) {
  if (CDiePart* part = GetDiePart(entity)) part->ChangeOwner(player);
}

SEntity* CADie::ConvertOwner(SEntity* entity, BYTE player) {
  CDiePart* part = GetDiePart(entity);
  // Callers should go on with the returned entity, since the part decides which one that is;
  // without a part it is the one passed in.
  return part != nullptr ? part->ConvertOwner(player) : entity;
}

void CADie::OnHpChanged(SEntity* entity, float newHp, float change) {
  CDiePart* part = GetDiePart(entity);
  if (part == nullptr) return;
  // Recorded before the part reacts, so that GetRecentHpChange, which Kill uses to pick the death
  // kind, already covers this change.
  part->AddHpChange(change);
  part->OnHpChanged(newHp);
}

void CADie::AddExperienceStep(SEntity* entity, float amount) { ApplyExperienceStep(entity, amount); }

void CADie::SetLevel(SEntity* entity, LONG level, float experience) {
  // Levels 0 and -1 mean no change, and the experience is then ignored too.
  if (entity == nullptr || level == 0 || level == -1) return;
  CAttackPart* attack = CAAttack::GetAttackPart(entity);
  const AttackShell* shell = entity->pType != nullptr ? entity->pType->AttackShell.get() : nullptr;
  if (attack == nullptr || shell == nullptr) return;
  const LONG levels = static_cast<LONG>(shell->levelUps.size());
  // Capped at the number of level-ups: level 9 with 5 entries becomes 5. With no entries the walk
  // does not run at all.
  if (level > levels) level = levels;
  // Each step of 5.0 either raises the level or moves the experience on, so
  // the walk ends; the bound only guards against a shell whose thresholds
  // cannot be reached.
  for (int guard = 0; levels > 0 && attack->m_iLevel != levels && attack->m_iLevel < level && guard < 1000000;
       ++guard)
    AddExperienceStep(entity, 5.0f);
  // The experience is an absolute goal, so only the difference is applied: 120 wanted with 100
  // reached after the walk gives a step of 20, and the step is negative if the walk went past it.
  // 0 leaves the experience as it is.
  if (experience != 0.0f) AddExperienceStep(entity, experience - attack->m_fExperience);
}

float CADie::GetXpValue(const SEntity* entity) const {
  if (entity == nullptr || entity->pType == nullptr || entity->pType->DieShell == nullptr) return 0.0f;
  const float value = entity->pType->DieShell->fXpValue;
  const DWORD race = entity->pType->dwRaceUniqueId;
  // Races 0 and 2 are never scaled, and a race without a record falls back to the plain value as
  // well.
  if (race == 0 || race == 2 || g_pDieRaceTable == nullptr) return value;
  const SRace* record = g_pDieRaceTable->GetAt(g_pDieRaceTable->FindByUniqueId(race));
  if (record == nullptr) return value;
  const CAttackPart* attack = CAAttack::GetAttackPart(entity);
  LONG level = attack != nullptr ? attack->m_iLevel : 0;
  // The level is an index into the race's multipliers and is held between 0 and 4, so level 7 uses
  // entry 4. A value of 100 with a multiplier of 1.5 yields 150.
  if (level < 0) level = 0;
  if (level > 4) level = 4;
  return value * record->fXpMultiplier[level];
}

BYTE CADie::GetDeathKind(const SEntity* entity) const {
  const CDiePart* part = GetDiePart(entity);
  return part != nullptr ? part->m_ucDeathKind : 0;
}

const CDiePart* CADie::GetDeathRecord(const SEntity* entity) const { return GetDiePart(entity); }

SEntity* CADie::GetKiller(const SEntity* entity) const {
  const CDiePart* part = GetDiePart(entity);
  return part != nullptr ? part->GetKillerEntity() : nullptr;
}

bool CADie::GetTimeStamp(const SEntity* entity, DWORD* stamp) const {
  const CDiePart* part = GetDiePart(entity);
  // The output is left untouched on failure, so callers must look at the result first. A null
  // stamp is allowed for asking only whether there is a part.
  if (part == nullptr) return false;
  if (stamp != nullptr) *stamp = part->m_dwTimeStamp;
  return true;
}

void CADie::SetTimeStamp(SEntity* entity, DWORD stamp) {
  // Kill reads this stamp: a death less than kDieStampWindow after it gets kDeathKindStamp, unless
  // the special cell applies first.
  if (CDiePart* part = GetDiePart(entity)) part->m_dwTimeStamp = stamp;
}
