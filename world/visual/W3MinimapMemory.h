// The minimap's source of remembered images: the visual-entity control
// answers what a player remembers of a map from its static grid.
#pragma once

// Installs the source into the minimap markers (the visual-entity control
// does at every game start).
void InstallMinimapMemory();
