/*
 * Carries out a player's change of his own profile and builds the lines of a player's web page,
 * both against the store the caller hands in. A change request is first searched for unknown
 * fields; after that each step is checked by a local rule, stored by its own call and answered
 * with its own result, so a refused step neither stops nor undoes another. The web lines join
 * profile, presence and clan rank, and the public mask decides what a stranger sees. No state is
 * kept here between calls.
 */
#include "tools/lobbyd/LobbyProfiles.h"

#include <cstdio>

#include "tools/lobbyd/LobbyClans.h"

namespace {

// Eight digits padded with zeros, so twelve bytes hold the text and its end: 0x57 becomes
// "00000057".
std::string ProfileCode(DWORD code) {
  char text[12];
  std::snprintf(text, sizeof(text), "%08X", static_cast<unsigned>(code));
  return text;
}

// Whatever is not one of the three results tested here is answered as a store fault, so a new
// ELobbyStore value lands there until it gets a line of its own.
std::string ProfileStoreCode(ELobbyStore result) {
  if (result == ELobbyStore::Ok) return "ok";
  if (result == ELobbyStore::WrongPassword) return ProfileCode(kLobbyErrLoginFailed);
  if (result == ELobbyStore::NotFound) return ProfileCode(kLobbyErrNoPlayer);
  return ProfileCode(kLobbyErrStore);
}

// A profile text: at most the limit, no control byte.
bool ProfileTextGood(const std::string& text, size_t most) {
  if (text.size() > most) return false;
  // Without the cast, a signed char would turn bytes from 0x80 up negative and so below 0x20, and
  // accented letters would be refused. The limit above counts bytes, not letters.
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

// A country code: empty or two ASCII letters.
bool ProfileCountryGood(const std::string& text) {
  if (text.empty()) return true;
  // Both cases pass and the text is not changed here, so the store is handed the letters as the
  // player typed them.
  if (text.size() != kLobbyCountryMax) return false;
  for (char c : text)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

// A public mask: 1 to 2 decimal digits without a leading zero, only the known bits.
bool ProfileMaskOf(const std::string& text, int& mask) {
  if (text.empty() || text.size() > 2 || (text.size() > 1 && text[0] == '0')) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  // The known bits 1, 4 and 32 make 37: "5" and "37" pass, while "38" is refused because it holds
  // bit 2. The caller's mask is written only on success.
  if ((value & ~kLobbyPublicMaskAll) != 0) return false;
  mask = value;
  return true;
}

std::string ProfileWebLine(const char* name, const std::string& value) {
  return std::string(name) + "<" + FormEncode(value) + ">\r\n";
}

}  // namespace

std::string LobbySaveProfile(CLobbyStore& store, const SLobbyAccount& account, const SLobbyLine& request) {
  static const char* const kKnown[] = {"firstname", "lastname", "homepage", "country", "mask", "oldpass", "pass"};
  // Every name is looked at before the first write, so a single unknown field leaves the whole
  // profile as it was.
  for (const auto& field : request.fields) {
    bool known = false;
    for (const char* name : kKnown) known = known || field.first == name;
    if (!known) return FormatLobbyError(kLobbyErrBadField, "bad field: " + field.first);
  }
  if (request.fields.empty()) return FormatLobbyError(kLobbyErrBadField, "nothing to change");
  const std::string bad = ProfileCode(kLobbyErrBadField);
  SLobbyFields answer;
  // The texts, in the order the profile screen saves them.
  struct SStep {
    const char* name;
    CLobbyStore::EProfileText field;
    size_t most;
  };
  static const SStep kTexts[] = {{"firstname", CLobbyStore::EProfileText::FirstName, kLobbyProfileNameMax},
                                 {"lastname", CLobbyStore::EProfileText::LastName, kLobbyProfileNameMax},
                                 {"homepage", CLobbyStore::EProfileText::Homepage, kLobbyProfileHomepageMax},
                                 {"country", CLobbyStore::EProfileText::Country, kLobbyCountryMax}};
  for (const SStep& step : kTexts) {
    // A null field was not asked for and gets no entry in the answer. A field that is present but
    // empty passes both checks, and the store is told to keep an empty text.
    const std::string* text = request.Field(step.name);
    if (text == nullptr) continue;
    const bool good = step.field == CLobbyStore::EProfileText::Country ? ProfileCountryGood(*text)
                                                                       : ProfileTextGood(*text, step.most);
    answer.emplace_back(step.name, good ? ProfileStoreCode(store.SetProfileText(account.iId, step.field, *text)) : bad);
  }
  if (const std::string* text = request.Field("mask")) {
    int mask = 0;
    // The condition is finished before either branch runs, so SetPublicMask gets the parsed value
    // and is not called for a mask that did not parse.
    answer.emplace_back("mask", ProfileMaskOf(*text, mask) ? ProfileStoreCode(store.SetPublicMask(account.iId, mask)) : bad);
  }
  const std::string* oldPass = request.Field("oldpass");
  const std::string* newPass = request.Field("pass");
  if (oldPass != nullptr || newPass != nullptr) {
    // The two passwords only count as a pair: with one of them missing, too long, or the new one
    // empty, the step answers the bad field code and the store is not asked.
    const bool good = oldPass != nullptr && newPass != nullptr && !newPass->empty() &&
                      newPass->size() <= kLobbyPasswordMax && oldPass->size() <= kLobbyPasswordMax;
    // An empty old password never matches.
    std::string result = bad;
    if (good && oldPass->empty()) result = ProfileCode(kLobbyErrLoginFailed);
    if (good && !oldPass->empty()) result = ProfileStoreCode(store.ChangePassword(account.iId, *oldPass, *newPass));
    // Two request fields share this one entry, named "password" rather than after either of them.
    answer.emplace_back("password", result);
  }
  return FormatLobbyOk("SETPROFILE", answer);
}

std::string LobbyPlayerWebLines(CLobbyStore& store, std::int64_t viewer, std::int64_t id) {
  SLobbyProfile profile;
  SLobbyAccount account;
  int status = 0;
  if (store.FindProfile(id, profile) != ELobbyStore::Ok || store.FindPresence(id, account, status) != ELobbyStore::Ok)
    return "";
  // A disabled account and a status outside 0 to 5 are both shown as 0, so the page does not tell
  // them apart.
  if (status < 0 || status > 5 || account.bDisabled) status = 0;
  const bool own = viewer == id;
  const int mask = profile.iPublicMask;
  std::string lines = ProfileWebLine("nick", profile.account.strNick) + ProfileWebLine("status", std::to_string(status)) +
                      ProfileWebLine("firstname", profile.strFirstName) +
                      ProfileWebLine("lastname", profile.strLastName) + ProfileWebLine("mask", std::to_string(mask));
  // With a mask of 33 (32 + 1) a stranger sees the e-mail and the home page but not the country.
  if (own || (mask & kLobbyPublicEmail) != 0) lines += ProfileWebLine("email", profile.account.strEmail);
  if (own || (mask & kLobbyPublicHomepage) != 0) lines += ProfileWebLine("homepage", profile.strHomepage);
  if (own || (mask & kLobbyPublicCountry) != 0) lines += ProfileWebLine("country", profile.strCountry);
  // His clan rank, as the clan page's own line, to himself only.
  if (own) {
    int rank = 0;
    // A failed rank lookup also drops the lines built so far, so the caller gets a full answer or
    // an empty one.
    if (!LobbyClanRankOf(store, id, rank)) return "";
    lines += "clanrank<" + std::to_string(rank) + ">\r\n";
  }
  return lines;
}
