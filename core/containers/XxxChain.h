// Object chains: doubly linked lists whose owner keeps a name, a count, the
// head and tail links and a list of safe iterators that survive removals.
// A chain is linear (head's prev and tail's next are null) or circular (they
// point at each other); the first insertion into an empty chain chooses.
#pragma once

#include <cstddef>

#include "core/objects/XxxObject.h"

// Distance from the start of a class to one of its members. The classes of
// the family have virtual functions, so the compiler's note that offsetof is
// only guaranteed for standard-layout types is silenced here, in one place;
// both compilers we build with lay such members out at fixed offsets.
#define XXX_DEFINE_MEMBER_OFFSET(name, type, member)              \
  _Pragma("GCC diagnostic push")                                  \
  _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")        \
  constexpr std::size_t name = offsetof(type, member);            \
  _Pragma("GCC diagnostic pop")

struct SXxxLink {
  SXxxLink* prev = nullptr;
  SXxxLink* next = nullptr;
};

using PFN_XXXLINKDELETER = void (*)(SXxxLink* link);

class CXxxChainBase;
class CXxxChainExBase;

// Exchanges the places of two nodes of a list given by its head and tail.
// Works for neighbouring and distant nodes, linear and circular lists.
template <class N>
void XxxSwapNodes(N*& head, N*& tail, N* a, N* b) {
  if (a == b || a == nullptr || b == nullptr) return;
  if (b->next == a && a->next != b) {
    N* t = a;
    a = b;
    b = t;
  }
  if (a->next == b && b->next != a) {
    N* before = a->prev;
    N* after = b->next;
    if (before != nullptr) before->next = b;
    b->prev = before;
    b->next = a;
    a->prev = b;
    a->next = after;
    if (after != nullptr) after->prev = a;
  } else if (a->next == b && b->next == a) {
    // The only two nodes of a circular list: the ring itself is unchanged.
  } else {
    N* ap = a->prev;
    N* an = a->next;
    N* bp = b->prev;
    N* bn = b->next;
    if (ap != nullptr) ap->next = b;
    if (an != nullptr) an->prev = b;
    if (bp != nullptr) bp->next = a;
    if (bn != nullptr) bn->prev = a;
    a->prev = bp;
    a->next = bn;
    b->prev = ap;
    b->next = an;
  }
  if (head == a) head = b; else if (head == b) head = a;
  if (tail == a) tail = b; else if (tail == b) tail = a;
}

// A safe iterator. While attached it sits at the front of its chain's
// iterator list, and the chain moves its next link on when that link goes.
//   for (SXxxLink* l = it.GetCurrent(); l != nullptr; l = it.Step()) ...
class CXxxChainIterator {
 public:
  CXxxChainIterator() = default;
  // Starts on the chain's head, walking forward or backward.
  CXxxChainIterator(CXxxChainBase* chain, bool forward);
  CXxxChainIterator(const CXxxChainIterator&) = delete;
  CXxxChainIterator& operator=(const CXxxChainIterator&) = delete;
  virtual ~CXxxChainIterator();

  // The chain is about to remove link, which is this iterator's next link.
  virtual void OnRemove(SXxxLink* link);

  void Attach(CXxxChainBase* chain);
  void Detach();
  // Points the iterator at item of chain (joining the chain's iterators);
  // the next link is item's neighbour in the direction of travel.
  void Set(CXxxChainBase* chain, SXxxLink* item, bool forward);
  // Makes next current and takes the neighbour after it; answers current.
  SXxxLink* Step();
  // Moves n links forward (n >= 0) or back from current.
  void Skip(int n);
  // The same, wrapping from the tail to the head and back.
  void SkipWrap(int n);

  SXxxLink* GetCurrent() const { return current; }
  SXxxLink* GetNext() const { return next; }
  CXxxChainBase* GetChain() const { return chain; }
  bool IsForward() const { return forward; }

  CXxxChainIterator* prevIterator = nullptr;
  CXxxChainIterator* nextIterator = nullptr;
  CXxxChainBase* chain = nullptr;
  SXxxLink* current = nullptr;
  SXxxLink* next = nullptr;
  bool forward = true;

 private:
  friend class CXxxChainBase;
  void SkipImpl(int n, bool wrap);
};

class CXxxChainBase : public CXxxObject {
  XXX_DECLARE_CLASS_TYPE()

 public:
  CXxxChainBase() = default;
  CXxxChainBase(const CXxxChainBase&) = delete;
  CXxxChainBase& operator=(const CXxxChainBase&) = delete;
  // Clears every registered iterator; the links are the owner's (Destroy).
  ~CXxxChainBase() override;

  bool IsValid() const override;
  // Deletes every link with XxxFree.
  void Destroy() override;

  bool IsEmpty() const { return count == 0; }
  bool IsCircular() const { return head != nullptr && head->prev != nullptr; }

  SXxxLink* Add(SXxxLink* link, bool circular = false);
  SXxxLink* AddHead(SXxxLink* link, bool circular = false);
  int InsertBefore(SXxxLink* link, SXxxLink* before);
  int InsertAfter(SXxxLink* link, SXxxLink* after);
  int Remove(SXxxLink* link);
  // Removes up to n links from first on; answers the link after the last.
  SXxxLink* RemoveCount(SXxxLink* first, int n);
  int RemoveRange(SXxxLink* first, SXxxLink* last);
  int Delete(SXxxLink* link, PFN_XXXLINKDELETER deleter = nullptr);
  SXxxLink* DeleteCount(SXxxLink* first, int n, PFN_XXXLINKDELETER deleter = nullptr);
  int DeleteRange(SXxxLink* first, SXxxLink* last, PFN_XXXLINKDELETER deleter = nullptr);
  void DeleteAll(PFN_XXXLINKDELETER deleter = nullptr);
  int IndexOf(const SXxxLink* link) const;
  void Swap(SXxxLink* a, SXxxLink* b);
  // Cuts the n links first..last out of source and puts them after `after`
  // (after the tail when null).
  CXxxChainBase* MoveFrom(CXxxChainBase* source, SXxxLink* first, SXxxLink* last, int n, SXxxLink* after);
  void MoveCount(CXxxChainBase* source, SXxxLink* first, int n, SXxxLink* after);
  void MoveRange(CXxxChainBase* source, SXxxLink* first, SXxxLink* last, SXxxLink* after);
  void MoveAll(CXxxChainBase* source, SXxxLink* after);
  // A new chain made through this chain's descriptor, holding the links;
  // none when the descriptor cannot create one.
  CXxxChainBase* CloneCount(SXxxLink* first, int n);
  CXxxChainBase* CloneRange(SXxxLink* first, SXxxLink* last);

  // The link after (or before) link, null at the ends of a linear chain.
  SXxxLink* NextOf(const SXxxLink* link) const { return link == tail ? nullptr : link->next; }
  SXxxLink* PrevOf(const SXxxLink* link) const { return link == head ? nullptr : link->prev; }

  int count = 0;
  SXxxLink* head = nullptr;
  SXxxLink* tail = nullptr;
  CXxxChainIterator* iterators = nullptr;

 private:
  static void FreeLink(SXxxLink* link, PFN_XXXLINKDELETER deleter);
  // Number of links from first to last (0 when last is not reached).
  int CountRange(const SXxxLink* first, const SXxxLink* last) const;
};

// A chain item: its link lives inside the object, and it knows its chain.
class CXxxChainItemExBase : public CXxxObject {
  XXX_DECLARE_CLASS_TYPE()

 public:
  CXxxChainItemExBase() = default;
  explicit CXxxChainItemExBase(const char* itemName) : CXxxObject(itemName) {}
  CXxxChainItemExBase(const CXxxChainItemExBase&) = delete;
  CXxxChainItemExBase& operator=(const CXxxChainItemExBase&) = delete;
  // Leaves its chain.
  ~CXxxChainItemExBase() override;

  // Leaves its chain and clears chain.
  void Destroy() override;

  // The item whose embedded link this is.
  static CXxxChainItemExBase* FromLink(SXxxLink* link);

  SXxxLink link;
  CXxxChainExBase* chain = nullptr;
};

class CXxxChainExBase : public CXxxChainBase {
  XXX_DECLARE_CLASS_TYPE()

 public:
  CXxxChainExBase() = default;
  // Takes every item out without destroying it.
  ~CXxxChainExBase() override;

  // Destroys the head item until the chain is empty.
  void Destroy() override;
  int Compare(const CXxxObject* other, int hint) const override;

  using Item = CXxxChainItemExBase;
  Item* AddItem(Item* item, bool circular = false);
  Item* AddItemHead(Item* item, bool circular = false);
  int InsertItemAfter(Item* item, Item* after);
  int InsertItemBefore(Item* item, Item* before);
  // The item's own Destroy (which takes it out of the chain).
  void RemoveItem(Item* item);
  // Takes the item out of this chain without destroying it.
  int UnlinkItem(Item* item);
  void MoveItems(CXxxChainExBase* source, Item* first, int n, Item* after);
  void MoveItems(CXxxChainExBase* source, Item* first, Item* last, Item* after);
  void DestroyItems(Item* first, int n);
  void DestroyItems(Item* first, Item* last);
  // Copies through the items' descriptors, inserted after `after`.
  // 0x80048008 (also the thread's last error) when a copy fails, after the
  // copies made so far were destroyed; 0x48000 on success.
  DWORD CloneItems(CXxxChainExBase* source, Item* first, int n, Item* after);
  DWORD CloneItems(CXxxChainExBase* source, Item* first, Item* last, Item* after);
  Item* FindByName(const char* itemName, Item* start) const;
  void InsertSorted(Item* item, bool circular = false);
  void Sort();
  void SwapItems(Item* a, Item* b);

  Item* GetHeadItem() const { return head != nullptr ? Item::FromLink(head) : nullptr; }
  Item* GetTailItem() const { return tail != nullptr ? Item::FromLink(tail) : nullptr; }
  Item* GetNextItem(const Item* item) const;
  Item* GetPrevItem(const Item* item) const;

 private:
  void Adopt(Item* first, int n);
  int CountItems(Item* first, Item* last) const;
};
