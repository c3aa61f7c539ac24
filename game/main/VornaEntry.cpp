// The game program's entry.
#include <cstdio>

#include "core/errors/XxxException.h"
#include "game/VornaMain.h"

int main(int argc, char** argv) {
  const int result = VornaMain(argc, argv);
  // Not a tail call: the crash report's stacks end at this frame.
  asm volatile("");
  return result;
}
