/*
 * Carries one hurt or heal from request to result. DealDamage settles the amount in a fixed order
 * (source modifiers, victim resistance, healing cap) and changes the world only when the run is an
 * acting one. A hurt can pass through ReactToDamage before hit points are taken; that routine
 * calls TriggerDamageReaction and then chooses between recording the attacker and
 * RunAwayFromAttacker. The occupant helpers read the callbacks in g_GarrisonShootAnswers, so a
 * host that cannot answer itself may still hold its ground through those inside it.
 */
#include "world/attributes/combat/Damage.h"

#include <algorithm>

#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/server/GameServer.h"
#include "spells/context/ActionContext.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/death/DiePart.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/combat/OnDamage.h"
#include "world/attributes/combat/Weapon.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityInfo.h"
#include "world/entities/EntityVisibility.h"
#include "world/shapes/EntityDistance.h"
#include "world/shapes/FootprintQuery.h"
#include "world/worldgrid/OnWorld.h"

SGarrisonShootAnswers g_GarrisonShootAnswers;

namespace {

DWORD DamageServerFrame() {
  return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iServerFrame) : 0u;
}

DWORD DamageGameTime() { return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iGameTime) : 0u; }

// The relation is asked from a's owner towards b's owner, so the order of the arguments matters if
// relations differ by direction.
bool DamageIsEnemy(const SEntity* a, const SEntity* b) { return GetPlayerRelation(a->Owner, b->Owner) == kRelationEnemy; }

// The victim is the entity its id names and it has not died.
bool DamageVictimIsLive(const SEntity* victim) {
  // Resolving the id back to the same address rejects a record whose id now names something else,
  // not just a null or dead victim.
  return victim != nullptr && victim->Id.uqId != 0 && victim->Id.GetRecord() == victim && victim->DeadTime == 0;
}

// A weapon that can answer the source: it exists, its holder fires at will
// (fire setting not 0), it hurts and it can act on the source.
bool DamageCanAnswer(SEntity* holder, SEntity* source) {
  CWeapon* weapon = CAAttack::GetPrimaryWeapon(holder);
  return weapon != nullptr && CAAttack::GetFireSetting(holder) != 0 && !weapon->IsFriendly() &&
         weapon->CanInfluenceEntity(source);
}

// An occupant of the victim that may shoot at the source from inside.
bool DamageOccupantAnswers(SEntity* host, SEntity* source) {
  // One capable occupant is enough, so the loop stops at the first. The occupant's own weapon is
  // tested before the host is asked whether it may shoot.
  const int count = DamageOccupantCount(host);
  for (int i = 0; i < count; ++i) {
    SEntity* occupant = DamageOccupant(host, i);
    if (occupant != nullptr && DamageCanAnswer(occupant, source) && DamageOccupantCanShoot(host, occupant)) return true;
  }
  return false;
}


}  // namespace

int DamageOccupantCount(const SEntity* host) {
  return g_GarrisonShootAnswers.pfnOccupantCount != nullptr && host != nullptr
             ? g_GarrisonShootAnswers.pfnOccupantCount(host)
             : 0;
}

SEntity* DamageOccupant(const SEntity* host, int index) {
  return g_GarrisonShootAnswers.pfnOccupant != nullptr ? g_GarrisonShootAnswers.pfnOccupant(host, index) : nullptr;
}

bool DamageOccupantCanShoot(const SEntity* host, const SEntity* occupant) {
  return g_GarrisonShootAnswers.pfnOccupantCanShoot != nullptr && host != nullptr &&
         g_GarrisonShootAnswers.pfnOccupantCanShoot(host, occupant);
}

SEntity* GetGarrisonHostOf(const SEntity* entity) {
  return g_pCAGarrison != nullptr && entity != nullptr ? g_pCAGarrison->GetHost(entity) : nullptr;
}

// An entity without a host gives a null host here, which DamageOccupantCanShoot answers with
// false.
bool CanShootFromHost(const SEntity* entity) { return DamageOccupantCanShoot(GetGarrisonHostOf(entity), entity); }

float EntityFootprintDistance(const SEntity* a, const SEntity* b) {
  const COnWorldAttribute* placedA = GetOnWorld(a);
  const COnWorldAttribute* placedB = GetOnWorld(b);
  // Grid cells are comparable only inside one world, so differing worlds count the same as a
  // missing placement or footprint.
  if (placedA == nullptr || placedB == nullptr || placedA->m_pFootprint == nullptr || placedB->m_pFootprint == nullptr ||
      placedA->m_pWorld != placedB->m_pWorld)
    return kOtherWorldEntityDistance;
  return GridShapeCellDistance(placedA->m_spRegistered, placedA->m_pFootprint, placedB->m_spRegistered,
                               placedB->m_pFootprint, 0);
}

// Only y (reduction) and z (factor) are read. With amount 10, factor 0.5 and reduction 6 the
// result is -1, raised to 0 and then to the 0.5 minimum; with factor 0 it stays 0, which is how
// full resistance works.
void ResistDamage(float* amount, const Vec3& resistance) {
  const float factor = resistance.z;
  float result = *amount * factor - resistance.y;
  if (result < 0.0f) result = 0.0f;
  if (result < 0.5f && factor > 0.0f) result = 0.5f;
  *amount = result;
}

float DealDamage(SEntity* source, SEntity* victim, DWORD kind, float amount, BYTE operation, SActionContext* context,
                 BYTE keepAlive, BYTE force, BYTE react) {
  if (!DamageVictimIsLive(victim)) return 0.0f;
  if (source != nullptr) {
    // From here on the entity behind LastId, if it still resolves, stands in for the source: its
    // modifiers apply, it is revealed, and it is the one reacted to and passed to Kill.
    if (SEntity* last = source->LastId.Resolve()) source = last;
    if (const CAttackPart* part = CAAttack::GetAttackPart(source)) part->m_DamageModify.Apply(kind, amount);
  }
  // Resistance comes after the source's modifiers. Amount 10 with add 2 and factor 0.5 becomes 18;
  // a resistance factor of 0.8 and reduction of 3 then leave 11.4. A kind outside the game data
  // skips resistance altogether.
  if (AOnDamage::IsValidIndex(static_cast<int>(kind))) {
    Vec3 resistance;
    if (AOnDamage::GetDamagePoint(&resistance, AOnDamage::GetRecord(victim), static_cast<int>(kind)))
      ResistDamage(&amount, resistance);
  }
  if (operation == kDamageHeal) {
    // A heal cannot pass the maximum: with 95 of 100 hit points a heal of 20 becomes 5. Hit points
    // already above the maximum give 0 rather than a negative heal.
    const float room = victim->fMaxHp - victim->fHp;
    amount = room < 0.0f ? 0.0f : std::min(amount, room);
  }
  // A context whose mode is not 1 only has the amount worked out and reported, with hit points,
  // reactions and death left alone, unless force is set.
  const bool acting = context == nullptr || context->dwMode == 1 || force != 0;
  if (acting) {
    // These times are written before any Kill below, so the Die part already holds them when this
    // same request is the fatal one.
    if (CDiePart* die = g_pCADie != nullptr ? g_pCADie->GetDiePart(victim) : nullptr) {
      if (kind == kDamageKindSavedTime) die->m_dwSavedWord = DamageGameTime();
      if (kind == kDamageKindStampTime) die->m_dwTimeStamp = DamageGameTime();
    }
    bool effective = operation == kDamageHurt || operation == kDamageHeal;
    if (operation == kDamageHurt) {
      if (source != nullptr) {
        // The reaction runs before the hit points drop, so it sees the victim as it was before
        // this hit and still alive even if the hit kills it.
        if (react != 0) ReactToDamage(victim, source, amount);
        const CWeapon* primary = CAAttack::GetPrimaryWeapon(source);
        // A source whose primary weapon is not moving melee gives itself away to the victim's
        // owner, whether or not react is set.
        if (primary != nullptr && !primary->IsMovingMelee() && g_pCASight != nullptr)
          g_pCASight->RevealMarker(source, victim->Owner);
      }
      // The flag spares only the hit points; the reaction above and the reported amount are the
      // same as for an ordinary hit.
      if ((victim->dwFlagsExtra & kDamageKeepsHp) == 0) victim->AddHp(-amount);
      // The frame stored here is what AOnDamage::GetValue returns. An amount of 0 or less leaves
      // the old frame and rules out a death below.
      if (SOnDamageRecord* record = AOnDamage::GetRecord(victim)) {
        if (amount <= 0.0f)
          effective = false;
        else
          record->dwValue = DamageServerFrame();
      }
    } else if (operation == kDamageHeal) {
      victim->AddHp(amount);
    }
    // Less than one whole hit point counts as dead: 10 hit points minus 9.5 leaves 0.5, and the
    // victim dies. With keepAlive the death is only flagged in the context, for the caller to
    // handle.
    if (effective && amount > 0.0f && victim->fHp < 1.0f) {
      if (keepAlive != 0) {
        if (context != nullptr) context->dwResultFlags |= kActionResultKill;
      } else if (g_pCADie != nullptr) {
        g_pCADie->Kill(victim, 0, 0x08, source, 255);
      }
    }
  }
  if (context != nullptr) {
    // The sign tells the context's reader whom the hurt struck: 12 on a non-enemy is stored and
    // returned as -12. It is flipped last, because the steps above need the positive amount.
    if (operation == kDamageHurt && source != nullptr && !DamageIsEnemy(source, victim)) amount = -amount;
    context->fTotalA = amount;
    context->fTotalB = amount;
  }
  return amount;
}

void ReactToDamage(SEntity* victim, SEntity* source, float amount) {
  // Written as a negated comparison so that a NaN amount is turned away as well.
  if (victim == nullptr || source == nullptr || !(amount > 0.0f) || source->DeadTime != 0) return;
  CAttackPart* part = CAAttack::GetAttackPart(victim);
  if (part != nullptr) part->m_dwLastHitTime = DamageGameTime();
  // While a trigger is running, the message goes out only if that trigger's m_bAttached is 1.
  const _EntityTriggerElement* running = g_pCAOnTrigger != nullptr ? g_pCAOnTrigger->m_pCurrentTrigger : nullptr;
  if ((running == nullptr || running->m_bAttached == 1) && g_pGameServer != nullptr)
    g_pGameServer->PostMessage(kDamageReactionMessage, &victim->Id, &source->Id, 0, 0, nullptr);
  const PhysicsShell* physics = victim->pType != nullptr ? victim->pType->PhysicsShell.get() : nullptr;
  if (physics != nullptr && (physics->dwFlags & kDamagePhysicsOnHit) != 0 && amount > physics->fOnHitMinimalHp &&
      g_pCAPhysics != nullptr)
    g_pCAPhysics->OnHit(victim, source);
  // A victim without move data stops here, so neither its damage-reaction action nor the choice
  // between fighting and fleeing is reached.
  if (victim->apData[ED_MOVE] == nullptr || source->apData[ED_SQUAREBASE] == nullptr) return;
  if (COnWorldAttribute* onWorld = GetOnWorld(victim)) onWorld->m_dwLastDamageFrame = DamageServerFrame();
  TriggerDamageReaction(victim, source, amount);
  // The rest concerns enemies only. A victim that has a current command, is anchored or already
  // has a target is left to carry on with what it is doing.
  if (!DamageIsEnemy(victim, source)) return;
  if (g_pACommand != nullptr && g_pACommand->GetCurrentCommand(victim) != nullptr) return;
  if (g_pCAMove != nullptr && g_pCAMove->IsAnchored(victim)) return;
  if (CAAttack::GetTargetEntity(victim) != nullptr) return;
  const float distance = EntityFootprintDistance(victim, source);
  CWeapon* weapon = CAAttack::GetPrimaryWeapon(victim);
  // A fully concealing source counts as seen only if the victim's owner detects it.
  const bool seen = !g_EntityInfo.IsFullyConcealing(source) || IsEntityDetectedByPlayer(source, victim->Owner);
  const bool canAnswer = DamageCanAnswer(victim, source) && distance <= kDamageFightBackDistance && seen;
  // The distance and sight limits bind the victim's own weapon only; an occupant able to answer
  // keeps the host from running regardless of them.
  if (!canAnswer && (DamageOccupantCount(victim) == 0 || !DamageOccupantAnswers(victim, source))) {
    RunAwayFromAttacker(victim, source);
    return;
  }
  const bool calm = g_pCAMove != nullptr && (g_pCAMove->IsIdle(victim) || g_pCAMove->IsPassive(victim));
  // The weapon is checked again because occupants alone may have led here. The attacker is
  // recorded only for an idle or passive victim, so other movement is not disturbed.
  if (weapon != nullptr && weapon->HitsLayer(source) && victim->Owner != source->Owner && calm && part != nullptr) {
    part->m_LastAttackerPos = source->mpPos;
    part->m_LastAttackerId = source->Id;
    part->m_dwLastAttackerFrame = DamageServerFrame();
  }
}

void TriggerDamageReaction(SEntity* victim, SEntity* source, float amount) {
  // The checks are repeated because this function can also be called on its own, without
  // ReactToDamage before it.
  if (victim == nullptr || source == nullptr || victim->DeadTime != 0 || !DamageIsEnemy(victim, source)) return;
  const COnWorldAttribute* onWorld = GetOnWorld(victim);
  if (onWorld == nullptr || onWorld->m_pDamageReaction == nullptr) return;
  // The cast is unchecked, so whatever is stored in m_pDamageReaction must really be a
  // CDamageReactionAction.
  static_cast<CDamageReactionAction*>(onWorld->m_pDamageReaction)->OnDamageReaction(victim, source, amount);
}

