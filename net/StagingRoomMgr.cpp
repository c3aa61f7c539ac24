/*
 * Runs the staging room of this machine: it turns text keys into changes of the player records and
 * game settings, and links the room object, the transport and the game. A requested change is
 * judged by the HostChange functions, written by the Store functions and then broadcast to
 * listeners. Think drives the transport first and the room after it. At the start, StartCountdown
 * builds the block that BuildGuestGame or BuildGuestStoredGame reads on a guest, and
 * HandOverToPeer passes the connections to the game peer. Nearly every loop runs over the slots
 * m_iFirstSlot to m_iLastSlot, which the game kind sets.
 */
#include "net/StagingRoomMgr.h"

#include <cstdio>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>

#include "core/errors/XxxException.h"
#include "core/containers/TextUtilities.h"
#include "core/errors/XxxLog.h"
#include "files/Console.h"
#include "game/gamefiles/GameFile.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "game/settings/GameSessionLink.h"
#include "game/settings/GameSettings.h"
#include "gamedata/resources/ResourceRoot.h"
#include "gamedata/tables/GameData.h"
#include "net/GameStagingRoom.h"
#include "net/NetAddress.h"
#include "net/NetGamePeer.h"
#include "net/NetSystem.h"
#include "net/NetTurns.h"
#include "net/StagingRules.h"
#include "platform/win32/Win32Time.h"

namespace {

std::unique_ptr<CStagingRoomMgr> g_pStagingRoomMgr;
// Set once CloseStagingRoom has left the room, so that a second call does nothing. Opening or
// joining a room through the program's manager clears it again.
bool g_bStagingRoomClosed = false;
// The result a room is left with when the program closes it.
constexpr DWORD kStagingLeaveResult = 0x00048000u;

// Longer text is cut to kRoomKeyTextMax characters, and a null format gives an empty text. The
// caller keeps the duty to call va_end.
std::string FormatKeyText(const char* format, va_list args) {
  char text[kRoomKeyTextMax + 1] = {};
  if (format != nullptr) std::vsnprintf(text, sizeof(text), format, args);
  return text;
}

// Frees a slot for the next player. Team, nation, colour and handicap are not set here, and the
// slot's m_aiTransfer entry is the caller's to reset.
void OpenRecord(CPlayer& p) {
  p.SetExisting(false);
  p.SetType(kPlayerTypeOpen);
  p.SetName("");
  p.SetTeamLeader(false);
  p.m_adwNetId[0] = p.m_adwNetId[1] = 0;
}

}  // namespace

CStagingRoomMgr::CStagingRoomMgr() {
  m_Transport.SetListener(this);
  // -1 stands for a slot without file state; 100 is the value that UpdateFlags takes as having the
  // files.
  for (LONG& t : m_aiTransfer) t = -1;
}

namespace {

// Overwrites a secret before it is let go.
void StagingWipe(std::string& text) {
  // The volatile pointer keeps the zero writes in the program; as plain writes just before clear()
  // they could be optimised away.
  volatile char* bytes = text.data();
  for (size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
  text.clear();
}

}  // namespace

namespace {

constexpr GUID kNoScenario{};

}  // namespace

CStagingRoomMgr::~CStagingRoomMgr() {
  // The room was given references to this manager and its transport, so it has to go before the
  // transport is closed and the members are destroyed.
  m_Room.reset();
  m_pRoom = nullptr;
  StagingWipe(m_strNextPassword);
  StagingWipe(m_strRoomPassword);
  m_Transport.Close();
}

void CStagingRoomMgr::SetRecords(CPlayer* table, CGameSettings* settings) {
  m_pPlayers = table;
  m_pSettings = settings;
}

void CStagingRoomMgr::SetClock(PFN_CLOCK clock) {
  m_Clock = std::move(clock);
  // The transport's clock counts in thousandths of this one's unit: 250 here becomes 250000 there.
  // The lambda holds this, so the clock is tied to the manager's lifetime. An empty clock puts
  // both back on their defaults.
  if (m_Clock)
    m_Transport.SetClock([this] { return static_cast<QWORD>(Now()) * 1000; });
  else
    m_Transport.SetClock(nullptr);
}

DWORD CStagingRoomMgr::Now() const { return m_Clock ? m_Clock() : GetTickCount(); }

DWORD CStagingRoomMgr::OpenTransport(WORD port) { return m_Transport.Open(port) == 0 ? 0 : kRoomErrorStart; }

// Uses the table given to SetRecords, or the program's own when there is none. The result is null
// for a slot outside the table, so a slot from elsewhere needs a check before use.
CPlayer* CStagingRoomMgr::Player(int slot) const {
  CPlayer* table = m_pPlayers != nullptr ? m_pPlayers : CPlayer::s_aTable;
  return slot >= 0 && slot < kPlayerTableSize ? &table[slot] : nullptr;
}

CGameSettings& CStagingRoomMgr::Settings() const {
  return m_pSettings != nullptr ? *m_pSettings : g_GameControl.GetGameSettings();
}

int CStagingRoomMgr::SlotOfNetId(const DWORD (&netId)[2]) const {
  // An open record carries the zero id, so zero must not match a player.
  if (netId[0] == 0 && netId[1] == 0) return -1;
  for (int s = m_iFirstSlot; s <= m_iLastSlot; ++s) {
    const CPlayer* p = Player(s);
    if (p->HasFlag(kPlayerFlagExisting) && p->m_adwNetId[0] == netId[0] && p->m_adwNetId[1] == netId[1]) return s;
  }
  return -1;
}

// Collects what a request is judged against at this moment. The countdown locks keys only while it
// runs and once its lock time is reached, so the state has to be built anew for each request.
SRoomRuleState CStagingRoomMgr::RuleState() const {
  SRoomRuleState state;
  state.bTeamChange = m_bTeamChange;
  state.bCountdownLocks =
      m_pRoom != nullptr && m_pRoom->IsCountdownRunning() && m_pRoom->CountdownElapsed() >= m_pRoom->LockTime();
  state.iColorCount = GetPlayerColorTable().iSelectable;
  return state;
}

QWORD CStagingRoomMgr::NewNetId() {
  static std::random_device source;
  for (;;) {
    const QWORD id = static_cast<QWORD>(source()) << 32 | source();
    const DWORD pair[2] = {static_cast<DWORD>(id), static_cast<DWORD>(id >> 32)};
    // Zero means no player, and an id already held in the room would make SlotOfNetId ambiguous;
    // either one causes another draw.
    if (id != 0 && SlotOfNetId(pair) < 0) return id;
  }
}

// ---------------------------------------------------------------- keys

std::string CStagingRoomMgr::PlayerKeyText(int slot, int key) const {
  const CPlayer* p = Player(slot);
  if (p == nullptr) return {};
  LONG value = 0;
  switch (key) {
    case RoomKeys::kTeam:
      // A leader of team 3 reads as 31, an ordinary member as 3. The observers' team is written
      // without the mark even if the flag is set.
      value = p->GetTeam() + (p->HasFlag(kPlayerFlagTeamLeader) && p->GetTeam() != kTeamObservers ? kRoomLeaderMark : 0);
      break;
    case RoomKeys::kSlot:
      value = slot;
      break;
    case RoomKeys::kNation:
      value = p->GetNationId();
      break;
    case RoomKeys::kColor:
      value = p->GetColorId();
      break;
    case RoomKeys::kHandicap:
      value = p->m_iHandicap;
      break;
    case RoomKeys::kType:
      // Type in the low byte, difficulty as a signed byte above it: type 2 with difficulty -1
      // gives 0xFF02, or 65282. StorePlayerKey takes it apart the same way.
      value = static_cast<LONG>((p->GetType() & 0xFF) | (static_cast<DWORD>(p->m_iDifficulty) & 0xFF) << 8);
      break;
    case RoomKeys::kHasGameFiles:
      value = slot < 28 ? m_aiTransfer[slot] : -1;
      break;
    default:
      return {};
  }
  return std::to_string(value);
}

std::string CStagingRoomMgr::GameKeyText(int key) const {
  const CGameSettings& s = Settings();
  switch (key) {
    case RoomKeys::kGameTypeName:
      return CGameSettings::GetGameTypeKey(s.GetType());
    case RoomKeys::kNumTeams:
      return std::to_string(s.GetNumTeams());
    case RoomKeys::kCampaignSize:
      return std::to_string(m_iCampaignSize);
    case RoomKeys::kGameType:
      return std::to_string(s.GetType());
    case RoomKeys::kSpeed:
      return std::to_string(s.GetSpeed());
    case RoomKeys::kObservers:
      return std::to_string(s.GetObservers());
    case RoomKeys::kVisibility:
      return std::to_string(s.GetVisibility());
    case RoomKeys::kSharedUnitControl:
      return s.IsFullSharedUnitControl() ? "1" : "0";
    case RoomKeys::kLockTeams:
      // Game type 2 reads as locked whatever the stored setting says.
      return s.IsLockTeams() || s.GetType() == 2 ? "1" : "0";
    case RoomKeys::kTeamChange:
      return m_bTeamChange ? "1" : "0";
    default:
      return {};
  }
}

// Writes a player key and tells the listeners. It judges with the host's rights and a default rule
// state, so only ranges count here, not the countdown lock or the team change setting; permission
// has to be settled before, as HostChangePlayerKey does. Returns false when the value is refused.
bool CStagingRoomMgr::StorePlayerKey(int slot, int key, const char* text) {
  LONG value = 0;
  CPlayer* p = Player(slot);
  if (p == nullptr || slot > 26 || !RoomParseValue(text, value)) return false;
  SRoomRuleState any;
  any.iColorCount = kPlayerUsedColorSlots;
  if (!RoomMayChangePlayerKey(SRoomAsker{true, -1}, any, slot, key, value)) return false;
  const std::string old = PlayerKeyText(slot, key);
  switch (key) {
    case RoomKeys::kTeam:
      // The complement form passes the range check but is not one record's value:
      // HostChangePlayerKey turns it into two ordinary stores.
      if (value < 0) return false;
      // 31 sets team 3 and the leader's flag; a plain 3 sets the team and clears the flag.
      p->SetTeam(value >= kRoomLeaderMark ? value - kRoomLeaderMark : value);
      p->SetTeamLeader(value >= kRoomLeaderMark);
      break;
    case RoomKeys::kSlot: {
      CPlayer* target = Player(value);
      // Moving to the slot already held succeeds without a broadcast.
      if (value == slot) return true;
      if (value < m_iFirstSlot || value > m_iLastSlot || target->HasFlag(kPlayerFlagExisting)) return false;
      const QWORD netId = static_cast<QWORD>(p->m_adwNetId[1]) << 32 | p->m_adwNetId[0];
      // The player keeps its net id and location in the new slot. No join is raised, because
      // nobody new has come.
      AdmitPlayer(value, p->GetName(), netId, p->GetLocation() != kPlayerLocal, false);
      // Copied while the old record is still whole, since OpenRecord resets its type and leader
      // flag. Each key goes through StorePlayerKey and so raises its own change. AdmitPlayer has
      // set the type to human, so the old type is copied too.
      for (int k : {RoomKeys::kTeam, RoomKeys::kNation, RoomKeys::kColor, RoomKeys::kHandicap, RoomKeys::kType})
        StorePlayerKey(value, k, PlayerKeyText(slot, k).c_str());
      m_aiTransfer[value] = m_aiTransfer[slot];
      OpenRecord(*p);
      m_aiTransfer[slot] = -1;
      // The local player may be the one that moved; LocalSlot-based code such as the hand-over
      // needs the new number.
      if (m_iLocalSlot == slot) m_iLocalSlot = value;
      UpdateFlags();
      const std::string now = std::to_string(value);
      // The listeners get the record of the new slot, with the old slot number as the old text.
      m_OnPlayerKeyChanged.Broadcast<CCollectAll<INT>>(this, target, key, now.c_str(), old.c_str());
      return true;
    }
    case RoomKeys::kNation:
      p->SetNationId(value);
      break;
    case RoomKeys::kColor:
      p->SetColorId(value);
      break;
    case RoomKeys::kHandicap:
      p->m_iHandicap = value;
      break;
    case RoomKeys::kType: {
      // Types outside the two branches below, such as human, leave the existing flag and the
      // transfer value as they are.
      const DWORD type = static_cast<DWORD>(value & 0xFF);
      p->SetType(type);
      p->m_iDifficulty = static_cast<signed char>((value >> 8) & 0xFF);
      // A computer takes its slot; an open or closed slot holds nobody.
      if (type == kPlayerTypeSkirmishAI || type == kPlayerTypeCampaignAI) {
        if (!p->HasFlag(kPlayerFlagExisting)) {
          p->SetExisting(true);
          // A slot that was empty may hold a handicap outside 50 to 100, the range the key
          // accepts; it then starts at 100.
          if (p->m_iHandicap < 50 || p->m_iHandicap > 100) p->m_iHandicap = 100;
        }
        m_aiTransfer[slot] = 100;
      } else if (type == kPlayerTypeOpen || type == kPlayerTypeClosed || type == kPlayerTypeInvalid) {
        p->SetExisting(false);
        p->SetTeamLeader(false);
        m_aiTransfer[slot] = -1;
      }
      break;
    }
    case RoomKeys::kHasGameFiles:
      m_aiTransfer[slot] = value;
      break;
    default:
      return false;
  }
  // Flags are refreshed before the broadcast, so a listener that reads them sees the new state.
  // The new text is read back from the record rather than taken from the request.
  UpdateFlags();
  const std::string now = PlayerKeyText(slot, key);
  m_OnPlayerKeyChanged.Broadcast<CCollectAll<INT>>(this, p, key, now.c_str(), old.c_str());
  return true;
}

// Writes a game key and broadcasts it, judged as the host's own change. HostChangeGameKey judges
// the real asker first.
bool CStagingRoomMgr::StoreGameKey(int key, const char* text) {
  LONG value = 0;
  if (key != RoomKeys::kGameTypeName && !RoomParseValue(text, value)) return false;
  if (!RoomMayChangeGameKey(SRoomAsker{true, -1}, key, value, text)) return false;
  const std::string old = GameKeyText(key);
  CGameSettings& s = Settings();
  switch (key) {
    case RoomKeys::kGameTypeName:
      // The type's name changes no setting; it is only passed on to the listeners. The type itself
      // is set by kGameType.
      break;
    case RoomKeys::kNumTeams:
      s.SetNumTeams(value);
      break;
    case RoomKeys::kCampaignSize:
      m_iCampaignSize = value;
      break;
    case RoomKeys::kGameType:
      s.SetType(value);
      break;
    case RoomKeys::kSpeed:
      s.SetSpeed(value);
      break;
    case RoomKeys::kObservers:
      s.SetObservers(value);
      break;
    case RoomKeys::kVisibility:
      s.SetVisibility(value);
      break;
    case RoomKeys::kSharedUnitControl:
      s.SetFullSharedUnitControl(value != 0);
      break;
    case RoomKeys::kLockTeams:
      s.SetLockTeams(value != 0);
      break;
    case RoomKeys::kTeamChange:
      m_bTeamChange = value != 0;
      break;
    default:
      return false;
  }
  UpdateFlags();
  const std::string now = key == RoomKeys::kGameTypeName ? std::string(text) : GameKeyText(key);
  m_OnGameKeyChanged.Broadcast<CCollectAll<INT>>(this, key, now.c_str(), old.c_str());
  return true;
}

// Judges a request against the room and carries it out. Each stored key is added to changes, and
// passing the leadership adds two. On a refusal nothing is stored or added.
DWORD CStagingRoomMgr::HostChangePlayerKey(const SRoomAsker& asker, int slot, int key, const char* text,
                                           std::vector<SRoomKeyChange>& changes) {
  LONG value = 0;
  CPlayer* p = Player(slot);
  // The host sets the type of any slot of the room (an open slot becomes a
  // computer); every other key belongs to a player in the slot.
  const bool typeKey = key == RoomKeys::kType;
  // The order matters: the null check guards the flag test, and RoomParseValue fills value before
  // the range rule reads it.
  if (p == nullptr || slot < m_iFirstSlot || slot > m_iLastSlot || (!typeKey && !p->HasFlag(kPlayerFlagExisting)) ||
      !RoomParseValue(text, value) || !RoomMayChangePlayerKey(asker, RuleState(), slot, key, value))
    return kRoomErrorRefused;
  // A guest's request is judged again by the rules its staging screen
  // enables the boxes with (a guest may send what its screen never offers);
  // the host's own requests come from its own screen.
  if (!asker.bHost && (key == RoomKeys::kType || key == RoomKeys::kNation || key == RoomKeys::kTeam ||
                       key == RoomKeys::kColor || key == RoomKeys::kHandicap)) {
    const SStagingRole role{false, asker.iSlot, !RuleState().bCountdownLocks};
    if (!StagingMayChange(*this, role, slot, key)) return kRoomErrorRefused;
  }
  // A guest cannot name itself leader by sending a marked team such as 31. It becomes leader when
  // the present leader passes the mark on or the host sets it.
  if (key == RoomKeys::kTeam && value >= kRoomLeaderMark && !asker.bHost) return kRoomErrorRefused;
  // The observers' team only where the team box offers it.
  if (key == RoomKeys::kTeam && value == kTeamObservers && !StagingMayObserve(*this, slot)) return kRoomErrorRefused;
  // The complement names the team being given up: -4 is ~3, so the leader of team 3 steps down.
  // The team must be the leader's own.
  if (key == RoomKeys::kTeam && value < 0) {
    // A leader gives its team's leadership to another existing player of
    // the team who is not an observer.
    const LONG team = ~value;
    if (!p->HasFlag(kPlayerFlagTeamLeader) || p->GetTeam() != team) return kRoomErrorRefused;
    int heir = -1;
    // The lowest suitable slot inherits. Without an heir the request is refused and the leader
    // stays.
    for (int s = m_iFirstSlot; s <= m_iLastSlot && heir < 0; ++s) {
      const CPlayer* q = Player(s);
      if (s != slot && q->HasFlag(kPlayerFlagExisting) && !q->HasFlag(kPlayerFlagObserver) && q->GetTeam() == team)
        heir = s;
    }
    if (heir < 0) return kRoomErrorRefused;
    const std::string mark = std::to_string(team + kRoomLeaderMark);
    const std::string plain = std::to_string(team);
    // The old leader loses the mark first, so listeners to these two changes do not see two
    // leaders in the team.
    StorePlayerKey(slot, RoomKeys::kTeam, plain.c_str());
    StorePlayerKey(heir, RoomKeys::kTeam, mark.c_str());
    changes.push_back({slot, RoomKeys::kTeam, plain});
    changes.push_back({heir, RoomKeys::kTeam, mark});
    return 0;
  }
  if (key == RoomKeys::kSlot) {
    const CPlayer* target = Player(value);
    // A move needs an open slot; a closed one is refused here, while StorePlayerKey looks only at
    // whether a player is there. The player's own slot is let through and changes nothing.
    if (value < m_iFirstSlot || value > m_iLastSlot || (value != slot && target->HasFlag(kPlayerFlagExisting)) ||
        (value != slot && target->GetType() != kPlayerTypeOpen))
      return kRoomErrorRefused;
  }
  if (!StorePlayerKey(slot, key, text)) return kRoomErrorRefused;
  // The number is written out afresh, so "007" is recorded as "7".
  changes.push_back({slot, key, std::to_string(value)});
  return 0;
}

DWORD CStagingRoomMgr::HostChangeGameKey(const SRoomAsker& asker, int key, const char* text) {
  LONG value = 0;
  // The type's name is text, so value stays 0 for it and RoomMayChangeGameKey looks at the text
  // alone.
  if (key != RoomKeys::kGameTypeName && !RoomParseValue(text, value)) return kRoomErrorRefused;
  if (!RoomMayChangeGameKey(asker, key, value, text)) return kRoomErrorRefused;
  return StoreGameKey(key, text) ? 0 : kRoomErrorRefused;
}

void CStagingRoomMgr::LogRefusal(DWORD asker, int key, DWORD code) {
  // The set lets each pair of connection and key into the log once until ResetRoom empties it, so
  // a guest that repeats a request does not fill the log.
  if (m_Refusals.insert({asker, key}).second)
    XxxLog("Staging room: refused key %d of connection %08X (%08X)", key, asker, code);
}

// ---------------------------------------------------------------- players

int CStagingRoomMgr::CountPlayers() const {
  int count = 0;
  // Computers count as well, since StorePlayerKey marks their slots as existing.
  for (int s = m_iFirstSlot; s <= m_iLastSlot; ++s) count += Player(s)->HasFlag(kPlayerFlagExisting) ? 1 : 0;
  return count;
}

int CStagingRoomMgr::FindOpenSlot() const {
  // The player limit can be lower than the number of slots: with a limit of 4 and 4 players
  // present, the result is -1 even if other slots are open.
  if (CountPlayers() >= m_iMaxPlayers) return -1;
  for (int s = m_iFirstSlot; s <= m_iLastSlot; ++s) {
    const CPlayer* p = Player(s);
    if (!p->HasFlag(kPlayerFlagExisting) && p->GetType() == kPlayerTypeOpen) return s;
  }
  return -1;
}

// Fills a slot with a human player. The caller picks a free slot, because an existing record is
// overwritten unasked. OpenRoom and slot moves pass raise as false, as the player is not new to
// the room.
void CStagingRoomMgr::AdmitPlayer(int slot, const char* name, QWORD netId, bool remote, bool raise) {
  CPlayer* p = Player(slot);
  if (p == nullptr) return;
  p->SetName(RoomCleanText(name, name != nullptr ? std::strlen(name) : 0, kRoomNameMax).c_str());
  p->SetType(kPlayerTypeHuman);
  p->SetLocation(remote ? kPlayerRemote : kPlayerLocal);
  p->SetExisting(true);
  // The low half goes first; SlotOfNetId and HandOverToPeer rely on this order.
  p->m_adwNetId[0] = static_cast<DWORD>(netId);
  p->m_adwNetId[1] = static_cast<DWORD>(netId >> 32);
  if (p->m_iHandicap < 50 || p->m_iHandicap > 100) p->m_iHandicap = 100;
  m_aiTransfer[slot] = 100;
  UpdateFlags();
  // Raised last, so that listeners find a complete record and current flags.
  if (raise) m_OnPlayerJoined.Broadcast<CCollectAll<INT>>(this, p);
}

void CStagingRoomMgr::RemovePlayer(int slot, DWORD code, const char* text) {
  CPlayer* p = Player(slot);
  if (p == nullptr || !p->HasFlag(kPlayerFlagExisting)) return;
  // Raised before the record is opened, so listeners can still read the name and net id of the
  // player who left. A slot without a player raises nothing.
  m_OnPlayerLeft.Broadcast<CCollectAll<INT>>(this, p, code, text != nullptr ? text : "");
  OpenRecord(*p);
  m_aiTransfer[slot] = -1;
  UpdateFlags();
}

// Works out the three start conditions from the records. It has to run after each change of a slot
// or a transfer value. In an empty room no active player exists, yet the files count as present,
// because nobody lacks them.
void CStagingRoomMgr::UpdateFlags() {
  bool active = false;
  bool files = true;
  for (int s = 0; s < kPlayerNormalCount; ++s) {
    const CPlayer* p = Player(m_iFirstSlot + s);
    if (p == nullptr || !p->HasFlag(kPlayerFlagExisting)) continue;
    if (!p->HasFlag(kPlayerFlagObserver) && !p->HasFlag(kPlayerFlagDefeated)) active = true;
    const DWORD type = p->GetType();
    // Only human players need the files, and any value but 100 counts as not having them, -1
    // included.
    if ((type == kPlayerTypeHuman || type == kPlayerTypeHumanOnly) && m_aiTransfer[m_iFirstSlot + s] != 100)
      files = false;
  }
  m_bActivePlayersExist = active;
  m_bPlayersHaveFiles = files;
  m_bMustFillFilled = MustFillSlotsFilled();
}

bool CStagingRoomMgr::MustFillSlotsFilled() const {
  // Only a new game on the scenario's own settings keeps the scenario's
  // marks; its human-playable flag marks a slot a player must take.
  if (m_iGameKind != 0 || Settings().GetType() != 0) return true;
  for (int s = 0; s < kPlayerNormalCount; ++s) {
    const CPlayer* p = Player(m_iFirstSlot + s);
    // Only the existing flag is tested, so a computer in a marked slot fills it too.
    if (p != nullptr && p->ScenarioDefinition().ucHumanPlayable != 0 && !p->HasFlag(kPlayerFlagExisting)) return false;
  }
  return true;
}

void CStagingRoomMgr::RaiseRoomError(DWORD code, const char* detail) {
  m_OnRoomError.Broadcast<CCollectAll<INT>>(this, code, detail != nullptr ? detail : "");
}

void CStagingRoomMgr::RaiseResult(DWORD code) { m_OnResult.Broadcast<CCollectAll<INT>>(this, code); }

// ---------------------------------------------------------------- rooms

void CStagingRoomMgr::ResetRoom() {
  // Leave runs while the room still exists and m_pRoom still points to it.
  if (m_Room) m_Room->Leave(0, kStagingLeaveResult);
  m_Room.reset();
  m_pRoom = nullptr;
  m_bRoomEnded = false;
  // m_strNextPassword is left alone: OpenRoom and JoinRoom move it into the room right after this
  // reset.
  StagingWipe(m_strRoomPassword);
  // A new room is a new session: the last game's peer hears nothing of it.
  m_pGamePeer = nullptr;
  m_Held.clear();
  m_Refusals.clear();
  m_iGameKind = 0;
  m_iFirstSlot = 0;
  // Slots 0 to 11 hold until UseGameKind picks the range of the real kind.
  m_iLastSlot = 11;
  m_iCampaignSize = 0;
  m_bHasStoredGame = false;
  m_StoredGame = SStagingStoredGame{};
  m_strScenarioId.clear();
  for (LONG& t : m_aiTransfer) t = -1;
}

// Kind 2 plays in the extra slots from kPlayerFirstExtra on, kinds 0 and 1 in those from 0.
// Another kind is refused and leaves the range as it was.
bool CStagingRoomMgr::UseGameKind(int kind) {
  if (kind < 0 || kind > 2) return false;
  m_iGameKind = kind;
  m_iFirstSlot = kind == 2 ? kPlayerFirstExtra : 0;
  m_iLastSlot = m_iFirstSlot + kPlayerNormalCount - 1;
  return true;
}

// Destroys a room that is marked as ended. Think calls this between the calls into the room, so
// the object does not vanish while one of its methods, called from there, is still running.
void CStagingRoomMgr::DropEndedRoom() {
  if (!m_bRoomEnded) return;
  m_bRoomEnded = false;
  m_Room.reset();
  m_pRoom = nullptr;
  StagingWipe(m_strRoomPassword);
}

bool CStagingRoomMgr::SetRoomPassword(const std::string& password) {
  // The earlier password goes first, so a refused one leaves none set. An empty text passes and
  // means the same.
  StagingWipe(m_strNextPassword);
  if (password.size() > static_cast<size_t>(kRoomPasswordMax)) return false;
  for (char c : password)
    if (c < 0x21 || c > 0x7E) return false;
  m_strNextPassword = password;
  return true;
}

DWORD CStagingRoomMgr::OpenRoom(const char* gameName, int players, const char* description, bool privateGame,
                                int unused, const void* storedGame) {
  (void)privateGame;
  (void)unused;
  // The earlier room is left before the checks, so even a refused call ends it.
  ResetRoom();
  // Comes after ResetRoom, which wipes m_strRoomPassword. The swap moves the text without leaving
  // a second copy in the other member.
  m_strRoomPassword.swap(m_strNextPassword);
  StagingWipe(m_strNextPassword);
  const auto* stored = static_cast<const SStagingStoredGame*>(storedGame);
  if (stored != nullptr && stored->iKind != 1 && stored->iKind != 2) return kRoomErrorRefused;
  if (m_bNetworked && !m_Transport.IsOpen() && !m_bDetached) return kRoomErrorStart;
  // A stored game brings its own kind. Otherwise a kind set beforehand wins over the game
  // control's mode, and one that UseGameKind refuses falls back to 0.
  if (stored != nullptr)
    UseGameKind(stored->iKind);
  else if (!UseGameKind(m_iNextGameKind >= 0 ? m_iNextGameKind : g_GameControl.GetGameMode()))
    UseGameKind(0);
  m_strGameName = gameName != nullptr ? gameName : "";
  m_strGameDesc = description != nullptr ? description : "";
  m_bTeamChange = true;
  int host = -1;
  int open = 0;
  for (int s = m_iFirstSlot; s <= m_iLastSlot; ++s) {
    CPlayer* p = Player(s);
    // Players of machines of an earlier room are gone.
    if (p->HasFlag(kPlayerFlagExisting) && p->GetLocation() == kPlayerRemote) OpenRecord(*p);
    // The first local human becomes the host's player.
    if (host < 0 && p->HasFlag(kPlayerFlagExisting) && p->GetLocation() == kPlayerLocal && p->IsExistingHuman()) host = s;
    // Counts slots that are taken or can be taken. Remote players of the last room were opened
    // just before and so count as open.
    if (p->HasFlag(kPlayerFlagExisting) || p->GetType() == kPlayerTypeOpen) ++open;
  }
  // The wish is capped by the slots there are: 8 players with 6 usable slots gives 6. Zero or less
  // takes all of them.
  m_iMaxPlayers = players > 0 ? std::min(players, open) : open;
  if (host < 0) return kRoomErrorFull;
  m_iLocalSlot = host;
  // Admits the host again to give it a fresh net id. The name comes from the same record, which
  // works because AdmitPlayer makes a cleaned copy before setting it.
  AdmitPlayer(host, Player(host)->GetName(), NewNetId(), false, false);
  if (m_bNetworked)
    m_Room = std::make_unique<CGameStagingRoom>(*this, m_Transport, true);
  else
    m_Room = std::make_unique<CLocalStagingRoom>(*this);
  m_pRoom = m_Room.get();
  if (stored != nullptr) {
    m_StoredGame = *stored;
    m_bHasStoredGame = true;
    char id[64] = {};
    XxxFormatGuid(stored->gameFileUuid, id, sizeof(id));
    m_strScenarioId = id;
  } else if (const GUID scenario = LocalScenario(); std::memcmp(&scenario, &kNoScenario, sizeof(GUID)) != 0) {
    // A new game's room names its scenario by the identifier, so that
    // others find their own file of it.
    char id[64] = {};
    XxxFormatGuid(scenario, id, sizeof(id));
    m_strScenarioId = id;
  }
  // The room begins a network session: hiding its screen leaves it.
  if (this == g_pStagingRoomMgr.get()) g_bStagingRoomClosed = false;
  UpdateFlags();
  return 0;
}

DWORD CStagingRoomMgr::JoinRoom(const char* address, const BYTE* privateAddress) {
  (void)privateAddress;
  std::string text = address != nullptr ? address : "";
  if (g_pConsole != nullptr) {
    // A filled net_ForceConnectAddress in the console replaces the address asked for.
    const int index = g_pConsole->FindVariable("net_ForceConnectAddress");
    if (index > 0) {
      const char* forced = g_pConsole->GetVariableString(index);
      if (forced != nullptr && *forced != 0) text = forced;
    }
  }
  sockaddr_in host{};
  if (!NetParseAddress(&host, text.c_str())) return kRoomErrorNoAnswer;
  // An address without a port gets the game's usual one.
  if (SockAddrGetPort(host) == 0) SockAddrSetPort(&host, net_GamePort());
  if (!m_Transport.IsOpen()) return kRoomErrorStart;
  // Copied now, because opening the records below clears the names. The checks above run before
  // ResetRoom, so a failed join leaves the present room standing.
  const std::string name = Player(m_iLocalSlot)->GetName();
  ResetRoom();
  m_strRoomPassword.swap(m_strNextPassword);
  StagingWipe(m_strNextPassword);
  // The host's answer tells the room's slots: both ranges start open.
  for (int s = 0; s <= 26; ++s)
    if (s < kPlayerNormalCount || s >= kPlayerFirstExtra) OpenRecord(*Player(s));
  auto room = std::make_unique<CGameStagingRoom>(*this, m_Transport, false);
  room->BeginJoin(host, name.c_str(), m_ucJoinVersion);
  m_Room = std::move(room);
  m_pRoom = m_Room.get();
  if (this == g_pStagingRoomMgr.get()) g_bStagingRoomClosed = false;
  return 0;
}

// Builds the start block by game kind and passes it to the room: start parameters for a new game,
// the file's identity for a stored one. An error returns before the countdown begins.
DWORD CStagingRoomMgr::StartCountdown(DWORD total, DWORD lock) {
  if (m_pRoom == nullptr) return kRoomErrorRefused;
  // A slot the scenario marks must-fill holds no player yet.
  UpdateFlags();
  if (!m_bMustFillFilled) return kRoomErrorRefused;
  std::vector<BYTE> data;
  if (m_iGameKind == 0 && m_StartDataSource) {
    data = m_StartDataSource();
  } else if (m_iGameKind == 0) {
    // A LAN room's block carries the start table; a local room's none.
    if (!FillStartTable(*CNet::GetPeer())) CNet::GetPeer()->ClearStartTable();
    // Runs after the start table was filled or cleared, as the block carries it. An exception ends
    // the start with its own code.
    try {
      g_GameControl.SerializeStartParams(true);
      data = g_GameControl.GetStartParamsBytes();
    } catch (CXxxException& e) {
      return e.GetCode();
    }
  } else if (m_bHasStoredGame) {
    // The guests start the same saved game or replay of their own folder.
    data = EncodeStoredGame(m_StoredGame);
  }
  return m_pRoom->StartCountdown(total, lock, data);
}

void CStagingRoomMgr::CancelCountdown() {
  if (m_pRoom != nullptr) m_pRoom->CancelCountdown();
}

// Ends the room but keeps m_pGamePeer, so a game already handed over goes on receiving messages
// and lost connections. ResetRoom is what lets go of the peer.
void CStagingRoomMgr::LeaveRoom(DWORD reason, DWORD result) {
  if (m_Room) m_Room->Leave(reason, result);
  m_Room.reset();
  m_pRoom = nullptr;
  m_bRoomEnded = false;
  m_Held.clear();
  StagingWipe(m_strRoomPassword);
}

void CStagingRoomMgr::SendPlayerKey(CPlayer* player, int key, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = FormatKeyText(format, args);
  va_end(args);
  int slot = -1;
  // The player is found by its address in the table; a record from elsewhere has no slot and
  // nothing is sent.
  for (int s = 0; s < kPlayerTableSize; ++s)
    if (Player(s) == player) slot = s;
  if (m_pRoom != nullptr && slot >= 0) m_pRoom->SetPlayerKey(slot, key, text.c_str());
}

void CStagingRoomMgr::SendGameKey(int key, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = FormatKeyText(format, args);
  va_end(args);
  if (m_pRoom != nullptr) m_pRoom->SetGameKey(key, text.c_str());
}

void CStagingRoomMgr::Kick(CPlayer* player, const char* text) {
  if (m_pRoom != nullptr && player != nullptr) m_pRoom->Kick(player->m_adwNetId, text, kRoomKicked);
}

void CStagingRoomMgr::SendTeamMaps(DWORD mask) {
  // Only a network room sends maps; for a local room, or none, the cast gives null and the call
  // does nothing.
  if (auto* room = dynamic_cast<CGameStagingRoom*>(m_pRoom)) room->SendTeamMaps(mask);
}

void CStagingRoomMgr::Think() {
  if (m_Transport.IsOpen()) m_Transport.Think();
  // Dropping comes both before and after the room's turn: a room that ended while the transport
  // ran is not called again, and one that ended in its own Think does not last until the next
  // call.
  DropEndedRoom();
  if (m_pRoom != nullptr) m_pRoom->Think(Now());
  DropEndedRoom();
}

bool CStagingRoomMgr::SendLanQuery(const char* address) {
  sockaddr_in to{};
  // Without an address the question goes to the whole local network, which the socket must first
  // be allowed to do.
  if (address == nullptr) {
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    if (!m_Transport.EnableBroadcast()) return false;
  } else if (!NetParseAddress(&to, address)) {
    return false;
  }
  if (SockAddrGetPort(to) == 0) SockAddrSetPort(&to, net_GamePort());
  // Old answers go before the query is sent, so games that have closed do not linger in the list.
  m_LanGames.clear();
  return m_Transport.SendPacket(to, kNetPacketLanQuery, 0, nullptr, 0);
}

// ---------------------------------------------------------------- transport

void CStagingRoomMgr::OnPacket(const sockaddr_in& from, const SNetDatagramHeader& header, const BYTE* body,
                               DWORD size) {
  if (header.ucKind == kNetPacketLanAnswer) {
    SLanGame game;
    game.address = from;
    DWORD at = 0;
    auto text = [&](size_t max, std::string& out) {
      // Reads a length byte and that many characters. at is below size when the subtraction runs,
      // so it cannot wrap: with 10 bytes and at 0, a length of 9 fits and 10 is refused.
      if (at >= size || body[at] > max || size - at - 1 < body[at]) return false;
      out = RoomCleanText(reinterpret_cast<const char*>(body + at + 1), body[at], max);
      at += 1 + body[at];
      return true;
    };
    if (body == nullptr || !text(63, game.strGameName) || !text(kRoomNameMax, game.strHostName) || size - at < 3)
      return;
    game.iPlayers = body[at];
    game.iMaxPlayers = body[at + 1];
    game.iGameType = body[at + 2];
    at += 3;
    // The answer must end exactly here, and its player counts must agree with each other and with
    // the limit of 12.
    if (!text(63, game.strScenarioId) || at != size || game.iPlayers > game.iMaxPlayers || game.iMaxPlayers > 12)
      return;
    // A host that answers again, by address and port, replaces its entry instead of adding one.
    for (SLanGame& known : m_LanGames)
      if (known.address.sin_addr.s_addr == from.sin_addr.s_addr && known.address.sin_port == from.sin_port) {
        known = game;
        return;
      }
    // At 64 games new hosts are ignored, while known ones are still updated.
    if (m_LanGames.size() < 64) m_LanGames.push_back(game);
    return;
  }
  if (auto* room = dynamic_cast<CGameStagingRoom*>(m_pRoom)) room->OnPacket(from, header, body, size);
}

void CStagingRoomMgr::OnMessage(DWORD connection, bool reliable, const BYTE* data, DWORD size) {
  // Room messages travel on the reliable channel only.
  if (!reliable) return;
  // The first byte divides the traffic: from 0x40 up it belongs to the game peer, below that to
  // the room. An empty message has no first byte, hence the size test.
  if (m_pGamePeer != nullptr && size > 0 && data[0] >= kNetPeerTurnPacket)
    return m_pGamePeer->OnTransportMessage(connection, data, size);
  auto* room = dynamic_cast<CGameStagingRoom*>(m_pRoom);
  // Without a peer, game messages are held or dropped but not given to the room's reader. Beyond
  // kStagingHeldMessages further ones are dropped.
  if (room != nullptr && size > 0 && data[0] >= kNetPeerTurnPacket) {
    // The game of a started room: kept for the peer until the hand-over.
    if (room->IsActive() && room->IsStartAnnounced() && m_Held.size() < kStagingHeldMessages)
      m_Held.push_back({connection, std::vector<BYTE>(data, data + size)});
    return;
  }
  if (room != nullptr) room->OnMessage(connection, data, size);
}

void CStagingRoomMgr::OnConnectionLost(DWORD connection, DWORD code) {
  // Both are told, since a room can still exist after the hand-over.
  if (m_pGamePeer != nullptr) m_pGamePeer->OnTransportLost(connection, code);
  if (auto* room = dynamic_cast<CGameStagingRoom*>(m_pRoom)) room->OnConnectionLost(connection, code);
}

bool CStagingRoomMgr::HandOverToPeer(CNetGamePeer* peer) {
  auto* room = dynamic_cast<CGameStagingRoom*>(m_pRoom);
  // Checked before anything is touched, so a refusal leaves the room and the peer as they were.
  if (peer == nullptr || room == nullptr || !room->IsActive() || !room->IsStartAnnounced()) return false;
  const int local = LocalSlot();
  std::vector<SNetGameMachine> guests;
  // Each machine is described by a bit mask of its slots: a guest in slot 5 gets 0x20.
  for (const auto& [connection, slot] : room->SlotsOfConnections())
    guests.push_back({connection, 1u << slot});
  for (int slot = m_iFirstSlot; slot <= m_iLastSlot; ++slot) {
    const CPlayer* p = Player(slot);
    if (p->HasFlag(kPlayerFlagExisting))
      peer->SetNetId(static_cast<BYTE>(slot), static_cast<QWORD>(p->m_adwNetId[0]) | (static_cast<QWORD>(p->m_adwNetId[1]) << 32));
  }
  peer->SetOwnedPlayers(1u << local);
  // Read before ReleaseConnections, after which the room no longer knows its connections.
  const DWORD hostConnection = room->HostConnection();
  // The connections are the peer's now: the room forgets them unclosed.
  room->ReleaseConnections();
  // Set before the game starts, so that messages arriving from here on go to the peer and not into
  // m_Held.
  m_pGamePeer = peer;
  peer->StartNetworkGame(&m_Transport, room->IsHost(), hostConnection, guests);
  std::vector<SHeldMessage> held;
  // The list is taken out before the replay, so the loop does not depend on m_Held while the peer
  // works. The messages go in their order of arrival, and only after the peer has started.
  held.swap(m_Held);
  for (const SHeldMessage& m : held)
    peer->OnTransportMessage(m.dwConnection, m.data.data(), static_cast<DWORD>(m.data.size()));
  return true;
}

// Gives the peer what the start block tells the guests: scenario, net ids by slot and one slot
// mask per machine. Only the host of a network room has this; otherwise the result is false and
// the peer is untouched.
bool CStagingRoomMgr::FillStartTable(CNetGamePeer& peer) const {
  auto* room = dynamic_cast<CGameStagingRoom*>(m_pRoom);
  if (room == nullptr || !room->IsHost()) return false;
  QWORD ids[kNetTurnMaxSlot + 1] = {};
  for (int slot = m_iFirstSlot; slot <= m_iLastSlot; ++slot) {
    const CPlayer* p = Player(slot);
    if (p->HasFlag(kPlayerFlagExisting))
      ids[slot] = static_cast<QWORD>(p->m_adwNetId[0]) | (static_cast<QWORD>(p->m_adwNetId[1]) << 32);
  }
  // The host's own mask comes first, then one for each guest connection.
  std::vector<DWORD> masks{1u << LocalSlot()};
  for (const auto& [connection, slot] : room->SlotsOfConnections()) masks.push_back(1u << slot);
  peer.SetStartTable(LocalScenario(), ids, std::move(masks));
  return true;
}

GUID CStagingRoomMgr::LocalScenario() const {
  return m_LocalScenario ? m_LocalScenario() : g_GameControl.GetGamePreview().GetScenarioUuid();
}

namespace {

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

bool ZeroGuid(const GUID& id) { return SameGuid(id, GUID{}); }

// The data set's scenario files ("Scenarios\*.scn" in its archives), by
// their stored names.
std::vector<std::string> DataSetScenarios() {
  std::vector<std::string> paths;
  CResourceRoot* root = g_GameData.m_pRoot;
  if (root == nullptr) return paths;
  static const char kFolder[] = "scenarios\\";
  constexpr size_t kFolderLength = sizeof(kFolder) - 1;
  for (int i = 0; i < root->GetArchiveCount(); ++i) {
    for (const SOrkDirectoryEntry& entry : root->GetArchive(i)->GetDirectory()) {
      const std::string& name = entry.strName;
      // The name must be longer than folder and extension together, 14 characters, so
      // "scenarios\.scn" is left out. The extension test below can then subtract 4 without
      // wrapping.
      if (name.size() <= kFolderLength + 4) continue;
      std::string folded;
      // Folded only for comparing; the path handed back keeps its stored spelling. Slashes count
      // as backslashes.
      for (const char c : name) folded += c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // Files in deeper folders are skipped.
      if (folded.compare(0, kFolderLength, kFolder) != 0 || folded.find('\\', kFolderLength) != std::string::npos) continue;
      if (folded.compare(folded.size() - 4, 4, ".scn") != 0) continue;
      // A name found in several archives is listed once.
      if (std::find(paths.begin(), paths.end(), name) == paths.end()) paths.push_back(name);
    }
  }
  return paths;
}

// Sets the game control up on the data set's scenario of that identifier
// and reads the host's block over it.
DWORD LoadDataSetScenario(const GUID& id, const std::vector<BYTE>& block) {
  for (const std::string& path : DataSetScenarios()) {
    CGameFile probe;
    const DWORD read = probe.Load(path.c_str(), nullptr, 0, -1, false, nullptr, nullptr, nullptr, nullptr, false);
    // A file that cannot be read is passed over, so one bad file does not stop the search.
    if (XxxFailed(read) || !SameGuid(probe.GetScenarioUuid(), id)) continue;
    // The game is created first and the host's block applied afterwards. The first file with the
    // identifier decides: if it fails, no other is tried.
    const DWORD created = g_GameControl.CreateGame(path.c_str(), nullptr, 0, -1, nullptr);
    if (XxxFailed(created)) return created;
    const DWORD code =
        g_GameControl.SetStartParamsBlock(block.empty() ? nullptr : block.data(), static_cast<DWORD>(block.size()));
    return XxxFailed(code) ? code : 0;
  }
  return kRoomErrorNoGameFile;
}

}  // namespace

// Prepares a guest's game from the host's block. The block names a scenario; if another one is
// loaded here, the right one is looked up and the block is applied to it. The result is 0 or an
// error code.
DWORD CStagingRoomMgr::BuildGuestGame(const std::vector<BYTE>& block) {
  GUID named{};
  DWORD code = 0;
  const bool programs = !m_StartBlockReader;
  if (!programs) {
    code = m_StartBlockReader(block, named);
  } else {
    code = g_GameControl.SetStartParamsBlock(block.empty() ? nullptr : block.data(), static_cast<DWORD>(block.size()));
    // The game control answers its own success code.
    if (!XxxFailed(code)) code = 0;
    // A block without a start table names no scenario, so there is nothing to match.
    if (code == 0 && !CNet::GetPeer()->HasStartTable()) code = kRoomErrorNoGameFile;
    if (code == 0) named = CNet::GetPeer()->GetStartScenario();
  }
  if (code != 0) return code;
  // A block without an identifier matches no file (the zero identifier of
  // a scenario that never got one is no identity).
  if (ZeroGuid(named)) return kRoomErrorNoGameFile;
  if (!SameGuid(named, LocalScenario())) {
    const DWORD loaded = m_ScenarioLoader ? m_ScenarioLoader(named, block) : LoadDataSetScenario(named, block);
    if (loaded != 0) {
      // The exact cause appears only in the log; the caller learns that the game file is not here.
      XxxLog("net: no scenario of the host's game here (%#x)", static_cast<unsigned>(loaded));
      return kRoomErrorNoGameFile;
    }
    // The loader's success is not enough: the scenario now loaded must carry the host's
    // identifier.
    if (!SameGuid(named, LocalScenario())) return kRoomErrorNoGameFile;
  }
  if (programs) CPlayer::SetLocalPlayer(LocalSlot());
  return 0;
}

DWORD CStagingRoomMgr::BuildGuestStoredGame(const std::vector<BYTE>& block) {
  SStagingStoredGame game;
  // The kind must match the room's, because it decided which slots the room uses.
  if (!DecodeStoredGame(block, game) || game.iKind != m_iGameKind) return kRoomErrorNoGameFile;
  DWORD code = 0;
  if (m_StoredGameLoader) {
    code = m_StoredGameLoader(game);
  } else {
    // Kind 1 is looked for among the saved games, kind 2 among the replays. DecodeStoredGame has
    // refused separators and colons, so the name cannot lead out of that folder.
    const IGameSessionLink& link = XxxGameSessionLink();
    const std::string path = (game.iKind == 1 ? link.GetProfileFolder() + "SavedGame\\Multiplayer\\"
                                              : link.GetSaveFolder() + "Replay\\") +
                             game.strFileName;
    code = g_GameControl.CreateGame(path.c_str(), nullptr, game.iKind, -1, nullptr);
    if (!XxxFailed(code)) {
      const CGameFile& file = g_GameControl.GetGamePreview();
      // A file of the same name may be another game; identifier and size must both agree.
      const bool same = std::memcmp(&file.GetGameFileUuid(), &game.gameFileUuid, sizeof(GUID)) == 0 &&
                        file.GetGameFileSize() == game.dwGameFileSize;
      code = same ? 0 : kRoomErrorNoGameFile;
    }
  }
  if (code != 0) return code;
  m_OnGameCreated.Broadcast<CCollectAll<INT>>();
  return 0;
}

// Writes the block that DecodeStoredGame reads: kind, identifier, file size, name length, name. A
// name of 5 characters gives 22 + 5 = 27 bytes.
std::vector<BYTE> EncodeStoredGame(const SStagingStoredGame& game) {
  std::vector<BYTE> out;
  out.push_back(static_cast<BYTE>(game.iKind));
  const BYTE* id = reinterpret_cast<const BYTE*>(&game.gameFileUuid);
  out.insert(out.end(), id, id + sizeof(GUID));
  NetPutDword(out, game.dwGameFileSize);
  // A longer name is cut, and the guest then looks for the cut name.
  const size_t length = std::min(game.strFileName.size(), kStoredGameNameMax);
  out.push_back(static_cast<BYTE>(length));
  out.insert(out.end(), game.strFileName.begin(), game.strFileName.begin() + static_cast<std::ptrdiff_t>(length));
  return out;
}

bool DecodeStoredGame(const std::vector<BYTE>& block, SStagingStoredGame& game) {
  constexpr size_t kFixed = 1 + sizeof(GUID) + 4 + 1;
  if (block.size() < kFixed) return false;
  const size_t length = block[kFixed - 1];
  // The length must account for the whole block: with a length byte of 5, only 27 bytes pass.
  if (length == 0 || length > kStoredGameNameMax || block.size() != kFixed + length) return false;
  if (block[0] != 1 && block[0] != 2) return false;
  std::string name(block.begin() + kFixed, block.end());
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == '\\' || c == '/' || c == ':') return false;
  if (name == "." || name == "..") return false;
  // game is filled only after all checks, so a refused block leaves it unchanged.
  game.iKind = block[0];
  std::memcpy(&game.gameFileUuid, block.data() + 1, sizeof(GUID));
  const BYTE* size = block.data() + 1 + sizeof(GUID);
  // Lowest byte first: 10 27 00 00 in hex is 0x2710, or 10000.
  game.dwGameFileSize = static_cast<DWORD>(size[0]) | static_cast<DWORD>(size[1]) << 8 |
                        static_cast<DWORD>(size[2]) << 16 | static_cast<DWORD>(size[3]) << 24;
  game.strFileName = std::move(name);
  return true;
}

// ---------------------------------------------------------------- program

CStagingRoomMgr* GetStagingRoomMgr() {
  // Made on first use. PeekStagingRoomMgr gives null instead, for callers that must not create it.
  if (!g_pStagingRoomMgr) g_pStagingRoomMgr = std::make_unique<CStagingRoomMgr>();
  return g_pStagingRoomMgr.get();
}

CStagingRoomMgr* PeekStagingRoomMgr() { return g_pStagingRoomMgr.get(); }

void ReleaseStagingRoomMgr() { g_pStagingRoomMgr.reset(); }

void CloseStagingRoom() {
  if (!g_pStagingRoomMgr || g_bStagingRoomClosed) return;
  // Set before leaving, so a call that comes back here during LeaveRoom returns at once.
  g_bStagingRoomClosed = true;
  g_pStagingRoomMgr->LeaveRoom(0, kStagingLeaveResult);
}

void NetShutdownSession() { g_bStagingRoomClosed = false; }

void StagingSetPlayerValueFormat(CStagingRoomMgr* staging, CPlayer* player, int key, const char* format, ...) {
  if (staging == nullptr || player == nullptr) return;
  va_list args;
  va_start(args, format);
  const std::string text = FormatKeyText(format, args);
  va_end(args);
  // The finished text goes through "%s", so a percent sign in it is not read as a format again.
  staging->SendPlayerKey(player, key, "%s", text.c_str());
}
