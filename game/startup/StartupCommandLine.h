// The program's command line: the switches it takes and what they set.
#pragma once

#include <cstdio>
#include <string>

#include "game/startup/StartupState.h"

// One switch of the command line and how its value is taken.
enum class ESwitchValue {
  kRestOfWord,     // the text behind the name inside the word
  kNone,           // nothing may follow the name
  kRestOfLine,     // the text behind the name to the end of the line
  kNextWord,       // the switch word is the name alone; the value is the next word
};
struct SStartupSwitch {
  const char* name;
  ESwitchValue value;
  int limit;  // the longest value kept (characters); 0 for none
};
// The switches in the order ProcessCommandLine tests them.
const SStartupSwitch* StartupSwitches(int* count);

// Where "ppass -" reads the password from (standard input by default).
void SetPasswordInput(FILE* input);

// Reads the switches of text into g_Startup.commandLine (and the folders);
// "vo" writes the version text to standard output and "vi" shows it in a
// box, and either ends the program with status 0. Values are cut to their
// limits; an empty or null text does nothing.
void ProcessCommandLine(const char* text);

// The command line text of argv[1..]: words joined by blanks, a word with a
// blank or nothing in it in double quotes; the data folder's option
// ("-data <folder>", "-data=<folder>") is left out (the caller reads it).
std::string StartupCommandLineText(int argc, char** argv);
// Overwrites the value of every "-ppass"/"/ppass" in argv (the process's
// argument memory, which other users can read) with '*'s, and the
// password in text (as StartupCommandLineText made it).
void HidePasswordArgument(int argc, char** argv, std::string& text);
// Whether every word of argv[1..] is a switch of the table (or the data
// folder's option) with the words it takes; false with the first word
// that is not in error.
bool CheckStartupSwitches(int argc, char** argv, std::string& error);
