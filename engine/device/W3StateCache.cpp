// The device's render-state cache: setters record a value and mark it, the
// commit sends the marked values that differ from what the device last
// received, transforms whenever they are marked.
#include <bit>
#include <cstring>
#include <iterator>

#include "core/memory/MemoryControl.h"
#include "engine/device/W3Device.h"
#include "platform/d3d9/D3D9Formats.h"
#include "platform/d3d9/D3DXMath.h"

namespace {

constexpr DWORD kStages = 8;

void SetIdentity(D3DMATRIX* matrix) {
  std::memset(matrix, 0, sizeof *matrix);
  matrix->_11 = matrix->_22 = matrix->_33 = matrix->_44 = 1.0f;
}

// Splits a state number into word and bit: 136 sets bit 8 of words[4].
void Mark(DWORD* words, DWORD bit) { words[bit / 32] |= 1u << (bit % 32); }

// Visits the set bits of word in ascending order.
template <class F>
void ForEachBit(DWORD word, F&& visit) {
  // The word is a copy, so the mask it came from may change meanwhile. Each round drops the lowest
  // set bit: binary 10100 visits 2, then 4.
  while (word != 0) {
    visit(static_cast<DWORD>(std::countr_zero(word)));
    word &= word - 1;
  }
}

// m_dwMarkedWords has one bit for each word of change marks: bits 0 to 7 for render states, 8 to
// 23 for eight stages at two words each, 24 to 31 for the samplers at one each. That fills all 32
// bits, so another stage or word would not fit.
constexpr DWORD kStageWords = 8;     // the first marked-word bit of the stage states
constexpr DWORD kSamplerWords = 24;  // the first marked-word bit of the samplers

// The alpha test drops a pixel with alpha 7 and keeps one with 8. A preset lists just the states
// it changes; others, such as D3DRS_FOGENABLE here, keep their recorded values.
constexpr SW3PresetState k3DRender[] = {
    {D3DRS_ZENABLE, TRUE},
    {D3DRS_CULLMODE, D3DCULL_CW},
    {D3DRS_SPECULARENABLE, TRUE},
    {D3DRS_COLORVERTEX, TRUE},
    {D3DRS_ALPHABLENDENABLE, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {D3DRS_ALPHATESTENABLE, TRUE},
    {D3DRS_ALPHAREF, 8},
    {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL},
    {D3DRS_LOCALVIEWER, FALSE},
    {D3DRS_DITHERENABLE, TRUE},
};
// At stage 0 D3DTA_CURRENT means the diffuse colour, so both operations give texture times vertex
// colour. D3DTOP_MODULATE reads arguments 1 and 2 and ignores COLORARG0.
constexpr SW3PresetState k3DStage0[] = {
    {D3DTSS_COLORARG0, D3DTA_TEXTURE}, {D3DTSS_COLORARG1, D3DTA_TEXTURE}, {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
    {D3DTSS_COLORARG2, D3DTA_CURRENT}, {D3DTSS_ALPHAARG2, D3DTA_CURRENT}, {D3DTSS_COLOROP, D3DTOP_MODULATE},
    {D3DTSS_ALPHAOP, D3DTOP_MODULATE},
};

// Depth testing, culling, clip planes, vertex blending and fog are switched off by name, since
// values left from 3-D drawing would otherwise carry over into flat drawing.
constexpr SW3PresetState k2DRender[] = {
    {D3DRS_ALPHABLENDENABLE, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {D3DRS_ALPHATESTENABLE, TRUE},
    {D3DRS_ALPHAREF, 8},
    {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL},
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_CULLMODE, D3DCULL_NONE},
    {D3DRS_ZENABLE, FALSE},
    {D3DRS_CLIPPING, TRUE},
    {D3DRS_CLIPPLANEENABLE, 0},
    {D3DRS_VERTEXBLEND, D3DVBF_DISABLE},
    {D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE},
    {D3DRS_FOGENABLE, FALSE},
};
constexpr SW3PresetState k2DStage0[] = {
    {D3DTSS_COLOROP, D3DTOP_MODULATE},
    {D3DTSS_ALPHAOP, D3DTOP_MODULATE},
    {D3DTSS_COLORARG1, D3DTA_TEXTURE},
    {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
    {D3DTSS_COLORARG2, D3DTA_DIFFUSE},
    {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
    {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
};

}  // namespace

// Maps Direct3D's sparse numbers to slots small enough for a 32-bit mask. D3DTS_TEXTURE2 (18)
// gives 4 + 2 = 6 and D3DTS_WORLD1 (257) gives 17. The answer -1 means the cache does not hold
// that transform: the setter ignores it and the getters refuse it.
int CW3Device::TransformSlot(D3DTRANSFORMSTATETYPE type) {
  const DWORD t = type;
  if (t == D3DTS_VIEW) return 2;
  if (t == D3DTS_PROJECTION) return 3;
  if (t >= D3DTS_TEXTURE0 && t <= D3DTS_TEXTURE7) return 4 + static_cast<int>(t - D3DTS_TEXTURE0);
  if (t >= D3DTS_WORLD && t <= D3DTS_WORLD3) return 16 + static_cast<int>(t - D3DTS_WORLD);
  return -1;
}

// Makes no device call: it stores the value and marks two levels, the state's own bit and the bit
// of its word. Both are needed, because the commit looks only into marked words. A state out of
// range is dropped and still answers XXX_OK.
DWORD CW3Device::SetRenderStateCached(D3DRENDERSTATETYPE state, DWORD value) {
  if (state >= XXX_D3DRS_COUNT) return XXX_OK;
  m_StateFrame.renderStates[state] = value;
  Mark(m_StateFrame.renderChanged, state);
  m_dwMarkedWords |= 1u << (state / 32);
  return XXX_OK;
}

DWORD CW3Device::SetTextureStageStateCached(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) {
  if (stage >= kStages || state >= XXX_D3DTSS_COUNT) return XXX_OK;
  m_StateFrame.stageStates[stage][state] = value;
  Mark(m_StateFrame.stageChanged[stage], state);
  // State numbers reach 32, hence two words a stage: stage 1 with state 1 marks bit 8 + 2 + 0 =
  // 10, with state 32 bit 11.
  m_dwMarkedWords |= 1u << (kStageWords + 2 * stage + state / 32);
  return XXX_OK;
}

DWORD CW3Device::SetSamplerStateCached(DWORD stage, D3DSAMPLERSTATETYPE state, DWORD value) {
  if (stage >= kStages || state >= XXX_D3DSAMP_COUNT) return XXX_OK;
  m_StateFrame.samplerStates[stage][state] = value;
  Mark(&m_StateFrame.samplerChanged[stage], state);
  m_dwMarkedWords |= 1u << (kSamplerWords + stage);
  return XXX_OK;
}

DWORD CW3Device::SetTransformCached(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) {
  const int slot = TransformSlot(type);
  if (slot < 0 || matrix == nullptr) return XXX_OK;
  m_StateFrame.transforms[slot] = *matrix;
  m_StateFrame.transformChanged |= 1u << slot;
  // The stored inverse belongs to the old matrix; clearing its bit makes GetInverseTransform work
  // it out again on demand.
  m_dwInverseValid &= ~(1u << slot);
  return XXX_OK;
}

DWORD CW3Device::GetInverseTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) {
  const int slot = TransformSlot(type);
  if (slot < 0 || matrix == nullptr) return W3_E_INVALIDARG;
  if ((m_dwInverseValid & (1u << slot)) == 0) {
    D3DXMATRIX inverse;
    // A matrix without an inverse gives the identity.
    if (D3DXMatrixInverse(&inverse, nullptr, &m_StateFrame.transforms[slot]) == nullptr) {
      inverse = D3DXMATRIX();
      inverse.m[0][0] = inverse.m[1][1] = inverse.m[2][2] = inverse.m[3][3] = 1.0f;
    }
    m_aInverseTransforms[slot] = inverse;
    m_dwInverseValid |= 1u << slot;
  }
  *matrix = m_aInverseTransforms[slot];
  return XXX_OK;
}

DWORD CW3Device::GetSamplerStateCached(DWORD stage, D3DSAMPLERSTATETYPE state, DWORD* value) {
  if (stage >= 8 || state >= XXX_D3DSAMP_COUNT || value == nullptr) return W3_E_INVALIDARG;
  *value = m_StateFrame.samplerStates[stage][state];
  return XXX_OK;
}

DWORD CW3Device::GetTransformCached(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) {
  const int slot = TransformSlot(type);
  if (slot < 0 || matrix == nullptr) return W3_E_INVALIDARG;
  *matrix = m_StateFrame.transforms[slot];
  return XXX_OK;
}

DWORD CW3Device::GetRenderStateCached(D3DRENDERSTATETYPE state, DWORD* value) {
  if (state >= XXX_D3DRS_COUNT || value == nullptr) return W3_E_INVALIDARG;
  *value = m_StateFrame.renderStates[state];
  return XXX_OK;
}

// Has to run before a draw for recorded states to count. Values are compared with the applied
// tables, so one changed and changed back between two commits costs no call. This relies on states
// reaching the device only through the cache: a direct SetRenderState would leave the tables out
// of step. Without a device the marks stay for a later commit.
DWORD CW3Device::CommitRenderStates() {
  if (m_pD3DDevice == nullptr) return XXX_OK;
  SW3StateFrame& frame = m_StateFrame;
  // Only the words a setter marked since the last commit.
  const DWORD marked = m_dwMarkedWords;
  m_dwMarkedWords = 0;
  ForEachBit(marked, [&](DWORD at) {
    if (at < kStageWords) {
      const DWORD word = at;
      ForEachBit(frame.renderChanged[word], [&](DWORD bit) {
        const DWORD state = word * 32 + bit;
        if (frame.renderStates[state] != m_AppliedRenderStates[state]) {
          m_pD3DDevice->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), frame.renderStates[state]);
          m_AppliedRenderStates[state] = frame.renderStates[state];
        }
      });
      frame.renderChanged[word] = 0;
    } else if (at < kSamplerWords) {
      // Reverses the setter's sum: bit 13 is 5 past kStageWords, so stage 2, word 1.
      const DWORD stage = (at - kStageWords) / 2;
      const DWORD word = (at - kStageWords) % 2;
      ForEachBit(frame.stageChanged[stage][word], [&](DWORD bit) {
        const DWORD state = word * 32 + bit;
        if (frame.stageStates[stage][state] != m_AppliedStageStates[stage][state]) {
          m_pD3DDevice->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(state),
                                             frame.stageStates[stage][state]);
          m_AppliedStageStates[stage][state] = frame.stageStates[stage][state];
        }
      });
      frame.stageChanged[stage][word] = 0;
    } else {
      const DWORD stage = at - kSamplerWords;
      ForEachBit(frame.samplerChanged[stage], [&](DWORD state) {
        if (frame.samplerStates[stage][state] != m_AppliedSamplerStates[stage][state]) {
          m_pD3DDevice->SetSamplerState(stage, static_cast<D3DSAMPLERSTATETYPE>(state),
                                        frame.samplerStates[stage][state]);
          m_AppliedSamplerStates[stage][state] = frame.samplerStates[stage][state];
        }
      });
      frame.samplerChanged[stage] = 0;
    }
  });
  if (frame.transformChanged != 0) {
    // Transforms have no applied copy to compare with, so each marked slot is sent.
    // m_TransformSlots turns the slot back into Direct3D's number.
    ForEachBit(frame.transformChanged,
               [&](DWORD slot) { m_pD3DDevice->SetTransform(m_TransformSlots[slot], &frame.transforms[slot]); });
    frame.transformChanged = 0;
  }
  return XXX_OK;
}

// Direct3D unsets stream 0 after this kind of draw, so a later DrawPrimitive needs its stream
// source set again.
DWORD CW3Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride) {
  if (m_pD3DDevice == nullptr) return W3_E_INVALIDARG;
  CommitRenderStates();
  return W3ResultOf(m_pD3DDevice->DrawPrimitiveUP(type, count, vertices, stride));
}

DWORD CW3Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT firstVertex, UINT count) {
  if (m_pD3DDevice == nullptr) return W3_E_INVALIDARG;
  CommitRenderStates();
  return W3ResultOf(m_pD3DDevice->DrawPrimitive(type, firstVertex, count));
}

// Acts on the device at once, outside the cache. SetFVF has to come last, since a vertex
// declaration and an FVF replace each other.
void CW3Device::SetFvfNoShader(DWORD fvf) {
  if (m_pD3DDevice == nullptr) return;
  m_pD3DDevice->SetVertexShader(nullptr);
  m_pD3DDevice->SetVertexDeclaration(nullptr);
  m_pD3DDevice->SetFVF(fvf);
}

void CW3Device::SetMipFiltering(bool on, float bias) {
  for (DWORD stage = 0; stage < 2; ++stage) {
    SetSamplerStateCached(stage, D3DSAMP_MIPFILTER, on ? D3DTEXF_LINEAR : D3DTEXF_NONE);
    // Sampler values are DWORDs, so the bias travels as the float's bits: 1.0f becomes 0x3F800000.
    SetSamplerStateCached(stage, D3DSAMP_MIPMAPLODBIAS, on ? XxxD3DFloatBits(bias) : 0);
  }
}

// Gives cache and device a common starting point: each default goes into both the recorded and the
// applied table and, where the state is defined, straight to the device. The two tables have to
// agree here, because the marks are cleared and no commit would send a difference.
void CW3Device::RecordDefaultStates() {
  // This table has to mirror TransformSlot. Slots 0, 1 and 12 to 15 stay zero; TransformSlot never
  // answers them, so they are never marked or sent.
  std::memset(m_TransformSlots, 0, sizeof m_TransformSlots);
  m_TransformSlots[2] = D3DTS_VIEW;
  m_TransformSlots[3] = D3DTS_PROJECTION;
  for (DWORD n = 0; n < 8; ++n) m_TransformSlots[4 + n] = static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + n);
  for (DWORD n = 0; n < 4; ++n) m_TransformSlots[16 + n] = D3DTS_WORLDMATRIX(n);
  SW3StateFrame& frame = m_StateFrame;
  for (D3DMATRIX& matrix : frame.transforms) SetIdentity(&matrix);
  m_dwInverseValid = 0;
  frame.transformChanged = 0;

  for (DWORD state = 0; state < XXX_D3DRS_COUNT; ++state) {
    bool defined = false;
    DWORD value = XxxD3DDefaultRenderState(state, &defined);
    // Overrides come before the value is stored and sent, so tables and device get the same one.
    if (state == D3DRS_ZENABLE) value = TRUE;
    if (state == D3DRS_POINTSIZE_MIN) value = XxxD3DFloatBits(0.0f);
    frame.renderStates[state] = m_AppliedRenderStates[state] = value;
    if (defined && m_pD3DDevice != nullptr) m_pD3DDevice->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value);
  }
  std::memset(frame.renderChanged, 0, sizeof frame.renderChanged);
  m_dwMarkedWords = 0;

  for (DWORD stage = 0; stage < kStages; ++stage) {
    for (DWORD state = 0; state < XXX_D3DTSS_COUNT; ++state) {
      bool defined = false;
      const DWORD value = XxxD3DDefaultTextureStageState(stage, state, &defined);
      frame.stageStates[stage][state] = m_AppliedStageStates[stage][state] = value;
      if (defined && m_pD3DDevice != nullptr) {
        m_pD3DDevice->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(state), value);
      }
    }
    frame.stageChanged[stage][0] = frame.stageChanged[stage][1] = 0;
    for (DWORD state = 0; state < XXX_D3DSAMP_COUNT; ++state) {
      bool defined = false;
      DWORD value = XxxD3DDefaultSamplerState(stage, state, &defined);
      if (state == D3DSAMP_MAGFILTER || state == D3DSAMP_MINFILTER) {
        value = stage == 0 ? D3DTEXF_POINT : D3DTEXF_LINEAR;
      }
      frame.samplerStates[stage][state] = m_AppliedSamplerStates[stage][state] = value;
      if (defined && m_pD3DDevice != nullptr) {
        m_pD3DDevice->SetSamplerState(stage, static_cast<D3DSAMPLERSTATETYPE>(state), value);
      }
    }
    frame.samplerChanged[stage] = 0;
  }
}

void CW3Device::ResetDefaultStates() {
  RecordDefaultStates();
  // Reads the viewport back so that m_Viewport matches what the device holds.
  if (m_pD3DDevice != nullptr) m_pD3DDevice->GetViewport(&m_Viewport);
}

void CW3Device::Set3DBlendStates() {
  ApplyPreset(k3DRender, std::size(k3DRender), k3DStage0, std::size(k3DStage0));
  // Mip filtering is not touched, so the D3DTEXF_NONE that Set2DStates records on sampler 0 stays
  // until SetMipFiltering changes it.
  for (DWORD sampler = 0; sampler < 3; ++sampler) {
    SetSamplerStateCached(sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    SetSamplerStateCached(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  }
}

void CW3Device::Set2DStates() {
  ApplyPreset(k2DRender, std::size(k2DRender), k2DStage0, std::size(k2DStage0));
  SetSamplerStateCached(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  SetSamplerStateCached(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  SetSamplerStateCached(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
}

// Both presets: render states, stage 0, and stage 1 switched off.
void CW3Device::ApplyPreset(const SW3PresetState* render, size_t renderCount, const SW3PresetState* stage0,
                            size_t stage0Count) {
  // Going through the cached setters means a preset costs device calls only for values that differ
  // at the next commit.
  for (size_t i = 0; i < renderCount; ++i) {
    SetRenderStateCached(static_cast<D3DRENDERSTATETYPE>(render[i].state), render[i].value);
  }
  for (size_t i = 0; i < stage0Count; ++i) {
    SetTextureStageStateCached(0, static_cast<D3DTEXTURESTAGESTATETYPE>(stage0[i].state), stage0[i].value);
  }
  // A disabled colour operation ends the texture cascade, so stages 2 to 7 drop out without being
  // changed.
  SetTextureStageStateCached(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  SetTextureStageStateCached(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

// The copy takes the change marks along with the values, and later setter calls do not alter it.
// The applied tables and m_dwMarkedWords live outside the frame and are not in it. The caller owns
// the block, which comes from XxxAlloc and so must not go to delete.
SW3StateFrame* CW3Device::CopyStateFrame() const {
  auto* copy = static_cast<SW3StateFrame*>(
      XxxAlloc(static_cast<DWORD>(sizeof(SW3StateFrame)), 0, "", __LINE__, nullptr, nullptr));
  std::memcpy(copy, &m_StateFrame, sizeof(SW3StateFrame));
  return copy;
}
