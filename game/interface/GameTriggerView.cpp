#include "game/interface/GameTriggerView.h"

#include <string>

#include "gamedata/entities/EntityType.h"
#include "gamedata/sounds/SoundDesc.h"
#include "game/interface/DynCamera.h"
#include "game/interface/MapView.h"
#include "game/interface/UiCommander.h"
#include "game/interface/UiHooks.h"
#include "platform/win32/Win32Time.h"
#include "sound/SoundInterface.h"
#include "sound/engine/SampleStore.h"
#include "triggers/TriggerLocation.h"
#include "triggers/TriggerPresentation.h"
#include "triggers/TriggerTransmission.h"
#include "triggers/TriggerViewActions.h"
#include "world/entities/EntityTypes.h"
#include "world/scenario/Scenario.h"

namespace {

SGameTransmissionMix g_Mix;
constexpr LONG kMixGroups[4] = {0, 3, 5, 7};
constexpr float kMixGroupVolumes[4] = {0.75f, 0.75f, 0.75f, 1.0f};
constexpr float kMixMusicFactor = 0.6f;
constexpr DWORD kTransmissionCrossFadeMs = 500;
// An out-of-game portrait without an end stays a day.
constexpr DWORD kPortraitHoldMs = 86400000;

void CameraMoveTo(const MapPos& pos, DWORD time) {
  if (time == 0 || g_pMapView == nullptr) {
    ui::globals::MoveViewTo(pos, true);
    return;
  }
  g_pMapView->CenterOnMapPos(pos, time);
  g_pMapView->MarkForUpdate();
}

void CameraLock(bool locked) { ui::globals::SetCameraLock(locked ? 1 : 0); }

void CameraZoom(float zoom, DWORD time, bool breakable) { ui::globals::BlendCameraDistance(zoom, time, breakable); }

void CameraFieldOfView(float fov, DWORD time, bool breakable) {
  ui::globals::BlendCameraFieldOfView(fov, time, breakable);
}

void CameraIdle(bool on) { ui::globals::SetCameraIdleMove(on); }

void CameraReset() { ui::globals::ResetCamera(); }

void CameraToScenarioCamera(const SScenarioCamera& camera, DWORD duration) {
  const CDynCamera* own = ui::globals::GetCamera();
  if (own == nullptr) return;
  if (const CScenario* scenario = GetTriggerScenario())
    if (CMap* map = scenario->FindMapById(camera.dwMapId)) ui::globals::ShowMap(map);
  CDynCamera target(*own);
  if (!target.m_bLocked) {
    target.SetAngles(camera.fRotX, camera.fRotY);
    target.SetGroundPosition(camera.fX, camera.fZ);
    target.SetDistance(camera.fDistance);
  }
  ui::globals::BlendCamera(target, duration);
}

void CameraFollow(const SEntityIdGroup& group, DWORD time) { ui::globals::FollowEntities(group, time); }

void CameraStopFollow() {
  if (g_pMapView != nullptr) g_pMapView->StopFollow();
}

void CameraFocus(const EntityId& id) { ui::FocusEntity(id.Resolve()); }

// The local player's selection; the interface sends it to the peers as
// every selection of this player.
void SelectLocal(const SEntityIdGroup& group) { g_UiCommander.SetSelection(group); }

std::string PortraitName(LONG typeIndex) {
  const SEntityType* type = GetEntityType(static_cast<int>(typeIndex));
  return type != nullptr ? std::string(type->szName.GetText()) : std::string();
}

void StartMix(const STriggerTransmissionShow& show) {
  if (!g_Mix.bOn) {
    for (int i = 0; i < 4; ++i) {
      g_Mix.afGroups[i] = se::g_Interface.GetGroupVolume(kMixGroups[i]);
      se::g_Interface.SetGroupVolume(kMixGroups[i], kMixGroupVolumes[i], 0);
    }
    g_Mix.fMusic = se::g_Interface.GetMasterMusicVolume();
    se::g_Interface.SetMasterMusicVolume(g_Mix.fMusic * kMixMusicFactor);
    g_Mix.bOn = true;
  }
  if (show.bLast) g_Mix.dwEndTick = GetTickCount() + static_cast<DWORD>(show.iTotalMs > 0 ? show.iTotalMs : 0);
}

}  // namespace

DWORD GameTriggerSampleLength(const SSoundItem& item) {
  if (item.pSample != nullptr) return item.pSample->GetDuration();
  se::CSampleStore* store = se::g_Interface.GetSampleStore();
  if (store == nullptr || item.iSoundIndex.GetLength() == 0) return 0;
  const char* name = item.iSoundIndex.GetText();
  if (se::CSample* sample = store->Find(name)) return sample->GetDuration();
  se::CSample* sample = store->Load(name, false, 1);
  if (sample == nullptr) return 0;
  const DWORD length = sample->GetDuration();
  sample->Release();
  return length;
}

const SGameTransmissionMix& GetGameTransmissionMix() { return g_Mix; }

void StepGameTransmissionMix(DWORD nowTick) {
  if (!g_Mix.bOn || g_Mix.dwEndTick == 0 || static_cast<LONG>(nowTick - g_Mix.dwEndTick) < 0) return;
  for (int i = 0; i < 4; ++i) se::g_Interface.SetGroupVolume(kMixGroups[i], g_Mix.afGroups[i], 0);
  se::g_Interface.SetMasterMusicVolume(g_Mix.fMusic);
  g_Mix = SGameTransmissionMix{};
}

void ShowGameTransmission(const STriggerTransmissionShow& show) {
  StartMix(show);
  const DWORD total = static_cast<DWORD>(show.iTotalMs > 0 ? show.iTotalMs : 0);
  if (!show.text.empty())
    ShowTriggerSpeech(show.text, total, false, show.bNarrator ? std::string() : PortraitName(show.iPortraitType));
  if (g_Mix.iSound != 0) se::g_Interface.StopSound(g_Mix.iSound, kTransmissionCrossFadeMs);
  if (show.iSound > 0) se::g_Interface.PlaySound(show.iSound, 0);
  g_Mix.iSound = show.iSound;
  ITriggerPresentation* presentation = GetTriggerPresentation();
  if (presentation == nullptr || show.iPortraitType < 2) return;
  const WORD type = static_cast<WORD>(show.iPortraitType);
  if (show.bInGame)
    presentation->OpenIngamePortrait(0, type, total, false);
  else
    presentation->RefreshUnitPortrait(type, show.bLast ? total : kPortraitHoldMs);
}

void InstallGameTriggerView(bool on) {
  if (!on) {
    g_TriggerCameraHooks = {};
    g_TriggerViewSelectionHooks = {};
    if (g_pfnTriggerSampleLength == &GameTriggerSampleLength) g_pfnTriggerSampleLength = nullptr;
    if (g_pfnTriggerShowTransmission == &ShowGameTransmission) g_pfnTriggerShowTransmission = nullptr;
    StepGameTransmissionMix(GetTickCount());
    g_Mix = SGameTransmissionMix{};
    return;
  }
  g_TriggerCameraHooks.pfnMoveTo = &CameraMoveTo;
  g_TriggerCameraHooks.pfnSetLock = &CameraLock;
  g_TriggerCameraHooks.pfnZoom = &CameraZoom;
  g_TriggerCameraHooks.pfnFieldOfView = &CameraFieldOfView;
  g_TriggerCameraHooks.pfnSetIdle = &CameraIdle;
  g_TriggerCameraHooks.pfnReset = &CameraReset;
  g_TriggerCameraHooks.pfnSetToCamera = &CameraToScenarioCamera;
  g_TriggerCameraHooks.pfnFollow = &CameraFollow;
  g_TriggerCameraHooks.pfnStopFollow = &CameraStopFollow;
  g_TriggerCameraHooks.pfnFocus = &CameraFocus;
  // The addressed player's own machine runs the same action and selects
  // there; a selection sent from here would count as this player's.
  g_TriggerViewSelectionHooks.pfnSelectLocal = &SelectLocal;
  g_TriggerViewSelectionHooks.pfnSendSelection = nullptr;
  g_pfnTriggerSampleLength = &GameTriggerSampleLength;
  g_pfnTriggerShowTransmission = &ShowGameTransmission;
}
