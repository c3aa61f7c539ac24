/*
 * Carries out the trigger lines that act on the game as a whole. ParseParams fills a line's fields
 * from the cursor, SerializeFields passes them through a stream, and Execute or Evaluate hands
 * them to shared functions, so the rules themselves are not worked out here. The skirmish rules
 * take two steps: an action adds a watch trigger to the running set, and the matching value runs
 * the rule when that trigger evaluates it. Lines that need the scenario triggers or a hook do
 * nothing while it is null.
 */
#include "triggers/TriggerGameFlow.h"

#include "gameserver/rules/CaptureTheFlag.h"
#include "triggers/ScenarioTrigger.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerGameResults.h"
#include "triggers/TriggerPlayers.h"
#include "triggers/TriggerPresentation.h"
#include "triggers/elements/ParamCursor.h"

namespace {

// Null without scenario triggers as well as without a running set, so callers test the one result
// instead of both steps.
ScenarioTriggerSet* FlowRunningSet() {
  return g_pScenarioTriggers != nullptr ? g_pScenarioTriggers->GetRunning() : nullptr;
}

}  // namespace

void TrigActionSaveCampaignData::Execute() {
  if (g_pScenarioTriggers != nullptr) g_pScenarioTriggers->SaveCampaignData();
}

void TrigActionLoadCampaignData::Execute() {
  if (g_pScenarioTriggers != nullptr) g_pScenarioTriggers->LoadCampaignData();
}

template <LONG Id>
void TriggerOneValueAction<Id>::ParseParams(ParamCursor& cursor) {
  cursor.ReadInt(m_iValue);
}
template <LONG Id>
void TriggerOneValueAction<Id>::SerializeFields(CXxxMemStream& stream) {
  // The base line's fields go first. The order of these calls is the layout of the stream, so
  // changing it makes stored data land in the wrong fields.
  ActionLine::SerializeFields(stream);
  SerializeTriggerLong(stream, m_iValue);
}
// The template's bodies are in this file, so an Id used in the header needs its instantiation
// here; a new one-value action without one fails to link.
template class TriggerOneValueAction<36>;
template class TriggerOneValueAction<37>;
template class TriggerOneValueAction<44>;

void TrigActionHighResolutionPathFinder::Execute() { TriggerSetHighResolutionPathFinder(m_iValue != 0); }

void TrigActionSetMaxNumSelectedUnit::Execute() { TriggerSetMaxSelectedUnits(m_iValue); }

void TrigActionStartCTFRule::ParseParams(ParamCursor& cursor) {
  // The indexes follow the argument order of StartCaptureTheFlagRule, not just the text:
  // "PrepareTime: 30 sec" puts 30 into v[4], and Execute passes it on unconverted as the fifth
  // argument.
  LONG* v = m_aiValues;
  cursor.Expect("CaptureScore:").ReadInt(v[0]).Expect("RecaptureScore:").ReadInt(v[1]);
  cursor.Expect("HomeRunScore:").ReadInt(v[2]).Expect("WinScore:").ReadInt(v[3]);
  cursor.Expect("PrepareTime:").ReadInt(v[4]).Expect("sec").Expect("GameTime:").ReadInt(v[5]).Expect("sec");
  cursor.Expect("MaxIdleDrop:").ReadInt(v[6]).Expect("sec").Expect("FlagTouchRadius:").ReadInt(v[7]);
}
void TrigActionStartCTFRule::Execute() {
  const LONG* v = m_aiValues;
  StartCaptureTheFlagRule(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
}
void TrigActionStartCTFRule::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  for (LONG& value : m_aiValues) SerializeTriggerLong(stream, value);
}

void TrigActionScenarioResult::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Player").ReadInt(m_iPlayer).ReadInt(m_iResult);
  cursor.Expect("NoEndScenarioWindow:").ReadInt(m_iNoWindow).Expect("NoEndScenarioStats:").ReadInt(m_iNoStatistics);
}
void TrigActionScenarioResult::Execute() {
  // Any nonzero number switches an option on. The last argument makes the call do nothing while
  // the game is cinematic.
  SetPlayerGameResult(m_iPlayer, m_iResult, m_iNoWindow != 0, m_iNoStatistics != 0, true);
}
void TrigActionScenarioResult::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  // The list holds addresses and not copies, so a stream that is being read can fill the members
  // themselves.
  for (LONG* field : {&m_iPlayer, &m_iResult, &m_iNoWindow, &m_iNoStatistics}) SerializeTriggerLong(stream, *field);
}

void TrigActionEndScenario::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Player").ReadInt(m_iPlayer).ReadInt(m_iKind);
}
void TrigActionEndScenario::Execute() { EndScenarioForPlayer(m_iPlayer, m_iKind); }
void TrigActionEndScenario::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerLong(stream, m_iPlayer);
  SerializeTriggerLong(stream, m_iKind);
}

void TrigActionSetNextScenarioMap::ParseParams(ParamCursor& cursor) { cursor.ReadQuoted(m_szMap, sizeof m_szMap); }
void TrigActionSetNextScenarioMap::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerChars(stream, m_szMap, sizeof m_szMap);
}

void TrigActionFreezeGame::Execute() {
  if (g_TriggerGameHooks.pfnFreeze != nullptr) g_TriggerGameHooks.pfnFreeze(m_iValue != 0);
}

void TrigActionMeleeEndGame::Execute() {
  if (ScenarioTriggerSet* running = FlowRunningSet()) running->AddEndGameTrigger(g_pCurrentTrigger);
}

void TrigActionMeleeResources::Execute() {
  SetTriggerPlayerResources(kTriggerPlayerPlaying, kMeleeStartGold, kMeleeStartWood, kMeleeStartGems);
}

void TrigActionAntiHideTheFarm::Execute() {
  if (ScenarioTriggerSet* running = FlowRunningSet()) running->AddAntiHideTheFarmTrigger(g_pCurrentTrigger);
  // This does not depend on a running set. State 0 means that no countdown runs, so a team already
  // revealed (state 2) can be counted down again.
  if (g_pScenarioTriggers != nullptr)
    for (BYTE& state : g_pScenarioTriggers->m_aTeamCountdown) state = 0;
}

void TrigActionEntitiesActionOnMap::ParseParams(ParamCursor& cursor) { cursor.ReadInt(m_iMap).ReadInt(m_iRemove); }
void TrigActionEntitiesActionOnMap::Execute() { SetEntitiesActionOnMap(m_iMap, m_iRemove != 0); }
void TrigActionEntitiesActionOnMap::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerLong(stream, m_iMap);
  SerializeTriggerLong(stream, m_iRemove);
}

float TrigValueEndGame::Evaluate() {
  // Evaluating has effects: the check may put a player out or end the game. The answer is kept so
  // that GetSavedValue can give it without a second run.
  m_fLast = MeleeEndGameCheck() ? 1.0f : 0.0f;
  return m_fLast;
}

void TrigValueDetectedDifficulty::ParseParams(ParamCursor& cursor) {
  cursor.Expect("setting").Expect("is").ReadInt(m_iDifficulty);
}
void TrigValueDetectedDifficulty::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  SerializeTriggerLong(stream, m_iDifficulty);
}
// Without a difficulty hook the game counts as difficulty 0, so only "setting is 0" holds then.
float TrigValueDetectedDifficulty::Evaluate() { return TriggerGameDifficulty() == m_iDifficulty ? 1.0f : 0.0f; }

float TrigValueAntiHideTheFarmCond::Evaluate() {
  // The line is evaluated for the rule's effects alone; its answer is dropped, so the condition
  // never counts as met.
  AntiHideTheFarmCheck();
  return 0.0f;
}
