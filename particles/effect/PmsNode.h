// The expression trees of a compiled particle effect. Every layer parameter
// is bound to a named tree whose leaves are constants, texts, curves, the
// clock and random values and whose inner nodes are operators; a layer
// evaluates it with a float x (usually a progress in 0 to 1) and an integer
// t (a time or a key), as often as it needs. The effect's node table owns
// every node; an operator node only points at its children.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win32/Win32Types.h"

class CCurve;
class CParticleEffect;

// The source that "get" asks: a caller hands it to an effect with the
// per-draw settings; it answers a float by integer index.
class IParticleValueSource {
 public:
  virtual ~IParticleValueSource() = default;
  virtual float GetValue(LONG index) = 0;
  // The ground height under the point (x, y) of the map plane; a source
  // that knows no ground answers 0.
  virtual float GetGroundHeight(float /*x*/, float /*y*/) { return 0.0f; }
};

enum EPmsNodeKind {
  PMS_NODE_CONSTANT = 0,
  PMS_NODE_RANDOM = 1,  // "rnd" and "rnd2"
  PMS_NODE_FRAME = 2,
  PMS_NODE_TIME = 3,
  PMS_NODE_CURVE = 4,
  PMS_NODE_OPERATOR = 5,
  PMS_NODE_TEXT = 6,
};

enum EPmsOperatorCode {
  PMS_OP_ASSIGN = 0,
  PMS_OP_OPEN = 1,
  PMS_OP_CLOSE = 2,
  PMS_OP_ADD = 3,
  PMS_OP_SUBTRACT = 4,
  PMS_OP_MULTIPLY = 5,
  PMS_OP_DIVIDE = 6,
  PMS_OP_ABS = 7,
  PMS_OP_MIN = 8,
  PMS_OP_MAX = 9,
  PMS_OP_SIN = 10,
  PMS_OP_COS = 11,
  PMS_OP_TAN = 12,
  PMS_OP_COTAN = 13,
  PMS_OP_SQUARE = 14,
  PMS_OP_SQRT = 15,
  PMS_OP_RANDOM = 16,
  PMS_OP_RANDOM2 = 17,
  PMS_OP_GET = 18,
  PMS_OP_COUNT = 19,
};

// One row of the operator table: the name the script uses, its precedence
// and its operand count (both for the compiler).
struct SPmsOperatorInfo {
  const char* pszName;
  int iPrecedence;
  int iOperands;
};

// The row of a code, or null for a code outside the table.
const SPmsOperatorInfo* PmsGetOperatorInfo(int code);
// The code of an operator name (case-sensitive), or -1.
int PmsFindOperator(const char* name);

// 1/65535 in single precision: "random" spans 0 to its operand.
inline constexpr float kPmsRandomScale = 1.5259022e-05f;

// The record of an operator node; the operands keep the values of the last
// evaluation.
struct SPmsOperator {
  CParticleEffect* pEffect = nullptr;
  int iCode = 0;
  float fOperands[2] = {0.0f, 0.0f};
};

class CPmsNode {
 public:
  CPmsNode(const CPmsNode&) = delete;
  CPmsNode& operator=(const CPmsNode&) = delete;
  virtual ~CPmsNode() = default;

  // Frees the name and the child slots.
  virtual void Clear();
  virtual int GetKind() const = 0;
  virtual float Evaluate(float x, LONG t) = 0;
  // Operator nodes: every present child first does the same (so the whole
  // tree below is searched), then every slot holding old holds new. Other
  // kinds do nothing.
  virtual void ReplaceChild(CPmsNode* pOld, CPmsNode* pNew);
  // A new node of the same kind, name and payload; an operator node's clone
  // has a new record and the same children (shared, not copied).
  virtual CPmsNode* Clone() const = 0;

  const std::string& GetName() const { return m_strName; }
  void SetName(const std::string& name) { m_strName = name; }
  int GetChildCount() const { return static_cast<int>(m_Children.size()); }
  CPmsNode* GetChild(int index) const {
    return index >= 0 && index < GetChildCount() ? m_Children[static_cast<std::size_t>(index)] : nullptr;
  }
  void SetChild(int index, CPmsNode* pChild) {
    if (index >= 0 && index < GetChildCount()) m_Children[static_cast<std::size_t>(index)] = pChild;
  }

  // The factories.
  static CPmsNode* CreateConstant(const std::string& name, float value);
  static CPmsNode* CreateText(const std::string& name, const std::string& text);
  static CPmsNode* CreateRandom(const std::string& name);
  static CPmsNode* CreateRandomSequence(const std::string& name);
  static CPmsNode* CreateFrame(const std::string& name);
  static CPmsNode* CreateTime(const std::string& name);
  static CPmsNode* CreateCurve(const std::string& name, CCurve* pCurve);
  // Named after the operator; as many empty child slots as it has operands.
  // Null for a code outside the table.
  static CPmsNode* CreateOperator(const SPmsOperator& op);

 protected:
  explicit CPmsNode(const std::string& name) : m_strName(name) {}

  std::string m_strName;
  std::vector<CPmsNode*> m_Children;
};

class CPmsConstantNode : public CPmsNode {
 public:
  CPmsConstantNode(const std::string& name, float value) : CPmsNode(name), m_fValue(value) {}
  int GetKind() const override { return PMS_NODE_CONSTANT; }
  float Evaluate(float, LONG) override { return m_fValue; }
  CPmsNode* Clone() const override { return new CPmsConstantNode(m_strName, m_fValue); }
  float GetValue() const { return m_fValue; }
  void SetValue(float value) { m_fValue = value; }

 private:
  float m_fValue;
};

// Not a number: the compiler reads the text itself (dummy and texture
// names). Evaluates to 0.
class CPmsTextNode : public CPmsNode {
 public:
  CPmsTextNode(const std::string& name, const std::string& text) : CPmsNode(name), m_strText(text) {}
  int GetKind() const override { return PMS_NODE_TEXT; }
  float Evaluate(float, LONG) override { return 0.0f; }
  CPmsNode* Clone() const override { return new CPmsTextNode(m_strName, m_strText); }
  const std::string& GetText() const { return m_strText; }

 private:
  std::string m_strText;
};

// "rnd": the random table's walk keyed by t, with the effect's offset;
// "rnd2": the same walk without it.
class CPmsRandomNode : public CPmsNode {
 public:
  CPmsRandomNode(const std::string& name, bool useOffset) : CPmsNode(name), m_bUseOffset(useOffset) {}
  int GetKind() const override { return PMS_NODE_RANDOM; }
  float Evaluate(float x, LONG t) override;
  CPmsNode* Clone() const override { return new CPmsRandomNode(m_strName, m_bUseOffset); }
  bool UsesOffset() const { return m_bUseOffset; }

 private:
  bool m_bUseOffset;
};

// "Frame": t x 0.03 (30 frames a second), the product taken exactly and
// rounded once to float.
class CPmsFrameNode : public CPmsNode {
 public:
  explicit CPmsFrameNode(const std::string& name) : CPmsNode(name) {}
  int GetKind() const override { return PMS_NODE_FRAME; }
  float Evaluate(float x, LONG t) override;
  CPmsNode* Clone() const override { return new CPmsFrameNode(m_strName); }
};

// "Time": t.
class CPmsTimeNode : public CPmsNode {
 public:
  explicit CPmsTimeNode(const std::string& name) : CPmsNode(name) {}
  int GetKind() const override { return PMS_NODE_TIME; }
  float Evaluate(float, LONG t) override { return static_cast<float>(t); }
  CPmsNode* Clone() const override { return new CPmsTimeNode(m_strName); }
};

// A curve of the effect, not owned: its value at x, 0 without a curve.
class CPmsCurveNode : public CPmsNode {
 public:
  CPmsCurveNode(const std::string& name, CCurve* pCurve) : CPmsNode(name), m_pCurve(pCurve) {}
  int GetKind() const override { return PMS_NODE_CURVE; }
  float Evaluate(float x, LONG t) override;
  CPmsNode* Clone() const override { return new CPmsCurveNode(m_strName, m_pCurve); }
  CCurve* GetCurve() const { return m_pCurve; }

 private:
  CCurve* m_pCurve;
};

// Evaluates its present children in order with the same (x, t) into the
// operands of the same position (an empty child leaves its operand), then
// its own result from both operands. Division by zero, "ctg" of 0 and
// "sqrt" of a non-positive number give 0.
class CPmsOperatorNode : public CPmsNode {
 public:
  explicit CPmsOperatorNode(const SPmsOperator& op);
  int GetKind() const override { return PMS_NODE_OPERATOR; }
  float Evaluate(float x, LONG t) override;
  void ReplaceChild(CPmsNode* pOld, CPmsNode* pNew) override;
  CPmsNode* Clone() const override;
  const SPmsOperator& GetOperator() const { return m_Operator; }

 private:
  SPmsOperator m_Operator;
};

// The effect's table of named nodes; it owns them. Several entries may have
// one name: look-ups answer the first.
class CPmsNodeTable {
 public:
  CPmsNodeTable() = default;
  CPmsNodeTable(const CPmsNodeTable&) = delete;
  CPmsNodeTable& operator=(const CPmsNodeTable&) = delete;
  ~CPmsNodeTable() { Clear(); }

  // The first entry of that name (exact, case-sensitive; unnamed entries
  // never match), or -1.
  int Find(const std::string& name) const;
  // Appends the node and owns it; answers its index.
  int Add(CPmsNode* pNode);
  // Takes the node's first entry out (later ones move down); the node is not
  // destroyed.
  void Remove(CPmsNode* pNode);
  // Puts the node in place of the first entry of that name; false when none
  // has it.
  bool ReplaceByName(const std::string& name, CPmsNode* pNode);
  // Every entry's ReplaceChild, then every entry equal to old becomes new.
  void Replace(CPmsNode* pOld, CPmsNode* pNew);
  // Destroys every node (a node held by several entries once) and empties
  // the table.
  void Clear();

  // Find through an index of first entries, kept by Add and made again
  // after the other changes: for tables whose entries are not renamed
  // behind the table's back.
  int FindIndexed(const std::string& name);
  // Puts the node into the entry (null empties it); out-of-range indices
  // change nothing.
  void SetAt(int index, CPmsNode* pNode);
  // Drops the empty entries; the others keep their order.
  void Compact();

  int GetCount() const { return static_cast<int>(m_Nodes.size()); }
  CPmsNode* GetAt(int index) const {
    return index >= 0 && index < GetCount() ? m_Nodes[static_cast<std::size_t>(index)] : nullptr;
  }

 private:
  std::vector<CPmsNode*> m_Nodes;
  std::unordered_map<std::string, int> m_Index;
  bool m_bIndexValid = false;
};
