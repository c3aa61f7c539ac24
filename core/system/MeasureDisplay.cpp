/*
 * Turns the tree of measures into text for a panel or for the log, and moves the panel's cursor
 * and switches. BuildPanel picks the tree or the summary; both walk the measures, refresh each one
 * they print for an interval and append its text until the next entry would not fit. The print
 * operations read the panel's switches through the global g_pMeasureSystem, so what the key
 * commands change shows at the next build. The panel holds plain pointers to measures it does not
 * own, so ForgetPanelMeasure has to be called when one of them is deleted.
 */
#include "core/system/MeasureDisplay.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/errors/XxxLog.h"
#include "core/system/MeasureSystem.h"

namespace {

// Appends the formatted text (any length).
void AppendFormat(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendFormat(std::string& text, const char* format, ...) {
  char local[512];
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up args, so a second pass over the same arguments needs this copy,
  // taken beforehand.
  va_copy(again, args);
  const int n = std::vsnprintf(local, sizeof local, format, args);
  va_end(args);
  // A negative result is a formatting error: the text stays as it was.
  if (n < 0) {
    va_end(again);
    return;
  }
  // n is the full length without the terminating zero, even when the output was cut. 511
  // characters still fit in the local buffer; 512 take the other branch.
  if (n < static_cast<int>(sizeof local)) {
    text.append(local, static_cast<std::size_t>(n));
  } else {
    // One more than n, as vsnprintf also writes the terminating zero: 600 characters need 601
    // bytes, of which 600 are appended.
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, again);
    text.append(big.data(), static_cast<std::size_t>(n));
  }
  va_end(again);
}

void AppendIndent(std::string& text, const CMeasure* measure) {
  text.append(static_cast<std::size_t>(measure->GetDepth()) * 2, ' ');
}

CMeasureDisplay* Panel() { return g_pMeasureSystem; }

CMeasure* TreeRoot() { return g_pMeasureSystem != nullptr ? g_pMeasureSystem->GetRoot() : nullptr; }

// A share in per cent; 0 for a whole that is not above 0.
float Percent(float part, float whole) { return whole > 0.0f ? part / whole * 100.0f : 0.0f; }

// The change of the bytes in use over the interval: a 32-bit difference,
// so memory freed on balance reads as a negative size ("   -1.00K"), not
// as about 4 GB.
void FormatByteChange(DWORD change, char* buffer, int size) {
  const bool freed = static_cast<LONG>(change) < 0;
  // Taken in 64 bits, since 0x100000000 does not fit a DWORD. A change of 0xFFFFFC00 reads as
  // -1024 and gives 1024 here, the size to be formatted before the sign is put in.
  const ULONGLONG bytes = freed ? 0x100000000ull - change : change;
  if (MeasureFormatSize(bytes, buffer, size) < 0) {
    buffer[0] = '\0';
    return;
  }
  if (!freed) return;
  // The sign goes before the first digit, in a blank of the padding when
  // there is one.
  char* digit = buffer;
  while (*digit == ' ') ++digit;
  if (digit > buffer) {
    digit[-1] = '-';
    return;
  }
  const std::size_t length = std::strlen(buffer);
  // Without a blank to take, the text grows by one character; if that does not fit with its
  // terminating zero, the size stays without a sign.
  if (static_cast<int>(length) + 1 >= size) return;
  // The ranges overlap, which memmove allows and memcpy does not; length + 1 moves the terminating
  // zero too.
  std::memmove(buffer + 1, buffer, length + 1);
  buffer[0] = '-';
}

bool HasChildren(CMeasure* measure) { return measure->GetChildren().GetCount() > 0; }

CMeasure* FirstChild(CMeasure* measure) { return static_cast<CMeasure*>(measure->GetChildren().GetHead()); }

// Appends the measures below the given one, each parent before its children. The starting measure
// is not added and its own open state is not asked; a closed child is listed, but nothing below
// it.
void CollectBelow(CMeasure* measure, std::vector<CMeasure*>& out) {
  for (CXxxLinkItem* item = measure->GetChildren().GetHead(); item != nullptr; item = item->next) {
    auto* child = static_cast<CMeasure*>(item);
    out.push_back(child);
    if (child->IsOpen()) CollectBelow(child, out);
  }
}

}  // namespace

// ---- the measures' print operations ----------------------------------------

void CMemoryMeasure::Print(std::string& text, DWORD interval, DWORD counter) {
  Refresh(interval, counter);
  AppendFormat(text, "   %s %d", GetName() != nullptr ? GetName() : "", static_cast<int>(value));
}

void CMeasure::PrintCounters(std::string& text, DWORD interval, DWORD counter) {
  for (CXxxLinkItem* item = counters.GetHead(); item != nullptr; item = item->next) {
    // The line break comes before each counter, not after it, so what Print appends next continues
    // on the last counter's line.
    text += " \n";
    AppendIndent(text, this);
    static_cast<CMemoryMeasure*>(item)->Print(text, interval, counter);
  }
}

// Appends the share of time and either the call details or the leak figure, then the counters if
// they are due. The share is of the parent's time, but of the whole interval for a measure without
// a parent or directly below the root, for the display root, and when absolute percentages are on.
// With 5 ms used, a parent at 20 ms and an interval of 1000 ms, that is 25 % or 0.5 %.
void CMeasure::PrintStats(std::string& text, DWORD interval, DWORD counter) {
  CMeasureDisplay* panel = Panel();
  auto* parent = static_cast<CMeasure*>(GetParent());
  const bool absolute = panel != nullptr && panel->IsAbsolutePercent();
  const bool isDisplayRoot = panel != nullptr && panel->GetDisplayRoot() == this;
  Refresh(interval, counter);
  // Copied before the parent is asked for its figures, so that a refresh it sets off cannot change
  // this line's numbers halfway.
  const float time = computed.time;
  const float calls = computed.calls;
  float percent;
  if (parent != nullptr && parent != TreeRoot() && !absolute && !isDisplayRoot) {
    percent = Percent(time, parent->GetTime(interval, counter));
  } else {
    percent = Percent(time, static_cast<float>(interval));
  }
  const bool details = panel != nullptr && (panel->HasMeasureDetails() || panel->IsPrintingAll());
  if (details) {
    const float parentCalls = parent != nullptr ? (parent->Refresh(interval, counter), parent->GetComputed().calls) : 0.0f;
    // Each division is guarded against a zero divisor. For 10 calls in 20 ms under a parent with 4
    // calls: 2.5 calls per parent call, 2 ms on average and a rate of 500 per second.
    const float perParent = parentCalls != 0.0f ? calls / parentCalls : calls;
    const float average = calls != 0.0f ? time / calls : 0.0f;
    const float rate = time > 0.0f ? calls / time * 1000.0f : 0.0f;
    // The rate is at most what a float holds; whole numbers above int's
    // range show as its largest.
    const int fps = rate < 2147483520.0f ? static_cast<int>(rate) : 2147483647;
    AppendFormat(text,
                 "[%6.2f %%] : %14.3f ms Call:%5.2f (Avg time :%0.3f ms = %d FPS  Call:%5.2f Max time: %0.3f ms)",
                 percent, time, calls, average, fps, perParent, maxTimePerCall);
  } else {
    AppendFormat(text, "[%6.2f %%]     leak: %.2f %%", percent, GetLeak(interval, counter) * 100.0f);
  }
  const bool counters = panel != nullptr && (panel->IsShowingCounters() || panel->IsPrintingAll());
  // On the panel just the cursor's measure lists its counters, which keeps the tree short;
  // printing all lists them for each measure printed.
  if (counters && (panel->GetCursor() == this || panel->IsPrintingAll())) PrintCounters(text, interval, counter);
}

// Builds the measure's whole entry in a string of its own and appends it to text only if it fits.
// False means that text is unchanged and full for this entry, which ends the tree walk.
bool CMeasure::Print(std::string& text, DWORD interval, DWORD counter, int kind) {
  Refresh(interval, counter);
  std::string line;
  AppendIndent(line, this);
  const bool children = HasChildren(this);
  // The mark before the name shows '-' for an open measure with children, '+' for a closed one and
  // a blank for one without; '*' is added for a measure marked for the graph.
  if (children) {
    if (IsOpen()) line += graphMark != 0 ? "*-" : " -";
    else line += graphMark != 0 ? "*+" : " +";
  } else {
    line += graphMark != 0 ? " *" : "  ";
  }
  std::string name = GetName() != nullptr ? GetName() : "";
  if (kind == MEASURE_PRINT_CURSOR) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char above 127 may have.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  AppendFormat(line, "%-20s", name.c_str());
  line += kind == MEASURE_PRINT_CURSOR ? " * " : kind == MEASURE_PRINT_HIGHLIGHT ? " ! " : "   ";
  PrintStats(line, interval, counter);
  // PrintStats may have refreshed for the parent's sake only; the figures
  // below are this measure's own.
  Refresh(interval, counter);
  char size[64];
  FormatByteChange(computed.counters[1], size, static_cast<int>(sizeof size));
  AppendFormat(line, " MemoryUsage %s %d  ", size, static_cast<int>(computed.counters[0]));
  line += " \n";
  // Text and line together stay below MEASURE_PANEL_SIZE, leaving room for a terminating zero: a
  // sum of 31,999 passes, 32,000 does not.
  if (text.size() + line.size() >= static_cast<std::size_t>(MEASURE_PANEL_SIZE)) return false;
  text += line;
  return true;
}

// One summary line: the share of the parent's time, or of the interval directly below the root,
// and the call count in the FPS column. Unlike PrintStats it ignores the absolute percentage
// switch.
void CMeasure::PrintSummary(std::string& text, DWORD interval, DWORD counter) {
  AppendFormat(text, "%-15s", GetName() != nullptr ? GetName() : "");
  Refresh(interval, counter);
  const float time = computed.time;
  const float calls = computed.calls;
  auto* parent = static_cast<CMeasure*>(GetParent());
  const float percent = parent != nullptr && parent != TreeRoot() ? Percent(time, parent->GetTime(interval, counter))
                                                                  : Percent(time, static_cast<float>(interval));
  AppendFormat(text, "     CPU:  %3.1f     FPS:  %3.1f\n", percent, calls);
}

// ---- the panel ----------------------------------------------------------------

void CMeasureDisplay::Show(int newMode) {
  mode = newMode;
  shown = 1;
  frozen = 0;
}

// The ancestors are opened because the cursor commands look the cursor up among the visible
// measures, where one under a closed parent is missing. The measure's own open state stays; null
// just clears the cursor.
void CMeasureDisplay::SetCursorPath(CMeasure* measure) {
  cursor = measure;
  for (CXxxTreeNode* node = measure != nullptr ? measure->GetParent() : nullptr; node != nullptr;
       node = node->GetParent()) {
    node->SetOpen(true);
  }
}

// Searches closed measures as well. The list grows while it is walked: with A (child A1) and B
// below the root it becomes root, A, B and then root, A, A1, B. It is walked by index, since an
// insertion may move the elements and invalidate iterators.
CMeasure* CMeasureDisplay::FindByName(const char* name) const {
  if (name == nullptr || root == nullptr) return nullptr;
  std::vector<CMeasure*> all;
  all.push_back(root);
  for (std::size_t i = 0; i < all.size(); ++i) {
    CMeasure* measure = all[i];
    if (measure->GetName() != nullptr && strcasecmp(measure->GetName(), name) == 0) return measure;
    // Depth first: the children go right after their parent.
    std::vector<CMeasure*> children;
    for (CXxxLinkItem* item = measure->GetChildren().GetHead(); item != nullptr; item = item->next)
      children.push_back(static_cast<CMeasure*>(item));
    all.insert(all.begin() + static_cast<std::ptrdiff_t>(i) + 1, children.begin(), children.end());
  }
  return nullptr;
}

void CMeasureDisplay::CollectVisible(std::vector<CMeasure*>& out) const {
  out.clear();
  CMeasure* start = displayRoot != nullptr ? displayRoot : root;
  if (start != nullptr) CollectBelow(start, out);
}

void CMeasureDisplay::BuildPanel(std::string& text, DWORD interval) {
  text.clear();
  if (mode == MEASURE_MODE_TREE) BuildTree(text, interval);
  else BuildSummary(text);
}

// Writes the header, then one entry per visible measure, and stops at the first that does not fit,
// keeping what is already written. A pending lock request takes effect here, so the text that
// announces the lock is the one that stays frozen.
void CMeasureDisplay::BuildTree(std::string& text, DWORD interval) {
  AppendFormat(text, "Measure Time Interval: %d ms", static_cast<int>(interval));
  if (lockRequest != 0) {
    text += "     DISPLAY LOCKED";
    frozen = 1;
  }
  text += showCounters != 0 ? "     Showing Variables" : "     NOT Showing Variables";
  text += absolutePercent != 0 ? "     Absolut CPU percent" : "     Parent CPU percent";
  text += "\n\n";
  CMeasure* start = displayRoot != nullptr ? displayRoot : root;
  if (displayRoot != nullptr) {
    if (!displayRoot->Print(text, interval, displayCounter, MEASURE_PRINT_PLAIN)) return;
  } else {
    text += "/\n";
  }
  if (start == nullptr) return;
  // Depth first with an explicit stack of the next sibling to visit, so that
  // a measure that moves up among its siblings does not disturb the walk.
  std::vector<CXxxLinkItem*> stack;
  stack.push_back(start->GetChildren().GetHead());
  while (!stack.empty()) {
    CXxxLinkItem* item = stack.back();
    if (item == nullptr) {
      stack.pop_back();
      continue;
    }
    // The next sibling is stored before the measure is printed and perhaps swapped, so the walk
    // goes on from the right place.
    stack.back() = item->next;
    auto* measure = static_cast<CMeasure*>(item);
    const int kind = measure == cursor ? MEASURE_PRINT_CURSOR : MEASURE_PRINT_PLAIN;
    if (!measure->Print(text, interval, displayCounter, kind)) return;
    auto* previous = static_cast<CMeasure*>(item->prev);
    CXxxTreeNode* parent = measure->GetParent();
    // Sorting is spread over the builds: a measure slower than the one before it trades places
    // after both are printed, so the new order shows next time. Times of 2, 5 and 7 become 5, 7, 2
    // after one build and 7, 5, 2 after the next.
    if (previous != nullptr && parent != nullptr && (static_cast<CMeasure*>(parent)->GetFlags() & MEASURE_SORT_BY_TIME) != 0 &&
        previous->GetTime(interval, displayCounter) < measure->GetTime(interval, displayCounter)) {
      parent->SwapChildren(previous, measure);
    }
    if (measure->IsOpen() && HasChildren(measure)) stack.push_back(measure->GetChildren().GetHead());
  }
}

void CMeasureDisplay::BuildSummary(std::string& text) {
  text += "Measures";
  std::vector<CMeasure*> visible;
  CollectVisible(visible);
  std::string entry;
  for (CMeasure* measure : visible) {
    entry.clear();
    // The interval is fixed at 1000 ms here, so 250 ms of a measure directly below the root reads
    // as 25 %.
    measure->PrintSummary(entry, 1000, displayCounter);
    if (text.size() + entry.size() >= static_cast<std::size_t>(MEASURE_PANEL_SIZE)) break;
    text += entry;
  }
}

void CMeasureDisplay::CursorUp() {
  std::vector<CMeasure*> visible;
  CollectVisible(visible);
  auto at = std::find(visible.begin(), visible.end(), cursor);
  // A cursor that is null or hidden under a closed measure is not found and stays put, as does one
  // on the first line.
  if (at == visible.end() || at == visible.begin()) return;
  CMeasure* previous = *(at - 1);
  if (previous != displayRoot) cursor = previous;
}

void CMeasureDisplay::CursorDown() {
  std::vector<CMeasure*> visible;
  CollectVisible(visible);
  auto at = std::find(visible.begin(), visible.end(), cursor);
  if (at == visible.end() || at + 1 == visible.end()) return;
  CMeasure* next = *(at + 1);
  if (displayRoot != nullptr && next->GetParent() == displayRoot->GetParent()) return;
  cursor = next;
}

// Works in two steps: an open measure is closed first; from a closed one the cursor moves to the
// parent and closes that. It does not climb to the root or the display root, which are not among
// the listed measures.
void CMeasureDisplay::CursorLeft() {
  if (cursor == nullptr) return;
  if (cursor->IsOpen()) {
    cursor->SetOpen(false);
    return;
  }
  auto* parent = static_cast<CMeasure*>(cursor->GetParent());
  if (parent == nullptr || parent == root || parent == displayRoot) return;
  cursor = parent;
  parent->SetOpen(false);
}

void CMeasureDisplay::CursorRight() {
  if (cursor == nullptr || !HasChildren(cursor)) return;
  // Opened before the cursor moves down, so that the child is among the visible measures.
  cursor->SetOpen(true);
  cursor = FirstChild(cursor);
}

void CMeasureDisplay::IntervalUp() {
  // The limit is tested before adding, so the interval does not pass the maximum: 9750 becomes
  // 10000, while 9800 stays.
  if (displayInterval <= MEASURE_INTERVAL_MAX - MEASURE_INTERVAL_STEP) displayInterval += MEASURE_INTERVAL_STEP;
}

void CMeasureDisplay::IntervalDown() {
  // The interval is unsigned; without the test, 100 less 250 would wrap to about four billion.
  if (displayInterval >= MEASURE_INTERVAL_STEP) displayInterval -= MEASURE_INTERVAL_STEP;
}

// Locking is a request that BuildTree turns into the frozen state; unlocking clears both at once.
// A second call before the tree is built just repeats the request.
void CMeasureDisplay::ToggleLocking() {
  if (frozen != 0) {
    frozen = 0;
    lockRequest = 0;
  } else {
    lockRequest = 1;
  }
}

void CMeasureDisplay::ClearMarked() {
  // A measure's graphMark and its place in marked have to change together, as the tree shows the
  // flag while GetMarked returns the list.
  for (CMeasure* measure : marked) measure->graphMark = 0;
  marked.clear();
}

void CMeasureDisplay::ToggleGraphMark() {
  if (cursor == nullptr) return;
  if (cursor->graphMark != 0) {
    cursor->graphMark = 0;
    marked.erase(std::remove(marked.begin(), marked.end(), cursor), marked.end());
  } else {
    cursor->graphMark = 1;
    marked.push_back(cursor);
  }
}

// Clears just the references to this one measure, so each measure deleted along with it needs a
// call of its own.
void CMeasureDisplay::ForgetPanelMeasure(CMeasure* measure) {
  if (cursor == measure) cursor = nullptr;
  if (displayRoot == measure) displayRoot = nullptr;
  if (highlighted == measure) highlighted = nullptr;
  marked.erase(std::remove(marked.begin(), marked.end(), measure), marked.end());
  if (root == measure) root = nullptr;
}

// ---- the log ------------------------------------------------------------------

void CMeasureSystem::PrintLog() {
  if (root == nullptr) return;
  const bool wasAll = printAll;
  // The print operations see this switch through g_pMeasureSystem; it is put back at the end so
  // that the panel keeps its own settings.
  printAll = true;
  std::vector<CMeasure*> all;
  all.push_back(root);
  std::string line;
  while (!all.empty()) {
    CMeasure* measure = all.back();
    all.pop_back();
    std::vector<CMeasure*> children;
    for (CXxxLinkItem* item = measure->GetChildren().GetHead(); item != nullptr; item = item->next)
      children.push_back(static_cast<CMeasure*>(item));
    // Pushed in reverse because the last element is taken first: children A, B, C go in as C, B, A
    // and come out in their own order.
    all.insert(all.end(), children.rbegin(), children.rend());
    line = "MEASURE: (LOG) ";
    // Counter 0: every measure sums its totals now, whatever an earlier
    // display left in it.
    if (!measure->Print(line, 9999999, 0, MEASURE_PRINT_PLAIN)) continue;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // Passed as an argument, not as the format, so a percent sign in the line is printed as it is.
    XxxLog("%s", line.c_str());
  }
  printAll = wasAll;
}
