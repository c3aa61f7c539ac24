// The running game as the chess component sees it (players, the chess
// map's units, orders); installed when a chess scenario starts.
#pragma once

#include "chess/ChessComponent.h"

void InstallChessGameWorld();
