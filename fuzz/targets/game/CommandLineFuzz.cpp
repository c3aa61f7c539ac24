// The program's command line: any text (up to 128 words, quotes that do not
// close, switches given twice, values over their limits) is read without
// reading past a word or a buffer, and every value keeps to its limit.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ai/AIBattleSimulation.h"
#include "fuzz/FuzzSupport.h"
#include "game/startup/Shutdown.h"
#include "game/startup/StartupCommandLine.h"
#include "game/startup/StartupState.h"
#include "platform/win32/Win32MessageBox.h"

namespace {

int CommandLineFuzzAnswer(void*, HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }

void CommandLineFuzzCheck(const char* text, size_t limit) {
  if (strnlen(text, limit + 1) > limit) std::abort();
}

bool CommandLineFuzzRead(const std::string& text) {
  ResetStartupState();
  // "ppass -" reads an empty input; "vi" and "vo" end through a terminator
  // that returns here.
  static char empty[1] = {};
  FILE* input = fmemopen(empty, 0, "r");
  SetPasswordInput(input);
  SetStartupTerminator(ThrowingStartupTerminator);
  XxxSetMessageBoxAnswerer(CommandLineFuzzAnswer, nullptr);
  // "vi" and "vo" end the reading as they would end the program.
  try {
    ProcessCommandLine(text.c_str());
  } catch (const SStartupExit& exit) {
    if (exit.status != 0) std::abort();
  }
  SetPasswordInput(nullptr);
  if (input != nullptr) std::fclose(input);
  SetStartupTerminator(nullptr);
  XxxSetMessageBoxAnswerer(nullptr, nullptr);
  AISetBattleSimulationService(false);
  AISetRushMode(false);
  const SStartupCommandLine& r = g_Startup.commandLine;
  CommandLineFuzzCheck(r.szHostGame, kHostGameNameLength);
  CommandLineFuzzCheck(r.szLoginName, kLoginNameLength);
  CommandLineFuzzCheck(r.szLoginPassword, kLoginPasswordLength);
  CommandLineFuzzCheck(r.szLoginEmail, kLoginEmailLength);
  CommandLineFuzzCheck(r.szProfile, kProfileNameLength);
  CommandLineFuzzCheck(r.szCaptureFolder, kAppPathSize - 1);
  CommandLineFuzzCheck(g_Startup.szInstallPath, kAppPathSize - 1);
  CommandLineFuzzCheck(g_Startup.szDataPath, kAppPathSize - 1);
  CommandLineFuzzCheck(g_Startup.szSavePath, kAppPathSize - 1);
  if (r.bHosting && !r.bStartNetwork) std::abort();
  if (r.bJoinAddressValid && r.bHosting) std::abort();
  ResetStartupState();
  return true;
}

}  // namespace

VORNA_FUZZ_TARGET(command_line) {
  // The text as the program gets it: up to the first zero.
  const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  FuzzRunReader([&] { return CommandLineFuzzRead(text); });
  return 0;
}

VORNA_FUZZ_SEEDS(command_line) {
  FuzzSeeds seeds;
  int count = 0;
  const SStartupSwitch* switches = StartupSwitches(&count);
  std::string all;
  for (int i = 0; i < count; ++i) {
    const std::string word = std::string("-") + switches[i].name;
    const std::string value = switches[i].value == ESwitchValue::kNone ? "" : " value";
    seeds.push_back(FuzzBytesOf(word + value));
    if (std::strcmp(switches[i].name, "vi") != 0 && std::strcmp(switches[i].name, "vo") != 0) {
      all += word + (switches[i].value == ESwitchValue::kRestOfWord ? "x " : " v ");
    }
  }
  seeds.push_back(FuzzBytesOf(all));
  seeds.push_back(FuzzBytesOf("-join localhost:9000 -player \"Big Name\" -pem a@b -lp \"My Profile"));
  seeds.push_back(FuzzBytesOf("-host " + std::string(300, 'h') + " -ppass - -mix -mi"));
  return seeds;
}
