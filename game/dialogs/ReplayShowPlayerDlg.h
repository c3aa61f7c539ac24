// The observer's choice of whose sight he shares and whom he follows: one
// row per player with his colour, his name and two check boxes, "vision"
// (see what the player's team sees) and "observe" (take that player's view
// for the HUD). Both travel as game messages from the local player, so
// every peer applies them in the same frame; the boxes show the state the
// messages made, not the click.
#pragma once

#include "game/dialogs/GameDialog.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiCheckBox.h"

class CGuiLabel;

inline constexpr char REPLAYSHOWPLAYER_NAME[] = "ReplayShowPlayerDlg";
inline constexpr char REPLAYSHOWPLAYER_LAYOUT[] = "Gui\\GameUi\\ReplayShowPlayerDlg.xml";
inline constexpr char REPLAYSHOWPLAYER_ROW_LAYOUT[] = "Gui\\GameUi\\ReplayShowPlayerRow.xml";
// Modal, own key-bind group, on the desktop only while shown; the game runs on.
inline constexpr DWORD REPLAYSHOWPLAYER_FLAGS = 0x0E;

class CReplayShowPlayerRow : public CGuiWindow {
 public:
  explicit CReplayShowPlayerRow(int slot);
  ~CReplayShowPlayerRow() override;

  // The boxes from the current state, then the drawing.
  INT Draw() override;
  void Refresh();
  INT OnVisionClicked(CGuiCheckBox* box);
  INT OnObserveClicked(CGuiCheckBox* box);

  int GetPlayer() const { return m_iPlayer; }
  CGuiCheckBox* GetVisionBox() const { return m_pVisionChk; }
  CGuiCheckBox* GetObserveBox() const { return m_pObserveChk; }
  CGuiLabel* GetNameLabel() const { return m_pNameLbl; }
  CGuiLabel* GetColorLabel() const { return m_pColorLbl; }

 private:
  CGuiCheckBox* m_pVisionChk = nullptr;
  CGuiCheckBox* m_pObserveChk = nullptr;
  CGuiLabel* m_pNameLbl = nullptr;
  CGuiLabel* m_pColorLbl = nullptr;
  BYTE m_iPlayer = 0;
  CGuiCheckBoxEventSink m_VisionSink;
  CGuiCheckBoxEventSink m_ObserveSink;
};

class CReplayShowPlayerDlg : public CGameDialog {
 public:
  static constexpr int kMaxRows = 12;

  CReplayShowPlayerDlg();
  ~CReplayShowPlayerDlg() override;

  int GetRowCount() const { return m_iRows; }
  CReplayShowPlayerRow* GetRow(int row) const { return row >= 0 && row < m_iRows ? m_Rows[row] : nullptr; }
  CGuiButton* GetCloseButton() const { return m_pCloseBtn; }

 private:
  INT OnCloseClicked(CGuiButton* button);

  CReplayShowPlayerRow* m_Rows[kMaxRows] = {};
  int m_iRows = 0;
  CGuiButton* m_pCloseBtn = nullptr;
  CGuiButtonEventSink m_CloseSink;
};
