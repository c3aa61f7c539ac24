/*
 * Checks static lighting from the sum of one light at one point up to the start of a whole
 * scenario. A light's stored values give derived ones, AccumulateLight adds the light to floating
 * point sums and PackLightColor turns a sum into a packed colour. StaticLightControl does this per
 * vertex, drawing on two sources: the light list stored with the map and the lights added to the
 * control itself. Its colours are a cached result, so the tests change a light, trigger a
 * recalculation, fade step or removal, and then read vertices. The last tests send fading lights
 * and waiting entities through a keyed archive and start scenarios from a map's lights or from
 * saved state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "files/MemoryStream.h"
#include "files/PropertyArchive.h"
#include "world/lights/StaticLightControl.h"
#include "world/map/Map.h"
#include "world/map/StaticLight.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/tests/ScenarioFixture.h"

namespace {

// Builds a light from its stored values. Colours are packed as 0xRRGGBB, and y is the height,
// while a map row corresponds to -z.
MapLight StaticLightTestLight(float x, float y, float z, float minRadius, float maxRadius, DWORD diffuse,
                              DWORD specular) {
  MapLight light;
  light.afPos[0] = x;
  light.afPos[1] = y;
  light.afPos[2] = z;
  light.fMinRadius = minRadius;
  light.fMaxRadius = maxRadius;
  light.dwDiffuse = diffuse;
  light.dwSpecular = specular;
  // Has to come after the assignments: the squared radius, the inverse range and the floating
  // point colours are worked out from them. A test that later changes a stored value calls this
  // again or leaves it to a recalculation.
  light.ComputeDerived();
  return light;
}

struct StaticLightPointCase {
  const char* name;
  float distance;      // along +y, above the point
  float normalY;       // the point's normal is (0, normalY, 0)
  DWORD diffuse;       // packed diffuse sum
  DWORD specular;      // packed specular sum
};

// A light of radii 2 and 6, diffuse 0x804020 and specular 0xFF00FF, at a
// distance straight above a point.
TEST(StaticLight, LightReachingAPoint) {
  // Strength is 1 up to minRadius and then falls in a straight line to 0 at maxRadius. Half way,
  // diffuse 0x80 = 128 becomes 64 = 0x40, while specular gets 255 * 0.5^10, about 0.25, which
  // packs to 0. The last case shows that a normal facing away shuts out both colours even where
  // the strength would be full.
  const StaticLightPointCase cases[] = {
      {"inside minRadius", 1.0f, 1.0f, 0x804020u, 0xFF00FFu},
      {"exactly at minRadius", 2.0f, 1.0f, 0x804020u, 0xFF00FFu},
      // a = 1 - 2 / 4 = 0.5: diffuse halves, specular takes 0.5^10.
      {"half way", 4.0f, 1.0f, 0x402010u, 0x000000u},
      {"exactly at maxRadius", 6.0f, 1.0f, 0x000000u, 0x000000u},
      {"just beyond", 6.001f, 1.0f, 0x000000u, 0x000000u},
      {"behind the surface, inside minRadius", 1.0f, -1.0f, 0x000000u, 0x000000u},
  };
  for (const StaticLightPointCase& c : cases) {
    SCOPED_TRACE(c.name);
    const MapLight light = StaticLightTestLight(0.0f, c.distance, 0.0f, 2.0f, 6.0f, 0x00804020u, 0x00FF00FFu);
    const float point[3] = {0.0f, 0.0f, 0.0f};
    const float normal[3] = {0.0f, c.normalY, 0.0f};
    float diffuse[3] = {0.0f, 0.0f, 0.0f};
    float specular[3] = {0.0f, 0.0f, 0.0f};
    // The light is added to what the two arrays hold, so they have to start at zero for the result
    // to be this light alone.
    AccumulateLight(light, point, normal, diffuse, specular);
    EXPECT_EQ(PackLightColor(diffuse), c.diffuse);
    EXPECT_EQ(PackLightColor(specular), c.specular);
  }
}

// The strength is 1 - (3 - 2) / (6 - 2) = 0.75. The packed result is 14 = 0x0E per channel; a
// straight-line fall-off like that of diffuse would give 191.
TEST(StaticLight, SpecularFallsOffToTheTenthPower) {
  // a = 0.75 at distance 3 of radii 2 and 6: 0.75^10 * 255 = 14.4.
  const MapLight light = StaticLightTestLight(0.0f, 3.0f, 0.0f, 2.0f, 6.0f, 0, 0x00FFFFFFu);
  const float point[3] = {0.0f, 0.0f, 0.0f}, normal[3] = {0.0f, 1.0f, 0.0f};
  float diffuse[3] = {}, specular[3] = {};
  AccumulateLight(light, point, normal, diffuse, specular);
  EXPECT_EQ(PackLightColor(specular), 0x0E0E0Eu);
}

// Element 0 of the array lands in the highest of the three colour bytes and element 2 in the
// lowest. Values above 1 have to be clamped before the conversion, or a bright channel would spill
// into its neighbour.
TEST(StaticLight, PackingClampsAndRounds) {
  const float over[3] = {1.5f, 1.0f, 0.0f};
  EXPECT_EQ(PackLightColor(over), 0xFFFF00u);
  const float huge[3] = {1.0e30f, std::numeric_limits<float>::infinity(), 0.5f};
  // Infinity clamps to 0xFF like a merely large value, and 0.5 * 255 = 127.5 rounds up to 128 =
  // 0x80.
  EXPECT_EQ(PackLightColor(huge), 0xFFFF80u);
  // A half rounds up (the bias of 1/2046 lifts it off the even rounding).
  const float half[3] = {0.5f / 255.0f, 1.4f / 255.0f, 254.6f / 255.0f};
  EXPECT_EQ(PackLightColor(half), 0x0101FFu);
  const float quarter[3] = {0.0f, 0.49f / 255.0f, 2.5f / 255.0f};
  // 0.49 stays below the half even with the bias, and 2.5 becomes 3, where rounding halves to even
  // would give 2.
  EXPECT_EQ(PackLightColor(quarter), 0x000003u);
}

// With both radii at 3 the range is zero and its inverse infinite. A point at distance 3 is the
// delicate one: a fall-off product there would be 0 times infinity, which is NaN, yet full white
// is expected. At distance 3.01 nothing may arrive.
TEST(StaticLight, EqualRadiiGiveFullStrengthInsideAndNothingOutside) {
  const MapLight light = StaticLightTestLight(0.0f, 3.0f, 0.0f, 3.0f, 3.0f, 0x00FFFFFFu, 0);
  EXPECT_TRUE(std::isinf(light.fInvRange));
  const float normal[3] = {0.0f, 1.0f, 0.0f};
  const float at[3] = {0.0f, 0.0f, 0.0f}, beyond[3] = {0.0f, -0.01f, 0.0f};
  float d1[3] = {}, s1[3] = {}, d2[3] = {}, s2[3] = {};
  AccumulateLight(light, at, normal, d1, s1);
  AccumulateLight(light, beyond, normal, d2, s2);
  EXPECT_EQ(PackLightColor(d1), 0xFFFFFFu);
  EXPECT_EQ(PackLightColor(d2), 0u);
}

TEST(StaticLight, LightRectRoundsOutwardAndClamps) {
  LightRect rect;
  EXPECT_TRUE(rect.IsEmpty());
  // The rectangle is in map coordinates, with y = -z. The light spans x 8.5 to 12.5 and y 18.25 to
  // 22.25; low edges round down and high edges round up.
  rect.Include(StaticLightTestLight(10.5f, 0.0f, -20.25f, 0.0f, 2.0f, 0, 0));
  EXPECT_EQ(rect.x0, 8);
  EXPECT_EQ(rect.y0, 18);
  EXPECT_EQ(rect.x1, 13);
  EXPECT_EQ(rect.y1, 23);
  // This light spans -2 to 4 on both axes, so the union is {-2, -2, 13, 23}. Widened by 2 it is
  // {-4, -4, 15, 25}, and the clamp to 0 .. size - 1 gives {0, 0, 15, 19}.
  rect.Include(StaticLightTestLight(1.0f, 0.0f, -1.0f, 0.0f, 3.0f, 0, 0));
  rect.WidenAndClamp(2, 16, 20);
  EXPECT_EQ(rect.x0, 0);
  EXPECT_EQ(rect.y0, 0);
  EXPECT_EQ(rect.x1, 15);
  EXPECT_EQ(rect.y1, 19);
  // A light without a place (read from damaged data) widens nothing.
  LightRect other;
  // A NaN position makes the bounds NaN too, and converting those to integers would have no
  // defined result, so the light has to be passed over first.
  other.Include(StaticLightTestLight(std::nanf(""), 0.0f, 0.0f, 0.0f, 3.0f, 0, 0));
  EXPECT_TRUE(other.IsEmpty());
}

// A flat map of 24 x 24 cells whose ground lies at height 0 with upward
// normals.
class StaticLightMapTest : public ::testing::Test {
 protected:
  // Declared before the map, which is given its address: members are destroyed in reverse order,
  // so the owner outlives the map.
  SMapChainOwner owner;
  CMap map{24, 24, &owner};

  // The map's own list, not a copy. Gathered entries point into this vector, so adding a light
  // after a gather can leave them dangling.
  std::vector<MapLight>& Lights() { return map.m_pStoredChunks->lights; }
};

TEST_F(StaticLightMapTest, FullRecalculationLeavesTheOuterThreeRowsAndColumns) {
  // One light covering the whole map.
  Lights().push_back(StaticLightTestLight(12.0f, 1.0f, -12.0f, 100.0f, 200.0f, 0x00FF8000u, 0x00000040u));
  StaticLightControl control(map);
  // 24 cells have 25 vertices a side, and a vertex takes 8 bytes, room for a packed diffuse and a
  // packed specular colour: 5000 bytes.
  EXPECT_EQ(control.GetMemoryUsed(), 25 * 25 * 8);
  std::vector<float> progress;
  control.RecalcWithProgress([&](float f) { progress.push_back(f); });
  // The callback gets fractions, and on this map the last one is 0.25, so a caller can't wait for
  // 1 to learn that the work is done.
  EXPECT_EQ(progress, (std::vector<float>{0.0f, 0.25f}));
  // The map light's values were derived by the recalculation.
  EXPECT_FLOAT_EQ(Lights()[0].fMaxRadiusSq, 40000.0f);
  for (LONG r = 0; r <= 24; ++r)
    for (LONG c = 0; c <= 24; ++c) {
      // The farthest corner is about 17 from the light, well inside its minRadius of 100. The
      // zeros in the border therefore come from the recalculation leaving it out, not from
      // distance.
      const bool inside = c >= 3 && c <= 21 && r >= 3 && r <= 21;
      SCOPED_TRACE(testing::Message() << c << "," << r);
      EXPECT_EQ(control.GetDiffuse(c, r), inside ? 0xFF8000u : 0u);
      EXPECT_EQ(control.GetSpecular(c, r), inside ? 0x000040u : 0u);
    }
}

TEST_F(StaticLightMapTest, BlocksWithoutLightsAreZeroed) {
  // A small light near the top left corner: blocks far from it gather none.
  Lights().push_back(StaticLightTestLight(4.0f, 1.0f, -4.0f, 1.0f, 2.0f, 0x00FFFFFFu, 0));
  StaticLightControl control(map);
  // A null callback is allowed when nobody wants progress. Vertex (4, 4) lies exactly at minRadius
  // 1 below the light and gets full white; (8, 8) is more than 5 away, beyond maxRadius 2.
  control.RecalcWithProgress(nullptr);
  EXPECT_EQ(control.GetDiffuse(4, 4), 0xFFFFFFu);
  EXPECT_EQ(control.GetDiffuse(8, 8), 0u);
  EXPECT_EQ(control.GetDiffuse(20, 20), 0u);
}

TEST_F(StaticLightMapTest, GatherTakesMapLightsLastFirstThenControlLights) {
  Lights().push_back(StaticLightTestLight(0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0, 0));
  Lights().push_back(StaticLightTestLight(3.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0, 0));
  StaticLightControl control(map);
  StaticLight restricted;
  // The restricted flag keeps this light out of a gather unless the last argument lets it in.
  restricted.dwLightFlags = kStaticLightRestricted;
  restricted.core = StaticLightTestLight(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0, 0);
  control.AddLight(restricted);
  // Margin 8 plus maxRadius² 1: a light at horizontal distance 3 is exactly
  // in reach.
  control.GatherLights(0.0f, 0.0f, 8.0f, false);
  ASSERT_EQ(control.GetGathered().size(), 2u);
  EXPECT_EQ(control.GetGathered()[0], &Lights()[1]);
  EXPECT_EQ(control.GetGathered()[1], &Lights()[0]);
  // 7.99 + 1 falls short of 9, so the light at distance 3 drops out while the restricted one at
  // distance 1 now comes in. The size stays 2 because a gather replaces the previous result.
  control.GatherLights(0.0f, 0.0f, 7.99f, true);
  ASSERT_EQ(control.GetGathered().size(), 2u);
  EXPECT_EQ(control.GetGathered()[0], &Lights()[0]);
  EXPECT_EQ(control.GetGathered()[1], &control.GetLights()[0].core);
  // The terrain variant takes in the restricted light without being asked, next to both map
  // lights.
  control.GatherLightsForTerrain(0.0f, 0.0f, 8.0f);
  EXPECT_EQ(control.GetGathered().size(), 3u);
  control.RemoveRestrictedLights();
  EXPECT_TRUE(control.GetLights().empty());
}

TEST_F(StaticLightMapTest, AFadeRelightsOnlyTheLightsRectangle) {
  Lights().push_back(StaticLightTestLight(12.0f, 1.0f, -12.0f, 100.0f, 200.0f, 0x00202020u, 0));
  StaticLightControl control(map);
  control.RecalcWithProgress(nullptr);
  ASSERT_EQ(control.GetDiffuse(20, 20), 0x202020u);
  // The map light changes without a recalculation; only what the fading
  // light's rectangle covers takes up the change.
  Lights()[0].dwDiffuse = 0x00404040u;
  // Brings the floating point colour in line with the new dwDiffuse. The vertices still hold
  // 0x202020 until something relights them.
  Lights()[0].ComputeDerived();
  StaticLight fading;
  fading.dwFadeType = kStaticLightFadingIn;
  fading.dwFadeStartTime = 1000;
  fading.dwFadeTime = 100;
  fading.core = StaticLightTestLight(6.0f, 1.0f, -6.0f, 1.0f, 2.0f, 0x00FF0000u, 0);
  control.AddLight(fading);
  // Rectangle {4, 4, 8, 8} widened by 1: vertices 4 .. 7 are relit.
  EXPECT_TRUE(control.Update(1050));
  for (LONG r = 0; r <= 24; ++r)
    for (LONG c = 0; c <= 24; ++c) {
      // The outer three rows and columns are not lit at all, so they say nothing about what was
      // relit.
      if (c < 3 || c > 21 || r < 3 || r > 21) continue;
      const bool relit = c >= 4 && c <= 7 && r >= 4 && r <= 7;
      SCOPED_TRACE(testing::Message() << c << "," << r);
      if (!relit) {
        EXPECT_EQ(control.GetDiffuse(c, r), 0x202020u);
      }
    }
  // Half faded in at the light itself: 0x40 + 0xFF / 2, rounded up.
  EXPECT_EQ(control.GetDiffuse(6, 6), 0xC04040u);
  // This vertex is 3 away from the fading light, beyond its maxRadius 2, but inside the rectangle.
  // It shows the map light's new colour, so relighting gathers the other lights again.
  EXPECT_EQ(control.GetDiffuse(4, 4), 0x404040u);
}

TEST_F(StaticLightMapTest, FadesStepEvery40MsAndEndAfterTheirTime) {
  StaticLightControl control(map);
  StaticLight in;
  in.dwFadeType = kStaticLightFadingIn;
  in.dwFadeStartTime = 1000;
  in.dwFadeTime = 100;
  in.core = StaticLightTestLight(6.0f, 1.0f, -6.0f, 1.0f, 2.0f, 0x00C8C8C8u, 0);
  StaticLight out = in;
  out.dwFadeType = kStaticLightFadingOut;
  // Moves the second light 10 columns away so that the two don't reach the same vertices. The
  // rest, including the start time, is shared with the first.
  out.core.afPos[0] = 16.0f;
  control.AddLight(in);
  control.AddLight(out);
  // 40 of 100 ms have passed, so the light fading in is at 0.4 of its 200 (0xC8) and the one
  // fading out at 0.6.
  EXPECT_TRUE(control.Update(1040));
  EXPECT_FLOAT_EQ(control.GetLights()[0].core.afDiffuseRGB[0], 200.0f * 0.4f / 255.0f);
  EXPECT_FLOAT_EQ(control.GetLights()[1].core.afDiffuseRGB[0], 200.0f * 0.6f / 255.0f);
  // Less than 40 ms later: no step.
  EXPECT_FALSE(control.Update(1079));
  EXPECT_FLOAT_EQ(control.GetLights()[0].core.afDiffuseRGB[0], 200.0f * 0.4f / 255.0f);
  // At exactly the fade time both are at their end values but still fading.
  EXPECT_TRUE(control.Update(1100));
  ASSERT_EQ(control.GetLights().size(), 2u);
  EXPECT_EQ(control.GetLights()[0].dwFadeType, kStaticLightFadingIn);
  EXPECT_FLOAT_EQ(control.GetLights()[1].core.afDiffuseRGB[0], 0.0f);
  // Past it: the one fading in is steady, the one fading out is gone.
  EXPECT_TRUE(control.Update(1140));
  ASSERT_EQ(control.GetLights().size(), 1u);
  EXPECT_EQ(control.GetLights()[0].dwFadeType, kStaticLightSteady);
  EXPECT_EQ(control.GetDiffuse(6, 6), 0xC8C8C8u);
  // Nothing fading: nothing relit.
  EXPECT_FALSE(control.Update(1200));
}

TEST_F(StaticLightMapTest, EntityLightsFadeOutOnlyWhenTheyBelongToItsLife) {
  StaticLightControl control(map);
  EntityId owner;
  owner.kind = 2;
  owner.wId = 5;
  owner.uqId = 77;
  EntityId other = owner;
  // Same slot, different number: a later entity that took over the slot must not have its lights
  // switched off along with those of the earlier one.
  other.uqId = 78;
  StaticLight permanent;
  permanent.eid = owner;
  permanent.core = StaticLightTestLight(6.0f, 1.0f, -6.0f, 1.0f, 2.0f, 0x00FFFFFFu, 0);
  control.AddLight(permanent);
  // Only permanent lights: switching off changes nothing.
  control.FadeOutEntityLights(owner, 500);
  EXPECT_EQ(control.GetLights()[0].dwFadeType, kStaticLightSteady);
  StaticLight fading = permanent;
  // The flag marks a light as able to fade; dwFadeType tells whether it is fading now. Setting the
  // flag alone leaves the light steady.
  fading.dwLightFlags = kStaticLightFading;
  control.AddLight(fading);
  fading.eid = other;
  control.AddLight(fading);
  // The kind byte is not compared: the same slot and number is the entity.
  owner.kind = 3;
  // One light of three qualifies. The first belongs to the entity but lacks the fading flag, the
  // third has the flag but another number. The time passed in becomes the start of the fade.
  control.FadeOutEntityLights(owner, 600);
  EXPECT_EQ(control.GetLights()[0].dwFadeType, kStaticLightSteady);
  EXPECT_EQ(control.GetLights()[1].dwFadeType, kStaticLightFadingOut);
  EXPECT_EQ(control.GetLights()[1].dwFadeStartTime, 600u);
  EXPECT_EQ(control.GetLights()[2].dwFadeType, kStaticLightSteady);
}

TEST_F(StaticLightMapTest, RemovingAnEntitysLightsRelightsWhatTheyReached) {
  StaticLightControl control(map);
  EntityId owner;
  owner.wId = 5;
  owner.uqId = 77;
  StaticLight light;
  light.eid = owner;
  light.core = StaticLightTestLight(6.0f, 1.0f, -6.0f, 1.0f, 2.0f, 0x00FFFFFFu, 0);
  control.AddLight(light);
  control.RecalcWithProgress(nullptr);
  ASSERT_EQ(control.GetDiffuse(6, 6), 0xFFFFFFu);
  // The slot matches but the number doesn't, so nothing is removed and the result is false.
  EXPECT_FALSE(control.RemoveEntityLights(EntityId{0, 5, 78}, true));
  EXPECT_EQ(control.GetLights().size(), 1u);
  // Without relighting the colours stay until the next relight.
  EXPECT_TRUE(control.RemoveEntityLights(owner, false));
  EXPECT_EQ(control.GetDiffuse(6, 6), 0xFFFFFFu);
  control.AddLight(light);
  // With relighting the light's area is computed again after the removal, which drops the white
  // left over from the recalculation.
  EXPECT_TRUE(control.RemoveEntityLights(owner, true));
  EXPECT_TRUE(control.GetLights().empty());
  EXPECT_EQ(control.GetDiffuse(6, 6), 0u);
}

// Writes the static light state of a chain of maps, starting at the given one, and returns the
// bytes.
std::vector<BYTE> StaticLightSaveWrite(CMap* first) {
  CMemoryStream stream;
  stream.OpenWrite(0, 4096);
  CBinPropertyArchive ar(&stream);
  ar.BeginWrite();
  WriteStaticLightState(first, ar, false);
  // The end marker is added here because the state is one part of a keyed archive and doesn't
  // close it; the reader needs it to know where to stop.
  stream.WriteByte(CHUNK_TYPE_END);
  ar.GetArchive().SetStream(nullptr);
  // The bytes are copied out because the buffer belongs to the local stream and goes away with it.
  return std::vector<BYTE>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// Returns nothing because the ASSERT macros need a void function. A failed assertion leaves this
// helper, not the calling test.
void StaticLightSaveRead(CMap* first, const std::vector<BYTE>& bytes) {
  CMemoryStream stream;
  stream.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  CBinPropertyArchive ar(&stream);
  // BeginRead returns false on success.
  ASSERT_FALSE(ar.BeginRead());
  ReadStaticLightState(first, &ar);
  ar.GetArchive().SetStream(nullptr);
}

TEST(StaticLightSaved, FadingLightsAndWaitingEntitiesRoundTrip) {
  SMapChainOwner owner;
  CMap a(16, 16, &owner), b(16, 16, &owner);
  a.m_dwMapId = 11;
  b.m_dwMapId = 12;
  a.m_pNextMap = &b;
  StaticLight steady;
  steady.core = StaticLightTestLight(6.0f, 1.0f, -6.0f, 1.0f, 2.0f, 0x00FFFFFFu, 0);
  GetStaticLightControl(a).AddLight(steady);
  // Only steady lights and no waiting entity: nothing is written.
  const std::vector<BYTE> empty = StaticLightSaveWrite(&a);
  EXPECT_EQ(empty.size(), 9u);
  StaticLight fading = steady;
  fading.dwLightFlags = kStaticLightFading | kStaticLightRestricted;
  fading.dwFadeType = kStaticLightFadingOut;
  fading.dwFadeStartTime = 1234;
  fading.dwFadeTime = 500;
  fading.core.dwSpecular = 0x00010203u;
  fading.core.adwStored[0] = 0;
  GetStaticLightControl(b).AddLight(fading);
  GetStaticLightControl(b).GetPending().push_back(EntityId{2, 3, 4});
  GetStaticLightControl(b).GetBuilding().assign(2, EntityId{});
  const std::vector<BYTE> saved = StaticLightSaveWrite(&a);

  CMap c(16, 16, &owner), d(16, 16, &owner);
  c.m_dwMapId = 11;
  d.m_dwMapId = 12;
  c.m_pNextMap = &d;
  StaticLightSaveRead(&c, saved);
  // Map 11 had a steady light only, so no block was saved for it and loading makes no control. The
  // pointer is read directly because GetStaticLightControl would create one.
  EXPECT_EQ(c.m_pStaticLights, nullptr);
  StaticLightControl& back = GetStaticLightControl(d);
  ASSERT_EQ(back.GetLights().size(), 1u);
  const StaticLight& light = back.GetLights()[0];
  EXPECT_TRUE(light.core.StoredEquals(fading.core));
  EXPECT_EQ(light.dwLightFlags, fading.dwLightFlags);
  EXPECT_EQ(light.dwFadeType, kStaticLightFadingOut);
  EXPECT_EQ(light.dwFadeStartTime, 1234u);
  EXPECT_EQ(light.dwFadeTime, 500u);
  // The derived values are usable after loading as well: maxRadius 2 squared.
  EXPECT_FLOAT_EQ(light.core.fMaxRadiusSq, 4.0f);
  // Without a world no id is valid: they are saved as zeros.
  EXPECT_EQ(back.GetPending().size(), 1u);
  // The entry survives with its number 4 turned into 0, so the length of the list is kept even
  // when an id is not valid.
  EXPECT_EQ(back.GetPending()[0].uqId, 0u);
  EXPECT_EQ(back.GetBuilding().size(), 2u);
  // The maps are locals destroyed in reverse order, so without this the first would still point to
  // a map already gone.
  c.m_pNextMap = nullptr;

  // A block naming a map the scenario lacks is passed over.
  CMap e(16, 16, &owner);
  e.m_dwMapId = 99;
  StaticLightSaveRead(&e, saved);
  EXPECT_EQ(e.m_pStaticLights, nullptr);
  a.m_pNextMap = nullptr;
}

// The game start relights every map of the scenario from its light list.
TEST(StaticLightGameStart, PrepareForGameRelightsEveryMap) {
  CScenario scenario(false);
  CMap* a = AddMap(scenario, 16, 16, 1);
  CMap* b = AddMap(scenario, 24, 16, 2);
  a->m_pStoredChunks->lights.push_back(StaticLightTestLight(8.0f, 1.0f, -8.0f, 50.0f, 60.0f, 0x00102030u, 0));
  b->m_pStoredChunks->lights.push_back(StaticLightTestLight(8.0f, 1.0f, -8.0f, 50.0f, 60.0f, 0x00405060u, 0));
  // Damaged derived values are made anew.
  b->m_pStoredChunks->lights[0].fMaxRadiusSq = 0.0f;
  scenario.PrepareForGame(0);
  ASSERT_NE(a->m_pStaticLights, nullptr);
  ASSERT_NE(b->m_pStaticLights, nullptr);
  EXPECT_EQ(a->m_pStaticLights->GetDiffuse(8, 8), 0x102030u);
  EXPECT_EQ(b->m_pStaticLights->GetDiffuse(21, 12), 0x405060u);
  // On a map 24 wide, column 21 is the last one lit and 22 belongs to the dark border, although
  // the light reaches both.
  EXPECT_EQ(b->m_pStaticLights->GetDiffuse(22, 12), 0u);
  EXPECT_EQ(b->m_pStaticLights->GetVertexWidth(), 25);
  EXPECT_EQ(&GetStaticLightControl(*a), a->m_pStaticLights);
}

// A saved game starts with its environment's time line and its maps'
// fading lights; a new game with neither.
TEST(StaticLightGameStart, ASavedGameStartsWithItsWeatherAndFadingLights) {
  CScenario saved(false);
  CMap* a = AddMap(saved, 16, 16, 7);
  StaticLight fading;
  fading.core = StaticLightTestLight(6.0f, 1.0f, -6.0f, 1.0f, 2.0f, 0x00FFFFFFu, 0);
  fading.dwLightFlags = kStaticLightFading;
  fading.dwFadeType = kStaticLightFadingIn;
  fading.dwFadeTime = 300;
  GetStaticLightControl(*a).AddLight(fading);
  saved.m_Environment.m_dwCurrentTime = 30000;
  saved.m_Environment.m_dwCurrentFrame = 600;
  const std::vector<BYTE> lights = StaticLightSaveWrite(a);
  CMemoryStream weatherOut;
  weatherOut.OpenWrite(0, 4096);
  CBinPropertyArchive weatherWriter(&weatherOut);
  weatherWriter.BeginWrite();
  saved.m_Environment.WriteKeyed(weatherWriter, false);
  weatherOut.WriteByte(CHUNK_TYPE_END);
  weatherWriter.GetArchive().SetStream(nullptr);
  const std::vector<BYTE> weather(weatherOut.GetBuffer(), weatherOut.GetBuffer() + weatherOut.GetSize());

  CScenario loaded(false);
  // The map gets the same id 7 as in the saved scenario, since a saved block finds its map by id.
  CMap* b = AddMap(loaded, 16, 16, 7);
  CMemoryStream weatherIn, lightsIn;
  weatherIn.OpenRead(weather.data(), static_cast<int>(weather.size()));
  lightsIn.OpenRead(lights.data(), static_cast<int>(lights.size()));
  CBinPropertyArchive weatherReader(&weatherIn), lightsReader(&lightsIn);
  ASSERT_FALSE(weatherReader.BeginRead());
  ASSERT_FALSE(lightsReader.BeginRead());
  // Both archives have to be past BeginRead by now; the environment is read from the first and the
  // maps' lights from the second.
  loaded.StartVisualState(&weatherReader, &lightsReader);
  weatherReader.GetArchive().SetStream(nullptr);
  lightsReader.GetArchive().SetStream(nullptr);
  EXPECT_EQ(loaded.m_Environment.m_dwCurrentTime, 30000u);
  EXPECT_EQ(loaded.m_Environment.m_dwCurrentFrame, 600u);
  EXPECT_EQ(loaded.m_Environment.m_bResetEntries, 1);
  ASSERT_NE(b->m_pStaticLights, nullptr);
  ASSERT_EQ(b->m_pStaticLights->GetLights().size(), 1u);
  EXPECT_EQ(b->m_pStaticLights->GetLights()[0].dwFadeType, kStaticLightFadingIn);
  EXPECT_EQ(b->m_pStaticLights->GetLights()[0].dwFadeTime, 300u);

  CScenario fresh(false);
  CMap* c = AddMap(fresh, 16, 16, 7);
  fresh.m_Environment.m_dwCurrentTime = 5;
  // Null archives stand for a new game: the entries are still marked for reset, but the time of 5
  // is left alone and no light control is created.
  fresh.StartVisualState(nullptr, nullptr);
  EXPECT_EQ(fresh.m_Environment.m_bResetEntries, 1);
  EXPECT_EQ(fresh.m_Environment.m_dwCurrentTime, 5u);
  EXPECT_EQ(c->m_pStaticLights, nullptr);
}

}  // namespace
