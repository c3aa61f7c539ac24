// The editor's entity world: the table of 16,000 entity records of the open
// scenario, its free and used slot lists, the unique-id handout and the
// per-document holder that makes a document's world the current one.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/XxxSimpleList.h"
#include "editor/shell/DimensionGrid.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/shapes/EntityAreaBox.h"

inline constexpr int kEditorWorldOutOfMemory = static_cast<int>(0x80048008u);
// Slots handed out: 1 to 15,998 (0 and 15,999 never).
inline constexpr WORD kEditorFirstSlot = 1;
inline constexpr WORD kEditorLastSlot = static_cast<WORD>(kEntityTableSize - 2);
// The type of the world entity and of the map dimensions; their owner.
inline constexpr WORD kEditorWorldEntityType = 1;
inline constexpr WORD kEditorDimensionEntityType = 2;
inline constexpr BYTE kEditorNeutralOwner = 12;
// The id kind of a map dimension entity.
inline constexpr signed char kEditorDimensionKind = 6;
// The movement layer of flying entities.
inline constexpr BYTE kEditorAirLayer = 1;

// The two wall types that stand only on a post of their owner's wall.
inline constexpr DWORD kEditorWallGateType = 73374832u;
inline constexpr DWORD kEditorWallTowerType = 192580015u;
// Posts with a record value (length) above this can be replaced.
inline constexpr float kEditorWallPostMinValue = 4.0f;
// Told when an entity takes another unique id (the visual control and the
// map follow it).
using PFN_EditorEntityIdChanged = void (*)(SEntity* entity, const EntityId& old);
extern PFN_EditorEntityIdChanged g_pfnEditorEntityIdChanged;

// Makes the table's records; null when memory runs out. Tests replace it
// to see the world refuse to start.
using PFN_EditorTableAlloc = SEntity* (*)(size_t count);
void SetEditorTableAllocator(PFN_EditorTableAlloc alloc);

// A facing brought into [-180, 180): (facing + 3780) modulo 360, minus 180.
float NormalizeEditorFacing(float facing);

// The id the next allocation must take (unique id 0: none).
struct SEditorPendingId {
  BYTE kind = 0;
  WORD slot = 0;
  DWORD uqId = 0;
};

// What a new entity is made from (a record of the scenario's entity list or
// a tool's placement).
struct SEditorCreationRecord {
  DimensionGrid* grid = nullptr;
  CellPos cell;
  WORD typeIndex = 0;
  BYTE owner = 0;
  // Null: the cell as floats at height 0.
  const Vec3* worldPos = nullptr;
  // Receives the new entity when given.
  SEntity** out = nullptr;
  // The unique id the entity must take (0: the next one).
  DWORD uqId = 0;
  const std::vector<CellPos>* footprint = nullptr;
  float facing = 0.0f;
  // The variant by position in the type's list, and the name a stored
  // entity gave it (empty: the list's name of the variant).
  BYTE variant = 0;
  std::string variantName;
};

class CEditorWorld;
class CMap;

// Reads and writes the world's entities in the scenario's entity list; the
// scenario module gives the real one.
class IEditorEntityListIO {
 public:
  virtual ~IEditorEntityListIO() = default;
  // Makes each record of the kept bytes an entity of the world; 0 or the
  // reader's error code.
  virtual int ReadEntityList(CEditorWorld& world, const std::vector<BYTE>& kept) = 0;
  virtual int WriteEntityList(const CEditorWorld& world, std::vector<BYTE>& stream) = 0;
};

class CEditorWorld {
 public:
  CEditorWorld() = default;
  CEditorWorld(const CEditorWorld&) = delete;
  CEditorWorld& operator=(const CEditorWorld&) = delete;
  ~CEditorWorld();

  // Seeds the random generator with the time in seconds when asked,
  // allocates the table (kEditorWorldOutOfMemory, and no table, when that
  // fails), builds the players' type tables from the global types, resets
  // the slots and creates the world entity (type 1, owner 12) in slot 1.
  int Init(bool seedRandom = true);
  void Release();
  // Every record cleared, slots 1 to 15,998 on the free list in order, the
  // unique counter 0, no pending id.
  void Reset();

  // A slot and its id: the pending id when one is set (taken once), else
  // the first free slot with the next unique id. Null when the table is
  // full or the pending slot is not free.
  SEntity* AllocEntity();
  void SetPendingId(const SEditorPendingId& id) { m_Pending = id; }
  const SEditorPendingId& GetPendingId() const { return m_Pending; }

  // A new entity of the owner's type (owner 0 to 13): owner, type, kind,
  // facing, hit points and mana of the type, no colour, the movement layer,
  // the creation time and the type's name. Null, with nothing left behind,
  // when no slot is free or the owner has no such type.
  SEntity* CreateEntity(SEntity* parent, WORD typeIndex, BYTE owner, BYTE variant, float facing);
  // Takes the entity out of the used list, clears its record and appends
  // its slot to the free list (reused only after the never-used slots).
  // Records that are not in use here are left alone.
  void RemoveEntity(SEntity* entity);

  // From a record: the pending id when a unique id is asked for (in the
  // first free slot; refused when that id is in use already), then
  // CreateEntityAt with the record's position. True when created.
  bool CreateEntityFromRecord(const SEditorCreationRecord& record);
  // CanPlace, then CreateEntityFromRecord.
  bool TryCreateEntity(const SEditorCreationRecord& record);
  // A map's dimension: an entity of type 2 for owner 12 of kind 6 with a
  // grid of the map's size of its own. Null when it cannot be made.
  SEntity* CreateMapDimension(LONG width, LONG height);
  // The dimension of a map: a grid of the map's size that knows its map;
  // the map records the entity's id as its own and, unless its id is to be
  // kept, takes the entity's unique id as its id.
  SEntity* CreateMapDimension(CMap* map, bool keepId);
  // The grid a dimension entity carries, or null.
  DimensionGrid* GetDimensionGrid(const SEntity* dimension) const;
  // Removes everything that stands on the entity's own grid (until nothing
  // is left), then the entity.
  void RemoveEntityDeep(SEntity* entity);
  void RemoveAllDimensions();
  // The kept entity-list bytes read into this world (the variants then
  // resolved by name), or the world written to the stream, through the
  // scenario module's reader and writer.
  int Load(IEditorEntityListIO& io, const std::vector<BYTE>& kept);
  int SaveToStream(IEditorEntityListIO& io, std::vector<BYTE>& stream) const;

  // Checks that every footprint cell (cell + offset; none given: the cell
  // alone) lies inside the grid's margin, creates the entity, sets its
  // position (the cell as floats, the given height) and centre, and
  // registers its footprint in the grid. Null when the footprint leaves the
  // margin or the creation fails.
  SEntity* CreateEntityAt(DimensionGrid* grid, const CellPos& cell, WORD typeIndex, BYTE owner,
                          const std::vector<CellPos>* footprint, float height, float facing, BYTE variant = 0);
  // Whether a new entity's footprint may stand there: inside the margin and
  // no footprint cell holding an entity of the same movement layer; always
  // with "Force place" on.
  bool CanPlace(const DimensionGrid* grid, const CellPos& cell, WORD typeIndex, BYTE owner,
                const std::vector<CellPos>* footprint) const;
  // One entity on every cell of the area (offsets from the cell) where
  // CanPlace allows it, standing at the height of its footprint on the
  // grid's map (PlacementHeightUnderShape; 0 on a grid without a map); the
  // number created.
  int FillArea(DimensionGrid* grid, const CellPos& cell, const std::vector<CellPos>& area, WORD typeIndex,
               BYTE owner, const std::vector<CellPos>* footprint, float facing);
  // Removes the entities of the cell's list until it is empty.
  void RemoveAllInCell(DimensionGrid* grid, LONG x, LONG z);
  void RemoveAllInArea(DimensionGrid* grid, const CellPos& cell, const std::vector<CellPos>& area);
  // The grid made again at the new size with its entities moved by
  // (dx, dz): cells, positions and centres; those that no longer fit are
  // removed. The number removed.
  int ResizeDimension(DimensionGrid* grid, LONG width, LONG height, LONG dx, LONG dz);
  // The shape placement record of a wall piece (in half cells), given to
  // the entity and freed with it; null for none.
  void SetAreaBox(SEntity* entity, const CEntityAreaBox& box);
  CEntityAreaBox* GetAreaBox(const SEntity* entity) const;
  // The grid the entity's footprint is registered in, or null.
  DimensionGrid* GetEntityGrid(const SEntity* entity) const;

  // Another unique id for the entity; false (nothing changed) for 0, for
  // an id another entity has or for a record not in use.
  bool SetEntityId(SEntity* entity, DWORD uqId);
  // The type index and record from the owner's table; false for a type the
  // owner's table lacks.
  bool SetEntityType(SEntity* entity, WORD typeIndex);
  // The height; entities of the air layer fly at the type's flying height
  // above it.
  void SetEntityHeight(SEntity* entity, float height);
  // The world position and the centre (position + half the footprint), and
  // the footprint registered again at the position's cell; false (the
  // entity left where it was) when the footprint would leave the margin.
  bool SetEntityPosition(SEntity* entity, const Vec3& position);
  // The facing brought into range; a footprint generated for the facing is
  // made again and registered again.
  bool SetEntityFacing(SEntity* entity, float facing);
  // Gives the entity a footprint that turns with its facing: a box of
  // width x depth cells, or a circle of that diameter; registered now.
  bool SetRotatingFootprint(SEntity* entity, float width, float depth, bool round);
  bool HasRotatingFootprint(const SEntity* entity) const;

  // False when the type may not stand among the entities within 5 cells of
  // its footprint: a type with the flag 0x8 near an entity whose resource is
  // of kind 0 or 3, or a type with such a resource near one with the flag.
  bool CheckTypeConflicts(const DimensionGrid* grid, const CellPos& cell, WORD typeIndex, BYTE owner,
                          const std::vector<CellPos>* footprint) const;
  // The grid's cell checks ("Force place" makes every cell free): inside
  // the margin with nothing, or nothing of the layer, on the cell; whether
  // a cell of the shape at the cell holds an entity of the layer.
  bool IsCellFree(const DimensionGrid* grid, LONG x, LONG z) const;
  bool IsCellFreeForLayer(const DimensionGrid* grid, LONG x, LONG z, BYTE layer) const;
  bool IsShapeOccupied(const DimensionGrid* grid, LONG x, LONG z, const std::vector<CellPos>& shape,
                       BYTE layer) const;
  // Free for the type's movement layer and without conflicts.
  bool CanStandOn(const DimensionGrid* grid, const CellPos& cell, WORD typeIndex, BYTE owner) const;
  // The wall post of the owner on the cell: a wall entity whose record is a
  // segment longer than 4.0; null for none.
  SEntity* FindWallPostAt(const DimensionGrid* grid, LONG x, LONG z, BYTE owner) const;

  // An entity's variant (its position in the type's variant list) and the
  // variant's name; 0 and none for a record not in use.
  BYTE GetEntityVariant(const SEntity* entity) const;
  const std::string* GetEntityVariantName(const SEntity* entity) const;
  void SetEntityVariantName(SEntity* entity, const std::string& name);
  // Every entity with a variant name takes the position of that name in
  // its type's variant list; a name the list lacks gives variant 0 and is
  // kept. The number of names not found.
  int ResolveVariantsByName();
  bool AreVariantListsBuilt() const { return m_bVariantListsBuilt; }

  // The entity among slots 0 to the highest used slot with the unique id,
  // or with the key (the 32-bit value after its id); null for none or 0.
  SEntity* FindById(DWORD uqId) const;
  SEntity* FindByKey(DWORD key) const;

  // The record in use at the slot; null outside the table or for a free slot.
  SEntity* GetAt(DWORD slot) const;
  bool IsInUse(const SEntity* entity) const;

  // A parent's child links (the ids of its children, in order): the
  // entity's list of held entities, which the scenario file keeps as its
  // references and the game reads back into the same list.
  std::vector<EntityId> GetChildLinks(const SEntity* parent) const;
  void SetChildLinks(SEntity* parent, const std::vector<EntityId>& links);

  SEntity* GetTable() const { return m_pTable; }
  DWORD GetHighestSlot() const { return m_dwHighestSlot; }
  DWORD GetUniqueCounter() const { return m_dwUniqueCounter; }
  // A number kept outside the world (a stored record it holds no entity
  // for) is never handed out: the counter moves up to it.
  void ReserveUniqueNumber(DWORD uqId) {
    if (uqId > m_dwUniqueCounter) m_dwUniqueCounter = uqId;
  }
  // The lowest number above both the counter and the given one that no
  // entity has.
  DWORD NextFreeUniqueNumber(DWORD above) const;
  int GetFreeCount() const { return m_FreeList.count; }
  int GetUsedCount() const { return m_UsedList.count; }

 private:
  struct SSlotNode {
    SXxxSimpleNode links;
    WORD slot;
    bool used;
  };
  CXxxSimpleList m_FreeList;
  CXxxSimpleList m_UsedList;
  SEditorPendingId m_Pending;
  DWORD m_dwHighestSlot = 0;
  DWORD m_dwUniqueCounter = 0;
  SEntity* m_pTable = nullptr;
  std::vector<SSlotNode> m_Nodes;
  std::vector<DimensionGrid*> m_EntityGrids;
  // The grids of the dimension entities, by slot.
  std::vector<std::unique_ptr<DimensionGrid>> m_OwnGrids;
  std::vector<std::unique_ptr<CEntityAreaBox>> m_AreaBoxes;
  struct SRotatingFootprint {
    float width = 0.0f;
    float depth = 0.0f;
    bool round = false;
    bool used = false;
  };
  std::vector<SRotatingFootprint> m_Rotating;
  struct SVariant {
    BYTE variant = 0;
    std::string name;
  };
  std::vector<SVariant> m_Variants;
  bool m_bOwnsMarkBuffers = false;
  bool m_bVariantListsBuilt = false;

  void TakeSlot(SSlotNode& node);
  void ReleaseVisuals();
};

// The cells of a footprint that turns with the facing (degrees): a box of
// width x depth cells around the anchor, or a circle of that diameter.
std::vector<CellPos> MakeRotatedFootprint(float width, float depth, bool round, float facing);

// The highest cell height under the shape's cells at the cell (0 for cells
// outside the map); -99999 for a shape without cells.
inline constexpr float kNoCellHeight = -99999.0f;
class CMap;
float MaxCellHeightUnderShape(const CMap& map, const CellPos& cell, const std::vector<CellPos>& shape);
float MaxCellHeightInArea(const CMap& map, const CellPos& cell, const std::vector<CellPos>& area);
// The height to place an entity of the shape at: the highest under its
// cells, or the cell's own height for a shape without cells.
float PlacementHeightUnderShape(const CMap& map, const CellPos& cell, const std::vector<CellPos>& shape);

// One in each document: its world, made current around the document's work.
class CEditorWorldHolder {
 public:
  CEditorWorldHolder();
  CEditorWorldHolder(const CEditorWorldHolder&) = delete;
  CEditorWorldHolder& operator=(const CEditorWorldHolder&) = delete;
  ~CEditorWorldHolder();

  // Creates the world and makes it current: 0, or the world's error with
  // no world kept (and no world current).
  int Create(bool seedRandom = true);
  void MakeCurrent();
  void Release();
  CEditorWorld* GetWorld() const { return m_pWorld; }

 private:
  CEditorWorld* m_pWorld = nullptr;
};

// The current holder and world; the current table is g_pEntityTable.
extern CEditorWorldHolder* g_pCurrentWorldHolder;
extern CEditorWorld* g_pEditorWorld;
int GetEditorWorldHolderCount();

// Walks the slots from 2 up to the current world's highest used slot: the
// live records (whose own id names their slot with their unique id) placed
// in the filter's world, or in any world when it is null.
class CEditorSlotIterator {
 public:
  explicit CEditorSlotIterator(void* worldPlace) : m_pFilter(worldPlace) {}
  SEntity* Next();
  void End() {}

 private:
  void* m_pFilter;
  DWORD m_dwSlot = 2;
};
