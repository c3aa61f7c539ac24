/*
 * Does the work a layer needs whatever its kind: makes parameters, ties them to the effect's
 * expression nodes, keeps some values as plain fields, and reads node matrices of the model being
 * drawn. The constructor puts default nodes into the effect's table under full names;
 * BindParameters later finds nodes by those names and hands each index to OnParameterBound. Length
 * and play mode therefore hold the value seen at binding, and GetTimeValue works from them. Matrix
 * calls read the effect's per-draw settings afresh, and GetControlMatrix also needs a node found
 * by FindControl. BeginBlend and EndBlend form a pair around drawing.
 */
#include "particles/layers/ParticleLayer.h"

#include <cstdio>
#include <cstring>

#include "core/system/FloatRounding.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3SpriteBatch.h"
#include "engine/objects/W3AnimSet.h"
#include "engine/objects/W3Object.h"
#include "particles/effect/EffectCurve.h"
#include "particles/effect/ParticleEffect.h"
#include "particles/effect/PmsNode.h"
#include "particles/layers/LayerBlend.h"

namespace {

LONG LayerTruncated(float value) { return XxxCheckedFloatToInt(value, EXxxFloatConversion::kTruncate); }

// The fields that the common parameter names set, by short name.
enum ECommonField {
  FIELD_NONE,
  FIELD_FOLLOW_CONTROL,
  FIELD_CONTROL_SCALE,
  FIELD_CONTROL_ROTATION,
  FIELD_CONTROL_TRANSLATION,
  FIELD_WORLD_ROTATION,
  FIELD_DUMMY_SCALE,
  FIELD_DUMMY_ROTATION,
  FIELD_DUMMY_TRANSLATION,
  FIELD_FOLLOW_DUMMY,
  FIELD_LENGTH,
  FIELD_PLAY_MODE,
  FIELD_DEATH_WITH_FADE,
  FIELD_DEATH_WITH_LAST,
};

struct SCommonName {
  const char* pszName;
  ECommonField field;
};

// Matching is exact, case included, and uses the short name from the kind's table, not the full
// name. The first two rows are two spellings for one field.
const SCommonName kLayerCommonNames[] = {
    {"EFollowCtrl", FIELD_FOLLOW_CONTROL},
    {"FollowControl", FIELD_FOLLOW_CONTROL},
    {"EUseCtrlScale", FIELD_CONTROL_SCALE},
    {"EUseCtrlRotation", FIELD_CONTROL_ROTATION},
    {"EUseCtrlTranslation", FIELD_CONTROL_TRANSLATION},
    {"EUseWorldRotation", FIELD_WORLD_ROTATION},
    {"EUseDummyScale", FIELD_DUMMY_SCALE},
    {"EUseDummyRotation", FIELD_DUMMY_ROTATION},
    {"EUseDummyTranslation", FIELD_DUMMY_TRANSLATION},
    {"EFollowDummy", FIELD_FOLLOW_DUMMY},
    {"Length", FIELD_LENGTH},
    {"PlayMode", FIELD_PLAY_MODE},
    {"DeathWithFade", FIELD_DEATH_WITH_FADE},
    {"DeathWithLast", FIELD_DEATH_WITH_LAST},
};

ECommonField LayerCommonField(const char* name) {
  for (const SCommonName& row : kLayerCommonNames) {
    if (std::strcmp(row.pszName, name) == 0) return row.field;
  }
  return FIELD_NONE;
}

}  // namespace

CParticleLayer::CParticleLayer(CParticleEffect* pEffect, const char* pszName,
                               std::span<const SLayerParameterInfo> params, DWORD dwTypeTag)
    : m_pEffect(pEffect), m_ParamInfo(params), m_dwTypeTag(dwTypeTag), m_strName(pszName != nullptr ? pszName : "") {
  // Called during base construction, so an override in a derived kind does not run here.
  BuildParameters();
  for (CLayerParameter& param : m_Params) {
    // A parameter "Length" of a layer "Fire" becomes "Fire.Length". The node takes the same name,
    // which is what BindParameters searches for; m_ParamInfo keeps the short one.
    const std::string full = m_strName + "." + param.GetName();
    param.SetName(full.c_str());
    if (param.GetNode() != nullptr) {
      param.GetNode()->SetName(full);
      if (m_pEffect != nullptr) m_pEffect->GetNodes().Add(param.GetNode());
    }
  }
  // Without an effect's table the default nodes have no owner: they go
  // with the layer.
}

CParticleLayer::~CParticleLayer() {
  // Leaving the list comes first, so that the device holds no pointer to a layer being torn down.
  // The ReleaseResources call below reaches the base version only, since the derived part is
  // already destroyed.
  if (m_pDevice != nullptr) m_pDevice->RemoveResource(this);
  m_pDevice = nullptr;
  ReleaseResources();
}

void CParticleLayer::BuildParameters() {
  m_Params.clear();
  m_Params.reserve(m_ParamInfo.size());
  for (const SLayerParameterInfo& info : m_ParamInfo) {
    CPmsNode* node = info.bText ? CPmsNode::CreateText(info.pszName, "")
                                : CPmsNode::CreateConstant(info.pszName, info.fDefault);
    if (m_pEffect == nullptr) {
      // Nobody would own it.
      delete node;
      node = nullptr;
    }
    CLayerParameter param;
    param.SetName(info.pszName);
    param.Bind(node);
    m_Params.push_back(param);
  }
}

// With length 1000 and t 1250 the modes give, in enum order: ended, 1.0, 0.25, 0.75, 1.25, 0.0 and
// 0.75. Both times are unsigned, so a negative time passed in counts as a very late one.
float CParticleLayer::PlayModeTime(DWORD length, DWORD t, LONG mode) {
  // Keeps the divisions and remainders below away from zero; a layer without length stands at 0 in
  // every mode.
  if (length == 0) return 0.0f;
  const float l = static_cast<float>(length);
  switch (mode) {
    case PARTICLE_PLAY_ONCE:
      // At t equal to length the answer is still 1.0. The ended value is negative, which no other
      // result here is, so it cannot be mistaken for a position.
      return t > length ? kParticleLayerEnded : static_cast<float>(t) / l;
    case PARTICLE_PLAY_ONCE_WITH_LAST_FRAME:
      return t > length ? 1.0f : static_cast<float>(t) / l;
    case PARTICLE_PLAY_LOOP:
      return static_cast<float>(t % length) / l;
    case PARTICLE_PLAY_PING_PONG: {
      DWORD r = t % length;
      // Odd passes run backwards: t 1250 is in pass 1 with remainder 250, so r becomes 750. At t
      // 1000 r becomes the full length, which joins the passes without a jump.
      if (((t / length) & 1u) != 0) r = length - r;
      return static_cast<float>(r) / l;
    }
    case PARTICLE_PLAY_UNLIMITED:
      return static_cast<float>(t) / l;
    case PARTICLE_PLAY_REVERSE_ONCE:
      return t > length ? 0.0f : 1.0f - static_cast<float>(t) / l;
    case PARTICLE_PLAY_REVERSE_LOOP:
      return 1.0f - static_cast<float>(t % length) / l;
    default:
      return 0.0f;
  }
}

float CParticleLayer::GetTimeValue(DWORD dwMilliseconds) const {
  // The length must not be negative, as the cast would turn -1 into 4294967295. OnParameterBound
  // stores 0 instead of a negative value, while SetLayerLength stores what it is given.
  return PlayModeTime(static_cast<DWORD>(m_nLength), dwMilliseconds, m_lPlayMode);
}

void CParticleLayer::ReleaseResources() {
  m_strName.clear();
  // From here on GetParamCount is 0, so GetParam answers 0.0f, GetTextParam null and FindParam -1,
  // although m_ParamInfo still refers to the kind's table.
  m_Params.clear();
  m_Params.shrink_to_fit();
}

void CParticleLayer::Attach(CW3Device* pDevice, CW3SpriteBatch* pSpriteBatch, CResourceSource* pLoader,
                            CResourceSource* pModel) {
  // A move to another device, or to null, first leaves the old device's list; otherwise that
  // device would go on calling this layer around its resets.
  if (m_pDevice != nullptr && m_pDevice != pDevice) m_pDevice->RemoveResource(this);
  m_pDevice = pDevice;
  m_pSpriteBatch = pSpriteBatch;
  m_pLoader = pLoader;
  m_pModel = pModel;
  if (pDevice != nullptr) pDevice->AddResource(this);
}

void CParticleLayer::Detach() {
  // m_pDevice stays set, so the blend calls still use it and the destructor asks for removal
  // again. The device has to outlive the layer even after this call.
  if (m_pDevice != nullptr) m_pDevice->RemoveResource(this);
}

bool CParticleLayer::OnParameterBound(int index) {
  if (index < 0 || index >= GetParamCount()) return false;
  const std::size_t at = static_cast<std::size_t>(index);
  // A parameter beyond the kind's table has no short name to look up, so it counts as bound and
  // sets no field.
  if (at >= m_ParamInfo.size()) return true;
  const ECommonField field = LayerCommonField(m_ParamInfo[at].pszName);
  if (field == FIELD_NONE) return true;
  // Sampled once: an expression that varies with x or time leaves its start value in the field
  // until the next OnParameterBound.
  const float value = GetParam(index, 0.0f, 0);
  const BYTE flag = value != 0.0f ? 1 : 0;
  switch (field) {
    case FIELD_FOLLOW_CONTROL: m_bFollowControl = flag; break;
    case FIELD_CONTROL_SCALE: m_Control.bUseScale = flag; break;
    case FIELD_CONTROL_ROTATION: m_Control.bUseRotation = flag; break;
    case FIELD_CONTROL_TRANSLATION: m_Control.bUseTranslation = flag; break;
    case FIELD_WORLD_ROTATION: m_bUseWorldRotation = flag; break;
    case FIELD_DUMMY_SCALE: m_Dummy.bUseScale = flag; break;
    case FIELD_DUMMY_ROTATION: m_Dummy.bUseRotation = flag; break;
    case FIELD_DUMMY_TRANSLATION: m_Dummy.bUseTranslation = flag; break;
    case FIELD_FOLLOW_DUMMY: m_bFollowDummy = flag; break;
    case FIELD_LENGTH: {
      const LONG length = LayerTruncated(value);
      // A length of 0 is a valid state: PlayModeTime then answers 0.0f.
      m_nLength = length < 0 ? 0 : length;
      break;
    }
    case FIELD_PLAY_MODE: {
      const DWORD mode = static_cast<DWORD>(LayerTruncated(value));
      // The unsigned comparison catches both ends: -1 turns into 4294967295 and falls back to play
      // once, as 7 does, while 6.9 was already truncated to 6 and is kept.
      m_lPlayMode = mode > PARTICLE_PLAY_REVERSE_LOOP ? PARTICLE_PLAY_ONCE : static_cast<LONG>(mode);
      break;
    }
    case FIELD_DEATH_WITH_FADE: m_bDeathWithFade = flag; break;
    case FIELD_DEATH_WITH_LAST: m_bDeathWithLast = flag; break;
    case FIELD_NONE: break;
  }
  return true;
}

bool CParticleLayer::BindParameters() {
  if (m_pEffect == nullptr) return false;
  CPmsNodeTable& nodes = m_pEffect->GetNodes();
  for (int i = 0; i < GetParamCount(); ++i) {
    CLayerParameter& param = m_Params[static_cast<std::size_t>(i)];
    const int found = nodes.FindIndexed(param.GetName());
    // Parameters before the missing name stay bound to the nodes found, with their fields set, so
    // a false answer leaves the layer partly bound.
    if (found < 0) return false;
    param.Bind(nodes.GetAt(found));
    // Must follow Bind, because the common fields come from evaluating the node just bound. The
    // call is virtual, so a kind can react to its own parameters; the answer is not used.
    OnParameterBound(i);
  }
  return true;
}

void CParticleLayer::BindParameter(int index, CPmsNode* pNode) {
  // Only the binding changes. The common fields keep their values unless the caller also runs
  // OnParameterBound; the same holds for RebindNode.
  if (index >= 0 && index < GetParamCount()) m_Params[static_cast<std::size_t>(index)].Bind(pNode);
}

void CParticleLayer::RebindNode(CPmsNode* pOld, CPmsNode* pNew) {
  for (CLayerParameter& param : m_Params) {
    if (param.GetNode() == pOld) param.Bind(pNew);
  }
}

float CParticleLayer::GetParam(int index, float x, LONG t) const {
  // FindParam's -1 may be passed straight in; it reads as 0.0f, which a caller cannot tell from a
  // real zero.
  if (index < 0 || index >= GetParamCount()) return 0.0f;
  return m_Params[static_cast<std::size_t>(index)].Evaluate(x, t);
}

const char* CParticleLayer::GetTextParam(int index) const {
  if (index < 0 || index >= GetParamCount()) return nullptr;
  const CPmsNode* node = m_Params[static_cast<std::size_t>(index)].GetNode();
  // The kind check is what makes the cast below valid. The characters belong to the node, so they
  // must not be freed or used once the node is gone.
  if (node == nullptr || node->GetKind() != PMS_NODE_TEXT) return nullptr;
  return static_cast<const CPmsTextNode*>(node)->GetText().c_str();
}

int CParticleLayer::FindParam(const char* pszShortName) const {
  if (pszShortName == nullptr) return -1;
  // Stopping at the shorter of the two lists keeps the index valid for m_Params, also after
  // ReleaseResources has emptied it.
  for (std::size_t i = 0; i < m_ParamInfo.size() && i < m_Params.size(); ++i) {
    if (std::strcmp(m_ParamInfo[i].pszName, pszShortName) == 0) return static_cast<int>(i);
  }
  return -1;
}

bool CParticleLayer::IsPastStopTime(INT birthTime) const {
  if (m_pEffect == nullptr) return false;
  const INT stop = m_pEffect->GetDrawSettings().iStopTime;
  // -1 stands for no stop time. With a stop at 500, a birth at 500 is not past it and one at 501
  // is.
  return stop != -1 && stop < birthTime;
}

SParticleAnimSource CParticleLayer::GetAnimSource() const {
  SParticleAnimSource source;
  // The default source has no animation set, which FindNodeIn answers with -1 and NodeMatrix with
  // false.
  if (m_pEffect == nullptr) return source;
  const SParticleDrawSettings& settings = m_pEffect->GetDrawSettings();
  CW3Object* model = settings.pModel;
  if (model == nullptr) return source;
  // The model is the caller's, handed over for this drawing; its node cache
  // changes as matrices are read.
  source.pAnimSet = const_cast<CW3AnimSet*>(&model->GetAnimSet());
  source.nAnimations = model->GetAnimCount();
  source.nFrames = model->GetAnimFrameCount(settings.iAnimation);
  return source;
}

int CParticleLayer::FindNodeIn(const SParticleAnimSource& source, LONG animation, const char* pszName) {
  if (pszName == nullptr || source.pAnimSet == nullptr) return -1;
  // The count reported by the object and the size of the vector are checked separately, so the
  // index below holds even if they differ.
  if (animation < 0 || animation >= source.nAnimations ||
      static_cast<std::size_t>(animation) >= source.pAnimSet->m_Animations.size()) {
    return -1;
  }
  const std::size_t length = std::strlen(pszName);
  const std::vector<SW3NodeTrack>& tracks = source.pAnimSet->m_Animations[static_cast<std::size_t>(animation)].NodeTracks;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const CXxxString& name = tracks[i].strName;
    // Comparing lengths first keeps memcmp inside both names. Case matters, and among equal names
    // the first track wins.
    if (static_cast<std::size_t>(name.GetLength()) == length && std::memcmp(name.GetText(), pszName, length) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

int CParticleLayer::FindControl(const char* pszName) {
  // Reset first, so that a failed search does not leave an index from an earlier animation.
  // GetControlMatrix uses the index with whatever animation the settings name at that time, so
  // search again when the animation changes and its tracks may be ordered differently.
  m_iControlNode = -1;
  if (pszName == nullptr || m_pEffect == nullptr) return -1;
  const SParticleAnimSource source = GetAnimSource();
  m_iControlNode = FindNodeIn(source, m_pEffect->GetDrawSettings().iAnimation, pszName);
  return m_iControlNode;
}

bool CParticleLayer::NodeMatrix(const SParticleAnimSource& source, const SParticleDrawSettings& settings, INT ageMs,
                                int node, SParticleNodeParts* parts, D3DXMATRIX* pOut) {
  // On false pOut is left untouched, so the caller must look at the answer before using the
  // matrix. parts must not be null.
  if (node < 0 || source.pAnimSet == nullptr || pOut == nullptr) return false;
  // The step through float matters: 100 ms times 0.03f is about 2.99999993 in double, which float
  // rounds to 3 before truncation; truncating the double would give 2.
  const LONG aged = XxxCheckedFloatToInt(
      static_cast<float>(static_cast<double>(ageMs) * static_cast<double>(0.03f)), EXxxFloatConversion::kTruncate);
  // Subtracted in 64 bits, so that extreme ages do not overflow on the way.
  LONG frame = static_cast<LONG>(static_cast<long long>(settings.iFrame) - aged);
  const LONG count = source.nFrames;
  if (count < 1) {
    frame = 0;
  } else {
    // The remainder keeps the sign. With 20 frames, frame 45 aged by 3 gives 2, while frame 10
    // aged by 15 gives -5 and is held at 0 instead of wrapping to the end.
    frame %= count;
    if (frame < 0) frame = 0;
  }
  SW3AnimState pose;
  pose.iAnimation = settings.iAnimation;
  pose.iFrame = frame;
  // The second animation and its weight enter only at age 0; an aged pose leaves those members at
  // their defaults.
  if (ageMs == 0) {
    pose.iSecondAnimation = settings.iBlendAnimation;
    pose.iSecondFrame = settings.iBlendFrame;
    pose.fBlend = settings.fBlendWeight;
  }
  // This path skips the decomposition, so the scale, rotation and translation kept in parts remain
  // those of an earlier call.
  if (parts->bUseScale != 0 && parts->bUseRotation != 0 && parts->bUseTranslation != 0) {
    *pOut = *source.pAnimSet->GetNodeMatrix(pose, node);
    return true;
  }
  source.pAnimSet->DecomposeNodeMatrix(pose, node, &parts->vScale, &parts->Rotation, &parts->vTranslation);
  D3DXMatrixIdentity(pOut);
  const float scales[3] = {parts->vScale.x, parts->vScale.y, parts->vScale.z};
  if (parts->bUseScale != 0 && parts->bUseRotation != 0) {
    // Each row is multiplied by its own axis scale, which under D3DX row vectors means scaling
    // first and rotating after.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) pOut->m[r][c] = parts->Rotation.m[r][c] * scales[r];
  } else if (parts->bUseScale != 0) {
    for (int r = 0; r < 3; ++r) pOut->m[r][r] = scales[r];
  } else if (parts->bUseRotation != 0) {
    *pOut = parts->Rotation;
  }
  // Written last, because copying the rotation replaces the whole matrix, the translation row
  // included.
  if (parts->bUseTranslation != 0) {
    pOut->_41 = parts->vTranslation.x;
    pOut->_42 = parts->vTranslation.y;
    pOut->_43 = parts->vTranslation.z;
  }
  return true;
}

bool CParticleLayer::GetDummyMatrix(INT ageMs, D3DXMATRIX* pOut) {
  if (m_pEffect == nullptr) return false;
  return NodeMatrix(GetAnimSource(), m_pEffect->GetDrawSettings(), ageMs, m_pEffect->GetSelectedDummy(), &m_Dummy,
                    pOut);
}

bool CParticleLayer::GetControlMatrix(INT ageMs, D3DXMATRIX* pOut) {
  if (m_pEffect == nullptr) return false;
  return NodeMatrix(GetAnimSource(), m_pEffect->GetDrawSettings(), ageMs, m_iControlNode, &m_Control, pOut);
}

void CParticleLayer::BeginBlend() {
  if (m_dwBlendMode == LAYER_BLEND_ADD && m_pEffect != nullptr) {
    // What is saved is the effect's fog, not the batch's previous setting, and EndBlend sets this
    // copy.
    m_SavedFog = m_pEffect->GetFog();
    if (m_pSpriteBatch != nullptr) m_pSpriteBatch->SetFog(nullptr);
  }
  SetLayerBlendMode(m_dwBlendMode, m_pDevice);
}

void CParticleLayer::EndBlend() {
  RestoreLayerBlendMode(m_pDevice);
  // The blend mode must be the same as at BeginBlend: changing it from additive in between would
  // leave the batch without fog.
  if (m_dwBlendMode == LAYER_BLEND_ADD && m_pSpriteBatch != nullptr) m_pSpriteBatch->SetFog(&m_SavedFog);
}

// Replaces an assignment node at the top of a parameter by its right-hand side. If "Fire.Length"
// is bound to an assignment of the constant 500, the constant itself ends up named "Fire.Length"
// and the assignment is deleted.
void CParticleLayer::CollapseAssignments() {
  if (m_pEffect == nullptr) return;
  CPmsNodeTable& nodes = m_pEffect->GetNodes();
  for (CLayerParameter& param : m_Params) {
    CPmsNode* assignment = param.GetNode();
    if (assignment == nullptr || assignment->GetKind() != PMS_NODE_OPERATOR ||
        static_cast<CPmsOperatorNode*>(assignment)->GetOperator().iCode != PMS_OP_ASSIGN) {
      continue;
    }
    CPmsNode* value = assignment->GetChild(1);
    // The rfind call at position 0 is a prefix test: values whose name starts with "PColor" keep
    // their assignment.
    if (value == nullptr || value == assignment || value->GetName().rfind("PColor", 0) == 0) continue;
    // Other expressions may use the assignment as a child, so those links are moved to the value
    // before the node is deleted.
    for (int i = 0; i < nodes.GetCount(); ++i) {
      CPmsNode* node = nodes.GetAt(i);
      for (int c = 0; c < node->GetChildCount(); ++c) {
        if (node->GetChild(c) == assignment) node->SetChild(c, value);
      }
    }
    // The order counts: the value needs the assignment's name, by which BindParameters finds it,
    // and parameters must be moved off the old node while it still exists.
    nodes.Remove(assignment);
    value->SetName(assignment->GetName());
    m_pEffect->RebindParameters(assignment, value);
    delete assignment;
  }
}

// Appends to the text and recurses through operators, so the nodes must form a tree without
// cycles. A null node adds nothing.
void CParticleLayer::PrintExpression(const CPmsNode* pNode, std::string* pText) {
  if (pNode == nullptr || pText == nullptr) return;
  char buffer[64];
  switch (pNode->GetKind()) {
    case PMS_NODE_CONSTANT:
      // The largest float needs 39 digits before the point and six after, which fits the buffer
      // with sign, blanks and terminator.
      std::snprintf(buffer, sizeof buffer, " %f ", static_cast<double>(static_cast<const CPmsConstantNode*>(pNode)->GetValue()));
      *pText += buffer;
      return;
    case PMS_NODE_RANDOM:
      *pText += " rnd ";
      return;
    case PMS_NODE_FRAME:
      *pText += " Frame ";
      return;
    case PMS_NODE_TIME:
      *pText += " Time ";
      return;
    case PMS_NODE_CURVE: {
      const CCurve* curve = static_cast<const CPmsCurveNode*>(pNode)->GetCurve();
      *pText += " Curve[\"";
      *pText += curve != nullptr ? curve->GetName() : pNode->GetName();
      *pText += "\"] ";
      return;
    }
    case PMS_NODE_TEXT:
      *pText += " \"" + static_cast<const CPmsTextNode*>(pNode)->GetText() + "\" ";
      return;
    case PMS_NODE_OPERATOR: {
      // An operator code without an entry prints the node's own name instead.
      const SPmsOperatorInfo* info = PmsGetOperatorInfo(static_cast<const CPmsOperatorNode*>(pNode)->GetOperator().iCode);
      *pText += info != nullptr ? info->pszName : pNode->GetName().c_str();
      // Constants 1 and 2 under a two-operand operator print as "(  1.000000  ,  2.000000  ) "
      // after its name. With any other number of children only the name appears.
      if (pNode->GetChildCount() == 1) {
        *pText += " ( ";
        PrintExpression(pNode->GetChild(0), pText);
        *pText += " ) ";
      } else if (pNode->GetChildCount() == 2) {
        *pText += "( ";
        PrintExpression(pNode->GetChild(0), pText);
        *pText += " , ";
        PrintExpression(pNode->GetChild(1), pText);
        *pText += " ) ";
      }
      return;
    }
    default:
      return;
  }
}

void CParticleLayer::PrintParameters(std::string* pText) const {
  if (pText == nullptr) return;
  for (const CLayerParameter& param : m_Params) {
    *pText += param.GetName();
    *pText += " = ";
    PrintExpression(param.GetNode(), pText);
    *pText += "\n";
  }
}

namespace {

// The nodes of a tree in the order Evaluate reaches their results: the
// children first, then the node.
void LayerPostfixListing(const CPmsNode* node, std::string* text) {
  if (node == nullptr) return;
  // Operands are listed left to right before their operator. Constants and operators show their
  // name even when it is empty; another node without a name shows as "?", so its place stays
  // visible.
  for (int i = 0; i < node->GetChildCount(); ++i) LayerPostfixListing(node->GetChild(i), text);
  *text += " ";
  *text += node->GetKind() == PMS_NODE_CONSTANT || node->GetKind() == PMS_NODE_OPERATOR || !node->GetName().empty()
               ? node->GetName()
               : std::string("?");
}

}  // namespace

// Each parameter gives three lines starting with two slashes: its name, the nested expression, and
// the same tree in postfix order.
void CParticleLayer::DumpParameterCode(std::string* pText) const {
  if (pText == nullptr) return;
  for (const CLayerParameter& param : m_Params) {
    *pText += "// -----------" + param.GetName() + "-------------\n";
    *pText += "// ";
    PrintExpression(param.GetNode(), pText);
    *pText += "\n//";
    LayerPostfixListing(param.GetNode(), pText);
    *pText += "\n";
  }
}
