// What one pass of the session's frame (CGameControl::Think) calls of the
// parts that come later: the out-of-sync check's four timing hooks, the
// saved game of a pending network save, the sound engine's think and its
// network messages, the game controller and the debug centre's step. The
// defaults call the program's parts (the debug centre's step does nothing
// yet); the timing hooks go to the out-of-sync check and the save to the
// session. Tests install recorders.
#pragma once

#include "platform/win32/Win32Types.h"

class IGameFrameCalls {
 public:
  virtual ~IGameFrameCalls() = default;

  // The out-of-sync check: the pause between passes ends and begins, and
  // every server frame is framed.
  virtual void EndPause();
  virtual void BeginPause();
  virtual void BeginSimulationFrame();
  virtual void EndSimulationFrame();
  // Writes the saved game that the network asked for: its code.
  virtual DWORD SaveGame(const char* name, const GUID& uuid);
  // The sound engine's think and the sound messages from the network (the
  // default hands the latter to the sound hub).
  virtual void SoundThink();
  virtual void ProcessSoundNetMessages();
  // The game controller's poll; false when there is none.
  virtual bool ControllerThink();
  // The debug centre's per-pass step.
  virtual void DebugCenterStep() {}
};

// The installed calls (never null); installing null brings the default back.
IGameFrameCalls& GameFrameCalls();
void SetGameFrameCalls(IGameFrameCalls* calls);
