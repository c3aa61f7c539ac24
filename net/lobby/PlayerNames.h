// The online players' names the front end keeps: the name cache of profile
// ids (the first nickname given for an id wins; it lives until the program
// ends or the cache is emptied) and the shown names of the presence
// statuses.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

namespace NGameNet {

// The cache holds at most this many ids; more are not kept.
inline constexpr size_t kPlayerNamesMax = 4096;

// Keeps the nickname of a profile id (bytes below 0x20 removed, at most 30
// bytes); the first name wins, an empty name or id 0 is ignored.
void RememberPlayerName(DWORD profile, const char* nickname);
// The kept nickname of a profile id, or empty.
std::string RememberedPlayerName(DWORD profile);
void ForgetPlayerNames();

// The text of "GameNet.PlayerStatus.<Offline|Online|Playing|Staging|
// Chatting|Away>.Name" for the statuses 0 to 5 (the key's last word when
// the text table has none), empty for any other status.
std::string PlayerStatusName(int status);

}  // namespace NGameNet
