// The marks the frame draws from what the map view hands the renderer: the
// siege units' firing sectors (pass 29), the placement ghosts (pass 31), the
// hidden units' silhouettes filled in their owners' colours (pass 22), and
// the placement overlay over the game world's cell-mark grid.
#include <cstring>
#include <vector>

#include "engine/objects/W3ModelData.h"
#include "engine/objects/W3Object.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/EntityRenderer.h"
#include "engine/world/FogOfWarTexture.h"
#include "engine/world/GroundDecalRenderer.h"
#include "engine/world/ShadowMap.h"
#include "engine/world/TerrainRenderer.h"
#include "engine/world/WorldMarks.h"
#include "engine/world/tests/WorldRendererFixture.h"
#include "gameserver/players/PlayerRecords.h"
#include "platform/d3d9/D3D9Null.h"
#include "world/map/Map.h"
#include "world/map/MapEnvironment.h"
#include "world/map/MapObjectLists.h"

namespace {

// The tests set a map, selection, ghosts, grid or environment on a renderer, run a frame, and read
// the outcome from the recorded draws, a model's frame number, the grid's bytes or the entity
// renderer's frame data. A pass hook ties draws to a pass: the notification of the watched pass
// starts the record and the following notification takes it, so WatchPass has to come before
// DrawFrame and m_Draws is read after it. m_Draws carries over between cases, so a test empties it
// first. Two tests work on a bare cell-mark grid and need no device.
class WorldRendererMarksTest : public WorldRendererFixture {
 protected:
  // The draws made while the pass ran (from its start to the next pass).
  void WatchPass(int code) {
    m_iWatched = code;
    m_bWatching = false;
    m_Passes.hook = [this](int c, DWORD) {
      // A notification marks a pass's start, so the watched pass has finished drawing only when
      // the next one arrives. If no pass followed the watched one in the frame, m_Draws would stay
      // empty.
      if (m_bWatching) {
        m_Draws = XxxD3DNullDraws();
        m_bWatching = false;
      }
      // The empty check keeps captured draws from being overwritten when the same code comes round
      // again, as in a second frame. Clearing the recorded calls here drops what earlier passes
      // drew.
      if (c == m_iWatched && m_Draws.empty()) {
        XxxD3DNullClearCalls();
        m_bWatching = true;
      }
    };
  }

  int m_iWatched = 0;
  bool m_bWatching = false;
  std::vector<SXxxD3DDraw> m_Draws;
};

// Every field except level and relation is fixed to values that let the sector be drawn, so those
// two alone decide the outcome. In the cases below relations 0 and 1 give a sector and relation 2
// gives none.
SSiegeSectorUnit SiegeUnit(CMap* level, int relation) {
  SSiegeSectorUnit u;
  u.valid = u.hasPrimaryWeapon = u.complete = true;
  u.buildFlags = 1;
  u.level = level;
  u.relation = relation;
  u.x = 12.0f;
  u.y = 10.0f;
  u.angle = 45.0f;
  u.arc = 30.0f;
  u.minRange = 2.0f;
  u.range = 8.0f;
  return u;
}

}  // namespace

TEST_F(WorldRendererMarksTest, TheFrameDrawsTheSectorsOfTheSelectionsOwnSiegeUnitsOnTheDrawnLevel) {
  MakeRenderer();
  CMap map(16, 16, nullptr);
  CMap other(16, 16, nullptr);
  m_pRenderer->SetMap(&map);
  // Sectors are told from other draws by the object id of the texture bound at stage 0.
  const DWORD sectorTexture = XxxD3DNullObjectId(m_pRenderer->GetMarkTexture(2)->GetD3DTexture(0));
  struct SCase {
    const char* what;
    std::vector<SSiegeSectorUnit> selection;
    std::size_t sectors;
  };
  const SCase cases[] = {
      {"none selected", {}, 0},
      {"an enemy's", {SiegeUnit(&map, 2)}, 0},
      {"on another level", {SiegeUnit(&other, 0)}, 0},
      {"own and an ally's", {SiegeUnit(&map, 0), SiegeUnit(&map, 2), SiegeUnit(&map, 1)}, 2},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    m_pRenderer->SetSiegeSelection(c.selection);
    // Without this the hook would see the previous case's draws, never start watching, and the
    // counts would be stale.
    m_Draws.clear();
    WatchPass(29);
    ASSERT_EQ(m_pDevice->GetD3DDevice()->BeginScene(), D3D_OK);
    DrawFrame({0.0f, 0.0f, 16.0f, 16.0f});
    m_pDevice->GetD3DDevice()->EndScene();
    std::size_t sectors = 0;
    for (const SXxxD3DDraw& d : m_Draws) {
      if (d.textures[0] == sectorTexture) ++sectors;
    }
    EXPECT_EQ(sectors, c.sectors);
    // With the count above this shows that pass 29 draws nothing but sectors, one draw for each.
    EXPECT_EQ(m_Draws.size(), c.sectors);
  }
  // GetSector reports the sector set last; all units share one geometry, so it doesn't matter
  // which unit that was. Positions and ranges come out halved: x 12 becomes 6, range 8 becomes 4.
  float x, z, direction, aperture, inner, outer;
  m_pRenderer->GetDecals()->GetSector(&x, &z, &direction, &aperture, &inner, &outer);
  EXPECT_FLOAT_EQ(x, 6.0f);
  EXPECT_FLOAT_EQ(z, 5.0f);
  EXPECT_FLOAT_EQ(direction, 45.0f * 0.017453292f);
  // The factor is twice that of degrees to radians, since the arc counts to each side of the
  // direction: an arc of 30 gives an aperture of 60 degrees, about 1.047.
  EXPECT_FLOAT_EQ(aperture, 30.0f * 0.034906585f);
  EXPECT_FLOAT_EQ(inner, 1.0f);
  EXPECT_FLOAT_EQ(outer, 4.0f);
}

TEST_F(WorldRendererMarksTest, PlacementGhostsAreDrawnOnlyWhileThePlacementIsActive) {
  MakeRenderer();
  CMap map(16, 16, nullptr);
  m_pRenderer->SetMap(&map);
  CW3Object* model = nullptr;
  ASSERT_EQ(m_pDevice->CreateObjectFromModel(&model, nullptr, "ghost", CW3ModelData{}, {}), XXX_OK);
  std::vector<SPlacementRecord> records(1);
  records[0].model = model;
  // The records are handed over even though the placement is inactive, so the flag alone has to
  // keep the ghost from being posed.
  m_pRenderer->SetPlacementGhosts(false, records, 0xFF2040FFu);
  DrawFrame({0.0f, 0.0f, 16.0f, 16.0f});
  EXPECT_EQ(model->GetCurrentFrame(), -1);  // never posed
  m_pRenderer->SetPlacementGhosts(true, records, 0xFF2040FFu);
  DrawFrame({0.0f, 0.0f, 16.0f, 16.0f});
  EXPECT_EQ(model->GetCurrentFrame(), 0);
  EXPECT_TRUE(m_pRenderer->IsPlacementActive());
  // The records are replaced by an empty list before the model is released, so the placement no
  // longer names it.
  m_pRenderer->SetPlacementGhosts(false, {}, 0);
  m_pDevice->ReleaseObject(model);
}

TEST_F(WorldRendererMarksTest, SilhouettesAreFilledInTheDisplayColoursOfTheOwnersWhoseUnitsAreHidden) {
  // MakeRenderer is not used here because it loads the resources without player records, and the
  // silhouette colours come from those.
  OpenDisplay(TRUE);
  ASSERT_EQ(Create(), XXX_OK);
  std::vector<SPlayerRecord> players(kPlayerSlotCount);
  // Each slot gets its own colour, so a fill in the wrong owner's colour shows. Slot 2 has
  // 0x0A0B0C times 3, which is 0xFF1E2124.
  for (int i = 0; i < kSilhouettePlayers; ++i) players[i].dwDisplayColor = 0xFF000000u | (0x0A0B0Cu * (i + 1));
  m_pRenderer = new CWorldRenderer(m_pDevice);
  m_pRenderer->SetResourceSource(&m_Files);
  m_pRenderer->SetDesktopWidth(800);
  ASSERT_EQ(m_pRenderer->LoadResources(players.data(), 0), 0u);
  m_pRenderer->SetPassListener(&m_Passes);
  Set("gfx_DrawHiddenEntities", "1");
  struct SCase {
    const char* what;
    std::vector<BYTE> hidden;  // owners whose units the silhouette pass marked
    std::vector<int> filled;
  };
  const SCase cases[] = {
      {"no hidden unit: nothing to fill", {}, {}},
      {"two owners' units", {5, 2, 5}, {2, 5}},
      {"owners past the twelve slots are not filled", {13, 0}, {0}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    m_Draws.clear();
    WatchPass(22);
    // The watching hook is copied before it is replaced; calling m_Passes.hook from inside the new
    // one would call itself without end.
    const auto watch = m_Passes.hook;
    m_Passes.hook = [&](int code, DWORD flags) {
      // The owners are noted as pass 21 starts, so they are in place before pass 22 fills them.
      if (code == 21)
        for (BYTE owner : c.hidden) m_pRenderer->GetEntities()->NoteSilhouette(owner);
      watch(code, flags);
    };
    ASSERT_EQ(m_pDevice->GetD3DDevice()->BeginScene(), D3D_OK);
    DrawFrame();
    m_pDevice->GetD3DDevice()->EndScene();
    ASSERT_EQ(m_Draws.size(), c.filled.size());
    for (std::size_t i = 0; i < c.filled.size(); ++i) {
      D3DCOLOR colour = 0;
      // Four floats of 4 bytes precede the colour, hence offset 16.
      std::memcpy(&colour, m_Draws[i].vertices.data() + 16, 4);  // after x, y, z, rhw
      // The fill keeps the owner's red, green and blue and replaces the alpha: slot 2 is drawn as
      // 0x5F1E2124.
      EXPECT_EQ(colour, (players[c.filled[i]].dwDisplayColor & 0x00FFFFFFu) | 0x5F000000u) << i;
    }
  }
}

TEST(CellMarkGrid, PlacementMarksOffClearBitZeroAndTheStateWordOnChangesNothing) {
  const std::vector<BYTE> start = {0xFF, 0x01, 0x02, 0x00, 0x81, 0x7E};
  struct SCase {
    const char* what;
    bool on;
    std::vector<BYTE> cells;
    DWORD state1;
  };
  const SCase cases[] = {
      {"on", true, start, 7},
      {"off", false, {0xFE, 0x00, 0x02, 0x00, 0x80, 0x7E}, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    SCellMarkGrid grid;
    grid.width = 3;
    grid.height = 2;
    grid.cells = start;
    grid.adwState[0] = 5;
    grid.adwState[1] = 7;
    SetPlacementMarks(&grid, c.on);
    EXPECT_EQ(grid.cells, c.cells);
    EXPECT_EQ(grid.adwState[0], 5u);
    EXPECT_EQ(grid.adwState[1], c.state1);
  }
  SetPlacementMarks(nullptr, false);  // no grid: nothing to clear
}

TEST(CellMarkGrid, AClearStopsAtTheGridsSizeAndAtTheBytesItHolds) {
  SCellMarkGrid grid;
  grid.width = 2;
  grid.height = 2;
  grid.cells = {0x03, 0x03, 0x03, 0x03, 0x03};  // one byte past the grid
  // The mask names the bits to clear: 0x03 without 0x02 leaves 0x01. Width times height is 4, so
  // the fifth byte keeps 0x03.
  ClearCellMarks(&grid, 0x02);
  EXPECT_EQ(grid.cells, (std::vector<BYTE>{0x01, 0x01, 0x01, 0x01, 0x03}));
  grid.cells = {0x03, 0x03};  // fewer bytes than cells
  ClearCellMarks(&grid, 0x01);
  EXPECT_EQ(grid.cells, (std::vector<BYTE>{0x02, 0x02}));
  // A negative width makes the cell count negative and nothing is cleared; with mask 0xFF any byte
  // touched would turn to 0.
  grid.width = -4;
  ClearCellMarks(&grid, 0xFF);
  EXPECT_EQ(grid.cells, (std::vector<BYTE>{0x02, 0x02}));
  // Over the bytes of a grid kept elsewhere: those are cleared, within the
  // size, and the grid's own are left alone.
  std::vector<BYTE> shared = {0x03, 0x81, 0x01, 0x07};
  grid.width = 3;
  grid.height = 1;
  // The grid only points at these bytes and does not own them. Three cells are in range, so the
  // fourth byte keeps 0x07.
  grid.pShared = &shared;
  ClearCellMarks(&grid, 0x01);
  EXPECT_EQ(shared, (std::vector<BYTE>{0x02, 0x80, 0x00, 0x07}));
  EXPECT_EQ(grid.cells, (std::vector<BYTE>{0x02, 0x02}));
}

TEST_F(WorldRendererMarksTest, ThePlacementOverlayWorksOnTheGridTheRendererHolds) {
  MakeRenderer();
  SCellMarkGrid grid;
  grid.width = grid.height = 1;
  grid.cells = {0x05};
  grid.adwState[1] = 9;
  m_pRenderer->SetPlacementMarks(false);  // no grid yet
  m_pRenderer->SetCellMarkGrid(&grid);
  m_pRenderer->SetPlacementMarks(true);
  EXPECT_EQ(grid.cells[0], 0x05);
  m_pRenderer->SetPlacementMarks(false);
  EXPECT_EQ(grid.cells[0], 0x04);
  EXPECT_EQ(grid.adwState[1], 0u);
  // The renderer works on this very grid, which ends with the test body, while the renderer lives
  // until TearDown; the pointer is therefore withdrawn here.
  m_pRenderer->SetCellMarkGrid(nullptr);
}

// ---------------------------------------------------------------- entity inputs

TEST_F(WorldRendererMarksTest, TheEntityPassesGetTheObjectsLightSetsAndTheWindOfTheEnvironment) {
  MakeRenderer();
  MapEnvironmentEntry env;
  env.Light2 = {{0.4f, 0.4f, 0.4f, 0.2f}, {0.6f, 0.5f, 0.4f, 0.3f}, {0.1f, 0.2f, 0.3f, 0.4f}, {1.0f, 0.0f, 0.0f}};
  env.Material = {{0.9f, 0.8f, 0.7f, 0.5f}, {0.3f, 0.2f, 0.1f, 0.5f}, {0.05f, 0.06f, 0.07f, 0.5f}, {}, 8.0f};
  env.afGroupSet[0] = 0.25f;
  // The two set values arrive as the wind's direction and phase. In each group the first value
  // becomes a bone's bias phase and the fifth its amplitude, so group 3 gives 4 + 3 = 7.
  env.afGroupSet[1] = 2.0f;
  for (int i = 0; i < 4; ++i) env.aGroups[i] = SEnvGroup{{0.1f * i, 1.0f, 2.0f, 3.0f, 4.0f + i}, 500u + i};
  m_pRenderer->SetEnvironment(&env);
  DrawFrame();
  // This is a reference to the live frame data, so the checks after each later DrawFrame read that
  // frame's values.
  const SEntityFrame& frame = m_pRenderer->GetEntities()->Frame();
  ASSERT_EQ(frame.lightSetA, m_pRenderer->GetObjectLightSet(0));
  ASSERT_EQ(frame.lightSetB, m_pRenderer->GetObjectLightSet(1));
  EXPECT_EQ(frame.lightSetValue, 8.0f);
  EXPECT_NE(frame.lights, nullptr);
  // Set A: the material's ambient, diffuse and specular as colours A, B and
  // C, the colour factor 1, then the entity light (Light2).
  const float expectedA[kEntityObjectLightSetFloats] = {0.3f, 0.2f, 0.1f, 0.9f, 0.8f, 0.7f, 0.05f, 0.06f,
                                                          0.07f, 1.0f, 0.4f, 0.4f, 0.4f, 0.6f, 0.5f, 0.4f,
                                                          0.1f, 0.2f, 0.3f, 1.0f, 0.0f, 0.0f};
  for (int i = 0; i < kEntityObjectLightSetFloats; ++i) EXPECT_FLOAT_EQ(frame.lightSetA[i], expectedA[i]) << i;
  // The wind's wave set, without a blend while the keys are missing.
  ASSERT_EQ(frame.wind, &m_pRenderer->GetWind());
  EXPECT_EQ(frame.windBlend, nullptr);
  EXPECT_EQ(frame.wind->direction, 0.25f);
  EXPECT_EQ(frame.wind->phase, 2.0f);
  EXPECT_FLOAT_EQ(frame.wind->bones[2].biasPhase, 0.2f);
  EXPECT_EQ(frame.wind->bones[3].amplitude, 7.0f);
  EXPECT_EQ(frame.wind->bones[1].periodMs, 501u);
  // Both keys: their blend.
  SEnvGroupSetKey from{1000, 0.5f, 1.0f, {}};
  SEnvGroupSetKey to{1000, 0.75f, 3.0f, {}};
  to.aGroups[0].afValues[4] = 9.0f;
  // The environment is changed in place without a second SetEnvironment; the renderer reads it
  // through its pointer while drawing, so it and both keys must outlive the draw.
  env.pGroupSetFrom = &from;
  env.pGroupSetTo = &to;
  env.fGroupSetFactor = 0.4f;
  DrawFrame();
  ASSERT_EQ(frame.windBlend, &m_pRenderer->GetWindBlend());
  // The two keys are passed on side by side with the factor as weight, not mixed beforehand: a
  // comes from the first key, b from the second.
  EXPECT_EQ(frame.windBlend->weight, 0.4f);
  EXPECT_EQ(frame.windBlend->a->direction, 0.5f);
  EXPECT_EQ(frame.windBlend->b->phase, 3.0f);
  EXPECT_EQ(frame.windBlend->b->bones[0].amplitude, 9.0f);
  // No environment: no wind.
  m_pRenderer->SetEnvironment(nullptr);
  DrawFrame();
  EXPECT_EQ(frame.wind, nullptr);
  EXPECT_EQ(frame.windBlend, nullptr);
}

TEST_F(WorldRendererMarksTest, TheShadowMapIsBoundFromLevelTwoAndTheFogOfWarOnceItHasATexture) {
  struct SCase {
    const char* level;
    bool shadow;
  };
  for (const SCase& c : {SCase{"1", false}, SCase{"2", true}, SCase{"4", true}}) {
    SCOPED_TRACE(c.level);
    // The level is set before the renderer is made, so it already holds while the resources load.
    Set("gfx_ShadowLevel", c.level);
    MakeRenderer();
    CMap map(16, 16, nullptr);
    m_pRenderer->SetMap(&map);
    DrawFrame({0.0f, 0.0f, 16.0f, 16.0f});
    const SEntityFrame& frame = m_pRenderer->GetEntities()->Frame();
    ASSERT_EQ(frame.shadowMap != nullptr, c.shadow);
    if (frame.shadowMap != nullptr) {
      EXPECT_EQ(frame.shadowMap->pTexture, m_pRenderer->GetShadowMap()->GetTexture());
      // The matrices are compared byte for byte, so the binding has to carry an exact copy, not a
      // recomputed one.
      EXPECT_EQ(std::memcmp(&frame.shadowMap->Matrix, &m_pRenderer->GetShadowMap()->GetTextureMatrix(),
                            sizeof(D3DMATRIX)),
                0);
    }
    CFogOfWarTexture& fog = m_pRenderer->GetTerrain()->GetFogOfWar();
    // Either state of the fog texture is accepted; the binding has to agree with it.
    if (fog.GetBoundTexture() != nullptr) {
      ASSERT_NE(frame.fogBinding, nullptr);
      EXPECT_EQ(frame.fogBinding->pTexture, fog.GetBoundTexture()->PeekD3DTexture());
      EXPECT_EQ(std::memcmp(&frame.fogBinding->Matrix, &fog.GetTextureMatrix(), sizeof(D3DMATRIX)), 0);
    } else {
      EXPECT_EQ(frame.fogBinding, nullptr);
    }
    // Each level gets a fresh device and renderer. The renderer goes before the device it uses,
    // and the pointers are nulled so that TearDown does not delete them again.
    delete m_pRenderer;
    m_pRenderer = nullptr;
    m_pDevice->Shutdown();
    delete m_pDevice;
    m_pDevice = nullptr;
  }
}
