// The lines the lights are drawn with: the centre cross and the rings as the
// radius display asks, projected through a camera worked by hand, moved by
// the viewport's corner, with lines behind the camera left out; and the
// rings' colour under each colour display.
#include <gtest/gtest.h>

#include <vector>

#include "editor/tools/LightDrawing.h"
#include "editor/tools/ScreenSelection.h"

namespace {

// View space is world space; the projection keeps x and y and takes w from
// the depth: a point (x, y, z) lands at ((x / z + 1) * 100, (1 - y / z) * 50)
// in a 200 x 100 view.
ScreenSelectionTest HandCamera() {
  D3DMATRIX view{};
  view._11 = view._22 = view._33 = view._44 = 1.0f;
  D3DMATRIX projection{};
  projection._11 = projection._22 = projection._33 = 1.0f;
  projection._34 = 1.0f;
  ScreenSelectionTest test;
  test.Setup(200, 100, view, projection, RECT{0, 0, 1, 1});
  return test;
}

MapLight LightAt(float x, float y, float z) {
  MapLight light;
  light.afPos[0] = x;
  light.afPos[1] = y;
  light.afPos[2] = z;
  light.fMinRadius = 1.0f;
  light.fMaxRadius = 2.0f;
  light.dwDiffuse = 0x00102030u;
  light.dwSpecular = 0x00405060u;
  return light;
}

TEST(LightDrawing, TheCrossAndTheRingsLandWhereTheCameraSeesThem) {
  const ScreenSelectionTest test = HandCamera();
  std::vector<SViewScreenVertex> lines;
  AppendLightLines(test, LightAt(0.0f, 0.0f, 10.0f), 0xFF111111u, 0xFF222222u, ELightRadiusDisplay::kAll, 5, 7,
                   &lines);
  ASSERT_EQ(lines.size(), 6u + 2u * 2u * kLightRingSegments);
  // The x arm: x -0.25 and +0.25 at depth 10, moved by (5, 7).
  EXPECT_NEAR(lines[0].x, 97.5f + 5.0f, 1e-3f);
  EXPECT_NEAR(lines[1].x, 102.5f + 5.0f, 1e-3f);
  EXPECT_NEAR(lines[0].y, 50.0f + 7.0f, 1e-3f);
  // The y arm: up is towards the top of the view.
  EXPECT_NEAR(lines[2].y, 51.25f + 7.0f, 1e-3f);
  EXPECT_NEAR(lines[3].y, 48.75f + 7.0f, 1e-3f);
  // The z arm shrinks towards the centre with depth: 0.25 at 9.75 and 10.25.
  EXPECT_NEAR(lines[4].x, 105.0f, 1e-3f);
  EXPECT_NEAR(lines[5].x, 105.0f, 1e-3f);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(lines[i].diffuse, 0xFF111111u);
  // The inner ring starts at (1, 0, 10), the outer one at (2, 0, 10).
  EXPECT_NEAR(lines[6].x, 110.0f + 5.0f, 1e-3f);
  EXPECT_NEAR(lines[6].y, 50.0f + 7.0f, 1e-3f);
  EXPECT_NEAR(lines[6 + 2 * kLightRingSegments].x, 120.0f + 5.0f, 1e-3f);
  // Each ring closes where it began.
  EXPECT_NEAR(lines[5 + 2 * kLightRingSegments].x, lines[6].x, 1e-3f);
  EXPECT_NEAR(lines[5 + 2 * kLightRingSegments].y, lines[6].y, 1e-3f);
  EXPECT_EQ(lines.back().diffuse, 0xFF222222u);
  for (const SViewScreenVertex& v : lines) {
    EXPECT_EQ(v.rhw, 1.0f);
    EXPECT_EQ(v.specular, 0xFF000000u);
  }
}

TEST(LightDrawing, TheRadiusDisplayChoosesTheRingsAndLinesBehindTheCameraAreLeftOut) {
  const ScreenSelectionTest test = HandCamera();
  struct SCase {
    MapLight light;
    ELightRadiusDisplay display;
    std::size_t vertices;
  };
  const SCase cases[] = {
      {LightAt(0, 0, 10), ELightRadiusDisplay::kCentreOnly, 6u},
      {LightAt(0, 0, 10), ELightRadiusDisplay::kMinimumOnly, 6u + 2u * kLightRingSegments},
      {LightAt(0, 0, 10), ELightRadiusDisplay::kAll, 6u + 4u * kLightRingSegments},
      // Behind the camera: nothing.
      {LightAt(0, 0, -5), ELightRadiusDisplay::kAll, 0u},
      // Just in front: the z arm's near end is behind, the other two arms
      // stay.
      {LightAt(0, 0, 0.1f), ELightRadiusDisplay::kCentreOnly, 4u},
  };
  for (const SCase& c : cases) {
    std::vector<SViewScreenVertex> lines;
    AppendLightLines(test, c.light, 0xFFFFFFFFu, 0xFFFFFFFFu, c.display, 0, 0, &lines);
    EXPECT_EQ(lines.size(), c.vertices) << c.light.afPos[2] << " " << static_cast<int>(c.display);
  }
}

TEST(LightDrawing, TheRingsTakeTheChosenColour) {
  const MapLight light = LightAt(0, 0, 10);
  EXPECT_EQ(LightRingColour(light, 0xFFABCDEFu, ELightColourDisplay::kNone), 0xFFABCDEFu);
  EXPECT_EQ(LightRingColour(light, 0xFFABCDEFu, ELightColourDisplay::kDiffuse), 0xFF102030u);
  EXPECT_EQ(LightRingColour(light, 0xFFABCDEFu, ELightColourDisplay::kSpecular), 0xFF405060u);
}

}  // namespace
