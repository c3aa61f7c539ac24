/*
 * Keeps the fixed table of players and the running totals over it. The setters change one record
 * and move s_Counters by the difference, while Recount works the same totals out from the records
 * alone. Flags and nation live in a shared slot record when the player has one and in its own
 * fields otherwise, so they are reached through accessors. InitGame binds and clears the table,
 * CreateGame settles who takes part, PreStartGame draws open nations, and PreEndGame and EndGame
 * release what the slots hold. Players outside the table change no totals.
 */
#include "game/players/Player.h"

#include <cstdio>
#include <cstring>

#include "ai/AIPlayerHolder.h"
#include "core/system/BuildVariant.h"
#include "core/objects/XxxMemStream.h"
#include "files/Console.h"
#include "files/TextTable.h"
#include "gamedata/tables/GameData.h"
#include "gameserver/players/PlayerGameStart.h"
#include "gameserver/server/SyncRand.h"
#include "game/players/PlayerSession.h"
#include "game/players/PlayerByName.h"
#include "game/players/PlayerTableAccess.h"

XXX_IMPLEMENT_CLASS_TYPE(CPlayer, &CXxxObject::s_ClassType);

// Relations for the table entries beyond the shared slot records; InitGame clears them for a new
// game.
SPlayerRelations g_aExtraRelations[kPlayerTableSize - kPlayerSlotCount];

SPlayerSessionView g_PlayerSession;

CPlayer CPlayer::s_aTable[kPlayerTableSize];
// Kept in step by the setters only. Code that writes a flag word or a type directly has to correct
// these totals itself.
SPlayerCounters CPlayer::s_Counters;
int CPlayer::s_iMaxNumNormalPlayers = kPlayerNormalCount;
int CPlayer::s_iTeamGroups = 15;
bool CPlayer::s_bGameCreated = false;
BYTE CPlayer::s_ucRandomStartLocations = 1;
BYTE CPlayer::s_abUsedColors[kPlayerUsedColorSlots] = {};
int CPlayer::s_iAllyColorMode = 0;

namespace {

// Open, closed and invalid entries are neither human nor AI, so both of these tests fail for them.
bool IsHumanType(DWORD type) { return type == kPlayerTypeHuman || type == kPlayerTypeHumanOnly; }
bool IsAiType(DWORD type) { return type == kPlayerTypeSkirmishAI || type == kPlayerTypeCampaignAI; }

}  // namespace

// Assignment does the copying, so a new member has to be added in only one place.
CPlayer::CPlayer(const CPlayer& other) : CXxxObject(other) { *this = other; }

CPlayer& CPlayer::operator=(const CPlayer& other) {
  if (this == &other) return *this;
  // Read through the accessors because the source may keep flags and nation in a slot record while
  // the target keeps them in its own fields. They are written back the same way at the end.
  const DWORD flags = other.Flags();
  const LONG nation = other.GetNationId();
  const LONG display = other.GetDisplayColor();
  CXxxObject::operator=(other);
  m_iAiScriptId = other.m_iAiScriptId;
  m_iHandicap = other.m_iHandicap;
  m_iDifficulty = other.m_iDifficulty;
  m_iScenarioDifficulty = other.m_iScenarioDifficulty;
  std::memcpy(m_szStoredName, other.m_szStoredName, sizeof(m_szStoredName));
  std::memcpy(m_szSideName, other.m_szSideName, sizeof(m_szSideName));
  m_Uuid = other.m_Uuid;
  std::memcpy(m_szLobbyId, other.m_szLobbyId, sizeof(m_szLobbyId));
  std::memcpy(m_adwNetId, other.m_adwNetId, sizeof(m_adwNetId));
  std::memcpy(m_abPublicAddress, other.m_abPublicAddress, sizeof(m_abPublicAddress));
  std::memcpy(m_abPrivateAddress, other.m_abPrivateAddress, sizeof(m_abPrivateAddress));
  std::memcpy(m_aiStartClasses, other.m_aiStartClasses, sizeof(m_aiStartClasses));
  std::memcpy(m_aiAiSettings, other.m_aiAiSettings, sizeof(m_aiAiSettings));
  m_iViewValue = other.m_iViewValue;
  // A table entry keeps its own id and bindings. A copy outside the table takes the source's id
  // and points at the same relations, handicap, resources and areas, so a write through the copy
  // reaches the source.
  if (!IsInTable()) {
    m_pRelations = other.m_pRelations;
    m_pHandicap = other.m_pHandicap;
    m_pResources = other.m_pResources;
    m_pResourceArea = other.m_pResourceArea;
    m_pStatisticsArea = other.m_pStatisticsArea;
    m_ucId = other.m_ucId;
  }
  // The scenario definition is part of the record: a copy has its own.
  const SPlayerSetup scenario = *other.m_pScenario;
  // The source's definition was copied by value first. A free copy is then pointed at its own
  // storage, while a table entry writes into whatever it is bound to.
  if (!IsInTable()) m_pScenario = &m_OwnScenario;
  *m_pScenario = scenario;
  std::memcpy(m_szName, other.m_szName, sizeof(m_szName));
  m_dwType = other.m_dwType;
  m_dwLocation = other.m_dwLocation;
  m_iTeam = other.m_iTeam;
  m_iColorId = other.m_iColorId;
  m_iSecondColor = other.m_iSecondColor;
  m_ucImpersonated = other.m_ucImpersonated;
  // Written straight into the word, like the type above, so an assignment does not move the totals
  // in s_Counters.
  FlagWord() = flags;
  SetNationId(nation);
  DisplayColorRef() = display;
  return *this;
}

// ---------------------------------------------------------------- shared fields

DWORD CPlayer::Flags() const {
  const SPlayerRecord* slot = SharedSlot();
  return slot != nullptr ? slot->dwFlags : m_dwFlags;
}

// Gives the storage that is in force, for writing. Nothing is counted here: a caller that changes
// a counted flag must move the matching total as well.
DWORD& CPlayer::FlagWord() {
  SPlayerRecord* slot = SharedSlot();
  return slot != nullptr ? slot->dwFlags : m_dwFlags;
}

LONG CPlayer::GetNationId() const {
  const SPlayerRecord* slot = SharedSlot();
  return slot != nullptr ? slot->iRaceNumber : m_iNationId;
}

void CPlayer::SetNationId(LONG nation) {
  if (SPlayerRecord* slot = SharedSlot(); slot != nullptr)
    slot->iRaceNumber = nation;
  else
    m_iNationId = nation;
}

LONG CPlayer::GetDisplayColor() const { return m_iDisplayColor; }

LONG& CPlayer::DisplayColorRef() { return m_iDisplayColor; }

// ---------------------------------------------------------------- game steps

DWORD CPlayer::Init() {
  // The new game binds every record's references.
  InitGame();
  // Having no console counts as success; the variable is then simply not registered, and
  // PreStartGame allows for that.
  if (g_pConsole == nullptr) return kPlayerInitOk;
  int index = -1;
  const DWORD result = g_pConsole->RegisterVariable("plr_RandomStartLocations", "1", 0x40, nullptr, nullptr, &index);
  return XxxFailed(result) ? result : kPlayerInitOk;
}

// Works in two rounds. The first binds and clears the whole table; the second resets the entries
// below kPlayerNone and empties their identity and network fields. The totals are set to zero in
// between, so the second round starts from a clean count.
void CPlayer::InitGame() {
  InstallPlayerTriggerHooks();
  InstallPlayerStatisticsHooks();
  // The extension storage: the slot records and the extra players' pieces.
  ResetPlayerRecords();
  for (SPlayerRelations& relations : g_aExtraRelations) relations = SPlayerRelations{};
  for (CPlayer& player : s_aTable) player.m_OwnScenario = SPlayerSetup{};
  s_bGameCreated = false;
  for (int id = 0; id < kPlayerTableSize; ++id) {
    CPlayer& player = s_aTable[id];
    CPlayerTableAccess::Bind(player, id);
    CPlayerTableAccess::ClearFields(player);
    player.m_iScenarioDifficulty = -1;
    player.m_iSecondColor = -1;
    player.DisplayColorRef() = -1;
    player.m_ucImpersonated = kPlayerNone;
  }
  // Without a text table the key itself serves as the name.
  ResetGameForces(g_PlayerSession.pTexts != nullptr ? g_PlayerSession.pTexts->Lookup("Force.Unnamed.Name", "")
                                                     : "Force.Unnamed.Name");
  g_ucLocalPlayerSlot = kPlayerNone;
  g_ucLocalVisionSlot = kPlayerNone;
  s_iMaxNumNormalPlayers = kPlayerNormalCount;
  s_iTeamGroups = 15;
  s_Counters = SPlayerCounters{};
  std::memset(s_abUsedColors, 0, sizeof(s_abUsedColors));
  // Both directions of the id mapping start as kPlayerNone, meaning that nothing is mapped yet.
  for (int i = 0; i < kPlayerScenarioIds; ++i) s_aiScnIdFromId[i] = s_aiIdFromScnId[i] = kPlayerNone;
  s_ucStoredLocalPlayerId = kPlayerNone;
  for (int id = 0; id < kPlayerNone; ++id) {
    CPlayer& player = s_aTable[id];
    player.Reset();
    player.m_Uuid = GUID{};
    player.m_szLobbyId[0] = '\0';
    std::memset(player.m_aiStartClasses, 0, sizeof(player.m_aiStartClasses));
    std::memset(player.m_adwNetId, 0, sizeof(player.m_adwNetId));
    std::memset(player.m_abPublicAddress, 0, sizeof(player.m_abPublicAddress));
    std::memset(player.m_abPrivateAddress, 0, sizeof(player.m_abPrivateAddress));
  }
}

// Decides which entries exist and how many normal slots there are. In a joined staging room the
// records are already set up, so nothing is reset, only the AI players and the observer vision
// entry are marked as existing, and teams, names and the slot limit are left as they are.
void CPlayer::CreateGame() {
  s_bGameCreated = true;
  const bool fromHost = g_PlayerSession.bJoinedStagingRoom;
  int slots = 0;
  if (!fromHost) {
    for (int id = 0; id < kPlayerNone; ++id) {
      CPlayer& player = s_aTable[id];
      // Counted before this entry is reset, from the type it was set up with. Only human and AI
      // entries among the normal players count.
      if (id < kPlayerNormalCount && (IsHumanType(player.m_dwType) || IsAiType(player.m_dwType))) ++slots;
      player.Reset();
    }
  }
  for (int id = 0; id < kPlayerNone; ++id) {
    CPlayer& player = s_aTable[id];
    // Humans are not marked here: without a staging room their flag is cleared, and with one it
    // stays as it was.
    const bool exists = IsAiType(player.m_dwType) || id == kPlayerObserverVision;
    if (exists)
      player.SetExisting(true);
    else if (!fromHost)
      player.SetExisting(false);
  }
  if (fromHost) return;
  const bool fromScenario = !g_PlayerSession.IsSavedGame() && !g_PlayerSession.IsReplay();
  if (fromScenario) {
    LONG team = 0;
    for (int id = 0; id < kPlayerObserverVision; ++id) {
      CPlayer& player = s_aTable[id];
      // Teams are numbered by valid entries and not by id: with ids 0, 1 and 3 valid, the teams
      // are 0, 1 and 2.
      if (player.IsValid()) player.SetTeam(team++);
    }
  }
  if (!g_PlayerSession.IsSavedGame()) {
    for (int id = 0; id < kPlayerNone; ++id) {
      CPlayer& player = s_aTable[id];
      // Computer players take the scenario's name in a replay too; only a saved game keeps the
      // names it has.
      if (player.IsComputer()) player.SetName(player.m_pScenario->szName);
    }
  }
  // A replay takes the limit from the open entries and a new game from the slots counted above,
  // both capped at kPlayerNormalCount. A saved game leaves the limit unchanged.
  if (g_PlayerSession.IsReplay())
    s_iMaxNumNormalPlayers = s_Counters.open < kPlayerNormalCount ? s_Counters.open : kPlayerNormalCount;
  else if (!g_PlayerSession.IsSavedGame())
    s_iMaxNumNormalPlayers = slots < kPlayerNormalCount ? slots : kPlayerNormalCount;
}

// Takes back what the last run left on the records, so that the same set-up can be started again.
void CPlayer::RecreateGame() {
  for (int id = 0; id < kPlayerNone; ++id) {
    CPlayer& player = s_aTable[id];
    const bool existing = player.HasFlag(kPlayerFlagExisting);
    // -1 means undecided, so PreStartGame draws a new nation instead of repeating the last one.
    if (player.HasFlag(kPlayerFlagRandomRace)) player.SetNationId(-1);
    if (player.m_iTeam != kTeamObservers && player.HasFlag(kPlayerFlagObserver)) {
      player.FlagWord() &= ~kPlayerFlagObserver;
      // The flag was cleared directly, so the total is corrected here, under the same conditions
      // as in Recount: the entry exists and is not the observer vision entry.
      if (existing && id != kPlayerObserverVision) --s_Counters.observer;
    }
    player.SetVictorious(false);
    player.SetDefeated(false);
  }
}

void CPlayer::PreStartGame(CXxxMemStream* stream) {
  const int races = g_GameData.m_Races.GetCount();
  const bool fromScenario = !g_PlayerSession.IsSavedGame() && !g_PlayerSession.IsReplay();
  for (int id = 0; id < kPlayerNone; ++id) {
    CPlayer& player = s_aTable[id];
    // A new game draws nations here. A saved game or replay already has them, but still draws and
    // discards one number for each started player with the random flag, so the generator moves on:
    // two such players use up two numbers.
    if (fromScenario) {
      // Only existing entries still at -1 get a nation; the two neutral entries and the observer
      // vision entry are passed over. Players draw in ascending id order, and another order would
      // hand out different nations from the same generator state.
      if (!player.HasFlag(kPlayerFlagExisting) || id == kPlayerNeutralPassive || id == kPlayerNeutralHostile ||
          id == kPlayerObserverVision || player.GetNationId() != -1)
        continue;
      player.SetNationId(races > 0 ? static_cast<LONG>(CSyncRand::st_Global.GetRandom(static_cast<DWORD>(races))) : 0);
      // Remembers that the nation was drawn and not chosen. RecreateGame and the branch for saved
      // games and replays depend on this mark.
      player.FlagWord() |= kPlayerFlagRandomRace;
    } else if (player.HasFlag(kPlayerFlagStarted) && player.HasFlag(kPlayerFlagRandomRace) && races > 0) {
      (void)CSyncRand::st_Global.GetRandom(static_cast<DWORD>(races));
    }
  }
  if (stream == nullptr) return;
  if (stream->IsSaving()) {
    // The setting is 1 unless the console variable exists and reads exactly 0, so a missing
    // console or variable means 1. When reading, the stream's byte replaces the value held here.
    s_ucRandomStartLocations = 1;
    const int index = g_pConsole != nullptr ? g_pConsole->FindVariable("plr_RandomStartLocations") : -1;
    if (index >= 0 && g_pConsole->GetVariableFloat(index) == 0.0f) s_ucRandomStartLocations = 0;
    stream->Write(&s_ucRandomStartLocations, 1);
  } else {
    stream->Read(&s_ucRandomStartLocations, 1);
  }
}

void CPlayer::PreEndGame() {
  s_bGameCreated = false;
  for (int id = 0; id < kPlayerSlotCount; ++id) {
    SPlayerRecord& slot = g_aPlayerRecords[id];
    // The slot record owns its AI holder. Deleting null does nothing and the pointer is cleared
    // afterwards, so a second call has no effect.
    delete slot.pAIHolder;
    slot.pAIHolder = nullptr;
  }
}

void CPlayer::EndGame() {
  for (int id = 0; id < kPlayerSlotCount; ++id) g_aPlayerRecords[id].ReleaseIncomeMeters();
}

// ---------------------------------------------------------------- local player

void CPlayer::SetLocalPlayer(int id) {
  if (id < 0 || id >= kPlayerTableSize) return;
  // Set before the vision call, which reads it: with the same id on both sides the vision follows
  // the player. For an id of kPlayerNone or above, SetLocalVision returns early and the old vision
  // stays.
  g_ucLocalPlayerSlot = static_cast<BYTE>(id);
  SetLocalVision(id);
}

// One's own view is open to any local player below kPlayerNone. An observer may take any entry's
// view, but only in a custom game or a replay. Anyone else may only take the view of their own
// team's leader, and only in a team melee. A refused request changes nothing.
void CPlayer::SetLocalVision(int id) {
  const BYTE local = g_ucLocalPlayerSlot;
  if (local >= kPlayerNone || id < 0 || id >= kPlayerTableSize) return;
  if (id == local) {
    g_ucLocalVisionSlot = static_cast<BYTE>(id);
    return;
  }
  const CPlayer& localPlayer = s_aTable[local];
  if (localPlayer.HasFlag(kPlayerFlagObserver)) {
    if (g_PlayerSession.IsCustomGame() || g_PlayerSession.IsReplay()) g_ucLocalVisionSlot = static_cast<BYTE>(id);
    return;
  }
  const CPlayer& target = s_aTable[id];
  if (g_PlayerSession.IsTeamMelee() && target.m_iTeam == localPlayer.m_iTeam && target.HasFlag(kPlayerFlagTeamLeader))
    g_ucLocalVisionSlot = static_cast<BYTE>(id);
}

// ---------------------------------------------------------------- counters

SPlayerCounters CPlayer::Recount() {
  // Builds the totals from the records and leaves s_Counters alone. The conditions below have to
  // match those in the setters; a new total must be added on both sides.
  SPlayerCounters c;
  for (int id = 0; id < kPlayerTableSize; ++id) {
    const CPlayer& p = s_aTable[id];
    const DWORD type = p.m_dwType;
    const bool existing = p.HasFlag(kPlayerFlagExisting);
    if (type != kPlayerTypeInvalid) {
      ++c.valid;
      if (id < kPlayerNormalCount) ++c.validNormal;
    }
    if (type == kPlayerTypeOpen) ++c.open;
    if (type == kPlayerTypeOpen || IsHumanType(type)) ++c.openOrHuman;
    if (type == kPlayerTypeClosed) {
      ++c.closed;
      if (id >= kPlayerFirstExtra) ++c.closedExtra;
    }
    if (p.HasFlag(kPlayerFlagStarted)) {
      ++c.started;
      if (id < kPlayerNormalCount) ++c.startedNormal;
      if (IsHumanType(type)) ++c.startedHuman;
    }
    if (p.HasFlag(kPlayerFlagLeft)) ++c.left;
    if (p.HasFlag(kPlayerFlagDisconnected)) ++c.disconnected;
    // The totals above this line count an entry whether it exists or not; those below count
    // existing entries only.
    if (!existing) continue;
    ++c.existing;
    if (id < kPlayerNormalCount) ++c.normal;
    if (id >= kPlayerFirstExtra) ++c.extra;
    if (IsHumanType(type)) ++c.human;
    if (IsAiType(type)) ++c.ai;
    if (type == kPlayerTypeCampaignAI) ++c.campaignAi;
    if (type == kPlayerTypeSkirmishAI) ++c.skirmishAi;
    if (p.m_dwLocation == kPlayerLocal) ++c.local;
    if (p.m_dwLocation == kPlayerRemote) ++c.remote;
    if (p.HasFlag(kPlayerFlagWaited)) ++c.waited;
    if (p.HasFlag(kPlayerFlagOutOfSync)) ++c.outOfSync;
    // The observer vision entry is left out here just as in MoveObserverCounter and SetExisting.
    if (p.HasFlag(kPlayerFlagObserver) && id != kPlayerObserverVision) ++c.observer;
    if (p.HasFlag(kPlayerFlagVictorious)) ++c.victorious;
    if (p.HasFlag(kPlayerFlagDefeated)) ++c.defeated;
  }
  return c;
}

std::string CPlayer::DumpCounters() {
  const SPlayerCounters& c = s_Counters;
  // Prints the running totals, not a fresh count. The invalid figure is derived: with 10 valid
  // entries it is 27 - 10 = 17. The label is used as the format, so a new one needs exactly one
  // %d.
  const struct {
    const char* label;
    int value;
  } lines[] = {
      {"    valid:                  %d\n", c.valid},        {"    normal:                 %d\n", c.normal},
      {"    invalid:                %d\n", 27 - c.valid},   {"    neutral:                %d\n", 2},
      {"    extra:                  %d\n", c.extra},        {"    open:                   %d\n", c.open},
      {"    closed:                 %d\n", c.closed},       {"    closed extra:           %d\n", c.closedExtra},
      {"    human:                  %d\n", c.human},        {"    ai:                     %d\n", c.ai},
      {"    campaign ai:            %d\n", c.campaignAi},   {"    skirmish ai:            %d\n", c.skirmishAi},
      {"    local:                  %d\n", c.local},        {"    remote:                 %d\n", c.remote},
      {"    started:                %d\n", c.started},      {"    existing:               %d\n", c.existing},
      {"    left                    %d\n", c.left},         {"    disconnected            %d\n", c.disconnected},
      {"    waited:                 %d\n", c.waited},       {"    outofsync:              %d\n", c.outOfSync},
      {"    observer:               %d\n", c.observer},
  };
  std::string text = "\nPlayer dump\n\n  Number of players:\n";
  char line[96];
  for (const auto& entry : lines) {
    std::snprintf(line, sizeof(line), entry.label, entry.value);
    text += line;
  }
  return text;
}

// ---------------------------------------------------------------- finds and team groups

BYTE CPlayer::FindTeamLeader(LONG team) {
  // The lowest id wins, and the existing flag is not asked for, unlike in FindFirstOfTeam. Without
  // a leader the answer is kPlayerNone, which callers must test before using it as a player.
  for (int id = 0; id < kPlayerNormalCount; ++id) {
    const CPlayer& p = s_aTable[id];
    if (p.m_iTeam == team && p.HasFlag(kPlayerFlagTeamLeader)) return static_cast<BYTE>(id);
  }
  return kPlayerNone;
}

BYTE CPlayer::FindFirstOfTeam(LONG team) {
  for (int id = 0; id < kPlayerNormalCount; ++id) {
    const CPlayer& p = s_aTable[id];
    if (p.HasFlag(kPlayerFlagExisting) && p.m_iTeam == team) return static_cast<BYTE>(id);
  }
  return kPlayerNone;
}

CPlayer* CPlayer::FindByUuid(const GUID& uuid) {
  static const GUID kZero{};
  // InitGame empties the identifiers, so a search for an empty one would otherwise match the first
  // player without any.
  if (std::memcmp(&uuid, &kZero, sizeof(GUID)) == 0) return nullptr;
  for (int id = 0; id < kPlayerNone; ++id)
    if (std::memcmp(&s_aTable[id].m_Uuid, &uuid, sizeof(GUID)) == 0) return &s_aTable[id];
  return nullptr;
}

// The name is tried first; the identifier counts only when no player has that name.
CPlayer* CPlayer::FindByNameOrUuid(const char* name, const GUID* uuid) {
  if (CPlayer* found = FindPlayerByName(name); found != nullptr) return found;
  return uuid != nullptr ? FindByUuid(*uuid) : nullptr;
}

// The last group takes the remainder. With 8 slots and 3 groups the sizes are 2, 2 and 2 + 2 = 4;
// with 8 slots and 15 groups the first 14 are empty and the last has all 8.
int CPlayer::SlotsPerTeam(int group) {
  const int n = s_iMaxNumNormalPlayers;
  const int g = s_iTeamGroups;
  if (g <= 0 || n <= 0 || group < 0 || group >= g) return 0;
  return n / g + (group == g - 1 ? n % g : 0);
}

// The reverse of SlotsPerTeam. With 8 slots and 3 groups the size is 2: slot 3 is in group 1,
// while slot 7 gives 3 and is held down to group 2.
int CPlayer::TeamOfSlot(int slot) {
  const int n = s_iMaxNumNormalPlayers;
  const int g = s_iTeamGroups;
  if (g <= 0 || n <= 0) return 0;
  const int size = n / g;
  // With fewer slots than groups all of them belong to the last group; this also keeps the
  // division below from dividing by zero.
  if (size == 0) return g - 1;
  const int group = slot / size;
  return group < g - 1 ? group : g - 1;
}

// Adds up the sizes of the groups before this one: with 8 slots and 3 groups, group 2 runs from 4
// to 7. An empty group gives last = first - 1, so a loop over it does not run. Groups above 5 are
// refused and leave both results untouched.
bool CPlayer::TeamSlotRange(int group, int& first, int& last) {
  if (group < 0 || group > 5) return false;
  first = 0;
  for (int i = 0; i < group; ++i) first += SlotsPerTeam(i);
  last = first + SlotsPerTeam(group) - 1;
  return true;
}

BYTE CPlayer::FindOpenSlot(int group) {
  int first = 0;
  int last = kPlayerNone;
  if (group != kTeamGroupAny && !TeamSlotRange(group, first, last)) return kPlayerNone;
  if (first < 0) first = 0;
  if (last > kPlayerNone) last = kPlayerNone;
  BYTE firstOpen = kPlayerNone;
  for (int id = first; id <= last; ++id) {
    const CPlayer& p = s_aTable[id];
    if (p.m_dwType != kPlayerTypeOpen) continue;
    // Outside this mode the first open entry is taken. Within it, an open entry that the scenario
    // marks as playable by humans is preferred, and the first open one is only the fallback.
    if (!g_PlayerSession.IsUss()) return static_cast<BYTE>(id);
    if (p.m_pScenario != nullptr && p.m_pScenario->ucHumanPlayable != 0) return static_cast<BYTE>(id);
    if (firstOpen == kPlayerNone) firstOpen = static_cast<BYTE>(id);
  }
  return firstOpen;
}

// ---------------------------------------------------------------- record queries

bool CPlayer::IsComputer() const { return HasFlag(kPlayerFlagExisting) && IsAiType(m_dwType); }

bool CPlayer::IsExistingHuman() const { return HasFlag(kPlayerFlagExisting) && IsHumanType(m_dwType); }

int CPlayer::CountStartedTeamMates() const {
  int count = 0;
  for (int id = 0; id < kPlayerNormalCount; ++id) {
    const CPlayer& p = s_aTable[id];
    // Leaves out the player by address and by id, so a copy held outside the table does not count
    // its own table entry as a team mate.
    if (&p != this && p.m_ucId != m_ucId && p.HasFlag(kPlayerFlagStarted) && p.m_iTeam == m_iTeam) ++count;
  }
  return count;
}

// ---------------------------------------------------------------- setters

void CPlayer::SetName(const char* text) { std::snprintf(m_szName, sizeof(m_szName), "%s", text != nullptr ? text : ""); }
// Cut to the size of the field and terminated in any case; null becomes an empty name.
void CPlayer::SetCustomIcon(const char* name) {
  std::snprintf(m_szCustomIcon, sizeof(m_szCustomIcon), "%s", name != nullptr ? name : "");
}

// Takes a type out of the totals (-1) or puts it in (+1). SetType calls it for the old and then
// the new type, with no flag changes between the two calls, so both see the same state.
void CPlayer::AddTypeCounters(DWORD type, int sign) {
  const bool existing = HasFlag(kPlayerFlagExisting);
  SPlayerCounters& c = s_Counters;
  switch (type) {
    case kPlayerTypeOpen:
      c.open += sign;
      c.openOrHuman += sign;
      break;
    case kPlayerTypeClosed:
      c.closed += sign;
      if (m_ucId >= kPlayerFirstExtra) c.closedExtra += sign;
      break;
    case kPlayerTypeHuman:
    case kPlayerTypeHumanOnly:
      c.openOrHuman += sign;
      if (HasFlag(kPlayerFlagStarted)) c.startedHuman += sign;
      if (existing) c.human += sign;
      break;
    case kPlayerTypeSkirmishAI:
      if (existing) {
        c.ai += sign;
        c.skirmishAi += sign;
      }
      break;
    case kPlayerTypeCampaignAI:
      if (existing) {
        c.ai += sign;
        c.campaignAi += sign;
      }
      break;
    case kPlayerTypeInvalid:
      // Reversed, because this type stands for not being valid: entering it lowers the valid
      // totals and leaving it raises them.
      c.valid -= sign;
      if (m_ucId < kPlayerNormalCount) c.validNormal -= sign;
      break;
    default:
      break;
  }
}

void CPlayer::SetType(DWORD type) {
  if (type == m_dwType) return;
  if (!IsInTable()) {
    m_dwType = type;
    return;
  }
  // Done while the old type still stands, so SetExisting can take back the totals that depend on
  // it. For an existing skirmish AI it lowers ai and skirmishAi by one; AddTypeCounters then finds
  // the flag off and does not subtract them again.
  if (type == kPlayerTypeInvalid) {
    SetStarted(false);
    SetExisting(false);
  }
  AddTypeCounters(m_dwType, -1);
  m_dwType = type;
  AddTypeCounters(m_dwType, +1);
}

void CPlayer::SetLocation(DWORD location) {
  if (location == m_dwLocation) return;
  // Location is counted only for existing entries. For the others SetExisting adds it later, from
  // the value stored here.
  if (IsInTable() && HasFlag(kPlayerFlagExisting)) {
    if (m_dwLocation == kPlayerLocal) --s_Counters.local;
    if (m_dwLocation == kPlayerRemote) --s_Counters.remote;
    if (location == kPlayerLocal) ++s_Counters.local;
    if (location == kPlayerRemote) ++s_Counters.remote;
  }
  m_dwLocation = location;
}

void CPlayer::ChangeFlag(DWORD flag, bool on, int& counter, bool counted) {
  // Setting a flag to the state it already has must stop here, or repeated calls would count it
  // twice.
  if (HasFlag(flag) == on) return;
  if (on)
    FlagWord() |= flag;
  else
    FlagWord() &= ~flag;
  // When counted is false the flag still changes but the total does not.
  if (counted && IsInTable()) counter += on ? 1 : -1;
}

// Called beside a direct change of the observer flag. It does not look at that flag, so the caller
// must make sure that it really changes.
void CPlayer::MoveObserverCounter(int sign) {
  if (IsInTable() && HasFlag(kPlayerFlagExisting) && m_ucId != kPlayerObserverVision) s_Counters.observer += sign;
}

// Moves up to three totals, more than the single counter ChangeFlag can take. None of them depends
// on the existing flag.
void CPlayer::SetStarted(bool on) {
  if (HasFlag(kPlayerFlagStarted) == on) return;
  if (on)
    FlagWord() |= kPlayerFlagStarted;
  else
    FlagWord() &= ~kPlayerFlagStarted;
  if (!IsInTable()) return;
  const int sign = on ? 1 : -1;
  s_Counters.started += sign;
  if (m_ucId < kPlayerNormalCount) s_Counters.startedNormal += sign;
  if (IsHumanType(m_dwType)) s_Counters.startedHuman += sign;
}

// Most totals cover existing entries only, so this one flag moves them together. An existing local
// human among the normal players adds one each to existing, normal, human and local. The list has
// to match the part of Recount after its existing test.
void CPlayer::SetExisting(bool on) {
  if (HasFlag(kPlayerFlagExisting) == on) return;
  if (on)
    FlagWord() |= kPlayerFlagExisting;
  else
    FlagWord() &= ~kPlayerFlagExisting;
  if (!IsInTable()) return;
  const int sign = on ? 1 : -1;
  SPlayerCounters& c = s_Counters;
  c.existing += sign;
  if (m_ucId < kPlayerNormalCount) c.normal += sign;
  if (m_ucId >= kPlayerFirstExtra) c.extra += sign;
  if (IsHumanType(m_dwType)) c.human += sign;
  if (IsAiType(m_dwType)) c.ai += sign;
  if (m_dwType == kPlayerTypeSkirmishAI) c.skirmishAi += sign;
  if (m_dwType == kPlayerTypeCampaignAI) c.campaignAi += sign;
  if (m_dwLocation == kPlayerLocal) c.local += sign;
  if (m_dwLocation == kPlayerRemote) c.remote += sign;
  if (HasFlag(kPlayerFlagWaited)) c.waited += sign;
  if (HasFlag(kPlayerFlagOutOfSync)) c.outOfSync += sign;
  if (HasFlag(kPlayerFlagObserver) && m_ucId != kPlayerObserverVision) c.observer += sign;
  if (HasFlag(kPlayerFlagVictorious)) c.victorious += sign;
  if (HasFlag(kPlayerFlagDefeated)) c.defeated += sign;
  if (m_ucId < kPlayerNormalCount) RebuildUsedColors();
}

// Counted whether or not the entry exists, as in Recount; the same goes for SetDisconnected.
void CPlayer::SetLeft(bool on) { ChangeFlag(kPlayerFlagLeft, on, s_Counters.left, true); }

void CPlayer::SetDisconnected(bool on) { ChangeFlag(kPlayerFlagDisconnected, on, s_Counters.disconnected, true); }

void CPlayer::SetWaited(bool on) {
  // For an entry that does not exist only the flag changes; SetExisting counts it when the entry
  // comes into being. The next three setters work in the same way.
  ChangeFlag(kPlayerFlagWaited, on, s_Counters.waited, HasFlag(kPlayerFlagExisting));
}

void CPlayer::SetOutOfSync(bool on) {
  ChangeFlag(kPlayerFlagOutOfSync, on, s_Counters.outOfSync, HasFlag(kPlayerFlagExisting));
}

void CPlayer::SetVictorious(bool on) {
  ChangeFlag(kPlayerFlagVictorious, on, s_Counters.victorious, HasFlag(kPlayerFlagExisting));
}

void CPlayer::SetDefeated(bool on) {
  ChangeFlag(kPlayerFlagDefeated, on, s_Counters.defeated, HasFlag(kPlayerFlagExisting));
}

// No total is kept for leaders, so the bit is written without counting.
void CPlayer::SetTeamLeader(bool on) {
  if (on)
    FlagWord() |= kPlayerFlagTeamLeader;
  else
    FlagWord() &= ~kPlayerFlagTeamLeader;
}

void CPlayer::SetTeam(LONG team) {
  if constexpr (kXxxEditorBuild) {
    // The editor keeps the colours as they were chosen and lets any record
    // become an observer.
    if (team != kTeamObservers && HasFlag(kPlayerFlagObserver)) {
      MoveObserverCounter(-1);
      FlagWord() &= ~kPlayerFlagObserver;
    }
    if (m_iTeam == team) return;
    m_iTeam = team;
    if (team == kTeamObservers && IsInTable() && !HasFlag(kPlayerFlagObserver)) {
      FlagWord() |= kPlayerFlagObserver;
      MoveObserverCounter(+1);
    }
    return;
  }
  // The observer flag is dropped before the test for an unchanged team, so an observer that kept
  // its ordinary team number loses the flag even when that same team is set again. Joining the
  // observers is refused for slot players outside custom games and replays, except for the
  // observer vision entry.
  if (team != kTeamObservers) {
    if (HasFlag(kPlayerFlagObserver)) {
      MoveObserverCounter(-1);
      FlagWord() &= ~kPlayerFlagObserver;
    }
  } else if (IsInTable() && m_ucId < kPlayerSlotCount && m_ucId != kPlayerObserverVision &&
             !g_PlayerSession.IsCustomGame() && !g_PlayerSession.IsReplay()) {
    return;
  }
  if (m_iTeam == team) return;
  const LONG old = m_iTeam;
  m_iTeam = team;
  if (team == kTeamObservers && IsInTable() && !HasFlag(kPlayerFlagObserver)) {
    FlagWord() |= kPlayerFlagObserver;
    MoveObserverCounter(+1);
  }
  // From here on only the colour is settled: observers share one value from the colour table, a
  // former observer needs a colour again, and a move between ordinary teams keeps the colour it
  // has.
  if (team == kTeamObservers) {
    m_iColorId = GetPlayerColorTable().iSelectable;
    if (m_ucId < kPlayerNormalCount) RebuildUsedColors();
    if (m_ucId < kPlayerSlotCount) UpdateDisplayColor();
  } else if (old == kTeamObservers) {
    const CPlayer* reference = nullptr;
    if (g_PlayerSession.IsTeamMelee()) {
      // The leader is looked up by the group this slot belongs to, not by the team number passed
      // in.
      const BYTE leader = FindTeamLeader(TeamOfSlot(m_ucId));
      if (leader < kPlayerNone) reference = &s_aTable[leader];
    }
    // The leader's colour is taken only when the leader is valid and another player. A former
    // observer who is the leader, or has none, gets a free colour instead.
    if (reference != nullptr && reference->IsValid() && reference != this && reference->m_ucId != m_ucId)
      m_iColorId = reference->m_iColorId;
    else
      m_iColorId = FreeColor(m_ucId);
  } else if (m_ucId < kPlayerNormalCount) {
    RebuildUsedColors();
  }
}
