/*
 * Turns shape descriptions into stored drawables and appends them to the element's list. Plain
 * shapes go through AddKind, while shapes with extra fields take a drawable from Make and fill in
 * the rest; both ways end in AddDrawable, which handles the growth of the list and the text limit.
 * Arrows and squares are broken into segments of kind 7. Visibility is tested when a shape is
 * added, so one offered while the element is hidden is lost, not kept for later.
 */
#include "files/DebugGfxElement.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

CDebugGfxElement* g_pTestGfx = nullptr;

// Halving turns half cells into cells: an x of 7 is stored as 3.5, while z passes unscaled. A size
// of 1 becomes 0.25, or 0.5 for kind 3. Fields special to one kind keep their defaults until the
// caller sets them.
CDebugDrawable CDebugDrawable::Make(int kind, const void* owner, float x, float y, float z, float size,
                                    DWORD colour) {
  CDebugDrawable d;
  d.kind = static_cast<BYTE>(kind);
  d.owner = owner;
  d.x = x / 2.0f;
  d.y = y / 2.0f;
  d.height = z;
  d.size = (kind == 3 ? size * 2.0f : size) * 0.25f;
  d.colour = colour;
  return d;
}

CDebugGfxElement::CDebugGfxElement(const char* elementName, CDebugNode* ownerNode, bool isEnabled, LONG option)
    : CDebugElement(kKindGfx, elementName, ownerNode, isEnabled), m_lOption(option) {}

void CDebugGfxElement::AddDrawable(const CDebugDrawable& drawable) {
  if (!IsVisible()) return;
  // A full list grows by 32 entries at a time. Clear keeps the storage, so refilling the list to
  // the same length needs no new array.
  if (m_Drawables.size() == m_Drawables.capacity()) m_Drawables.reserve(m_Drawables.size() + kGrowStep);
  m_Drawables.push_back(drawable);
  // The cut is made on the stored copy; the caller's drawable keeps its full text.
  std::string& text = m_Drawables.back().text;
  if (text.size() > CDebugDrawable::kMaxText) text.resize(CDebugDrawable::kMaxText);
}

void CDebugGfxElement::AddKind(int kind, const void* owner, float x, float y, float z, float size, DWORD colour) {
  if (!IsVisible()) return;
  AddDrawable(CDebugDrawable::Make(kind, owner, x, y, z, size, colour));
}

void CDebugGfxElement::AddShape(const void* owner, float x, float y, float z, float size, DWORD colour) {
  AddKind(0, owner, x, y, z, size, colour);
}

void CDebugGfxElement::AddShape1(const void* owner, float x, float y, float z, float size, DWORD colour) {
  AddKind(1, owner, x, y, z, size, colour);
}

void CDebugGfxElement::AddShape2(const void* owner, float x, float y, float z, float size, DWORD colour) {
  AddKind(2, owner, x, y, z, size, colour);
}

void CDebugGfxElement::AddFlagShape(const void* owner, float x, float y, float z, float size, DWORD colour,
                                    BYTE flag) {
  if (!IsVisible()) return;
  CDebugDrawable d = CDebugDrawable::Make(4, owner, x, y, z, size, colour);
  d.flag = flag;
  AddDrawable(d);
}

void CDebugGfxElement::AddValueShape(const void* owner, float x, float y, float z, LONG value, float size,
                                     DWORD colour) {
  if (!IsVisible()) return;
  CDebugDrawable d = CDebugDrawable::Make(5, owner, x, y, z, size, colour);
  d.value = value;
  AddDrawable(d);
}

void CDebugGfxElement::AddText(const void* owner, float x, float y, float z, DWORD colour, const char* format, ...) {
  if (!IsVisible()) return;
  CDebugDrawable d = CDebugDrawable::Make(6, owner, x, y, z, 1.0f, colour);
  // Replaces the 0.25 that Make derives from the size 1.0.
  d.size = 1.0f;
  // The extra byte holds the terminating zero, so vsnprintf cuts longer output at 254 characters.
  // A null format still adds a drawable, with no text.
  if (format != nullptr) {
    char text[CDebugDrawable::kMaxText + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    d.text = text;
  }
  AddDrawable(d);
}

void CDebugGfxElement::AddSegment(const float from[3], const float to[3], float size, DWORD colour) {
  if (!IsVisible()) return;
  CDebugDrawable d = CDebugDrawable::Make(7, nullptr, from[0], from[1], from[2], size, colour);
  // Make scales just the start point, so the end point needs the same halving here to stay in the
  // same units.
  d.x2 = to[0] / 2.0f;
  d.y2 = to[1] / 2.0f;
  d.height2 = to[2];
  AddDrawable(d);
}

void CDebugGfxElement::AddLine(const float from[2], const float to[2], float size, DWORD colour) {
  const float a[3] = {from[0], from[1], 0.0f};
  const float b[3] = {to[0], to[1], 0.0f};
  AddSegment(a, b, size, colour);
}

namespace {

// v with its (x, y) part rescaled to the length; a zero (x, y) part stays.
void RescaleFlat(const float v[3], float length, float out[3]) {
  const float flat = std::sqrt(v[0] * v[0] + v[1] * v[1]);
  // The test avoids dividing by zero when v has no flat part. For v = (3, 4, 7) and length 10,
  // flat is 5, factor is 2 and out is (6, 8, 7).
  const float factor = flat > 0.0f ? length / flat : 0.0f;
  out[0] = v[0] * factor;
  out[1] = v[1] * factor;
  out[2] = v[2];
}

float Length3(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

}  // namespace

void CDebugGfxElement::AddArrow(const void*, const float start[3], const float vector[3], float size,
                                DWORD colour) {
  if (!IsVisible()) return;
  const float tip[3] = {start[0] + vector[0], start[1] + vector[1], start[2] + vector[2]};
  AddSegment(start, tip, size, colour);
  // For start (0, 0, 0) and vector (10, 0, 0), h is (6, 0, 0), so the barbs begin 6 along the
  // shaft, and k is (1.2, 0, 0). That gives left (6, -1.2, 0) and right (6, 1.2, 0), both joined
  // to the tip.
  float h[3], k[3];
  RescaleFlat(vector, 0.6f * Length3(vector), h);
  const float p[3] = {start[0] + h[0], start[1] + h[1], start[2] + h[2]};
  RescaleFlat(h, 0.2f * Length3(h), k);
  const float left[3] = {p[0] + k[1], p[1] - k[0], p[2] + k[2]};
  const float right[3] = {p[0] - k[1], p[1] + k[0], p[2] - k[2]};
  AddSegment(left, tip, size, colour);
  AddSegment(right, tip, size, colour);
}

void CDebugGfxElement::AddSquare(const void*, const float centre[3], float s, DWORD colour) {
  if (!IsVisible()) return;
  const float x0 = centre[0] - s, y0 = centre[1] - s, x1 = centre[0] + s, y1 = centre[1] + s;
  const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  // The modulo closes the outline by joining corner 3 to corner 0. Size 1.0 is stored as 0.25
  // after Make's scaling.
  for (int i = 0; i < 4; ++i) AddLine(corners[i], corners[(i + 1) % 4], 1.0f, colour);
}

bool CDebugGfxElement::Toggle() {
  const bool on = ToggleEnabled();
  // Without this, shapes gathered before the switch-off would still be in the list when the
  // element is enabled again.
  if (!on) Clear();
  return on;
}
