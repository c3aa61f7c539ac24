// The clan page: its tables, the commands' rules and the query's lines.
#include "tools/lobbyd/LobbyClans.h"

#include <sqlite3.h>

#include <ctime>
#include <mutex>
#include <vector>

#include "net/lobby/ClanQueries.h"
#include "net/lobby/LobbyProtocol.h"
#include "tools/lobbyd/LobbyStatement.h"
#include "tools/lobbyd/LobbyStore.h"

namespace {

using NGameNet::kClanRankLeader;
using NGameNet::kClanRankOperator;
using NGameNet::kClanRankProbationer;


// Each request may run this again, as existing tables are left alone. The keys carry rules of the
// page: an account has at most one membership row, a clan invites an account at most once, and
// clan names that differ only in ASCII case count as the same.
bool ClanTablesReady(sqlite3* db) {
  return LobbyExec(db,
                  "CREATE TABLE IF NOT EXISTS clans ("
                  " id INTEGER PRIMARY KEY,"
                  " name TEXT NOT NULL UNIQUE COLLATE NOCASE,"
                  " tag INTEGER NOT NULL UNIQUE,"
                  " description TEXT NOT NULL,"
                  " message TEXT NOT NULL,"
                  " created INTEGER NOT NULL)") &&
         LobbyExec(db,
                  "CREATE TABLE IF NOT EXISTS clan_members ("
                  " account INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,"
                  " clan INTEGER NOT NULL REFERENCES clans(id) ON DELETE CASCADE,"
                  " rank INTEGER NOT NULL,"
                  " joined INTEGER NOT NULL)") &&
         LobbyExec(db,
                  "CREATE TABLE IF NOT EXISTS clan_invitations ("
                  " clan INTEGER NOT NULL REFERENCES clans(id) ON DELETE CASCADE,"
                  " account INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
                  " created INTEGER NOT NULL,"
                  " PRIMARY KEY (clan, account))");
}

// The clan requests run one at a time: each is one transaction of reads
// and writes on the shared connection.
std::mutex& ClanLock() {
  // The mutex is not recursive: LobbyAnswerClan and LobbyClanRankOf take it once, and the helpers
  // they call must not take it again.
  static std::mutex lock;
  return lock;
}

// Plain decimal digits, 1 to 2^31 - 1 (ids) or 0 to 99 (commands).
bool ClanParseNumber(const std::string* text, std::int64_t low, std::int64_t high, std::int64_t& out) {
  // Ten digits reach at most 9999999999, so the sum below cannot overflow 64 bits before the range
  // is checked. out is written only on success.
  if (text == nullptr || text->empty() || text->size() > 10) return false;
  std::int64_t value = 0;
  for (char c : *text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) return false;
  out = value;
  return true;
}

// A clan text: low to high bytes, no control byte (a description and a
// message may hold line breaks as CR LF).
bool ClanTextFits(const std::string& text, size_t low, size_t high, bool lines) {
  if (text.size() < low || text.size() > high) return false;
  for (size_t n = 0; n < text.size(); ++n) {
    const unsigned char c = static_cast<unsigned char>(text[n]);
    if (c == 0x7F) return false;
    if (c >= 0x20) continue;
    if (!lines) return false;
    // The pair is consumed as a whole, so a lone CR or a lone LF ends in the refusal below. Both
    // bytes count towards the length.
    if (c == '\r' && n + 1 < text.size() && text[n + 1] == '\n') {
      ++n;
      continue;
    }
    return false;
  }
  return true;
}

// A text field of a reply line: its terminator doubled.
std::string ClanLineText(const std::string& text, char terminator) {
  // Control bytes are dropped, so a stored text cannot break the reply line in two. With '<' as
  // terminator, "a<b" becomes "a<<b", which a reader can tell from the single '<' that ends the
  // field.
  std::string out;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) continue;
    out.push_back(c);
    if (c == terminator) out.push_back(c);
  }
  return out;
}

// A rank of 0 means no clan, and iClan then has no meaning; callers test the rank, not the id.
struct SClanMembership {
  std::int64_t iClan = 0;
  int iRank = 0;
};

// The account's clan and rank (rank 0 without one); false on a store fault.
bool ClanMembershipOf(sqlite3* db, std::int64_t account, SClanMembership& out) {
  CLobbyStatement query(db, "SELECT clan, rank FROM clan_members WHERE account = ?1");
  if (!query.Ok()) return false;
  query.Int(1, account);
  const int step = query.Step();
  out = SClanMembership{};
  if (step == SQLITE_ROW) {
    out.iClan = query.ColumnInt(0);
    out.iRank = static_cast<int>(query.ColumnInt(1));
    return true;
  }
  // No row is a good answer that leaves rank 0; any other step result is a fault, so that a failed
  // read is not taken for an account without a clan.
  return step == SQLITE_DONE;
}

// Runs a counting query with the single parameter ?1. A count is never negative, so -1 is free to
// report a store fault, and callers test for it before they use the number.
std::int64_t ClanCount(sqlite3* db, const char* sql, std::int64_t value) {
  CLobbyStatement query(db, sql);
  if (!query.Ok()) return -1;
  query.Int(1, value);
  return query.Step() == SQLITE_ROW ? query.ColumnInt(0) : -1;
}

std::int64_t ClanNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

// What a command answered: empty when it was carried out, "!" when the
// request does not read, "Store" on a store fault, else the refusal's code.
using ClanOutcome = std::string;
// ClanRun's caller compares outcomes with these two texts to pick status 400 or 500, so no refusal
// may use either as its code.
const char kClanBadRequest[] = "!";
const char kClanStoreFault[] = "Store";

// Founds a clan with the sender as its leader. The clan row and the member row are separate
// inserts that rely on the caller's transaction: a fault between them is rolled back, so no clan
// is left without a leader.
ClanOutcome ClanCreate(sqlite3* db, std::int64_t account, const SClanMembership& self, const SLobbyLine& form) {
  const std::string* name = form.Field("clanname");
  const std::string* tag = form.Field("clantag");
  const std::string* description = form.Field("clandesc");
  const std::string* message = form.Field("clanmsg");
  if (name == nullptr || tag == nullptr || description == nullptr || message == nullptr) return kClanBadRequest;
  if (self.iRank != 0) return "Inclan";
  if (!ClanTextFits(*name, NGameNet::kClanNameMin, NGameNet::kClanNameMax, false)) return "Name";
  DWORD tagNumber = 0;
  if (!NGameNet::ClanTagFromText(*tag, tagNumber)) return "Tag";
  if (!ClanTextFits(*description, 1, NGameNet::kClanTextMax, true)) return "Description";
  if (!ClanTextFits(*message, 0, NGameNet::kClanTextMax, true)) return "Message";
  // The table's UNIQUE rules would stop a duplicate too, but only as a failed insert; asking first
  // lets the reply tell a taken name from a taken tag. The name comparison follows the column's
  // NOCASE collation.
  CLobbyStatement sameName(db, "SELECT COUNT(*) FROM clans WHERE name = ?1");
  CLobbyStatement sameTag(db, "SELECT COUNT(*) FROM clans WHERE tag = ?1");
  if (!sameName.Ok() || !sameTag.Ok()) return kClanStoreFault;
  sameName.Text(1, *name);
  sameTag.Int(1, tagNumber);
  if (sameName.Step() != SQLITE_ROW || sameTag.Step() != SQLITE_ROW) return kClanStoreFault;
  if (sameName.ColumnInt(0) != 0) return "Nameexists";
  if (sameTag.ColumnInt(0) != 0) return "Tagexists";
  CLobbyStatement insert(db, "INSERT INTO clans (name, tag, description, message, created) VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!insert.Ok() ||
      !insert.Text(1, *name).Int(2, tagNumber).Text(3, *description).Text(4, *message).Int(5, ClanNow()).Done())
    return kClanStoreFault;
  // This has to be read before the member insert, because that insert sets the connection's last
  // row id anew.
  const std::int64_t clan = sqlite3_last_insert_rowid(db);
  CLobbyStatement member(db, "INSERT INTO clan_members (account, clan, rank, joined) VALUES (?1, ?2, ?3, ?4)");
  // Entering a clan ends all invitations of the account, here as in ClanAnswerInvitation.
  CLobbyStatement drop(db, "DELETE FROM clan_invitations WHERE account = ?1");
  if (!member.Ok() || !drop.Ok() || !member.Int(1, account).Int(2, clan).Int(3, kClanRankLeader).Int(4, ClanNow()).Done() ||
      !drop.Int(1, account).Done())
    return kClanStoreFault;
  return "";
}

// Serves the destroy command and a lone leader's leave. The dependent rows are deleted by hand and
// before the clan itself, so the result does not depend on SQLite's foreign key enforcement, which
// is a setting of the connection.
ClanOutcome ClanDestroy(sqlite3* db, const SClanMembership& self) {
  if (self.iRank != kClanRankLeader) return "Rank";
  CLobbyStatement members(db, "DELETE FROM clan_members WHERE clan = ?1");
  CLobbyStatement invitations(db, "DELETE FROM clan_invitations WHERE clan = ?1");
  CLobbyStatement clan(db, "DELETE FROM clans WHERE id = ?1");
  if (!members.Int(1, self.iClan).Done() || !invitations.Int(1, self.iClan).Done() || !clan.Int(1, self.iClan).Done())
    return kClanStoreFault;
  return "";
}

// Both texts are replaced together, so a sender who changes one must send the other as well. The
// message may be empty, the description may not.
ClanOutcome ClanSetData(sqlite3* db, const SClanMembership& self, const SLobbyLine& form) {
  const std::string* description = form.Field("clandesc");
  const std::string* message = form.Field("clanmsg");
  if (description == nullptr || message == nullptr) return kClanBadRequest;
  if (self.iRank < kClanRankOperator) return "Rank";
  if (!ClanTextFits(*description, 1, NGameNet::kClanTextMax, true)) return "Description";
  if (!ClanTextFits(*message, 0, NGameNet::kClanTextMax, true)) return "Message";
  CLobbyStatement update(db, "UPDATE clans SET description = ?1, message = ?2 WHERE id = ?3");
  if (!update.Text(1, *description).Text(2, *message).Int(3, self.iClan).Done()) return kClanStoreFault;
  return "";
}

// The checks run from the sender's rank to the target's state, and the first that fails names the
// refusal. An unknown account and the sender himself get the same code.
ClanOutcome ClanInvite(sqlite3* db, std::int64_t account, const SClanMembership& self, std::int64_t target) {
  if (self.iRank < kClanRankOperator) return "Rank";
  if (target == account) return "Player";
  const std::int64_t known = ClanCount(db, "SELECT COUNT(*) FROM accounts WHERE id = ?1", target);
  if (known < 0) return kClanStoreFault;
  if (known == 0) return "Player";
  SClanMembership other;
  if (!ClanMembershipOf(db, target, other)) return kClanStoreFault;
  if (other.iRank != 0) return "Targetinclan";
  CLobbyStatement invited(db, "SELECT COUNT(*) FROM clan_invitations WHERE clan = ?1 AND account = ?2");
  if (!invited.Ok() || invited.Int(1, self.iClan).Int(2, target).Step() != SQLITE_ROW) return kClanStoreFault;
  if (invited.ColumnInt(0) != 0) return "Alreadyinvited";
  // The limit counts invitations from all clans together: with 4 held the insert brings the player
  // to 5, with 5 held it is refused.
  const std::int64_t held = ClanCount(db, "SELECT COUNT(*) FROM clan_invitations WHERE account = ?1", target);
  if (held < 0) return kClanStoreFault;
  if (held >= static_cast<std::int64_t>(kLobbyClanInvitationsMax)) return "Invitationsfull";
  CLobbyStatement insert(db, "INSERT INTO clan_invitations (clan, account, created) VALUES (?1, ?2, ?3)");
  if (!insert.Int(1, self.iClan).Int(2, target).Int(3, ClanNow()).Done()) return kClanStoreFault;
  return "";
}

// An invitation must exist for either answer. Declining is open to a player who already has a
// clan; accepting is not, as an account has one membership row.
ClanOutcome ClanAnswerInvitation(sqlite3* db, std::int64_t account, const SClanMembership& self, std::int64_t clan,
                                 bool accept) {
  if (accept && self.iRank != 0) return "Inclan";
  CLobbyStatement held(db, "SELECT COUNT(*) FROM clan_invitations WHERE clan = ?1 AND account = ?2");
  if (!held.Ok() || held.Int(1, clan).Int(2, account).Step() != SQLITE_ROW) return kClanStoreFault;
  if (held.ColumnInt(0) == 0) return "Invitation";
  if (accept) {
    const std::int64_t members = ClanCount(db, "SELECT COUNT(*) FROM clan_members WHERE clan = ?1", clan);
    if (members < 0) return kClanStoreFault;
    // The count is taken before the insert, so at 99 the player becomes the 100th member and at
    // 100 he is refused. The invitation stays in that case and can be accepted later.
    if (members >= static_cast<std::int64_t>(kLobbyClanMembersMax)) return "Clanfull";
    CLobbyStatement member(db, "INSERT INTO clan_members (account, clan, rank, joined) VALUES (?1, ?2, ?3, ?4)");
    CLobbyStatement drop(db, "DELETE FROM clan_invitations WHERE account = ?1");
    if (!member.Int(1, account).Int(2, clan).Int(3, kClanRankProbationer).Int(4, ClanNow()).Done() ||
        !drop.Int(1, account).Done())
      return kClanStoreFault;
    return "";
  }
  // A decline removes this one invitation and leaves those of other clans.
  CLobbyStatement drop(db, "DELETE FROM clan_invitations WHERE clan = ?1 AND account = ?2");
  if (!drop.Int(1, clan).Int(2, account).Done()) return kClanStoreFault;
  return "";
}

// A plain member's row is simply removed. A leader may go only when he is the last member, which
// keeps a clan with members from losing its leader.
ClanOutcome ClanLeave(sqlite3* db, std::int64_t account, const SClanMembership& self) {
  if (self.iRank == 0) return "Noclan";
  if (self.iRank == kClanRankLeader) {
    const std::int64_t members = ClanCount(db, "SELECT COUNT(*) FROM clan_members WHERE clan = ?1", self.iClan);
    if (members < 0) return kClanStoreFault;
    // The leader hands the clan over first; alone he dissolves it.
    if (members > 1) return "Leader";
    return ClanDestroy(db, self);
  }
  CLobbyStatement drop(db, "DELETE FROM clan_members WHERE account = ?1");
  if (!drop.Int(1, account).Done()) return kClanStoreFault;
  return "";
}

// Kick, promote, demote and the leader's hand-over of a member of the
// sender's own clan.
ClanOutcome ClanManage(sqlite3* db, std::int64_t account, const SClanMembership& self, int command,
                       std::int64_t target) {
  // Handing over the leadership takes the leader's rank; the other commands start at operator and
  // compare the two ranks further down.
  const int needed = command == NGameNet::kClanMakeLeader ? kClanRankLeader : kClanRankOperator;
  if (self.iRank < needed) return "Rank";
  SClanMembership other;
  if (!ClanMembershipOf(db, target, other)) return kClanStoreFault;
  // The target is looked up by account alone, so the clan must be compared here; without it an
  // operator could change members of other clans. It also keeps the sender from acting on himself.
  if (target == account || other.iRank == 0 || other.iClan != self.iClan) return "Player";
  CLobbyStatement set(db, "UPDATE clan_members SET rank = ?1 WHERE account = ?2");
  switch (command) {
    case NGameNet::kClanMakeLeader: {
      CLobbyStatement down(db, "UPDATE clan_members SET rank = ?1 WHERE account = ?2");
      // Both updates belong together: the target rises and the sender steps down to operator. If
      // either fails the caller rolls back both, so the clan does not end up with two leaders or
      // none.
      if (!set.Int(1, kClanRankLeader).Int(2, target).Done() || !down.Int(1, kClanRankOperator).Int(2, account).Done())
        return kClanStoreFault;
      return "";
    }
    case NGameNet::kClanKick: {
      // Only lower ranks can be removed, so operators cannot kick each other or the leader.
      if (other.iRank >= self.iRank) return "Rank";
      CLobbyStatement drop(db, "DELETE FROM clan_members WHERE account = ?1");
      if (!drop.Int(1, target).Done()) return kClanStoreFault;
      return "";
    }
    case NGameNet::kClanPromote:
      // Up to one rank below the sender's; the leadership passes only by
      // the hand-over.
      if (other.iRank + 1 >= self.iRank) return "Rank";
      if (!set.Int(1, other.iRank + 1).Int(2, target).Done()) return kClanStoreFault;
      return "";
    default:  // demote
      // The lower bound keeps a demotion from taking a member below probationer, towards the 0
      // that stands for no clan.
      if (other.iRank >= self.iRank || other.iRank <= kClanRankProbationer) return "Rank";
      if (!set.Int(1, other.iRank - 1).Int(2, target).Done()) return kClanStoreFault;
      return "";
  }
}

// Reads the sender's membership inside the transaction, so each rule is judged by the rank stored
// now and not by anything the form says. A missing or malformed id is a bad request, even when the
// sender's rank would have been refused too.
ClanOutcome ClanRun(sqlite3* db, std::int64_t account, std::int64_t command, const SLobbyLine& form) {
  SClanMembership self;
  if (!ClanMembershipOf(db, account, self)) return kClanStoreFault;
  std::int64_t id = 0;
  switch (command) {
    case NGameNet::kClanCreate:
      return ClanCreate(db, account, self, form);
    case NGameNet::kClanDestroy:
      return ClanDestroy(db, self);
    case NGameNet::kClanLeave:
      return ClanLeave(db, account, self);
    case NGameNet::kClanSetData:
      return ClanSetData(db, self, form);
    case NGameNet::kClanInvite:
      if (!ClanParseNumber(form.Field("target"), 1, 0x7FFFFFFF, id)) return kClanBadRequest;
      return ClanInvite(db, account, self, id);
    case NGameNet::kClanAccept:
    case NGameNet::kClanDecline:
      if (!ClanParseNumber(form.Field("cid"), 1, 0x7FFFFFFF, id)) return kClanBadRequest;
      return ClanAnswerInvitation(db, account, self, id, command == NGameNet::kClanAccept);
    case NGameNet::kClanMakeLeader:
    case NGameNet::kClanKick:
    case NGameNet::kClanPromote:
    case NGameNet::kClanDemote:
      if (!ClanParseNumber(form.Field("target"), 1, 0x7FFFFFFF, id)) return kClanBadRequest;
      return ClanManage(db, account, self, static_cast<int>(command), id);
    default:
      return kClanBadRequest;
  }
}

// The account's clan as reply lines.
bool ClanQueryLines(sqlite3* db, std::int64_t account, std::string& out) {
  // Lines are appended to out, which may already hold an error line. On false, out may be half
  // written and the caller throws it away.
  SClanMembership self;
  if (!ClanMembershipOf(db, account, self)) return false;
  out += "clanrank<" + std::to_string(self.iRank) + ">\r\n";
  // Without a clan the reply lists open invitations instead of clan data and ends there. A clan
  // "A<B" with id 7, whose tag reads X, comes out as "invitation0<A<<B [X]<7>".
  if (self.iRank == 0) {
    CLobbyStatement invitations(db,
                               "SELECT i.clan, c.name, c.tag FROM clan_invitations i JOIN clans c ON c.id = i.clan"
                               " WHERE i.account = ?1 ORDER BY i.created, i.clan LIMIT ?2");
    if (!invitations.Ok()) return false;
    invitations.Int(1, account).Int(2, static_cast<std::int64_t>(kLobbyClanInvitationsMax));
    int slot = 0;
    int step = 0;
    while ((step = invitations.Step()) == SQLITE_ROW) {
      const std::string text = invitations.ColumnText(1) + " [" +
                               NGameNet::ClanTagToText(static_cast<DWORD>(invitations.ColumnInt(2))) + "]";
      out += "invitation" + std::to_string(slot++) + "<" + ClanLineText(text, '<') + "<" +
             std::to_string(invitations.ColumnInt(0)) + ">\r\n";
    }
    // The loop also stops on a fault, so only SQLITE_DONE shows that the list is complete.
    return step == SQLITE_DONE;
  }
  CLobbyStatement clan(db, "SELECT name, tag, description, message FROM clans WHERE id = ?1");
  if (!clan.Ok() || clan.Int(1, self.iClan).Step() != SQLITE_ROW) return false;
  out += "clanid<" + std::to_string(self.iClan) + ">\r\n";
  // These texts go out form encoded, while names in the list lines only have their terminator
  // doubled; a reader has to decode the two kinds differently. Encoding also keeps the line breaks
  // that a description or message may hold.
  out += "clanname<" + FormEncode(clan.ColumnText(0)) + ">\r\n";
  out += "clantag<" + std::to_string(static_cast<DWORD>(clan.ColumnInt(1))) + ">\r\n";
  out += "clandesc<" + FormEncode(clan.ColumnText(2)) + ">\r\n";
  out += "clanmsg<" + FormEncode(clan.ColumnText(3)) + ">\r\n";
  CLobbyStatement members(db,
                         "SELECT a.nick, m.rank, a.id FROM clan_members m JOIN accounts a ON a.id = m.account"
                         " WHERE m.clan = ?1 ORDER BY m.rank DESC, a.nick COLLATE NOCASE, a.id");
  if (!members.Ok()) return false;
  members.Int(1, self.iClan);
  // The start and end lines frame the member list, which gives no count; members come highest rank
  // first, then by nick.
  out += "clanmemberstart\r\n";
  int step = 0;
  while ((step = members.Step()) == SQLITE_ROW)
    out += "clanmember<" + ClanLineText(members.ColumnText(0), '<') + "<" + std::to_string(members.ColumnInt(1)) +
           "<" + std::to_string(members.ColumnInt(2)) + ">\r\n";
  out += "clanmemberend\r\n";
  return step == SQLITE_DONE;
}

}  // namespace

// Checks the whole body before it touches the store, then runs the command and the query under one
// lock. The command goes first, so a body with both gets the clan as the command left it: after a
// successful leave, the query answers rank 0 and the invitations.
SLobbyWebAnswer LobbyAnswerClan(CLobbyStore& store, std::int64_t account, const std::string& body) {
  const SLobbyWebAnswer bad{400, "error<Request>\r\n"};
  SLobbyLine form;
  // The prefix gives the body the shape of a request line, so the lobby's own parser splits the
  // fields.
  if (ParseLobbyRequest("WEB " + body, form) != 0) return bad;
  static const char* const kFields[] = {"cmd", "query", "clanname", "clantag", "clandesc", "clanmsg", "target", "cid"};
  for (const auto& field : form.fields) {
    bool known = false;
    for (const char* name : kFields) known = known || field.first == name;
    // One unknown field refuses the whole body, so a new field must be added to kFields before a
    // command can read it.
    if (!known) return bad;
  }
  const std::string* query = form.Field("query");
  const std::string* cmd = form.Field("cmd");
  // Stays -1 when the body holds only a query; the command step below runs only for positive
  // numbers.
  std::int64_t command = -1;
  if (query != nullptr && *query != "1") return bad;
  if (cmd == nullptr && query == nullptr) return bad;
  if (cmd != nullptr && !ClanParseNumber(cmd, 1, 12, command)) return bad;
  sqlite3* db = store.Database();
  const SLobbyWebAnswer fault{500, "error<Store>\r\n"};
  if (db == nullptr) return fault;
  std::lock_guard<std::mutex> hold(ClanLock());
  // The tables are made on their own, so that a refused command's rollback
  // keeps them.
  if (!ClanTablesReady(db) || !LobbyExec(db, "BEGIN IMMEDIATE")) return fault;
  std::string out;
  if (command > 0) {
    const ClanOutcome outcome = ClanRun(db, account, command, form);
    if (outcome == kClanBadRequest) {
      LobbyExec(db, "ROLLBACK");
      return bad;
    }
    if (outcome == kClanStoreFault) {
      LobbyExec(db, "ROLLBACK");
      return fault;
    }
    if (!outcome.empty()) {
      // A refused command changes nothing, whatever it checked first.
      LobbyExec(db, "ROLLBACK");
      out += "error<" + outcome + ">\r\n";
      // The rollback closed the transaction, so a new one is opened for the query and for the
      // COMMIT below. A refusal is still answered with status 200, with the clan's unchanged data
      // if asked for.
      if (!LobbyExec(db, "BEGIN")) return fault;
    }
  }
  if (query != nullptr && !ClanQueryLines(db, account, out)) {
    LobbyExec(db, "ROLLBACK");
    return fault;
  }
  // The reply is given out only after the commit holds; if it fails, the lines gathered so far are
  // dropped and the client gets the fault.
  if (!LobbyExec(db, "COMMIT")) {
    LobbyExec(db, "ROLLBACK");
    return fault;
  }
  out += "end\r\n";
  return {200, out};
}

// Makes the tables if needed, so it also works before the first clan request. It takes ClanLock
// itself, so it must not be called by code that already holds it. rank is left untouched on false.
bool LobbyClanRankOf(CLobbyStore& store, std::int64_t account, int& rank) {
  sqlite3* db = store.Database();
  if (db == nullptr) return false;
  std::lock_guard<std::mutex> hold(ClanLock());
  SClanMembership self;
  if (!ClanTablesReady(db) || !ClanMembershipOf(db, account, self)) return false;
  rank = self.iRank;
  return true;
}
