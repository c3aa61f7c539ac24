// The part cast answers as dynamic_cast does: the class itself and the
// listed derived classes by their type records, any other derived class
// through the hierarchy, an unrelated class and null with null.
#include <gtest/gtest.h>

#include "ai/objects/AIPartCast.h"

namespace {

struct SBase {
  virtual ~SBase() = default;
  int iBase = 0;
};
struct SPart : SBase {
  int iPart = 1;
};
struct SListedPart : SPart {};
struct SOtherPart : SPart {};
// A second base ahead of the part's, so that the part sits at an offset.
struct SExtra {
  virtual ~SExtra() = default;
  int iExtra = 2;
};
struct SOffsetPart : SExtra, SPart {};
struct SUnrelated : SBase {};

TEST(AIPartCast, AnswersAsDynamicCastDoes) {
  SPart part;
  SListedPart listed;
  SOtherPart other;
  SOffsetPart offset;
  SUnrelated unrelated;
  SBase* const objects[] = {&part, &listed, &other, static_cast<SPart*>(&offset), &unrelated};
  for (SBase* object : objects) {
    EXPECT_EQ(AIPartCast<SPart>(object), dynamic_cast<SPart*>(object)) << typeid(*object).name();
    EXPECT_EQ((AIPartCast<SPart, SListedPart>(object)), dynamic_cast<SPart*>(object)) << typeid(*object).name();
    EXPECT_EQ(AIPartCast<SOtherPart>(object), dynamic_cast<SOtherPart*>(object)) << typeid(*object).name();
  }
  EXPECT_EQ(AIPartCast<SPart>(static_cast<SBase*>(&unrelated)), nullptr);
  EXPECT_EQ(AIPartCast<SPart>(static_cast<SBase*>(nullptr)), nullptr);
  // The answer is the part inside the object, wherever it sits.
  EXPECT_EQ(AIPartCast<SPart>(static_cast<SBase*>(static_cast<SPart*>(&offset)))->iPart, 1);
  const SBase* constant = &listed;
  EXPECT_EQ((AIPartCast<const SPart, const SListedPart>(constant)), static_cast<const SPart*>(&listed));
}

}  // namespace
