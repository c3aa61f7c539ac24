/*
 * Describes walls, gates and posts as pieces on the map, each with a centre, an angle, a length
 * and two ends, and keeps count of how they join. Create fills a record and computes its ends;
 * Attach then gives it its entity and links it to its neighbours, and Unlink undoes the joins and
 * kills posts that nothing uses any more. A post's refCount is the shared state: pieces raise it
 * when they arrive next to a post, and a post raises its own when it arrives next to pieces.
 * UpdateGate moves a gate's opening by one step per call.
 */
#include "world/attributes/movement/EntityArea.h"

#include <cstring>
#include <vector>

#include "core/system/FloatRounding.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/Controllers.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityQuery.h"
#include "world/entities/EntityTypes.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/RangeVector.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// Piece ends closer than this (in x and in y) to a post's centre join it.
constexpr float kJoinDistance = 0.01f;
// Size indexes of the one-cell shape's offset table: the posts' search and
// the gate's.
constexpr int kPostSearchSizeIndex = 4;
constexpr int kGateSearchSizeIndex = 3;
constexpr float kGateStep = 0.1f;

// One row for each wall style, indexed by CEntityArea::style. Only styles 0 and 1 have a row, so
// the style must be checked before it is used as an index.
struct SWallStyle {
  DWORD shortId, mediumId, longId, postId, gateId;
  float shortLength, mediumLength, longLength, gateLength;
};
constexpr SWallStyle kWallStyles[2] = {
    {192580036u, 119780093u, 119780094u, 119780092u, 73374832u, 6.0f, 6.0f, 10.0f, 10.0f},
    {192580011u, 192580013u, 192580017u, 192580009u, 192580015u, 3.0f, 6.0f, 9.0f, 9.0f},
};

// pi / 2 in three parts whose products with a small integer are exact.
constexpr double kHalfPiA = 1.5707963267341256;
constexpr double kHalfPiB = 6.077100506506192e-11;
constexpr double kHalfPiC = 2.0222662487959506e-21;
constexpr double kTwoOverPi = 0.6366197723675814;

// Taylor sums on |r| <= pi / 4: the first left-out term is below 1e-11,
// far under single precision.
double SinPoly(double r) {
  const double r2 = r * r;
  return r * (1.0 + r2 * (-1.0 / 6 + r2 * (1.0 / 120 + r2 * (-1.0 / 5040 + r2 * (1.0 / 362880 +
                                                                                  r2 * (-1.0 / 39916800))))));
}
double CosPoly(double r) {
  const double r2 = r * r;
  return 1.0 + r2 * (-0.5 + r2 * (1.0 / 24 + r2 * (-1.0 / 720 + r2 * (1.0 / 40320 + r2 * (-1.0 / 3628800 +
                                                                                         r2 * (1.0 / 479001600))))));
}

// The cell of the world grid (2 x 2 world units) that holds a point.
CellPos WorldCellDown(float x, float y) {
  return {static_cast<SHORT>(XxxFloatToIntDown(x * 0.5f)), static_cast<SHORT>(XxxFloatToIntDown(y * 0.5f)), 0};
}
// The cast drops the fraction towards zero, so x = 41 gives 20.5 and cell 20. Link and Unlink both
// use this for the ends of a wall or gate, which makes them look for posts in the same cells.
CellPos WorldCellTruncated(const Vec3& p) {
  return {static_cast<SHORT>(static_cast<LONG>(p.x * 0.5f)), static_cast<SHORT>(static_cast<LONG>(p.y * 0.5f)), 0};
}

bool Near(const Vec3& a, const Vec3& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  // Tests x and y separately, so the area is a small square and not a circle, and height plays no
  // part. The limits themselves do not count as near.
  return dx > -kJoinDistance && dx < kJoinDistance && dy > -kJoinDistance && dy < kJoinDistance;
}

// Runs f on every entity of the one-cell shape's offset table around the
// cell, up to the size index.
template <typename F>
void ForAreaAround(CWorldAttribute* world, const CellPos& cell, F&& f) {
  if (world == nullptr) return;
  CAreaQuery* query =
      CAreaQuery::Begin(world, cell.x, cell.y, FindGridShape(0), kPostSearchSizeIndex, nullptr, true, 1, "WallPost",
                        __LINE__);
  if (query == nullptr) return;
  while (SEntity* other = query->Next()) f(other);
  // The result of f is ignored and cannot stop the walk, so a query that began also reaches its
  // End.
  query->End();
}

// The first post in the cell; null when there is none.
SEntity* FindPostInCell(CWorldAttribute* world, const CellPos& cell) {
  // The bounds check comes before the query because the ends of a wall near the map's edge can lie
  // outside it.
  if (world == nullptr || !world->IsInside(cell.x, cell.y)) return nullptr;
  CCellQuery query;
  if (!query.Begin(world, cell.x, cell.y)) return nullptr;
  while (SEntity* other = query.Next()) {
    const CEntityArea* area = GetEntityArea(other);
    if (area != nullptr && area->kind == kEntityAreaPost) return other;
  }
  return nullptr;
}

}  // namespace

void EntityAreaSinCos(float radians, float* sine, float* cosine) {
  const double a = radians;
  // Written as a negated range because every comparison with NaN is false, so NaN lands here too.
  // The result is that of angle 0.
  if (!(a > -1.0e9 && a < 1.0e9)) {
    // Not a number, or too far out to reduce: no direction.
    *sine = 0.0f;
    *cosine = 1.0f;
    return;
  }
  const double t = a * kTwoOverPi;
  // Rounds to the nearest quarter turn: the cast cuts towards zero, so half is added away from
  // zero first. For -1.2 this gives -1.7 and then -1. The nearest k keeps the rest r within pi /
  // 4, as the sums need.
  const long long k = static_cast<long long>(t < 0.0 ? t - 0.5 : t + 0.5);
  const double kd = static_cast<double>(k);
  // Subtracts the largest part first, so the small parts restore the digits lost when a and k * pi
  // / 2 nearly cancel. For a close to pi, k is 2 and r is almost 0, and case 2 below then gives a
  // sine near 0 and a cosine near -1.
  const double r = ((a - kd * kHalfPiA) - kd * kHalfPiB) - kd * kHalfPiC;
  const double s = SinPoly(r);
  const double c = CosPoly(r);
  // The low two bits pick the quarter for negative k as well: -1 & 3 is 3, so -90 degrees takes
  // the default branch and gives sine -1 and cosine 0.
  switch (k & 3) {
    case 0:
      *sine = static_cast<float>(s);
      *cosine = static_cast<float>(c);
      break;
    case 1:
      *sine = static_cast<float>(c);
      *cosine = static_cast<float>(-s);
      break;
    case 2:
      *sine = static_cast<float>(-s);
      *cosine = static_cast<float>(-c);
      break;
    default:
      *sine = static_cast<float>(-c);
      *cosine = static_cast<float>(s);
      break;
  }
}

CEntityArea* GetEntityArea(const SEntity* entity) {
  return entity != nullptr ? static_cast<CEntityArea*>(entity->pEntityArea) : nullptr;
}

void AttachCreatedEntityArea(SEntity* entity) {
  CEntityArea* area = GetEntityArea(entity);
  // An area that already has an entity is skipped, since a second Attach would count the same
  // posts again.
  if (area == nullptr || area->entity != nullptr) return;
  if (auto* container = static_cast<AttributeContainer*>(entity->pContainer)) container->MakeCurrent();
  area->Attach(entity);
}

void FreeEntityArea(SEntity* entity) {
  CEntityArea* area = GetEntityArea(entity);
  // Frees the area only for the entity it is attached to; otherwise both the area and the pointer
  // stay as they are. Joins are not undone here, so Unlink has to run before this while the ends
  // can still be read.
  if (area == nullptr || area->entity != entity) return;
  entity->pEntityArea = nullptr;
  delete area;
}

float GetWallNominalLength(BYTE style, DWORD typeUniqueId) {
  if (style < 2) {
    const SWallStyle& s = kWallStyles[style];
    if (typeUniqueId == s.shortId) return s.shortLength;
    if (typeUniqueId == s.mediumId) return s.mediumLength;
    if (typeUniqueId == s.longId) return s.longLength;
    if (typeUniqueId == s.gateId) return s.gateLength;
  }
  // Posts, unknown ids and unknown styles get 1, which GetScale can divide by.
  return 1.0f;
}

// The caller gets a new record that belongs to no entity yet. Until Attach gives it one, Link,
// Unlink and UpdateGate do nothing with it.
CEntityArea* CEntityArea::Create(CWorldAttribute* world, float x, float y, float height, float angle, float length,
                                 LONG kind, float slope, BYTE style) {
  auto* record = new CEntityArea;
  // Clear has to come before Init, because it resets the style and the position that Init then
  // sets.
  record->Clear();
  record->startJoined = record->endJoined = 0;
  record->Init(world, x, y, height, angle, length, kind, slope, style);
  return record;
}

void CEntityArea::Init(CWorldAttribute* newWorld, float x, float y, float height, float newAngle, float newLength,
                       LONG newKind, float newSlope, BYTE newStyle) {
  style = newStyle;
  world = newWorld;
  kind = newKind;
  // Cuts the record off from its owner, so Unlink would return at once afterwards. refCount and
  // the two joined flags are not touched here.
  entity = nullptr;
  openLevel = 0.0f;
  angle = newAngle;
  length = newLength;
  slope = newSlope;
  position = {x, y, height};
  ComputeEnds();
}

void CEntityArea::Clear() {
  style = 0;
  refCount = 0;
  position = start = end = Vec3{};
}

void CEntityArea::CopyFrom(const CEntityArea& other) { *this = other; }

void CEntityArea::ComputeEnds() {
  // The angle is in degrees and measured from the y axis: 0 points along +y and 90 along +x. A
  // piece of length 6 at (10, 10) with angle 90 has h = 3 and runs from (7, 10) to (13, 10). The
  // ends are stored, so a change of position, angle or length needs this call again.
  const float h = length * 0.5f;
  const float a = angle * kDegreesToRadians;
  float s = 0.0f;
  float c = 1.0f;
  EntityAreaSinCos(a, &s, &c);
  const float d = h * s;
  const float e = h * c;
  start = {position.x - d, position.y - e, position.z};
  end = {position.x + d, position.y + e, position.z};
}

void CEntityArea::SnapToGround() {
  CMap* map = world != nullptr ? GetPlacementMap(world) : nullptr;
  // Moves only the centre; start and end keep their height until ComputeEnds runs.
  if (map != nullptr) position.z = GetMapHeightAt(map, position);
}

DWORD CEntityArea::GetTypeId() const {
  const SWallStyle& s = kWallStyles[style < 2 ? style : 0];
  if (kind == kEntityAreaPost) return s.postId;
  if (kind == kEntityAreaGate) return s.gateId;
  // Compares half the length, so pieces under 5 are short, those under 8 medium and the rest long.
  // A length of 6 gives 3 and thus the medium type. Posts and gates are decided above, whatever
  // their length.
  const float half = length * 0.5f;
  if (half < 2.5f) return s.shortId;
  if (half < 4.0f) return s.mediumId;
  return s.longId;
}

float CEntityArea::GetScale() const {
  if (length == 0.0f) return 1.0f;
  const float nominal = GetWallNominalLength(style, GetTypeId());
  if (style == 0) {
    // Style 0 leaves 1.6 either way before it stretches, and then scales from the edge of that
    // range, so there is no jump. A length of 7.8 is medium with nominal 6: the upper edge is 7.6
    // and the scale about 1.026. A length of 4 is short, with lower edge 4.4, and gives about
    // 0.91.
    const float upper = nominal + 1.6f;
    const float lower = nominal - 1.6f;
    if (length > upper) return length / upper;
    if (length < lower) return length / lower;
    return 1.0f;
  }
  // Style 1 fits exactly: a short piece of length 4.5 over its nominal 3 is scaled by 1.5.
  if (style == 1) return length / nominal;
  return 1.0f;
}

void CEntityArea::Attach(SEntity* owner) {
  // Must be set before Link, which does nothing without an entity.
  entity = owner;
  Link();
}

void CEntityArea::Link() {
  if (entity == nullptr) return;
  if (kind == kEntityAreaPost) {
    // A post looks for pieces already standing around it and counts them itself, because they
    // found no post when they were linked. Together with the branch for walls below, the joins are
    // counted whichever of the two is built first.
    ForAreaAround(world, WorldCellDown(position.x, position.y), [this](SEntity* other) {
      CEntityArea* piece = GetEntityArea(other);
      if (piece == nullptr || piece->kind == kEntityAreaPost) return;
      if (Near(piece->start, position)) {
        piece->startJoined = 1;
        ++refCount;
      } else if (Near(piece->end, position)) {
        piece->endJoined = 1;
        ++refCount;
      }
    });
    return;
  }
  if (SEntity* post = FindPostInCell(world, WorldCellTruncated(start))) {
    // The area needs no null check, since FindPostInCell only returns entities that have one. If
    // both ends fall in one cell, the post is counted twice here and released twice in Unlink.
    ++GetEntityArea(post)->refCount;
    startJoined = 1;
  }
  if (SEntity* post = FindPostInCell(world, WorldCellTruncated(end))) {
    ++GetEntityArea(post)->refCount;
    endJoined = 1;
  }
}

void CEntityArea::Unlink() {
  if (entity == nullptr) return;
  if (kind == kEntityAreaPost) {
    const CellPos own = WorldCellDown(position.x, position.y);
    ForAreaAround(world, own, [&own](SEntity* other) {
      CEntityArea* piece = GetEntityArea(other);
      if (piece == nullptr || piece->kind == kEntityAreaPost) return;
      // A leaving post only clears the flag of the end that lies in its own cell; its count goes
      // away with it.
      const CellPos s = WorldCellDown(piece->start.x, piece->start.y);
      const CellPos e = WorldCellDown(piece->end.x, piece->end.y);
      if (s.x == own.x && s.y == own.y)
        piece->startJoined = 0;
      else if (e.x == own.x && e.y == own.y)
        piece->endJoined = 0;
    });
    return;
  }
  for (const Vec3* point : {&start, &end}) {
    const CellPos cell = WorldCellTruncated(*point);
    if (world == nullptr || !world->IsInside(cell.x, cell.y)) continue;
    // The posts of the cell first: a kill below may change the cell's chain.
    std::vector<SEntity*> posts;
    CCellQuery query;
    if (query.Begin(world, cell.x, cell.y))
      while (SEntity* other = query.Next()) {
        const CEntityArea* area = GetEntityArea(other);
        if (area != nullptr && area->kind == kEntityAreaPost) posts.push_back(other);
      }
    query.End();
    for (SEntity* post : posts) {
      CEntityArea* area = GetEntityArea(post);
      // The count is lowered before g_pCADie is tested, so it stays right even without that
      // controller. With two walls on a post, removing the first takes it from 2 to 1 and the post
      // stays; removing the second brings 0 and kills it.
      if (--area->refCount == 0 && g_pCADie != nullptr) g_pCADie->Kill(post, 0, 0, nullptr, 255);
    }
  }
}

void CEntityArea::SetKind(BYTE wall) {
  // The kind is set first because GetTypeId below chooses the entity's new type from it. A post
  // cannot be made this way: 0 gives a gate, anything else a wall.
  kind = wall != 0 ? kEntityAreaWall : kEntityAreaGate;
  if (entity == nullptr) return;
  const WORD index = GetEntityTypeIndexByUniqueId(GetTypeId());
  entity->wTypeIndex = index;
  entity->pType = GetEntityType(index);
}

void CEntityArea::UpdateGate() {
  if (kind != kEntityAreaGate || entity == nullptr || world == nullptr) return;
  const CellPos cell = WorldCellDown(position.x, position.y);
  const BYTE owner = entity->Owner;
  const CGridShape* shape = FindGridShape(0);
  const RangeVector* offsets = shape != nullptr ? shape->pRangeVector : nullptr;
  if (offsets != nullptr) {
    // Limits the size index to the table's last one, so a smaller table is searched in full and
    // not read past its end.
    const LONG count = offsets->aiCount[kGateSearchSizeIndex < offsets->iRange ? kGateSearchSizeIndex : offsets->iRange];
    for (LONG i = 0; i < count; ++i) {
      const LONG x = cell.x + offsets->pRangeCells[i].dx;
      const LONG y = cell.y + offsets->pRangeCells[i].dy;
      if (!world->IsInside(x, y)) continue;
      CCellQuery query;
      if (!query.Begin(world, x, y)) continue;
      while (SEntity* other = query.Next())
        if (other->Owner == owner && other->apData[ED_MOVE] != nullptr) {
          // The first movable entity of the gate's owner adds one step and ends the call, so many
          // units open the gate no faster than one. It takes about ten calls to open fully, and
          // the level stops at 1.
          openLevel = openLevel + kGateStep > 1.0f ? 1.0f : openLevel + kGateStep;
          return;
        }
    }
  }
  // Reached when no such entity is near, or when there is no offset table: the gate closes by one
  // step and stops at 0.
  openLevel = openLevel - kGateStep < 0.0f ? 0.0f : openLevel - kGateStep;
}
