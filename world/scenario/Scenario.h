// The scenario: the maps of one scenario file with its settings, texts,
// start locations, cameras, water materials, sound descriptions and the
// byte records that later stages of the game start decode. It reads and
// writes the scenario chunk stream (the "Scenario.scn" entry of a scenario
// package, docs/formats.md).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/TextUtilities.h"
#include "core/containers/XxxString.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "files/XxxLanguage.h"
#include "world/map/Map.h"
#include "world/map/MapEnvironment.h"

class CSeasonTable;
class IPropertyArchive;
class CSoundDescTable;
class CTextTable;
class CScenarioQuickInfo;
struct SPlacedEntityContext;
struct SPlayerSetupTable;

// Top-level chunks of the scenario chunk stream.
inline constexpr DWORD kScenarioChunkHeader = 0x9020000;
inline constexpr DWORD kScenarioChunkSettings = 0x9025000;
inline constexpr DWORD kScenarioChunkMap = 0x9010000;
inline constexpr DWORD kScenarioChunkEntityTypeData = 0x9079000;
inline constexpr DWORD kScenarioChunkPlacedEntities = 0x9080001;
inline constexpr DWORD kScenarioChunkNeededTypes = 0x9090000;
inline constexpr DWORD kScenarioChunkPlayerTypes = 0x9090020;
inline constexpr DWORD kScenarioChunkStartLocations = 0x90a0000;
inline constexpr DWORD kScenarioChunkWater = 0x90b0000;
inline constexpr DWORD kScenarioChunkCameras = 0x90a1000;
inline constexpr DWORD kScenarioChunkSounds = 0x90a2000;
inline constexpr DWORD kScenarioChunkExtraSounds = 0x90a3000;

// Versions of the header chunk: what this reader is, what it writes, and the
// oldest file it reads.
inline constexpr DWORD kScenarioVersion = 25;
inline constexpr DWORD kScenarioLowestReader = 23;
inline constexpr DWORD kScenarioOldestReadable = 15;
inline constexpr DWORD kScenarioHeaderSize = 16;

// Settings leaves.
inline constexpr DWORD kSettingsLocations = 1000;
inline constexpr DWORD kSettingsTriggerScript = 2000;
inline constexpr DWORD kSettingsPlayerSetup = 3001;
inline constexpr DWORD kSettingsSeason = 4000;
inline constexpr DWORD kSettingsName = 5000;
inline constexpr DWORD kSettingsLoadingTitle = 5500;
inline constexpr DWORD kSettingsSuggestedPlayers = 6000;
inline constexpr DWORD kSettingsDescription = 7000;
inline constexpr DWORD kSettingsAuthor = 8000;
inline constexpr DWORD kSettingsScenarioId = 9000;
inline constexpr DWORD kSettingsOption9500 = 9500;
inline constexpr DWORD kSettingsUseScenarioSettings = 10000;
inline constexpr DWORD kSettingsSelectableOptions = 20;
inline constexpr DWORD kSettingsDeveloperOnly = 30;
inline constexpr DWORD kSettingsGameType = 40;

// The longest GUID text a reader takes.
inline constexpr DWORD kScenarioGuidTextMax = 68;

inline constexpr int kScenarioPlayerSlots = 14;
inline constexpr DWORD kScenarioAllOptions = 127;
inline constexpr DWORD kScenarioDefaultWaterId = 0x10001;

// Selectable options.
inline constexpr DWORD SCENARIO_OPTION_HIDE_TERRAIN = 0x01;
inline constexpr DWORD SCENARIO_OPTION_MAP_EXPLORED = 0x02;
inline constexpr DWORD SCENARIO_OPTION_ALWAYS_VISIBLE = 0x04;
inline constexpr DWORD SCENARIO_OPTION_FULL_OBSERVERS = 0x08;
inline constexpr DWORD SCENARIO_OPTION_REFEREES = 0x10;
inline constexpr DWORD SCENARIO_OPTION_OBSERVERS_ON_DEFEAT = 0x20;
inline constexpr DWORD SCENARIO_OPTION_NO_OBSERVERS = 0x40;

// Season unique ids with a season index of their own.
inline constexpr DWORD kSeasonSummer = 0x8ACEBF0;
inline constexpr DWORD kSeasonFall = 0x8ACEBF1;
inline constexpr DWORD kSeasonWinter = 0x8ACEBF2;
inline constexpr DWORD kSeasonSpring = 0xD553D21;

// 0 Summer, 1 Fall, 2 Winter, 3 Spring; 0 for any other id.
int SeasonIndexOfId(DWORD dwSeasonId);

inline constexpr int kMapLocationNameSize = 128;

struct SMapLocation {
  LONG iX = 0;
  LONG iY = 0;
  BYTE ucRange = 0;
  DWORD dwMapId = 0;
  char szName[kMapLocationNameSize] = {};
  BYTE ucFlag = 0;  // not stored
};

struct SScenarioCamera {
  CXxxString strName;
  DWORD dwNumber = 0;
  DWORD dwMapId = 0;
  float fX = 0.0f;
  float fY = 0.0f;
  float fZ = 0.0f;
  float fRotX = 0.0f;
  float fRotY = 0.0f;
  float fDistance = 0.0f;
  float fFourth = 0.0f;
};

struct SWaterLayer {
  float fScaleX;
  float fScaleY;
  float fDirX;
  float fDirY;
};

struct SWaterColor {
  float fRed;
  float fGreen;
  float fBlue;
  float fAlpha;
};

// Layers: "Normal map 1", "Normal map 2", "Normal map 3", "Reflection map".
struct SWaterMaterial {
  DWORD dwId = 0;
  const char* pszName = nullptr;  // not stored
  SWaterLayer aLayers[4] = {};
  SWaterColor diffuse = {};
  SWaterColor ambient = {};
  SWaterColor specular = {};
  SWaterColor emissive = {};
  float fSpecularSharpness = 0.0f;
};

// The material every new scenario has: id 0x10001, "Water #1".
SWaterMaterial DefaultWaterMaterial();

// x = -1: the slot has no start location.
struct SStartLocation {
  LONG iX = -1;
  LONG iY = 0;
  DWORD dwMapId = 0;
};

// Receives the phases and steps of a scenario save and passes them on to
// the loading progress of the view when one is attached.
class CScenarioProgress {
 public:
  class IListener {
   public:
    virtual ~IListener() = default;
    virtual void OnPhase(const char* pszText, int iShare, int iSteps) = 0;
    virtual void OnStep(int iStep) = 0;
  };

  void BeginPhase(const char* pszText, int iShare, int iSteps);
  void Step(int iStep);
  void SetListener(IListener* pListener) { m_pListener = pListener; }

  const char* GetPhaseText() const { return m_pszPhase; }
  int GetPhaseShare() const { return m_iShare; }
  int GetPhaseSteps() const { return m_iSteps; }
  int GetStep() const { return m_iStep; }

 private:
  IListener* m_pListener = nullptr;
  const char* m_pszPhase = "";
  int m_iShare = 0;
  int m_iSteps = 0;
  int m_iStep = 0;
};

// The game data's tables a scenario uses. The sound description table is
// installed by whoever owns it (none: scenarios keep no sound descriptions
// and no custom files); the season table is the game data's own unless
// another is installed.
void SetScenarioSoundTable(CSoundDescTable* pTable);
CSoundDescTable* GetScenarioSoundTable();
void SetScenarioSeasonTable(const CSeasonTable* pTable);
const CSeasonTable* GetScenarioSeasonTable();

class CScenario;

// What the editor adds to the scenario's save: its own map writer (the
// derived data brought up to date first) and the items it computes before
// the scenario-level items are written (entity-type overrides, entity list,
// referenced types, per-player types). The game installs none.
class IScenarioSaveExtension {
 public:
  virtual ~IScenarioSaveExtension() = default;
  virtual void WriteMap(CScenario& scenario, CMap& map) = 0;
  virtual void ComputeItems(CScenario& scenario) = 0;
};
void SetScenarioSaveExtension(IScenarioSaveExtension* extension);
IScenarioSaveExtension* GetScenarioSaveExtension();

// The spells' environment transitions between the first two keys of every
// map of the scenario, from game time now; nothing before the scenario's
// environment is set up.
void EnvironmentPlayForward(CScenario* scenario, DWORD now);
void EnvironmentPlayBack(CScenario* scenario, DWORD now);

class CScenario : public SMapChainOwner {
 public:
  // bAttach: become the scenario of the sound description table (its
  // descriptions are reset and its custom files emptied).
  explicit CScenario(bool bAttach);
  CScenario(const CScenario&) = delete;
  CScenario& operator=(const CScenario&) = delete;
  virtual ~CScenario();

  // Reads a chunk stream held in memory. 0 or a failure code; a failure
  // frees the maps this load made.
  DWORD Load(const void* pData, DWORD dwSize);
  // Opens a scenario package held in memory and loads its "Scenario.scn".
  DWORD LoadFromMemory(const void* pData, DWORD dwSize, CTextTable* pTexts, LANGID langId);
  DWORD LoadFromFile(const char* pszPath, CTextTable* pTexts, LANGID langId);

  // The editor's file operations (editor/data/EditorScenarioFile.cpp): the
  // package written to the path with numbered backups and replaced in one
  // step; a package file read for editing, with the warning about a newer
  // file; the steps after such a load; the editor's map writer.
  DWORD SaveToFile(const char* pszPath);
  DWORD LoadFromFile(const char* pszPath);
  void PrepareForEditing(int iLocalStartLocation);
  void WriteMap(CMap& map);

  // Writes the chunk stream into the scenario's stream (GetSavedData).
  DWORD Save();
  const BYTE* GetSavedData() const { return m_Stream.GetBuffer(); }
  DWORD GetSavedSize() { return static_cast<DWORD>(m_Stream.GetSize()); }

  void WriteHeader();
  DWORD ReadHeader();
  void WriteSettings();
  DWORD ReadSettings();

  CMap* FindMapById(DWORD dwMapId) const;
  CMap* GetMap(int index) const;
  int GetMapIndex(const CMap* pMap) const;
  int GetMapCount() const;
  CMap* GetFirstMap() const { return pFirstMap; }
  CMap* GetCurrentMap() const { return m_pCurrentMap; }
  SWorld* GetCurrentWorld() const { return m_pCurrentWorld; }
  void SetCurrentMap(CMap* pMap);
  CMap* SelectNextMap();
  CMap* SelectPrevMap();
  // Appends a map the caller made for this scenario (the scenario owns it);
  // the first map becomes the current one.
  void AppendMap(CMap* pMap);

  bool IsSoundTableScenario() const;
  int FindLocationByName(const char* pszName) const;
  bool IsWinterSeason() const { return m_dwSeason == kSeasonWinter; }
  // Chooses the start map from the local player's start location (a slot
  // outside 0..13 counts as none), sets every map's camera start and
  // recomputes the maps' colours and cells.
  void PrepareForGame(int iLocalStartLocation);
  // The game start of what the scenario shows beside the simulation, after
  // it was loaded: the environment's time line from the "Weather" entry of
  // the saved game or replay being played, and the maps' waiting entities
  // and fading lights from its "StaticLightControl" entry (null for a new
  // game: the time line starts over, and nothing waits). A value of the
  // wrong width in either entry throws the archive's 0x80048811.
  void StartVisualState(IPropertyArchive* pWeather, IPropertyArchive* pStaticLights);

  // The player setup the scenario keeps, decoded into a player table
  // (flags of ReadPlayerSetup; the scenario's option byte is taken too),
  // and written anew from one.
  DWORD ReadPlayerSetupInto(SPlayerSetupTable& table, DWORD dwFlags);
  void WritePlayerSetupFrom(const SPlayerSetupTable& table);
  // The placed entities the scenario keeps, read onto its maps (the
  // context's maps and file version are the scenario's).
  DWORD ReadPlacedEntitiesInto(const SPlacedEntityContext& context);

  const char* GetTriggerScript() const { return m_pTriggerScript.get(); }
  void SetTriggerScript(const char* pszScript);

  CChunkArchive m_Archive;
  CMemoryStream m_Stream;
  CXxxString m_strFileName;
  CXxxString m_strFolder;
  CXxxString m_strPath;
  DWORD m_adwHeaderWords[2] = {0, 0};
  DWORD m_dwFileVersion = kScenarioVersion;
  std::unique_ptr<CScenarioProgress> m_pProgress;
  CMap* m_pCurrentMap = nullptr;
  SWorld* m_pCurrentWorld = nullptr;
  DWORD m_dwSeason = 0;
  std::vector<BYTE> m_EntityTypeData;
  std::vector<BYTE> m_PlacedEntities;
  std::vector<BYTE> m_PlayerSetup;
  std::vector<SMapLocation> m_Locations;
  std::vector<SScenarioCamera> m_Cameras;
  std::vector<DWORD> m_NeededTypeIds;
  std::vector<DWORD> m_aPlayerTypeIds[kScenarioPlayerSlots];
  SStartLocation m_aStartLocations[kScenarioPlayerSlots];
  std::vector<DWORD> m_PreparedIds;
  std::vector<DWORD> m_ExtraSoundIds;
  std::vector<SWaterMaterial> m_WaterMaterials;
  std::unique_ptr<CTextTable> m_pTexts;
  // The "loc\" files of the package by name (without "loc\").
  std::map<std::string, std::vector<BYTE>> m_LocalisationFiles;
  std::unique_ptr<CScenarioQuickInfo> m_pQuickInfo;
  // The maps' environment over game time; set up when a load succeeds.
  CMapEnvironment m_Environment;
  CXxxString m_strName;
  CXxxString m_strLoadingTitle;
  CXxxString m_strSuggestedPlayers;
  CXxxString m_strDescription;
  CXxxString m_strAuthor;
  GUID m_ScenarioId = {};
  BYTE m_ucOption9500 = 0;
  BYTE m_ucDeveloperOnly = 0;
  BYTE m_ucUseScenarioSettings = 0;
  DWORD m_dwSelectableOptions = kScenarioAllOptions;
  BYTE m_ucGameType = 0;
  // The option byte the player setup carries for the scenario.
  BYTE m_ucPlayerSetupOption = 0;

 private:
  DWORD LoadChunks(std::vector<CMap*>& loaded);
  void ReadTopLevelChunk(DWORD dwId, DWORD dwSize, std::vector<CMap*>& loaded);
  void LinkLoadedMap(CMap* pMap, int index);
  void DeleteMaps(const std::vector<CMap*>& maps);
  void DeleteAllMaps();
  void ReadLocations();
  void ReadSeason();

  // Scenario-level chunks (ScenarioChunks.cpp).
  void WriteStartLocations();
  void ReadStartLocations();
  void WriteCameras();
  void ReadCameras();
  void WriteWaterMaterials();
  void ReadWaterMaterial();
  void WriteSoundDescriptions();
  void ReadSoundDescription();
  void WriteNeededTypeIds();
  // bAlways: the block even when every list is empty.
  void WritePlayerTypeIds(bool bAlways);
  void ReadPlayerTypeIds();
  void ReadExtraSoundIds();

  std::unique_ptr<char[]> m_pTriggerScript;
};
