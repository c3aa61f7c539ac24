// The drawer of debug shapes in the world. It loads its textures and draws
// nothing until the debug shapes' drawing is built.
#pragma once

#include "engine/world/WorldDebugDraw.h"
#include "engine/world/WorldDrawTypes.h"
#include "platform/win32/Win32Types.h"

class CGroundDecalRenderer;
class CResourceSource;
class CW3DebugShape;
class CW3Device;
class CW3SpriteBatch;
class CW3Texture;

// The texture of the debug shapes.
inline constexpr const char* kDebugShapeTextureName = "textures\\debug\\debugshape.tga";

class CDebugShapeRenderer final : public IWorldDebugDraw {
 public:
  CDebugShapeRenderer() = default;
  CDebugShapeRenderer(const CDebugShapeRenderer&) = delete;
  CDebugShapeRenderer& operator=(const CDebugShapeRenderer&) = delete;
  ~CDebugShapeRenderer() override;

  void SetShapes(CW3DebugShape* const shapes[3], CGroundDecalRenderer* decals, CW3SpriteBatch* sprites);
  // Loads the texture through the provider into the group; the device's
  // code.
  DWORD LoadTextures(CW3Device* device, CResourceSource* provider, int group);
  void Draw(const SWorldView&, const SWorldPoint&, LONG) {}

  void Line(const SWorldPoint&, const SWorldPoint&, DWORD) override {}
  void Box(const SWorldPoint&, float, DWORD) override {}
  void Circle(const SWorldPoint&, float, int, DWORD) override {}
  void Cross(const SWorldPoint&, float, DWORD) override {}
  void Text(const SWorldPoint&, const char*, DWORD, bool) override {}

 private:
  CW3DebugShape* m_apShapes[3] = {};
  CGroundDecalRenderer* m_pDecals = nullptr;
  CW3SpriteBatch* m_pSprites = nullptr;
  CW3Texture* m_pTexture = nullptr;
};
