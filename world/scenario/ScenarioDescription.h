// A scenario from a readable description, one keyword and its values a
// line ("#" starts a comment):
//   name <text> | author <text> | description <text> | players <text>
//   map <width> <height> <map id> [<name>]       a new map (the next lines apply to it), of
//                                                the first tileset of the maps' installed
//                                                game-data look-up (none without one)
//   hill <x> <y> <radius> <height>               a cone of heights on the current map
//   water <x0> <y0> <x1> <y1> <height>           a pond on the current map: the cells x0..x1,
//                                                y0..y1 (inclusive) get the water flag and the
//                                                water height, their corners are lowered to at
//                                                least kScenarioPondDepth below it
//   start <slot> <x> <y> <map id>                a start location
//   location <name> <x> <y> <range> <map id>     a map location
//   quickname <language id> <text>               the name in the quick info
//   player <slot> <type> <race id> <colour> [<name>]  a slot of the player setup (0..11)
//   force <slot> <force>                         the slot's force (0..3; after its player line);
//                                                players of different forces are enemies
//   unit <type id> <owner> <x> <y> [<angle>]     an entity placed on the current map
//   triggers                                     the lines up to a line "endtriggers" are the
//                                                scenario's trigger text, each kept as written
//                                                ("#" included) and ended by a line feed
#pragma once

#include <string>

class CScenario;

// How far below its surface a pond's bed lies at least.
inline constexpr float kScenarioPondDepth = 0.5f;

// The forces a description may put players in.
inline constexpr int kScenarioDescriptionForces = 4;

// Fills the scenario; false with the line and its fault in pError.
bool BuildScenarioFromDescription(const char* pszText, CScenario& scenario, std::string* pError);
