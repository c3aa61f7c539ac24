// The wall services of the command table: how many segments a wall is paid
// for, the wall's site and its registration.
#include "gameserver/commands/CommandServices.h"

#include "gameserver/commands/WallSegments.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/movement/EntityArea.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/worldgrid/OnWorld.h"

namespace {

// Creation kind of a wall's site.
constexpr BYTE kWallSiteCreateKind = 3;

}  // namespace

// Just the length matters for the price: 10 units give 2.5 segments, rounded up to 3, and a length
// of 0 gives 1.
int ICommandServices::GetWallPieceCount(const MapPos&, float length, float, float) { return WallSegmentCount(length); }

// The requested type is ignored: the site's type comes from the area record, by way of GetTypeId.
SEntity* ICommandServices::CreateWall(const SEntityType*, const MapPos& start, float length, float dir, float ydiff,
                                      BYTE owner) {
  if (g_pEntityManager == nullptr) return nullptr;
  SEntity* map = g_pEntityManager->Lookup(start.eidMap);
  CWorldAttribute* world = GetMapPosWorld(start);
  if (map == nullptr || world == nullptr) return nullptr;
  // A length of 0 or below makes a post, the same split by which WallSegmentCount charges one
  // segment. The two must change together.
  CEntityArea* area = CEntityArea::Create(world, start.fp.x, start.fp.y, start.fp.z, dir, length,
                                          length > 0.0f ? kEntityAreaWall : kEntityAreaPost, ydiff, 0);
  // Index 0 means that the record's type is unknown; no site is made then and the cleanup below
  // runs.
  const WORD typeIndex = GetEntityTypeIndexByUniqueId(area->GetTypeId());
  SEntity* site = typeIndex != 0 ? g_pEntityManager->CreateBuildSite(kWallSiteCreateKind, map, area->position,
                                                                      typeIndex, owner, area)
                                 : nullptr;
  // A record that no entity took is still ours.
  if (site == nullptr) {
    // A record that already names an entity is left alone, because deleting it would leave that
    // entity with a dangling pointer.
    if (area->entity == nullptr) delete area;
    return nullptr;
  }
  if (OnBuildPart* part = g_pCAOnBuild != nullptr ? g_pCAOnBuild->GetOnBuildPart(site) : nullptr)
    part->Flags |= kOnBuildMade;
  return site;
}

// RegisterSite lists the wall just while it is not started.
void ICommandServices::RegisterWallSite(SEntity* wall, BYTE owner) {
  if (wall == nullptr) return;
  if (g_pAArea != nullptr) g_pAArea->ReleaseEntityData(wall);
  RegisterSite(wall, owner);
}
