#include "ai/objects/AIClassRegistration.h"

#include "core/system/Measure.h"

// Constant-initialised: the table's records may join it before any other
// static object of the program is built.
constinit SAIClassRegistry g_AIClassRegistry = {0, nullptr, nullptr};

CAIClassRegistration::CAIClassRegistration(const char* name) : m_pszName(name) {
  m_pPrev = g_AIClassRegistry.pLast;
  if (m_pPrev != nullptr)
    m_pPrev->m_pNext = this;
  else
    g_AIClassRegistry.pFirst = this;
  g_AIClassRegistry.pLast = this;
  ++g_AIClassRegistry.dwCount;
}

CAIClassRegistration* CAIClassRegistration::GetFirst() { return AIGetClassRegistry().pFirst; }

void CAIClassRegistration::ReleaseMeasures() {
  for (CAIClassRegistration* record = AIGetClassRegistry().pFirst; record != nullptr; record = record->m_pNext) {
    delete record->m_pMeasure;
    record->m_pMeasure = nullptr;
  }
}
