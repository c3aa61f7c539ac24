// What the map view's drawing asks of the GUI, the 3-D device and the world
// renderer, and what it reads of the selected units for their order
// markers. The game's answers draw through the engine; tests record the
// calls in order.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CDynCamera;
class CMap;
class CVisibleArea;
struct SEntity;
struct SEntityType;
struct SRect;

class IMapViewScene {
 public:
  virtual ~IMapViewScene() = default;
  // The world renderer is made and loaded.
  virtual bool IsReady() = 0;
  virtual void PushClip(const SRect& rect) = 0;
  virtual void PopClip() = 0;
  virtual void FillRect(const SRect& rect, DWORD colour) = 0;
  // The renderer's frame for the viewing player, and its end on the device.
  virtual void BeginFrame(LONG player) = 0;
  virtual void EndFrame() = 0;
  // Clears the rectangle's colour and depth, then sets the 3-D blend states.
  virtual void Clear(const SRect& rect, DWORD colour, float depth) = 0;
  // The visual entities of the visible area on the map's placement layer.
  virtual void PrepareEntities(const CVisibleArea& area, CMap* map, bool fog) = 0;
  virtual void SecondPass() = 0;
  // The renderer's camera, the map's environment at the game time and its
  // vertex colours, the camera's viewport, the sound listener and the map's
  // layers for the visible area.
  virtual void SetupWorld(CDynCamera* camera, CMap* map, const CVisibleArea& area, const SRect& view,
                          DWORD gameTime) = 0;
  // The map's layer over the visible area in the renderer's mode 2.
  virtual void DrawLayer(CMap* map, const CVisibleArea& area) = 0;
  // A one-pixel frame in the GUI's frame style.
  virtual void DrawFrame(const SRect& rect, DWORD colour, BYTE alpha) = 0;
  // The GUI's control texture n over the rectangle.
  virtual void DrawControlTexture(int n, const SRect& rect, DWORD colour) = 0;
  // The circle decal (the circle texture) at a map position with a radius;
  // a radius of 0 with colour hides it. The same for the rectangle decal.
  virtual void SetCircleDecal(const MapPos& pos, float radius, DWORD colour) = 0;
  virtual void HideRectangleDecal(DWORD colour) = 0;
  // The spell-area object at a map position, scaled, white at full opacity.
  virtual void DrawSpellAreaObject(const MapPos& pos, float scale, DWORD time) = 0;
  // A ground decal centred at (x, y) in world units.
  virtual void DrawGroundDecal(float x, float y, float width, float height, float angle, DWORD colour) = 0;
  // The placement overlay of the renderer.
  virtual void SetPlacementOverlay(bool on) = 0;
  // The model of a type's visual set at a world point (the ghost of a
  // building being placed).
  virtual void DrawTypeModel(const SEntityType* type, int modelIndex, const Vec3& point, DWORD colour,
                             float opacity, DWORD time) = 0;
  // The models of a marker type at a world point.
  virtual void DrawMarker(DWORD markerType, const Vec3& point, DWORD colour, float opacity) = 0;
};

// The game's scene: the GUI, the device and the view's world renderer.
IMapViewScene& GameMapViewScene();

// What the order markers read of the selected units.
class IMapViewMarkerFacts {
 public:
  virtual ~IMapViewMarkerFacts() = default;
  virtual std::vector<SEntity*> GetSelectedUnits() = 0;
  virtual bool IsFriendOfLocalPlayer(SEntity* unit) = 0;
  // The rally targets of a unit whose type has a garrison shell without
  // flag 0x8.
  virtual void GetRallyTargets(SEntity* unit, std::vector<Complexid>* out) = 0;
  // The valid targets of the unit's queued commands when it has more than
  // one.
  virtual void GetQueuedTargets(SEntity* unit, std::vector<Complexid>* out) = 0;
  // The unit's colour (its owner's).
  virtual DWORD GetUnitColour(SEntity* unit) = 0;
};

IMapViewMarkerFacts& GameMapViewMarkerFacts();
