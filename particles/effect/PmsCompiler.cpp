/*
 * Turns an effect's script into that effect's node table, layers and settings. Compile strips the
 * text and reads it token by token, sorting each statement into m_Queue in postfix order; at the
 * semicolon the queue becomes a tree of nodes owned by the effect's table. A replaced node stays
 * alive with a forwarding entry until Settle has moved the references to it. After the last token
 * cycles are refused, values copied and folded and tree sizes checked, and only then are settings
 * read and layers bound. Script errors go through ReportError, which removes the layers and sets
 * m_pEffect to null.
 */
#include "particles/effect/PmsCompiler.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/errors/XxxLog.h"
#include "core/system/FloatRounding.h"
#include "particles/effect/EffectCurve.h"
#include "particles/effect/ParticleEffect.h"
#include "particles/effect/ParticleRandom.h"
#include "particles/effect/PmsNode.h"
#include "particles/layers/LayerBlend.h"
#include "particles/layers/ParticleLayer.h"
#include "particles/layers/ParticleLayerTypes.h"

CPmsCompiler g_PmsCompiler;

namespace {

constexpr const char* kPmsSyntaxError = "PMS: (ERROR) Syntax error in line %d";

bool PmsIsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool PmsIsDigit(char c) { return c >= '0' && c <= '9'; }

int PmsOperatorCodeOf(const CPmsNode* node) {
  return node != nullptr && node->GetKind() == PMS_NODE_OPERATOR
             ? static_cast<const CPmsOperatorNode*>(node)->GetOperator().iCode
             : -1;
}

int PmsPrecedence(int code) {
  const SPmsOperatorInfo* info = PmsGetOperatorInfo(code);
  return info != nullptr ? info->iPrecedence : 0;
}

bool PmsStartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The decimal conversion of a number token: the longest prefix that reads
// as a number ("1.5.3" is 1.5), whatever the process locale.
float PmsReadNumber(const std::string& text) {
  double value = 0.0;
  const char* end = text.data() + text.size();
  const char* stop = end;
  // Digits, one point, digits: the rest of the token is not read.
  const char* p = text.data();
  while (p < end && PmsIsDigit(*p)) ++p;
  if (p < end && *p == '.') {
    ++p;
    while (p < end && PmsIsDigit(*p)) ++p;
  }
  stop = p;
  std::from_chars(text.data(), stop, value, std::chars_format::fixed);
  return static_cast<float>(value);
}

}  // namespace

void CPmsCompiler::Reset() {
  m_strSource.clear();
  m_strSource.shrink_to_fit();
  m_strToken.clear();
  m_strToken.shrink_to_fit();
  m_Queue.clear();
  m_Queue.shrink_to_fit();
  m_Operators.clear();
  m_Operators.shrink_to_fit();
  m_Sizes.clear();
  m_nPosition = 0;
}

// Copies the script without blanks, line breaks and comments and adds a line break after each
// semicolon. Quotes are looked at first, which keeps blanks, semicolons and slashes inside quoted
// text from being taken as syntax. Null gives an empty source, whose first token is the end.
void CPmsCompiler::PrepareSource(const char* pszText) {
  m_strSource.clear();
  m_nPosition = 0;
  if (pszText == nullptr) return;
  const std::size_t length = std::strlen(pszText);
  m_strSource.reserve(length + length / 4 + 1);
  std::size_t i = 0;
  while (i < length) {
    const char c = pszText[i];
    if (c == '"') {
      // Quoted text as it stands, quotes included; an unclosed quote runs
      // to the end.
      const char* close = static_cast<const char*>(std::memchr(pszText + i + 1, '"', length - i - 1));
      const std::size_t end = close != nullptr ? static_cast<std::size_t>(close - pszText) + 1 : length;
      m_strSource.append(pszText + i, end - i);
      i = end;
      continue;
    }
    if (c == ' ' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c == '/' && i + 1 < length && pszText[i + 1] == '*') {
      const char* close = std::strstr(pszText + i + 2, "*/");
      i = close != nullptr ? static_cast<std::size_t>(close - pszText) + 2 : length;
      continue;
    }
    if (c == '/' && i + 1 < length && pszText[i + 1] == '/') {
      while (i < length && pszText[i] != '\n') ++i;
      continue;
    }
    m_strSource.push_back(c);
    if (c == ';') m_strSource.append("\r\n");
    ++i;
  }
}

EPmsToken CPmsCompiler::NextToken() {
  m_strToken.clear();
  const std::string& s = m_strSource;
  const std::size_t n = s.size();
  if (m_nPosition >= n) return PMS_TOKEN_END;
  const char c = s[m_nPosition];
  if (c == ';') {
    ++m_nPosition;
    if (m_nPosition + 1 < n + 1 && s.compare(m_nPosition, 2, "\r\n") == 0) m_nPosition += 2;
    return PMS_TOKEN_STATEMENT_END;
  }
  if (PmsIsLetter(c) || c == '_') {
    std::size_t end = m_nPosition + 1;
    while (end < n && (PmsIsLetter(s[end]) || PmsIsDigit(s[end]) || s[end] == '.' || s[end] == '_')) ++end;
    m_strToken.assign(s, m_nPosition, end - m_nPosition);
    m_nPosition = end;
    // Blanks are gone, so a bracket right behind the name marks a call however the script spaced
    // it. It is consumed here: HandleCall pushes the opening bracket itself, and
    // HandleLayerStatement goes straight on to the blend name.
    if (m_nPosition < n && s[m_nPosition] == '(') {
      ++m_nPosition;
      return PMS_TOKEN_CALL;
    }
    return PMS_TOKEN_NAME;
  }
  if (PmsIsDigit(c)) {
    std::size_t end = m_nPosition + 1;
    while (end < n && (PmsIsDigit(s[end]) || s[end] == '.')) ++end;
    m_strToken.assign(s, m_nPosition, end - m_nPosition);
    m_nPosition = end;
    return PMS_TOKEN_NUMBER;
  }
  if (c == '"') {
    const std::size_t close = s.find('"', m_nPosition + 1);
    if (close == std::string::npos) {
      // An unclosed quote: the text has no end.
      m_nPosition = n;
      return PMS_TOKEN_INVALID;
    }
    m_strToken.assign(s, m_nPosition + 1, close - m_nPosition - 1);
    m_nPosition = close + 1;
    return PMS_TOKEN_TEXT;
  }
  ++m_nPosition;
  m_strToken.assign(1, c);
  switch (c) {
    case '=': return PMS_TOKEN_ASSIGN;
    case '(': return PMS_TOKEN_OPEN;
    case ')': return PMS_TOKEN_CLOSE;
    case ',': return PMS_TOKEN_COMMA;
    case '.': return PMS_TOKEN_DOT;
    case '+': return PMS_TOKEN_PLUS;
    case '-': return PMS_TOKEN_MINUS;
    case '*': return PMS_TOKEN_STAR;
    case '/': return PMS_TOKEN_SLASH;
    default: return PMS_TOKEN_INVALID;
  }
}

// Empties what an earlier compile left and enters the names a script may use without declaring
// them. It has to run before the first token, because HandleName refuses an unknown name to the
// right of "=". Layers and track are cleared before the nodes their parameters point to.
void CPmsCompiler::RegisterBuiltins() {
  CParticleEffect* effect = m_pEffect;
  effect->ClearLayers();
  effect->GetTrack().Clear();
  effect->GetNodes().Clear();
  effect->SetUseTrack(false);
  effect->GetTrack().BuildParameters();
  CPmsNodeTable& nodes = effect->GetNodes();
  nodes.Add(CPmsNode::CreateText("DummyName", ""));
  nodes.Add(CPmsNode::CreateConstant("UseTrack", 0.0f));
  nodes.Add(CPmsNode::CreateConstant("EffectScale", 1.0f));
  nodes.Add(CPmsNode::CreateConstant("GlobalLengthInMS", 2000.0f));
  nodes.Add(CPmsNode::CreateConstant("DrawAfterObject", 1.0f));
  nodes.Add(CPmsNode::CreateConstant("UseWindParam", 0.0f));
  nodes.Add(CPmsNode::CreateFrame("Frame"));
  nodes.Add(CPmsNode::CreateTime("Time"));
  for (const char* name : {"PColorA", "PColorR", "PColorG", "PColorB", "ParamColorA", "ParamColorR", "ParamColorG",
                           "ParamColorB"}) {
    nodes.Add(CPmsNode::CreateConstant(name, 1.0f));
  }
  nodes.Add(CPmsNode::CreateConstant("pi", 3.1415927f));
  nodes.Add(CPmsNode::CreateRandom("rnd"));
  nodes.Add(CPmsNode::CreateRandomSequence("rnd2"));
  CCurveList& curves = effect->GetCurves();
  for (int i = 0; i < curves.GetCount(); ++i) {
    CCurve* curve = curves.GetAt(i);
    curve->SetUsed(false);
    nodes.Add(CPmsNode::CreateCurve(curve->GetName(), curve));
  }
  const char* const playModes[] = {"pmOnce",      "pmOnceWithLastFrame", "pmLoop",       "pmPingPong",
                                   "pmUnlimited", "pmReverseOnce",       "pmReverseLoop"};
  // A mode's value is its place in the list: pmLoop is 2 and so is emSLength. Inserting a name in
  // the middle would renumber those after it.
  for (int i = 0; i < 7; ++i) nodes.Add(CPmsNode::CreateConstant(playModes[i], static_cast<float>(i)));
  const char* const emitModes[] = {"emXP", "emSWPercent", "emSLength", "emSRange"};
  for (int i = 0; i < 4; ++i) nodes.Add(CPmsNode::CreateConstant(emitModes[i], static_cast<float>(i)));
}

// Ends the compile. The message is formatted first, because an argument may be text belonging to a
// layer that ClearLayers deletes; it is cut to fit m_szError. m_pEffect is null afterwards, so a
// caller must return at once, which the constant result false lets it do in one statement.
bool CPmsCompiler::ReportError(const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  std::vsnprintf(m_szError, sizeof m_szError, pszFormat, args);
  va_end(args);
  // What was built stays in the table, every reference on a live node.
  Settle();
  if (m_pEffect != nullptr) m_pEffect->ClearLayers();
  m_Queue.clear();
  m_Operators.clear();
  m_pEffect = nullptr;
  XxxLog("%s", m_szError);
  return false;
}

// The limit also bounds the recursion of BuildNode, which uses up one entry per call. m_bOverflow
// lets HandleStatementEnd tell a full queue from a bracket left open.
bool CPmsCompiler::Queue(const SQueued& entry) {
  if (m_Queue.size() >= kMaxQueued) {
    m_bOverflow = true;
    return false;
  }
  m_Queue.push_back(entry);
  return true;
}

// Puts operators in postfix order: they wait on m_Operators until a closing bracket, a weaker
// operator or the end of the statement sends them to m_Queue. HandleCall pushes a function before
// its bracket, so the function is still on the stack when the bracket closes and is queued behind
// its arguments.
bool CPmsCompiler::PushOperator(int code) {
  if (code == PMS_OP_CLOSE) {
    while (!m_Operators.empty()) {
      const int top = m_Operators.back();
      m_Operators.pop_back();
      if (top == PMS_OP_OPEN) return true;
      if (!Queue({true, top, nullptr})) return false;
    }
    return true;
  }
  if (code != PMS_OP_OPEN) {
    const int precedence = PmsPrecedence(code);
    if (!m_Operators.empty() && precedence < PmsPrecedence(m_Operators.back())) {
      while (!m_Operators.empty() && !(PmsPrecedence(m_Operators.back()) < precedence)) {
        if (!Queue({true, m_Operators.back(), nullptr})) return false;
        m_Operators.pop_back();
      }
    }
  }
  if (m_Operators.size() >= kMaxOperators) return false;
  m_Operators.push_back(code);
  return true;
}

bool CPmsCompiler::FlushOperators() {
  while (!m_Operators.empty()) {
    const int top = m_Operators.back();
    if (top == PMS_OP_OPEN) return false;
    // The queue has room: every pending operator was counted against it.
    if (!Queue({true, top, nullptr})) return false;
    m_Operators.pop_back();
  }
  return true;
}

// Builds the tree backwards: the entry in front of an operator ends its last operand, so children
// are filled from the highest index down. For a = 1 - 2 the queue holds a, 1, 2 and the minus;
// child 1 becomes 2, child 0 becomes 1, and a is left for ReduceExpression. If the queue runs out,
// the remaining children are not set.
CPmsNode* CPmsCompiler::BuildNode(const SQueued& entry) {
  if (!entry.bOperator) return entry.pNode;
  SPmsOperator op;
  op.pEffect = m_pEffect;
  op.iCode = entry.iCode;
  CPmsNode* node = CPmsNode::CreateOperator(op);
  if (node == nullptr) return nullptr;
  m_pEffect->GetNodes().Add(node);
  for (int i = node->GetChildCount() - 1; i >= 0; --i) {
    if (m_Queue.empty()) break;
    const SQueued next = m_Queue.back();
    m_Queue.pop_back();
    node->SetChild(i, BuildNode(next));
  }
  return node;
}

// Follows the forwarding entries from a replaced node to its present successor; null or a live
// node comes back as it is. During ResolveAll an assignment may forward to its copy and the copy
// to a folded constant, two steps that later look-ups take in one. The walk ends because a node is
// only retired in favour of one created after it.
CPmsNode* CPmsCompiler::Resolve(CPmsNode* pNode) {
  if (pNode == nullptr || m_Forward.empty()) return pNode;
  CPmsNode* last = pNode;
  for (auto found = m_Forward.find(last); found != m_Forward.end(); found = m_Forward.find(last)) last = found->second;
  // Every node on the way forwards straight to the last one from now on.
  while (pNode != last) {
    const auto found = m_Forward.find(pNode);
    pNode = found->second;
    found->second = last;
  }
  return last;
}

void CPmsCompiler::ResolveChildren(CPmsNode* pNode) {
  for (int i = 0; i < pNode->GetChildCount(); ++i) {
    CPmsNode* child = pNode->GetChild(i);
    CPmsNode* resolved = Resolve(child);
    if (resolved != child) pNode->SetChild(i, resolved);
  }
}

// The old node is not deleted yet: trees, layers or the track may still point at it, and while it
// lives no new node can get its address, which is the key in m_Forward. Queued operands are
// changed at once, because BuildNode takes them without asking Resolve.
void CPmsCompiler::Retire(CPmsNode* pOld, CPmsNode* pNew) {
  m_Forward[pOld] = pNew;
  m_Retired.push_back(pOld);
  for (SQueued& entry : m_Queue) {
    if (!entry.bOperator && entry.pNode == pOld) entry.pNode = pNew;
  }
}

// Moves the references in the table, the layers and the track from replaced nodes to their
// successors; the deletion must come after that. The sizes go too, since they are keyed by node
// addresses that may be used again.
void CPmsCompiler::Settle() {
  if (m_pEffect != nullptr && !m_Forward.empty()) {
    CPmsNodeTable& nodes = m_pEffect->GetNodes();
    for (int i = 0; i < nodes.GetCount(); ++i) {
      if (CPmsNode* node = nodes.GetAt(i)) ResolveChildren(node);
    }
    for (int i = 0; i < m_pEffect->GetLayerCount(); ++i) {
      CParticleLayer* layer = m_pEffect->GetLayer(i);
      for (int p = 0; p < layer->GetParamCount(); ++p) {
        CPmsNode* node = layer->GetParameter(p).GetNode();
        CPmsNode* resolved = Resolve(node);
        if (resolved != node) layer->BindParameter(p, resolved);
      }
    }
    CParticleTrack& track = m_pEffect->GetTrack();
    for (int p = 0; p < TRACK_PARAMETER_COUNT; ++p) {
      CPmsNode* node = track.GetParam(p).GetNode();
      CPmsNode* resolved = Resolve(node);
      if (resolved != node) track.BindParameter(p, resolved);
    }
  }
  for (CPmsNode* node : m_Retired) delete node;
  m_Retired.clear();
  m_Forward.clear();
  m_Sizes.clear();
}

// Takes the finished statement from the back of the queue: the "=", the value, then the target. If
// an operator lacks an operand, BuildNode takes the target in its place, and with nothing left in
// the queue the statement is refused.
bool CPmsCompiler::ReduceExpression() {
  if (m_Queue.empty() || !m_Queue.back().bOperator || m_Queue.back().iCode != PMS_OP_ASSIGN) return false;
  m_Queue.pop_back();
  if (m_Queue.empty()) return false;
  const SQueued valueEntry = m_Queue.back();
  m_Queue.pop_back();
  CPmsNode* value = BuildNode(valueEntry);
  if (m_Queue.empty() || m_Queue.back().bOperator) return false;
  CPmsNode* target = m_Queue.back().pNode;
  m_Queue.pop_back();
  // A built-in value node cannot hold an expression, so an assignment node of the same name takes
  // its place. A name that already has an operator node keeps it and gets a new child 1, which
  // trees built earlier see too: after a = 1; b = a; a = 2; the value of b is 2.
  if (target->GetKind() != PMS_NODE_OPERATOR) {
    SPmsOperator op;
    op.pEffect = m_pEffect;
    op.iCode = PMS_OP_ASSIGN;
    CPmsNode* assignment = CPmsNode::CreateOperator(op);
    assignment->SetName(target->GetName());
    // The assignment takes the target's entry (the first of its name).
    CPmsNodeTable& nodes = m_pEffect->GetNodes();
    int index = nodes.FindIndexed(target->GetName());
    if (index < 0 || nodes.GetAt(index) != target) {
      index = -1;
      for (int i = 0; i < nodes.GetCount() && index < 0; ++i) {
        if (nodes.GetAt(i) == target) index = i;
      }
    }
    if (index >= 0) {
      nodes.SetAt(index, assignment);
    } else {
      nodes.Add(assignment);
    }
    // In pi = pi the value is the very node being replaced, so the new node becomes its own child
    // and CheckCycles reports a recursive definition. In pi = pi + 1 the same loop appears once
    // Settle redirects the operand of the addition.
    if (value == target) value = assignment;
    Retire(target, assignment);
    target = assignment;
  }
  target->SetChild(0, nullptr);
  target->SetChild(1, value);
  return true;
}

bool CPmsCompiler::HandleStatementEnd() {
  m_bOverflow = false;
  if (!FlushOperators()) {
    if (m_bOverflow) return ReportError(kPmsSyntaxError, m_nLine);
    return ReportError("PMS: (ERROR) Missing close bracket in line %d", m_nLine);
  }
  if (!ReduceExpression()) return ReportError(kPmsSyntaxError, m_nLine);
  ++m_nLine;
  m_bAssignSeen = false;
  return true;
}

// Left of "=" an unknown name is declared on the spot, as an assignment node without a value;
// right of it the name is an error, so a variable must be introduced above its first use. A known
// name queues the table's own node, which all its uses then share. Names with a point cannot be
// declared by a script and must already be in the table.
bool CPmsCompiler::HandleName() {
  CPmsNodeTable& nodes = m_pEffect->GetNodes();
  const int index = nodes.FindIndexed(m_strToken);
  CPmsNode* node = nullptr;
  if (index < 0) {
    if (m_bAssignSeen) {
      return ReportError("PMS: (ERROR) %s : undeclared identifier in line %d", m_strToken.c_str(), m_nLine);
    }
    if (m_strToken.find('.') != std::string::npos) {
      return ReportError("PMS: (ERROR) %s : invalid variable name in line %d", m_strToken.c_str(), m_nLine);
    }
    SPmsOperator op;
    op.pEffect = m_pEffect;
    op.iCode = PMS_OP_ASSIGN;
    node = CPmsNode::CreateOperator(op);
    node->SetName(m_strToken);
    nodes.Add(node);
  } else {
    node = nodes.GetAt(index);
    if (node->GetKind() == PMS_NODE_CURVE) {
      CCurve* curve = static_cast<CPmsCurveNode*>(node)->GetCurve();
      if (curve != nullptr) curve->SetUsed(true);
    }
  }
  if (!Queue({false, 0, node})) return ReportError(kPmsSyntaxError, m_nLine);
  return true;
}

// Reads the rest of the statement itself, semicolon included, so HandleStatementEnd does not run
// for it and the line count and m_bAssignSeen are updated here. No assignment is built: the queued
// target only supplies the layer's name.
bool CPmsCompiler::HandleLayerStatement(int typeIndex) {
  if (NextToken() != PMS_TOKEN_NAME) return ReportError(kPmsSyntaxError, m_nLine);
  const int mode = FindLayerBlendMode(m_strToken.c_str());
  if (mode < 0) return ReportError("PMS: (ERROR) %s : undeclared Blend type in line %d", m_strToken.c_str(), m_nLine);
  if (NextToken() != PMS_TOKEN_CLOSE || NextToken() != PMS_TOKEN_STATEMENT_END) {
    return ReportError(kPmsSyntaxError, m_nLine);
  }
  ++m_nLine;
  m_bAssignSeen = false;
  FlushOperators();
  const std::size_t count = m_Queue.size();
  if (count >= 2 && m_Queue[count - 1].bOperator && m_Queue[count - 1].iCode == PMS_OP_ASSIGN &&
      !m_Queue[count - 2].bOperator) {
    const std::string name = m_Queue[count - 2].pNode->GetName();
    CParticleLayer* layer = GetLayerType(typeIndex)->pfnCreate(m_pEffect, name.c_str());
    layer->SetBlendMode(static_cast<DWORD>(mode));
    CPmsNodeTable& nodes = m_pEffect->GetNodes();
    // The layer takes the value EffectLengthInMS has at this point of the script: with 500 set
    // above layer A and 900 set between A and B, A gets 500 and B gets 900.
    const int lengthIndex = nodes.FindIndexed("EffectLengthInMS");
    if (lengthIndex >= 0) {
      CPmsNode* length = nodes.GetAt(lengthIndex);
      // The tree is checked before it is evaluated, because CheckCycles has not run yet and
      // EffectLengthInMS = EffectLengthInMS + 1 would never end. Sizes from an earlier layer may
      // be stale, as later statements can change the trees. On failure the effect does not own the
      // new layer yet, so it is deleted here.
      m_Sizes.clear();
      if (!CheckTree(length, "EffectLengthInMS")) {
        delete layer;
        return false;
      }
      layer->SetLayerLength(XxxCheckedFloatToInt(length->Evaluate(0.0f, 0), EXxxFloatConversion::kTruncate));
    }
    m_pEffect->AddLayer(layer);
  }
  m_Queue.clear();
  return true;
}

bool CPmsCompiler::HandleCall() {
  const int code = PmsFindOperator(m_strToken.c_str());
  if (code >= 0) {
    if (!PushOperator(code) || !PushOperator(PMS_OP_OPEN)) return ReportError(kPmsSyntaxError, m_nLine);
    return true;
  }
  const int typeIndex = FindLayerTypeByName(m_strToken.c_str());
  if (typeIndex >= 0) return HandleLayerStatement(typeIndex);
  return ReportError("PMS: (ERROR) %s : undeclared function in line %d", m_strToken.c_str(), m_nLine);
}

bool CPmsCompiler::HandleToken(EPmsToken token) {
  switch (token) {
    case PMS_TOKEN_INVALID:
      return ReportError(kPmsSyntaxError, m_nLine);
    case PMS_TOKEN_STATEMENT_END:
      return HandleStatementEnd();
    case PMS_TOKEN_NAME:
      return HandleName();
    case PMS_TOKEN_CALL:
      return HandleCall();
    case PMS_TOKEN_NUMBER:
    case PMS_TOKEN_TEXT: {
      if (!m_bAssignSeen) return ReportError(kPmsSyntaxError, m_nLine);
      CPmsNode* node = token == PMS_TOKEN_NUMBER ? CPmsNode::CreateConstant(m_strToken, PmsReadNumber(m_strToken))
                                                 : CPmsNode::CreateText(m_strToken, m_strToken);
      m_pEffect->GetNodes().Add(node);
      if (!Queue({false, 0, node})) return ReportError(kPmsSyntaxError, m_nLine);
      return true;
    }
    case PMS_TOKEN_ASSIGN:
      m_bAssignSeen = true;
      if (!PushOperator(PMS_OP_ASSIGN)) return ReportError(kPmsSyntaxError, m_nLine);
      return true;
    case PMS_TOKEN_OPEN:
    case PMS_TOKEN_CLOSE:
      if (!PushOperator(token == PMS_TOKEN_OPEN ? PMS_OP_OPEN : PMS_OP_CLOSE)) return ReportError(kPmsSyntaxError, m_nLine);
      return true;
    case PMS_TOKEN_PLUS:
    case PMS_TOKEN_MINUS:
    case PMS_TOKEN_STAR:
    case PMS_TOKEN_SLASH: {
      if (!m_bAssignSeen) return ReportError(kPmsSyntaxError, m_nLine);
      const int code = token == PMS_TOKEN_PLUS    ? PMS_OP_ADD
                       : token == PMS_TOKEN_MINUS ? PMS_OP_SUBTRACT
                       : token == PMS_TOKEN_STAR  ? PMS_OP_MULTIPLY
                                                  : PMS_OP_DIVIDE;
      if (!PushOperator(code)) return ReportError(kPmsSyntaxError, m_nLine);
      return true;
    }
    case PMS_TOKEN_COMMA:
    case PMS_TOKEN_DOT:
    case PMS_TOKEN_END:
      return true;
  }
  return true;
}

// Simplifies one entry. For a = 2 + 3; the entry of a comes first and is replaced by a copy of the
// addition, named a and appended to the table. The addition's own entry is folded to 5, and when
// the walk reaches the copy, that becomes the constant 5 named a.
void CPmsCompiler::ResolveNode(int index) {
  CPmsNodeTable& nodes = m_pEffect->GetNodes();
  CPmsNode* node = nodes.GetAt(index);
  if (node == nullptr) return;
  ResolveChildren(node);
  const int code = PmsOperatorCodeOf(node);
  if (code == PMS_OP_ASSIGN) {
    CPmsNode* value = node->GetChild(1);
    // The name of a layer ends here: it was declared as an assignment but never given a value.
    if (value == nullptr) return;
    // An assignment whose value is one of these nodes keeps its reference, since a copy would not
    // follow a later SetVariable on the original.
    const std::string& valueName = value->GetName();
    if (PmsStartsWith(valueName, "PColor") || PmsStartsWith(valueName, "ParamColor") ||
        PmsStartsWith(valueName, "EffectScale")) {
      return;
    }
    // The copy of the value carries the name from now on; the entry of the
    // assignment goes and the later entries follow as they are.
    CPmsNode* copy = value->Clone();
    copy->SetName(node->GetName());
    nodes.SetAt(index, nullptr);
    nodes.Add(copy);
    Retire(node, copy);
    return;
  }
  // Only constants may feed a folded node, so the result cannot depend on time, curves or random
  // numbers and can be computed once.
  if (code >= PMS_OP_ADD && code <= PMS_OP_SQRT) {
    for (int i = 0; i < node->GetChildCount(); ++i) {
      const CPmsNode* child = node->GetChild(i);
      if (child != nullptr && child->GetKind() != PMS_NODE_CONSTANT) return;
    }
    CPmsNode* constant = CPmsNode::CreateConstant(node->GetName(), node->Evaluate(0.0f, 0));
    nodes.SetAt(index, constant);
    Retire(node, constant);
  }
}

void CPmsCompiler::ResolveAll() {
  // One pass: copies appended behind are reached too; a parent that comes
  // before its children is not folded again after them.
  for (int index = 0; index < m_pEffect->GetNodes().GetCount(); ++index) ResolveNode(index);
  // Replaced entries were only set to null during the walk, which kept the indexes valid. Settle
  // then moves parents that stand before their children on to the final nodes.
  m_pEffect->GetNodes().Compact();
  Settle();
}

bool CPmsCompiler::CheckCycles() {
  // Depth-first over every entry, without recursion: a child met while it
  // is still open closes a cycle.
  enum : unsigned char { kOpen = 1, kDone = 2 };
  std::unordered_map<const CPmsNode*, unsigned char> marks;
  struct SFrame {
    CPmsNode* node;
    int child;
  };
  std::vector<SFrame> stack;
  const CPmsNodeTable& nodes = m_pEffect->GetNodes();
  for (int i = 0; i < nodes.GetCount(); ++i) {
    CPmsNode* root = nodes.GetAt(i);
    if (root == nullptr || marks[root] == kDone) continue;
    marks[root] = kOpen;
    stack.push_back({root, 0});
    while (!stack.empty()) {
      SFrame& frame = stack.back();
      if (frame.child >= frame.node->GetChildCount()) {
        marks[frame.node] = kDone;
        stack.pop_back();
        continue;
      }
      // The child index is advanced before the push below, which may move the stack's storage and
      // leave frame dangling.
      CPmsNode* child = frame.node->GetChild(frame.child++);
      if (child == nullptr) continue;
      unsigned char& mark = marks[child];
      if (mark == kDone) continue;
      if (mark == kOpen) {
        // Named after the first node of the cycle that is a variable rather
        // than an operator.
        std::string name = child->GetName();
        bool inCycle = false;
        for (const SFrame& on : stack) {
          if (on.node == child) inCycle = true;
          if (inCycle && PmsFindOperator(on.node->GetName().c_str()) < 0) {
            name = on.node->GetName();
            break;
          }
        }
        return ReportError("PMS: (ERROR) %s : recursive definition", name.c_str());
      }
      mark = kOpen;
      stack.push_back({child, 0});
    }
  }
  return true;
}

// A size measures the work of an evaluation, not the number of distinct nodes: a sum of two leaves
// has size 3, and that sum added to itself 1 + 3 + 3 = 7, although the shared part is walked once
// here. Thirty such doublings would pass two thousand million, so a short script can reach the
// limit. On false, ReportError has already ended the compile.
bool CPmsCompiler::CheckTree(CPmsNode* pRoot, const std::string& name) {
  // Sizes are kept per node (0 while open), so shared sub-trees are
  // counted once; a size saturates one past the limit.
  constexpr std::size_t kTooMany = kMaxEvaluationNodes + 1;
  if (pRoot == nullptr) return true;
  struct SFrame {
    CPmsNode* node;
    int child;
    std::size_t size;
  };
  std::vector<SFrame> stack;
  auto known = m_Sizes.find(pRoot);
  if (known == m_Sizes.end()) {
    m_Sizes[pRoot] = 0;
    stack.push_back({pRoot, 0, 1});
  } else if (known->second == 0) {
    return ReportError("PMS: (ERROR) %s : recursive definition", name.c_str());
  }
  while (!stack.empty()) {
    SFrame& frame = stack.back();
    if (frame.child >= frame.node->GetChildCount()) {
      const std::size_t size = frame.size < kTooMany ? frame.size : kTooMany;
      m_Sizes[frame.node] = size;
      stack.pop_back();
      if (!stack.empty()) stack.back().size += size;
      continue;
    }
    const int slot = frame.child++;
    // HandleLayerStatement calls this while the script is still being read, when a child may be a
    // replaced node waiting for Settle.
    CPmsNode* child = Resolve(frame.node->GetChild(slot));
    if (child == nullptr) continue;
    frame.node->SetChild(slot, child);
    const auto found = m_Sizes.find(child);
    if (found == m_Sizes.end()) {
      m_Sizes[child] = 0;
      stack.push_back({child, 0, 1});
    } else if (found->second == 0) {
      return ReportError("PMS: (ERROR) %s : recursive definition", name.c_str());
    } else {
      frame.size += found->second;
    }
  }
  if (m_Sizes[pRoot] > kMaxEvaluationNodes) {
    return ReportError("PMS: (ERROR) %s : expression too complex", name.c_str());
  }
  return true;
}

// Checks the trees behind the names listed here and the layers' parameter names; a name missing
// from the table passes. ApplySettings evaluates without a check of its own, so a setting added
// there belongs in this list too. Sizes are dropped first because ResolveAll changed the nodes,
// then kept from name to name.
bool CPmsCompiler::CheckComplexity() {
  m_Sizes.clear();
  CPmsNodeTable& nodes = m_pEffect->GetNodes();
  auto check = [&](const std::string& name) {
    const int index = nodes.FindIndexed(name);
    return index < 0 || CheckTree(nodes.GetAt(index), name);
  };
  for (int i = 0; i < m_pEffect->GetLayerCount(); ++i) {
    const CParticleLayer* layer = m_pEffect->GetLayer(i);
    for (int p = 0; p < layer->GetParamCount(); ++p) {
      if (!check(layer->GetParameter(p).GetName())) return false;
    }
  }
  for (const char* name : {"Track.ControlNum", "Track.LengthInMS", "Track.EPosX", "Track.EPosY", "Track.EPosZ",
                           "DummyName", "UseTrack", "GlobalLengthInMS", "DrawAfterObject", "UseWindParam"}) {
    if (!check(name)) return false;
  }
  return true;
}

// The built-in entries supply the defaults, so a script that sets none of these still gets a
// GlobalLengthInMS of 2000 and DrawAfterObject on. The wind flag is also stored in each layer, so
// the layers must exist by now.
bool CPmsCompiler::ApplySettings() {
  CParticleEffect* effect = m_pEffect;
  CPmsNodeTable& nodes = effect->GetNodes();
  auto value = [&](const char* name, float* out) {
    const int index = nodes.FindIndexed(name);
    if (index < 0) return false;
    *out = nodes.GetAt(index)->Evaluate(0.0f, 0);
    return true;
  };
  const int dummy = nodes.FindIndexed("DummyName");
  if (dummy >= 0) {
    // A text assigned by the script has passed through an assignment node and ResolveNode's copy,
    // so the entry is a text node again, but named DummyName; the wanted string is its text, not
    // its name.
    const CPmsNode* node = nodes.GetAt(dummy);
    if (node->GetKind() == PMS_NODE_TEXT) {
      effect->SetCompiledDummyName(static_cast<const CPmsTextNode*>(node)->GetText());
    } else {
      // A number or an expression names no node.
      effect->SetCompiledDummyName("");
    }
  }
  float v = 0.0f;
  if (value("UseTrack", &v) && v != 0.0f) effect->SetUseTrack(true);
  if (value("GlobalLengthInMS", &v)) {
    effect->SetClockLength(static_cast<DWORD>(XxxCheckedFloatToInt(v, EXxxFloatConversion::kTruncate)));
  }
  if (value("DrawAfterObject", &v)) effect->SetDrawAfterObject(v != 0.0f);
  if (value("UseWindParam", &v)) effect->SetWindParam(v != 0.0f);
  return true;
}

void CPmsCompiler::SetErrorText(const char* pszText) {
  std::snprintf(m_szError, sizeof m_szError, "%s", pszText != nullptr ? pszText : "");
}

// With a null effect or an empty script it answers false before touching anything, so the layers
// and error text of an earlier compile stay. After a reported script error the effect has no
// layers, while the nodes built so far remain in its table.
bool CPmsCompiler::Compile(CParticleEffect* pEffect) {
  if (pEffect == nullptr || pEffect->GetScript()[0] == '\0') return false;
  // What compiling evaluates (the lengths, the layers' bound values) is the
  // same whatever was drawn before.
  CParticleLengthScope lengths;
  m_pEffect = pEffect;
  m_szError[0] = '\0';
  m_Queue.clear();
  m_Operators.clear();
  m_Sizes.clear();
  PrepareSource(pEffect->GetScript());
  RegisterBuiltins();
  m_nLine = 1;
  m_nPosition = 0;
  m_bAssignSeen = false;
  try {
    for (;;) {
      const EPmsToken token = NextToken();
      if (token == PMS_TOKEN_END) break;
      if (!HandleToken(token)) return false;
    }
  } catch (...) {
    // Out of memory: the table keeps only live nodes, the effect no layers.
    Settle();
    pEffect->ClearLayers();
    m_Queue.clear();
    m_Operators.clear();
    m_pEffect = nullptr;
    throw;
  }
  // A last statement without ";" is lost.
  m_Queue.clear();
  m_Operators.clear();
  // References must be on live nodes before CheckCycles, or a loop through a replaced built-in
  // would go unseen. Cycles must be refused before the steps below copy and evaluate trees.
  Settle();
  if (!CheckCycles()) return false;
  ResolveAll();
  if (!CheckComplexity()) return false;
  ApplySettings();
  CParticleTrack& track = pEffect->GetTrack();
  track.ResolveNames();
  if (pEffect->GetTargetObject() != nullptr) track.PushPoints(pEffect->GetTargetObject());
  for (int i = 0; i < pEffect->GetLayerCount(); ++i) {
    CParticleLayer* layer = pEffect->GetLayer(i);
    if (!layer->BindParameters()) {
      const std::string name = layer->GetName();
      return ReportError("PMS: (ERROR) %s : uncompleted layer", name.c_str());
    }
  }
  // This is a loop of its own so that OnCompiled runs for no layer until all of them are bound.
  for (int i = 0; i < pEffect->GetLayerCount(); ++i) pEffect->GetLayer(i)->OnCompiled();
  m_pEffect = nullptr;
  m_Sizes.clear();
  return true;
}
