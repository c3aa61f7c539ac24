/*
 * Answers the triggers' questions about selected and grouped units, and carries out their
 * animation and freeze actions, through function pointers that one call installs or clears.
 * Selection answers come from the message dispatcher and work for any player slot, while group
 * answers come from g_UiCommander and so concern the local player.
 */
#include "game/interface/GameUiTriggerHooks.h"

#include <algorithm>
#include <vector>

#include "game/interface/GameUi.h"
#include "game/interface/UiCommander.h"
#include "game/session/GameMessageDispatch.h"
#include "triggers/TriggerCountValues.h"
#include "triggers/TriggerGameResults.h"
#include "triggers/TriggerUnitActions.h"
#include "world/entities/Entity.h"
#include "world/visual/W3Entity.h"

namespace {

bool ListHolds(const std::vector<EntityId>& ids, const SEntity* entity) {
  return std::any_of(ids.begin(), ids.end(), [entity](const EntityId& id) { return id.SameEntity(entity->Id); });
}

// Either list is enough: the entity may be in the player's selection or in the active list.
bool IsSelectedByPlayer(int player, const SEntity* entity) {
  if (entity == nullptr || player < 0) return false;
  const BYTE slot = static_cast<BYTE>(player);
  return ListHolds(g_GameMessageDispatcher.GetSelection(slot), entity) ||
         ListHolds(g_GameMessageDispatcher.GetActiveList(slot), entity);
}

bool IsInLocalControlGroup(const SEntity* entity, LONG group) {
  if (entity == nullptr || group < 0) return false;
  // A group number from kTriggerControlGroups upwards stands for any control group; smaller ones
  // name a single group.
  if (group >= kTriggerControlGroups) return g_UiCommander.IsInAnyGroup(entity);
  return g_UiCommander.GetGroup(static_cast<int>(group)).Contains(entity->Id);
}

bool IsInLocalSuperGroup(const SEntity* entity) { return g_UiCommander.IsInAnySuperGroup(entity); }

// "FORCEUNITPLAYANIMATION": the unit's visual entity plays the named
// animation once from the game time given (a unit nobody draws plays
// nothing).
void PlayUnitAnimation(SEntity* unit, const char* name, DWORD gameTimeMs) {
  if (unit == nullptr || unit->pVisual == nullptr) return;
  static_cast<CW3Entity*>(unit->pVisual)->PlayNamedAnimation(name, static_cast<LONG>(gameTimeMs));
}

// "FREEZEGAME": the interface freezes or thaws.
void FreezeInterface(bool on) {
  if (g_pGameUi != nullptr) g_pGameUi->SetFrozen(on);
}

}  // namespace

void InstallGameUiTriggerHooks(bool on) {
  // All hooks are cleared first, so switching off ends here and switching on twice gives the same
  // result as once.
  g_TriggerSelectionHooks = STriggerSelectionHooks{};
  g_pfnTriggerPlayUnitAnimation = nullptr;
  g_TriggerGameHooks.pfnFreeze = nullptr;
  if (!on) return;
  g_TriggerGameHooks.pfnFreeze = &FreezeInterface;
  g_pfnTriggerPlayUnitAnimation = &PlayUnitAnimation;
  g_TriggerSelectionHooks.pfnIsSelected = &IsSelectedByPlayer;
  g_TriggerSelectionHooks.pfnIsInControlGroup = &IsInLocalControlGroup;
  g_TriggerSelectionHooks.pfnIsInSuperGroup = &IsInLocalSuperGroup;
}
