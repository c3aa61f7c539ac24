// What the visual side does with each message of the game server and of
// the network game: deaths, removals, morphs, production, entity triggers,
// damage stages, build and upgrade phases, garrison effects, and the
// relation and selection changes of the players.
#include <cstdint>
#include <cstdlib>

#include "engine/objects/W3Object.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/visual/W3Entity.h"
#include "world/visual/W3EntityControl.h"
#include "world/visual/W3EntityDummy.h"

namespace {

// Type flag of entities every player always sees.
constexpr DWORD kW3mTypeAlwaysSeen = 0x10;
// Visual type flag of entities that leave no corpse image.
constexpr DWORD kW3mTypeNoCorpse = 0x04;
// A death counts as the Die data's own when the two times lie this close.
constexpr LONG kW3mDecayWindowMs = 100;
// Fade limit of production, garrison and idle effects (ms).
constexpr DWORD kW3mFadeCap = 3000;
// Player flags of an observer (both set).
constexpr DWORD kW3mObserverFlags = 0x104;
// Every update flag of a view.
constexpr DWORD kW3mAllUpdates = 0xFFF;

// Both bits of 0x104 must be set: flags of 0x100 alone leave 0x100 after the mask and do not
// count. The player indexes the record table unchecked, so callers bound it first.
bool W3mIsObserver(BYTE player) {
  return (g_aPlayerRecords[player].dwFlags & kW3mObserverFlags) == kW3mObserverFlags;
}

// The place of a player in the view list is also the index of that player's view in every visual;
// -1 means the player has no view here.
int W3mViewIndex(const std::vector<BYTE>& players, BYTE player) {
  for (std::size_t i = 0; i < players.size(); ++i) {
    if (players[i] == player) return static_cast<int>(i);
  }
  return -1;
}

// The producer of a production's end: of the message's two entities the
// one that produces (production data in its type), the second one first.
// The message record names the product first and the producer second; the
// production queue posts the producer first and the product second.
EntityId W3mProducerOf(const EntityId& first, const EntityId& second) {
  const auto produces = [](const EntityId& id) {
    const SEntity* entity = id.GetRecord();
    return entity != nullptr && entity->pType != nullptr && entity->pType->ProduceShell != nullptr;
  };
  // The first id is taken only when it alone produces. If both produce, or neither does, the
  // second is returned, so a pair without production data still yields an id and the handler
  // rejects it later.
  if (produces(second) || !produces(first)) return second;
  return first;
}

}  // namespace

// ---------------------------------------------------------------- dispatch

void W3EntityControl::DispatchServerMessage(CMessage* message) {
  // Both message classes are reduced to the same four locals before the switch. A one-entity
  // message leaves second at its default, and a message of any other class is dropped.
  EntityId first;
  EntityId second;
  LONG number = 0;
  DWORD time = 0;
  if (const CSvMsg* two = dynamic_cast<const CSvMsg*>(message)) {
    first = two->m_eidFirst;
    second = two->m_eidSecond;
    number = two->m_lValue2;
    // The pointer field carries a plain number here, cut to 32 bits. It must not be dereferenced.
    time = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(two->m_pObject));
  } else if (const CSvMsg_1Entity1Param* one = dynamic_cast<const CSvMsg_1Entity1Param*>(message)) {
    first = one->m_eidEntity;
    number = one->m_lValue;
    time = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(one->m_pObject));
  } else {
    return;
  }
  switch (message->type) {
    case 0: CreateVisuals(first); break;
    case 1:
    case 10: OnEntityDied(first); break;
    case 3: OnEntityRemoved(first); break;
    case 7: OnEntityMorphed(first); break;
    case 13: OnEntityRestored(first); break;
    // The production messages carry no time: the game time they are taken
    // at is the production's.
    case 19: OnProductionStarted(first, W3GameTime()); break;
    case 20:
    case 21: OnProductionEnded(W3mProducerOf(first, second), W3GameTime()); break;
    case 25: OnEntityRemembered(first); break;
    case 31: OnTriggerAttached(first, static_cast<DWORD>(number)); break;
    case 32: OnTriggerDetached(first, static_cast<DWORD>(number)); break;
    case 33: OnTriggerRefreshed(first, static_cast<DWORD>(number)); break;
    case 34: EnterDamageStage(first, number, time); break;
    case 35: EnterBuildPhase(first, number, time); break;
    case 36: LeaveDamageStage(first, number); break;
    case 37: EnterUpgradePhase(first, number, time); break;
    case 39: OnEntityDropped(first); break;
    case 43: OnGarrisonEffect(first); break;
    case 44: OnGarrisonEffectOff(first); break;
    default: break;
  }
}

void W3EntityControl::DispatchNetworkMessage(CMessage* message) {
  if (const CNetMsgRelation* relation = dynamic_cast<const CNetMsgRelation*>(message)) {
    OnRelationChanged(relation->playerA, relation->playerB, relation->shared);
  } else if (const CNetMsgSelection* selection = dynamic_cast<const CNetMsgSelection*>(message)) {
    OnSelectionChanged(selection->player, selection->added, selection->ids);
  }
}

// ---------------------------------------------------------------- helpers

CW3Entity* W3EntityControl::FindLiveVisual(const EntityId& id, SEntity** entity) const {
  *entity = id.GetRecord();
  // The record is stored through the out pointer even when it is null, but a visual is returned
  // only with a record. Callers can therefore use entity without a test of its own once the visual
  // is known to be non-null.
  if (*entity == nullptr) return nullptr;
  return FindVisual(id);
}

void W3EntityControl::Remember(CW3Entity* visual) {
  // The argument is the number of view players plus one, so 2 players give 3.
  visual->MarkRemembered(static_cast<int>(m_ViewPlayers.size()) + 1);
  // Without a static grid the visual is marked but stays in its present list. One already on the
  // static chain is not linked a second time.
  if (m_pStaticGrid == nullptr || visual->m_pList == &m_pStaticGrid->m_Chain) return;
  Unlink(visual);
  Link(visual, &m_pStaticGrid->m_Chain);
}

void W3EntityControl::UpdateAllViews(CW3Entity* visual) {
  // Bounded by both the player list and the visual's own views, since the two counts may differ.
  // UpdateView works on the selected view, so SelectView has to come first, and the earlier
  // selection is not put back.
  for (std::size_t i = 0; i < m_ViewPlayers.size() && i < static_cast<std::size_t>(visual->GetViewCount()); ++i) {
    visual->SelectView(static_cast<BYTE>(i), m_ViewPlayers[i]);
    if (visual->m_pView->bGone == 0) visual->UpdateView(kW3mAllUpdates, 1);
  }
}

CW3Entity* W3EntityControl::AddDetachedCopy(CW3Entity* visual) {
  if (visual == nullptr) return nullptr;
  CW3Entity* copy = XxxNewStruct<CW3Entity>(0);
  copy->CloneDetached(*visual);
  // The copy goes on the dying list and is not entered in the id map here, so the original stays
  // the visual known for the entity.
  Link(copy, &m_DyingList);
  return copy;
}

// ---------------------------------------------------------------- life and death

void W3EntityControl::OnEntityDied(const EntityId& id) {
  CW3Entity* visual = FindVisual(id);
  if (visual == nullptr) return;
  SEntity* entity = id.GetRecord();
  // The hook runs before the visual changes lists or its death state.
  if (g_W3ServerHooks.pfnStaticLights != nullptr) g_W3ServerHooks.pfnStaticLights(0, visual, false);
  const DieShell* shell = entity != nullptr && entity->pType != nullptr ? entity->pType->DieShell.get() : nullptr;
  // The flags come from the visual's own copy, so this test works even when the server record is
  // gone. A missing record or missing die data counts as having no death visuals.
  if ((visual->m_TypeFlags & kW3mTypeNoCorpse) != 0 &&
      (entity == nullptr || shell == nullptr || shell->VisualShell.GetCount() == 0)) {
    MoveToDying(visual);
  } else if (!visual->IsRemembered() && entity != nullptr && g_pCAOnGather != nullptr &&
             g_pCAOnGather->GetPart(entity) != nullptr && entity->pType != nullptr &&
             (entity->pType->dwFlags & kW3mTypeAlwaysSeen) == 0) {
    DWORD stamp = 0;
    // The unsigned difference is read as signed, so either time may be the later one. A DeadTime
    // of 5000 with a stamp of 4950 gives 50 and sets the flag; a stamp of 5100 gives -100, whose
    // size is not below 100, and does not.
    if (entity->DeadTime != 0 && g_pCADie != nullptr && g_pCADie->GetTimeStamp(entity, &stamp) &&
        std::labs(static_cast<long>(static_cast<LONG>(entity->DeadTime - stamp))) < kW3mDecayWindowMs) {
      visual->m_Flags |= kW3Decays;
    }
    // In these two modes the views are brought up to date first, while the visual is not yet
    // marked as remembered.
    if (g_iGameModeValue == 1 || g_iGameModeValue == 2) UpdateAllViews(visual);
    Remember(visual);
  }
  // Reached from every branch, also after MoveToDying, which must therefore leave the visual
  // allocated.
  visual->OnDeath();
  // The list is tested as well as the mark, because Remember leaves the visual where it was when
  // there is no static grid.
  if (visual->IsRemembered() && m_pStaticGrid != nullptr && visual->m_pList == &m_pStaticGrid->m_Chain) {
    UpdateStatic(visual);
  }
}

void W3EntityControl::OnEntityRemoved(const EntityId& id) {
  CW3Entity* visual = FindVisual(id);
  if (visual == nullptr) return;
  // A remembered visual outlives its entity: it is only flagged as removed and its static state
  // refreshed. Any other visual goes at once.
  if (visual->IsRemembered()) {
    visual->m_Flags |= kW3Removed;
    if (m_pStaticGrid != nullptr && visual->m_pList == &m_pStaticGrid->m_Chain) UpdateStatic(visual);
  } else {
    RemoveVisual(visual);
  }
}

void W3EntityControl::OnEntityMorphed(const EntityId& id) {
  SEntity* entity = nullptr;
  CW3Entity* visual = FindLiveVisual(id, &entity);
  if (visual == nullptr || entity->pType == nullptr) return;
  // OnEntityDied decides by this copy, so it has to follow the new type.
  visual->m_TypeFlags = entity->pType->dwFlags;
  // The old idle effects are stopped before the new one is added, so that the stop cannot reach
  // the new one.
  visual->StopAttachments(kW3AttIdle, kW3mFadeCap);
  visual->AddIdleEffect(entity->pType->vsLiving, W3GameTime());
}

void W3EntityControl::OnEntityRestored(const EntityId& id) {
  SEntity* entity = id.GetRecord();
  if (entity == nullptr) return;
  if (entity->pVisual == nullptr) {
    // A visual already in the id map is linked to the entity again; a new one is created only when
    // the map has none, which avoids two visuals for one id.
    CW3Entity* known = m_pIdMap != nullptr ? m_pIdMap->Lookup(id) : nullptr;
    if (known != nullptr) {
      entity->pVisual = known;
    } else {
      CreateVisuals(id);
    }
  }
  // Runs last because OnTriggerAttached needs a visual to attach to.
  RestoreTriggerEffects(entity);
}

void W3EntityControl::OnEntityRemembered(const EntityId& id) {
  CW3Entity* visual = FindVisual(id);
  if (visual == nullptr || visual->IsRemembered()) return;
  const SEntity* entity = id.GetRecord();
  // Types that every player always sees are never turned into remembered images. If the record is
  // gone this test is passed over and the visual is remembered.
  if (entity != nullptr && entity->pType != nullptr && (entity->pType->dwFlags & kW3mTypeAlwaysSeen) != 0) return;
  if (g_iGameModeValue == 1 || g_iGameModeValue == 2) UpdateAllViews(visual);
  Remember(visual);
}

void W3EntityControl::OnEntityDropped(const EntityId& id) {
  CW3Entity* visual = FindVisual(id);
  // Unlike a removal, a drop leaves a remembered visual untouched and does not set the removed
  // flag.
  if (visual != nullptr && !visual->IsRemembered()) RemoveVisual(visual);
}

// ---------------------------------------------------------------- production and garrison

void W3EntityControl::OnProductionStarted(const EntityId& id, DWORD time) {
  SEntity* entity = nullptr;
  CW3Entity* visual = FindLiveVisual(id, &entity);
  if (visual == nullptr || entity->pType == nullptr || entity->pType->ProduceShell == nullptr) return;
  // A start counts only while the last production has ended, so a second start during a running
  // one adds no second looping effect.
  if (visual->IsDying() || entity->DeadTime != 0 || visual->m_bProduceEnded != 1) return;
  if (CW3ObjectInstance* effect = entity->pType->ProduceShell->vsEffect.GetFirst(); effect != nullptr) {
    visual->NewAttachment(effect, time, kW3AttLoop)->MarkProduction();
  }
  // The state changes even when the type has no effect object, so that the matching end is still
  // accepted.
  visual->m_ProduceTime = static_cast<LONG>(time);
  visual->m_bProduceEnded = 0;
}

void W3EntityControl::OnProductionEnded(const EntityId& producer, DWORD time) {
  SEntity* entity = nullptr;
  CW3Entity* visual = FindLiveVisual(producer, &entity);
  if (visual == nullptr || visual->IsDying() || entity->DeadTime != 0 || visual->m_bProduceEnded != 0) return;
  // While the hook reports anything queued, the production stays open and its effect keeps
  // looping. The next start is then ignored by the m_bProduceEnded test, and only the end that
  // finds a count of 0 stops the effect. Without the hook every end counts as the last.
  if (g_W3ServerHooks.pfnQueuedCount != nullptr && g_W3ServerHooks.pfnQueuedCount(entity) != 0) return;
  visual->m_ProduceTime = static_cast<LONG>(time);
  visual->m_bProduceEnded = 1;
  visual->StopAttachments(kW3AttProduce, kW3mFadeCap);
}

void W3EntityControl::OnGarrisonEffect(const EntityId& id) {
  SEntity* entity = nullptr;
  CW3Entity* visual = FindLiveVisual(id, &entity);
  if (visual == nullptr || entity->pType == nullptr || entity->pType->OnGarrisonShell == nullptr) return;
  // Dying visuals and entities with a death time take no new garrison effect.
  if (visual->IsDying() || entity->DeadTime != 0) return;
  if (CW3ObjectInstance* effect = entity->pType->OnGarrisonShell->vsEffect.GetFirst(); effect != nullptr) {
    visual->NewAttachment(effect, W3GameTime(), kW3AttLoop)->MarkGarrison();
  }
}

void W3EntityControl::OnGarrisonEffectOff(const EntityId& id) {
  SEntity* entity = nullptr;
  CW3Entity* visual = FindLiveVisual(id, &entity);
  if (visual == nullptr || visual->IsDying() || entity->DeadTime != 0) return;
  // Stops by kind and not by a single attachment, so the message needs no effect id.
  visual->StopAttachments(kW3AttGarrison, kW3mFadeCap);
}

// ---------------------------------------------------------------- entity triggers

void W3EntityControl::OnTriggerAttached(const EntityId& id, DWORD uid) {
  SEntity* entity = nullptr;
  CW3Entity* visual = FindLiveVisual(id, &entity);
  if (visual == nullptr) return;
  // An earlier attachment with this uid is deleted first, so attaching the same trigger again
  // replaces its effect. This happens before the trigger is looked up, so a uid that is no longer
  // found still loses its old effect.
  if (CW3EntityDummy* old = visual->FindTriggerAttachment(uid); old != nullptr) visual->m_Attachments.RemoveAndDelete(old);
  const _EntityTriggerElement* trigger = g_pCAOnTrigger != nullptr ? g_pCAOnTrigger->FindTriggerByUid(entity, uid) : nullptr;
  if (trigger == nullptr) return;
  const SEntityType* definition = trigger->m_pDefinition;
  const EntityItemType* item = definition != nullptr ? definition->EntityItemType.get() : nullptr;
  if (item == nullptr) return;
  // A light colour of 0 means no pulse. The pulse is keyed by the trigger's uid, which lets
  // OnTriggerDetached stop it, and it is shown even if the item has no object to attach.
  if (item->dwLightColor != 0) {
    visual->ShowPulse(static_cast<LONG>(uid), item->dwLightColor, item->fLightModRate, item->fLightModTime, true);
  }
  CW3ObjectInstance* object = item->VisualShell.GetFirst();
  if (object == nullptr) return;
  // Trigger flags are translated to attachment flags: 0x8040 gives trigger, added and loop, while
  // 0 gives trigger alone, an effect that OnTriggerRefreshed can restart.
  DWORD flags = kW3AttTrigger;
  if ((trigger->m_dwFlags & 0x8000) != 0) flags |= kW3AttAdded;
  if ((trigger->m_dwFlags & 0x40) != 0) flags |= kW3AttLoop;
  visual->NewAttachment(object, W3GameTime(), flags)->MarkTrigger(uid, trigger->m_dwFlags, definition, 0.0f, EntityId());
}

void W3EntityControl::OnTriggerDetached(const EntityId& id, DWORD uid) {
  // No server record is asked for, so the absence of one does not by itself keep the effects from
  // being stopped.
  CW3Entity* visual = FindVisual(id);
  if (visual == nullptr) return;
  visual->StopPulse(static_cast<LONG>(uid));
  // The attachment is stopped with its own fade and not deleted here, unlike the replacement in
  // OnTriggerAttached.
  if (CW3EntityDummy* d = visual->FindTriggerAttachment(uid); d != nullptr) d->Stop(W3AttachmentFade(*d, 0));
}

void W3EntityControl::OnTriggerRefreshed(const EntityId& id, DWORD uid) {
  CW3Entity* visual = FindVisual(id);
  if (visual == nullptr) return;
  CW3EntityDummy* d = visual->FindTriggerAttachment(uid);
  // A looping effect goes on by itself and needs no restart.
  if (d == nullptr || (d->Flags & kW3AttLoop) != 0) return;
  // Clearing the stopping flag takes back a stop already under way; the new start time then plays
  // the effect from its beginning.
  d->Flags &= ~kW3AttStopping;
  d->StartTime = W3GameTime();
}

void W3EntityControl::RestoreTriggerEffects(SEntity* entity) {
  if (entity == nullptr || g_pCAOnTrigger == nullptr) return;
  const EntityTriggerPart* part = g_pCAOnTrigger->GetTriggerPart(entity);
  if (part == nullptr) return;
  // Each trigger goes through the same path as a fresh attach, which replaces by uid, so running
  // this twice does not double the effects.
  for (int i = 0; i < part->GetCount(); ++i) {
    if (const _EntityTriggerElement* trigger = part->GetAt(i); trigger != nullptr) {
      OnTriggerAttached(entity->Id, trigger->m_Handle.id);
    }
  }
}

// ---------------------------------------------------------------- stages and phases

void W3EntityControl::EnterDamageStage(const EntityId& id, LONG stage, DWORD time) {
  // Entering a stage or phase needs only the visual, whereas LeaveDamageStage also requires the
  // server record to exist.
  if (CW3Entity* visual = FindVisual(id); visual != nullptr) visual->EnterDamageStage(stage, time, false);
}

void W3EntityControl::LeaveDamageStage(const EntityId& id, LONG stage) {
  SEntity* entity = nullptr;
  if (CW3Entity* visual = FindLiveVisual(id, &entity); visual != nullptr) visual->LeaveDamageStage(stage);
}

void W3EntityControl::EnterBuildPhase(const EntityId& id, LONG phase, DWORD time) {
  if (CW3Entity* visual = FindVisual(id); visual != nullptr) visual->EnterBuildPhase(phase, time);
}

void W3EntityControl::EnterUpgradePhase(const EntityId& id, LONG phase, DWORD time) {
  if (CW3Entity* visual = FindVisual(id); visual != nullptr) visual->EnterUpgradePhase(phase, time);
}

// ---------------------------------------------------------------- network messages

void W3EntityControl::OnRelationChanged(BYTE a, BYTE b, LONG shared) {
  // The bytes come from a peer: only player slots are taken.
  if (a >= kPlayerSlotCount || b >= kPlayerSlotCount) return;
  // Has to follow the slot check, since the observer test indexes the player table with these
  // bytes.
  if (W3mIsObserver(a) || W3mIsObserver(b)) return;
  const int ia = W3mViewIndex(m_ViewPlayers, a);
  const int ib = W3mViewIndex(m_ViewPlayers, b);
  // Both players need a view here, because the merge works between two view indexes.
  if (ia < 0 || ib < 0 || m_pStaticGrid == nullptr) return;
  if (shared != 0) {
    for (_VElement* e = m_pStaticGrid->m_Chain.head; e != nullptr; e = e->next) {
      // With view players 3 and 5, a = 3 and b = 5 give ia = 0 and ib = 1, so the call is
      // MergeView(1, 0). Only visuals on the static chain are merged.
      static_cast<CW3Entity*>(e)->MergeView(static_cast<BYTE>(ib), static_cast<BYTE>(ia));
    }
  }
  // The refresh below concerns the local picture, so it is skipped unless b gives vision to the
  // local slot. It does not depend on shared: a relation that ends merges nothing but can still
  // refresh.
  if (!PlayerGivesVision(b, g_ucLocalVisionSlot)) return;
  UpdateStaticPass();
  if (g_W3ServerHooks.pfnStaticLights == nullptr) return;
  // The light hook is called as a sequence: 1 opens the pass, 2 reports one visual with its seen
  // state, 3 closes it. Nothing between may return early, or the closing call would be missed.
  g_W3ServerHooks.pfnStaticLights(1, nullptr, false);
  for (_VElement* e = m_pStaticGrid->m_Chain.head; e != nullptr; e = e->next) {
    const CW3Entity* visual = static_cast<const CW3Entity*>(e);
    // The count is tested before the view is indexed; a visual with too few views is reported as
    // not seen.
    const bool seen = ib < visual->GetViewCount() && visual->m_Views[static_cast<std::size_t>(ib)].bSeen != 0;
    g_W3ServerHooks.pfnStaticLights(2, visual, seen);
  }
  g_W3ServerHooks.pfnStaticLights(3, nullptr, false);
}

void W3EntityControl::OnSelectionChanged(BYTE player, LONG added, const std::vector<EntityId>& ids) {
  // The player byte and the list come from a peer.
  if (player >= kPlayerSlotCount || ids.size() > kEntityTableSize) return;
  // An id list longer than the entity table has already been refused whole, so the loop is bounded
  // by the table size.
  for (const EntityId& id : ids) {
    SEntity* entity = id.GetRecord();
    // The entity's own pointer is preferred. The id map is the fallback, so a visual can still be
    // selected when its record is gone or holds no pointer to it.
    CW3Entity* visual = entity != nullptr && entity->pVisual != nullptr ? static_cast<CW3Entity*>(entity->pVisual)
                        : m_pIdMap != nullptr                             ? m_pIdMap->Lookup(id)
                                                                          : nullptr;
    // An id without a visual is skipped and the rest of the list still applies.
    if (visual == nullptr) continue;
    // Any non-zero value adds. Only this player's selection is passed on, so each player's is set
    // and cleared separately.
    if (added != 0) {
      visual->SetSelectedBy(player);
    } else {
      visual->ClearSelectedBy(player);
    }
  }
}
