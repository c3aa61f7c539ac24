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
#include "world/attributes/control/ShapePage.h"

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

// The game server debug component's shape list as the drawer takes it
// (null: none); the player records' lists, the visual control's element and
// the debug centre's pages are read from their owners.
struct SDebugShapeSources {
  const CDebugElement* pServer = nullptr;
};
extern SDebugShapeSources g_DebugShapeSources;

// What a debug component draws on its canvas, kept as shapes element by
// element: an element's shapes stay until it clears them. Positions come in
// half cells (x, map y) and height, as the simulation keeps them; sizes and
// radii in the same half cells, stored times 0.25 as the graphics elements
// store them (a circle of radius r is a kind-4 ring of radius r / 2).
class CDebugShapeCanvas final : public IDebugPageCanvas {
 public:
  static constexpr int kElements = 8;

  void Clear(int element) override;
  // A box (kind 0).
  void Marker(int element, const Vec3& at, float size, DWORD colour, const SEntity* entity) override;
  // A line (kind 7).
  void Line(int element, const Vec3& from, const Vec3& to, float width, DWORD colour) override;
  // A text (kind 6), cut at the graphics elements' limit.
  void Label(int element, const Vec3& at, const char* text, float size, DWORD colour) override;
  // Four rings (kind 4 without its flag).
  void Circle(int element, const Vec3& centre, float radius, DWORD colour) override;
  // The second solid mesh (kind 1).
  void Flag(int element, const Vec3& at, float radius, DWORD colour) override;
  // An arrow picture from the start to the end (kind 3 of size 1).
  void Arrow(int element, const Vec3& from, const Vec3& to, float width, DWORD colour) override;

  // Empty for an element outside 0 to kElements - 1.
  const std::vector<CDebugDrawable>& GetShapes(int element) const;

 private:
  void Add(int element, const CDebugDrawable& shape);
  std::vector<CDebugDrawable> m_aShapes[kElements];
};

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

  // Keeps the world renderer and the device, and takes the game server's
  // debug drawings (its canvas becomes the debug component's and its shape
  // list the server's place in g_DebugShapeSources) and the debug pages'
  // drawings (a canvas of its own for each kind of page); all are given
  // back when the drawer goes; 0.
  DWORD Init(CWorldRenderer* world, CW3Device* device);
  void SetShapes(CW3DebugShape* const shapes[3], CGroundDecalRenderer* decals, CW3SpriteBatch* sprites);
  // Loads the arrow, then the circle texture; the first failure, else 0.
  DWORD LoadTextures(CResourceSource* provider);
  void SetTarget(IDebugShapeTarget* target) { m_pTarget = target != nullptr ? target : this; }
  void SetModelDrawer(ModelDrawer drawer) { m_ModelDrawer = std::move(drawer); }

  // The player records' lists (players 0 to 14), the money notes for the
  // map, the game server's list, "TestGfx", the visual control's list, then
  // every element of the debug centre's pages: the graphics elements that
  // hold their shapes, and the drawings that a page draws on its canvas
  // (each while switched on, with the shapes it drew last).
  void Draw(const SWorldView& view, const void* map);
  // The shapes of a switched-on, visible graphics element that belong to
  // the map (or to none) and overlap the view (cells: left, top, right,
  // bottom).
  void DrawList(const SWorldView& view, const CDebugElement* element, const void* map);
  // One shape by its kind; kinds above 7 draw nothing.
  void DrawDrawable(const CDebugDrawable& drawable);
  // The server's list for this frame: the canvas elements of the debug
  // component's occupancy switches that are on (an element whose switch is
  // off or missing loses its shapes). Empty without the component. Its
  // vector page and its bridge marks are graphics elements of its pages,
  // drawn with every page.
  void GatherServerShapes();
  CDebugShapeCanvas& GetServerCanvas() { return m_ServerCanvas; }
  // The canvases the debug pages draw on, by kind of page.
  enum EPageCanvas { kShapePage, kAreaPage, kSightPage, kAttackPage, kMovePages, kPageCanvasCount };
  CDebugShapeCanvas& GetPageCanvas(EPageCanvas page) { return m_aPageCanvases[page]; }
  const CDebugGfxElement& GetServerShapes() const { return m_ServerShapes; }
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
  // The canvas drawings of a page node that are switched on.
  void DrawPageDrawings(const SWorldView& view, const CDebugNode* page, const void* map);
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
  CDebugShapeCanvas m_ServerCanvas;
  CDebugGfxElement m_ServerShapes{"GameServerDebug", nullptr, true};
  bool m_bServerTaken = false;
  CDebugShapeCanvas m_aPageCanvases[kPageCanvasCount];
  bool m_bPagesTaken = false;
};
