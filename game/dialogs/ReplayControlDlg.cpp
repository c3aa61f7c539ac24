#include "game/dialogs/ReplayControlDlg.h"

#include <cstring>

#include "core/system/FloatRounding.h"
#include "files/Console.h"
#include "game/dialogs/DialogSession.h"
#include "game/dialogs/ReplayShowPlayerDlg.h"
#include "game/interface/UiGlobals.h"
#include "game/interface/UiMessages.h"
#include "game/panels/IconButton.h"
#include "game/panels/PanelHud.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiProgressBar.h"

namespace {

// The observer's state flags: observer and existing.
constexpr DWORD kReplayObserverFlags = 0x100 | 0x4;
// The game control's pause flags.
constexpr DWORD kReplayPauseFlags = 0x400 | 0x800;
constexpr int kReplayModeReplay = kDialogModeReplay;
constexpr int kReplayModeOther = 3;
// The texts of the finished box.
constexpr int kReplayTextQuit = 148;
constexpr int kReplayTextRestart = 151;
constexpr int kReplayTextFinished = 249;
// The confirmations the box opens.
constexpr int kReplayConfirmQuit = 0;
constexpr int kReplayConfirmRestart = 3;

bool ReplayLocalIsObserver() {
  const CPlayer* local = CPlayer::Get(CPlayer::GetLocalPlayerId());
  return local != nullptr && (local->Flags() & kReplayObserverFlags) == kReplayObserverFlags;
}

CIconButton* ReplayButton(CGuiObject* parent, const char* name, const SRect& rect) {
  auto* button = new CIconButton(name, rect);
  parent->AddChild(button);
  return button;
}

}  // namespace

int ReplaySpeedStepOf(LONG speed) {
  if (speed < static_cast<LONG>(kReplaySpeedTable[0].speed)) return 0;
  for (int i = 0; i + 1 < kReplaySpeedSteps; ++i) {
    const LONG d = static_cast<LONG>(kReplaySpeedTable[i].speed);
    const LONG e = static_cast<LONG>(kReplaySpeedTable[i + 1].speed);
    if (d <= speed && speed <= e) return speed < d + (e - d) / 2 ? i : i + 1;
  }
  return kReplaySpeedSteps - 1;
}

CReplayControlDlg::CReplayControlDlg()
    : CGuiWindow(REPLAYCONTROL_NAME, static_cast<INT>(std::strlen(REPLAYCONTROL_NAME)), SRect{0, 0, 0, 0}),
      m_PlaySink(this, &CReplayControlDlg::OnPlayClicked),
      m_PauseSink(this, &CReplayControlDlg::OnPauseClicked),
      m_FasterSink(this, &CReplayControlDlg::OnFasterClicked),
      m_SlowerSink(this, &CReplayControlDlg::OnSlowerClicked),
      m_FogSink(this, &CReplayControlDlg::OnFogOfWarClicked),
      m_ShowPlayerSink(this, &CReplayControlDlg::OnShowPlayerClicked),
      m_AutoCamSink(this, &CReplayControlDlg::OnAutoCamClicked),
      m_FinishedSink(this, &CReplayControlDlg::OnFinishedAnswer) {
  SetPropertyByName("TitleBarHeight", static_cast<BYTE>(0));
  m_CloseButton.SetVisible(false);
  m_pProgress = new CGuiProgressBar("ReplayProgress", SRect{0, 0, 100, 12}, 100);
  AddChild(m_pProgress);
  m_pSpeedLbl = new CGuiLabel("ReplaySpeedLbl", SRect{0, 0, 40, 20});
  AddChild(m_pSpeedLbl);
  const SRect square{0, 0, 32, 32};
  m_pPlayBtn = ReplayButton(this, "PlayBtn", square);
  m_pPauseBtn = ReplayButton(this, "PauseBtn", square);
  m_pFasterBtn = ReplayButton(this, "FasterBtn", square);
  m_pSlowerBtn = ReplayButton(this, "SlowerBtn", square);
  m_pFogOfWarBtn = ReplayButton(this, "FogofWarBtn", square);
  m_pShowPlayerBtn = ReplayButton(this, "ShowPlayerBtn", square);
  m_pAutoCamBtn = ReplayButton(this, "AutoCamBtn", SRect{197, 4, 246, 53});
  m_pAutoCamBtn->SetPropertyByName("Text", "Cam");
  m_pAutoCamBtn->SetPropertyByName("ToggleButton", true);
  m_pAutoCamBtn->SetBackground(nullptr);
  m_pAutoCamBtn->SetTextureFrame(nullptr);
  m_pPlayBtn->m_Clicked.Add(&m_PlaySink);
  m_pPauseBtn->m_Clicked.Add(&m_PauseSink);
  m_pFasterBtn->m_Clicked.Add(&m_FasterSink);
  m_pSlowerBtn->m_Clicked.Add(&m_SlowerSink);
  m_pFogOfWarBtn->m_Clicked.Add(&m_FogSink);
  m_pShowPlayerBtn->m_Clicked.Add(&m_ShowPlayerSink);
  m_pAutoCamBtn->m_Clicked.Add(&m_AutoCamSink);
  LoadLayout(REPLAYCONTROL_LAYOUT);
  m_pSpeedLbl->SetPropertyByName("Text", kReplaySpeedTable[kReplayNormalStep].label);
  m_pProgress->SetTotal(g_GameControl.GetTotalNumGSFrames());
  if (ReplayLocalIsObserver() && DialogGameMode() != kReplayModeReplay) SetObserverMode();
}

CReplayControlDlg::~CReplayControlDlg() {
  m_pPlayBtn->m_Clicked.Remove(&m_PlaySink);
  m_pPauseBtn->m_Clicked.Remove(&m_PauseSink);
  m_pFasterBtn->m_Clicked.Remove(&m_FasterSink);
  m_pSlowerBtn->m_Clicked.Remove(&m_SlowerSink);
  m_pFogOfWarBtn->m_Clicked.Remove(&m_FogSink);
  m_pShowPlayerBtn->m_Clicked.Remove(&m_ShowPlayerSink);
  m_pAutoCamBtn->m_Clicked.Remove(&m_AutoCamSink);
  delete m_pShowPlayerDlg;
  m_pShowPlayerDlg = nullptr;
  DropFinishedBox();
}

void CReplayControlDlg::SetObserverMode() {
  for (CGuiObject* control : {static_cast<CGuiObject*>(m_pSlowerBtn), static_cast<CGuiObject*>(m_pFasterBtn),
                              static_cast<CGuiObject*>(m_pPlayBtn), static_cast<CGuiObject*>(m_pPauseBtn),
                              static_cast<CGuiObject*>(m_pProgress)}) {
    control->SetDisabled(true);
  }
  m_pFogOfWarBtn->SetVisible(true);
  m_pShowPlayerBtn->SetVisible(true);
}

INT CReplayControlDlg::Draw() {
  Refresh();
  return CGuiWindow::Draw();
}

std::string CReplayControlDlg::GetSpeedText() const {
  const char* text = m_pSpeedLbl->GetText().GetText();
  return text != nullptr ? text : "";
}

void CReplayControlDlg::SetStep(int step) {
  m_iSpeedStep = step;
  m_pSpeedLbl->SetPropertyByName("Text", kReplaySpeedTable[step].label);
}

void CReplayControlDlg::Refresh() {
  if (m_bFinishedAnswered) DropFinishedBox();
  m_pProgress->SetValue(panels::ServerFrame());
  // Typed at the console: a value past 32 bits, or NaN, reads as 0x80000000
  // (the slowest step).
  const LONG speed = XxxCheckedFloatToInt(panels::ConsoleValue("g_GameSpeed", 30.0f), EXxxFloatConversion::kTruncate);
  if (speed != m_iShownSpeed) {
    SetStep(ReplaySpeedStepOf(speed));
    m_iShownSpeed = speed;
  }
  const int mode = DialogGameMode();
  if (ReplayLocalIsObserver() && mode != kReplayModeReplay && mode != kReplayModeOther) {
    m_pPlayBtn->SetDisabled(true);
    m_pPauseBtn->SetDisabled(true);
  }
  const bool paused = (g_GameControl.GetFlags() & kReplayPauseFlags) != 0;
  m_pPlayBtn->SetVisible(paused);
  m_pPauseBtn->SetVisible(!paused);
  if (!m_bFinishedShown && DialogPeerState() == kDialogPeerFinished &&
      panels::ServerFrame() >= g_GameControl.GetTotalNumGSFrames()) {
    m_bFinishedShown = true;
    m_pFinishedBox = new CGameMessageBox(REPLAYCONTROL_FINISHED_BOX);
    const std::string quit = panels::UiText(kReplayTextQuit);
    if (g_GameControl.IsMultiplayer()) {
      m_pFinishedBox->SetMessage(panels::UiText(kReplayTextFinished).c_str(), quit.c_str(), nullptr, nullptr);
    } else {
      m_pFinishedBox->SetMessage(panels::UiText(kReplayTextFinished).c_str(),
                                 panels::UiText(kReplayTextRestart).c_str(), quit.c_str(), nullptr);
    }
    m_pFinishedBox->m_ResultEvent.Add(&m_FinishedSink);
    m_pFinishedBox->SetVisible(true);
  }
}

INT CReplayControlDlg::OnPlayClicked(CGuiButton*) {
  ui::ReleaseGamePause(kReplayPauseReason);
  return 1;
}

INT CReplayControlDlg::OnPauseClicked(CGuiButton*) {
  ui::RequestGamePause(kReplayPauseReason);
  return 1;
}

INT CReplayControlDlg::OnFasterClicked(CGuiButton*) {
  if (m_iSpeedStep < kReplaySpeedSteps - 1) {
    SetStep(m_iSpeedStep + 1);
    ui::SetGameSpeed(kReplaySpeedTable[m_iSpeedStep].speed);
  }
  return 1;
}

INT CReplayControlDlg::OnSlowerClicked(CGuiButton*) {
  if (m_iSpeedStep > 0) {
    SetStep(m_iSpeedStep - 1);
    ui::SetGameSpeed(kReplaySpeedTable[m_iSpeedStep].speed);
  }
  return 1;
}

INT CReplayControlDlg::OnFogOfWarClicked(CGuiButton*) {
  if (!ReplayLocalIsObserver() || g_pConsole == nullptr) return 1;
  const int variable = g_pConsole->FindVariable("gfx_FogShader");
  if (variable <= 0) return 1;
  const bool off = g_pConsole->GetVariableFloat(variable) == 0.0f;
  g_pConsole->SetVariable(variable, "%s", off ? "1" : "0");
  return 1;
}

INT CReplayControlDlg::OnShowPlayerClicked(CGuiButton*) {
  if (m_pShowPlayerDlg == nullptr) m_pShowPlayerDlg = new CReplayShowPlayerDlg();
  m_pShowPlayerDlg->SetVisible(true);
  return 1;
}

INT CReplayControlDlg::OnAutoCamClicked(CGuiButton*) { return 1; }

INT CReplayControlDlg::OnFinishedAnswer(CGameMessageBox*, INT index) {
  if (g_GameControl.IsMultiplayer()) {
    if (index == 0) ui::globals::ShowConfirmBox(kReplayConfirmQuit, true);
  } else if (index == 0) {
    ui::globals::ShowConfirmBox(kReplayConfirmRestart, true);
  } else if (index == 1) {
    ui::globals::ShowConfirmBox(kReplayConfirmQuit, true);
  }
  if (m_pFinishedBox != nullptr) m_pFinishedBox->SetVisible(false);
  m_bFinishedAnswered = true;
  return 1;
}

void CReplayControlDlg::DropFinishedBox() {
  m_bFinishedAnswered = false;
  if (m_pFinishedBox == nullptr) return;
  m_pFinishedBox->m_ResultEvent.Remove(&m_FinishedSink);
  delete m_pFinishedBox;
  m_pFinishedBox = nullptr;
}
