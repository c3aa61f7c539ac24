// The map view "Mapview": the window through which the player sees the
// battlefield and acts on it with the mouse. It owns the main camera and the
// world renderer, tracks the entity and the map position under the mouse,
// runs box selection, double-click and Control-click selection, target
// marking and wall placement, and reports every map click through its
// events; the interface's listeners decide what a click means.
#pragma once

#include <functional>
#include <vector>

#include "game/interface/DynCamera.h"
#include "game/interface/Picking.h"
#include "gui/GuiWindow.h"
#include "world/map/VisibleArea.h"
#include "world/math/WorldIds.h"

class CMap;
class CMeasure;
class CWorldRenderer;
struct SEntity;
struct SEntityType;

// The view's modes; their names are the program's own texts.
enum EMapViewMode : int {
  MAPVIEW_NORMAL = 0,
  MAPVIEW_SELECTING = 1,
  MAPVIEW_MARKING_TARGET = 2,
  MAPVIEW_PLACING_WALL = 3,
  MAPVIEW_TARGETING_SPELL = 4,
  MAPVIEW_PLAYING_MOVIE = 5,
  MAPVIEW_PAUSED = 6,
  MAPVIEW_DISABLED = 7,
};
const char* MapViewModeName(int mode);

// The type flag of a wall piece.
inline constexpr DWORD kEntityTypeWallPiece = 0x80000;

class CMapView : public CGuiWindow {
 public:
  static constexpr int kHoverInterval = 80;
  static constexpr int kPickedCapacity = 50;

  explicit CMapView(const SRect& rect);
  ~CMapView() override;
  CMapView(const CMapView&) = delete;
  CMapView& operator=(const CMapView&) = delete;

  INT OnMouseEvent(const SGuiMouseEvent& event) override;
  // No background, frame or title of a window: what the view shows is the
  // world under it; its children still draw.
  INT Draw() override;

  int GetMode() const { return m_iMode; }
  // Releases the mouse capture the view holds, then sets the mode.
  void SetMode(int mode);
  // Shows a map (nothing for none); see the source for the camera's
  // position and the renderer's first load, which throws
  // "MAPVIEW (ERROR): Cannot initialize W3Main" when it fails.
  void SetMap(CMap* map, bool saveCamera, bool restoreCamera);
  void UpdateVisibleArea();
  // The hover entity while its id is still the record's (stale: none).
  SEntity* GetEntityUnderCursor();
  MapPos GetMouseMapPos();

  // Picking.
  void UpdateSelection();
  void SelectAlike(SEntity* entity);
  void CommitSelection(bool add, bool fromDoubleClick, bool toControlGroup);
  bool PickMapPos();
  bool IsEntityInView(SEntity* entity);

  // The view's measure nodes: "W3Main" under the given node, "UpdateSelection"
  // under it with "EntitiesInFrustum" below, and "PlaceBuilding",
  // "GetMapPos" and "W3EntityControlInit" under "W3Main"; nothing without a
  // node. Made again on every call; the view deletes them.
  void CreateMeasures(CMeasure* guiNode);
  enum EMeasure { kMeasureW3Main, kMeasureUpdateSelection, kMeasureEntitiesInFrustum, kMeasurePlaceBuilding,
                  kMeasureGetMapPos, kMeasureEntityControlInit, kMeasureCount };
  CMeasure* GetMeasure(int index) const { return index >= 0 && index < kMeasureCount ? m_apMeasures[index] : nullptr; }

  // Placement state (the marking of targets and sites).
  void BeginWallPlacement(const SEntityType* wallType, void* wallBuilder);
  void BeginPairedPlacement(const SEntityType* type);
  void ClearPlacement();

  // Where the view's picks and commits go: the facts of entities (null: the
  // game's entity table and players) and the local player's selection
  // (null: commits change nothing).
  void SetPickWorld(IPickWorld* world) { m_pPickWorld = world; }
  void SetSelectionCalls(IPickSelection* selection) { m_pSelection = selection; }

  CDynCamera* GetCamera() const { return m_pCamera; }
  CWorldRenderer* GetRenderer() const { return m_pRenderer; }
  bool IsRendererReady() const { return m_bRendererReady; }
  CMap* GetShownMap() const { return m_pShownMap; }
  const std::vector<SEntity*>& GetPickedList() const { return m_Picked; }
  const RECT& GetDragRect() const { return m_DragRect; }
  POINT GetMousePosition() const { return POINT{m_iMouseX, m_iMouseY}; }
  bool IsCameraMovedByUser() const { return m_bCameraMovedByUser; }
  const CVisibleArea& GetVisibleArea() const { return m_VisibleArea; }
  static bool GetDoubleClickBlock();
  static void SetDoubleClickBlock(bool on);

  // Events; every listener is called in turn.
  std::vector<std::function<void(SEntity*, const MapPos&)>> m_MapCommandEvent;
  std::vector<std::function<void()>> m_CancelEvent;
  std::vector<std::function<void(CMap*)>> m_MapShownEvent;
  std::vector<std::function<void(SEntity*)>> m_HoverEvent;
  // Stops at the first listener that answers true.
  std::vector<std::function<bool()>> m_MovieEndEvent;
  bool FireMovieEnd();

  // Placement members read by the marking.
  const SEntityType* m_pPlacementType = nullptr;
  bool m_bPlacementValid = false;
  void* m_pWallBuilder = nullptr;
  const SEntityType* m_pPairedType = nullptr;
  Complexid m_PairedSite;
  MapPos m_LastPlacementPos;

 protected:
  // The steps that reach the world renderer and the drawn entities; tests
  // of the mouse rules stand in for them.
  virtual DWORD LoadRendererResources(CMap* map);
  virtual bool PickTerrainPoint(LONG x, LONG y, D3DVECTOR* point);
  virtual std::vector<SEntity*> GetDrawnEntities();

 private:
  void DeleteMeasures();
  bool HoldsCapture() const;
  void ReleaseCapture();
  RECT ViewRect() const;
  void SetupPickVolume(const RECT& rect);
  IPickWorld& PickWorld();
  void ClearHover();
  void ClearPicked();
  void FireMapCommand(SEntity* entity);

  MapPos m_MouseMapPos;
  int m_iMouseX = 0;
  int m_iMouseY = 0;
  bool m_bMoved = true;
  CMap* m_pShownMap = nullptr;
  CVisibleArea m_VisibleArea;
  CWorldRenderer* m_pRenderer = nullptr;
  bool m_bRendererReady = false;
  CDynCamera* m_pCamera = nullptr;
  LONG m_aiVisibleRect[4] = {};
  bool m_bCameraMovedByUser = false;
  EntityId m_HoverId;
  SEntity* m_pHover = nullptr;
  RECT m_DragRect{0, 0, 0, 0};
  POINT m_DragOrigin{0, 0};
  std::vector<SEntity*> m_Picked;
  DWORD m_dwLastHoverPick = 0;
  int m_iHoverInterval = kHoverInterval;
  int m_iMode = MAPVIEW_NORMAL;
  IPickWorld* m_pPickWorld = nullptr;
  IPickSelection* m_pSelection = nullptr;
  CMeasure* m_apMeasures[kMeasureCount] = {};
};

// The one map view (null while none exists).
extern CMapView* g_pMapView;
