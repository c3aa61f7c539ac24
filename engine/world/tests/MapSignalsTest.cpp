// The map's minimap signals drawn on the recording device: the sample
// signal object (its own animation of 90 frames), placed in clip space at
// the screen point of its cell, and expired once its animation is over.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "VornaTestPaths.h"
#include "core/errors/ResultCodes.h"
#include "engine/device/W3Device.h"
#include "engine/objects/W3AnimSet.h"
#include "engine/objects/W3ModelData.h"
#include "engine/objects/W3Object.h"
#include "engine/objects/tests/W3ObjectFixture.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/d3d9/D3DXMath.h"
#include "tools/model/ModelText.h"
#include "world/map/Map.h"
#include "world/map/WorldRenderGlobals.h"

namespace {

class MapSignalsTest : public W3ObjectFixture {
 protected:
  void SetUp() override {
    W3ObjectFixture::SetUp();
    ASSERT_EQ(NGameServerGlobals::Init(), 0u);
    m_pServer = new GameServer("GameServerMain", nullptr, 0, nullptr);
    std::ifstream file(std::string(VORNA_SOURCE_DIR) + "/data/models/Gui/Signal2.model.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    CW3ModelData model;
    CW3AnimSet anims;
    SModelTextError error;
    ASSERT_EQ(ModelTextParse(text.data(), text.size(), &model, &anims, &error), XXX_OK) << error.strMessage;
    m_pSignal = LoadedObject("Gui\\Signal2.gobj", model, anims);
    ASSERT_EQ(m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
  }
  void TearDown() override {
    m_pSignal.reset();
    delete m_pServer;
    NGameServerGlobals::Release();
    W3ObjectFixture::TearDown();
  }
  // The draw calls one DrawSignals made.
  std::size_t Draw(CMap& map, CW3Device* device) {
    const std::size_t before = XxxD3DNullDraws().size();
    map.DrawSignals(device, kScreen, kCells);
    return XxxD3DNullDraws().size() - before;
  }

  // 64 cells across 192 pixels: 3 pixels a cell.
  static constexpr RECT kScreen{48, 9, 240, 201};
  static constexpr RECT kCells{0, 0, 64, 64};
  GameServer* m_pServer = nullptr;
  std::unique_ptr<CW3Object> m_pSignal;
};

}  // namespace

TEST_F(MapSignalsTest, TheSampleSignalLastsItsNinetyFrames) {
  EXPECT_EQ(m_pSignal->GetAnimCount(), 1);
  EXPECT_EQ(m_pSignal->GetAnimFrameCount(0), 90);
}

TEST_F(MapSignalsTest, SignalsThatBeganAreDrawnAtTheirCellsAndExpireAfterTheirAnimation) {
  CMap map(64, 64, nullptr);
  m_pServer->m_iGameTime = 5000;
  // One signal alone: the draws of one.
  map.m_Signals.Add(m_pSignal.get(), 10, 20, 4000);
  const std::size_t one = Draw(map, m_pDevice);
  ASSERT_GT(one, 0u);
  map.m_Signals.Clear();
  struct SRow {
    const char* what;
    LONG x, y;
    DWORD start;
    bool drawn, kept;
  };
  // 90 frames of 33.333 ms end 2,999.97 ms after the start.
  const SRow rows[] = {
      {"inside", 10, 20, 4000, true, true},
      {"on the last cell, inclusive", 64, 64, 4500, true, true},
      {"one column past", 65, 10, 4000, false, true},
      {"not begun", 10, 20, 5001, false, true},
      {"its animation over", 10, 20, 2000, false, false},
      {"its animation's last moment", 32, 16, 2001, true, true},
  };
  for (const SRow& row : rows) map.m_Signals.Add(m_pSignal.get(), row.x, row.y, row.start);
  CMap* const shown = reinterpret_cast<CMap*>(0x1234);
  g_pRenderCurrentMap = shown;
  D3DXMATRIX view;
  D3DXMatrixTranslation(&view, 1.0f, 2.0f, 3.0f);
  m_pDevice->SetTransformCached(D3DTS_VIEW, &view);
  // A window's viewport, as the GUI's clip sets it: 240 x 200 from (40, 20).
  const RECT window{40, 20, 280, 220};
  ASSERT_EQ(m_pDevice->SetViewport(&window, 0.0f, 1.0f), 0u);
  std::size_t drawn = 0;
  for (const SRow& row : rows) drawn += row.drawn ? 1 : 0;
  EXPECT_EQ(Draw(map, m_pDevice), drawn * one);
  std::size_t kept = 0;
  for (const SMapSignal* node = map.m_Signals.m_pActiveHead; node != nullptr; node = node->pNext) ++kept;
  EXPECT_EQ(kept, std::size(rows) - 1);
  EXPECT_EQ(map.m_Signals.m_dwActiveCount, std::size(rows) - 1);
  for (const SMapSignal* node = map.m_Signals.m_pActiveHead; node != nullptr; node = node->pNext)
    EXPECT_NE(node->dwStartTime, 2000u);
  // The renderer's map and the device's view are back as they were.
  EXPECT_EQ(g_pRenderCurrentMap, shown);
  g_pRenderCurrentMap = nullptr;
  D3DMATRIX after{};
  m_pDevice->GetTransformCached(D3DTS_VIEW, &after);
  EXPECT_EQ(after.m[3][1], 2.0f);
  // The last drawn, cell (32, 16), stands at pixel (144, 57), which is
  // (104, 37) of the viewport, in clip space, a tenth of its size, posed at
  // (5000 - 2001) x 0.03 = 89 frames.
  const D3DXMATRIX& placed = m_pSignal->GetTransformBlock().WorldViewProjectionT;
  EXPECT_FLOAT_EQ(placed.m[0][3], 2.0f / 240.0f * 104.0f - 1.0f);
  EXPECT_FLOAT_EQ(placed.m[1][3], 1.0f - 2.0f / 200.0f * 37.0f);
  EXPECT_FLOAT_EQ(placed.m[0][0] * placed.m[0][0] + placed.m[1][0] * placed.m[1][0], 0.01f);
  EXPECT_EQ(m_pSignal->GetCurrentFrame(), 89);
  // Without a device nothing is drawn, and signals still expire.
  m_pServer->m_iGameTime = 7600;
  EXPECT_EQ(Draw(map, nullptr), 0u);
  EXPECT_EQ(map.m_Signals.m_dwActiveCount, 1u);
  EXPECT_EQ(map.m_Signals.m_pActiveHead->dwStartTime, 5001u);
}
