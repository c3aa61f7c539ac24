// The scenario info command: the totals counted over the editor's world,
// and the sheet that shows them with the record of the player table.
#include <cmath>

#include "editor/data/EditorEntityList.h"
#include "editor/data/EditorEntityTypes.h"
#include "editor/data/EntityRecords.h"
#include "editor/dialogs/ScenarioInfo.h"
#include "editor/shell/EditorCommands.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorWorld.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

// Adds up supply and resources over the entities of the editor's world and shows the sums in a
// modal sheet. ComputeScenarioTotals walks the slots and hands each typed entity to
// CountScenarioEntity, which adds to the totals without clearing them, so the caller supplies
// their starting values. ShowScenarioInfo turns finished totals into the sheet's data.
void CountScenarioEntity(const SEntityType& type, int owner, bool bonusResearched, SScenarioTotals* totals,
                         const float* pfOwnAmount) {
  if (totals == nullptr) return;
  // The per-owner arrays are indexed directly, so owners outside 0 to 15 add no supply. Their
  // resources still count below.
  if (type.SquareBaseShell != nullptr && owner >= 0 && owner < 16) {
    const bool bonus = bonusResearched && type.etiIndex.dwUniqueId == kScenarioSupplyBonusType;
    for (signed char value : type.SquareBaseShell->HeadRoom) {
      // Positive values are supply provided and negative ones supply used: -2 adds 2 to
      // supplyUsed. The bonus goes on each positive value, not once per entity.
      if (value > 0)
        totals->supplyProvided[owner] += value + (bonus ? kScenarioSupplyBonus : 0);
      else
        totals->supplyUsed[owner] -= value;
    }
  }
  if (type.OnHarvestShell != nullptr) {
    const int kind = type.OnHarvestShell->cResourceType;
    if (kind == 0 || kind == 1 || kind == 3) {
      const float amount = pfOwnAmount != nullptr ? *pfOwnAmount : type.OnHarvestShell->fResourceAmount;
      // The fraction is cut off per entity before adding, so two amounts of 99.9 give 198.
      totals->resourceAmount[kind] += static_cast<std::int64_t>(std::trunc(amount));
      totals->resourceCount[kind] += 1;
    }
  }
}

void IEditorCommandTargets::ComputeScenarioTotals(SScenarioTotals* totals) {
  if (totals == nullptr || g_pEditorWorld == nullptr) return;
  const WORD research = GetEntityTypeIndexByUniqueId(kScenarioSupplyBonusResearch);
  CEditorDocument* document = g_pActiveDocument;
  // The highest slot is itself included, and empty slots are skipped.
  for (DWORD slot = 0; slot <= g_pEditorWorld->GetHighestSlot(); ++slot) {
    const SEntity* entity = g_pEditorWorld->GetAt(slot);
    if (entity == nullptr || entity->pType == nullptr) continue;
    // A research index of 0 is taken as not found, and then nobody gets the bonus.
    const bool researched = research != 0 && GetEditorPlayerTypeState(entity->Owner, research) == 1;
    // The unit's own amount, as the document's entity list keeps it.
    const float* own = nullptr;
    if (entity->pType->OnHarvestShell != nullptr && document != nullptr && document->entityList != nullptr)
      own = &document->entityList->GetProps(*entity).fResourceAmount;
    CountScenarioEntity(*entity->pType, entity->Owner, researched, totals, own);
  }
}

void IEditorCommandTargets::ShowScenarioInfo(const SScenarioTotals& totals) {
  CScenarioInfoData data;
  FillScenarioInfoData(data, totals);
  // The sheet is given the address of local data, which stays alive until DoModal returns.
  CScenarioInfoPropertySheet sheet(&data, kScenarioInfoCaption, nullptr, 0);
  sheet.DoModal();
}
