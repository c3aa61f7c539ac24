// The editor's scripted session, its one test hook: the real program run
// by a script named by the environment variable VORNA_EDITOR_SESSION
// (nothing else reads it; without it the editor is unchanged). The lines
// are keyed to the loop's passes, never to wall time: from the session's
// start the tick count (the records' clock) steps by 33 ms a pass and stands
// still within one. On a display the input goes to the real widgets
// through the toolkit (XTest); without one (DISPLAY unset) through the
// records' own input entry, so that one script runs both ways.
// docs/formats.md ("Scripted sessions") describes the script.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

// The longest script and line a session reads, the clock's step a pass and
// the passes a wait may take before it fails.
inline constexpr std::size_t kEditorSessionMaxBytes = 1u << 20;
inline constexpr std::size_t kEditorSessionMaxLine = 1024;
inline constexpr DWORD kEditorSessionPassTicks = 33;
inline constexpr DWORD kEditorSessionTickBase = 10000000u;
inline constexpr int kEditorSessionMaxWait = 900;

// The exit codes of a session.
inline constexpr int kEditorSessionPassed = 0;
inline constexpr int kEditorSessionFailed = 1;
inline constexpr int kEditorSessionMalformed = 2;

// One line of a script.
struct SEditorSessionStep {
  enum EKind : int {
    kWaitFrame,
    kWaitWindow,
    kWaitNoDialog,
    kClick,
    kPress,
    kMove,
    kRelease,
    kKey,
    kType,
    kSetText,
    kCommand,
    kAnswerFile,
    kAnswerBox,
    kExpectTitle,
    kExpectText,
    kExpectItem,
    kExpectUndo,
    kExpectAction,
    kExpectCamera,
    kShot,
    kSaveAs,
    kQuit,
    kTool,
    kOption,
    kDrag,
    kUndoAll,
    kRedoAll,
    kDump,
    kAnswerMenu,
    kPaste,
  };
  // Where a mouse step points.
  // (kAtHandle: the light manipulator's handle of axis iX, 1 to 3.)
  enum EPlace : int { kAtPoint, kAtCell, kAtHandle };
  // What a key step does.
  enum EKeyAction : int { kKeyPress, kKeyDown, kKeyUp };

  EKind eKind = kWaitFrame;
  int iLine = 0;
  // Buttons as the records number them (0 left, 1 right, 2 middle).
  int iButton = 0;
  // The modifier keys held (the records' input bits).
  UINT uModifiers = 0;
  EPlace ePlace = kAtPoint;
  int iX = 0;
  int iY = 0;
  // key: the virtual key; command: the command; answer box: the answer
  // (IDOK ...); expect undo: the count. (expect camera: the cell in iX, iY.
  // paste: the record's kind in iX, its value in uValue, its bytes in
  // strText, the name of the answer it expects in strTo.)
  UINT uValue = 0;
  EKeyAction eKeyAction = kKeyPress;
  // A control: its id (iControl >= 0), else its caption (strControl).
  int iControl = -1;
  std::string strControl;
  // The text, path or caption of the step.
  std::string strText;
  // A drag: its start is the item of text strText, or the point (iX, iY)
  // with bFromPoint; its end the item strTo, or (iToX, iToY) with bToPoint.
  // (Its tree is the control, when the line names one.) A click on a
  // tree's item: the item's text in strTo.
  bool bFromPoint = false;
  bool bToPoint = false;
  int iToX = 0;
  int iToY = 0;
  std::string strTo;
};

// Reads a script's text (at most kEditorSessionMaxBytes, lines of at most
// kEditorSessionMaxLine bytes; '#' starts a comment line, blank lines are
// skipped). False with the first fault ("line N: ...") in error, and the
// steps then hold nothing.
bool ParseEditorSessionScript(const std::string& text, std::vector<SEditorSessionStep>& steps,
                              std::string& error);

// The longest undo-all or redo-all: more steps than any undo list holds.
inline constexpr int kEditorSessionMaxUndoSteps = 100000;

// A text an expect line holds against: the same text, or with a '*' first
// one that ends in the rest, with a '*' last one that begins with the rest;
// a lone '*' holds for any text but the empty one.
bool EditorSessionTextMatches(const std::string& pattern, const std::string& text);

// The program's session: with VORNA_EDITOR_SESSION it reads the script and
// sets the session up to run from the loop's first pass (answerers, the
// stepped clock, the pass hook). -1 when the editor runs as it is (no
// variable, or a session set up); kEditorSessionMalformed, with the line
// and its fault on standard error, when the script cannot be read or is
// malformed (nothing is run).
int StartScriptedEditorSession();
// After the program's loop: the session's exit code (the program's code
// when no session ran), the clock and hooks given back.
int FinishScriptedEditorSession(int programCode);
