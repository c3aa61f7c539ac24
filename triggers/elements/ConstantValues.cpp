/*
 * Supplies the trigger clocks and the bodies of the plain number, random, delay and timer values.
 * An element takes its parameters from the line's text, then answers Evaluate or accepts Assign.
 * Assignments that change game state ask TriggerWriteAllowed first, so restoring a saved value
 * does not repeat them. GameTime and CountdownTimer share the trigger clock, so setting the one
 * also shifts the seconds left on the other.
 */
#include "triggers/elements/ConstantValues.h"

#include "core/system/FloatRounding.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/elements/ParamCursor.h"
#include "world/math/Vectors.h"

PFN_TRIGGERDELAYSPLIT g_pfnTriggerDelaySplit = nullptr;

DWORD GetTriggerTimeMs() { return g_pScenarioTriggers != nullptr ? g_pScenarioTriggers->m_dwTriggerTime : 0; }

DWORD GetTriggerGameTimeMs() {
  return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iGameTime) : 0;
}

DWORD GetTriggerTotalTimeMs() {
  return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iTotalGameTime) : 0;
}

float TriggerMsToSeconds(DWORD ms) { return static_cast<float>(ms) * 0.001f; }

bool TriggerWriteAllowed() {
  // TrigValueGameTime::Assign relies on the null test here: it writes through g_pScenarioTriggers
  // without testing it again.
  return GetTriggerGameTimeMs() != 0 && g_pScenarioTriggers != nullptr && g_pScenarioTriggers->m_bLoading == 0 &&
         !IsRestoringTriggerValue();
}

void TrigValueNumber::ParseParams(ParamCursor& cursor) { cursor.ReadFloat(m_fValue); }

void TrigValueNumber::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  SerializeTriggerFloat(stream, m_fValue);
}

void TrigValueRndNumber::ParseParams(ParamCursor& cursor) {
  cursor.Expect("min:").ReadInt(m_iMin).Expect("max:").ReadInt(m_iMax);
}

void TrigValueRndNumber::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  SerializeTriggerLong(stream, m_iMin);
  SerializeTriggerLong(stream, m_iMax);
  SerializeTriggerLong(stream, m_iLast);
}

float TrigValueRndNumber::Evaluate() {
  float fraction = 0.0f;
  // Without a generator the fraction stays 0 and the draw gives the minimum.
  if (g_pSyncRand != nullptr) fraction = static_cast<float>(g_pSyncRand->Next()) * g_pSyncRand->GetScale();
  const float low = static_cast<float>(static_cast<DWORD>(m_iMin));
  const float high = static_cast<float>(static_cast<DWORD>(m_iMax));
  // The added 1 gives the maximum a full share: for 1 to 6 a fraction of 0.5 gives 1 + 6 * 0.5 =
  // 4, and 0.9 gives 6.4, cut to 6.
  const float drawn = low + (high + 1.0f - low) * fraction;
  // Kept so that GetSavedValue can answer without another draw.
  m_iLast = XxxCheckedFloatToInt(drawn, EXxxFloatConversion::kTruncate);
  return static_cast<float>(m_iLast);
}

void TrigValueCheck::ParseParams(ParamCursor& cursor) { cursor.ReadFloat(m_fValue); }

void TrigValueCheck::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  SerializeTriggerFloat(stream, m_fValue);
}

void TrigValueDelayms::Assign(float x) {
  // The negated comparison also turns NaN away, which x <= 0 would let through.
  if (!TriggerWriteAllowed() || !(x > 0.0f)) return;
  const LONG ms = XxxCheckedFloatToInt(x, EXxxFloatConversion::kTruncate);
  // An x of 0.5 passes the test above but is cut to 0 here, so it splits nothing.
  if (ms <= 0 || g_pfnTriggerDelaySplit == nullptr) return;
  g_pfnTriggerDelaySplit(g_pExecutingTriggerAction, ms, false);
}

void TrigValueGameTime::Assign(float x) {
  if (!TriggerWriteAllowed()) return;
  const LONG ms = XxxCheckedFloatToInt(x * 1000.0f, EXxxFloatConversion::kTruncate);
  g_pScenarioTriggers->m_dwTriggerTime = static_cast<DWORD>(ms);
}

float TrigValueGameTime::Evaluate() {
  return static_cast<float>(XxxFloatToIntDown(TriggerMsToSeconds(GetTriggerTimeMs())));
}

float TrigValueGameTimeExact::Evaluate() { return TriggerMsToSeconds(GetTriggerGameTimeMs()); }

float TrigValueRealTimeExact::Evaluate() { return TriggerMsToSeconds(GetTriggerTotalTimeMs()); }

void TrigValueCountdownTimer::BindStorage() {
  const BYTE slot = g_ucLocalPlayerSlot;
  m_pStorage = slot < kTriggerCountdownSlots ? &g_fTriggerCountdown[slot] : &st_fScratch;
}

void TrigValueCountdownTimer::Assign(float x) {
  if (!TriggerWriteAllowed()) return;
  // The storage holds the end time, not the time left: 10 assigned at 30 s of trigger time stores
  // 40, which Compute reads as 4 at 35.5 s.
  if (m_pStorage == nullptr) BindStorage();
  *m_pStorage = x + TriggerMsToSeconds(GetTriggerTimeMs());
}

float TrigValueCountdownTimer::Compute(float deadline) {
  if (!(deadline > 0.0f)) return 0.0f;
  return static_cast<float>(XxxFloatToIntDown(deadline - TriggerMsToSeconds(GetTriggerTimeMs())));
}
