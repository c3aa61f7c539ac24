// The entities a walk answers (a radius walk around a cell, the dead
// entities of the table), kept for the rest of one AI step: the computer
// players think one after another in the same server frame, nothing moves,
// dies or is made between their thinks (the battle simulation, which makes
// and kills units inside a think, forgets the kept walks), and each of
// them asks the same walks around the same depots and for the same dead.
// A later player of the step is answered from the kept list, in the walk's
// own order (the player that walked it walks again: its own steps may have
// changed what the walk finds); a list whose entities no longer hold their
// unique numbers is walked again.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/win32/Win32Types.h"

class CWorldAttribute;
struct SEntity;

// The walk's key: the world, the centre cell and the radius.
struct SAINearWalkKey {
  const CWorldAttribute* pWorld = nullptr;
  LONG lX = 0;
  LONG lY = 0;
  LONG lRadius = 0;
  bool operator==(const SAINearWalkKey&) const = default;
};

// The key of the walk of the entity table for its dead entities (no
// world, no centre).
inline constexpr SAINearWalkKey kAIDeadEntitiesWalk{nullptr, -1, -1, -1};

// Counts of the kept walks (tests and the benchmark read them).
struct SAINearWalkCounts {
  DWORD dwWalks = 0;       // walks made (and kept)
  DWORD dwAnswered = 0;    // walks answered from a kept list
  DWORD dwMismatches = 0;  // with checking on: kept lists that differed from a new walk
};

// The entities of the walk, visited in order: from the list kept in this
// AI step when there is one, else from walk (which visits and returns
// whether it could walk at all; a failed walk is not kept). Kept only
// while a computer player thinks; the list is forgotten at the next frame,
// at a second think of the same player in one frame, and when a computer
// player is made or goes.
void AIWalkNear(const SAINearWalkKey& key, bool (*walk)(const SAINearWalkKey& key, void (*visit)(SEntity*, void*),
                                                         void* context),
                void (*visit)(SEntity*, void*), void* context);
// Forgets every kept walk.
void AIForgetNearWalks();
// With checking on, every answer from a kept list is compared with a new
// walk of its own (counted in dwMismatches); the answer stays the kept one.
void AISetNearWalkChecking(bool on);
SAINearWalkCounts AIGetNearWalkCounts();
void AIResetNearWalkCounts();
