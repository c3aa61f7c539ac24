// Effect files as CParticleEffect::Load reads them: the script and the curve
// list, and the compile of the script. A load refuses the data with E_FAIL
// or keeps at most as many curves and points as the bytes can hold; every
// curve answers a value anywhere; what was kept, written again by our
// writer, loads back the same. A compile either fails with one "PMS:
// (ERROR)" line and no layers, or makes layers whose every parameter
// evaluates; the node table stays linear in the script's size, and
// compiling again gives the same table. Each loaded effect is then bound to
// a recording device (with one sprite picture, "Effects\Spark.gtex", and
// an object provider that answers every name: a name ending in ".efx" with
// the input itself, any other with a small model of one animation), given
// the points of its track as its target strip, updated (once with an
// opacity, for the shadow placement) and drawn at four times: every device
// state the drawing changes comes back, the per-draw settings are back at
// their defaults, and every object the layers took is given back.
#include <strings.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "VornaTestPaths.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3LineStrip.h"
#include "engine/objects/W3AnimSet.h"
#include "engine/objects/W3GobjFile.h"
#include "engine/objects/W3ModelData.h"
#include "engine/objects/W3ObjectManager.h"
#include "engine/texture/W3GtexWriter.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/GroundDecalRenderer.h"
#include "fuzz/FuzzGuiSupport.h"
#include "fuzz/FuzzSupport.h"
#include "particles/effect/EffectFileWriter.h"
#include "particles/effect/ParticleEffect.h"
#include "particles/effect/PmsCompiler.h"
#include "particles/effect/PmsNode.h"
#include "particles/layers/ParticleLayer.h"
#include "particles/layers/ParticleLayerTypes.h"
#include "particles/layers/SpriteLayer.h"
#include "platform/d3d9/D3D9Null.h"
#include "tools/model/EffectText.h"

namespace {

bool SameCurve(const CCurve& a, const CCurve& b) {
  if (a.GetId() != b.GetId() || a.GetColour() != b.GetColour() || a.GetMode() != b.GetMode()) return false;
  if (a.GetName() != b.GetName() || a.GetPointCount() != b.GetPointCount()) return false;
  if (std::memcmp(a.GetRange(), b.GetRange(), 4 * sizeof(float)) != 0) return false;
  return a.GetPointCount() == 0 ||
         std::memcmp(a.GetPoints().data(), b.GetPoints().data(), a.GetPoints().size() * sizeof(SCurvePoint)) == 0;
}

std::vector<std::string> NodeNames(CParticleEffect& effect) {
  std::vector<std::string> names;
  for (int i = 0; i < effect.GetNodes().GetCount(); ++i) names.push_back(effect.GetNodes().GetAt(i)->GetName());
  return names;
}

// What the compile left: an error line and no layers, or layers whose
// parameters all evaluate.
void CheckCompiled(CParticleEffect& effect, std::size_t size) {
  const std::size_t script = std::strlen(effect.GetScript());
  if (script == 0) {
    if (effect.GetLayerCount() != 0) std::abort();
    return;
  }
  const char* error = g_PmsCompiler.GetErrorText();
  if (error[0] != '\0') {
    if (std::strncmp(error, "PMS: (ERROR) ", 13) != 0 || effect.GetLayerCount() != 0) std::abort();
  }
  // Every character of the script makes at most a few nodes (a layer
  // statement of 20 characters 62 parameters); the predefined names and
  // the curves come on top.
  const std::size_t limit = 64 + static_cast<std::size_t>(effect.GetCurves().GetCount()) + 4 * script;
  if (static_cast<std::size_t>(effect.GetNodes().GetCount()) > limit || script > size) std::abort();
  // Parameters evaluate (a bounded number of them: each may visit up to
  // 65,536 nodes).
  int evaluations = 4096;
  for (int i = 0; i < effect.GetLayerCount() && evaluations > 0; ++i) {
    CParticleLayer* layer = effect.GetLayer(i);
    for (int p = 0; p < layer->GetParamCount() && evaluations > 0; ++p, --evaluations) {
      for (float x : {0.0f, 0.5f, 1.0f}) (void)layer->GetParam(p, x, static_cast<LONG>(x * 1000.0f));
    }
    (void)layer->GetTimeValue(1500);
  }
  // Compiling again gives the same table (for the shorter scripts: the
  // longest take seconds under the sanitizers).
  if (error[0] != '\0' || script > 8192) return;
  const std::vector<std::string> names = NodeNames(effect);
  const int layers = effect.GetLayerCount();
  if (!g_PmsCompiler.Compile(&effect) || NodeNames(effect) != names || effect.GetLayerCount() != layers) {
    std::abort();
  }
}

// Answers every name: a name ending in ".efx" with the effect being
// fuzzed (so that effects naming themselves are tried), any other with a
// model of one ten-frame animation "Spin".
class CEffectFuzzObjects : public CResourceSource {
 public:
  CEffectFuzzObjects() {
    CW3AnimSet anims;
    SW3Animation spin;
    spin.strName = "Spin";
    spin.iFrameCount = 10;
    anims.m_Animations.push_back(spin);
    if (W3WriteGobj(CW3ModelData(), anims, &m_Model) != 0x00048000u) std::abort();
    m_ModelEntry.data = m_Model.data();
    m_ModelEntry.size = static_cast<int>(m_Model.size());
  }
  void SetEffect(const std::uint8_t* data, std::size_t size) {
    m_EffectEntry.data = const_cast<BYTE*>(data);
    m_EffectEntry.size = static_cast<int>(size);
  }
  bool Exists(const char* name) override { return name != nullptr; }
  SResourceData* Open(const char* name) override {
    if (name == nullptr) return nullptr;
    const std::size_t length = std::strlen(name);
    SResourceData* entry =
        length >= 4 && strcasecmp(name + length - 4, ".efx") == 0 ? &m_EffectEntry : &m_ModelEntry;
    ++entry->references;
    return entry;
  }

 private:
  std::vector<BYTE> m_Model;
  SResourceData m_ModelEntry;
  SResourceData m_EffectEntry;
};

// A decal drawer that takes the ground layers' quads and only counts them.
class CEffectFuzzDecals : public CGroundDecalRenderer {
 public:
  DWORD DrawDecal(float, float, float, float, float, int, D3DCOLOR, float, const float*) override {
    ++m_nQuads;
    return XXX_OK;
  }
  long long GetQuads() const { return m_nQuads; }

 private:
  long long m_nQuads = 0;
};

// The recording device, the provider of the one sprite picture and the
// object provider, made on first use and kept for the run.
struct SEffectFuzzDevice {
  CW3Device* pDevice = nullptr;
  CFuzzOneFileSource* pTextures = nullptr;
  CEffectFuzzObjects* pObjects = nullptr;
};

SEffectFuzzDevice& EffectFuzzDevice() {
  static SEffectFuzzDevice device = [] {
    SEffectFuzzDevice made;
    made.pDevice = FuzzCreateRecordingDevice();
    CW3Texture* picture = nullptr;
    std::vector<BYTE> bytes;
    if (made.pDevice->CreateTexture(&picture, 8, 8, D3DFMT_A8R8G8B8, 1) != XXX_OK ||
        W3WriteGtex(picture, &bytes) != XXX_OK) {
      std::abort();
    }
    picture->Release();
    made.pTextures = new CFuzzOneFileSource("Effects\\Spark.gtex", std::move(bytes));
    made.pObjects = new CEffectFuzzObjects;
    return made;
  }();
  return device;
}

// Bound, loaded, updated and drawn at four times. A drawing is bounded by
// the layers' cuts; the first two layers draw, so that an input's time
// stays within the fuzzer's limit.
void Draw(const std::uint8_t* data, std::size_t size) {
  SEffectFuzzDevice& fuzz = EffectFuzzDevice();
  CW3Device* device = fuzz.pDevice;
  fuzz.pObjects->SetEffect(data, size);
  CW3LineStrip strip;
  CEffectFuzzDecals decals;
  {
    CParticleEffect effect;
    effect.Bind(device, device->GetSpriteBatch(), fuzz.pTextures, fuzz.pObjects, 1);
    effect.SetGroundDecalRenderer(&decals);
    if (effect.Load(data, static_cast<UINT>(size), "fuzz.efx") != 0) std::abort();
    effect.GetTrack().PushPoints(&strip);
    effect.SetTargetObject(&strip);
    for (int i = 2; i < effect.GetLayerCount(); ++i) effect.GetLayer(i)->SetEnabled(false);
    if (device->BeginFrame(0, nullptr, nullptr) != XXX_OK) std::abort();
    const SW3StateFrame& frame = device->GetStateFrame();
    D3DXMATRIX world;
    D3DXMatrixScaling(&world, 2.0f, 2.0f, 2.0f);
    world._41 = 3.0f;
    for (INT ms : {0, 250, 1000, 4000}) {
      effect.SetTime(ms / 33, ms);
      effect.Update(&world, ms == 250 ? std::bit_cast<DWORD>(0.5f) : 0u);
      effect.GetDrawSettings().iStopTime = ms == 1000 ? 500 : -1;
      device->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
      device->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
      device->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
      device->SetRenderStateCached(D3DRS_STENCILENABLE, TRUE);
      effect.Render(&world, 0x80FFFFFFu, 1.0f, ms == 250 ? 0.5f : 1.0f);
      // What the effect and its layers set around their drawing is put back.
      if (frame.renderStates[D3DRS_LIGHTING] != TRUE || frame.renderStates[D3DRS_ZWRITEENABLE] != TRUE ||
          frame.renderStates[D3DRS_CULLMODE] != D3DCULL_CW || frame.renderStates[D3DRS_STENCILENABLE] != TRUE ||
          frame.renderStates[D3DRS_FILLMODE] != D3DFILL_SOLID || frame.renderStates[D3DRS_ALPHAREF] != 8 ||
          frame.renderStates[D3DRS_SRCBLEND] != D3DBLEND_SRCALPHA ||
          frame.renderStates[D3DRS_DESTBLEND] != D3DBLEND_INVSRCALPHA) {
        std::abort();
      }
      const SParticleDrawSettings defaults;
      if (effect.GetDrawSettings().iStopTime != defaults.iStopTime) std::abort();
    }
    device->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
  }
  // Two layers drawn four times, each handing over at most the sprite cap.
  if (decals.GetQuads() > 8LL * kParticleMaxSprites) std::abort();
  // Every object the layers took was given back with the effect.
  if (device->GetObjectManager() != nullptr && device->GetObjectManager()->GetEntryCount() != 0) std::abort();
  device->UnloadTextureGroup(0, nullptr, nullptr);
  XxxD3DNullClearCalls();
}

bool Read(const std::uint8_t* data, std::size_t size) {
  if (size > 0x7FFFFFFFu) return false;
  CParticleEffect effect;
  const DWORD result = effect.Load(data, static_cast<UINT>(size), "fuzz.efx");
  if (result != 0) {
    if (result != 0x80004005u || effect.GetCurves().GetCount() != 0) std::abort();
    return false;
  }
  CheckCompiled(effect, size);
  const CCurveList& curves = effect.GetCurves();
  // Every curve takes 8 bytes of header, every point 8 bytes of payload.
  if (static_cast<std::size_t>(curves.GetCount()) > size / 8) std::abort();
  std::size_t points = 0;
  for (int i = 0; i < curves.GetCount(); ++i) {
    const CCurve& curve = *curves.GetAt(i);
    points += static_cast<std::size_t>(curve.GetPointCount());
    if (curve.GetName().size() > size) std::abort();
    for (float x : {-1.0f, 0.0f, 0.25f, 0.5f, 0.999f, 1.0f, 2.0f}) (void)curve.Evaluate(x);
  }
  if (points > size / 8) std::abort();
  // Written again and read back, the effect keeps its script and curves.
  const std::vector<BYTE> again = WriteEffectFile(effect.GetScript(), curves);
  CParticleEffect copy;
  if (copy.Load(again.data(), static_cast<UINT>(again.size()), "copy") != 0) std::abort();
  if (std::strcmp(copy.GetScript(), effect.GetScript()) != 0) std::abort();
  if (copy.GetCurves().GetCount() != curves.GetCount()) std::abort();
  if (copy.GetCurves().GetNextId() != curves.GetNextId()) std::abort();
  for (int i = 0; i < curves.GetCount(); ++i) {
    if (!SameCurve(*copy.GetCurves().GetAt(i), *curves.GetAt(i))) std::abort();
  }
  Draw(data, size);
  return true;
}

std::unique_ptr<CCurve> Curve(const char* name, std::vector<SCurvePoint> points) {
  auto curve = std::make_unique<CCurve>();
  curve->SetName(name);
  curve->SetId(1);
  curve->SetColour(0xFF0000FFu);
  curve->SetMode(0);
  curve->SetRange(0.0f, 0.0f, 1.0f, 1.0f);
  curve->SetPoints(std::move(points));
  return curve;
}

FuzzBytes Bytes(const std::vector<BYTE>& bytes) { return FuzzBytes(bytes.begin(), bytes.end()); }

// Scripts that reach every error message, every layer type and every form
// of a parameter's name.
std::vector<std::string> SeedScripts() {
  std::vector<std::string> scripts = {
      "x = -1;",
      "Foo.Bar = 1;",
      "y = z;",
      "x = foo(1);",
      "L = DirParticle(dmMul);",
      "x = (1 + 2;",
      "x = 1 + 2);",
      "x = 1; x = x + 1;",
      "x = \"open;",
      "x =\t1;",
      "a0 = rnd; a1 = a0 + a0; a2 = a1 + a1; a3 = a2 + a2; L = DirParticle(dmBlend); L.ScaleX = a3;",
      "EffectLengthInMS = 300; L = Explosion(dmAdd); EffectLengthInMS = EffectLengthInMS * 2;",
      "DummyName = \"Hand\"; UseTrack = 1; GlobalLengthInMS = 1500; DrawAfterObject = 0; UseWindParam = 1;",
      "Track.ControlNum = 3; Track.LengthInMS = 1000; Track.EPosX = Time * 0.01; Track.EPosY = sin(Frame);",
      "Smoke = DirParticle(dmSub); Smoke.Length = 500; Smoke.PlayMode = pmPingPong; Smoke.ScaleX = Curve * 2;"
      " Smoke.ColorR = PColorR; Smoke.ColorG = PColorG * rnd; Smoke.Texture = \"smoke.tga\";"
      " Smoke.EControlName = \"Hand\"; Tint = min(rnd2, max(random(1), random2(2)));"
      " x = abs(cos(tg(ctg(square(sqrt(get(1))))))) / 0; // comment\r\n/* block */",
  };
  // The steady streams, the swirling bursts and the path emitter with
  // hostile counts, lives, start times and sheets.
  scripts.push_back(
      "UseWindParam = 1; S = ULDirParticle(dmAdd); S.PlayMode = pmUnlimited; S.ParticleNum = 1000000000;"
      " S.PLifeTime = 2000000000; S.StartTime = 0 - 5; S.MapHDiv = 0; S.MapVDiv = 0 - 3; S.FollowGround = 1;"
      " S.WindMul = 2; S.ERadius = rnd; S.RotY = 3; S.DirLen = 2;");
  scripts.push_back("S = ULDirParticle(dmBlend); S.ParticleNum = 50; S.PLifeTime = 49; S.StartTime = 2000000000;");
  scripts.push_back(
      "S = ULDirParticle2(dmBlend); S.ParticleNum = 70000; S.LifeTime = 2000000000; S.MapIndex = 0 - 2147483648;"
      " S.MapHDiv = 0 - 1; S.MapVDiv = 3; S.StartTime = 0 - 9; S.ERadius = 2; S.RotX = 1; S.EDirLen = 5;");
  scripts.push_back("S = ULDirParticle2(dmAdd); S.ParticleNum = 0 - 4; S.LifeTime = 3;");
  scripts.push_back(
      "S = SphereLayer(dmSub); S.BoreTime = 0; S.ParticleNum = 100000; S.PLifeTime = 100000000;"
      " S.StartRadius = 2; S.EndAlpha = 1000; S.MapHDiv = 65536; S.MapVDiv = 65536; S.FollowControl = 0;");
  scripts.push_back(
      "S = TrackedDirParticle(dmAdd); S.BoreTime = 0 - 1; S.PLifeTime = 0; S.ParticleNum = 100000;"
      " S.MapHDiv = 0 - 1; S.MapVDiv = 3; S.MoveWithTrack = 1; S.FollowTrack = 1; S.PlayMode = pmLoop;");
  // The object layers with missing objects, objects that are effects
  // naming themselves, hostile counts and animations; the bands with huge
  // paths and the ribbon on the track.
  scripts.push_back(
      "O = ObjLayer(dmBlend); O.Object = \"Models\\Crate.gobj\"; O.Animation = \"Spin\"; O.BoreTime = 0;"
      " O.LifeTime = 300; O.Length = 4000; O.PlayMode = pmLoop; O.ObjectPlayMode = pmOnceWithLastFrame;"
      " O.DirX = rnd; O.EControlName = \"Hand\"; O.EFollowDummy = 1;");
  scripts.push_back("O = ObjLayer(dmAdd); O.Object = \"particle\\Missing.gobj\"; O.LifeTime = 1000;");
  scripts.push_back(
      "UseTrack = 1; Track.ControlNum = 5; Track.LengthInMS = 4000; S = ObjLayer(dmBlend);"
      " S.Object = \"Fx\\Self.efx\"; S.LifeTime = 1000; S.BoreTime = 100; T = DirParticle(dmAdd);");
  scripts.push_back(
      "U = ULObjLayer(dmAdd); U.Object = \"Crate.gobj\"; U.Animation = \"SPIN\"; U.ObjectNum = 1000;"
      " U.LifeTime = 2000000000; U.HasShadow = 1; U.ERadius = 2; U.FollowGround = 1; U.EDirLen = 3;"
      " U.PlayMode = pmUnlimited; U.RotY = rnd;");
  scripts.push_back(
      "UseTrack = 1; Track.ControlNum = 3; Track.LengthInMS = 500; U = ULObjLayer(dmBlend); U.Object = \"A.efx\";"
      " U.ObjectNum = 0 - 1; U.MoveWithTrack = 1; V = ULObjLayer(dmBlend); V.Object = \"B.efx\"; V.ObjectNum = 3;");
  scripts.push_back("P = PathLayer(dmAdd); P.PathLength = 2000000000; P.PathSampleTime = 10;");
  scripts.push_back(
      "P = PathLayer(dmBlend); P.PathLength = 655350; P.PathSampleTime = 10; P.MapLength = 100000; P.PlayMode = pmLoop;"
      " P.PathPosX = rnd; P.Texture = \"Effects\\Spark.gtex\"; P.EControlName = \"Hand\";");
  scripts.push_back(
      "UseTrack = 1; Track.ControlNum = 128; Track.LengthInMS = 4000; R = TrackedPathLayer(dmAdd);"
      " R.MapLength = 0; R.Length = 5000; R.Angle = rnd; R.Texture = \"Effects\\Spark.gtex\";"
      " Q = TrackedPathLayer(dmSub); Q.MapLength = 100000; Q.PlayMode = pmOnceWithLastFrame; Q.Length = 100;");
  // The ground marks and the lightning with hostile counts, sheets and
  // segment numbers, pieces of no length and tracks of no length.
  scripts.push_back(
      "G = GroundLayer(dmBlend); G.Length = 2000000000; G.BoreTime = 0; G.ParticleNum = 100000;"
      " G.PLifeTime = 2000000000; G.MapHDiv = 65536; G.MapVDiv = 65536; G.MapIndex = 0 - 2147483648;"
      " G.UseTerrainLightMap = 1; G.EUseWorldRotation = 1; G.EFollowDummy = 1; G.DirX = rnd; G.ERadius = 2;"
      " G.Texture = \"Effects\\Spark.gtex\";");
  scripts.push_back(
      "UseTrack = 1; Track.ControlNum = 4; Track.LengthInMS = 500; G = GroundLayer(dmAdd); G.FollowTrack = 1;"
      " G.BoreTime = 1; G.PlayMode = pmLoop; U = ULGroundLayer(dmAdd); U.MoveWithTrack = 1; U.FollowTrack = 1;");
  scripts.push_back(
      "U = ULGroundLayer(dmBlend); U.ParticleNum = 1000000000; U.PLifeTime = 2000000000; U.StartTime = 0 - 7;"
      " U.ERadius = rnd; U.DeathWithFade = 1; V = ULGroundLayer(dmSub); V.ParticleNum = 50; V.PLifeTime = 3;");
  scripts.push_back(
      "B = ThunderLayer(dmAdd); B.SegmentNum = 1000000000; C = ThunderLayer(dmBlend); C.SegmentNum = 8191;"
      " C.TurnToCamera = 0; C.MapHDiv = 0 - 1; C.PathX = rnd; C.BoreTime = 0 - 5; C.EControlName = \"Hand\";");
  scripts.push_back(
      "UseTrack = 1; Track.ControlNum = 3; Track.LengthInMS = 4000; Track.EPosX = 100000000; T = "
      "TrackedThunderLayer(dmAdd); T.SegmentDist = 0.00001; T.MapHDiv = 7; U = TrackedThunderLayer(dmAdd);"
      " U.SegmentDist = 0; U.MapOffset = 0 - 2.5;");
  scripts.push_back(
      "UseTrack = 1; Track.ControlNum = 2; Track.LengthInMS = 1000; T = TrackedThunderLayer(dmBlend);"
      " T.SegmentDist = 0.1; T.Width = 0 - 1; T.EColorA = 0 - 1;");
  std::string doubling = "L = DirParticle(dmBlend); a0 = rnd;";
  for (int k = 1; k <= 16; ++k) {
    doubling += " a" + std::to_string(k) + " = a" + std::to_string(k - 1) + " + a" + std::to_string(k - 1) + ";";
  }
  scripts.push_back(doubling + " L.ScaleX = a16;");
  for (int i = 0; i < kParticleLayerTypeCount; ++i) {
    scripts.push_back(std::string("L") + std::to_string(i) + " = " + GetLayerType(i)->pszName + "(dmSubRev); L" +
                      std::to_string(i) + ".Length = 100;");
  }
  return scripts;
}

}  // namespace

VORNA_FUZZ_TARGET(effect_file) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(effect_file) {
  CCurveList none;
  none.SetNextId(7);
  CCurveList one;
  one.SetNextId(2);
  one.Add(Curve("Curve", {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}}));
  CCurveList several;
  several.SetNextId(4);
  several.Add(Curve("Size", {{0.0f, 1.0f}, {1.0f, 0.0f}}));
  several.Add(Curve("", {}));
  several.Add(Curve("Alpha", {{0.0f, 0.0f}, {0.25f, 1.0f}, {0.25f, 0.5f}, {1.0f, 0.0f}}));
  FuzzSeeds seeds = {
      Bytes(WriteEffectFile("", none)),
      Bytes(WriteEffectFile("A=1;", one)),
      Bytes(WriteEffectFile("Emitter = Sprite;\r\nGlobalLengthInMS = 1000;\r\n", several)),
  };
  for (const std::string& script : SeedScripts()) seeds.push_back(Bytes(WriteEffectFile(script, one)));
  // The sample effects of the data set, from their texts.
  for (const char* name : {"Sparks", "Blast", "Puffs", "Smoke", "Gather", "Crates", "Band", "Ribbon", "Thunder", "Lightning"}) {
    const FuzzBytes text =
        FuzzReadFile(std::string(VORNA_SOURCE_DIR) + "/data/effects/" + name + ".effect.txt");
    std::string script;
    CCurveList curves;
    std::string why;
    if (ReadEffectText(std::string(text.begin(), text.end()), &script, &curves, &why) != XXX_OK) std::abort();
    seeds.push_back(Bytes(WriteEffectFile(script, curves)));
  }
  return seeds;
}
