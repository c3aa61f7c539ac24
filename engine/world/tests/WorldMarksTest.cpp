// The target marks and the 3-D line and circle helpers on the recording
// backend.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/device/W3DebugFont.h"
#include "engine/device/W3Device.h"
#include "engine/device/tests/W3DeviceFixture.h"
#include "engine/objects/W3ModelData.h"
#include "engine/objects/W3Object.h"
#include "engine/objects/tests/GobjSamples.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/GroundDecalRenderer.h"
#include "engine/world/WorldMarks.h"
#include "platform/d3d9/D3D9Null.h"
#include "world/map/Map.h"

namespace {

// Draws target marks, lines, circles, silhouettes, siege sectors, ground decals and placement
// ghosts on the recording backend, then checks the recorded calls and the vertex data. Tests that
// draw call Make() first: it creates the device, the decal renderer, a map of 8 x 8 cells and two
// textures, opens the scene and clears the record. From then on the record holds the test's own
// calls, which DrawsOf() filters by method. Many tests also read the cached render states
// afterwards, to see that a helper put them back.
class WorldMarksTest : public W3DeviceFixture {
 protected:
  // The scene is ended only if Make() got as far as opening it. The decal renderer and the
  // textures are released while the device still exists, as the base class closes it last.
  void TearDown() override {
    if (m_bScene) m_pDevice->GetD3DDevice()->EndScene();
    m_pDecals.reset();
    for (CW3Texture*& t : m_apTextures) {
      if (t != nullptr) t->Release();
      t = nullptr;
    }
    m_pMap.reset();
    W3DeviceFixture::TearDown();
  }
  void Make() {
    OpenDisplay();
    ASSERT_EQ(Create(), XXX_OK);
    m_pDecals = std::make_unique<CGroundDecalRenderer>();
    ASSERT_EQ(m_pDecals->Init(m_pDevice), XXX_OK);
    m_pMap = std::make_unique<CMap>(8, 8, nullptr);
    for (CW3Texture*& t : m_apTextures) ASSERT_EQ(m_pDevice->CreateTexture(&t, 4, 4, D3DFMT_A8R8G8B8, 1), XXX_OK);
    ASSERT_EQ(m_pDevice->GetD3DDevice()->BeginScene(), D3D_OK);
    m_bScene = true;
    // The visible rectangle covers the whole map, cells 0 to 7 both ways, so no mark in these
    // tests is dropped for being out of view.
    m_pDecals->BeginFrame(m_pMap.get(), {0.0f, 0.0f, 7.0f, 7.0f});
    XxxD3DNullClearCalls();
  }
  // A recorded draw names its textures by the backend's object ids, so they are compared through
  // this id and not by pointer.
  DWORD TextureId(int i) { return XxxD3DNullObjectId(m_apTextures[i]->GetD3DTexture(0)); }
  // x and y are in half cells: At(4, 6) puts a mark at (2, 3).
  SWorldMarkPosition At(float x, float y) {
    SWorldMarkPosition p;
    p.map = m_pMap.get();
    p.x = x;
    p.y = y;
    p.height = 1.5f;
    return p;
  }

  std::unique_ptr<CGroundDecalRenderer> m_pDecals;
  std::unique_ptr<CMap> m_pMap;
  CW3Texture* m_apTextures[2] = {};
  bool m_bScene = false;
};

std::vector<SXxxD3DDraw> DrawsOf(const char* method) {
  std::vector<SXxxD3DDraw> out;
  for (const SXxxD3DDraw& d : XxxD3DNullDraws()) {
    if (d.method == method) out.push_back(d);
  }
  return out;
}

}  // namespace

TEST_F(WorldMarksTest, TheSettersClearTheOtherMarkAsTheyShould) {
  Make();
  CWorldTargetMarks marks;
  marks.SetTargetTextureB(At(4, 6), m_apTextures[1], 2.0f, 0xFF00FF00u);
  EXPECT_FALSE(marks.GetA().IsShown());
  EXPECT_EQ(marks.GetB().texture, m_apTextures[1]);
  EXPECT_FLOAT_EQ(marks.GetB().x, 2.0f);
  EXPECT_FLOAT_EQ(marks.GetB().y, 3.0f);
  // Setting the first mark also removes the second, which was shown until now.
  marks.SetTargetTexture(At(4, 6), m_apTextures[0], 2.0f, 0xFFFF0000u);
  EXPECT_EQ(marks.GetA().texture, m_apTextures[0]);
  EXPECT_FALSE(marks.GetB().IsShown());
  marks.SetTargetTexture(At(4, 6), m_apTextures[0], -1.0f, 0xFFFF0000u);  // negative: cleared
  EXPECT_FALSE(marks.GetA().IsShown());
  marks.SetTargetTextureB(At(4, 6), m_apTextures[1], 2.0f, 0xFF00FF00u);
  // A negative size clears the second mark and does not bring the first one back.
  marks.SetTargetTextureB(At(4, 6), m_apTextures[1], -0.5f, 0xFF00FF00u);
  EXPECT_FALSE(marks.GetA().IsShown());
  EXPECT_FALSE(marks.GetB().IsShown());
}

TEST_F(WorldMarksTest, AnObjectMarkOnAPlacedLevelShiftsByHalfItsBorder) {
  Make();
  CWorldTargetMarks marks;
  SWorldMarkPosition p = At(10, 20);
  // Odd borders show that the half is a whole number: 5 / 2 gives 2 and 7 / 2 gives 3, added
  // before the position itself is halved.
  p.borderWidth = 5;
  p.borderHeight = 7;
  CW3Object* object = reinterpret_cast<CW3Object*>(&marks);  // only stored here, never used
  marks.SetTargetObject(p, object, 100, 1.0f, 0, 0);
  EXPECT_FLOAT_EQ(marks.GetA().x, 6.0f);    // (10 + 2) / 2
  EXPECT_FLOAT_EQ(marks.GetA().y, 11.5f);   // (20 + 3) / 2
  p.borderWidth = p.borderHeight = 0;
  marks.SetTargetObject(p, object, 100, 1.0f, 0, 0);
  EXPECT_FLOAT_EQ(marks.GetA().x, 5.0f);
  marks.SetTargetObject(p, object, 100, -1.0f, 0, 0);
  EXPECT_FALSE(marks.GetA().IsShown());
}

TEST_F(WorldMarksTest, ATextureMarkIsAnAdditiveDecalAndBShowsWhenAIsGone) {
  Make();
  CWorldTargetMarks marks;
  marks.SetTargetTextureB(At(8, 8), m_apTextures[1], 2.0f, 0xFF00FF00u);
  // Only the second mark is set, so it is the one drawn. Once the first is set further down, there
  // is still one draw, now with the other texture.
  ASSERT_EQ(marks.DrawTargetMarks(m_pDevice, m_pDecals.get()), XXX_OK);
  std::vector<SXxxD3DDraw> draws = DrawsOf("DrawIndexedPrimitive");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].textures[0], TextureId(1));
  // Additive while drawing, the usual blend after.
  DWORD destAtDraw = 0;
  // Follows the destination blend up to the first draw and stops there, so that the value put back
  // afterwards is not taken for the one used while drawing.
  for (const SXxxD3DCall& call : XxxD3DNullCalls()) {
    if (call.method == "IDirect3DDevice9::SetRenderState" && call.args[0] == D3DRS_DESTBLEND) destAtDraw = call.args[1];
    if (call.method == "IDirect3DDevice9::DrawIndexedPrimitive") break;
  }
  EXPECT_EQ(destAtDraw, static_cast<DWORD>(D3DBLEND_ONE));
  DWORD dest = 0;
  m_pDevice->GetRenderStateCached(D3DRS_DESTBLEND, &dest);
  EXPECT_EQ(dest, static_cast<DWORD>(D3DBLEND_INVSRCALPHA));

  XxxD3DNullClearCalls();
  marks.SetTargetTexture(At(8, 8), m_apTextures[0], 2.0f, 0xFFFF0000u);
  ASSERT_EQ(marks.DrawTargetMarks(m_pDevice, m_pDecals.get()), XXX_OK);
  draws = DrawsOf("DrawIndexedPrimitive");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].textures[0], TextureId(0));
}

TEST_F(WorldMarksTest, AMarkOnALaterMapOfItsWorldIsLitByTheTerrain) {
  Make();
  SMapChainOwner owner;
  CMap first(4, 4, nullptr);
  // Another map is the first of the chain, which makes the fixture's map a later one and its marks
  // lit by the terrain.
  owner.pFirstMap = &first;
  m_pMap->m_pScenario = &owner;
  // A map of 8 x 8 cells has 9 x 9 corners, hence the bounds that include 8. All get one colour,
  // so the result does not depend on which corners the decal uses.
  for (LONG y = 0; y <= 8; ++y) {
    for (LONG x = 0; x <= 8; ++x) m_pMap->GetVertex(x, y)->dwColor = 0x00123456u;
  }
  CWorldTargetMarks marks;
  marks.SetTargetTexture(At(8, 8), m_apTextures[0], 1.0f, 0x80FFFFFFu);
  ASSERT_EQ(marks.DrawTargetMarks(m_pDevice, m_pDecals.get()), XXX_OK);
  // The lighting was switched on for this mark only and is off again after the draw.
  EXPECT_FALSE(m_pDecals->IsLit());
  const std::vector<SXxxD3DDraw> draws = DrawsOf("DrawIndexedPrimitive");
  ASSERT_EQ(draws.size(), 1u);
  void* data = nullptr;
  ASSERT_EQ(m_pDecals->GetRing()->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
  // The decals share one ring buffer, so the vertices of this draw begin at its base index and not
  // necessarily at 0.
  const SDecalVertex* v = static_cast<const SDecalVertex*>(data) + draws[0].baseVertexIndex;
  // The alpha 0x80 comes from the mark and the colour 0x123456 from the terrain; the mark's white
  // leaves the terrain's colour unchanged.
  EXPECT_EQ(v[0].colour, 0x80123456u);
  m_pDecals->GetRing()->Unlock();
  // The owner and the first map are locals of this test while the fixture's map lives on until
  // TearDown(), so the pointer to them is taken out again.
  m_pMap->m_pScenario = nullptr;
}

TEST_F(WorldMarksTest, ALineIsOneLineListPrimitiveWithItsStatesRestored) {
  Make();
  // Both runs share the device, so the second also starts from the states that the first put back.
  for (bool depth : {false, true}) {
    XxxD3DNullClearCalls();
    ASSERT_EQ(DrawLine3D(m_pDevice, {1, 2, 3}, {4, 5, 6}, 0xFF00FF00u, depth), XXX_OK);
    const std::vector<SXxxD3DDraw> draws = DrawsOf("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, D3DPT_LINELIST);
    EXPECT_EQ(draws[0].primitiveCount, 1u);
    EXPECT_EQ(draws[0].fvf, kLine3DFvf);
    EXPECT_EQ(draws[0].textures[0], 0u);
    EXPECT_EQ(draws[0].vertexShader, 0u);
    // Two vertices of 20 bytes: three floats for the place, then the colour and the specular
    // colour.
    ASSERT_EQ(draws[0].vertices.size(), 40u);
    SLine3DVertex v[2];
    std::memcpy(v, draws[0].vertices.data(), 40);
    EXPECT_EQ(v[1].x, 4.0f);
    EXPECT_EQ(v[0].colour, 0xFF00FF00u);
    EXPECT_EQ(v[0].specular, 0xFF000000u);
    DWORD lighting = 0, z = 0;
    m_pDevice->GetRenderStateCached(D3DRS_LIGHTING, &lighting);
    m_pDevice->GetRenderStateCached(D3DRS_ZENABLE, &z);
    // These are read after the draw: lighting and the depth test are on again, whichever way the
    // line was drawn.
    EXPECT_EQ(lighting, static_cast<DWORD>(TRUE));
    EXPECT_EQ(z, static_cast<DWORD>(TRUE));
    // Depth test off for the draw only when not asked for.
    bool zOff = false;
    // Looks through all state calls for one that turns the depth test off. It has to be there for
    // a line without depth and must be missing for one with it.
    for (const SXxxD3DCall& call : XxxD3DNullCallsOf("IDirect3DDevice9::SetRenderState")) {
      if (call.args[0] == D3DRS_ZENABLE && call.args[1] == FALSE) zOff = true;
    }
    EXPECT_EQ(zOff, !depth);
  }
}

TEST_F(WorldMarksTest, ACircleIsOneLinePerSegmentAndOneSegmentIsAPoint) {
  Make();
  // With one segment both ends fall on angle 0, so the line has no length and lies at (10, 2, 23).
  for (LONG segments : {1, 4}) {
    XxxD3DNullClearCalls();
    ASSERT_EQ(DrawCircle3D(m_pDevice, {10, 2, 20}, 3.0f, segments, 0xFFFFFFFFu, true), XXX_OK);
    const std::vector<SXxxD3DDraw> draws = DrawsOf("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), static_cast<std::size_t>(segments));
    for (LONG i = 0; i < segments; ++i) {
      SLine3DVertex v[2];
      std::memcpy(v, draws[i].vertices.data(), 40);
      // Angle 0 points along +z and grows towards +x. With 4 segments and radius 3 around (10,
      // 20), the corners are (10, 23), (13, 20), (10, 17) and (7, 20).
      const float a0 = 2.0f * 3.14159265f * static_cast<float>(i) / static_cast<float>(segments);
      // The end index wraps to 0 on the last segment, so the circle closes on the very point it
      // started from.
      const float a1 = 2.0f * 3.14159265f * static_cast<float>((i + 1) % segments) / static_cast<float>(segments);
      EXPECT_NEAR(v[0].x, 10.0f + 3.0f * std::sin(a0), 1e-4f);
      EXPECT_NEAR(v[0].z, 20.0f + 3.0f * std::cos(a0), 1e-4f);
      EXPECT_NEAR(v[1].x, 10.0f + 3.0f * std::sin(a1), 1e-4f);
      EXPECT_NEAR(v[1].z, 20.0f + 3.0f * std::cos(a1), 1e-4f);
      EXPECT_EQ(v[0].y, 2.0f);
    }
  }
}

TEST_F(WorldMarksTest, SilhouettesFillEachPlayersStencilMarkWithItsColourThroughTheInvertedBlend) {
  Make();
  D3DCOLOR colours[kSilhouettePlayers];
  BYTE numbers[kSilhouettePlayers];
  for (int i = 0; i < kSilhouettePlayers; ++i) {
    colours[i] = 0xFF000000u | static_cast<D3DCOLOR>(0x10 * i + 1);
    // The numbers are shifted by 3 against the slots, so a fill that used the slot index in place
    // of the player's number would give the wrong stencil reference.
    numbers[i] = static_cast<BYTE>((i + 3) % kSilhouettePlayers);
  }
  // Sets a depth function that differs from the one the fill uses, so that the check at the end
  // can tell whether it was put back.
  m_pDevice->SetRenderStateCached(D3DRS_ZFUNC, D3DCMP_LESS);
  ASSERT_EQ(FillSilhouettes(m_pDevice, colours, numbers), XXX_OK);
  // The render states in force at each draw, in order.
  std::map<DWORD, DWORD> states;
  int quad = 0;
  // Replays the recorded calls and keeps the last value of each state, so that every draw is
  // checked against what is in force at that moment, no matter when it was set.
  for (const SXxxD3DCall& call : XxxD3DNullCalls()) {
    if (call.method == "IDirect3DDevice9::SetRenderState") states[call.args[0]] = call.args[1];
    if (call.method != "IDirect3DDevice9::DrawPrimitiveUP") continue;
    ASSERT_LT(quad, kSilhouettePlayers);
    // Slot 0 has number 3, so its reference is (3 x 2 + 2) | 0x20 = 0x28.
    EXPECT_EQ(states[D3DRS_STENCILREF], (static_cast<DWORD>(numbers[quad]) * 2 + 2) | 0x20u) << quad;
    // The mask 0x3E compares bits 1 to 5 only; bit 0 and the two top bits of the stencil value
    // have no influence on the match.
    EXPECT_EQ(states[D3DRS_STENCILMASK], 0x3Eu);
    EXPECT_EQ(states[D3DRS_STENCILFUNC], static_cast<DWORD>(D3DCMP_EQUAL));
    EXPECT_EQ(states[D3DRS_STENCILENABLE], static_cast<DWORD>(TRUE));
    // The two blend factors are swapped against the usual ones, so a higher alpha shows less of
    // the colour. The alpha 0x5F checked below is 95 of 255, which gives about 63 percent player
    // colour and 37 percent of the picture behind.
    EXPECT_EQ(states[D3DRS_SRCBLEND], static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(states[D3DRS_DESTBLEND], static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(states[D3DRS_ZFUNC], static_cast<DWORD>(D3DCMP_ALWAYS));
    EXPECT_EQ(states[D3DRS_ZWRITEENABLE], static_cast<DWORD>(FALSE));
    EXPECT_EQ(states[D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_NONE));
    ++quad;
  }
  EXPECT_EQ(quad, kSilhouettePlayers);
  const std::vector<SXxxD3DDraw> draws = DrawsOf("DrawPrimitiveUP");
  ASSERT_EQ(draws.size(), static_cast<std::size_t>(kSilhouettePlayers));
  for (int i = 0; i < kSilhouettePlayers; ++i) {
    D3DCOLOR colour = 0;
    std::memcpy(&colour, draws[i].vertices.data() + 16, 4);  // after x, y, z, rhw
    // The colour keeps its red, green and blue, while its own alpha of 0xFF is replaced by 0x5F.
    EXPECT_EQ(colour, (colours[i] & 0x00FFFFFFu) | 0x5F000000u);
    float right = 0;
    std::memcpy(&right, draws[i].vertices.data() + sizeof(SW3TextVertex), 4);  // the second corner's x
    // Vertices already in screen space are placed half a pixel up and left, so that in Direct3D 9
    // pixel centres and the quad line up. At a width of 640 the right edge is 639.5.
    EXPECT_FLOAT_EQ(right, static_cast<float>(m_pDevice->GetD3DViewport().Width) - 0.5f);
  }
  // Each variable starts with a value other than the expected one, so a read that failed to fill
  // it would not pass.
  DWORD stencil = 1, zfunc = 0;
  m_pDevice->GetRenderStateCached(D3DRS_STENCILENABLE, &stencil);
  m_pDevice->GetRenderStateCached(D3DRS_ZFUNC, &zfunc);
  EXPECT_EQ(stencil, static_cast<DWORD>(FALSE));
  EXPECT_EQ(zfunc, static_cast<DWORD>(D3DCMP_LESS));
}

TEST_F(WorldMarksTest, SiegeSectorsOnlyForOwnOrAlliedCompleteUnitsOfTheLevel) {
  Make();
  SSiegeSectorUnit good;
  // This unit meets every condition. Each case below copies it and spoils a single field, so an
  // empty record can only come from that field.
  good.valid = good.hasPrimaryWeapon = good.complete = true;
  good.buildFlags = 1;
  good.level = m_pMap.get();
  good.relation = 1;
  good.x = 8.0f;
  good.y = 6.0f;
  good.angle = 90.0f;
  good.arc = 20.0f;
  good.minRange = 2.0f;
  good.range = 10.0f;
  struct SCase {
    const char* what;
    void (*spoil)(SSiegeSectorUnit&);
  };
  const SCase none[] = {{"enemy", [](SSiegeSectorUnit& u) { u.relation = 2; }},
                        {"unbuilt", [](SSiegeSectorUnit& u) { u.complete = false; }},
                        {"no flag", [](SSiegeSectorUnit& u) { u.buildFlags = 2; }},
                        {"no weapon", [](SSiegeSectorUnit& u) { u.hasPrimaryWeapon = false; }},
                        {"invalid", [](SSiegeSectorUnit& u) { u.valid = false; }},
                        {"other level", [](SSiegeSectorUnit& u) { u.level = nullptr; }}};
  for (const SCase& c : none) {
    SSiegeSectorUnit unit = good;
    c.spoil(unit);
    XxxD3DNullClearCalls();
    ASSERT_EQ(DrawSiegeSectors(m_pDevice, m_pDecals.get(), m_apTextures[0], m_pMap.get(), {unit}), XXX_OK);
    // A unit that is left out is no error: the call succeeds and simply draws nothing.
    EXPECT_TRUE(XxxD3DNullDraws().empty()) << c.what;
  }
  XxxD3DNullClearCalls();
  ASSERT_EQ(DrawSiegeSectors(m_pDevice, m_pDecals.get(), m_apTextures[0], m_pMap.get(), {good}), XXX_OK);
  const std::vector<SXxxD3DDraw> draws = DrawsOf("DrawIndexedPrimitive");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].textures[0], TextureId(0));
  EXPECT_EQ(m_pDevice->GetAppliedRenderState(D3DRS_TEXTUREFACTOR), 0x2000FF00u);
  float x, z, direction, aperture, inner, outer;
  m_pDecals->GetSector(&x, &z, &direction, &aperture, &inner, &outer);
  EXPECT_FLOAT_EQ(x, 4.0f);
  EXPECT_FLOAT_EQ(z, 3.0f);
  EXPECT_FLOAT_EQ(direction, 90.0f * 0.017453292f);
  // The factor is twice that of degrees to radians, so the arc counts to each side of the
  // direction: 20 gives an aperture of 40 degrees, about 0.698.
  EXPECT_FLOAT_EQ(aperture, 20.0f * 0.034906585f);
  // Ranges are in half cells like the position, so 2 and 10 become radii of 1 and 5.
  EXPECT_FLOAT_EQ(inner, 1.0f);
  EXPECT_FLOAT_EQ(outer, 5.0f);
}

TEST_F(WorldMarksTest, GroundDecalRecordsAreProjectedDecalsInTheirOrderWithTheTexture) {
  Make();
  // An empty list succeeds and draws nothing.
  ASSERT_EQ(DrawGroundDecalRecords(m_pDevice, m_pDecals.get(), m_apTextures[0], {}), XXX_OK);
  EXPECT_TRUE(XxxD3DNullDraws().empty());
  SGroundDecalRecord green;
  green.x = 4.0f;
  green.y = 3.0f;
  green.width = green.depth = 1.0f;
  green.colour = 0xFF00AA00u;
  SGroundDecalRecord red = green;
  red.x = 5.0f;
  red.colour = 0xFFFF0000u;
  // Without a device or a decal renderer the call is refused, even though there is a record to
  // draw.
  EXPECT_EQ(DrawGroundDecalRecords(nullptr, m_pDecals.get(), m_apTextures[0], {green}), W3_E_INVALIDARG);
  EXPECT_EQ(DrawGroundDecalRecords(m_pDevice, nullptr, m_apTextures[0], {green}), W3_E_INVALIDARG);
  ASSERT_EQ(DrawGroundDecalRecords(m_pDevice, m_pDecals.get(), m_apTextures[0], {green}), XXX_OK);
  // One decal may need more than one draw, so the number is measured here and the list of two has
  // to give exactly twice as many.
  const std::size_t one = DrawsOf("DrawIndexedPrimitive").size();
  ASSERT_GE(one, 1u);
  EXPECT_EQ(m_pDevice->GetAppliedRenderState(D3DRS_TEXTUREFACTOR), 0xFF00AA00u);
  XxxD3DNullClearCalls();
  ASSERT_EQ(DrawGroundDecalRecords(m_pDevice, m_pDecals.get(), m_apTextures[0], {green, red}), XXX_OK);
  const std::vector<SXxxD3DDraw> draws = DrawsOf("DrawIndexedPrimitive");
  ASSERT_EQ(draws.size(), 2 * one);
  for (const SXxxD3DDraw& draw : draws) EXPECT_EQ(draw.textures[0], TextureId(0));
  // The colour left in the texture factor is that of the last record, which shows that red was
  // drawn after green, in list order.
  EXPECT_EQ(m_pDevice->GetAppliedRenderState(D3DRS_TEXTUREFACTOR), 0xFFFF0000u);
}

TEST_F(WorldMarksTest, ThePlacementMatrixScalesTurnsMovesAndSkews) {
  SPlacementRecord r;
  r.x = 10.0f;
  r.y = 6.0f;
  r.height = 3.0f;
  r.baseOffset = 1.0f;
  r.k = 128;
  r.angle = 180.0f;
  r.heightFactor = 0.5f;
  r.typeScale[0] = 2.0f;
  r.typeScale[1] = 3.0f;
  r.typeScale[2] = 4.0f;
  r.skew = 0.25f;
  D3DMATRIX m{};
  PlacementMatrix(r, &m);
  // 128 x 0.0000390625 is 0.005, so y0 is 2.005.
  const float y0 = 2.0f + 128.0f * 0.0000390625f;
  struct SCase {
    float in[3];
    float out[3];
  };
  // Half-turned: x and z flip; z is scaled by 4 x 0.5 and lifts y by the
  // skew.
  const SCase cases[] = {{{0, 0, 0}, {5.0f, y0, -3.0f}},
                         {{1, 0, 0}, {3.0f, y0, -3.0f}},
                         {{0, 1, 0}, {5.0f, y0 + 3.0f, -3.0f}},
                         {{0, 0, 1}, {5.0f, y0 + 0.25f, -5.0f}}};
  for (const SCase& c : cases) {
    // Points are row vectors, as Direct3D has them, so the move stands in the fourth row. The case
    // (0, 0, 0) therefore tests the move alone: x and y are halved to 5 and 3, and the second
    // becomes a negative z.
    const float x = c.in[0] * m._11 + c.in[1] * m._21 + c.in[2] * m._31 + m._41;
    const float y = c.in[0] * m._12 + c.in[1] * m._22 + c.in[2] * m._32 + m._42;
    const float z = c.in[0] * m._13 + c.in[1] * m._23 + c.in[2] * m._33 + m._43;
    EXPECT_NEAR(x, c.out[0], 1e-5f) << c.in[0] << c.in[1] << c.in[2];
    EXPECT_NEAR(y, c.out[1], 1e-6f) << c.in[0] << c.in[1] << c.in[2];
    EXPECT_NEAR(z, c.out[2], 1e-5f) << c.in[0] << c.in[1] << c.in[2];
  }
}

TEST_F(WorldMarksTest, GhostsStopAtTheFirstTypeWithoutAModel) {
  Make();
  CW3Object* first = nullptr;
  CW3Object* last = nullptr;
  ASSERT_EQ(m_pDevice->CreateObjectFromModel(&first, nullptr, "ghost1", CW3ModelData{}, {}), XXX_OK);
  ASSERT_EQ(m_pDevice->CreateObjectFromModel(&last, nullptr, "ghost2", CW3ModelData{}, {}), XXX_OK);
  std::vector<SPlacementRecord> records(3);
  // The middle record keeps no model. The drawing ends there without an error, so the third is not
  // reached although it has one.
  records[0].model = first;
  records[2].model = last;
  EXPECT_EQ(DrawPlacementGhosts(records, 0xFF3050FFu, 1000), XXX_OK);
  // The first object was set to a frame by its drawing, while the last keeps the -1 of an object
  // that never was.
  EXPECT_EQ(first->GetCurrentFrame(), 0);
  EXPECT_EQ(last->GetCurrentFrame(), -1);  // never reached
  m_pDevice->ReleaseObject(first);
  m_pDevice->ReleaseObject(last);
}

namespace {

// What a ghost's object is drawn with: its world matrix, its light factor
// and its opacity, as each draw tells its world matrix.
class CGhostDrawLog : public IW3DrawObserver {
 public:
  void OnNodeMatrix(int, const SW3NodeTrack&, D3DXMATRIX*, LONG) override {}
  bool OnMesh(LONG, const CW3Mesh&) override { return true; }
  void OnMeshDone(LONG, const CW3Mesh&) override {}
  void OnBegin(CW3Object*) override {}
  void OnFrame(LONG) override {}
  void OnWorldMatrix(const D3DMATRIX& matrix) override {
    // The callback is optional: until a test sets one, a world matrix is ignored.
    if (atDraw) atDraw(matrix);
  }
  std::function<void(const D3DMATRIX&)> atDraw;
};

}  // namespace

// Each record's model is drawn once, in order, by its placement matrix,
// with light factor 1.0 and opacity 0.4, whatever the colour.
// Each ghost by its matrix at opacity 0.4, the whole model in the placing
// player's colour: lit in it, with a glow of it in the shade; the model's
// own colours (the buildings that stand share it) come back after.
TEST_F(WorldMarksTest, GhostsAreDrawnByTheirMatricesInThePlayersColourAtOpacityFourTenths) {
  Make();
  CW3Object* object = nullptr;
  ASSERT_EQ(m_pDevice->CreateObjectFromModel(&object, nullptr, "ghost", gobj_samples::SampleModel(), {}), XXX_OK);
  CGhostDrawLog log;
  // The object holds a pointer to a local of this test, so the observer is taken off again before
  // the object is released.
  object->SetObserver(&log);
  std::vector<D3DMATRIX> worlds;
  std::vector<SW3ObjectColors> colours;
  // The colours are copied during the draw because they hold only for that time; once
  // DrawPlacementGhosts() returns, the object has its former ones again.
  log.atDraw = [&](const D3DMATRIX& world) {
    worlds.push_back(world);
    colours.push_back(object->GetObjectColours());
  };
  std::vector<SPlacementRecord> records(2);
  records[0].x = 8.0f;
  records[0].y = 4.0f;
  records[1].x = 2.0f;
  records[1].y = 6.0f;
  records[1].height = 1.0f;
  records[1].k = 3;
  // Both ghosts share one object, so each has to be drawn with its own matrix before the next one
  // changes it.
  for (SPlacementRecord& r : records) r.model = object;
  // The second colour is black with an alpha of 0. The opacity expected below is the same for
  // both, so the alpha of the player's colour plays no part in it.
  for (const D3DCOLOR colour : {0xFF3366FFu, 0x00000000u}) {
    SCOPED_TRACE(colour);
    worlds.clear();
    colours.clear();
    EXPECT_EQ(DrawPlacementGhosts(records, colour, 1000), XXX_OK);
    ASSERT_EQ(worlds.size(), 2u);
    // For 0xFF3366FF these are 51, 102 and 255 over 255, so 0.2, 0.4 and 1.0.
    const float rgb[3] = {((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f};
    for (std::size_t i = 0; i < worlds.size(); ++i) {
      for (int c = 0; c < 3; ++c) {
        EXPECT_FLOAT_EQ(colours[i].afDiffuse[c], rgb[c] * kGhostLit) << i << " " << c;
        EXPECT_FLOAT_EQ(colours[i].afAmbient[c], rgb[c] * kGhostLit) << i << " " << c;
        EXPECT_FLOAT_EQ(colours[i].afEmissive[c], rgb[c] * kGhostGlow) << i << " " << c;
      }
      EXPECT_FLOAT_EQ(colours[i].afDiffuse[3], kGhostOpacity);
      D3DMATRIX want;
      PlacementMatrix(records[i], &want);
      // The matrices must agree bit for bit, which works because both come from PlacementMatrix()
      // with the same record.
      EXPECT_EQ(std::memcmp(&worlds[i], &want, sizeof(want)), 0) << i;
    }
    EXPECT_EQ(object->GetColors(), nullptr);
  }
  // Colours the model had of its own (a light set's) are its own again.
  SW3ObjectColors lightSet{};
  lightSet.afDiffuse[0] = 0.25f;
  object->SetColors(&lightSet, 0.5f);
  EXPECT_EQ(DrawPlacementGhosts(records, 0xFF3366FFu, 1000), XXX_OK);
  EXPECT_EQ(object->GetColors(), &lightSet);
  EXPECT_FLOAT_EQ(object->GetColorFactor(), 0.5f);
  // The light set is a local and the object keeps only its address, so it is removed before the
  // object is used or released elsewhere.
  object->SetColors(nullptr, 1.0f);
  object->SetObserver(nullptr);
  m_pDevice->ReleaseObject(object);
}

TEST_F(WorldMarksTest, SilhouettesOfSlotsOutsideTheMaskAreLeftOut) {
  Make();
  D3DCOLOR colours[kSilhouettePlayers] = {};
  BYTE numbers[kSilhouettePlayers];
  for (int i = 0; i < kSilhouettePlayers; ++i) numbers[i] = static_cast<BYTE>(i);
  // Bits 1 and 4 choose two slots; bit 20 gives no fill at all, as only two references come out.
  ASSERT_EQ(FillSilhouettes(m_pDevice, colours, numbers, (1u << 1) | (1u << 4) | (1u << 20)), XXX_OK);
  std::vector<DWORD> references;
  DWORD reference = 0;
  for (const SXxxD3DCall& call : XxxD3DNullCalls()) {
    // Remembers the latest stencil reference and notes it at each draw, which yields one value per
    // fill, in order.
    if (call.method == "IDirect3DDevice9::SetRenderState" && call.args[0] == D3DRS_STENCILREF) reference = call.args[1];
    if (call.method == "IDirect3DDevice9::DrawPrimitiveUP") references.push_back(reference);
  }
  // Here each number equals its slot, so the references are 4 | 0x20 = 0x24 and 10 | 0x20 = 0x2A.
  EXPECT_EQ(references, (std::vector<DWORD>{(1 * 2 + 2) | 0x20u, (4 * 2 + 2) | 0x20u}));
  // An empty mask touches nothing.
  XxxD3DNullClearCalls();
  // Not only are there no draws: no render state is set either, so the record stays completely
  // empty.
  ASSERT_EQ(FillSilhouettes(m_pDevice, colours, numbers, 0), XXX_OK);
  EXPECT_TRUE(XxxD3DNullCalls().empty());
}
