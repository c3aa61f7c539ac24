/*
 * Carries out the camera, selection and transmission actions of the triggers on this machine.
 * InstallGameTriggerView puts the functions of the unnamed namespace into the triggers' hook
 * tables. A hook first notes a line while recording is on, then passes the call to the interface,
 * the network or the sound engine, and TakeGameTriggerViewLines drains those notes. A transmission
 * lowers the sound mix in StartMix and needs later calls of StepGameTransmissionMix with the tick
 * count to bring the volumes back. The headless message box is a small shared state that
 * OpenHeadlessMessage fills and AnswerGameTriggerMessage reads and resets.
 */
#include "game/interface/GameTriggerView.h"

#include <cstdio>
#include <string>
#include <vector>

#include "gamedata/entities/EntityType.h"
#include "gamedata/sounds/SoundDesc.h"
#include "gamedata/resources/ResourceRoot.h"
#include "gamedata/tables/GameData.h"
#include "game/interface/DynCamera.h"
#include "game/interface/MapView.h"
#include "game/interface/TriggerPresentationState.h"
#include "game/interface/UiCommander.h"
#include "game/interface/UiHooks.h"
#include "game/panels/UnitPortrait.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"
#include "platform/win32/Win32Time.h"
#include "sound/SoundInterface.h"
#include "sound/engine/SampleStore.h"
#include "triggers/TriggerLocation.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerPresentation.h"
#include "triggers/TriggerTextActions.h"
#include "triggers/TriggerTransmission.h"
#include "triggers/TriggerVariables.h"
#include "triggers/TriggerViewActions.h"
#include "world/entities/EntityTypes.h"
#include "world/scenario/Scenario.h"

namespace {

// While bOn is set, this holds the volumes from before the mix. An end tick of 0 means that no
// last transmission has come yet, so the mix stays on.
SGameTransmissionMix g_Mix;
// This array, the volumes below and afGroups of the mix run in parallel: index 3 is group 7 at
// volume 1.0. The loops over them use a fixed bound of 4, so a further group changes all of these
// together.
constexpr LONG kMixGroups[4] = {0, 3, 5, 7};
constexpr float kMixGroupVolumes[4] = {0.75f, 0.75f, 0.75f, 1.0f};
constexpr float kMixMusicFactor = 0.6f;
constexpr DWORD kTransmissionCrossFadeMs = 500;
// An out-of-game portrait without an end stays a day.
constexpr DWORD kPortraitHoldMs = 86400000;

// Where the lengths of the samples are read (null: the game data's files).
CResourceSource* g_pSampleSource = nullptr;

bool g_bRecording = false;
std::vector<std::string> g_Recorded;

// Overload resolution prefers this plain function to the template when there is just one argument,
// so a fixed line is stored as it is and not read as a format.
void Record(const char* line) {
  if (g_bRecording) g_Recorded.emplace_back(line);
}

// Formats into a buffer of 160 bytes; snprintf cuts a longer line to 159 characters and still ends
// it. Free text goes through RecordText instead, which has no such limit.
template <typename... Args>
void Record(const char* format, Args... args) {
  if (!g_bRecording) return;
  char line[160];
  std::snprintf(line, sizeof line, format, args...);
  g_Recorded.emplace_back(line);
}

// Builds the line as a string, so a long message text is not cut by the buffer of the formatting
// Record.
void RecordText(const std::string& head, const std::string& text) {
  if (g_bRecording) g_Recorded.push_back(head + ShownTextAsRead(text));
}

// The headless message box: open while bOpen, with its variable's slot
// and the number of buttons it shows.
struct SHeadlessMessage {
  bool bOpen = false;
  LONG iSlot = kNoTriggerVariable;
  int iButtons = 0;
};
SHeadlessMessage g_Message;

// Looked up anew on each use, since the triggers, and with them their variables, may be gone
// between two calls; null then.
TriggerVariableTable* TriggerVariablesOfGame() {
  return g_pScenarioTriggers != nullptr ? g_pScenarioTriggers->GetVariables() : nullptr;
}

// Looks the variable up by name now and keeps its slot for the later answer. Buttons that are null
// or empty add nothing to the recorded line, and iButtons ends as the place, counted from 1, of
// the last button with a text. With the texts "Yes" and "No" the line ends in "| Yes | No" and
// iButtons is 2.
void OpenHeadlessMessage(const char* variable, const char* text, const char* const* buttons, int count) {
  const TriggerVariableTable* variables = TriggerVariablesOfGame();
  g_Message.bOpen = true;
  g_Message.iSlot = variables != nullptr ? variables->FindVariable(variable) : kNoTriggerVariable;
  g_Message.iButtons = 0;
  std::string line = text != nullptr ? text : "";
  for (int i = 0; i < count && i < kTriggerMessageBoxShownButtons && buttons != nullptr; ++i) {
    if (buttons[i] == nullptr || *buttons[i] == '\0') continue;
    g_Message.iButtons = i + 1;
    line += " | ";
    line += buttons[i];
  }
  RecordText("messagebox ", line);
}

// A time of 0, or a run without a map view, jumps to the position; otherwise the map view travels
// there over the time and is marked for an update.
void CameraMoveTo(const MapPos& pos, DWORD time) {
  Record("camera move %d %d %u", static_cast<int>(pos.sp.x), static_cast<int>(pos.sp.y), static_cast<unsigned>(time));
  if (time == 0 || g_pMapView == nullptr) {
    ui::globals::MoveViewTo(pos, true);
    return;
  }
  g_pMapView->CenterOnMapPos(pos, time);
  g_pMapView->MarkForUpdate();
}

void CameraLock(bool locked) {
  Record("camera lock %d", locked ? 1 : 0);
  ui::globals::SetCameraLock(locked ? 1 : 0);
}

void CameraZoom(float zoom, DWORD time, bool breakable) {
  Record("camera zoom %.2f %u", static_cast<double>(zoom), static_cast<unsigned>(time));
  ui::globals::BlendCameraDistance(zoom, time, breakable);
}

void CameraFieldOfView(float fov, DWORD time, bool breakable) {
  Record("camera fov %.2f %u", static_cast<double>(fov), static_cast<unsigned>(time));
  ui::globals::BlendCameraFieldOfView(fov, time, breakable);
}

void CameraIdle(bool on) {
  Record("camera idle %d", on ? 1 : 0);
  ui::globals::SetCameraIdleMove(on);
}

void CameraReset() {
  Record("camera reset");
  ui::globals::ResetCamera();
}

// Switches to the camera's map first, then blends from the present camera to the stored one over
// the duration. The line is recorded even when there is no camera to move.
void CameraToScenarioCamera(const SScenarioCamera& camera, DWORD duration) {
  Record("camera set %u %u", static_cast<unsigned>(camera.dwMapId), static_cast<unsigned>(duration));
  const CDynCamera* own = ui::globals::GetCamera();
  if (own == nullptr) return;
  if (const CScenario* scenario = GetTriggerScenario())
    if (CMap* map = scenario->FindMapById(camera.dwMapId)) ui::globals::ShowMap(map);
  // The target starts as a copy of the present camera, so whatever the scenario camera does not
  // give keeps its value. If the camera is locked, the copy stays unchanged and the blend has no
  // new angles, position or distance to go to.
  CDynCamera target(*own);
  if (!target.m_bLocked) {
    target.SetAngles(camera.fRotX, camera.fRotY);
    target.SetGroundPosition(camera.fX, camera.fZ);
    target.SetDistance(camera.fDistance);
  }
  ui::globals::BlendCamera(target, duration);
}

void CameraFollow(const SEntityIdGroup& group, DWORD time) {
  Record("camera follow %d %u", static_cast<int>(group.iCount), static_cast<unsigned>(time));
  ui::globals::FollowEntities(group, time);
}

void CameraStopFollow() {
  Record("camera stop");
  if (g_pMapView != nullptr) g_pMapView->StopFollow();
}

// The id is resolved at the moment of the call, so FocusEntity receives what the id stands for
// now.
void CameraFocus(const EntityId& id) {
  Record("camera focus");
  ui::FocusEntity(id.Resolve());
}

// The local player's selection; the interface sends it to the peers as
// every selection of this player.
void SelectLocal(const SEntityIdGroup& group) {
  Record("select %d", static_cast<int>(group.iCount));
  g_UiCommander.SetSelection(group);
}

// Another player's selection goes to every peer as that player's selection
// message, which replaces the player's selection there.
void SendSelection(BYTE player, const SEntityIdGroup& group) {
  // The ids are copied into the message one by one and encoded into a local buffer that lives
  // until the send call returns. An empty group sends a message without ids.
  Record("select %d for %d", static_cast<int>(group.iCount), static_cast<int>(player));
  SNetMsgSelection message;
  for (int i = 0; i < group.iCount; ++i) message.ids.push_back(group.aIds[i]);
  const std::vector<BYTE> record = NetEncode(message);
  CNetGamePeer::SendGameMessage(player, record.data(), static_cast<DWORD>(record.size()), 0);
}

// An unknown type gives an empty name, the same that a narrator's speech is shown with.
std::string PortraitName(LONG typeIndex) {
  const SEntityType* type = GetEntityType(static_cast<int>(typeIndex));
  return type != nullptr ? std::string(type->szName.GetText()) : std::string();
}

void StartMix(const STriggerTransmissionShow& show) {
  // The volumes are saved just once for a run of transmissions. With music at 0.5 the first one
  // saves 0.5 and sets 0.3; without this check a second would save 0.3, set 0.18, and the old
  // volume would be lost.
  if (!g_Mix.bOn) {
    for (int i = 0; i < 4; ++i) {
      g_Mix.afGroups[i] = se::g_Interface.GetGroupVolume(kMixGroups[i]);
      se::g_Interface.SetGroupVolume(kMixGroups[i], kMixGroupVolumes[i], 0);
    }
    g_Mix.fMusic = se::g_Interface.GetMasterMusicVolume();
    se::g_Interface.SetMasterMusicVolume(g_Mix.fMusic * kMixMusicFactor);
    g_Mix.bOn = true;
  }
  // Only the last transmission of a run sets the end. At tick 100000 with a total of 4000 ms the
  // end is 104000; a negative total counts as 0 and ends the mix at the next step.
  if (show.bLast) g_Mix.dwEndTick = GetTickCount() + static_cast<DWORD>(show.iTotalMs > 0 ? show.iTotalMs : 0);
}

// The talking-portrait window of a transmission in game, made on the shown
// desktop from its layout when there is none.
CUnitPortrait* IngamePortraitWindow(CGuiDesktop* desktop) {
  // The cast also tests the kind of window: a child of that name that is no CUnitPortrait is
  // passed over, and a new portrait is made beside it.
  if (auto* portrait = dynamic_cast<CUnitPortrait*>(desktop->FindChild(kTransmissionPortraitName, false)))
    return portrait;
  auto* portrait = new CUnitPortrait(kTransmissionPortraitName, kTransmissionPortraitRect, nullptr, 0);
  desktop->AddChild(portrait);
  return portrait;
}

// The portrait talks with the type's head for the total and then holds it
// for showMs; with closeMs it closes that long from now. In game the window
// is made when missing; out of game the HUD's portrait alone shows it
// (nothing without one). A type without a head shows nothing.
void TalkOnPortrait(bool inGame, WORD typeIndex, DWORD total, DWORD showMs, DWORD closeMs) {
  // Without a GUI, a desktop or a head model the call ends before a window is made or changed.
  CGuiDesktop* desktop = g_pGui != nullptr ? GuiGetActiveDesktop() : nullptr;
  const SEntityType* type = GetEntityType(static_cast<int>(typeIndex));
  CW3Object* head = UnitPortraitHeadModel(type);
  if (desktop == nullptr || head == nullptr) return;
  CUnitPortrait* portrait = inGame ? IngamePortraitWindow(desktop)
                                   : dynamic_cast<CUnitPortrait*>(desktop->FindChild(UNITPORTRAIT_NAME, true));
  if (portrait == nullptr) return;
  // The earlier hold is dropped before the head changes, and the new hold is set after the talk
  // has begun. A close time of 0 leaves the window's closing alone.
  portrait->Hold(0, nullptr);
  portrait->SetModel(head, 0);
  portrait->Talk(total, false);
  portrait->Hold(showMs, type);
  if (closeMs != 0) portrait->SetCloseTime(closeMs);
}

}  // namespace

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be private to this source file.
const SRect kTransmissionPortraitRect{17, 17, 200, 200};

// Kind 4 works on the HUD's existing portrait and makes nothing when that is missing. The other
// kinds delete what carries the transmission portrait's name and make a new window.
void ShowTriggerPortrait(int kind, WORD typeIndex, DWORD ms) {
  CGuiDesktop* desktop = g_pGui != nullptr ? GuiGetActiveDesktop() : nullptr;
  if (desktop == nullptr) return;
  const SEntityType* type = GetEntityType(static_cast<int>(typeIndex));
  if (kind == 4) {
    if (auto* hud = dynamic_cast<CUnitPortrait*>(desktop->FindChild(UNITPORTRAIT_NAME, true))) hud->Hold(ms, type);
    return;
  }
  // The window of that name goes before the new one comes.
  while (CGuiObject* old = desktop->FindChild(kTransmissionPortraitName, false)) {
    // Taken off the desktop before it is deleted, so the desktop keeps no pointer to it. The loop
    // goes on until no child of that name is left, or a later search by name could find an old
    // one.
    desktop->RemoveChild(old);
    delete old;
  }
  // The constructor gets whole seconds and Hold gets milliseconds: for 2500 ms the window is made
  // with 2 and held for the full 2500.
  auto* portrait = new CUnitPortrait(kTransmissionPortraitName, kTransmissionPortraitRect, UnitPortraitHeadModel(type),
                                     ms / 1000u);
  desktop->AddChild(portrait);
  portrait->Hold(ms, type);
}

// Talks in the window that is already there and makes none, so a portrait has to be opened first.
void TalkOnTriggerPortrait(DWORD ms) {
  CGuiDesktop* desktop = g_pGui != nullptr ? GuiGetActiveDesktop() : nullptr;
  if (desktop == nullptr) return;
  if (auto* portrait = dynamic_cast<CUnitPortrait*>(desktop->FindChild(kTransmissionPortraitName, false)))
    portrait->Talk(ms, true);
}

DWORD GameTriggerSampleLength(const SSoundItem& item) {
  // From the file itself, never from this machine's sound device or store.
  if (item.iSoundIndex.GetLength() == 0) return 0;
  // A source given by SetGameTriggerSampleSource goes before the game data's root.
  CResourceSource* source = g_pSampleSource != nullptr ? g_pSampleSource : g_GameData.m_pRoot;
  return se::ReadSampleFileDuration(source, item.iSoundIndex.GetText());
}

// Keeps the bare pointer and does not own it: the source must live until another one, or null, is
// set.
void SetGameTriggerSampleSource(CResourceSource* source) { g_pSampleSource = source; }

const SGameTransmissionMix& GetGameTransmissionMix() { return g_Mix; }

// The signed difference keeps the test right when the 32-bit tick count wraps: with the end at
// 0x10 and now at 0xFFFFFFF0 it is -32, so the end is still to come. Does nothing while the mix is
// off or has no end.
void StepGameTransmissionMix(DWORD nowTick) {
  if (!g_Mix.bOn || g_Mix.dwEndTick == 0 || static_cast<LONG>(nowTick - g_Mix.dwEndTick) < 0) return;
  for (int i = 0; i < 4; ++i) se::g_Interface.SetGroupVolume(kMixGroups[i], g_Mix.afGroups[i], 0);
  se::g_Interface.SetMasterMusicVolume(g_Mix.fMusic);
  // Clearing the whole state lets the next transmission save the volumes afresh.
  g_Mix = SGameTransmissionMix{};
}

// Starts the mix before the sample plays, then shows the speech and last the portrait. Text, sound
// and portrait are independent: a transmission without text still plays and talks.
void ShowGameTransmission(const STriggerTransmissionShow& show) {
  if (g_bRecording) {
    char head[64];
    std::snprintf(head, sizeof head, "transmission %d %d ", static_cast<int>(show.iSound),
                  static_cast<int>(show.iTotalMs));
    RecordText(head, show.text);
  }
  StartMix(show);
  const DWORD total = static_cast<DWORD>(show.iTotalMs > 0 ? show.iTotalMs : 0);
  if (!show.text.empty())
    ShowTriggerSpeech(show.text, total, false, show.bNarrator ? std::string() : PortraitName(show.iPortraitType));
  // The entry whose length was counted plays, the sound named by its place
  // in the descriptors as the length was looked up.
  se::g_Interface.StartTransmissionSample(show.iSound, show.iVariant, kTransmissionCrossFadeMs);
  ITriggerPresentation* presentation = GetTriggerPresentation();
  // Types below 2 get no portrait, and neither does a run without an installed presentation.
  if (presentation == nullptr || show.iPortraitType < 2) return;
  const WORD type = static_cast<WORD>(show.iPortraitType);
  // A transmission talks in the window it finds (the portrait actions of
  // the triggers replace theirs).
  if (show.bInGame) {
    // In game the last transmission also closes the window after its total. Out of game the HUD's
    // portrait stays: an entry that is not the last holds it for kPortraitHoldMs, so the head does
    // not go before the next entry, and the last one holds it for its own total.
    TalkOnPortrait(true, type, total, total, show.bLast ? total : 0);
  } else {
    TalkOnPortrait(false, type, total, show.bLast ? total : kPortraitHoldMs, 0);
  }
}

void InstallGameTriggerView(bool on) {
  if (!on) {
    g_TriggerCameraHooks = {};
    g_TriggerViewSelectionHooks = {};
    // Cleared only while it still points to this file's function, so that a replacement installed
    // since then stays in place. The same holds for the transmission hook below.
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
  g_TriggerViewSelectionHooks.pfnSelectLocal = &SelectLocal;
  g_TriggerViewSelectionHooks.pfnSendSelection = &SendSelection;
  g_pfnTriggerSampleLength = &GameTriggerSampleLength;
  g_pfnTriggerShowTransmission = &ShowGameTransmission;
}

// Turning the recording on or off drops the lines kept so far, so a new recording starts empty.
void SetGameTriggerViewRecording(bool on) {
  g_bRecording = on;
  g_Recorded.clear();
}

// Puts the frame before each line, as in "view 120 camera lock 1", and empties the store, so a
// line is handed out once. The frame is that of the taking, not of the recording.
std::vector<std::string> TakeGameTriggerViewLines(LONG frame) {
  std::vector<std::string> lines;
  lines.reserve(g_Recorded.size());
  const std::string head = "view " + std::to_string(frame) + " ";
  for (const std::string& line : g_Recorded) lines.push_back(head + line);
  g_Recorded.clear();
  return lines;
}

// Forgets an open box in both directions. Removal touches the hook only while it is still the
// headless one.
void InstallHeadlessTriggerMessage(bool on) {
  g_Message = SHeadlessMessage{};
  if (on) {
    g_pfnTriggerMessageBox = &OpenHeadlessMessage;
  } else if (g_pfnTriggerMessageBox == &OpenHeadlessMessage) {
    g_pfnTriggerMessageBox = nullptr;
  }
}

bool IsHeadlessTriggerMessageOpen() { return g_Message.bOpen; }

// Buttons count from 1 here but the stored answer counts from 0: button 2 writes 1.0 into the
// variable's slot. Without a variable table nothing is written, yet the box closes and the result
// is true.
bool AnswerGameTriggerMessage(int button) {
  if (!g_Message.bOpen || button < 1 || button > g_Message.iButtons) return false;
  // The window's answer is the button's index.
  if (TriggerVariableTable* variables = TriggerVariablesOfGame())
    variables->SetValue(g_Message.iSlot, static_cast<float>(button - 1));
  // Reset after the slot has been used, since this also clears the slot; a second answer to the
  // same box then returns false.
  g_Message = SHeadlessMessage{};
  Record("answer %d", button);
  return true;
}
