/*
 * Turns the bytes of a scenario's entity list into live entities of the editor world and back
 * again. Reading walks the blocks in order, gathers each record in an SEntityRecordData, resolves
 * its type and has the world create the entity; references between entities are linked only at the
 * end. In a scenario's own list, a record that makes no entity can stay as raw bytes for the next
 * save. Editor properties sit beside the world, filed by unique number, so the numbers must be
 * settled before the first record is made.
 */
#include "editor/data/EditorEntityList.h"

#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "editor/data/EditorLights.h"
#include "editor/data/EditorMap.h"
#include "editor/shell/DimensionGrid.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/tables/ScenarioTypeSettings.h"
#include "world/entities/EntityList.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"
#include "world/map/MapChunkIo.h"
#include "world/scenario/Scenario.h"

namespace {

template <typename T>
void ReadExactValue(CChunkArchive& ar, T& value) {
  // A leaf of any other size is not read, and the value keeps what it held before.
  if (ar.GetPendingSize() == sizeof(T)) ar.ReadDataTo(&value, sizeof(T));
}

// The ids run x, z, y: 20 fills z and 30 fills y. A missing component keeps its value.
void ReadVec(CChunkArchive& ar, Vec3& v) {
  MapChunkForEachChild(ar, [&](DWORD id, DWORD size) {
    if (MapChunkIsBlock(ar, size)) return;
    if (id == 10) ReadExactValue(ar, v.x);
    if (id == 20) ReadExactValue(ar, v.z);
    if (id == 30) ReadExactValue(ar, v.y);
  });
}

// Fills the parts of a record that come from the type; a null type leaves the record untouched.
// props.afDieResources is not set here, so callers copy it from afTypeDieResources themselves.
void TypeDefaults(const SEntityType* type, SEntityRecordData& r) {
  if (type == nullptr) return;
  r.fTypeHp = type->fP.Hp;
  r.fTypeMana = type->fP.Mana;
  r.cType = type->cType;
  r.dwTypeSecondId = static_cast<DWORD>(type->etiIndex.index);
  if (type->DieShell != nullptr)
    for (int i = 0; i < kDieResourceCount; ++i) r.afTypeDieResources[i] = type->DieShell->afGiveResource.af[i];
  if (type->OnHarvestShell != nullptr) {
    r.bHasResource = true;
    r.iResourceKind = type->OnHarvestShell->cResourceType;
    r.fResourceDefault = type->OnHarvestShell->fResourceAmount;
    r.fResourceAmount = r.fResourceDefault;
  }
  r.props.fResourceAmount = r.fResourceDefault;
}

// The unique numbers the list's records keep (what a damaged list gives
// before the damage).
std::unordered_set<DWORD> RecordNumbers(const std::vector<BYTE>& list) {
  // This pass creates nothing. It runs ahead of the real one because the world's own entities must
  // give up these numbers before the records claim them. A number lies four levels down: record,
  // main part, leaf 20, field 30.
  std::unordered_set<DWORD> numbers;
  CMemoryStream input;
  input.OpenRead(list.data(), static_cast<int>(list.size()));
  CChunkArchive ar;
  ar.SetStream(&input);
  try {
    if (!ar.ReadHeader()) {
      MapChunkForEachChild(ar, [&](DWORD id, DWORD size) {
        if (id != kEntityListRecord || !MapChunkIsBlock(ar, size)) return;
        MapChunkForEachChild(ar, [&](DWORD part, DWORD partSize) {
          if (part != kEntityRecordMain || !MapChunkIsBlock(ar, partSize)) return;
          MapChunkForEachChild(ar, [&](DWORD leaf, DWORD leafSize) {
            if (leaf != 20 || !MapChunkIsBlock(ar, leafSize)) return;
            MapChunkForEachChild(ar, [&](DWORD f, DWORD fs) {
              DWORD number = 0;
              if (f == 30 && !MapChunkIsBlock(ar, fs) && ar.GetPendingSize() == sizeof(number)) {
                ar.ReadDataTo(&number, sizeof(number));
                if (number != 0) numbers.insert(number);
              }
            });
          });
        });
      });
    }
  } catch (CXxxException&) {
  }
  ar.SetStream(nullptr);
  return numbers;
}

CMap* FindMap(const SMapChainOwner* maps, DWORD id) {
  for (CMap* m = maps != nullptr ? maps->pFirstMap : nullptr; m != nullptr; m = m->m_pNextMap)
    if (m->m_dwMapId == id) return m;
  return nullptr;
}

}  // namespace

// Makes the entry on first use, so a mere look adds one too. The reference stays valid while other
// entries are added, since a std::map does not move its nodes.
SEntityEditorProps& CEditorEntityListIO::GetProps(const SEntity& entity) {
  auto it = m_Props.find(entity.Id.uqId);
  if (it != m_Props.end()) return it->second;
  SEntityEditorProps props;
  SEntityRecordData defaults;
  TypeDefaults(entity.pType, defaults);
  // The new entry starts with the values MakeRecord falls back on, so an entity saves alike with
  // an untouched entry or with none.
  std::memcpy(props.afDieResources, defaults.afTypeDieResources, sizeof(props.afDieResources));
  props.fResourceAmount = defaults.fResourceDefault;
  return m_Props.emplace(entity.Id.uqId, props).first->second;
}

const SEntityEditorProps* CEditorEntityListIO::FindProps(const SEntity& entity) const {
  const auto it = m_Props.find(entity.Id.uqId);
  return it != m_Props.end() ? &it->second : nullptr;
}

SEntityRecordData CEditorEntityListIO::MakeRecord(const CEditorWorld& world, const SEntity& e) const {
  SEntityRecordData r;
  TypeDefaults(e.pType, r);
  r.dwTypeUniqueId = e.pType != nullptr ? e.pType->etiIndex.dwUniqueId : 0;
  r.id = e.Id;
  r.ucOwner = e.Owner;
  const DimensionGrid* grid = world.GetEntityGrid(&e);
  r.dwMapId = grid != nullptr ? grid->GetMapId() : 0;
  r.cell = e.spPos;
  r.position = e.fpPos;
  r.centre = e.fpCenterPos;
  r.fDirection = e.Dir;
  r.fHp = e.fHp;
  r.fMana = e.fMana;
  r.cColour = e.cColorIndex;
  // The entities it holds, by their unique numbers.
  for (const CEntityListNode* node = e.ListA.GetHead(); node != nullptr; node = CEntityList::NextOf(node))
    if (node->m_Id.uqId != 0) r.references.push_back(node->m_Id.uqId);
  auto it = m_Props.find(e.Id.uqId);
  if (it != m_Props.end()) {
    r.props = it->second;
  } else {
    std::memcpy(r.props.afDieResources, r.afTypeDieResources, sizeof(r.afTypeDieResources));
  }
  if (r.bHasResource) r.fResourceAmount = r.props.fResourceAmount;
  return r;
}

int CEditorEntityListIO::WriteEntityList(const CEditorWorld& world, std::vector<BYTE>& stream) {
  std::vector<std::string> names;
  // Index 0 and unnamed types get an entry too, so a name's position in the list equals its type
  // index.
  for (int i = 0; i <= g_wEntityTypeCount && g_pEntityTypes != nullptr; ++i) {
    const char* name = g_pEntityTypes[i].szName.GetText();
    names.emplace_back(name != nullptr ? name : "");
  }
  std::vector<DWORD> mapIds;
  std::vector<SEntityRecordData> records;
  for (DWORD slot = 2; slot <= world.GetHighestSlot(); ++slot) {
    const SEntity* e = world.GetAt(slot);
    if (e == nullptr || e->pType == nullptr) continue;
    // A map's dimension is stored as its map id alone; ReadList makes it anew from the map.
    if (e->Id.kind == kEntityMapKind) {
      if (const DimensionGrid* grid = world.GetDimensionGrid(e)) mapIds.push_back(grid->GetMapId());
      continue;
    }
    records.push_back(MakeRecord(world, *e));
  }
  // The leading :: is needed: inside this method the plain name finds the member, which hides the
  // free function.
  stream = ::WriteEntityList(m_dwHeader, names, mapIds, records, m_KeptRecords);
  return 0;
}

int CEditorEntityListIO::ReadEntityList(CEditorWorld& world, const std::vector<BYTE>& kept) {
  return ReadList(world, kept, nullptr);
}

int CEditorEntityListIO::ImportMapEntities(CEditorWorld& world, const std::vector<BYTE>& list, DWORD fromMap,
                                        DWORD toMap, DWORD fileVersion, std::vector<SImportedEntity>* made) {
  if (list.empty()) return 0;
  const SImport import{fromMap, toMap, fileVersion, made};
  return ReadList(world, list, &import);
}

int CEditorEntityListIO::ReadList(CEditorWorld& world, const std::vector<BYTE>& kept, const SImport* import) {
  CMemoryStream input;
  input.OpenRead(kept.data(), static_cast<int>(kept.size()));
  CChunkArchive ar;
  ar.SetStream(&input);
  std::map<DWORD, DimensionGrid*> grids;
  // Reference numbers wait here until all records are read, since an entity can name one that
  // comes later in the list.
  std::vector<std::pair<SEntity*, std::vector<DWORD>>> held;
  int result = 0;
  try {
    if (ar.ReadHeader()) {
      ar.SetStream(nullptr);
      return static_cast<int>(XXX_E_BADFORMAT);
    }
    // The world's own entities (the world entity, the maps' dimensions)
    // are not in the list: they take numbers above every record's, so that
    // the records keep theirs and triggers and references still find them.
    // An imported list's numbers are another scenario's: its entities take
    // new ones, and its references are followed through them.
    std::map<DWORD, SEntity*> importedByNumber;
    const DWORD fileVersion = import != nullptr ? import->fileVersion : m_dwFileVersion;
    if (import == nullptr) {
      // With records numbered 3, 7 and 40, highest is 40: an own entity that has 7 is given a new
      // number, while one that has 8 keeps it.
      const std::unordered_set<DWORD> numbers = RecordNumbers(kept);
      DWORD highest = 0;
      for (DWORD number : numbers) highest = number > highest ? number : highest;
      world.ReserveUniqueNumber(highest);
      for (DWORD slot = 0; slot <= world.GetHighestSlot(); ++slot)
        if (SEntity* own = world.GetAt(slot); own != nullptr && numbers.count(own->Id.uqId) != 0)
          world.SetEntityId(own, world.NextFreeUniqueNumber(highest));
    } else {
      CMap* target = FindMap(m_pMaps, import->toMap);
      SEntity* dimension = target != nullptr ? world.GetAt(target->m_eidOwn.wId) : nullptr;
      DimensionGrid* grid = dimension != nullptr ? world.GetDimensionGrid(dimension) : nullptr;
      // Without a dimension on the target map nothing can be placed, so the import ends with 0 and
      // no entity.
      if (grid == nullptr) {
        ar.SetStream(nullptr);
        return 0;
      }
      // The source id leads to the target's grid: when map 3 is imported onto map 7, records that
      // say 3 land on map 7 without being changed.
      grids[import->fromMap] = grid;
    }
    const bool hasType38 = GetEntityTypeByUniqueId(38) != nullptr;
    // Index of the first kept record not yet tied to an entity. If records A and B are kept and
    // then an entity numbered 12 is made, both get 12 as dwBeforeUqId and the index moves past
    // them. Records kept by an earlier read lie below it and are not touched.
    std::size_t anchored = m_KeptRecords.size();
    MapChunkForEachChild(ar, [&](DWORD id, DWORD size) {
      if (!MapChunkIsBlock(ar, size)) return;
      if (id == kEntityListMapEntity) {
        if (import != nullptr) return;
        DWORD mapId = 0;
        CMap* map = ReadMapEntityReference(ar, mapId) ? FindMap(m_pMaps, mapId) : nullptr;
        // An unknown map, or a second entry for the same map, is passed over. A map's entry has to
        // stand before its records, as they look only at the grids made so far.
        if (map == nullptr || grids.count(mapId) != 0) return;
        if (SEntity* dimension = world.CreateMapDimension(map, true)) grids[mapId] = world.GetDimensionGrid(dimension);
        return;
      }
      if (id != kEntityListRecord) return;
      // The block's inside, kept when the record makes no entity (a block
      // its writer left open cannot be told apart and is not kept).
      const int start = input.Tell();
      const DWORD blockSize = ar.GetPendingSize();
      SEntityRecordData r;
      auto keepUnplaced = [&] {
        if (import != nullptr) return;
        // The test against kept.size() must come before the subtraction, which could otherwise
        // wrap around. In a list of 100 bytes, a block of 30 may start at 70 at the latest.
        if (blockSize == 0 || blockSize > kept.size() || static_cast<DWORD>(start) > kept.size() - blockSize) return;
        SKeptEntityRecord record;
        record.bytes.assign(kept.begin() + start, kept.begin() + start + static_cast<long>(blockSize));
        m_KeptRecords.push_back(std::move(record));
        // No entity carries this number, but the kept bytes still do, so it is withheld from new
        // entities.
        world.ReserveUniqueNumber(r.id.uqId);
      };
      bool main = false, overrides = false;
      std::vector<BYTE> overrideBytes;
      MapChunkForEachChild(ar, [&](DWORD part, DWORD partSize) {
        if (!MapChunkIsBlock(ar, partSize)) return;
        // Only the first main part counts, and an overrides part counts only after it, because the
        // overrides need the type that the main part names.
        if (part == kEntityRecordMain && !main) {
          main = true;
          MapChunkForEachChild(ar, [&](DWORD leaf, DWORD leafSize) {
            const bool block = MapChunkIsBlock(ar, leafSize);
            if (block && leaf == 20) {
              MapChunkForEachChild(ar, [&](DWORD f, DWORD fs) {
                if (MapChunkIsBlock(ar, fs)) return;
                if (f == 10) ReadExactValue(ar, r.id.kind);
                if (f == 20) ReadExactValue(ar, r.id.wId);
                if (f == 30) ReadExactValue(ar, r.id.uqId);
              });
            } else if (block && leaf == 50) {
              MapChunkForEachChild(ar, [&](DWORD f, DWORD fs) {
                if (MapChunkIsBlock(ar, fs)) return;
                if (f == 10) ReadExactValue(ar, r.cell.x);
                if (f == 20) ReadExactValue(ar, r.cell.level);
                if (f == 30) ReadExactValue(ar, r.cell.y);
              });
            } else if (block && leaf == 60) {
              ReadVec(ar, r.position);
            } else if (block && leaf == 70) {
              ReadVec(ar, r.centre);
            } else if (!block) {
              if (leaf == 10) ReadExactValue(ar, r.dwTypeUniqueId);
              if (leaf == 30) ReadExactValue(ar, r.ucOwner);
              if (leaf == 40) ReadExactValue(ar, r.dwMapId);
              if (leaf == 160) ReadExactValue(ar, r.fDirection);
            }
          });
        } else if (part == kEntityRecordOverrides && main && !overrides) {
          overrides = true;
          // Read once the type (and its defaults) is known.
          DWORD dwType = 0, wanted = 0;
          if (ResolveRecordType(r.dwTypeUniqueId, r.id.kind, fileVersion, hasType38, dwType, wanted))
            TypeDefaults(GetEntityTypeByUniqueId(dwType), r);
          // These copies come before the overrides are read; made afterwards, they would wipe out
          // the values just read.
          r.fHp = r.fTypeHp;
          r.fMana = r.fTypeMana;
          std::memcpy(r.props.afDieResources, r.afTypeDieResources, sizeof(r.afTypeDieResources));
          ReadEntityOverrides(ar, r, m_iColourCount);
        }
      });
      DWORD typeId = 0, wanted = 0;
      if (import != nullptr && (!main || r.dwMapId != import->fromMap)) return;
      // This refusal is not counted in m_iDropped, unlike the two below.
      if (!main || !ResolveRecordType(r.dwTypeUniqueId, r.id.kind, fileVersion, hasType38, typeId, wanted)) {
        keepUnplaced();
        return;
      }
      const SEntityType* type = GetEntityTypeByUniqueId(typeId);
      auto grid = grids.find(r.dwMapId);
      // Owners 0 to 13 are accepted, as many as there are player type tables.
      if (type == nullptr || grid == grids.end() || r.ucOwner >= 14) {
        ++m_iDropped;
        keepUnplaced();
        return;
      }
      // Left out after an overrides part: TypeDefaults sets the resource amount back to the type's
      // and would undo one read from that part.
      if (!overrides) {
        TypeDefaults(type, r);
        r.fHp = r.fTypeHp;
        r.fMana = r.fTypeMana;
        std::memcpy(r.props.afDieResources, r.afTypeDieResources, sizeof(r.afTypeDieResources));
      }
      SEntity* entity = nullptr;
      SEditorCreationRecord creation;
      creation.grid = grid->second;
      creation.cell = r.cell;
      creation.typeIndex = GetEntityTypeIndexByUniqueId(typeId);
      creation.owner = r.ucOwner;
      creation.worldPos = &r.position;
      creation.out = &entity;
      creation.uqId = import != nullptr ? 0 : r.id.uqId;
      creation.facing = r.fDirection;
      if (!world.CreateEntityFromRecord(creation) || entity == nullptr) {
        ++m_iDropped;
        keepUnplaced();
        return;
      }
      // The kept records read since the last entity stand before this one.
      for (; anchored < m_KeptRecords.size(); ++anchored) m_KeptRecords[anchored].dwBeforeUqId = entity->Id.uqId;
      entity->fHp = r.fHp;
      entity->fMana = r.fMana;
      entity->cColorIndex = r.cColour;
      // The properties outlast this record, and MakeRecord takes the amount back from them.
      r.props.fResourceAmount = r.fResourceAmount;
      m_Props[entity->Id.uqId] = r.props;
      if (import != nullptr && r.id.uqId != 0) {
        importedByNumber[r.id.uqId] = entity;
        if (import->made != nullptr) {
          const char* typeName = entity->pType != nullptr ? entity->pType->szName.GetText() : nullptr;
          import->made->push_back(
              {r.id.uqId, entity->Id.uqId, typeName != nullptr ? typeName : "", entity->spPos.x, entity->spPos.y});
        }
      }
      if (!r.references.empty()) held.emplace_back(entity, r.references);
    });
    // References are linked once every record is made; each named entity
    // once, an unknown number passed over.
    for (auto& [entity, numbers] : held)
      for (DWORD number : numbers) {
        // An import looks only among the entities it has just made, since the same number in this
        // world may belong to something else.
        SEntity* other = nullptr;
        if (import == nullptr) {
          other = world.FindById(number);
        } else if (auto found = importedByNumber.find(number); found != importedByNumber.end()) {
          other = found->second;
        }
        // For an entity numbered 9 with references 5, 5 and 9, only 5 is linked, and only once.
        if (other != nullptr && other != entity && !entity->ListA.Contains(other)) entity->ListA.AddEntity(other);
      }
  } catch (CXxxException& e) {
    // A code with its top bit set is a failure and passes through, as 0x80048001 does; any other,
    // such as 1, becomes XXX_E_BADFORMAT, so an exception cannot look like success. Entities
    // already made stay in the world, though their links may be missing.
    result = static_cast<int>(static_cast<LONG>(e.GetCode()) < 0 ? e.GetCode() : XXX_E_BADFORMAT);
  }
  ar.SetStream(nullptr);
  return result;
}

const char* CEditorWorldScenarioSource::GetTriggerText() { return m_Scenario.GetTriggerScript(); }

void CEditorWorldScenarioSource::CollectEntities(std::vector<SEditorEntityInfo>& out) {
  out.clear();
  // Unlike WriteEntityList, this does not set dimensions apart; the kind in each entry lets the
  // caller tell them from placed entities.
  for (DWORD slot = 2; slot <= m_World.GetHighestSlot(); ++slot) {
    const SEntity* e = m_World.GetAt(slot);
    if (e == nullptr || e->pType == nullptr) continue;
    out.push_back({e->pType->etiIndex.dwUniqueId, e->wTypeIndex, e->pType->cType, e->Owner, e->Id.kind});
  }
}

int CEditorWorldScenarioSource::GetEntityTypeCount() { return g_wEntityTypeCount; }

void CEditorWorldScenarioSource::WriteTypeOverrides(std::vector<BYTE>& out) {
  // Three sources, in this order: the type table's settings if a table is set, else the chunk the
  // scenario kept, else an archive with a header and no blocks.
  if (m_pTypes != nullptr) {
    // A block per type whose settings differ from the game data's.
    CMemoryStream stream;
    stream.OpenWrite(0x8000, 0x10000);
    CEntityTypeScenarioSettings settings(m_pTypes, m_pTypes->GetCount());
    settings.Write(&stream);
    out.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
    return;
  }
  if (!m_Scenario.m_EntityTypeData.empty()) {
    out = m_Scenario.m_EntityTypeData;
    return;
  }
  CMemoryStream stream;
  stream.OpenWrite(0x8000, 0x10000);
  CChunkArchive ar;
  ar.SetStream(&stream);
  ar.WriteHeader();
  ar.Close();
  ar.SetStream(nullptr);
  out.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

void CEditorWorldScenarioSource::WriteEntityList(std::vector<BYTE>& out) { m_World.SaveToStream(m_List, out); }

void CEditorWorldScenarioSource::RecalcLights(CEditorMap& map) { EditorRecalcLights(map, {}); }

// Scans the slots anew on each call. Only the entity's own cell counts, not others it may cover,
// and the map is matched by address, so a copy of the map would find nothing.
bool CEditorWorldScenarioSource::HasCliffEntityInCell(CEditorMap& map, LONG x, LONG y) {
  for (DWORD slot = 2; slot <= m_World.GetHighestSlot(); ++slot) {
    const SEntity* e = m_World.GetAt(slot);
    if (e == nullptr || e->pType == nullptr || (e->pType->dwFlags & kEditorTypeCliffElement) == 0) continue;
    const DimensionGrid* grid = m_World.GetEntityGrid(e);
    if (grid != nullptr && grid->GetMap() == &map && e->spPos.x == x && e->spPos.y == y) return true;
  }
  return false;
}
