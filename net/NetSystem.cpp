#include "net/NetSystem.h"

#include "core/errors/ResultCodes.h"
#include "files/Console.h"

DWORD NetRegisterConsoleVariables() {
  if (g_pConsole == nullptr) return CONSOLE_E_NOTFOUND;
  const struct {
    const char* name;
    const char* value;
  } kVariables[] = {{"net_GamePort", "8871"}, {"net_ForceConnectAddress", ""}};
  for (const auto& variable : kVariables) {
    if (g_pConsole->FindVariable(variable.name) > 0) continue;
    const DWORD result = g_pConsole->RegisterVariable(variable.name, variable.value, 0, nullptr, nullptr, nullptr);
    if (XxxFailed(result)) return result;
  }
  return 0;
}

void NetLeaveAll() {}

void NetRelease() {}

bool NetIsSessionActive() { return false; }
