// The endless object emitter, "ULObjLayer": a steady ring of ObjectNum
// instances of one animated 3-D object, evenly spread in age over their
// life; as one dies the next takes its place. Each starts at a random
// point of a disc around its emitter, travels a given length along its
// direction and is scaled, turned, tinted and animated. The ring can stay
// on the ground, and the effect's update can place it for the shadows.
// Nothing is kept between drawings: the random values of an instance come
// from the random table by its key time.
#pragma once

#include <span>

#include "particles/layers/ObjectLayer.h"

inline constexpr DWORD kULObjLayerTag = 0x5052554Fu;  // PRUO

std::span<const SLayerParameterInfo> ULObjLayerParameters();

class CParticleLayer_ULObjLayer;

// What one drawing (or update) of the ring works with: the frame's values
// and the instance at hand.
struct SObjRingFrame {
  CParticleLayer_ULObjLayer* pLayer = nullptr;
  LONG now = 0;
  float brightness = 1.0f;
  float opacity = 1.0f;
  long long key = 0;  // of the current instance
  LONG ageFrames = 0;
  D3DXMATRIX Matrix;
  D3DCOLOR colour = 0;
  float instanceBrightness = 1.0f;
  float alpha = 0.0f;
  LONG frameNumber = 0;
  float f = -1.0f;
  long long end = 0;
  LONG life = 0;
  LONG index = 0;
  LONG count = 0;
  LONG interval = 0;
  float invLength = 0.0f;
  float invLife = 0.0f;
  long long age = 0;  // of the current instance, ms
  D3DXVECTOR3 gPosition{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 gSize{1.0f, 1.0f, 1.0f};
  D3DXVECTOR3 gAngles{0.0f, 0.0f, 0.0f};
  float gColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

class CParticleLayer_ULObjLayer : public CParticleObjectLayer {
 public:
  CParticleLayer_ULObjLayer(CParticleEffect* pEffect, const char* pszName);

  // "LifeTime" at (0, 0), truncated; negative as 0.
  DWORD GetLength() const override;
  // The common names; "Object" loads the object, "Animation" finds its
  // animation by name without regard to case.
  bool OnParameterBound(int index) override;
  void Render(INT time, bool useTrack, D3DCOLOR colour, float brightness, float opacity) override;
  // The emitter's path, its points evaluated at time 0.
  void DrawPath(bool /*useTrack*/, float /*value*/) override { DrawEmitterPath(false); }
  // The shadow placement: with "HasShadow", every instance of the ring is
  // handed to the object calls' SetTransform. The value is the bits of
  // the opacity.
  DWORD Update(INT time, DWORD value, bool useTrack) override;

  // The ring: the frame's values, then each instance in turn until done.
  // An "ObjectNum" below 1 or above "LifeTime" (no whole interval) leaves
  // the ring empty; a ring holds at most kParticleMaxBursts instances (the
  // interval stays that of the whole count).
  void PrepareFrame(SObjRingFrame* pFrame, LONG now, float brightness, float opacity);
  bool NextObject(SObjRingFrame* pFrame);
  void AdvanceObject(SObjRingFrame* pFrame);
};
