/*
 * Keeps three independent on/off switches for the whole process, each off at start, behind getters
 * and setters. Setting one leaves the others as they are, and nothing here acts on a change.
 */
#include "ai/AIBattleSimulation.h"

namespace {
bool g_bBattleSimulationService = false;
}

bool AIIsBattleSimulationService() { return g_bBattleSimulationService; }

void AISetBattleSimulationService(bool on) { g_bBattleSimulationService = on; }

namespace {
bool g_bRushMode = false;
}

bool AIIsRushMode() { return g_bRushMode; }

void AISetRushMode(bool on) { g_bRushMode = on; }

namespace {
bool g_bBattleSimulationRunning = false;
}

bool AIIsBattleSimulationRunning() { return g_bBattleSimulationRunning; }

void AISetBattleSimulationRunning(bool on) { g_bBattleSimulationRunning = on; }

