// soundplay: plays a sound of the data set through the sound engine, on the
// sound card or into a WAV file (tools/soundplay/SoundPlayer.h).
#include <cstdio>
#include <string>

#include "core/memory/MemoryControl.h"
#include "core/system/XxxSystem.h"
#include "sound/SoundInterface.h"
#include "tools/soundplay/SoundPlayer.h"

int main(int argc, char** argv) {
  SSoundPlayOptions options;
  std::string why;
  if (!SoundPlayParseOptions(argc, argv, &options, &why)) {
    std::fprintf(stderr, "soundplay: %s\n%s", why.c_str(), SoundPlayUsageText());
    return 2;
  }
  if (XxxInitSystem(nullptr, XXX_LIBRARY_VERSION_LOW, XXX_LIBRARY_VERSION_HIGH) != 0) {
    std::fprintf(stderr, "soundplay: the system object could not be initialised\n");
    return 1;
  }
  XxxInitMemoryControls();
  return SoundPlayRun(se::g_Interface, options);
}
