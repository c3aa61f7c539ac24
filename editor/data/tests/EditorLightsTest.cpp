// The editor's static lights: everything waiting is lit at the next flush,
// a resized map starts with an empty control, and the light tool's
// recalculation runs under the wait cursor with its progress.
#include <gtest/gtest.h>

#include <vector>

#include "editor/data/EditorLights.h"
#include "editor/data/EditorMap.h"
#include "editor/data/tests/EditorMapFakes.h"
#include "platform/win32/Win32Input.h"
#include "world/lights/StaticLightControl.h"

namespace {

TEST(EditorLights, EverythingWaitingIsTakenAtTheNextFlush) {
  SEditorMapTestScenario scenario;
  CEditorMap map(32, 32, &scenario);
  StaticLightControl& control = GetStaticLightControl(map);
  // A building still under construction waits in the first queue; the
  // editor does not wait for it to be half built.
  EntityId building;
  building.kind = 2;
  building.wId = 3001;
  building.uqId = 77001;
  control.GetBuilding().push_back(building);
  EXPECT_TRUE(control.ProcessPending(false));
  EXPECT_TRUE(control.GetBuilding().empty());
  EXPECT_TRUE(control.GetPending().empty());
  EXPECT_FALSE(control.ProcessPending(false));
}

TEST(EditorLights, RecalculationRunsUnderTheWaitCursorWithProgress) {
  SEditorMapTestScenario scenario;
  CEditorMap map(32, 32, &scenario);
  map.m_pStoredChunks->lights.push_back(MapLight());
  map.m_pStoredChunks->lights[0].fMaxRadius = 4.0f;
  const HCURSOR before = GetCursor();
  std::vector<float> steps;
  HCURSOR during = nullptr;
  EditorRecalcLights(map, [&](float f) {
    steps.push_back(f);
    during = GetCursor();
  });
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front(), 0.0f);
  EXPECT_EQ(steps.back(), 1.0f);
  EXPECT_EQ(during, LoadCursorA(nullptr, IDC_WAIT));
  EXPECT_EQ(GetCursor(), before);
  // The record's derived values were made.
  EXPECT_EQ(map.m_pStoredChunks->lights[0].fMaxRadiusSq, 16.0f);
}

TEST(EditorLights, AResizedMapStartsWithAnEmptyControl) {
  SEditorMapTestScenario scenario;
  CEditorMap map(32, 32, &scenario);
  StaticLightControl& control = GetStaticLightControl(map);
  EntityId waiting;
  waiting.kind = 3;
  waiting.wId = 3002;
  waiting.uqId = 77002;
  control.GetPending().push_back(waiting);
  struct SDoc : IEditorMapDocument {
    CEditorDocument* GetUndoBuffer() override { return nullptr; }
    std::vector<SMapLocation>* GetMapLocations() override { return nullptr; }
    SStartLocation* GetStartLocations() override { return nullptr; }
    void CheckStartLocations(bool) override {}
    void ReserveCursorCells(DWORD) override {}
    void GetFirstTerrain(CEditorMap&, const STextureTileSet** tiles, const STerrain** terrain) override {
      *tiles = nullptr;
      *terrain = nullptr;
    }
  } doc;
  map.Resize(doc, 40, 36, 2, 2);
  StaticLightControl& fresh = GetStaticLightControl(map);
  EXPECT_TRUE(fresh.GetPending().empty());
  EXPECT_TRUE(fresh.GetBuilding().empty());
  EXPECT_EQ(fresh.GetEntityLightingCount(), 0u);
  EXPECT_EQ(fresh.GetVertexWidth(), 41);
  EXPECT_EQ(fresh.GetVertexHeight(), 37);
  // The next full recalculation works on the new size.
  EditorRecalcLights(map, nullptr);
  EXPECT_EQ(fresh.GetDiffuse(40, 36), 0u);
}

}  // namespace
