// The placed-entity stream of a scenario: a chunk archive of its own, kept
// as bytes by the scenario, with the map entities and every unit, building
// and object the scenario places. At a game start it is read into
// entities; the editor's map import reads one map's entities into another
// map. Layout in docs/formats.md.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CChunkArchive;
class CEntityManager;
struct SEntity;
struct SMapChainOwner;

// Top-level ids.
inline constexpr DWORD kPlacedVersion = 2;
inline constexpr DWORD kPlacedNames = 5;
inline constexpr DWORD kPlacedMapEntity = 10;
inline constexpr DWORD kPlacedEntity = 20;
// The stream version the entity manager writes.
inline constexpr DWORD kPlacedStreamVersion = 1;
// The unique id that stands for the owner's race's main building, and the
// main buildings of races 0, 1 and 2.
inline constexpr DWORD kPlacedRaceMainBuilding = 1268;
inline constexpr DWORD kRaceMainBuildings[3] = {98, 50, 63};
// Scenarios older than this name types 38 and 39 that the game may lack.
inline constexpr DWORD kPlacedOldTypeVersion = 14;

// The attached object a placed entity carries, as the stream holds it.
struct SPlacedAttachment {
  Vec3 position;
  DWORD dwHeading = 0;
  DWORD dwLength = 0;
  DWORD dwThird = 0;
  DWORD dwSlope = 0;
  BYTE ucValue = 0;
  bool bRecreate = false;
  bool bSlopeGiven = false;
  // Measured from the ground when the stream gives none.
  float fSlope = 0.0f;
};

// What the reader needs of the game besides the entity table, and the
// services of later stages it calls when they are installed.
struct SPlacedEntityContext {
  CEntityManager* pManager = nullptr;
  // The maps, found by id.
  const SMapChainOwner* pMaps = nullptr;
  // The scenario file's version (old files name other types).
  DWORD dwScenarioVersion = 25;
  // The game data's player colours; a stored colour index not below it
  // becomes 255. Negative: every index is taken.
  int iColorCount = -1;
  // The index of the visual set chosen for a new entity.
  void (*pfnSetVisual)(SEntity* entity, int index) = nullptr;
  // The start units of a race's main building placed by the scenario.
  void (*pfnSpawnStartUnits)(SEntity* building) = nullptr;
  // Called for an entity and each other one that its stored references
  // name, after the other went into the entity's held list (ListA).
  void (*pfnLink)(SEntity* entity, SEntity* other) = nullptr;
  // Gives a created or updated entity the attached object the stream
  // holds (or the one a type-47 entity gets without one).
  void (*pfnAttach)(SEntity* entity, const SPlacedAttachment& attachment) = nullptr;
  // The state values the entity's controllers take, in stream order: the
  // leaf id and its 32 bits: 40, 41 and 42 a value for controller kind 0, 1
  // and 3 (the controller applies it when its kind matches), 60 the state
  // flags byte, 70 a controller value, 80 a float for the float list.
  void (*pfnStateValue)(SEntity* entity, DWORD dwLeafId, DWORD dwBits) = nullptr;
  // Called once for every entity a record made or updated, after its state
  // (the registration with the game server's controllers).
  void (*pfnRegister)(SEntity* entity) = nullptr;
};

// The type that gets an attached object of its own when the stream gives
// none: made at the doubled centre, with this heading and byte value.
inline constexpr DWORD kPlacedAttachedType = 47;
inline constexpr LONG kPlacedAttachedHeading = -114;
inline constexpr BYTE kPlacedAttachedMode = 2;

// Reads the whole stream: map entities, entities, then the links (each
// entity holds the entities its references name once, in first-seen order). 0, or the
// code of damaged bytes (0x80048811 no chunk archive or a malformed item,
// 0x80048001 cut short); the entities made before the damage stay.
DWORD ReadPlacedEntities(const SPlacedEntityContext& context, const void* pData, DWORD dwSize);
// The type ids of the stream's entity records in stream order (a record
// without a type or with a map entity's id names none), as the game start
// counts what a scenario places; the codes are ReadPlacedEntities', and a
// damaged stream leaves the ids read before the damage.
DWORD ListPlacedEntityTypes(const void* pData, DWORD dwSize, std::vector<DWORD>& typeIds);
// Import mode: the stored numbers of the live entities are cleared first;
// then only the names and entities are read, only the entities of the from
// map, placed onto the to map, then the links.
DWORD ImportPlacedEntities(const SPlacedEntityContext& context, const void* pData, DWORD dwSize, DWORD dwFromMap,
                           DWORD dwToMap);
// The stream of the live entities: the version, a block per map entity and
// one per other entity (type, id, owner, map, cell, position, centre,
// orientation).
std::vector<BYTE> WritePlacedEntities(const CEntityManager& manager, const SMapChainOwner& maps);

// The update form of one live entity: a stream whose one entity record
// holds a short creation block with only the position, the owner and the
// orientation (when not 0).
std::vector<BYTE> WritePlacedEntityUpdate(const SEntity& entity);
// Reads an entity record (the first top-level one) into an existing
// entity: its position, owner (translated; a slot not in play keeps the
// old one), the owner's copy of its type, its orientation and attached
// object, then its state block. The map is the entity's own. 0 or the
// codes of ReadPlacedEntities.
DWORD ReadPlacedEntityUpdate(const SPlacedEntityContext& context, const void* pData, DWORD dwSize, SEntity* pEntity);

// One entity as the writer stores it (map cells and map positions; the
// centre's x and y are those of the cell's centre for a plain unit).
struct SPlacedEntityOut {
  DWORD dwType = 0;
  EntityId storedId;
  BYTE ucOwner = 0;
  DWORD dwMapId = 0;
  CellPos cell;
  Vec3 position{0.0f, 0.0f, 0.0f};
  Vec3 centre{0.0f, 0.0f, 0.0f};
  DWORD dwTypeValue = 0;
  float fOrientation = 0.0f;
};
// The stream of entities that are not live (the scenario tool's): the
// version, a block per map id and one per entity.
std::vector<BYTE> WritePlacedEntityList(const std::vector<DWORD>& mapIds,
                                        const std::vector<SPlacedEntityOut>& entities);

// (angle + 3,780) modulo 360 - 180, in -180 .. 180 for every angle; an angle
// that is no number gives 0.
float NormalisePlacedOrientation(float angle);
