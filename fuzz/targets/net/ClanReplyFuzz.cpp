// The clan page's reply lines and tag codec: arbitrary lines read within
// their fields' limits (a rank always 0-6, an invitation slot 0-4, an error
// key under its prefix and size), and a tag's text read back to the same
// text; a text the tag reader takes gives its number back.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "net/lobby/ClanQueries.h"

namespace {

void ClanFuzzCheck(bool ok) {
  if (!ok) std::abort();
}

bool ClanFuzzRun(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // The line as the web query hands it: up to the first zero byte.
  const NGameNet::SClanReply reply = NGameNet::ParseClanReplyLine(input.c_str());
  using NGameNet::EClanReply;
  switch (reply.kind) {
    case EClanReply::Rank:
    case EClanReply::Member:
      ClanFuzzCheck(reply.iNumber >= 0 && reply.iNumber < NGameNet::kClanRanks);
      ClanFuzzCheck(reply.strText.size() <= NGameNet::kClanMemberNameMax);
      break;
    case EClanReply::Name:
      ClanFuzzCheck(reply.strText.size() <= NGameNet::kClanNameMax);
      break;
    case EClanReply::Description:
    case EClanReply::Message:
      ClanFuzzCheck(reply.strText.size() <= NGameNet::kClanTextMax);
      break;
    case EClanReply::Invitation:
      ClanFuzzCheck(reply.iSlot >= 0 && reply.iSlot < NGameNet::kClanInvitationSlots);
      ClanFuzzCheck(reply.strText.size() <= NGameNet::kClanTextMax);
      break;
    case EClanReply::Tag:
      ClanFuzzCheck(reply.strText == NGameNet::ClanTagToText(reply.dwId));
      break;
    case EClanReply::Error:
      ClanFuzzCheck(reply.strText.size() <= NGameNet::kClanErrorKeyMax);
      ClanFuzzCheck(reply.strText.compare(0, 16, "Menu.Clan.Error.") == 0);
      break;
    default:
      break;
  }
  ClanFuzzCheck(std::strcmp(NGameNet::ClanRankKey(reply.iNumber), "") != 0);
  // The first four bytes as a tag's number, the input as a tag's text.
  DWORD number = 0;
  for (size_t n = 0; n < 4 && n < size; ++n) number = (number << 8) | data[n];
  const std::string tag = NGameNet::ClanTagToText(number);
  ClanFuzzCheck(tag.size() >= NGameNet::kClanTagMin && tag.size() <= NGameNet::kClanTagMax);
  DWORD back = 0;
  ClanFuzzCheck(NGameNet::ClanTagFromText(tag, back) && NGameNet::ClanTagToText(back) == tag);
  if (NGameNet::ClanTagFromText(input, back)) ClanFuzzCheck(NGameNet::ClanTagToText(back) == input);
  ClanFuzzCheck(NGameNet::ClanErrorKey(input).size() <= NGameNet::kClanErrorKeyMax);
  return true;
}

}  // namespace

VORNA_FUZZ_TARGET(clan_reply) {
  FuzzRunReader([&] { return ClanFuzzRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(clan_reply) {
  return {FuzzBytesOf("clanrank<6>"),
          FuzzBytesOf("clanrank<9>"),
          FuzzBytesOf("clanid<7>"),
          FuzzBytesOf("clanname<Red+Hand%21>"),
          FuzzBytesOf("clantag<1074012160>"),
          FuzzBytesOf("clandesc<one%0d%0atwo>"),
          FuzzBytesOf("clanmsg<hi+all>"),
          FuzzBytesOf("clanmemberstart"),
          FuzzBytesOf("clanmember<A<<n<6<42>"),
          FuzzBytesOf("clanmemberend"),
          FuzzBytesOf("invitation3<Blue<<s<8>"),
          FuzzBytesOf("end"),
          FuzzBytesOf("error<Alreadyinvited>"),
          FuzzBytesOf("clanname<bad%zz>"),
          FuzzBytesOf("aZ9.-")};
}
