// The scenario info command: the totals counted over the editor's world,
// and the sheet that shows them with the record of the player table.
#include <cmath>

#include "editor/data/EditorEntityTypes.h"
#include "editor/dialogs/ScenarioInfo.h"
#include "editor/shell/EditorCommands.h"
#include "editor/shell/EditorWorld.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

void CountScenarioEntity(const SEntityType& type, int owner, bool bonusResearched, SScenarioTotals* totals) {
  if (totals == nullptr) return;
  if (type.SquareBaseShell != nullptr && owner >= 0 && owner < 16) {
    const bool bonus = bonusResearched && type.etiIndex.dwUniqueId == kScenarioSupplyBonusType;
    for (signed char value : type.SquareBaseShell->HeadRoom) {
      if (value > 0)
        totals->supplyProvided[owner] += value + (bonus ? kScenarioSupplyBonus : 0);
      else
        totals->supplyUsed[owner] -= value;
    }
  }
  if (type.OnHarvestShell != nullptr) {
    const int kind = type.OnHarvestShell->cResourceType;
    if (kind == 0 || kind == 1 || kind == 3) {
      totals->resourceAmount[kind] += static_cast<std::int64_t>(std::trunc(type.OnHarvestShell->fResourceAmount));
      totals->resourceCount[kind] += 1;
    }
  }
}

void IEditorCommandTargets::ComputeScenarioTotals(SScenarioTotals* totals) {
  if (totals == nullptr || g_pEditorWorld == nullptr) return;
  const WORD research = GetEntityTypeIndexByUniqueId(kScenarioSupplyBonusResearch);
  for (DWORD slot = 0; slot <= g_pEditorWorld->GetHighestSlot(); ++slot) {
    const SEntity* entity = g_pEditorWorld->GetAt(slot);
    if (entity == nullptr || entity->pType == nullptr) continue;
    const bool researched = research != 0 && GetEditorPlayerTypeState(entity->Owner, research) == 1;
    CountScenarioEntity(*entity->pType, entity->Owner, researched, totals);
  }
}

void IEditorCommandTargets::ShowScenarioInfo(const SScenarioTotals& totals) {
  CScenarioInfoData data;
  FillScenarioInfoData(data, totals);
  CScenarioInfoPropertySheet sheet(&data, kScenarioInfoCaption, nullptr, 0);
  sheet.DoModal();
}
