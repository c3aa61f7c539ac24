/*
 * Brings up the game's static data and holds it until Shutdown. Init mounts the data folder and
 * opens "Game.orc", whose bytes stay in memory so that ReadGameOrc can parse them again with other
 * load flags. LoadTables makes the first pass and refreshes what is derived from the tables;
 * LoadEntityTypes makes a later pass for the entity types alone. Failures travel as codes, with
 * m_strFailedFile naming the file concerned. The free functions at the end find and check the data
 * folder and run the whole start-up on g_GameData.
 */
#include "gamedata/tables/GameData.h"
#include "gamedata/tables/BuildingBaseTable.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/objects/Crc32.h"
#include "core/errors/ErrorMessages.h"
#include "core/system/OsLayer.h"
#include "core/system/XxxSystem.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/IConsole.h"
#include "files/LocalizedText.h"
#include "files/MemoryStream.h"
#include "gamedata/actions/ActionDefinition.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/tables/LocalisedNames.h"
#include "platform/win32/Win32Files.h"

BYTE g_bLoadDynamic = 1;
BYTE g_bLoadEntityHeads = 1;
BYTE g_bLoadTilesetTextures = 1;

CGameData g_GameData;

namespace {

// The position is what identifies a colour: names repeat ("Gray" stands at 12 and 13 with
// different values), and equal names get equal texts, because the look-up key is made from the
// name alone.
constexpr SBuiltInColor kBuiltInColors[GAMEDATA_BUILTIN_COLORS] = {
    {"Blue", 0x40A0FF},    {"Yellow", 0xFFDF00},   {"Green", 0x00CF00},  {"Orange", 0xFF8000},
    {"Teal", 0x00DFC0},    {"Red", 0xDF2000},      {"DarkBlue", 0x4020A0}, {"DarkGreen", 0x005000},
    {"DarkRed", 0x801000}, {"Sand", 0xA08732},     {"Purple", 0x5F186C}, {"Pink", 0xE07CE6},
    {"Gray", 0x4A4A4A},    {"Gray", 0x828282},     {"White", 0xFFFFFF},  {"Blue", 0x40A0FF},
    {"MidBlue", 0x4020FF}, {"Red", 0xDF2000},
};

constexpr DWORD kConsoleTester = 0x40;
constexpr const char* kGameOrcFileName = "Game.orc";

// The host form of a path for comparisons: resolved without regard to
// case, made absolute and free of "." and "..".
std::filesystem::path HostPath(const std::string& path) {
  std::string host;
  XxxResolvePath(path.c_str(), &host);
  std::error_code ignored;
  // weakly_canonical accepts a path whose last parts do not exist, so a missing file still gets a
  // form that can be compared. File system errors give an empty path instead of an exception.
  return std::filesystem::weakly_canonical(std::filesystem::absolute(host, ignored), ignored);
}

// Compares whole path components, not characters, so "/data2/x" does not count as inside "/data".
// The file must have at least one component more than the folder: the folder itself is not inside
// itself. An empty folder name, such as a save folder that was not set, contains nothing.
bool IsInside(const std::filesystem::path& file, const std::string& folder) {
  if (folder.empty()) return false;
  const std::filesystem::path base = HostPath(folder);
  auto f = file.begin();
  for (auto b = base.begin(); b != base.end(); ++b) {
    if (b->empty()) continue;  // the trailing separator of a folder
    if (f == file.end() || *f != *b) return false;
    ++f;
  }
  return f != file.end();
}

// Either slash at the start, or a letter followed by a colon, makes a path absolute. The 0x20 bit
// folds upper case to lower, so 'C' (0x43) is tested as 'c' (0x63). An empty string fails the
// letter test, and the character after its terminator is not read.
bool IsAbsolutePath(const char* pszPath) {
  return pszPath[0] == '/' || pszPath[0] == '\\' ||
         (((pszPath[0] | 0x20) >= 'a' && (pszPath[0] | 0x20) <= 'z') && pszPath[1] == ':');
}

}  // namespace

const SBuiltInColor* XxxGetBuiltInColors() { return kBuiltInColors; }

// The sources get the address of m_pRoot and not its value, since no root exists yet: m_pRoot is
// declared after them, and every Init makes a new root.
CGameData::CGameData()
    : m_SeasonSource(&m_pRoot, m_szSeasonDefault, m_szSeasonDir, m_szHighDefault, m_szHighSeasonDir),
      m_GuiSource(&m_pRoot),
      m_ParticleSource(&m_pRoot),
      m_LanguageSource(&m_pRoot) {}

CGameData::~CGameData() { Shutdown(); }

void CGameData::InitConsoleVariables() {
  IConsole* console = GetGameConsole();
  if (console == nullptr) return;
  console->RegisterVariable("load_Dynamic", "0", kConsoleTester, nullptr, nullptr, &m_iLoadDynamic);
  console->RegisterVariable("load_EntityHeads", "1", kConsoleTester, nullptr, nullptr, &m_iLoadEntityHeads);
  console->RegisterVariable("load_TilesetTextures", "1", kConsoleTester, nullptr, nullptr, &m_iLoadTilesetTextures);
}

// Copies the console values to the global flags, which hold 1 until this runs. load_Dynamic is
// registered with "0", so unless it was changed the first call turns g_bLoadDynamic off. A handle
// below 0 means that the variable was not registered, and its flag is left alone.
void CGameData::ReadLoadSwitches() {
  IConsole* console = GetGameConsole();
  if (console == nullptr) return;
  auto read = [console](int index, BYTE* flag) {
    if (index >= 0) *flag = console->GetVariableFloat(index) != 0.0f ? 1 : 0;
  };
  read(m_iLoadDynamic, &g_bLoadDynamic);
  read(m_iLoadEntityHeads, &g_bLoadEntityHeads);
  read(m_iLoadTilesetTextures, &g_bLoadTilesetTextures);
}

// The language must be selected in m_LanguageSource beforehand: the new root and both text loads
// take its id from there.
DWORD CGameData::Init(const char* pszDataPath) {
  CGameDataTables::Reset(0);
  m_strDataPath = pszDataPath != nullptr ? pszDataPath : "";
  // The bytes of an earlier "Game.orc" belong to the earlier root.
  m_pGameOrc = nullptr;
  delete m_pRoot;
  m_pRoot = new CResourceRoot();
  m_pRoot->SetLanguage(m_LanguageSource.GetLangId());
  m_pRoot->SetPreloadSet(&m_Preloaded);
  m_strFailedFile.clear();
  try {
    m_pRoot->SetRoot(m_strDataPath.c_str());
  } catch (CXxxCException& e) {
    const std::string& path = m_pRoot->GetFailedPath();
    // Keeps the name after the last separator. Without a separator find_last_of gives npos, and
    // npos + 1 wraps to 0, so the whole path is kept.
    m_strFailedFile = path.substr(path.find_last_of("/\\") + 1);
    return e.GetCode();
  }
  // Set before the calls it describes, so that every failure exit from here on already has a name
  // to report. LoadTables replaces it when the building bases fail, and success clears it.
  m_strFailedFile = kGameOrcFileName;
  try {
    m_pGameOrc = m_pRoot->Open(kGameOrcFileName);
  } catch (CXxxCException& e) {
    return e.GetCode();
  }
  if (m_pGameOrc == nullptr) return XXX_E_OPENFAILED;
  m_GameOrcCrc = XxxCrc32(m_pGameOrc->data, static_cast<size_t>(m_pGameOrc->size), nullptr);

  // The master texts are optional: without them every look-up gives its
  // default. The same texts are the core's localized table, which the
  // front end's and the core's look-ups by key read.
  try {
    CGameDataFolderSource master(&m_pRoot, "Localization\\Master\\");
    CResourceTextSource texts(&master);
    m_MasterTexts.Load(texts, m_LanguageSource.GetLangId(), true);
    XxxLoadLocalizedText(texts, m_LanguageSource.GetLangId());
  } catch (CXxxCException&) {
  }
  const DWORD result = LoadTables();
  if (result == 0) m_strFailedFile.clear();
  return result;
}

// Each call parses the kept bytes from their start with a new stream. The flags choose the
// sections to take; tables whose sections are not chosen keep their records.
DWORD CGameData::ReadGameOrc(DWORD dwLoadFlags) {
  m_dwLoadFlags = dwLoadFlags;
  if (m_pGameOrc == nullptr) return XXX_E_OPENFAILED;
  try {
    // g_GameData is built before the program's entry and allocates nothing
    // then: its entity-type table comes with the first read.
    if (GetEntityTypes() == nullptr) SetEntityTypes(std::make_unique<CEntityTypeTable>());
    CMemoryStream stream;
    stream.OpenRead(m_pGameOrc->data, m_pGameOrc->size);
    return LoadFromStreamChecked(&stream);
  } catch (CXxxCException& e) {
    // The stream holds the whole file: a read past its end means the file
    // was cut short.
    return e.GetCode() == XXX_E_FAIL ? XXX_E_BADFORMAT : e.GetCode();
  }
}

DWORD CGameData::LoadTables() {
  const DWORD result = ReadGameOrc(GAMEDATA_LOAD_TABLES);
  // Both 0 and XXX_OK count as success here. The function itself returns plain 0 for success,
  // because that is what Init and XxxStartUpGameData test for.
  if (result != 0 && result != XXX_OK) return result;
  // These shortcuts point into the tables, and a read swaps in new records, so they have to be
  // taken again after every read of the tilesets or colours.
  m_TilesetCount = m_Tilesets.GetNumTilesets();
  m_pTilesets = m_Tilesets.GetTileset(0);
  m_pColorItems = m_Colors.GetAt(0);
  for (int i = 0; i < m_SoundEvents.GetCount(); ++i) m_SoundEvents.GetAt(i)->BuildDisplayNames();
  LinkTerrains();
  ApplyBuiltInColors();
  // A missing or broken catalogue leaves no campaigns; the tables still load.
  m_CampaignRoot.Clear();
  std::vector<BYTE> catalogue;
  if (ReadDataFile(kCampaignCatalogueResource, catalogue) &&
      XxxReadCampaignCatalogue(m_CampaignRoot, catalogue.data(), static_cast<DWORD>(catalogue.size())) != XXX_OK)
    m_CampaignRoot.Clear();
  // The building bases come from a file of their own; without it no
  // building changes the ground.
  g_BuildingBases.Clear();
  const DWORD bases = g_BuildingBases.LoadBuildingBases();
  if (bases == XXX_OK) return 0;
  m_strFailedFile = kBuildingBaseFileName;
  return bases;
}

void CGameData::LinkTerrains() { m_Tilesets.LinkTerrains(); }

// Lays the built-in values over the first 18 colours; the name comes from the master texts under a
// key such as "Color.Blue" and is empty when there is no such text. With 20 colours loaded, items
// 18 and 19 keep the file's values. With 10 loaded, all are dropped and 18 blank ones are made
// first.
void CGameData::ApplyBuiltInColors() {
  if (m_Colors.GetCount() < GAMEDATA_BUILTIN_COLORS) {
    m_Colors.Release();
    for (int i = 0; i < GAMEDATA_BUILTIN_COLORS; ++i) m_Colors.Add(SColorItem());
  }
  for (int i = 0; i < GAMEDATA_BUILTIN_COLORS; ++i) {
    SColorItem* item = m_Colors.GetAt(i);
    if (item == nullptr) continue;
    char key[64];
    std::snprintf(key, sizeof(key), "Color.%s", kBuiltInColors[i].pszName);
    std::snprintf(item->pszName, sizeof(item->pszName), "%s", m_MasterTexts.Lookup(key, ""));
    item->dwColor = kBuiltInColors[i].dwColor;
  }
  m_ucColorNum = GAMEDATA_PLAYER_COLORS;
  m_Colors.m_ucExtra[0] = GAMEDATA_AUTO_COLORS;
  m_Colors.m_ucExtra[1] = static_cast<BYTE>(GAMEDATA_BUILTIN_COLORS);
  // Taken again because refilling a short table replaces the records that the earlier pointer
  // referred to.
  m_pColorItems = m_Colors.GetAt(0);
}

// The builder has to exist before ReadGameOrc runs, since ReadRoot passes it on to the sections.
// The other tables must be loaded already: this pass skips their sections, and the types hold
// pointers into the build phases and slot-object lists.
DWORD CGameData::LoadEntityTypes(bool bWithActionTrees) {
  delete m_pActionTreeBuilderOwned;
  m_pActionTreeBuilderOwned = new (std::nothrow) CActionTreeBuilder();
  // Two pointers, one object: the owned one is for deleting, the base class's one is what the read
  // uses. The base class sets only its own to null in Reset and Release, so the builder can still
  // be freed afterwards.
  m_pActionTreeBuilder = m_pActionTreeBuilderOwned;
  if (m_pActionTreeBuilderOwned == nullptr) return XXX_E_OUTOFMEMORY;
  m_DynamicVisualSets.DestroyAndFree();
  const DWORD result =
      ReadGameOrc(bWithActionTrees ? GAMEDATA_LOAD_ENTITY_TYPES | GAMEDATA_LOAD_ACTION_TREES : GAMEDATA_LOAD_ENTITY_TYPES);
  m_pActionTreeBuilder = m_pActionTreeBuilderOwned;
  if (result != 0 && result != XXX_OK) {
    m_strFailedFile = kGameOrcFileName;
    return result;
  }
  if (auto* table = dynamic_cast<CEntityTypeTable*>(GetEntityTypes())) {
    LocalizeNames(table->Types().data(), table->GetCount());
  }
  return 0;
}

// Frees the builder and nothing else; the entity-type table stays installed. The pointer used for
// reading is cleared first so that it does not outlive the object.
void CGameData::DetachEntityTypes() {
  m_pActionTreeBuilder = nullptr;
  delete m_pActionTreeBuilderOwned;
  m_pActionTreeBuilderOwned = nullptr;
}

// US English loads no translations, so the look-up table stays empty and the records' own texts
// are used. The steps after the load run for every language, because the run-time copies and the
// buildable flags are needed in each case.
void CGameData::LocalizeNames(SEntityType* pTypes, int iCount) {
  CTextTable table;
  if (m_LanguageSource.GetLangId() != XXX_LANG_ENGLISH_US && m_pRoot != nullptr) {
    try {
      CGameDataFolderSource folder(&m_pRoot, "Localization\\Game.orc\\");
      CResourceTextSource texts(&folder);
      table.Load(texts, m_LanguageSource.GetLangId(), true);
    } catch (CXxxCException&) {
      // Missing or broken translations: every record keeps its own texts.
    }
  }
  if (auto* types = dynamic_cast<CEntityTypeTable*>(GetEntityTypes())) {
    // A plain list of pointers for the call below; the shells still belong to the entity-type
    // table.
    std::vector<WeaponShell*> shells;
    for (auto& shell : types->Weapons()) shells.push_back(shell.get());
    XxxLocaliseWeaponShells(table, shells.data(), static_cast<int>(shells.size()));
    types->FlagBuildableTypes();
  }
  XxxLocaliseEntityTypes(table, pTypes, iCount);
}

void CGameData::SetTextureLevels(int iWorld, int iSecond, int iGui) {
  m_TextureLevels[0] = iWorld;
  m_TextureLevels[1] = iSecond;
  m_TextureLevels[2] = iGui;
}

bool CGameData::SetSeason(DWORD dwSeasonId) {
  // The id alone does not show that the prefixes were built: m_CurrentSeasonId starts at 0, so a
  // first request for season 0 would pass as already done. A filled first prefix settles it.
  if (dwSeasonId == m_CurrentSeasonId && m_szSeasonDefault[0] != '\0') return true;
  const SSeason* season = m_Seasons.FindByUniqueId(dwSeasonId);
  if (season == nullptr) return false;
  // The length is bounded by the array's size, so a name that fills the whole field without a
  // terminator is still read correctly.
  const std::string dir(season->szDirName, strnlen(season->szDirName, sizeof(season->szDirName)));
  // For a folder "Winter" these are "default\", "Winter\", "high\default\" and "high\Winter\". The
  // last is the longest that depends on the name, so testing it covers the second as well: 5 + n +
  // 1 characters and the terminator must fit in 260, which allows names of up to 253.
  const std::string prefixes[4] = {"default\\", dir + "\\", "high\\default\\", "high\\" + dir + "\\"};
  // A folder name too long for the prefixes is refused like a missing season.
  if (prefixes[3].size() >= sizeof(m_szHighSeasonDir)) return false;
  // The same buffers that the constructor gave to m_SeasonSource, in the order of the prefixes.
  // They are written only after every check has passed.
  char* targets[4] = {m_szSeasonDefault, m_szSeasonDir, m_szHighDefault, m_szHighSeasonDir};
  for (int i = 0; i < 4; ++i) std::memcpy(targets[i], prefixes[i].c_str(), prefixes[i].size() + 1);
  m_CurrentSeasonId = dwSeasonId;
  return true;
}

bool CGameData::ReadDataFile(const char* pszPath, std::vector<BYTE>& buffer) {
  if (pszPath == nullptr || *pszPath == '\0') return false;
  if (!IsAbsolutePath(pszPath)) {
    SResourceData* item = m_pRoot != nullptr ? m_pRoot->Open(pszPath) : nullptr;
    if (item == nullptr) return false;
    // The bytes are copied out, so the resource can be released at once and the caller's buffer
    // does not depend on the root.
    buffer.assign(item->data, item->data + item->size);
    item->Release();
    return true;
  }
  // Absolute paths: only files inside the data folder or the save folder.
  const std::filesystem::path file = HostPath(pszPath);
  // Both tests use the resolved form, in which ".." steps are gone: a path that starts in the data
  // folder but climbs out of it is judged by where it ends.
  if (!IsInside(file, m_strDataPath) && !IsInside(file, m_strSaveFolder)) return false;
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return false;
  FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) return false;
  std::vector<BYTE> bytes;
  BYTE chunk[65536];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart.
  // The caller's buffer is exchanged after this test, so a failed read leaves it unchanged.
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  if (!ok) return false;
  buffer.swap(bytes);
  return true;
}

// Pointers are set to null as their objects go, so the destructor can run this again after an
// explicit call. The shortcuts into the tables are cleared with the tables, and the "Game.orc"
// resource is released before the root that opened it is deleted.
void CGameData::Shutdown() {
  m_CampaignRoot.Clear();
  CGameDataTables::Release();
  DetachEntityTypes();
  m_TilesetCount = 0;
  m_pTilesets = nullptr;
  m_pColorItems = nullptr;
  if (m_pGameOrc != nullptr) m_pGameOrc->Release();
  m_pGameOrc = nullptr;
  delete m_pRoot;
  m_pRoot = nullptr;
  m_Preloaded.RemoveAll();
  m_MasterTexts.RemoveAll();
  // The destructor of a global object also comes through here, at program end, when there may be
  // no system object.
  if (g_pXxxSystem != nullptr) XxxFreeLocalizedText(*g_pXxxSystem);
}

int XxxDataFolderArgument(int argc, char** argv, int i, std::string* folder) {
  if (i < 0 || i >= argc || argv[i] == nullptr) return 0;
  if (std::strcmp(argv[i], "-data") == 0 && i + 1 < argc) {
    if (folder != nullptr) *folder = argv[i + 1];
    return 2;
  }
  // The 6 is the length of "-data=", so the folder starts right behind it. A bare "-data=" is
  // still recognised and gives an empty folder, for which XxxGameDataFolder then uses its default.
  if (std::strncmp(argv[i], "-data=", 6) == 0) {
    if (folder != nullptr) *folder = argv[i] + 6;
    return 1;
  }
  return 0;
}

// The first data option on the command line wins, as the search stops there. Without one, a
// program at "/opt/game/run" gives "/opt/game/data/"; a program path without any separator gives
// "data/".
std::string XxxGameDataFolder(int argc, char** argv) {
  std::string folder;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i)
    if (XxxDataFolderArgument(argc, argv, i, &folder) != 0) break;
  if (folder.empty()) {
    char program[1024] = {};
    XxxGetModuleFileName(nullptr, program, sizeof(program));
    folder = program;
    const size_t slash = folder.find_last_of("/\\");
    folder = slash == std::string::npos ? std::string("data") : folder.substr(0, slash + 1) + "data";
  }
  // The folder cannot be empty at this point, so back() is valid.
  if (folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

// Works on a local root, so g_GameData and anything it has loaded stay untouched.
DWORD XxxCheckGameDataFolder(const char* pszDataPath, std::string& failedFile) {
  failedFile.clear();
  CResourceRoot root;
  try {
    root.SetRoot(pszDataPath != nullptr ? pszDataPath : "");
  } catch (CXxxCException& e) {
    const std::string& path = root.GetFailedPath();
    failedFile = path.substr(path.find_last_of("/\\") + 1);
    return e.GetCode();
  }
  if (root.Exists(kGameOrcFileName)) return 0;
  failedFile = kGameOrcFileName;
  return XXX_E_OPENFAILED;
}

// The language comes first because Init already loads texts by it. A failure while reading the
// entity types is returned as well, after Init itself has succeeded.
DWORD XxxStartUpGameData(const char* pszDataPath, LANGID langId) {
  g_GameData.m_LanguageSource.SetLanguage(XxxFindLanguage(langId));
  const DWORD result = g_GameData.Init(pszDataPath);
  if (result != 0) {
    const char* text = XxxGetErrorText(result);
    const std::string& file = g_GameData.GetFailedFile();
    // The file name and its colon are printed only when a file is known. The code takes ten
    // characters with its "0x", as in 0x80048806.
    std::fprintf(stderr, "GameData: %s: %s%s%s [%#010x]\n", pszDataPath, file.c_str(), file.empty() ? "" : ": ",
                 text != nullptr ? text : "", static_cast<unsigned>(result));
    return result;
  }
  g_GameData.m_GuiSource.SetResolution(1280);
  g_GameData.m_GuiSource.SetRace("Human");
  g_GameData.InitConsoleVariables();
  CResourceRoot* root = g_GameData.m_pRoot;
  // The start-up's report goes to standard error: standard output belongs
  // to what the program makes (a headless run's lines, a benchmark's
  // results).
  std::fprintf(stderr, "GameData: %s: %d archives, %d files; Game.orc %d bytes, CRC %08x\n", pszDataPath,
              root->GetArchiveCount(), root->GetEntryCount(), g_GameData.m_pGameOrc->size,
              static_cast<unsigned>(g_GameData.m_GameOrcCrc));
  for (int i = 0; i < root->GetArchiveCount(); ++i) std::fprintf(stderr, "GameData: mounted %s\n", root->GetArchive(i)->GetPath().c_str());
  std::fprintf(stderr, "GameData: %d races, %d seasons, %d tilesets, %d terrains, %d colours, %d sound events\n",
              g_GameData.m_Races.GetCount(), g_GameData.m_Seasons.GetCount(), g_GameData.m_TilesetCount,
              g_GameData.m_Tilesets.GetNumTerrains(), g_GameData.m_Colors.GetCount(),
              g_GameData.m_SoundEvents.GetCount());
  // The entity types are read once here as well, so that a damaged section
  // shows at start-up and not only when the first game begins.
  const DWORD typesResult = g_GameData.LoadEntityTypes(false);
  if (typesResult != 0) {
    const char* text = XxxGetErrorText(typesResult);
    std::fprintf(stderr, "GameData: %s: %s: entity types: %s [%#010x]\n", pszDataPath, kGameOrcFileName,
                 text != nullptr ? text : "", static_cast<unsigned>(typesResult));
    return typesResult;
  }
  const auto* types = dynamic_cast<const CEntityTypeTable*>(g_GameData.GetEntityTypes());
  // The table's count includes the reserved entries, which the report leaves out. A table with
  // fewer entries than that would give a negative number, so the print shows 0 instead.
  const int numTypes = types != nullptr ? types->GetCount() - kReservedEntityTypes : 0;
  std::fprintf(stderr, "GameData: %d entity types, %d build phases, %d slot-object lists\n", numTypes > 0 ? numTypes : 0,
              g_GameData.m_BuildPhases.GetCount(), g_GameData.m_SlotObjectLists.GetCount());
  return 0;
}
