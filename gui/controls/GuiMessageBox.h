// The GUI's own message box: a window with a text (and an optional icon)
// and up to three buttons taken from seven fixed answers. It sizes itself
// around its text and buttons, centres itself on the active desktop, and
// is shown either modally (DoModal runs GUI frames until it closes) or
// modelessly (Show; a sink hears the answer). Enter and Space answer Ok,
// Yes or Abort, Escape Cancel, No or Ignore, whichever the box carries.
#pragma once

#include "gui/GuiEventSinks.h"
#include "gui/GuiWindow.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiLabel.h"

class CGuiMessageBox;

// The answers; 0 stands for a button that is not shown.
enum : INT {
  GUI_MB_NONE = 0,
  GUI_MB_OK = 1,
  GUI_MB_CANCEL = 2,
  GUI_MB_YES = 3,
  GUI_MB_NO = 4,
  GUI_MB_ABORT = 5,
  GUI_MB_RETRY = 6,
  GUI_MB_IGNORE = 7,
};

// The button text of an answer ("Ok" ... "Ignore"); "" outside 1 to 7.
const char* GuiMessageBoxButtonText(INT code);

// Closed: (box, answer); every sink is called.
using CGuiMessageBoxEventList = CEventSinkList<INT, CGuiMessageBox*, INT>;
using CGuiMessageBoxEventSink = CEventSink<INT, CGuiMessageBox*, INT>;

class CGuiMessageBox : public CGuiWindow {
 public:
  // The layout numbers, in pixels.
  static constexpr INT kMinButtonWidth = 50;
  static constexpr INT kButtonSpacing = 10;
  static constexpr INT kMinButtonHeight = 20;
  static constexpr INT kMargin = 35;
  static constexpr INT kExtraHeight = 0;

  // Hidden, named "MessageBox", with the rectangle (10, 10, 250, 150).
  CGuiMessageBox();
  // Ends the box's modal state first.
  ~CGuiMessageBox() override;

  // Enter and Space, Escape: see the header's comment. True when the key
  // closed the box.
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;

  // Codes outside 1 to 7 hide their button. Lays the box out.
  void Setup(const char* text, const char* caption, INT code1, INT code2, INT code3, CW3Texture* icon, bool modal);
  // Shows the box on the active desktop (modal when Setup asked for it),
  // gives the first button the focus and runs GUI frames until the box is
  // closed; the answer. A quit request ends the wait early with answer 0.
  INT DoModal();
  // The modeless form: the sink (added once) hears the answer; returns at
  // once.
  void Show(CGuiMessageBoxEventSink* sink);
  // False, and nothing changes, when no button carries the code (a hidden
  // button carries 0) or it is above 7. Else the box leaves the desktop,
  // hides, keeps the answer and tells OnClosed.
  bool Close(INT code);
  // The window's own Close (which deletes it) stays reachable.
  using CGuiWindow::Close;
  void SetCaption(const char* text);
  // Buttons shrunk to their texts (at least 50 x 20), the box as wide as
  // the larger of text and buttons plus the margins, centred on the active
  // desktop; the text centred above the buttons, which share the width.
  void Layout();

  INT GetAnswer() const { return m_nAnswer; }
  bool IsModalBox() const { return m_bModal; }
  CGuiLabel& GetTextLabel() { return m_Text; }
  // Button 0 to 2 and its answer code (0: hidden).
  CGuiButton& GetButton(INT index) { return *m_apButtons[index]; }
  INT GetButtonCode(INT index) const { return m_anCodes[index]; }

  CGuiMessageBoxEventList m_OnClosed;

 private:
  INT OnButtonClicked(CGuiButton* button);
  // Visible, on the active desktop, modal when asked, focus on button 1.
  void Present();
  bool Carries(INT code) const;

  bool m_bModal = false;
  CGuiLabel m_Text;
  CGuiButton m_Button1;
  CGuiButton m_Button2;
  CGuiButton m_Button3;
  INT m_anCodes[3] = {};
  CGuiButton* m_apButtons[3];
  CGuiButtonEventSink m_ClickSink1;
  CGuiButtonEventSink m_ClickSink2;
  CGuiButtonEventSink m_ClickSink3;
  INT m_nAnswer = 0;
};
