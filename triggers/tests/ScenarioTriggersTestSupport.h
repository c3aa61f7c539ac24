// What the scenario trigger tests share: a running game server with its
// trigger component, and two actions for the texts: "WRITESIMPLETEXT n"
// appends n to a log when it runs, "WRITELANGUAGETEXT" throws.
#pragma once

#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "triggers/ScenarioTrigger.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/elements/tests/TriggerTestSupport.h"

inline std::vector<LONG> g_TriggerRunLog;

class LogAction : public ActionLine {
 public:
  static constexpr LONG kTypeId = 21;
  void ParseParams(ParamCursor& cursor) override { cursor.ReadIntSigned(m_iValue); }
  void Execute() override { g_TriggerRunLog.push_back(m_iValue); }
  const char* GetName() const override { return "LogAction"; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 4; }
  LONG GetTypeId() const override { return kTypeId; }
  void SerializeFields(CXxxMemStream& stream) override {
    ActionLine::SerializeFields(stream);
    SerializeTriggerLong(stream, m_iValue);
  }
  LONG m_iValue = 0;
};

class ThrowAction : public ActionLine {
 public:
  static constexpr LONG kTypeId = 22;
  void ParseParams(ParamCursor&) override {}
  void Execute() override { throw CXxxException(XXX_E_FAIL); }
  const char* GetName() const override { return "ThrowAction"; }
  LONG GetTypeId() const override { return kTypeId; }
};

class ScenarioTriggerTest : public TriggerGameTest {
 protected:
  void SetUp() override {
    TriggerGameTest::SetUp();
    g_TriggerRunLog.clear();
    m_pfnPrevious21 = SetTriggerElementCreator(21, [] { return static_cast<TriggerElement*>(new LogAction); });
    m_pfnPrevious22 = SetTriggerElementCreator(22, [] { return static_cast<TriggerElement*>(new ThrowAction); });
    m_pTriggers = g_pScenarioTriggers;
  }
  void TearDown() override {
    SetTriggerElementCreator(21, m_pfnPrevious21);
    SetTriggerElementCreator(22, m_pfnPrevious22);
    g_TriggerRunLog.clear();
    TriggerGameTest::TearDown();
  }
  ScenarioTriggerSet& Library() { return *m_pTriggers->GetLibrary(); }
  ScenarioTriggerSet& Running() { return *m_pTriggers->GetRunning(); }
  // The names of a set's triggers in order.
  static std::vector<std::string> Names(const ScenarioTriggerSet& set) {
    std::vector<std::string> names;
    for (ScenarioTrigger* trigger : set.GetTriggers()) names.emplace_back(trigger->GetName());
    return names;
  }
  void SetGameTime(LONG ms) { m_pServer->m_iGameTime = ms; }

  ScenarioTriggers* m_pTriggers = nullptr;

 private:
  PFN_TRIGGERELEMENTCREATE m_pfnPrevious21 = nullptr;
  PFN_TRIGGERELEMENTCREATE m_pfnPrevious22 = nullptr;
};

// A block as the loader hands it over: an upper-case trigger text from the
// start keyword up to its end keyword.
inline std::string Block(const std::string& name, const std::string& group, const std::string& body) {
  return "TRIGGER_START \"" + name + "\"" + group + "\n" + body;
}

// A condition block that does not hold in these tests.
inline constexpr const char* kNeverHolds =
    "CONDITION_START AND CONDITION\nAND (GAMETIMEEXACT) > 100000\nCONDITION_END AND CONDITION\n";
