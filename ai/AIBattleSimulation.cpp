#include "ai/AIBattleSimulation.h"

namespace {
bool g_bBattleSimulationService = false;
}

bool AIIsBattleSimulationService() { return g_bBattleSimulationService; }

void AISetBattleSimulationService(bool on) { g_bBattleSimulationService = on; }
