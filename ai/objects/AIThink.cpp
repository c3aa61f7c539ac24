/*
 * Paces, times and saves the AI modules. InitThink or the loading constructor prepares a module
 * and its timer; after that RunThink, gated by the timer, calls the virtual Think, which may shift
 * the next run through SetDelaySeconds, ResetTimer or RestartTimer. The active byte ties a module
 * to its player's node chain: Activate, Deactivate and the destructor consult it before they call
 * the player. Saving and loading share SerializeThink, so one field order serves both directions.
 */
#include "ai/objects/AIThink.h"

#include <cstdio>
#include <cstring>

#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "core/system/Measure.h"
#include "gamedata/entities/EntityType.h"

namespace {
const CVirtualClassCreator g_AIThinkCreator("CAIThink", &CAIThink::Create);
const CVirtualClassCreator g_AITacticsCreator("CAITactics", &CAITactics::Create);
}  // namespace

// ---- CAIThink

CAIThink::CAIThink(const CAIThink& other)
    : CAIP(other),
      m_dwReserved(other.m_dwReserved),
      m_dwCreateTime(other.m_dwCreateTime),
      m_dwThinkCount(other.m_dwThinkCount),
      m_wReserved(other.m_wReserved),
      m_bActive(0),
      m_Timer(other.m_Timer) {}

CAIThink::CAIThink(SAILoad, CXxxMemStream& stream) : CAIP(kAILoad, stream) {
  // Init must precede the read: it sets the clock and enable pointers, which the stream does not
  // carry, and zeroes the interval, last firing and delay that SerializeThink then fills.
  m_Timer.Init(m_pAIPlayer, 0);
  SerializeThink(stream);
}

CAIThink::~CAIThink() {
  if (m_bActive != 0 && m_pAIPlayer != nullptr) m_pAIPlayer->RemoveThinkNode(this);
}

void CAIThink::Init(CAIPlayer* player) { InitThink(player, 0); }

void CAIThink::SerializeState(CXxxMemStream& stream) { SerializeThink(stream); }

bool CAIThink::IsGoalType(const SEntityType* type) const {
  const SEntityType* goal = GetGoalType();
  return goal != nullptr && type != nullptr && goal->etiIndex.dwUniqueId == type->etiIndex.dwUniqueId;
}

int CAIThink::GetDebugText(char* buffer, int size) const {
  if (buffer == nullptr || size <= 0) return 0;
  const SEntityType* goal = GetGoalType();
  const char* name = goal != nullptr && goal->szName.GetText() != nullptr ? goal->szName.GetText() : "";
  const int length = goal != nullptr ? std::snprintf(buffer, static_cast<std::size_t>(size), "Goal: %s", name) : 0;
  if (goal == nullptr) buffer[0] = '\0';
  // snprintf returns the uncut length, so a 14-character text in a buffer of 8 is reported as the
  // 7 characters that fit.
  return length < 0 ? 0 : (length >= size ? size - 1 : length);
}

void CAIThink::InitThink(CAIPlayer* player, DWORD interval) {
  Attach(player, false);
  m_bActive = 0;
  m_dwReserved = 0;
  m_dwThinkCount = 0;
  m_dwCreateTime = player->GetClock();
  m_Timer.Init(player, interval);
}

void CAIThink::RunThink() {
  if (!m_Timer.IsEnabled()) return;
  if (m_Timer.m_dwLast != 0 && m_Timer.GetNow() < m_Timer.m_dwLast + m_Timer.m_dwInterval + m_Timer.m_dwDelay)
    return;
  // Firing comes before Think because it clears the delay; a delay or restart requested inside
  // Think therefore still holds for the next run. A Think that throws has also used up its turn.
  m_Timer.Fire();
  CAIClassRegistration* registration = GetAIClassRegistration();
  CMeasure* parent = g_apAIMeasures[eAIMeasureThink];
  if (registration != nullptr && registration->GetMeasure() == nullptr && parent != nullptr)
    registration->SetMeasure(new CMeasure(registration->GetClassName(), parent, 0));
  CMeasure* measure = registration != nullptr ? registration->GetMeasure() : nullptr;
  ++m_dwThinkCount;
  AIStartMeasure(measure);
  try {
    Think();
  } catch (...) {
    ++g_dwAIExceptionCount;
    g_bAIStackLogging = 0;
    if (m_pAIPlayer != nullptr) m_pAIPlayer->m_bExceptionCountedByNode = true;
    if (g_dwAIExceptionCount < kAIExceptionLogLimit) AIStopMeasure(measure);
    throw;
  }
  AIStopMeasure(measure);
}

void CAIThink::SetDelaySeconds(DWORD s) {
  if (!m_Timer.IsEnabled()) return;
  const DWORD delay = s * 1000u;
  // The delay only grows here: with 3000 pending, a request for 2 seconds changes nothing.
  if (delay > m_Timer.m_dwDelay) m_Timer.m_dwDelay = delay;
}

void CAIThink::ResetTimer() {
  if (!m_Timer.IsEnabled()) return;
  m_Timer.m_dwDelay = 0;
  m_Timer.m_dwLast = 0;
}

void CAIThink::RestartTimer(DWORD ms) {
  if (!m_Timer.IsEnabled()) return;
  m_Timer.m_dwDelay = 0;
  // Back-dates the last firing so that the due sum lands on now + ms: at clock 5000 with interval
  // 1000 and ms 200, last becomes 4200 and the timer is due at 5200.
  m_Timer.m_dwLast = m_Timer.GetNow() - m_Timer.m_dwInterval + ms;
}

void CAIThink::SerializeThink(CXxxMemStream& stream) {
  SerializeHandle(stream);
  SerializeValue(stream, m_dwCreateTime);
  SerializeValue(stream, m_dwThinkCount);
  SerializeValue(stream, m_dwReserved);
  SerializeValue(stream, m_wReserved);
  SerializeValue(stream, m_bActive);
  if (!stream.IsSaving() && m_bActive > 1) throw CXxxException(XXX_E_BADFORMAT);
  m_Timer.Serialize(stream);
}

_VirtualStruct* CAIThink::Create(CXxxMemStream& stream) {
  return AINew<CAIThink>(AIRequireStreamPlayer(stream), kAILoad, stream);
}

// ---- CAITactics

void CAITactics::Init(CAIPlayer* player) { InitThink(player, kDefaultInterval); }

void CAITactics::Deactivate() {
  if (m_bActive == 0 || m_pAIPlayer == nullptr) return;
  m_pAIPlayer->RemoveThinkNode(this);
}

void CAITactics::Activate() {
  if (m_bActive != 0 || m_pAIPlayer == nullptr) return;
  m_pAIPlayer->AddThinkNode(this);
}

void CAITactics::SerializeState(CXxxMemStream& stream) {
  // The qualified call names this class's own type, so a derived class with a different class type
  // skips the kind byte. Create consumes that byte before the loading constructor, which goes
  // straight to SerializeThink and does not expect it.
  if (stream.IsSaving() && GetClassType() == CAITactics::GetClassType()) {
    BYTE kind = GetSaveKind();
    SerializeValue(stream, kind);
  }
  CAIThink::SerializeState(stream);
}

_VirtualStruct* CAITactics::Create(CXxxMemStream& stream) {
  BYTE kind = 0;
  SerializeValue(stream, kind);
  if (kind == kAITacticsKindPlain) return AINew<CAITactics>(AIRequireStreamPlayer(stream), kAILoad, stream);
  return AICreateTacticsOfKind(kind, stream);
}
