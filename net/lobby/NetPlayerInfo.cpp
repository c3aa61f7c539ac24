/*
 * Fills a record about one player from two independent sources and sends changes of the logged-in
 * player's own profile. Request starts both queries at once, and each half keeps its own state, so
 * one may arrive while the other fails. Lobby answers find their request by a key text, web
 * answers by the query's id; an answer that matches nothing awaited is ignored. A change runs from
 * SaveProfile through OnProfileAnswer to HandleSaved, which reports the result and then reloads
 * the local player's record.
 */
#include "net/lobby/NetPlayerInfo.h"

#include <openssl/crypto.h>

#include "net/lobby/AutoMatch.h"
#include "net/lobby/ClanQueries.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/WebQuery.h"

namespace NGameNet {

namespace {

// Each request of a record gets a key of its own, so that answers to an
// earlier one (or to another record) are told apart.
unsigned long long g_ullPlayerInfoSerial = 0;

// The bytes are overwritten before clear(), which would set the size to 0 and leave nothing to
// address; OPENSSL_cleanse is not optimised away as a memset could be.
void PlayerInfoWipe(std::string& text) {
  if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
  text.clear();
}

// The limit counts bytes. Control bytes are refused, while bytes from 0x80 up pass, so accented
// and multi-byte text is accepted; an empty text is good too.
bool PlayerInfoTextGood(const std::string& text, size_t most) {
  if (text.size() > most) return false;
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

bool PlayerInfoCountryGood(const std::string& text) {
  if (text.size() != kPlayerInfoCountryMax) return false;
  for (char c : text)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

constexpr int kPublicMaskAll = kPublicHomepage | kPublicCountry | kPublicEmail;

// A mask as the service writes it: 1-2 digits, no leading zero, known bits only.
bool PlayerInfoMaskOf(const std::string* text, int& mask) {
  if (text == nullptr || text->empty() || text->size() > 2 || (text->size() > 1 && (*text)[0] == '0')) return false;
  int value = 0;
  for (char c : *text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  // The known bits add up to 37 (1 + 4 + 32), so two digits suffice: "36" passes, "38" leaves bit
  // 2 over and is refused. The caller's mask is written only on success.
  if ((value & ~kPublicMaskAll) != 0) return false;
  mask = value;
  return true;
}

// An optional answer field of at most the size: false when it is longer.
bool PlayerInfoField(const SLobbyLine& answer, const char* name, size_t most, std::string& out) {
  const std::string* value = answer.Field(name);
  if (value == nullptr) {
    out.clear();
    return true;
  }
  if (value->size() > most) return false;
  out = LobbyPlainText(*value);
  return true;
}

}  // namespace

CNetPlayerInfo::CNetPlayerInfo() = default;

CNetPlayerInfo::~CNetPlayerInfo() { PlayerInfoWipe(m_strNewPassword); }

void CNetPlayerInfo::Fire() { m_OnChange.Broadcast<CCollectAll<INT>>(); }

bool CNetPlayerInfo::Bind() {
  CLobby* lobby = GetOnlineLobby();
  if (lobby == nullptr) return false;
  m_AnswerSink.Reconnect(&lobby->m_OnProfileAnswer);
  return true;
}

void CNetPlayerInfo::Clear() {
  m_iPresenceState = kPlayerInfoNone;
  m_iWebState = kPlayerInfoNone;
  m_dwProfile = 0;
  m_strNick.clear();
  m_strEmail.clear();
  m_strFirstName.clear();
  m_strLastName.clear();
  m_strHomepage.clear();
  m_strCountry.clear();
  m_iPublicMask = 0;
  m_iStatus = 0;
  m_llExperience = 0;
  m_iClanRank = 0;
  PlayerInfoWipe(m_strNewPassword);
  // With the key empty and the query gone, a profile or web answer still under way matches nothing
  // when it comes.
  m_strProfileKey.clear();
  m_pWebQuery.reset();
}

DWORD CNetPlayerInfo::Request(DWORD profile) {
  if (profile < 1 || profile > 0x7FFFFFFFu) return kLobbyErrBadField;
  // The id is set before the send because HandleProfile compares the answer with it.
  m_dwProfile = profile;
  m_iPresenceState = kPlayerInfoAsked;
  m_iWebState = kPlayerInfoAsked;
  m_iClanRank = 0;
  CLobby* lobby = GetOnlineLobby();
  DWORD sent = kLobbyNotConnected;
  if (lobby != nullptr && Bind()) {
    // For profile 42 with the serial at 6 the key is "PROFILE 42 7". It replaces the key of an
    // earlier request, whose answer then matches nothing.
    m_strProfileKey = "PROFILE " + std::to_string(profile) + " " + std::to_string(++g_ullPlayerInfoSerial);
    std::string line = FormatLobbyLine("PROFILE", {{"profile", std::to_string(profile)}});
    sent = lobby->SendProfileRequest(line, m_strProfileKey);
  }
  if (sent != 0) {
    m_strProfileKey.clear();
    m_iPresenceState = kPlayerInfoFailed;
  }
  // The web status page.
  m_pWebQuery = std::make_unique<CWebQuery>();
  // The earlier query was destroyed by the assignment above, which took its id out of the
  // registry, so its late answer finds no one.
  m_pWebQuery->m_OnReplyLine.Add(&m_WebLineSink);
  m_pWebQuery->m_OnDone.Add(&m_WebDoneSink);
  const std::string body = "cmd=1&tid=" + std::to_string(profile);
  if (WebPostRequest(*m_pWebQuery, "_player.asp", body.c_str()) != 0) {
    m_pWebQuery.reset();
    m_iWebState = kPlayerInfoFailed;
  }
  Fire();
  return sent;
}

INT CNetPlayerInfo::OnProfileAnswer(const std::string* key, const SLobbyLine* answer) {
  if (key == nullptr || answer == nullptr) return 0;
  // The key is cleared before the handler runs, since a listener may start a new request there and
  // its key must survive. The test for empty keeps an answer with an empty key from matching when
  // none is awaited.
  if (!m_strProfileKey.empty() && *key == m_strProfileKey) {
    m_strProfileKey.clear();
    HandleProfile(*answer);
  } else if (!m_strSaveKey.empty() && *key == m_strSaveKey) {
    m_strSaveKey.clear();
    HandleSaved(*answer);
  }
  return 0;
}

void CNetPlayerInfo::HandleProfile(const SLobbyLine& answer) {
  const std::string* profile = answer.Field("profile");
  const std::string* nick = answer.Field("nick");
  const std::string* status = answer.Field("status");
  int mask = 0;
  // The answer must name the profile asked for and carry a nick, a one-digit status from 0 to 5
  // and a valid mask. Everything is read into locals first, so a bad answer changes the state and
  // leaves the record's older values whole.
  bool good = answer.strVerb == "OK" && answer.strName == "PROFILE" && profile != nullptr &&
              *profile == std::to_string(m_dwProfile) && nick != nullptr && !nick->empty() &&
              nick->size() <= kPlayerInfoNickMax && status != nullptr && status->size() == 1 && (*status)[0] >= '0' &&
              (*status)[0] <= '5' && PlayerInfoMaskOf(answer.Field("mask"), mask);
  std::string email, first, last, homepage, country;
  good = good && PlayerInfoField(answer, "email", kPlayerInfoEmailMax, email) &&
         PlayerInfoField(answer, "firstname", kPlayerInfoNameMax, first) &&
         PlayerInfoField(answer, "lastname", kPlayerInfoNameMax, last) &&
         PlayerInfoField(answer, "homepage", kPlayerInfoHomepageMax, homepage) &&
         PlayerInfoField(answer, "country", kPlayerInfoCountryMax, country);
  if (!good) {
    m_iPresenceState = kPlayerInfoFailed;
    Fire();
    return;
  }
  m_strNick = LobbyPlainText(*nick);
  m_iStatus = (*status)[0] - '0';
  m_iPublicMask = mask;
  m_strEmail = email;
  m_strFirstName = first;
  m_strLastName = last;
  m_strHomepage = homepage;
  m_strCountry = country;
  m_iPresenceState = kPlayerInfoArrived;
  Fire();
}

// WebQueryDeliver hands over the lines before the end of the page, so experience and rank are in
// place when OnWebDone reports the arrival.
INT CNetPlayerInfo::OnWebLine(DWORD query, const char* line) {
  if (!m_pWebQuery || query != m_pWebQuery->GetId() || line == nullptr) return 0;
  long long experience = 0;
  if (AutoMatchReadExperience(line, experience)) {
    m_llExperience = experience;
    return 0;
  }
  // The clan rank reads as the clan page's own line (a rank outside 0-6 as 0).
  const SClanReply reply = ParseClanReplyLine(line);
  if (reply.kind == EClanReply::Rank) m_iClanRank = reply.iNumber;
  return 0;
}

DWORD CNetPlayerInfo::WebQueryId() const { return m_pWebQuery ? m_pWebQuery->GetId() : 0; }

INT CNetPlayerInfo::OnWebDone(DWORD query, DWORD result) {
  if (!m_pWebQuery || query != m_pWebQuery->GetId()) return 0;
  m_iWebState = result == 0 ? kPlayerInfoArrived : kPlayerInfoFailed;
  Fire();
  return 0;
}

// Checks run in the order of the error keys and the first failure wins. Every way out wipes the
// new password, so a retry must set it again.
const char* CNetPlayerInfo::SaveProfile(const char* oldPassword) {
  const std::string old = oldPassword != nullptr ? oldPassword : "";
  const char* refused = nullptr;
  if (!PlayerInfoTextGood(m_strFirstName, kPlayerInfoNameMax)) refused = kProfileErrFirstName;
  else if (!PlayerInfoTextGood(m_strLastName, kPlayerInfoNameMax)) refused = kProfileErrLastName;
  else if (!PlayerInfoTextGood(m_strHomepage, kPlayerInfoHomepageMax)) refused = kProfileErrHomepage;
  else if (!m_strCountry.empty() && !PlayerInfoCountryGood(m_strCountry)) refused = kProfileErrCountry;
  else if ((m_iPublicMask & ~kPublicMaskAll) != 0 || m_iPublicMask < 0) refused = kProfileErrMask;
  else if (!m_strNewPassword.empty() &&
           (m_strNewPassword.size() > kPlayerInfoPasswordMax || old.empty() || old.size() > kPlayerInfoPasswordMax))
    refused = kProfileErrPassword;
  CLobby* lobby = GetOnlineLobby();
  if (refused == nullptr && (lobby == nullptr || !Bind())) refused = kProfileErrFirstName;
  if (refused != nullptr) {
    PlayerInfoWipe(m_strNewPassword);
    return refused;
  }
  SLobbyFields fields = {{"firstname", m_strFirstName},
                         {"lastname", m_strLastName},
                         {"homepage", m_strHomepage}};
  if (!m_strCountry.empty()) fields.emplace_back("country", m_strCountry);
  fields.emplace_back("mask", std::to_string(m_iPublicMask));
  const bool password = !m_strNewPassword.empty();
  if (password) {
    fields.emplace_back("oldpass", old);
    fields.emplace_back("pass", m_strNewPassword);
  }
  std::string line = FormatLobbyLine("SETPROFILE", fields);
  for (auto& field : fields)
    if (field.first == "oldpass" || field.first == "pass") PlayerInfoWipe(field.second);
  m_strSaveKey = "SETPROFILE " + std::to_string(++g_ullPlayerInfoSerial);
  // The password is passed by address, so the record's copy may be wiped only after this call.
  const DWORD sent = lobby->SendProfileRequest(line, m_strSaveKey, password ? &m_strNewPassword : nullptr);
  PlayerInfoWipe(m_strNewPassword);
  if (sent != 0) {
    m_strSaveKey.clear();
    return kProfileErrFirstName;
  }
  return nullptr;
}

void CNetPlayerInfo::HandleSaved(const SLobbyLine& answer) {
  static const struct {
    const char* field;
    const char* key;
  } kSteps[] = {{"firstname", kProfileErrFirstName}, {"lastname", kProfileErrLastName},
                {"homepage", kProfileErrHomepage},   {"country", kProfileErrCountry},
                {"mask", kProfileErrMask},           {"password", kProfileErrPassword}};
  const char* refused = nullptr;
  if (answer.strVerb != "OK" || answer.strName != "SETPROFILE") {
    refused = kProfileErrFirstName;
  } else {
    // The table's order decides which refusal is reported: with homepage and mask both refused,
    // the homepage's key goes out. A field missing from the answer counts as accepted.
    for (const auto& step : kSteps) {
      const std::string* result = answer.Field(step.field);
      if (result != nullptr && *result != "ok") {
        refused = step.key;
        break;
      }
    }
  }
  // Listeners get the result before the refresh sets the states back to asked. The refresh follows
  // a refusal too.
  m_OnSaved.Broadcast<CCollectAll<INT>>(refused);
  RefreshLocalPlayerInfo();
}

CNetPlayerInfo& GetLocalPlayerInfo() {
  // Made once and kept to the program's end: its sinks and web query never outlive what they hang on.
  static CNetPlayerInfo* local = new CNetPlayerInfo;
  return *local;
}

bool LocalPlayerMayInviteToClan() {
  const CNetPlayerInfo& local = GetLocalPlayerInfo();
  const CLobby* lobby = GetOnlineLobby();
  // The id comparison rejects a record still holding another profile, and the web state must be
  // arrived because Request sets the rank to 0 while asking.
  return lobby != nullptr && lobby->m_iProfileId > 0 && local.m_dwProfile == static_cast<DWORD>(lobby->m_iProfileId) &&
         local.m_iWebState == kPlayerInfoArrived && local.m_iClanRank >= kClanRankOperator;
}

DWORD RefreshLocalPlayerInfo() {
  CLobby* lobby = GetOnlineLobby();
  if (lobby == nullptr || lobby->m_iProfileId <= 0) return kLobbyNotConnected;
  return GetLocalPlayerInfo().Request(static_cast<DWORD>(lobby->m_iProfileId));
}

}  // namespace NGameNet
