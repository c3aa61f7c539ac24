// Measures: named timing nodes that code sections are wrapped in. A measure
// adds the elapsed time, the calls and the change of four memory counters of
// each pass to the bucket of the current 50 ms of wall-clock time; 200 such
// buckets let any interval of up to ten seconds be summed at once.
#pragma once

#include <string>

#include "core/system/CpuId.h"
#include "core/containers/XxxTreeNode.h"
#include "platform/win32/Win32Types.h"

class CMeasure;
class CMeasureSystem;

inline constexpr int MEASURE_BUCKETS = 200;
inline constexpr DWORD MEASURE_BUCKET_MS = 50;
inline constexpr int MEASURE_COUNTERS = 4;
// Sorts a measure's children by their time on the panel.
inline constexpr DWORD MEASURE_SORT_BY_TIME = 0x10;
// Intervals above this many milliseconds take the totals since the last reset.
inline constexpr DWORD MEASURE_TOTALS_INTERVAL = 9999;

// ---- the clock ------------------------------------------------------------
// Measures read the processor's time-stamp counter where it runs at a
// constant rate (invariant, as CPUID reports), else the monotonic performance
// counter. Ticks per second are 64-bit: processors run above 4.29 GHz.

inline constexpr int MEASURE_CLOCK_AUTO = 0;
inline constexpr int MEASURE_CLOCK_TIMESTAMP = 1;
inline constexpr int MEASURE_CLOCK_MONOTONIC = 2;

// Whether the processor behind query has an invariant time-stamp counter
// (leaf 0x80000007, EDX bit 8); false for a null query.
bool XxxHasInvariantTimeStampCounter(PFNXXXCPUID query);
// Picks the clock; MEASURE_CLOCK_AUTO decides from this processor.
void MeasureSelectClock(int clock);
// The clock in use (never MEASURE_CLOCK_AUTO).
int MeasureGetClock();
ULONGLONG MeasureReadClock();
// Ticks per second of the clock in use: the processor speed times 1,000,000
// for the time-stamp counter, the counter frequency otherwise.
ULONGLONG MeasureClockFrequency();
// ticks / (ticks per second * 0.001) with the global ticks per second; 0 while
// that is unknown.
float MeasureTicksToMs(ULONGLONG ticks);

// ---- globals ----------------------------------------------------------------

// While set, starts, stops and ticks do nothing.
extern BYTE g_bMeasurePaused;
// Fills the four counters that measures sample at start and stop; optional.
using PFN_MEASURESAMPLE = void (*)(DWORD counters[MEASURE_COUNTERS]);
extern PFN_MEASURESAMPLE g_pfnMeasureSample;
// The ticks per second every measure converts with.
extern ULONGLONG g_qwMeasureTicksPerSecond;
// The two starts of the stopwatch helpers.
extern ULONGLONG g_qwMeasureStartCycles;
extern DWORD g_dwMeasureStartTicks;

// The sampler the application installs: counter 0 the blocks and counter 1
// the bytes in use under the "Global" memory tag; counters 2 and 3 are 0.
void MeasureSampleMemory(DWORD counters[MEASURE_COUNTERS]);

// Stopwatch helpers of the game server's frame timing.
void MeasureStartCycles();
// Milliseconds since MeasureStartCycles; clears the start.
float MeasureElapsedCyclesMs();
void MeasureStartTicks();
DWORD MeasureElapsedTicks();
// "%8.2fb", "%8.2fK" (from 1024 bytes) or "%8.2fM" (from 1048576 bytes) into
// buffer; answers the length written, or -1 when the text did not fit.
int MeasureFormatSize(ULONGLONG bytes, char* buffer, int size);

struct SMeasureBucket {
  float time;   // milliseconds
  float calls;
  DWORD counters[MEASURE_COUNTERS];
};

// A named event counter attached to a measure, with buckets of its own.
class CMemoryMeasure : public CXxxTreeNode {
 public:
  CMemoryMeasure(const char* counterName, CMeasure* onMeasure, DWORD counterFlags);
  ~CMemoryMeasure() override;

  void Add(DWORD n);
  void Increment() { Add(1); }
  // Skipped for the same non-zero display counter; above 10000 ms the value is
  // the total, else the sum of ceil(interval / 50) buckets back from the
  // current one.
  void Refresh(DWORD interval, DWORD counter);
  void Reset();
  void ClearBucket(int index);
  // Refreshes and appends "   <name> <value>" over the interval.
  virtual void Print(std::string& text, DWORD interval, DWORD counter);

  DWORD GetValue() const { return value; }
  DWORD GetTotal() const { return total; }
  DWORD GetBucket(int index) const { return buckets[index]; }
  CMeasure* GetMeasure() const { return measure; }
  DWORD GetFlags() const { return flags; }

 private:
  friend class CMeasure;
  DWORD buckets[MEASURE_BUCKETS] = {};
  DWORD flags = 0;
  DWORD displayCounter = 0;
  DWORD value = 0;
  DWORD total = 0;
  CMeasure* measure = nullptr;
};

class CMeasure : public CXxxTreeNode {
 public:
  // The name must outlive the measure. A null parent means the tree's root.
  CMeasure(const char* measureName, CMeasure* parent, DWORD measureFlags);
  // Deletes its sections and counters and leaves the tree; its other
  // children stay, without parent.
  ~CMeasure() override;

  // Nothing while paused or running. Starts the first section, if any.
  void Start();
  // Nothing while paused or not running. Adds the time (unless calls is 0),
  // the calls and the counter changes to the current bucket and the totals.
  void Stop(DWORD calls);
  // Ends the running section and starts the next, making a section named
  // sectionName when none runs.
  void StartChild(const char* sectionName);
  // The values of an interval ending lookback milliseconds ago; skipped for
  // the same non-zero display counter.
  void Refresh(DWORD interval, DWORD counter, DWORD lookback = 0);
  float GetTime(DWORD interval, DWORD counter);
  // 1 - (children's time / own time); 0 without children or own time.
  float GetLeak(DWORD interval, DWORD counter);
  void Reset();
  void ClearBucket(int index);

  // The measure's line of the panel (kind 0 plain, 1 the cursor line, 2 a
  // highlighted line) appended to text; false, and nothing appended, when
  // the line would pass the panel's 31,999 characters.
  virtual bool Print(std::string& text, DWORD interval, DWORD counter, int kind);
  // "<name>     CPU:  <share>     FPS:  <calls>" and a line feed.
  virtual void PrintSummary(std::string& text, DWORD interval, DWORD counter);
  // The share of the parent's time (or of the interval) with the leak, or
  // the full timing figures with the panel's measure details; then the
  // counters when the panel shows them for the cursor measure.
  virtual void PrintStats(std::string& text, DWORD interval, DWORD counter);
  // One line per attached counter, indented like the measure.
  virtual void PrintCounters(std::string& text, DWORD interval, DWORD counter);

  bool IsRunning() const { return startTicks != 0; }
  DWORD GetFlags() const { return flags; }
  const SMeasureBucket& GetBucket(int index) const { return buckets[index]; }
  float GetTotalTime() const { return totalTime; }
  float GetTotalCalls() const { return totalCalls; }
  DWORD GetTotalCounter(int i) const { return totalCounters[i]; }
  // The values of the last Refresh.
  const SMeasureBucket& GetComputed() const { return computed; }
  float GetMaxTimePerCall() const { return maxTimePerCall; }
  CMeasure* GetFirstSection() const { return firstSection; }
  CMeasure* GetNextSection() const { return nextSection; }
  CMeasure* GetRunningSection() const { return runningSection; }
  CXxxLinkChain& GetCounters() { return counters; }
  BYTE graphMark = 0;

 private:
  friend class CMemoryMeasure;
  void StopAt(ULONGLONG now, DWORD calls);
  void StartAt(ULONGLONG now);
  void ClearComputed();

  SMeasureBucket buckets[MEASURE_BUCKETS] = {};
  DWORD flags = 0;
  ULONGLONG startTicks = 0;  // 0: not running
  DWORD startSample[MEASURE_COUNTERS] = {};
  CMeasure* firstSection = nullptr;
  CMeasure* nextSection = nullptr;
  CMeasure* runningSection = nullptr;
  float totalTime = 0;
  float totalCalls = 0;
  DWORD totalCounters[MEASURE_COUNTERS] = {};
  CXxxLinkChain counters;
  SMeasureBucket computed = {};
  float maxTimePerCall = 0;
  DWORD displayCounter = 0;
};
