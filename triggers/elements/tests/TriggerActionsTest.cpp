// Running a trigger's actions, the assignment line and the action listing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "triggers/elements/ConstantValues.h"
#include "triggers/elements/TriggerElement.h"
#include "triggers/elements/TriggerLineParser.h"
#include "triggers/elements/TriggerOperators.h"
#include "triggers/elements/tests/TriggerTestSupport.h"

namespace {

// A value whose class float the tests read and write.
class StoredValue : public ValueLine {
 public:
  void ParseParams(ParamCursor&) override {}
  const char* GetName() const override { return "Stored"; }
  LONG GetTypeId() const override { return 16; }
  // Points the element at the shared float, so that a test can see the result of an assignment
  // without keeping the element.
  void BindStorage() override { m_pStorage = &st_fValue; }
  float Compute(float x) override { return x; }
  // One float serves all instances and outlives each test, so every test that uses it has to set
  // it first.
  static inline float st_fValue = 0.0f;
};

TEST(TriggerActions, RunStopsAfterRestartDelayAndDelayedTexts) {
  // The stopping action itself still runs; the probe with id 7 behind it must not. The log
  // therefore holds 6 and the stopper.
  for (LONG stopper : {10, 11, 23, 24}) {
    std::vector<LONG> log;
    CXxxLinkChain chain;
    for (LONG id : {6, stopper, 7}) {
      ProbeAction* action = new ProbeAction(id);
      action->m_pRunLog = &log;
      chain.AddTail(action);
    }
    // Stopping early is no failure: the result is true, as it is for a complete run and for an
    // empty chain.
    EXPECT_TRUE(ExecuteTriggerActions(chain));
    EXPECT_EQ(log, (std::vector<LONG>{6, stopper})) << stopper;
  }
  std::vector<LONG> log;
  CXxxLinkChain chain;
  // The id 12 lies right next to the stoppers 10 and 11 but does not stop the run, so all three
  // actions are logged.
  for (LONG id : {6, 12, 7}) {
    ProbeAction* action = new ProbeAction(id);
    action->m_pRunLog = &log;
    chain.AddTail(action);
  }
  EXPECT_TRUE(ExecuteTriggerActions(chain));
  EXPECT_EQ(log, (std::vector<LONG>{6, 12, 7}));
  CXxxLinkChain empty;
  EXPECT_TRUE(ExecuteTriggerActions(empty));
}

// An action that takes the actions behind it out of the chain, as the
// delays do.
class CuttingAction : public ProbeAction {
 public:
  // The id 6 is not one of the stoppers, so the run goes on to look for a next action after this
  // one, which is the moment the test is about.
  explicit CuttingAction(CXxxLinkChain* chain) : ProbeAction(6), m_pChain(chain) {}
  void Execute() override {
    ProbeAction::Execute();
    while (next != nullptr) m_pChain->Delete(next);
  }
  CXxxLinkChain* m_pChain;
};

TEST(TriggerActions, AnActionMayRemoveTheActionsAfterIt) {
  CXxxLinkChain chain;
  ProbeAction* first = new ProbeAction(6);
  chain.AddTail(first);
  chain.AddTail(new CuttingAction(&chain));
  chain.AddTail(new ProbeAction(7));
  // The runner has to read the link to the next action after Execute returns. A pointer saved
  // beforehand would lead to the deleted probe.
  EXPECT_TRUE(ExecuteTriggerActions(chain));
  EXPECT_EQ(chain.GetCount(), 2);
  EXPECT_EQ(first->m_iRuns, 1);
  // The global that names the executing action must be null again once the run is over.
  EXPECT_EQ(g_pExecutingTriggerAction, nullptr);
}

TEST(TriggerActions, AssignmentCombinesWithTheTarget) {
  // The target starts at 10 and the value is 4, so code 8 gives 10 - 4 = 6 and code 10 gives 2.5.
  // Codes 0 and 11 both simply store the 4. Code 3 is a comparison, has no arithmetic result and
  // stores 0.
  const struct {
    BYTE op;
    float result;
  } cases[] = {{0, 4}, {7, 14}, {8, 6}, {9, 40}, {10, 2.5f}, {11, 4}, {3, 0}};
  for (const auto& c : cases) {
    // Each case needs the 10 again, because the previous one has overwritten the shared float.
    StoredValue::st_fValue = 10.0f;
    ActionCondLine line;
    line.m_Operator = c.op;
    line.m_Target.Append(new StoredValue, kTrigOpAssign);
    TrigValueNumber* value = new TrigValueNumber;
    value->m_fValue = 4.0f;
    line.m_Value.Append(value, kTrigOpAssign);
    line.Execute();
    EXPECT_FLOAT_EQ(StoredValue::st_fValue, c.result) << int(c.op);
  }
}

TEST(TriggerActions, AssignmentWithADivisorOfZeroKeepsTheTarget) {
  StoredValue::st_fValue = 10.0f;
  ActionCondLine line;
  line.m_Operator = kTrigOpDivide;
  line.m_Target.Append(new StoredValue, kTrigOpAssign);
  // A number element that was never parsed holds 0 and serves as the divisor here. The division
  // then gives back its left operand, the 10.
  line.m_Value.Append(new TrigValueNumber, kTrigOpAssign);
  line.Execute();
  EXPECT_EQ(StoredValue::st_fValue, 10.0f);
}

TEST(TriggerActions, AssignmentWithoutTargetDoesNothing) {
  ActionCondLine line;
  line.m_Value.Append(new TrigValueNumber, kTrigOpAssign);
  // With an empty target expression there is no element to write to, so Execute must return
  // without touching one.
  line.Execute();
  EXPECT_EQ(line.m_Target.GetCount(), 0);
}

TEST(TriggerActions, Listing) {
  CXxxLinkChain chain;
  ProbeAction* plain = new ProbeAction(6);
  plain->SetText("PROBE 5");
  chain.AddTail(plain);
  for (BYTE op : {BYTE(0), BYTE(8)}) {
    ActionCondLine* line = new ActionCondLine;
    // The listing prints this text as it stands, while the operator in the line of values comes
    // from m_Operator. That is why "-=" is listed as "-" below, and code 0 as "=".
    line->SetText(op == 0 ? "(CHECK 1) = 2" : "(CHECK 1) -= 2");
    line->m_Operator = op;
    ParseTriggerExpression(line->m_Target, "(CHECK 1)");
    ParseTriggerExpression(line->m_Value, "2");
    chain.AddTail(line);
  }
  std::string text;
  // An assignment gets a second line with both sides evaluated, each as a decimal number and as
  // the bits of the float. The plain probe has its text alone.
  DumpTriggerActions(chain, text);
  EXPECT_EQ(text,
            "    PROBE 5\n"
            "    (CHECK 1) = 2\n"
            "        1.000000 (0x3f800000)  =  2.000000 (0x40000000)\n"
            "    (CHECK 1) -= 2\n"
            "        1.000000 (0x3f800000)  -  2.000000 (0x40000000)\n");
}

TEST(TriggerActions, TextIsCutAt255Characters) {
  ProbeAction action;
  const std::string longer(300, 'A');
  action.SetText(longer.c_str());
  EXPECT_EQ(std::string(action.m_szText), std::string(255, 'A'));
  // A text of exactly 255 characters fits without loss, so the limit does not count the
  // terminator.
  action.SetText(std::string(255, 'B').c_str());
  EXPECT_EQ(std::string(action.m_szText), std::string(255, 'B'));
  // A null text empties the field instead of keeping the previous one.
  action.SetText(nullptr);
  EXPECT_STREQ(action.m_szText, "");
}

}  // namespace
