// What every AI class keeps of itself for the computer players' own
// bookkeeping: its name and the measure node under which the thinks of its
// objects are timed (made at the first think of any of its objects, one
// for all of them). The registry that creates AI classes by name builds on
// these records.
#pragma once

class CMeasure;

class CAIClassRegistration {
 public:
  // The name must outlive the record. Each record joins the list of all
  // records when it is built.
  explicit CAIClassRegistration(const char* name);
  CAIClassRegistration(const CAIClassRegistration&) = delete;
  CAIClassRegistration& operator=(const CAIClassRegistration&) = delete;

  const char* GetClassName() const { return m_pszName; }
  CMeasure* GetMeasure() const { return m_pMeasure; }
  void SetMeasure(CMeasure* measure) { m_pMeasure = measure; }

  static CAIClassRegistration* GetFirst();
  CAIClassRegistration* GetNext() const { return m_pNext; }
  // Deletes the measure node of every record and clears the pointers (the
  // AI's shutdown).
  static void ReleaseMeasures();

 private:
  const char* m_pszName;
  CMeasure* m_pMeasure = nullptr;
  CAIClassRegistration* m_pNext = nullptr;
};
