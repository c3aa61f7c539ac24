// Placed-entity records as the editor writes them into the scenario's
// entity list: the type name table, the map entities' blocks and, per
// entity, the main block the game reads and the block of per-unit property
// overrides that holds only what differs from the type's defaults. The
// same writer makes the short form that the entity dialog and the copy
// tools carry for one unit.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CChunkArchive;

// Entity list items.
inline constexpr DWORD kEntityListHeader = 2;
inline constexpr DWORD kEntityListTypeNames = 5;
inline constexpr DWORD kEntityListMapEntity = 10;
inline constexpr DWORD kEntityListRecord = 20;
inline constexpr DWORD kEntityRecordMain = 10;
inline constexpr DWORD kEntityRecordOverrides = 30;
// Override leaves.
inline constexpr DWORD kOverrideHp = 20;
inline constexpr DWORD kOverrideMana = 30;
inline constexpr DWORD kOverrideResourceKind0 = 40;
inline constexpr DWORD kOverrideResourceKind1 = 41;
inline constexpr DWORD kOverrideResourceKind3 = 42;
inline constexpr DWORD kOverrideReference = 50;
inline constexpr DWORD kOverrideColour = 55;
inline constexpr DWORD kOverrideFlags = 60;
inline constexpr DWORD kOverrideValue = 70;
inline constexpr DWORD kOverrideHeightOffset = 75;
inline constexpr DWORD kOverrideDieResource = 80;
inline constexpr int kDieResourceCount = 4;
// Kind of a map's own entity.
inline constexpr signed char kEntityMapKind = 6;
// Flag of the editor properties: the entity keeps its own height.
inline constexpr DWORD kEntityPropKeepsHeight = 0x10;

// The editor properties of a placed entity. The resource amount is the
// unit's own (a type with a harvest part; its default the type's amount):
// the editor's world runs no gathering, so the amount lives here.
struct SEntityEditorProps {
  DWORD dwFlags = 0;
  DWORD dwValue = 0;
  float fHeightOffset = 0.0f;
  float afDieResources[kDieResourceCount] = {};
  float fResourceAmount = 0.0f;
};

// One placed entity as its record holds it, with the type's defaults that
// the overrides are measured against.
struct SEntityRecordData {
  // Main block.
  DWORD dwTypeUniqueId = 0;
  EntityId id;
  BYTE ucOwner = 0;
  DWORD dwMapId = 0;
  CellPos cell;
  Vec3 position{0.0f, 0.0f, 0.0f};
  Vec3 centre{0.0f, 0.0f, 0.0f};
  DWORD dwTypeSecondId = 0;
  bool bTypeHasVariations = false;
  DWORD dwVariationId = 0;
  std::string strVariationName;
  float fDirection = 0.0f;
  // Per-unit values.
  float fHp = 0.0f;
  float fMana = 0.0f;
  bool bHasResource = false;
  int iResourceKind = 0;
  float fResourceAmount = 0.0f;
  std::vector<DWORD> references;
  signed char cColour = -1;
  SEntityEditorProps props;
  // The type's defaults.
  float fTypeHp = 0.0f;
  float fTypeMana = 0.0f;
  float fResourceDefault = 0.0f;
  float afTypeDieResources[kDieResourceCount] = {};
  // What reading needs of the type: its cType and whether the height walk
  // passes it over.
  BYTE cType = 0;
  bool bSkippedByHeightWalk = false;
};

// The entities being written (their unique numbers); references to others
// are left out without the write-all flag.
using EntityObjectIds = std::unordered_set<DWORD>;

bool HasEntityOverrides(const SEntityRecordData& entity);
void WriteEntityOverrides(CChunkArchive& ar, const EntityObjectIds& ids, const SEntityRecordData& entity,
                          bool writeAll, bool skipReferences);
// Reads an override block just entered. colourCount: the game data's
// colour table size.
void ReadEntityOverrides(CChunkArchive& ar, SEntityRecordData& entity, int colourCount);
void WriteEntityRecord(CChunkArchive& ar, const EntityObjectIds& ids, const SEntityRecordData& entity,
                       bool shortForm, bool skipReferences);
// Block 5: one leaf 10 per type index with the name and its zero.
void WriteEntityTypeNames(CChunkArchive& ar, const std::vector<std::string>& names);
// A map entity's block just entered: its map id (leaf 10); false when it
// has none.
bool ReadMapEntityReference(CChunkArchive& ar, DWORD& mapId);
// A record kept as read: the inside of its block 20 (its end marker
// included) and the unique number of the entity whose record followed it
// (0: none).
struct SKeptEntityRecord {
  std::vector<BYTE> bytes;
  DWORD dwBeforeUqId = 0;
};
// The whole entity list as a chunk-archive image: leaf 2 with the header
// value, the type names, a block 10 per map, a record per entity, each
// kept record written as read just before the entity it preceded (or, when
// that is gone, after the last).
std::vector<BYTE> WriteEntityList(DWORD header, const std::vector<std::string>& typeNames,
                                  const std::vector<DWORD>& mapIds, const std::vector<SEntityRecordData>& entities,
                                  const std::vector<SKeptEntityRecord>& keptRecords = {});

// The type a record of an older scenario places: before version 14 a type
// 38 or 39 that the game data lacks (no type 38) becomes 37, the old id
// the wanted variation. False when the record creates nothing (a map
// entity's kind or type 0).
bool ResolveRecordType(DWORD typeId, signed char idKind, DWORD fileVersion, bool hasType38, DWORD& resolved,
                       DWORD& wantedVariation);
