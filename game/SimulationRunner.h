// The headless run of a game: no window, no network, the orders of a
// script. It starts the game server the way the game control does (the
// start block written as the starting peer, the server's globals, the
// server, PostInit with the scenario, the two first frames), or from a
// save of an earlier run, then runs the frames, gives each order in its
// frame and prints every gathering of the frame checksums as one line.
// Given the lines of another run, it stops at the first line that differs
// and writes the out-of-sync dump "OutOfSynGS.log".
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

class IPreloadProgress;
class IPreloadServices;
struct SEntity;

struct SSimulationOptions {
  // The scenario of the data set ("Sample.scn"; below "Scenarios\"), or
  // empty with a save to start from: a save of the runner or a saved game
  // of the game.
  std::string strScenario;
  std::string strLoadPath;
  // Or a scenario made from its readable description (as the data recipe
  // writes them); a save of such a run is continued with the same
  // description given again.
  std::string strScenarioDescription;
  // The script as a file or, when no file is named, as text.
  std::string strScriptPath;
  std::string strScriptText;
  // The lines of another run to compare with (a file), or none.
  std::string strExpectPath;
  // The folder of the script's saves and of the out-of-sync dump; empty:
  // the current folder for saves and the log's own sinks for the dump.
  std::string strSaveFolder;
  std::string strDumpFolder;
  // At the end of the run, every entity's state into this file, one line
  // each: slot, unique number, type index, owner, then the bit patterns of
  // the position, hit points, mana and heading (none when empty).
  std::string strEntitiesPath;
  // At the end of a new game's run (not a continued one), the game's
  // replay of it into this file, as the game writes "LastReplay": `-load`
  // plays it back and compares every gathering with its checksums.
  std::string strReplayPath;
  // Saves asked for on the command line: at the end of the frame, the file
  // and the game's saved game beside it (SimGameSaveName).
  std::vector<std::pair<LONG, std::string>> extraSaves;
  // A game continued from a save: saved again into this file as soon as it
  // is loaded, before its first frames (none when empty); the run's own
  // file only, since the game is not running yet.
  std::string strSaveWhenLoaded;
  // At the end of the run, every player's end-game statistics, page by
  // page as the statistics window shows them (-stats).
  bool bPrintStatistics = false;
  // The last server frame to run to.
  LONG iLastFrame = 900;
  // The seed the starting peer picks the random start with.
  DWORD dwSeed = 1;
  // An order that cannot be carried out is named on standard error and the
  // run goes on; with this set (-strict) the run stops there (status 1).
  bool bStopOnRefusal = false;
  // The game start's resource preload of the needed entity types: what it
  // loads through (the device, the GUI's texture cache, the sample store)
  // and the load screen's progress. Without services the start collects
  // the needed types and loads nothing. The local player's slot chooses the
  // race-dependent sounds.
  IPreloadServices* pPreloadServices = nullptr;
  IPreloadProgress* pPreloadProgress = nullptr;
  int iLocalSlot = 0;
  // Set by "-local <slot>": the run plays that slot (the local player of
  // the trigger actions that change only what one machine shows).
  bool bLocalSlotGiven = false;
  // Set by "-mi": the rush mode of the multiple-instance switch for the
  // run (every computer player plays one rush army).
  bool bRushMode = false;
  // Set by "-ai <slot>" (bit per slot 0-11): the human slots of the
  // scenario that computer players play, at the run's difficulty. A save
  // keeps them: a continued run plays them so without the option.
  DWORD dwComputerSlots = 0;
  // Set by "-armies": every computer player's armies after the ai lines.
  bool bPrintArmies = false;
  // Set by "-players": the game's player table once the game has started,
  // before the first gathering line (FormatSimulationPlayers).
  bool bPrintPlayers = false;
  // Set by "-sounds": the sound engine plays on the null sound device, in
  // step with the frames, and each sound that gets a voice is printed as it
  // starts (FormatSimulationSound).
  bool bPrintSounds = false;
  // Set by "-weather": after the ai lines of each gathering, the weather of
  // every map of the running scenario (FormatSimulationWeather).
  bool bPrintWeather = false;
  // Set by "-resources": every resource's amount once the game has
  // started, after the player table (FormatSimulationResources).
  bool bPrintResources = false;
  // Set by "-bases": every building's base ground once the game has
  // started, after the resources (FormatSimulationBases).
  bool bPrintBases = false;
  // Set by "-realtime": the frames are paced at the game's 30 a second on
  // the wall clock (a trainer beside the run sees the game as it plays).
  bool bRealtime = false;
  // A computer player playing by itself that gives no order for
  // kSimStoppedFrames while it has workers and gold or wood fails the run
  // (its brain page reported); off, it is not watched.
  bool bFailStoppedComputers = true;
  // A LAN game (-net-host <port> or -net-join <address:port>): the port the
  // host opens its room on (-1: no host), the players it waits for, the
  // host a guest joins, the drop time-out (ms, 0: the console's).
  int iNetHostPort = -1;
  int iNetPlayers = 2;
  std::string strNetJoin;
  LONG iNetTimeoutMs = 0;
  bool IsNetGame() const { return iNetHostPort >= 0 || !strNetJoin.empty(); }
  // A chess game's computer colours: the level every one plays at
  // (-chess-level: 2, 4, 6 or 8; 0 by its player's difficulty), the frames
  // from a think's start to its move (-chess-delay, the start block's
  // "chess_MoveDelayFrames"; 0: the console's), and the wait of the engine
  // thread before each think (-chess-slow, ms: a slower machine; it
  // changes no frame's result).
  LONG iChessLevel = 0;
  LONG iChessDelayFrames = 0;
  LONG iChessThreadDelayMs = 0;
};

// Exit statuses of a run.
inline constexpr int kSimExitOk = 0;
inline constexpr int kSimExitFailed = 1;
inline constexpr int kSimExitOutOfSync = 2;

class CSimulationGame;
class CEntityCollection;

// One run, step by step (RunSimulation below runs one whole). The game data
// must be started (g_GameData) and no game server may exist.
class CSimulation {
 public:
  CSimulation(const SSimulationOptions& options, std::FILE* out, std::FILE* err);
  // Ends the game: the server, its globals and the entity types go.
  ~CSimulation();
  CSimulation(const CSimulation&) = delete;
  CSimulation& operator=(const CSimulation&) = delete;
  // Reads the script, the expected lines and the save, and starts the game
  // up to its two first frames; false (reported) when it cannot.
  bool Start();
  // Gives the orders of the present frame and runs it; false once the run
  // is out of sync (reported, dump written).
  bool Step();
  // Whether the last frame has been reached (its orders given).
  bool AtEnd();
  // After the last frame: false when the expected lines go on (reported).
  bool Finish();
  LONG GetFrame() const;
  // The entity data of the game start (its needed types).
  const CEntityCollection& GetEntityCollection() const;
  // Whether the run stopped for a fault of its own (a refused order under
  // -strict, a file that cannot be written) rather than a difference.
  bool Failed() const;
  // Saves the game as it stands into the file (a plain name in the save
  // folder) and the game's saved game beside it, as a -save-at line does at
  // the end of its frame; false (reported) when either cannot be written.
  bool Save(const std::string& name);

 private:
  // The rush mode before the run (the run's own holds while it lives).
  bool m_bRushModeBefore = false;
  CSimulationGame* m_pGame = nullptr;
};

// The game data must be started (g_GameData); the game server must not
// exist. Writes the gathering lines to out and the reports to err; the
// server and its globals are gone again when it returns.
int RunSimulation(const SSimulationOptions& options, std::FILE* out, std::FILE* err);

// Whether the file is a replay (a game-file package of the replay kind),
// or a saved game of the game (the saved-game kind; the runner's own saves
// are no game-file packages).
bool IsReplayFile(const std::string& path);
bool IsSavedGameFile(const std::string& path);
// Plays the replay of options.strLoadPath (headless, through the game
// control, as the game plays a replay) to the frame it was saved at:
// every gathering's lines on out, then "replay <frames> frames, <n>
// checksums compared". A gathering that differs from the replay's record
// is its out-of-sync report (status 2, the game server's dump written); a
// replay that cannot be started or stops early gives status 1.
int RunReplay(const SSimulationOptions& options, std::FILE* out, std::FILE* err);

// Where a run's file of that name goes: into the folder (-out), or, for an
// absolute name or without a folder, the name as it stands.
std::string SimSavePath(const std::string& folder, const std::string& name);

// The name of the game's saved game that a save of the runner writes
// beside its own file: a final ".sav" becomes ".game.sav" ("at300.sav":
// "at300.game.sav"), any other name gains ".game.sav".
std::string SimGameSaveName(const std::string& name);

// Writes every entity of the running game into the file, one line each, as
// -entities does; false with the reason when it cannot be written.
bool SimWriteEntities(const std::string& path, std::string& reason);

// The line of one gathering: the frame, then the 18 pairs, each as 16
// hexadecimal digits, high word first.
std::string FormatSimulationLine(LONG frame, const DWORD (&pairs)[18][2]);

// The state line printed after each gathering line: "state", the frame and
// a colon, then per player taking part, separated by "; ": "player" and its
// slot, its living units and buildings, and its four resources with one
// decimal, each after its name: "gold", "wood" and "gem" (resources 0, 1
// and 3) as the game's texts name them, "stone" for resource 2, which no
// interface shows, as the game data's resource list names it.
std::string FormatSimulationState(LONG frame);
// The game's player table as the started game holds it, one line per slot
// 0 to 11: "player <slot>:" then "type" (the slot kind), "race", "colour",
// "location" (the start location it got), "start" (1 a start location of
// the pool, 0 its own), "ai" (the AI script), "force", the twelve
// start-location relations after "relations" and the name in double
// quotes.
std::vector<std::string> FormatSimulationPlayers();
// Every entity with a resource part as the started game holds it, in slot
// order: "resource <unique number>: type <type unique id> kind <resource
// kind> amount <amount>" (the amount as a float printed in full).
std::vector<std::string> FormatSimulationResources();
// Every building the game gives a building base, as the started game holds
// it, in slot order: "base <unique number>: type <type unique id> origin
// <x> <y> variant <0 to 3> terrain <kind> cells", then per cell of the base
// "<x>,<y>=<weight>": the vertex (the origin plus the cell's offset) and the
// overlay weight of the base's terrain there ("off" for a vertex off the
// map, "-" for a terrain kind the ground has no layer for).
std::vector<std::string> FormatSimulationBases();
// The end-game statistics of every player the statistics window shows, as
// the window shows them: per player a line "stats <slot>: <name>", then one
// line per page of figures, "stats <slot> <page>:" and its columns, each
// heading with its cell ("Units Killed 9", "Gold Harvested 700 (0)"),
// separated by "; "; then "stats: <game time line>". Every figure counted
// to its end (the window's count-up done).
std::vector<std::string> FormatSimulationStatistics();
// The trigger line of a frame: "triggers", the frame and a colon, then the
// running triggers' count, the trigger time (ms) and the calling rate
// (frames).
std::string FormatSimulationTriggers(LONG frame);
// The report line of one entity, for a script's report line: "unit", the
// frame, the slot the script names and a colon, then "none" for a slot
// without a living entity, else its type's unique id, its owner, hit
// points and mana with one decimal, its position, its activation time (the
// start of its special world animation, ms; 0 none), whether it holds a
// trap, how many entity triggers it carries, whether it fights (its attack
// part is busy), and "dead" while it dies.
std::string FormatSimulationUnit(LONG frame, WORD scriptSlot, const SEntity* entity);
// The entity kinds (the type's cType) the state line counts.
inline constexpr BYTE kSimUnitKind = 1;
inline constexpr BYTE kSimBuildingKind = 2;
inline constexpr BYTE kSimHeroKind = 8;

// The computer player lines of a gathering whose frame is a multiple of
// 300 (none between): per computer player of slots 0-11 in slot order
// "ai <frame>: player <slot> race <r> strategy <name|none> kind <k>
// workers <n> trained <n> built <n> casts <n> armies <n> bases <n>
// strategic <members> <state> <x>,<y>|none defence <n> thinks <n>
// exceptions <n>"; with armies, then per player each army in army-chain
// order: "army <frame>: <slot> <members> <x>,<y> <power> \"<name>\"". The
// counts of units trained, buildings finished and spell orders are the
// run's (SimRunCounts).
std::vector<std::string> FormatSimulationAiLines(LONG frame, bool armies);
struct SSimRunCounts;
// The counts the run keeps while it lives (saved with its saves).
SSimRunCounts& SimRunCounts();
// The frames a computer player may go without an order while it has
// workers and resources (3 game minutes of 30 frames a second).
inline constexpr LONG kSimStoppedFrames = 3 * 60 * 30;

// The options of the command line's headless mode, from "-simulate" on:
//   -simulate <scenario> | -load <save>   -frames N   -script <file>
//   -expect <file>   -save-at <frame> <file>   -seed N   -out <folder>
//   -entities <file>   -local <slot>   -stats   -strict   -mi
//   -ai <slot> (repeatable)   -armies   -players   -resources   -sounds   -weather
//   -net-host <port>   -net-players N   -net-join <address:port>
//   -net-timeout <ms>   -chess-level <2|4|6|8>   -chess-delay N   -chess-slow <ms>
// False with the fault's text.
bool ParseSimulationArguments(int argc, char** argv, SSimulationOptions& options, std::string& error);
// Whether the command line asks for the headless mode.
bool IsSimulationCommandLine(int argc, char** argv);
