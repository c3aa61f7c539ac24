/*
 * Divides each map into square areas that hold the units and obstacles standing there, and works
 * out steering, collisions and moves from one area to the next. CWorldAreaSet::BuildAreas lays out
 * the areas, links neighbours and adds the fixed obstacles; entities then join through
 * CWorldArea::AddEntity. An area's Think steps its unit lists, while steering, collision and
 * relocation take one record and look at its area plus the neighbours of the quadrant it stands
 * in. That walk keeps its cursor in the area itself, so two walks over the same area must not
 * overlap. Records and obstacles can change address when lists change or a unit moves over, and
 * the entity's pointer has to follow.
 */
#include "world/areas/WorldArea.h"

#include <cmath>

#include "core/errors/XxxLog.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/movement/SquareBase.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"
#include "world/math/FastMath.h"
#include "core/system/Measure.h"
#include "gamedata/entities/MovementShells.h"

// A record without an owner counts as layer 0, which is the ground layer; layer 1 is the air.
BYTE AreaEntity::GetLayer() const { return pOwner != nullptr ? pOwner->ucLayer : 0; }

LONG AreaFloor(float value) { return static_cast<LONG>(std::lrint(value - 0.49951124f)); }

// Points at the current controller's array of measures, set by AArea::MakeCurrent; null means no
// timing.
CMeasure* const* g_pAreaMeasureGroup = nullptr;

namespace {

float RoughDistance(float dx, float dy) { return RoughBitSqrt(dx * dx + dy * dy); }

const SquareBaseShell* SquareShellOf(const SEntity* entity) {
  if (entity == nullptr || entity->pType == nullptr) return nullptr;
  return entity->pType->SquareBaseShell.get();
}

}  // namespace

// ---- obstacle lists

void RelocateAreaObstacle(CAreaObstacle* obstacle) {
  SEntity* entity = obstacle->pEntity;
  // A null pointer on the entity is left null. Either it has per-cell obstacles, which it does not
  // point to, or it is not linked to an obstacle yet.
  if (entity == nullptr || entity->pAreaObstacle == nullptr) return;
  // An entity with both radii has two obstacles and one pointer, which belongs to the ground one.
  // If a moved air obstacle took the pointer over, AreaRemoveEntityObstacle would leave the ground
  // obstacle behind.
  if (obstacle->ucKind == kObstacleKindAir) {
    const SquareBaseShell* shell = SquareShellOf(entity);
    if (shell != nullptr && shell->fGroundRadius != 0.0f) return;
  }
  entity->pAreaObstacle = obstacle;
}

// Makes a bare point obstacle; callers that need an entity, owner or portal set it on the result.
// They should do so at once, because the list may move its items later.
CAreaObstacle* CAreaObstacleList::Add(Vec2 point, float radius) {
  CAreaObstacle* item = Grow();
  *item = CAreaObstacle{};
  item->x = point.x;
  item->y = point.y;
  item->radius = radius;
  return item;
}

CAreaObstacle* CAreaObstacleList::AddEntity(SEntity* entity, const SquareBaseShell* shell, BYTE kind, Vec2 position) {
  CAreaObstacle* item = Grow();
  *item = CAreaObstacle{};
  item->x = position.x;
  item->y = position.y;
  item->pEntity = entity;
  item->ucKind = kind;
  item->pOwner = m_pOwner;
  if (kind == kObstacleKindGround) {
    // The wide-ground flag overrides the shell's radius. Without flag or shell the radius is 0.
    item->radius = (entity != nullptr && (entity->dwFlags2 & kAreaWideGroundFlag) != 0) ? kAreaWideGroundRadius
                   : shell != nullptr                                                  ? shell->fGroundRadius
                                                                                       : 0.0f;
  } else if (kind == kObstacleKindAir) {
    item->radius = shell != nullptr ? shell->fAirRadius : 0.0f;
  }
  return item;
}

int CAreaObstacleList::RemoveEntity(const SEntity* entity) {
  // Matches on the entity and not on one obstacle, so the per-cell obstacles of a long footprint
  // are found too.
  return RemoveWhere([entity](const CAreaObstacle& o) { return o.pEntity == entity; });
}

void CAreaObstacleList::LinkPortals(CWorldArea* area, Vec2 point) {
  for (m_iCursor = m_iCount - 1; m_iCursor >= 0; --m_iCursor) {
    CAreaObstacle& o = m_pItems[m_iCursor];
    // Turns obstacles already in the list into portals when their centre is within half their
    // radius of the point: for a radius of 1, nearer than 0.5. Obstacles added later are not
    // affected, so this must run after they are in place.
    if (RoughDistance(o.x - point.x, o.y - point.y) < o.radius * 0.5f) o.pPortal = area;
  }
}

// Sums the push away from the obstacles near the record's path. On the way it also stamps contact
// frames on the obstacles' entities, counts evasions to either side and picks the next area when
// the record reaches a portal, so a call changes more than its return value.
Vec2 CAreaObstacleList::ObstaclePush(AreaEntity& record) {
  Vec2 sum = {0.0f, 0.0f};
  if (m_iCount == 0) return sum;
  const float vx = record.Speed[0];
  const float vy = record.Speed[1];
  // Distances are measured from where the unit will be after two steps: at x 10 with speed 0.2
  // that is 10.4.
  const float lx = record.Position[0] + 2.0f * vx;
  const float ly = record.Position[1] + 2.0f * vy;
  const float s = record.fSpeedLimit;
  const float core = record.GetCoreRadius();
  // The smaller of the two radii is used, so a unit can pass through gaps that its full radius
  // would not allow.
  const float r = record.Radius < core ? record.Radius : core;
  for (m_iCursor = m_iCount - 1; m_iCursor >= 0; --m_iCursor) {
    const CAreaObstacle& o = m_pItems[m_iCursor];
    const float ri = o.pPortal != nullptr ? 0.5f : r;
    // The obstacle's radius is reduced by the speed limit; d is then the gap left between unit and
    // obstacle, and beyond 1 the obstacle is ignored.
    const float c = o.radius - s;
    const float dist = RoughDistance(lx - o.x, ly - o.y);
    const float d = dist - ri - c;
    if (d > 1.0f) continue;
    if (o.pEntity != nullptr && g_pCASquareBase != nullptr) {
      if (CSquareBasePart* part = g_pCASquareBase->GetSquareBasePart(o.pEntity)) {
        part->m_dwLastContactFrame = XxxGetGameServerFrame();
      }
    }
    // Comes after the contact stamp on purpose of order: an obstacle hardly larger than the speed
    // limit does not push, yet its entity still learns of the contact.
    if (c < 0.1f) continue;
    if (o.pPortal != nullptr) {
      CWorldArea* own = record.pOwnerArea;
      const bool ownIsBridge = own != nullptr && own->GetType() == kAreaTypeBridge;
      if (o.pPortal->GetType() == kAreaTypeBridge) {
        // A unit already on a bridge is not held up by portals that lead to a bridge.
        if (ownIsBridge) continue;
        SEntity* bridge = o.pPortal->GetMapOwner();
        const float entityHeight = record.pOwner != nullptr ? record.pOwner->fpCenterPos.z : 0.0f;
        const bool built = g_pCAOnBuild == nullptr || bridge == nullptr || g_pCAOnBuild->IsBuilt(bridge);
        // A bridge portal is open when the bridge is built and the unit is less than 1 away from
        // its height. Otherwise the code falls through and the portal pushes like a wall.
        if (std::fabs(entityHeight - o.pPortal->MapOwnerHeight()) < 1.0f && built) {
          // As c is the radius less s, this test amounts to the unit's look-ahead point lying
          // within the obstacle's full radius. A next area that is already a bridge is kept.
          if (dist - c <= s && (record.pNextArea == nullptr || record.pNextArea->GetType() != kAreaTypeBridge)) {
            record.pNextArea = o.pPortal;
          }
          continue;
        }
      } else {
        // A portal to the ground does not push. It sets the next area just for a unit on a bridge
        // that has none chosen yet.
        if (ownIsBridge && dist - c <= s && record.pNextArea == nullptr) record.pNextArea = o.pPortal;
        continue;
      }
    }
    const float dc = d > 0.0f ? d : 0.0f;
    // The push falls off quickly with the gap: for s = 0.2 it is 0.2 at contact, 0.1 at a gap of
    // 0.1 and about 0.018 at a gap of 1.
    const float strength = s / (10.0f * dc + 1.0f);
    float px = (lx - o.x) * strength / dist;
    float py = (ly - o.y) * strength / dist;
    if (dc < s) {
      // Close up, twice the perpendicular is added so that the unit slides round instead of
      // stopping dead. The sign of the cross product picks the side: velocity (1, 0) with push
      // (-0.1, -0.1) gives (0.1, -0.3). The new x waits in tx because y still needs the old one.
      if (vx * py < vy * px) {
        ++record.NumRightEvade;
        const float tx = px - 2.0f * py;
        py = py + 2.0f * px;
        px = tx;
      } else {
        ++record.NumLeftEvade;
        const float tx = px + 2.0f * py;
        py = py - 2.0f * px;
        px = tx;
      }
    }
    sum.x += px;
    sum.y += py;
  }
  return sum;
}

// Obstacles without an entity, such as terrain and border points, are skipped here; they act
// through ObstaclePush alone.
void CAreaObstacleList::CollideUnit(AreaEntity& record) {
  for (m_iCursor = m_iCount - 1; m_iCursor >= 0; --m_iCursor) {
    const CAreaObstacle& o = m_pItems[m_iCursor];
    // Live: the obstacle's entity still holds its slot (released entities
    // take their obstacles with them).
    const SEntity* e = o.pEntity;
    if (e == nullptr || e->Id.uqId == 0 || e->Id.Resolve() != e) continue;
    const float dist = RoughDistance(record.Position[0] - o.x, record.Position[1] - o.y);
    if (dist - record.Radius - o.radius >= 0.0f) continue;
    // An entity whose centre is more than 2 below the record is passed over: with the centre at 3,
    // a record at 5.5 flies clear and one at 5 collides.
    if (e->fpCenterPos.z + 2.0f < record.fHeight) continue;
    record.Collide(nullptr, &o);
  }
}

// ---- areas

CWorldArea::CWorldArea(BYTE areaType, CMap* map, SEntity* mapOwner, float x0, float y0, float halfSize,
                       ThinkerControl* control)
    : CThinker(control),
      m_pMap(map),
      m_pMapOwner(mapOwner),
      m_fCentreX(x0 + halfSize),
      m_fCentreY(y0 + halfSize),
      m_fExtent(3.0f * halfSize),
      m_fHalfSize(halfSize),
      m_ucType(areaType) {
  m_GroundObstacles.m_pOwner = this;
  // Only the obstacle lists get this callback; it keeps pAreaObstacle right when an obstacle
  // changes its place.
  m_GroundObstacles.m_pfnRelocate = RelocateAreaObstacle;
  m_AirObstacles.m_pOwner = this;
  m_AirObstacles.m_pfnRelocate = RelocateAreaObstacle;
  m_GroundUnits.m_pOwner = this;
  m_AirUnits.m_pOwner = this;
  m_PhysicsUnits.m_pOwner = this;
  // A new area has nothing to step; Activate wakes it when a unit arrives.
  SetIdle();
  const float side = 2.0f * halfSize;
  // The corners have the same numbers as the quadrants in QuadrantOf: 0 low x and low y, 1 high x,
  // 2 both high, 3 high y.
  const float corners[4][2] = {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
  for (int i = 0; i < 4; ++i) {
    m_afCorners[i][0] = corners[i][0];
    m_afCorners[i][1] = corners[i][1];
  }
}

bool CWorldArea::Contains(Vec2 p) const {
  // The low edges belong to the area and the high ones do not, so a point on a shared border falls
  // into one area: with centre 4 and half size 4, x from 0 up to but not including 8.
  return m_fCentreX - m_fHalfSize <= p.x && p.x < m_fCentreX + m_fHalfSize && m_fCentreY - m_fHalfSize <= p.y &&
         p.y < m_fCentreY + m_fHalfSize;
}

// Adds obstacles for impassable ground under this area. The offset is the map's origin in the
// world, and one map block spans two world units. Without the map's cells or summaries nothing is
// added.
void CWorldArea::BuildTerrainObstacles(Vec2 offset) {
  CMap* map = m_pMap;
  if (map == nullptr || map->m_pCellSummaries == nullptr || map->m_pCells == nullptr) return;
  const LONG cx = AreaFloor(m_fCentreX / 2.0f);
  const LONG cy = AreaFloor(m_fCentreY / 2.0f);
  const LONG mx = AreaFloor(offset.x / 2.0f);
  const LONG my = AreaFloor(offset.y / 2.0f);
  const LONG reach = AreaFloor(m_fHalfSize / 2.0f);
  // The loop runs over blocks relative to the centre. For a half size of 4, reach is 2; with the
  // centre at 12 and no offset, cx is 6, so blocks 4 to 7 are visited and bx runs from 8 to 14.
  for (LONG t = -reach; t < reach; ++t) {
    for (LONG u = -reach; u < reach; ++u) {
      const LONG i = cx + t - mx;
      const LONG j = cy + u - my;
      // Areas can reach past the map's edge, so blocks outside it are skipped before the summary
      // and cell are read.
      if (i < 0 || j < 0 || i >= map->m_iWidth || j >= map->m_iHeight) continue;
      const float bx = m_fCentreX + 2.0f * static_cast<float>(t);
      const float by = m_fCentreY + 2.0f * static_cast<float>(u);
      const SMapCellSummary* summary = map->GetCellSummary(i, j);
      const BYTE flags = map->GetCell(i, j)->ucFlags;
      const bool high = summary->fAvgHeight >= 8.0f;
      // Ground is blocked by a steep slope, great height, the double kind or the flag. The block
      // then gets four points, one in the middle of each of its cells.
      if (summary->ucSlope > 35 || high || map->IsDoubleKindB(i, j) || (flags & 0x08) != 0) {
        m_GroundObstacles.Add({bx + 0.5f, by + 0.5f}, kAreaPointRadius);
        m_GroundObstacles.Add({bx + 0.5f, by + 1.5f}, kAreaPointRadius);
        m_GroundObstacles.Add({bx + 1.5f, by + 0.5f}, kAreaPointRadius);
        m_GroundObstacles.Add({bx + 1.5f, by + 1.5f}, kAreaPointRadius);
      }
      // Air units are blocked by fewer things, and a single obstacle of radius 1 in the block's
      // middle is used.
      if ((flags & 0x10) != 0 || high) m_AirObstacles.Add({bx + 1.0f, by + 1.0f}, 1.0f);
    }
  }
}

int CWorldArea::QuadrantOf(Vec2 p) const {
  // A point on a centre line counts as the high side. Points outside the area get a quadrant too,
  // which AddNeighbour relies on for the corners of other areas.
  if (p.x < m_fCentreX) return p.y < m_fCentreY ? 0 : 3;
  return p.y < m_fCentreY ? 1 : 2;
}

// Lists the other area under each quadrant that one of its corners falls into. For an area centred
// at (4, 4), a right-hand neighbour with corners (8, 0), (16, 0), (16, 8) and (8, 8) goes into
// quadrants 1 and 2, so units in the left half need not look at it.
int CWorldArea::AddNeighbour(CWorldArea* other) {
  if (other == nullptr) return -1;
  bool dropped = false;
  for (int c = 0; c < 4; ++c) {
    CWorldArea** list = m_apQuadrants[QuadrantOf(other->GetCorner(c))];
    // The scan stops at the other area itself as well as at the first free slot, so linking twice
    // makes no duplicate. Lists stay packed, and a null ends them.
    int slot = 0;
    while (slot < kAreaQuadrantSlots && list[slot] != nullptr && list[slot] != other) ++slot;
    if (slot < kAreaQuadrantSlots) {
      list[slot] = other;
    } else {
      dropped = true;
    }
  }
  if (dropped) {
    XxxLog("CWorldArea::AddNeighbour: quadrant list full at (%.1f, %.1f), link dropped\n",
           static_cast<double>(m_fCentreX), static_cast<double>(m_fCentreY));
  }
  // A second list without quadrants, which AArea::ReleaseFromAreas walks. The result is the slot
  // there, or -1 when it is full; the quadrant links may have been made even then.
  for (int slot = 0; slot < kAreaNeighbourSlots; ++slot) {
    if (m_apNeighbours[slot] == nullptr || m_apNeighbours[slot] == other) {
      m_apNeighbours[slot] = other;
      return slot;
    }
  }
  return -1;
}

// Starts a walk that NextNeighbour continues. Calling it again on the same area restarts the walk,
// so code run inside the loop must not select a quadrant of this area.
void CWorldArea::SelectQuadrant(Vec2 point) {
  m_ppCursor = m_apQuadrants[QuadrantOf(point)];
  m_ppCursorEnd = m_ppCursor + kAreaQuadrantSlots;
}

CWorldArea* CWorldArea::NextNeighbour() {
  // The cursor stays put at the end, so further calls return null until a new quadrant is
  // selected.
  if (m_ppCursor == nullptr || m_ppCursor == m_ppCursorEnd || *m_ppCursor == nullptr) return nullptr;
  return *m_ppCursor++;
}

bool CWorldArea::IsNeighbour(const CWorldArea* other) const {
  if (other == nullptr) return false;
  // Reads the quadrant lists and not m_apNeighbours, so an area dropped from full quadrant lists
  // is not reported.
  for (const auto& list : m_apQuadrants) {
    for (const CWorldArea* slot : list) {
      if (slot == nullptr) break;
      if (slot == other) return true;
    }
  }
  return false;
}

int CWorldArea::CountQuadrant(int quadrant) const {
  int n = 0;
  while (n < kAreaQuadrantSlots && m_apQuadrants[quadrant][n] != nullptr) ++n;
  return n;
}

void CWorldArea::RemoveEntity(const SEntity* entity) {
  m_GroundObstacles.RemoveEntity(entity);
  m_AirObstacles.RemoveEntity(entity);
  m_GroundUnits.RemoveEntity(entity);
  m_AirUnits.RemoveEntity(entity);
  m_PhysicsUnits.RemoveEntity(entity);
}

// Sorts an entity into one list by its type: physics first, then movers by layer, and the rest as
// obstacles. A null result is normal for a standing entity, which has obstacles and no record.
AreaEntity* CWorldArea::AddEntity(SEntity* entity, const SEntityType* type) {
  if (entity == nullptr || type == nullptr) return nullptr;
  const PhysicsShell* physics = type->PhysicsShell.get();
  const SquareBaseShell* shell = type->SquareBaseShell.get();
  // A type with both shells becomes a physics unit only when the physics flag asks for it;
  // otherwise it goes on as a mover or obstacle.
  if (physics != nullptr && (shell == nullptr || (physics->dwFlags & 0x1) != 0)) {
    Activate();
    return m_PhysicsUnits.Add(entity, type, kAreaRecordPhysics);
  }
  if (entity->apData[ED_MOVE] != nullptr) {
    if (entity->ucLayer == 0) return m_GroundUnits.Add(entity, type, kAreaRecordGround);
    if (entity->ucLayer == 1) return m_AirUnits.Add(entity, type, kAreaRecordAir);
    return nullptr;
  }
  if (shell == nullptr) return nullptr;
  const Vec2 position = AArea::GetAreaPosition(entity);
  if (shell->fAirRadius != 0.0f) {
    entity->pAreaObstacle = m_AirObstacles.AddEntity(entity, shell, kObstacleKindAir, position);
  }
  // Must come after the air obstacle: the entity's pointer then ends on the ground one, as
  // RelocateAreaObstacle and AreaRemoveEntityObstacle expect.
  if (shell->fGroundRadius != 0.0f) {
    entity->pAreaObstacle = m_GroundObstacles.AddEntity(entity, shell, kObstacleKindGround, position);
  }
  return nullptr;
}

AreaEntity* CWorldArea::AddUnit(const AreaEntity& record) {
  AreaEntity* copy = GetUnitList(record.ucKind).AddCopy(record);
  // The area may be idle, and an idle area would not step the new unit.
  Activate();
  return copy;
}

void CWorldArea::RemoveUnit(const AreaEntity* record) {
  if (record != nullptr) GetUnitList(record->ucKind).Remove(record);
}

// Moves a record to another area and returns its new address; the old pointer is then invalid.
// Null means the record has not moved. Without a target the neighbours of the record's quadrant
// are searched, while this area itself is not tried.
AreaEntity* CWorldArea::Relocate(AreaEntity* record, CWorldArea* target) {
  if (record == nullptr) return nullptr;
  const Vec2 position = {record->Position[0], record->Position[1]};
  if (target == nullptr) {
    const bool air = record->GetLayer() == 1;
    SelectQuadrant(position);
    for (CWorldArea* n = NextNeighbour(); n != nullptr; n = NextNeighbour()) {
      // Bridges overlap the ground areas in the plane, so an air unit could otherwise be handed to
      // one.
      if (air && n->GetType() == kAreaTypeBridge) continue;
      if (n->Contains(position)) {
        target = n;
        break;
      }
    }
  }
  if (target == nullptr || target == this) {
    if (target == nullptr) {
      SEntity* entity = record->pOwner;
      // A physics unit that has left all reachable areas is killed; any other unit stays in this
      // area and is logged.
      if (record->ucState == ePhysicsMove) {
        if (entity != nullptr && g_pCADie != nullptr) g_pCADie->Kill(entity, 0, 0x04, nullptr, 255);
        return nullptr;
      }
      // No area takes the record: it stays where it is, and the entity's
      // dump tells where that happened.
      std::string text;
      if (entity != nullptr) entity->Dump(text);
      XxxLog("CWorldArea::Relocate: no area at (%.2f, %.2f)%s\n", static_cast<double>(position.x),
             static_cast<double>(position.y), text.c_str());
    }
    return nullptr;
  }
  // The owner is read and the copy made before the old record is removed, since the removal ends
  // the old record's life. The entity is pointed at the copy last.
  SEntity* entity = record->pOwner;
  AreaEntity* copy = target->AddUnit(*record);
  RemoveUnit(record);
  if (entity != nullptr) entity->pAreaEntity = copy;
  return copy;
}

void CWorldArea::CollideUnit(AreaEntity& record) {
  // The flags are copied once, so a collision that changes them does not alter the rest of this
  // sweep. Bit 0x10 turns obstacles on, while bit 0x08 turns ground units off.
  const DWORD flags = record.dwPhysicsFlags;
  auto sweep = [&record, flags](CWorldArea* area) {
    if ((flags & 0x10) != 0) area->m_GroundObstacles.CollideUnit(record);
    if ((flags & 0x08) == 0) area->m_GroundUnits.CollideGround(record);
  };
  sweep(this);
  SelectQuadrant({record.Position[0], record.Position[1]});
  for (CWorldArea* n = NextNeighbour(); n != nullptr; n = NextNeighbour()) sweep(n);
}

void CWorldArea::CollidePhysics(AreaEntity& record) {
  // Without bit 0x04 the record does not collide with physics units at all.
  if ((record.dwPhysicsFlags & 0x04) == 0) return;
  m_PhysicsUnits.CollideGround(record);
  SelectQuadrant({record.Position[0], record.Position[1]});
  for (CWorldArea* n = NextNeighbour(); n != nullptr; n = NextNeighbour()) n->m_PhysicsUnits.CollideGround(record);
}

void CWorldArea::Think() {
  CMeasure* const* group = g_pAreaMeasureGroup;
  auto timed = [group](int node, AreaEntityList& list) {
    CMeasure* measure = group != nullptr ? group[node] : nullptr;
    if (measure != nullptr) measure->Start();
    const int n = list.Think();
    if (measure != nullptr) measure->Stop(1);
    return n;
  };
  // C++ leaves the order of the three calls in this sum open, so no list may depend on another
  // having been stepped first.
  const int stepped = timed(kAreaMeasureGroundUnit, m_GroundUnits) + timed(kAreaMeasureAirUnit, m_AirUnits) +
                      timed(kAreaMeasurePhysicsUnit, m_PhysicsUnits);
  // When no list reports a stepped unit the area goes idle, until Activate is called again.
  if (stepped == 0) SetIdle();
}

bool CWorldArea::RemoveObstacle(const CAreaObstacle* obstacle) {
  if (obstacle == nullptr) return false;
  // The obstacle is removed by its address, so it must be a live item of the list that its kind
  // names.
  if (obstacle->ucKind == kObstacleKindAir) return m_AirObstacles.Remove(obstacle);
  return m_GroundObstacles.Remove(obstacle);
}

Vec2 CWorldArea::ObstaclePush(AreaEntity& record) {
  // Obstacles push only units of the same map: a bridge's edges do not hold up units passing on
  // the ground below.
  if (record.pOwnerArea == nullptr || record.pOwnerArea->GetMap() != m_pMap) return {0.0f, 0.0f};
  const BYTE layer = record.GetLayer();
  if (layer == 1) return m_AirObstacles.ObstaclePush(record);
  if (layer == 0) return m_GroundObstacles.ObstaclePush(record);
  return {0.0f, 0.0f};
}

Vec2 CWorldArea::UnitPush(AreaEntity& record) {
  if (record.GetLayer() == 1) return m_AirUnits.AirUnitAvoidance(record);
  return m_GroundUnits.SumUnitAvoidance(record);
}

float CWorldArea::MapOwnerHeight() const { return m_pMapOwner != nullptr ? m_pMapOwner->fpCenterPos.z : 0.0f; }

namespace {

// Scales v to length s when it is longer.
void ClampToLength(Vec2& v, float s) {
  const float sq = v.x * v.x + v.y * v.y;
  // Comparing squares avoids the root for short vectors, and a zero vector never reaches the
  // division.
  if (sq > s * s) {
    const float len = RoughBitSqrt(sq);
    v.x = v.x * s / len;
    v.y = v.y * s / len;
  }
}

}  // namespace

// Turns a record's speed and the pushes around it into its wanted velocity; a zero result means
// stand still. The raw pushes are left in afSteeringA and afSteeringB.
Vec2 CWorldArea::ComputeSteering(AreaEntity& record) {
  // Cleared before UnitPush runs, because the value is read again below and must belong to this
  // call.
  record.afPush[0] = 0.0f;
  record.afPush[1] = 0.0f;
  Vec2 a = UnitPush(record);
  Vec2 b = ObstaclePush(record);
  const Vec2 position = {record.Position[0], record.Position[1]};
  const CMap* recordMap = record.pOwnerArea != nullptr ? record.pOwnerArea->GetMap() : nullptr;
  SelectQuadrant(position);
  for (CWorldArea* n = NextNeighbour(); n != nullptr; n = NextNeighbour()) {
    const Vec2 pa = n->UnitPush(record);
    a.x += pa.x;
    a.y += pa.y;
    // Units push across maps, so those on a bridge and those on its approach see each other;
    // obstacles count only on the record's own map.
    if (n->GetMap() == recordMap) {
      const Vec2 pb = n->ObstaclePush(record);
      b.x += pb.x;
      b.y += pb.y;
    }
  }
  // With obstacles or units to evade on both sides the unit is boxed in and stops, instead of
  // swinging to and fro. Units being moved passively are exempt.
  if (record.ucState != ePassiveMoving && record.NumRightEvade > 0 && record.NumLeftEvade > 0) return {0.0f, 0.0f};
  record.afSteeringA[0] = a.x;
  record.afSteeringA[1] = a.y;
  record.afSteeringB[0] = b.x;
  record.afSteeringB[1] = b.y;
  const float s = record.fSpeedLimit;
  Vec2 out = {record.Speed[0] + a.x, record.Speed[1] + a.y};
  if (record.afPush[0] != 0.0f || record.afPush[1] != 0.0f) {
    // The sum is cut to the speed limit before a stronger push is added, so high speed cannot
    // drown it: with s = 0.2, a sum of length 0.5 shrinks to 0.2 before afPush or the obstacle
    // push joins in.
    ClampToLength(out, s);
    out.x += record.afPush[0];
    out.y += record.afPush[1];
  }
  if (b.x != 0.0f || b.y != 0.0f) {
    ClampToLength(out, s);
    out.x += b.x;
    out.y += b.y;
  }
  const float len = RoughBitSqrt(out.x * out.x + out.y * out.y);
  const bool air = record.GetLayer() == 1;
  // Small results become a stop and large ones full speed. On the ground with s = 0.3, a length
  // below 0.099 gives 0, 0.15 stays as it is and 0.2 is raised to 0.3. Air units keep almost the
  // whole range and are just cut at s.
  const float low = air ? 0.01f * s : 0.33f * s;
  const float high = air ? s : 0.66f * s;
  if (len < low) return {0.0f, 0.0f};
  if (len > high) {
    out.x = out.x * s / len;
    out.y = out.y * s / len;
  }
  return out;
}

// ---- the areas of a game

CWorldArea* CWorldAreaSet::FindArea(const CMap* map, Vec2 point) {
  // Successive lookups tend to hit the same area, so the last one is tried first. The map has to
  // match too, since bridge areas lie over ground areas.
  if (m_pLastFound != nullptr && m_pLastFound->GetMap() == map && m_pLastFound->Contains(point)) return m_pLastFound;
  for (const auto& area : m_Areas) {
    // This is set for each area scanned, so after a miss it holds the last one. That does no harm,
    // as the test above checks map and point again.
    m_pLastFound = area.get();
    if (area->GetMap() == map && area->Contains(point)) return area.get();
  }
  return nullptr;
}

void CWorldAreaSet::AddGroundObstaclePoint(const CMap* map, Vec2 point) {
  // A point outside the map's areas is dropped silently; BuildAreas relies on this for border
  // points past the edge.
  if (CWorldArea* area = FindArea(map, point)) area->m_GroundObstacles.Add(point, kAreaPointRadius);
}

void CWorldAreaSet::AddAirObstaclePoint(const CMap* map, Vec2 point) {
  if (CWorldArea* area = FindArea(map, point)) area->m_AirObstacles.Add(point, kAreaPointRadius);
}

void CWorldAreaSet::AddObstaclePoint(const CMap* map, Vec2 point) {
  if (CWorldArea* area = FindArea(map, point)) {
    area->m_GroundObstacles.Add(point, kAreaPointRadius);
    area->m_AirObstacles.Add(point, kAreaPointRadius);
  }
}

// Makes obstacles already standing on mapB at the point lead to mapA's area. AddPortal goes the
// other way: it puts a new obstacle on mapA that leads to mapB.
void CWorldAreaSet::LinkPortals(const CMap* mapA, const CMap* mapB, Vec2 point) {
  CWorldArea* target = FindArea(mapA, point);
  CWorldArea* area = FindArea(mapB, point);
  if (area == nullptr || target == nullptr) return;
  area->m_GroundObstacles.LinkPortals(target, point);
}

void CWorldAreaSet::AddPortal(const CMap* mapA, const CMap* mapB, Vec2 point) {
  CWorldArea* area = FindArea(mapA, point);
  CWorldArea* target = FindArea(mapB, point);
  if (area == nullptr || target == nullptr) return;
  area->m_GroundObstacles.Add(point, kAreaPortalRadius)->pPortal = target;
}

void CWorldAreaSet::RemoveEntityEverywhere(const SEntity* entity) {
  for (const auto& area : m_Areas) area->RemoveEntity(entity);
}

void CWorldAreaSet::RemoveMapAreas(const CMap* map) {
  // The cached pointer is raw and may name an area about to be destroyed, so it is dropped first.
  m_pLastFound = nullptr;
  std::erase_if(m_Areas, [map](const std::unique_ptr<CWorldArea>& area) { return area->GetMap() == map; });
}

// Lays out one map's areas, links them and adds their fixed obstacles. For a bridge the ground
// map's areas must exist already, since the corner links and portals look them up.
void CWorldAreaSet::BuildAreas(SEntity* mapEntity, CMap* map, BYTE areaType, CMap* groundMap, const BYTE* walkGrid) {
  if (map == nullptr) return;
  const LONG w = map->m_iWidth;
  const LONG h = map->m_iHeight;
  const float ox = mapEntity != nullptr ? mapEntity->fpPos.x : 0.0f;
  const float oy = mapEntity != nullptr ? mapEntity->fpPos.y : 0.0f;
  // An area spans 8 units, or four blocks, and one extra column covers the remainder: a width of
  // 64 gives 17 columns.
  const LONG columns = w / 4 + 1;
  const LONG rows = h / 4 + 1;
  const LONG pitch = columns + 2;
  // The table has a rim of nulls on all sides, so the neighbour lookup below needs no range
  // checks: for i = j = 0 the diagonal neighbour is entry 0, which is null.
  std::vector<CWorldArea*> table(static_cast<size_t>(pitch * (rows + 2)), nullptr);
  for (LONG i = 0; i < columns; ++i) {
    for (LONG j = 0; j < rows; ++j) {
      auto area = std::make_unique<CWorldArea>(areaType, map, mapEntity, ox + 8.0f * static_cast<float>(i),
                                               oy + 8.0f * static_cast<float>(j), kAreaHalfSize, m_pControl);
      if (areaType == kAreaTypeMap) area->BuildTerrainObstacles({ox, oy});
      table[static_cast<size_t>((j + 1) * pitch + i + 1)] = area.get();
      m_Areas.push_back(std::move(area));
    }
  }
  // A second pass, because an area can be linked only once all its neighbours have been created.
  for (LONG i = 0; i < columns; ++i) {
    for (LONG j = 0; j < rows; ++j) {
      CWorldArea* area = table[static_cast<size_t>((j + 1) * pitch + i + 1)];
      for (LONG di = -1; di <= 1; ++di) {
        for (LONG dj = -1; dj <= 1; ++dj) {
          if (di == 0 && dj == 0) continue;
          CWorldArea* other = table[static_cast<size_t>((j + 1 + dj) * pitch + i + 1 + di)];
          if (other != nullptr) area->AddNeighbour(other);
        }
      }
      if (areaType == kAreaTypeBridge && groundMap != nullptr) {
        for (int c = 0; c < 4; ++c) {
          CWorldArea* ground = FindArea(groundMap, area->GetCorner(c));
          if (ground != nullptr) {
            // Linked both ways, so that units on the bridge and on the ground find each other and
            // can relocate across. Corners in the same ground area repeat the call without harm.
            area->AddNeighbour(ground);
            ground->AddNeighbour(area);
          }
        }
      }
    }
  }
  const LONG cellsX = 2 * w;
  const LONG cellsY = 2 * h;
  if (areaType == kAreaTypeMap) {
    const float xmin = static_cast<float>(map->m_PlayRect.x0);
    const float ymin = static_cast<float>(map->m_PlayRect.y0);
    const float xmax = static_cast<float>(map->m_PlayRect.x1);
    const float ymax = static_cast<float>(map->m_PlayRect.y1);
    for (LONG x = 0; x < cellsX; ++x) {
      const float px = ox + static_cast<float>(x);
      // Two rows of points fence the play area on each side, 2 and 3 units outside it: with y0 =
      // 10 they lie at 8 and 7, with y1 = 100 at 102 and 103.
      AddObstaclePoint(map, {px, oy + ymin - 3.0f});
      AddObstaclePoint(map, {px, oy + ymin - 2.0f});
      AddObstaclePoint(map, {px, oy + ymax + 3.0f});
      AddObstaclePoint(map, {px, oy + ymax + 2.0f});
    }
    for (LONG y = 0; y < cellsY; ++y) {
      const float py = oy + static_cast<float>(y);
      AddObstaclePoint(map, {ox + xmin - 3.0f, py});
      AddObstaclePoint(map, {ox + xmin - 2.0f, py});
      AddObstaclePoint(map, {ox + xmax + 3.0f, py});
      AddObstaclePoint(map, {ox + xmax + 2.0f, py});
    }
    return;
  }
  if (walkGrid == nullptr) return;
  // The grid holds one byte per cell, row by row, so it must have cellsX times cellsY entries.
  auto kind = [&](LONG x, LONG y) { return walkGrid[static_cast<size_t>(y * cellsX + x)]; };
  for (LONG y = 0; y < cellsY; ++y) {
    for (LONG x = 0; x < cellsX; ++x) {
      const Vec2 p = {ox + static_cast<float>(x) + 0.5f, oy + static_cast<float>(y) + 0.5f};
      const BYTE k = kind(x, y);
      // The outermost cells are closed whatever the grid says, so that units cannot walk off the
      // edge.
      const bool ring = x == 0 || y == 0 || x == cellsX - 1 || y == cellsY - 1;
      if (k == kWalkBlocked || ring) {
        AddObstaclePoint(map, p);
        continue;
      }
      // Keeps the neighbour reads below inside the grid and clear of the closed outer ring: with 8
      // cells, x runs from 2 to 5.
      const bool inner = x >= 2 && y >= 2 && x < cellsX - 2 && y < cellsY - 2;
      if (!inner) continue;
      if (k == kWalkOpen) {
        const BYTE sides[4] = {kind(x - 1, y), kind(x + 1, y), kind(x, y - 1), kind(x, y + 1)};
        bool allOpen = true;
        bool ramp = false;
        for (BYTE s : sides) {
          allOpen = allOpen && s == kWalkOpen;
          ramp = ramp || s == kWalkRamp;
        }
        // In the middle of the open floor, ground obstacles under the bridge become portals to it,
        // so units at bridge height are not pushed by them.
        if (allOpen) LinkPortals(map, groundMap, p);
        // An open cell beside a ramp gets a portal on the ground map, which leads units up onto
        // the bridge.
        if (ramp) AddPortal(groundMap, map, p);
      } else if (k == kWalkRamp) {
        bool open = false;
        for (LONG dy = -1; dy <= 1; ++dy) {
          for (LONG dx = -1; dx <= 1; ++dx) {
            if ((dx != 0 || dy != 0) && kind(x + dx, y + dy) == kWalkOpen) open = true;
          }
        }
        // The way down: a ramp cell touching open floor, diagonals included, gets a portal on the
        // bridge that leads to the ground.
        if (open) AddPortal(map, groundMap, p);
      }
    }
  }
}
