// The lit structures' and footprint objects' passes on the recording
// device: the ground's light block lent to the object, the frame's decals
// projected onto the structures, the fog-of-war pass under the stencil
// marks, the footprint objects' own level fog and their white flash.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/device/W3DebugShape.h"
#include "engine/objects/tests/GobjSamples.h"
#include "engine/world/EntityRenderer.h"
#include "engine/world/FogOfWarTexture.h"
#include "engine/world/FogShader.h"
#include "engine/world/GroundDecalRenderer.h"
#include "engine/world/LitStructureGrid.h"
#include "engine/world/ModelPickSpheres.h"
#include "engine/world/W3Config.h"
#include "engine/world/tests/DrawnVisual.h"
#include "engine/world/tests/WorldRendererFixture.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"
#include "world/math/FastMath.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"
#include "world/visual/W3Entity.h"

namespace {

// Counts the draws of one object and lets a test look at the object and
// the device at each draw.
class CDrawWatch : public IW3DrawObserver {
 public:
  void OnNodeMatrix(int, const SW3NodeTrack&, D3DXMATRIX*, LONG) override {}
  bool OnMesh(LONG, const CW3Mesh&) override { return true; }
  void OnMeshDone(LONG, const CW3Mesh&) override {}
  void OnBegin(CW3Object*) override {}
  void OnFrame(LONG) override {}
  void OnWorldMatrix(const D3DMATRIX&) override {
    // A draw is counted when the world matrix is reported, and the count goes up before the
    // callback runs, so atDraw already sees the current draw included. State that exists only
    // during a draw, such as a lent block or a temporary pass, can be read only from this
    // callback.
    ++draws;
    if (atDraw) atDraw();
  }
  int draws = 0;
  std::function<void()> atDraw;
};

// A visual entity with a model of its own, tied to a live entity of the
// table (or to none).
struct SStructure {
  // Wires the parts to each other: the object reports to watch, and the visual draws through
  // instance, which points at object. Kind 2 is the id the visual keeps unless Add replaces it
  // with a spawned entity's.
  SStructure(CW3Device* device, WORD flags) {
    std::vector<SW3Animation> animations(1);
    animations[0].iFrameCount = 2;
    EXPECT_EQ(
        object.InitFromModel(device, nullptr, "structure", gobj_samples::SampleModel(), animations, false, 0, nullptr),
        XXX_OK);
    object.SetObserver(&watch);
    visual.m_Id.kind = 2;
    visual.m_Flags = flags;
    SW3EntityView& view = GiveDrawnView(visual, instance);
    D3DXMatrixIdentity(&visual.m_World);
  }
  CW3Object object;
  // Points into the same struct, so an SStructure must stay at one address; the fixture therefore
  // holds each one through a unique_ptr and a growing vector moves only the pointers.
  CW3ObjectInstance instance{&object, 0};
  CDrawWatch watch;
  CW3Entity visual;
};

// Shared set-up: the renderer's frame borrows the shader, the decal renderer and the two light
// arrays, while the fixture owns them. Tests change single fields of the frame or the draw list
// and call one pass directly, so each pass is seen alone.
class LitStructurePassesTest : public WorldRendererFixture {
 protected:
  void SetUp() override {
    WorldRendererFixture::SetUp();
    InitFastMathTables();
    InitDistanceTable();
    LoadTestSyncTable();
    OpenDisplay();
    // The device has to exist before the shader and the decal renderer are initialised on it, and
    // both must be ready before the frame is given their pointers.
    ASSERT_EQ(Create(), XXX_OK);
    m_pWorld = std::make_unique<CTestWorld>();
    m_pShader = std::make_unique<CFogShader>();
    ASSERT_EQ(m_pShader->Init(m_pDevice), XXX_OK);
    m_pDecals = std::make_unique<CGroundDecalRenderer>();
    ASSERT_EQ(m_pDecals->Init(m_pDevice), XXX_OK);
    SEntityFrame& frame = m_Renderer.Frame();
    frame.device = m_pDevice;
    frame.decals = m_pDecals.get();
    frame.fogShader = m_pShader.get();
    m_Renderer.SetDrawList(&m_List);
    // The two arrays differ at every vertex, so a result names its vertex: light minus shadow is
    // 1000 + i. At column 3, row 4, i is 43, the light is 1086, the shadow 43 and the difference
    // 1043. A wrong row, a wrong column or a forgotten shadow gives another number.
    for (LONG i = 0; i < kSide * kSide; ++i) {
      m_Light[i] = 1000.0f + 2.0f * static_cast<float>(i);
      m_Shadow[i] = static_cast<float>(i);
    }
    frame.terrainLight = m_Light;
    frame.terrainShadow = m_Shadow;
    frame.vertexWidth = kSide;
    frame.vertexHeight = kSide;
  }
  void TearDown() override {
    // The entities outlive the structures by a few lines and still point at their visuals, and
    // perhaps at a test's local shelter data. Both pointers are cleared first, so that destroying
    // the world later cannot follow them.
    for (SEntity* e : m_Spawned) e->pVisual = nullptr, e->apData[ED_ONSHELTER] = nullptr;
    // The draw list holds plain pointers into m_Structures and is emptied before their owners go.
    // Everything made on the device is then released before the base fixture's TearDown.
    m_List.clear();
    m_Structures.clear();
    m_pLevelFog.reset();
    m_pDecals.reset();
    m_pShader.reset();
    m_pWorld.reset();
    ResetPlayerRecords();
    WorldRendererFixture::TearDown();
  }
  // A structure at world (x, z) turned by yaw degrees; valid ties it to an
  // entity of the table.
  SStructure* Add(WORD flags, float x, float z, float yaw = 0.0f, bool valid = true) {
    m_Structures.push_back(std::make_unique<SStructure>(m_pDevice, flags));
    SStructure* s = m_Structures.back().get();
    s->visual.m_Centre = Vec3{x, 0.0f, z};
    s->visual.m_fYaw = yaw;
    s->visual.m_fRadius = 1.0f;
    if (valid) {
      // The table cell has nothing to do with the drawn place: it moves on by 3 columns for each
      // entity already spawned (10, 13, 16 and so on), so several structures at one world position
      // still get cells of their own.
      SEntity* e = m_pWorld->Spawn(TT_TREE, 1, static_cast<SHORT>(10 + 3 * m_Spawned.size()), 10);
      EXPECT_NE(e, nullptr);
      if (e != nullptr) {
        e->pVisual = &s->visual;
        // Taking over the entity's id is what ties the visual to the table, with pVisual as the
        // link back. When valid is false neither is set, and the visual keeps the constructor's
        // id.
        s->visual.m_Id = e->Id;
        m_Spawned.push_back(e);
      }
    }
    m_List.push_back(&s->visual);
    return s;
  }
  DWORD State(D3DRENDERSTATETYPE state) {
    // Starts at 0 so that the answer is defined even if the call writes nothing; the call's own
    // result is not looked at.
    DWORD value = 0;
    m_pDevice->GetRenderStateCached(state, &value);
    return value;
  }
  // Queues a decal at (x, z) with the blends and the bases-only switch.
  void Queue(float x, float z, bool basesOnly, D3DCOLOR colour = 0x80FF0000u) {
    m_pDevice->SetRenderStateCached(D3DRS_SRCBLEND, 5);
    m_pDevice->SetRenderStateCached(D3DRS_DESTBLEND, 2);
    m_pDevice->SetRenderStateCached(D3DRS_BLENDOP, 1);
    m_pDecals->SetBasesOnly(basesOnly);
    ASSERT_EQ(m_pDecals->DrawDecal(x, 0.0f, z, 2.0f, 2.0f, 0, colour, 0.0f, nullptr), XXX_OK);
    m_pDecals->SetBasesOnly(false);
  }
  void MakeLevelFog() {
    m_pLevelFog = std::make_unique<CFogOfWarTexture>();
    ASSERT_EQ(m_pLevelFog->Init(m_pDevice, 1), XXX_OK);
    m_Renderer.Frame().levelFog = m_pLevelFog.get();
  }
  // Gives the structure's entity a level of its own.
  void GiveLevel(SStructure* s, CMap* level, SOnShelterData* shelter) {
    *shelter = SOnShelterData{level, nullptr, EntityId{}, EntityId{}};
    // The data is borrowed: shelter and level belong to the calling test and must live through the
    // draws. The structure needs a table entity, so it must come from Add with valid left true.
    SEntity* e = s->visual.GetServerEntity();
    ASSERT_NE(e, nullptr);
    e->apData[ED_ONSHELTER] = shelter;
  }

  static constexpr LONG kSide = 10;
  float m_Light[kSide * kSide] = {};
  float m_Shadow[kSide * kSide] = {};
  // Keeps plain pointers to the shader, decals, level fog and draw list declared below, so a test
  // that puts a local object into it has to take it out again before returning.
  CEntityRenderer m_Renderer;
  std::unique_ptr<CTestWorld> m_pWorld;
  std::unique_ptr<CFogShader> m_pShader;
  std::unique_ptr<CGroundDecalRenderer> m_pDecals;
  std::unique_ptr<CFogOfWarTexture> m_pLevelFog;
  std::vector<CW3Entity*> m_List;
  std::vector<std::unique_ptr<SStructure>> m_Structures;
  std::vector<SEntity*> m_Spawned;
};

}  // namespace

// Draws one structure per row and compares the whole 8 x 8 block it holds during the draw with the
// difference of the light and shadow arrays.
TEST_F(LitStructurePassesTest, TheStructureIsLitByTheBlockOfGroundLightUnderItAndZeroBeyondTheGrid) {
  struct SRow {
    const char* name;
    float x, z, yaw;
    SW3LightGrid grid;
    POINT corner;
  };
  // World z runs against the grid's rows, so z -4 is row 4. The corners fit an offset that turns
  // with the yaw and half the size rounded down: with width 3 and offset 1, half a turn gives
  // column 3 - 1 - 1 = 1, and a quarter turn gives row 4 - 1 - 1 = 2.
  const SRow rows[] = {
      {"unturned", 3.0f, -4.0f, 0.0f, {1, 1, 0.0f, 0.0f}, {3, 4}},
      {"a quarter turn with offsets", 3.0f, -4.0f, 90.0f, {3, 1, 1.0f, 0.0f}, {3, 2}},
      {"half a turn", 3.0f, -4.0f, 180.0f, {3, 1, 1.0f, 0.0f}, {1, 4}},
      {"a negative quarter turn", 3.0f, -4.0f, -90.0f, {3, 1, 1.0f, 0.0f}, {3, 4}},
      {"before the first vertex", 0.0f, 0.0f, 0.0f, {3, 3, 0.0f, 0.0f}, {-1, -1}},
      {"at the last columns", 8.0f, -1.0f, 0.0f, {1, 1, 0.0f, 0.0f}, {8, 1}},
  };
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Only the draw list starts anew. The earlier rows' structures stay alive in m_Structures,
    // because their entities still point at them.
    m_List.clear();
    SStructure* s = Add(kW3DrawLitStructure, row.x, row.z, row.yaw);
    s->object.SetLightGrid(row.grid);
    float seen[64] = {};
    // A value that no row uses as its yaw, so a rotation that was never set cannot pass as a
    // correct one.
    float rotation = -1.0f;
    bool lent = false;
    // The block is copied out here because the pointer is good only during the draw; after the
    // pass the object gives null again.
    s->watch.atDraw = [&] {
      lent = s->object.GetLightBlock() != nullptr;
      if (lent) std::copy(s->object.GetLightBlock(), s->object.GetLightBlock() + 64, seen);
      rotation = s->object.GetLightBlockRotation();
    };
    m_Renderer.DrawLitStructures(0, 0);
    ASSERT_EQ(s->watch.draws, 1);
    ASSERT_TRUE(lent);
    EXPECT_FLOAT_EQ(rotation, row.yaw);
    for (LONG r = 0; r < 8; ++r) {
      for (LONG c = 0; c < 8; ++c) {
        const LONG gx = row.corner.x + c, gy = row.corner.y + r;
        // The block may hang over any edge. With corner (-1, -1) its first row and column are
        // outside and must be 0; with corner (8, 1) only columns 8 and 9 are inside, so six of the
        // eight columns are 0.
        const bool inside = gx >= 0 && gy >= 0 && gx < kSide && gy < kSide;
        const float expected = inside ? 1000.0f + static_cast<float>(gy * kSide + gx) : 0.0f;
        EXPECT_FLOAT_EQ(seen[r * 8 + c], expected) << r << ", " << c;
      }
    }
    // The block is the pass's: the object no longer holds it.
    EXPECT_EQ(s->object.GetLightBlock(), nullptr);
  }
}

// Each structure lacks one of the two conditions: the first has a table entity but no light grid,
// the second has a grid but no entity.
TEST_F(LitStructurePassesTest, OnlyAValidEntityWhoseObjectHasALightGridGetsABlock) {
  SStructure* gridless = Add(kW3DrawLitStructure, 3.0f, -4.0f);
  SStructure* remembered = Add(kW3DrawLitStructure, 3.0f, -4.0f, 0.0f, false);
  remembered->object.SetLightGrid({1, 1, 0.0f, 0.0f});
  int lent = 0;
  gridless->watch.atDraw = [&] { lent += gridless->object.GetLightBlock() != nullptr; };
  remembered->watch.atDraw = [&] { lent += remembered->object.GetLightBlock() != nullptr; };
  m_Renderer.DrawLitStructures(0, 0);
  // The draw counts are checked as well because a structure that was not drawn would also leave
  // lent at 0.
  EXPECT_EQ(gridless->watch.draws, 1);
  EXPECT_EQ(remembered->watch.draws, 1);
  EXPECT_EQ(lent, 0);
}

TEST_F(LitStructurePassesTest, QueuedDecalsOverTheStructureAreProjectedOntoItWithTheirBlends) {
  SStructure* s = Add(kW3DrawLitStructure, 3.0f, -4.0f);
  m_pDecals->SetDeferring(true);
  // Decals are placed with positive z down the rows, while the structure's world z is negative, so
  // (3.5, 4.5) lies beside the structure at (3, -4). Of the three queued decals this is the only
  // one that should reach it.
  Queue(3.5f, 4.5f, false, 0x80FF0000u);
  Queue(4.0f, 5.0f, true);     // for the bases only
  Queue(20.0f, 20.0f, false);  // far from the structure
  ASSERT_EQ(m_pDecals->GetQueue().size(), 3u);
  // Sets the device to blends other than the queued decal's. The values seen at the draw must then
  // come from what was stored with the decal, not from the device's state when the pass begins.
  m_pDevice->SetRenderStateCached(D3DRS_SRCBLEND, 2);
  m_pDevice->SetRenderStateCached(D3DRS_DESTBLEND, 2);
  m_pDevice->SetRenderStateCached(D3DRS_BLENDOP, 3);
  CW3MaterialPass* third = m_pShader->GetThirdPass();
  ASSERT_NE(third, nullptr);
  DWORD blends[3] = {};
  std::size_t passes = 0;
  D3DCOLOR colour = 0;
  s->watch.atDraw = [&] {
    blends[0] = third->GetMaterial().m_dwSourceBlend;
    blends[1] = third->GetMaterial().m_dwDestBlend;
    blends[2] = third->GetMaterial().m_dwBlendOp;
    passes = s->object.GetMaterialPassCount();
    colour = third->GetColour();
  };
  m_Renderer.DrawLitStructures(0, 1);
  EXPECT_EQ(s->watch.draws, 1);
  // The key's blends, each one less.
  EXPECT_EQ(blends[0], 4u);
  EXPECT_EQ(blends[1], 1u);
  EXPECT_EQ(blends[2], 0u);
  // The decal's pass is attached to the object for the draw alone: one pass during it, none
  // afterwards. A pass left behind would be drawn again by whatever draws the object next.
  EXPECT_EQ(passes, 1u);
  EXPECT_EQ(colour, 0x80FF0000u);
  EXPECT_EQ(s->object.GetMaterialPassCount(), 0u);
  EXPECT_EQ(State(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
  EXPECT_EQ(State(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
  EXPECT_EQ(State(D3DRS_BLENDOP), static_cast<DWORD>(D3DBLENDOP_ADD));
  // The projected pass does not count the structures.
  EXPECT_EQ(m_Renderer.GetEntityCount(), 0u);
}

TEST_F(LitStructurePassesTest, AStructureOnAClearRegisteredBaseGetsNoProjectedDecals) {
  SStructure* s = Add(kW3DrawLitStructure, 3.0f, -4.0f);
  m_pDecals->SetDeferring(true);
  Queue(3.5f, 4.5f, false);
  CMap own(2, 2, nullptr);
  // One mark for each corner of the 2 x 2 map, 3 x 3 = 9. The base refers to this array instead of
  // copying it, which is why setting marks[0] later changes the next pass.
  BYTE marks[9] = {};
  SDecalBuildingBase base;
  base.map = &own;
  base.linkWidth = 6;   // covers cells 3..4
  base.linkHeight = 8;  // covers cells 4..5
  base.marks = marks;
  m_pDecals->AddBase(&base);
  ASSERT_TRUE(m_pDecals->IsCellOnClearBase(3, 4));
  m_Renderer.DrawLitStructures(0, 1);
  EXPECT_EQ(s->watch.draws, 0);
  // A marked corner makes the cell no clear base: the decal comes back.
  marks[0] = 1;
  m_Renderer.DrawLitStructures(0, 1);
  EXPECT_EQ(s->watch.draws, 1);
}

TEST_F(LitStructurePassesTest, TheFogPassBlendsWithTheDestinationUnderTheUnmarkedStencil) {
  SStructure* s = Add(kW3DrawLitStructure, 3.0f, -4.0f);
  s->object.SetFullLight(true);
  CW3MaterialPass* second = m_pShader->GetSecondPass();
  CW3MaterialPass* first = m_pShader->GetPass(0);
  ASSERT_NE(second, nullptr);
  // Neither the fog colour nor the mask detail changes the pass's blends.
  for (const char* detail : {"1", "2"}) {
    // A fog colour other than zero adds a second draw, which carries the colour in the first pass;
    // the fog draw itself comes first and must be the same in all four combinations.
    for (const D3DCOLOR fogColour : {0x00000000u, 0x00405060u}) {
      SCOPED_TRACE(std::string(detail) + " " + std::to_string(fogColour));
      g_W3Config.SetText(kW3cFogShaderDetail, detail);
      m_Renderer.Frame().fogColour = fogColour;
      // Puts blends in place that the fog pass does not use, so the 8, 0, 0 found at the draw must
      // have been set by this very call and not left by the previous round.
      second->SetBlend(1, 1, 1);
      s->watch.draws = 0;
      struct SAtDraw {
        DWORD blend[3];
        DWORD stencil[8];
        CW3MaterialPass* pass;
        D3DCOLOR firstColour;
      };
      std::vector<SAtDraw> draws;
      s->watch.atDraw = [&] {
        SAtDraw d{};
        d.blend[0] = second->GetMaterial().m_dwSourceBlend;
        d.blend[1] = second->GetMaterial().m_dwDestBlend;
        d.blend[2] = second->GetMaterial().m_dwBlendOp;
        const D3DRENDERSTATETYPE states[8] = {D3DRS_STENCILENABLE,    D3DRS_STENCILREF,  D3DRS_STENCILMASK,
                                              D3DRS_STENCILWRITEMASK, D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL,
                                              D3DRS_STENCILPASS,      D3DRS_STENCILFUNC};
        for (int i = 0; i < 8; ++i) d.stencil[i] = State(states[i]);
        d.firstColour = first->GetColour();
        draws.push_back(d);
      };
      m_Renderer.DrawLitStructures(1, 0);
      ASSERT_EQ(draws.size(), fogColour != 0 ? 2u : 1u);
      // Material blends are one less than the Direct3D constants, as with the projected decals: 8,
      // 0, 0 stand for D3DBLEND_DESTCOLOR, D3DBLEND_ZERO and D3DBLENDOP_ADD. The pass thus
      // multiplies what is already on the screen.
      EXPECT_EQ(draws[0].blend[0], 8u);
      EXPECT_EQ(draws[0].blend[1], 0u);
      EXPECT_EQ(draws[0].blend[2], 0u);
      for (const SAtDraw& d : draws) {
        // Reference 1 under mask 1 with NOTEQUAL lets a pixel through only where the lowest
        // stencil bit is clear: a stencil of 64 passes (0 against 1), one of 65 does not. The
        // write mask of 0 leaves the marks as they are for later draws.
        const DWORD expected[8] = {TRUE,           1, 1, 0, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP,
                                   D3DCMP_NOTEQUAL};
        for (int i = 0; i < 8; ++i) EXPECT_EQ(d.stencil[i], expected[i]) << i;
      }
      if (fogColour != 0) EXPECT_EQ(draws[1].firstColour, fogColour);
      EXPECT_EQ(State(D3DRS_STENCILENABLE), static_cast<DWORD>(FALSE));
      EXPECT_EQ(State(D3DRS_SRCBLEND), 5u);
      EXPECT_EQ(State(D3DRS_DESTBLEND), 6u);
      EXPECT_EQ(State(D3DRS_BLENDOP), 1u);
    }
  }
}

TEST_F(LitStructurePassesTest, WhichDrawTheStagesAndTheMapFlagGive) {
  struct SRow {
    const char* name;
    bool fullLight;
    DWORD mapFlags;
    int stage;
    int draws;
  };
  // The fog stage needs full light and a map without flag 2; if either fails, nothing is drawn.
  // The plain stage draws in every combination here.
  const SRow rows[] = {
      {"fog pass", true, 0, 1, 1},
      {"plain pass of a full-light structure", true, 0, 0, 1},
      {"no fog pass without full light", false, 0, 1, 0},
      {"plain pass without full light", false, 0, 0, 1},
      {"no fog pass under the map flag", true, 2, 1, 0},
      {"plain pass under the map flag", true, 2, 0, 1},
  };
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.name);
    m_List.clear();
    SStructure* s = Add(kW3DrawLitStructure, 3.0f, -4.0f);
    s->object.SetFullLight(row.fullLight);
    m_Renderer.Frame().mapFlags = row.mapFlags;
    m_Renderer.DrawLitStructures(row.stage, 0);
    EXPECT_EQ(s->watch.draws, row.draws);
  }
}

// The fog of war darkens a structure once: a full-light lit structure (or
// a footprint object with a level of its own) is drawn plainly without it,
// and its fog pass then lies over it alone (its own materials, which would
// take the pass's record, are not drawn again); the others take the
// terrain's fog in their plain draw.
TEST_F(LitStructurePassesTest, TheFogOfWarDarkensAStructureOnce) {
  MakeLevelFog();
  // Used only for its address, to tell whether the object is bound to the terrain's fog at the
  // draw.
  SW3MapProvider terrainFog;
  m_Renderer.Frame().fogBinding = &terrainFog;
  CMap level(8, 6, nullptr);
  SOnShelterData shelter{};
  struct SRow {
    const char* name;
    WORD flags;
    bool fullLight;
    bool withLevel;
    int stage;  // the lit pass's stage, or the footprint pass's mask
    int draws;
    bool terrainBinding;  // at the draw
    bool overlay;
  };
  // Full light alone frees a lit structure from the terrain's fog, but not a footprint object: the
  // last row has full light and no level, and still takes the terrain's binding.
  const SRow rows[] = {
      {"lit, full light, plain", kW3DrawLitStructure, true, false, 0, 1, false, false},
      {"lit, full light, fog pass", kW3DrawLitStructure, true, false, 1, 1, false, true},
      {"lit, plain", kW3DrawLitStructure, false, false, 0, 1, true, false},
      {"footprint with a level, plain", kW3DrawFootprintObject, true, true, 0, 1, false, false},
      {"footprint with a level, its level's fog", kW3DrawFootprintObject, true, true, 1, 1, false, true},
      {"footprint without a level, plain", kW3DrawFootprintObject, true, false, 0, 1, true, false},
  };
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.name);
    m_List.clear();
    SStructure* s = Add(row.flags, 3.0f, -4.0f);
    s->object.SetFullLight(row.fullLight);
    if (row.withLevel) GiveLevel(s, &level, &shelter);
    std::vector<std::pair<bool, bool>> atDraw;
    s->watch.atDraw = [&] {
      atDraw.emplace_back(s->object.GetFogMapProvider() == &terrainFog, s->object.IsExtraPassesOnly());
    };
    if (row.flags == kW3DrawLitStructure) {
      m_Renderer.DrawLitStructures(row.stage, 0);
    } else {
      m_Renderer.DrawFootprintObjects(row.stage);
    }
    ASSERT_EQ(atDraw.size(), static_cast<std::size_t>(row.draws));
    EXPECT_EQ(atDraw[0].first, row.terrainBinding);
    EXPECT_EQ(atDraw[0].second, row.overlay);
    EXPECT_FALSE(s->object.IsExtraPassesOnly()) << "switched off after the pass";
    // The level and shelter are reused by the next row and end with this test, while the entity
    // lives on until TearDown, so the link is cut here.
    if (row.withLevel) s->visual.GetServerEntity()->apData[ED_ONSHELTER] = nullptr;
  }
}

// Under shading the plain draw always passes the stencil test, replaces bit 64 alone and writes no
// colour. Bit 1, which the fog pass tests, is outside the write mask and keeps its value.
TEST_F(LitStructurePassesTest, ThePlainDrawUnderTheShadingFlagOnlyMarksTheStencil) {
  SStructure* s = Add(kW3DrawLitStructure, 3.0f, -4.0f);
  m_Renderer.SetShading(true);
  DWORD atDraw[5] = {};
  s->watch.atDraw = [&] {
    atDraw[0] = State(D3DRS_STENCILREF);
    atDraw[1] = State(D3DRS_STENCILWRITEMASK);
    atDraw[2] = State(D3DRS_STENCILPASS);
    atDraw[3] = State(D3DRS_STENCILFUNC);
    atDraw[4] = State(D3DRS_COLORWRITEENABLE);
  };
  m_Renderer.DrawLitStructures(0, 0);
  ASSERT_EQ(s->watch.draws, 1);
  EXPECT_EQ(atDraw[0], 64u);
  EXPECT_EQ(atDraw[1], 64u);
  EXPECT_EQ(atDraw[2], static_cast<DWORD>(D3DSTENCILOP_REPLACE));
  EXPECT_EQ(atDraw[3], static_cast<DWORD>(D3DCMP_ALWAYS));
  EXPECT_EQ(atDraw[4], 0u);
  EXPECT_EQ(State(D3DRS_STENCILENABLE), static_cast<DWORD>(FALSE));
  // 15 is all four channels, 1 + 2 + 4 + 8. Were it left at 0, whatever is drawn next would not
  // appear.
  EXPECT_EQ(State(D3DRS_COLORWRITEENABLE), 15u);
}

TEST_F(LitStructurePassesTest, WithoutTheFogShaderTheProjectedPassesDrawNothingAndCountNothing) {
  SStructure* lit = Add(kW3DrawLitStructure, 3.0f, -4.0f);
  SStructure* footprint = Add(kW3DrawFootprintObject, 5.0f, -5.0f);
  m_pDecals->SetDeferring(true);
  Queue(3.5f, 4.5f, false);
  // Only the frame's pointer is dropped; the fixture still owns the shader.
  m_Renderer.Frame().fogShader = nullptr;
  m_Renderer.DrawLitStructures(0, 1);
  m_Renderer.DrawFootprintObjects(1);
  EXPECT_EQ(lit->watch.draws, 0);
  EXPECT_EQ(footprint->watch.draws, 0);
  EXPECT_EQ(m_Renderer.GetEntityCount(), 0u);
  // The plain passes still draw, and the footprint object counts.
  m_Renderer.DrawLitStructures(0, 0);
  m_Renderer.DrawFootprintObjects(0);
  EXPECT_EQ(lit->watch.draws, 1);
  EXPECT_EQ(footprint->watch.draws, 1);
  // The count is 1 after two plain draws, because the lit structure's pass adds nothing to it.
  EXPECT_EQ(m_Renderer.GetEntityCount(), 1u);
}

TEST_F(LitStructurePassesTest, AFootprintObjectsLevelFillsItsOwnFogAndIsDrawnWithIt) {
  MakeLevelFog();
  SStructure* s = Add(kW3DrawFootprintObject, 5.0f, -5.0f);
  s->object.SetFullLight(true);
  CMap level(8, 6, nullptr);
  SOnShelterData shelter{};
  GiveLevel(s, &level, &shelter);
  m_Renderer.SetFrameFlags(1);
  CW3MaterialPass* second = m_pShader->GetSecondPass();
  second->SetBlend(1, 1, 1);
  DWORD blend[3] = {};
  s->watch.atDraw = [&] {
    blend[0] = second->GetMaterial().m_dwSourceBlend;
    blend[1] = second->GetMaterial().m_dwDestBlend;
    blend[2] = second->GetMaterial().m_dwBlendOp;
  };
  m_Renderer.DrawFootprintObjects(1);
  EXPECT_EQ(m_Renderer.GetLevelFogFrame(), 1u);
  EXPECT_EQ(s->watch.draws, 1);
  EXPECT_EQ(blend[0], 8u);
  EXPECT_EQ(blend[1], 0u);
  EXPECT_EQ(blend[2], 0u);
  EXPECT_EQ(m_Renderer.GetEntityCount(), 1u);
  // The level's rectangle (0, 0, 3, 2) was read into the texture.
  const LONG* rect = m_pLevelFog->GetUpdateRect();
  // The rectangle has to contain the level's but may be larger, hence the inequalities.
  EXPECT_LE(rect[0], 0);
  EXPECT_LE(rect[1], 0);
  EXPECT_GE(rect[2], 3);
  EXPECT_GE(rect[3], 2);
  EXPECT_EQ(State(D3DRS_SRCBLEND), 5u);
  EXPECT_EQ(State(D3DRS_DESTBLEND), 6u);
  EXPECT_EQ(State(D3DRS_BLENDOP), 1u);
  // The level's first cell as the viewer sees it with the fog of war shown,
  // and seen everywhere without it.
  const BYTE shown = m_pLevelFog->GetVisibility()[0];
  EXPECT_EQ(shown, level.GetFogShade(0, 0, 0));
  // If the first cell were already fully visible, the comparison with 255 after switching the fog
  // off would prove nothing.
  ASSERT_NE(shown, 255);
  m_Renderer.SetFrameFlags(0);
  m_Renderer.DrawFootprintObjects(1);
  EXPECT_EQ(m_pLevelFog->GetVisibility()[0], 255);
  EXPECT_EQ(m_Renderer.GetLevelFogFrame(), 2u);

  // Without a level, without full light or with the reduced stages, the
  // level fog is not drawn (the object still counts).
  s->watch.draws = 0;
  shelter.pShelterMap = nullptr;
  m_Renderer.DrawFootprintObjects(1);
  EXPECT_EQ(s->watch.draws, 0);
  EXPECT_EQ(m_Renderer.GetLevelFogFrame(), 2u);
  // The count runs on over the calls: two drawn passes and this undrawn one make 3, while the
  // level fog's own counter stays at 2.
  EXPECT_EQ(m_Renderer.GetEntityCount(), 3u);
  shelter.pShelterMap = &level;
  m_pDevice->m_bReducedStages = 1;
  m_Renderer.DrawFootprintObjects(1);
  // Restored before the next case, so that the missing full light is the only thing that can stop
  // the second draw. The checks below cover both cases together.
  m_pDevice->m_bReducedStages = 0;
  s->object.SetFullLight(false);
  m_Renderer.DrawFootprintObjects(1);
  EXPECT_EQ(s->watch.draws, 0);
  EXPECT_EQ(m_Renderer.GetLevelFogFrame(), 2u);
}

// The object is given neither a level nor full light here, so the draw after the blink starts can
// come only from the flash.
TEST_F(LitStructurePassesTest, AFlashingFootprintObjectIsDrawnAgainInWhiteFogEvenWithoutAFogColour) {
  SStructure* s = Add(kW3DrawFootprintObject, 5.0f, -5.0f);
  m_Renderer.Frame().fogColour = 0;
  struct SAtDraw {
    float bias;
    LONG enabled;
    DWORD fogColour;
    D3DCOLOR firstColour;
  };
  std::vector<SAtDraw> draws;
  s->watch.atDraw = [&] {
    draws.push_back({s->object.GetFog().fBias, s->object.GetFog().iEnabled, State(D3DRS_FOGCOLOR),
                     m_pShader->GetPass(0)->GetColour()});
  };
  // Not flashing and no fog colour: no level, so nothing is drawn.
  m_Renderer.DrawFootprintObjects(1);
  EXPECT_TRUE(draws.empty());
  m_pServer->m_iGameTime = 1000;
  s->visual.m_BlinkStart = 1000;
  s->visual.m_iBlinkCount = 1;
  // At the very start of the blink the strength is 0.6, and the draw must hand exactly this value
  // to the object's fog as its bias.
  ASSERT_FLOAT_EQ(s->visual.GetBlink(), 0.6f);
  m_Renderer.DrawFootprintObjects(1);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_FLOAT_EQ(draws[0].bias, 0.6f);
  EXPECT_EQ(draws[0].enabled, 1);
  EXPECT_EQ(draws[0].fogColour, 0xFFFFFFFFu);
  EXPECT_EQ(draws[0].firstColour, 0x00FFFFFFu);
  // Both calls count the object, the first although it drew nothing.
  EXPECT_EQ(m_Renderer.GetEntityCount(), 2u);
}

namespace {

// The bounding spheres told to the listener.
class CSphereLog : public IEntityDrawListener {
 public:
  void OnEntityPart(EEntityPass, const CW3Entity*, const CW3Object*) override {}
  void OnBoundingSphere(const CW3Entity* entity, const D3DXVECTOR3& centre, float radius, D3DCOLOR colour) override {
    spheres.push_back({entity, centre, radius, colour});
  }
  struct SSphere {
    const CW3Entity* entity;
    D3DXVECTOR3 centre;
    float radius;
    D3DCOLOR colour;
  };
  std::vector<SSphere> spheres;
};

}  // namespace

// The bounding volumes: the spheres a valid entity is picked by, its
// model's in see-through magenta, the fallback sphere of an entity whose
// model gives none in see-through white; nothing for an entity of no
// table slot.
TEST_F(LitStructurePassesTest, BoundingVolumesAreThePickSpheresInTheirColours) {
  CW3DebugShape sphere;
  sphere.Attach(m_pDevice, W3_SHAPE_SPHERE);
  m_Renderer.SetDebugShapes(&sphere, nullptr);
  CSphereLog log;
  m_Renderer.SetListener(&log);
  SStructure* modelled = Add(0, 3.0f, -4.0f);
  SStructure* bare = Add(0, 6.0f, -4.0f);
  // Done after Add, since the constructor has bound the model. The entity stays in the table with
  // no model to give spheres, which is the fallback case.
  bare->instance.pObject = nullptr;
  SStructure* slotless = Add(0, 8.0f, -4.0f, 0.0f, false);
  SEntity* e = modelled->visual.GetServerEntity();
  ASSERT_NE(e, nullptr);
  ASSERT_NE(W3ModelPickSpheres(W3EntityShownModel(e)), nullptr) << "the sample model gives spheres";
  SW3EntitySphere expected[kW3MaxPickSpheres];
  const int count = W3EntityPickSpheres(e, e->pType, expected);
  ASSERT_GT(count, 0);

  m_Renderer.DrawBoundingVolumes(false);
  // The model's spheres plus one fallback sphere for the bare entity; the entity without a slot
  // adds none. The log follows the draw list, so the fallback is last.
  ASSERT_EQ(log.spheres.size(), static_cast<std::size_t>(count) + 1);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(log.spheres[i].entity, &modelled->visual);
    // Compared exactly, because the drawn spheres must be the ones picking uses and not merely
    // close to them.
    EXPECT_EQ(log.spheres[i].centre, expected[i].centre);
    EXPECT_EQ(log.spheres[i].radius, expected[i].radius);
    EXPECT_EQ(log.spheres[i].colour, 0x55FF00FFu);
  }
  EXPECT_EQ(log.spheres.back().entity, &bare->visual);
  EXPECT_EQ(log.spheres.back().colour, 0x55FFFFFFu);
  (void)slotless;
  // The listener and the sphere are locals of this test, while the renderer belongs to the fixture
  // and outlives them.
  m_Renderer.SetListener(nullptr);
  m_Renderer.SetDebugShapes(nullptr, nullptr);
}
