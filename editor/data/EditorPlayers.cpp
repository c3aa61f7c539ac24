/*
 * Backs the shared player table with one static block and forwards the editor's relation, name and
 * slot calls to CPlayer. InitPlayerTable zeroes the block, points the records into it and then
 * runs ResetPlayerTable, which repeats both steps and so can also be called alone for a new
 * scenario. Relations are directional: a call for (a, b) passes that pair on in that order, and
 * the reverse pair takes a call of its own. RecomputeRelations rebuilds one player's outgoing side
 * from the tests in IsPlayerAlliedTo.
 */
#include "editor/data/EditorPlayers.h"

#include <cstring>

#include "files/TextTable.h"
#include "game/players/PlayerSession.h"
#include "game/players/PlayerTableAccess.h"
#include "gamedata/tables/GameData.h"
#include "gameserver/players/PlayerGameStart.h"

namespace {

// The table's records hold pointers into this object, so it must stay at one address; a reset
// assigns new contents in place.
SEditorPlayerTableBlock g_EditorPlayerBlock{};
std::vector<BYTE> g_EditorRaceEnabled;
std::vector<LONG> g_EditorRaceOrder;

// Without a loaded text table the key itself is returned, so a reset also works before the texts
// exist.
std::string EditorText(const char* key) {
  if (g_PlayerSession.pTexts == nullptr) return key;
  return g_PlayerSession.pTexts->Lookup(key, key);
}

bool IsEditorRelationSlot(int id) { return id >= 0 && id < kRelationPlayerCount; }

void BindEditorRecords() {
  for (int id = 0; id < kPlayerTableSize; ++id) {
    CPlayer& player = CPlayer::s_aTable[id];
    CPlayerTableAccess::Bind(player, id);
    CPlayerTableAccess::SetRelations(player, &g_EditorPlayerBlock.aRelations[id]);
    // Slots 0 to 14 keep their handicap, resources and statistics in the
    // block; the others have none.
    if (id < kEditorPlayerAreaSlots) {
      SEditorPlayerTableBlock& block = g_EditorPlayerBlock;
      CPlayerTableAccess::SetAreas(player, block.aafHandicap[id], block.aafResources[id],
                                   block.aabTypesAndStatistics[id]);
    } else {
      CPlayerTableAccess::SetAreas(player, nullptr, nullptr, nullptr);
    }
  }
}

}  // namespace

SEditorPlayerTableBlock& GetEditorPlayerBlock() { return g_EditorPlayerBlock; }

// An address test: the relation pointer must lie in the half-open range from the block's first
// byte to one past its last. A null pointer fails it.
bool IsEditorTableRecord(const CPlayer& player) {
  const void* relations = player.RelationsRecord();
  const BYTE* begin = reinterpret_cast<const BYTE*>(&g_EditorPlayerBlock);
  return player.IsInTable() && relations >= begin && relations < begin + sizeof(g_EditorPlayerBlock);
}

DWORD InitPlayerTable() {
  g_EditorPlayerBlock = SEditorPlayerTableBlock{};
  BindEditorRecords();
  ResetPlayerTable();
  return kPlayerInitOk;
}

void ResetPlayerTable() {
  g_EditorPlayerBlock = SEditorPlayerTableBlock{};
  BindEditorRecords();
  // Clears all slots, whereas the Reset loop further down stops before kPlayerNone, so that last
  // slot gets no Reset or ClearIdentity.
  for (int id = 0; id < kPlayerTableSize; ++id) CPlayerTableAccess::ClearFields(CPlayer::s_aTable[id]);
  ResetGameForces(EditorText("Force.Unnamed.Name").c_str());
  g_ucLocalPlayerSlot = kPlayerNone;
  g_ucLocalVisionSlot = kPlayerNone;
  CPlayer::SetMaxNumNormalPlayers(kPlayerNormalCount);
  CPlayer::SetTeamGroupCount(15);
  CPlayerTableAccess::ClearCounters();
  for (int id = 0; id < kPlayerNone; ++id) {
    CPlayer& player = CPlayer::s_aTable[id];
    player.Reset();
    CPlayerTableAccess::ClearIdentity(player);
  }
  const int races = g_GameData.m_Races.GetCount();
  // A count of zero or less leaves both race tables empty. With three races they become 1, 1, 1
  // and 0, 1, 2.
  g_EditorRaceEnabled.assign(static_cast<size_t>(races > 0 ? races : 0), 1);
  g_EditorRaceOrder.resize(g_EditorRaceEnabled.size());
  for (size_t i = 0; i < g_EditorRaceOrder.size(); ++i) g_EditorRaceOrder[i] = static_cast<LONG>(i);
}

const std::vector<BYTE>& GetEditorRaceEnabled() { return g_EditorRaceEnabled; }
const std::vector<LONG>& GetEditorRaceOrder() { return g_EditorRaceOrder; }

void CopyPlayerSettings(CPlayer& to, const CPlayer& from) {
  to.CopyFrom(from);
  to.SetViewValue(from.GetViewValue());
}

std::string GetTeamName(LONG team) { return CPlayer::GetTeamName(team, false); }

std::string GetDifficultyName(LONG difficulty) { return CPlayer::GetDifficultyName(difficulty); }

// The result alone does not tell a free slot from a fallback: the local player's id comes back
// both when the kind has no slot range and when the range is full. A caller that needs a free slot
// must test the record itself.
BYTE FindFreePlayerSlot(int kind) {
  int first = 0;
  int last = kPlayerNone;
  if (kind != kTeamGroupAny && !CPlayer::TeamSlotRange(kind, first, last)) return CPlayer::GetLocalPlayerId();
  if (first < 0) first = 0;
  if (last > kPlayerNone) last = kPlayerNone;
  // The upper bound is inclusive, so for kTeamGroupAny the slot kPlayerNone is tried too, after
  // the others.
  for (int id = first; id <= last; ++id)
    if (!CPlayer::s_aTable[id].IsValid()) return static_cast<BYTE>(id);
  return CPlayer::GetLocalPlayerId();
}

void SetLocalPlayer(int slot) { CPlayer::SetLocalPlayer(slot); }

// The table's "vision gives" bytes are the set-up's alliance bytes and its
// "control gives" bytes the shared vision.
void SetRelation(int a, int b, BYTE relation, bool updateAlliance, bool updateVision) {
  CPlayer::SetRelation(a, b, relation, updateAlliance, updateVision);
}

void SetAllied(int a, int b, bool on) { CPlayer::SetVisionGives(a, b, on); }

void SetSharedVision(int a, int b, bool on) { CPlayer::SetControlGives(a, b, on); }

// x only decides whether the call acts; the direction remains a towards b even when x equals b.
void SetSharedVisionIfInvolved(int x, int a, int b, bool on) {
  if (x == a || x == b) SetSharedVision(a, b, on);
}

void SetSharedVisionForTeam(int a, int team, int b, bool on) {
  (void)a;
  for (int id = 0; id < kPlayerNormalCount; ++id) {
    const CPlayer& p = CPlayer::s_aTable[id];
    if (!p.HasFlag(kPlayerFlagExisting)) continue;
    // 255 switches the team filter off, but slots without the existing flag have already been
    // passed over.
    if (team != 255 && p.GetTeam() != team) continue;
    SetSharedVision(id, b, on);
  }
}

void SetAlliedIfAllowed(int x, int a, int b, bool on) {
  if (x == a || x == b) SetAllied(a, b, on);
}

void SetAlliedForTeam(int x, int team, int b, bool on) {
  (void)x;
  for (int id = 0; id < kPlayerNormalCount; ++id) {
    const CPlayer& p = CPlayer::s_aTable[id];
    if (!p.HasFlag(kPlayerFlagExisting)) continue;
    if (team != 255 && p.GetTeam() != team) continue;
    SetAllied(id, b, on);
  }
}

BYTE GetAllianceByte(int a, int b) { return CPlayer::GetVisionGives(a, b); }

BYTE GetSharedVisionByte(int a, int b) { return CPlayer::GetControlGives(a, b); }

// The order of the tests matters. Both slots must be started before anything else counts, so a
// player that has not started is not even allied to itself. An existing observer counts as an ally
// whatever the stored relation says, except from the point of view of the two neutral slots.
bool IsPlayerAlliedTo(int player, int other) {
  if (!IsEditorRelationSlot(player) || !IsEditorRelationSlot(other)) return false;
  const CPlayer& self = CPlayer::s_aTable[player];
  const CPlayer& them = CPlayer::s_aTable[other];
  if (!self.HasFlag(kPlayerFlagStarted) || !them.HasFlag(kPlayerFlagStarted)) return false;
  if (player == other) return true;
  if (player != kPlayerNeutralPassive && player != kPlayerNeutralHostile && them.IsExistingObserver()) return true;
  return CPlayer::GetRelation(player, other) == kRelationAlly;
}

void RecomputeRelations(int player) {
  if (!IsEditorRelationSlot(player)) return;
  const CPlayer& self = CPlayer::s_aTable[player];
  for (int p = 0; p < kRelationPlayerCount; ++p) {
    if (CPlayer::GetRelation(player, p) != kRelationNeutral) SetRelation(player, p, kRelationNeutral, true, false);
    // Runs after the relation was made neutral, so the stored relation no longer yields an ally
    // here: what remains is the player itself and existing observers. Swapping the two steps would
    // let old alliances through.
    SetAllied(player, p, IsPlayerAlliedTo(player, p));
    // A player on the observer team does not share vision even with itself.
    const bool shared = p == player && self.HasFlag(kPlayerFlagStarted) && self.GetTeam() != kTeamObservers;
    SetSharedVision(player, p, shared);
  }
}
