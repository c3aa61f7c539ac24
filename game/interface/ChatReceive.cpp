/*
 * Turns chat notices from the network into filtered lines for the chat output and the log.
 * ListenToChat subscribes OnChatNotice, which hands sender and text to ShowReceivedChat.
 */
#include "game/interface/ChatReceive.h"

#include "game/dialogs/ChatText.h"
#include "game/interface/GameUi.h"
#include "game/players/Player.h"
#include "net/NetNotices.h"

namespace {

DWORD g_dwChatSubscription = 0;

void OnChatNotice(const SNetNotice& notice, void*) {
  ui::ShowReceivedChat(notice.adwValues[0], notice.strText.c_str());
}

}  // namespace

namespace ui {

std::string ReceivedChatLine(DWORD sender, const char* text) {
  // The range check runs on the unsigned value, so a huge sender cannot become a negative index;
  // it gets an empty name.
  const CPlayer* player = sender < static_cast<DWORD>(kPlayerNormalCount) ? CPlayer::Get(static_cast<int>(sender)) : nullptr;
  // A player's name comes from another machine too.
  const std::string name = FilterChatLine(player != nullptr ? player->GetName() : "");
  return name + ": " + FilterChatLine(text != nullptr ? text : "");
}

void ShowReceivedChat(DWORD sender, const char* text) {
  if (g_pGameUi == nullptr) return;
  const std::string line = ReceivedChatLine(sender, text);
  g_pGameUi->ShowChatOutputLine(line.c_str());
  g_pGameUi->AddChatLogLine(line.c_str());
}

void ListenToChat(bool on) {
  // Dropping the old subscription first keeps a repeated call with on from showing each line
  // twice.
  if (g_dwChatSubscription != 0) {
    NetUnsubscribeNotices(g_dwChatSubscription);
    g_dwChatSubscription = 0;
  }
  if (on) g_dwChatSubscription = NetSubscribeNotices(kNetNoticeChat, &OnChatNotice, nullptr);
}

}  // namespace ui
