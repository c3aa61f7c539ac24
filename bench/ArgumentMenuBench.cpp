// The trigger editor's argument menus: "MENTITYTYPES" filled with the value
// texts of 10,000 entity types as the catalogue reader adds them, and
// "MSTARTTRIGGER" filled from a tree of 1,000 triggers and paged through
// to its last page (34 pages of at most 30 names), against a baseline that
// appends the same texts to a plain vector of strings. Goal: at most 4
// times the baseline.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "editor/triggereditor/TriggerArgumentMenus.h"
#include "editor/triggereditor/TriggerText.h"

namespace {

constexpr int kEntityTypes = 10000;
constexpr int kTriggers = 1000;

class CBenchTree : public ITriggerMenuTree {
 public:
  CBenchTree() {
    for (int i = 0; i < kTriggers; ++i) {
      items.emplace_back("Trigger: \"Wave " + std::to_string(i) + "\"", kTriggerImageTrigger);
      items.emplace_back("CONDITION_START AND \"Condition\"", kTriggerImageCondition);
      items.emplace_back("ACTION_START \"Action\"", kTriggerImageAction);
    }
  }
  void VisitItems(const std::function<bool(const std::string& text, int image)>& visitor) override {
    for (const auto& [text, image] : items) {
      if (!visitor(text, image)) return;
    }
  }
  std::vector<std::pair<std::string, int>> items;
};

// Pages on while the menu ends with "DOWN", then closes without a choice.
class CPagingTracker : public ITriggerMenuTracker {
 public:
  int Track(CFpmMenu& menu, int, int, std::string* chosenText) override {
    ++pages;
    entries += menu.GetItemCount();
    const int last = menu.GetItemCount() - 1;
    if (last >= 0 && menu.GetItem(last).command == kTriggerMenuDownCommand) {
      *chosenText = menu.GetItem(last).text;
      return kTriggerMenuDownCommand;
    }
    return 0;
  }
  int pages = 0;
  long long entries = 0;
};

const std::vector<std::string>& EntityTexts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> made;
    for (int i = 0; i < kEntityTypes; ++i) {
      made.push_back((i % 2 == 0 ? "Human\\Units\\Foot_Soldier_" : "Horde\\Buildings\\Tower_") + std::to_string(i) + "-" +
                     std::to_string(1000 + i));
    }
    return made;
  }();
  return texts;
}

CBenchTree& Tree() {
  static CBenchTree tree;
  return tree;
}

void BM_FillAndPageArgumentMenus(benchmark::State& state) {
  const std::vector<std::string>& texts = EntityTexts();
  CBenchTree& tree = Tree();
  CPagingTracker tracker;
  for (auto _ : state) {
    TriggerArgumentMenus menus;
    menus.SetTracker(&tracker);
    const int types = menus.CreateMenu("MENTITYTYPES");
    for (int i = 0; i < kEntityTypes; ++i) menus.AddEntry(types, texts[static_cast<size_t>(i)], 1, i);
    const int triggers = menus.CreateMenu("MSTARTTRIGGER");
    tracker.pages = 0;
    tracker.entries = 0;
    benchmark::DoNotOptimize(menus.ShowMenu(triggers, 0, 0, &tree));
    benchmark::DoNotOptimize(menus.GetMenu(types)->GetItemCount());
  }
  state.counters["pages"] = tracker.pages;
  state.counters["trigger_entries"] = static_cast<double>(tracker.entries);
}

// The same texts appended to a vector of strings: the entity texts, then
// each page's quoted trigger names with its paging entries.
void BM_BaselineAppendTexts(benchmark::State& state) {
  const std::vector<std::string>& texts = EntityTexts();
  CBenchTree& tree = Tree();
  for (auto _ : state) {
    std::vector<std::string> types;
    for (int i = 0; i < kEntityTypes; ++i) types.push_back(texts[static_cast<size_t>(i)]);
    std::vector<std::string> page;
    for (int p = 0; p * kTriggerMenuPageSize < kTriggers; ++p) {
      page.clear();
      if (p > 0) {
        page.emplace_back(kTriggerMenuUp);
        page.emplace_back("");
      }
      int count = 0;
      for (const auto& [text, image] : tree.items) {
        if (image != kTriggerImageTrigger) continue;
        if (count >= p * kTriggerMenuPageSize && count < (p + 1) * kTriggerMenuPageSize) {
          page.push_back(TriggerQuotedName(text));
        }
        ++count;
      }
      if ((p + 1) * kTriggerMenuPageSize < kTriggers) {
        page.emplace_back("");
        page.emplace_back(kTriggerMenuDown);
      }
      benchmark::DoNotOptimize(page.data());
    }
    benchmark::DoNotOptimize(types.data());
  }
}

}  // namespace

BENCHMARK(BM_FillAndPageArgumentMenus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineAppendTexts)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
