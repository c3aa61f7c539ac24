/*
 * Turns stages and steps into one whole percentage for the dialog: Open resets the counters,
 * BeginStage moves the finished stage's span into the base, and Step scales a step number into the
 * current span.
 */
#include "editor/data/ProgressMeter.h"

#include <algorithm>

#include "core/controlkit/ControlKit.h"

void CProgressMeter::Open(HWND owner, const char* pszTitle) {
  m_iBase = 0;
  m_iSteps = 0;
  m_iSpan = 0;
  // -1 lies outside 0 to 100, so the first Show gets through even at 0.
  m_iLastShown = -1;
  m_iStepCount = 0;
  m_bActive = WXCreateDialog(owner, pszTitle, 100, false, true);
}

void CProgressMeter::Show(int percent) {
  percent = std::clamp(percent, 0, 100);
  if (percent == m_iLastShown) return;
  m_iLastShown = percent;
  WXSetProgress(100, percent, 0);
}

void CProgressMeter::BeginStage(const char* pszText, int iSpan, int iSteps) {
  m_iBase += m_iSpan;
  if (m_bActive) {
    m_iBase = std::clamp(m_iBase, 0, 100);
    Show(m_iBase);
  }
  m_iSpan = std::max(iSpan, 0);
  m_iSteps = std::max(iSteps, 1);
  m_iStepCount = 0;
  if (m_bActive && pszText != nullptr) WXSetProgressText("%s", pszText);
}

// With base 30, span 30 and 200 steps, step 50 shows 50 * 30 / 200 + 30 = 37.
void CProgressMeter::Step(int n) {
  // Before the first stage there are no steps to divide by.
  const long long percent = static_cast<long long>(n) * m_iSpan / std::max(m_iSteps, 1) + m_iBase;
  if (m_bActive) Show(static_cast<int>(std::clamp<long long>(percent, 0, 100)));
}

void CProgressMeter::Close() {
  if (!m_bActive) return;
  WXCloseProgress();
  m_bActive = false;
}
