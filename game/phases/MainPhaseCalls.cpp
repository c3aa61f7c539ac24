// The phase loop's real calls: the session, the front end, the in-game
// interface, the 3-D device, the GUI and the sound engine.
#include <string>

#include "core/errors/ErrorMessages.h"
#include "core/errors/XxxLog.h"
#include "engine/device/W3Device.h"
#include "files/Console.h"
#include "game/phases/GameUiEntry.h"
#include "game/phases/MainPhases.h"
#include "game/profile/PlayerProfile.h"
#include "game/session/GameControl.h"
#include "game/startup/Shutdown.h"
#include "game/startup/StartupSteps.h"
#include "gamedata/tables/GameData.h"
#include "gui/Gui.h"
#include "gui/GuiCursor.h"
#include "gui/GuiTextureCache.h"
#include "menus/FrontEnd.h"
#include "sound/SoundInterface.h"

namespace {

constexpr char kMenuCursor[] = "Gui\\Cursor\\CursorMenu.gtex";

// The device is reached through the GUI, so there is none until the GUI exists. Callers test for
// null and then do nothing.
CW3Device* Device() { return g_pGui != nullptr ? g_pGui->m_pDevice : nullptr; }

// Walks two levels of the catalogue: the campaign's node under the root, then the stage under that
// node. A campaign that is not there gives null instead of a call through a null node.
const CCampaignEntry* CatalogueStage(int campaign, int stage) {
  const CCampaignEntry* node = g_GameData.m_CampaignRoot.GetStage(campaign);
  return node != nullptr ? node->GetStage(stage) : nullptr;
}

// Holds no data: its methods pass the loop's requests on to the program's globals and free
// functions, so one shared object is enough.
class CProgramCalls : public IMainPhaseCalls {
 public:
  void InitLoadGameMenu() override { ui::InitLoadGameMenu(); }
  void HideLoadGameMenu() override { ui::HideLoadGameMenu(); }
  bool ShowEndGameMenu() override { return ui::ShowEndGameMenu(); }
  bool TakeSkipStatistics() override { return g_GameControl.TakeSkipStatistics(); }
  void FadeScreen(bool fade, bool up, int milliseconds) override { ui::FadeScreen(fade, up, milliseconds); }
  void ShowPleaseWait() override { ui::ShowPleaseWait(); }
  void HidePleaseWait() override { ui::HidePleaseWait(); }
  void ShowScreenMovie(const char* movie, int minimumMs, bool filmGrain, bool logo) override {
    ui::ShowScreenMovie(movie, minimumMs, filmGrain, logo);
  }
  void SetPendingMessageBox(const char* text, const char* caption) override {
    ui::SetPendingMessageBox(text, caption);
  }
  void SetNextMenuScreen(int screen) override { ui::SetNextMenuScreen(screen); }
  // The leading :: matters: without it the name would find this method, which would then call
  // itself without end.
  int RunMainMenuLoop(bool& displayModeChanged) override { return ::RunMainMenuLoop(displayModeChanged); }
  void ApplyDisplayModeChange() override { ::ApplyDisplayModeChange(false); }
  void FlushInput() override { GuiFlushInput(); }
  void ShowCursor(bool show) override {
    if (show) {
      GuiShowCursor();
    } else {
      GuiHideCursor();
    }
  }
  void UnloadIngameGuiTextures() override {
    // Both GUI groups go after any game that started, whatever phase comes next. The device's own
    // group 1 is released separately by UnloadGameTextures, which a restart skips.
    GuiReleaseTextureGroup(2, nullptr, nullptr);
    GuiReleaseTextureGroup(1, nullptr, nullptr);
  }
  void LoadMenuCursor() override {
    CW3Texture* cursor = nullptr;
    // The cursor is replaced only when the load succeeded and gave a texture; otherwise the one in
    // use stays.
    if (!XxxFailed(GuiLoadTexture(&cursor, kMenuCursor, 0, 6)) && cursor != nullptr) GuiSetCursor(cursor, 0, 0);
  }
  DWORD StartGame() override { return g_GameControl.StartGame(); }
  void SetStarted() override { g_GameControl.SetStarted(); }
  // A cinematic stage (kind 1) is finished by being shown.
  void LeaveGame(int leaveKind) override { g_GameControl.LeaveGame(leaveKind != 0); }
  void EndGame() override { g_GameControl.EndGame(); }
  void RecreateGame() override { g_GameControl.RecreateGame(); }
  DWORD InitGame(bool customGame, bool tutorial) override { return g_GameControl.InitGame(customGame, tutorial); }
  DWORD CreateGame(const char* name) override { return g_GameControl.CreateGame(name, nullptr, -1, -1, nullptr); }
  DWORD CreateCampaignGame(int campaign, int stage) override {
    // The start parameters are those of the current profile, handed over by address.
    return g_GameControl.CreateCampaignGame(campaign, stage, &g_PlayerProfile.GetStartParams());
  }
  DWORD GetSessionFlags() override { return g_GameControl.GetFlags(); }
  bool LeftLastStage() override { return g_GameControl.LeftLastStage(); }
  bool LeftLastCampaign() override { return g_GameControl.LeftLastCampaign(); }
  int GetCampaign() override { return g_GameControl.GetCampaign(); }
  int GetCurrentStage() override { return g_GameControl.GetCurrentStage(); }
  int GetStageKind(int stage) override { return g_GameControl.GetStageKind(stage); }
  std::string GetStageMovie(int stage) override { return g_GameControl.GetStageMovie(stage); }
  bool IsChessScenario() override { return g_GameControl.IsChessScenario(); }
  int EnterGameUi() override { return ui::globals::EnterGameUi(); }
  void DeleteGameUi() override { ui::globals::DeleteGameUi(); }
  // The current profile's progress in the catalogue's campaigns, saved as
  // soon as a stage is recorded.
  void RecordStage(int campaign, int stage) override {
    const CCampaignEntry* node = CatalogueStage(campaign, stage);
    // A stage the catalogue does not have is not recorded, and nothing is saved for it.
    if (node == nullptr) return;
    // The mark has to come before the save, or the save would still write the old progress. The
    // save's result is dropped, so the loop goes on whatever it was.
    g_PlayerProfile.SetStageCompleted(node);
    (void)g_PlayerProfile.SaveAll();
  }
  bool ProfileReachedStage(int campaign, int stage) override {
    // The loop asks this only after GetStageKind has given a kind that is not negative for the
    // same stage.
    return g_PlayerProfile.IsStageReached(CatalogueStage(campaign, stage));
  }
  void TempUnloadAllObjects() override {
    if (CW3Device* device = Device()) device->TempUnloadAllObjects();
  }
  void DeleteGameObjects() override {
    // Group 1 is the game's own objects; the wait box's progress goes along with the call, as it
    // does for LoadAllObjects.
    if (CW3Device* device = Device()) device->DeleteObjectGroup(1, ui::GetPleaseWaitProgress(), nullptr);
  }
  void LoadAllObjects() override {
    if (CW3Device* device = Device()) device->LoadAllObjects(std::nullopt, ui::GetPleaseWaitProgress(), nullptr);
  }
  void UnloadGameTextures() override {
    if (CW3Device* device = Device()) device->UnloadTextureGroup(1, nullptr, nullptr);
  }
  // While a game starts the sound starts nothing it is asked to play (the
  // game's first sounds start with its first frames); the menu music goes.
  void SetSoundLoading(bool loading) override {
    // Only the start of loading stops the menu music; clearing the flag does not bring it back.
    if (loading) ui::StopMenuMusic();
    // Whoever sets this must clear it again. StartGamePhase does so both after a failed start and
    // after a good one; otherwise the sound would go on holding back what it is asked to play.
    se::g_Interface.m_bHoldStarts = loading;
  }
  // No console, no such variable and a null text all give an empty name. The text is returned as a
  // string of its own, so the caller does not depend on the console's buffer.
  std::string GetLoadGameRequestName() override {
    if (g_pConsole == nullptr) return std::string();
    const int index = g_pConsole->FindVariable("ui_LoadGameRequest");
    if (index < 0) return std::string();
    const char* text = g_pConsole->GetVariableString(index);
    return text != nullptr ? text : "";
  }
  std::string ErrorText(DWORD code) override { return XxxGetErrorText(code); }
  // The line goes in as an argument, not as the format, so a percent sign in it is printed as it
  // stands.
  void Log(const char* line) override { StartupLog("%s", line); }
};

}  // namespace

// The object is built on the first call, and later calls return the same one. The caller must not
// delete it.
IMainPhaseCalls& MainPhaseProgramCalls() {
  static CProgramCalls calls;
  return calls;
}
