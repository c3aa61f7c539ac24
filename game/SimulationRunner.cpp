#include "game/SimulationRunner.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
#include "ai/AIBattleSimulation.h"
#include "ai/AIPlayerHolder.h"
#include "ai/objects/AIThink.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIMilitary.h"
#include "ai/army/AITacticsStrategic.h"
#include "ai/bases/AIBaseList.h"
#include "ai/debug/AIDebugView.h"
#include "ai/economy/AIEconomyFacts.h"
#include "ai/player/AIPlayer.h"
#include "ai/spells/AISpellType.h"
#include "ai/strategy/AISkirmishTactic.h"
#include "ai/strategy/AIStrategy.h"
#include "files/Console.h"
#include "chess/ChessComponent.h"
#include "chess/engine/ChessEngine.h"
#include "files/XxxLanguage.h"
#include "gameserver/players/PlayerRecords.h"
#include "game/SimulationAi.h"
#include "game/SimulationChecks.h"
#include "game/SimulationFiles.h"
#include "game/SimulationNet.h"
#include "game/SimulationOrders.h"
#include "game/SimulationSave.h"
#include "game/SimulationScript.h"
#include "game/SimulationSounds.h"
#include "game/dialogs/PlayerStatSummary.h"
#include "game/panels/PanelHud.h"
#include "game/interface/GameTriggerPresentation.h"
#include "game/interface/GameTriggerView.h"
#include "game/interface/UiMessages.h"
#include "game/interface/TriggerPresentationState.h"
#include "game/interface/UiGlobals.h"
#include "game/session/GameControlPreload.h"
#include "game/session/GameControl.h"
#include "game/session/GameControlCalls.h"
#include "game/session/GameMessageDispatch.h"
#include "game/gamefiles/GameFile.h"
#include "game/gamefiles/GameFileArchive.h"
#include "core/errors/ErrorMessages.h"
#include "files/MemoryStream.h"
#include "game/players/Player.h"
#include "gamedata/preload/GamePreload.h"
#include "gamedata/tables/BuildingBaseTable.h"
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
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"
#include "net/NetAddress.h"
#include "net/NetSystem.h"
#include "platform/win32/Win32Time.h"
#include "sound/events/SoundEventHandler.h"
#include "triggers/ScenarioTrigger.h"
#include "triggers/ScenarioTriggers.h"
#include "core/objects/Crc32.h"
#include "triggers/TriggerGameResults.h"
#include "triggers/TriggerVariables.h"
#include "triggers/TriggerAIActions.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/control/AttributeTarget.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"
#include "world/map/Map.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TerrainLayers.h"
#include "gameserver/grid/WorldGrid.h"
#include "core/system/FloatRounding.h"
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
// The computer players' difficulty: "Hard", whose handicap factor is 1.
constexpr LONG kSimComputerDifficulty = 2;

// The largest file a run reads (a save, a script, expected lines).
constexpr std::size_t kSimMaxFileSize =
    kSimSaveFixedSize + kSimSaveMaxName + kSimSaveMaxStartBlock + kSimSaveMaxServer + kSimSaveMaxPlayers +
    std::size_t{kSimSaveMaxTypeTables} + std::size_t{kSimSaveMaxPresentation} + std::size_t{kSimSaveMaxAI} +
    std::size_t{kSimSaveRunSize};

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

// The version of the run's entry of a saved game (kRunStateEntry); version
// 1 has no run part.
constexpr DWORD kSimRunStateVersion = 2;
constexpr DWORD kSimRunStateVersionWithoutRun = 1;

// The run's counts, and the statistics hook the game had before the run
// put its own in front of it.
SSimRunCounts g_SimRunCounts;
void (*g_pfnSimKeptEntityEvent)(int player, int typeIndex, int event) = nullptr;
bool g_bSimCountsHooked = false;

// A unit trained (it left its production queue) or a building finished,
// then what the game counts of it.
void SimCountEntityEvent(int player, int typeIndex, int event) {
  if (player >= 0 && player < kSimRunSlots && (event == kTypeEventUnqueued || event == kTypeEventProduced)) {
    const SEntityType* type = GetPlayerEntityType(typeIndex, player);
    const BYTE kind = type != nullptr ? type->cType : 0;
    if (event == kTypeEventUnqueued && (kind == kSimUnitKind || kind == kSimHeroKind))
      ++g_SimRunCounts.adwTrained[player];
    if (event == kTypeEventProduced && kind == kSimBuildingKind) ++g_SimRunCounts.adwBuilt[player];
  }
  if (g_pfnSimKeptEntityEvent != nullptr) g_pfnSimKeptEntityEvent(player, typeIndex, event);
}

void SimCountSpellOrder(int slot) {
  if (slot >= 0 && slot < kSimRunSlots) ++g_SimRunCounts.adwCasts[slot];
}

void SimHookCounts(bool on) {
  if (on == g_bSimCountsHooked) return;
  if (on) {
    g_pfnSimKeptEntityEvent = g_PlayerStatisticsHooks.pfnEntityEvent;
    g_PlayerStatisticsHooks.pfnEntityEvent = &SimCountEntityEvent;
    AISetSpellOrderListener(&SimCountSpellOrder);
  } else {
    if (g_PlayerStatisticsHooks.pfnEntityEvent == &SimCountEntityEvent)
      g_PlayerStatisticsHooks.pfnEntityEvent = g_pfnSimKeptEntityEvent;
    g_pfnSimKeptEntityEvent = nullptr;
    AISetSpellOrderListener(nullptr);
  }
  g_bSimCountsHooked = on;
}

// The computer player of a slot 0-11 (null: none).
const CAIPlayer* SimComputerPlayer(int slot) {
  const CAIPlayerHolder* holder = g_aPlayerRecords[slot].pAIHolder;
  return holder != nullptr ? holder->GetPlayer() : nullptr;
}

// Whether a computer player stands still: workers and gold or wood, but
// no order for too long. What it has of both.
bool SimHasWorkersAndResources(int slot) {
  const SPlayerRecord& record = g_aPlayerRecords[slot];
  if (record.afResources[0] <= 0.0f && record.afResources[1] <= 0.0f) return false;
  const SAIEconomyFacts& facts = AIGetEconomyFacts();
  SEntitySlotIterator it(nullptr);
  while (SEntity* e = it.Next())
    if (e->Owner == slot && e->DeadTime == 0 && e->pType != nullptr && facts.pfnHasHarvestData != nullptr &&
        facts.pfnHasHarvestData(e))
      return true;
  return false;
}

std::vector<BYTE> SimStreamBytes(const CXxxDArrayBase& array) {
  const BYTE* items = array.GetItems();
  return items != nullptr ? std::vector<BYTE>(items, items + array.GetCount()) : std::vector<BYTE>();
}

}  // namespace

// The run's clock: the performance counter stepped by one frame length per
// pass of the session's frame, so that every pass runs exactly one frame.
LONGLONG g_llSimClockNs = 0;
LONGLONG SimClock() { return g_llSimClockNs; }
LONG SimServerFrame() { return g_pGameServer != nullptr ? g_pGameServer->m_iServerFrame : 0; }

class CSimulationGame;

namespace {

// What the session calls of the run: no configuration is saved and no
// "LastReplay" written (the run's outputs are its lines and its saves),
// the game peer speaks for every player, and the run's own steps come in
// where the session's start leaves room for them.
class CSimulationCalls : public IGameControlCalls {
 public:
  explicit CSimulationCalls(CSimulationGame& game) : m_Game(game) {}
  void SaveConfig() override {}
  DWORD SaveReplay(const char*) override { return GAMECONTROL_OK; }
  void PeerStartGame(CMemoryStream* network) override;
  void ContinueStartedGame() override;
  void BeforeStartFrame() override;
  bool SaveRunState(CMemoryStream& stream) override;

 private:
  CSimulationGame& m_Game;
};

}  // namespace

// One game of the run, from its start to its end.
class CSimulationGame {
 public:
  CSimulationGame(const SSimulationOptions& options, std::FILE* out, std::FILE* err)
      : m_Options(options), m_pOut(out), m_pErr(err), m_Calls(*this) {}
  ~CSimulationGame() { End(); }

  bool Begin();
  bool Step();
  bool AtEnd();
  bool Finish();
  LONG GetFrame() const { return m_pServer != nullptr ? m_pServer->m_iServerFrame : 0; }
  // Whether the run stopped for a fault of its own (a refused order under
  // -strict, a file that cannot be written), not for a difference.
  bool Failed() const { return m_bFailed; }
  const CEntityCollection& GetEntityCollection() const { return GameControlEntityCollection(); }
  // The network of a LAN game (null: a game of this machine).
  CSimulationNet* Net() const { return m_pNet.get(); }
  bool SaveNow(const std::string& name) { return Save(name); }
  // The run's own entry of a saved game (kRunStateEntry).
  void WriteRunState(CXxxMemStream& writer);
  // The session's start: the run's own part once the server and the
  // computer players are made (a save's state, the computer players'
  // scripts, the local slot); throws the code of a failure.
  void ContinueStart();
  // Before each of the start's two first frames: their orders, and the
  // clock one frame further, as before every frame of the run.
  void BeforeStartFrame() {
    if (g_pGameServer == nullptr) return;
    IssueOrders(g_pGameServer->m_iServerFrame);
    g_llSimClockNs += static_cast<LONGLONG>(g_pGameServer->m_i64FrameLength) * 1000;
  }

 private:
  bool ReadInputs();
  // Checks made before the first frame: the orders after the last frame,
  // the folders and files the run will write.
  bool CheckBeforeRun();
  // Names an order that cannot be carried out; under -strict the run stops.
  void Refuse(const SSimOrder& order, const char* name, const std::string& why);
  // Compares a gathering of a continued run, its pairs and state line (the
  // comparison rules above); false when it differs (reported).
  bool CompareContinued(const DWORD (&words)[18][2], const std::string& state, const std::vector<std::string>& ai);
  // The ai and army lines of a gathering against the expected ones; false
  // at the first that differs (reported).
  bool CompareAiLines(const std::vector<std::string>& expected, const std::vector<std::string>& actual);
  // The path the session creates the game from: the data set's scenario, or
  // a file made from the description; false (reported) when there is none.
  bool ScenarioPath(std::string& path);
  bool Start();
  // Waits until the next frame is due on the wall clock (-realtime).
  void PaceFrame();
  std::chrono::steady_clock::time_point m_PaceStart;
  long m_iPacedFrames = 0;
  // A save's start block; false (reported) when it cannot be read.
  bool ReadStartBlock();
  void End();
  // The save's state over the started game (ContinueStart).
  void ContinueSaved();
  // A saved game of the game, read by the session's start: the run's own
  // entry over it (ContinueStart).
  void ContinueSavedGame();
  // What both kinds of save continue alike once the game's state is read:
  // the trigger presentation state, the target counter, the free records,
  // the slot remap, the orders already given.
  void ContinueFromSave();
  // The run's own entry of a saved game; false (reported) when it is
  // damaged.
  bool ReadRunState();
  // The computer players: with the scenario's scripts as the session made
  // them, without when the run's script speaks for them; each order they
  // give is reported.
  void StartAIPlayers();
  void IssueOrders(LONG frame);
  void IssueOrder(const SSimOrder& order);
  // withGame: the game's saved game beside the run's own file (none for
  // the save made while a loaded game starts, before the game runs: the
  // game control saves only a running game).
  bool Save(const std::string& name, bool withGame = true);
  // Prints what the players were shown since the last gathering (notices,
  // quest changes, this machine's view) and the results given.
  void PrintShown();
  // Prints a new gathering; false when it differs from the expected line.
  bool Gathered();
  // The same, and a gathering that differs writes the out-of-sync dump.
  bool GatheredOrDumped();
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
  CSimulationCalls m_Calls;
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
  // The ai, army and chess lines that follow each expected state line.
  std::vector<std::vector<std::string>> m_ExpectedAi;
  // A continued run: the frame of its save.
  LONG m_iSavedFrame = 0;
  // Set while the run's chess settings and move lines are installed.
  bool m_bChess = false;
  void StartChess();
  // The slots the run made computer players (its options' and its save's).
  DWORD m_dwComputerSlots = 0;
  // The run part of a saved game's run entry (ContinueSavedGame).
  SSimRunCounts m_LoadedRun;
  // Per slot the event sequence of its computer player's orders at the
  // last change and the frame of it: a player that gives no order for
  // kSimStoppedFrames while it has workers and resources fails the run.
  DWORD m_adwLastSequence[kSimRunSlots] = {};
  LONG m_aiLastOrderFrame[kSimRunSlots] = {};
  bool m_abWatched[kSimRunSlots] = {};
  bool CheckComputerPlayersAct();
  // The game ended before the last frame and its last lines are printed.
  bool m_bEndShown = false;
  SSimSave m_Loaded;
  bool m_bFromSave = false;
  // The save is a saved game of the game (a game-file package), which the
  // session's start reads; m_Loaded then holds only its presentation part.
  bool m_bFromGameFile = false;
  // The code a save's state was refused with in the start (0: none).
  DWORD m_dwDamaged = 0;
  // A loaded game's type tables, read by the server's start.
  std::optional<CSavedTypeTablesLoad> m_Tables;
  std::string m_strScenario;
  // The folder of a scenario made from its description (removed at the end).
  std::string m_strDescribedFolder;
  GameServer* m_pServer = nullptr;
  // The session holds the game (ended with the run).
  bool m_bSession = false;
  bool m_bPresentation = false;
  DWORD m_dwGatherings = 0;
  int m_iStarted = 0;
  DWORD m_dwLoadedPointer = 0;
  DWORD m_dwLoadedIncrement = 0;
  // The target counter of the save (a start block without it leaves the
  // counter as the load left it).
  bool m_bLoadedTargetId = false;
  // The entity table's unique counter and free records of the save.
  bool m_bLoadedFreeSlots = false;
  DWORD m_dwLoadedUniqueCounter = 0;
  std::vector<SEntityFreeRun> m_LoadedFreeRuns;
  DWORD m_dwLoadedTargetId = 0;
  // A loaded game brings its entities back in new slots: the slot each
  // saved slot came back in (empty when the game was not loaded), so that
  // the script's slots name the entities they named in the saved game.
  std::vector<WORD> m_SlotRemap;
  // A LAN game's network, and the forged order of VORNA_TEST_FORGE (frame
  // -1: none).
  std::unique_ptr<CSimulationNet> m_pNet;
  LONG m_iForgeFrame = -1;
  int m_iForgeSlot = 0;
  // The frame after whose lines the copy stops itself (VORNA_TEST_STOP;
  // -1: none).
  LONG m_iStopFrame = -1;
  void Forge();
  // The run's sound (-sounds), open while the game runs.
  std::unique_ptr<CSimulationSounds> m_pSounds;
  // One frame of a LAN game: the passes until the peer releases it.
  bool StepNetworked(LONG before);
  WORD SlotOf(WORD slot) const {
    return slot < m_SlotRemap.size() && m_SlotRemap[slot] != 0 ? m_SlotRemap[slot] : slot;
  }
};

void CSimulationCalls::PeerStartGame(CMemoryStream* network) {
  IGameControlCalls::PeerStartGame(network);
  // A LAN game: the room's hand-over made the peer speak for this
  // machine's slot; the run hears the peer's drops first.
  if (CSimulationNet* net = m_Game.Net()) {
    net->Attach(CNet::GetPeer());
    return;
  }
  CNet::GetPeer()->SetOwnedPlayers((1u << kNetPlayerCount) - 1);
}

void CSimulationCalls::ContinueStartedGame() { m_Game.ContinueStart(); }
bool CSimulationCalls::SaveRunState(CMemoryStream& stream) {
  CXxxDArrayBase bytes;
  {
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &bytes);
    m_Game.WriteRunState(writer);
  }
  if (bytes.count > 0) stream.Write(bytes.items, static_cast<int>(bytes.count));
  return true;
}
void CSimulationCalls::BeforeStartFrame() { m_Game.BeforeStartFrame(); }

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
        m_ExpectedAi.emplace_back();
      } else if (line.rfind("state ", 0) == 0 && !m_ExpectedStates.empty() && m_ExpectedStates.back().empty()) {
        m_ExpectedStates.back() = line;
      } else if ((line.rfind("ai ", 0) == 0 || line.rfind("army ", 0) == 0 || line.rfind("chess ", 0) == 0) &&
                 !m_ExpectedAi.empty()) {
        m_ExpectedAi.back().push_back(line);
      }
    }
    m_bCompare = true;
  }
  if (!m_Options.strLoadPath.empty() && IsSavedGameFile(m_Options.strLoadPath)) {
    m_bFromSave = true;
    m_bFromGameFile = true;
    return ReadRunState();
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


namespace {

// The results the scenario rules gave, as the run prints them after the
// state line of the gathering that follows (or with the last lines of a
// game that ends with them).
std::vector<std::string> g_SimResultLines;
// Set when the game has ended for the player the run plays: its result
// came without the end-of-scenario box, so the interface leaves the game
// at the end of that frame, and the run ends with it.
bool g_bSimGameEnded = false;
// The session's own end-of-scenario message, called after the run noted
// the result.
decltype(STriggerGameHooks::pfnShowEndScenarioMessage) g_pfnSimKeptEndMessage = nullptr;

// The engine moves of a chess game carried out since the last gathering,
// as the run prints them after its ai lines: "chess <frame>: colour <c>
// <file>,<rank> to <file>,<rank> thought from <frame>".
std::vector<std::string> g_SimChessLines;

void SimNoteChessMove(LONG frame, LONG thinkStart, int colour, BYTE from, BYTE to) {
  char line[128];
  std::snprintf(line, sizeof line, "chess %d: colour %d %d,%d to %d,%d thought from %d", static_cast<int>(frame), colour,
                ChessFile(from), ChessRank(from), ChessFile(to), ChessRank(to), static_cast<int>(thinkStart));
  g_SimChessLines.emplace_back(line);
}

void SimNoteResult(int player, int kind, bool showBox) {
  const char* what = kind == kTriggerEndVictory ? "wins" : kind == kTriggerEndFinished ? "sees the end" : "loses";
  const LONG frame = g_pGameServer != nullptr ? g_pGameServer->m_iServerFrame : 0;
  g_SimResultLines.push_back("result " + std::to_string(frame) + ": player " + std::to_string(player) + " " + what);
  // With the box the game goes on behind it until the player answers.
  if (!showBox && player == g_ucLocalPlayerSlot && ui::ConsoleNumber("ui_NoEndGame") == 0.0f) g_bSimGameEnded = true;
  if (g_pfnSimKeptEndMessage != nullptr) g_pfnSimKeptEndMessage(player, kind, showBox);
}

// The console the session's start reads its variables from, made when the
// process has none (a run of the tests); the run starts every player where
// the scenario places it. The program's start-up registers the random start
// as a tester variable with the default 1, and a tester variable answers
// its default outside the tester mode: the run sets the default too, so
// that the program and the tests start alike (a random start draws from
// the synchronised stream).
void SimStartConsole() {
  if (g_pConsole == nullptr && CreateConsole(0, CONSOLE_VERSION) != 0) return;
  const int index = g_pConsole->FindVariable("plr_RandomStartLocations");
  if (index > 0) {
    g_pConsole->SetVariableDefault(index, "0");
    g_pConsole->SetVariableSilent(index, "0");
  } else {
    g_pConsole->RegisterVariable("plr_RandomStartLocations", "0", 0x40, nullptr, nullptr, nullptr);
  }
}

}  // namespace

bool CSimulationGame::ScenarioPath(std::string& path) {
  if (!m_Options.strScenarioDescription.empty()) {
    // A scenario made from its description: a file of its own in a folder
    // of the run's, which the session reads as any scenario file.
    CScenario scenario(false);
    std::string error;
    if (!BuildScenarioFromDescription(m_Options.strScenarioDescription.c_str(), scenario, &error)) {
      Report("simulate: the scenario description cannot be read: %s", error.c_str());
      return false;
    }
    std::string folder = (std::filesystem::temp_directory_path() / "vorna-scenario-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
      Report("simulate: no folder for the described scenario: %s", std::strerror(errno));
      return false;
    }
    m_strDescribedFolder = folder;
    path = folder + "/Described.scn";
    try {
      SaveScenarioPackage(scenario, path.c_str());
    } catch (CXxxCException& e) {
      Report("simulate: the described scenario cannot be written [%#010x]", static_cast<unsigned>(e.GetCode()));
      return false;
    }
    return true;
  }
  const std::string& name = m_bFromSave ? m_Loaded.strScenario : m_Options.strScenario;
  if (!IsSafeScenarioName(name.c_str())) {
    Report("simulate: \"%s\" is not a scenario name of the data set", name.c_str());
    return false;
  }
  path = std::string(kScenarioFolder) + name;
  std::vector<BYTE> bytes;
  if (!g_GameData.ReadDataFile(path.c_str(), bytes)) {
    // Then the user's scenarios (where the editor saves them).
    CGameFile::SUserScenarioDamage damage;
    path = CGameFile::FindUserScenario(name.c_str(), &damage);
    if (path.empty() && !damage.strPath.empty()) {
      // The user's file of that name is there but does not read: say which
      // and why, rather than that there is none.
      const char* reason = XxxGetErrorText(damage.dwCode);
      std::string shown = damage.strPath;
      std::replace(shown.begin(), shown.end(), '\\', '/');
      Report("simulate: the user's scenario %s cannot be read [%#010x]%s%s", shown.c_str(),
             static_cast<unsigned>(damage.dwCode), reason != nullptr && *reason != '\0' ? ": " : "",
             reason != nullptr ? reason : "");
      return false;
    }
    if (path.empty()) {
      Report("simulate: the scenario \"%s\" is not in the data set nor among the user's scenarios", name.c_str());
      return false;
    }
  }
  m_strScenario = name;
  return true;
}

bool CSimulationGame::ReadStartBlock() {
  // The start block of a save continues the random stream where the save
  // left it: read as every other peer reads one (the rule switches, the
  // stream's pointer and increment, checked against the table), then the
  // target counter and the entity table's free records (a start block of
  // an earlier form ends before either; the load then leaves them as it
  // makes them).
  CXxxMemStream reader;
  reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(m_Loaded.startBlock.size()),
              m_Loaded.startBlock.empty() ? nullptr : m_Loaded.startBlock.data());
  DWORD result = NGameServerGlobals::SyncStartParameters(reader);
  if (result == 0 && reader.GetRemaining() >= 4) {
    m_dwLoadedTargetId = XxxReadDword(reader);
    m_bLoadedTargetId = true;
  }
  if (result == 0 && reader.GetRemaining() != 0 && !ReadFreeSlots(reader)) result = XXX_E_BADFORMAT;
  m_dwLoadedPointer = CSyncRand::st_Global.m_dwPointer;
  m_dwLoadedIncrement = CSyncRand::st_Global.m_dwIncrement;
  if (result == 0) return true;
  Report("simulate: the start block cannot be read [%#010x]", static_cast<unsigned>(result));
  return false;
}

void CSimulationGame::StartChess() {
  // A chess game's settings of the run (none of them changes what a frame
  // computes but the level and the delay, which its saves keep).
  if (m_Options.iChessDelayFrames > 0 && g_pConsole != nullptr) {
    ReadChessMoveDelayFrames();  // registers the variable
    const int index = g_pConsole->FindVariable("chess_MoveDelayFrames");
    if (index > 0) g_pConsole->SetVariableSilent(index, "%d", static_cast<int>(m_Options.iChessDelayFrames));
  }
  g_iChessComputerLevel = m_Options.iChessLevel;
  g_dwChessThreadDelayMs = static_cast<DWORD>(m_Options.iChessThreadDelayMs);
  g_pfnChessEngineMoved = &SimNoteChessMove;
  g_SimChessLines.clear();
  m_bChess = true;
}

bool CSimulationGame::Start() {
  // A saved game of the game is created from its own file; its start block
  // is the session's to read.
  std::string path = m_Options.strLoadPath;
  if (!m_bFromGameFile && !ScenarioPath(path)) return false;
  if (m_bFromSave && !m_bFromGameFile && !ReadStartBlock()) return false;
  SimStartConsole();
  StartChess();
  if (m_Options.IsNetGame()) {
    if (m_bFromSave) {
      Report("simulate: a LAN game starts from a scenario (-simulate), not from a save");
      return false;
    }
    m_pNet = std::make_unique<CSimulationNet>(m_Options, m_pErr);
    if (!m_pNet->Open()) return false;
  }
  // The game is the session's: created, started with the random start the
  // run's seed picks, and run pass by pass on the run's clock.
  XxxSetPerformanceCounterSource(&SimClock);
  g_llSimClockNs = 1000000000;
  // The sound engine on the null device before the game's start, which
  // loads the samples the scenario plays into its store.
  if (m_Options.bPrintSounds) {
    m_pSounds = std::make_unique<CSimulationSounds>(m_pOut, &SimClock, &SimServerFrame);
    std::string reason;
    if (!m_pSounds->Open(reason)) {
      Report("simulate: -sounds: %s", reason.c_str());
      m_pSounds.reset();
      XxxSetPerformanceCounterSource(nullptr);
      m_bFailed = true;
      return false;
    }
  }
  SetGameControlCalls(&m_Calls);
  SetGameStartPreloadServices(m_Options.pPreloadServices != nullptr ? m_Options.pPreloadServices
                              : m_pSounds != nullptr           ? m_pSounds->StartPreload()
                                                               : nullptr);
  SetGameStartPreloadProgress(m_Options.pPreloadProgress);
  m_bSession = true;
  // The run counts what the computer players train, finish and cast from
  // the start (a save's counts replace them when it is read).
  g_SimRunCounts = SSimRunCounts();
  g_GameControl.InitGame(true, false);
  // The run is the game's in-game loop for the scenario rules, and prints
  // the results they give.
  g_SimResultLines.clear();
  g_bSimGameEnded = false;
  g_pfnSimKeptEndMessage = g_TriggerGameHooks.pfnShowEndScenarioMessage;
  g_TriggerGameHooks.pfnShowEndScenarioMessage = &SimNoteResult;
  DWORD result = g_GameControl.CreateGame(path.c_str(), nullptr,
                                          m_bFromGameFile ? GAMECONTROL_MODE_SAVEDGAME : GAMECONTROL_MODE_NEWGAME, -1,
                                          nullptr);
  if (XxxFailed(result) && m_bFromGameFile) {
    ReportDamagedSave(result);
    return false;
  }
  if (XxxFailed(result)) {
    Report("simulate: the scenario \"%s\" cannot be loaded [%#010x]",
           m_strScenario.empty() ? "(described)" : m_strScenario.c_str(), static_cast<unsigned>(result));
    return false;
  }
  // As the main menu's skirmish takes them: slot 0 the local human, the
  // scenario's computer players in theirs; the run speaks for them all. (A
  // saved game brings its players with it.)
  // A guest's players are the host's room's.
  const bool guest = m_pNet != nullptr && !m_pNet->IsHost();
  if (!m_bFromGameFile && !guest) CPlayer::TakeScenarioSlots();
  // The human slots computer players play (-ai, or as the save keeps
  // them): a saved game of the game brings its players' kinds with it.
  m_dwComputerSlots = m_Options.dwComputerSlots | (m_bFromGameFile ? m_LoadedRun.dwComputerSlots
                                                   : m_bFromSave    ? m_Loaded.run.dwComputerSlots
                                                                    : 0);
  for (int slot = 0; slot < kSimRunSlots; ++slot) {
    if ((m_dwComputerSlots & (1u << slot)) == 0) continue;
    CPlayer* player = CPlayer::Get(slot);
    if (m_bFromGameFile) {
      if (player->IsComputer()) continue;
      Report("simulate: -ai %d: the saved game's player %d is no computer player, and a saved game keeps its players",
             slot, slot);
      return false;
    }
    if (!player->HasFlag(kPlayerFlagExisting)) {
      Report("simulate: -ai %d: the scenario has no player in slot %d", slot, slot);
      return false;
    }
    // (The game's start gives the slot's record the skirmish computer
    // player's type as well, as it does for the staging room's choice.)
    if (!player->IsComputer()) player->SetType(kPlayerTypeSkirmishAI);
  }
  // The computer players play at the difficulty whose handicap is 1: the
  // scenario's numbers (harvest loads and times, production times) stand
  // for them as written.
  for (int id = 0; id < kPlayerNormalCount && !m_bFromGameFile; ++id) {
    CPlayer* player = CPlayer::Get(id);
    if (player->HasFlag(kPlayerFlagExisting) && player->IsComputer()) player->m_iDifficulty = kSimComputerDifficulty;
  }
  // What the triggers show goes to the presentation of this game: its
  // notices and quest changes are printed with the state lines.
  StartGameTriggerPresentation().ListenForQuestLines();
  m_bPresentation = true;
  // This run has no window: what only this machine shows is printed, and
  // the trigger message box waits for the script's answer.
  SetGameTriggerViewRecording(true);
  if (g_pfnTriggerMessageBox == nullptr) InstallHeadlessTriggerMessage(true);
  // A loaded game's type tables: the server's start reads them over the
  // scenario's, the counters follow the saved entities.
  if (m_bFromSave && !m_bFromGameFile && m_Loaded.dwVersion >= kSimSaveVersionWithoutPresentation)
    m_Tables.emplace(m_Loaded.typeTables.data(), m_Loaded.typeTables.size(),
                     m_Loaded.dwVersion > kSimSaveVersionWithoutResearchGrants);
  const DWORD seed = m_Options.dwSeed;
  CSyncRand::st_SetFixedStartSeed(&seed);
  // A LAN game: the room is set up and counted down (the host's start
  // block, written at the countdown, carries the seed's random start).
  if (m_pNet != nullptr && !m_pNet->SetUp()) {
    CSyncRand::st_SetFixedStartSeed(nullptr);
    SetGameStartPreloadProgress(nullptr);
    m_bFailed = true;
    return false;
  }
  result = g_GameControl.StartGame();
  CSyncRand::st_SetFixedStartSeed(nullptr);
  if (m_Tables) m_Tables->EndStart();
  m_Tables.reset();
  SetGameStartPreloadProgress(nullptr);
  if (result != 0) {
    m_pServer = nullptr;
    if (m_dwDamaged != 0 || (m_bFromSave && !m_bFailed))
      ReportDamagedSave(m_dwDamaged != 0 ? m_dwDamaged : result);
    else if (!m_bFailed)
      Report("simulate: the game cannot be started [%#010x]", static_cast<unsigned>(result));
    m_bFailed = true;
    return false;
  }
  g_GameControl.SetStarted();
  // No pause of the session holds the run's frames.
  g_GameControl.SetPaused(false, true);
  g_GameControl.SetPaused(false, false);
  // Objects loaded once the game runs go through the start's services.
  if (m_Options.pPreloadServices != nullptr) SetPreloadServices(m_Options.pPreloadServices);
  m_pServer->m_i64LastFrameTime = static_cast<ULONGLONG>(g_llSimClockNs / 1000);
  return true;
}

void CSimulationGame::ContinueStart() {
  m_pServer = g_pGameServer;
  // The game's own statistics hooks are installed by now (the players'
  // set-up of the game start): the run's counts go in front of them.
  SimHookCounts(false);
  SimHookCounts(true);
  if (m_pServer->m_dwStartResult != XXX_OK)
    Report("simulate: damaged scenario data [%#010x]; the game goes on with what was read",
           static_cast<unsigned>(m_pServer->m_dwStartResult));
  if (m_bFromGameFile)
    ContinueSavedGame();
  else if (m_bFromSave)
    ContinueSaved();
  StartAIPlayers();
  // The slot this run plays: what only its player sees (camera, countdown,
  // selection) follows it; nothing of it reaches the simulation.
  g_ucLocalPlayerSlot = m_pNet != nullptr            ? static_cast<BYTE>(m_pNet->LocalSlot())
                        : m_Options.bLocalSlotGiven ? static_cast<BYTE>(m_Options.iLocalSlot)
                                                    : kNoPlayerSlot;
  g_ucLocalVisionSlot = kNoPlayerSlot;
  if (m_bFromSave && !m_Options.strSaveWhenLoaded.empty() && !Save(m_Options.strSaveWhenLoaded, false))
    throw CXxxException(XXX_E_STREAMWRITE);
}

void CSimulationGame::ContinueSaved() {
  try {
    CXxxMemStream reader;
    reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(m_Loaded.server.size()),
                m_Loaded.server.empty() ? nullptr : m_Loaded.server.data());
    m_pServer->Serialize(reader);
    if (reader.GetRemaining() != 0) throw CXxxException(XXX_E_BADFORMAT);
    // The saved entities were counted again as they were made: the
    // counters as they stood at the save.
    if (m_Tables) m_Tables->ReadCounters();
    // The computer players of the save replace those the start made; a
    // save of a run without their entry had none.
    DeleteAIPlayers();
    if (m_Loaded.dwVersion > kSimSaveVersionWithoutAI) {
      reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(m_Loaded.ai.size()),
                  m_Loaded.ai.empty() ? nullptr : m_Loaded.ai.data());
      const DWORD read = ReadAIPlayers(reader, &ReadAIScriptOrders, m_pServer->m_pServerSide);
      if (read != XXX_OK) throw CXxxException(read);
    }
  } catch (CXxxCException& e) {
    m_dwDamaged = XxxFailed(e.GetCode()) ? e.GetCode() : XXX_E_BADFORMAT;
    throw;
  }
  std::vector<BYTE>().swap(m_Loaded.server);
  // The scenario's entities were placed again by the start, which draws
  // from the stream; the game goes on with the stream where the save left
  // it.
  CSyncRand::st_Global.m_dwPointer = m_dwLoadedPointer;
  CSyncRand::st_Global.m_dwIncrement = m_dwLoadedIncrement;
  // The players' resources as they stood at the save (the game start made
  // them anew).
  for (const SSimSavePlayer& saved : m_Loaded.players) {
    SPlayerRecord& record = g_aPlayerRecords[saved.ucSlot];
    std::copy(std::begin(saved.afAmount), std::end(saved.afAmount), record.afResources);
    std::copy(std::begin(saved.afQueued), std::end(saved.afQueued), record.afQueuedResources);
    std::copy(std::begin(saved.afUsing), std::end(saved.afUsing), record.afUsingResources);
  }
  // The counts as they stood at the save (the start counted nothing the
  // uninterrupted run did not).
  g_SimRunCounts = m_Loaded.run;
  g_SimRunCounts.dwComputerSlots = m_dwComputerSlots;
  ContinueFromSave();
}

void CSimulationGame::ContinueSavedGame() {
  // The session's start read the game's entries: the server, the players
  // with their resources, the computer players, the start block, whose
  // random position the start goes back to before the first frames. The
  // scenario is the one the saved game names (a later save of the run
  // names it too).
  const std::string rel = g_GameControl.GetScenarioPathRel().GetText();
  const std::size_t folder = std::strlen(kScenarioFolder);
  m_strScenario = rel.compare(0, folder, kScenarioFolder) == 0 ? rel.substr(folder) : std::string();
  g_SimRunCounts = m_LoadedRun;
  g_SimRunCounts.dwComputerSlots = m_dwComputerSlots;
  ContinueFromSave();
}

void CSimulationGame::ContinueFromSave() {
  // The quest list and the in-game animation state, which trigger
  // conditions read, beside the trigger component's section.
  if (!m_Loaded.presentation.empty()) {
    try {
      CXxxMemStream state;
      state.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(m_Loaded.presentation.size()),
                 m_Loaded.presentation.data());
      SerializeTriggerPresentationState(state);
      if (state.GetRemaining() != 0) throw CXxxException(XXX_E_BADFORMAT);
    } catch (CXxxCException& e) {
      m_dwDamaged = XxxFailed(e.GetCode()) ? e.GetCode() : XXX_E_BADFORMAT;
      throw;
    }
  }
  // Placing them again also took target ids: the targets set from now on
  // take the ids they took in the saved game.
  if (m_bLoadedTargetId) CAttributeTarget::m_stdwId = m_dwLoadedTargetId;
  // The free records in the saved game's order, and its unique counter:
  // the entities made from now on take the slots and unique numbers they
  // took there (what the game does by slot, such as the spread of the
  // targeting thinkers' first wakes, goes on alike).
  if (m_bLoadedFreeSlots &&
      (g_pEntityManager == nullptr || !g_pEntityManager->RestoreFreeOrder(m_LoadedFreeRuns, m_dwLoadedUniqueCounter))) {
    m_dwDamaged = XXX_E_BADFORMAT;
    throw CXxxException(XXX_E_BADFORMAT);
  }
  if (g_pLoadRemap != nullptr) m_SlotRemap.assign(g_pLoadRemap, g_pLoadRemap + kLoadRemapSize);
  // A game continued from a save has given the orders up to the save's
  // frame already; it runs on to a later frame.
  const LONG savedFrame = m_pServer->m_iServerFrame;
  m_iSavedFrame = savedFrame;
  if (m_Options.iLastFrame <= savedFrame) {
    Report("simulate: -frames %d is not after the save's frame %d", static_cast<int>(m_Options.iLastFrame),
           static_cast<int>(savedFrame));
    m_bFailed = true;
    throw CXxxException(XXX_E_FAIL);
  }
  while (m_iNextOrder < m_Script.orders.size() && m_Script.orders[m_iNextOrder].iFrame <= savedFrame) ++m_iNextOrder;
  // The orders of the frame after the save's are given in the game's start,
  // before the game runs: the game's saved game cannot be written there.
  for (std::size_t i = m_iNextOrder; i < m_Script.orders.size(); ++i) {
    const SSimOrder& order = m_Script.orders[i];
    if (order.iFrame > savedFrame + 1) break;
    if (!order.bSave) continue;
    Report("simulate: a save at frame %d falls in the game's start (the frame after the save's frame %d); "
           "this run saves from frame %d on",
           static_cast<int>(order.iFrame), static_cast<int>(savedFrame), static_cast<int>(savedFrame + 2));
    m_bFailed = true;
    throw CXxxException(XXX_E_FAIL);
  }
}

void CSimulationGame::StartAIPlayers() {
  for (SPlayerRecord& record : g_aPlayerRecords) {
    if (record.pAIHolder == nullptr) continue;
    // Each order given is reported beside the saves.
    record.pAIHolder->m_OnOrder = [this](const CAIPlayerHolder& holder, std::size_t index) {
      Report("simulate: frame %d: computer player %d gives %s line %d", static_cast<int>(m_pServer->m_iServerFrame),
             holder.m_iSlot, holder.GetScriptName().c_str(), holder.GetScript()->GetLine(index));
    };
  }
}

void CSimulationGame::End() {
  // The last turns reach the other machines before this one goes.
  if (m_pNet != nullptr && !m_pNet->HostLost()) m_pNet->Linger();
  if (m_bSession) {
    if ((g_GameControl.GetFlags() & (GAMECONTROL_FLAG_RUNNING | GAMECONTROL_FLAG_STARTING)) != 0) {
      g_GameControl.LeaveGame(true);
      g_GameControl.EndGame();
    }
    m_Tables.reset();
    SetGameControlCalls(nullptr);
    SetGameStartPreloadServices(nullptr);
    SetGameStartPreloadProgress(nullptr);
    XxxSetPerformanceCounterSource(nullptr);
    m_bSession = false;
  }
  // Once the game has let its sounds go.
  m_pSounds.reset();
  SimHookCounts(false);
  g_SimRunCounts = SSimRunCounts();
  m_pServer = nullptr;
  if (m_bChess) {
    g_iChessComputerLevel = 0;
    g_dwChessThreadDelayMs = 0;
    g_pfnChessEngineMoved = nullptr;
    g_SimChessLines.clear();
    if (m_Options.iChessDelayFrames > 0 && g_pConsole != nullptr) {
      const int index = g_pConsole->FindVariable("chess_MoveDelayFrames");
      if (index > 0) g_pConsole->SetVariableSilent(index, "%d", static_cast<int>(kChessDefaultMoveDelay));
    }
    m_bChess = false;
  }
  // Objects loaded once the game ran went through the start's services.
  if (m_Options.pPreloadServices != nullptr && GetPreloadServices() == m_Options.pPreloadServices)
    SetPreloadServices(nullptr);
  ResetPlayerRecords();
  if (m_bPresentation) {
    InstallHeadlessTriggerMessage(false);
    SetGameTriggerViewRecording(false);
    EndGameTriggerPresentation();
  }
  m_bPresentation = false;
  if (g_TriggerGameHooks.pfnShowEndScenarioMessage == &SimNoteResult) {
    g_TriggerGameHooks.pfnShowEndScenarioMessage = g_pfnSimKeptEndMessage;
    g_pfnSimKeptEndMessage = nullptr;
  }
  g_SimResultLines.clear();
  g_bSimGameEnded = false;
  m_pNet.reset();
  if (!m_strDescribedFolder.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(m_strDescribedFolder, ignored);
    m_strDescribedFolder.clear();
  }
}

void CSimulationGame::Refuse(const SSimOrder& order, const char* name, const std::string& why) {
  Report("simulate: script line %d: %s: %s", order.iLine, name, why.c_str());
  if (m_Options.bStopOnRefusal) m_bFailed = true;
}

void CSimulationGame::IssueOrder(const SSimOrder& order) {
  if (m_pNet != nullptr) {
    // A LAN game: the order's records go through the game peer and take
    // effect on every machine at the turn counter + 3.
    GiveSimOrderRecords(
        order, [this](WORD slot) { return SlotOf(slot); }, 0,
        [&](const char* name, const std::string& why) { Refuse(order, name, why); },
        [&](const std::vector<std::vector<BYTE>>& records) {
          for (const std::vector<BYTE>& record : records)
            if (!CNet::GetPeer()->Send(order.ucPlayer, record.data(), static_cast<DWORD>(record.size()), 0))
              Refuse(order, "send", "the game peer's outgoing buffer is full");
        });
    return;
  }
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
    } else if (order.bReport) {
      for (WORD slot : order.slots) {
        const WORD now = SlotOf(slot);
        const SEntity* entity = now != 0 && now < kEntityTableSize ? g_pEntityTable[now].Id.Resolve() : nullptr;
        std::fprintf(m_pOut, "%s\n", FormatSimulationUnit(frame, slot, entity).c_str());
      }
    } else if (order.bChat) {
      if (const std::string absent = SimAbsentPlayerFault(order.ucPlayer); !absent.empty()) {
        Refuse(order, "chat", absent);
        continue;
      }
      AddTriggerChatLine(order.ucPlayer, order.strChatText.data(), static_cast<DWORD>(order.strChatText.size()));
      // The run's local player speaks to its allies: their computer players
      // take the line as the game's chat to the allies gives it to them.
      HandChatToComputerPlayers(order.ucPlayer, ui::kChatToAllies, order.strChatText.c_str());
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
    } else if (m_pNet == nullptr || order.ucPlayer == m_pNet->LocalSlot()) {
      // A LAN game: each machine gives the orders of its own slot, which
      // the game peer carries to every machine.
      IssueOrder(order);
    }
  }
  if (frame == m_iForgeFrame) Forge();
}

void CSimulationGame::Forge() {
  // One move order record claiming another slot, as a cheating machine
  // would send it: the host refuses it.
  m_iForgeFrame = -1;
  SNetMsgMove move;
  const std::vector<BYTE> record = NetEncode(move);
  const bool sent = CNet::GetPeer()->Send(static_cast<BYTE>(m_iForgeSlot), record.data(),
                                          static_cast<DWORD>(record.size()), 0);
  Report("simulate: frame %d: %s a move order record claiming slot %d (VORNA_TEST_FORGE)",
         static_cast<int>(m_pServer->m_iServerFrame), sent ? "sent" : "could not send", m_iForgeSlot);
}

bool CSimulationGame::Save(const std::string& name, bool withGame) {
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
  save.run = g_SimRunCounts;
  save.run.dwComputerSlots = m_dwComputerSlots;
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
  const std::string path = SimSavePath(m_Options.strSaveFolder, name);
  // A new file renamed over the old one: a save that fails leaves the
  // earlier save at the path whole.
  std::string reason;
  if (!SimReplaceFile(path, bytes.data(), bytes.size(), reason)) {
    Report("simulate: the save \"%s\" cannot be written: %s", path.c_str(), reason.c_str());
    m_bFailed = true;
    return false;
  }
  Report("simulate: saved frame %d to \"%s\"", static_cast<int>(m_pServer->m_iServerFrame), path.c_str());
  if (!withGame) return true;
  // And the game's own saved game of the frame beside it, as the in-game
  // menu's "Save" writes one (with the run's entry).
  const std::string game = SimSavePath(m_Options.strSaveFolder, SimGameSaveName(name));
  const DWORD code = g_GameControl.WriteGameArchive(game.c_str(), nullptr, false, false, nullptr);
  if (code != GAMECONTROL_OK) {
    Report("simulate: the saved game \"%s\" cannot be written [%#010x: %s]", game.c_str(), static_cast<unsigned>(code),
           XxxGetErrorText(code));
    m_bFailed = true;
    return false;
  }
  Report("simulate: saved frame %d to \"%s\" (the game's saved game)", static_cast<int>(m_pServer->m_iServerFrame),
         game.c_str());
  return true;
}

void CSimulationGame::WriteRunState(CXxxMemStream& writer) {
  // What a continued run needs beyond the game's entries: the target
  // counter, the trigger presentation state (the game keeps it in its
  // interface's entry, which a run without an interface has not), the
  // entity table's free records.
  XxxWriteDword(writer, kSimRunStateVersion);
  XxxWriteDword(writer, CAttributeTarget::m_stdwId);
  CXxxDArrayBase presentation;
  {
    CXxxMemStream state(CXxxMemStream::kModeWrite, &presentation);
    SerializeTriggerPresentationState(state);
  }
  XxxWriteDword(writer, static_cast<DWORD>(presentation.GetCount()));
  if (presentation.GetCount() > 0) writer.Write(presentation.GetItems(), static_cast<DWORD>(presentation.GetCount()));
  // The run part, as the run's own saves hold it.
  SSimRunCounts counts = g_SimRunCounts;
  counts.dwComputerSlots = m_dwComputerSlots;
  const std::vector<BYTE> run = SimRunCountBytes(counts);
  XxxWriteDword(writer, static_cast<DWORD>(run.size()));
  if (!run.empty()) writer.Write(run.data(), static_cast<DWORD>(run.size()));
  WriteFreeSlots(writer);
}

bool CSimulationGame::ReadRunState() {
  DWORD code = 0;
  try {
    CGameFileArchive archive;
    archive.ReadArchiveHeader(m_Options.strLoadPath.c_str());
    // A saved game of the game program has no entry of a run: the target
    // counter and the free records stay as the load makes them.
    CMemoryStream* entry = archive.HasEntry(kRunStateEntry) ? archive.OpenBinaryEntry(kRunStateEntry, false) : nullptr;
    if (entry == nullptr) return true;
    CXxxMemStream reader;
    reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(entry->GetSize()), entry->GetBuffer());
    if (reader.GetRemaining() < 12) throw CXxxException(XXX_E_STREAMREAD);
    const DWORD version = XxxReadDword(reader);
    if (version != kSimRunStateVersion && version != kSimRunStateVersionWithoutRun)
      throw CXxxException(XXX_E_VERSIONTOONEW);
    m_dwLoadedTargetId = XxxReadDword(reader);
    m_bLoadedTargetId = true;
    const DWORD length = XxxReadDword(reader);
    if (length > kSimSaveMaxPresentation) throw CXxxException(XXX_E_BADFORMAT);
    if (length > reader.GetRemaining()) throw CXxxException(XXX_E_STREAMREAD);
    m_Loaded.presentation.resize(length);
    if (length > 0) reader.Read(m_Loaded.presentation.data(), length);
    if (version > kSimRunStateVersionWithoutRun) {
      if (reader.GetRemaining() < 4) throw CXxxException(XXX_E_STREAMREAD);
      const DWORD runLength = XxxReadDword(reader);
      if (runLength > kSimSaveRunSize) throw CXxxException(XXX_E_BADFORMAT);
      if (runLength > reader.GetRemaining()) throw CXxxException(XXX_E_STREAMREAD);
      std::vector<BYTE> run(runLength);
      if (runLength > 0) reader.Read(run.data(), runLength);
      const DWORD read = ReadSimRunCounts(run.data(), run.size(), m_LoadedRun);
      if (read != 0) throw CXxxException(read);
    }
    if (!ReadFreeSlots(reader)) throw CXxxException(XXX_E_BADFORMAT);
  } catch (CXxxCException& e) {
    code = XxxFailed(e.GetCode()) ? e.GetCode() : XXX_E_BADFORMAT;
  }
  if (code == 0) return true;
  ReportDamagedSave(code);
  return false;
}

bool CSimulationGame::Gathered() {
  const GameServerCrc* crc = m_pServer->m_pGameServerCrc;
  if (crc == nullptr || crc->GetGatherings() == m_dwGatherings) return true;
  m_dwGatherings = crc->GetGatherings();
  const std::string line = FormatSimulationLine(m_pServer->m_iServerFrame, crc->GetPairs());
  const std::string state = FormatSimulationState(m_pServer->m_iServerFrame);
  std::fprintf(m_pOut, "%s\n%s\n", line.c_str(), state.c_str());
  std::vector<std::string> ai = FormatSimulationAiLines(m_pServer->m_iServerFrame, m_Options.bPrintArmies);
  ai.insert(ai.end(), g_SimChessLines.begin(), g_SimChessLines.end());
  g_SimChessLines.clear();
  for (const std::string& shown : ai) std::fprintf(m_pOut, "%s\n", shown.c_str());
  if (m_Options.bPrintWeather)
    for (const std::string& weather : FormatSimulationWeather(m_pServer->m_iServerFrame))
      std::fprintf(m_pOut, "%s\n", weather.c_str());
  // A scenario with trigger text: the trigger component's state follows.
  if (const CScenario* scenario = g_GameControl.GetScenario(); scenario != nullptr && scenario->GetTriggerScript() != nullptr)
    std::fprintf(m_pOut, "%s\n", FormatSimulationTriggers(m_pServer->m_iServerFrame).c_str());
  PrintShown();
  // A LAN game's lines are read as they come (by whoever watches the
  // machines play).
  if (m_pNet != nullptr) {
    std::fflush(m_pOut);
    if (m_pServer->m_iServerFrame == m_iStopFrame) raise(SIGSTOP);
  }
  ++m_iLine;
  if (!m_bCompare) return true;
  if (m_bFromSave) return CompareContinued(crc->GetPairs(), state, ai);
  if (m_iLine <= m_Expected.size() && m_Expected[m_iLine - 1] == line) {
    const std::string& expected = m_ExpectedStates[m_iLine - 1];
    if (!expected.empty() && expected != state) {
      Report("simulate: out of sync at line %zu (frame %d): expected \"%s\"", m_iLine,
             static_cast<int>(m_pServer->m_iServerFrame), expected.c_str());
      return false;
    }
    return expected.empty() || CompareAiLines(m_ExpectedAi[m_iLine - 1], ai);
  }
  if (m_iLine > m_Expected.size())
    Report("simulate: out of sync at line %zu (frame %d): the expected output has %zu line(s)", m_iLine,
           static_cast<int>(m_pServer->m_iServerFrame), m_Expected.size());
  else
    Report("simulate: out of sync at line %zu (frame %d): expected \"%s\"", m_iLine,
           static_cast<int>(m_pServer->m_iServerFrame), m_Expected[m_iLine - 1].c_str());
  return false;
}

void CSimulationGame::PrintShown() {
  // What the triggers showed since the last gathering: the notices and the
  // quest changes.
  if (GameTriggerPresentation* presentation = GetGameTriggerPresentation()) presentation->Think();
  for (const std::string& shown : TakeTriggerPresentationLines(m_pServer->m_iServerFrame))
    std::fprintf(m_pOut, "%s\n", shown.c_str());
  // And what this machine's own view did (the camera, the selection, the
  // message box, transmissions): the lines that may differ between slots.
  for (const std::string& shown : TakeGameTriggerViewLines(m_pServer->m_iServerFrame))
    std::fprintf(m_pOut, "%s\n", shown.c_str());
  for (const std::string& result : g_SimResultLines) std::fprintf(m_pOut, "%s\n", result.c_str());
  g_SimResultLines.clear();
}

bool CSimulationGame::CompareAiLines(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
  const int frame = static_cast<int>(m_pServer->m_iServerFrame);
  for (std::size_t i = 0; i < std::max(expected.size(), actual.size()); ++i) {
    if (i < expected.size() && i < actual.size() && expected[i] == actual[i]) continue;
    if (i < expected.size())
      Report("simulate: out of sync at frame %d: expected \"%s\"", frame, expected[i].c_str());
    else
      Report("simulate: out of sync at frame %d: the expected output has no line \"%s\"", frame, actual[i].c_str());
    return false;
  }
  return true;
}

bool CSimulationGame::CompareContinued(const DWORD (&words)[18][2], const std::string& state,
                                       const std::vector<std::string>& ai) {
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
  if (!m_bContinuedCompared) {
    // The engine moves the saved game had made already are not this run's.
    std::vector<std::string>& lines = m_ExpectedAi[at];
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const std::string& line) {
                                 return line.rfind("chess ", 0) == 0 && std::atol(line.c_str() + 6) <= m_iSavedFrame;
                               }),
                lines.end());
  }
  if (!expectedState.empty() && !CompareAiLines(m_ExpectedAi[at], ai)) return false;
  m_iExpectedAt = at;
  m_bContinuedCompared = true;
  std::copy(std::begin(actual), std::end(actual), std::begin(m_LastPairs));
  return true;
}

bool CSimulationGame::CheckBeforeRun() {
  // A slot a computer player plays at the run's request takes no orders of
  // the script.
  const DWORD computers = m_Options.dwComputerSlots | (m_bFromGameFile ? m_LoadedRun.dwComputerSlots
                                                       : m_bFromSave    ? m_Loaded.run.dwComputerSlots
                                                                        : 0);
  for (const SSimOrder& order : m_Script.orders) {
    const bool unitOrder = !order.bSave && !order.bAnswer && !order.bReport && !order.bChat && !order.bResources;
    if (!unitOrder || order.ucPlayer >= kSimRunSlots || (computers & (1u << order.ucPlayer)) == 0) continue;
    Report("simulate: script line %d: player %d is played by a computer player (-ai); the script gives it no orders",
           order.iLine, static_cast<int>(order.ucPlayer));
    return false;
  }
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
             : order.bReport    ? "report"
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
  if (!m_Options.strReplayPath.empty()) {
    std::string reason;
    if (m_bFromSave) {
      Report("simulate: -replay records a new game; a game continued by -load has no replay of its own");
      return false;
    }
    if (!SimCheckFolderWritable(SimFolderOf(m_Options.strReplayPath), reason)) {
      Report("simulate: the replay \"%s\" cannot be written: %s", m_Options.strReplayPath.c_str(), reason.c_str());
      return false;
    }
  }
  if (m_bFailed) Report("simulate: the run stops at the refused order (-strict)");
  return !m_bFailed;
}

bool CSimulationGame::Begin() {
  if (!SimReadForgeHook(m_iForgeFrame, m_iForgeSlot)) m_iForgeFrame = -1;
  if (!SimReadStopHook(m_iStopFrame)) m_iStopFrame = -1;
  if (!ReadInputs() || !CheckBeforeRun() || !Start()) return false;
  // The start ran the two first frames, with their orders.
  m_iStarted = 2;
  if (m_Options.bPrintPlayers)
    for (const std::string& line : FormatSimulationPlayers()) std::fprintf(m_pOut, "%s\n", line.c_str());
  if (m_Options.bPrintResources)
    for (const std::string& line : FormatSimulationResources()) std::fprintf(m_pOut, "%s\n", line.c_str());
  if (m_Options.bPrintBases)
    for (const std::string& line : FormatSimulationBases()) std::fprintf(m_pOut, "%s\n", line.c_str());
  if (m_bFailed) {
    Report("simulate: the run stops at the refused order (-strict)");
    return false;
  }
  return GatheredOrDumped();
}

bool CSimulationGame::AtEnd() {
  if (g_bSimGameEnded && m_iStarted >= 2) {
    // The game ended for the player the run plays: what its last frame
    // showed, after its last gathering.
    if (!m_bEndShown) {
      PrintShown();
      Report("simulate: the game is over for player %d at frame %d (its result); the run ends there",
             static_cast<int>(g_ucLocalPlayerSlot), static_cast<int>(m_pServer->m_iServerFrame));
    }
    m_bEndShown = true;
    return true;
  }
  if (m_iStarted < 2 || m_pServer->m_iServerFrame < m_Options.iLastFrame) return false;
  // The orders and saves of the last frame.
  IssueOrders(m_pServer->m_iServerFrame);
  return true;
}

void CSimulationGame::PaceFrame() {
  // Frame n after the start is due n / 30 s after the first paced frame.
  const auto now = std::chrono::steady_clock::now();
  if (m_iPacedFrames == 0) m_PaceStart = now;
  const auto due = m_PaceStart + std::chrono::microseconds(static_cast<long long>(m_iPacedFrames) * 1000000 / 30);
  ++m_iPacedFrames;
  if (due > now) std::this_thread::sleep_until(due);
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
  if (m_Options.bRealtime) PaceFrame();
  g_llSimClockNs += static_cast<LONGLONG>(m_pServer->m_i64FrameLength) * 1000;
  if (m_pNet != nullptr) {
    if (!StepNetworked(before)) return false;
  } else {
    g_GameControl.Think();
  }
  if (m_pSounds != nullptr) m_pSounds->AfterFrame();
  if (m_pServer->m_iServerFrame != before + 1) {
    Report("simulate: the session's frame ran %d frames instead of one",
           static_cast<int>(m_pServer->m_iServerFrame - before));
    m_bFailed = true;
    return false;
  }
  ++m_iStarted;
  if (!GatheredOrDumped()) return false;
  return CheckComputerPlayersAct();
}

bool CSimulationGame::StepNetworked(LONG before) {
  // The frame is due on the stepped clock; the passes go on (the socket
  // read, the peer's turns) until the peer releases it. A pass that finds
  // it held leaves it due again for the next one: how long the others take
  // changes nothing of the game.
  const ULONGLONG due = static_cast<ULONGLONG>(g_llSimClockNs / 1000) - m_pServer->m_i64FrameLength;
  for (;;) {
    m_pNet->SetFrame(m_pServer->m_iServerFrame);
    m_pServer->m_i64LastFrameTime = due;
    g_GameControl.Think();
    if (m_pNet->HostLost()) {
      m_bFailed = true;
      return false;
    }
    if (g_pGameServer != m_pServer) {
      Report("simulate: the game ended at frame %d", static_cast<int>(before));
      m_bFailed = true;
      return false;
    }
    if (m_pServer->m_iServerFrame != before) return true;
    usleep(100);
  }
}

bool CSimulationGame::CheckComputerPlayersAct() {
  if (!m_Options.bFailStoppedComputers) return true;
  const LONG frame = m_pServer->m_iServerFrame;
  for (int slot = 0; slot < kSimRunSlots; ++slot) {
    const CAIPlayer* player = SimComputerPlayer(slot);
    if (player == nullptr || !player->IsRunning()) {
      m_abWatched[slot] = false;
      continue;
    }
    // Every order the player raises takes the next event sequence number;
    // the orders of a script its holder follows count as well.
    const DWORD sequence = player->GetEventSequence() + g_aPlayerRecords[slot].pAIHolder->GetNextOrder();
    if (!m_abWatched[slot] || sequence != m_adwLastSequence[slot]) {
      m_abWatched[slot] = true;
      m_adwLastSequence[slot] = sequence;
      m_aiLastOrderFrame[slot] = frame;
      continue;
    }
    // Without workers or without gold and wood there is nothing to order.
    if (frame - m_aiLastOrderFrame[slot] < kSimStoppedFrames || !SimHasWorkersAndResources(slot)) continue;
    Report("simulate: frame %d: computer player %d has given no order since frame %d (3 game minutes) while it has "
           "workers and resources; the run fails",
           static_cast<int>(frame), slot, static_cast<int>(m_aiLastOrderFrame[slot]));
    // Its brain page, as the debug view shows it, into the log.
    if (CAIP_DebugView* view = AIGetDebugView(player)) {
      view->WriteBrainInfo();
      Report("simulate: computer player %d's brain:\n%s", slot, view->GetPage().c_str());
      XxxLog("computer player %d stopped acting at frame %d:\n%s", slot, static_cast<int>(frame),
             view->GetPage().c_str());
    } else {
      Report("simulate: computer player %d has no debug view", slot);
    }
    m_bFailed = true;
    return false;
  }
  return true;
}

bool CSimulationGame::GatheredOrDumped() {
  if (Gathered()) return true;
  std::fflush(m_pOut);
  // With -out the dump goes into that folder and nowhere else; without it,
  // to the log's own outputs.
  const bool own = !m_Options.strDumpFolder.empty();
  SSimDumpSink sink;
  sink.strPath = SimSavePath(m_Options.strDumpFolder, GameServerCrc::kDumpLogName);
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
  if (m_Options.bPrintStatistics)
    for (const std::string& line : FormatSimulationStatistics()) std::fprintf(m_pOut, "%s\n", line.c_str());
  std::fflush(m_pOut);
  std::string reason;
  if (!m_Options.strEntitiesPath.empty() && !SimWriteEntities(m_Options.strEntitiesPath, reason)) {
    Report("simulate: the entities file \"%s\" cannot be written: %s", m_Options.strEntitiesPath.c_str(),
           reason.c_str());
    m_bFailed = true;
    return false;
  }
  if (!m_Options.strReplayPath.empty()) {
    const DWORD code = g_GameControl.WriteGameArchive(m_Options.strReplayPath.c_str(), nullptr, true, false, nullptr);
    if (code != GAMECONTROL_OK) {
      Report("simulate: the replay \"%s\" cannot be written [%#010x: %s]", m_Options.strReplayPath.c_str(),
             static_cast<unsigned>(code), XxxGetErrorText(code));
      m_bFailed = true;
      return false;
    }
    Report("simulate: wrote the replay of frames 1 to %d to \"%s\"", static_cast<int>(m_pServer->m_iServerFrame),
           m_Options.strReplayPath.c_str());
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
    std::snprintf(part, sizeof part, "%splayer %d units %d buildings %d gold %.1f wood %.1f stone %.1f gem %.1f",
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

std::vector<std::string> FormatSimulationPlayers() {
  std::vector<std::string> lines;
  char text[160];
  for (int slot = 0; slot < kSimRunSlots; ++slot) {
    const CPlayer* player = CPlayer::Get(slot);
    if (player == nullptr) continue;
    const SPlayerSetup& setup = player->ScenarioDefinition();
    std::snprintf(text, sizeof text,
                  "player %d: type %u race %d colour %d location %u start %u ai %d force %d relations", slot,
                  static_cast<unsigned>(player->GetType()), static_cast<int>(player->GetNationId()),
                  static_cast<int>(player->GetColorId()), static_cast<unsigned>(player->GetLocation()),
                  unsigned{setup.ucFirstFlag}, static_cast<int>(setup.iAIScript), static_cast<int>(setup.iForce));
    std::string line = text;
    for (DWORD value : setup.adwSlotValues) line += " " + std::to_string(value);
    line += " \"" + std::string(player->GetName()) + "\"";
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> FormatSimulationResources() {
  std::vector<std::string> lines;
  if (g_pCAOnGather == nullptr) return lines;
  char text[160];
  SEntitySlotIterator it(nullptr);
  while (SEntity* e = it.Next()) {
    const LONG kind = g_pCAOnGather->GetResourceKind(e);
    if (kind < 0 || e->pType == nullptr) continue;
    std::snprintf(text, sizeof text, "resource %u: type %u kind %d amount %.9g", static_cast<unsigned>(e->Id.uqId),
                  static_cast<unsigned>(e->pType->etiIndex.dwUniqueId), static_cast<int>(kind),
                  static_cast<double>(g_pCAOnGather->GetAmount(e)));
    lines.emplace_back(text);
  }
  return lines;
}

std::vector<std::string> FormatSimulationBases() {
  std::vector<std::string> lines;
  char text[160];
  SEntitySlotIterator it(nullptr);
  while (SEntity* e = it.Next()) {
    if (e->Id.kind != 2 || e->pType == nullptr) continue;
    // The origin vertex and the half-cell variant, as the ground takes them.
    const float px = e->fpPos.x / static_cast<float>(kMapCellScale);
    const float py = e->fpPos.y / static_cast<float>(kMapCellScale);
    const LONG ox = XxxFloatToIntDown(px), oy = XxxFloatToIntDown(py);
    const int variant = (px - static_cast<float>(ox) >= 0.5f ? 1 : 0) | (py - static_cast<float>(oy) >= 0.5f ? 2 : 0);
    const SBuildingBaseList* list = g_BuildingBases.FindTypeBase(e->pType, kPlacedBuildingBaseKind, variant);
    if (list == nullptr) continue;
    CWorldAttribute* world = GetEntityWorld(e);
    const CMap* map = world != nullptr && IsLiveWorld(world) ? GetPlacementMap(world) : nullptr;
    const CTerrain* terrain = map != nullptr ? map->m_pTerrain : nullptr;
    const int slot = list->TerrainType < static_cast<DWORD>(kTerrainBuildingBaseTerrains)
                         ? TerrainSlotOf(CTerrain::GetBaseTerrain(static_cast<int>(list->TerrainType)))
                         : -1;
    std::snprintf(text, sizeof text, "base %u: type %u origin %d %d variant %d terrain %u cells",
                  static_cast<unsigned>(e->Id.uqId), static_cast<unsigned>(e->pType->etiIndex.dwUniqueId),
                  static_cast<int>(ox), static_cast<int>(oy), variant, static_cast<unsigned>(list->TerrainType));
    std::string line = text;
    for (const SBuildingBaseCell& cell : list->Cells) {
      const LONG x = ox + cell.x, y = oy + cell.y;
      const TerrainVertex* vertex = terrain != nullptr ? terrain->GetVertex(x, y) : nullptr;
      if (vertex == nullptr)
        std::snprintf(text, sizeof text, " %d,%d=off", static_cast<int>(x), static_cast<int>(y));
      else if (slot < 2 || slot > 5)
        std::snprintf(text, sizeof text, " %d,%d=-", static_cast<int>(x), static_cast<int>(y));
      else
        std::snprintf(text, sizeof text, " %d,%d=%.9g", static_cast<int>(x), static_cast<int>(y),
                      static_cast<double>(vertex->afOverlay[slot - 2]));
      line += text;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

SSimRunCounts& SimRunCounts() { return g_SimRunCounts; }

std::vector<std::string> FormatSimulationAiLines(LONG frame, bool armies) {
  std::vector<std::string> lines;
  if (frame % 300 != 0) return lines;
  const SAIEconomyFacts& facts = AIGetEconomyFacts();
  std::vector<std::string> armyLines;
  char text[512];
  for (int slot = 0; slot < kSimRunSlots; ++slot) {
    const CAIPlayer* player = SimComputerPlayer(slot);
    if (player == nullptr) continue;
    // The workers harvesting now.
    int workers = 0;
    SEntitySlotIterator it(nullptr);
    while (SEntity* e = it.Next())
      if (e->Owner == slot && e->DeadTime == 0 && e->pType != nullptr && facts.pfnHarvestingKind != nullptr &&
          facts.pfnHarvestingKind(e) >= 0)
        ++workers;
    // The active strategy of its race tactic ("none" without one, as in
    // the rush mode).
    const CAITactics_Skirmish* skirmish = AIGetSkirmishTactic(player);
    const CAIStrategy* strategy = skirmish != nullptr ? skirmish->GetActive() : nullptr;
    const std::string strategyName = strategy != nullptr && !strategy->GetName().empty() ? strategy->GetName() : "none";
    const int kind = skirmish != nullptr ? skirmish->GetActiveKind() : 0;
    CAIP_Military* military = AIGetMilitary(player);
    const CAIP_BaseList* bases = AIGetBaseList(player);
    const int armyCount = military != nullptr ? static_cast<int>(military->GetArmyChain().count) : 0;
    const int baseCount = bases != nullptr ? static_cast<int>(bases->GetBases().size()) : 0;
    // The strategic army: its members, its state and the cell of its
    // mass centre as last reckoned (reading it changes nothing).
    std::string strategic = "none";
    if (const auto* tactic = dynamic_cast<const CAITactics_Army_Strategic1*>(
            player->FindThinkNode(kAIStrategicArmyClass))) {
      if (const CAIP_Army* army = tactic->GetTacticArmy()) {
        std::snprintf(text, sizeof text, "%lu %s %d,%d", static_cast<unsigned long>(army->GetMemberCount()),
                      CAITactics_Army_Strategic1::StateName(tactic->m_eStrategicState),
                      static_cast<int>(army->m_Center.m_Center.x), static_cast<int>(army->m_Center.m_Center.y));
        strategic = text;
      }
    }
    const CAIP_Army* defence = military != nullptr ? military->GetMainBaseDefence() : nullptr;
    const SSimRunCounts& counts = g_SimRunCounts;
    std::snprintf(text, sizeof text,
                  "ai %d: player %d race %d strategy %s kind %d workers %d trained %u built %u casts %u armies %d "
                  "bases %d strategic %s defence %lu thinks %u exceptions %u",
                  static_cast<int>(frame), slot, static_cast<int>(player->GetRace()), strategyName.c_str(), kind,
                  workers, static_cast<unsigned>(counts.adwTrained[slot]), static_cast<unsigned>(counts.adwBuilt[slot]),
                  static_cast<unsigned>(counts.adwCasts[slot]), armyCount, baseCount, strategic.c_str(),
                  static_cast<unsigned long>(defence != nullptr ? defence->GetMemberCount() : 0),
                  static_cast<unsigned>(player->GetThinkCount()), static_cast<unsigned>(g_dwAIExceptionCount));
    lines.push_back(text);
    if (!armies || military == nullptr) continue;
    for (const _VElement* node = military->GetArmyChain().head; node != nullptr; node = node->next) {
      const CAIP_Army* army = CAIP_Military::ArmyOf(node);
      if (army == nullptr) continue;
      const MapPos target = army->GetTargetMapPos();
      std::snprintf(text, sizeof text, "army %d: %d %lu %d,%d %.1f \"%s\"", static_cast<int>(frame), slot,
                    static_cast<unsigned long>(army->GetMemberCount()), static_cast<int>(target.sp.x),
                    static_cast<int>(target.sp.y), static_cast<double>(army->m_Power.m_fValue),
                    army->GetName() != nullptr ? army->GetName() : "");
      armyLines.push_back(text);
    }
  }
  lines.insert(lines.end(), armyLines.begin(), armyLines.end());
  return lines;
}

std::string FormatSimulationUnit(LONG frame, WORD scriptSlot, const SEntity* entity) {
  std::string line = "unit " + std::to_string(frame) + " " + std::to_string(scriptSlot) + ":";
  if (entity == nullptr || entity->pType == nullptr) return line + " none";
  const COnWorldAttribute* onWorld = GetOnWorld(entity);
  const CAttackPart* attack = CAAttack::GetAttackPart(entity);
  const int triggers = g_pCAOnTrigger != nullptr ? g_pCAOnTrigger->GetTriggerCount(entity) : 0;
  char text[224];
  std::snprintf(text, sizeof text,
                " type %u owner %u hp %.1f mana %.1f at %.1f %.1f activation %u trap %d items %d fight %d%s",
                static_cast<unsigned>(entity->pType->etiIndex.dwUniqueId), unsigned{entity->Owner},
                static_cast<double>(entity->fHp), static_cast<double>(entity->fMana),
                static_cast<double>(entity->fpPos.x), static_cast<double>(entity->fpPos.y),
                onWorld != nullptr ? static_cast<unsigned>(onWorld->m_dwSpecialAnimStart) : 0u,
                attack != nullptr && attack->m_pTrapChain != nullptr ? 1 : 0, triggers,
                attack != nullptr && attack->IsBusy() ? 1 : 0, entity->DeadTime != 0 ? " dead" : "");
  return line + text;
}

std::vector<std::string> FormatSimulationStatistics() {
  std::vector<std::string> lines;
  // In slot order, so that every player's figures read the same sample
  // time (the first one takes the army sample of all).
  for (int slot = 0; slot < kSimPlayerSlots; ++slot) {
    if (!StatisticsShowsPlayer(slot)) continue;
    const SPlayerStatSummary summary(slot);
    lines.push_back("stats " + std::to_string(slot) + ": " + CPlayer::Get(slot)->GetName());
    for (int page = 0; page < kStatisticsPages; ++page) {
      const int columns = StatisticsPageColumns(page);
      if (columns == 0) continue;
      std::string line = "stats " + std::to_string(slot) + " " + std::to_string(page) + ":";
      for (int column = 0; column < columns; ++column) {
        line += column == 0 ? " " : "; ";
        line += panels::UiText(StatisticsHeadingText(page, column)) + " " +
                StatisticsCellText(summary, page, column, 1.0f);
      }
      lines.push_back(line);
    }
  }
  lines.push_back("stats: " + StatisticsGameTimeText(panels::GameTime()));
  return lines;
}

std::string FormatSimulationTriggers(LONG frame) {
  const ScenarioTriggers* triggers = g_pScenarioTriggers;
  const int running = triggers != nullptr && triggers->GetRunning() != nullptr ? triggers->GetRunning()->GetCount() : 0;
  // The computer players' side of the triggers: the pending AI lists,
  // which holders have a campaign general, and each variable's reference
  // with the class of the tactic it names (none: no name).
  DWORD crc = triggers != nullptr ? TriggerPendingAIChecksum(triggers->m_PendingAI, 0xFFFFFFFFu) : 0xFFFFFFFFu;
  for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
    const CAIPlayerHolder* holder = g_aPlayerRecords[slot].pAIHolder;
    if (holder == nullptr) continue;
    const BYTE general[2] = {static_cast<BYTE>(slot), static_cast<BYTE>(holder->HasCampaignGeneral() ? 1 : 0)};
    crc = XxxCrc32(general, sizeof general, &crc);
  }
  for (LONG index = 0; const DWORD* word = TriggerAIVariableWord(index); ++index) {
    if (*word == 0) continue;
    const DWORD slot = (*word >> 24) - 1;
    const CAIPlayerHolder* holder = slot < static_cast<DWORD>(kPlayerSlotCount) ? g_aPlayerRecords[slot].pAIHolder : nullptr;
    const CAIThink* tactic = holder != nullptr ? holder->TacticOf(*word) : nullptr;
    const std::string name = tactic != nullptr ? tactic->GetClassName() : "";
    const DWORD fields[2] = {static_cast<DWORD>(index), *word};
    crc = XxxCrc32(fields, sizeof fields, &crc);
    crc = XxxCrc32(name.c_str(), static_cast<DWORD>(name.size() + 1), &crc);
  }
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
    : m_bRushModeBefore(AIIsRushMode()) {
  // The rush mode holds for this run only.
  if (options.bRushMode) AISetRushMode(true);
  m_pGame = new CSimulationGame(options, out, err);
}

CSimulation::~CSimulation() {
  delete m_pGame;
  AISetRushMode(m_bRushModeBefore);
}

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

std::string SimSavePath(const std::string& folder, const std::string& name) {
  if (folder.empty() || (!name.empty() && name.front() == '/')) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string SimGameSaveName(const std::string& name) {
  constexpr const char kSuffix[] = ".sav";
  const std::size_t length = sizeof kSuffix - 1;
  if (name.size() > length && name.compare(name.size() - length, length, kSuffix) == 0)
    return name.substr(0, name.size() - length) + ".game.sav";
  return name + ".game.sav";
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
    } else if (arg == "-replay" && hasValue) {
      options.strReplayPath = value();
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
    } else if (arg == "-mi") {
      options.bRushMode = true;
    } else if (arg == "-armies") {
      options.bPrintArmies = true;
    } else if (arg == "-players") {
      options.bPrintPlayers = true;
    } else if (arg == "-sounds") {
      options.bPrintSounds = true;
    } else if (arg == "-weather") {
      options.bPrintWeather = true;
    } else if (arg == "-resources") {
      options.bPrintResources = true;
    } else if (arg == "-bases") {
      options.bPrintBases = true;
    } else if (arg == "-realtime") {
      options.bRealtime = true;
    } else if (arg == "-ai" && hasValue) {
      LONG slot = 0;
      if (!number(value(), 0, kSimRunSlots - 1, &slot)) {
        error = "-ai takes a player slot from 0 to 11";
        return false;
      }
      options.dwComputerSlots |= 1u << slot;
    } else if (arg == "-net-host" && hasValue) {
      LONG port = 0;
      if (!number(value(), 1, 65535, &port)) {
        error = "-net-host takes a port from 1 to 65535";
        return false;
      }
      options.iNetHostPort = static_cast<int>(port);
    } else if (arg == "-net-players" && hasValue) {
      LONG players = 0;
      if (!number(value(), 2, kSimPlayerSlots, &players)) {
        error = "-net-players takes a count from 2 to 12";
        return false;
      }
      options.iNetPlayers = static_cast<int>(players);
    } else if (arg == "-net-join" && hasValue) {
      options.strNetJoin = value();
      sockaddr_in address{};
      if (!NetParseAddress(&address, options.strNetJoin.c_str()) || SockAddrGetPort(address) == 0) {
        error = "-net-join takes a host's address and port (\"127.0.0.1:8871\")";
        return false;
      }
    } else if (arg == "-net-timeout" && hasValue) {
      if (!number(value(), 1, 86400000, &options.iNetTimeoutMs)) {
        error = "-net-timeout takes a time-out from 1 to 86400000 ms";
        return false;
      }
    } else if (arg == "-chess-level" && hasValue) {
      LONG level = 0;
      if (!number(value(), 2, 8, &level) || level % 2 != 0) {
        error = "-chess-level takes a level of 2, 4, 6 or 8";
        return false;
      }
      options.iChessLevel = level;
    } else if (arg == "-chess-delay" && hasValue) {
      if (!number(value(), 1, kChessMaxMoveDelayFrames, &options.iChessDelayFrames)) {
        error = "-chess-delay takes a count of frames from 1 to " + std::to_string(kChessMaxMoveDelayFrames);
        return false;
      }
    } else if (arg == "-chess-slow" && hasValue) {
      if (!number(value(), 0, 10000, &options.iChessThreadDelayMs)) {
        error = "-chess-slow takes a wait from 0 to 10000 ms";
        return false;
      }
    } else if (arg == "-strict") {
      options.bStopOnRefusal = true;
    } else if (arg == "-stats") {
      options.bPrintStatistics = true;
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
  if (options.iNetHostPort >= 0 && !options.strNetJoin.empty()) {
    error = "a copy either hosts (-net-host) or joins (-net-join)";
    return false;
  }
  if (options.IsNetGame() && options.bPrintSounds) {
    error = "-sounds plays a game of this machine, not a LAN game";
    return false;
  }
  if (options.IsNetGame() && options.strScenario.empty()) {
    error = "a LAN game starts from a scenario (-simulate), not from a save";
    return false;
  }
  return true;
}
