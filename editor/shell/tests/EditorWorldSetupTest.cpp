// The editor's set-up of the global entity types.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "editor/data/EditorEntityTypes.h"
#include "editor/shell/EditorWorldSetup.h"
#include "gamedata/entities/FootprintShells.h"
#include "world/entities/EntityTypeHash.h"
#include "world/entities/EntityTypes.h"

namespace {

TEST(EditorWorldSetup, NamesTheBuiltInTypesAndAppliesTheFlagRules) {
  std::vector<SEntityType> types(8);
  for (int i = 1; i <= 7; ++i) types[static_cast<size_t>(i)].etiIndex.dwUniqueId = 7300u + static_cast<DWORD>(i);
  types[3].dwFlags = 0x4000;
  types[4].dwFlags2 = kEditorObjectFlag2;
  types[4].cType = 2;
  // 5: a named type with a footprint gets a variant list; 6 lacks the
  // footprint, 7 is the one excluded type.
  for (int i = 5; i <= 7; ++i) types[static_cast<size_t>(i)].szName = "Hut";
  types[5].SquareBaseShell = std::make_unique<SquareBaseShell>();
  types[7].SquareBaseShell = std::make_unique<SquareBaseShell>();
  types[7].etiIndex.dwUniqueId = kEditorNoVariantType;
  SetGlobalEntityTypes(types.data(), 7);
  ASSERT_EQ(EditorSetupWorld(), 0);

  EXPECT_STREQ(types[1].szName, "World");
  EXPECT_STREQ(types[2].szName, "Ground Dimension");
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

  FreeGlobalTypes();
  EXPECT_EQ(GetEditorTypeDefaults(3), nullptr);
  FreeEntityTypeHash();
  SetGlobalEntityTypes(nullptr, 0);
}

}  // namespace
