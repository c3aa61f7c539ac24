/*
 * Times passes through code and spreads the results over a ring of buckets that are summed on
 * demand. Start and Stop read the clock once and hand the reading to StartAt and StopAt, which
 * pass the same value down to the sections; StopAt then adds to the bucket that CurrentBucket
 * names and to the totals. Refresh turns buckets or totals into the computed values behind GetTime
 * and GetLeak. Constructing a measure also sets the tick rate that all conversions share.
 */
#include "core/system/Measure.h"

#include <cstdio>

#include "core/system/CycleTimer.h"
#include "core/memory/MemoryTag.h"
#include "core/system/MeasureSystem.h"
#include "platform/win32/Win32Time.h"

BYTE g_bMeasurePaused = 0;
PFN_MEASURESAMPLE g_pfnMeasureSample = nullptr;
ULONGLONG g_qwMeasureTicksPerSecond = 0;
ULONGLONG g_qwMeasureStartCycles = 0;
DWORD g_dwMeasureStartTicks = 0;

// ---- the clock --------------------------------------------------------------

namespace {

// MEASURE_CLOCK_AUTO here means not chosen yet; the first use of the clock decides.
int s_iMeasureClock = MEASURE_CLOCK_AUTO;

// Without a measure system no bucket is current, so everything lands in bucket 0.
int CurrentBucket() { return g_pMeasureSystem != nullptr ? g_pMeasureSystem->GetCurrentBucket() : 0; }

void SampleCounters(DWORD counters[MEASURE_COUNTERS]) {
  // Zeroed first so that a sampler that fills only some counters yields a change of 0 for the
  // rest.
  for (int i = 0; i < MEASURE_COUNTERS; ++i) counters[i] = 0;
  g_pfnMeasureSample(counters);
}

}  // namespace

bool XxxHasInvariantTimeStampCounter(PFNXXXCPUID query) {
  if (query == nullptr) return false;
  DWORD registers[4] = {};
  query(0x80000000u, registers);
  if (registers[0] < 0x80000007u) return false;
  query(0x80000007u, registers);
  return (registers[3] & 0x100u) != 0;
}

// A value other than the known ones ends up monotonic, so the stored clock is not AUTO afterwards.
// The shared tick rate is not updated here: choose the clock before constructing measures, or
// ticks of one clock are converted with the rate of another.
void MeasureSelectClock(int clock) {
  if (clock == MEASURE_CLOCK_AUTO) {
    clock = XxxHasInvariantTimeStampCounter(XxxProcessorCpuId()) ? MEASURE_CLOCK_TIMESTAMP : MEASURE_CLOCK_MONOTONIC;
  }
  s_iMeasureClock = clock == MEASURE_CLOCK_TIMESTAMP ? MEASURE_CLOCK_TIMESTAMP : MEASURE_CLOCK_MONOTONIC;
}

int MeasureGetClock() {
  if (s_iMeasureClock == MEASURE_CLOCK_AUTO) MeasureSelectClock(MEASURE_CLOCK_AUTO);
  return s_iMeasureClock;
}

ULONGLONG MeasureReadClock() {
  if (MeasureGetClock() == MEASURE_CLOCK_TIMESTAMP) return XxxReadTimeStampCounter();
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  return static_cast<ULONGLONG>(counter.QuadPart);
}

ULONGLONG MeasureClockFrequency() {
  if (MeasureGetClock() == MEASURE_CLOCK_TIMESTAMP) {
    return static_cast<ULONGLONG>(XxxGetProcessorSpeedMhz()) * 1000000u;
  }
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  return static_cast<ULONGLONG>(frequency.QuadPart);
}

// At 3,000,000,000 ticks per second a millisecond is 3,000,000 ticks, so 6,000,000 ticks give 2
// ms.
float MeasureTicksToMs(ULONGLONG ticks) {
  if (g_qwMeasureTicksPerSecond == 0) return 0;
  return static_cast<float>(static_cast<long double>(ticks) /
                            (static_cast<long double>(g_qwMeasureTicksPerSecond) * 0.001L));
}

// ---- helpers ------------------------------------------------------------------

void MeasureSampleMemory(DWORD counters[MEASURE_COUNTERS]) {
  counters[0] = static_cast<DWORD>(g_MemoryTagGlobal.m_iBlocksInUse);
  counters[1] = static_cast<DWORD>(g_MemoryTagGlobal.m_iBytesInUse);
  counters[2] = 0;
  counters[3] = 0;
}

void MeasureStartCycles() { g_qwMeasureStartCycles = MeasureReadClock(); }

float MeasureElapsedCyclesMs() {
  const float ms = MeasureTicksToMs(MeasureReadClock() - g_qwMeasureStartCycles);
  g_qwMeasureStartCycles = 0;
  return ms;
}

void MeasureStartTicks() { g_dwMeasureStartTicks = GetTickCount(); }

// The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
DWORD MeasureElapsedTicks() { return GetTickCount() - g_dwMeasureStartTicks; }

int MeasureFormatSize(ULONGLONG bytes, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return -1;
  int n;
  if (bytes < 1024u) n = std::snprintf(buffer, size, "%8.2fb", static_cast<double>(bytes));
  else if (bytes <= 1048575u) n = std::snprintf(buffer, size, "%8.2fK", static_cast<double>(bytes) / 1024.0);
  else n = std::snprintf(buffer, size, "%8.2fM", static_cast<double>(bytes) / 1048576.0);
  // snprintf returns the length the full text needs. 1536 bytes give four spaces and 1.50K, 9
  // characters, so a size of 9 answers -1 and 10 is enough.
  return n < size ? n : -1;
}

// ---- CMemoryMeasure -------------------------------------------------------------

CMemoryMeasure::CMemoryMeasure(const char* counterName, CMeasure* onMeasure, DWORD counterFlags)
    : CXxxTreeNode(counterName), flags(counterFlags), measure(onMeasure) {
  if (measure != nullptr) measure->counters.AddTail(this);
}

CMemoryMeasure::~CMemoryMeasure() {
  if (measure != nullptr) measure->counters.Unlink(this);
}

void CMemoryMeasure::Add(DWORD n) {
  buckets[CurrentBucket()] += n;
  total += n;
}

void CMemoryMeasure::Refresh(DWORD interval, DWORD counter) {
  if (counter != 0 && counter == displayCounter) return;
  if (interval > 10000) {
    value = total;
  } else {
    value = 0;
    // Rounds up to whole buckets: 120 ms gives (120 + 49) / 50 = 3. The walk below goes back in
    // time and wraps from bucket 0 to 199.
    DWORD n = (interval + MEASURE_BUCKET_MS - 1) / MEASURE_BUCKET_MS;
    if (n > MEASURE_BUCKETS) n = MEASURE_BUCKETS;
    int i = CurrentBucket();
    for (DWORD k = 0; k < n; ++k) {
      value += buckets[i];
      i = (i + MEASURE_BUCKETS - 1) % MEASURE_BUCKETS;
    }
  }
  displayCounter = counter;
}

void CMemoryMeasure::Reset() {
  for (DWORD& bucket : buckets) bucket = 0;
  total = value = 0;
  displayCounter = 0;
}

void CMemoryMeasure::ClearBucket(int index) { buckets[index] = 0; }

// ---- CMeasure -----------------------------------------------------------------

CMeasure::CMeasure(const char* measureName, CMeasure* parent, DWORD measureFlags)
    : CXxxTreeNode(measureName), flags(measureFlags) {
  if (g_pMeasureSystem != nullptr) {
    g_pMeasureSystem->AddMeasure(this, parent);
    g_qwMeasureTicksPerSecond = g_pMeasureSystem->GetTicksPerSecond();
  } else {
    if (parent != nullptr) parent->AddChild(this);
    g_qwMeasureTicksPerSecond = MeasureClockFrequency();
  }
}

// The loop over the sections ends because each section's destructor takes itself out of
// firstSection through its parent, in the code further down.
CMeasure::~CMeasure() {
  while (firstSection != nullptr) delete firstSection;
  while (CXxxLinkItem* item = counters.GetHead()) {
    // With measure null, the counter's destructor does not unlink itself, which leaves the link to
    // the chain's Delete.
    static_cast<CMemoryMeasure*>(item)->measure = nullptr;
    counters.Delete(item);
  }
  // A section deleted on its own leaves its owner's chain of sections.
  if (auto* owner = static_cast<CMeasure*>(GetParent()); owner != nullptr) {
    // Walking the address of each link lets the first section and a later one be cut out alike.
    for (CMeasure** link = &owner->firstSection; *link != nullptr; link = &(*link)->nextSection) {
      if (*link != this) continue;
      *link = nextSection;
      // Otherwise the owner's next Stop would reach a deleted section.
      if (owner->runningSection == this) owner->runningSection = nullptr;
      break;
    }
  }
  if (g_pMeasureSystem != nullptr) g_pMeasureSystem->ForgetMeasure(this);
}

void CMeasure::StartAt(ULONGLONG now) {
  if (startTicks != 0) return;
  // 0 means not running, so a clock reading of 0 is stored as 1.
  startTicks = now != 0 ? now : 1;
  runningSection = firstSection;
  if (runningSection != nullptr) {
    // Clears a start left over from before, which would make StartAt return at once and keep the
    // old time.
    runningSection->startTicks = 0;
    runningSection->StartAt(now);
  }
  if (g_pfnMeasureSample != nullptr) SampleCounters(startSample);
}

void CMeasure::Start() {
  if (g_bMeasurePaused != 0 || startTicks != 0) return;
  StartAt(MeasureReadClock());
}

void CMeasure::StopAt(ULONGLONG now, DWORD calls) {
  if (startTicks == 0) return;
  if (runningSection != nullptr) {
    // The section ends at the same reading as its owner, so no time falls between them.
    runningSection->StopAt(now, 1);
    runningSection = nullptr;
  }
  // The bucket is chosen at the end of the pass, so a long pass counts wholly where it stops.
  SMeasureBucket& bucket = buckets[CurrentBucket()];
  if (g_pfnMeasureSample != nullptr) {
    DWORD sample[MEASURE_COUNTERS];
    SampleCounters(sample);
    for (int i = 0; i < MEASURE_COUNTERS; ++i) {
      // Unsigned on purpose: a fall from 100 to 90 adds 0xFFFFFFF6, and sums that wrap around
      // still come out right.
      const DWORD change = sample[i] - startSample[i];
      bucket.counters[i] += change;
      totalCounters[i] += change;
    }
  }
  // Stopping with 0 calls drops the time of the pass but keeps its counter changes.
  if (calls != 0) {
    const float ms = MeasureTicksToMs(now - startTicks);
    bucket.time += ms;
    totalTime += ms;
    totalCalls += static_cast<float>(calls);
  }
  bucket.calls += static_cast<float>(calls);
  startTicks = 0;
}

void CMeasure::Stop(DWORD calls) {
  if (g_bMeasurePaused != 0 || startTicks == 0) return;
  StopAt(MeasureReadClock(), calls);
}

// Marks the end of a section, not its beginning. The first pass finds no sections and builds the
// chain, one per call; in later passes Start runs the first one and each call here ends it and
// moves on, so the time up to the call goes to that section. The name matters only when a section
// is made, so a pass should split in the same order each time.
void CMeasure::StartChild(const char* sectionName) {
  if (g_bMeasurePaused != 0) return;
  const ULONGLONG now = MeasureReadClock();
  if (runningSection == nullptr) {
    auto* tag = g_pfnGetMemoryTag != nullptr ? g_pfnGetMemoryTag("MeasureSystem", nullptr, false) : nullptr;
    CMeasure* section;
    try {
      section = new ("", __LINE__, nullptr, tag) CMeasure(sectionName, this, flags);
    } catch (...) {
      return;  // out of memory: the split has no effect
    }
    CMeasure** link = &firstSection;
    while (*link != nullptr) link = &(*link)->nextSection;
    *link = section;
    runningSection = section;
    // A new section is started and ended at the same reading: it records one call and no time in
    // this pass.
    section->StartAt(now);
  }
  CMeasure* ending = runningSection;
  ending->StopAt(now, 1);
  runningSection = ending->nextSection;
  if (runningSection != nullptr) runningSection->StartAt(now);
}

void CMeasure::ClearComputed() {
  computed = SMeasureBucket{};
  maxTimePerCall = 0;
}

void CMeasure::Refresh(DWORD interval, DWORD counter, DWORD lookback) {
  // The kept values are reused even for another interval or lookback; a counter of 0 forces a new
  // sum.
  if (counter != 0 && counter == displayCounter) return;
  ClearComputed();
  if (interval > MEASURE_TOTALS_INTERVAL) {
    computed.time = totalTime;
    computed.calls = totalCalls;
    for (int i = 0; i < MEASURE_COUNTERS; ++i) computed.counters[i] = totalCounters[i];
  } else {
    const int current = CurrentBucket();
    const DWORD back = lookback / MEASURE_BUCKET_MS;
    // The oldest bucket is the one after the current one.
    const int oldest = (current + 1) % MEASURE_BUCKETS;
    DWORD n = (interval + MEASURE_BUCKET_MS - 1) / MEASURE_BUCKET_MS;
    if (back >= static_cast<DWORD>(MEASURE_BUCKETS)) n = 0;
    // With bucket 1 current, a lookback of 100 ms and an interval of 120 ms, back is 2 and n is 3:
    // buckets 199, 198 and 197 are summed. A lookback of 10,000 ms or more lies beyond the ring
    // and gives zeros.
    int i = (current + MEASURE_BUCKETS - static_cast<int>(back % MEASURE_BUCKETS)) % MEASURE_BUCKETS;
    for (DWORD k = 0; k < n; ++k) {
      const SMeasureBucket& bucket = buckets[i];
      computed.time += bucket.time;
      computed.calls += bucket.calls;
      for (int c = 0; c < MEASURE_COUNTERS; ++c) computed.counters[c] += bucket.counters[c];
      // The highest average within one bucket, not the longest single call.
      if (bucket.calls > 0 && bucket.time / bucket.calls > maxTimePerCall) maxTimePerCall = bucket.time / bucket.calls;
      // Stops before the walk wraps into the newest buckets, which a lookback would otherwise
      // count as old.
      if (i == oldest) break;
      i = (i + MEASURE_BUCKETS - 1) % MEASURE_BUCKETS;
    }
  }
  displayCounter = counter;
}

float CMeasure::GetTime(DWORD interval, DWORD counter) {
  Refresh(interval, counter);
  return computed.time;
}

// With 10 ms of its own and children of 4 and 3 ms, the leak is 1 - 7 / 10 = 0.3. Sections are
// children too and count in the sum; the result is negative when the children add up to more than
// the measure.
float CMeasure::GetLeak(DWORD interval, DWORD counter) {
  CXxxLinkChain& children = GetChildren();
  if (children.GetCount() == 0) return 0;
  const float own = GetTime(interval, counter);
  float sum = 0;
  for (CXxxLinkItem* item = children.GetHead(); item != nullptr; item = item->next) {
    sum += static_cast<CMeasure*>(item)->GetTime(interval, counter);
  }
  if (own <= 0) return 0;
  return 1.0f - sum / own;
}

// A pass in progress keeps its start, so its whole time still arrives at the next Stop.
void CMeasure::Reset() {
  for (SMeasureBucket& bucket : buckets) bucket = SMeasureBucket{};
  totalTime = totalCalls = 0;
  for (DWORD& total : totalCounters) total = 0;
  ClearComputed();
  displayCounter = 0;
  for (CXxxLinkItem* item = counters.GetHead(); item != nullptr; item = item->next) {
    static_cast<CMemoryMeasure*>(item)->Reset();
  }
}

void CMeasure::ClearBucket(int index) {
  // Checked here because the counters' own ClearBucket takes the index as it is. The totals keep
  // what the bucket held.
  if (index < 0 || index >= MEASURE_BUCKETS) return;
  buckets[index] = SMeasureBucket{};
  for (CXxxLinkItem* item = counters.GetHead(); item != nullptr; item = item->next) {
    static_cast<CMemoryMeasure*>(item)->ClearBucket(index);
  }
}
