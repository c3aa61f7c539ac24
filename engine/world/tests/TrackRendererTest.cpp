// The ground tracks on the recording backend: the ageing of the records
// over the game time, footprints, water rings and dust puffs against hand
// values, the random table's walk, the debug markers, and the still
// picture of two frames at the same game time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/device/W3Device.h"
#include "engine/device/W3SpriteBatch.h"
#include "engine/device/tests/W3DeviceFixture.h"
#include "engine/world/GroundDecalRenderer.h"
#include "engine/world/TrackRenderer.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/MapGrid.h"
#include "particles/effect/ParticleRandom.h"
#include "platform/d3d9/D3D9Null.h"
#include "world/attributes/tracks/TrackController.h"
#include "world/map/Map.h"
#include "world/map/VisibleArea.h"
#include "world/math/FastMath.h"
#include "world/terrain/Terrain.h"

namespace {

// Each test places records in a map's footprint pool, asks the track renderer to draw them at a
// chosen game time and compares what reached the output. Decals are caught by a recording subclass
// as plain values, while dust sprites go through a real sprite batch to the null Direct3D device,
// whose call log and vertex buffer are read back. The fixture shares one map, one player view, one
// visible area and one global random table among the helpers. Drawing footprints also ages the
// records and can remove them, so the order of calls and the rise of the times within a test
// matter.
struct SDecalCall {
  float x, y, z, width, depth;
  int kind;
  D3DCOLOR colour;
  float angle;
  // Floats are compared exactly on purpose: the repeated-frame test needs identical values, not
  // close ones. Tests with rounded hand values compare single fields with a tolerance instead.
  bool operator==(const SDecalCall& o) const {
    return x == o.x && y == o.y && z == o.z && width == o.width && depth == o.depth && kind == o.kind &&
           colour == o.colour && angle == o.angle;
  }
};

// Records the decals instead of drawing them.
class CRecordingDecals : public CGroundDecalRenderer {
 public:
  // The last parameter is left out of the record, so two decals that differ only in it compare
  // equal.
  DWORD DrawDecal(float x, float y, float z, float width, float depth, int kind, D3DCOLOR colour, float angle,
                  const float*) override {
    calls.push_back({x, y, z, width, depth, kind, colour, angle});
    return XXX_OK;
  }
  // Kept in draw order, and grows until a caller clears it; the helpers clear it before each
  // drawing pass.
  std::vector<SDecalCall> calls;
};

constexpr LONG kMapSide = 32;

// Starts with everything visible: dry ground, every cell lit for player 0, and an area that spans
// the whole map. A test then takes away what it wants to see refused.
class TrackRendererTest : public W3DeviceFixture {
 protected:
  // The renderer keeps working with the objects made here, so the device comes first, then the
  // sprite batch, the map with its grid, and the renderer's Init last.
  void SetUp() override {
    W3DeviceFixture::SetUp();
    InitFastMathTables();
    OpenDisplay();
    ASSERT_EQ(Create(), XXX_OK);
    m_pSprites = std::make_unique<CW3SpriteBatch>();
    ASSERT_EQ(m_pSprites->Init(m_pDevice, 200), XXX_OK);
    m_pMap = std::make_unique<CMap>(kMapSide, kMapSide, nullptr);
    CMapGrid* grid = new CMapGrid(m_pMap.get());  // the map owns it
    grid->InitPlayerViews(1u);
    // A plain pointer into the grid, which the map owns, so it is good only until m_pMap is reset.
    m_pView = grid->GetPlayerView(0);
    for (LONG y = 0; y < kMapSide; ++y) {
      for (LONG x = 0; x < kMapSide; ++x) m_pView->GetCell(x, y)->ucLitCount = 1;
    }
    m_pArea = std::make_unique<CVisibleArea>();
    m_pArea->iFirstRow = 0;
    m_pArea->iLastRow = kMapSide - 1;
    m_pArea->iFirstX = 0;
    m_pArea->iLastX = kMapSide - 1;
    m_pArea->dwCellTotal = kMapSide * kMapSide;
    for (LONG y = 0; y < kMapSide; ++y) {
      // Both ends of a span are inclusive, so a full row runs from 0 to 31.
      m_pArea->aiSpans[y][0] = 0;
      m_pArea->aiSpans[y][1] = kMapSide - 1;
    }
    m_Type.fFootstepSize = 1.5f;
    m_Type.fFootstepDistance = 0.5f;
    // No device is given here, which is enough for decals that are only recorded. Tests that draw
    // sprites or check render states call Init again with the device.
    m_Tracks.Init(nullptr, &m_Decals, m_pSprites.get(), nullptr);
    m_Tracks.SetFootprintTextureResolver([](const SEntityType*) { return nullptr; });
    // The table is global to the process, so its offset is set here and again in TearDown; a test
    // that moves it does not shift the values of the next one.
    g_ParticleRandomTable.SetOffset(0);
    ASSERT_EQ(m_pDevice->GetD3DDevice()->BeginScene(), D3D_OK);
    // Clears the log after BeginScene, so that a test counts its own calls and not those of the
    // setup.
    XxxD3DNullClearCalls();
  }
  // Closes the scene, then lets go of the sprite batch and the map before the base fixture's
  // TearDown, since the batch was built on that fixture's device.
  void TearDown() override {
    m_pDevice->GetD3DDevice()->EndScene();
    m_pSprites.reset();
    m_pMap.reset();
    g_ParticleRandomTable.SetOffset(0);
    W3DeviceFixture::TearDown();
  }
  // The start value 0xDEAD matches none of the expected states, so a read that leaves it untouched
  // fails the comparison.
  DWORD State(D3DRENDERSTATETYPE state) {
    DWORD value = 0xDEADu;
    m_pDevice->GetRenderStateCached(state, &value);
    return value;
  }
  // Makes the pool on first use, unlike FindFootprints, which returns null for a map that has none
  // yet.
  FootprintPool& Pool() { return m_pMap->m_pTerrain->GetFootprints(); }
  // The height is fixed at 2.0 while the ground lies at 0. That shows which one a drawing pass
  // uses: footprints, rings and markers come out at 0, dust rises from 2.0.
  FootprintPool::SRecord* Add(DWORD flags, DWORD time, float x, float y, float angle = 30.0f) {
    return Pool().Add(flags, time, &m_Type, x, 2.0f, y, angle);
  }
  // Adds the water bit and keeps the cell's other flags.
  void Water(LONG x, LONG y) { m_pMap->GetCell(x, y)->ucFlags |= kTerrainCellWater; }
  // Not a mere query: the pass ages the records at the given time, and those that have run out
  // leave the pool.
  std::vector<SDecalCall> Footprints(DWORD now) {
    m_Decals.calls.clear();
    m_Tracks.DrawFootprints(now, m_pMap.get(), m_pArea.get(), 0);
    return m_Decals.calls;
  }
  std::vector<SDecalCall> Rings(DWORD now) {
    m_Decals.calls.clear();
    m_Tracks.DrawWaterRings(now, m_pMap.get(), m_pArea.get(), 0);
    return m_Decals.calls;
  }
  // Keeps the indexed draws alone; each quad counts as two primitives in them.
  std::vector<SXxxD3DDraw> SpriteDraws() {
    std::vector<SXxxD3DDraw> out;
    for (const SXxxD3DDraw& d : XxxD3DNullDraws()) {
      if (d.method == "DrawIndexedPrimitive") out.push_back(d);
    }
    return out;
  }
  // The sprite vertices of the batch's buffer, as written.
  std::vector<SW3SpriteVertex> SpriteVertices(UINT first, UINT count) {
    // first and count are in vertices, four to a quad, and must lie inside the buffer. Locking
    // with offset and size 0 maps the whole buffer.
    void* data = nullptr;
    EXPECT_EQ(m_pSprites->GetVertexBuffer()->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    std::vector<SW3SpriteVertex> out(count);
    std::memcpy(out.data(), static_cast<const SW3SpriteVertex*>(data) + first, count * sizeof(SW3SpriteVertex));
    m_pSprites->GetVertexBuffer()->Unlock();
    return out;
  }

  std::unique_ptr<CW3SpriteBatch> m_pSprites;
  std::unique_ptr<CMap> m_pMap;
  std::unique_ptr<CVisibleArea> m_pArea;
  CPlayerVisibilityLayer* m_pView = nullptr;
  SEntityType m_Type;
  CRecordingDecals m_Decals;
  CTrackRenderer m_Tracks;
};

}  // namespace

// The three records share bucket 0 and each new one goes to the head, so removal can be tried in
// the middle, at the head and on the last one.
TEST(FootprintPoolRemove, ARemovedRecordLeavesItsBucketAndIsFreeAgain) {
  FootprintPool pool(16, 16, 3);
  FootprintPool::SRecord* a = pool.Add(1, 1, nullptr, 1.0f, 0.0f, 1.0f, 0.0f);
  FootprintPool::SRecord* b = pool.Add(2, 2, nullptr, 2.0f, 0.0f, 2.0f, 0.0f);
  FootprintPool::SRecord* c = pool.Add(3, 3, nullptr, 3.0f, 0.0f, 3.0f, 0.0f);
  ASSERT_EQ(pool.GetCount(), 3u);
  // The middle of the bucket's list: c -> b -> a.
  EXPECT_TRUE(pool.Remove(b));
  EXPECT_EQ(pool.GetCount(), 2u);
  EXPECT_EQ(pool.GetBucket(0), c);
  // Both directions of the list must be joined again; a stale pPrev in a would break a later
  // removal.
  EXPECT_EQ(c->pNext, a);
  EXPECT_EQ(a->pPrev, c);
  // Twice, or a record of another pool: refused, nothing changes.
  EXPECT_FALSE(pool.Remove(b));
  FootprintPool other(16, 16, 1);
  // This record has the same position as a, and so the same bucket number. The refusal therefore
  // has to tell the pools apart by the record itself.
  FootprintPool::SRecord* foreign = other.Add(1, 1, nullptr, 1.0f, 0.0f, 1.0f, 0.0f);
  EXPECT_FALSE(pool.Remove(foreign));
  EXPECT_FALSE(pool.Remove(nullptr));
  EXPECT_EQ(pool.GetCount(), 2u);
  // The head, then the last: the bucket empties; the freed records are
  // taken again.
  EXPECT_TRUE(pool.Remove(c));
  EXPECT_EQ(pool.GetBucket(0), a);
  // The new head must not point back to the record that was just freed.
  EXPECT_EQ(a->pPrev, nullptr);
  EXPECT_TRUE(pool.Remove(a));
  EXPECT_EQ(pool.GetBucket(0), nullptr);
  EXPECT_EQ(pool.GetCount(), 0u);
  // The pool holds three records. Three successful adds show that all the removed ones came back,
  // and the fourth gets null.
  EXPECT_NE(pool.Add(1, 1, nullptr, 9.0f, 0.0f, 9.0f, 0.0f), nullptr);
  EXPECT_NE(pool.Add(1, 1, nullptr, 9.0f, 0.0f, 9.0f, 0.0f), nullptr);
  EXPECT_NE(pool.Add(1, 1, nullptr, 9.0f, 0.0f, 9.0f, 0.0f), nullptr);
  EXPECT_EQ(pool.Add(1, 1, nullptr, 9.0f, 0.0f, 9.0f, 0.0f), nullptr);
  // This flag is global, so it is put back after the refused add and does not carry over to later
  // tests.
  g_bFootprintPoolExhausted = 0;
  EXPECT_EQ(pool.GetBucket(pool.BucketOf(9.0f, 9.0f))->lBucket, pool.BucketOf(9.0f, 9.0f));
}

// Age limits are inclusive: soft lasts through 6000 ms, marked through 3000 and water through
// 2400, and one millisecond more clears the bit. Bits that are no kind, such as bit 0, do not keep
// a record alive.
TEST_F(TrackRendererTest, EachKindRunsOutAtItsTimeAndARecordWithoutKindsLeavesThePool) {
  struct SCase {
    DWORD flags;
    DWORD age;
    DWORD flagsAfter;
    bool kept;
  };
  // In the case with all three kinds at age 3001, water and marked are cleared, soft is left, and
  // the record stays. flagsAfter is not looked at when the record goes.
  const SCase cases[] = {
      {kFootprintSoft | 1, 6000, kFootprintSoft | 1, true},
      {kFootprintSoft | 1, 6001, 0, false},
      {kFootprintMarked, 3000, kFootprintMarked, true},
      {kFootprintMarked, 3001, 0, false},
      {kFootprintWater, 2400, kFootprintWater, true},
      {kFootprintWater, 2401, 0, false},
      {kFootprintSoft | kFootprintWater | kFootprintMarked, 3001, kFootprintSoft, true},
      {kFootprintWater | kFootprintMarked, 2401, kFootprintMarked, true},
      // Other bits stay as they are while a kind is left.
      {kFootprintSoft | 0x100, 2401, kFootprintSoft | 0x100, true},
  };
  for (const SCase& c : cases) {
    FootprintPool::SRecord* node = Add(c.flags, 1000, 5.25f, 5.25f);
    ASSERT_NE(node, nullptr);
    // Taken after the add, so a removed record shows as one less than this.
    const DWORD before = Pool().GetCount();
    EXPECT_EQ(m_Tracks.AgeTrackNode(1000 + c.age, m_pMap.get(), node), c.kept) << c.flags << " " << c.age;
    if (c.kept) {
      EXPECT_EQ(node->dwFlags, c.flagsAfter) << c.flags << " " << c.age;
      EXPECT_EQ(Pool().GetCount(), before);
      // A kept record is taken out by hand, so every case begins with an empty pool.
      EXPECT_TRUE(Pool().Remove(node));
    } else {
      EXPECT_EQ(Pool().GetCount(), before - 1) << c.flags << " " << c.age;
      // The pointer can still be read because the pool keeps the storage of a freed record; bucket
      // -1 marks it as free.
      EXPECT_EQ(node->lBucket, -1);
    }
  }
  EXPECT_EQ(Pool().GetCount(), 0u);
}

// After 4500 ms the alpha falls in a straight line to 0 at 6000: at 5250 half the way is gone,
// which gives 0.35.
TEST_F(TrackRendererTest, AFootprintStaysAtSevenTenthsThenFadesAndGoes) {
  EXPECT_FLOAT_EQ(CTrackRenderer::FootprintAlpha(0), 0.7f);
  EXPECT_FLOAT_EQ(CTrackRenderer::FootprintAlpha(4499), 0.7f);
  EXPECT_NEAR(CTrackRenderer::FootprintAlpha(5250), 0.35f, 1e-5f);
  EXPECT_NEAR(CTrackRenderer::FootprintAlpha(6000), 0.0f, 1e-5f);
  Add(kFootprintSoft, 1000, 10.25f, 12.25f);
  struct SCase {
    DWORD now;
    size_t count;
    D3DCOLOR colour;
  };
  // The alpha byte is cut, not rounded: 0.7 x 255 = 178.5 gives 0xB2, and 0.35 x 255 = 89.25 gives
  // 0x59. At 7000 the age is exactly 6000, so the decal is still drawn, with alpha 0; at 7001 the
  // record is gone.
  const SCase cases[] = {{1000, 1, 0xB2FFFFFFu}, {5499, 1, 0xB2FFFFFFu}, {6250, 1, 0x59FFFFFFu}, {7000, 1, 0x00FFFFFFu},
                         {7001, 0, 0}};
  for (const SCase& c : cases) {
    const std::vector<SDecalCall> calls = Footprints(c.now);
    ASSERT_EQ(calls.size(), c.count) << c.now;
    if (c.count != 0) EXPECT_EQ(calls[0].colour, c.colour) << c.now;
  }
  EXPECT_EQ(Pool().GetCount(), 0u);
}

TEST_F(TrackRendererTest, AFootprintIsOffsetToTheSideOfItsFoot) {
  // Angle 30: the left foot (bit 0) looks at 180 - 30 - 90 = 60 degrees, the
  // right foot at 240; the direction of a degrees is (sin a, cos a).
  Add(kFootprintSoft | 1, 1000, 10.25f, 12.25f, 30.0f);
  std::vector<SDecalCall> calls = Footprints(1500);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NEAR(calls[0].x, 10.25f + 0.8660254f * 0.5f, 1e-3f);
  EXPECT_NEAR(calls[0].z, 12.25f + 0.5f * 0.5f, 1e-3f);
  // The decal lies on the ground at 0, not at the record's height of 2.0.
  EXPECT_EQ(calls[0].y, 0.0f);
  EXPECT_EQ(calls[0].width, 1.5f);
  EXPECT_EQ(calls[0].depth, 1.5f);
  EXPECT_EQ(calls[0].kind, 0);
  EXPECT_EQ(calls[0].angle, 30.0f);
  // Takes out the first print so that the next pass yields the other foot alone.
  Pool().Remove(Pool().GetBucket(Pool().BucketOf(10.25f, 12.25f)));
  // Without bit 0 this is the right foot, offset to the opposite side. It also shows that a marked
  // record leaves a footprint just as a soft one does.
  Add(kFootprintMarked, 1000, 10.25f, 12.25f, 30.0f);
  calls = Footprints(1500);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NEAR(calls[0].x, 10.25f - 0.8660254f * 0.5f, 1e-3f);
  EXPECT_NEAR(calls[0].z, 12.25f - 0.5f * 0.5f, 1e-3f);
}

// Each record but the first breaks exactly one rule, so an extra decal points to the check that
// failed.
TEST_F(TrackRendererTest, FootprintsOnlyOnDryCellsTheViewShowsAndThePlayerSees) {
  Add(kFootprintSoft, 1000, 3.25f, 3.25f);    // drawn
  Add(kFootprintSoft, 1000, 6.25f, 3.25f);    // water
  Add(kFootprintSoft, 1000, 9.25f, 3.25f);    // not seen by the player
  Add(kFootprintSoft, 1000, 12.25f, 3.25f);   // outside its row's span
  Add(kFootprintSoft, 1000, 3.25f, 20.25f);   // below the last row
  Add(kFootprintWater, 1000, 4.25f, 4.25f);   // a ring only
  Water(6, 3);
  m_pView->GetCell(9, 3)->ucLitCount = 0;
  // The span of row 3 now ends at 10: cell 9 is inside and fails only on its light, cell 12 is
  // outside.
  m_pArea->aiSpans[3][1] = 10;
  m_pArea->iLastRow = 15;
  const std::vector<SDecalCall> calls = Footprints(1500);
  ASSERT_EQ(calls.size(), 1u);
  // The tolerance has to cover the foot's side offset of up to 0.5.
  EXPECT_NEAR(calls[0].x, 3.25f, 0.6f);
  // A map whose footprints were never made, and no view: nothing.
  CMap bare(16, 16, nullptr);
  m_Decals.calls.clear();
  m_Tracks.DrawFootprints(1500, &bare, m_pArea.get(), 0);
  m_Tracks.DrawWaterRings(1500, &bare, m_pArea.get(), 0);
  m_Tracks.DrawDustPuffs(1500, &bare, m_pArea.get(), 0);
  m_Tracks.DrawNodeDebug(1500, &bare, m_pArea.get(), 0);
  m_Tracks.DrawFootprints(1500, m_pMap.get(), nullptr, 0);
  EXPECT_TRUE(m_Decals.calls.empty());
  // The drawing passes look the pool up without making one, so drawing a map without tracks leaves
  // it without a pool.
  EXPECT_EQ(bare.m_pTerrain->FindFootprints(), nullptr);
}

// Each emitter gives two rings 400 ms apart: 1000 and 1400 from the first, 1060 and 1460 from the
// second. A ring of age 0 is not drawn yet, hence none at 1000 and one at 1001. At 1800 a third
// birth would be due, but both windows have closed.
TEST_F(TrackRendererTest, WaterRingsAreBornEveryFourHundredMsInTheirWindows) {
  Add(kFootprintWater, 1000, 8.25f, 8.25f);
  Water(8, 8);
  struct SCase {
    DWORD now;
    size_t rings;
  };
  // Emitter 1 from 1000, emitter 2 from 1060; births before 1650 and 1710;
  // rings older than 1200 ms are skipped.
  const SCase cases[] = {{1000, 0}, {1001, 1}, {1060, 1}, {1061, 2}, {1400, 2}, {1401, 3},
                         {1461, 4}, {1800, 4}, {2000, 4}, {2201, 3}, {2261, 2}, {2601, 1}, {2661, 0}};
  for (const SCase& c : cases) EXPECT_EQ(Rings(c.now).size(), c.rings) << c.now;
}

// The offset 7 shows that the table is read at birth time plus offset: the ring born at 1000 takes
// entry 1007 for x and for its angle, and entry 1008 for z.
TEST_F(TrackRendererTest, ARingsEnvelopeSizeCentreAndAngleMatchHandValues) {
  g_ParticleRandomTable.SetOffset(7);
  Add(kFootprintWater, 1000, 8.25f, 8.25f, 40.0f);
  Water(8, 8);
  const std::vector<SDecalCall> calls = Rings(1120);
  ASSERT_EQ(calls.size(), 2u);
  // First emitter, age 120: t = 0.1, F = 0.5, u = 0.18461538,
  // G = (1 - 0.036923) x 0.45 = 0.4333846; alpha 55.26 -> 55; size 0.36.
  EXPECT_EQ(calls[0].colour, 0x37FFFFFFu);
  EXPECT_NEAR(calls[0].width, 0.36f, 1e-5f);
  EXPECT_EQ(calls[0].kind, 2);
  EXPECT_EQ(calls[0].y, 0.0f);
  EXPECT_NEAR(calls[0].x, 8.25f + g_ParticleRandomTable.GetValue(1000 + 7) * 0.2f, 1e-5f);
  EXPECT_NEAR(calls[0].z, 8.25f + g_ParticleRandomTable.GetValue(1001 + 7) * 0.2f, 1e-5f);
  EXPECT_NEAR(calls[0].angle, g_ParticleRandomTable.GetValue(1000 + 7) * 360.0f + 40.0f, 1e-3f);
  // Second emitter, age 60: t = 0.05, F = 0.25; alpha 27.6 -> 27; size 0.33.
  EXPECT_EQ(calls[1].colour, 0x1BFFFFFFu);
  // G follows the record's age of 120 ms, not the ring's 60. With 60 the alpha would be 28.16 and
  // the colour byte 0x1C instead of 0x1B.
  EXPECT_NEAR(calls[1].width, 0.33f, 1e-5f);
  EXPECT_NEAR(calls[1].x, 8.25f + g_ParticleRandomTable.GetValue(1060 + 7) * 0.2f, 1e-5f);
  // Late in the envelope: age 1100 of the first ring at now 2100, t =
  // 0.9166667, F = 1 - 0.7166667 x 1.25 = 0.1041667, u = 1, G = 0.36.
  const std::vector<SDecalCall> late = Rings(2100);
  ASSERT_FALSE(late.empty());
  // Rings come oldest first, so this is the one born at 1000. Its alpha is 0.1041667 x 0.36 x 255
  // = 9.56, cut to 9.
  EXPECT_EQ(late[0].colour, static_cast<D3DCOLOR>(static_cast<BYTE>(0.1041667f * 0.36f * 255.0f)) << 24 | 0xFFFFFFu);
  EXPECT_NEAR(late[0].width, 0.9166667f * 0.6f + 0.3f, 1e-5f);
}

// Repeated calls with one seed step through neighbouring entries, and a change of seed jumps to
// the new seed's own entry plus the offset.
TEST_F(TrackRendererTest, RandomTableValueWalksFromTheSeedAndRepeatsAfterARestart) {
  g_ParticleRandomTable.SetOffset(3);
  // The walk remembers its last seed between calls. The restart makes the first call begin at 1022
  // + 3 = 1025, whatever was read before.
  g_ParticleRandomTable.Restart();
  std::vector<float> first;
  for (int i = 0; i < 4; ++i) first.push_back(CTrackRenderer::RandomTableValue(1022));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(first[i], g_ParticleRandomTable.GetValue(1022 + 3 + i)) << i;
  // Another seed starts at its own entry; the first seed again starts over.
  EXPECT_EQ(CTrackRenderer::RandomTableValue(5), g_ParticleRandomTable.GetValue(8));
  EXPECT_EQ(CTrackRenderer::RandomTableValue(1022), first[0]);
  EXPECT_EQ(CTrackRenderer::RandomTableValue(1022), first[1]);
  // With the restart flag the same seed repeats exactly.
  g_ParticleRandomTable.Restart();
  std::vector<float> again;
  for (int i = 0; i < 4; ++i) again.push_back(CTrackRenderer::RandomTableValue(1022));
  EXPECT_EQ(again, first);
}

// The puff is computed from a record that belongs to no pool, since the method uses only the
// values passed in and the random table.
TEST_F(TrackRendererTest, ADustPuffMatchesHandValues) {
  g_ParticleRandomTable.SetOffset(0);
  FootprintPool::SRecord node;
  node.x = 10.0f;
  node.height = 2.0f;
  node.y = 12.0f;
  const auto r = [](int i) { return g_ParticleRandomTable.GetValue(i); };
  // Born at 4000, seen at 4650: t = 0.5.
  const CTrackRenderer::SDustPuff puff = CTrackRenderer::MakeDustPuff(node, 4650, 4000, 0.1f, -0.1f);
  // The birth time is wrapped to 1024 entries, so 4000 becomes 928. The puff takes five entries
  // from there, and the same birth time gives the same puff in every frame.
  const int b = 4000 & 1023;
  EXPECT_NEAR(puff.x, r(b) * 0.5f * 0.3f + 10.0f + 0.1f, 1e-5f);
  EXPECT_NEAR(puff.y, 0.45f + 2.0f, 1e-5f);
  // The record's y is negated to give the sprite's z, so 12 becomes -12, unlike the decals, which
  // take it with its sign kept.
  EXPECT_NEAR(puff.z, r(b + 1) * 0.5f * 0.3f - 0.1f - 12.0f, 1e-5f);
  EXPECT_NEAR(puff.rotation, r(b + 2) * 0.5f * 30.0f + r(b + 3) * 360.0f, 1e-3f);
  EXPECT_NEAR(puff.size, r(b + 4) + 1.5f, 1e-5f);
  EXPECT_EQ(puff.alpha, 76);  // sin(pi / 2) x 0.3 x 255 = 76.5
  // Birth and death: alpha 0 at both ends.
  EXPECT_EQ(CTrackRenderer::MakeDustPuff(node, 4000, 4000, 0.0f, 0.0f).alpha, 0);
  // A puff lives 1300 ms, so at 5300 the half sine wave is back at 0.
  EXPECT_EQ(CTrackRenderer::MakeDustPuff(node, 5300, 4000, 0.0f, 0.0f).alpha, 0);
}

TEST_F(TrackRendererTest, DustIsReservedPerNodeAndFlushedWhenUsedUpAndAtTheNodesEnd) {
  // Sprites need the device, which the fixture's own Init left out.
  m_Tracks.Init(m_pDevice, &m_Decals, m_pSprites.get(), nullptr);
  Add(kFootprintMarked, 1000, 8.25f, 8.25f);
  // 700 ms: puffs born at 1000, 1300 and 1600 in one reservation of
  // (700 / 60 + 1) x 5 = 60 sprites: one draw of three quads.
  m_Tracks.DrawDustPuffs(1700, m_pMap.get(), m_pArea.get(), 0);
  std::vector<SXxxD3DDraw> draws = SpriteDraws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].primitiveCount, 6u);
  // The puff born at 1600 is drawn at its hand position.
  const std::vector<SW3SpriteVertex> quad = SpriteVertices(static_cast<UINT>(draws[0].baseVertexIndex) + 8, 4);
  float cx = 0.0f, cy = 0.0f;
  for (const SW3SpriteVertex& v : quad) {
    cx += v.x / 4.0f;
    cy += v.y / 4.0f;
  }
  // The puff is 100 ms old. It has risen 100 / 1300 x 0.9 = 0.069 above the record's height of
  // 2.0.
  EXPECT_NEAR(cy, 100.0f * 0.00076923077f * 0.9f + 2.0f, 1e-4f);
  EXPECT_NEAR(cx, 8.25f, 0.3f);
  // A batch that grants two sprites at a time: flushed after two, again at
  // the node's end.
  CW3SpriteBatch small;
  ASSERT_EQ(small.Init(m_pDevice, 2), XXX_OK);
  CTrackRenderer tracks;
  tracks.Init(m_pDevice, &m_Decals, &small, nullptr);
  XxxD3DNullClearCalls();
  tracks.DrawDustPuffs(1700, m_pMap.get(), m_pArea.get(), 0);
  draws = SpriteDraws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].primitiveCount, 4u);
  EXPECT_EQ(draws[1].primitiveCount, 2u);
  // The states are put back after the puffs.
  EXPECT_EQ(State(D3DRS_ZWRITEENABLE), static_cast<DWORD>(TRUE));
  EXPECT_EQ(State(D3DRS_LIGHTING), static_cast<DWORD>(TRUE));
  EXPECT_EQ(State(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
}

// Both records carry the same bits, so the cell under each alone decides between rings and dust.
TEST_F(TrackRendererTest, WaterAndDustBitsShowRingsOnWaterAndDustOnDryGround) {
  m_Tracks.Init(m_pDevice, &m_Decals, m_pSprites.get(), nullptr);
  Add(kFootprintWater | kFootprintMarked, 1000, 8.25f, 8.25f);
  Add(kFootprintWater | kFootprintMarked, 1000, 20.25f, 20.25f);
  Water(8, 8);
  const std::vector<SDecalCall> rings = Rings(1500);
  // At 1500 all four rings of the wet record have been born and none has passed 1200 ms.
  EXPECT_EQ(rings.size(), 4u);
  for (const SDecalCall& ring : rings) EXPECT_NEAR(ring.x, 8.25f, 0.25f);
  XxxD3DNullClearCalls();
  m_Tracks.DrawDustPuffs(1500, m_pMap.get(), m_pArea.get(), 0);
  const std::vector<SXxxD3DDraw> draws = SpriteDraws();
  ASSERT_EQ(draws.size(), 1u);  // the dry node's two puffs only
  // Puffs are born every 300 ms, so by 1500 there are those of 1000 and 1300: two quads, four
  // triangles.
  EXPECT_EQ(draws[0].primitiveCount, 4u);
  const std::vector<SW3SpriteVertex> quad = SpriteVertices(static_cast<UINT>(draws[0].baseVertexIndex), 4);
  EXPECT_NEAR((quad[0].x + quad[1].x + quad[2].x + quad[3].x) / 4.0f, 20.25f, 0.3f);
}

// Markers ignore age and kind but keep to the cells the player sees. The late time 99999 would
// have removed every record if the pass aged them.
TEST_F(TrackRendererTest, NodeMarkersShowEveryVisibleRecordUntilItIsRemoved) {
  m_Tracks.Init(m_pDevice, &m_Decals, m_pSprites.get(), nullptr);
  FootprintPool::SRecord* spent = Add(0x1, 1000, 5.25f, 6.25f, 20.0f);  // no kind left
  Add(kFootprintSoft, 1000, 7.25f, 6.25f, 10.0f);
  Add(kFootprintSoft, 1000, 9.25f, 6.25f, 10.0f);
  m_pView->GetCell(9, 6)->ucLitCount = 0;
  m_Decals.calls.clear();
  m_Tracks.DrawNodeDebug(99999, m_pMap.get(), m_pArea.get(), 0);
  ASSERT_EQ(m_Decals.calls.size(), 2u);
  // Newest first in the bucket.
  const SDecalCall expected[2] = {{7.25f, 0.0f, 6.25f, 0.4f, 0.4f, 0, 0xFFFFFFFFu, 190.0f},
                                  {5.25f, 0.0f, 6.25f, 0.4f, 0.4f, 0, 0xFFFFFFFFu, 200.0f}};
  EXPECT_EQ(m_Decals.calls[0], expected[0]);
  EXPECT_EQ(m_Decals.calls[1], expected[1]);
  EXPECT_EQ(State(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
  // Markers do not age records; footprints do, and the spent one goes.
  EXPECT_EQ(Pool().GetCount(), 3u);
  // At time 1000 the age is 0, so the record with only bit 0 goes for want of a kind, not through
  // age.
  Footprints(1000);
  EXPECT_EQ(Pool().GetCount(), 2u);
  EXPECT_EQ(spent->lBucket, -1);
  m_Decals.calls.clear();
  m_Tracks.DrawNodeDebug(1000, m_pMap.get(), m_pArea.get(), 0);
  // Two records are left, but the one on the unlit cell 9 is still hidden.
  EXPECT_EQ(m_Decals.calls.size(), 1u);
}

// Random values must depend on birth times alone, not on how often the table was read. At 1600 no
// record has run out, so both frames find the same pool.
TEST_F(TrackRendererTest, TwoFramesAtOneGameTimeDrawTheSamePicture) {
  m_Tracks.Init(m_pDevice, &m_Decals, m_pSprites.get(), nullptr);
  Add(kFootprintSoft | kFootprintWater | kFootprintMarked, 1000, 8.25f, 8.25f);
  Add(kFootprintWater, 1030, 9.25f, 8.25f);
  Add(kFootprintSoft | kFootprintMarked, 1100, 14.25f, 3.25f, 75.0f);
  Water(8, 8);
  Water(9, 8);
  std::vector<SDecalCall> decals[2];
  std::vector<SW3SpriteVertex> sprites[2];
  for (int frame = 0; frame < 2; ++frame) {
    // Whatever else read the table in between.
    g_ParticleRandomTable.Get(frame * 77 + 3, true);
    m_Decals.calls.clear();
    XxxD3DNullClearCalls();
    // Makes both frames write from the start of the buffer; otherwise the second one's vertices
    // would land further on and the read from 0 would not find them.
    m_pSprites->SetCursor(0);
    m_Tracks.DrawFootprints(1600, m_pMap.get(), m_pArea.get(), 0);
    m_Tracks.DrawWaterRings(1600, m_pMap.get(), m_pArea.get(), 0);
    m_Tracks.DrawDustPuffs(1600, m_pMap.get(), m_pArea.get(), 0);
    decals[frame] = m_Decals.calls;
    UINT quads = 0;
    for (const SXxxD3DDraw& d : SpriteDraws()) quads += d.primitiveCount / 2;
    sprites[frame] = SpriteVertices(0, quads * 4);
  }
  EXPECT_EQ(decals[0], decals[1]);
  ASSERT_EQ(sprites[0].size(), sprites[1].size());
  // Guards the comparison below, which would also pass if neither frame drew a sprite.
  EXPECT_FALSE(sprites[0].empty());
  EXPECT_EQ(std::memcmp(sprites[0].data(), sprites[1].data(), sprites[0].size() * sizeof(SW3SpriteVertex)), 0);
}
