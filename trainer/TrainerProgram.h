// The trainer program around its form: the checks before it starts, the
// headless key script (VORNA_TRAINER_KEYS, docs/formats.md), the game run
// as the trainer's child (-start) and the form's loop without a display.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/Win32Types.h"

// The key script: per tick (from 1, the first timer tick 100 ms after the
// start), the keypad digits held down during that tick.
struct STrainerKeyScript {
  std::map<int, std::vector<int>> keys;
  int LastTick() const { return keys.empty() ? 0 : keys.rbegin()->first; }
};
inline constexpr int kTrainerKeyScriptMaxTick = 10000000;
inline constexpr std::size_t kTrainerKeyScriptMaxLines = 10000;
// Parses "<tick> <keypad digit>" lines (tick 1 to 10,000,000, digit 1 to 6;
// blank lines and lines from "#" on are skipped; at most 10,000 lines).
// False with *reason naming the line.
bool ParseTrainerKeyScript(std::string_view text, STrainerKeyScript* script, std::string* reason);

// Empty when the real and effective user and group ids agree; otherwise
// the refusal the program prints (a setuid or setgid install).
std::string TrainerIdRefusal(unsigned realUid, unsigned effectiveUid, unsigned realGid, unsigned effectiveGid);

// The Vorna beside the running program (its folder from /proc/self/exe).
std::string GameBesideTrainer();

// Runs the program: arguments as main's. Answers the exit status.
int RunTrainer(int argc, char** argv);
