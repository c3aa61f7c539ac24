// Relations, vision and control between the players 0 to 26, their
// defaults for a starting game, the interface's queries and the handlers
// of the relation messages that peers send.
#include <cstring>

#include "chess/ChessComponent.h"
#include "game/players/Player.h"
#include "game/players/PlayerSession.h"
#include "gameserver/server/GameServer.h"
#include "net/NetNotices.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/sight/SightController.h"
#include "world/visual/W3EntityControl.h"

namespace {

bool IsRelationId(int id) { return id >= 0 && id < kRelationPlayerCount; }

// Collects the positions below count whose byte equals value, in rising order. With bytes 1, 0, 1
// and value 1 the list ends with dwCount 2 and the ids 0 and 2.
void RebuildList(SPlayerIdList& list, const BYTE* bytes, int count, BYTE value) {
  list = SPlayerIdList{};
  for (int j = 0; j < count; ++j)
    if (bytes[j] == value) list.aucIds[list.dwCount++] = static_cast<BYTE>(j);
}

// Sight mode of a vision change: 0 given, 2 withdrawn.
constexpr LONG kVisionGivenMode = 0;
constexpr LONG kVisionWithdrawnMode = 2;

}  // namespace

const SPlayerRelations* CPlayer::GetRelations(int id) {
  return IsRelationId(id) ? s_aTable[id].m_pRelations : nullptr;
}

// Reads a's row only; b may hold a different relation to a. An unusable id or a record without
// relations answers ally, so a call with 27 never yields an enemy.
BYTE CPlayer::GetRelation(int a, int b) {
  if (!IsRelationId(a) || !IsRelationId(b)) return kRelationAlly;
  const SPlayerRelations* relations = s_aTable[a].m_pRelations;
  return relations != nullptr ? relations->aucRelations[b] : kRelationAlly;
}

BYTE CPlayer::GetVisionGives(int a, int b) {
  if (!IsRelationId(a) || !IsRelationId(b) || s_aTable[a].m_pRelations == nullptr) return 0;
  return s_aTable[a].m_pRelations->abVisionGives[b];
}

BYTE CPlayer::GetControlGives(int a, int b) {
  if (!IsRelationId(a) || !IsRelationId(b) || s_aTable[a].m_pRelations == nullptr) return 0;
  return s_aTable[a].m_pRelations->abControlGives[b];
}

// Derives the three lists of a from its relation bytes, and has to run after each write to them.
// The row covers 27 players but the lists only the slots 0 to 14. a must be valid and have its
// relations record, since nothing is checked here.
void CPlayer::RebuildRelationLists(int a) {
  SPlayerRelations& r = *s_aTable[a].m_pRelations;
  RebuildList(r.allies, r.aucRelations, kPlayerSlotCount, kRelationAlly);
  RebuildList(r.neutrals, r.aucRelations, kPlayerSlotCount, kRelationNeutral);
  RebuildList(r.enemies, r.aucRelations, kPlayerSlotCount, kRelationEnemy);
}

// Rebuilds the lists of all 27 players, because one byte appears on two sides: when 2 gives vision
// to 5, 5 joins visionGiven of 2 and 2 joins visionReceived of 5. Every one of the 27 records must
// already have its relations.
void CPlayer::RebuildVisionLists() {
  for (int a = 0; a < kRelationPlayerCount; ++a) {
    SPlayerRelations& r = *s_aTable[a].m_pRelations;
    RebuildList(r.visionGiven, r.abVisionGives, kRelationPlayerCount, 1);
    r.visionReceived = SPlayerIdList{};
    for (int i = 0; i < kRelationPlayerCount; ++i)
      if (s_aTable[i].m_pRelations->abVisionGives[a] != 0) r.visionReceived.aucIds[r.visionReceived.dwCount++] = static_cast<BYTE>(i);
  }
}

void CPlayer::RebuildControlLists() {
  for (int a = 0; a < kRelationPlayerCount; ++a) {
    SPlayerRelations& r = *s_aTable[a].m_pRelations;
    RebuildList(r.controlGiven, r.abControlGives, kRelationPlayerCount, 1);
    r.controlReceived = SPlayerIdList{};
    for (int i = 0; i < kRelationPlayerCount; ++i)
      if (s_aTable[i].m_pRelations->abControlGives[a] != 0)
        r.controlReceived.aucIds[r.controlReceived.dwCount++] = static_cast<BYTE>(i);
  }
}

void CPlayer::ReportVision(int a, int b, bool on) {
  if (g_pGameServer == nullptr) return;
  const LONG mode = on ? kVisionGivenMode : kVisionWithdrawnMode;
  if (g_pCASight != nullptr) g_pCASight->OnRelationChanged(static_cast<BYTE>(a), static_cast<BYTE>(b), mode);
  g_W3EntityControl.OnRelationChanged(static_cast<BYTE>(a), static_cast<BYTE>(b), on ? 1 : 0);
}

// Sets how a regards b and leaves b's row as it is, so a mutual change takes two calls. withVision
// and withControl make the gifts follow the relation: ally gives, any other code withdraws.
void CPlayer::SetRelation(int a, int b, BYTE code, bool withVision, bool withControl) {
  if (!IsRelationId(a) || !IsRelationId(b) || code > kRelationEnemy) return;
  // An unchanged code ends the call, so vision and control are not touched either and the attack
  // controller gets no repeated notice.
  if (GetRelation(a, b) == code) return;
  s_aTable[a].m_pRelations->aucRelations[b] = code;
  RebuildRelationLists(a);
  if (withVision) SetVisionGives(a, b, code == kRelationAlly);
  if (withControl) SetControlGives(a, b, code == kRelationAlly);
  if (g_pGameServer != nullptr && g_pCAAttack != nullptr)
    g_pCAAttack->OnRelationChanged(static_cast<BYTE>(a), static_cast<BYTE>(b));
}

// Changes what a gives to b, then what a gives to the vision player of a local observer. If local
// player 3 is an observer and receives the vision of 7, the second pass gives the vision of 7 to
// g_ucLocalVisionSlot as well.
void CPlayer::SetVisionGives(int a, int b, bool on) {
  // One pass for the receiver, one more for a local observer's vision player.
  for (int pass = 0; pass < 2; ++pass) {
    if (!IsRelationId(a) || !IsRelationId(b)) return;
    const CPlayer& giver = s_aTable[a];
    // A giver in the observers team has no vision to give: a request to give is handled as a
    // withdrawal and clears an earlier gift.
    const bool value = on && giver.m_iTeam != kTeamObservers;
    BYTE& byte = giver.m_pRelations->abVisionGives[b];
    if (byte == (value ? 1 : 0)) return;
    byte = value ? 1 : 0;
    RebuildVisionLists();
    ReportVision(a, b, value);
    const BYTE local = g_ucLocalPlayerSlot;
    if (b != local || local >= kPlayerNone) return;
    const CPlayer& observer = s_aTable[local];
    if (!observer.IsExistingObserver() || g_ucLocalVisionSlot == local) return;
    b = g_ucLocalVisionSlot;
  }
}

// Unlike vision, control is only recorded: no controller is told, as GetCommandRelation reads the
// byte when it is asked.
void CPlayer::SetControlGives(int a, int b, bool on) {
  if (!IsRelationId(a) || !IsRelationId(b)) return;
  const CPlayer& giver = s_aTable[a];
  const BYTE value = on && giver.m_iTeam != kTeamObservers ? 1 : 0;
  BYTE& byte = giver.m_pRelations->abControlGives[b];
  if (byte == value) return;
  byte = value;
  RebuildControlLists();
}

// ---------------------------------------------------------------- defaults

BYTE CPlayer::DefaultRelation(int a, int b) {
  if (!IsRelationId(a) || !IsRelationId(b)) return kRelationAlly;
  const CPlayer& pa = s_aTable[a];
  const CPlayer& pb = s_aTable[b];
  // Comes before the test for the same player, so a player that has not started is neutral even to
  // itself.
  if (!pa.HasFlag(kPlayerFlagStarted) || !pb.HasFlag(kPlayerFlagStarted)) return kRelationNeutral;
  if (a == b) return kRelationAlly;
  // Placed before the hostile test, which makes the pair of neutral passive and neutral hostile
  // neutral instead of enemy.
  if (a == kPlayerNeutralPassive || b == kPlayerNeutralPassive) return kRelationNeutral;
  if (g_PlayerSession.IsUss()) {
    const auto campaignAi = [](const CPlayer& p) {
      return p.HasFlag(kPlayerFlagExisting) && p.m_dwType == kPlayerTypeCampaignAI;
    };
    // In a Uss game an existing campaign AI and the neutral hostile player are neutral to each
    // other, whichever of them is a.
    if ((a == kPlayerNeutralHostile && campaignAi(pb)) || (b == kPlayerNeutralHostile && campaignAi(pa)))
      return kRelationNeutral;
  }
  // Stands before the observer test, so the neutral hostile player is an enemy of observers as
  // well.
  if (a == kPlayerNeutralHostile || b == kPlayerNeutralHostile) return kRelationEnemy;
  if (pa.IsExistingObserver() || pb.IsExistingObserver()) return kRelationNeutral;
  return pa.m_iTeam == pb.m_iTeam ? kRelationAlly : kRelationEnemy;
}

// Answers whether a gives vision to b by default. The last step reads the current relation of a,
// not the default one, so the relation byte has to be set first, as InitRelations does.
bool CPlayer::DefaultVision(int a, int b) {
  if (!IsRelationId(a) || !IsRelationId(b)) return false;
  const CPlayer& pa = s_aTable[a];
  const CPlayer& pb = s_aTable[b];
  if (!pa.HasFlag(kPlayerFlagStarted) || !pb.HasFlag(kPlayerFlagStarted)) return false;
  if (a == b) return true;
  if (a == kPlayerNeutralPassive || a == kPlayerNeutralHostile) return false;
  if (pb.IsExistingObserver()) {
    // Outside Uss games an observer receives the vision of every giver that got this far. In a Uss
    // game only existing humans give it at once; other givers fall through to the relation test.
    if (!g_PlayerSession.IsUss()) return true;
    if (pa.IsExistingHuman()) return true;
  }
  return GetRelation(a, b) == kRelationAlly;
}

bool CPlayer::DefaultControl(int a, int b) {
  if (!IsRelationId(a) || !IsRelationId(b)) return false;
  const CPlayer& pa = s_aTable[a];
  if (pa.m_iTeam == kTeamObservers) return false;
  return a == b && pa.HasFlag(kPlayerFlagStarted);
}

// Fills the row of one player, from stored tables or from the defaults. Only the row of this
// player is written, but the list rebuilds read all 27 records, so all of them need their
// relations before the first call.
void CPlayer::InitRelations(CPlayer& player, const SPlayerRelationTables* stored) {
  const int a = player.m_ucId;
  if (!IsRelationId(a) || player.m_pRelations == nullptr) return;
  SPlayerRelations& r = *player.m_pRelations;
  if (stored != nullptr) {
    // Stored bytes come from a file: a relation code past enemy reads
    // neutral, any other vision or control byte than 0 reads 1.
    for (int b = 0; b < kRelationPlayerCount; ++b) {
      const BYTE code = stored->aucRelations[b];
      r.aucRelations[b] = code <= kRelationEnemy ? code : kRelationNeutral;
      r.abVisionGives[b] = stored->abVisionGives[b] != 0 ? 1 : 0;
      r.abControlGives[b] = stored->abControlGives[b] != 0 ? 1 : 0;
    }
    RebuildRelationLists(a);
    RebuildVisionLists();
    RebuildControlLists();
    return;
  }
  for (int b = 0; b < kRelationPlayerCount; ++b) {
    const BYTE code = DefaultRelation(a, b);
    if (code != r.aucRelations[b]) {
      r.aucRelations[b] = code;
      RebuildRelationLists(a);
      r.abVisionGives[b] = code == kRelationAlly ? 1 : 0;
      RebuildVisionLists();
      if (g_pGameServer != nullptr && g_pCAAttack != nullptr)
        g_pCAAttack->OnRelationChanged(static_cast<BYTE>(a), static_cast<BYTE>(b));
    }
    SetVisionGives(a, b, DefaultVision(a, b));
    r.abControlGives[b] = DefaultControl(a, b) ? 1 : 0;
    RebuildControlLists();
  }
}

// ---------------------------------------------------------------- queries

int CPlayer::CountAllies() const {
  int count = 0;
  for (int id = 0; id < kPlayerNormalCount; ++id) {
    if (id == m_ucId || !s_aTable[id].HasFlag(kPlayerFlagExisting)) continue;
    if (GetRelation(m_ucId, id) == kRelationAlly) ++count;
  }
  return count;
}

// Reads the row of other, so the question is whether other regards this player as an ally. An
// observer is a friend of every player below kPlayerFirstExtra.
bool CPlayer::IsFriendOf(const CPlayer& other) const {
  if (other.m_ucId >= kPlayerFirstExtra) return false;
  if (IsExistingObserver() || other.m_ucId == m_ucId) return true;
  return GetRelation(other.m_ucId, m_ucId) == kRelationAlly;
}

int CPlayer::GetUiRelation(const CPlayer& other) const {
  if (g_AXChess.IsMoveAllowed(m_ucId, other.m_ucId)) return 2;
  if (g_PlayerSession.IsReplay()) return 0;
  return GetCommandRelation(other);
}

// Answers 2 for command as over the player's own units, 1 for shared control without the full
// switch and 0 for none.
int CPlayer::GetCommandRelation(const CPlayer& other) const {
  if (g_AXChess.IsMoveAllowed(m_ucId, other.m_ucId)) return 2;
  // These exclusions come before the test for the player itself, so a defeated player or an
  // observer has no command even over its own units.
  if (!HasFlag(kPlayerFlagExisting) || HasFlag(kPlayerFlagObserver) || HasFlag(kPlayerFlagDefeated) ||
      other.m_ucId >= kPlayerNeutralPassive)
    return 0;
  if (other.m_ucId == m_ucId) return 2;
  if (g_PlayerSession.IsTeamMelee() && other.m_iTeam == m_iTeam) return 2;
  // Control given to the impersonated player counts as given to this one; the bound keeps 27,
  // none, from being looked up. A defeated giver hands over full control even without
  // bFullSharedUnitControl.
  if (GetControlGives(other.m_ucId, m_ucId) != 0 ||
      (m_ucImpersonated < kPlayerNone && GetControlGives(other.m_ucId, m_ucImpersonated) != 0))
    return g_PlayerSession.bFullSharedUnitControl || other.HasFlag(kPlayerFlagDefeated) ? 2 : 1;
  return 0;
}

std::string CPlayer::GetForceName() const {
  if (g_PlayerSession.IsTeamMelee()) return m_szSideName;
  if (m_ucImpersonated >= kPlayerTableSize) return std::string();
  return s_aTable[m_ucImpersonated].m_szName;
}

// ---------------------------------------------------------------- observers and impersonation

bool CPlayer::SetObserver() {
  if (!g_PlayerSession.IsCustomGame() && !g_PlayerSession.IsReplay()) return false;
  // While the game runs only a defeated player may change over, and only in the on-defeat and full
  // modes; before that neither is asked.
  if (g_PlayerSession.IsRunning()) {
    if (g_PlayerSession.iObservers != kObserversOnDefeat && g_PlayerSession.iObservers != kObserversFull) return false;
    if (!HasFlag(kPlayerFlagDefeated)) return false;
  }
  if (IsExistingObserver()) return false;
  if (!HasFlag(kPlayerFlagObserver)) {
    FlagWord() |= kPlayerFlagObserver;
    MoveObserverCounter(+1);
  }
  // The vision slot changes before the loop below, because SetVisionGives reads it to decide on
  // its second pass. The observer flag must be on by then too, since VisionRule asks for it.
  if (IsInTable() && m_ucId == g_ucLocalPlayerSlot) g_ucLocalVisionSlot = kPlayerObserverVision;
  if (IsInTable() && m_ucId < kRelationPlayerCount)
    for (int slot = 0; slot < kPlayerNormalCount; ++slot) VisionRule(m_ucId, slot, m_ucId, true);
  return true;
}

void CPlayer::SetImpersonatedRaw(BYTE id) {
  const bool changed = m_ucImpersonated != id;
  m_ucImpersonated = id;
  if (changed && IsInTable() && m_ucId == g_ucLocalPlayerSlot)
    for (int i = 0; i < kPlayerSlotCount; ++i) s_aTable[i].UpdateDisplayColor();
}

// A refused id is dropped without a sign, so a caller that needs the outcome compares
// m_ucImpersonated afterwards.
void CPlayer::SetImpersonated(int id) {
  // 27 (none) is taken; an id past the table never is.
  if (id < 0 || id > kPlayerNone) return;
  if (id == m_ucId || id == kPlayerNone) {
    SetImpersonatedRaw(static_cast<BYTE>(id));
    return;
  }
  if (HasFlag(kPlayerFlagObserver)) {
    if ((m_ucId == kPlayerObserverVision && id == g_ucLocalPlayerSlot) || g_PlayerSession.IsCustomGame() ||
        g_PlayerSession.IsReplay())
      SetImpersonatedRaw(static_cast<BYTE>(id));
    return;
  }
  // Before the game starts the choice is free; from then on only the leader of the player's own
  // team in TeamMelee is accepted.
  if (!g_PlayerSession.IsStartingOrRunning()) {
    SetImpersonatedRaw(static_cast<BYTE>(id));
    return;
  }
  const CPlayer& target = s_aTable[id];
  if (g_PlayerSession.IsTeamMelee() && target.m_iTeam == m_iTeam && target.HasFlag(kPlayerFlagTeamLeader))
    SetImpersonatedRaw(static_cast<BYTE>(id));
}

// ---------------------------------------------------------------- messages

bool CPlayer::VisionRule(BYTE sender, int giver, int receiver, bool on) {
  if (!IsRelationId(sender) || !IsRelationId(giver) || !IsRelationId(receiver)) return false;
  const CPlayer& s = s_aTable[sender];
  // A player's own vision; an observer's sight of anyone; in TeamMelee the
  // vision within the sender's team only. An observer of a TeamMelee game
  // sees the other teams as in any other game.
  const bool accepted = sender == giver || (s.IsExistingObserver() && receiver == sender) ||
                        (g_PlayerSession.IsTeamMelee() && s_aTable[giver].m_iTeam == s.m_iTeam);
  if (!accepted) return false;
  SetVisionGives(giver, receiver, on);
  return true;
}

// The payload is the giver's id and an on byte; the receiver is always the sender. Sender 4 with
// the bytes 7, 1 asks for the vision of 7 and succeeds only as an observer or as a team mate in
// TeamMelee.
bool CPlayer::OnMessageVision(BYTE sender, const BYTE* payload, DWORD size) {
  if (payload == nullptr || size < 2 || !IsRelationId(sender) || !IsRelationId(payload[0])) return false;
  return VisionRule(sender, payload[0], sender, payload[1] != 0);
}

bool CPlayer::OnMessageTeamVision(BYTE sender, const BYTE* payload, DWORD size) {
  if (payload == nullptr || size < 2 || !IsRelationId(sender)) return false;
  // Only an observer sends it: from anyone else it would be a way to the
  // vision of players who did not give it.
  if (!s_aTable[sender].IsExistingObserver()) return false;
  const BYTE team = payload[0];
  const bool on = payload[1] != 0;
  bool any = false;
  for (int id = 0; id < kPlayerNormalCount; ++id) {
    const CPlayer& p = s_aTable[id];
    if (!p.HasFlag(kPlayerFlagExisting)) continue;
    // A team byte of 255 stands for all teams.
    if (team != 255 && p.m_iTeam != team) continue;
    if (VisionRule(sender, id, sender, on)) any = true;
  }
  return any;
}

bool CPlayer::OnMessageObserver(BYTE sender) {
  if (!IsRelationId(sender)) return false;
  if (!s_aTable[sender].SetObserver()) return false;
  NetPostNotice(kNetNoticeObserver, sender, 0, 0, "");
  return true;
}

bool CPlayer::OnMessageImpersonate(BYTE sender, const BYTE* payload, DWORD size) {
  if (payload == nullptr || size < 1 || !IsRelationId(sender)) return false;
  CPlayer& s = s_aTable[sender];
  if (!s.IsExistingObserver() || payload[0] > kPlayerNone) return false;
  s.SetImpersonated(payload[0]);
  // SetImpersonated may refuse silently, so the answer comes from the stored value; asking for the
  // id already held counts as success.
  return s.m_ucImpersonated == payload[0];
}

namespace {

// Kinds 41 to 43 act for a started player that is not an observer and acts
// for itself.
bool ActsForItself(const CPlayer& sender) {
  return sender.HasFlag(kPlayerFlagStarted) && !sender.HasFlag(kPlayerFlagObserver) &&
         sender.GetImpersonated() == sender.GetId();
}

bool TeamsMayChange() { return !g_PlayerSession.IsTeamMelee() && !g_PlayerSession.bLockTeams; }

// Kinds 41 to 43 are between two different players of the slots 0 to 11:
// the ally window has a row for no one else, and a player that made
// itself its own enemy would turn its units on each other.
bool IsDiplomacyPair(BYTE sender, const BYTE* payload, DWORD size) {
  return payload != nullptr && size >= 2 && sender < kPlayerNormalCount && payload[0] < kPlayerNormalCount &&
         payload[0] != sender;
}

}  // namespace

bool CPlayer::OnMessageRelation(BYTE sender, const BYTE* payload, DWORD size) {
  if (!IsDiplomacyPair(sender, payload, size)) return false;
  const BYTE b = payload[0];
  const BYTE code = payload[1];
  if (code > kRelationEnemy || !TeamsMayChange() || !ActsForItself(s_aTable[sender])) return false;
  // Vision and control stay as they are, since kinds 42 and 43 change them; a player turned enemy
  // keeps the gifts until they are withdrawn.
  SetRelation(sender, b, code, false, false);
  s_aTable[sender].UpdateDisplayColor();
  s_aTable[b].UpdateDisplayColor();
  NetPostNotice(kNetNoticeRelation, sender, b, code, "");
  return true;
}

bool CPlayer::OnMessageSharedVision(BYTE sender, const BYTE* payload, DWORD size) {
  if (!IsDiplomacyPair(sender, payload, size)) return false;
  if (!TeamsMayChange() || !ActsForItself(s_aTable[sender])) return false;
  const BYTE b = payload[0];
  const bool on = payload[1] != 0;
  if (!VisionRule(sender, sender, b, on)) return false;
  NetPostNotice(kNetNoticeVision, sender, b, on ? 1 : 0, "");
  return true;
}

bool CPlayer::OnMessageSharedControl(BYTE sender, const BYTE* payload, DWORD size) {
  if (!IsDiplomacyPair(sender, payload, size)) return false;
  if (!TeamsMayChange() || !ActsForItself(s_aTable[sender])) return false;
  const BYTE b = payload[0];
  const bool on = payload[1] != 0;
  SetControlGives(sender, b, on);
  NetPostNotice(kNetNoticeControl, sender, b, on ? 1 : 0, "");
  return true;
}

// Hands the message to the handler of its kind; each handler checks sender and size itself. False
// means refused or an unknown kind. Kind 37 carries no payload.
bool CPlayer::OnRelationMessage(BYTE kind, BYTE sender, const BYTE* payload, DWORD size) {
  switch (kind) {
    case 35: return OnMessageVision(sender, payload, size);
    case 36: return OnMessageTeamVision(sender, payload, size);
    case 37: return OnMessageObserver(sender);
    case 38: return OnMessageImpersonate(sender, payload, size);
    case 41: return OnMessageRelation(sender, payload, size);
    case 42: return OnMessageSharedVision(sender, payload, size);
    case 43: return OnMessageSharedControl(sender, payload, size);
    default: return false;
  }
}
