// The sounds of entity events and the units' spoken responses to the local
// player's selections and orders.
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gamedata/entities/WeaponShell.h"
#include "gamedata/sounds/SoundDesc.h"
#include "gameserver/players/PlayerRecords.h"
#include "sound/SoundInterface.h"
#include "sound/engine/SoundHooks.h"
#include "sound/engine/SoundInstance.h"
#include "sound/events/SoundEventHandler.h"
#include "world/attributes/combat/Weapon.h"
#include "world/entities/Entity.h"
#include "world/visual/W3Entity.h"

namespace {

// Turns entity events, selections and orders into sounds placed at the entity. Events read a sound
// index from the entity type's or weapon's data and go through PlayAt. Selections and orders first
// pass several gates, then play a response and hand its length to TimeResponse, which holds back
// the same unit's next one. The click count, the annoyed variant and the response timer are shared
// between them: selecting a unit counts clicks towards an annoyed response, and giving an order
// clears them.
se::SSoundSource EntitySource(const SEntity* entity) {
  se::SSoundSource source;
  source.bKind = 0;
  source.Entity = entity->Id;
  return source;
}

const WeaponShell* ShellOf(const CWeapon* weapon) { return weapon != nullptr ? weapon->m_pShell : nullptr; }

}  // namespace

// Index 0 stands for no sound, so callers can pass an unset field straight from the game data. The
// null check here also covers callers that do not test the entity themselves, such as
// OnWeaponLaunch.
void SoundEventHandler::PlayAt(int index, SEntity* entity) {
  if (index == 0 || entity == nullptr) return;
  const se::SSoundSource source = EntitySource(entity);
  Sound().PlaySoundIndex(index, &source, 0, nullptr, -1, 0, 0);
}

// ---------------------------------------------------------------------------
// Entity events.

void SoundEventHandler::OnEntityCreated(SEntity* entity) {
  if (entity != nullptr && entity->pType != nullptr) PlayAt(entity->pType->wAmbientSound1, entity);
}

void SoundEventHandler::OnEntityDied(SEntity* entity) {
  if (entity == nullptr) return;
  // Every sound of the unit fades out by its descriptor's fade-out first.
  const se::SSoundSource source = EntitySource(entity);
  // The stop goes by source and would catch the death sound as well, so it has to come before that
  // sound is started.
  Sound().StopVoices(0, &source, false, true, 0);
  if (entity->pType != nullptr && entity->pType->DieShell != nullptr) PlayAt(entity->pType->DieShell->wDieSound, entity);
}

void SoundEventHandler::OnSelfDestruct(SEntity* entity) {
  if (entity == nullptr || entity->pType == nullptr || entity->pType->SelfDestructShell == nullptr) return;
  PlayAt(entity->pType->SelfDestructShell->wDestructSound, entity);
}

void SoundEventHandler::OnGarrison(SEntity* entity) {
  // Of the entity events, only garrisoning and ungarrisoning are held back by Silenced here; the
  // others play regardless.
  if (Silenced() || entity == nullptr || entity->pType == nullptr || entity->pType->GarrisonShell == nullptr) return;
  PlayAt(entity->pType->GarrisonShell->wGarrisonSound, entity);
}

void SoundEventHandler::OnUngarrison(SEntity* entity) {
  if (Silenced() || entity == nullptr || entity->pType == nullptr || entity->pType->GarrisonShell == nullptr) return;
  PlayAt(entity->pType->GarrisonShell->wUngarrisonSound, entity);
}

void SoundEventHandler::OnWeaponLaunch(SEntity* entity, CWeapon* weapon) {
  if (const WeaponShell* shell = ShellOf(weapon)) PlayAt(shell->Client.wLaunchSound, entity);
}

void SoundEventHandler::OnHit(SEntity* attacker, CWeapon* weapon, SEntity* target) {
  const SEntityType* from = attacker != nullptr ? attacker->pType : nullptr;
  const SEntityType* to = target != nullptr ? target->pType : nullptr;
  // A harvester working on something harvestable is heard by the attacker's race instead of by its
  // weapon.
  if (from != nullptr && to != nullptr && from->HarvestShell != nullptr && to->OnHarvestShell != nullptr) {
    const OnHarvestShell& harvest = *to->OnHarvestShell;
    switch (from->dwDrawRaceUniqueId) {
      case kSoundRaceEmpire: PlayAt(harvest.wHarvestSound_Empire, attacker); break;
      case kSoundRaceBeast: PlayAt(harvest.wHarvestSound_Beast, attacker); break;
      case kSoundRaceFallen: PlayAt(harvest.wHarvestSound_Fallen, attacker); break;
      default: break;
    }
    // Harvesting ends here even when the race matches no case, so the weapon's hit sound is not
    // used as a substitute.
    return;
  }
  // The hit is played at the attacker, as the harvest sounds are, not at the target. Without an
  // attacker PlayAt does nothing.
  if (const WeaponShell* shell = ShellOf(weapon)) PlayAt(shell->Client.wHitSound, attacker);
}

void SoundEventHandler::OnUnitProduced(SEntity* entity) {
  if (entity == nullptr || entity->pType == nullptr || entity->pType->OnProduceShell == nullptr) return;
  PlayAt(entity->pType->OnProduceShell->OnFinish.wBirthSound, entity);
}

// ---------------------------------------------------------------------------
// Unit responses.

void SoundEventHandler::ResetClicks() {
  m_nClicks = 0;
  // Annoyed increments before it uses the variant, so -1 makes the next annoyed response begin
  // with variant 0.
  m_iAnnoyedVariant = -1;
  m_dwClickSpare = 0;
}

// Counts repeated clicks on one unit. The first click on a unit only opens the window and leaves
// the count at 0, so the second click makes it 1 and the sixth makes it 5, the first value that
// Annoyed accepts.
void SoundEventHandler::Click(const EntityId& id) {
  if (!id.SameEntity(m_LastClicked)) {
    m_ClickWindow.Start(kSoundClickWindowMs);
    m_AnnoyedTimer.Reset();
    m_LastClicked = id;
    m_nClicks = 0;
    m_iAnnoyedVariant = -1;
    return;
  }
  // Clicks go on counting while an annoyed response plays.
  if (!m_AnnoyedTimer.Elapsed()) m_ClickWindow.Start(kSoundClickWindowMs);
  if (!m_ClickWindow.Elapsed()) {
    ++m_nClicks;
    return;
  }
  // A click after the window has run out begins a new series and, like a first click, is not
  // counted itself.
  m_ClickWindow.Start(kSoundClickWindowMs);
  m_nClicks = 0;
  m_iAnnoyedVariant = -1;
}

bool SoundEventHandler::ResponseAllowed(SEntity* entity) {
  const bool elapsed = m_ResponseTimer.Elapsed();
  if (entity == nullptr) return elapsed;
  // Only the unit that spoke last has to wait for the timer; another unit may answer at once.
  return elapsed || !m_ResponseEntity.SameEntity(entity->Id);
}

// The id and variant are written only when the result is true, so on false the caller's normal
// select sound stands.
bool SoundEventHandler::Annoyed(const SEntityType* type, int* id, int* variant) {
  const WORD annoyed = type->SelectShell != nullptr ? type->SelectShell->wMultiSelectSound : 0;
  if (m_nClicks <= 4 || annoyed == 0) return false;
  // The index comes from game data: one outside the table gives no
  // annoyed response.
  const SoundDesc* desc = Sound().GetDesc(annoyed);
  const int count = desc != nullptr ? desc->sounds.GetCount() : 0;
  if (count <= 0) return false;
  *id = annoyed;
  // The variants take turns: with three of them the order is 0, 1, 2, 0. Click sets this back to
  // -1 for another unit or a late click.
  if (++m_iAnnoyedVariant >= count) m_iAnnoyedVariant = 0;
  *variant = m_iAnnoyedVariant;
  // Five more counted clicks are needed before the next annoyed response.
  m_nClicks = 0;
  return true;
}

void SoundEventHandler::TimeResponse(SEntity* entity, DWORD duration) {
  // A duration of 0 means that no length was reported. The talking head and the timer then both
  // run for the minimum time, so a silent response still holds back the next one. The entity must
  // not be null here.
  if (duration == 0) {
    if (se::ITalkingHead* head = se::GetTalkingHead(); head != nullptr) head->StartTalking(entity->Id, kSoundResponseMinMs);
  }
  m_ResponseTimer.Start(duration != 0 ? duration : kSoundResponseMinMs);
  m_ResponseEntity = entity->Id;
}

bool SoundEventHandler::RespondsToLocalPlayer(const SEntity* entity) {
  const BYTE local = g_ucLocalPlayerSlot;
  if (entity->Owner == local) return true;
  // Both numbers index the records below, so they are checked first. A unit of another player
  // answers only if its owner gives control to the local player.
  if (entity->Owner >= kPlayerSlotCount || local >= kRelationPlayerCount) return false;
  return g_aPlayerRecords[entity->Owner].abControlGives[local] != 0;
}

void SoundEventHandler::OnUnitSelected(SEntity* entity) {
  if (!Sound().AreUnitResponsesEnabled()) return;
  if (entity != nullptr && !RespondsToLocalPlayer(entity)) return;
  if (Silenced()) return;
  const SEntityType* type = entity != nullptr ? entity->pType : nullptr;
  // A null selection gets this far on purpose: it ends the click series, as does a unit without a
  // select sound. Past this block the entity is known to be non-null, because a type was found
  // through it.
  if (type == nullptr || type->SelectShell == nullptr) {
    ResetClicks();
    return;
  }
  if (GetPlayerRelation(g_ucLocalPlayerSlot, entity->Owner) != kRelationAlly) return;
  // The click is counted before the check whether the unit may speak. Clicks made while it is
  // still talking would otherwise be lost, and they are the ones that lead to the annoyed
  // response.
  Click(entity->Id);
  if (!ResponseAllowed(entity)) return;
  // A unit whose visual already has sounds stays quiet, though its click has been counted.
  if (entity->pVisual != nullptr && static_cast<const CW3Entity*>(entity->pVisual)->GetSoundCount() > 0) return;
  int id = type->SelectShell->wSelectSound;
  int variant = -1;
  const bool annoyed = Annoyed(type, &id, &variant);
  const se::SSoundSource source = EntitySource(entity);
  DWORD duration = 0;
  Sound().PlaySoundIndex(id, &source, 0, &duration, variant, 0, 0);
  // While this timer runs, Click keeps reopening its window.
  if (annoyed) m_AnnoyedTimer.Start(duration);
  TimeResponse(entity, duration);
}

void SoundEventHandler::OrderResponse(SEntity* entity, WORD sound) {
  // An order breaks the click series, so clicks made before it do not add up with later ones.
  ResetClicks();
  const se::SSoundSource source = EntitySource(entity);
  DWORD duration = 0;
  Sound().PlaySoundIndex(sound, &source, 0, &duration, -1, 0, 0);
  TimeResponse(entity, duration);
}

void SoundEventHandler::OnUnitMoveOrder(SEntity* entity) {
  if (!Sound().AreUnitResponsesEnabled() || Silenced()) return;
  if (entity == nullptr || entity->pType == nullptr || entity->pType->MoveShell == nullptr) return;
  // An order refused here leaves the click count as it is, since the reset happens in
  // OrderResponse.
  if (!ResponseAllowed(entity)) return;
  OrderResponse(entity, entity->pType->MoveShell->wCommandSound);
}

void SoundEventHandler::OnUnitAttackOrder(SEntity* entity) {
  if (!Sound().AreUnitResponsesEnabled() || Silenced()) return;
  // These checks also protect OrderResponse and TimeResponse, which use the entity without testing
  // it.
  if (entity == nullptr || entity->pType == nullptr || entity->pType->AttackShell == nullptr) return;
  if (!ResponseAllowed(entity)) return;
  OrderResponse(entity, entity->pType->AttackShell->wCommandSound);
}
