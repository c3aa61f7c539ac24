// The weather panel's "Sets" group: the selected parameter and set of the
// active view's map weather, the set list, adding, duplicating, deleting and
// exchanging sets, the interval and value changes, the preview time and the
// dissolve test; the owner of every weather undo block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/controlkit/ControlBinding.h"

#include "editor/terrain/WeatherParameters.h"

class CEditorDocument;

// Controls of the "Sets" group.
inline constexpr int kWeatherSetList = 1458;
inline constexpr int kWeatherAddButton = 1459;
inline constexpr int kWeatherDuplicateButton = 1460;
inline constexpr int kWeatherDeleteButton = 1461;
inline constexpr int kWeatherTestButton = 1464;
inline constexpr int kWeatherPresetsButton = 1465;
inline constexpr int kWeatherRepeatBox = 1466;
inline constexpr int kWeatherParameterCombo = 1474;
inline constexpr int kWeatherIntervalSpin = 1554;
inline constexpr int kWeatherIntervalEdit = 1553;
inline constexpr int kWeatherTimeSpin = 1593;
inline constexpr int kWeatherTimeEdit = 1592;
inline constexpr int kWeatherDragCursor = 136;
inline constexpr DWORD kWeatherNewSetInterval = 60000;

// The operations of a weather undo block.
enum EWeatherUndo : std::uint8_t {
  kWeatherSetDeleted = 0,
  kWeatherSetAdded = 1,
  kWeatherSetsExchanged = 2,
  kWeatherValuesChanged = 3,
  kWeatherIntervalChanged = 4
};

// One weather undo block. map names the map whose weather the block
// changes, so that a replay goes there whichever map the view shows.
struct SWeatherUndoBlock {
  std::uint8_t operation;
  std::uint8_t type;
  std::uint16_t padding;
  std::int32_t index;
  DWORD aux;
  std::int32_t map;
  void* copy;
};

// The list line of a set: "%s %02d     %u".
std::string WeatherSetLine(const char* name, int index, DWORD interval);

// The weather presets dialog that "Presets..." runs modally for the view
// (null: none; the dialogs that keep presets install theirs).
using PFNWEATHERPRESETSDIALOG = void (*)(CEditorView* view);
void SetWeatherPresetsDialog(PFNWEATHERPRESETSDIALOG dialog);

// Marks the document changed and renders the view.
void RefreshWeatherView(CEditorView* view);

class CWeatherEditAction : public CEditTool {
 public:
  CWeatherEditAction();

  // The weather of the view's map (null without one).
  static SMapWeather* WeatherOf(CEditorView* view);

  void SelectParameter(CEditorView* view, int type);
  void Refresh(CEditorView* view);
  void SelectSet(CEditorView* view, int index);
  void RefreshSetList(CEditorView* view, int index);
  void ShowTime(CEditorView* view, bool recompute);
  void StartTest(CEditorView* view);
  void StopTest(CEditorView* view);
  void ResetControls();
  // The weather of the map the view shows (a panel message's first step).
  void Rebind(CEditorView* view);

  // record false: an undo replay.
  void AddSet(CEditorView* view, int index, const void* set, bool record);
  void RemoveSet(CEditorView* view, int index, bool record);
  void ExchangeSets(CEditorView* view, int a, int b, bool record);
  // The commands of the buttons.
  void AddDefault(CEditorView* view);
  void Duplicate(CEditorView* view);
  void Delete(CEditorView* view);

  // A value change of the selected set: opened with a copy of the set,
  // then ended (kept) or cancelled (put back). False when the document
  // refused to record.
  bool BeginValueChange(CEditorView* view);
  void EndValueChange();
  void CancelValueChange();
  bool IsRecordingValue() const;
  // One whole change of a control's value (combo boxes).
  void ChangeValue(CEditorView* view, int control, const void* value);
  void OnValueMessage(UINT message, int control, const void* value, CEditorView* view);
  void BeginIntervalChange(int control, CEditorView* view);
  // The interval (Night frames: the value) of the selected set.
  void SetInterval(CEditorView* view, DWORD interval);

  // The time at which a set begins: the intervals before it.
  DWORD SetStartTime(int index) const;
  // The preview time the view renders at the tick: the "Time" field's
  // value, or while a test runs that value plus the time since the test
  // began (wrapped with "Repeat dissolving", else the test stops past the
  // cycle).
  DWORD PreviewTimeAt(CEditorView* view, DWORD tick);
  // The cycle length: the Light sets' intervals of the first map.
  DWORD CycleLength(CEditorView* view) const;

  void InitPalette() override;
  void UpdatePalette() override;
  bool OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) override;
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;
  void ReleaseUndoData(void* data, std::int32_t value) override;
  void OnViewActivated(CEditorView* view, CEditorView* previous) override;

  CWeatherParameter* parameter = nullptr;
  SMapWeather* weather = nullptr;
  std::uint8_t type = 0;
  std::int32_t currentSet = 0;

  // The editor settings of the panel.
  int savedType = kWeatherAmbientSound;
  BYTE repeatDissolving = 0;
  DWORD previewTime = 0;
  // The dissolve test (the document's preview fields).
  bool testRunning = false;
  DWORD testStartTick = 0;
  DWORD currentPreviewTime = 0;
  // The system tick counter (tests inject their own).
  DWORD (*tickCount)() = nullptr;

 private:
  HWND Control(int id) const;
  bool RecordBlock(CEditorView* view, const char* suffix, bool ask, std::uint8_t operation, int index, DWORD aux,
                   void* copy);
  std::int32_t MapIndexOf(CEditorView* view) const;

  // The list drag.
  static LRESULT SetListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);
  WNDPROC previousListProc_ = nullptr;
  HWND subclassedList_ = nullptr;
  int dragPosition_ = -1;
  int dragStart_ = -1;
  bool dragPressed_ = false;
  bool dragMoved_ = false;
};

CWeatherEditAction& WeatherEditAction();
// Page 275: the binding table, the combo boxes' items, the page procedure,
// and the panel's objects in the palette's rows.
std::vector<SWXControlBinding> WeatherPanelRows();
void FillWeatherPanel(HWND sheet);
LRESULT WeatherPanelProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam);
void InstallWeatherPanel();
// Puts the panel's settings and state back to their start (tests, a new
// run of the palette).
void ResetWeatherPanel();
