// What the tests of the running session share: a stepped clock (the
// performance counter, in nanoseconds) and the sample skirmish started in
// g_GameControl.
#pragma once

#include <cstdio>
#include <map>
#include <string>

#include "core/errors/XxxLog.h"
#include "files/Console.h"
#include "game/interface/UiConsole.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "platform/win32/Win32Time.h"

inline LONGLONG g_llSessionTestClockNs = 0;
inline LONGLONG SessionTestClock() { return g_llSessionTestClockNs; }
inline void SetSessionTestClockUs(ULONGLONG us) { g_llSessionTestClockNs = static_cast<LONGLONG>(us * 1000); }
inline void AdvanceSessionTestClockUs(ULONGLONG us) { g_llSessionTestClockNs += static_cast<LONGLONG>(us * 1000); }

// The console with the interface's variables and the bind groups its
// start switches, as the program makes them; false without a console.
inline bool StartSessionTestConsole() {
  if (CreateConsole(0, CONSOLE_VERSION) != 0) return false;
  CBindGroup* game = g_pConsole->CreateBindGroup("Game", nullptr);
  g_pConsole->CreateBindGroup("GameUnits", game);
  g_pConsole->CreateBindGroup("Control", game);
  for (const char* name : {"Pause", "IngameMovie", "PrefixKeys", "FindCommands"})
    g_pConsole->CreateBindGroup(name, nullptr);
  ui::InitConsoleVariables();
  CPlayer::InitGame();
  return true;
}

// Starts the sample skirmish in g_GameControl and marks it running, with
// the stepped clock at clockUs; false (reported) when it does not start.
// customGame false starts it as a standard game.
inline bool StartSessionSkirmish(ULONGLONG clockUs, bool customGame = true) {
  XxxSetPerformanceCounterSource(&SessionTestClock);
  SetSessionTestClockUs(clockUs);
  g_GameControl.InitGame(customGame, false);
  if (g_GameControl.CreateGame("Scenarios\\Skirmish.scn", nullptr, -1, -1, nullptr) != GAMECONTROL_OK) return false;
  // As the main menu's "Skirmish" does: slot 0 the local human against the
  // scenario's computer player.
  CPlayer::TakeScenarioSlots();
  const DWORD started = g_GameControl.StartGame();
  if (started != 0) {
    std::fprintf(stderr, "StartGame: %#x\n", static_cast<unsigned>(started));
    return false;
  }
  g_GameControl.SetStarted();
  return true;
}

// Every output of the log's flushes by its name, caught while this lives
// (their texts appended).
struct SSessionLogOutputs {
  SSessionLogOutputs() { XxxSetLogSinkOverride(&Sink, this); }
  ~SSessionLogOutputs() { XxxSetLogSinkOverride(nullptr, nullptr); }
  SSessionLogOutputs(const SSessionLogOutputs&) = delete;
  SSessionLogOutputs& operator=(const SSessionLogOutputs&) = delete;
  static BYTE Sink(void* context, const char* name, const CXxxMemBlock& data, bool) {
    const char* text = static_cast<const char*>(data.data);
    static_cast<SSessionLogOutputs*>(context)->outputs[name].append(text, text + data.size);
    return 0;
  }
  // The texts of every output but the one named, one after another.
  std::string AllBut(const char* name) const {
    std::string text;
    for (const auto& [output, bytes] : outputs)
      if (output != name) text += bytes;
    return text;
  }
  std::map<std::string, std::string> outputs;
};
