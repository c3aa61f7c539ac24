// The map commands: a click on the map, a minimap or a panel entity turns
// into the order that the command card left waiting (an aimed spell, a
// building being placed, a command slot, or the default order).
#include <cmath>
#include <cstring>

#include "files/Console.h"
#include "game/interface/ClientMessagesWindow.h"
#include "game/interface/GameUi.h"
#include "game/interface/GameUiCommandCard.h"
#include "game/interface/UiCommander.h"
#include "game/interface/UiGlobals.h"
#include "game/interface/UiSend.h"
#include "game/panels/IconButton.h"
#include "game/players/Player.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerResources.h"
#include "gui/controls/GuiButton.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/OnDamage.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/garrison/OnShelter.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

namespace {

// The spells that act only on entities of the acting player's type 53.
constexpr DWORD kMapCmdTypedSpells[] = {6610475, 6610471};
constexpr int kMapCmdRequiredType = 53;
// The weapon flag of a weapon aimed at the ground.
constexpr DWORD kMapCmdGroundTarget = 0x40;
// The type class of units.
constexpr BYTE kMapCmdUnitClass = 1;
// The relation code of allies.
constexpr BYTE kMapCmdAlly = 0;

// While this is null, GameUiSeesFogCell reads the map grid itself; a function set through
// SetGameUiFogLookup replaces that test completely.
PFN_GameUiSeesFogCell g_pfnMapCmdFogLookup = nullptr;

// A lookup result of 0 or less counts as not found, so an unknown variable is skipped silently, as
// is a call without a console.
void MapCmdSetConsoleValue(const char* name, const char* value) {
  if (g_pConsole == nullptr) return;
  const int index = g_pConsole->FindVariable(name);
  if (index > 0) g_pConsole->SetVariableText(index, value);
}

SEntity* MapCmdCurrentUnit() {
  const EntityId current = g_UiCommander.GetCurrent();
  return current.IsValid() ? current.Resolve() : nullptr;
}

bool MapCmdIsShelter(const SEntity* entity) { return g_pCAOnShelter != nullptr && g_pCAOnShelter->IsShelter(entity); }

// One visibility cell covers two position units a side, so position (7, 10) reads cell (3, 5). The
// cell counts as seen while its lit count is above zero.
bool MapCmdSeesFogCellOfGrid(BYTE player, const MapPos& pos) {
  CMapGrid* grid = pos.GetMapGrid();
  const CPlayerVisibilityLayer* layer = grid != nullptr ? grid->GetPlayerView(player) : nullptr;
  // Without a grid or a view layer for the player there is no fog to consult, so the place counts
  // as seen and the click is not refused.
  if (layer == nullptr) return true;
  const LONG x = pos.sp.x / 2;
  const LONG y = pos.sp.y / 2;
  if (x < 0 || y < 0) return false;
  const SVisibilityCell* cell = layer->GetCell(static_cast<DWORD>(x), static_cast<DWORD>(y));
  return cell != nullptr && cell->ucLitCount > 0;
}

}  // namespace

bool GameUiSeesFogCell(BYTE player, const MapPos& pos) {
  return g_pfnMapCmdFogLookup != nullptr ? g_pfnMapCmdFogLookup(player, pos) : MapCmdSeesFogCellOfGrid(player, pos);
}

void SetGameUiFogLookup(PFN_GameUiSeesFogCell lookup) { g_pfnMapCmdFogLookup = lookup; }

// The queue flag on g_UiCommander holds for this one click: it is set before either handler runs
// and cleared at the end, also when the click lay outside the playable area and gave no order.
// Both handlers may therefore return early at any point without clearing it themselves.
void GameUI::HandleMapCommand(SEntity* entity, const MapPos& pos) {
  const bool multiple = ui::ConsoleNumber("ui_MultipleCommand") != 0.0f;
  g_UiCommander.m_bQueue = multiple ? 1 : 0;
  if (multiple) ++m_nTargetOrders;
  Complexid target;
  if (entity != nullptr) {
    target.AssignEntity(entity);
  } else {
    target.AssignMapPos(pos);
  }
  MapPos where;
  // A target that yields no map position does not count as outside; it goes on to the handlers,
  // which decide what to do with it.
  const bool outside = target.GetMapPos(&where) && !where.IsInPlayableArea(0);
  if (!outside) {
    MapPos at = pos;
    // A click on an entity in a panel can arrive without a valid position; the entity's own
    // position then stands in for it, since the handlers need a place for fog, ground targets and
    // moves.
    if (entity != nullptr && !at.IsValid()) at = entity->mpPos;
    const int pressed = m_Hud.iPressedSpec;
    // A pressed special button takes precedence over a pressed command slot. An index outside the
    // button range means none is pressed, and the slot handler decides.
    if (pressed >= 0 && pressed < SGameUiHud::kSpecButtons) {
      HandleSpecMapCommand(entity, at, target, multiple);
    } else {
      HandleSlotMapCommand(entity, at, target, multiple);
    }
  }
  g_UiCommander.m_bQueue = 0;
}

void GameUI::HandleSpecMapCommand(SEntity* entity, const MapPos& pos, const Complexid& clicked, bool multiple) {
  Complexid target = clicked;
  const int index = m_Hud.iPressedSpec;
  // The code packs two values: the remainder by 8 is the kind and the quotient is the weapon's id.
  // A code of 803, for example, is kind 3 with id 100.
  const DWORD code = m_aSpecContent[index].dwCode;
  SEntity* unit = MapCmdCurrentUnit();
  if (code % 8 == kSpecKindAimed) {
    CWeapon* weapon = unit != nullptr ? CAAttack::FindWeapon(unit, code / 8) : nullptr;
    const WeaponShell* shell = weapon != nullptr ? weapon->m_pShell : nullptr;
    if (shell == nullptr) return;
    const BYTE acting = ui::ViewPlayer();
    // The fog test applies only while gfx_Fogshader is not zero. A refused click returns before
    // any order and does not go back to the first page.
    if (ui::ConsoleNumber("gfx_Fogshader") != 0.0f && !GameUiSeesFogCell(acting, pos)) {
      ShowStatusText(122);
      return;
    }
    const DWORD id = static_cast<DWORD>(CAAttack::GetWeaponTypeId(unit, static_cast<BYTE>(m_aSpecContent[index].iWeaponSlot)));
    for (DWORD typed : kMapCmdTypedSpells) {
      // Either id may mark the weapon as restricted: the one found through the weapon slot or the
      // one in its shell. Both must differ from an entry for that entry to be skipped.
      if (id != typed && shell->dwUniqueId != typed) continue;
      const SEntityType* required = GetPlayerEntityType(kMapCmdRequiredType, acting);
      // The clicked entity is compared by unique id with the acting player's version of the
      // required type. A click on bare ground has no entity and so fails here.
      const bool fits = entity != nullptr && entity->pType != nullptr && required != nullptr &&
                        entity->pType->etiIndex.dwUniqueId == required->etiIndex.dwUniqueId;
      if (!fits) {
        ShowStatusText(133, required != nullptr ? required->szName.GetText() : "");
        return;
      }
    }
    // A ground weapon takes the place even when an entity was clicked. This has to follow the
    // check above, which judges the entity and not the target.
    if ((weapon->m_dwFlags & kMapCmdGroundTarget) != 0) target.AssignMapPos(pos);
    g_UiCommander.OrderAttackWithWeapon(target, shell->Client.dwCastTogetherWith != 0 ? shell->Client.dwCastTogetherWith
                                                                                      : code / 8);
    CGuiButton* button = m_Hud.apSpecButtons[index];
    if (CIconButton* icon = dynamic_cast<CIconButton*>(button)) {
      // The button shows at once the mana that will be left after the cast: 120 mana and a cost of
      // 50 show 70. The unit cannot be null here, because a shell was found through it.
      icon->SetNumber(static_cast<INT>(std::lround(unit->fMana - shell->fMana)));
    }
    // With multiple commands on, the page stays open for the next cast until the button itself is
    // disabled.
    if (!multiple || (button != nullptr && button->IsDisabled())) ReturnToFirstPage();
    return;
  }
  if (code % 8 != kSpecKindBuild) return;
  IUiCommandView* view = CommandView();
  if (view == nullptr) return;
  const SEntityType* placing = view->GetPlacementType();
  BYTE lacking = 0;
  // The cost is tested against the record of the unit's owner, not of the acting player. On
  // refusal, lacking tells the callers which resource to report.
  const auto pay = [&](const SEntityType* type) {
    SPlayerRecord* record = unit != nullptr && unit->Owner < kPlayerSlotCount ? &g_aPlayerRecords[unit->Owner] : nullptr;
    return record != nullptr && CPlayerResources::CanAffordEntityType(*record, type, &lacking);
  };
  target.AssignMapPos(pos);
  // A wall needs no site from this click: the order passes just the type, and neither the
  // placement nor the cost is tested here.
  if (view->HasWallBuilder()) {
    g_UiCommander.OrderBuildWall(placing);
    MapCmdSetConsoleValue("ui_BuildCommand", "0");
    ReturnToFirstPage();
    return;
  }
  // A paired building takes two clicks. The first valid one is stored in the view and gives no
  // order; the second finds that stored site, tests the cost of the paired type and sends both
  // sites in one order.
  if (const SEntityType* paired = view->GetPairedType()) {
    if (!view->IsPlacementValid()) {
      ShowStatusText(134);
      CommandSounds().PlayPlacementFailed();
      return;
    }
    const Complexid first = view->GetPairedSite();
    if (first.kind == Complexid::KIND_NONE) {
      // The first site of the pair waits for the second.
      view->SetPairedSite(target);
      return;
    }
    if (unit == nullptr) return;
    if (!pay(paired)) {
      ReportLackingResource(lacking);
      return;
    }
    // Without a placement type of its own, the second site gets the paired type too.
    g_UiCommander.OrderBuildTwoSites(first, paired, target, placing != nullptr ? placing : paired);
    MapCmdSetConsoleValue("ui_BuildCommand", "0");
    ReturnToFirstPage();
    if (m_Hud.pMapViewCalls != nullptr) m_Hud.pMapViewCalls->ClearPlacement();
    return;
  }
  if (!view->IsPlacementValid()) {
    ShowStatusText(134);
    CommandSounds().PlayPlacementFailed();
    return;
  }
  if (unit == nullptr) return;
  if (!pay(placing)) {
    if (lacking < 4) {
      // Indexed by the lacking resource; 0 means that there is no text for it. A lack of resource
      // 2 thus shows nothing, but its sound still plays below.
      constexpr int kTexts[4] = {110, 111, 0, 112};
      if (kTexts[lacking] != 0) ShowStatusText(kTexts[lacking]);
    }
    // A lack of resources ends a series of placements, while a single placement stays on its page.
    if (multiple) ReturnToFirstPage();
    CommandSounds().PlayResourceLacking(lacking);
    return;
  }
  g_UiCommander.OrderBuildAt(target, placing, view->GetPlacementModelIndex());
  MapCmdSetConsoleValue("ui_BuildCommand", "0");
  if (!multiple) ReturnToFirstPage();
}

void GameUI::HandleSlotMapCommand(SEntity* entity, const MapPos& pos, Complexid target, bool multiple) {
  // Slot 0 and negative values both mean that no command waits, which leads to the default order.
  const int slot = m_Hud.iPressedCommand > 0 ? m_Hud.iPressedCommand : kSlotNone;
  // Keeps the target mode on while multiple commands are given. Cases that must end it regardless
  // call CancelTargetMode directly.
  const auto end = [&] {
    if (!multiple) CancelTargetMode();
  };
  Complexid at;
  at.AssignMapPos(pos);
  switch (slot) {
    case kSlotNone: {
      if (g_UiCommander.GetSelection().iCount == 0 && g_UiCommander.GetActiveList().empty()) return;
      // An undamaged shelter is replaced by the ground under the click, so the default order gets
      // a place. A damaged one, say 80 of 100 hit points, stays the target as an entity.
      if (entity != nullptr && MapCmdIsShelter(entity) && !(entity->fHp < entity->fMaxHp)) target = at;
      g_UiCommander.IssueDefaultOrder(target, pos);
      end();
      return;
    }
    case kSlotAttack: {
      SEntity* unit = MapCmdCurrentUnit();
      CWeapon* weapon = unit != nullptr ? CAAttack::GetPrimaryWeapon(unit) : nullptr;
      // The reach checks below give feedback for a single unit. With several units, or with an
      // active list, the order goes out without them.
      const bool alone = g_UiCommander.GetSelection().iCount == 1 && g_UiCommander.GetActiveList().empty();
      if (unit != nullptr && unit->pType != nullptr && unit->pType->cType == kMapCmdUnitClass && weapon != nullptr &&
          alone) {
        // Both refusals, 136 beyond the turning reach and 135 for a target the weapon cannot
        // reach, leave the target mode on so that the player can click again.
        if (CAAttack::GetDistanceToTarget(unit, target) > weapon->GetTurningReach()) {
          ShowStatusText(136);
          return;
        }
        if (weapon->CanReach(target)) {
          g_UiCommander.OrderAttack(target);
          end();
          return;
        }
        ShowStatusText(135);
        return;
      }
      if (entity != nullptr) {
        // A shelter that the weapon cannot target turns the attack into a move to the place, the
        // same order that an attack click on bare ground gives further down.
        if (MapCmdIsShelter(entity) && !CAAttack::CanTarget(unit, target, weapon)) {
          g_UiCommander.OrderMove(at, true);
          end();
          return;
        }
        if (g_pCAOnGarrison != nullptr && g_pCAOnGarrison->GetReferencedEntity(entity) != nullptr &&
            AOnDamage::IsImmune(entity)) {
          g_UiCommander.OrderGarrison(target, true);
          end();
          return;
        }
        g_UiCommander.OrderAttack(target);
        end();
        return;
      }
      g_UiCommander.OrderMove(at, true);
      end();
      return;
    }
    case kSlotMove:
      g_UiCommander.OrderMove(target, false);
      end();
      return;
    case kSlotRepair:
      g_UiCommander.OrderRepair(target);
      end();
      return;
    case kSlotPatrol:
      g_UiCommander.OrderPatrol(target);
      end();
      return;
    case kSlotGarrison: {
      if (entity == nullptr) {
        CancelTargetMode();
        return;
      }
      const BYTE acting = ui::ViewPlayer();
      // An ally's entity is refused without a message and the target mode stays. The owner is
      // compared first so that the player's own entities pass whatever relation the lookup gives.
      if (entity->Owner != acting && CPlayer::GetRelation(acting, entity->Owner) == kMapCmdAlly) return;
      // Garrison orders from this slot go out unqueued, even with multiple commands on.
      g_UiCommander.m_bQueue = 0;
      g_UiCommander.OrderGarrison(target, false);
      SEntity* host = MapCmdCurrentUnit();
      // The target mode stays only for multiple commands and while the current unit reports more
      // than one free place: with 3 it stays, with 1 it ends.
      if (!multiple || g_pCAOnGarrison == nullptr || g_pCAOnGarrison->GetFreePlaces(host) <= 1) CancelTargetMode();
      return;
    }
    case kSlotRally:
      g_UiCommander.OrderSetRallyPoint(target);
      CancelTargetMode();
      return;
    case kSlotHarvest:
      g_UiCommander.OrderHarvest(target, false);
      end();
      return;
    case kSlotGarrisonTo:
      if (entity != nullptr) g_UiCommander.OrderGarrison(target, false);
      CancelTargetMode();
      return;
    case kSlotAttackGround: {
      SEntity* unit = MapCmdCurrentUnit();
      CWeapon* weapon = unit != nullptr ? CAAttack::GetPrimaryWeapon(unit) : nullptr;
      // Without a weapon that carries the ground flag nothing is ordered and the target mode
      // stays. The order itself gets the place, even when an entity was clicked.
      if (weapon == nullptr || (weapon->m_dwFlags & kMapCmdGroundTarget) == 0) return;
      g_UiCommander.OrderAttack(at);
      end();
      return;
    }
    case kSlotDropTo:
      g_UiCommander.OrderUngarrison(target);
      CancelTargetMode();
      return;
    case kSlotPutSignal:
      g_UiCommander.SendSignal(0, target);
      end();
      return;
    default: return;
  }
}
