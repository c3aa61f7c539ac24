/*
 * Ties named parameters to expression nodes and turns the track's five parameters into points of a
 * line strip. BuildParameters puts default constants into the effect's node table; PushPoints
 * looks the names up again before evaluating, so it uses the nodes the table gives for them at
 * that time. The nodes are borrowed, so the bindings must be dropped when the table is emptied.
 */
#include "particles/effect/LayerParameter.h"

#include <algorithm>

#include "core/system/FloatRounding.h"
#include "engine/device/W3LineStrip.h"
#include "particles/effect/ParticleEffect.h"
#include "particles/effect/PmsNode.h"

CLayerParameter::CLayerParameter(CPmsNode* pNode, const char* pszName) {
  SetName(pszName);
  Bind(pNode);
}

void CLayerParameter::SetName(const char* pszName) { m_strName = pszName != nullptr ? pszName : ""; }

void CLayerParameter::Bind(CPmsNode* pNode) {
  m_pNode = pNode;
  if (pNode != nullptr) m_strName = pNode->GetName();
}

float CLayerParameter::Evaluate(float x, LONG t) const { return m_pNode != nullptr ? m_pNode->Evaluate(x, t) : 0.0f; }

namespace {

// The rows follow ETrackParameter, whose values index both this table and m_Params.
const SLayerParameterInfo kTrackParameters[TRACK_PARAMETER_COUNT] = {
    {"ControlNum", 1.0f, false}, {"LengthInMS", 0.0f, false}, {"EPosX", 0.0f, false},
    {"EPosY", 0.0f, false},      {"EPosZ", 0.0f, false},
};

}  // namespace

void CParticleTrack::BuildParameters() {
  CPmsNodeTable& nodes = m_pEffect->GetNodes();
  for (int i = 0; i < TRACK_PARAMETER_COUNT; ++i) {
    const std::string name = std::string("Track.") + kTrackParameters[i].pszName;
    CPmsNode* node = CPmsNode::CreateConstant(name, kTrackParameters[i].fDefault);
    nodes.Add(node);
    m_Params[i] = CLayerParameter(node, name.c_str());
  }
}

bool CParticleTrack::ResolveNames() {
  CPmsNodeTable& nodes = m_pEffect->GetNodes();
  for (CLayerParameter& param : m_Params) {
    const int index = nodes.FindIndexed(param.GetName());
    // Parameters after the missing name keep their earlier binding.
    if (index < 0) return false;
    param.Bind(nodes.GetAt(index));
  }
  return true;
}

void CParticleTrack::PushPoints(CW3LineStrip* pStrip) {
  if (pStrip == nullptr) return;
  ResolveNames();
  pStrip->Clear();
  auto truncated = [&](int index) {
    return XxxCheckedFloatToInt(m_Params[index].Evaluate(0.0f, 0), EXxxFloatConversion::kTruncate);
  };
  // A negative number turns into a huge unsigned one, so -1 ends up as 128 points.
  UINT count = static_cast<UINT>(truncated(TRACK_CONTROL_NUM));
  count = std::clamp(count, 1u, kTrackMaxPoints);
  m_nLength = truncated(TRACK_LENGTH_IN_MS);
  pStrip->Reserve(count);
  // A single point would divide by zero. Five points over 1000 ms step by 0.25 and land at 0, 250,
  // 500, 750 and 1000.
  const float step = count < 2 ? 1.0f : 1.0f / static_cast<float>(count - 1);
  float u = 0.0f;
  for (UINT i = 0; i < count; ++i) {
    const LONG time = XxxCheckedFloatToInt(static_cast<float>(m_nLength) * u, EXxxFloatConversion::kTruncate);
    // Adding up rounded steps can carry u slightly past 1, so x is capped.
    const float x = std::min(u, 1.0f);
    const D3DXVECTOR3 position(m_Params[TRACK_EPOS_X].Evaluate(x, time), m_Params[TRACK_EPOS_Y].Evaluate(x, time),
                               m_Params[TRACK_EPOS_Z].Evaluate(x, time));
    pStrip->Push(time, position);
    u += step;
  }
}

void CParticleTrack::RebindNode(CPmsNode* pOld, CPmsNode* pNew) {
  for (CLayerParameter& param : m_Params) {
    // Bind also takes over the new node's name, which later lookups then use.
    if (param.GetNode() == pOld) param.Bind(pNew);
  }
}

void CParticleTrack::Clear() {
  // The names go too, so BuildParameters must run before ResolveNames can succeed again.
  for (CLayerParameter& param : m_Params) param = CLayerParameter();
}
