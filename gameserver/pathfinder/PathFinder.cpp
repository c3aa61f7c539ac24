#include "gameserver/pathfinder/PathFinder.h"

IPathFinder* g_pPathFinder = nullptr;
