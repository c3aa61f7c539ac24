// The clan page's request bodies, reply lines, tag codec and keys.
#include "net/lobby/ClanQueries.h"

#include <cstring>

#include "net/lobby/LobbyProtocol.h"

namespace NGameNet {

namespace {

// A character's place here is its six-bit value in a tag number: "A" is 0, "a" 26, "0" 52, "." 62
// and "-" 63. Reordering the string changes the meaning of every tag, and with exactly 64
// characters a value masked with 63 stays in range.
const char kClanTagAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.-";

// Indexed by rank number, so the order must follow the kClanRank constants. The first entry also
// serves ranks out of range.
const char* const kClanRankKeys[kClanRanks] = {
    "null",
    "invited",
    "Menu.Clan.Ranks.Probationer",
    "Menu.Clan.Ranks.Member",
    "Menu.Clan.Ranks.Veteran",
    "Menu.Clan.Ranks.Operator",
    "Menu.Clan.Ranks.Leader",
};

int ClanTagPosition(char c) {
  // strchr also finds the terminating NUL, which would give position 64, so NUL is refused first.
  if (c == '\0') return -1;
  const char* found = std::strchr(kClanTagAlphabet, c);
  return found != nullptr ? static_cast<int>(found - kClanTagAlphabet) : -1;
}

// One field from at up to its terminator (consumed): a doubled terminator
// is one literal character, characters past limit are skipped. False when
// the line ends before the terminator.
bool ClanReadField(const std::string& line, size_t& at, char terminator, size_t limit, std::string& out) {
  out.clear();
  while (at < line.size()) {
    const char c = line[at];
    if (c == terminator) {
      // With ">" as terminator, "a>>b>" reads as "a>b" and leaves at behind the last ">".
      if (at + 1 < line.size() && line[at + 1] == terminator) {
        if (out.size() < limit) out.push_back(c);
        at += 2;
        continue;
      }
      ++at;
      return true;
    }
    // Characters past the limit are still consumed, so that at reaches the terminator and the next
    // field starts at the right place.
    if (out.size() < limit) out.push_back(c);
    ++at;
  }
  return false;
}

// Plain decimal digits of at most 32 bits.
bool ClanReadNumber(const std::string& line, size_t& at, char terminator, DWORD& out) {
  std::string text;
  // The field limit of 16 lies above the 10 digits allowed, so an 11-digit number is seen as too
  // long and refused. A limit of 10 would cut it to a wrong number that passes.
  if (!ClanReadField(line, at, terminator, 16, text) || text.empty() || text.size() > 10) return false;
  unsigned long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 0xFFFFFFFFull) return false;
  out = static_cast<DWORD>(value);
  return true;
}

int ClanRankOf(DWORD value) { return value < static_cast<DWORD>(kClanRanks) ? static_cast<int>(value) : kClanRankNone; }

// A form-encoded text field: decoded strictly, then cut to limit.
bool ClanReadEncoded(const std::string& line, size_t& at, size_t limit, std::string& out) {
  std::string raw;
  if (!ClanReadField(line, at, '>', kLobbyLineMax, raw)) return false;
  // The cut to limit comes after decoding, because cutting the encoded form could split an escape
  // sequence and count encoded characters instead of real ones.
  if (!FormDecode(raw, out)) return false;
  if (out.size() > limit) out.resize(limit);
  return true;
}

bool ClanStartsWith(const std::string& line, const char* prefix, size_t& at) {
  const size_t length = std::strlen(prefix);
  // On a mismatch at stays untouched, so the caller can try one prefix after another with the same
  // variable.
  if (line.compare(0, length, prefix) != 0) return false;
  at = length;
  return true;
}

}  // namespace

// Kicking profile 77 gives "cmd=10&target=77&query=1". Accept and decline send the same dwId as
// "cid", since it is a clan id there. Invite is the one command whose body carries no "query=1".
std::string BuildClanRequest(const SClanRequest& request) {
  const std::string cmd = "cmd=" + std::to_string(request.iCommand);
  const std::string id = std::to_string(request.dwId);
  switch (request.iCommand) {
    case kClanQuery:
      return "query=1";
    case kClanCreate:
      return cmd + "&clanname=" + FormEncode(request.strName) + "&clantag=" + FormEncode(request.strTag) +
             "&clandesc=" + FormEncode(request.strDescription) + "&clanmsg=" + FormEncode(request.strMessage) +
             "&query=1";
    case kClanDestroy:
    case kClanLeave:
      return cmd + "&query=1";
    case kClanInvite:
      return cmd + "&target=" + id;
    case kClanMakeLeader:
    case kClanKick:
    case kClanPromote:
    case kClanDemote:
      return cmd + "&target=" + id + "&query=1";
    case kClanAccept:
    case kClanDecline:
      return cmd + "&cid=" + id + "&query=1";
    case kClanSetData:
      return cmd + "&clandesc=" + FormEncode(request.strDescription) + "&clanmsg=" + FormEncode(request.strMessage) +
             "&query=1";
    default:
      return std::string();
  }
}

// Values are collected in read, which is returned only when the whole line was understood. A line
// that fails halfway, or a null pointer, returns the untouched reply, so no partly filled fields
// get out under the kind Ignored.
SClanReply ParseClanReplyLine(const char* text) {
  SClanReply reply;
  if (text == nullptr) return reply;
  const std::string line = text;
  size_t at = 0;
  SClanReply read;
  bool ok = false;
  if (ClanStartsWith(line, "clanrank<", at)) {
    DWORD rank = 0;
    ok = ClanReadNumber(line, at, '>', rank);
    read.kind = EClanReply::Rank;
    read.iNumber = ClanRankOf(rank);
  } else if (ClanStartsWith(line, "clanid<", at)) {
    read.kind = EClanReply::ClanId;
    ok = ClanReadNumber(line, at, '>', read.dwId);
  } else if (ClanStartsWith(line, "clanname<", at)) {
    read.kind = EClanReply::Name;
    ok = ClanReadEncoded(line, at, kClanNameMax, read.strText);
  } else if (ClanStartsWith(line, "clantag<", at)) {
    read.kind = EClanReply::Tag;
    ok = ClanReadNumber(line, at, '>', read.dwId);
    if (ok) read.strText = ClanTagToText(read.dwId);
  } else if (ClanStartsWith(line, "clandesc<", at)) {
    read.kind = EClanReply::Description;
    ok = ClanReadEncoded(line, at, kClanTextMax, read.strText);
  } else if (ClanStartsWith(line, "clanmsg<", at)) {
    read.kind = EClanReply::Message;
    ok = ClanReadEncoded(line, at, kClanTextMax, read.strText);
  } else if (ClanStartsWith(line, "clanmemberstart", at)) {
    read.kind = EClanReply::MemberStart;
    ok = true;
  } else if (ClanStartsWith(line, "clanmemberend", at)) {
    read.kind = EClanReply::MemberEnd;
    ok = true;
  } else if (ClanStartsWith(line, "clanmember<", at)) {
    read.kind = EClanReply::Member;
    DWORD rank = 0;
    ok = ClanReadField(line, at, '<', kClanMemberNameMax, read.strText) && ClanReadNumber(line, at, '<', rank) &&
         ClanReadNumber(line, at, '>', read.dwId);
    read.iNumber = ClanRankOf(rank);
  } else if (line.compare(0, 10, "invitation") == 0 && line.size() > 11 && line[10] >= '0' &&
             line[10] < '0' + kClanInvitationSlots && line[11] == '<') {
    // "invitation2<Hello<77>" gives slot 2, text "Hello" and clan id 77. Index 10 is the slot
    // digit and 11 the "<", so the text starts at 12.
    read.kind = EClanReply::Invitation;
    read.iSlot = line[10] - '0';
    at = 12;
    ok = ClanReadField(line, at, '<', kClanTextMax, read.strText) && ClanReadNumber(line, at, '>', read.dwId);
  } else if (ClanStartsWith(line, "end", at)) {
    read.kind = EClanReply::End;
    ok = true;
  } else if (ClanStartsWith(line, "error<", at)) {
    read.kind = EClanReply::Error;
    std::string code;
    // The code runs to ">" (or the line's end).
    ClanReadField(line, at, '>', kClanErrorKeyMax, code);
    read.strText = ClanErrorKey(code);
    ok = true;
  }
  return ok ? read : reply;
}

// The number 0x406F5000 has 1 in its top two bits, so 3 characters follow: the groups 0, 27 and 53
// give "Ab1". The mask keeps the length bits out of the first group. The longest tag, 5
// characters, ends with a shift of 0.
std::string ClanTagToText(DWORD number) {
  const int length = 2 + static_cast<int>(number >> 30);
  std::string text;
  for (int n = 0; n < length; ++n) text.push_back(kClanTagAlphabet[(number >> (24 - 6 * n)) & 63u]);
  return text;
}

// The inverse of ClanTagToText: "Ab1" becomes 0x406F5000. Groups behind the last character stay
// zero, and number is written only on success.
bool ClanTagFromText(const std::string& text, DWORD& number) {
  if (text.size() < kClanTagMin || text.size() > kClanTagMax) return false;
  // The size check above keeps this difference within 0 to 3, which just fits the two length bits.
  DWORD value = static_cast<DWORD>(text.size() - 2) << 30;
  for (size_t n = 0; n < text.size(); ++n) {
    const int position = ClanTagPosition(text[n]);
    if (position < 0) return false;
    value |= static_cast<DWORD>(position) << (24 - 6 * n);
  }
  number = value;
  return true;
}

bool IsClanTagCharacter(char c) { return ClanTagPosition(c) >= 0; }

const char* ClanRankKey(int rank) { return rank >= 0 && rank < kClanRanks ? kClanRankKeys[rank] : kClanRankKeys[0]; }

std::string ClanErrorKey(const std::string& code) {
  // The cut must precede the comparison: "Alreadyinvited<5" then still becomes
  // "Menu.Clan.Error.Inviteerror". Without a "<" the whole code is kept, and an empty code yields
  // the bare prefix.
  std::string cut = code.substr(0, code.find('<'));
  if (cut == "Alreadyinvited") cut = "Inviteerror";
  std::string key = "Menu.Clan.Error." + cut;
  if (key.size() > kClanErrorKeyMax) key.resize(kClanErrorKeyMax);
  return key;
}

}  // namespace NGameNet
