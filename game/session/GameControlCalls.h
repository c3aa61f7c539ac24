// What the session calls of the subsystems around it that come later or
// live above it: the in-game interface's entry points, the load screen's
// progress, the network game peer, the saved games and the configuration.
// The default does nothing for the interface (saving refuses with
// 0x80048003), so that a game starts without one, and hands the peer's
// calls to the program's game peer. Tests install recorders.
#pragma once

#include "platform/win32/Win32Types.h"

class CXxxMemStream;
class CMemoryStream;

// The name of a saved game's entry of a headless run (SaveRunState).
inline constexpr char kRunStateEntry[] = "Simulation.bin";

// The load screen's progress: the stage, the step texts and the progress
// points of the current stage. Null until a load screen exists.
class ILoadProgress {
 public:
  virtual ~ILoadProgress() = default;
  virtual void SetStage(int stage, const char* name) = 0;
  virtual void SetStepText(const char* text) = 0;
  virtual void SetProgress(int point) = 0;
};
extern ILoadProgress* g_pLoadProgress;

class IGameControlCalls {
 public:
  virtual ~IGameControlCalls() = default;

  // Runs the console line "app_SaveConfig" when a console exists.
  virtual void SaveConfig();
  // The in-game interface: made for the desktop's size, its HUD hidden
  // until the game runs, its start-of-game step with the saved state (may
  // be none), deleted after a failed start.
  virtual void CreateGameUi(int width, int height) {}
  virtual void HideHud() {}
  virtual void StartGameUi(CMemoryStream* saved) {}
  virtual void DeleteGameUi() {}
  // Shows the load screen of this start: the program's interface shows
  // the front end's (ui::ShowLoadGameMenu); nothing by default.
  virtual void ShowLoadGameMenu() {}
  // The interface's map view shows the starting map and loads what it
  // draws (the entity types' models among it), before the visual entities
  // of the scenario are made.
  virtual void PrepareGameView() {}
  // The desktop's width (0 without a GUI).
  virtual int GetDesktopWidth() { return 0; }
  // The network game peer: the program's one game peer (CNet::GetPeer)
  // with the game's message dispatcher.
  virtual bool IsMultiplayer();
  // The peer's part of the start-parameters block (written when the stream
  // saves, read otherwise).
  virtual void SerializePeerStartData(CXxxMemStream& stream);
  // Reads the "Network" entry (may be none), installs the dispatcher and
  // switches the peer into game mode; a damaged entry throws its code.
  virtual void PeerStartGame(CMemoryStream* network);
  virtual void PeerLeave();
  virtual void PeerEndGame();
  // Posts notice 15 of a network save request to the peer's message hub.
  virtual void PostSaveNotice(int sender, const char* name);
  // Saved games and replays: the session's own saves by default.
  virtual DWORD SaveReplay(const char* name);
  // The interface's entry "UserInterface.bin" into the stream; false when
  // there is no interface to save.
  virtual bool SaveGameUi(CMemoryStream& stream) { return false; }
  // "g_SaveGame" in a game with network players: every peer saves.
  virtual void RequestNetworkSave(const char* name) {}
  // The start of a new game or of a saved game, once the server has placed
  // the scenario (and read the saved state) and the computer players are
  // made, before the visual entities and the two first frames: a game that
  // goes on from a state kept apart from the saved games (the headless
  // runner's own saves and its entry in a saved game) reads it here, and a
  // failure throws its code. Not called for a replay. The default does
  // nothing.
  virtual void ContinueStartedGame() {}
  // A saved game's last entry, kRunStateEntry: what a headless run keeps
  // beside the game's own entries; false (no entry) by default.
  virtual bool SaveRunState(CMemoryStream& stream) { return false; }
  // Before each of the start's two first server frames (the headless
  // runner gives the orders of the frame). The default does nothing.
  virtual void BeforeStartFrame() {}
};

// The installed calls (never null); installing null brings the default back.
IGameControlCalls& GameControlCalls();
void SetGameControlCalls(IGameControlCalls* calls);

// The interface's height for a desktop width: 800 → 600, 1024 → 768,
// 1280 → 1024, any other width 0.
int GameUiHeightForWidth(int width);
