// The twelve weather parameters of the weather panel: where each one's sets
// lie in a map's weather (the 13 key tracks and four night words of
// CMapObjectLists), how a set is laid out, defaulted and copied, which
// controls of its group show and edit it, and how a control's value is
// stored back into the set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/tools/EditAction.h"
#include "world/map/MapObjectLists.h"

// A map's weather is the map's key tracks.
using SMapWeather = CMapObjectLists;

// The parameter type numbers (combo item data, undo blocks, the setting).
enum EWeatherType : int {
  kWeatherAmbientSound = 0,
  kWeatherNightFrames = 1,
  kWeatherShadowIntensity = 2,
  kWeatherObjectIntensity = 3,
  kWeatherFog = 4,
  kWeatherAmbientLight = 5,
  kWeatherWind = 6,
  kWeatherSnow = 7,
  kWeatherRain = 8,
  kWeatherLight = 9,
  kWeatherObjectLight = 10,
  kWeatherCritter = 11,
  kWeatherTypeCount = 12
};

// Group headers of page 275 (the parameters' command ids).
inline constexpr int kWeatherSetsGroup = 1457;
inline constexpr int kWeatherNightFramesButton = 1454;
inline constexpr int kWeatherAmbientSoundGroup = 16;
inline constexpr int kWeatherShadowGroup = 1544;
inline constexpr int kWeatherObjectIntensityGroup = 1545;
inline constexpr int kWeatherFogGroup = 1546;
inline constexpr int kWeatherAmbientLightGroup = 1549;
inline constexpr int kWeatherWindGroup = 1550;
inline constexpr int kWeatherSnowGroup = 1551;
inline constexpr int kWeatherRainGroup = 1552;
inline constexpr int kWeatherLightGroup = 1591;
inline constexpr int kWeatherObjectLightGroup = 1600;
inline constexpr int kWeatherCritterGroup = 1601;

// Controls of the parameter groups.
inline constexpr int kFogTypeCombo = 2026;
inline constexpr int kFogColourButton = 1485;
inline constexpr int kAmbientLightColourButton = 1496;
inline constexpr int kAmbientSoundCombo = 2010;
inline constexpr int kObjectLightCombo = 1847;
inline constexpr int kCritterCombo = 1848;
inline constexpr int kWindBoneLevelFirst = 1498;  // radio buttons 1498 to 1501
inline constexpr int kWindDirectionSlider = 1561;
inline constexpr int kWindStrengthSlider = 1563;
inline constexpr int kWindTimeSlider = 1559;
inline constexpr int kLightTerrainDirectionButton = 1589;
inline constexpr int kLightObjectDirectionButton = 1590;

inline constexpr int kObjectLightSetCount = 16;
inline constexpr int kWindBoneLevels = 4;
inline constexpr DWORD kNightFrameDefaults[4] = {100000000, 60000, 60000, 60000};

// One spin field of a group: the spin and its edit box, the field's offset in
// the set, its kind and what the field allows.
struct SWeatherSpinRow {
  int spin;
  int edit;
  DWORD offset;
  bool isFloat;
  int decimals;
  float minimum;
  float maximum;
  float step;
};

// One combo box: the byte or word at the offset, the values 0..maximum.
struct SWeatherComboRow {
  int combo;
  DWORD offset;
  bool isByte;
  DWORD maximum;
};

// One colour button: a packed 0xAARRGGBB word, three floats or four floats.
enum EWeatherColourKind { kColourArgbWord, kColourThreeFloats, kColourFourFloats };
struct SWeatherColourRow {
  int button;
  DWORD offset;
  EWeatherColourKind kind;
};

// One Wind slider: the label is the slider's id + 1.
struct SWindSliderRow {
  int slider;
  const char* label;
  float minimum;
  float maximum;
  float scale;
};
extern const SWindSliderRow kWindSliders[8];

// The slider's position of a value and the value of a position.
int WindSliderPosition(const SWindSliderRow& row, float value);
float WindSliderValue(const SWindSliderRow& row, int position);
// "%s: %d" (scale 1) or "%s: %.2f".
std::string WindSliderReadOut(const SWindSliderRow& row, float value);
// The bone level the six level sliders show (an editor setting, 0..3).
int WindBoneLevel();
void SetWindBoneLevel(int level);

class CWeatherParameter : public CEditTool {
 public:
  CWeatherParameter(int type, int group, const char* name) : type_(type), group_(group), name_(name) {
    flags = 0;
    commandId = group;
  }

  int Type() const { return type_; }
  int Group() const { return group_; }
  const char* GetName() const { return name_; }
  // The bytes of one set (its interval included).
  virtual DWORD SetSize() const = 0;

  virtual DWORD GetSetCount(SMapWeather& weather) = 0;
  // The set's bytes; null for an index outside the sets.
  virtual BYTE* GetSet(SMapWeather& weather, int index) = 0;
  // Index outside 0..count-1 appends.
  virtual void InsertSet(SMapWeather& weather, int index, const void* set) = 0;
  virtual void InsertDefaultSet(SMapWeather& weather, int index, DWORD interval) = 0;
  virtual void SwapSets(SMapWeather& weather, int a, int b) = 0;
  virtual void DeleteSet(SMapWeather& weather, int index) = 0;
  // A new block of SetSize bytes (XxxAlloc; the caller frees it with XxxFree).
  virtual void* CopySet(SMapWeather& weather, int index) = 0;
  virtual void RestoreSet(SMapWeather& weather, int index, const void* copy) = 0;

  // Shows the set (null weather: the default, controls disabled).
  virtual void ShowSet(SMapWeather* weather, int index);
  virtual bool OwnsControl(int id);
  // Stores a control's value into the set: spins clamp to their range,
  // combo values past their range and unknown ids are not stored. False when
  // nothing was stored.
  virtual bool SetValue(SMapWeather& weather, int index, int id, const void* value);
  // Whether SetValue would store the value (combo values within their
  // range, finite floats).
  virtual bool AcceptsValue(int id, const void* value);
  virtual bool OnControlCommand(CEditorView* view, int id, int code, HWND control);
  virtual bool OnControlScroll(CEditorView* /*view*/, int /*code*/, HWND /*slider*/) { return false; }

  // The layout tables of the group.
  virtual std::vector<SWeatherSpinRow> SpinRows() const { return {}; }
  virtual std::vector<SWeatherComboRow> ComboRows() const { return {}; }
  virtual std::vector<SWeatherColourRow> ColourRows() const { return {}; }

  bool OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) override;
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;
  void ReleaseUndoData(void* data, std::int32_t value) override;

 protected:
  ~CWeatherParameter() = default;
  HWND Control(int id) const;
  void EnableGroup(bool enable);
  bool PickColour(CEditorView* view, const SWeatherColourRow& row);

 private:
  int type_;
  int group_;
  const char* name_;
};

// The parameter of a type number (null outside 0..11).
CWeatherParameter* WeatherParameter(int type);
// The parameter whose group header has the id (null for none).
CWeatherParameter* WeatherParameterOfGroup(int group);

// The colour picker the colour buttons run (tests script it); null: the
// core library's.
using PFNWEATHERCOLOURPICKER = DWORD (*)(HWND owner, DWORD colour, void (*callback)(DWORD, DWORD, DWORD, DWORD, int),
                                          DWORD button, const char* title);
void SetWeatherColourPicker(PFNWEATHERCOLOURPICKER picker);

// The packed colour (red in the low byte) of three or four floats 0..1.
DWORD PackWeatherFloats(const float* channels, int count);
// 0xAARRGGBB to and from 0xAABBGGRR.
DWORD SwapWeatherRedBlue(DWORD colour);
