// The saved sections of trigger elements: an action chain, a condition tree
// or an expression. The first byte picks the reader, the rest is its
// stream.
#include <string>
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "fuzz/FuzzSupport.h"
#include "triggers/elements/TriggerConditions.h"
#include "triggers/elements/TriggerElement.h"
#include "triggers/elements/TriggerLineParser.h"
#include "triggers/elements/TriggerOperators.h"

namespace {

// Turns the first byte into one of three readers, loads the rest as that reader's section and then
// uses the result, so that evaluating and dumping see loaded data too. The seeds go the other way:
// each block builds an object with the text parsers, and Written serializes it behind the selector
// that leads Read back to the same kind.
enum EReader : std::uint8_t { R_ACTIONS, R_TREE, R_EXPRESSION, R_COUNT };

bool Read(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  // Leaves out the selector byte. The stream reads from this copy, so body has to live until the
  // switch is done.
  std::vector<std::uint8_t> body(data + 1, data + size);
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeRead, static_cast<DWORD>(body.size()), body.empty() ? nullptr : body.data());
  std::string listing;
  // The remainder keeps every byte value usable: 7 % 3 is 1 and picks the tree. Only 2 can reach
  // the default case, which is the expression.
  switch (data[0] % R_COUNT) {
    case R_ACTIONS: {
      CXxxLinkChain chain;
      SerializeTriggerActions(chain, stream);
      DumpTriggerActions(chain, listing);
      break;
    }
    case R_TREE: {
      TriggerConditionTree tree;
      tree.Serialize(stream);
      tree.Evaluate();
      tree.Dump(listing);
      break;
    }
    default: {
      TriggerExpression expression;
      expression.Serialize(stream);
      expression.Evaluate();
      break;
    }
  }
  // What Evaluate returns is not looked at; a section counts as read once its case runs to the
  // end.
  return true;
}

// Calls the writer at once, so lambdas may capture locals by reference. The array is declared
// before the stream that writes into it and so outlives it.
template <typename F>
FuzzBytes Written(std::uint8_t selector, F&& write) {
  CXxxDArrayBase array;
  CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
  write(stream);
  return FuzzWithSelector(selector, std::vector<std::uint8_t>(array.items, array.items + array.count));
}

}  // namespace

VORNA_FUZZ_TARGET(trigger_section) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(trigger_section) {
  FuzzSeeds seeds;
  {
    CXxxLinkChain chain;
    const struct {
      const char* target;
      BYTE op;
      const char* value;
    } lines[] = {{"(GAMETIME)", kTrigOpNone, "60"},
                 {"(COUNTDOWNTIMER)", kTrigOpAdd, "(RNDNUMBER MIN: 1 MAX: 6) * 10"},
                 {"(DELAYMS)", kTrigOpDivide, "500 / 2 - (CHECK 1.5)"}};
    for (const auto& entry : lines) {
      ActionCondLine* line = new ActionCondLine;
      // The line's text is put together from the same strings that are parsed below, which keeps
      // the text and the two expressions in step.
      line->SetText((std::string(entry.target) + " " + TriggerOperatorText(entry.op) + "= " + entry.value).c_str());
      line->m_Operator = entry.op;
      ParseTriggerExpression(line->m_Target, entry.target);
      ParseTriggerExpression(line->m_Value, entry.value);
      chain.AddTail(line);
    }
    seeds.push_back(Written(R_ACTIONS, [&](CXxxMemStream& s) { SerializeTriggerActions(chain, s); }));
  }
  {
    TriggerConditionTree tree;
    tree.GetRoot()->m_strText = "CONDITION";
    TriggerCondLine* line = new TriggerCondLine;
    ParseTriggerCondLine(*line, "AND (GAMETIMEEXACT) >= 12.5 + (REALTIMEEXACT)");
    tree.GetRoot()->AddNode(line);
    TriggerCondGroup* group = new TriggerCondGroup;
    // Nests a second group under the root, so the seed holds a tree two levels deep with a line on
    // each level.
    group->m_Logic = kTrigOpNor;
    group->m_strText = "CONDITION";
    TriggerCondLine* inner = new TriggerCondLine;
    ParseTriggerCondLine(*inner, "OR (RNDNUMBER MIN: 1 MAX: 6) != (GAMETIME) * 2");
    group->AddNode(inner);
    tree.GetRoot()->AddNode(group);
    tree.AddGameTimeDelay(5, true);
    seeds.push_back(Written(R_TREE, [&](CXxxMemStream& s) { tree.Serialize(s); }));
  }
  {
    TriggerExpression expression;
    ParseTriggerExpression(expression, "-5 + (CHECK 2) * (COUNTDOWNTIMER) =/ (DELAYMS)");
    seeds.push_back(Written(R_EXPRESSION, [&](CXxxMemStream& s) { expression.Serialize(s); }));
  }
  return seeds;
}
