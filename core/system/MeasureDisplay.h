// The measure panel's state and texts: a one-line-per-measure summary or a
// tree with timing and memory figures and a cursor that the panel's key
// commands move, built into one text of at most 31,999 characters. The
// measure system is the panel (it derives from this class); the console's
// commands and the monitor line that shows the text are the files layer's
// (files/MeasureCommands.cpp).
#pragma once

#include <string>
#include <vector>

#include "core/system/Measure.h"
#include "platform/win32/Win32Types.h"

// The panel text's buffer: 31,999 characters and the terminating zero.
inline constexpr int MEASURE_PANEL_SIZE = 32000;
inline constexpr DWORD MEASURE_INTERVAL_STEP = 250;
inline constexpr DWORD MEASURE_INTERVAL_MAX = 10000;
inline constexpr int MEASURE_MODE_SUMMARY = 0;
inline constexpr int MEASURE_MODE_TREE = 1;
inline constexpr int MEASURE_PRINT_PLAIN = 0;
inline constexpr int MEASURE_PRINT_CURSOR = 1;
inline constexpr int MEASURE_PRINT_HIGHLIGHT = 2;

class CBindGroup;

class CMeasureDisplay {
 public:
  CMeasureDisplay() = default;
  CMeasureDisplay(const CMeasureDisplay&) = delete;
  CMeasureDisplay& operator=(const CMeasureDisplay&) = delete;
  virtual ~CMeasureDisplay() = default;

  // Sets the mode; the panel is shown and not frozen.
  void Show(int mode);
  // The cursor becomes the measure; every ancestor of it is opened.
  void SetCursorPath(CMeasure* measure);
  // The panel text for the interval into text (emptied first): the tree
  // (with its header; a lock request freezes the panel) or the summary.
  void BuildPanel(std::string& text, DWORD interval);

  // The effects of the tree panel's key commands.
  void CursorUp();
  void CursorDown();
  void CursorLeft();
  void CursorRight();
  void IntervalUp();
  void IntervalDown();
  void ToggleDisplayType() { sinceReset = sinceReset != 0 ? 0 : 1; }
  void ToggleLocking();
  void ToggleMeasureDetails() { measureDetails = measureDetails != 0 ? 0 : 1; }
  void ToggleCounters() { showCounters = showCounters != 0 ? 0 : 1; }
  void ToggleCpuPercent() { absolutePercent = absolutePercent != 0 ? 0 : 1; }
  void ToggleGraphMark();

  bool IsShown() const { return shown != 0; }
  void SetShown(bool value) { shown = value ? 1 : 0; }
  int GetMode() const { return mode; }
  bool IsFrozen() const { return frozen != 0; }
  bool IsLockRequested() const { return lockRequest != 0; }
  bool IsSinceReset() const { return sinceReset != 0; }
  bool HasMeasureDetails() const { return measureDetails != 0; }
  bool IsShowingCounters() const { return showCounters != 0; }
  bool IsAbsolutePercent() const { return absolutePercent != 0; }
  DWORD GetPanelInterval() const { return displayInterval; }
  void SetPanelInterval(DWORD value) { displayInterval = value > MEASURE_INTERVAL_MAX ? MEASURE_INTERVAL_MAX : value; }
  CMeasure* GetCursor() const { return cursor; }
  void SetCursor(CMeasure* measure) { cursor = measure; }
  CMeasure* GetDisplayRoot() const { return displayRoot; }
  void SetDisplayRoot(CMeasure* measure) { displayRoot = measure; }
  CMeasure* GetHighlighted() const { return highlighted; }
  DWORD GetDisplayCounter() const { return displayCounter; }
  int GetPanelLine() const { return panelLine; }
  CBindGroup* GetPreviousGroup() const { return previousGroup; }
  void SetPreviousGroup(CBindGroup* group) { previousGroup = group; }
  // The measures marked for the graph, in the order of marking.
  const std::vector<CMeasure*>& GetMarked() const { return marked; }
  // Unmarks every measure (the measures stay).
  void ClearMarked();
  // The tree's root (the measure "Root").
  CMeasure* GetRoot() const { return root; }

  // The first measure of the tree whose name equals name, ignoring case.
  CMeasure* FindByName(const char* name) const;
  // The measures the panel lists, in its order: below the display root (or
  // the tree's root), depth first, children only of open measures.
  void CollectVisible(std::vector<CMeasure*>& out) const;
  // Used by the measures' print operations: the measure details and the
  // counters switched on, whatever the panel says (the log's lines).
  void SetPrintAll(bool on) { printAll = on; }
  bool IsPrintingAll() const { return printAll; }

 protected:
  // Drops every reference of the panel to a measure being deleted.
  void ForgetPanelMeasure(CMeasure* measure);
  void BuildTree(std::string& text, DWORD interval);
  void BuildSummary(std::string& text);

  CMeasure* root = nullptr;
  CMeasure* cursor = nullptr;
  CMeasure* displayRoot = nullptr;
  CMeasure* highlighted = nullptr;
  DWORD displayInterval = 1000;
  DWORD displayCounter = 0;
  int panelLine = 0;
  int mode = MEASURE_MODE_SUMMARY;
  BYTE shown = 0;
  BYTE frozen = 0;
  BYTE lockRequest = 0;
  BYTE sinceReset = 0;
  BYTE measureDetails = 0;
  BYTE showCounters = 0;
  BYTE absolutePercent = 0;
  bool printAll = false;
  // The bind group that was current before the panel pushed its own.
  CBindGroup* previousGroup = nullptr;
  std::vector<CMeasure*> marked;
  std::string panelText;
};
