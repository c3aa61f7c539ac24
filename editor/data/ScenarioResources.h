// The resources of the open scenario: the graphics of every entity type
// and of every map's terrain set are loaded when a scenario is created or
// opened and released when the editor shuts down; a scenario's settings
// block overrides single entity types; and the world grid's neighbour
// offsets.
#pragma once

#include <vector>

#include "core/containers/XxxString.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/preload/ResourceCollector.h"

class CEntityTypeTable;
class CMap;

// The resources-requested bit of a type's dwFlags2 (while loading only).
inline constexpr DWORD kTypeResourcesRequested = 0x2000;
// Types whose default visual set is not loaded: ((dwFlags2 >> 8) & 0xFF)
// | 0x20 at least this.
inline constexpr DWORD kTypeDefaultVisualLimit = 160;
// The steps of the two progress stages of the object loading, in percent.
inline constexpr int kLoadingObjectsPercent = 30;
inline constexpr int kFinalizingObjectsPercent = 30;

// The texture folders of the selected terrain set, in their order:
// "default\", "<set>\", "high\default\", "high\<set>\".
struct STilesetFolders {
  CXxxString astrFolders[4];
  // The terrain set they were made for (0: none).
  DWORD dwTilesetId = 0;
};

// The staged progress meter of loading and saving: a stage spans a share of
// the whole in percent and advances one step at a time.
class IEditorProgressMeter {
 public:
  virtual ~IEditorProgressMeter() = default;
  virtual void BeginStage(const char* pszText, int iPercent, int iSteps) = 0;
  virtual void Step() = 0;
};

// What loading a scenario's resources asks of the engine, per map and per
// terrain set.
class IScenarioResourceLoader {
 public:
  virtual ~IScenarioResourceLoader() = default;
  // The loader's state before a scenario's resources are collected.
  virtual void ResetLoaderState() {}
  // The name of a terrain set (null when unknown).
  virtual const char* GetTilesetName(DWORD dwTilesetId) = 0;
  virtual void LoadTilesetTextures(const STilesetFolders& folders, SEntityType* pTypes, int iCount) = 0;
  virtual void UnloadTilesetTextures(DWORD dwTilesetId) = 0;
  // The map's terrain textures, water and sky objects.
  virtual void RequestMapResources(CMap& map, CResourceCollector& collector) = 0;
  // The per-map finishing step and the texture coordinates of the cells'
  // texture layers.
  virtual void FinishMap(CMap& map) = 0;
};

// The document's part of the loading: its maps, the engine's loader, the
// collector's set-up (services and tables) and the progress meter.
struct SScenarioResourceSetup {
  std::vector<CMap*> maps;
  IScenarioResourceLoader* pLoader = nullptr;
  SPreloadCollectorSetup collector;
  IEditorProgressMeter* pMeter = nullptr;
  // The console's load-everything switch.
  bool bLoadEverything = false;
};

// The terrain set selected last (kept across scenarios, so that a second
// scenario on the same set loads no texture again).
const STilesetFolders& GetSelectedTilesetFolders();

// Loads every type's and every map's resources, types first (each once);
// 0 or the object loading's negative code.
DWORD LoadScenarioResources(SScenarioResourceSetup& setup, SEntityType* pTypes, int iCount);
// Requests one type's visual sets and pictures (nothing when its bit says
// they were requested already).
void RequestTypeResources(CResourceCollector& collector, SEntityType& type, bool bLoadEverything);
// The object loading's progress on the meter: "Loading objects" and
// "Finalizing objects" each a stage of 30 percent with one step per object
// (the collector's other phases move nothing).
class CEditorLoadProgress : public IPreloadProgress {
 public:
  explicit CEditorLoadProgress(IEditorProgressMeter* pMeter) : m_pMeter(pMeter) {}
  void BeginPhase(const char* pszText, int iSteps) override;
  void Step() override;

 private:
  IEditorProgressMeter* m_pMeter;
  bool m_bCounted = false;
};
// Forms the four folders of the map's terrain set and loads its textures,
// unloading the previous set's; nothing when the set is already selected.
void SelectTilesetFolders(IScenarioResourceLoader& loader, DWORD dwTilesetId, SEntityType* pTypes, int iCount);
// At shutdown: the selected terrain set's textures go and none is selected.
void ReleaseScenarioResources(IScenarioResourceLoader* pLoader);

// Resets every type to its defaults, then applies the scenario's settings
// block (none for size 0): 0, or 0x80048811 for a short or damaged block
// (the types stay reset, what was read before the damage applied), or the
// out-of-memory code.
DWORD ApplyEntityTypeSettings(CEntityTypeTable& table, const void* pData, DWORD dwSize);

// The four neighbour offsets of a cell: (0, 1), (1, 0), (0, -1), (-1, 0).
struct SNeighbourOffset {
  SHORT sX;
  SHORT sY;
};
inline constexpr int kNeighbourOffsetCount = 4;
const SNeighbourOffset* InitNeighbourOffsets();
// The world grid's tables at start-up: the neighbour offsets and the table
// of 1,250 grid shapes (world/shapes/GridShape.h: squares, circles, the
// special shapes and the prebuilt boxes, each record its own number).
void InitEditorWorldGrid();
