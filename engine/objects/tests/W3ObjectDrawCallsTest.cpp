/*
 * Draws small objects on the null Direct3D device and checks the calls that reach it: which ranges
 * are drawn, in what order, with which shader, render states and constants. A test builds a model,
 * realizes it through the fixture, which then empties the call log, draws, and replays the log
 * into one snapshot per indexed draw. The log holds only changes, so the followed render states
 * are read into a shared baseline just before it is emptied. Observer, override and pass
 * controller doubles record the callbacks made during a draw. Later tests cover portraits, vertex
 * colours, morphing, material passes and shadow volumes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/objects/W3EffectLink.h"
#include "engine/objects/W3MaterialPass.h"
#include "engine/objects/tests/W3ObjectFixture.h"
#include "engine/shaders/W3MaterialStateCache.h"
#include "engine/shaders/W3ShaderLibrary.h"
#include "engine/shaders/W3ShaderManager.h"
#include "engine/texture/tests/W3TextureFixture.h"
#include "particles/effect/ParticleEffect.h"

namespace {

// What the device held when a DrawIndexedPrimitive ran: the draw's
// arguments, the render states the log had set by then and the vertex
// shader bound.
struct SDrawCallsSnapshot {
  std::vector<DWORD> args;  // type, base vertex, minimum index, vertex count, start index, primitive count
  std::map<DWORD, DWORD> states;
  DWORD shader = 0;
  // A state that was neither in the baseline nor set since answers 0xDEAD, so a missing state is
  // not mistaken for one that was set to 0.
  DWORD State(DWORD state) const {
    auto found = states.find(state);
    return found == states.end() ? 0xDEADu : found->second;
  }
};

// The render states the snapshots follow, read from the device before a
// draw (the log shows only the changes).
const D3DRENDERSTATETYPE kDrawCallsFollowed[] = {D3DRS_COLORWRITEENABLE, D3DRS_ZWRITEENABLE, D3DRS_ALPHAREF,
                                                  D3DRS_FOGENABLE, D3DRS_LIGHTING, D3DRS_TEXTUREFACTOR};

// Shared by the two functions below: clearing the log fills it and taking snapshots starts from
// it.
std::map<DWORD, DWORD> g_DrawCallsBaseline;

// Empties the log and takes the followed states as they are now.
void DrawCallsClearLog(IDirect3DDevice9* d3d) {
  // The baseline must be taken at the same moment the log is emptied. A state set earlier and not
  // set again would otherwise be unknown to the snapshots, although the device still holds it.
  g_DrawCallsBaseline.clear();
  for (D3DRENDERSTATETYPE state : kDrawCallsFollowed) {
    DWORD value = 0;
    if (d3d->GetRenderState(state, &value) == D3D_OK) g_DrawCallsBaseline[state] = value;
  }
  XxxD3DNullClearCalls();
}

// Walks the log in order and carries the states and the shader forward, so each draw gets what was
// in force when it ran. The shader has no baseline and starts at 0: one bound before the log was
// emptied and not bound again shows as 0. The log is left as it is, so a test can ask more than
// once.
std::vector<SDrawCallsSnapshot> DrawCallsSnapshots() {
  std::vector<SDrawCallsSnapshot> out;
  std::map<DWORD, DWORD> states = g_DrawCallsBaseline;
  DWORD shader = 0;
  for (const SXxxD3DCall& call : XxxD3DNullCalls()) {
    if (call.method == "IDirect3DDevice9::SetRenderState" && call.args.size() == 2) states[call.args[0]] = call.args[1];
    if (call.method == "IDirect3DDevice9::SetVertexShader" && !call.args.empty()) shader = call.args[0];
    if (call.method == "IDirect3DDevice9::DrawIndexedPrimitive") {
      // Every draw the object makes is one the device takes.
      EXPECT_EQ(call.result, D3D_OK) << call.Text();
      // The state map is copied into the snapshot, so changes after this draw do not reach back
      // into it.
      out.push_back({call.args, states, shader});
    }
  }
  return out;
}

// A missing handle or shader gives 0, the same value a snapshot has when no shader was bound.
// Tests that could confuse the two assert the handle first.
DWORD DrawCallsShaderId(const SW3ShaderHandle* handle) {
  if (handle == nullptr || handle->pShader == nullptr) return 0;
  return XxxD3DNullObjectId(handle->pShader->GetShader());
}

// A mesh of four corners whose range r draws triangle r (one triangle of
// the quad after the other) with material materials[r].
CW3Mesh DrawCallsMesh(const std::vector<LONG>& materials, DWORD flags = 0, LONG meshLevel = -1) {
  // All corners share normal 0 and texture coordinate 0; only the positions differ, which is
  // enough to tell the triangles apart.
  CW3Mesh mesh;
  mesh.m_strName = "hull";
  mesh.m_dwFlags = flags;
  mesh.m_iMeshLevel = meshLevel;
  mesh.m_Positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  mesh.m_Normals = {{0, 0, 1}};
  mesh.m_TexCoords = {{0, 0}};
  mesh.m_Corners = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  // Even ranges use vertices 0 to 2 and odd ones 1 to 3, so the lowest vertex is r % 2 and both
  // span 3 vertices. Range 1, for example, starts at index 3 with minimum vertex 1. The start
  // index 3 * r lets the tests recognise a range in the log.
  for (std::size_t r = 0; r < materials.size(); ++r) {
    mesh.m_Triangles.push_back(r % 2 == 0 ? SW3Triangle{{0, 1, 2}, 0} : SW3Triangle{{1, 3, 2}, 0});
    SW3DrawRange range;
    range.iPrimitiveType = D3DPT_TRIANGLELIST;
    range.iStartIndex = static_cast<LONG>(3 * r);
    range.iPrimitiveCount = 1;
    range.iMaterial = materials[r];
    range.iMinVertex = static_cast<LONG>(r % 2);
    range.iVertexCount = 3;
    mesh.m_DrawRanges.push_back(range);
  }
  return mesh;
}

// Materials made here differ in nothing but the texture, so any difference in how stone and glass
// are drawn comes from the texture's format.
CW3Material DrawCallsMaterial(const char* texture) {
  CW3Material material;
  material.m_iLayerCount = 1;
  material.m_Layers[0].strTexture = texture;
  material.m_Layers[0].dwColorOp = 4;
  material.m_Layers[0].dwColorArg1 = 2;
  material.m_Layers[0].dwAlphaOp = 2;
  material.m_Layers[0].dwAlphaArg1 = 2;
  return material;
}

// Reads the constants when each mesh is done and can refuse meshes.
class CDrawCallsObserver : public IW3DrawObserver {
 public:
  explicit CDrawCallsObserver(IDirect3DDevice9* d3d) : m_pD3D(d3d) {}
  // The mesh is noted before it is answered for, so a refused one still leaves its "mesh" event
  // but gets no "done".
  bool OnMesh(LONG iPart, const CW3Mesh&) override {
    m_Events.push_back("mesh " + std::to_string(iPart));
    return iPart != m_iRefused;
  }
  void OnMeshDone(LONG iPart, const CW3Mesh&) override {
    m_Events.push_back("done " + std::to_string(iPart));
    // Nine registers of four floats: register n starts at float 4 * n, so c4 is at 16 and c8 at
    // 32. They are read here, mesh by mesh, because the next mesh may overwrite them.
    std::vector<float> c(4 * 9);
    EXPECT_EQ(m_pD3D->GetVertexShaderConstantF(0, c.data(), 9), D3D_OK);
    m_Constants.push_back(c);
  }
  void OnNodeMatrix(int, const SW3NodeTrack&, D3DXMATRIX*, LONG) override {}
  void OnBegin(CW3Object*) override { m_Events.push_back("begin"); }
  void OnFrame(LONG iFrame) override { m_Events.push_back("frame " + std::to_string(iFrame)); }
  void OnWorldMatrix(const D3DMATRIX& matrix) override {
    m_Events.push_back("world");
    m_World = matrix;
  }

  IDirect3DDevice9* m_pD3D;
  // Part numbers start at 0, so -1 refuses none.
  LONG m_iRefused = -1;
  std::vector<std::string> m_Events;
  std::vector<std::vector<float>> m_Constants;  // c0-c8 of each mesh done
  D3DMATRIX m_World{};
};

// Answers the material as it comes and the shader index the test asks for.
class CDrawCallsOverride : public IW3MaterialOverride {
 public:
  void BeginDraw() override { ++m_nBegins; }
  void EndDraw() override { ++m_nEnds; }
  // Keeps the two bytes as they were on entry and changes neither, so the draw goes on with its
  // own choice.
  CW3Material* SelectMaterial(CW3Material* pMaterial, BYTE* pbForce, BYTE* pbKeepPrevious) override {
    m_Entry.push_back({*pbForce, *pbKeepPrevious});
    return pMaterial;
  }
  // Notes the flags the object worked out, then takes the next prepared answer. Once the answers
  // run out the flags go back unchanged, so later draws behave as if no override were set.
  LONG SelectShaderIndex(CW3Material*, DWORD dwFlags) override {
    m_Flags.push_back(dwFlags);
    const LONG index = m_Answers.empty() ? static_cast<LONG>(dwFlags) : m_Answers.front();
    if (!m_Answers.empty()) m_Answers.erase(m_Answers.begin());
    return index;
  }
  int m_nBegins = 0;
  int m_nEnds = 0;
  std::vector<std::vector<BYTE>> m_Entry;
  std::vector<DWORD> m_Flags;
  std::vector<LONG> m_Answers;
};

// Adds to the object fixture two textures, a known light 0 and an open scene. The expected colour
// constants below are worked out from this light.
class W3ObjectDrawCallsTest : public W3ObjectFixture {
 protected:
  void SetUp() override {
    // The base sets up the file provider and the device used below, so it has to run first.
    W3ObjectFixture::SetUp();
    // Opaque (no alpha in the format) and alpha-blended textures.
    m_Main.Put("stone.gtex", MakeGtex(D3DFMT_X8R8G8B8, 1, 4, 4, {PlainLevel(4, 4, 4, 0x80)}));
    m_Main.Put("glass.gtex", MakeGtex(D3DFMT_A8R8G8B8, 1, 4, 4, {PlainLevel(4, 4, 4, 0x80)}));
    D3DLIGHT9 light;
    std::memset(&light, 0, sizeof(light));
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Direction = {0, -1, 0};
    // Ambient, diffuse and specular differ in every channel, so a constant computed from the wrong
    // light colour shows up in the comparison. The diffuse alpha of 0.5 appears again in the alpha
    // of c6.
    light.Ambient = {0.2f, 0.4f, 0.6f, 1.0f};
    light.Diffuse = {1.0f, 0.5f, 0.25f, 0.5f};
    light.Specular = {0.1f, 0.2f, 0.4f, 1.0f};
    ASSERT_EQ(m_pDevice->GetD3DDevice()->SetLight(0, &light), D3D_OK);
    D3DXMatrixIdentity(&m_Identity);
    // Direct3D 9 accepts draw calls only between BeginScene and EndScene, so the scene stays open
    // for the whole test.
    ASSERT_EQ(D3D()->BeginScene(), D3D_OK);
  }
  void TearDown() override {
    // The device may be null if the setup failed. The scene is closed while the base still holds
    // the device.
    if (m_pDevice != nullptr) D3D()->EndScene();
    W3ObjectFixture::TearDown();
  }
  IDirect3DDevice9* D3D() const { return m_pDevice->GetD3DDevice(); }
  // A realized object of the model, with the call log emptied.
  std::unique_ptr<CW3Object> Realized(const char* name, const CW3ModelData& model,
                                      const CW3AnimSet& anims = CW3AnimSet()) {
    // Loading and realizing make device calls of their own. Emptying the log after them leaves
    // just what the test itself causes.
    auto object = LoadedObject(name, model, anims);
    EXPECT_EQ(object->Realize(), XXX_OK) << name;
    DrawCallsClearLog(D3D());
    return object;
  }
  // The model of one mesh with the materials (stone, glass) and ranges.
  static CW3ModelData StoneAndGlass(const std::vector<LONG>& ranges) {
    // Each entry of ranges is a material index: 0 draws with stone, 1 with glass. {0, 1, 0} gives
    // three ranges with the blended one in the middle.
    CW3ModelData model;
    model.m_Materials = {DrawCallsMaterial("stone.gtex"), DrawCallsMaterial("glass.gtex")};
    model.m_Meshes = {DrawCallsMesh(ranges)};
    return model;
  }

  D3DXMATRIX m_Identity;
};

TEST_F(W3ObjectDrawCallsTest, RealizeGivesEveryMaterialItsEntryAndUnloadGivesThemBack) {
  CW3ModelData model = StoneAndGlass({0, 1});
  // This second mesh uses only glass, so its flag changes the mask of glass (0x29A to 0x2DA) and
  // leaves that of stone.
  model.m_Meshes.push_back(DrawCallsMesh({1}, W3_MESH_HEIGHT_ALPHA));
  // The flag is what gives the object a depth entry, which the shadow map draw needs.
  model.m_dwFlags = W3_MODEL_SHADOW_CASTER;
  auto object = Realized("entries.gobj", model);
  const CW3Material& stone = object->GetModel().m_Materials[0];
  const CW3Material& glass = object->GetModel().m_Materials[1];
  ASSERT_NE(stone.m_pShaderEntry, nullptr);
  ASSERT_NE(glass.m_pShaderEntry, nullptr);
  EXPECT_EQ(stone.m_pShaderEntry->dwOptionMask, 0x29Au);
  EXPECT_EQ(glass.m_pShaderEntry->dwOptionMask, 0x2DAu) << "the height-alpha mesh adds 0x40";
  ASSERT_TRUE(stone.m_pFlatPass);
  ASSERT_NE(stone.m_pFlatPass->m_pShaderEntry, nullptr);
  // Plain stages share one entry per mask: the flat pass's key is its own.
  EXPECT_EQ(stone.m_pShaderEntry->apShaders[0x08] != nullptr, true);
  ASSERT_NE(object->GetDepthEntry(), nullptr);
  EXPECT_NE(object->GetDepthEntry()->apShaders[W3_VARIANT_SHADOW_MAP], nullptr);
  // The cache entries are kept by pointer because the object forgets them on unload, while their
  // counts can still be read from the cache.
  SW3MaterialStateEntry* entry = stone.m_pShaderEntry;
  SW3MaterialStateEntry* depth = object->GetDepthEntry();
  // Other materials, such as the flat passes, may share the entry, so the count is compared with
  // its value before the unload. The depth entry has this object as its one holder and must fall
  // to 0.
  const LONG holders = entry->nRefs;
  ASSERT_GE(holders, 1);
  object->Unload(false);
  EXPECT_EQ(entry->nRefs, holders - 1);
  EXPECT_EQ(depth->nRefs, 0);
  EXPECT_EQ(depth->apShaders[W3_VARIANT_SHADOW_MAP], nullptr) << "the last holder gave the shaders back";
  EXPECT_EQ(object->GetDepthEntry(), nullptr);
}

TEST_F(W3ObjectDrawCallsTest, TexturedDrawUploadsTheBlockAndTheColoursAndDrawsEachRange) {
  auto object = Realized("unit.gobj", StoneAndGlass({0, 0}));
  // View moves z by 5 and projection scales by 2, 3 and 1. With the world's move by (1, 2, 3),
  // each matrix leaves its own trace in the result, and a wrong order of multiplication gives
  // other sums.
  const D3DXMATRIX view = [] {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 0, 0, 5);
    return m;
  }();
  D3DXMATRIX projection;
  D3DXMatrixScaling(&projection, 2, 3, 1);
  m_pDevice->SetTransformCached(D3DTS_VIEW, &view);
  m_pDevice->SetTransformCached(D3DTS_PROJECTION, &projection);
  D3DXMATRIX world;
  D3DXMatrixTranslation(&world, 1, 2, 3);
  // The alphas of 9 must not turn up in any constant: the alpha of the draw is used instead.
  const SW3ObjectColors record = {{1, 2, 4, 9}, {2, 2, 2, 9}, {4, 4, 4, 9}, {0.5f, 0.25f, 0.125f, 9}, 30.0f};
  object->SetColors(&record, 2.0f);
  CDrawCallsObserver observer(D3D());
  object->SetObserver(&observer);
  ASSERT_EQ(object->Draw(world, 0xFFFFFFFFu, 0.5f, 0.8f), XXX_OK);

  const std::vector<SDrawCallsSnapshot> draws = DrawCallsSnapshots();
  ASSERT_EQ(draws.size(), 2u) << "one DrawIndexedPrimitive per range";
  // Parts share vertex buffers, so the base vertex depends on where this part was placed. The
  // minimum index in the arguments is relative to it.
  const DWORD firstVertex = object->GetPart(0)->m_pVertexRange->FirstVertex();
  EXPECT_EQ(draws[0].args, (std::vector<DWORD>{D3DPT_TRIANGLELIST, firstVertex, 0, 3, 0, 1}));
  EXPECT_EQ(draws[1].args, (std::vector<DWORD>{D3DPT_TRIANGLELIST, firstVertex, 1, 3, 3, 1}));
  const SW3MaterialStateEntry* entry = object->GetModel().m_Materials[0].m_pShaderEntry;
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(draws[0].shader, DrawCallsShaderId(entry->apShaders[0])) << "no fog, no variant bits";

  // Both ranges belong to one mesh, so the observer is called once although there are two draws.
  ASSERT_EQ(observer.m_Constants.size(), 1u);
  const std::vector<float>& c = observer.m_Constants[0];
  // c0-c3: the transposed world-view-projection. The corner (1, 1, 1) goes
  // to (2, 3, 4), (2, 3, 9), then (4, 9, 9).
  EXPECT_FLOAT_EQ(c[0] + c[1] + c[2] + c[3], 4.0f);
  EXPECT_FLOAT_EQ(c[4] + c[5] + c[6] + c[7], 9.0f);
  EXPECT_FLOAT_EQ(c[8] + c[9] + c[10] + c[11], 9.0f);
  EXPECT_FLOAT_EQ(c[3], 2.0f);
  // The register holds the direction toward the light: the light's (0, -1, 0) with its sign
  // turned.
  ObjectExpect4(&c[16], 0.0f, 1.0f, 0.0f, 1.0f, "c4 light direction");
  // The record times brightness 0.5, alphas 0.8, its emissive colour added.
  ObjectExpect4(&c[20], 0.7f, 0.65f, 0.725f, 0.8f, "c5");
  // Red is light 1.0 * record 1 * brightness 0.5 = 0.5, and the other two channels come out the
  // same. Alpha is the light's 0.5 times the draw's 0.8. In c5 above, red is 0.2 * 2 * 0.5 plus
  // the emissive 0.5, which makes 0.7.
  ObjectExpect4(&c[24], 0.5f, 0.5f, 0.5f, 0.4f, "c6");
  ObjectExpect4(&c[28], 0.2f, 0.4f, 0.8f, 0.8f, "c7");
  ObjectExpect4(&c[32], 0.0f, 1.0f, 9999.0f, 2.0f, "c8");
  EXPECT_EQ(observer.m_Events, (std::vector<std::string>{"begin", "world", "mesh 0", "done 0"}));
  // The observer is declared after the object and so is destroyed first; it is detached so that
  // the object does not keep a pointer to it.
  object->SetObserver(nullptr);
}

TEST_F(W3ObjectDrawCallsTest, UntexturedDrawTintsTheLightWithTheDrawColourAndALentBlockGivesOnlyItsTwoMatrices) {
  CW3ModelData model = StoneAndGlass({0});
  model.m_Materials[0].m_Layers[0].strTexture = "missing.gtex";
  // Drops glass, so the one material left names a texture that no provider has. That makes the
  // object count as untextured.
  model.m_Materials.resize(1);
  auto object = Realized("bare.gobj", model);
  ASSERT_TRUE(object->IsUntextured());
  CDrawCallsObserver observer(D3D());
  object->SetObserver(&observer);
  SW3TransformBlock lent;
  D3DXMatrixTranslation(&lent.ViewProjection, 100, 0, 0);
  D3DXMatrixScaling(&lent.ViewT, 4, 4, 4);
  // A value that cannot come from light 0. If the draw took the direction from the lent block, c4
  // would show 42.
  lent.afLightDirection[0] = 42.0f;
  object->SetTransformBlock(&lent);
  D3DXMATRIX world;
  D3DXMatrixTranslation(&world, 5, 6, 7);
  // The colour is ARGB: red 0xFF is 1, green 0x00 is 0 and blue 0x33 is 51 / 255 = 0.2. Because
  // the object has no texture, the light constants are multiplied by it.
  ASSERT_EQ(object->Draw(world, 0xFFFF0033u, 1.0f, 0.5f), XXX_OK);
  const std::vector<SDrawCallsSnapshot> draws = DrawCallsSnapshots();
  ASSERT_EQ(draws.size(), 1u);
  CW3MaterialStateCache* cache = m_pDevice->GetMaterialStateCache();
  EXPECT_EQ(draws[0].shader, DrawCallsShaderId(cache->GetDefaultEntry()->apShaders[0])) << "the default entry";
  ASSERT_EQ(observer.m_Constants.size(), 1u);
  const std::vector<float>& c = observer.m_Constants[0];
  // World x of 5 plus the lent 100. The world's y of 6 comes through unchanged in c1, as the lent
  // matrix moves x only.
  EXPECT_FLOAT_EQ(c[3], 105.0f) << "x moved by the world and the lent view-projection";
  EXPECT_FLOAT_EQ(c[7], 6.0f);
  ObjectExpect4(&c[16], 0.0f, 1.0f, 0.0f, 1.0f, "the light direction is the device's, not the lent one");
  // Red 1, green 0, blue 0.2 of the draw colour.
  ObjectExpect4(&c[20], 0.2f, 0.0f, 0.12f, 0.5f, "c5");
  // Blue is the light's 0.25 times 0.2, which gives 0.05; alpha is the light's 0.5 times the
  // draw's 0.5. No colour record is set, so the light enters unscaled at brightness 1.
  ObjectExpect4(&c[24], 1.0f, 0.0f, 0.05f, 0.25f, "c6");
  ObjectExpect4(&c[28], 0.1f, 0.0f, 0.08f, 0.5f, "c7");
  // The lent block served one draw: the next reads the device's matrices.
  DrawCallsClearLog(D3D());
  ASSERT_EQ(object->Draw(world, 0xFFFFFFFFu, 1.0f, 1.0f), XXX_OK);
  // The observer goes on collecting over both draws, so the second draw is entry 1. Its x is 5,
  // the world alone, with the lent 100 gone.
  ASSERT_EQ(observer.m_Constants.size(), 2u);
  EXPECT_FLOAT_EQ(observer.m_Constants[1][3], 5.0f);
  object->SetObserver(nullptr);
}

TEST_F(W3ObjectDrawCallsTest, MeshLevelsAndRenderModesChooseWhatIsDrawn) {
  CW3ModelData model = StoneAndGlass({});
  model.m_Materials.resize(1);
  // Mesh 0 is plain, mesh 1 is a depth mesh bound to level 2, and mesh 2 is a depth mesh with
  // level -1, which every level draws.
  model.m_Meshes = {DrawCallsMesh({0}), DrawCallsMesh({0}, W3_MESH_DEPTH, 2), DrawCallsMesh({0}, W3_MESH_DEPTH)};
  model.m_dwFlags = W3_MODEL_SHADOW_CASTER;
  auto object = Realized("levels.gobj", model);
  CDrawCallsObserver observer(D3D());
  object->SetObserver(&observer);
  struct SCase {
    LONG level;
    int mode;  // 0 Draw, 1 DrawShadow, 2 DrawShadowMap
    std::vector<std::string> meshes;
  };
  // A mesh with a level is drawn once the object's level reaches it: mesh 1 is missing at 1 and
  // present at 2 and 3. The shadow map additionally drops mesh 0, which lacks the depth flag.
  const SCase cases[] = {
      {1, 0, {"mesh 0", "mesh 2"}},
      {2, 0, {"mesh 0", "mesh 1", "mesh 2"}},
      {3, 0, {"mesh 0", "mesh 1", "mesh 2"}},
      {1, 2, {"mesh 2"}},  // depth only: meshes with flag 0x02
      {2, 2, {"mesh 1", "mesh 2"}},
      {2, 1, {}},  // a shadow caster casts no flat shadow
  };
  for (const SCase& c : cases) {
    // The level stays set on the object between draws, so each case sets its own.
    object->SetMeshLevel(c.level);
    observer.m_Events.clear();
    observer.m_Constants.clear();
    DrawCallsClearLog(D3D());
    const D3DXVECTOR3 light(0, -1, 0);
    const DWORD drawn = c.mode == 0   ? object->Draw(m_Identity, 0xFFFFFFFFu, 0.5f, 0.5f)
                        : c.mode == 1 ? object->DrawShadow(m_Identity, 0.5f)
                                      : object->DrawShadowMap(m_Identity, light);
    ASSERT_EQ(drawn, XXX_OK);
    std::vector<std::string> meshes;
    for (const std::string& event : observer.m_Events) {
      // Searching backwards from position 0 makes this a test for the prefix; "begin", "world" and
      // "done" events are left out.
      if (event.rfind("mesh", 0) == 0) meshes.push_back(event);
    }
    EXPECT_EQ(meshes, c.meshes) << c.level << " " << c.mode;
    // Every mesh here has one range, so the number of draws equals the number of meshes. The
    // materials are opaque, so no range is drawn a second time.
    EXPECT_EQ(DrawCallsSnapshots().size(), c.meshes.size()) << c.level << " " << c.mode;
    // The mesh of level 2 is drawn unlit.
    for (std::size_t i = 0; i < meshes.size(); ++i) {
      if (meshes[i] != "mesh 1") continue;
      // The index fits both lists because no mesh is refused here: each "mesh" event has one set
      // of constants, in the same order.
      const std::vector<float>& k = observer.m_Constants[i];
      ObjectExpect4(&k[20], 1, 1, 1, 1, "c5 of the level mesh");
      ObjectExpect4(&k[24], 0, 0, 0, 1, "c6 of the level mesh");
      ObjectExpect4(&k[28], 0, 0, 0, 1, "c7 of the level mesh");
    }
  }
  // The depth draw uses the depth entry and the shadow direction register.
  DrawCallsClearLog(D3D());
  // Level 0 leaves out the mesh of level 2, so the depth draw is a single one, of mesh 2.
  object->SetMeshLevel(0);
  ASSERT_EQ(object->DrawShadowMap(m_Identity, D3DXVECTOR3(0, 0, 2)), XXX_OK);
  const std::vector<SDrawCallsSnapshot> draws = DrawCallsSnapshots();
  ASSERT_EQ(draws.size(), 1u);
  const SW3ShaderHandle* depth = object->GetDepthEntry()->apShaders[W3_VARIANT_SHADOW_MAP];
  ASSERT_NE(depth, nullptr);
  EXPECT_EQ(draws[0].shader, DrawCallsShaderId(depth));
  // The constant below is read from this register, so the test first makes sure that the shader
  // was given one.
  ASSERT_GT(depth->nShadowDirReg, 0);
  float direction[4] = {};
  ASSERT_EQ(D3D()->GetVertexShaderConstantF(depth->nShadowDirReg, direction, 1), D3D_OK);
  // The light direction (0, 0, 2) arrives normalised and with its sign turned, as (0, 0, -1), with
  // 1 in the last component.
  ObjectExpect4(direction, 0.0f, 0.0f, -1.0f, 1.0f, "shadow direction");

  // Objects that cast no shadow map draw nothing into it, but a flat shadow.
  model.m_dwFlags = 0;
  // The same three meshes without the caster flag: the shadow map draw still succeeds but draws
  // nothing, and the flat shadow is now drawn. The level was not set on this object, and the one
  // draw is that of mesh 0.
  auto plain = Realized("plain.gobj", model);
  ASSERT_EQ(plain->DrawShadowMap(m_Identity, D3DXVECTOR3(0, -1, 0)), XXX_OK);
  EXPECT_TRUE(DrawCallsSnapshots().empty());
  ASSERT_EQ(plain->DrawShadow(m_Identity, 0.5f), XXX_OK);
  EXPECT_EQ(DrawCallsSnapshots().size(), 1u) << "only the mesh without flag 0x02";
  object->SetObserver(nullptr);
}

// The flat shadow takes its colour from light 0's ambient times the shade
// (each channel held to 1): the shadow map's grey, lighter for a fading
// caster; black without light.
TEST_F(W3ObjectDrawCallsTest, TheFlatShadowIsLightZerosAmbientTimesTheShade) {
  auto plain = Realized("grey.gobj", StoneAndGlass({0}));
  struct SCase {
    float r, g, b, shade;
    D3DCOLOR colour;
  };
  // Channels are cut down to whole numbers, not rounded: 0.5 * 255 = 127.5 gives 0x7F and 0.375 *
  // 255 = 95.6 gives 0x5F. Blue in the last case would be 1.5 and is held to 1, so it gives 0xFF
  // and cannot spill into its neighbour.
  const SCase cases[] = {
      {0.0f, 0.0f, 0.0f, 1.0f, 0xFF000000u},  // no light: black
      {0.5f, 0.5f, 0.5f, 1.0f, 0xFF7F7F7Fu},  // the grey of intensity 0.5
      {0.5f, 0.25f, 1.0f, 1.5f, 0xFFBF5FFFu},  // 0.75, 0.375, held to 1
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.colour);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Direction = {0.0f, -1.0f, 0.0f};
    light.Ambient = {c.r, c.g, c.b, 1.0f};
    // Replaces the fixture's light 0 for this case. The log is emptied afterwards, so the snapshot
    // belongs to the shadow draw alone.
    ASSERT_EQ(m_pDevice->SetLight(0, &light), XXX_OK);
    DrawCallsClearLog(D3D());
    ASSERT_EQ(plain->DrawShadow(m_Identity, c.shade), XXX_OK);
    const std::vector<SDrawCallsSnapshot> draws = DrawCallsSnapshots();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].State(D3DRS_TEXTUREFACTOR), c.colour);
  }
}

TEST_F(W3ObjectDrawCallsTest, VariantFlagsPickTheEntryAndARangeWithoutAShaderIsSkipped) {
  auto object = Realized("flags.gobj", StoneAndGlass({0, 0, 0}));
  CDrawCallsOverride chooser;
  object->SetMaterialOverride(&chooser);
  SW3FogParams fog;
  fog.iEnabled = 1;
  fog.fStart = 10;
  fog.fEnd = 20;
  object->SetFog(&fog);
  // The middle range asks for a variant that no shader has.
  chooser.m_Answers = {0x08, 0x06, 0x08};
  ASSERT_EQ(object->Draw(m_Identity, 0xFFFFFFFFu, 1.0f, 1.0f), XXX_OK);
  // These are the flags the object offered, before the answers replaced them: fog alone accounts
  // for 0x08. The refused middle range was still asked about.
  EXPECT_EQ(chooser.m_Flags, (std::vector<DWORD>{0x08, 0x08, 0x08}));
  std::vector<SDrawCallsSnapshot> draws = DrawCallsSnapshots();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].args[4], 0u);
  // Range r starts at index 3 * r, so 6 identifies range 2 and shows that the skipped range did
  // not end the loop.
  EXPECT_EQ(draws[1].args[4], 6u) << "the third range after the skipped one";
  const SW3MaterialStateEntry* entry = object->GetModel().m_Materials[0].m_pShaderEntry;
  EXPECT_EQ(draws[0].shader, DrawCallsShaderId(entry->apShaders[0x08]));
  EXPECT_EQ(draws[0].State(D3DRS_FOGENABLE), TRUE);
  // The begin and end calls frame the whole draw, not each range, so three ranges still give one
  // of each.
  EXPECT_EQ(chooser.m_nBegins, 1);
  EXPECT_EQ(chooser.m_nEnds, 1);
  ASSERT_EQ(chooser.m_Entry.size(), 3u);
  EXPECT_EQ(chooser.m_Entry[0], (std::vector<BYTE>{0, 1}));
  // Pending state changes are committed first, so that the raw device read below sees them. The
  // variable starts at 1, so a read that wrote nothing would fail the test.
  m_pDevice->CommitRenderStates();
  DWORD fogState = 1;
  ASSERT_EQ(D3D()->GetRenderState(D3DRS_FOGENABLE, &fogState), D3D_OK);
  EXPECT_EQ(fogState, FALSE) << "fog off after the draw";

  // Per mode: height fog, the flat shadow, invisibility.
  struct SCase {
    int draw;  // 0 Draw, 1 DrawShadow
    bool height;
    bool invisible;
    DWORD flags;
  };
  // Height fog adds 0x200 to the fog's 0x08, and invisibility adds 0x80. The flat shadow has 0x02
  // alone, although the fog is still set on the object.
  const SCase cases[] = {
      {0, true, false, 0x208},
      {1, false, false, 0x002},
      {0, false, true, 0x088},
  };
  SW3InvisibilityRecord invisible;
  invisible.fAmount = 0.5f;
  for (const SCase& c : cases) {
    fog.bHeightMode = c.height;
    object->SetFog(&fog);
    object->SetInvisibility(c.invisible ? &invisible : nullptr);
    chooser.m_Flags.clear();
    const DWORD drawn =
        c.draw == 0 ? object->Draw(m_Identity, 0xFFFFFFFFu, 1.0f, 1.0f) : object->DrawShadow(m_Identity, 0.5f);
    ASSERT_EQ(drawn, XXX_OK);
    ASSERT_FALSE(chooser.m_Flags.empty());
    // The last entry is the one that counts: an invisible draw first goes over the ranges for
    // depth without the invisible bit. The prepared answers are used up by now, so the flags pass
    // through the override unchanged.
    EXPECT_EQ(chooser.m_Flags.back(), c.flags) << c.draw << c.height << c.invisible;
  }
  // The record and the override are locals that are destroyed before the object, so both are taken
  // off it.
  object->SetInvisibility(nullptr);
  object->SetMaterialOverride(nullptr);
}

TEST_F(W3ObjectDrawCallsTest, SkinnedPalettesGoFromTheLowestPaletteIndexThreeRegistersAnEntry) {
  CW3ModelData model;
  model.m_Materials = {DrawCallsMaterial("stone.gtex")};
  CW3Mesh mesh = DrawCallsMesh({0});
  SW3Bone moved;
  moved.iTrack = 0;
  moved.afInverseBind[0] = moved.afInverseBind[5] = moved.afInverseBind[10] = moved.afInverseBind[15] = 1.0f;
  SW3Bone scaled = moved;
  scaled.afInverseBind[0] = 2.0f;
  SW3Bone unused = moved;
  // The second bone doubles x in its inverse bind matrix, so its palette matrix differs from the
  // first. The third is listed in no range's palette and should not be uploaded.
  mesh.m_Bones = {moved, scaled, unused};
  // Palette indices 1 and 2: the lowest is 1.
  mesh.m_SkinInfluences = {{{0, 1.0f, 1}}, {{0, 1.0f, 2}}, {{0, 1.0f, 1}}, {{0, 1.0f, 2}}};
  // Entry 0 takes bone 1, entry 1 has no bone and entry 2 takes bone 0. The order differs from the
  // bone order, so an upload that ignored the range's palette would be noticed.
  mesh.m_DrawRanges[0].Palette = {1, -1, 0};
  model.m_Meshes = {mesh};
  CW3AnimSet anims;
  anims.m_Animations = {NodeStepAnimation(2, 3.0f)};
  auto object = Realized("skin.gobj", model, anims);
  // Setting a frame fills the bone palette that the draw uploads and that the comparison below
  // reads.
  ASSERT_EQ(object->SetAnimFrame(0, 1, 0), XXX_OK);
  const CW3MeshPart& part = *object->GetPart(0);
  ASSERT_EQ(part.m_iLowestPalette, 1);
  const SW3ShaderHandle* shader = object->GetModel().m_Materials[0].m_pShaderEntry->apShaders[W3_VARIANT_SKINNED];
  ASSERT_NE(shader, nullptr);
  // Entry e goes to base + 3 * (lowest palette index + e). With the lowest index 1, entries 0, 1
  // and 2 land at base + 3, base + 6 and base + 9.
  const UINT base = static_cast<UINT>(shader->nBonePaletteReg);
  // A marker in the registers of entry 1, whose bone is -1.
  std::vector<float> marker(12, -7.0f);
  // Written straight to the device before the draw. If the draw uploaded anything for the entry
  // without a bone, the -7 values would be gone.
  ASSERT_EQ(D3D()->SetVertexShaderConstantF(base + 6, marker.data(), 3), D3D_OK);
  ASSERT_EQ(object->Draw(m_Identity, 0xFFFFFFFFu, 1.0f, 1.0f), XXX_OK);
  ASSERT_EQ(DrawCallsSnapshots().size(), 1u);
  EXPECT_EQ(DrawCallsSnapshots()[0].shader, DrawCallsShaderId(shader));
  struct SCase {
    UINT reg;
    int bone;  // -1: the marker stays
  };
  for (const SCase& c : {SCase{base + 3, 1}, SCase{base + 6, -1}, SCase{base + 9, 0}}) {
    std::vector<float> got(12);
    ASSERT_EQ(D3D()->GetVertexShaderConstantF(c.reg, got.data(), 3), D3D_OK);
    std::vector<float> expected = marker;
    if (c.bone >= 0) {
      // Twelve floats from _11 on are the first three rows of the palette's matrix, which is all
      // that three registers hold.
      const float* m = &part.m_pBonePalette->Matrices[static_cast<std::size_t>(c.bone)]._11;
      expected.assign(m, m + 12);
    }
    EXPECT_EQ(got, expected) << c.reg;
  }
  // The two bones differ, so the test tells them apart.
  EXPECT_NE(std::memcmp(&part.m_pBonePalette->Matrices[0], &part.m_pBonePalette->Matrices[1], sizeof(D3DXMATRIX)), 0);
}

TEST_F(W3ObjectDrawCallsTest, AlphaBlendedRangesAreDrawnAgainIntoTheDepthBufferOnly) {
  struct SCase {
    std::vector<LONG> ranges;
    std::vector<DWORD> startIndices;  // of every draw in order
    std::vector<bool> depthPass;
  };
  // Start indices name the ranges: 0, 3 and 6 are ranges 0, 1 and 2. In the mixed case the opaque
  // and blended ranges are drawn in list order first, and then range 1 alone comes again for
  // depth.
  const SCase cases[] = {
      {{1, 1}, {0, 3, 0, 3}, {false, false, true, true}},       // every range blended
      {{0, 1, 0}, {0, 3, 6, 3}, {false, false, false, true}},   // mixed: only the blended range again
      {{0, 0}, {0, 3}, {false, false}},                         // opaque
  };
  int n = 0;
  for (const SCase& c : cases) {
    // Each case gets a file name of its own, so its model does not replace that of an earlier
    // case. The counter is raised here, so the failure messages count from 1.
    auto object = Realized(("alpha" + std::to_string(n++) + ".gobj").c_str(), StoneAndGlass(c.ranges));
    ASSERT_EQ(object->Draw(m_Identity, 0xFFFFFFFFu, 1.0f, 1.0f), XXX_OK);
    const std::vector<SDrawCallsSnapshot> draws = DrawCallsSnapshots();
    ASSERT_EQ(draws.size(), c.startIndices.size()) << n;
    for (std::size_t i = 0; i < draws.size(); ++i) {
      EXPECT_EQ(draws[i].args[4], c.startIndices[i]) << n << " " << i;
      if (c.depthPass[i]) {
        EXPECT_EQ(draws[i].State(D3DRS_COLORWRITEENABLE), 0u) << n << " " << i;
        EXPECT_EQ(draws[i].State(D3DRS_ZWRITEENABLE), TRUE) << n << " " << i;
        EXPECT_EQ(draws[i].State(D3DRS_ALPHAREF), 64u) << n << " " << i;
      } else {
        // The colour pass must not carry the depth pass's settings, so the test looks for both of
        // its marks: colour writes off and the alpha reference of 64.
        EXPECT_NE(draws[i].State(D3DRS_COLORWRITEENABLE), 0u) << n << " " << i;
        EXPECT_NE(draws[i].State(D3DRS_ALPHAREF), 64u) << n << " " << i;
      }
    }
    m_pDevice->CommitRenderStates();
    DWORD value = 0;
    ASSERT_EQ(D3D()->GetRenderState(D3DRS_COLORWRITEENABLE, &value), D3D_OK);
    EXPECT_EQ(value, 0xFu) << "colour writes back on";
    ASSERT_EQ(D3D()->GetRenderState(D3DRS_ALPHAREF, &value), D3D_OK);
    // The depth pass raised the reference to 64. It has to return to 8, or the next object's alpha
    // test would run with the wrong limit.
    EXPECT_EQ(value, 8u);
  }
}

TEST_F(W3ObjectDrawCallsTest, TheInvisibleDrawWritesDepthThenDrawsTheInvisibleVariant) {
  auto object = Realized("ghost.gobj", StoneAndGlass({0, 1}));
  SW3InvisibilityRecord invisible;
  invisible.afDirection[2] = 1.0f;
  invisible.fAmount = 0.25f;
  object->SetInvisibility(&invisible);
  ASSERT_EQ(object->Draw(m_Identity, 0xFFFFFFFFu, 1.0f, 1.0f), XXX_OK);
  const std::vector<SDrawCallsSnapshot> draws = DrawCallsSnapshots();
  // Two ranges for depth and the same two for colour. Glass is not drawn a further time for depth,
  // as the first pass has already written it.
  ASSERT_EQ(draws.size(), 4u);
  CW3MaterialStateCache* cache = m_pDevice->GetMaterialStateCache();
  const DWORD plain = DrawCallsShaderId(cache->GetDefaultEntry()->apShaders[0]);
  const SW3ShaderHandle* stoneInvisible = object->GetModel().m_Materials[0].m_pShaderEntry->apShaders[W3_VARIANT_INVISIBLE];
  ASSERT_NE(stoneInvisible, nullptr);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(draws[i].State(D3DRS_COLORWRITEENABLE), 0u) << i;
    EXPECT_EQ(draws[i].State(D3DRS_ZWRITEENABLE), TRUE) << i;
    EXPECT_EQ(draws[i].shader, plain) << "untextured, without the invisible variant";
    EXPECT_EQ(draws[i + 2].State(D3DRS_COLORWRITEENABLE), 0xFu) << i;
    // The pairs match by position: draw i of the depth pass and draw i + 2 of the colour pass
    // cover the same range.
    EXPECT_EQ(draws[i].args[4], draws[i + 2].args[4]);
  }
  EXPECT_EQ(draws[2].shader, DrawCallsShaderId(stoneInvisible));
  ASSERT_GT(stoneInvisible->nCameraDirReg, 0);
  float term[4] = {};
  // The glass range came last: its shader's camera register holds the term.
  const SW3ShaderHandle* glassInvisible =
      object->GetModel().m_Materials[1].m_pShaderEntry->apShaders[W3_VARIANT_INVISIBLE];
  ASSERT_NE(glassInvisible, nullptr);
  // The term's first three components are the record's direction. Each shader can have its own
  // register for it, so the register must come from the shader that was bound last.
  ASSERT_EQ(D3D()->GetVertexShaderConstantF(glassInvisible->nCameraDirReg, term, 1), D3D_OK);
  ObjectExpect4(term, 0.0f, 0.0f, 1.0f, 1.5f, "invisibility term");
  // The depth pass draws the object as if it had no texture, so this mark is changed during the
  // draw and must be put back afterwards.
  EXPECT_FALSE(object->IsUntextured()) << "the mark is restored";
  object->SetInvisibility(nullptr);
}

TEST_F(W3ObjectDrawCallsTest, DrawOnceAndTheMarkPassAndEffectsForwarding) {
  CW3AnimSet anims;
  anims.m_Animations = {NodeStepAnimation(4, 1.0f)};
  auto object = Realized("warm.gobj", StoneAndGlass({0}), anims);
  ASSERT_EQ(object->SetAnimFrame(0, 3, 0), XXX_OK);
  ASSERT_EQ(object->DrawOnce(), XXX_OK);
  // The object stood at frame 3, so the 0 shows that DrawOnce sets the first frame itself.
  EXPECT_EQ(object->GetCurrentFrame(), 0);
  EXPECT_EQ(DrawCallsSnapshots().size(), 1u);
  DrawCallsClearLog(D3D());
  ASSERT_EQ(object->DrawMarkPass(m_Identity, 0xFF00FF00u), XXX_OK);
  const std::vector<SDrawCallsSnapshot> marks = DrawCallsSnapshots();
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].State(D3DRS_TEXTUREFACTOR), 0xFF00FF00u) << "the flat colour";

  // An effect object hands its shadow draws to the effect.
  m_Main.Put("spark.efx", EffectFileOf("GlobalLengthInMS = 1000"));
  DWORD result = 0;
  auto effect = NewObject("spark.efx", &result);
  ASSERT_EQ(result, XXX_OK);
  ASSERT_NE(effect->GetEffectLink(), nullptr);
  CParticleEffect* particles = effect->GetEffectLink()->GetEffect();
  ASSERT_NE(particles, nullptr);
  D3DXMATRIX placed;
  D3DXMatrixScaling(&placed, 2, 3, 4);
  // Three different scales and a move let the checks see that the matrix reached the effect whole,
  // with its elements in place.
  placed._41 = 7.0f;
  DrawCallsClearLog(D3D());
  ASSERT_EQ(effect->DrawShadow(placed, 0.5f), XXX_OK);
  EXPECT_FLOAT_EQ(particles->GetEffectMatrix()._22, 3.0f);
  EXPECT_FLOAT_EQ(particles->GetEffectMatrix()._41, 7.0f);
  // After the shadow draw the effect must not keep a target object, which could go away before the
  // effect does.
  EXPECT_EQ(particles->GetTargetObject(), nullptr);
  D3DXMatrixScaling(&placed, 5, 5, 5);
  ASSERT_EQ(effect->DrawShadowMap(placed, D3DXVECTOR3(0, -1, 0)), XXX_OK);
  EXPECT_FLOAT_EQ(particles->GetEffectMatrix()._11, 5.0f);
  EXPECT_EQ(effect->DrawOnce(), XXX_OK);
  // The log was last emptied before the first shadow draw, so this covers both shadow draws and
  // DrawOnce: none of them made an indexed draw for the effect.
  EXPECT_TRUE(DrawCallsSnapshots().empty());
}

TEST_F(W3ObjectDrawCallsTest, ObserverRefusesAMeshAndSeesTheLocalTransform) {
  CW3ModelData model = StoneAndGlass({0});
  model.m_Meshes.push_back(DrawCallsMesh({0}));
  auto object = Realized("two.gobj", model);
  CDrawCallsObserver observer(D3D());
  observer.m_iRefused = 0;
  object->SetObserver(&observer);
  D3DXMATRIX local;
  D3DXMatrixTranslation(&local, 1, 0, 0);
  object->SetLocalTransform(&local);
  D3DXMATRIX world;
  D3DXMatrixScaling(&world, 2, 2, 2);
  ASSERT_EQ(object->Draw(world, 0xFFFFFFFFu, 1.0f, 1.0f), XXX_OK);
  EXPECT_EQ(observer.m_Events, (std::vector<std::string>{"begin", "world", "mesh 0", "mesh 1", "done 1"}));
  // A point moved by 1 and then scaled by 2 ends at 2. In the other order the move would stay 1,
  // so this value tells the two apart.
  EXPECT_FLOAT_EQ(observer.m_World._41, 2.0f) << "local first, then the world";
  EXPECT_EQ(DrawCallsSnapshots().size(), 1u);
  object->SetObserver(nullptr);
  object->SetLocalTransform(nullptr);
}

TEST_F(W3ObjectDrawCallsTest, PortraitDrawsThroughItsCameraOrItsBackground) {
  // A camera track: eye (0, 0, -10) looking along z, field of view 90
  // degrees, planes 1 and 100.
  CW3AnimSet anims;
  SW3Animation animation = NodeStepAnimation(30, 1.0f);
  SW3CameraRecord camera{};
  camera.af[2] = -10.0f;
  camera.af[5] = 1.0f;
  camera.af[7] = 1.0f;
  camera.af[10] = 1.5707964f;
  camera.af[11] = 1.0f;
  camera.af[12] = 100.0f;
  // The same record is repeated for all 30 frames, so the expected view and projection do not
  // depend on the frame a test asks for.
  animation.CameraTracks = {std::vector<SW3CameraRecord>(30, camera)};
  anims.m_Animations = {animation};
  CW3ModelData model = StoneAndGlass({0});
  CW3NamedTrack track;
  track.strName = "portrait";
  track.iCameraTrack = 0;
  model.m_NamedTracks = {track};
  auto object = Realized("hero.gobj", model, anims);

  // A name without a track answers false before anything is drawn.
  EXPECT_FALSE(object->DrawPortrait("nobody", 1.0f, 0, 0, 0));
  EXPECT_TRUE(DrawCallsSnapshots().empty());
  ASSERT_TRUE(object->DrawPortrait("portrait", 2.0f, 0, 5, 0));
  const std::vector<SDrawCallsSnapshot> draws = DrawCallsSnapshots();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].State(D3DRS_LIGHTING), TRUE);
  EXPECT_EQ(object->GetCurrentFrame(), 5);
  D3DMATRIX projection;
  ASSERT_EQ(m_pDevice->GetTransformCached(D3DTS_PROJECTION, &projection), XXX_OK);
  // A field of view of 90 degrees gives a vertical scale of 1 / tan(45) = 1. The horizontal scale
  // is that divided by the aspect of 2, so 0.5.
  EXPECT_NEAR(projection._22, 1.0f, 1e-5f) << "90 degrees";
  EXPECT_NEAR(projection._11, 0.5f, 1e-5f) << "aspect 2";
  D3DMATRIX view;
  ASSERT_EQ(m_pDevice->GetTransformCached(D3DTS_VIEW, &view), XXX_OK);
  // The view matrix moves the world opposite to the eye: an eye at z -10 gives 10.
  EXPECT_FLOAT_EQ(view._43, 10.0f);
  BOOL enabled = TRUE;
  ASSERT_EQ(D3D()->GetLightEnable(0, &enabled), D3D_OK);
  EXPECT_FALSE(enabled) << "light 0 is switched off after the portrait";

  // In front of a background: the background's camera, the object drawn,
  // then the background's post pass; a background that leads back to the
  // object is not followed again.
  auto backdrop = Realized("backdrop.gobj", model, anims);
  object->SetBackgroundObject(backdrop.get());
  // Makes a loop of the two objects. Without a stop the backgrounds would call each other for
  // ever; the count of three draws below shows that the loop is cut.
  backdrop->SetBackgroundObject(object.get());
  DrawCallsClearLog(D3D());
  // The model has no track of this name, yet the call succeeds: with a background set, the camera
  // comes from there and the name is not needed.
  ASSERT_TRUE(object->DrawPortrait("ignored", 1.0f, 0, 2, 0));
  EXPECT_EQ(DrawCallsSnapshots().size(), 3u) << "backdrop, object, backdrop again";
  EXPECT_EQ(object->GetCurrentFrame(), 2);
  // A background that asks for its light sets lights the portrait with its
  // current one: the colour record of colours B, A and C.
  CW3ModelData lit = model;
  lit.m_dwFlags = W3_MODEL_PORTRAIT_LIGHTS;
  CW3LightSet set;
  // Float i holds 0.01 * (i + 1), so a value tells its place: colour A is floats 0 to 2, colour B
  // floats 3 to 5, and the factor 0.1 checked below is float 9.
  for (int i = 0; i < W3_LIGHT_SET_FLOATS; ++i) set.af[i] = 0.01f * static_cast<float>(i + 1);
  lit.m_LightSets = {set};
  auto litBackdrop = Realized("lit.gobj", lit, anims);
  object->SetBackgroundObject(litBackdrop.get());
  ASSERT_TRUE(object->DrawPortrait("ignored", 1.0f, 0, 2, 0));
  // The record was put there by the portrait draw; the test never calls SetColors on this object.
  ASSERT_NE(object->GetColors(), nullptr);
  ObjectExpect4(object->GetColors()->afDiffuse, 0.04f, 0.05f, 0.06f, 1.0f, "colour B");
  ObjectExpect4(object->GetColors()->afAmbient, 0.01f, 0.02f, 0.03f, 1.0f, "colour A");
  EXPECT_FLOAT_EQ(object->GetColorFactor(), 0.1f);
  // The objects point at each other without owning, and the backdrops are destroyed before the
  // portrait object. Both links are cut while all of them still exist.
  backdrop->SetBackgroundObject(nullptr);
  object->SetBackgroundObject(nullptr);
}

}  // namespace

namespace {

TEST_F(W3ObjectDrawCallsTest, VertexColoursDrawFromTheColourBufferAndAFailedLoadDrawsNothing) {
  auto object = Realized("painted.gobj", StoneAndGlass({0}));
  // One colour for each of the mesh's four corners. The array has to live as long as the set that
  // points to it.
  const std::vector<DWORD> colours(4, 0xFF804020u);
  const SW3VertexColourEntry entry{0, 0, colours.data(), colours.data()};
  const SW3VertexColourSet set{&entry, 1};
  ASSERT_TRUE(object->SetVertexColours(&set));
  ASSERT_EQ(object->Draw(m_Identity, 0xFFFFFFFFu, 1.0f, 1.0f), XXX_OK);
  const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
  ASSERT_EQ(draws.size(), 1u);
  // The coloured vertices are in a buffer of their own with another stride, so base vertex, stream
  // and stride must all change together. A mix of the two would read the vertices from wrong
  // places.
  EXPECT_EQ(draws[0].baseVertexIndex, object->GetColouredBaseVertex());
  EXPECT_EQ(draws[0].stream0, XxxD3DNullObjectId(object->GetVertexColorRange()->GetBuffer()->GetBuffer()));
  EXPECT_EQ(draws[0].stride, W3_COLOURED_STRIDE);
  const SW3MaterialStateEntry* stone = object->GetModel().m_Materials[0].m_pShaderEntry;
  EXPECT_EQ(draws[0].vertexShader, DrawCallsShaderId(stone->apShaders[W3_VARIANT_VERTEX_COLOURS]));
  // Without the set the part's own buffer.
  object->SetVertexColours(nullptr);
  DrawCallsClearLog(D3D());
  ASSERT_EQ(object->Draw(m_Identity, 0xFFFFFFFFu, 1.0f, 1.0f), XXX_OK);
  const std::vector<SXxxD3DDraw> again = XxxD3DNullDraws();
  ASSERT_EQ(again.size(), 1u);
  const SXxxD3DDraw& plain = again[0];
  EXPECT_EQ(plain.stream0, XxxD3DNullObjectId(object->GetPart(0)->m_pVertexRange->GetBuffer()->GetBuffer()));
  EXPECT_EQ(plain.stride, W3_PLAIN_STRIDE);

  // An object whose file no provider has answers the load's failure.
  DWORD result = 0;
  auto absent = NewObject("absent.gobj", &result);
  // The load reports its own code, while the draws below answer the general failure 0x80004005.
  // Callers should not expect the load's code from a draw.
  EXPECT_EQ(result, 0x80048806u);
  DrawCallsClearLog(D3D());
  EXPECT_EQ(absent->Draw(m_Identity, 0xFFFFFFFFu, 1.0f, 1.0f), 0x80004005u);
  EXPECT_EQ(absent->DrawShadow(m_Identity, 0.5f), 0x80004005u);
  EXPECT_FALSE(absent->DrawPortrait("portrait", 1.0f, 0, 0, 0));
  EXPECT_TRUE(DrawCallsSnapshots().empty());
}

}  // namespace

namespace {

TEST_F(W3ObjectDrawCallsTest, MorphingPartsDrawFromTheirLastFillAndReducedStagesUseTheFallbackEntries) {
  CW3ModelData model = StoneAndGlass({0});
  CW3Mesh& mesh = model.m_Meshes[0];
  SW3MorphTarget target;
  // A target needs one offset for each position and each normal of the mesh, hence the sizes are
  // taken from it. Having a target is what makes the part dynamic.
  target.PositionOffsets.assign(mesh.m_Positions.size(), SW3Float3{0.0f, 0.0f, 1.0f});
  target.NormalOffsets.assign(mesh.m_Normals.size(), SW3Float3{});
  mesh.m_MorphTargets = {target};
  model.m_Materials[0].m_pFallback = std::make_unique<CW3Material>(DrawCallsMaterial("stone.gtex"));
  // Has to be set before the object is realized, because that is when materials get their entries.
  // With it set, the fallback receives the entry and the main material stays without one.
  m_pDevice->m_bReducedStages = 1;
  auto object = Realized("morph.gobj", model);
  const CW3MeshPart& part = *object->GetPart(0);
  ASSERT_NE(part.m_bDynamic, 0);
  ASSERT_EQ(object->Draw(m_Identity, 0xFFFFFFFFu, 1.0f, 1.0f), XXX_OK);
  ASSERT_EQ(object->Draw(m_Identity, 0xFFFFFFFFu, 1.0f, 1.0f), XXX_OK);
  const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
  ASSERT_EQ(draws.size(), 2u);
  // The part remembers only its last fill, so just the second draw can be compared with it. The
  // first draw used an earlier place in the ring.
  EXPECT_EQ(draws[1].baseVertexIndex, part.m_iDynamicBaseVertex) << "refilled for every draw";
  EXPECT_NE(draws[0].baseVertexIndex, draws[1].baseVertexIndex) << "the ring moved on";
  const CW3Material& material = object->GetModel().m_Materials[0];
  EXPECT_EQ(material.m_pShaderEntry, nullptr);
  ASSERT_NE(material.m_pFallback->m_pShaderEntry, nullptr);
  EXPECT_EQ(draws[1].vertexShader, DrawCallsShaderId(material.m_pFallback->m_pShaderEntry->apShaders[0]));
  // Unloads while the flag is still set, so that the entries are given back under the same setting
  // they were taken with. Then the flag is reset on the device.
  object->Unload(false);
  m_pDevice->m_bReducedStages = 0;
}

}  // namespace

namespace {

// Records its calls; hands the pass for ranges drawn with the answered
// material and nothing for others.
class CDrawCallsPassController : public IW3PassController {
 public:
  void BeginPass() override { m_Events.push_back("begin"); }
  void EndPass() override { m_Events.push_back("end"); }
  // Materials are told apart by address, so the test must give the object's own material and not
  // an equal one. Null refuses the range.
  CW3Material* SetupPass(CW3Material* objectMaterial) override {
    m_Events.push_back(objectMaterial == m_pAnswerFor ? "setup answered" : "setup refused");
    return objectMaterial == m_pAnswerFor ? m_pPass : nullptr;
  }
  DWORD AdjustFlags(DWORD flags) override {
    m_Events.push_back("flags");
    return flags;
  }
  std::vector<std::string> m_Events;
  const CW3Material* m_pAnswerFor = nullptr;
  CW3Material* m_pPass = nullptr;
};

}  // namespace

// A material pass draws each range once more after the range's own
// material, between its controller's calls, with the material SetupPass
// gives; nothing for a range it refuses, nothing once the passes are
// cleared, and the pass's shaders go back to the cache when it is removed.
TEST_F(W3ObjectDrawCallsTest, MaterialPassesDrawOverEachRangeBetweenTheirControllersCalls) {
  auto object = Realized("passes.gobj", StoneAndGlass({0, 1}));
  CW3MaterialPass pass;
  const SW3PassStage stage = {"", 0, {2, 0, 2, 2, 0, 2}};
  pass.SetStages(&stage, 1);
  pass.SetColour(0xFF102030u);
  // The option mask is taken from the object's realized material, so the object has to be realized
  // before the pass can be compiled to match it.
  ASSERT_EQ(pass.Compile(m_pDevice, object->GetModel().m_Materials[0].m_pShaderEntry->dwOptionMask), XXX_OK);
  ASSERT_TRUE(pass.IsCompiled());
  // Kept because the pass gives up its entry on removal, and the count is read again after that.
  SW3MaterialStateEntry* entry = pass.GetMaterial().m_pShaderEntry;
  const LONG holders = entry->nRefs;
  CDrawCallsPassController controller;
  controller.m_pAnswerFor = &object->GetModel().m_Materials[0];
  // The controller borrows the pass's material. The entry it carries exists only while the pass is
  // compiled.
  controller.m_pPass = &pass.GetMaterial();
  object->AddMaterialPass(&pass, &controller);
  EXPECT_EQ(object->GetMaterialPassCount(), 1u);

  ASSERT_EQ(object->Draw(m_Identity, 0xFFFFFFFFu, 1.0f, 1.0f), XXX_OK);
  std::vector<SDrawCallsSnapshot> draws = DrawCallsSnapshots();
  ASSERT_EQ(draws.size(), 4u) << "stone, its pass, glass and glass again into the depth buffer";
  EXPECT_EQ(draws[1].args, draws[0].args) << "the pass draws the stone range again";
  EXPECT_EQ(draws[1].State(D3DRS_TEXTUREFACTOR), 0xFF102030u);
  // A refused range skips the flags call but still gets its end call, so begin and end stay in
  // pairs. A controller can rely on that to undo what it set in begin.
  EXPECT_EQ(controller.m_Events, (std::vector<std::string>{"begin", "setup answered", "flags", "end", "begin",
                                                            "setup refused", "end"}));

  // As an overlay only the pass is drawn: not the ranges' own materials,
  // nor the glass into the depth buffer.
  object->SetExtraPassesOnly(true);
  DrawCallsClearLog(D3D());
  ASSERT_EQ(object->Draw(m_Identity, 0xFFFFFFFFu, 1.0f, 1.0f), XXX_OK);
  const std::vector<SDrawCallsSnapshot> overlay = DrawCallsSnapshots();
  ASSERT_EQ(overlay.size(), 1u);
  EXPECT_EQ(overlay[0].args, draws[1].args);
  EXPECT_EQ(overlay[0].State(D3DRS_TEXTUREFACTOR), 0xFF102030u);

  // Without passes the switch changes nothing.
  object->ClearMaterialPasses();
  // The overlay switch is still on here. All three draws return (stone, glass and glass for
  // depth), so the switch has effect only while there are passes.
  DrawCallsClearLog(D3D());
  ASSERT_EQ(object->Draw(m_Identity, 0xFFFFFFFFu, 1.0f, 1.0f), XXX_OK);
  EXPECT_EQ(DrawCallsSnapshots().size(), 3u);
  object->SetExtraPassesOnly(false);
  // The object let go of the pass above, so no draw can reach its material once the shaders are
  // given back.
  pass.Remove();
  EXPECT_FALSE(pass.IsCompiled());
  EXPECT_EQ(entry->nRefs, holders - 1);
}

// The object's shadow volume: the silhouette of its quad toward the light
// (taken into object space through the world matrix) drawn as untextured
// triangles through the world matrix; a light from behind the quad casts
// nothing and draws nothing.
TEST_F(W3ObjectDrawCallsTest, TheShadowVolumeIsTheQuadsSilhouetteTowardTheLight) {
  // Two ranges give the quad both of its triangles. Their common edge is not part of the outline,
  // which leaves four edges.
  auto object = Realized("volume.gobj", StoneAndGlass({0, 0}));
  D3DXMATRIX world;
  D3DXMatrixTranslation(&world, 5, 0, 0);
  // The quad faces +z and the light travels along -z, so it falls on the front and a volume is
  // made.
  ASSERT_TRUE(object->DrawShadowVolume(world, D3DXVECTOR3(0, 0, -1), 20.0f));
  std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].method, "DrawPrimitiveUP");
  EXPECT_EQ(draws[0].primitiveCount, 8u) << "the quad's four outer edges, two triangles each";
  EXPECT_EQ(draws[0].fvf, static_cast<DWORD>(D3DFVF_XYZ));
  EXPECT_EQ(draws[0].vertexShader, 0u);
  EXPECT_EQ(draws[0].textures[0], 0u);
  D3DMATRIX set{};
  ASSERT_EQ(m_pDevice->GetTransformCached(D3DTS_WORLD, &set), XXX_OK);
  // The vertices stay in object space and the device's world matrix places them, so the move by 5
  // must be found here and not in the vertices.
  EXPECT_EQ(set._41, 5.0f);
  // Far corners lie 20 along the light, behind the quad.
  float farthest = 0.0f;
  // Each vertex is three floats, 12 bytes, with z at byte 8; the bound keeps the read inside the
  // data. The quad lies at z 0, so the far corners are those with the lowest z.
  for (std::size_t i = 0; i + 12 <= draws[0].vertices.size(); i += 12) {
    float z = 0.0f;
    std::memcpy(&z, draws[0].vertices.data() + i + 8, 4);
    farthest = std::min(farthest, z);
  }
  EXPECT_EQ(farthest, -20.0f);

  // Turned half round, the same light falls on the quad's back.
  D3DXMATRIX turned;
  // Half a turn about y makes the front face -z. In object space the light then travels along +z
  // and comes from behind.
  D3DXMatrixRotationY(&turned, 3.14159265f);
  // The first volume's draw is still in the log, so it is emptied to let the check below speak for
  // this call only.
  DrawCallsClearLog(D3D());
  EXPECT_FALSE(object->DrawShadowVolume(turned, D3DXVECTOR3(0, 0, -1), 20.0f));
  EXPECT_TRUE(XxxD3DNullDraws().empty());
}
