/*
 * Collects the end-game figures of each player, turns them into one form body and posts it to the
 * lobby service. LobbyReportEndedGame drives this: the installed writer fills a report through
 * BeginPlayer and SetKey, then LobbyPostGameReport encodes and sends it. BeginPlayer must come
 * before the keys of its player, since SetKey writes to the last entry. The writer and the
 * automatch mark are shared by the whole program.
 */
#include "net/lobby/GameReport.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/errors/XxxLog.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyProtocol.h"
#include "net/lobby/WebQuery.h"

const char* const kGameReportKeys[kGameReportKeyCount] = {
    "UnitScore",         "BuildingScore",      "ResourceScore",   "TotalScore",           "UnitsProduced",
    "UnitsKilled",       "UnitsLost",          "MercenariesHired", "LargestArmy",         "ExperienceGained",
    "BuildingsProduced", "BuildingsDestroyed", "BuildingsLost",   "NPCBuildingsCaptured", "ResearchesCompleted",
    "GoldHarvested",     "GoldSpent",          "WoodHarvested",   "WoodSpent",            "GemHarvested",
    "GemSpent"};

namespace {

int g_iReportAutoMatchType = -1;
PFN_GAME_REPORT_WRITER g_pReportWriter = nullptr;


}  // namespace

bool CStatsGameReport::BeginPlayer(int slot, const std::string& nick) {
  if (slot < 0 || slot >= kGameReportPlayersMax) return false;
  for (size_t n = 0; n < m_Players.size(); ++n) {
    if (m_Players[n].iSlot != slot) continue;
    // Started over: it becomes the player begun last.
    m_Players.erase(m_Players.begin() + static_cast<std::ptrdiff_t>(n));
    // Each slot occurs at most once, and the erase has shifted the entries, so the search ends
    // here.
    break;
  }
  if (m_Players.size() >= static_cast<size_t>(kGameReportPlayersMax)) return false;
  SPlayer player;
  player.iSlot = slot;
  // A nickname has no blank nor control byte.
  for (char c : nick) {
    const unsigned char u = static_cast<unsigned char>(c);
    // The blank separates the fields of a report line, so one inside a nickname would split it.
    // The unsigned copy keeps bytes from 0x80 up, which a signed char would make negative.
    if (u > 0x20 && u != 0x7F && player.strNick.size() < kGameReportNickMax) player.strNick.push_back(c);
  }
  // A nickname with nothing left still needs a field: slot 0 becomes "Player1".
  if (player.strNick.empty()) player.strNick = "Player" + std::to_string(slot + 1);
  m_Players.push_back(player);
  return true;
}

void CStatsGameReport::SetKey(const char* key, const char* text) {
  if (m_Players.empty() || key == nullptr || text == nullptr) return;
  int index = -1;
  for (int n = 0; n < kGameReportKeyCount; ++n)
    if (std::strcmp(key, kGameReportKeys[n]) == 0) index = n;
  if (index < 0 || *text == '\0') return;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not reset it on success, so an old error would
  // otherwise refuse a good number. The end test refuses "12x", and a refused text leaves the
  // earlier figure in place.
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return;
  m_Players.back().values[static_cast<size_t>(index)] = static_cast<LONG>(value);
}

void ReportSetKeyFormat(CStatsGameReport* report, const char* key, const char* format, ...) {
  if (report == nullptr || format == nullptr) return;
  // Longer output is cut to 63 characters, ample for a 32-bit number.
  char text[64];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  report->SetKey(key, text);
}

void SetGameReportWriter(PFN_GAME_REPORT_WRITER writer) { g_pReportWriter = writer; }

void GameSpyGameReport(int gameType, int value) {
  g_iReportAutoMatchType = value != 0 && gameType >= 0 && gameType <= 7 ? gameType : -1;
}

int GameReportAutoMatchType() { return g_iReportAutoMatchType; }

std::string StatsReportBody(const CStatsGameReport& report) {
  if (report.Players().empty()) return "";
  std::string body = "automatch=" + FormEncode(std::to_string(report.AutoMatchType()));
  // Counts entries, not slots: if slot 3 was begun first, its line starts with "3" but is sent as
  // p0.
  int place = 0;
  for (const CStatsGameReport::SPlayer& player : report.Players()) {
    std::string line = std::to_string(player.iSlot);
    for (LONG value : player.values) line += " " + std::to_string(static_cast<long>(value));
    line += " " + player.strNick;
    body += "&p" + std::to_string(place++) + "=" + FormEncode(line);
  }
  return body;
}

DWORD LobbyPostGameReport(NGameNet::CWebQuery& query, const CStatsGameReport& report) {
  const std::string body = StatsReportBody(report);
  // A writer that began no player gives an empty body and ends here, so LobbyReportEndedGame logs
  // the warning.
  if (body.empty() || body.size() > kGameReportBodyMax) return NGameNet::kWebErrBadRequest;
  return NGameNet::WebPostRequest(query, kGameReportPage, body.c_str());
}

void LobbyReportEndedGame() {
  NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby();
  if (lobby == nullptr || !lobby->IsOnline() || g_pReportWriter == nullptr) return;
  CStatsGameReport report;
  // Runs before the mark is reset, so the writer can still read it through
  // GameReportAutoMatchType.
  g_pReportWriter(report);
  // The marks hold for one game.
  g_iReportAutoMatchType = -1;
  // The query lives until the next game's report: its answer is not awaited,
  // and a later one is dropped.
  static NGameNet::CWebQuery* s_pQuery = nullptr;
  delete s_pQuery;
  s_pQuery = new NGameNet::CWebQuery;
  const DWORD code = LobbyPostGameReport(*s_pQuery, report);
  if (code != 0) XxxLog("WARNING: the game's report was not sent [%#010x]", static_cast<unsigned>(code));
}
