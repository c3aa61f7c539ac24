// The computer player's debug graphics: the drawing element into which the
// AI's debug drawings (the DebugDraw operations of its tactics, armies and
// parts) put their shapes, and the shapes they share: a circle with an
// inner cross, a dotted line and an entity-type marker. Positions are map
// cells turned into floats; radii and lengths in cells are doubled into
// drawing units (two per cell). The points are computed in single
// precision in a fixed order, so a debug picture is the same on every
// machine; nothing of the simulation reads them.
#pragma once

#include <string>

#include "core/objects/XxxObjectIdTable.h"
#include "files/DebugGfxElement.h"
#include "platform/win32/Win32Types.h"
#include "world/math/Vectors.h"

struct MapPos;
struct SEntityType;
struct SWorld;

// A line of dots: its start point and the direction the dots run across.
struct SAIDebugLine {
  Vec3 start;
  Vec3 direction;
};

class CAIDebugGfx {
 public:
  // The colour of the last dot on the positive side of a circle's cross.
  static constexpr DWORD kCrossEndColour = 0xFF00FF00u;
  // From this radius on a circle is drawn as a circle, below as a marker.
  static constexpr float kCircleRadius = 4.0f;

  CAIDebugGfx();
  CAIDebugGfx(const CAIDebugGfx&) = delete;
  CAIDebugGfx& operator=(const CAIDebugGfx&) = delete;

  // A group of the debug view: the AI object it belongs to (none: an
  // ownerless group, kept as long as the view) and its name (empty: the
  // view's default group).
  CAIDebugGfx(const CXxxObjectHandle& owner, const char* name);

  CDebugGfxElement& GetElement() { return m_Element; }
  const CDebugGfxElement& GetElement() const { return m_Element; }

  // Nothing for a position off its map grid. A marker (markerOnly, or a
  // radius below 4): one point at the cell plus (1, 1) of size
  // 2 × max(radius, 0.5). Otherwise n + 1 points of size 1 on the circle
  // of 2r drawing units, n = round(2 pi r + 0.4995), at -180 + i × 360 / n
  // degrees for i = 0 to n (the closing point lies on the first), then the two
  // dotted lines of the inner cross (count r - 1, directions -45 and 45,
  // the last positive dot green).
  void DrawCircle(const MapPos& pos, float radius, DWORD colour, bool markerOnly);
  // A point of size 1 at the start, then for i = 1 up to the integer part
  // of count a dot of size 0.5 at start + i × step (the last one in the end
  // colour) and one at start - i × step, where step is the direction's
  // perpendicular in the map plane normalised in x and y and doubled.
  void DrawDotLine(const SAIDebugLine& line, const SWorld* world, float count, DWORD colour, DWORD endColour);
  // One model drawable of the type at the cell moved by the type's centre
  // offset and raised to the ground height there, carrying the type's
  // table index.
  void DrawTypeMarker(const MapPos& pos, const SEntityType& type);

 public:
  // The owner is set and no longer names its object.
  bool IsStale() const { return m_hOwner.HasEntry() && !m_hOwner.IsValid(); }

  CXxxObjectHandle m_hOwner;
  std::string m_Name;
  BYTE m_bKeep = 0;

 private:
  void AddPoint(const SWorld* world, const Vec3& at, float size, DWORD colour);

  CDebugGfxElement m_Element;
};
