// The chat log: the dialog that keeps every chat line and HUD notice of
// the game, the newest at the bottom with a blank line before each entry.
// A line equal to the one before it is kept once.
#pragma once

#include "core/containers/XxxString.h"
#include "game/dialogs/GameDialog.h"

class CGuiButton;
class CGuiTextBox;

inline constexpr char CHATLOG_NAME[] = "ChatLog";
inline constexpr char CHATLOG_LAYOUT[] = "Gui\\GameUi\\ChatLog.xml";

class CChatLog : public CGameDialog {
 public:
  CChatLog();
  ~CChatLog() override;

  void AddLine(const char* text);

  const CXxxString& GetLog() const { return m_strLog; }
  CGuiTextBox* GetTextBox() const { return m_pTextBox; }
  CGuiButton* GetOkButton() const { return m_pOkBtn; }

 private:
  INT OnOkClicked(CGuiButton* button);

  CXxxString m_strLog;
  CXxxString m_strLastLine;
  CGuiButton* m_pOkBtn = nullptr;
  CGuiTextBox* m_pTextBox = nullptr;
  CEventSink<INT, CGuiButton*> m_OkSink;
};
