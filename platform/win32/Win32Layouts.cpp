/*
 * Compiles layout text, line by line, into binary dialog, menu and accelerator resources. Each
 * line is cut into words and quoted texts, and CCompiler, a small state machine, passes them to
 * the handler of the block that is open. Dialogs are written as their lines arrive, with the
 * number of controls patched in at the end; menus and accelerator keys are collected first,
 * because their last entry must carry an end mark. A block joins the output only at its closing
 * "end". The first error stops the run, and the caller's list is then left as it was.
 */
#include "platform/win32/Win32Layouts.h"

#include <cerrno>
#include <cstdlib>
#include <set>
#include <sstream>
#include <utility>

#include "platform/win32/Win32Accelerators.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32Windows.h"

namespace {
namespace layouts {

// Field accepts only tokens without the text mark and Text only those with it, so a quoted "12"
// never passes for a number. A word with a quoted part inside, as in font=, stays a word.
struct SToken {
  bool text = false;  // a quoted text
  std::string value;
};

// Splits a line into words and quoted texts; false for an open quote.
bool Tokenize(const std::string& line, std::vector<SToken>* tokens, std::string* error) {
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    // Outside a quoted text the sign also ends a word it touches: item#x gives the single word
    // "item".
    if (c == '#') break;
    // The carriage return counts as space, so files with CR LF line ends leave no stray character
    // on the last word.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    SToken token;
    if (c == '"') {
      token.text = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        // \t becomes a tab and any other pair its second character, which covers \" and \\. A
        // backslash that ends the line has no partner and is taken as it stands.
        if (line[i] == '\\' && i + 1 < line.size()) {
          token.value += line[i + 1] == 't' ? '\t' : line[i + 1];
          i += 2;
          continue;
        }
        if (line[i] == '"') {
          closed = true;
          ++i;
          break;
        }
        token.value += line[i++];
      }
      if (!closed) {
        *error = "a text without its closing quote";
        return false;
      }
    } else {
      // A word runs to the next space or "#", except within quotes. The quotes themselves are
      // dropped, so font=8,"MS Sans Serif" becomes the one word font=8,MS Sans Serif.
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#') {
        if (line[i] == '"') {
          // A quoted part of a word (font=8,"MS Sans Serif").
          ++i;
          while (i < line.size() && line[i] != '"') token.value += line[i++];
          if (i >= line.size()) {
            *error = "a text without its closing quote";
            return false;
          }
          ++i;
          continue;
        }
        token.value += line[i++];
      }
    }
    // An empty text "" is kept as a token, so a control or dialog can have an empty caption and
    // the fields after it keep their places.
    tokens->push_back(token);
  }
  return true;
}

// Succeeds only if the whole word is a number within low and high: "12x" fails at the x. *value is
// written only on success.
bool Number(const std::string& word, long long low, long long high, long long* value) {
  if (word.empty()) return false;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would
  // otherwise spoil a good number.
  errno = 0;
  char* end = nullptr;
  // Base 0 lets the prefix choose the base, so 0x10 and 16 give the same value.
  const long long parsed = std::strtoll(word.c_str(), &end, 0);
  if (errno != 0 || end == nullptr || *end != '\0' || parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

// Builds a resource in memory, low byte first whatever the host's byte order: the word 0x1234 is
// stored as 34 12.
class CWriter {
 public:
  void Word(WORD value) {
    m_bytes.push_back(static_cast<BYTE>(value));
    m_bytes.push_back(static_cast<BYTE>(value >> 8));
  }
  void Dword(DWORD value) {
    Word(static_cast<WORD>(value));
    Word(static_cast<WORD>(value >> 16));
  }
  // Widens each byte to a 16-bit unit and closes with a zero unit, so "OK" takes 6 bytes. The
  // unsigned loop variable keeps bytes above 0x7F from being sign-extended.
  void Wide(const std::string& text) {
    for (unsigned char c : text) Word(c);
    Word(0);
  }
  // The single-byte form that menu texts use: "OK" takes 3 bytes with its terminator.
  void Bytes(const std::string& text) {
    for (char c : text) m_bytes.push_back(static_cast<BYTE>(c));
    m_bytes.push_back(0);
  }
  // Pads with zeros to a multiple of four, counted from the start of the resource: 22 bytes become
  // 24.
  void Align() {
    while (m_bytes.size() % 4 != 0) m_bytes.push_back(0);
  }
  // Overwrites a word written earlier; both bytes at that offset must already exist.
  void PutWord(size_t at, WORD value) {
    m_bytes[at] = static_cast<BYTE>(value);
    m_bytes[at + 1] = static_cast<BYTE>(value >> 8);
  }
  size_t Size() const { return m_bytes.size(); }
  // Moves the bytes out, so each block starts with a fresh CWriter.
  std::vector<BYTE> Take() { return std::move(m_bytes); }

 private:
  std::vector<BYTE> m_bytes;
};

// The comparison is case-sensitive. 0 is no class number and tells the caller to write the name
// itself.
WORD ClassNumber(const std::string& name) {
  static const std::pair<const char*, WORD> kClasses[] = {{"Button", 0x80},    {"Edit", 0x81},      {"Static", 0x82},
                                                          {"ListBox", 0x83},   {"ScrollBar", 0x84}, {"ComboBox", 0x85}};
  for (const auto& [known, number] : kClasses) {
    if (name == known) return number;
  }
  return 0;
}

// The options after the fixed fields: style=, exstyle=, font= and flags.
struct SOptions {
  // Tells a given style=0 from no style at all, which in a dialog selects the default style.
  bool hasStyle = false;
  DWORD style = 0;
  DWORD exStyle = 0;
  bool hasFont = false;
  WORD points = 0;
  std::string face;
  std::string className;
  std::set<std::string> flags;
};

// Reads everything from index from on, in any order. Dialogs and controls pass styles as true and
// no flags; menus and accelerators pass false and list the flag words their line may carry.
bool Options(const std::vector<SToken>& tokens, size_t from, const std::set<std::string>& allowedFlags, bool styles,
             SOptions* options, std::string* error) {
  for (size_t i = from; i < tokens.size(); ++i) {
    const std::string& word = tokens[i].value;
    long long value = 0;
    // rfind with position 0 can match only at the start of the word, so this is a prefix test and
    // "exstyle=" does not pass as "style=".
    if (styles && word.rfind("style=", 0) == 0) {
      // The comma expression stores the message first and then returns false.
      if (!Number(word.substr(6), 0, 0xFFFFFFFFLL, &value)) return *error = "a bad style", false;
      options->hasStyle = true;
      options->style = static_cast<DWORD>(value);
    } else if (styles && word.rfind("exstyle=", 0) == 0) {
      if (!Number(word.substr(8), 0, 0xFFFFFFFFLL, &value)) return *error = "a bad extended style", false;
      options->exStyle = static_cast<DWORD>(value);
    } else if (styles && word.rfind("font=", 0) == 0) {
      const size_t comma = word.find(',');
      // In font=8,MS Sans Serif the comma is at 6, so the size is the one character from position
      // 5 and the face starts at 7. A missing comma or an empty face is refused.
      if (comma == std::string::npos || !Number(word.substr(5, comma - 5), 1, 72, &value) || comma + 1 >= word.size()) {
        return *error = "a bad font (font=<points>,\"<face>\")", false;
      }
      options->hasFont = true;
      options->points = static_cast<WORD>(value);
      options->face = word.substr(comma + 1);
    } else if (styles && word.rfind("class=", 0) == 0) {
      options->className = word.substr(6);
      if (options->className.empty()) return *error = "a bad class (class=<name>)", false;
    } else if (!tokens[i].text && allowedFlags.count(word) != 0) {
      options->flags.insert(word);
    } else {
      *error = "an unknown option \"" + word + "\"";
      return false;
    }
  }
  return true;
}

// A field beyond the end of the line counts as a bad one, so callers need not check the number of
// tokens first.
bool Field(const std::vector<SToken>& tokens, size_t at, long long low, long long high, long long* value) {
  return at < tokens.size() && !tokens[at].text && Number(tokens[at].value, low, high, value);
}

bool Text(const std::vector<SToken>& tokens, size_t at, std::string* text) {
  if (at >= tokens.size() || !tokens[at].text) return false;
  *text = tokens[at].value;
  return true;
}

// Holds at most one open block at a time, which is why one m_current and one m_writer are enough.
// The two pointers are kept, not owned, and must outlive the compiler.
class CCompiler {
 public:
  CCompiler(std::vector<SXxxCompiledResource>* out, std::string* error) : m_out(out), m_error(error) {}

  bool Line(const std::vector<SToken>& t) {
    // Blank lines and lines with only a comment have no tokens; the handlers below rely on t[0]
    // being there.
    if (t.empty()) return true;
    const std::string& head = t[0].value;
    switch (m_block) {
      case EBlock::None: return Start(t);
      case EBlock::Dialog: return head == "end" ? EndDialog(t) : Control(t);
      // A menu takes its own "end" lines, since "end" may close a pop-up instead of the whole
      // menu.
      case EBlock::Menu: return MenuLine(t);
      case EBlock::Accelerators: return head == "end" ? EndAccelerators(t) : Key(t);
    }
    return false;
  }

  // To be called after the last line; an unfinished block shows up only here.
  bool Finish() {
    if (m_block != EBlock::None) return Fail("a block without its \"end\"");
    return true;
  }

 private:
  enum class EBlock { None, Dialog, Menu, Accelerators };

  // Returns false so that a handler can report and leave in one statement.
  bool Fail(const std::string& what) {
    *m_error = what;
    return false;
  }

  // Reserves the number for its kind and starts the record, whose bytes stay empty until the block
  // ends. A dialog and a menu may share a number, two dialogs may not.
  bool Id(const std::vector<SToken>& t, WORD type) {
    long long id = 0;
    if (!Field(t, 1, 1, 0xFFFF, &id)) return Fail("a resource number from 1 to 65535");
    if (!m_used.insert({type, static_cast<WORD>(id)}).second) return Fail("resource " + t[1].value + " given twice");
    m_current = SXxxCompiledResource{type, static_cast<WORD>(id), {}};
    return true;
  }

  bool Start(const std::vector<SToken>& t) {
    const std::string& head = t[0].value;
    if (head == "dialog") return StartDialog(t);
    if (head == "menu") {
      // Id leaves its own message when it fails. The general one is used only when the token count
      // was wrong and Id was never called.
      if (t.size() != 2 || !Id(t, RT_MENU_ID)) return m_error->empty() ? Fail("menu <id>") : false;
      m_writer = CWriter();
      // The menu template header of two zero words, which comes before the first item.
      m_writer.Word(0);
      m_writer.Word(0);
      // Level 0 holds the menu's own items; each open pop-up adds a level on top.
      m_levels.assign(1, {});
      m_block = EBlock::Menu;
      return true;
    }
    if (head == "accelerators") {
      if (t.size() != 2 || !Id(t, RT_ACCELERATOR_ID)) return m_error->empty() ? Fail("accelerators <id>") : false;
      m_keys.clear();
      m_block = EBlock::Accelerators;
      return true;
    }
    return Fail("\"dialog\", \"menu\" or \"accelerators\" expected, not \"" + head + "\"");
  }

  bool StartDialog(const std::vector<SToken>& t) {
    if (!Id(t, RT_DIALOG_ID)) return false;
    long long v[4] = {};
    for (int i = 0; i < 4; ++i) {
      // The first two values are the position and may be negative, the other two are the size and
      // may not.
      if (!Field(t, 2 + static_cast<size_t>(i), i < 2 ? -32768 : 0, 32767, &v[i])) return Fail("dialog <id> <x> <y> <cx> <cy> \"<title>\"");
    }
    std::string title;
    if (!Text(t, 6, &title)) return Fail("the dialog's title (a quoted text) expected");
    SOptions options;
    if (!Options(t, 7, {}, true, &options, m_error)) return false;
    DWORD style = options.hasStyle ? options.style : (WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
    // The flag follows font= whatever style= says, because it tells a reader of the template
    // whether a point size and a face come after the title.
    if (options.hasFont) style |= DS_SETFONT;
    else style &= ~DS_SETFONT;
    m_writer = CWriter();
    m_writer.Dword(style);
    m_writer.Dword(options.exStyle);
    // The number of controls is not known yet. A zero holds its place at this offset and EndDialog
    // fills it in.
    m_countAt = m_writer.Size();
    m_writer.Word(0);
    // Going through short keeps the two's-complement bits of a negative position: -5 is written as
    // 0xFFFB.
    for (long long value : v) m_writer.Word(static_cast<WORD>(static_cast<short>(value)));
    m_writer.Word(0);  // no menu
    if (options.className.empty()) {
      m_writer.Word(0);  // the dialog class
    } else {
      m_writer.Wide(options.className);
    }
    m_writer.Wide(title);
    if (options.hasFont) {
      m_writer.Word(options.points);
      m_writer.Wide(options.face);
    }
    m_items = 0;
    m_block = EBlock::Dialog;
    return true;
  }

  bool Control(const std::vector<SToken>& t) {
    if (t[0].text) return Fail("a control's class expected");
    long long id = 0;
    long long v[4] = {};
    if (!Field(t, 1, 0, 0xFFFF, &id)) return Fail("<class> <id> <x> <y> <cx> <cy> \"<text>\"");
    for (int i = 0; i < 4; ++i) {
      if (!Field(t, 2 + static_cast<size_t>(i), i < 2 ? -32768 : 0, 32767, &v[i])) return Fail("<class> <id> <x> <y> <cx> <cy> \"<text>\"");
    }
    std::string text;
    if (!Text(t, 6, &text)) return Fail("the control's text (a quoted text) expected");
    SOptions options;
    if (!Options(t, 7, {}, true, &options, m_error)) return false;
    if (!options.className.empty()) return Fail("a control takes no class= (its class comes first)");
    // The limit also keeps the count well within the 16-bit field it is written to.
    if (m_items >= 1024) return Fail("more than 1,024 controls");
    // Each control record starts on a four-byte boundary, but the texts before it may end
    // anywhere.
    m_writer.Align();
    m_writer.Dword(WS_CHILD | WS_VISIBLE | options.style);
    m_writer.Dword(options.exStyle);
    for (long long value : v) m_writer.Word(static_cast<WORD>(static_cast<short>(value)));
    m_writer.Word(static_cast<WORD>(id));
    const WORD number = ClassNumber(t[0].value);
    if (number != 0) {
      // 0xFFFF in the place of the first character announces a class number instead of a name.
      m_writer.Word(0xFFFF);
      m_writer.Word(number);
    } else {
      m_writer.Wide(t[0].value);
    }
    m_writer.Wide(text);
    m_writer.Word(0);  // no creation bytes
    ++m_items;
    return true;
  }

  bool EndDialog(const std::vector<SToken>& t) {
    if (t.size() != 1) return Fail("\"end\" stands alone");
    // The last control has been written by now, so the count is final.
    m_writer.PutWord(m_countAt, static_cast<WORD>(m_items));
    m_current.bytes = m_writer.Take();
    m_out->push_back(std::move(m_current));
    m_block = EBlock::None;
    return true;
  }

  // Menus: each level's items are kept until the level ends, so that the
  // last one can carry MF_END.
  struct SMenuItem {
    WORD flags = 0;
    WORD command = 0;
    std::string text;
    // Filled only for an item with MF_POPUP, when the pop-up's "end" arrives.
    std::vector<SMenuItem> children;
  };

  // Options has already refused words the line may not carry, so only valid flags arrive here.
  static WORD Flags(const SOptions& options) {
    WORD flags = 0;
    if (options.flags.count("grayed") != 0) flags |= MF_GRAYED;
    if (options.flags.count("disabled") != 0) flags |= MF_DISABLED;
    if (options.flags.count("checked") != 0) flags |= MF_CHECKED;
    if (options.flags.count("ownerdraw") != 0) flags |= MF_OWNERDRAW;
    return flags;
  }

  bool MenuLine(const std::vector<SToken>& t) {
    const std::string& head = t[0].value;
    if (head == "end") {
      if (t.size() != 1) return Fail("\"end\" stands alone");
      // An inner pop-up ends. Nothing was added to the level above while it was open, so the last
      // item there is the pop-up that owns these children.
      if (m_levels.size() > 1) {
        std::vector<SMenuItem> items = std::move(m_levels.back());
        m_levels.pop_back();
        m_levels.back().back().children = std::move(items);
        return true;
      }
      if (m_levels[0].empty()) return Fail("a menu without items");
      Write(m_levels[0]);
      m_current.bytes = m_writer.Take();
      m_out->push_back(std::move(m_current));
      m_block = EBlock::None;
      return true;
    }
    SMenuItem item;
    SOptions options;
    if (head == "popup") {
      if (!Text(t, 1, &item.text)) return Fail("popup \"<text>\"");
      if (!Options(t, 2, {"grayed", "disabled", "checked"}, false, &options, m_error)) return false;
      if (m_levels.size() >= 8) return Fail("more than 8 levels of pop-ups");
      item.flags = static_cast<WORD>(Flags(options) | MF_POPUP);
      // The pop-up joins the current level before the new one is opened; the other way round it
      // would become its own first child.
      m_levels.back().push_back(item);
      m_levels.emplace_back();
      return true;
    }
    if (head == "separator") {
      if (t.size() != 1) return Fail("\"separator\" stands alone");
      item.flags = MF_SEPARATOR;
    } else if (head == "item") {
      long long command = 0;
      if (!Field(t, 1, 0, 0xFFFF, &command) || !Text(t, 2, &item.text)) return Fail("item <command> \"<text>\"");
      if (!Options(t, 3, {"grayed", "disabled", "checked", "ownerdraw"}, false, &options, m_error)) return false;
      item.flags = Flags(options);
      item.command = static_cast<WORD>(command);
    } else {
      return Fail("\"popup\", \"item\", \"separator\" or \"end\" expected, not \"" + head + "\"");
    }
    if (++m_menuItems > 4096) return Fail("more than 4,096 menu items");
    m_levels.back().push_back(item);
    return true;
  }

  // Writes depth first: a pop-up's flags and text, then all its children, then its next sibling.
  // The recursion is bounded by the limit on levels in MenuLine.
  void Write(const std::vector<SMenuItem>& items) {
    for (size_t i = 0; i < items.size(); ++i) {
      const SMenuItem& item = items[i];
      // The last item of every level is marked, which is how a reader knows where to return to the
      // level above.
      const WORD flags = static_cast<WORD>(item.flags | (i + 1 == items.size() ? MF_END : 0));
      m_writer.Word(flags);
      // A pop-up has no command word; its text follows the flags directly.
      if ((item.flags & MF_POPUP) == 0) m_writer.Word(item.command);
      m_writer.Bytes(item.text);
      if ((item.flags & MF_POPUP) != 0) Write(item.children);
    }
  }

  bool Key(const std::vector<SToken>& t) {
    const std::string& head = t[0].value;
    ACCEL entry{};
    long long command = 0;
    SOptions options;
    if (head == "key") {
      long long key = 0;
      if (!Field(t, 1, 1, 0xFE, &key) || !Field(t, 2, 0, 0xFFFF, &command)) return Fail("key <virtual key> <command>");
      if (!Options(t, 3, {"shift", "control", "alt"}, false, &options, m_error)) return false;
      entry.fVirt = FVIRTKEY;
      if (options.flags.count("shift") != 0) entry.fVirt |= FSHIFT;
      if (options.flags.count("control") != 0) entry.fVirt |= FCONTROL;
      if (options.flags.count("alt") != 0) entry.fVirt |= FALT;
      entry.key = static_cast<WORD>(key);
    } else if (head == "char") {
      std::string character;
      // Exactly one byte is taken, so an empty text or a longer one is refused.
      if (!Text(t, 1, &character) || character.size() != 1 || !Field(t, 2, 0, 0xFFFF, &command)) {
        return Fail("char \"<c>\" <command>");
      }
      if (!Options(t, 3, {"alt"}, false, &options, m_error)) return false;
      if (options.flags.count("alt") != 0) entry.fVirt |= FALT;
      // The unsigned cast keeps a character above 0x7F in the range 0x80 to 0xFF; sign extension
      // would give 0xFF80 and up.
      entry.key = static_cast<unsigned char>(character[0]);
    } else {
      return Fail("\"key\", \"char\" or \"end\" expected, not \"" + head + "\"");
    }
    if (m_keys.size() >= 4096) return Fail("more than 4,096 keys");
    entry.cmd = static_cast<WORD>(command);
    m_keys.push_back(entry);
    return true;
  }

  bool EndAccelerators(const std::vector<SToken>& t) {
    if (t.size() != 1) return Fail("\"end\" stands alone");
    if (m_keys.empty()) return Fail("an accelerator table without keys");
    m_writer = CWriter();
    for (size_t i = 0; i < m_keys.size(); ++i) {
      // The table carries no count, so the last entry is marked instead. EndAccelerators has
      // refused an empty table by now, so there always is one.
      m_writer.Word(static_cast<WORD>(m_keys[i].fVirt | (i + 1 == m_keys.size() ? XXX_ACCEL_LAST : 0)));
      m_writer.Word(m_keys[i].key);
      m_writer.Word(m_keys[i].cmd);
      // Fills each entry to four words, 8 bytes.
      m_writer.Word(0);
    }
    m_current.bytes = m_writer.Take();
    m_out->push_back(std::move(m_current));
    m_block = EBlock::None;
    return true;
  }

  std::vector<SXxxCompiledResource>* m_out;
  std::string* m_error;
  EBlock m_block = EBlock::None;
  SXxxCompiledResource m_current;
  CWriter m_writer;
  size_t m_countAt = 0;
  int m_items = 0;
  int m_menuItems = 0;
  std::vector<std::vector<SMenuItem>> m_levels;
  std::vector<ACCEL> m_keys;
  // Kept for the whole text, not per block, so that a repeated number is found however far apart
  // the two blocks are.
  std::set<std::pair<WORD, WORD>> m_used;
};

}  // namespace layouts
}  // namespace

bool XxxCompileWindowLayouts(const std::string& text, std::vector<SXxxCompiledResource>* resources, std::string* error) {
  // Results gather here and reach the caller only after Finish succeeds.
  std::vector<SXxxCompiledResource> out;
  std::string what;
  // The tokenizer and the compiler report through the same string, so one place can add the line
  // number.
  layouts::CCompiler compiler(&out, &what);
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    // Counts blank and comment lines too, so the number matches what an editor shows.
    ++number;
    std::vector<layouts::SToken> tokens;
    if (!layouts::Tokenize(line, &tokens, &what) || !compiler.Line(tokens)) {
      if (error != nullptr) *error = "line " + std::to_string(number) + ": " + what;
      return false;
    }
  }
  // An open block is reported with the number of the last line, not the line that opened it.
  if (!compiler.Finish()) {
    if (error != nullptr) *error = "line " + std::to_string(number) + ": " + what;
    return false;
  }
  // Either output pointer may be null, for instance when only the syntax is to be checked.
  if (resources != nullptr) *resources = std::move(out);
  return true;
}
