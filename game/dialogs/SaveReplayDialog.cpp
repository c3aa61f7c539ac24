/*
 * Points the save dialog at the replay folder and makes saving one immediate step: Save goes
 * straight to Finish, which has the replay written and ends the dialog through EndWith, or leaves
 * it open behind a failure box until OnFailedAnswer ends it with an empty name.
 */
#include "game/dialogs/SaveReplayDialog.h"

#include "core/errors/ErrorMessages.h"
#include "game/startup/StartupState.h"

std::string ReplayFolder() {
  std::string folder = g_Startup.szSavePath;
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder + "Replay\\";
}

CSaveReplayDialog::CSaveReplayDialog() : m_FailedSink(this, &CSaveReplayDialog::OnFailedAnswer) {
  CSaveReplayDialog::FillList();
}

CSaveReplayDialog::~CSaveReplayDialog() = default;

void CSaveReplayDialog::FillList() {
  m_strExtension = ".rep";
  m_Name = CGuiString("SaveRepDialog");
  m_strLayoutFile = SAVEREPDIALOG_LAYOUT;
  m_strBaseFolder = ReplayFolder().c_str();
  // A replay is no saved game of either kind: every readable one is kept.
  m_Insert.SetSinglePlayer(true);
  ListFolder();
}

void CSaveReplayDialog::Save() { Finish(nullptr); }

void CSaveReplayDialog::EndWith(const char* name) {
  // The dialog is retired last, because the listeners of the event are still handed a pointer to
  // it.
  SetVisible(false);
  m_ResultEvent.Broadcast<CCollectAll<INT>>(static_cast<CGameDialog*>(this), name);
  RetireGameObject(this);
}

void CSaveReplayDialog::Finish(const CGuiObject* sender) {
  if (sender == m_pCloseButton) {
    EndWith("");
    return;
  }
  const std::string name = GetRelativeName();
  const DWORD code = SaveReplayOfGame(name.c_str());
  // A set top bit marks a failure code; its own text, if there is one, replaces message 248 in the
  // box.
  if ((code & 0x80000000u) != 0) {
    const std::string text = GameErrorText(code);
    OpenBox("SaveRepFailedBox", 248, 251, -1, &m_FailedSink);
    if (!text.empty()) {
      m_pMessageBox->SetMessage(CXxxString(text.c_str()), GameDialogText(251), CXxxString(""), CXxxString(""));
    }
    return;
  }
  EndWith(name.c_str());
}

INT CSaveReplayDialog::OnFailedAnswer(CGameMessageBox*, INT) {
  CloseBox();
  EndWith("");
  return 1;
}
