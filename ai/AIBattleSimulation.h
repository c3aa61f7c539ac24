// The AI's battle-simulation service: a copy of the program started for it
// answers the battle simulations that an outside tool of the same user asks
// for (ai/service/).
#pragma once

// Whether this copy runs the battle-simulation service (off at start).
bool AIIsBattleSimulationService();
void AISetBattleSimulationService(bool on);
// The rush mode of the multiple-instance switch: every computer player of
// a game of one machine plays one rush army instead of a strategy (off at
// start).
bool AIIsRushMode();
void AISetRushMode(bool on);

// Set while a battle simulation asked for through the service runs; the AI
// clears it when the simulation ends. The session's frame runs server
// frames back to back while it is set.
bool AIIsBattleSimulationRunning();
void AISetBattleSimulationRunning(bool on);
// One serving step of the battle-simulation service (AIBattleService.cpp):
// nothing unless the switch is on and the game is one of one machine; the
// first step opens the service's socket.
void SpecAIServerPipe();
