// The shape operations of the computer player's debug graphics.
#include "ai/debug/AIDebugGfx.h"

#include "core/system/FloatRounding.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "world/math/WorldIds.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// Turns map cells, radii and directions into points and value drawables of one graphics element.
// DrawCircle places the rim itself and hands the inner cross to DrawDotLine; both send their
// points through AddPoint, while DrawTypeMarker calls the element directly. Nothing here clears
// the element, so shapes pile up until the holder of the group clears it.
constexpr float kAIDebugPi = 3.14159265f;
// The value drawable's scale: the type's model at its own size.
constexpr float kAITypeMarkerScale = 1.0f;
// Its colour word: -1, the model's own colours.
constexpr DWORD kAITypeMarkerColour = 0xFFFFFFFFu;

}  // namespace

CAIDebugGfx::CAIDebugGfx() : m_Element("AIDebugGfx", nullptr, true, 0) {}

CAIDebugGfx::CAIDebugGfx(const CXxxObjectHandle& owner, const char* name)
    : m_hOwner(owner), m_Name(name != nullptr ? name : ""), m_Element("AIDebugGfx", nullptr, true, 0) {}

void CAIDebugGfx::AddPoint(const SWorld* world, const Vec3& at, float size, DWORD colour) {
  m_Element.AddFlagShape(world, at.x, at.y, at.z, size, colour, 0);
}

void CAIDebugGfx::DrawCircle(const MapPos& pos, float radius, DWORD colour, bool markerOnly) {
  if (!pos.IsOnGrid()) return;
  const SWorld* world = pos.GetWorld();
  const Vec3 centre = pos.GetCell().ToFloat();
  // A radius that is not a number draws a marker too.
  if (markerOnly || !(radius >= kCircleRadius)) {
    const float size = 2.0f * (radius > 0.5f ? radius : 0.5f);
    AddPoint(world, {centre.x + 1.0f, centre.y + 1.0f, centre.z}, size, colour);
    return;
  }
  // Radius 4 gives 25.13 + 0.4995 = 25.63, rounded to n = 26, so the loop adds 27 points about
  // 13.8 degrees apart. The radius is at least 4 here, so n cannot be zero in the division below.
  const LONG n = XxxCheckedFloatToInt(2.0f * kAIDebugPi * radius + 0.4995f);
  const float length = 2.0f * radius;
  // t = -180 + i × 360 / n: the last point lies at 180 exactly, on the
  // first.
  for (LONG i = 0; i <= n; ++i) {
    const float t = -180.0f + 360.0f * static_cast<float>(i) / static_cast<float>(n);
    const Vec3 d = Vec3::FromAngle(t);
    AddPoint(world, {centre.x + d.x * length, centre.y + d.y * length, centre.z + d.z * length}, 1.0f, colour);
  }
  // The rim lies at 2r units and the dots are 2 units apart, so r - 1 dots stop one cell short of
  // it: radius 4 puts dots at 2, 4 and 6 inside a rim at 8.
  DrawDotLine({centre, Vec3::FromAngle(-45.0f)}, world, radius - 1.0f, colour, kCrossEndColour);
  DrawDotLine({centre, Vec3::FromAngle(45.0f)}, world, radius - 1.0f, colour, kCrossEndColour);
}

void CAIDebugGfx::DrawDotLine(const SAIDebugLine& line, const SWorld* world, float count, DWORD colour,
                              DWORD endColour) {
  // Only x and y are normalised; z comes straight from the direction. Direction (3, 0, 0.5) gives
  // the step (0, 2, 1).
  Vec2 across{-line.direction.y, line.direction.x};
  Vec2Normalize(&across);
  const Vec3 step{2.0f * across.x, 2.0f * across.y, 2.0f * line.direction.z};
  const Vec3& s = line.start;
  AddPoint(world, s, 1.0f, colour);
  const LONG dots = count >= 1.0f ? XxxCheckedFloatToInt(count, EXxxFloatConversion::kTruncate) : 0;
  for (LONG i = 1; i <= dots; ++i) {
    const float k = static_cast<float>(i);
    AddPoint(world, {s.x + k * step.x, s.y + k * step.y, s.z + k * step.z}, 0.5f, i == dots ? endColour : colour);
    AddPoint(world, {s.x - k * step.x, s.y - k * step.y, s.z - k * step.z}, 0.5f, colour);
  }
}

void CAIDebugGfx::DrawTypeMarker(const MapPos& pos, const SEntityType& type) {
  Vec3 at = pos.GetCell().ToFloat();
  if (type.OnWorldShell != nullptr) {
    at.x += type.OnWorldShell->fpCenterOffsetX;
    at.y += type.OnWorldShell->fpCenterOffsetZ;
  }
  // The height is read after the centre offset is added, so it belongs to the shifted point and
  // not to the cell's corner.
  at.z = GetMapHeightAt(pos.GetMap(), at);
  m_Element.AddValueShape(pos.GetWorld(), at.x, at.y, at.z, type.etiIndex.index, kAITypeMarkerScale,
                          kAITypeMarkerColour);
}
