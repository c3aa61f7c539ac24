// The screen-space test of the entity selections: a rectangle of client
// pixels of a view and the camera's view and projection matrices; an entity
// is inside when the screen box of its footprint (from the ground to its
// height) meets the rectangle and it stands in front of the camera.
#pragma once

#include "platform/d3d9/D3DXMath.h"
#include "platform/win32/Win32Types.h"

struct SEntity;
struct SEntityType;
struct Vec3;

class ScreenSelectionTest {
 public:
  // The rectangle is ordered, and a side shorter than 2 pixels is made 1
  // pixel long (a click is a one-point rectangle).
  void Setup(LONG width, LONG height, const D3DMATRIX& view, const D3DMATRIX& projection, RECT rectangle);
  bool Contains(const SEntity* entity, const SEntityType* type) const;
  // Whether the sphere's screen circle meets the rectangle.
  bool ContainsSphere(const Vec3& centre, float radius) const;
  // The client point of a map position (x, y on the ground, z the height);
  // false behind the camera.
  bool Project(float x, float y, float z, float* sx, float* sy) const;
  const RECT& Rectangle() const { return rect_; }

 private:
  D3DXMATRIX viewProjection_;
  float halfWidth_ = 0.0f, halfHeight_ = 0.0f;
  RECT rect_{0, 0, 0, 0};
};

class CEditorView;

// The test set up for a view: its client size and its camera's matrices;
// false without a view window.
bool SetupViewScreenTest(CEditorView* view, RECT rect, ScreenSelectionTest* test);

inline constexpr D3DCOLOR kRubberBandColour = 0xFF00FF00u;

// The rubber band's frame in the view: its four sides through the band's
// corner pixels, once it is more than 2 pixels wide or high.
void DrawViewRubberBand(CEditorView* view, LONG x0, LONG y0, LONG x1, LONG y1);
