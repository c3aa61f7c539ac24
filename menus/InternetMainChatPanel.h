// One conversation of the internet chat: the chat of a room or a private
// conversation with one player. The panel shows the received lines with a
// time stamp, offers an input line and Send, sends what the player types
// to the room or to the partner, and tells whoever listens what was sent.
// The chat window keeps one panel per tab and places them; the staging
// room and the team automatch have it open a tab for their room's chat.
//
// The panel talks to the online side through three small interfaces: the
// room whose chat it is (IChatPanelRoom), the lobby for private and friend
// messages (IChatPanelLobby) and the chat window that holds the tabs
// (IChatPanelWindow). Until the online screens fill them in, a panel has a
// room only when its creator gives one, the lobby is not logged in, and no
// chat window holds the panel (every panel counts as the current one).
#pragma once

#include <functional>
#include <string>

#include "gui/GuiEventSinks.h"
#include "gui/GuiWindow.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiTextBox.h"

class CPlayer;
class CTabControl;

inline constexpr char CHATPANEL_MAIN_LAYOUT[] = "Gui\\inet\\InternetMainChatPanel.xml";
inline constexpr char CHATPANEL_COMPACT_LAYOUT[] = "Gui\\inet\\InternetChatPanel.xml";
// The longest text sent.
inline constexpr int CHATPANEL_INPUT_LIMIT = 500;
// Line kinds: a notice of the system, a chat message.
inline constexpr int CHATPANEL_NOTICE = 1;
inline constexpr int CHATPANEL_MESSAGE = 2;
inline constexpr DWORD CHATPANEL_NAME_COLOR = 0xFFE6C054u;
inline constexpr DWORD CHATPANEL_TEXT_COLOR = 0xFFFFFFFEu;
// A message sent as a friend message (the partner is not in the chat).
inline constexpr DWORD CHATPANEL_FRIEND_TEXT_COLOR = 0xFFC0C0FEu;
inline constexpr char CHATPANEL_NOTICE_PREFIX[] = "\bff888888* ";
// The tab of a panel that is not the current one, when a line arrives.
inline constexpr DWORD CHATPANEL_NOTICE_TAB_COLOR = 0xFF00008Cu;
inline constexpr DWORD CHATPANEL_MESSAGE_TAB_COLOR = 0xFFC80000u;
// The notice of a send while not joined or not logged in.
inline constexpr DWORD CHATPANEL_NOT_JOINED = 0x8004A01Bu;
// The lobby's state while logged in and online.
inline constexpr int CHATPANEL_LOBBY_LOGGED_IN = 8;
// A colour escape: byte 8 and eight hex digits.
inline constexpr size_t CHATPANEL_ESCAPE_LENGTH = 9;

// The room whose chat a panel is.
class IChatPanelRoom {
 public:
  virtual ~IChatPanelRoom() = default;
  virtual bool IsJoined() const = 0;
  // Sends the text to the room's players (flag 0 from the panel).
  virtual void Send(const char* text, DWORD flag) = 0;
};

// A friend of the friends list as the panel needs it.
struct SChatPanelFriend {
  bool bHasProfile = false;
  DWORD dwProfile = 0;
  bool bOnline = false;
};

// The lobby as the private panels need it.
class IChatPanelLobby {
 public:
  virtual ~IChatPanelLobby() = default;
  virtual int State() const = 0;
  // The friend of that name: false when the friends list has none.
  virtual bool FindFriend(const char* name, SChatPanelFriend& found) const = 0;
  // The chat nickname of a profile; empty when the lobby knows none.
  virtual std::string ChatNickOf(DWORD profile) const = 0;
  virtual void SendPrivateMessage(const char* nick, const char* text, DWORD flag) = 0;
  virtual void SendFriendMessage(DWORD profile, const char* text) = 0;
  // The local player's lobby name.
  virtual std::string OwnName() const = 0;
  // A name without the lobby's nickname suffix.
  virtual std::string WithoutNickSuffix(const char* name) const = 0;
};

class CInternetMainChatPanel;

// The chat window that holds the panels' tabs.
class IChatPanelWindow {
 public:
  virtual ~IChatPanelWindow() = default;
  virtual bool IsCurrentPanel(const CInternetMainChatPanel* panel) const = 0;
  // The tab control whose tabs the panels' tab ids name (null: none).
  virtual CTabControl* ChatTabs() = 0;
  // Whether the internet pre-menu screen is shown (the main layout).
  virtual bool IsPreMenuVisible() const = 0;
};

// The interfaces in use (null: the stand-ins above).
void SetChatPanelLobby(IChatPanelLobby* lobby);
IChatPanelLobby& GetChatPanelLobby();
void SetChatPanelWindow(IChatPanelWindow* window);
IChatPanelWindow& GetChatPanelWindow();
// The local hour and minute of a line's time stamp (null: local time).
void SetChatPanelClock(std::function<void(int& hour, int& minute)> clock);
// "[hh:mm] " of the clock.
std::string ChatPanelTimeStamp();

// Keeps only the bytes of 0x20 and above.
std::string ChatPanelCleanText(const char* text);
// A line with its time stamp: after a leading colour escape when the text
// is longer than 8 characters, else before everything. Reads exactly
// length bytes.
std::string ChatPanelStampLine(const char* text, size_t length, const std::string& stamp);
// The colour escape of a colour.
std::string ChatPanelEscape(DWORD color);

// What the scroll position was before a change of a box, and the rule that
// restores it: within 2 pixels of the bottom the newest line stays in view,
// further up the same lines stay.
struct SChatScrollMemory {
  INT nContentHeight = 0;
  INT nClientHeight = 0;
  INT nDistance = 0;
  void Save(const CGuiTextBox& box);
  void Restore(CGuiTextBox& box) const;
};
// Appends a line wrapped to the box's client width in its font, the caret
// at the start of the last line, the scroll position kept by the rule.
void ChatPanelAppend(CGuiTextBox& box, const std::string& line);

using CChatPanelSentList = CEventSinkList<INT, const char*, INT>;
using CChatPanelSentSink = CEventSink<INT, const char*, INT>;

class CInternetMainChatPanel : public CGuiWindow {
 public:
  CInternetMainChatPanel(const char* title, INT titleLength, IChatPanelRoom* room, DWORD partnerId,
                         CPlayer* partner, const char* nick, INT nickLength);
  ~CInternetMainChatPanel() override;

  // A hit only where a visible child lies under the point.
  bool HitTest(const SPoint& point) override;
  // Showing gives the input box the keyboard focus.
  void SetVisible(bool visible) override;

  void UseCompactLayout();
  void UseMainLayout();
  void SetTitle(const char* title, INT length);
  void SetRoom(IChatPanelRoom* room) { m_pRoom = room; }
  void SetSendToolTip(const char* text);
  bool IsPrivate() const;
  // Kind 1 a notice, 2 a message; other kinds leave the tab alone.
  void AddLine(int kind, const char* text, INT length, bool withTimeStamp);
  void AddMessage(const char* name, INT nameLength, DWORD nameColor, const char* text, INT textLength,
                  DWORD textColor, bool withTimeStamp);
  void ClearTexts();
  INT Send();

  // The tab id the chat window gives the panel (negative: a private
  // partner who left; the tab is its absolute value).
  void SetTabId(INT id) { m_nTabId = id; }
  INT GetTabId() const { return m_nTabId; }

  const std::string& GetTitle() const { return m_strTitle; }
  IChatPanelRoom* GetRoom() const { return m_pRoom; }
  DWORD GetPartnerId() const { return m_dwPartnerId; }
  CPlayer* GetPartner() const { return m_pPartner; }
  const std::string& GetPartnerNick() const { return m_strNick; }
  CGuiTextBox* GetOutput() const { return m_pOutput; }
  CGuiTextBox* GetInput() const { return m_pInput; }
  CGuiButton* GetSendButton() const { return m_pSendBtn; }
  const char* GetLayout() const { return m_pszLayout; }

  CChatPanelSentList m_Sent;

 private:
  void LoadPanelLayout(const char* layout);
  // Another layout with the scroll position kept.
  void SwitchLayout(const char* layout);
  void FindControls();
  void SetUpControls();
  INT OnEnter(CGuiTextBox* box, const char* text);
  INT OnSendClicked(CGuiButton* button);
  void AddNotice(DWORD code);
  void EchoAndSendToNick(const std::string& nick, const std::string& text);

  std::string m_strTitle;
  IChatPanelRoom* m_pRoom = nullptr;
  DWORD m_dwPartnerId = 0;
  CPlayer* m_pPartner = nullptr;
  std::string m_strNick;
  CGuiTextBox* m_pOutput = nullptr;
  CGuiTextBox* m_pInput = nullptr;
  CGuiButton* m_pSendBtn = nullptr;
  SChatScrollMemory m_Scroll;
  INT m_nTabId = 0;
  const char* m_pszLayout = nullptr;
  CGuiTextBoxEventSink m_EnterSink{this, &CInternetMainChatPanel::OnEnter};
  CGuiButtonEventSink m_SendSink{this, &CInternetMainChatPanel::OnSendClicked};
};
