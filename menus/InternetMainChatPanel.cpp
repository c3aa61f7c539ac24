#include "menus/InternetMainChatPanel.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "core/errors/ErrorMessages.h"
#include "game/interface/UiGlobals.h"
#include "gui/Gui.h"
#include "gui/GuiFont.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiText.h"
#include "menus/MenuText.h"
#include "menus/TabControl.h"
#include "platform/win32/Win32Time.h"

namespace {

// No lobby yet: never logged in, no friends.
class CNoChatLobby final : public IChatPanelLobby {
 public:
  // Anything but CHATPANEL_LOBBY_LOGGED_IN (8) makes a private Send end in the not-joined notice.
  int State() const override { return 0; }
  bool FindFriend(const char*, SChatPanelFriend&) const override { return false; }
  std::string ChatNickOf(DWORD) const override { return std::string(); }
  void SendPrivateMessage(const char*, const char*, DWORD) override {}
  void SendFriendMessage(DWORD, const char*) override {}
  std::string OwnName() const override { return std::string(); }
  // Passes the name through, so that AddMessage still shows a name without a lobby.
  std::string WithoutNickSuffix(const char* name) const override { return name != nullptr ? name : ""; }
};

// No chat window yet: every panel is the current one and has no tab.
class CNoChatWindow final : public IChatPanelWindow {
 public:
  // With true, AddLine stops before it asks for the tabs.
  bool IsCurrentPanel(const CInternetMainChatPanel*) const override { return true; }
  CTabControl* ChatTabs() override { return nullptr; }
  bool IsPreMenuVisible() const override { return false; }
};

// Both pointers are borrowed: nothing here deletes them, so an object set here must stay alive
// until it is replaced or reset to null.
IChatPanelLobby* g_pLobby = nullptr;
IChatPanelWindow* g_pWindow = nullptr;
std::function<void(int&, int&)> g_Clock;

std::string Translated(const char* key, const char* builtIn) {
  CXxxString text;
  GuiTranslateText(text, key, builtIn);
  return text.GetText();
}

// Copies at most length bytes and stops early at a zero byte, so the text needs no terminator
// within length. Null or a length of 0 or less gives an empty string.
std::string Bounded(const char* text, INT length) {
  if (text == nullptr || length <= 0) return std::string();
  return std::string(text, strnlen(text, static_cast<size_t>(length)));
}

}  // namespace

void SetChatPanelLobby(IChatPanelLobby* lobby) { g_pLobby = lobby; }
IChatPanelLobby& GetChatPanelLobby() {
  static CNoChatLobby none;
  return g_pLobby != nullptr ? *g_pLobby : none;
}
void SetChatPanelWindow(IChatPanelWindow* window) { g_pWindow = window; }
IChatPanelWindow& GetChatPanelWindow() {
  static CNoChatWindow none;
  return g_pWindow != nullptr ? *g_pWindow : none;
}
void SetChatPanelClock(std::function<void(int&, int&)> clock) { g_Clock = std::move(clock); }

std::string ChatPanelTimeStamp() {
  int hour = 0;
  int minute = 0;
  if (g_Clock) {
    g_Clock(hour, minute);
  } else {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    hour = now.wHour;
    minute = now.wMinute;
  }
  char stamp[16];
  // The remainder keeps clock values to two digits: 9 and 5 give "[09:05] ".
  std::snprintf(stamp, sizeof(stamp), "[%02d:%02d] ", hour % 100, minute % 100);
  return stamp;
}

std::string ChatPanelCleanText(const char* text) {
  std::string out;
  if (text == nullptr) return out;
  // The unsigned cast matters: where char is signed, bytes from 0x80 up would compare as negative
  // and be dropped. Of a colour escape only byte 8 goes; its eight digits stay as plain text.
  for (const char* p = text; *p != 0; ++p)
    if (static_cast<unsigned char>(*p) >= 0x20) out += *p;
  return out;
}

std::string ChatPanelStampLine(const char* text, size_t length, const std::string& stamp) {
  std::string line;
  if (text == nullptr) length = 0;
  // More than 8 bytes means that a whole 9-byte escape fits. "\bff888888* Hi" with the stamp
  // "[09:05] " becomes "\bff888888[09:05] * Hi". The digits themselves are not checked.
  if (length > 8 && text[0] == '\b') {
    // The leading colour escape stays in front, so the stamp takes the
    // line's colour; a lone escape leaves nothing after the stamp.
    line.assign(text, CHATPANEL_ESCAPE_LENGTH);
    line += stamp;
    line.append(text + CHATPANEL_ESCAPE_LENGTH, length - CHATPANEL_ESCAPE_LENGTH);
  } else {
    line = stamp;
    if (length > 0) line.append(text, length);
  }
  return line;
}

std::string ChatPanelEscape(DWORD color) {
  char text[16];
  // Padding to eight digits keeps every escape at CHATPANEL_ESCAPE_LENGTH: 0xFF becomes
  // "\b000000ff".
  std::snprintf(text, sizeof(text), "\b%08x", static_cast<unsigned>(color));
  return text;
}

// ---------------------------------------------------------------- scroll keeping

void SChatScrollMemory::Save(const CGuiTextBox& box) {
  nContentHeight = static_cast<INT>(box.GetContentHeight());
  nClientHeight = box.GetView().Height();
  // Pixels of content below the view's lower edge: content 500, position 250 and view 200 give 50.
  // It is negative when the content is shorter than the view.
  nDistance = nContentHeight - box.GetVertPos() - nClientHeight;
}

void SChatScrollMemory::Restore(CGuiTextBox& box) const {
  const INT h = static_cast<INT>(box.GetContentHeight());
  const INT v = box.GetView().Height();
  // The same view whose overflowing changed: the box scrolls itself.
  if (v == nClientHeight && (h > v) != (nContentHeight > nClientHeight)) return;
  // Further up, the distance grows with the content, so the position stays put: with a view of 200
  // and content going from 500 to 520, a distance of 50 becomes 70 and the box scrolls to 520 -
  // 200 - 70 = 250 as before.
  INT distance = nDistance;
  if (distance >= -2 && distance <= 2)
    distance = 0;
  else
    distance += h - nContentHeight;
  // The limits keep the target between 0 and h - v; content shorter than the view always ends at
  // position 0.
  if (h < v)
    distance = h - v;
  else if (distance < 0)
    distance = 0;
  else if (distance > h - v)
    distance = h - v;
  box.ScrollTo(h - v - distance);
}

void ChatPanelAppend(CGuiTextBox& box, const std::string& line) {
  // The position has to be read before the line is added, and Restore comes last so that it
  // decides the final position after the caret has moved.
  SChatScrollMemory memory;
  memory.Save(box);
  CXxxString wrapped(line.c_str());
  GuiWrapText(wrapped, box.GetView().Width(), box.GetFont());
  // Each stored line is drawn from the box's own colour: a line the wrap
  // made goes on in the colour the text had where it was broken.
  const std::string text = wrapped.GetText();
  std::string shown;
  std::string colour;
  for (size_t i = 0; i < text.size(); ++i) {
    // An escape cut off at the end of the text is copied as ordinary bytes. A whole one is skipped
    // by its length less one, as the loop adds the last step.
    if (text[i] == '\b' && i + CHATPANEL_ESCAPE_LENGTH <= text.size()) {
      colour = text.substr(i, CHATPANEL_ESCAPE_LENGTH);
      shown += colour;
      i += CHATPANEL_ESCAPE_LENGTH - 1;
      continue;
    }
    shown += text[i];
    // "\bff888888one\ntwo" becomes "\bff888888one\n\bff888888two". A line that starts with its own
    // escape needs no repeat.
    if (text[i] == '\n' && !colour.empty() && (i + 1 >= text.size() || text[i + 1] != '\b')) shown += colour;
  }
  box.AddLine(shown.c_str(), '\n');
  box.SetCaretPos(0, box.GetLineCount() > 0 ? box.GetLineCount() - 1 : 0);
  memory.Restore(box);
}

// ---------------------------------------------------------------- the panel

CInternetMainChatPanel::CInternetMainChatPanel(const char* title, INT titleLength, IChatPanelRoom* room,
                                               DWORD partnerId, CPlayer* partner, const char* nick, INT nickLength)
    : CGuiWindow("", 0, SRect{0, 0, 0, 0}),
      m_pRoom(room),
      m_dwPartnerId(partnerId),
      m_pPartner(partner),
      m_strNick(Bounded(nick, nickLength)) {
  // Calls the base version directly, so the panel starts hidden and the input box is left alone.
  CGuiWindow::SetVisible(false);
  // A layout has to be loaded before SetTitle, which puts its tooltip on the Send button found
  // there.
  LoadPanelLayout(CHATPANEL_MAIN_LAYOUT);
  SetTitle(title, titleLength);
  // Without a chat window the answer is false, so the panel takes the compact layout.
  if (GetChatPanelWindow().IsPreMenuVisible())
    UseMainLayout();
  else
    UseCompactLayout();
}

CInternetMainChatPanel::~CInternetMainChatPanel() {
  // The sinks call back into this panel, so they are detached while it is still whole.
  m_EnterSink.Reconnect(nullptr);
  m_SendSink.Reconnect(nullptr);
  m_Sent.Clear();
}

void CInternetMainChatPanel::LoadPanelLayout(const char* layout) {
  // Only the pointer is kept, so the name must outlive the panel; the callers here pass constants.
  // A failed load is logged and the set-up goes on.
  m_pszLayout = layout;
  if (!LoadLayout(layout)) MenuLogWarning("chat panel: no layout %s", layout);
  // A page of the chat window: no title bar, frame or background of its
  // own, the children placed from its corner.
  SetBackground(nullptr);
  const SRect& rect = GetObjectRect();
  SetClientRect(SRect{0, 0, rect.Width(), rect.Height()});
  FindControls();
  SetUpControls();
}

void CInternetMainChatPanel::FindControls() {
  // The cast gives null for a missing child and also for one of another type; the methods that use
  // these pointers check for that.
  m_pOutput = dynamic_cast<CGuiTextBox*>(FindChild("OutputTxt", true));
  m_pInput = dynamic_cast<CGuiTextBox*>(FindChild("InputTxt", true));
  m_pSendBtn = dynamic_cast<CGuiButton*>(FindChild("SendBtn", true));
  if (m_pInput != nullptr) m_EnterSink.Reconnect(&m_pInput->m_EnterPressed);
  if (m_pSendBtn != nullptr) m_SendSink.Reconnect(&m_pSendBtn->m_Clicked);
}

void CInternetMainChatPanel::SetUpControls() {
  if (m_pInput != nullptr) m_pInput->SetPropertyByName("LimitText", CHATPANEL_INPUT_LIMIT);
  if (m_pOutput != nullptr) m_pOutput->SetPropertyByName("FocusMode", static_cast<INT>(GUI_FOCUS_NOFOCUS));
  if (m_pSendBtn != nullptr) {
    m_pSendBtn->SetPropertyByName("FocusMode", static_cast<INT>(GUI_FOCUS_NOFOCUS));
    const std::string text = Translated("InternetMainChatPanel.SendBtn.Text", "Send");
    m_pSendBtn->SetPropertyByName("Text", text.c_str());
  }
}

void CInternetMainChatPanel::UseCompactLayout() { SwitchLayout(CHATPANEL_COMPACT_LAYOUT); }
void CInternetMainChatPanel::UseMainLayout() { SwitchLayout(CHATPANEL_MAIN_LAYOUT); }

void CInternetMainChatPanel::SwitchLayout(const char* layout) {
  // Save must come before the load, after which m_pOutput may be another box or null.
  if (m_pOutput != nullptr) m_Scroll.Save(*m_pOutput);
  LoadPanelLayout(layout);
  if (m_pOutput == nullptr) return;
  m_pOutput->SetPropertyByName("VScrollBarMode", 2);
  m_pOutput->UpdateScrollBars();
  m_Scroll.Restore(*m_pOutput);
}

bool CInternetMainChatPanel::HitTest(const SPoint& point) { return ChildFromPoint(point) != nullptr; }

void CInternetMainChatPanel::SetVisible(bool visible) {
  CGuiWindow::SetVisible(visible);
  if (visible && m_pInput != nullptr) GuiSetFocus(m_pInput);
}

void CInternetMainChatPanel::SetTitle(const char* title, INT length) {
  // The raw title is kept because Send looks the friend up by it; only the tooltip gets the
  // cleaned copy. A room decides the tooltip before any partner does.
  m_strTitle = Bounded(title, length);
  const std::string shown = ChatPanelCleanText(m_strTitle.c_str());
  if (m_pRoom != nullptr)
    SetSendToolTip((Translated("Menu.Inet.ChatSendBtn.Tooltip.Room", "Send to the room") + " " + shown).c_str());
  else if (IsPrivate())
    SetSendToolTip((Translated("Menu.Inet.ChatSendBtn.Tooltip.Player", "Send to") + " " + shown).c_str());
}

void CInternetMainChatPanel::SetSendToolTip(const char* text) {
  if (m_pSendBtn != nullptr) m_pSendBtn->SetToolTip(text);
}

bool CInternetMainChatPanel::IsPrivate() const {
  // One of the three is enough. The room is not considered here, so SetTitle and Send test it
  // first.
  return m_dwPartnerId != 0 || m_pPartner != nullptr || !m_strNick.empty();
}

void CInternetMainChatPanel::AddLine(int kind, const char* text, INT length, bool withTimeStamp) {
  const size_t size = text != nullptr && length > 0 ? static_cast<size_t>(length) : 0;
  const std::string line = withTimeStamp ? ChatPanelStampLine(text, size, ChatPanelTimeStamp())
                                         : std::string(text != nullptr ? text : "", size);
  // A line ends at a zero byte the way the box stores it.
  if (m_pOutput != nullptr) ChatPanelAppend(*m_pOutput, std::string(line.c_str()));
  IChatPanelWindow& window = GetChatPanelWindow();
  if (window.IsCurrentPanel(this)) return;
  CTabControl* tabs = window.ChatTabs();
  if (tabs == nullptr) return;
  // A negative id still names its tab: -3 colours tab 3.
  const INT tab = m_nTabId < 0 ? -m_nTabId : m_nTabId;
  if (kind == CHATPANEL_NOTICE)
    tabs->SetTabColor(tab, CHATPANEL_NOTICE_TAB_COLOR);
  else if (kind == CHATPANEL_MESSAGE)
    tabs->SetTabColor(tab, CHATPANEL_MESSAGE_TAB_COLOR);
}

void CInternetMainChatPanel::AddMessage(const char* name, INT nameLength, DWORD nameColor, const char* text,
                                        INT textLength, DWORD textColor, bool withTimeStamp) {
  // Names and texts of others never carry escapes or line breaks into the
  // line: their bytes below 0x20 go.
  const std::string bare = GetChatPanelLobby().WithoutNickSuffix(Bounded(name, nameLength).c_str());
  CXxxString shortName(ChatPanelCleanText(bare.c_str()).c_str());
  CW3Font* font = m_pOutput != nullptr ? m_pOutput->GetFont() : GuiGetFont("GameFontNormal");
  // The width limit scales with the desktop: 220 at 1280, 330 at 1920.
  GuiFitText(shortName, ui::GetDesktopWidth() * 220 / 1280, font);
  // Gives for example "\bffe6c054Bob:\bfffffffe Hi". As the line starts with an escape, a time
  // stamp lands behind it and takes the name's colour.
  const std::string line = ChatPanelEscape(nameColor) + shortName.GetText() + ":" + ChatPanelEscape(textColor) +
                           " " + ChatPanelCleanText(Bounded(text, textLength).c_str());
  AddLine(CHATPANEL_MESSAGE, line.c_str(), static_cast<INT>(line.size()), withTimeStamp);
}

void CInternetMainChatPanel::ClearTexts() {
  if (m_pOutput != nullptr) m_pOutput->Clear();
  if (m_pInput != nullptr) m_pInput->Clear();
}

void CInternetMainChatPanel::AddNotice(DWORD code) {
  const char* error = XxxGetErrorText(code);
  // A code without a text still gives a line, the bare prefix.
  const std::string line = std::string(CHATPANEL_NOTICE_PREFIX) + (error != nullptr ? error : "");
  AddLine(CHATPANEL_NOTICE, line.c_str(), static_cast<INT>(line.size()), true);
}

void CInternetMainChatPanel::EchoAndSendToNick(const std::string& nick, const std::string& text) {
  IChatPanelLobby& lobby = GetChatPanelLobby();
  const std::string own = lobby.OwnName();
  AddMessage(own.c_str(), static_cast<INT>(own.size()), CHATPANEL_NAME_COLOR, text.c_str(),
             static_cast<INT>(text.size()), CHATPANEL_TEXT_COLOR, true);
  lobby.SendPrivateMessage(nick.c_str(), text.c_str(), 0);
}

// Returns 1 once a line was handled, 0 without an input box or when nothing is left after
// cleaning. A line of spaces counts as text.
INT CInternetMainChatPanel::Send() {
  if (m_pInput == nullptr) return 0;
  // The local player's line is cleaned like a remote one.
  std::string text = ChatPanelCleanText(m_pInput->GetLine(0).GetText());
  if (text.empty()) return 0;
  if (text.size() > static_cast<size_t>(CHATPANEL_INPUT_LIMIT)) text.resize(CHATPANEL_INPUT_LIMIT);
  IChatPanelLobby& lobby = GetChatPanelLobby();
  if (m_pRoom != nullptr) {
    // Unlike the private branches, this one adds no line for the player's own text to the output.
    if (m_pRoom->IsJoined())
      m_pRoom->Send(text.c_str(), 0);
    else
      AddNotice(CHATPANEL_NOT_JOINED);
  } else if (IsPrivate()) {
    SChatPanelFriend found;
    if (lobby.State() != CHATPANEL_LOBBY_LOGGED_IN) {
      AddNotice(CHATPANEL_NOT_JOINED);
    } else if (lobby.FindFriend(m_strTitle.c_str(), found)) {
      // A friend who is online and has a chat nickname gets a private message. With a profile but
      // no nickname to be had, offline included, the text goes out as a friend message and is
      // shown in that colour.
      const std::string nick = found.bHasProfile && found.bOnline ? lobby.ChatNickOf(found.dwProfile) : std::string();
      if (!nick.empty()) {
        EchoAndSendToNick(nick, text);
      } else if (found.bHasProfile) {
        const std::string own = lobby.OwnName();
        AddMessage(own.c_str(), static_cast<INT>(own.size()), CHATPANEL_NAME_COLOR, text.c_str(),
                   static_cast<INT>(text.size()), CHATPANEL_FRIEND_TEXT_COLOR, true);
        lobby.SendFriendMessage(found.dwProfile, text.c_str());
      }
    } else if (!m_strNick.empty()) {
      // The nickname given at construction counts only when the friends list has no entry for the
      // title.
      EchoAndSendToNick(m_strNick, text);
    }
  }
  // Every branch above comes through here, notices included, so listeners learn what was typed,
  // not that it was delivered.
  m_Sent.Broadcast<CCollectAll<INT>>(text.c_str(), static_cast<INT>(text.size()));
  m_pInput->Clear();
  return 1;
}

// The text passed in is ignored; Send reads the input box itself, so Enter and the button act
// alike.
INT CInternetMainChatPanel::OnEnter(CGuiTextBox*, const char*) { return Send(); }
INT CInternetMainChatPanel::OnSendClicked(CGuiButton*) { return Send(); }
