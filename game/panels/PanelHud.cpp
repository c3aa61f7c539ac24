/*
 * Supplies the fallback answers the picture panels get while no HUD has installed its own, plus
 * the selection, clock, console and text helpers they share. PanelHud() picks between the
 * installed object and a static default on each call, and Selection, Select and ActiveSubgroup go
 * through it, so an installed override reaches them too. The defaults forward to the game control,
 * the UI commander and the game interface where those can answer, and otherwise return a neutral
 * value such as null, false or an empty list.
 */
#include "game/panels/PanelHud.h"

#include <cctype>

#include "files/Console.h"
#include "game/interface/GameUi.h"
#include "game/interface/MapView.h"
#include "game/interface/UiCommander.h"
#include "game/interface/UiGlobals.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gamedata/entities/WeaponShell.h"
#include "platform/win32/Win32Time.h"
#include "ui/UiTextTable.h"
#include "world/attributes/combat/Weapon.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/textmaps/StartUnits.h"

namespace {

IPanelHud g_DefaultPanelHud;
// Not owned: nothing here deletes it, so whoever installs a HUD must keep it alive until
// SetPanelHud is given another one or null.
IPanelHud* g_pPanelHud = nullptr;

// Prefers the localised name and falls back to szName, so a type without a translation still shows
// something. A null type gives an empty string.
std::string TypeName(const SEntityType* type) {
  if (type == nullptr) return {};
  if (!type->strLocalisedName.IsEmpty()) return type->strLocalisedName.GetText();
  return type->szName.GetText();
}

}  // namespace

bool IPanelHud::IsHeld() { return false; }
bool IPanelHud::IsSpecialScenario() { return false; }
DWORD IPanelHud::GameStateFlags() { return g_GameControl.GetFlags(); }

void IPanelHud::PressCommandButton(LONG number) {
  if (g_pGameUi != nullptr) g_pGameUi->PressSpecButton(static_cast<int>(number));
}

void IPanelHud::FocusEntity(SEntity* entity) {
  if (entity != nullptr) ui::globals::MoveViewTo(entity->mpPos);
}

const SEntityIdGroup& IPanelHud::GetSelection() { return g_UiCommander.GetSelection(); }
int IPanelHud::GetCurrentIndex() { return g_UiCommander.GetCurrentIndex(); }
void IPanelHud::SetSelection(const SEntityIdGroup& group) { g_UiCommander.SetSelection(group); }
void IPanelHud::OrderAutoCast(DWORD weaponTypeId, DWORD on) { g_UiCommander.OrderAutoCast(weaponTypeId, on); }
void IPanelHud::OrderAutoRepair(BYTE on) { g_UiCommander.OrderAutoRepair(on); }
// Asks the local player about the owner, not the other way round. If either player does not exist
// the answer is 0, which MayUse in the super weapon strip reads as no right to the unit.
int IPanelHud::UiRelation(BYTE owner) {
  const CPlayer* local = CPlayer::Get(CPlayer::GetLocalPlayerId());
  const CPlayer* other = CPlayer::Get(owner);
  return local != nullptr && other != nullptr ? local->GetUiRelation(*other) : 0;
}
bool IPanelHud::HasLimitRecord(const SEntityType*) { return true; }
bool IPanelHud::IsInReserve(SEntity*) { return false; }

bool IPanelHud::IsEntityInView(SEntity* entity) {
  if (g_pGameUi == nullptr || entity == nullptr) return false;
  // The cast gives null both for a missing map view and for one that is not a CMapView; either way
  // the entity counts as not in view.
  auto* view = dynamic_cast<CMapView*>(g_pGameUi->Hud().pMapView);
  return view != nullptr && view->IsEntityInView(entity);
}

CW3Texture* IPanelHud::GetTypeIcon(const SEntityType*) { return nullptr; }
CW3Texture* IPanelHud::GetWeaponIcon(const CWeapon*) { return nullptr; }

std::string IPanelHud::BuildAbilityToolTip(SEntity*, CWeapon* weapon, bool, int) {
  if (weapon == nullptr || weapon->m_pShell == nullptr) return {};
  const WeaponShell& shell = *weapon->m_pShell;
  return !shell.strLocalisedName.IsEmpty() ? shell.strLocalisedName.GetText() : shell.szName.GetText();
}

std::string IPanelHud::BuildBuildToolTip(SEntity*, const SEntityType* type) { return TypeName(type); }
std::string IPanelHud::BuildProduceToolTip(SEntity*, const SEntityType* type) { return TypeName(type); }
std::string IPanelHud::BuildUnitToolTip(SEntity* entity) { return entity != nullptr ? TypeName(entity->pType) : ""; }
std::string IPanelHud::CommandCardGroupName() { return {}; }
std::string IPanelHud::GetCommandKey(const char*, const char*) { return {}; }
std::vector<SPanelLaunchedWeapon> IPanelHud::GetLaunchedWeapons() { return {}; }
std::vector<SPanelChargeWeapon> IPanelHud::GetChargeWeapons() { return {}; }

IPanelHud& PanelHud() { return g_pPanelHud != nullptr ? *g_pPanelHud : g_DefaultPanelHud; }
void SetPanelHud(IPanelHud* hud) { g_pPanelHud = hud; }

namespace panels {

BYTE VisionPlayer() { return CPlayer::GetLocalVisionId(); }

// Looks up the owner's version by type index and accepts it only if the unique id matches as well;
// otherwise the entity's own type is returned. The result is null only for a null entity or one
// without a type.
const SEntityType* OwnerType(const SEntity* entity) {
  if (entity == nullptr || entity->pType == nullptr) return nullptr;
  const SEntityType* own = GetPlayerEntityType(entity->pType->etiIndex.index, entity->Owner);
  if (own != nullptr && own->etiIndex.dwUniqueId == entity->pType->etiIndex.dwUniqueId) return own;
  return entity->pType;
}

const SEntityIdGroup& Selection() { return PanelHud().GetSelection(); }
void Select(const SEntityIdGroup& group) { PanelHud().SetSelection(group); }

DWORD SubgroupKey(const SEntityType* type) {
  if (type == nullptr) return 0;
  return UiGroupTypeOf(type).dwUniqueId;
}

// Takes one unbroken run from the current index. With keys A A B B and index 2 the result is the
// last two units; index 1 gives just the second A, as nothing before the index is looked at. An
// index out of range or a lead that no longer resolves gives an empty list.
std::vector<SEntity*> ActiveSubgroup() {
  std::vector<SEntity*> units;
  const SEntityIdGroup& selection = Selection();
  const int first = PanelHud().GetCurrentIndex();
  if (first < 0 || first >= selection.iCount) return units;
  SEntity* lead = selection.aIds[first].Resolve();
  if (lead == nullptr) return units;
  const DWORD key = SubgroupKey(lead->pType);
  for (int i = first; i < selection.iCount; ++i) {
    SEntity* entity = selection.aIds[i].Resolve();
    // A unit that is gone is skipped and does not end the run, so live units behind it still
    // count.
    if (entity == nullptr) continue;
    if (SubgroupKey(entity->pType) != key) break;
    units.push_back(entity);
  }
  return units;
}

DWORD Ticks() { return GetTickCount(); }
LONG ServerFrame() { return GetServerFrame(); }
LONG GameTime() { return GetGameTime(); }

float ConsoleValue(const char* name, float fallback) {
  if (g_pConsole == nullptr) return fallback;
  const int index = g_pConsole->FindVariable(name);
  if (index <= 0) return fallback;
  return g_pConsole->GetVariableFloat(index);
}

std::string UiText(int number) {
  CXxxString text;
  CUiTextTable::Get(text, number);
  return text.GetText();
}

// Works byte by byte and keeps the length, so "Fire-Ball 2" becomes "Fire_Ball_2". Different names
// can therefore end up equal. Null gives an empty string.
std::string ValidConsoleName(const char* name) {
  std::string out;
  for (const char* p = name != nullptr ? name : ""; *p != '\0'; ++p) {
    // A plain char may be negative for bytes above 127, and std::isalnum is undefined for such
    // values.
    const unsigned char c = static_cast<unsigned char>(*p);
    out.push_back(std::isalnum(c) != 0 || c == '_' ? static_cast<char>(c) : '_');
  }
  return out;
}

}  // namespace panels
