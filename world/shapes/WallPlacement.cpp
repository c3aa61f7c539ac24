/*
 * Turns a dragged line into wall posts and segments. Recompute hands both ends to Layout, which
 * snaps them, slides a small probe box along the line with CheckPiece and passes each free stretch
 * to BuildRun; the resulting pieces are collected in aSegments. Snap, AddPost and AddWallPiece
 * read pWorld and ucPlayer, so Init or SnapMapPos has to set these first. Line coordinates run at
 * two units per map cell, which is why they are halved before cell lookups and probe tests.
 */
#include "world/shapes/WallPlacement.h"

#include <algorithm>
#include <cstring>

#include "world/shapes/EntityDistance.h"
#include "world/entities/EntityQuery.h"
#include "world/shapes/FootprintQuery.h"

const SWallStyle g_WallStyles[2] = {{3.0f, 8.0f}, {1.0f, 7.0f}};
PFN_WALLSITEFIT g_pfnWallSiteFit = nullptr;

namespace {

// Distance within which a point snaps to an existing post or segment end.
constexpr float kSnapDistance = 3.3f;
// Distance within which a piece counts as standing at a run's end.
constexpr float kSamePoint = 1.0f / 1023.0f;
// Steepest slope, in degrees, under a wall piece.
constexpr BYTE kMaxSlope = 35;
// Cells of the map edge where no piece stands.
constexpr LONG kEdgeCells = 3;
// Cells of the probe box placed at most.
constexpr int kMaxProbeCells = 512;
// Longest piece of a run.
constexpr float kMaxPieceLength = 12.0f;

float PlaneDistance(const Vec3& a, const Vec3& b) { return FastSqrt(Vec2DistanceSquared(a.x, a.y, b.x, b.y)); }

Vec3 Along(const Vec3& origin, const Vec3& direction, float t) {
  return {origin.x + direction.x * t, origin.y + direction.y * t, origin.z + direction.z * t};
}

}  // namespace

// Only grows; a smaller n changes nothing. The old storage is freed, so pointers into pItems do
// not survive a growing call.
void SAreaBoxArray::Reserve(int n) {
  if (n <= iCapacity) return;
  CEntityAreaBox* grown = new CEntityAreaBox[static_cast<size_t>(n)];
  std::copy(pItems, pItems + iCount, grown);
  delete[] pItems;
  pItems = grown;
  iCapacity = n;
}

// The box must not be an element of this same array, because Reserve frees the old storage before
// the box is copied.
void SAreaBoxArray::Append(const CEntityAreaBox& box) {
  if (iCount == iCapacity) Reserve(iCapacity + iGrowStep);
  pItems[iCount++] = box;
}

// The end starts equal to the start, so the line has no length until SetEnd. Nothing is laid out
// here; that takes Recompute. A type other than the two wall types leaves ucStyle as it was.
void CShapePlacement::Init(SWorld* world, const Vec3& start, BYTE player, DWORD typeId) {
  pWorld = world;
  ucPlayer = player;
  dwTypeId = typeId;
  fpStart[0] = fpEnd[0] = start.x;
  fpStart[1] = fpEnd[1] = start.y;
  fpStart[2] = fpEnd[2] = start.z;
  if (typeId == kWallStyle0Type) ucStyle = 0;
  if (typeId == kWallStyle1Type) ucStyle = 1;
}

void CShapePlacement::SetEnd(float x, float y, float z) {
  fpEnd[0] = x;
  fpEnd[1] = y;
  fpEnd[2] = z;
}

void CShapePlacement::Recompute() {
  Layout({fpStart[0], fpStart[1], fpStart[2]}, {fpEnd[0], fpEnd[1], fpEnd[2]});
}

void CShapePlacement::Clear() {
  // IsActive looks at the start's x alone, so -1 there marks the placement as idle.
  fpStart[0] = -1.0f;
  fpEnd[0] = -1.0f;
  aSegments.Clear();
}

// Returns the first post or segment end of the player found within the snap distance, which need
// not be the nearest. With none in reach the point goes to the ground; without a grid or world it
// comes back unchanged.
Vec3 CShapePlacement::Snap(const Vec3& point) {
  IEntityGridAccess* grid = GetEntityGridAccess();
  if (!grid || !pWorld) return point;
  LONG width = 0;
  LONG height = 0;
  grid->GetWorldSize(pWorld, &width, &height);
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      // Offsets are one unit and cells two, so neighbouring probes can hit the same cell: x = 5
      // tries 4, 5 and 6, which are cells 2, 2 and 3.
      const LONG cx = static_cast<LONG>((point.x + dx) * 0.5f);
      const LONG cy = static_cast<LONG>((point.y + dy) * 0.5f);
      if (cx < 0 || cy < 0 || cx >= width || cy >= height) continue;
      CCellQuery query;
      if (!query.Begin(pWorld, cx, cy)) continue;
      while (SEntity* entity = query.Next()) {
        if (grid->GetOwner(entity) != ucPlayer) continue;
        const CEntityAreaBox* piece = grid->GetWallSegment(entity);
        if (!piece) continue;
        if (piece->IsPost()) {
          if (PlaneDistance(piece->GetPostPos(), point) < kSnapDistance) return piece->GetPostPos();
          continue;
        }
        for (int end = 0; end < 2; ++end) {
          if (PlaneDistance(piece->GetEnd(end), point) < kSnapDistance) return piece->GetEnd(end);
        }
      }
    }
  }
  const Vec3 ground = grid->GetViewGroundPoint(pWorld, ucPlayer, point);
  return {ground.x * 2.0f, ground.y * 2.0f, ground.z * 2.0f};
}

void CShapePlacement::Layout(const Vec3& start, const Vec3& end) {
  const Vec3 p1 = Snap({start.x, start.y, 0.0f});
  const Vec3 p2 = Snap({end.x, end.y, 0.0f});
  Vec3 d = Vec3::Subtract(p2, p1);
  const float length = Vec3Length(d);
  float step = 1.0f;
  if (length < 0.0001f) {
    // With no direction the step stays 1, the loop condition below fails at once and the layout is
    // empty.
    d = {0.0f, 0.0f, 0.0f};
  } else {
    d = {d.x / length, d.y / length, d.z / length};
    // Rounding the count up makes a whole number of steps fit the line, each at most 1/8 long:
    // length 10 gives 80 steps of 0.125, length 0.3 gives 3 steps of 0.1.
    step = length / CeilFloat(8.0f * length);
  }
  aSegments.Clear();
  CGridShape probe{};
  probe.iNumber = -1;
  const Vec2 direction{d.x, d.y};
  const float key[3] = {d.x * 5.0f * step, d.y * 5.0f * step, d.z * 5.0f * step};
  probe.BuildBox(Vec2Angle(&direction), 10.0f * step, 1.0f, key, false);

  float t = 0.0f;
  // t is where a run may start and s how far it reaches. The 0.0001 is added in the inner test and
  // taken off here, so rounding neither loses the last probe nor opens a run at the last step.
  while ((length - step) - 0.0001f > t) {
    const Vec3 a = Along(p1, d, t);
    float s = t;
    while ((length - step) + 0.0001f > s) {
      const Vec3 at = Along(p1, d, s);
      if (CheckPiece(&probe, {at.x * 0.5f, at.y * 0.5f, at.z * 0.5f}, p1, p2)) {
        s += step;
      } else {
        s -= step;
        break;
      }
    }
    // The very first probe was blocked, so the start moves on by one step and is tried again.
    if (s < t) {
      t += step;
      continue;
    }
    BuildRun(a, Along(p1, d, s), &m_Run);
    for (int i = 0; i < m_Run.iCount; ++i) aSegments.Append(m_Run.pItems[i]);
    // Leaves a gap after the obstacle. With step 0.125 and a blocked probe at 0.5, the run ends at
    // 0.375 and the next search starts at 0.75.
    t = s + 3.0f * step;
  }
  probe.Release();
}

// Tests one probe position, given in cells, while p1 and p2 are in line units. Map edge, steep
// ground and overlapping entities block it; missing access also counts as blocked.
bool CShapePlacement::CheckPiece(CGridShape* box, const Vec3& position, const Vec3& p1, const Vec3& p2) {
  IEntityGridAccess* grid = GetEntityGridAccess();
  IWorldAccess* world = GetWorldAccess();
  if (!grid || !world || !pWorld) return false;
  LONG width = 0;
  LONG height = 0;
  grid->GetWorldSize(pWorld, &width, &height);
  CMap* map = grid->GetPlacementMap(pWorld);
  CGridShape* single = FindGridShape(0);
  CellPos cells[kMaxProbeCells];
  const float at[3] = {position.x, position.y, position.z};
  const int count = box->PlaceCells(at, cells, kMaxProbeCells);
  for (int k = 0; k < count; ++k) {
    const LONG x = cells[k].x;
    const LONG y = cells[k].y;
    // On a map 64 wide, x from 3 to 61 passes.
    if (x < kEdgeCells || x > width - kEdgeCells || y < kEdgeCells || y > height - kEdgeCells) return false;
    const Vec3 cellPos{static_cast<float>(x), static_cast<float>(y), 0.0f};
    // The slope counts only for listed cells that the box really overlaps.
    if (ShapesOverlap(cellPos, single, position, box) && grid->GetCellSlope(map, x + y * width) > kMaxSlope) {
      return false;
    }
    CCellQuery query;
    if (!query.Begin(pWorld, x, y)) continue;
    while (SEntity* entity = query.Next()) {
      if (grid->GetOwner(entity) == ucPlayer) {
        if (const CEntityAreaBox* piece = grid->GetWallSegment(entity)) {
          auto atEnd = [&](const Vec3& p) {
            return PlaneDistance(p, p1) <= kSamePoint || PlaneDistance(p, p2) <= kSamePoint;
          };
          // The player's own pieces at either end of the drag do not block, so a new wall can join
          // them. Own pieces elsewhere go on to the overlap test.
          if (piece->IsPost() ? atEnd(piece->GetPostPos()) : (atEnd(piece->GetEnd(0)) || atEnd(piece->GetEnd(1)))) {
            continue;
          }
        } else if (grid->HasMoveData(entity)) {
          // The player's own movable entities are ignored; those of other owners still block.
          continue;
        }
      }
      MapPos placed;
      CGridShape* shape = nullptr;
      if (!grid->GetOnWorldPlacement(entity, &placed, &shape) || !shape) continue;
      const Vec3 pos = world->GetPos(entity);
      if (ShapesOverlap({pos.x * 0.5f, pos.y * 0.5f, pos.z}, shape, position, box)) return false;
    }
  }
  return true;
}

void CShapePlacement::BuildRun(const Vec3& a, const Vec3& b, SAreaBoxArray* run) {
  run->Clear();
  Vec3 pa = Snap({a.x, a.y, 0.0f});
  const Vec3 pb = Snap({b.x, b.y, 0.0f});
  const float length = PlaneDistance(pa, pb);
  Vec2 u{pb.x - pa.x, pb.y - pa.y};
  if (length > 0.0f) Vec2Normalize(&u);
  const Vec2 back{pa.x - pb.x, pa.y - pb.y};
  const float angle = Vec2Angle(&back);
  // Length 30 gives 3 pieces of 10. A run of no length gives 0 pieces and ends with the single
  // post below.
  const int pieces = static_cast<int>(CeilFloat(length / kMaxPieceLength));
  AddPost(run, pa, angle);
  if (pieces < 1) return;
  const SWallStyle& style = g_WallStyles[ucStyle & 1];
  float remaining = length;
  for (int i = pieces; i >= 1; --i) {
    float piece = remaining / static_cast<float>(i);
    // Dividing what remains by the pieces left absorbs this change. Length 13 in style 0 would
    // split into 6.5 and 6.5; as 6.5 is under 8, the pieces become 8.8 and 4.2.
    if (i == pieces && pieces > 1 && piece < style.fMinFirstPiece) piece = style.fMinFirstPiece + 0.8f;
    const Vec3 joint{pa.x + u.x * piece, pa.y + u.y * piece, pa.z + piece * (pb.z - pa.z)};
    // A piece too short for a segment still gets its closing post: length 2 in style 0 gives two
    // posts and nothing between.
    if (piece > style.fMinPiece) AddWallPiece(run, pa, joint);
    AddPost(run, joint, angle);
    remaining -= piece;
    pa = joint;
  }
}

Vec3 CShapePlacement::FitSite(const Vec3& point) {
  if (g_pfnWallSiteFit == nullptr || !pWorld) return point;
  Vec3 fitted = point;
  g_pfnWallSiteFit(pWorld, &fitted, dwTypeId, ucPlayer);
  // Only x and y are taken from the fitting; the height stays the caller's.
  return {fitted.x, fitted.y, point.z};
}

void CShapePlacement::AddPost(SAreaBoxArray* run, const Vec3& point, float angle) {
  IEntityGridAccess* grid = GetEntityGridAccess();
  if (!grid || !pWorld) return;
  const Vec3 q = FitSite(Snap(point));
  const float z = grid->GetGroundHeight(pWorld, q.x, q.y);
  CCellQuery query;
  if (query.Begin(pWorld, static_cast<LONG>(q.x * 0.5f), static_cast<LONG>(q.y * 0.5f))) {
    while (SEntity* entity = query.Next()) {
      if (grid->GetOwner(entity) != ucPlayer) continue;
      const CEntityAreaBox* piece = grid->GetWallSegment(entity);
      // A post of the player already standing at exactly this spot is reused, so none is added.
      // The comparison has no tolerance.
      if (piece && piece->IsPost() && piece->fpCenter.x == q.x && piece->fpCenter.y == q.y) return;
    }
  }
  CEntityAreaBox post;
  post.Create(pWorld, q.x, q.y, z, angle, 0.0f, CEntityAreaBox::KIND_POST, 0.0f, ucStyle);
  run->Append(post);
}

void CShapePlacement::AddWallPiece(SAreaBoxArray* run, const Vec3& a, const Vec3& b) {
  IEntityGridAccess* grid = GetEntityGridAccess();
  if (!grid || !pWorld) return;
  const Vec3 qa = FitSite(Snap(a));
  const Vec3 qb = FitSite(Snap(b));
  const float za = grid->GetGroundHeight(pWorld, qa.x, qa.y);
  const float zb = grid->GetGroundHeight(pWorld, qb.x, qb.y);
  const float length = PlaneDistance(qa, qb);
  const Vec2 back{qa.x - qb.x, qa.y - qb.y};
  // The length is halved to cells before dividing: a rise of 1 over length 8 gives 0.25. Ends that
  // snapped to the same point would divide by zero, hence the check.
  const float slope = length > 0.0f ? (zb - za) / (length * 0.5f) : 0.0f;
  CEntityAreaBox piece;
  piece.Create(pWorld, (qa.x + qb.x) * 0.5f, (qa.y + qb.y) * 0.5f, (za + zb) * 0.5f, Vec2Angle(&back), length,
               CEntityAreaBox::KIND_SEGMENT, slope, ucStyle);
  run->Append(piece);
}

// Overwrites the placement's world and player, because Snap reads them, and leaves them set. The
// cell is recomputed only if snapping moved the point. The result is both stored in out and
// returned.
MapPos CShapePlacement::SnapMapPos(MapPos* out, const MapPos& pos, BYTE player) {
  pWorld = pos.GetWorld();
  ucPlayer = player;
  const Vec3 snapped = Snap(pos.fp);
  MapPos result = pos;
  if (!snapped.Equals(pos.fp)) {
    result.fp = snapped;
    result.CellFromFloatFloor();
  }
  *out = result;
  return result;
}

int SegmentCost(const CEntityAreaBox& piece) {
  if (piece.IsPost()) return 1;
  // Length 8 costs 2 and length 9 costs 3.
  return static_cast<int>(CeilFloat(piece.fLength / 4.0f));
}
