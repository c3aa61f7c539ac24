// The drawer of ground tracks: footprints, water rings and dust puffs.
// Draws nothing until the tracks' drawing is built.
#pragma once

class CGroundDecalRenderer;
class CW3SpriteBatch;

class CTrackRenderer {
 public:
  CTrackRenderer(CGroundDecalRenderer* decals, CW3SpriteBatch* sprites) : m_pDecals(decals), m_pSprites(sprites) {}
  void DrawFootprints() {}
  void DrawWaterRings() {}
  void DrawNodeDebug() {}
  void DrawDustPuffs() {}

 private:
  CGroundDecalRenderer* m_pDecals;
  CW3SpriteBatch* m_pSprites;
};
