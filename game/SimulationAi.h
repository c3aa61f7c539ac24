// The scripts of computer players: the orders of the headless runner's
// script format (docs/formats.md, "Simulation scripts and saves") for one
// player, which the player's AI holder gives as its own, as a computer
// player's commands, when their frames come.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ai/AIPlayerHolder.h"

// Reads a computer player's script: its orders, or null with one fault per
// line that cannot be read ("line <n>: <why>"). A script holds orders of
// its own player only: a line of another player, a resources line or a
// save line is a fault.
std::unique_ptr<IAIScriptOrders> ReadAIScriptOrders(const std::string& text, int player,
                                                    std::vector<std::string>& faults);
