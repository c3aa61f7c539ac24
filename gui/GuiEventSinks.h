// Event-sink lists: an event source keeps a list of connected sinks, and a
// sink forwards the event to a plain function or to a method of a target
// object. One list type per argument signature; they all behave alike.
//
// A sink may add or remove sinks, clear the list or destroy the list's
// owner while a broadcast calls it: nodes removed during a broadcast are
// only unlinked when the outermost broadcast of that list ends (the
// broadcast skips them), and a list destroyed during a broadcast ends it.
#pragma once

#include <cstring>

#include "platform/win32/Win32Types.h"

template <class R, class... A>
class CEventSinkList;

// The sink interface.
template <class R, class... A>
class IEventSink {
 public:
  using List = CEventSinkList<R, A...>;

  virtual List* GetList() const = 0;
  virtual ~IEventSink() = default;
  // Remembers the list when the sink has none; answers 1.
  virtual INT OnConnect(List* list) = 0;
  virtual R Invoke(A... args) = 0;
  // Moves the sink: out of its current list when that is another one, and
  // remembers the new one.
  virtual void Reconnect(List* list) = 0;
  // Forgets the list; answers 1.
  virtual INT OnDisconnect() = 0;
};

// Result collectors of Broadcast: Collect answers whether to stop.
template <class R>
struct CCollectAll {
  bool Collect(const R&) { return false; }
  R Result() const { return R{}; }
};

template <class R>
struct CCollectLast {
  R value{};
  bool Collect(const R& result) {
    value = result;
    return false;
  }
  R Result() const { return value; }
};

template <class R>
struct CCollectFirstTrue {
  BYTE value = 0;
  bool Collect(const R& result) {
    value = static_cast<BYTE>(result);
    return value != 0;
  }
  BYTE Result() const { return value; }
};

template <class R>
struct CCollectFirstNonZero {
  INT value = 0;
  bool Collect(const R& result) {
    value = static_cast<INT>(result);
    return value != 0;
  }
  INT Result() const { return value; }
};

template <class R, class... A>
class CEventSinkList {
 public:
  using Sink = IEventSink<R, A...>;

  CEventSinkList() = default;
  CEventSinkList(const CEventSinkList&) = delete;
  CEventSinkList& operator=(const CEventSinkList&) = delete;
  // Clears the list; a broadcast running on it ends.
  ~CEventSinkList() {
    for (SBroadcast* b = m_pBroadcast; b != nullptr; b = b->pOuter) b->bListGone = true;
    m_pBroadcast = nullptr;
    Clear();
    FreeRemoved();
  }

  // Connects the sink unless it is in the list already (0 then); else the
  // sink's OnConnect result.
  INT Add(Sink* sink) {
    if (sink == nullptr) return 0;
    SNode* last = nullptr;
    for (SNode* n = m_pFirst; n != nullptr; n = n->pNext) {
      if (n->pSink == sink) return 0;
      last = n;
    }
    SNode* node = new SNode{nullptr, last, sink};
    if (last != nullptr) {
      last->pNext = node;
    } else {
      m_pFirst = node;
    }
    return sink->OnConnect(this);
  }

  // Disconnects every node of the sink; the last OnDisconnect's result (0
  // when the sink was not in the list).
  INT Remove(Sink* sink) {
    if (sink == nullptr) return 0;
    INT result = 0;
    SNode* n = m_pFirst;
    while (n != nullptr) {
      SNode* next = n->pNext;
      if (n->pSink == sink) {
        Drop(n);
        result = sink->OnDisconnect();
      }
      n = next;
    }
    return result;
  }

  // Disconnects every sink.
  void Clear() {
    SNode* n = m_pFirst;
    while (n != nullptr) {
      SNode* next = n->pNext;
      Sink* sink = n->pSink;
      if (sink != nullptr) {
        Drop(n);
        sink->OnDisconnect();
      }
      n = next;
    }
  }

  bool IsEmpty() const {
    for (SNode* n = m_pFirst; n != nullptr; n = n->pNext) {
      if (n->pSink != nullptr) return false;
    }
    return true;
  }
  // The number of connected sinks.
  INT GetCount() const {
    INT count = 0;
    for (SNode* n = m_pFirst; n != nullptr; n = n->pNext) count += n->pSink != nullptr ? 1 : 0;
    return count;
  }
  // The number of nodes, those waiting for the end of a broadcast included.
  INT GetNodeCount() const {
    INT count = 0;
    for (SNode* n = m_pFirst; n != nullptr; n = n->pNext) ++count;
    return count;
  }

  // Calls the sinks in order until the collector says stop; the collector's
  // result. A sink added during the broadcast behind the node being called
  // is reached when that node was not the last one.
  template <class Collector, class... Args>
  auto Broadcast(Args&&... args) {
    Collector collector;
    SBroadcast frame{m_pBroadcast, false};
    m_pBroadcast = &frame;
    SNode* n = m_pFirst;
    while (n != nullptr) {
      SNode* next = n->pNext;
      if (Sink* sink = n->pSink) {
        const R result = sink->Invoke(args...);
        if (frame.bListGone) return collector.Result();
        if (collector.Collect(result)) break;
        // The node taken before the call may since have been removed: it
        // still exists and is skipped.
      }
      n = next;
    }
    m_pBroadcast = frame.pOuter;
    if (m_pBroadcast == nullptr) FreeRemoved();
    return collector.Result();
  }

 private:
  struct SNode {
    SNode* pNext;
    SNode* pPrev;
    Sink* pSink;  // null: removed during a broadcast, freed when it ends
  };
  struct SBroadcast {
    SBroadcast* pOuter;
    bool bListGone;
  };

  void Unlink(SNode* n) {
    if (n->pPrev != nullptr) {
      n->pPrev->pNext = n->pNext;
    } else {
      m_pFirst = n->pNext;
    }
    if (n->pNext != nullptr) n->pNext->pPrev = n->pPrev;
  }
  // Outside a broadcast the node goes at once; inside one it stays linked
  // without its sink.
  void Drop(SNode* n) {
    if (m_pBroadcast == nullptr) {
      Unlink(n);
      delete n;
    } else {
      n->pSink = nullptr;
    }
  }
  void FreeRemoved() {
    SNode* n = m_pFirst;
    while (n != nullptr) {
      SNode* next = n->pNext;
      if (n->pSink == nullptr) {
        Unlink(n);
        delete n;
      }
      n = next;
    }
  }

  SNode* m_pFirst = nullptr;
  SBroadcast* m_pBroadcast = nullptr;
};

// A sink bound to a plain function (whose call answers R{}) or to a method
// of a target object. Destroying the sink disconnects it.
template <class R, class... A>
class CEventSink : public IEventSink<R, A...> {
 public:
  using List = CEventSinkList<R, A...>;
  using Function = void (*)(A...);

  explicit CEventSink(Function function) : m_pFunction(function) {}
  template <class T>
  CEventSink(T* target, R (T::*method)(A...))
      : m_pMethod(&CallMethod<T>), m_pTarget(target) {
    static_assert(sizeof(method) <= sizeof(m_abMethod), "a method pointer fits the sink");
    std::memcpy(m_abMethod, &method, sizeof(method));
  }
  CEventSink(const CEventSink&) = delete;
  CEventSink& operator=(const CEventSink&) = delete;
  ~CEventSink() override {
    if (m_pList != nullptr) m_pList->Remove(this);
  }

  List* GetList() const override { return m_pList; }
  INT OnConnect(List* list) override {
    if (m_pList == nullptr) m_pList = list;
    return 1;
  }
  R Invoke(A... args) override {
    if (m_pTarget == nullptr) {
      if (m_pFunction != nullptr) m_pFunction(args...);
      return R{};
    }
    return m_pMethod(this, args...);
  }
  // Moves the sink: out of its list and into the new one, so that it never
  // remembers a list that does not hold it (that list's end would leave it
  // pointing at a list that is gone).
  void Reconnect(List* list) override {
    if (list == m_pList) return;
    if (m_pList != nullptr) m_pList->Remove(this);
    m_pList = nullptr;
    if (list != nullptr) list->Add(this);
  }
  INT OnDisconnect() override {
    m_pList = nullptr;
    return 1;
  }

 private:
  template <class T>
  static R CallMethod(CEventSink* sink, A... args) {
    R (T::*method)(A...);
    std::memcpy(&method, sink->m_abMethod, sizeof(method));
    return (static_cast<T*>(sink->m_pTarget)->*method)(args...);
  }

  Function m_pFunction = nullptr;
  R (*m_pMethod)(CEventSink*, A...) = nullptr;
  void* m_pTarget = nullptr;
  alignas(void*) unsigned char m_abMethod[2 * sizeof(void*)] = {};
  List* m_pList = nullptr;
};
