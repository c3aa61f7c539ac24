// The terrain drawer on the recording backend: its buffers and programs,
// the prebuilt vertices, the vertex ring, the layer pass, the cell lists,
// the debug lines and picking.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/camera/W3Camera.h"
#include "engine/shaders/W3ShaderManager.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/TerrainRenderer.h"
#include "engine/world/tests/WorldRendererFixture.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/lights/StaticLightControl.h"
#include "world/map/Map.h"
#include "world/map/VisibleArea.h"
#include "core/memory/MemoryControl.h"

namespace {

constexpr DWORD kLockMethodArgs = 4;  // the buffer, offset, size, flags

// Offsets and sizes are in bytes, as Direct3D takes them, so the tests divide by the 32-byte
// vertex to get a place in the ring.
struct SLock {
  DWORD offset, size, flags;
};

// Returns the vertex buffer locks recorded since the last XxxD3DNullClearCalls, oldest first.
// RingVertices locks the same buffer to read it, so take this list before calling that, or the
// count comes out one higher.
std::vector<SLock> VertexLocks() {
  std::vector<SLock> locks;
  for (const SXxxD3DCall& call : XxxD3DNullCallsOf("IDirect3DVertexBuffer9::Lock")) {
    if (call.args.size() >= kLockMethodArgs) locks.push_back({call.args[1], call.args[2], call.args[3]});
  }
  return locks;
}

// Filters the recorded draws by primitive type and keeps their order, so quads (triangle lists)
// and debug lines (line lists) can be counted apart.
std::vector<SXxxD3DDraw> DrawsOf(D3DPRIMITIVETYPE type) {
  std::vector<SXxxD3DDraw> out;
  for (const SXxxD3DDraw& draw : XxxD3DNullDraws()) {
    if (draw.type == type) out.push_back(draw);
  }
  return out;
}

// An area of whole rows: rows first .. first + spans.size() - 1.
void FillArea(CVisibleArea& area, CMap* map, LONG firstRow, const std::vector<std::pair<LONG, LONG>>& spans) {
  area.pMap = map;
  area.iFirstRow = firstRow;
  // With no spans this gives a last row one below the first, for example 0 and -1, which is how
  // the empty-area test gets an area without rows.
  area.iLastRow = firstRow + static_cast<LONG>(spans.size()) - 1;
  area.dwCellTotal = 0;
  // The X range starts inside out, so that the first counted span sets both ends through min and
  // max. If no span counts, it stays inside out and reads as empty.
  area.iFirstX = 1 << 20;
  area.iLastX = -1;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    // Spans are stored by their place in the list, not by map row: slot 0 belongs to firstRow even
    // when that is negative.
    area.aiSpans[i][0] = spans[i].first;
    area.aiSpans[i][1] = spans[i].second;
    // A span of {0, 0} stands for a row without cells, as does one whose end lies before its
    // start. So a row showing cell 0 alone cannot be written this way. Both ends are inclusive:
    // {2, 9} counts 9 - 2 + 1 = 8 cells, even where the map is narrower.
    if (spans[i].second >= spans[i].first && !(spans[i].first == 0 && spans[i].second == 0)) {
      area.dwCellTotal += static_cast<DWORD>(spans[i].second - spans[i].first + 1);
      area.iFirstX = std::min(area.iFirstX, spans[i].first);
      area.iLastX = std::max(area.iLastX, spans[i].second);
    }
  }
}

// Holds a drawer, a map and three device textures over the shared device fixture. A test calls
// MakeTerrain, edits the map through SetLayer or directly, then calls ShowAll so that the drawer
// works from the edited cells, and at last draws and reads the recording.
class TerrainRendererTest : public WorldRendererFixture {
 protected:
  void SetUp() override {
    WorldRendererFixture::SetUp();
    for (STerrainTexture& t : m_Textures) t = STerrainTexture{};
  }
  void TearDown() override {
    // Closes the scene MakeTerrain opened. The device is null here when a test has already shut it
    // down itself.
    if (m_pDevice != nullptr) m_pDevice->GetD3DDevice()->EndScene();
    // The drawer goes first, while the textures, the map and the device it was given still exist;
    // the base fixture is torn down last.
    m_pTerrain.reset();
    // The loop takes the pointers by reference so that the array itself is cleared after the
    // release.
    for (CW3Texture*& t : m_apDeviceTextures) {
      if (t != nullptr) t->Release();
      t = nullptr;
    }
    m_pMap.reset();
    WorldRendererFixture::TearDown();
  }

  // The device, the drawer initialised (pixel-shader water off) and a map.
  void MakeTerrain(LONG width = 4, LONG height = 3) {
    OpenDisplay();
    ASSERT_EQ(Create(), XXX_OK);
    m_pTerrain = std::make_unique<CTerrainRenderer>(m_pDevice);
    m_pTerrain->SetResourceSource(&m_Files);
    // Cleared after the device is made and before Init, so that what Init creates can be counted
    // without the device's own calls. The creation test relies on this for its twelve vertex
    // shaders.
    XxxD3DNullClearCalls();
    ASSERT_EQ(m_pTerrain->Init(nullptr, 0, false), XXX_OK);
    m_pMap = std::make_unique<CMap>(width, height, nullptr);
    // Direct3D draws belong between BeginScene and EndScene, so the scene stays open for the whole
    // test and TearDown ends it.
    ASSERT_EQ(m_pDevice->GetD3DDevice()->BeginScene(), D3D_OK);
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(m_pDevice->CreateTexture(&m_apDeviceTextures[i], 4, 4, D3DFMT_A8R8G8B8, 1), XXX_OK);
    }
    // Resolves by address: a cell's texture entry is matched against the fixture's three records,
    // and the device texture of the same index is returned. Other pointers give null. The lambda
    // holds the fixture's this, which outlives the drawer.
    m_pTerrain->SetTextureResolver([this](const STerrainTexture* t) -> CW3Texture* {
      for (int i = 0; i < 3; ++i) {
        if (t == &m_Textures[i]) return m_apDeviceTextures[i];
      }
      return nullptr;
    });
  }
  // Every cell visible.
  void ShowAll() {
    // The span ends at width - 1, so a map one cell wide would give {0, 0}, which FillArea counts
    // as no cell. Use maps at least two cells wide.
    std::vector<std::pair<LONG, LONG>> spans(static_cast<std::size_t>(m_pMap->m_iHeight),
                                             {0, m_pMap->m_iWidth - 1});
    FillArea(m_Area, m_pMap.get(), 0, spans);
    m_pTerrain->SetView(m_pMap.get(), &m_Area);
  }
  void SetLayer(LONG x, LONG y, int layer, int texture, BYTE alpha = 0x80) {
    SMapCellRecord* cell = m_pMap->GetCell(x, y);
    // The count only grows, so layers can be set in any order. Setting layer 1 alone gives a count
    // of 2, with layer 0 left as it was.
    cell->wTexCount = static_cast<WORD>(std::max<int>(cell->wTexCount, layer + 1));
    // A negative texture index leaves the pointer null while the layer still counts, which makes a
    // layer that has to be left out of the drawing.
    cell->aTex[layer].pTexture = texture < 0 ? nullptr : &m_Textures[texture];
    for (int k = 0; k < 4; ++k) {
      // Gives the four entries different values so that a mixed-up order shows. With alpha 0x80,
      // entry 2 holds alpha 0x82, u 102 and v 153; the drawer turns the coordinate bytes into
      // 102/255 and 153/255.
      cell->aTex[layer].aCorner[k][0] = static_cast<BYTE>(alpha + k);
      cell->aTex[layer].aCorner[k][1] = static_cast<BYTE>(51 * k);
      cell->aTex[layer].aCorner[k][2] = static_cast<BYTE>(255 - 51 * k);
    }
  }
  // Reads vertices back from the ring; first and count are in vertices, not bytes. The copy is
  // made before Unlock because the locked pointer is good only until then.
  std::vector<STerrainVertex> RingVertices(DWORD first, DWORD count) {
    void* data = nullptr;
    EXPECT_EQ(m_pTerrain->GetVertexBuffer()->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    std::vector<STerrainVertex> out(count);
    std::memcpy(out.data(), static_cast<const STerrainVertex*>(data) + first, count * sizeof(STerrainVertex));
    m_pTerrain->GetVertexBuffer()->Unlock();
    return out;
  }
  DWORD TextureId(int i) { return XxxD3DNullObjectId(m_apDeviceTextures[i]->GetD3DTexture(0)); }

  std::unique_ptr<CTerrainRenderer> m_pTerrain;
  std::unique_ptr<CMap> m_pMap;
  CVisibleArea m_Area;
  STerrainTexture m_Textures[3];
  CW3Texture* m_apDeviceTextures[3] = {};
};

}  // namespace

TEST_F(TerrainRendererTest, InitMakesTheBuffersAndTheTwelveProgramsInOrder) {
  MakeTerrain();
  for (int i = 0; i < kTerrainProgramCount; ++i) EXPECT_NE(m_pTerrain->GetProgram(i), nullptr) << i;
  // Made in the table's order: object identifiers count up.
  for (int i = 1; i < kTerrainProgramCount; ++i) {
    // Checks neighbouring pairs, so the whole row of identifiers must rise strictly; two programs
    // made in swapped order would fail here.
    EXPECT_LT(XxxD3DNullObjectId(m_pTerrain->GetProgram(i - 1)->GetShader()),
              XxxD3DNullObjectId(m_pTerrain->GetProgram(i)->GetShader()))
        << i;
  }
  // Init was called without pixel-shader water, hence twelve vertex shaders and no pixel shader.
  EXPECT_EQ(XxxD3DNullCallsOf("IDirect3DDevice9::CreateVertexShader").size(), 12u);
  EXPECT_EQ(XxxD3DNullCallsOf("IDirect3DDevice9::CreatePixelShader").size(), 0u);
  EXPECT_NE(m_pTerrain->GetScratch(), nullptr);
  EXPECT_NE(m_pTerrain->GetWaterTexture(0), nullptr);
  EXPECT_NE(m_pTerrain->GetWaterTexture(1), nullptr);

  const std::vector<SXxxD3DCall> vb = XxxD3DNullCallsOf("IDirect3DDevice9::CreateVertexBuffer");
  // The ring is found by its size, 73728 vertices of 32 bytes = 2359296 bytes, since other vertex
  // buffers may be in the recording too.
  const auto ours = std::find_if(vb.begin(), vb.end(), [](const SXxxD3DCall& c) { return c.args[0] == 2359296u; });
  ASSERT_NE(ours, vb.end());
  // A dynamic buffer has to live in the default pool, and Direct3D 9 requires such resources to be
  // released before a device reset. That is why the drawer has ReleaseDeviceData and
  // RestoreDeviceData.
  EXPECT_EQ(ours->args[1], static_cast<DWORD>(D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY));
  EXPECT_EQ(ours->args[2], 0u);
  EXPECT_EQ(ours->args[3], static_cast<DWORD>(D3DPOOL_DEFAULT));

  void* data = nullptr;
  ASSERT_EQ(m_pTerrain->GetIndexBuffer()->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
  const WORD* index = static_cast<const WORD*>(data);
  // Two triangles per quad, sharing the edge from corner 2 to corner 0. For quad q the indices are
  // these plus 4q: the last quad is 9215, so it starts at 36860. With 9216 quads that makes 55296
  // indices, and the highest, 36863, still fits 16 bits.
  const WORD first[6] = {0, 1, 2, 2, 3, 0};
  const WORD last[6] = {36860, 36861, 36862, 36862, 36863, 36860};
  EXPECT_TRUE(std::equal(first, first + 6, index));
  EXPECT_TRUE(std::equal(last, last + 6, index + 55296 - 6));
  m_pTerrain->GetIndexBuffer()->Unlock();
  const std::vector<SXxxD3DCall> ib = XxxD3DNullCallsOf("IDirect3DDevice9::CreateIndexBuffer");
  const auto quadIndices =
      std::find_if(ib.begin(), ib.end(), [](const SXxxD3DCall& c) { return c.args[0] == 55296u * 2u; });
  ASSERT_NE(quadIndices, ib.end());
  EXPECT_EQ(quadIndices->args[1], static_cast<DWORD>(D3DUSAGE_WRITEONLY));
  EXPECT_EQ(quadIndices->args[2], static_cast<DWORD>(D3DFMT_INDEX16));
  EXPECT_EQ(quadIndices->args[3], static_cast<DWORD>(D3DPOOL_DEFAULT));
}

namespace {

// Refuses the blocks of one size band (the drawer's arrays with their block
// words); every other block comes from the control it stands in for.
class CRefusingControl : public CMemoryControl {
 public:
  CRefusingControl(CMemoryControl* next, DWORD refused) : m_pNext(next), m_dwRefused(refused) {}
  void* Alloc(DWORD size, DWORD flags, const char* file, int line, CMemoryTag* tag) override {
    // The band is 256 bytes wide because a request is larger than the bare array by its
    // bookkeeping. Requests outside the band pass through, so one chosen array fails and the rest
    // of Init runs as usual.
    if (size >= m_dwRefused && size < m_dwRefused + 256) return nullptr;
    return m_pNext->Alloc(size, flags, file, line, tag);
  }
  // Blocks belong to the control behind this one, so they can still be freed after the saved
  // control is back in place.
  void Free(SXxxBlockHeader* header) override { m_pNext->Free(header); }
  DWORD BlockSize(void* block) override { return m_pNext->BlockSize(block); }

 private:
  CMemoryControl* m_pNext;
  DWORD m_dwRefused;
};

}  // namespace

TEST_F(TerrainRendererTest, AnArrayThatCannotBeHadFailsInitWithNoMemory) {
  OpenDisplay();
  ASSERT_EQ(Create(), XXX_OK);
  // One array is refused per round, so each failure is reached with a different part of Init
  // already done, and the drawer must be destroyed cleanly from there.
  for (DWORD size : {884736u, 36864u, 73728u, 65536u}) {
    CMemoryControl* saved = g_pMemoryControl;
    CRefusingControl refusing(saved, size);
    DWORD result = 0;
    {
      CTerrainRenderer terrain(m_pDevice);
      terrain.SetResourceSource(&m_Files);
      // The refusing control is in force for Init alone. It is swapped back before the drawer's
      // destructor runs and before the next round, because it lives on this loop's stack and the
      // global must not point at it afterwards.
      g_pMemoryControl = &refusing;
      result = terrain.Init(nullptr, 0, false);
      g_pMemoryControl = saved;
    }
    EXPECT_EQ(result, 0x80048008u) << size;
  }
}

TEST_F(TerrainRendererTest, ShaderCapsBelowTheMinimumAreRefused) {
  // Vertex shaders 1.1 are needed in both modes. The pixel shader version matters only with
  // pixel-shader water: version 0.0 is refused with it and accepted without it.
  struct SCase {
    DWORD vs, ps;
    bool pixelWater;
    DWORD result;
  } cases[] = {
      {D3DVS_VERSION(1, 0), D3DPS_VERSION(2, 0), false, 0x80049001u},
      {D3DVS_VERSION(1, 1), D3DPS_VERSION(0, 0), true, 0x80049001u},
      {D3DVS_VERSION(1, 1), D3DPS_VERSION(0, 0), false, XXX_OK},
      {D3DVS_VERSION(1, 1), D3DPS_VERSION(1, 1), true, XXX_OK},
  };
  for (const SCase& c : cases) {
    // The caps are set before the device is made, so each case needs a device of its own.
    SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
    config.caps.VertexShaderVersion = c.vs;
    config.caps.PixelShaderVersion = c.ps;
    XxxD3DNullConfigure(config);
    OpenDisplay();
    ASSERT_EQ(Create(), XXX_OK);
    {
      // The inner block ends the drawer before its device is shut down below.
      CTerrainRenderer terrain(m_pDevice);
      terrain.SetResourceSource(&m_Files);
      EXPECT_EQ(terrain.Init(nullptr, 0, c.pixelWater), c.result) << std::hex << c.vs << " " << c.ps;
    }
    m_pDevice->Shutdown();
    delete m_pDevice;
    // Set to null so that the next round starts fresh and TearDown does not touch a deleted
    // device.
    m_pDevice = nullptr;
    m_Display.Release();
  }
}

TEST_F(TerrainRendererTest, ADeviceResetReleasesAndRemakesBothBuffers) {
  MakeTerrain();
  ShowAll();
  STerrainVertex* out = nullptr;
  DWORD granted = 0;
  // Moves the ring on to vertex 8 first. Without this, the restart at 0 checked after the restore
  // would prove nothing.
  ASSERT_EQ(m_pTerrain->LockVertices(8, &out, &granted), XXX_OK);
  m_pTerrain->GetVertexBuffer()->Unlock();
  const DWORD oldVb = XxxD3DNullObjectId(m_pTerrain->GetVertexBuffer());
  const DWORD oldIb = XxxD3DNullObjectId(m_pTerrain->GetIndexBuffer());
  EXPECT_EQ(m_pTerrain->ReleaseDeviceData(), XXX_OK);
  EXPECT_EQ(m_pTerrain->GetVertexBuffer(), nullptr);
  EXPECT_EQ(m_pTerrain->GetIndexBuffer(), nullptr);
  // Nothing to lock while the buffers are gone.
  EXPECT_EQ(m_pTerrain->LockVertices(8, &out, &granted), W3_E_NODEVICEOBJECT);
  EXPECT_EQ(m_pTerrain->RestoreDeviceData(), XXX_OK);
  // Identifiers count up as objects are made, so a higher one shows a new buffer and not the old
  // one handed back.
  EXPECT_GT(XxxD3DNullObjectId(m_pTerrain->GetVertexBuffer()), oldVb);
  EXPECT_GT(XxxD3DNullObjectId(m_pTerrain->GetIndexBuffer()), oldIb);
  // The ring starts again at 0 with a discard.
  XxxD3DNullClearCalls();
  ASSERT_EQ(m_pTerrain->LockVertices(8, &out, &granted), XXX_OK);
  m_pTerrain->GetVertexBuffer()->Unlock();
  ASSERT_EQ(VertexLocks().size(), 1u);
  EXPECT_EQ(VertexLocks()[0].offset, 0u);
  EXPECT_EQ(VertexLocks()[0].flags, static_cast<DWORD>(D3DLOCK_DISCARD));
}

TEST_F(TerrainRendererTest, TheDevicesResetRemakesTheBuffersThroughTheResourceList) {
  MakeTerrain();
  // Direct3D 9 does not reset a device inside a scene, so the scene is closed here and opened
  // again at the end for TearDown to close.
  m_pDevice->GetD3DDevice()->EndScene();
  const DWORD oldVb = XxxD3DNullObjectId(m_pTerrain->GetVertexBuffer());
  ASSERT_EQ(m_pDevice->Reset(&m_Settings), XXX_OK);
  EXPECT_GT(XxxD3DNullObjectId(m_pTerrain->GetVertexBuffer()), oldVb);
  EXPECT_NE(m_pTerrain->GetIndexBuffer(), nullptr);
  ASSERT_EQ(m_pDevice->GetD3DDevice()->BeginScene(), D3D_OK);
}

TEST_F(TerrainRendererTest, TheFogOfWarModeFollowsTheDetailSetting) {
  // Has to come before MakeTerrain, which makes the device and initialises the drawer with its fog
  // of war.
  Set("gfx_FogShaderDetail", "1");
  MakeTerrain();
  EXPECT_EQ(m_pTerrain->GetFogOfWar().GetMode(), 2);
  EXPECT_EQ(m_pTerrain->GetFogOfWar().GetTexture(0)->GetLevelDesc().Format, D3DFMT_A8R8G8B8);
}

TEST_F(TerrainRendererTest, PrebuiltVerticesFollowTheCornerOrderAndTheFlatFlag) {
  MakeTerrain(3, 2);
  for (LONG y = 0; y <= 2; ++y) {
    for (LONG x = 0; x <= 3; ++x) {
      SMapVertex* v = m_pMap->GetVertex(x, y);
      // Every vertex gets its own height, 10 * y + x, so a height read back names the vertex it
      // came from: 11 is (1, 1).
      v->fHeight = static_cast<float>(10 * y + x);
      // The top byte 0xAB is there to be lost: the prebuilt colour keeps the low three bytes with
      // alpha 0, and the vertex's dwAlpha goes to colour2 instead.
      v->dwColor = 0xAB000000u | static_cast<DWORD>(x << 16 | y << 8 | 7);
      v->dwAlpha = 0x11000000u * static_cast<DWORD>(x + 1);
      v->aNormal[0] = 1;
      v->aNormal[1] = 2;
      v->aNormal[2] = 3;
      v->aNormal[3] = 4;
    }
  }
  // With this flag the cell's vertices run 0 1 2 3, without it 1 2 3 0. Corner 0 is (x, y), 1 is
  // (x + 1, y), 2 is (x + 1, y + 1) and 3 is (x, y + 1), and the map's y becomes -z in the world.
  m_pMap->GetCell(0, 0)->ucFlags = kTerrainCellCornerOrder;
  m_pMap->GetCell(1, 0)->ucFlags = 0;
  m_pMap->GetCell(2, 0)->ucFlags = kTerrainCellFlat | kTerrainCellCornerOrder;
  m_pMap->GetCell(1, 1)->wTexCount = 7;  // more than four layers: four are drawn
  m_pMap->GetCell(0, 1)->wTexCount = 2;
  ShowAll();
  // Three cells by two rows, each with four prebuilt vertices, row by row: cell (x, y) starts at 4
  // * (y * 3 + x) while whole rows are visible.
  EXPECT_EQ(m_pTerrain->GetVisibleCellCount(), 6u);
  EXPECT_EQ(m_pTerrain->GetHighestLayerCount(), 4);
  EXPECT_FALSE(m_pTerrain->HasWater());
  const STerrainPrebuilt* p = m_pTerrain->GetPrebuilt();
  // Cell (0, 0), order 0 1 2 3: heights 0, 1, 11, 10.
  const float cell0[4][3] = {{0, 0, 0}, {1, 1, 0}, {1, 11, -1}, {0, 10, -1}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(p[k].x, cell0[k][0]) << k;
    EXPECT_EQ(p[k].y, cell0[k][1]) << k;
    EXPECT_EQ(p[k].z, cell0[k][2]) << k;
  }
  EXPECT_EQ(p[0].colour, 0x00000007u);  // the low three bytes, alpha 0
  EXPECT_EQ(p[0].colour2, 0x11000000u);
  EXPECT_EQ(p[0].normal, 0x04010203u);  // x, y, z, w as red, green, blue, alpha
  // Cell (1, 0), order 1 2 3 0: first corner at x 2.
  EXPECT_EQ(p[4].x, 2.0f);
  EXPECT_EQ(p[4].y, 2.0f);
  EXPECT_EQ(p[7].x, 1.0f);
  EXPECT_EQ(p[7].z, 0.0f);
  EXPECT_EQ(p[4].colour, 0x00020007u);
  // Cell (2, 0) flat at its lowest corner, 2.
  for (int k = 8; k < 12; ++k) EXPECT_EQ(p[k].y, 2.0f) << k;

  // The water flag is read when the view is taken, so the view is set again after the change.
  m_pMap->GetCell(2, 1)->ucFlags = kTerrainCellWater;
  ShowAll();
  EXPECT_TRUE(m_pTerrain->HasWater());
  EXPECT_EQ(m_pMap->m_bChanged, 0);
}

TEST_F(TerrainRendererTest, StaticLightsAddSaturating) {
  // The bytes are added one by one without carrying into the next. In the third case 0x80 + 0x90,
  // 0xF0 + 0x20 and 0xFF + 0x01 all pass 255 and stop at 0xFF, while 0x01 + 0x01 gives 0x02. Alpha
  // is treated like the colours.
  struct SCase {
    DWORD a, b, sum;
  } cases[] = {
      {0x00000000u, 0x00000000u, 0x00000000u},
      {0x00102030u, 0x00010203u, 0x00112233u},
      {0x80F0FF01u, 0x90200101u, 0xFFFFFF02u},
  };
  for (const SCase& c : cases) EXPECT_EQ(CTerrainRenderer::AddColorSaturated(c.a, c.b), c.sum) << std::hex << c.a;
}

TEST_F(TerrainRendererTest, PrebuiltColoursTakeTheStaticLightsAddedSaturating) {
  MakeTerrain(8, 8);
  // Red starts at 0xF0, so a light adding 0x10 or more is enough to reach the limit.
  for (DWORD i = 0; i < m_pMap->m_dwVertexCount; ++i) {
    m_pMap->m_pVertices[i].dwColor = 0x00F01010u;
    m_pMap->m_pVertices[i].dwAlpha = 0x80000000u;
  }
  StaticLightControl& lights = GetStaticLightControl(*m_pMap);
  StaticLight light;
  // World (4, 1, -4) lies above map vertex (4, 4), as z is the negated map row. The vertex (3, 4)
  // checked below is one unit away in the plane, inside the maximum radius of 6.
  light.core.afPos[0] = 4.0f;
  light.core.afPos[1] = 1.0f;
  light.core.afPos[2] = -4.0f;
  light.core.fMinRadius = 2.0f;
  light.core.fMaxRadius = 6.0f;
  light.core.dwDiffuse = 0x00406080u;
  light.core.dwSpecular = 0x00204060u;
  light.ComputeDerived();
  lights.AddLight(light);
  lights.RelightVertices(0, 0, 8, 8);
  // Makes sure the relighting reached the ground; with no light the sums below would hold
  // trivially.
  ASSERT_NE(lights.GetDiffuse(4, 4), 0u);
  m_pTerrain->SetStaticLights(&lights);
  // Handing over the lights marks the prebuilt vertices as out of date; ShowAll then has them
  // built with the light in them.
  EXPECT_TRUE(m_pTerrain->IsDirty());
  ShowAll();
  // Cell (3, 3), order 1 2 3 0: its third prebuilt vertex is corner 3, the
  // vertex (3, 4).
  const STerrainPrebuilt& v = m_pTerrain->GetPrebuilt()[4 * (3 * 8 + 3) + 2];
  const DWORD diffuse = lights.GetDiffuse(3, 4);
  const DWORD specular = lights.GetSpecular(3, 4);
  EXPECT_EQ(v.colour, CTerrainRenderer::AddColorSaturated(0x00F01010u, diffuse));
  EXPECT_EQ(v.colour2, CTerrainRenderer::AddColorSaturated(0x80000000u, specular));
  // The shift leaves alpha and red, so this also checks that alpha is still 0.
  EXPECT_EQ(v.colour >> 16, 0xFFu);  // red saturates
}

TEST_F(TerrainRendererTest, AnAreaOfMoreThan9216CellsKeepsTheFirst9216AndLogsOnce) {
  MakeTerrain(100, 100);
  // The 10000 cells are 784 over the limit. The cut follows row order: 92 rows of 100 make 9200,
  // and 16 cells of row 92 fill up 9216, so its last cell is 15.
  std::vector<std::pair<LONG, LONG>> spans(100, {0, 99});
  FillArea(m_Area, m_pMap.get(), 0, spans);
  ASSERT_EQ(m_Area.dwCellTotal, 10000u);
  m_pTerrain->SetView(m_pMap.get(), &m_Area);
  EXPECT_EQ(m_pTerrain->GetVisibleCellCount(), 9216u);
  EXPECT_TRUE(m_pTerrain->HasLoggedOverflow());
  // 92 whole rows, then 16 cells of row 92; nothing after.
  ASSERT_NE(m_pTerrain->GetSpan(92), nullptr);
  EXPECT_EQ(m_pTerrain->GetSpan(91)[1], 99);
  EXPECT_EQ(m_pTerrain->GetSpan(92)[0], 0);
  EXPECT_EQ(m_pTerrain->GetSpan(92)[1], 15);
  EXPECT_EQ(m_pTerrain->GetSpan(93), nullptr);
  // At the limit nothing is cut.
  spans.resize(96);
  // 96 rows of 96 cells make exactly 9216, the largest area that passes uncut.
  for (auto& s : spans) s = {0, 95};
  FillArea(m_Area, m_pMap.get(), 0, spans);
  ASSERT_EQ(m_Area.dwCellTotal, 9216u);
  m_pTerrain->SetView(m_pMap.get(), &m_Area);
  EXPECT_EQ(m_pTerrain->GetVisibleCellCount(), 9216u);
  EXPECT_EQ(m_pTerrain->GetSpan(95)[1], 95);
}

TEST_F(TerrainRendererTest, SpansOutsideTheMapAreCutToIt) {
  MakeTerrain(4, 3);
  FillArea(m_Area, m_pMap.get(), -1, {{-5, 2}, {0, 0}, {2, 9}, {1, 3}, {0, 3}});
  m_pTerrain->SetView(m_pMap.get(), &m_Area);
  // Row -1 is dropped; row 0 has no cell ((0, 0)); row 1 cells 2..3; row 2
  // cells 1..3; row 3 lies below the map.
  EXPECT_EQ(m_pTerrain->GetVisibleCellCount(), 5u);
  // Row 0 keeps its place although it has no cell, so the rows run from 0 to 2 and three are
  // counted.
  EXPECT_EQ(m_pTerrain->GetFirstRow(), 0);
  EXPECT_EQ(m_pTerrain->GetRowCount(), 3);
}

TEST_F(TerrainRendererTest, TheRingDiscardsAtZeroAppendsWithoutOverwriteAndWrapsAtItsEnd) {
  MakeTerrain();
  ShowAll();
  XxxD3DNullClearCalls();
  STerrainVertex* out = nullptr;
  DWORD granted = 0;
  ASSERT_EQ(m_pTerrain->LockVertices(40000, &out, &granted), XXX_OK);
  EXPECT_EQ(granted, 40000u);
  m_pTerrain->GetVertexBuffer()->Unlock();
  // Only 33728 vertices are left before the end. The lock still succeeds but grants less than was
  // asked, so a caller has to go by the granted count and lock again for the rest.
  ASSERT_EQ(m_pTerrain->LockVertices(40000, &out, &granted), XXX_OK);
  EXPECT_EQ(granted, 73728u - 40000u);  // cut at the end: a smaller batch
  EXPECT_EQ(m_pTerrain->GetRingStart(), 40000u);
  m_pTerrain->GetVertexBuffer()->Unlock();
  ASSERT_EQ(m_pTerrain->LockVertices(100000, &out, &granted), XXX_OK);
  EXPECT_EQ(granted, 73728u);  // wrapped to 0, the request cut to the capacity
  m_pTerrain->GetVertexBuffer()->Unlock();
  ASSERT_EQ(m_pTerrain->LockVertices(4, &out, &granted, true), XXX_OK);  // forced restart
  m_pTerrain->GetVertexBuffer()->Unlock();
  const std::vector<SLock> locks = VertexLocks();
  ASSERT_EQ(locks.size(), 4u);
  // A discard gives the buffer new memory, so draws still waiting keep the old contents. Without
  // overwrite the caller promises to leave the vertices already handed out alone, which holds
  // while the ring moves forward; back at 0 it no longer would, hence the discard.
  const DWORD discard = D3DLOCK_DISCARD, keep = D3DLOCK_NOOVERWRITE;
  const SLock expected[4] = {{0, 40000 * 32, discard}, {40000 * 32, 33728 * 32, keep}, {0, 73728 * 32, discard},
                             {0, 4 * 32, discard}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(locks[i].offset, expected[i].offset) << i;
    EXPECT_EQ(locks[i].size, expected[i].size) << i;
    EXPECT_EQ(locks[i].flags, expected[i].flags) << i;
  }
}

TEST_F(TerrainRendererTest, LayersAreBatchedByTextureInLayerOrder) {
  MakeTerrain(5, 1);
  // Layer 0: A A B A A; layer 1 on cell 0 (C) and cell 2 (A); cell 3
  // skipped by 0x20, cell 4 by 0x40, and a layer without a texture on cell
  // 1 is left out.
  SetLayer(0, 0, 0, 0);
  SetLayer(1, 0, 0, 0);
  SetLayer(2, 0, 0, 1);
  SetLayer(3, 0, 0, 0);
  SetLayer(4, 0, 0, 0);
  m_pMap->GetCell(4, 0)->ucFlags = kTerrainCellSkipB;
  SetLayer(0, 0, 1, 2, 0x40);
  SetLayer(1, 0, 1, -1);
  SetLayer(2, 0, 1, 0);
  m_pMap->GetCell(3, 0)->ucFlags = kTerrainCellSkipA;
  ShowAll();
  XxxD3DNullClearCalls();
  ASSERT_EQ(m_pTerrain->DrawLayers(0), XXX_OK);

  const std::vector<SXxxD3DDraw> draws = DrawsOf(D3DPT_TRIANGLELIST);
  ASSERT_EQ(draws.size(), 4u);
  const std::vector<SLock> locks = VertexLocks();
  ASSERT_EQ(locks.size(), 4u);
  // The batches are cells 0 and 1 with texture 0, cell 2 with texture 1, then layer 1's cell 0
  // with texture 2 and cell 2 with texture 0. Texture 0 gets a batch of its own again and is not
  // joined to the first, because a lower layer has to be finished before an upper one is blended
  // over it.
  const DWORD quads[4] = {2, 1, 1, 1};
  const int textures[4] = {0, 1, 2, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(draws[i].primitiveCount, 2 * quads[i]) << i;
    EXPECT_EQ(draws[i].numVertices, 4 * quads[i]) << i;
    // The index buffer counts from 0 for each batch; the base vertex moves it to where the batch
    // was locked. A lock at byte 256 gives base vertex 8.
    EXPECT_EQ(static_cast<DWORD>(draws[i].baseVertexIndex), locks[i].offset / 32) << i;
    EXPECT_EQ(draws[i].textures[0], TextureId(textures[i])) << i;
    EXPECT_EQ(draws[i].vertexShader, XxxD3DNullObjectId(m_pTerrain->GetProgram(kTerrainProgramLit)->GetShader()));
  }
  EXPECT_EQ(locks[0].flags, static_cast<DWORD>(D3DLOCK_DISCARD));
  EXPECT_EQ(locks[1].flags, static_cast<DWORD>(D3DLOCK_NOOVERWRITE));
  // One texture bind per batch.
  EXPECT_EQ(XxxD3DNullCallsOf("IDirect3DDevice9::SetTexture").size(), 5u);  // no texture, then four

  // The first batch's vertices: cell 0 in corner order, the layer's alpha
  // and coordinates per corner.
  const std::vector<STerrainVertex> v = RingVertices(0, 8);
  EXPECT_EQ(v[0].colour >> 24, 0x80u);
  EXPECT_EQ(v[3].colour >> 24, 0x83u);
  EXPECT_EQ(v[1].u, 51.0f / 255.0f);
  EXPECT_EQ(v[2].v, 153.0f / 255.0f);
  EXPECT_EQ(v[4].x, 2.0f);  // cell 1, order 1 2 3 0
  // After the pass: depth writes on, address modes wrap.
  DWORD value = 0;
  m_pDevice->GetRenderStateCached(D3DRS_ZWRITEENABLE, &value);
  EXPECT_EQ(value, static_cast<DWORD>(TRUE));
  m_pDevice->GetSamplerStateCached(0, D3DSAMP_ADDRESSU, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_WRAP));
}

TEST_F(TerrainRendererTest, UpperLayersUseTheBiasedMatrixWithDepthWritesOff) {
  MakeTerrain(2, 1);
  SetLayer(0, 0, 0, 0);
  SetLayer(0, 0, 1, 1);
  // Depth comes out as (z - 0.5) / z here. Taking the bias off _43 shifts that depth and leaves x
  // and y alone, so the upper layers cover the same pixels as the ground under them.
  D3DMATRIX projection = {};
  projection._11 = projection._22 = 1.0f;
  projection._33 = 1.0f;
  projection._34 = 1.0f;
  projection._43 = -0.5f;
  m_pDevice->SetTransformCached(D3DTS_PROJECTION, &projection);
  ShowAll();
  EXPECT_FLOAT_EQ(m_pTerrain->GetBiasedProjection()._43, -0.5f - kTerrainProjectionBias);
  // The change to _43 shows up in _34 because these matrices are stored transposed.
  EXPECT_NE(m_pTerrain->GetViewProjectionT()._34, m_pTerrain->GetBiasedViewProjectionT()._34);
  XxxD3DNullClearCalls();
  ASSERT_EQ(m_pTerrain->DrawLayers(0), XXX_OK);
  // Between the two draws: depth writes off and the biased matrix in c0-c3.
  std::vector<std::string> sequence;
  for (const SXxxD3DCall& call : XxxD3DNullCalls()) {
    if (call.method == "IDirect3DDevice9::DrawIndexedPrimitive") sequence.push_back("draw");
    if (call.method == "IDirect3DDevice9::SetRenderState" && call.args[0] == D3DRS_ZWRITEENABLE) {
      sequence.push_back(call.args[1] != 0 ? "zwrite on" : "zwrite off");
    }
    if (call.method == "IDirect3DDevice9::SetVertexShaderConstantF" && call.args[0] == 0) sequence.push_back("c0");
  }
  const std::vector<std::string> expected = {"c0", "draw", "c0", "zwrite off", "draw"};
  // Only the start of the sequence is compared, since the pass sets further states after its last
  // draw. The length is checked first so that the comparison cannot read past the end.
  ASSERT_GE(sequence.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), sequence.begin()));
}

namespace {

// Records the order of the clamps asked of it.
class CClampRecorder : public CW3Camera {
 public:
  // The two clamps are only noted and do not move the camera; the distance is noted and passed on
  // to the real method.
  void ClampPosition() override { calls.push_back("position"); }
  void ClampAngles() override { calls.push_back("angles"); }
  BOOL SetDistance(float distance) override {
    calls.push_back("distance");
    return CW3Camera::SetDistance(distance);
  }
  std::vector<std::string> calls;
};

}  // namespace

TEST_F(TerrainRendererTest, AnEmptyAreaClampsTheCameraAndTheWalkingDrawsFail) {
  MakeTerrain();
  CClampRecorder camera;
  // No spans: the last row is -1 and the cell total 0.
  FillArea(m_Area, m_pMap.get(), 0, {});
  m_Area.pCamera = &camera;
  m_pTerrain->SetView(m_pMap.get(), &m_Area);
  XxxD3DNullClearCalls();
  // With nothing visible the layer pass pulls the camera back and still reports success, while the
  // draws below that walk the cells return E_FAIL.
  EXPECT_EQ(m_pTerrain->DrawLayers(0), 0u);
  const std::vector<std::string> clamps = {"position", "angles", "angles", "position"};
  ASSERT_GE(camera.calls.size(), 5u);
  EXPECT_TRUE(std::equal(clamps.begin(), clamps.end(), camera.calls.begin()));
  EXPECT_EQ(camera.calls.back(), "distance");
  EXPECT_EQ(m_pTerrain->DrawGrid(false), static_cast<DWORD>(E_FAIL));
  EXPECT_EQ(m_pTerrain->DrawTriangleNormals(0), static_cast<DWORD>(E_FAIL));
  EXPECT_EQ(m_pTerrain->DrawVertexNormals(0), static_cast<DWORD>(E_FAIL));
  EXPECT_EQ(m_pTerrain->DrawCellList({{0, 0, {}}}, false), static_cast<DWORD>(E_FAIL));
  EXPECT_EQ(m_pTerrain->DrawFootprintCells(0, 0, {}, 255), static_cast<DWORD>(E_FAIL));
  EXPECT_TRUE(XxxD3DNullDraws().empty());
  POINT cell{};
  EXPECT_FALSE(m_pTerrain->Pick(100, 100, &cell, nullptr, nullptr, false, 0.0f));
}

TEST_F(TerrainRendererTest, ALongCellListDrawsInBatchesAndSkipsCellsOutsideTheSpans) {
  MakeTerrain(100, 100);
  std::vector<std::pair<LONG, LONG>> spans(96, {0, 95});
  // Row 1 shows 11 cells and the other 95 rows 96 each: 9131 cells, just under the limit of 9216,
  // so the view is not cut. Listed twice they make 18262 quads, too many for one batch.
  spans[1] = {10, 20};
  FillArea(m_Area, m_pMap.get(), 0, spans);
  m_pTerrain->SetView(m_pMap.get(), &m_Area);
  // Every cell of the map twice: more visible entries than one batch holds.
  std::vector<STerrainCellEntry> list;
  for (int twice = 0; twice < 2; ++twice) {
    for (WORD y = 0; y < 100; ++y) {
      for (WORD x = 0; x < 100; ++x) list.push_back({x, y, {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u}});
    }
  }
  XxxD3DNullClearCalls();
  ASSERT_EQ(m_pTerrain->DrawCellList(list, false), XXX_OK);
  DWORD quads = 0;
  const std::vector<SXxxD3DDraw> draws = DrawsOf(D3DPT_TRIANGLELIST);
  EXPECT_GE(draws.size(), 2u);
  for (const SXxxD3DDraw& d : draws) {
    // A batch is bounded by the index buffer, which describes kTerrainMaxCells quads.
    EXPECT_LE(d.primitiveCount / 2, kTerrainMaxCells);
    quads += d.primitiveCount / 2;
  }
  EXPECT_EQ(quads, 2u * (95u * 96u + 11u));
  // The first cell's corners take the entry's corner colours in corner
  // order (cell (0, 0): order 1 2 3 0), second colour 0.
  const std::vector<STerrainVertex> v = RingVertices(static_cast<DWORD>(draws[0].baseVertexIndex), 4);
  EXPECT_EQ(v[0].colour, 0xFF000002u);
  EXPECT_EQ(v[3].colour, 0xFF000001u);
  EXPECT_EQ(v[0].colour2, 0u);
  DWORD value = 0;
  m_pDevice->GetRenderStateCached(D3DRS_ZENABLE, &value);
  EXPECT_NE(value, 0u);
  m_pDevice->GetRenderStateCached(D3DRS_CULLMODE, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CW));
}

TEST_F(TerrainRendererTest, FootprintCellsTakeTheirCoordinatesAndAlpha) {
  MakeTerrain(4, 3);
  ShowAll();
  // An address mode the drawer would not leave behind by chance, so that the check at the end
  // shows the caller's setting was put back.
  m_pDevice->SetSamplerStateCached(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
  STerrainFootprintCell inside{1, 1, 0, {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}}};
  STerrainFootprintCell outside{10, 0, 0, {}};
  XxxD3DNullClearCalls();
  // Entry (1, 1) with the base (1, 2) lands on map cell (2, 1). The two pairs are not simply
  // added: that would give (2, 3), below a map of three rows. The second entry falls outside the
  // view and is skipped, not reported as an error.
  ASSERT_EQ(m_pTerrain->DrawFootprintCells(1, 2, {inside, outside}, 0x60), XXX_OK);
  const std::vector<SXxxD3DDraw> draws = DrawsOf(D3DPT_TRIANGLELIST);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].primitiveCount, 2u);
  const std::vector<STerrainVertex> v = RingVertices(static_cast<DWORD>(draws[0].baseVertexIndex), 4);
  EXPECT_EQ(v[0].x, 3.0f);  // cell (2, 1), order 1 2 3 0
  EXPECT_EQ(v[0].z, -1.0f);
  // The coordinates follow the order drawn: the third pair goes to the third vertex, although that
  // vertex is the cell's corner 3.
  EXPECT_EQ(v[2].u, 0.5f);
  EXPECT_EQ(v[2].v, 0.6f);
  EXPECT_EQ(v[1].colour >> 24, 0x60u);
  DWORD value = 0;
  m_pDevice->GetSamplerStateCached(0, D3DSAMP_ADDRESSU, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_MIRROR));
}

TEST_F(TerrainRendererTest, DebugLinesHaveTheirColours) {
  MakeTerrain(2, 1);
  // Cell 1 carries the 0x40 flag, so of two cells the grid draws one, with two lines, or four when
  // fine. The triangle normals keep both cells, two lines each, and mark the flagged one in red.
  m_pMap->GetCell(1, 0)->ucFlags = kTerrainCellSkipB;
  ShowAll();
  struct SCase {
    int kind;
    DWORD lines;
    std::vector<DWORD> colours;
  } cases[] = {
      {0, 2, {0xFFFFFFFFu}},                           // the grid leaves out the 0x40 cell
      {1, 4, {0xFFFFFFFFu, 0xFF888888u}},              // fine: two grey lines more
      {2, 4, {0xFF0000FFu, 0xFFFF0000u}},              // triangle normals: blue, red with 0x40
      {3, 2, {0xFFFFFFFFu}},                           // vertex normals
  };
  for (const SCase& c : cases) {
    m_pTerrain->SetView(m_pMap.get(), &m_Area);
    XxxD3DNullClearCalls();
    DWORD result = 0;
    if (c.kind == 0) result = m_pTerrain->DrawGrid(false);
    if (c.kind == 1) result = m_pTerrain->DrawGrid(true);
    if (c.kind == 2) result = m_pTerrain->DrawTriangleNormals(0);
    if (c.kind == 3) result = m_pTerrain->DrawVertexNormals(0);
    ASSERT_EQ(result, XXX_OK) << c.kind;
    const std::vector<SXxxD3DDraw> draws = DrawsOf(D3DPT_LINELIST);
    ASSERT_EQ(draws.size(), 1u) << c.kind;
    EXPECT_EQ(draws[0].primitiveCount, c.lines) << c.kind;
    // Lines are drawn without indices, so their place is the draw's start vertex and each line
    // takes two vertices.
    const std::vector<STerrainVertex> v = RingVertices(draws[0].startVertex, 2 * c.lines);
    std::vector<DWORD> seen;
    for (const STerrainVertex& vertex : v) {
      // Colours are gathered in the order they first appear, so the comparison checks that order
      // as well as the set.
      if (std::find(seen.begin(), seen.end(), vertex.colour) == seen.end()) seen.push_back(vertex.colour);
    }
    EXPECT_EQ(seen, c.colours) << c.kind;
  }
  // The grid lies 0.05 above the ground.
  m_pTerrain->SetView(m_pMap.get(), &m_Area);
  XxxD3DNullClearCalls();
  ASSERT_EQ(m_pTerrain->DrawGrid(false), XXX_OK);
  EXPECT_FLOAT_EQ(RingVertices(0, 1)[0].y, 0.05f);
}

TEST_F(TerrainRendererTest, AFailingLockStopsTheDrawWithTheMappedError) {
  MakeTerrain();
  SetLayer(0, 0, 0, 0);
  ShowAll();
  XxxD3DNullClearCalls();
  // The lock comes before the draw, so when it fails the error is mapped and returned and nothing
  // has been drawn from the buffer.
  XxxD3DNullFailCall("IDirect3DVertexBuffer9::Lock", 1, D3DERR_INVALIDCALL);
  EXPECT_EQ(m_pTerrain->DrawLayers(0), W3MapD3DError(D3DERR_INVALIDCALL));
  EXPECT_TRUE(XxxD3DNullDraws().empty());
  XxxD3DNullFailCall("IDirect3DVertexBuffer9::Lock", 1, D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(m_pTerrain->DrawCellList({{0, 0, {}}}, true), W3MapD3DError(D3DERR_OUTOFVIDEOMEMORY));
  EXPECT_TRUE(XxxD3DNullDraws().empty());
}

namespace {

// A camera straight above (x, height, z) looking down, 90 degrees wide.
void LookDown(CW3Device* device, float x, float height, float z, bool fromBelow = false) {
  // Screen up is world z; screen right world x from above, -x from below.
  const D3DXMATRIX above(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -x, -z, height, 1.0f);
  // For a camera at height -5 the ground at y 0 gets depth 0 + 5. The x axis is turned round
  // together with the view direction, which keeps this a rotation; a mirrored matrix would flip
  // the winding and show the triangles' fronts from below.
  const D3DXMATRIX below(-1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, x, -z, -height, 1.0f);
  D3DXMATRIX projection;
  // At 90 degrees and a square picture the view reaches as far to each side as it is deep: at
  // depth 5 it spans 5 units either way.
  D3DXMatrixPerspectiveFovLH(&projection, 1.5707964f, 1.0f, 0.1f, 1000.0f);
  device->SetTransformCached(D3DTS_VIEW, fromBelow ? &below : &above);
  device->SetTransformCached(D3DTS_PROJECTION, &projection);
}

}  // namespace

TEST_F(TerrainRendererTest, PickFindsTheCellUnderThePointFromAboveOnly) {
  MakeTerrain(4, 3);
  // In a viewport 200 pixels wide, pixel 100 is the middle and pixel 80 lies a fifth of the half
  // width to the left. At depth 5 that is one unit, so from (1.5, -1.5) the ray meets (0.5, -0.5),
  // in cell (0, 0).
  const RECT viewport{0, 0, 200, 200};
  struct SCase {
    float x, z;  // the camera's place, 5 above the ground
    LONG sx, sy;
    bool below, round, hit;
    LONG cx, cy;
  } cases[] = {
      {1.5f, -1.5f, 100, 100, false, false, true, 1, 1},   // the centre of cell (1, 1)
      {1.8f, -1.8f, 100, 100, false, true, true, 2, 2},    // nearer the far corner: rounded to vertex (2, 2)
      {1.2f, -1.2f, 100, 100, false, true, true, 1, 1},
      {1.5f, -1.5f, 100, 100, true, false, false, 0, 0},   // from below: the backs of the triangles
      {1.5f, -1.5f, 80, 80, false, false, true, 0, 0},     // up and left: cell (0, 0)
  };
  for (const SCase& c : cases) {
    LookDown(m_pDevice, c.x, c.below ? -5.0f : 5.0f, c.z, c.below);
    // The view is taken after LookDown has set the transforms, so the drawer works with this
    // case's camera.
    ShowAll();
    POINT cell{-1, -1};
    D3DXVECTOR3 hit;
    EXPECT_EQ(m_pTerrain->Pick(c.sx, c.sy, &cell, &hit, &viewport, c.round, 0.0f), c.hit) << c.x;
    if (!c.hit) continue;
    EXPECT_EQ(cell.x, c.cx) << c.x;
    EXPECT_EQ(cell.y, c.cy) << c.x;
    EXPECT_NEAR(hit.y, 0.0f, 1e-4f);
  }
  // Nearer than 0.01: no hit.
  LookDown(m_pDevice, 1.5f, 0.005f, -1.5f);
  ShowAll();
  POINT cell{};
  // The ground is straight ahead but only 0.005 away.
  EXPECT_FALSE(m_pTerrain->Pick(100, 100, &cell, nullptr, &viewport, false, 0.0f));
  // The height offset raises the ground it meets.
  LookDown(m_pDevice, 1.5f, 5.0f, -1.5f);
  ShowAll();
  D3DXVECTOR3 hit;
  // The last argument lifts the ground by 2 for this pick alone; the map's heights stay at 0.
  ASSERT_TRUE(m_pTerrain->Pick(100, 100, &cell, &hit, &viewport, false, 2.0f));
  EXPECT_NEAR(hit.y, 2.0f, 1e-4f);
}

// A level placed in a world: its link grid of 4 x 2 shifts it by (2, 1), so
// the visible cell (x, y) is the level's own cell (x - 2, y - 1) and the
// pick reports the visible one. The level's cell (1, 1) stands 2 high.
TEST_F(TerrainRendererTest, PickOnALevelInAWorldLooksUpItsOwnCellShiftedByHalfTheLinkGrid) {
  MakeTerrain(8, 6);
  // These four vertices are the corners of the level's cell (1, 1), so its whole top is flat at 2.
  // The neighbouring cells slope up to it.
  for (LONG y = 1; y <= 2; ++y)
    for (LONG x = 1; x <= 2; ++x) m_pMap->GetVertex(x, y)->fHeight = 2.0f;
  // Half of 4 by 2 is the shift (2, 1): visible cell (3, 2) is looked up as (1, 1), and visible
  // (1, 1) becomes (-1, 0), which is outside the level and gives no hit.
  m_pMap->m_LinkGrid.lWidth = 4;
  m_pMap->m_LinkGrid.lHeight = 2;
  const RECT viewport{0, 0, 200, 200};
  struct SCase {
    float x, z;  // the camera's place, 5 above the ground
    bool hit;
    float height;
  } cases[] = {
      {3.5f, -2.5f, true, 2.0f},   // visible (3, 2): the level's raised cell (1, 1)
      {1.5f, -1.5f, false, 0.0f},  // visible (1, 1): the level's (-1, 0), outside it
      {6.5f, -4.5f, true, 0.0f},   // visible (6, 4): the level's flat (4, 3)
  };
  for (const SCase& c : cases) {
    LookDown(m_pDevice, c.x, 5.0f, c.z);
    ShowAll();
    POINT cell{-1, -1};
    D3DXVECTOR3 hit;
    ASSERT_EQ(m_pTerrain->Pick(100, 100, &cell, &hit, &viewport, false, 0.0f), c.hit) << c.x;
    if (!c.hit) continue;
    // The expected cell is where the camera stands, unshifted: x 3.5 gives column 3 and z -2.5
    // gives row 2. The shift is used for the height lookup and does not show in the reported cell
    // or in the hit point.
    EXPECT_EQ(cell.x, static_cast<LONG>(c.x)) << c.x;
    EXPECT_EQ(cell.y, static_cast<LONG>(-c.z)) << c.x;
    EXPECT_NEAR(hit.y, c.height, 1e-4f) << c.x;
    EXPECT_NEAR(hit.x, c.x, 1e-3f) << c.x;
  }
}
