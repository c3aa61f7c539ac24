// The text box: the key table (with and without Shift, Ctrl and Alt, read-
// only, single- and multi-line), its events, block and stream selections,
// the clipboard, limits and excluded characters, adding and reading text,
// scrolling the caret into view, the caret's blink, UTF-8 editing, the
// mouse and what a drawing records.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/Gui.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiTextBox.h"
#include "gui/controls/tests/GuiControlsFixture.h"
#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32Keyboard.h"

namespace {

using gui_controls_test::GuiControlsFixture;
using gui_controls_test::SQuad;

// Modifier letters of a key: c Ctrl, s Shift, a Alt, r auto-repeat.
SGuiKeyEvent KeyOf(DWORD virtualKey, const char* modifiers = "") {
  SGuiKeyEvent event;
  event.dwVirtualKey = virtualKey;
  // The letters are read one by one, so their order does not matter: "ca" and "ac" both set Ctrl
  // and Alt. A letter outside c, s, a and r sets nothing, and an empty string leaves the event
  // with its default modifiers.
  for (const char* m = modifiers; *m != '\0'; ++m) {
    if (*m == 'c') event.bCtrl = 1;
    if (*m == 's') event.bShift = 1;
    if (*m == 'a') event.bAlt = 1;
    if (*m == 'r') event.bRepeat = 1;
  }
  return event;
}

// A character message: the code point and its narrow byte.
SGuiKeyEvent CharOf(DWORD code) {
  SGuiKeyEvent event;
  event.dwWideChar = code;
  // Codes from 0x100 up do not fit the narrow byte, so it becomes '?'. The overwrite test types
  // 0x20AC and expects the bytes E2 82 AC, which '?' could not give, so that expectation rests on
  // dwWideChar.
  event.chCharacter = static_cast<BYTE>(code < 0x100 ? code : '?');
  return event;
}

// Collects what a text box event sends. On() copies the text into a std::string, so the log can be
// read after the call that raised the event has returned, whatever becomes of the pointer.
struct SEventLog {
  std::vector<std::string> texts;
  INT On(CGuiTextBox*, const char* text) {
    texts.emplace_back(text);
    return 0;
  }
};

// Base of the text box tests. Box() builds a box in a known state, Lines() and ClipText() turn
// results into plain strings to compare, and ExpectInvariants() checks what must hold after an
// edit. Columns are byte offsets into the UTF-8 line, not character counts.
class GuiTextBoxTest : public GuiControlsFixture {
 protected:
  // A 200 x 100 box holding the lines, the caret at (column, line).
  std::unique_ptr<CGuiTextBox> Box(const std::vector<std::string>& lines, DWORD column, DWORD line,
                                   bool multiline = true, bool readOnly = false) {
    auto box = std::make_unique<CGuiTextBox>("Box", SRect{0, 0, 200, 100});
    // Must come before the text is added: a multi-line box splits it at '\n', while a single-line
    // box takes the whole text as its one line.
    if (!multiline) box->SetPropertyByName("Multiline", false);
    std::string text;
    // Separators go between lines and not behind the last, because a trailing one would add an
    // empty line. {"x", ""} becomes "x\n" and comes back as two lines; {} and {""} both give an
    // empty text and so one empty line.
    for (size_t i = 0; i < lines.size(); ++i) text += (i != 0 ? "\n" : "") + lines[i];
    if (multiline) {
      box->AddLine(text.c_str(), '\n');
    } else {
      box->AddLine(text.c_str(), '\n');
    }
    // The caret can be placed once its line exists, since positions past the text are clamped.
    // Tests use this by passing column 99 to mean the end of the line.
    box->SetCaretPos(column, line);
    // Set last, so that the text and the caret are put in while the box is still editable.
    if (readOnly) box->SetPropertyByName("ReadOnly", true);
    return box;
  }
  static std::vector<std::string> Lines(const CGuiTextBox& box) {
    std::vector<std::string> lines;
    for (DWORD i = 0; i < box.GetLineCount(); ++i) lines.push_back(box.LineText(i));
    return lines;
  }
  // Pixel width of a text as the fixture measures it, so that expected positions follow the font
  // in use instead of fixed numbers.
  static INT Width(const std::string& text) { return Measure(text.c_str()).x; }
  static void Clip(const char* text) { GuiSetClipboardText(text); }
  static std::string ClipText() { return GuiGetClipboardText().GetText(); }
  // The caret line's selection as (start column, end column), or none.
  static void ExpectInvariants(const CGuiTextBox& box) {
    // The range checks are ASSERTs because later lines use these values as indices: the widest
    // line is read inside the loop and the caret line is passed to LineText(). A failing ASSERT
    // leaves this helper alone; the calling test goes on.
    ASSERT_GE(box.GetLineCount(), 1u);
    ASSERT_EQ(box.GetWidthCount(), box.GetLineCount());
    ASSERT_LT(box.GetWidestLine(), box.GetLineCount());
    for (DWORD i = 0; i < box.GetLineCount(); ++i) {
      // The widest line may share its width with others, hence "at most" and not "less than". An
      // edit that shortens or removes the widest line without choosing a new one would fail here.
      EXPECT_LE(box.GetLineWidth(i), box.GetLineWidth(box.GetWidestLine()));
      EXPECT_TRUE(GuiIsValidUtf8(box.LineText(i)));
    }
    ASSERT_LT(box.GetCaretLine(), box.GetLineCount());
    // A column equal to the line's size is valid: it is the caret standing behind the last
    // character.
    EXPECT_LE(box.GetCaretColumn(), box.LineText(box.GetCaretLine()).size());
  }
};

// Runs one key per row on a new box and compares text, caret, selection and return value.
// Ctrl+Left goes by runs: in "one two" it moves from 7 to 4, the start of "two", and in "one  two"
// from 5 to 3, the start of the blanks. Ctrl+Right moves a single character.
TEST_F(GuiTextBoxTest, TheKeyTable) {
  using V = std::vector<std::string>;
  struct SCase {
    const char* what;
    V lines;
    // Where the caret stands before the key. The pair caretColumn and caretLine further down is
    // where it must stand afterwards.
    DWORD column, line;
    bool multiline, readOnly;
    DWORD key;
    const char* modifiers;
    // The expected return value tells whether the box took the key, not whether the text changed.
    // Backspace at the very start changes nothing and still gives 1, while editing keys in a
    // read-only box give 0. Ctrl+C gives 1 in a read-only box, as it changes no text.
    INT handled;
    V after;
    DWORD caretColumn, caretLine;
    // Whether a selection must be active after the key. The rows start without one, so a true here
    // means that the key itself, held with Shift, has made it.
    bool selection;
  } const cases[] = {
      {"backspace joins line 3 to 2", {"ab", "cd", "ef"}, 0, 2, true, false, VK_BACK, "", 1, {"ab", "cdef"}, 2, 1, false},
      {"backspace a character", {"abc"}, 2, 0, true, false, VK_BACK, "", 1, {"ac"}, 1, 0, false},
      {"backspace at the start", {"abc"}, 0, 0, true, false, VK_BACK, "", 1, {"abc"}, 0, 0, false},
      {"backspace read-only", {"abc"}, 2, 0, true, true, VK_BACK, "", 0, {"abc"}, 2, 0, false},
      {"delete at the end of the last line", {"ab", "cd"}, 2, 1, true, false, VK_DELETE, "", 1, {"ab", "cd"}, 2, 1, false},
      {"delete joins the next line", {"ab", "cd"}, 2, 0, true, false, VK_DELETE, "", 1, {"abcd"}, 2, 0, false},
      {"delete a character", {"abc"}, 1, 0, true, false, VK_DELETE, "", 1, {"ac"}, 1, 0, false},
      {"delete read-only", {"abc"}, 1, 0, true, true, VK_DELETE, "", 0, {"abc"}, 1, 0, false},
      {"enter breaks the line", {"abcd"}, 2, 0, true, false, VK_RETURN, "", 1, {"ab", "cd"}, 0, 1, false},
      {"enter at column 0", {"abcd"}, 0, 0, true, false, VK_RETURN, "", 1, {"", "abcd"}, 0, 1, false},
      {"enter at the end", {"ab"}, 2, 0, true, false, VK_RETURN, "", 1, {"ab", ""}, 0, 1, false},
      {"enter read-only", {"abcd"}, 2, 0, true, true, VK_RETURN, "", 0, {"abcd"}, 2, 0, false},
      {"enter single-line", {"abcd"}, 2, 0, false, false, VK_RETURN, "", 1, {"abcd"}, 2, 0, false},
      {"enter single-line repeated", {"abcd"}, 2, 0, false, false, VK_RETURN, "r", 0, {"abcd"}, 2, 0, false},
      {"home", {"ab", "cd"}, 2, 1, true, false, VK_HOME, "", 1, {"ab", "cd"}, 0, 1, false},
      {"ctrl home", {"ab", "cd"}, 2, 1, true, false, VK_HOME, "c", 1, {"ab", "cd"}, 0, 0, false},
      {"shift home", {"ab", "cd"}, 2, 1, true, false, VK_HOME, "s", 1, {"ab", "cd"}, 0, 1, true},
      {"end", {"ab", "cdef"}, 0, 0, true, false, VK_END, "", 1, {"ab", "cdef"}, 2, 0, false},
      {"ctrl end", {"ab", "cdef"}, 0, 0, true, false, VK_END, "c", 1, {"ab", "cdef"}, 4, 1, false},
      {"left at column 0 goes up", {"ab", "cd"}, 0, 1, true, false, VK_LEFT, "", 1, {"ab", "cd"}, 2, 0, false},
      {"left at the very start", {"ab"}, 0, 0, true, false, VK_LEFT, "", 1, {"ab"}, 0, 0, false},
      {"left single-line at 0", {"ab"}, 0, 0, false, false, VK_LEFT, "", 1, {"ab"}, 0, 0, false},
      {"ctrl left over a word", {"one two"}, 7, 0, true, false, VK_LEFT, "c", 1, {"one two"}, 4, 0, false},
      {"ctrl left over blanks", {"one  two"}, 5, 0, true, false, VK_LEFT, "c", 1, {"one  two"}, 3, 0, false},
      {"shift left selects", {"abc"}, 2, 0, true, false, VK_LEFT, "s", 1, {"abc"}, 1, 0, true},
      {"right at the end goes down", {"ab", "cd"}, 2, 0, true, false, VK_RIGHT, "", 1, {"ab", "cd"}, 0, 1, false},
      {"right at the very end", {"ab"}, 2, 0, true, false, VK_RIGHT, "", 1, {"ab"}, 2, 0, false},
      {"ctrl right is one character", {"one two"}, 0, 0, true, false, VK_RIGHT, "c", 1, {"one two"}, 1, 0, false},
      {"up keeps the pixel column", {"abcd", "abcd"}, 3, 1, true, false, VK_UP, "", 1, {"abcd", "abcd"}, 3, 0, false},
      {"up on the first line", {"abcd"}, 3, 0, true, false, VK_UP, "", 1, {"abcd"}, 3, 0, false},
      {"down to a shorter line", {"abcd", "a"}, 3, 0, true, false, VK_DOWN, "", 1, {"abcd", "a"}, 1, 1, false},
      {"down on the last line", {"abcd", "abc"}, 1, 1, true, false, VK_DOWN, "", 1, {"abcd", "abc"}, 1, 1, false},
      {"shift down selects", {"abcd", "abcd"}, 1, 0, true, false, VK_DOWN, "s", 1, {"abcd", "abcd"}, 1, 1, true},
      {"page down", {"a", "b", "c"}, 0, 0, true, false, VK_NEXT, "", 1, {"a", "b", "c"}, 0, 2, false},
      {"page up", {"a", "b", "c"}, 0, 2, true, false, VK_PRIOR, "", 1, {"a", "b", "c"}, 0, 0, false},
      {"ctrl y deletes the line", {"ab", "cd"}, 1, 0, true, false, 'Y', "c", 1, {"cd"}, 0, 0, false},
      {"ctrl 0x79 deletes the line", {"ab", "cd"}, 1, 1, true, false, 0x79, "c", 1, {"ab"}, 0, 0, false},
      {"0x79 without ctrl", {"ab", "cd"}, 1, 1, true, false, 0x79, "", 0, {"ab", "cd"}, 1, 1, false},
      {"ctrl alt y", {"ab", "cd"}, 1, 1, true, false, 'Y', "ca", 0, {"ab", "cd"}, 1, 1, false},
      {"ctrl y read-only", {"ab", "cd"}, 1, 1, true, true, 'Y', "c", 0, {"ab", "cd"}, 1, 1, false},
      {"ctrl y on the only line", {"ab"}, 1, 0, true, false, 'Y', "c", 1, {""}, 0, 0, false},
      {"ctrl c read-only", {"ab"}, 1, 0, true, true, 'C', "c", 1, {"ab"}, 1, 0, false},
      {"ctrl x read-only", {"ab"}, 1, 0, true, true, 'X', "c", 0, {"ab"}, 1, 0, false},
      {"ctrl v read-only", {"ab"}, 1, 0, true, true, 'V', "c", 0, {"ab"}, 1, 0, false},
      {"insert read-only", {"ab"}, 1, 0, true, true, VK_INSERT, "", 0, {"ab"}, 1, 0, false},
      {"a key without a rule", {"ab"}, 1, 0, true, false, VK_F1, "", 0, {"ab"}, 1, 0, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto box = Box(c.lines, c.column, c.line, c.multiline, c.readOnly);
    // The second argument is the key's state: 1 for a key going down, 0 for one coming up, as the
    // next test shows.
    EXPECT_EQ(box->OnKeyEvent(KeyOf(c.key, c.modifiers), 1), c.handled);
    EXPECT_EQ(Lines(*box), c.after);
    EXPECT_EQ(box->GetCaretColumn(), c.caretColumn);
    EXPECT_EQ(box->GetCaretLine(), c.caretLine);
    EXPECT_EQ(box->GetSelection().active, c.selection);
    ExpectInvariants(*box);
  }
}

TEST_F(GuiTextBoxTest, KeyUpsChangeNothingAndKeyDownsRestartTheBlink) {
  auto box = Box({"abc"}, 1, 0);
  // The clock is moved after the box is built, so a last input time of 123456 can come only from a
  // key sent below. That is how the test tells the ignored key-up from the key-down.
  s_dwNow = 123456;
  EXPECT_EQ(box->OnKeyEvent(KeyOf(VK_BACK), 0), 0);
  EXPECT_EQ(Lines(*box), (std::vector<std::string>{"abc"}));
  EXPECT_NE(box->GetLastInputTime(), 123456u);
  // F1 has no rule in the box and gives 0, yet the key-down still sets the input time. The blink
  // therefore restarts on unhandled keys too.
  EXPECT_EQ(box->OnKeyEvent(KeyOf(VK_F1), 1), 0);
  EXPECT_EQ(box->GetLastInputTime(), 123456u);
}

TEST_F(GuiTextBoxTest, EnterWithASelectionEndingAtTheCaretBreaksWhereItBegan) {
  auto box = Box({"abcdef"}, 2, 0);
  // Two steps with Shift select the bytes 2 to 4, "cd", and leave the caret at 4. Enter must
  // delete them and then break at 2, giving "ab" and "ef". Breaking at the old caret column
  // instead would split "abef" at 4 and leave "abef" and an empty line.
  box->OnKeyEvent(KeyOf(VK_RIGHT, "s"), 1);
  box->OnKeyEvent(KeyOf(VK_RIGHT, "s"), 1);
  ASSERT_TRUE(box->GetSelection().active);
  EXPECT_EQ(box->GetCaretColumn(), 4u);
  EXPECT_EQ(box->OnKeyEvent(KeyOf(VK_RETURN), 1), 1);
  EXPECT_EQ(Lines(*box), (std::vector<std::string>{"ab", "ef"}));
  EXPECT_EQ(box->GetCaretLine(), 1u);
  EXPECT_EQ(box->GetCaretColumn(), 0u);
  EXPECT_FALSE(box->GetSelection().active);
}

TEST_F(GuiTextBoxTest, OnlyATypedCharacterRaisesTextChangedAndEnterPressedComesOnce) {
  struct SCase {
    const char* what;
    SGuiKeyEvent key;
    // How many m_TextChanged events the key must raise. The rows with 0 do change the text and
    // return 1, so a listener that must see every edit cannot rely on this event.
    size_t changed;
  } const cases[] = {
      {"typed", CharOf('x'), 1},           {"backspace", KeyOf(VK_BACK), 0}, {"delete", KeyOf(VK_DELETE), 0},
      {"enter", KeyOf(VK_RETURN), 0},      {"paste", KeyOf('V', "c"), 0},    {"ctrl y", KeyOf('Y', "c"), 0},
      {"shift insert", KeyOf(VK_INSERT, "s"), 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Filled for each row so that Ctrl+V and Shift+Insert really have something to insert; with
    // nothing to paste, the missing event would prove nothing.
    Clip("pasted");
    auto box = Box({"abc", "def"}, 1, 0);
    SEventLog log;
    CGuiTextBoxEventSink sink(&log, &SEventLog::On);
    box->m_TextChanged.Add(&sink);
    EXPECT_EQ(box->OnKeyEvent(c.key, 1), 1);
    ASSERT_EQ(log.texts.size(), c.changed);
    if (c.changed != 0) {
      // The event carries the caret's line and not the whole box: "x" typed at column 1 of "abc"
      // gives "axbc", and the second line "def" is not in it.
      EXPECT_EQ(log.texts[0], "axbc");
    }
  }
  auto line = Box({"hello"}, 5, 0, false);
  SEventLog entered;
  CGuiTextBoxEventSink sink(&entered, &SEventLog::On);
  line->m_EnterPressed.Add(&sink);
  // The first Enter raises the event and the two auto-repeats do not, so holding the key down
  // submits the line once. The box must be single-line, as a multi-line one breaks the line
  // instead.
  line->OnKeyEvent(KeyOf(VK_RETURN), 1);
  line->OnKeyEvent(KeyOf(VK_RETURN, "r"), 1);
  line->OnKeyEvent(KeyOf(VK_RETURN, "r"), 1);
  EXPECT_EQ(entered.texts, (std::vector<std::string>{"hello"}));
}

TEST_F(GuiTextBoxTest, LowerCaseCodesActAsTheLettersWithCtrl) {
  // Each row starts with "bc" selected in "abcd" and "X" on the clipboard. 0x63 copies and keeps
  // the line, 0x78 cuts to "ad", 0x76 replaces the selection and gives "aXd", and 0x79 deletes the
  // whole line without touching the clipboard.
  struct SCase {
    DWORD key;
    std::vector<std::string> after;
    std::string clip;
  } const cases[] = {
      {0x63, {"abcd"}, "bc"},
      {0x78, {"ad"}, "bc"},
      {0x76, {"aXd"}, "X"},
      {0x79, {""}, "X"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.key);
    Clip("X");
    auto box = Box({"abcd"}, 1, 0);
    box->OnKeyEvent(KeyOf(VK_RIGHT, "s"), 1);
    box->OnKeyEvent(KeyOf(VK_RIGHT, "s"), 1);
    EXPECT_EQ(box->OnKeyEvent(KeyOf(c.key, "c"), 1), 1);
    EXPECT_EQ(Lines(*box), c.after);
    EXPECT_EQ(ClipText(), c.clip);
  }
}

TEST_F(GuiTextBoxTest, ShiftAltDownStartsABlockAndDeleteRemovesTheSamePixelColumns) {
  auto box = Box({"abcdefgh", "abcdefgh", "untouched"}, 4, 0);
  box->OnKeyEvent(KeyOf(VK_DOWN, "sa"), 1);
  ASSERT_TRUE(box->GetSelection().active);
  EXPECT_TRUE(box->GetSelection().block);
  box->OnKeyEvent(KeyOf(VK_RIGHT, "sa"), 1);
  box->OnKeyEvent(KeyOf(VK_RIGHT, "sa"), 1);
  // Read before the Delete, since the check below needs the old width. The expected loss is the
  // distance between the pixel edges of columns 4 and 6, taken as the difference of two measured
  // prefixes.
  const DWORD widthBefore = box->GetLineWidth(0);
  EXPECT_EQ(box->OnKeyEvent(KeyOf(VK_DELETE), 1), 1);
  EXPECT_EQ(Lines(*box), (std::vector<std::string>{"abcdgh", "abcdgh", "untouched"}));
  EXPECT_EQ(box->GetLineWidth(0), widthBefore - static_cast<DWORD>(Width("abcdef") - Width("abcd")));
  EXPECT_FALSE(box->GetSelection().active);
  EXPECT_EQ(box->GetCaretLine(), 0u);
  EXPECT_EQ(box->GetCaretColumn(), 4u);
  ExpectInvariants(*box);
  // Without Alt the same keys make a stream selection.
  auto stream = Box({"abcdefgh", "abcdefgh"}, 4, 0);
  stream->OnKeyEvent(KeyOf(VK_DOWN, "s"), 1);
  EXPECT_FALSE(stream->GetSelection().block);
  stream->OnKeyEvent(KeyOf(VK_DELETE), 1);
  EXPECT_EQ(Lines(*stream), (std::vector<std::string>{"abcdefgh"}));
}

TEST_F(GuiTextBoxTest, CopyAndCutCollectTheSelectedText) {
  struct SCase {
    const char* what;
    DWORD fromColumn, fromLine;
    std::vector<SGuiKeyEvent> keys;
    std::string copied;
  } const cases[] = {
      {"one line", 1, 0, {KeyOf(VK_RIGHT, "s"), KeyOf(VK_RIGHT, "s")}, "bc"},
      {"two lines", 2, 0, {KeyOf(VK_DOWN, "s")}, "cd\nab"},
      {"three lines", 3, 0, {KeyOf(VK_DOWN, "s"), KeyOf(VK_DOWN, "s")}, "d\nabcd\nabc"},
      {"backwards", 2, 1, {KeyOf(VK_UP, "s")}, "cd\nab"},
      {"nothing selected", 2, 1, {}, "kept"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    Clip("kept");
    auto box = Box({"abcd", "abcd", "abcd"}, c.fromColumn, c.fromLine);
    for (const SGuiKeyEvent& key : c.keys) box->OnKeyEvent(key, 1);
    box->OnKeyEvent(KeyOf('C', "c"), 1);
    EXPECT_EQ(ClipText(), c.copied);
  }
  // A password box copies nothing, and Ctrl+X there only deletes.
  Clip("kept");
  auto password = Box({"secret"}, 0, 0, false);
  // Takes effect because Box() was asked for a single-line box; the multi-line box below refuses
  // the same call.
  password->SetPassword(true);
  ASSERT_TRUE(password->IsPassword());
  // Selects the whole line. Ctrl+C leaves the selection in place, so Ctrl+X still has it to
  // delete: the line ends up empty while the clipboard keeps "kept".
  password->OnKeyEvent(KeyOf(VK_END, "s"), 1);
  password->OnKeyEvent(KeyOf('C', "c"), 1);
  password->OnKeyEvent(KeyOf('X', "c"), 1);
  EXPECT_EQ(ClipText(), "kept");
  EXPECT_EQ(Lines(*password), (std::vector<std::string>{""}));
  // A multi-line box is never a password box.
  auto multi = Box({"a"}, 0, 0);
  multi->SetPassword(true);
  EXPECT_FALSE(multi->IsPassword());
}

TEST_F(GuiTextBoxTest, PasteInsertsLinesAtTheCaret) {
  struct SCase {
    const char* what;
    const char* clip;
    bool multiline;
    std::vector<std::string> after;
    DWORD column, line;
  } const cases[] = {
      {"one part", "XY", true, {"abXYcd"}, 4, 0},
      {"three parts", "X\nY\nZ", true, {"abX", "Y", "Zcd"}, 1, 2},
      {"trailing line feed", "X\n", true, {"abX", "cd"}, 0, 1},
      {"single-line keeps the first part", "X\nY", false, {"abXcd"}, 3, 0},
      {"control characters become _", "a\tb\rc", true, {"aba_b_ccd"}, 7, 0},
      {"an empty clipboard", "", true, {"abcd"}, 2, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.clip[0] == '\0') {
      // Emptied through the Win32 calls, so that the clipboard holds no data at all. Clip("")
      // would instead hand over a text of length zero, which is another case.
      ASSERT_TRUE(OpenClipboard(nullptr));
      EmptyClipboard();
      CloseClipboard();
    } else {
      Clip(c.clip);
    }
    auto box = Box({"abcd"}, 2, 0, c.multiline);
    box->Paste();
    EXPECT_EQ(Lines(*box), c.after);
    EXPECT_EQ(box->GetCaretColumn(), c.column);
    EXPECT_EQ(box->GetCaretLine(), c.line);
    ExpectInvariants(*box);
  }
}

// The limit counts bytes of the line, not characters. With limit 5, typing 0xE9, two bytes in
// UTF-8, onto "abcd" would make 6 and is refused whole; onto "abc" it makes exactly 5 and is
// taken.
TEST_F(GuiTextBoxTest, LimitsCountBytesAndCutBeforeTheCharacterThatCrosses) {
  struct SCase {
    const char* what;
    std::string line;
    DWORD limit;
    SGuiKeyEvent typed;
    INT handled;
    std::string after;
  } const cases[] = {
      {"at the limit", "abcde", 5, CharOf('x'), 0, "abcde"},
      {"one below", "abcd", 5, CharOf('x'), 1, "abcdx"},
      {"a two-byte character past it", "abcd", 5, CharOf(0xE9), 0, "abcd"},
      {"a two-byte character up to it", "abc", 5, CharOf(0xE9), 1, "abc\xC3\xA9"},
      {"no limit", "abcde", CGuiTextBox::NO_LIMIT, CharOf('x'), 1, "abcdex"},
      {"limit 0", "", 0, CharOf('x'), 0, ""},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Column 99 is clamped to the end of the line, so the typed character is appended.
    auto box = Box({c.line}, 99, 0, false);
    box->SetPropertyByName("LimitText", c.limit);
    EXPECT_EQ(box->HasLimitText(), c.limit != CGuiTextBox::NO_LIMIT);
    EXPECT_EQ(box->OnKeyEvent(c.typed, 1), c.handled);
    EXPECT_EQ(box->LineText(0), c.after);
  }
  // A paste is shortened where typing is refused. With "ab" and limit 5, two characters of two
  // bytes would make 6, so one goes in and the line stops at 4 bytes instead of ending in half a
  // character. An invalid byte counts as the three bytes of its replacement: "a" and that fill a
  // limit of 4, and "bc" is dropped.
  struct SPaste {
    const char* what;
    std::string line;
    DWORD limit;
    const char* clip;
    std::string after;
  } const pastes[] = {
      {"a full line takes nothing", "abcde", 5, "xy", "abcde"},
      {"cut to the room", "abc", 5, "xyz", "abcxy"},
      {"cut before a character that crosses", "abcd", 5, "\xC3\xA9", "abcd"},
      {"whole characters up to the limit", "ab", 5, "\xC3\xA9\xC3\xA9", "ab\xC3\xA9"},
      {"the clipboard cut to the limit first", "", 3, "ab\xE2\x82\xAC", "ab"},
      {"a four-byte character crossing the limit", "", 4, "a\xF0\x9F\x98\x80", "a"},
      {"a four-byte character up to the limit", "", 5, "a\xF0\x9F\x98\x80" "b", "a\xF0\x9F\x98\x80"},
      {"a broken byte counts as its replacement", "", 4, "a\xFF" "bc", "a\xEF\xBF\xBD"},
  };
  for (const SPaste& c : pastes) {
    SCOPED_TRACE(c.what);
    Clip(c.clip);
    auto box = Box({c.line}, 99, 0, false);
    box->SetPropertyByName("LimitText", c.limit);
    box->Paste();
    EXPECT_EQ(box->LineText(0), c.after);
    ExpectInvariants(*box);
  }
}

TEST_F(GuiTextBoxTest, ExcludedAndControlCharactersAreRefusedOrReplaced) {
  auto box = Box({""}, 0, 0, false);
  // Three characters are excluded: slash, backslash and colon, the backslash being escaped in the
  // literal. Typing one is refused with 0, while pasting one puts "_" in its place, so a paste
  // keeps its number of characters.
  box->SetExcludedChars("/\\:");
  for (DWORD refused : {DWORD{'/'}, DWORD{'\\'}, DWORD{':'}}) {
    EXPECT_EQ(box->OnKeyEvent(CharOf(refused), 1), 0) << refused;
  }
  EXPECT_EQ(box->OnKeyEvent(CharOf('a'), 1), 1);
  // Control codes below 32 are no characters to type.
  EXPECT_EQ(box->OnKeyEvent(CharOf(9), 1), 0);
  // Goes in behind the "a" typed above. The slash, the backslash and the colon turn into "_",
  // while the two bytes C3 A9 between them stay as they are.
  Clip("b/c\\d\xC3\xA9:");
  box->Paste();
  EXPECT_EQ(box->LineText(0), "ab_c_d\xC3\xA9_");
  // Read-only boxes refuse characters.
  box->SetPropertyByName("ReadOnly", true);
  EXPECT_EQ(box->OnKeyEvent(CharOf('z'), 1), 0);
}

TEST_F(GuiTextBoxTest, InvalidUtf8FromOtherProgramsPastesAsReplacementCharacters) {
  // The flag belongs to the global GUI object and not to the box. It stays false for both the copy
  // and the paste and is set back to true before the results are checked.
  g_pGui->m_bUnicode = false;
  // The literal is cut into pieces because a hex escape takes all hex digits that follow, and "b"
  // and "c" are such digits. FF gives one replacement character, C3 without its second byte gives
  // one, and the unfinished E2 82 gives two, one for each byte.
  Clip("a\xFF" "b\xC3" "c\xE2\x82");
  auto box = Box({""}, 0, 0);
  box->Paste();
  g_pGui->m_bUnicode = true;
  EXPECT_EQ(box->LineText(0), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD\xEF\xBF\xBD");
  ExpectInvariants(*box);
}

TEST_F(GuiTextBoxTest, AHugePasteIntoALimitedLineIsCutToTheLimit) {
  std::string huge(10 * 1024 * 1024, 'x');
  huge[5] = '\n';
  g_pGui->m_bUnicode = false;
  // Starts behind the line feed at index 5, so the clipboard gets 10485760 - 6 = 10485754 letters
  // without a line break. The line holds 2 bytes already, which leaves room for 64 - 2 = 62 of
  // them.
  Clip(huge.c_str() + 6);
  auto box = Box({"ab"}, 2, 0, false);
  box->SetPropertyByName("LimitText", 64u);
  box->Paste();
  g_pGui->m_bUnicode = true;
  EXPECT_EQ(box->LineText(0), "ab" + std::string(62, 'x'));
}

// A separator at the end yields an empty last line: "a\nb\n" gives "a", "b" and "". An empty last
// line is filled by the first piece instead of being kept, so adding "a" to {"x", ""} gives two
// lines and not three. An empty text still adds a line to {"x"}.
TEST_F(GuiTextBoxTest, AddLineAppendsThePiecesBetweenSeparators) {
  struct SCase {
    const char* what;
    std::vector<std::string> before;
    const char* text;
    bool multiline;
    std::vector<std::string> after;
  } const cases[] = {
      {"an empty box's first line is replaced", {""}, "a\nb\n", true, {"a", "b", ""}},
      {"appended", {"x"}, "a\nb", true, {"x", "a", "b"}},
      {"an empty last line goes first", {"x", ""}, "a", true, {"x", "a"}},
      {"a leading separator replaces an empty last line", {"x", ""}, "\na", true, {"x", "\na"}},
      {"single-line replaces its line", {"x"}, "a\nb", false, {"a\nb"}},
      {"nothing", {"x"}, "", true, {"x", ""}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto box = Box(c.before, 0, 0, c.multiline);
    box->AddLine(c.text, '\n');
    EXPECT_EQ(Lines(*box), c.after);
    ExpectInvariants(*box);
  }
  // Built without Box(), to show that a new box already owns one empty line and that the first
  // piece replaces it.
  auto fresh = std::make_unique<CGuiTextBox>("Log", SRect{0, 0, 200, 100});
  fresh->AddLine("a\nb\n", '\n');
  EXPECT_EQ(Lines(*fresh), (std::vector<std::string>{"a", "b", ""}));
}

TEST_F(GuiTextBoxTest, ALogWhoseCaretSatOnItsLastLineFollowsNewLines) {
  auto log = std::make_unique<CGuiTextBox>("Log", SRect{0, 0, 200, 60});
  for (int i = 0; i < 30; ++i) log->AddLine(("line " + std::to_string(i)).c_str(), '\n');
  EXPECT_EQ(log->GetCaretLine(), 29u);
  const INT step = log->GetLineStep();
  // The content is 30 steps high and the view shows its end, so the scroll position is the content
  // height less the view height.
  EXPECT_EQ(log->GetVertPos(), step * 30 - log->GetClientRect().Height());
  // A caret moved up stays where it is.
  log->SetCaretPos(0, 3);
  log->AddLine("more", '\n');
  EXPECT_EQ(log->GetCaretLine(), 3u);
  EXPECT_EQ(log->GetLineCount(), 31u);
}

TEST_F(GuiTextBoxTest, GetTextJoinsLinesAndDropsTrailingSeparators) {
  struct SCase {
    std::vector<std::string> lines;
    std::string text;
  } const cases[] = {
      {{"a", "", ""}, "a"}, {{"a", "b"}, "a\nb"}, {{"b", "", "a"}, "b\n\na"}, {{""}, ""}, {{"a", "", "b", ""}, "a\n\nb"},
  };
  for (const SCase& c : cases) {
    auto box = Box(c.lines, 0, 0);
    // Checks the starting lines first, so that a failure below points at GetText() and not at how
    // the box was filled. Empty lines in the middle must survive in the joined text; those at the
    // end are dropped.
    ASSERT_EQ(Lines(*box), c.lines);
    EXPECT_EQ(std::string(box->GetText('\n').GetText()), c.text);
  }
  auto box = Box({"a", "b"}, 0, 0);
  EXPECT_STREQ(box->GetLine(1).GetText(), "b");
  EXPECT_STREQ(box->GetLine(2).GetText(), "");
}

TEST_F(GuiTextBoxTest, SetCaretPosScrollsTheCaretIntoViewBothWays) {
  std::vector<std::string> lines;
  for (int i = 0; i < 40; ++i) lines.push_back("line " + std::to_string(i));
  lines[5] = std::string(80, 'w');
  auto box = Box(lines, 0, 0);
  const INT step = box->GetLineStep();
  const INT height = box->GetClientRect().Height();
  box->SetCaretPos(0, 30);
  EXPECT_EQ(box->GetVertPos(), step * 31 - height);
  box->SetCaretPos(0, 2);
  EXPECT_EQ(box->GetVertPos(), step * 2);
  box->SetCaretPos(80, 5);
  // The caret's x less the view's width, kept within the bar's range.
  const INT x = Width(std::string(80, 'w'));
  EXPECT_EQ(box->GetHorzPos(), x - box->GetClientRect().Width());
  box->SetCaretPos(0, 5);
  EXPECT_EQ(box->GetHorzPos(), 0);
  // Past the last line and the line's end: clamped.
  box->SetCaretPos(500, 500);
  EXPECT_EQ(box->GetCaretLine(), 39u);
  EXPECT_EQ(box->GetCaretColumn(), 7u);
}

TEST_F(GuiTextBoxTest, TheCaretBlinksInPhasesOf512MsAndShowsAtOnceAfterAKey) {
  auto box = Box({"abc"}, 1, 0);
  // The caret shows only in the focused box, so without this the rows below would read false at
  // every time.
  GuiSetFocus(box.get());
  s_dwNow = 200000;
  box->OnKeyEvent(KeyOf(VK_RIGHT), 1);
  // The time since the last key is divided into phases of 512 and the even ones show the caret:
  // 511 is in phase 0, 512 and 1023 in phase 1, 1024 in phase 2 and 1536 in phase 3.
  struct SCase {
    DWORD after;
    bool shown;
  } const cases[] = {{0, true}, {511, true}, {512, false}, {1023, false}, {1024, true}, {1536, false}};
  for (const SCase& c : cases) {
    s_dwNow = 200000 + c.after;
    EXPECT_EQ(box->CaretVisible(), c.shown) << c.after;
  }
  // The clock stands at 1536 after the first key, a hidden phase. The new key makes this moment
  // the start of phase 0, so the caret shows without the clock moving.
  box->OnKeyEvent(KeyOf(VK_LEFT), 1);
  EXPECT_TRUE(box->CaretVisible());
  // Read-only boxes and boxes without the focus show no caret.
  GuiSetFocus(nullptr);
  EXPECT_FALSE(box->CaretVisible());
  // The focus comes back before the box turns read-only, and the clock has not moved since the
  // last key, so the hidden caret can only be due to ReadOnly.
  GuiSetFocus(box.get());
  box->SetPropertyByName("ReadOnly", true);
  EXPECT_FALSE(box->CaretVisible());
  // Lets go of the focus while the box is still alive, as the box is destroyed at the end of this
  // test.
  GuiSetFocus(nullptr);
}

TEST_F(GuiTextBoxTest, Utf8CharactersAreTypedAndEditedWhole) {
  auto box = Box({""}, 0, 0);
  box->OnKeyEvent(CharOf(0xE9), 1);
  EXPECT_EQ(box->LineText(0), "\xC3\xA9");
  box->OnKeyEvent(CharOf(0x1F600), 1);
  EXPECT_EQ(box->LineText(0), "\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(box->GetCaretColumn(), 6u);
  box->OnKeyEvent(CharOf('z'), 1);
  // The steps run on the same box, so each builds on the one before. The line starts as characters
  // of 2, 4 and 1 bytes with the caret at 7, hence Left goes to 6 and then 2, and Backspace at 6
  // removes four bytes at once.
  struct SStep {
    SGuiKeyEvent key;
    DWORD column;
    std::string line;
  } const steps[] = {
      {KeyOf(VK_LEFT), 6, "\xC3\xA9\xF0\x9F\x98\x80z"},
      {KeyOf(VK_LEFT), 2, "\xC3\xA9\xF0\x9F\x98\x80z"},
      {KeyOf(VK_RIGHT), 6, "\xC3\xA9\xF0\x9F\x98\x80z"},
      {KeyOf(VK_BACK), 2, "\xC3\xA9z"},
      {KeyOf(VK_LEFT), 0, "\xC3\xA9z"},
      {KeyOf(VK_DELETE), 0, "z"},
  };
  for (const SStep& s : steps) {
    box->OnKeyEvent(s.key, 1);
    EXPECT_EQ(box->GetCaretColumn(), s.column);
    EXPECT_EQ(box->LineText(0), s.line);
  }
  // Overwrite replaces a whole character by a longer one.
  auto over = Box({"a\xC3\xA9" "b"}, 1, 0);
  // Insert without modifiers turns overwrite on. The typed character of three bytes then replaces
  // the one of two bytes behind the caret, and "b" must stay whole although the line grows.
  over->OnKeyEvent(KeyOf(VK_INSERT), 1);
  EXPECT_TRUE(over->IsOverwrite());
  over->OnKeyEvent(CharOf(0x20AC), 1);
  EXPECT_EQ(over->LineText(0), "a\xE2\x82\xAC" "b");
  // A caret set inside a character lands on its start.
  over->SetCaretPos(2, 0);
  EXPECT_EQ(over->GetCaretColumn(), 1u);
}

// The rows stand on both sides of each border: 0xD7FF and 0xE000 enclose the surrogates and are
// kept, and 0x10FFFF is the last code kept before 0x110000. A replaced code still counts as typed,
// so OnKeyEvent() gives 1 for it too.
TEST_F(GuiTextBoxTest, TypedSurrogatesAndCodesPastTheLastBecomeTheReplacementCharacter) {
  struct SCase {
    DWORD code;
    const char* line;
  } const cases[] = {
      {0xD7FF, "\xED\x9F\xBF"},
      {0xD800, "\xEF\xBF\xBD"},
      {0xDBFF, "\xEF\xBF\xBD"},
      {0xDC00, "\xEF\xBF\xBD"},
      {0xDFFF, "\xEF\xBF\xBD"},
      {0xE000, "\xEE\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0x110000, "\xEF\xBF\xBD"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.code);
    auto box = Box({""}, 0, 0);
    EXPECT_EQ(box->OnKeyEvent(CharOf(c.code), 1), 1);
    EXPECT_EQ(box->LineText(0), c.line);
    // The caret stands behind the character.
    EXPECT_EQ(box->GetCaretColumn(), std::string(c.line).size());
    ExpectInvariants(*box);
  }
}

TEST_F(GuiTextBoxTest, TheSelectionsRectanglesCoverWholeCharacters) {
  auto box = Box({"a\xC3\xA9" "b", "xy"}, 1, 0);
  // One step with Shift moves the caret from 1 to 3, because the character there has two bytes. A
  // rectangle ending at column 2 would cut through it.
  box->OnKeyEvent(KeyOf(VK_RIGHT, "s"), 1);
  EXPECT_EQ(box->GetSelection().startColumn, 1u);
  EXPECT_EQ(box->GetSelection().endColumn, 3u);
  DrawAlone(*box);
  std::vector<SQuad> selection;
  for (const SQuad& q : Quads()) {
    // The mask leaves out the alpha byte, so quads are found by their colour alone; the alpha of
    // 160 is checked separately below.
    if ((q.colour & 0xFFFFFF) == 0x8888FF) selection.push_back(q);
  }
  ASSERT_EQ(selection.size(), 1u);
  EXPECT_EQ(selection[0].dest.left, Width("a"));
  EXPECT_EQ(selection[0].dest.right, Width("a\xC3\xA9"));
  EXPECT_EQ(selection[0].dest.Height(), box->GetLineStep());
  EXPECT_EQ(selection[0].colour >> 24, 160u);
  // Across two lines: the first to its end and an "a" more, the second
  // from its start.
  box->SetCaretPos(1, 0);
  // Moves the caret to column 3 without Shift and so drops the old selection. Shift+Down then
  // starts from there and reaches into the second line.
  box->OnKeyEvent(KeyOf(VK_RIGHT), 1);
  box->OnKeyEvent(KeyOf(VK_DOWN, "s"), 1);
  DrawAlone(*box);
  // The loop below appends, so the rectangle of the first drawing must go before the new ones are
  // counted.
  selection.clear();
  for (const SQuad& q : Quads()) {
    if ((q.colour & 0xFFFFFF) == 0x8888FF) selection.push_back(q);
  }
  ASSERT_EQ(selection.size(), 2u);
  EXPECT_EQ(selection[0].dest.right, Width("a\xC3\xA9" "b") + Width("a"));
  EXPECT_EQ(selection[1].dest.left, 0);
  EXPECT_EQ(selection[1].dest.top, box->GetLineStep());
}

TEST_F(GuiTextBoxTest, APasswordBoxDrawsOneRunAsLongAsItsFirstLine) {
  auto box = Box({"s\xC3\xA9" "cret"}, 0, 0, false);
  box->SetPassword(true);
  DrawAlone(*box);
  UINT glyphs = 0;
  for (const SXxxD3DDraw& draw : XxxD3DNullDraws()) {
    // A glyph is a quad of two triangles, hence half the primitive count. The text has 7 bytes but
    // 6 characters, and the 6 expected glyphs show that the stars follow characters.
    if (draw.method == "DrawPrimitive") glyphs += draw.primitiveCount / 2;
  }
  EXPECT_EQ(glyphs, 6u);
  EXPECT_EQ(box->CaretX(), 0);
  box->SetCaretPos(3, 0);
  // Column 3 is a byte offset behind a character of one byte and one of two, so the caret stands
  // behind two stars.
  EXPECT_EQ(box->CaretX(), 2 * Width("*"));
}

TEST_F(GuiTextBoxTest, ARightClickPastesInAnEditableBoxAndCopiesInAReadOnlyOne) {
  SGuiMouseEvent right;
  right.bRightPressed = 1;
  right.x = 10, right.y = 10;
  Clip("P");
  auto editable = Box({"ab"}, 1, 0);
  EXPECT_EQ(editable->OnMouseEvent(right), 1);
  EXPECT_EQ(editable->LineText(0), "aPb");
  auto readOnly = Box({"abcd"}, 1, 0, true, true);
  // Selecting works in a read-only box, as it does not edit. It picks "b", and the right click
  // then replaces the "P" left on the clipboard, which proves that a copy took place.
  readOnly->OnKeyEvent(KeyOf(VK_RIGHT, "s"), 1);
  readOnly->OnMouseEvent(right);
  EXPECT_EQ(readOnly->LineText(0), "abcd");
  EXPECT_EQ(ClipText(), "b");
}

TEST_F(GuiTextBoxTest, MousePressesPlaceTheCaretDragsSelectAndDoubleClicksTakeAWord) {
  const std::string text = "one   two";
  auto box = Box({text}, 0, 0);
  // One pixel into the second of the three blanks. The double click takes the run of equal kind
  // around it, so the blanks from 3 to 6 are selected and neither word is.
  const INT blanks = Width("one ") + 1;
  SGuiMouseEvent press;
  press.bLeftPressed = press.bLeftHeld = 1;
  press.bDoubleClick = 1;
  press.x = blanks, press.y = 3;
  box->OnMouseEvent(press);
  EXPECT_TRUE(box->GetSelection().active);
  EXPECT_EQ(box->GetSelection().startColumn, 3u);
  EXPECT_EQ(box->GetSelection().endColumn, 6u);
  EXPECT_EQ(box->GetCaretColumn(), 6u);
  // A single press ends the selection and takes the capture; a drag
  // extends from there; a release gives the capture back.
  press.bDoubleClick = 0;
  press.x = 0;
  box->OnMouseEvent(press);
  EXPECT_EQ(box->GetSelection().startColumn, 0u);
  EXPECT_EQ(box->GetSelection().endColumn, 0u);
  EXPECT_EQ(GuiGetCapture(), box.get());
  SGuiMouseEvent drag;
  drag.bLeftHeld = 1;
  // Just past the third character's right edge, so the nearest column is 3. The event has
  // bLeftHeld without bLeftPressed, which marks it as a drag and not a new press.
  drag.x = Width("one") + 1, drag.y = 3, drag.nDx = 5;
  box->OnMouseEvent(drag);
  EXPECT_TRUE(box->GetSelection().active);
  EXPECT_EQ(box->GetSelection().endColumn, 3u);
  // The default event has no button down; with the box holding the capture, that counts as the
  // release.
  SGuiMouseEvent release;
  box->OnMouseEvent(release);
  EXPECT_EQ(GuiGetCapture(), nullptr);
  // A press below the last line goes to the last line.
  auto lines = Box({"ab", "cd"}, 0, 0);
  // Still inside the box, which is 100 high, but below its two lines.
  press.y = 90;
  lines->OnMouseEvent(press);
  EXPECT_EQ(lines->GetCaretLine(), 1u);
  // The press took the capture and no release was sent, so it is given up by hand before the next
  // press.
  GuiSetCapture(nullptr, false);
  // Ignoring the mouse: nothing moves.
  lines->SetIgnoreMouse(true);
  press.y = 0;
  lines->OnMouseEvent(press);
  EXPECT_EQ(lines->GetCaretLine(), 1u);
}

TEST_F(GuiTextBoxTest, TheWheelScrollsAMultiLineBox) {
  std::vector<std::string> lines(40, "text");
  auto box = Box(lines, 0, 0);
  // Without a scroll range the position could not move, so a missing bar stops the test here.
  ASSERT_TRUE(box->IsVertBarShown());
  SGuiMouseEvent wheel;
  wheel.bWheelDown = 1;
  EXPECT_EQ(box->OnMouseEvent(wheel), 1);
  // The position is in pixels, so this 40 is the distance of one wheel step and has nothing to do
  // with the 40 lines.
  EXPECT_EQ(box->GetVertPos(), 40);
}

TEST_F(GuiTextBoxTest, ClearLeavesOneEmptyLine) {
  auto box = Box({"a", "b", "c"}, 1, 2);
  // Selects "c", so that Clear() has an active selection to drop besides the text and the caret.
  box->OnKeyEvent(KeyOf(VK_HOME, "s"), 1);
  box->Clear();
  EXPECT_EQ(Lines(*box), (std::vector<std::string>{""}));
  EXPECT_EQ(box->GetCaretLine(), 0u);
  EXPECT_FALSE(box->GetSelection().active);
  EXPECT_EQ(box->GetVertPos(), 0);
  // The content height is 0 although one empty line remains, so it cannot be taken as line count
  // times line step in a cleared box.
  EXPECT_EQ(box->GetContentHeight(), 0u);
  ExpectInvariants(*box);
}

TEST_F(GuiTextBoxTest, TheWidestLineIsTrackedThroughEdits) {
  auto box = Box({"a", std::string(30, 'w'), "bb"}, 0, 1);
  EXPECT_EQ(box->GetWidestLine(), 1u);
  EXPECT_EQ(box->GetContentWidth(), static_cast<DWORD>(Width(std::string(30, 'w'))));
  box->OnKeyEvent(KeyOf('Y', "c"), 1);
  // The index stays 1 but means another line: with the wide line gone, "bb" moves up to 1 and is
  // wider than "a". The next check on the text tells the two apart.
  EXPECT_EQ(box->GetWidestLine(), 1u);
  EXPECT_EQ(box->LineText(1), "bb");
  // A line made by Enter gets its quick width: the advances of its characters.
  auto quick = Box({"x\xC3\xA9\xC3\xA9"}, 1, 0);
  quick->OnKeyEvent(KeyOf(VK_RETURN), 1);
  const INT advance = GuiGetCharAdvance(nullptr, 0xE9);
  // The new line holds two characters in four bytes, so its width is two advances and not four.
  EXPECT_EQ(quick->GetLineWidth(1), static_cast<DWORD>(2 * advance));
  ExpectInvariants(*quick);
}

}  // namespace

namespace {

// Adds nothing to its base; it gives the property tests a suite name of their own while Box(),
// Lines() and ExpectInvariants() stay at hand.
class GuiTextBoxPropertyTest : public GuiTextBoxTest {};

TEST_F(GuiTextBoxPropertyTest, PropertiesFromTextsSetTheBox) {
  // LimitText is a dword property: its text is hexadecimal.
  struct SCase {
    const char* what;
    // Applied in the order given, which matters: Password holds only in a box that is already
    // single-line, and setting Multiline again clears it.
    std::vector<std::pair<const char*, const char*>> properties;
    bool multiline, password, readOnly;
    DWORD limit;
  } const cases[] = {
      {"defaults", {}, true, false, false, CGuiTextBox::NO_LIMIT},
      {"a password line", {{"Multiline", "no"}, {"Password", "yes"}, {"LimitText", "c"}}, false, true, false, 12},
      {"no password in a multi-line box", {{"Password", "yes"}}, true, false, false, CGuiTextBox::NO_LIMIT},
      {"multi-line again drops the password", {{"Multiline", "no"}, {"Password", "yes"}, {"Multiline", "yes"}},
       true, false, false, CGuiTextBox::NO_LIMIT},
      {"read-only", {{"ReadOnly", "yes"}}, true, false, true, CGuiTextBox::NO_LIMIT},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto box = std::make_unique<CGuiTextBox>("Box", SRect{0, 0, 200, 100});
    // Success means that the property exists and its text was read, not that the value stuck:
    // Password "yes" passes here on a multi-line box although IsPassword() is false afterwards.
    for (const auto& [name, text] : c.properties) ASSERT_TRUE(box->SetPropertyFromTextByName(name, text));
    EXPECT_EQ(box->IsMultiline(), c.multiline);
    EXPECT_EQ(box->IsPassword(), c.password);
    EXPECT_EQ(box->IsReadOnly(), c.readOnly);
    EXPECT_EQ(box->GetLimit(), c.limit);
  }
  // The registration order, then the scroll area's two modes.
  auto box = std::make_unique<CGuiTextBox>("Box", SRect{0, 0, 200, 100});
  const char* const names[] = {"Font",     "FontColor", "SelectionColor", "Overwrite", "LineSpace", "ReadOnly",
                               "Multiline", "Password", "LimitText",      "Align",     "HScrollBarMode",
                               "VScrollBarMode"};
  // Looked up instead of taken as 0, so that the check holds wherever the text box's own
  // properties begin. The names that follow must then stand in one unbroken row.
  const INT first = box->FindPropertyIndex("Font");
  for (INT i = 0; i < 12; ++i) EXPECT_STREQ(box->GetPropertyName(first + i).GetText(), names[i]);
  EXPECT_EQ(box->GetClassType(), GUI_CLASS_TEXTBOX);
  EXPECT_EQ(box->GetFrame(), GUI_FRAME_SUNKEN);
  EXPECT_EQ(box->GetFocusMode(), GUI_FOCUS_TAB | GUI_FOCUS_CLICK | GUI_FOCUS_WHEEL);
}

TEST_F(GuiTextBoxPropertyTest, AMultiLineBoxTurnedSingleKeepsItsFirstLine) {
  auto box = Box({"one", "two", "three"}, 2, 2);
  box->SetPropertyFromTextByName("Multiline", "no");
  EXPECT_EQ(Lines(*box), (std::vector<std::string>{"one"}));
  EXPECT_EQ(box->GetCaretLine(), 0u);
  ExpectInvariants(*box);
}

TEST_F(GuiTextBoxPropertyTest, WrappedTextIsAddedInLinesThatFit) {
  auto box = std::make_unique<CGuiTextBox>("Quest", SRect{0, 0, 120, 200});
  box->SetWrappedText("a long text that cannot stand on one line of this narrow box");
  // Makes sure that the text was really wrapped; a single short line would pass the width check
  // below without testing anything.
  ASSERT_GT(box->GetLineCount(), 2u);
  for (DWORD i = 0; i < box->GetLineCount(); ++i) {
    EXPECT_LE(box->GetLineWidth(i), static_cast<DWORD>(box->GetClientRect().Width())) << box->LineText(i);
  }
}

}  // namespace

namespace {

TEST_F(GuiTextBoxTest, SetControlTextFillsATextBoxAndLeavesOtherControls) {
  auto box = Box({}, 0, 0);
  // The text looks like a key combination but must arrive as six plain characters.
  ui::SetControlText(box.get(), "Ctrl+A", '\n');
  EXPECT_STREQ(box->GetText('\n').GetText(), "Ctrl+A");
  // The box's own text handed back in.
  box->Clear();
  box->AddLine("one\ntwo", '\n');
  // Copied into a string of its own, because the box is cleared before the text is handed back.
  const std::string own = box->GetText('\n').GetText();
  box->Clear();
  ui::SetControlText(box.get(), own.c_str(), '\n');
  EXPECT_STREQ(box->GetText('\n').GetText(), "one\ntwo");
  box->Clear();
  // A null text is accepted and leaves the cleared box empty.
  ui::SetControlText(box.get(), nullptr, '\n');
  EXPECT_STREQ(box->GetText('\n').GetText(), "");
  // Not a text box: nothing changes, and no control is no fault.
  CGuiLabel label("Label", SRect{0, 0, 50, 20});
  label.SetPropertyByName("Text", "kept");
  ui::SetControlText(&label, "changed", '\n');
  EXPECT_STREQ(label.GetText().GetText(), "kept");
  // Nothing can be compared here; the test passes if the call returns.
  ui::SetControlText(nullptr, "x", '\n');
}

}  // namespace
