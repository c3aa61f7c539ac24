// Entity queries over the world grid: the chains of entities that cover each
// cell of a world, the query mark buffers that let a query return each entity
// once, the single-cell query and the bucket walk of the range query.
//
// The entity table and its world grids install an IEntityGridAccess; the
// footprint, range and wall code reads entities only through it.
#pragma once

#include "world/shapes/ShapeIterator.h"
#include "world/entities/WorldAccess.h"

class CGridShape;
struct CEntityAreaBox;
struct SEntityType;

class CWorldAttribute;

// One node of a cell's chain: the next and previous node, the entity it
// names (null is allowed and skipped by the walks) and its index among the
// entity's nodes.
struct SCellNode {
  SCellNode* pNext = nullptr;
  SCellNode* pPrev = nullptr;
  SEntity* pEntity = nullptr;
  LONG iIndex = 0;
};

// A walk in progress over a cell chain: while registered, removing the node
// it stands on moves it to that node's successor, not yet visited.
struct SCellWalker {
  SCellWalker* pNextWalker = nullptr;
  SCellWalker* pPrevWalker = nullptr;
  SCellNode* pNode = nullptr;
  // Set once the current node's entity was looked at.
  BYTE bStarted = 0;
  BYTE bRegistered = 0;

  void Register();
  void Unregister();
};
// Moves every registered walker standing on the node to its successor;
// called before the node leaves its chain.
void MoveCellWalkersOff(SCellNode* node);
// The number of registered walkers (for tests).
int CountCellWalkers();

// Rectangle in cells: x0, y0 inclusive, x1, y1 exclusive.
struct SCellRect {
  LONG x0;
  LONG y0;
  LONG x1;
  LONG y1;
};

class IEntityGridAccess {
 public:
  virtual ~IEntityGridAccess() = default;

  // The world's cell grid: its size and its rectangle in global cells.
  virtual bool GetWorldSize(SWorld* world, LONG* width, LONG* height) = 0;
  virtual bool GetWorldRect(SWorld* world, SCellRect* rect) = 0;
  // Head of the chain of entities covering a world cell; null when empty or
  // outside.
  virtual SCellNode* GetCellChain(SWorld* world, LONG x, LONG y) = 0;
  // Head of the bucket chain of a map cell of the world.
  virtual SCellNode* GetBucketChain(SWorld* world, LONG x, LONG y) = 0;
  // The entity's flag byte of the found lists.
  virtual BYTE* GetFoundFlags(SEntity* entity) = 0;

  // Entity data.
  virtual BYTE GetOwner(const SEntity* entity) = 0;
  virtual const CEntityAreaBox* GetWallSegment(const SEntity* entity) = 0;
  virtual bool HasMoveData(const SEntity* entity) = 0;
  // Shelter data carrying its own shelter map (bridges and the like).
  virtual bool HasOwnShelterMap(const SEntity* entity) = 0;
  // The origin point of the entity's shelter map, in world units.
  virtual Vec3 GetOriginPoint(const SEntity* entity) = 0;
  // The OnWorld placement: map position and footprint shape.
  virtual bool GetOnWorldPlacement(const SEntity* entity, MapPos* pos, CGridShape** shape) = 0;
  // Rotation of the entity in degrees.
  virtual float GetRotation(const SEntity* entity) = 0;
  // The shell of a footprint kind (1 SquareBaseShell, 2 OnWorldShell): its
  // size number and extents; false without the shell.
  virtual bool GetFootprintShell(const SEntity* entity, int footprintKind, BYTE* sizeId, LONG* width,
                                 LONG* height) = 0;
  // The entity's building-base footprint shape, or null.
  virtual CGridShape* GetBaseShape(const SEntity* entity) = 0;
  // The shape number of an entity type, or -1 without one.
  virtual int GetEntityTypeShape(const SEntityType* type) = 0;

  // Maps of a world.
  // The map the world's entities are placed on.
  virtual CMap* GetPlacementMap(SWorld* world) = 0;
  // Average height of the cell summary at a map cell.
  virtual float GetCellAverageHeight(CMap* map, LONG x, LONG y) = 0;
  // Slope byte (degrees) of the cell summary at a row-by-row index.
  virtual BYTE GetCellSlope(CMap* map, LONG index) = 0;
  // Ground height of the placement map at a point.
  virtual float GetGroundHeight(SWorld* world, float x, float y) = 0;
  // The point as a map position of the world and back as the ground point of
  // the player's view (half the wall units).
  virtual Vec3 GetViewGroundPoint(SWorld* world, BYTE player, const Vec3& point) = 0;
  // The cell test of a map grid: all four corner vertices of the map cell
  // carry spreading-overlay weight.
  virtual bool IsFlaggedCell(CMapGrid* grid, LONG x, LONG y) = 0;
};

void SetEntityGridAccess(IEntityGridAccess* access);
IEntityGridAccess* GetEntityGridAccess();

// Query mark buffers.
inline constexpr int kQueryMarkBufferCount = 8;
inline constexpr int kQueryMarkCapacity = 16384;

struct SQueryMarkBuffer {
  BYTE ucIndex;
  BYTE ucBit;
  BYTE ucInverseBit;
  DWORD dwCount;
  SEntity** ppMarked;
  BYTE bInUse;
  const char* pszUserTag;
  LONG iUserLine;

  // Sets the entity's bit and lists it; false when it was already marked.
  bool Mark(SEntity* entity);
  bool IsMarked(SEntity* entity) const;
  // Clears the bit of every listed entity.
  void ClearMarks();
};

void CreateQueryMarkBuffers();
void FreeQueryMarkBuffers();
SQueryMarkBuffer* AcquireQueryMarkBuffer(const char* userTag, LONG userLine);
void ReleaseQueryMarkBuffer(SQueryMarkBuffer* buffer);
void ResetQueryMarkBuffers();

// The entities covering one world cell, in chain order; not marked.
class CCellQuery {
 public:
  CCellQuery() = default;
  CCellQuery(const CCellQuery&) = delete;
  CCellQuery& operator=(const CCellQuery&) = delete;
  ~CCellQuery() { End(); }

  // On a level's world grid: registers as a walker of the chain, so that the
  // walk survives the removal of the node it stands on.
  bool Begin(CWorldAttribute* world, LONG column, LONG row);
  // Column in the low 16 bits, row in the high 16 bits, both signed.
  bool Begin(CWorldAttribute* world, DWORD packedCell);
  bool Begin(SWorld* world, LONG column, LONG row);
  bool Begin(SWorld* world, DWORD packedCell);
  SEntity* Next();
  void End();
  bool IsRegistered() const { return m_Walker.bRegistered != 0; }

 private:
  SCellWalker m_Walker;
};

// The entity iterator over the bucket chains of a world: the map cells of the
// 4 x 4 blocks around a centre, nearest blocks first, each entity once.
class CEntityBucketIterator {
 public:
  CEntityBucketIterator() = default;
  CEntityBucketIterator(const CEntityBucketIterator&) = delete;
  CEntityBucketIterator& operator=(const CEntityBucketIterator&) = delete;
  ~CEntityBucketIterator();

  // centre: map cell and level; reach in map cells; the once-only flag marks
  // returned entities with the found list's flag bits.
  void Start(SWorld* world, const CellPos& centre, int shapeNumber, int reach, const SCellRect& rect, bool onceOnly,
             int blockScale, BYTE flagBits);
  SEntity* Next();
  // Appends to the found list and marks the entity.
  void AddFound(SEntity* entity);
  void Release();

 private:
  void ClearFound();

  SWorld* m_pWorld = nullptr;
  CShapeIterator m_Cells;
  CellPos m_Cell{0, 0, 0};
  SCellNode* m_pNode = nullptr;
  bool m_bOnceOnly = false;
  BYTE m_ucFlagBits = 0;
  SEntity** m_ppFound = nullptr;
  int m_iFoundCount = 0;
  int m_iFoundCapacity = 0;
};

// Flag bit the range queries' found list sets on the entities it returned.
inline constexpr BYTE kRangeQueryFoundBit = 0x01;

// The entities whose distance from a point is below a radius.
class CEntityRangeQuery {
 public:
  Vec3 fpCentre{0.0f, 0.0f, 0.0f};
  SWorld* pWorld = nullptr;
  float fRadius = 0.0f;
  float fDistance = 0.0f;

  void Start(SWorld* world, const Vec3& centre, float radius);
  void StartAtPos(const MapPos& pos, float radius);
  void StartAtEntity(const SEntity* entity, float radius, bool addSize);
  SEntity* Next();
  void End() { m_Iterator.Release(); }
  void AddFound(SEntity* entity) { m_Iterator.AddFound(entity); }

 private:
  CEntityBucketIterator m_Iterator;
};
