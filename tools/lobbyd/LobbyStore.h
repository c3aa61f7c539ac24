// The lobby service's store: one SQLite database in the service's data
// folder ("lobby.db"), in WAL mode, its schema created and versioned by the
// service (PRAGMA user_version). Every request runs as one transaction, so
// that many clients at once lose nothing and a killed service loses no
// committed change. Passwords are kept only as salted PBKDF2-HMAC-SHA256
// hashes; session tokens only as their SHA-256.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

inline constexpr int kLobbySchemaVersion = 1;

struct SLobbyAccount {
  std::int64_t iId = 0;
  std::string strNick;
  std::string strEmail;
  bool bDisabled = false;
};

// What a store operation answered.
enum class ELobbyStore { Ok, NotFound, Exists, WrongPassword, Disabled, Failed };

class CLobbyStore {
 public:
  CLobbyStore() = default;
  ~CLobbyStore();
  CLobbyStore(const CLobbyStore&) = delete;
  CLobbyStore& operator=(const CLobbyStore&) = delete;

  // Opens (creating when missing) the database file and brings its schema
  // to the current version; false with the reason in error. A database of
  // a newer schema is refused.
  bool Open(const std::string& path, std::string& error);
  void Close();
  // Hash iterations of new passwords (at least 1).
  void SetIterations(int iterations) { m_iIterations = iterations < 1 ? 1 : iterations; }

  ELobbyStore AddAccount(const std::string& nick, const std::string& email, const std::string& password,
                         SLobbyAccount* created);
  // Checks nick and password (the e-mail too unless empty): Ok and the
  // account, else WrongPassword (an unknown nick answers the same, after
  // the same work), Disabled.
  ELobbyStore CheckLogin(const std::string& nick, const std::string& email, const std::string& password,
                         SLobbyAccount& account);
  ELobbyStore SetDisabled(const std::string& nick, bool disabled);
  // A new session of the account: its random token (hexadecimal).
  ELobbyStore CreateSession(std::int64_t account, std::string& token);
  // The account of a session token.
  ELobbyStore FindSession(const std::string& token, SLobbyAccount& account);
  ELobbyStore EndSession(const std::string& token);
  ELobbyStore SetStatus(const std::string& token, int status, const std::string& text);
  ELobbyStore FindAccount(const std::string& nick, SLobbyAccount& account);
  // The account of a profile id and the status of its newest session (0,
  // offline, without one).
  ELobbyStore FindPresence(std::int64_t id, SLobbyAccount& account, int& status);
  // Counts one more custom game of the account: the new count.
  ELobbyStore CountCustomGame(std::int64_t account, int& count);
  int CountAccounts();
  // PRAGMA integrity_check answered "ok".
  bool IntegrityOk();

 private:
  bool Exec(const char* sql);
  bool Begin();
  bool Commit();
  void Rollback();
  sqlite3* m_pDb = nullptr;
  int m_iIterations = 100000;
};

// The PBKDF2-HMAC-SHA256 hash (32 bytes) of the password with that salt.
std::vector<unsigned char> LobbyHashPassword(const std::string& password, const std::vector<unsigned char>& salt,
                                             int iterations);
// Bytes of OpenSSL's random source; false when it failed.
bool LobbyRandomBytes(unsigned char* out, size_t size);
std::string LobbyHex(const unsigned char* data, size_t size);
