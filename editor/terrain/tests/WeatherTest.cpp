// The weather of a map's panel: the parameters' sets and defaults, adding,
// duplicating, deleting and exchanging sets, interval and value changes
// with their undo, the preview time and the dissolve test.
#include "editor/terrain/Weather.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/controlkit/SpinControl.h"
#include "editor/data/EditorMap.h"
#include "editor/tools/tests/ToolSession.h"
#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32ListControls.h"

namespace {

// Checks the weather tracks of a map at two levels. The WeatherSets tests call the parameter
// objects directly on a local SMapWeather, which covers set layout, defaults, limits and slider
// conversion without a document. The WeatherActionTest tests drive the shared panel action with
// commands, spin messages and mouse input on a map of the session, then compare the tracks, the
// selected set, the undo label and the action count. Panel state, the colour picker and the
// presets dialog are global, so what a test installs has to be taken out again.
DWORD IntervalOf(CWeatherParameter* parameter, SMapWeather& weather, int index) {
  DWORD interval = 0;
  // Each kind of set begins with its interval as a DWORD, which lets one helper read them all. The
  // index must exist, because GetSet answers null for one past the end.
  std::memcpy(&interval, parameter->GetSet(weather, index), sizeof(interval));
  return interval;
}

TEST(WeatherSets, EachParameterNamesItsTrackWithItsSetSize) {
  struct SRow {
    int type;
    const char* name;
    DWORD size;
  };
  // The sizes are those of whole sets, interval included. For night frames a set is a single word,
  // so its size is 4.
  const SRow rows[] = {{kWeatherAmbientSound, "Ambient sound", 8},   {kWeatherNightFrames, "Night frames", 4},
                       {kWeatherShadowIntensity, "Shadow intensity", 8}, {kWeatherObjectIntensity, "Object intensity", 12},
                       {kWeatherFog, "Fog", 20},                      {kWeatherAmbientLight, "Ambient light", 16},
                       {kWeatherWind, "Wind parameters", 108},        {kWeatherSnow, "Snow", 28},
                       {kWeatherRain, "Rain", 52},                    {kWeatherLight, "Light", 192},
                       {kWeatherObjectLight, "Object light", 8},      {kWeatherCritter, "Critter", 8}};
  SMapWeather weather;
  for (const SRow& row : rows) {
    CWeatherParameter* parameter = WeatherParameter(row.type);
    ASSERT_NE(parameter, nullptr) << row.type;
    EXPECT_STREQ(parameter->GetName(), row.name);
    EXPECT_EQ(parameter->SetSize(), row.size) << row.name;
    // A fresh track holds one set, while night frames are a fixed group of four words.
    EXPECT_EQ(parameter->GetSetCount(weather), row.type == kWeatherNightFrames ? 4u : 1u) << row.name;
  }
  // The twelve types above are all there are; a number on either side of the range gives null and
  // not a neighbouring parameter.
  EXPECT_EQ(WeatherParameter(12), nullptr);
  EXPECT_EQ(WeatherParameter(-1), nullptr);
  // The sets are the map's own tracks.
  EXPECT_EQ(WeatherParameter(kWeatherSnow)->GetSet(weather, 0), reinterpret_cast<BYTE*>(&weather.m_Weather1[0]));
  EXPECT_EQ(WeatherParameter(kWeatherCritter)->GetSet(weather, 0),
            reinterpret_cast<BYTE*>(&weather.m_BytePairTrack[0]));
  EXPECT_EQ(WeatherParameter(kWeatherAmbientSound)->GetSet(weather, 0),
            reinterpret_cast<BYTE*>(&weather.m_ByteTrack[0]));
  EXPECT_EQ(WeatherParameter(kWeatherNightFrames)->GetSet(weather, 3), reinterpret_cast<BYTE*>(&weather.m_adwPhase[3]));
  EXPECT_EQ(WeatherParameter(kWeatherSnow)->GetSet(weather, 1), nullptr);
}

TEST(WeatherSets, NewSetsHoldThePanelsDefaults) {
  SMapWeather weather;
  CWeatherParameter* light = WeatherParameter(kWeatherLight);
  // The track has one set, so index 5 lies past its end and the new set is appended at index 1. An
  // index of -1 appends as well, as the rain set below shows.
  light->InsertDefaultSet(weather, 5, 1234);
  ASSERT_EQ(light->GetSetCount(weather), 2u);
  const SEnvLightSetKey& l = weather.m_LightSet[1];
  EXPECT_EQ(l.dwDuration, 1234u);
  // Compared as raw bytes, so the order of the floats matters as well as their values. The 17
  // floats here and the two runs of 15 make 188 bytes, which with the 4-byte interval fill the
  // 192-byte light set.
  const float material[] = {1, 1, 1, 0, 0.764f, 0.764f, 0.764f, 0, 0.698f, 0.698f, 0.698f, 0, 0, 0, 0, 0, 10.0f};
  EXPECT_EQ(std::memcmp(&l.Material, material, sizeof(material)), 0);
  const float terrain[] = {0.49f, 0.466f, 0.43f, 0, 0.968f, 0.929f, 0.894f, 0, 0.22f, 0.22f, 0.14f, 0, 0.457f, -0.515f, 0.271f};
  EXPECT_EQ(std::memcmp(&l.Light1, terrain, sizeof(terrain)), 0);
  const float object[] = {0.568f, 0.568f, 0.627f, 0, 1, 1, 1, 0, 0.078f, 0.07f, 0.062f, 0, 0.55f, -0.408f, 0.282f};
  EXPECT_EQ(std::memcmp(&l.Light2, object, sizeof(object)), 0);

  CWeatherParameter* rain = WeatherParameter(kWeatherRain);
  rain->InsertDefaultSet(weather, -1, 60000);
  const float hidden[] = {0.0f, 0.15f, 0.0f, 0.07f, 1.0f};
  EXPECT_EQ(weather.m_Weather23[1].Layer3.dwCount, 0u);
  EXPECT_EQ(std::memcmp(&weather.m_Weather23[1].Layer3.fX, hidden, sizeof(hidden)), 0);
  EXPECT_FLOAT_EQ(weather.m_Weather23[1].Layer2.fY, -0.8f);

  // From here on the sets are the ones a new SMapWeather starts with, so a new map's own sets hold
  // default values too.
  const SEnvWeather1Key& snow = weather.m_Weather1[0];
  EXPECT_FLOAT_EQ(snow.Layer1.fX, -0.017f);
  EXPECT_FLOAT_EQ(snow.Layer1.fY, -0.12f);
  EXPECT_FLOAT_EQ(snow.Layer1.fZ, -0.045f);
  EXPECT_FLOAT_EQ(snow.Layer1.fValue, 0.05f);
  const SEnvGroupSetKey& wind = weather.m_GroupSet[0];
  EXPECT_FLOAT_EQ(wind.fFirst, 0.82f);
  EXPECT_FLOAT_EQ(wind.aGroups[3].afValues[2], 1.3095877f);
  EXPECT_FLOAT_EQ(wind.aGroups[3].afValues[3], 1.8734949f);
  EXPECT_EQ(wind.aGroups[3].dwValue, 2000u);
  EXPECT_FLOAT_EQ(weather.m_Fog[0].fStart, 130.0f);
  EXPECT_FLOAT_EQ(weather.m_Fog[0].fEnd, 160.0f);
  EXPECT_FLOAT_EQ(weather.m_Shadow[0].fBrightness, 0.5f);
  // The first word is the largest interval the panel accepts; the other three are the usual 60000.
  const DWORD night[] = {100000000, 60000, 60000, 60000};
  EXPECT_EQ(std::memcmp(weather.m_adwPhase, night, sizeof(night)), 0);
}

TEST(WeatherSets, InsertDeleteAndSwapMoveWholeSets) {
  SMapWeather weather;
  CWeatherParameter* rain = WeatherParameter(kWeatherRain);
  // The track starts with its default set of 60000, so after the loop the intervals are 60000,
  // 1000, 2000, 3000.
  for (DWORD i = 1; i <= 3; ++i) rain->InsertDefaultSet(weather, -1, i * 1000);
  // Marks the set with interval 2000 by a value that is not a default, to show that the copy
  // carries more than the interval.
  weather.m_Weather23[2].Layer3.fValue = 0.5f;
  void* copy = rain->CopySet(weather, 2);
  ASSERT_NE(copy, nullptr);
  // Inserting at 1 moves the later sets up.
  rain->InsertSet(weather, 1, copy);
  ASSERT_EQ(rain->GetSetCount(weather), 5u);
  const DWORD order[] = {60000, 2000, 1000, 2000, 3000};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(IntervalOf(rain, weather, i), order[i]) << i;
  EXPECT_FLOAT_EQ(weather.m_Weather23[1].Layer3.fValue, 0.5f);
  // The copy still belongs to the caller after InsertSet, so it is released here with XxxFree.
  XxxFree(copy);
  rain->SwapSets(weather, 0, 4);
  EXPECT_EQ(IntervalOf(rain, weather, 0), 3000u);
  EXPECT_EQ(IntervalOf(rain, weather, 4), 60000u);
  rain->SwapSets(weather, 0, 5);  // outside: nothing
  EXPECT_EQ(IntervalOf(rain, weather, 0), 3000u);
  // Removes the inserted 2000, and the later sets move down by one, which brings 1000 to index 1.
  rain->DeleteSet(weather, 1);
  ASSERT_EQ(rain->GetSetCount(weather), 4u);
  EXPECT_EQ(IntervalOf(rain, weather, 1), 1000u);
  // The last set of a track stays.
  SMapWeather single;
  rain->DeleteSet(single, 0);
  EXPECT_EQ(rain->GetSetCount(single), 1u);

  // Night frames: four words, exchanged and copied whole.
  CWeatherParameter* night = WeatherParameter(kWeatherNightFrames);
  // Neither the insert nor the delete may touch the fixed group of four words.
  night->InsertDefaultSet(weather, 0, 5);
  night->DeleteSet(weather, 0);
  EXPECT_EQ(night->GetSetCount(weather), 4u);
  night->SwapSets(weather, 0, 2);
  EXPECT_EQ(weather.m_adwPhase[0], 60000u);
  EXPECT_EQ(weather.m_adwPhase[2], 100000000u);
  // For night frames the index does not pick a word: the copy holds all four. Copied at index 3
  // and restored at index 1, it still brings back words 0 and 2.
  void* words = night->CopySet(weather, 3);
  weather.m_adwPhase[0] = weather.m_adwPhase[2] = 7;
  night->RestoreSet(weather, 1, words);
  EXPECT_EQ(weather.m_adwPhase[0], 60000u);
  EXPECT_EQ(weather.m_adwPhase[2], 100000000u);
  XxxFree(words);
}

TEST(WeatherSets, SpinValuesAreHeldToTheirFieldsAndComboValuesPastTheirRangeAreRefused) {
  SMapWeather weather;
  struct SRow {
    int type;
    int control;
    DWORD value;  // a word or a float's bits
    bool isFloat;
    float stored;
    bool accepted;
  };
  // Gives the float's bits as a word, so that integer and float controls can share one column of
  // the table.
  auto bits = [](float f) {
    DWORD w = 0;
    std::memcpy(&w, &f, sizeof(w));
    return w;
  };
  // Spin values past a limit are accepted and stored as the limit: 1001 becomes 1000, -10.01
  // becomes -10, and 0.0 on control 1577 becomes -0.1. A combo value past the last entry has no
  // nearest choice, so it is refused and nothing is stored.
  const SRow rows[] = {
      {kWeatherSnow, 1595, 2, false, 2.0f, true},
      {kWeatherSnow, 1595, 1000, false, 1000.0f, true},
      {kWeatherSnow, 1595, 1001, false, 1000.0f, true},
      {kWeatherSnow, 1595, 5000, false, 1000.0f, true},
      {kWeatherRain, 1525, bits(10.0f), true, 10.0f, true},
      {kWeatherRain, 1525, bits(10.01f), true, 10.0f, true},
      {kWeatherRain, 1525, bits(-10.01f), true, -10.0f, true},
      {kWeatherLight, 1577, bits(-0.1f), true, -0.1f, true},
      {kWeatherLight, 1577, bits(0.0f), true, -0.1f, true},
      {kWeatherFog, 1482, bits(-8.1f), true, -8.0f, true},
      {kWeatherCritter, kCritterCombo, 1, false, 1.0f, true},
      {kWeatherCritter, kCritterCombo, 2, false, 0.0f, false},
      {kWeatherAmbientSound, kAmbientSoundCombo, 2, false, 2.0f, true},
      {kWeatherAmbientSound, kAmbientSoundCombo, 3, false, 0.0f, false},
      {kWeatherObjectLight, kObjectLightCombo, 15, false, 15.0f, true},
      {kWeatherObjectLight, kObjectLightCombo, 16, false, 0.0f, false},
  };
  for (const SRow& row : rows) {
    // Starts each row from the defaults. A refused row expects 0 and would otherwise find the
    // value an earlier row stored.
    weather.Reset();
    CWeatherParameter* parameter = WeatherParameter(row.type);
    EXPECT_TRUE(parameter->OwnsControl(row.control));
    EXPECT_EQ(parameter->SetValue(weather, 0, row.control, &row.value), row.accepted) << row.control << " " << row.value;
    const BYTE* set = parameter->GetSet(weather, 0);
    float shown = 0.0f;
    DWORD offset = 0;
    // The offset comes from the parameter's own tables, so the check reads the place that the
    // tables name for the control.
    for (const SWeatherSpinRow& spin : parameter->SpinRows())
      if (spin.spin == row.control) offset = spin.offset;
    for (const SWeatherComboRow& combo : parameter->ComboRows())
      if (combo.combo == row.control) offset = combo.offset;
    if (row.isFloat) {
      std::memcpy(&shown, set + offset, sizeof(shown));
    } else {
      DWORD word = 0;
      // Critter and ambient sound keep their choice in one byte, so only that byte is read. The
      // word is zeroed first, which leaves the other three bytes at 0.
      std::memcpy(&word, set + offset, row.type == kWeatherCritter || row.type == kWeatherAmbientSound ? 1 : 4);
      shown = static_cast<float>(word);
    }
    EXPECT_FLOAT_EQ(shown, row.stored) << row.control << " " << row.value;
  }
  // A control of another group is not stored.
  const DWORD value = 3;
  // Control 1597 belongs to the rain group, so snow must refuse it even though 3 would be a
  // fitting value.
  EXPECT_FALSE(WeatherParameter(kWeatherSnow)->SetValue(weather, 0, 1597, &value));
  EXPECT_FALSE(WeatherParameter(kWeatherSnow)->OwnsControl(1597));
}

TEST(WeatherSets, WindSlidersMapPositionsToValuesAndReadOuts) {
  struct SRow {
    int slider;
    int position;
    float value;
    const char* readOut;
  };
  // A position counts steps from the slider's minimum: 100 steps of strength give 0.1, position 0
  // of the direction modifier gives -1, and the time slider starts at 1, so 5000 gives 5001. The
  // loop also converts each value back to its position.
  const SRow rows[] = {{kWindTimeSlider, 5000, 5001.0f, "Time: 5001"},
                       {kWindStrengthSlider, 100, 0.1f, "Strength: 0.10"},
                       {1510, 0, -1.0f, "Direction modifier: -1.00"},
                       {kWindDirectionSlider, 1000, 1.0f, "Direction: 1.00"}};
  for (const SRow& row : rows) {
    const SWindSliderRow* slider = nullptr;
    for (const SWindSliderRow& r : kWindSliders)
      if (r.slider == row.slider) slider = &r;
    ASSERT_NE(slider, nullptr);
    EXPECT_FLOAT_EQ(WindSliderValue(*slider, row.position), row.value);
    EXPECT_EQ(WindSliderReadOut(*slider, row.value), row.readOut);
    EXPECT_EQ(WindSliderPosition(*slider, row.value), row.position);
  }
  // The ranges in table order.
  const int ranges[] = {1000, 200, 2000, 2000, 2000, 2000, 1000, 9999};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(static_cast<int>((kWindSliders[i].maximum - kWindSliders[i].minimum) * kWindSliders[i].scale), ranges[i]);
}

TEST(WeatherSets, TheListLineNamesTheSetAndItsInterval) {
  // Sets are counted from 0 in the code and from 1 in the list, with at least two digits, so index
  // 2 reads 03 and index 11 reads 12.
  EXPECT_EQ(WeatherSetLine("Rain", 2, 60000), "Rain 03     60000");
  EXPECT_EQ(WeatherSetLine("Night frames", 0, 100000000), "Night frames 01     100000000");
  EXPECT_EQ(WeatherSetLine("Wind parameters", 11, 1), "Wind parameters 12     1");
}

// The picker of the tests: reports the scripted colours live, then answers
// the last (the start colour when none).
std::vector<DWORD> g_PickedColours;
DWORD g_PickerStart = 0;
// Calls back while the picker is still open, as a user trying out colours would cause. The
// button's id travels in the callback's second argument and tells the receiver which colour is
// being edited.
DWORD ScriptedPicker(HWND /*owner*/, DWORD colour, void (*callback)(DWORD, DWORD, DWORD, DWORD, int), DWORD button,
                     const char* title) {
  EXPECT_STREQ(title, "Select color");
  g_PickerStart = colour;
  DWORD last = colour;
  for (DWORD c : g_PickedColours) {
    callback(c, button, 0, 0, 0);
    last = c;
  }
  return last;
}

class WeatherActionTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    // The panel keeps its selection between tests, so it is reset before the action is tied to
    // this test's view, and again in TearDown.
    ResetWeatherPanel();
    action = &WeatherEditAction();
    action->OnViewActivated(view, nullptr);
    SetWeatherColourPicker(&ScriptedPicker);
  }
  void TearDown() override {
    SetWeatherColourPicker(nullptr);
    g_PickedColours.clear();
    ResetWeatherPanel();
    ToolSessionTest::TearDown();
  }
  // Looks up the view's current map on each call, so after SelectMap the same expression means
  // another map's weather.
  SMapWeather& Weather() { return view->GetMap()->m_Tracks; }
  std::string Label() {
    char label[96];
    document->UndoLabel(label, sizeof(label));
    return label;
  }
  void Select(int type, int set = 0) {
    // The set index has to be in place first, because SelectParameter shows the set that
    // currentSet names and derives the preview time from it.
    action->currentSet = set;
    action->SelectParameter(view, type);
  }
  // The parameter with sets of the given intervals.
  void Sets(int type, std::initializer_list<DWORD> intervals) {
    // Expects a track that still has its single default set. The first interval overwrites that
    // set's own and the others are appended, so three intervals give exactly three sets. Set 0 is
    // selected at the end.
    CWeatherParameter* parameter = WeatherParameter(type);
    bool first = true;
    for (DWORD interval : intervals) {
      if (first) {
        std::memcpy(parameter->GetSet(Weather(), 0), &interval, sizeof(interval));
        first = false;
      } else {
        parameter->InsertDefaultSet(Weather(), -1, interval);
      }
    }
    Select(type);
  }
  void Spin(UINT message, int id, DWORD value) {
    SWXSpinChange change{};
    change.value = value;
    LRESULT result = 0;
    // The interval spin belongs to the panel and goes to the action; every other spin belongs to
    // the selected parameter. The parameter has to be selected before its control is used.
    CEditTool* owner = id == kWeatherIntervalSpin ? static_cast<CEditTool*>(action) : action->parameter;
    owner->OnCommand(message, static_cast<WPARAM>(id),
                     message == WX_SPIN_TRACKSTART ? 0 : reinterpret_cast<LPARAM>(&change), view, &result);
  }

  HWND Control(int id) { return FindPaletteControl(action->window, id); }
  // Searches the window of the selected parameter, so the same id finds nothing of use after
  // another parameter has been selected.
  HWND ParameterControl(int id) { return FindPaletteControl(action->parameter->window, id); }
  void Press(int id, int code) {
    LRESULT result = 0;
    action->OnCommand(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(Control(id)), view, &result);
  }
  std::vector<std::string> ListLines() {
    std::vector<std::string> lines;
    HWND list = Control(kWeatherSetList);
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      // LB_GETTEXT copies without knowing the size of the buffer, so the buffer has to be longer
      // than the longest list line.
      char text[128] = "";
      SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      lines.push_back(text);
    }
    return lines;
  }
  bool Enabled(int id) { return IsWindowEnabled(Control(id)) != 0; }
  // The client point of the middle of a list line.
  LPARAM LinePoint(int line) {
    RECT rect{};
    SendMessageA(Control(kWeatherSetList), LB_GETITEMRECT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(&rect));
    // Packs x and y as a mouse message carries them in lParam, in the list's client coordinates,
    // so the result can be sent as it is.
    return MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  }

  CWeatherEditAction* action = nullptr;
};

TEST_F(WeatherActionTest, AddAppendsADefaultSetThatUndoRemovesAndRedoRestores) {
  Sets(kWeatherSnow, {1000, 2000, 3000});
  // A count of 9 sets this entry apart: the added default set must show 0, and the duplicate made
  // later must show 9.
  Weather().m_Weather1[2].Layer1.dwCount = 9;
  const std::uint32_t actions = document->actionCount;
  action->AddDefault(view);
  ASSERT_EQ(Weather().m_Weather1.GetCount(), 4u);
  EXPECT_EQ(action->currentSet, 3);
  EXPECT_EQ(Weather().m_Weather1[3].dwDuration, 60000u);
  EXPECT_FLOAT_EQ(Weather().m_Weather1[3].Layer1.fY, -0.12f);
  EXPECT_EQ(Weather().m_Weather1[3].Layer1.dwCount, 0u);
  EXPECT_EQ(document->actionCount, actions + 1);
  EXPECT_EQ(Label(), "&Undo: Weather: Snow adding");
  document->Undo();
  ASSERT_EQ(Weather().m_Weather1.GetCount(), 3u);
  EXPECT_EQ(Weather().m_Weather1[2].dwDuration, 3000u);
  // Set 3 is gone after the undo, so the selection has to fall back to the last one that exists.
  EXPECT_EQ(action->currentSet, 2);
  document->Redo();
  ASSERT_EQ(Weather().m_Weather1.GetCount(), 4u);
  EXPECT_EQ(Weather().m_Weather1[3].dwDuration, 60000u);
  EXPECT_EQ(action->currentSet, 3);
  // Duplicate copies the selected set, interval included.
  Select(kWeatherSnow, 2);
  action->Duplicate(view);
  // The duplicate of set 2 goes to the end, at index 4, and not next to its source.
  ASSERT_EQ(Weather().m_Weather1.GetCount(), 5u);
  EXPECT_EQ(Weather().m_Weather1[4].dwDuration, 3000u);
  EXPECT_EQ(Weather().m_Weather1[4].Layer1.dwCount, 9u);
}

TEST_F(WeatherActionTest, DuplicateCopiesTheHiddenRainValues) {
  Sets(kWeatherRain, {1000});
  // The third layer's values have defaults of their own. A changed one tells a true copy from a
  // new default set, which must hold 0.15 and 0.07 again.
  Weather().m_Weather23[0].Layer3.fZ = 0.25f;
  action->Duplicate(view);
  ASSERT_EQ(Weather().m_Weather23.GetCount(), 2u);
  EXPECT_EQ(std::memcmp(&Weather().m_Weather23[0], &Weather().m_Weather23[1], sizeof(SEnvWeather23Key)), 0);
  action->AddDefault(view);
  const float hidden[] = {0.0f, 0.15f, 0.0f, 0.07f, 1.0f};
  EXPECT_EQ(std::memcmp(&Weather().m_Weather23[2].Layer3.fX, hidden, sizeof(hidden)), 0);
}

TEST_F(WeatherActionTest, DeleteSelectsTheSetBeforeAndUndoPutsItBackWithItsValues) {
  Sets(kWeatherShadowIntensity, {1000, 2000, 3000, 4000});
  Weather().m_Shadow[0].fBrightness = 0.25f;
  Select(kWeatherShadowIntensity, 0);
  action->Delete(view);
  ASSERT_EQ(Weather().m_Shadow.GetCount(), 3u);
  // Deleting the first set has no set before it to select, so the index stays 0 and now means the
  // former second set, 2000.
  EXPECT_EQ(action->currentSet, 0);
  EXPECT_EQ(Weather().m_Shadow[0].dwDuration, 2000u);
  EXPECT_EQ(Label(), "&Undo: Weather: Shadow intensity deleting");
  Select(kWeatherShadowIntensity, 2);
  // The track is now 2000, 3000, 4000 and set 2 is the last one. The undos run in reverse order:
  // the first returns 4000 to index 2, the second 1000 to index 0.
  action->Delete(view);
  EXPECT_EQ(action->currentSet, 1);
  document->Undo();
  ASSERT_EQ(Weather().m_Shadow.GetCount(), 3u);
  EXPECT_EQ(Weather().m_Shadow[2].dwDuration, 4000u);
  document->Undo();
  ASSERT_EQ(Weather().m_Shadow.GetCount(), 4u);
  EXPECT_EQ(Weather().m_Shadow[0].dwDuration, 1000u);
  EXPECT_FLOAT_EQ(Weather().m_Shadow[0].fBrightness, 0.25f);
  EXPECT_EQ(action->currentSet, 0);
  // Index 3 selects 2.
  Select(kWeatherShadowIntensity, 3);
  action->Delete(view);
  EXPECT_EQ(action->currentSet, 2);
  // The single set left is never deleted.
  SMapWeather& w = Weather();
  while (w.m_Shadow.GetCount() > 1) action->Delete(view);
  // Counted only after the loop, so that the loop's own deletions are not mistaken for an entry
  // from the refused one.
  const std::uint32_t actions = document->actionCount;
  action->Delete(view);
  EXPECT_EQ(w.m_Shadow.GetCount(), 1u);
  EXPECT_EQ(document->actionCount, actions);
}

TEST_F(WeatherActionTest, ExchangeSwapsTheTwoSetsAndUndoSwapsThemBack) {
  Sets(kWeatherFog, {1000, 2000, 3000, 4000});
  // The selection follows the first index, 3, which is where a dragged set would land. Undo
  // selects 0, where it came from, and redo selects 3 again.
  action->ExchangeSets(view, 3, 0, true);
  EXPECT_EQ(Weather().m_Fog[0].dwDuration, 4000u);
  EXPECT_EQ(Weather().m_Fog[3].dwDuration, 1000u);
  EXPECT_EQ(Weather().m_Fog[1].dwDuration, 2000u);
  EXPECT_EQ(action->currentSet, 3);
  EXPECT_EQ(Label(), "&Undo: Weather: Fog swapping");
  document->Undo();
  EXPECT_EQ(Weather().m_Fog[0].dwDuration, 1000u);
  EXPECT_EQ(Weather().m_Fog[3].dwDuration, 4000u);
  EXPECT_EQ(action->currentSet, 0);
  document->Redo();
  EXPECT_EQ(Weather().m_Fog[0].dwDuration, 4000u);
  EXPECT_EQ(action->currentSet, 3);
}

TEST_F(WeatherActionTest, AnUnchangedSpinLeavesNoEntryAndATypedIntervalIsOneUndoStep) {
  Sets(kWeatherRain, {1000, 2000});
  Select(kWeatherRain, 1);
  const std::uint32_t actions = document->actionCount;
  Spin(WX_SPIN_TRACKSTART, kWeatherIntervalSpin, 0);
  // A drag that ends with TRACKSAME records nothing, whether or not it stored values on the way.
  // In the second drag 9000 is already in the map and has to be taken back to 2000.
  Spin(WX_SPIN_TRACKSAME, kWeatherIntervalSpin, 0);
  EXPECT_EQ(document->actionCount, actions);
  // A drag that is abandoned puts the interval back.
  Spin(WX_SPIN_TRACKSTART, kWeatherIntervalSpin, 0);
  Spin(WX_SPIN_VALUESET, kWeatherIntervalSpin, 9000);
  EXPECT_EQ(Weather().m_Weather23[1].dwDuration, 9000u);
  Spin(WX_SPIN_TRACKSAME, kWeatherIntervalSpin, 0);
  EXPECT_EQ(Weather().m_Weather23[1].dwDuration, 2000u);
  EXPECT_EQ(document->actionCount, actions);
  Spin(WX_SPIN_TEXTCHANGE, kWeatherIntervalSpin, 45000);
  EXPECT_EQ(Weather().m_Weather23[1].dwDuration, 45000u);
  EXPECT_EQ(document->actionCount, actions + 1);
  EXPECT_EQ(Label(), "&Undo: Weather: Rain interval changing");
  // Shows another parameter before the undo. The replay has to bring the panel back to rain and
  // set 1, so that the user sees what changed.
  Select(kWeatherSnow);
  document->Undo();
  EXPECT_EQ(Weather().m_Weather23[1].dwDuration, 2000u);
  EXPECT_EQ(action->type, kWeatherRain);
  EXPECT_EQ(action->currentSet, 1);
  document->Redo();
  EXPECT_EQ(Weather().m_Weather23[1].dwDuration, 45000u);
  // The interval keeps at least 1 ms; the limit itself is kept.
  Spin(WX_SPIN_TEXTCHANGE, kWeatherIntervalSpin, 0);
  EXPECT_EQ(Weather().m_Weather23[1].dwDuration, 1u);
  Spin(WX_SPIN_TEXTCHANGE, kWeatherIntervalSpin, 100000000);
  EXPECT_EQ(Weather().m_Weather23[1].dwDuration, 100000000u);
  Spin(WX_SPIN_TEXTCHANGE, kWeatherIntervalSpin, 100000001);
  EXPECT_EQ(Weather().m_Weather23[1].dwDuration, 100000000u);
}

TEST_F(WeatherActionTest, NightFramesShowFourWordsAndTheIntervalEditsTheWord) {
  Select(kWeatherNightFrames, 2);
  EXPECT_EQ(action->parameter->GetSetCount(Weather()), 4u);
  // Both commands have to leave the four words as they are, since night frames have no sets to add
  // or remove.
  action->AddDefault(view);
  action->Delete(view);
  EXPECT_EQ(action->parameter->GetSetCount(Weather()), 4u);
  // A night word may be 0, unlike the interval of a real set, which is raised to at least 1.
  Spin(WX_SPIN_TEXTCHANGE, kWeatherIntervalSpin, 0);
  EXPECT_EQ(Weather().m_adwPhase[2], 0u);
  Spin(WX_SPIN_TEXTCHANGE, kWeatherIntervalSpin, 1234);
  EXPECT_EQ(Weather().m_adwPhase[2], 1234u);
  EXPECT_EQ(Weather().m_adwPhase[0], 100000000u);
  document->Undo();
  EXPECT_EQ(Weather().m_adwPhase[2], 0u);
  // The preview time of a night word is 0.
  Select(kWeatherNightFrames, 3);
  EXPECT_EQ(action->previewTime, 0u);
}

TEST_F(WeatherActionTest, ASpinDragOfAValueIsOneChangeAndTheUndoPutsTheSetBack) {
  Sets(kWeatherSnow, {1000});
  const std::uint32_t actions = document->actionCount;
  // The start message records the state to return to. Both VALUESET steps then belong to one
  // change, so a single undo goes from 6 back to 0 and not to 5.
  Spin(WX_SPIN_TRACKSTART, 1595, 0);
  Spin(WX_SPIN_VALUESET, 1595, 5);
  Spin(WX_SPIN_VALUESET, 1595, 6);
  Spin(WX_SPIN_TRACKCHANGED, 1595, 6);
  EXPECT_EQ(Weather().m_Weather1[0].Layer1.dwCount, 6u);
  EXPECT_EQ(document->actionCount, actions + 1);
  EXPECT_EQ(Label(), "&Undo: Weather: Snow changing");
  // Typing clamps to the field.
  Spin(WX_SPIN_TEXTCHANGE, 1595, 5000);
  EXPECT_EQ(Weather().m_Weather1[0].Layer1.dwCount, 1000u);
  EXPECT_EQ(document->actionCount, actions + 2);
  document->Undo();
  EXPECT_EQ(Weather().m_Weather1[0].Layer1.dwCount, 6u);
  document->Undo();
  EXPECT_EQ(Weather().m_Weather1[0].Layer1.dwCount, 0u);
  // A control of another group changes nothing and records nothing.
  Spin(WX_SPIN_TEXTCHANGE, 1597, 7);
  // The count stays at two more than the start even after two undos: undoing does not lower it,
  // and the foreign control adds nothing.
  EXPECT_EQ(document->actionCount, actions + 2);
  EXPECT_EQ(Weather().m_Weather23[0].Layer2.dwCount, 0u);
}

TEST_F(WeatherActionTest, TheCritterTypeIsOneUndoStepAndAValuePastItsRangeIsNotRecorded) {
  Sets(kWeatherCritter, {1000});
  const std::uint32_t actions = document->actionCount;
  const DWORD night = 1;
  action->ChangeValue(view, kCritterCombo, &night);
  EXPECT_EQ(Weather().m_BytePairTrack[0].ucValue, 1u);
  EXPECT_EQ(document->actionCount, actions + 1);
  EXPECT_EQ(Label(), "&Undo: Weather: Critter changing");
  const DWORD past = 2;
  // The refused value must not leave an empty undo entry either, or the undo below would seem to
  // do nothing and the type would stay 1.
  action->ChangeValue(view, kCritterCombo, &past);
  EXPECT_EQ(Weather().m_BytePairTrack[0].ucValue, 1u);
  EXPECT_EQ(document->actionCount, actions + 1);
  document->Undo();
  EXPECT_EQ(Weather().m_BytePairTrack[0].ucValue, 0u);
}

TEST_F(WeatherActionTest, WindSlidersEditTheCurrentBoneLevelAndTheLevelItselfRecordsNothing) {
  Sets(kWeatherWind, {1000});
  // A full copy from before the clicks, so the byte comparison can show that changing the level
  // leaves the wind set alone.
  const SMapWeather before = Weather();
  const std::uint32_t actions = document->actionCount;
  LRESULT result = 0;
  action->parameter->OnCommand(WM_COMMAND, MAKEWPARAM(kWindBoneLevelFirst + 3, BN_CLICKED), 0, view, &result);
  EXPECT_EQ(WindBoneLevel(), 3);
  action->parameter->OnCommand(WM_COMMAND, MAKEWPARAM(kWindBoneLevelFirst + 1, BN_CLICKED), 0, view, &result);
  EXPECT_EQ(WindBoneLevel(), 1);
  EXPECT_EQ(document->actionCount, actions);
  EXPECT_EQ(std::memcmp(&before.m_GroupSet[0], &Weather().m_GroupSet[0], sizeof(SEnvGroupSetKey)), 0);
  // The "Time" slider of level 2 at 5000 stores 5001.
  const float time = WindSliderValue(kWindSliders[7], 5000);
  // Calls SetValue directly, which stores without recording. Level index 1 is current, so only
  // aGroups[1] changes and aGroups[0] keeps its 2000.
  EXPECT_TRUE(action->parameter->SetValue(Weather(), 0, kWindTimeSlider, &time));
  EXPECT_EQ(Weather().m_GroupSet[0].aGroups[1].dwValue, 5001u);
  EXPECT_EQ(Weather().m_GroupSet[0].aGroups[0].dwValue, 2000u);
  const float strength = WindSliderValue(kWindSliders[1], 100);
  EXPECT_TRUE(action->parameter->SetValue(Weather(), 0, kWindStrengthSlider, &strength));
  // Strength is a single value of the whole wind set, not of a bone level, so it does not depend
  // on the level chosen above.
  EXPECT_FLOAT_EQ(Weather().m_GroupSet[0].fSecond, 0.1f);
  // Past the strength's range: held to 0.2.
  const float past = 0.3f;
  EXPECT_TRUE(action->parameter->SetValue(Weather(), 0, kWindStrengthSlider, &past));
  EXPECT_FLOAT_EQ(Weather().m_GroupSet[0].fSecond, 0.2f);
}

TEST_F(WeatherActionTest, TheSelectedSetMovesThePreviewTimeAndTheTestStopsOrWrapsPastTheCycle) {
  Sets(kWeatherLight, {60000, 30000, 10000});
  Select(kWeatherLight, 2);
  // The preview starts where the selected set begins, after the sets before it: 60000 + 30000 =
  // 90000. The whole cycle adds the last 10000.
  EXPECT_EQ(action->previewTime, 90000u);
  EXPECT_EQ(action->CycleLength(view), 100000u);
  // Static, so that the lambda can read it without a capture and the test decides what time it is.
  static DWORD s_tick = 0;
  action->tickCount = [] { return s_tick; };
  s_tick = 500;
  // Unchecked, the button stops the test.
  Press(kWeatherTestButton, BN_CLICKED);
  EXPECT_FALSE(action->testRunning);
  // BM_SETCHECK does not send a click, so the button is checked first and then pressed by hand.
  // The click handler acts on the check state it finds.
  SendMessageA(Control(kWeatherTestButton), BM_SETCHECK, BST_CHECKED, 0);
  Press(kWeatherTestButton, BN_CLICKED);
  ASSERT_TRUE(action->testRunning);
  // The test began at tick 500 with the preview at 90000, so tick 5500 gives 90000 + 5000. At tick
  // 10500 the preview is exactly at the cycle's end, 100000, and the test still runs.
  EXPECT_EQ(action->PreviewTimeAt(view, 5500), 95000u);
  EXPECT_EQ(action->PreviewTimeAt(view, 10500), 100000u);
  EXPECT_TRUE(action->testRunning);
  // Past the cycle without "Repeat dissolving": the test stops.
  EXPECT_EQ(action->PreviewTimeAt(view, 10501), 90000u);
  // One tick later the time would be 100001. The test ends, the preview goes back to the selected
  // set's start, and the button is unchecked to match.
  EXPECT_FALSE(action->testRunning);
  EXPECT_EQ(SendMessageA(Control(kWeatherTestButton), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  action->repeatDissolving = 1;
  SendMessageA(Control(kWeatherTestButton), BM_SETCHECK, BST_CHECKED, 0);
  action->StartTest(view);
  // 90000 + 25000 = 115000, which is 15000 into the next round of the 100000 cycle, and the test
  // goes on.
  EXPECT_EQ(action->PreviewTimeAt(view, 500 + 25000), 15000u);
  EXPECT_TRUE(action->testRunning);
  // Rebuilding the list stops it.
  action->RefreshSetList(view, 0);
  EXPECT_FALSE(action->testRunning);
}

CEditorView* g_PresetsView = nullptr;
// Starts as true, so the test can only pass if the dialog really ran and found the test stopped.
bool g_PresetsSawTestRunning = true;
// Stands in for the dialog and notes the test state at the moment of the call. A check after the
// click could not tell whether the test stopped before or after the dialog.
void RecordPresets(CEditorView* view) {
  g_PresetsView = view;
  g_PresetsSawTestRunning = WeatherEditAction().testRunning;
}

TEST_F(WeatherActionTest, PresetsStopsARunningTestBeforeItRunsThePresetsDialogForTheView) {
  Sets(kWeatherLight, {60000, 30000});
  static DWORD s_tick = 0;
  action->tickCount = [] { return s_tick; };
  SendMessageA(Control(kWeatherTestButton), BM_SETCHECK, BST_CHECKED, 0);
  action->StartTest(view);
  ASSERT_TRUE(action->testRunning);
  SetWeatherPresetsDialog(&RecordPresets);
  Press(kWeatherPresetsButton, BN_CLICKED);
  // Takes the dialog out before the checks, both for the press without a dialog below and so that
  // later tests do not find it.
  SetWeatherPresetsDialog(nullptr);
  EXPECT_EQ(g_PresetsView, view);
  EXPECT_FALSE(g_PresetsSawTestRunning);
  EXPECT_FALSE(action->testRunning);
  EXPECT_EQ(SendMessageA(Control(kWeatherTestButton), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // Without a dialog the button only stops the test.
  g_PresetsView = nullptr;
  action->StartTest(view);
  Press(kWeatherPresetsButton, BN_CLICKED);
  EXPECT_EQ(g_PresetsView, nullptr);
  EXPECT_FALSE(action->testRunning);
}

TEST_F(WeatherActionTest, AReplayChangesTheMapItWasRecordedOnWhicheverMapIsShown) {
  auto* second = new CEditorMap(16, 16, document);
  second->SetName("Second");
  document->AppendMap(second);
  view->AddMapRecord(1, second);
  Sets(kWeatherFog, {1000, 2000});
  // Turns 1000, 2000 into 2000, 1000 and leaves set 1 selected, so the delete removes the 1000.
  // Two undos are needed to get the original order back.
  action->ExchangeSets(view, 1, 0, true);
  action->Delete(view);
  ASSERT_EQ(document->GetMap(0)->m_Tracks.m_Fog.GetCount(), 1u);
  ASSERT_TRUE(view->SelectMap(1, true, false, false));
  action->OnViewActivated(view, nullptr);
  ASSERT_EQ(view->GetMap(), second);
  document->Undo();
  document->Undo();
  // The second map still has its one default fog set. Replays that went to the map shown would
  // have added a set here.
  EXPECT_EQ(second->m_Tracks.m_Fog.GetCount(), 1u);
  EXPECT_EQ(second->m_Tracks.m_Fog[0].dwDuration, 60000u);
  SMapWeather& first = document->GetMap(0)->m_Tracks;
  ASSERT_EQ(first.m_Fog.GetCount(), 2u);
  EXPECT_EQ(first.m_Fog[0].dwDuration, 1000u);
  EXPECT_EQ(first.m_Fog[1].dwDuration, 2000u);
  // Back on the first map without the panel being told: the panel's next
  // command goes to the map shown.
  ASSERT_TRUE(view->SelectMap(0, true, false, false));
  Press(kWeatherAddButton, BN_CLICKED);
  // The panel was last told about the second map, yet the new set has to land in the first,
  // because the command asks the view for its current map.
  EXPECT_EQ(first.m_Fog.GetCount(), 3u);
  EXPECT_EQ(second->m_Tracks.m_Fog.GetCount(), 1u);
  view->SelectMap(0, false, true, false);
}

TEST_F(WeatherActionTest, ThePanelListsTheParametersAndTheSelectedParametersSets) {
  HWND combo = Control(kWeatherParameterCombo);
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 12);
  char first[64] = "", last[64] = "";
  SendMessageA(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
  SendMessageA(combo, CB_GETLBTEXT, 11, reinterpret_cast<LPARAM>(last));
  EXPECT_STREQ(first, "Ambient light");
  EXPECT_STREQ(last, "Wind");
  // The entries are in alphabetical order and carry their type as item data. The position in the
  // combo therefore says nothing about the type, and the loop below searches by item data.
  EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, 11, 0), kWeatherWind);
  // Choosing "Rain" in the combo shows its sets.
  Sets(kWeatherRain, {1000, 2000, 60000});
  Select(kWeatherAmbientSound);
  for (LRESULT i = 0; i < 12; ++i)
    if (SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == kWeatherRain)
      SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
  Press(kWeatherParameterCombo, CBN_SELCHANGE);
  EXPECT_EQ(action->type, kWeatherRain);
  EXPECT_EQ(ListLines(), (std::vector<std::string>{"Rain 01     1000", "Rain 02     2000", "Rain 03     60000"}));
  EXPECT_TRUE(Enabled(kWeatherAddButton));
  EXPECT_TRUE(Enabled(kWeatherDeleteButton));
  // Only the selected parameter's group is enabled.
  EXPECT_TRUE(IsWindowEnabled(ParameterControl(1597)) != 0);
  // Looks in the snow parameter's own window, because ParameterControl would search the one that
  // is selected, rain.
  EXPECT_FALSE(IsWindowEnabled(FindPaletteControl(WeatherParameter(kWeatherSnow)->window, 1595)) != 0);
  // A single set cannot be deleted.
  Select(kWeatherSnow);
  // Snow still has its single default set, so Delete is greyed here, while it was enabled for the
  // three rain sets.
  EXPECT_FALSE(Enabled(kWeatherDeleteButton));
  EXPECT_FALSE(IsWindowEnabled(FindPaletteControl(WeatherParameter(kWeatherRain)->window, 1597)) != 0);
  Select(kWeatherNightFrames);
  EXPECT_EQ(ListLines(), (std::vector<std::string>{"Night frames 01     100000000", "Night frames 02     60000",
                                                   "Night frames 03     60000", "Night frames 04     60000"}));
  // The number of night words is fixed, so the three commands that would change it are greyed. The
  // dissolve test only reads the track and stays available.
  EXPECT_FALSE(Enabled(kWeatherAddButton));
  EXPECT_FALSE(Enabled(kWeatherDuplicateButton));
  EXPECT_FALSE(Enabled(kWeatherDeleteButton));
  EXPECT_TRUE(Enabled(kWeatherTestButton));
}

TEST_F(WeatherActionTest, DraggingTheFirstLineOntoTheFourthExchangesTheTwoSets) {
  Sets(kWeatherAmbientLight, {1000, 2000, 3000, 4000});
  HWND list = Control(kWeatherSetList);
  ASSERT_NE(list, nullptr);
  SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, LinePoint(0));
  SendMessageA(list, WM_MOUSEMOVE, MK_LBUTTON, LinePoint(1));
  SendMessageA(list, WM_MOUSEMOVE, MK_LBUTTON, LinePoint(3));
  // The dragged line travels with the mouse.
  EXPECT_EQ(ListLines()[3], "Ambient light 01     1000");
  SendMessageA(list, WM_LBUTTONUP, 0, LinePoint(3));
  // Only the two ends trade places. Moving the line and shifting the others would give 2000, 3000,
  // 4000, 1000 instead.
  const DWORD order[] = {4000, 2000, 3000, 1000};
  for (DWORD i = 0; i < 4; ++i) EXPECT_EQ(Weather().m_Ambient[i].dwDuration, order[i]) << i;
  EXPECT_EQ(action->currentSet, 3);
  // The number in a line is its position, not a name that travels with the set, so the set with
  // 4000 now reads 01.
  EXPECT_EQ(ListLines()[0], "Ambient light 01     4000");
  EXPECT_EQ(Label(), "&Undo: Weather: Ambient light swapping");
  document->Undo();
  for (DWORD i = 0; i < 4; ++i) EXPECT_EQ(Weather().m_Ambient[i].dwDuration, (i + 1) * 1000) << i;
  // A click selects the line and moves the preview time to its start.
  SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, LinePoint(2));
  SendMessageA(list, WM_LBUTTONUP, 0, LinePoint(2));
  EXPECT_EQ(action->currentSet, 2);
  // Set 2 begins after 1000 + 2000 = 3000 ms.
  EXPECT_EQ(action->previewTime, 3000u);
  // A drag whose capture is lost changes nothing.
  const std::uint32_t actions = document->actionCount;
  SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, LinePoint(0));
  SendMessageA(list, WM_MOUSEMOVE, MK_LBUTTON, LinePoint(2));
  // Windows tells the list that it lost the capture, and no button release follows. The list has
  // to take this as a cancel and put the dragged line back where it was.
  ReleaseCapture();
  EXPECT_EQ(document->actionCount, actions);
  EXPECT_EQ(ListLines()[0], "Ambient light 01     1000");
  EXPECT_EQ(Weather().m_Ambient[0].dwDuration, 1000u);
}

TEST_F(WeatherActionTest, TheCritterComboStoresTheChosenTypeAsOneChange) {
  Sets(kWeatherCritter, {1000});
  HWND combo = ParameterControl(kCritterCombo);
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
  SendMessageA(combo, CB_SETCURSEL, 1, 0);
  LRESULT result = 0;
  // CB_SETCURSEL sends no notification, so the choice is reported by hand, to the parameter and
  // not to the panel's action.
  action->parameter->OnCommand(WM_COMMAND, MAKEWPARAM(kCritterCombo, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo),
                               view, &result);
  EXPECT_EQ(Weather().m_BytePairTrack[0].ucValue, 1u);
  EXPECT_EQ(Label(), "&Undo: Weather: Critter changing");
  document->Undo();
  EXPECT_EQ(Weather().m_BytePairTrack[0].ucValue, 0u);
  // The undo has to update the combo as well as the map, or the panel would go on showing the type
  // that was undone.
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
  // The object light sets by name.
  Select(kWeatherObjectLight);
  HWND sets = ParameterControl(kObjectLightCombo);
  // Sixteen entries match the range that SetValue accepts, 0 to 15. The names count from 1, so
  // entry 15 is set 16.
  ASSERT_EQ(SendMessageA(sets, CB_GETCOUNT, 0, 0), 16);
  char name[40] = "";
  SendMessageA(sets, CB_GETLBTEXT, 15, reinterpret_cast<LPARAM>(name));
  EXPECT_STREQ(name, "ObjectLightSet 16");
}

TEST_F(WeatherActionTest, APickedColourIsStoredInTheSetsOwnFormAndTheStartColourLeavesNoEntry) {
  Sets(kWeatherFog, {1000});
  Weather().m_Fog[0].dwColor = 0x80112233u;
  const std::uint32_t actions = document->actionCount;
  // Red in the low byte for the picker; a pick has no alpha.
  g_PickedColours = {0x000000FFu, 0x00665544u};
  LRESULT result = 0;
  action->parameter->OnCommand(WM_COMMAND, MAKEWPARAM(kFogColourButton, BN_CLICKED),
                               reinterpret_cast<LPARAM>(ParameterControl(kFogColourButton)), view, &result);
  // Fog keeps red above blue, the other way round from the picker, so 0x80112233 opens it as
  // 0x80332211. On the way back 0x00665544 is stored as 0x00445566.
  EXPECT_EQ(g_PickerStart, 0x80332211u);
  EXPECT_EQ(Weather().m_Fog[0].dwColor, 0x00445566u);
  EXPECT_EQ(document->actionCount, actions + 1);
  EXPECT_EQ(Label(), "&Undo: Weather: Fog changing");
  document->Undo();
  EXPECT_EQ(Weather().m_Fog[0].dwColor, 0x80112233u);
  // Live picks that end at the start colour: no entry, the colour back.
  g_PickedColours = {0x000000FFu, 0x00332211u};
  action->parameter->OnCommand(WM_COMMAND, MAKEWPARAM(kFogColourButton, BN_CLICKED),
                               reinterpret_cast<LPARAM>(ParameterControl(kFogColourButton)), view, &result);
  EXPECT_EQ(document->actionCount, actions + 1);
  // The last pick differs from the start only in its alpha, which a pick does not carry, so it
  // counts as the same colour. The old word returns with its alpha of 0x80.
  EXPECT_EQ(Weather().m_Fog[0].dwColor, 0x80112233u);
  // Ambient light: three floats, each byte / 255.
  Select(kWeatherAmbientLight);
  g_PickedColours = {0x00FF0033u};
  action->parameter->OnCommand(WM_COMMAND, MAKEWPARAM(kAmbientLightColourButton, BN_CLICKED),
                               reinterpret_cast<LPARAM>(ParameterControl(kAmbientLightColourButton)), view, &result);
  // The default ambient light is 1.0 in each channel, hence white with an alpha of 0.
  EXPECT_EQ(g_PickerStart, 0x00FFFFFFu);
  EXPECT_FLOAT_EQ(Weather().m_Ambient[0].fRed, 0x33 / 255.0f);
  EXPECT_FLOAT_EQ(Weather().m_Ambient[0].fGreen, 0.0f);
  EXPECT_FLOAT_EQ(Weather().m_Ambient[0].fBlue, 1.0f);
}

TEST_F(WeatherActionTest, ADragOfTheTimeSliderIsOneChangeOfTheShownBoneLevel) {
  Sets(kWeatherWind, {1000});
  LRESULT result = 0;
  action->parameter->OnCommand(WM_COMMAND, MAKEWPARAM(kWindBoneLevelFirst + 1, BN_CLICKED), 0, view, &result);
  HWND slider = ParameterControl(kWindTimeSlider);
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMAX, 0, 0), 9999);
  const std::uint32_t actions = document->actionCount;
  for (int position : {4000, 5000}) {
    // TBM_SETPOS moves the thumb silently, so each position is followed by the scroll message that
    // a drag would send.
    SendMessageA(slider, TBM_SETPOS, TRUE, position);
    action->parameter->OnCommand(WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, position), reinterpret_cast<LPARAM>(slider), view,
                                 &result);
  }
  // The end message closes the drag as one change. Its position is given as 0 and must not be
  // used: the stored time stays 5001 from the last step.
  action->parameter->OnCommand(WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(slider), view, &result);
  EXPECT_EQ(Weather().m_GroupSet[0].aGroups[1].dwValue, 5001u);
  EXPECT_EQ(Weather().m_GroupSet[0].aGroups[0].dwValue, 2000u);
  EXPECT_EQ(document->actionCount, actions + 1);
  char label[64] = "";
  // The read-out of a slider is the control with the next id.
  GetWindowTextA(ParameterControl(kWindTimeSlider + 1), label, sizeof(label));
  EXPECT_STREQ(label, "Time: 5001");
  document->Undo();
  EXPECT_EQ(Weather().m_GroupSet[0].aGroups[1].dwValue, 2000u);
}

}  // namespace
