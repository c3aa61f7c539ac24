/*
 * Gives the sprite layers their common parts: number conversion, sheet frames, the texture's
 * lifetime, limits, render states and the writer that feeds the sprite batch. A layer reads its
 * sheet and dummy once per draw, sets the states, counts its sprites and then offers them one by
 * one. The writer hides that the batch may grant a smaller lock than asked: it flushes and locks
 * again until the announced total is written. Its use is Begin, then Add until it returns false,
 * then Finish or the destructor.
 */
#include "particles/layers/SpriteLayer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxLog.h"
#include "core/system/FloatRounding.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3SpriteBatch.h"
#include "engine/texture/W3Texture.h"
#include "particles/effect/ParticleEffect.h"

namespace {

// A value that truncates to 0, such as 0.5, becomes 1, because it is later used as a divisor.
LONG SheetDivisions(float value) {
  const LONG n = XxxCheckedFloatToInt(value, EXxxFloatConversion::kTruncate);
  return n == 0 ? 1 : n;
}

// Limited at the top only, so callers keep the factor from going negative. 0.5 gives 127.5,
// truncated to 127.
DWORD ColourByte(float factor) {
  const float limited = factor > 1.0f ? 1.0f : factor;
  return static_cast<DWORD>(XxxCheckedFloatToInt(limited * 255.0f, EXxxFloatConversion::kTruncate)) & 0xFFu;
}

}  // namespace

LONG ParticleTruncated(float value) { return XxxCheckedFloatToInt(value, EXxxFloatConversion::kTruncate); }

// Approximates the square root by halving the float's exponent bits. 4 gives exactly 2, while 2
// gives 1.5 instead of about 1.414. An input of 0 gives a tiny positive number, not 0.
float ParticleFastLength(float squared) {
  const std::int32_t q = std::bit_cast<std::int32_t>(squared);
  const std::int32_t bits = ((q - 0x3F800000) >> 1) + 0x3F800000;
  return std::bit_cast<float>(bits);
}

// Alpha takes the top byte: 1, 0.5, 0, 0 packs to 0xFF7F0000.
D3DCOLOR ParticleSpriteColour(float a, float r, float g, float b) {
  return (ColourByte(a) << 24) | (ColourByte(r) << 16) | (ColourByte(g) << 8) | ColourByte(b);
}

void SParticleSheet::Read(const CParticleLayer& layer, int hIndex, int vIndex) {
  hdiv = SheetDivisions(layer.GetParam(hIndex, 0.0f, 0));
  vdiv = SheetDivisions(layer.GetParam(vIndex, 0.0f, 0));
  // Multiplied in 64 bits, then narrowed. 65536 by 65536 narrows to 0, which Apply tests for
  // before it takes the remainder.
  frames = static_cast<LONG>(static_cast<long long>(hdiv) * vdiv);
  du = 1.0f / static_cast<float>(hdiv);
  dv = 1.0f / static_cast<float>(vdiv);
}

void SParticleSheet::Apply(CW3SpriteBatch* pBatch, LONG frameKey) const {
  if (frames == 1 || frames == 0) return;
  // In 64 bits: a key or a division at the edge of the 32-bit range must
  // not overflow the remainder.
  const long long f = static_cast<long long>(frameKey) % frames;
  // On a sheet 4 wide and 2 high, key 13 is frame 5: column 1, row 1, so the rectangle starts at u
  // = 0.25, v = 0.5.
  const long long column = f % hdiv;
  const long long row = f / hdiv;
  const float u = static_cast<float>(column) * du;
  const float v = static_cast<float>(row) * dv;
  pBatch->SetTexRect(u, v, u + du, v + dv);
}

CParticleSpriteLayer::CParticleSpriteLayer(CParticleEffect* pEffect, const char* pszName,
                                           std::span<const SLayerParameterInfo> params, DWORD dwTypeTag,
                                           int textureIndex)
    : CParticleLayer(pEffect, pszName, params, dwTypeTag), m_iTextureParam(textureIndex) {}

CParticleSpriteLayer::~CParticleSpriteLayer() {
  if (m_pTexture != nullptr) m_pTexture->Release();
  m_pTexture = nullptr;
}

// The pointer is cleared after the release, so the destructor doesn't release the same reference
// again.
void CParticleSpriteLayer::ReleaseResources() {
  if (m_pTexture != nullptr) m_pTexture->Release();
  m_pTexture = nullptr;
  CParticleLayer::ReleaseResources();
}

// The old texture goes first, so a failed load leaves the layer without one. An empty name counts
// as success; a name without a device fails.
bool CParticleSpriteLayer::OnParameterBound(int index) {
  if (index != m_iTextureParam) return CParticleLayer::OnParameterBound(index);
  if (m_pTexture != nullptr) m_pTexture->Release();
  m_pTexture = nullptr;
  const char* name = GetTextParam(index);
  if (name == nullptr || name[0] == '\0') return true;
  if (m_pDevice == nullptr) return false;
  const INT group = m_pEffect != nullptr ? static_cast<INT>(m_pEffect->GetGroup()) : 0;
  CW3Texture* texture = nullptr;
  if (XxxFailed(m_pDevice->LoadTexture(&texture, m_pLoader, name, group, 0, false)) || texture == nullptr) {
    return false;
  }
  m_pTexture = texture;
  return true;
}

D3DXVECTOR3 CParticleSpriteLayer::GetParam3(int first, float x, LONG t) const {
  // A braced list is evaluated left to right, which constructor arguments are not bound to, so the
  // three reads keep their order.
  const float values[3] = {GetParam(first, x, t), GetParam(first + 1, x, t), GetParam(first + 2, x, t)};
  return D3DXVECTOR3(values[0], values[1], values[2]);
}

float CParticleSpriteLayer::GetParamProduct(int first, int second, float x, LONG t) const {
  // Separate statements fix which parameter is read first; in a single product the compiler could
  // choose.
  const float a = GetParam(first, x, t);
  const float b = GetParam(second, x, t);
  return a * b;
}

// Both flags must be set; one alone doesn't make a ground pass.
bool CParticleSpriteLayer::IsGroundPass() const {
  if (m_pEffect == nullptr) return false;
  const DWORD flags = m_pEffect->GetDrawSettings().dwPassFlags;
  return (flags & (kParticlePassFilter | kParticlePassGround)) == (kParticlePassFilter | kParticlePassGround);
}

void CParticleSpriteLayer::DrawEmitterPath(bool keyedByTime) {
  const int first = FindParam("EPosX");
  if (m_pDevice == nullptr || m_Params.empty() || first < 0 || m_nLength <= 0) return;
  // One point per 50 ms and one for the start: a length of 1000 gives 21. Below 50 ms there is a
  // single point and no line to draw.
  long long count = static_cast<long long>(m_nLength) / 50 + 1;
  // The spacing stays at 50 ms, so a path over the limit loses its end rather than its detail.
  if (count > kParticleMaxBursts) {
    NoteCut("100000 path points");
    count = kParticleMaxBursts;
  }
  if (count < 2) return;
  const float length = static_cast<float>(m_nLength);
  const float step = 50.0f / length;
  std::vector<D3DXVECTOR3> points;
  points.reserve(static_cast<std::size_t>(count));
  float x = 0.0f;
  for (long long i = 0; i < count; ++i) {
    x = std::min(x, 1.0f);
    const LONG t = keyedByTime ? ParticleTruncated(length * x) : 0;
    points.push_back(GetParam3(first, x, t));
    x += step;
  }
  DWORD lighting = TRUE;
  m_pDevice->GetRenderStateCached(D3DRS_LIGHTING, &lighting);
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  m_pDevice->SetTexture(0, nullptr, 0);
  m_pDevice->SetFvfNoShader(D3DFVF_XYZ);
  m_pDevice->DrawPrimitiveUP(D3DPT_LINESTRIP, static_cast<UINT>(count - 1), points.data(), sizeof(D3DXVECTOR3));
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, lighting);
}

// Logs once per layer, for whichever limit is met first; later cuts are silent.
void CParticleSpriteLayer::NoteCut(const char* pszWhat) {
  if (m_bCutLogged) return;
  m_bCutLogged = true;
  XxxLog("Particles: layer %s draws at most %s", m_strName.c_str(), pszWhat);
}

float CParticleSpriteLayer::BurstProgress(long long s) const {
  return m_nLength != 0 ? static_cast<float>(s) / static_cast<float>(m_nLength) : 0.0f;
}

bool CParticleSpriteLayer::BurstPastStop(long long s) const {
  return m_bDeathWithLast != 0 && IsPastStopTime(static_cast<INT>(s));
}

// Called once per draw; BurstDummy then chooses for each burst between this fixed matrix and one
// fetched by age.
CParticleSpriteLayer::SSpriteDummy CParticleSpriteLayer::ReadDummy() {
  SSpriteDummy dummy;
  dummy.bSelected = m_pEffect != nullptr && m_pEffect->GetSelectedDummy() >= 0;
  if (dummy.bSelected && m_bFollowDummy == 0) dummy.bFixed = GetDummyMatrix(0, &dummy.Fixed);
  return dummy;
}

// When it returns false, the caller must not use the matrix in pOut.
bool CParticleSpriteLayer::BurstDummy(const SSpriteDummy& dummy, INT age, D3DXMATRIX* pOut) {
  if (dummy.bSelected && m_bFollowDummy != 0) return GetDummyMatrix(age, pOut);
  *pOut = dummy.Fixed;
  return dummy.bFixed;
}

LONG CParticleSpriteLayer::HoldToMaxSprites(long long total) {
  if (total <= kParticleMaxSprites) return static_cast<LONG>(total);
  NoteCut("262144 particles");
  return kParticleMaxSprites;
}

// Holds the emission pass to the same limit that HoldToMaxSprites puts on the counted total.
bool CParticleSpriteLayer::VisitSprite(LONG* pVisited) {
  if (*pVisited == kParticleMaxSprites) {
    NoteCut("262144 particles");
    return false;
  }
  ++*pVisited;
  return true;
}

// The device must be present, and EndSpriteStates must follow: it closes the blend and sets fixed
// values, not the earlier ones.
void CParticleSpriteLayer::BeginSpriteStates() {
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
  BeginBlend();
  m_pDevice->SetTexture(0, m_pTexture, 0);
}

void CParticleSpriteLayer::EndSpriteStates() {
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
  EndBlend();
}

// Either a lock is open on return, or the writer has ended and Add refuses further sprites.
bool CParticleSpriteWriter::Lock(LONG quads) {
  INT granted = 0;
  const DWORD result = m_pBatch->Lock(quads, &granted, true);
  if (XxxFailed(result) || granted <= 0) {
    // A lock that failed is not open; one that granted nothing is closed.
    if (!XxxFailed(result)) m_pBatch->Flush();
    m_bEnded = true;
    return false;
  }
  m_bOpen = true;
  m_nGranted = granted;
  m_nInLock = 0;
  return true;
}

CParticleSpriteWriter::~CParticleSpriteWriter() {
  try {
    Finish();
  } catch (...) {
    // The drawing is already failing; its own exception is on its way.
  }
}

bool CParticleSpriteWriter::Begin() {
  if (m_pBatch == nullptr || m_nTotal <= 0) {
    m_bEnded = true;
    return false;
  }
  return Lock(m_nTotal);
}

// Tells whether another sprite can follow, not whether this one was taken: the last of the total
// is written and still returns false. With a total of 10 and a grant of 4, the fourth sprite
// triggers a flush and a lock for the remaining 6.
bool CParticleSpriteWriter::Add(const D3DVECTOR& centre) {
  if (m_bEnded || !m_bOpen) return false;
  if (XxxFailed(m_pBatch->AddSprite(centre))) {
    // The lock is still open here, so the sprites already in it are drawn when Finish flushes.
    m_bEnded = true;
    return false;
  }
  ++m_nWritten;
  ++m_nInLock;
  if (m_nInLock < m_nGranted) return true;
  m_pBatch->Flush();
  // Cleared before the next lock is tried, so that a failure there doesn't lead Finish to flush a
  // second time.
  m_bOpen = false;
  const LONG rest = m_nTotal - m_nWritten;
  if (rest <= 0) {
    m_bEnded = true;
    return false;
  }
  return Lock(rest);
}

bool CParticleSpriteWriter::Add(const SParticleSheet& sheet, LONG frameKey, const D3DVECTOR& centre, float width,
                                float height, const float (&angles)[3], D3DCOLOR colour) {
  if (m_pBatch == nullptr) return false;
  // Frame, size and colour are batch state and must be set before the sprite that uses them is
  // added.
  sheet.Apply(m_pBatch, frameKey);
  m_pBatch->SetSizeAndRotation(width, height, angles[0], angles[1], angles[2]);
  m_pBatch->SetColor(colour);
  return Add(centre);
}

// May be called repeatedly: after the first call no lock is open, so the destructor finds nothing
// to flush.
void CParticleSpriteWriter::Finish() {
  if (m_bOpen) m_pBatch->Flush();
  m_bOpen = false;
  m_bEnded = true;
}
