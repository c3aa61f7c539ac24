/*
 * Prepares point lights, sums their diffuse and specular light at a point, packs the sums into
 * colour words, and finds the grid rectangle the lights reach. ComputeDerived must run before
 * AccumulateLight, which reads the inverse range and the scaled colours rather than the packed
 * ones. AccumulateLight only adds, so the caller sets the starting values and can pass many lights
 * before PackLightColor. For a LightRect, the Include calls come first and WidenAndClamp last.
 */
#include "world/map/StaticLight.h"

#include <cmath>
#include <limits>

#include "core/system/FloatRounding.h"

namespace {

void StaticLightColorToRgb(DWORD color, float factor, float rgb[3]) {
  rgb[0] = static_cast<float>((color >> 16) & 0xFF) * factor / 255.0f;
  rgb[1] = static_cast<float>((color >> 8) & 0xFF) * factor / 255.0f;
  rgb[2] = static_cast<float>(color & 0xFF) * factor / 255.0f;
}

}  // namespace

void MapLight::ComputeDerived() {
  fMaxRadiusSq = fMaxRadius * fMaxRadius;
  const float range = fMaxRadius - fMinRadius;
  // With equal radii there is no falloff zone: AccumulateLight returns at one radius test or the
  // other before it needs this value.
  fInvRange = range != 0.0f ? 1.0f / range : std::numeric_limits<float>::infinity();
  SetStrength(1.0f);
}

// Scales from the packed colours each time, so repeated calls during a fade do not compound.
void MapLight::SetStrength(float factor) {
  StaticLightColorToRgb(dwDiffuse, factor, afDiffuseRGB);
  StaticLightColorToRgb(dwSpecular, factor, afSpecularRGB);
}

// Derived fields and dwSpare are left out, so lights at different fade strengths can still be
// equal. A NaN in a compared float makes a light unequal even to itself.
bool MapLight::StoredEquals(const MapLight& o) const {
  return afPos[0] == o.afPos[0] && afPos[1] == o.afPos[1] && afPos[2] == o.afPos[2] &&
         adwStored[0] == o.adwStored[0] && adwStored[1] == o.adwStored[1] && fMinRadius == o.fMinRadius &&
         fMaxRadius == o.fMaxRadius && dwDiffuse == o.dwDiffuse && dwSpecular == o.dwSpecular;
}

void AccumulateLight(const MapLight& light, const float point[3], const float normal[3], float diffuse[3],
                     float specular[3]) {
  const float dx = light.afPos[0] - point[0];
  const float dy = light.afPos[1] - point[1];
  const float dz = light.afPos[2] - point[2];
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (d > light.fMaxRadius) return;
  // Only the sign matters, so the direction is not normalised; the angle to the light does not
  // weaken its contribution.
  if (dx * normal[0] + dy * normal[1] + dz * normal[2] < 0.0f) return;
  if (d <= light.fMinRadius) {
    for (int i = 0; i < 3; ++i) {
      diffuse[i] += light.afDiffuseRGB[i];
      specular[i] += light.afSpecularRGB[i];
    }
    return;
  }
  // Falls from 1 at the inner radius to 0 at the outer. With radii 2 and 10 and a distance of 6, a
  // is 0.5: diffuse is halved, while specular at the tenth power drops to about 0.001.
  const float a = 1.0f - (d - light.fMinRadius) * light.fInvRange;
  const float a2 = a * a;
  const float a4 = a2 * a2;
  const float a8 = a4 * a4;
  const float a10 = a8 * a2;
  for (int i = 0; i < 3; ++i) {
    diffuse[i] += a * light.afDiffuseRGB[i];
    specular[i] += a10 * light.afSpecularRGB[i];
  }
}

DWORD PackLightColor(const float rgb[3]) {
  DWORD word = 0;
  for (int i = 0; i < 3; ++i) {
    const float v = rgb[i] * 255.0f + kXxxRoundBias;
    // A value beyond the integers (or not a number) packs as full.
    LONG c = 255;
    if (v >= 0.0f && v < 256.0f) c = static_cast<LONG>(std::lrintf(v));
    if (c < 0 || c > 255) c = 255;
    // Each pass pushes the earlier channels up a byte, so red, taken first, ends in bits 16 to 23.
    word = (word << 8) | static_cast<DWORD>(c);
  }
  return word;
}

LONG LightFloor(float v) { return XxxFloatToIntDown(v); }

LONG LightCeil(float v) { return static_cast<LONG>(std::lrintf(v + kXxxRoundDownBias)); }

void LightRect::Include(const MapLight& light) {
  // Lights read from files may carry any float; the rectangle keeps to a
  // range its arithmetic cannot overflow, and a light without a place
  // widens nothing.
  auto bound = [](float v) { return v < -1.0e6f ? -1.0e6f : (v > 1.0e6f ? 1.0e6f : v); };
  if (std::isnan(light.afPos[0]) || std::isnan(light.afPos[2]) || std::isnan(light.fMaxRadius)) return;
  // Rows run against the z axis: a light at z = -20 with radius 5 covers rows 15 to 25.
  const float x = bound(light.afPos[0]), row = bound(-light.afPos[2]), r = bound(light.fMaxRadius);
  const LONG lx0 = LightFloor(x - r), ly0 = LightFloor(row - r);
  const LONG lx1 = LightCeil(x + r), ly1 = LightCeil(row + r);
  if (lx0 < x0) x0 = lx0;
  if (ly0 < y0) y0 = ly0;
  if (lx1 > x1) x1 = lx1;
  if (ly1 > y1) y1 = ly1;
}

void LightRect::WidenAndClamp(LONG margin, LONG width, LONG height) {
  x0 -= margin;
  y0 -= margin;
  x1 += margin;
  y1 += margin;
  // Each side is clamped only against its own border, so a rectangle wholly outside stays
  // reversed: columns 20 to 30 at width 10 become 20 to 9, and IsEmpty reports it.
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > width - 1) x1 = width - 1;
  if (y1 > height - 1) y1 = height - 1;
}
