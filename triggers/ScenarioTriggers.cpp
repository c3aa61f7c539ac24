#include "triggers/ScenarioTriggers.h"

ScenarioTriggers* g_pScenarioTriggers = nullptr;

ScenarioTriggers::ScenarioTriggers(GameServer* server) : GameServerComponent("ScenarioTriggers", server) {
  g_pScenarioTriggers = this;
}

ScenarioTriggers::~ScenarioTriggers() {
  if (g_pScenarioTriggers == this) g_pScenarioTriggers = nullptr;
}

void ScenarioTriggers::MakeCurrent() { g_pScenarioTriggers = this; }
