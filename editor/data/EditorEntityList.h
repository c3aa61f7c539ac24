// The scenario's entity list read into the editor's entity world and
// written from it: map entities become the maps' dimensions, records become
// placed entities with their per-unit overrides, and the editor properties
// of every entity are kept here by unique number.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "editor/data/EditorScenarioFile.h"
#include "editor/data/EntityRecords.h"
#include "editor/shell/EditorWorld.h"

class CEntityTypeTable;
struct SMapChainOwner;

// An entity made from another scenario's list: the number it had there,
// the one it has now, and its type name and cell (what a trigger text's
// reference to it names).
struct SImportedEntity {
  DWORD oldId = 0;
  DWORD newId = 0;
  std::string typeName;
  LONG x = 0;
  LONG y = 0;
};

class CEditorEntityListIO : public IEditorEntityListIO {
 public:
  // maps: the scenario's maps (found by id); fileVersion: the scenario's
  // (old files name other types); colourCount: the game data's colours.
  CEditorEntityListIO(const SMapChainOwner* maps, DWORD fileVersion, int colourCount)
      : m_pMaps(maps), m_dwFileVersion(fileVersion), m_iColourCount(colourCount) {}

  // 0; 0x80048811 for bytes that are no chunk archive or are damaged,
  // 0x80048001 (the archive's failed read) for a list cut short (the
  // entities made before the damage stay).
  int ReadEntityList(CEditorWorld& world, const std::vector<BYTE>& kept) override;
  int WriteEntityList(const CEditorWorld& world, std::vector<BYTE>& stream) override;
  // The entities of another scenario's list that stand on the map fromMap,
  // made on the map toMap of this scenario (whose dimension the world
  // holds) with new unique numbers, their references among themselves
  // kept; fileVersion is that scenario's. Records of other maps and those
  // that make no entity are passed over. The codes of ReadEntityList.
  // made (if not null) gets one entry for each entity made from a record
  // with a number, in the list's order, also when a later record fails.
  int ImportMapEntities(CEditorWorld& world, const std::vector<BYTE>& list, DWORD fromMap, DWORD toMap,
                     DWORD fileVersion, std::vector<SImportedEntity>* made = nullptr);

  // The record of an entity of the world as the list holds it.
  SEntityRecordData MakeRecord(const CEditorWorld& world, const SEntity& entity) const;
  SEntityEditorProps& GetProps(const SEntity& entity);
  // The properties kept for the entity, or null (nothing is made).
  const SEntityEditorProps* FindProps(const SEntity& entity) const;

  // The header value written as leaf 2.
  DWORD m_dwHeader = 1;
  // Records dropped on reading (unknown type, no map).
  int m_iDropped = 0;
  // The records read that made no entity (a type this game data lacks,
  // such as the stand-in for a race's main building, a map that is gone, a
  // place the world refused): the inside of each block as read, written
  // back where they stood, so that a save loses none of them.
  std::vector<SKeptEntityRecord> m_KeptRecords;

 private:
  struct SImport {
    DWORD fromMap, toMap, fileVersion;
    std::vector<SImportedEntity>* made;
  };
  // The list read as a scenario's own (import null) or imported.
  int ReadList(CEditorWorld& world, const std::vector<BYTE>& kept, const SImport* import);

  const SMapChainOwner* m_pMaps;
  DWORD m_dwFileVersion;
  int m_iColourCount;
  std::map<DWORD, SEntityEditorProps> m_Props;
};

// A save's source over the editor world: its live entities, its entity
// list through the list's reader and writer, the scenario's trigger text
// (the document copies the trigger editor's text into it before saving)
// and the entity-type overrides the scenario keeps.
class CEditorWorldScenarioSource : public IEditorScenarioSource {
 public:
  CEditorWorldScenarioSource(CScenario& scenario, CEditorWorld& world, CEditorEntityListIO& list)
      : m_Scenario(scenario), m_World(world), m_List(list) {}
  const char* GetTriggerText() override;
  void CollectEntities(std::vector<SEditorEntityInfo>& out) override;
  int GetEntityTypeCount() override;
  void WriteTypeOverrides(std::vector<BYTE>& out) override;
  void WriteEntityList(std::vector<BYTE>& out) override;
  void RecalcLights(CEditorMap& map) override;
  bool HasCliffEntityInCell(CEditorMap& map, LONG x, LONG y) override;
  // The game data's entity types whose scenario settings the overrides
  // chunk holds (none: the scenario's kept chunk is written back).
  void SetEntityTypeTable(CEntityTypeTable* table) { m_pTypes = table; }

 private:
  CEntityTypeTable* m_pTypes = nullptr;
  CScenario& m_Scenario;
  CEditorWorld& m_World;
  CEditorEntityListIO& m_List;
};
