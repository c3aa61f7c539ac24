#include "ai/bases/AIBasePlacement.h"

#include "ai/player/AIPlayer.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/BuildingPlacement.h"
#include "gameserver/pathfinder/PlasmaPos.h"
#include "world/entities/Entity.h"
#include "world/shapes/ShapeIterator.h"

namespace {

bool GameCanPlace(const SEntityType* type, const MapPos& pos, BYTE slot) {
  return type != nullptr && CanPlaceEntityType(type, pos, slot, true);
}

bool GameTouchesFlagged(const SEntityType* type, const MapPos& pos) {
  return type != nullptr && ShapeTouchesFlaggedCell(type, pos, true);
}

void* GameSearchOpen(const MapPos& centre, SEntity* building, CAIPlayer* player, LONG margin) {
  CPlasmaPos* search = nullptr;
  try {
    search = CPlasmaPos::Init(__FILE__, __LINE__);
  } catch (...) {
    return nullptr;
  }
  if (search == nullptr) return nullptr;
  search->m_iNodeLimit = kAIPlaceSearchLimit;
  search->Start(2, centre, building, player, 0, 0, static_cast<BYTE>(margin), kAIPlaceSearchRadius, 1, nullptr);
  return search;
}

void* GamePointSearchOpen(SEntity* centre, CAIPlayer* player) {
  if (centre == nullptr) return nullptr;
  CPlasmaPos* search = nullptr;
  try {
    search = CPlasmaPos::Init(__FILE__, __LINE__);
  } catch (...) {
    return nullptr;
  }
  if (search == nullptr) return nullptr;
  search->Start(2, centre->mpPos, centre, player, 0, 0, static_cast<BYTE>(kAIPointSearchMargin), kAIPointSearchRadius,
                1, nullptr);
  return search;
}

bool GameSearchNext(void* search, MapPos* out) { return static_cast<CPlasmaPos*>(search)->Next(out); }

void GameSearchRelease(void* search) { CPlasmaPos::Release(static_cast<CPlasmaPos*>(search)); }

const SAIBaseFacts kGameFacts = {
    .pfnCanPlace = &GameCanPlace,
    .pfnTouchesFlagged = &GameTouchesFlagged,
    .pfnSearchOpen = &GameSearchOpen,
    .pfnSearchNext = &GameSearchNext,
    .pfnSearchRelease = &GameSearchRelease,
    .pfnPointSearchOpen = &GamePointSearchOpen,
};

const SAIBaseFacts* g_pBaseFacts = &kGameFacts;

}  // namespace

const SAIBaseFacts& AIGetBaseFacts() { return *g_pBaseFacts; }

void AISetBaseFacts(const SAIBaseFacts* facts) { g_pBaseFacts = facts != nullptr ? facts : &kGameFacts; }
