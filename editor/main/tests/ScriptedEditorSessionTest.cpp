// The editor session's script reader: every line it knows with its
// fields, the malformed lines with the fault it names, the bounds of the
// script and of a line at the limit and one past, and the text patterns of
// the expect lines.
#include "editor/main/ScriptedEditorSession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Presenter.h"

namespace scripted_editor_session_test {

using S = SEditorSessionStep;

// Reads a script of one line and returns its step. If the reader refuses the line, a default step
// is returned, so the caller's checks fail one by one instead of indexing an empty vector.
S One(const std::string& line) {
  std::vector<S> steps;
  std::string error;
  EXPECT_TRUE(ParseEditorSessionScript(line + "\n", steps, error)) << line << ": " << error;
  EXPECT_EQ(steps.size(), 1u) << line;
  return steps.empty() ? S{} : steps[0];
}

// A script whose second line is the one given is refused whole with the
// fault named.
void ExpectSecondLineRefused(const char* line, const std::string& fault) {
  // The line stands between two good ones. The good first line shows that the fault carries the
  // right number, and the empty result shows that the step already read from it is dropped.
  std::vector<S> steps;
  std::string error;
  EXPECT_FALSE(ParseEditorSessionScript(std::string("wait frame\n") + line + "\nquit\n", steps, error)) << line;
  EXPECT_EQ(error, fault) << line;
  EXPECT_TRUE(steps.empty()) << line;
}

TEST(EditorSessionScript, ReadsEveryLine) {
  S step = One("wait frame");
  EXPECT_EQ(step.eKind, S::kWaitFrame);
  // The blanks before and after a caption are trimmed, while those inside it stay.
  step = One("wait window  Save changes? ");
  EXPECT_EQ(step.eKind, S::kWaitWindow);
  EXPECT_EQ(step.strText, "Save changes?");
  step = One("wait no dialog");
  EXPECT_EQ(step.eKind, S::kWaitNoDialog);
  // A control given as a number goes into iControl, and a click without a named button is a left
  // one.
  step = One("click 40009");
  EXPECT_EQ(step.eKind, S::kClick);
  EXPECT_EQ(step.iControl, 40009);
  EXPECT_EQ(step.iButton, XXX_INPUT_LEFT);
  // A control given by its caption leaves iControl at -1 and fills strControl. iX stays -1 when
  // the line names no point, which keeps "no point" apart from the valid coordinate 0.
  step = One("click \"Map selector\" right");
  EXPECT_EQ(step.iControl, -1);
  EXPECT_EQ(step.strControl, "Map selector");
  EXPECT_EQ(step.iButton, XXX_INPUT_RIGHT);
  EXPECT_EQ(step.iX, -1);
  // The # stays in strControl, which is how a window class can be told from a caption later.
  step = One("click #Minimap left at 40 50");
  EXPECT_EQ(step.strControl, "#Minimap");
  EXPECT_EQ(step.iX, 40);
  EXPECT_EQ(step.iY, 50);
  // A tree's item (its text or a pattern, one word or quoted, a quote
  // inside an unquoted word kept).
  step = One("click 1010 item GameTime");
  EXPECT_EQ(step.iControl, 1010);
  EXPECT_EQ(step.strTo, "GameTime");
  EXPECT_EQ(step.iX, -1);
  // The quotes are taken off but the blank before the closing one is kept, unlike the trimmed
  // blanks around an unquoted text.
  step = One("click 1001 right item \"Trigger: \"");
  EXPECT_EQ(step.iButton, XXX_INPUT_RIGHT);
  EXPECT_EQ(step.strTo, "Trigger: ");
  step = One("drag WriteSimpleText* *Action\"");
  EXPECT_EQ(step.strText, "WriteSimpleText*");
  EXPECT_EQ(step.strTo, "*Action\"");
  // Modifier words may follow one another and are joined into one set of bits; the place comes
  // last in the line.
  step = One("press right shift ctrl at 10 20");
  EXPECT_EQ(step.eKind, S::kPress);
  EXPECT_EQ(step.iButton, XXX_INPUT_RIGHT);
  EXPECT_EQ(step.uModifiers, XXX_INPUT_SHIFT | XXX_INPUT_CONTROL);
  EXPECT_EQ(step.ePlace, S::kAtPoint);
  EXPECT_EQ(step.iX, 10);
  EXPECT_EQ(step.iY, 20);
  // A cell and a point share iX and iY, so ePlace has to be read before the two numbers mean
  // anything.
  step = One("move alt cell 7 9");
  EXPECT_EQ(step.eKind, S::kMove);
  EXPECT_EQ(step.uModifiers, XXX_INPUT_ALT);
  EXPECT_EQ(step.ePlace, S::kAtCell);
  EXPECT_EQ(step.iX, 7);
  EXPECT_EQ(step.iY, 9);
  step = One("release at 0 0");
  EXPECT_EQ(step.eKind, S::kRelease);
  EXPECT_EQ(step.iButton, XXX_INPUT_LEFT);
  // F4 is virtual key 0x73. Without down or up the key is a full press.
  step = One("key F4");
  EXPECT_EQ(step.eKind, S::kKey);
  EXPECT_EQ(step.uValue, 0x73u);
  EXPECT_EQ(step.eKeyAction, S::kKeyPress);
  // A virtual key can also be given as a hexadecimal number; 0x41 is the A key.
  step = One("key 0x41 down");
  EXPECT_EQ(step.uValue, 0x41u);
  EXPECT_EQ(step.eKeyAction, S::kKeyDown);
  step = One("key escape up");
  EXPECT_EQ(step.uValue, 0x1Bu);
  EXPECT_EQ(step.eKeyAction, S::kKeyUp);
  // The text runs to the end of the line, so its blanks and the trailing number need no quotes.
  step = One("type Ford Keeper 2");
  EXPECT_EQ(step.eKind, S::kType);
  EXPECT_EQ(step.strText, "Ford Keeper 2");
  // The text is trimmed at both ends here too: two blanks before and one after are dropped, the
  // one between the words is kept.
  step = One("set 1193  48 cells ");
  EXPECT_EQ(step.eKind, S::kSetText);
  EXPECT_EQ(step.iControl, 1193);
  EXPECT_EQ(step.strText, "48 cells");
  // The quotes mark where the control ends and the value begins, since a caption may hold blanks
  // itself.
  step = One("set \"Custom width\" 48");
  EXPECT_EQ(step.iControl, -1);
  EXPECT_EQ(step.strControl, "Custom width");
  EXPECT_EQ(step.strText, "48");
  // A menu command is stored in uValue and not in iControl, which is for the controls a step acts
  // on.
  step = One("command 40010");
  EXPECT_EQ(step.eKind, S::kCommand);
  EXPECT_EQ(step.uValue, 40010u);
  // A path may hold blanks without being quoted, because it is the rest of the line.
  step = One("answer file Maps/My Ford.scn");
  EXPECT_EQ(step.eKind, S::kAnswerFile);
  EXPECT_EQ(step.strText, "Maps/My Ford.scn");
  // The word is turned into the button id that a message box returns, so the step can hand it back
  // directly.
  step = One("answer box cancel");
  EXPECT_EQ(step.eKind, S::kAnswerBox);
  EXPECT_EQ(step.uValue, static_cast<UINT>(IDCANCEL));
  step = One("answer menu >=");
  EXPECT_EQ(step.eKind, S::kAnswerMenu);
  EXPECT_EQ(step.strText, ">=");
  step = One("expect title *CinderFord.scn - Morventa Scenario Editor");
  EXPECT_EQ(step.eKind, S::kExpectTitle);
  EXPECT_EQ(step.strText, "*CinderFord.scn - Morventa Scenario Editor");
  // The first word is the control, the rest is a pattern for EditorSessionTextMatches; its star is
  // kept as written.
  step = One("expect text 123 camera angle: *");
  EXPECT_EQ(step.eKind, S::kExpectText);
  EXPECT_EQ(step.iControl, 123);
  EXPECT_EQ(step.strText, "camera angle: *");
  step = One("expect item 1116 Player 1 (Blue)");
  EXPECT_EQ(step.eKind, S::kExpectItem);
  EXPECT_EQ(step.strText, "Player 1 (Blue)");
  step = One("expect undo 2");
  EXPECT_EQ(step.eKind, S::kExpectUndo);
  EXPECT_EQ(step.uValue, 2u);
  // Both ends of the range of a cell coordinate, 0 and 4095; 4096 is among the refused lines
  // below.
  step = One("expect camera 0 4095");
  EXPECT_EQ(step.eKind, S::kExpectCamera);
  EXPECT_EQ(step.iX, 0);
  EXPECT_EQ(step.iY, 4095);
  step = One("shot Editor.tga");
  EXPECT_EQ(step.eKind, S::kShot);
  EXPECT_EQ(step.strText, "Editor.tga");
  step = One("save-as Saved.scn");
  EXPECT_EQ(step.eKind, S::kSaveAs);
  EXPECT_EQ(step.strText, "Saved.scn");
  step = One("quit");
  EXPECT_EQ(step.eKind, S::kQuit);
}

// The lines of the tool sessions: palette tools and controls, drags in a
// tree, the whole undo list undone and redone, the scenario's dump and the
// newest action's name.
TEST(EditorSessionScript, ReadsTheToolLines) {
  S step = One("tool 162");
  EXPECT_EQ(step.eKind, S::kTool);
  EXPECT_EQ(step.uValue, 162u);
  // The control of an option is a number, decimal or hexadecimal, and its value stays text: "1.5"
  // is not converted by the reader.
  step = One("option 167  1.5 ");
  EXPECT_EQ(step.eKind, S::kOption);
  EXPECT_EQ(step.iControl, 167);
  EXPECT_EQ(step.strText, "1.5");
  step = One("option 0x4D1 Summer grass");
  EXPECT_EQ(step.iControl, 0x4D1);
  EXPECT_EQ(step.strText, "Summer grass");
  // Without "in" no control is named, seen from iControl at -1 together with an empty strControl.
  // The two ends of the drag are tree items here, so both point flags stay false.
  step = One("drag \"Basic Commands\" Greeting");
  EXPECT_EQ(step.eKind, S::kDrag);
  EXPECT_EQ(step.iControl, -1);
  EXPECT_TRUE(step.strControl.empty());
  EXPECT_FALSE(step.bFromPoint);
  EXPECT_EQ(step.strText, "Basic Commands");
  EXPECT_FALSE(step.bToPoint);
  EXPECT_EQ(step.strTo, "Greeting");
  // Both ends as points: the start goes into iX and iY, the end into iToX and iToY. 32767 is the
  // highest coordinate the reader takes.
  step = One("drag in 1011 at 4 5 at 32767 0");
  EXPECT_EQ(step.iControl, 1011);
  EXPECT_TRUE(step.bFromPoint);
  EXPECT_EQ(step.iX, 4);
  EXPECT_EQ(step.iY, 5);
  EXPECT_TRUE(step.bToPoint);
  EXPECT_EQ(step.iToX, 32767);
  EXPECT_EQ(step.iToY, 0);
  // The two ends are independent, so an item may be dragged to a point.
  step = One("drag in \"Trigger tree\" Units at 0 9");
  EXPECT_EQ(step.strControl, "Trigger tree");
  EXPECT_EQ(step.strText, "Units");
  EXPECT_TRUE(step.bToPoint);
  EXPECT_EQ(step.iToY, 9);
  EXPECT_EQ(One("undo-all").eKind, S::kUndoAll);
  EXPECT_EQ(One("redo-all").eKind, S::kRedoAll);
  step = One("dump Edited.txt");
  EXPECT_EQ(step.eKind, S::kDump);
  EXPECT_EQ(step.strText, "Edited.txt");
  // Two blanks before the text are dropped; the star at its end is left for the matching.
  step = One("expect action  Weather: Light *");
  EXPECT_EQ(step.eKind, S::kExpectAction);
  EXPECT_EQ(step.strText, "Weather: Light *");
}

// A paste line: the record's kind and value, the answer it expects and
// its bytes in groups of any length (none for an empty record); the kinds
// 1 and 2 only, and every byte two hexadecimal digits.
TEST(EditorSessionScript, ReadsThePasteLines) {
  // The three groups of 4, 1 and 2 bytes are joined into 7, and capital and small digits may be
  // mixed. The expected string is given its length because it holds zero bytes.
  S step = One("paste 2 1 XXX_E_BADFORMAT 10000000 00 0aFf");
  EXPECT_EQ(step.eKind, S::kPaste);
  EXPECT_EQ(step.iX, 2);
  EXPECT_EQ(step.uValue, 1u);
  EXPECT_EQ(step.strTo, "XXX_E_BADFORMAT");
  EXPECT_EQ(step.strText, std::string("\x10\0\0\0\0\x0a\xff", 7));
  // The highest value a record may have, with no bytes after it; 0x80000000 is refused in the
  // table below.
  step = One("paste 1 0x7FFFFFFF XXX_OK");
  EXPECT_EQ(step.iX, 1);
  EXPECT_EQ(step.uValue, 0x7FFFFFFFu);
  EXPECT_TRUE(step.strText.empty());
  EXPECT_EQ(One("paste 1 0 XXX_E_FAIL").strTo, "XXX_E_FAIL");
  // The answer to a line whose shape, kind, value or expected result is wrong. Faults in the bytes
  // have messages of their own.
  const std::string form = "line 2: 'paste <kind 1|2> <value> <XXX_OK|XXX_E_FAIL|XXX_E_BADFORMAT> [<hex bytes>...]'";
  // The error is a std::string because most rows share the message built above. Digits are counted
  // in each group, so "100" is odd, while "0x10" has an even count and fails on the x.
  struct SCase {
    const char* line;
    std::string error;
  } const kCases[] = {
      {"paste", form},
      {"paste 2 1", form},
      {"paste 0 1 XXX_OK", form},
      {"paste 3 1 XXX_OK", form},
      {"paste 2 -1 XXX_OK", form},
      {"paste 2 0x80000000 XXX_OK", form},
      {"paste 2 1 BADFORMAT 00", form},
      {"paste 2 1 XXX_OK 100", "line 2: an odd count of hexadecimal digits"},
      {"paste 2 1 XXX_OK 10 0g", "line 2: a bad hexadecimal byte"},
      {"paste 2 1 XXX_OK 0x10", "line 2: a bad hexadecimal byte"},
  };
  for (const SCase& c : kCases) ExpectSecondLineRefused(c.line, c.error);
}

// The manipulator's handles as places: the axis 1 to 3 in iX.
TEST(EditorSessionScript, ReadsTheHandlePlaces) {
  std::vector<SEditorSessionStep> steps;
  std::string error;
  // Press, move and release each take a handle as their place, so the three axes are read through
  // three different commands.
  ASSERT_TRUE(ParseEditorSessionScript("press handle x\nmove shift handle y\nrelease handle z\n", steps, error)) << error;
  ASSERT_EQ(steps.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(steps[static_cast<std::size_t>(i)].ePlace, SEditorSessionStep::kAtHandle);
    // The axes count from 1: x gives 1, y gives 2 and z gives 3.
    EXPECT_EQ(steps[static_cast<std::size_t>(i)].iX, i + 1);
  }
  EXPECT_EQ(steps[1].uModifiers, static_cast<UINT>(XXX_INPUT_SHIFT));
}

TEST(EditorSessionScript, CommentsBlankLinesAndLineNumbers) {
  std::vector<S> steps;
  std::string error;
  ASSERT_TRUE(ParseEditorSessionScript("# a comment\n\n   \r\nwait frame\r\n  quit", steps, error)) << error;
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].iLine, 4);
  EXPECT_EQ(steps[1].iLine, 5);
  EXPECT_EQ(steps[1].eKind, S::kQuit);
}

TEST(EditorSessionScript, RefusesMalformedLinesWithTheirNumber) {
  // Each row is one malformed line and the exact fault. Where a number has a range, the value just
  // outside it is used: 32768 for a coordinate, 4096 for a cell, 0 and 65536 for an id, F25 and
  // 0xFF for a key. Most commands answer a wrong shape with their usage and a bad number with "a
  // bad coordinate", but drag and expect camera answer both with their usage.
  struct SCase {
    const char* line;
    const char* error;
  } const kCases[] = {
      {"dance", "line 2: an unknown line"},
      {"wait", "line 2: 'wait frame', 'wait window <caption>' or 'wait no dialog'"},
      {"wait frames", "line 2: 'wait frame', 'wait window <caption>' or 'wait no dialog'"},
      {"click", "line 2: 'click <control id | caption | #class> [left|right] [at <x> <y> | item <text>]'"},
      {"click a b", "line 2: 'click <control id | caption | #class> [left|right] [at <x> <y> | item <text>]'"},
      {"click #Minimap at 1", "line 2: 'click <control id | caption | #class> [left|right] [at <x> <y> | item <text>]'"},
      {"click #Minimap at 1 -2", "line 2: a bad coordinate"},
      {"click \"open", "line 2: an unclosed quote"},
      {"click 1010 item \"\"", "line 2: 'click <control> [left|right] item <text>'"},
      {"click 1010 item", "line 2: 'click <control id | caption | #class> [left|right] [at <x> <y> | item <text>]'"},
      {"press up at 1 2", "line 2: an unknown button or key"},
      {"press left", "line 2: a place 'at <x> <y>', 'cell <column> <row>' or 'handle <x|y|z>' must end the line"},
      {"move at 1", "line 2: a place 'at <x> <y>', 'cell <column> <row>' or 'handle <x|y|z>' must end the line"},
      {"press handle", "line 2: a place 'at <x> <y>', 'cell <column> <row>' or 'handle <x|y|z>' must end the line"},
      {"press handle w", "line 2: a handle is x, y or z"},
      {"press handle x 1", "line 2: a place 'at <x> <y>', 'cell <column> <row>' or 'handle <x|y|z>' must end the line"},
      {"move at -1 2", "line 2: a bad coordinate"},
      {"move at 32768 2", "line 2: a bad coordinate"},
      {"move cell 4096 0", "line 2: a bad coordinate"},
      {"key", "line 2: 'key <virtual key> [down|up]'"},
      {"key F25", "line 2: 'key <virtual key> [down|up]'"},
      {"key 0xFF", "line 2: 'key <virtual key> [down|up]'"},
      {"key A sideways", "line 2: 'key <virtual key> [down|up]'"},
      {"wait no", "line 2: 'wait frame', 'wait window <caption>' or 'wait no dialog'"},
      {"wait no dialogs", "line 2: 'wait frame', 'wait window <caption>' or 'wait no dialog'"},
      {"type", "line 2: 'type <text>'"},
      {"set", "line 2: 'set <control id | caption> <text>'"},
      {"set 1193", "line 2: 'set <control id | caption> <text>'"},
      {"set \"Custom width 48", "line 2: an unclosed quote"},
      {"command", "line 2: 'command <id>' (1 to 65535)"},
      {"command 0", "line 2: 'command <id>' (1 to 65535)"},
      {"command 65536", "line 2: 'command <id>' (1 to 65535)"},
      {"command 12x", "line 2: 'command <id>' (1 to 65535)"},
      {"answer box maybe", "line 2: 'answer file <path>', 'answer box <ok|cancel|yes|no|abort|retry|ignore>' or 'answer menu <entry>'"},
      {"answer menu", "line 2: 'answer file <path>', 'answer box <ok|cancel|yes|no|abort|retry|ignore>' or 'answer menu <entry>'"},
      {"answer file", "line 2: 'answer file <path>', 'answer box <ok|cancel|yes|no|abort|retry|ignore>' or 'answer menu <entry>'"},
      {"expect", "line 2: 'expect title <text>', 'expect text|item <control> <text>', 'expect undo <count>', 'expect action <text>' or 'expect camera <column> <row>'"},
      {"expect undo -1", "line 2: 'expect title <text>', 'expect text|item <control> <text>', 'expect undo <count>', 'expect action <text>' or 'expect camera <column> <row>'"},
      {"expect text 123", "line 2: 'expect title <text>', 'expect text|item <control> <text>', 'expect undo <count>', 'expect action <text>' or 'expect camera <column> <row>'"},
      {"expect camera 12", "line 2: 'expect title <text>', 'expect text|item <control> <text>', 'expect undo <count>', 'expect action <text>' or 'expect camera <column> <row>'"},
      {"expect camera 12 4096", "line 2: 'expect title <text>', 'expect text|item <control> <text>', 'expect undo <count>', 'expect action <text>' or 'expect camera <column> <row>'"},
      {"expect camera -1 3", "line 2: 'expect title <text>', 'expect text|item <control> <text>', 'expect undo <count>', 'expect action <text>' or 'expect camera <column> <row>'"},
      {"shot picture.bmp", "line 2: 'shot <file.tga>'"},
      {"save-as", "line 2: 'save-as <path>'"},
      {"quit now", "line 2: 'quit' takes nothing"},
      {"tool", "line 2: 'tool <command id>' (1 to 65535)"},
      {"tool 0", "line 2: 'tool <command id>' (1 to 65535)"},
      {"tool 65536", "line 2: 'tool <command id>' (1 to 65535)"},
      {"tool 162 163", "line 2: 'tool <command id>' (1 to 65535)"},
      {"option 167", "line 2: 'option <control id> <value>'"},
      {"option Height 1", "line 2: 'option <control id> <value>'"},
      {"option 0 1", "line 2: 'option <control id> <value>'"},
      {"drag", "line 2: 'drag [in <control>] <item | at <x> <y>> <item | at <x> <y>>'"},
      {"drag Units", "line 2: 'drag [in <control>] <item | at <x> <y>> <item | at <x> <y>>'"},
      {"drag Units Greeting Actions", "line 2: 'drag [in <control>] <item | at <x> <y>> <item | at <x> <y>>'"},
      {"drag at 1 Units", "line 2: 'drag [in <control>] <item | at <x> <y>> <item | at <x> <y>>'"},
      {"drag at 1 32768 Units", "line 2: 'drag [in <control>] <item | at <x> <y>> <item | at <x> <y>>'"},
      {"drag in Units", "line 2: 'drag [in <control>] <item | at <x> <y>> <item | at <x> <y>>'"},
      {"drag \"\" Units", "line 2: 'drag [in <control>] <item | at <x> <y>> <item | at <x> <y>>'"},
      {"drag \"Units Greeting", "line 2: an unclosed quote"},
      {"undo-all 3", "line 2: 'undo-all' takes nothing"},
      {"redo-all now", "line 2: 'redo-all' takes nothing"},
      {"dump", "line 2: 'dump <path>'"},
      {"expect action", "line 2: 'expect title <text>', 'expect text|item <control> <text>', 'expect undo <count>', 'expect action <text>' or 'expect camera <column> <row>'"},
  };
  // Each line gets a script of its own, as the reader stops at the first fault and would never
  // reach a second one.
  for (const SCase& c : kCases) ExpectSecondLineRefused(c.line, c.error);
  std::vector<S> steps;
  std::string error;
  EXPECT_FALSE(ParseEditorSessionScript(std::string("quit\ntype a\0b\n", 14), steps, error));
  EXPECT_EQ(error, "line 2: a zero byte");
}

TEST(EditorSessionScript, BoundsOfTheScriptAndItsLines) {
  std::vector<S> steps;
  std::string error;
  // A line of 1,024 bytes is read; one of 1,025 stops the script.
  const std::string longest = "type " + std::string(kEditorSessionMaxLine - 5, 'x');
  // "type " takes 5 bytes and the x's the other 1,019. The line end that follows is not counted
  // towards the line's limit.
  ASSERT_EQ(longest.size(), kEditorSessionMaxLine);
  EXPECT_TRUE(ParseEditorSessionScript("quit\n" + longest + "\n", steps, error)) << error;
  // The long line comes second, so the fault must also carry its number.
  EXPECT_FALSE(ParseEditorSessionScript("quit\n" + longest + "x\n", steps, error));
  EXPECT_EQ(error, "line 2: longer than 1024 bytes");
  // A script of 1 MiB is read; one byte more is refused whole.
  std::string script;
  // One # with 1,022 dashes and a line end is 1,024 bytes, so 1,023 such comments fit before the
  // loop stops, with 1,024 bytes still free.
  const std::string comment = "#" + std::string(1022, '-') + "\n";
  while (script.size() + comment.size() < kEditorSessionMaxBytes) script += comment;
  // Fills the rest with one # and 1,023 dashes and no line end. That last line is exactly as long
  // as a line may be, so the script meets its own limit without breaking the other one.
  script += "#" + std::string(kEditorSessionMaxBytes - script.size() - 1, '-');
  ASSERT_EQ(script.size(), kEditorSessionMaxBytes);
  EXPECT_TRUE(ParseEditorSessionScript(script, steps, error)) << error;
  // The extra byte is just a line end and adds no content, so it is the size alone that is
  // refused. The fault names no line because it concerns the script as a whole.
  EXPECT_FALSE(ParseEditorSessionScript(script + "\n", steps, error));
  EXPECT_EQ(error, "the script is longer than 1048576 bytes");
}

TEST(EditorSessionScript, TextPatterns) {
  // A star counts as a wildcard at the start or the end of a pattern and as a plain character in
  // the text. It may stand for nothing, as "*Ford" matches "Ford", yet a lone star does not match
  // an empty text. "camera angle: *" fails on "camera angle" because the colon and the blank are
  // missing.
  struct SCase {
    const char* pattern;
    const char* text;
    bool matches;
  } const kCases[] = {
      {"Meadow", "Meadow", true},
      {"Meadow", "Meadows", false},
      {"*Ford.scn - Editor", "/a/CinderFord.scn - Editor", true},
      {"*Ford.scn - Editor", "CinderFord.scn - Editor *", false},
      {"*Ford", "Ford", true},
      {"*Ford", "ord", false},
      {"camera angle: *", "camera angle: 55", true},
      {"camera angle: *", "camera angle", false},
      {"*", "x", true},
      {"*", "", false},
      {"", "", true},
  };
  for (const SCase& c : kCases)
    EXPECT_EQ(EditorSessionTextMatches(c.pattern, c.text), c.matches) << c.pattern << " / " << c.text;
}

}  // namespace scripted_editor_session_test
