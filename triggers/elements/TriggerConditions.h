// A trigger's conditions: a tree of groups that join the truth values of
// their children with AND, OR, NAND or NOR, whose leaves are comparison
// lines between two expressions. Evaluation never short-cuts: every value
// element is evaluated at every step.
#pragma once

#include <string>

#include "core/containers/XxxString.h"
#include "core/containers/XxxTreeNode.h"
#include "triggers/elements/TriggerElement.h"

class TriggerCondNode : public CXxxTreeNode {
 public:
  static constexpr BYTE kKindGroup = 1;
  static constexpr BYTE kKindLine = 2;

  // The base part of the node section: the logic code and the kind. A kind
  // that is not the node's own fails the read with 0x80048811.
  virtual void Serialize(CXxxMemStream& stream);
  virtual void Dump(std::string& text) = 0;
  virtual bool Evaluate() = 0;

  BYTE m_Logic = 16;
  BYTE m_Kind = 0;
};

class TriggerCondGroup : public TriggerCondNode {
 public:
  // The deepest nesting of groups that a saved section may hold.
  static constexpr int kMaxSavedDepth = 64;

  TriggerCondGroup() { m_Kind = kKindGroup; }
  // A group owns its children.
  ~TriggerCondGroup() override { DeleteChildren(); }

  // Base part, the text as a string record, then per child its kind and
  // section, and a kind 0. Reading appends the children it reads; a child
  // kind other than 1 and 2, a text record whose count is negative or above
  // 1,024, or groups nested deeper than kMaxSavedDepth fail with
  // 0x80048811, a section that ends early with 0x80048005; after a failure
  // the group is as it was.
  void Serialize(CXxxMemStream& stream) override;
  void Dump(std::string& text) override;
  // x = true; per child x = CombineTriggerConditions(x, child's logic,
  // child's value). An empty group is true.
  bool Evaluate() override;
  void AddNode(TriggerCondNode* node) { AddChild(node); }

  CXxxString m_strText;

 private:
  void SerializeAt(CXxxMemStream& stream, int depth);
};

class TriggerCondLine : public TriggerCondNode {
 public:
  TriggerCondLine() { m_Kind = kKindLine; }

  // Base part, the comparison, the text (32-bit length and the bytes), the
  // left and the right expression sections.
  void Serialize(CXxxMemStream& stream) override;
  // 4 blanks, the text, a line feed, 15 blanks, the left value, the
  // comparison and the right value ("%f (0x%x)", 2 blanks between), a line
  // feed. The right side is evaluated first.
  void Dump(std::string& text) override;
  // The right side first, then the left; false for comparison code 0.
  bool Evaluate() override;

  CXxxString m_strText;
  TriggerExpression m_Left;
  TriggerExpression m_Right;
  BYTE m_Compare = 0;
};

class TriggerConditionTree {
 public:
  TriggerConditionTree();
  TriggerConditionTree(const TriggerConditionTree&) = delete;
  TriggerConditionTree& operator=(const TriggerConditionTree&) = delete;
  ~TriggerConditionTree();

  TriggerCondGroup* GetRoot() const { return static_cast<TriggerCondGroup*>(m_Tree.GetRoot()); }
  bool Evaluate() { return GetRoot()->Evaluate(); }
  // The root group's section; reading appends to the root.
  void Serialize(CXxxMemStream& stream) { GetRoot()->Serialize(stream); }
  void Dump(std::string& text) { GetRoot()->Dump(text); }
  // Deletes every node under the root.
  void Clear() { GetRoot()->DeleteChildren(); }

  // The built-in conditions: one line under the root, joined by AND.
  // GameTimeExact >= game time now (ms) × 0.001 + delay (seconds), or
  // (game time now + delay) × 0.001 (milliseconds).
  void AddGameTimeDelay(LONG delay, bool seconds);
  // RealTimeExact >= (total game time now + delay ms) × 0.001.
  void AddRealTimeDelay(LONG delay);
  // EndGame (39) == Check 1.0.
  void AddEndGameCondition();
  // AntiHideTheFarmCond (48) == Check 1.0.
  void AddAntiHideTheFarmCondition();

 private:
  // A line left op constant under the root; false (nothing added) when a
  // class of the two is not made by the factory.
  bool AddBuiltIn(LONG leftType, BYTE compare, LONG rightType, float constant);

  CXxxNodeTree m_Tree;
};

// The longest text a trigger section stores (its terminating zero
// included for the string record).
inline constexpr int kTriggerStoredTextLimit = 1024;
