// The report of a finished internet game: the host writes each player's
// end-game figures under their keys and posts the report to the lobby
// service's "_report.asp" page, which keeps it for the ranking pages. An
// automatch game's report carries the automatch's game type.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"


namespace NGameNet {
class CWebQuery;
}

// The most players a report holds and the figures of each, in the order
// they are sent.
inline constexpr int kGameReportPlayersMax = 12;
inline constexpr int kGameReportKeyCount = 21;
extern const char* const kGameReportKeys[kGameReportKeyCount];
// The longest nickname a report sends (longer ones are cut).
inline constexpr size_t kGameReportNickMax = 30;
// The longest body the page reads (the service reads a form body as one
// request line of the lobby's protocol after a verb and a blank).
inline constexpr size_t kGameReportBodyMax = 4092;
// The page the reports go to.
inline constexpr const char kGameReportPage[] = "_report.asp";

class CStatsGameReport {
 public:
  struct SPlayer {
    int iSlot = 0;
    std::string strNick;
    std::array<LONG, kGameReportKeyCount> values{};
  };
  void Clear() { m_Players.clear(); }
  // Starts the figures of the player slot 0 to 11 (a slot again starts it
  // over); the keys set next are his. False for another slot or past
  // kGameReportPlayersMax players.
  bool BeginPlayer(int slot, const std::string& nick);
  // The figure of one of the keys for the player begun last: a decimal
  // number of 32 bits; an unknown key or another text is ignored.
  void SetKey(const char* key, const char* text);
  const std::vector<SPlayer>& Players() const { return m_Players; }
  // -1, or the automatch game type 0 to 7 of the game.
  int AutoMatchType() const { return m_iAutoMatchType; }
  void SetAutoMatchType(int type) { m_iAutoMatchType = type >= 0 && type <= 7 ? type : -1; }

 private:
  std::vector<SPlayer> m_Players;
  int m_iAutoMatchType = -1;
};

// Hands (key, format, arguments) to the report's keyed-value formatter.
void ReportSetKeyFormat(CStatsGameReport* report, const char* key, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// What writes the ended game's figures into a report: the game installs it
// (the report keeps nothing without one).
using PFN_GAME_REPORT_WRITER = void (*)(CStatsGameReport& report);
void SetGameReportWriter(PFN_GAME_REPORT_WRITER writer);

// The game report marks: switched on with the game type when it is one of
// the automatch game types 0 to 7, off otherwise (value 0 switches them
// off too). The next report written carries them.
void GameSpyGameReport(int gameType, int value);
int GameReportAutoMatchType();

// The report's form body: "automatch=<type>" and "p0" on, each
// "<slot> <21 figures> <nick>" form-encoded. Empty when it holds no player.
std::string StatsReportBody(const CStatsGameReport& report);
// Posts the report under the query: 0 when it is on its way, else
// kWebErrBadRequest (no player, or a body past kGameReportBodyMax) or
// what WebPostRequest answered. Nothing is sent then.
DWORD LobbyPostGameReport(NGameNet::CWebQuery& query, const CStatsGameReport& report);
// The hosted internet game ends: when this computer hosts it and the lobby
// is online, its report is written and posted (the answer is not awaited).
void LobbyReportEndedGame();
