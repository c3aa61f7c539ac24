// The names a trigger tree holds for the free-name search of pasted items:
// the full texts of its named triggers (each as often as it occurs) and how
// many quest and objective lines it has. The search asks whether some
// trigger's text contains a part, and which is the first counter n from 1
// whose "stem#n" no trigger's text contains; the answers it has worked out
// are kept and brought up to date as entries come and go, so that asking
// again costs nothing and each entry costs the kept questions once.
#pragma once

#include <string>
#include <unordered_map>

class TriggerNameIndex {
 public:
  // kind: the item's kind; only triggers and action lines are counted.
  void Add(const std::string& text, int kind);
  // One entry with that text and kind taken away (nothing when none).
  void Remove(const std::string& text, int kind);
  void Clear();
  bool IsEmpty() const { return m_TriggerCount == 0 && m_LineCount == 0; }
  int GetTriggerCount() const { return m_TriggerCount; }
  bool HasLineEntry() const { return m_LineCount > 0; }

  // Some trigger's text contains part anywhere (an empty part is in every
  // text).
  bool AnyTriggerContains(const std::string& part);
  // The smallest n from 1 for which no trigger's text contains
  // stem + "#" + n.
  int FirstFreeCounter(const std::string& stem);

 private:
  struct SCounters {
    std::unordered_map<int, int> taken;  // n -> how many occurrences in the texts
    int firstFree = 1;
  };
  void Count(const std::string& text, int step);
  static void AddCounters(SCounters& counters, const std::string& text, const std::string& stem, int step);

  std::unordered_map<std::string, int> m_Triggers;
  int m_TriggerCount = 0;
  int m_LineCount = 0;
  // The kept answers: the texts containing each part asked about, and the
  // counters taken for each stem asked about.
  std::unordered_map<std::string, int> m_Parts;
  std::unordered_map<std::string, SCounters> m_Stems;
};
