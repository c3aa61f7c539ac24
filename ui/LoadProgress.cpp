/*
 * Moves the load screen's progress bar through named stages, each with a caption and a weight.
 * Step begins a stage, and SubStep moves the bar within it. CreateLoadProgress leaves out the
 * weights when the benchmark variable is set, and a tracker without weights shows one fixed text
 * and never advances. The single tracker is reached through g_pLoadProgress, and InitLoadBenchmark
 * ties its creation and removal to the load screen's hooks.
 */
#include "ui/LoadProgress.h"

#include <strings.h>

#include <cstdint>

#include "files/Console.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/controls/GuiProgressBar.h"
#include "menus/FrontEnd.h"
#include "ui/UiTextTable.h"

namespace {

// While this is null, UpdateScreen draws through ui::UpdateScreenFrame.
CLoadProgress::PFNSCREENUPDATE g_pfnScreenUpdate = nullptr;

// The bar named "LoadProgress" on the active desktop, else on any other
// (the load screen is prepared before it is shown).
CGuiProgressBar* FindBar() {
  if (g_pGui == nullptr) return nullptr;
  if (CGuiDesktop* active = GuiGetActiveDesktop()) {
    if (auto* bar = dynamic_cast<CGuiProgressBar*>(active->FindChild(LOAD_PROGRESS_BAR, true))) return bar;
  }
  for (CGuiDesktop* desktop : g_pGui->m_Desktops) {
    if (desktop == nullptr) continue;
    if (auto* bar = dynamic_cast<CGuiProgressBar*>(desktop->FindChild(LOAD_PROGRESS_BAR, true))) return bar;
  }
  return nullptr;
}

bool BenchmarkSet() {
  if (g_pConsole == nullptr) return false;
  const int index = g_pConsole->FindVariable(LOAD_BENCHMARK_VARIABLE);
  return index > 0 && g_pConsole->GetVariableFloat(index) != 0.0f;
}

void OpenTracker() {
  // A running tracker is kept, whereas CreateLoadProgress would replace it.
  if (g_pLoadProgress == nullptr) ui::CreateLoadProgress();
}

}  // namespace

std::uint32_t CLoadStageKeyTraits::Hash(const CXxxString& key) { return XxxHashText(key.GetText(), key.GetLength()); }

// Case is ignored here, so names that differ only in case must also hash alike, or Find would miss
// them.
bool CLoadStageKeyTraits::Equal(const CXxxString& a, const CXxxString& b) {
  return a.GetLength() == b.GetLength() && strcasecmp(a.GetText(), b.GetText()) == 0;
}

CLoadProgress::CLoadProgress() {
  for (const SLoadStage& stage : LOAD_STAGES) {
    CXxxString caption;
    CUiTextTable::Get(caption, stage.captionText);
    m_StageTexts.Set(CXxxString(stage.name), caption);
  }
  AttachBar();
}

CLoadProgress::~CLoadProgress() {
  m_StageTexts.Free();
  m_Weights.Free();
}

void CLoadProgress::SetScreenUpdate(PFNSCREENUPDATE update) { g_pfnScreenUpdate = update; }

void CLoadProgress::AttachBar() {
  m_pBar = FindBar();
  if (m_pBar == nullptr) return;
  m_pBar->SetTotal(m_iTotalWeight);
  m_iRange = m_iTotalWeight;
}

void CLoadProgress::UpdateScreen() {
  if (m_pBar == nullptr) return;
  if (g_pfnScreenUpdate != nullptr) {
    g_pfnScreenUpdate();
  } else {
    ui::UpdateScreenFrame();
  }
}

void CLoadProgress::AddWeight(const char* name, int weight) {
  m_iTotalWeight += weight;
  m_Weights.Set(CXxxString(name != nullptr ? name : ""), weight);
}

// An unknown name is ignored outside benchmark mode. The bar is looked for again as long as none
// was found.
void CLoadProgress::Step(const char* name, int subSteps) {
  if (m_pBar == nullptr) AttachBar();
  const CXxxString key(name != nullptr ? name : "");
  const auto stage = m_StageTexts.Find(key);
  if (!m_bBenchmark && !stage) return;
  m_iSubSteps = subSteps;
  if (stage && m_Weights.GetCount() == 0) m_bBenchmark = true;
  if (m_bBenchmark) {
    if (m_bFirstStep && m_pBar != nullptr) {
      m_pBar->SetValueAndText(1, LOAD_BENCHMARK_TEXT);
      UpdateScreen();
    }
  } else {
    if (m_bFirstStep && m_pBar != nullptr) {
      m_iRange = m_iTotalWeight - 1;
      m_pBar->SetTotal(m_iRange);
    }
    if (m_pBar != nullptr) m_pBar->SetText(stage.Value().GetText());
    if (const auto weight = m_Weights.Find(key)) {
      m_iStageStart = m_iPosition;
      m_iStageWeight = weight.Value();
      UpdateScreen();
      // A stage without sub-steps takes its whole weight at once, after the redraw, so the new
      // position shows at the next one. With sub-steps, SubStep does the moving.
      if (subSteps == 0) {
        m_iPosition = (m_pBar != nullptr ? m_pBar->GetValue() : m_iPosition) + m_iStageWeight;
        if (m_pBar != nullptr) m_pBar->SetValue(m_iPosition);
      }
    }
  }
  m_bFirstStep = false;
}

void CLoadProgress::SubStep(int index) {
  if (m_bBenchmark || m_iSubSteps == 0 || m_pBar == nullptr) return;
  // With start 20, weight 30 and 4 sub-steps, index 3 gives 20 + 90 / 4 = 42. The product is
  // 64-bit so that large counts can't overflow.
  const int position = m_iStageStart + static_cast<int>(static_cast<std::int64_t>(index) * m_iStageWeight / m_iSubSteps);
  // An unchanged position skips the redraw.
  if (position == m_pBar->GetValue()) return;
  m_iPosition = position;
  m_pBar->SetValue(position);
  UpdateScreen();
}

// This deletes the bar control itself, not just the pointer to it.
void CLoadProgress::End() {
  if (m_pBar != nullptr) {
    delete m_pBar;
    m_pBar = nullptr;
  }
  m_StageTexts.RemoveAll();
  m_Weights.RemoveAll();
}

namespace ui {

CLoadProgress* CreateLoadProgress() {
  // The old tracker goes first, so its bar is deleted before the new one looks for a bar.
  DeleteLoadProgress();
  auto* progress = new CLoadProgress();
  if (!BenchmarkSet()) {
    for (const SLoadStage& stage : LOAD_STAGES) progress->AddWeight(stage.name, stage.weight);
  }
  g_pLoadProgress = progress;
  return progress;
}

void DeleteLoadProgress() {
  // The cast also gives null when there is no tracker, so a second call does nothing.
  auto* progress = dynamic_cast<CLoadProgress*>(g_pLoadProgress);
  if (progress == nullptr) return;
  g_pLoadProgress = nullptr;
  progress->End();
  delete progress;
}

void InitLoadBenchmark() {
  // Registering only a missing variable keeps a value that was already set.
  if (g_pConsole != nullptr && g_pConsole->FindVariable(LOAD_BENCHMARK_VARIABLE) <= 0) {
    g_pConsole->RegisterVariable(LOAD_BENCHMARK_VARIABLE, "0", 0, nullptr, nullptr, nullptr);
  }
  SetLoadScreenHooks(&OpenTracker, &DeleteLoadProgress);
}

}  // namespace ui
