// Units counted by entity type: a count followed by that many {type, count}
// entries in order of first appearance. A list is filled in a local holder
// and committed onto a scratch stack, where it lives until the caller's
// scratch mark is released. It feeds a battle estimate, scales to a budget
// and prints itself.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win32/Win32Types.h"

class CAIEntityIdHeap;
struct CAIMilitaryPower;
class CScratchStack;
struct SEntityType;

struct SAITypeCountEntry {
  const SEntityType* pType;
  float fCount;
};

// What the strategic army's report lets a list print at most.
inline constexpr std::size_t kAITypeCountReportLimit = 4096;

class CAITypeCount {
 public:
  CAITypeCount(const CAITypeCount&) = delete;
  CAITypeCount& operator=(const CAITypeCount&) = delete;

  // Rebuilds the list from the living units of the heap (none: empty).
  // With a stack, the list is then committed there and that block returned;
  // else this list is returned.
  CAITypeCount* FromUnitList(const CAIEntityIdHeap* heap, CScratchStack* stack);
  // Copies the count and the n entries into one block of the stack. A full
  // stack throws CXxxException 0x80048008 and is left as it was.
  CAITypeCount* Commit(CScratchStack& stack) const;
  // The type's entry gets the count added, or a new entry with it is
  // appended; returns the entry's index. A list with no room for a new
  // entry throws CXxxException 0x80048008 and stays as it was.
  LONG Add(const SEntityType* type, float count);
  // Every entry, in order, into the side record (the count rounded to
  // whole units).
  void AddToPower(CAIMilitaryPower& power) const;
  // Scales the counts so that their total cost meets the budget; with
  // roundUp each count is then rounded up. An empty list, or one whose
  // units cost nothing, keeps its counts.
  void ScaleToBudget(float budget, bool roundUp);
  // One line per entry, "index, name  (count)", appended to the text up to
  // the last whole line that keeps it within limit characters.
  void AppendText(std::string& text, std::size_t limit = kAITypeCountReportLimit) const;

  DWORD GetCount() const { return m_dwCount; }
  DWORD GetCapacity() const { return m_dwCapacity; }
  const SAITypeCountEntry& GetEntry(DWORD i) const { return m_pEntries[i]; }

  // The first value of the cost list of the type's production shell, else
  // of its build shell, else 0.
  static float UnitCost(const SEntityType* type);

 protected:
  CAITypeCount(SAITypeCountEntry* entries, DWORD capacity) : m_pEntries(entries), m_dwCapacity(capacity) {}

 private:
  DWORD m_dwCount = 0;
  SAITypeCountEntry* m_pEntries;
  DWORD m_dwCapacity;
};

// A list with room for kAITypeCountEntries types, for filling before it is
// committed.
inline constexpr DWORD kAITypeCountEntries = 128;
class CAITypeCountList : public CAITypeCount {
 public:
  CAITypeCountList() : CAITypeCount(m_aStorage, kAITypeCountEntries) {}

 private:
  SAITypeCountEntry m_aStorage[kAITypeCountEntries] = {};
};
