// aiscript-source: writes the generated C++ source of an AI script to
// standard output, for a developer who turns a designer's ".aiscript" into
// a built-in script. It runs no compiler and reads no file.
//
//   aiscript-source <script name> <player> [<data folder>]
//
// The script name is 1 to 63 letters, digits or '_'; the player is the
// index the generated file is named after (standard error names it); the
// data folder (ending in a backslash, empty by default) starts the include
// paths. Exit code 0 when the text was written, 1 for a refused name, 2 for
// a wrong command line.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ai/script/AIScriptSource.h"
#include "core/errors/ResultCodes.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: aiscript-source <script name> <player> [<data folder>]\n");
    return 2;
  }
  char* end = nullptr;
  const long player = std::strtol(argv[2], &end, 10);
  if (end == argv[2] || *end != '\0' || player < 0 || player > 255) {
    std::fprintf(stderr, "aiscript-source: the player must be a number from 0 to 255\n");
    return 2;
  }
  std::string text;
  if (AIWriteScriptSource(argc == 4 ? argv[3] : "", argv[1], &text) != XXX_OK) {
    std::fprintf(stderr, "aiscript-source: \"%s\" is not a script name (1 to 63 of A-Z, a-z, 0-9, _)\n", argv[1]);
    return 1;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fprintf(stderr, "%s\n", AIScriptSourceFileName(static_cast<int>(player)).c_str());
  return std::fflush(stdout) == 0 ? 0 : 2;
}
