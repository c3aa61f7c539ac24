// The staged progress meter of scenario loading and saving: stages with a
// span in percent and a number of steps, shown on the control kit's
// progress dialog (headless, the dialog record takes the bar and text).
#pragma once

#include "editor/data/ScenarioResources.h"
#include "platform/win32/Win32Types.h"
#include "world/scenario/Scenario.h"

class CProgressMeter : public IEditorProgressMeter, public CScenarioProgress::IListener {
 public:
  // Opens the dialog with the caption, owned by the window (disabled while
  // the dialog is open), its close button disabled.
  void Open(HWND owner, const char* pszTitle);
  // Adds the previous stage's span to the base and shows it; the new span
  // (negative: 0) and steps (below 1: 1) and the stage's text.
  void BeginStage(const char* pszText, int iSpan, int iSteps) override;
  // n x span / steps + base, clamped to 0..100, shown when it changed.
  void Step(int n);
  // The next step of the stage (the resource loader's steps).
  void Step() override { Step(++m_iStepCount); }
  void Close();

  // The scenario's save stages and steps.
  void OnPhase(const char* pszText, int iShare, int iSteps) override { BeginStage(pszText, iShare, iSteps); }
  void OnStep(int iStep) override { Step(iStep); }

  bool IsActive() const { return m_bActive; }
  int GetBase() const { return m_iBase; }
  int GetLastShown() const { return m_iLastShown; }

 private:
  void Show(int percent);

  bool m_bActive = false;
  int m_iBase = 0;
  int m_iSteps = 1;
  int m_iSpan = 0;
  int m_iLastShown = -1;
  int m_iStepCount = 0;
};
