// The profile requests of the lobby service: a player's change of his own
// profile (names, home page, country, what is public, his password) over
// his session, and the public fields of a player's web status page.
#pragma once

#include <cstdint>
#include <string>

#include "net/lobby/LobbyProtocol.h"
#include "tools/lobbyd/LobbyStore.h"

// Longest first or last name and home page a profile keeps.
inline constexpr size_t kLobbyProfileNameMax = 30;
inline constexpr size_t kLobbyProfileHomepageMax = 75;
// The bits a public mask may hold (home page 1, country 4, e-mail 32).
inline constexpr int kLobbyPublicMaskAll = kLobbyPublicHomepage | kLobbyPublicCountry | kLobbyPublicEmail;

// "SETPROFILE" of a logged-in account: the fields firstname, lastname,
// homepage, country, mask and the pair oldpass/pass, each optional, are
// stored step by step in that order, each on its own; the answer
// "OK SETPROFILE" names every step that was asked with "ok" or the code
// (8 hexadecimal digits) that refused it. An unknown field or a request
// that asks nothing is refused whole (0x8004A047). The passwords are never
// logged nor answered.
std::string LobbySaveProfile(CLobbyStore& store, const SLobbyAccount& account, const SLobbyLine& request);

// The web status lines of a player for "/_player.asp" (CR LF after each,
// values form-encoded): nick, status, firstname, lastname and mask always;
// email, homepage and country only when his mask makes them public or the
// viewer is the player himself. Empty when the store fails.
std::string LobbyPlayerWebLines(CLobbyStore& store, std::int64_t viewer, std::int64_t id);
