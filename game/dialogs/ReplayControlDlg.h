// The HUD window of a replay being watched (and, with most controls off,
// of an observer of a running network game): how far the replay has run,
// play and pause, seven playback speeds, the fog of war for an observer
// and the show-player dialog. At the replay's end it offers a restart or
// quitting.
#pragma once

#include <string>

#include "game/dialogs/GameMessageBox.h"
#include "gui/GuiWindow.h"
#include "gui/controls/GuiButton.h"

class CGuiLabel;
class CGuiProgressBar;
class CIconButton;
class CReplayShowPlayerDlg;

inline constexpr char REPLAYCONTROL_NAME[] = "ReplayControlDlg";
inline constexpr char REPLAYCONTROL_LAYOUT[] = "Gui\\GameUi\\ReplayControlDlg.xml";
inline constexpr char REPLAYCONTROL_FINISHED_BOX[] = "ReplayFinishedBox";
// The pause reason of the replay's own pause.
inline constexpr BYTE kReplayPauseReason = 1;

struct SReplaySpeedStep {
  const char* label;
  DWORD speed;
};
inline constexpr int kReplaySpeedSteps = 7;
inline constexpr SReplaySpeedStep kReplaySpeedTable[kReplaySpeedSteps] = {
    {"1/4", 8}, {"1/2", 15}, {"1x", 30}, {"2x", 60}, {"4x", 120}, {"6x", 180}, {"8x", 240}};
inline constexpr int kReplayNormalStep = 2;

// The step a game speed shows: between two table speeds the nearer one
// (the upper from the middle on); below and above the table its ends.
int ReplaySpeedStepOf(LONG speed);

class CReplayControlDlg : public CGuiWindow {
 public:
  CReplayControlDlg();
  ~CReplayControlDlg() override;

  // Disables the playback controls and shows the observer's buttons.
  void SetObserverMode();
  // The per-frame refresh, then the drawing.
  INT Draw() override;
  void Refresh();

  INT OnPlayClicked(CGuiButton* button);
  INT OnPauseClicked(CGuiButton* button);
  INT OnFasterClicked(CGuiButton* button);
  INT OnSlowerClicked(CGuiButton* button);
  INT OnFogOfWarClicked(CGuiButton* button);
  INT OnShowPlayerClicked(CGuiButton* button);
  INT OnAutoCamClicked(CGuiButton* button);
  INT OnFinishedAnswer(CGameMessageBox* box, INT index);

  int GetSpeedStep() const { return m_iSpeedStep; }
  std::string GetSpeedText() const;
  CIconButton* GetPlayButton() const { return m_pPlayBtn; }
  CIconButton* GetPauseButton() const { return m_pPauseBtn; }
  CIconButton* GetFasterButton() const { return m_pFasterBtn; }
  CIconButton* GetSlowerButton() const { return m_pSlowerBtn; }
  CIconButton* GetFogOfWarButton() const { return m_pFogOfWarBtn; }
  CIconButton* GetShowPlayerButton() const { return m_pShowPlayerBtn; }
  CIconButton* GetAutoCamButton() const { return m_pAutoCamBtn; }
  CGuiProgressBar* GetProgress() const { return m_pProgress; }
  CReplayShowPlayerDlg* GetShowPlayerDialog() const { return m_pShowPlayerDlg; }
  CGameMessageBox* GetFinishedBox() const { return m_pFinishedBox; }
  bool WasFinishedShown() const { return m_bFinishedShown; }

 private:
  void SetStep(int step);
  void DropFinishedBox();

  CIconButton* m_pSlowerBtn = nullptr;
  CIconButton* m_pFasterBtn = nullptr;
  CIconButton* m_pPlayBtn = nullptr;
  CIconButton* m_pPauseBtn = nullptr;
  CIconButton* m_pFogOfWarBtn = nullptr;
  CIconButton* m_pShowPlayerBtn = nullptr;
  CIconButton* m_pAutoCamBtn = nullptr;
  CGuiProgressBar* m_pProgress = nullptr;
  CGuiLabel* m_pSpeedLbl = nullptr;
  LONG m_iShownSpeed = 0;
  int m_iSpeedStep = kReplayNormalStep;
  CReplayShowPlayerDlg* m_pShowPlayerDlg = nullptr;
  CGameMessageBox* m_pFinishedBox = nullptr;
  // The box answered: it goes at the next refresh (not inside its own
  // event).
  bool m_bFinishedAnswered = false;
  bool m_bFinishedShown = false;
  CGuiButtonEventSink m_PlaySink;
  CGuiButtonEventSink m_PauseSink;
  CGuiButtonEventSink m_FasterSink;
  CGuiButtonEventSink m_SlowerSink;
  CGuiButtonEventSink m_FogSink;
  CGuiButtonEventSink m_ShowPlayerSink;
  CGuiButtonEventSink m_AutoCamSink;
  CGameMessageBoxEventSink m_FinishedSink;
};
