#include "gui/GuiAnimators.h"

#include <utility>

#include "platform/win32/Win32Time.h"

namespace {

CGuiAnimator* g_Animators[GUI_MAX_ANIMATORS];
int g_nAnimators = 0;

int FindAnimator(const CGuiAnimator* animator) {
  for (int i = 0; i < g_nAnimators; ++i) {
    if (g_Animators[i] == animator) return i;
  }
  return -1;
}

// The share of the way after elapsed of duration milliseconds, truncated
// toward zero as the values are whole numbers.
int Step(float delta, DWORD elapsed, DWORD duration) {
  return static_cast<int>(delta * static_cast<float>(elapsed) / static_cast<float>(duration));
}

// One update of a running animation between from and to (whole numbers of
// the value's width, wrapping as it does): nothing before the delay, the
// truncated share of the way within the duration, then the end value; at
// the end a loop with ping-pong swaps the ends and restarts now, a loop
// alone writes the set-up value again and restarts now. Answers true when
// the animation has ended (no loop).
template <typename Value, typename Write>
bool UpdateAnimation(DWORD now, DWORD& start, DWORD delay, DWORD duration, Value& from, Value& to, float& delta,
                     bool loop, bool pingPong, Write write) {
  if (now - start < delay) return false;
  const DWORD elapsed = now - start - delay;
  if (elapsed <= duration && duration != 0) {
    write(static_cast<Value>(from + static_cast<Value>(Step(delta, elapsed, duration))));
    return false;
  }
  write(to);
  if (!loop) return true;
  if (pingPong) {
    std::swap(from, to);
    delta = -delta;
  } else {
    write(from);
  }
  start = now;
  return false;
}

}  // namespace

bool GuiAppendAnimator(CGuiAnimator* animator) {
  if (animator == nullptr) return false;
  if (FindAnimator(animator) >= 0) return true;
  if (g_nAnimators >= GUI_MAX_ANIMATORS) return false;
  g_Animators[g_nAnimators++] = animator;
  return true;
}

void GuiRemoveAnimator(CGuiAnimator* animator) {
  const int index = FindAnimator(animator);
  if (index < 0) return;
  g_Animators[index] = g_Animators[--g_nAnimators];
  g_Animators[g_nAnimators] = nullptr;
}

void GuiUpdateAnimators(DWORD now) {
  // From the last entry down: a removal moves the last entry, which has
  // had its update already, into the freed place.
  for (int i = g_nAnimators - 1; i >= 0; --i) {
    if (i >= g_nAnimators) continue;
    g_Animators[i]->Update(now);
  }
}

int GuiGetAnimatorCount() { return g_nAnimators; }

CGuiAnimator* GuiGetAnimator(int index) {
  return index >= 0 && index < g_nAnimators ? g_Animators[index] : nullptr;
}

// ---- CGuiByteAnimator --------------------------------------------------------

CGuiByteAnimator::~CGuiByteAnimator() { GuiRemoveAnimator(this); }

void CGuiByteAnimator::Setup(BYTE* target, BYTE to, DWORD duration, DWORD delay) {
  m_byFrom = target != nullptr ? *target : 0;
  m_byTo = to;
  m_pTarget = target;
  m_dwDuration = duration;
  m_dwDelay = delay;
  m_bDone = false;
  m_bLoop = false;
  m_bPingPong = false;
  m_fDelta = static_cast<float>(m_byTo) - static_cast<float>(m_byFrom);
}

void CGuiByteAnimator::Activate() {
  if (m_pTarget == nullptr) return;
  m_fDelta = static_cast<float>(m_byTo) - static_cast<float>(m_byFrom);
  m_dwStart = GetTickCount();
  m_bDone = false;
  GuiAppendAnimator(this);
  m_bActive = true;
}

void CGuiByteAnimator::Update(DWORD now) {
  if (!m_bActive || m_pTarget == nullptr) return;
  BYTE* target = m_pTarget;
  if (UpdateAnimation(now, m_dwStart, m_dwDelay, m_dwDuration, m_byFrom, m_byTo, m_fDelta, m_bLoop, m_bPingPong,
                      [target](BYTE value) { *target = value; })) {
    m_bDone = true;
    GuiRemoveAnimator(this);
    m_bActive = false;
  }
}

void CGuiByteAnimator::Stop() {
  if (m_pTarget != nullptr) *m_pTarget = m_byTo;
  m_bDone = true;
  GuiRemoveAnimator(this);
  m_bActive = false;
}

// ---- CValueAnimator ----------------------------------------------------------

CValueAnimator::~CValueAnimator() { GuiRemoveAnimator(this); }

void CValueAnimator::Set(INT* target, DWORD end, DWORD duration, DWORD delay) {
  m_pTarget = target;
  m_dwEndValue = end;
  m_dwDuration = duration;
  m_dwDelay = delay;
  m_dwStartValue = target != nullptr ? static_cast<DWORD>(*target) : 0;
  m_bFinished = false;
  m_bLoop = false;
  m_bPingPong = false;
  m_fRange = static_cast<float>(m_dwEndValue) - static_cast<float>(m_dwStartValue);
}

void CValueAnimator::Start() {
  if (m_pTarget == nullptr) return;
  m_fRange = static_cast<float>(m_dwEndValue) - static_cast<float>(m_dwStartValue);
  m_dwStartTick = GetTickCount();
  m_bFinished = false;
  GuiAppendAnimator(this);
  m_bRunning = true;
}

void CValueAnimator::Update(DWORD now) {
  if (!m_bRunning || m_pTarget == nullptr) return;
  INT* target = m_pTarget;
  if (UpdateAnimation(now, m_dwStartTick, m_dwDelay, m_dwDuration, m_dwStartValue, m_dwEndValue, m_fRange, m_bLoop,
                      m_bPingPong, [target](DWORD value) { *target = static_cast<INT>(value); })) {
    m_bFinished = true;
    GuiRemoveAnimator(this);
    m_bRunning = false;
  }
}

void CValueAnimator::Finish() {
  if (m_pTarget != nullptr) *m_pTarget = static_cast<INT>(m_dwEndValue);
  m_bFinished = true;
  GuiRemoveAnimator(this);
  m_bRunning = false;
}

void CValueAnimator::Stop() {
  GuiRemoveAnimator(this);
  m_bRunning = false;
}

void CValueAnimator::Pause() {
  if (m_bFinished || !m_bRunning) return;
  m_bRunning = false;
  m_dwPauseTick = GetTickCount();
}

void CValueAnimator::Resume() {
  if (m_bFinished || m_bRunning) return;
  m_bRunning = true;
  m_dwStartTick += GetTickCount() - m_dwPauseTick;
}
