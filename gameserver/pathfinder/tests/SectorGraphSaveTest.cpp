// The sector graph's saved record: the dirty sectors of a saved game wait
// for their rebuild in the loaded one as they would have in the game that
// was saved, and a damaged record is refused with its code.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/pathfinder/SectorGraph.h"
#include "gameserver/pathfinder/SectorGraphSave.h"
#include "gameserver/pathfinder/tests/SectorScene.h"
#include "gameserver/server/GameServer.h"

namespace {

// 6 x 2 sectors of open ground in a game server at a frame.
struct SGraphSaveScene : SectorScene {
  SGraphSaveScene() : SectorScene(std::vector<std::string>(32, std::string(96, '.'))) {}
  ~SGraphSaveScene() { DropLoadedSectorGraphs(); }
  std::vector<BYTE> Save() const {
    CXxxDArrayBase array;
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    SerializeSectorGraphState(graph(), stream);
    return std::vector<BYTE>(array.items, array.items + array.count);
  }
  // The code of reading the bytes (0, or the exception's), all of them read.
  DWORD Load(std::vector<BYTE> bytes) {
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    try {
      SerializeSectorGraphState(graph(), stream);
    } catch (CXxxException& e) {
      return e.GetCode();
    }
    return stream.GetRemaining() == 0 ? 0u : 1u;
  }
  // Per record of the three layers: dirty, and since when.
  std::vector<std::pair<int, LONG>> DirtyState() const {
    std::vector<std::pair<int, LONG>> state;
    for (const SSectorRecord& r : graph()->m_Records) state.emplace_back(r.bDirty, r.bDirty != 0 ? r.iDirtyFrame : 0);
    return state;
  }
};

void GraphSavePutU16(std::vector<BYTE>& out, WORD v) {
  out.push_back(static_cast<BYTE>(v));
  out.push_back(static_cast<BYTE>(v >> 8));
}
void GraphSavePutU32(std::vector<BYTE>& out, DWORD v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// A record made by hand: updated once, one dirty sector of the first
// class's layer, (2, 0), dirty since frame 100.
std::vector<BYTE> GraphSaveFixture(BYTE layer, WORD x, WORD y) {
  std::vector<BYTE> out;
  out.push_back(1);           // the grid has a graph
  GraphSavePutU32(out, 1);    // updated once
  GraphSavePutU32(out, 1);    // one dirty sector
  out.push_back(layer);
  GraphSavePutU16(out, x);
  GraphSavePutU16(out, y);
  GraphSavePutU32(out, 100);  // dirty since frame 100
  return out;
}

TEST(SectorGraphSave, ALoadedDirtySectorWaitsForItsRebuildAsInTheSavedGame) {
  SGraphSaveScene scene;
  const BYTE layer = static_cast<BYTE>(GetMoveClass(0)->iLayerB);
  const std::vector<BYTE> bytes = GraphSaveFixture(layer, 2, 0);
  ASSERT_EQ(bytes.size(), kSectorGraphRecordFixedSize + kSectorGraphDirtyEntrySize);
  // The loaded graph is new: every sector dirty, never updated.
  scene.server->m_iServerFrame = 150;
  ASSERT_EQ(scene.Load(bytes), 0u);
  EXPECT_EQ(scene.graph()->m_iUpdateCount, 0);
  ApplyLoadedSectorGraphs();
  EXPECT_EQ(scene.graph()->m_iUpdateCount, 1);
  const SSectorRecord* r = scene.graph()->GetRecordOfLayer(layer, 2, 0);
  EXPECT_EQ(r->bDirty, 1);
  EXPECT_EQ(r->iDirtyFrame, 100);
  EXPECT_TRUE(scene.graph()->IsSectorDirty(2, 0));
  EXPECT_FALSE(scene.graph()->IsSectorDirty(3, 0));
  ASSERT_EQ(scene.graph()->m_Dirty.size(), 1u);
  // It waits its 90 frames from frame 100, not from the load.
  scene.UpdateAt(189);
  EXPECT_EQ(r->bDirty, 1);
  scene.UpdateAt(190);
  EXPECT_EQ(r->bDirty, 0);
  EXPECT_FALSE(scene.graph()->IsSectorDirty(2, 0));
  // Saved again after the rebuild: updated three times, nothing dirty.
  std::vector<BYTE> clean = {1};
  GraphSavePutU32(clean, 3);
  GraphSavePutU32(clean, 0);
  EXPECT_EQ(scene.Save(), clean);
}

TEST(SectorGraphSave, ASavedGraphLoadsIntoANewOneWithTheSameDirtySectors) {
  std::vector<BYTE> bytes;
  std::vector<std::pair<int, LONG>> saved;
  {
    SGraphSaveScene scene;
    scene.UpdateAt(10);
    scene.server->m_iServerFrame = 100;
    SetCellCode(scene.text->grid, 40, 4, 2, 0);
    scene.server->m_iServerFrame = 120;
    SetCellCode(scene.text->grid, 16, 20, 1, 0);
    scene.UpdateAt(130);
    saved = scene.DirtyState();
    bytes = scene.Save();
    ASSERT_GT(scene.graph()->m_Dirty.size(), 2u);
    EXPECT_EQ(bytes.size(), kSectorGraphRecordFixedSize + scene.graph()->m_Dirty.size() * kSectorGraphDirtyEntrySize);
  }
  SGraphSaveScene loaded;
  loaded.server->m_iServerFrame = 130;
  SetCellCode(loaded.text->grid, 40, 4, 2, 0);
  SetCellCode(loaded.text->grid, 16, 20, 1, 0);
  ASSERT_EQ(loaded.Load(bytes), 0u);
  ApplyLoadedSectorGraphs();
  EXPECT_EQ(loaded.DirtyState(), saved);
  EXPECT_EQ(loaded.Save(), bytes);
}

TEST(SectorGraphSave, ADamagedRecordIsRefusedAndChangesNothing) {
  SGraphSaveScene scene;
  scene.server->m_iServerFrame = 150;
  const BYTE layer = static_cast<BYTE>(GetMoveClass(0)->iLayerB);
  const std::vector<BYTE> good = GraphSaveFixture(layer, 2, 0);
  const auto before = scene.DirtyState();
  struct SCase {
    const char* what;
    std::function<void(std::vector<BYTE>&)> spoil;
    DWORD code;
  };
  const std::vector<SCase> cases = {
      {"graph byte 2", [](std::vector<BYTE>& b) { b[0] = 2; }, XXX_E_BADFORMAT},
      {"no graph", [](std::vector<BYTE>& b) { b.assign(1, 0); }, XXX_E_BADFORMAT},
      {"layer 2", [](std::vector<BYTE>& b) { b[9] = 2; }, 0},
      {"layer 3", [](std::vector<BYTE>& b) { b[9] = 3; }, XXX_E_BADFORMAT},
      {"x at 5", [](std::vector<BYTE>& b) { b[10] = 5; }, 0},
      {"x at 6", [](std::vector<BYTE>& b) { b[10] = 6; }, XXX_E_BADFORMAT},
      {"y at 2", [](std::vector<BYTE>& b) { b[12] = 2; }, XXX_E_BADFORMAT},
      {"one sector twice",
       [](std::vector<BYTE>& b) {
         b[5] = 2;
         b.insert(b.end(), b.begin() + 9, b.begin() + 18);
       },
       XXX_E_BADFORMAT},
      {"36 entries (every sector)", [](std::vector<BYTE>& b) { b[5] = 36; }, XXX_E_STREAMREAD},
      {"37 entries", [](std::vector<BYTE>& b) { b[5] = 37; }, XXX_E_BADFORMAT},
      // The dirty frame: at most the server's frame (150 here).
      {"dirty since the server's frame", [](std::vector<BYTE>& b) { b[14] = 150; }, 0},
      {"dirty since one frame later", [](std::vector<BYTE>& b) { b[14] = 151; }, XXX_E_BADFORMAT},
      {"dirty since frame 0x80000000",
       [](std::vector<BYTE>& b) {
         b[14] = 0;
         b[17] = 0x80;
       },
       XXX_E_BADFORMAT},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> bad = good;
    c.spoil(bad);
    EXPECT_EQ(scene.Load(bad), c.code);
    DropLoadedSectorGraphs();
  }
  for (std::size_t cut = 0; cut < good.size(); ++cut)
    EXPECT_EQ(scene.Load(std::vector<BYTE>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut))),
              XXX_E_STREAMREAD)
        << cut;
  // Nothing was kept: the graph is as it was.
  ApplyLoadedSectorGraphs();
  EXPECT_EQ(scene.DirtyState(), before);
  EXPECT_EQ(scene.graph()->m_iUpdateCount, 0);
}

}  // namespace
