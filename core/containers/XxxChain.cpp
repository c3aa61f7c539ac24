#include "core/containers/XxxChain.h"

#include <cstring>

#include "core/memory/MemoryControl.h"
#include "core/errors/ResultCodes.h"
#include "platform/win32/Win32Error.h"

XXX_IMPLEMENT_CLASS_TYPE(CXxxChainBase, &CXxxObject::s_ClassType);
XXX_IMPLEMENT_CLASS_TYPE(CXxxChainItemExBase, &CXxxObject::s_ClassType);
XXX_IMPLEMENT_CLASS_TYPE(CXxxChainExBase, &CXxxChainBase::s_ClassType);

// ---- iterators -------------------------------------------------------------

CXxxChainIterator::CXxxChainIterator(CXxxChainBase* onChain, bool forwardFlag) {
  Set(onChain, onChain != nullptr ? onChain->head : nullptr, forwardFlag);
}

CXxxChainIterator::~CXxxChainIterator() { Detach(); }

void CXxxChainIterator::OnRemove(SXxxLink* link) {
  SXxxLink* after = forward ? chain->NextOf(link) : chain->PrevOf(link);
  next = (after == link) ? nullptr : after;
}

void CXxxChainIterator::Attach(CXxxChainBase* onChain) {
  if (chain == onChain) return;
  Detach();
  if (onChain == nullptr) return;
  chain = onChain;
  prevIterator = nullptr;
  nextIterator = onChain->iterators;
  if (nextIterator != nullptr) nextIterator->prevIterator = this;
  onChain->iterators = this;
}

void CXxxChainIterator::Detach() {
  if (chain == nullptr) return;
  if (prevIterator != nullptr) prevIterator->nextIterator = nextIterator;
  else chain->iterators = nextIterator;
  if (nextIterator != nullptr) nextIterator->prevIterator = prevIterator;
  prevIterator = nextIterator = nullptr;
  chain = nullptr;
}

void CXxxChainIterator::Set(CXxxChainBase* onChain, SXxxLink* item, bool forwardFlag) {
  Attach(onChain);
  forward = forwardFlag;
  current = item;
  next = (item == nullptr || chain == nullptr) ? nullptr
         : (forward ? chain->NextOf(item) : chain->PrevOf(item));
}

SXxxLink* CXxxChainIterator::Step() {
  current = next;
  next = (current == nullptr || chain == nullptr) ? nullptr
         : (forward ? chain->NextOf(current) : chain->PrevOf(current));
  return current;
}

void CXxxChainIterator::SkipImpl(int n, bool wrap) {
  if (chain == nullptr) return;
  const bool ahead = n >= 0;
  for (int steps = ahead ? n : -n; steps > 0 && current != nullptr; --steps) {
    SXxxLink* to = ahead ? chain->NextOf(current) : chain->PrevOf(current);
    if (to == nullptr && wrap) to = ahead ? chain->head : chain->tail;
    current = to;
  }
  forward = ahead;
  SXxxLink* after = nullptr;
  if (current != nullptr) {
    after = ahead ? chain->NextOf(current) : chain->PrevOf(current);
    if (after == nullptr && wrap) after = ahead ? chain->head : chain->tail;
  }
  next = after;
}

void CXxxChainIterator::Skip(int n) { SkipImpl(n, false); }
void CXxxChainIterator::SkipWrap(int n) { SkipImpl(n, true); }

// ---- plain chains ----------------------------------------------------------

CXxxChainBase::~CXxxChainBase() {
  // Iterators that outlive the chain must not touch it.
  CXxxChainIterator* it = iterators;
  while (it != nullptr) {
    CXxxChainIterator* following = it->nextIterator;
    it->prevIterator = it->nextIterator = nullptr;
    it->chain = nullptr;
    it->next = nullptr;
    it = following;
  }
  iterators = nullptr;
}

void CXxxChainBase::Destroy() { DeleteAll(nullptr); }

SXxxLink* CXxxChainBase::Add(SXxxLink* link, bool circular) {
  if (head == nullptr) {
    head = tail = link;
    link->prev = link->next = circular ? link : nullptr;
  } else {
    const bool ring = IsCircular();
    link->prev = tail;
    tail->next = link;
    link->next = ring ? head : nullptr;
    if (ring) head->prev = link;
    tail = link;
  }
  ++count;
  return link;
}

SXxxLink* CXxxChainBase::AddHead(SXxxLink* link, bool circular) {
  if (head == nullptr) return Add(link, circular);
  const bool ring = IsCircular();
  link->next = head;
  head->prev = link;
  link->prev = ring ? tail : nullptr;
  if (ring) tail->next = link;
  head = link;
  ++count;
  return link;
}

int CXxxChainBase::InsertAfter(SXxxLink* link, SXxxLink* after) {
  if (after == nullptr) {
    AddHead(link);
    return count;
  }
  link->prev = after;
  link->next = after->next;
  if (after->next != nullptr) after->next->prev = link;
  after->next = link;
  if (tail == after) tail = link;
  return ++count;
}

int CXxxChainBase::InsertBefore(SXxxLink* link, SXxxLink* before) {
  if (before == nullptr) {
    Add(link);
    return count;
  }
  link->next = before;
  link->prev = before->prev;
  if (before->prev != nullptr) before->prev->next = link;
  before->prev = link;
  if (head == before) head = link;
  return ++count;
}

int CXxxChainBase::Remove(SXxxLink* link) {
  if (link == nullptr || count == 0) return count;
  for (CXxxChainIterator* it = iterators; it != nullptr;) {
    CXxxChainIterator* following = it->nextIterator;
    if (it->next == link) it->OnRemove(link);
    it = following;
  }
  if (head == link && tail == link) {
    head = tail = nullptr;
  } else {
    if (link->prev != nullptr) link->prev->next = link->next;
    if (link->next != nullptr) link->next->prev = link->prev;
    if (head == link) head = link->next;
    if (tail == link) tail = link->prev;
  }
  link->prev = link->next = nullptr;
  return --count;
}

SXxxLink* CXxxChainBase::RemoveCount(SXxxLink* first, int n) {
  SXxxLink* link = first;
  for (; link != nullptr && n > 0 && count > 0; --n) {
    SXxxLink* following = NextOf(link);
    Remove(link);
    link = following;
  }
  return link;
}

int CXxxChainBase::RemoveRange(SXxxLink* first, SXxxLink* last) {
  RemoveCount(first, CountRange(first, last));
  return count;
}

void CXxxChainBase::FreeLink(SXxxLink* link, PFN_XXXLINKDELETER deleter) {
  if (deleter != nullptr) deleter(link);
  else XxxFree(link, FALSE);
}

int CXxxChainBase::Delete(SXxxLink* link, PFN_XXXLINKDELETER deleter) {
  if (link == nullptr) return count;
  Remove(link);
  FreeLink(link, deleter);
  return count;
}

SXxxLink* CXxxChainBase::DeleteCount(SXxxLink* first, int n, PFN_XXXLINKDELETER deleter) {
  SXxxLink* link = first;
  for (; link != nullptr && n > 0 && count > 0; --n) {
    SXxxLink* following = NextOf(link);
    Delete(link, deleter);
    link = following;
  }
  return link;
}

int CXxxChainBase::DeleteRange(SXxxLink* first, SXxxLink* last, PFN_XXXLINKDELETER deleter) {
  DeleteCount(first, CountRange(first, last), deleter);
  return count;
}

void CXxxChainBase::DeleteAll(PFN_XXXLINKDELETER deleter) {
  while (head != nullptr) Delete(head, deleter);
}

int CXxxChainBase::CountRange(const SXxxLink* first, const SXxxLink* last) const {
  int n = 0;
  for (const SXxxLink* link = first; link != nullptr && n < count; link = NextOf(link)) {
    ++n;
    if (link == last) return n;
  }
  return 0;
}

int CXxxChainBase::IndexOf(const SXxxLink* link) const {
  if (link == nullptr) return -1;
  int index = 0;
  for (const SXxxLink* at = head; at != nullptr && index < count; at = NextOf(at), ++index) {
    if (at == link) return index;
  }
  return -1;
}

void CXxxChainBase::Swap(SXxxLink* a, SXxxLink* b) {
  if (count == 2 && IsCircular()) {
    SXxxLink* t = head;
    head = tail;
    tail = t;
    return;
  }
  XxxSwapNodes(head, tail, a, b);
}

CXxxChainBase* CXxxChainBase::MoveFrom(CXxxChainBase* source, SXxxLink* first, SXxxLink* last, int n,
                                       SXxxLink* after) {
  if (source == nullptr || first == nullptr || last == nullptr || n <= 0) return this;
  // Cut the piece out of the source.
  if (n >= source->count) {
    source->head = source->tail = nullptr;
  } else {
    SXxxLink* before = first->prev;
    SXxxLink* behind = last->next;
    if (before != nullptr) before->next = behind;
    if (behind != nullptr) behind->prev = before;
    if (source->head == first) source->head = behind;
    if (source->tail == last) source->tail = before;
  }
  source->count -= n;
  if (source->count < 0) source->count = 0;
  // Put it in after `after`.
  if (head == nullptr) {
    first->prev = nullptr;
    last->next = nullptr;
    head = first;
    tail = last;
  } else {
    SXxxLink* at = after != nullptr ? after : tail;
    SXxxLink* behind = at->next;
    at->next = first;
    first->prev = at;
    last->next = behind;
    if (behind != nullptr) behind->prev = last;
    if (tail == at) tail = last;
  }
  count += n;
  return this;
}

void CXxxChainBase::MoveCount(CXxxChainBase* source, SXxxLink* first, int n, SXxxLink* after) {
  if (source == nullptr || first == nullptr || n <= 0) return;
  SXxxLink* last = first;
  int moved = 1;
  while (moved < n && source->NextOf(last) != nullptr) {
    last = source->NextOf(last);
    ++moved;
  }
  MoveFrom(source, first, last, moved, after);
}

void CXxxChainBase::MoveRange(CXxxChainBase* source, SXxxLink* first, SXxxLink* last, SXxxLink* after) {
  if (source == nullptr || (first == nullptr && last == nullptr)) return;
  if (first == nullptr) first = source->head;
  if (last == nullptr) last = source->tail;
  const int n = source->CountRange(first, last);
  if (n > 0) MoveFrom(source, first, last, n, after);
}

void CXxxChainBase::MoveAll(CXxxChainBase* source, SXxxLink* after) {
  if (source == nullptr || source == this || source->count == 0) return;
  MoveFrom(source, source->head, source->tail, source->count, after);
}

CXxxChainBase* CXxxChainBase::CloneCount(SXxxLink* first, int n) {
  CXxxObject* object = GetClassType()->CreateObject();
  if (object == nullptr) return nullptr;
  if (!object->IsKindOf(&CXxxChainBase::s_ClassType)) {
    delete object;
    return nullptr;
  }
  auto* clone = static_cast<CXxxChainBase*>(object);
  clone->MoveCount(this, first, n, nullptr);
  return clone;
}

CXxxChainBase* CXxxChainBase::CloneRange(SXxxLink* first, SXxxLink* last) {
  const int n = CountRange(first, last);
  return n > 0 ? CloneCount(first, n) : nullptr;
}

bool CXxxChainBase::IsValid() const {
  if (head == nullptr) return tail == nullptr && count == 0;
  if (tail == nullptr) return false;
  if (head->prev != nullptr && head->prev != tail) return false;
  int visited = 1;
  const SXxxLink* link = head;
  while (link != tail) {
    const SXxxLink* following = link->next;
    if (following == nullptr || following->prev != link || visited > count) return false;
    link = following;
    ++visited;
  }
  if (tail->next != nullptr && tail->next != head) return false;
  return visited == count;
}

// ---- chain items -----------------------------------------------------------

CXxxChainItemExBase* CXxxChainItemExBase::FromLink(SXxxLink* link) {
  if (link == nullptr) return nullptr;
  XXX_DEFINE_MEMBER_OFFSET(kLinkOffset, CXxxChainItemExBase, link);
  return reinterpret_cast<CXxxChainItemExBase*>(reinterpret_cast<char*>(link) - kLinkOffset);
}

CXxxChainItemExBase::~CXxxChainItemExBase() {
  if (chain != nullptr) chain->UnlinkItem(this);
}

void CXxxChainItemExBase::Destroy() {
  if (chain != nullptr) chain->UnlinkItem(this);
}

// ---- chains of items -------------------------------------------------------

CXxxChainExBase::~CXxxChainExBase() {
  while (head != nullptr) UnlinkItem(Item::FromLink(head));
}

void CXxxChainExBase::Destroy() {
  while (head != nullptr) {
    SXxxLink* was = head;
    Item::FromLink(head)->Destroy();
    // An item whose Destroy keeps it in the chain is taken out here, so the
    // loop always ends.
    if (head == was) UnlinkItem(Item::FromLink(head));
  }
}

int CXxxChainExBase::Compare(const CXxxObject* other, int hint) const {
  if (other == nullptr || !other->IsKindOf(&CXxxChainExBase::s_ClassType)) return 1;
  const auto* chainOther = static_cast<const CXxxChainExBase*>(other);
  if (count != chainOther->count) return count < chainOther->count ? -1 : 1;
  const SXxxLink* a = head;
  const SXxxLink* b = chainOther->head;
  for (int i = 0; i < count && a != nullptr && b != nullptr; ++i) {
    const int result = Item::FromLink(const_cast<SXxxLink*>(a))->Compare(
        Item::FromLink(const_cast<SXxxLink*>(b)), hint);
    if (result != 0) return result;
    a = NextOf(a);
    b = chainOther->NextOf(b);
  }
  return 0;
}

CXxxChainItemExBase* CXxxChainExBase::AddItem(Item* item, bool circular) {
  Add(&item->link, circular);
  item->chain = this;
  return item;
}

CXxxChainItemExBase* CXxxChainExBase::AddItemHead(Item* item, bool circular) {
  AddHead(&item->link, circular);
  item->chain = this;
  return item;
}

int CXxxChainExBase::InsertItemAfter(Item* item, Item* after) {
  item->chain = this;
  return InsertAfter(&item->link, after != nullptr ? &after->link : nullptr);
}

int CXxxChainExBase::InsertItemBefore(Item* item, Item* before) {
  item->chain = this;
  return InsertBefore(&item->link, before != nullptr ? &before->link : nullptr);
}

void CXxxChainExBase::RemoveItem(Item* item) {
  if (item != nullptr) item->Destroy();
}

int CXxxChainExBase::UnlinkItem(Item* item) {
  if (item == nullptr || item->chain != this) return count;
  Remove(&item->link);
  item->chain = nullptr;
  return count;
}

void CXxxChainExBase::Adopt(Item* first, int n) {
  SXxxLink* link = &first->link;
  for (int i = 0; i < n && link != nullptr; ++i, link = NextOf(link)) Item::FromLink(link)->chain = this;
}

void CXxxChainExBase::MoveItems(CXxxChainExBase* source, Item* first, int n, Item* after) {
  if (source == nullptr || first == nullptr || n <= 0) return;
  const int before = count;
  MoveCount(source, &first->link, n, after != nullptr ? &after->link : nullptr);
  Adopt(first, count - before);
}

void CXxxChainExBase::MoveItems(CXxxChainExBase* source, Item* first, Item* last, Item* after) {
  if (source == nullptr || first == nullptr || last == nullptr) return;
  MoveItems(source, first, source->CountItems(first, last), after);
}

int CXxxChainExBase::CountItems(Item* first, Item* last) const {
  int n = 0;
  for (const SXxxLink* link = &first->link; link != nullptr && n < count; link = NextOf(link)) {
    ++n;
    if (link == &last->link) return n;
  }
  return 0;
}

void CXxxChainExBase::DestroyItems(Item* first, int n) {
  Item* item = first;
  for (; item != nullptr && n > 0; --n) {
    Item* following = GetNextItem(item);
    item->Destroy();
    item = following;
  }
}

void CXxxChainExBase::DestroyItems(Item* first, Item* last) {
  if (first == nullptr || last == nullptr) return;
  DestroyItems(first, CountItems(first, last));
}

DWORD CXxxChainExBase::CloneItems(CXxxChainExBase* source, Item* first, int n, Item* after) {
  if (source == nullptr || first == nullptr || n <= 0) return XXX_OK;
  CXxxChainExBase copies;
  int made = 0;
  for (Item* item = first; item != nullptr && made < n; item = source->GetNextItem(item), ++made) {
    CXxxObject* copy = item->GetClassType()->CloneObject(item);
    if (copy == nullptr || !copy->IsKindOf(&CXxxChainItemExBase::s_ClassType)) {
      delete copy;
      while (copies.head != nullptr) {
        Item* done = copies.GetHeadItem();
        copies.UnlinkItem(done);
        done->Destroy();
        delete done;
      }
      SetLastError(XXX_E_OUTOFMEMORY);
      return XXX_E_OUTOFMEMORY;
    }
    copies.AddItem(static_cast<Item*>(copy));
  }
  if (copies.head != nullptr) MoveItems(&copies, copies.GetHeadItem(), copies.count, after);
  return XXX_OK;
}

DWORD CXxxChainExBase::CloneItems(CXxxChainExBase* source, Item* first, Item* last, Item* after) {
  if (source == nullptr || first == nullptr || last == nullptr) return XXX_OK;
  return CloneItems(source, first, source->CountItems(first, last), after);
}

CXxxChainItemExBase* CXxxChainExBase::FindByName(const char* itemName, Item* start) const {
  if (itemName == nullptr) return nullptr;
  Item* item = start != nullptr ? GetNextItem(start) : GetHeadItem();
  for (; item != nullptr; item = GetNextItem(item)) {
    if (item->name != nullptr && std::strcmp(item->name, itemName) == 0) return item;
  }
  return nullptr;
}

void CXxxChainExBase::InsertSorted(Item* item, bool circular) {
  Item* at = GetTailItem();
  while (at != nullptr && item->Compare(at, 0) < 0) at = GetPrevItem(at);
  if (at != nullptr) InsertItemAfter(item, at);
  else AddItemHead(item, circular);
}

void CXxxChainExBase::Sort() {
  for (Item* q = GetHeadItem(); q != nullptr; q = GetNextItem(q)) {
    for (Item* p = GetNextItem(q); p != nullptr; p = GetNextItem(p)) {
      if (q->Compare(p, 0) > 0) {
        Swap(&q->link, &p->link);
        // q now stands where p stood: keep walking from the position.
        Item* t = q;
        q = p;
        p = t;
      }
    }
  }
}

void CXxxChainExBase::SwapItems(Item* a, Item* b) {
  if (a == nullptr || b == nullptr || a == b) return;
  CXxxChainExBase* chainA = a->chain;
  CXxxChainExBase* chainB = b->chain;
  if (chainA == chainB) {
    if (chainA != nullptr) chainA->Swap(&a->link, &b->link);
    return;
  }
  if (chainA == nullptr || chainB == nullptr) return;
  Item* beforeA = chainA->GetPrevItem(a);
  Item* beforeB = chainB->GetPrevItem(b);
  chainA->UnlinkItem(a);
  chainB->UnlinkItem(b);
  if (beforeB != nullptr) chainB->InsertItemAfter(a, beforeB); else chainB->AddItemHead(a);
  if (beforeA != nullptr) chainA->InsertItemAfter(b, beforeA); else chainA->AddItemHead(b);
}

CXxxChainItemExBase* CXxxChainExBase::GetNextItem(const Item* item) const {
  SXxxLink* link = item != nullptr ? NextOf(&item->link) : nullptr;
  return link != nullptr ? Item::FromLink(link) : nullptr;
}

CXxxChainItemExBase* CXxxChainExBase::GetPrevItem(const Item* item) const {
  SXxxLink* link = item != nullptr ? PrevOf(&item->link) : nullptr;
  return link != nullptr ? Item::FromLink(link) : nullptr;
}
