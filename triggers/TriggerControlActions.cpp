/*
 * Carries out the actions that start, stop, delay and pace triggers. Each action reads its fields
 * in ParseParams, passes them through a stream in SerializeFields and acts in Execute. Execute
 * reaches two sets through the global trigger component: the library, which is searched for
 * triggers to copy, and the running set, which receives the copies. Starting, running and
 * restarting by name share EnableInLibrary, which searches the group of the trigger now executing.
 */
#include "triggers/TriggerControlActions.h"

#include <strings.h>

#include <cstring>

#include "triggers/ScenarioTrigger.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/elements/ParamCursor.h"

namespace {

ScenarioTriggerSet* Library() { return g_pScenarioTriggers != nullptr ? g_pScenarioTriggers->GetLibrary() : nullptr; }
ScenarioTriggerSet* Running() { return g_pScenarioTriggers != nullptr ? g_pScenarioTriggers->GetRunning() : nullptr; }
const char* CurrentGroup() { return g_pCurrentTrigger != nullptr ? g_pCurrentTrigger->GetGroup() : ""; }

// The library trigger of the name in the current group, enabled again; null
// when there is none.
ScenarioTrigger* EnableInLibrary(const char* name) {
  ScenarioTriggerSet* library = Library();
  // The running set is tested here although only the library is searched: callers use Running()
  // without a test of their own once they hold a result that is not null.
  if (library == nullptr || Running() == nullptr) return nullptr;
  ScenarioTrigger* trigger = library->Find(name, CurrentGroup());
  if (trigger != nullptr) trigger->m_bDisabled = 0;
  return trigger;
}

}  // namespace

void TrigActionStartTriggerGroup::ParseParams(ParamCursor& cursor) { cursor.ReadWord(m_szGroup, sizeof m_szGroup); }

void TrigActionStartTriggerGroup::Execute() {
  ScenarioTriggerSet* library = Library();
  ScenarioTriggerSet* running = Running();
  if (library == nullptr || running == nullptr) return;
  for (ScenarioTrigger* trigger : library->GetTriggers()) {
    // A disabled trigger is passed over and stays disabled, unlike a start by name, which enables
    // its target first.
    if (trigger->m_bDisabled != 0 || strcasecmp(trigger->GetGroup(), m_szGroup) != 0) continue;
    running->StartCopy(trigger, false);
  }
}

void TrigActionStartTriggerGroup::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerChars(stream, m_szGroup, sizeof m_szGroup);
}

void TrigActionStartTrigger::ParseParams(ParamCursor& cursor) { cursor.ReadQuoted(m_szTrigger, sizeof m_szTrigger); }

void TrigActionStartTrigger::Execute() {
  if (ScenarioTrigger* trigger = EnableInLibrary(m_szTrigger)) Running()->StartCopy(trigger, false);
}

void TrigActionStartTrigger::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerChars(stream, m_szTrigger, sizeof m_szTrigger);
}

void TrigActionRunTrigger::ParseParams(ParamCursor& cursor) {
  cursor.ReadQuoted(m_szTrigger, sizeof m_szTrigger).Expect("ignore").Expect("condition:").ReadInt(m_iIgnoreCondition);
}

void TrigActionRunTrigger::Execute() {
  ScenarioTrigger* trigger = EnableInLibrary(m_szTrigger);
  if (trigger == nullptr) return;
  // Marks the library trigger itself, before the copy is made, so the mark outlasts this call.
  trigger->m_bRunOnce = 1;
  Running()->StartCopy(trigger, m_iIgnoreCondition != 0);
}

void TrigActionRunTrigger::SerializeFields(CXxxMemStream& stream) {
  // Base fields, name, then number: another order would change the layout of the stream.
  ActionLine::SerializeFields(stream);
  SerializeTriggerChars(stream, m_szTrigger, sizeof m_szTrigger);
  SerializeTriggerLong(stream, m_iIgnoreCondition);
}

void TrigActionDestroyTrigger::ParseParams(ParamCursor& cursor) { cursor.ReadQuoted(m_szTrigger, sizeof m_szTrigger); }

void TrigActionDestroyTrigger::Execute() {
  ScenarioTriggerSet* running = Running();
  if (running == nullptr) return;
  // Only the running set is touched; the library trigger of the same name keeps its state and can
  // be started again.
  if (ScenarioTrigger* trigger = running->Find(m_szTrigger, CurrentGroup())) trigger->m_bDisabled = 1;
}

void TrigActionDestroyTrigger::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerChars(stream, m_szTrigger, sizeof m_szTrigger);
}

void TrigActionRestart::ParseParams(ParamCursor&) {
  // The line has no parameters, so the trigger being built must already have its name when its
  // actions are read.
  const char* name = g_pTriggerBeingBuilt != nullptr ? g_pTriggerBeingBuilt->GetName() : "";
  std::strncpy(m_szTrigger, name, sizeof m_szTrigger - 1);
  // strncpy writes no terminator when the name fills all 63 characters it may copy; a name of 70
  // characters keeps its first 63.
  m_szTrigger[sizeof m_szTrigger - 1] = '\0';
}

void TrigActionRestart::Execute() {
  ScenarioTrigger* trigger = EnableInLibrary(m_szTrigger);
  if (trigger == nullptr) return;
  if (ScenarioTrigger* copy = Running()->StartCopy(trigger, false)) copy->Sleep(1);
}

void TrigActionRestart::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerChars(stream, m_szTrigger, sizeof m_szTrigger);
}

void TrigActionDelay::ParseParams(ParamCursor& cursor) { cursor.ReadInt(m_iSeconds); }

void TrigActionDelay::Execute() {
  // The action passes itself as the place to split, so this works only on the trigger whose chain
  // is now executing.
  if (ScenarioTriggerSet* running = Running()) running->SplitDelayed(g_pCurrentTrigger, this, m_iSeconds, true);
}

void TrigActionDelay::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerLong(stream, m_iSeconds);
}

void TrigActionSetCallingRate::ParseParams(ParamCursor& cursor) { cursor.Expect("Every:").ReadInt(m_iFrames); }

void TrigActionSetCallingRate::Execute() {
  if (g_pScenarioTriggers != nullptr) g_pScenarioTriggers->SetCallingRate(m_iFrames);
}

void TrigActionSetCallingRate::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerLong(stream, m_iFrames);
}
