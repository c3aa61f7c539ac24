/*
 * Runs the weather panel: it lists the sets of one weather parameter of the view's map, edits
 * them, plays a preview and records every edit for undo. CWeatherEditAction holds the shared
 * state, namely the bound parameter, the map's weather and the current set, and SelectParameter
 * binds all three before an edit can work. Edits to the list go through RecordBlock first and
 * change the map only if it agrees; edits of values and intervals keep g_WeatherValueRecording
 * open from a spinner's press to its release. ApplyUndoData turns each block into its own
 * opposite, so one block serves undo and redo.
 */
#include "editor/terrain/Weather.h"

#include <cstdio>
#include <cstring>

#include "core/controlkit/BoundControls.h"
#include "core/controlkit/ControlBinding.h"
#include "core/controlkit/SpinControl.h"
#include "platform/win32/Win32CommonControls.h"
#include "core/memory/MemoryControl.h"
#include "editor/shell/EditorDocument.h"
#include "editor/terrain/LightDirection.h"
#include "editor/shell/EditorSettingsArchive.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/ToolPalette.h"
#include "editor/tools/UndoRecording.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"

namespace {

CWeatherEditAction g_WeatherEditAction;
// The open value or interval change (from a spin's press to its release).
UndoRecording g_WeatherValueRecording;
PFNWEATHERPRESETSDIALOG g_pfnWeatherPresetsDialog = nullptr;

DWORD WeatherSystemTicks() { return GetTickCount(); }

// The suffix brings its own leading space: a parameter named "Fog" with " adding" gives "Weather:
// Fog adding".
std::string WeatherActionName(const CWeatherParameter* parameter, const char* suffix) {
  return std::string("Weather: ") + (parameter != nullptr ? parameter->GetName() : "") + suffix;
}

}  // namespace

void SetWeatherPresetsDialog(PFNWEATHERPRESETSDIALOG dialog) { g_pfnWeatherPresetsDialog = dialog; }

// Sets are counted from 0 in the code and from 1 in the list, so index 0 of "Rain" with 60000
// reads "Rain 01     60000". The text is cut at 127 characters, which lets the 128-byte buffers of
// SetListProc hold any line.
std::string WeatherSetLine(const char* name, int index, DWORD interval) {
  char line[128];
  std::snprintf(line, sizeof(line), "%s %02d     %u", name, index + 1, static_cast<unsigned>(interval));
  return line;
}

void RefreshWeatherView(CEditorView* view) {
  if (view == nullptr || view->GetDocument() == nullptr) return;
  view->GetDocument()->MarkModified();
  view->Render(true);
}

CWeatherEditAction& WeatherEditAction() { return g_WeatherEditAction; }

void ResetWeatherPanel() {
  // An open change is dropped first, while the action still holds the parameter and weather it was
  // started with.
  g_WeatherValueRecording.Cancel();
  CWeatherEditAction& a = g_WeatherEditAction;
  a.parameter = nullptr;
  a.weather = nullptr;
  a.type = 0;
  a.currentSet = 0;
  a.savedType = kWeatherAmbientSound;
  a.repeatDissolving = 0;
  a.previewTime = 0;
  a.testRunning = false;
  a.testStartTick = 0;
  a.currentPreviewTime = 0;
  a.tickCount = nullptr;
  if (SSettingValue* setting = EditorSetting(20, 110, 20)) setting->number = 0;
  SetWindBoneLevel(0);
}

CWeatherEditAction::CWeatherEditAction() {
  flags = 0;
  commandId = kWeatherSetList;
}

// Points into the map itself, so it must not be kept once that map may go; Rebind and
// SelectParameter renew or clear it.
SMapWeather* CWeatherEditAction::WeatherOf(CEditorView* view) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  return map != nullptr ? &map->m_Tracks : nullptr;
}

HWND CWeatherEditAction::Control(int id) const {
  return window != nullptr ? FindPaletteControl(window, id) : nullptr;
}

// Undo blocks store this index and not a pointer, so a replay can look the map up again. It is -1
// when there is no document or no map.
std::int32_t CWeatherEditAction::MapIndexOf(CEditorView* view) const {
  CEditorDocument* document = view != nullptr ? view->GetDocument() : nullptr;
  return document != nullptr && view->GetMap() != nullptr ? document->GetMapIndex(view->GetMap()) : -1;
}

// Binds parameter, weather and type together, then fills the list and the controls. Without a view
// it clears the controls and leaves savedType alone, so the next Refresh with a view returns to
// the same parameter.
void CWeatherEditAction::SelectParameter(CEditorView* view, int newType) {
  if (HWND combo = Control(kWeatherParameterCombo)) {
    const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
      if (SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == newType)
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
  }
  CWeatherParameter* next = WeatherParameter(newType);
  if (next == nullptr) return;
  if (view != nullptr && WeatherOf(view) != nullptr) {
    // The old parameter's controls are blanked while it is still bound, because after the
    // assignment below nothing here remembers which one it was.
    if (newType != savedType && parameter != nullptr) parameter->ShowSet(nullptr, -1);
    savedType = newType;
    if (SSettingValue* setting = EditorSetting(20, 110, 20)) setting->number = static_cast<std::uint32_t>(newType);
    parameter = next;
    weather = WeatherOf(view);
    type = static_cast<std::uint8_t>(newType);
    // Parameters can have different numbers of sets, so an index left from another one may be past
    // the end: set 5 of a parameter with 3 sets becomes set 0.
    if (currentSet < 0 || static_cast<DWORD>(currentSet) >= parameter->GetSetCount(*weather)) currentSet = 0;
    parameter->ShowSet(weather, currentSet);
    RefreshSetList(view, currentSet);
  } else {
    // Without a view no map's weather is bound (its map may go).
    weather = nullptr;
    ResetControls();
    RefreshSetList(nullptr, 0);
  }
  SelectSet(view, currentSet);
}

void CWeatherEditAction::Refresh(CEditorView* view) {
  // SelectParameter reads savedType as the previous parameter. Binding it here first makes the two
  // equal, so no controls are blanked on a plain refresh.
  parameter = WeatherParameter(savedType);
  SelectParameter(view, savedType);
}

// Shows the set's interval and moves the preview to the moment the set begins. It does not fill
// the parameter's own controls; callers do that with ShowSet. With nothing bound the interval
// field shows 0.
void CWeatherEditAction::SelectSet(CEditorView* view, int index) {
  currentSet = index;
  const bool live = view != nullptr && parameter != nullptr && weather != nullptr;
  const BYTE* set = live ? parameter->GetSet(*weather, index) : nullptr;
  DWORD interval = 0;
  // A set begins with its interval as a four-byte number. It is copied out and not read through a
  // cast, as the set is only known as bytes.
  if (set != nullptr) std::memcpy(&interval, set, sizeof(interval));
  if (HWND spin = Control(kWeatherIntervalSpin)) SendMessageA(spin, WX_SPIN_SETVALUE, 0, reinterpret_cast<LPARAM>(&interval));
  if (!live) return;
  previewTime = SetStartTime(index);
  ShowTime(view, false);
  view->Render(true);
}

// The sum of the intervals before the set: with 1000, 2000 and 3000, set 2 starts at 3000 and set
// 0 at 0. Night frames do not follow one another in this way and start at 0.
DWORD CWeatherEditAction::SetStartTime(int index) const {
  if (parameter == nullptr || weather == nullptr || parameter->Type() == kWeatherNightFrames) return 0;
  DWORD time = 0;
  for (int i = 0; i < index; ++i) {
    const BYTE* set = parameter->GetSet(*weather, i);
    if (set == nullptr) break;
    DWORD interval = 0;
    std::memcpy(&interval, set, sizeof(interval));
    time += interval;
  }
  return time;
}

// The cycle is the total duration of the light sets on the document's first map, whichever map the
// view shows and whichever parameter is bound. It is 0 without a document or without light sets.
DWORD CWeatherEditAction::CycleLength(CEditorView* view) const {
  CEditorDocument* document = view != nullptr ? view->GetDocument() : nullptr;
  CMap* first = document != nullptr ? document->GetFirstMap() : nullptr;
  if (first == nullptr) return 0;
  DWORD length = 0;
  for (DWORD i = 0; i < first->m_Tracks.m_LightSet.GetCount(); ++i) length += first->m_Tracks.m_LightSet[i].dwDuration;
  return length;
}

// Answers the time to draw at a given tick and, during a test, moves the time field along with it.
// Outside a test it is simply the time the user set.
DWORD CWeatherEditAction::PreviewTimeAt(CEditorView* view, DWORD tick) {
  if (!testRunning) {
    currentPreviewTime = previewTime;
    return currentPreviewTime;
  }
  // The subtraction is unsigned, so the elapsed time stays right when the tick counter wraps
  // around to 0.
  DWORD time = previewTime + (tick - testStartTick);
  const DWORD cycle = CycleLength(view);
  // With a cycle of 1000, a start of 800 and 500 elapsed, the time is 1300: repeating shows 300,
  // otherwise the test stops and the time returns to 800. Exactly 1000 is still within the cycle.
  // A cycle of 0 has no end, and the test on it also keeps the modulo from dividing by zero.
  if (cycle != 0 && time > cycle) {
    if (repeatDissolving != 0) {
      time %= cycle;
    } else {
      StopTest(view);
      time = previewTime;
    }
  }
  currentPreviewTime = time;
  ShowTime(view, false);
  return time;
}

void CWeatherEditAction::ShowTime(CEditorView* view, bool recompute) {
  HWND spin = Control(kWeatherTimeSpin);
  DWORD shown = 0;
  if (view != nullptr) shown = testRunning ? currentPreviewTime : previewTime;
  if (spin == nullptr) return;
  if (recompute && view != nullptr) {
    // The field's range is the cycle.
    (void)CycleLength(view);
  }
  SendMessageA(spin, WX_SPIN_SETVALUE, 0, reinterpret_cast<LPARAM>(&shown));
}

void CWeatherEditAction::StartTest(CEditorView* view) {
  HWND box = Control(kWeatherTestButton);
  // A missing box counts as checked, so a test can be started without the panel. With the box
  // present, the click has already changed its state, and an unchecked box means stop.
  const bool checked = box == nullptr || SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
  if (!checked || view == nullptr) {
    StopTest(view);
    return;
  }
  testRunning = true;
  // The clock can be replaced through tickCount. The ticks later given to PreviewTimeAt must come
  // from the same clock, or the elapsed time means nothing.
  testStartTick = (tickCount != nullptr ? tickCount : &WeatherSystemTicks)();
}

void CWeatherEditAction::StopTest(CEditorView* view) {
  if (HWND box = Control(kWeatherTestButton)) SendMessageA(box, BM_SETCHECK, BST_UNCHECKED, 0);
  // Cleared before ShowTime, which would otherwise show the last running time and not the time the
  // user set.
  testRunning = false;
  ShowTime(view, false);
}

void CWeatherEditAction::ResetControls() {
  // Blanks the controls of all parameters, not only the bound one, because the panel holds the
  // controls of every type at once.
  for (int i = 0; i < kWeatherTypeCount; ++i) WeatherParameter(i)->ShowSet(nullptr, -1);
}

// Rebuilds the list from the map's data and sets which buttons may be used. It stops a running
// test as well, so any edit that ends here also ends the preview.
void CWeatherEditAction::RefreshSetList(CEditorView* view, int index) {
  HWND list = Control(kWeatherSetList);
  auto enable = [&](int id, bool on) {
    if (HWND control = Control(id)) EnableWindow(control, on ? TRUE : FALSE);
  };
  if (view == nullptr || parameter == nullptr || weather == nullptr) {
    for (int id : {kWeatherAddButton, kWeatherDuplicateButton, kWeatherDeleteButton, kWeatherTestButton})
      enable(id, false);
    if (list != nullptr) SendMessageA(list, LB_RESETCONTENT, 0, 0);
    return;
  }
  StopTest(view);
  const DWORD count = parameter->GetSetCount(*weather);
  enable(kWeatherTestButton, true);
  // Night frames are a fixed group that cannot be added to or deleted from. For the others, delete
  // needs at least 2 sets, as a parameter must keep one.
  const bool night = parameter->Type() == kWeatherNightFrames;
  enable(kWeatherAddButton, !night);
  enable(kWeatherDuplicateButton, !night);
  enable(kWeatherDeleteButton, !night && count >= 2);
  if (list != nullptr) {
    // Drawing is switched off while the lines are replaced, so the list does not flicker; the
    // InvalidateRect below then paints it once.
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (DWORD i = 0; i < count; ++i) {
      DWORD interval = 0;
      std::memcpy(&interval, parameter->GetSet(*weather, static_cast<int>(i)), sizeof(interval));
      const std::string line = WeatherSetLine(parameter->GetName(), static_cast<int>(i), interval);
      SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
  }
  ShowTime(view, true);
}

// Stores one finished undo step for a change of the set list and must be called before that
// change. It takes over the copy in every case: either the block keeps it or it is freed here, so
// the caller must not touch it afterwards. False means the change must not be made.
bool CWeatherEditAction::RecordBlock(CEditorView* view, const char* suffix, bool ask, std::uint8_t operation, int index,
                                     DWORD aux, void* copy) {
  UndoRecording recording;
  const std::string name = WeatherActionName(parameter, suffix);
  if (!recording.Begin(view->GetDocument(), this, name.c_str(), 0, ask)) {
    XxxFree(copy);
    return false;
  }
  auto* block = recording.Add<SWeatherUndoBlock>();
  if (!recording.CanChange()) {
    XxxFree(copy);
    return false;
  }
  if (block != nullptr) {
    *block = SWeatherUndoBlock{operation, type, 0, index, aux, MapIndexOf(view), copy};
  } else {
    // The change is allowed but no block was given, so nobody would ever free the copy. The answer
    // is still true, and the caller goes on with the change.
    XxxFree(copy);
  }
  recording.End();
  return true;
}

// Inserts the given set, or a default one when it is null. Refresh runs after currentSet is
// changed, since it fills the list and selects that row.
void CWeatherEditAction::AddSet(CEditorView* view, int index, const void* set, bool record) {
  if (view == nullptr || parameter == nullptr || weather == nullptr) return;
  if (parameter->Type() == kWeatherNightFrames) return;
  if (record && !RecordBlock(view, " adding", true, kWeatherSetAdded, index, 0, nullptr)) return;
  if (set != nullptr)
    parameter->InsertSet(*weather, index, set);
  else
    parameter->InsertDefaultSet(*weather, index, kWeatherNewSetInterval);
  currentSet = index;
  Refresh(view);
  parameter->ShowSet(weather, currentSet);
}

void CWeatherEditAction::RemoveSet(CEditorView* view, int index, bool record) {
  if (view == nullptr || parameter == nullptr || weather == nullptr) return;
  if (parameter->GetSetCount(*weather) <= 1 || parameter->Type() == kWeatherNightFrames) return;
  // The copy is made only when recording, and while the set still exists; RecordBlock then owns
  // it. The undo inserts this copy at the same index.
  if (record && !RecordBlock(view, " deleting", true, kWeatherSetDeleted, index, 0, parameter->CopySet(*weather, index)))
    return;
  parameter->DeleteSet(*weather, index);
  // The set before the deleted one becomes current: deleting set 3 selects 2, deleting set 0
  // selects the new set 0.
  currentSet = index - 1 < 0 ? 0 : index - 1;
  parameter->ShowSet(weather, currentSet);
  Refresh(view);
}

void CWeatherEditAction::ExchangeSets(CEditorView* view, int a, int b, bool record) {
  if (view == nullptr || parameter == nullptr || weather == nullptr) return;
  const DWORD count = parameter->GetSetCount(*weather);
  // Both indexes come from rows of the list box, which may no longer agree with the data, so they
  // are checked before anything is recorded.
  if (a < 0 || b < 0 || static_cast<DWORD>(a) >= count || static_cast<DWORD>(b) >= count) return;
  // The second index travels in the block's aux field, as an exchange needs no copy of either set.
  if (record && !RecordBlock(view, " swapping", true, kWeatherSetsExchanged, a, static_cast<DWORD>(b), nullptr)) return;
  parameter->SwapSets(*weather, a, b);
  currentSet = a;
  parameter->ShowSet(weather, a);
  Refresh(view);
}

void CWeatherEditAction::AddDefault(CEditorView* view) {
  if (parameter == nullptr || weather == nullptr) return;
  // The set count is used as the index, so a new set is placed after the last one.
  AddSet(view, static_cast<int>(parameter->GetSetCount(*weather)), nullptr, true);
}

void CWeatherEditAction::Duplicate(CEditorView* view) {
  if (parameter == nullptr || weather == nullptr) return;
  void* copy = parameter->CopySet(*weather, currentSet);
  if (copy == nullptr) return;
  AddSet(view, static_cast<int>(parameter->GetSetCount(*weather)), copy, true);
  // The copy belongs to this function and is freed whether AddSet went through or not. InsertSet
  // must therefore take over the content and not the pointer; ApplyUndoData relies on the same.
  XxxFree(copy);
}

void CWeatherEditAction::Delete(CEditorView* view) {
  if (parameter == nullptr || weather == nullptr || parameter->GetSetCount(*weather) <= 1) return;
  RemoveSet(view, currentSet, true);
}

// Opens the change with a copy of the whole current set, so one block covers any value the user
// moves. After true, EndValueChange or CancelValueChange must follow, as the recording stays open.
bool CWeatherEditAction::BeginValueChange(CEditorView* view) {
  if (view == nullptr || parameter == nullptr || weather == nullptr) return false;
  const std::string name = WeatherActionName(parameter, " changing");
  if (!g_WeatherValueRecording.Begin(view->GetDocument(), this, name.c_str())) return false;
  auto* block = g_WeatherValueRecording.Add<SWeatherUndoBlock>();
  if (!g_WeatherValueRecording.CanChange()) return false;
  if (block != nullptr)
    *block = SWeatherUndoBlock{kWeatherValuesChanged, type, 0, currentSet, 0, MapIndexOf(view),
                               parameter->CopySet(*weather, currentSet)};
  return true;
}

void CWeatherEditAction::EndValueChange() { g_WeatherValueRecording.End(); }
void CWeatherEditAction::CancelValueChange() { g_WeatherValueRecording.Cancel(); }
bool CWeatherEditAction::IsRecordingValue() const { return g_WeatherValueRecording.IsOpen(); }

void CWeatherEditAction::ChangeValue(CEditorView* view, int control, const void* value) {
  if (parameter == nullptr || weather == nullptr || !parameter->OwnsControl(control)) return;
  // The value is tested before the recording is opened, so one that the parameter turns down
  // leaves no empty undo step.
  if (!parameter->AcceptsValue(control, value) || !BeginValueChange(view)) return;
  parameter->SetValue(*weather, currentSet, control, value);
  RefreshWeatherView(view);
  EndValueChange();
}

void CWeatherEditAction::OnValueMessage(UINT message, int control, const void* value, CEditorView* view) {
  if (parameter == nullptr || weather == nullptr || !parameter->OwnsControl(control)) return;
  switch (message) {
    case WX_SPIN_TRACKSTART:
      BeginValueChange(view);
      break;
    case WX_SPIN_VALUESET:
      // A value outside an open change (a refused recording) is not stored.
      if (value != nullptr && g_WeatherValueRecording.CanChange() &&
          parameter->SetValue(*weather, currentSet, control, value))
        RefreshWeatherView(view);
      break;
    case WX_SPIN_TRACKCHANGED:
      EndValueChange();
      break;
    // The spinner came back to where it began: the step is dropped and the controls are filled
    // again from the set.
    case WX_SPIN_TRACKSAME:
      CancelValueChange();
      parameter->ShowSet(weather, currentSet);
      break;
    default:
      break;
  }
}

// Only the old interval is needed to undo this change, so it goes into aux and no copy of the set
// is made. A spinner other than the interval one is ignored, as OnCommand passes on every press.
void CWeatherEditAction::BeginIntervalChange(int control, CEditorView* view) {
  if (control != kWeatherIntervalSpin || view == nullptr || parameter == nullptr || weather == nullptr) return;
  const BYTE* set = parameter->GetSet(*weather, currentSet);
  if (set == nullptr) return;
  DWORD interval = 0;
  std::memcpy(&interval, set, sizeof(interval));
  const std::string name = WeatherActionName(parameter, " interval changing");
  if (!g_WeatherValueRecording.Begin(view->GetDocument(), this, name.c_str())) return;
  auto* block = g_WeatherValueRecording.Add<SWeatherUndoBlock>();
  if (block != nullptr)
    *block = SWeatherUndoBlock{kWeatherIntervalChanged, type, 0, currentSet, interval, MapIndexOf(view), nullptr};
}

// Writes only while a change is open, so a refused recording leaves the set as it was. Values are
// held to 100000000, the same top as the spinner's range: 250000000 is stored as 100000000.
void CWeatherEditAction::SetInterval(CEditorView* view, DWORD interval) {
  if (parameter == nullptr || weather == nullptr || !g_WeatherValueRecording.CanChange()) return;
  BYTE* set = parameter->GetSet(*weather, currentSet);
  if (set == nullptr) return;
  // An interval of 0 would leave the set no time of its own.
  if (parameter->Type() != kWeatherNightFrames && interval < 1) interval = 1;
  if (interval > 100000000) interval = 100000000;
  std::memcpy(set, &interval, sizeof(interval));
  RefreshWeatherView(view);
}

void CWeatherEditAction::Rebind(CEditorView* view) {
  // A change never goes to a map the view no longer shows.
  if (parameter != nullptr && !IsRecordingValue()) weather = WeatherOf(view);
}

void CWeatherEditAction::InitPalette() {
  // The parameter the panel showed last time (the settings keep it within
  // the twelve).
  if (const SSettingValue* setting = EditorSetting(20, 110, 20); setting != nullptr && setting->number < kWeatherTypeCount)
    savedType = static_cast<int>(setting->number);
  previewTime = 0;
  currentSet = 0;
  SelectParameter(nullptr, savedType);
  ShowTime(nullptr, false);
}

// Leaves the panel empty with no weather bound; OnViewActivated fills it when a view arrives.
void CWeatherEditAction::UpdatePalette() {
  currentSet = 0;
  SelectParameter(nullptr, savedType);
  RefreshSetList(nullptr, 0);
}

void CWeatherEditAction::OnViewActivated(CEditorView* view, CEditorView* /*previous*/) {
  currentSet = 0;
  Refresh(view);
}

// Lets the user drag one row of the list to another place. During the drag only the texts move;
// the map's data changes once, on release. Being a plain window procedure, it has no object and
// works on the one global action and the active document's view.
LRESULT CWeatherEditAction::SetListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  CWeatherEditAction& a = g_WeatherEditAction;
  CEditorView* view = g_pActiveDocument != nullptr ? g_pActiveDocument->GetView() : nullptr;
  switch (message) {
    case WM_LBUTTONDOWN: {
      // The low word is the nearest row and the high word is 0 only when the point is inside the
      // list, so a press outside starts no drag.
      const LRESULT item = SendMessageA(list, LB_ITEMFROMPOINT, 0, lParam);
      a.dragPosition_ = a.dragStart_ = static_cast<int>(LOWORD(item));
      if (HIWORD(item) == 0) {
        SetCapture(list);
        a.dragPressed_ = true;
      }
      break;
    }
    case WM_MOUSEMOVE:
      if (a.dragPressed_) {
        a.dragMoved_ = true;
        SetCursor(LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kWeatherDragCursor)));
        const LRESULT item = SendMessageA(list, LB_ITEMFROMPOINT, 0, lParam);
        const int at = static_cast<int>(LOWORD(item));
        if (HIWORD(item) == 0 && at != a.dragPosition_) {
          // The two rows trade texts. The higher row is deleted first so that the lower index
          // stays valid, and the lower is inserted first so that the higher index exists again.
          // For rows 2 and 3: delete 3, delete 2, insert the old 3 at 2, insert the old 2 at 3.
          const int low = at < a.dragPosition_ ? at : a.dragPosition_;
          const int high = at < a.dragPosition_ ? a.dragPosition_ : at;
          char lowText[128] = "", highText[128] = "";
          SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(low), reinterpret_cast<LPARAM>(lowText));
          SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(high), reinterpret_cast<LPARAM>(highText));
          SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(high), 0);
          SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(low), 0);
          SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(low), reinterpret_cast<LPARAM>(highText));
          SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(high), reinterpret_cast<LPARAM>(lowText));
          a.dragPosition_ = at;
        }
      }
      break;
    case WM_LBUTTONUP:
      if (a.dragPressed_) {
        a.dragPressed_ = false;
        // Must be read before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that case
        // below clears dragMoved_ and refreshes the panel, and the drag would then look like a
        // plain click.
        const bool moved = a.dragMoved_;
        ReleaseCapture();
        if (moved) {
          a.dragMoved_ = false;
          // The exchange takes the row where the drag ended and the row where it began, and its
          // Refresh builds the list anew from the data. A drag back to its first row records
          // nothing.
          if (a.dragPosition_ != a.dragStart_) a.ExchangeSets(view, a.dragPosition_, a.dragStart_, true);
          SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        } else if (HIWORD(SendMessageA(list, LB_ITEMFROMPOINT, 0, lParam)) == 0) {
          // A plain click is reported to the parent from here. Should the list report it too, no
          // harm is done, as OnCommand ignores a row that is already current.
          SendMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(kWeatherSetList, LBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(list));
        }
      }
      break;
    case WM_RBUTTONDOWN:
      // A right click gives up the drag: losing the capture leads to WM_CAPTURECHANGED, which
      // restores the list from the data.
      if (a.dragPressed_) ReleaseCapture();
      break;
    case WM_CAPTURECHANGED:
      if (a.dragMoved_) {
        // A drag whose capture was taken away changes nothing.
        a.dragPressed_ = false;
        a.dragMoved_ = false;
        a.Refresh(view);
      }
      break;
    default:
      break;
  }
  return a.previousListProc_ != nullptr ? CallWindowProcA(a.previousListProc_, list, message, wParam, lParam)
                                        : DefWindowProcA(list, message, wParam, lParam);
}

bool CWeatherEditAction::OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* /*result*/) {
  if (message == WM_INITDIALOG) {
    HWND list = Control(kWeatherSetList);
    // The same list must not be subclassed twice: the saved procedure would then be SetListProc
    // itself, and its call to the previous one would never end.
    if (list != nullptr && list != subclassedList_) {
      previousListProc_ = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWeatherEditAction::SetListProc)));
      subclassedList_ = list;
    }
    return true;
  }
  if (view == nullptr) return false;
  // Done before any button or spinner is handled, so that the edit reaches the map the view shows
  // now.
  Rebind(view);
  const int id = static_cast<int>(LOWORD(wParam));
  if (message == WM_COMMAND) {
    const int code = HIWORD(wParam);
    switch (id) {
      case kWeatherSetList:
        if (code == LBN_SELCHANGE) {
          const int selection = static_cast<int>(SendMessageA(Control(kWeatherSetList), LB_GETCURSEL, 0, 0));
          if (selection >= 0 && selection != currentSet) {
            SelectSet(view, selection);
            if (parameter != nullptr) parameter->ShowSet(weather, selection);
          }
        }
        return true;
      case kWeatherAddButton:
        AddDefault(view);
        return true;
      case kWeatherDuplicateButton:
        Duplicate(view);
        return true;
      case kWeatherDeleteButton:
        Delete(view);
        return true;
      case kWeatherTestButton:
        StartTest(view);
        return true;
      case kWeatherPresetsButton:
        StopTest(view);
        if (g_pfnWeatherPresetsDialog != nullptr) g_pfnWeatherPresetsDialog(view);
        return true;
      case kWeatherParameterCombo:
        if (code == CBN_SELCHANGE) {
          HWND combo = Control(kWeatherParameterCombo);
          const LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
          if (at >= 0) {
            // The choice of a set does not carry over to another parameter, so the new one starts
            // at its first set.
            currentSet = 0;
            SelectParameter(view, static_cast<int>(SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0)));
          }
        }
        return true;
      default:
        return false;
    }
  }
  const auto* change = reinterpret_cast<const SWXSpinChange*>(lParam);
  switch (message) {
    case WX_SPIN_TRACKSTART:
      BeginIntervalChange(id, view);
      return true;
    case WX_SPIN_TRACKCHANGED:
      if (id == kWeatherIntervalSpin) {
        g_WeatherValueRecording.End();
        // Each line of the list contains the interval, so the list is rebuilt once the drag is
        // over and not for each value on the way.
        RefreshSetList(view, currentSet);
      }
      return true;
    case WX_SPIN_TRACKSAME:
      if (id == kWeatherIntervalSpin) {
        g_WeatherValueRecording.Cancel();
        RefreshSetList(view, currentSet);
      }
      return true;
    case WX_SPIN_TEXTCHANGE:
      if (id == kWeatherIntervalSpin && change != nullptr) {
        // A typed interval arrives as one message, so it opens, stores and closes its own undo
        // step.
        BeginIntervalChange(id, view);
        SetInterval(view, change->value);
        g_WeatherValueRecording.End();
        RefreshSetList(view, currentSet);
      }
      return true;
    case WX_SPIN_VALUESET:
      if (id == kWeatherIntervalSpin && change != nullptr) SetInterval(view, change->value);
      return true;
    default:
      return false;
  }
}

// Each case performs the step and rewrites the block so that the next replay does the opposite. It
// works on the map named in the block and on the parameter of the block's type, not on what the
// panel has bound at that moment.
bool CWeatherEditAction::ApplyUndoData(CEditorView* view, void* data, std::int32_t /*value*/, int mode) {
  if (data == nullptr || !IsBlockMode(mode)) return true;
  auto* block = static_cast<SWeatherUndoBlock*>(data);
  CWeatherParameter* owner = WeatherParameter(block->type);
  CEditorDocument* document = view != nullptr ? view->GetDocument() : nullptr;
  CMap* map = document != nullptr ? document->GetMap(block->map) : nullptr;
  if (owner == nullptr || map == nullptr) return false;
  SMapWeather& target = map->m_Tracks;
  int select = block->index;
  switch (block->operation) {
    case kWeatherSetDeleted:
      // The set goes back to its old index, the copy is freed, and the block becomes an "added"
      // one. The pointer is cleared so that ReleaseUndoData does not free it again.
      if (block->copy == nullptr) return false;
      owner->InsertSet(target, block->index, block->copy);
      XxxFree(block->copy);
      block->copy = nullptr;
      block->operation = kWeatherSetAdded;
      block->aux = 0;
      break;
    case kWeatherSetAdded:
      // The set is copied before it is deleted, as the copy is all that a redo has to bring it
      // back.
      block->copy = owner->CopySet(target, block->index);
      owner->DeleteSet(target, block->index);
      block->operation = kWeatherSetDeleted;
      block->aux = 0;
      select = block->index - 1 < 0 ? 0 : block->index - 1;
      break;
    case kWeatherSetsExchanged: {
      // An exchange is its own opposite, so only the two indexes trade places, which makes the
      // selection follow the moved set. With index 3 and aux 1, the first replay selects 1 and
      // leaves index 1 and aux 3; the next selects 3.
      owner->SwapSets(target, static_cast<int>(block->aux), block->index);
      select = static_cast<int>(block->aux);
      block->aux = static_cast<DWORD>(block->index);
      block->index = select;
      break;
    }
    case kWeatherValuesChanged: {
      // The present values are saved before the old ones overwrite them, then take the old copy's
      // place in the block for the next replay.
      void* now = owner->CopySet(target, block->index);
      owner->RestoreSet(target, block->index, block->copy);
      XxxFree(block->copy);
      block->copy = now;
      break;
    }
    case kWeatherIntervalChanged: {
      BYTE* set = owner->GetSet(target, block->index);
      if (set == nullptr) return false;
      DWORD interval = 0;
      std::memcpy(&interval, set, sizeof(interval));
      // The interval in the set and the one in aux change places: with 2000 in the set and 1000 in
      // aux, the set gets 1000 and aux keeps 2000.
      std::memcpy(set, &block->aux, sizeof(interval));
      block->aux = interval;
      break;
    }
    default:
      return false;
  }
  // The panel shows the replayed parameter of the view's map.
  currentSet = select;
  // Set before Refresh, which binds the parameter from savedType; the replayed type is thus shown
  // even if the user had moved to another one.
  savedType = block->type;
  Refresh(view);
  return true;
}

// Frees only the copy hanging from the block, not the block itself. Blocks for exchanges and
// intervals carry none.
void CWeatherEditAction::ReleaseUndoData(void* data, std::int32_t /*value*/) {
  auto* block = static_cast<SWeatherUndoBlock*>(data);
  if (block == nullptr) return;
  XxxFree(block->copy);
  block->copy = nullptr;
}

namespace {

SWXControlBinding WeatherSpinBinding(const SWeatherSpinRow& row) {
  SWXControlBinding binding;
  binding.id = row.spin;
  binding.decimals = static_cast<std::uint16_t>(row.decimals);
  binding.minimum = row.minimum;
  binding.maximum = row.maximum;
  binding.step = row.step;
  binding.valueType = row.isFloat ? WX_VALUE_FLOAT : WX_VALUE_DWORD;
  binding.ignoreOwnText = 1;
  return binding;
}

// Shared by the interval and time fields, which differ only in their minimum and variable. The top
// of the range equals the limit in SetInterval.
SWXControlBinding WeatherWordSpin(int id, float minimum, DWORD* variable) {
  SWXControlBinding binding;
  binding.id = id;
  binding.minimum = minimum;
  binding.maximum = 100000000.0f;
  binding.step = 1000.0f;
  binding.valueType = WX_VALUE_DWORD;
  binding.variable = variable;
  binding.ignoreOwnText = 1;
  return binding;
}

// Each entry carries its number as item data, so the number does not depend on where the combo box
// puts the entry.
void FillCombo(HWND combo, std::initializer_list<std::pair<const char*, int>> items) {
  if (combo == nullptr) return;
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (const auto& item : items) {
    const LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.first));
    if (at >= 0) SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), item.second);
  }
}

}  // namespace

std::vector<SWXControlBinding> WeatherPanelRows() {
  CWeatherEditAction& action = g_WeatherEditAction;
  // The interval field has no variable, because its value must pass through SetInterval to be
  // checked and recorded. The time field writes to previewTime directly; it is a setting of the
  // panel and is no part of the map. The bound addresses lie in the global action, so they outlive
  // the returned rows.
  std::vector<SWXControlBinding> rows = {WeatherWordSpin(kWeatherIntervalSpin, 1.0f, nullptr),
                                         WeatherWordSpin(kWeatherTimeSpin, 0.0f, &action.previewTime)};
  SWXControlBinding repeat;
  repeat.id = kWeatherRepeatBox;
  repeat.variable = &action.repeatDissolving;
  rows.push_back(repeat);
  for (int type = 0; type < kWeatherTypeCount; ++type) {
    CWeatherParameter* parameter = WeatherParameter(type);
    for (const SWeatherSpinRow& row : parameter->SpinRows()) rows.push_back(WeatherSpinBinding(row));
    for (const SWeatherColourRow& row : parameter->ColourRows()) {
      SWXControlBinding binding;
      binding.id = row.button;
      binding.decimals = 0xFFFF;
      binding.colour = 0;
      rows.push_back(binding);
    }
  }
  return rows;
}

void FillWeatherPanel(HWND sheet) {
  if (HWND combo = FindPaletteControl(sheet, kWeatherParameterCombo)) {
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    // The item data is the parameter type, which SelectParameter looks for when it sets the
    // selection and OnCommand reads when the user picks one.
    for (int type = 0; type < kWeatherTypeCount; ++type) {
      // The combo shows the group's name ("Wind", not the parameter's).
      const char* name = type == kWeatherWind ? "Wind" : WeatherParameter(type)->GetName();
      const LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
      if (at >= 0) SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), type);
    }
  }
  FillCombo(FindPaletteControl(sheet, kAmbientSoundCombo), {{"1", 0}, {"2", 1}, {"3", 2}});
  if (HWND combo = FindPaletteControl(sheet, kObjectLightCombo)) {
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    // These entries get no item data; the names count from 1, so "ObjectLightSet 01" is the first
    // one added.
    for (int i = 1; i <= kObjectLightSetCount; ++i) {
      char name[32];
      std::snprintf(name, sizeof(name), "ObjectLightSet %02d", i);
      SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
  }
  FillCombo(FindPaletteControl(sheet, kCritterCombo), {{"Day", 0}, {"Night", 1}});
  FillCombo(FindPaletteControl(sheet, kFogTypeCombo), {{"Distance", 0}, {"Height", 1}});
  for (int i = 0; i < kWindBoneLevels; ++i)
    if (HWND radio = FindPaletteControl(sheet, kWindBoneLevelFirst + i))
      SendMessageA(radio, BM_SETCHECK, i == WindBoneLevel() ? BST_CHECKED : BST_UNCHECKED, 0);
  // A slider has only whole positions from 0, so the range is the span times the scale: a row from
  // -1 to 1 with scale 100 runs from 0 to 200. The result must fit in 16 bits, as it is packed
  // into a WORD.
  for (const SWindSliderRow& row : kWindSliders)
    if (HWND slider = FindPaletteControl(sheet, row.slider))
      SendMessageA(slider, TBM_SETRANGE, TRUE,
                   MAKELPARAM(0, static_cast<WORD>(static_cast<int>((row.maximum - row.minimum) * row.scale))));
}

LRESULT WeatherPanelProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const std::vector<SWXControlBinding> rows = WeatherPanelRows();
    // Binding comes before filling, and when it fails the controls are left unfilled and -1 is
    // returned.
    if (!BindPaletteSheet(sheet, GetDlgCtrlID(sheet), rows.data(), rows.size())) return -1;
    FillWeatherPanel(sheet);
    return 0;
  }
  // The bound "Time" field and "Repeat dissolving" keep their variables.
  if (message == WX_SPIN_VALUESET || message == WX_SPIN_TRACKCHANGED || message == WX_SPIN_TRACKSAME) {
    if (HWND spin = FindPaletteControl(sheet, static_cast<int>(LOWORD(wParam)))) WXReadBoundValue(spin, nullptr);
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == kWeatherRepeatBox) {
    // The box is read here to update repeatDissolving, and the message still goes on to the
    // default handling.
    if (HWND box = FindPaletteControl(sheet, kWeatherRepeatBox)) WXReadBoundValue(box, nullptr);
  }
  return DefWindowProcA(sheet, message, wParam, lParam);
}

// Registers the one action for the set list and each parameter as the tool of its own group, so
// messages from a parameter's controls can reach that parameter. What is registered is the address
// of a lasting object, not a copy.
void InstallWeatherPanel() {
  SetRegisteredTool(kWeatherSetList, &g_WeatherEditAction);
  for (int type = 0; type < kWeatherTypeCount; ++type) {
    CWeatherParameter* parameter = WeatherParameter(type);
    SetRegisteredTool(parameter->Group(), parameter);
  }
  SetRegisteredTool(kLightTerrainDirectionButton, &TerrainLightDirectionTool());
  SetRegisteredTool(kLightObjectDirectionButton, &ObjectLightDirectionTool());
  SetPaletteSheetProc(275, WeatherPanelProc);
}
