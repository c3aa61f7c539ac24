#include "game/VornaMain.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/errors/ErrorMessages.h"
#include "engine/world/W3Config.h"
#include "files/ErrorMessageTable.h"
#include "files/XxxLanguage.h"
#include "game/SimulationRunner.h"
#include "game/dialogs/GameFileDialogSupport.h"
#include "game/dialogs/MainMenuLoad.h"
#include "game/interface/DynCamera.h"
#include "game/interface/HotkeyCommands.h"
#include "game/interface/UiCommander.h"
#include "game/interface/UiConsole.h"
#include "game/interface/UiGlobals.h"
#include "game/periphery/CrashPackage.h"
#include "game/periphery/IngameMoviePreview.h"
#include "ai/AIConsole.h"
#include "ai/strategy/AIRaceSkirmish.h"
#include "platform/dinput/DInput8.h"
#include "game/phases/GameUiEntry.h"
#include "game/phases/MainPhases.h"
#include "game/phases/StartupScreens.h"
#include "game/players/Player.h"
#include "game/profile/PlayerProfile.h"
#include "game/session/GameControl.h"
#include "game/session/ScriptedSession.h"
#include "game/startup/AppPaths.h"
#include "game/startup/RegistrySteps.h"
#include "game/startup/Shutdown.h"
#include "game/startup/StartupCommandLine.h"
#include "game/startup/StartupState.h"
#include "game/startup/StartupSteps.h"
#include "core/system/CoreLocking.h"
#include "core/system/SystemInfo.h"
#include "files/Console.h"
#include "files/DebugCentre.h"
#include "game/console/ConsoleWindow.h"
#include "files/DebugMonitor.h"
#include "gui/Gui.h"
#include "gui/GuiCursor.h"
#include "gui/GuiFont.h"
#include "gui/editor/GuiEditor.h"
#include "menus/FrontEnd.h"
#include "ui/LoadProgress.h"
#include "net/NetAddress.h"
#include "net/NetSystem.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32InstanceLock.h"
#include "platform/win32/Win32Registry.h"
#include "sound/SoundInterface.h"
#include "world/math/FastMath.h"
#include "gamedata/tables/GameData.h"
#include "world/map/MapGameDataTables.h"
#include "gamedata/tables/GameDataDevice.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/dsound/DSoundBackend.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32ProcessSignals.h"
#include "world/scenario/ScenarioPackage.h"
#include "core/errors/FatalError.h"
#include "core/errors/HardwareFault.h"
#include "core/memory/MemoryControl.h"
#include "core/objects/VirtualClassType.h"
#include "core/errors/XxxException.h"
#include "core/system/XxxSystem.h"
#include "core/system/Measure.h"
#include "core/system/MeasureSystem.h"

namespace {

// Read through a volatile pointer, so that the compiler cannot see the
// null and the write really faults.
int* volatile g_pCrashTestTarget = nullptr;

// The crash tests' mode (environment variable VORNA_TEST_CRASH): "throw" a
// fatal exception, "null-write" (an access violation) or "abort" once the
// start-up has loaded the error messages. Nothing else reads it.
// The null write is meant: the sanitizers must let it reach the processor.
__attribute__((noinline, no_sanitize("address", "undefined"))) void VornaCrashTest() {
  const char* mode = std::getenv("VORNA_TEST_CRASH");
  if (mode == nullptr) return;
  if (std::strcmp(mode, "throw") == 0) throw CXxxException(0x80048005u);
  if (std::strcmp(mode, "null-write") == 0) *g_pCrashTestTarget = 1;
  if (std::strcmp(mode, "abort") == 0) std::abort();
  asm volatile("");  // keeps the frame: the report must show this function
}

// The tests whose scripted clicks aim at the computer players' units where
// the scenario put them (and the replays of their games) set
// VORNA_TEST_RACE_TACTICS=0: the computer players then play without their
// race strategies. Nothing else reads it.
void VornaRaceTacticsTest() {
  const char* tactics = std::getenv("VORNA_TEST_RACE_TACTICS");
  if (tactics != nullptr && std::strcmp(tactics, "0") == 0) AISetRaceTacticsEnabled(false);
}

// A step that ends the program when a module's start fails: ShutdownApp
// with the stage and the module's code.
void Require(DWORD result, int stage) {
  if (XxxFailed(result)) ShutdownApp(stage, result, false);
}

// Everything from the memory controls to the end; returns only when another
// copy of the program is running (0) or the command line asks for the
// usage (its status).
int VornaRun(int argc, char** argv) {
  GuardedStep("Init MemoryControl", [] { XxxInitMemoryControls(); });
  // The class types are sorted before any module looks one up.
  GuardedStep("CVirtualClassType::SControl::Sort", [] { g_VirtualClassTypes.Sort(); });
  GuardedStep("SetErrorMessagesExcelXmlRes (default language)", [] {
    if (!XxxLoadErrorMessages(130, 0)) {
      std::fprintf(stderr, "%s: the error-message table could not be loaded\n", VornaShortName());
    }
  });
  GuardedStep("CrashTest", [] { VornaCrashTest(); });
  VornaRaceTacticsTest();

  GuardedStep("Obtain AppInfo", [] { ObtainAppInfo(); });
  // A command line the program cannot take ends it with the usage (status
  // 2) before anything is loaded.
  SSimulationOptions simulation;
  const bool headless = IsSimulationCommandLine(argc, argv);
  {
    std::string error;
    const bool help = IsUsageRequest(argc, argv);
    const bool taken = help || (headless ? ParseSimulationArguments(argc, argv, simulation, error)
                                         : CheckGameArguments(argc, argv, error));
    if (help || !taken) {
      if (!help) std::fprintf(stderr, "%s: %s\n", VornaShortName(), error.c_str());
      std::fputs(VornaUsageText(), help ? stdout : stderr);
      XxxReleaseErrorMessages();
      return kVornaExitUsage;
    }
  }
  if (headless) std::printf("%s\n", VornaVersionText(false).c_str());

  // The machine registry's defaults lie beside the program; the user's own
  // store takes the writes.
  {
    char folder[kAppPathSize];
    GetProgramFolder(folder, sizeof(folder));
    RegSetMachineDefaults((std::string(folder) + "MachineDefaults.reg").c_str());
    RegSetMachineWritable(TRUE);
  }

  GuardedStep("ProcessCommandLine", [&] {
    // The data folder's own option is a second spelling of "pd".
    std::string dataFolder;
    for (int i = 1; i < argc; ++i) {
      if (const int words = XxxDataFolderArgument(argc, argv, i, &dataFolder)) {
        SetDataPath(dataFolder.c_str());
        g_Startup.commandLine.bDataPathGiven = true;
        i += words - 1;
      }
    }
    // A headless run takes its own options only.
    std::string text = headless ? std::string() : StartupCommandLineText(argc, argv);
    ProcessCommandLine(text.c_str());
    HidePasswordArgument(argc, argv, text);
  });

  // One copy of the program at a time, except with "mi"; a headless run is
  // a tool of its own and takes no part in it.
  if (!headless && !g_Startup.commandLine.bNoMutex) {
    const DWORD lock = XxxTakeInstanceLock(kInstanceLockName, &g_Startup.instanceLock);
    if (lock == ERROR_ALREADY_EXISTS) return AnswerSecondStart();
    if (lock != 0) StartupLog("MAIN: (WARNING) no single-instance lock (%#010x)", static_cast<unsigned>(lock));
  }

  GuardedStep("Warm up", [] {
    CheckSystemRequirements();
    PrintAppInfo();
    XxxSetCoreLocking(true);
    InitFastMathTables();
    g_ArcTable[0] = 180.0f;
    g_SinTable[kAngleSteps] = 0.0f;
    g_CosTable[kAngleSteps] = 1.0f;
    InitDistanceTable();
    FillLanguageTable();
  });
  GuardedStep("Obtain product version", [] { ObtainProductVersion(); });
  GuardedStep("Obtain download URL", [] { ObtainDownloadUrl(); });
  GuardedStep("Obtain language", [] { ObtainLanguage(); });
  GuardedStep("Obtain Kestrom locale", [] { ObtainKestromLocale(); });
  GuardedStep("Obtain Kestrom host and port", [] { ObtainKestromHostAndPort(); });
  GuardedStep("SetErrorMessagesExcelXmlRes (selected language)",
              [] { XxxLoadErrorMessages(130, g_Startup.pLanguage->langId); });
  if (!headless) GuardedStep("ShowSplashScreen", [] { ShowSplashScreen(); });
  GuardedStep("Obtain app paths", [] { ObtainAppPaths(); });
  GuardedStep("IsFirstRunByUser", [] { g_Startup.bFirstRun = IsFirstRunByUser(); });
  GuardedStep("Init Console", [] { InitConsole(); });
  GuardedStep("Create app convars&cmds", [] { CreateAppConsoleEntries(); });
  GuardedStep("g_GameData.Init", [] {
    g_GameData.SetSaveFolder(g_Startup.szSavePath);
    const DWORD data = XxxStartUpGameData(g_Startup.szDataPath, g_Startup.pLanguage->langId);
    if (XxxFailed(data)) SetStartupFailureSubject(g_GameData.GetFailedFile().c_str(), g_Startup.szDataPath);
    Require(data, kStageGameData);
    InstallMapGameDataOfGame();
    g_Startup.appInfo.dataChecksum = g_GameData.m_GameOrcCrc;
    g_Startup.editorAppInfo.dataChecksum = g_GameData.m_GameOrcCrc;
  });
  GuardedStep("CreateMeasureSystem", [] {
    g_pfnMeasureSample = MeasureSampleMemory;
    if (CreateMeasureSystem() < 0) ShutdownApp(kStageMeasureSystem, GetLastError(), false);
  });
  GuardedStep("Init Gui", [] {
    g_GameData.m_GuiSource.SetResolution(1280);
    g_GameData.m_GuiSource.SetRace("Human");
    const bool unicode = (((g_XxxSystemInfo.osFlags >> 12) & 0xFFF01u) & 1u) != 0;
    const char* title = g_Startup.appInfo.name.GetText();
    Require(GuiInit(unicode, &g_GameData.m_GuiSource, nullptr, nullptr, title,
                    static_cast<INT>(std::strlen(title)), nullptr),
            kStageGui);
    GuiLoadLocalization(g_Startup.szDataPath, g_Startup.pLanguage->langId);
    GuiSetFontDumpFolder(g_Startup.szSavePath);
    // The layout editor for developers: the data set's layouts, and its
    // console command for developer mode only.
    GuiSetEditorFolder((std::string(g_Startup.szDataPath) + "Gui\\").c_str());
    GuiRegisterEditorCommand(g_pConsole);
  });
  GuardedStep("CreateDebugMonitor", [] { Require(CreateDebugMonitor(), kStageDebugMonitor); });
  GuardedStep("g_pMeasureSystem->InitDisplay", [] {
    if (g_pMeasureSystem != nullptr) g_pMeasureSystem->InitDisplay();
  });
  GuardedStep("CreateDebugCenter", [] {
    if (CreateDebugCenter() < 0) ShutdownApp(kStageDebugCenter, GetLastError(), false);
  });
  GuardedStep("g_GameControl.Init", [] { Require(g_GameControl.Init(), kStageGameControl); });
  // Steps whose modules come later run empty in their guards.
  GuardedStep("g_W3Config.Init", [] { Require(g_W3Config.Init(), kStageW3Config); });
  GuardedStep("se::CInterface::PreInit", [] { Require(se::g_Interface.PreInit(), kStageSoundEngine); });
  GuardedStep("CNet::Init", [] {
    Require(NetRegisterConsoleVariables(), kStageEnd);
    // "netport" gives this run its own game port (two copies on one
    // machine); the profile's configuration, run later, keeps its own.
    NetSetRunGamePort(g_Startup.commandLine.wNetPort);
  });
  GuardedStep("Init ingame movie preview", [] { InitIngameMoviePreviewStep(g_Startup.commandLine); });
  GuardedStep("ui::InitHotkeyHierarchy", [] { ui::InitHotkeyHierarchy(); });
  for (const char* step : {"CGameData::InitConsoleVariables", "Client.InitConsoleCommands"}) {
    GuardedStep(step, [] {});
  }
  GuardedStep("CDynCamera::InitConsoleCommands", [] { CDynCamera::InitConsoleCommands(); });
  GuardedStep("g_AIConsole.Ini", [] {
    g_AIConsole.Ini();
    AISetSelectedEntityHook([](EntityId* entity) {
      *entity = g_UiCommander.GetCurrent();
      return entity->wId != 0;
    });
  });
  for (const char* step : {"g_ScenarioTriggerConsoleCmd.Ini", "g_clFrame.Ini", "g_ServerSettings.Ini"}) {
    GuardedStep(step, [] {});
  }
  GuardedStep("g_bBenchmarkLoad.Init", [] { ui::InitLoadBenchmark(); });
  GuardedStep("LoadStartupScript", [] { LoadStartupScript(); });
  GuardedStep("LoadPlayerProfile", [] { LoadPlayerProfile(); });
  GuardedStep("se::g_Interface.Init", [headless] {
    // A run without a window never opens a sound device; the game's own
    // start takes SDL's audio when SDL finds a device that plays, else the
    // null device (the log names the choice).
    if (headless || XxxGetD3DBackend() == EXxxD3DBackend::Null) {
      Require(se::g_Interface.InitWithoutDevice(g_GameData.m_pRoot), kStageEnd);
      return;
    }
    XxxChooseDSoundBackend(nullptr, nullptr);
    PrepareScriptedSessionSound();
    Require(se::g_Interface.Init(g_pGui != nullptr ? g_pGui->m_hWindow : nullptr), kStageEnd);
  });
  GuardedStep("g_GameData.LoadMenuSounds", [] { se::g_Interface.LoadMenuSounds(); });
  GuardedStep("g_GameData.setW3Device", [] { SetGameDataW3Device(g_pGui != nullptr ? g_pGui->m_pDevice : nullptr); });
  GuardedStep("ui::InitConsoleVariables", [] {
    ui::InitConsoleVariables();
    ui::InstallGameControlCalls();
  });
  // The default profile has no name to reload by: its answer is left.
  GuardedStep("CPlayerProfile::Reload", [] { (void)CPlayerProfile::Reload(); });

  // Without a display nobody can answer the menus: the program checks that
  // the data set's sample scenario loads and ends.
  const bool windowed = !headless && XxxGetD3DBackend() != EXxxD3DBackend::Null;
  int phase = kPhaseQuit;
  if (!headless) {
    CloseSplashScreen();
    // The tests' scripted session (environment variable VORNA_TEST_SESSION):
    // stepped clocks and input from a script, windowed.
    if (windowed) {
      GuardedStep("TestSession", [] {
        if (StartScriptedSession() != 0) ShutdownApp(kStageEnd, kVornaExitUsage, false);
        if (IsScriptedSessionRunning() && g_pConsole != nullptr) {
          const int index = g_pConsole->FindVariable("ui_FullScreen");
          if (index > 0) g_pConsole->SetVariableSilent(index, "0");
          // The script's input is timed by passes: the load screen hides
          // once a game has loaded instead of waiting for a key.
          const int wait = g_pConsole->FindVariable("ui_DontWaitKeypressAfterLoad");
          if (wait > 0) g_pConsole->SetVariableSilent(wait, "1");
        }
      });
    }
    GuardedStep("Init display mode", [] { InitDisplayMode(); });
    GuardedStep("g_pConsole->InitGameGui", [] {
      InstallConsoleWindow();
      g_pConsole->InitGameGui();
    });
    GuardedStep("Init Ui", [] {
      ui::InitUi();
      ui::SetFrontEndActions(SFrontEndActions{
          [] {
            const DWORD init = g_GameControl.InitGame(true, false);
            if (XxxFailed(init)) return init;
            const DWORD created = g_GameControl.CreateGame("Scenarios\\Skirmish.scn", nullptr, -1, -1, nullptr);
            // The local player plays slot 0 against the scenario's computer
            // players.
            if (!XxxFailed(created)) CPlayer::TakeScenarioSlots();
            return created;
          },
          [] { return HasMainMenuGameFiles(); },
          [] {
            OpenMainMenuLoadDialog([](const char* path) {
              const DWORD init = g_GameControl.InitGame(true, false);
              if (XxxFailed(init)) return init;
              return g_GameControl.CreateGame(path, nullptr, -1, -1, nullptr);
            });
          },
          [] { ui::globals::ShowOptionsDialog(nullptr, 1); },
          [] { FlushRetiredGameObjects(); },
          g_Startup.appInfo.name.GetText()});
      GuiDisableScreenSaver();
    });
    if (windowed) {
      GuardedStep("Title screen, logos, intro", [] {
        const SXxxLanguage* language = g_Startup.pLanguage;
        RunTitleSequence(TitleScreenProgramCalls(), language != nullptr ? language->cultureName : "en-US",
                         language != nullptr ? language->langId : 1033, g_Startup.bFirstRun,
                         g_Startup.commandLine.bSkipIntro);
      });
      GuardedStep("Skip main menu / Main menu (initial)", [&] {
        // The movie preview tool plays its scenario without the menu.
        DWORD failure = XXX_OK;
        const EIngameMovieGame tool = CreateIngameMoviePreviewGame(&failure);
        if (tool != EIngameMovieGame::ToolOff) {
          phase = tool == EIngameMovieGame::Created ? kPhaseStartGame : kPhaseQuit;
          if (tool == EIngameMovieGame::Failed) g_Startup.dwExitCode = failure;
          return;
        }
        GuardedStep("Main menu loop (initial)", [&] {
          ui::globals::GetOptionsDialog();
          GuiFlushInput();
          GuiShowCursor();
          bool changed = false;
          phase = RunMainMenuLoop(changed);
          while (changed) {
            ApplyDisplayModeChange(true);
            phase = RunMainMenuLoop(changed);
          }
        });
      });
    }
  }

  if (windowed) {
    RunMainPhases(MainPhaseProgramCalls(), phase, g_Startup.dwExitCode);
  } else {
    GuardedStep("Main loop", [&] {
      GuardedStep("Main phases", [&] {
        if (headless) {
          // A game with no window from a script of orders.
          g_Startup.dwExitCode = static_cast<DWORD>(RunSimulation(simulation, stdout, stderr));
        } else {
          const DWORD scenario = XxxStartUpScenarioCheck("Sample.scn");
          g_Startup.dwExitCode = XxxFailed(scenario) ? 1 : 0x48000;
        }
      });
    });
  }
  GuardedStep("Exit screen", [&] {
    if (windowed) GuiHideCursor();
  });
  GuardedStep("Shutdown", [] {
    StopScriptedSession();
    ShutdownApp(kStageEnd, g_Startup.dwExitCode, false);
  });
  return 0;
}

}  // namespace

const char* VornaUsageText() {
  return "usage: Vorna [-data <folder>] [switches]\n"
         "         starts the game: loads the data set and checks that its sample scenario loads\n"
         "switches of the game:\n"
         "  -pi<folder> -pd<folder> -ps<folder>  the install, data and save folders\n"
         "  -vo                    the version on standard output, then the end (-vi: in a box)\n"
         "  -mi                    runs beside another copy of the game\n"
         "  -host <name>           hosts a network game at once\n"
         "  -join <address[:port]> joins a network game at once\n"
         "  -player <name> -pem <e-mail> -ppass <password>|-  the internet login (- reads the\n"
         "                         password from standard input)\n"
         "  -lp <profile>          the player profile (the rest of the line)\n"
         "       Vorna [-data <folder>] -simulate <scenario> | -load <save> [options]\n"
         "         plays a game with no window from a script of orders (-load also plays a\n"
         "         replay to its end against its frame checksums)\n"
         "options of a game with no window:\n"
         "  -frames N              the last server frame (3 to 10000000; 900 when not given)\n"
         "  -script <file>         the orders, one a line\n"
         "  -expect <file>         the output of another run to compare with\n"
         "  -save-at <frame> <file>  a save at the end of the frame\n"
         "  -seed N                the seed of the random start (0 to 2147483647)\n"
         "  -out <folder>          the folder of the saves and of the out-of-sync dump\n"
         "  -entities <file>       every entity's state at the end, one line each\n"
         "  -local <slot>          the player slot the run plays (0 to 11; none when not given)\n"
         "  -stats                 every player's end-game statistics at the end\n"
         "  -players               the game's player table once the game has started\n"
         "  -sounds                each sound as it gets a voice on the null sound device\n"
         "  -weather               every map's weather at each gathering\n"
         "  -resources             every resource's amount once the game has started\n"
         "  -bases                 every building's base ground once the game has started\n"
         "  -strict                stop at the first order that cannot be carried out\n"
         "  -net-host <port>       a LAN game: hosts it on the port and waits for its players\n"
         "  -net-players N         the LAN game's players with the host (2 to 12; 2 when not given)\n"
         "  -net-join <address:port>  a LAN game: joins the host there (-local: the slot asked for)\n"
         "  -net-timeout <ms>      the time after which a silent machine is dropped (net_DropTimeout)\n"
         "  -chess-level <2|4|6|8> a chess game's computer colours play at that search depth\n"
         "  -chess-delay N         a chess game's frames from a think to its move (1 to 10000)\n"
         "  -chess-slow <ms>       the chess engine's thread waits that long before each think\n"
         "  -h, --help             this text\n";
}

bool IsUsageRequest(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    // The data folder's option with its folder, even one named like an
    // option.
    if (const int words = XxxDataFolderArgument(argc, argv, i)) {
      i += words - 1;
      continue;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0 ||
        std::strcmp(argv[i], "-help") == 0)
      return true;
  }
  return false;
}

bool CheckGameArguments(int argc, char** argv, std::string& error) {
  return CheckStartupSwitches(argc, argv, error);
}

int VornaMain(int argc, char** argv) {
  // Before anything else: the log reaches the disk ("Debug.log" in the
  // user's state folder, never the current folder of whoever started the
  // program) when a fatal exception, a fault or the end flushes it, and
  // from the moment the handlers are in place a fault gives the full
  // report there. The disk log comes first, so that no fault finds the
  // handler without it; it takes the folder's name into static buffers and
  // adds a sink to a fixed table. Without a state folder the log reaches
  // the disk only in the crash package.
  const std::string logFolder = VornaLogFolder();
  if (!logFolder.empty()) XxxKeepLogOnDisk(logFolder.c_str());
  // The crash package takes the report's files as they are flushed.
  RegisterCrashPackage();
  XxxInstallFatalReport();
  XxxInstallHardwareFaultHandler();
  XxxChooseMessageBoxBackend();
  // The drawing backend: OpenGL with a display, the recording one without
  // and for a headless run.
  XxxChooseD3DBackend(IsSimulationCommandLine(argc, argv) ? "null" : nullptr, nullptr);
  // Game controllers through SDL's joysticks, except in a headless run.
  XxxChooseDInputBackend(IsSimulationCommandLine(argc, argv) ? "null" : "sdl");
  // A second start's request to show the window is answered, never the
  // end of a copy; with a window, a stop from the system or the terminal
  // ends the program through its loops (a headless run keeps the signals'
  // own immediate end).
  XxxInstallShowRequestSignal();
  if (!IsSimulationCommandLine(argc, argv) && XxxGetD3DBackend() != EXxxD3DBackend::Null) XxxInstallStopSignals();

  if (XxxInitSystem(nullptr, XXX_LIBRARY_VERSION_LOW, XXX_LIBRARY_VERSION_HIGH) != 0) {
    std::fprintf(stderr, "%s: the system object could not be initialised\n", VornaShortName());
    return 1;
  }

  try {
    int result = 0;
    GuardedStep("VornaMain", [&] { result = VornaRun(argc, argv); });
    return result;
  } catch (CXxxCException& e) {
    StartupOutermostHandler(e);
  }
}
