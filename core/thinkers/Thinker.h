// Thinkers: everything that acts during a game frame. A thinker is idle,
// active, asleep for a number of frames, or waiting for another thinker; each
// state has its chain, so a frame only steps what is awake.
#pragma once

#include "core/containers/XxxLinkChain.h"
#include "core/containers/XxxString.h"
#include "platform/win32/Win32Types.h"

class CXxxMemStream;
class ThinkerControl;

// The game server's frame number, which thinkers stamp at every state change.
// The game server installs its reader; without one the frame is 0.
using PFN_XXXGAMESERVERFRAME = DWORD (*)();
extern PFN_XXXGAMESERVERFRAME g_pfnGameServerFrame;
DWORD XxxGetGameServerFrame();
// Restarts the serial numbers of new thinkers at 1 (every peer starts a
// game from the same serial).
void XxxResetThinkerSerial();

class CThinker : public CXxxLinkItem {
 public:
  static constexpr BYTE IDLE = 0;
  static constexpr BYTE ACTION = 1;
  static constexpr BYTE SLEEP = 2;
  static constexpr BYTE WAITING = 3;
  // The most frames a thinker sleeps (the slots of the sleep wheel).
  static constexpr BYTE kMaxSleepFrames = 30;

  // Starts active; with a control, linked into its active chain (at the head
  // when atHead is set) and put at the front of its list of thinkers.
  explicit CThinker(ThinkerControl* owningControl, bool atHead = false);
  // Wakes every waiter, then leaves the control's list and the state chain.
  ~CThinker() override;

  // Saves or loads the sleep count and the state; a saved WAITING state
  // loads as ACTION (the awaited thinker is not saved). A state byte above 3
  // or a sleep count above kMaxSleepFrames throws CXxxException 0x80048811
  // and leaves the thinker as it was.
  virtual void Serialize(CXxxMemStream& stream);
  // Called on a waiting thinker when the thinker it waits for releases its
  // waiters; does nothing here.
  virtual void OnWaitEnd(CThinker* awaitedThinker, DWORD_PTR argument);

  void SetIdle();
  void Activate();
  // Sleeps frames (taken as 8 bits; 0 sleeps 30 frames, more than 30 is cut
  // to 30); a sleeper moves to its new slot.
  void Sleep(DWORD frames);
  // Waits for other; nothing when already waiting. A null other, or the
  // thinker itself, throws CXxxException 0x80048001.
  void WaitFor(CThinker* other);
  // Moves to newState with the state data the thinker has. A state above 3,
  // or WAITING without an awaited thinker, throws CXxxException 0x80048001.
  void SetState(BYTE newState);
  // The game-server frame minus the frame of the last state change.
  DWORD FramesInState() const;
  // OnWaitEnd(this, argument) on every waiter, in chain order.
  void ReleaseWaiters(DWORD_PTR argument);
  void DumpState(CXxxString& sink) const;

  ThinkerControl* GetControl() const { return control; }
  BYTE GetState() const { return state; }
  BYTE GetSleepFrames() const { return sleepFrames; }
  CThinker* GetAwaited() const { return awaited; }
  DWORD GetStateFrame() const { return stateFrame; }
  DWORD GetSerial() const { return serial; }
  CXxxLinkChain& GetWaitChain() { return waitChain; }
  CThinker* GetNextInControl() const { return nextInControl; }

 protected:
  ThinkerControl* control = nullptr;
  BYTE sleepFrames = 0;
  BYTE wheelBase = 0;
  BYTE state = ACTION;
  CThinker* awaited = nullptr;
  CXxxLinkChain waitChain;
  DWORD stateFrame = 0;
  DWORD serial = 0;
  CThinker* nextInControl = nullptr;
  CThinker* prevInControl = nullptr;

 private:
  friend class ThinkerControl;
  // Stamps the frame, leaves the current chain, takes the new state and its
  // data and joins the tail of the new state's chain.
  void MoveTo(BYTE newState, BYTE frames, CThinker* other);
  void Unlink();
  void LinkTail();
};
