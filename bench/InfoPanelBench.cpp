// The info panel's cost per interface frame on the recording backend: its
// Update plus its drawing, against the same panel drawn without Update (its
// controls as the last update left them), for the group view of 15 units
// and for the Battle Mage's entity view of the sample skirmish, in one run
// (processor time). The goal: at most 1.5 times the plain drawing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "bench/BenchGameData.h"
#include "bench/GuiBench.h"
#include "core/memory/MemoryControl.h"
#include "core/system/XxxSystem.h"
#include "engine/device/W3Device.h"
#include "files/XxxLanguage.h"
#include "game/interface/UiCommander.h"
#include "game/panels/InfoPanel.h"
#include "game/session/GameControl.h"
#include "gamedata/tables/GameData.h"
#include "gui/Gui.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiDesktop.h"
#include "net/NetGamePeer.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/win32/Win32Time.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"

namespace {

LONGLONG g_llInfoBenchClockNs = 1000000000;
LONGLONG InfoBenchClock() { return g_llInfoBenchClockNs; }
void DropMessage(BYTE, const BYTE*, DWORD, DWORD) {}

double ProcessSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// The sample data, the GUI on the recording backend and the skirmish with
// player 0 local; false when any of them could not start.
bool StartInfoBenchGame() {
  static CGuiTextBenchFiles files;
  static const bool started = [] {
    if (!BenchStartGameData()) return false;
    XxxSetD3DBackend(EXxxD3DBackend::Null);
    if (GuiInit(true, &files, nullptr, nullptr, "InfoPanelBench", 14, nullptr) != GUI_OK) return false;
    if (GuiSetResolution(1280, 1024, false) != GUI_OK) return false;
    XxxSetPerformanceCounterSource(&InfoBenchClock);
    g_GameControl.InitGame(true, false);
    if (g_GameControl.CreateGame("Scenarios\\Skirmish.scn", nullptr, -1, -1, nullptr) != GAMECONTROL_OK) return false;
    if (g_GameControl.StartGame() != 0) return false;
    g_GameControl.SetStarted();
    g_GameControl.Think();
    CNetGamePeer::SetMessageSink(&DropMessage);
    g_UiCommander.Reset();
    return true;
  }();
  return started;
}

// Up to n units of player 0 (the first ones of the entity table).
SEntityIdGroup OwnUnits(int n) {
  SEntityIdGroup group;
  for (WORD slot = 1; slot < 200 && group.iCount < n; ++slot) {
    SEntity* e = &g_pEntityTable[slot];
    if (e->pType != nullptr && e->Owner == 0 && e->Id.IsLive() && e->pType->SelectShell) group.AddEntity(e);
  }
  return group;
}

// The panel's drawing calls alone (the frame is opened once around the
// run: the device's frame pacing is not the panel's cost).
void DrawPanel(CInfoPanel& panel) {
  GuiResetClipStack(GuiGetActiveDesktop()->GetObjectRect());
  XxxD3DNullClearCalls();
  panel.Draw();
}

void RunAgainstPlain(benchmark::State& state, CInfoPanel& panel) {
  CW3Device* device = g_pGui->m_pDevice;
  device->BeginFrame(0, nullptr, nullptr);
  panel.Update();
  DrawPanel(panel);
  double updated = 0.0, plain = 0.0;
  for (auto _ : state) {
    const double t0 = ProcessSeconds();
    panel.Update();
    DrawPanel(panel);
    const double t1 = ProcessSeconds();
    DrawPanel(panel);
    const double t2 = ProcessSeconds();
    updated += t1 - t0;
    plain += t2 - t1;
  }
  device->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
  const double frames = static_cast<double>(state.iterations());
  state.counters["update_draw_ms"] = updated / frames * 1000.0;
  state.counters["draw_ms"] = plain / frames * 1000.0;
  state.counters["update_over_draw"] = plain > 0.0 ? updated / plain : 0.0;
}

void BM_InfoPanelGroupOf15(benchmark::State& state) {
  if (!StartInfoBenchGame()) {
    state.SkipWithError("the sample skirmish did not start (build/release/data)");
    return;
  }
  CInfoPanel panel;
  g_UiCommander.SetSelection(OwnUnits(15));
  RunAgainstPlain(state, panel);
}
BENCHMARK(BM_InfoPanelGroupOf15);

void BM_InfoPanelCaster(benchmark::State& state) {
  if (!StartInfoBenchGame()) {
    state.SkipWithError("the sample skirmish did not start (build/release/data)");
    return;
  }
  SEntity* caster = nullptr;
  for (WORD i = 1; i <= g_wEntityTypeCount && caster == nullptr; ++i) {
    const SEntityType* type = GetEntityType(i);
    if (type == nullptr || std::strcmp(type->szName.GetText(), "Battle Mage") != 0) continue;
    SEntity* map = g_pEntityTable[9].mpPos.eidMap.Resolve();
    caster = g_pEntityManager->CreateEntityAt(1, map, CellPos{30, 30, 0}, i, 0, nullptr, 0, nullptr, 0.0f);
  }
  if (caster == nullptr) {
    state.SkipWithError("no Battle Mage in the sample data");
    return;
  }
  CInfoPanel panel;
  SEntityIdGroup group;
  group.AddEntity(caster);
  g_UiCommander.SetSelection(group);
  RunAgainstPlain(state, panel);
}
BENCHMARK(BM_InfoPanelCaster);

}  // namespace
