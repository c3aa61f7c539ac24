// Paths of the game server: a doubly linked chain of grid cells, each tied to
// the map it lies on, and transport waypoints that stand for a jump between
// two linked entities. Nodes come from one shared pool.
#pragma once

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CWorldStream;
class WaypointPool;
struct SWorld;

// Where the debug views draw a path: one mark at a world position (cells,
// as floats) of a world.
class IWaypointDrawer {
 public:
  virtual ~IWaypointDrawer() = default;
  virtual void DrawMark(SWorld* world, const Vec3& position, DWORD colour, float size) = 0;
};

// x and y of a transport waypoint.
inline constexpr SHORT kTransportCell = -999;
// The saved size of one node: x, y and three 8-byte ids.
inline constexpr std::size_t kWaypointNodeSavedSize = 4 + 3 * 8;

struct WaypointNode {
  WaypointNode* next;
  WaypointNode* prev;
  WaypointPool* pool;
  EntityId map;
  SHORT x;
  SHORT y;
  EntityId linkFrom;
  EntityId linkTo;
};

class WaypointPool {
 public:
  WaypointPool() = default;
  WaypointPool(const WaypointPool&) = delete;
  WaypointPool& operator=(const WaypointPool&) = delete;
  ~WaypointPool();

  // A node from the free chain, or a new one; its fields after the pool are
  // zero.
  WaypointNode* Take() {
    ++m_dwRequests;
    ++m_dwHandedOut;
    WaypointNode* node = m_pFree;
    if (node != nullptr) m_pFree = node->next;
    else node = Allocate();
    // Inline, so that the fields a caller sets next are not stored twice.
    node->next = node->prev = nullptr;
    node->pool = this;
    node->map = EntityId();
    node->x = 0;
    node->y = 0;
    node->linkFrom = EntityId();
    node->linkTo = EntityId();
    return node;
  }
  void Give(WaypointNode* node);
  DWORD CountFree() const;

  WaypointNode* m_pFree = nullptr;
  DWORD m_dwHandedOut = 0;   // nodes handed out in total
  DWORD m_dwRequests = 0;    // hand-outs
  DWORD m_dwAllocated = 0;   // nodes newly allocated

 private:
  WaypointNode* Allocate();
};
extern WaypointPool g_WaypointPool;

class WaypointList {
 public:
  WaypointList() = default;
  WaypointList(const WaypointList&) = delete;
  WaypointList& operator=(const WaypointList&) = delete;
  ~WaypointList() { Clear(); }

  void Init(LONG limit);
  void Init(const WaypointList& other) { Init(other.m_iLimit); }
  void Clear();
  void AppendPos(const MapPos& pos);
  void AppendTransport(const EntityId& from, const EntityId& to);
  void PrependPos(const MapPos& pos);
  // Removes count waypoints from index first on (clamped to the list).
  void RemoveRange(LONG first, LONG count);
  // Moves every waypoint of source into this list before index (at the end
  // for an index past the last).
  void InsertBefore(LONG index, WaypointList& source);
  void PrependTransport(const EntityId& from, const EntityId& to);
  void MoveInto(WaypointList& destination);
  void MoveIntoReversed(WaypointList& destination);
  void CopyTo(WaypointList& destination) const;
  void AppendCopyOf(const WaypointList& source);
  void TakeOver(WaypointList& destination);
  WaypointNode* NodeAt(LONG index) const;
  static bool IsUsable(const WaypointNode* node) { return node->x != kTransportCell; }
  static bool IsTransport(const WaypointNode* node) { return node->x == kTransportCell; }
  bool HasTransport() const;
  LONG ClampIndex(LONG index, LONG n) const;
  LONG IndexOf(const MapPos& pos) const;
  void Direction(LONG a, LONG b, float* out) const;
  // Marks every second usable waypoint (the first, third, ... of them) and
  // the last waypoint when it is usable, each at its global cell (the origin
  // of its map's grid plus the cell) on its map's world.
  void Draw(IWaypointDrawer* drawer, DWORD colour, float size) const;
  // Writes or reads the list. A read that does not fit (a count beyond the
  // bytes left or the list's limit, a short stream) leaves the list empty and
  // gives a result code; 0 on success.
  DWORD Serialize(CWorldStream& stream, WaypointPool* pool);

  LONG m_iCount = 0;
  WaypointNode* m_pFirst = nullptr;
  WaypointNode* m_pLast = nullptr;
  LONG m_iPosition = 0;
  WaypointPool* m_pPool = &g_WaypointPool;
  LONG m_iLimit = 0;

 private:
  WaypointNode* NewNode();
  void LinkLast(WaypointNode* node);
  void LinkFirst(WaypointNode* node);
  WaypointNode* UnlinkFirst();
  WaypointNode* UnlinkLast();
};
