// The in-game message box: a named window with a title, a text and up to
// three buttons. A button whose text is empty is not shown. A click on a
// button raises the answer event with the button's index (0 to 2); what
// happens to the box then is up to whoever listens.
#pragma once

#include <string>

#include "gui/GuiEventSinks.h"
#include "gui/GuiWindow.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiLabel.h"

class CGameMessageBox;

// Answer: (box, button index).
using CGameMessageBoxEventList = CEventSinkList<INT, CGameMessageBox*, INT>;
using CGameMessageBoxEventSink = CEventSink<INT, CGameMessageBox*, INT>;

class CGameMessageBox : public CGuiWindow {
 public:
  static constexpr INT kButtonCount = 3;

  // Hidden until Show.
  explicit CGameMessageBox(const char* name);
  ~CGameMessageBox() override;

  // The text and the three button texts (null or "" for no button); lays
  // the box out around them, centred on the active desktop, and shows it.
  void Show(const char* text, const char* button0, const char* button1, const char* button2);
  void SetTitle(const char* title);
  const CGuiString& GetTitle() const { return m_Caption; }
  // The text the box shows.
  std::string GetText() const;
  CGuiButton& GetButton(INT index) { return *m_apButtons[index]; }
  bool HasButton(INT index) const { return index >= 0 && index < kButtonCount && m_abShown[index]; }
  // The same as a click on the button (nothing for a button not shown).
  void Answer(INT index);

  CGameMessageBoxEventList m_OnAnswer;

 private:
  INT OnButtonClicked(CGuiButton* button);
  void Layout();

  CGuiLabel m_Text;
  CGuiButton m_Button0;
  CGuiButton m_Button1;
  CGuiButton m_Button2;
  CGuiButton* m_apButtons[kButtonCount];
  bool m_abShown[kButtonCount] = {};
  CGuiButtonEventSink m_ClickSink0;
  CGuiButtonEventSink m_ClickSink1;
  CGuiButtonEventSink m_ClickSink2;
};
