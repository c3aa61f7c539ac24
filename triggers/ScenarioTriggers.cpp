#include "triggers/ScenarioTriggers.h"

ScenarioTriggers* g_pScenarioTriggers = nullptr;
float g_fTriggerCountdown[kTriggerCountdownSlots] = {};

ScenarioTriggers::ScenarioTriggers(GameServer* server) : GameServerComponent("ScenarioTriggers", server) {
  g_pScenarioTriggers = this;
  for (float& deadline : g_fTriggerCountdown) deadline = 0.0f;
}

ScenarioTriggers::~ScenarioTriggers() {
  if (g_pScenarioTriggers == this) g_pScenarioTriggers = nullptr;
}

void ScenarioTriggers::MakeCurrent() { g_pScenarioTriggers = this; }
