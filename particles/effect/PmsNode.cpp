/*
 * Evaluates the expression trees of particle effects and keeps the table that finds their nodes by
 * name. An evaluation starts at a node with a curve position x and a time t; operator nodes pass
 * both down to their children, store the results in their own operand slots and combine them,
 * while the leaves shown here read a curve, the time or the random table. Trees refer to each
 * other by plain pointers, so swapping a node means rewriting child slots as well as table slots.
 * The table finds names by linear scan or through an index that is rebuilt on demand, and edits
 * that may shift or rename entries mark that index stale.
 */
#include "particles/effect/PmsNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "core/system/FloatRounding.h"
#include "particles/effect/EffectCurve.h"
#include "particles/effect/ParticleEffect.h"
#include "particles/effect/ParticleRandom.h"

namespace {

// The operator code is the position in this table, so the rows must stay in the order of the
// PMS_OP_ codes. The last number is the operand count, which sizes a node's child list: "min" gets
// two slots, "sin" one, a bracket none.
const SPmsOperatorInfo kPmsOperators[PMS_OP_COUNT] = {
    {"=", 0, 2},      {"(", 1, 0},   {")", 1, 0},   {"+", 2, 2},      {"-", 2, 2},
    {"*", 3, 2},      {"/", 3, 2},   {"abs", 4, 1}, {"min", 4, 2},    {"max", 4, 2},
    {"sin", 4, 1},    {"cos", 4, 1}, {"tg", 4, 1},  {"ctg", 4, 1},    {"square", 4, 1},
    {"sqrt", 4, 1},   {"random", 4, 1}, {"random2", 4, 1}, {"get", 4, 1},
};

}  // namespace

const SPmsOperatorInfo* PmsGetOperatorInfo(int code) {
  return code >= 0 && code < PMS_OP_COUNT ? &kPmsOperators[code] : nullptr;
}

// Names match exactly, case included. The -1 for null or unknown names can go straight to
// PmsGetOperatorInfo, which answers it with null.
int PmsFindOperator(const char* name) {
  if (name == nullptr) return -1;
  for (int code = 0; code < PMS_OP_COUNT; ++code) {
    if (std::strcmp(kPmsOperators[code].pszName, name) == 0) return code;
  }
  return -1;
}

void CPmsNode::Clear() {
  m_strName.clear();
  m_Children.clear();
}

void CPmsNode::ReplaceChild(CPmsNode* /*pOld*/, CPmsNode* /*pNew*/) {}

CPmsNode* CPmsNode::CreateConstant(const std::string& name, float value) { return new CPmsConstantNode(name, value); }
CPmsNode* CPmsNode::CreateText(const std::string& name, const std::string& text) {
  return new CPmsTextNode(name, text);
}
CPmsNode* CPmsNode::CreateRandom(const std::string& name) { return new CPmsRandomNode(name, true); }
CPmsNode* CPmsNode::CreateRandomSequence(const std::string& name) { return new CPmsRandomNode(name, false); }
CPmsNode* CPmsNode::CreateFrame(const std::string& name) { return new CPmsFrameNode(name); }
CPmsNode* CPmsNode::CreateTime(const std::string& name) { return new CPmsTimeNode(name); }
CPmsNode* CPmsNode::CreateCurve(const std::string& name, CCurve* pCurve) { return new CPmsCurveNode(name, pCurve); }
CPmsNode* CPmsNode::CreateOperator(const SPmsOperator& op) {
  if (PmsGetOperatorInfo(op.iCode) == nullptr) return nullptr;
  return new CPmsOperatorNode(op);
}

float CPmsRandomNode::Evaluate(float /*x*/, LONG t) { return g_ParticleRandomTable.Get(t, m_bUseOffset); }

float CPmsFrameNode::Evaluate(float /*x*/, LONG t) {
  // With t = 1000 this gives 30.
  return static_cast<float>(static_cast<double>(t) * static_cast<double>(0.03f));
}

float CPmsCurveNode::Evaluate(float x, LONG /*t*/) { return m_pCurve != nullptr ? m_pCurve->Evaluate(x) : 0.0f; }

CPmsOperatorNode::CPmsOperatorNode(const SPmsOperator& op) : CPmsNode(""), m_Operator(op) {
  const SPmsOperatorInfo* info = PmsGetOperatorInfo(op.iCode);
  if (info != nullptr) {
    m_strName = info->pszName;
    m_Children.assign(static_cast<std::size_t>(info->iOperands), nullptr);
  }
}

// Shallow: the clone points at the same children as the original, but has its own slots, so a
// later swap in one leaves the other's slots alone. Operand values are not carried over.
CPmsNode* CPmsOperatorNode::Clone() const {
  SPmsOperator op;
  op.pEffect = m_Operator.pEffect;
  op.iCode = m_Operator.iCode;
  auto* clone = new CPmsOperatorNode(op);
  clone->m_strName = m_strName;
  clone->m_Children = m_Children;
  return clone;
}

void CPmsOperatorNode::ReplaceChild(CPmsNode* pOld, CPmsNode* pNew) {
  // Descends before swapping its own slots. In the other order the walk would enter pNew, and a
  // pNew that holds pOld beneath it would end up as its own child.
  for (CPmsNode* child : m_Children) {
    if (child != nullptr) child->ReplaceChild(pOld, pNew);
  }
  for (CPmsNode*& child : m_Children) {
    if (child == pOld) child = pNew;
  }
}

namespace {

// How deep operators may nest while one value is evaluated. A script that
// assigns a variable through itself ("a = a = 2") leaves an operator among
// its own operands; past this depth an operator gives 0 instead of running
// the stack out.
constexpr int kPmsMaxEvaluationDepth = 256;
thread_local int t_iPmsEvaluationDepth = 0;

// Counts by scope, so every return from Evaluate, the early one included, takes its level off
// again.
struct SPmsEvaluationDepth {
  SPmsEvaluationDepth() { ++t_iPmsEvaluationDepth; }
  ~SPmsEvaluationDepth() { --t_iPmsEvaluationDepth; }
  SPmsEvaluationDepth(const SPmsEvaluationDepth&) = delete;
  SPmsEvaluationDepth& operator=(const SPmsEvaluationDepth&) = delete;
};

}  // namespace

float CPmsOperatorNode::Evaluate(float x, LONG t) {
  const SPmsEvaluationDepth depth;
  // The count already includes this call: 256 nested operators run and the 257th gives 0.
  if (t_iPmsEvaluationDepth > kPmsMaxEvaluationDepth) return 0.0f;
  float* operands = m_Operator.fOperands;
  // Children beyond the second are not evaluated. A null child leaves its slot at the value it
  // already held.
  for (std::size_t i = 0; i < m_Children.size() && i < 2; ++i) {
    if (m_Children[i] != nullptr) operands[i] = m_Children[i]->Evaluate(x, t);
  }
  const float a = operands[0];
  const float b = operands[1];
  switch (m_Operator.iCode) {
    case PMS_OP_ASSIGN:
      // The left side has been evaluated too, but its value is dropped: "a = 2" yields 2.
      return b;
    case PMS_OP_ADD:
      return a + b;
    case PMS_OP_SUBTRACT:
      return a - b;
    case PMS_OP_MULTIPLY:
      return a * b;
    case PMS_OP_DIVIDE:
      return b == 0.0f ? 0.0f : a / b;
    case PMS_OP_ABS:
      return std::fabs(a);
    case PMS_OP_MIN:
      // If either operand is NaN the comparison fails, so min yields b, while max below yields a.
      return a <= b ? a : b;
    case PMS_OP_MAX:
      return a < b ? b : a;
    case PMS_OP_SIN:
      return std::sin(a);
    case PMS_OP_COS:
      return std::cos(a);
    case PMS_OP_TAN:
      return std::tan(a);
    case PMS_OP_COTAN:
      return a == 0.0f ? 0.0f : 1.0f / std::tan(a);
    case PMS_OP_SQUARE:
      // A square wave over whole numbers: 3.7 truncates to 3, which is odd, and gives 1; 2.5
      // truncates to 2 and gives -1.
      return (XxxCheckedFloatToInt(a, EXxxFloatConversion::kTruncate) & 1) != 0 ? 1.0f : -1.0f;
    case PMS_OP_SQRT:
      return a <= 0.0f ? 0.0f : std::sqrt(a);
    case PMS_OP_RANDOM:
      return a * kPmsRandomScale * static_cast<float>(ParticleRandomNext() & 0xFFFFu);
    case PMS_OP_RANDOM2: {
      const float r = static_cast<float>(static_cast<DWORD>(ParticleRandom2Next()) & 0xFFFFu);
      return r * (a * kPmsRandomScale);
    }
    case PMS_OP_GET: {
      IParticleValueSource* source = m_Operator.pEffect != nullptr ? m_Operator.pEffect->GetValueSource() : nullptr;
      if (source == nullptr) return 0.0f;
      return source->GetValue(XxxCheckedFloatToInt(a + kXxxRoundBias));
    }
    default:
      return 0.0f;
  }
}

int CPmsNodeTable::Find(const std::string& name) const {
  if (name.empty()) return -1;
  for (std::size_t i = 0; i < m_Nodes.size(); ++i) {
    if (m_Nodes[i] != nullptr && m_Nodes[i]->GetName() == name) return static_cast<int>(i);
  }
  return -1;
}

int CPmsNodeTable::Add(CPmsNode* pNode) {
  // Grows geometrically: compiling a long script adds nodes by the
  // hundred thousand.
  m_Nodes.push_back(pNode);
  const int index = GetCount() - 1;
  // Keeps a valid index valid without a rebuild. try_emplace leaves an earlier entry of the same
  // name in place, so the first one still wins, as in Find.
  if (m_bIndexValid && pNode != nullptr && !pNode->GetName().empty()) m_Index.try_emplace(pNode->GetName(), index);
  return index;
}

// Takes out the first slot holding the node and does not delete the node. Later entries move down
// by one, which makes their indexed positions wrong.
void CPmsNodeTable::Remove(CPmsNode* pNode) {
  const auto found = std::find(m_Nodes.begin(), m_Nodes.end(), pNode);
  if (found != m_Nodes.end()) m_Nodes.erase(found);
  m_bIndexValid = false;
}

bool CPmsNodeTable::ReplaceByName(const std::string& name, CPmsNode* pNode) {
  const int index = Find(name);
  if (index < 0) return false;
  m_Nodes[static_cast<std::size_t>(index)] = pNode;
  m_bIndexValid = false;
  return true;
}

// Gives the same answer as Find, but scans the table only when the index is stale. For names A, B,
// A the index maps A to 0, the lowest position.
int CPmsNodeTable::FindIndexed(const std::string& name) {
  if (name.empty()) return -1;
  if (!m_bIndexValid) {
    m_Index.clear();
    for (std::size_t i = 0; i < m_Nodes.size(); ++i) {
      if (m_Nodes[i] != nullptr && !m_Nodes[i]->GetName().empty()) {
        m_Index.try_emplace(m_Nodes[i]->GetName(), static_cast<int>(i));
      }
    }
    m_bIndexValid = true;
  }
  const auto found = m_Index.find(name);
  return found != m_Index.end() ? found->second : -1;
}

void CPmsNodeTable::SetAt(int index, CPmsNode* pNode) {
  if (index < 0 || index >= GetCount()) return;
  CPmsNode*& entry = m_Nodes[static_cast<std::size_t>(index)];
  // With the same name in the same slot the index still holds, so a run of such swaps costs no
  // rebuild. Null on either side counts as a change. The old node is not deleted.
  const bool sameName = entry != nullptr && pNode != nullptr && entry->GetName() == pNode->GetName();
  entry = pNode;
  if (!sameName) m_bIndexValid = false;
}

// Closes the gaps that null entries leave and keeps the order: A, null, B becomes A, B, so B moves
// from 2 to 1 and positions taken earlier no longer hold.
void CPmsNodeTable::Compact() {
  m_Nodes.erase(std::remove(m_Nodes.begin(), m_Nodes.end(), nullptr), m_Nodes.end());
  m_bIndexValid = false;
}

void CPmsNodeTable::Replace(CPmsNode* pOld, CPmsNode* pNew) {
  for (CPmsNode* node : m_Nodes) {
    if (node != nullptr) node->ReplaceChild(pOld, pNew);
  }
  for (CPmsNode*& node : m_Nodes) {
    if (node == pOld) node = pNew;
  }
  m_bIndexValid = false;
}

void CPmsNodeTable::Clear() {
  // One node may sit in several slots, so the set makes sure it is deleted once: slots A, B, A
  // delete two nodes.
  std::unordered_set<CPmsNode*> destroyed;
  for (CPmsNode* node : m_Nodes) {
    if (node != nullptr && destroyed.insert(node).second) delete node;
  }
  m_Nodes.clear();
  m_Nodes.shrink_to_fit();
  m_Index.clear();
  m_bIndexValid = false;
}
