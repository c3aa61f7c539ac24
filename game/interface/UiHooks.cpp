/*
 * Lets other parts steer the map view's camera, shown level and follow target through free
 * functions over the global map view. Camera settings are changed on a copy of the view's camera
 * and handed back through one setter, which also marks the view for an update. Timed moves are
 * passed to the view with a snapshot as their start. Level changes first pass a common permission
 * check, and the scenario's current map is then kept in step with the level shown. The scenario
 * and the multiplayer answer come from two overridable values, with the running session as the
 * fallback.
 */
#include "game/interface/UiHooks.h"

#include "game/interface/MapView.h"
#include "game/interface/UiCommander.h"
#include "game/interface/UiGlobals.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "game/settings/GameSettings.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityRefs.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"

namespace {

// The map flag of a level everybody may look at.
constexpr DWORD kHookMapAlwaysVisible = 0x4;
// The settings' visibility that shows every level.
constexpr int kHookVisibilityExplored = 1;

// Null means that the session's scenario is used.
CScenario* s_pHookScenario = nullptr;
// Negative asks the session, 0 forces single player and a positive value forces multiplayer.
int s_iHookMultiplayer = -1;

CMapView* HookView() { return g_pMapView; }

CDynCamera* ViewCamera() { return g_pMapView != nullptr ? g_pMapView->GetCamera() : nullptr; }

CScenario* HookScenario() { return s_pHookScenario != nullptr ? s_pHookScenario : g_GameControl.GetScenario(); }

bool HookMultiplayer() {
  return s_iHookMultiplayer >= 0 ? s_iHookMultiplayer != 0 : g_GameControl.IsMultiplayer();
}

// The scenario's current map becomes the one the view shows.
void FollowShownMap() {
  CScenario* scenario = HookScenario();
  if (scenario != nullptr && g_pMapView != nullptr && g_pMapView->GetShownMap() != nullptr)
    scenario->SetCurrentMap(g_pMapView->GetShownMap());
}

// The level before the shown one in the chain (the last for the first).
CMap* PreviousInChain(CScenario* scenario, CMap* shown) {
  // In a chain A, B, C with B shown, A is the map whose successor is B. With A shown no map has it
  // as successor, so the last one, C, is the answer and the order wraps round. An empty chain
  // gives null.
  CMap* previous = nullptr;
  CMap* last = nullptr;
  for (CMap* m = scenario->GetFirstMap(); m != nullptr; m = m->m_pNextMap) {
    if (m->m_pNextMap == shown && shown != nullptr) previous = m;
    last = m;
  }
  return previous != nullptr ? previous : last;
}

// Common end of the next and previous switches. With a single level the candidate is the shown map
// itself, and nothing happens.
void ShowCandidate(CMap* candidate, bool blend) {
  CMapView* view = HookView();
  if (view == nullptr || candidate == nullptr || candidate == view->GetShownMap()) return;
  if (!ui::globals::CanShowMap(candidate)) return;
  // The variable also reads as 0 without a console, so the direct switch is the fallback. On this
  // path the scenario is moved along here; the other path leaves the change to the view.
  if (ui::ConsoleNumber("ui_SetMapCameraFX") == 0.0f) {
    view->SetMap(candidate, true, blend);
    FollowShownMap();
    return;
  }
  view->ChangeLevel(candidate, blend);
}

}  // namespace

namespace ui::globals {

void SetHookScenario(CScenario* scenario) { s_pHookScenario = scenario; }
CScenario* GetHookScenario() { return HookScenario(); }
void SetHookMultiplayer(int multiplayer) { s_iHookMultiplayer = multiplayer; }

CDynCamera* GetCamera() { return ViewCamera(); }

// Handing back the view's own camera skips the copy and just marks the view, so a caller that
// changed it in place can still get an update.
void SetCamera(const CDynCamera& camera) {
  CDynCamera* own = ViewCamera();
  if (own == nullptr || own == &camera) {
    if (own != nullptr) g_pMapView->MarkForUpdate();
    return;
  }
  own->CopyFrom(camera);
  g_pMapView->MarkForUpdate();
}

void ResetCamera() {
  CDynCamera* own = ViewCamera();
  if (own == nullptr) return;
  CDynCamera copy(*own);
  // Only values that differ are set, so a camera already at rest gets no setter calls.
  if (!copy.m_bLocked) {
    if (copy.m_fDistance != 26.0f) copy.SetDistance(26.0f);
    if (copy.m_fFieldOfView != 32.0f) copy.SetFieldOfView(32.0f);
    if (copy.m_fPitch != CDynCamera::kRestRotX || copy.m_fYaw != CDynCamera::kRestRotY)
      copy.SetAngles(CDynCamera::kRestRotX, CDynCamera::kRestRotY);
  }
  SetCamera(copy);
}

void SetCameraLock(int lock) {
  CDynCamera* own = ViewCamera();
  if (own == nullptr) return;
  CDynCamera copy(*own);
  // Any non-zero lock is stored as 1.
  copy.m_bLocked = lock != 0 ? 1 : 0;
  SetCamera(copy);
}

void SetCameraIdleMove(bool on) {
  CDynCamera* own = ViewCamera();
  if (own == nullptr) return;
  CDynCamera copy(*own);
  copy.SetIdleMove(on);
  SetCamera(copy);
}

void BlendCamera(const CDynCamera& target, DWORD duration) {
  CDynCamera* own = ViewCamera();
  if (own == nullptr) return;
  // The start is a copy of the camera, independent of later changes to the live one.
  const CDynCamera from(*own);
  g_pMapView->StartTransition(from, target, duration, DynCameraGameNow());
}

void BlendCameraDistance(float distance, DWORD duration, bool cancellable) {
  CDynCamera* own = ViewCamera();
  if (own == nullptr) return;
  const CDynCamera from(*own);
  g_pMapView->TransitionDistance(from, distance, duration, cancellable, DynCameraGameNow());
}

void BlendCameraFieldOfView(float fieldOfView, DWORD duration, bool cancellable) {
  CDynCamera* own = ViewCamera();
  if (own == nullptr) return;
  const CDynCamera from(*own);
  g_pMapView->TransitionFieldOfView(from, fieldOfView, duration, cancellable, DynCameraGameNow());
}

void FollowEntities(const SEntityIdGroup& group, DWORD duration) {
  // Needs the view alone, not its camera.
  if (CMapView* view = HookView()) view->StartFollow(group, duration);
}

bool IsEntityInView(SEntity* entity) {
  CMapView* view = HookView();
  return view != nullptr && view->IsEntityInView(entity);
}

void MoveViewTo(const MapPos& pos, bool force) {
  CMapView* view = HookView();
  CDynCamera* camera = ViewCamera();
  if (view == nullptr || camera == nullptr) return;
  if (camera->m_bLocked && !force) return;
  // The lock is taken off while the view centres and then put back, so a forced move leaves a
  // locked camera locked.
  const BOOL locked = camera->m_bLocked;
  camera->m_bLocked = 0;
  view->CenterOnMapPos(pos, 0);
  camera->m_bLocked = locked;
  view->MarkForUpdate();
  // The position may lie on another level, so the scenario is updated after centring, when the
  // shown map is known.
  FollowShownMap();
}

MapPos GetMouseMapPos() {
  CMapView* view = HookView();
  return view != nullptr ? view->GetMouseMapPos() : MapPos();
}

// The gate for level switches: the game must run unpaused, no movie may play, and the camera must
// be unlocked. In single player the level must also be explored, shown to everybody, or looked at
// by an observer.
bool CanShowMap(CMap* map) {
  CMapView* view = HookView();
  CDynCamera* camera = ViewCamera();
  CScenario* scenario = HookScenario();
  if (view == nullptr || camera == nullptr || scenario == nullptr || scenario->GetFirstMap() == nullptr) return false;
  const DWORD flags = g_GameControl.GetFlags();
  if ((flags & GAMECONTROL_FLAG_RUNNING) == 0) return false;
  if ((flags & (GAMECONTROL_FLAG_PAUSED_USER | GAMECONTROL_FLAG_PAUSED_MESSAGE)) != 0) return false;
  if (view->GetMode() == MAPVIEW_PLAYING_MOVIE) return false;
  if (map == nullptr) return false;
  if (!HookMultiplayer()) {
    const int acting = CPlayer::GetLocalPlayerId();
    // One bit per player: player 3 tests 1 << 3, which is 8. The range check keeps the shift
    // within the 32 bits of the mask.
    const bool explored = acting >= 0 && acting < 32 && (map->m_dwExploredMask & (1u << acting)) != 0;
    const bool allShown = g_GameControl.GetGameSettings().GetVisibility() == kHookVisibilityExplored ||
                          (map->m_dwFlags & kHookMapAlwaysVisible) != 0;
    if (!explored && !allShown) {
      const CPlayer* local = CPlayer::Get(acting);
      if (local == nullptr || !local->IsExistingObserver()) return false;
    }
  }
  return !camera->m_bLocked;
}

// The scenario's current map is set before the view switches.
void ShowMap(CMap* map) {
  CMapView* view = HookView();
  if (view == nullptr || !CanShowMap(map)) return;
  if (CScenario* scenario = HookScenario()) scenario->SetCurrentMap(map);
  view->SetMap(map, true, true);
}

void ShowNextMap(bool blend) {
  CMapView* view = HookView();
  CScenario* scenario = HookScenario();
  if (view == nullptr || scenario == nullptr) return;
  CMap* shown = view->GetShownMap();
  // Past the end of the chain, or with no map shown, it starts again at the first map.
  CMap* next = shown != nullptr && shown->m_pNextMap != nullptr ? shown->m_pNextMap : scenario->GetFirstMap();
  ShowCandidate(next, blend);
}

void ShowPreviousMap(bool blend) {
  CMapView* view = HookView();
  CScenario* scenario = HookScenario();
  if (view == nullptr || scenario == nullptr) return;
  ShowCandidate(PreviousInChain(scenario, view->GetShownMap()), blend);
}

void PlayIngameAnimation(const char*, int) {}
void ShowQuestNotice(const char*) {}

}  // namespace ui::globals

namespace ui {

void FocusEntity(SEntity* entity) {
  CMapView* view = HookView();
  if (view == nullptr || entity == nullptr) return;
  // Centring can change the shown level, so the scenario follows afterwards.
  view->CenterOnEntity(entity);
  FollowShownMap();
  view->MarkForUpdate();
}

// An empty or dead selection resolves to null, which the focus call ignores.
void FocusSelection() { FocusEntity(g_UiCommander.GetCurrent().Resolve()); }

}  // namespace ui
