// The map view's own moves of its camera: centring, following units,
// changing map levels with a dip, blending between cameras and playing
// in-game movies with their fades.
#include <algorithm>

#include "engine/world/WorldRenderer.h"
#include "files/Console.h"
#include "game/interface/MapView.h"
#include "game/interface/UiGlobals.h"
#include "game/players/Player.h"
#include "gui/Gui.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityVisibility.h"
#include "world/map/Map.h"

namespace {

// The movie's camera node.
constexpr const char* kMovieCameraNode = "cameraShape1";
// The fades of a movie last 2 seconds.
constexpr LONG kMovieFadeTime = 2000;
// This is 1 / kMovieFadeTime, so a fade covers its whole range in exactly that time. The two
// constants have to change together.
constexpr float kMovieFadeRate = 0.0005f;

// One flag for the whole program, not one per view. MovieStep reads it in each movie frame.
bool s_bFadeHold = false;

bool CameraVarSet(const char* name) { return ui::ConsoleNumber(name) != 0.0f; }

// An index of 0 or below counts as not found, and then nothing is written.
void CameraSetConsoleText(const char* name, const char* value) {
  if (g_pConsole == nullptr) return;
  const int index = g_pConsole->FindVariable(name);
  if (index > 0) g_pConsole->SetVariableText(index, value);
}

// The world renderer's camera track as the movie player.
class CRendererMovie : public IMapViewMovie {
 public:
  // Exactly one status counts as a started track; any other value is reported as a failure.
  bool Start(CW3Object* animation, const char* cameraNode) override {
    if (g_pWorldRenderer == nullptr || animation == nullptr) return false;
    return g_pWorldRenderer->GetCameraTrack().Start(animation, cameraNode) == 0x00048000u;
  }
  // Without a renderer the length is 0, so StartMovie sets the movie's end equal to its start and
  // the movie ends at the first step with a later clock.
  LONG GetLength() override { return g_pWorldRenderer != nullptr ? g_pWorldRenderer->GetCameraTrack().Duration() : 0; }
  void SetTime(LONG milliseconds) override {
    if (g_pWorldRenderer != nullptr) g_pWorldRenderer->GetCameraTrack().SetElapsed(milliseconds);
  }
  // The camera is left untouched unless the track is running, so a caller that wants the last
  // frame has to copy it before Reset.
  void CopyCamera(CDynCamera* camera) override {
    if (g_pWorldRenderer != nullptr && g_pWorldRenderer->GetCameraTrack().IsRunning())
      g_pWorldRenderer->GetCameraTrack().UpdateCamera(camera);
  }
  void Reset() override {
    if (g_pWorldRenderer != nullptr) g_pWorldRenderer->GetCameraTrack().Stop();
  }
};

CRendererMovie s_RendererMovie;

}  // namespace

void CMapView::SetFadeHold(bool on) { s_bFadeHold = on; }
bool CMapView::GetFadeHold() { return s_bFadeHold; }

IMapViewMovie& CMapView::MoviePlayer() { return m_pMoviePlayer != nullptr ? *m_pMoviePlayer : s_RendererMovie; }

// Here t is the time since the movie's start and r the time left, both in milliseconds. The fade
// out is tested first, so it wins where a short movie has both fades overlapping. Fading out, r =
// 2000 gives 0, r = 1000 gives 127 and r = 0 gives 255. Fading in, t = 1 gives 255, t = 1000 gives
// 128 and t = 2000 gives 1. Past the end the level is 254 unless the hold is on.
BYTE MovieFadeLevel(LONG t, LONG r, bool fadeIn, bool fadeOut, bool hold, BYTE current) {
  t = std::max<LONG>(t, 0);
  if (r < 0 && !hold) return 254;
  if (fadeOut && r <= kMovieFadeTime) {
    const float level = 255.0f - static_cast<float>(std::max<LONG>(r, 0)) * kMovieFadeRate * 255.0f;
    return static_cast<BYTE>(static_cast<LONG>(level));
  }
  if (fadeIn && t <= kMovieFadeTime) {
    if (t == 0) return 254;
    const float level = 256.0f - static_cast<float>(t) * kMovieFadeRate * 255.0f;
    return static_cast<BYTE>(std::min<LONG>(static_cast<LONG>(level), 255));
  }
  // Outside the fades the level drops to 0, but a hold or a coming fade out keeps whatever level
  // is set now.
  if (!hold && !fadeOut) return 0;
  return current;
}

// ---------------------------------------------------------------- centring

void CMapView::CenterOnMapPos(const MapPos& pos, DWORD time) {
  if (m_pCamera == nullptr) return;
  // A lock blocks only the immediate jump; a timed move goes through and lifts the lock for its
  // own call below.
  if (m_pCamera->m_bLocked && time == 0) return;
  if (!pos.IsValid()) return;
  CMap* level = pos.GetMap();
  if (level != nullptr && level->m_pWorld == nullptr) {
    // A map of an entity without world data: the map that entity stands on.
    if (SEntity* owner = pos.eidMap.Resolve())
      if (CMap* standing = owner->mpPos.GetMap()) level = standing;
  }
  if (level != nullptr && level != m_pShownMap) SetMap(level, true, true);
  // Camera units are half of map units: a map position of (40, 60) puts the camera at ground (20,
  // 30).
  const float x = pos.fp.x * 0.5f;
  const float z = pos.fp.y * 0.5f;
  if (time != 0) {
    // The lock is lifted only while the move is started and is then put back as it was found.
    const BOOL locked = m_pCamera->m_bLocked;
    m_pCamera->m_bLocked = 0;
    m_pCamera->MoveTo(x, z, time);
    m_pCamera->m_bLocked = locked;
  } else {
    m_pCamera->SetGroundPosition(x, z);
  }
}

void CMapView::CenterOnEntity(SEntity* entity) {
  if (m_pCamera == nullptr || m_pCamera->m_bLocked || entity == nullptr || !entity->Id.IsValid()) return;
  CMap* level = entity->mpPos.GetMap();
  if (level != nullptr && level != m_pShownMap) SetMap(level, true, true);
  // The entity's z is its height and becomes the camera's y, while its y becomes the camera's z. A
  // centre of (40, 60, 5) gives (20, 5, 30).
  m_pCamera->SetPosition(entity->fpCenterPos.x * 0.5f, entity->fpCenterPos.z, entity->fpCenterPos.y * 0.5f);
}

void CMapView::SetCameraState(const CDynCamera& camera) {
  // Counts as a move by the user, so an unlocked follow and a cancellable transition both give way
  // at their next step.
  m_bCameraMovedByUser = true;
  m_pCamera->CopyFrom(camera);
  m_pCamera->StopTimedMove();
}

// ---------------------------------------------------------------- follow

bool CMapView::IsHiddenFromLocalPlayer(SEntity* entity) {
  return !IsEntityVisibleToPlayer(entity, CPlayer::GetLocalPlayerId());
}

// An earlier follow is dropped even if the new group holds no valid entity. Clearing the moved
// flag means that only camera moves made from now on can end this follow.
void CMapView::StartFollow(const SEntityIdGroup& group, DWORD time) {
  m_FollowGroup.Clear();
  if (group.CountValid() < 1) return;
  m_FollowGroup = group;
  m_dwFollowEnd = DynCameraGameNow() + time;
  m_bCameraMovedByUser = false;
}

void CMapView::StopFollow() {
  if (m_FollowGroup.iCount > 0 && m_pCamera != nullptr) m_pCamera->m_bLocked = 0;
  m_FollowGroup.Clear();
  m_dwFollowEnd = 0;
}

// The tests run in order of weight: a foreign target lost in the fog, the time running out, a move
// by the user, and only then the centring on the group's first entity. A group without a living
// entity ends the follow.
void CMapView::FollowStep() {
  if (m_FollowGroup.iCount <= 0 || m_pCamera == nullptr) return;
  const BOOL locked = m_pCamera->m_bLocked;
  // CenterOnEntity does nothing on a locked camera, so the lock has to be off while the target is
  // centred.
  m_pCamera->m_bLocked = 0;
  SEntity* target = m_FollowGroup.FirstEntity();
  const int local = CPlayer::GetLocalPlayerId();
  if (target != nullptr && target->Owner != local && IsHiddenFromLocalPlayer(target) &&
      CameraVarSet("gfx_Fogshader")) {
    StopFollow();
  } else if (static_cast<LONG>(DynCameraGameNow() - m_dwFollowEnd) > 0) {
    m_FollowGroup.Clear();
    m_dwFollowEnd = 0;
    return;
  } else if (!locked && m_bCameraMovedByUser) {
    StopFollow();
  } else if (target != nullptr) {
    CenterOnEntity(target);
  } else {
    StopFollow();
  }
  if (locked) m_pCamera->m_bLocked = locked;
}

// ---------------------------------------------------------------- levels

void CMapView::ChangeLevel(CMap* map, bool keepCamera) {
  if (map == nullptr || map == m_pShownMap || m_pCamera == nullptr) return;
  // With the effect switched off the level changes at once, and the moved flag lets a running
  // follow end instead of pulling the view back.
  if (!CameraVarSet("ui_SetMapCameraFX")) {
    SetMap(map, true, keepCamera);
    m_bCameraMovedByUser = true;
    return;
  }
  m_pCamera->m_bLocked = 1;
  m_dwLevelChangeStart = DynCameraGameNow();
  // A start of 0 means that no level change is running, so a clock reading of exactly 0 is stored
  // as 1.
  if (m_dwLevelChangeStart == 0) m_dwLevelChangeStart = 1;
  m_pLevelChangeTarget = map;
  m_bLevelChangeUpwards = m_pShownMap != nullptr && m_pShownMap->m_iMapIndex < map->m_iMapIndex;
  // Settle runs with the lock lifted, and the base height is read after it, so the dip starts from
  // the settled height. The lock then keeps other moves out until LevelChangeStep lifts it.
  m_pCamera->m_bLocked = 0;
  m_pCamera->Settle();
  m_pCamera->m_bLocked = 1;
  m_fLevelChangeBaseHeight = m_pCamera->m_vTarget.y;
  m_bLevelChangeKeepCamera = keepCamera;
}

// The dip of a level change: down (or up) to the dip's height at half the
// time, the new level shown there, and back. A length below 2 (half 0)
// shows the level in the first step.
void CMapView::LevelChangeStep() {
  if (m_dwLevelChangeStart == 0 || m_pCamera == nullptr) return;
  const LONG half = static_cast<LONG>(ui::ConsoleNumber("ui_SetMapCameraTime")) / 2;
  const LONG elapsed = static_cast<LONG>(DynCameraGameNow() - m_dwLevelChangeStart);
  m_pCamera->m_bLocked = 0;
  if (elapsed > half || half <= 0) {
    // Once the target is the shown map this is skipped, so later steps of the second half don't
    // switch again. The base height is read anew because the ground of the new level may lie
    // elsewhere.
    if (m_pLevelChangeTarget != nullptr && m_pLevelChangeTarget != m_pShownMap) {
      SetMap(m_pLevelChangeTarget, true, m_bLevelChangeKeepCamera);
      m_pCamera->Settle();
      m_fLevelChangeBaseHeight = m_pCamera->m_vTarget.y;
    }
    if (elapsed > 2 * half || half <= 0) {
      // Clearing the start hands the camera back to the follow in StepCamera, and the return
      // leaves it unlocked.
      m_dwLevelChangeStart = 0;
      m_pLevelChangeTarget = nullptr;
      return;
    }
  }
  const float move = ui::ConsoleNumber("ui_SetMapCameraMove");
  float height = 0.0f;
  if (elapsed < half) {
    // The half is above 0 here, since the branch above returns for anything else. With a time of
    // 1000 and a move of 6, 250 ms gives 3 and 750 ms gives 3 again with the opposite sign. Going
    // upwards the offset is negative first and positive after the middle.
    height = move * static_cast<float>(elapsed) / static_cast<float>(half);
    if (m_bLevelChangeUpwards) height = -height;
  } else {
    height = move * static_cast<float>(2 * half - elapsed) / static_cast<float>(half);
    if (!m_bLevelChangeUpwards) height = -height;
  }
  m_pCamera->SetHeight(m_fLevelChangeBaseHeight + height);
  m_pCamera->m_bLocked = 1;
}

// ---------------------------------------------------------------- transitions

void CMapView::StartTransition(const CDynCamera& from, const CDynCamera& to, DWORD duration, DWORD start) {
  if (m_pCamera == nullptr) return;
  // The three cameras are created at the first transition and reused by later ones.
  if (m_pSavedCamera == nullptr) m_pSavedCamera = new CDynCamera();
  if (m_pTransitionFrom == nullptr) m_pTransitionFrom = new CDynCamera();
  if (m_pTransitionTo == nullptr) m_pTransitionTo = new CDynCamera();
  m_pSavedCamera->CopyFrom(*m_pCamera);
  m_pTransitionFrom->CopyFrom(from);
  m_pTransitionTo->CopyFrom(to);
  m_dwTransitionDuration = duration;
  m_dwTransitionStart = start;
  // Reset here, so the callers that allow cancelling have to set it after this call.
  m_bTransitionCancellable = false;
  m_bTransitionActive = true;
  m_bCameraMovedByUser = false;
}

void CMapView::TransitionDistance(const CDynCamera& camera, float distance, DWORD duration, bool cancellable,
                                  DWORD start) {
  // Both ends start as the same camera; only the distance of the target end is then changed, so
  // the blend moves nothing else.
  StartTransition(camera, camera, duration, start);
  if (m_pTransitionTo == nullptr) return;
  m_pTransitionTo->SetDistance(distance);
  m_bTransitionCancellable = cancellable;
}

void CMapView::TransitionFieldOfView(const CDynCamera& camera, float fieldOfView, DWORD duration, bool cancellable,
                                     DWORD start) {
  StartTransition(camera, camera, duration, start);
  if (m_pTransitionTo == nullptr) return;
  m_pTransitionTo->SetFieldOfView(fieldOfView);
  m_bTransitionCancellable = cancellable;
}

// A duration of 0 takes the target state in the first step.
void CMapView::TransitionStep() {
  if (!m_bTransitionActive || m_pCamera == nullptr) return;
  m_pCamera->m_bLocked = 0;
  const LONG elapsed = static_cast<LONG>(DynCameraGameNow() - m_dwTransitionStart);
  if (m_dwTransitionDuration == 0 || elapsed > static_cast<LONG>(m_dwTransitionDuration)) {
    // Only the CW3Camera part is assigned, so what CDynCamera adds to it is not taken from the
    // target.
    static_cast<CW3Camera&>(*m_pCamera) = static_cast<const CW3Camera&>(*m_pTransitionTo);
    m_pCamera->m_bLocked = 0;
    m_bTransitionActive = false;
    return;
  }
  // A cancelled transition leaves the camera where the last step put it, unlocked for the user.
  if (m_bTransitionCancellable && m_bCameraMovedByUser) {
    m_bTransitionActive = false;
    return;
  }
  CameraSetConsoleText("cam_LimitsEnable", "0");
  // A start in the future gives a negative elapsed time, which holds the blend at its first
  // camera. After 250 of 1000 ms the factor is 0.25.
  const float t = static_cast<float>(std::max<LONG>(elapsed, 0)) / static_cast<float>(m_dwTransitionDuration);
  m_pCamera->Interpolate(*m_pTransitionFrom, *m_pTransitionTo, t);
  // Locked between steps, so that CenterOnEntity and immediate centring can't disturb the blend;
  // the next step lifts the lock again.
  m_pCamera->m_bLocked = 1;
}

// ---------------------------------------------------------------- movies

void CMapView::StartMovie(CW3Object* animation) {
  if (m_FollowGroup.iCount > 0 && m_pCamera != nullptr) m_pCamera->m_bLocked = 0;
  m_FollowGroup.Clear();
  m_dwFollowEnd = 0;
  ClearPicked();
  m_HoverId = EntityId();
  m_pHover = nullptr;
  MoviePlayer().Start(animation, kMovieCameraNode);
  SetMode(MAPVIEW_PLAYING_MOVIE);
  m_dwMovieStart = DynCameraGameNow();
  // A negative length counts as 0, so the end never lies before the start.
  m_dwMovieEnd = m_dwMovieStart + static_cast<DWORD>(std::max<LONG>(MoviePlayer().GetLength(), 0));
}

void CMapView::MovieStep() {
  const DWORD now = DynCameraGameNow();
  if (static_cast<LONG>(now - m_dwMovieEnd) > 0) {
    const DWORD overshoot = now - m_dwMovieEnd;
    // The built-in ending runs only if the end call reports that nobody handled it.
    if (!FireMovieEnd()) EndMovie();
    // If the end call has started another movie, this moves its start back to the moment the old
    // one ended. With an old end of 10000 and a clock of 10016, a start of 10016 becomes 10000 and
    // the new movie stands at 16 ms.
    m_dwMovieStart -= overshoot;
    m_dwMovieEnd -= overshoot;
  }
  // The ending above may have left the movie mode, and then neither the fade nor the camera may be
  // touched any more.
  if (m_iMode != MAPVIEW_PLAYING_MOVIE) return;
  const LONG t = static_cast<LONG>(now - m_dwMovieStart);
  const LONG r = static_cast<LONG>(m_dwMovieEnd - now);
  g_byGuiFadeLevel = MovieFadeLevel(t, r, m_bMovieFadeIn, m_bMovieFadeOut, s_bFadeHold, g_byGuiFadeLevel);
  MoviePlayer().SetTime(std::max<LONG>(t, 0));
  MoviePlayer().CopyCamera(m_pCamera);
}

void CMapView::EndMovie() {
  if (m_iMode != MAPVIEW_PLAYING_MOVIE || m_pCamera == nullptr) return;
  IMapViewMovie& player = MoviePlayer();
  // The last frame is set and copied before Reset, because the renderer's track gives its camera
  // only while it runs. After that the camera goes to the map's start with the normal view's
  // settings.
  player.SetTime(static_cast<LONG>(m_dwMovieEnd - m_dwMovieStart));
  player.CopyCamera(m_pCamera);
  player.Reset();
  CDynCamera& camera = *m_pCamera;
  camera.m_bLocked = 0;
  if (m_pShownMap != nullptr) camera.SetGroundPosition(m_pShownMap->m_fCameraStartX, m_pShownMap->m_fCameraStartY);
  camera.Settle();
  camera.SetAngles(CDynCamera::kRestRotX, CDynCamera::kRestRotY);
  camera.SetFieldOfView(32.0f);
  camera.SetDistance(26.0f);
  camera.m_fDistanceMin = 22.0f;
  camera.m_fDistanceMax = 28.0f;
  camera.SetClipPlanes(1.0f, 150.0f);
  camera.ResetMotion();
  camera.SetAngles(70.0f, 0.0f);
  SetMode(MAPVIEW_NORMAL);
  m_bMoved = true;
  // Empties the drag box, so that none from before the movie remains.
  m_DragRect = RECT{0, 0, 0, 0};
}

// Unlike EndMovie, this leaves the camera where the movie last put it and does not set the normal
// view's angles and distances again.
void CMapView::StopMovie() {
  if (m_iMode != MAPVIEW_PLAYING_MOVIE) return;
  MoviePlayer().Reset();
  SetMode(MAPVIEW_NORMAL);
  m_bMoved = true;
}

// ---------------------------------------------------------------- frame

void CMapView::StepCamera() {
  if (m_iMode == MAPVIEW_PLAYING_MOVIE) {
    // The movie's camera stands as its track puts it: the camera's own
    // step would pull it onto the ground and turn it back to its rest
    // angles.
    MovieStep();
    // If the movie ended in this step, the camera goes on to the transition and to its own update
    // in the same frame.
    if (m_iMode == MAPVIEW_PLAYING_MOVIE) return;
  } else if (m_dwLevelChangeStart != 0) {
    LevelChangeStep();
  } else {
    FollowStep();
  }
  // Comes after the other steps, so a running transition overrides the position they set.
  TransitionStep();
  if (m_pCamera != nullptr) m_pCamera->Update();
}
