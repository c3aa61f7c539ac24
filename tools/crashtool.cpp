// The crash package tool: lists the entries of a "crash.dump" and extracts
// them.
//   crashtool list <package>
//   crashtool extract <package> <folder>
#include <cstdio>

#include "game/periphery/CrashPackageReader.h"

int main(int argc, char** argv) { return CrashToolMain(argc, argv, stdout, stderr); }
