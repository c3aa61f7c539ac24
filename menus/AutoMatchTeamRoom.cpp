/*
 * Runs an automatch team's room on a staging room manager and passes its races, map masks and chat
 * lines between that manager and the automatch. Open makes the leader's room usable at once, while
 * Join only starts the attempt and OnResult admits the member or ends the room. Every handler
 * first compares the signalling manager with m_pMgr, which is null while closed, so late or
 * foreign signals are dropped. Close is this side leaving; Ended is the room ending by itself, and
 * only Ended tells the automatch.
 */
#include "menus/AutoMatchTeamRoom.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxLog.h"
#include "game/players/Player.h"
#include "net/NetRoom.h"
#include "net/NetSystem.h"
#include "net/RoomKeys.h"
#include "net/StagingRoomMgr.h"

namespace {

// A static inside the function is built on first use, so a maker can be set from another file's
// start-up code whatever the order of initialization.
PFN_AUTOMATCH_TEAM_ROOM_MAKER& TeamRoomMaker() {
  static PFN_AUTOMATCH_TEAM_ROOM_MAKER maker;
  return maker;
}

// A race a room key may carry for the team: -1 random, 0-2.
bool TeamRace(const char* text, int& race) {
  if (text == nullptr || *text == 0) return false;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // The whole text has to be a number: "2" passes, while "2x", "3" and an empty text are refused.
  // The caller's race is written only on success.
  if (end == nullptr || *end != 0 || value < -1 || value > 2) return false;
  race = static_cast<int>(value);
  return true;
}

}  // namespace

void AutoMatchSetTeamRoomMaker(PFN_AUTOMATCH_TEAM_ROOM_MAKER maker) { TeamRoomMaker() = std::move(maker); }

std::unique_ptr<IAutoMatchTeamRoom> AutoMatchMakeTeamRoom(CAutoMatch& automatch) {
  // An empty maker selects the default room. A maker's own answer is returned as it is, null
  // included.
  if (TeamRoomMaker()) return TeamRoomMaker()(automatch);
  return std::make_unique<CAutoMatchTeamRoom>(automatch, nullptr);
}

CAutoMatchTeamRoom::CAutoMatchTeamRoom(CAutoMatch& automatch, CStagingRoomMgr* mgr)
    : m_AutoMatch(automatch), m_pGivenMgr(mgr) {}

CAutoMatchTeamRoom::~CAutoMatchTeamRoom() {
  Close();
  // The automatch is detached only if it still points at this room; a newer room set in the
  // meantime stays.
  if (m_AutoMatch.GetTeamRoom() == this) m_AutoMatch.SetTeamRoom(nullptr);
}

bool CAutoMatchTeamRoom::IsOpen() const {
  // A member who is still joining has a manager but is not admitted, so he is not open yet. The
  // last comparison turns false once the manager has dropped the room or holds another one.
  return m_pMgr != nullptr && m_bAdmitted && m_pRoom != nullptr && m_pMgr->m_pRoom == m_pRoom;
}

CStagingRoomMgr* CAutoMatchTeamRoom::TakeManager(DWORD& failure) {
  failure = 0;
  // A given manager is used as it stands, without starting the network; its owner has seen to
  // that.
  if (m_pGivenMgr != nullptr) return m_pGivenMgr;
  // The program's manager on the game port: the room is a LAN room of it.
  failure = NetInitialize(true);
  if (XxxFailed(failure)) return nullptr;
  CStagingRoomMgr* mgr = GetStagingRoomMgr();
  if (mgr == nullptr) failure = XXX_E_FAIL;
  return mgr;
}

void CAutoMatchTeamRoom::PrepareRecords(CStagingRoomMgr& mgr, const std::string& nick) {
  // The program's records may hold the last game's scenario, whose fixed
  // races the room's rules would keep: the team's room has none.
  if (m_pGivenMgr == nullptr) CPlayer::InitGame();
  for (int slot = 0; slot < kPlayerNormalCount; ++slot) {
    CPlayer* p = mgr.Player(slot);
    if (p == nullptr) continue;
    p->SetLocation(kPlayerLocal);
    if (slot == 0) {
      p->SetName(nick.c_str());
      p->SetType(kPlayerTypeHuman);
      p->SetExisting(true);
      // -1 is the random race, so the player starts without a fixed one until SendRace changes it.
      p->SetNationId(-1);
    } else {
      p->SetExisting(false);
      p->SetType(kPlayerTypeOpen);
      p->SetName("");
    }
  }
  // IsLocal and SendRace find this player through the manager's local slot, so it has to match the
  // slot filled above.
  mgr.SetLocalSlot(0);
}

void CAutoMatchTeamRoom::Bind(CStagingRoomMgr& mgr) {
  mgr.m_OnPlayerJoined.Add(&m_JoinedSink);
  mgr.m_OnPlayerLeft.Add(&m_LeftSink);
  mgr.m_OnChatMessage.Add(&m_ChatSink);
  mgr.m_OnPlayerKeyChanged.Add(&m_KeySink);
  mgr.m_OnTeamMaps.Add(&m_MapsSink);
  mgr.m_OnResult.Add(&m_ResultSink);
}

void CAutoMatchTeamRoom::Unbind() {
  m_JoinedSink.Reconnect(nullptr);
  m_LeftSink.Reconnect(nullptr);
  m_ChatSink.Reconnect(nullptr);
  m_KeySink.Reconnect(nullptr);
  m_MapsSink.Reconnect(nullptr);
  m_ResultSink.Reconnect(nullptr);
}

DWORD CAutoMatchTeamRoom::Open(const std::string& nick, const std::string& name, const std::string& password) {
  // Close also forgets the race and the map mask, so those sent before Open or Join are not
  // carried into the new room.
  Close();
  DWORD failure = 0;
  CStagingRoomMgr* mgr = TakeManager(failure);
  if (mgr == nullptr) return failure;
  if (!mgr->SetRoomPassword(password)) return kAutoMatchErrTeam;
  PrepareRecords(*mgr, nick);
  // A team room is a new game's room whatever game the program set up last.
  if (m_pGivenMgr == nullptr) mgr->SetGameKind(0);
  const DWORD opened = mgr->OpenRoom(name.c_str(), kAutoMatchTeamMembersMax, "", true, 0, nullptr);
  // The kind is put back before the result is looked at, so a failed opening does not leave it set
  // either.
  if (m_pGivenMgr == nullptr) mgr->SetGameKind(-1);
  if (XxxFailed(opened)) {
    // The password was set on the manager before the room opened, so a failure clears it again. No
    // member has been set yet, and the object stays closed.
    mgr->SetRoomPassword("");
    return opened;
  }
  m_pMgr = mgr;
  m_pRoom = mgr->m_pRoom;
  m_bHost = true;
  m_bAdmitted = true;
  Bind(*mgr);
  return 0;
}

DWORD CAutoMatchTeamRoom::Join(const std::string& nick, const std::string& address, const BYTE* privateAddress,
                               const std::string& password) {
  Close();
  DWORD failure = 0;
  CStagingRoomMgr* mgr = TakeManager(failure);
  if (mgr == nullptr) return failure;
  if (!mgr->SetRoomPassword(password)) return kAutoMatchErrTeam;
  PrepareRecords(*mgr, nick);
  m_pMgr = mgr;
  m_bHost = false;
  m_bAdmitted = false;
  // The result and the room's first signals come from the manager's step.
  Bind(*mgr);
  const DWORD joined = mgr->JoinRoom(address.c_str(), privateAddress);
  if (XxxFailed(joined)) {
    // The sinks were bound before the attempt, so a join that fails at once has to take them off
    // again along with the password and the manager.
    Unbind();
    mgr->SetRoomPassword("");
    m_pMgr = nullptr;
    return joined;
  }
  m_pRoom = mgr->m_pRoom;
  return 0;
}

void CAutoMatchTeamRoom::Close() {
  // The manager and room are copied and the members cleared first, so the signals that leaving may
  // raise no longer reach this object and are not taken for the room ending by itself.
  CStagingRoomMgr* mgr = m_pMgr;
  const CNetRoom* room = m_pRoom;
  Unbind();
  m_pMgr = nullptr;
  m_pRoom = nullptr;
  m_bAdmitted = false;
  m_bHost = false;
  m_iRace = -2;
  m_bHasMaps = false;
  // Only the team's own room is left: the manager may hold another by now.
  if (mgr != nullptr && room != nullptr && mgr->m_pRoom == room) mgr->LeaveRoom(0, 0x00048000u);
}

void CAutoMatchTeamRoom::Ended(DWORD code) {
  // The room ended itself inside its own step: it is dropped there, not
  // left from here.
  Unbind();
  m_pMgr = nullptr;
  m_pRoom = nullptr;
  m_bAdmitted = false;
  m_bHost = false;
  // The automatch is told last, when IsOpen and IsHost already answer false. The callers touch no
  // member after this call.
  m_AutoMatch.OnTeamRoomEnded(code);
}

bool CAutoMatchTeamRoom::IsLocal(const CPlayer* player) const {
  return m_pMgr != nullptr && player != nullptr && player == m_pMgr->Player(m_pMgr->LocalSlot());
}

void CAutoMatchTeamRoom::SendRace(int race) {
  if (race < -1 || race > 2) return;
  // The race is remembered even when it can't be sent yet. A member who picks 2 while joining has
  // it kept here, and OnResult sends it once he is admitted.
  m_iRace = race;
  if (!IsOpen()) return;
  m_pMgr->SendPlayerKey(m_pMgr->Player(m_pMgr->LocalSlot()), RoomKeys::kNation, "%d", race);
}

void CAutoMatchTeamRoom::SendMaps(DWORD mask) {
  // The flag tells a mask of 0 from no mask at all; OnPlayerJoined repeats the mask to newcomers
  // only when it is set.
  m_bHasMaps = true;
  m_dwMaps = mask;
  if (IsOpen() && m_bHost) m_pMgr->SendTeamMaps(mask);
}

void CAutoMatchTeamRoom::SendChat(const std::string& text) {
  if (IsOpen() && m_pMgr->m_pRoom != nullptr && !text.empty()) m_pMgr->m_pRoom->SendChat(text.c_str(), 0);
}

bool CAutoMatchTeamRoom::Kick(const std::string& nick, DWORD code) {
  (void)code;
  if (!IsOpen() || !m_bHost || nick.empty()) return false;
  for (int slot = 0; slot < kPlayerNormalCount; ++slot) {
    CPlayer* p = m_pMgr->Player(slot);
    // Empty slots, this player himself and other names are passed over. The name has to match
    // exactly, and only the first match is removed.
    if (p == nullptr || IsLocal(p) || !p->HasFlag(kPlayerFlagExisting) || nick != p->GetName()) continue;
    // The room's kick code is the team's removal code.
    m_pMgr->Kick(p, "");
    return true;
  }
  return false;
}

INT CAutoMatchTeamRoom::OnPlayerJoined(CStagingRoomMgr* mgr, CPlayer* player) {
  if (mgr != m_pMgr || player == nullptr || IsLocal(player)) return 0;
  // A newcomer hears the leader's mask; his race came with his record.
  if (m_bHost && m_bHasMaps) mgr->SendTeamMaps(m_dwMaps);
  const LONG race = player->GetNationId();
  // Values outside -1 to 2 are not races of the team and are not reported, the same range TeamRace
  // allows for later changes.
  if (race >= -1 && race <= 2) m_AutoMatch.OnTeamRoomRace(player->GetName(), static_cast<int>(race));
  return 0;
}

INT CAutoMatchTeamRoom::OnPlayerLeft(CStagingRoomMgr* mgr, CPlayer* player, DWORD code, const char*) {
  if (mgr != m_pMgr) return 0;
  // This player's own leaving: a member's room ended (removed, lost).
  if (!m_bHost && IsLocal(player)) Ended(code);
  return 0;
}

INT CAutoMatchTeamRoom::OnChat(CStagingRoomMgr* mgr, CPlayer* player, const char* text) {
  // This player's own lines are not reported back to the automatch, only those of the others.
  if (mgr != m_pMgr || player == nullptr || text == nullptr || IsLocal(player)) return 0;
  m_AutoMatch.OnTeamRoomChat(player->GetName(), text);
  return 0;
}

INT CAutoMatchTeamRoom::OnPlayerKey(CStagingRoomMgr* mgr, CPlayer* player, int key, const char* now, const char*) {
  int race = 0;
  // A text that is no valid race is ignored, so the automatch keeps the race it heard last.
  if (mgr != m_pMgr || key != RoomKeys::kNation || IsLocal(player) || player == nullptr || !TeamRace(now, race)) return 0;
  m_AutoMatch.OnTeamRoomRace(player->GetName(), race);
  return 0;
}

INT CAutoMatchTeamRoom::OnTeamMaps(CStagingRoomMgr* mgr, DWORD mask) {
  // The mask comes from the leader, so only members take it over from the room.
  if (mgr == m_pMgr && !m_bHost) m_AutoMatch.OnTeamRoomMaps(mask);
  return 0;
}

INT CAutoMatchTeamRoom::OnResult(CStagingRoomMgr* mgr, DWORD code) {
  if (mgr != m_pMgr || m_bHost) return 0;
  if (XxxFailed(code)) {
    XxxLog("automatch: the team room refused the join (%#010x)", static_cast<unsigned>(code));
    Ended(code);
    return 0;
  }
  // This has to come before SendRace, which sends only while IsOpen is true. A race of -2 means
  // none was chosen; -1 is a real choice, random, and is sent.
  m_bAdmitted = true;
  // A race chosen while joining goes to the room now.
  if (m_iRace >= -1) SendRace(m_iRace);
  return 0;
}
