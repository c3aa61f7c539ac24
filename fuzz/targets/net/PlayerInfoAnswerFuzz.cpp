// The lobby service's answers to the player-information record: lines,
// each parsed as an answer and read as a profile (first byte of the line
// '0') or as the answer to a change of the own profile (any other). A
// profile that arrives holds only fields within their sizes, no byte
// below 0x20, a status 0 to 5 and a mask of the public bits; any other
// ends as failed; a change's answer names one of the six steps' keys or
// none.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "net/lobby/NetPlayerInfo.h"

namespace {

void PlayerInfoFuzzCheck(bool ok) {
  if (!ok) std::abort();
}

bool PlayerInfoFuzzPlain(const std::string& text, size_t most) {
  if (text.size() > most) return false;
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

struct SPlayerInfoFuzzSaved {
  int iCount = 0;
  INT OnSaved(const char* key) {
    ++iCount;
    const char* const keys[] = {NGameNet::kProfileErrFirstName, NGameNet::kProfileErrLastName,
                                NGameNet::kProfileErrHomepage,  NGameNet::kProfileErrCountry,
                                NGameNet::kProfileErrMask,      NGameNet::kProfileErrPassword};
    bool known = key == nullptr;
    for (const char* one : keys) known = known || (key != nullptr && std::strcmp(key, one) == 0);
    PlayerInfoFuzzCheck(known);
    return 0;
  }
  CEventSink<INT, const char*> sink{this, &SPlayerInfoFuzzSaved::OnSaved};
};

bool PlayerInfoFuzzRun(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  NGameNet::CNetPlayerInfo info;
  SPlayerInfoFuzzSaved saved;
  info.m_OnSaved.Add(&saved.sink);
  size_t start = 0;
  int answers = 0;
  while (start < text.size()) {
    size_t feed = text.find('\n', start);
    if (feed == std::string::npos) feed = text.size();
    const std::string line = text.substr(start, feed - start);
    start = feed + 1;
    if (line.empty()) continue;
    SLobbyLine answer;
    if (ParseLobbyAnswer(line.substr(1), answer) != 0) continue;
    if (line[0] == '0') {
      info.Request(7);
      info.HandleProfile(answer);
      PlayerInfoFuzzCheck(info.m_iPresenceState == NGameNet::kPlayerInfoArrived ||
                          info.m_iPresenceState == NGameNet::kPlayerInfoFailed);
      if (info.m_iPresenceState == NGameNet::kPlayerInfoArrived) {
        PlayerInfoFuzzCheck(!info.m_strNick.empty() && PlayerInfoFuzzPlain(info.m_strNick, NGameNet::kPlayerInfoNickMax));
        PlayerInfoFuzzCheck(PlayerInfoFuzzPlain(info.m_strEmail, NGameNet::kPlayerInfoEmailMax));
        PlayerInfoFuzzCheck(PlayerInfoFuzzPlain(info.m_strFirstName, NGameNet::kPlayerInfoNameMax));
        PlayerInfoFuzzCheck(PlayerInfoFuzzPlain(info.m_strLastName, NGameNet::kPlayerInfoNameMax));
        PlayerInfoFuzzCheck(PlayerInfoFuzzPlain(info.m_strHomepage, NGameNet::kPlayerInfoHomepageMax));
        PlayerInfoFuzzCheck(PlayerInfoFuzzPlain(info.m_strCountry, NGameNet::kPlayerInfoCountryMax));
        PlayerInfoFuzzCheck(info.m_iStatus >= 0 && info.m_iStatus <= 5);
        PlayerInfoFuzzCheck((info.m_iPublicMask & ~(NGameNet::kPublicHomepage | NGameNet::kPublicCountry |
                                                    NGameNet::kPublicEmail)) == 0);
      }
    } else {
      info.HandleSaved(answer);
      PlayerInfoFuzzCheck(saved.iCount == ++answers);
    }
  }
  return true;
}

}  // namespace

VORNA_FUZZ_TARGET(player_info_answer) {
  FuzzRunReader([&] { return PlayerInfoFuzzRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(player_info_answer) {
  return {
      FuzzBytesOf("0OK PROFILE profile=7&nick=Cato&status=1&mask=37&firstname=C&lastname=D&email=c%40x%2eorg&"
                  "homepage=https%3a%2f%2fc%2eorg&country=NO\n0OK PROFILE profile=8&nick=Cato&status=1&mask=0"),
      FuzzBytesOf("0ERR 8004A04D no such player\n0OK PROFILE profile=7&nick=Cato&status=9&mask=64\n"
                  "0OK PROFILE profile=7&nick=C%01to&status=1&mask=0&country=NOR"),
      FuzzBytesOf("1OK SETPROFILE firstname=ok&lastname=ok&homepage=ok&country=ok&mask=ok&password=8004A044\n"
                  "1OK SETPROFILE firstname=8004A047\n1ERR 8004A047 bad field: nick\n1OK SETPROFILE\n1OK PROFILE"),
  };
}
