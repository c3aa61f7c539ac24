// A rectangle tween: moves an object's "ObjectRect" from a start rectangle
// to an end rectangle over a duration, after an optional delay, as an
// entry of the frame animator list. With ping-pong each start runs the
// slide once and the next start runs it back; with repeat it starts over
// by itself at each end.
#pragma once

#include "gui/GuiAnimators.h"
#include "gui/GuiRect.h"

class CGuiObject;

class CGuiRectTween : public CGuiAnimator {
 public:
  CGuiRectTween() = default;
  // Leaves the frame animator list.
  ~CGuiRectTween() override;

  // The slide from the object's current "ObjectRect" to the end rectangle;
  // stops a running slide. Does not start.
  void Setup(CGuiObject* target, const SRect& to, DWORD duration, DWORD delay);
  // Runs one slide from the current tick count: the first from the start to
  // the end rectangle, with ping-pong every later one the other way.
  // Nothing without a target.
  void Start();
  // Leaves the list where the slide stands.
  void Stop();
  void Update(DWORD now) override;
  // The object goes (its rectangle is no longer touched).
  void ForgetTarget() {
    Stop();
    m_pTarget = nullptr;
  }

  void SetPingPong(bool pingPong) { m_bPingPong = pingPong; }
  void SetRepeat(bool repeat) { m_bRepeat = repeat; }
  bool IsPingPong() const { return m_bPingPong; }
  bool IsRepeat() const { return m_bRepeat; }
  bool IsRunning() const { return m_bRunning; }
  // Where the next (or running) slide starts and ends.
  const SRect& GetFrom() const { return m_From; }
  const SRect& GetTo() const { return m_To; }
  DWORD GetDuration() const { return m_dwDuration; }

 private:
  void Apply(float t);

  CGuiObject* m_pTarget = nullptr;
  SRect m_From;
  SRect m_To;
  DWORD m_dwDuration = 0;
  DWORD m_dwDelay = 0;
  DWORD m_dwStart = 0;
  bool m_bRunning = false;
  bool m_bPingPong = false;
  bool m_bRepeat = false;
  // A slide ran to its end: with ping-pong the next start runs it back.
  bool m_bRan = false;
};
