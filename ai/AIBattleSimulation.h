// The AI's battle-simulation service: a copy of the program started for it
// answers the battle simulations that other copies ask for. Only the switch
// exists yet.
#pragma once

// Whether this copy runs the battle-simulation service (off at start).
bool AIIsBattleSimulationService();
void AISetBattleSimulationService(bool on);
