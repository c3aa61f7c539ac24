// The measure panel's console commands: "ShowMeasures", "ToggleMeasures",
// "PrintMeasureLog" and, while the tree panel is shown, its key commands in
// the bind group "MeasureSystem". All carry the tester flag.
#pragma once

#include "platform/win32/Win32Types.h"

class CConsole;
class CMeasureSystem;

inline constexpr const char* MEASURE_BIND_GROUP = "MeasureSystem";
inline constexpr int MEASURE_KEY_COMMAND_COUNT = 13;

struct SMeasureKeyCommand {
  const char* name;
  DWORD virtualKey;
};
// The tree panel's key commands and their keys, in order.
extern const SMeasureKeyCommand g_aMeasureKeyCommands[MEASURE_KEY_COMMAND_COUNT];

// Registers the three panel commands with the console (user data: the
// system); 0 or the console's failure.
DWORD MeasureRegisterCommands(CConsole* console, CMeasureSystem* system);
void MeasureRemoveCommands(CConsole* console);
