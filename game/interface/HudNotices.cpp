/*
 * Turns game-server messages, network notices and quest events into what the player sees and
 * hears: notices on the map, centre texts, chat lines, map signals and sounds, and keeps the
 * selection in step with entities that die or change. SubscribeMessages connects the three sources
 * and UnsubscribeMessages disconnects them. UpdateHud and UpdateQuestNotices drain message hubs,
 * while network notices are first queued by a callback and then handled by UpdateNotices. The
 * subscriptions, the queue and the saving box live in one file-wide state, so they are shared by
 * whatever GameUI object is running.
 */
#include "game/interface/HudNotices.h"

#include <cstddef>
#include <string>
#include <vector>

#include "core/containers/XxxString.h"
#include "files/Console.h"
#include "game/dialogs/ChatText.h"
#include "game/dialogs/GameMessageBox.h"
#include "game/dialogs/HudWindows.h"
#include "game/interface/ClientMessagesWindow.h"
#include "game/interface/CommandTooltips.h"
#include "game/interface/GameUi.h"
#include "game/interface/MapView.h"
#include "game/interface/TriggerTextWindows.h"
#include "game/interface/UiCommander.h"
#include "game/interface/UiEvents.h"
#include "game/interface/UiGlobals.h"
#include "game/interface/UiHooks.h"
#include "game/interface/UiSend.h"
#include "game/panels/SuperWeaponWindow.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "game/settings/GameSettings.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/ColorTable.h"
#include "gui/Gui.h"
#include "gui/GuiFont.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiText.h"
#include "gui/controls/GuiButton.h"
#include "net/NetGameMessages.h"
#include "net/NetNotices.h"
#include "platform/win32/Win32Time.h"
#include "sound/events/SoundEventHandler.h"
#include "ui/UiTextTable.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

namespace {

// Game-server message kinds the HUD reads. The simulation posts them from:
// 0 the entity table (an entity made), 1 and 5 the death part (died,
// removed with flag 1), 7 the morph (an entity morphed), 8 the death part
// and the morph (an owner change with the new entity), 9 the damage
// reaction (victim, attacker), 11 a garrison entered, 13 the death part (a
// unit brought back), 15 the building work (site, builder), 20 the
// production queue (producer, the new entity, the type's id), 26 and 27
// the gather part (resources low, gone), 28 the production queue (no
// headroom), 29 the combat and digging orders (player), 30 the garrison
// and harvest orders (player), 38 the build order and the building work,
// 40 the build controller (the repair cannot be paid), 42 the item pick-up.
// Nothing posts kind 6 yet; the HUD reads it all the same.
enum : BYTE {
  // Some of these values serve a second time as the key of the notice they lead to (attacked,
  // cannot build, cannot repair), so changing one changes that key too.
  kHudMsgCreated = 0,
  kHudMsgDied = 1,
  kHudMsgRemovedFlagged = 5,
  kHudMsgRemoved6 = 6,
  kHudMsgPurge = 7,
  kHudMsgReplaced = 8,
  kHudMsgAttacked = 9,
  kHudMsgEntered = 11,
  kHudMsgTakenBack = 13,
  kHudMsgCompleted = 15,
  kHudMsgProduced = 20,
  kHudMsgResourcesLow = 26,
  kHudMsgResourcesGone = 27,
  kHudMsgNoFood = 28,
  kHudMsgInvalidTarget = 29,
  kHudMsgCannotGarrison = 30,
  kHudMsgCannotBuild = 38,
  kHudMsgCannotRepair = 40,
};
constexpr int kHudPlayers = 12;
constexpr INT kSavingNameWidth = 200;
constexpr const char* kSavingBoxName = "NetSavingBox";
// A research type and the on-produce flag of a level-up.
constexpr BYTE kHudResearchClass = 8;
constexpr BYTE kHudLevelUpFlag = 2;

struct SHudNoticeState {
  std::vector<DWORD> netHandles;
  // The network notices not yet handled, oldest first from netHead on: a
  // vector, whose empty state allocates nothing (the state is a global,
  // built before main).
  std::vector<SNetNotice> netQueue;
  // Index of the next notice to handle. It goes back to 0 whenever the queue is cleared; the two
  // must be reset together.
  std::size_t netHead = 0;
  // The hub subscribed to, remembered so that unsubscribing can tell whether the game server still
  // has the same one.
  CMessageControl* serverHub = nullptr;
  // The quest control's hub the interface listens to.
  CMessageControl* questHub = nullptr;
  // Owned here: created by a save request, and deleted by the save result or by
  // UnsubscribeMessages. Null means no box is open.
  CGameMessageBox* savingBox = nullptr;
  SYSTEMTIME start{};
  SYSTEMTIME end{};
  // While set, changes of quests and objectives are passed over without window, status text or
  // sound; newly created ones still refresh the quest window.
  bool restoring = false;
};
SHudNoticeState g_HudNotices;

// Gives an empty string when the table leaves the text null, so callers can build on the result
// without a check.
std::string NoticeText(int number) {
  CXxxString text;
  CUiTextTable::Get(text, number);
  return text.GetText() != nullptr ? text.GetText() : "";
}

// Replaces the first "{0}" only, and does not search the inserted argument again: "{0} is ready"
// with "Tank" gives "Tank is ready". A text without the marker comes back unchanged and the
// argument is lost.
std::string WithArgument(int number, const std::string& argument) {
  std::string text = NoticeText(number);
  const std::size_t at = text.find("{0}");
  if (at != std::string::npos) text.replace(at, 3, argument);
  return text;
}

const CPlayer* PlayerOf(int id) { return id >= 0 && id < kHudPlayers + 15 ? CPlayer::Get(id) : nullptr; }

// An unknown player gives an empty name. Control characters are stripped because a colour escape
// starts with one, so a name cannot recolour the line it is put into.
std::string PlayerName(int id) {
  const CPlayer* player = PlayerOf(id);
  return ui::StripControlCharacters(player != nullptr ? player->GetName() : "");
}

bool Exists(const CPlayer* player) { return player != nullptr && player->HasFlag(kPlayerFlagExisting); }
bool IsObserver(const CPlayer* player) { return player != nullptr && player->HasFlag(kPlayerFlagObserver); }

// Only stores the notice; the work is done later in UpdateNotices, outside the network code's
// call.
void OnNetNotice(const SNetNotice& notice, void*) { g_HudNotices.netQueue.push_back(notice); }

// The fields of a server message, whichever of the two message classes
// carried it.
struct SHudServerMessage {
  // Fields that the message's class does not carry keep these defaults, so a one-entity message
  // has a default second id and a value2 of 0.
  BYTE kind = 0;
  EntityId first;
  EntityId second;
  LONG value1 = 0;
  LONG value2 = 0;
};

SHudServerMessage ReadServerMessage(CMessage* message) {
  SHudServerMessage out;
  out.kind = message->type;
  if (auto* full = dynamic_cast<CSvMsg*>(message)) {
    out.first = full->m_eidFirst;
    out.second = full->m_eidSecond;
    out.value1 = full->m_lValue1;
    out.value2 = full->m_lValue2;
  } else if (auto* one = dynamic_cast<CSvMsg_1Entity1Param*>(message)) {
    out.first = one->m_eidEntity;
    out.value1 = one->m_lValue;
  }
  return out;
}

// Gives null for an id that is not valid or no longer resolves. Handlers must expect this, as an
// entity can be gone by the time its message is read.
SEntity* Live(const EntityId& id) { return id.IsValid() ? id.Resolve() : nullptr; }

// Copies the whole map position and replaces only its point with the entity's centre, so the rest
// of the position is kept.
MapPos CentreOf(const SEntity* entity) {
  MapPos pos = entity->mpPos;
  pos.fp = entity->fpCenterPos;
  return pos;
}

// Adds a line to the HUD sound log and plays nothing. The audible part is the separate call to the
// sound event handler beside it, so the two have to be kept together.
void Sound(const std::string& what) { ui::HudSoundLog().push_back(what); }

bool SameEntity(const EntityId& a, const EntityId& b) { return a.wId == b.wId && a.uqId == b.uqId; }

}  // namespace

namespace ui {

// Builds the escape from the low 24 bits, red first, with a fixed FF in front: 0x1A2B3C gives \b
// followed by FF1A2B3C. The top byte of the colour is ignored.
void ColorEscape(std::string* out, DWORD colour) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = "\bFF";
  for (const int shift : {16, 8, 0}) {
    const DWORD channel = (colour >> shift) & 0xFF;
    text += kDigits[channel >> 4];
    text += kDigits[channel & 0xF];
  }
  *out = text;
}

// Falls back to white when there is no such player.
std::string PlayerColorEscape(int player) {
  std::string out;
  const CPlayer* record = PlayerOf(player);
  ColorEscape(&out, record != nullptr ? record->GetColorEntry().dwColor : 0xFFFFFF);
  return out;
}

std::string StripControlCharacters(const char* text) {
  std::string out;
  if (text == nullptr) return out;
  for (const char* p = text; *p != 0; ++p) {
    // The cast keeps bytes from 0x80 up, which would be negative as signed chars and be dropped.
    // Only the control byte itself goes: the digits of a colour escape stay as plain text.
    if (static_cast<unsigned char>(*p) >= 0x20) out += *p;
  }
  return out;
}

// Decides whether one receiver gets a line. Both players must exist, then the limit on observers
// is applied, and only then the recipient, which is either a player id from 0 to 11 or one of the
// group values.
bool ReceivesChat(int sender, int receiver, int recipient) {
  const CPlayer* from = PlayerOf(sender);
  const CPlayer* to = PlayerOf(receiver);
  if (!Exists(from) || !Exists(to)) return false;
  // An observer's line reaches a player only with observer setting 3 or once the game is decided;
  // otherwise it could carry knowledge into a running game. Observers among themselves are not
  // limited.
  if (IsObserver(from) && !IsObserver(to)) {
    const bool referees = g_GameControl.GetGameSettings().GetObservers() == 3;
    if (!referees && (g_GameControl.GetFlags() & GAMECONTROL_FLAG_DECIDED) == 0) return false;
  }
  // A private line goes to the named player alone; a sender who is not the recipient gets false
  // here.
  if (recipient >= 0 && recipient < kHudPlayers) return recipient == receiver;
  switch (recipient) {
    case static_cast<int>(kChatToObservers): return IsObserver(to);
    case static_cast<int>(kChatToEveryone): return true;
    case static_cast<int>(kChatToAllies):
      // Allied players get the line if neither observes. Observers form a group of their own, so
      // an observer writing to allies reaches the other observers.
      if (CPlayer::GetRelation(sender, receiver) == kRelationAlly && !IsObserver(from) && !IsObserver(to)) return true;
      return IsObserver(from) && IsObserver(to);
    default: return false;
  }
}

// Gives the label that stands in brackets before a chat line: a player's name for ids 0 to 11, a
// fixed word for a group, and nothing for other values.
std::string NetRecipientName(int recipient) {
  if (recipient >= 0 && recipient < kHudPlayers) return PlayerName(recipient);
  switch (recipient) {
    case static_cast<int>(kChatToAllies): return "Allies";
    case static_cast<int>(kChatToObservers): return "Observers";
    case static_cast<int>(kChatToEveryone): return "All";
    default: return "";
  }
}

std::vector<std::string>& HudSoundLog() {
  static std::vector<std::string> log;
  return log;
}

void SetInterfaceRestoring(bool restoring) { g_HudNotices.restoring = restoring; }
bool IsInterfaceRestoring() { return g_HudNotices.restoring; }
CGameMessageBox* GetNetSavingBox() { return g_HudNotices.savingBox; }
const SYSTEMTIME& GetGameStartTime() { return g_HudNotices.start; }
const SYSTEMTIME& GetGameEndTime() { return g_HudNotices.end; }

// Applies one quest event to the quest window, the status text and the sound. For a quest state
// the event's key names a quest; for an objective change it names an objective, whose quest has to
// be searched for.
void HandleQuestEvent(GameUI& ui, QuestControl& quests, const QuestControl::Event& event) {
  const auto refresh = [&ui]() {
    if (auto* window = dynamic_cast<CQuestWindow*>(ui.Hud().pQuestWindow)) window->Refresh();
  };
  const auto showStatus = [](const QuestControl::Quest& quest) {
    if (CTriggerTextWindows* windows = GetTriggerTextWindows()) windows->ShowQuestStatus(quest);
  };
  switch (event.kind) {
    case QuestControl::kQuestState: {
      const QuestControl::Quest* quest = quests.FindQuest(event.key);
      if (g_HudNotices.restoring || quest == nullptr) return;
      // A quest without objectives gets no status text, but is still shown in the window and
      // heard.
      if (!quest->objectives.empty()) showStatus(*quest);
      refresh();
      quests.ShowQuest(event.key);
      // State 2 plays the completed sound and 3 the failed one; other states count as a new quest.
      const DWORD sound = event.state == 2 ? kSoundQuestComplete : event.state == 3 ? kSoundQuestFailed : kSoundQuestNew;
      Sound("event " + std::to_string(sound));
      g_SoundEventHandler.PlayChatSound(sound);
      return;
    }
    case QuestControl::kObjectiveChanged: {
      if (g_HudNotices.restoring) return;
      for (const QuestControl::Quest& quest : quests.GetQuests()) {
        for (const QuestControl::Objective& objective : quest.objectives) {
          // The first objective with this key decides, and the function returns after it, so a key
          // used in two quests would act on the earlier one only.
          if (objective.key != event.key) continue;
          refresh();
          quests.ShowQuest(quest.key);
          Sound("event " + std::to_string(kSoundQuestNew));
          g_SoundEventHandler.PlayChatSound(kSoundQuestNew);
          // State 3 refreshes the window and plays the sound but brings up no status text.
          if (event.state != 3) showStatus(quest);
          return;
        }
      }
      return;
    }
    case QuestControl::kQuestCreated:
    case QuestControl::kObjectiveAdded: refresh(); return;
    default: return;
  }
}

}  // namespace ui

// ---- GameUI's side ------------------------------------------------------------------------

void GameUI::OnInterfaceEvent(int kind, void* data, intptr_t value) {
  (void)data;
  if (kind == ui::kUiEventSelectionChanged) {
    auto* view = dynamic_cast<CMapView*>(m_Hud.pMapView);
    if (view == nullptr || view->GetShownMap() == nullptr) return;
    // Targeting belongs to the old selection, so it ends before the command buttons are rebuilt
    // for the new one.
    CancelTargetMode();
    UpdateSelectionCommands();
    if (value != 0) view->CenterOnMapPos(g_UiCommander.GetSelectionCentre(), 0);
    return;
  }
  if (kind == ui::kUiEventCurrentChanged) {
    // Read before the buttons are rebuilt, so that the button at the same index can be pressed
    // again afterwards. A negative index means none was pressed.
    const int pressed = m_Hud.iPressedCommand;
    UpdateSelectionCommands();
    if (pressed >= 0) {
      if (CGuiButton* button = GetCommandButton(pressed)) button->SetPressed(true);
    }
    return;
  }
  if (kind == ui::kUiEventFocusLastMessage) {
    if ((g_GameControl.GetFlags() & (GAMECONTROL_FLAG_PAUSED_USER | GAMECONTROL_FLAG_PAUSED_MESSAGE)) != 0) return;
    auto* view = dynamic_cast<CMapView*>(m_Hud.pMapView);
    CClientMessagesWindow* messages = GetClientMessages();
    if (view == nullptr || messages == nullptr) return;
    // The newest message's place first, then one place further back with
    // every further press.
    const MapPos place = messages->FocusPlace();
    if (place.IsValid()) view->CenterOnMapPos(place, 0);
  }
}

// Plain function for the event source to call; the context is the GameUI it was registered with,
// and a null one is ignored.
void GameUI::InterfaceEventDelegate(int kind, void* data, intptr_t value, void* context) {
  if (context != nullptr) static_cast<GameUI*>(context)->OnInterfaceEvent(kind, data, value);
}

void GameUI::SubscribeMessages() {
  // Drops earlier subscriptions first, so calling this twice does not deliver messages twice. It
  // also discards notices still queued and closes the saving box.
  UnsubscribeMessages();
  if (g_pGameServer != nullptr && g_pGameServer->m_pMessageControl != nullptr) {
    g_HudNotices.serverHub = g_pGameServer->m_pMessageControl;
    for (const BYTE kind : ui::kHudServerKinds) m_MessageHub.Subscribe(g_HudNotices.serverHub, kind);
  }
  if (QuestControl* quests = GetQuestControl()) {
    g_HudNotices.questHub = &quests->GetHub();
    for (int kind = 0; kind < QuestControl::kMessageKinds; ++kind)
      m_MessageHub.Subscribe(g_HudNotices.questHub, static_cast<BYTE>(kind));
  }
  // The handles are kept because they are the only way to end these subscriptions later.
  for (const DWORD kind : ui::kHudNetKinds) g_HudNotices.netHandles.push_back(NetSubscribeNotices(kind, &OnNetNotice, this));
}

void GameUI::UnsubscribeMessages() {
  // The stored hub is used only if the running game server still has it. If the server has gone or
  // has another hub, the old pointer is merely compared and then forgotten.
  if (g_HudNotices.serverHub != nullptr && g_pGameServer != nullptr &&
      g_pGameServer->m_pMessageControl == g_HudNotices.serverHub) {
    for (const BYTE kind : ui::kHudServerKinds) m_MessageHub.Unsubscribe(g_HudNotices.serverHub, kind);
  }
  g_HudNotices.serverHub = nullptr;
  // A quest control that went took its subscriptions with it.
  if (g_HudNotices.questHub != nullptr && GetQuestControl() != nullptr &&
      &GetQuestControl()->GetHub() == g_HudNotices.questHub) {
    for (int kind = 0; kind < QuestControl::kMessageKinds; ++kind)
      m_MessageHub.Unsubscribe(g_HudNotices.questHub, static_cast<BYTE>(kind));
  }
  g_HudNotices.questHub = nullptr;
  for (const DWORD handle : g_HudNotices.netHandles) NetUnsubscribeNotices(handle);
  g_HudNotices.netHandles.clear();
  // UpdateNotices may be running when this is called. It tests the size before each notice, so an
  // emptied queue with its head at 0 ends that loop.
  g_HudNotices.netQueue.clear();
  g_HudNotices.netHead = 0;
  if (g_HudNotices.savingBox != nullptr) {
    // The box is taken out of its parent before it is deleted, so that the parent keeps no pointer
    // to it.
    if (CGuiObject* parent = g_HudNotices.savingBox->GetParent()) parent->RemoveChild(g_HudNotices.savingBox);
    delete g_HudNotices.savingBox;
    g_HudNotices.savingBox = nullptr;
  }
}

// Places a notice at an entity's centre. The result is false without a message window or an
// entity, and otherwise what the window answers; callers use it to decide whether a sound or a map
// signal follows.
bool GameUI::AddNotice(const std::string& text, const SEntity* at, WORD radius, WORD key, DWORD durationMs) {
  CClientMessagesWindow* messages = GetClientMessages();
  if (messages == nullptr || at == nullptr) return false;
  return messages->AddMessage(text.c_str(), CentreOf(at), key, nullptr, durationMs, radius);
}

void GameUI::ShowCentreText(const std::string& text) {
  if (CClientMessagesWindow* messages = GetClientMessages()) messages->SetStatusText(text.c_str());
}

// Handles one server message from the view player's side. Both ids are resolved at the start and
// either pointer may be null, so cases that concern entities already gone work with the ids in the
// view instead. The two flags belong to the caller and last for one pass of UpdateHud.
void GameUI::HandleServerMessage(const SHudServerMessageView& view, bool* invalidShown, bool* garrisonShown) {
  const BYTE acting = ui::ViewPlayer();
  SEntity* first = Live(view.first);
  SEntity* second = Live(view.second);
  const auto owned = [acting](const SEntity* e) { return e != nullptr && e->Owner == acting; };
  switch (view.kind) {
    case kHudMsgCreated:
      if (auto* strip = dynamic_cast<CSuperWeaponWindow*>(m_Hud.pSuperWeapon)) strip->AddHero(view.first);
      return;
    case kHudMsgDied:
    case kHudMsgRemovedFlagged:
    case kHudMsgRemoved6: {
      // Done by id and before the selection test, since a hero leaves the strip whether selected
      // or not.
      if (auto* strip = dynamic_cast<CSuperWeaponWindow*>(m_Hud.pSuperWeapon)) strip->RemoveHero(view.first);
      if (!g_UiCommander.IsSelected(view.first)) return;
      // The weapon the map view aims (its shell id), taken before the card
      // changes with the selection.
      const DWORD aimed = AimedWeaponShell();
      // Saved before the removal, which can change the focus type, and set again after it.
      const SEntityTypeRef focus = g_UiCommander.GetFocusType();
      g_UiCommander.RemoveFromSelection(view.first);
      g_UiCommander.SetFocusType(focus);
      CWeapon* weapon = nullptr;
      // Aiming goes on only if units are left, the focus type is still the same, and the new
      // current unit has the aimed weapon. Say three units aim and one dies: targeting starts
      // again with the weapon of a survivor. If any condition fails, it is cancelled.
      if (g_UiCommander.GetSelection().iCount != 0 && g_UiCommander.GetFocusType() == focus && aimed != 0) {
        if (const SEntity* current = Live(g_UiCommander.GetCurrent())) weapon = CAAttack::FindWeapon(current, aimed);
      }
      if (weapon == nullptr) {
        CancelTargetMode();
      } else if (IUiCommandView* aim = CommandView()) {
        aim->BeginSpellTargeting(weapon);
      }
      const int pressed = m_Hud.iPressedCommand;
      UpdateSelectionCommands();
      if (pressed >= 0) {
        if (CGuiButton* button = GetCommandButton(pressed)) button->SetPressed(true);
      }
      return;
    }
    case kHudMsgPurge:
      // Buttons and targeting depend on the current unit only, so a change to another unit leaves
      // them alone. The groups are purged in either case.
      if (first != nullptr && SameEntity(g_UiCommander.GetCurrent(), view.first)) {
        if (m_Hud.pMapViewCalls != nullptr &&
            (m_Hud.pMapViewCalls->GetMode() == MAPVIEW_MODE_BADTARGET || m_Hud.pMapViewCalls->IsOperationInProgress())) {
          CancelTargetMode();
        }
        UpdateSelectionCommands();
      }
      g_UiCommander.PurgeGroups();
      return;
    // The hero strip is updated for every replacement, but the selection only when the replaced
    // entity is the current unit.
    case kHudMsgReplaced: {
      if (auto* strip = dynamic_cast<CSuperWeaponWindow*>(m_Hud.pSuperWeapon)) {
        strip->RemoveHero(view.first);
        strip->AddHero(view.second);
      }
      if (!SameEntity(g_UiCommander.GetCurrent(), view.first)) return;
      // Edits a copy and sets it as a whole, so the new entity takes the old one's place in the
      // order.
      SEntityIdGroup copy = g_UiCommander.GetSelection();
      for (LONG i = 0; i < copy.iCount; ++i)
        if (SameEntity(copy.aIds[i], view.first)) copy.aIds[i] = view.second;
      g_UiCommander.SetSelection(copy);
      // If the new entity does not resolve, its type is looked up from the two values of the
      // message.
      const SEntityType* type = second != nullptr ? second->pType : GetPlayerEntityType(view.value1, view.value2);
      if (type != nullptr) g_UiCommander.SetFocusTypeOf(type);
      return;
    }
    case kHudMsgAttacked: {
      // First is the victim and second the attacker. There is no alarm once either is gone or the
      // attacker is dead.
      if (first == nullptr || second == nullptr || (g_pCADie != nullptr && g_pCADie->IsDead(second))) return;
      if (CPlayer::GetRelation(acting, first->Owner) != kRelationAlly) return;
      const bool visible = ui::globals::IsEntityInView(first);
      std::string text;
      // A victim in view still passes through AddNotice, with an empty text, but causes no signal
      // and no sound.
      if (!visible) {
        // A building is a type with a build shell whose entity has no move data. Text 115 is for
        // another player's entity, 114 for an own building and 113 for an own unit.
        const bool building = first->pType != nullptr && first->pType->OnBuildShell && !first->apData[ED_MOVE];
        text = first->Owner != acting ? NoticeText(115) : NoticeText(building ? 114 : 113);
      }
      const bool shown = AddNotice(text, first, 20, kHudMsgAttacked, ui::kNoticeShortMs);
      if (shown && !visible) {
        ShowMapSignal(1, CentreOf(first), false);
        if (first->Owner == acting) Sound("attacked");
        g_SoundEventHandler.OnUnderAttack(first->Owner != acting);
      }
      return;
    }
    case kHudMsgEntered: {
      // A unit of the selection went inside: sent anew, the selection drops
      // it, unless it went in to harvest (a worker in its mine stays
      // selected) or went into one end of a tunnel.
      if (!owned(first) || !g_UiCommander.IsSelected(view.first)) return;
      if (second != nullptr && g_pCAOnGarrison != nullptr && g_pCAOnGarrison->GetReferencedEntity(second) != nullptr)
        return;
      if (g_pCAHarvest != nullptr && g_pCAHarvest->HasValidTarget(first)) return;
      // Setting the selection to itself is what sends it anew. This is left out while a super
      // group is active and its list has entries.
      if (g_UiCommander.GetActiveSuperGroup() == -1 || g_UiCommander.GetActiveList().empty())
        g_UiCommander.SetSelection(g_UiCommander.GetSelection());
      return;
    }
    case kHudMsgTakenBack:
      if (owned(first)) g_UiCommander.AddToSelection(first);
      return;
    case kHudMsgCompleted: {
      // Without a second entity the site itself counts as the builder, and its owner decides
      // whether the player is told.
      const SEntity* builder = second != nullptr ? second : first;
      if (!owned(builder) || first == nullptr || first->pType == nullptr) return;
      if (AddNotice(WithArgument(116, TipTypeName(first->pType)), first, 40,
                    static_cast<WORD>(first->pType->etiIndex.dwUniqueId), ui::kNoticeShortMs)) {
        Sound("upgrade");
      }
      // Heard whether the notice was new or not; the announcements' own
      // throttle keeps it from repeating.
      g_SoundEventHandler.OnUpgradeDone();
      return;
    }
    case kHudMsgProduced: {
      const SEntityType* type = GetEntityTypeByUniqueId(static_cast<DWORD>(view.value1));
      SEntity* producer = first;
      if (type == nullptr || !owned(producer)) return;
      const WORD key = static_cast<WORD>(type->etiIndex.dwUniqueId);
      // Research makes no unit: the notice stands at the producer, and the sound is played only if
      // the notice was accepted. A level-up names the producer's type, other research its own
      // type.
      if (type->cType == kHudResearchClass) {
        if (type->OnProduceShell && (type->OnProduceShell->cFlags & kHudLevelUpFlag) != 0) {
          if (AddNotice(WithArgument(116, TipTypeName(producer->pType)), producer, 40, key, ui::kNoticeShortMs)) {
            Sound("levelup");
            g_SoundEventHandler.OnCompleted();
          }
        } else if (AddNotice(WithArgument(117, TipTypeName(type)), producer, 40, key, ui::kNoticeShortMs)) {
          Sound("research");
          g_SoundEventHandler.OnResearchDone();
        }
        return;
      }
      // A unit that appears in view needs no notice. The ready sound below does not depend on
      // this, only on the new entity still existing.
      if (second == nullptr || !ui::globals::IsEntityInView(second)) {
        AddNotice(WithArgument(118, TipTypeName(type)), producer, 40, key, ui::kNoticeShortMs);
      }
      if (second != nullptr) {
        Sound("ready");
        g_SoundEventHandler.OnUnitProduced(second);
      }
      return;
    }
    case kHudMsgResourcesLow:
    case kHudMsgResourcesGone:
    case kHudMsgNoFood: {
      if (!owned(first)) return;
      const int number = view.kind == kHudMsgResourcesLow ? 120 : view.kind == kHudMsgResourcesGone ? 121 : 119;
      // A refused notice ends the case here, so sound and map signal are not repeated either.
      if (!AddNotice(NoticeText(number), first, ui::kNoticeRadiusMap, ui::kNoticeKeyResources, ui::kNoticeResourcesMs))
        return;
      // Without the gather part the kind is -1, which is still logged but not announced.
      const LONG kind = g_pCAOnGather != nullptr ? g_pCAOnGather->GetResourceKind(first) : -1;
      if (view.kind == kHudMsgNoFood) {
        Sound("food");
        g_SoundEventHandler.OnNoFood(first);
        return;
      }
      Sound((view.kind == kHudMsgResourcesLow ? "resource " : "depleted ") + std::to_string(kind));
      // Only a site that is gathered has a resource kind to announce.
      if (kind >= 0 && view.kind == kHudMsgResourcesLow) g_SoundEventHandler.OnResourcesLow(kind);
      if (kind >= 0 && view.kind == kHudMsgResourcesGone) g_SoundEventHandler.OnResourcesDepleted(kind);
      ShowMapSignal(view.kind == kHudMsgResourcesLow ? 0 : 1, CentreOf(first), false);
      return;
    }
    case kHudMsgInvalidTarget:
    case kHudMsgCannotGarrison: {
      if (view.value1 != acting) return;
      // Many units given one order can each report the same failure. The flag lets the text
      // through once per pass, separately for each of the two kinds.
      bool* once = view.kind == kHudMsgInvalidTarget ? invalidShown : garrisonShown;
      if (*once) return;
      *once = true;
      ShowCentreText(NoticeText(view.kind == kHudMsgInvalidTarget ? 122 : 123));
      return;
    }
    case kHudMsgCannotBuild:
      if (view.value1 != acting) return;
      // With an entity the notice is placed on the map; without one the text can only go to the
      // centre of the screen.
      if (first != nullptr) {
        AddNotice(NoticeText(124), first, 40, kHudMsgCannotBuild, ui::kNoticeShortMs);
      } else {
        ShowCentreText(NoticeText(124));
      }
      return;
    case kHudMsgCannotRepair:
      if (owned(first)) {
        if (AddNotice(NoticeText(125), first, 5, kHudMsgCannotRepair, ui::kNoticeShortMs)) {
          // Only the low byte of the value is used: 0x0102 gives 2.
          Sound("repair " + std::to_string(view.value2 & 0xFF));
          g_SoundEventHandler.OnCannotAfford(view.value2 & 0xFF);
          ShowMapSignal(0, CentreOf(first), false);
        }
      } else if (first == nullptr && view.value1 == acting) {
        ShowCentreText(NoticeText(125));
      }
      return;
    default: return;
  }
}

void GameUI::UpdateHud() {
  CMessageControl* hub = g_HudNotices.serverHub;
  if (hub == nullptr) return;
  // Local to this call, so each pass can show either text once more.
  bool invalidShown = false;
  bool garrisonShown = false;
  while (CMessage* message = m_MessageHub.GetNextMessage(hub)) {
    const SHudServerMessage read = ReadServerMessage(message);
    SHudServerMessageView view{read.kind, read.first, read.second, read.value1, read.value2};
    HandleServerMessage(view, &invalidShown, &garrisonShown);
  }
}

// Handles one network notice. The first value is the sender's player id; what the second means
// depends on the kind.
void GameUI::HandleNetNotice(const SNetNotice& notice) {
  const int sender = static_cast<int>(notice.adwValues[0]);
  const DWORD value = notice.adwValues[1];
  const std::string name = PlayerName(sender);
  const std::string colour = ui::PlayerColorEscape(sender);
  // Writes a line to the chat log and to the chat output. Only the output gets the player's colour
  // in front, and only if asked.
  const auto toBoth = [this, &colour](const std::string& line, bool coloured) {
    AddChatLogLine(line.c_str());
    ShowChatOutputLine((coloured ? colour + line : line).c_str());
  };
  switch (notice.dwKind) {
    case kNetNoticeChat: {
      const int recipient = IsValidChatRecipient(value) ? static_cast<int>(value) : -1;
      const int local = CPlayer::GetLocalPlayerId();
      // Tested for the local player and for the player being viewed; either one receiving the line
      // is enough.
      if (!ui::ReceivesChat(sender, local, recipient) && !ui::ReceivesChat(sender, ui::ViewPlayer(), recipient)) return;
      const std::string line = "[" + ui::NetRecipientName(recipient) + "] " + name + ":" + kTipNormal + " " +
                               ui::StripControlCharacters(FilterChatLine(notice.strText).c_str());
      toBoth(line, true);
      g_SoundEventHandler.PlayChatSound(kSoundChatDefault);
      return;
    }
    case kNetNoticeSignal: {
      MapPos pos;
      // A target that gives no map position is dropped without a signal.
      if (notice.target.GetMapPos(&pos)) ShowMapSignal(static_cast<int>(value), pos, true);
      return;
    }
    case kNetNoticePause:
      ShowCentreText(sender == CPlayer::GetLocalPlayerId() ? NoticeText(127) : WithArgument(126, name));
      // The key group for the pause is pushed only if no modal window is open, while the interface
      // is locked in both cases.
      if (GuiGetModal() == nullptr && g_pConsole != nullptr) {
        if (CBindGroup* pause = g_pConsole->FindBindGroup("Pause")) g_pConsole->PushBindGroup(pause);
      }
      ui::globals::LockInterface(0);
      return;
    case kNetNoticeResume:
      if (CClientMessagesWindow* messages = GetClientMessages()) messages->ClearStatusText();
      if (g_pConsole != nullptr) {
        if (CBindGroup* pause = g_pConsole->FindBindGroup("Pause")) g_pConsole->PopBindGroup(pause);
      }
      ui::globals::UnlockInterface();
      return;
    case 4: {
      std::string line = WithArgument(128, name);
      const std::string reason = ui::StripControlCharacters(notice.strText.c_str());
      // Brackets are added only if something is left after stripping, so an empty reason leaves no
      // "()" behind.
      if (!reason.empty()) line += " (" + reason + ")";
      toBoth(line, true);
      return;
    }
    case kNetNoticeObserver: toBoth(WithArgument(129, name), true); return;
    case kNetNoticeCheat: {
      // The values 0, 1 and 2 choose texts 130, 132 and 131. Any other value still prints the
      // line, with the name alone.
      const int number = value == 0 ? 130 : value == 1 ? 132 : value == 2 ? 131 : 0;
      const std::string line =
          std::string("\bFFFF8080 ") + name + " " + (number != 0 ? NoticeText(number) : "") + " \bFFFFFFFF ";
      // The line sets its own colour and goes back to white at its end, so the player's colour is
      // not added.
      toBoth(line, false);
      return;
    }
    // A value other than 0 stores the end of the game, 0 its start. Until such a notice arrives
    // both times are all zero.
    case 9: GetLocalTime(value != 0 ? &g_HudNotices.end : &g_HudNotices.start); return;
    case kNetNoticeSaveRequest: {
      // The player who asked gets no box, and a second request while one is open changes nothing.
      if (sender == CPlayer::GetLocalPlayerId() || g_HudNotices.savingBox != nullptr) return;
      auto* box = new CGameMessageBox(kSavingBoxName);
      CXxxString fitted(name.c_str());
      // The name is shortened to 200 wide in the label's own font, which is why the box has to
      // exist before its text is put together.
      GuiFitText(fitted, kSavingNameWidth, box->GetMessageLabel().GetFont());
      const std::string text = NoticeText(246) + "\n" + (fitted.GetText() != nullptr ? fitted.GetText() : "") +
                               " : " + ui::StripControlCharacters(notice.strText.c_str());
      box->SetMessage(text.c_str(), nullptr, nullptr, nullptr);
      box->SetVisible(true);
      g_HudNotices.savingBox = box;
      return;
    }
    case kNetNoticeSaveResult:
      if (g_HudNotices.savingBox != nullptr) {
        if (CGuiObject* parent = g_HudNotices.savingBox->GetParent()) parent->RemoveChild(g_HudNotices.savingBox);
        delete g_HudNotices.savingBox;
        g_HudNotices.savingBox = nullptr;
      }
      // Runs even if no box was open, as for the player who made the request.
      GuiFlushInput();
      return;
    default: return;
  }
}

void GameUI::UpdateNotices() {
  // A notice handled here may add others (handled in the same pass) or end
  // the interface, which empties the queue.
  while (g_HudNotices.netHead < g_HudNotices.netQueue.size()) {
    // Taken by value, with the head moved on and a finished queue cleared before the handling. The
    // handler may append to the vector or empty it, which would invalidate a reference into it.
    const SNetNotice notice = g_HudNotices.netQueue[g_HudNotices.netHead++];
    if (g_HudNotices.netHead == g_HudNotices.netQueue.size()) {
      g_HudNotices.netQueue.clear();
      g_HudNotices.netHead = 0;
    }
    HandleNetNotice(notice);
  }
}

void GameUI::UpdateQuestNotices() {
  QuestControl* quests = GetQuestControl();
  CMessageControl* hub = g_HudNotices.questHub;
  // The quest control may have been replaced since subscribing, so messages are read only while
  // its hub is still the one subscribed to.
  if (quests == nullptr || hub == nullptr || &quests->GetHub() != hub) return;
  while (CMessage* message = m_MessageHub.GetNextMessage(hub)) {
    // Later kinds are taken from the hub and dropped before the cast below, which is unchecked and
    // relies on the message being a quest message.
    if (message->type > QuestControl::kObjectiveChanged) continue;
    const auto* quest = static_cast<const CQuestMessage*>(message);
    ui::HandleQuestEvent(*this, *quests, QuestControl::Event{quest->type, quest->strKey, quest->iState});
  }
}
