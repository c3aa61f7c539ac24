#include "game/dialogs/ReplayShowPlayerDlg.h"

#include <cstring>

#include "core/containers/XxxString.h"
#include "game/players/Player.h"
#include "game/players/PlayerObserver.h"
#include "gamedata/tables/ColorTable.h"
#include "gui/GuiText.h"
#include "gui/controls/GuiLabel.h"

namespace {

constexpr DWORD kShowPlayerOpaque = 0xFF000000u;
constexpr char kShowPlayerRowName[] = "ReplayPlayerRow";

bool ShowPlayerLocalIsObserver() {
  const CPlayer* local = CPlayer::Get(CPlayer::GetLocalPlayerId());
  return local != nullptr && local->IsExistingObserver();
}

LONG ShowPlayerTeamOf(int slot) {
  const CPlayer* player = CPlayer::Get(slot);
  return player != nullptr ? player->GetTeam() : kTeamObservers;
}

// Every existing player of the team lets the local player see through his
// eyes (and there is one).
bool ShowPlayerTeamSightShared(LONG team) {
  if (team == kTeamObservers) return false;
  const BYTE local = CPlayer::GetLocalPlayerId();
  bool any = false;
  for (int id = 0; id < kPlayerNormalCount; ++id) {
    const CPlayer* player = CPlayer::Get(id);
    if (!player->HasFlag(kPlayerFlagExisting) || player->GetTeam() != team) continue;
    if (CPlayer::GetVisionGives(id, local) == 0) return false;
    any = true;
  }
  return any;
}

}  // namespace

// ---- a row ------------------------------------------------------------------------

CReplayShowPlayerRow::CReplayShowPlayerRow(int slot)
    : CGuiWindow(kShowPlayerRowName, static_cast<INT>(std::strlen(kShowPlayerRowName)), SRect{0, 0, 300, 30}),
      m_iPlayer(static_cast<BYTE>(slot)),
      m_VisionSink(this, &CReplayShowPlayerRow::OnVisionClicked),
      m_ObserveSink(this, &CReplayShowPlayerRow::OnObserveClicked) {
  SetPropertyByName("TitleBarHeight", static_cast<BYTE>(0));
  m_CloseButton.SetVisible(false);
  m_pVisionChk = new CGuiCheckBox("PlayerSelectVision", SRect{0, 0, 24, 24});
  AddChild(m_pVisionChk);
  m_pObserveChk = new CGuiCheckBox("PlayerSelectObserve", SRect{0, 0, 24, 24});
  AddChild(m_pObserveChk);
  m_pNameLbl = new CGuiLabel("PlayerNameLbl", SRect{0, 0, 150, 24});
  AddChild(m_pNameLbl);
  m_pColorLbl = new CGuiLabel("PlayerColorLbl", SRect{0, 0, 16, 16});
  AddChild(m_pColorLbl);
  m_pVisionChk->m_Clicked.Add(&m_VisionSink);
  m_pObserveChk->m_Clicked.Add(&m_ObserveSink);
  LoadLayout(REPLAYSHOWPLAYER_ROW_LAYOUT);
  m_pVisionChk->SetPropertyByName("Text", "");
  m_pObserveChk->SetPropertyByName("Text", "");
  const CPlayer* player = CPlayer::Get(slot);
  if (player == nullptr) return;
  CXxxString name(player->GetName());
  GuiFitText(name, m_pNameLbl->GetObjectRect().Width(), m_pNameLbl->GetFont());
  m_pNameLbl->SetPropertyByName("Text", name.GetText());
  m_pColorLbl->SetBackgroundColor(kShowPlayerOpaque | player->GetColorEntry().dwColor);
  if (player->GetTeam() == kTeamObservers) {
    m_pVisionChk->SetVisible(false);
    m_pObserveChk->SetVisible(false);
  }
}

CReplayShowPlayerRow::~CReplayShowPlayerRow() {
  m_pVisionChk->m_Clicked.Remove(&m_VisionSink);
  m_pObserveChk->m_Clicked.Remove(&m_ObserveSink);
}

INT CReplayShowPlayerRow::Draw() {
  Refresh();
  return CGuiWindow::Draw();
}

void CReplayShowPlayerRow::Refresh() {
  m_pVisionChk->SetChecked(ShowPlayerTeamSightShared(ShowPlayerTeamOf(m_iPlayer)));
  m_pObserveChk->SetChecked(m_iPlayer == CPlayer::GetLocalVisionId());
}

INT CReplayShowPlayerRow::OnVisionClicked(CGuiCheckBox* box) {
  const LONG team = ShowPlayerTeamOf(m_iPlayer);
  if (!ShowPlayerLocalIsObserver() || team == kTeamObservers) return 1;
  SendTeamVision(team, box != nullptr && box->IsChecked());
  return 1;
}

INT CReplayShowPlayerRow::OnObserveClicked(CGuiCheckBox*) {
  if (!ShowPlayerLocalIsObserver() || ShowPlayerTeamOf(m_iPlayer) == kTeamObservers) return 1;
  SendObservePlayer(m_iPlayer);
  return 1;
}

// ---- the dialog -------------------------------------------------------------------

CReplayShowPlayerDlg::CReplayShowPlayerDlg()
    : CGameDialog(CXxxString(REPLAYSHOWPLAYER_NAME), CXxxString(REPLAYSHOWPLAYER_LAYOUT), REPLAYSHOWPLAYER_FLAGS),
      m_CloseSink(this, &CReplayShowPlayerDlg::OnCloseClicked) {
  m_pCloseBtn = new CGuiButton("CloseBtn", SRect{0, 0, 100, 24});
  AddChild(m_pCloseBtn);
  m_pCloseBtn->m_Clicked.Add(&m_CloseSink);
  EnsureLayoutLoaded();
  for (int slot = 0; slot < kMaxRows; ++slot) {
    const CPlayer* player = CPlayer::Get(slot);
    if (player == nullptr || !player->IsValid() || !player->HasFlag(kPlayerFlagStarted)) continue;
    auto* row = new CReplayShowPlayerRow(slot);
    AddChild(row);
    const SRect r = row->GetObjectRect();
    const INT down = m_iRows * r.Height();
    row->SetObjectRect(r.left, r.top + down, r.right, r.bottom + down);
    m_Rows[m_iRows++] = row;
  }
}

CReplayShowPlayerDlg::~CReplayShowPlayerDlg() { m_pCloseBtn->m_Clicked.Remove(&m_CloseSink); }

INT CReplayShowPlayerDlg::OnCloseClicked(CGuiButton*) {
  OnCancel();
  return 1;
}
