#include "game/interface/MapViewScene.h"

#include "engine/device/W3Device.h"
#include "engine/objects/W3Object.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/GroundDecalRenderer.h"
#include "engine/world/WorldEffects.h"
#include "engine/world/WorldMarks.h"
#include "engine/world/TerrainRenderer.h"
#include "engine/world/VisibleViewRegion.h"
#include "engine/world/WorldRenderer.h"
#include "game/interface/MapView.h"
#include "game/interface/UiCommander.h"
#include "game/interface/WorldFrame.h"
#include "game/players/Player.h"
#include "gameserver/grid/MarkerGrids.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/VisualSet.h"
#include "gamedata/tables/ColorTable.h"
#include "gui/Gui.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiPropertyKinds.h"
#include "gui/GuiRect.h"
#include "platform/win32/Win32Time.h"
#include "gameserver/commands/CmdBase.h"
#include "world/attributes/control/CommandChain.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"
#include "world/map/MapEnvironment.h"
#include "world/map/VisibleArea.h"
#include "world/visual/W3EntityControl.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// The frame flags of the view's world frame: the shadow map (mode 2).
constexpr DWORD kMapViewLayerMode = 2;

CWorldRenderer* SceneRenderer() {
  if (g_pMapView == nullptr || !g_pMapView->IsRendererReady()) return nullptr;
  return g_pMapView->GetRenderer();
}

CW3Device* SceneDevice() { return g_pGui != nullptr ? g_pGui->m_pDevice : nullptr; }

// The rectangle on the screen: the GUI's current origin added.
RECT SceneScreenRect(const SRect& rect) {
  const SGuiDrawTarget& target = GuiDrawTarget();
  return RECT{rect.left + target.nOriginX, rect.top + target.nOriginY, rect.right + target.nOriginX,
              rect.bottom + target.nOriginY};
}

// The map's index among the game's worlds (-1: none).
LONG SceneLevelOfMap(CMap* map) {
  const std::vector<CWorldAttribute*>& worlds = GetWorldAttributes();
  for (std::size_t i = 0; i < worlds.size(); ++i)
    if (GetPlacementMap(worlds[i]) == map) return static_cast<LONG>(i);
  return -1;
}

// The circle decal's picture and the spell area's ring.
constexpr const char* kSceneCircleTexture = "Gui\\Other\\circle.tga";
constexpr const char* kSceneSpellAreaObject = "Gui\\fx_spellarea.gobj";

// Where a target mark of the renderer stands for a map position of the
// shown map.
SWorldMarkPosition SceneMarkPosition(const MapPos& pos) {
  SWorldMarkPosition mark;
  mark.map = g_pMapView != nullptr ? g_pMapView->GetShownMap() : nullptr;
  mark.x = pos.fp.x;
  mark.y = pos.fp.y;
  if (mark.map != nullptr && mark.map->m_pVertices != nullptr)
    mark.height = mark.map->GetHeightAt(pos.fp.x, pos.fp.y, 0);
  return mark;
}

CWorldTargetMarks* SceneTargetMarks() {
  CWorldRenderer* renderer = SceneRenderer();
  CWorldEffectChain* effects = renderer != nullptr ? renderer->GetEffects() : nullptr;
  return effects != nullptr ? &effects->GetTargetMarks() : nullptr;
}

// A model that the view's steps ask for before the world's frame (order
// markers, the placement ghost): drawn once the frame has set the camera.
struct SSceneModel {
  CW3ObjectInstance* instance = nullptr;
  Vec3 point{0.0f, 0.0f, 0.0f};
  DWORD colour = 0;
  float opacity = 1.0f;
  DWORD time = 0;
};

// The view's feedback goes through the world renderer: the circle decal and
// the spell area as its target marks (drawn by its frame, so they show from
// the next frame on), the placement cells as ground decals, order markers
// and the ghost as models drawn after the world; the selection's siege units
// hand the frame their firing sectors, and the placement overlay switches
// the renderer's placement marks.
class CGameMapViewScene : public IMapViewScene {
 public:
  bool IsReady() override { return SceneRenderer() != nullptr; }
  void PushClip(const SRect& rect) override { GuiPushClipRect(rect, true); }
  void PopClip() override { GuiPopClipRect(); }
  void FillRect(const SRect& rect, DWORD colour) override {
    GuiDrawImage(nullptr, &rect, nullptr, nullptr, colour, 0, 0, 0, nullptr, 0);
  }
  void BeginFrame(LONG player) override {
    m_Ghosts.clear();  // a frame that drew no world left its ghosts here
    if (CWorldRenderer* renderer = SceneRenderer()) renderer->SetViewingPlayer(player);
  }
  void EndFrame() override {}
  void Clear(const SRect& rect, DWORD colour, float depth) override {
    CW3Device* device = SceneDevice();
    if (device == nullptr) return;
    const RECT screen = SceneScreenRect(rect);
    (void)device->Clear(&screen, TRUE, TRUE, colour, depth);
  }
  void PrepareEntities(const CVisibleArea& area, CMap* map, bool fog) override {
    if (map == nullptr) return;
    const SW3ViewRegion region = ViewRegionFromVisibleArea(area);
    g_W3EntityControl.WalkVisible(region, map->m_eidOwn, fog ? 1 : 0);
    g_W3EntityControl.Sort();
  }
  void SecondPass() override {}
  void SetupWorld(CDynCamera* camera, CMap* map, const CVisibleArea& area, const SRect& view,
                  DWORD gameTime) override {
    CWorldRenderer* renderer = SceneRenderer();
    if (renderer == nullptr || map == nullptr) return;
    renderer->SetCamera(camera);
    const MapEnvironmentEntry* environment = map->UpdateEnvironment(gameTime);
    CMapEnvironment* tracks = map->m_pScenario != nullptr ? map->m_pScenario->pEnvironment : nullptr;
    if (environment != nullptr && tracks != nullptr) tracks->UpdateAll();
    renderer->SetEnvironment(environment);
    if (CW3Device* device = SceneDevice()) {
      const RECT screen = SceneScreenRect(view);
      (void)device->SetViewport(&screen, 0.0f, 1.0f);
    }
    if (CTerrainRenderer* terrain = renderer->GetTerrain()) terrain->SetVisibleArea(&area);
  }
  void DrawLayer(CMap* map, const CVisibleArea& area) override {
    CWorldRenderer* renderer = SceneRenderer();
    if (renderer == nullptr || map == nullptr) return;
    SWorldView view;
    if (area.dwCellTotal != 0) {
      view.x0 = static_cast<float>(area.iFirstX);
      view.y0 = static_cast<float>(area.iFirstRow);
      view.x1 = static_cast<float>(area.iLastX + 1);
      view.y1 = static_cast<float>(area.iLastRow + 1);
    }
    renderer->SetSiegeSelection(
        WorldFrameSiegeUnits(GameMapViewMarkerFacts().GetSelectedUnits(), CPlayer::GetLocalPlayerId()));
    const bool placing = !m_Ghosts.empty();
    renderer->SetPlacementGhosts(placing, std::move(m_Ghosts), placing ? PlacingPlayerColour() : 0u);
    m_Ghosts.clear();
    renderer->SetPlacementDecals(std::move(m_PlacementDecals));
    m_PlacementDecals.clear();
    renderer->Draw(SceneLevelOfMap(map), view, 0, kMapViewLayerMode);
    DrawQueuedModels();
  }
  void DrawFrame(const SRect& rect, DWORD colour, BYTE alpha) override {
    GuiDrawFrameStyle(rect, GUI_FRAME_PLAIN, 1, alpha, colour);
  }
  void DrawControlTexture(int n, const SRect& rect, DWORD colour) override {
    GuiDrawImage(GuiGetControlTexture(n), &rect, nullptr, nullptr, colour, 0, 0, 0, nullptr, 0);
  }
  void SetCircleDecal(const MapPos& pos, float radius, DWORD colour) override {
    CWorldTargetMarks* marks = SceneTargetMarks();
    if (marks == nullptr) return;
    CW3Texture* circle = radius > 0.0f ? Texture(&m_pCircle, kSceneCircleTexture) : nullptr;
    marks->SetTargetTexture(SceneMarkPosition(pos), circle, circle != nullptr ? radius : -1.0f, colour);
  }
  void HideRectangleDecal(DWORD colour) override {
    if (CWorldTargetMarks* marks = SceneTargetMarks())
      marks->SetTargetTextureB(SWorldMarkPosition{}, nullptr, -1.0f, colour);
  }
  void DrawSpellAreaObject(const MapPos& pos, float scale, DWORD time) override {
    CWorldTargetMarks* marks = SceneTargetMarks();
    if (marks == nullptr) return;
    CW3Object* ring = Object(&m_pSpellArea, kSceneSpellAreaObject);
    marks->SetTargetObject(SceneMarkPosition(pos), ring, time, ring != nullptr ? scale : -1.0f, 0xFFFFFFFFu,
                           0xFFFFFFFFu);
  }
  // The placement's decals come after the frame's world (the mode's own
  // drawing): they are kept and drawn in the next frame's world, with the
  // ghosts.
  void DrawGroundDecal(float x, float y, float width, float height, float angle, DWORD colour) override {
    CMap* map = g_pMapView != nullptr ? g_pMapView->GetShownMap() : nullptr;
    if (map == nullptr) return;
    const float ground = map->m_pVertices != nullptr ? map->GetHeightAt(x, y, 0) : 0.0f;
    m_PlacementDecals.push_back(SGroundDecalRecord{x, ground, y, width, height, angle, colour});
  }
  // The renderer's placement marks over the game world's marker grid (its
  // main grid, taken anew each time: it may have moved or changed size).
  void SetPlacementOverlay(bool on) override {
    CWorldRenderer* renderer = SceneRenderer();
    if (renderer == nullptr) return;
    SMarkerGrid* main = MainMarkerGrid();
    if (main == nullptr || main->IsEmpty()) {
      renderer->SetCellMarkGrid(nullptr);
      return;
    }
    m_CellMarks.width = static_cast<LONG>(main->dwWidth);
    m_CellMarks.height = static_cast<LONG>(main->dwHeight);
    m_CellMarks.pShared = &main->cells;
    renderer->SetCellMarkGrid(&m_CellMarks);
    renderer->SetPlacementMarks(on);
    renderer->SetCellMarkGrid(nullptr);
  }
  // The building being placed joins the view's placement list, which the
  // renderer draws in its ghosts' pass in the placing player's colour at
  // opacity 0.4 (the colour and opacity given here are those).
  void DrawTypeModel(const SEntityType* type, int modelIndex, const Vec3& point, DWORD, float, DWORD) override {
    if (type == nullptr || SceneRenderer() == nullptr) return;
    const CW3ObjectInstance* instance = type->vsDefault.GetItem(modelIndex);
    if (instance == nullptr || instance->pObject == nullptr) return;
    SPlacementRecord record;
    record.x = point.x * 2.0f;
    record.y = -point.z * 2.0f;
    record.height = point.y;
    record.k = static_cast<BYTE>(m_Ghosts.size());
    // The type's scale as its visual entities take it: x, height, y.
    const float* scale = type->VisualObject.afScale;
    record.typeScale[0] = scale[0];
    record.typeScale[1] = scale[2];
    record.typeScale[2] = scale[1];
    record.model = instance->pObject;
    m_Ghosts.push_back(record);
  }
  void DrawMarker(DWORD markerType, const Vec3& point, DWORD colour, float opacity) override {
    const SEntityType* type = GetEntityTypeByUniqueId(markerType);
    if (type == nullptr) return;
    Queue(type->vsDefault.GetFirst(), point, colour, opacity, GetTickCount());
  }

 private:
  void Queue(CW3ObjectInstance* instance, const Vec3& point, DWORD colour, float opacity, DWORD time) {
    if (instance == nullptr || instance->pObject == nullptr || SceneRenderer() == nullptr) return;
    m_Models.push_back(SSceneModel{instance, point, colour, opacity, time});
  }
  void DrawQueuedModels() {
    for (const SSceneModel& model : m_Models) {
      CW3Object* object = model.instance->pObject;
      (void)object->SetAnimFrame(model.instance->lUserValue, 0, static_cast<LONG>(model.time));
      D3DXMATRIX world;
      D3DXMatrixTranslation(&world, model.point.x, model.point.y, model.point.z);
      (void)object->Draw(world, model.colour, 1.0f, model.opacity);
    }
    m_Models.clear();
  }
  // The picture and the object of the renderer's files, loaded at their
  // first use for the renderer that asks (again after it changed).
  CW3Texture* Texture(CW3Texture** slot, const char* name) {
    CWorldRenderer* renderer = SceneRenderer();
    CW3Device* device = SceneDevice();
    if (renderer != m_pFilesOf) Forget();
    m_pFilesOf = renderer;
    if (*slot == nullptr && renderer != nullptr && device != nullptr && !m_bCircleTried) {
      m_bCircleTried = true;
      if (XxxFailed(device->LoadTexture(slot, renderer->GetResourceSource(), name, kWorldTextureGroup, 0, false))) {
        if (*slot != nullptr) (*slot)->Release();
        *slot = nullptr;
      }
    }
    return *slot;
  }
  CW3Object* Object(CW3Object** slot, const char* name) {
    CWorldRenderer* renderer = SceneRenderer();
    CW3Device* device = SceneDevice();
    if (renderer != m_pFilesOf) Forget();
    m_pFilesOf = renderer;
    if (*slot == nullptr && renderer != nullptr && device != nullptr && !m_bRingTried) {
      m_bRingTried = true;
      if (XxxFailed(device->LoadObject(slot, renderer->GetResourceSource(), name, true, 0, false, nullptr)))
        *slot = nullptr;
    }
    return *slot;
  }
  void Forget() {
    // The device keeps what it loaded; a new renderer loads its own.
    m_pCircle = nullptr;
    m_pSpellArea = nullptr;
    m_bCircleTried = false;
    m_bRingTried = false;
  }

  // The placing (local) player's colour, opaque.
  static D3DCOLOR PlacingPlayerColour() {
    const CPlayer* local = CPlayer::Get(CPlayer::GetLocalPlayerId());
    return (local != nullptr ? local->GetColorEntry().dwColor : 0u) | 0xFF000000u;
  }

  std::vector<SSceneModel> m_Models;
  std::vector<SPlacementRecord> m_Ghosts;
  std::vector<SGroundDecalRecord> m_PlacementDecals;
  SCellMarkGrid m_CellMarks;
  CWorldRenderer* m_pFilesOf = nullptr;
  CW3Texture* m_pCircle = nullptr;
  CW3Object* m_pSpellArea = nullptr;
  bool m_bCircleTried = false;
  bool m_bRingTried = false;
};

CGameMapViewScene s_GameScene;

// The garrison shell flag of hosts whose rally targets show no markers.
constexpr DWORD kMarkerNoRallyShellFlag = 0x8;

// The local player's selection, the rally targets of its hosts and the
// targets of its units' queued commands.
class CGameMarkerFacts : public IMapViewMarkerFacts {
 public:
  std::vector<SEntity*> GetSelectedUnits() override {
    std::vector<SEntity*> units;
    const SEntityIdGroup& group = g_UiCommander.GetSelection();
    for (LONG i = 0; i < group.iCount && i < kEntityIdGroupSize; ++i)
      if (SEntity* entity = group.aIds[i].Resolve()) units.push_back(entity);
    return units;
  }
  bool IsFriendOfLocalPlayer(SEntity* unit) override {
    const CPlayer* local = CPlayer::Get(CPlayer::GetLocalPlayerId());
    const CPlayer* owner = unit != nullptr ? CPlayer::Get(unit->Owner) : nullptr;
    return local != nullptr && owner != nullptr && owner->IsFriendOf(*local);
  }
  void GetRallyTargets(SEntity* unit, std::vector<Complexid>* out) override {
    if (unit == nullptr || out == nullptr || unit->pType == nullptr || !unit->pType->OnGarrisonShell) return;
    if ((unit->pType->OnGarrisonShell->dwFlags & kMarkerNoRallyShellFlag) != 0 || g_pCAOnGarrison == nullptr) return;
    const auto* host = static_cast<const GarrisonHostPart*>(g_pCAOnGarrison->GetPart(unit));
    if (host == nullptr) return;
    for (const Complexid& target : host->m_Rally)
      if (target.IsValid()) out->push_back(target);
  }
  void GetQueuedTargets(SEntity* unit, std::vector<Complexid>* out) override {
    if (unit == nullptr || out == nullptr || g_pACommand == nullptr) return;
    const CommandChainList* queue = g_pACommand->GetQueue(unit);
    if (queue == nullptr || queue->GetCount() <= 1) return;
    for (CXxxLinkItem* at = queue->m_Chain.GetHead(); at != nullptr; at = at->next) {
      const CmdBase* command = static_cast<CommandChainItem*>(at)->m_pCommand;
      if (command != nullptr && command->m_Target.IsValid()) out->push_back(command->m_Target);
    }
  }
  DWORD GetUnitColour(SEntity* unit) override {
    const CPlayer* owner = unit != nullptr ? CPlayer::Get(unit->Owner) : nullptr;
    return owner != nullptr ? owner->GetColorEntry().dwColor : 0u;
  }
};

CGameMarkerFacts s_GameMarkerFacts;

}  // namespace

IMapViewScene& GameMapViewScene() { return s_GameScene; }
IMapViewMarkerFacts& GameMapViewMarkerFacts() { return s_GameMarkerFacts; }
