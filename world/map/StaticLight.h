// Point lights baked into the terrain and into placed models: the light
// record the map keeps in its light list, the lights the static light
// control makes for entities, and the per-point arithmetic they share.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

// The light record of the map's light list. The derived fields are filled
// by ComputeDerived from the stored ones.
struct MapLight {
  float afPos[3] = {0.0f, 0.0f, 0.0f};
  DWORD adwStored[2] = {0, 0};
  float fMinRadius = 0.0f;
  float fMaxRadius = 0.0f;
  DWORD dwDiffuse = 0;
  DWORD dwSpecular = 0;
  DWORD dwSpare = 0;
  float fMaxRadiusSq = 0.0f;
  float fInvRange = 0.0f;
  float afDiffuseRGB[3] = {0.0f, 0.0f, 0.0f};
  float afSpecularRGB[3] = {0.0f, 0.0f, 0.0f};

  // maxRadius², 1 / (maxRadius - minRadius) (infinite for equal radii) and
  // both colours at full strength.
  void ComputeDerived();
  // Both colours scaled by a fade factor (0..1).
  void SetStrength(float factor);
  bool StoredEquals(const MapLight& other) const;
};

inline constexpr DWORD kStaticLightFading = 0x1;
inline constexpr DWORD kStaticLightRestricted = 0x2;

inline constexpr DWORD kStaticLightSteady = 0;
inline constexpr DWORD kStaticLightFadingIn = 1;
inline constexpr DWORD kStaticLightFadingOut = 2;

// A light definition of an entity's model: a fading light (flag bit 0, made
// when a trigger switches it on) or a permanent one (made when the entity
// appears), its offset from the entity in world axes, radii, colours and
// fade time in ms.
struct ModelLightDef {
  DWORD dwFlags = 0;
  float afOffset[3] = {0.0f, 0.0f, 0.0f};
  float fMinRadius = 0.0f;
  float fMaxRadius = 0.0f;
  DWORD dwDiffuse = 0;
  DWORD dwSpecular = 0;
  DWORD dwFadeTime = 0;
};

// A light the static light control keeps for an entity.
struct StaticLight {
  DWORD dwLightFlags = 0;
  EntityId eid;
  MapLight core;
  DWORD dwFadeType = kStaticLightSteady;
  DWORD dwFadeStartTime = 0;
  DWORD dwFadeTime = 0;

  void ComputeDerived() { core.ComputeDerived(); }
};

// Adds what a light gives a point with a unit normal to the two
// accumulators (red, green, blue each).
void AccumulateLight(const MapLight& light, const float point[3], const float normal[3], float diffuse[3],
                     float specular[3]);

// Three accumulated channels as 0x00RRGGBB, each rounded and clamped to 255.
DWORD PackLightColor(const float rgb[3]);

// The rounding of the lights' rectangles: floor and ceil by rounding off a
// little less than one half.
LONG LightFloor(float v);
LONG LightCeil(float v);

class StaticLightControl;

// Frees a map's static light control (null does nothing).
void DestroyStaticLightControl(StaticLightControl*& control);

// A rectangle of grid coordinates widened by the lights that reach it.
struct LightRect {
  LONG x0 = 9999;
  LONG y0 = 9999;
  LONG x1 = -9999;
  LONG y1 = -9999;

  void Include(const MapLight& light);
  bool IsEmpty() const { return x0 > x1 || y0 > y1; }
  // Widened by a margin on every side and clamped to columns 0 .. width - 1
  // and rows 0 .. height - 1.
  void WidenAndClamp(LONG margin, LONG width, LONG height);
};
