// The hooks through which triggers and panels move the map view: which
// map level may be shown, the camera's lock and reset, and the answers
// without a view.
#include <gtest/gtest.h>

#include <memory>

#include "files/Console.h"
#include "game/interface/MapView.h"
#include "game/interface/UiHooks.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "game/settings/GameSettings.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityRefs.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"
#include "world/shapes/WallPlacement.h"

namespace {

using gameui_test::GameUiFixture;

// Loads no renderer resources, so a map can be set on a real CMapView without any graphics behind
// it.
class CHooksTestView : public CMapView {
 public:
  CHooksTestView() : CMapView(SRect{0, 0, 640, 480}) {}

 protected:
  DWORD LoadRendererResources(CMap*) override { return 0; }
};

// Sets up a running single player game with two levels, the first one shown. Player 0 is no
// observer, the visibility setting is 0 and the second level is unexplored, so nothing permits
// showing it. Each test then opens or closes one way at a time.
class UiHooksTest : public GameUiFixture {
 protected:
  void SetUp() override {
    GameUiFixture::SetUp();
    CDynCamera::InitConsoleCommands();
    scenario = std::make_unique<CScenario>(false);
    first = new CMap(64, 64, scenario.get());
    second = new CMap(64, 64, scenario.get());
    second->m_iMapIndex = 1;
    scenario->AppendMap(first);
    scenario->AppendMap(second);
    ui::globals::SetHookScenario(scenario.get());
    ui::globals::SetHookMultiplayer(0);
    g_GameControl.SetFlag(GAMECONTROL_FLAG_RUNNING, true);
    // The settings and the player records are global, so their old values are kept here and put
    // back in TearDown.
    m_iSavedVisibility = g_GameControl.GetGameSettings().GetVisibility();
    g_GameControl.GetGameSettings().SetVisibility(0);
    m_dwSavedRecordFlags = g_aPlayerRecords[0].dwFlags;
    g_aPlayerRecords[0].dwFlags &= ~(kPlayerFlagExisting | kPlayerFlagObserver);
    view = std::make_unique<CHooksTestView>();
    view->SetMap(first, false, false);
  }
  void TearDown() override {
    // Taken down in reverse order: the view still refers to the scenario's first map, so it goes
    // first. The hook's scenario pointer is cleared before the scenario itself is destroyed.
    view.reset();
    g_aPlayerRecords[0].dwFlags = m_dwSavedRecordFlags;
    g_GameControl.GetGameSettings().SetVisibility(m_iSavedVisibility);
    ui::globals::SetHookScenario(nullptr);
    ui::globals::SetHookMultiplayer(-1);
    scenario.reset();
    GameUiFixture::TearDown();
  }
  void SetVar(const char* name, const char* value) {
    const int index = g_pConsole->FindVariable(name);
    // A failed assertion leaves only this helper and not the calling test, which goes on with the
    // variable unchanged.
    ASSERT_GT(index, 0) << name;
    g_pConsole->SetVariableText(index, value);
  }

  std::unique_ptr<CScenario> scenario;
  CMap* first = nullptr;
  CMap* second = nullptr;
  std::unique_ptr<CHooksTestView> view;
  int m_iSavedVisibility = 0;
  DWORD m_dwSavedRecordFlags = 0;
};

TEST_F(UiHooksTest, InASinglePlayerGameOnlyExploredOrOpenLevelsMayBeShown) {
  EXPECT_FALSE(ui::globals::CanShowMap(second)) << "not explored";
  // The mask has one bit per player. For local player 0 the bit is 1, and the next player's bit,
  // 2, opens nothing.
  second->m_dwExploredMask = 1u << CPlayer::GetLocalPlayerId();
  EXPECT_TRUE(ui::globals::CanShowMap(second));
  second->m_dwExploredMask = 1u << (CPlayer::GetLocalPlayerId() + 1);
  EXPECT_FALSE(ui::globals::CanShowMap(second)) << "another player's bit";
  // The mask still holds only the other player's bit, so it must be this flag that opens the
  // level. It is cleared again below so that the visibility setting is tested alone.
  second->m_dwFlags = 0x4;
  EXPECT_TRUE(ui::globals::CanShowMap(second)) << "always visible";
  second->m_dwFlags = 0;
  g_GameControl.GetGameSettings().SetVisibility(1);
  EXPECT_TRUE(ui::globals::CanShowMap(second)) << "the settings' visibility 1";
  // Only the value 1 opens the level. Being nonzero is not enough.
  g_GameControl.GetGameSettings().SetVisibility(2);
  EXPECT_FALSE(ui::globals::CanShowMap(second));
}

TEST_F(UiHooksTest, AnExistingObserverMayShowAnyLevel) {
  const BYTE saved = CPlayer::GetLocalPlayerId();
  CPlayer::SetLocalPlayer(0);
  g_aPlayerRecords[0].dwFlags |= kPlayerFlagExisting | kPlayerFlagObserver;
  // Both answers are taken first and the local player is put back before any check, since a failed
  // assertion would leave the test with the wrong player set.
  const bool observer = CPlayer::Get(0)->IsExistingObserver();
  const bool shown = ui::globals::CanShowMap(second);
  CPlayer::SetLocalPlayer(saved);
  ASSERT_TRUE(observer);
  EXPECT_TRUE(shown);
}

TEST_F(UiHooksTest, InAMultiplayerSessionAnyLevelMayBeShown) {
  ui::globals::SetHookMultiplayer(1);
  EXPECT_TRUE(ui::globals::CanShowMap(second));
}

TEST_F(UiHooksTest, NoLevelIsShownWhileTheGameDoesNotRunFreely) {
  // A multiplayer session permits every level, so each refusal below comes from the one condition
  // just set. Each condition is undone before the next is tried.
  ui::globals::SetHookMultiplayer(1);
  EXPECT_FALSE(ui::globals::CanShowMap(nullptr));
  g_GameControl.SetFlag(GAMECONTROL_FLAG_PAUSED_USER, true);
  EXPECT_FALSE(ui::globals::CanShowMap(second));
  g_GameControl.SetFlag(GAMECONTROL_FLAG_PAUSED_USER, false);
  g_GameControl.SetFlag(GAMECONTROL_FLAG_RUNNING, false);
  EXPECT_FALSE(ui::globals::CanShowMap(second));
  g_GameControl.SetFlag(GAMECONTROL_FLAG_RUNNING, true);
  view->GetCamera()->m_bLocked = 1;
  EXPECT_FALSE(ui::globals::CanShowMap(second));
  view->GetCamera()->m_bLocked = 0;
  view->SetMode(MAPVIEW_PLAYING_MOVIE);
  EXPECT_FALSE(ui::globals::CanShowMap(second));
  view->SetMode(MAPVIEW_NORMAL);
  ui::globals::SetHookScenario(nullptr);
  EXPECT_FALSE(ui::globals::CanShowMap(second)) << "no scenario";
}

TEST_F(UiHooksTest, ShowNextAndPreviousFollowTheChain) {
  ui::globals::SetHookMultiplayer(1);
  // With the effect off the level changes at once, so the shown map can be checked directly after
  // each call. With two levels, next and previous both lead to the other one.
  SetVar("ui_SetMapCameraFX", "0");
  ui::globals::ShowNextMap(false);
  EXPECT_EQ(view->GetShownMap(), second);
  EXPECT_EQ(scenario->GetCurrentMap(), second);
  ui::globals::ShowNextMap(false);
  EXPECT_EQ(view->GetShownMap(), first) << "the chain wraps";
  ui::globals::ShowPreviousMap(false);
  EXPECT_EQ(view->GetShownMap(), second);
  SetVar("ui_SetMapCameraFX", "1");
  ui::globals::ShowPreviousMap(true);
  EXPECT_EQ(view->GetShownMap(), second) << "the dip shows it later";
  EXPECT_TRUE(view->IsLevelChangeRunning());
  // The camera is locked while the change runs, and a locked camera also makes CanShowMap refuse,
  // as tested above.
  EXPECT_TRUE(view->GetCamera()->m_bLocked);
}

TEST_F(UiHooksTest, MoveViewToALockedCameraMovesOnlyWithForce) {
  MapPos pos;
  pos.eidMap = first->m_eidOwn;
  pos.fp = Vec3{40.0f, 20.0f, 0.0f};
  CDynCamera& camera = *view->GetCamera();
  // The second ground coordinate is kept in the target's z, so 3 and 4 are checked as x and z
  // below. The refused move would have led to 40 and 20.
  camera.SetGroundPosition(3.0f, 4.0f);
  camera.m_bLocked = 1;
  ui::globals::MoveViewTo(pos, false);
  EXPECT_FLOAT_EQ(camera.m_vTarget.x, 3.0f);
  EXPECT_FLOAT_EQ(camera.m_vTarget.z, 4.0f);
}

TEST_F(UiHooksTest, ResetCameraKeepsALockedCameraAndResetsAFreeOne) {
  CDynCamera& camera = *view->GetCamera();
  // All of these differ from the reset values 26, 32, 55 and 0, so a reset that wrongly reached
  // the locked camera would show.
  camera.SetDistance(24.0f);
  camera.SetFieldOfView(20.0f);
  camera.SetAngles(40.0f, 10.0f);
  camera.m_bLocked = 1;
  ui::globals::ResetCamera();
  EXPECT_FLOAT_EQ(camera.m_fDistance, 24.0f);
  EXPECT_FLOAT_EQ(camera.m_fFieldOfView, 20.0f);
  EXPECT_FLOAT_EQ(camera.m_fPitch, 40.0f);
  camera.m_bLocked = 0;
  ui::globals::ResetCamera();
  EXPECT_FLOAT_EQ(camera.m_fDistance, 26.0f);
  EXPECT_FLOAT_EQ(camera.m_fFieldOfView, 32.0f);
  EXPECT_FLOAT_EQ(camera.m_fPitch, 55.0f);
  EXPECT_FLOAT_EQ(camera.m_fYaw, 0.0f);
}

TEST_F(UiHooksTest, TheLockIsSetOnACopyAndHandedBack) {
  // Any nonzero number locks, not just 1.
  ui::globals::SetCameraLock(5);
  EXPECT_TRUE(view->GetCamera()->m_bLocked);
  ui::globals::SetCameraLock(0);
  EXPECT_FALSE(view->GetCamera()->m_bLocked);
  EXPECT_EQ(ui::globals::GetCamera(), view->GetCamera());
}

TEST_F(UiHooksTest, EveryHookWithoutAViewAnswersNothing) {
  // Most calls below only have to return without a view to work on. That the level changes among
  // them did nothing is seen at the end, where the scenario's current map is still the first.
  view.reset();
  EXPECT_EQ(ui::globals::GetCamera(), nullptr);
  EXPECT_FALSE(ui::globals::CanShowMap(second));
  EXPECT_FALSE(ui::globals::IsEntityInView(nullptr));
  const MapPos mouse = ui::globals::GetMouseMapPos();
  EXPECT_EQ(mouse.sp.x, 0);
  EXPECT_EQ(mouse.fp.x, 0.0f);
  MapPos pos;
  CDynCamera camera;
  ui::globals::SetCamera(camera);
  ui::globals::ResetCamera();
  ui::globals::SetCameraLock(1);
  ui::globals::SetCameraIdleMove(true);
  ui::globals::BlendCamera(camera, 100);
  ui::globals::BlendCameraDistance(30.0f, 100, true);
  ui::globals::BlendCameraFieldOfView(20.0f, 100, false);
  ui::globals::FollowEntities(SEntityIdGroup(), 100);
  ui::globals::MoveViewTo(pos, true);
  ui::globals::ShowMap(second);
  ui::globals::ShowNextMap(true);
  ui::globals::ShowPreviousMap(false);
  ui::globals::PlayIngameAnimation("Intro", 0);
  ui::globals::ShowQuestNotice("Q1");
  ui::FocusEntity(nullptr);
  ui::FocusSelection();
  EXPECT_EQ(scenario->GetCurrentMap(), first);
}

}  // namespace

namespace {

// Needs neither scenario nor view, so it uses the plain interface fixture.
class WallFitHookTest : public gameui_test::GameUiFixture {};

TEST_F(WallFitHookTest, TheInterfaceInstallsTheWallSiteFittingWhileItExists) {
  // The function pointer is global. It must be null beforehand, or finding it set after MakeUi
  // would not show who installed it.
  EXPECT_EQ(g_pfnWallSiteFit, nullptr);
  MakeUi();
  EXPECT_NE(g_pfnWallSiteFit, nullptr);
  ui::globals::DeleteGameUi();
  EXPECT_EQ(g_pfnWallSiteFit, nullptr);
}

}  // namespace
