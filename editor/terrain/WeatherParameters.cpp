/*
 * Connects twelve kinds of weather data to the controls that show and edit them. Class-specific
 * row tables tie control ids to byte offsets in a set, and the base class walks those tables to
 * display, validate and store values; wind uses its own slider table and night frames a fixed
 * array instead. Window messages arrive in OnCommand, which first rebinds the shared edit action
 * and then sends the change through it, so that it is recorded around the write to the set. The
 * objects hold no weather themselves: every data call is given the map's weather, and the current
 * set index lives in the edit action. One static object exists per type, and lookups go through a
 * table indexed by type number.
 */
#include "editor/terrain/WeatherParameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/controlkit/ButtonEx.h"
#include "core/controlkit/ColorChooser.h"
#include "core/controlkit/SpinControl.h"
#include "core/memory/MemoryControl.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/ToolPalette.h"
#include "editor/terrain/Weather.h"
#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32Windows.h"

// Columns are slider id, label, minimum, maximum and positions per unit. Order matters: OffsetOf
// maps entries 2 to 7 to six consecutive four-byte fields of a bone level, so inserting or moving
// a row there redirects the sliders to other fields. A span times its scale must also fit in 16
// bits, because ShowSlider passes the range packed in one LPARAM.
const SWindSliderRow kWindSliders[8] = {{kWindDirectionSlider, "Direction", 0.0f, 1.0f, 1000.0f},
                                        {kWindStrengthSlider, "Strength", 0.0f, 0.2f, 1000.0f},
                                        {1508, "Strength modifier", -1.0f, 1.0f, 1000.0f},
                                        {1510, "Direction modifier", -1.0f, 1.0f, 1000.0f},
                                        {1512, "Phase distance multiplier", 0.0f, 2.0f, 1000.0f},
                                        {1555, "Phase time multiplier", 0.0f, 2.0f, 1000.0f},
                                        {1557, "Modifier rate", 0.0f, 1.0f, 1000.0f},
                                        {kWindTimeSlider, "Time", 1.0f, 10000.0f, 1.0f}};

namespace {

// Shared by reading and writing: OffsetOf uses it to choose the SEnvGroup, so changing it without
// a new ShowSet leaves the sliders showing one level while edits go to another.
int g_iWindBoneLevel = 0;
// While this is null, PickColour falls back to WeatherDefaultPicker.
PFNWEATHERCOLOURPICKER g_pfnWeatherPicker = nullptr;
BYTE g_bWeatherPickerApply = 1;

// The pick that runs: its parameter, colour row and view (the picker's
// callback has only words).
CWeatherParameter* g_pPickParameter = nullptr;
// Borrowed, not owned: the row must outlive the picker call, which is why OnControlCommand passes
// a static copy.
const SWeatherColourRow* g_pPickRow = nullptr;
CEditorView* g_pPickView = nullptr;

// The helpers copy bytes because a set is addressed as raw BYTE storage; memcpy avoids alignment
// and aliasing trouble that a cast pointer would bring.
DWORD WeatherReadWord(const BYTE* at) {
  DWORD value = 0;
  std::memcpy(&value, at, sizeof(value));
  return value;
}
float WeatherReadFloat(const BYTE* at) {
  float value = 0.0f;
  std::memcpy(&value, at, sizeof(value));
  return value;
}
void WeatherWriteWord(BYTE* at, DWORD value) { std::memcpy(at, &value, sizeof(value)); }
void WeatherWriteFloat(BYTE* at, float value) { std::memcpy(at, &value, sizeof(value)); }

// The packed colour (red low) a colour row shows.
DWORD WeatherPackedOf(const BYTE* set, const SWeatherColourRow& row) {
  // Whatever the storage, the result has red in bits 0 to 7. A stored word 0xFF112233 comes back
  // as 0xFF332211, and a three-float field has a zero top byte.
  switch (row.kind) {
    case kColourArgbWord:
      return SwapWeatherRedBlue(WeatherReadWord(set + row.offset));
    case kColourThreeFloats: {
      float channels[3];
      std::memcpy(channels, set + row.offset, sizeof(channels));
      return PackWeatherFloats(channels, 3);
    }
    default: {
      float channels[4];
      std::memcpy(channels, set + row.offset, sizeof(channels));
      return PackWeatherFloats(channels, 4);
    }
  }
}

// A picked packed colour stored into the row's field: the alpha of a pick
// is 0 (the picker runs without alpha).
void WeatherStorePacked(BYTE* set, const SWeatherColourRow& row, DWORD packed) {
  // With the top byte cleared, a four-float field gets 0.0 in its fourth channel and a packed word
  // gets alpha 0. For 0x000080FF the floats become 1.0, about 0.502, 0.0 and, where there is a
  // fourth, 0.0.
  packed &= 0x00FFFFFFu;
  switch (row.kind) {
    case kColourArgbWord:
      WeatherWriteWord(set + row.offset, SwapWeatherRedBlue(packed));
      break;
    case kColourThreeFloats:
    case kColourFourFloats: {
      const int count = row.kind == kColourThreeFloats ? 3 : 4;
      for (int i = 0; i < count; ++i)
        WeatherWriteFloat(set + row.offset + 4 * static_cast<DWORD>(i), static_cast<float>((packed >> (8 * i)) & 0xFFu) / 255.0f);
      break;
    }
  }
}

// Gives a live preview: each call writes the colour straight into the current set and redraws. It
// records nothing itself, because PickColour has already opened the value change before the picker
// starts.
void WeatherPickCallback(DWORD colour, DWORD /*button*/, DWORD /*unused*/, DWORD /*unused2*/, int /*final*/) {
  CWeatherEditAction& action = WeatherEditAction();
  // The pick pointers are null outside PickColour, so a call that comes outside a pick changes
  // nothing.
  if (g_pPickParameter == nullptr || g_pPickRow == nullptr || action.weather == nullptr) return;
  BYTE* set = g_pPickParameter->GetSet(*action.weather, action.currentSet);
  if (set == nullptr) return;
  WeatherStorePacked(set, *g_pPickRow, colour);
  g_pPickParameter->ShowSet(action.weather, action.currentSet);
  RefreshWeatherView(g_pPickView);
}

DWORD WeatherDefaultPicker(HWND owner, DWORD colour, void (*callback)(DWORD, DWORD, DWORD, DWORD, int), DWORD button,
                    const char* title) {
  return WXDialogBox(owner, colour, &g_bWeatherPickerApply, callback, button, 0, 0, title, false);
}

// The parameters kept in a key track of the map's weather.
template <typename K>
class CTrackParameter : public CWeatherParameter {
 public:
  using Track = CEnvTrack<K> CMapObjectLists::*;
  using Default = void (*)(K&);
  // The track is a pointer to member, not a reference to a track, so one static object can serve
  // whichever weather each call passes in.
  CTrackParameter(int type, int group, const char* name, Track track, Default makeDefault)
      : CWeatherParameter(type, group, name), track_(track), default_(makeDefault) {}

  DWORD SetSize() const override { return sizeof(K); }
  DWORD GetSetCount(SMapWeather& weather) override { return (weather.*track_).GetCount(); }
  // The pointer leads into the track's own storage, so writing through it changes the map's
  // weather. Fetch it again after an insert or delete, since those move keys between slots.
  BYTE* GetSet(SMapWeather& weather, int index) override {
    CEnvTrack<K>& track = weather.*track_;
    // The sign is tested before the cast; otherwise -1 would turn into a huge unsigned index and
    // only the second test would stand in its way.
    if (index < 0 || static_cast<DWORD>(index) >= track.GetCount()) return nullptr;
    return reinterpret_cast<BYTE*>(&track[static_cast<DWORD>(index)]);
  }
  // The bytes go into a local key before Insert runs. That lets the source point into this same
  // track, whose keys Insert shifts.
  void InsertSet(SMapWeather& weather, int index, const void* set) override {
    K key;
    std::memcpy(&key, set, sizeof(K));
    *Insert(weather, index) = key;
  }
  // The interval is set after default_ has run, because the default functions fill in a duration
  // too and would overwrite the requested one.
  void InsertDefaultSet(SMapWeather& weather, int index, DWORD interval) override {
    K key{};
    default_(key);
    key.dwDuration = interval;
    *Insert(weather, index) = key;
  }
  // Whole keys change places, so each duration travels with its values. An index outside the track
  // leaves both keys alone.
  void SwapSets(SMapWeather& weather, int a, int b) override {
    CEnvTrack<K>& track = weather.*track_;
    const DWORD count = track.GetCount();
    if (a < 0 || b < 0 || static_cast<DWORD>(a) >= count || static_cast<DWORD>(b) >= count) return;
    std::swap(track[static_cast<DWORD>(a)], track[static_cast<DWORD>(b)]);
  }
  void DeleteSet(SMapWeather& weather, int index) override {
    CEnvTrack<K>& track = weather.*track_;
    const DWORD count = track.GetCount();
    // A track keeps at least one key.
    if (count <= 1 || index < 0 || static_cast<DWORD>(index) >= count) return;
    // Deletion rebuilds the track: the survivors are copied out, the track is emptied and they are
    // appended in order. Removing index 1 from A, B, C leaves A, C.
    std::vector<K> keys;
    for (DWORD i = 0; i < count; ++i)
      if (i != static_cast<DWORD>(index)) keys.push_back(track[i]);
    track.RemoveAll();
    for (const K& key : keys) *track.Append() = key;
  }
  // Returns null for an index outside the track or a failed allocation, so callers must check
  // before using the block.
  void* CopySet(SMapWeather& weather, int index) override {
    const BYTE* set = GetSet(weather, index);
    if (set == nullptr) return nullptr;
    void* copy = XxxAlloc(sizeof(K), XXX_ALLOC_ZEROFILL, "", __LINE__, nullptr, nullptr);
    if (copy != nullptr) std::memcpy(copy, set, sizeof(K));
    return copy;
  }
  // Overwrites the whole key, duration included. The copy must come from CopySet of the same
  // parameter, as sizeof(K) bytes are read from it whatever its real size.
  void RestoreSet(SMapWeather& weather, int index, const void* copy) override {
    BYTE* set = GetSet(weather, index);
    if (set != nullptr && copy != nullptr) std::memcpy(set, copy, sizeof(K));
  }

 private:
  // A zeroed key at index (outside the keys: at the end), the later keys
  // moved up by one.
  K* Insert(SMapWeather& weather, int index) {
    // With three keys and index 1, Append adds slot 3, then key 2 moves to 3 and key 1 to 2, and
    // slot 1 is returned. That slot still holds the old key 1 until the caller assigns to it; both
    // callers assign a complete key at once.
    CEnvTrack<K>& track = weather.*track_;
    const DWORD count = track.GetCount();
    track.Append();
    if (index < 0 || static_cast<DWORD>(index) >= count) return &track[count];
    // Runs from the top down. Going upwards would copy the key at index over every later one.
    for (DWORD i = count; i > static_cast<DWORD>(index); --i) track[i] = track[i - 1];
    return &track[static_cast<DWORD>(index)];
  }

  Track track_;
  Default default_;
};

// Rows of spin fields over floats with two decimals.
SWeatherSpinRow WeatherFloatRow(int spin, DWORD offset, float minimum, float maximum, int decimals = 2, float step = 0.01f) {
  // Relies on the edit box having the id just below its spin: spin 1476 pairs with edit 1475. Rows
  // that break this pattern or hold integers are written out in full.
  return {spin, spin - 1, offset, true, decimals, minimum, maximum, step};
}

// A single float at byte 4 of the key, limited to 0..1.
class CShadowIntensityParameter : public CTrackParameter<SEnvShadowKey> {
 public:
  CShadowIntensityParameter()
      : CTrackParameter(kWeatherShadowIntensity, kWeatherShadowGroup, "Shadow intensity", &CMapObjectLists::m_Shadow,
                        &CMapObjectLists::DefaultShadow) {}
  std::vector<SWeatherSpinRow> SpinRows() const override { return {WeatherFloatRow(1476, 4, 0.0f, 1.0f)}; }
};

// Two independent floats at bytes 4 and 8, each limited to 0..1.
class CObjectIntensityParameter : public CTrackParameter<SEnvFactorPairKey> {
 public:
  CObjectIntensityParameter()
      : CTrackParameter(kWeatherObjectIntensity, kWeatherObjectIntensityGroup, "Object intensity",
                        &CMapObjectLists::m_FactorPair, &CMapObjectLists::DefaultFactorPair) {}
  std::vector<SWeatherSpinRow> SpinRows() const override {
    return {WeatherFloatRow(1478, 4, 0.0f, 1.0f), WeatherFloatRow(1480, 8, 0.0f, 1.0f)};
  }
};

// Uses all three kinds of row. Start and end are clamped each to its own range, independently of
// one another; start may go down to -8 while end stops at 0.
class CFogParameter : public CTrackParameter<SEnvFogKey> {
 public:
  CFogParameter()
      : CTrackParameter(kWeatherFog, kWeatherFogGroup, "Fog", &CMapObjectLists::m_Fog, &CMapObjectLists::DefaultFog) {}
  std::vector<SWeatherSpinRow> SpinRows() const override {
    return {WeatherFloatRow(1482, offsetof(SEnvFogKey, fStart), -8.0f, 1000.0f, 1, 1.0f),
            WeatherFloatRow(1484, offsetof(SEnvFogKey, fEnd), 0.0f, 1000.0f, 1, 1.0f)};
  }
  std::vector<SWeatherComboRow> ComboRows() const override {
    return {{kFogTypeCombo, offsetof(SEnvFogKey, bEnable), true, 1}};
  }
  std::vector<SWeatherColourRow> ColourRows() const override {
    return {{kFogColourButton, offsetof(SEnvFogKey, dwColor), kColourArgbWord}};
  }
};

// The colour is three floats from byte 4, so there is no alpha channel for a pick to clear.
class CAmbientLightParameter : public CTrackParameter<SEnvAmbientKey> {
 public:
  CAmbientLightParameter()
      : CTrackParameter(kWeatherAmbientLight, kWeatherAmbientLightGroup, "Ambient light", &CMapObjectLists::m_Ambient,
                        &CMapObjectLists::DefaultAmbient) {}
  std::vector<SWeatherColourRow> ColourRows() const override {
    return {{kAmbientLightColourButton, 4, kColourThreeFloats}};
  }
};

// Wind is edited with trackbars, so it leaves the row tables empty and replaces showing, storing
// and scrolling with versions driven by kWindSliders. Two sliders address the key as a whole; the
// other six address the group of the current bone level.
class CWindParameter : public CTrackParameter<SEnvGroupSetKey> {
 public:
  CWindParameter()
      : CTrackParameter(kWeatherWind, kWeatherWindGroup, "Wind parameters", &CMapObjectLists::m_GroupSet,
                        &CMapObjectLists::DefaultGroupSet) {}
  // Slider values come in through OnControlScroll, so no wind control is claimed here.
  bool OwnsControl(int /*id*/) override { return false; }
  // The value is read as a float for all sliders, Time included, and must not be null. It lands in
  // the bone level selected at the moment of the call.
  bool SetValue(SMapWeather& weather, int index, int id, const void* value) override {
    BYTE* set = GetSet(weather, index);
    const SWindSliderRow* row = RowOf(id);
    if (set == nullptr || row == nullptr) return false;
    float v = 0.0f;
    std::memcpy(&v, value, sizeof(v));
    // Tested before clamping because std::clamp lets NaN through, and converting NaN to DWORD for
    // Time would be undefined.
    if (!std::isfinite(v)) return false;
    v = std::clamp(v, row->minimum, row->maximum);
    const DWORD offset = OffsetOf(id);
    // Time is a whole number in the key: 500.7 is stored as the word 500. The clamp to 1..10000
    // has already made the cast fit.
    if (id == kWindTimeSlider)
      WeatherWriteWord(set + offset, static_cast<DWORD>(v));
    else
      WeatherWriteFloat(set + offset, v);
    return true;
  }
  // Redraws all eight sliders and the bone level buttons. Without a set it shows the defaults from
  // a local key and disables the group.
  void ShowSet(SMapWeather* weather, int index) override {
    SEnvGroupSetKey fallback{};
    CMapObjectLists::DefaultGroupSet(fallback);
    const BYTE* set = weather != nullptr ? GetSet(*weather, index) : nullptr;
    if (set == nullptr) set = reinterpret_cast<const BYTE*>(&fallback);
    for (const SWindSliderRow& row : kWindSliders) ShowSlider(row, ValueOf(set, row.slider));
    for (int i = 0; i < kWindBoneLevels; ++i)
      if (HWND radio = Control(kWindBoneLevelFirst + i))
        SendMessageA(radio, BM_SETCHECK, i == WindBoneLevel() ? BST_CHECKED : BST_UNCHECKED, 0);
    // The set is looked up again because the local pointer may by now refer to the fallback key,
    // which would wrongly count as live.
    EnableGroup(weather != nullptr && GetSet(*weather, index) != nullptr);
  }
  bool OnControlCommand(CEditorView* view, int id, int code, HWND /*control*/) override {
    if (id < kWindBoneLevelFirst || id >= kWindBoneLevelFirst + kWindBoneLevels || code != BN_CLICKED) return false;
    // The bone level is a view setting: no undo, no data.
    SetWindBoneLevel(id - kWindBoneLevelFirst);
    CWeatherEditAction& action = WeatherEditAction();
    ShowSet(view != nullptr ? action.weather : nullptr, action.currentSet);
    return true;
  }
  bool OnControlScroll(CEditorView* view, int code, HWND slider) override {
    const SWindSliderRow* row = nullptr;
    // The slider is found by window handle, since WM_HSCROLL carries the trackbar's handle and a
    // scroll code but no control id.
    for (const SWindSliderRow& r : kWindSliders)
      if (slider != nullptr && Control(r.slider) == slider) row = &r;
    CWeatherEditAction& action = WeatherEditAction();
    if (row == nullptr || view == nullptr || view->GetDocument() == nullptr || action.weather == nullptr) return false;
    // The position is asked from the trackbar, because the message holds it only for thumb codes
    // and not for arrow or page moves.
    const int position = static_cast<int>(SendMessageA(slider, TBM_GETPOS, 0, 0));
    return ScrollTo(view, *row, position, code == TB_ENDTRACK);
  }
  // A slider moved to a position: the first move of a drag opens the undo
  // action, TB_ENDTRACK closes it.
  bool ScrollTo(CEditorView* view, const SWindSliderRow& row, int position, bool end) {
    CWeatherEditAction& action = WeatherEditAction();
    // An end message on its own does not open a recording. If the action refuses to begin, the
    // message counts as handled and the set stays as it was.
    if (!action.IsRecordingValue() && !end) {
      if (!action.BeginValueChange(view)) return true;
    }
    const float value = WindSliderValue(row, position);
    if (SetValue(*action.weather, action.currentSet, row.slider, &value)) RefreshWeatherView(view);
    // Reads the value back from the set, so thumb and label show what was really stored after
    // clamping.
    if (const BYTE* set = GetSet(*action.weather, action.currentSet)) ShowSlider(row, ValueOf(set, row.slider));
    // Closed last, so the final position is written while the recording is still open.
    if (end) action.EndValueChange();
    return true;
  }
  // Counterpart of the write in SetValue: Time must be read as a word, since its bits taken as a
  // float would give an unrelated number.
  float ValueOf(const BYTE* set, int id) const {
    const DWORD offset = OffsetOf(id);
    return id == kWindTimeSlider ? static_cast<float>(WeatherReadWord(set + offset)) : WeatherReadFloat(set + offset);
  }
  static const SWindSliderRow* RowOf(int id) {
    for (const SWindSliderRow& row : kWindSliders)
      if (row.slider == id) return &row;
    return nullptr;
  }

 private:
  // Direction and Strength have one place per key; the others depend on the bone level. Slider
  // 1512 is entry 4, so at level 2 it lies two SEnvGroup sizes plus 8 bytes into aGroups.
  static DWORD OffsetOf(int id) {
    if (id == kWindDirectionSlider) return offsetof(SEnvGroupSetKey, fFirst);
    if (id == kWindStrengthSlider) return offsetof(SEnvGroupSetKey, fSecond);
    const DWORD level = offsetof(SEnvGroupSetKey, aGroups) + sizeof(SEnvGroup) * static_cast<DWORD>(WindBoneLevel());
    for (int i = 2; i < 8; ++i)
      if (kWindSliders[i].slider == id) return level + 4 * static_cast<DWORD>(i - 2);
    // Zero would address the start of the key, so ids must be known to the table first: SetValue
    // checks RowOf, and ShowSet and ScrollTo pass ids from table rows.
    return 0;
  }
  void ShowSlider(const SWindSliderRow& row, float value) {
    if (HWND slider = Control(row.slider)) {
      // The range goes first because a trackbar limits a new position to its present range.
      // Direction gets 0..1000, Strength 0..200 and Time 0..9999.
      SendMessageA(slider, TBM_SETRANGE, TRUE,
                   MAKELPARAM(0, static_cast<WORD>(static_cast<int>((row.maximum - row.minimum) * row.scale))));
      SendMessageA(slider, TBM_SETPOS, TRUE, WindSliderPosition(row, value));
    }
    if (HWND label = Control(row.slider + 1)) SetWindowTextA(label, WindSliderReadOut(row, value).c_str());
  }
};

// The first field is a whole number stored as a word, hence isFloat false and no decimals; five
// floats follow it without gaps up to byte 28.
class CSnowParameter : public CTrackParameter<SEnvWeather1Key> {
 public:
  CSnowParameter()
      : CTrackParameter(kWeatherSnow, kWeatherSnowGroup, "Snow", &CMapObjectLists::m_Weather1,
                        &CMapObjectLists::DefaultWeather1) {}
  std::vector<SWeatherSpinRow> SpinRows() const override {
    return {{1595, 1594, 4, false, 0, 0.0f, 1000.0f, 1.0f}, WeatherFloatRow(1515, 8, -1.0f, 1.0f),
            WeatherFloatRow(1517, 12, -1.0f, 1.0f),                 WeatherFloatRow(1519, 16, -1.0f, 1.0f),
            WeatherFloatRow(1521, 20, 0.0f, 1.0f),                  WeatherFloatRow(1543, 24, 0.0f, 1.0f)};
  }
};

class CRainParameter : public CTrackParameter<SEnvWeather23Key> {
 public:
  CRainParameter()
      : CTrackParameter(kWeatherRain, kWeatherRainGroup, "Rain", &CMapObjectLists::m_Weather23,
                        &CMapObjectLists::DefaultWeather23) {}
  std::vector<SWeatherSpinRow> SpinRows() const override {
    return {{1597, 1596, 4, false, 0, 0.0f, 1000.0f, 1.0f}, WeatherFloatRow(1525, 8, -10.0f, 10.0f),
            WeatherFloatRow(1527, 12, -10.0f, 10.0f),               WeatherFloatRow(1529, 16, -10.0f, 10.0f),
            WeatherFloatRow(1531, 20, 0.0f, 1.0f),                  WeatherFloatRow(1604, 24, 0.0f, 1.0f)};
  }
};

// Spins and colours together cover bytes 4 to 191 without gaps: four colours, one float, three
// colours, three floats, three colours, three floats. The offsets are literal, so a change to
// SEnvLightSetKey must be carried over here by hand.
class CLightParameter : public CTrackParameter<SEnvLightSetKey> {
 public:
  CLightParameter()
      : CTrackParameter(kWeatherLight, kWeatherLightGroup, "Light", &CMapObjectLists::m_LightSet,
                        &CMapObjectLists::DefaultLightSet) {}
  std::vector<SWeatherSpinRow> SpinRows() const override {
    // In each float triple (120 to 128 and 180 to 188) the middle value is held at -0.1 or below,
    // so spin edits can never make a triple all zero.
    return {WeatherFloatRow(1569, 68, 1.0f, 40.0f, 1, 0.2f),      WeatherFloatRow(1575, 120, -1.0f, 1.0f, 3, 0.001f),
            WeatherFloatRow(1577, 124, -1.0f, -0.1f, 3, 0.001f), WeatherFloatRow(1579, 128, -1.0f, 1.0f, 3, 0.001f),
            WeatherFloatRow(1584, 180, -1.0f, 1.0f, 3, 0.001f),  WeatherFloatRow(1586, 184, -1.0f, -0.1f, 3, 0.001f),
            WeatherFloatRow(1588, 188, -1.0f, 1.0f, 3, 0.001f)};
  }
  std::vector<SWeatherColourRow> ColourRows() const override {
    return {{1566, 4, kColourFourFloats},   {1565, 20, kColourFourFloats},  {1567, 36, kColourFourFloats},
            {1570, 52, kColourFourFloats},  {1571, 72, kColourFourFloats},  {1572, 88, kColourFourFloats},
            {1573, 104, kColourFourFloats}, {1580, 132, kColourFourFloats}, {1581, 148, kColourFourFloats},
            {1582, 164, kColourFourFloats}};
  }
  bool OnControlCommand(CEditorView* view, int id, int code, HWND control) override {
    // The two direction tools turn the light by mouse.
    if (id == kLightTerrainDirectionButton || id == kLightObjectDirectionButton) return false;
    return CWeatherParameter::OnControlCommand(view, id, code, control);
  }
};

class CAmbientSoundParameter : public CTrackParameter<SEnvByteKey> {
 public:
  CAmbientSoundParameter()
      : CTrackParameter(kWeatherAmbientSound, kWeatherAmbientSoundGroup, "Ambient sound", &CMapObjectLists::m_ByteTrack,
                        &ZeroByte) {}
  std::vector<SWeatherComboRow> ComboRows() const override { return {{kAmbientSoundCombo, 4, true, 2}}; }
  // Starts a key with duration 60000 and value 0. InsertDefaultSet replaces the duration with the
  // caller's interval; the critter track uses this function as well.
  static void ZeroByte(SEnvByteKey& key) { key = {60000, 0}; }
};

// Unlike the other combos, the stored word is the position in the list, 0 to 15. ShowSet and
// OnControlCommand test for this combo id and skip the item data.
class CObjectLightParameter : public CTrackParameter<SEnvValueKey> {
 public:
  CObjectLightParameter()
      : CTrackParameter(kWeatherObjectLight, kWeatherObjectLightGroup, "Object light",
                        &CMapObjectLists::m_ObjectLightSet, &ZeroValue) {}
  std::vector<SWeatherComboRow> ComboRows() const override {
    return {{kObjectLightCombo, 4, false, kObjectLightSetCount - 1}};
  }
  static void ZeroValue(SEnvValueKey& key) { key = {60000, 0}; }
};

// Stores one byte at offset 4, either 0 or 1.
class CCritterParameter : public CTrackParameter<SEnvByteKey> {
 public:
  CCritterParameter()
      : CTrackParameter(kWeatherCritter, kWeatherCritterGroup, "Critter", &CMapObjectLists::m_BytePairTrack,
                        &CAmbientSoundParameter::ZeroByte) {}
  std::vector<SWeatherComboRow> ComboRows() const override { return {{kCritterCombo, 4, true, 1}}; }
};

// The four night words, shown as four sets of one word each.
class CNightFramesParameter : public CWeatherParameter {
 public:
  CNightFramesParameter() : CWeatherParameter(kWeatherNightFrames, kWeatherNightFramesButton, "Night frames") {}
  DWORD SetSize() const override { return 4; }
  DWORD GetSetCount(SMapWeather& /*weather*/) override { return 4; }
  BYTE* GetSet(SMapWeather& weather, int index) override {
    return index >= 0 && index < 4 ? reinterpret_cast<BYTE*>(&weather.m_adwPhase[index]) : nullptr;
  }
  void InsertSet(SMapWeather& /*weather*/, int /*index*/, const void* /*set*/) override {}
  void InsertDefaultSet(SMapWeather& /*weather*/, int /*index*/, DWORD /*interval*/) override {}
  void DeleteSet(SMapWeather& /*weather*/, int /*index*/) override {}
  void SwapSets(SMapWeather& weather, int a, int b) override {
    if (a >= 0 && a < 4 && b >= 0 && b < 4) std::swap(weather.m_adwPhase[a], weather.m_adwPhase[b]);
  }
  // Copies the whole array whatever the index, so this block is larger than SetSize. RestoreSet
  // likewise puts all the words back at once, and needs a block made here.
  void* CopySet(SMapWeather& weather, int /*index*/) override {
    void* copy = XxxAlloc(sizeof(weather.m_adwPhase), XXX_ALLOC_ZEROFILL, "", __LINE__, nullptr, nullptr);
    if (copy != nullptr) std::memcpy(copy, weather.m_adwPhase, sizeof(weather.m_adwPhase));
    return copy;
  }
  void RestoreSet(SMapWeather& weather, int /*index*/, const void* copy) override {
    if (copy != nullptr) std::memcpy(weather.m_adwPhase, copy, sizeof(weather.m_adwPhase));
  }
  // Replaces the base version because this parameter has no rows to fill or enable.
  void ShowSet(SMapWeather* /*weather*/, int /*index*/) override {}
};

CAmbientSoundParameter g_AmbientSound;
CNightFramesParameter g_NightFrames;
CShadowIntensityParameter g_ShadowIntensity;
CObjectIntensityParameter g_ObjectIntensity;
CFogParameter g_Fog;
CAmbientLightParameter g_AmbientLight;
CWindParameter g_Wind;
CSnowParameter g_Snow;
CRainParameter g_Rain;
CLightParameter g_Light;
CObjectLightParameter g_ObjectLight;
CCritterParameter g_Critter;

// Indexed by EWeatherType, so the order here must follow the enum exactly; entry 4 must be fog
// because kWeatherFog is 4.
CWeatherParameter* const g_apParameters[kWeatherTypeCount] = {
    &g_AmbientSound, &g_NightFrames, &g_ShadowIntensity, &g_ObjectIntensity, &g_Fog,         &g_AmbientLight,
    &g_Wind,         &g_Snow,        &g_Rain,            &g_Light,           &g_ObjectLight, &g_Critter};

}  // namespace

// The cast cuts off the fraction: Direction 0.2567 gives position 256. A minimum below zero shifts
// the scale, so a Strength modifier of 0.25 sits at (0.25 + 1) * 1000 = 1250.
int WindSliderPosition(const SWindSliderRow& row, float value) {
  return static_cast<int>((value - row.minimum) * row.scale);
}

// Position 1250 of Strength modifier gives -1 + 1.25 = 0.25, and position 499 of Time gives 500.
// The result is not clamped here; SetValue does that.
float WindSliderValue(const SWindSliderRow& row, int position) {
  return row.minimum + static_cast<float>(position) / row.scale;
}

std::string WindSliderReadOut(const SWindSliderRow& row, float value) {
  char text[96];
  // The label is coarser than the slider: Strength 0.128 reads "Strength: 0.13" although the set
  // keeps the third decimal.
  if (row.scale == 1.0f)
    std::snprintf(text, sizeof(text), "%s: %d", row.label, static_cast<int>(value));
  else
    std::snprintf(text, sizeof(text), "%s: %.2f", row.label, static_cast<double>(value));
  return text;
}

int WindBoneLevel() { return g_iWindBoneLevel; }
// Clamping keeps OffsetOf inside the key's groups: 7 becomes 3 and -1 becomes 0.
void SetWindBoneLevel(int level) { g_iWindBoneLevel = std::clamp(level, 0, kWindBoneLevels - 1); }

CWeatherParameter* WeatherParameter(int type) {
  return type >= 0 && type < kWeatherTypeCount ? g_apParameters[type] : nullptr;
}

// Night frames is found by the id of its button, which it passes as its group.
CWeatherParameter* WeatherParameterOfGroup(int group) {
  for (CWeatherParameter* parameter : g_apParameters)
    if (parameter->Group() == group) return parameter;
  return nullptr;
}

void SetWeatherColourPicker(PFNWEATHERCOLOURPICKER picker) { g_pfnWeatherPicker = picker; }

// Channel 0 goes to the lowest byte, and with three channels the top byte stays 0. NaN and
// infinity count as 0, and values are clamped before scaling so that none spills into a
// neighbouring byte; 0.5 becomes 128.
DWORD PackWeatherFloats(const float* channels, int count) {
  DWORD packed = 0;
  for (int i = 0; i < count; ++i) {
    float v = std::isfinite(channels[i]) ? channels[i] : 0.0f;
    v = std::clamp(v, 0.0f, 1.0f);
    const DWORD byte = static_cast<DWORD>(std::lround(v * 255.0f + 0.00048875855f)) & 0xFFu;
    packed |= byte << (8 * i);
  }
  return packed;
}

// Green and alpha stay put while the outer colour bytes trade places, so applying it twice gives
// the input back: 0xFF112233 becomes 0xFF332211 and returns.
DWORD SwapWeatherRedBlue(DWORD colour) {
  return (colour & 0xFF00FF00u) | ((colour >> 16) & 0xFFu) | ((colour & 0xFFu) << 16);
}

// Yields null while the parameter has no group window, so callers test the result and skip the
// control.
HWND CWeatherParameter::Control(int id) const {
  HWND group = window;
  return group != nullptr ? FindPaletteControl(group, id) : nullptr;
}

void CWeatherParameter::EnableGroup(bool enable) {
  std::vector<int> ids;
  for (const SWeatherSpinRow& row : SpinRows()) {
    ids.push_back(row.spin);
    ids.push_back(row.edit);
  }
  for (const SWeatherComboRow& row : ComboRows()) ids.push_back(row.combo);
  for (const SWeatherColourRow& row : ColourRows()) ids.push_back(row.button);
  // The sliders, labels, bone level buttons and direction buttons appear in no row table, so they
  // have to be added here or they would stay enabled without a set.
  if (type_ == kWeatherWind) {
    for (const SWindSliderRow& row : kWindSliders) {
      ids.push_back(row.slider);
      ids.push_back(row.slider + 1);
    }
    for (int i = 0; i < kWindBoneLevels; ++i) ids.push_back(kWindBoneLevelFirst + i);
  }
  if (type_ == kWeatherLight) {
    ids.push_back(kLightTerrainDirectionButton);
    ids.push_back(kLightObjectDirectionButton);
  }
  for (int id : ids)
    if (HWND control = Control(id)) EnableWindow(control, enable ? TRUE : FALSE);
}

// Fills the controls from the set, or from default bytes when there is none. Controls that cannot
// be found are skipped, so a partly built group is fine.
void CWeatherParameter::ShowSet(SMapWeather* weather, int index) {
  std::vector<BYTE> fallback;
  const BYTE* set = weather != nullptr ? GetSet(*weather, index) : nullptr;
  const bool live = set != nullptr;
  if (!live) {
    // The default value in a weather of its own.
    static SMapWeather defaults;
    // Reset on each use, so the bytes shown are fresh defaults. The code counts on a reset weather
    // having a set 0 for this parameter, as the pointer is used without a test.
    defaults.Reset();
    const BYTE* first = GetSet(defaults, 0);
    fallback.assign(first, first + SetSize());
    set = fallback.data();
  }
  for (const SWeatherSpinRow& row : SpinRows()) {
    HWND spin = Control(row.spin);
    if (spin == nullptr) continue;
    // The spin shows a copy: it must not write into the set behind the
    // recording's back.
    DWORD value = WeatherReadWord(set + row.offset);
    SendMessageA(spin, WX_SPIN_SETVALUE, row.isFloat ? 2 : 0, reinterpret_cast<LPARAM>(&value));
  }
  for (const SWeatherComboRow& row : ComboRows()) {
    HWND combo = Control(row.combo);
    if (combo == nullptr) continue;
    // A byte field must be read as one byte; reading a word would mix in the three bytes after it
    // and match no item.
    const DWORD value = row.isByte ? set[row.offset] : WeatherReadWord(set + row.offset);
    // Stays -1 when no item carries the value, and CB_SETCURSEL then clears the selection instead
    // of showing a wrong entry.
    LRESULT select = -1;
    const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
      if (row.combo == kObjectLightCombo ? static_cast<DWORD>(i) == value
                                         : static_cast<DWORD>(SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == value)
        select = i;
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(select), 0);
  }
  for (const SWeatherColourRow& row : ColourRows())
    if (HWND button = Control(row.button)) SendMessageA(button, WX_BUTTON_SETCOLOR, WeatherPackedOf(set, row), 0);
  EnableGroup(live);
}

// Colour buttons are left out because they are handled as clicks in OnControlCommand.
bool CWeatherParameter::OwnsControl(int id) {
  for (const SWeatherSpinRow& row : SpinRows())
    if (row.spin == id) return true;
  for (const SWeatherComboRow& row : ComboRows())
    if (row.combo == id) return true;
  return false;
}

bool CWeatherParameter::SetValue(SMapWeather& weather, int index, int id, const void* value) {
  BYTE* set = GetSet(weather, index);
  if (set == nullptr || value == nullptr) return false;
  for (const SWeatherSpinRow& row : SpinRows()) {
    if (row.spin != id) continue;
    if (row.isFloat) {
      float v = 0.0f;
      std::memcpy(&v, value, sizeof(v));
      // A clamp would pass NaN on into the set, so non-finite input is refused and the old value
      // stays.
      if (!std::isfinite(v)) return false;
      WeatherWriteFloat(set + row.offset, std::clamp(v, row.minimum, row.maximum));
    } else {
      DWORD v = 0;
      std::memcpy(&v, value, sizeof(v));
      // The comparison is unsigned, so a negative number counts as very large: -1 is stored as the
      // row's maximum, 1000 for snow and rain.
      WeatherWriteWord(set + row.offset, std::clamp(v, static_cast<DWORD>(row.minimum), static_cast<DWORD>(row.maximum)));
    }
    return true;
  }
  for (const SWeatherComboRow& row : ComboRows()) {
    if (row.combo != id) continue;
    DWORD v = 0;
    std::memcpy(&v, value, sizeof(v));
    // Combo values are choices, not amounts, so one out of range is refused rather than clamped: 2
    // for the fog type returns false and leaves the set as it was.
    if (v > row.maximum) return false;
    if (row.isByte)
      set[row.offset] = static_cast<BYTE>(v);
    else
      WeatherWriteWord(set + row.offset, v);
    return true;
  }
  return false;
}

// Needs no weather or set, so a value can be tested before anything is changed. Out-of-range spin
// values pass, because SetValue will clamp them.
bool CWeatherParameter::AcceptsValue(int id, const void* value) {
  if (value == nullptr) return false;
  for (const SWeatherSpinRow& row : SpinRows())
    if (row.spin == id) return !row.isFloat || std::isfinite(WeatherReadFloat(static_cast<const BYTE*>(value)));
  for (const SWeatherComboRow& row : ComboRows())
    if (row.combo == id) return WeatherReadWord(static_cast<const BYTE*>(value)) <= row.maximum;
  return false;
}

// Runs one pick as one value change: open the recording, let the picker preview through the
// callback, then commit or cancel. True means the click was dealt with, even if the action refused
// to begin; false means there was no set to edit.
bool CWeatherParameter::PickColour(CEditorView* view, const SWeatherColourRow& row) {
  CWeatherEditAction& action = WeatherEditAction();
  if (action.weather == nullptr || GetSet(*action.weather, action.currentSet) == nullptr) return false;
  if (!action.BeginValueChange(view)) return true;
  const DWORD start = WeatherPackedOf(GetSet(*action.weather, action.currentSet), row);
  HWND button = Control(row.button);
  HWND owner = button != nullptr ? GetAncestor(button, GA_ROOT) : nullptr;
  // The callback finds its target only through these three, so they must be set before the picker
  // runs and cleared once it returns.
  g_pPickParameter = this;
  g_pPickRow = &row;
  g_pPickView = view;
  const PFNWEATHERCOLOURPICKER picker = g_pfnWeatherPicker != nullptr ? g_pfnWeatherPicker : &WeatherDefaultPicker;
  const DWORD chosen = picker(owner, start, &WeatherPickCallback, static_cast<DWORD>(row.button), "Select color");
  g_pPickParameter = nullptr;
  g_pPickRow = nullptr;
  g_pPickView = nullptr;
  // Only the colour bits are compared, since the field may have an alpha and a pick has none:
  // start 0xFF332211 and chosen 0x00332211 count as no change.
  if ((chosen & 0x00FFFFFFu) == (start & 0x00FFFFFFu)) {
    action.CancelValueChange();
  } else {
    // The set is fetched again rather than held across the picker, and the colour is stored here
    // even if the picker never used the callback.
    if (BYTE* set = GetSet(*action.weather, action.currentSet)) WeatherStorePacked(set, row, chosen);
    action.EndValueChange();
  }
  ShowSet(action.weather, action.currentSet);
  RefreshWeatherView(view);
  return true;
}

bool CWeatherParameter::OnControlCommand(CEditorView* view, int id, int code, HWND control) {
  for (const SWeatherColourRow& row : ColourRows())
    if (row.button == id && code == BN_CLICKED) {
      // The rows are rebuilt on each call; the pick keeps its own.
      static SWeatherColourRow picked;
      picked = row;
      return PickColour(view, picked);
    }
  for (const SWeatherComboRow& row : ComboRows()) {
    // CBN_SELENDOK arrives once the user accepts an entry, so moving through the open list changes
    // nothing.
    if (row.combo != id || code != CBN_SELENDOK || control == nullptr) continue;
    const LRESULT at = SendMessageA(control, CB_GETCURSEL, 0, 0);
    DWORD value = 0;
    // With nothing selected the value falls back to 0. Otherwise the list position or the item
    // data is used, matching how ShowSet looks the entry up.
    if (row.combo == kObjectLightCombo)
      value = at >= 0 ? static_cast<DWORD>(at) : 0;
    else if (at >= 0)
      value = static_cast<DWORD>(SendMessageA(control, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    WeatherEditAction().ChangeValue(view, id, &value);
    return true;
  }
  return false;
}

bool CWeatherParameter::OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* /*result*/) {
  if (view == nullptr) return false;
  const int id = static_cast<int>(LOWORD(wParam));
  CWeatherEditAction& action = WeatherEditAction();
  // Must come before the test below, which compares against the parameter the action holds after
  // rebinding to this view.
  action.Rebind(view);
  // Only the selected parameter's group acts (the others are disabled).
  if (action.parameter != this && (message == WM_COMMAND || message == WM_HSCROLL)) return true;
  switch (message) {
    case WM_COMMAND:
      // The result is dropped: a WM_COMMAND that reaches this point counts as handled whether or
      // not a control reacted.
      OnControlCommand(view, id, HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      return true;
    case WM_HSCROLL:
      // For this message the low word is the scroll code, so id names no control here and is not
      // used.
      OnControlScroll(view, static_cast<int>(LOWORD(wParam)), reinterpret_cast<HWND>(lParam));
      return true;
    case WX_SPIN_TRACKSTART:
    case WX_SPIN_TRACKCHANGED:
    case WX_SPIN_TRACKSAME:
      action.OnValueMessage(message, id, nullptr, view);
      return true;
    case WX_SPIN_VALUESET: {
      const auto* change = reinterpret_cast<const SWXSpinChange*>(lParam);
      action.OnValueMessage(message, id, change != nullptr ? &change->value : nullptr, view);
      return true;
    }
    case WX_SPIN_TEXTCHANGE: {
      // Typed text has no drag around it, so a start, a value and an end are sent in turn. The
      // edit thus takes the same recorded path as a spin drag.
      const auto* change = reinterpret_cast<const SWXSpinChange*>(lParam);
      action.OnValueMessage(WX_SPIN_TRACKSTART, id, nullptr, view);
      action.OnValueMessage(WX_SPIN_VALUESET, id, change != nullptr ? &change->value : nullptr, view);
      action.OnValueMessage(WX_SPIN_TRACKCHANGED, id, nullptr, view);
      return true;
    }
    default:
      return false;
  }
}

// Undo blocks are interpreted by the shared edit action, not by the parameter; releasing them goes
// the same way.
bool CWeatherParameter::ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) {
  return WeatherEditAction().ApplyUndoData(view, data, value, mode);
}

void CWeatherParameter::ReleaseUndoData(void* data, std::int32_t value) {
  WeatherEditAction().ReleaseUndoData(data, value);
}
