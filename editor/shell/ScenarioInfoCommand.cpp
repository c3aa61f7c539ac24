// The scenario info command's sheet: the record of the player table and
// the totals, shown read-only.
#include "editor/dialogs/ScenarioInfo.h"
#include "editor/shell/EditorCommands.h"

void IEditorCommandTargets::ShowScenarioInfo(const SScenarioTotals& totals) {
  CScenarioInfoData data;
  FillScenarioInfoData(data, totals);
  CScenarioInfoPropertySheet sheet(&data, kScenarioInfoCaption, nullptr, 0);
  sheet.DoModal();
}
