/*
 * Collects chat lines in one growing string and hands each new entry to a read-only text box.
 * AddLine is the way in; the OK button closes the dialog through OnCancel.
 */
#include "game/dialogs/ChatLog.h"

#include <cstring>
#include <string>

#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiTextBox.h"

CChatLog::CChatLog()
    : CGameDialog(CXxxString(CHATLOG_NAME), CXxxString(CHATLOG_LAYOUT),
                  GAMEDIALOG_HOLD_GAME | GAMEDIALOG_MODAL | GAMEDIALOG_BIND_GROUP | GAMEDIALOG_DESKTOP_WHILE_SHOWN),
      m_OkSink(this, &CChatLog::OnOkClicked) {
  m_pOkBtn = new CGuiButton("OK", SRect{0, 0, 80, 30});
  AddChild(m_pOkBtn);
  m_pOkBtn->m_Clicked.Add(&m_OkSink);
  m_pTextBox = new CGuiTextBox("ChatlogTxtBox", SRect{0, 0, 400, 300});
  AddChild(m_pTextBox);
  m_pTextBox->SetMultiline(true);
  m_pTextBox->SetPropertyByName("ReadOnly", true);
  // Loaded here and not at the first showing, once both children exist, since AddLine can fill the
  // box while the dialog is still hidden.
  EnsureLayoutLoaded();
}

CChatLog::~CChatLog() = default;

INT CChatLog::OnOkClicked(CGuiButton*) {
  OnCancel();
  return 1;
}

void CChatLog::AddLine(const char* text) {
  const char* line = text != nullptr ? text : "";
  // Same length and bytes: the text may hold no zero, so strcmp says it.
  if (std::strcmp(line, m_strLastLine.GetText()) == 0) return;
  m_strLastLine = line;
  // The line's own trailing breaks are stripped, so that the entry ends in just the one break
  // added below.
  std::string entry = std::string(" \n") + line;
  while (!entry.empty() && (entry.back() == '\n' || entry.back() == '\r')) entry.pop_back();
  m_strLog.Append(entry.c_str(), static_cast<int>(entry.size()));
  m_strLog.Append("\n", 1);
  if (m_pTextBox == nullptr) return;
  m_pTextBox->SetWrappedText(entry.c_str());
  m_pTextBox->SetCaretPos(static_cast<DWORD>(-1), static_cast<DWORD>(-1));
}
