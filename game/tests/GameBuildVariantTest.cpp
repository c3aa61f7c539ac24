// The game's build of the shared code: each constant that the editor's
// build chooses differently has the game's value here (editor_tests pins
// the editor's), so a definition leaking into the game fails.
#include <gtest/gtest.h>

#include "core/containers/XxxBlockChain.h"
#include "core/memory/MemoryTag.h"
#include "core/objects/VirtualClassType.h"
#include "core/system/BuildVariant.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/entities/VisualSet.h"
#include "world/map/Map.h"
#include "world/map/W3Minimap.h"
#include "world/map/tests/PlayableRectChunk.h"

namespace {

TEST(GameBuildVariant, ConstantsTakeTheGamesValues) {
  EXPECT_FALSE(kXxxEditorBuild);
  EXPECT_EQ(kMinimapSide, 192u);
  EXPECT_EQ(kMapCellScale, 2);
  EXPECT_FALSE(CEntityTypeTable().m_bEditorReader);
  EXPECT_EQ(XXX_MEMORY_TAG_TABLE_SIZE, 30);
  EXPECT_TRUE(CXxxBlockChainBase::s_ClassType.IsLinked());
  EXPECT_NE(g_VirtualClassTypes.Find("_TgActElement"), nullptr);
}

// The same block the editor keeps in cells is doubled into half cells.
TEST(GameBuildVariant, BoundariesReadInHalfCells) {
  const LONG stored[4] = {2, 2, 62, 62};
  SMapChainOwner owner;
  std::unique_ptr<CMap> map;
  ASSERT_EQ(ReadPlayableRectMap(PlayableRectMapBlock(64, 64, stored), &owner, &map), XXX_OK);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->m_PlayRect.x0, 4);
  EXPECT_EQ(map->m_PlayRect.y0, 4);
  EXPECT_EQ(map->m_PlayRect.x1, 124);
  EXPECT_EQ(map->m_PlayRect.y1, 124);
}

// The game's pick weighs every item, with or without a unique id.
TEST(GameBuildVariant, VisualPickWeighsItemsWithoutUniqueId) {
  SVisualSet set;
  for (DWORD id : {0u, 0u, 33u}) {
    SVisualItem& item = set.items.emplace_back();
    item.fChance = 1.0f;
    item.dwUniqueId = id;
  }
  EXPECT_EQ(set.PickRandom([] { return 0; }), 0);
}

}  // namespace
