// A scenario's trigger text played: the input is the trigger block of a
// small game on the map of the trigger proving ground (its players, places
// and units, data/scenarios/TriggerTrial.txt).
//
// Beside the other targets (the replay of the seeds and of the saved
// regressions in fuzz_tests) each input is the whole play, in a child
// process of its own: the scenario is built from the map's description and
// the block, 60 server frames run with the triggers called every frame, the
// game is saved, the save is loaded into a fresh game, which is saved again
// at once, and 60 more frames run. A save that the game wrote and cannot
// load again, or that comes back different when the loaded game saves it
// again, is a fault (the target aborts).
//
// Alone in its program (libFuzzer) that play costs seconds an input, so
// there the input goes into a running game of the proving ground instead:
// the block is read by the game's trigger reader in place of the
// scenario's triggers, the triggers run for a few frames, called every
// frame, and are dropped again. The world goes on from one input to the
// next; a fresh game is started every so many inputs and after an input
// whose frames threw, so that no input plays long in a world that others
// have changed. An input it finds is replayed whole by fuzz_tests once it
// is saved as a regression.
//
// The work of one input there is bounded, so that no input comes near
// libFuzzer's time limit: each order line costs a command for every unit it
// names, and each unit made costs a search for its place that grows with
// the units around it. So of the lines that name units (an owner, a type,
// a group, a unit, an entity or an amount) the fuzzed block keeps the first
// 512, and every other line; on the first 16 lines that name an amount, a
// number above 16 after the amount's key is read as 16, on later ones a
// number above 1 as 1, and an amount given by anything but a number is
// left out; and once the world holds more than 16 entities
// (the proving ground starts with 10) the input's remaining frames are not
// run and the next input gets a fresh game.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "VornaTestPaths.h"
#include "core/errors/XxxException.h"
#include "files/XxxLanguage.h"
#include "fuzz/FuzzSupport.h"
#include "game/SimulationRunner.h"
#include "game/SimulationSave.h"
#include "gamedata/tables/GameData.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/elements/TriggerRegistry.h"
#include "world/entities/EntityManager.h"

namespace {

constexpr LONG kFirstFrames = 60;
constexpr LONG kLaterFrames = 60;
// The frame the first two frames of a game leave it at.
constexpr LONG kStartFrame = 2;
// The fuzzed path: the frames an input's triggers run, and the inputs a
// game of the proving ground takes before a fresh one is started.
constexpr int kFuzzedFrames = 4;
constexpr int kFuzzedInputsPerGame = 128;
// The bounds of one fuzzed input's work (above).
constexpr int kFuzzedUnitLines = 512;
constexpr int kFuzzedAmountLines = 16;
constexpr int kFuzzedAmount = 16;
constexpr DWORD kFuzzedEntities = 16;

std::string ReadSource(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The description of the proving ground up to its trigger block.
const std::string& TrialMap() {
  static const std::string map = [] {
    const std::string whole = ReadSource(VornaSourcePath("/data/scenarios/TriggerTrial.txt"));
    const std::size_t at = whole.find("\ntriggers\n");
    return at == std::string::npos ? std::string() : whole.substr(0, at + 1);
  }();
  return map;
}

// The input's lines, cut at its first zero.
std::vector<std::string> InputLines(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A line without the carriage return before its line feed.
std::string Bare(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The description of the game: the map and the input as its trigger block
// (cut at its first zero; lines that would close or open the block are
// left out, so that every input is trigger text).
std::string Description(const std::uint8_t* data, std::size_t size) {
  std::string block;
  for (const std::string& line : InputLines(data, size)) {
    const std::string bare = Bare(line);
    if (bare == "triggers" || bare == "endtriggers") continue;
    block += line + "\n";
  }
  return TrialMap() + "triggers\n" + block + "endtriggers\n";
}

std::string ReadFile(const std::string& path) { return ReadSource(path.c_str()); }

// A fault of the game's own saves: named, then the target aborts.
[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "trigger_scenario: %s\n", what);
  std::abort();
}

void CallEveryFrame() {
  if (g_pScenarioTriggers != nullptr) g_pScenarioTriggers->m_iCallingRate = 1;
}

// Plays the input; true when its game started (a description the builder
// refuses is not played). The game data must be started.
bool Play(const std::uint8_t* data, std::size_t size, const CFuzzScratchFolder& folder) {
  if (TrialMap().empty()) return false;
  SSimulationOptions options;
  options.strScenarioDescription = Description(data, size);
  options.iLastFrame = kStartFrame + kFirstFrames;
  options.strSaveFolder = folder.Path("");
  options.strDumpFolder = options.strSaveFolder;
  std::FILE* sink = std::fopen("/dev/null", "wb");
  if (sink == nullptr) return false;
  bool started = false;
  try {
    {
      CSimulation run(options, sink, sink);
      started = run.Start();
      if (started) {
        CallEveryFrame();
        while (!run.AtEnd())
          if (!run.Step()) Fault("a frame failed");
        if (!run.Save("first.sav")) Fault("the game cannot be saved");
      }
    }
    if (started) {
      options.strLoadPath = folder.Path("first.sav");
      options.strSaveWhenLoaded = "second.sav";
      options.iLastFrame = kStartFrame + kFirstFrames + kLaterFrames;
      CSimulation run(options, sink, sink);
      // The game's own save loads, and saved again at once it is the same.
      if (!run.Start()) Fault("the game's own save does not load");
      // Saved again at once, the loaded game writes the save it was read from.
      if (ReadFile(folder.Path("first.sav")) != ReadFile(folder.Path("second.sav")))
        Fault("the save, loaded and saved again, differs");
      while (!run.AtEnd())
        if (!run.Step()) Fault("a frame of the loaded game failed");
    }
  } catch (CXxxCException&) {
    started = false;
  }
  std::fclose(sink);
  return started;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A line of the fuzzed block with its amount bounded: after the last
// "AMOUNT:" (or, in an assignment to an amount value, after its last "="),
// every number above "most" becomes "most"; an assignment to an amount
// whose value is not a plain number is dropped (empty answer).
std::string BoundedLine(const std::string& line, int most) {
  const std::string upper = Upper(line);
  if (upper.find("AMOUNT") == std::string::npos) return line;
  std::size_t from = upper.rfind("AMOUNT:");
  if (from == std::string::npos) {
    from = upper.rfind('=');
    if (from == std::string::npos) return line;
    for (std::size_t i = from + 1; i < upper.size(); ++i)
      if (std::isdigit(static_cast<unsigned char>(upper[i])) == 0 && std::isspace(static_cast<unsigned char>(upper[i])) == 0)
        return std::string();
  }
  std::string bounded = line.substr(0, from);
  for (std::size_t i = from; i < line.size();) {
    if (std::isdigit(static_cast<unsigned char>(line[i])) == 0) {
      bounded += line[i++];
      continue;
    }
    std::size_t end = i;
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])) != 0) ++end;
    long value = 0;
    for (std::size_t at = i; at < end && value <= most; ++at) value = value * 10 + (line[at] - '0');
    bounded += value > most ? std::to_string(most) : line.substr(i, end - i);
    i = end;
  }
  return bounded;
}

// Whether a line names units: what each of them costs scales with the
// units it reaches.
bool NamesUnits(const std::string& line) {
  const std::string upper = Upper(line);
  for (const char* word : {"OWNER:", "TYPE:", "GROUP", "UNIT", "ENTITY", "AMOUNT"})
    if (upper.find(word) != std::string::npos) return true;
  return false;
}

// The input as the description's builder takes a trigger block: cut at its
// first zero, each line without the carriage return before its line feed;
// of the lines that name units the first kFuzzedUnitLines, their amounts
// bounded (above).
std::string FuzzedBlock(const std::uint8_t* data, std::size_t size) {
  std::string block;
  int unitLines = 0;
  int amountLines = 0;
  for (const std::string& line : InputLines(data, size)) {
    if (NamesUnits(line) && ++unitLines > kFuzzedUnitLines) continue;
    const bool amount = Upper(line).find("AMOUNT") != std::string::npos;
    if (amount) ++amountLines;
    block += BoundedLine(Bare(line), amountLines > kFuzzedAmountLines ? 1 : kFuzzedAmount) + "\n";
  }
  return block;
}

DWORD EntitiesInWorld() { return g_pEntityManager != nullptr ? g_pEntityManager->GetActiveChain().dwCount : 0; }

// The running game of the proving ground that the fuzzed inputs play in.
class CTrialGame {
 public:
  explicit CTrialGame(const CFuzzScratchFolder& folder) {
    // The proving ground of the data set; its own triggers are replaced by
    // each input's before they act (its first trigger waits for 2 s).
    m_Options.strScenario = "TriggerTrial.scn";
    m_Options.iLastFrame = 0x7FFFFFFF;
    m_Options.strSaveFolder = folder.Path("");
    m_Options.strDumpFolder = m_Options.strSaveFolder;
    m_pSink = std::fopen("/dev/null", "wb");
  }
  ~CTrialGame() {
    m_pRun.reset();
    if (m_pSink != nullptr) std::fclose(m_pSink);
  }
  CTrialGame(const CTrialGame&) = delete;
  CTrialGame& operator=(const CTrialGame&) = delete;

  bool Start() {
    if (m_pSink == nullptr) return false;
    m_pRun = std::make_unique<CSimulation>(m_Options, m_pSink, m_pSink);
    if (!m_pRun->Start() || g_pScenarioTriggers == nullptr) return false;
    m_pTriggers = g_pScenarioTriggers;
    m_pTriggers->LoadTriggerText("", -1);
    return true;
  }
  // Whether the next input needs a fresh game.
  bool Spent() const { return m_bSpent || m_iInputs >= kFuzzedInputsPerGame || g_pScenarioTriggers != m_pTriggers; }
  // The block read in place of the triggers, run for the fuzzed frames,
  // then dropped.
  void Play(const std::string& block) {
    ++m_iInputs;
    try {
      m_pTriggers->LoadTriggerText(block.c_str(), -1);
      CallEveryFrame();
      for (int i = 0; i < kFuzzedFrames && !m_bSpent; ++i) {
        if (!m_pRun->Step()) Fault("a frame failed");
        if (EntitiesInWorld() > kFuzzedEntities) m_bSpent = true;
      }
      if (g_pScenarioTriggers == m_pTriggers) m_pTriggers->LoadTriggerText("", -1);
    } catch (CXxxCException&) {
      m_bSpent = true;
    }
  }

 private:
  SSimulationOptions m_Options;
  std::FILE* m_pSink = nullptr;
  std::unique_ptr<CSimulation> m_pRun;
  ScenarioTriggers* m_pTriggers = nullptr;
  int m_iInputs = 0;
  bool m_bSpent = false;
};

// The fuzzed path: the input played in the running game (a fresh one when
// the last is spent); false when no game starts.
bool PlayInRunningGame(const std::uint8_t* data, std::size_t size, const CFuzzScratchFolder& folder) {
  // Kept to the end of the process: the game data it plays on is ended by
  // the process's own exit.
  static CTrialGame* game = nullptr;
  if (game == nullptr || game->Spent()) {
    delete game;
    game = new CTrialGame(folder);
    if (!game->Start()) {
      delete game;
      game = nullptr;
      return false;
    }
  }
  game->Play(FuzzedBlock(data, size));
  return true;
}

std::string TriggerBlockOf(const std::string& path) {
  const std::string whole = ReadSource(path);
  const std::size_t from = whole.find("\ntriggers\n");
  const std::size_t to = whole.find("\nendtriggers\n");
  if (from == std::string::npos || to == std::string::npos || to < from) return std::string();
  return whole.substr(from + 10, to - from - 9);
}

}  // namespace

VORNA_FUZZ_TARGET(trigger_scenario) {
  const bool accepted = FuzzPlayWithGameData([&](CFuzzScratchFolder& folder) {
    return FuzzRunsAlone() ? PlayInRunningGame(data, size, folder) : Play(data, size, folder);
  });
  if (accepted) FuzzNoteAccepted();
  return 0;
}

// The trigger texts of the trigger proving ground and of the sample
// scenario, the sample's hostile copy (a refused console line, an unclosed
// quote, a placeholder of no player and a trigger without its end), and one
// line of every keyword: the actions in one trigger, the values in the
// conditions of another and the assignments of a third, in one text.
VORNA_FUZZ_SEEDS(trigger_scenario) {
  FuzzSeeds seeds;
  const std::string trial = TriggerBlockOf(VornaSourcePath("/data/scenarios/TriggerTrial.txt"));
  const std::string ford = TriggerBlockOf(VornaSourcePath("/data/scenarios/CinderFord.txt"));
  seeds.push_back(FuzzBytesOf(trial));
  seeds.push_back(FuzzBytesOf(ford));
  std::string hostile = ford;
  const std::size_t data = hostile.find("<TEXTDATA>");
  if (data != std::string::npos) {
    hostile.insert(data,
                   "TRIGGER_START \"Hostile\"\nCONDITION_START AND CONDITION\nAND (GAMETIME) >= 2\n"
                   "CONDITION_END AND CONDITION\nACTION_START\nEXECUTECONSOLECOMMAND \"exec ..\\\\..\\\\boot.cfg\"\n"
                   "WRITESIMPLETEXT \"{Player 99} was here\nWRITELANGUAGETEXT \"NOWHERE\nACTION_END\n");
  }
  seeds.push_back(FuzzBytesOf(hostile));
  std::string actions = "TRIGGER_START \"Actions\"\nACTION_START\n";
  std::string values = "TRIGGER_START \"Values\"\nCONDITION_START OR CONDITION\n";
  std::string assigned = "TRIGGER_START \"Assigned\"\nACTION_START\n";
  for (LONG id = kFirstTriggerElementId; id <= kLastTriggerElementId; ++id) {
    const STriggerElementInfo* info = GetTriggerElementInfo(id);
    if (info == nullptr) continue;
    const std::string keyword = info->pszKeyword != nullptr ? info->pszKeyword : "7";
    if (info->byKind == kTriggerActionKind) {
      actions += keyword + " Owner: 1 Type: 12 at 'Ford' amount: 1\n";
    } else {
      values += "OR (" + keyword + " Player 1 Type: 12) >= 1\n";
      assigned += "(" + keyword + " Owner: 0 Type: 1001 at 'Yard') = 1\n";
    }
  }
  // One seed for all of them: each input is two game starts.
  seeds.push_back(FuzzBytesOf(actions + "ACTION_END\nTRIGGER_END\n" + values +
                              "CONDITION_END OR CONDITION\nACTION_START\nRESTART\nACTION_END\nTRIGGER_END\n" + assigned +
                              "ACTION_END\nTRIGGER_END\n<TEXTDATA>\n>Nowhere<N>{Player 1}<F>\n"));
  return seeds;
}
