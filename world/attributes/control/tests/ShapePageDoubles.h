// The debug pages' outside, as the tests stand it in: the debug component's
// selection and cursor, and a world view that records what each element
// draws (clears, markers, lines, labels, circles and flags).
#pragma once

#include <string>
#include <vector>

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
