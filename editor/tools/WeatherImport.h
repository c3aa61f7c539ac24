// The weather import: the map list (names and weathers) of another
// scenario file, the chosen categories of a source map's weather copied
// onto a map of the open scenario, and the undo step that holds every map's
// weather from before the import dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/terrain/WeatherParameters.h"

class CEditorView;

inline constexpr int kImportWeatherCommand = 40078;

// The categories in the order of the dialog's table.
enum EWeatherCategory : int {
  kCategoryAll = 0,
  kCategoryAmbientLight,
  kCategoryAmbientSound,
  kCategoryCritter,
  kCategoryNightFrames,
  kCategoryObjectIntensity,
  kCategoryObjectLight,
  kCategoryRain,
  kCategoryShadowIntensity,
  kCategorySnow,
  kCategoryFog,
  kCategoryWind,
  kCategoryLight,
  kWeatherCategoryCount
};
// The check boxes of the import dialog, in the same order.
extern const int kWeatherCategoryBoxes[kWeatherCategoryCount];

struct SWeatherCategories {
  bool flags[kWeatherCategoryCount] = {};
};

struct SWeatherImportEntry {
  std::string name;
  SMapWeather weather;
};

struct SWeatherImportSettings {
  std::string path;
  std::vector<SWeatherImportEntry> sources;
  int from = 0;
  int to = 0;
  SWeatherCategories categories;
};

// The map list of a scenario package's "Scenario.scn" or of a plain chunk
// stream: one entry per map chunk, named by its stored name or "N. map";
// keyBudget is the most weather keys all maps may hold together. XXX_OK
// with at least one map, XXX_E_FAIL for a stream without maps, else the
// readers' code; on failure the list is empty.
DWORD ReadScenarioMapWeatherBytes(const void* data, DWORD size, std::vector<SWeatherImportEntry>& list,
                                  DWORD keyBudget = kScenarioMaxEnvKeys);
// The same from a file: false when it cannot be read or holds no map.
bool ReadScenarioMapWeathers(const char* path, std::vector<SWeatherImportEntry>& list, DWORD* result = nullptr);

// The chosen parts of source become copies in target (all: every part the
// panel edits; the two tracks no panel edits stay).
void CopyWeatherCategories(const SWeatherCategories& categories, const SMapWeather& source, SMapWeather& target);

// The dialog's two calls: reload the source list from the path, or import
// the "From" entry onto map "To" of the view's scenario.
DWORD ImportCallback(CEditorView* view, SWeatherImportSettings& settings, bool reload);

// Opens the undo action with the name holding every map's weather; the
// action stays open (EndWeatherRecording or CancelWeatherRecording).
bool RecordAllMapWeathers(CEditorView* view, const char* name);
void EndWeatherRecording();
void CancelWeatherRecording();
// Every category of the record into the view's map, the panel at set 0.
void ApplyWeatherToView(CEditorView* view, const SMapWeather& record);

// The import dialog: shows and edits the settings, calls ImportCallback on
// a path change and each "Import"; true for "OK". Dialog 358 by default
// (null installs it again); tests install scripted ones.
using PFNWEATHERIMPORTDIALOG = bool (*)(CEditorView* view, SWeatherImportSettings& settings);
void SetWeatherImportDialog(PFNWEATHERIMPORTDIALOG dialog);
// How a file the import cannot read is reported (null: the "Error at
// loading scenario" text window). A path that names no file lists nothing
// and is not reported.
void SetWeatherImportErrorReport(void (*report)(const char* text));
// Command 40078.
void ImportWeatherCommand(CEditorView* view);
// The categories and path the next import shows (kept for the run).
SWeatherCategories& WeatherImportCategories();
std::string& WeatherImportPath();
