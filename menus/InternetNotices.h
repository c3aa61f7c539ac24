// What the internet main menu runs each frame besides its relogon: the
// queue of notice boxes of the online screens (shown one at a time, each
// when the internet main menu is not busy), the friends' messages and
// requests the lobby has taken in (one handled a frame: a message goes to
// the chat window, a request becomes a notice), and the seam through which
// the online screens reach the chat window (its layouts, its current tab,
// its friend messages).
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "gui/GuiEventSinks.h"
#include "menus/MenuMessageBox.h"
#include "platform/win32/Win32Types.h"

// The chat window of the online screens, as the other screens use it.
class IInternetChatWindow {
 public:
  virtual ~IInternetChatWindow() = default;
  virtual bool HasCurrentChatTab() const = 0;
  // The tall layout beside the lobby pre-menu, the compact one otherwise.
  virtual void UseMainLayout() = 0;
  virtual void UseCompactLayout() = 0;
  // A friend's message (his profile id, nickname and text).
  virtual void OnFriendMessage(DWORD profile, const char* nick, const char* text) = 0;
};
inline constexpr char INTERNET_CHAT_WINDOW_NAME[] = "InternetMainChatWnd";
// The live chat window screen when it offers this seam, else null.
IInternetChatWindow* FindInternetChatWindow();

// The most notices waiting; more are dropped (and logged).
inline constexpr int NOTICEQUEUE_MAX = 32;
// The text key of a friendship request's notice ("%s" the sender).
inline constexpr char NOTICEQUEUE_FRIEND_REQUEST_KEY[] = "Menu.Inet.FriendRequest";

class CNoticeQueue {
 public:
  CNoticeQueue();
  ~CNoticeQueue();
  CNoticeQueue(const CNoticeQueue&) = delete;
  CNoticeQueue& operator=(const CNoticeQueue&) = delete;

  // Queues a notice; texts from the online services have bytes below 0x20
  // removed. False when the queue is full. A notice of a friend's request
  // (his profile id given) asks Yes or No and passes the answer to the
  // friend list's answer handler.
  bool Add(const std::string& text, const std::string& caption, DWORD requestProfile = 0);
  // Queues a notice that asks Yes or No and hands the answer (MENUMB_YES or
  // another) to answer. False when the queue is full.
  bool AddQuestion(const std::string& text, const std::string& caption, std::function<void(INT)> answer);
  int GetCount() const { return static_cast<int>(m_Notices.size()); }
  bool IsShowing() const { return m_bShowing; }
  // Empties the queue and clears the showing flag (the box is hidden).
  void Reset();
  // Shows the next notice (a box with Ok over the menu shade) when none is
  // showing and the internet main menu is not busy; whether one was shown.
  bool ShowNext();
  // The box (made at the first showing, on the GUI then running).
  CMenuMessageBox& GetBox();

  INT OnClosed(CMenuMessageBox* box, INT result);

 private:
  struct SNotice {
    std::string strText;
    std::string strCaption;
    DWORD dwRequestProfile = 0;
    std::function<void(INT)> answer;
  };
  std::deque<SNotice> m_Notices;
  // The friend whose request the shown box asks about (0: none).
  DWORD m_dwShownRequest = 0;
  // The answer of the shown question (empty: none).
  std::function<void(INT)> m_ShownAnswer;
  bool m_bShowing = false;
  std::unique_ptr<CMenuMessageBox> m_pBox;
  CMenuMessageBoxEventSink m_ClosedSink{this, &CNoticeQueue::OnClosed};
};

CNoticeQueue& GetNoticeQueue();
// Gives the queue back (its box goes with the front end).
void ReleaseNoticeQueue();

namespace FriendList {
// Handles the next friend message the online lobby holds: a message goes to
// the chat window (none: dropped), a request becomes a notice. Whether one
// was handled. A removal ("FDEL") reaches the chat window as a message.
bool OnBuddyMessage();
// The answer to a friend's request box: Yes (MENUMB_YES) accepts, any
// other answer declines.
void OnRequestAnswer(DWORD profile, INT answer);
}  // namespace FriendList
