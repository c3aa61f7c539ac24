/*
 * Checks expression nodes and the table that owns them by building small trees, evaluating them
 * with a progress value and a time, and comparing results exactly. The fixture creates nodes
 * through its helpers and hands them to one table, so trees may share children and clones without
 * any test freeing them. The later tests use a table of their own and follow ownership by hand: a
 * node taken out of the table belongs to the test again, while those still in it die with it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "gameserver/server/SyncRand.h"
#include "particles/effect/EffectCurve.h"
#include "particles/effect/ParticleEffect.h"
#include "particles/effect/ParticleRandom.h"
#include "particles/effect/PmsNode.h"

namespace {

// Records the entries asked for and answers ten times the entry.
class CRecordingSource : public IParticleValueSource {
 public:
  // Scaling by ten sets the answer apart from the entry, so a node that merely returned its index
  // would fail. The log shows separately how often the source was asked and with what.
  float GetValue(LONG index) override {
    asked.push_back(index);
    return static_cast<float>(index) * 10.0f;
  }
  std::vector<LONG> asked;
};

// The nodes of one test, in a table that destroys them.
class PmsNodes : public ::testing::Test {
 protected:
  CPmsNode* Constant(float value) { return Keep(CPmsNode::CreateConstant("c", value)); }
  // Children are built as arguments and so are in the table before their parent. The code must be
  // valid, because CreateOperator answers null for an unknown one and SetChild is called on the
  // result straight away. The second child is set even for one-operand operators such as tg.
  CPmsNode* Operator(int code, CPmsNode* a, CPmsNode* b = nullptr, CParticleEffect* effect = nullptr) {
    SPmsOperator op;
    op.iCode = code;
    op.pEffect = effect;
    CPmsNode* node = Keep(CPmsNode::CreateOperator(op));
    node->SetChild(0, a);
    node->SetChild(1, b);
    return node;
  }
  // From here on the table destroys the node, so a test must not delete it as well. Returning the
  // argument lets creation and registration share one expression.
  CPmsNode* Keep(CPmsNode* node) {
    table.Add(node);
    return node;
  }
  CPmsNodeTable table;
};

TEST_F(PmsNodes, OperatorCases) {
  struct SCase {
    int code;
    float a;
    float b;
    float result;
  };
  // Undefined results are pinned to 0: division by either zero, cotangent of 0, root of a
  // negative. Square cuts its operand toward zero and looks at the parity, odd giving 1 and even
  // -1: 2.7 becomes 2 and gives -1, 3.2 becomes 3 and gives 1, -1.5 becomes -1 and gives 1.
  // Rounding would turn 2.7 into 3 and flip the sign.
  const SCase cases[] = {
      {PMS_OP_ASSIGN, 5.0f, 7.0f, 7.0f},
      {PMS_OP_ADD, 1.5f, 2.0f, 3.5f},
      {PMS_OP_SUBTRACT, 1.5f, 2.0f, -0.5f},
      {PMS_OP_MULTIPLY, 1.5f, 2.0f, 3.0f},
      {PMS_OP_DIVIDE, 7.0f, 2.0f, 3.5f},
      {PMS_OP_DIVIDE, 7.0f, 0.0f, 0.0f},
      {PMS_OP_DIVIDE, 7.0f, -0.0f, 0.0f},
      {PMS_OP_ABS, -2.5f, 0.0f, 2.5f},
      {PMS_OP_MIN, 2.0f, 2.0f, 2.0f},
      {PMS_OP_MIN, 3.0f, 1.0f, 1.0f},
      {PMS_OP_MAX, 1.0f, 3.0f, 3.0f},
      {PMS_OP_MAX, 3.0f, 1.0f, 3.0f},
      {PMS_OP_SIN, 0.0f, 0.0f, 0.0f},
      {PMS_OP_COS, 0.0f, 0.0f, 1.0f},
      {PMS_OP_TAN, 0.0f, 0.0f, 0.0f},
      {PMS_OP_COTAN, 0.0f, 0.0f, 0.0f},
      {PMS_OP_COTAN, 1.0f, 0.0f, 1.0f / std::tan(1.0f)},
      {PMS_OP_SQUARE, 2.7f, 0.0f, -1.0f},
      {PMS_OP_SQUARE, 3.2f, 0.0f, 1.0f},
      {PMS_OP_SQUARE, -1.5f, 0.0f, 1.0f},
      {PMS_OP_SQUARE, 0.5f, 0.0f, -1.0f},
      {PMS_OP_SQUARE, 3.0e9f, 0.0f, -1.0f},  // out of range: 0x80000000 is even
      {PMS_OP_SQRT, -4.0f, 0.0f, 0.0f},
      {PMS_OP_SQRT, 0.0f, 0.0f, 0.0f},
      {PMS_OP_SQRT, 6.25f, 0.0f, 2.5f},
  };
  for (const SCase& c : cases) {
    // Names the failing row. PmsGetOperatorInfo answers null outside the operator range, so a row
    // with a bad code would crash here instead of failing.
    SCOPED_TRACE(::testing::Message() << PmsGetOperatorInfo(c.code)->pszName << " " << c.a << " " << c.b);
    CPmsNode* node = Operator(c.code, Constant(c.a), Constant(c.b));
    // The comparison has no tolerance, so a change in precision or in the order of the arithmetic
    // can break a row such as the cotangent of 1.
    EXPECT_EQ(node->Evaluate(0.0f, 0), c.result);
    EXPECT_EQ(node->GetKind(), PMS_NODE_OPERATOR);
  }
}

TEST_F(PmsNodes, OperatorTableAndNodeShape) {
  EXPECT_EQ(PmsFindOperator("square"), PMS_OP_SQUARE);
  EXPECT_EQ(PmsFindOperator("get"), PMS_OP_GET);
  // Operator names are matched case-sensitively, and -1 stands for not found. Passing that -1 on
  // to PmsGetOperatorInfo gives null, so the result needs a check before use.
  EXPECT_EQ(PmsFindOperator("Square"), -1);
  EXPECT_EQ(PmsGetOperatorInfo(PMS_OP_COUNT), nullptr);
  EXPECT_EQ(PmsGetOperatorInfo(-1), nullptr);
  SPmsOperator op;
  op.iCode = PMS_OP_COUNT;
  EXPECT_EQ(CPmsNode::CreateOperator(op), nullptr);
  struct SShape {
    int code;
    const char* name;
    int precedence;
    int children;
  };
  const SShape shapes[] = {{PMS_OP_ASSIGN, "=", 0, 2}, {PMS_OP_OPEN, "(", 1, 0}, {PMS_OP_DIVIDE, "/", 3, 2},
                           {PMS_OP_MIN, "min", 4, 2},  {PMS_OP_TAN, "tg", 4, 1},  {PMS_OP_RANDOM2, "random2", 4, 1}};
  for (const SShape& s : shapes) {
    SCOPED_TRACE(s.name);
    op.iCode = s.code;
    CPmsNode* node = Keep(CPmsNode::CreateOperator(op));
    // A new operator node carries the operator's own text as its name until SetName changes it;
    // for the tangent that text is "tg".
    EXPECT_EQ(node->GetName(), s.name);
    EXPECT_EQ(node->GetChildCount(), s.children);
    EXPECT_EQ(PmsGetOperatorInfo(s.code)->iPrecedence, s.precedence);
    for (int i = 0; i < s.children; ++i) EXPECT_EQ(node->GetChild(i), nullptr);
    // No children: the result of nothing; brackets give 0.
    if (s.children == 0) {
      EXPECT_EQ(node->Evaluate(1.0f, 1), 0.0f);
    }
  }
}

TEST_F(PmsNodes, EmptyChildKeepsTheOperandOfTheLastEvaluation) {
  CPmsNode* b = Constant(4.0f);
  CPmsNode* sum = Operator(PMS_OP_ADD, Constant(1.0f), b);
  EXPECT_EQ(sum->Evaluate(0.0f, 0), 5.0f);
  // The node keeps its operands between evaluations and an empty child leaves its operand
  // untouched, so the 4 from the first call is still there and 1 + 4 gives 5 again. A result can
  // therefore depend on earlier calls.
  sum->SetChild(1, nullptr);
  EXPECT_EQ(sum->Evaluate(0.0f, 0), 5.0f);
  // An assignment's first child is empty: it yields its value.
  CPmsNode* assign = Operator(PMS_OP_ASSIGN, nullptr, Constant(2.5f));
  EXPECT_EQ(assign->Evaluate(0.0f, 0), 2.5f);
}

TEST_F(PmsNodes, GetAsksTheRoundedEntry) {
  // The effect is local while the table belongs to the fixture, so the get nodes are destroyed
  // after the effect they were given, and destroying them must not reach into it.
  CParticleEffect effect;
  CRecordingSource source;
  struct SCase {
    float a;
    LONG entry;
  };
  // The step up lies slightly below the half: 2.499 asks for entry 2, 2.4996 already for 3. A
  // negative entry is passed on unclamped, and a value too large for LONG or not a number becomes
  // -2147483648 and still reaches the source.
  const SCase cases[] = {{2.499f, 2}, {2.4996f, 3}, {2.5f, 3}, {3.5f, 4}, {-1.0f, -1},
                         {3.0e9f, static_cast<LONG>(0x80000000u)}, {std::nanf(""), static_cast<LONG>(0x80000000u)}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.a);
    CPmsNode* get = Operator(PMS_OP_GET, Constant(c.a), nullptr, &effect);
    EXPECT_EQ(get->Evaluate(0.0f, 0), 0.0f);  // no source yet
    // The node existed before the source was set, so it has to look the source up at evaluation
    // and not at creation.
    effect.SetValueSource(&source);
    source.asked.clear();
    EXPECT_EQ(get->Evaluate(0.0f, 0), static_cast<float>(c.entry) * 10.0f);
    EXPECT_EQ(source.asked, std::vector<LONG>{c.entry});
    // The next row again expects 0 without a source. It also keeps the effect from holding a
    // pointer to source, which is destroyed before the effect.
    effect.SetValueSource(nullptr);
  }
  // A node without an effect has no source either.
  EXPECT_EQ(Operator(PMS_OP_GET, Constant(1.0f))->Evaluate(0.0f, 0), 0.0f);
}

TEST_F(PmsNodes, Random2ScalesTheRuntimeGenerator) {
  // Drawing once and seeding again makes the node's own draw repeat r. Creating the node must not
  // draw, since it happens between the second seeding and the evaluation. The low 16 bits times
  // 1.5259022e-05 run from 0 to about 1, so an operand of 2 gives 0 to about 2.
  XxxSrand(1);
  const int r = XxxRand();
  XxxSrand(1);
  CPmsNode* random2 = Operator(PMS_OP_RANDOM2, Constant(2.0f));
  EXPECT_EQ(random2->Evaluate(0.0f, 0), static_cast<float>(r & 0xFFFF) * (2.0f * 1.5259022e-05f));
}

TEST_F(PmsNodes, LeavesFrameTimeCurveAndText) {
  CPmsNode* frame = Keep(CPmsNode::CreateFrame("Frame"));
  CPmsNode* time = Keep(CPmsNode::CreateTime("Time"));
  // Frames count 30 per 1000 units of time, while the time leaf passes its value through, negative
  // ones included.
  EXPECT_EQ(frame->Evaluate(0.0f, 1000), 30.0f);
  EXPECT_EQ(frame->Evaluate(0.0f, 0), 0.0f);
  EXPECT_EQ(time->Evaluate(0.0f, 1000), 1000.0f);
  EXPECT_EQ(time->Evaluate(0.0f, -7), -7.0f);
  EXPECT_EQ(frame->GetKind(), PMS_NODE_FRAME);
  EXPECT_EQ(time->GetKind(), PMS_NODE_TIME);
  CCurve curve;
  curve.SetPoints({{0.0f, 0.0f}, {1.0f, 2.0f}});
  CPmsNode* withCurve = Keep(CPmsNode::CreateCurve("Curve", &curve));
  CPmsNode* without = Keep(CPmsNode::CreateCurve("Missing", nullptr));
  // A curve is read at the first argument, not at the time: 0.25 of the way from (0, 0) to (1, 2)
  // gives 0.5. Without a curve the node yields 0.
  EXPECT_EQ(withCurve->Evaluate(0.25f, 5), 0.5f);
  EXPECT_EQ(without->Evaluate(0.25f, 5), 0.0f);
  EXPECT_EQ(withCurve->GetKind(), PMS_NODE_CURVE);
  CPmsNode* text = Keep(CPmsNode::CreateText("DummyName", "Bone01"));
  EXPECT_EQ(text->GetKind(), PMS_NODE_TEXT);
  EXPECT_EQ(text->Evaluate(1.0f, 1), 0.0f);
  // Clones keep kind, name and payload; a curve is shared.
  CPmsNode* curveClone = Keep(withCurve->Clone());
  // The address is compared because nodes do not own their curve; this one lives on the stack, so
  // a node that deleted it would corrupt memory.
  EXPECT_EQ(static_cast<CPmsCurveNode*>(curveClone)->GetCurve(), &curve);
  EXPECT_EQ(curveClone->GetName(), "Curve");
  CPmsNode* textClone = Keep(text->Clone());
  EXPECT_EQ(static_cast<CPmsTextNode*>(textClone)->GetText(), "Bone01");
  CPmsNode* constClone = Keep(Constant(4.5f)->Clone());
  EXPECT_EQ(constClone->Evaluate(0.0f, 0), 4.5f);
  EXPECT_EQ(Keep(frame->Clone())->Evaluate(0.0f, 1000), 30.0f);
}

TEST_F(PmsNodes, CloneSharesChildrenWithANewRecord) {
  CPmsNode* a = Constant(1.0f);
  CPmsNode* b = Constant(2.0f);
  CPmsNode* sum = Operator(PMS_OP_ADD, a, b);
  sum->SetName("A");
  // Only the parent is copied, which leaves a and b with two parents each. That is why parents
  // cannot destroy their children and the table does it.
  CPmsNode* clone = Keep(sum->Clone());
  EXPECT_EQ(clone->GetName(), "A");
  EXPECT_EQ(clone->GetChild(0), a);
  EXPECT_EQ(clone->GetChild(1), b);
  EXPECT_EQ(clone->Evaluate(0.0f, 0), 3.0f);
  // The records are apart: changing the clone's children leaves the original.
  clone->SetChild(1, nullptr);
  EXPECT_EQ(sum->GetChild(1), b);
}

TEST_F(PmsNodes, ReplaceChildReachesTheWholeTreeBelow) {
  CPmsNode* x = Constant(1.0f);
  CPmsNode* y = Constant(10.0f);
  // (x + x) * (2 - x)
  CPmsNode* left = Operator(PMS_OP_ADD, x, x);
  CPmsNode* right = Operator(PMS_OP_SUBTRACT, Constant(2.0f), x);
  CPmsNode* product = Operator(PMS_OP_MULTIPLY, left, right);
  EXPECT_EQ(product->Evaluate(0.0f, 0), 2.0f);
  // The product has no x of its own, so the call has to descend into both operands. The result
  // goes from (1 + 1) * (2 - 1) = 2 to (10 + 10) * (2 - 10) = -160.
  product->ReplaceChild(x, y);
  EXPECT_EQ(left->GetChild(0), y);
  EXPECT_EQ(left->GetChild(1), y);
  EXPECT_EQ(right->GetChild(1), y);
  EXPECT_EQ(product->Evaluate(0.0f, 0), -160.0f);
  // Leaves do nothing.
  y->ReplaceChild(y, x);
  // Only children are exchanged, never the node the call is made on, so y keeps its value.
  EXPECT_EQ(y->Evaluate(0.0f, 0), 10.0f);
}

TEST(PmsNodeTable, FindAddRemoveAndReplace) {
  CPmsNodeTable table;
  CPmsNode* unnamed = CPmsNode::CreateConstant("", 0.0f);
  CPmsNode* first = CPmsNode::CreateConstant("A", 1.0f);
  CPmsNode* second = CPmsNode::CreateConstant("A", 2.0f);
  CPmsNode* other = CPmsNode::CreateConstant("B", 3.0f);
  EXPECT_EQ(table.Add(unnamed), 0);
  EXPECT_EQ(table.Add(first), 1);
  EXPECT_EQ(table.Add(second), 2);
  EXPECT_EQ(table.Add(other), 3);
  // Duplicate names are allowed and the lowest index wins.
  EXPECT_EQ(table.Find("A"), 1);
  EXPECT_EQ(table.Find("a"), -1);
  EXPECT_EQ(table.Find(""), -1);
  EXPECT_EQ(table.Find("C"), -1);
  // Remove takes the entry out and leaves the node alive.
  table.Remove(first);
  EXPECT_EQ(table.GetCount(), 3);
  // Later entries move down by one after a removal, so second is now at 1 and an index kept from
  // before is stale.
  EXPECT_EQ(table.Find("A"), 1);
  EXPECT_EQ(table.GetAt(1), second);
  EXPECT_EQ(first->Evaluate(0.0f, 0), 1.0f);
  // ReplaceByName puts the node in place of the first of that name.
  EXPECT_TRUE(table.ReplaceByName("A", first));
  EXPECT_EQ(table.GetAt(1), first);
  // An unknown name changes nothing and does not add the node, hence the unchanged count.
  EXPECT_FALSE(table.ReplaceByName("C", second));
  EXPECT_EQ(table.GetCount(), 3);
  // ReplaceByName put this node out of the table without destroying it, so the test has to. The
  // other three are left to Clear.
  delete second;
  table.Clear();
  EXPECT_EQ(table.GetCount(), 0);
  EXPECT_EQ(table.GetAt(0), nullptr);
}

TEST(PmsNodeTable, ReplaceReachesEntriesAndTreesAndClearDestroysEachNodeOnce) {
  auto table = std::make_unique<CPmsNodeTable>();
  CPmsNode* x = CPmsNode::CreateConstant("x", 1.0f);
  CPmsNode* y = CPmsNode::CreateConstant("y", 5.0f);
  SPmsOperator op;
  op.iCode = PMS_OP_ADD;
  CPmsNode* sum = CPmsNode::CreateOperator(op);
  sum->SetChild(0, x);
  sum->SetChild(1, x);
  table->Add(x);
  table->Add(y);
  table->Add(sum);
  // Replace changes the table's own entries and the children inside the trees in one call; if it
  // missed the trees, sum would point at x after the delete below.
  table->Replace(x, y);
  // x's entry now holds y too: y is in the table twice, x not at all.
  EXPECT_EQ(table->GetAt(0), y);
  EXPECT_EQ(table->GetAt(1), y);
  EXPECT_EQ(sum->Evaluate(0.0f, 0), 10.0f);
  delete x;
  // Destroying the table destroys y once (the address checks see a double free).
  table.reset();
}

}  // namespace
