// The editor's set-up of the global entity types.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/data/EditorEntityTypes.h"
#include "editor/shell/EditorWorld.h"
#include "editor/shell/EditorWorldSetup.h"
#include "gamedata/entities/FootprintShells.h"
#include "world/entities/EntityTypeHash.h"
#include "world/entities/EntityTypes.h"

namespace {

// One table of seven types runs through EditorSetupWorld once, and each type is shaped to meet a
// different rule. Types 1 and 2 are left plain, so the names checked later can come only from the
// set-up itself.
TEST(EditorWorldSetup, NamesTheBuiltInTypesAndAppliesTheFlagRules) {
  std::vector<SEntityType> types(8);
  for (int i = 1; i <= 7; ++i) types[static_cast<size_t>(i)].etiIndex.dwUniqueId = 7300u + static_cast<DWORD>(i);
  types[3].dwFlags = 0x4000;
  // Type 4 starts as kind 2 with the object flag in dwFlags2. The set-up turns the kind into 3 and
  // adds kEditorPlainObjectFlag to dwFlags, which started empty.
  types[4].dwFlags2 = kEditorObjectFlag2;
  types[4].cType = 2;
  // 5: a named type with a footprint gets a variant list; 6 lacks the
  // footprint, 7 is the one excluded type.
  for (int i = 5; i <= 7; ++i) types[static_cast<size_t>(i)].szName = "Hut";
  types[5].SquareBaseShell = std::make_unique<SquareBaseShell>();
  types[7].SquareBaseShell = std::make_unique<SquareBaseShell>();
  // This replaces the id 7307 given above. Type 7 now has both the name and the footprint that
  // type 5 has, so its id alone keeps it from getting a list.
  types[7].etiIndex.dwUniqueId = kEditorNoVariantType;
  // The count is the highest type index, not the number of records: eight records are passed as 7
  // because record 0 is unused. The table is registered by pointer, so the vector must not grow or
  // go away while it is in use.
  SetGlobalEntityTypes(types.data(), 7);
  ASSERT_EQ(EditorSetupWorld(), 0);

  EXPECT_STREQ(types[1].szName, "World");
  EXPECT_STREQ(types[2].szName, "Ground Dimension");
  // The flag is added to those already there, so 0x4000 has to survive.
  EXPECT_EQ(types[3].dwFlags, 0x4000u | kEditorPlainObjectFlag);
  EXPECT_EQ(types[4].cType, 3);
  EXPECT_EQ(types[4].dwFlags, kEditorPlainObjectFlag);
  EXPECT_EQ(types[6].etiIndex.index, 6);
  ASSERT_NE(GetEditorTypeVariants(5), nullptr);
  EXPECT_EQ(GetEditorTypeVariants(5)->size(), 1u);
  EXPECT_EQ(GetEditorTypeVariants(5)->front().name, "Hut");
  EXPECT_NE(types[5].dwFlags2 & kEditorVariantFlag2, 0u);
  EXPECT_EQ(GetEditorTypeVariants(6), nullptr);
  EXPECT_EQ(GetEditorTypeVariants(7), nullptr);
  ASSERT_NE(GetEditorTypeDefaults(3), nullptr);
  const LONG expected[6] = {0, 0, -1, -1, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(GetEditorTypeDefaults(3)->values[i], expected[i]);
  EXPECT_EQ(GetEditorTypeDefaults(2), nullptr);

  // The defaults of type 3 are gone after this call, while the type table itself is still
  // registered. The table is unregistered last, before the local vector is destroyed.
  FreeGlobalTypes();
  EXPECT_EQ(GetEditorTypeDefaults(3), nullptr);
  FreeEntityTypeHash();
  SetGlobalEntityTypes(nullptr, 0);
}

// The named parts of each model, by the type's unique id; the objects are
// stand-ins whose addresses the variants keep.
int g_SetupPartObjects[4];
// Answers for types 5 and 6 alike. Type 6 thus has parts on offer, and its missing list must come
// from the type and not from an empty model.
bool FakeModelParts(const SEntityType& type, std::vector<SEditorModelPart>& parts) {
  if (type.etiIndex.dwUniqueId != 7305u && type.etiIndex.dwUniqueId != 7306u) return false;
  // "Hut" repeats the type's own name, which is already entry 0 of the list, so it must not appear
  // a second time.
  parts = {{0, &g_SetupPartObjects[0], "Roof"},
           {1, &g_SetupPartObjects[1], "Hut"},
           {2, &g_SetupPartObjects[2], ""},
           {3, &g_SetupPartObjects[3], "Door"}};
  return true;
}

// Types 1 to 7 as above, with the part source installed.
class EditorVariantListTest : public ::testing::Test {
 protected:
  EditorVariantListTest() : types(8) {
    for (int i = 1; i <= 7; ++i) types[static_cast<size_t>(i)].etiIndex.dwUniqueId = 7300u + static_cast<DWORD>(i);
    for (int i = 5; i <= 6; ++i) types[static_cast<size_t>(i)].szName = "Hut";
    types[5].SquareBaseShell = std::make_unique<SquareBaseShell>();
    SetGlobalEntityTypes(types.data(), 7);
    SetEditorModelPartSource(&FakeModelParts);
  }
  // The world is released first, while the types its entities point to still exist; the player
  // tables, the global types and the hash follow. Members are destroyed after this body, so the
  // vector outlives every step here.
  ~EditorVariantListTest() override {
    holder.Release();
    SetEditorModelPartSource(nullptr);
    ReleaseEditorPlayerTypeTables();
    FreeGlobalTypes();
    FreeEntityTypeHash();
    SetGlobalEntityTypes(nullptr, 0);
  }

  std::vector<SEntityType> types;
  CEditorWorldHolder holder;
};

TEST_F(EditorVariantListTest, NamedPartsOfTheModelAreAppendedOnce) {
  ASSERT_EQ(EditorSetupWorld(), 0);
  BuildEditorTypeVariantLists();
  // The second call must change nothing. If it appended again, Roof and Door would be listed twice
  // and the size would be 5 instead of 3.
  BuildEditorTypeVariantLists();
  const std::vector<SEditorTypeVariant>* list = GetEditorTypeVariants(5);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].name, "Hut");
  EXPECT_EQ((*list)[0].pPart, nullptr);
  EXPECT_EQ((*list)[1].name, "Roof");
  EXPECT_EQ((*list)[1].index, 0);
  EXPECT_EQ((*list)[1].pPart, &g_SetupPartObjects[0]);
  EXPECT_EQ((*list)[2].name, "Door");
  // The index is the part's number in the model, not its place in the list: Door is part 3 but
  // stands at position 2.
  EXPECT_EQ((*list)[2].index, 3);
  EXPECT_EQ((*list)[2].pPart, &g_SetupPartObjects[3]);
  // A type without a variant list of its own gets none from its model.
  EXPECT_EQ(GetEditorTypeVariants(6), nullptr);
  // The result is the position in the list, matched with regard to case. A name that is not found
  // and a type without a list both give -1.
  EXPECT_EQ(FindEditorTypeVariant(5, "Door"), 2);
  EXPECT_EQ(FindEditorTypeVariant(5, "door"), -1);
  EXPECT_EQ(FindEditorTypeVariant(6, "Door"), -1);
}

// Plays the part of a map file's entity list. It makes one entity of type 5 for each kept byte and
// ignores the byte's value, so names needs at least as many entries as there are bytes, and made
// has room for four.
class CVariantEntityList : public IEditorEntityListIO {
 public:
  int ReadEntityList(CEditorWorld& world, const std::vector<BYTE>& kept) override {
    for (size_t i = 0; i < kept.size(); ++i) {
      SEditorCreationRecord record;
      record.grid = grid;
      // The entities stand two cells apart in one row, at x = 10, 12, 14 and 16.
      record.cell.x = static_cast<SHORT>(10 + 2 * i);
      record.cell.y = 10;
      record.typeIndex = 5;
      record.out = &made[i];
      record.variantName = names[i];
      if (!world.CreateEntityFromRecord(record)) return static_cast<int>(0x80048811u);
    }
    return 0;
  }
  int WriteEntityList(const CEditorWorld&, std::vector<BYTE>&) override { return 0; }
  DimensionGrid* grid = nullptr;
  std::vector<std::string> names;
  SEntity* made[4] = {};
};

TEST_F(EditorVariantListTest, LoadedEntitiesFindTheirVariantsByName) {
  ASSERT_EQ(EditorSetupWorld(), 0);
  ASSERT_EQ(holder.Create(false), 0);
  CEditorWorld& world = *holder.GetWorld();
  // Creating the world has already built the lists; this test never calls
  // BuildEditorTypeVariantLists itself.
  EXPECT_TRUE(world.AreVariantListsBuilt());
  ASSERT_EQ(GetEditorTypeVariants(5)->size(), 3u);
  SEntity* dimension = world.CreateMapDimension(64, 64);
  CVariantEntityList io;
  io.grid = world.GetDimensionGrid(dimension);
  io.names = {"Door", "Gone", "", "Roof"};
  ASSERT_EQ(world.Load(io, {1, 2, 3, 4}), 0);
  const struct {
    BYTE variant;
    const char* name;
  } expected[] = {{2, "Door"}, {0, "Gone"}, {0, "Hut"}, {1, "Roof"}};
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(io.made[i], nullptr) << i;
    EXPECT_EQ(world.GetEntityVariant(io.made[i]), expected[i].variant) << i;
    ASSERT_NE(world.GetEntityVariantName(io.made[i]), nullptr) << i;
    EXPECT_EQ(*world.GetEntityVariantName(io.made[i]), expected[i].name) << i;
  }
  EXPECT_EQ(world.ResolveVariantsByName(), 1);
}

}  // namespace
