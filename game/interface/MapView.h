// The map view "Mapview": the window through which the player sees the
// battlefield and acts on it with the mouse. It owns the main camera and the
// world renderer, tracks the entity and the map position under the mouse,
// runs box selection, double-click and Control-click selection, target
// marking and wall placement, and reports every map click through its
// events; the interface's listeners decide what a click means.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "game/interface/DynCamera.h"
#include "game/interface/Picking.h"
#include "gui/GuiWindow.h"
#include "world/entities/EntityRefs.h"
#include "world/map/VisibleArea.h"
#include "world/math/WorldIds.h"

class CMap;
class CMeasure;
class CW3Object;
class IMapViewMarkerFacts;
class IMapViewScene;
class CWorldFrameFiles;
class CWorldGroundTextures;
class CWorldRenderer;
struct SEntity;
struct SEntityType;

// The movie player of in-game movies: an animation whose camera node
// ("cameraShape1") carries the camera. The game's plays through the world
// renderer's camera track; tests install their own.
class IMapViewMovie {
 public:
  virtual ~IMapViewMovie() = default;
  // Starts the animation with its camera node; false when it cannot play.
  virtual bool Start(CW3Object* animation, const char* cameraNode) = 0;
  // The length of the running movie in milliseconds.
  virtual LONG GetLength() = 0;
  virtual void SetTime(LONG milliseconds) = 0;
  // Copies the movie's camera into the camera.
  virtual void CopyCamera(CDynCamera* camera) = 0;
  virtual void Reset() = 0;
};

// The marker types by the ordering unit's type kind.
inline constexpr DWORD kMarkerKindA = 0x0CB88AD2u;
inline constexpr DWORD kMarkerKindB = 0x0CB88AD3u;
inline constexpr DWORD kMarkerTypeA = 0x0485E509u;
inline constexpr DWORD kMarkerTypeB = 0x0485E50Du;
inline constexpr DWORD kMarkerTypeOther = 0x0CB88C9Bu;

// One order marker of a selected unit.
struct SMapViewMarker {
  DWORD dwMarkerType = 0;
  DWORD dwColour = 0;
  Complexid target;
  float fOpacity = 0.0f;
  // Where it is drawn (world units).
  Vec3 vPoint{0.0f, 0.0f, 0.0f};
};

// The spell being aimed: its caster, whether it has a spell object, its
// fixed area radius (-1 when the spell object computes it), whether its
// area is a line (a width and a length) and its extra value.
struct SMapViewSpell {
  EntityId caster;
  bool bHasSpellObject = false;
  float fFixedRadius = -1.0f;
  bool bLineArea = false;
  DWORD dwExtra = 0;
  // The interface flags of the caster's type (flag 1: the plain circle).
  DWORD dwCasterUiFlags = 0;
};

// Colours of the drawing.
inline constexpr DWORD kSpellAreaColour = 0x9900FF8Cu;
inline constexpr DWORD kPlacementValidColour = 0xFF00AA00u;
inline constexpr DWORD kPlacementInvalidColour = 0xFFFF0000u;
inline constexpr DWORD kPlacementOldStyleColour = 0x9F00FF00u;
inline constexpr DWORD kPlacementGhostColour = 0xFF000000u;
inline constexpr float kPlacementGhostOpacity = 0.4f;
inline constexpr DWORD kPausedOverlayColour = 0x80FFFFFFu;
inline constexpr int kPausedOverlayTexture = 0x13;

// The GUI's fade level of a movie frame (0 clear, 255 dark): t the time
// since the movie's start, r the time left to its end (negative after it),
// the fade switches and the GUI's fade hold; the level as it stands when
// none of the rules applies.
BYTE MovieFadeLevel(LONG t, LONG r, bool fadeIn, bool fadeOut, bool hold, BYTE current);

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

// The facts the view picks by when no other pick world is set: those of
// the game's entity table and players (gfx_Fogshader read at each call).
IPickWorld& GameMapViewPickWorld();

// The type flag of a wall piece.
inline constexpr DWORD kEntityTypeWallPiece = 0x80000;

// The position on a bridge's own map of a point hit on the bridge (world
// render space): x = (hit x + half the bridge map's width) x 2 - the
// bridge's centre x, y = (half its height - hit z) x 2 - its centre y,
// cells rounded. False when the bridge carries no map level, the cell lies
// outside its level's grid or its walk kind (the grid's code) is a ramp.
bool BridgeMapPosition(const SEntity& bridge, const D3DVECTOR& hit, MapPos* out);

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
  // The camera was changed from outside: the view follows at its next use.
  void MarkForUpdate() { m_bMoved = true; }
  // The same, answering whether the mouse is over the view on the terrain.
  bool GetMouseMapPos(MapPos* out);

  // Picking.
  void UpdateSelection();
  void SelectAlike(SEntity* entity);
  void CommitSelection(bool add, bool fromDoubleClick, bool toControlGroup);
  // The position under the mouse: on a bridge's own map when a bridge is
  // under it (ui_HideBridges not set) and the bridge's cell there is not a
  // ramp, else on the shown map's terrain.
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

  // Camera control (MapViewCamera.cpp); times are game milliseconds.
  void CenterOnMapPos(const MapPos& pos, DWORD time);
  void CenterOnEntity(SEntity* entity);
  void SetCameraState(const CDynCamera& camera);
  void StartFollow(const SEntityIdGroup& group, DWORD time);
  void StopFollow();
  const SEntityIdGroup& GetFollowGroup() const { return m_FollowGroup; }
  DWORD GetFollowEnd() const { return m_dwFollowEnd; }
  void ChangeLevel(CMap* map, bool keepCamera);
  bool IsLevelChangeRunning() const { return m_dwLevelChangeStart != 0; }
  void StartTransition(const CDynCamera& from, const CDynCamera& to, DWORD duration, DWORD start);
  void TransitionDistance(const CDynCamera& camera, float distance, DWORD duration, bool cancellable, DWORD start);
  void TransitionFieldOfView(const CDynCamera& camera, float fieldOfView, DWORD duration, bool cancellable,
                             DWORD start);
  bool IsTransitionActive() const { return m_bTransitionActive; }
  void StartMovie(CW3Object* animation);
  void EndMovie();
  // Ends a movie where it is: the camera stays as its last frame left it,
  // and the movie player lets go of the animation.
  void StopMovie();
  void SetMovieFades(bool fadeIn, bool fadeOut) {
    m_bMovieFadeIn = fadeIn;
    m_bMovieFadeOut = fadeOut;
  }
  DWORD GetMovieStart() const { return m_dwMovieStart; }
  DWORD GetMovieEnd() const { return m_dwMovieEnd; }
  // The movie player (null: the world renderer's camera track).
  void SetMoviePlayer(IMapViewMovie* player) { m_pMoviePlayer = player; }
  // The GUI's fade hold, as the movie's fades read it.
  static void SetFadeHold(bool on);
  static bool GetFadeHold();
  // The per-frame steps that Draw runs before the camera's own update.
  void FollowStep();
  void LevelChangeStep();
  void TransitionStep();
  void MovieStep();
  // The camera steps of one frame: the movie's, else the level change's or
  // the follow's, then the transition and the camera's update.
  void StepCamera();

  // Drawing (MapViewDraw.cpp). The scene and the marker facts default to
  // the game's.
  void SetScene(IMapViewScene* scene) { m_pScene = scene; }
  void SetMarkerFacts(IMapViewMarkerFacts* facts) { m_pMarkerFacts = facts; }
  void UpdateMarkers();
  void AddMarker(SEntity* unit, const Complexid& target, float opacity);
  const std::vector<SMapViewMarker>& GetMarkers() const { return m_Markers; }
  // Whether the cell lies in the visible area.
  bool IsCellVisible(LONG x, LONG y) const;
  // The system tick of the last hover pick.
  DWORD GetLastHoverPick() const { return m_dwLastHoverPick; }

  // Spell aiming.
  void BeginSpellTargeting(const SMapViewSpell& spell);
  bool IsSpellTargeting() const { return m_bSpellTargeting; }
  void EndSpellTargeting();
  // The area's radius (cached for the shown map); with a list the entities
  // in the area are gathered into it.
  float GetSpellRadius(std::vector<SEntity*>* list);
  void DrawSpellArea();
  bool IsSpellAreaActive() const { return m_bSpellAreaActive; }
  const std::vector<SEntity*>& GetSpellAreaList() const { return m_SpellAreaList; }
  // The radius the spell's object gives at a position: 0 until spells
  // compute their areas.
  virtual float ComputeSpellArea(std::vector<SEntity*>* list, const MapPos& pos);

  // Building placement (MapViewPlacement.cpp).
  void BeginPlacement(const SEntityType* type);
  bool CheckPlacement(const MapPos& site, const SEntityType* type, bool checkCells);
  void DrawPlacementGhost(const MapPos& site, const SEntityType* type, bool atCursor);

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
  // The bridge under a screen point and the point hit on it.
  virtual bool PickBridgePoint(LONG x, LONG y, SEntity** bridge, D3DVECTOR* point);
  virtual std::vector<SEntity*> GetDrawnEntities();
  // Whether the local player cannot see the entity (a follow ends then).
  virtual bool IsHiddenFromLocalPlayer(SEntity* entity);

 private:
  IMapViewMovie& MoviePlayer();
  IMapViewScene& Scene();
  IMapViewMarkerFacts& MarkerFacts();
  // The common preparation of a placement check and its ghost: false for
  // an invalid site.
  bool PreparePlacement(const MapPos& site, const SEntityType* type, MapPos* placed, float* centreX,
                        float* centreY);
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
  bool m_bMouseMapPosValid = false;
  int m_iMouseX = 0;
  int m_iMouseY = 0;
  bool m_bMoved = true;
  CMap* m_pShownMap = nullptr;
  CVisibleArea m_VisibleArea;
  CWorldRenderer* m_pRenderer = nullptr;
  bool m_bRendererReady = false;
  // The renderer's files and the ground's textures (made by the first
  // load of the renderer's resources; they outlive the renderer).
  std::unique_ptr<CWorldFrameFiles> m_pWorldFiles;
  std::unique_ptr<CWorldGroundTextures> m_pGroundTextures;
  // The maps readied for drawing at their first showing.
  std::vector<CMap*> m_PreparedMaps;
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

  // Camera control.
  SEntityIdGroup m_FollowGroup;
  DWORD m_dwFollowEnd = 0;
  DWORD m_dwLevelChangeStart = 0;
  CMap* m_pLevelChangeTarget = nullptr;
  bool m_bLevelChangeUpwards = false;
  bool m_bLevelChangeKeepCamera = false;
  float m_fLevelChangeBaseHeight = 0.0f;
  bool m_bTransitionActive = false;
  CDynCamera* m_pTransitionFrom = nullptr;
  CDynCamera* m_pTransitionTo = nullptr;
  CDynCamera* m_pSavedCamera = nullptr;
  DWORD m_dwTransitionStart = 0;
  DWORD m_dwTransitionDuration = 0;
  bool m_bTransitionCancellable = false;
  DWORD m_dwMovieStart = 0;
  DWORD m_dwMovieEnd = 0;
  bool m_bMovieFadeIn = false;
  bool m_bMovieFadeOut = false;
  IMapViewMovie* m_pMoviePlayer = nullptr;

  // Drawing.
  IMapViewScene* m_pScene = nullptr;
  IMapViewMarkerFacts* m_pMarkerFacts = nullptr;
  std::vector<SMapViewMarker> m_Markers;
  bool m_bSpellTargeting = false;
  SMapViewSpell m_Spell;
  bool m_bSpellAreaActive = false;
  std::vector<SEntity*> m_SpellAreaList;
  CMap* m_pSpellRadiusMap = nullptr;
  float m_fSpellRadius = 0.0f;
  int m_iPlacementModelIndex = 0;
};

// The one map view (null while none exists).
extern CMapView* g_pMapView;
