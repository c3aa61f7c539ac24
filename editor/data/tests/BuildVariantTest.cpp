// The editor's build of the shared code: each constant the definition
// chooses has the editor's value here (game_tests pins the game's).
#include <gtest/gtest.h>

#include <vector>

#include "core/system/BuildVariant.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "world/map/Map.h"
#include "world/map/W3Minimap.h"
#include "world/map/tests/PlayableRectChunk.h"

namespace {

TEST(EditorBuildVariant, ConstantsTakeTheEditorsValues) {
  EXPECT_TRUE(kXxxEditorBuild);
  EXPECT_EQ(kMinimapSide, 168u);
  EXPECT_EQ(kMapCellScale, 1);
  EXPECT_TRUE(CEntityTypeTable().m_bEditorReader);
}

// The boundaries of a 64 x 64 map stay in cells.
TEST(EditorBuildVariant, BoundariesReadInCells) {
  const LONG stored[4] = {2, 2, 62, 62};
  SMapChainOwner owner;
  std::unique_ptr<CMap> map;
  ASSERT_EQ(ReadPlayableRectMap(PlayableRectMapBlock(64, 64, stored), &owner, &map), XXX_OK);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->m_PlayRect.x0, 2);
  EXPECT_EQ(map->m_PlayRect.y0, 2);
  EXPECT_EQ(map->m_PlayRect.x1, 62);
  EXPECT_EQ(map->m_PlayRect.y1, 62);
  // Still refused past the map.
  const LONG past[4] = {2, 2, 65, 62};
  EXPECT_EQ(ReadPlayableRectMap(PlayableRectMapBlock(64, 64, past), &owner, &map), XXX_E_BADFORMAT);
}

}  // namespace
