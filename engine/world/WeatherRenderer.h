// The weather's drawer. Draws nothing until the weather's drawing is built.
#pragma once

#include "engine/world/WorldDrawTypes.h"

class CGroundDecalRenderer;
class CW3SpriteBatch;

class CWeatherRenderer {
 public:
  CWeatherRenderer(CW3SpriteBatch* sprites, CGroundDecalRenderer* decals) : m_pSprites(sprites), m_pDecals(decals) {}
  void SetView(const SWorldView&) {}
  void Draw() {}

 private:
  CW3SpriteBatch* m_pSprites;
  CGroundDecalRenderer* m_pDecals;
};
