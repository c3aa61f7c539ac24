// The debug pages' outside, as the tests stand it in: the debug component's
// selection and cursor, and a world view that records what each element
// draws (clears, markers, lines and labels).
#pragma once

#include <string>
#include <vector>

#include "world/attributes/MoveDebugPages.h"
#include "world/attributes/ShapePage.h"
#include "world/math/Vectors.h"
#include "world/math/WorldIds.h"

class ShapePageSourceDouble : public IShapePageSource {
 public:
  SEntity* GetSelectedEntity() override { return selected; }
  bool GetCursor(MapPos* out) override {
    if (hasCursor) *out = cursor;
    return hasCursor;
  }
  SEntity* selected = nullptr;
  bool hasCursor = false;
  MapPos cursor;
};

class ShapePageCanvasRecorder : public IMovePageCanvas {
 public:
  struct SCall {
    char what;  // 'C' clear, 'M' marker, 'L' line, 'T' label
    int element;
    Vec3 a, b;
    float size;
    DWORD colour;
    std::string text;
  };
  void Clear(int element) override { calls.push_back({'C', element, {}, {}, 0.0f, 0, {}}); }
  void Marker(int element, const Vec3& at, float size, DWORD colour, const SEntity*) override {
    calls.push_back({'M', element, at, {}, size, colour, {}});
  }
  void Line(int element, const Vec3& from, const Vec3& to, float width, DWORD colour) override {
    calls.push_back({'L', element, from, to, width, colour, {}});
  }
  void Label(int element, const Vec3& at, const char* text, float size, DWORD colour) override {
    calls.push_back({'T', element, at, {}, size, colour, text});
  }
  // The calls of the kind and element (and of the colour, when not 0).
  int Count(char what, int element, DWORD colour = 0) const {
    int n = 0;
    for (const SCall& c : calls) n += c.what == what && c.element == element && (colour == 0 || c.colour == colour);
    return n;
  }
  std::vector<SCall> calls;
};
