#include "game/VornaMain.h"

#include <cstdio>
#include <string>

#include "core/ErrorMessages.h"
#include "files/XxxLanguage.h"
#include "gamedata/GameData.h"
#include "platform/win32/Win32MessageBox.h"
#include "world/scenario/ScenarioPackage.h"
#include "core/FatalError.h"
#include "core/HardwareFault.h"
#include "core/MemoryControl.h"
#include "core/VirtualClassType.h"
#include "core/XxxException.h"
#include "core/XxxSystem.h"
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

}  // namespace

int VornaMain(int argc, char** argv) {
  // Hardware faults end the program with their Win32 code and a report.
  XxxInstallHardwareFaultHandler();
  XxxInstallFatalReport();
  XxxChooseMessageBoxBackend();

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

    GuardedStep("MeasureSystem", [] {
      g_pfnMeasureSample = MeasureSampleMemory;
      CreateMeasureSystem();
    });

    // The game data folder comes from the command line, else the folder
    // beside the program.
    const std::string dataPath = XxxGameDataFolder(argc, argv);
    DWORD gameData = 0;
    GuardedStep("GameData", [&] { gameData = XxxStartUpGameData(dataPath.c_str(), XxxUserDefaultLangId()); });
    // The sample scenario of the data set must load.
    if (gameData == 0) {
      const DWORD scenario = XxxStartUpScenarioCheck("Sample.scn");
      if (XxxFailed(scenario)) gameData = scenario;
    }

    g_GameData.Shutdown();
    DeleteMeasureSystem();
    XxxReleaseErrorMessages();
    return gameData == 0 ? 0 : 1;
  } catch (CXxxCException& e) {
    e.FatalExceptionHandler();
    return 1;
  }
}
