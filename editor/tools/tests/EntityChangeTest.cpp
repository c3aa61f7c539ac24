// Entity change records: the packed form against bytes written by hand, its
// bounds, each kind's replay twice giving the world back, identity kept
// through undo and redo, ground shapes following a moved entity, a missing
// entity skipped, and the category rule.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "editor/data/EditorDrawModes.h"
#include "editor/data/EditorEntityTypes.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorWorld.h"
#include "editor/tools/EditAction.h"
#include "editor/tools/EntityChange.h"
#include "editor/tools/TerrainShapes.h"
#include "files/MemoryStream.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"

namespace {

constexpr DWORD kCreekId = 123410019;  // "Creek general": 4 x 4, all 0x40

// Types: 1 the world, 2 the dimension, 3 a unit, 4 a flyer, 5 a building,
// 6 a tree, 7 a creek piece, 8 a second unit type.
class EntityChangeTest : public ::testing::Test {
 protected:
  EntityChangeTest() : m_Types(9) {
    const BYTE kinds[9] = {0, 5, 5, 1, 1, 2, 3, 3, 1};
    for (WORD i = 1; i <= 8; ++i) {
      m_Types[i].etiIndex.dwUniqueId = 8100u + i;
      m_Types[i].cType = kinds[i];
      m_Types[i].fP.Hp = 10.0f * i;
      m_Types[i].fP.MaxHp = 10.0f * i;
      m_Types[i].szName = ("Type" + std::to_string(i)).c_str();
    }
    m_Types[4].cTerrainIndex = kEditorAirLayer;
    m_Types[4].fFlyHeight = 6.0f;
    m_Types[7].etiIndex.dwUniqueId = kCreekId;
    SetGlobalEntityTypes(m_Types.data(), 8);
  }
  ~EntityChangeTest() override {
    m_Holder.Release();
    ClearTerrainShapeAttachments();
    ReleaseEditorPlayerTypeTables();
    FreeEntityTypeHash();
    SetGlobalEntityTypes(nullptr, 0);
    g_bForcePlace = false;
  }
  void SetUp() override {
    ASSERT_EQ(m_Holder.Create(false), 0);
    ASSERT_EQ(BuildTerrainShapeTable(), 1);
    SEntity* dimension = World().CreateMapDimension(&m_Map, true);
    ASSERT_NE(dimension, nullptr);
    m_pGrid = World().GetDimensionGrid(dimension);
  }
  CEditorWorld& World() { return *m_Holder.GetWorld(); }
  SEntity* Make(WORD type, float x, float y, BYTE owner = 1, float facing = 0.0f) {
    return EditorCreateEntity(m_pGrid, type, x, y, 0.0f, true, facing, owner, 0, 0, nullptr);
  }
  // Every live entity's snapshot in the packed form, in slot order.
  std::vector<BYTE> WorldBytes() {
    SEntityChangeBuffer buffer;
    for (DWORD slot = 2; slot <= World().GetHighestSlot(); ++slot) {
      SEntity* entity = World().GetAt(slot);
      if (entity == nullptr || entity->Id.kind == kEditorDimensionKind) continue;
      SEntityChange record;
      record.SetSnapshot(entity);
      record.Write(buffer);
      record.ReleaseStream();
      buffer.bytes.push_back(static_cast<BYTE>(slot));
      buffer.bytes.push_back(static_cast<BYTE>(m_pGrid->CountCell(entity->spPos.x, entity->spPos.y)));
    }
    return buffer.bytes;
  }
  BYTE& Flags(LONG x, LONG y) { return m_Map.GetCell(x, y)->ucFlags; }

  std::vector<SEntityType> m_Types;
  CEditorWorldHolder m_Holder;
  SMapChainOwner m_Owner;
  CMap m_Map{48, 48, &m_Owner};
  DimensionGrid* m_pGrid = nullptr;
};

// The packed form of a record by its layout: u16 type, u32 variant, u8
// owner, u32 unique number, 3 x f32 position, f32 facing, u32 n, n bytes.
const std::vector<BYTE> kPackedRecord = {
    0x07, 0x01,                    // type index 0x0107
    0x03, 0x00, 0x00, 0x00,        // variant 3
    0x0C,                          // owner 12
    0x78, 0x56, 0x34, 0x12,        // unique number 0x12345678
    0x00, 0x00, 0x28, 0x41,        // x 10.5
    0x00, 0x00, 0x80, 0xC0,        // y -4.0
    0x00, 0x00, 0x00, 0x00,        // z 0
    0x00, 0x00, 0xB4, 0x42,        // facing 90
    0x03, 0x00, 0x00, 0x00,        // 3 property bytes
    0xAA, 0xBB, 0xCC,
};

TEST(EntityChangeRecord, ThePackedFormIsTheHandWrittenLayout) {
  SEntityChange record;
  record.kind = kEntityChangeDeleted;
  record.typeIndex = 0x0107;
  record.variant = 3;
  record.owner = 12;
  record.id.kind = 1;
  record.id.wId = 77;  // not stored
  record.id.uqId = 0x12345678;
  record.position = {10.5f, -4.0f, 0.0f};
  record.facing = 90.0f;
  record.stream = new CMemoryStream();
  record.stream->OpenWrite(16, 16);
  const BYTE props[3] = {0xAA, 0xBB, 0xCC};
  record.stream->Write(props, 3);
  SEntityChangeBuffer buffer;
  record.Write(buffer);
  EXPECT_EQ(buffer.bytes, kPackedRecord);
  record.ReleaseStream();
  EXPECT_EQ(record.stream, nullptr);

  SEntityChange read;
  buffer.cursor = 0;
  ASSERT_EQ(read.Read(buffer), XXX_OK);
  EXPECT_EQ(buffer.cursor, kPackedRecord.size());
  EXPECT_EQ(read.typeIndex, 0x0107);
  EXPECT_EQ(read.variant, 3);
  EXPECT_EQ(read.owner, 12);
  EXPECT_EQ(read.id.uqId, 0x12345678u);
  EXPECT_EQ(read.position.x, 10.5f);
  EXPECT_EQ(read.position.y, -4.0f);
  EXPECT_EQ(read.facing, 90.0f);
  ASSERT_NE(read.stream, nullptr);
  EXPECT_EQ(read.stream->GetSize(), 3);
  EXPECT_EQ(read.stream->Tell(), 0);  // rewound
  BYTE back[3] = {};
  read.stream->Read(back, 3);
  EXPECT_EQ(back[2], 0xCC);
  // A second read into the same record keeps its stream and refills it.
  CMemoryStream* kept = read.stream;
  buffer.cursor = 0;
  ASSERT_EQ(read.Read(buffer), XXX_OK);
  EXPECT_EQ(read.stream, kept);
  EXPECT_EQ(read.stream->GetSize(), 3);
  read.ReleaseStream();
}

TEST(EntityChangeRecord, ARecordPastItsBytesIsRefusedAndChangesNothing) {
  const struct {
    size_t keep;       // bytes of kPackedRecord kept
    DWORD count;       // the n written
    DWORD expected;
  } cases[] = {
      {34, 3, XXX_OK},                  // n bytes exactly there
      {33, 3, XXX_E_BADFORMAT},         // one short
      {31, 0, XXX_OK},                  // no properties
      {30, 0, XXX_E_BADFORMAT},         // the fixed part cut
      {0, 0, XXX_E_BADFORMAT},
      {34, 0xFFFFFFFFu, XXX_E_BADFORMAT},
      {34, 4, XXX_E_BADFORMAT},
  };
  for (const auto& c : cases) {
    SEntityChangeBuffer buffer;
    buffer.bytes.assign(kPackedRecord.begin(), kPackedRecord.begin() + static_cast<std::ptrdiff_t>(c.keep));
    if (c.keep >= 31)
      for (int i = 0; i < 4; ++i) buffer.bytes[27 + i] = static_cast<BYTE>(c.count >> (8 * i));
    SEntityChange record;
    record.owner = 5;
    EXPECT_EQ(record.Read(buffer), c.expected) << c.keep << " " << c.count;
    if (c.expected != XXX_OK) {
      EXPECT_EQ(buffer.cursor, 0u);
      EXPECT_EQ(record.stream, nullptr);
      EXPECT_EQ(record.owner, 5);
    } else {
      EXPECT_EQ(buffer.cursor, c.keep);
    }
    record.ReleaseStream();
  }
  // A cursor past the bytes reads nothing.
  SEntityChangeBuffer buffer;
  buffer.bytes = kPackedRecord;
  buffer.cursor = kPackedRecord.size() + 5;
  SEntityChange record;
  EXPECT_EQ(record.Read(buffer), XXX_E_BADFORMAT);
}

TEST_F(EntityChangeTest, EachKindReplayedTwiceGivesTheWorldBack) {
  SEntity* unit = Make(3, 10.0f, 10.0f);
  SEntity* tree = Make(6, 14.0f, 12.0f);
  ASSERT_NE(unit, nullptr);
  ASSERT_NE(tree, nullptr);
  unit->fHp = 7.0f;
  const std::vector<BYTE> before = WorldBytes();

  SEntityChange records[2];
  // Kind 0: the tree goes and comes back.
  records[0].SetCreated(tree);
  records[1].SetEnd();
  EXPECT_EQ(ReplayEntityChanges(records), 1);
  EXPECT_EQ(World().FindById(tree->Id.uqId), nullptr);
  EXPECT_EQ(records[0].kind, kEntityChangeDeleted);
  EXPECT_EQ(m_pGrid->CountCell(14, 12), 0);
  EXPECT_EQ(ReplayEntityChanges(records), 1);
  EXPECT_EQ(records[0].kind, kEntityChangeCreated);
  EXPECT_EQ(WorldBytes(), before);
  ReleaseEntityChanges(records);

  // Kind 2: moved, then moved back.
  records[0].SetMoved(unit);
  EditorMoveEntity(unit, 20.0f, 21.0f, 0.0f);
  EXPECT_EQ(ReplayEntityChanges(records), 1);
  EXPECT_EQ(unit->spPos.x, 10);
  EXPECT_EQ(WorldBytes(), before);
  EXPECT_EQ(ReplayEntityChanges(records), 1);
  EXPECT_EQ(unit->spPos.x, 20);
  EXPECT_EQ(m_pGrid->CountCell(20, 21), 1);
  EXPECT_EQ(ReplayEntityChanges(records), 1);
  EXPECT_EQ(WorldBytes(), before);

  // Kind 3: the properties swapped twice.
  records[0].SetPropertiesNow(unit);
  unit->fHp = 2.0f;
  unit->strName = "Renamed";
  EXPECT_EQ(ReplayEntityChanges(records), 1);
  EXPECT_EQ(unit->fHp, 7.0f);
  EXPECT_STREQ(static_cast<const char*>(unit->strName), "Type3");
  EXPECT_EQ(ReplayEntityChanges(records), 1);
  EXPECT_EQ(unit->fHp, 2.0f);
  EXPECT_STREQ(static_cast<const char*>(unit->strName), "Renamed");
  EXPECT_EQ(ReplayEntityChanges(records), 1);
  EXPECT_EQ(WorldBytes(), before);
  ReleaseEntityChanges(records);

  // Kind 4: the facing.
  records[0].SetFacing(unit, unit->Dir);
  World().SetEntityFacing(unit, 45.0f);
  EXPECT_EQ(ReplayEntityChanges(records), 1);
  EXPECT_EQ(unit->Dir, 0.0f);
  EXPECT_EQ(ReplayEntityChanges(records), 1);
  EXPECT_EQ(unit->Dir, 45.0f);
  EXPECT_EQ(ReplayEntityChanges(records), 1);
  EXPECT_EQ(WorldBytes(), before);

  // Kind 5: the type.
  records[0].SetType(unit);
  ASSERT_TRUE(World().SetEntityType(unit, 8));
  EXPECT_EQ(ReplayEntityChanges(records), 1);
  EXPECT_EQ(unit->wTypeIndex, 3);
  EXPECT_EQ(unit->pType, GetEditorPlayerEntityType(1, 3));
  EXPECT_EQ(ReplayEntityChanges(records), 1);
  EXPECT_EQ(unit->wTypeIndex, 8);
  EXPECT_EQ(ReplayEntityChanges(records), 1);
  EXPECT_EQ(WorldBytes(), before);
}

TEST_F(EntityChangeTest, AnEntityMadeAgainKeepsItsUniqueNumberSlotAndProperties) {
  SEntity* parent = Make(5, 20.0f, 20.0f);
  SEntity* child = Make(3, 10.0f, 10.0f, 2, 30.0f);
  ASSERT_NE(parent, nullptr);
  ASSERT_NE(child, nullptr);
  child->fHp = 4.5f;
  const EntityId kept = child->Id;
  parent->ListA.AddEntity(child);
  // Placed, undone (the child goes), an unrelated entity takes the first
  // free slot, then redone.
  SEntityChange records[2];
  records[0].SetCreated(child);
  records[1].SetEnd();
  ASSERT_EQ(ReplayEntityChanges(records), 1);
  EXPECT_EQ(kept.Resolve(), nullptr);
  SEntity* other = Make(6, 30.0f, 30.0f);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other->Id.uqId, kept.uqId);
  ASSERT_EQ(ReplayEntityChanges(records), 1);
  SEntity* again = World().FindById(kept.uqId);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Id.wId, kept.wId);
  EXPECT_EQ(kept.Resolve(), again);
  EXPECT_EQ(records[0].id.wId, kept.wId);
  EXPECT_EQ(again->Owner, 2);
  EXPECT_EQ(again->fHp, 4.5f);
  EXPECT_FLOAT_EQ(again->Dir, 30.0f);
  EXPECT_EQ(again->spPos.x, 10);
  EXPECT_EQ(m_pGrid->CountCell(10, 10), 1);
  // The parent's link names it again.
  ASSERT_EQ(parent->ListA.GetCount(), 1);
  EXPECT_TRUE(parent->ListA.Contains(again));
  ReleaseEntityChanges(records);
}

TEST_F(EntityChangeTest, AMissingEntityIsSkippedAndTheRestReplayed) {
  SEntity* unit = Make(3, 10.0f, 10.0f);
  ASSERT_NE(unit, nullptr);
  SEntityChange records[3];
  records[0].SetFacing(unit, 0.0f);
  records[0].id.uqId = 9999;  // no such entity
  records[1].SetFacing(unit, 90.0f);
  records[2].SetEnd();
  const int misses = GetEntityChangeMisses();
  EXPECT_EQ(ReplayEntityChanges(records), 1);
  EXPECT_EQ(GetEntityChangeMisses(), misses + 1);
  EXPECT_EQ(unit->Dir, 90.0f);
  EXPECT_EQ(records[0].facing, 0.0f);  // left as it was
  // An end record first: nothing replayed; the replay still answers true.
  SEntityChange end[1];
  end[0].SetEnd();
  EXPECT_EQ(ReplayEntityChanges(end), 0);
  EXPECT_TRUE(ApplyEntityChanges(nullptr, end, 0, kUndoBlock));
  EXPECT_TRUE(ApplyEntityChanges(nullptr, nullptr, 0, 2));
  EXPECT_EQ(unit->Dir, 90.0f);
}

TEST_F(EntityChangeTest, AGroundShapeFollowsItsEntityThroughCreationMoveAndUndo) {
  SEntity* creek = Make(7, 10.0f, 10.0f);
  ASSERT_NE(creek, nullptr);
  for (LONG y = 10; y < 14; ++y)
    for (LONG x = 10; x < 14; ++x) ASSERT_EQ(Flags(x, y), 0x40) << x << "," << y;
  EXPECT_EQ(Flags(14, 10), 0);
  // Moved to (20, 20) as a tool moves it, recorded first.
  SEntityChange records[2];
  records[0].SetMoved(creek);
  records[1].SetEnd();
  EditorDetachEntity(creek, nullptr);
  EditorMoveEntity(creek, 20.0f, 20.0f, 0.0f);
  EditorCreateEntity(m_pGrid, 7, 20.0f, 20.0f, 0.0f, false, 0.0f, 1, 0, 0, nullptr);
  EXPECT_EQ(Flags(10, 10), 0);
  EXPECT_EQ(Flags(23, 23), 0x40);
  // Undo: the shape leaves the new cell and is back at the old.
  ASSERT_EQ(ReplayEntityChanges(records), 1);
  EXPECT_EQ(creek->spPos.x, 10);
  for (LONG y = 20; y < 24; ++y)
    for (LONG x = 20; x < 24; ++x) EXPECT_EQ(Flags(x, y), 0) << x << "," << y;
  for (LONG y = 10; y < 14; ++y)
    for (LONG x = 10; x < 14; ++x) EXPECT_EQ(Flags(x, y), 0x40) << x << "," << y;
  // Removed by the undo of its placement: the ground is clear again.
  records[0].SetCreated(creek);
  ASSERT_EQ(ReplayEntityChanges(records), 1);
  EXPECT_EQ(Flags(11, 11), 0);
  ASSERT_EQ(ReplayEntityChanges(records), 1);
  EXPECT_EQ(Flags(11, 11), 0x40);
  ReleaseEntityChanges(records);
  // Only the shape without making anything.
  EXPECT_EQ(EditorCreateEntity(m_pGrid, 7, 30.0f, 30.0f, 0.0f, false, 0.0f, 1, 0, 0, nullptr), nullptr);
  EXPECT_EQ(Flags(31, 31), 0x40);
}

TEST_F(EntityChangeTest, FortyPlacementsUndoneAndRedoneRestoreTheGridExactly) {
  const int count = 40;
  std::vector<BYTE> block(static_cast<size_t>(EntityChangeBlockSize(count)));
  SEntityChange* records = InitEntityChangeBlock(block.data(), count);
  const std::vector<BYTE> empty = WorldBytes();
  for (int i = 0; i < count; ++i) {
    SEntity* tree = Make(6, 4.0f + static_cast<float>(i % 8) * 2.0f, 4.0f + static_cast<float>(i / 8) * 3.0f);
    ASSERT_NE(tree, nullptr) << i;
    records[i].SetCreated(tree);
  }
  const std::vector<BYTE> placed = WorldBytes();
  EXPECT_EQ(World().GetUsedCount(), 2 + count);  // the world and the dimension
  EXPECT_EQ(ReplayEntityChanges(records), count);
  EXPECT_EQ(WorldBytes(), empty);
  for (LONG y = 0; y < 48; ++y)
    for (LONG x = 0; x < 48; ++x) ASSERT_EQ(m_pGrid->CountCell(x, y), 0);
  EXPECT_EQ(ReplayEntityChanges(records), count);
  EXPECT_EQ(WorldBytes(), placed);
  ReleaseEntityChanges(block.data());
}

TEST_F(EntityChangeTest, ThePlacementCheckRefusesTakenAndEdgeCellsAndGivesTheHeight) {
  for (LONG y = 0; y < 48; ++y)
    for (LONG x = 0; x < 48; ++x) m_Map.GetCellSummary(x, y)->fAvgHeight = 1.5f;
  float height = -1.0f;
  EXPECT_TRUE(CanPlaceEntityType(m_pGrid, 3, CellPos{10, 10, 0}, 1, 0.0f, &height));
  EXPECT_FLOAT_EQ(height, 1.5f);
  EXPECT_TRUE(CanPlaceEntityType(m_pGrid, 4, CellPos{10, 10, 0}, 1, 0.0f, &height));
  EXPECT_FLOAT_EQ(height, 7.5f);
  ASSERT_NE(Make(3, 10.0f, 10.0f), nullptr);
  EXPECT_FALSE(CanPlaceEntityType(m_pGrid, 3, CellPos{10, 10, 0}, 1, 0.0f, &height));
  // A flyer shares no cell with a ground unit.
  EXPECT_TRUE(CanPlaceEntityType(m_pGrid, 4, CellPos{10, 10, 0}, 1, 0.0f, &height));
  // The margin: two cells from the edge.
  EXPECT_TRUE(CanPlaceEntityType(m_pGrid, 3, CellPos{2, 45, 0}, 1, 0.0f, &height));
  EXPECT_FALSE(CanPlaceEntityType(m_pGrid, 3, CellPos{1, 20, 0}, 1, 0.0f, &height));
  EXPECT_FALSE(CanPlaceEntityType(m_pGrid, 3, CellPos{20, 46, 0}, 1, 0.0f, &height));
  g_bForcePlace = true;
  EXPECT_TRUE(CanPlaceEntityType(m_pGrid, 3, CellPos{10, 10, 0}, 1, 0.0f, &height));
  g_bForcePlace = false;
  // The creation itself refuses the edge and a unique number in use.
  EXPECT_EQ(Make(3, 1.0f, 20.0f), nullptr);
  EXPECT_EQ(EditorCreateEntity(m_pGrid, 3, 20.0f, 20.0f, 0.0f, true, 0.0f, 1, 0, 1, nullptr), nullptr);
}

TEST_F(EntityChangeTest, TheCategoryRuleSortsByKindLayerAndFlags) {
  const SEntityCategoryValues values{1, 2, 3, 4, 5, 6, 7};
  SEntity* unit = Make(3, 10.0f, 10.0f);
  SEntity* flyer = Make(4, 12.0f, 10.0f);
  SEntity* building = Make(5, 14.0f, 10.0f);
  SEntity* tree = Make(6, 16.0f, 10.0f);
  ASSERT_TRUE(unit && flyer && building && tree);
  SEntityType* treeType = GetEditorPlayerEntityType(1, 6);
  const struct {
    DWORD flags;
    DWORD flags2;
    int expected;
  } objectCases[] = {
      {0, 0, 4},
      {0, 0x400, 7},
      {0x800000, 0, 6},
      {0x800000 | 0x40000, 0, 5},
      {0x4000, 0, 0},
      {0x4000 | 0x800000, 0, 6},
  };
  EXPECT_EQ(SelectByEntityCategory(unit, false, values), 2);
  EXPECT_EQ(SelectByEntityCategory(flyer, false, values), 3);
  EXPECT_EQ(SelectByEntityCategory(building, false, values), 1);
  for (const auto& c : objectCases) {
    treeType->dwFlags = c.flags;
    treeType->dwFlags2 = c.flags2;
    EXPECT_EQ(SelectByEntityCategory(tree, false, values), c.expected) << std::hex << c.flags << " " << c.flags2;
  }
  treeType->dwFlags = 0;
  treeType->dwFlags2 = 0;
  // Not drawn: left out with the edit filter only.
  const EntityDrawMode kept = g_DrawModeGroundUnits;
  g_DrawModeGroundUnits = kDrawNone;
  EXPECT_EQ(SelectByEntityCategory(unit, true, values), 0);
  EXPECT_EQ(SelectByEntityCategory(unit, false, values), 2);
  EXPECT_EQ(SelectByEntityCategory(flyer, true, values), 3);
  g_DrawModeGroundUnits = kept;
  // Other kinds are never chosen.
  EXPECT_EQ(SelectByEntityCategory(World().GetAt(1), false, values), 0);
  EXPECT_EQ(SelectByEntityCategory(nullptr, false, values), 0);
}

}  // namespace
