// The entity table: 16,000 records, the free, active and think chains, the
// per-owner lists of thinking entities, slot and unique-number handout.
#pragma once

#include <memory>
#include <vector>

#include "world/entities/Entity.h"

inline constexpr DWORD kEntityTableSize = 16000;
inline constexpr DWORD kEntityOwnerCount = 15;
inline constexpr BYTE kEntityOwnerNeutral = 12;
// DeadTime of the player entities: they never count as living.
inline constexpr DWORD kPlayerEntityDeadTime = 33;
// The fourth PhysicsShell value that puts an object on the think chain.
inline constexpr float kThinkingPhysicsValue = 0.7f;

// A run of free records on the free chain: the first slot and how many
// rising slots follow it.
struct SEntityFreeRun {
  WORD wFirst = 0;
  WORD wCount = 0;
  bool operator==(const SEntityFreeRun&) const = default;
};

class CEntityManager;
class CWorldStream;
struct CW3ObjectInstance;
struct SEntityCreateRecord;
struct SEntityType;
struct SOnShelterData;
struct Vec3;

// Creation flags.
inline constexpr DWORD kCreateKeepHeight = 0x1;
inline constexpr DWORD kCreateSite = 0x2;
inline constexpr DWORD kCreateSquareBaseIfAsked = 0x4;
inline constexpr DWORD kCreateUncounted = 0x10;
// The unique id of the gap fillers' type.
inline constexpr DWORD kGapFillerTypeUniqueId = 167230022;
// Another type whose objects never fill gaps.
inline constexpr DWORD kNoGapFillTypeUniqueId = 1815434952;

// The create kind of entities that arrive with a timed item trigger, and
// the unique id of the type whose trigger they get.
inline constexpr BYTE kCreateKindTimedArrival = 7;
inline constexpr DWORD kArrivalTriggerTypeUniqueId = 260800022;
// Gives an entity made with create kind 7 the item trigger of the arrival
// type, lasting as long as the animation of the first visual object of its
// default visual set: the OnTrigger controller's AddItemTrigger, or the
// hook when one is set (tests stand in for the controller; null puts the
// controller back). Without that object or type the entity gets no trigger.
using PFN_AddArrivalTrigger = void (*)(SEntity* entity, SEntityType& triggerType, CW3ObjectInstance* visualObject);
void SetArrivalTriggerHook(PFN_AddArrivalTrigger hook);

// An entity leaving the game: its type joins the set of its owner's
// game-server record (owners 0 to 14) unless it is there already; the
// player entities' and the gap fillers' types are never noted.
void NoteRemovedEntityType(const SEntity& entity);

// What CreateEntityFromParams takes.
struct SEntityCreateParams {
  DWORD createKind = 0;
  MapPos pos;
  DWORD typeIndex = 0;
  DWORD owner = 0;
  // Null: the float position of the cell.
  const Vec3* worldPos = nullptr;
  DWORD flags = 0;
  void* area = nullptr;
};

// The footprint size of an entity's square base (the x size of its type's
// square-base shape); 0 without one.
float GetSquareBaseSize(const SEntity* entity);

// What Init needs of the game start: the loader of the scenario's map and
// placed entities (run after the root entity is made; none: no entities).
struct SEntityInitStart {
  void (*pfnLoadEntities)(CEntityManager& manager, void* context) = nullptr;
  void* pContext = nullptr;
};

class CEntityManager {
 public:
  CEntityManager();
  CEntityManager(const CEntityManager&) = delete;
  CEntityManager& operator=(const CEntityManager&) = delete;
  ~CEntityManager();

  // Builds the table, puts slots 1 to 15,998 on the free chain, creates
  // the root entity in slot 1, runs the start's entity loader and creates
  // one player entity per active player slot 0 to 13.
  int Init(const SEntityInitStart* start = nullptr);
  void FinishInit();
  void Release();
  void Reset();
  SEntity* AllocSlot();
  SEntity* NewEntity(BYTE createKind, SEntity* parent, WORD typeIndex, BYTE owner, void* area, CMap* map,
                     float direction);
  SEntity* NewEntityOf(SEntity* parent, WORD typeIndex, BYTE owner) {
    return NewEntity(1, parent, typeIndex, owner, nullptr, nullptr, 0.0f);
  }
  void SetupEntity(SEntity* entity, SEntity* parent, CMap* map);

  // Puts a new entity of the type into the world on the parent (a map
  // entity or an entity with World data) at the cell: null when the type
  // has neither square-base nor OnWorld shell, its footprint leaves the map
  // level, the table is full or the entity gets no OnWorld data (nothing is
  // left behind). worldPos is read and receives the placed position; null
  // takes the float position of the cell.
  SEntity* CreateEntity(BYTE createKind, SEntity* parent, const CellPos& cell, WORD typeIndex, BYTE owner,
                        Vec3* worldPos, DWORD flags, void* area, const MapPos* mapPos, float direction);
  // CreateEntity without a map position; then the footprint goes into the
  // map grid for entities with OnMap data.
  SEntity* CreateEntityAt(BYTE createKind, SEntity* parent, const CellPos& cell, WORD typeIndex, BYTE owner,
                          const Vec3* worldPos, DWORD flags, void* area, float direction);
  // Null on any failure, exceptions included.
  SEntity* CreateEntityFromParams(const SEntityCreateParams& params);
  // A construction site (1.0 hit points, its site reserved for its owner).
  SEntity* CreateBuildSite(BYTE createKind, SEntity* parent, const Vec3& position, WORD typeIndex, BYTE owner,
                           void* area);
  // The map entity of a map level: the map's grid (filled from the map) and
  // world grid. A map whose size is not a multiple of 8 gets none: the
  // empty id.
  EntityId CreateMapEntity(CMap* map);
  SEntity* CreateGapFiller(const MapPos& pos);
  // Frees a record in use for reuse; a record that is not in use (or not
  // of this table) is left alone. The entity's type joins its owner's set
  // of types (NoteRemovedEntityType).
  void ReleaseEntitySlot(SEntity* entity);
  // The next allocation takes exactly the id's slot with its unique number
  // (when that slot is free) and clears the reservation.
  void SetReservedId(const EntityId& id) { m_ReservedId = id; }
  const EntityId& GetReservedId() const { return m_ReservedId; }
  void ClearEntity(SEntity* entity);
  // The entity leaves its owner's list of thinking entities and joins the
  // new owner's (slots 0 to 14); the owner byte is the caller's.
  void MoveToOwnerList(SEntity* entity, BYTE newOwner);
  SEntity* FindByScenarioId(DWORD id) const;

  // The record an id designates when its slot holds the same unique number,
  // whether alive or not; null otherwise.
  SEntity* Lookup(const EntityId& id) const;

  // The entity section of the saved game (EntitySave.cpp). Writing: every
  // active player's type state words (types 1 to count), then each saved
  // entity's old id, creation record and fields, then 8 zero bytes.
  // Reading: the saved kind of entity made by the scenario goes, every
  // record is made again in a new slot and the load remap table sends its
  // old slot there. A record that cannot be made again (an unknown type or
  // owner, no free slot, a footprint off the map) fails the load with
  // CXxxException 0x80048811; a short stream throws 0x80048005.
  void Serialize(CWorldStream& stream);
  // A new entity from the record (EntityCreation.cpp): on its map position
  // when that is valid, else under slot 2; null when it cannot be made.
  SEntity* RecreateEntity(const SEntityCreateRecord& record);
  // Writes the entity's id, creation record and fields (with its
  // controllers' data when asked); a reading stream gets nothing.
  void SaveEntity(SEntity* entity, CWorldStream& stream, bool withControllerData);
  // Reads what SaveEntity wrote and makes the entity again at the map
  // position; its old id then resolves to it. Throws as Serialize does.
  SEntity* LoadEntityAt(CWorldStream& stream, const MapPos& pos);
  // The remap entry of the old id's slot becomes the entity's slot (the
  // table is made, zero-filled, when missing).
  void SetLoadRemap(const EntityId& oldId, const SEntity* entity);

  // The free chain as runs of rising slots, in chain order: the order in
  // which later entities take their slots.
  std::vector<SEntityFreeRun> GetFreeRuns() const;
  // Puts the free chain in the runs' order and the unique counter at the
  // value, so that later entities take the slots and unique numbers they
  // took in the game the runs were read from. False, and nothing changes,
  // when the runs do not name every free record exactly once or the counter
  // lies below a unique number in use.
  bool RestoreFreeOrder(const std::vector<SEntityFreeRun>& runs, DWORD uniqueCounter);

  SEntity* GetTable() const { return m_pTable; }
  DWORD GetHighestSlot() const { return m_dwHighestSlot; }
  DWORD GetUniqueCounter() const { return m_dwUniqueCounter; }
  const SEntityChain& GetFreeChain() const { return m_FreeChain; }
  const SEntityChain& GetActiveChain() const { return m_ActiveChain; }
  const SEntityChain& GetThinkChain() const { return m_ThinkChain; }
  const SEntityChain& GetOwnerList(int owner) const { return m_aOwnerLists[owner]; }

 private:
  SEntity* m_pTable = nullptr;
  SEntityChain m_FreeChain;
  SEntityChain m_ActiveChain;
  SEntityChain m_ThinkChain;
  SEntityChain m_aOwnerLists[kEntityOwnerCount];
  SEntityLink* m_pOwnerLinks = nullptr;  // one owner-list link per record
  DWORD m_dwUniqueCounter = 0;
  DWORD m_dwHighestSlot = 0;
  EntityId m_ReservedId;
  // The shelter records of the map entities made here.
  std::vector<std::unique_ptr<SOnShelterData>> m_MapShelters;
  // The load remap table this table published (g_pLoadRemap).
  std::vector<DWORD> m_LoadRemap;

  void FillGaps(SEntity* entity);
  // The records and owner links, value-initialised, in memory of their own
  // (EntityManager.cpp says why); FreeTable ends them and gives the memory
  // back.
  void AllocTable();
  void FreeTable();
};

// Fills the map's grid from the map: blocked outside the playable
// rectangle, the level of each cell, and the states that the cell flags
// 4, 8 and 0x10, the cell height and the two cell tests give.
void InitMapGridFromMap(SOnShelterData& record);

extern CEntityManager* g_pEntityManager;
// The id of the first entity in slot order whose unique number from the
// scenario (the number the editor gave the placed unit) equals the number;
// the empty id for 0, a negative number, no such entity or no table.
EntityId FindEntityByUniqueNumber(LONG number);
extern SEntity* g_pEntityTable;
extern SEntity* g_aPlayerEntity[kEntityOwnerCount];

// Walks the think chain: the living entities of a world placement (any when
// null). The returned record may leave the chain before the next call.
class SEntityIterator {
 public:
  explicit SEntityIterator(void* worldPlace);
  SEntity* Next();

 private:
  void* m_pFilter;
  SEntityLink* m_pNext;
};

// Walks the think-chain entities of one owner (0 to 14; any other number:
// the whole think chain), passing over records that are no longer valid.
class SEntityOwnerIterator {
 public:
  explicit SEntityOwnerIterator(int owner);
  SEntity* Next();

 private:
  int m_iOwner;
  SEntityLink* m_pNext = nullptr;
  SEntityIterator m_All;
};

// Walks the slots from 2 up to the highest slot: every record in use of a
// world placement (any when null), dead ones included.
class SEntitySlotIterator {
 public:
  explicit SEntitySlotIterator(void* worldPlace);
  SEntity* Next();

 private:
  void* m_pFilter;
  DWORD m_dwSlot;
};
