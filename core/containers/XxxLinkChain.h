// The named, doubly linked, intrusive chain of the scheduler, the message
// hubs, the measure tree and the debug pages. A chain may carry a limit (it
// drops an item when it overflows) and has a built-in iterator that stays
// valid while items are unlinked during a walk.
#pragma once

#include "core/containers/XxxChain.h"
#include "core/containers/XxxString.h"

// Base of every item of a link chain; an item is in at most one chain.
// Items are deleted through their virtual destructor.
class CXxxLinkItem {
 public:
  CXxxLinkItem() = default;
  CXxxLinkItem(const CXxxLinkItem&) = delete;
  CXxxLinkItem& operator=(const CXxxLinkItem&) = delete;
  virtual ~CXxxLinkItem() = default;

  CXxxLinkItem* next = nullptr;
  CXxxLinkItem* prev = nullptr;
};

class CXxxLinkChain {
 public:
  CXxxLinkChain() = default;
  CXxxLinkChain(const CXxxLinkChain&) = delete;
  CXxxLinkChain& operator=(const CXxxLinkChain&) = delete;
  ~CXxxLinkChain() { Destroy(); }

  // Empty, unnamed, unlimited (items are not touched).
  void Init();
  void SetName(const char* text) { name = text; }
  const char* GetName() const { return name; }
  int GetCount() const { return count; }
  void SetLimit(int n) { limit = n; }
  int GetLimit() const { return limit; }
  CXxxLinkItem* GetHead() const { return head; }
  CXxxLinkItem* GetTail() const { return tail; }
  bool Contains(const CXxxLinkItem* item) const;

  // After the tail; a chain over its limit then deletes its head item.
  void AddTail(CXxxLinkItem* item);
  // Before the head; a chain over its limit then deletes the new item again.
  void AddHead(CXxxLinkItem* item);
  void InsertAfter(CXxxLinkItem* position, CXxxLinkItem* item);
  void InsertBefore(CXxxLinkItem* position, CXxxLinkItem* item);
  // Takes the item out (nothing when it is not in this chain); the built-in
  // iterator moves past it.
  void Unlink(CXxxLinkItem* item);
  void Delete(CXxxLinkItem* item);
  void DeleteAll();
  void UnlinkAll();
  void Destroy() { DeleteAll(); }

  // The built-in iterator: with no item the walk starts at the head (forward)
  // and the tail (backward), else just after (before) the item.
  void StartIteration(CXxxLinkItem* item = nullptr);
  // The next item of the walk forward (or backward); null at the end.
  CXxxLinkItem* Next();
  CXxxLinkItem* Prev();
  CXxxLinkItem* GetCurrent() const { return iterCurrent; }

  // Item n from the head, null past the end; ends any walk in progress.
  CXxxLinkItem* GetAt(int n);
  void Swap(CXxxLinkItem* a, CXxxLinkItem* b);
  // Appends all of other's items in order and leaves other empty.
  void MoveAllFrom(CXxxLinkChain& other);
  bool IsValid() const;
  // "Num: <count>  VALID" (or "  INVALID!!!!") appended to sink.
  void Dump(CXxxString& sink) const;

 private:
  void Link(CXxxLinkItem* item, CXxxLinkItem* after);

  const char* name = nullptr;
  int count = 0;
  int limit = 0;
  CXxxLinkItem* head = nullptr;
  CXxxLinkItem* tail = nullptr;
  CXxxLinkItem* iterNext = nullptr;
  CXxxLinkItem* iterPrev = nullptr;
  CXxxLinkItem* iterCurrent = nullptr;
};

// An iterator of its own over a link chain, for walks that must not disturb
// the chain's built-in one.
class CXxxLinkIterator {
 public:
  void Start(const CXxxLinkChain& onChain) {
    chain = &onChain;
    current = onChain.GetHead();
  }
  CXxxLinkItem* GetCurrent() const { return current; }
  CXxxLinkItem* Next() {
    if (current != nullptr) current = current->next;
    return current;
  }

 private:
  const CXxxLinkChain* chain = nullptr;
  CXxxLinkItem* current = nullptr;
};
