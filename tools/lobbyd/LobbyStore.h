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

inline constexpr int kLobbySchemaVersion = 4;
// The most friends an account keeps.
inline constexpr size_t kLobbyStoreFriendsMax = 32;

struct SLobbyAccount {
  std::int64_t iId = 0;
  std::string strNick;
  std::string strEmail;
  bool bDisabled = false;
};

// What a store operation answered.
enum class ELobbyStore { Ok, NotFound, Exists, WrongPassword, Disabled, Full, Failed };

// A profile's fields beside the account: the home page, the country and
// which of them (and the e-mail) others may see.
struct SLobbyProfile {
  SLobbyAccount account;
  std::string strFirstName;
  std::string strLastName;
  std::string strHomepage;
  std::string strCountry;
  // Public fields: home page 1, country 4, e-mail 32.
  int iPublicMask = 0;
};
inline constexpr int kLobbyPublicHomepage = 1;
inline constexpr int kLobbyPublicCountry = 4;
inline constexpr int kLobbyPublicEmail = 32;

// One friend of an account: his id, nickname and the status of his newest
// session (0 without one or for a disabled account).
struct SLobbyFriend {
  std::int64_t iId = 0;
  std::string strNick;
  int iStatus = 0;
};
// A friendship request waiting for its target's answer.
struct SLobbyFriendRequest {
  std::int64_t iSender = 0;
  std::string strSenderNick;
  std::string strText;
};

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
  // The profile fields of an account.
  ELobbyStore FindProfile(std::int64_t id, SLobbyProfile& profile);
  ELobbyStore SetProfile(std::int64_t id, const std::string& homepage, const std::string& country, int publicMask);
  // One profile field of an account (NotFound without the account).
  enum class EProfileText { FirstName, LastName, Homepage, Country };
  ELobbyStore SetProfileText(std::int64_t id, EProfileText field, const std::string& text);
  ELobbyStore SetPublicMask(std::int64_t id, int publicMask);
  // A new password: a fresh salt, its hash stored in place of the old.
  ELobbyStore SetPassword(std::int64_t id, const std::string& password);
  // The password's change by its owner: WrongPassword (nothing changed)
  // unless oldPassword is the stored one.
  ELobbyStore ChangePassword(std::int64_t id, const std::string& oldPassword, const std::string& newPassword);

  // Friends: the account's friends by id; whether two accounts are
  // friends. A friendship is kept both ways.
  ELobbyStore ListFriends(std::int64_t account, std::vector<SLobbyFriend>& friends);
  bool AreFriends(std::int64_t account, std::int64_t other);
  // Makes both friends of each other (Full when either has
  // kLobbyStoreFriendsMax friends already; Ok when they are friends
  // already) and drops the requests between them.
  ELobbyStore AddFriendship(std::int64_t account, std::int64_t other);
  // Ends the friendship both ways: NotFound when there was none.
  ELobbyStore RemoveFriendship(std::int64_t account, std::int64_t other);
  // Keeps (or replaces the text of) the sender's request to the target.
  ELobbyStore AddFriendRequest(std::int64_t sender, std::int64_t target, const std::string& text);
  // Drops the sender's request to the target: NotFound when there is none.
  ELobbyStore TakeFriendRequest(std::int64_t sender, std::int64_t target);
  // The requests waiting for the target, oldest first, at most limit.
  ELobbyStore ListFriendRequests(std::int64_t target, size_t limit, std::vector<SLobbyFriendRequest>& requests);

  // Counts one more custom game of the account: the new count.
  ELobbyStore CountCustomGame(std::int64_t account, int& count);
  int CountAccounts();
  // PRAGMA integrity_check answered "ok".
  bool IntegrityOk();

  // The open database (null when closed): the clan page keeps its tables
  // in it (LobbyClans.cpp).
  sqlite3* Database() const { return m_pDb; }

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
