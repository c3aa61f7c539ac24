// The save-replay dialog: the save dialog over the save folder's
// "Replay\" with the extension ".rep", saving the replay of the game just
// played at once through the session. It deletes itself when it is done
// (after a save, "CloseBtn" or "OK" on its failure box): its creator only
// makes and shows it.
#pragma once

#include "game/dialogs/SaveDialog.h"

inline constexpr char SAVEREPDIALOG_LAYOUT[] = "Gui\\GameUi\\SaveRepDialog.xml";

class CSaveReplayDialog : public CSaveDialog {
 public:
  CSaveReplayDialog();
  ~CSaveReplayDialog() override;

  void FillList() override;
  void Save() override;
  void Finish(const CGuiObject* sender) override;
  INT OnFailedAnswer(CGameMessageBox* box, INT index);

 private:
  // Reports the name, then the dialog goes.
  void EndWith(const char* name);

  CGameMessageBoxEventSink m_FailedSink;
};

// The save folder's replay folder ("Replay\").
std::string ReplayFolder();
