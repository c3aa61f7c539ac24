// The camera's bounds on the started sample skirmish: the scroll keys held
// towards each edge of the map carry the view to the bounds its playable
// rectangle gives and no further, whatever the lean and the pending moves
// of the dynamic camera; the minimap's jump to a far corner is held at them
// too. In a child process (the game data and the game server are
// process-wide).
#include <gtest/gtest.h>

#include <cstdio>

#include "game/interface/GameUi.h"
#include "game/interface/MapView.h"
#include "game/interface/tests/CommandCardSupport.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "platform/win32/Win32Time.h"
#include "world/map/Map.h"

namespace card_test {
namespace {

class CameraBoundsSessionTest : public gameui_test::GameUiFixture {};

// One pass of the interface's scrolling and the camera's frame step, the
// view's matrices built as the frame builds them (which holds the target in
// its bounds); the tick count moves by a pass.
void Pass(CDynCamera* camera) {
  g_dwTestTick += 33;
  g_pGameUi->ScrollMap();
  camera->Update();
  (void)camera->GetViewMatrix();
}

TEST_F(CameraBoundsSessionTest, TheViewStopsAtTheBoundsOfThePlayableRectangle) {
  const int answer = SimTestInChild([] {
    ui::InstallGameControlCalls();
    CHILD_CHECK(StartCommanderGame() && g_pGameUi != nullptr && g_pMapView != nullptr);
    // The camera's switches as the start-up registers them.
    CDynCamera::InitConsoleCommands();
    CMap* map = g_pMapView->GetShownMap();
    CDynCamera* camera = g_pMapView->GetCamera();
    CHILD_CHECK(map != nullptr && camera != nullptr);
    // The bounds of the sample's map (its playable rectangle in cells, a
    // border of two units inside its 128 x 128): halved, 10 in from the
    // sides and 6 from the top and the bottom.
    const SPlayableRect& play = map->m_PlayRect;
    const float minX = static_cast<float>(play.x0 / 2 + 10), maxX = static_cast<float>(play.x1 / 2 - 10);
    const float minZ = static_cast<float>(play.y0 / 2 + 6), maxZ = static_cast<float>(play.y1 / 2 - 6);
    CHILD_CHECK(minX == 12.0f && maxX == 116.0f && minZ == 8.0f && maxZ == 120.0f);
    // The limits hold once the first frame has established the camera.
    camera->m_bLimitsEnabled = 1;
    const struct {
      const char* key;
      float x, z;  // where the view stops (-1: the coordinate the key leaves)
    } edges[] = {{"ui_CameraGoLeft", minX, -1.0f},
                 {"ui_CameraGoForward", -1.0f, minZ},
                 {"ui_CameraGoRight", maxX, -1.0f},
                 {"ui_CameraGoBack", -1.0f, maxZ}};
    for (const auto& edge : edges) {
      g_pConsole->Execute("set %s 1", edge.key);
      for (int pass = 0; pass < 300; ++pass) {
        Pass(camera);
        const D3DXVECTOR3& at = camera->m_vTarget;
        if (at.x < minX || at.x > maxX || at.z < minZ || at.z > maxZ) {
          std::fprintf(stderr, "%s: the view at %g, %g after %d passes\n", edge.key, at.x, at.z, pass);
          return 2;
        }
      }
      g_pConsole->Execute("set %s 0", edge.key);
      for (int pass = 0; pass < 60; ++pass) Pass(camera);
      if (edge.x >= 0.0f) CHILD_CHECK(camera->m_vTarget.x == edge.x);
      if (edge.z >= 0.0f) CHILD_CHECK(camera->m_vTarget.z == edge.z);
    }
    // A jump past a corner (the minimap's, a unit's) stops at the corner.
    camera->SetGroundPosition(-40.0f, 400.0f);
    (void)camera->GetViewMatrix();
    CHILD_CHECK(camera->m_vTarget.x == minX && camera->m_vTarget.z == maxZ);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

}  // namespace
}  // namespace card_test
