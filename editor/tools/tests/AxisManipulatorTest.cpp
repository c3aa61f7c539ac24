// The axis manipulator's geometry without a window: rays from pixels, the
// drag plane of each axis, a drag held to its axis and to the bounds, the
// handles' size on the screen and the press that cannot start a drag.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "editor/tools/AxisManipulator.h"

namespace {

// A camera at (0, 10, -distance) looking along +z, and a projection whose
// P11 and P22 are 1 (a quarter turn wide and high) over 640 by 480 pixels.
D3DXMATRIX CameraAlongZ(float distance) {
  D3DXMATRIX view;
  D3DXMatrixTranslation(&view, 0.0f, -10.0f, distance);
  return view;
}

D3DXMATRIX Projection() {
  D3DXMATRIX p;
  p.m[0][0] = 1.0f;
  p.m[1][1] = 1.0f;
  p.m[2][2] = 1000.0f / 999.0f;
  p.m[2][3] = 1.0f;
  p.m[3][2] = -1000.0f / 999.0f;
  return p;
}

// The client pixel of a world point through the manipulator's matrices.
POINT PixelOf(const D3DXMATRIX& view, const D3DXMATRIX& projection, const D3DXVECTOR3& point) {
  D3DXMATRIX both;
  D3DXMatrixMultiply(&both, &view, &projection);
  D3DXVECTOR4 clip;
  D3DXVec3Transform(&clip, &point, &both);
  return POINT{static_cast<LONG>(std::lround((clip.x / clip.w + 1.0f) * 320.0f)),
               static_cast<LONG>(std::lround((1.0f - clip.y / clip.w) * 240.0f))};
}

std::vector<D3DXVECTOR3> g_Steps;
void RecordStep(std::uint32_t word, const float* delta) {
  EXPECT_EQ(word, 0u);
  g_Steps.emplace_back(delta[0], delta[1], delta[2]);
}

class AxisManipulatorTest : public ::testing::Test {
 protected:
  void SetUp() override { g_Steps.clear(); }
  void Look(float distance) {
    view = CameraAlongZ(distance);
    manipulator.Draw(nullptr, view, projection, 640, 480);
  }
  CAxisManipulator manipulator{nullptr, RecordStep};
  D3DXMATRIX view;
  D3DXMATRIX projection = Projection();
};

TEST_F(AxisManipulatorTest, RaysLeaveTheCameraThroughTheirPixel) {
  manipulator.Place(D3DXVECTOR3(0.0f, 10.0f, 0.0f));
  Look(50.0f);
  const SManipulatorRay centre = manipulator.RayAt(POINT{320, 240});
  EXPECT_FLOAT_EQ(centre.origin.x, 0.0f);
  EXPECT_FLOAT_EQ(centre.origin.y, 10.0f);
  EXPECT_FLOAT_EQ(centre.origin.z, -50.0f);
  EXPECT_NEAR(centre.direction.x, 0.0f, 1e-6f);
  EXPECT_NEAR(centre.direction.y, 0.0f, 1e-6f);
  EXPECT_NEAR(centre.direction.z, 1.0f, 1e-6f);
  // Three quarters across and a quarter down: (0.5, -0.5, 1) in the view,
  // which meets the plane z = 0 at 25 right of and 25 below the camera.
  D3DXVECTOR3 hit;
  ASSERT_TRUE(CAxisManipulator::RayPlane(manipulator.RayAt(POINT{480, 360}), D3DXVECTOR3(0, 0, 0),
                                         D3DXVECTOR3(0, 0, 1), &hit));
  EXPECT_NEAR(hit.x, 25.0f, 1e-4f);
  EXPECT_NEAR(hit.y, -15.0f, 1e-4f);
  EXPECT_NEAR(hit.z, 0.0f, 1e-4f);
  // The plane behind the camera is not met.
  EXPECT_FALSE(CAxisManipulator::RayPlane(centre, D3DXVECTOR3(0, 0, -60), D3DXVECTOR3(0, 0, 1), &hit));
}

TEST_F(AxisManipulatorTest, EachAxisDragsInThePlaneThatFacesTheCameraBest) {
  struct Case {
    int axis;
    D3DXVECTOR3 forward;
    D3DXVECTOR3 normal;
  };
  const Case cases[] = {
      {kManipulatorX, {0.0f, -0.3f, 0.9f}, {0, 0, 1}}, {kManipulatorX, {0.0f, -0.9f, 0.3f}, {0, 1, 0}},
      {kManipulatorX, {0.5f, -0.5f, 0.5f}, {0, 1, 0}}, {kManipulatorY, {0.3f, -0.1f, 0.9f}, {0, 0, 1}},
      {kManipulatorY, {0.9f, -0.1f, 0.3f}, {1, 0, 0}}, {kManipulatorZ, {0.3f, -0.9f, 0.1f}, {0, 1, 0}},
      {kManipulatorZ, {0.9f, -0.3f, 0.1f}, {1, 0, 0}}, {kManipulatorZ, {0.0f, 0.0f, 1.0f}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    const D3DXVECTOR3 normal = CAxisManipulator::DragPlaneNormal(c.axis, c.forward);
    EXPECT_EQ(normal, c.normal) << "axis " << c.axis << " forward " << c.forward.x << "," << c.forward.y << ","
                                << c.forward.z;
  }
}

TEST_F(AxisManipulatorTest, ADragMovesOnlyAlongThePressedAxis) {
  manipulator.Place(D3DXVECTOR3(0.0f, 10.0f, 0.0f));
  Look(50.0f);
  // The X handle: arm 50 x 0.03 = 1.5, radius 0.2, at pixel 329.6.
  EXPECT_FLOAT_EQ(manipulator.Handle(kManipulatorX).centre.x, 1.5f);
  EXPECT_FLOAT_EQ(manipulator.Handle(kManipulatorX).radius, 0.2f);
  EXPECT_FALSE(manipulator.Drag(POINT{330, 240}));
  EXPECT_EQ(manipulator.ActiveAxis(), kManipulatorX);
  ASSERT_TRUE(manipulator.Press(POINT{330, 240}));
  // The press met z = 0 at x 1.5625; the pointer goes right and down to
  // (12.5, -2.5): only x follows, by 12.5 - 1.5625.
  EXPECT_TRUE(manipulator.Drag(POINT{400, 300}));
  EXPECT_NEAR(manipulator.Origin().x, 10.9375f, 1e-4f);
  EXPECT_FLOAT_EQ(manipulator.Origin().y, 10.0f);
  EXPECT_FLOAT_EQ(manipulator.Origin().z, 0.0f);
  ASSERT_EQ(g_Steps.size(), 1u);
  EXPECT_NEAR(g_Steps[0].x, 10.9375f, 1e-4f);
  EXPECT_EQ(g_Steps[0].y, 0.0f);
  EXPECT_EQ(g_Steps[0].z, 0.0f);
  // The next step hands over the difference only: the pointer at x 2.5
  // puts the origin at 0.9375, 10 back.
  EXPECT_TRUE(manipulator.Drag(POINT{336, 100}));
  ASSERT_EQ(g_Steps.size(), 2u);
  EXPECT_NEAR(g_Steps[1].x, -10.0f, 1e-4f);
  EXPECT_NEAR(manipulator.Origin().x, 0.9375f, 1e-4f);
  EXPECT_FLOAT_EQ(manipulator.Origin().y, 10.0f);
  EXPECT_TRUE(manipulator.EndDrag());
  EXPECT_FALSE(manipulator.EndDrag());
  // Not dragging any more: a move only hovers.
  const std::size_t steps = g_Steps.size();
  EXPECT_FALSE(manipulator.Drag(POINT{600, 240}));
  EXPECT_EQ(g_Steps.size(), steps);
}

TEST_F(AxisManipulatorTest, TheLightBoundsStopADragAtTheMapEdgesAndHeights) {
  // A 64 by 48 map: x 0 .. 63.99, y -20 .. 40, z -47.99 .. 0.
  const D3DXVECTOR3 low(0.0f, -20.0f, -47.99f), high(63.99f, 40.0f, 0.0f);
  struct Case {
    int axis;
    POINT to;
    float expected;
  };
  // From 200 away the pointer reaches 200 to either side of the camera.
  const Case straight[] = {{kManipulatorX, {639, 240}, 63.99f},
                           {kManipulatorX, {0, 240}, 0.0f},
                           {kManipulatorY, {320, 0}, 40.0f},
                           {kManipulatorY, {320, 479}, -20.0f}};
  for (const Case& c : straight) {
    CAxisManipulator widget(nullptr, RecordStep);
    widget.SetBounds(low, high);
    widget.Place(D3DXVECTOR3(0.0f, 10.0f, 0.0f));
    widget.Draw(nullptr, CameraAlongZ(200.0f), projection, 640, 480);
    const POINT press = PixelOf(CameraAlongZ(200.0f), projection, widget.Handle(c.axis).centre);
    ASSERT_TRUE(widget.Press(press)) << c.axis;
    widget.Drag(c.to);
    const float value = c.axis == kManipulatorX ? widget.Origin().x : widget.Origin().y;
    EXPECT_FLOAT_EQ(value, c.expected) << c.axis << " to " << c.to.x << "," << c.to.y;
  }
  // Z from a camera looking down at 30 degrees (a horizontal drag plane).
  D3DXMATRIX turn, move, world, looking;
  D3DXMatrixRotationX(&turn, 0.52359878f);
  D3DXMatrixTranslation(&move, 32.0f, 35.0f, -84.6f);
  D3DXMatrixMultiply(&world, &turn, &move);
  ASSERT_NE(D3DXMatrixInverse(&looking, nullptr, &world), nullptr);
  for (float beyond : {30.0f, -90.0f}) {
    CAxisManipulator widget(nullptr, RecordStep);
    widget.SetBounds(low, high);
    widget.Place(D3DXVECTOR3(32.0f, 0.0f, -24.0f));
    widget.Draw(nullptr, looking, projection, 640, 480);
    ASSERT_TRUE(widget.Press(PixelOf(looking, projection, widget.Handle(kManipulatorZ).centre)));
    widget.Drag(PixelOf(looking, projection, D3DXVECTOR3(32.0f, 0.0f, beyond)));
    EXPECT_FLOAT_EQ(widget.Origin().z, beyond > 0.0f ? 0.0f : -47.99f);
    EXPECT_FLOAT_EQ(widget.Origin().x, 32.0f);
    EXPECT_FLOAT_EQ(widget.Origin().y, 0.0f);
  }
}

TEST_F(AxisManipulatorTest, TheHandlesKeepTheirScreenSizeWhenTheCameraZooms) {
  manipulator.Place(D3DXVECTOR3(0.0f, 10.0f, 0.0f));
  float arms[2], radii[2];
  const float distances[2] = {30.0f, 240.0f};
  for (int i = 0; i < 2; ++i) {
    Look(distances[i]);
    const CAxisManipulator::SHandle& handle = manipulator.Handle(kManipulatorX);
    const POINT origin = PixelOf(view, projection, D3DXVECTOR3(0.0f, 10.0f, 0.0f));
    const POINT centre = PixelOf(view, projection, handle.centre);
    const POINT top = PixelOf(view, projection, handle.centre + D3DXVECTOR3(0.0f, handle.radius, 0.0f));
    arms[i] = static_cast<float>(centre.x - origin.x);
    radii[i] = static_cast<float>(centre.y - top.y);
  }
  EXPECT_GT(arms[0], 5.0f);
  EXPECT_NEAR(arms[0], arms[1], 1.0f);
  EXPECT_NEAR(radii[0], radii[1], 1.0f);
}

TEST_F(AxisManipulatorTest, APressWhoseRayLiesInTheDragPlaneStartsNoDrag) {
  manipulator.Place(D3DXVECTOR3(0.0f, 10.0f, 0.0f));
  Look(50.0f);
  // The centre ray runs through the Z handle inside the plane x = 0 that a
  // camera looking straight along z drags Z in.
  EXPECT_FALSE(manipulator.Press(POINT{320, 240}));
  EXPECT_EQ(manipulator.ActiveAxis(), kManipulatorZ);
  EXPECT_FALSE(manipulator.IsDragging());
  EXPECT_FALSE(manipulator.Drag(POINT{320, 100}));
  EXPECT_TRUE(g_Steps.empty());
  // Hidden, nothing is hit.
  manipulator.Hide();
  EXPECT_FALSE(manipulator.Press(POINT{330, 240}));
  EXPECT_FALSE(manipulator.IsDragging());
}

TEST_F(AxisManipulatorTest, ARayMeetsASphereAtItsNearestPointInFront) {
  SManipulatorRay ray{D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1)};
  float t = 0.0f;
  ASSERT_TRUE(CAxisManipulator::RaySphere(ray, D3DXVECTOR3(0, 0, 10), 2.0f, &t));
  EXPECT_FLOAT_EQ(t, 8.0f);
  // From inside: the far side.
  ASSERT_TRUE(CAxisManipulator::RaySphere(ray, D3DXVECTOR3(0, 0, 1), 2.0f, &t));
  EXPECT_FLOAT_EQ(t, 3.0f);
  EXPECT_FALSE(CAxisManipulator::RaySphere(ray, D3DXVECTOR3(0, 0, -10), 2.0f, &t));
  EXPECT_FALSE(CAxisManipulator::RaySphere(ray, D3DXVECTOR3(3, 0, 10), 2.0f, &t));
}

}  // namespace
