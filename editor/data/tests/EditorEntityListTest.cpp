// The entity list between the editor's world and the scenario: written
// from the world's entities with their overrides and read back into a new
// world on the same maps, with the records it cannot place dropped.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "editor/data/EditorEntityList.h"
#include "editor/data/EditorEntityTypes.h"
#include "editor/data/EditorMap.h"
#include "editor/data/EditorScenarioFile.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorWorld.h"
#include "editor/data/ScenarioResources.h"
#include "editor/data/EntityRecords.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/tables/GameDataTables.h"
#include "world/entities/EntityQuery.h"
#include "world/entities/EntityTypeHash.h"
#include "world/entities/EntityTypes.h"
#include "world/scenario/PlacedEntities.h"
#include "world/scenario/Scenario.h"

namespace {

// 1 the world, 2 the dimension, 3 a unit (37), 4 a building, 5 type 39.
class EditorEntityListTest : public ::testing::Test {
 protected:
  // Index 0 stays blank and types 1 to 5 are filled from the two arrays. Worlds create entities by
  // type index while records carry the unique id, so index 3 in CreateEntityAt and 37 in a record
  // are the same type.
  EditorEntityListTest() : m_Types(6) {
    const BYTE kinds[6] = {0, 5, 6, 1, 2, 1};
    const DWORD ids[6] = {0, 9101, 9102, 37, 9104, 39};
    for (WORD i = 1; i <= 5; ++i) {
      m_Types[i].etiIndex.dwUniqueId = ids[i];
      m_Types[i].etiIndex.index = i;
      m_Types[i].cType = kinds[i];
      m_Types[i].fP.Hp = 100.0f;
      m_Types[i].fP.Mana = 20.0f;
    }
    m_Types[3].szName = "Soldier";
    SetGlobalEntityTypes(m_Types.data(), 5);
    CreateQueryMarkBuffers();
    m_Scenario.AppendMap(new CEditorMap(16, 16, &m_Scenario));
    // Records name their map by this id. One that carries another id, such as 0x66, finds no map
    // in this scenario.
    m_Scenario.GetFirstMap()->m_dwMapId = 0x55;
  }
  // The buffers, player tables, hash and type table set up for a test are shared by the whole
  // process, so they are released for the next one. The body runs before the members are
  // destroyed, so the global table pointer is cleared while m_Types still exists.
  ~EditorEntityListTest() override {
    FreeQueryMarkBuffers();
    ReleaseEditorPlayerTypeTables();
    FreeEntityTypeHash();
    SetGlobalEntityTypes(nullptr, 0);
  }

  std::vector<SEntityType> m_Types;
  CScenario m_Scenario{false};
};

// Saves one world, releases it, loads the bytes into a second world and saves that again. The two
// lists must match byte for byte, which also covers fields the test does not compare one by one.
TEST_F(EditorEntityListTest, WorldToListToWorldKeepsEntitiesAndOverrides) {
  std::vector<BYTE> list;
  CEditorEntityListIO io(&m_Scenario, 25, 8);
  {
    CEditorWorldHolder holder;
    ASSERT_EQ(holder.Create(false), 0);
    CEditorWorld& world = *holder.GetWorld();
    SEntity* dimension = world.CreateMapDimension(m_Scenario.GetFirstMap(), true);
    ASSERT_NE(dimension, nullptr);
    DimensionGrid* grid = world.GetDimensionGrid(dimension);
    SEntity* unit = world.CreateEntityAt(grid, CellPos{5, 6, 0}, 3, 2, nullptr, 0.0f, 0.0f);
    SEntity* plain = world.CreateEntityAt(grid, CellPos{8, 9, 0}, 3, 3, nullptr, 0.0f, 0.0f);
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(plain, nullptr);
    // The first unit departs from its type in health (40 of 100), colour and one reference, while
    // the second is left as created. After loading, the second must still read 100, -1 and no
    // references, so overrides may not spill from one record to the next.
    unit->fHp = 40.0f;
    unit->cColorIndex = 4;
    unit->ListA.AddEntity(plain);
    // These properties are reached through the list object and not through the entity, so the save
    // has to go through the same io that was edited here.
    io.GetProps(*unit).dwValue = 77;
    ASSERT_EQ(world.SaveToStream(io, list), 0);
    holder.Release();
  }
  // A new reader starts without the properties set on io, so the 77 read below can only have come
  // from the list.
  CEditorEntityListIO reader(&m_Scenario, 25, 8);
  CEditorWorldHolder holder;
  ASSERT_EQ(holder.Create(false), 0);
  CEditorWorld& world = *holder.GetWorld();
  ASSERT_EQ(world.Load(reader, list), 0);
  EXPECT_EQ(reader.m_iDropped, 0);
  std::vector<SEntity*> units;
  // Slot 1 is the world's own entity, and map dimensions are skipped by their kind, which leaves
  // the placed units in slot order. The checks by index below depend on that order.
  for (DWORD slot = 2; slot <= world.GetHighestSlot(); ++slot)
    if (SEntity* e = world.GetAt(slot); e != nullptr && e->Id.kind != kEntityMapKind) units.push_back(e);
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[0]->spPos.x, 5);
  EXPECT_EQ(units[0]->spPos.y, 6);
  EXPECT_EQ(units[0]->Owner, 2);
  EXPECT_EQ(units[0]->fHp, 40.0f);
  EXPECT_EQ(units[0]->cColorIndex, 4);
  EXPECT_EQ(reader.GetProps(*units[0]).dwValue, 77u);
  ASSERT_EQ(units[0]->ListA.GetCount(), 1);
  EXPECT_TRUE(units[0]->ListA.Contains(units[1]));
  EXPECT_EQ(units[1]->ListA.GetCount(), 0);
  EXPECT_EQ(units[1]->fHp, 100.0f);
  EXPECT_EQ(units[1]->cColorIndex, -1);
  EXPECT_EQ(units[1]->Owner, 3);
  // The world written again gives the same list.
  std::vector<BYTE> again;
  ASSERT_EQ(world.SaveToStream(reader, again), 0);
  EXPECT_EQ(again, list);
  holder.Release();
}

// Four records are read: two are placed and two are dropped, one for its type and one for its map.
// A dropped record does not fail the load, which still returns 0, whereas broken bytes do.
TEST_F(EditorEntityListTest, RecordsWithoutTypeOrMapAreDroppedAndDamageIsRefused) {
  SEntityRecordData known;
  known.dwTypeUniqueId = 37;
  known.id = {1, 3, 11};
  known.dwMapId = 0x55;
  known.cell = {4, 4, 0};
  SEntityRecordData unknownType = known;
  unknownType.dwTypeUniqueId = 123456;
  unknownType.id.uqId = 12;
  SEntityRecordData otherMap = known;
  otherMap.dwMapId = 0x66;
  otherMap.id.uqId = 13;
  // Version 13, type 39, no type 38: placed as 37.
  SEntityRecordData old = known;
  old.dwTypeUniqueId = 39;
  old.id.uqId = 14;
  old.cell = {6, 6, 0};
  const std::vector<BYTE> list = WriteEntityList(1, {}, {0x55}, {known, unknownType, otherMap, old});
  // The 13 passed here is what turns type 39 into 37. The fixture does have a type 39, and a list
  // read with 25 keeps it, as the resource test at the end shows.
  CEditorEntityListIO reader(&m_Scenario, 13, 8);
  CEditorWorldHolder holder;
  ASSERT_EQ(holder.Create(false), 0);
  CEditorWorld& world = *holder.GetWorld();
  ASSERT_EQ(world.Load(reader, list), 0);
  EXPECT_EQ(reader.m_iDropped, 2);
  const SEntity* placedOld = world.FindById(14);
  ASSERT_NE(placedOld, nullptr);
  EXPECT_EQ(placedOld->pType->etiIndex.dwUniqueId, 37u);

  CEditorEntityListIO damaged(&m_Scenario, 25, 8);
  const std::vector<BYTE> junk = {1, 2, 3, 4, 5};
  // The result is a signed int that is negative on failure, so it is cast to DWORD before it is
  // compared with the code.
  EXPECT_EQ(static_cast<DWORD>(damaged.ReadEntityList(world, junk)), 0x80048811u);
  std::vector<BYTE> cut(list.begin(), list.begin() + static_cast<long>(list.size() / 2));
  CEditorWorldHolder other;
  ASSERT_EQ(other.Create(false), 0);
  CEditorEntityListIO cutReader(&m_Scenario, 25, 8);
  const int code = other.GetWorld()->Load(cutReader, cut);
  // Only the sign is checked, because the exact code depends on which part of the list the middle
  // falls in.
  EXPECT_LT(code, 0);
  other.Release();
  holder.Release();
}

// Loads five records of which two cannot be placed, then checks three things: placed entities keep
// the numbers of their records, new numbers stay clear of the kept ones, and a save puts the kept
// records back in their places.
TEST_F(EditorEntityListTest, RecordsTheWorldCannotHoldAreWrittenBackWhereTheyStoodWithTheirNumbers) {
  // Numbers 1 and 2 are those the world's own entity and the map's
  // dimension take first; 123456 is a type this data lacks, 0x66 no map.
  SEntityRecordData first;
  first.dwTypeUniqueId = 37;
  // The third value is the entity's number, uqId, so this record asks for number 1.
  first.id = {1, 0, 1};
  first.dwMapId = 0x55;
  first.cell = {4, 4, 0};
  SEntityRecordData unknown = first;
  unknown.dwTypeUniqueId = 123456;
  unknown.id.uqId = 30;
  SEntityRecordData second = first;
  second.id.uqId = 2;
  second.cell = {6, 4, 0};
  SEntityRecordData elsewhere = first;
  elsewhere.id.uqId = 3;
  elsewhere.dwMapId = 0x66;
  SEntityRecordData last = first;
  last.id.uqId = 4;
  last.cell = {8, 4, 0};
  // The numbers run 1, 30, 2, 3, 4. The records with 30 and 3 are the ones that cannot be placed,
  // so each has a placed record on both sides and its position can be checked after a save.
  const std::vector<BYTE> list = WriteEntityList(1, {}, {0x55}, {first, unknown, second, elsewhere, last});
  CEditorEntityListIO reader(&m_Scenario, 25, 8);
  CEditorWorldHolder holder;
  ASSERT_EQ(holder.Create(false), 0);
  CEditorWorld& world = *holder.GetWorld();
  ASSERT_EQ(world.Load(reader, list), 0);
  EXPECT_EQ(reader.m_iDropped, 2);
  // Numbers 30 and 3 are absent here because their records were kept instead of placed.
  for (DWORD number : {1u, 2u, 4u}) {
    const SEntity* e = world.FindById(number);
    ASSERT_NE(e, nullptr) << number;
    EXPECT_EQ(e->pType->etiIndex.dwUniqueId, 37u) << number;
    // (The view draws an entity on the map its map id names.)
    EXPECT_TRUE(e->mpPos.eidMap.SameEntity(m_Scenario.GetFirstMap()->m_eidOwn)) << number;
  }
  ASSERT_EQ(reader.m_KeptRecords.size(), 2u);
  // The world entity and the dimension took numbers no record has.
  const SEntity* own = world.GetAt(1);
  ASSERT_NE(own, nullptr);
  // The highest number in the list, 30, belongs to a kept record. Numbering that looked only at
  // placed entities would continue after 4 and could later reach 30, giving two records of the
  // saved list the same number.
  EXPECT_GT(own->Id.uqId, 30u);
  // A new entity takes a number above the kept ones too.
  DimensionGrid* grid = world.GetEntityGrid(world.FindById(1));
  ASSERT_NE(grid, nullptr);
  const SEntity* added = world.CreateEntityAt(grid, CellPos{10, 10, 0}, 3, 2, nullptr, 0.0f, 0.0f);
  ASSERT_NE(added, nullptr);
  // Compares the new entity's number with that of every other occupied slot, the world's own
  // entity and the dimension included.
  for (DWORD slot = 1; slot <= world.GetHighestSlot(); ++slot)
    if (const SEntity* e = world.GetAt(slot); e != nullptr && e != added) EXPECT_NE(e->Id.uqId, added->Id.uqId);
  EXPECT_GT(added->Id.uqId, 30u);

  // Written again: the kept records stand where they stood, as they were.
  std::vector<BYTE> saved;
  ASSERT_EQ(world.SaveToStream(reader, saved), 0);
  std::vector<DWORD> types;
  ASSERT_EQ(ListPlacedEntityTypes(saved.data(), static_cast<DWORD>(saved.size()), types), XXX_OK);
  // In order: first, the unknown type, second, the record of map 0x66, last, and the entity added
  // above. The fourth 37 is a kept record, since its type is known and only its map is not.
  EXPECT_EQ(types, (std::vector<DWORD>{37, 123456, 37, 37, 37, 37}));
  // With the entity after a kept record deleted, the record goes last.
  world.RemoveEntity(world.FindById(2));
  std::vector<BYTE> fewer;
  ASSERT_EQ(world.SaveToStream(reader, fewer), 0);
  ASSERT_EQ(ListPlacedEntityTypes(fewer.data(), static_cast<DWORD>(fewer.size()), types), XXX_OK);
  EXPECT_EQ(types, (std::vector<DWORD>{37, 37, 37, 37, 123456}));
  // Copied for comparison with a later reader. That reader loads saved and not fewer, so both kept
  // records come back in the order they have here and can be matched by index.
  const std::vector<SKeptEntityRecord> keptBefore = reader.m_KeptRecords;
  holder.Release();
  // Read again, the kept records are the same bytes.
  CEditorEntityListIO again(&m_Scenario, 25, 8);
  CEditorWorldHolder other;
  ASSERT_EQ(other.Create(false), 0);
  ASSERT_EQ(other.GetWorld()->Load(again, saved), 0);
  ASSERT_EQ(again.m_KeptRecords.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(again.m_KeptRecords[i].bytes, keptBefore[i].bytes) << i;
  other.Release();
}

// Runs a whole scenario save with the world as its source and reads the stream into a second
// scenario, to show that the entity list, the types per player and the needed types all reach the
// file.
TEST_F(EditorEntityListTest, ASaveTakesTheWorldsEntitiesAndTheirTypes) {
  // Before the world copies the types into the players' tables.
  m_Types[4].dwFlags = kEditorTypeCliffElement;
  CEditorWorldHolder holder;
  ASSERT_EQ(holder.Create(false), 0);
  CEditorWorld& world = *holder.GetWorld();
  // The cliff query below takes a CEditorMap, while the scenario hands out its maps by their base
  // type.
  CEditorMap* map = dynamic_cast<CEditorMap*>(m_Scenario.GetFirstMap());
  DimensionGrid* grid = world.GetDimensionGrid(world.CreateMapDimension(map, true));
  ASSERT_NE(grid, nullptr);
  ASSERT_NE(world.CreateEntityAt(grid, CellPos{5, 6, 0}, 3, 2, nullptr, 0.0f, 0.0f), nullptr);
  ASSERT_NE(world.CreateEntityAt(grid, CellPos{7, 6, 0}, 3, 2, nullptr, 0.0f, 0.0f), nullptr);
  ASSERT_NE(world.CreateEntityAt(grid, CellPos{9, 9, 0}, 4, 4, nullptr, 0.0f, 0.0f), nullptr);
  CEditorEntityListIO list(&m_Scenario, 25, 8);
  CEditorWorldScenarioSource source(m_Scenario, world, list);
  // The building of type index 4 stands at (9, 9) and has the cliff flag set above. The unit at
  // (5, 6) has no such flag, so an occupied cell alone is not enough.
  EXPECT_TRUE(source.HasCliffEntityInCell(*map, 9, 9));
  EXPECT_FALSE(source.HasCliffEntityInCell(*map, 5, 6));
  // The script names 9104, and that alone is what puts it in the needed types checked below: type
  // 37 is placed too, but the script does not mention it and it is not listed.
  m_Scenario.SetTriggerScript("Create Type: 9104");
  SetEditorScenarioSource(&source);
  const DWORD saved = SaveEditorScenarioStream(m_Scenario);
  // The global source points at a local object, so it is cleared before the result is asserted. A
  // failing ASSERT returns at once and would otherwise leave the pointer dangling for later tests.
  SetEditorScenarioSource(nullptr);
  ASSERT_EQ(saved, XXX_OK);
  CScenario loaded(false);
  CEditorEntityListIO other(&loaded, 25, 8);
  ASSERT_EQ(LoadEditorScenarioStream(loaded, m_Scenario.GetSavedData(), m_Scenario.GetSavedSize()), XXX_OK);
  // Player 2 owns two units of type 37 but gets one entry: the list holds types, not entities.
  EXPECT_EQ(loaded.m_aPlayerTypeIds[2], (std::vector<DWORD>{37}));
  EXPECT_EQ(loaded.m_aPlayerTypeIds[4], (std::vector<DWORD>{9104}));
  EXPECT_EQ(loaded.m_NeededTypeIds, (std::vector<DWORD>{9104}));
  std::vector<BYTE> expected;
  ASSERT_EQ(world.SaveToStream(list, expected), 0);
  EXPECT_EQ(loaded.m_PlacedEntities, expected);
  holder.Release();
}

// Loads the list cut at 0, 3, 6 and so on, always short of its full length. Some cuts may still
// read as a valid list, so the test demands only that at least one is refused, that codes are of
// the expected family and that entities are complete.
TEST_F(EditorEntityListTest, EveryCutOfAListIsReadOrRefusedWithoutHarm) {
  SEntityRecordData unit;
  unit.dwTypeUniqueId = 37;
  unit.id = {1, 3, 11};
  unit.dwMapId = 0x55;
  unit.cell = {4, 4, 0};
  unit.fHp = 40.0f;
  // The two units refer to each other, so a cut after the first record leaves a reference to an
  // entity that was never made.
  unit.references = {12};
  unit.cColour = 3;
  unit.props.afDieResources[1] = 2.0f;
  SEntityRecordData other = unit;
  other.id = {1, 4, 12};
  other.cell = {8, 8, 0};
  other.references = {11};
  const std::vector<BYTE> list = WriteEntityList(1, {"", "Unit"}, {0x55}, {unit, other});
  int refused = 0;
  for (std::size_t cut = 0; cut < list.size(); cut += 3) {
    CEditorWorldHolder holder;
    ASSERT_EQ(holder.Create(false), 0);
    CEditorEntityListIO reader(&m_Scenario, 25, 8);
    const std::vector<BYTE> part(list.begin(), list.begin() + static_cast<long>(cut));
    const int code = holder.GetWorld()->Load(reader, part);
    if (code != 0) {
      ++refused;
      // Drops the low 16 bits, so any code of the form 0x8004xxxx passes, for example 0x80048811.
      EXPECT_EQ(static_cast<DWORD>(code) & 0xFFFF0000u, 0x80040000u) << cut;
    }
    // Whatever was made before the damage is a complete entity.
    for (DWORD slot = 2; slot <= holder.GetWorld()->GetHighestSlot(); ++slot)
      if (const SEntity* e = holder.GetWorld()->GetAt(slot)) EXPECT_NE(e->pType, nullptr) << cut;
    holder.Release();
  }
  EXPECT_GT(refused, 0);
}

// Covers both sources of the type overrides: the bytes the scenario was loaded with while no table
// is set, and the settings of the types themselves once there is one.
TEST_F(EditorEntityListTest, TypeOverridesComeFromTheTypesSettings) {
  CEditorWorldHolder holder;
  ASSERT_EQ(holder.Create(false), 0);
  CEditorEntityListIO list(&m_Scenario, 25, 8);
  CEditorWorldScenarioSource source(m_Scenario, *holder.GetWorld(), list);
  // Without a table the kept chunk goes back unchanged.
  m_Scenario.m_EntityTypeData = {9, 8, 7};
  std::vector<BYTE> out;
  source.WriteTypeOverrides(out);
  EXPECT_EQ(out, m_Scenario.m_EntityTypeData);
  // With one, a block for the type whose shown name the scenario changed.
  CEntityTypeTable table;
  table.Types().resize(kReservedEntityTypes + 2);
  for (int i = 0; i < 2; ++i) {
    table.Types()[kReservedEntityTypes + i].etiIndex.dwUniqueId = 9200u + i;
    table.Types()[kReservedEntityTypes + i].bDwFlagsBit25 = 1;
  }
  // Only the second of the two types is renamed, so the block has one change to carry.
  table.Types()[kReservedEntityTypes + 1].szShowName = "Renamed";
  // From here on the overrides are written from the table, and the three bytes kept in the
  // scenario no longer decide the result.
  source.SetEntityTypeTable(&table);
  source.WriteTypeOverrides(out);
  ASSERT_FALSE(out.empty());
  // A second table with the same ids but no names: the name found in it afterwards must have come
  // out of the written bytes.
  CEntityTypeTable fresh;
  fresh.Types().resize(kReservedEntityTypes + 2);
  for (int i = 0; i < 2; ++i) {
    fresh.Types()[kReservedEntityTypes + i].etiIndex.dwUniqueId = 9200u + i;
    fresh.Types()[kReservedEntityTypes + i].bDwFlagsBit25 = 1;
  }
  ASSERT_EQ(ApplyEntityTypeSettings(fresh, out.data(), static_cast<DWORD>(out.size())), 0u);
  EXPECT_STREQ(fresh.Types()[kReservedEntityTypes + 1].szShowName.GetText(), "Renamed");
  holder.Release();
}

// Another scenario's entities of one map come onto a map of this one with
// new numbers, their references among themselves followed; the entity
// already here keeps its number and nothing of the other maps comes.
TEST_F(EditorEntityListTest, ImportedEntitiesOfOneMapComeWithNewNumbers) {
  SEntityRecordData here;
  here.dwTypeUniqueId = 37;
  here.id = {1, 3, 11};
  here.dwMapId = 0x55;
  here.cell = {2, 2, 0};
  CEditorEntityListIO io(&m_Scenario, 25, 8);
  CEditorWorldHolder holder;
  ASSERT_EQ(holder.Create(false), 0);
  CEditorWorld& world = *holder.GetWorld();
  ASSERT_EQ(world.Load(io, WriteEntityList(1, {}, {0x55}, {here})), 0);
  SEntity* existing = world.FindById(11);
  ASSERT_NE(existing, nullptr);

  // The other scenario: 11 holds 12 on map 0x77; 13 stands on map 0x88.
  SEntityRecordData first = here;
  first.dwMapId = 0x77;
  first.cell = {5, 6, 0};
  first.ucOwner = 2;
  first.references = {12};
  SEntityRecordData second = first;
  second.id.uqId = 12;
  second.cell = {8, 9, 0};
  second.references.clear();
  SEntityRecordData elsewhere = second;
  elsewhere.id.uqId = 13;
  elsewhere.dwMapId = 0x88;
  elsewhere.cell = {10, 10, 0};
  const std::vector<BYTE> other = WriteEntityList(1, {}, {0x77, 0x88}, {first, second, elsewhere});
  // Takes the entities of map 0x77 and puts them on this scenario's map 0x55.
  ASSERT_EQ(io.ImportMapEntities(world, other, 0x77, 0x55, 25), 0);

  const DimensionGrid* grid = world.GetEntityGrid(existing);
  ASSERT_NE(grid, nullptr);
  std::vector<SEntity*> units;
  for (DWORD slot = 2; slot <= world.GetHighestSlot(); ++slot)
    if (SEntity* e = world.GetAt(slot); e != nullptr && e->Id.kind != kEntityMapKind) units.push_back(e);
  // The entity that was here plus the two of map 0x77. The third imported record names map 0x88
  // and is left out.
  ASSERT_EQ(units.size(), 3u);
  EXPECT_EQ(world.FindById(11), existing);
  EXPECT_EQ(existing->spPos.x, 2);
  EXPECT_EQ(existing->ListA.GetCount(), 0);
  SEntity* a = nullptr;
  SEntity* b = nullptr;
  for (SEntity* e : units) {
    if (e == existing) continue;
    EXPECT_EQ(world.GetEntityGrid(e), grid);
    EXPECT_NE(e->Id.uqId, 11u);
    EXPECT_NE(e->Id.uqId, 0u);
    EXPECT_EQ(e->Owner, 2);
    // The new numbers are not known in advance, so the imported entities are told apart by their
    // cells.
    if (e->spPos.x == 5 && e->spPos.y == 6) a = e;
    if (e->spPos.x == 8 && e->spPos.y == 9) b = e;
  }
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a->Id.uqId, b->Id.uqId);
  ASSERT_EQ(a->ListA.GetCount(), 1);
  // The record referred to number 12. The reference must follow that entity to its new number
  // instead of pointing at whatever holds 12 in this world.
  EXPECT_TRUE(a->ListA.Contains(b));
  // Nothing of the other scenario is kept for this one's save.
  EXPECT_TRUE(io.m_KeptRecords.empty());

  // A map this scenario lacks takes nothing; damaged bytes are refused.
  EXPECT_EQ(io.ImportMapEntities(world, other, 0x77, 0x99, 25), 0);
  const std::vector<BYTE> damaged = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(io.ImportMapEntities(world, damaged, 0x77, 0x55, 25), static_cast<int>(XXX_E_BADFORMAT));
  std::size_t count = 0;
  for (DWORD slot = 2; slot <= world.GetHighestSlot(); ++slot)
    if (SEntity* e = world.GetAt(slot); e != nullptr && e->Id.kind != kEntityMapKind) ++count;
  EXPECT_EQ(count, 3u);
  holder.Release();
}

// A cut imported list is refused with the reader's codes; what it made
// before the cut stands on the target map, and the entity already there is
// untouched.
TEST_F(EditorEntityListTest, EveryCutOfAnImportedListIsReadOrRefusedWithoutHarm) {
  SEntityRecordData unit;
  unit.dwTypeUniqueId = 37;
  unit.id = {1, 3, 11};
  unit.dwMapId = 0x77;
  unit.cell = {4, 4, 0};
  unit.references = {12};
  SEntityRecordData other = unit;
  other.id = {1, 4, 12};
  other.cell = {8, 8, 0};
  other.references = {11};
  const std::vector<BYTE> list = WriteEntityList(1, {"", "Unit"}, {0x77}, {unit, other});
  // Has the same number, 11, as the first imported unit but no references. If a cut import wrote
  // into the existing entity, its position or its empty ListA would show it.
  SEntityRecordData here = unit;
  here.dwMapId = 0x55;
  here.cell = {2, 2, 0};
  here.references.clear();
  const std::vector<BYTE> own = WriteEntityList(1, {}, {0x55}, {here});
  int refused = 0;
  for (std::size_t cut = 0; cut < list.size(); cut += 3) {
    CEditorWorldHolder holder;
    ASSERT_EQ(holder.Create(false), 0);
    CEditorWorld& world = *holder.GetWorld();
    CEditorEntityListIO io(&m_Scenario, 25, 8);
    // Every cut starts from a new world with the one entity loaded, so what an earlier cut left
    // behind cannot hide a fault in a later one.
    ASSERT_EQ(world.Load(io, own), 0);
    const std::vector<BYTE> part(list.begin(), list.begin() + static_cast<long>(cut));
    const int code = io.ImportMapEntities(world, part, 0x77, 0x55, 25);
    if (code != 0) {
      ++refused;
      // Which of the two codes comes back depends on where the cut falls, so both are accepted.
      // The length and the code in hex are printed when neither matches.
      EXPECT_TRUE(static_cast<DWORD>(code) == XXX_E_BADFORMAT || static_cast<DWORD>(code) == XXX_E_FAIL)
          << cut << " " << std::hex << code;
    }
    const SEntity* existing = world.FindById(11);
    ASSERT_NE(existing, nullptr) << cut;
    EXPECT_EQ(existing->spPos.x, 2) << cut;
    EXPECT_EQ(existing->ListA.GetCount(), 0) << cut;
    const DimensionGrid* grid = world.GetEntityGrid(existing);
    for (DWORD slot = 2; slot <= world.GetHighestSlot(); ++slot)
      if (const SEntity* e = world.GetAt(slot); e != nullptr && e->Id.kind != kEntityMapKind) {
        EXPECT_NE(e->pType, nullptr) << cut;
        // Entities made before the cut must stand on the target map's grid, the one the existing
        // entity is on.
        EXPECT_EQ(world.GetEntityGrid(e), grid) << cut;
      }
    holder.Release();
  }
  EXPECT_GT(refused, 0);
}

}  // namespace

namespace {

// A unit of a type with a harvest part carries its own resource amount in
// its editor properties (the editor's world runs no gathering): a new one
// starts at the type's amount, an edited one is written as the override of
// its kind and comes back from the list; one left at the type's amount
// writes none.
TEST_F(EditorEntityListTest, AUnitsOwnResourceAmountIsWrittenAndReadBack) {
  // The harvest part is set before a world is created because the world copies the types into the
  // players' tables. Index 5 is the type with unique id 39.
  m_Types[5].OnHarvestShell = std::make_unique<OnHarvestShell>();
  m_Types[5].OnHarvestShell->cResourceType = 3;  // gem
  m_Types[5].OnHarvestShell->fResourceAmount = 500.0f;
  std::vector<BYTE> list;
  CEditorEntityListIO io(&m_Scenario, 25, 8);
  {
    CEditorWorldHolder holder;
    ASSERT_EQ(holder.Create(false), 0);
    CEditorWorld& world = *holder.GetWorld();
    SEntity* dimension = world.CreateMapDimension(m_Scenario.GetFirstMap(), true);
    ASSERT_NE(dimension, nullptr);
    DimensionGrid* grid = world.GetDimensionGrid(dimension);
    SEntity* edited = world.CreateEntityAt(grid, CellPos{5, 6, 0}, 5, 2, nullptr, 0.0f, 0.0f);
    SEntity* plain = world.CreateEntityAt(grid, CellPos{8, 9, 0}, 5, 3, nullptr, 0.0f, 0.0f);
    SEntity* soldier = world.CreateEntityAt(grid, CellPos{2, 2, 0}, 3, 1, nullptr, 0.0f, 0.0f);
    ASSERT_TRUE(edited != nullptr && plain != nullptr && soldier != nullptr);
    EXPECT_EQ(io.GetProps(*plain).fResourceAmount, 500.0f);
    io.GetProps(*edited).fResourceAmount = 1234.0f;

    // A record carries both the unit's amount and the type's default, and a difference between
    // them makes the override: 1234 against 500 counts as one, 500 against 500 does not.
    const SEntityRecordData record = io.MakeRecord(world, *edited);
    EXPECT_TRUE(record.bHasResource);
    EXPECT_EQ(record.iResourceKind, 3);
    EXPECT_EQ(record.fResourceDefault, 500.0f);
    EXPECT_EQ(record.fResourceAmount, 1234.0f);
    EXPECT_TRUE(HasEntityOverrides(record));
    const SEntityRecordData untouched = io.MakeRecord(world, *plain);
    EXPECT_EQ(untouched.fResourceAmount, 500.0f);
    EXPECT_FALSE(HasEntityOverrides(untouched));
    // The soldier's type has no harvest part, so its record has no resource at all, which is
    // different from one that stands at its default.
    EXPECT_FALSE(io.MakeRecord(world, *soldier).bHasResource);
    ASSERT_EQ(world.SaveToStream(io, list), 0);
    holder.Release();
  }
  CEditorEntityListIO reader(&m_Scenario, 25, 8);
  CEditorWorldHolder holder;
  ASSERT_EQ(holder.Create(false), 0);
  CEditorWorld& world = *holder.GetWorld();
  ASSERT_EQ(world.Load(reader, list), 0);
  std::vector<SEntity*> harvested;
  for (DWORD slot = 2; slot <= world.GetHighestSlot(); ++slot)
    if (SEntity* e = world.GetAt(slot); e != nullptr && e->Id.kind != kEntityMapKind && e->wTypeIndex == 5)
      harvested.push_back(e);
  ASSERT_EQ(harvested.size(), 2u);
  // The edited unit was created first and comes first in slot order. The other wrote no override,
  // so its 500 is the type's amount taken again at loading.
  EXPECT_EQ(reader.GetProps(*harvested[0]).fResourceAmount, 1234.0f);
  EXPECT_EQ(reader.GetProps(*harvested[1]).fResourceAmount, 500.0f);
  std::vector<BYTE> again;
  ASSERT_EQ(world.SaveToStream(reader, again), 0);
  EXPECT_EQ(again, list);
  holder.Release();
  m_Types[5].OnHarvestShell.reset();
}

}  // namespace
