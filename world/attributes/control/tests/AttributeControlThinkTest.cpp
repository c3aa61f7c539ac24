// A controller's step over its active chain: every awake part steps once,
// whatever the classes of the thinkers around it; a thinker that is not a
// part is left alone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "world/attributes/control/AttributeControl.h"
#include "world/attributes/control/AttributeTarget.h"

namespace {

class CountingControl : public AttributeControl {
 public:
  CountingControl() : AttributeControl("Counting", nullptr) {}
  void MakeCurrent() override {}
  void ContainerHook() override {}
  const char* GetStateName(BYTE) const override { return "counting"; }
};

// Two part classes that count their steps.
class FirstCountingPart : public CAttributePart {
 public:
  explicit FirstCountingPart(AttributeControl* control) : CAttributePart(nullptr, control, nullptr) {}
  void Step() override { ++steps; }
  int steps = 0;
};
class SecondCountingPart : public CAttributePart {
 public:
  explicit SecondCountingPart(AttributeControl* control) : CAttributePart(nullptr, control, nullptr) {}
  void Step() override { ++steps; }
  int steps = 0;
};

// A thinker that is no part, whose own functions lie where a part's record
// and step functions lie: a step called on it as if it were a part counts
// here instead of crashing.
class NotAPart : public CThinker {
 public:
  explicit NotAPart(ThinkerControl* control) : CThinker(control) {}
  virtual void RecordLike(void*) {}
  virtual void StepLike() { ++mistaken; }
  int mistaken = 0;
};

TEST(AttributeControlThink, StepsEveryPartOnceAndNothingElse) {
  CountingControl control;
  // The chain in this order, each class meeting the others before and after.
  std::vector<std::unique_ptr<FirstCountingPart>> firsts;
  std::vector<std::unique_ptr<SecondCountingPart>> seconds;
  std::vector<std::unique_ptr<NotAPart>> others;
  for (char kind : std::string("11o2o12oo21")) {
    if (kind == '1') firsts.push_back(std::make_unique<FirstCountingPart>(&control));
    if (kind == '2') seconds.push_back(std::make_unique<SecondCountingPart>(&control));
    if (kind == 'o') others.push_back(std::make_unique<NotAPart>(&control));
  }
  // An idle part is off the active chain and does not step.
  firsts[1]->SetIdle();
  control.Think();
  control.Think();
  EXPECT_EQ(firsts[0]->steps, 2);
  EXPECT_EQ(firsts[1]->steps, 0);
  for (std::size_t i = 2; i < firsts.size(); ++i) EXPECT_EQ(firsts[i]->steps, 2) << i;
  for (std::size_t i = 0; i < seconds.size(); ++i) EXPECT_EQ(seconds[i]->steps, 2) << i;
  for (std::size_t i = 0; i < others.size(); ++i) EXPECT_EQ(others[i]->mistaken, 0) << i;
}

}  // namespace
