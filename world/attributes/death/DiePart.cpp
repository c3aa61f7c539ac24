// The die part's states and the death routine.
#include "world/attributes/death/DiePart.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/system/FloatRounding.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/tables/BuildPhaseTable.h"
#include "world/math/WorldIds.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/grid/WorldGrid.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerResources.h"
#include "gameserver/players/PlayerStatistics.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/combat/DamageModifiers.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/movement/EntityArea.h"
#include "world/attributes/garrison/GarrisonTarget.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/Weapon.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/math/Vectors.h"
#include "world/math/WorldStream.h"
#include "world/worldgrid/OnWorld.h"

namespace {

DWORD DieGameTime() { return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iGameTime) : 0; }

void DiePost(BYTE kind, const SEntity* entity, LONG value1 = 0, LONG value2 = 0) {
  if (g_pGameServer == nullptr || entity == nullptr) return;
  const EntityId id = entity->Id;
  g_pGameServer->PostMessage(kind, &id, nullptr, value1, value2, nullptr);
}

// A 15-bit draw of the synchronised generator for the death visual pick.
int DieSyncVisualRandom() {
  if (g_pSyncRand == nullptr) return 0;
  const DWORD raw = g_pSyncRand->Next();
  const float unit = static_cast<float>(raw) * g_pSyncRand->GetScale();
  const LONG value = XxxFloatToIntDown(unit * 32767.0f);
  return value < 0 ? 0 : (value > 32767 ? 32767 : static_cast<int>(value));
}

// The targets of attack parts aiming at the entity are released; with a
// replacement every other target aiming at it turns to the replacement.
void DieReleaseAttackTargets(SEntity* entity, SEntity* replacement) {
  std::vector<CAttributeTarget*> targets;
  for (CXxxLinkItem* item = entity->AttachChain.GetHead(); item != nullptr; item = item->next)
    targets.push_back(static_cast<CAttributeTarget*>(item));
  Complexid newTarget;
  if (replacement != nullptr) newTarget.AssignEntityId(replacement->Id);
  for (CAttributeTarget* target : targets) {
    const bool attack = target->owner != nullptr && g_pCAAttack != nullptr && target->owner->GetControl() == g_pCAAttack;
    if (attack)
      target->Clear();
    else if (replacement != nullptr)
      target->ChangeTarget(&newTarget);
  }
}

bool DieIsBuilt(const SEntity* entity) { return g_pCAOnBuild == nullptr || g_pCAOnBuild->IsBuilt(entity); }

}  // namespace

LONG DieCorpseFrames(DWORD dieDuration) {
  return XxxFloatToIntDown(static_cast<float>(dieDuration) * 0.033333f);
}

CDiePart::CDiePart(SEntity* entity, AttributeControl* control, const DieShell* shell)
    : CAttributePart(entity, control, shell) {
  m_pTarget = new DieTarget(this);
  if (shell != nullptr) {
    for (int i = 0; i < 4; ++i) m_afBounty[i] = shell->afGiveResource.af[i];
    m_iCorpseFrames = DieCorpseFrames(shell->dwDieDuration);
    m_bHasDamageStages = shell->dieItems.empty() ? 0 : 1;
  }
  m_ucActionState = eThinkDying;
  SetIdle();
}

CDiePart::~CDiePart() { m_HpChanges.clear(); }

SEntity* CDiePart::GetKillerEntity() const { return m_Killer.uqId != 0 ? m_Killer.Resolve() : nullptr; }

void CDiePart::Die(BYTE kind, DWORD flags, SEntity* killer, BYTE killerPlayer) {
  m_pTarget->SetTargetEntity(nullptr, kind, flags);
  if (killer != nullptr) {
    m_ucKillerPlayer = killer->Owner;
    m_Killer = killer->Id;
  } else {
    m_ucKillerPlayer = killerPlayer;
    m_Killer = EntityId();
  }
  if ((flags & (kDieRemoval | kDieAtOnce)) != 0) {
    SetActionState(eThinkDying);
    m_bInKillCall = true;
    ThinkDying();
    // The part may be gone only through the controller's step, never here.
    m_bInKillCall = false;
    return;
  }
  SetActionState(eThinkDying);
}

void CDiePart::DropOldHpChanges() {
  const DWORD now = DieGameTime();
  std::size_t keep = 0;
  for (const SDieHpChange& change : m_HpChanges)
    if (now - change.dwTime <= kDieHpChangeWindow) m_HpChanges[keep++] = change;
  m_HpChanges.resize(keep);
}

void CDiePart::AddHpChange(float amount) {
  DropOldHpChanges();
  m_HpChanges.push_back({DieGameTime(), amount});
}

float CDiePart::GetRecentHpChange() {
  DropOldHpChanges();
  float sum = 0.0f;
  for (const SDieHpChange& change : m_HpChanges) sum += change.fAmount;
  return sum;
}

void CDiePart::Step() {
  SEntity* entity = m_pEntity;
  const DieShell* shell = Shell();
  if (m_ucActionState == eThinkDying) {
    ThinkDying();
    // The dying step may have released the entity and this part with it.
    if (g_pCADie == nullptr || g_pCADie->GetDiePart(entity) != this) return;
    if (GetState() == IDLE) return;
  }
  if (m_pTarget == nullptr || (m_pTarget->flags & (kDieForced | kDieRemoval)) != 0) {
    if (m_ucActionState == eThinkResurrect) FinalRemoval();
    return;
  }
  const DWORD frame = XxxGetGameServerFrame();
  const DWORD since = frame - m_dwDeathFrame;
  // A building's mark fades over its first 60 frames of death.
  if (entity->Id.kind == 2 && g_pCAOnBuild != nullptr) {
    if (OnBuildPart* site = g_pCAOnBuild->GetOnBuildPart(entity)) {
      const float t = static_cast<float>(since) / kDieMarkFadeFrames;
      if (t < 1.0f)
        g_pCAOnBuild->SetBonus(site, site->BonusKind, 1.0f - t);
      else
        g_pCAOnBuild->SetBonus(site, 0, 0.0f);
    }
  }
  const DWORD corpse = static_cast<DWORD>(m_iCorpseFrames < 0 ? 0 : m_iCorpseFrames);
  if (m_ucActionState == eThinkDead && since >= corpse) {
    const BYTE cls = static_cast<BYTE>(entity->Id.kind);
    SetActionState(shell != nullptr && (cls == 1 || cls == 2) ? eThinkDisappear : eThinkResurrect);
  }
  if (m_ucActionState == eThinkDisappear && since >= corpse + kDieDisappearFrames) SetActionState(eThinkEradicate);
  if (m_ucActionState == eThinkEradicate) {
    if (shell != nullptr && (shell->cFlags & kDieShellKeepCorpse) != 0) {
      SetActionState(eThinkDying);
      SetIdle();
      return;
    }
    if (since >= corpse + kDieEradicateFrames) {
      DiePost(kDieMsgEradicated, entity);
      SetActionState(eThinkResurrect);
    }
  }
  if (m_ucActionState == eDieResurrecting) {
    if (frame - m_dwResurrectFrame < corpse) {
      Sleep(5);
      return;
    }
    if (g_pAArea != nullptr) g_pAArea->Unlock(entity);
    CAAttack::WakeTargeting(entity);
    if (g_pACommand != nullptr) g_pACommand->UnlockCommands(entity);
    SetActionState(eThinkDying);
    SetIdle();
    return;
  }
  if (m_ucActionState == eThinkResurrect) FinalRemoval();
}

void CDiePart::ThinkDying() {
  SEntity* entity = m_pEntity;
  if (entity->DeadTime == 0) {
    const bool died = Kill();
    if (m_pTarget == nullptr) return;
    if (!died && (m_pTarget->flags & kDieRemoval) == 0) {
      SetActionState(eThinkDying);
      SetIdle();
      return;
    }
    // The site's mark turns into the fading mark of a ruin; a refused kill
    // keeps the building's own.
    if (died && g_pCAOnBuild != nullptr)
      if (OnBuildPart* site = g_pCAOnBuild->GetOnBuildPart(entity))
        g_pCAOnBuild->SetBonus(site, kDieRuinMark, site->BonusValue);
  }
  // Knock-back: the physics side ends the entity.
  SEntity* killer = GetKillerEntity();
  if (killer != nullptr && entity->Id.kind == 1 && entity->cSizeType == 0) {
    CAttackPart* attack = CAAttack::GetAttackPart(killer);
    const CWeapon* weapon = attack != nullptr ? attack->m_pReadiedWeapon : nullptr;
    const WeaponShell* weaponShell = weapon != nullptr ? weapon->m_pShell : nullptr;
    if (weaponShell != nullptr && (weaponShell->dwFlags & kDieKnockBackWeaponFlag) != 0) {
      Vec3 push = {(entity->fpCenterPos.x - killer->fpCenterPos.x) * kDieKnockBackScale,
                   (entity->fpCenterPos.y - killer->fpCenterPos.y) * kDieKnockBackScale, kDieKnockBackHeight};
      if (g_pCARotate != nullptr) g_pCARotate->RotateToEntity(entity, killer, 26);
      if (g_pCAPhysics != nullptr) g_pCAPhysics->Push(entity, push);
      SetActionState(eThinkDying);
      SetIdle();
      return;
    }
  }
  if ((m_pTarget->flags & (kDieRemoval | kDieForced)) != 0) {
    if (m_bInKillCall) {
      SetActionState(eThinkResurrect);
      return;
    }
    FinalRemoval();
    return;
  }
  if (g_pCASight != nullptr) g_pCASight->ClearMarks(entity);
  if (g_pCASquareBase != nullptr) g_pCASquareBase->RemoveFootprint(entity);
  if (g_pAArea != nullptr) g_pAArea->RemoveFromAreas(entity);
  if (CEntityArea* area = GetEntityArea(entity)) area->Unlink();
  SetActionState(eThinkDead);
}

bool CDiePart::Kill() {
  SEntity* entity = m_pEntity;
  const DWORD now = DieGameTime();
  entity->DeadTime = now != 0 ? now : 1;
  m_dwDeathFrame = XxxGetGameServerFrame();
  SEntity* killer = GetKillerEntity();
  const DWORD flags = m_pTarget->flags;
  const DieShell* shell = Shell();
  // A gap-filling object takes the fillers next to it along.
  if (entity->CanFillGaps() && g_pEntityManager != nullptr) {
    for (SEntity* other : CollectEntitiesAround(entity, kDieGapFillerCells, "DieGapFillers", __LINE__))
      if (other != entity && other->Id.uqId != 0 && other->pType != nullptr &&
          other->pType->etiIndex.dwUniqueId == kGapFillerTypeUniqueId)
        g_pEntityManager->ReleaseEntitySlot(other);
  }
  // Occupants of a shelter with an occupant grid die with it.
  if (const SOnShelterData* shelter = entity->GetOnShelter(); shelter != nullptr && shelter->pMapGrid != nullptr &&
                                                              !IsMapEntity(entity)) {
    if (g_pEntityManager != nullptr) {
      for (DWORD slot = 2; slot <= g_pEntityManager->GetHighestSlot(); ++slot) {
        SEntity* other = &g_pEntityManager->GetTable()[slot];
        if (other == entity || other->Id.uqId == 0 || other->DeadTime != 0 || other->mpPos.eidMap.uqId == 0) continue;
        if (!other->mpPos.eidMap.SameEntity(entity->Id)) continue;
        g_pCADie->Kill(other, m_pTarget->type, flags, killer, kDieNoPlayer);
      }
    }
  }
  if ((flags & (kDieForced | kDieRemoval)) != 0) {
    if (g_pCASquareBase != nullptr) g_pCASquareBase->RemoveFootprint(entity);
  } else {
    entity->fHp = 0.0f;
    if (shell != nullptr && (shell->cFlags & kDieShellRefuse) != 0) {
      DieReleaseAttackTargets(entity, nullptr);
      entity->DeadTime = 0;
      m_dwDeathFrame = 0;
      return false;
    }
    if (shell != nullptr && (shell->VisualShell.dwFlags & kDieShellRandomVisual) != 0 &&
        shell->VisualShell.GetCount() > 0)
      m_iDeathVisual = shell->VisualShell.PickRandom(&DieSyncVisualRandom);
    else
      m_iDeathVisual = -1;
    DiePost(kDieMsgDied, entity);
    // A resource felled by its gatherer is not killed: it falls and stays
    // to be worked.
    if (g_pCAOnGather != nullptr && g_pCAOnGather->HasGathererToHandOn(entity) && killer != nullptr &&
        killer->apData[ED_HARVEST] != nullptr) {
      g_pCAOnGather->HandOn(entity, killer);
      return false;
    }
    // A resource that goes opens the view of the units around it.
    if (g_pCAOnGather != nullptr && g_pCAOnGather->GetPart(entity) != nullptr && g_pCASight != nullptr)
      for (SEntity* other : CollectEntitiesAround(entity, kDieResourceSightCells, "DieResourceSight", __LINE__))
        g_pCASight->UpdateSight(other);
  }
  // The kill and its experience for a killer that is still there. The
  // last attacker record of either side is no test of it: the damage
  // reaction fills that record only for a unit hit while it stands idle
  // without a command or a target (it is the unit's fight-back memory), so
  // units that fight under orders would never gain a kill or experience.
  const float xp = g_pCADie != nullptr ? g_pCADie->GetXpValue(entity) : 0.0f;
  const CAttackPart* victimAttack = CAAttack::GetAttackPart(entity);
  if (entity->Owner != kEntityOwnerNeutral && killer != nullptr && xp != 0.0f) {
    CAAttack::AddKill(killer);
    CAttackPart* killerAttack = CAAttack::GetAttackPart(killer);
    if (killerAttack != nullptr && victimAttack != nullptr && IsPlayerEnemyOf(killer->Owner, entity->Owner)) {
      if (PlayerStatistics* statistics = GetPlayerStatisticsTarget(killer->Owner)) statistics->AddExperienceGained(xp);
      ApplyExperienceStep(killer, xp);
    }
  }
  ReleaseAttached(entity);
  if (entity->Id.IsValid()) {
    if (shell != nullptr && (shell->cFlags & kDieShellRandomVisual) != 0) {
      entity->Dir = 0.0f;
      entity->HDir = 0.0f;
    }
    if ((m_afBounty[0] != 0.0f || m_afBounty[1] != 0.0f || m_afBounty[3] != 0.0f) && killer != nullptr &&
        killer->Owner < kPlayerSlotCount)
      CPlayerResources::Add(g_aPlayerRecords[killer->Owner], m_afBounty, kDieBountyReason, entity);
    if (shell != nullptr && shell->pTgAction.pChain != nullptr) {
      SActionChainResult result;
      RunActionChain(&result, killer, entity, 1, shell->pTgAction.pChain, 1, entity->Owner, 0, 0, 0, nullptr,
                     nullptr);
    }
    // A built entity's headroom is its owner's no longer.
    if (DieIsBuilt(entity) && entity->Owner < kPlayerSlotCount)
      CPlayerResources::RemoveHeadroom(g_aPlayerRecords[entity->Owner], entity);
    if ((flags & kDieCountsInStatistics) != 0 && DieIsBuilt(entity)) {
      // The kill counts under the threat type of the killer's weapon; a
      // death without a killer that still stands or one without a weapon
      // counts as type 0.
      const CWeapon* weapon = killer != nullptr ? CAAttack::GetPrimaryWeapon(killer) : nullptr;
      CountEntityDeath(entity->Owner, m_ucKillerPlayer, entity->wTypeIndex, IsHeroType(entity->pType),
                       weapon != nullptr ? weapon->m_ucKind : 0, KillCountsInStatistics(entity->pType));
    }
    // Everything the entity was doing stops with it.
    if (auto* container = static_cast<AttributeContainer*>(entity->pContainer))
      container->CancelAll(entity, m_pTarget->type, flags, killer);
    DiePost(kDieMsgKilled, entity);
  }
  return true;
}

void CDiePart::FinalRemoval() {
  SEntity* entity = m_pEntity;
  if (m_pTarget == nullptr) return;
  const DWORD flags = m_pTarget->flags;
  SetActionState(eThinkDying);
  SetIdle();
  const DWORD flags2 = entity->dwFlags2;
  // The site's mark leaves its owner's table with it.
  if (g_pCAOnBuild != nullptr)
    if (OnBuildPart* site = g_pCAOnBuild->GetOnBuildPart(entity)) g_pCAOnBuild->SetBonus(site, 0, 0.0f);
  DiePost(kDieMsgRemoved, entity);
  if ((flags2 & 1) != 0) DiePost(kDieMsgRemovedFlagged, entity);
  (void)flags;
  if (g_pEntityManager != nullptr) g_pEntityManager->ReleaseEntitySlot(entity);
}

void CDiePart::Resurrect() {
  SEntity* entity = m_pEntity;
  m_dwResurrectFrame = XxxGetGameServerFrame();
  entity->DeadTime = 0;
  entity->SetHp(entity->fMaxHp);
  if (g_pCASquareBase != nullptr) g_pCASquareBase->PlaceFootprint(entity, entity->mpPos);
  DiePost(kDieMsgResurrected, entity);
  if (g_pAArea != nullptr) {
    g_pAArea->PlaceEntity(entity, entity->pType);
    g_pAArea->Lock(entity);
  }
  if (g_pACommand != nullptr) g_pACommand->LockCommands(entity);
  SetActionState(eDieResurrecting);
}

void CDiePart::OnHpChanged(float hp) {
  SEntity* entity = m_pEntity;
  if (hp < 0.0f) hp = 0.0f;
  if (entity->Id.kind == 2 || entity->IsShelterWorld()) {
    const LONG steps = DamageSteps();
    LONG level = 0;
    if (hp > 0.0f && entity->fMaxHp > 0.0f) {
      level = static_cast<LONG>(std::ceil(hp * static_cast<float>(steps) / entity->fMaxHp));
      if (level < 1) level = 1;
    }
    if (level < m_iDamageLevel && g_pGameServer != nullptr) {
      const EntityId id = entity->Id;
      // The stage goes in the message's number, the game time in its object
      // field, where the visual side reads them.
      g_pGameServer->PostMessage(kDieMsgDamageLevel, &id, nullptr, 0, level,
                                 reinterpret_cast<void*>(static_cast<std::uintptr_t>(DieGameTime())));
    }
    m_iDamageLevel = level;
  }
  if (m_bHasDamageStages != 0) RunDamageStages(hp);
}

void CDiePart::RunDamageStages(float hp) {
  SEntity* entity = m_pEntity;
  const DieShell* shell = Shell();
  if (shell == nullptr || entity->fMaxHp <= 0.0f) return;
  const float p = hp / entity->fMaxHp * 100.0f;
  const SDieItem* chosen = nullptr;
  for (const SDieItem& item : shell->dieItems)
    if (item.fHpPercentage >= p && (chosen == nullptr || item.fHpPercentage < chosen->fHpPercentage)) chosen = &item;
  if (chosen == m_pDamageStage) return;
  const bool allowed = DieIsBuilt(entity) || (chosen != nullptr && (chosen->dwFlags & 2) != 0);
  if (chosen != nullptr && allowed &&
      (m_pDamageStage == nullptr || m_pDamageStage->fHpPercentage > chosen->fHpPercentage)) {
    const WORD type = static_cast<WORD>(chosen->eti.index);
    if (type != 0 && g_pEntityManager != nullptr) {
      SEntity* parent = entity->mpPos.eidMap.GetRecord();
      if (parent != nullptr)
        g_pEntityManager->CreateEntity(1, parent, entity->mpPos.sp, type, entity->Owner, nullptr, 0, nullptr,
                                       &entity->mpPos, 0.0f);
    }
  }
  m_pDamageStage = chosen;
}

void CDiePart::AddExperienceStep(float amount) { ApplyExperienceStep(m_pEntity, amount); }

void CDiePart::ChangeOwner(BYTE player) {
  SEntity* entity = m_pEntity;
  if (player == entity->Owner) return;
  if (g_pEntityManager != nullptr) g_pEntityManager->MoveToOwnerList(entity, player);
  if (g_pCAProduce != nullptr) g_pCAProduce->CancelAll(entity);
  std::vector<EntityId> held;
  for (const CEntityListNode* node = entity->ListA.GetHead(); node != nullptr; node = CEntityList::NextOf(node))
    held.push_back(node->m_Id);
  for (const EntityId& id : held) {
    SEntity* other = id.Resolve();
    if (other != nullptr && other != entity && g_pCADie != nullptr) g_pCADie->ChangeOwner(other, player);
  }
  DieReleaseAttackTargets(entity, nullptr);
  // What a built entity takes or gives of the head count goes with it.
  const bool built = entity->DeadTime == 0 && DieIsBuilt(entity);
  if (built && entity->Owner < kPlayerSlotCount) CPlayerResources::RemoveHeadroom(g_aPlayerRecords[entity->Owner], entity);
  entity->Owner = player;
  if (built && player < kPlayerSlotCount) CPlayerResources::AddHeadroom(g_aPlayerRecords[player], entity);
  if (g_pCASight != nullptr) g_pCASight->RebuildShares(entity);
  CAAttack::ResetWeaponTimers(entity);
  StopEntityActivities(entity);
  const SEntityType* newType = GetPlayerEntityType(entity->wTypeIndex, player);
  DiePost(kDieMsgOwnerChanged, entity, newType != nullptr ? entity->wTypeIndex : 0, player);
}

SEntity* CDiePart::ConvertOwner(BYTE player) {
  SEntity* old = m_pEntity;
  if (player == old->Owner || g_pEntityManager == nullptr) return old;
  if (g_pCAProduce != nullptr) g_pCAProduce->CancelAll(old);
  // The triggers that go along (not marked 0x400) are detached and kept.
  std::vector<_EntityTriggerElement*> kept;
  if (g_pCAOnTrigger != nullptr) g_pCAOnTrigger->DetachForConversion(old, &kept);
  SEntityCreateParams params;
  params.createKind = old->ucCreateKind;
  params.pos = old->mpPos;
  params.typeIndex = old->wTypeIndex;
  params.owner = player;
  const Vec3 position = old->fpPos;
  params.worldPos = &position;
  SEntity* created = g_pEntityManager->CreateEntityFromParams(params);
  if (created == nullptr) {
    if (g_pCAOnTrigger != nullptr)
      for (_EntityTriggerElement* trigger : kept) g_pCAOnTrigger->AddEntityTrigger(old, trigger, true);
    return old;
  }
  created->Dir = old->Dir;
  created->SetHp(old->fHp);
  created->fMana = old->fMana;
  OnBuildPart* oldSite = g_pCAOnBuild != nullptr ? g_pCAOnBuild->GetOnBuildPart(old) : nullptr;
  OnBuildPart* newSite = g_pCAOnBuild != nullptr ? g_pCAOnBuild->GetOnBuildPart(created) : nullptr;
  if (oldSite != nullptr && newSite != nullptr) {
    newSite->Progress = oldSite->Progress;
    // The new entity was made whole; an unfinished site takes back what a
    // finished building has.
    if (newSite->Progress < kOnBuildComplete) {
      newSite->Flags = static_cast<BYTE>(newSite->Flags & ~kOnBuildCompleted);
      g_pCAOnBuild->SetBonus(newSite, 0, 0.0f);
      if (player < kPlayerSlotCount) CPlayerResources::RemoveHeadroom(g_aPlayerRecords[player], created);
    }
  }
  // The occupants change sides with their host and go into the new one.
  if (GarrisonHostPart* host = g_pCAOnGarrison != nullptr ? g_pCAOnGarrison->GetHostPart(old) : nullptr)
    for (SEntity* occupant : host->LiveOccupants()) {
      SEntity* converted = g_pCADie != nullptr ? g_pCADie->ConvertOwner(occupant, player) : occupant;
      if (converted != occupant && g_pCAGarrison != nullptr)
        g_pCAGarrison->EnterHost(converted, created, kGarrisonKindOrdinary, 0, 0, nullptr, nullptr, nullptr, 0, 0);
    }
  DieReleaseAttackTargets(old, created);
  // A host hands its tunnel partners and rally points to the new entity.
  if (g_pCAOnGarrison != nullptr) g_pCAOnGarrison->TransferLinks(created, old);
  if (newSite != nullptr) g_pCAOnBuild->SetBonus(newSite, kOnBuildBonusKind, 1.0f);
  const CAttackPart* oldAttack = CAAttack::GetAttackPart(old);
  if (oldAttack != nullptr && g_pCADie != nullptr)
    g_pCADie->SetLevel(created, oldAttack->m_iLevel, oldAttack->m_fExperience);
  if (g_pGameServer != nullptr) {
    const EntityId oldId = old->Id;
    const EntityId newId = created->Id;
    g_pGameServer->PostMessage(kDieMsgOwnerChanged, &oldId, &newId, created->wTypeIndex, player, nullptr);
  }
  if (g_pCADie != nullptr) g_pCADie->ForceKill(old, 0);
  if (g_pCAOnTrigger != nullptr)
    for (_EntityTriggerElement* trigger : kept) g_pCAOnTrigger->AddEntityTrigger(created, trigger, true);
  return created;
}

void CDiePart::RebuildDeadState() {
  SEntity* entity = m_pEntity;
  entity->fHp = 0.0f;
  if (g_pCASquareBase != nullptr) g_pCASquareBase->RemoveFootprint(entity);
  if (g_pAArea != nullptr) g_pAArea->RemoveFromAreas(entity);
  if (CEntityArea* area = GetEntityArea(entity)) area->Unlink();
  ReleaseAttached(entity);
  // The site's loaded mark becomes the ruin's again; a corpse kept for good
  // has none left.
  if (g_pCAOnBuild != nullptr)
    if (OnBuildPart* site = g_pCAOnBuild->GetOnBuildPart(entity)) {
      if (GetState() == IDLE)
        g_pCAOnBuild->SetBonus(site, 0, 0.0f);
      else
        g_pCAOnBuild->SetBonus(site, kDieRuinMark, site->BonusValue);
    }
}

void CDiePart::SerializePart(CWorldStream& stream) {
  if (stream.IsWriting()) {
    for (float& value : m_afBounty) stream.SerializeFloat(value);
    CAttributePart::SerializePart(stream);
    stream.SerializeFloat(m_fStandByHp);
    stream.SerializeU32(m_dwSavedWord);
    stream.SerializeU32(m_dwTimeStamp);
    stream.SerializeU8(m_ucDeathKind);
    DWORD corpse = static_cast<DWORD>(m_iCorpseFrames);
    stream.SerializeU32(corpse);
    stream.SerializeU32(m_dwDeathFrame);
    stream.SerializeU32(m_dwResurrectFrame);
    DWORD level = static_cast<DWORD>(m_iDamageLevel);
    stream.SerializeU32(level);
    m_Killer.Serialize(stream);
    SerializeThinkerPlace(stream);
    return;
  }
  // The record has a fixed size: one that ends early throws before
  // anything of the part changed.
  if (stream.GetRemaining() < kDieRecordSize) throw CXxxException(XXX_E_STREAMREAD);
  CheckRecord(stream);
  float bounty[4];
  for (float& value : bounty) stream.SerializeFloat(value);
  CAttributePart::SerializePart(stream);
  float standBy = 0.0f;
  DWORD saved = 0, stamp = 0, corpse = 0, deathFrame = 0, resurrectFrame = 0, level = 0;
  BYTE kind = 0;
  stream.SerializeFloat(standBy);
  stream.SerializeU32(saved);
  stream.SerializeU32(stamp);
  stream.SerializeU8(kind);
  stream.SerializeU32(corpse);
  stream.SerializeU32(deathFrame);
  stream.SerializeU32(resurrectFrame);
  stream.SerializeU32(level);
  EntityId killer;
  killer.Serialize(stream);
  SerializeThinkerPlace(stream);
  std::memcpy(m_afBounty, bounty, sizeof bounty);
  m_fStandByHp = standBy;
  m_dwSavedWord = saved;
  m_dwTimeStamp = stamp;
  m_ucDeathKind = kind;
  m_iCorpseFrames = static_cast<LONG>(corpse);
  m_dwDeathFrame = deathFrame;
  m_dwResurrectFrame = resurrectFrame;
  m_iDamageLevel = static_cast<LONG>(level);
  m_Killer = killer;
  // A dead entity gets its own world state back; the kill's effects on
  // other entities, the players, the messages and the random numbers were
  // saved with them and are not made again. A resource felled by its
  // gatherer and still falling was not killed (its resource data, loaded
  // before, says so): it keeps its footprint, its place in the areas and
  // the workers that aim at it, as in the running game.
  const bool falling = g_pCAOnGather != nullptr && g_pCAOnGather->IsFalling(m_pEntity);
  if (stream.GetMode() == 3 && m_pEntity->DeadTime != 0 && !falling) RebuildDeadState();
}

LONG CDiePart::DamageSteps() const {
  const DieShell* shell = Shell();
  if (shell == nullptr || shell->pDieByFire == nullptr) return 4;
  LONG steps = static_cast<LONG>(shell->pDieByFire->Phases.GetCount());
  if ((shell->pDieByFire->ucFlags & 2) == 0) ++steps;
  return steps;
}

void CDiePart::CheckRecord(const CWorldStream& stream) const {
  CWorldStream probe(stream.GetMode(), stream.GetBuffer().data() + stream.GetPosition(), kDieRecordSize);
  probe.SerializePadding(16 + 2 + kAttributeTargetRecordSize);
  DWORD actionFrame = 0;
  probe.SerializeU32(actionFrame);
  CheckSavedPastFrame(probe, actionFrame);
  // Action state, stand-by hit points, saved word, time stamp, death kind.
  probe.SerializePadding(1 + 4 + 4 + 4 + 1);
  DWORD corpse = 0, deathFrame = 0, resurrectFrame = 0, level = 0;
  probe.SerializeU32(corpse);
  probe.SerializeU32(deathFrame);
  probe.SerializeU32(resurrectFrame);
  probe.SerializeU32(level);
  const LONG levels = DamageSteps() > kDieFirstDamageLevel ? DamageSteps() : kDieFirstDamageLevel;
  if (corpse > kSavedFrameSpanLimit || level > static_cast<DWORD>(levels))
    throw CXxxException(XXX_E_BADFORMAT);
  CheckSavedPastFrame(probe, deathFrame);
  CheckSavedPastFrame(probe, resurrectFrame);
}

void CDiePart::Dump(std::string& text) const {
  CAttributePart::Dump(text);
  text += " DeathKind: ";
  AppendDumpByte(text, m_ucDeathKind);
  text += " CorpseFrames: " + std::to_string(m_iCorpseFrames);
  text += " DeathFrame: " + std::to_string(m_dwDeathFrame);
  text += " DamageLevel: " + std::to_string(m_iDamageLevel);
}
