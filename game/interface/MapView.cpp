/*
 * Runs the map window under the HUD: it owns the camera and the world renderer, shows one map at a
 * time and turns mouse input into picks, selections and map commands. A mouse event sets the
 * cursor position and the drag rectangle, UpdateSelection fills the picked list from the entities
 * drawn, and the mode decides whether a press selects, marks a target or places a wall. Finished
 * picks go to the selection through CommitSelection, while commands, cancels and hovers go to
 * registered listeners. SetMap has to run before terrain, bridges or visibility can be asked
 * about, since it loads the renderer's resources on its first call.
 */
#include "game/interface/MapView.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "core/errors/ResultCodes.h"
#include "core/system/FloatRounding.h"
#include "core/system/Measure.h"
#include "engine/world/WorldRenderer.h"
#include "game/interface/MapViewScene.h"
#include "game/interface/UiGlobals.h"
#include "game/interface/ViewportWindow.h"
#include "game/interface/WorldFrame.h"
#include "game/players/Player.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/GameData.h"
#include "gui/Gui.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiMouseEvent.h"
#include "gameserver/grid/MapGrid.h"
#include "world/areas/WorldArea.h"
#include "world/attributes/SelectableNow.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityInfo.h"
#include "world/map/Map.h"
#include "world/visual/W3Entity.h"
#include "world/visual/W3EntityControl.h"

// The constructor sets it and the destructor clears it; the pick facts read the shown map through
// it and cope with null.
CMapView* g_pMapView = nullptr;

namespace {

// Set by a left press that does not select alike units while a target is
// being marked: the double click that completes the marking must not select.
bool s_bDoubleClickBlock = false;

// Indexed by the mode's number, so the order here must stay that of the MAPVIEW_ constants.
constexpr const char* kModeNames[] = {"Normal",          "Selecting",          "MarkingTarget", "Placing Wall",
                                      "Targeting Spell", "PlayingInGameMovie", "Paused",        "Disabled"};

// Harvest action states of a gathering worker.
constexpr BYTE kHarvestStateGathering = 4;
constexpr BYTE kHarvestStateGatheringInside = 6;
// The cells around a double-clicked unit in which alike units are looked for.
constexpr LONG kAlikeRange = 30;
// The alike box is the view moved up by this many pixels.
constexpr LONG kAlikeBoxLift = 33;
// The box must be wider and higher than this to be a box.
constexpr LONG kBoxMinimum = 3;

// A console variable counts as on for every value but zero, negative ones included.
bool Set(const char* name) { return ui::ConsoleNumber(name) != 0.0f; }

// Times what it lives through on a measure node (none: nothing).
class CMeasureSpan {
 public:
  explicit CMeasureSpan(CMeasure* measure) : m_pMeasure(measure) {
    if (m_pMeasure != nullptr) m_pMeasure->Start();
  }
  ~CMeasureSpan() {
    if (m_pMeasure != nullptr) m_pMeasure->Stop(1);
  }
  // A copy would stop the same node a second time.
  CMeasureSpan(const CMeasureSpan&) = delete;
  CMeasureSpan& operator=(const CMeasureSpan&) = delete;

 private:
  CMeasure* m_pMeasure;
};

// The facts of entities from the game's entity table and players.
class CGamePickWorld : public IPickWorld {
 public:
  // The result points at one buffer that the next call overwrites, so callers must read what they
  // need before asking about another entity. Null means the entity has no valid facts.
  const SPickFacts* GetFacts(SEntity* entity) override {
    // An entity whose id no longer leads back to this very record has left the table; its pointer
    // is stale and gets no facts.
    if (entity == nullptr || entity->Id.GetRecord() != entity) return nullptr;
    SPickFacts* facts = &m_Facts;
    const int local = CPlayer::GetLocalPlayerId();
    const BYTE owner = entity->Owner;
    const BYTE relation = CPlayer::GetRelation(local, owner);
    SSelectableContext context;
    context.pShownMap = g_pMapView != nullptr ? g_pMapView->GetShownMap() : nullptr;
    context.iLocalPlayer = local;
    // The local player's own units are given relation 0 whatever GetRelation says.
    context.ucRelationToOwner = owner == local ? 0 : relation;
    context.bFogShader = m_bFogShader;
    *facts = SPickFacts();
    facts->bSelectableNow = IsSelectableNow(entity, context);
    const SEntityType* type = entity->pType;
    const SelectShell* select = type != nullptr ? type->SelectShell.get() : nullptr;
    facts->bNoBox = select != nullptr && (select->dwFlags & 0x4u) != 0;
    facts->bBridge = entity->IsShelterWorld();
    const auto* harvest = static_cast<const CHarvestPart*>(entity->apData[ED_HARVEST]);
    facts->bHasHarvest = harvest != nullptr;
    facts->bBusyWorker = harvest != nullptr && (harvest->m_ucActionState == kHarvestStateGathering ||
                                                harvest->m_ucActionState == kHarvestStateGatheringInside);
    facts->iClass = PickClass(static_cast<BYTE>(local), owner, relation);
    facts->iPriority = g_EntityInfo.GetSelectPriority(entity);
    const CPlayer* me = CPlayer::Get(local);
    const CPlayer* them = CPlayer::Get(owner);
    facts->bFriendly = owner == local || (me != nullptr && them != nullptr && me->GetUiRelation(*them) != 0);
    facts->ucOwner = owner;
    facts->fHeight = entity->fpPos.z;
    facts->fY = entity->fpPos.y;
    facts->bLocalPlayers = owner == local;
    facts->bWallPiece = type != nullptr && (type->dwFlags & kEntityTypeWallPiece) != 0;
    facts->dwGroupKind = select != nullptr ? select->etiSelect.dwUniqueId : 0;
    facts->bHasBuild = entity->apData[ED_BUILD] != nullptr;
    // Without a harvest part or the harvest attribute, the target and cargo facts keep the
    // defaults assigned above.
    if (g_pCAHarvest != nullptr && harvest != nullptr) {
      facts->bHasHarvestTarget = g_pCAHarvest->HasValidTarget(entity);
      facts->iTargetKind = g_pCAHarvest->GetTargetResourceKind(entity);
      facts->bCarriesKind1 = g_pCAHarvest->GetCurrentResource(entity) == 1;
    }
    return facts;
  }
  // gfx_Fogshader, read once for each pick.
  bool m_bFogShader = false;

 private:
  SPickFacts m_Facts;
};

CGamePickWorld g_GamePickWorld;

// Read anew at each pick, so a change on the console takes effect with the next mouse event.
SPickSettings CurrentSettings() {
  SPickSettings settings;
  settings.bSelectBusyWorkers = Set("ui_SelectBusyWorkers");
  settings.bHideBridges = Set("ui_HideBridges");
  return settings;
}

}  // namespace

// Refreshes the fog setting on the one shared object before handing it out; GetFacts then uses
// that value without a console lookup per entity.
IPickWorld& GameMapViewPickWorld() {
  g_GamePickWorld.m_bFogShader = Set("gfx_Fogshader");
  return g_GamePickWorld;
}

// Numbers outside the table give an empty string, never null.
const char* MapViewModeName(int mode) { return mode >= 0 && mode <= MAPVIEW_DISABLED ? kModeNames[mode] : ""; }

bool CMapView::GetDoubleClickBlock() { return s_bDoubleClickBlock; }
void CMapView::SetDoubleClickBlock(bool on) { s_bDoubleClickBlock = on; }

// ---------------------------------------------------------------- life

CMapView::CMapView(const SRect& rect) : CGuiWindow("Mapview", 7, rect) {
  g_pMapView = this;
  // The view covers the screen under the HUD: no title bar, no frame.
  SetPropertyByName("TitleBarHeight", static_cast<BYTE>(0));
  SetClientRect(SRect{0, 0, rect.Width(), rect.Height()});
  m_Picked.reserve(kPickedCapacity);
  m_pCamera = new CDynCamera();
  CDynCamera& camera = *m_pCamera;
  // A locked camera keeps the target and field of view limits it already has.
  if (!camera.m_bLocked) {
    camera.m_vTargetMin.x = camera.m_vTargetMin.z = 0.0f;
    camera.m_vTargetMax.x = camera.m_vTargetMax.z = 999.0f;
    camera.m_fFieldOfViewMin = 16.0f;
    camera.m_fFieldOfViewMax = 32.0f;
  }
  DynCameraApplyLimitSet(&camera, false);
  camera.SetAngles(CDynCamera::kRestRotX, CDynCamera::kRestRotY);
  camera.SetFieldOfView(32.0f);
  camera.SetDistance(26.0f);
  camera.SetClipPlanes(1.0f, 150.0f);
  // The limits take effect once the first frame has established the view.
  camera.m_bLimitsEnabled = 0;
  camera.ResetMotion();
  camera.BindConsoleCommands();
  // Without a device the renderer stays null, and the first SetMap then fails in
  // LoadRendererResources and throws.
  if (g_pGui != nullptr && g_pGui->m_pDevice != nullptr) m_pRenderer = new CWorldRenderer(g_pGui->m_pDevice);
  SetBackgroundColor(0xFF000000u);
}

CMapView::~CMapView() {
  // Capture and entity marks are released first, while the view is still whole: clearing the hover
  // asks the pick world, which reads the shown map through g_pMapView.
  ReleaseCapture();
  ClearHover();
  ClearPicked();
  DeleteMeasures();
  // The console commands were bound to this camera object, so they must be unbound before it is
  // deleted.
  if (m_pCamera != nullptr) m_pCamera->UnbindConsoleCommands();
  delete m_pCamera;
  m_pCamera = nullptr;
  delete m_pTransitionFrom;
  delete m_pTransitionTo;
  delete m_pSavedCamera;
  delete m_pRenderer;
  m_pRenderer = nullptr;
  RemoveGameMinimapImages();
  // The device keeps the models it loaded through the world's files after
  // the view is gone and reads them through the same files again in the
  // next game: the files stay for the rest of the run.
  if (m_pWorldFiles != nullptr) {
    // Being static, the list outlives each view; moving the pointer into it keeps the files object
    // at the same address for those who hold it.
    static std::vector<std::unique_ptr<CWorldFrameFiles>> s_RetiredWorldFiles;
    s_RetiredWorldFiles.push_back(std::move(m_pWorldFiles));
  }
  // A newer view may have taken the global already; then it must be left alone.
  if (g_pMapView == this) g_pMapView = nullptr;
}

// ---------------------------------------------------------------- helpers

void CMapView::DeleteMeasures() {
  // The lower nodes first: each leaves its parent as it goes.
  for (int i = kMeasureCount - 1; i >= 0; --i) {
    delete m_apMeasures[i];
    m_apMeasures[i] = nullptr;
  }
}

// Replaces the whole set of nodes. With a null parent all slots stay null, which CMeasureSpan
// accepts, so timing is simply off.
void CMapView::CreateMeasures(CMeasure* guiNode) {
  DeleteMeasures();
  if (m_pRenderer != nullptr) m_pRenderer->SetMeasureNode(nullptr);
  if (guiNode == nullptr) return;
  CMeasure* main = new CMeasure("W3Main", guiNode, 0);
  m_apMeasures[kMeasureW3Main] = main;
  m_apMeasures[kMeasureUpdateSelection] = new CMeasure("UpdateSelection", main, 0);
  // This node hangs under UpdateSelection, so that one must have been created before it.
  m_apMeasures[kMeasureEntitiesInFrustum] =
      new CMeasure("EntitiesInFrustum", m_apMeasures[kMeasureUpdateSelection], 0);
  m_apMeasures[kMeasurePlaceBuilding] = new CMeasure("PlaceBuilding", main, 0);
  m_apMeasures[kMeasureGetMapPos] = new CMeasure("GetMapPos", main, 0);
  m_apMeasures[kMeasureEntityControlInit] = new CMeasure("W3EntityControlInit", main, 0);
  if (m_pRenderer != nullptr) m_pRenderer->SetMeasureNode(main);
}

// In the view's own coordinates: a view placed at (100, 50) and 800 by 600 in size still gives (0,
// 0, 800, 600).
RECT CMapView::ViewRect() const {
  const SRect& rect = GetObjectRect();
  return RECT{0, 0, rect.Width(), rect.Height()};
}

bool CMapView::HoldsCapture() const { return GuiGetCapture() == this; }

// Gives up only the view's own capture; one held by another window is left in place.
void CMapView::ReleaseCapture() {
  if (HoldsCapture()) GuiSetCapture(nullptr, false);
}

// An installed pick world goes before the game's. The game's rereads the fog setting on each call
// here.
IPickWorld& CMapView::PickWorld() {
  if (m_pPickWorld != nullptr) return *m_pPickWorld;
  return GameMapViewPickWorld();
}

// The mark is taken off only when the remembered entity still passes GetEntityUnderCursor; id and
// pointer are forgotten in either case.
void CMapView::ClearHover() {
  if (SEntity* hover = GetEntityUnderCursor()) hover->dwFlags2 &= ~kEntityPickedMark;
  m_HoverId = EntityId();
  m_pHover = nullptr;
}

void CMapView::ClearPicked() {
  // The marks come off before the list is emptied, as the list is the only record of who carries
  // them.
  PickMark(m_Picked, false);
  m_Picked.clear();
}

void CMapView::FireMapCommand(SEntity* entity) {
  // A copy, so that each listener gets the same position even when an earlier one causes a new
  // pick.
  const MapPos position = m_MouseMapPos;
  for (auto& listener : m_MapCommandEvent) listener(entity, position);
}

// The first listener that returns true has handled the end of the movie, and the ones after it are
// not called.
bool CMapView::FireMovieEnd() {
  for (auto& listener : m_MovieEndEvent)
    if (listener()) return true;
  return false;
}

// Fills the shared g_PickVolume from the camera and a rectangle in view coordinates. It must run
// before PickHover, PickBox or PickAlike, which are passed no rectangle of their own.
void CMapView::SetupPickVolume(const RECT& rect) {
  if (m_pCamera == nullptr) return;
  const RECT viewport = ViewRect();
  const D3DXMATRIX projection = m_pCamera->GetProjectionMatrix(&viewport);
  const D3DXMATRIX view = m_pCamera->GetViewMatrix();
  g_PickVolume.Setup(viewport.right, viewport.bottom, projection, view, rect);
}

DWORD CMapView::LoadRendererResources(CMap* map) {
  if (m_pRenderer == nullptr || g_pGui == nullptr || g_pGui->m_pDevice == nullptr) return XXX_E_FAIL;
  CW3Device* device = g_pGui->m_pDevice;
  // The world's files: the season's textures, then the data folder's own
  // (the data set's default season when the game set none).
  if (g_GameData.m_CurrentSeasonId == 0) (void)g_GameData.SetSeason(g_GameData.m_Seasons.GetDefaultSeasonId());
  if (m_pWorldFiles == nullptr)
    m_pWorldFiles = std::make_unique<CWorldFrameFiles>(
        std::vector<CResourceSource*>{&g_GameData.m_SeasonSource, g_GameData.m_pRoot});
  (void)WorldFrameRegisterConsoleVariables();
  // Source and map are set before LoadResources, and the same files object later serves the ground
  // textures and the type models.
  m_pRenderer->SetResourceSource(m_pWorldFiles.get());
  m_pRenderer->SetMap(map);
  const DWORD result = m_pRenderer->LoadResources(g_aPlayerRecords, CPlayer::GetLocalPlayerId());
  if (XxxFailed(result)) return result;
  if (m_pGroundTextures == nullptr)
    m_pGroundTextures = std::make_unique<CWorldGroundTextures>(device, m_pWorldFiles.get());
  m_pGroundTextures->Install(m_pRenderer->GetTerrain());
  // The entity types' models, for the visual entities to show.
  (void)WorldFrameBindTypeModels(device, m_pWorldFiles.get(), g_GameData.m_pRoot);
  // The minimap markers' images, from the game data's GUI files.
  InstallGameMinimapImages(device);
  return result;
}

// Gives the hit in world units, or false until SetMap has made the renderer ready; the cell the
// renderer reports is dropped.
bool CMapView::PickTerrainPoint(LONG x, LONG y, D3DVECTOR* point) {
  if (m_pRenderer == nullptr || !m_bRendererReady) return false;
  const RECT viewport = ViewRect();
  POINT cell{0, 0};
  return m_pRenderer->PickTerrain(x, y, &cell, point, &viewport, false, 0.0f);
}

// Picking starts from the renderer's draw list, so an entity that is not drawn cannot be picked.
// Visuals without a server entity are left out.
std::vector<SEntity*> CMapView::GetDrawnEntities() {
  std::vector<SEntity*> drawn;
  for (CW3Entity* visual : g_W3EntityControl.GetDrawList()) {
    if (visual == nullptr) continue;
    if (SEntity* entity = visual->GetServerEntity()) drawn.push_back(entity);
  }
  return drawn;
}

// ---------------------------------------------------------------- modes and maps

void CMapView::SetMode(int mode) {
  // Dropping the capture also ends a box drag under way, without committing it.
  ReleaseCapture();
  m_iMode = mode;
}

// Switches the shown map; null changes nothing. The old map can keep the camera's place in its
// start fields, and the new one can give its own back.
void CMapView::SetMap(CMap* map, bool saveCamera, bool restoreCamera) {
  if (map == nullptr) return;
  if (m_pShownMap != nullptr && saveCamera) {
    // Clamped first, so that the stored start lies within the limits. The ground plane is x and z,
    // hence z goes into the map's Y.
    m_pCamera->ClampPosition();
    m_pShownMap->m_fCameraStartX = m_pCamera->m_vTarget.x;
    m_pShownMap->m_fCameraStartY = m_pCamera->m_vTarget.z;
  }
  m_pShownMap = map;
  m_pCamera->SetTerrainMap(map);
  // Each map is prepared once in the life of this view, however often it is shown again.
  if (std::find(m_PreparedMaps.begin(), m_PreparedMaps.end(), map) == m_PreparedMaps.end()) {
    m_PreparedMaps.push_back(map);
    WorldFramePrepareMap(*map);
  }
  // The resources load with the first map only; later maps are just handed to the renderer. A
  // failed load removes the renderer and throws.
  if (!m_bRendererReady) {
    if (XxxFailed(LoadRendererResources(map))) {
      delete m_pRenderer;
      m_pRenderer = nullptr;
      throw std::runtime_error("MAPVIEW (ERROR): Cannot initialize W3Main");
    }
    m_bRendererReady = true;
  }
  // Maps flagged as not selectable leave the camera limits of the map before in force.
  if ((map->m_dwFlags & MAP_FLAG_NOT_SELECTABLE) == 0) map->SetCameraLimits(m_pCamera);
  // A start X of -1 means that no start is stored, so the camera stays where it is.
  if (restoreCamera && map->m_fCameraStartX != -1.0f)
    m_pCamera->SetGroundPosition(map->m_fCameraStartX, map->m_fCameraStartY);
  UpdateVisibleArea();
  if (m_pRenderer != nullptr) {
    m_pRenderer->SetCamera(m_pCamera);
    m_pRenderer->SetMap(map);
  }
  // Listeners come last, when camera, visible area and renderer are all on the new map.
  for (auto& listener : m_MapShownEvent) listener(map);
}

void CMapView::UpdateVisibleArea() {
  if (m_pShownMap == nullptr || m_pCamera == nullptr) return;
  const RECT view = ViewRect();
  const LONG viewport[4] = {view.left, view.top, view.right, view.bottom};
  ComputeVisibleArea(&m_VisibleArea, m_pShownMap, m_pCamera, viewport);
  // The order is first column, first row, last column, last row; SelectAlike relies on it.
  m_aiVisibleRect[0] = m_VisibleArea.iFirstX;
  m_aiVisibleRect[1] = m_VisibleArea.iFirstRow;
  m_aiVisibleRect[2] = m_VisibleArea.iLastX;
  m_aiVisibleRect[3] = m_VisibleArea.iLastRow;
}

// The pointer alone is not enough, since its record may by now hold another entity: the id
// remembered at the pick must match and the pick world must still give facts.
SEntity* CMapView::GetEntityUnderCursor() {
  if (m_pHover == nullptr || !m_pHover->Id.SameEntity(m_HoverId)) return nullptr;
  return PickWorld().GetFacts(m_pHover) != nullptr ? m_pHover : nullptr;
}

MapPos CMapView::GetMouseMapPos() {
  if (GuiGetObjectUnderMouse() != this) return MapPos();
  // The pick is put off until someone asks and the mouse has moved. A successful pick clears the
  // flag; a failed one leaves it set, so the next call tries again.
  if (m_bMoved) PickMapPos();
  return m_MouseMapPos;
}

// The position is written in any case; only the return value tells whether it came from a hit.
bool CMapView::GetMouseMapPos(MapPos* out) {
  *out = GetMouseMapPos();
  return GuiGetObjectUnderMouse() == this && m_bMouseMapPosValid;
}

// The non-null builder later tells the first left press to set the wall's start and go on to
// MAPVIEW_PLACING_WALL instead of firing a command.
void CMapView::BeginWallPlacement(const SEntityType* wallType, void* wallBuilder) {
  m_iMode = MAPVIEW_MARKING_TARGET;
  m_pPlacementType = wallType;
  m_pWallBuilder = wallBuilder;
  m_pPairedType = nullptr;
}

void CMapView::BeginPairedPlacement(const SEntityType* type) {
  m_iMode = MAPVIEW_MARKING_TARGET;
  m_pPlacementType = nullptr;
  m_pPairedType = type;
}

void CMapView::ClearPlacement() {
  // The placement's cell marks go with it.
  if (m_iMode == MAPVIEW_MARKING_TARGET || m_iMode == MAPVIEW_PLACING_WALL) Scene().SetPlacementOverlay(false);
  m_iMode = MAPVIEW_NORMAL;
  m_pPlacementType = nullptr;
  m_pPairedType = nullptr;
  // Back to no site, so the next paired placement again begins with its first press.
  m_PairedSite = Complexid();
}

// ---------------------------------------------------------------- picking

void CMapView::UpdateSelection() {
  // Refreshes the picks for m_DragRect: a real box while selecting, otherwise the one entity under
  // the cursor. The change to the selection itself waits for CommitSelection.
  const CMeasureSpan timing(m_apMeasures[kMeasureUpdateSelection]);
  ClearHover();
  SetupPickVolume(m_DragRect);
  const std::vector<SEntity*> drawn = GetDrawnEntities();
  const SPickSettings settings = CurrentSettings();
  const LONG width = m_DragRect.right - m_DragRect.left;
  const LONG height = m_DragRect.bottom - m_DragRect.top;
  // Both sides must exceed the minimum: 4 by 4 pixels is a box, while 3 by 40 is still treated as
  // a click on one spot.
  if (m_iMode == MAPVIEW_SELECTING && width > kBoxMinimum && height > kBoxMinimum) {
    // Old marks go before new ones are set; the other way round, an entity in both lists would
    // lose its mark.
    ClearPicked();
    const CMeasureSpan tests(m_apMeasures[kMeasureEntitiesInFrustum]);
    m_Picked = PickBox(PickWorld(), drawn, settings);
    PickMark(m_Picked, true);
    return;
  }
  SEntity* hover = nullptr;
  {
    const CMeasureSpan tests(m_apMeasures[kMeasureEntitiesInFrustum]);
    hover = PickHover(PickWorld(), drawn, settings);
  }
  // This too must precede the marking below, because the hovered entity is often in the old list.
  ClearPicked();
  if (hover == nullptr) {
    SetToolTip("");
    return;
  }
  m_HoverId = hover->Id;
  m_pHover = hover;
  hover->dwFlags2 |= kEntityPickedMark;
  m_Picked.push_back(hover);
  // Fires on every update that finds an entity, even when it is the same one as before.
  for (auto& listener : m_HoverEvent) listener(hover);
}

// Picks the units like the clicked one, which must belong to the local player; otherwise the
// present picks stay untouched. The caller commits the result.
void CMapView::SelectAlike(SEntity* entity) {
  if (entity == nullptr) return;
  const SPickFacts* facts = PickWorld().GetFacts(entity);
  if (facts == nullptr || !facts->bLocalPlayers) return;
  ClearPicked();
  const RECT view = ViewRect();
  // In a view 600 pixels high the box runs from -33 to 567, so units seen only in the lowest strip
  // are not taken.
  SetupPickVolume(RECT{view.left, view.top - kAlikeBoxLift, view.right, view.bottom - kAlikeBoxLift});
  // The candidates: the drawn units within the range of the clicked one and
  // inside the visible rectangle (whose cells are the terrain's, two map
  // positions wide).
  std::vector<SEntity*> candidates;
  for (SEntity* other : GetDrawnEntities()) {
    if (other == nullptr) continue;
    const LONG dx = std::labs(static_cast<LONG>(other->spPos.x) - entity->spPos.x);
    const LONG dy = std::labs(static_cast<LONG>(other->spPos.y) - entity->spPos.y);
    // Each axis is tested alone, giving a square: 30 cells off on both axes still counts, 31 on
    // one does not.
    if (dx > kAlikeRange || dy > kAlikeRange) continue;
    const LONG x = other->spPos.x / 2;
    const LONG y = other->spPos.y / 2;
    // With no map shown there is no visible rectangle to test, and the range alone decides.
    if (m_pShownMap != nullptr &&
        (x < m_aiVisibleRect[0] || x > m_aiVisibleRect[2] || y < m_aiVisibleRect[1] || y > m_aiVisibleRect[3]))
      continue;
    candidates.push_back(other);
  }
  m_Picked = PickAlike(PickWorld(), entity, candidates);
}

void CMapView::CommitSelection(bool add, bool fromDoubleClick, bool toControlGroup) {
  if (m_pSelection == nullptr) {
    // No selection to change: the picks are let go.
    if (!m_Picked.empty()) ClearPicked();
    return;
  }
  SCommitOptions options;
  options.bAdd = add;
  options.bFromDoubleClick = fromDoubleClick;
  options.bToControlGroup = toControlGroup;
  options.bAllowEmptySelection = Set("ui_AllowEmptySelection");
  PickCommit(PickWorld(), *m_pSelection, m_Picked, options);
}

// Turns a world hit on a bridge into a position on the bridge's own map; false when the bridge has
// no level or the spot is no place to stand, and *out is then untouched.
bool BridgeMapPosition(const SEntity& bridge, const D3DVECTOR& hit, MapPos* out) {
  const SOnShelterData* level = bridge.GetOnShelter();
  if (level == nullptr || level->pShelterMap == nullptr || level->pMapGrid == nullptr) return false;
  const CMap& map = *level->pShelterMap;
  // World units are half a map position and z runs against y. The bridge's centre lands on
  // (m_iWidth, m_iHeight): with width 10 and centre x 100, a hit at 50 gives (50 + 5) * 2 - 100 =
  // 10, and one at 51 gives 12.
  const float x = (hit.x + static_cast<float>(map.m_iWidth) * 0.5f) * 2.0f - bridge.fpCenterPos.x;
  const float y = (static_cast<float>(map.m_iHeight) * 0.5f - hit.z) * 2.0f - bridge.fpCenterPos.y;
  const LONG cellX = XxxFloatToInt(x);
  const LONG cellY = XxxFloatToInt(y);
  // The level's grid keeps the walk kind of each cell as its code (the
  // bridge's text map): a ramp is no place on the bridge.
  const SMapGridCell* cell = level->pMapGrid->GetCell(0, cellX, cellY);
  if (cell == nullptr || cell->ucTerrainClass == kWalkRamp) return false;
  MapPos position;
  // The position carries the shelter map's id rather than the shown map's, so a command leads onto
  // the bridge. The float part keeps the unrounded place and the height of the hit.
  position.FromCell(map.m_eidOwn, static_cast<SHORT>(cellX), static_cast<SHORT>(cellY));
  position.fp = Vec3{x, y, hit.y};
  *out = position;
  return true;
}

bool CMapView::PickBridgePoint(LONG x, LONG y, SEntity** bridge, D3DVECTOR* point) {
  if (m_pRenderer == nullptr || !m_bRendererReady) return false;
  const RECT viewport = ViewRect();
  return m_pRenderer->PickBridge(x, y, &viewport, bridge, point);
}

// Tries the bridges first and the terrain second, since a bridge lies over the ground the same ray
// would reach. The result is kept in m_MouseMapPos.
bool CMapView::PickMapPos() {
  const CMeasureSpan timing(m_apMeasures[kMeasureGetMapPos]);
  D3DVECTOR hit{0.0f, 0.0f, 0.0f};
  SEntity* bridge = nullptr;
  MapPos onBridge;
  // A hit that BridgeMapPosition refuses, such as a ramp, falls through to the terrain pick.
  if (m_pShownMap != nullptr && !Set("ui_HideBridges") && PickBridgePoint(m_iMouseX, m_iMouseY, &bridge, &hit) &&
      bridge != nullptr && BridgeMapPosition(*bridge, hit, &onBridge)) {
    m_MouseMapPos = onBridge;
    m_bMouseMapPosValid = true;
    m_bMoved = false;
    return true;
  }
  if (m_pShownMap == nullptr || !PickTerrainPoint(m_iMouseX, m_iMouseY, &hit)) {
    // m_bMoved stays set here, so GetMouseMapPos picks again rather than trusting this empty
    // position.
    m_MouseMapPos = MapPos();
    m_bMouseMapPosValid = false;
    return false;
  }
  MapPos position;
  // A world hit at x 10.5 and z -7 becomes map position (21, 14).
  const float x = 2.0f * hit.x;
  const float y = -2.0f * hit.z;
  position.FromCell(m_pShownMap->m_eidOwn, static_cast<SHORT>(XxxFloatToInt(x)), static_cast<SHORT>(XxxFloatToInt(y)));
  position.fp = Vec3{x, y, hit.y};
  m_MouseMapPos = position;
  m_bMouseMapPosValid = true;
  m_bMoved = false;
  return true;
}

// Goes from coarse to fine: same grid, then row, then column span, and the frustum test only for
// what is left.
bool CMapView::IsEntityInView(SEntity* entity) {
  if (entity == nullptr || m_pShownMap == nullptr || m_pCamera == nullptr) return false;
  const CMapGrid* grid = entity->mpPos.GetMapGrid();
  if (grid == nullptr || grid != m_pShownMap->m_pMapGrid) return false;
  const float halfHeight = entity->pType != nullptr ? entity->pType->fEntityHeight * 0.5f : 0.0f;
  // The reverse of the conversion in PickMapPos, (x, y) to (x/2, -y/2), raised by half the type's
  // height to test the middle of the body.
  D3DXVECTOR3 point(entity->fpCenterPos.x * 0.5f, entity->fpCenterPos.z + halfHeight, -entity->fpCenterPos.y * 0.5f);
  // The visible area's cells are the terrain's: the point halved.
  const LONG cellX = XxxFloatToIntDown(entity->fpCenterPos.x * 0.5f);
  const LONG cellY = XxxFloatToIntDown(entity->fpCenterPos.y * 0.5f);
  const LONG row = cellY - m_VisibleArea.iFirstRow;
  // aiSpans is indexed from the first visible row, so the row must be checked against both ends
  // and the array's size before it is used.
  if (row < 0 || cellY > m_VisibleArea.iLastRow || row >= kVisibleAreaMaxRows) return false;
  const LONG* span = m_VisibleArea.aiSpans[row];
  // A span of two zeros stands for a row with nothing visible.
  if (span[0] == 0 && span[1] == 0) return false;
  if (cellX < span[0] || cellX > span[1]) return false;
  return m_pCamera->IsPointInFrustum(&point) != 0;
}

// ---------------------------------------------------------------- mouse

INT CMapView::OnMouseEvent(const SGuiMouseEvent& event) {
  // While a movie plays or the view is paused or disabled, events are taken but change nothing,
  // not even the stored cursor position.
  if (m_iMode == MAPVIEW_PLAYING_MOVIE || m_iMode == MAPVIEW_PAUSED || m_iMode == MAPVIEW_DISABLED) return 1;
  // Movement adds up over events until a successful pick clears it.
  m_bMoved = m_bMoved || event.nDx != 0 || event.nDy != 0;
  m_iMouseX = event.x;
  m_iMouseY = event.y;
  // An empty rectangle at the cursor, so UpdateSelection picks a single spot unless the drag code
  // below widens it.
  m_DragRect = RECT{event.x, event.y, event.x, event.y};
  const bool control = event.abModifiers[0] != 0;
  const bool shift = event.abModifiers[1] != 0;

  if (event.bLeftPressed) {
    // The GUI raises a window that takes a left press; the view is the HUD's
    // backdrop and goes back behind the bars and panels at once.
    if (CGuiObject* parent = GetParent()) parent->SendChildToBack(this);
    // Control with shift is left out here because it means a control group when the button is
    // released.
    if ((event.bDoubleClick && !s_bDoubleClickBlock) || (control && !shift)) {
      s_bDoubleClickBlock = false;
      UpdateSelection();
      if (SEntity* under = GetEntityUnderCursor()) {
        SelectAlike(under);
        CommitSelection(shift, true, false);
      }
    } else {
      // A press that marks a target sets the block. If the marking has ended when the second click
      // arrives as a double click, that click comes here, clears the block and begins an ordinary
      // selection.
      s_bDoubleClickBlock = m_iMode == MAPVIEW_MARKING_TARGET;
      UpdateSelection();
      if (m_iMode == MAPVIEW_MARKING_TARGET) {
        if (PickMapPos()) {
          if (m_pWallBuilder != nullptr) {
            m_iMode = MAPVIEW_PLACING_WALL;
          } else if (m_pPairedType != nullptr && m_PairedSite.kind == Complexid::KIND_NONE && m_bPlacementValid) {
            // The first press of a pair only remembers its site; with the kind no longer
            // KIND_NONE, the next press fires the command.
            m_PairedSite.kind = Complexid::KIND_MAPPOS;
            m_PairedSite.mpPos = m_LastPlacementPos;
          } else {
            FireMapCommand(GetEntityUnderCursor());
          }
        }
      } else if (m_iMode == MAPVIEW_PLACING_WALL) {
        SEntity* under = GetEntityUnderCursor();
        const bool validPosition = PickMapPos();
        // Only a wall piece is passed on as the target; over any other entity the command goes out
        // with null and the position alone.
        SEntity* target =
            under != nullptr && under->pType != nullptr && (under->pType->dwFlags & kEntityTypeWallPiece) != 0 ? under
                                                                                                               : nullptr;
        if (under != nullptr || validPosition) FireMapCommand(target);
        m_pWallBuilder = nullptr;
        m_pPlacementType = nullptr;
      } else {
        // The capture keeps the drag coming when the mouse leaves the view. The mode is set
        // directly below because SetMode would release it again.
        GuiSetCapture(this, false);
        if (!shift && Set("ui_ClearOnStartSelect") && m_pSelection != nullptr) m_pSelection->ClearSelection();
        m_iMode = MAPVIEW_SELECTING;
        m_DragOrigin = POINT{event.x, event.y};
      }
    }
  } else if (event.bRightPressed) {
    UpdateSelection();
    if (m_iMode == MAPVIEW_MARKING_TARGET || m_iMode == MAPVIEW_PLACING_WALL) {
      for (auto& listener : m_CancelEvent) listener();
    } else if (m_iMode == MAPVIEW_SELECTING) {
      // The capture is still held, so the end of this function releases it unless the middle
      // button is down; the box is given up without a commit.
      m_iMode = MAPVIEW_NORMAL;
    } else {
      SEntity* under = GetEntityUnderCursor();
      const bool validPosition = PickMapPos();
      if (under != nullptr || validPosition) FireMapCommand(under);
    }
  } else if (event.bMiddlePressed) {
    GuiSetCapture(this, true);
  }

  // The rest serves drags only, and those hold the capture.
  if (!HoldsCapture()) return 1;
  if (m_iMode == MAPVIEW_SELECTING && event.bLeftHeld) {
    const RECT view = ViewRect();
    // Smallest and largest coordinates let the drag run in any direction. From (300, 200) to (-20,
    // 250) the box is (-20, 200, 300, 250), clipped to a left edge of 0.
    RECT box{std::min<LONG>(m_DragOrigin.x, event.x), std::min<LONG>(m_DragOrigin.y, event.y),
             std::max<LONG>(m_DragOrigin.x, event.x), std::max<LONG>(m_DragOrigin.y, event.y)};
    box.left = std::max(box.left, view.left);
    box.top = std::max(box.top, view.top);
    box.right = std::min(box.right, view.right);
    box.bottom = std::min(box.bottom, view.bottom);
    m_DragRect = box;
    UpdateSelection();
  } else if (m_iMode == MAPVIEW_SELECTING) {
    // The button is up. UpdateSelection is not called again, since m_DragRect is now a mere point
    // and would replace the box's picks; m_Picked still holds those of the last update.
    m_iMode = MAPVIEW_NORMAL;
    ReleaseCapture();
    CommitSelection(shift, false, control && shift);
  } else if (event.bMiddleHeld) {
    m_bCameraMovedByUser = true;
    // A timed camera move still running would work against the user's drag.
    m_pCamera->StopTimedMove();
    const float f = ui::ConsoleNumber("ui_MapScrollSpeed") * ui::ConsoleNumber("ui_CameraPanFactor");
    // The camera moves against the mouse, so the ground follows the cursor: 10 pixels to the right
    // at a factor of 0.05 move it by -0.5.
    m_pCamera->MoveRelative(-static_cast<float>(event.nDx) * f, -static_cast<float>(event.nDy) * f);
  } else {
    ReleaseCapture();
  }
  return 1;
}
