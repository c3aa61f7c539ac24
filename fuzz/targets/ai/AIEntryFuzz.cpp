// The computer players' entry of a saved game ("AI"): read into the
// holders of the player records (each computer player made again from its
// state, each script read again, here from a fixed text in place of the
// data set), written again and read back into the same holders. An older
// entry's trigger-given tail of a holder resolves its types in a small
// type table of three records, and its tasks' references are rewritten in
// four trigger words of the target's own. The seeds hold entries of the sample skirmish saved
// mid-game with one, two and four computer players, a player with a
// tactic and notifications waiting, one with a building plan and a
// production plan in flight, one whose strategy centre holds a strategy
// (lists, mix, siege part) beside a schedule tactic, one with AI events of
// every kind waiting and clones of them in its records' inboxes, one
// whose resource
// manager (its request chain, step timer, statistics and lists) was
// stepped and paused, one whose worker part holds a build penalty and a
// place not found and whose production part stepped, one whose military manager holds armies with a
// supply army and whose team part follows a leader, and a player whose
// power part tracks and watches the unit of the small world the reader
// resolves the power lists' ids in, a slot-12 player whose map part
// holds land cells waiting and spot tables, and one of the small world
// whose map part holds its path state, lands and a labelled land map,
// a player with a dimension gate tactic beside its armies, one whose
// think list holds army tactics and the composition control, and one with
// a base's defence and worker shelter, the rush tactic and the military
// tactics with a campaign attack army, and the neutral players' monster
// group and critter guide. Entries of played games join them: the sample
// skirmish's two computer players at frames 1,000 and 4,500 and its rush
// mode at 1,500 and 2,401 (military managers and their armies, bases,
// workers, production, strategies, the race, strategic, base-defence and
// rush tactics). Their type references name the sample data's types, so
// an entry the small world refuses is read again in the same small world
// over the build's game data (its entity types and the scripts the
// entries name).
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "ai/AIPlayerHolder.h"
#include "ai/AIComponent.h"
#include "ai/chat/AIChat.h"
#include "ai/analysis/AIMapPart.h"
#include "ai/analysis/AIPowerPart.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIMilitary.h"
#include "ai/army/AITacticsHeal.h"
#include "ai/army/AITacticsHealTemple.h"
#include "ai/army/AITacticsKamikaze.h"
#include "ai/army/AITacticsCooperativeSpell.h"
#include "ai/army/AITacticsDropAttack.h"
#include "ai/army/AITacticsDropControl.h"
#include "ai/army/AITacticsPlaneShift.h"
#include "ai/production/AIScheduleRace2.h"
#include "ai/army/AITacticsMilitarySkirmish.h"
#include "ai/army/AITacticsStrategic.h"
#include "ai/army/AITeam.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/expansion/AIBaseTactics.h"
#include "ai/expansion/AIExpansionTactic.h"
#include "ai/expansion/AIIslandExpansion.h"
#include "ai/expansion/AILandAnalysis.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/entities/AIEntity.h"
#include "ai/entities/AIWorldUnitElement.h"
#include "ai/economy/AIHarvesterList.h"
#include "ai/economy/AIPlan.h"
#include "ai/economy/AIPlanProduce.h"
#include "ai/objects/AIThink.h"
#include "ai/player/AIPlayer.h"
#include "ai/service/AISimulateBattle.h"
#include "ai/production/AIBuildSchedules.h"
#include "ai/production/AICampaignProduce.h"
#include "ai/production/AIProduceQueue.h"
#include "ai/production/AIResMgr.h"
#include "ai/production/AISchedule.h"
#include "ai/production/AITacticsResource.h"
#include "ai/production/ResourceRequest.h"
#include "ai/army/AITacticsArmyDestination.h"
#include "ai/army/AINeutralMonsters.h"
#include "ai/army/AITacticsGuideCritters.h"
#include "ai/campaign/AICampaignAttack.h"
#include "ai/campaign/AICampaignGuard.h"
#include "ai/campaign/AICampaignPatrol.h"
#include "ai/production/AIProduction.h"
#include "ai/production/AIWorkers.h"
#include "ai/strategy/AIArmyComposition.h"
#include "ai/strategy/AISchedule.h"
#include "ai/strategy/AIStrategyCenter.h"
#include "ai/tactics/AIDimensionGate.h"
#include "ai/strategy/AIRaceSkirmish.h"
#include "ai/tactics/AIHeadroomTactic.h"
#include "ai/tactics/AIBaseDefend.h"
#include "ai/tactics/AICampaignMilitary.h"
#include "ai/tactics/AIRushTactic.h"
#include "ai/tactics/AIWorkerProtect.h"
#include "files/XxxLanguage.h"
#include "game/SimulationRunner.h"
#include "gamedata/tables/GameData.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/objects/XxxMemStream.h"
#include "fuzz/FuzzSupport.h"
#include "game/SimulationAi.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/commands/CmdBuild.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/control/Controllers.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/map/Map.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/entities/EntityTypes.h"

namespace {

// Every script name reads as this one: twelve orders of player 1 (as many
// as the skirmish's computer player has given by frame 300 and more), one
// of another player's (a script for any other slot is refused).
constexpr const char* kAIFuzzScript =
    "40 1 19,20 harvest @37\n40 1 21 harvest @37\n60 1 23 harvest @37\n90 1 22 build 216,240 Barracks\n"
    "91 1 22 build 220,240 Barracks\n150 1 17 move 100,100\n280 1 18 move 100,110\n"
    "300 1 12*all formation 144,144\n320 1 17 move 120,100\n900 1 18 move 120,110\n"
    "1380 1 12*all attack @10\n2200 1 28,29 selfkill\n";

bool AIFuzzReadFile(const char*, std::vector<BYTE>& bytes) {
  bytes.assign(kAIFuzzScript, kAIFuzzScript + std::char_traits<char>::length(kAIFuzzScript));
  return true;
}

std::vector<BYTE> AIFuzzWritten() {
  CXxxDArrayBase array;
  {
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    WriteAIPlayers(stream);
  }
  const BYTE* items = array.GetItems();
  return items != nullptr ? std::vector<BYTE>(items, items + array.GetCount()) : std::vector<BYTE>();
}

// Types 1 to 3; type 3 a research.
SEntityType g_aAIFuzzTypes[4];

void AIFuzzSetTypes() {
  g_aAIFuzzTypes[3].cType = 8;
  SetGlobalEntityTypes(g_aAIFuzzTypes, 3);
}

// A version-1 entry made from its layout (docs/ai-formats.md): slot 2
// without a script, and the trigger tail an older save held: a campaign
// general with a ratio and its attack times, a research time, one task of
// every kind (base, defending, patrolling, attacking and protecting army
// with both group places, head-room base) and a rebuilt building. The
// reader turns each into the tactic its command makes now.
std::vector<BYTE> AIFuzzOldEntry() {
  std::vector<BYTE> b = {0x01, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0xA9};
  auto dword = [&](DWORD value) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(value >> (8 * i)));
  };
  auto pos = [&](DWORD x, DWORD y) {
    for (DWORD word : {0u, 0u, 0u, x, y, 0u, 0u, 0u, 0u}) dword(word);
  };
  auto place = [&](DWORD x, DWORD y, DWORD size, DWORD waitMs, BYTE hold) {
    pos(x, y);
    dword(size);
    b.push_back(0);
    dword(waitMs);
    b.push_back(hold);
  };
  auto list = [&](DWORD count, DWORD x) {
    dword(count);
    for (DWORD i = 0; i < count; ++i) place(x + i, x, 4, 30 * i, static_cast<BYTE>(i & 1));
  };
  dword(9);
  b.push_back(3);
  b.push_back(0);
  for (int i = 0; i < 6; ++i) dword(0);
  dword(1);
  b.push_back(1);
  dword(120000);
  dword(30000);
  dword(0x40000000);
  dword(0x3F000000);
  dword(1);
  dword(2);
  dword(0x3F000000);
  dword(1);
  dword(3);
  dword(90000);
  dword(6);
  for (BYTE kind = 1; kind <= 6; ++kind) {
    dword(0x03000000u | (kind + 1u));
    b.push_back(kind);
    place(10u + kind, 10u + kind, 6, 0, 0);
    const bool army = kind >= 2 && kind <= 5;
    dword(army ? 1 : 0);
    if (army) {
      dword(2);
      dword(2);
      dword(0x3F800000);
    }
    dword(0x43480000);
    dword(0x3F800000);
    list(kind == 2 || kind == 4 ? 1 : 0, 20);
    list(kind == 3 || kind == 4 ? 2 : 0, 24);
    list(0, 0);
    list(kind == 3 ? 1 : 0, 28);
    dword(kind == 1 ? 5 : kind == 4 ? 90 : kind == 6 ? 3 : 0);
    dword(kind == 1 ? 0xFFFFFFFFu : 0);
    dword(0);
    dword(kind == 4 ? 0x40200000 : kind == 5 ? 0x40D00000 : 0);
    b.push_back(kind == 3 ? 1 : 0);
    place(kind == 5 ? 30 : 0, kind == 5 ? 30 : 0, 4, 0, 0);
    b.push_back(kind == 5 ? 1 : 0);
    b.push_back(kind == 5 ? 1 : 0);
    place(kind == 5 ? 31 : 0, kind == 5 ? 31 : 0, 10, 0, 0);
    place(kind == 5 ? 32 : 0, kind == 5 ? 32 : 0, 4, 0, 0);
  }
  dword(1);
  dword(1);
  pos(33, 34);
  return b;
}

// The trigger variables' words the reader of an older entry rewrites:
// references of tasks of the seed, one of its slot naming none and one of
// another slot.
DWORD g_adwAIFuzzWords[4] = {};
DWORD* AIFuzzWord(LONG index) { return index >= 0 && index < 4 ? &g_adwAIFuzzWords[index] : nullptr; }
void AIFuzzSetWords() {
  const DWORD words[4] = {0x03000003u, 0x03000007u, 0x03000001u, 0x02000005u};
  std::copy(std::begin(words), std::end(words), std::begin(g_adwAIFuzzWords));
  AISetReferenceWords(&AIFuzzWord);
}

// The world the power part's saved ids name: a game server's controllers
// and an entity table of its own with a map entity made a 64 x 64 world
// and a unit of player 1 standing on it, so that the records' set-up (the
// game's, installed while it stands) gives the map a world element and the
// unit a world-unit element. The map entity shelters a small map of 8 x 8
// cells (a grid of 16 x 16), so that the slot-12 player's shelter element
// of it holds a land map that the map part's saved words are read into.
class CAIFuzzPowerWorld {
 public:
  CAIFuzzPowerWorld() : m_Types(2) {
    NGameServerGlobals::Init();
    m_pServer = new GameServer("GameServerMain", nullptr, 0, nullptr);
    m_pManager = std::make_unique<CEntityManager>();
    m_Types[1].fP.MaxHp = m_Types[1].fP.Hp = 50.0f;
    SetGlobalEntityTypes(m_Types.data(), 1);
    m_pManager->Init();
    SEntity* root = &m_pManager->GetTable()[1];
    m_pMap = m_pManager->NewEntityOf(root, 1, 12);
    m_pUnit = m_pManager->NewEntityOf(root, 1, 1);
    if (m_pMap != nullptr) {
      m_pWorld = AWorld::CreateWorld(m_pMap, 64, 64);
      InstallGameMapSide();
      m_pShelterMap = std::make_unique<CMap>(8, 8, nullptr);
      m_pShelterMap->m_eidOwn = m_pMap->Id;
      m_pGrid = new CMapGrid(m_pShelterMap.get());
      m_Shelter = SOnShelterData{m_pShelterMap.get(), m_pGrid, EntityId(), EntityId()};
      m_pMap->apData[ED_ONSHELTER] = &m_Shelter;
    }
    if (m_pUnit != nullptr && m_pMap != nullptr) {
      m_pUnit->mpPos.eidMap = m_pMap->Id;
      m_pUnit->mpPos.sp = {20, 24, 0};
      m_pUnit->mpPos.FloatFromCell();
      if (m_pWorld != nullptr) CAOnWorld::CreateOnWorldData(m_pUnit, m_pWorld);
    }
    AIInstallRecordSteps();
  }
  ~CAIFuzzPowerWorld() {
    AISetRecordSteps(nullptr);
    if (m_pUnit != nullptr) CAOnWorld::DeleteOnWorldData(m_pUnit);
    if (m_pWorld != nullptr) AWorld::DeleteWorld(m_pMap);
    if (m_pMap != nullptr) m_pMap->apData[ED_ONSHELTER] = nullptr;
    delete m_pGrid;
    m_pShelterMap.reset();
    RemoveGameMapSide();
    m_pManager->Release();
    m_pManager.reset();
    delete m_pServer;
    SetGlobalEntityTypes(nullptr, 0);
    NGameServerGlobals::Release();
  }
  CAIFuzzPowerWorld(const CAIFuzzPowerWorld&) = delete;
  CAIFuzzPowerWorld& operator=(const CAIFuzzPowerWorld&) = delete;
  SEntity* Unit() const { return m_pUnit; }
  // A cell of the sheltered map.
  MapPos CellOfMap(SHORT x, SHORT y) const {
    MapPos pos;
    if (m_pMap != nullptr) pos.eidMap = m_pMap->Id;
    pos.sp = {x, y, 0};
    return pos;
  }

 private:
  std::vector<SEntityType> m_Types;
  GameServer* m_pServer = nullptr;
  std::unique_ptr<CEntityManager> m_pManager;
  SEntity* m_pMap = nullptr;
  SEntity* m_pUnit = nullptr;
  CWorldAttribute* m_pWorld = nullptr;
  std::unique_ptr<CMap> m_pShelterMap;
  CMapGrid* m_pGrid = nullptr;
  SOnShelterData m_Shelter{};
};

DWORD AIFuzzRead(std::vector<BYTE>& bytes) {
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
  return ReadAIPlayers(stream, &ReadAIScriptOrders, nullptr);
}

// Reads the entry into the holders, writes it again and reads that back,
// in whatever world and type table stand; true when the entry was taken.
bool AIFuzzReadTwice(const std::uint8_t* data, std::size_t size) {
  std::vector<BYTE> input(data, data + size);
  const DWORD result = AIFuzzRead(input);
  bool accepted = false;
  if (result == XXX_OK) {
    std::vector<BYTE> again = AIFuzzWritten();
    // A slot map comes back through the load's remap table (none here):
    // the second reading must take what the first wrote.
    if (AIFuzzRead(again) != XXX_OK) std::abort();
    for (const SPlayerRecord& record : g_aPlayerRecords)
      if (record.pAIHolder != nullptr && record.pAIHolder->HasScript() &&
          record.pAIHolder->GetNextOrder() > record.pAIHolder->GetScript()->GetCount())
        std::abort();
    accepted = true;
  } else if (result != XXX_E_STREAMREAD && result != XXX_E_BADFORMAT) {
    std::abort();
  }
  DeleteAIPlayers();
  return accepted;
}

// The small world with its table of three types and the fixed script.
bool AIFuzzRunSmall(const std::uint8_t* data, std::size_t size) {
  CAIFuzzPowerWorld world;
  AISetScriptFileReader(&AIFuzzReadFile);
  AIFuzzSetTypes();
  AIFuzzSetWords();
  const bool accepted = AIFuzzReadTwice(data, size);
  AISetReferenceWords(nullptr);
  AISetScriptFileReader(nullptr);
  SetGlobalEntityTypes(nullptr, 0);
  return accepted;
}

// The same small world over the build's game data: the sample's entity
// types and its data files (the scripts the entry names), in which an entry
// of a game played on the sample's data resolves its type references.
bool AIFuzzRunOverGameData(const std::uint8_t* data, std::size_t size) {
  return FuzzPlayWithGameData([&](CFuzzScratchFolder&) {
    // The game's table, made once as a game's start makes it.
    static const bool started = StartGameEntityTypes(g_GameData) == 0;
    static SEntityType* const types = g_pEntityTypes;
    static const WORD count = g_wEntityTypeCount;
    if (!started || types == nullptr) return false;
    bool accepted = false;
    {
      CAIFuzzPowerWorld world;
      SetGlobalEntityTypes(types, count);
      AISetScriptFileReader(nullptr);
      accepted = AIFuzzReadTwice(data, size);
    }
    SetGlobalEntityTypes(types, count);
    return accepted;
  });
}

// An entry the small world refuses is read again over the game data, where
// the entries of real games fit.
bool AIFuzzRun(const std::uint8_t* data, std::size_t size) {
  return AIFuzzRunSmall(data, size) || AIFuzzRunOverGameData(data, size);
}

// In a child: the sample skirmish with its computer player in slot 1,
// its entry written into the first file at frame 200; then a computer
// player added in slot 0, the entry at frame 250 into the second; then in
// slots 2 and 3, the entry at frame 300 into the third.
int AIFuzzWriteSkirmishEntries(const std::vector<std::string>& paths) {
  if (XxxStartUpGameData(VornaBuildPath("/data/").c_str(), XXX_LANG_ENGLISH_US) != 0) return 1;
  SSimulationOptions options;
  options.strScenario = "Skirmish.scn";
  options.strScriptPath = VornaSourcePath("/data/scenarios/Skirmish.script");
  options.iLastFrame = 300;
  std::FILE* sink = std::fopen("/dev/null", "wb");
  if (sink == nullptr) return 1;
  int written = 0;
  // The power part's lists name entities by id, and the reader's small
  // world holds none of the skirmish's: the skirmish's players track no
  // units here, so that the reader takes their entries whole (a tracked
  // unit's entry is the small world's seed).
  static const SAISetUpLinks kNoTracking{};
  AISetSetUpLinks(&kNoTracking);
  // Nor do they number the skirmish map's lands, whose land maps the
  // small world has no map for.
  AISetLandAnalysis(false);
  {
    CSimulation run(options, sink, sink);
    const struct {
      LONG frame;
      std::vector<int> added;
    } steps[] = {{200, {}}, {250, {0}}, {300, {2, 3}}};
    if (run.Start()) {
      for (const auto& step : steps) {
        for (int slot : step.added)
          if (g_aPlayerRecords[slot].pAIHolder == nullptr)
            g_aPlayerRecords[slot].pAIHolder = new CAIPlayerHolder(slot, g_pGameServer->m_pServerSide);
        while (run.GetFrame() < step.frame && run.Step()) {
        }
        const std::vector<BYTE> entry = AIFuzzWritten();
        std::FILE* file = std::fopen(paths[static_cast<std::size_t>(written)].c_str(), "wb");
        if (file == nullptr) break;
        const bool ok = std::fwrite(entry.data(), 1, entry.size(), file) == entry.size();
        std::fclose(file);
        if (!ok) break;
        ++written;
      }
    }
  }
  std::fclose(sink);
  return written == 3 ? 0 : 1;
}

// In a child: the sample skirmish played by its computer players, both
// slots (rush false) or the rush mode's player 1 against a human side that
// does nothing (rush true), with the race tactics on as the game's tests
// play them; its entry written at each frame into its file. As above, the
// players track no units and number no lands, so that the small world of
// the reader takes their entries: the armies and their members, the bases,
// the workers, the strategy and the tactics are the game's own.
int AIFuzzWritePlayedEntries(bool rush, const std::vector<LONG>& frames, const std::vector<std::string>& paths) {
  if (XxxStartUpGameData(VornaBuildPath("/data/").c_str(), XXX_LANG_ENGLISH_US) != 0) return 1;
  SSimulationOptions options;
  options.strScenario = "Skirmish.scn";
  options.iLastFrame = frames.back();
  if (rush)
    options.bRushMode = true;
  else
    options.dwComputerSlots = 1u << 0;
  std::FILE* sink = std::fopen("/dev/null", "wb");
  if (sink == nullptr) return 1;
  static const SAISetUpLinks kNoTracking{};
  AISetSetUpLinks(&kNoTracking);
  AISetLandAnalysis(false);
  AISetRaceTacticsEnabled(true);
  std::size_t written = 0;
  {
    CSimulation run(options, sink, sink);
    if (run.Start()) {
      for (std::size_t i = 0; i < frames.size(); ++i) {
        while (run.GetFrame() < frames[i] && run.Step()) {
        }
        if (run.GetFrame() != frames[i]) break;
        const std::vector<BYTE> entry = AIFuzzWritten();
        std::FILE* file = std::fopen(paths[i].c_str(), "wb");
        if (file == nullptr) break;
        const bool ok = std::fwrite(entry.data(), 1, entry.size(), file) == entry.size();
        std::fclose(file);
        if (!ok) break;
        ++written;
      }
    }
  }
  std::fclose(sink);
  return written == frames.size() ? 0 : 1;
}

// The entries a child writes into `count` files of a scratch folder; none
// when the child fails.
template <typename Write>
std::vector<FuzzBytes> AIFuzzEntriesOfChild(const char* name, std::size_t count, const Write& write) {
  CFuzzScratchFolder folder;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < count; ++i)
    paths.push_back(folder.Path((std::string(name) + "-" + std::to_string(i) + ".bin").c_str()));
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) _exit(write(paths));
  int raw = 0;
  if (child <= 0 || waitpid(child, &raw, 0) != child || !WIFEXITED(raw) || WEXITSTATUS(raw) != 0) {
    std::fprintf(stderr, "ai_entry: the entries of %s could not be made\n", name);
    return {};
  }
  std::vector<FuzzBytes> entries;
  for (const std::string& path : paths) entries.push_back(FuzzReadFile(path));
  return entries;
}

// The skirmish's entries with one, two and four computer players; the
// computer players' duel at frames 1,000 (the first barracks going up) and
// 4,500 (the strategic army on its way); the rush mode at 1,500 (the rush
// army attacking) and 2,401 (between two thinks, members dead).
std::vector<FuzzBytes> AIFuzzSkirmishEntries() {
  std::vector<FuzzBytes> entries =
      AIFuzzEntriesOfChild("skirmish-ai", 3, [](const std::vector<std::string>& paths) {
        return AIFuzzWriteSkirmishEntries(paths);
      });
  const struct {
    const char* name;
    bool rush;
    std::vector<LONG> frames;
  } played[] = {{"duel-ai", false, {1000, 4500}}, {"rush-ai", true, {1500, 2401}}};
  for (const auto& game : played)
    for (FuzzBytes& entry :
         AIFuzzEntriesOfChild(game.name, game.frames.size(), [&](const std::vector<std::string>& paths) {
           return AIFuzzWritePlayedEntries(game.rush, game.frames, paths);
         }))
      entries.push_back(std::move(entry));
  return entries;
}

}  // namespace

VORNA_FUZZ_TARGET(ai_entry) {
  FuzzRunReader([&] { return AIFuzzRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(ai_entry) {
  FuzzSeeds seeds;
  // The neutral slots without scripts, and a computer player in slot 1
  // with its script part way through and its entities' slots.
  ResetPlayerRecords();
  AISetScriptFileReader(&AIFuzzReadFile);
  g_aPlayerRecords[12].pAIHolder = new CAIPlayerHolder(12, nullptr);
  g_aPlayerRecords[13].pAIHolder = new CAIPlayerHolder(13, nullptr);
  seeds.push_back(AIFuzzWritten());
  g_aPlayerRecords[1].pAIHolder = new CAIPlayerHolder(1, nullptr);
  (void)g_aPlayerRecords[1].pAIHolder->LoadScript("Scenarios\\Skirmish.ai", &ReadAIScriptOrders, nullptr);
  seeds.push_back(AIFuzzWritten());
  // What the triggers give a campaign player: a general with a ratio, a
  // research time, a patrol with its lists, a base (its place holds no
  // building: the base and the passive rebuild, no tactic) and a rebuilt
  // type.
  AIFuzzSetTypes();
  CAIPlayerHolder* holder = g_aPlayerRecords[1].pAIHolder;
  const LONG times[6] = {10, 20, 30, 40, 50, 60};
  holder->AssignHC1General(2, times);
  // The Daravezaz general too: the record holds both generals' kinds, the
  // building-upgrade's and the Horde build module's (under the build
  // tactic's id).
  holder->AssignDaravezazCampaign(3, times);
  holder->SetAttackParameters(150000, 60000, 1.5f, 0.25f);
  holder->SetMilitaryUnitRatio(GetPlayerEntityType(2, 1), 0.75f);
  holder->SetMinResearchTime(GetPlayerEntityType(3, 1), 90000);
  SAILocationEntry place;
  place.mpPos.sp = {40, 41, 0};
  place.iRadius = 6;
  SAIArmyComposition army;
  army.entries.push_back({2, 4, 0.5f});
  std::vector<SAILocationEntry> routes[3];
  routes[0] = {place, place};
  DWORD patrol = 0;
  DWORD base = 0;
  holder->MaintainPatrolArmy(place, army, routes, kAITaskTransport, &patrol);
  holder->MaintainBase(place, 1, 0, 999, 7, &base);
  holder->BuildEntity(GetPlayerEntityType(2, 1), place.mpPos);
  seeds.push_back(AIFuzzWritten());
  // A version-1 entry whose holder tail holds what the triggers gave, a
  // task of every kind among it.
  seeds.push_back(AIFuzzOldEntry());
  // The tactics of the other trigger tasks, in a player of its own: a
  // campaign general, a defending, an attacking and a protecting army and
  // a head-room base.
  {
    auto* campaign = new CAIPlayerHolder(4, nullptr);
    g_aPlayerRecords[4].pAIHolder = campaign;
    campaign->AssignCampaignGeneral(1);
    campaign->SetAttackParameters(120000, 30000, 2.0f, 0.5f);
    std::vector<SAILocationEntry> areas = {place};
    SAIArmyComposition guards;
    guards.entries.push_back({2, 2, 1.0f});
    campaign->MaintainDefendArmy(place, guards, areas, nullptr);
    campaign->MaintainAttackArmy(place, guards, areas, routes, 60, 1.5f, kAITaskDimensionGate, nullptr);
    campaign->MaintainProtectArmy(place, guards, place, 6.0f, nullptr);
    campaign->MaintainHeadRoomBase(place, 4, nullptr);
    seeds.push_back(AIFuzzWritten());
    delete campaign;
    g_aPlayerRecords[4].pAIHolder = nullptr;
  }
  // A computer player with a tactic in its think list, a timer that ran
  // and notifications waiting.
  CAIPlayer* player = holder->GetPlayer();
  auto* tactic = AINew<CAITactics>(player);
  tactic->Init(player);
  tactic->Activate();
  player->m_bThinking = 1;
  player->m_dwClock = 990;
  tactic->RunThink();
  player->m_bThinking = 0;
  for (LONG code : {1, 5, 11}) {
    CSvMsg_1Entity1Param message(1);
    message.m_eidEntity.wId = static_cast<WORD>(20 + code);
    message.m_eidEntity.uqId = 3;
    message.m_lValue = code;
    message.m_dwData = 7;
    holder->Notify(&message);
  }
  seeds.push_back(AIFuzzWritten());
  // A building plan waiting for its builders and a production plan
  // searching for its producer, both in the think list.
  player->NewBuildPlan(1, 0, place.mpPos, GetPlayerEntityType(2, 1), nullptr, 240000, 120000, 1, 1, 3, tactic);
  player->NewProducePlan(GetPlayerEntityType(2, 1), tactic, 4, nullptr);
  seeds.push_back(AIFuzzWritten());
  // A strategy in the player's centre with its sequence, lists, mix, siege
  // part and texts, and a schedule tactic with a chain of its own.
  if (CAIStrategyCenter* center = AIGetStrategyCenter(player)) {
    CAIStrategy* strategy = center->BeginStrategy("FuzzStrategy", nullptr);
    center->SetDisplayName("Fuzz");
    center->AddResearch(GetPlayerEntityType(3, 1), 5000);
    center->AddWave(0, 3, 0);
    center->AddWave(1, 1, 2);
    strategy->AddBuildSchedule(AINew<CAISchedule_Research>(player, player, 1000u, GetPlayerEntityType(2, 1)));
    strategy->SetUnitMixParameter(22);
    strategy->SetUnitMixEntry(GetPlayerEntityType(2, 1), 50.0f, 0, 0.0f);
    strategy->SetSiege(1, 0);
    strategy->m_pSiege->m_pComposition->m_Queue.SetEntry(GetPlayerEntityType(2, 1), 0.0f, 2, 0.0f, 2, 2);
    strategy->m_pSiege->m_pComposition->m_Queue.planned.push_back({1, 0, 1});
    strategy->m_pfnHook = &AIDaravezazEarlyHook;
    auto* schedules = AINew<CAITactics_Schedule>(player, player, true);
    schedules->AddSchedule(AINew<CAISchedule_Research>(player, player, 2000u, GetPlayerEntityType(3, 1)));
    seeds.push_back(AIFuzzWritten());
  }
  // A campaign production with a queue of two items and a producer, the
  // four build schedules in a schedule tactic's chain, and a headroom
  // tactic.
  {
    auto* produce = AINew<CAITactics_Campaign_Produce1>(player, player, nullptr, nullptr);
    produce->AddProduction(GetPlayerEntityType(2, 1), 3.0f);
    produce->GetQueue()->SetItem(GetPlayerEntityType(3, 1), 1.0f, 2, 30.0f, 1, 4);
    produce->GetQueue()->AddProducer(tactic);
    auto* build = AINew<CAITactics_Schedule>(player, player, true);
    build->AddSchedule(AINew<CAISchedule_BuildingUpgrade>(player, player, 100u, GetPlayerEntityType(2, 1),
                                                          GetPlayerEntityType(3, 1), nullptr, nullptr));
    build->AddSchedule(AINew<CAISchedule_UpgradeLine>(player, player, 200u, 3u, GetPlayerEntityType(2, 1), BYTE{1}));
    build->AddSchedule(AINew<CAISchedule_HumanHousing1>(player, player, 300u));
    build->AddSchedule(AINew<CAISchedule_Build>(player, player, 400u, 2u, BYTE{2}, GetPlayerEntityType(3, 1)));
    (void)AINew<CAITactics_Daravezaz_HeadRoom>(player, player);
    // The race skirmish tactics, each with its sub-tactics and slots.
    (void)AINew<CAITactics_Human_Multi5>(player, player);
    (void)AINew<CAITactics_Horde_Multi1>(player, player);
    AINew<CAITactics_Daravezaz_Multi1>(player, player)->m_bFly = 1;
    seeds.push_back(AIFuzzWritten());
  }
  // Events of every kind waiting, every other one executed (the build with
  // its place flags and site), with clones in the inboxes of two records
  // bound to entities that stand in for the game's.
  static SEntity s_aReceivers[2];
  SAIEntity* receivers[2] = {};
  for (int i = 0; i < 2; ++i) {
    s_aReceivers[i].Id.kind = 1;
    s_aReceivers[i].Id.wId = static_cast<WORD>(30 + i);
    s_aReceivers[i].Id.uqId = 700 + i;
    SAIEntity& record = player->GetEntityRecords()[30 + i];
    record.pEntity = &s_aReceivers[i];
    record.eid = s_aReceivers[i].Id;
    record.pAIPlayer = player;
    receivers[i] = &record;
  }
  for (BYTE kind = eAIOrderHarvest; kind <= eAIOrderAttack; ++kind) {
    auto event = std::make_unique<CAIOrder>();
    event->ucKind = kind;
    event->eidSecond = s_aReceivers[1].Id;
    event->mpPos.sp = {12, 13, 0};
    event->Target.AssignEntityId(s_aReceivers[1].Id);
    event->wEntityType = 2;
    event->dwTypeUniqueId = 12;
    event->lBuildValue = 3;
    event->ucMode = kind;
    event->iWeaponIndex = 1;
    event->dwOrderFlags = 4;
    event->pOwner = nullptr;
    CAIOrder* raised = player->RaiseEvent(std::move(event), receivers[0], receivers[1]);
    if (raised == nullptr || kind % 2 != 0) continue;
    std::unique_ptr<CmdBase> command(MakeAIOrderCommand(*raised, nullptr, [](LONG) { return 0; }));
    if (auto* build = dynamic_cast<CmdBuild*>(command.get())) {
      build->m_ucPlaceFlags = 0x11;
      build->m_eidPlacedSite = s_aReceivers[0].Id;
    }
    if (command != nullptr) player->OnEventExecuted(*command);
  }
  seeds.push_back(AIFuzzWritten());
  // The military manager with a tactic army that has a target and a
  // supply army, a second army of the safe tight formation held at a
  // place, the thresholds and attack word set; the team part following a
  // leader and warriors flying.
  if (CAIP_Military* military = AIGetMilitary(player)) {
    CAIP_Army* rush = military->CreateTacticArmy("Rush");
    rush->SetTarget(place.mpPos);
    rush->CreateSupplyArmy();
    CAIP_Army* guard = military->CreateArmy("Guard");
    guard->SetFormation(kAIFormationSafeTight);
    guard->m_Spacing.mpCentre = place.mpPos;
    guard->m_Spacing.fRadius = 4.0f;
    guard->SetHeldBack(true);
    military->m_fAttackPower = 650.0f;
    military->m_bAttackMode = 0;
    military->m_dwAttackWord = 2;
  }
  if (CAIP_Team* team = AIGetTeam(player)) {
    team->m_nLeader = 1;
    team->m_nRole = 3;
    team->m_bWarriorsFly = 1;
    team->m_SignalPos = place.mpPos;
  }
  seeds.push_back(AIFuzzWritten());
  // A dimension gate tactic with its area, spot and rally place, a worm
  // sent and its search timer fired, leading the manager's tactic army.
  {
    auto* gate = AINew<CAITactics_DimensionGate>(player, player);
    gate->SetGateArea(place.mpPos);
    gate->m_GateTarget = place.mpPos;
    gate->m_GateTarget.sp.x = 42;
    gate->m_RallyPos = place.mpPos;
    gate->m_dwLastOrderTime = 1234;
    gate->m_SearchTimer.m_dwLast = 800;
    gate->m_bForcesMade = 1;
    gate->m_bGo = 1;
    if (CAIP_Military* military = AIGetMilitary(player))
      if (CAIP_Army* rush = military->FindArmy("Rush")) gate->m_hWorm = rush->GetHandle();
    seeds.push_back(AIFuzzWritten());
  }
  // A battle simulation of the service's player in its fight: two teams,
  // one unit placed, the start measured (taken out again after the seed).
  if (CAIPlayer* service = g_aPlayerRecords[12].pAIHolder->GetPlayer()) {
    auto* battle = AINew<CAITactics_SimulateBattle>(service, service);
    SAIBattleRequest forces;
    forces.lCode = kAIBattleCodeSimulate;
    forces.aTeam1 = {{4, 1004}, {5, 1005}};
    forces.aTeam2 = {{4, 1004}};
    battle->Setup(forces, nullptr, nullptr);
    battle->m_lState = CAITactics_SimulateBattle::eFight;
    battle->m_dwStartTime = 500;
    battle->m_afResult[4] = 1.0f;
    battle->m_pTeam1->m_Initial = {2, 100.0f, 3.0f};
    battle->m_pTeam1->m_Units[0].bPlaced = 1;
    battle->m_pTeam1->m_Units[0].eid.wId = 7;
    battle->m_pTeam1->m_Units[0].eid.uqId = 77;
    seeds.push_back(AIFuzzWritten());
    battle->Delete();
  }
  // The army tactics in the think list: a kamikaze attack on an army of
  // its own, a heal army and the composition control serving a
  // composition.
  if (CAIP_Military* military = AIGetMilitary(player)) {
    AINew<CAITactics_Army_KamikazeAttack>(player, player, military->CreateTacticArmy("Kamikaze"), 1u);
    AINew<CAITactics_Army_Heal>(player, player, military->CreateTacticArmy("Heal"))->Activate();
    // A heal-temple army whose temple fell: the found byte after the zeros.
    AINew<CAITactics_Army_HealTemple>(player, player)->m_bFound = 1;
    auto* composition = AINew<CAIArmyComposition>(player, player, 3.0f, 0.0f, nullptr, BYTE{1}, DWORD{0});
    composition->m_Queue.SetEntry(GetPlayerEntityType(2, 1), 0.0f, 0, 0.0f, 2, 2);
    composition->Register();
    seeds.push_back(AIFuzzWritten());
    // Nothing owns it: it goes once its seed is written.
    composition->Delete();
  }
  // The campaign armies in the think list: a patrol guarding a waypoint
  // that waits for the designated units, a defending and a protecting
  // army, and an attack army gathering its first wave.
  {
    CAILocation home;
    home.SetCentre(place.mpPos);
    CAIChain route;
    route.AddTail(AINew<CAITactics_Campaign_ArmyPatrol::CLocation>(player, home, 666.0f, BYTE{1}));
    CAITactics_Campaign_ArmyPatrol::SOrder patrolOrder;
    patrolOrder.pLocation = &home;
    patrolOrder.apLists[0] = &route;
    auto* patrol = AINew<CAITactics_Campaign_ArmyPatrol>(player, player, patrolOrder);
    patrol->m_dwState = CAITactics_Campaign_ArmyPatrol::kStateGuarding;
    CAIChain areas;
    areas.AddTail(AINew<CAILocation>(player, home));
    CAITactics_Campaign_ArmyDefend::SOrder defendOrder;
    defendOrder.pLocation = &home;
    defendOrder.pAreas = &areas;
    (void)AINew<CAITactics_Campaign_ArmyDefend>(player, player, defendOrder);
    CAITactics_Campaign_ArmyProtectGroup::SOrder protectOrder;
    protectOrder.pLocation = &home;
    protectOrder.fRadius = 3.0f;
    (void)AINew<CAITactics_Campaign_ArmyProtectGroup>(player, player, protectOrder);
    CAITactics_Campaign_AttackArmy::SOrder attackOrder;
    attackOrder.pLocation = &home;
    attackOrder.apLists[0] = &route;
    attackOrder.dwDelaySeconds = 60;
    attackOrder.pComposition = AINew<CAIArmyComposition>(player, player, 1.0f, 100.0f, nullptr, BYTE{0}, DWORD{0});
    attackOrder.fResourceIncrement = 20.0f;
    auto* attack = AINew<CAITactics_Campaign_AttackArmy>(player, player, attackOrder);
    player->m_bThinking = 1;
    attack->StartWave();
    player->m_bThinking = 0;
    seeds.push_back(AIFuzzWritten());
    areas.DeleteAll();
    route.DeleteAll();
  }
  // The fighting tactics: a base's defence in a withdraw defence with its
  // gathering point, the base's worker shelter, the rush tactic, a
  // campaign attack army gathering under a defence of its own, and the
  // plain military base and its test variant (saved with their kind byte).
  if (CAIP_BaseList* bases = AIGetBaseList(player))
    if (CAIP_Military* military = AIGetMilitary(player)) {
      CAIP_Base* base = bases->CreateBase("Fuzz", place.mpPos, kAIBaseKeepEmpty);
      auto* defence = AINew<CAITactics_Army_BaseDefend1>(player, player, military->CreateArmy("Defend"), base);
      defence->m_bDefending = 1;
      defence->m_bWithdraw = 1;
      defence->m_bOut = 1;
      defence->m_bEnemyPresent = 1;
      defence->m_fPower = 0.5f;
      defence->m_fEnemyDistance = 8.0f;
      defence->m_mpGathering = place.mpPos;
      defence->m_mpArmyTarget = place.mpPos;
      AINew<CAITactics_HumanWorkerProtect>(player, player, base)->m_dwLastAction = 3000;
      AINew<CAITactics_Army_Rush>(player, player);
      auto* production = AINew<CAITactics_Campaign_Produce1>(player, player, nullptr, nullptr);
      auto* campaign = AINew<CAITactics_Campaign_Military1>(player, player, production, 60000u, 300.0f);
      campaign->SetAttackParameters(5000u, 60000u, 300.0f, 50.0f);
      CAIP_Army* attack = military->CreateArmy(" Fuzz  2.AttackArmy");
      campaign->m_hAttackArmy = attack->GetHandle();
      campaign->m_hGathering = AINew<CAITactics_Army_BaseDefend1>(player, player, attack, base)->GetHandle();
      AINew<CAITactics_MilitaryTest1>(player, player)->m_hAttackArmy = attack->GetHandle();
      AINew<CAITactics_Military>(player, player, 1000u)->Activate();
      seeds.push_back(AIFuzzWritten());
    }
  // The two records bound, the first sent into a shelter, in the idle
  // pool and holding a build assignment of the tactic.
  for (SAIEntity* record : receivers) {
    record->hSelf = {record, record->eid.uqId};
    player->LinkBoundRecord(record);
  }
  receivers[0]->dwShelterTime = 4000;
  SAIEntityRef::Create(player, receivers[0], kAIRefIdleWorker);
  SAIBuildSite site{};
  site.mpPos.sp = {14, 15, 0};
  site.awPlacement[0] = 3;
  SAIBuildAssignment* assignment =
      SAIEntityRef::CreateBuildAssignment(player, receivers[0], site, tactic, 2, 0x00050006u, 9);
  seeds.push_back(AIFuzzWritten());
  // The resource manager with its step timer fired, harvest statistics
  // counted and paused.
  if (CAIP_ResMgr* manager = AIEnsureResMgr(player)) {
    player->m_bThinking = 1;
    player->m_dwClock = 2000;
    manager->Step();
    player->m_bThinking = 0;
    SAIHarvestStats stats;
    stats.aEntries[0][0] = {2, 1.5f};
    stats.aEntries[0][2] = {2, 1.5f};
    manager->GetHarvesterList()->SetHarvestStats(stats);
    manager->SetWorkerPlan(nullptr, 1);
    manager->SetPaused(true);
    seeds.push_back(AIFuzzWritten());
  }
  // Two resource requests in the manager's chain, the worker manager with
  // both limits set, the schedule runner with the supply and capacity
  // schedules, and a destination tactic carrying workers by air.
  {
    const float amounts[4] = {150.0f, 50.0f, 0.0f, 5.0f};
    (void)AINew<CResourceRequest>(player, player, amounts, 3.0f);
    (void)AINew<CResourceRequest>(player, player, amounts, 1.0f);
    auto* workersTactic = AINew<CAITactics_Resource1>(player, player);
    workersTactic->m_fWoodShareLimit = 30.0f;
    workersTactic->m_fGemGoldLimit = 150.0f;
    auto* runner = AINew<CAITactics_Schedule>(player, player, true);
    runner->AddSchedule(AINew<CAISchedule_HordeSupply1>(player, player, 4000));
    runner->AddSchedule(AINew<CAISchedule_MaintainCapacity>(player, player, 2000, GetPlayerEntityType(2, 1)));
    seeds.push_back(AIFuzzWritten());
    auto* destination = AINew<CAITactics_ArmyDestination>(player, player);
    MapPos far;
    far.sp = {30, 30, 0};
    destination->SetDestination(far, 12.0f, true);
    auto* walking = AINew<CAITactics_ArmyDestination>(player, player);
    walking->SetDestination(far, 8.0f, false);
    seeds.push_back(AIFuzzWritten());
  }
  // The worker part under a build penalty, its last place not found and
  // its timer waiting longer for it; the production part's step taken.
  if (CAIP_Workers* workers = AIEnsureWorkers(player)) {
    player->m_dwClock = 2500;
    workers->SetBuildPenalty(15);
    SAIBuildingRequest request;
    request.pType = GetPlayerEntityType(2, 1);
    player->m_bThinking = 1;
    (void)workers->PlanBuilding(request);
    if (CAIP_Production* production = AIEnsureProduction(player)) production->Step();
    player->m_bThinking = 0;
    seeds.push_back(AIFuzzWritten());
  }
  // The skirmish military with its field army: advancing along a path,
  // retreating, and in the attack mode's phase 2.
  if (CAIP_Military* fieldMilitary = AIEnsureMilitary(player)) {
    auto* skirmish = AINew<CAITactics_Military_Skirmish2>(player, player);
    CAIP_Army* fieldArmy = skirmish->CreateStrategicArmy();
    if (CAITactics_Army_Strategic1* field = AIGetStrategicTactic(player); field != nullptr && fieldArmy != nullptr) {
      MapPos node;
      node.sp = {12, 14, 0};
      field->m_Path.AppendPos(node);
      node.sp = {13, 14, 0};
      field->m_Path.AppendPos(node);
      field->m_Path.AppendTransport(EntityId(), EntityId());
      field->m_iHoldNode = 1;
      field->m_eStrategicState = CAITactics_Army_Strategic1::kStateAdvance;
      field->m_eMode = CAITactics_Army_Strategic1::kModeStrategicMove;
      field->m_eTargetKind = CAITactics_Army_Strategic1::kTargetClosest;
      seeds.push_back(AIFuzzWritten());
      field->m_eStrategicState = CAITactics_Army_Strategic1::kStateRetreat;
      field->m_bForce = 1;
      seeds.push_back(AIFuzzWritten());
      field->m_eMode = CAITactics_Army_Strategic1::kModeAttack;
      field->m_iArcadePhase = 2;
      fieldMilitary->m_bAttackMode = 1;
      seeds.push_back(AIFuzzWritten());
      field->Delete();
    }
    skirmish->Delete();
  }
  // The slot-12 player's map part with land cells waiting and a spot
  // table filled, and slot 1's views of the tables.
  if (CAIP_Map* spots = AIGetMapPart(g_aPlayerRecords[12].pAIHolder->GetPlayer())) {
    MapPos cell;
    cell.sp = {6, 7, 0};
    spots->QueueLandCell(cell);
    spots->QueueLandCell(cell);
    g_AISpotTables.Begin(0, 1, 98);
    SAISpot spot;
    spot.mpPos.sp = {10, 12, 0};
    spot.dwFirst = 3;
    (void)g_AISpotTables.Append(0, spot);
    (void)g_AISpotTables.Append(0, spot);
    g_AISpotTables.Begin(2, 2, 63);
    (void)g_AISpotTables.Append(2, spot);
    if (CAIP_Map* views = AIGetMapPart(player)) views->InitExpansionSpots(std::vector<SAIExpansionField>{});
    g_AISpotTables.Begin(0, 1, 98);
    (void)g_AISpotTables.Append(0, spot);
    seeds.push_back(AIFuzzWritten());
    g_AISpotTables.Reset();
  }
  // The campaign drop attack in each of its phases, over two places with
  // the second one its target from the choice on, and the Daravezaz
  // eye-tower and summoner schedules in a schedule runner.
  {
    MapPos escape;
    escape.sp = {4, 5, 0};
    for (DWORD phase = 0; phase < CAITactics_Campaign_ArmyDropAttack::kPhaseCount; ++phase) {
      auto* drop = AINew<CAITactics_Campaign_ArmyDropAttack>(player, player);
      CAIP_Military* military = AIGetMilitary(player);
      drop->SetArmy(military != nullptr ? military->CreateTacticArmy("Dropped") : nullptr, escape);
      CAIChain places;
      for (SHORT x : {SHORT{9}, SHORT{14}}) {
        CAILocation place;
        MapPos centre;
        centre.sp = {x, 9, 0};
        place.SetCentre(centre);
        place.SetRadius(3.0f);
        places.AddTail(AINew<CAILocation>(player, place));
      }
      if (phase != 0) drop->SetLocations(places);
      drop->m_ePhase = phase;
      if (phase >= 2) drop->m_pTargetLocation = static_cast<CAILocation*>(drop->Locations().tail);
      seeds.push_back(AIFuzzWritten());
      places.DeleteAll();
      drop->Delete();
    }
    auto* runner = AINew<CAITactics_Schedule>(player, player, true);
    runner->AddSchedule(AINew<CAISchedule_DaravEzazEyeTower>(player, player, 3000));
    runner->AddSchedule(AINew<CAISchedule_DaravezazSummoner>(player, player, 5000));
    seeds.push_back(AIFuzzWritten());
    runner->Delete();
  }
  // The race-1 specials: a cooperative spell gathering, casting and
  // completed; a plane-shift intruder in each state, one holding its
  // counting token; a drop control before and after its first think.
  {
    for (BYTE step = 0; step < 3; ++step) {
      auto* cooperative = AINew<CAITactics_CooperativeSpell>(player, player, DWORD{step});
      cooperative->m_bCasting = step >= 1 ? 1 : 0;
      cooperative->m_bCompleted = step == 2 ? 1 : 0;
      if (step == 1)
        cooperative->m_NewUnitLink.Subscribe(kAIListenerCallbacks, cooperative,
                                             [](CAIEventLink*, void*, DWORD) {});
      seeds.push_back(AIFuzzWritten());
      cooperative->Delete();
    }
    for (DWORD state = 0; state < CAITactics_PlaneShift::kStateCount; ++state) {
      auto* shift = AINew<CAITactics_PlaneShift>(player, player, 60000u + state, state == 1);
      shift->m_dwState = state;
      shift->m_dwLastCast = 500 * state;
      shift->m_RaidPos.sp = {12, 13, 0};
      shift->m_fArrivalHitPoints = 40.0f;
      seeds.push_back(AIFuzzWritten());
      shift->Delete();
    }
    for (BYTE initialised = 0; initialised < 2; ++initialised) {
      auto* control = AINew<CAITactics_DropControl>(player, player);
      control->m_bInitialised = initialised;
      seeds.push_back(AIFuzzWritten());
      control->Delete();
    }
  }
  AIFreeReference(assignment);
  for (SAIEntity* record : receivers) record->ReleaseRecord();
  DeleteAIPlayers();
  AISetScriptFileReader(nullptr);
  SetGlobalEntityTypes(nullptr, 0);
  ResetPlayerRecords();
  for (FuzzBytes& entry : AIFuzzSkirmishEntries()) seeds.push_back(std::move(entry));
  // A running player's power part tracking and watching the small world's
  // unit, its power registered on the map's world.
  {
    CAIFuzzPowerWorld world;
    AISetScriptFileReader(&AIFuzzReadFile);
    auto* tracker = new CAIPlayerHolder(1, nullptr);
    g_aPlayerRecords[1].pAIHolder = tracker;
    tracker->SetSelfDriven();
    CAIPlayer* owner = tracker->GetPlayer();
    SEntitySlotIterator all(nullptr);
    while (SEntity* entity = all.Next()) {
      SAIEntity* record = owner->GetEntityRecord(entity);
      if (record == nullptr) continue;
      record->Bind(owner, entity);
      record->SetUpElements();
    }
    CAIP_Power* power = AIGetPowerPart(owner);
    CAIE_WorldUnit* unit = world.Unit() != nullptr ? AIWorldUnitOf(owner->GetEntityRecord(world.Unit())) : nullptr;
    if (power != nullptr && unit != nullptr) {
      power->TrackPower(unit);
      power->Watch(unit);
      unit->Update();
      std::vector<BYTE> entry = AIFuzzWritten();
      // Read back, the player tracks and watches the unit again, its
      // power registered.
      DeleteAIPlayers();
      const DWORD read = AIFuzzRead(entry);
      const CAIPlayerHolder* again = g_aPlayerRecords[1].pAIHolder;
      const CAIP_Power* loaded = again != nullptr ? AIGetPowerPart(again->GetPlayer()) : nullptr;
      const CAIE_WorldUnit* back =
          again != nullptr ? AIWorldUnitOf(again->GetPlayer()->GetEntityRecord(world.Unit())) : nullptr;
      if (read != XXX_OK || loaded == nullptr || loaded->GetTrackedUnits().count != 1 ||
          loaded->GetWatchList().count != 1 || back == nullptr || !back->IsRegistered())
        std::fprintf(stderr, "ai_entry: the tracked unit's entry does not read back\n");
      seeds.push_back(std::move(entry));
    } else {
      std::fprintf(stderr, "ai_entry: the unit has no world-unit element\n");
    }
    DeleteAIPlayers();
    AISetScriptFileReader(nullptr);
  }
  // The slot-12 player of the small world with its map part's path state
  // set, two lands (the second merged into the first), the sheltered
  // map's land map labelled with them and a cell waiting.
  {
    CAIFuzzPowerWorld world;
    AISetScriptFileReader(&AIFuzzReadFile);
    auto* neutral = new CAIPlayerHolder(CAIP_Map::kSpotSlot, nullptr);
    g_aPlayerRecords[CAIP_Map::kSpotSlot].pAIHolder = neutral;
    CAIPlayer* labeller = neutral->GetPlayer();
    SEntitySlotIterator all(nullptr);
    while (SEntity* entity = all.Next()) {
      SAIEntity* record = labeller->GetEntityRecord(entity);
      if (record == nullptr) continue;
      record->Bind(labeller, entity);
      record->SetUpElements();
    }
    CAIP_Map* map = AIGetMapPart(labeller);
    LONG width = 0;
    LONG depth = 0;
    const MapPos corner = world.CellOfMap(0, 0);
    if (map != nullptr && map->LandMapOf(corner, &width, &depth) != nullptr) {
      // The part's state as its saved form lays it out: the path state, two
      // lands, no cell waiting, the land map (the left half land 1), the
      // views and, slot 12's, empty tables without the field object.
      std::vector<BYTE> bytes;
      auto u8 = [&bytes](BYTE v) { bytes.push_back(v); };
      auto u32 = [&bytes](DWORD v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
      };
      u8(1);
      u32(41);
      u32(2);
      const DWORD half = static_cast<DWORD>(width / 2 * depth);
      for (DWORD number : {1u, 0u}) {
        u32(number);
        u32(number == 1 ? half : 0);
        u32(9999);
        u32(9999);
        for (int i = 0; i < 6; ++i) u32(0);
      }
      u32(0);
      u32(1);
      const EntityId id = corner.eidMap;
      u8(id.kind);
      u8(0);
      u8(static_cast<BYTE>(id.wId));
      u8(static_cast<BYTE>(id.wId >> 8));
      u32(id.uqId);
      u32(static_cast<DWORD>(width));
      u32(static_cast<DWORD>(depth));
      for (LONG y = 0; y < depth; ++y)
        for (LONG x = 0; x < width; ++x) u32(x < width / 2 ? 1 : 0);
      for (int i = 0; i < 9; ++i) u32(0);
      u8(1);
      for (int i = 0; i < 9; ++i) u32(0);
      u8(0);
      CXxxMemStream stream;
      stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
      bool taken = true;
      try {
        CAIP_Map::SerializeTail(stream, labeller);
      } catch (...) {
        taken = false;
      }
      map->QueueLandCell(world.CellOfMap(12, 3));
      if (taken && map->GetLandCount() == 2 && map->GetLandMapWord(world.CellOfMap(1, 1)) == 1)
        seeds.push_back(AIFuzzWritten());
      else
        std::fprintf(stderr, "ai_entry: the small world's lands were not taken\n");
    } else {
      std::fprintf(stderr, "ai_entry: the small world's map has no land map\n");
    }
    DeleteAIPlayers();
    AISetScriptFileReader(nullptr);
  }
  // An army of the small world's units in formation, on its path, near a
  // threat, then in close combat with surround points and a close target.
  {
    CAIFuzzPowerWorld world;
    AISetScriptFileReader(&AIFuzzReadFile);
    auto* holder = new CAIPlayerHolder(1, nullptr);
    g_aPlayerRecords[1].pAIHolder = holder;
    holder->SetSelfDriven();
    CAIPlayer* owner = holder->GetPlayer();
    CAIP_Military* military = AIGetMilitary(owner);
    CAIP_Army* army = military != nullptr ? military->CreateArmy("Walkers") : nullptr;
    SEntitySlotIterator all(nullptr);
    while (SEntity* entity = all.Next()) {
      SAIEntity* record = owner->GetEntityRecord(entity);
      if (record == nullptr) continue;
      record->Bind(owner, entity);
      record->SetUpElements();
      if (army == nullptr || entity != world.Unit()) continue;
      // The small world's unit moves for the army's sake.
      if (AIMoverOf(record) == nullptr)
        record->apElements[eAIElementMover] = AICreateMoverElement(*owner, *record, entity);
      army->AddUnit(record);
    }
    if (army != nullptr && army->GetMemberCount() != 0) {
      army->SetFormation(kAIFormationSafeTight);
      army->m_Home.ucKind = kAIRefLead;
      MapPos at;
      army->GetMapPos(&at);
      army->SetTarget(at);
      army->FormationUpkeep();
      army->NewFormation()->SetTargetPos(at);
      army->m_Path = {at, at, at};
      army->m_bHasPath = 1;
      army->m_NearPoint = at;
      army->m_fThreatDist = 12.0f;
      army->m_ThreatPos = at;
      army->m_bThreatKnown = 1;
      army->m_dwOrderedChanges = army->m_dwMemberChanges;
      army->m_bOrdering = 1;
      seeds.push_back(AIFuzzWritten());
      army->m_bClose = 1;
      army->m_pEngagedFormation = army->m_Formations.front();
      army->m_SurroundPoints.assign(army->GetFormationCount(), SAISurroundPoint());
      for (std::size_t i = 0; i < army->m_SurroundPoints.size(); ++i) {
        army->m_SurroundPoints[i].mpPos = at;
        army->m_SurroundPoints[i].fRadius = 2.0f;
        army->m_SurroundPoints[i].pFormation = army->m_Formations[i];
      }
      army->m_bCloseTarget = 1;
      army->m_CloseTargetPos = at;
      army->m_fCloseTargetDist = 3.0f;
      army->m_fCloseRange = 2.0f;
      seeds.push_back(AIFuzzWritten());
    } else {
      std::fprintf(stderr, "ai_entry: the small world has no unit for an army\n");
    }
    DeleteAIPlayers();
    AISetScriptFileReader(nullptr);
  }
  // The base list with every kind of base: an own base holding the small
  // world's entities that have building elements, a base plan, an enemy
  // base and a neutral base.
  {
    CAIFuzzPowerWorld world;
    AISetScriptFileReader(&AIFuzzReadFile);
    auto* holder = new CAIPlayerHolder(1, nullptr);
    g_aPlayerRecords[1].pAIHolder = holder;
    holder->SetSelfDriven();
    CAIPlayer* owner = holder->GetPlayer();
    SEntitySlotIterator all(nullptr);
    MapPos site;
    while (SEntity* entity = all.Next()) {
      SAIEntity* record = owner->GetEntityRecord(entity);
      if (record == nullptr) continue;
      record->Bind(owner, entity);
      record->SetUpElements();
      if (site.eidMap.wId == 0) site = entity->mpPos;
    }
    if (CAIP_BaseList* bases = AIGetBaseList(owner)) {
      CAIP_Base* base = bases->CreateBase(" Fuzz 1.Base", site, kAIBaseKeepEmpty);
      for (SAIEntity* record = owner->GetFirstBoundRecord(); record != nullptr; record = record->pBoundNext)
        if (CAIE_Building* building = bases->FindBuilding(record)) base->AddMember(building->GetMember());
      (void)bases->CreatePlan(site, GetPlayerEntityType(2, 1));
      (void)bases->CreateEnemyBase(" Fuzz 1.EnemyBase", site);
      (void)bases->CreateNeutralBase(" Fuzz 1.PNeutralBase", site);
      std::vector<BYTE> entry = AIFuzzWritten();
      // Read back, the player holds a base of every kind again.
      DeleteAIPlayers();
      const DWORD read = AIFuzzRead(entry);
      const CAIPlayerHolder* again = g_aPlayerRecords[1].pAIHolder;
      const CAIP_BaseList* loaded = again != nullptr ? AIGetBaseList(again->GetPlayer()) : nullptr;
      if (read != XXX_OK || loaded == nullptr || loaded->GetBases().size() != 1 || loaded->GetPlans().size() != 1 ||
          loaded->GetEnemyBases().size() != 1 || loaded->GetNeutralBases().size() != 1)
        std::fprintf(stderr, "ai_entry: the bases' entry does not read back\n");
      seeds.push_back(std::move(entry));
    } else {
      std::fprintf(stderr, "ai_entry: the player has no base list\n");
    }
    DeleteAIPlayers();
    AISetScriptFileReader(nullptr);
  }
  // The expansion's tactics in flight: the skirmish expansion founding a
  // base with its request and worker army, an island expansion on its
  // trip, a base defence, a worker protection and a detector control.
  {
    CAIFuzzPowerWorld world;
    AISetScriptFileReader(&AIFuzzReadFile);
    auto* holder = new CAIPlayerHolder(1, nullptr);
    g_aPlayerRecords[1].pAIHolder = holder;
    holder->SetSelfDriven();
    CAIPlayer* owner = holder->GetPlayer();
    SEntitySlotIterator all(nullptr);
    MapPos site;
    while (SEntity* entity = all.Next())
      if (site.eidMap.wId == 0) site = entity->mpPos;
    CAIP_BaseList* bases = AIGetBaseList(owner);
    if (bases != nullptr && site.eidMap.wId != 0) {
      CAIP_Base* base = bases->CreateBase(" Fuzz 1.Base", site, kAIBaseKeepEmpty);
      auto* expand = AINew<CAITactics_SkirmishExpand1>(owner, owner);
      expand->m_mpSite = site;
      expand->m_lPlacementMode = 3;
      expand->m_dwState = CAITactics_SkirmishExpand1::kPreparing;
      (void)expand->CreateExpansionBase();
      expand->m_dwState = CAITactics_SkirmishExpand1::kConstructing;
      if (CAIP_Military* military = AIGetMilitary(owner))
        expand->m_hWorkerArmy = military->CreateArmy("ExpWorkerArmy")->GetHandle();
      auto* island = AINew<CAITactics_IslandExp2>(owner, owner);
      island->StartIslandExpansion(site, GetPlayerEntityType(2, 1));
      island->m_dwPhase = CAITactics_IslandExp2::kTransporting;
      (void)AINew<CAITactics_BaseDefense>(owner, owner, base, CAITactics_BaseDefense::kInterval);
      (void)AINew<CAITactics_DarkWorkerProtect>(owner, owner, base);
      (void)AINew<CAITactics_DetectorControl>(owner, owner);
      std::vector<BYTE> entry = AIFuzzWritten();
      DeleteAIPlayers();
      const DWORD read = AIFuzzRead(entry);
      const CAIPlayerHolder* again = g_aPlayerRecords[1].pAIHolder;
      const CAIPlayer* loaded = again != nullptr ? again->GetPlayer() : nullptr;
      if (read != XXX_OK || loaded == nullptr || loaded->FindThinkNode("CAITactics_SkirmishExpand1") == nullptr ||
          loaded->FindThinkNode("CAITactics_IslandExp2") == nullptr ||
          loaded->FindThinkNode("CAITactics_DetectorControl") == nullptr)
        std::fprintf(stderr, "ai_entry: the expansion's entry does not read back\n");
      seeds.push_back(std::move(entry));
    } else {
      std::fprintf(stderr, "ai_entry: the player has no base list\n");
    }
    DeleteAIPlayers();
    AISetScriptFileReader(nullptr);
  }
  // The neutral players' tactics: a monster group of the small world's
  // unit in slot 13 with a target kept, and the slot-12 critter guide
  // holding the unit with its state.
  {
    CAIFuzzPowerWorld world;
    AISetScriptFileReader(&AIFuzzReadFile);
    auto* creatures = new CAIPlayerHolder(12, nullptr);
    g_aPlayerRecords[12].pAIHolder = creatures;
    auto* monsters = new CAIPlayerHolder(13, nullptr);
    g_aPlayerRecords[13].pAIHolder = monsters;
    SEntity* unit = world.Unit();
    CAIPlayer* twelve = creatures->GetPlayer();
    CAIPlayer* thirteen = monsters->GetPlayer();
    SAIEntity* critter = unit != nullptr ? twelve->GetEntityRecord(unit) : nullptr;
    SAIEntity* monster = unit != nullptr ? thirteen->GetEntityRecord(unit) : nullptr;
    if (critter != nullptr && monster != nullptr) {
      critter->Bind(twelve, unit);
      monster->Bind(thirteen, unit);
      auto* group = AINew<CAITactics_NeutralMonsterGroup>(thirteen, thirteen, std::vector<CAIE*>{});
      auto* node = AINew<CAITactics_NeutralMonsterGroup::CNode>(thirteen);
      node->m_hUnit.SetFrom(monster);
      node->m_HomePos = unit->mpPos;
      node->m_nHomeValue = 90.0f;
      group->m_Nodes.AddTail(node);
      group->m_Target = unit->Id;
      group->m_dwTargetTime = 1500;
      group->m_fAttackRadius = 16.0f;
      auto* guide = AINew<CAITactics_GuideCritters>(twelve, twelve);
      guide->AddCritter(critter);
      guide->StateOf(critter).dwNextMove = 9000;
      guide->StateOf(critter).LastDestination = world.CellOfMap(3, 4);
      guide->m_nFound = 7;
      std::vector<BYTE> entry = AIFuzzWritten();
      DeleteAIPlayers();
      const DWORD read = AIFuzzRead(entry);
      const CAIPlayerHolder* again = g_aPlayerRecords[13].pAIHolder;
      const auto* groupBack = again != nullptr ? dynamic_cast<const CAITactics_NeutralMonsterGroup*>(
                                                     again->GetPlayer()->FindThinkNode(kAINeutralGroupClass))
                                               : nullptr;
      const CAIPlayerHolder* againCreatures = g_aPlayerRecords[12].pAIHolder;
      const auto* guideBack = againCreatures != nullptr
                                  ? dynamic_cast<const CAITactics_GuideCritters*>(
                                        againCreatures->GetPlayer()->FindThinkNode(kAIGuideCrittersClass))
                                  : nullptr;
      if (read != XXX_OK || groupBack == nullptr || groupBack->GetNodeCount() != 1 || guideBack == nullptr ||
          guideBack->m_Critters.GetCount() != 1)
        std::fprintf(stderr, "ai_entry: the neutral players' entry does not read back\n");
      seeds.push_back(std::move(entry));
    } else {
      std::fprintf(stderr, "ai_entry: the small world has no unit for the neutral players\n");
    }
    DeleteAIPlayers();
    AISetScriptFileReader(nullptr);
  }
  ResetPlayerRecords();
  // The ally chat's tail: a pending order waiting for a signal, an order
  // not yet carried out, and a signal.
  {
    g_aPlayerRecords[1].pAIHolder = new CAIPlayerHolder(1, nullptr);
    CAIPlayer* owner = g_aPlayerRecords[1].pAIHolder->GetPlayer();
    if (CAIP_Chat* chat = AIGetChat(owner)) {
      std::vector<BYTE> order;
      for (DWORD word : {1u, 0u, static_cast<DWORD>(kAIChatAttackSignal)}) AIChatPutDword(order, word);
      chat->OnMessage(0, order.data(), static_cast<DWORD>(order.size()));
      order.resize(8);
      AIChatPutDword(order, kAIChatFollow);
      chat->OnMessage(0, order.data(), static_cast<DWORD>(order.size()));
      chat->m_dwSignalTime = chat->m_dwWaitingSince = AIGameTime();
      seeds.push_back(AIFuzzWritten());
    }
    DeleteAIPlayers();
  }
  ResetPlayerRecords();
  return seeds;
}
