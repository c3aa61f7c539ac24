// The game reports page: the body's strict reading and the report's rows.
#include "tools/lobbyd/LobbyReports.h"

#include <sqlite3.h>

#include <array>
#include <ctime>
#include <mutex>
#include <vector>

#include "net/lobby/LobbyProtocol.h"
#include "tools/lobbyd/LobbyStatement.h"

namespace {

struct SReportPlayer {
  int iSlot = 0;
  // values[n] belongs to kLobbyReportKeys[n]; the rows are written by that shared index, so both
  // orders must change together.
  std::array<std::int64_t, kLobbyReportKeyCount> values{};
  std::string strNick;
};

// A signed 32-bit decimal: an optional "-", then "0" or digits without a
// leading zero.
bool ReportNumber(const std::string& text, std::int64_t low, std::int64_t high, std::int64_t& out) {
  size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) at = 1;
  const size_t digits = text.size() - at;
  // Ten digits are enough for any 32-bit number and keep the 64-bit sum below far from
  // overflowing. "007", "-0", "-" and an empty text all stop here; a value such as 9999999999 gets
  // through and is left to the range check.
  if (digits == 0 || digits > 10 || (digits > 1 && text[at] == '0') || (negative && text == "-0")) return false;
  std::int64_t value = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return false;
    value = value * 10 + (text[at] - '0');
  }
  if (negative) value = -value;
  if (value < low || value > high) return false;
  out = value;
  return true;
}

// One player's "<slot> <21 figures> <nick>".
bool ReportPlayer(const std::string& text, SReportPlayer& out) {
  size_t start = 0;
  std::int64_t value = 0;
  // One pass more than there are figures: pass 0 reads the slot and pass n fills values[n - 1].
  // Each part must end in a blank, so a text cut off before the nickname is refused.
  for (int n = 0; n <= kLobbyReportKeyCount; ++n) {
    const size_t blank = text.find(' ', start);
    if (blank == std::string::npos) return false;
    const std::string part = text.substr(start, blank - start);
    if (n == 0) {
      if (!ReportNumber(part, 0, kLobbyReportPlayersMax - 1, value) || part[0] == '-') return false;
      out.iSlot = static_cast<int>(value);
    } else {
      if (!ReportNumber(part, INT32_MIN, INT32_MAX, value)) return false;
      out.values[n - 1] = value;
    }
    start = blank + 1;
  }
  // Everything after the last figure is the nickname. The byte check below refuses blanks, so a
  // surplus figure in the text makes the whole player bad instead of slipping into the name.
  out.strNick = text.substr(start);
  if (out.strNick.empty() || out.strNick.size() > kLobbyReportNickMax) return false;
  for (char c : out.strNick) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F) return false;
  }
  return true;
}

// One lock for the whole process, made on first use. It lets one report at a time into the
// transaction, even when callers bring separate stores.
std::mutex& ReportLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

SLobbyWebAnswer LobbyAnswerReport(CLobbyStore& store, std::int64_t account, const std::string& body) {
  const SLobbyWebAnswer bad{400, "error<Request>\r\n"};
  SLobbyLine form;
  // The "WEB " in front gives the body a verb, so the parser for lobby request lines can split the
  // form fields.
  if (body.empty() || body.size() > kLobbyReportBodyMax || ParseLobbyRequest("WEB " + body, form) != 0) return bad;
  // Stays -1 when the form has no "automatch" field, the same value a host may send itself.
  std::int64_t automatch = -1;
  std::vector<SReportPlayer> players;
  int taken = 0;
  for (const auto& field : form.fields) {
    if (field.first == "automatch") {
      if (!ReportNumber(field.second, -1, 7, automatch)) return bad;
      continue;
    }
    std::int64_t index = 0;
    if (field.first.size() < 2 || field.first[0] != 'p' ||
        !ReportNumber(field.first.substr(1), 0, kLobbyReportPlayersMax - 1, index) || field.first[1] == '-')
      return bad;
    // The fields may come in any order: "p2" first makes three places, with 0 and 1 blank until
    // their own fields are read.
    if (static_cast<size_t>(index) >= players.size()) players.resize(static_cast<size_t>(index) + 1);
    SReportPlayer& player = players[static_cast<size_t>(index)];
    if (!ReportPlayer(field.second, player)) return bad;
    // One bit for each slot, so two players claiming slot 3 both mean bit 8 and the second is
    // refused. Slots end at 11, well within an int.
    if ((taken & (1 << player.iSlot)) != 0) return bad;
    taken |= 1 << player.iSlot;
  }
  // p0 on without a gap: every place up to the last one filled.
  if (players.empty() || static_cast<int>(players.size()) != __builtin_popcount(static_cast<unsigned>(taken)))
    return bad;
  sqlite3* db = store.Database();
  const SLobbyWebAnswer fault{500, "error<Store>\r\n"};
  if (db == nullptr) return fault;
  std::lock_guard<std::mutex> hold(ReportLock());
  // IMMEDIATE takes SQLite's write lock at the start, so a busy database shows here, before any
  // row is written.
  if (!LobbyExec(db, "BEGIN IMMEDIATE")) return fault;
  bool ok = CLobbyStatement(db, "INSERT INTO game_reports (account, created, automatch) VALUES (?1, ?2, ?3)")
                .Int(1, account)
                .Int(2, static_cast<std::int64_t>(std::time(nullptr)))
                .Int(3, automatch)
                .Done();
  // Must be read before the player rows go in, since each later insert on this connection can
  // change it. After a failed insert the number means nothing, but ok then keeps it from being
  // used.
  const std::int64_t id = sqlite3_last_insert_rowid(db);
  for (const SReportPlayer& player : players) {
    ok = ok && CLobbyStatement(db, "INSERT INTO game_report_players (report, slot, nick) VALUES (?1, ?2, ?3)")
                   .Int(1, id)
                   .Int(2, player.iSlot)
                   .Text(3, player.strNick)
                   .Done();
    for (int n = 0; ok && n < kLobbyReportKeyCount; ++n) {
      ok = CLobbyStatement(db, "INSERT INTO game_report_figures (report, slot, value, key) VALUES (?1, ?2, ?3, ?4)")
               .Int(1, id)
               .Int(2, player.iSlot)
               .Int(3, player.values[static_cast<size_t>(n)])
               .Text(4, kLobbyReportKeys[n])
               .Done();
    }
  }
  // A COMMIT that fails can leave the transaction open, so it is rolled back just like a failed
  // insert; the connection could not begin another one otherwise.
  if (!ok || !LobbyExec(db, "COMMIT")) {
    LobbyExec(db, "ROLLBACK");
    return fault;
  }
  return {200, "report<" + std::to_string(id) + ">\r\nend\r\n"};
}
