// The debug pages' outside, as the tests stand it in: the debug component's
// selection and cursor, and a world view that records what each element
// draws (clears, markers, lines, labels, circles and flags).
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "files/DebugGfxElement.h"

#include "world/attributes/movement/MoveDebugPages.h"
#include "world/attributes/control/ShapePage.h"
#include "world/math/Vectors.h"
#include "world/math/WorldIds.h"

class ShapePageSourceDouble : public IShapePageSource {
 public:
  SEntity* GetSelectedEntity() override { return selected; }
  bool GetCursor(MapPos* out) override {
    if (hasCursor) *out = cursor;
    return hasCursor;
  }
  bool GetEntityAreaList(std::vector<const CEntityArea*>* out) override {
    if (areaListOn) *out = areaList;
    return areaListOn;
  }
  SEntity* selected = nullptr;
  bool hasCursor = false;
  MapPos cursor;
  bool areaListOn = false;
  std::vector<const CEntityArea*> areaList;
};

class ShapePageCanvasRecorder : public IDebugPageCanvas {
 public:
  struct SCall {
    char what;  // 'C' clear, 'M' marker, 'L' line, 'T' label, 'O' circle, 'F' flag, 'A' arrow
    int element;
    Vec3 a, b;   // the point (a line's or arrow's start), a line's or arrow's end
    float size;  // marker size, line width, label size, circle or flag radius
    DWORD colour;
    std::string text;
    const SEntity* entity = nullptr;  // the entity a marker carries
  };
  void Clear(int element) override { calls.push_back({'C', element, {}, {}, 0.0f, 0, {}}); }
  void Marker(int element, const Vec3& at, float size, DWORD colour, const SEntity* entity) override {
    calls.push_back({'M', element, at, {}, size, colour, {}, entity});
  }
  void Line(int element, const Vec3& from, const Vec3& to, float width, DWORD colour) override {
    calls.push_back({'L', element, from, to, width, colour, {}});
  }
  void Label(int element, const Vec3& at, const char* text, float size, DWORD colour) override {
    calls.push_back({'T', element, at, {}, size, colour, text});
  }
  void Circle(int element, const Vec3& centre, float radius, DWORD colour) override {
    calls.push_back({'O', element, centre, {}, radius, colour, {}});
  }
  void Flag(int element, const Vec3& at, float radius, DWORD colour) override {
    calls.push_back({'F', element, at, {}, radius, colour, {}});
  }
  void Arrow(int element, const Vec3& from, const Vec3& to, float width, DWORD colour) override {
    calls.push_back({'A', element, from, to, width, colour, {}});
  }
  // The calls of the kind and element (and of the colour, when not 0).
  int Count(char what, int element, DWORD colour = 0) const {
    int n = 0;
    for (const SCall& c : calls) n += c.what == what && c.element == element && (colour == 0 || c.colour == colour);
    return n;
  }
  // Every call of the element, in order.
  std::vector<SCall> Of(int element) const {
    std::vector<SCall> found;
    for (const SCall& c : calls)
      if (c.element == element) found.push_back(c);
    return found;
  }
  // The calls of the kind and element, in order.
  std::vector<SCall> Of(char what, int element) const {
    std::vector<SCall> found;
    for (const SCall& c : calls)
      if (c.what == what && c.element == element) found.push_back(c);
    return found;
  }
  std::vector<SCall> calls;
};

// The recorder's calls on the element since its last clear against the
// shapes a graphics element holds: empty when the element holds the same
// shapes in the same order (kind by call, position halved, height, colour),
// else the first difference.
inline std::string CompareDrawnShapes(const ShapePageCanvasRecorder& recorder, int element,
                                      const CDebugGfxElement& gfx) {
  std::vector<ShapePageCanvasRecorder::SCall> drawn;
  for (const auto& c : recorder.Of(element)) {
    if (c.what == 'C')
      drawn.clear();
    else
      drawn.push_back(c);
  }
  const std::vector<CDebugDrawable>& held = gfx.GetDrawables();
  if (held.size() != drawn.size())
    return "element " + std::to_string(element) + ": " + std::to_string(held.size()) + " shapes, " +
           std::to_string(drawn.size()) + " drawn";
  for (std::size_t i = 0; i < held.size(); ++i) {
    static constexpr char kCalls[] = "MFAOTL";
    static constexpr BYTE kKinds[] = {0, 1, 3, 4, 6, 7};
    const ShapePageCanvasRecorder::SCall& c = drawn[i];
    const CDebugDrawable& d = held[i];
    const char* at = std::strchr(kCalls, c.what);
    const bool same = at != nullptr && d.kind == kKinds[at - kCalls] && d.x == c.a.x / 2.0f && d.y == c.a.y / 2.0f &&
                      d.height == c.a.z && d.colour == c.colour && (c.what != 'T' || d.text == c.text);
    if (!same) return "element " + std::to_string(element) + ": shape " + std::to_string(i) + " differs";
  }
  return {};
}
