#include "game/session/GameMessageDispatch.h"
#include "game/session/OutOfSyncCheck.h"

#include <algorithm>
#include <string>

#include "ai/AIPlayerHolder.h"
#include "chess/ChessComponent.h"
#include "files/Console.h"
#include "game/interface/GameUi.h"
#include "game/interface/UiGlobals.h"
#include "game/interface/UiMessages.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerStatistics.h"
#include "gameserver/server/GameServer.h"
#include "core/errors/ErrorMessages.h"
#include "menus/FrontEnd.h"
#include "net/NetGameMessages.h"
#include "net/NetNotices.h"
#include "net/NetStatusMessages.h"
#include "triggers/TriggerVariables.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/EntityTypes.h"

CGameMessageDispatcher g_GameMessageDispatcher;

namespace {

// The computer players of slots 0 to 14 that a chat-path record of the
// sender addresses: the slot named, or (253) the sender's allies, or (255)
// every one.
template <class F>
void ForEachAddressedAI(BYTE sender, DWORD recipient, F&& call) {
  for (int slot = 0; slot <= static_cast<int>(kNetAIChatHighestPlayer); ++slot) {
    CAIPlayerHolder* holder = g_aPlayerRecords[slot].pAIHolder;
    if (holder == nullptr || slot == sender) continue;
    const bool addressed = recipient == static_cast<DWORD>(slot) || recipient == ui::kChatToEveryone ||
                           (recipient == ui::kChatToAllies && GetPlayerRelation(sender, slot) == kRelationAlly);
    if (addressed) call(*holder);
  }
}

// A gift goes between the player slots 0 to 11, never to or from the
// neutral players or the observers' vision.
bool IsGiftPlayer(BYTE id) { return id < kPlayerNormalCount; }
// Gold, wood and gem, the three of the ally window; kind 2 has no gift.
bool IsGiftKind(BYTE kind) { return kind == 0 || kind == 1 || kind == 3; }

// The relation handlers' kinds.
bool IsRelationKind(BYTE kind) { return (kind >= kNetMsgVision && kind <= kNetMsgImpersonate) || (kind >= kNetMsgRelation && kind <= kNetMsgSharedControl); }

bool IsOrderKind(BYTE kind) {
  return (kind >= kNetMsgMove && kind <= kNetMsgHarvest) || (kind >= kNetMsgGarrison && kind <= kNetMsgPatrol) ||
         kind == kNetMsgPickUp;
}

// The units the sender may command, in order, live ones only.
std::vector<EntityId> CommandableUnits(BYTE sender, const std::vector<EntityId>& ids) {
  std::vector<EntityId> kept;
  for (const EntityId& id : ids)
    if (MayCommandUnit(sender, id)) kept.push_back(id);
  return kept;
}

CEntityRefArray ToRefs(const std::vector<EntityId>& ids) {
  CEntityRefArray refs;
  for (const EntityId& id : ids) refs.Add(NEntityRefs::ToRef(id));
  return refs;
}

// Only the option, queue and default-order bits come from a peer: the
// flags of the computer players, the server and the triggers never do.
DWORD PeerFlags(DWORD flags) { return flags & kNetOrderFlagsAllowed; }

template <class T>
bool Read(const BYTE* record, DWORD size, T& message, DWORD& code) {
  code = NetDecode(record, size, message);
  return code == 0;
}

}  // namespace

bool MayCommandUnit(BYTE sender, const EntityId& id) {
  const SEntity* entity = id.Resolve();
  const CPlayer* from = CPlayer::Get(sender);
  const CPlayer* owner = entity != nullptr ? CPlayer::Get(entity->Owner) : nullptr;
  // A replayed order keeps the rights its sender had in the recorded game.
  return from != nullptr && owner != nullptr && from->GetCommandRelation(*owner) > 0;
}

void HandChatToComputerPlayers(BYTE sender, DWORD recipient, const char* text) {
  if (sender != g_ucLocalPlayerSlot || recipient == ui::kChatToEveryone || text == nullptr) return;
  ForEachAddressedAI(sender, recipient, [&](CAIPlayerHolder& holder) { holder.OnChatEvent(sender, text); });
}

void CGameMessageDispatcher::Reset() {
  for (SUnits& units : m_aUnits) {
    units.selection.clear();
    units.active.clear();
  }
}

void CGameMessageDispatcher::BuildTurnReport(SNetTurnReport& report) {
  g_OutOfSyncCheck.BuildLocalReport(report.adwWords);
}

void CGameMessageDispatcher::OnTurnReport(BYTE slot, const SNetTurnReport& report, DWORD roundTripMs) {
  SSyncReport r;
  r.wRate = static_cast<WORD>(report.adwWords[0]);
  r.wLag = static_cast<WORD>(report.adwWords[0] >> 16);
  r.dwChecksum = report.adwWords[1];
  r.dwFrame = report.adwWords[2];
  r.dwTurnCounter = report.adwWords[3];
  g_OutOfSyncCheck.StoreReport(slot, r, roundTripMs);
}

void CGameMessageDispatcher::OnTurnReportsDone() { g_OutOfSyncCheck.EndTurn(); }

void CGameMessageDispatcher::OnPlayerDropped(BYTE slot) {
  CPlayer* player = CPlayer::Get(slot);
  if (player == nullptr || player->HasFlag(kPlayerFlagDisconnected)) return;
  player->SetDisconnected(true);
  player->SetLeft(true);
  m_aUnits[slot % kNetPlayerCount] = SUnits{};
  // The HUD's "has left the game" line with the player's name.
  NetPostNotice(kNetNoticePlayerLeft, slot, 0, 0, "");
}

void CGameMessageDispatcher::OnHostLost(DWORD code) {
  // The game cannot go on without its host: it ends as any game does (the
  // replay is written), and the main menu shows why at once, without the
  // statistics of a game that was cut off.
  const std::string text = XxxGetErrorText(code);
  ui::SetPendingMessageBox(text.c_str(), "Error");
  g_GameControl.SetSkipStatistics();
  ui::globals::ShowConfirmBox(GAMEUI_END_MAINMENU, false);
  g_GameControl.LeaveGame(false);
}

const std::vector<EntityId>& CGameMessageDispatcher::OrderUnits(BYTE sender) const {
  const SUnits& units = m_aUnits[sender];
  return !units.selection.empty() ? units.selection : units.active;
}

bool CGameMessageDispatcher::MayChat(BYTE sender, DWORD recipient) {
  const CPlayer* from = CPlayer::Get(sender);
  if (from == nullptr || !from->IsExistingObserver() || recipient > 11) return true;
  const CPlayer* to = CPlayer::Get(static_cast<int>(recipient));
  if (to->IsExistingObserver()) return true;
  return g_GameControl.GetGameSettings().GetObservers() == 3 ||
         (g_GameControl.GetFlags() & GAMECONTROL_FLAG_DECIDED) != 0;
}

DWORD CGameMessageDispatcher::Apply(BYTE sender, const BYTE* record, DWORD size, bool fromReplay) {
  if (record == nullptr || size == 0 || sender >= kNetPlayerCount) return kNetRecordCut;
  const BYTE kind = record[0];
  // The frame control's tuning and out-of-sync report belong to the live
  // game: a replay's copies change nothing.
  if (fromReplay && kind == kNetMsgTurnReport) return 0;
  if (kind == kNetMsgSelection || kind == kNetMsgActiveList) {
    SNetMsgActiveList list;
    DWORD code = 0;
    if (kind == kNetMsgSelection) {
      SNetMsgSelection selection;
      if (!Read(record, size, selection, code)) return code;
      list.ids = std::move(selection.ids);
    } else if (!Read(record, size, list, code)) {
      return code;
    }
    SUnits& units = m_aUnits[sender];
    (kind == kNetMsgSelection ? units.selection : units.active) = CommandableUnits(sender, list.ids);
    (kind == kNetMsgSelection ? units.active : units.selection).clear();
    return 0;
  }
  if (IsOrderKind(kind)) return ApplyOrder(sender, record, size);
  if (IsRelationKind(kind)) {
    // Checked by its kind: the handler reads the fields after the kind.
    const DWORD code = NetCheckRecord(record, size);
    if (code != 0) return code;
    return CPlayer::OnRelationMessage(kind, sender, record + 1, size - 1) ? 0 : kNetRecordBad;
  }
  return ApplyOther(sender, record, size);
}

DWORD CGameMessageDispatcher::ApplyOrder(BYTE sender, const BYTE* record, DWORD size) {
  const BYTE kind = record[0];
  DWORD code = NetCheckRecord(record, size);
  if (code != 0) return code;
  CommandContainer* container = g_pGameServer != nullptr ? g_pGameServer->GetCommandContainer() : nullptr;
  const std::vector<EntityId>& ids = OrderUnits(sender);
  // An order with neither a selection nor an active list does nothing.
  if (container == nullptr || ids.empty()) return 0;
  CEntityRefArray units = ToRefs(ids);
  switch (kind) {
    case kNetMsgMove: {
      SNetMsgMove m;
      Read(record, size, m, code);
      if (m.iFormation < 0 || m.iFormation > 2) return kNetRecordBad;
      // On a chess board a unit's plain move goes the formation way too:
      // the chess rules take (or drop) the orders of that issuer.
      if (m.iFormation == 0 && !g_AXChess.IsActive())
        container->IssueMove(units, sender, m.target, 0, PeerFlags(m.dwFlags), 0, 0.0f, 0.0f);
      else
        container->IssueFormation(units, sender, static_cast<BYTE>(m.iFormation), PeerFlags(m.dwFlags), m.target);
      break;
    }
    case kNetMsgStop: container->IssueStop(units, sender, 0, 0); break;
    case kNetMsgAttack: {
      SNetMsgAttack m;
      Read(record, size, m, code);
      container->IssueAttack(units, sender, 0, PeerFlags(m.dwFlags), m.target, m.dwWeapon);
      break;
    }
    case kNetMsgBuild: {
      SNetMsgBuild m;
      Read(record, size, m, code);
      container->IssueBuild(units, sender, 0, PeerFlags(m.dwFlags), m.site, m.wType, m.iParam);
      break;
    }
    case kNetMsgWall: {
      // The record holds the segment's second, first and third values.
      SNetMsgWall m;
      Read(record, size, m, code);
      container->IssueBuildWall(units, sender, 0, PeerFlags(m.dwFlags), m.pos, m.wType, m.afValues[1], m.afValues[0],
                                m.afValues[2]);
      break;
    }
    case kNetMsgBuildTwoSites: {
      SNetMsgBuildTwoSites m;
      Read(record, size, m, code);
      container->IssueBuildAt(units, sender, m.ucParam, PeerFlags(m.dwFlags), m.firstSite, m.wFirstType,
                              m.secondSite, m.wSecondType);
      break;
    }
    case kNetMsgProduce: {
      // The type by its index, which must hold the unique id sent with it.
      SNetMsgProduce m;
      Read(record, size, m, code);
      const SEntityType* global = m.dwTypeIndex >= 1 && m.dwTypeIndex <= g_wEntityTypeCount
                                      ? GetEntityType(static_cast<int>(m.dwTypeIndex))
                                      : nullptr;
      if (global == nullptr || global->etiIndex.dwUniqueId != m.dwUniqueId) return kNetRecordBad;
      const SEntityType* type = GetPlayerEntityType(static_cast<int>(m.dwTypeIndex), sender);
      if (type == nullptr) return kNetRecordBad;
      container->IssueProduce(units, sender, 0, PeerFlags(m.dwFlags), type);
      break;
    }
    case kNetMsgHarvest: {
      SNetMsgHarvest m;
      Read(record, size, m, code);
      Complexid target;
      target.AssignEntityId(m.target);
      container->IssueHarvest(units, sender, 0, PeerFlags(m.dwFlags), target);
      break;
    }
    case kNetMsgGarrison: {
      SNetMsgGarrison m;
      Read(record, size, m, code);
      container->IssueGarrison(units, sender, 0, PeerFlags(m.dwFlags), m.target);
      break;
    }
    case kNetMsgUnGarrison: {
      // Chosen units unload themselves; none chosen: the selection unloads.
      SNetMsgUnGarrison m;
      Read(record, size, m, code);
      if (!m.units.empty()) units = ToRefs(CommandableUnits(sender, m.units));
      container->IssueUnGarrison(units, sender, 0, PeerFlags(m.dwFlags), m.target);
      break;
    }
    case kNetMsgRally: {
      SNetMsgRally m;
      Read(record, size, m, code);
      container->IssueSetRally(units, sender, 0, PeerFlags(m.dwFlags), m.target);
      break;
    }
    case kNetMsgSelfKill: {
      SNetMsgSelfKill m;
      Read(record, size, m, code);
      container->IssueSelfKill(units, sender, m.ucAll, m.ucUnfinished);
      break;
    }
    case kNetMsgCancelProduction: {
      SNetMsgCancelProduction m;
      Read(record, size, m, code);
      container->IssueCancelProduction(units, sender, 0, 0, m.ucValue);
      break;
    }
    case kNetMsgActivateWeapon: {
      SNetMsgActivateWeapon m;
      Read(record, size, m, code);
      container->IssueActivateWeapon(units, sender, 0, PeerFlags(m.dwFlags), m.dwWeapon);
      break;
    }
    case kNetMsgAutoCast: {
      SNetMsgAutoCast m;
      Read(record, size, m, code);
      container->IssueAutoCast(units, sender, 0, 0, m.dwTypeId, m.dwState != 0 ? 1 : 0);
      break;
    }
    case kNetMsgAutoRepair: {
      SNetMsgAutoRepair m;
      Read(record, size, m, code);
      container->IssueAutoRepair(units, sender, 0, 0, m.ucValue != 0 ? 1 : 0);
      break;
    }
    case kNetMsgHoldPosition: container->IssueHoldPosition(units, sender, 0, 0); break;
    case kNetMsgPatrol: {
      SNetMsgPatrol m;
      Read(record, size, m, code);
      container->IssuePatrol(units, sender, 0, PeerFlags(m.dwFlags), m.target);
      break;
    }
    case kNetMsgPickUp: {
      SNetMsgPickUp m;
      Read(record, size, m, code);
      container->IssuePickupItem(units, sender, m.target, 0, PeerFlags(m.dwFlags));
      break;
    }
    default: return kNetRecordBad;
  }
  return code;
}

DWORD CGameMessageDispatcher::ApplyOther(BYTE sender, const BYTE* record, DWORD size) {
  DWORD code = 0;
  switch (record[0]) {
    case kNetMsgPause: {
      SNetMsgPause m;
      if (!Read(record, size, m, code)) return code;
      g_GameControl.SetPaused(m.bRequest != 0, false);
      NetPostNotice(m.bRequest != 0 ? kNetNoticePause : kNetNoticeResume, sender, m.ucReason, 0, "");
      NetPostStatus(m.bRequest != 0 ? kNetStatusPause : kNetStatusResume);
      return 0;
    }
    case kNetMsgGameSpeed: {
      SNetMsgGameSpeed m;
      if (!Read(record, size, m, code)) return code;
      if (m.dwSpeed == 0 || m.dwSpeed > kGameSpeedMax) return kNetRecordBad;
      g_OutOfSyncCheck.SetRequestedRate(m.dwSpeed, true);
      if (g_pConsole != nullptr) {
        const int variable = g_pConsole->FindVariable("g_GameSpeed");
        if (variable > 0) g_pConsole->SetVariableSilent(variable, "%u", static_cast<unsigned>(m.dwSpeed));
      }
      return 0;
    }
    case kNetMsgTurnReport: {
      SNetMsgTuning m;
      if (!Read(record, size, m, code)) return code;
      return g_OutOfSyncCheck.ApplyTuning(sender, m.dwSubCommand, m.fValue);
    }
    case kNetMsgSave: {
      SNetMsgSave m;
      if (!Read(record, size, m, code)) return code;
      return g_GameControl.OnNetworkSaveRequest(sender, m.strName.c_str(), m.uuid) ? 0 : kNetRecordBad;
    }
    case kNetMsgCheat: {
      SNetMsgCheat m;
      if (!Read(record, size, m, code)) return code;
      NetPostNotice(kNetNoticeCheat, sender, m.ucValue, 0, "");
      return 0;
    }
    case kNetMsgSignal: {
      SNetMsgSignal m;
      if (!Read(record, size, m, code)) return code;
      if (!IsValidChatRecipient(m.dwRecipient)) return kNetRecordBad;
      NetPostNoticeTarget(kNetNoticeSignal, sender, m.ucSignal, m.dwRecipient, "", m.target);
      // The local human's signal becomes a line of every computer player it
      // addresses (the lines travel back as AI chat messages).
      if (sender == g_ucLocalPlayerSlot && m.target.mpPos.IsValid())
        ForEachAddressedAI(sender, m.dwRecipient,
                           [&](CAIPlayerHolder& holder) { holder.SendChat(sender, m.target.mpPos); });
      return 0;
    }
    case kNetMsgChat: {
      SNetMsgChat m;
      if (!Read(record, size, m, code)) return code;
      if (!IsValidChatRecipient(m.dwRecipient)) return kNetRecordBad;
      // The triggers' chat list, filled in the frame the message is carried
      // out in: the same lines in the same frame on every peer.
      AddTriggerChatLine(sender, m.strText.data(), static_cast<DWORD>(m.strText.size()));
      NetPostNotice(kNetNoticeChat, sender, m.dwRecipient, 0, m.strText.c_str());
      // The local human's text to the allies or to one computer player: a
      // line of each computer player it addresses.
      HandChatToComputerPlayers(sender, m.dwRecipient, m.strText.c_str());
      return 0;
    }
    case kNetMsgAIChat: {
      SNetMsgAIChat m;
      if (!Read(record, size, m, code)) return code;
      // Every computer player sees it; the one it names checks the sender.
      for (int slot = 0; slot <= static_cast<int>(kNetAIChatHighestPlayer); ++slot)
        if (CAIPlayerHolder* holder = g_aPlayerRecords[slot].pAIHolder)
          holder->ReceiveChatMessage(sender, m.payload.data(), static_cast<DWORD>(m.payload.size()));
      return 0;
    }
    case kNetMsgGiveResources: {
      SNetMsgGiveResources m;
      if (!Read(record, size, m, code)) return code;
      // Gold, wood or gem from one slot player to another existing one.
      if (!IsGiftPlayer(sender) || !IsGiftKind(m.ucResource) || m.iAmount <= 0 || !IsGiftPlayer(m.ucReceiver) ||
          m.ucReceiver == sender)
        return kNetRecordBad;
      // A receiver in the game: started or existing, and not gone.
      const CPlayer* receiver = CPlayer::Get(m.ucReceiver);
      const bool inGame = g_aPlayerRecords[m.ucReceiver].IsActive() || receiver->HasFlag(kPlayerFlagExisting);
      if (!inGame || receiver->HasFlag(kPlayerFlagLeft)) return kNetRecordBad;
      // At most what the giver has: the window rounds the stock up to a
      // whole amount, and the stock may have fallen since it was shown.
      float& from = g_aPlayerRecords[sender].afResources[m.ucResource];
      const float stock = from > 0.0f ? from : 0.0f;
      const float amount = std::min(static_cast<float>(m.iAmount), stock);
      if (amount <= 0.0f) return 0;
      from -= amount;
      g_aPlayerRecords[m.ucReceiver].afResources[m.ucResource] += amount;
      if (PlayerStatistics* giver = GetPlayerStatisticsTarget(sender)) giver->m_afTradeBalance[m.ucResource] -= amount;
      if (PlayerStatistics* taker = GetPlayerStatisticsTarget(m.ucReceiver))
        taker->m_afTradeBalance[m.ucResource] += amount;
      return 0;
    }
    default: return kNetRecordBad;
  }
}
