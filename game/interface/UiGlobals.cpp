/*
 * Offers free functions for the in-game interface, so callers need not test whether one exists:
 * those that forward to g_pGameUi do nothing, or return a fixed value, while it is null. The
 * session reaches some of them through CInterfaceCalls once InstallGameControlCalls has handed it
 * over. CreateGameUi has to come before StartGameUi and SaveGameUi, which carry the interface's
 * state from and to saved games. The options dialog is held separately, so it works without a game
 * interface too.
 */
#include "game/interface/UiGlobals.h"

#include <string>
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "files/Console.h"
#include "files/MemoryStream.h"
#include "game/dialogs/OptionsDialog.h"
#include "game/dialogs/StatisticsMenu.h"
#include "game/interface/GameUi.h"
#include "game/interface/UiMessages.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "game/session/GameControlCalls.h"
#include "game/settings/GameSettings.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInput.h"
#include "menus/FrontEnd.h"
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"

namespace {

COptionsDialog* g_pOptionsDialog = nullptr;
// Null until SetMoveViewToHook is called; until then MoveViewTo drops its request.
ui::globals::PFN_MOVE_VIEW_TO g_pfnMoveViewTo = nullptr;

void Toggle(CGuiObject* window) {
  if (window != nullptr) window->SetVisible(!window->IsVisible());
}

// Holds no state of its own: it passes the session's calls on to the functions below, so the
// session depends only on IGameControlCalls.
class CInterfaceCalls : public IGameControlCalls {
 public:
  void CreateGameUi(int width, int height) override { ui::globals::CreateGameUi(width, height); }
  void HideHud() override { ui::globals::HideHud(); }
  void ShowLoadGameMenu() override { ui::ShowLoadGameMenu(); }
  void StartGameUi(CMemoryStream* saved) override { ui::globals::StartGameUi(saved); }
  bool SaveGameUi(CMemoryStream& stream) override { return ui::globals::SaveGameUi(&stream); }
  void PrepareGameView() override {
    if (g_pGameUi != nullptr && g_pGameUi->Hud().pMapViewCalls != nullptr)
      g_pGameUi->Hud().pMapViewCalls->ShowStartMap(false);
  }
  void DeleteGameUi() override { ui::globals::DeleteGameUi(); }
  int GetDesktopWidth() override { return ui::GetDesktopWidth(); }
};
CInterfaceCalls g_InterfaceCalls;

}  // namespace

namespace ui::globals {

void CreateGameUi(int, int) {
  if (g_pGameUi != nullptr) return;
  InstallEndGameStatistics();
  // The pointer is not kept here, so setting g_pGameUi is left to the object itself. The size
  // arguments are not used.
  new GameUI();
}

int EnterGameUi() { return g_pGameUi != nullptr ? g_pGameUi->RunGameLoop() : 4; }

void DeleteGameUi() { delete g_pGameUi; }

void StartGameUi(CMemoryStream* saved) {
  if (g_pGameUi == nullptr) return;
  // The normal start comes first, so that the saved state read afterwards replaces what it set up.
  g_pGameUi->OnGameStarted();
  if (saved == nullptr) return;
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(saved->GetSize()), saved->GetBuffer());
  const DWORD code = g_pGameUi->Serialize(stream);
  // A saved game whose interface state is refused does not start.
  if (code != 0) throw CXxxException(code);
}

bool SaveGameUi(CMemoryStream* stream) {
  if (g_pGameUi == nullptr || stream == nullptr) return false;
  CXxxDArrayBase bytes;
  {
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &bytes);
    // The stream's mode decides the direction: the same Serialize call fills bytes here and reads
    // them back in StartGameUi. The inner block ends the writer before bytes is read.
    g_pGameUi->Serialize(writer);
  }
  if (bytes.count > 0) stream->Write(bytes.items, static_cast<int>(bytes.count));
  return true;
}

void MoveViewTo(const MapPos& pos) {
  if (g_pfnMoveViewTo != nullptr) g_pfnMoveViewTo(pos);
}

void SetMoveViewToHook(PFN_MOVE_VIEW_TO hook) { g_pfnMoveViewTo = hook; }

void ShowHud() {
  if (g_pGameUi != nullptr) g_pGameUi->ShowHud();
}

void HideHud() {
  if (g_pGameUi != nullptr) g_pGameUi->HideHud();
}

void LockInterface(int value) {
  if (g_pGameUi != nullptr) g_pGameUi->LockHud(value != 0);
}

void UnlockInterface() {
  if (g_pGameUi != nullptr) g_pGameUi->UnlockHud();
}

void ShowConfirmBox(int code, bool ask) {
  // Code -1 is treated as 0, the plain quit.
  if (g_pGameUi != nullptr) g_pGameUi->ShowConfirmBox(code == -1 ? 0 : code, ask);
}

void SetMinimapMode(DWORD flags) {
  if (g_pGameUi != nullptr) g_pGameUi->SetMinimapMode(flags);
}

void ToggleSecondMinimap() {
  if (g_pGameUi != nullptr) Toggle(g_pGameUi->Hud().pMinimap2);
}

bool HasPlayedAnimation(const char* name) {
  return g_pGameUi != nullptr && g_pGameUi->HasPlayedAnimation(name);
}

void SetPlayBegun(bool begun) {
  if (g_pGameUi != nullptr) g_pGameUi->SetPlayBegun(begun);
}

bool IsAnimationRunning() { return g_pGameUi != nullptr && g_pGameUi->IsAnimationRunning(); }

void AddChatLogLine(const char* text) {
  if (g_pGameUi != nullptr) g_pGameUi->AddChatLogLine(text);
}

QuestControl* GetQuestControl() { return g_pGameUi != nullptr ? g_pGameUi->GetQuestControl() : nullptr; }

void ShowQuestWindow() {
  if (g_pGameUi != nullptr && !g_pGameUi->IsAnimationRunning()) Toggle(g_pGameUi->Hud().pQuestWindow);
}

void ShowAllyWindow() {
  if (g_pGameUi == nullptr) return;
  const DWORD flags = g_GameControl.GetFlags();
  if ((flags & GAMECONTROL_FLAG_CAMPAIGN) != 0 && !g_GameControl.IsMultiplayer()) return;
  const SPlayerCounters& counters = CPlayer::Counters();
  // With one human and no skirmish AI the sum is 1 and there is nobody to ally with, so in a game
  // of type 0 the window stays closed.
  if (counters.human + counters.skirmishAi == 1 && g_GameControl.GetGameSettings().GetType() == 0) return;
  if (!g_pGameUi->IsAnimationRunning()) Toggle(g_pGameUi->Hud().pAllyWindow);
}

void ToggleLeaderBoard() {
  if (g_pGameUi != nullptr) Toggle(g_pGameUi->Hud().pAlliedResources);
}

void ToggleChatLog() {
  if (g_pGameUi != nullptr) Toggle(g_pGameUi->Hud().pChatLog);
}

void TogglePause() {
  if (g_pGameUi == nullptr) return;
  if (g_pGameUi->IsAnimationRunning()) {
    // During an animation the pause is set directly instead of being sent to the peers, so it is
    // allowed only when no remote player takes part.
    if (CPlayer::Counters().remote != 0) return;
    const bool paused = (g_GameControl.GetFlags() & GAMECONTROL_FLAG_PAUSED_USER) != 0;
    g_GameControl.SetPaused(!paused, true);
    return;
  }
  // Keys already waiting are handled before the pause is requested.
  GuiProcessKeyQueue();
  // The pause request goes to every peer.
  ui::ToggleGamePause(0);
}

// Never returns null, as it builds the dialog when needed. The other functions test the pointer
// instead, so merely asking about the dialog does not create it.
COptionsDialog* GetOptionsDialog() {
  if (g_pOptionsDialog == nullptr) g_pOptionsDialog = new COptionsDialog();
  g_pOptionsDialog->EnsureLayoutLoaded();
  g_pOptionsDialog->Refresh();
  return g_pOptionsDialog;
}

void DeleteOptionsDialog() {
  if (g_pOptionsDialog == nullptr) return;
  // The parent must let go of the dialog first, or it would keep a pointer to a deleted child.
  // Clearing the pointer afterwards lets GetOptionsDialog build a new one.
  if (CGuiObject* parent = g_pOptionsDialog->GetParent()) parent->RemoveChild(g_pOptionsDialog);
  delete g_pOptionsDialog;
  g_pOptionsDialog = nullptr;
}

void HideOptionsDialog() {
  if (g_pOptionsDialog != nullptr) g_pOptionsDialog->SetVisible(false);
}

bool IsOptionsDialogVisible() { return g_pOptionsDialog != nullptr && g_pOptionsDialog->IsVisible(); }

void BringOptionsDialogToTop() {
  if (g_pOptionsDialog == nullptr) return;
  if (CGuiObject* parent = g_pOptionsDialog->GetParent()) parent->BringChildToTop(g_pOptionsDialog);
}

CGuiWindow* GetOptionsDialogPage() { return g_pOptionsDialog != nullptr ? g_pOptionsDialog->GetPage() : nullptr; }

void ShowOptionsDialog(CGuiDesktop* desktop, int mode) {
  if (IsAnimationRunning() || IsOptionsDialogVisible()) return;
  COptionsDialog* dialog = GetOptionsDialog();
  dialog->SetVisible(true);
  dialog->SetMode(mode);
  // The dialog may have ended up hidden after the two calls above; it is then not attached to a
  // desktop.
  if (!dialog->IsVisible()) return;
  CGuiDesktop* target = desktop != nullptr ? desktop : GuiGetActiveDesktop();
  if (target == nullptr || dialog->GetParent() == target) return;
  // The dialog outlives desktops it was shown on, so it is taken from its old parent before the
  // new one gets it.
  if (CGuiObject* parent = dialog->GetParent()) parent->RemoveChild(dialog);
  target->AddChild(dialog);
}

}  // namespace ui::globals

namespace ui {

int GetDesktopWidth() {
  if (g_pGui == nullptr) return 0;
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  if (desktop == nullptr) return 0;
  // The desktop's rectangle ends past its last column (0 to 1280 at 1280).
  const SRect& r = desktop->GetObjectRect();
  return r.right - r.left;
}

CGuiObject* FindDesktopChild(const char* name) {
  CGuiDesktop* desktop = g_pGui != nullptr ? GuiGetActiveDesktop() : nullptr;
  return desktop != nullptr ? desktop->FindChild(name, false) : nullptr;
}

float ConsoleNumber(const char* name) {
  if (g_pConsole == nullptr) return 0.0f;
  const int index = g_pConsole->FindVariable(name);
  // Index 0 counts as not found. A missing variable and one set to 0 both give 0, so callers
  // cannot tell them apart.
  return index > 0 ? g_pConsole->GetVariableFloat(index) : 0.0f;
}

// The session keeps a pointer to a static object, which stays valid until RemoveGameControlCalls
// takes it back.
void InstallGameControlCalls() { SetGameControlCalls(&g_InterfaceCalls); }
void RemoveGameControlCalls() { SetGameControlCalls(nullptr); }

void LockHud(bool cinematic) {
  if (g_pGameUi != nullptr) g_pGameUi->LockHud(cinematic);
}

void UnlockHud() {
  if (g_pGameUi != nullptr) g_pGameUi->UnlockHud();
}

}  // namespace ui
