/*
 * Turns typed keys into one chat line to send. Showing the window hooks the keyboard and focuses
 * the field; OnKey then feeds the keys to the field until Escape or Enter hides the window, which
 * undoes both. The recipient follows the HUD's chat command, polled in Draw and again in OnEnter,
 * and the line leaves through a replaceable sender.
 */
#include "game/dialogs/ChatInput.h"

#include <cstring>

#include "core/containers/XxxString.h"
#include "files/Console.h"
#include "game/dialogs/ChatText.h"
#include "game/interface/UiConsole.h"
#include "game/interface/UiMessages.h"
#include "game/players/Player.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInput.h"
#include "gui/GuiInteraction.h"
#include "gui/controls/GuiLabel.h"
#include "ui/UiTextTable.h"

namespace {

CChatInput* g_pChatInput = nullptr;

// A negative recipient means that none was chosen yet (the window starts with -1). The line is
// dropped, as the cast to DWORD would turn -1 into 4294967295.
void DefaultChatSend(int recipient, const char* line) {
  if (recipient < 0) return;
  // Cut here on a character boundary: the sender's own cut counts bytes.
  ui::SendChatText(static_cast<DWORD>(recipient), CutUtf8(line != nullptr ? line : "", kChatLineMax).c_str());
}

PFN_CHATSEND g_pfnChatSend = &DefaultChatSend;

// The hook's scan codes of Ctrl, the Shift keys, Alt and the right Ctrl:
// their release goes on to the game.
bool IsModifierScanCode(WORD key) { return key == 29 || key == 42 || key == 54 || key == 56 || key == 285; }
constexpr WORD kScanEscape = 1;

// The fallback also stands in when the lookup hands back the key itself, so that a raw key such as
// NetRecipient.Allies.Name does not show in the prompt.
std::string Translated(const char* key, const char* fallback) {
  CXxxString text;
  GuiTranslateText(text, key, fallback);
  const char* value = text.GetText();
  if (value == nullptr || *value == 0 || std::strcmp(value, key) == 0) return fallback;
  return value;
}

bool HasRemotePlayer() {
  for (int id = 0; id < kPlayerTableSize; ++id) {
    const CPlayer* player = CPlayer::Get(id);
    if (player != nullptr && player->IsValid() && player->GetLocation() == kPlayerRemote) return true;
  }
  return false;
}

std::string UiTableText(int number) {
  CXxxString text;
  CUiTextTable::Get(text, number);
  return text.GetText() != nullptr ? text.GetText() : "";
}

}  // namespace

std::string NetRecipientName(int code) {
  switch (code) {
    case 253: return Translated("NetRecipient.Allies.Name", "Allies");
    case 254: return Translated("NetRecipient.Observers.Name", "Observers");
    case 255: return Translated("NetRecipient.Everyone.Name", "Everyone");
    default: break;
  }
  const CPlayer* player = CPlayer::Get(code);
  return player != nullptr ? player->GetName() : "";
}

void SetChatInputSender(PFN_CHATSEND sender) { g_pfnChatSend = sender != nullptr ? sender : &DefaultChatSend; }

CChatInput* GetChatInput() { return g_pChatInput; }

CChatInput::CChatInput()
    : CGuiWindow(CHATINPUT_NAME, static_cast<INT>(std::strlen(CHATINPUT_NAME)), CHATINPUT_RECT),
      m_KeySink(this, &CChatInput::OnKey),
      m_EnterSink(this, &CChatInput::OnEnter) {
  g_pChatInput = this;
  const SRect client = GetClientRect();
  m_pInputField = new CGuiTextBox("InputField", SRect{0, 0, client.Width(), client.Height()});
  AddChild(m_pInputField);
  m_pInputField->SetMultiline(false);
  m_pPrompt = new CGuiLabel("ChatPrompt", SRect{0, 0, 0, 35});
  AddChild(m_pPrompt);
  m_pInputField->m_EnterPressed.Add(&m_EnterSink);
  LoadLayout(CHATINPUT_LAYOUT);
  m_pInputField->SetPropertyByName("LimitText", kChatInputLimit);
  // Hidden until a chat command opens it (a layout that leaves it visible
  // would keep the first opening from taking the keys).
  if (IsVisible()) {
    GuiGetKeyHooks().Remove(&m_KeySink);
    GuiSetFocus(nullptr);
    CGuiWindow::SetVisible(false);
  }
}

CChatInput::~CChatInput() {
  if (g_pChatInput == this) g_pChatInput = nullptr;
  // The sinks are members: left registered, the hook list would point into a destroyed window.
  GuiGetKeyHooks().Remove(&m_KeySink);
  if (m_pInputField != nullptr) m_pInputField->m_EnterPressed.Remove(&m_EnterSink);
  if (GuiGetFocus() == m_pInputField) GuiSetFocus(nullptr);
  // The children go with the window.
}

void CChatInput::SetRecipient(int code) {
  m_iRecipient = code;
  std::string prompt;
  if (HasRemotePlayer()) {
    prompt = UiTableText(99) + " " + NetRecipientName(code) + ": ";
  } else {
    prompt = UiTableText(100) + ": ";
  }
  m_pPrompt->SetPropertyByName("Text", prompt.c_str());
  m_pPrompt->LayoutText(0);
  const SRect client = GetClientRect();
  const SRect fitted = m_pPrompt->GetObjectRect();
  m_pPrompt->SetObjectRect(0, 0, fitted.Width(), client.Height());
  // The field gives up the room the prompt takes and keeps its right edge: after a prompt 120 wide
  // it starts at 120.
  const SRect field = m_pInputField->GetObjectRect();
  m_pInputField->SetObjectRect(fitted.Width(), field.top, field.right, field.bottom);
}

void CChatInput::SetVisible(bool visible) {
  // A repeated call must not get past this, or the key hook would be added twice.
  if (IsVisible() == visible) return;
  CGuiWindow::SetVisible(visible);
  CGuiDesktop* desktop = g_pGui != nullptr ? GuiGetActiveDesktop() : nullptr;
  if (visible) {
    if (desktop != nullptr && GetParent() != desktop) {
      if (CGuiObject* parent = GetParent()) parent->RemoveChild(this);
      desktop->AddChild(this);
    }
    GuiSetFocus(m_pInputField);
    // Keys still waiting are worked off before the hook goes in, so the key that opened the window
    // does not reach OnKey.
    GuiProcessKeyQueue();
    // Ahead of the console's key bindings, so that no bound key runs its
    // command while a line is typed: the console's hook goes behind.
    GuiGetKeyHooks().Add(&m_KeySink);
    if (g_pConsole != nullptr) g_pConsole->MoveKeyHookBehind();
  } else {
    if (desktop != nullptr && GetParent() == desktop) desktop->RemoveChild(this);
    if (GuiGetFocus() == m_pInputField) GuiSetFocus(nullptr);
    GuiGetKeyHooks().Remove(&m_KeySink);
  }
}

void CChatInput::FollowChatCommand() {
  const int code = ui::GetChatRecipient();
  // Only a change of the command's code counts: after command 255, a direct SetRecipient(3) holds
  // until the command names something else. A negative code is remembered but not applied, so 255,
  // -1, 255 sets 255 twice.
  if (code == m_iCommandRecipient) return;
  m_iCommandRecipient = code;
  if (code >= 0) SetRecipient(code);
}

INT CChatInput::Draw() {
  FollowChatCommand();
  // Taken back on every draw, so that typing goes on after something else took the focus.
  GuiSetFocus(m_pInputField);
  return CGuiWindow::Draw();
}

INT CChatInput::OnKey(SGuiKeyEvent event, INT down) {
  if (!IsVisible()) return 0;
  m_pInputField->OnKeyEvent(event, down);
  if (down != 0 && event.wKey == kScanEscape && event.dwVirtualKey != 0) {
    SetVisible(false);
    return 1;
  }
  if (down != 0) return 1;
  // The game may have seen a modifier go down before the window opened, so its release has to
  // reach the game: 42 gives 0, an ordinary key such as 30 gives 1.
  return IsModifierScanCode(event.wKey) ? 0 : 1;
}

INT CChatInput::OnEnter(CGuiTextBox*, const char* line) {
  // Enter can come before the next Draw, so the command's recipient is fetched once more.
  FollowChatCommand();
  std::string text = line != nullptr ? line : "";
  g_pfnChatSend(m_iRecipient, text.c_str());
  m_pInputField->Clear();
  SetVisible(false);
  return 1;
}
