// The scripted session of the tests: the real program with its clocks
// stepped by loop passes and its input pushed from a script, so that a
// session runs the same on every machine.
//
// The environment variable VORNA_TEST_SESSION names the script; nothing
// else reads it. A pass ends with each frame the GUI's device presents
// (the overlay painter counts them). From the moment the session starts,
// the performance counter advances by one frame length (33,333 us) and
// the tick count by 33 ms per pass, and stands still within a pass; the
// script's events of a pass are pushed onto SDL's queue at the end of the
// pass before it, so the next message pump takes them. While it runs, the
// display's own pointer, keyboard and focus events are left out: the
// script is the only input. The synchronised generator and the sound
// events' choice of variants start from fixed values.
//
// What the session saw goes into its record file (VORNA_TEST_SESSION_OUT,
// else "Session.txt" in the working folder): each game's start and end,
// the game messages the local peer recorded, and every gathering of the
// frame checksums with its state line (the headless runner's lines), and
// the HUD's texts where the script asks for them.
// With VORNA_TEST_SESSION_SOUNDS the session also writes a sound log there:
// "sound <pass> <kind> <id>" for every sound that gets a voice (its channel
// type's word and its descriptor's id) and "mixed <pass> <frames>" for the
// frames the sound device had mixed when a pass ended.
// The sound device of a session mixes in step with the passes: from its
// opening it mixes nothing until the session grants it the frames of the
// passes ended (a pass is 1/30 s of output), and each pass ends once the
// device has mixed them and its voices have been updated. What has played
// by a pass, and so which sounds a unit still speaks and which start, is
// the same on every run, however busy the machine. After the session the
// device mixes nothing more (the program closes).
// Two test settings spare a session's frames: with VORNA_TEST_SESSION_DRAW
// "shots" only the frames of the script's pictures are drawn (the others
// run as they would, without their draws into the window's back buffer
// and their presents), and VORNA_TEST_SESSION_PACE=<ms> makes every pass
// last at least so long in real time (copies that meet another program).
// docs/formats.md describes the script, the record and the sound log.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

// One event of a session script.
struct SSessionEvent {
  enum EKind : int {
    kKeyDown,
    kKeyUp,
    kMove,
    kButtonDown,
    kButtonUp,
    kText,
    kShot,
    kHud,
    kControls,
    kEnd,
    kWait,
    kPace,
  };
  DWORD dwPass = 0;
  EKind eKind = kKeyDown;
  // Keys: the SDL scancode. Buttons: 1 left, 3 right. A wait: the most
  // passes it holds. A pace: its milliseconds.
  int iCode = 0;
  // The mouse's point. A wait: iX 1 when the control must also be
  // enabled ("ready").
  int iX = 0;
  int iY = 0;
  std::string strText;
  // The script's line number (for reports).
  int iLine = 0;
};

// Frame length of a pass on the performance counter, and the tick count's
// step.
inline constexpr LONGLONG kSessionPassNs = 33333000;
inline constexpr DWORD kSessionPassTicks = 33;
// Where the stepped clocks start.
inline constexpr LONGLONG kSessionCounterBaseNs = 1000000000000LL;
inline constexpr DWORD kSessionTickBase = 10000000u;
// The longest script a session reads and the last pass it may name.
inline constexpr std::size_t kSessionMaxScriptBytes = 1u << 20;
inline constexpr DWORD kSessionMaxPass = 10000000u;

// Before the sound device opens: with a script named by VORNA_TEST_SESSION
// the device will mix in step with the session's passes.
void PrepareScriptedSessionSound();

// Reads a script's text. Lines: "<pass> <event> [arguments]", '#' starts a
// comment, blank lines are skipped; passes never go back. Events:
//   key <name>          the key pressed and released (SDL key name)
//   keydown <name>, keyup <name>
//   move <x> <y>        the mouse to the window point
//   down <left|right> <x> <y>, up <left|right> <x> <y>
//   click <left|right> <x> <y>   move, press and release
//   text <characters>   typed text (the rest of the line)
//   shot <file>         the frame that ends the pass as a TGA picture
//   hud                 what the HUD shows into the record: the texts of
//                       its top bar, info panel and command card, the
//                       selection, the building placed, the tool tip,
//                       the status line and the portrait
//   controls            the shown controls of the active desktop into the
//                       record: their names, depth first, and which are
//                       disabled
//   end                 the session must be over before this pass
//   wait <control> <n>  the events after it hold until a control of that
//                       name is shown, at most n passes (1 to 10,000,000)
//   ready <control> <n> as wait, until the control is shown and enabled
//                       (neither it nor a window above it disabled): a
//                       button that another program's answer enables
//   pace <ms>           from this pass on each pass lasts at least so long
//                       in real time (0 to 1,000; 0 as fast as it goes), as
//                       VORNA_TEST_SESSION_PACE does from the start
// The record's "controls" line after its word: the desktop's name and ":",
// then every shown object below it that has a name, depth first (a name's
// spaces as "_"), each disabled one marked with "!"; "-" without a shown
// desktop.
class CGuiObject;
std::string SessionShownControls(const CGuiObject* desktop);
// False with the first fault ("line N: ...") in error.
bool ParseSessionScript(const std::string& text, std::vector<SSessionEvent>& events, std::string& error);

// The script's events as they fall due. A wait holds the events after it
// until the control is shown; once it is, those events keep their
// distances from the wait's pass, all of them later by the passes the wait
// held. A wait of n passes at pass p looks at passes p to p + n: a control
// first shown at p + n is met, one still hidden there is a miss.
class CSessionTimeline {
 public:
  enum EStep : int {
    // Nothing more is due in this pass.
    kNothing,
    // An event is due (its pass is the one it falls due in).
    kEvent,
    // A wait was met: the event carries the wait, dwPass the pass met.
    kWaitMet,
    // A wait ran out: the event carries the wait, dwPass the last pass it
    // looked at. Nothing more falls due after a miss.
    kWaitMissed,
  };
  explicit CSessionTimeline(std::vector<SSessionEvent> events = {}) : m_Events(std::move(events)) {}
  // The next step of the pass; shown(name, enabled) tells whether a
  // control of the name is shown (and enabled, when asked). Passes are
  // given in order.
  template <class FShown>
  EStep Next(DWORD pass, FShown&& shown, SSessionEvent& out);
  // The passes the waits met so far held the script.
  DWORD Delay() const { return m_dwDelay; }
  bool Done() const { return m_Next >= m_Events.size(); }

 private:
  std::vector<SSessionEvent> m_Events;
  std::size_t m_Next = 0;
  DWORD m_dwDelay = 0;
  bool m_bMissed = false;
};

template <class FShown>
CSessionTimeline::EStep CSessionTimeline::Next(DWORD pass, FShown&& shown, SSessionEvent& out) {
  if (m_bMissed || m_Next >= m_Events.size()) return kNothing;
  const SSessionEvent& event = m_Events[m_Next];
  const DWORD due = event.dwPass + m_dwDelay;
  if (due > pass) return kNothing;
  out = event;
  if (event.eKind != SSessionEvent::kWait) {
    ++m_Next;
    out.dwPass = due;
    return kEvent;
  }
  const DWORD held = pass - due;
  if (shown(event.strText, event.iX != 0)) {
    ++m_Next;
    m_dwDelay += held;
    out.dwPass = pass;
    return kWaitMet;
  }
  if (held >= static_cast<DWORD>(event.iCode)) {
    m_bMissed = true;
    out.dwPass = pass;
    return kWaitMissed;
  }
  return kNothing;
}

// The session of the program: reads the script named by VORNA_TEST_SESSION
// and starts it when there is one. 0 without the variable or when it
// started; 1 with the fault on standard error when the script cannot be
// read or a setting of the frames is wrong. Called once the GUI has its
// device.
int StartScriptedSession();
// Whether a session runs.
bool IsScriptedSessionRunning();
// The passes counted so far.
DWORD GetScriptedSessionPass();
// A server frame ran: its gathering, if it made one, goes into the record
// at once with the frame's own state (a pass may run more than one frame).
void ScriptedSessionAfterFrame();
// Ends the session: the record is written out, the clocks are the real
// ones again.
void StopScriptedSession();
