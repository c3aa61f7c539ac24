// The command card of the selection: which of the 13 command buttons show
// for the selected units, what the twelve "Spec" buttons hold on each of
// their two pages, and what a click on a button does (an order at once, or
// a targeting mode that the next map command completes).
#include "game/interface/GameUiCommandCard.h"

#include <cstring>
#include <string>

#include "engine/texture/W3Texture.h"
#include "files/Console.h"
#include "game/interface/ClientMessagesWindow.h"
#include "game/interface/CommandTooltips.h"
#include "game/interface/GameUi.h"
#include "game/interface/MapView.h"
#include "game/interface/UiCommander.h"
#include "game/interface/UiGlobals.h"
#include "game/interface/UiSend.h"
#include "game/panels/InfoPanel.h"
#include "game/panels/UnitPortrait.h"
#include "game/session/GameControl.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gamedata/entities/WeaponShell.h"
#include "gamedata/tables/GameData.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerResources.h"
#include "gui/Gui.h"
#include "gui/GuiTextureCache.h"
#include "gui/controls/GuiButton.h"
#include "ui/UiTextTable.h"
#include "sound/events/SoundEventHandler.h"
#include "world/attributes/building/BuildController.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/production/ProduceController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

namespace {

// Ties a command slot to the name of its GUI control, so code can work with slots while the
// buttons are found by name.
struct SCardButtonName {
  int slot;
  const char* name;
};
// The loops that show, hide or release the command buttons walk this table, and GetCommandButton
// takes its names from it. A slot without an entry here, such as kSlotPutSignal, has no button to
// show or press.
constexpr SCardButtonName kCardButtonNames[] = {
    {kSlotAttack, "Attack"},   {kSlotAttackGround, "ATG"},   {kSlotGarrison, "Garrison"}, {kSlotRally, "Rally"},
    {kSlotDropTo, "DropTo"},   {kSlotUnGarrison, "UnGarrison"}, {kSlotHoldPos, "HoldPos"}, {kSlotStop, "Stop"},
    {kSlotCancel, "Cancel"},   {kSlotRepair, "REP"},         {kSlotPatrol, "PAT"},        {kSlotBackToWork, "B2W"},
    {kSlotGarrisonTo, "GAR"},
};
// The "Spec" button of the page switch.
constexpr int kCardPageButton = SGameUiHud::kSpecButtons - 1;
// Item positions: 0-10 the first page, 12-22 the second; 11 and 23 never.
constexpr LONG kCardPageSize = 12;
// An exclusive bound: the place step of FillCommandCard refuses positions from 23 up, so 22 is the
// last usable one.
constexpr LONG kCardLastPosition = 23;
// The type flag of a wall piece and the select shell's flag that starts
// the attack targeting at once.
constexpr DWORD kCardTypeWall = 0x80000;
constexpr DWORD kCardSelectAttacksAtOnce = 0x1;
// The weapon shell's flag of a weapon the card does not offer and the
// weapon's mode bit of one used at once.
constexpr DWORD kCardWeaponNotOffered = 0x100;
constexpr BYTE kCardWeaponInstant = 0x20;
// The host flag that keeps a host from taking a rally point.
constexpr DWORD kCardHostFlag4 = 0x4;
// The movement layer of air units.
constexpr BYTE kCardAirLayer = 1;
// The UI texts of the lacking resources (none for resource 2).
constexpr int kCardLackingText[4] = {110, 111, 0, 112};

std::string CardText(int number) {
  // The result is copied into a std::string because the local CXxxString ends with this function.
  // A text without characters comes back as "" and never as null, which std::string could not
  // take.
  CXxxString text;
  CUiTextTable::Get(text, number);
  return text.GetText() != nullptr ? text.GetText() : "";
}

void CardShow(CGuiObject* object, bool visible) {
  // Takes null, since a HUD may lack a control, and calls SetVisible only on a real change.
  // Refilling the card therefore leaves a button that stays shown untouched.
  if (object != nullptr && object->IsVisible() != visible) object->SetVisible(visible);
}

bool CardHasCaption(const CGuiButton* button) {
  // A button counts as filled with either a text or an icon. FillCommandCard empties the captions
  // first, so this tells a button filled since then from an empty one.
  const char* text = button->GetText().GetText();
  return (text != nullptr && text[0] != 0) || button->GetIcon() != nullptr;
}

// The caption is drawn as the picture of that name when the data has one
// (the preload's, else the GUI's texture cache's), else as text.
void CardSetCaption(CGuiButton* button, const char* text, CW3Texture* icon) {
  // A picture handed in by the caller wins. The cache is asked only when there is none, the text
  // is not empty and the GUI exists; a failed load leaves the icon null and the text is shown.
  if (icon == nullptr && text != nullptr && text[0] != 0 && g_pGui != nullptr) {
    CW3Texture* named = nullptr;
    // The cache keeps the picture; its extra reference goes back at once.
    if (!XxxFailed(GuiLoadTexture(&named, text, 0, 6)) && named != nullptr) {
      icon = named;
      named->Release();
    }
  }
  // Both properties are written on every call, so an empty text with a null icon wipes what the
  // button held before. FillCommandCard clears the card this way.
  button->SetPropertyByName("Text", text != nullptr ? text : "");
  button->SetPropertyByName("Icon", icon);
}

void CardSetToggle(CGuiButton* button, bool toggle) {
  // The property is written only when it differs from the button's present state.
  if (button->IsToggleButton() != toggle) button->SetPropertyByName("ToggleButton", toggle);
}

// Null stands for both an invalid id and one that no longer resolves, so callers need a single
// null test before they use the unit.
SEntity* CardLiveEntity(const EntityId& id) { return id.IsValid() ? id.Resolve() : nullptr; }

// The icon text of a command button record (the name of its picture).
const char* CardIconText(const SEntityCommandButton& button) {
  // Image index 0 means no picture. Null is returned for that and for an empty path, and
  // FillCommandCard then leaves the item off the card.
  if (button.iImageIndexNormal == 0) return nullptr;
  const char* path = g_GameData.GetTexturePath(button.iImageIndexNormal);
  return path != nullptr && path[0] != 0 ? path : nullptr;
}

// The selection flags of the card.
struct SCardFlags {
  // The flags start false and are joined with "or" over the selected units, so one unit is enough
  // to set them. allAnchored works the other way: it starts true and one unit can clear it.
  bool canAttack = false;
  bool armed = false;
  bool mobile = false;
  bool takesOccupants = false;
  bool holdsOccupants = false;
  bool somethingToCancel = false;
  bool gatherer = false;
  bool canEnter = false;
  bool hostFlag4 = false;
  bool trainsMovers = false;
  bool allAnchored = true;

  // Called once per unit on the same object and only adds to what earlier units left there; a
  // fresh SCardFlags is needed for each fill.
  void Examine(const SEntity* unit) {
    canAttack = canAttack || CAAttack::CanAttackNow(unit);
    armed = armed || CAAttack::GetShellWeaponCount(unit) > 0;
    mobile = mobile || unit->apData[ED_MOVE] != nullptr;
    // Without the build controller a unit counts as finished, so it neither loses its garrison
    // button nor gains a cancel button for that reason.
    const bool built = g_pCAOnBuild == nullptr || g_pCAOnBuild->IsBuilt(unit);
    if (g_pCAOnGarrison != nullptr) {
      // A host takes occupants only when it is built, has room left and does not carry the host
      // flag; an unfinished or full one does not set this.
      takesOccupants = takesOccupants || (built && g_pCAOnGarrison->GetFreeRoom(unit) > 0.0f &&
                                           !g_pCAOnGarrison->HasFlag(unit, kCardHostFlag4));
      holdsOccupants = holdsOccupants || g_pCAOnGarrison->GetOccupantCount(unit) > 0;
      hostFlag4 = hostFlag4 || g_pCAOnGarrison->HasFlag(unit, kCardHostFlag4);
    }
    const bool queued = g_pCAProduce != nullptr && g_pCAProduce->GetQueuedCount(unit) > 0;
    // There is something to cancel when the unit has queued production or is itself still under
    // construction.
    somethingToCancel = somethingToCancel || queued || !built;
    gatherer = gatherer || unit->apData[ED_HARVEST] != nullptr;
    // Reads mobile, which is updated further up, so this line has to stay below that one.
    canEnter = canEnter || (unit->ucLayer != kCardAirLayer && unit->apData[ED_GARRISON] != nullptr && mobile);
    trainsMovers = trainsMovers || (g_pCAProduce != nullptr && g_pCAProduce->ProducesMobileUnits(unit));
    // One unit that is not anchored clears this for the whole selection, and so does a missing
    // move controller.
    allAnchored = allAnchored && g_pCAMove != nullptr && g_pCAMove->IsAnchored(unit);
  }
};

bool CardSuperGroupActive() {
  // An active index alone is not enough: a super group whose list is empty counts as inactive.
  return g_UiCommander.GetActiveSuperGroup() != -1 && !g_UiCommander.GetActiveList().empty();
}

bool CardIsReplay() { return g_GameControl.GetGameMode() == 2; }

void CardSetBindGroup(const char* name, bool active, bool recurse) {
  // A missing console, a null name or a name that no bind group carries makes the call do nothing,
  // so unit types without a group of their own need no special case.
  if (g_pConsole == nullptr || name == nullptr) return;
  if (CBindGroup* group = g_pConsole->FindBindGroup(name)) g_pConsole->SetBindGroupActive(group, active, recurse);
}

// Null until SetGameUiResurrectionList installs a source; until then GameUiResurrectionList gives
// an empty list.
PFN_GameUiResurrectionList g_pfnCardResurrectionList = nullptr;

// The owner's type of a reference (its unique id decides when it has one).
const SEntityType* CardPlayerType(const SEntityTypeRef& ref, BYTE owner) {
  // A unique id other than 0 is looked up for the index, and the stored index counts only when the
  // id is 0. The index is then resolved for the owner, so the result is that player's own type.
  const int index = ref.dwUniqueId != 0 ? GetEntityTypeIndexByUniqueId(ref.dwUniqueId) : ref.index;
  return GetPlayerEntityType(index, owner);
}

SPlayerRecord* CardRecordOf(const SEntity* unit) {
  // The owner is checked against the slot count before it indexes the record array. OnSpecButton
  // treats a null record like a player who cannot pay.
  return unit != nullptr && unit->Owner < kPlayerSlotCount ? &g_aPlayerRecords[unit->Owner] : nullptr;
}

}  // namespace

const char* GameUiCommandButtonName(int slot) {
  for (const SCardButtonName& entry : kCardButtonNames)
    if (entry.slot == slot) return entry.name;
  // Null tells GetCommandButton that the slot has no button by design.
  return nullptr;
}

void SetGameUiResurrectionList(PFN_GameUiResurrectionList list) { g_pfnCardResurrectionList = list; }
std::vector<SEntityTypeRef> GameUiResurrectionList(BYTE owner) {
  return g_pfnCardResurrectionList != nullptr ? g_pfnCardResurrectionList(owner) : std::vector<SEntityTypeRef>();
}

// ---- the map view's side ---------------------------------------------------------

void CMapViewCommandCalls::BeginPlacement(const SEntityType* type) { m_pView->BeginPlacement(type); }
void CMapViewCommandCalls::BeginWallPlacement(const SEntityType* type) { m_pView->BeginWallPlacement(type, nullptr); }
void CMapViewCommandCalls::BeginPairedPlacement(const SEntityType* type) { m_pView->BeginPairedPlacement(type); }
// Targeting needs the caster's id and the flags of its select shell, both read through the
// weapon's holder. Without a weapon or a holder the spell keeps its default values and targeting
// still begins.
void CMapViewCommandCalls::BeginSpellTargeting(CWeapon* weapon) {
  SMapViewSpell spell;
  if (weapon != nullptr && weapon->m_pHolder != nullptr) {
    spell.caster = weapon->m_pHolder->Id;
    const SEntityType* type = weapon->m_pHolder->pType;
    if (type != nullptr && type->SelectShell) spell.dwCasterUiFlags = type->SelectShell->dwFlags;
  }
  m_pView->BeginSpellTargeting(spell);
}
const SEntityType* CMapViewCommandCalls::GetPlacementType() { return m_pView->m_pPlacementType; }
bool CMapViewCommandCalls::IsPlacementValid() { return m_pView->m_bPlacementValid; }
bool CMapViewCommandCalls::HasWallBuilder() { return m_pView->m_pWallBuilder != nullptr; }
const SEntityType* CMapViewCommandCalls::GetPairedType() { return m_pView->m_pPairedType; }
Complexid CMapViewCommandCalls::GetPairedSite() { return m_pView->m_PairedSite; }
void CMapViewCommandCalls::SetPairedSite(const Complexid& site) { m_pView->m_PairedSite = site; }
LONG CMapViewCommandCalls::GetPlacementModelIndex() { return 0; }

// ---- the interface's side ------------------------------------------------------------

IUiCommandView* GameUI::CommandView() {
  // A command view set from elsewhere takes precedence over the interface's own adapter.
  if (m_pCommandView != nullptr) return m_pCommandView;
  if (m_pOwnCommandView == nullptr) {
    // The adapter is made on first use and then reused. When the HUD's map view is missing or is
    // not a CMapView nothing is made and null is returned, so callers test the result.
    if (CMapView* view = dynamic_cast<CMapView*>(m_Hud.pMapView)) m_pOwnCommandView = std::make_unique<CMapViewCommandCalls>(view);
  }
  return m_pOwnCommandView.get();
}

void IUiCommandSounds::PlayResourceLacking(int resource) { g_SoundEventHandler.OnCannotAfford(resource); }
void IUiCommandSounds::PlayFoodLacking(const SEntity* unit) {
  // The sound handler takes a non-const entity, hence the cast.
  g_SoundEventHandler.OnNoFood(const_cast<SEntity*>(unit));
}
void IUiCommandSounds::PlayPlacementFailed() { g_SoundEventHandler.OnBuildPlaced(false); }

IUiCommandSounds& GameUI::CommandSounds() {
  // The static object is the fallback when no other sounds are set, so callers get a valid
  // reference and need no null test.
  static IUiCommandSounds events;
  return m_pCommandSounds != nullptr ? *m_pCommandSounds : events;
}

CGuiButton* GameUI::GetCommandButton(int slot) const {
  // Buttons are matched by control name and not by array index, so the order of apCommandButtons
  // does not matter. The comparison is case-sensitive, and empty array entries and nameless
  // buttons are passed over.
  const char* name = GameUiCommandButtonName(slot);
  if (name == nullptr) return nullptr;
  for (CGuiButton* button : m_Hud.apCommandButtons) {
    const char* own = button != nullptr ? button->GetName().GetText() : nullptr;
    if (own != nullptr && std::strcmp(own, name) == 0) return button;
  }
  return nullptr;
}

void GameUI::ShowStatusText(int number, const char* argument) {
  std::string text = CardText(number);
  if (argument != nullptr) {
    // Only the first "{0}" is replaced: "Need {0} more" with the argument "5" becomes "Need 5
    // more". A text without the mark is shown unchanged.
    const std::size_t at = text.find("{0}");
    if (at != std::string::npos) text.replace(at, 3, argument);
  }
  if (CClientMessagesWindow* messages = GetClientMessages()) messages->SetStatusText(text.c_str());
}

void GameUI::ReportLackingResource(int resource) {
  // Resources 0, 1 and 3 have a text. Resource 2 has the entry 0 and numbers outside 0-3 have
  // none, so for those only the sound is requested.
  if (resource >= 0 && resource < 4 && kCardLackingText[resource] != 0) ShowStatusText(kCardLackingText[resource]);
  CommandSounds().PlayResourceLacking(resource);
}

void GameUI::ReturnToFirstPage() {
  // The flag is set to the second page on purpose: the page case of OnSpecButton inverts it, so
  // true becomes false there and the card is refilled for the first page.
  m_Hud.bSpecSecondPage = true;
  CGuiButton* page = m_Hud.apSpecButtons[kCardPageButton];
  if (page != nullptr) {
    OnSpecButton(page);
  } else {
    // Without a page button there is nothing to pass to OnSpecButton, so the targeting is
    // cancelled and the flag reset directly. The card is not refilled on this path.
    CancelTargetMode();
    m_Hud.bSpecSecondPage = false;
  }
}

void GameUI::EnterTargetMode() {
  // CancelCommand recognises a pending targeting by this very mode, so a targeting command that
  // did not set it could not be ended with the cancel button.
  if (m_Hud.pMapViewCalls != nullptr) m_Hud.pMapViewCalls->SetMode(MAPVIEW_MODE_BADTARGET);
  if (IUiCommandView* view = CommandView()) view->SetMinimapPickMode(true);
}

void GameUI::UpdateSelectionCommands() {
  // Brings the whole card in line with the current selection: it resets the pressed buttons and
  // the page, then either fills the card for the current unit or, without a live one, leaves just
  // the super group's buttons.
  const EntityId current = g_UiCommander.GetCurrent();
  SEntity* unit = CardLiveEntity(current);
  for (const SCardButtonName& entry : kCardButtonNames) {
    if (CGuiButton* button = GetCommandButton(entry.slot)) button->SetPressed(false);
  }
  // Has to come before FillCommandCard, which reads the flag to decide which items belong on the
  // buttons.
  m_Hud.bSpecSecondPage = false;
  // The portrait shows only while the bottom bar is visible and the second minimap is absent or
  // hidden.
  const bool portrait = m_Hud.pBottomBar != nullptr && m_Hud.pBottomBar->IsVisible() &&
                        (m_Hud.pMinimap2 == nullptr || !m_Hud.pMinimap2->IsVisible());
  CardShow(m_Hud.pUnitPortrait, portrait);
  // The portrait shows the head of the unit's type, or nothing.
  if (auto* view = dynamic_cast<CUnitPortrait*>(m_Hud.pUnitPortrait))
    view->SetModel(unit != nullptr ? UnitPortraitHeadModel(unit->pType) : nullptr, UNITPORTRAIT_ANIM_IDLE);
  if (unit != nullptr) {
    // The fill sets every command button unless the unit may not be
    // commanded: those stay hidden (a button that stays shown is never
    // hidden in between).
    if (CardIsReplay() || ui::UiRelationTo(unit->Owner) == 0) {
      for (const SCardButtonName& entry : kCardButtonNames) CardShow(GetCommandButton(entry.slot), false);
    }
    FillCommandCard(current);
    // The order of these calls counts. The recursive switch-off comes before the group of the
    // unit's type is switched on, so it cannot undo it; "SpecCommands" itself is then switched on
    // again without recursion, which leaves the groups below it as they are.
    CardSetBindGroup("SpecCommands", false, true);
    if (unit->pType != nullptr && g_pConsole != nullptr) {
      // The type name is turned into a valid console name first, because that is the form used to
      // look up the bind group.
      const CXxxString name = g_pConsole->MakeValidName(unit->pType->szName.GetText());
      CardSetBindGroup(name.GetText(), true, true);
    }
    CardSetBindGroup("BasicCommands", true, false);
    CardSetBindGroup("SpecCommands", true, false);
    CardSetBindGroup("BuildCommands", false, true);
    const SEntityType* type = unit->pType;
    const bool attacksAtOnce = type != nullptr && type->SelectShell && (type->SelectShell->dwFlags & kCardSelectAttacksAtOnce) != 0;
    // Runs after the fill because StartBasicCommand gives up when the attack button is hidden. A
    // unit that is not yet complete does not start targeting by itself.
    if (attacksAtOnce && (g_pCAOnBuild == nullptr || g_pCAOnBuild->IsComplete(unit))) StartBasicCommand(kSlotAttack);
    return;
  }
  const bool super = CardSuperGroupActive();
  for (const SCardButtonName& entry : kCardButtonNames) {
    // With no live current unit, an active super group still accepts attack, stop and hold
    // position; the other command buttons are hidden.
    const bool show = super && (entry.slot == kSlotAttack || entry.slot == kSlotStop || entry.slot == kSlotHoldPos);
    CardShow(GetCommandButton(entry.slot), show);
  }
  // FillCommandCard does this on the other path; here it is not called, so the panel is updated
  // directly.
  UpdateInfoPanel();
  for (CGuiButton* button : m_Hud.apSpecButtons) CardShow(button, false);
  CardSetBindGroup("BasicCommands", super, false);
  CardSetBindGroup("SpecCommands", false, true);
}

void GameUI::UpdateInfoPanel() {
  // A missing panel or one of another class fails the cast and is skipped.
  if (auto* panel = dynamic_cast<CInfoPanel*>(m_Hud.pInfoPanel)) panel->Update();
}

void GameUI::FillCommandCard(const EntityId& entry) {
  // The page button is left out of the clearing, as it keeps its own caption and tooltip on both
  // pages.
  for (int i = 0; i < kCardPageButton; ++i) {
    if (CGuiButton* button = m_Hud.apSpecButtons[i]) {
      CardSetCaption(button, "", nullptr);
      button->SetToolTip("");
    }
  }
  UpdateInfoPanel();
  SEntity* unit = CardLiveEntity(entry);
  if (unit == nullptr) {
    for (int i = 0; i < kCardPageButton; ++i) CardShow(m_Hud.apSpecButtons[i], false);
    return;
  }
  // The relation decides how much is shown: 0 gives no buttons, 2 gives the command buttons and
  // the items, and other values give the command buttons alone.
  const int level = ui::UiRelationTo(unit->Owner);
  if (CardIsReplay() || level == 0) {
    for (CGuiButton* button : m_Hud.apSpecButtons) CardShow(button, false);
    return;
  }
  // A unit that refuses orders keeps at most one button: cancel, and that only while its current
  // production can be cancelled.
  if (ACommand::RefusesOrders(unit)) {
    const bool cancel = g_pCAProduce != nullptr && g_pCAProduce->IsCurrentCancellable(unit);
    for (const SCardButtonName& name : kCardButtonNames)
      CardShow(GetCommandButton(name.slot), name.slot == kSlotCancel && cancel);
    for (CGuiButton* button : m_Hud.apSpecButtons) CardShow(button, false);
    return;
  }
  SCardFlags flags;
  flags.Examine(unit);
  const SEntityIdGroup& selection = g_UiCommander.GetSelection();
  for (LONG i = 1; i < selection.iCount; ++i) {
    const SEntity* other = CardLiveEntity(selection.aIds[i]);
    // The current unit has been examined already, and ids that no longer resolve are skipped.
    if (other != nullptr && other != unit) flags.Examine(other);
  }
  const bool attackShown = flags.canAttack || flags.armed;
  // Repair depends on the current unit alone, unlike the flags gathered over the selection.
  const bool repair = g_pCABuild != nullptr && g_pCABuild->CanRepair(unit);
  // Maps a slot to its visibility. It reads only values worked out above, so the order in which
  // the slots are asked does not matter.
  const auto rule = [&](int slot) {
    switch (slot) {
      case kSlotAttackGround: return flags.armed;
      case kSlotAttack: return attackShown;
      case kSlotStop: return attackShown || flags.mobile;
      case kSlotHoldPos: return flags.mobile;
      case kSlotRally:
        // A rally point is offered when some unit trains movers, or when the selection takes
        // occupants, has no mobile unit and has no host with the flag. An immobile shelter with
        // free room gets the button; adding a mobile unit that trains nothing takes it away.
        return flags.trainsMovers || (flags.takesOccupants && !flags.mobile && !flags.hostFlag4);
      case kSlotGarrison: return flags.takesOccupants;
      case kSlotUnGarrison: return flags.holdsOccupants;
      case kSlotCancel: return flags.somethingToCancel;
      // Meant for carriers without an attack: as soon as the attack button shows, this one does
      // not.
      case kSlotDropTo: return flags.mobile && flags.holdsOccupants && !attackShown;
      case kSlotPatrol: return flags.mobile;
      case kSlotBackToWork: return flags.gatherer;
      case kSlotGarrisonTo: return flags.canEnter;
      case kSlotRepair: return repair;
      default: return false;
    }
  };
  for (const SCardButtonName& name : kCardButtonNames) CardShow(GetCommandButton(name.slot), rule(name.slot));
  // "HoldPos" is no toggle button: the all-anchored request shows nothing.
  if (flags.allAnchored) {
    if (CGuiButton* hold = GetCommandButton(kSlotHoldPos)) hold->SetPressed(true);
  }
  // From here on only a unit with relation 2 continues; for others the item buttons and the page
  // button are hidden.
  if (level != 2) {
    for (CGuiButton* button : m_Hud.apSpecButtons) CardShow(button, false);
    return;
  }

  // The items, placed by their command positions on the page shown.
  int secondPage = 0;
  // Remembers which buttons received an enabled item during this fill. The last loop shows no item
  // button without it.
  bool placed[SGameUiHud::kSpecButtons] = {};
  const auto place = [&](LONG p, bool enabled, const SGameUiSpecContent& content, bool toggle, const char* caption,
                         CW3Texture* icon) {
    // Position 11 would land on the page button, and positions below 0 or from 23 up have no place
    // on the card.
    if (p == kCardPageSize - 1 || p < 0 || p >= kCardLastPosition) return;
    // Drops items of the page not shown. Position 3 gives true, which equals the flag only on the
    // second page, so it is dropped there; position 14 gives false and is dropped on the first
    // page.
    if ((p < kCardPageSize) == m_Hud.bSpecSecondPage) return;
    // Position 14 becomes button 2, the same button that position 2 uses on the first page.
    const int index = static_cast<int>(p % kCardPageSize);
    CGuiButton* button = m_Hud.apSpecButtons[index];
    if (button == nullptr) return;
    // OnSpecButton reads this entry when the button is clicked, so it must be written together
    // with the caption.
    m_aSpecContent[index] = content;
    CardSetToggle(button, toggle);
    CardSetCaption(button, caption, icon);
    button->SetToolTip(BuildSpecToolTip(unit, content.dwCode, content.pType).c_str());
    // When two items share a position the later one takes the button over entirely, including its
    // enabled state. A disabled item is placed too, but its button stays hidden.
    placed[index] = enabled;
  };
  const LONG slots = CAAttack::GetWeaponSlotCount(unit);
  for (LONG i = 0; i < slots; ++i) {
    // -1 marks a weapon slot without a weapon.
    const LONG id = CAAttack::GetWeaponTypeId(unit, static_cast<BYTE>(i));
    if (id == -1) continue;
    CWeapon* weapon = CAAttack::FindWeapon(unit, static_cast<DWORD>(id));
    const WeaponShell* shell = weapon != nullptr ? weapon->m_pShell : nullptr;
    if (shell == nullptr) continue;
    const bool enabled = (shell->dwFlags & kCardWeaponNotOffered) == 0 && !weapon->IsUnavailable();
    const char* text = CardIconText(shell->Client.EntityCommandButton);
    if (text == nullptr) continue;
    const LONG p = shell->Client.EntityCommandButton.iPosition;
    // Counted whichever page is showing, since the page button must stay visible on the second
    // page as well. Disabled items do not count, so a second page with nothing usable gets no page
    // button.
    if (p > kCardPageSize - 1 && enabled) ++secondPage;
    const bool instant = (weapon->m_ucFireSetting & kCardWeaponInstant) != 0;
    SGameUiSpecContent content;
    // The code carries the kind and a value in one number, which OnSpecButton takes apart with
    // code % 8 and code / 8. Codes 360 to 367 all yield the value 45 and differ only in kind. For
    // weapons the value is the weapon type id.
    content.dwCode = SpecCode(instant ? kSpecKindInstant : kSpecKindAimed, static_cast<DWORD>(id));
    content.unit = unit->Id;
    content.iWeaponSlot = static_cast<int>(i);
    // An aimed weapon gets a toggle button, so a second click can end the targeting; one used at
    // once gets a plain button.
    place(p, enabled, content, !instant, text, shell->Client.EntityCommandButton.pLoadedImage);
  }
  const int builds = g_pCABuild != nullptr ? g_pCABuild->GetBuildItemCount(unit) : 0;
  for (int i = 0; i < builds; ++i) {
    const SBuildableType* item = g_pCABuild->GetBuildEntry(unit, i);
    if (item == nullptr) continue;
    const SEntityType* type = CardPlayerType(item->eti, unit->Owner);
    if (type == nullptr) continue;
    // A type the owner may not build is still placed, but as disabled, so its button does not
    // show.
    const bool enabled = CABuild::IsTypeAllowed(type, unit->Owner);
    const char* text = type->OnBuildShell ? CardIconText(type->OnBuildShell->EntityCommandButton) : nullptr;
    if (text == nullptr) continue;
    // The position comes from the builder's own entry and not from the type, while the picture
    // comes from the type's build shell.
    const LONG p = item->iIconPosition;
    if (p > kCardPageSize - 1 && enabled) ++secondPage;
    SGameUiSpecContent content;
    // The value is the index in the build list; the click itself works with content.pType.
    content.dwCode = SpecCode(kSpecKindBuild, static_cast<DWORD>(i));
    content.unit = unit->Id;
    content.pType = type;
    place(p, enabled, content, true, text, type->OnBuildShell->EntityCommandButton.pLoadedImage);
  }
  const int products = g_pCAProduce != nullptr ? g_pCAProduce->GetProducibleCount(unit) : 0;
  const ProduceShell* produceShell = unit->pType != nullptr ? unit->pType->ProduceShell.get() : nullptr;
  const bool resurrector = g_pCAProduce != nullptr && g_pCAProduce->IsResurrector(unit);
  for (int i = 0; i < products; ++i) {
    const SEntityTypeRef ref = g_pCAProduce->GetProducible(unit, i);
    const SEntityType* type = CardPlayerType(ref, unit->Owner);
    if (type == nullptr || !type->OnProduceShell) continue;
    // A limited producer offers an entry only while one of its two counters is above 0. An
    // unlimited one passes without the counters being read.
    const bool limitedOk = !g_pCAProduce->IsLimited(unit) || g_pCAProduce->GetEntrySecondCounter(unit, ref) > 0 ||
                           g_pCAProduce->GetEntryFirstCounter(unit, ref) > 0;
    // For a resurrector the type must also be one that can be resurrected.
    const bool enabled = g_pCAProduce->CanProduceType(unit, type) && (!resurrector || CADie::IsResurrectable(type)) &&
                         limitedOk;
    const char* text = CardIconText(type->OnProduceShell->EntityCommandButton);
    if (text == nullptr) continue;
    // The position is read from the type's produce shell at the same index as the product. An
    // index past the end of that list, or a missing shell, falls back to position 0.
    const LONG p = produceShell != nullptr && static_cast<std::size_t>(i) < produceShell->produceableTypes.size()
                       ? produceShell->produceableTypes[static_cast<std::size_t>(i)].iIconPosition
                       : 0;
    if (p > kCardPageSize - 1 && enabled) ++secondPage;
    SGameUiSpecContent content;
    content.dwCode = SpecCode(kSpecKindProduce, static_cast<DWORD>(i));
    content.unit = unit->Id;
    content.pType = type;
    place(p, enabled, content, false, text, type->OnProduceShell->EntityCommandButton.pLoadedImage);
  }
  // A resurrector without fixed products takes its items from the installed list. These have no
  // positions of their own, so they are numbered in list order.
  if (products == 0 && resurrector && unit->Owner < kPlayerSlotCount) {
    LONG q = 0;
    for (const SEntityTypeRef& ref : GameUiResurrectionList(unit->Owner)) {
      if (q >= kCardLastPosition) break;
      const SEntityType* type = CardPlayerType(ref, unit->Owner);
      const char* text =
          type != nullptr && type->OnProduceShell ? CardIconText(type->OnProduceShell->EntityCommandButton) : nullptr;
      // An entry without a picture is skipped before q moves on, so it leaves no gap on the card.
      if (text == nullptr) continue;
      if (q > kCardPageSize - 1) ++secondPage;
      SGameUiSpecContent content;
      // The value part stays 0 here, because the produce case of OnSpecButton uses only
      // content.pType.
      content.dwCode = kSpecKindProduce;
      content.unit = unit->Id;
      content.pType = type;
      place(q, true, content, false, text, type->OnProduceShell->EntityCommandButton.pLoadedImage);
      ++q;
      // Steps over the positions that are never used: after position 10, q becomes 11 and at once
      // 12. After 22 it becomes 24 and the check at the top ends the loop, which limits the list
      // to 22 items.
      if (q == kCardPageSize - 1 || q == kCardLastPosition) ++q;
    }
  }
  for (int i = 0; i < SGameUiHud::kSpecButtons; ++i) {
    CGuiButton* button = m_Hud.apSpecButtons[i];
    if (button == nullptr) continue;
    if (i == kCardPageButton) {
      // The page button is shown as soon as one enabled item lies on the second page.
      CardShow(button, secondPage > 0);
    } else {
      CardShow(button, placed[i] && CardHasCaption(button));
    }
  }
}

void GameUI::OnCommandButton(CGuiButton* button) {
  if (button == nullptr) return;
  // The button is released before the command starts, because StartBasicCommand presses it again
  // for the commands that stay active.
  button->SetPressed(false);
  for (const SCardButtonName& entry : kCardButtonNames) {
    if (GetCommandButton(entry.slot) == button) {
      StartBasicCommand(entry.slot);
      return;
    }
  }
}

void GameUI::StartBasicCommand(int slot) {
  const bool super = CardSuperGroupActive();
  // These commands do not need a current unit: the signal in general, and attack, hold position
  // and stop while a super group is active.
  const bool free = slot == kSlotPutSignal || (super && (slot == kSlotAttack || slot == kSlotHoldPos || slot == kSlotStop));
  if (!free) {
    SEntity* current = CardLiveEntity(g_UiCommander.GetCurrent());
    // The other commands need a non-empty selection and a live current unit whose relation is not
    // 0.
    if (g_UiCommander.GetSelection().iCount == 0 || current == nullptr || ui::UiRelationTo(current->Owner) == 0) return;
  }
  CGuiButton* button = GetCommandButton(slot);
  // The range test relies on the slots from kSlotAttack to kSlotDropTo being numbered without a
  // gap; a slot inserted between them would become a targeting command.
  if ((slot >= kSlotAttack && slot <= kSlotDropTo) || slot == kSlotPutSignal) {
    // An earlier targeting is ended first, so that two are not pending at once.
    CancelTargetMode();
    if (button != nullptr) {
      // A command can also be started without a click, so a hidden button is taken as "not
      // available now". A slot with no button at all, such as kSlotPutSignal, passes this test.
      if (!button->IsVisible()) return;
      CardSetToggle(button, true);
      button->SetPressed(true);
    }
    EnterTargetMode();
    // Remembers which command the pending target belongs to; the commands carried out at once set
    // -1 instead.
    m_Hud.iPressedCommand = slot;
    return;
  }
  switch (slot) {
    case kSlotUnGarrison:
      // The button is hidden right away, ahead of the next refill of the card.
      CardShow(button, false);
      m_Hud.iPressedCommand = -1;
      g_UiCommander.OrderUngarrison(Complexid());
      break;
    case kSlotHoldPos:
      if (button != nullptr) button->SetPressed(true);
      g_UiCommander.OrderHoldPosition();
      break;
    case kSlotStop:
      CancelTargetMode();
      // Stopping also releases the hold position button, which the hold command leaves pressed.
      if (CGuiButton* hold = GetCommandButton(kSlotHoldPos)) hold->SetPressed(false);
      m_Hud.iPressedCommand = -1;
      g_UiCommander.OrderStop();
      break;
    case kSlotCancel:
      CancelCommand();
      m_Hud.iPressedCommand = -1;
      break;
    case kSlotBackToWork:
      g_UiCommander.OrderHarvest(Complexid(), false);
      m_Hud.iPressedCommand = -1;
      break;
    default: break;
  }
}

void GameUI::CancelCommand() {
  // Cancel ends just one thing per call, in a fixed order: a pending targeting, then production of
  // the current unit, then an unfinished building in the selection.
  if (m_Hud.pMapViewCalls != nullptr && m_Hud.pMapViewCalls->GetMode() == MAPVIEW_MODE_BADTARGET) {
    CancelTargetMode();
    return;
  }
  SEntity* unit = CardLiveEntity(g_UiCommander.GetCurrent());
  if (unit == nullptr || ui::UiRelationTo(unit->Owner) == 0) return;
  // Either a waiting queue or an item in progress is enough, so the last item can still be
  // cancelled when the queue length is 0.
  if (g_pCAProduce != nullptr && (g_pCAProduce->GetQueueLength(unit) != 0 || g_pCAProduce->GetCurrentItem(unit) != nullptr)) {
    g_UiCommander.OrderCancelProduction(255);
    return;
  }
  const SEntityIdGroup& selection = g_UiCommander.GetSelection();
  for (LONG i = 0; i < selection.iCount; ++i) {
    const SEntity* entry = CardLiveEntity(selection.aIds[i]);
    // The first unfinished entry sends the order and ends the search, so one order goes out
    // however many unfinished units are selected.
    if (entry != nullptr && g_pCAOnBuild != nullptr && !g_pCAOnBuild->IsBuilt(entry)) {
      g_UiCommander.OrderSelfKill(0, 1);
      return;
    }
  }
}

DWORD GameUI::AimedWeaponShell() const {
  const int index = m_Hud.iPressedSpec;
  // Returns 0 when no item button is pressed. The page button is excluded because its click does
  // not use an entry of m_aSpecContent.
  if (index < 0 || index >= SGameUiHud::kSpecButtons || index == kCardPageButton) return 0;
  const DWORD code = m_aSpecContent[index].dwCode;
  // Only an aimed item yields its weapon type id; a pressed build item gives 0 as well.
  return code % 8 == kSpecKindAimed ? code / 8 : 0;
}

void GameUI::OnSpecButton(CGuiButton* button) {
  SEntity* unit = CardLiveEntity(g_UiCommander.GetCurrent());
  // The item codes refer to the current unit's weapons and lists, so without a live unit a click
  // has no meaning.
  if (unit == nullptr || button == nullptr || button->IsDisabled()) return;
  int index = -1;
  for (int i = 0; i < SGameUiHud::kSpecButtons; ++i)
    if (m_Hud.apSpecButtons[i] == button) index = i;
  if (index < 0) return;
  // The state is read before CancelTargetMode, so nothing the cancel does to the button can change
  // the decision below.
  const bool pressedNow = button->IsToggled();
  CancelTargetMode();
  // A toggle button that the click has switched off means "end the targeting", which the cancel
  // above has done already.
  if (button->IsToggleButton() && !pressedNow) return;
  button->SetPressed(true);
  const DWORD code = index == kCardPageButton ? kSpecKindPage : m_aSpecContent[index].dwCode;
  const DWORD value = code / 8;
  SPlayerRecord* record = CardRecordOf(unit);
  // Stays 0 when there is no player record, in which case resource 0 is reported as lacking.
  BYTE lacking = 0;
  switch (code % 8) {
    case kSpecKindInstant: {
      CWeapon* weapon = CAAttack::FindWeapon(unit, value);
      const WeaponShell* shell = weapon != nullptr ? weapon->m_pShell : nullptr;
      if (shell == nullptr) return;
      if (record == nullptr || !CPlayerResources::CanAfford(*record, shell->resources.af, &lacking)) {
        ReportLackingResource(lacking);
        return;
      }
      // The queue flag applies to this one order: it is set from the console variable just before
      // and cleared right after, so that later orders are not queued by accident.
      g_UiCommander.m_bQueue = ui::ConsoleNumber("ui_MultipleCommand") != 0.0f ? 1 : 0;
      // A weapon may name another one to be cast with it; when that id is not 0, it is ordered in
      // place of the clicked weapon.
      g_UiCommander.OrderActivateWeapon(shell->Client.dwCastTogetherWith != 0 ? shell->Client.dwCastTogetherWith : value);
      g_UiCommander.m_bQueue = 0;
      m_Hud.bSpecSecondPage = false;
      break;
    }
    case kSpecKindAimed: {
      CWeapon* weapon = CAAttack::FindWeapon(unit, value);
      if (weapon == nullptr) return;
      if (m_Hud.pMapViewCalls != nullptr) m_Hud.pMapViewCalls->SetMode(MAPVIEW_MODE_BADTARGET);
      if (weapon->m_pShell != nullptr) {
        if (CClientMessagesWindow* messages = GetClientMessages())
          messages->SetStatusText(weapon->m_pShell->Client.strTargetingHint.GetText());
      }
      if (IUiCommandView* view = CommandView()) {
        view->BeginSpellTargeting(weapon);
        view->SetMinimapPickMode(true);
      }
      // AimedWeaponShell finds the weapon through this index while the target is being chosen.
      m_Hud.iPressedSpec = index;
      m_Hud.bSpecSecondPage = false;
      break;
    }
    case kSpecKindBuild: {
      const SEntityType* type = m_aSpecContent[index].pType;
      if (type == nullptr) return;
      if (record == nullptr || !CPlayerResources::CanAffordEntityType(*record, type, &lacking)) {
        ReportLackingResource(lacking);
        // The button was pressed above before the cost was known, so a refused item has to release
        // it again.
        button->SetPressed(false);
        return;
      }
      if (IUiCommandView* view = CommandView()) {
        // The wall flag is tested first, so a wall type is placed as a wall even when it also
        // names a tunnel end. A type with another tunnel end is placed as a pair, and the rest
        // singly.
        if ((type->dwFlags & kCardTypeWall) != 0) {
          view->BeginWallPlacement(type);
        } else if (type->OnBuildShell && !type->OnBuildShell->etiTunnelOtherEnd.IsNone()) {
          view->BeginPairedPlacement(type);
        } else {
          view->BeginPlacement(type);
        }
        view->SetMinimapPickMode(true);
      }
      if (m_Hud.pMapViewCalls != nullptr) m_Hud.pMapViewCalls->SetMode(MAPVIEW_MODE_BADTARGET);
      m_Hud.iPressedSpec = index;
      break;
    }
    case kSpecKindProduce: {
      const SEntityType* type = m_aSpecContent[index].pType;
      if (type == nullptr) return;
      // Missing headroom only gives a warning: control goes on to the cost check, and the order is
      // still sent when the player can pay.
      if (g_pCAProduce != nullptr && !g_pCAProduce->HasHeadroomFor(unit, type)) {
        ShowStatusText(119);
        CommandSounds().PlayFoodLacking(unit);
      }
      if (record == nullptr || !CPlayerResources::CanAffordProduction(*record, type, &lacking)) {
        ReportLackingResource(lacking);
        button->SetPressed(false);
        return;
      }
      g_UiCommander.m_bQueue = ui::ConsoleNumber("ui_MultipleCommand") != 0.0f ? 1 : 0;
      g_UiCommander.OrderProduce(type);
      g_UiCommander.m_bQueue = 0;
      m_Hud.bSpecSecondPage = false;
      break;
    }
    case kSpecKindPage:
      // The flag has to change before the refill, as FillCommandCard picks the items by it.
      m_Hud.bSpecSecondPage = !m_Hud.bSpecSecondPage;
      FillCommandCard(g_UiCommander.GetCurrent());
      break;
    default: break;
  }
}

void GameUI::PressSpecButton(int n) {
  // n is a card position over both pages, 0-23, and not a button index.
  if (n < 0 || n >= 2 * kCardPageSize) return;
  CGuiButton* page = m_Hud.apSpecButtons[kCardPageButton];
  // The page is switched first when the wanted item lies on the other one. For n = 14 on the first
  // page the page button is clicked, and then button 14 % 12 = 2 is used.
  if ((n >= kCardPageSize) != m_Hud.bSpecSecondPage && page != nullptr) page->Click();
  CGuiButton* button = m_Hud.apSpecButtons[n % kCardPageSize];
  // Tested after the page switch, so the state is that of the refilled card. A hidden, empty or
  // disabled button ignores the key just as it would ignore the mouse.
  if (button != nullptr && button->IsVisible() && CardHasCaption(button) && !button->IsDisabled()) button->Click();
}
