// The map view's own camera moves: follows that end, level changes with
// their dip, camera blends, and in-game movies with their fades.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "files/Console.h"
#include "game/interface/MapView.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "game/players/Player.h"
#include "gui/Gui.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiMouseEvent.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/map/Map.h"

namespace {

using gameui_test::GameUiFixture;

// Stands in for the game clock. It moves only when a test assigns it, so every expected time is
// the start value of 1000 plus a duration: a follow of 5000 ms ends at 6000, a movie of 1000 ms at
// 2000.
DWORD s_CameraNow = 1000;
DWORD CameraTestNow() { return s_CameraNow; }

// The view with the renderer's loading and the fog of the followed units
// given by the test.
class CCameraTestView : public CMapView {
 public:
  CCameraTestView() : CMapView(SRect{0, 0, 640, 480}) {}
  bool hidden = false;

 protected:
  DWORD LoadRendererResources(CMap*) override { return 0; }
  // Gives the same answer for whichever entity is asked about, so any difference between own and
  // foreign units has to come from the view itself.
  bool IsHiddenFromLocalPlayer(SEntity*) override { return hidden; }
};

// A movie player that records the times it is set to.
class CRecordingMovie : public IMapViewMovie {
 public:
  bool Start(CW3Object*, const char* node) override {
    starts.push_back(node);
    return true;
  }
  LONG GetLength() override { return length; }
  void SetTime(LONG ms) override { times.push_back(ms); }
  void CopyCamera(CDynCamera* camera) override {
    ++copies;
    // A distance of 40 marks a camera written by the movie. It differs from the 26 that the end of
    // a movie restores, so the two can be told apart.
    if (camera != nullptr) camera->SetDistance(40.0f);
  }
  void Reset() override { ++resets; }
  LONG length = 1000;
  std::vector<std::string> starts;
  std::vector<LONG> times;
  int copies = 0;
  int resets = 0;
};

// Sets a console variable and registers it first if it is unknown; an index of 0 or less counts as
// not found. A failed ASSERT_GT leaves only this helper, so the calling test would run on with the
// failure recorded.
void SetVar(const char* name, const char* value) {
  int index = g_pConsole->FindVariable(name);
  if (index <= 0) g_pConsole->RegisterVariable(name, value, 0, nullptr, nullptr, &index);
  index = g_pConsole->FindVariable(name);
  ASSERT_GT(index, 0) << name;
  g_pConsole->SetVariableText(index, value);
}

std::string VarText(const char* name) {
  const int index = g_pConsole->FindVariable(name);
  // A missing variable gives an empty string, so a comparison with "0" fails instead of passing by
  // accident.
  return index > 0 ? std::string(g_pConsole->GetVariableString(index)) : std::string();
}

class MapViewCameraTest : public GameUiFixture {
 protected:
  // Puts the test's clock, entity table and world access in place before the view is created, and
  // keeps the previous table and access for TearDown. The map indices 0 and 1 matter: they decide
  // whether a level change counts as upwards or downwards.
  void SetUp() override {
    GameUiFixture::SetUp();
    CDynCamera::InitConsoleCommands();
    s_CameraNow = 1000;
    DynCameraSetGameClock(&CameraTestNow);
    m_SavedTable = g_pEntityTable;
    m_SavedAccess = GetWorldAccess();
    m_Table.reset(new SEntity[kEntityTableSize]());
    g_pEntityTable = m_Table.get();
    SetWorldAccess(&m_Access);
    view = std::make_unique<CCameraTestView>();
    view->SetMoviePlayer(&movie);
    first.m_iMapIndex = 0;
    second.m_iMapIndex = 1;
    view->SetMap(&first, false, false);
  }
  // The view goes first, while the table, access and clock it was created with are still in place.
  // The global table pointer is set back before the array is freed, so it never points at released
  // memory. The clock, the fade hold and the fade level are process-wide and would otherwise leak
  // into the next test.
  void TearDown() override {
    view.reset();
    SetWorldAccess(m_SavedAccess);
    g_pEntityTable = m_SavedTable;
    m_Table.reset();
    DynCameraSetGameClock(nullptr);
    CMapView::SetFadeHold(false);
    g_byGuiFadeLevel = 0;
    GameUiFixture::TearDown();
  }
  // A live unit in the slot.
  SEntity* Unit(WORD slot, BYTE owner, Vec3 centre) {
    SEntity& e = g_pEntityTable[slot];
    e.Id.kind = 1;
    e.Id.wId = slot;
    // The unique id is derived from the slot, for example 905 for slot 5, so each slot's unit has
    // its own and an id with another number in the same slot is stale.
    e.Id.uqId = 900u + slot;
    e.Owner = owner;
    e.fpCenterPos = centre;
    return &e;
  }
  SEntityIdGroup GroupOf(SEntity* e) {
    SEntityIdGroup group;
    group.AddId(e->Id);
    return group;
  }

  std::unique_ptr<SEntity[]> m_Table;
  SEntity* m_SavedTable = nullptr;
  IWorldAccess* m_SavedAccess = nullptr;
  CEntityWorldAccess m_Access;
  CRecordingMovie movie;
  // The maps and the movie are declared before the view that receives pointers to them, so they
  // outlive it when the members are destroyed in reverse order.
  CMap first{64, 64, nullptr};
  CMap second{64, 64, nullptr};
  std::unique_ptr<CCameraTestView> view;
};

TEST_F(MapViewCameraTest, AFollowOf5000MsEndsByItselfAndLeavesTheCameraFree) {
  SEntity* unit = Unit(5, CPlayer::GetLocalPlayerId(), Vec3{20.0f, 30.0f, 2.0f});
  view->StartFollow(GroupOf(unit), 5000);
  EXPECT_EQ(view->GetFollowEnd(), 6000u);
  EXPECT_FALSE(view->IsCameraMovedByUser());
  s_CameraNow = 3000;
  view->FollowStep();
  ASSERT_EQ(view->GetFollowGroup().iCount, 1);
  // The expected target is half of the unit's centre, with the unit's y landing on the camera's z:
  // (20, 30) becomes x 10 and z 15.
  EXPECT_FLOAT_EQ(view->GetCamera()->m_vTarget.x, 10.0f);
  EXPECT_FLOAT_EQ(view->GetCamera()->m_vTarget.z, 15.0f);
  s_CameraNow = 6000;
  view->FollowStep();
  EXPECT_EQ(view->GetFollowGroup().iCount, 1) << "not yet past its end";
  s_CameraNow = 6001;
  // Locked by hand so that the release is visible: the step that ends the follow has to clear the
  // lock itself.
  view->GetCamera()->m_bLocked = 1;
  view->FollowStep();
  EXPECT_EQ(view->GetFollowGroup().iCount, 0);
  EXPECT_EQ(view->GetFollowEnd(), 0u);
  EXPECT_FALSE(view->GetCamera()->m_bLocked) << "the camera stays free";
}

TEST_F(MapViewCameraTest, AFollowOfNoLiveUnitDoesNotStart) {
  SEntityIdGroup stale;
  EntityId gone;
  gone.wId = 7;
  // No unit was set up in slot 7, so the id 1234 matches nothing there and the group holds no live
  // member.
  gone.uqId = 1234;
  stale.AddId(gone);
  view->StartFollow(stale, 5000);
  EXPECT_EQ(view->GetFollowGroup().iCount, 0);
}

TEST_F(MapViewCameraTest, AMiddleDragDuringAFollowEndsItAtTheNextFrame) {
  SEntity* unit = Unit(5, CPlayer::GetLocalPlayerId(), Vec3{20.0f, 30.0f, 2.0f});
  view->StartFollow(GroupOf(unit), 60000);
  SGuiMouseEvent press;
  press.bMiddlePressed = true;
  press.bMiddleHeld = true;
  view->OnMouseEvent(press);
  SGuiMouseEvent drag;
  drag.bMiddleHeld = true;
  drag.nDx = 5;
  view->OnMouseEvent(drag);
  // The mouse event only marks the camera as moved by the user. The group stays filled until the
  // next FollowStep reads that mark and drops it.
  EXPECT_TRUE(view->IsCameraMovedByUser());
  EXPECT_EQ(view->GetFollowGroup().iCount, 1);
  view->FollowStep();
  EXPECT_EQ(view->GetFollowGroup().iCount, 0);
}

TEST_F(MapViewCameraTest, AFollowedUnitOfAnotherPlayerHiddenInTheFogEndsTheFollow) {
  const BYTE local = CPlayer::GetLocalPlayerId();
  const BYTE other = static_cast<BYTE>(local == 1 ? 2 : 1);
  SEntity* enemy = Unit(6, other, Vec3{20.0f, 30.0f, 2.0f});
  view->hidden = true;
  // The unit is reported hidden in all three cases. The follow ends only when the fog shader is on
  // and the unit belongs to someone else; with the shader off, or for an own unit, it goes on.
  const struct {
    const char* fog;
    BYTE owner;
    int left;
  } cases[] = {{"1", other, 0}, {"0", other, 1}, {"1", local, 1}};
  for (const auto& c : cases) {
    SetVar("gfx_Fogshader", c.fog);
    enemy->Owner = c.owner;
    // Started anew in each pass, because the first case has already ended its follow.
    view->StartFollow(GroupOf(enemy), 60000);
    view->FollowStep();
    EXPECT_EQ(view->GetFollowGroup().iCount, c.left) << c.fog << " " << int(c.owner);
  }
}

TEST_F(MapViewCameraTest, WithoutTheCameraEffectALevelChangeIsImmediate) {
  SetVar("ui_SetMapCameraFX", "0");
  // With the effect off the new level is there on return, without any LevelChangeStep.
  view->ChangeLevel(&second, false);
  EXPECT_EQ(view->GetShownMap(), &second);
  EXPECT_FALSE(view->IsLevelChangeRunning());
  EXPECT_TRUE(view->IsCameraMovedByUser());
}

TEST_F(MapViewCameraTest, ALevelChangeDipsTheCameraOverItsTime) {
  SetVar("ui_SetMapCameraFX", "1");
  SetVar("ui_SetMapCameraTime", "1001");  // half = 500
  SetVar("ui_SetMapCameraMove", "10");
  view->ChangeLevel(&second, true);  // upwards: index 0 to 1
  ASSERT_TRUE(view->IsLevelChangeRunning());
  EXPECT_TRUE(view->GetCamera()->m_bLocked);
  const float base = view->GetCamera()->m_vTarget.y;
  // With a half of 500 ms and a move of 10, 250 ms in gives -10 * 250 / 500 = -5. At exactly 500
  // ms the offset has already flipped to +10 while the first level is still shown; the second
  // appears only after that. The offset then shrinks to +5 at 750 ms and 0 at 1000 ms. The change
  // still runs at 2000 and ends at 2001.
  const struct {
    DWORD at;
    float height;
    CMap* shown;
    bool running;
  } steps[] = {{1250, base - 5.0f, &first, true},
               {1500, base + 10.0f, &first, true},
               {1750, base + 5.0f, &second, true},
               {2000, base, &second, true},
               {2001, base, &second, false}};
  for (const auto& s : steps) {
    s_CameraNow = s.at;
    view->LevelChangeStep();
    EXPECT_EQ(view->GetShownMap(), s.shown) << s.at;
    EXPECT_EQ(view->IsLevelChangeRunning(), s.running) << s.at;
    // The row that ends the change is left out here, since the lock is expected to be gone by
    // then; it is checked after the loop.
    if (s.running) {
      EXPECT_FLOAT_EQ(view->GetCamera()->m_vTarget.y, s.height) << s.at;
      EXPECT_TRUE(view->GetCamera()->m_bLocked) << s.at;
    }
  }
  EXPECT_FALSE(view->GetCamera()->m_bLocked);
}

TEST_F(MapViewCameraTest, ALevelChangeDownwardsDipsTheOtherWay) {
  SetVar("ui_SetMapCameraFX", "1");
  SetVar("ui_SetMapCameraTime", "1001");
  SetVar("ui_SetMapCameraMove", "10");
  // Begins on the level with index 1, so that going to index 0 is a downward change and both
  // offsets swap their signs: +5 on the way, then -10 at the half.
  view->SetMap(&second, false, false);
  view->ChangeLevel(&first, false);
  const float base = view->GetCamera()->m_vTarget.y;
  s_CameraNow = 1250;
  view->LevelChangeStep();
  EXPECT_FLOAT_EQ(view->GetCamera()->m_vTarget.y, base + 5.0f);
  s_CameraNow = 1500;
  view->LevelChangeStep();
  EXPECT_FLOAT_EQ(view->GetCamera()->m_vTarget.y, base - 10.0f);
}

TEST_F(MapViewCameraTest, ALevelChangeOfNoLengthShowsTheLevelInTheFirstStep) {
  SetVar("ui_SetMapCameraFX", "1");
  // Halved in whole milliseconds, as 1001 gives 500, both times give 0, so progress cannot be
  // computed as elapsed time over the half. The clock does not move either: the first step has to
  // finish the change at zero elapsed time.
  for (const char* time : {"0", "1"}) {
    view->SetMap(&first, false, false);
    SetVar("ui_SetMapCameraTime", time);
    view->ChangeLevel(&second, false);
    ASSERT_TRUE(view->IsLevelChangeRunning()) << time;
    view->LevelChangeStep();
    EXPECT_EQ(view->GetShownMap(), &second) << time;
    EXPECT_FALSE(view->IsLevelChangeRunning()) << time;
    EXPECT_FALSE(view->GetCamera()->m_bLocked) << time;
  }
}

TEST_F(MapViewCameraTest, ATransitionBlendsAndLeavesTheLimitsOff) {
  SetVar("cam_LimitsEnable", "1");
  CDynCamera from(*view->GetCamera());
  CDynCamera to(*view->GetCamera());
  from.m_fDistance = 20.0f;
  to.m_fDistance = 30.0f;
  // The third argument is the duration and the fourth the start time. Halfway, at 1500, the
  // distance is 20 + (30 - 20) * 0.5 = 25.
  view->StartTransition(from, to, 1000, 1000);
  s_CameraNow = 1500;
  view->TransitionStep();
  EXPECT_FLOAT_EQ(view->GetCamera()->m_fDistance, 25.0f);
  EXPECT_TRUE(view->GetCamera()->m_bLocked);
  EXPECT_EQ(VarText("cam_LimitsEnable"), "0");
  s_CameraNow = 2000;
  view->TransitionStep();
  EXPECT_TRUE(view->IsTransitionActive()) << "ends once the time is exceeded";
  s_CameraNow = 2001;
  view->TransitionStep();
  EXPECT_FALSE(view->IsTransitionActive());
  EXPECT_FLOAT_EQ(view->GetCamera()->m_fDistance, 30.0f);
  EXPECT_FALSE(view->GetCamera()->m_bLocked);
  // The limits were on before the blend and are not switched back on by its end, so whoever needs
  // them afterwards has to set the variable again.
  EXPECT_EQ(VarText("cam_LimitsEnable"), "0");
}

TEST_F(MapViewCameraTest, ATransitionOfNoDurationTakesTheTargetInTheFirstStep) {
  CDynCamera to(*view->GetCamera());
  to.m_fFieldOfView = 20.0f;
  view->StartTransition(*view->GetCamera(), to, 0, 1000);
  // The clock still stands at the start time, yet the blend is complete; a duration of zero does
  // not wait for a later tick as the other blends do.
  view->TransitionStep();
  EXPECT_FALSE(view->IsTransitionActive());
  EXPECT_FLOAT_EQ(view->GetCamera()->m_fFieldOfView, 20.0f);
}

TEST_F(MapViewCameraTest, ACancellableBlendEndsWhenTheUserMovesTheCamera) {
  view->TransitionDistance(*view->GetCamera(), 40.0f, 1000, true, 1000);
  SGuiMouseEvent press;
  press.bMiddlePressed = true;
  press.bMiddleHeld = true;
  view->OnMouseEvent(press);
  SGuiMouseEvent drag;
  drag.bMiddleHeld = true;
  drag.nDy = 3;
  view->OnMouseEvent(drag);
  // Only 100 of the 1000 ms have passed, so it is the drag and not the time that ends the blend.
  s_CameraNow = 1100;
  view->TransitionStep();
  EXPECT_FALSE(view->IsTransitionActive());
  EXPECT_FALSE(view->GetCamera()->m_bLocked);
}

TEST(MovieFadeLevel, FadesInAndOutOverTwoSeconds) {
  // t is the time since the start and r the time left. The fade-in follows 256 - t * 0.0005 * 255:
  // 128 at 1000 ms, 1 at 2000 ms, and 0 after that. At t 0 it would give 256, which does not fit a
  // byte, and 254 is wanted; a negative t gives the same. The fade-out rises with (2000 - r) *
  // 0.0005 * 255: 0 at r 2000, 127 at r 1000, 255 at r 0.
  const struct {
    LONG t, r;
    // Past the end (r -1) the hold keeps a fade-out at 255, where it is 254 without it. With
    // neither fade set, the hold keeps the current level, and without it the level drops to 0.
    bool in, out, hold;
    // The current level is returned unchanged while a fade-out is still more than 2000 ms away, as
    // in the row that wants 9.
    BYTE current, want;
  } cases[] = {
      {0, 5000, true, false, false, 7, 254},      {1000, 4000, true, false, false, 7, 128},
      {2000, 3000, true, false, false, 7, 1},     {2001, 2999, true, false, false, 7, 0},
      {3000, 2000, false, true, false, 7, 0},     {4000, 1000, false, true, false, 7, 127},
      {5000, 0, false, true, false, 7, 255},      {5001, -1, false, true, false, 7, 254},
      {5001, -1, false, true, true, 7, 255},      {1000, 4000, false, false, true, 7, 7},
      {1000, 4000, false, true, false, 9, 9},     {1000, 4000, false, false, false, 9, 0},
      {-5, 4000, true, false, false, 7, 254},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MovieFadeLevel(c.t, c.r, c.in, c.out, c.hold, c.current), c.want) << c.t << " " << c.r;
}

TEST_F(MapViewCameraTest, AMovieStartedByTheEndListenerRunsFromTheOldEnd) {
  view->SetMovieFades(true, false);
  view->StartMovie(nullptr);
  ASSERT_EQ(view->GetMode(), MAPVIEW_PLAYING_MOVIE);
  EXPECT_EQ(movie.starts, (std::vector<std::string>{"cameraShape1"}));
  EXPECT_EQ(view->GetMovieEnd(), 2000u);
  s_CameraNow = 2000;
  view->MovieStep();
  // At exactly the end time the movie is still drawn, at its last point, and the end listener is
  // not due yet.
  EXPECT_EQ(movie.times.back(), 1000);
  EXPECT_EQ(g_byGuiFadeLevel, 128) << "the fade-in after 1000 ms";
  // The listener starts the next movie from inside the MovieStep that ends the old one, so that
  // step has to cope with the movie changing under it.
  view->m_MovieEndEvent.push_back([this] {
    view->StartMovie(nullptr);
    return true;
  });
  s_CameraNow = 2040;
  view->MovieStep();
  EXPECT_EQ(view->GetMode(), MAPVIEW_PLAYING_MOVIE);
  // The new movie starts at the old end, 2000, and not at the 2040 of the step that noticed it, so
  // chained movies lose no time to the frame rate.
  EXPECT_EQ(view->GetMovieStart(), 2000u);
  EXPECT_EQ(view->GetMovieEnd(), 3000u);
  EXPECT_EQ(movie.times.back(), 40) << "the next movie is drawn at its 40 ms point";
  EXPECT_EQ(g_byGuiFadeLevel, static_cast<BYTE>(256.0f - 40.0f * 0.0005f * 255.0f));
}

TEST_F(MapViewCameraTest, AMovieEndWithoutAListenerRestoresTheCamera) {
  first.m_fCameraStartX = 12.0f;
  first.m_fCameraStartY = 14.0f;
  view->StartMovie(nullptr);
  s_CameraNow = 2100;
  view->MovieStep();
  EXPECT_EQ(view->GetMode(), MAPVIEW_NORMAL);
  EXPECT_EQ(movie.resets, 1);
  // The step comes 100 ms late, but the time is held at the length of 1000 instead of running on
  // to 1100.
  EXPECT_EQ(movie.times.back(), 1000) << "set to the movie's end";
  const CDynCamera& camera = *view->GetCamera();
  EXPECT_FLOAT_EQ(camera.m_vTarget.x, 12.0f);
  EXPECT_FLOAT_EQ(camera.m_vTarget.z, 14.0f);
  EXPECT_FLOAT_EQ(camera.m_fDistance, 26.0f);
  EXPECT_FLOAT_EQ(camera.m_fDistanceMin, 22.0f);
  EXPECT_FLOAT_EQ(camera.m_fDistanceMax, 28.0f);
  EXPECT_FLOAT_EQ(camera.m_fFieldOfView, 32.0f);
  // The pitch is set to 70 while its rest value is 55, so the two differ on purpose right after a
  // movie.
  EXPECT_FLOAT_EQ(camera.m_fPitch, 70.0f);
  EXPECT_FLOAT_EQ(camera.m_fRestRotX, 55.0f) << "the pitch eases back to 55";
  EXPECT_FLOAT_EQ(camera.m_fNearPlane, 1.0f);
  EXPECT_FLOAT_EQ(camera.m_fFarPlane, 150.0f);
  // Outside the movie mode nothing more happens.
  view->EndMovie();
  EXPECT_EQ(movie.resets, 1);
}

// A movie stopped where it is lets go of its player and keeps the camera of
// its last step.
TEST_F(MapViewCameraTest, AStoppedMovieKeepsItsLastCamera) {
  view->StartMovie(nullptr);
  s_CameraNow = 1500;
  view->MovieStep();
  // An end of the movie would take the camera to the map's start.
  first.m_fCameraStartX = 12.0f;
  // Set only after the step, so that a wrongly taken end would move the target to 12 and 14 and
  // show up in the comparisons below.
  first.m_fCameraStartY = 14.0f;
  const float x = view->GetCamera()->m_vTarget.x;
  const float distance = view->GetCamera()->m_fDistance;
  const std::size_t steps = movie.times.size();
  view->StopMovie();
  EXPECT_EQ(view->GetMode(), MAPVIEW_NORMAL);
  EXPECT_EQ(movie.resets, 1);
  EXPECT_EQ(movie.times.size(), steps) << "no step to the movie's end";
  EXPECT_FLOAT_EQ(view->GetCamera()->m_vTarget.x, x);
  EXPECT_FLOAT_EQ(view->GetCamera()->m_fDistance, distance);
  view->StopMovie();
  // A second stop finds no movie playing and must not reset the player again.
  EXPECT_EQ(movie.resets, 1);
}

}  // namespace
