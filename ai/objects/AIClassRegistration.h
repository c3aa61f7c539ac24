// What every AI class keeps of itself for the computer players' own
// bookkeeping: its name and the measure node under which the thinks of its
// objects are timed (made at the first think of any of its objects, one
// for all of them). The records are one fixed table (AIClassRegistry.cpp),
// linked into g_AIClassRegistry in the table's order; a class finds its
// record by its registered name, and a class without a record of its own
// answers that of its nearest registered base.
#pragma once

#include "platform/win32/Win32Types.h"

class CMeasure;
class CAIClassRegistration;

// The list of every record: count, first, last.
struct SAIClassRegistry {
  DWORD dwCount;
  CAIClassRegistration* pFirst;
  CAIClassRegistration* pLast;
};
extern SAIClassRegistry g_AIClassRegistry;

// The number of records of the table.
inline constexpr DWORD kAIClassRegistrationCount = 98;

class CAIClassRegistration {
 public:
  // The name must outlive the record. Each record joins the end of
  // g_AIClassRegistry when it is built.
  explicit CAIClassRegistration(const char* name);
  CAIClassRegistration(const CAIClassRegistration&) = delete;
  CAIClassRegistration& operator=(const CAIClassRegistration&) = delete;

  const char* GetClassName() const { return m_pszName; }
  CMeasure* GetMeasure() const { return m_pMeasure; }
  void SetMeasure(CMeasure* measure) { m_pMeasure = measure; }

  // The first record of the table (the table is built on first use).
  static CAIClassRegistration* GetFirst();
  CAIClassRegistration* GetNext() const { return m_pNext; }
  CAIClassRegistration* GetPrev() const { return m_pPrev; }
  // Deletes the measure node of every record and clears the pointers (the
  // AI's shutdown); the records and the list stay.
  static void ReleaseMeasures();

 private:
  CAIClassRegistration* m_pNext = nullptr;
  CAIClassRegistration* m_pPrev = nullptr;
  const char* m_pszName;
  CMeasure* m_pMeasure = nullptr;
};

// The table's record of that name (case-sensitive), or null: a class the
// table does not name has none of its own.
CAIClassRegistration* AIFindClassRegistration(const char* name);
// The registry, its table built.
const SAIClassRegistry& AIGetClassRegistry();
