// The calls through which scenario triggers, the panels and the
// interface's own commands move the map view's camera, switch the shown
// map level and follow units. Each checks that the map view, its camera
// and the scenario exist and answers 0, false, null or zeros when one is
// missing; the rules about which level a player may look at live here.
#pragma once

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CDynCamera;
class CMap;
class CScenario;
struct SEntity;
struct SEntityIdGroup;

namespace ui::globals {

CDynCamera* GetCamera();
// The view copies the camera into its own and follows it.
void SetCamera(const CDynCamera& camera);
// Unless the camera is locked: distance 26, field of view 32, pitch 55,
// yaw 0; the copy is handed back either way.
void ResetCamera();
void SetCameraLock(int lock);
void SetCameraIdleMove(bool on);
void BlendCamera(const CDynCamera& target, DWORD duration);
void BlendCameraDistance(float distance, DWORD duration, bool cancellable);
void BlendCameraFieldOfView(float fieldOfView, DWORD duration, bool cancellable);
void FollowEntities(const SEntityIdGroup& group, DWORD duration);
bool IsEntityInView(SEntity* entity);
// A locked camera moves only with force; a position on another level shows
// that level first; the scenario's current map follows.
void MoveViewTo(const MapPos& pos, bool force);
MapPos GetMouseMapPos();
bool CanShowMap(CMap* map);
void ShowMap(CMap* map);
void ShowNextMap(bool blend);
void ShowPreviousMap(bool blend);
// In-game animations and quest notices: nothing until the interface plays
// animations and keeps quests.
void PlayIngameAnimation(const char* name, int value);
void ShowQuestNotice(const char* key);

// The scenario the hooks work on (null: the session's).
void SetHookScenario(CScenario* scenario);
// The scenario the hooks and the HUD's level switch work on: the one set,
// else the session's.
CScenario* GetHookScenario();
// A multiplayer session as the hooks see it (-1: the session's answer).
void SetHookMultiplayer(int multiplayer);

}  // namespace ui::globals

namespace ui {

// The view centres on the entity; the scenario's current map becomes the
// shown one.
void FocusEntity(SEntity* entity);
void FocusSelection();

}  // namespace ui
