#include "game/interface/MapViewScene.h"

#include "engine/device/W3Device.h"
#include "engine/world/TerrainRenderer.h"
#include "engine/world/VisibleViewRegion.h"
#include "engine/world/WorldRenderer.h"
#include "game/interface/MapView.h"
#include "game/interface/UiCommander.h"
#include "game/players/Player.h"
#include "gamedata/tables/ColorTable.h"
#include "gui/Gui.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiPropertyKinds.h"
#include "gui/GuiRect.h"
#include "world/entities/Entity.h"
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

// The decal, effect and model calls of the view's feedback (placement
// cells, the spell area, order markers and ghosts) wait for the world
// renderer's decal and effect layer; until it has them they draw nothing.
class CGameMapViewScene : public IMapViewScene {
 public:
  bool IsReady() override { return SceneRenderer() != nullptr; }
  void PushClip(const SRect& rect) override { GuiPushClipRect(rect, true); }
  void PopClip() override { GuiPopClipRect(); }
  void FillRect(const SRect& rect, DWORD colour) override {
    GuiDrawImage(nullptr, &rect, nullptr, nullptr, colour, 0, 0, 0, nullptr, 0);
  }
  void BeginFrame(LONG player) override {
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
    renderer->Draw(SceneLevelOfMap(map), view, 0, kMapViewLayerMode);
  }
  void DrawFrame(const SRect& rect, DWORD colour, BYTE alpha) override {
    GuiDrawFrameStyle(rect, GUI_FRAME_PLAIN, 1, alpha, colour);
  }
  void DrawControlTexture(int n, const SRect& rect, DWORD colour) override {
    GuiDrawImage(GuiGetControlTexture(n), &rect, nullptr, nullptr, colour, 0, 0, 0, nullptr, 0);
  }
  void SetCircleDecal(const MapPos&, float, DWORD) override {}
  void HideRectangleDecal(DWORD) override {}
  void DrawSpellAreaObject(const MapPos&, float, DWORD) override {}
  void DrawGroundDecal(float, float, float, float, float, DWORD) override {}
  void SetPlacementOverlay(bool) override {}
  void DrawTypeModel(const SEntityType*, int, const Vec3&, DWORD, float, DWORD) override {}
  void DrawMarker(DWORD, const Vec3&, DWORD, float) override {}
};

CGameMapViewScene s_GameScene;

// The local player's selection; rally and queued targets come from the
// units' garrison and command lists once those keep them.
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
  void GetRallyTargets(SEntity*, std::vector<Complexid>*) override {}
  void GetQueuedTargets(SEntity*, std::vector<Complexid>*) override {}
  DWORD GetUnitColour(SEntity* unit) override {
    const CPlayer* owner = unit != nullptr ? CPlayer::Get(unit->Owner) : nullptr;
    return owner != nullptr ? owner->GetColorEntry().dwColor : 0u;
  }
};

CGameMarkerFacts s_GameMarkerFacts;

}  // namespace

IMapViewScene& GameMapViewScene() { return s_GameScene; }
IMapViewMarkerFacts& GameMapViewMarkerFacts() { return s_GameMarkerFacts; }
