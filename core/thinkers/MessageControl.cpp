/*
 * Delivers messages from hubs to listeners through one queue per listener and hub, with a single
 * message object shared by the queues that took it. Broadcast follows the hub's chain for the
 * message's type, finds each subscriber's receiver for this hub and pushes the message there;
 * GetNextMessage reads it later, and the last holder to let go causes its deletion. A link between
 * two controls is recorded twice, as subscriptions in the hub's chains and as a count in the
 * listener's receiver. Subscribe, Unsubscribe and Clear must keep the two in step, since both
 * sides hold plain pointers to each other.
 */
#include "core/thinkers/MessageControl.h"

#include <cstring>
#include <memory>

#include "core/memory/MemoryControl.h"
#include "core/memory/MemoryTag.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"

namespace {

// One subscription in a hub's chain of a message type.
class CMessageSubscription : public CXxxLinkItem {
 public:
  explicit CMessageSubscription(CMessageControl* subscriber) : control(subscriber) {}
  CMessageControl* control;
};

CMemoryTag* MessageTag() {
  return g_pfnGetMemoryTag != nullptr ? g_pfnGetMemoryTag("MessageControl", nullptr, false) : nullptr;
}

// A BYTE can be 255, one past the table's last index of 254, so that value is refused before it is
// used as an index.
void CheckType(BYTE type) {
  if (type >= CMessageControl::kMessageTypes) throw CXxxException(XXX_E_FAIL);
}

}  // namespace

// ---- CMessageReceiver ----------------------------------------------------------

CMessageReceiver::~CMessageReceiver() {
  // A pending message has no holders left, so it is deleted directly. Entries before readIndex
  // gave up their hold when they were read; releasing them again would count them twice.
  delete pendingDelete;
  pendingDelete = nullptr;
  for (int i = readIndex; i < count; ++i) Release(items[i]);
  SetCapacity(0);
}

void CMessageReceiver::Release(CMessage* message) {
  if (--message->holders <= 0) delete message;
}

// Moves the queue into a block of newCapacity entries, or frees it for 0. The new block is
// obtained before the old one is freed, so an exception leaves the queue as it was. Any other
// capacity must be at least count, because count entries are copied.
void CMessageReceiver::SetCapacity(int newCapacity) {
  CMessage** grown = nullptr;
  if (newCapacity > 0) {
    constexpr int kLimit = static_cast<int>(XXX_MAX_ALLOC_SIZE / sizeof(CMessage*));
    // Checked on the number of entries, before the size in bytes is narrowed to DWORD.
    if (newCapacity > kLimit) throw CXxxException(XXX_E_OUTOFMEMORY);
    grown = static_cast<CMessage**>(XxxAlloc(static_cast<DWORD>(newCapacity * sizeof(CMessage*)), XXX_ALLOC_ZEROFILL,
                                             "", __LINE__, nullptr, MessageTag()));
    if (count > 0) std::memcpy(grown, items, static_cast<std::size_t>(count) * sizeof(CMessage*));
  }
  XxxFree(items);
  items = grown;
  capacity = newCapacity;
}

void CMessageReceiver::Grow() { SetCapacity(capacity + kGrowStep); }

void CMessageReceiver::Push(CMessage* message) {
  // No hold is taken here, which is how Broadcast and Post can tell that a suspended queue refused
  // the message.
  if (suspended != 0) return;
  // Grows one entry early: with 49 queued and room for 50, the next push raises the capacity to
  // 100. The hold is counted only afterwards, so a failed allocation leaves no hold without a
  // queue entry.
  if (count + 1 >= capacity) Grow();
  ++message->holders;
  items[count++] = message;
}

CMessage* CMessageReceiver::GetNext() {
  if (pendingDelete != nullptr) {
    delete pendingDelete;
    pendingDelete = nullptr;
  }
  if (readIndex < count) {
    CMessage* message = items[readIndex++];
    // The hold ends at reading, but the caller is about to use the message, so the last holder
    // parks it here until its next read.
    if (--message->holders <= 0) pendingDelete = message;
    return message;
  }
  // Entries already read keep their slots until this point, where the queue is rewound and its
  // block freed.
  readIndex = count = removeCursor = 0;
  SetCapacity(0);
  return nullptr;
}

void CMessageReceiver::DropType(BYTE messageType) {
  // Runs backwards so that the last entry, which fills the gap, has already been examined.
  // Dropping type 5 from 5, 7, 5, 9 gives 5, 7, 9 and then 9, 7, so the remaining messages can
  // change order.
  for (removeCursor = count - 1; removeCursor >= readIndex; --removeCursor) {
    CMessage* message = items[removeCursor];
    if (message->type != messageType) continue;
    items[removeCursor] = items[count - 1];
    --count;
    Release(message);
    // Shrinks by one step only when two steps are spare: at capacity 150 a count of 50 brings it
    // to 100, while 51 leaves it alone.
    if (capacity - 2 * kGrowStep >= count) SetCapacity(capacity - kGrowStep);
  }
  removeCursor = 0;
}

// The final read, which returns null, also deletes a parked message, so a pointer obtained earlier
// from GetNext must not be used after this.
void CMessageReceiver::Flush() {
  while (GetNext() != nullptr) {
  }
}

// ---- CMessageControl ---------------------------------------------------------

CMessageControl::~CMessageControl() { Clear(); }

void CMessageControl::Subscribe(CMessageControl* hub, BYTE type) {
  if (hub == nullptr) throw CXxxException(XXX_E_FAIL);
  CheckType(type);
  // A repeated subscription is ignored; otherwise Broadcast would push the same message twice into
  // one queue.
  if (IsSubscribed(hub, type)) return;
  // Everything is made before anything is linked, so a failure changes nothing.
  CMemoryTag* tag = MessageTag();
  std::unique_ptr<CXxxLinkChain> newChain;
  if (hub->typeTable[type] == nullptr) newChain.reset(new ("", __LINE__, nullptr, tag) CXxxLinkChain());
  std::unique_ptr<CMessageSubscription> subscription(new ("", __LINE__, nullptr, tag) CMessageSubscription(this));
  CMessageReceiver* receiver = FindReceiver(hub);
  std::unique_ptr<CMessageReceiver> newReceiver;
  if (receiver == nullptr) newReceiver.reset(new ("", __LINE__, nullptr, tag) CMessageReceiver(this, hub));

  // From here on the chains take over ownership from the smart pointers.
  if (newChain != nullptr) hub->typeTable[type] = newChain.release();
  hub->typeTable[type]->AddTail(subscription.release());
  if (newReceiver != nullptr) {
    receiver = newReceiver.release();
    receivers.AddTail(receiver);
  }
  // Counts one for each type subscribed at this hub; the receiver lives until the count returns to
  // zero.
  ++receiver->subscriptions;
}

bool CMessageControl::IsSubscribed(CMessageControl* hub, BYTE type) const {
  if (hub == nullptr || type >= kMessageTypes || hub->typeTable[type] == nullptr) return false;
  for (CXxxLinkItem* item = hub->typeTable[type]->GetHead(); item != nullptr; item = item->next) {
    if (static_cast<CMessageSubscription*>(item)->control == this) return true;
  }
  return false;
}

int CMessageControl::RemoveSubscriptions(CMessageControl* hub, BYTE type) {
  CXxxLinkChain* chain = hub->typeTable[type];
  if (chain == nullptr) return 0;
  int removed = 0;
  for (CXxxLinkItem* item = chain->GetHead(); item != nullptr;) {
    // Fetched first, because Delete ends the life of the item.
    CXxxLinkItem* next = item->next;
    if (static_cast<CMessageSubscription*>(item)->control == this) {
      chain->Delete(item);
      ++removed;
    }
    item = next;
  }
  // An empty chain is not kept, so a null table entry means that the type has no subscribers.
  if (chain->GetCount() == 0) {
    delete chain;
    hub->typeTable[type] = nullptr;
  }
  return removed;
}

// Drops the unread messages of the type before the link is removed. When it was the last type for
// this hub, the receiver goes too, together with whatever its queue still holds.
void CMessageControl::Unsubscribe(CMessageControl* hub, BYTE type) {
  if (hub == nullptr || type >= kMessageTypes || hub->typeTable[type] == nullptr) return;
  CMessageReceiver* receiver = FindReceiver(hub);
  if (receiver != nullptr) receiver->DropType(type);
  // Only a subscription that existed takes one from the receiver's count.
  if (RemoveSubscriptions(hub, type) == 0 || receiver == nullptr) return;
  if (--receiver->subscriptions <= 0) DeleteReceiver(receiver);
}

void CMessageControl::Broadcast(CMessage* message) {
  if (message == nullptr) return;
  if (message->type >= kMessageTypes) {
    // The hub already owns the message, so it has to be deleted before the exception leaves the
    // caller without it.
    delete message;
    throw CXxxException(XXX_E_FAIL);
  }
  if (CXxxLinkChain* chain = typeTable[message->type]) {
    for (CXxxLinkItem* item = chain->GetHead(); item != nullptr; item = item->next) {
      CMessageReceiver* receiver = static_cast<CMessageSubscription*>(item)->control->FindReceiver(this);
      if (receiver != nullptr) receiver->Push(message);
    }
  }
  // A message no queue took (no subscriber, or all of them suspended).
  if (message->holders <= 0) delete message;
}

// Bypasses the type chains: the message goes into the queue whatever types this control subscribed
// to. A suspended queue refuses it, and it is then deleted without an exception.
void CMessageControl::Post(CMessage* message, CMessageControl* hub) {
  if (message == nullptr) return;
  CMessageReceiver* receiver = FindReceiver(hub);
  if (receiver != nullptr) receiver->Push(message);
  if (message->holders <= 0) delete message;
  if (receiver == nullptr) throw CXxxException(XXX_E_FAIL);
}

CMessage* CMessageControl::GetNextMessage(CMessageControl* hub) {
  CMessageReceiver* receiver = FindReceiver(hub);
  return receiver != nullptr ? receiver->GetNext() : nullptr;
}

int CMessageControl::QueueLength(CMessageControl* hub) {
  CMessageReceiver* receiver = FindReceiver(hub);
  return receiver != nullptr ? receiver->count : 0;
}

void CMessageControl::Flush(CMessageControl* hub) {
  if (hub != nullptr) {
    if (CMessageReceiver* receiver = FindReceiver(hub)) receiver->Flush();
    return;
  }
  for (CXxxLinkItem* item = receivers.GetHead(); item != nullptr; item = item->next) {
    static_cast<CMessageReceiver*>(item)->Flush();
  }
}

// Flushes first, so nothing queued earlier is waiting after Resume; messages sent in between are
// lost to this listener, not kept for later.
void CMessageControl::Suspend(CMessageControl* hub) {
  Flush(hub);
  for (CXxxLinkItem* item = receivers.GetHead(); item != nullptr; item = item->next) {
    auto* receiver = static_cast<CMessageReceiver*>(item);
    if (hub == nullptr || receiver->hub == hub) receiver->suspended = 1;
  }
}

void CMessageControl::Resume(CMessageControl* hub) {
  for (CXxxLinkItem* item = receivers.GetHead(); item != nullptr; item = item->next) {
    auto* receiver = static_cast<CMessageReceiver*>(item);
    if (hub == nullptr || receiver->hub == hub) receiver->suspended = 0;
  }
}

void CMessageControl::DropType(CMessageControl* hub, BYTE type) {
  if (CMessageReceiver* receiver = FindReceiver(hub)) receiver->DropType(type);
}

// Remembers the last receiver found, so repeated reads from one hub skip the search. A null hub
// finds nothing, since Subscribe refuses to create a receiver for one.
CMessageReceiver* CMessageControl::FindReceiver(CMessageControl* hub) {
  if (lastReceiver != nullptr && lastReceiver->hub == hub) return lastReceiver;
  for (CXxxLinkItem* item = receivers.GetHead(); item != nullptr; item = item->next) {
    auto* receiver = static_cast<CMessageReceiver*>(item);
    if (receiver->hub != hub) continue;
    lastReceiver = receiver;
    return receiver;
  }
  return nullptr;
}

void CMessageControl::DeleteReceiver(CMessageReceiver* receiver) {
  // The remembered pointer must be cleared before the receiver goes, or the next FindReceiver
  // would read through it.
  if (lastReceiver == receiver) lastReceiver = nullptr;
  receivers.Delete(receiver);
}

void CMessageControl::Clear() {
  // As a listener: leave every hub, so that no hub keeps a subscriber that
  // is gone.
  while (CXxxLinkItem* item = receivers.GetHead()) {
    auto* receiver = static_cast<CMessageReceiver*>(item);
    CMessageControl* hub = receiver->hub;
    // Stops as soon as the receiver's count is used up, so the remaining types need not be
    // searched.
    for (int type = 0; type < kMessageTypes && receiver->subscriptions > 0; ++type) {
      receiver->subscriptions -= RemoveSubscriptions(hub, static_cast<BYTE>(type));
    }
    DeleteReceiver(receiver);
  }
  // As a hub: drop every subscription, and with it the subscribers' queues
  // for this hub, so that no listener keeps a receiver of a hub that is gone.
  for (CXxxLinkChain*& chain : typeTable) {
    if (chain == nullptr) continue;
    while (CXxxLinkItem* item = chain->GetHead()) {
      CMessageControl* listener = static_cast<CMessageSubscription*>(item)->control;
      chain->Delete(item);
      CMessageReceiver* receiver = listener->FindReceiver(this);
      // A listener subscribed to three types is met three times in this loop; its receiver is
      // deleted at the third, when the count reaches zero.
      if (receiver != nullptr && --receiver->subscriptions <= 0) listener->DeleteReceiver(receiver);
    }
    delete chain;
    chain = nullptr;
  }
}
