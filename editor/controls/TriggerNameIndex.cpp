/*
 * Keeps running counts of trigger texts so that the free-name questions need not scan the texts
 * each time. Add and Remove first change m_Triggers and then pass the same text to Count with a
 * step of 1 or -1, which updates the kept answers. A question not yet kept is worked out from
 * m_Triggers and then kept too. Both routes must count alike, or a kept answer would drift from
 * the texts.
 */
#include "editor/controls/TriggerNameIndex.h"

#include <utility>

#include "editor/triggereditor/TriggerText.h"

namespace {

// More kept questions than this and they are all let go (asked again, each
// is worked out afresh from the texts).
constexpr std::size_t kTriggerNameKeptLimit = 64;
// Counters longer than this many digits are beyond any search.
constexpr int kTriggerNameCounterDigits = 9;

// Each counter that text holds after stem "#": at every occurrence, the
// leading parts of the digits that follow (no counter starts with 0).
template <typename F>
void ForEachCounter(const std::string& text, const std::string& stem, F visit) {
  const std::string pattern = stem + "#";
  // The search moves on by one character, so overlapping occurrences are found too.
  for (std::size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1)) {
    std::size_t digit = at + pattern.size();
    if (digit >= text.size() || text[digit] < '1' || text[digit] > '9') continue;
    int value = 0;
    for (int n = 0; n < kTriggerNameCounterDigits && digit < text.size() && text[digit] >= '0' && text[digit] <= '9';
         ++n, ++digit) {
      value = value * 10 + (text[digit] - '0');
      // Each leading part is visited because the question is about containment: "A#12" also
      // contains "A#1", so with stem "A" it takes 1 and 12.
      visit(value);
    }
  }
}

}  // namespace

// Keeps firstFree the smallest counter not in taken. Adding can only push it up, past counters now
// taken; removing can only pull it down, to a counter whose last occurrence went.
void TriggerNameIndex::AddCounters(SCounters& counters, const std::string& text, const std::string& stem, int step) {
  ForEachCounter(text, stem, [&](int value) {
    auto found = counters.taken.find(value);
    if (step > 0) {
      if (found == counters.taken.end()) found = counters.taken.emplace(value, 0).first;
      found->second += step;
    } else if (found != counters.taken.end()) {
      found->second += step;
      if (found->second <= 0) {
        counters.taken.erase(found);
        if (value < counters.firstFree) counters.firstFree = value;
      }
    }
  });
  if (step > 0) {
    while (counters.taken.count(counters.firstFree) != 0) ++counters.firstFree;
  }
}

void TriggerNameIndex::Count(const std::string& text, int step) {
  for (auto& [part, count] : m_Parts) {
    if (text.find(part) != std::string::npos) count += step;
  }
  for (auto& [stem, counters] : m_Stems) AddCounters(counters, text, stem, step);
}

void TriggerNameIndex::Add(const std::string& text, int kind) {
  if (kind == kTriggerItemActionLine) {
    ++m_LineCount;
    return;
  }
  if (kind != kTriggerItemTrigger) return;
  ++m_Triggers[text];
  ++m_TriggerCount;
  Count(text, 1);
}

void TriggerNameIndex::Remove(const std::string& text, int kind) {
  if (kind == kTriggerItemActionLine) {
    if (m_LineCount > 0) --m_LineCount;
    return;
  }
  if (kind != kTriggerItemTrigger) return;
  const auto found = m_Triggers.find(text);
  // An unknown text must leave before Count, which would otherwise take away what was never added.
  if (found == m_Triggers.end()) return;
  if (--found->second == 0) m_Triggers.erase(found);
  --m_TriggerCount;
  Count(text, -1);
}

void TriggerNameIndex::Clear() {
  m_Triggers.clear();
  m_TriggerCount = 0;
  m_LineCount = 0;
  m_Parts.clear();
  m_Stems.clear();
}

bool TriggerNameIndex::AnyTriggerContains(const std::string& part) {
  auto found = m_Parts.find(part);
  if (found == m_Parts.end()) {
    if (m_Parts.size() >= kTriggerNameKeptLimit) m_Parts.clear();
    int count = 0;
    // A text held three times counts three times, since each later Remove takes away one.
    for (const auto& [text, times] : m_Triggers) {
      if (text.find(part) != std::string::npos) count += times;
    }
    found = m_Parts.emplace(part, count).first;
  }
  return found->second > 0;
}

int TriggerNameIndex::FirstFreeCounter(const std::string& stem) {
  auto found = m_Stems.find(stem);
  if (found == m_Stems.end()) {
    if (m_Stems.size() >= kTriggerNameKeptLimit) m_Stems.clear();
    SCounters counters;
    for (const auto& [text, times] : m_Triggers) AddCounters(counters, text, stem, times);
    found = m_Stems.emplace(stem, std::move(counters)).first;
  }
  return found->second.firstFree;
}
