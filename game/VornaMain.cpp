#include "game/VornaMain.h"

#include <cstdio>

#include "core/ErrorMessages.h"
#include "core/HardwareFault.h"
#include "core/XxxException.h"

int VornaMain(int argc, char** argv) {
  // Hardware faults end the program with their Win32 code on standard error.
  XxxInstallHardwareFaultHandler();
  try {
    std::printf("%s %s\n", VORNA_PRODUCT_NAME, VORNA_VERSION_TEXT);
    return 0;
  } catch (CXxxCException& e) {
    std::fprintf(stderr, "Main exception: %s [%#010x: %s]\n", "Startup", static_cast<unsigned>(e.GetCode()),
                 e.GetText());
    return 1;
  }
}
