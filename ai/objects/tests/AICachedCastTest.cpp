// The cached cast answers as dynamic_cast does for every class and for
// every subobject a pointer may designate, the first time and again from
// its table: downcasts, side casts across a second base, a base held at an
// offset, unrelated classes, constant objects and null.
#include <gtest/gtest.h>

#include <vector>

#include "ai/objects/AICachedCast.h"

namespace {

struct SNode {
  virtual ~SNode() = default;
  int iNode = 0;
};
struct SThink : SNode {
  int iThink = 1;
};
struct SOwner {
  virtual ~SOwner() = default;
  int iOwner = 2;
};
// A plan: a think with a second base, as the plans with their order owner.
struct SPlan : SThink, SOwner {
  int iPlan = 3;
};
struct SLatePlan : SPlan {};
struct STactic : SThink {};
// The node base ahead of nothing: a class whose think part sits at an
// offset behind another base.
struct SOffsetTactic : SOwner, STactic {};
// Two node subobjects in one object: which one the pointer holds decides
// the answer of a cast to the branch's class.
struct SLeft : SNode {
  int iLeft = 4;
};
struct SRight : SNode {
  int iRight = 5;
};
struct STwoNodes : SLeft, SRight {};

TEST(AICachedCast, AnswersAsDynamicCastDoesFirstAndAgain) {
  SNode node;
  SThink think;
  SPlan plan;
  SLatePlan late;
  STactic tactic;
  SOffsetTactic offset;
  STwoNodes two;
  SPlan otherPlan;
  const std::vector<SNode*> objects = {&node,
                                       &think,
                                       &plan,
                                       &late,
                                       &tactic,
                                       static_cast<STactic*>(&offset),
                                       static_cast<SLeft*>(&two),
                                       static_cast<SRight*>(&two),
                                       &otherPlan};
  // Twice over: the second round answers from the tables.
  for (int round = 0; round < 2; ++round) {
    for (SNode* object : objects) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", " << typeid(*object).name());
      EXPECT_EQ(AICachedCast<SThink>(object), dynamic_cast<SThink*>(object));
      EXPECT_EQ(AICachedCast<SPlan>(object), dynamic_cast<SPlan*>(object));
      EXPECT_EQ(AICachedCast<SOwner>(object), dynamic_cast<SOwner*>(object));
      EXPECT_EQ(AICachedCast<STactic>(object), dynamic_cast<STactic*>(object));
      EXPECT_EQ(AICachedCast<SLeft>(object), dynamic_cast<SLeft*>(object));
      EXPECT_EQ(AICachedCast<SRight>(object), dynamic_cast<SRight*>(object));
      const SNode* constant = object;
      EXPECT_EQ(AICachedCast<const SPlan>(constant), dynamic_cast<const SPlan*>(constant));
    }
  }
  EXPECT_EQ(AICachedCast<SPlan>(static_cast<SNode*>(nullptr)), nullptr);
}

TEST(AICachedCast, FindsTheAnswerInsideEachObject) {
  // Objects of one class share a table entry: each answer is the part of
  // its own object, wherever that lies.
  std::vector<SPlan> plans(5);
  for (SPlan& plan : plans) {
    SNode* node = &plan;
    ASSERT_EQ(AICachedCast<SOwner>(node), static_cast<SOwner*>(&plan));
    EXPECT_EQ(AICachedCast<SOwner>(node)->iOwner, 2);
    EXPECT_EQ(AICachedCast<SPlan>(node)->iPlan, 3);
  }
  SOffsetTactic offset;
  SNode* node = static_cast<STactic*>(&offset);
  EXPECT_EQ(AICachedCast<SOffsetTactic>(node), &offset);
  EXPECT_EQ(AICachedCast<SOwner>(node), static_cast<SOwner*>(&offset));
  // Through the other subobject of the same class, the other branch.
  STwoNodes two;
  EXPECT_EQ(AICachedCast<SRight>(static_cast<SNode*>(static_cast<SLeft*>(&two))), static_cast<SRight*>(&two));
  EXPECT_EQ(AICachedCast<SLeft>(static_cast<SNode*>(static_cast<SRight*>(&two))), static_cast<SLeft*>(&two));
}

}  // namespace
