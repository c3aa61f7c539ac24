/*
 * Implements a doubly linked list of waypoints whose nodes are recycled through a pool's free
 * list. Transfers between lists relink nodes where they can, while copies take new nodes from the
 * receiving list's pool. The link and unlink helpers keep both ends and the count in step, and
 * code that relinks by hand has to do the same. The limit is checked when lists are moved, copied
 * onto the end or loaded, not when a single waypoint is added.
 */
#include "gameserver/grid/WaypointList.h"

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "world/entities/WorldAccess.h"
#include "world/math/WorldStream.h"

WaypointPool g_WaypointPool;

namespace {

// Copies the values only; the links and the pool stay those of the target node, so a copy may
// belong to another pool than its original.
void CopyNodeValues(WaypointNode* to, const WaypointNode* from) {
  to->map = from->map;
  to->x = from->x;
  to->y = from->y;
  to->linkFrom = from->linkFrom;
  to->linkTo = from->linkTo;
}

}  // namespace

WaypointPool::~WaypointPool() {
  // Reaches the nodes on the free list only; those held by a list are not in this chain.
  while (m_pFree != nullptr) {
    WaypointNode* next = m_pFree->next;
    delete m_pFree;
    m_pFree = next;
  }
}

WaypointNode* WaypointPool::Allocate() {
  ++m_dwAllocated;
  return new WaypointNode();
}

void WaypointPool::Give(WaypointNode* node) {
  // Both links are overwritten, so the node must already be out of its list. The free list uses
  // next alone, and the node given last is at its head.
  node->prev = nullptr;
  node->next = m_pFree;
  m_pFree = node;
}

DWORD WaypointPool::CountFree() const {
  DWORD count = 0;
  for (const WaypointNode* node = m_pFree; node != nullptr; node = node->next) ++count;
  return count;
}

void WaypointList::Init(LONG limit) {
  Clear();
  m_pPool = &g_WaypointPool;
  m_iLimit = limit;
}

void WaypointList::Clear() {
  while (m_pFirst != nullptr) {
    WaypointNode* node = UnlinkFirst();
    // The node goes back to the pool recorded in it, not to m_pPool, since moved nodes may come
    // from another list's pool.
    node->pool->Give(node);
  }
  m_iCount = 0;
  m_iPosition = 0;
}

// A list that has no pool yet falls back to the global one.
WaypointNode* WaypointList::NewNode() { return (m_pPool != nullptr ? m_pPool : &g_WaypointPool)->Take(); }

void WaypointList::LinkLast(WaypointNode* node) {
  node->next = nullptr;
  node->prev = m_pLast;
  if (m_pLast != nullptr)
    m_pLast->next = node;
  else
    m_pFirst = node;
  m_pLast = node;
  ++m_iCount;
}

void WaypointList::LinkFirst(WaypointNode* node) {
  node->prev = nullptr;
  node->next = m_pFirst;
  if (m_pFirst != nullptr)
    m_pFirst->prev = node;
  else
    m_pLast = node;
  m_pFirst = node;
  ++m_iCount;
}

WaypointNode* WaypointList::UnlinkFirst() {
  WaypointNode* node = m_pFirst;
  if (node == nullptr) return nullptr;
  m_pFirst = node->next;
  if (m_pFirst != nullptr)
    m_pFirst->prev = nullptr;
  else
    m_pLast = nullptr;
  --m_iCount;
  // The caller now holds the node and must link it again or give it to its pool.
  node->next = node->prev = nullptr;
  return node;
}

WaypointNode* WaypointList::UnlinkLast() {
  WaypointNode* node = m_pLast;
  if (node == nullptr) return nullptr;
  m_pLast = node->prev;
  if (m_pLast != nullptr)
    m_pLast->next = nullptr;
  else
    m_pFirst = nullptr;
  --m_iCount;
  node->next = node->prev = nullptr;
  return node;
}

void WaypointList::AppendPos(const MapPos& pos) {
  WaypointNode* node = NewNode();
  node->map = pos.eidMap;
  node->x = pos.sp.x;
  node->y = pos.sp.y;
  LinkLast(node);
}

void WaypointList::PrependPos(const MapPos& pos) {
  WaypointNode* node = NewNode();
  node->map = pos.eidMap;
  node->x = pos.sp.x;
  node->y = pos.sp.y;
  LinkFirst(node);
}

void WaypointList::RemoveRange(LONG first, LONG count) {
  // A first index outside the list removes nothing, and a count past the end stops there: with 5
  // nodes, first 3 and count 10 remove nodes 3 and 4.
  WaypointNode* node = first >= 0 ? NodeAt(first) : nullptr;
  for (LONG i = 0; i < count && node != nullptr; ++i) {
    // Read before Give, which reuses next for the free list.
    WaypointNode* next = node->next;
    if (node->prev != nullptr) node->prev->next = node->next;
    else m_pFirst = node->next;
    if (node->next != nullptr) node->next->prev = node->prev;
    else m_pLast = node->prev;
    node->next = node->prev = nullptr;
    --m_iCount;
    node->pool->Give(node);
    node = next;
  }
}

void WaypointList::InsertBefore(LONG index, WaypointList& source) {
  // Found once and kept: each source node goes directly before it, which preserves their order. X
  // Y inserted at index 1 of A B gives A X Y B. An index outside the list appends.
  WaypointNode* at = index >= 0 && index < m_iCount ? NodeAt(index) : nullptr;
  while (WaypointNode* node = source.UnlinkFirst()) {
    if (at == nullptr) {
      LinkLast(node);
      continue;
    }
    node->next = at;
    node->prev = at->prev;
    if (at->prev != nullptr) at->prev->next = node;
    else m_pFirst = node;
    at->prev = node;
    ++m_iCount;
  }
}

void WaypointList::AppendTransport(const EntityId& from, const EntityId& to) {
  WaypointNode* node = NewNode();
  if (SEntity* entity = from.Resolve()) node->map = GetWorldAccess()->GetMapPos(entity).eidMap;
  node->x = node->y = kTransportCell;
  node->linkFrom = from;
  node->linkTo = to;
  LinkLast(node);
}

void WaypointList::PrependTransport(const EntityId& from, const EntityId& to) {
  // Builds the node at the end and moves it to the front, so both functions fill a transport node
  // alike.
  AppendTransport(from, to);
  WaypointNode* node = UnlinkLast();
  LinkFirst(node);
}

void WaypointList::MoveInto(WaypointList& destination) {
  // With room for every waypoint the chain is linked on whole: the same
  // links as moving them one by one.
  if (m_pFirst != nullptr && &destination != this && m_iCount <= destination.m_iLimit - destination.m_iCount) {
    m_pFirst->prev = destination.m_pLast;
    if (destination.m_pLast != nullptr)
      destination.m_pLast->next = m_pFirst;
    else
      destination.m_pFirst = m_pFirst;
    destination.m_pLast = m_pLast;
    destination.m_iCount += m_iCount;
    m_pFirst = m_pLast = nullptr;
    m_iCount = 0;
  }
  // Finds nothing after the whole-chain move. Otherwise the first nodes fill the remaining room
  // and the rest return to their pools: with limit 10, 8 held and 5 coming, 2 are linked and 3
  // given back.
  while (WaypointNode* node = UnlinkFirst()) {
    if (destination.m_iCount < destination.m_iLimit)
      destination.LinkLast(node);
    else
      node->pool->Give(node);
  }
  m_iPosition = 0;
}

void WaypointList::MoveIntoReversed(WaypointList& destination) {
  // Taking from the end turns A B C into C B A. When room runs out it is the front of this list
  // that is dropped: with room for two, C and B stay.
  while (WaypointNode* node = UnlinkLast()) {
    if (destination.m_iCount < destination.m_iLimit)
      destination.LinkLast(node);
    else
      node->pool->Give(node);
  }
  m_iPosition = 0;
}

void WaypointList::CopyTo(WaypointList& destination) const {
  // Without this check Clear would empty the list before it is copied.
  if (&destination == this) return;
  destination.Clear();
  destination.m_iLimit = m_iLimit;
  destination.m_iPosition = m_iPosition;
  for (const WaypointNode* node = m_pFirst; node != nullptr; node = node->next) {
    WaypointNode* copy = destination.NewNode();
    CopyNodeValues(copy, node);
    destination.LinkLast(copy);
  }
}

void WaypointList::AppendCopyOf(const WaypointList& source) {
  if (&source == this) return;
  // Stops at this list's own limit; the waypoints that do not fit are left out.
  for (const WaypointNode* node = source.m_pFirst; node != nullptr && m_iCount < m_iLimit; node = node->next) {
    WaypointNode* copy = NewNode();
    CopyNodeValues(copy, node);
    LinkLast(copy);
  }
}

void WaypointList::TakeOver(WaypointList& destination) {
  if (&destination == this) return;
  // This list is the giver: its nodes pass to the destination by pointer, together with pool,
  // position and limit. Afterwards it is empty but keeps its own pool and limit, so it can be
  // filled again.
  destination.Clear();
  destination.m_iCount = m_iCount;
  destination.m_pFirst = m_pFirst;
  destination.m_pLast = m_pLast;
  destination.m_iPosition = m_iPosition;
  destination.m_pPool = m_pPool;
  destination.m_iLimit = m_iLimit;
  m_iCount = 0;
  m_pFirst = m_pLast = nullptr;
  m_iPosition = 0;
}

WaypointNode* WaypointList::NodeAt(LONG index) const {
  if (index < 0 || index >= m_iCount) return nullptr;
  // Walks from the nearer end: of 10 nodes, index 4 takes four steps forward and index 7 two steps
  // back.
  if (index < m_iCount / 2) {
    WaypointNode* node = m_pFirst;
    for (LONG i = 0; i < index; ++i) node = node->next;
    return node;
  }
  WaypointNode* node = m_pLast;
  for (LONG i = m_iCount - 1; i > index; --i) node = node->prev;
  return node;
}

bool WaypointList::HasTransport() const {
  for (const WaypointNode* node = m_pFirst; node != nullptr; node = node->next)
    if (IsTransport(node)) return true;
  return false;
}

LONG WaypointList::ClampIndex(LONG index, LONG n) const {
  // Goes up to n steps forward from index but stops before a transport waypoint. With a transport
  // at 5, index 2 and n 10 give 4. The starting node itself is not tested, and an index without a
  // node comes back unchanged.
  const WaypointNode* node = NodeAt(index);
  if (node == nullptr) return index;
  LONG steps = 0;
  while (steps < n && node->next != nullptr) {
    if (IsTransport(node->next)) return index + steps;
    node = node->next;
    ++steps;
  }
  return index + steps;
}

LONG WaypointList::IndexOf(const MapPos& pos) const {
  // Searches from the end, so a position that occurs twice gives its later index.
  LONG index = m_iCount - 1;
  for (const WaypointNode* node = m_pLast; node != nullptr; node = node->prev, --index)
    if (IsUsable(node) && node->map.wId == pos.eidMap.wId && node->map.uqId == pos.eidMap.uqId &&
        node->x == pos.sp.x && node->y == pos.sp.y)
      return index;
  return -1;
}

void WaypointList::Direction(LONG a, LONG b, float* out) const {
  out[0] = out[1] = out[2] = 0.0f;
  // Shifts the pair back so that it ends on the last node: with 6 nodes, a 4 and b 3 become nodes
  // 2 and 5. A list too short for b leaves the second node null and the result zero.
  if (a + b > m_iCount - 1) a = m_iCount - b - 1;
  if (a < 0) a = 0;
  const WaypointNode* from = NodeAt(a);
  const WaypointNode* to = NodeAt(a + b);
  if (from == nullptr || to == nullptr || from == to) return;
  // Points from the later node back to the earlier one, without normalising: (2, 3) and (5, 3)
  // give (-3, 0).
  out[0] = static_cast<float>(from->x - to->x);
  out[1] = static_cast<float>(from->y - to->y);
}

void WaypointList::Draw(IWaypointDrawer* drawer, DWORD colour, float size) const {
  if (drawer == nullptr) return;
  LONG usable = 0;
  for (const WaypointNode* node = m_pFirst; node != nullptr; node = node->next) {
    if (!IsUsable(node)) continue;
    // Draws every second usable waypoint and also the last node, so the end of the path shows: of
    // four usable ones, the first, third and fourth. Skipped nodes do not shift the alternation.
    if (usable++ % 2 == 0 || node == m_pLast) {
      MapPos pos;
      pos.eidMap = node->map;
      pos.sp = {node->x, node->y, 0};
      drawer->DrawMark(pos.GetWorld(), pos.GetCell().ToFloat(), colour, size);
    }
  }
}

DWORD WaypointList::Serialize(CWorldStream& stream, WaypointPool* pool) {
  m_pPool = pool != nullptr ? pool : &g_WaypointPool;
  if (stream.IsWriting()) {
    DWORD position = static_cast<DWORD>(m_iPosition);
    DWORD limit = static_cast<DWORD>(m_iLimit);
    DWORD count = static_cast<DWORD>(m_iCount);
    // The reading half below takes the fields in this same order; change both together.
    stream.SerializeU32(position);
    stream.SerializeU32(limit);
    stream.SerializeU32(count);
    for (WaypointNode* node = m_pFirst; node != nullptr; node = node->next) {
      stream.SerializeI16(node->x);
      stream.SerializeI16(node->y);
      node->map.Serialize(stream);
      node->linkFrom.Serialize(stream);
      node->linkTo.Serialize(stream);
    }
    return 0;
  }
  Clear();
  try {
    DWORD position = 0;
    DWORD limit = 0;
    DWORD count = 0;
    stream.SerializeU32(position);
    stream.SerializeU32(limit);
    stream.SerializeU32(count);
    // The count is checked against the bytes left before any node is made, so a false count cannot
    // cause a flood of allocations. A rejected record leaves the list empty with its former limit.
    const std::size_t left = stream.GetBuffer().size() - stream.GetPosition();
    if (static_cast<LONG>(limit) < 0 || count > limit || count > left / kWaypointNodeSavedSize)
      return XXX_E_BADFORMAT;
    m_iLimit = static_cast<LONG>(limit);
    for (DWORD i = 0; i < count; ++i) {
      WaypointNode* node = NewNode();
      // Linked before its values are read: if a read throws, the Clear in the handler finds this
      // node too and returns it to its pool.
      LinkLast(node);
      stream.SerializeI16(node->x);
      stream.SerializeI16(node->y);
      node->map.Serialize(stream);
      node->linkFrom.Serialize(stream);
      node->linkTo.Serialize(stream);
    }
    m_iPosition = static_cast<LONG>(position);
  } catch (CXxxCException& e) {
    Clear();
    return e.GetCode();
  }
  return 0;
}
