/*
 * Turns one parsed team request into one answer line, and tells the other members through events
 * queued on their sessions. Teams live only in m_Teams, and the store is only asked to look up an
 * invited nickname. The public methods take m_Lock once and then work through FindTeam,
 * LeaveLocked and TellOthers, which expect it to be held already. Place 0 in a team's member list
 * is its leader, and that place alone decides who may invite, remove or choose maps. Members are
 * held as raw session pointers, so a session has to go through Leave before it is destroyed.
 */
#include "tools/lobbyd/LobbyTeams.h"

#include <algorithm>
#include <cstdio>

#include "net/lobby/GameListing.h"
#include "net/lobby/LobbyProtocol.h"
#include "tools/lobbyd/LobbyService.h"
#include "tools/lobbyd/LobbyStore.h"

namespace {

// A missing field, an empty one and one over the limit all fail alike. The cast matters where char
// is signed: without it bytes from 0x80 up, as in UTF-8 names, would count as negative and be
// refused as control characters.
bool TeamFieldIsText(const std::string* text, size_t most) {
  if (text == nullptr || text->empty() || text->size() > most) return false;
  return std::none_of(text->begin(), text->end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// A decimal number from low to high without sign or leading zero.
bool TeamFieldNumber(const std::string* text, std::uint64_t low, std::uint64_t high, std::uint64_t& out) {
  // Sixteen digits stay below 10^16, so the sum below cannot overflow 64 bits. Refusing a leading
  // zero also refuses "0" itself, so a caller that accepts zero has to test for it first.
  if (text == nullptr || text->empty() || text->size() > 16 || (*text)[0] == '0') return false;
  std::uint64_t value = 0;
  for (char c : *text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value < low || value > high) return false;
  // Written only on success; after a refusal the caller's value is unchanged.
  out = value;
  return true;
}

// The ranges are spelled out so that the result does not depend on the locale, as isalnum would.
bool TeamFieldPassword(const std::string* text) {
  if (text == nullptr || text->size() != kLobbyTeamPasswordBytes) return false;
  return std::all_of(text->begin(), text->end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// Two hexadecimal digits for each byte of the block, in either case.
bool TeamFieldPrivate(const std::string* text) {
  return text != nullptr && text->size() == 2 * kLobbyPrivateAddressBytes &&
         text->find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// Gives the block one spelling for everyone who receives it: "0AfF" becomes "0aff". Other
// characters pass unchanged, so the check for hexadecimal digits has to come first.
std::string TeamLowerHex(const std::string& text) {
  std::string out;
  for (char c : text) out += c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

// Ignores case for ASCII letters only: "Anna" equals "aNNA", while bytes outside A to Z must match
// exactly.
bool TeamSameNick(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char ca = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    const char cb = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
    if (ca != cb) return false;
  }
  return true;
}

}  // namespace

// The first match is the only one, because creating and accepting both leave the old team first.
// The pointer holds only until m_Teams gains or loses a team, and member is left untouched when
// nothing is found.
CLobbyTeams::STeam* CLobbyTeams::FindTeam(CLobbySession* session, size_t* member) {
  for (STeam& team : m_Teams)
    for (size_t i = 0; i < team.members.size(); ++i)
      if (team.members[i].pSession == session) {
        if (member != nullptr) *member = i;
        return &team;
      }
  return nullptr;
}

// Needs m_Lock held. A leader's leaving removes the whole team with its open invitations; another
// member's leaving removes just him. The one who leaves gets no event, only the others do.
bool CLobbyTeams::LeaveLocked(CLobbySession* session) {
  size_t member = 0;
  STeam* team = FindTeam(session, &member);
  if (team == nullptr) return false;
  const std::string id = std::to_string(team->uId);
  if (member == 0) {
    for (size_t i = 1; i < team->members.size(); ++i)
      team->members[i].pSession->QueueEvent(FormatLobbyLine("EV TEAMEND", {{"team", id}}));
    // The id is copied because remove_if moves teams over one another while it compares; reading
    // it through the team pointer could then give another team's id.
    const std::uint64_t gone = team->uId;
    m_Teams.erase(std::remove_if(m_Teams.begin(), m_Teams.end(), [gone](const STeam& t) { return t.uId == gone; }),
                  m_Teams.end());
    return true;
  }
  // A copy, since the erase destroys or overwrites this entry and the events still need its
  // nickname and account.
  const SMember left = team->members[member];
  team->members.erase(team->members.begin() + static_cast<std::ptrdiff_t>(member));
  for (const SMember& one : team->members)
    one.pSession->QueueEvent(FormatLobbyLine(
        "EV TEAMLEFT", {{"team", id}, {"nick", left.strNick}, {"profile", std::to_string(left.iAccount)}}));
  return true;
}

void CLobbyTeams::TellOthers(const STeam& team, const CLobbySession* from, const std::string& line) {
  for (const SMember& one : team.members)
    if (one.pSession != from) one.pSession->QueueEvent(line);
}

bool CLobbyTeams::Leave(CLobbySession* session) {
  std::lock_guard<std::mutex> hold(m_Lock);
  return LeaveLocked(session);
}

// Unlike a request, this gives no sign when the session is in no team or is not the leader; the
// line is simply dropped.
void CLobbyTeams::TellMembers(CLobbySession* leader, const std::string& line) {
  std::lock_guard<std::mutex> hold(m_Lock);
  size_t member = 0;
  const STeam* team = FindTeam(leader, &member);
  if (team == nullptr || member != 0) return;
  TellOthers(*team, leader, line);
}

size_t CLobbyTeams::TeamCount() {
  std::lock_guard<std::mutex> hold(m_Lock);
  return m_Teams.size();
}

// Returns copies of the nicknames, so the result stays usable after the lock is released.
std::vector<std::string> CLobbyTeams::MembersOf(CLobbySession* session) {
  std::lock_guard<std::mutex> hold(m_Lock);
  std::vector<std::string> out;
  if (const STeam* team = FindTeam(session, nullptr))
    for (const SMember& member : team->members) out.push_back(member.strNick);
  return out;
}

std::string CLobbyTeams::Handle(CLobbySession& session, const SLobbyAccount& account, const std::string& peer,
                                CLobbyStore& store, CLobbyHub* hub, const SLobbyLine& request) {
  // Held for the whole request, so the checks and the change they allow are one step. The mutex is
  // not recursive: nothing called from here, in the store, the hub or a session, may call back
  // into a public method of this class.
  std::lock_guard<std::mutex> hold(m_Lock);
  const std::string& verb = request.strVerb;
  if (verb == "TEAMCREATE") {
    const std::string* room = request.Field("room");
    const std::string* password = request.Field("password");
    const std::string* block = request.Field("private");
    std::uint64_t port = 0;
    if (!TeamFieldIsText(room, kLobbyTeamRoomMax)) return FormatLobbyError(kLobbyErrBadField, "bad field: room");
    if (!TeamFieldNumber(request.Field("port"), 1, 65535, port)) return FormatLobbyError(kLobbyErrBadField, "bad field: port");
    if (!TeamFieldPrivate(block)) return FormatLobbyError(kLobbyErrBadField, "bad field: private");
    if (!TeamFieldPassword(password)) return FormatLobbyError(kLobbyErrBadField, "bad field: password");
    // Comes after every field check, so a malformed request does not cost the session its present
    // team.
    LeaveLocked(&session);
    STeam team;
    // Ids count up and are not reused while this object lives, so an old id cannot reach a later
    // team.
    team.uId = m_uNextTeam++;
    team.strRoom = *room;
    team.strAddress = peer + ":" + std::to_string(port);
    team.strPrivate = TeamLowerHex(*block);
    team.strPassword = *password;
    team.members.push_back({&session, account.iId, account.strNick});
    m_Teams.push_back(std::move(team));
    // Reads the id from the stored team, since the local one has been moved from.
    return FormatLobbyOk("TEAMCREATE", {{"team", std::to_string(m_Teams.back().uId)}});
  }
  if (verb == "TEAMINV") {
    const std::string* nick = request.Field("nick");
    if (!TeamFieldIsText(nick, kLobbyNickMax)) return FormatLobbyError(kLobbyErrBadField, "bad field: nick");
    size_t member = 0;
    STeam* team = FindTeam(&session, &member);
    if (team == nullptr || member != 0) return FormatLobbyError(kLobbyErrNotTeamLeader, "not a team's leader");
    // The leader is in this list too, so inviting himself is refused here as well as inviting a
    // present member.
    for (const SMember& one : team->members)
      if (TeamSameNick(one.strNick, *nick)) return FormatLobbyError(kLobbyErrBadField, "bad field: nick");
    if (team->members.size() >= kLobbyTeamMembersMax) return FormatLobbyError(kLobbyErrTeamFull, "the team is full");
    SLobbyAccount target;
    // An unknown nickname and a player who is offline get the same answer. The order matters:
    // target's id is read only once the lookup has succeeded.
    if (store.FindAccount(*nick, target) != ELobbyStore::Ok || hub == nullptr || !hub->Online(target.iId))
      return FormatLobbyError(kLobbyErrNoPlayer, "no such player");
    // A repeated invitation sends the event again but keeps its one entry and its place in the
    // queue. When the list is full the front entry goes, and that player's later accept is
    // answered with "no invitation".
    if (std::find(team->invited.begin(), team->invited.end(), target.iId) == team->invited.end()) {
      if (team->invited.size() >= kLobbyTeamInvitesMax) team->invited.erase(team->invited.begin());
      team->invited.push_back(target.iId);
    }
    hub->Push(target.iId, FormatLobbyLine("EV INVTEAM", {{"team", std::to_string(team->uId)},
                                                         {"nick", account.strNick},
                                                         {"profile", std::to_string(account.iId)},
                                                         {"room", team->strRoom}}));
    return FormatLobbyOk("TEAMINV", {{"nick", target.strNick}});
  }
  if (verb == "TEAMACCEPT") {
    std::uint64_t id = 0;
    if (!TeamFieldNumber(request.Field("team"), 1, (1ull << 53), id)) return FormatLobbyError(kLobbyErrBadField, "bad field: team");
    // Matches team id and account together, so a team that does not exist and one that did not
    // invite him look the same to the player. Invitations belong to the account, not to one
    // session.
    auto findInvited = [&]() -> STeam* {
      for (STeam& team : m_Teams)
        if (team.uId == id && std::find(team.invited.begin(), team.invited.end(), account.iId) != team.invited.end())
          return &team;
      return nullptr;
    };
    STeam* team = findInvited();
    if (team == nullptr) return FormatLobbyError(kLobbyErrNoRequest, "no invitation");
    // Tested before leaving, so a full team costs the player neither his present team nor the
    // invitation.
    if (team->members.size() >= kLobbyTeamMembersMax) return FormatLobbyError(kLobbyErrTeamFull, "the team is full");
    // Leaving the team it was in may end another team: look again.
    LeaveLocked(&session);
    // Ending a team shifts those behind it: if he led the team in slot 0 and was invited by the
    // one in slot 1, that one is now in slot 0 and the old pointer is stale. The result is null
    // when the team that just ended was the inviting one.
    team = findInvited();
    if (team == nullptr) return FormatLobbyError(kLobbyErrNoRequest, "no invitation");
    // An invitation serves once; coming back after leaving or being removed takes a new TEAMINV.
    team->invited.erase(std::remove(team->invited.begin(), team->invited.end(), account.iId), team->invited.end());
    const std::string teamId = std::to_string(team->uId);
    // Every member hears of the new one, and the new one of every member
    // (the leader first) after the answer.
    for (const SMember& one : team->members) {
      one.pSession->QueueEvent(FormatLobbyLine(
          "EV TEAMJOIN", {{"team", teamId}, {"nick", account.strNick}, {"profile", std::to_string(account.iId)}}));
      session.QueueEvent(FormatLobbyLine(
          "EV TEAMJOIN", {{"team", teamId}, {"nick", one.strNick}, {"profile", std::to_string(one.iAccount)}}));
    }
    // Added after the loop, so the newcomer is not told of his own arrival.
    team->members.push_back({&session, account.iId, account.strNick});
    // The one answer that carries the room's address, private block and password; the invitation
    // event names just the room.
    return FormatLobbyOk("TEAMACCEPT", {{"team", std::to_string(team->uId)},
                                        {"room", team->strRoom},
                                        {"nick", team->members[0].strNick},
                                        {"addr", team->strAddress},
                                        {"private", team->strPrivate},
                                        {"password", team->strPassword}});
  }
  if (verb == "TEAMKICK") {
    const std::string* nick = request.Field("nick");
    if (!TeamFieldIsText(nick, kLobbyNickMax)) return FormatLobbyError(kLobbyErrBadField, "bad field: nick");
    size_t member = 0;
    STeam* team = FindTeam(&session, &member);
    if (team == nullptr || member != 0) return FormatLobbyError(kLobbyErrNotTeamLeader, "not a team's leader");
    // Starts behind the leader, so his own nickname ends in "no such member"; he ends the team
    // with TEAMLEAVE.
    for (size_t i = 1; i < team->members.size(); ++i) {
      if (!TeamSameNick(team->members[i].strNick, *nick)) continue;
      char reason[16];
      std::snprintf(reason, sizeof(reason), "%08x", kLobbyTeamKickReason);
      const std::string id = std::to_string(team->uId);
      // Queued before the erase, while the entry still holds his session.
      team->members[i].pSession->QueueEvent(FormatLobbyLine("EV TEAMKICK", {{"team", id}, {"reason", reason}}));
      // Copied before the erase shifts the list. The answer and events thus carry the nickname as
      // stored, even if the request spelled it in another case.
      const std::string kicked = team->members[i].strNick;
      const std::string profile = std::to_string(team->members[i].iAccount);
      team->members.erase(team->members.begin() + static_cast<std::ptrdiff_t>(i));
      // The other members hear that he left; the leader has the answer.
      for (size_t other = 1; other < team->members.size(); ++other)
        team->members[other].pSession->QueueEvent(
            FormatLobbyLine("EV TEAMLEFT", {{"team", id}, {"nick", kicked}, {"profile", profile}}));
      return FormatLobbyOk("TEAMKICK", {{"nick", kicked}});
    }
    return FormatLobbyError(kLobbyErrNotInTeam, "no such member");
  }
  if (verb == "TEAMSAY" || verb == "TEAMRACE" || verb == "TEAMMAPS") {
    size_t member = 0;
    STeam* team = FindTeam(&session, &member);
    // Stays empty without a team; each verb below checks its field first and the team second, so a
    // bad field is reported even to a session in no team.
    const std::string id = team != nullptr ? std::to_string(team->uId) : std::string();
    if (verb == "TEAMSAY") {
      const std::string* text = request.Field("text");
      if (!TeamFieldIsText(text, kLobbyTeamSayMax)) return FormatLobbyError(kLobbyErrBadField, "bad field: text");
      if (team == nullptr) return FormatLobbyError(kLobbyErrNotInTeam, "not in a team");
      TellOthers(*team, &session, FormatLobbyLine("EV TEAMSAY", {{"team", id}, {"nick", account.strNick}, {"text", *text}}));
      return FormatLobbyOk("TEAMSAY", {});
    }
    if (verb == "TEAMRACE") {
      const std::string* race = request.Field("race");
      // Compared as text because TeamFieldNumber takes neither a sign nor zero; "01" or "+1" is
      // refused.
      if (race == nullptr || (*race != "-1" && *race != "0" && *race != "1" && *race != "2"))
        return FormatLobbyError(kLobbyErrBadField, "bad field: race");
      if (team == nullptr) return FormatLobbyError(kLobbyErrNotInTeam, "not in a team");
      TellOthers(*team, &session, FormatLobbyLine("EV TEAMRACE", {{"team", id}, {"nick", account.strNick}, {"race", *race}}));
      return FormatLobbyOk("TEAMRACE", {{"race", *race}});
    }
    std::uint64_t maps = 0;
    const std::string* mask = request.Field("maps");
    // "0" is let through apart from the number check and leaves maps at its initial 0. Otherwise
    // the value must fit 32 bits: "4294967295" passes, "4294967296" and "05" do not.
    if (!(mask != nullptr && *mask == "0") && !TeamFieldNumber(mask, 1, 0xFFFFFFFFull, maps))
      return FormatLobbyError(kLobbyErrBadField, "bad field: maps");
    // Only the leader may set the maps, while chat and race are open to each member.
    if (team == nullptr || member != 0) return FormatLobbyError(kLobbyErrNotTeamLeader, "not a team's leader");
    TellOthers(*team, &session, FormatLobbyLine("EV TEAMMAPS", {{"team", id}, {"maps", std::to_string(maps)}}));
    return FormatLobbyOk("TEAMMAPS", {{"maps", std::to_string(maps)}});
  }
  if (verb == "TEAMLEAVE") {
    if (!LeaveLocked(&session)) return FormatLobbyError(kLobbyErrNotInTeam, "not in a team");
    return FormatLobbyOk("TEAMLEAVE", {});
  }
  return FormatLobbyError(kLobbyErrUnknownVerb, "unknown request");
}
