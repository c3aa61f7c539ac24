// The drawer of debug shapes in the world: the shape lists of the debug
// centre's graphics elements (boxes, marks, arrows, circles, models, texts
// and lines at world positions) and the local player's floating money
// notes, drawn once a frame after the world itself.
#pragma once

#include <functional>
#include <vector>

#include "engine/world/WorldDebugDraw.h"
#include "engine/world/WorldDrawTypes.h"
#include "files/DebugGfxElement.h"
#include "platform/d3d9/D3D9Types.h"
#include "platform/win32/Win32Types.h"

class CDebugElement;
class CGroundDecalRenderer;
class CResourceSource;
class CW3DebugShape;
class CW3Device;
class CW3SpriteBatch;
class CW3Texture;
class CWorldRenderer;

// The two textures, in the order they are loaded.
inline constexpr const char* kDebugArrowTexture = "textures\\debug\\vector.tga";
inline constexpr const char* kDebugCircleTexture = "textures\\debug\\circle.tga";

// A shape list drawn after the player records' lists and the money notes
// (null: none); the player records' lists, the visual control's element and
// the debug centre's pages (the game server's debug component's occupancy,
// bridge marks and vector page among them) are read from their owners.
struct SDebugShapeSources {
  const CDebugElement* pServer = nullptr;
};
extern SDebugShapeSources g_DebugShapeSources;

// What the shapes are drawn with: the renderer's own device drawing unless
// another target is set (tests record the calls).
class IDebugShapeTarget {
 public:
  virtual ~IDebugShapeTarget() = default;
  // Mesh 0 the unit cube, 1 and 2 the other two solid meshes, at a world
  // position with the half extent in all axes.
  virtual void Mesh(int mesh, const D3DVECTOR& at, float halfExtent, DWORD colour) = 0;
  // Texture 0 the arrow, 1 the circle; the decal drawer's (x, height, map y).
  virtual void Decal(int texture, float x, float height, float y, float size, DWORD colour, float angle) = 0;
  // A horizontal circle of 32 segments, depth test off.
  virtual void Circle(const D3DVECTOR& centre, float radius, DWORD colour) = 0;
  // The model of the entity type of that number, scaled in all axes.
  virtual void Model(LONG typeNumber, const D3DVECTOR& at, float scale, DWORD colour) = 0;
  virtual void Text(const D3DVECTOR& at, const char* text, DWORD colour) = 0;
  // Depth test off.
  virtual void Line(const D3DVECTOR& from, const D3DVECTOR& to, DWORD colour) = 0;
};

class CDebugShapeRenderer final : public IWorldDebugDraw, private IDebugShapeTarget {
 public:
  // Draws the model of an entity type (none set: the first object of the
  // global type's default visual set, unturned, both factors 1.0).
  using ModelDrawer = std::function<void(LONG typeNumber, const D3DVECTOR& at, float scale, DWORD colour)>;

  CDebugShapeRenderer() = default;
  CDebugShapeRenderer(const CDebugShapeRenderer&) = delete;
  CDebugShapeRenderer& operator=(const CDebugShapeRenderer&) = delete;
  ~CDebugShapeRenderer() override;

  // Keeps the world renderer and the device; 0.
  DWORD Init(CWorldRenderer* world, CW3Device* device);
  void SetShapes(CW3DebugShape* const shapes[3], CGroundDecalRenderer* decals, CW3SpriteBatch* sprites);
  // Loads the arrow, then the circle texture; the first failure, else 0.
  DWORD LoadTextures(CResourceSource* provider);
  void SetTarget(IDebugShapeTarget* target) { m_pTarget = target != nullptr ? target : this; }
  void SetModelDrawer(ModelDrawer drawer) { m_ModelDrawer = std::move(drawer); }

  // The player records' lists (players 0 to 14), the money notes for the
  // map, the list of g_DebugShapeSources, "TestGfx", the visual control's
  // list, then every graphics element of the debug centre's pages (the
  // shown page refills its elements first).
  void Draw(const SWorldView& view, const void* map);
  // The shapes of a switched-on, visible graphics element that belong to
  // the map (or to none) and overlap the view (cells: left, top, right,
  // bottom).
  void DrawList(const SWorldView& view, const CDebugElement* element, const void* map);
  // One shape by its kind; kinds above 7 draw nothing.
  void DrawDrawable(const CDebugDrawable& drawable);
  // Whether a shape at (x, y) of size s overlaps the view on both axes.
  static bool Overlaps(const SWorldView& view, float x, float y, float s);

  void Line(const SWorldPoint& from, const SWorldPoint& to, DWORD colour) override;
  void Box(const SWorldPoint& centre, float halfSize, DWORD colour) override;
  void Circle(const SWorldPoint& centre, float radius, int segments, DWORD colour) override;
  void Cross(const SWorldPoint& centre, float halfLength, DWORD colour) override;
  void Text(const SWorldPoint& at, const char* text, DWORD colour, bool shadow) override;

  CW3Texture* GetArrowTexture() const { return m_pArrow; }
  CW3Texture* GetCircleTexture() const { return m_pCircle; }

 private:
  void Mesh(int mesh, const D3DVECTOR& at, float halfExtent, DWORD colour) override;
  void Decal(int texture, float x, float height, float y, float size, DWORD colour, float angle) override;
  void Circle(const D3DVECTOR& centre, float radius, DWORD colour) override;
  void Model(LONG typeNumber, const D3DVECTOR& at, float scale, DWORD colour) override;
  void Text(const D3DVECTOR& at, const char* text, DWORD colour) override;
  void Line(const D3DVECTOR& from, const D3DVECTOR& to, DWORD colour) override;
  void DrawNode(const SWorldView& view, const void* node, const void* map);
  void DrawShapes(const SWorldView& view, const std::vector<CDebugDrawable>& shapes, const void* map);

  CWorldRenderer* m_pWorld = nullptr;
  CW3Device* m_pDevice = nullptr;
  CW3SpriteBatch* m_pSprites = nullptr;
  CGroundDecalRenderer* m_pDecals = nullptr;
  CW3Texture* m_pCircle = nullptr;
  CW3Texture* m_pArrow = nullptr;
  // The unit cube, then the meshes of kinds 2 and 1.
  CW3DebugShape* m_apMeshes[3] = {};
  IDebugShapeTarget* m_pTarget = this;
  ModelDrawer m_ModelDrawer;
};
