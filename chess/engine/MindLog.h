// The engine's search log: a persistent chain of search entries (a step
// into a move, a step back, a cut and a rating). Its five classes are
// registered with the class-type registry, where their names take part in
// the list of class identifiers; the program keeps one log, g_MindLog, and
// the engine writes no entries into it.
#pragma once

#include "core/containers/VElementChain.h"
#include "core/objects/VirtualStruct.h"

class CXxxMemStream;

class CMindLog {
 public:
  // An entry carries no fields: saved, it is its class identifier alone.
  class CEntry : public _VElement {
   public:
    XXX_DECLARE_VIRTUAL_STRUCT(CEntry, "CMindLog::CEntry")
    CEntry() = default;
    CEntry(const CEntry& other) : _VElement(other) {}
    CEntry& operator=(const CEntry&) = delete;
    // Saving: the class identifier. Loading: nothing (whoever chose the
    // class read the identifier).
    void Serialize(CXxxMemStream& stream) override;
  };
  class CStep : public CEntry {
   public:
    XXX_DECLARE_VIRTUAL_STRUCT(CStep, "CMindLog::CStep")
    CStep() = default;
    CStep(const CStep& other) : CEntry(other) {}
  };
  class CStepBack : public CEntry {
   public:
    XXX_DECLARE_VIRTUAL_STRUCT(CStepBack, "CMindLog::CStepBack")
    CStepBack() = default;
    CStepBack(const CStepBack& other) : CEntry(other) {}
  };
  class CCut : public CEntry {
   public:
    XXX_DECLARE_VIRTUAL_STRUCT(CCut, "CMindLog::CCut")
    CCut() = default;
    CCut(const CCut& other) : CEntry(other) {}
  };
  class CRate : public CEntry {
   public:
    XXX_DECLARE_VIRTUAL_STRUCT(CRate, "CMindLog::CRate")
    CRate() = default;
    CRate(const CRate& other) : CEntry(other) {}
  };

  CMindLog() = default;
  CMindLog(const CMindLog&) = delete;
  CMindLog& operator=(const CMindLog&) = delete;

  int GetCount() const { return m_Entries.count; }

  _VElementChain m_Entries;
};

// The program's search log (empty).
extern CMindLog g_MindLog;
