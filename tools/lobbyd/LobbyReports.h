// The game reports page of the lobby service: what the host of a finished
// internet game reports of its players' figures, kept in the store for the
// ranking pages.
#pragma once

#include <cstdint>
#include <string>

#include "net/lobby/GameReport.h"
#include "tools/lobbyd/LobbyService.h"
#include "tools/lobbyd/LobbyStore.h"

// The most players a report holds (the game's player slots).
inline constexpr int kLobbyReportPlayersMax = 12;
// The figures of each player, in the order the game sends them, kept under
// the game report's key names.
inline constexpr int kLobbyReportKeyCount = kGameReportKeyCount;
inline const char* const (&kLobbyReportKeys)[kLobbyReportKeyCount] = kGameReportKeys;
// The longest body read (it is read as a request line after "WEB ").
inline constexpr size_t kLobbyReportBodyMax = 4092;
// The longest nickname of a reported player.
inline constexpr size_t kLobbyReportNickMax = 30;

// "/_report.asp" of the session's account: the form fields "automatch"
// (optional: -1 or the automatch game type 0 to 7) and "p0" to "p11", each
// player's "<slot> <21 figures> <nick>" joined by blanks (slot 0 to 11,
// each once; figures signed 32-bit decimal without leading zeros; nick 1
// to 30 bytes above 0x20 other than 0x7F), from p0 on without a gap. Kept:
// 200 with "report<id>" and "end"; a body that does not check: 400
// "error<Request>" and nothing kept; a store fault 500 "error<Store>".
SLobbyWebAnswer LobbyAnswerReport(CLobbyStore& store, std::int64_t account, const std::string& body);
