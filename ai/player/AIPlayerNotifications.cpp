// The computer player's notification queue, its listener chains and its
// think-node chain.
#include <cstring>
#include <memory>
#include <vector>

#include "ai/objects/AICachedCast.h"
#include "ai/objects/AIEventLink.h"
#include "ai/objects/AIP.h"
#include "ai/objects/AIThink.h"
#include "ai/bases/AIBase.h"
#include "ai/player/AIPlayer.h"
#include "ai/tactics/AIBaseDefend.h"
#include "ai/tactics/AIWorkerProtect.h"
#include "gameserver/server/GameServerComponent.h"
#include "world/entities/Entity.h"

namespace {

// Deletes a notification taken off the queue when its handling ends.
struct SAINotificationDeleter {
  // The element is freed through its own Delete method rather than a delete expression.
  void operator()(_VElement* element) const {
    if (element != nullptr) element->Delete();
  }
};

}  // namespace

// Takes over the notification: it is deleted at once when there is no queue, so the caller must
// not use it after the call.
void CAIPlayer::QueueNotification(CSvMsg_1Entity1Param* notification) {
  if (notification == nullptr) return;
  if (m_pNotifications == nullptr) {
    notification->Delete();
    return;
  }
  m_pNotifications->AddTail(notification);
}

// Empties the queue from the front. Notifications queued while one is handled join at the tail and
// are still dealt with in this call.
void CAIPlayer::ProcessNotifications() {
  if (m_pNotifications == nullptr) return;
  while (_VElement* head = m_pNotifications->head) {
    // Taken off before it is handled, so a nested call cannot meet it again. The unique_ptr on the
    // next line then frees it on every way out, including continue and an exception.
    m_pNotifications->Remove(head);
    const std::unique_ptr<_VElement, SAINotificationDeleter> taken(head);
    auto* notification = dynamic_cast<CSvMsg_1Entity1Param*>(head);
    if (notification == nullptr || notification->type != 1) continue;
    const WORD index = notification->m_eidEntity.wId;
    // Index 0 means no entity. An index outside the table gives no record, and the cases below
    // test for that or pass the null on.
    SAIEntity* record = index != 0 && index < kAIEntityRecordCount && m_pEntityRecords != nullptr
                            ? &m_pEntityRecords[index]
                            : nullptr;
    // While the player is destroyed the game's entities may be gone.
    SEntity* entity = m_bEventsOff == 0 ? notification->m_eidEntity.Resolve() : nullptr;
    const LONG code = notification->m_lValue;
    const DWORD data = notification->m_dwData;
    const DWORD values[3] = {index, static_cast<DWORD>(code), data};
    switch (code) {
      case kAINotifyCreated:
        if (record == nullptr) break;
        // The record is bound to the entity first; the update then works on a record that is
        // already set up.
        SetUpRecord(*record, entity);
        UpdateRecord(*record, entity);
        break;
      case kAINotifyRemoved:
        // A record that holds no entity has nothing to release, so a repeated removal does no
        // harm.
        if (record != nullptr && record->HoldsEntity()) record->ReleaseRecord();
        break;
      case 3:
      case 4:
        if (record != nullptr) UpdateRecord(*record, entity);
        break;
      case 5:
        // The listeners get the record itself, which may be null, while the other message cases
        // pass the three plain values.
        CallListenerChain(kAIListenerReports, [&](CAIThink& node) { node.OnAIMessage5(record, data); });
        break;
      case 6:
        CallListenerChain(2, [&](CAIThink& node) { node.OnAIMessage6(values[0], values[1], values[2]); });
        break;
      case 7:
        CallListenerChain(3, [&](CAIThink& node) { node.OnAIMessage7(values[0], values[1], values[2]); });
        break;
      case 8:
        CallListenerChain(4, [&](CAIThink& node) { node.OnAIMessage8(values[0], values[1], values[2]); });
        break;
      case 9:
        // The record is brought up to date before the listeners are called, so they see the new
        // state.
        if (record != nullptr) UpdateRecord(*record, entity);
        CallListenerChain(5, [&](CAIThink& node) { node.OnAIMessage9(values[0], values[1], values[2]); });
        break;
      case 10:
        CallListenerChain(6, [&](CAIThink& node) { node.OnAIMessage10(values[0], values[1], values[2]); });
        break;
      case kAINotifyChanged:
        if (record == nullptr) break;
        // The old binding is released before the record is set up anew; otherwise what hangs on it
        // would be carried over to the changed entity.
        if (record->HoldsEntity()) record->ReleaseRecord();
        SetUpRecord(*record, entity);
        UpdateRecord(*record, entity);
        break;
      default:
        break;
    }
  }
}

// For calls that need only the listening node and not its link.
void CAIPlayer::CallListenerChain(int chain, const std::function<void(CAIThink&)>& call) {
  WalkListeners(chain, [&](CAIThink& owner, CAIEventLink&) { call(owner); });
}

void CAIPlayer::WalkListeners(int chain, const std::function<void(CAIThink&, CAIEventLink&)>& call) {
  // A snapshot of the chain: listeners may leave it, or be deleted, while it
  // is walked; a link whose owner is gone is passed over.
  struct SEntry {
    CXxxObjectHandle owner;
    CAIEventLink* link;
  };
  std::vector<SEntry> snapshot;
  // The chain number is used as an index without a test, so callers must pass one from 0 to
  // kAIListenerChains - 1.
  for (_VElement* element = m_aListeners[chain].head; element != nullptr; element = element->next) {
    auto* link = static_cast<CAIEventLink*>(element);
    snapshot.push_back({link->m_pOwner != nullptr ? link->m_pOwner->GetHandle() : CXxxObjectHandle(), link});
  }
  // Works from the snapshot only, so a listener added during the walk is first called on the next
  // one.
  for (const SEntry& entry : snapshot) {
    // The handle is resolved just before the call, as an earlier listener may have deleted this
    // owner. The link is looked at only once its owner is known to exist; it must then still be
    // linked, have the same owner and be in the same chain.
    CAIThink* owner = CAIHandle<CAIThink>(entry.owner).Get();
    if (owner == nullptr || !entry.link->IsLinked() || entry.link->m_pOwner != owner || entry.link->m_nList != chain)
      continue;
    call(*owner, *entry.link);
  }
}

void CAIPlayer::AddListener(int chain, CAIEventLink* link) {
  if (chain < 0 || chain >= kAIListenerChains || link == nullptr) return;
  m_aListeners[chain].AddTail(link);
}

void CAIPlayer::RemoveListener(int chain, CAIEventLink* link) {
  if (chain < 0 || chain >= kAIListenerChains || link == nullptr) return;
  // The chain is searched first, so a link that is not in it is left alone instead of being cut
  // out of another list.
  for (_VElement* element = m_aListeners[chain].head; element != nullptr; element = element->next) {
    if (element == link) {
      m_aListeners[chain].Remove(link);
      return;
    }
  }
}

void CAIPlayer::OnNewBase(CXxxObjectHandle base) {
  // The listeners are told first; the defence and protection tactics below are created only after
  // this walk has ended.
  CallListenerChain(kAIListenerNewBase, [&](CAIThink& node) { node.OnNewBase(base); });
  // A player that follows a script gets the base's defence, and in slot 0
  // the workers' protection, as a race tactic gives them.
  if (m_pScript != nullptr) {
    CAIP_Base* own = CAIHandle<CAIP_Base>(base).Get();
    AINew<CAITactics_Army_BaseDefend1>(this, this, nullptr, own);
    if (m_ucSlot == 0) AINew<CAITactics_HumanWorkerProtect>(this, this, own);
  }
}

void CAIPlayer::OnNewArmy(CXxxObjectHandle army) {
  // New armies are reported on the same chain as new bases, so a listener there gets both calls.
  CallListenerChain(kAIListenerNewBase, [&](CAIThink& node) { node.OnNewArmy(army); });
}

// Calls the function stored in each link and not a method of its owner; links without one are
// passed over.
void CAIPlayer::CallListeners(void* data) {
  WalkListeners(kAIListenerCallbacks, [&](CAIThink&, CAIEventLink& link) {
    if (link.m_pfnCallback != nullptr) link.m_pfnCallback(&link, data, 0);
  });
}

// The active flag guards against linking a node twice, which would break the chain. It is set only
// after the node is linked.
void CAIPlayer::AddThinkNode(CAIThink* node) {
  if (node == nullptr || m_pThinkNodes == nullptr || node->m_bActive != 0) return;
  m_pThinkNodes->AddTail(node);
  node->m_bActive = 1;
}

void CAIPlayer::RemoveThinkNode(CAIThink* node) {
  if (node == nullptr || m_pThinkNodes == nullptr || node->m_bActive == 0) return;
  // A node being read says it is active before it joins the chain: one that
  // is not linked has nothing to leave (removing it would cut the chain).
  if (node->prev == nullptr && m_pThinkNodes->head != node) {
    node->m_bActive = 0;
    return;
  }
  m_pThinkNodes->Remove(node);
  node->m_bActive = 0;
}

// Returns the first node in chain order whose class name matches exactly, case included; a node of
// a derived class is found only under its own name.
CAIThink* CAIPlayer::FindThinkNode(const char* className) const {
  if (className == nullptr || m_pThinkNodes == nullptr) return nullptr;
  for (_VElement* element = m_pThinkNodes->head; element != nullptr; element = element->next) {
    auto* node = AICachedCast<CAIThink>(element);
    if (node != nullptr && std::strcmp(node->GetClassName(), className) == 0) return node;
  }
  return nullptr;
}
