// The message box of the running game: a short text with up to three
// buttons, read from "Gui\GameMessageBox.xml" and made modal, centred and
// holding the game while shown. A click on a button raises the result
// event with the index of the button's caption; the box never closes
// itself (its user hides or deletes it), and Enter, Space and Escape do
// nothing. A box without captions cannot be answered: its owner closes it.
#pragma once

#include <string>

#include "core/containers/XxxString.h"
#include "game/dialogs/GameDialog.h"
#include "gui/GuiEventSinks.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiLabel.h"

class CGameMessageBox;

// Result: (box, caption index); every handler is called in the order of
// connection.
using CGameMessageBoxEventList = CEventSinkList<INT, CGameMessageBox*, INT>;
using CGameMessageBoxEventSink = CEventSink<INT, CGameMessageBox*, INT>;

inline constexpr char GAMEMESSAGEBOX_LAYOUT[] = "Gui\\GameMessageBox.xml";
inline constexpr DWORD GAMEMESSAGEBOX_FLAGS = 0x1F;
// Added to the widest caption for every button's width.
inline constexpr INT GAMEMESSAGEBOX_BUTTON_PADDING = 12;

class CGameMessageBox : public CGameDialog {
 public:
  static constexpr INT kButtonCount = 3;

  // The named box with its label and buttons made in code and its layout
  // read; hidden.
  explicit CGameMessageBox(const char* name);
  ~CGameMessageBox() override;

  // The text and the three captions (an empty caption, or one that
  // measures no pixels, means no button); lays the box out. Does not show
  // it.
  void SetMessage(const CXxxString& message, const CXxxString& caption0, const CXxxString& caption1,
                  const CXxxString& caption2);
  // The same from zero-terminated texts (null is empty).
  void SetMessage(const char* message, const char* caption0, const char* caption1, const char* caption2);

  // Confirm and cancel keys do nothing in a message box.
  void OnCancel() override {}
  void OnOk() override {}

  CGuiButton& GetButton(INT index) { return *m_pButton[index]; }
  CGuiLabel& GetMessageLabel() { return *m_pMessage; }
  INT GetBaseHeight() const { return m_nBaseHeight; }
  // The text the label shows.
  std::string GetText() const;
  // Whether button index (0 to 2) is shown.
  bool HasButton(INT index) const;

  CGameMessageBoxEventList m_ResultEvent;

 private:
  INT OnButtonClicked(CGuiButton* button);

  CGuiButton* m_pButton[kButtonCount] = {};
  CGuiLabel* m_pMessage = nullptr;
  INT m_nBaseHeight = 0;
  CGuiButtonEventSink m_ClickSink0;
  CGuiButtonEventSink m_ClickSink1;
  CGuiButtonEventSink m_ClickSink2;
};
