#include "ai/bases/AIBaseList.h"

#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "world/entities/Entity.h"

CAIP* CAIP_BaseList::GetNearestBase(const MapPos& pos, float range, float* distance) const {
  if (distance != nullptr) *distance = 99999.0f;
  return nullptr;
}

CAIP* CAIP_BaseList::FoundBase(const char* name, const MapPos& site) {
  m_Founded.push_back({name != nullptr ? name : "", site});
  return nullptr;
}

MapPos CAIP_BaseList::GetFrontPoint(const SAIEntity* building) const {
  return building != nullptr && building->pEntity != nullptr ? building->pEntity->mpPos : MapPos();
}

CAIP_BaseList* AIGetBaseList(const CAIPlayer* player) {
  return player != nullptr ? dynamic_cast<CAIP_BaseList*>(player->GetBaseList()) : nullptr;
}
