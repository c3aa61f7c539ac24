// The order half of the commander: one builder per order kind, the choice
// of a right click's order, and the marks and markers that answer an order
// at once.
#include <cmath>

#include "game/interface/UiCommander.h"
#include "game/interface/UiGlobals.h"
#include "game/interface/UiSend.h"
#include "game/players/Player.h"
#include "gamedata/entities/EntityType.h"
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"
#include "net/NetSystem.h"
#include "sound/events/SoundEventHandler.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/OnDamage.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/garrison/OnShelter.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/WorldAccess.h"
#include "world/shapes/WallPlacement.h"
#include "world/visual/W3Entity.h"

namespace {

// Until a spawner is set, orders are sent without ground markers.
PFN_UI_SPAWN_MARKER g_pfnSpawnMarker = nullptr;

// The relation codes of the view player towards an owner.
constexpr BYTE kOrderAllied = 0;
constexpr BYTE kOrderNeutral = 1;
constexpr BYTE kOrderHostile = 2;
// The resource kinds the default order tells apart.
constexpr LONG kResourceGathered = 0;
// Only a unit able to harvest this kind gets the harvest order; for others the click becomes a
// move.
constexpr LONG kResourceCarried = 1;
constexpr LONG kResourceInside = 3;
// The owner whose hosts anyone may enter.
constexpr BYTE kPassiveNeutral = 12;
// The chat recipient of a signal: the allies.
constexpr DWORD kSignalRecipient = 253;

BYTE OrderLocalPlayer() { return CPlayer::GetLocalPlayerId(); }



// An entity has an ability when its data slot for it is filled. A null entity has none, so callers
// can pass an unresolved target.
bool OrderHas(const SEntity* entity, EEntityData data) { return entity != nullptr && entity->apData[data] != nullptr; }

// False as well while the garrison attribute does not exist.
bool IsHostWithField(const SEntity* entity) {
  return g_pCAOnGarrison != nullptr && entity != nullptr && g_pCAOnGarrison->HasHostField(entity);
}

SEntity* ReferencedEntity(const SEntity* host) {
  return g_pCAOnGarrison != nullptr && host != nullptr ? g_pCAOnGarrison->GetReferencedEntity(host) : nullptr;
}

// Without the build attribute, everything counts as built.
bool OrderIsBuilt(const SEntity* entity) { return g_pCAOnBuild == nullptr || g_pCAOnBuild->IsBuilt(entity); }

// A null type gives index 0.
WORD OrderTypeIndex(const SEntityType* type) { return type != nullptr ? static_cast<WORD>(type->etiIndex.index) : 0; }

bool OrderIsPosition(const Complexid& target) { return target.kind == Complexid::KIND_MAPPOS; }

}  // namespace

// Passing null turns the markers off again.
void CUiCommander::SetMarkerSpawner(PFN_UI_SPAWN_MARKER spawner) { g_pfnSpawnMarker = spawner; }

// The meaning of the option bit depends on the order: attack-move for a move, and the caller's own
// option for harvest and garrison. The queue and default bits come from the commander's state at
// the moment of sending.
DWORD CUiCommander::OrderFlags(bool option) const {
  DWORD flags = 0;
  if (option) flags |= kNetOrderFlagOption;
  if (m_bQueue != 0) flags |= kNetOrderFlagQueue;
  if (m_bDefaultOrder != 0) flags |= kNetOrderFlagDefault;
  return flags;
}

// Turns the sender's answer into the 1 or 0 that the builders return.
template <class T>
int CUiCommander::Send(const T& message) const {
  return ui::SendLocalMessage(message) ? 1 : 0;
}

// An active super group takes the place of the selection; -1 means that none is active. Ids whose
// entity is gone are skipped, so the result can be empty although the list is not.
std::vector<SEntity*> CUiCommander::OrderUnitsLive() const {
  std::vector<SEntity*> units;
  if (m_iActiveSuperGroup != -1) {
    for (const EntityId& id : m_ActiveList)
      if (SEntity* entity = id.Resolve()) units.push_back(entity);
  } else {
    for (int i = 0; i < m_Selection.iCount; ++i)
      if (SEntity* entity = m_Selection.aIds[i].Resolve()) units.push_back(entity);
  }
  return units;
}

// ---- feedback -------------------------------------------------------------------

void CUiCommander::ShowMarker(DWORD uniqueId, const MapPos& pos) const {
  if (g_pfnSpawnMarker == nullptr) return;
  const SEntityType* type = GetEntityTypeByUniqueId(uniqueId);
  // A marker type without default visuals has nothing to show.
  if (type == nullptr || type->vsDefault.items.empty()) return;
  g_pfnSpawnMarker(type, pos);
}

void CUiCommander::MarkTarget(const Complexid& target) const {
  if (target.kind != Complexid::KIND_ENTITY) return;
  const SEntity* entity = target.GetEntity();
  // Stamps the visual with the current game time; an entity without a visual gets no mark.
  if (entity != nullptr && entity->pVisual != nullptr)
    static_cast<CW3Entity*>(entity->pVisual)->MarkTargeted(W3GameTime());
}

void CUiCommander::FeedbackAt(const Complexid& target, DWORD markerUniqueId) const {
  // A position gets a ground marker, an entity a mark on itself.
  if (OrderIsPosition(target)) {
    ShowMarker(markerUniqueId, target.mpPos);
  } else {
    MarkTarget(target);
  }
}

// ---- builders ---------------------------------------------------------------------

int CUiCommander::OrderMove(const Complexid& target, bool attackMove) {
  // This is the pattern of most builders: no units means no message, the unit's voice answers only
  // when the message was sent, and the visual feedback is given either way.
  if (!HasUnits()) return 0;
  SNetMsgMove message;
  message.target = target;
  message.dwFlags = OrderFlags(attackMove);
  // The formation comes from the console and is cut to a whole number; without the variable it is
  // 0.
  message.iFormation = static_cast<LONG>(ui::ConsoleNumber("ui_Formation"));
  const int sent = Send(message);
  if (sent != 0) g_SoundEventHandler.OnUnitMoveOrder(GetCurrent().Resolve());
  FeedbackAt(target, attackMove ? kUiAttackMarkerUniqueId : kUiSiteMarkerUniqueId);
  return sent;
}

int CUiCommander::OrderStop() {
  if (!HasUnits()) return 0;
  // A stop carries no flags, so neither the queue nor the default state reaches it.
  return Send(SNetMsgStop{});
}

int CUiCommander::OrderAttack(const Complexid& target) {
  if (!HasUnits()) return 0;
  SNetMsgAttack message;
  message.target = target;
  message.dwFlags = OrderFlags(false);
  const int sent = Send(message);
  if (sent != 0) g_SoundEventHandler.OnUnitAttackOrder(GetCurrent().Resolve());
  FeedbackAt(target, kUiAttackMarkerUniqueId);
  return sent;
}

int CUiCommander::OrderAttackWithWeapon(const Complexid& target, DWORD weaponTypeId) {
  if (!HasUnits()) return 0;
  SNetMsgAttack message;
  message.target = target;
  message.dwWeapon = weaponTypeId;
  message.dwFlags = OrderFlags(false);
  const int sent = Send(message);
  if (sent != 0) g_SoundEventHandler.OnUnitAttackOrder(GetCurrent().Resolve());
  // Unlike the plain attack, an entity target gets no mark here.
  if (OrderIsPosition(target)) ShowMarker(kUiAttackMarkerUniqueId, target.mpPos);
  return sent;
}

int CUiCommander::OrderRepair(const Complexid& target) {
  // Only an entity can be repaired; a bare position or a target that is already gone ends here.
  if (!HasUnits() || target.kind != Complexid::KIND_ENTITY) return 0;
  const SEntity* building = target.GetEntity();
  if (building == nullptr) return 0;
  SNetMsgBuild message;
  // A repair is sent as a build order with the building's own type and the building itself as the
  // site.
  message.wType = building->wTypeIndex;
  message.site = target;
  message.dwFlags = OrderFlags(false);
  message.iParam = 0;
  const int sent = Send(message);
  ShowMarker(kUiSiteMarkerUniqueId, building->mpPos);
  MarkTarget(target);
  return sent;
}

int CUiCommander::OrderBuildAt(const Complexid& target, const SEntityType* type, LONG parameter) {
  if (!HasUnits() || !OrderIsPosition(target) || type == nullptr) return 0;
  SNetMsgBuild message;
  message.wType = OrderTypeIndex(type);
  message.site = target;
  MapPos placed;
  // While a placement is active, its position replaces the clicked one as the site, so the
  // building goes where the placement shows it.
  if (m_pPlacement != nullptr && m_pPlacement->GetPlacementPos(&placed)) message.site.AssignMapPos(placed);
  message.dwFlags = OrderFlags(false);
  message.iParam = parameter;
  const int sent = Send(message);
  if (sent != 0) {
    g_SoundEventHandler.OnBuildPlaced(true);
    // Two sounds answer: the placing of the building and the voice of the unit that sets off.
    g_SoundEventHandler.OnUnitMoveOrder(GetCurrent().Resolve());
  }
  ShowMarker(kUiSiteMarkerUniqueId, target.mpPos);
  return sent;
}

// Sends one message per wall segment and returns the answer of the last one, or 0 when there was
// no segment.
int CUiCommander::OrderBuildWall(const SEntityType* type) {
  if (m_Selection.iCount == 0 || type == nullptr || m_pPlacement == nullptr) return 0;
  CShapePlacement* wall = m_pPlacement->GetWallPlacement();
  if (wall == nullptr || !wall->IsActive()) return 0;
  // The segments are brought up to date before they are read, as the loop sends exactly what the
  // placement holds.
  wall->Recompute();
  int sent = 0;
  for (int i = 0; i < wall->aSegments.iCount; ++i) {
    const CEntityAreaBox& segment = wall->aSegments.pItems[i];
    SNetMsgWall message;
    message.wType = OrderTypeIndex(type);
    message.dwFlags = OrderFlags(false);
    // The segments are built one after another.
    if (i > 0) message.dwFlags |= kNetOrderFlagQueue;
    // A segment without a world gets an empty map id.
    message.pos.eidMap = segment.pWorld != nullptr ? segment.pWorld->eidBaseMap : EntityId();
    message.pos.fp = segment.fpCenter;
    // The cell is derived from the float position, so this must come after that position is set.
    message.pos.CellFromFloatFloor();
    message.afValues[0] = segment.fAngle;
    message.afValues[1] = segment.fLength;
    message.afValues[2] = segment.fSlope;
    sent = Send(message);
    ShowMarker(kUiSiteMarkerUniqueId, message.pos);
  }
  // The placement is emptied after the loop, since the segments are read from it until then.
  wall->Clear();
  return sent;
}

int CUiCommander::OrderBuildTwoSites(const Complexid& firstSite, const SEntityType* firstType,
                                     const Complexid& secondSite, const SEntityType* secondType) {
  if (!HasUnits()) return 0;
  SNetMsgBuildTwoSites message;
  message.firstSite = firstSite;
  message.wFirstType = OrderTypeIndex(firstType);
  message.secondSite = secondSite;
  MapPos placed;
  // Only the second site takes the position of the active placement; the first is sent as it was
  // given.
  if (m_pPlacement != nullptr && m_pPlacement->GetPlacementPos(&placed)) message.secondSite.AssignMapPos(placed);
  message.wSecondType = OrderTypeIndex(secondType);
  return Send(message);
}

int CUiCommander::OrderProduce(const SEntityType* type) {
  if (!HasUnits() || type == nullptr) return 0;
  SNetMsgProduce message;
  // The type is named twice, by its index and by its unique id.
  message.dwTypeIndex = static_cast<DWORD>(type->etiIndex.index);
  message.dwUniqueId = type->etiIndex.dwUniqueId;
  message.dwFlags = OrderFlags(false);
  return Send(message);
}

int CUiCommander::OrderHarvest(const Complexid& target, bool option) {
  if (!HasUnits()) return 0;
  SNetMsgHarvest message;
  // The message holds just an entity id, so for a position the id of the map it lies on is sent
  // instead.
  message.target = OrderIsPosition(target) ? target.mpPos.eidMap : target.eid;
  message.dwFlags = OrderFlags(option);
  const int sent = Send(message);
  if (sent != 0) g_SoundEventHandler.OnUnitMoveOrder(GetCurrent().Resolve());
  FeedbackAt(target, kUiSiteMarkerUniqueId);
  return sent;
}

int CUiCommander::OrderGarrison(const Complexid& target, bool option) {
  if (!HasUnits()) return 0;
  SNetMsgGarrison message;
  message.target = target;
  // The option is passed through unchanged; the default order calls this with false.
  message.dwFlags = OrderFlags(option);
  const int sent = Send(message);
  if (sent != 0) g_SoundEventHandler.OnUnitMoveOrder(GetCurrent().Resolve());
  FeedbackAt(target, kUiSiteMarkerUniqueId);
  return sent;
}

int CUiCommander::OrderUnloadUnits(const SEntityIdGroup& units) {
  if (!HasUnits()) return 0;
  SNetMsgUnGarrison message;
  message.dwFlags = OrderFlags(false);
  // The message lists the units to let out and sets no target. The second bound keeps the loop
  // within the group's fixed array, whatever its count says.
  for (int i = 0; i < units.iCount && i < kEntityIdGroupSize; ++i) message.units.push_back(units.aIds[i]);
  return Send(message);
}

int CUiCommander::OrderUngarrison(const Complexid& position) {
  if (!HasUnits()) return 0;
  SNetMsgUnGarrison message;
  // The counterpart to unloading chosen units: a target is set and the list of units stays empty.
  message.target = position;
  message.dwFlags = OrderFlags(false);
  const int sent = Send(message);
  // The target may be something other than a valid position; then the order still goes out,
  // without a marker.
  if (OrderIsPosition(position) && position.mpPos.IsValid()) ShowMarker(kUiSiteMarkerUniqueId, position.mpPos);
  return sent;
}

int CUiCommander::OrderSetRallyPoint(const Complexid& target) {
  if (!HasUnits()) return 0;
  SNetMsgRally message;
  message.target = target;
  message.dwFlags = OrderFlags(false);
  const int sent = Send(message);
  // Only an entity target is marked; a rally point on the ground gets no marker from here.
  MarkTarget(target);
  return sent;
}

int CUiCommander::OrderSelfKill(BYTE first, BYTE second) {
  // A zero second value cancels the order before anything is sent.
  if (!HasUnits() || second == 0) return 0;
  SNetMsgSelfKill message;
  // The message names one unit, the first selected or else the first of the active list. That list
  // must not be empty here, because front() needs an element.
  message.first = m_Selection.iCount > 0 ? m_Selection.aIds[0] : m_ActiveList.front();
  message.ucAll = first;
  message.ucUnfinished = second;
  return Send(message);
}

int CUiCommander::OrderCancelProduction(BYTE slot) {
  if (!HasUnits()) return 0;
  SNetMsgCancelProduction message;
  // The slot is passed on as given; no check of it is made here.
  message.ucValue = slot;
  return Send(message);
}

int CUiCommander::OrderActivateWeapon(DWORD weaponTypeId) {
  if (!HasUnits()) return 0;
  SNetMsgActivateWeapon message;
  message.dwWeapon = weaponTypeId;
  message.dwFlags = OrderFlags(false);
  return Send(message);
}

int CUiCommander::OrderAutoCast(DWORD typeId, DWORD state) {
  if (!HasUnits()) return 0;
  // Carries no order flags, so switching it never counts as a queued order.
  SNetMsgAutoCast message;
  message.dwTypeId = typeId;
  message.dwState = state;
  return Send(message);
}

int CUiCommander::OrderAutoRepair(BYTE state) {
  if (!HasUnits()) return 0;
  SNetMsgAutoRepair message;
  message.ucValue = state;
  return Send(message);
}

int CUiCommander::OrderHoldPosition() {
  if (!HasUnits()) return 0;
  return Send(SNetMsgHoldPosition{});
}

int CUiCommander::OrderPatrol(const Complexid& target) {
  if (!HasUnits()) return 0;
  SNetMsgPatrol message;
  message.target = target;
  message.dwFlags = OrderFlags(false);
  const int sent = Send(message);
  // A patrol is answered with the attack voice, though its ground marker is the one used for moves
  // and sites.
  if (sent != 0) g_SoundEventHandler.OnUnitAttackOrder(GetCurrent().Resolve());
  FeedbackAt(target, kUiSiteMarkerUniqueId);
  return sent;
}

int CUiCommander::OrderPickUp(const Complexid& target) {
  if (!HasUnits()) return 0;
  SNetMsgPickUp message;
  message.dwFlags = OrderFlags(false);
  message.target = target;
  const int sent = Send(message);
  // The item is marked, with no voice and no ground marker.
  MarkTarget(target);
  return sent;
}

// A signal needs no selected units. It travels as an encoded record over the chat path, which is
// how it reaches the allies alone.
int CUiCommander::SendSignal(BYTE signal, const Complexid& target) {
  SNetMsgSignal message;
  message.ucSignal = signal;
  message.target = target;
  message.dwFlags = OrderFlags(false);
  const std::vector<BYTE> record = NetEncode(message);
  return CNet::GetPeer()->SendChatMessage(OrderLocalPlayer(), kSignalRecipient, record.data(),
                                          static_cast<DWORD>(record.size()))
             ? 1
             : 0;
}

// ---- the default order ---------------------------------------------------------------

bool CUiCommander::CanAnyMove() const {
  // One unit that can move and accepts orders is enough for the whole group.
  for (const SEntity* entity : OrderUnitsLive())
    if (OrderHas(entity, ED_MOVE) && !ACommand::RefusesOrders(entity)) return true;
  return false;
}

bool CUiCommander::CanAnyAttack() const {
  // Likewise, a single unit able to attack now is enough.
  for (const SEntity* entity : OrderUnitsLive())
    if (CAAttack::CanAttackNow(entity)) return true;
  return false;
}

// Picks the order for a click; the first rule that matches wins, so the order of the tests
// decides. The target is changed in one case, where a resource the unit cannot harvest becomes a
// position to move to.
int CUiCommander::ChooseDefaultOrder(SEntity* unit, Complexid& target, const MapPos& pos) {
  if (unit == nullptr) return UI_ORDER_NONE;
  SEntity* t = target.kind == Complexid::KIND_ENTITY ? target.GetEntity() : nullptr;
  const BYTE view = ui::ViewPlayer();
  // With no target entity the relation counts as allied, so bare ground passes the tests meant for
  // friendly targets.
  const BYTE relation = t != nullptr ? CPlayer::GetRelation(view, t->Owner) : kOrderAllied;
  const bool resource = t != nullptr && g_pCAOnGather != nullptr && OrderHas(t, ED_ONGATHER);
  const bool alliedOrNone = t == nullptr || relation == kOrderAllied;
  const bool neutralOrNone = t == nullptr || relation == kOrderNeutral;
  const bool mobile = OrderHas(t, ED_MOVE);
  const bool oneClick = ui::ConsoleNumber("ui_OneClickGarrison") != 0.0f;
  const bool canEnter = OrderHas(unit, ED_GARRISON);

  // A friendly host that refers to another entity is entered before any other rule is tried, even
  // before the check of the unit's owner.
  if (canEnter && t != nullptr && IsHostWithField(t) && ReferencedEntity(t) != nullptr && alliedOrNone)
    return UI_ORDER_GARRISON;
  if (ui::UiRelationTo(unit->Owner) == 0) return UI_ORDER_NONE;
  // Both sides must fit: the unit can carry items and the target is one.
  if ((unit->dwFlags2 & kEntityFlagCarriesItems) != 0 && t != nullptr && (t->dwFlags2 & kEntityFlagItem) != 0)
    return UI_ORDER_PICKUP;
  // The whole group is asked, so a leading unit that cannot fight does not stop the attack.
  if (t != nullptr && relation == kOrderHostile && CanAnyAttack()) return UI_ORDER_ATTACK;

  // A host that cannot move, such as a building holding units, answers clicks with a rally point.
  const bool immobileHost = OrderHas(unit, ED_ONGARRISON) && g_pCAOnGarrison != nullptr &&
                            !g_pCAOnGarrison->HasFlag(unit, kHostFlagMobile) && !OrderHas(unit, ED_MOVE);
  if (immobileHost) {
    // Resources, bare ground, allied targets and immobile neutral ones set the rally point. Other
    // targets, such as a neutral unit that moves, go on to the rules below.
    if (resource || alliedOrNone || (neutralOrNone && !mobile)) return UI_ORDER_RALLY;
  } else if (resource) {
    const LONG kind = g_pCAOnGather->GetResourceKind(t);
    if (kind == kResourceGathered) return UI_ORDER_HARVEST;
    if (kind == kResourceInside) return UI_ORDER_HARVEST_INSIDE;
    if (kind == kResourceCarried) {
      if (g_pCAHarvest != nullptr && g_pCAHarvest->CanHarvestKind(unit, kResourceCarried))
        return UI_ORDER_HARVEST_CARRY;
      MapPos at = pos;
      // The clicked position is preferred; the target's own is used when that one is not valid.
      if (!at.IsValid()) target.GetMapPos(&at);
      target.AssignMapPos(at);
      return UI_ORDER_MOVE;
    }
  }

  // The host must be finished and belong to the viewing player, to an ally or to the passive
  // neutral owner.
  const bool garrisonTarget = canEnter && t != nullptr && IsHostWithField(t) && OrderIsBuilt(t) &&
                              (t->Owner == view || alliedOrNone || t->Owner == kPassiveNeutral);
  bool repairTarget = false;
  if (OrderHas(unit, ED_BUILD) && t != nullptr && OrderHas(t, ED_ONBUILD)) {
    // A hostile building passes only if it is not invulnerable and is either a shelter or refers
    // to another entity.
    const bool reachable =
        relation != kOrderHostile ||
        (!AOnDamage::IsInvulnerable(t) &&
         ((g_pCAOnShelter != nullptr && g_pCAOnShelter->IsShelter(t)) || ReferencedEntity(t) != nullptr));
    const bool complete = g_pCAOnBuild == nullptr || g_pCAOnBuild->IsComplete(t);
    // Unfinished buildings qualify at any health, finished ones only when damaged: 300 of 500
    // points is a repair, 500 of 500 is not.
    repairTarget = reachable && (!complete || t->fHp < t->fMaxHp);
  }
  // A damaged host fits both orders. The console variable decides: non-zero enters, otherwise it
  // is repaired.
  if (repairTarget && oneClick && garrisonTarget) return UI_ORDER_GARRISON;
  if (repairTarget) return UI_ORDER_REPAIR;
  if (garrisonTarget) return UI_ORDER_GARRISON;
  // The reverse case: the selected unit is the host and the clicked one, of the same player, can
  // enter it.
  if (t != nullptr && OrderHas(t, ED_GARRISON) && IsHostWithField(unit) && unit->Owner == view && t->Owner == view)
    return UI_ORDER_GARRISON;
  // Whatever is left becomes a move if any unit can make one.
  return CanAnyMove() ? UI_ORDER_MOVE : UI_ORDER_NONE;
}

// Returns 0 when there is no unit to command, -1 when no order fits the click, and otherwise the
// builder's own 1 or 0.
int CUiCommander::IssueDefaultOrder(const Complexid& target, const MapPos& pos) {
  if (!HasUnits()) return 0;
  SEntity* unit = nullptr;
  if (m_iActiveSuperGroup != -1) {
    for (const EntityId& id : m_ActiveList) {
      // The first id that still resolves speaks for the group, so a dead leader does not block the
      // click.
      if ((unit = id.Resolve()) != nullptr) break;
    }
  } else {
    unit = GetCurrent().Resolve();
  }
  if (unit == nullptr || ui::UiRelationTo(unit->Owner) == 0) return 0;
  // The choice may rewrite the target, so it works on a copy that the builder then receives.
  Complexid chosen = target;
  // While this is set, the builders' flags mark the order as a default one. It must be cleared
  // after the switch, or later explicit orders would carry the mark too.
  m_bDefaultOrder = 1;
  const int code = ChooseDefaultOrder(unit, chosen, pos);
  int result = -1;
  switch (code) {
    case UI_ORDER_PICKUP: result = OrderPickUp(chosen); break;
    case UI_ORDER_ATTACK: result = OrderAttack(chosen); break;
    case UI_ORDER_MOVE: result = OrderMove(chosen, ui::ConsoleNumber("ui_RightClickAttackMove") != 0.0f); break;
    case UI_ORDER_REPAIR: result = OrderRepair(chosen); break;
    case UI_ORDER_PATROL: result = OrderPatrol(chosen); break;
    case UI_ORDER_GARRISON: result = OrderGarrison(chosen, false); break;
    case UI_ORDER_RALLY: result = OrderSetRallyPoint(chosen); break;
    // The three harvest codes lead to the same message; the kind of resource is not sent.
    case UI_ORDER_HARVEST:
    case UI_ORDER_HARVEST_CARRY:
    case UI_ORDER_HARVEST_INSIDE: result = OrderHarvest(chosen, false); break;
    default: break;
  }
  m_bDefaultOrder = 0;
  return result;
}
