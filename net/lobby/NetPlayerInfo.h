// The player-information record of the online screens: a player's profile
// as the lobby service reports it (PROFILE) with his web status page
// ("_player.asp"), the change of the logged-in player's own profile
// (SETPROFILE, whose password change the service checks against its hash),
// and the refresh of the local player's record.
#pragma once

#include <memory>
#include <string>

#include "gui/GuiEventSinks.h"
#include "net/lobby/LobbyProtocol.h"
#include "platform/win32/Win32Types.h"

namespace NGameNet {

class CWebQuery;

// The states of the presence and the web status.
inline constexpr int kPlayerInfoNone = 0;
inline constexpr int kPlayerInfoAsked = 1;
inline constexpr int kPlayerInfoArrived = 2;
inline constexpr int kPlayerInfoFailed = 4;

// The field sizes of the record.
inline constexpr size_t kPlayerInfoNickMax = 30;
inline constexpr size_t kPlayerInfoEmailMax = 50;
inline constexpr size_t kPlayerInfoNameMax = 30;
inline constexpr size_t kPlayerInfoHomepageMax = 75;
inline constexpr size_t kPlayerInfoCountryMax = 2;
inline constexpr size_t kPlayerInfoPasswordMax = 30;

// The public mask's bits.
inline constexpr int kPublicHomepage = 1;
inline constexpr int kPublicCountry = 4;
inline constexpr int kPublicEmail = 32;

// The text keys of the steps of a profile change, in their order.
inline constexpr char kProfileErrFirstName[] = "Menu.GSProfile.Error.FirstName";
inline constexpr char kProfileErrLastName[] = "Menu.GSProfile.Error.LastName";
inline constexpr char kProfileErrHomepage[] = "Menu.GSProfile.Error.Homepage";
inline constexpr char kProfileErrCountry[] = "Menu.GSProfile.Error.Country";
inline constexpr char kProfileErrMask[] = "Menu.GSProfile.Error.Mask";
inline constexpr char kProfileErrPassword[] = "Menu.GSProfile.Error.Password";

class CNetPlayerInfo {
 public:
  CNetPlayerInfo();
  ~CNetPlayerInfo();
  CNetPlayerInfo(const CNetPlayerInfo&) = delete;
  CNetPlayerInfo& operator=(const CNetPlayerInfo&) = delete;

  // Asks the service for the player's profile and his web status (the
  // states become "asked"; without an online lobby they fail at once):
  // 0, kLobbyNotConnected or kLobbyErrBadField for id 0 or one past
  // 2147483647.
  DWORD Request(DWORD profile);
  // Empties the record (late answers to earlier requests are dropped) and
  // wipes the new password.
  void Clear();
  // Sends first name, last name, home page, country code (when set), the
  // public mask and the new password (when set, with the old one the
  // service checks; the record's copy is wiped) as one change of the own
  // profile. The key of the first step that cannot be sent (its field past
  // its size, a country that is not two letters, a mask with other bits, a
  // new password without an old one, no online lobby: the first name's),
  // or null when the change is on its way; the service's answer comes
  // through the saved event with the key of its first refused step, or
  // null, and then the local player's record is refreshed.
  const char* SaveProfile(const char* oldPassword);

  int m_iPresenceState = kPlayerInfoNone;
  int m_iWebState = kPlayerInfoNone;
  DWORD m_dwProfile = 0;
  std::string m_strNick;
  std::string m_strEmail;
  std::string m_strFirstName;
  std::string m_strLastName;
  std::string m_strHomepage;
  std::string m_strCountry;
  int m_iPublicMask = 0;
  // The new password of a change (wiped when it is sent or cleared).
  std::string m_strNewPassword;
  // The status of the player (0 to 5) and his experience from the web status.
  int m_iStatus = 0;
  long long m_llExperience = 0;
  // The rank of the player in his clan (0 none, up to 6 the leader), from
  // the web status page; the service gives it to the player himself only.
  int m_iClanRank = 0;

  // Fired on every change of the states.
  CEventSinkList<INT> m_OnChange;
  // A change's answer: the key of its first refused step, or null.
  CEventSinkList<INT, const char*> m_OnSaved;

  // The service's answer to one of this record's requests (the lobby's
  // profile answer event; tests feed it).
  INT OnProfileAnswer(const std::string* key, const SLobbyLine* answer);
  // One web status line and the end of the page (tests feed them).
  INT OnWebLine(DWORD query, const char* line);
  INT OnWebDone(DWORD query, DWORD result);
  // The id of the web status query awaiting its answer (0: none).
  DWORD WebQueryId() const;
  // The key of the profile request awaiting its answer (empty: none).
  const std::string& PendingProfileKey() const { return m_strProfileKey; }
  // The readers of the two answers (PROFILE: the record arrives or fails;
  // SETPROFILE: the saved event), as the answer event reaches them.
  void HandleProfile(const SLobbyLine& answer);
  void HandleSaved(const SLobbyLine& answer);

 private:
  void Fire();
  bool Bind();
  std::string m_strProfileKey;
  std::string m_strSaveKey;
  std::unique_ptr<CWebQuery> m_pWebQuery;
  CEventSink<INT, const std::string*, const SLobbyLine*> m_AnswerSink{this, &CNetPlayerInfo::OnProfileAnswer};
  CEventSink<INT, DWORD, const char*> m_WebLineSink{this, &CNetPlayerInfo::OnWebLine};
  CEventSink<INT, DWORD, DWORD> m_WebDoneSink{this, &CNetPlayerInfo::OnWebDone};
};

// The local player's record: refreshed after his own profile changed.
CNetPlayerInfo& GetLocalPlayerInfo();
// Asks the service to reload the local player's record (by the lobby's
// profile id): 0 or kLobbyNotConnected.
DWORD RefreshLocalPlayerInfo();
// Whether the local player may invite others to his clan: his web status
// has arrived and names him an operator or the leader (rank 5 up).
bool LocalPlayerMayInviteToClan();

}  // namespace NGameNet
