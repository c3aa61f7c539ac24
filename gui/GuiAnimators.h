// Animators: small timing objects that move one value from where it stands
// to an end value over a duration, after an optional delay. Running
// animators sit in the frame animator list, which the GUI frame walks once,
// calling Update with the current tick count; an animator leaves the list
// when it stops.
#pragma once

#include "platform/win32/Win32Types.h"

// The first operation of every entry of the frame animator list.
class CGuiAnimator {
 public:
  CGuiAnimator() = default;
  CGuiAnimator(const CGuiAnimator&) = delete;
  CGuiAnimator& operator=(const CGuiAnimator&) = delete;
  virtual void Update(DWORD now) = 0;

 protected:
  virtual ~CGuiAnimator() = default;
};

// The frame animator list holds at most this many animators.
inline constexpr int GUI_MAX_ANIMATORS = 1000;

// Appends the animator unless the list is full (false then; the animator is
// not in the list and is never updated).
bool GuiAppendAnimator(CGuiAnimator* animator);
// Takes the animator out of the list, moving the last entry into its
// place; nothing when it is not in the list.
void GuiRemoveAnimator(CGuiAnimator* animator);
// Updates every animator of the list once. An animator that leaves the
// list during its update (or makes another leave) does not make another
// entry miss its update; animators appended during the walk wait for the
// next one.
void GuiUpdateAnimators(DWORD now);
int GuiGetAnimatorCount();
CGuiAnimator* GuiGetAnimator(int index);

// Animates one unsigned byte (the screen fade level, for one).
class CGuiByteAnimator : public CGuiAnimator {
 public:
  CGuiByteAnimator() = default;
  // Leaves the frame animator list.
  ~CGuiByteAnimator() override;

  // Nothing while not active or before the delay has passed; then the
  // target moves from the set-up value to the end value over the duration
  // (truncated), and past the duration it takes the end value and stops,
  // or starts over (loop) going back (ping-pong) or from the set-up value.
  void Update(DWORD now) override;
  // The target's current value becomes the set-up value; loop, ping-pong
  // and done are cleared. Does not start.
  virtual void Setup(BYTE* target, BYTE to, DWORD duration, DWORD delay);
  // Starts at the current tick count (only with a target): joins the frame
  // animator list when it has room and becomes active.
  virtual void Activate();
  // The target takes the end value; done, out of the list, not active.
  void Stop();

  void SetLoop(bool loop) { m_bLoop = loop; }
  void SetPingPong(bool pingPong) { m_bPingPong = pingPong; }
  bool IsActive() const { return m_bActive; }
  bool IsDone() const { return m_bDone; }
  BYTE GetFrom() const { return m_byFrom; }
  BYTE GetTo() const { return m_byTo; }
  DWORD GetStart() const { return m_dwStart; }

 private:
  BYTE m_byFrom = 0;
  BYTE m_byTo = 0;
  BYTE* m_pTarget = nullptr;
  DWORD m_dwStart = 0;
  DWORD m_dwDuration = 0;
  DWORD m_dwDelay = 0;
  float m_fDelta = 0.0f;
  bool m_bActive = false;
  bool m_bDone = false;
  bool m_bLoop = false;
  bool m_bPingPong = false;
};

// Animates one 32-bit counter (the frame counters of the 3-D object views).
// The running list is the frame animator list.
class CValueAnimator : public CGuiAnimator {
 public:
  CValueAnimator() = default;
  // Leaves the frame animator list.
  ~CValueAnimator() override;

  // As CGuiByteAnimator::Update, for the counter.
  void Update(DWORD now) override;
  // The counter's current value becomes the start value; finished, loop
  // and ping-pong are cleared. Does not start.
  virtual void Set(INT* target, DWORD end, DWORD duration, DWORD delay);
  // Nothing without a target. Starts at the current tick count, joining
  // the list when it holds fewer than the most; running in any case (one
  // that found the list full is running but never updated).
  virtual void Start();
  // The counter takes the end value; finished, out of the list, not running.
  virtual void Finish();
  // Leaves the list without touching the counter; not running.
  void Stop();
  // Nothing when finished or not running; else not running, noting the tick.
  void Pause();
  // Nothing when finished or running; else running again, the start moved
  // on by the time spent paused.
  void Resume();

  void SetLoop(bool loop) { m_bLoop = loop; }
  void SetPingPong(bool pingPong) { m_bPingPong = pingPong; }
  bool IsRunning() const { return m_bRunning; }
  bool IsFinished() const { return m_bFinished; }
  DWORD GetStartValue() const { return m_dwStartValue; }
  DWORD GetEndValue() const { return m_dwEndValue; }

 private:
  DWORD m_dwStartValue = 0;
  DWORD m_dwEndValue = 0;
  INT* m_pTarget = nullptr;
  DWORD m_dwStartTick = 0;
  DWORD m_dwDuration = 0;
  DWORD m_dwDelay = 0;
  DWORD m_dwPauseTick = 0;
  float m_fRange = 0.0f;
  bool m_bRunning = false;
  bool m_bFinished = false;
  bool m_bLoop = false;
  bool m_bPingPong = false;
};
