/*
 * Keeps nicknames by profile id in one map made on first use, and turns a presence status into its
 * shown text.
 */
#include "net/lobby/PlayerNames.h"

#include <map>

#include "core/system/XxxSystem.h"
#include "net/lobby/LobbyProtocol.h"

namespace NGameNet {

namespace {

std::map<DWORD, std::string>& PlayerNameCache() {
  static std::map<DWORD, std::string> cache;
  return cache;
}

}  // namespace

void RememberPlayerName(DWORD profile, const char* nickname) {
  if (profile == 0 || nickname == nullptr) return;
  // The name is cleaned and cut before the test for empty, so one made only of removed bytes is
  // never stored.
  const std::string name = LobbyPlainText(nickname).substr(0, kLobbyNickMax);
  if (name.empty()) return;
  std::map<DWORD, std::string>& cache = PlayerNameCache();
  // A full cache refuses new ids rather than dropping old ones.
  if (cache.count(profile) != 0 || cache.size() >= kPlayerNamesMax) return;
  cache.emplace(profile, name);
}

std::string RememberedPlayerName(DWORD profile) {
  const auto found = PlayerNameCache().find(profile);
  return found != PlayerNameCache().end() ? found->second : "";
}

void ForgetPlayerNames() { PlayerNameCache().clear(); }

std::string PlayerStatusName(int status) {
  static const char* const kWords[6] = {"Offline", "Online", "Playing", "Staging", "Chatting", "Away"};
  if (status < 0 || status > 5) return "";
  const std::string key = std::string("GameNet.PlayerStatus.") + kWords[status] + ".Name";
  // Status 2 looks up "GameNet.PlayerStatus.Playing.Name"; "Playing" is shown if that gives no
  // text.
  const CXxxString text = XxxGetLocalizedTextC(key.c_str(), kWords[status]);
  return text.GetText() != nullptr && *text.GetText() != 0 ? std::string(text.GetText()) : kWords[status];
}

}  // namespace NGameNet
