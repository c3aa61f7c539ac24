#include "world/attributes/combat/AttackPath.h"

#include <cstdint>

#include "core/errors/ResultCodes.h"
#include "core/thinkers/Thinker.h"
#include "core/errors/XxxException.h"
#include "gameserver/grid/WaypointList.h"
#include "gameserver/pathfinder/PathFinder.h"
#include "gameserver/pathfinder/PathRequest.h"
#include "gameserver/grid/MapGrid.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/control/AttributeTarget.h"
#include "world/attributes/control/ShapePage.h"
#include "world/entities/Entity.h"
#include "world/entities/WorldAccess.h"
#include "world/map/Map.h"
#include "world/math/Prefetch.h"
#include "world/math/WorldIds.h"
#include "world/math/WorldStream.h"

namespace {

void AttackPathAppendUInt(std::string& text, DWORD value) { text += std::to_string(value); }

// Same kind; the same entity (slot and unique number) or the same map cell.
bool AttackPathSameTarget(const Complexid& a, const Complexid& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == Complexid::KIND_ENTITY) return a.eid.wId == b.eid.wId && a.eid.uqId == b.eid.uqId;
  if (a.kind == Complexid::KIND_MAPPOS) return a.mpPos.Equals(b.mpPos);
  return true;
}

// Loads the points the straight-reach search tries, in its order (from the
// last point back by its step), up to a bounded number of cache lines.
void AttackPathPrefetchTries(const SPathPoint* points, LONG first, LONG last, bool coarse) {
  const LONG step = coarse ? (last - first) / 10 + 2 : 1;
  constexpr int kAttackPathPrefetchLimit = 16;
  const char* previousLine = nullptr;
  int lines = 0;
  for (LONG i = last - 1; i > first && lines < kAttackPathPrefetchLimit; i -= step) {
    const char* line = reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(points + i) & ~std::uintptr_t{63});
    if (line == previousLine) continue;
    PrefetchForRead(points + i);
    previousLine = line;
    ++lines;
  }
}

bool AttackPathSameStart(const MapPos& a, const MapPos& b) {
  return a.eidMap.wId == b.eidMap.wId && a.eidMap.uqId == b.eidMap.uqId && a.sp.x == b.sp.x && a.sp.y == b.sp.y;
}

}  // namespace

MapPos MapPosFromPathPoint(const SPathPoint& point) {
  MapPos pos;
  pos.eidMap = point.id;
  pos.sp = {point.x, point.y, 0};
  return pos;
}

CMapGrid* PathPointGrid(const SPathPoint& point) {
  SEntity* mapEntity = point.id.GetRecord();
  if (mapEntity == nullptr) return nullptr;
  return GetWorldAccess()->GetShelterMapGrid(mapEntity);
}

CAttackPath::CAttackPath(SEntity* entity) : m_pEntity(entity) {
  if (entity != nullptr) m_fSize = entity->fpCenterPos.x - entity->fpPos.x;
}

CAttackPath::CAttackPath(LONG pointLimit) : m_iLimit(pointLimit) {}

CAttackPath::~CAttackPath() { Reset(); }

void CAttackPath::Reset() {
  m_Points.clear();
  m_iBreakpointIndex = -1;
  m_bFinalBreakpoint = 0;
  m_FromPos = MapPos();
  m_cidTarget.Clear();
}

bool CAttackPath::AppendPoint(const SPathPoint& point) {
  if (GetPointCount() >= m_iLimit) return false;
  m_Points.push_back(point);
  return true;
}

void CAttackPath::FillFromPathFinder(SEntity* entity, const Complexid& target, float maxRange) {
  m_bReceived = 0;
  if (g_pPathFinder == nullptr) return;
  SMovePath route;
  g_pPathFinder->RequestPath(&route, entity, nullptr, target, maxRange);
  m_bSuccess = route.bComplete;
  m_bStraight = route.bStraight;
  AppendWaypoints(route.path);
}

void CAttackPath::AppendWaypoints(const WaypointList& list) {
  // A route longer than the limit is cut: its last kept point is not the end.
  for (const WaypointNode* node = list.m_pFirst; node != nullptr; node = node->next) {
    SPathPoint point;
    if (WaypointList::IsTransport(node)) {
      // The way goes through the linked entity: it blocks the route here.
      point.id = node->linkTo;
      point.x = point.y = kPathBlockerCell;
    } else {
      point.id = node->map;
      point.x = node->x;
      point.y = node->y;
    }
    if (!AppendPoint(point)) break;
  }
}

float CAttackPath::Request(SEntity* entity, const Complexid& target, const CAttackPath* shared, float maxRange) {
  if (entity == nullptr) return maxRange;
  // The target may be this route's own, which the reset below clears.
  const Complexid wanted = target;
  if (!m_Points.empty() && AttackPathSameStart(m_FromPos, entity->mpPos) && AttackPathSameTarget(target, m_cidTarget)) {
    m_iBreakpointIndex = -1;
    return maxRange;
  }
  Reset();
  m_bStraight = 0;
  // Only an attack the entity makes on its own keeps its range.
  if (!CAAttack::IsAutomaticAttack(entity)) maxRange = 0.0f;
  m_dwPathAskTime = XxxGetGameServerFrame();
  if (shared != nullptr && shared != this)
    CopyFrom(*shared);
  else
    FillFromPathFinder(entity, wanted, maxRange);
  m_FromPos = entity->mpPos;
  m_cidTarget = wanted;
  m_fMaxRange = maxRange;
  return maxRange;
}

void CAttackPath::CopyFrom(const CAttackPath& source) {
  if (&source == this) {
    m_bReceived = 1;
    return;
  }
  Reset();
  for (const SPathPoint& point : source.m_Points)
    if (!AppendPoint(point)) break;
  m_bReceived = 1;
  m_bStraight = source.m_bStraight;
  m_bSuccess = source.m_bSuccess;
  m_FromPos = source.m_FromPos;
  m_cidTarget = source.m_cidTarget;
}

void CAttackPath::Clone(CAttackPath& destination) const {
  if (&destination == this) return;
  destination.m_Points = m_Points;
  destination.m_iLimit = m_iLimit;
  destination.m_cidTarget = m_cidTarget;
  destination.m_fMaxRange = m_fMaxRange;
  destination.m_FromPos = m_FromPos;
  destination.m_iBreakpointIndex = m_iBreakpointIndex;
  destination.m_Breakpoint = m_Breakpoint;
  destination.m_bFinalBreakpoint = m_bFinalBreakpoint;
  destination.m_dwPathAskTime = m_dwPathAskTime;
  destination.m_pEntity = m_pEntity;
  destination.m_bSuccess = m_bSuccess;
  destination.m_bStraight = m_bStraight;
  destination.m_bReceived = m_bReceived;
  destination.m_fSize = m_fSize;
}

void CAttackPath::Serialize(CWorldStream& stream) {
  // A route is read whole into a copy, which the route takes at the end.
  CAttackPath read(m_iLimit);
  read.m_pEntity = m_pEntity;
  CAttackPath& path = stream.IsWriting() ? *this : read;
  if (stream.IsWriting()) {
    DWORD count = static_cast<DWORD>(path.m_Points.size());
    stream.SerializeU32(count);
  } else {
    // Each point takes 12 bytes.
    path.m_Points.resize(ReadSavedCount(stream, 12, static_cast<DWORD>(kAttackPathLimit)));
  }
  for (SPathPoint& point : path.m_Points) {
    point.id.Serialize(stream);
    stream.SerializeI16(point.x);
    stream.SerializeI16(point.y);
  }
  DWORD index = static_cast<DWORD>(path.m_iBreakpointIndex);
  stream.SerializeU32(index);
  path.m_iBreakpointIndex = static_cast<LONG>(index);
  stream.SerializeU8(path.m_bFinalBreakpoint);
  stream.SerializeU8(path.m_bSuccess);
  stream.SerializeU8(path.m_bStraight);
  stream.SerializeU8(path.m_bReceived);
  stream.SerializeFloat(path.m_fSize);
  stream.SerializeU32(path.m_dwPathAskTime);
  CheckSavedPastFrame(stream, path.m_dwPathAskTime);
  stream.SerializeFloat(path.m_fMaxRange);
  path.m_cidTarget.Serialize(stream);
  SerializeMapPos(stream, path.m_FromPos);
  SerializeMapPos(stream, path.m_Breakpoint);
  if (stream.IsWriting()) return;
  if (path.m_iBreakpointIndex < -1 || path.m_iBreakpointIndex > static_cast<LONG>(path.m_Points.size()))
    throw CXxxException(XXX_E_BADFORMAT);
  // A route of a smaller limit keeps its first points.
  if (read.GetPointCount() > m_iLimit) read.m_Points.resize(static_cast<std::size_t>(m_iLimit));
  read.Clone(*this);
}

void CAttackPath::AdvanceTo(LONG index) {
  const LONG count = GetPointCount();
  if (index < 0 || index >= count || m_Points[static_cast<size_t>(index)].IsBlocker()) return;
  LONG i = index;
  for (;; ++i) {
    if (i >= count) {
      i = count - 1;
      break;
    }
    const SPathPoint& point = m_Points[static_cast<size_t>(i)];
    if (point.IsBlocker()) break;
    if (g_pPathFinder != nullptr && m_pEntity != nullptr &&
        g_pPathFinder->CanStandAt(m_pEntity, MapPosFromPathPoint(point)))
      break;
  }
  const SPathPoint& reached = m_Points[static_cast<size_t>(i)];
  if (reached.IsBlocker()) return;
  m_iBreakpointIndex = i;
  m_bFinalBreakpoint = (i + 1 == count && count < kAttackPathLimit) ? 1 : 0;
  m_Breakpoint = MapPosFromPathPoint(reached);
  m_Breakpoint.FloatFromCell();
}

void CAttackPath::NextBreakpoint() {
  if (m_bFinalBreakpoint != 0) return;
  AdvanceTo(m_iBreakpointIndex + 1);
}

LONG CAttackPath::ReplanStart(BYTE mode) const {
  switch (mode) {
    case 1:
    case 4:
      return 0;
    case 2:
      return m_iBreakpointIndex + 1;
    case 3:
      return m_iBreakpointIndex < 6 ? 0 : m_iBreakpointIndex - 5;
    default:
      return m_iBreakpointIndex;
  }
}

void CAttackPath::PrefetchReplan(BYTE mode) const {
  // The same points as the search below would start from.
  const LONG first = ReplanStart(mode);
  const LONG skipped = ReplanSkipped(first);
  AttackPathPrefetchTries(m_Points.data() + skipped, first - skipped, GetPointCount() - skipped, mode != 4);
}

void CAttackPath::Replan(SEntity* entity, BYTE mode) {
  m_iBreakpointIndex = ReplanStart(mode);
  if (g_pPathFinder == nullptr || entity == nullptr) return;
  // The straight-reach search walks the route's points as a waypoint list
  // would hold them (a blocker as a transport, never walked to), read in
  // place rather than copied into a list for every search. It never looks
  // at the points up to the break point, so a route of two points or more
  // is searched from there (indices counted from it).
  const LONG first = m_iBreakpointIndex;
  const LONG skipped = ReplanSkipped(first);
  const SPathPoint* points = m_Points.data() + skipped;
  const LONG last = GetPointCount() - skipped;
  const bool coarse = mode != 4;
  // A waypoint's position is its map id and cell with the cell as its
  // float position, whatever the map's grid: made here directly, without
  // looking the map entity up for every point tried.
  const auto pointAt = [](const void* from, LONG index, MapPos* pos) {
    const SPathPoint& point = static_cast<const SPathPoint*>(from)[index];
    if (point.IsBlocker()) return false;
    pos->eidMap = point.id;
    pos->sp = {point.x, point.y, 0};
    pos->FloatFromCell();
    return true;
  };
  const LONG found = g_pPathFinder->FarthestReachablePoint(points, pointAt, last, entity, first - skipped, last,
                                                           coarse);
  if (found >= 0) AdvanceTo(found + skipped);
}

SEntity* CAttackPath::GetBlocker() const {
  const LONG count = GetPointCount();
  for (LONG i = 0; i + 1 < count; ++i) {
    const SPathPoint& point = m_Points[static_cast<size_t>(i)];
    if (point.IsBlocker()) return point.id.GetRecord();
  }
  return nullptr;
}

void CAttackPath::SplitAtBlocker(CAttackPath& before, CAttackPath& after) {
  before.Reset();
  after.Reset();
  size_t moved = 0;
  for (; moved < m_Points.size(); ++moved) {
    if (m_Points[moved].IsBlocker()) {
      ++moved;  // the blocker is deleted: it belongs to neither part
      break;
    }
    before.AppendPoint(m_Points[moved]);
  }
  m_Points.erase(m_Points.begin(), m_Points.begin() + static_cast<std::ptrdiff_t>(moved));
  for (const SPathPoint& point : m_Points) after.AppendPoint(point);
}

void CAttackPath::Dump(std::string& text) const {
  text += "\n Path   cidtarget:";
  m_cidTarget.Dump(text);
  text += "   fMaxRange";
  AppendDumpFloat(text, m_fMaxRange);
  text += " frompos";
  m_FromPos.Dump(text);
  text += "\n breakpointindex ";
  AppendDumpInt(text, m_iBreakpointIndex);
  text += " finalbreakpoint ";
  AppendDumpByte(text, m_bFinalBreakpoint);
  text += " pathasktime ";
  AttackPathAppendUInt(text, m_dwPathAskTime);
  text += " succestotargegt ";
  AppendDumpByte(text, m_bSuccess);
  text += " straightpath ";
  AppendDumpByte(text, m_bStraight);
  text += " received ";
  AppendDumpByte(text, m_bReceived);
  text += " size ";
  AppendDumpFloat(text, m_fSize);
  text += " breakpoint ";
  m_Breakpoint.Dump(text);
}

void CAttackPath::Draw(IShapePageCanvas* canvas, int element) const {
  if (canvas == nullptr) return;
  float dx = 0.0f;
  float dy = 0.0f;
  if (m_pEntity != nullptr) {
    dx = m_pEntity->fpCenterPos.x - m_pEntity->fpPos.x;
    dy = m_pEntity->fpCenterPos.y - m_pEntity->fpPos.y;
  }
  for (LONG i = 0; i < GetPointCount(); ++i) {
    const SPathPoint& point = m_Points[static_cast<size_t>(i)];
    if (CMapGrid* grid = point.IsBlocker() ? nullptr : PathPointGrid(point)) {
      float height = static_cast<float>(grid->m_sOriginZ);
      if (grid->m_pMap != nullptr)
        height += grid->m_pMap->GetHeightAt(static_cast<float>(point.x / 2), static_cast<float>(point.y / 2), 0);
      const Vec3 at{static_cast<float>(point.x + grid->m_sOriginX) + dx,
                    static_cast<float>(point.y + grid->m_sOriginY) + dy, height};
      canvas->Marker(element, at, 0.5f, i == m_iBreakpointIndex ? kAttackPathBreakColour : kAttackPathPointColour,
                     nullptr);
      continue;
    }
    // A blocker, or a point whose map is gone: the named entity, when it lives.
    if (SEntity* named = point.id.Resolve())
      canvas->Marker(element, named->fpCenterPos, 3.0f, kAttackPathPointColour, named);
  }
}
