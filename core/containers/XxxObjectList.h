// Small linked lists of owned objects and of listeners. Each node holds the
// next and previous node and the object; nodes are blocks without guard words.
// Walks stop at a null link or at one that holds the freed-memory fill.
#pragma once

#include "core/memory/XxxContainerAlloc.h"

struct SXxxListNode {
  SXxxListNode* pNext;
  SXxxListNode* pPrev;
  void* pObject;
};

inline constexpr int XXX_OBJECTLIST_LINE = 30;

// A new node from the allocation site line, linked after last (or alone).
SXxxListNode* XxxNewListNode(void* object, SXxxListNode* last, int line);
// Unlinks node from the list (first, last) and frees it.
void XxxFreeListNode(SXxxListNode*& first, SXxxListNode*& last, SXxxListNode* node);
// Frees every node of a circular list with a head node, counting count down,
// and leaves the head linked to itself.
void ListClear(SXxxListNode* head, int& count);

// A list of owned objects; T has Release() (answering a result) and Get(arg).
template <class T>
class CXxxObjectList {
 public:
  constexpr CXxxObjectList() = default;
  CXxxObjectList(const CXxxObjectList&) = delete;
  CXxxObjectList& operator=(const CXxxObjectList&) = delete;
  ~CXxxObjectList() { FreeNodes(); }

  void AddTail(T* object) {
    SXxxListNode* node = XxxNewListNode(object, m_pLast, XXX_OBJECTLIST_LINE);
    if (m_pFirst == nullptr) m_pFirst = node;
    m_pLast = node;
    ++m_nCount;
  }
  int GetCount() const { return m_nCount; }
  SXxxListNode* GetFirst() const { return m_pFirst; }

  // Each node is unlinked and freed before its object is released; answers
  // the last release's result (0 for an empty list).
  int DeleteAll() {
    int result = 0;
    while (!XxxIsDeadLink(m_pFirst)) {
      SXxxListNode* node = m_pFirst;
      T* object = static_cast<T*>(node->pObject);
      XxxFreeListNode(m_pFirst, m_pLast, node);
      --m_nCount;
      if (object != nullptr) result = object->Release();
    }
    m_pFirst = m_pLast = nullptr;
    m_nCount = 0;
    return result;
  }

  // Passes each object's Get(argument) to the predicate and stops at the
  // first that satisfies it; answers the predicate's final result.
  template <class A, class P>
  bool FindIf(const A& argument, P predicate) const {
    bool result = false;
    for (SXxxListNode* node = m_pFirst; !XxxIsDeadLink(node); node = node->pNext) {
      result = predicate(static_cast<T*>(node->pObject)->Get(argument));
      if (result) break;
    }
    return result;
  }

 private:
  void FreeNodes() {
    while (!XxxIsDeadLink(m_pFirst)) XxxFreeListNode(m_pFirst, m_pLast, m_pFirst);
    m_pFirst = m_pLast = nullptr;
    m_nCount = 0;
  }

  SXxxListNode* m_pFirst = nullptr;
  SXxxListNode* m_pLast = nullptr;
  int m_nCount = 0;
};

template <class T>
int ChainReleaseAll(CXxxObjectList<T>& list) {
  return list.DeleteAll();
}
template <class T, class A, class P>
bool ChainFindIf(const CXxxObjectList<T>& list, const A& argument, P predicate) {
  return list.FindIf(argument, predicate);
}

// A list of listeners of an owner; L has Attach(owner) and Detach(owner),
// each answering a result. kFirstLine and kNextLine are the allocation sites
// of the first and of later nodes.
template <class L, class Owner, int kFirstLine, int kNextLine>
class CXxxListenerListT {
 public:
  explicit CXxxListenerListT(Owner* owner = nullptr) : m_pOwner(owner) {}
  CXxxListenerListT(const CXxxListenerListT&) = delete;
  CXxxListenerListT& operator=(const CXxxListenerListT&) = delete;
  ~CXxxListenerListT() {
    while (!XxxIsDeadLink(m_pFirst)) XxxFreeListNode(m_pFirst, m_pLast, m_pFirst);
  }

  void SetOwner(Owner* owner) { m_pOwner = owner; }
  int GetCount() const { return m_nCount; }
  bool Contains(const L* listener) const {
    for (SXxxListNode* node = m_pFirst; !XxxIsDeadLink(node); node = node->pNext) {
      if (node->pObject == listener) return true;
    }
    return false;
  }

  // Appends the listener and answers its Attach result; 0 and no change when
  // it is already in the list.
  int Add(L* listener) {
    if (listener == nullptr || Contains(listener)) return 0;
    SXxxListNode* node = XxxNewListNode(listener, m_pLast, m_pFirst == nullptr ? kFirstLine : kNextLine);
    if (m_pFirst == nullptr) m_pFirst = node;
    m_pLast = node;
    ++m_nCount;
    return listener->Attach(m_pOwner);
  }

  // Removes every node of the listener, calling Detach once for each;
  // answers the last Detach result, 0 when none.
  int Remove(L* listener) {
    int result = 0;
    SXxxListNode* node = m_pFirst;
    while (!XxxIsDeadLink(node)) {
      SXxxListNode* next = node->pNext;
      if (node->pObject == listener) {
        XxxFreeListNode(m_pFirst, m_pLast, node);
        --m_nCount;
        result = listener->Detach(m_pOwner);
      }
      node = next;
    }
    return result;
  }

 private:
  Owner* m_pOwner;
  SXxxListNode* m_pFirst = nullptr;
  SXxxListNode* m_pLast = nullptr;
  int m_nCount = 0;
};

template <class L, class Owner>
using CXxxListenerList = CXxxListenerListT<L, Owner, 40, 41>;
template <class L, class Owner>
using ListenerList = CXxxListenerListT<L, Owner, 50, 51>;
