// The land analysis of the computer players: the lands of every map
// numbered once, on the first think of the slot-12 player, and read by
// every other computer player through that player's table and land maps.
// The land records are the map part's (SAILand); this header names the
// words the analysis keeps in them and answers a record in full.
#pragma once

#include "ai/analysis/AIMapPart.h"
#include "world/math/WorldIds.h"

// The words of a land record that the analysis fills (world cells: the
// map's cells plus the map's origin): the smallest x and y are the two
// words that start at 9999, then the largest x and y, the land class, the
// seed cell (x low, y high 16 bits) and the seed map's slot and unique
// number.
enum EAILandWord : int {
  eAILandMaxX = 0,
  eAILandMaxY = 1,
  eAILandClass = 2,
  eAILandSeedCell = 3,
  eAILandSeedMapSlot = 4,
  eAILandSeedMapUnique = 5,
};

// A land record in full, as the expansion reads it.
struct SAILandRecord {
  DWORD dwNumber = 0;
  SHORT sCentreX = 0;
  SHORT sCentreY = 0;
  DWORD dwCellCount = 0;
  DWORD dwClass = 0;
  float fRadius = 0.0f;
  LONG iMinX = 9999;
  LONG iMinY = 9999;
  LONG iMaxX = 0;
  LONG iMaxY = 0;
  MapPos mpSeed;
};

// The record of the land: the centre is the middle of its extent (integer
// halves), the radius the larger half extent.
SAILandRecord AILandRecordOf(const SAILand& land);

// The slot-12 player's part once it has analysed its lands; null before
// and after it is gone.
const CAIP_Map* AILandOwner();
// The slot-12 player's part registers itself when it is made and
// forgets itself when it goes.
void AIRegisterLandOwner(const CAIP_Map* map);
void AIForgetLandOwner(const CAIP_Map* map);
// Whether the first think numbers the lands (on unless switched off: a
// seed writer whose reader's world lacks the game's maps switches it
// off, as it switches off the tracking of entities).
void AISetLandAnalysis(bool on);
bool AILandAnalysisOn();

// The class of a land (the site search's filter reads it); 0 for none.
DWORD AILandClass(const CAIP_Map* map, DWORD land);
