// Whether a player sees an entity, has explored where it stands, sees it in
// the fog or detects it, and how two entities' owners stand to each other.
// The answers use only their arguments and globals; each entity keeps a
// small cache of the three per-player bits its fog answers need.
#pragma once

#include "platform/win32/Win32Types.h"

struct SEntity;

// The entity's visibility cache (its pVisibility, made with the record and
// freed with it).
struct SEntityVisibility {
  static constexpr int kBufferWords = 15;

  // Room for 15 words; not read by the answers.
  DWORD* pBuffer = nullptr;
  DWORD dwSpare = 0;
  // Bit p: player p has explored none of the entity's cells.
  DWORD dwUnexplored = 0;
  // Bit p: none of the entity's cells is visible to player p now.
  DWORD dwUnseen = 0;
  // Bit p: one of the entity's cells is covered by a detector of player p.
  DWORD dwDetected = 0;
  SEntity* pEntity = nullptr;

  // The bit of a player slot: 1 shifted left by the slot modulo 32.
  static DWORD PlayerBit(int player) { return 1u << (static_cast<unsigned>(player) & 31u); }

  // Refreshes the three bits of player p from the player's visibility
  // layers over the entity's cells: the cells of its OnMap footprint when it
  // has one with cells; else its OnWorld shape at mpPos when that lies on
  // its map grid; else the shape at the cell of its centre. Cells outside
  // the grid are skipped; the walk stops once "explored" and "visible" are
  // both noted. An entity without OnWorld data is unexplored and unseen for
  // every player. An exception inside leaves the masks as set so far.
  void Update(int player);
};

// The cache of a record: made for it (once) and freed with it.
SEntityVisibility* NewEntityVisibility(SEntity* entity);
void DeleteEntityVisibility(SEntity* entity);
// The entity's cache; null for a null entity or one without a cache (the
// answers then work on a cache of their own that they do not keep).
SEntityVisibility* GetEntityVisibilityCache(const SEntity* entity);

// p is a player slot.
bool IsEntityVisibleToPlayer(SEntity* entity, int player);
bool IsEntityUnexploredForPlayer(SEntity* entity, int player);
bool IsEntityInFogForPlayer(SEntity* entity, int player);
bool IsEntityDetectedByPlayer(SEntity* entity, int player);
bool IsEntityConcealedFromPlayer(SEntity* entity, int player);
// Through the visual entity's own views when it remembers one view per
// viewing player; else IsEntityVisibleToPlayer.
bool IsEntityVisibleToViewer(SEntity* entity, int player);
void GetEntityVisibility(SEntity* entity, int player, bool* visible, bool* unexplored, bool* inFog);

// The visual control's answer for a visual entity: -1 when the visual does
// not remember one view per viewing player (its flag 0x01 is clear), else
// whether a viewer sharing vision with the player has seen it. Installed by
// the visual side; without it every entity takes the player answer.
using PFN_VisualSeenByAnyViewer = int (*)(const void* visual, int player);
void SetVisualSeenByAnyViewer(PFN_VisualSeenByAnyViewer answer);

// The relation of a's owner towards b's owner is hostile, or friendly.
bool AreEntitiesEnemies(const SEntity* a, const SEntity* b);
bool AreEntitiesFriends(const SEntity* a, const SEntity* b);
