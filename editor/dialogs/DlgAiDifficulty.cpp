/*
 * Edits three bytes of a player slot's aucAIParams through a track bar and two check boxes. The
 * constructor and OnInitDialog load the bytes, ShowMicro repeats the slider position as text, and
 * OnOK writes all three back through the reference, so the settings must outlive the dialog.
 */
#include "editor/dialogs/DlgAiDifficulty.h"

#include <cstdio>

#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Windows.h"

CDlgAiDifficulty::CDlgAiDifficulty(SPlayerSetup& settings, CWnd* parent)
    : CDialog(kAiDifficultyTemplate, parent),
      m_Settings(settings),
      m_iAdvancedStrategy(settings.aucAIParams[1] != 0 ? 1 : 0),
      m_iHideTactics(settings.aucAIParams[2] != 0 ? 1 : 0) {}

void CDlgAiDifficulty::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, kAiMicroTrackBar, m_Micro);
  DDX_Control(dx, kAiTacticsCombo, m_Tactics);
  DDX_Check(dx, kAiAdvancedStrategyBox, m_iAdvancedStrategy);
  DDX_Check(dx, kAiHideTacticsBox, m_iHideTactics);
}

BOOL CDlgAiDifficulty::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches m_Micro and m_Tactics; they cannot be used
  // before it.
  CDialog::OnInitDialog();
  for (const char* tactic : kAiTactics) m_Tactics.AddString(tactic);
  m_Tactics.SetCurSel(0);
  m_Tactics.EnableWindow(FALSE);
  m_Micro.SetRange(0, 100);
  m_Micro.SetTicFreq(10);
  // The track bar limits the position to its range, so a stored 150 shows as 100 and OK then
  // writes 100.
  m_Micro.SetPos(m_Settings.aucAIParams[0]);
  ShowMicro();
  return TRUE;
}

void CDlgAiDifficulty::ShowMicro() {
  char text[16];
  std::snprintf(text, sizeof text, "%d%%", m_Micro.GetPos());
  SetDlgItemTextA(m_hWnd, kAiMicroText, text);
}

BOOL CDlgAiDifficulty::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // A window's own scroll bar sends a null lParam, which would equal the handle of a slider not
  // yet attached.
  if (message == WM_HSCROLL && m_Micro.m_hWnd != nullptr && reinterpret_cast<HWND>(lParam) == m_Micro.m_hWnd)
    ShowMicro();
  return CDialog::OnWndMsg(message, wParam, lParam, result);
}

void CDlgAiDifficulty::OnOK() {
  if (!UpdateData(TRUE)) return;
  const int micro = m_Micro.GetPos();
  m_Settings.aucAIParams[0] = static_cast<BYTE>(micro < 0 ? 0 : micro > 100 ? 100 : micro);
  m_Settings.aucAIParams[1] = m_iAdvancedStrategy != 0 ? 1 : 0;
  m_Settings.aucAIParams[2] = m_iHideTactics != 0 ? 1 : 0;
  CDialog::OnOK();
}
