// The game's static data model in one object, g_GameData: the tables of
// "Game.orc" (from CGameDataTables) with the resource root of the data
// folder and its specialised sources, the raw bytes and checksum of
// "Game.orc", the master texts and the entity-type loading.
#pragma once

#include <string>
#include <vector>

#include "core/containers/XxxDArray.h"
#include "files/TextTable.h"
#include "gamedata/tables/CampaignCatalogue.h"
#include "gamedata/tables/GameDataTables.h"
#include "gamedata/resources/ResourceRoot.h"
#include "gamedata/resources/ResourceSources.h"
#include "gamedata/sounds/SoundDescTable.h"

class CResourceCollector;
class IPreloadServices;
struct CW3ObjectInstance;
struct SEntityType;
struct SPreloadGame;
struct STileset;
struct SVisualSet;

// Number of built-in colours, and the counts the colour table takes.
inline constexpr int GAMEDATA_BUILTIN_COLORS = 18;
inline constexpr BYTE GAMEDATA_PLAYER_COLORS = 14;
inline constexpr BYTE GAMEDATA_AUTO_COLORS = 12;

struct SBuiltInColor {
  const char* pszName;
  DWORD dwColor;
};
// The 18 colours every colour table holds after loading.
const SBuiltInColor* XxxGetBuiltInColors();

// The load switches of the resource preload (all true at program start).
extern BYTE g_bLoadDynamic;
extern BYTE g_bLoadEntityHeads;
extern BYTE g_bLoadTilesetTextures;

class CGameData : public CGameDataTables {
 public:
  CGameData();
  ~CGameData() override;

  // Registers load_Dynamic, load_EntityHeads and load_TilesetTextures.
  void InitConsoleVariables();
  // Mounts the data folder (path with its trailing separator), reads
  // "Game.orc" and the tables. 0, 0x80048806 without "Game.orc", or the
  // failure code of the archives or of LoadTables.
  DWORD Init(const char* pszDataPath);
  DWORD LoadTables();
  // Reads the entity-type section into a fresh table and localises it.
  DWORD LoadEntityTypes(bool bWithActionTrees);
  void DetachEntityTypes();
  void SetTextureLevels(int iWorld, int iSecond, int iGui);
  void ReadLoadSwitches();
  // A relative path is read through the root; an absolute path only when
  // it lies inside the data folder or the save folder. False when the file
  // is not found or lies elsewhere.
  bool ReadDataFile(const char* pszPath, std::vector<BYTE>& buffer);
  void Shutdown();
  // Builds the season prefixes of the season; nothing when it is the
  // current one. False for a season the table does not have (the prefixes
  // stay as they were).
  bool SetSeason(DWORD dwSeasonId);
  // Fills the run-time name and tooltip copies of the entity types and the
  // weapon shells from "Localization\Game.orc\" for the selected language.
  void LocalizeNames(SEntityType* pTypes, int iCount);

  // The game's resource preload (gamedata/preload/GamePreload.cpp): every
  // object, texture and sound that the starting game can need, each file
  // loaded once into every slot that names it. 0, or the failure code of
  // the object loader.
  DWORD PreloadGameResources(SPreloadGame& game, SEntityType* pTypes, int iCount);
  // Sets the load-on-demand byte of the types of the three races to
  // whether no player of the race takes part.
  void MarkRacesInPlay(const SPreloadGame& game, SEntityType* pTypes, int iCount);
  // Whether the type's resources are registered (and, in most cases, its
  // load-on-demand byte).
  bool IsEntityTypeNeeded(SEntityType& type, const SPreloadGame& game);
  // Registers the type's resources once per preload, with the types its
  // die items make; pTypes/iCount is the table they are looked up in.
  void CollectEntityType(CResourceCollector& collector, SEntityType& type, const SPreloadGame& game,
                         SEntityType* pTypes, int iCount);
  // The always-loaded terrains are appended to the used ones, then their
  // textures are collected.
  void CollectMap(CResourceCollector& collector, SPreloadGame& game);
  void CollectTerrainTextures(CResourceCollector& collector, const std::vector<DWORD>& terrainIds);
  // The working texture rectangles of every terrain and border item.
  void ComputeTerrainTexCoords(IPreloadServices& services);
  // One object outside a preload, through the installed services (the
  // default object when it does not load; null without services).
  CW3ObjectInstance* LoadObjectInstance(const char* pszName, LONG iAnimIndex);

  void SetSaveFolder(const char* pszPath) { m_strSaveFolder = pszPath != nullptr ? pszPath : ""; }
  const std::string& GetDataPath() const { return m_strDataPath; }
  // The name of the file the last failed Init or load was about ("data1.ork",
  // "Game.orc"); empty after a success.
  const std::string& GetFailedFile() const { return m_strFailedFile; }
  const CTextTable& GetMasterTexts() const { return m_MasterTexts; }
  CResourcePreloadSet& GetPreloaded() { return m_Preloaded; }
  BYTE GetPlayerColorCount() const { return m_ucColorNum; }

  int m_TilesetCount = 0;
  STileset* m_pTilesets = nullptr;
  SColorItem* m_pColorItems = nullptr;
  int m_TextureLevels[3] = {0, 0, 0};
  CActionTreeBuilder* m_pActionTreeBuilderOwned = nullptr;
  SResourceData* m_pGameOrc = nullptr;
  DWORD m_GameOrcCrc = 0;
  char m_szSeasonDefault[260] = {};
  char m_szSeasonDir[260] = {};
  char m_szHighDefault[260] = {};
  char m_szHighSeasonDir[260] = {};
  CSeasonSource m_SeasonSource;
  CGuiSource m_GuiSource;
  CParticleSource m_ParticleSource;
  CLanguageSource m_LanguageSource;
  CResourceRoot* m_pRoot = nullptr;
  DWORD m_CurrentSeasonId = 0;
  CXxxDArray<SVisualSet*> m_DynamicVisualSets;
  // The built-in campaign catalogue, read with the tables: its stages are
  // the campaigns. Empty when the data has no catalogue.
  CCampaignEntry m_CampaignRoot;
  // The sound descriptors of the running game's scenario (its own copies
  // of the sound events and the sounds it made) and its custom sound
  // files; the game installs it as the scenario sound table.
  CSoundDescTable m_ScenarioSounds{&m_SoundEvents};

 private:
  DWORD ReadGameOrc(DWORD dwLoadFlags);
  void ApplyBuiltInColors();
  void LinkTerrains();

  std::string m_strDataPath;
  std::string m_strSaveFolder;
  std::string m_strFailedFile;
  CTextTable m_MasterTexts;
  CResourcePreloadSet m_Preloaded;
  BYTE m_ucColorNum = 0;
  int m_iLoadDynamic = -1;  // console handles of the load switches
  int m_iLoadEntityHeads = -1;
  int m_iLoadTilesetTextures = -1;
};

extern CGameData g_GameData;

// The data folder the command line gives ("-data <folder>" or
// "-data=<folder>"), else the folder "data" beside the program; always with
// a trailing separator.
std::string XxxGameDataFolder(int argc, char** argv);
// The words the data folder's option takes at argv[i]: 2 for "-data
// <folder>", 1 for "-data=<folder>", 0 when argv[i] is not that option (a
// "-data" with no word after it is not). folder, when given, gets the
// folder named.
int XxxDataFolderArgument(int argc, char** argv, int i, std::string* folder = nullptr);

// Start-up stage "GameData" of g_GameData: selects the language, runs Init
// on the data folder, sets the GUI folders to 1280 and "Human" and registers
// the console variables. Prints what was loaded, or the code and its text
// on failure, and returns Init's result.
DWORD XxxStartUpGameData(const char* pszDataPath, LANGID langId);
// Whether CGameData::Init could start on the data folder, without reading
// a table: the folder's archives mount and it holds "Game.orc". 0, else
// the code Init gives first (XXX_E_OPENFAILED for a folder without
// "Game.orc") with failedFile the file that failed.
DWORD XxxCheckGameDataFolder(const char* pszDataPath, std::string& failedFile);
