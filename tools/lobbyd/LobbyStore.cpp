/*
 * Keeps the lobby's accounts, login sessions, friendships and waiting friend requests in one
 * SQLite database. Open has to succeed first: it creates or upgrades the tables, and without an
 * open database the queries and updates answer with a failure. The writing methods share one
 * shape: Begin takes the write lock, a CStatement is prepared, bound and stepped, then Commit ends
 * the work, with Rollback on the ways out that failed. Lookups run a single SELECT without an
 * explicit transaction. Passwords and session tokens are stored as hashes, made by
 * LobbyHashPassword and TokenKey, so neither can be read back from the tables.
 */
#include "tools/lobbyd/LobbyStore.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <ctime>

namespace {

// Used for new salts only. The salt is stored in the account's row and read back at its stored
// length, so accounts made with another size still log in after a change here.
constexpr size_t kSaltSize = 16;
// The length of a SHA-256 digest, so PBKDF2 needs one output block. Stored hashes are compared by
// length first: after a change here, accounts hashed before it would fail every password check.
constexpr size_t kHashSize = 32;
// Random bytes behind a session token. Written as hex they become a token of 32 characters.
constexpr size_t kTokenBytes = 16;

// One prepared statement, finalised at the end of its scope.
class CStatement {
 public:
  // A failed prepare leaves the pointer null, which Ok reports; the methods below ask Ok before
  // they bind anything.
  CStatement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &m_pStmt, nullptr) != SQLITE_OK) m_pStmt = nullptr;
  }
  // Finalising matters for more than memory: sqlite3_close refuses to close a connection that
  // still has statements, and an unfinished SELECT holds its read transaction open. Finalising a
  // null statement does nothing.
  ~CStatement() { sqlite3_finalize(m_pStmt); }
  // Two copies would finalise the same statement twice.
  CStatement(const CStatement&) = delete;
  CStatement& operator=(const CStatement&) = delete;
  bool Ok() const { return m_pStmt != nullptr; }
  // Parameters count from 1, while the columns of the Column methods count from 0.
  // SQLITE_TRANSIENT makes SQLite take its own copy, so a temporary such as the result of TokenKey
  // may be bound directly.
  void Text(int i, const std::string& text) {
    sqlite3_bind_text(m_pStmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void Blob(int i, const std::vector<unsigned char>& bytes) {
    sqlite3_bind_blob(m_pStmt, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  }
  void Int(int i, std::int64_t value) { sqlite3_bind_int64(m_pStmt, i, value); }
  int Step() { return sqlite3_step(m_pStmt); }
  std::int64_t ColumnInt(int i) { return sqlite3_column_int64(m_pStmt, i); }
  // The length comes from SQLite and not from a terminator, so text with a zero byte inside comes
  // back whole. NULL becomes the empty string. The text has to be fetched before its byte count,
  // since fetching may convert the value and change the count.
  std::string ColumnText(int i) {
    const unsigned char* text = sqlite3_column_text(m_pStmt, i);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(m_pStmt, i)) : "";
  }
  // SQLite hands out a null pointer for NULL and for a blob of no bytes alike; both become an
  // empty vector.
  std::vector<unsigned char> ColumnBlob(int i) {
    const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(m_pStmt, i));
    return data != nullptr ? std::vector<unsigned char>(data, data + sqlite3_column_bytes(m_pStmt, i))
                           : std::vector<unsigned char>{};
  }

 private:
  sqlite3_stmt* m_pStmt = nullptr;
};

// What the sessions table holds in place of the token: its SHA-256 digest as hex, 64 characters.
// There is no salt, unlike for passwords, because a session is found by comparing this value for
// equality and the same token must give the same key each time.
std::string TokenKey(const std::string& token) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(token.data(), token.size(), digest, &size, EVP_sha256(), nullptr);
  return LobbyHex(digest, size);
}

}  // namespace

// PBKDF2 with HMAC-SHA-256. The result depends on the password, the salt and the iteration count,
// so all but the password are stored beside the hash. An empty result means the derivation failed;
// callers have to test for it, or a failure could pass for a hash.
std::vector<unsigned char> LobbyHashPassword(const std::string& password, const std::vector<unsigned char>& salt,
                                             int iterations) {
  std::vector<unsigned char> hash(kHashSize);
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                        iterations, EVP_sha256(), static_cast<int>(hash.size()), hash.data()) != 1)
    hash.clear();
  return hash;
}

// On false the buffer holds nothing usable, and the callers give up instead of going on with a
// predictable salt or token.
bool LobbyRandomBytes(unsigned char* out, size_t size) { return RAND_bytes(out, static_cast<int>(size)) == 1; }

// Two lower-case digits per byte, high half first: the byte 0x3f gives "3f". TokenKey depends on
// this form, so upper-case digits would make the stored sessions impossible to find.
std::string LobbyHex(const unsigned char* data, size_t size) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += kHex[data[i] >> 4];
    out += kHex[data[i] & 15];
  }
  return out;
}

CLobbyStore::~CLobbyStore() { Close(); }

// May be called repeatedly, since the pointer is cleared: Open calls it before opening and on its
// failures, and the destructor once more. Statements must be finalised by then, or SQLite keeps
// the connection.
void CLobbyStore::Close() {
  if (m_pDb != nullptr) sqlite3_close(m_pDb);
  m_pDb = nullptr;
}

bool CLobbyStore::Exec(const char* sql) { return sqlite3_exec(m_pDb, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
// IMMEDIATE takes the write lock at once, so the wait for another writer happens here and not
// halfway through. What a method reads after this cannot be changed by another connection before
// its Commit.
bool CLobbyStore::Begin() { return Exec("BEGIN IMMEDIATE"); }
bool CLobbyStore::Commit() { return Exec("COMMIT"); }
// The result is dropped on purpose: after some errors SQLite has already ended the transaction and
// ROLLBACK merely fails. It is also needed after a failed Commit, which can leave the transaction
// open and make the next BEGIN fail.
void CLobbyStore::Rollback() { Exec("ROLLBACK"); }

// Opens or creates the database and raises its schema to the current one. On false the store is
// closed again and error says why.
bool CLobbyStore::Open(const std::string& path, std::string& error) {
  Close();
  if (sqlite3_open_v2(path.c_str(), &m_pDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    // SQLite usually gives a handle even when opening fails. It carries the message and still has
    // to be closed; it is null only when there was no memory for it.
    error = m_pDb != nullptr ? sqlite3_errmsg(m_pDb) : "cannot open the database";
    Close();
    return false;
  }
  // A lock held by another connection is waited for, up to ten seconds, before a statement fails
  // as busy.
  sqlite3_busy_timeout(m_pDb, 10000);
  // These come before Begin because SQLite does not switch to WAL, or change the other two
  // settings, inside a transaction. Foreign keys are off by default and set per connection;
  // without them the ON DELETE CASCADE clauses below would do nothing.
  if (!Exec("PRAGMA journal_mode=WAL") || !Exec("PRAGMA synchronous=FULL") || !Exec("PRAGMA foreign_keys=ON")) {
    error = sqlite3_errmsg(m_pDb);
    Close();
    return false;
  }
  // The version is read under the write lock, so two services starting on the same file cannot
  // both run the same upgrade step: the second waits and then sees the finished version.
  if (!Begin()) {
    error = sqlite3_errmsg(m_pDb);
    Close();
    return false;
  }
  // Stays -1 when the version cannot be read, which skips every step and ends in the common
  // failure path. A new database reads as 0.
  int version = -1;
  {
    // The inner block finalises this query before a Close further down needs the connection free
    // of statements.
    CStatement query(m_pDb, "PRAGMA user_version");
    if (query.Ok() && query.Step() == SQLITE_ROW) version = static_cast<int>(query.ColumnInt(0));
  }
  bool ok = version >= 0;
  // A newer schema is refused before anything is changed. The rollback gives back the write lock
  // taken above.
  if (version > kLobbySchemaVersion) {
    Rollback();
    error = "the database was written by a newer service (schema " + std::to_string(version) + ")";
    Close();
    return false;
  }
  if (ok && version < 1) {
    // Each step runs only below its own number and records the new one last: a new file goes
    // through all of them, a file at 2 starts with schema 3. user_version belongs to the
    // transaction, so a failed step leaves both tables and version as they were. NOCASE on nick
    // makes both the uniqueness and the lookups by nick ignore ASCII case: "Rook" and "rook" are
    // one account.
    ok = Exec(
             "CREATE TABLE accounts ("
             " id INTEGER PRIMARY KEY,"
             " nick TEXT NOT NULL UNIQUE COLLATE NOCASE,"
             " email TEXT NOT NULL,"
             " salt BLOB NOT NULL,"
             " hash BLOB NOT NULL,"
             " iterations INTEGER NOT NULL,"
             " disabled INTEGER NOT NULL DEFAULT 0,"
             " custom_games INTEGER NOT NULL DEFAULT 0,"
             " created INTEGER NOT NULL)") &&
         Exec(
             "CREATE TABLE sessions ("
             " token_hash TEXT PRIMARY KEY,"
             " account INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
             " created INTEGER NOT NULL,"
             " status INTEGER NOT NULL DEFAULT 0,"
             " status_text TEXT NOT NULL DEFAULT '')") &&
         Exec("PRAGMA user_version=1");
    if (ok) version = 1;
  }
  // Schema 2: the profile's fields and the friends.
  if (ok && version < 2) {
    // SQLite adds a NOT NULL column only with a default that is not NULL, which existing accounts
    // then show. In friends a friendship is two rows, one per direction; in friend_requests the
    // primary key allows one waiting request per sender and target.
    ok = Exec("ALTER TABLE accounts ADD COLUMN homepage TEXT NOT NULL DEFAULT ''") &&
         Exec("ALTER TABLE accounts ADD COLUMN country TEXT NOT NULL DEFAULT ''") &&
         Exec("ALTER TABLE accounts ADD COLUMN public_mask INTEGER NOT NULL DEFAULT 0") &&
         Exec(
             "CREATE TABLE friends ("
             " account INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
             " friend INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
             " PRIMARY KEY (account, friend))") &&
         Exec(
             "CREATE TABLE friend_requests ("
             " sender INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
             " target INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
             " text TEXT NOT NULL,"
             " created INTEGER NOT NULL,"
             " PRIMARY KEY (sender, target))") &&
         Exec("PRAGMA user_version=2");
    if (ok) version = 2;
  }
  // Schema 3: the profile's first and last names.
  if (ok && version < 3) {
    ok = Exec("ALTER TABLE accounts ADD COLUMN first_name TEXT NOT NULL DEFAULT ''") &&
         Exec("ALTER TABLE accounts ADD COLUMN last_name TEXT NOT NULL DEFAULT ''") &&
         Exec("PRAGMA user_version=3");
    if (ok) version = 3;
  }
  // Schema 4: the finished games' reports and their players' figures.
  if (ok && version < 4) {
    // The cascades form a chain: deleting an account removes its reports, these their players, and
    // these their figures through the two-column key. A figure therefore needs its player's row to
    // exist first.
    ok = Exec(
             "CREATE TABLE game_reports ("
             " id INTEGER PRIMARY KEY,"
             " account INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
             " created INTEGER NOT NULL,"
             " automatch INTEGER NOT NULL)") &&
         Exec(
             "CREATE TABLE game_report_players ("
             " report INTEGER NOT NULL REFERENCES game_reports(id) ON DELETE CASCADE,"
             " slot INTEGER NOT NULL,"
             " nick TEXT NOT NULL,"
             " PRIMARY KEY (report, slot))") &&
         Exec(
             "CREATE TABLE game_report_figures ("
             " report INTEGER NOT NULL,"
             " slot INTEGER NOT NULL,"
             " key TEXT NOT NULL,"
             " value INTEGER NOT NULL,"
             " PRIMARY KEY (report, slot, key),"
             " FOREIGN KEY (report, slot) REFERENCES game_report_players(report, slot) ON DELETE CASCADE)") &&
         Exec("PRAGMA user_version=4");
  }
  if (!ok || !Commit()) {
    // Read before Rollback, because the next call on the connection replaces the message.
    error = sqlite3_errmsg(m_pDb);
    Rollback();
    Close();
    return false;
  }
  return true;
}

// Exists means that the nick is taken, in any ASCII case. created may be null and is filled only
// after the commit.
ELobbyStore CLobbyStore::AddAccount(const std::string& nick, const std::string& email, const std::string& password,
                                    SLobbyAccount* created) {
  if (m_pDb == nullptr) return ELobbyStore::Failed;
  std::vector<unsigned char> salt(kSaltSize);
  if (!LobbyRandomBytes(salt.data(), salt.size())) return ELobbyStore::Failed;
  // The slow hash is made before Begin, so other writers do not wait for it.
  const std::vector<unsigned char> hash = LobbyHashPassword(password, salt, m_iIterations);
  if (hash.empty()) return ELobbyStore::Failed;
  if (!Begin()) return ELobbyStore::Failed;
  CStatement insert(m_pDb,
                    "INSERT INTO accounts (nick, email, salt, hash, iterations, created) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  if (!insert.Ok()) {
    Rollback();
    return ELobbyStore::Failed;
  }
  insert.Text(1, nick);
  insert.Text(2, email);
  insert.Blob(3, salt);
  insert.Blob(4, hash);
  // The count is kept per account, so raising the setting later affects new passwords only and
  // older accounts still verify with theirs.
  insert.Int(5, m_iIterations);
  insert.Int(6, static_cast<std::int64_t>(std::time(nullptr)));
  const int step = insert.Step();
  // The values bound here are never NULL, so the constraint that can fail is the unique nick.
  // Letting the INSERT decide avoids a gap between a check and the insertion.
  if (step == SQLITE_CONSTRAINT) {
    Rollback();
    return ELobbyStore::Exists;
  }
  if (step != SQLITE_DONE) {
    Rollback();
    return ELobbyStore::Failed;
  }
  // id was left out of the INSERT; as an INTEGER PRIMARY KEY it is the rowid SQLite chose.
  const std::int64_t id = sqlite3_last_insert_rowid(m_pDb);
  if (!Commit()) {
    Rollback();
    return ELobbyStore::Failed;
  }
  if (created != nullptr) *created = SLobbyAccount{id, nick, email, false};
  return ELobbyStore::Ok;
}

// Returns the nick as it was registered, not as it was asked for. A disabled account is found too,
// with its flag set.
ELobbyStore CLobbyStore::FindAccount(const std::string& nick, SLobbyAccount& account) {
  if (m_pDb == nullptr) return ELobbyStore::Failed;
  CStatement query(m_pDb, "SELECT id, nick, email, disabled FROM accounts WHERE nick = ?1");
  if (!query.Ok()) return ELobbyStore::Failed;
  query.Text(1, nick);
  const int step = query.Step();
  if (step == SQLITE_DONE) return ELobbyStore::NotFound;
  if (step != SQLITE_ROW) return ELobbyStore::Failed;
  account = SLobbyAccount{query.ColumnInt(0), query.ColumnText(1), query.ColumnText(2), query.ColumnInt(3) != 0};
  return ELobbyStore::Ok;
}

// The status is that of the newest session. created counts whole seconds, so rowid decides between
// logins within the same second. With no session the inner SELECT gives NULL, which reads as 0.
// The stored value is passed on as it is, whereas ListFriends maps some of them to 0.
ELobbyStore CLobbyStore::FindPresence(std::int64_t id, SLobbyAccount& account, int& status) {
  if (m_pDb == nullptr) return ELobbyStore::Failed;
  CStatement query(m_pDb,
                   "SELECT a.id, a.nick, a.email, a.disabled, "
                   "(SELECT s.status FROM sessions s WHERE s.account = a.id ORDER BY s.created DESC, s.rowid DESC "
                   "LIMIT 1) FROM accounts a WHERE a.id = ?1");
  if (!query.Ok()) return ELobbyStore::Failed;
  query.Int(1, id);
  const int step = query.Step();
  if (step == SQLITE_DONE) return ELobbyStore::NotFound;
  if (step != SQLITE_ROW) return ELobbyStore::Failed;
  account = SLobbyAccount{query.ColumnInt(0), query.ColumnText(1), query.ColumnText(2), query.ColumnInt(3) != 0};
  status = static_cast<int>(query.ColumnInt(4));
  return ELobbyStore::Ok;
}

// An unknown nick, a wrong password and a wrong email all give WrongPassword, so the answer does
// not tell which one failed. account is written only on Ok.
ELobbyStore CLobbyStore::CheckLogin(const std::string& nick, const std::string& email, const std::string& password,
                                    SLobbyAccount& account) {
  if (m_pDb == nullptr) return ELobbyStore::Failed;
  CStatement query(m_pDb, "SELECT id, nick, email, salt, hash, iterations, disabled FROM accounts WHERE nick = ?1");
  if (!query.Ok()) return ELobbyStore::Failed;
  query.Text(1, nick);
  const int step = query.Step();
  if (step != SQLITE_ROW && step != SQLITE_DONE) return ELobbyStore::Failed;
  const bool found = step == SQLITE_ROW;
  std::vector<unsigned char> salt(kSaltSize, 0);
  std::vector<unsigned char> stored(kHashSize, 0);
  int iterations = m_iIterations;
  if (found) {
    salt = query.ColumnBlob(3);
    stored = query.ColumnBlob(4);
    iterations = static_cast<int>(query.ColumnInt(5));
  }
  // An unknown nick costs the same hash as a known one.
  const std::vector<unsigned char> hash = LobbyHashPassword(password, salt, iterations < 1 ? 1 : iterations);
  // CRYPTO_memcmp takes the same time wherever the bytes differ, but reads the given length from
  // both sides, so the sizes are compared first. The test for empty keeps a failed derivation from
  // matching an empty stored hash.
  const bool same = hash.size() == stored.size() && !hash.empty() &&
                    CRYPTO_memcmp(hash.data(), stored.data(), hash.size()) == 0;
  if (!found || !same) return ELobbyStore::WrongPassword;
  SLobbyAccount row{query.ColumnInt(0), query.ColumnText(1), query.ColumnText(2), query.ColumnInt(6) != 0};
  // An empty email skips this check; otherwise ASCII case is ignored.
  if (!email.empty() && sqlite3_stricmp(email.c_str(), row.strEmail.c_str()) != 0) return ELobbyStore::WrongPassword;
  // Comes after the password check, so only someone who knows the password learns that the account
  // is disabled.
  if (row.bDisabled) return ELobbyStore::Disabled;
  account = row;
  return ELobbyStore::Ok;
}

// Disabling also deletes the account's sessions in the same transaction, so their tokens stop
// being found by FindSession. Enabling brings no session back.
ELobbyStore CLobbyStore::SetDisabled(const std::string& nick, bool disabled) {
  if (m_pDb == nullptr || !Begin()) return ELobbyStore::Failed;
  CStatement update(m_pDb, "UPDATE accounts SET disabled = ?1 WHERE nick = ?2");
  if (!update.Ok()) {
    Rollback();
    return ELobbyStore::Failed;
  }
  update.Int(1, disabled ? 1 : 0);
  update.Text(2, nick);
  if (update.Step() != SQLITE_DONE) {
    Rollback();
    return ELobbyStore::Failed;
  }
  // Has to be read before the DELETE, which sets the count anew: for an account without sessions
  // it would become 0 and the answer would wrongly be NotFound. SQLite counts matched rows, so
  // disabling an already disabled account is still Ok.
  const bool changed = sqlite3_changes(m_pDb) > 0;
  if (disabled && changed) {
    CStatement drop(m_pDb, "DELETE FROM sessions WHERE account = (SELECT id FROM accounts WHERE nick = ?1)");
    if (!drop.Ok()) {
      Rollback();
      return ELobbyStore::Failed;
    }
    drop.Text(1, nick);
    drop.Step();
  }
  if (!Commit()) {
    Rollback();
    return ELobbyStore::Failed;
  }
  return changed ? ELobbyStore::Ok : ELobbyStore::NotFound;
}

// The plain token leaves only through the parameter, once the row is committed. An account id that
// does not exist breaks the foreign key and gives Failed.
ELobbyStore CLobbyStore::CreateSession(std::int64_t account, std::string& token) {
  if (m_pDb == nullptr) return ELobbyStore::Failed;
  unsigned char bytes[kTokenBytes];
  if (!LobbyRandomBytes(bytes, sizeof(bytes))) return ELobbyStore::Failed;
  const std::string made = LobbyHex(bytes, sizeof(bytes));
  if (!Begin()) return ELobbyStore::Failed;
  // A session just logged in is online (status 1) until its player says otherwise.
  CStatement insert(m_pDb, "INSERT INTO sessions (token_hash, account, created, status) VALUES (?1, ?2, ?3, 1)");
  if (!insert.Ok()) {
    Rollback();
    return ELobbyStore::Failed;
  }
  insert.Text(1, TokenKey(made));
  insert.Int(2, account);
  insert.Int(3, static_cast<std::int64_t>(std::time(nullptr)));
  if (insert.Step() != SQLITE_DONE || !Commit()) {
    Rollback();
    return ELobbyStore::Failed;
  }
  token = made;
  return ELobbyStore::Ok;
}

// The disabled flag is handed back for the caller to judge; a disabled account does not turn the
// answer into an error here.
ELobbyStore CLobbyStore::FindSession(const std::string& token, SLobbyAccount& account) {
  if (m_pDb == nullptr) return ELobbyStore::Failed;
  CStatement query(m_pDb,
                   "SELECT a.id, a.nick, a.email, a.disabled FROM sessions s JOIN accounts a ON a.id = s.account "
                   "WHERE s.token_hash = ?1");
  if (!query.Ok()) return ELobbyStore::Failed;
  query.Text(1, TokenKey(token));
  const int step = query.Step();
  if (step == SQLITE_DONE) return ELobbyStore::NotFound;
  if (step != SQLITE_ROW) return ELobbyStore::Failed;
  account = SLobbyAccount{query.ColumnInt(0), query.ColumnText(1), query.ColumnText(2), query.ColumnInt(3) != 0};
  return ELobbyStore::Ok;
}

// Ending a session that does not exist is Ok as well, so it may be repeated, unlike SetStatus,
// which reports NotFound.
ELobbyStore CLobbyStore::EndSession(const std::string& token) {
  if (m_pDb == nullptr || !Begin()) return ELobbyStore::Failed;
  CStatement drop(m_pDb, "DELETE FROM sessions WHERE token_hash = ?1");
  if (!drop.Ok()) {
    Rollback();
    return ELobbyStore::Failed;
  }
  drop.Text(1, TokenKey(token));
  if (drop.Step() != SQLITE_DONE || !Commit()) {
    Rollback();
    return ELobbyStore::Failed;
  }
  return ELobbyStore::Ok;
}

ELobbyStore CLobbyStore::SetStatus(const std::string& token, int status, const std::string& text) {
  if (m_pDb == nullptr || !Begin()) return ELobbyStore::Failed;
  CStatement update(m_pDb, "UPDATE sessions SET status = ?1, status_text = ?2 WHERE token_hash = ?3");
  if (!update.Ok()) {
    Rollback();
    return ELobbyStore::Failed;
  }
  update.Int(1, status);
  update.Text(2, text);
  update.Text(3, TokenKey(token));
  if (update.Step() != SQLITE_DONE) {
    Rollback();
    return ELobbyStore::Failed;
  }
  // Rows matched, not values altered: setting the same status again counts as 1, and 0 means that
  // no session has this token. The profile setters below use the count in the same way.
  const bool changed = sqlite3_changes(m_pDb) > 0;
  if (!Commit()) {
    Rollback();
    return ELobbyStore::Failed;
  }
  return changed ? ELobbyStore::Ok : ELobbyStore::NotFound;
}

ELobbyStore CLobbyStore::FindProfile(std::int64_t id, SLobbyProfile& profile) {
  if (m_pDb == nullptr) return ELobbyStore::Failed;
  CStatement query(m_pDb,
                   "SELECT id, nick, email, disabled, homepage, country, public_mask, first_name, last_name FROM accounts "
                   "WHERE id = ?1");
  if (!query.Ok()) return ELobbyStore::Failed;
  query.Int(1, id);
  const int step = query.Step();
  if (step == SQLITE_DONE) return ELobbyStore::NotFound;
  if (step != SQLITE_ROW) return ELobbyStore::Failed;
  profile.account = SLobbyAccount{query.ColumnInt(0), query.ColumnText(1), query.ColumnText(2), query.ColumnInt(3) != 0};
  profile.strHomepage = query.ColumnText(4);
  profile.strCountry = query.ColumnText(5);
  profile.iPublicMask = static_cast<int>(query.ColumnInt(6));
  profile.strFirstName = query.ColumnText(7);
  profile.strLastName = query.ColumnText(8);
  return ELobbyStore::Ok;
}

// Overwrites all three fields together; SetProfileText and SetPublicMask change one and leave the
// others alone.
ELobbyStore CLobbyStore::SetProfile(std::int64_t id, const std::string& homepage, const std::string& country,
                                    int publicMask) {
  if (m_pDb == nullptr || !Begin()) return ELobbyStore::Failed;
  CStatement update(m_pDb, "UPDATE accounts SET homepage = ?1, country = ?2, public_mask = ?3 WHERE id = ?4");
  if (!update.Ok()) {
    Rollback();
    return ELobbyStore::Failed;
  }
  update.Text(1, homepage);
  update.Text(2, country);
  update.Int(3, publicMask);
  update.Int(4, id);
  if (update.Step() != SQLITE_DONE) {
    Rollback();
    return ELobbyStore::Failed;
  }
  const bool changed = sqlite3_changes(m_pDb) > 0;
  if (!Commit()) {
    Rollback();
    return ELobbyStore::Failed;
  }
  return changed ? ELobbyStore::Ok : ELobbyStore::NotFound;
}

ELobbyStore CLobbyStore::SetProfileText(std::int64_t id, EProfileText field, const std::string& text) {
  // A column name cannot be a bound parameter, so a whole statement is chosen per field. The first
  // name is the fallback: a new EProfileText value without its own line here would overwrite it.
  const char* sql = "UPDATE accounts SET first_name = ?1 WHERE id = ?2";
  if (field == EProfileText::LastName) sql = "UPDATE accounts SET last_name = ?1 WHERE id = ?2";
  if (field == EProfileText::Homepage) sql = "UPDATE accounts SET homepage = ?1 WHERE id = ?2";
  if (field == EProfileText::Country) sql = "UPDATE accounts SET country = ?1 WHERE id = ?2";
  if (m_pDb == nullptr || !Begin()) return ELobbyStore::Failed;
  CStatement update(m_pDb, sql);
  if (!update.Ok()) {
    Rollback();
    return ELobbyStore::Failed;
  }
  update.Text(1, text);
  update.Int(2, id);
  if (update.Step() != SQLITE_DONE) {
    Rollback();
    return ELobbyStore::Failed;
  }
  const bool changed = sqlite3_changes(m_pDb) > 0;
  if (!Commit()) {
    Rollback();
    return ELobbyStore::Failed;
  }
  return changed ? ELobbyStore::Ok : ELobbyStore::NotFound;
}

ELobbyStore CLobbyStore::SetPublicMask(std::int64_t id, int publicMask) {
  if (m_pDb == nullptr || !Begin()) return ELobbyStore::Failed;
  CStatement update(m_pDb, "UPDATE accounts SET public_mask = ?1 WHERE id = ?2");
  if (!update.Ok()) {
    Rollback();
    return ELobbyStore::Failed;
  }
  update.Int(1, publicMask);
  update.Int(2, id);
  if (update.Step() != SQLITE_DONE) {
    Rollback();
    return ELobbyStore::Failed;
  }
  const bool changed = sqlite3_changes(m_pDb) > 0;
  if (!Commit()) {
    Rollback();
    return ELobbyStore::Failed;
  }
  return changed ? ELobbyStore::Ok : ELobbyStore::NotFound;
}

// Makes a new salt and uses the current iteration count, so a password change also moves an older
// account to the present setting. It does not ask for the old password; ChangePassword does that
// before calling it.
ELobbyStore CLobbyStore::SetPassword(std::int64_t id, const std::string& password) {
  if (m_pDb == nullptr) return ELobbyStore::Failed;
  std::vector<unsigned char> salt(kSaltSize);
  if (!LobbyRandomBytes(salt.data(), salt.size())) return ELobbyStore::Failed;
  const std::vector<unsigned char> hash = LobbyHashPassword(password, salt, m_iIterations);
  if (hash.empty() || !Begin()) return ELobbyStore::Failed;
  CStatement update(m_pDb, "UPDATE accounts SET salt = ?1, hash = ?2, iterations = ?3 WHERE id = ?4");
  if (!update.Ok()) {
    Rollback();
    return ELobbyStore::Failed;
  }
  update.Blob(1, salt);
  update.Blob(2, hash);
  update.Int(3, m_iIterations);
  update.Int(4, id);
  if (update.Step() != SQLITE_DONE) {
    Rollback();
    return ELobbyStore::Failed;
  }
  const bool changed = sqlite3_changes(m_pDb) > 0;
  if (!Commit()) {
    Rollback();
    return ELobbyStore::Failed;
  }
  return changed ? ELobbyStore::Ok : ELobbyStore::NotFound;
}

ELobbyStore CLobbyStore::ChangePassword(std::int64_t id, const std::string& oldPassword,
                                        const std::string& newPassword) {
  if (m_pDb == nullptr) return ELobbyStore::Failed;
  std::vector<unsigned char> salt;
  std::vector<unsigned char> stored;
  int iterations = 1;
  {
    // The block ends this read before SetPassword begins to write. In WAL mode a connection still
    // reading an older snapshot cannot start writing once another connection has committed.
    CStatement query(m_pDb, "SELECT salt, hash, iterations FROM accounts WHERE id = ?1");
    if (!query.Ok()) return ELobbyStore::Failed;
    query.Int(1, id);
    const int step = query.Step();
    if (step == SQLITE_DONE) return ELobbyStore::NotFound;
    if (step != SQLITE_ROW) return ELobbyStore::Failed;
    salt = query.ColumnBlob(0);
    stored = query.ColumnBlob(1);
    iterations = static_cast<int>(query.ColumnInt(2));
  }
  // Hashes with the account's own count, raised to at least 1 because PBKDF2 does not accept less.
  const std::vector<unsigned char> hash = LobbyHashPassword(oldPassword, salt, iterations < 1 ? 1 : iterations);
  // An empty old password is refused even if its hash would match.
  const bool same = !oldPassword.empty() && hash.size() == stored.size() && !hash.empty() &&
                    CRYPTO_memcmp(hash.data(), stored.data(), hash.size()) == 0;
  if (!same) return ELobbyStore::WrongPassword;
  return SetPassword(id, newPassword);
}

// Ordered by account id. On Failed the list may already hold the rows read before the error.
ELobbyStore CLobbyStore::ListFriends(std::int64_t account, std::vector<SLobbyFriend>& friends) {
  friends.clear();
  if (m_pDb == nullptr) return ELobbyStore::Failed;
  CStatement query(m_pDb,
                   "SELECT a.id, a.nick, a.disabled, "
                   "(SELECT s.status FROM sessions s WHERE s.account = a.id ORDER BY s.created DESC, s.rowid DESC "
                   "LIMIT 1) FROM friends f JOIN accounts a ON a.id = f.friend WHERE f.account = ?1 ORDER BY a.id");
  if (!query.Ok()) return ELobbyStore::Failed;
  query.Int(1, account);
  int step = 0;
  while ((step = query.Step()) == SQLITE_ROW) {
    // A disabled friend shows as 0 whatever the session says, and so does a status outside 0 to 5
    // on the next line: 5 stays 5, while 7 becomes 0. A friend without a session reads NULL, also
    // 0.
    const int status = query.ColumnInt(2) != 0 ? 0 : static_cast<int>(query.ColumnInt(3));
    friends.push_back(SLobbyFriend{query.ColumnInt(0), query.ColumnText(1), status < 0 || status > 5 ? 0 : status});
  }
  return step == SQLITE_DONE ? ELobbyStore::Ok : ELobbyStore::Failed;
}

// One direction is enough, since AddFriendship and RemoveFriendship write both rows together. A
// database error also reads as false.
bool CLobbyStore::AreFriends(std::int64_t account, std::int64_t other) {
  if (m_pDb == nullptr) return false;
  CStatement query(m_pDb, "SELECT 1 FROM friends WHERE account = ?1 AND friend = ?2");
  if (!query.Ok()) return false;
  query.Int(1, account);
  query.Int(2, other);
  return query.Step() == SQLITE_ROW;
}

// Makes the friendship in both directions and clears the requests waiting either way, all or
// nothing. Repeating it for existing friends is Ok.
ELobbyStore CLobbyStore::AddFriendship(std::int64_t account, std::int64_t other) {
  if (m_pDb == nullptr || !Begin()) return ELobbyStore::Failed;
  // Gives -1 on an error, because 0 is a valid count. It runs inside the transaction, so no other
  // connection can add a friend between the count and the insertion.
  auto count = [&](std::int64_t id) -> std::int64_t {
    CStatement query(m_pDb, "SELECT COUNT(*) FROM friends WHERE account = ?1");
    if (!query.Ok()) return -1;
    query.Int(1, id);
    return query.Step() == SQLITE_ROW ? query.ColumnInt(0) : -1;
  };
  bool already = false;
  {
    CStatement query(m_pDb, "SELECT 1 FROM friends WHERE account = ?1 AND friend = ?2");
    if (!query.Ok()) {
      Rollback();
      return ELobbyStore::Failed;
    }
    query.Int(1, account);
    query.Int(2, other);
    already = query.Step() == SQLITE_ROW;
  }
  // Existing friends skip the limit, since no row is added; otherwise two friends with full lists
  // would get Full.
  if (!already) {
    const std::int64_t mine = count(account);
    const std::int64_t theirs = count(other);
    if (mine < 0 || theirs < 0) {
      Rollback();
      return ELobbyStore::Failed;
    }
    // Tested before the insertion: a list one short of the limit passes and ends exactly full.
    // Either side being full refuses both.
    if (mine >= static_cast<std::int64_t>(kLobbyStoreFriendsMax) ||
        theirs >= static_cast<std::int64_t>(kLobbyStoreFriendsMax)) {
      Rollback();
      return ELobbyStore::Full;
    }
  }
  bool ok = true;
  for (const auto& pair : {std::make_pair(account, other), std::make_pair(other, account)}) {
    // OR IGNORE passes over a row that is already there, but not over a foreign key that fails, so
    // an unknown account still ends in Failed.
    CStatement insert(m_pDb, "INSERT OR IGNORE INTO friends (account, friend) VALUES (?1, ?2)");
    CStatement drop(m_pDb, "DELETE FROM friend_requests WHERE sender = ?1 AND target = ?2");
    ok = ok && insert.Ok() && drop.Ok();
    if (!ok) break;
    insert.Int(1, pair.first);
    insert.Int(2, pair.second);
    drop.Int(1, pair.first);
    drop.Int(2, pair.second);
    ok = insert.Step() == SQLITE_DONE && drop.Step() == SQLITE_DONE;
  }
  if (!ok || !Commit()) {
    Rollback();
    return ELobbyStore::Failed;
  }
  return ELobbyStore::Ok;
}

ELobbyStore CLobbyStore::RemoveFriendship(std::int64_t account, std::int64_t other) {
  if (m_pDb == nullptr || !Begin()) return ELobbyStore::Failed;
  // The numbered parameters are used twice each, so two binds fill both directions. Waiting
  // requests are left alone.
  CStatement drop(m_pDb,
                  "DELETE FROM friends WHERE (account = ?1 AND friend = ?2) OR (account = ?2 AND friend = ?1)");
  if (!drop.Ok()) {
    Rollback();
    return ELobbyStore::Failed;
  }
  drop.Int(1, account);
  drop.Int(2, other);
  if (drop.Step() != SQLITE_DONE) {
    Rollback();
    return ELobbyStore::Failed;
  }
  const bool changed = sqlite3_changes(m_pDb) > 0;
  if (!Commit()) {
    Rollback();
    return ELobbyStore::Failed;
  }
  return changed ? ELobbyStore::Ok : ELobbyStore::NotFound;
}

ELobbyStore CLobbyStore::AddFriendRequest(std::int64_t sender, std::int64_t target, const std::string& text) {
  if (m_pDb == nullptr || !Begin()) return ELobbyStore::Failed;
  // A repeated request replaces the text but keeps the first created time, so asking again does
  // not change its place in ListFriendRequests.
  CStatement insert(m_pDb,
                    "INSERT INTO friend_requests (sender, target, text, created) VALUES (?1, ?2, ?3, ?4) "
                    "ON CONFLICT (sender, target) DO UPDATE SET text = excluded.text");
  if (!insert.Ok()) {
    Rollback();
    return ELobbyStore::Failed;
  }
  insert.Int(1, sender);
  insert.Int(2, target);
  insert.Text(3, text);
  insert.Int(4, static_cast<std::int64_t>(std::time(nullptr)));
  if (insert.Step() != SQLITE_DONE || !Commit()) {
    Rollback();
    return ELobbyStore::Failed;
  }
  return ELobbyStore::Ok;
}

// The DELETE is both the check and the removal: of two answers to the same request, only one gets
// Ok and the other NotFound. It does not create the friendship.
ELobbyStore CLobbyStore::TakeFriendRequest(std::int64_t sender, std::int64_t target) {
  if (m_pDb == nullptr || !Begin()) return ELobbyStore::Failed;
  CStatement drop(m_pDb, "DELETE FROM friend_requests WHERE sender = ?1 AND target = ?2");
  if (!drop.Ok()) {
    Rollback();
    return ELobbyStore::Failed;
  }
  drop.Int(1, sender);
  drop.Int(2, target);
  if (drop.Step() != SQLITE_DONE) {
    Rollback();
    return ELobbyStore::Failed;
  }
  const bool changed = sqlite3_changes(m_pDb) > 0;
  if (!Commit()) {
    Rollback();
    return ELobbyStore::Failed;
  }
  return changed ? ELobbyStore::Ok : ELobbyStore::NotFound;
}

// Oldest first, with rowid deciding within the same second. Listing removes nothing, so requests
// past the limit keep waiting.
ELobbyStore CLobbyStore::ListFriendRequests(std::int64_t target, size_t limit,
                                            std::vector<SLobbyFriendRequest>& requests) {
  requests.clear();
  if (m_pDb == nullptr) return ELobbyStore::Failed;
  CStatement query(m_pDb,
                   "SELECT r.sender, a.nick, r.text FROM friend_requests r JOIN accounts a ON a.id = r.sender "
                   "WHERE r.target = ?1 ORDER BY r.created, r.rowid LIMIT ?2");
  if (!query.Ok()) return ELobbyStore::Failed;
  query.Int(1, target);
  query.Int(2, static_cast<std::int64_t>(limit));
  int step = 0;
  while ((step = query.Step()) == SQLITE_ROW)
    requests.push_back(SLobbyFriendRequest{query.ColumnInt(0), query.ColumnText(1), query.ColumnText(2)});
  return step == SQLITE_DONE ? ELobbyStore::Ok : ELobbyStore::Failed;
}

// Both statements run in one transaction, so the number returned is the one this call made: a
// stored 4 gives 5, even with other connections counting. count is untouched on failure.
ELobbyStore CLobbyStore::CountCustomGame(std::int64_t account, int& count) {
  if (m_pDb == nullptr || !Begin()) return ELobbyStore::Failed;
  CStatement update(m_pDb, "UPDATE accounts SET custom_games = custom_games + 1 WHERE id = ?1");
  CStatement query(m_pDb, "SELECT custom_games FROM accounts WHERE id = ?1");
  if (!update.Ok() || !query.Ok()) {
    Rollback();
    return ELobbyStore::Failed;
  }
  update.Int(1, account);
  query.Int(1, account);
  // The UPDATE has to step first for the SELECT to see the new value. An unknown account updates
  // no row without an error, and the missing SELECT row then gives Failed, not NotFound.
  if (update.Step() != SQLITE_DONE || query.Step() != SQLITE_ROW) {
    Rollback();
    return ELobbyStore::Failed;
  }
  const int value = static_cast<int>(query.ColumnInt(0));
  if (!Commit()) {
    Rollback();
    return ELobbyStore::Failed;
  }
  count = value;
  return ELobbyStore::Ok;
}

// Gives -1 on failure, so an empty store, 0, can be told from an unreadable one.
int CLobbyStore::CountAccounts() {
  if (m_pDb == nullptr) return -1;
  CStatement query(m_pDb, "SELECT COUNT(*) FROM accounts");
  return query.Ok() && query.Step() == SQLITE_ROW ? static_cast<int>(query.ColumnInt(0)) : -1;
}

// SQLite answers with the single row "ok" or with rows describing problems, so the first row
// decides. The check reads through the whole database and takes longer as it grows.
bool CLobbyStore::IntegrityOk() {
  if (m_pDb == nullptr) return false;
  CStatement query(m_pDb, "PRAGMA integrity_check");
  return query.Ok() && query.Step() == SQLITE_ROW && query.ColumnText(0) == "ok";
}
