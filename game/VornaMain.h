#pragma once

#include <string>

// The game's start-up sequence. Returns the program's exit status.
int VornaMain(int argc, char** argv);

// The program's status for a command line it cannot take (or a request for
// its usage).
inline constexpr int kVornaExitUsage = 2;

// The program's usage text (every option, one a line).
const char* VornaUsageText();
// Whether the command line asks for the usage ("--help", "-h"); the data
// folder's option is skipped with its folder.
bool IsUsageRequest(int argc, char** argv);
// The options of the program without the headless mode: only the data
// folder's ("-data <folder>", "-data=<folder>"). False with the fault's text.
bool CheckGameArguments(int argc, char** argv, std::string& error);
