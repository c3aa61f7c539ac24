// The end of a scenario as the interface tells it: the result lines in the
// chat, and for the local player the end-of-scenario box whose answer sets
// the end code and the stop flag of the loop.
#include <string>

#include "core/containers/XxxString.h"
#include "files/Console.h"
#include "game/dialogs/IngameMenu.h"
#include "game/interface/GameUi.h"
#include "game/interface/TriggerTextWindows.h"
#include "game/interface/UiCommander.h"
#include "game/interface/UiGlobals.h"
#include "game/interface/UiMessages.h"
#include "game/players/Player.h"
#include "game/players/PlayerSession.h"
#include "game/session/GameControl.h"
#include "gameserver/players/PlayerRecords.h"
#include "gui/Gui.h"
#include "gui/GuiInteraction.h"
#include "triggers/ScenarioTriggers.h"
#include "ui/UiTextTable.h"

namespace {

// The box's layouts, by the game's kind and the result.
enum EEndLayout : int {
  kEndVictory,
  kEndSinglePlayer,
  kEndCustomObserve,
  kEndCustomNoObserve,
  kEndNetworkObserve,
  kEndNetworkNoObserve,
};

struct SEndConditions {
  bool network = false;
  bool custom = false;
  bool campaign = false;
  bool mayObserve = false;
};

// Reads the game's state afresh at each call, once to build the box and once to handle its answer.
// A game counts as a network game as soon as the remote player counter is not zero. Watching on is
// open to a local player who is already an observer, or to anyone when the session's observer
// setting is on-defeat or full.
SEndConditions ReadEndConditions() {
  SEndConditions c;
  const DWORD flags = g_GameControl.GetFlags();
  c.network = CPlayer::Counters().remote != 0;
  c.custom = (flags & GAMECONTROL_FLAG_CUSTOM) != 0;
  c.campaign = (flags & GAMECONTROL_FLAG_CAMPAIGN) != 0;
  const CPlayer* local = CPlayer::Get(CPlayer::GetLocalPlayerId());
  const int observers = g_PlayerSession.iObservers;
  c.mayObserve = (local != nullptr && local->IsExistingObserver()) || observers == kObserversOnDefeat ||
                 observers == kObserversFull;
  return c;
}

// The order of the tests matters. Victory has one layout for every kind of game, and a game that
// is neither network nor custom ignores the observer setting. A finished custom game shares the
// network layouts, so the custom layouts, which offer a restart, are left for a custom game's
// other results such as defeat.
EEndLayout LayoutOf(int kind, const SEndConditions& c) {
  if (kind == GAMEUI_RESULT_VICTORY) return kEndVictory;
  if (!c.network && !c.custom) return kEndSinglePlayer;
  if (c.network || kind == GAMEUI_RESULT_FINISHED) return c.mayObserve ? kEndNetworkObserve : kEndNetworkNoObserve;
  return c.mayObserve ? kEndCustomObserve : kEndCustomNoObserve;
}

// Number 0 stands for no text and gives an empty string without a table look-up; the box passes it
// for the buttons a layout does not use.
CXxxString EndText(int number) {
  CXxxString text;
  if (number != 0) CUiTextTable::Get(text, number);
  return text;
}

// Replaces the first "{0}" only, and returns a text without one unchanged. The 3 is the length of
// the marker.
std::string ReplaceFirstArgument(std::string text, const std::string& value) {
  const std::size_t at = text.find("{0}");
  if (at != std::string::npos) text.replace(at, 3, value);
  return text;
}

bool GamePaused() {
  return (g_GameControl.GetFlags() & (GAMECONTROL_FLAG_PAUSED_USER | GAMECONTROL_FLAG_PAUSED_MESSAGE)) != 0;
}

void SetBindGroup(const char* name, bool active) {
  if (g_pConsole == nullptr) return;
  if (CBindGroup* group = g_pConsole->FindBindGroup(name)) g_pConsole->SetBindGroupActive(group, active, false);
}

// The player whose team's leader tells a team's result.
bool TellsTeamResult(int player) {
  const CPlayer* record = CPlayer::Get(player);
  if (record == nullptr) return false;
  const CPlayer* impersonated = CPlayer::Get(record->GetImpersonated());
  const LONG team = impersonated != nullptr && impersonated->IsValid() ? impersonated->GetTeam() : record->GetTeam();
  return CPlayer::FindTeamLeader(team) == player;
}

void CloseModalWindows() {
  // Each window leaves the modal stack once; a window that stays modal
  // ends the loop.
  CGuiObject* last = nullptr;
  while (CGuiObject* modal = GuiGetModal()) {
    if (modal == last) break;
    last = modal;
    modal->SetVisible(false);
    GuiEndModal(modal);
  }
}

}  // namespace

// The member is cleared before the box is taken down, so nothing called meanwhile finds it through
// the member. The box leaves its parent's children before it is deleted. With no box open the call
// does nothing.
void GameUI::DeleteEndScenarioBox() {
  if (m_pEndScenarioBox == nullptr) return;
  CGameMessageBox* box = m_pEndScenarioBox;
  m_pEndScenarioBox = nullptr;
  box->SetVisible(false);
  if (CGuiObject* parent = box->GetParent()) parent->RemoveChild(box);
  delete box;
}

// Runs for each player whose result is told. The line stays empty for a finished game, an unknown
// player or a team member who is not the leader.
void GameUI::ShowEndScenarioMessage(int player, int kind, bool showBox) {
  std::string line;
  const CPlayer* record = CPlayer::Get(player);
  if (record != nullptr && (kind == GAMEUI_RESULT_VICTORY || kind == GAMEUI_RESULT_DEFEAT)) {
    if (!g_PlayerSession.IsTeamMelee() || TellsTeamResult(player)) {
      line = ReplaceFirstArgument(EndText(kind == GAMEUI_RESULT_VICTORY ? 142 : 143).GetText(),
                                  record->GetForceName());
    }
  }
  ShowChatOutputLine(line.c_str());
  AddChatLogLine(line.c_str());
  // From here on only the local player of a live game is concerned. A replay, another player's
  // result or a non-zero "ui_NoEndGame" ends with the chat line alone.
  if (g_PlayerSession.IsReplay()) return;
  if (player != CPlayer::GetLocalPlayerId()) return;
  if (ui::ConsoleNumber("ui_NoEndGame") != 0.0f) return;
  const SEndConditions conditions = ReadEndConditions();
  // Without a box there is no answer to wait for, so the end code and the stop flag are set here
  // at once.
  if (!showBox) {
    m_bStop = true;
    m_iEndCode = conditions.campaign ? GAMEUI_END_CAMPAIGN : GAMEUI_END_MAINMENU;
    return;
  }
  if (m_bAnimationRunning) {
    // Remembered for OnEndScenarioAnswer, which brings the HUD and the map view back if the player
    // chooses to keep watching.
    m_bRestoreHud = true;
    m_bPlayBegun = true;
    // The animation stops with the triggers' animation flag held clear.
    BYTE* flag = g_pScenarioTriggers != nullptr ? &g_pScenarioTriggers->m_bIngameAnimation : nullptr;
    const BYTE held = flag != nullptr ? *flag : 0;
    if (flag != nullptr) *flag = 0;
    m_bAnimationRunning = false;
    if (flag != nullptr) *flag = held;
    g_byGuiFadeLevel = 0;
  }
  const int quitText = conditions.campaign ? 149 : 148;
  if (m_Hud.pIngameMenu != nullptr) m_Hud.pIngameMenu->SetVisible(false);
  CloseModalWindows();
  // One box at a time: a box still open goes with its registration.
  DeleteEndScenarioBox();
  const bool finished = kind == GAMEUI_RESULT_FINISHED;
  int title = 155;
  int buttons[3] = {0, 0, 0};
  // The position of a text in the array is the button number that OnEndScenarioAnswer receives, so
  // both switches must change together. A defeat in a plain single-player game, for example, gets
  // title 155 and the buttons 151, 252 and 148, answered as 0, 1 and 2. The custom layouts keep
  // title 155 because a finished game never reaches them.
  switch (LayoutOf(kind, conditions)) {
    case kEndVictory:
      title = 153;
      buttons[0] = 147;
      buttons[1] = quitText;
      break;
    case kEndSinglePlayer:
      title = finished ? 154 : 155;
      buttons[0] = 151;
      buttons[1] = 252;
      buttons[2] = quitText;
      break;
    case kEndCustomObserve:
      buttons[0] = 152;
      buttons[1] = 151;
      buttons[2] = quitText;
      break;
    case kEndCustomNoObserve:
      buttons[0] = 151;
      buttons[1] = quitText;
      break;
    case kEndNetworkObserve:
      title = finished ? 154 : 155;
      buttons[0] = 152;
      buttons[1] = quitText;
      break;
    case kEndNetworkNoObserve:
      title = finished ? 154 : 155;
      buttons[0] = quitText;
      break;
  }
  // The scenario's texts give way to the box.
  if (CTriggerTextWindows* texts = FindTriggerTextWindows()) texts->HideAll();
  m_pEndScenarioBox = new CGameMessageBox("EndScenarioMsg");
  m_pEndScenarioBox->SetMessage(EndText(title), EndText(buttons[0]), EndText(buttons[1]), EndText(buttons[2]));
  m_pEndScenarioBox->SetVisible(true);
  // The answer brings only the box and a button number, so the kind is kept here for choosing the
  // layout again.
  m_iEndScenarioKind = kind;
  m_pEndScenarioBox->m_ResultEvent.Add(&m_EndScenarioSink);
}

// Turns a button number into an end code by the layout the box was built from. An answer from a
// box that is not the current one is ignored.
INT GameUI::OnEndScenarioAnswer(CGameMessageBox* box, INT button) {
  if (box == nullptr || box != m_pEndScenarioBox) return 1;
  const int kind = m_iEndScenarioKind;
  const SEndConditions c = ReadEndConditions();
  const EEndLayout layout = LayoutOf(kind, c);
  // True only for "Load" in the single-player layout, the one answer that leaves the box open.
  const bool stays = kind != GAMEUI_RESULT_VICTORY && !c.network && !c.custom && button == 1;
  if (!stays) {
    // The box is inside its own button's click: hidden now, deleted at the
    // next pass.
    DeleteRetiredBox();
    m_pRetiredBox = m_pEndScenarioBox;
    m_pEndScenarioBox = nullptr;
    m_pRetiredBox->SetVisible(false);
  }
  bool keepWatching = false;
  // Records the end code and, if asked, stops the loop. Only the keep-watching code without a stop
  // leads to the clean-up at the end of the method.
  const auto end = [this, &keepWatching](int code, bool stop) {
    m_iEndCode = code;
    if (stop) m_bStop = true;
    keepWatching = code == GAMEUI_END_KEEPWATCHING && !stop;
  };
  switch (layout) {
    case kEndVictory:
      if (button == 0) {
        // In a campaign the first button of a victory ends the scenario with the campaign code;
        // elsewhere it lets the player stay in the won game.
        if (c.campaign) {
          end(GAMEUI_END_CAMPAIGN, true);
        } else {
          end(GAMEUI_END_KEEPWATCHING, false);
        }
      } else if (button == 1) {
        end(GAMEUI_END_MAINMENU, true);
      }
      break;
    case kEndSinglePlayer:
      if (button == 0) end(GAMEUI_END_RESTART, true);
      // Button 1 "Load": the box stays open, and the in-game menu opens its
      // load dialog with the box as its opener (a dialog closed without a
      // choice gives the box back).
      if (button == 1) {
        if (auto* menu = dynamic_cast<CIngameMenu*>(m_Hud.pIngameMenu)) menu->OpenLoadDialog(m_pEndScenarioBox);
      }
      if (button == 2) end(GAMEUI_END_MAINMENU, true);
      break;
    case kEndCustomObserve:
      if (button == 0) end(GAMEUI_END_KEEPWATCHING, false);
      if (button == 1) end(GAMEUI_END_RESTART, true);
      if (button == 2) end(GAMEUI_END_MAINMENU, true);
      break;
    case kEndCustomNoObserve:
      if (button == 0) end(GAMEUI_END_RESTART, true);
      if (button == 1) end(GAMEUI_END_MAINMENU, true);
      break;
    case kEndNetworkObserve:
      if (button == 0) end(GAMEUI_END_KEEPWATCHING, false);
      if (button == 1) end(GAMEUI_END_MAINMENU, true);
      break;
    case kEndNetworkNoObserve:
      end(GAMEUI_END_MAINMENU, true);
      break;
  }
  // The "Pause" bind group follows the pause flags once the box is gone: active if the user or a
  // message holds the game paused.
  if (!stays) SetBindGroup("Pause", GamePaused());
  if (keepWatching) {
    // Set only if the box cut an animation short; cleared here so that the HUD is brought back
    // once.
    if (m_bRestoreHud) {
      m_bRestoreHud = false;
      ShowHud();
      if (CGuiObject* animation = ui::FindDesktopChild("IngameAnim")) animation->SetVisible(false);
      if (m_Hud.pMapView != nullptr) m_Hud.pMapView->SetVisible(true);
      GuiFadeIn(1000, 0);
    }
    g_UiCommander.ClearSelection();
    // A winner who plays on stays a player. After another result the local player becomes an
    // observer, provided the conditions allow it.
    if (kind != GAMEUI_RESULT_VICTORY && c.mayObserve) ui::BecomeObserver();
  }
  return 1;
}
