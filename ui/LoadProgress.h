// The load screen's progress: the loaders announce named steps and, inside
// long steps, how far they got; the tracker turns the announcements of its
// six weighted stages into positions of the load screen's bar
// "LoadProgress". With load_Benchmark set the load runs as a benchmark and
// the bar only says "Benchmarking...".
#pragma once

#include "core/containers/XxxHashMap.h"
#include "core/containers/XxxString.h"
#include "game/session/GameControlCalls.h"

class CGuiProgressBar;

inline constexpr char LOAD_PROGRESS_BAR[] = "LoadProgress";
inline constexpr char LOAD_BENCHMARK_VARIABLE[] = "load_Benchmark";
inline constexpr char LOAD_BENCHMARK_TEXT[] = "Benchmarking...";

// The stages with the weights the load screen registers (they sum to 43;
// "End" steps back by 8).
struct SLoadStage {
  const char* name;
  int captionText;  // number of the UI text shown while the stage runs
  int weight;
};
inline constexpr SLoadStage LOAD_STAGES[] = {
    {"Initializing", 101, 6},      {"Loading objects", 101, 24}, {"Loading textures", 101, 3},
    {"Finalizing objects", 101, 8}, {"Postinit", 101, 10},       {"End", 102, -8},
};

// Stage names compare without regard to case.
struct CLoadStageKeyTraits {
  static std::uint32_t Hash(const CXxxString& key);
  static bool Equal(const CXxxString& a, const CXxxString& b);
};

class CLoadProgress : public ILoadProgress {
 public:
  // Registers the six captions and attaches the bar when the active
  // desktop has one.
  CLoadProgress();
  ~CLoadProgress() override;
  CLoadProgress(const CLoadProgress&) = delete;
  CLoadProgress& operator=(const CLoadProgress&) = delete;

  void AddWeight(const char* name, int weight);
  // The start of a named step with its sub-step count (0: none).
  void Step(const char* name, int subSteps);
  // Progress inside the current stage: sub-step i of its count.
  void SubStep(int index);
  int GetRange() const { return m_iRange; }
  int GetPosition() const { return m_iPosition; }
  // Destroys the bar control and empties the tables.
  void End();

  bool IsBenchmark() const { return m_bBenchmark; }
  int GetTotalWeight() const { return m_iTotalWeight; }
  int GetStageCount() const { return m_StageTexts.GetCount(); }
  int GetWeightCount() const { return m_Weights.GetCount(); }
  CGuiProgressBar* GetBar() const { return m_pBar; }

  // The session's announcements: a stage with its count, a step text
  // (a step without sub-steps), a sub-step.
  void SetStage(int stage, const char* name) override { Step(name, stage); }
  void SetStepText(const char* text) override { Step(text, 0); }
  void SetProgress(int point) override { SubStep(point); }

  // One frame of the load screen while the loader works (tests count
  // them; null restores the front end's frame).
  using PFNSCREENUPDATE = void (*)();
  static void SetScreenUpdate(PFNSCREENUPDATE update);

 private:
  void AttachBar();
  void UpdateScreen();

  CXxxHashMap<CXxxString, CXxxString, CLoadStageKeyTraits> m_StageTexts;
  CXxxHashMap<CXxxString, int, CLoadStageKeyTraits> m_Weights;
  int m_iTotalWeight = 1;
  bool m_bBenchmark = false;
  bool m_bFirstStep = true;
  int m_iSubSteps = 0;
  int m_iStageStart = 0;
  int m_iStageWeight = 0;
  CGuiProgressBar* m_pBar = nullptr;
  int m_iRange = 0;
  int m_iPosition = 0;
};

namespace ui {

// The load screen's tracker: made (registering the stage weights unless
// load_Benchmark is set) and installed as g_pLoadProgress; an earlier one
// is deleted first.
CLoadProgress* CreateLoadProgress();
// Ends and deletes the installed tracker; nothing without one.
void DeleteLoadProgress();
// Registers load_Benchmark (boolean, default 0) and hands the load screen
// the making and deleting of the tracker.
void InitLoadBenchmark();

}  // namespace ui
