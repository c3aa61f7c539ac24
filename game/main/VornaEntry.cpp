// The game program's entry.
#include <cstdio>

#include "core/XxxException.h"
#include "game/VornaMain.h"

int main(int argc, char** argv) { return VornaMain(argc, argv); }
