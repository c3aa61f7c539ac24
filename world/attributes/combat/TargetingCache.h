// The targeting-world cache: for each block of 4 x 4 cells of a world, per
// player and per question (friends, enemies), the list of units and
// buildings within reach of that player's units there. A list is built
// once and shared by every unit that asks within 30 frames; lists are
// dropped 150 frames after they were built, oldest first.
#pragma once

#include <memory>
#include <vector>

#include "core/system/CycleTimer.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CWorldAttribute;
class CWorldStream;
class CTargetingWorldCache;
struct SEntity;

inline constexpr int kTargetingPlayers = 15;
inline constexpr int kTargetingQuestions = 5;
inline constexpr LONG kTargetingBlockCells = 4;
inline constexpr int kTargetingFriendQuestion = 0;
inline constexpr int kTargetingEnemyQuestion = 1;
// A list is reused while younger than this many frames...
inline constexpr DWORD kTargetingReuseFrames = 30;
// ... and dropped once older than this.
inline constexpr DWORD kTargetingKeepFrames = 150;
// The entries one list holds at most; further matches are dropped.
inline constexpr LONG kTargetingListLimit = 1000;
// The bytes of a list's header, counted in its size.
inline constexpr DWORD kTargetingListHeader = 40;
// The smallest reach a unit counts with.
inline constexpr LONG kTargetingMinReach = 10;

class CTargetingList {
 public:
  // The next entry that still names a live slot (the cursor moves past
  // it); stale entries are skipped; null at the end.
  SEntity* NextEntity();
  // As NextEntity, also skipping entities whose DeadTime is set.
  SEntity* NextLivingEntity();
  void Rewind() { iCursor = 0; }
  const EntityId* Entries() const { return reinterpret_cast<const EntityId*>(this + 1); }
  EntityId* Entries() { return reinterpret_cast<EntityId*>(this + 1); }

  // A list of exactly count entries, header cleared.
  static CTargetingList* Make(LONG count);
  static void Free(CTargetingList* list);

  CTargetingList* pNext = nullptr;
  CTargetingList* pPrev = nullptr;
  // The element of the player cache that holds the list; cleared when it
  // is dropped.
  CTargetingList** ppSlot = nullptr;
  LONG iCount = 0;
  // Entries that attack an entity of an enemy of their own owner.
  LONG iFighting = 0;
  // The largest reach of the player's units in the block, plus 1.
  LONG iReach = 0;
  DWORD dwFrame = 0;
  // 40 + 8 x count.
  DWORD dwSize = 0;
  DWORD dwSerial = 0;
  LONG iCursor = 0;
  DWORD dwPadding = 0;

 private:
  CTargetingList() = default;
};

class CTargetingPlayerCache {
 public:
  CTargetingPlayerCache(CTargetingWorldCache* world, int player, LONG blockCount);
  CTargetingWorldCache* pWorldCache;
  int iPlayer;
  // Block count x 5 lists.
  std::vector<CTargetingList*> apLists;
};

class CTargetingWorldCache {
 public:
  explicit CTargetingWorldCache(CWorldAttribute* world) { Init(world); }
  ~CTargetingWorldCache() { Release(); }
  CTargetingWorldCache(const CTargetingWorldCache&) = delete;
  CTargetingWorldCache& operator=(const CTargetingWorldCache&) = delete;

  void Init(CWorldAttribute* world);
  // Drops every list of every player cache and frees the caches.
  void Release();
  CTargetingPlayerCache* GetPlayerCache(int player);
  CTargetingList* GetFriendList(int player, LONG x, LONG y, SHORT level);
  CTargetingList* GetEnemyList(int player, LONG x, LONG y, SHORT level);
  // The list of the question for the block holding the cell: reused while
  // younger than 30 frames, else built anew. Null outside the world or for
  // a player outside 0 to 14.
  CTargetingList* GetList(int player, LONG x, LONG y, SHORT level, int question, BYTE relation);

  CWorldAttribute* GetWorld() const { return m_pWorld; }
  const EntityId& GetMapId() const { return m_MapId; }
  LONG GetColumns() const { return m_lColumns; }
  LONG GetRows() const { return m_lRows; }
  LONG GetBlockCount() const { return m_lCount; }
  // The world this cache was made for still stands as it was.
  bool Matches(const CWorldAttribute* world) const;

 private:
  CTargetingList* Build(int player, LONG bx, LONG by, SHORT level, BYTE relation);
  friend class CTargetingCacheSet;

  CWorldAttribute* m_pWorld = nullptr;
  EntityId m_MapId;
  LONG m_lWidth = 0;
  LONG m_lHeight = 0;
  LONG m_lColumns = 0;
  LONG m_lRows = 0;
  LONG m_lCount = 0;
  std::unique_ptr<CTargetingPlayerCache> m_apPlayers[kTargetingPlayers];
};

// The lists of the game in the order they were built, their bytes and
// peaks, and the cache of each world.
class CTargetingCacheSet {
 public:
  static CTargetingCacheSet& Get();
  CTargetingCacheSet() = default;
  ~CTargetingCacheSet() { Clear(); }
  CTargetingCacheSet(const CTargetingCacheSet&) = delete;
  CTargetingCacheSet& operator=(const CTargetingCacheSet&) = delete;

  // The cache of the world, made on first use; a world that went is
  // forgotten with its lists.
  CTargetingWorldCache* ForWorld(CWorldAttribute* world);
  // Drops lists from the head while the head is older than 150 frames,
  // and the caches of worlds that went.
  void Expire(DWORD frame);
  // Every list and world cache goes; the counters start again.
  void Clear();
  // A saved game's lists with their frames, so that a continued game reuses
  // what the saving game would have reused. Written as a tagged section
  // (nothing when there is no list); read only when the tag stands at the
  // stream's position. The lists read replace every list and wait until
  // their world's cache is asked for (a list of a block its world does not
  // have is dropped then). A count of 0 or above 65,536 lists, a player
  // outside 0 to 14 or more entries than a list holds throws 0x80048811, a
  // cut section 0x80048005; the lists held before stay then.
  void Serialize(CWorldStream& stream);
  DWORD GetWaitingCount() const { return static_cast<DWORD>(m_Waiting.size()); }

  void Append(CTargetingList* list);
  // Takes the list out of the chain and its slot, then frees it.
  void Drop(CTargetingList* list);
  DWORD NextSerial() { return ++m_dwBuilt; }
  // One line for the first list of the game that had more matches than
  // it can hold.
  void NoteOverflow(LONG matches);

  CTargetingList* GetHead() const { return m_pHead; }
  DWORD GetListCount() const { return m_dwCount; }
  DWORD GetTotalBytes() const { return m_dwTotalBytes; }
  DWORD GetPeakBytes() const { return m_dwPeakBytes; }
  DWORD GetPeakCount() const { return m_dwPeakCount; }
  DWORD GetBuiltCount() const { return m_dwBuilt; }
  bool HasOverflowed() const { return m_bOverflowLogged; }
  // The time spent building lists: one call per list built.
  CXxxCycleTimer& GetBuildTimer() { return m_BuildTimer; }

 private:
  CTargetingList* m_pHead = nullptr;
  CTargetingList* m_pTail = nullptr;
  DWORD m_dwCount = 0;
  DWORD m_dwTotalBytes = 0;
  DWORD m_dwPeakBytes = 0;
  DWORD m_dwPeakCount = 0;
  DWORD m_dwBuilt = 0;
  bool m_bOverflowLogged = false;
  CXxxCycleTimer m_BuildTimer;
  std::vector<std::unique_ptr<CTargetingWorldCache>> m_Worlds;

  // A loaded list waiting for its world's cache.
  struct SWaitingList {
    EntityId mapId;
    int iPlayer = 0;
    DWORD dwIndex = 0;
    LONG iFighting = 0;
    LONG iReach = 0;
    DWORD dwFrame = 0;
    std::vector<EntityId> entries;
  };
  std::vector<SWaitingList> m_Waiting;
  // The waiting lists of the cache's world take their slots.
  void Adopt(CTargetingWorldCache* cache);
};

// The server frame the cache reads (the game server's; 0 without one).
DWORD TargetingCacheFrame();
