#include "game/VornaMain.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/errors/ErrorMessages.h"
#include "files/ErrorMessageTable.h"
#include "files/XxxLanguage.h"
#include "game/SimulationRunner.h"
#include "gamedata/tables/GameData.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/win32/Win32MessageBox.h"
#include "world/scenario/ScenarioPackage.h"
#include "core/errors/FatalError.h"
#include "core/errors/HardwareFault.h"
#include "core/memory/MemoryControl.h"
#include "core/objects/VirtualClassType.h"
#include "core/errors/XxxException.h"
#include "core/system/XxxSystem.h"
#include "files/Measure.h"
#include "files/MeasureSystem.h"

namespace {

// Runs one start-up step inside its own guard: the step's name, the code and
// the text are logged and the exception goes on to the caller.
template <typename Step>
void GuardedStep(const char* name, Step&& step) {
  try {
    step();
  } catch (CXxxCException& e) {
    const DWORD code = e.GetCode();
    std::fprintf(stderr, "Main exception: %s [%#010x: %s]\n", name, static_cast<unsigned>(code), e.GetText());
    throw;
  }
}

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

}  // namespace

const char* VornaUsageText() {
  return "usage: Vorna [-data <folder>]\n"
         "         loads the data set and checks that its sample scenario loads\n"
         "       Vorna [-data <folder>] -simulate <scenario> | -load <save> [options]\n"
         "         plays a game with no window from a script of orders\n"
         "options of a game with no window:\n"
         "  -frames N              the last server frame (3 to 10000000; 900 when not given)\n"
         "  -script <file>         the orders, one a line\n"
         "  -expect <file>         the output of another run to compare with\n"
         "  -save-at <frame> <file>  a save at the end of the frame\n"
         "  -seed N                the seed of the random start (0 to 2147483647)\n"
         "  -out <folder>          the folder of the saves and of the out-of-sync dump\n"
         "  -entities <file>       every entity's state at the end, one line each\n"
         "  -strict                stop at the first order that cannot be carried out\n"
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
  for (int i = 1; i < argc; ++i) {
    const int words = XxxDataFolderArgument(argc, argv, i);
    if (words == 0) {
      error = "unknown or incomplete argument \"" + std::string(argv[i]) + "\"";
      return false;
    }
    i += words - 1;
  }
  return true;
}

int VornaMain(int argc, char** argv) {
  // Before anything else: the log reaches the disk ("Debug.log" in the
  // current folder) when a fatal exception or a fault flushes it, and from
  // the moment the handlers are in place a fault gives the full report
  // there. The disk log comes first, so that no fault finds the handler
  // without it; it takes the folder's name into static buffers and adds a
  // sink to a fixed table, nothing that could fault or allocate.
  XxxKeepLogOnDisk(nullptr);
  XxxInstallFatalReport();
  XxxInstallHardwareFaultHandler();
  XxxChooseMessageBoxBackend();
  // The drawing backend: OpenGL with a display, the recording one without.
  XxxChooseD3DBackend(nullptr, nullptr);

  if (XxxInitSystem(nullptr, XXX_LIBRARY_VERSION_LOW, XXX_LIBRARY_VERSION_HIGH) != 0) {
    std::fprintf(stderr, "%s: the system object could not be initialised\n", VORNA_PRODUCT_NAME);
    return 1;
  }

  try {
    GuardedStep("MemoryControls", [] { XxxInitMemoryControls(); });
    GuardedStep("ClassTypes", [] { g_VirtualClassTypes.Sort(); });
    GuardedStep("ErrorMessages", [] {
      if (!XxxLoadErrorMessages(130, 0)) {
        std::fprintf(stderr, "%s: the error-message table could not be loaded\n", VORNA_PRODUCT_NAME);
      }
    });

    std::printf("%s %s\n", VORNA_PRODUCT_NAME, VORNA_VERSION_TEXT);
    GuardedStep("CrashTest", [] { VornaCrashTest(); });

    GuardedStep("MeasureSystem", [] {
      g_pfnMeasureSample = MeasureSampleMemory;
      CreateMeasureSystem();
    });

    // The command line comes first: a request for the usage, or options
    // that the program does not take, end it with the usage (status 2)
    // before anything is loaded.
    SSimulationOptions simulation;
    const bool simulate = IsSimulationCommandLine(argc, argv);
    {
      std::string error;
      const bool help = IsUsageRequest(argc, argv);
      const bool taken = help || (simulate ? ParseSimulationArguments(argc, argv, simulation, error)
                                           : CheckGameArguments(argc, argv, error));
      if (help || !taken) {
        if (!help) std::fprintf(stderr, "%s: %s\n", VORNA_PRODUCT_NAME, error.c_str());
        std::fputs(VornaUsageText(), help ? stdout : stderr);
        DeleteMeasureSystem();
        XxxReleaseErrorMessages();
        return kVornaExitUsage;
      }
    }

    // The game data folder comes from the command line, else the folder
    // beside the program.
    const std::string dataPath = XxxGameDataFolder(argc, argv);
    DWORD gameData = 0;
    GuardedStep("GameData", [&] { gameData = XxxStartUpGameData(dataPath.c_str(), XxxUserDefaultLangId()); });
    int status = gameData == 0 ? 0 : 1;
    if (simulate && gameData == 0) {
      // A game with no window from a script of orders.
      status = RunSimulation(simulation, stdout, stderr);
    } else if (gameData == 0) {
      // The sample scenario of the data set must load.
      const DWORD scenario = XxxStartUpScenarioCheck("Sample.scn");
      if (XxxFailed(scenario)) status = 1;
    }

    g_GameData.Shutdown();
    DeleteMeasureSystem();
    XxxReleaseErrorMessages();
    return status;
  } catch (CXxxCException& e) {
    e.FatalExceptionHandler();
    return 1;
  }
}
