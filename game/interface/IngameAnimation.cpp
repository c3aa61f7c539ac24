/*
 * Plays camera animations inside the running game, one after another, and puts the interface back
 * afterwards. PlayIngameAnimation picks the map, saves the display state, hides the HUD and starts
 * the movie; names that come meanwhile wait in m_Waiting. The end of a movie leads to
 * OnAnimationFinished, which goes on to PlayNextAnimation or undoes the changes. The player
 * reaches the game server, the scenario, the map view and the HUD through a replaceable
 * IIngameAnimationCalls object, but works directly on console variables, trigger text windows and
 * the movie preview. The start has to save its values before it overwrites them, because the end
 * restores from those members.
 */
#include "game/interface/IngameAnimation.h"

#include <cmath>
#include <cstring>

#include "core/errors/XxxLog.h"
#include "engine/device/W3Device.h"
#include "engine/objects/W3Object.h"
#include "files/Console.h"
#include "game/interface/GameUi.h"
#include "game/interface/MapView.h"
#include "game/interface/TriggerTextWindows.h"
#include "game/interface/UiCommander.h"
#include "game/periphery/IngameMoviePreview.h"
#include "game/interface/UiGlobals.h"
#include "game/interface/UiMessages.h"
#include "game/session/GameControl.h"
#include "gameserver/server/GameServer.h"
#include "gui/Gui.h"
#include "gui/GuiCursor.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiTextureCache.h"
#include "triggers/ScenarioTriggers.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"

namespace {

// Set to 0 when an animation starts. Unlike the fog, hidden-entity and rank variables below, they
// are neither saved nor written back at the end.
constexpr const char* kAnimCameraMoveVariables[] = {"ui_CameraGoForward", "ui_CameraGoBack", "ui_CameraGoLeft",
                                                "ui_CameraGoRight"};
constexpr char kAnimFogShader[] = "gfx_Fogshader";
constexpr char kAnimHiddenEntities[] = "gfx_DrawHiddenEntities";
constexpr char kAnimEntityRanks[] = "gfx_DrawEntityRanks";
constexpr char kAnimGameSpeed[] = "g_GameSpeed";
constexpr char kAnimDontDraw[] = "gfx_DontDraw";
constexpr char kAnimCameraLock[] = "ui_CameraLock";
// The game speed at which a skipped preview runs to its end.
constexpr DWORD kAnimPreviewSkipSpeed = 3000;
// The interface's end code with which a finished preview leaves the game.
constexpr int kAnimPreviewEndCode = 6;
constexpr int kAnimTalkingPortraits = 4;
// Animations run at 30 frames a second.
constexpr DWORD kAnimFramesPerSecond = 30;

IIngameAnimationCalls g_DefaultAnimationCalls;
// Not null at any time: SetIngameAnimationCalls puts the default object back when it is given
// null, so IngameAnimationCalls can dereference it unchecked.
IIngameAnimationCalls* g_pAnimationCalls = &g_DefaultAnimationCalls;

// Gives 0 without a console. The callers take only an index above 0 as a variable, and that same
// test tells them that g_pConsole is not null.
int AnimationVariable(const char* name) { return g_pConsole != nullptr ? g_pConsole->FindVariable(name) : 0; }

float ReadAnimationVariable(const char* name, float fallback) {
  const int index = AnimationVariable(name);
  return index > 0 ? g_pConsole->GetVariableFloat(index) : fallback;
}

void WriteAnimationVariable(const char* name, const char* value) {
  const int index = AnimationVariable(name);
  if (index > 0) g_pConsole->SetVariable(index, "%s", value);
}

// Push and pop have to pair up: PlayIngameAnimation pushes once at its start, and
// OnAnimationFinished pops once when it restores the interface. Without a console or the group
// both do nothing.
void SwitchAnimationBindGroup(bool push) {
  if (g_pConsole == nullptr) return;
  CBindGroup* group = g_pConsole->FindBindGroup(INGAMEANIM_BIND_GROUP);
  if (group == nullptr) return;
  if (push) {
    g_pConsole->PushBindGroup(group);
  } else {
    g_pConsole->PopBindGroup(group);
  }
}

// Length in milliseconds at 30 frames a second, rounded down: 90 frames give 3000, 100 frames give
// 3333. An animation that is null or has no frames counts as 0. The multiplication comes first, or
// the division would cut the length to whole seconds.
DWORD AnimationLength(CW3Object* animation) {
  const LONG frames = IngameAnimationCalls().AnimationFrames(animation);
  return frames > 0 ? static_cast<DWORD>(frames) * 1000 / kAnimFramesPerSecond : 0;
}

CScenario* AnimationScenario() { return g_GameControl.GetScenario(); }

// Null without a HUD, and also when the HUD's map view is of another type, so callers have to test
// the result.
CMapView* AnimationMapView() {
  return g_pGameUi != nullptr ? dynamic_cast<CMapView*>(g_pGameUi->Hud().pMapView) : nullptr;
}

}  // namespace

// Cuts at the last backslash; a forward slash is no separator here. A name that ends in a
// backslash gives an empty string, which PlayIngameAnimation then ignores.
std::string IngameAnimationBaseName(const char* name) {
  if (name == nullptr) return std::string();
  const char* slash = std::strrchr(name, '\\');
  return slash != nullptr ? std::string(slash + 1) : std::string(name);
}

// The part before the first comma: "cam_02,far" gives "cam_02". Without a comma find returns npos
// and the whole name is kept.
std::string IngameAnimationNameExtension(const std::string& name) { return name.substr(0, name.find(',')); }

// Tries three rules in order: the null-camera prefix means the map shown now, then the first map
// whose name contains the animation's name, then the number after the last underscore as a map
// index. extend becomes true just for the number rule, where the index is sure to lie inside
// mapNames; ShowAnimationMap relies on that when it indexes its list.
int ChooseIngameAnimationMap(const std::string& name, const std::vector<std::string>& mapNames, bool* extend) {
  if (extend != nullptr) *extend = false;
  if (name.compare(0, std::strlen(INGAMEANIM_NULL_CAMERA), INGAMEANIM_NULL_CAMERA) == 0) return kIngameAnimShownMap;
  for (std::size_t i = 0; i < mapNames.size(); ++i) {
    if (!name.empty() && mapNames[i].find(name) != std::string::npos) return static_cast<int>(i);
  }
  const std::size_t underscore = name.rfind('_');
  if (underscore == std::string::npos) return kIngameAnimNoMap;
  int index = -1;
  // Reads at most two digits and stops at the first other character: "cam_05" gives 5, "cam_12b"
  // and "cam_123" both give 12. With no digit, as in "cam_x", index stays -1 and the result is no
  // map, as it is for a number beyond the last map.
  for (std::size_t at = underscore + 1; at < name.size() && at <= underscore + 2; ++at) {
    if (name[at] < '0' || name[at] > '9') break;
    index = (index < 0 ? 0 : index * 10) + (name[at] - '0');
  }
  if (index < 0 || index >= static_cast<int>(mapNames.size())) return kIngameAnimNoMap;
  if (extend != nullptr) *extend = true;
  return index;
}

// ---- Default calls ------------------------------------------------------------

LONG IIngameAnimationCalls::ServerFrames() { return g_pGameServer != nullptr ? g_pGameServer->m_iFrameCount : 0; }
// The caller owns the returned object and gives it back through ReleaseAnimation. Null stands for
// a failed load.
CW3Object* IIngameAnimationCalls::LoadAnimation(const char* name) {
  CW3Object* object = nullptr;
  if (g_IngameMoviePreview.IsOn()) {
    // The movie camera comes from the tool's folder; what it names beyond
    // itself from the game data.
    Gui* gui = g_pGui;
    if (gui == nullptr || gui->m_pDevice == nullptr || name == nullptr || *name == 0) return nullptr;
    const DWORD loaded = gui->m_pDevice->LoadObject(&object, g_IngameMoviePreview.GetObjectSource(), name, true, 0,
                                                    false, gui->m_pProvider);
    return XxxFailed(loaded) ? nullptr : object;
  }
  if (XxxFailed(GuiLoadObject(&object, name))) return nullptr;
  return object;
}
void IIngameAnimationCalls::ReleaseAnimation(CW3Object* animation) {
  if (animation != nullptr) animation->Release();
}
LONG IIngameAnimationCalls::AnimationFrames(CW3Object* animation) {
  return animation != nullptr ? animation->GetAnimFrameCount(0) : 0;
}
// Lengths add up on the server while a queue plays: animations of 3000 and 2000 ms make 5000.
// SetAnimationTime replaces the sum instead, which SkipAnimation uses to set it to 0.
void IIngameAnimationCalls::AddAnimationTime(DWORD ms) {
  if (g_pGameServer != nullptr) g_pGameServer->m_dwAnimationLength += ms;
}
void IIngameAnimationCalls::SetAnimationTime(DWORD ms) {
  if (g_pGameServer != nullptr) g_pGameServer->m_dwAnimationLength = ms;
}
std::vector<std::string> IIngameAnimationCalls::MapNames() {
  std::vector<std::string> names;
  if (CScenario* scenario = AnimationScenario()) {
    // A missing map still takes its place in the list, as an empty name, so that a position in the
    // list is also the scenario's map index. Leaving it out would shift the later indices that
    // RenameMap and ShowMap receive.
    for (int i = 0; i < scenario->GetMapCount(); ++i) {
      const CMap* map = scenario->GetMap(i);
      names.emplace_back(map != nullptr ? map->m_szName : "");
    }
  }
  return names;
}
void IIngameAnimationCalls::RenameMap(int index, const char* name) {
  CScenario* scenario = AnimationScenario();
  if (CMap* map = scenario != nullptr ? scenario->GetMap(index) : nullptr) map->SetName(name);
}
int IIngameAnimationCalls::ShownMap() {
  CScenario* scenario = AnimationScenario();
  return scenario != nullptr ? scenario->GetMapIndex(scenario->GetCurrentMap()) : kIngameAnimNoMap;
}
// Sets the current map in the scenario as well as in the map view, so that ShownMap reports it
// from then on. An index without a map changes nothing.
void IIngameAnimationCalls::ShowMap(int index, bool keepCamera) {
  CScenario* scenario = AnimationScenario();
  CMap* map = scenario != nullptr ? scenario->GetMap(index) : nullptr;
  if (map == nullptr) return;
  scenario->SetCurrentMap(map);
  if (CMapView* view = AnimationMapView()) view->SetMap(map, keepCamera, !keepCamera);
}
// False for a map flagged as not selectable and for a missing map; the answer goes on to the
// server through StartServerAnimation.
bool IIngameAnimationCalls::WorldKeepsRunningOn(int index) {
  CScenario* scenario = AnimationScenario();
  const CMap* map = scenario != nullptr ? scenario->GetMap(index) : nullptr;
  return map != nullptr && (map->m_dwFlags & MAP_FLAG_NOT_SELECTABLE) == 0;
}
// The map to go back to when no map was shown as the animation began.
int IIngameAnimationCalls::StartMap() { return 0; }
void IIngameAnimationCalls::StartServerAnimation(bool worldKeepsRunning) {
  if (g_pGameServer != nullptr) g_pGameServer->StartIngameAnimation(worldKeepsRunning);
}
bool IIngameAnimationCalls::IsMinimap2Visible() {
  CGuiObject* minimap = g_pGameUi != nullptr ? g_pGameUi->Hud().pMinimap2 : nullptr;
  return minimap != nullptr && minimap->IsVisible();
}
void IIngameAnimationCalls::HideHud() {
  if (g_pGameUi != nullptr) g_pGameUi->HideHud();
}
void IIngameAnimationCalls::ShowHud() {
  if (g_pGameUi != nullptr) g_pGameUi->ShowHud();
}
void IIngameAnimationCalls::PressSwap() {
  if (g_pGameUi != nullptr && g_pGameUi->Hud().pSwapButton != nullptr) ui::globals::ToggleSecondMinimap();
}
SRect IIngameAnimationCalls::GetMapViewRect() {
  CGuiObject* view = g_pGameUi != nullptr ? g_pGameUi->Hud().pMapView : nullptr;
  return view != nullptr ? view->GetObjectRect() : SRect{};
}
void IIngameAnimationCalls::SetMapViewRect(const SRect& rect) {
  CGuiObject* view = g_pGameUi != nullptr ? g_pGameUi->Hud().pMapView : nullptr;
  if (view != nullptr) view->SetObjectRect(rect.left, rect.top, rect.right, rect.bottom);
}
void IIngameAnimationCalls::ShowMapView(bool show) {
  CGuiObject* view = g_pGameUi != nullptr ? g_pGameUi->Hud().pMapView : nullptr;
  if (view != nullptr) view->SetVisible(show);
}
// Hiding does not create the window: when it was not shown before, there is nothing to hide.
// Showing loads the layout again each time, also into a window kept from an earlier animation.
void IIngameAnimationCalls::ShowAnimationLayout(bool show) {
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  if (desktop == nullptr) return;
  CGuiObject* layout = desktop->FindChild(INGAMEANIM_WINDOW, false);
  if (layout == nullptr && show) {
    // The layout's window, made on first use and kept on the desktop.
    layout = new CGuiWindow(INGAMEANIM_WINDOW, static_cast<INT>(std::strlen(INGAMEANIM_WINDOW)),
                            SRect{0, 0, 1280, 1024});
    desktop->AddChild(layout);
  }
  if (layout == nullptr) return;
  if (show) layout->LoadLayout(INGAMEANIM_LAYOUT);
  layout->SetVisible(show);
  if (show) layout->SetTransparency(255);
}
void IIngameAnimationCalls::ClearSelection() { g_UiCommander.ClearSelection(); }
void IIngameAnimationCalls::HideCursor() { GuiHideCursor(); }
void IIngameAnimationCalls::CancelTargetMode() {
  if (g_pGameUi != nullptr) g_pGameUi->CancelTargetMode();
}
void IIngameAnimationCalls::StartMovie(CW3Object* animation) {
  if (CMapView* view = AnimationMapView()) view->StartMovie(animation);
}
void IIngameAnimationCalls::SetMovieFades(bool fadeIn, bool fadeOut) {
  if (CMapView* view = AnimationMapView()) view->SetMovieFades(fadeIn, fadeOut);
}
void IIngameAnimationCalls::RestoreCamera() {
  if (CMapView* view = AnimationMapView()) view->EndMovie();
}
void IIngameAnimationCalls::StopMovie() {
  if (CMapView* view = AnimationMapView()) view->StopMovie();
}
void IIngameAnimationCalls::DeleteTalkingPortraits() {
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  if (desktop == nullptr) return;
  // Covers the windows IngameUnitPortrait0 to IngameUnitPortrait3. Several may share a name, hence
  // the inner loop, which depends on a deleted window leaving the desktop so that FindChild stops
  // finding it.
  for (int i = 0; i < kAnimTalkingPortraits; ++i) {
    const std::string name = "IngameUnitPortrait" + std::to_string(i);
    while (CGuiObject* window = desktop->FindChild(name.c_str(), false)) delete window;
  }
}
void IIngameAnimationCalls::UpdateSelectionCommands() {
  if (g_pGameUi != nullptr) g_pGameUi->UpdateSelectionCommands();
}
void IIngameAnimationCalls::FadeGuiIn(DWORD ms) { GuiFadeIn(static_cast<INT>(ms), 0); }
void IIngameAnimationCalls::FadeGuiOut(DWORD ms, BYTE level) { GuiFadeOut(static_cast<INT>(ms), level); }
// The console variable has to follow the real speed, since the player reads the speed back from
// it: at the start to save it, and in OnAnimationFinished to see whether a preview ran faster than
// normal.
void IIngameAnimationCalls::SetGameSpeed(DWORD speed) {
  ui::SetGameSpeed(speed);
  const int index = AnimationVariable(kAnimGameSpeed);
  if (index > 0) g_pConsole->SetVariableSilent(index, "%lu", static_cast<unsigned long>(speed));
}
bool IIngameAnimationCalls::IsInterlude() {
  return (g_GameControl.GetFlags() & GAMECONTROL_FLAG_INTERLUDE) != 0;
}
// The triggers' own mode, which only their animation action starts and
// which they end once its time has passed. The game server's mode is no
// sign of it: every animation starts that one (the movie preview's too),
// and only the triggers end it, so an animation no trigger started would
// never finish.
bool IIngameAnimationCalls::TriggersInAnimationMode() {
  return g_pScenarioTriggers != nullptr && g_pScenarioTriggers->m_bIngameAnimation != 0;
}
void IIngameAnimationCalls::SetLocalGameResult() {}
void IIngameAnimationCalls::ClearPauseCounter() {}
bool IIngameAnimationCalls::IsPaused() { return false; }
void IIngameAnimationCalls::ReleasePause() {}
void IIngameAnimationCalls::ShowConfirmBox(int code, bool ask) { ui::globals::ShowConfirmBox(code, ask); }
void IIngameAnimationCalls::SetInterfaceAnimationRunning(bool running) {
  if (g_pGameUi != nullptr) g_pGameUi->SetAnimationRunning(running);
}

IIngameAnimationCalls& IngameAnimationCalls() { return *g_pAnimationCalls; }
// The object is not owned and has to outlive its use, which includes the release of a loaded
// animation in the player's destructor. An animation should be released by the same calls object
// that loaded it, so change it while none is loaded.
void SetIngameAnimationCalls(IIngameAnimationCalls* calls) {
  g_pAnimationCalls = calls != nullptr ? calls : &g_DefaultAnimationCalls;
}

// ---- CIngameAnimationPlayer ---------------------------------------------------

CIngameAnimationPlayer::~CIngameAnimationPlayer() { Reset(); }

// Clears the pointer after the release, so a second call does nothing. A null m_pAnimation also
// tells PlayIngameAnimation that it may start at once instead of queueing.
void CIngameAnimationPlayer::Reset() {
  if (m_pAnimation != nullptr) IngameAnimationCalls().ReleaseAnimation(m_pAnimation);
  m_pAnimation = nullptr;
}

CW3Object* CIngameAnimationPlayer::Load(const std::string& name) {
  CW3Object* animation = IngameAnimationCalls().LoadAnimation(name.c_str());
  if (animation == nullptr) XxxLog("WARNING: in-game animation %s could not be loaded", name.c_str());
  return animation;
}

// Returns whether the world keeps running on the chosen map. When no map fits, the shown one stays
// and the result is false.
bool CIngameAnimationPlayer::ShowAnimationMap(const std::string& name, bool keepCamera) {
  IIngameAnimationCalls& calls = IngameAnimationCalls();
  const std::vector<std::string> names = calls.MapNames();
  bool extend = false;
  int index = ChooseIngameAnimationMap(name, names, &extend);
  if (index == kIngameAnimShownMap) index = calls.ShownMap();
  // A map chosen by number gets the animation's name appended: "Island" with "cam_02" becomes
  // "Islandcam_02", so the next search for "cam_02" finds it by name. The new name is built from
  // the list read before the renaming.
  if (extend) {
    const std::string extended = names[static_cast<std::size_t>(index)] + IngameAnimationNameExtension(name);
    calls.RenameMap(index, extended.c_str());
  }
  if (index < 0) return false;
  calls.ShowMap(index, keepCamera);
  return calls.WorldKeepsRunningOn(index);
}

// A given name is played, queued or held back; a null or empty one starts the name held in
// m_strWaiting. restoreHudLater leaves the HUD hidden when the queue ends.
void CIngameAnimationPlayer::PlayIngameAnimation(const char* name, bool restoreHudLater) {
  IIngameAnimationCalls& calls = IngameAnimationCalls();
  const bool given = name != nullptr && *name != 0;
  std::string chosen = IngameAnimationBaseName(given ? name : m_strWaiting.c_str());
  // The preview's camera prefix goes in front of a new name (a waiting one
  // has it already).
  if (given && g_IngameMoviePreview.IsOn()) chosen = g_IngameMoviePreview.GetCameraPrefix() + chosen;
  // Before the server has reached its first frame for animations, the first name goes to
  // m_strWaiting and later ones to m_Waiting, in order. A call without a name skips this test, and
  // that is how the held name gets started.
  if (given && calls.ServerFrames() < INGAMEANIM_FIRST_FRAME) {
    if (m_strWaiting.empty()) {
      m_strWaiting = chosen;
    } else {
      m_Waiting.push_back(chosen);
    }
    return;
  }
  m_strWaiting.clear();
  if (chosen.empty()) return;
  // With a movie running the name joins the queue, and the fade-out set for that movie is taken
  // back because it is no longer the last. A request to leave the HUD hidden sticks: one such call
  // in the queue is enough.
  if (m_pAnimation != nullptr) {
    m_Waiting.push_back(chosen);
    calls.SetMovieFades(false, false);
    m_bRestoreHud = m_bRestoreHud || restoreHudLater;
    return;
  }
  // Has to be read before ShowAnimationMap changes the shown map, as OnAnimationFinished returns
  // to this one.
  m_iCameraMap = calls.ShownMap();
  calls.StartServerAnimation(ShowAnimationMap(chosen, true));
  CW3Object* animation = Load(chosen);
  if (animation == nullptr) return;
  m_pAnimation = animation;
  m_strCurrent = chosen;
  calls.SetInterfaceAnimationRunning(true);
  calls.AddAnimationTime(AnimationLength(animation));
  // Read before HideHud; the end uses it to decide whether the second minimap has to be switched
  // on again.
  m_bMinimap2Visible = calls.IsMinimap2Visible();
  calls.HideHud();
  m_MapViewRect = calls.GetMapViewRect();
  calls.ShowAnimationLayout(true);
  if (CTextFrameWindow* text = GetTriggerTextWindows()->GetWindow(TRIGGERTEXT_TEXT)) {
    text->SetAnchor(TEXTFRAME_ANCHOR_NONE);
  }
  // The capture hides the HUD, the map view with it: it comes before the
  // map view is shown.
  g_IngameMoviePreview.StartCapture();
  for (const char* variable : kAnimCameraMoveVariables) WriteAnimationVariable(variable, "0");
  calls.ShowMapView(true);
  calls.ClearSelection();
  calls.HideCursor();
  // The three values are saved before the loop below sets them to 0. Read later, they would be 0
  // and RestoreDisplay would leave the features off. A variable that is not found counts as off.
  m_bFogShader = ReadAnimationVariable(kAnimFogShader, 0.0f) != 0.0f;
  m_bHiddenEntities = ReadAnimationVariable(kAnimHiddenEntities, 0.0f) != 0.0f;
  m_bEntityRanks = ReadAnimationVariable(kAnimEntityRanks, 0.0f) != 0.0f;
  for (const char* variable : {kAnimFogShader, kAnimHiddenEntities, kAnimEntityRanks}) {
    WriteAnimationVariable(variable, "0");
  }
  SwitchAnimationBindGroup(true);
  // Saved before SetGameSpeed, which overwrites the variable this reads. Without the variable the
  // normal speed is taken as the speed to restore.
  m_lGameSpeed = static_cast<LONG>(std::lround(ReadAnimationVariable(kAnimGameSpeed, INGAMEANIM_NORMAL_SPEED)));
  calls.SetGameSpeed(INGAMEANIM_NORMAL_SPEED);
  m_bRestoreHud = restoreHudLater;
  calls.CancelTargetMode();
  calls.StartMovie(animation);
  // The first movie fades in; it fades out just when nothing waits behind it. PlayNextAnimation
  // sets no fade-in, so queued movies follow one another without a fade between them.
  calls.SetMovieFades(true, m_Waiting.empty());
}

// Moves to the front of the queue while the interface stays in its animation state. Nothing is
// saved again here, as the members still hold the state from before the first animation.
void CIngameAnimationPlayer::PlayNextAnimation() {
  IIngameAnimationCalls& calls = IngameAnimationCalls();
  if (m_Waiting.empty()) return;
  m_strBefore = m_strCurrent;
  m_strCurrent = m_Waiting.front();
  CW3Object* animation = Load(m_strCurrent);
  // Removed before the result of the load is tested. On failure OnAnimationFinished may call this
  // method again, and the shorter queue is what makes that recursion end.
  m_Waiting.erase(m_Waiting.begin());
  if (animation == nullptr) {
    // Nothing would end the running movie again: go on to the next (or
    // the end) at once.
    OnAnimationFinished();
    return;
  }
  Reset();
  m_pAnimation = animation;
  ShowAnimationMap(m_strCurrent, true);
  calls.StartMovie(animation);
  calls.AddAnimationTime(AnimationLength(animation));
  calls.SetMovieFades(false, m_Waiting.empty());
}

// Keeps the names without duplicates, in the order they were first added. Empty names are left
// out.
void CIngameAnimationPlayer::AddPlayed(const std::string& name) {
  if (name.empty()) return;
  for (const std::string& played : m_Played) {
    if (played == name) return;
  }
  m_Played.push_back(name);
}

void CIngameAnimationPlayer::RestoreDisplay() {
  WriteAnimationVariable(kAnimFogShader, m_bFogShader ? "1" : "0");
  WriteAnimationVariable(kAnimHiddenEntities, m_bHiddenEntities ? "1" : "0");
  WriteAnimationVariable(kAnimEntityRanks, m_bEntityRanks ? "1" : "0");
  IngameAnimationCalls().SetGameSpeed(static_cast<DWORD>(m_lGameSpeed));
}

// Called at the end of a movie and by SkipAnimation. It returns true on every path, whether it
// waits, starts the next animation or restores the interface.
bool CIngameAnimationPlayer::OnAnimationFinished() {
  IIngameAnimationCalls& calls = IngameAnimationCalls();
  // While the triggers are in their animation mode and nothing waits, nothing is undone yet; a
  // later call, after that mode has ended, does the work. A waiting animation still starts at
  // once.
  if (calls.TriggersInAnimationMode() && m_Waiting.empty()) return true;
  const bool preview = g_IngameMoviePreview.IsOn();
  if (preview) {
    // A skipped preview ran at top speed without drawing.
    if (ReadAnimationVariable(kAnimDontDraw, 0.0f) > 0.0f) WriteAnimationVariable(kAnimDontDraw, "0");
    if (ReadAnimationVariable(kAnimGameSpeed, 0.0f) > static_cast<float>(INGAMEANIM_NORMAL_SPEED)) {
      calls.SetGameSpeed(INGAMEANIM_NORMAL_SPEED);
    }
  }
  // Kept here because PlayNextAnimation overwrites m_strCurrent with the next name.
  m_strBefore = m_strCurrent;
  if (!m_Waiting.empty()) {
    // The one that ended counts as played before the next one starts.
    AddPlayed(m_strBefore);
    PlayNextAnimation();
    return true;
  }
  if (preview) {
    // The preview has shown its cameras: the capture ends and the camera
    // stays where the last one left it. The map view's movie lets go of
    // the animation before it is released.
    g_IngameMoviePreview.SetCaptureFolder(nullptr);
    calls.StopMovie();
    Reset();
    calls.SetInterfaceAnimationRunning(false);
    WriteAnimationVariable(kAnimCameraLock, "1");
    AddPlayed(m_strBefore);
    // Returns before the restoring steps below: the HUD stays hidden and the saved display values
    // are not written back after a preview.
    return true;
  }
  // In an interlude the animation stays loaded and the last map and camera stay in view; the HUD
  // is not brought back either. Otherwise the map from before the first animation returns.
  const bool interlude = calls.IsInterlude();
  CW3Object* ended = nullptr;
  if (!interlude) {
    // Forgotten now; released once the map view's movie has let go of it
    // (its end reads the camera from it a last time).
    ended = m_pAnimation;
    m_pAnimation = nullptr;
    calls.SetInterfaceAnimationRunning(false);
    if (m_iCameraMap < 0) m_iCameraMap = calls.StartMap();
    calls.ShowMap(m_iCameraMap, false);
  }
  calls.DeleteTalkingPortraits();
  if (!interlude) calls.RestoreCamera();
  // Has to follow RestoreCamera, which still reads the animation; releasing it earlier would leave
  // the map view with a dead object.
  if (ended != nullptr) calls.ReleaseAnimation(ended);
  if (interlude) {
    calls.ClearPauseCounter();
  } else {
    calls.FadeGuiIn(INGAMEANIM_GUI_FADE_IN_MS);
    if (CTriggerTextWindows* windows = FindTriggerTextWindows()) {
      windows->SetWindowVisible(TRIGGERTEXT_NARRATOR, false);
      windows->SetWindowVisible(TRIGGERTEXT_TEXT, false);
      if (CTextFrameWindow* text = windows->FindWindow(TRIGGERTEXT_TEXT)) text->SetAnchor(TEXTFRAME_ANCHOR_BOTTOMLEFT);
      if (m_bRestoreHud) windows->HideAll();
    }
    // Despite its name, a true m_bRestoreHud means that the HUD is not shown here: the map view is
    // hidden too and the animation layout stays up.
    if (m_bRestoreHud) {
      calls.ShowMapView(false);
    } else {
      calls.ShowHud();
      // PressSwap toggles, so it is called only if the second minimap was visible at the start.
      if (m_bMinimap2Visible) calls.PressSwap();
      calls.ShowAnimationLayout(false);
      calls.SetMapViewRect(m_MapViewRect);
    }
  }
  m_bRestoreHud = false;
  SwitchAnimationBindGroup(false);
  g_IngameMoviePreview.SetCaptureFolder(nullptr);
  RestoreDisplay();
  if (interlude) {
    calls.SetLocalGameResult();
  } else {
    calls.UpdateSelectionCommands();
  }
  AddPlayed(m_strBefore);
  return true;
}

// Ignored until play has begun. Setting the server's animation time to 0 leaves no time for the
// triggers to wait out.
void CIngameAnimationPlayer::SkipAnimation() {
  if (!m_bPlayBegun) return;
  IIngameAnimationCalls& calls = IngameAnimationCalls();
  calls.SetAnimationTime(0);
  if (g_IngameMoviePreview.IsOn()) {
    if (m_pAnimation != nullptr) {
      // The running preview goes to its end at once.
      WriteAnimationVariable(kAnimDontDraw, "1");
      calls.SetGameSpeed(kAnimPreviewSkipSpeed);
    } else {
      // Nothing left to preview: the program ends.
      calls.ShowConfirmBox(kAnimPreviewEndCode, false);
    }
  } else if (!m_Waiting.empty()) {
    // Everything skipped counts as played.
    AddPlayed(m_strCurrent);
    // With A running and B and C waiting, A, B and C are recorded as played and C becomes the
    // current name. The last name is copied before the queue is cleared, and the queue has to be
    // empty before OnAnimationFinished, which would otherwise start B.
    for (const std::string& name : m_Waiting) AddPlayed(name);
    m_strBefore = m_strCurrent = m_Waiting.back();
    m_Waiting.clear();
  }
  if (calls.IsPaused()) calls.ReleasePause();
  OnAnimationFinished();
  calls.FadeGuiOut(INGAMEANIM_GUI_FADE_OUT_MS, 255);
}

bool CIngameAnimationPlayer::HasPlayedAnimation(const char* name) const { return EndsWithPlayedName(m_Played, name); }

// True when name ends with one of the played names, so a path matches its bare name: "maps\cam_01"
// matches "cam_01", "cam_012" does not. The comparison is case-sensitive. Empty entries are
// skipped, as they would match every name, and the size test keeps the subtraction from wrapping
// below zero.
bool EndsWithPlayedName(const std::vector<std::string>& played, const char* name) {
  if (name == nullptr) return false;
  const std::size_t length = std::strlen(name);
  for (const std::string& entry : played) {
    if (!entry.empty() && entry.size() <= length &&
        std::memcmp(name + length - entry.size(), entry.data(), entry.size()) == 0) {
      return true;
    }
  }
  return false;
}

// Drops the queue first, then ends the movie before releasing its animation, because the movie's
// end still reads the camera from it. The HUD and the display variables are not restored here.
void CIngameAnimationPlayer::EndWithGame() {
  m_strWaiting.clear();
  m_Waiting.clear();
  if (m_pAnimation == nullptr) return;
  IngameAnimationCalls().RestoreCamera();
  g_IngameMoviePreview.SetCaptureFolder(nullptr);
  Reset();
}

// Has no effect while the preview is on, so the game cannot change the state that
// StartIngameMoviePreviewAnimations set up through OnPlayStarted.
void CIngameAnimationPlayer::SetPlayBegun(bool begun) {
  if (g_IngameMoviePreview.IsOn()) return;
  m_bPlayBegun = begun;
}

// The one player of the program, built on the first call and destroyed at exit, when its
// destructor releases an animation that is still loaded.
CIngameAnimationPlayer& IngameAnimationPlayer() {
  static CIngameAnimationPlayer s_Player;
  return s_Player;
}

void StartIngameMoviePreviewAnimations() {
  const CIngameMoviePreview& preview = g_IngameMoviePreview;
  if (!preview.IsOn()) return;
  CIngameAnimationPlayer& player = IngameAnimationPlayer();
  player.OnPlayStarted();
  // Remembers the view that already has the handler, so that repeated calls do not add it twice;
  // two handlers would end two animations for one finished movie.
  static CMapView* s_pListening = nullptr;
  CMapView* view = AnimationMapView();
  if (view != nullptr && view != s_pListening) {
    view->m_MovieEndEvent.emplace_back([] { return IngameAnimationPlayer().OnAnimationFinished(); });
    s_pListening = view;
  }
  const std::size_t prefix = preview.GetCameraPrefix().size();
  // The camera prefix is cut off because PlayIngameAnimation puts it in front again. This needs
  // file names at least as long as the prefix.
  for (const std::string& file : preview.GetCameraFiles()) player.PlayIngameAnimation(file.c_str() + prefix, false);
  // If the server had not reached its first frame for animations, the loop merely stored the
  // names. The empty name starts the first of them now, and the others follow from the queue.
  if (!player.IsRunning()) player.PlayIngameAnimation("", false);
}
