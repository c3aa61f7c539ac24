/*
 * Turns interface requests into network messages for the local player. Each request checks its own
 * condition against the session, the console or the player's relation record, fills a message and
 * passes it to the common local sender. Chat instead encodes its message itself and gives it to
 * the network peer along with a recipient. The console command for chat parses its arguments and
 * ends in that same chat call. Nothing here changes the game state directly.
 */
#include "game/interface/UiMessages.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <algorithm>
#include <random>

#include "files/Console.h"
#include "game/interface/UiSend.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "gameserver/players/PlayerRecords.h"
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"
#include "net/NetSystem.h"

namespace {

constexpr const char* kChatUsage = "Usage: Chat {<playerindex>|allies|observers|everyone} <message>";
// The local player's flags of an observer that already left play.
constexpr DWORD kObserverFlags = 0x100 | 0x4;

DWORD MessageFlags() { return g_GameControl.GetFlags(); }
bool MessageGameRuns() { return (MessageFlags() & GAMECONTROL_FLAG_RUNNING) != 0; }
// Either kind of pause counts, the user's or the one that comes with a message.
bool MessagePaused() { return (MessageFlags() & (GAMECONTROL_FLAG_PAUSED_USER | GAMECONTROL_FLAG_PAUSED_MESSAGE)) != 0; }
BYTE MessageLocal() { return CPlayer::GetLocalPlayerId(); }


void SendPause(bool request, BYTE reason) {
  SNetMsgPause message;
  message.bRequest = request ? 1 : 0;
  message.ucReason = reason;
  ui::SendLocalMessage(message);
}

// The local player's relation record (null without one).
const SPlayerRelations* LocalRelations() {
  const CPlayer* local = CPlayer::Get(MessageLocal());
  return local != nullptr ? local->RelationsRecord() : nullptr;
}

// Sends the change when the value differs from the table's entry.
template <class T>
void SendIfChanged(const BYTE* table, BYTE player, BYTE value) {
  // The range is tested before the table is indexed. Setting a value that is already in force
  // sends nothing.
  if (table == nullptr || player >= kRelationPlayerCount || table[player] == value) return;
  T message;
  message.ucPlayer = player;
  message.ucValue = value;
  ui::SendLocalMessage(message);
}

// Fills all sixteen bytes from four random words. The device is static, so it is opened once and
// reused.
GUID NewGuid() {
  static std::random_device device;
  GUID uuid{};
  const DWORD words[4] = {device(), device(), device(), device()};
  static_assert(sizeof(words) == sizeof(GUID));
  std::memcpy(&uuid, words, sizeof(uuid));
  return uuid;
}

DWORD CmdChat(int argc, const char** argv, void*) {
  DWORD recipient = 0;
  // The name, the recipient and at least one word are needed, hence three arguments.
  if (argc < 3 || !ui::ParseChatRecipient(argv[1], &recipient)) {
    if (g_pConsole != nullptr) g_pConsole->Print("%s", kChatUsage);
    return 1;
  }
  // The console splits the message at its spaces, so the words are joined again with single ones:
  // "Chat 2 hello there" sends "hello there" to player index 1.
  std::string text;
  for (int i = 2; i < argc; ++i) {
    if (i > 2) text += ' ';
    text += argv[i] != nullptr ? argv[i] : "";
  }
  ui::SendChatText(recipient, text.c_str());
  return 1;
}

}  // namespace

namespace ui {

int RequestGamePause(BYTE reason) {
  if (!MessageGameRuns()) return 1;
  SendPause(true, reason);
  return 0;
}

void ReleaseGamePause(BYTE reason) {
  if (MessageGameRuns()) SendPause(false, reason);
}

void ToggleGamePause(BYTE reason) {
  // Asks for the opposite of the present state, so a paused game gets a release and a running one
  // a request.
  if (MessageGameRuns()) SendPause(!MessagePaused(), reason);
}

void RequestNetworkSave(const char* name) {
  // A replay takes no save requests.
  if (!MessageGameRuns() || g_GameControl.GetGameMode() == GAMECONTROL_MODE_REPLAY) return;
  SNetMsgSave message;
  message.strName = name != nullptr ? name : "";
  // Each request carries a fresh identifier, even when the name repeats.
  message.uuid = NewGuid();
  ui::SendLocalMessage(message);
}

void SetGameSpeed(DWORD speed) {
  // The speed cannot be changed while the game is paused.
  if (!MessageGameRuns() || MessagePaused()) return;
  const int variable = g_pConsole != nullptr ? g_pConsole->FindVariable("g_GameSpeed") : 0;
  const float current = variable > 0 ? g_pConsole->GetVariableFloat(variable) : 0.0f;
  // The current speed is cut to a whole number first: at 12.7 a request for 12 sends nothing.
  // Without the variable the current speed counts as 0.
  if (static_cast<LONGLONG>(speed) == static_cast<LONGLONG>(current)) return;
  SNetMsgGameSpeed message;
  message.dwSpeed = speed;
  ui::SendLocalMessage(message);
}

void ReportCheat(BYTE kind) {
  // Depends on multiplayer alone; whether the game runs is not asked.
  if (!g_GameControl.IsMultiplayer()) return;
  SNetMsgCheat message;
  message.ucValue = kind;
  ui::SendLocalMessage(message);
}

void BecomeObserver() {
  if (!MessageGameRuns()) return;
  const CPlayer* local = CPlayer::Get(MessageLocal());
  // Both bits must be set for the request to be dropped; a player with just one of them still
  // sends it.
  if (local != nullptr && (local->Flags() & kObserverFlags) == kObserverFlags) return;
  ui::SendLocalMessage(SNetMsgObserver{});
}

void SendChatText(DWORD recipient, const char* text) {
  if (text == nullptr || *text == 0) return;
  SNetMsgChat message;
  // Longer text is cut, so 300 bytes are sent as the first 255.
  message.strText.assign(text, std::min(std::strlen(text), kChatTextMax));
  const std::vector<BYTE> record = NetEncode(message);
  CNet::GetPeer()->SendChatMessage(MessageLocal(), recipient, record.data(), static_cast<DWORD>(record.size()));
}

void SetRelation(BYTE player, BYTE value) {
  // Without a relation record there is no table to compare with, and nothing is sent.
  const SPlayerRelations* record = LocalRelations();
  SendIfChanged<SNetMsgRelation>(record != nullptr ? record->aucRelations : nullptr, player, value);
}

void SetSharedVision(BYTE player, BYTE value) {
  const SPlayerRelations* record = LocalRelations();
  SendIfChanged<SNetMsgSharedVision>(record != nullptr ? record->abVisionGives : nullptr, player, value);
}

void SetSharedControl(BYTE player, BYTE value) {
  const SPlayerRelations* record = LocalRelations();
  SendIfChanged<SNetMsgSharedControl>(record != nullptr ? record->abControlGives : nullptr, player, value);
}

void GiveResources(BYTE player, BYTE resource, LONG amount) {
  // A gift to oneself or of nothing is dropped.
  if (player == MessageLocal() || amount == 0) return;
  SNetMsgGiveResources message;
  message.ucReceiver = player;
  message.ucResource = resource;
  message.iAmount = amount;
  ui::SendLocalMessage(message);
}

// The words are matched without regard to case. On failure the recipient is left untouched.
bool ParseChatRecipient(const char* text, DWORD* recipient) {
  if (text == nullptr || recipient == nullptr) return false;
  if (strcasecmp(text, "allies") == 0) {
    *recipient = kChatToAllies;
    return true;
  }
  if (strcasecmp(text, "observers") == 0) {
    *recipient = kChatToObservers;
    return true;
  }
  if (strcasecmp(text, "everyone") == 0) {
    *recipient = kChatToEveryone;
    return true;
  }
  char* end = nullptr;
  // Base 0 also accepts hexadecimal and octal: "3" gives index 2, "0x10" gives 15 and "010" gives
  // 7. The end pointer rejects text with no digits, and trailing characters such as in "3a".
  const long number = std::strtol(text, &end, 0);
  // A player's number counts from 1; a number below it (the most negative
  // one has no number before it) names nobody.
  if (end == text || *end != 0 || number < 1 || number > 0xFFFFFFFFL) return false;
  *recipient = static_cast<DWORD>(number - 1);
  return true;
}

void RegisterChatCommand() {
  if (g_pConsole == nullptr) return;
  g_pConsole->RegisterCommand("Chat", &CmdChat, nullptr, CONSOLE_FLAG_INTERNAL, nullptr);
}

}  // namespace ui
