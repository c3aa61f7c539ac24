/*
 * Copies weather from the maps of a scenario file into a map of the open document, as one undo
 * step. The file is loaded, unpacked if it is a package, and walked chunk by chunk into a list
 * with one entry per map chunk. ImportCallback refills that list or copies the chosen categories
 * from one entry into the target map. ImportWeatherCommand records the weather of the document's
 * maps, runs the dialog, then ends or cancels the recording. That recording is a shared global, so
 * each successful start needs its end or cancel before the next import.
 */
#include "editor/tools/WeatherImport.h"

#include <cstdio>
#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/TextReportDialog.h"
#include "editor/terrain/Weather.h"
#include "editor/tools/UndoRecording.h"
#include "editor/tools/WeatherImportDialog.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "platform/win32/Win32FileSearch.h"
#include "platform/win32/Win32Kernel.h"
#include "world/map/Map.h"
#include "world/map/MapChunk.h"
#include "world/map/MapChunkIo.h"
#include "world/scenario/ScenarioPackage.h"

const int kWeatherCategoryBoxes[kWeatherCategoryCount] = {1780, 1775, 1785, 1795, 1769, 1771, 1796,
                                                          1778, 1770, 1777, 1772, 1776, 1779};

namespace {

// Failure is the top bit of the code, seen as a negative number after the cast: 0x80000001 fails,
// while 0 and 1 pass.
bool WeatherReadFailed(DWORD code) { return static_cast<LONG>(code) < 0; }

// The block of the import's undo step: one weather copy per map of the
// scenario, in chain order (the block owns them).
struct SWeatherImportBlock {
  std::int32_t count;
  // An array of count pointers; an entry is null where the document gave no map for that index.
  SMapWeather** copies;
};

class CWeatherImportAction : public CEditTool {
 public:
  CWeatherImportAction() { flags = 0; }
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;
  void ReleaseUndoData(void* data, std::int32_t value) override;
};

CWeatherImportAction g_WeatherImportAction;
UndoRecording g_WeatherImportRecording;
PFNWEATHERIMPORTDIALOG g_pfnWeatherImportDialog = &RunWeatherImportDialog;
SWeatherCategories g_WeatherImportCategories;
std::string g_WeatherImportPath;

SWeatherCategories AllCategories() {
  SWeatherCategories all;
  all.flags[kCategoryAll] = true;
  return all;
}

// One map chunk just entered: its name and its weather.
void ReadImportMap(CChunkArchive& ar, SWeatherImportEntry& entry, DWORD& keysHeld, DWORD keyBudget) {
  MapChunkForEachChild(ar, [&](DWORD id, DWORD size) {
    const bool block = MapChunkIsBlock(ar, size);
    if (id == kMapChunkName && !block) {
      // One byte more than is read, and zeroed, so a name that fills all 32 bytes still ends in a
      // null.
      char name[33] = {};
      ar.ReadDataTo(name, 32);
      // A map with an empty stored name keeps its number.
      if (name[0] != '\0') entry.name = name;
    } else if (id == kMapChunkEnvironment && block) {
      // The budget is shared by all maps of the file. With a budget of 100, 70 keys in earlier
      // maps and 10 already in this one, 20 are left for this block.
      const DWORD held = keysHeld + entry.weather.GetKeyCount();
      // The comparison comes first because the values are unsigned: 120 held against 100 would
      // otherwise wrap to a huge allowance instead of 0.
      DWORD keysLeft = held < keyBudget ? keyBudget - held : 0;
      entry.weather.Read(ar, &keysLeft);
    }
  });
  // Added once, after all children are read, so that several environment blocks in one map are not
  // counted twice.
  keysHeld += entry.weather.GetKeyCount();
}

// Appends to the list as it goes, so a read that throws halfway leaves the maps read so far in it.
// ReadScenarioMapWeatherBytes clears them when the code is a failure.
DWORD ReadStream(const void* data, DWORD size, std::vector<SWeatherImportEntry>& list, DWORD keyBudget) {
  CMemoryStream stream;
  stream.OpenRead(data, static_cast<int>(size));
  CChunkArchive ar(&stream);
  DWORD result = XXX_OK;
  try {
    if (ar.ReadHeader()) {
      result = XXX_E_BADFORMAT;
    } else {
      DWORD keysHeld = 0;
      MapChunkForEachChild(ar, [&](DWORD id, DWORD chunkSize) {
        if (id != kMapChunk || !MapChunkIsBlock(ar, chunkSize)) return;
        // The reference holds only until the list grows again, which does not happen while this
        // map is being read.
        SWeatherImportEntry& entry = list.emplace_back();
        // The size already includes the new entry, so the first map starts out as "1. map". A
        // stored name replaces this later.
        entry.name = std::to_string(list.size()) + ". map";
        ReadImportMap(ar, entry, keysHeld, keyBudget);
      });
    }
  } catch (CXxxException& e) {
    result = e.GetCode();
  }
  // The archive lets go of the stream before it is closed, so it never points at a closed one.
  ar.SetStream(nullptr);
  stream.Close();
  return result;
}

void DefaultErrorReport(const char* text) {
  CTextReportDialog report("Error at loading scenario", GetModuleHandleA(nullptr), nullptr, 500, 400, 200, 200);
  report.Show(text, nullptr);
}
void (*g_pfnWeatherImportError)(const char*) = &DefaultErrorReport;

}  // namespace

void SetWeatherImportErrorReport(void (*report)(const char* text)) {
  // Null brings back the default report, so the pointer can be called without a check.
  g_pfnWeatherImportError = report != nullptr ? report : &DefaultErrorReport;
}

DWORD ReadScenarioMapWeatherBytes(const void* data, DWORD size, std::vector<SWeatherImportEntry>& list,
                                  DWORD keyBudget) {
  list.clear();
  if (data == nullptr || size == 0) return XXX_E_BADFORMAT;
  std::vector<BYTE> entry;
  DWORD result = XXX_OK;
  try {
    // Data that does not open as a package is read directly as a chunk stream.
    if (OpenScenarioPackage(data, size, entry, nullptr, nullptr, 0))
      result = ReadStream(entry.data(), static_cast<DWORD>(entry.size()), list, keyBudget);
    else
      result = ReadStream(data, size, list, keyBudget);
  } catch (CXxxException& e) {
    result = e.GetCode();
  }
  if (WeatherReadFailed(result)) {
    list.clear();
    return result;
  }
  // A stream that reads well but holds no map chunk gives XXX_E_FAIL, which ImportCallback does
  // not report as a loading error.
  return list.empty() ? XXX_E_FAIL : XXX_OK;
}

bool ReadScenarioMapWeathers(const char* path, std::vector<SWeatherImportEntry>& list, DWORD* result) {
  list.clear();
  std::vector<BYTE> bytes;
  DWORD code = XXX_OK;
  try {
    LoadFileToBuffer(path, bytes);
  } catch (CXxxException& e) {
    code = e.GetCode();
  }
  if (code == XXX_OK) code = ReadScenarioMapWeatherBytes(bytes.data(), static_cast<DWORD>(bytes.size()), list);
  if (result != nullptr) *result = code;
  return code == XXX_OK;
}

// Categories that are off keep the target's values: with only the rain flag set, only m_Weather23
// changes. The kCategoryAll flag overrides the single flags.
void CopyWeatherCategories(const SWeatherCategories& categories, const SMapWeather& source, SMapWeather& target) {
  auto on = [&](int category) { return categories.flags[kCategoryAll] || categories.flags[category]; };
  if (on(kCategoryAmbientLight)) target.m_Ambient = source.m_Ambient;
  if (on(kCategoryAmbientSound)) target.m_ByteTrack = source.m_ByteTrack;
  if (on(kCategoryCritter)) target.m_BytePairTrack = source.m_BytePairTrack;
  if (on(kCategoryNightFrames)) std::memcpy(target.m_adwPhase, source.m_adwPhase, sizeof(target.m_adwPhase));
  if (on(kCategoryObjectIntensity)) target.m_FactorPair = source.m_FactorPair;
  if (on(kCategoryObjectLight)) target.m_ObjectLightSet = source.m_ObjectLightSet;
  if (on(kCategoryRain)) target.m_Weather23 = source.m_Weather23;
  if (on(kCategoryShadowIntensity)) target.m_Shadow = source.m_Shadow;
  if (on(kCategorySnow)) target.m_Weather1 = source.m_Weather1;
  if (on(kCategoryFog)) target.m_Fog = source.m_Fog;
  if (on(kCategoryWind)) target.m_GroupSet = source.m_GroupSet;
  if (on(kCategoryLight)) target.m_LightSet = source.m_LightSet;
}

// With reload set, it only rereads the source list from the path. Otherwise it copies from entry
// settings.from to map settings.to, writing straight into the map, so the weather must be recorded
// beforehand.
DWORD ImportCallback(CEditorView* view, SWeatherImportSettings& settings, bool reload) {
  if (reload) {
    DWORD result = XXX_OK;
    ReadScenarioMapWeathers(settings.path.c_str(), settings.sources, &result);
    // The dialog reads the path at every change of its text: a path that
    // names no file yet (one being typed) only lists nothing.
    const DWORD attributes = GetFileAttributesA(settings.path.c_str());
    const bool isFile = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (WeatherReadFailed(result) && result != XXX_E_FAIL && isFile) g_pfnWeatherImportError(settings.path.c_str());
    return result;
  }
  CEditorDocument* document = view != nullptr ? view->GetDocument() : nullptr;
  CMap* target = document != nullptr ? document->GetMap(settings.to) : nullptr;
  // With two sources, from may be 0 or 1; -1 and 2 are refused before anything is written.
  if (target == nullptr || settings.from < 0 || static_cast<std::size_t>(settings.from) >= settings.sources.size())
    return XXX_E_FAIL;
  CopyWeatherCategories(settings.categories, settings.sources[static_cast<std::size_t>(settings.from)].weather,
                        target->m_Tracks);
  return XXX_OK;
}

bool RecordAllMapWeathers(CEditorView* view, const char* name) {
  CEditorDocument* document = view != nullptr ? view->GetDocument() : nullptr;
  if (document == nullptr || !g_WeatherImportRecording.Begin(document, &g_WeatherImportAction, name)) return false;
  auto* block = g_WeatherImportRecording.Add<SWeatherImportBlock>();
  if (!g_WeatherImportRecording.CanChange()) return false;
  // Without a block the import still goes ahead, but no copies are taken.
  if (block == nullptr) return true;
  const int count = document->GetMapCount();
  block->count = count;
  // The parentheses zero the array, so an index without a map stays null and is skipped by
  // ApplyUndoData.
  block->copies = new SMapWeather*[static_cast<std::size_t>(count)]();
  for (int i = 0; i < count; ++i)
    if (CMap* map = document->GetMap(i)) block->copies[i] = new SMapWeather(map->m_Tracks);
  return true;
}

void EndWeatherRecording() { g_WeatherImportRecording.End(); }
void CancelWeatherRecording() { g_WeatherImportRecording.Cancel(); }

void ApplyWeatherToView(CEditorView* view, const SMapWeather& record) {
  SMapWeather* weather = CWeatherEditAction::WeatherOf(view);
  if (weather == nullptr) return;
  // Replaces every category, whatever the user has chosen for the import.
  CopyWeatherCategories(AllCategories(), record, *weather);
  WeatherEditAction().OnViewActivated(view, nullptr);
}

// Swaps the stored weather with the maps' current weather, so the same block serves both undo and
// redo. Copies are matched to maps by index.
bool CWeatherImportAction::ApplyUndoData(CEditorView* view, void* data, std::int32_t /*value*/, int mode) {
  if (data == nullptr || !IsBlockMode(mode)) return true;
  auto* block = static_cast<SWeatherImportBlock*>(data);
  CEditorDocument* document = view != nullptr ? view->GetDocument() : nullptr;
  if (document == nullptr || block->copies == nullptr) return false;
  // The smaller count keeps both sides in range: with 3 copies and 2 maps, only indexes 0 and 1
  // are swapped.
  const int count = document->GetMapCount() < block->count ? document->GetMapCount() : block->count;
  const SWeatherCategories all = AllCategories();
  for (int i = 0; i < count; ++i) {
    CMap* map = document->GetMap(i);
    SMapWeather* stored = block->copies[i];
    if (map == nullptr || stored == nullptr) continue;
    // Must be taken before the map is overwritten, as it becomes the stored copy for the opposite
    // step.
    const SMapWeather now(map->m_Tracks);
    CopyWeatherCategories(all, *stored, map->m_Tracks);
    *stored = now;
  }
  if (!IsCancelMode(mode)) WeatherEditAction().OnViewActivated(view, nullptr);
  return true;
}

// Frees the copies but not the block itself. Clearing the pointer and count makes a second call do
// nothing.
void CWeatherImportAction::ReleaseUndoData(void* data, std::int32_t /*value*/) {
  auto* block = static_cast<SWeatherImportBlock*>(data);
  if (block == nullptr || block->copies == nullptr) return;
  for (int i = 0; i < block->count; ++i) delete block->copies[i];
  delete[] block->copies;
  block->copies = nullptr;
  block->count = 0;
}

void SetWeatherImportDialog(PFNWEATHERIMPORTDIALOG dialog) {
  g_pfnWeatherImportDialog = dialog != nullptr ? dialog : &RunWeatherImportDialog;
}
SWeatherCategories& WeatherImportCategories() { return g_WeatherImportCategories; }
std::string& WeatherImportPath() { return g_WeatherImportPath; }

void ImportWeatherCommand(CEditorView* view) {
  CEditorDocument* document = view != nullptr ? view->GetDocument() : nullptr;
  if (document == nullptr || g_pfnWeatherImportDialog == nullptr) return;
  SWeatherImportSettings settings;
  settings.path = g_WeatherImportPath;
  settings.categories = g_WeatherImportCategories;
  // The target starts as the map shown in the view, or index 0 when the view has none.
  settings.to = view->GetMap() != nullptr ? document->GetMapIndex(view->GetMap()) : 0;
  // Recorded before the dialog runs, because the copies must hold the weather from before any
  // import.
  if (!RecordAllMapWeathers(view, "Weather importing")) return;
  if (g_pfnWeatherImportDialog(view, settings)) {
    // Path and categories are remembered only when the dialog is accepted; a cancel leaves the
    // earlier ones for the next run.
    g_WeatherImportCategories = settings.categories;
    g_WeatherImportPath = settings.path;
    EndWeatherRecording();
    WeatherEditAction().currentSet = 0;
  } else {
    CancelWeatherRecording();
  }
  WeatherEditAction().Refresh(view);
}
