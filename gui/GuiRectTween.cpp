#include "gui/GuiRectTween.h"

#include <utility>

#include "gui/GuiObject.h"
#include "platform/win32/Win32Time.h"

CGuiRectTween::~CGuiRectTween() { GuiRemoveAnimator(this); }

void CGuiRectTween::Setup(CGuiObject* target, const SRect& to, DWORD duration, DWORD delay) {
  Stop();
  m_pTarget = target;
  if (target != nullptr) m_From = target->GetObjectRect();
  m_To = to;
  m_dwDuration = duration;
  m_dwDelay = delay;
  m_bRan = false;
}

void CGuiRectTween::Start() {
  if (m_pTarget == nullptr) return;
  if (m_bRan && m_bPingPong) std::swap(m_From, m_To);
  m_bRan = false;
  m_dwStart = GetTickCount();
  if (!m_bRunning) m_bRunning = GuiAppendAnimator(this);
  Apply(0.0f);
}

void CGuiRectTween::Stop() {
  GuiRemoveAnimator(this);
  m_bRunning = false;
}

void CGuiRectTween::Apply(float t) {
  if (m_pTarget == nullptr) return;
  auto mix = [t](INT a, INT b) {
    return static_cast<INT>(static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * t);
  };
  m_pTarget->SetObjectRect(mix(m_From.left, m_To.left), mix(m_From.top, m_To.top), mix(m_From.right, m_To.right),
                           mix(m_From.bottom, m_To.bottom));
}

void CGuiRectTween::Update(DWORD now) {
  if (!m_bRunning || m_pTarget == nullptr) return;
  const DWORD elapsed = now - m_dwStart;
  if (elapsed < m_dwDelay) return;
  const DWORD into = elapsed - m_dwDelay;
  if (into < m_dwDuration) {
    Apply(static_cast<float>(into) / static_cast<float>(m_dwDuration));
    return;
  }
  Apply(1.0f);
  m_bRan = true;
  if (m_bRepeat) {
    // Starts over from the end just reached.
    if (m_bPingPong) std::swap(m_From, m_To);
    m_bRan = false;
    m_dwStart = now;
    return;
  }
  Stop();
}
