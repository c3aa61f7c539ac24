// The layout editor's text prompt: a small window with a prompt, an edit
// box holding a default text and one "Ok" button, centred on the active
// desktop. Run shows it modally and keeps the GUI running until it closes;
// Enter in the edit box and the button answer with the edit box's text,
// Esc cancels.
#pragma once

#include <string>

#include "gui/GuiEventSinks.h"
#include "gui/GuiWindow.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiTextBox.h"

class CGuiInputBox;

// Closed: (box, answer); the answer is empty after Esc.
using CGuiInputBoxEventList = CEventSinkList<INT, CGuiInputBox*, const char*>;
using CGuiInputBoxEventSink = CEventSink<INT, CGuiInputBox*, const char*>;

class CGuiInputBox : public CGuiWindow {
 public:
  // The layout numbers, in pixels.
  static constexpr INT kMinButtonWidth = 50;
  static constexpr INT kMinButtonHeight = 20;
  static constexpr INT kMargin = 35;
  static constexpr INT kExtraHeight = 0;

  // Hidden, named "InputBox", attached to the active desktop.
  CGuiInputBox();
  ~CGuiInputBox() override;

  // Esc (a key-down) cancels; every other key goes to the edit box.
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;

  // One "Ok" button; the caption is the title; the edit box holds the
  // default text, wholly selected, with the caret at its end; laid out
  // around the longer of prompt and default text. name and flag are kept
  // for the callers' sake and not used.
  void Setup(const char* prompt, const char* title, const char* defaultText, const char* name, INT flag);
  // Shows the box modally and runs GUI frames until it closes (or the GUI
  // quits). True with the answer in out when Enter or "Ok" closed it; false
  // (out: the edit box's text) when Esc or a quit ended it.
  bool Run(std::string& out);
  // The modeless form: the sink hears the answer; returns at once.
  void ShowWithListener(CGuiInputBoxEventSink* listener);

  const CGuiString& GetTitle() const { return m_Caption; }
  void SetTitle(const char* text) { m_Caption = text != nullptr ? text : ""; }
  // The edit box's first line.
  std::string GetText() const;
  void SetText(const char* text);
  bool WasCancelled() const { return m_bCancelled; }

  CGuiLabel& GetPromptLabel() { return m_Text; }
  CGuiTextBox& GetEditBox() { return m_Edit; }
  CGuiButton& GetButton(INT index) { return *m_apButtons[index]; }
  INT GetButtonKind(INT index) const { return m_anKinds[index]; }

  CGuiInputBoxEventList m_Listeners;

 private:
  INT OnEditEnter(CGuiTextBox* box, const char* text);
  INT OnButton(CGuiButton* button);
  void Finish(const char* answer, bool cancelled);
  void Layout(const std::string& prompt, const std::string& defaultText);

  CGuiLabel m_Text;
  CGuiTextBox m_Edit;
  CGuiButton m_Button1;
  CGuiButton m_Button2;
  CGuiButton m_Button3;
  CGuiButtonEventSink m_ClickSink1;
  CGuiButtonEventSink m_ClickSink2;
  CGuiButtonEventSink m_ClickSink3;
  CGuiTextBoxEventSink m_EnterSink;
  INT m_anKinds[3] = {1, 0, 0};
  CGuiButton* m_apButtons[3];
  bool m_bCancelled = false;
  bool m_bClosed = false;
};
