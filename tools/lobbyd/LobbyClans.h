// The clan page of the statistics web service ("_clan.asp"): the twelve
// clan commands on the clan tables of the service's database, each decided
// by the rank the service holds for the session's own account, and the
// plain query that answers the account's clan in reply lines
// (docs/lobby.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/lobbyd/LobbyService.h"

class CLobbyStore;

// The most members of one clan and the most invitations one player holds.
inline constexpr size_t kLobbyClanMembersMax = 100;
inline constexpr size_t kLobbyClanInvitationsMax = 5;

// The answer of the page to a form body posted by the account's session:
// 400 "error<Request>" for a body that does not read, else 200 with an
// "error<code>" line for a refused command (the store unchanged), then the
// account's clan when the body asks "query=1", and "end".
SLobbyWebAnswer LobbyAnswerClan(CLobbyStore& store, std::int64_t account, const std::string& body);

// The rank the service holds for the account in its clan (0 without one);
// false on a store fault.
bool LobbyClanRankOf(CLobbyStore& store, std::int64_t account, int& rank);
