#include "ai/analysis/AITypeCount.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "ai/analysis/AIMilitaryPower.h"
#include "ai/entities/AIEntityIdHeap.h"
#include "ai/player/AIEntityRecord.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/system/FloatRounding.h"
#include "files/DebugCentre.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"
#include "world/math/ScratchStack.h"

CAITypeCount* CAITypeCount::FromUnitList(const CAIEntityIdHeap* heap, CScratchStack* stack) {
  m_dwCount = 0;
  if (heap != nullptr) {
    for (const CAIEntityIdHeapEntry* entry = heap->Begin(); entry != nullptr; entry = CAIEntityIdHeap::Next(entry)) {
      const SAIEntity* record = entry->m_Handle.Resolve();
      if (record == nullptr || record->pEntity == nullptr) continue;
      Add(record->pEntity->pType, 1.0f);
    }
  }
  return stack != nullptr ? Commit(*stack) : this;
}

CAITypeCount* CAITypeCount::Commit(CScratchStack& stack) const {
  // The header and the entries in one block, the entries right behind.
  const std::size_t header = (sizeof(CAITypeCount) + alignof(SAITypeCountEntry) - 1) / alignof(SAITypeCountEntry) *
                             alignof(SAITypeCountEntry);
  const DWORD bytes = static_cast<DWORD>(header + m_dwCount * sizeof(SAITypeCountEntry));
  BYTE* block = static_cast<BYTE*>(stack.Alloc(bytes));
  auto* entries = reinterpret_cast<SAITypeCountEntry*>(block + header);
  if (m_dwCount != 0) std::memcpy(entries, m_pEntries, m_dwCount * sizeof(SAITypeCountEntry));
  auto* list = new (block) CAITypeCount(entries, m_dwCount);
  list->m_dwCount = m_dwCount;
  return list;
}

LONG CAITypeCount::Add(const SEntityType* type, float count) {
  for (DWORD i = 0; i < m_dwCount; ++i) {
    if (m_pEntries[i].pType == type) {
      m_pEntries[i].fCount += count;
      return static_cast<LONG>(i);
    }
  }
  if (m_dwCount >= m_dwCapacity) throw CXxxException(XXX_E_OUTOFMEMORY);
  m_pEntries[m_dwCount] = SAITypeCountEntry{type, count};
  return static_cast<LONG>(m_dwCount++);
}

void CAITypeCount::AddToPower(CAIMilitaryPower& power) const {
  for (DWORD i = 0; i < m_dwCount; ++i) power.AddEntityTypes(m_pEntries[i].pType, XxxFloatToInt(m_pEntries[i].fCount));
}

float CAITypeCount::UnitCost(const SEntityType* type) {
  if (type == nullptr) return 0.0f;
  if (type->OnProduceShell != nullptr) return type->OnProduceShell->resources.af[0];
  if (type->OnBuildShell != nullptr) return type->OnBuildShell->resources.af[0];
  return 0.0f;
}

void CAITypeCount::ScaleToBudget(float budget, bool roundUp) {
  if (m_dwCount == 0) return;
  float total = 0.0f;
  for (DWORD i = 0; i < m_dwCount; ++i) total += UnitCost(m_pEntries[i].pType) * m_pEntries[i].fCount;
  // Nothing to scale by: the counts stay.
  if (total == 0.0f) return;
  const float factor = budget / total;
  for (DWORD i = 0; i < m_dwCount; ++i) {
    float count = m_pEntries[i].fCount * factor;
    if (roundUp) count = static_cast<float>(std::lrintf(count + kXxxRoundDownBias));
    m_pEntries[i].fCount = count;
  }
}

void CAITypeCount::AppendText(std::string& text, std::size_t limit) const {
  std::string lines;
  char line[256];
  for (DWORD i = 0; i < m_dwCount; ++i) {
    const SEntityType* type = m_pEntries[i].pType;
    const char* name = type != nullptr && type->szName.GetText() != nullptr ? type->szName.GetText() : "";
    std::snprintf(line, sizeof line, "%d, %s  (%.0f)\n", static_cast<int>(i), name,
                  static_cast<double>(m_pEntries[i].fCount));
    lines += line;
  }
  AppendWholeLines(text, lines, limit);
}
