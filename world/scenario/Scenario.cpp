/*
 * Holds the maps of a scenario as a singly linked chain it owns, and moves the scenario between
 * memory and a chunk stream. Load walks the stream through LoadChunks, which hands the header, the
 * settings and the other top-level chunks to their readers; Save writes the same chunks back.
 * m_Archive is shared by all these methods and has a stream attached only while one of the two
 * runs. Player setup and placed entities stay raw bytes until ReadPlayerSetupInto and
 * ReadPlacedEntitiesInto decode them. PrepareForGame works on maps already in the chain, so it
 * belongs after a load.
 */
#include "world/scenario/Scenario.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "core/errors/ResultCodes.h"
#include "core/system/BuildVariant.h"
#include "core/errors/XxxException.h"
#include "files/TextTable.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "world/lights/StaticLightControl.h"
#include "world/map/MapChunk.h"
#include "world/map/MapChunkIo.h"
#include "world/map/W3Minimap.h"
#include "world/scenario/PlacedEntities.h"
#include "world/scenario/PlayerSetup.h"
#include "world/scenario/QuickInfo.h"
#include "world/scenario/ScenarioChunkIo.h"
#include "world/terrain/Terrain.h"

namespace {

// These three pointers serve every scenario and are never deleted here: whoever installs an object
// keeps it alive for as long as it is installed.
CSoundDescTable* g_pSoundTable = nullptr;
IScenarioSaveExtension* g_pSaveExtension = nullptr;
const CSeasonTable* g_pSeasonTable = nullptr;

// A code is a failure when its top bit is set: 0x80048811 and 0xFFFFFFFF turn negative as LONG,
// while 0 and small positive codes do not.
bool IsFailure(DWORD code) { return static_cast<LONG>(code) < 0; }

// The season id as the seasons table knows it: an unknown id becomes the
// table's first season (an empty table keeps the id).
DWORD KnownSeason(DWORD id) {
  const CSeasonTable* table = GetScenarioSeasonTable();
  if (table == nullptr || table->GetCount() == 0 || table->FindByUniqueId(id) != nullptr) return id;
  return table->GetDefaultSeasonId();
}

}  // namespace

// Summer has no case of its own and shares 0 with unknown ids, so a result of 0 does not prove
// that the id is kSeasonSummer.
int SeasonIndexOfId(DWORD dwSeasonId) {
  switch (dwSeasonId) {
    case kSeasonFall: return 1;
    case kSeasonWinter: return 2;
    case kSeasonSpring: return 3;
    default: return 0;
  }
}

SWaterMaterial DefaultWaterMaterial() {
  SWaterMaterial m;
  m.dwId = kScenarioDefaultWaterId;
  // The material only points at its name and does not own it; a string literal lives as long as
  // the program, so copies of the material may share it.
  m.pszName = "Water #1";
  // The values of a layer are scale x, scale y, direction x and direction y. Layer 1 is the only
  // one with negative directions, so it runs against the other three.
  m.aLayers[0] = {10.0f, 10.0f, 0.02f, 0.02f};
  m.aLayers[1] = {10.0f, 10.0f, -0.02f, -0.02f};
  m.aLayers[2] = {10.0f, 10.0f, 0.02f, 0.02f};
  m.aLayers[3] = {10.0f, 10.0f, 0.02f, 0.02f};
  m.diffuse = {0.3f, 0.3f, 0.3f, 0.6f};
  m.ambient = {0.0f, 0.0f, 0.7f, 0.0f};
  m.specular = {0.5f, 0.5f, 0.0f, 0.0f};
  m.emissive = {0.0f, 0.0f, 0.0f, 0.0f};
  m.fSpecularSharpness = 40.0f;
  return m;
}

// The text is kept as a pointer, so it must outlive the phase; Save passes literals. The values
// are stored even without a listener, which lets the getters answer at any time. A listener
// attached in the middle of a phase hears only the steps that follow.
void CScenarioProgress::BeginPhase(const char* pszText, int iShare, int iSteps) {
  m_pszPhase = pszText;
  m_iShare = iShare;
  m_iSteps = iSteps;
  m_iStep = 0;
  if (m_pListener != nullptr) m_pListener->OnPhase(pszText, iShare, iSteps);
}

// The step is an absolute position within the phase, not an increment: Save goes from 1 straight
// to 5 in a phase of 20 steps.
void CScenarioProgress::Step(int iStep) {
  m_iStep = iStep;
  if (m_pListener != nullptr) m_pListener->OnStep(iStep);
}

void SetScenarioSaveExtension(IScenarioSaveExtension* extension) { g_pSaveExtension = extension; }
IScenarioSaveExtension* GetScenarioSaveExtension() { return g_pSaveExtension; }

void SetScenarioSoundTable(CSoundDescTable* pTable) { g_pSoundTable = pTable; }
CSoundDescTable* GetScenarioSoundTable() { return g_pSoundTable; }
void SetScenarioSeasonTable(const CSeasonTable* pTable) { g_pSeasonTable = pTable; }
// The fallback is the address of a global object, so the result is never null, although the table
// itself may be empty.
const CSeasonTable* GetScenarioSeasonTable() {
  return g_pSeasonTable != nullptr ? g_pSeasonTable : &g_GameData.m_Seasons;
}

// ---------------------------------------------------------------- life

CScenario::CScenario(bool bAttach)
    : m_pProgress(std::make_unique<CScenarioProgress>()),
      m_pTexts(std::make_unique<CTextTable>()),
      m_pQuickInfo(std::make_unique<CScenarioQuickInfo>()) {
  // These defaults remain when a loaded stream lacks the matching leaf, because ReadSettings
  // touches only the fields whose leaves it meets.
  m_strSuggestedPlayers = "Any";
  m_strAuthor = "Unknown";
  const CSeasonTable* seasons = GetScenarioSeasonTable();
  m_dwSeason = seasons != nullptr ? seasons->GetDefaultSeasonId() : 0;
  m_WaterMaterials.push_back(DefaultWaterMaterial());
  // The base class part gets a pointer into this very object, which a member-wise copy would leave
  // aimed at the source scenario.
  pEnvironment = &m_Environment;
  if (bAttach && g_pSoundTable != nullptr) g_pSoundTable->InitFromGameData(this);
}

CScenario::~CScenario() {
  // The sound table outlives the scenario, so its owner pointer is cleared here; otherwise it
  // would go on naming a destroyed object.
  if (IsSoundTableScenario()) g_pSoundTable->m_pOwner = nullptr;
  // m_Stream is declared after m_Archive and is therefore destroyed before it. Detaching first
  // keeps the archive from holding a dead stream.
  m_Archive.SetStream(nullptr);
  DeleteAllMaps();
}

void CScenario::DeleteAllMaps() {
  CMap* map = pFirstMap;
  pFirstMap = nullptr;
  while (map != nullptr) {
    // The link to the next map lives inside the map, so it has to be read before the delete.
    CMap* next = map->m_pNextMap;
    delete map;
    map = next;
  }
  m_pCurrentMap = nullptr;
  m_pCurrentWorld = nullptr;
}

// The old script is freed before the new one is copied, so the argument must not point into the
// text GetTriggerScript returns. Null leaves no script and WriteSettings then writes no leaf for
// it, whereas an empty string is kept as a script of length 0 and is written.
void CScenario::SetTriggerScript(const char* pszScript) {
  m_pTriggerScript.reset();
  if (pszScript == nullptr) return;
  const std::size_t n = std::strlen(pszScript);
  m_pTriggerScript = std::make_unique<char[]>(n + 1);
  std::memcpy(m_pTriggerScript.get(), pszScript, n + 1);
}

// ---------------------------------------------------------------- chain

CMap* CScenario::FindMapById(DWORD dwMapId) const {
  // With duplicate ids the map nearest the head of the chain wins.
  for (CMap* m = pFirstMap; m != nullptr; m = m->m_pNextMap)
    if (m->m_dwMapId == dwMapId) return m;
  return nullptr;
}

// The index is the position in the chain, counted from 0, and not the m_iMapIndex stored in the
// map. An index past the end gives null, like a negative one.
CMap* CScenario::GetMap(int index) const {
  if (index < 0) return nullptr;
  CMap* m = pFirstMap;
  while (m != nullptr && index-- > 0) m = m->m_pNextMap;
  return m;
}

int CScenario::GetMapIndex(const CMap* pMap) const {
  int i = 0;
  for (const CMap* m = pFirstMap; m != nullptr; m = m->m_pNextMap, ++i)
    if (m == pMap) return i;
  return -1;
}

int CScenario::GetMapCount() const {
  int n = 0;
  for (const CMap* m = pFirstMap; m != nullptr; m = m->m_pNextMap) ++n;
  return n;
}

// Map and world change together here. The world pointer is taken at the moment of the call, so a
// map that gets another m_pWorld later has to be set as current again.
void CScenario::SetCurrentMap(CMap* pMap) {
  m_pCurrentMap = pMap;
  m_pCurrentWorld = pMap != nullptr ? pMap->m_pWorld : nullptr;
}

// Wraps around at the end: with maps A, B and C, C is followed by A. Without a current map it
// starts at the first one, and an empty chain gives null.
CMap* CScenario::SelectNextMap() {
  if (m_pCurrentMap == nullptr) {
    SetCurrentMap(pFirstMap);
  } else {
    CMap* next = m_pCurrentMap->m_pNextMap;
    SetCurrentMap(next != nullptr ? next : pFirstMap);
  }
  return m_pCurrentMap;
}

CMap* CScenario::SelectPrevMap() {
  // The chain has no backward links, so one pass looks for the map before the current one and also
  // remembers the last. The first map has no predecessor, so with A, B and C the step back from A
  // ends at C.
  CMap* prev = nullptr;
  CMap* last = nullptr;
  for (CMap* m = pFirstMap; m != nullptr; m = m->m_pNextMap) {
    if (m->m_pNextMap == m_pCurrentMap && m_pCurrentMap != nullptr) prev = m;
    last = m;
  }
  SetCurrentMap(prev != nullptr ? prev : last);
  return m_pCurrentMap;
}

// The map's own link is cleared, so the map must not be part of a chain already. Its index
// continues from the last map's: after a map with index 4 it gets 5.
void CScenario::AppendMap(CMap* pMap) {
  if (pMap == nullptr) return;
  pMap->m_pScenario = this;
  pMap->m_pNextMap = nullptr;
  if (pFirstMap == nullptr) {
    pFirstMap = pMap;
    pMap->m_iMapIndex = 0;
    SetCurrentMap(pMap);
    return;
  }
  CMap* last = pFirstMap;
  while (last->m_pNextMap != nullptr) last = last->m_pNextMap;
  last->m_pNextMap = pMap;
  pMap->m_iMapIndex = last->m_iMapIndex + 1;
}

// The table has a single owner at a time. This test keeps a scenario that is not the owner from
// changing the table when it loads or is destroyed.
bool CScenario::IsSoundTableScenario() const { return g_pSoundTable != nullptr && g_pSoundTable->m_pOwner == this; }

// Upper and lower case count as equal, and the first of several locations with the same name is
// returned.
int CScenario::FindLocationByName(const char* pszName) const {
  if (pszName == nullptr) return -1;
  for (std::size_t i = 0; i < m_Locations.size(); ++i)
    if (strcasecmp(m_Locations[i].szName, pszName) == 0) return static_cast<int>(i);
  return -1;
}

void CScenario::PrepareForGame(int iLocalStartLocation) {
  // A fresh start location has x = -1, so a slot outside the array, such as -1 or 14, is treated
  // just like a slot without a start.
  SStartLocation start;
  if (iLocalStartLocation >= 0 && iLocalStartLocation < kScenarioPlayerSlots)
    start = m_aStartLocations[iLocalStartLocation];
  // A start location on a map the scenario lacks starts on the first map,
  // at its centre.
  CMap* startMap = start.iX == -1 ? nullptr : FindMapById(start.dwMapId);
  // The coordinates belong to the map that was not found, so x goes back to -1 to select the
  // centre of the first map instead. In a scenario without maps startMap stays null.
  if (startMap == nullptr) {
    start.iX = -1;
    startMap = pFirstMap;
  }
  for (CMap* m = pFirstMap; m != nullptr; m = m->m_pNextMap) {
    if (m == startMap) {
      // x = -1 decides for both axes, whatever y holds. On a map 200 wide and 100 high the camera
      // then starts at 100, 50.
      m->m_fCameraStartX = start.iX == -1 ? static_cast<float>(m->m_iWidth) * 0.5f : static_cast<float>(start.iX);
      m->m_fCameraStartY = start.iX == -1 ? static_cast<float>(m->m_iHeight) * 0.5f : static_cast<float>(start.iY);
    } else {
      // Maps other than the start map get -1 on both axes, the mark for no camera start.
      m->m_fCameraStartX = -1.0f;
      m->m_fCameraStartY = -1.0f;
    }
    m->UpdateVertexColors(nullptr, nullptr);
    m->RecalcCells(nullptr, nullptr);
    if (m->m_pTerrain != nullptr) m->m_pTerrain->RebuildAll();
  }
  SMinimapStart starts[kMinimapStartCount];
  // Both array sizes bound the loop, so neither array is overrun if one of the constants changes.
  // Slots without a start are passed on with their x of -1.
  for (int i = 0; i < kMinimapStartCount && i < kScenarioPlayerSlots; ++i)
    starts[i] = {m_aStartLocations[i].iX, m_aStartLocations[i].iY, m_aStartLocations[i].dwMapId};
  // A second loop, so that the colours, cells and terrain of every map are up to date before the
  // first minimap is built.
  for (CMap* m = pFirstMap; m != nullptr; m = m->m_pNextMap) {
    W3Minimap& minimap = m->GetMinimap();
    minimap.SetStartLocations(starts, kMinimapStartCount);
    minimap.BuildResourceClusters();
  }
  RecalculateAllStaticLights(pFirstMap);
  SetCurrentMap(startMap);
}

void CScenario::StartVisualState(IPropertyArchive* pWeather, IPropertyArchive* pStaticLights) {
  m_Environment.ReadKeyed(pWeather);
  ReadStaticLightState(pFirstMap, pStaticLights);
}

DWORD CScenario::ReadPlayerSetupInto(SPlayerSetupTable& table, DWORD dwFlags) {
  // A scenario without a player setup leaves the table as it is.
  if (m_PlayerSetup.empty()) return XXX_OK;
  return ReadPlayerSetup(&m_ucPlayerSetupOption, m_PlayerSetup.data(), static_cast<DWORD>(m_PlayerSetup.size()), table,
                         dwFlags);
}

void CScenario::WritePlayerSetupFrom(const SPlayerSetupTable& table) {
  // Replaces the stored bytes that WriteSettings puts into the stream, so it must run before Save
  // for the table to reach the saved data.
  m_PlayerSetup = WritePlayerSetup(this, table, m_ucPlayerSetupOption);
}

DWORD CScenario::ReadPlacedEntitiesInto(const SPlacedEntityContext& context) {
  if (m_PlacedEntities.empty()) return XXX_OK;
  // The caller's context stays untouched: the maps and the version are replaced in a copy. The
  // version is that of the loaded file, until WriteHeader raises it to the current one.
  SPlacedEntityContext own = context;
  own.pMaps = this;
  own.dwScenarioVersion = m_dwFileVersion;
  return ReadPlacedEntities(own, m_PlacedEntities.data(), static_cast<DWORD>(m_PlacedEntities.size()));
}

// ---------------------------------------------------------------- load

DWORD CScenario::Load(const void* pData, DWORD dwSize) {
  // OpenRead takes the size as an int, so anything above 0x7FFFFFFF would turn negative in the
  // cast.
  if (pData == nullptr || dwSize > 0x7FFFFFFFu) return XXX_E_BADFORMAT;
  // A stream of its own, so that loading the scenario's own saved bytes
  // does not free them.
  CMemoryStream stream;
  stream.OpenRead(pData, static_cast<int>(dwSize));
  m_Archive.SetStream(&stream);
  std::vector<CMap*> loaded;
  DWORD result = XXX_E_BADFORMAT;
  // The maps this scenario already holds count towards its limits.
  readTotals = SMapReadTotals();
  for (const CMap* m = pFirstMap; m != nullptr; m = m->m_pNextMap) {
    ++readTotals.dwMaps;
    readTotals.dwCells += m->m_dwCellCount;
    readTotals.dwEnvKeys += m->m_Tracks.GetKeyCount();
  }
  try {
    // A true result means the archive's header was refused. No map exists yet, so it is enough to
    // detach the local stream before it goes out of scope.
    if (m_Archive.ReadHeader()) {
      m_Archive.SetStream(nullptr);
      return XXX_E_BADFORMAT;
    }
    result = LoadChunks(loaded);
  } catch (CXxxException& e) {
    // Damaged data of any chunk fails the load with its code.
    result = e.GetCode();
    // An exception always has to end as a failure; a code without the top bit would otherwise pass
    // the test below and keep half-loaded maps.
    if (!IsFailure(result)) result = XXX_E_BADFORMAT;
  }
  m_Archive.SetStream(nullptr);
  if (IsFailure(result)) {
    // Only the maps of this load are removed, and those held before stay. Settings and other
    // fields already read keep their new values.
    DeleteMaps(loaded);
    return result;
  }
  if (IsSoundTableScenario()) g_pSoundTable->UpdateNextId();
  // The editor sets its environment up when it prepares the maps.
  if constexpr (!kXxxEditorBuild) m_Environment.SetupAfterLoad(pFirstMap);
  return result;
}

void EnvironmentPlayForward(CScenario* scenario, DWORD now) {
  if (scenario != nullptr && scenario->m_Environment.IsReady()) scenario->m_Environment.PlayForward(now);
}

void EnvironmentPlayBack(CScenario* scenario, DWORD now) {
  if (scenario != nullptr && scenario->m_Environment.IsReady()) scenario->m_Environment.PlayBack(now);
}

DWORD CScenario::LoadChunks(std::vector<CMap*>& loaded) {
  // Starts as a failure, and only a header or a settings block replaces it, so an empty stream or
  // one with neither gives XXX_E_BADFORMAT. A failure returns at once, so with the header in front
  // a file of the wrong version is refused before any map is built.
  DWORD result = XXX_E_BADFORMAT;
  DWORD size = 0;
  while (DWORD id = m_Archive.ReadChunkHeader(&size)) {
    if (id == kScenarioChunkHeader) {
      result = ReadHeader();
      if (IsFailure(result)) return result;
    } else if (id == kScenarioChunkSettings) {
      if (MapChunkIsBlock(m_Archive, size)) {
        result = ReadSettings();
        if (IsFailure(result)) return result;
      }
    } else {
      ReadTopLevelChunk(id, size, loaded);
    }
    // Runs after every chunk, whether it was read in full, in part or not at all, so unknown ids
    // and chunks of the wrong kind are passed over.
    m_Archive.SkipChunk();
  }
  return result;
}

// The index counts within the current load. Its first map therefore becomes the current one even
// when the chain already held maps.
void CScenario::LinkLoadedMap(CMap* pMap, int index) {
  pMap->m_iMapIndex = index;
  pMap->m_pScenario = this;
  if (pFirstMap == nullptr) {
    pFirstMap = pMap;
  } else {
    CMap* last = pFirstMap;
    while (last->m_pNextMap != nullptr) last = last->m_pNextMap;
    last->m_pNextMap = pMap;
  }
  if (index == 0) SetCurrentMap(pMap);
}

void CScenario::DeleteMaps(const std::vector<CMap*>& maps) {
  // Each map is unlinked, and dropped as the current map, before it is deleted, so neither the
  // chain nor m_pCurrentMap points at freed memory.
  for (CMap* doomed : maps) {
    if (pFirstMap == doomed) {
      pFirstMap = doomed->m_pNextMap;
    } else {
      for (CMap* m = pFirstMap; m != nullptr; m = m->m_pNextMap)
        if (m->m_pNextMap == doomed) m->m_pNextMap = doomed->m_pNextMap;
    }
    if (m_pCurrentMap == doomed) SetCurrentMap(nullptr);
    delete doomed;
  }
  // If the current map was among the deleted ones, the first remaining map takes its place.
  if (m_pCurrentMap == nullptr && pFirstMap != nullptr) SetCurrentMap(pFirstMap);
}

void CScenario::ReadTopLevelChunk(DWORD dwId, DWORD dwSize, std::vector<CMap*>& loaded) {
  // Each id is accepted in one form only, as a block with children or as a leaf with bytes. A
  // chunk in the other form is ignored and the load goes on.
  const bool block = MapChunkIsBlock(m_Archive, dwSize);
  switch (dwId) {
    case kScenarioChunkMap:
      if (block) {
        CMap* map = ReadMapChunk(m_Archive, this);
        if (map != nullptr) {
          loaded.push_back(map);
          LinkLoadedMap(map, static_cast<int>(loaded.size()) - 1);
        }
      }
      break;
    case kScenarioChunkEntityTypeData:
      if (!block) m_EntityTypeData = ReadLeafBytes(m_Archive);
      break;
    case kScenarioChunkPlacedEntities:
      if (!block) m_PlacedEntities = ReadLeafBytes(m_Archive);
      break;
    case kScenarioChunkNeededTypes:
      if (!block) m_NeededTypeIds = ReadIdLeaf(m_Archive);
      break;
    case kScenarioChunkPlayerTypes:
      if (block) ReadPlayerTypeIds();
      break;
    case kScenarioChunkStartLocations:
      if (block) ReadStartLocations();
      break;
    case kScenarioChunkCameras:
      if (block) ReadCameras();
      break;
    case kScenarioChunkSounds:
      // The descriptions go into the shared sound table, so a scenario that does not own the table
      // skips them.
      if (block && IsSoundTableScenario()) ReadSoundDescription();
      break;
    case kScenarioChunkExtraSounds:
      if (!block) ReadExtraSoundIds();
      break;
    case kScenarioChunkWater:
      if (block) ReadWaterMaterial();
      break;
    default: break;
  }
}

DWORD CScenario::ReadHeader() {
  DWORD size = m_Archive.GetPendingSize();
  // Pending size 0 with a leaf means an empty header; a block is no header.
  if (size < kScenarioHeaderSize) {
    m_Archive.SkipChunk();
    return XXX_E_BADFORMAT;
  }
  BYTE bytes[kScenarioHeaderSize];
  m_Archive.ReadDataTo(bytes, sizeof(bytes));
  DWORD lowest, version;
  // Bytes 8 to 11 hold the lowest reader version the file asks for, bytes 12 to 15 the version
  // that wrote it. With version 25 here, a file of version 30 that asks for 25 is read, one that
  // asks for 26 is too new, and a file of version 14 is too old.
  std::memcpy(&lowest, bytes + 8, 4);
  std::memcpy(&version, bytes + 12, 4);
  if (version < kScenarioOldestReadable) return XXX_E_VERSIONTOOOLD;
  if (lowest > kScenarioVersion) return XXX_E_VERSIONTOONEW;
  m_dwFileVersion = version;
  return XXX_OK;
}

DWORD CScenario::ReadSettings() {
  MapChunkForEachChild(m_Archive, [&](DWORD id, DWORD size) {
    const bool block = MapChunkIsBlock(m_Archive, size);
    // The locations are the only child that is a block; every other id must be a leaf. A mismatch
    // in either direction skips the child.
    if (block != (id == kSettingsLocations)) return;
    switch (id) {
      case kSettingsSelectableOptions: MapChunkReadValue(m_Archive, m_dwSelectableOptions); break;
      case kSettingsDeveloperOnly: MapChunkReadValue(m_Archive, m_ucDeveloperOnly); break;
      case kSettingsGameType: MapChunkReadValue(m_Archive, m_ucGameType); break;
      case kSettingsLocations: ReadLocations(); break;
      case kSettingsTriggerScript: {
        // The script ends within its buffer whatever the leaf holds.
        const std::vector<BYTE> bytes = ReadLeafBytes(m_Archive);
        auto script = std::make_unique<char[]>(bytes.size() + 1);
        if (!bytes.empty()) std::memcpy(script.get(), bytes.data(), bytes.size());
        script[bytes.size()] = '\0';
        m_pTriggerScript = std::move(script);
        break;
      }
      case kSettingsPlayerSetup: m_PlayerSetup = ReadLeafBytes(m_Archive); break;
      case kSettingsSeason:
        MapChunkReadValue(m_Archive, m_dwSeason);
        // The id is checked right after reading, so the rest of the program never sees a season
        // from the file that a filled season table does not know.
        m_dwSeason = KnownSeason(m_dwSeason);
        break;
      case kSettingsName: m_Archive.ReadString(m_strName); break;
      case kSettingsLoadingTitle: m_Archive.ReadString(m_strLoadingTitle); break;
      case kSettingsSuggestedPlayers: m_Archive.ReadString(m_strSuggestedPlayers); break;
      case kSettingsDescription: m_Archive.ReadString(m_strDescription); break;
      case kSettingsAuthor: m_Archive.ReadString(m_strAuthor); break;
      case kSettingsScenarioId: ReadGuidLeaf(m_Archive, &m_ScenarioId); break;
      case kSettingsOption9500: MapChunkReadValue(m_Archive, m_ucOption9500); break;
      case kSettingsUseScenarioSettings: MapChunkReadValue(m_Archive, m_ucUseScenarioSettings); break;
      default: break;
    }
  });
  // The editor does not open a scenario marked for its developers only (a
  // convenience: the flag is never written).
  if constexpr (kXxxEditorBuild)
    if (m_ucDeveloperOnly != 0) return 0xFFFFFFFFu;
  return XXX_OK;
}

void CScenario::ReadLocations() {
  // The ids have a meaning per level: 1000 is the count out here but the position inside a
  // location, and 2000 is a whole location out here but the range inside one. Locations are added
  // to those already held.
  MapChunkForEachChild(m_Archive, [&](DWORD id, DWORD size) {
    const bool block = MapChunkIsBlock(m_Archive, size);
    if (id == 1000 && !block) {
      // The count only reserves room; a count the stream cannot hold is
      // taken as far as the stream's bytes go.
      DWORD count = 0;
      MapChunkReadValue(m_Archive, count);
      // A count of 1000000 with 800 bytes left reserves room for 100 more entries, so a damaged
      // count cannot ask for huge memory. The list itself grows only by the location blocks
      // actually found.
      const DWORD room = static_cast<DWORD>(m_Archive.GetStream()->GetRemaining()) / 8;
      m_Locations.reserve(m_Locations.size() + std::min(count, room));
    } else if (id == 2000 && block) {
      // The reference stays valid while the children are read, because none of them adds to
      // m_Locations.
      SMapLocation& location = m_Locations.emplace_back();
      MapChunkForEachChild(m_Archive, [&](DWORD child, DWORD childSize) {
        if (MapChunkIsBlock(m_Archive, childSize)) return;
        if (child == 1000) {
          LONG xy[2] = {location.iX, location.iY};
          MapChunkReadValue(m_Archive, xy);
          location.iX = xy[0];
          location.iY = xy[1];
        } else if (child == 2000) {
          MapChunkReadValue(m_Archive, location.ucRange);
        } else if (child == 4000) {
          MapChunkReadValue(m_Archive, location.dwMapId);
        } else if (child == 3000) {
          std::memset(location.szName, 0, sizeof(location.szName));
          m_Archive.ReadDataTo(location.szName, sizeof(location.szName));
          // Set whatever was read, so szName always ends within its 128 bytes and at most 127
          // characters of a name count.
          location.szName[sizeof(location.szName) - 1] = '\0';
        }
      });
    }
  });
}

// ---------------------------------------------------------------- save

void CScenario::WriteHeader() {
  // The scenario takes on the version it writes, so later calls that pass m_dwFileVersion on
  // describe the new data and not the file once loaded.
  m_dwFileVersion = kScenarioVersion;
  const DWORD words[4] = {m_adwHeaderWords[0], m_adwHeaderWords[1], kScenarioLowestReader, kScenarioVersion};
  m_Archive.WriteChunk(kScenarioChunkHeader, words, sizeof(words));
}

void CScenario::WriteSettings() {
  CChunkArchive& ar = m_Archive;
  ar.BeginBlock(kScenarioChunkSettings);
  if (!m_Locations.empty()) {
    ar.BeginBlock(kSettingsLocations);
    MapChunkWriteValue(ar, 1000, static_cast<DWORD>(m_Locations.size()));
    for (const SMapLocation& location : m_Locations) {
      ar.BeginBlock(2000);
      // Both coordinates share one leaf, as ReadLocations expects. The child ids here must match
      // the ones tested there; their order does not matter to it.
      const LONG xy[2] = {location.iX, location.iY};
      MapChunkWriteValue(ar, 1000, xy);
      MapChunkWriteValue(ar, 2000, location.ucRange);
      MapChunkWriteValue(ar, 4000, location.dwMapId);
      WriteTextLeaf(ar, 3000, location.szName);
      ar.EndBlock();
    }
    ar.EndBlock();
  }
  if (m_pTriggerScript != nullptr) WriteTextLeaf(ar, kSettingsTriggerScript, m_pTriggerScript.get());
  // The player setup goes back as it was read; its decoder writes it anew.
  ar.WriteChunk(kSettingsPlayerSetup, m_PlayerSetup.data(), static_cast<DWORD>(m_PlayerSetup.size()));
  MapChunkWriteValue(ar, kSettingsSeason, m_dwSeason);
  WriteTextLeaf(ar, kSettingsName, m_strName);
  WriteTextLeaf(ar, kSettingsDescription, m_strDescription);
  WriteTextLeaf(ar, kSettingsSuggestedPlayers, m_strSuggestedPlayers);
  WriteTextLeaf(ar, kSettingsAuthor, m_strAuthor);
  if (m_strLoadingTitle.GetLength() != 0) WriteTextLeaf(ar, kSettingsLoadingTitle, m_strLoadingTitle);
  WriteGuidLeaf(ar, kSettingsScenarioId, m_ScenarioId);
  MapChunkWriteValue(ar, kSettingsUseScenarioSettings, m_ucUseScenarioSettings);
  MapChunkWriteValue(ar, kSettingsSelectableOptions, m_dwSelectableOptions);
  // The game type is stored only when the scenario's own settings are in use. Without the leaf a
  // later load leaves m_ucGameType as it was.
  if (m_ucUseScenarioSettings != 0) MapChunkWriteValue(ar, kSettingsGameType, m_ucGameType);
  ar.EndBlock();
}

DWORD CScenario::Save() {
  // Writes into the scenario's own stream, which keeps the bytes for GetSavedData and GetSavedSize
  // after the archive is detached.
  m_Stream.OpenWrite(0x8000, 0x10000);
  m_Archive.SetStream(&m_Stream);
  m_Archive.WriteHeader();
  WriteHeader();
  WriteSettings();
  m_pProgress->BeginPhase("Saving map(s)", 70, GetMapCount());
  int step = 0;
  for (CMap* m = pFirstMap; m != nullptr; m = m->m_pNextMap) {
    // An installed extension replaces the normal map writer; it does not run in addition to it.
    if (g_pSaveExtension != nullptr)
      g_pSaveExtension->WriteMap(*this, *m);
    else
      WriteMapChunk(m_Archive, *m);
    m_pProgress->Step(++step);
  }
  m_pProgress->BeginPhase("Saving scenario", 20, 20);
  // The editor computes these items anew and writes the first two always.
  const bool computed = g_pSaveExtension != nullptr;
  // Has to come before the writes below, since it fills the lists they store. Without an extension
  // the data goes back as it was loaded, and empty items are left out.
  if (computed) g_pSaveExtension->ComputeItems(*this);
  if (computed || !m_EntityTypeData.empty())
    m_Archive.WriteChunk(kScenarioChunkEntityTypeData, m_EntityTypeData.data(),
                         static_cast<DWORD>(m_EntityTypeData.size()));
  m_pProgress->Step(1);
  if (computed || !m_PlacedEntities.empty())
    m_Archive.WriteChunk(kScenarioChunkPlacedEntities, m_PlacedEntities.data(),
                         static_cast<DWORD>(m_PlacedEntities.size()));
  m_pProgress->Step(5);
  WriteNeededTypeIds();
  WritePlayerTypeIds(computed);
  m_pProgress->Step(6);
  WriteStartLocations();
  m_pProgress->Step(7);
  WriteWaterMaterials();
  m_pProgress->Step(8);
  WriteCameras();
  m_pProgress->Step(9);
  WriteSoundDescriptions();
  if (!m_ExtraSoundIds.empty())
    m_Archive.WriteChunk(kScenarioChunkExtraSounds, m_ExtraSoundIds.data(),
                         static_cast<DWORD>(m_ExtraSoundIds.size() * 4));
  // The archive is closed while its stream is still attached, and only then let go of it.
  m_Archive.Close();
  m_Archive.SetStream(nullptr);
  return XXX_OK;
}
