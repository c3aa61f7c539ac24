// The owner of the measure tree: it advances the bucket index with the
// wall clock, clears the buckets that time passed over and hands out
// measures by name.
#pragma once

#include "core/containers/XxxLinkChain.h"
#include "core/containers/XxxTreeNode.h"
#include "core/system/Measure.h"
#include "core/system/MeasureDisplay.h"

// The operations of a measure system.
class IMeasureSystem {
 public:
  virtual ~IMeasureSystem() = default;
  virtual void Reset() = 0;
  virtual void Tick() = 0;
  virtual CMeasure* GetMeasure(const char* name) = 0;
  virtual void RemoveMeasure(CMeasure* measure) = 0;
  virtual DWORD GetDisplayInterval() = 0;
  virtual void Resume() = 0;
  virtual void Pause() = 0;
};

class CMeasureSystem : public IMeasureSystem, public CMeasureDisplay {
 public:
  CMeasureSystem();
  ~CMeasureSystem() override;

  // Stores the time of the reset and resets every measure of the tree.
  void Reset() override;
  // Once per pass of a main loop: moves the bucket index to the current 50 ms
  // step, clearing the buckets passed over in every measure.
  void Tick() override;
  // The measure made for this very text (compared by address), made on the
  // first call under the root.
  CMeasure* GetMeasure(const char* name) override;
  void RemoveMeasure(CMeasure* measure) override;
  DWORD GetDisplayInterval() override { return displayInterval; }
  void Resume() override;
  void Pause() override;
  // Writes "MEASURE: (LOG) " and the panel line of every measure of the tree
  // over the time since the last reset, with the measure details and the
  // counters, into the debug log.
  void PrintLog();

  // The panel on screen (files/MeasureCommands.cpp, with the console's
  // commands): InitDisplay makes the panel's monitor line at 25, 100,
  // 1200 x 700 and registers the commands "ShowMeasures", "ToggleMeasures"
  // and "PrintMeasureLog"; Display, once per loop pass, refreshes the panel
  // text into that line while the panel is shown and not frozen.
  void InitDisplay();
  void Display();
  // The text of the last display.
  const std::string& GetPanelText() const { return panelText; }

  // Appends measure to parent's children (the root's for a null parent).
  void AddMeasure(CMeasure* measure, CMeasure* parent);
  // Clears, from the bucket after the current one up to and including index,
  // that bucket in every measure of the tree.
  void ClearBuckets(int index);

  int GetCurrentBucket() const { return currentBucket; }
  ULONGLONG GetTicksPerSecond() const { return ticksPerSecond; }
  void SetTicksPerSecond(ULONGLONG value) { ticksPerSecond = value; }
  CXxxNodeTree& GetTree() { return tree; }
  CMeasure* GetMainLoop() const { return mainLoop; }
  CMeasure* GetMeasureDisplay() const { return measureDisplay; }
  CMeasure* GetMeasureLoopProc() const { return measureLoopProc; }
  DWORD GetResetTime() const { return resetTime; }

 private:
  friend class CMeasure;
  // Drops every reference the system holds to a measure being deleted.
  void ForgetMeasure(CMeasure* measure);
  void ClearBucketInTree(CXxxTreeNode* node, int index);
  void ResetTree(CXxxTreeNode* node);

  CXxxNodeTree tree;
  ULONGLONG ticksPerSecond = 0;
  int currentBucket = 0;
  CXxxLinkChain nameMap;
  DWORD resetTime = 0;
  DWORD lastTick = 0;
  CMeasure* mainLoop = nullptr;
  CMeasure* measureDisplay = nullptr;
  CMeasure* measureLoopProc = nullptr;
};

extern CMeasureSystem* g_pMeasureSystem;

// 1 when the system exists already or cannot be made, else 0.
int CreateMeasureSystem();
// Destroys the system; answers 0.
int DeleteMeasureSystem();
