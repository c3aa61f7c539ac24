// The editor's minimap layers: entities and cliff elements switched
// separately, their colours, the units by class and the ground overlay.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "editor/data/EditorMinimap.h"
#include "editor/data/tests/EditorMapFakes.h"
#include "gameserver/players/PlayerRecords.h"

namespace {

class EditorMinimapTest : public ::testing::Test {
 protected:
  EditorMinimapTest() : map(64, 64, &scenario), layers(map, 64, 64) {
    for (SEntityType* type : {&unit, &owned, &hidden, &building, &pictured}) {
      type->dwFlags2 = 0x01;
      type->cType = 1;
      type->dwMinimapColor = 0x00405060u;
    }
    owned.dwFlags2 |= 0x02;
    hidden.dwFlags2 = 0;
    building.cType = 2;
    pictured.iMinimapImage = 4;
    cliff.dwFlags = kEditorTypeCliffElement;
  }

  // The pixel of a map position.
  LONG Pixel(float x, float y) const {
    const SMinimapProjection& p = layers.GetProjection();
    const LONG px = static_cast<LONG>(std::floor((x - p.Ox()) / p.Sx()));
    const LONG py = static_cast<LONG>(std::floor((y - p.Oy()) / p.Sy()));
    return px + py * 64;
  }
  SEntity* Place(const SEntityType* type, float x, float y, BYTE owner = 0) {
    SEntity* e = site.Add(type, SHORT(x), SHORT(y));
    e->fpCenterPos = {x, y, 0.0f};
    e->Owner = owner;
    return e;
  }
  // Whether anything is drawn within two pixels of the position.
  bool DrawnNear(float x, float y) const {
    const std::vector<DWORD>& layer = layers.GetEntityLayer();
    const LONG at = Pixel(x, y);
    for (LONG dy = -2; dy <= 2; ++dy)
      for (LONG dx = -2; dx <= 2; ++dx) {
        const LONG i = at + dx + dy * 64;
        if (i >= 0 && i < 64 * 64 && layer[std::size_t(i)] != 0) return true;
      }
    return false;
  }

  SEditorMapTestScenario scenario;
  CFakeEditorMapSite site;
  CEditorMap map;
  CEditorMinimapLayers layers;
  SEntityType unit, owned, hidden, building, pictured, cliff;
};

TEST_F(EditorMinimapTest, CliffFlagAloneDrawsCliffElementsAndNoUnits) {
  Place(&cliff, 20.5f, 20.5f);
  Place(&unit, 40.5f, 40.5f);
  layers.DrawEntityLayer(kEditorMinimapCliffs);
  EXPECT_TRUE(DrawnNear(20.5f, 20.5f));
  EXPECT_FALSE(DrawnNear(40.5f, 40.5f));
  EXPECT_FALSE(layers.IsDirty());
  // Clean: nothing drawn again until marked dirty.
  layers.DrawEntityLayer(kEditorMinimapEntities);
  EXPECT_FALSE(DrawnNear(40.5f, 40.5f));
  layers.MarkDirty();
  layers.DrawEntityLayer(kEditorMinimapEntities);
  EXPECT_TRUE(DrawnNear(40.5f, 40.5f));
  EXPECT_FALSE(DrawnNear(20.5f, 20.5f));
}

TEST_F(EditorMinimapTest, CliffElementOnAHiddenCellIsLeftOut) {
  Place(&cliff, 20.5f, 20.5f);
  map.GetCell(20, 20)->ucFlags |= kEditorMinimapHiddenCell;
  layers.DrawEntityLayer(kEditorMinimapCliffs);
  EXPECT_FALSE(DrawnNear(20.5f, 20.5f));
}

TEST_F(EditorMinimapTest, OwnerColourOnlyWithTheTypesFlag) {
  const DWORD saved = g_aPlayerRecords[3].dwDisplayColor;
  g_aPlayerRecords[3].dwDisplayColor = 0x00112233u;
  // On the picture's edge column, which the smoothing leaves as drawn.
  Place(&owned, 0.5f, 10.5f, 3);
  Place(&unit, 0.5f, 30.5f, 3);
  Place(&hidden, 0.5f, 50.5f, 3);
  layers.DrawEntityLayer(kEditorMinimapEntities);
  const std::vector<DWORD>& layer = layers.GetEntityLayer();
  EXPECT_EQ(layer[std::size_t(Pixel(0.5f, 10.5f))], 0xFF112233u);
  EXPECT_EQ(layer[std::size_t(Pixel(0.5f, 30.5f))], 0xFF405060u);
  EXPECT_EQ(layer[std::size_t(Pixel(0.5f, 50.5f))], 0u);
  g_aPlayerRecords[3].dwDisplayColor = saved;
}

TEST_F(EditorMinimapTest, ClassLayerDrawsTheAskedClasses) {
  Place(&unit, 0.5f, 10.5f);
  Place(&building, 0.5f, 20.5f);
  Place(&pictured, 0.5f, 30.5f);
  layers.DrawClassLayer(kEditorMinimapUnits2);
  const std::vector<DWORD>& layer = layers.GetEntityLayer();
  EXPECT_EQ(layer[std::size_t(Pixel(0.5f, 10.5f))], 0u);
  EXPECT_EQ(layer[std::size_t(Pixel(0.5f, 20.5f))], 0xFF405060u);
  layers.DrawClassLayer(kEditorMinimapUnits1);
  EXPECT_EQ(layer[std::size_t(Pixel(0.5f, 10.5f))], 0xFF405060u);
  EXPECT_EQ(layer[std::size_t(Pixel(0.5f, 30.5f))], 0u);
}

struct SBlocked {
  LONG x, y;
  static bool Test(void* context, const CEditorMap&, LONG x, LONG y) {
    auto* b = static_cast<SBlocked*>(context);
    return x == b->x && y == b->y;
  }
};

TEST_F(EditorMinimapTest, OverlayShowsHighSteepAndBlockedGround) {
  SBlocked blocked{30, 30};
  SetEditorCellBlockedTest(&SBlocked::Test, &blocked);
  map.GetCellSummary(10, 10)->ucSlope = 36;
  map.GetCellSummary(11, 10)->ucSlope = 35;
  map.GetCellSummary(12, 10)->fAvgHeight = 8.0f;
  map.GetCellSummary(12, 10)->ucSlope = 0;
  map.GetCellSummary(13, 10)->fAvgHeight = 8.0f;
  map.GetCellSummary(13, 10)->ucSlope = 50;
  map.GetCellSummary(14, 10)->fAvgHeight = 7.99f;
  layers.GetOverlayLayer().assign(64 * 64, 0x12u);
  layers.DrawTerrainOverlay(kEditorMinimapOverlay);
  auto at = [&](LONG x, LONG y) { return layers.GetOverlayLayer()[std::size_t(Pixel(x + 0.5f, y + 0.5f))]; };
  EXPECT_EQ(at(10, 10), kEditorOverlaySteep);
  EXPECT_EQ(at(11, 10), 0x12u);
  EXPECT_EQ(at(12, 10), kEditorOverlayHigh);
  EXPECT_EQ(at(13, 10), kEditorOverlayHigh);
  EXPECT_EQ(at(14, 10), 0x12u);
  EXPECT_EQ(at(30, 30), kEditorOverlayBlocked);
  EXPECT_EQ(at(1, 20), kEditorOverlayBlocked);
  EXPECT_EQ(at(2, 20), 0x12u);
  EXPECT_EQ(at(62, 20), kEditorOverlayBlocked);
  EXPECT_EQ(at(61, 20), 0x12u);
  SetEditorCellBlockedTest(nullptr, nullptr);
  // Without the flag nothing is drawn.
  layers.GetOverlayLayer().assign(64 * 64, 0x12u);
  layers.DrawTerrainOverlay(0x20);
  EXPECT_EQ(at(10, 10), 0x12u);
}

}  // namespace
