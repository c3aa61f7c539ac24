/*
 * Carries out phase codes one after another until the code is 1. A pass has two halves: MainPhases
 * does the work of the current code, such as running a whole game or showing a cinematic, and
 * InitNextMainPhase then creates, recreates or loads the next session or runs the main menu. Both
 * halves share one phase variable by reference, and the steps replace it as results come in. A
 * return inside a GuardedStep block leaves only that block, so results that matter outside it
 * travel through captured variables.
 */
#include "game/phases/MainPhases.h"

#include <cstdio>

#include "core/errors/ResultCodes.h"
#include "game/session/GameControl.h"
#include "game/startup/Shutdown.h"

namespace {

// Relies on the codes being consecutive from 1 to 7: 0 or 8 is unknown. A code added outside these
// ends would be sent to the main menu.
bool IsPhase(int phase) { return phase >= kPhaseQuit && phase <= kPhaseLoadGameRequest; }

// One pass: the two low session flags at its start.
struct SPass {
  bool customGame = false;
  bool tutorial = false;
};

// Takes one game from its start to its clean-up. Once EnterGameUi has returned, phase holds the
// interface's answer and decides what is kept: a restart keeps the objects and textures, and a
// restart or a load request keeps the wait box up.
void StartGamePhase(IMainPhaseCalls& c, const SPass& pass, int& phase, DWORD& exitCode) {
  GuardedStep("ui::InitLoadGameMenu", [&] { c.InitLoadGameMenu(); });
  // A restart finds its objects still on the device, because the delete step below passes it over,
  // so they are not unloaded here.
  if ((c.GetSessionFlags() & GAMECONTROL_FLAG_RESTART) == 0) {
    GuardedStep("W3Device->TempUnloadAllObjects", [&] { c.TempUnloadAllObjects(); });
  }
  c.SetSoundLoading(true);
  DWORD result = 0;
  GuardedStep("g_GameControl.StartGame", [&] { result = c.StartGame(); });
  exitCode = result;
  if (XxxFailed(result)) {
    // The game's group is deleted before everything is loaded again; the other way round, objects
    // about to be thrown away would be loaded first.
    c.DeleteGameObjects();
    c.UnloadGameTextures();
    c.LoadAllObjects();
    c.SetSoundLoading(false);
    // A start asked for by a game that ended (a load from its menu) finds
    // the screen faded down and the wait box up: the main menu and its box
    // must be seen.
    c.FadeScreen(true, true, -1);
    c.HidePleaseWait();
    // The box's text is the specific result and its caption the general start failure. It is left
    // pending here because the menu that shows it runs only in the second half of the pass.
    const std::string text = c.ErrorText(result);
    const std::string caption = c.ErrorText(MAINPHASE_E_STARTFAILED);
    c.SetPendingMessageBox(text.c_str(), caption.c_str());
    phase = kPhaseReturnToMainMenu;
    return;
  }
  GuardedStep("ui::HideLoadGameMenu", [&] { c.HideLoadGameMenu(); });
  c.SetSoundLoading(false);
  GuardedStep("g_GameControl.SetStarted", [&] { c.SetStarted(); });
  GuardedStep("ui::globals::EnterGameUi", [&] { phase = c.EnterGameUi(); });
  GuardedStep("g_GameControl.LeaveGame", [&] { c.LeaveGame(0); });
  GuardedStep("ui::globals::DeleteGameUi", [&] { c.DeleteGameUi(); });
  GuardedStep("ui::ShowEndGameMenu", [&] {
    // A result that asked to skip the screen skips it once.
    const bool skipStatistics = c.TakeSkipStatistics();
    // The skip flag was read into a variable first because reading clears it. Inside this chain an
    // earlier true term would stop the evaluation and leave the flag set for the next game.
    const bool skipped = phase == kPhaseQuit || phase == kPhaseLoadGameRequest || phase == kPhaseRestartGame ||
                         pass.tutorial || c.IsChessScenario() || skipStatistics;
    if (!skipped && c.ShowEndGameMenu()) phase = kPhaseQuit;
  });
  GuardedStep("Post interlude ui fadedown", [&] {
    if ((c.GetSessionFlags() & GAMECONTROL_FLAG_INTERLUDE) != 0) c.FadeScreen(true, false, -1);
  });
  c.ShowPleaseWait();
  GuardedStep("g_GameControl.EndGame", [&] {
    if (phase != kPhaseQuit) c.EndGame();
  });
  GuardedStep("Delete game gobjs", [&] {
    // Leaves only this step. The objects stay on the device for the game that is about to start
    // again.
    if (phase == kPhaseRestartGame) return;
    c.DeleteGameObjects();
    c.LoadAllObjects();
  });
  GuardedStep("Unload ingame textures", [&] {
    c.UnloadIngameGuiTextures();
    if (phase != kPhaseRestartGame) c.UnloadGameTextures();
    c.LoadMenuCursor();
    // For a restart or a load the screen stays down and the wait box up until the next game. If
    // that game then fails to start or load, the failure branch lifts them.
    if (phase != kPhaseRestartGame && phase != kPhaseLoadGameRequest) {
      c.FadeScreen(true, true, -1);
      c.HidePleaseWait();
    }
  });
}

void PlayCinematicPhase(IMainPhaseCalls& c, int& phase) {
  // Campaign and stage are read before the session ends, since the choice of the next phase below
  // still needs them after EndGame.
  const int campaign = c.GetCampaign();
  const int stage = c.GetCurrentStage();
  const std::string movie = c.GetStageMovie(stage);
  GuardedStep("ui::ShowScreenMovie", [&] { c.ShowScreenMovie(movie.c_str(), 0, true, false); });
  c.RecordStage(campaign, stage);
  GuardedStep("GameControl: Leave & End Game", [&] {
    c.LeaveGame(1);
    c.EndGame();
  });
  const int next = stage + 1;
  // After stage 3 this looks at stage 4: if there is none (kind below 0), or the profile has
  // reached it already, the menu follows; otherwise the campaign goes on.
  phase = c.GetStageKind(next) < 0 || c.ProfileReachedStage(campaign, next) ? kPhaseReturnToMainMenu
                                                                            : kPhaseContinueCampaign;
}

// The first half of a pass.
void MainPhases(IMainPhaseCalls& c, const SPass& pass, int& phase, DWORD& exitCode) {
  if (phase == kPhaseStartGame) {
    GuardedStep("StartGame", [&] { StartGamePhase(c, pass, phase, exitCode); });
  } else if (phase == kPhasePlayCinematic) {
    GuardedStep("PlayCinematic", [&] { PlayCinematicPhase(c, phase); });
  } else if (phase == kPhaseLoadGameRequest) {
    GuardedStep("LoadGameRequest", [&] {
      // A code 7 at this point came from the main menu or was the first code, and it leads back to
      // the menu. One returned by a game appears later in the same pass and is loaded by
      // InitNextMainPhase.
      c.GetLoadGameRequestName();
      phase = kPhaseReturnToMainMenu;
    });
  }
}

void ReturnToMainMenu(IMainPhaseCalls& c, int& phase) {
  int screen = kMenuScreenOwnChoice;
  // The last campaign is tested first, so the credits win when both answers are true.
  if (c.LeftLastCampaign()) {
    screen = kMenuScreenCredits;
  } else if (c.LeftLastStage()) {
    screen = kMenuScreenCampaign;
  }
  c.SetNextMenuScreen(screen);
  GuardedStep("Main menu loop (postgame)", [&] {
    c.FlushInput();
    if (screen != kMenuScreenCredits) c.ShowCursor(true);
    bool changed = false;
    phase = c.RunMainMenuLoop(changed);
    while (changed) {
      c.ApplyDisplayModeChange();
      // Cleared before the menu runs again, because the menu sets it only when it asks for a
      // change; a value left at true would keep this loop going.
      changed = false;
      phase = c.RunMainMenuLoop(changed);
    }
  });
}

// The second half of a pass: false once the phase is 1 (leave the loop).
bool InitNextMainPhase(IMainPhaseCalls& c, const SPass& pass, int& phase) {
  // Without the campaign flag the stage is -1, so the next stage worked out below is 0.
  int stage = (c.GetSessionFlags() & GAMECONTROL_FLAG_CAMPAIGN) != 0 ? c.GetCurrentStage() : -1;
  // A code no rule takes (an in-game end the interface could not name)
  // would go round these steps for ever: it returns to the main menu.
  if (!IsPhase(phase)) {
    char line[96];
    std::snprintf(line, sizeof(line), "MAIN: (WARNING) unknown main phase %d: back to the main menu", phase);
    c.Log(line);
    phase = kPhaseReturnToMainMenu;
  }
  // The tests are ordered so that a code set by one block can be taken by a later block in the
  // same turn: a continued campaign may fall through to the start or cinematic test. A code for an
  // earlier block waits for the next turn.
  for (;;) {
    if (phase == kPhaseQuit) return false;
    if (phase == kPhaseContinueCampaign) {
      GuardedStep("ContinueCampaign", [&] {
        if (c.LeftLastStage()) {
          phase = kPhaseReturnToMainMenu;
          return;
        }
        const int next = stage + 1;
        const int kind = c.GetStageKind(next);
        if (kind < 0) {
          phase = kPhaseReturnToMainMenu;
        } else if (kind == GAMECONTROL_STAGE_CINEMATIC) {
          phase = kPhasePlayCinematic;
        } else if (!XxxFailed(c.CreateCampaignGame(c.GetCampaign(), next))) {
          phase = kPhaseStartGame;
        } else {
          // A stage that cannot be created is recorded and passed over, with the phase still 5.
          // From stage 2, a failure of 3 records it, and the next turn tries 4. Running out of
          // stages ends this through the negative kind.
          c.RecordStage(c.GetCampaign(), next);
          stage = next;
        }
      });
    }
    if (phase == kPhaseRestartGame) {
      GuardedStep("RestartGame", [&] {
        c.RecreateGame();
        phase = kPhaseStartGame;
      });
    }
    if (phase == kPhaseLoadGameRequest) {
      GuardedStep("LoadGameRequest", [&] {
        c.InitGame(pass.customGame, pass.tutorial);
        const std::string name = c.GetLoadGameRequestName();
        const DWORD result = c.CreateGame(name.c_str());
        if (!XxxFailed(result)) {
          phase = kPhaseStartGame;
          return;
        }
        // The game that asked for the load ended with the screen faded
        // down and the wait box up, kept for the loaded game: the main
        // menu and its box must be seen.
        c.FadeScreen(true, true, -1);
        c.HidePleaseWait();
        const std::string text = c.ErrorText(result);
        const std::string caption = c.ErrorText(MAINPHASE_E_LOADFAILED);
        c.SetPendingMessageBox(text.c_str(), caption.c_str());
        phase = kPhaseReturnToMainMenu;
      });
    }
    if (phase == kPhaseReturnToMainMenu) {
      GuardedStep("ReturnToMainMenu", [&] { ReturnToMainMenu(c, phase); });
      return true;
    }
    if (phase == kPhaseStartGame) return true;
    if (phase == kPhasePlayCinematic) {
      // Tells the loop that the session exists; the phase then stays 6 and the next pass shows the
      // movie. On failure the phase is 5 and the loop carries on from the stage just passed over.
      bool created = false;
      GuardedStep("PlayCinematic", [&] {
        const int next = stage + 1;
        if (!XxxFailed(c.CreateCampaignGame(c.GetCampaign(), next))) {
          created = true;
          return;
        }
        c.RecordStage(c.GetCampaign(), next);
        stage = next;
        phase = kPhaseContinueCampaign;
      });
      if (created) return true;
    }
  }
}

}  // namespace

void RunMainPhases(IMainPhaseCalls& calls, int firstPhase, DWORD& exitCode) {
  int phase = firstPhase;
  GuardedStep("Main loop", [&] {
    for (;;) {
      const DWORD flags = calls.GetSessionFlags();
      // Taken before the phase runs: a load request uses these two flags in InitGame after the
      // game they describe has already ended.
      const SPass pass{(flags & GAMECONTROL_FLAG_CUSTOM) != 0, (flags & GAMECONTROL_FLAG_TUTORIAL) != 0};
      GuardedStep("Main phases", [&] { MainPhases(calls, pass, phase, exitCode); });
      bool goOn = true;
      GuardedStep("Init next main phase", [&] { goOn = InitNextMainPhase(calls, pass, phase); });
      if (!goOn) return;
    }
  });
}
