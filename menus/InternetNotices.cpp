/*
 * Holds notices back until the internet main menu is free, shows them in one reused box and routes
 * each answer to its handler. Add and AddQuestion fill the queue, the menu's tick calls ShowNext,
 * and the closing box calls OnClosed, which makes room for the next. m_bShowing is set between
 * those two and keeps a second box from opening. OnBuddyMessage feeds friend requests into the
 * same queue.
 */
#include "menus/InternetNotices.h"

#include <memory>

#include "core/system/XxxSystem.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "menus/InternetMainMenu.h"
#include "menus/MenuScreen.h"
#include "menus/MenuText.h"
#include "menus/ScreenEffects.h"
#include "net/lobby/LobbyClient.h"

namespace {

std::unique_ptr<CNoticeQueue> g_pNoticeQueue;

}  // namespace

IInternetChatWindow* FindInternetChatWindow() {
  // dynamic_cast turns a null pointer into null, so a screen that does not exist needs no test of
  // its own.
  return dynamic_cast<IInternetChatWindow*>(FindMenuScreen(INTERNET_CHAT_WINDOW_NAME));
}

CNoticeQueue::CNoticeQueue() = default;

CNoticeQueue::~CNoticeQueue() {
  m_ClosedSink.Reconnect(nullptr);
  // The box is owned here but is a child of the desktop, so it is unlinked before the unique_ptr
  // deletes it.
  if (m_pBox && m_pBox->GetParent() != nullptr) m_pBox->GetParent()->RemoveChild(m_pBox.get());
}

CMenuMessageBox& CNoticeQueue::GetBox() {
  if (!m_pBox) {
    m_pBox = std::make_unique<CMenuMessageBox>();
    m_pBox->Create();
  }
  return *m_pBox;
}

bool CNoticeQueue::Add(const std::string& text, const std::string& caption, DWORD requestProfile) {
  // The notice on the screen has already left the deque, so 32 can wait behind it.
  if (GetCount() >= NOTICEQUEUE_MAX) {
    MenuLogWarning("the notice queue is full, a notice is dropped");
    return false;
  }
  m_Notices.push_back(SNotice{LobbyPlainText(text), LobbyPlainText(caption), requestProfile, nullptr});
  return true;
}

bool CNoticeQueue::AddQuestion(const std::string& text, const std::string& caption, std::function<void(INT)> answer) {
  if (GetCount() >= NOTICEQUEUE_MAX) {
    MenuLogWarning("the notice queue is full, a notice is dropped");
    return false;
  }
  m_Notices.push_back(SNotice{LobbyPlainText(text), LobbyPlainText(caption), 0, std::move(answer)});
  return true;
}

// Dropped questions and friend requests get no answer at all. The sink is cut before the box is
// hidden, so hiding it cannot run OnClosed.
void CNoticeQueue::Reset() {
  m_Notices.clear();
  if (m_bShowing && m_pBox) {
    m_ClosedSink.Reconnect(nullptr);
    m_pBox->SetVisible(false);
    if (m_pBox->GetParent() != nullptr) m_pBox->GetParent()->RemoveChild(m_pBox.get());
  }
  m_bShowing = false;
  m_dwShownRequest = 0;
  m_ShownAnswer = nullptr;
}

bool CNoticeQueue::ShowNext() {
  if (m_bShowing || m_Notices.empty()) return false;
  const auto* main = dynamic_cast<const CInternetMainMenu*>(g_pInternetMainMenu);
  if (main == nullptr || main->IsBusy()) return false;
  CMenuMessageBox& box = GetBox();
  // A copy, because pop_front destroys the element. It is taken only after the checks above, so a
  // refused call loses no notice.
  const SNotice notice = m_Notices.front();
  m_Notices.pop_front();
  if (CGuiDesktop* desktop = GuiGetActiveDesktop(); desktop != nullptr && box.GetParent() != desktop) {
    if (box.GetParent() != nullptr) box.GetParent()->RemoveChild(&box);
    desktop->AddChild(&box);
  }
  m_bShowing = true;
  ui::ShowMenuShade();
  m_dwShownRequest = notice.dwRequestProfile;
  m_ShownAnswer = notice.answer;
  if (notice.dwRequestProfile != 0 || notice.answer)
    box.Show(notice.strText.c_str(), notice.strCaption.c_str(), MENUMB_YES, MENUMB_NO);
  else
    box.Show(notice.strText.c_str(), notice.strCaption.c_str(), MENUMB_OK);
  box.Run(&m_ClosedSink);
  return true;
}

INT CNoticeQueue::OnClosed(CMenuMessageBox*, INT result) {
  m_bShowing = false;
  // The shown state is moved out and cleared before the handlers run, so they meet a queue that
  // shows nothing. A moved-from std::function has no specified value, hence the explicit null.
  const DWORD request = m_dwShownRequest;
  m_dwShownRequest = 0;
  const std::function<void(INT)> answer = std::move(m_ShownAnswer);
  m_ShownAnswer = nullptr;
  if (request != 0) FriendList::OnRequestAnswer(request, result);
  if (answer) answer(result);
  ui::HideMenuShade();
  if (g_pInternetMainMenu != nullptr) g_pInternetMainMenu->RestoreFocus();
  return 0;
}

CNoticeQueue& GetNoticeQueue() {
  if (!g_pNoticeQueue) g_pNoticeQueue = std::make_unique<CNoticeQueue>();
  return *g_pNoticeQueue;
}

void ReleaseNoticeQueue() { g_pNoticeQueue.reset(); }

namespace FriendList {

bool OnBuddyMessage() {
  NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby();
  NGameNet::SLobbyFriendMessage message;
  if (lobby == nullptr || !lobby->TakeFriendMessage(message)) return false;
  // A friend without a nickname goes by his profile id.
  const std::string sender = message.strNick.empty() ? std::to_string(message.dwProfile) : message.strNick;
  if (message.eKind == NGameNet::SLobbyFriendMessage::Request) {
    std::string text = XxxGetLocalizedTextC(NOTICEQUEUE_FRIEND_REQUEST_KEY, "").GetText();
    // Replaced as plain text, not through printf, so a percent sign in a nickname does no harm.
    // "%s asks" with Anna gives "Anna asks"; a text without the mark gets the name in front.
    const size_t mark = text.find("%s");
    if (mark != std::string::npos) {
      text.replace(mark, 2, sender);
    } else {
      text = sender + (text.empty() ? "" : " " + text);
    }
    if (!message.strText.empty()) text += "\n" + message.strText;
    GetNoticeQueue().Add(text, "", message.dwProfile);
  } else if (IInternetChatWindow* chat = FindInternetChatWindow()) {
    chat->OnFriendMessage(message.dwProfile, sender.c_str(), message.strText.c_str());
  }
  return true;
}

void OnRequestAnswer(DWORD profile, INT answer) {
  if (NGameNet::CFriendList* friends = NGameNet::GetFriendList()) friends->AnswerRequest(profile, answer == MENUMB_YES);
}

}  // namespace FriendList
