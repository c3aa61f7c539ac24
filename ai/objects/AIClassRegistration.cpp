#include "ai/objects/AIClassRegistration.h"

#include "core/system/Measure.h"

namespace {
// The records in the order they were built; constant-initialised, so that
// records of static objects may be built in any order.
constinit CAIClassRegistration* g_pAIFirstClassRegistration = nullptr;
constinit CAIClassRegistration* g_pAILastClassRegistration = nullptr;
}  // namespace

CAIClassRegistration::CAIClassRegistration(const char* name) : m_pszName(name) {
  if (g_pAILastClassRegistration != nullptr)
    g_pAILastClassRegistration->m_pNext = this;
  else
    g_pAIFirstClassRegistration = this;
  g_pAILastClassRegistration = this;
}

CAIClassRegistration* CAIClassRegistration::GetFirst() { return g_pAIFirstClassRegistration; }

void CAIClassRegistration::ReleaseMeasures() {
  for (CAIClassRegistration* record = g_pAIFirstClassRegistration; record != nullptr; record = record->m_pNext) {
    delete record->m_pMeasure;
    record->m_pMeasure = nullptr;
  }
}
