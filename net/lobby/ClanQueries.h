// The clan page of the statistics web service ("_clan.asp"): the form
// bodies of the clan commands, the reader of one reply line, the text form
// of a clan tag, the rank texts' keys and the error keys. The clan screen
// keeps no clan data of its own; it rebuilds what it shows from these lines.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win32/Win32Types.h"

namespace NGameNet {

inline constexpr char kClanPage[] = "_clan.asp";

// The command numbers of the page's "cmd=" field (4 is not used).
enum EClanCommand : int {
  kClanQuery = 0,
  kClanCreate = 1,
  kClanDestroy = 2,
  kClanMakeLeader = 3,
  kClanInvite = 5,
  kClanAccept = 6,
  kClanLeave = 7,
  kClanSetData = 8,
  kClanDecline = 9,
  kClanKick = 10,
  kClanPromote = 11,
  kClanDemote = 12,
};

// The ranks of a clan member.
inline constexpr int kClanRankNone = 0;
inline constexpr int kClanRankInvited = 1;
inline constexpr int kClanRankProbationer = 2;
inline constexpr int kClanRankMember = 3;
inline constexpr int kClanRankVeteran = 4;
inline constexpr int kClanRankOperator = 5;
inline constexpr int kClanRankLeader = 6;
inline constexpr int kClanRanks = 7;

// Field sizes (characters).
inline constexpr size_t kClanNameMin = 3;
inline constexpr size_t kClanNameMax = 20;
inline constexpr size_t kClanTagMin = 2;
inline constexpr size_t kClanTagMax = 5;
inline constexpr size_t kClanTextMax = 1023;
inline constexpr size_t kClanMemberNameMax = 255;
inline constexpr size_t kClanErrorKeyMax = 255;
inline constexpr int kClanInvitationSlots = 5;

// What one command sends: the texts for create and set data (description
// and message with CR LF between their lines), the profile id of a member
// or candidate for make-leader, invite, kick, promote and demote, the clan
// id of an invitation for accept and decline.
struct SClanRequest {
  int iCommand = kClanQuery;
  std::string strName;
  std::string strTag;
  std::string strDescription;
  std::string strMessage;
  DWORD dwId = 0;
};

// The form body of the request: "query=1" for the plain query, else
// "cmd=N" and the command's fields in their order, text values form-encoded.
// Empty for a number that is no command (4 among them).
std::string BuildClanRequest(const SClanRequest& request);

enum class EClanReply {
  Ignored,      // a line of no known kind, or one that does not read
  Rank,         // iNumber: rank 0-6 (another number reads as 0)
  ClanId,       // dwId
  Name,         // strText: decoded, at most kClanNameMax
  Tag,          // dwId: the tag's number; strText: its text
  Description,  // strText: decoded, at most kClanTextMax
  Message,      // strText: decoded, at most kClanTextMax
  MemberStart,
  Member,       // strText: name (at most kClanMemberNameMax), iNumber: rank, dwId: profile id
  MemberEnd,
  Invitation,   // iSlot 0-4, strText: text (at most kClanTextMax), dwId: clan id
  End,
  Error,        // strText: the error's text key
};

struct SClanReply {
  EClanReply kind = EClanReply::Ignored;
  std::string strText;
  int iNumber = 0;
  int iSlot = 0;
  DWORD dwId = 0;
};

// Reads one reply line (its line end removed). Lines are matched by their
// beginnings; a value runs from behind the "<" to its terminator (">" for
// the last field, "<" before another), a doubled terminator standing for
// one literal character, characters past a field's size skipped. Numbers
// are plain decimal digits of 32 bits; a form-encoded value that does not
// decode, a bad number or a missing terminator makes the line Ignored.
SClanReply ParseClanReplyLine(const char* line);

// The tag's text of its number: 2 + the top two bits characters, taken
// from the six-bit groups at bits 24, 18, 12, 6 and 0 of the alphabet
// "A-Z a-z 0-9 . -".
std::string ClanTagToText(DWORD number);
// The number of a tag of 2-5 characters of the alphabet; false otherwise.
bool ClanTagFromText(const std::string& text, DWORD& number);
// Whether the character is one of the tag alphabet's.
bool IsClanTagCharacter(char c);

// The text key of a rank ("null" for 0 and for a rank outside 0-6).
const char* ClanRankKey(int rank);
// The text key of an error code: "Menu.Clan.Error." + the code cut at a
// "<", at most kClanErrorKeyMax characters; "Alreadyinvited" becomes
// "Inviteerror".
std::string ClanErrorKey(const std::string& code);

}  // namespace NGameNet
