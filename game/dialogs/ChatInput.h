// The chat input: the one-line window in which the local player types a
// chat line to one player, the allies, the observers or everyone. A
// prompt before the field names the recipient. While it is shown it takes
// every key through the GUI's key hook, so that typing runs none of the
// game's key bindings; only the release of a modifier key passes on.
// Enter sends the line and closes the window, Escape closes it.
#pragma once

#include <string>

#include "gui/GuiWindow.h"
#include "gui/controls/GuiTextBox.h"

class CGuiLabel;

inline constexpr char CHATINPUT_NAME[] = "ChatInput";
inline constexpr char CHATINPUT_LAYOUT[] = "Gui\\GameUi\\ChatInput.xml";
inline constexpr SRect CHATINPUT_RECT{270, 700, 1010, 735};
inline constexpr DWORD kChatInputLimit = 255;

// The name of a chat recipient: the allies, the observers, everyone, or a
// player slot's name.
std::string NetRecipientName(int code);

// The sender of an entered line (recipient, line): the HUD's chat sender
// unless a test installs another. Null brings the default back.
using PFN_CHATSEND = void (*)(int recipient, const char* line);
void SetChatInputSender(PFN_CHATSEND sender);

class CChatInput : public CGuiWindow {
 public:
  CChatInput();
  ~CChatInput() override;

  void SetRecipient(int code);
  void SetVisible(bool visible) override;
  INT Draw() override;
  // The key hook: true when the key stays here.
  INT OnKey(SGuiKeyEvent event, INT down);
  INT OnEnter(CGuiTextBox* box, const char* line);

  int GetRecipient() const { return m_iRecipient; }
  CGuiTextBox* GetInputField() const { return m_pInputField; }
  CGuiLabel* GetPrompt() const { return m_pPrompt; }

 private:
  // The chat commands name the recipient after showing the window: it is
  // taken when it changes.
  void FollowChatCommand();

  int m_iRecipient = -1;
  int m_iCommandRecipient = -1;
  CGuiTextBox* m_pInputField = nullptr;
  CGuiLabel* m_pPrompt = nullptr;
  CEventSink<INT, SGuiKeyEvent, INT> m_KeySink;
  CGuiTextBoxEventSink m_EnterSink;
};

// The one chat input of the HUD (null without one).
CChatInput* GetChatInput();
