// The whole-map tools on the real view and document of a new 64 by 64
// scenario: the unit tool session's entity types, the cliff test levels
// bound for the squares' handles with the piece tables built, and a few
// helpers that fill the map's layers and compare whole maps.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "editor/data/EditorMap.h"
#include "editor/shell/EditorClipboard.h"
#include "editor/terrain/CliffFootprints.h"
#include "editor/terrain/CliffPieces.h"
#include "editor/terrain/CliffPlacing.h"
#include "editor/terrain/Heightmap.h"
#include "editor/terrain/Passability.h"
#include "editor/terrain/tests/CliffStackFixture.h"
#include "editor/tools/GeneralSelection.h"
#include "editor/tools/MapSnapshot.h"
#include "editor/tools/SelectionPaste.h"
#include "editor/tools/tests/UnitToolSession.h"
#include "world/map/Map.h"
#include "world/map/StaticLight.h"

class SnapshotSessionTest : public UnitToolSessionTest {
 protected:
  void SetUp() override {
    UnitToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    map = dynamic_cast<CEditorMap*>(view->GetMap());
    ASSERT_NE(map, nullptr);
    levels = std::make_unique<CCliffTestLevels>(0, "D");
    BuildPieceTables(&levels->Table());
    BuildFootprints();
    for (const SGeneralSelectionOption& option : g_GeneralSelectionOptions) *option.option = option.defaultValue;
    SelectionPasteTool().buffer.Clear();
    liveBefore = CMapSnapshot::LiveCount();
  }
  void TearDown() override {
    SelectionPasteTool().leftBusy = 0;
    document->ClearUndo();
    EXPECT_EQ(liveBefore, CMapSnapshot::LiveCount()) << "every snapshot is freed";
    for (const SGeneralSelectionOption& option : g_GeneralSelectionOptions) *option.option = option.defaultValue;
    SelectionPasteTool().buffer.Clear();
    ClearFootprints();
    CliffPieceTables().Clear();
    levels.reset();
    UnitToolSessionTest::TearDown();
  }
  LONG W() const { return map->m_iWidth; }
  LONG H() const { return map->m_iHeight; }
  float* Heights() { return TerrainLayer(map); }
  float& Height(LONG x, LONG y) { return Heights()[x + y * (W() + 1)]; }
  BYTE& Pass(LONG x, LONG y) { return PassabilityBytes(map)[x + y * W()]; }
  SMapVertexColor& Colour(LONG x, LONG y) { return map->m_pVertexColors[x + y * (W() + 1)]; }
  std::vector<MapLight>& Lights() { return map->m_pStoredChunks->lights; }
  SCliffSquare& Square(LONG x, LONG y) { return map->m_CliffSquares[static_cast<std::size_t>(x + y * W())]; }
  // A rock level on the master (x, y) (odd), propagated and rebuilt.
  void Rock(LONG x, LONG y) {
    Square(x, y) = levels->Square("R");
    Square(x, y).flags = kCliffSquarePlaced | kCliffSquareChanged;
    CopyMasterToSiblings(map, x, y);
    PropagateAndRebuild(map);
  }
  static MapLight LightAt(float x, float y) {
    MapLight light;
    light.afPos[0] = x;
    light.afPos[2] = -y;
    light.fMaxRadius = 3.0f;
    light.dwDiffuse = 0x00FF8040;
    light.ComputeDerived();
    return light;
  }
  // The map as the editor's height rebuild leaves it: the shown heights
  // from the layers, the placed entities on their ground (a state set up
  // by hand becomes one that an undo's rebuild gives back as it is).
  void Settle() { map->RebuildHeights(true, nullptr, nullptr); }
  // The map as a snapshot takes it (unpacked bytes compared by Equals).
  std::unique_ptr<CMapSnapshot> Now() {
    auto snapshot = std::make_unique<CMapSnapshot>();
    EXPECT_TRUE(snapshot->Take(map, kSnapshotAll));
    return snapshot;
  }
  void SelectCells(std::vector<BYTE>& cells, LONG x0, LONG x1, LONG y0, LONG y1) {
    cells.assign(static_cast<std::size_t>(W() * H()), 0);
    for (LONG y = y0; y <= y1; ++y)
      for (LONG x = x0; x <= x1; ++x) cells[static_cast<std::size_t>(x + y * W())] = 255;
  }

  CEditorMap* map = nullptr;
  std::unique_ptr<CCliffTestLevels> levels;
  int liveBefore = 0;
};
