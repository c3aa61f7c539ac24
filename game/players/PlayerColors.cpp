// A player's defaults for a new game, its name texts and its colours: the
// colour it chose, the colour-in-use table of the slots and the colours it
// is drawn with, which may show its relation to the local player instead.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/system/BuildVariant.h"
#include "files/TextTable.h"
#include "game/players/Player.h"
#include "game/players/PlayerSession.h"
#include "gamedata/tables/GameData.h"

// The entry getters return references, so this static entry is what they hand out when an index or
// the table is missing.
SColorItem CPlayer::s_DefaultColor;

namespace {

// Only the pointer is kept, so the table passed in must outlive its use here. While it is null,
// the counts come from g_GameData.
const SPlayerColorTable* g_pColorTable = nullptr;

std::string Text(const std::string& key) {
  if (g_PlayerSession.pTexts == nullptr) return key;
  return g_PlayerSession.pTexts->Lookup(key.c_str(), key.c_str());
}

// An empty text counts as blank too. The cast matters because isspace is undefined for negative
// char values.
bool IsBlank(const char* text) {
  for (; *text != '\0'; ++text)
    if (!std::isspace(static_cast<unsigned char>(*text))) return false;
  return true;
}

}  // namespace

void SetPlayerColorTable(const SPlayerColorTable* table) { g_pColorTable = table; }

SPlayerColorTable GetPlayerColorTable() {
  if (g_pColorTable != nullptr) return *g_pColorTable;
  SPlayerColorTable table;
  table.pItems = g_GameData.m_pColorItems;
  table.iAll = table.pItems != nullptr ? g_GameData.GetPlayerColorCount() : 0;
  table.iSelectable = g_GameData.m_Colors.m_ucExtra[0];
  table.iDisplay = table.pItems != nullptr ? g_GameData.m_Colors.m_ucExtra[1] : 0;
  // Capped so that an index below iDisplay or iAll stays inside the loaded items: 20 display
  // colours with 16 items loaded become 16. iSelectable is capped by its users instead, to the
  // size of the used-colour table.
  if (table.iDisplay > g_GameData.m_Colors.GetCount()) table.iDisplay = g_GameData.m_Colors.GetCount();
  if (table.iAll > g_GameData.m_Colors.GetCount()) table.iAll = g_GameData.m_Colors.GetCount();
  return table;
}

std::string CPlayer::GetTeamName(LONG team, bool observers) {
  // The editor names the fifteen teams only.
  if constexpr (kXxxEditorBuild)
    if (team < 0 || team > 14) return std::string();
  // Tested before the range check below, so the observers get a name whatever their team number.
  // The referee name needs both observers to be false and the session's referee mode.
  if (team == kTeamObservers) {
    if (!observers && g_PlayerSession.iObservers == kObserversReferees) return Text("Player.Team.Referee.Name");
    return Text("Player.Team.Observer.Name");
  }
  if (team < 0 || team > 14) return std::string();
  // Teams count from 0 but the text keys from 1: team 0 reads "Player.Team.1.Name".
  return Text("Player.Team." + std::to_string(team + 1) + ".Name");
}

std::string CPlayer::GetDifficultyName(LONG difficulty) {
  if (difficulty == -2) return Text("Player.Difficulty.Custom.Name");
  if (difficulty == -1) return Text("Player.Difficulty.Selectable.Name");
  return Text("Player.Difficulty." + std::to_string(difficulty + 1) + ".Name");
}

// ---------------------------------------------------------------- colours

const SColorItem& CPlayer::GetColorEntry() const {
  const SPlayerColorTable table = GetPlayerColorTable();
  // The chosen colour is checked against iAll, while the two getters below check against iDisplay.
  // A colour of -1, meaning none, ends at the default entry. The reference returned points into
  // the item array, not into the local table copy.
  if (table.pItems == nullptr || m_iColorId < 0 || m_iColorId >= table.iAll) return s_DefaultColor;
  return table.pItems[m_iColorId];
}

const SColorItem& CPlayer::GetDisplayColorEntry() const {
  const SPlayerColorTable table = GetPlayerColorTable();
  const LONG color = GetDisplayColor();
  if (table.pItems == nullptr || color < 0 || color >= table.iDisplay) return s_DefaultColor;
  return table.pItems[color];
}

const SColorItem& CPlayer::GetMinimapColorEntry() const {
  const SPlayerColorTable table = GetPlayerColorTable();
  if (table.pItems == nullptr || m_iSecondColor < 0 || m_iSecondColor >= table.iDisplay) return s_DefaultColor;
  return table.pItems[m_iSecondColor];
}

// Stores the value unchecked, since the readers do the range checks. Only normal players take part
// in the used-colour table, so other slots skip that rebuild.
void CPlayer::SetColorId(LONG color) {
  m_iColorId = color;
  if (m_ucId < kPlayerNormalCount) RebuildUsedColors();
  if (m_ucId <= kPlayerObserverVision) UpdateDisplayColor();
}

bool CPlayer::IsColorUsed(int color) {
  return color >= 0 && color < kPlayerUsedColorSlots && s_abUsedColors[color] != 0;
}

// Built afresh from the slots each time, so a colour shared by two players stays marked until both
// have given it up.
void CPlayer::RebuildUsedColors() {
  std::memset(s_abUsedColors, 0, sizeof(s_abUsedColors));
  int selectable = GetPlayerColorTable().iSelectable;
  if (selectable > kPlayerUsedColorSlots) selectable = kPlayerUsedColorSlots;
  // In a created team melee only the leaders' colours count as taken.
  const bool leadersOnly = s_bGameCreated && g_PlayerSession.IsTeamMelee();
  const bool ussSetup = s_bGameCreated && g_PlayerSession.IsUss();
  for (int id = 0; id < kPlayerNormalCount; ++id) {
    const CPlayer& p = s_aTable[id];
    LONG color = -1;
    if (p.HasFlag(kPlayerFlagExisting)) {
      if (!leadersOnly || p.HasFlag(kPlayerFlagTeamLeader)) color = p.m_iColorId;
    } else if (ussSetup && p.m_pScenario != nullptr) {
      // A slot without a player still reserves the colour its scenario set-up names, so that
      // FreeColor does not give it away.
      color = p.m_pScenario->iColor;
    }
    if (color >= 0 && color < selectable) s_abUsedColors[color] = 1;
  }
}

LONG CPlayer::FreeColor(LONG wanted) const {
  // The player's own colour is marked as used by the player itself, so without this test asking
  // for it again would move the player to another one.
  if (HasFlag(kPlayerFlagExisting) && m_iColorId == wanted) return wanted;
  int selectable = GetPlayerColorTable().iSelectable;
  if (selectable > kPlayerUsedColorSlots) selectable = kPlayerUsedColorSlots;
  // A value outside the selectable range goes back unchanged, as does a taken colour when nothing
  // is free. Otherwise the lowest free one is chosen: with 0 and 2 taken, a wish for 2 gives 1.
  // Nothing is reserved here; the caller has to set the result.
  if (wanted < 0 || wanted >= selectable || s_abUsedColors[wanted] == 0) return wanted;
  for (int color = 0; color < selectable; ++color)
    if (s_abUsedColors[color] == 0) return color;
  return wanted;
}

void CPlayer::UpdateDisplayColor() {
  if constexpr (kXxxEditorBuild) {
    // No ally-colour modes: both indices are the chosen colour.
    if (m_ucId > kPlayerObserverVision) return;
    const LONG color = m_iColorId >= 0 && m_iColorId < GetPlayerColorTable().iDisplay ? m_iColorId : -1;
    DisplayColorRef() = color;
    m_iSecondColor = color;
    if (m_ucId < kPlayerSlotCount)
      g_aPlayerRecords[m_ucId].dwDisplayColor = GetDisplayColorEntry().dwColor;
    return;
  }
  // Until a session starts or runs, the indices and the slot's record keep their former values.
  if (m_ucId > kPlayerObserverVision || !g_PlayerSession.IsStartingOrRunning()) return;
  const int mode = s_iAllyColorMode;
  if (mode < 0 || mode > 2) return;
  // The slot's record carries the colour itself to what draws the player's
  // entities, whichever way the index was chosen below.
  struct SSlotColour {
    CPlayer* player;
    // Runs at each return below, after both indices are set, so no path can leave the record with
    // an old colour. Entries past the slots have no record to write.
    ~SSlotColour() {
      if (player->m_ucId < kPlayerSlotCount)
        g_aPlayerRecords[player->m_ucId].dwDisplayColor = player->GetDisplayColorEntry().dwColor;
    }
  } slotColour{this};
  if (m_iColorId < 0 || m_iColorId >= GetPlayerColorTable().iDisplay) {
    DisplayColorRef() = -1;
    m_iSecondColor = -1;
    return;
  }
  const BYTE local = g_ucLocalPlayerSlot;
  // Relations are seen from the player that the local one impersonates, not from the local slot
  // itself.
  const BYTE viewed = local < kPlayerTableSize ? s_aTable[local].m_ucImpersonated : kPlayerNone;
  if (mode == 0) {
    DisplayColorRef() = m_iColorId;
    // Mode 0 shows the chosen colours; only the viewed player's own second colour, the one for the
    // minimap, is replaced.
    m_iSecondColor = m_ucId == viewed ? kColorRelationSelf : m_iColorId;
    return;
  }
  bool self = m_ucId == viewed;
  // In a team melee the whole team of the local slot counts as self.
  if (!self && g_PlayerSession.IsTeamMelee() && local < kPlayerTableSize) self = m_iTeam == s_aTable[local].m_iTeam;
  // The chosen colour stays for a relation that is neither ally nor enemy, and for an ally when
  // the viewed id lies outside the relation players.
  LONG second = m_iColorId;
  if (self)
    second = kColorRelationSelf;
  else if (GetRelation(m_ucId, viewed) == kRelationAlly && viewed < kRelationPlayerCount)
    second = kColorAlly;
  else if (GetRelation(m_ucId, viewed) == kRelationEnemy)
    second = kColorEnemy;
  m_iSecondColor = second;
  // Mode 1 changes the second colour only, mode 2 both. An enemy with colour 3 is drawn with 3 in
  // mode 1 and with kColorEnemy in mode 2, while its second colour is kColorEnemy in both.
  DisplayColorRef() = mode == 1 ? m_iColorId : (self ? kColorDisplaySelf : second);
}

void CPlayer::SetAllyColorMode(int mode) {
  if constexpr (kXxxEditorBuild) {
    s_iAllyColorMode = mode;
    // The editor refreshes even when the mode is the same; the other builds return early then.
    for (int id = 0; id < kPlayerSlotCount; ++id) s_aTable[id].UpdateDisplayColor();
    return;
  }
  if (mode == s_iAllyColorMode) return;
  s_iAllyColorMode = mode;
  for (int id = 0; id < kPlayerSlotCount; ++id) s_aTable[id].UpdateDisplayColor();
}

void CPlayer::SetViewValue(LONG value) {
  m_iViewValue = value;
  if constexpr (kXxxEditorBuild) {
    // A new value on the local player's table entry refreshes every slot, not just this one.
    if (IsInTable() && m_ucId == g_ucLocalPlayerSlot)
      for (int id = 0; id < kPlayerSlotCount; ++id) s_aTable[id].UpdateDisplayColor();
  }
}

// ---------------------------------------------------------------- defaults

void CPlayer::Reset() {
  if constexpr (kXxxEditorBuild) {
    // The editor's defaults of a slot: its own name, colour and team.
    SetExisting(false);
    if (m_ucId == kPlayerNeutralPassive)
      SetName(Text("Player.NeutralPassive.Name").c_str());
    else if (m_ucId == kPlayerNeutralHostile)
      SetName(Text("Player.NeutralHostile.Name").c_str());
    else if (m_ucId == kPlayerObserverVision)
      SetName("Local Observer Vision");
    else
      SetName(Text("Player." + std::to_string(m_ucId + 1) + ".Name").c_str());
    if (m_ucId == kPlayerNeutralPassive || m_ucId == kPlayerNeutralHostile)
      SetType(kPlayerTypeCampaignAI);
    else if (m_ucId == kPlayerObserverVision)
      SetType(kPlayerTypeSubstitute);
    SetLocation(kPlayerLocal);
    SetNationId(0);
    m_iAiScriptId = 0;
    if (m_ucId < kPlayerObserverVision) SetColorId(m_ucId);
    if (m_ucId <= kPlayerNeutralHostile) {
      // The team is the number of valid slots below this one: with 0 and 1 valid and 2 not, slot 3
      // gets team 2. The result therefore depends on the state of the lower slots at this moment.
      LONG inUse = 0;
      for (int id = 0; id < m_ucId; ++id)
        if (s_aTable[id].IsValid()) ++inUse;
      SetTeam(inUse);
    } else {
      SetTeam(kTeamObservers);
      // The flag guards the counter, so resetting the same slot twice counts the observer once.
      if (!HasFlag(kPlayerFlagObserver)) {
        FlagWord() |= kPlayerFlagObserver;
        MoveObserverCounter(+1);
      }
    }
    m_iHandicap = 100;
    m_iDifficulty = 0;
    SetTeamLeader(false);
    SetStarted(false);
    SetLeft(false);
    SetDisconnected(false);
    SetVictorious(false);
    SetDefeated(false);
    SetWaited(false);
    SetOutOfSync(false);
    m_iScenarioDifficulty = -1;
    m_adwNetId[1] = 0;
    m_iViewValue = 0;
    static constexpr LONG kEditorAiDefaults[kPlayerAiSettingCount] = {0, -1, 4, -1, -1, 1, 0, 1, 50, 0, 0};
    std::memcpy(m_aiAiSettings, kEditorAiDefaults, sizeof(m_aiAiSettings));
    return;
  }
  const bool created = s_bGameCreated;
  const bool loaded = g_PlayerSession.IsSavedGame() || g_PlayerSession.IsReplay();
  // With a save or replay loaded into a created game, these slots keep their colour, team,
  // handicap, difficulty and result flags; the steps below test this before overwriting them.
  const bool keep = created && loaded && m_ucId < kPlayerSlotCount;
  const bool uss = g_PlayerSession.IsUss();
  // A reference, so the clearing at the end changes the player's own set-up. m_pScenario must be
  // set before a reset.
  SPlayerSetup& scenario = *m_pScenario;

  SetExisting(false);
  SetCustomIcon("");

  // The special slots are always renamed, but another player's name is replaced only when blank,
  // so one set earlier survives.
  if (m_ucId == kPlayerNeutralPassive)
    SetName(Text("Player.NeutralPassive.Name").c_str());
  else if (m_ucId == kPlayerNeutralHostile)
    SetName(Text("Player.NeutralHostile.Name").c_str());
  else if (m_ucId == kPlayerObserverVision)
    SetName("Local Observer Vision");
  else if (IsBlank(m_szName))
    SetName(Text("Player." + std::to_string(m_ucId + 1) + ".Name").c_str());

  if (m_ucId >= kPlayerFirstExtra) {
    SetType(g_PlayerSession.IsReplay() ? kPlayerTypeOpen : kPlayerTypeInvalid);
  } else if (m_dwType != kPlayerTypeInvalid) {
    // An invalid slot never gets here and stays invalid. A loaded game closes its open slots and a
    // Uss set-up opens its human ones; other types stay as they are.
    if (m_ucId == kPlayerNeutralPassive || m_ucId == kPlayerNeutralHostile)
      SetType(kPlayerTypeCampaignAI);
    else if (m_ucId == kPlayerObserverVision)
      SetType(kPlayerTypeSubstitute);
    else if (!created || (!loaded && !uss))
      SetType(kPlayerTypeOpen);
    else if (loaded && m_dwType == kPlayerTypeOpen)
      SetType(kPlayerTypeClosed);
    else if (!loaded && uss && (m_dwType == kPlayerTypeHuman || m_dwType == kPlayerTypeHumanOnly))
      SetType(kPlayerTypeOpen);
  }

  SetLocation(kPlayerLocal);

  if (created && !loaded) {
    LONG nation = -1;
    // Both -1 and -2 leave the nation at -1; only another race value of the scenario is taken
    // over.
    if (uss && scenario.iRace != -1 && scenario.iRace != -2) nation = scenario.iRace;
    SetNationId(nation);
  }

  m_iAiScriptId = 0;

  int validBefore = 0;
  for (int id = 0; id < m_ucId && id < kPlayerTableSize; ++id)
    if (s_aTable[id].IsValid()) ++validBefore;

  if (m_ucId < kPlayerObserverVision) {
    if (!created) {
      SetColorId(-1);
    } else if (!keep) {
      if (m_ucId == kPlayerNeutralPassive || m_ucId == kPlayerNeutralHostile) {
        SetColorId(m_ucId);
      } else if (uss && scenario.iColor != -1) {
        SetColorId(scenario.iColor);
      } else {
        // Dropping the old colour first rebuilds the used-colour table without it, so FreeColor
        // chooses from current marks. The wish is the count of valid slots before this one, which
        // spreads the players over the colours.
        SetColorId(-1);
        SetColorId(FreeColor(validBefore));
      }
    }
  }

  if (!keep) {
    if (m_ucId >= kPlayerObserverVision)
      SetTeam(kTeamObservers);
    else
      SetTeam(validBefore);
    m_iHandicap = 100;
  }

  // A kept slot matches neither branch and retains its difficulty.
  if (!created)
    m_iDifficulty = 0;
  else if (!keep)
    m_iDifficulty = uss && m_iScenarioDifficulty != -1 ? m_iScenarioDifficulty : 0;

  if (!keep) {
    SetTeamLeader(false);
    SetStarted(false);
    SetLeft(false);
    SetDisconnected(false);
    SetVictorious(false);
    SetDefeated(false);
  }
  // Unlike the flags above, these two are cleared for kept slots as well.
  SetWaited(false);
  SetOutOfSync(false);

  m_adwNetId[1] = 0;
  std::memset(m_abPublicAddress, 0, sizeof(DWORD));
  std::memset(m_abPrivateAddress, 0, sizeof(DWORD));

  // This comes last because the nation, colour and difficulty steps above still read these values.
  if (!created || m_ucId >= kPlayerFirstExtra) {
    scenario = SPlayerSetup{};
    m_iScenarioDifficulty = -1;
  }
}
