// The entity table's share of the saved game: which entities are saved,
// the record from which an entity is created again, and the entity's own
// saved fields.
#pragma once

#include <cstddef>

#include "world/math/WorldIds.h"

class CWorldStream;
struct SEntity;

// The unique id of the entity type that is always saved.
inline constexpr unsigned kAlwaysSavedTypeUniqueId = 11111;

// An entity is saved when its type is the always-saved one, or when it has
// no World data and either stands on a valid map, is of class 4 with
// WorldMove data, or has OnTrigger data without WorldMove data; in that case
// only when it owns no map level (OnShelter data with an interior map or
// grid) and has neither bit 7 nor bit 14 of dwFlags2.
bool IsSavedEntity(const SEntity* entity);

// Set while a saved entity is made again (CEntityManager::RecreateEntity);
// the controllers read it to tell a re-creation from a new entity.
extern bool g_bRecreatingEntity;

// Sizes of the saved records.
inline constexpr std::size_t kEntityCreateRecordSize = 64;
inline constexpr std::size_t kEntityCreateRecordAreaSize = 29;
// The entity's own fields with both lists empty; each id a list holds adds
// kEntityFieldsListIdSize.
inline constexpr std::size_t kEntityFieldsSize = 138;
inline constexpr std::size_t kEntityFieldsListIdSize = 8;

// What it takes to create an entity again.
struct SEntityCreateRecord {
  BYTE ucCreateKind = 0;
  WORD wTypeIndex = 0;
  BYTE Owner = 0;
  MapPos mpPos;
  // The map entity of the entity's world placement.
  EntityId eidWorldMap;
  Vec3 fpPos{};
  Vec3 fpCenterPos{};
  // The wall-piece record (when bHasArea is 1).
  Vec3 fpAreaPos{};
  float fAreaAngle = 0.0f;
  float fAreaLength = 0.0f;
  LONG lAreaKind = 0;
  float fAreaSlope = 0.0f;
  BYTE ucAreaStyle = 0;
  BYTE bHasArea = 0;
  // 1: a construction site (OnBuild data with build progress below 100).
  BYTE bSite = 0;

  // Fills the record from the entity; null gives an empty record.
  void FromEntity(const SEntity* entity);
  // 64 bytes, 93 with the area record. Reading refuses (0x80048811) a
  // has-area or site byte other than 0 or 1; a short stream throws
  // CXxxException 0x80048005.
  void Serialize(CWorldStream& stream);
};

// The entity's own fields (138 bytes and 8 per listed id) and, with the
// flag, every controller's data for it (its container's SerializeEntity).
// Reading keeps the hit points and mana as they were when the entity's
// maximum is the one they were saved under, otherwise as shares of the
// maximum it has now, and refuses (CXxxException 0x80048811) an owner
// outside 0 to 14, a negative pause or freeze count and a list of more than
// 16,000 ids (one the bytes left cannot hold: 0x80048005). The ids it reads
// (LastId and the two lists) are taken raw: RemapSavedEntityIds points them
// at the loaded game's entities once every saved entity exists again.
void SerializeEntity(SEntity& entity, CWorldStream& stream, bool withControllerData);
// Sends the entity's LastId and the ids of its two lists through the load
// remap table.
void RemapSavedEntityIds(SEntity& entity);
// The owner, the two ratios hit points / maximum and mana / maximum, then
// the hit points, their maximum, the mana and its maximum (25 bytes).
void SerializeEntityVitals(SEntity& entity, CWorldStream& stream);
