/*
 * Turns a scripted path into a triangle strip and slides a lit window along it. BuildPath runs
 * first: it samples position, half-width and colour at even steps of path time and creates the
 * vertex buffer. Without those two, Render and DrawPath return at once. On each draw, Render
 * converts the layer time into a head and a tail in path milliseconds, picks the samples that
 * cover them and hands the range to DrawStrip, which streams it through the buffer in as many
 * locks as it takes. DrawPath sends the full range through the same routine as a wireframe.
 */
#include "particles/layers/PathLayer.h"

#include <algorithm>

#include "core/errors/XxxLog.h"
#include "engine/camera/W3Transform.h"
#include "engine/device/W3Device.h"
#include "particles/effect/ParticleEffect.h"

namespace {

// The code addresses these rows by position, so inserting or moving one shifts the EPathParam
// values after it. The two rows marked true hold text, the control node's name and the texture's.
const SLayerParameterInfo kPathLayerParameters[] = {
    {"EControlName", 0.0f, true},
    {"EUseCtrlScale", 1.0f, false},
    {"EUseCtrlRotation", 1.0f, false},
    {"EUseCtrlTranslation", 1.0f, false},
    {"EUseWorldRotation", 0.0f, false},
    {"EUseDummyScale", 1.0f, false},
    {"EUseDummyRotation", 0.0f, false},
    {"EUseDummyTranslation", 0.0f, false},
    {"EFollowDummy", 0.0f, false},
    {"Length", 1000.0f, false},
    {"PlayMode", 0.0f, false},
    {"DeathWithFade", 0.0f, false},
    {"DeathWithLast", 1.0f, false},
    {"PathLength", 1000.0f, false},
    {"PathSampleTime", 50.0f, false},
    {"PathLoop", 1.0f, false},
    {"PathPosX", 0.0f, false},
    {"PathPosY", 0.0f, false},
    {"PathPosZ", 0.0f, false},
    {"PathDirX", 0.0f, false},
    {"PathDirY", 1.0f, false},
    {"PathDirZ", 0.0f, false},
    {"PathColorA", 1.0f, false},
    {"PathColorR", 1.0f, false},
    {"PathColorG", 1.0f, false},
    {"PathColorB", 1.0f, false},
    {"MapLength", 100.0f, false},
    {"TransPosX", 0.0f, false},
    {"TransPosY", 0.0f, false},
    {"TransPosZ", 0.0f, false},
    {"TransRotX", 0.0f, false},
    {"TransRotY", 0.0f, false},
    {"TransRotZ", 0.0f, false},
    {"TransScaleX", 1.0f, false},
    {"TransScaleY", 1.0f, false},
    {"TransScaleZ", 1.0f, false},
    {"ColorA", 0.5f, false},
    {"ColorR", 1.0f, false},
    {"ColorG", 1.0f, false},
    {"ColorB", 1.0f, false},
    {"Texture", 0.0f, true},
};
// Catches an added or dropped row, but not two rows that changed places.
static_assert(std::size(kPathLayerParameters) == 41);

// Names just the first row of a run: GetParam3 reads the two rows after it, and the colour loops
// add 0 to 3 for A, R, G, B.
enum EPathParam {
  PL_CONTROL_NAME = 0,
  PL_PATH_LENGTH = 13,
  PL_PATH_SAMPLE_TIME = 14,
  PL_PATH_LOOP = 15,
  PL_PATH_POS_X = 16,
  PL_PATH_DIR_X = 19,
  PL_PATH_COLOR_A = 22,
  PL_MAP_LENGTH = 26,
  PL_TRANS_POS_X = 27,
  PL_TRANS_ROT_X = 30,
  PL_TRANS_SCALE_X = 33,
  PL_COLOR_A = 36,
  PL_TEXTURE = 40,
};

// The floor of ten keeps path length, sample time and map length usable as divisors: 3.7 truncates
// to 3 and becomes 10.
LONG PathAtLeastTen(float value) { return std::max<LONG>(10, ParticleTruncated(value)); }

float PathUnit(float value) { return std::clamp(value, 0.0f, 1.0f); }

// The samples from the path's start to position t (ms of path), the last
// one reaching t.
long long SamplesUpTo(long long t, long long dt) { return t / dt + (t % dt != 0 ? 1 : 0); }

}  // namespace

std::span<const SLayerParameterInfo> PathLayerParameters() { return kPathLayerParameters; }

CParticleLayer_PathLayer::CParticleLayer_PathLayer(CParticleEffect* pEffect, const char* pszName)
    : CParticleSpriteLayer(pEffect, pszName, PathLayerParameters(), kPathLayerTag, PL_TEXTURE) {}

CParticleLayer_PathLayer::~CParticleLayer_PathLayer() { DropPath(); }

// Leaves the null buffer and zero count that the draw calls test for. Calling it twice does no
// harm, and shrink_to_fit asks the vector to give its memory back.
void CParticleLayer_PathLayer::DropPath() {
  delete m_pStrip;
  m_pStrip = nullptr;
  m_Samples.clear();
  m_Samples.shrink_to_fit();
  m_nSamples = 0;
}

void CParticleLayer_PathLayer::ReleaseResources() {
  DropPath();
  CParticleSpriteLayer::ReleaseResources();
}

// The old path goes first, so each early return below leaves the layer with no path rather than a
// stale one.
void CParticleLayer_PathLayer::BuildPath() {
  DropPath();
  if (m_Params.empty()) return;
  const long long L = PathAtLeastTen(GetParam(PL_PATH_LENGTH, 0.0f, 0));
  const long long dt = PathAtLeastTen(GetParam(PL_PATH_SAMPLE_TIME, 0.0f, 0));
  // Counts both ends, plus one more sample when the step doesn't divide the length. 1000 ms at 50
  // gives 21; 1000 at 300 gives 3 + 1 + 1 = 5.
  const long long count = L / dt + 1 + (L % dt != 0 ? 1 : 0);
  // Too long a path is not shortened, it isn't built at all. The limit also keeps 2 * count well
  // inside a UINT for the buffer size.
  if (count > kPathLayerMaxSamples) {
    NoteCut("65536 path samples");
    return;
  }
  if (m_pDevice == nullptr) return;
  auto* strip = new CLayerVertexBuffer;
  if (XxxFailed(strip->Init(m_pDevice, sizeof(SPathVertex), static_cast<UINT>(2 * count), kPathLayerFvf))) {
    delete strip;
    return;
  }
  m_pStrip = strip;
  m_Samples.resize(static_cast<std::size_t>(count));
  const float step = static_cast<float>(dt) / static_cast<float>(L);
  float u = 0.0f;
  for (SPathSample& sample : m_Samples) {
    // The last step may overshoot: with 1000 ms at 300, u runs 0, 0.3, 0.6, 0.9 and then 1.2,
    // which is held to 1.
    u = std::min(u, 1.0f);
    sample.u = u;
    // Here u is the place along the path, not the layer time, so these values stay fixed until the
    // path is built again.
    sample.position = GetParam3(PL_PATH_POS_X, u, 0);
    sample.halfWidth = GetParam3(PL_PATH_DIR_X, u, 0);
    for (int k = 0; k < 4; ++k) sample.colour[k] = PathUnit(GetParam(PL_PATH_COLOR_A + k, u, 0));
    u += step;
  }
  m_nSamples = static_cast<UINT>(count);
}

// With row vectors the matrix on the right acts later: the band's own transform first, then dummy,
// control node and placement. A dummy or control matrix that can't be had is left out and the band
// is still drawn.
D3DXMATRIX CParticleLayer_PathLayer::BandTransform(float f, bool withDummy) {
  const D3DXVECTOR3 rotation = GetParam3(PL_TRANS_ROT_X, f, 0);
  const D3DXVECTOR3 position = GetParam3(PL_TRANS_POS_X, f, 0);
  const D3DXVECTOR3 scale = GetParam3(PL_TRANS_SCALE_X, f, 0);
  D3DXMATRIX T;
  W3MakeTransform(&T, &rotation, &position, &scale);
  D3DXMATRIX M;
  if (withDummy && m_pEffect != nullptr && m_pEffect->GetSelectedDummy() >= 0 && GetDummyMatrix(0, &M)) {
    D3DXMatrixMultiply(&T, &T, &M);
  }
  if (FindControl(GetTextParam(PL_CONTROL_NAME)) >= 0 && GetControlMatrix(0, &M)) D3DXMatrixMultiply(&T, &T, &M);
  if (m_pPlacement != nullptr) D3DXMatrixMultiply(&T, &T, m_pPlacement);
  return T;
}

// Needs at least two samples, with last inside m_Samples. Each sample writes two vertices, one on
// either side of the centre, and 2n vertices make 2n - 2 triangles.
bool CParticleLayer_PathLayer::DrawStrip(UINT first, UINT last, long long offset, long long pathLength,
                                         long long mapLength, const float (&colour)[4], float brightness,
                                         float opacity, bool sampleColoursOnly) {
  const UINT count = last - first + 1;
  void* data = nullptr;
  UINT granted = 0;
  if (XxxFailed(m_pStrip->Lock(2 * count, &data, &granted, TRUE))) return false;
  // The lock may grant less than was asked. An odd vertex is given up so that a sample's pair is
  // not split between batches.
  granted &= ~1u;
  // Fewer than two samples' room cannot carry the band on.
  if (granted < 4) {
    m_pStrip->UnlockAndDraw(D3DPT_TRIANGLESTRIP, 0, 0);
    return false;
  }
  SPathVertex* out = static_cast<SPathVertex*>(data);
  UINT written = 0;
  const float factors[4] = {opacity, brightness, brightness, brightness};
  for (UINT s = first; s <= last; ++s) {
    const SPathSample& sample = m_Samples[s];
    // Runs from 0 at the window's tail to 1 at its head. With length 1000, offset 200 and map
    // length 100, the sample at u = 0.25 gets (250 - 200) / 100 = 0.5.
    const float along =
        (static_cast<float>(pathLength) * sample.u - static_cast<float>(offset)) / static_cast<float>(mapLength);
    float c[4];
    for (int k = 0; k < 4; ++k) c[k] = sampleColoursOnly ? sample.colour[k] : colour[k] * sample.colour[k] * factors[k];
    const D3DCOLOR packed = ParticleSpriteColour(c[0], c[1], c[2], c[3]);
    const D3DXVECTOR3 a = sample.position + sample.halfWidth;
    const D3DXVECTOR3 b = sample.position - sample.halfWidth;
    out[written++] = {a.x, a.y, a.z, packed, along, 0.0f};
    out[written++] = {b.x, b.y, b.z, packed, along, 1.0f};
    // When the grant is used up the batch is drawn and a new lock taken, which repeats the current
    // sample. For samples 0 to 9 and a grant of 8 vertices, 0 to 3 are drawn, then 2 * 6 + 2 = 14
    // vertices are asked for from sample 3 on. The minimum of four vertices ensures that each
    // batch moves forward by at least one sample.
    if (written < granted) continue;
    m_pStrip->UnlockAndDraw(D3DPT_TRIANGLESTRIP, 0, written - 2);
    written = 0;
    if (s == last) return true;
    const UINT remaining = last - s;
    if (XxxFailed(m_pStrip->Lock(2 * remaining + 2, &data, &granted, TRUE))) return false;
    granted &= ~1u;
    if (granted < 4) {
      m_pStrip->UnlockAndDraw(D3DPT_TRIANGLESTRIP, 0, 0);
      return false;
    }
    out = static_cast<SPathVertex*>(data);
    // The batch starts again with this sample: no gap.
    --s;
  }
  if (written > 0) m_pStrip->UnlockAndDraw(D3DPT_TRIANGLESTRIP, 0, written - 2);
  return true;
}

void CParticleLayer_PathLayer::Render(INT time, bool /*useTrack*/, D3DCOLOR /*colour*/, float brightness,
                                      float opacity) {
  if (IsGroundPass() || m_lPlayMode == PARTICLE_PLAY_UNLIMITED) return;
  if (m_pDevice == nullptr || m_Params.empty() || m_pStrip == nullptr || m_nSamples == 0 || m_Samples.empty()) {
    return;
  }
  const float f = GetTimeValue(static_cast<DWORD>(time));
  if (f < 0.0f) return;
  const D3DXMATRIX T = BandTransform(f, true);
  D3DMATRIX world;
  // The band's transform goes in front of the current world matrix, which is kept here and put
  // back at the end.
  m_pDevice->GetTransformCached(D3DTS_WORLD, &world);
  D3DXMATRIX placed;
  D3DXMatrixMultiply(&placed, &T, static_cast<const D3DXMATRIX*>(&world));
  m_pDevice->SetTransformCached(D3DTS_WORLD, &placed);

  const long long L = PathAtLeastTen(GetParam(PL_PATH_LENGTH, 0.0f, 0));
  const long long dt = PathAtLeastTen(GetParam(PL_PATH_SAMPLE_TIME, 0.0f, 0));
  const long long M = PathAtLeastTen(GetParam(PL_MAP_LENGTH, 0.0f, 0));
  const bool loop = GetParam(PL_PATH_LOOP, 0.0f, 0) != 0.0f;
  float colour[4];
  // The layer's colour follows the layer time, the colours in the samples follow the path;
  // DrawStrip multiplies the two.
  for (int k = 0; k < 4; ++k) colour[k] = GetParam(PL_COLOR_A + k, f, 0);
  if (m_bDeathWithFade != 0 && m_pEffect != nullptr) colour[0] *= m_pEffect->GetDrawSettings().fFade;
  for (float& c : colour) c = ParticleNotNegative(c);

  // Without the loop the head travels one map length beyond the path, so the tail can leave it
  // too. With L = 1000, M = 100 and f = 0.5 the head is at 500 when looping, otherwise at 550.
  const double span = static_cast<double>(loop ? L : L + M) * static_cast<double>(f);
  const long long head = static_cast<long long>(span);
  const long long tail = head - M;
  // The range is rounded outwards to whole samples. At dt = 50, head 530 and tail 430, it takes
  // samples 8 to 11, that is 400 to 550 ms.
  const long long last = SamplesUpTo(std::min(head, L), dt);
  const long long first = std::max(tail, 0LL) / dt;
  const long long n = last - first + 1;
  const long long lastSample = static_cast<long long>(m_nSamples) - 1;

  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
  // The outward rounding gives texture coordinates such as -0.3 and 1.2 at the ends. Clamping
  // stretches the texture's edge there, where wrapping would show a second copy.
  m_pDevice->SetSamplerStateCached(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  m_pDevice->SetSamplerStateCached(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  BeginBlend();
  m_pDevice->SetTexture(0, m_pTexture, 0);
  m_pDevice->SetFvfNoShader(kPathLayerFvf);

  bool drawing = true;
  if (n >= 2 && first <= lastSample) {
    drawing = DrawStrip(static_cast<UINT>(first), static_cast<UINT>(std::min(first + n - 1, lastSample)), tail, L, M,
                        colour, brightness, opacity, false);
  }
  // While the head is less than M from the start, the rest of the window lies at the path's end.
  // With L = 1000, M = 100 and head 30, the first strip covers 0 to 30 with coordinates 0.7 to 1,
  // and this one covers 930 to 1000 with 0 to 0.7. It is skipped if the first strip lost its lock.
  if (drawing && loop && head < M) {
    const long long tail2 = head - M + L;
    const long long first2 = std::max(tail2, 0LL) / dt;
    const long long last2 = std::min(SamplesUpTo(L, dt), lastSample);
    if (last2 - first2 + 1 >= 2) {
      DrawStrip(static_cast<UINT>(first2), static_cast<UINT>(last2), tail2, L, M, colour, brightness, opacity, false);
    }
  }

  // These go to fixed values, not to what was set before the call; just the world matrix is
  // restored from a copy.
  m_pDevice->SetSamplerStateCached(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  m_pDevice->SetSamplerStateCached(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
  EndBlend();
  m_pDevice->SetTransformCached(D3DTS_WORLD, &world);
}

void CParticleLayer_PathLayer::DrawPath(bool /*useTrack*/, float value) {
  if (m_pDevice == nullptr || m_Params.empty() || m_Samples.empty() || m_pStrip == nullptr) return;
  const float f = GetTimeValue(static_cast<DWORD>(ParticleTruncated(value)));
  if (f < 0.0f) return;
  // The dummy is left out here, so the wireframe can lie elsewhere than the band that Render
  // draws.
  const D3DXMATRIX T = BandTransform(f, false);
  D3DMATRIX world;
  m_pDevice->GetTransformCached(D3DTS_WORLD, &world);
  D3DXMATRIX placed;
  D3DXMatrixMultiply(&placed, &T, static_cast<const D3DXMATRIX*>(&world));
  m_pDevice->SetTransformCached(D3DTS_WORLD, &placed);
  DWORD cull = D3DCULL_CW;
  m_pDevice->GetRenderStateCached(D3DRS_CULLMODE, &cull);
  m_pDevice->SetRenderStateCached(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  m_pDevice->SetTexture(0, nullptr, 0);
  m_pDevice->SetFvfNoShader(kPathLayerFvf);
  const long long L = PathAtLeastTen(GetParam(PL_PATH_LENGTH, 0.0f, 0));
  const long long M = PathAtLeastTen(GetParam(PL_MAP_LENGTH, 0.0f, 0));
  // Not read by DrawStrip, as the last argument of the call below selects the bare sample colours.
  const float none[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  if (m_nSamples >= 2) DrawStrip(0, m_nSamples - 1, 0, L, M, none, 1.0f, 1.0f, true);
  m_pDevice->SetRenderStateCached(D3DRS_FILLMODE, D3DFILL_SOLID);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, cull);
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
  m_pDevice->SetTransformCached(D3DTS_WORLD, &world);
}
