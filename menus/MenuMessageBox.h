// The front end's message box: a caption, a text and up to three buttons
// named by their result ids (1 "Ok", 2 "Cancel", 3 "Yes", 4 "No", 5 "Abort",
// 6 "Retry", 7 "Ignore"), laid out by "Gui\MenuMessageBox.xml" over the
// controls made here. Run shows it modally and hands the pressed id to a
// result binding; a box on the recording device (a headless run, where
// nobody sees it) is answered at the next front-end frame by the platform's
// message-box answerer, which logs it.
#pragma once

#include "gui/GuiEventSinks.h"
#include "gui/GuiWindow.h"
#include "gui/controls/GuiButton.h"

class CGuiLabel;
class CMenuMessageBox;

// Result: (box, pressed result id); every sink is called.
using CMenuMessageBoxEventList = CEventSinkList<INT, CMenuMessageBox*, INT>;
using CMenuMessageBoxEventSink = CEventSink<INT, CMenuMessageBox*, INT>;

inline constexpr char MENUMESSAGEBOX_LAYOUT[] = "Gui\\MenuMessageBox.xml";
inline constexpr char MENUMESSAGEBOX_STYLE[] = "MessageBox";

// The result ids.
enum : INT {
  MENUMB_OK = 1,
  MENUMB_CANCEL = 2,
  MENUMB_YES = 3,
  MENUMB_NO = 4,
  MENUMB_ABORT = 5,
  MENUMB_RETRY = 6,
  MENUMB_IGNORE = 7,
};

// The untranslated caption of a result id ("" outside 1 to 7).
const char* MenuMessageBoxButtonText(INT id);

class CMenuMessageBox : public CGuiWindow {
 public:
  static constexpr INT kButtonCount = 3;

  // Hidden, with its labels "CaptionLbl" and "TextLbl" and its buttons
  // "Button1" to "Button3" made in code.
  CMenuMessageBox();
  // Ends its modal state; its result sinks are disconnected.
  ~CMenuMessageBox() override;

  // Loads the layout over the controls and binds the buttons (once);
  // false, logged, when the layout does not load (the controls keep their
  // own places and the box works).
  bool Create();
  // Fills the box: the caption, the text (wrapped to the text label), and a
  // button for each id of 1 to 7 with its translated caption (any other id
  // gives none; one button sits in the middle, two at the ends); the style
  // names the box. Shows it, not modally, centred on the active desktop.
  void Show(const char* text, const char* caption, INT id1, INT id2 = 0, INT id3 = 0,
            const char* style = MENUMESSAGEBOX_STYLE);
  // The binding becomes the one result handler; the box is shown modally.
  void Run(CMenuMessageBoxEventSink* binding);
  // An open box is hidden, its modal state ended, and the result handlers
  // hear the id; false (nothing changes) when the box is not open.
  bool Close(INT result);
  using CGuiWindow::Close;
  // Enter presses the first button; Escape the Cancel or No button, or the
  // only button.
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;

  // A box of its own on the active desktop, shown modally; it goes away
  // after its answer. Its result event, which fires with the pressed id
  // (without a GUI an event that never fires).
  static CMenuMessageBoxEventList& ShowOnDesktop(const char* text, const char* caption, INT id1, INT id2 = 0,
                                                 INT id3 = 0);

  bool IsOpen() const { return IsVisible(); }
  // The result id of button index (0 to 2): 0 for a hidden button.
  INT GetButtonId(INT index) const;
  CGuiButton* GetButton(INT index) const { return m_apButtons[index]; }
  // The shown button of that result id (null: none).
  CGuiButton* FindButtonOfId(INT id) const;
  bool HasButtons() const;
  CGuiLabel* GetTextLabel() const { return m_pText; }
  CGuiLabel* GetCaptionLabel() const { return m_pCaption; }

  CMenuMessageBoxEventList m_ResultEvent;

 private:
  INT OnButtonClicked(CGuiButton* button);
  INT OnHeadlessFrame();
  void Present(bool modal);

  CGuiLabel* m_pCaption = nullptr;
  CGuiLabel* m_pText = nullptr;
  CGuiButton* m_apButtons[kButtonCount] = {};
  // The row's places as made or laid out, kept for every Show.
  SRect m_aButtonPlaces[kButtonCount] = {};
  SRect m_TextPlace;
  bool m_bCreated = false;
  // Made by ShowOnDesktop: retired after its answer.
  bool m_bSelfOwned = false;
  CGuiButtonEventSink m_ClickSink0;
  CGuiButtonEventSink m_ClickSink1;
  CGuiButtonEventSink m_ClickSink2;
  CEventSink<INT> m_HeadlessSink;
};
