#include "game/console/DeveloperDisplays.h"

#include "core/system/MeasureGraph.h"
#include "core/system/MeasureSystem.h"
#include "files/DebugCentre.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "menus/GraphWindow.h"

namespace {

CMeasureGraph* s_pGameGraph = nullptr;
CGraphWindow* s_pGraphWindow = nullptr;

}  // namespace

void DeveloperDisplaysPass(CMeasureGraph* graph) {
  if (g_pDebugControl != nullptr) g_pDebugControl->Think();
  CMeasureSystem* system = g_pMeasureSystem;
  // Once a pass the measures move on to the bucket of the current 50 ms
  // and the buckets passed over are emptied: without it every pass since
  // the start stays in one bucket, and an interval sums all of them.
  if (system != nullptr) system->Tick();
  const bool shown = system != nullptr && system->IsShown();
  if (graph != nullptr) graph->Clear();
  if (!shown) {
    if (graph != nullptr) graph->SetVisible(false);
    return;
  }
  system->Display();
  if (graph == nullptr) return;
  int curve = 0;
  if (CMeasure* cursor = system->GetCursor()) graph->PlotMeasure(cursor, curve++);
  for (CMeasure* marked : system->GetMarked()) graph->PlotMeasure(marked, curve++);
  graph->Attach();
  graph->SetVisible(true);
}

void GameDeveloperDisplaysPass() {
  if (s_pGameGraph == nullptr && g_pMeasureSystem != nullptr && g_pMeasureSystem->IsShown()) CreateGameMeasureGraph();
  DeveloperDisplaysPass(s_pGameGraph);
}

void CreateGameMeasureGraph() {
  if (s_pGameGraph != nullptr) return;
  s_pGameGraph = new CMeasureGraph();
  if (g_pGui == nullptr) return;
  s_pGraphWindow = new CGraphWindow(SRect{0, 0, CMeasureGraph::kRight + CMeasureGraph::kLeft, CMeasureGraph::kBottom + 20});
  s_pGraphWindow->SetVisible(false);
  if (CGuiDesktop* desktop = GuiGetActiveDesktop()) desktop->AddChild(s_pGraphWindow);
  s_pGameGraph->SetWindow(s_pGraphWindow);
}

void DeleteGameMeasureGraph() {
  delete s_pGraphWindow;
  s_pGraphWindow = nullptr;
  delete s_pGameGraph;
  s_pGameGraph = nullptr;
}

CMeasureGraph* GetGameMeasureGraph() { return s_pGameGraph; }
