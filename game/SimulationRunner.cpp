#include "game/SimulationRunner.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>

#include "core/errors/ResultCodes.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/objects/XxxMemStream.h"
#include "ai/AIPlayerHolder.h"
#include "files/XxxLanguage.h"
#include "gameserver/players/PlayerRecords.h"
#include "game/SimulationAi.h"
#include "game/SimulationChecks.h"
#include "game/SimulationFiles.h"
#include "game/SimulationOrders.h"
#include "game/SimulationSave.h"
#include "game/SimulationScript.h"
#include "game/interface/GameTriggerPresentation.h"
#include "game/interface/GameTriggerView.h"
#include "game/interface/TriggerPresentationState.h"
#include "game/session/GameControlPreload.h"
#include "game/session/GameControl.h"
#include "game/session/GameMessageDispatch.h"
#include "gamedata/preload/GamePreload.h"
#include "gamedata/tables/GameData.h"
#include "gameserver/players/PlayerGameStart.h"
#include "gameserver/players/PlayerResources.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"
#include "gameserver/server/GameServerCrc.h"
#include "gameserver/server/GameServerGlobals.h"
#include "gameserver/server/ServerRules.h"
#include "gameserver/server/SyncRand.h"
#include "triggers/TriggerTextActions.h"
#include "net/NetGamePeer.h"
#include "net/NetSystem.h"
#include "platform/win32/Win32Time.h"
#include "sound/events/SoundEventHandler.h"
#include "triggers/ScenarioTrigger.h"
#include "triggers/ScenarioTriggers.h"
#include "core/objects/Crc32.h"
#include "triggers/TriggerGameResults.h"
#include "triggers/TriggerPlayers.h"
#include "triggers/TriggerVariables.h"
#include "world/attributes/control/AttributeTarget.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/NeededTypes.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/FastMath.h"
#include "world/math/WorldStream.h"
#include "world/scenario/PlayerSetup.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioDescription.h"
#include "world/scenario/ScenarioPackage.h"

namespace {

// The slots of the players (the world's own slots 12 to 14 follow).
constexpr int kSimPlayerSlots = 12;

// The largest file a run reads (a save, a script, expected lines).
constexpr std::size_t kSimMaxFileSize =
    kSimSaveFixedSize + kSimSaveMaxName + kSimSaveMaxStartBlock + kSimSaveMaxServer + kSimSaveMaxPlayers +
    std::size_t{kSimSaveMaxTypeTables} + std::size_t{kSimSaveMaxPresentation} + std::size_t{kSimSaveMaxAI};

std::string SimJoin(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The log output of the out-of-sync dump, written into the run's folder.
struct SSimDumpSink {
  std::string strPath;
  bool bWritten = false;
  std::string strReason;
};

BYTE SimDumpSink(void* context, const char* name, const CXxxMemBlock& data, bool) {
  auto* sink = static_cast<SSimDumpSink*>(context);
  if (std::strcmp(name, GameServerCrc::kDumpLogName) != 0) return 0;
  sink->bWritten = SimReplaceFile(sink->strPath, data.data, data.size, sink->strReason);
  return sink->bWritten ? 1 : 0;
}

// The 18 pairs of a gathering as its line prints them, high word first.
void SimPairsOf(const DWORD (&words)[18][2], ULONGLONG (&pairs)[18]) {
  for (int i = 0; i < 18; ++i) pairs[i] = (ULONGLONG{words[i][1]} << 32) | words[i][0];
}

// An expected gathering line, read once.
struct SSimExpectedLine {
  bool bValid = false;  // false when the line is not a gathering line
  LONG iFrame = 0;
  ULONGLONG pairs[18] = {};
};

// A gathering line read back: its frame and its 18 pairs; false when the
// line is not one.
bool SimParseLine(const std::string& line, LONG& frame, ULONGLONG (&pairs)[18]) {
  std::istringstream words(line);
  std::string word;
  if (!(words >> word)) return false;
  char* end = nullptr;
  const long value = std::strtol(word.c_str(), &end, 10);
  if (end == word.c_str() || *end != '\0' || value < 0 || value > kSimMaxFrame) return false;
  frame = static_cast<LONG>(value);
  for (ULONGLONG& pair : pairs) {
    if (!(words >> word) || word.size() != 16) return false;
    pair = std::strtoull(word.c_str(), &end, 16);
    if (*end != '\0') return false;
  }
  return !(words >> word);
}

// How a continued run's gatherings are compared with the uninterrupted
// run's: the random stream's pointer reads the state directly and is
// compared as it stands; the other pairs are running sums that a loaded
// game starts again, compared by their growth from one gathering to the
// next; the three command sums (the players', the computer players' and the
// server's own) add the ids of the commanded entities, which a loaded game
// gives anew, and are not compared.
enum : BYTE { kSimCompareGrowth = 0, kSimCompareDirect = 1, kSimCompareNone = 2 };
constexpr BYTE kSimContinuedCompare[18] = {
    kSimCompareGrowth, kSimCompareGrowth, kSimCompareGrowth, kSimCompareDirect, kSimCompareNone,
    kSimCompareNone,   kSimCompareNone,   kSimCompareGrowth, kSimCompareGrowth, kSimCompareGrowth,
    kSimCompareGrowth, kSimCompareGrowth, kSimCompareGrowth, kSimCompareGrowth, kSimCompareGrowth,
    kSimCompareGrowth, kSimCompareGrowth, kSimCompareGrowth};

std::vector<BYTE> SimStreamBytes(const CXxxDArrayBase& array) {
  const BYTE* items = array.GetItems();
  return items != nullptr ? std::vector<BYTE>(items, items + array.GetCount()) : std::vector<BYTE>();
}

// The players' relations as the game starts them: the players that take
// part are allies of their own force and enemies of every other; the
// world's own slots stay as they are.
void SimSetRelations() {
  for (int a = 0; a < kSimPlayerSlots; ++a) {
    SPlayerRecord& record = g_aPlayerRecords[a];
    if ((record.dwFlags & kPlayerFlagActive) == 0) continue;
    for (int b = 0; b < kSimPlayerSlots; ++b) {
      const SPlayerRecord& other = g_aPlayerRecords[b];
      if ((other.dwFlags & kPlayerFlagActive) == 0) continue;
      record.aucRelations[b] = a == b || record.setup.iForce == other.setup.iForce ? kRelationAlly : kRelationEnemy;
    }
  }
}

}  // namespace

// The run's clock: the performance counter stepped by one frame length per
// pass of the session's frame, so that every pass runs exactly one frame.
LONGLONG g_llSimClockNs = 0;
LONGLONG SimClock() { return g_llSimClockNs; }

// One game of the run, from its start to its end.
class CSimulationGame {
 public:
  CSimulationGame(const SSimulationOptions& options, std::FILE* out, std::FILE* err)
      : m_Options(options), m_pOut(out), m_pErr(err) {}
  ~CSimulationGame() { End(); }

  bool Begin();
  bool Step();
  bool AtEnd();
  bool Finish();
  LONG GetFrame() const { return m_pServer != nullptr ? m_pServer->m_iServerFrame : 0; }
  // Whether the run stopped for a fault of its own (a refused order under
  // -strict, a file that cannot be written), not for a difference.
  bool Failed() const { return m_bFailed; }
  const CEntityCollection& GetEntityCollection() const { return m_Entities; }
  bool SaveNow(const std::string& name) { return Save(name); }

 private:
  // The needed entity types and their resources, before the server's
  // start places the scenario's entities; false (reported) when the
  // preload fails.
  bool LoadNeededStuff();
  bool ReadInputs();
  // Checks made before the first frame: the orders after the last frame,
  // the folders and files the run will write.
  bool CheckBeforeRun();
  // Names an order that cannot be carried out; under -strict the run stops.
  void Refuse(const SSimOrder& order, const char* name, const std::string& why);
  // Compares a gathering of a continued run, its pairs and state line (the
  // comparison rules above); false when it differs (reported).
  bool CompareContinued(const DWORD (&words)[18][2], const std::string& state);
  bool LoadScenario(const std::string& name);
  bool Start();
  void End();
  void StartPeer();
  // The computer players: a holder for each computer player of the
  // scenario, following the scenario's script, or those of the save.
  bool StartAIPlayers();
  void IssueOrders(LONG frame);
  void IssueOrder(const SSimOrder& order);
  bool Save(const std::string& name);
  // Prints a new gathering; false when it differs from the expected line.
  bool Gathered();
  void Report(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The save named by -load refused with the code.
  // The start block's last part: the entity table's unique counter, the
  // count of the free chain's runs, then each run (its first slot in the
  // low word, its length in the high word).
  static void WriteFreeSlots(CXxxMemStream& writer) {
    const std::vector<SEntityFreeRun> runs =
        g_pEntityManager != nullptr ? g_pEntityManager->GetFreeRuns() : std::vector<SEntityFreeRun>();
    XxxWriteDword(writer, g_pEntityManager != nullptr ? g_pEntityManager->GetUniqueCounter() : 0);
    XxxWriteDword(writer, static_cast<DWORD>(runs.size()));
    for (const SEntityFreeRun& run : runs) XxxWriteDword(writer, run.wFirst | (DWORD{run.wCount} << 16));
  }
  // False when the part's words do not fill the rest of the block exactly.
  bool ReadFreeSlots(CXxxMemStream& reader) {
    if (reader.GetRemaining() < 8) return false;
    m_dwLoadedUniqueCounter = XxxReadDword(reader);
    const DWORD count = XxxReadDword(reader);
    if (count > kEntityTableSize || reader.GetRemaining() != count * 4) return false;
    m_LoadedFreeRuns.clear();
    for (DWORD i = 0; i < count; ++i) {
      const DWORD word = XxxReadDword(reader);
      m_LoadedFreeRuns.push_back({static_cast<WORD>(word & 0xFFFFu), static_cast<WORD>(word >> 16)});
    }
    m_bLoadedFreeSlots = true;
    return true;
  }

  void ReportDamagedSave(DWORD code) {
    Report("simulate: the save \"%s\" is damaged [%#010x]", m_Options.strLoadPath.c_str(), static_cast<unsigned>(code));
  }

  const SSimulationOptions& m_Options;
  std::FILE* m_pOut;
  std::FILE* m_pErr;
  SSimScript m_Script;
  std::size_t m_iNextOrder = 0;
  std::vector<std::string> m_Expected;
  // Each expected line's frame and pairs.
  std::vector<SSimExpectedLine> m_ExpectedParsed;
  // The state line that follows each expected gathering line (empty when
  // the expected output has none).
  std::vector<std::string> m_ExpectedStates;
  bool m_bCompare = false;
  std::size_t m_iLine = 0;
  // A continued run: the expected line of the last gathering compared and
  // this run's pairs of it (none before the first gathering after the load).
  std::size_t m_iExpectedAt = 0;
  bool m_bContinuedCompared = false;
  ULONGLONG m_LastPairs[18] = {};
  bool m_bFailed = false;
  SSimSave m_Loaded;
  bool m_bFromSave = false;
  std::unique_ptr<CScenario> m_pScenario;
  std::string m_strScenario;
  std::vector<BYTE> m_StartBlock;
  GameServer* m_pServer = nullptr;
  bool m_bGlobals = false;
  // The game peer carries the run (ended with the game).
  bool m_bPeer = false;
  bool m_bTypes = false;
  bool m_bPresentation = false;
  bool m_bSound = false;
  CEntityCollection m_Entities;
  DWORD m_dwGatherings = 0;
  int m_iStarted = 0;
  DWORD m_dwLoadedPointer = 0;
  DWORD m_dwLoadedIncrement = 0;
  // The target counter of the save (a start block without it leaves the
  // counter as the load left it).
  bool m_bLoadedTargetId = false;
  DWORD m_dwLoadedTargetId = 0;
  // The entity table's unique counter and free records of the save.
  bool m_bLoadedFreeSlots = false;
  DWORD m_dwLoadedUniqueCounter = 0;
  std::vector<SEntityFreeRun> m_LoadedFreeRuns;
  // A loaded game brings its entities back in new slots: the slot each
  // saved slot came back in (empty when the game was not loaded), so that
  // the script's slots name the entities they named in the saved game.
  std::vector<WORD> m_SlotRemap;
  WORD SlotOf(WORD slot) const {
    return slot < m_SlotRemap.size() && m_SlotRemap[slot] != 0 ? m_SlotRemap[slot] : slot;
  }
};

void CSimulationGame::Report(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(m_pErr, format, args);
  va_end(args);
  std::fputc('\n', m_pErr);
}

bool CSimulationGame::ReadInputs() {
  std::string text = m_Options.strScriptText;
  if (!m_Options.strScriptPath.empty()) {
    std::vector<BYTE> bytes;
    std::string reason;
    if (!SimReadWholeFile(m_Options.strScriptPath, kSimMaxFileSize, bytes, reason)) {
      Report("simulate: the script \"%s\" cannot be read: %s", m_Options.strScriptPath.c_str(), reason.c_str());
      return false;
    }
    text.assign(bytes.begin(), bytes.end());
  }
  m_Script = ParseSimulationScript(text);
  for (const auto& [frame, name] : m_Options.extraSaves) {
    SSimOrder save;
    save.iFrame = frame;
    save.bSave = true;
    save.strSavePath = name;
    m_Script.orders.push_back(save);
  }
  std::stable_sort(m_Script.orders.begin(), m_Script.orders.end(), [](const SSimOrder& a, const SSimOrder& b) {
    if (a.iFrame != b.iFrame) return a.iFrame < b.iFrame;
    return !a.bSave && b.bSave;
  });
  for (const SSimScriptError& error : m_Script.errors)
    Report("simulate: script line %d: %s", error.iLine, error.strText.c_str());
  if (!m_Script.errors.empty()) {
    Report("simulate: %zu malformed script line(s); nothing was run", m_Script.errors.size());
    return false;
  }
  if (!m_Options.strExpectPath.empty()) {
    std::vector<BYTE> bytes;
    std::string reason;
    if (!SimReadWholeFile(m_Options.strExpectPath, kSimMaxFileSize, bytes, reason)) {
      Report("simulate: the expected output \"%s\" cannot be read: %s", m_Options.strExpectPath.c_str(),
             reason.c_str());
      return false;
    }
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    std::string line;
    while (std::getline(lines, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Only the gathering lines and the state line after each count (a
      // captured output holds others).
      if (!line.empty() && line[0] >= '0' && line[0] <= '9') {
        m_Expected.push_back(line);
        SSimExpectedLine& parsed = m_ExpectedParsed.emplace_back();
        parsed.bValid = SimParseLine(line, parsed.iFrame, parsed.pairs);
        m_ExpectedStates.emplace_back();
      } else if (line.rfind("state ", 0) == 0 && !m_ExpectedStates.empty() && m_ExpectedStates.back().empty()) {
        m_ExpectedStates.back() = line;
      }
    }
    m_bCompare = true;
  }
  if (!m_Options.strLoadPath.empty()) {
    std::vector<BYTE> bytes;
    std::string reason;
    if (!SimReadWholeFile(m_Options.strLoadPath, kSimMaxFileSize, bytes, reason)) {
      Report("simulate: the save \"%s\" cannot be read: %s", m_Options.strLoadPath.c_str(), reason.c_str());
      return false;
    }
    // The file is held once: its server part stays where it was read.
    const DWORD result = ReadSimulationSave(std::move(bytes), m_Loaded);
    if (result != 0) {
      ReportDamagedSave(result);
      return false;
    }
    m_bFromSave = true;
  }
  return true;
}

bool CSimulationGame::LoadScenario(const std::string& name) {
  if (!IsSafeScenarioName(name.c_str())) {
    Report("simulate: \"%s\" is not a scenario name of the data set", name.c_str());
    return false;
  }
  std::vector<BYTE> bytes;
  const std::string path = std::string(kScenarioFolder) + name;
  if (!g_GameData.ReadDataFile(path.c_str(), bytes)) {
    Report("simulate: the scenario \"%s\" is not in the data set", name.c_str());
    return false;
  }
  m_pScenario = std::make_unique<CScenario>(false);
  const DWORD result =
      m_pScenario->LoadFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, XXX_LANG_ENGLISH_US);
  if (static_cast<LONG>(result) < 0) {
    Report("simulate: the scenario \"%s\" cannot be loaded [%#010x]", name.c_str(), static_cast<unsigned>(result));
    return false;
  }
  m_strScenario = name;
  return true;
}

bool CSimulationGame::Start() {
  // A scenario made from its description (a save of such a run is
  // continued with the same description given again).
  if (!m_Options.strScenarioDescription.empty()) {
    m_pScenario = std::make_unique<CScenario>(false);
    std::string error;
    if (!BuildScenarioFromDescription(m_Options.strScenarioDescription.c_str(), *m_pScenario, &error)) {
      Report("simulate: the scenario description cannot be read: %s", error.c_str());
      return false;
    }
  } else if (!LoadScenario(m_bFromSave ? m_Loaded.strScenario : m_Options.strScenario)) {
    return false;
  }
  // The start block: written as the starting peer, or read from the save
  // as every other peer and a loaded game read it.
  CXxxDArrayBase block;
  DWORD result = 0;
  if (m_bFromSave) {
    m_StartBlock = m_Loaded.startBlock;
    CXxxMemStream reader;
    reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(m_StartBlock.size()),
                m_StartBlock.empty() ? nullptr : m_StartBlock.data());
    result = NGameServerGlobals::SyncStartParameters(reader);
    if (result == 0 && reader.GetRemaining() >= 4) {
      m_dwLoadedTargetId = XxxReadDword(reader);
      m_bLoadedTargetId = true;
    }
    if (result == 0 && reader.GetRemaining() != 0 && !ReadFreeSlots(reader)) result = XXX_E_BADFORMAT;
    m_dwLoadedPointer = CSyncRand::st_Global.m_dwPointer;
    m_dwLoadedIncrement = CSyncRand::st_Global.m_dwIncrement;
  } else {
    const DWORD seed = m_Options.dwSeed;
    CSyncRand::st_SetFixedStartSeed(&seed);
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &block);
    result = NGameServerGlobals::SyncStartParameters(writer);
    CSyncRand::st_SetFixedStartSeed(nullptr);
    m_StartBlock = SimStreamBytes(block);
  }
  if (result != 0) {
    Report("simulate: the start block cannot be %s [%#010x]", m_bFromSave ? "read" : "written",
           static_cast<unsigned>(result));
    return false;
  }
  // The tables the program's start-up fills before the first game frame:
  // the fast math tables and the cell distances every distance look-up of
  // the game reads (without them every distance below 1,024 cells is 0).
  InitFastMathTables();
  InitDistanceTable();
  // The random table lives beyond the globals' set-up; the server's own
  // globals, the game's entity types, the server and its start.
  result = NGameServerGlobals::Init();
  m_bGlobals = true;
  if (result == 0) {
    result = StartGameEntityTypes(g_GameData);
    m_bTypes = result == 0;
  }
  if (result != 0) {
    Report("simulate: the game server's globals cannot be set up [%#010x]", static_cast<unsigned>(result));
    return false;
  }
  ResetPlayerRecords();
  if (!LoadNeededStuff()) return false;
  ResetPlayerRecords();
  // The slot this run plays: what only its player sees (camera, countdown,
  // selection) follows it; nothing of it reaches the simulation.
  if (m_Options.bLocalSlotGiven) g_ucLocalPlayerSlot = static_cast<BYTE>(m_Options.iLocalSlot);
  // What the triggers show goes to the presentation of this game: its
  // notices and quest changes are printed with the state lines.
  StartGameTriggerPresentation().ListenForQuestLines();
  m_bPresentation = true;
  // This run has no window: what only this machine shows is printed, and
  // the trigger message box waits for the script's answer.
  SetGameTriggerViewRecording(true);
  if (g_pfnTriggerMessageBox == nullptr) InstallHeadlessTriggerMessage(true);
  m_pServer = new GameServer("GameServerMain", nullptr, 0, nullptr);
  // A loaded game's type tables: the start reads the tables over the
  // scenario's, the counters follow the saved entities below.
  std::optional<CSavedTypeTablesLoad> tables;
  if (m_bFromSave && m_Loaded.dwVersion >= kSimSaveVersionWithoutPresentation)
    tables.emplace(m_Loaded.typeTables.data(), m_Loaded.typeTables.size(),
                   m_Loaded.dwVersion > kSimSaveVersionWithoutResearchGrants);
  try {
    m_pServer->PostInit(m_pScenario.get());
  } catch (CXxxCException& e) {
    tables.reset();
    // A loaded game's start reads the saved type tables.
    if (!m_bFromSave) throw;
    ReportDamagedSave(e.GetCode());
    return false;
  }
  if (tables) tables->EndStart();
  if (m_pServer->m_dwStartResult != XXX_OK)
    Report("simulate: damaged scenario data [%#010x]; the game goes on with what was read",
           static_cast<unsigned>(m_pServer->m_dwStartResult));
  SimSetRelations();
  if (m_bFromSave) {
    CXxxMemStream reader;
    reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(m_Loaded.server.size()),
                m_Loaded.server.empty() ? nullptr : m_Loaded.server.data());
    // A refused part ends the run here; the server, half loaded, goes with
    // the game's end.
    try {
      m_pServer->Serialize(reader);
      if (reader.GetRemaining() != 0) throw CXxxException(XXX_E_BADFORMAT);
      // The saved entities were counted again as they were made: the
      // counters as they stood at the save.
      if (tables) tables->ReadCounters();
      // The quest list and the in-game animation state, which trigger
      // conditions read, beside the trigger component's section.
      if (!m_Loaded.presentation.empty()) {
        CXxxMemStream state;
        state.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(m_Loaded.presentation.size()),
                   m_Loaded.presentation.data());
        SerializeTriggerPresentationState(state);
        if (state.GetRemaining() != 0) throw CXxxException(XXX_E_BADFORMAT);
      }
    } catch (CXxxCException& e) {
      ReportDamagedSave(e.GetCode());
      return false;
    }
    reader.Open(CXxxMemStream::kModeReadCreate, 0, nullptr);
    std::vector<BYTE>().swap(m_Loaded.server);
    // The scenario's entities were placed again by PostInit, which draws
    // from the stream; the game goes on with the stream where the save
    // left it.
    CSyncRand::st_Global.m_dwPointer = m_dwLoadedPointer;
    CSyncRand::st_Global.m_dwIncrement = m_dwLoadedIncrement;
    // Placing them again also took target ids: the targets set from now on
    // take the ids they took in the saved game.
    if (m_bLoadedTargetId) CAttributeTarget::m_stdwId = m_dwLoadedTargetId;
    // The free records in the saved game's order, and its unique counter:
    // the entities made from now on take the slots and unique numbers they
    // took there (what the game does by slot, such as the spread of the
    // targeting thinkers' first wakes, goes on alike).
    if (m_bLoadedFreeSlots &&
        (g_pEntityManager == nullptr || !g_pEntityManager->RestoreFreeOrder(m_LoadedFreeRuns, m_dwLoadedUniqueCounter))) {
      ReportDamagedSave(XXX_E_BADFORMAT);
      return false;
    }
    if (g_pLoadRemap != nullptr) m_SlotRemap.assign(g_pLoadRemap, g_pLoadRemap + kLoadRemapSize);
    // The players' resources as they stood at the save (the game start
    // made them anew).
    for (const SSimSavePlayer& saved : m_Loaded.players) {
      SPlayerRecord& record = g_aPlayerRecords[saved.ucSlot];
      std::copy(std::begin(saved.afAmount), std::end(saved.afAmount), record.afResources);
      std::copy(std::begin(saved.afQueued), std::end(saved.afQueued), record.afQueuedResources);
      std::copy(std::begin(saved.afUsing), std::end(saved.afUsing), record.afUsingResources);
    }
  }
  if (!StartAIPlayers()) return false;
  StartPeer();
  // The game's sound events hear the server's messages as in the game, on
  // whatever sound the process has (none: nothing plays); they draw no
  // synchronised number and write nothing the simulation reads.
  g_SoundEventHandler.StartGame();
  m_bSound = true;
  return true;
}

bool CSimulationGame::StartAIPlayers() {
  ServerSide* side = m_pServer->m_pServerSide;
  if (m_bFromSave) {
    // A save of a run without computer players' entry had none.
    if (m_Loaded.dwVersion <= kSimSaveVersionWithoutAI) return true;
    CXxxMemStream reader;
    reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(m_Loaded.ai.size()),
                m_Loaded.ai.empty() ? nullptr : m_Loaded.ai.data());
    const DWORD result = ReadAIPlayers(reader, &ReadAIScriptOrders, side);
    if (result != XXX_OK) {
      ReportDamagedSave(result);
      return false;
    }
  } else {
    // As the game start makes them: the two neutral slots' and each
    // computer player's; a scenario made from its description has no
    // script.
    const std::string script = AIScriptNameOfScenario(m_strScenario);
    for (int slot = 0; slot < kPlayerSlotCount - 1; ++slot) {
      SPlayerRecord& record = g_aPlayerRecords[slot];
      const DWORD type = record.setup.dwType;
      const bool computer = slot < kSimPlayerSlots && record.IsActive() &&
                            (type == kPlayerTypeSkirmishAI || type == kPlayerTypeCampaignAI);
      if (slot < kSimPlayerSlots && !computer) continue;
      record.pAIHolder = new CAIPlayerHolder(slot, side);
      if (!computer || m_strScenario.empty() || !m_Options.bComputerScripts) continue;
      std::vector<std::string> faults;
      const DWORD result = record.pAIHolder->LoadScript(script, &ReadAIScriptOrders, &faults);
      for (const std::string& fault : faults) Report("simulate: %s %s", script.c_str(), fault.c_str());
      if (result == XXX_E_BADFORMAT) {
        Report("simulate: the script of computer player %d, \"%s\", cannot be read", slot, script.c_str());
        return false;
      }
    }
  }
  for (SPlayerRecord& record : g_aPlayerRecords) {
    if (record.pAIHolder == nullptr) continue;
    // Each order given is reported beside the saves.
    record.pAIHolder->m_OnOrder = [this](const CAIPlayerHolder& holder, std::size_t index) {
      Report("simulate: frame %d: computer player %d gives %s line %d", static_cast<int>(m_pServer->m_iServerFrame),
             holder.m_iSlot, holder.GetScriptName().c_str(), holder.GetScript()->GetLine(index));
    };
  }
  return true;
}

bool CSimulationGame::LoadNeededStuff() {
  // The players as the scenario sets them up: who takes part, and their
  // races (the game's records are made by the server's start).
  auto records = std::make_unique<SPlayerRecord[]>(kPlayerSlotCount);
  SPlayerSetupTable table(records.get());
  // The races as the game data's race table numbers them (0 .. 2), as the
  // server's start reads them.
  if (g_GameData.m_Races.GetCount() > 0) table.pRaces = &g_GameData.m_Races;
  (void)m_pScenario->ReadPlayerSetupInto(table, kPlayerSetupApplySetup);
  SNeededStuffStart start;
  start.types = NeededTypesOfScenario(*m_pScenario);
  SPreloadGame game;
  game.pServices = m_Options.pPreloadServices;
  game.pProgress = m_Options.pPreloadProgress;
  game.pSounds = GetScenarioSoundTable();
  game.dwSeasonId = m_pScenario->m_dwSeason;
  game.iGameKind = 1;
  game.iLocalRace = -1;
  for (int slot = 0; slot < 14; ++slot) {
    const SPlayerSetup& setup = records[slot].setup;
    // The two neutral slots (12, 13) take part in every game.
    start.types.abActive[slot] = slot >= 12 || setup.dwType == kPlayerTypeHuman ||
                                 setup.dwType == kPlayerTypeSkirmishAI || setup.dwType == kPlayerTypeCampaignAI ||
                                 setup.dwType == kPlayerTypeHumanOnly;
    if (!start.types.abActive[slot]) continue;
    if (slot >= 12) continue;
    if (setup.iRace >= 0 && setup.iRace < 3) game.abRaceInPlay[setup.iRace] = true;
    if (slot == m_Options.iLocalSlot) game.iLocalRace = static_cast<int>(setup.iRace);
  }
  game.entityTypeIds = m_pScenario->m_NeededTypeIds;
  game.soundIds = m_pScenario->m_ExtraSoundIds;
  std::vector<DWORD> usedTerrains;
  game.pUsedTerrainIds = &usedTerrains;
  game.iMapCount = m_pScenario->GetMapCount();
  if (game.pServices != nullptr) {
    // The race's music and announcements go to the game's sound.
    SetPreloadRaceSoundSlots(game, g_SoundEventHandler);
    start.pfnLoadResources = &PreloadNeededTypes;
    SetNeededTypesPreload(&game);
    SetPreloadServices(game.pServices);
  }
  const DWORD result = m_Entities.LoadNeededStuff(start);
  SetNeededTypesPreload(nullptr);
  if (XxxFailed(result)) {
    Report("simulate: the game's resources cannot be loaded [%#010x]", static_cast<unsigned>(result));
    return false;
  }
  return true;
}

namespace {

// The results the scenario rules gave, as the run prints them after the
// state line of the gathering that follows.
std::vector<std::string> g_SimResultLines;
// The game's own rule and player hooks, put back when the run ends.
STriggerGameHooks g_SimKeptGameHooks;
STriggerPlayerHooks g_SimKeptPlayerHooks;
bool g_bSimPlayerHooksKept = false;

void SimNoteResult(int player, int kind, bool) {
  const char* what = kind == kTriggerEndVictory ? "wins" : kind == kTriggerEndFinished ? "sees the end" : "loses";
  const LONG frame = g_pGameServer != nullptr ? g_pGameServer->m_iServerFrame : 0;
  g_SimResultLines.push_back("result " + std::to_string(frame) + ": player " + std::to_string(player) + " " + what);
}

}  // namespace

void CSimulationGame::StartPeer() {
  // The runner speaks for every player; its frames run through the
  // session's frame, which the game peer releases one at a time.
  CNetGamePeer* peer = CNet::GetPeer();
  peer->SetDispatcher(&g_GameMessageDispatcher);
  g_GameMessageDispatcher.Reset();
  peer->StartGame(nullptr);
  peer->SetOwnedPlayers((1u << kNetPlayerCount) - 1);
  peer->EnterGameMode();
  m_bPeer = true;
  // No pause of the session holds the run's frames.
  g_GameControl.SetPaused(false, true);
  g_GameControl.SetPaused(false, false);
  g_llSimClockNs = 1000000000;
  XxxSetPerformanceCounterSource(&SimClock);
  m_pServer->m_i64LastFrameTime = static_cast<ULONGLONG>(g_llSimClockNs / 1000);
  // The run is the game's in-game loop for the scenario rules, and prints
  // the results they give.
  // The run has no game control or player table of the interface: the
  // rules read and write the slot records and the stand-in flags word. The
  // player table's answers (slot types, impersonation, relations) would
  // come from records this run never fills, and only in a process whose
  // start or a load's player part made that table ready: every run, fresh
  // or loaded, reads the slot records instead.
  g_SimKeptGameHooks = g_TriggerGameHooks;
  g_TriggerGameHooks = STriggerGameHooks();
  g_SimKeptPlayerHooks = g_TriggerPlayerHooks;
  g_TriggerPlayerHooks = STriggerPlayerHooks();
  g_bSimPlayerHooksKept = true;
  g_dwTriggerGameFlags = kTriggerGameRunning;
  g_SimResultLines.clear();
  g_TriggerGameHooks.pfnShowEndScenarioMessage = &SimNoteResult;
}

void CSimulationGame::End() {
  // Before the server goes: the sound leaves its message hub.
  if (m_bSound) g_SoundEventHandler.EndGame();
  m_bSound = false;
  if (m_bPeer) {
    CNet::GetPeer()->EndGame();
    XxxSetPerformanceCounterSource(nullptr);
    m_bPeer = false;
  }
  DeleteAIPlayers();
  delete m_pServer;
  m_pServer = nullptr;
  if (m_bGlobals) NGameServerGlobals::Release();
  m_bGlobals = false;
  // Objects loaded once the game runs went through the start's services.
  if (m_Options.pPreloadServices != nullptr && GetPreloadServices() == m_Options.pPreloadServices)
    SetPreloadServices(nullptr);
  if (m_bTypes) ReleaseEntityTypes();
  m_bTypes = false;
  ResetPlayerRecords();
  if (m_bPresentation) {
    InstallHeadlessTriggerMessage(false);
    SetGameTriggerViewRecording(false);
    EndGameTriggerPresentation();
  }
  m_bPresentation = false;
  m_pScenario.reset();
  if (g_TriggerGameHooks.pfnShowEndScenarioMessage == &SimNoteResult) {
    g_TriggerGameHooks = g_SimKeptGameHooks;
    g_dwTriggerGameFlags = 0;
  }
  if (g_bSimPlayerHooksKept) g_TriggerPlayerHooks = g_SimKeptPlayerHooks;
  g_bSimPlayerHooksKept = false;
  g_SimResultLines.clear();
}

void CSimulationGame::Refuse(const SSimOrder& order, const char* name, const std::string& why) {
  Report("simulate: script line %d: %s: %s", order.iLine, name, why.c_str());
  if (m_Options.bStopOnRefusal) m_bFailed = true;
}

void CSimulationGame::IssueOrder(const SSimOrder& order) {
  GiveSimOrder(
      order, [this](WORD slot) { return SlotOf(slot); }, 0,
      [&](const char* name, const std::string& why) { Refuse(order, name, why); });
}

void CSimulationGame::IssueOrders(LONG frame) {
  while (m_iNextOrder < m_Script.orders.size() && m_Script.orders[m_iNextOrder].iFrame <= frame) {
    const SSimOrder& order = m_Script.orders[m_iNextOrder++];
    if (order.iFrame > m_Options.iLastFrame) continue;  // reported before the run
    if (order.bSave) {
      if (!Save(order.strSavePath)) throw CXxxException(XXX_E_STREAMWRITE);
    } else if (order.bAnswer) {
      if (!AnswerGameTriggerMessage(order.iAnswer))
        Refuse(order, "answer", IsHeadlessTriggerMessageOpen() ? "the message box has no such button"
                                                               : "no message box is open");
    } else if (order.bChat) {
      if (const std::string absent = SimAbsentPlayerFault(order.ucPlayer); !absent.empty()) {
        Refuse(order, "chat", absent);
        continue;
      }
      AddTriggerChatLine(order.ucPlayer, order.strChatText.data(), static_cast<DWORD>(order.strChatText.size()));
    } else if (order.bResources) {
      if (const std::string absent = SimAbsentPlayerFault(order.ucPlayer); !absent.empty()) {
        Refuse(order, "resources", absent);
        continue;
      }
      // As a scenario's resource action sets them (score and statistics
      // follow the change).
      SPlayerRecord& record = g_aPlayerRecords[order.ucPlayer];
      for (int i = 0; i < kPlayerResourceCount; ++i)
        CPlayerResources::SetResource(record, i, static_cast<float>(order.adwResources[i]));
    } else {
      IssueOrder(order);
    }
  }
}

bool CSimulationGame::Save(const std::string& name) {
  // The start block of a save continues the random stream where it stands:
  // the rule switches, then the stream's present pointer and increment;
  // then the target counter.
  CXxxDArrayBase block;
  {
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &block);
    g_ServerRules.Serialize(writer);
    XxxWriteDword(writer, CSyncRand::st_Global.m_dwPointer);
    XxxWriteDword(writer, CSyncRand::st_Global.m_dwIncrement);
    XxxWriteDword(writer, CAttributeTarget::m_stdwId);
    WriteFreeSlots(writer);
  }
  CXxxDArrayBase server;
  {
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &server);
    m_pServer->Serialize(writer);
  }
  CXxxDArrayBase presentation;
  {
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &presentation);
    SerializeTriggerPresentationState(writer);
  }
  CXxxDArrayBase ai;
  {
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &ai);
    WriteAIPlayers(writer);
  }
  SSimSave save;
  save.ai = SimStreamBytes(ai);
  save.strScenario = m_strScenario;
  // The players' type tables and their per-type counters.
  save.typeTables = WriteSavedTypeTables();
  save.startBlock = SimStreamBytes(block);
  save.server = SimStreamBytes(server);
  save.presentation = SimStreamBytes(presentation);
  // The resources records of the players taking part, which
  // "GameServer.bin" does not hold.
  for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
    const SPlayerRecord& record = g_aPlayerRecords[slot];
    if (!record.IsActive()) continue;
    SSimSavePlayer player;
    player.ucSlot = static_cast<BYTE>(slot);
    std::copy(std::begin(record.afResources), std::end(record.afResources), player.afAmount);
    std::copy(std::begin(record.afQueuedResources), std::end(record.afQueuedResources), player.afQueued);
    std::copy(std::begin(record.afUsingResources), std::end(record.afUsingResources), player.afUsing);
    save.players.push_back(player);
  }
  const std::vector<BYTE> bytes = BuildSimulationSave(save);
  const std::string path = SimJoin(m_Options.strSaveFolder, name);
  // A new file renamed over the old one: a save that fails leaves the
  // earlier save at the path whole.
  std::string reason;
  if (!SimReplaceFile(path, bytes.data(), bytes.size(), reason)) {
    Report("simulate: the save \"%s\" cannot be written: %s", path.c_str(), reason.c_str());
    return false;
  }
  Report("simulate: saved frame %d to \"%s\"", static_cast<int>(m_pServer->m_iServerFrame), path.c_str());
  return true;
}

bool CSimulationGame::Gathered() {
  const GameServerCrc* crc = m_pServer->m_pGameServerCrc;
  if (crc == nullptr || crc->GetGatherings() == m_dwGatherings) return true;
  m_dwGatherings = crc->GetGatherings();
  const std::string line = FormatSimulationLine(m_pServer->m_iServerFrame, crc->GetPairs());
  const std::string state = FormatSimulationState(m_pServer->m_iServerFrame);
  std::fprintf(m_pOut, "%s\n%s\n", line.c_str(), state.c_str());
  // A scenario with trigger text: the trigger component's state follows.
  if (m_pScenario != nullptr && m_pScenario->GetTriggerScript() != nullptr)
    std::fprintf(m_pOut, "%s\n", FormatSimulationTriggers(m_pServer->m_iServerFrame).c_str());
  // Then what the triggers showed since the last gathering: the notices
  // and the quest changes.
  if (GameTriggerPresentation* presentation = GetGameTriggerPresentation()) presentation->Think();
  for (const std::string& shown : TakeTriggerPresentationLines(m_pServer->m_iServerFrame))
    std::fprintf(m_pOut, "%s\n", shown.c_str());
  // And what this machine's own view did (the camera, the selection, the
  // message box, transmissions): the lines that may differ between slots.
  for (const std::string& shown : TakeGameTriggerViewLines(m_pServer->m_iServerFrame))
    std::fprintf(m_pOut, "%s\n", shown.c_str());
  for (const std::string& result : g_SimResultLines) std::fprintf(m_pOut, "%s\n", result.c_str());
  g_SimResultLines.clear();
  ++m_iLine;
  if (!m_bCompare) return true;
  if (m_bFromSave) return CompareContinued(crc->GetPairs(), state);
  if (m_iLine <= m_Expected.size() && m_Expected[m_iLine - 1] == line) {
    const std::string& expected = m_ExpectedStates[m_iLine - 1];
    if (expected.empty() || expected == state) return true;
    Report("simulate: out of sync at line %zu (frame %d): expected \"%s\"", m_iLine,
           static_cast<int>(m_pServer->m_iServerFrame), expected.c_str());
    return false;
  }
  if (m_iLine > m_Expected.size())
    Report("simulate: out of sync at line %zu (frame %d): the expected output has %zu line(s)", m_iLine,
           static_cast<int>(m_pServer->m_iServerFrame), m_Expected.size());
  else
    Report("simulate: out of sync at line %zu (frame %d): expected \"%s\"", m_iLine,
           static_cast<int>(m_pServer->m_iServerFrame), m_Expected[m_iLine - 1].c_str());
  return false;
}

bool CSimulationGame::CompareContinued(const DWORD (&words)[18][2], const std::string& state) {
  const int frame = static_cast<int>(m_pServer->m_iServerFrame);
  ULONGLONG actual[18];
  SimPairsOf(words, actual);
  // Only the frames both runs have are compared: past the expected
  // output's last line there is nothing to compare.
  if (m_ExpectedParsed.empty() || !m_ExpectedParsed.back().bValid || frame > m_ExpectedParsed.back().iFrame)
    return true;
  // The expected line of this gathering: the one of its frame at first,
  // then each next one.
  std::size_t at = m_iExpectedAt;
  if (!m_bContinuedCompared) {
    at = 0;
    while (at < m_ExpectedParsed.size() && (!m_ExpectedParsed[at].bValid || m_ExpectedParsed[at].iFrame < frame)) ++at;
  } else {
    ++at;
  }
  if (at >= m_ExpectedParsed.size() || !m_ExpectedParsed[at].bValid || m_ExpectedParsed[at].iFrame != frame) {
    Report("simulate: out of sync at frame %d: the expected output has no line of that frame", frame);
    return false;
  }
  const ULONGLONG(&expected)[18] = m_ExpectedParsed[at].pairs;
  for (int pair = 0; pair < 18; ++pair) {
    const BYTE rule = kSimContinuedCompare[pair];
    if (rule == kSimCompareNone) continue;
    if (rule == kSimCompareDirect) {
      if (actual[pair] == expected[pair]) continue;
      Report("simulate: out of sync at frame %d: pair %d is %016llX, expected %016llX", frame, pair,
             static_cast<unsigned long long>(actual[pair]), static_cast<unsigned long long>(expected[pair]));
      return false;
    }
    if (!m_bContinuedCompared) continue;
    const ULONGLONG grew = actual[pair] - m_LastPairs[pair];
    const ULONGLONG shouldGrow = expected[pair] - m_ExpectedParsed[m_iExpectedAt].pairs[pair];
    if (grew == shouldGrow) continue;
    Report("simulate: out of sync at frame %d: pair %d grew by %016llX since the last gathering, expected %016llX",
           frame, pair, static_cast<unsigned long long>(grew), static_cast<unsigned long long>(shouldGrow));
    return false;
  }
  const std::string& expectedState = m_ExpectedStates[at];
  if (!expectedState.empty() && expectedState != state) {
    Report("simulate: out of sync at frame %d: expected \"%s\"", frame, expectedState.c_str());
    return false;
  }
  m_iExpectedAt = at;
  m_bContinuedCompared = true;
  std::copy(std::begin(actual), std::end(actual), std::begin(m_LastPairs));
  return true;
}

bool CSimulationGame::CheckBeforeRun() {
  // The saves' folder takes a file now, not only when a save's frame comes.
  bool saves = false;
  for (const SSimOrder& order : m_Script.orders) {
    if (order.iFrame > m_Options.iLastFrame) {
      const SSimOrderKind* kind = GetSimOrderKind(order.iOrder);
      Refuse(order,
             order.bSave        ? "save"
             : order.bResources ? "resources"
             : order.bAnswer    ? "answer"
             : order.bChat      ? "chat"
             : kind != nullptr  ? kind->pszName
                                : "?",
             "frame " + std::to_string(order.iFrame) + " is after the last frame " +
                 std::to_string(m_Options.iLastFrame) + " (-frames): never given");
      continue;
    }
    saves = saves || order.bSave;
  }
  if (saves) {
    std::string reason;
    if (!SimCheckFolderWritable(m_Options.strSaveFolder, reason)) {
      Report("simulate: the saves' folder \"%s\" cannot be written: %s",
             m_Options.strSaveFolder.empty() ? "." : m_Options.strSaveFolder.c_str(), reason.c_str());
      return false;
    }
  }
  if (!m_Options.strDumpFolder.empty()) {
    std::string reason;
    if (!SimCheckFolderWritable(m_Options.strDumpFolder, reason)) {
      Report("simulate: the folder \"%s\" (-out) cannot be written: %s", m_Options.strDumpFolder.c_str(),
             reason.c_str());
      return false;
    }
  }
  if (!m_Options.strEntitiesPath.empty()) {
    std::string reason;
    if (!SimCheckFolderWritable(SimFolderOf(m_Options.strEntitiesPath), reason)) {
      Report("simulate: the entities file \"%s\" cannot be written: %s", m_Options.strEntitiesPath.c_str(),
             reason.c_str());
      return false;
    }
  }
  if (m_bFailed) Report("simulate: the run stops at the refused order (-strict)");
  return !m_bFailed;
}

bool CSimulationGame::Begin() {
  if (!ReadInputs() || !CheckBeforeRun() || !Start()) return false;
  // A game continued from a save has given the orders up to the save's
  // frame already; it runs on to a later frame.
  const LONG savedFrame = m_bFromSave ? m_pServer->m_iServerFrame : 0;
  if (m_bFromSave && m_Options.iLastFrame <= savedFrame) {
    Report("simulate: -frames %d is not after the save's frame %d", static_cast<int>(m_Options.iLastFrame),
           static_cast<int>(savedFrame));
    return false;
  }
  while (m_iNextOrder < m_Script.orders.size() && m_Script.orders[m_iNextOrder].iFrame <= savedFrame) ++m_iNextOrder;
  if (m_bFromSave && !m_Options.strSaveWhenLoaded.empty() && !Save(m_Options.strSaveWhenLoaded)) return false;
  // The two first frames.
  for (int i = 0; i < 2; ++i)
    if (!Step()) return false;
  return true;
}

bool CSimulationGame::AtEnd() {
  if (m_iStarted < 2 || m_pServer->m_iServerFrame < m_Options.iLastFrame) return false;
  // The orders and saves of the last frame.
  IssueOrders(m_pServer->m_iServerFrame);
  return true;
}

bool CSimulationGame::Step() {
  // The orders of a frame are given before its step.
  IssueOrders(m_pServer->m_iServerFrame);
  if (m_bFailed) {
    Report("simulate: the run stops at the refused order (-strict)");
    return false;
  }
  // One pass of the session's frame with the clock one frame further.
  const LONG before = m_pServer->m_iServerFrame;
  g_llSimClockNs += static_cast<LONGLONG>(m_pServer->m_i64FrameLength) * 1000;
  g_GameControl.Think();
  if (m_pServer->m_iServerFrame != before + 1) {
    Report("simulate: the session's frame ran %d frames instead of one",
           static_cast<int>(m_pServer->m_iServerFrame - before));
    m_bFailed = true;
    return false;
  }
  ++m_iStarted;
  if (Gathered()) return true;
  std::fflush(m_pOut);
  // With -out the dump goes into that folder and nowhere else; without it,
  // to the log's own outputs.
  const bool own = !m_Options.strDumpFolder.empty();
  SSimDumpSink sink;
  sink.strPath = SimJoin(m_Options.strDumpFolder, GameServerCrc::kDumpLogName);
  if (own) XxxSetLogSinkOverride(&SimDumpSink, &sink);
  m_pServer->m_pGameServerCrc->WriteOutOfSyncDump(0);
  if (own) XxxSetLogSinkOverride(nullptr, nullptr);
  if (own && !sink.bWritten)
    Report("simulate: the out-of-sync dump \"%s\" cannot be written: %s", sink.strPath.c_str(),
           sink.strReason.empty() ? "nothing was written" : sink.strReason.c_str());
  else
    Report("simulate: the out-of-sync dump went to \"%s\"", own ? sink.strPath.c_str() : GameServerCrc::kDumpLogName);
  return false;
}

namespace {

DWORD SimBits(float value) {
  DWORD bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

bool SimWriteEntities(const std::string& path, std::string& reason) {
  std::string text;
  SEntitySlotIterator it(nullptr);
  char line[160];
  while (SEntity* e = it.Next()) {
    std::snprintf(line, sizeof line, "%u %u %u %u %08X %08X %08X %08X %08X %08X\n", unsigned{e->Id.wId},
                  static_cast<unsigned>(e->Id.uqId), unsigned{e->wTypeIndex}, unsigned{e->Owner},
                  static_cast<unsigned>(SimBits(e->fpPos.x)), static_cast<unsigned>(SimBits(e->fpPos.y)),
                  static_cast<unsigned>(SimBits(e->fpPos.z)), static_cast<unsigned>(SimBits(e->fHp)),
                  static_cast<unsigned>(SimBits(e->fMana)), static_cast<unsigned>(SimBits(e->Dir)));
    text += line;
  }
  return SimReplaceFile(path, text.data(), text.size(), reason);
}

bool CSimulationGame::Finish() {
  std::fflush(m_pOut);
  std::string reason;
  if (!m_Options.strEntitiesPath.empty() && !SimWriteEntities(m_Options.strEntitiesPath, reason)) {
    Report("simulate: the entities file \"%s\" cannot be written: %s", m_Options.strEntitiesPath.c_str(),
           reason.c_str());
    m_bFailed = true;
    return false;
  }
  if (m_bFailed) return false;
  // A continued run compares the frames both runs have: an expected
  // output that goes on past this run's end is not a difference.
  if (m_bCompare && m_bFromSave) return true;
  if (m_bCompare && m_iLine < m_Expected.size()) {
    Report("simulate: out of sync: the run ended after %zu line(s), the expected output has %zu", m_iLine,
           m_Expected.size());
    return false;
  }
  return true;
}

std::string FormatSimulationLine(LONG frame, const DWORD (&pairs)[18][2]) {
  std::string line = std::to_string(frame);
  char pair[24];
  for (const auto& p : pairs) {
    std::snprintf(pair, sizeof pair, " %08X%08X", static_cast<unsigned>(p[1]), static_cast<unsigned>(p[0]));
    line += pair;
  }
  return line;
}

std::string FormatSimulationState(LONG frame) {
  struct SCount {
    int units = 0;
    int buildings = 0;
  };
  SCount counts[kSimPlayerSlots];
  SEntitySlotIterator it(nullptr);
  while (SEntity* e = it.Next()) {
    if (e->DeadTime != 0 || e->pType == nullptr || e->Owner >= kSimPlayerSlots) continue;
    const BYTE kind = e->pType->cType;
    if (kind == kSimUnitKind || kind == kSimHeroKind) ++counts[e->Owner].units;
    if (kind == kSimBuildingKind) ++counts[e->Owner].buildings;
  }
  std::string line = "state " + std::to_string(frame) + ":";
  char part[160];
  const char* separator = " ";
  for (int slot = 0; slot < kSimPlayerSlots; ++slot) {
    const SPlayerRecord& record = g_aPlayerRecords[slot];
    if ((record.dwFlags & kPlayerFlagActive) == 0) continue;
    std::snprintf(part, sizeof part, "%splayer %d units %d buildings %d gold %.1f wood %.1f stone %.1f mana %.1f",
                  separator, slot, counts[slot].units, counts[slot].buildings,
                  static_cast<double>(record.afResources[0]), static_cast<double>(record.afResources[1]),
                  static_cast<double>(record.afResources[2]), static_cast<double>(record.afResources[3]));
    line += part;
    // A result, once given, follows the player's figures.
    if ((record.dwFlags & kPlayerFlagVictorious) != 0) line += " won";
    if ((record.dwFlags & kPlayerFlagDefeated) != 0) line += " out";
    separator = "; ";
  }
  return line;
}

std::string FormatSimulationTriggers(LONG frame) {
  const ScenarioTriggers* triggers = g_pScenarioTriggers;
  const int running = triggers != nullptr && triggers->GetRunning() != nullptr ? triggers->GetRunning()->GetCount() : 0;
  // The computer players' side of the triggers: the pending AI lists and
  // every holder's general and tasks.
  DWORD crc = triggers != nullptr ? TriggerPendingAIChecksum(triggers->m_PendingAI, 0xFFFFFFFFu) : 0xFFFFFFFFu;
  for (const SPlayerRecord& record : g_aPlayerRecords)
    if (record.pAIHolder != nullptr) crc = record.pAIHolder->TaskChecksum(crc);
  // The variables: the CRC-32 of the 255 scenario values (their bits, in
  // the byte order of this machine's floats) and the 16 team masks.
  DWORD vars = 0xFFFFFFFFu;
  if (const TriggerVariableTable* table = triggers != nullptr ? triggers->GetVariables() : nullptr) {
    vars = XxxCrc32(table->afValues, sizeof table->afValues, &vars);
    for (const TriggerTeam& team : table->aTeams) vars = XxxCrc32(&team.dwMembers, sizeof team.dwMembers, &vars);
  }
  char line[192];
  std::snprintf(line, sizeof line, "triggers %d: running %d time %u rate %d vars %08x ai %08x", static_cast<int>(frame),
                running, triggers != nullptr ? static_cast<unsigned>(triggers->m_dwTriggerTime) : 0u,
                triggers != nullptr ? static_cast<int>(triggers->m_iCallingRate) : 0, static_cast<unsigned>(~vars),
                static_cast<unsigned>(~crc));
  return line;
}

CSimulation::CSimulation(const SSimulationOptions& options, std::FILE* out, std::FILE* err)
    : m_pGame(new CSimulationGame(options, out, err)) {}

CSimulation::~CSimulation() { delete m_pGame; }

bool CSimulation::Start() { return m_pGame->Begin(); }
bool CSimulation::Step() { return m_pGame->Step(); }
bool CSimulation::AtEnd() { return m_pGame->AtEnd(); }
bool CSimulation::Finish() { return m_pGame->Finish(); }
bool CSimulation::Failed() const { return m_pGame->Failed(); }
bool CSimulation::Save(const std::string& name) { return m_pGame->SaveNow(name); }
LONG CSimulation::GetFrame() const { return m_pGame->GetFrame(); }

const CEntityCollection& CSimulation::GetEntityCollection() const { return m_pGame->GetEntityCollection(); }

int RunSimulation(const SSimulationOptions& options, std::FILE* out, std::FILE* err) {
  if (g_pGameServer != nullptr) {
    std::fprintf(err, "simulate: a game server is running already\n");
    return kSimExitFailed;
  }
  // A replay plays through the game control, as the game plays it.
  if (!options.strLoadPath.empty() && IsReplayFile(options.strLoadPath)) return RunReplay(options, out, err);
  if (!options.strLoadPath.empty() && IsSavedGameFile(options.strLoadPath)) return RunSavedGame(options, out, err);
  bool started = false;
  try {
    CSimulation run(options, out, err);
    started = run.Start();
    if (!started) return kSimExitFailed;
    while (!run.AtEnd())
      if (!run.Step()) return run.Failed() ? kSimExitFailed : kSimExitOutOfSync;
    if (run.Finish()) return kSimExitOk;
    return run.Failed() ? kSimExitFailed : kSimExitOutOfSync;
  } catch (CXxxCException& e) {
    std::fflush(out);
    std::fprintf(err, "simulate: the game stopped [%#010x: %s]\n", static_cast<unsigned>(e.GetCode()), e.GetText());
    return kSimExitFailed;
  }
}

bool IsSimulationCommandLine(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-simulate") == 0 || std::strcmp(argv[i], "-load") == 0) return true;
  return false;
}

bool ParseSimulationArguments(int argc, char** argv, SSimulationOptions& options, std::string& error) {
  auto number = [&](const char* text, LONG low, LONG high, LONG* value) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < low || v > high) return false;
    *value = static_cast<LONG>(v);
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    auto value = [&]() -> const char* { return argv[++i]; };
    if (const int words = XxxDataFolderArgument(argc, argv, i)) {
      i += words - 1;  // the game data's folder: read by the start-up
    } else if (arg == "-data") {
      // Nothing after it: the start-up takes the folder beside the program.
    } else if (arg == "-simulate" && hasValue) {
      options.strScenario = value();
    } else if (arg == "-load" && hasValue) {
      options.strLoadPath = value();
    } else if (arg == "-script" && hasValue) {
      options.strScriptPath = value();
    } else if (arg == "-entities" && hasValue) {
      options.strEntitiesPath = value();
    } else if (arg == "-expect" && hasValue) {
      options.strExpectPath = value();
    } else if (arg == "-out" && hasValue) {
      options.strSaveFolder = value();
      options.strDumpFolder = options.strSaveFolder;
    } else if (arg == "-frames" && hasValue) {
      if (!number(value(), 3, kSimMaxFrame, &options.iLastFrame)) {
        error = "-frames takes a frame from 3 to " + std::to_string(kSimMaxFrame);
        return false;
      }
    } else if (arg == "-seed" && hasValue) {
      LONG seed = 0;
      if (!number(value(), 0, 0x7FFFFFFF, &seed)) {
        error = "-seed takes a number from 0 to 2147483647";
        return false;
      }
      options.dwSeed = static_cast<DWORD>(seed);
    } else if (arg == "-local" && hasValue) {
      LONG slot = 0;
      if (!number(value(), 0, 11, &slot)) {
        error = "-local takes a player slot from 0 to 11";
        return false;
      }
      options.iLocalSlot = static_cast<int>(slot);
      options.bLocalSlotGiven = true;
    } else if (arg == "-strict") {
      options.bStopOnRefusal = true;
    } else if (arg == "-save-at" && i + 2 < argc) {
      LONG frame = 0;
      if (!number(value(), 3, kSimMaxFrame, &frame)) {
        error = "-save-at takes a frame from 3 to " + std::to_string(kSimMaxFrame) + " and a file name";
        return false;
      }
      options.extraSaves.emplace_back(frame, value());
    } else {
      error = "unknown or incomplete argument \"" + arg + "\"";
      return false;
    }
  }
  if (options.strScenario.empty() == options.strLoadPath.empty()) {
    error = "either -simulate <scenario> or -load <save> is needed";
    return false;
  }
  return true;
}
