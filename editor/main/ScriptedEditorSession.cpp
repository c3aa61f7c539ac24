#include "editor/main/ScriptedEditorSession.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

#include "editor/controls/TreeListCtrl.h"
#include "editor/controls/TriggerWordEditing.h"
#include "editor/main/ScenarioDump.h"
#include "core/errors/ResultCodes.h"
#include "editor/shell/EditorClipboard.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorStartup.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "editor/shell/ToolPalette.h"
#include "editor/tools/AxisManipulator.h"
#include "editor/tools/GeneralSelection.h"
#include "editor/tools/LightTool.h"
#include "editor/tools/SelectionCopy.h"
#include "editor/tools/UnitTool.h"
#include "editor/triggereditor/FpmMenu.h"
#include "editor/triggereditor/TriggerArgumentMenus.h"
#include "engine/camera/W3Camera.h"
#include "engine/world/TerrainRenderer.h"
#include "engine/world/WorldRenderer.h"
#include "platform/d3d9/D3DXMath.h"
#include "platform/mfc/MfcGdi.h"
#include "platform/mfc/MfcString.h"
#include "platform/mfc/MfcWnd.h"
#include "world/map/Map.h"
#include "platform/win32/Win32CommonDialogs.h"
#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32TreeView.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"
#if VORNA_EDITOR_DESKTOP
#include <wx/filedlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include "platform/wx/WxCommonDialogs.h"
#include "platform/wx/WxDesktop.h"
#include "platform/wx/WxTestInput.h"
#include "platform/wx/WxWindows.h"
#endif

namespace {
namespace edsession {

// ---------------------------------------------------------------------------
// The reader

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at >= line.size()) break;
    std::string word;
    if (line[at] == '"') {
      const std::size_t end = line.find('"', at + 1);
      if (end == std::string::npos) return {};
      word = line.substr(at, end + 1 - at);
      at = end + 1;
    } else {
      while (at < line.size() && line[at] != ' ' && line[at] != '\t') word += line[at++];
    }
    words.push_back(word);
  }
  return words;
}

// The rest of the line after the first count words (a quoted one whole;
// blanks around it cut).
std::string Rest(const std::string& line, int count) {
  std::size_t at = 0;
  for (int i = 0; i < count; ++i) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at < line.size() && line[at] == '"') {
      // (A quoted word ends at its closing quote.)
      const std::size_t end = line.find('"', at + 1);
      at = end == std::string::npos ? line.size() : end + 1;
    }
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
  }
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  std::size_t end = line.size();
  while (end > at && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
  return line.substr(at, end - at);
}

bool Number(const std::string& word, long low, long high, long* value) {
  if (word.empty() || word.size() > 12) return false;
  errno = 0;
  char* end = nullptr;
  const long parsed = std::strtol(word.c_str(), &end, 0);
  if (errno != 0 || end == word.c_str() || *end != '\0' || parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

bool Unquoted(const std::string& word, std::string* text) {
  if (word.size() >= 2 && word.front() == '"' && word.back() == '"') {
    *text = word.substr(1, word.size() - 2);
    return !text->empty();
  }
  // (An unquoted word may hold a quote after its first character, as a
  // pattern of an item whose text is quoted: *Action".)
  *text = word;
  return !word.empty() && word.front() != '"';
}

// A control: a number is its id, anything else its caption.
bool Control(const std::string& word, SEditorSessionStep* step) {
  long id = 0;
  if (word.front() != '"' && Number(word, 0, 0xFFFF, &id)) {
    step->iControl = static_cast<int>(id);
    return true;
  }
  return Unquoted(word, &step->strControl);
}

// A virtual key by number or name.
bool VirtualKey(const std::string& word, UINT* key) {
  long number = 0;
  if (word.size() > 1 && Number(word, 1, 0xFE, &number)) {
    *key = static_cast<UINT>(number);
    return true;
  }
  std::string name;
  for (const char c : word) name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9'))) {
    *key = static_cast<UINT>(name[0]);
    return true;
  }
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F' && Number(name.substr(1), 1, 24, &number) &&
      name[1] != '0') {
    *key = 0x6F + static_cast<UINT>(number);
    return true;
  }
  static const struct {
    const char* name;
    UINT key;
  } kNames[] = {{"BACK", 0x08},   {"TAB", 0x09},    {"RETURN", 0x0D}, {"ENTER", 0x0D},  {"SHIFT", 0x10},
                {"CONTROL", 0x11}, {"CTRL", 0x11},  {"MENU", 0x12},   {"ALT", 0x12},    {"ESCAPE", 0x1B},
                {"SPACE", 0x20},  {"PRIOR", 0x21},  {"NEXT", 0x22},   {"END", 0x23},    {"HOME", 0x24},
                {"LEFT", 0x25},   {"UP", 0x26},     {"RIGHT", 0x27},  {"DOWN", 0x28},   {"INSERT", 0x2D},
                {"DELETE", 0x2E}, {"ADD", 0x6B},    {"SUBTRACT", 0x6D}};
  for (const auto& entry : kNames)
    if (name == entry.name) {
      *key = entry.key;
      return true;
    }
  return false;
}

// press, move and release: [button] [shift] [ctrl] [alt] at <x> <y> |
// cell <column> <row>.
const char* MouseStep(const std::vector<std::string>& words, bool button, SEditorSessionStep* step) {
  std::size_t at = 1;
  bool buttonSeen = false;
  for (; at < words.size(); ++at) {
    const std::string& word = words[at];
    if (word == "at" || word == "cell" || word == "handle") break;
    if (button && !buttonSeen && (word == "left" || word == "right" || word == "middle")) {
      step->iButton = word == "left" ? XXX_INPUT_LEFT : (word == "right" ? XXX_INPUT_RIGHT : XXX_INPUT_MIDDLE);
      buttonSeen = true;
    } else if (word == "shift" || word == "Shift") {
      step->uModifiers |= XXX_INPUT_SHIFT;
    } else if (word == "ctrl" || word == "Ctrl") {
      step->uModifiers |= XXX_INPUT_CONTROL;
    } else if (word == "alt" || word == "Alt") {
      step->uModifiers |= XXX_INPUT_ALT;
    } else {
      return "an unknown button or key";
    }
  }
  if (at + 2 == words.size() && words[at] == "handle") {
    static const char* const kAxes[] = {"x", "y", "z"};
    for (int axis = 0; axis < 3; ++axis)
      if (words[at + 1] == kAxes[axis]) {
        step->ePlace = SEditorSessionStep::kAtHandle;
        step->iX = axis + 1;
        return nullptr;
      }
    return "a handle is x, y or z";
  }
  if (at + 3 != words.size() || words[at] == "handle")
    return "a place 'at <x> <y>', 'cell <column> <row>' or 'handle <x|y|z>' must end the line";
  step->ePlace = words[at] == "at" ? SEditorSessionStep::kAtPoint : SEditorSessionStep::kAtCell;
  long x = 0;
  long y = 0;
  const long high = step->ePlace == SEditorSessionStep::kAtPoint ? 32767 : 4095;
  if (!Number(words[at + 1], 0, high, &x) || !Number(words[at + 2], 0, high, &y)) return "a bad coordinate";
  step->iX = static_cast<int>(x);
  step->iY = static_cast<int>(y);
  return nullptr;
}

// One end of a drag from words[*at]: an item's text (one word or quoted)
// or 'at <x> <y>'.
bool DragEnd(const std::vector<std::string>& words, std::size_t* at, bool* point, int* x, int* y,
             std::string* text) {
  if (*at >= words.size()) return false;
  if (words[*at] == "at") {
    long px = 0;
    long py = 0;
    if (*at + 2 >= words.size() || !Number(words[*at + 1], 0, 32767, &px) || !Number(words[*at + 2], 0, 32767, &py))
      return false;
    *point = true;
    *x = static_cast<int>(px);
    *y = static_cast<int>(py);
    *at += 3;
    return true;
  }
  if (!Unquoted(words[*at], text)) return false;
  ++*at;
  return true;
}

// drag [in <control>] <from> <to>: each end an item's text or a point.
const char* DragStep(const std::vector<std::string>& words, SEditorSessionStep* step) {
  step->eKind = SEditorSessionStep::kDrag;
  static const char* const kForm = "'drag [in <control>] <item | at <x> <y>> <item | at <x> <y>>'";
  std::size_t at = 1;
  if (at < words.size() && words[at] == "in") {
    if (at + 1 >= words.size() || !Control(words[at + 1], step)) return kForm;
    at += 2;
  }
  if (!DragEnd(words, &at, &step->bFromPoint, &step->iX, &step->iY, &step->strText)) return kForm;
  if (!DragEnd(words, &at, &step->bToPoint, &step->iToX, &step->iToY, &step->strTo)) return kForm;
  if (at != words.size()) return kForm;
  return nullptr;
}

// The answers a paste line may expect, by their names.
bool PasteAnswer(const std::string& name, DWORD* code) {
  static const struct {
    const char* name;
    DWORD code;
  } kAnswers[] = {{"XXX_OK", XXX_OK}, {"XXX_E_FAIL", XXX_E_FAIL}, {"XXX_E_BADFORMAT", XXX_E_BADFORMAT}};
  for (const auto& answer : kAnswers)
    if (name == answer.name) {
      *code = answer.code;
      return true;
    }
  return false;
}

// paste <kind> <value> <answer> [<hex bytes>...]: a clipboard record of
// the editor's, its data given byte by byte (two hexadecimal digits each,
// in groups of any length).
const char* PasteStep(const std::vector<std::string>& words, SEditorSessionStep* step) {
  constexpr const char* kForm = "'paste <kind 1|2> <value> <XXX_OK|XXX_E_FAIL|XXX_E_BADFORMAT> [<hex bytes>...]'";
  long kind = 0, value = 0;
  DWORD answer = 0;
  if (words.size() < 4 || !Number(words[1], 1, 2, &kind) || !Number(words[2], 0, 0x7FFFFFFF, &value) ||
      !PasteAnswer(words[3], &answer))
    return kForm;
  step->eKind = SEditorSessionStep::kPaste;
  step->iX = static_cast<int>(kind);
  step->uValue = static_cast<UINT>(value);
  step->strTo = words[3];
  for (std::size_t i = 4; i < words.size(); ++i) {
    const std::string& group = words[i];
    if (group.size() % 2 != 0) return "an odd count of hexadecimal digits";
    for (std::size_t at = 0; at < group.size(); at += 2) {
      if (!std::isxdigit(static_cast<unsigned char>(group[at])) ||
          !std::isxdigit(static_cast<unsigned char>(group[at + 1])))
        return "a bad hexadecimal byte";
      step->strText += static_cast<char>(std::strtol(group.substr(at, 2).c_str(), nullptr, 16));
    }
  }
  return nullptr;
}

// One line; null when it is good, else its fault.
const char* ParseLine(const std::string& line, SEditorSessionStep* step) {
  const std::vector<std::string> words = Words(line);
  if (words.empty()) return "an unclosed quote";
  const std::string& verb = words[0];
  using S = SEditorSessionStep;
  if (verb == "wait") {
    if (words.size() == 2 && words[1] == "frame") {
      step->eKind = S::kWaitFrame;
      return nullptr;
    }
    if (words.size() >= 3 && words[1] == "window") {
      step->eKind = S::kWaitWindow;
      step->strText = Rest(line, 2);
      return nullptr;
    }
    if (words.size() == 3 && words[1] == "no" && words[2] == "dialog") {
      step->eKind = S::kWaitNoDialog;
      return nullptr;
    }
    return "'wait frame', 'wait window <caption>' or 'wait no dialog'";
  }
  if (verb == "click") {
    step->eKind = S::kClick;
    std::vector<std::string> rest(words.begin() + 1, words.end());
    // A point of the control's client area, else its centre.
    step->iX = -1;
    step->iY = -1;
    if (rest.size() >= 4 && rest[rest.size() - 3] == "at") {
      long x = 0;
      long y = 0;
      if (!Number(rest[rest.size() - 2], 0, 32767, &x) || !Number(rest.back(), 0, 32767, &y)) return "a bad coordinate";
      step->iX = static_cast<int>(x);
      step->iY = static_cast<int>(y);
      rest.resize(rest.size() - 3);
    }
    // Or a tree's item, the middle of its text.
    if (step->iX < 0 && rest.size() >= 3 && rest[rest.size() - 2] == "item") {
      if (!Unquoted(rest.back(), &step->strTo)) return "'click <control> [left|right] item <text>'";
      rest.resize(rest.size() - 2);
    }
    // Or a tree list's row, the middle of one of its cells (the value's,
    // column 1, unless the line names another).
    static const char* const kRowForm = "'click <control> [left|right] row <text> [column <n>]' (column 0 to 63)";
    if (step->iX < 0 && step->strTo.empty() && rest.size() >= 5 && rest[rest.size() - 2] == "column" &&
        rest[rest.size() - 4] == "row") {
      long column = 0;
      if (!Number(rest.back(), 0, 63, &column)) return kRowForm;
      step->iColumn = static_cast<int>(column);
      rest.resize(rest.size() - 2);
    }
    if (step->iX < 0 && step->strTo.empty() && rest.size() >= 3 && rest[rest.size() - 2] == "row") {
      if (!Unquoted(rest.back(), &step->strTo)) return kRowForm;
      step->bRow = true;
      rest.resize(rest.size() - 2);
    }
    if (rest.size() >= 2 && (rest.back() == "left" || rest.back() == "right")) {
      step->iButton = rest.back() == "left" ? XXX_INPUT_LEFT : XXX_INPUT_RIGHT;
      rest.pop_back();
    }
    if (rest.size() != 1 || !Control(rest[0], step))
      return "'click <control id | caption | #class> [left|right] [at <x> <y> | item <text> | row <text> [column <n>]]'";
    return nullptr;
  }
  if (verb == "press" || verb == "move" || verb == "release") {
    step->eKind = verb == "press" ? S::kPress : (verb == "move" ? S::kMove : S::kRelease);
    return MouseStep(words, verb != "move", step);
  }
  if (verb == "key") {
    step->eKind = S::kKey;
    if (words.size() < 2 || words.size() > 3 || !VirtualKey(words[1], &step->uValue))
      return "'key <virtual key> [down|up]'";
    if (words.size() == 3) {
      if (words[2] == "down") step->eKeyAction = S::kKeyDown;
      else if (words[2] == "up") step->eKeyAction = S::kKeyUp;
      else return "'key <virtual key> [down|up]'";
    }
    return nullptr;
  }
  if (verb == "type") {
    step->eKind = S::kType;
    step->strText = Rest(line, 1);
    if (step->strText.empty()) return "'type <text>'";
    return nullptr;
  }
  if (verb == "set") {
    step->eKind = S::kSetText;
    if (words.size() < 3 || !Control(words[1], step)) return "'set <control id | caption> <text>'";
    step->strText = Rest(line, 2);
    return nullptr;
  }
  if (verb == "command") {
    long command = 0;
    if (words.size() != 2 || !Number(words[1], 1, 0xFFFF, &command)) return "'command <id>' (1 to 65535)";
    step->eKind = S::kCommand;
    step->uValue = static_cast<UINT>(command);
    return nullptr;
  }
  if (verb == "answer") {
    if (words.size() >= 3 && words[1] == "file") {
      step->eKind = S::kAnswerFile;
      step->strText = Rest(line, 2);
      return nullptr;
    }
    if (words.size() == 3 && words[1] == "box") {
      static const struct {
        const char* name;
        int answer;
      } kAnswers[] = {{"ok", IDOK},       {"cancel", IDCANCEL}, {"yes", IDYES},      {"no", IDNO},
                      {"abort", IDABORT}, {"retry", IDRETRY},   {"ignore", IDIGNORE}};
      for (const auto& entry : kAnswers)
        if (words[2] == entry.name) {
          step->eKind = S::kAnswerBox;
          step->uValue = static_cast<UINT>(entry.answer);
          return nullptr;
        }
    }
    if (words.size() >= 3 && words[1] == "menu") {
      step->eKind = S::kAnswerMenu;
      step->strText = Rest(line, 2);
      return nullptr;
    }
    return "'answer file <path>', 'answer box <ok|cancel|yes|no|abort|retry|ignore>' or 'answer menu <entry>'";
  }
  if (verb == "expect") {
    if (words.size() >= 3 && words[1] == "title") {
      step->eKind = S::kExpectTitle;
      step->strText = Rest(line, 2);
      return nullptr;
    }
    if (words.size() >= 4 && (words[1] == "text" || words[1] == "item")) {
      step->eKind = words[1] == "text" ? S::kExpectText : S::kExpectItem;
      if (!Control(words[2], step)) return "a bad control";
      step->strText = Rest(line, 3);
      return nullptr;
    }
    long count = 0;
    if (words.size() == 3 && words[1] == "undo" && Number(words[2], 0, 0x7FFFFFFF, &count)) {
      step->eKind = S::kExpectUndo;
      step->uValue = static_cast<UINT>(count);
      return nullptr;
    }
    if (words.size() >= 3 && words[1] == "action") {
      step->eKind = S::kExpectAction;
      step->strText = Rest(line, 2);
      return nullptr;
    }
    long x = 0, y = 0;
    if (words.size() == 4 && words[1] == "camera" && Number(words[2], 0, 4095, &x) && Number(words[3], 0, 4095, &y)) {
      step->eKind = S::kExpectCamera;
      step->iX = static_cast<int>(x);
      step->iY = static_cast<int>(y);
      return nullptr;
    }
    return "'expect title <text>', 'expect text|item <control> <text>', 'expect undo <count>', 'expect action "
           "<text>' or 'expect camera <column> <row>'";
  }
  if (verb == "shot") {
    step->eKind = S::kShot;
    step->strText = Rest(line, 1);
    const std::string& file = step->strText;
    if (file.size() < 5 || file.compare(file.size() - 4, 4, ".tga") != 0) return "'shot <file.tga>'";
    return nullptr;
  }
  if (verb == "save-as") {
    step->eKind = S::kSaveAs;
    step->strText = Rest(line, 1);
    if (step->strText.empty()) return "'save-as <path>'";
    return nullptr;
  }
  if (verb == "quit") {
    if (words.size() != 1) return "'quit' takes nothing";
    step->eKind = S::kQuit;
    return nullptr;
  }
  if (verb == "tool") {
    long tool = 0;
    if (words.size() != 2 || !Number(words[1], 1, 0xFFFF, &tool)) return "'tool <command id>' (1 to 65535)";
    step->eKind = S::kTool;
    step->uValue = static_cast<UINT>(tool);
    return nullptr;
  }
  if (verb == "option") {
    step->eKind = S::kOption;
    long id = 0;
    if (words.size() < 3 || !Number(words[1], 1, 0xFFFF, &id)) return "'option <control id> <value>'";
    step->iControl = static_cast<int>(id);
    step->strText = Rest(line, 2);
    return nullptr;
  }
  if (verb == "drag") return DragStep(words, step);
  if (verb == "undo-all" || verb == "redo-all") {
    if (words.size() != 1) return verb == "undo-all" ? "'undo-all' takes nothing" : "'redo-all' takes nothing";
    step->eKind = verb == "undo-all" ? S::kUndoAll : S::kRedoAll;
    return nullptr;
  }
  if (verb == "paste") return PasteStep(words, step);
  if (verb == "dump") {
    step->eKind = S::kDump;
    step->strText = Rest(line, 1);
    if (step->strText.empty()) return "'dump <path>'";
    return nullptr;
  }
  return "an unknown line";
}

// ---------------------------------------------------------------------------
// The run

struct SRun {
  std::vector<SEditorSessionStep> steps;
  std::size_t next = 0;
  int waited = 0;
  int passesEnded = 0;
  DWORD now = kEditorSessionTickBase;
  bool display = false;
  bool answerersSet = false;
  bool quitting = false;
  bool ended = false;
  int code = kEditorSessionPassed;
  std::vector<int> boxAnswers;
  // The entries the next operator menus choose, with their lines.
  std::vector<std::pair<int, std::string>> menuAnswers;
  std::string fileAnswer;
  bool fileAnswered = false;
  // A drag under way: its next input (0: none), tree and ends.
  int dragPhase = 0;
  HWND dragTree = nullptr;
  POINT dragFrom{};
  POINT dragTo{};
};

SRun* s_pRun = nullptr;

DWORD Now() { return s_pRun != nullptr ? s_pRun->now : 0; }

// A path of the script: a relative one in the working folder.
std::string WorkingPath(const std::string& path) {
  if (path.empty() || path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':')) return path;
  char folder[4096];
  if (getcwd(folder, sizeof(folder)) == nullptr) return path;
  return std::string(folder) + "/" + path;
}

int AnswerBox(void*, HWND, LPCSTR text, LPCSTR caption, UINT type) {
  std::printf("session: box \"%s\" \"%s\"\n", caption != nullptr ? caption : "", text != nullptr ? text : "");
  if (s_pRun != nullptr && !s_pRun->boxAnswers.empty()) {
    const int answer = s_pRun->boxAnswers.front();
    s_pRun->boxAnswers.erase(s_pRun->boxAnswers.begin());
    return answer;
  }
  switch (type & 0xF) {
    case MB_YESNOCANCEL:
    case MB_YESNO:
      return IDNO;
    case MB_OKCANCEL:
    case MB_RETRYCANCEL:
      return IDCANCEL;
    default:
      return IDOK;
  }
}

// The trigger editor's operator menus (a click on an operator word): an
// answered one takes the first entry that matches the answer at once; an
// unanswered one is closed unchosen, as by Escape (a menu's own tracking
// would wait for a choice no line can give).
void Fail(const SEditorSessionStep& step, const std::string& why);

class CSessionMenuTracker : public ITriggerMenuTracker {
 public:
  int Track(CFpmMenu& menu, int x, int y, std::string* chosenText) override {
    if (s_pRun == nullptr) return menu.Track(x, y, nullptr, true, false);
    std::string entries;
    for (int i = 0; i < menu.GetItemCount(); ++i) {
      const FpmMenuItem& item = menu.GetItem(i);
      if ((item.flags & (kFpmSeparator | kFpmUnselectable | kFpmGrey)) != 0) continue;
      entries += (entries.empty() ? "\"" : ", \"") + item.text + "\"";
    }
    if (s_pRun->menuAnswers.empty()) {
      std::printf("session: menu %s closed unanswered\n", entries.c_str());
      return 0;
    }
    const auto [line, answer] = s_pRun->menuAnswers.front();
    s_pRun->menuAnswers.erase(s_pRun->menuAnswers.begin());
    for (int i = 0; i < menu.GetItemCount(); ++i) {
      const FpmMenuItem& item = menu.GetItem(i);
      if ((item.flags & (kFpmSeparator | kFpmUnselectable | kFpmGrey)) != 0) continue;
      if (EditorSessionTextMatches(answer, item.text)) {
        std::printf("session: line %d: menu entry \"%s\"\n", line, item.text.c_str());
        if (chosenText != nullptr) *chosenText = item.text;
        return item.command;
      }
    }
    SEditorSessionStep step;
    step.iLine = line;
    Fail(step, "the menu has no entry \"" + answer + "\" (" + entries + ")");
    return 0;
  }
};

CSessionMenuTracker& SessionMenuTracker() {
  static CSessionMenuTracker tracker;
  return tracker;
}

#if VORNA_EDITOR_DESKTOP
// On a display the toolkit's file dialog runs, and this answers it from
// inside its modal loop: once it is on the screen, the path is put in and
// the dialog closed with OK (cancelled without an answer).
class CDialogAnswerer : public wxTimer {
 public:
  explicit CDialogAnswerer(std::string path, bool answered) : m_strPath(std::move(path)), m_bAnswered(answered) {
    Start(20);
  }
  void Notify() override {
    auto* dialog = dynamic_cast<wxFileDialog*>(XxxWxRunningCommonDialog());
    if (dialog == nullptr || !dialog->IsModal() || !dialog->IsShownOnScreen()) return;
    if (++m_nLooks == 5 && m_bAnswered) dialog->SetPath(wxString::FromUTF8(m_strPath));
    if (m_nLooks >= 10) {
      Stop();
      dialog->EndModal(m_bAnswered && !m_strPath.empty() ? wxID_OK : wxID_CANCEL);
    }
  }

 private:
  std::string m_strPath;
  bool m_bAnswered;
  int m_nLooks = 0;
};
#endif

SXxxCommonDialogAnswer AnswerDialog(void* context, EXxxCommonDialog kind, const OPENFILENAMEA* file,
                                    const CHOOSECOLORA* colour) {
#if VORNA_EDITOR_DESKTOP
  if (s_pRun != nullptr && s_pRun->display && kind != EXxxCommonDialog::Colour) {
    CDialogAnswerer answerer(s_pRun->fileAnswer, s_pRun->fileAnswered);
    s_pRun->fileAnswered = false;
    s_pRun->fileAnswer.clear();
    return XxxWxAnswerCommonDialog(context, kind, file, colour);
  }
#endif
  SXxxCommonDialogAnswer answer;
  if (s_pRun != nullptr && s_pRun->fileAnswered) {
    answer.chosen = !s_pRun->fileAnswer.empty();
    answer.path = s_pRun->fileAnswer;
    s_pRun->fileAnswered = false;
    s_pRun->fileAnswer.clear();
  }
  return answer;
}

struct SFind {
  const SEditorSessionStep* step;
  HWND found;
  // The first hidden window of the id, taken when no shown one has it (a
  // dialog may keep hidden twins of a control, as the trigger editor does
  // with its group trees).
  HWND hidden = nullptr;
};

BOOL FindChild(HWND window, LPARAM parameter) {
  auto* find = reinterpret_cast<SFind*>(parameter);
  if (find->step->iControl >= 0) {
    // (Of controls sharing an id, as the trigger editor's tree of the
    // shown group and those of the hidden ones, the first shown one.)
    if (GetDlgCtrlID(window) == find->step->iControl) {
      if (!IsWindowVisible(window)) {
        if (find->hidden == nullptr) find->hidden = window;
        return TRUE;
      }
      find->found = window;
      return FALSE;
    }
    return TRUE;
  }
  char text[1024];
  const std::string& name = find->step->strControl;
  if (name.size() > 1 && name[0] == '#') {
    GetClassNameA(window, text, sizeof(text));
    if (name.compare(1, std::string::npos, text) == 0) {
      find->found = window;
      return FALSE;
    }
    return TRUE;
  }
  GetWindowTextA(window, text, sizeof(text));
  if (name == text) {
    find->found = window;
    return FALSE;
  }
  return TRUE;
}

BOOL FindInTop(HWND window, LPARAM parameter) {
  auto* find = reinterpret_cast<SFind*>(parameter);
  EnumChildWindows(window, FindChild, parameter);
  return find->found == nullptr;
}

// The control a step names: among the children of the modal dialog whose
// loop runs (the innermost) first, then the main window's, then those of
// the other top-level windows.
HWND FindControl(const SEditorSessionStep& step) {
  SFind find{&step, nullptr};
  if (HWND dialog = XxxRunningModalDialog()) EnumChildWindows(dialog, FindChild, reinterpret_cast<LPARAM>(&find));
  if (find.found != nullptr || find.hidden != nullptr) return find.found != nullptr ? find.found : find.hidden;
  if (HWND main = EditorMainWindow()) EnumChildWindows(main, FindChild, reinterpret_cast<LPARAM>(&find));
  if (find.found != nullptr || find.hidden != nullptr) return find.found != nullptr ? find.found : find.hidden;
  EnumWindows(FindInTop, reinterpret_cast<LPARAM>(&find));
  return find.found != nullptr ? find.found : find.hidden;
}

BOOL FindCaption(HWND window, LPARAM parameter) {
  auto* find = reinterpret_cast<SFind*>(parameter);
  char text[1024];
  GetWindowTextA(window, text, sizeof(text));
  if (IsWindowVisible(window) && find->step->strText == text) {
    find->found = window;
    return FALSE;
  }
  return TRUE;
}

std::string TextOf(HWND window) {
  char text[1024];
  GetWindowTextA(window, text, sizeof(text));
  return text;
}

// The items of a combo box, list box or tree (the tree's whole depth), or
// the shown rows of a tree list.
CTreeListCtrl* TreeListOf(HWND window);
std::vector<std::string> TreeListRows(CTreeListCtrl& list);

std::vector<std::string> ItemsOf(HWND window) {
  if (CTreeListCtrl* list = TreeListOf(window)) return TreeListRows(*list);
  std::vector<std::string> items;
  char text[1024];
  const LRESULT combo = SendMessageA(window, CB_GETCOUNT, 0, 0);
  if (combo > 0) {
    for (LRESULT i = 0; i < combo && i < 10000; ++i) {
      text[0] = 0;
      if (SendMessageA(window, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text)) >= 0)
        items.emplace_back(text);
    }
    return items;
  }
  const LRESULT list = SendMessageA(window, LB_GETCOUNT, 0, 0);
  if (list > 0) {
    for (LRESULT i = 0; i < list && i < 10000; ++i) {
      text[0] = 0;
      if (SendMessageA(window, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text)) >= 0)
        items.emplace_back(text);
    }
    return items;
  }
  std::vector<HTREEITEM> stack;
  if (auto root = reinterpret_cast<HTREEITEM>(SendMessageA(window, TVM_GETNEXTITEM, TVGN_ROOT, 0)))
    stack.push_back(root);
  while (!stack.empty() && items.size() < 100000) {
    HTREEITEM item = stack.back();
    stack.pop_back();
    TVITEMA data{};
    data.mask = TVIF_TEXT;
    data.hItem = item;
    data.pszText = text;
    data.cchTextMax = sizeof(text);
    text[0] = 0;
    if (SendMessageA(window, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data)) != 0) items.emplace_back(text);
    if (auto next = reinterpret_cast<HTREEITEM>(SendMessageA(window, TVM_GETNEXTITEM, TVGN_NEXT,
                                                              reinterpret_cast<LPARAM>(item))))
      stack.push_back(next);
    if (auto child = reinterpret_cast<HTREEITEM>(SendMessageA(window, TVM_GETNEXTITEM, TVGN_CHILD,
                                                               reinterpret_cast<LPARAM>(item))))
      stack.push_back(child);
  }
  return items;
}

CEditorView* ActiveView() { return g_pActiveDocument != nullptr ? g_pActiveDocument->GetView() : nullptr; }

// The view's client point of a step: its point, or the centre of the
// client points whose picked square is the cell. False when the view
// shows no such cell.
bool ViewPointUnlocked(const SEditorSessionStep& step, HWND* window, POINT* point);

// The client points that can pick the cell (column, row) at all: the box
// of its quad's corners at the lowest and highest of its vertex heights,
// projected with the terrain's own matrices (those its picks invert) and
// widened by two points. A point outside it picks another cell or none,
// so the scans below ask the view's pick only inside it. False, and
// every point asked, when the picks would not meet the box exactly: a
// map placed in a world (its picks shift the cells), a projection other
// than the perspective one the pick inverts, a corner at or behind the
// eye.
struct SCellPickBox {
  float left, top, right, bottom;
  bool Holds(int x, int y) const {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    return fx >= left && fx <= right && fy >= top && fy <= bottom;
  }
};

bool CellPickBox(CEditorView* view, const CMap& map, LONG column, LONG row, SCellPickBox* box) {
  const CWorldRenderer* renderer = view->GetRenderer();
  const CTerrainRenderer* terrain = renderer != nullptr ? renderer->GetTerrain() : nullptr;
  if (terrain == nullptr || map.IsPlacedInWorld() || map.m_pVertices == nullptr || column < 0 || row < 0 ||
      column >= map.m_iWidth || row >= map.m_iHeight)
    return false;
  // The biased projection differs from the picks' one in its depth term only.
  const D3DMATRIX& p = terrain->GetBiasedProjection();
  if (p._11 == 0.0f || p._22 == 0.0f || p._12 != 0.0f || p._13 != 0.0f || p._14 != 0.0f || p._21 != 0.0f ||
      p._23 != 0.0f || p._24 != 0.0f || p._31 != 0.0f || p._32 != 0.0f || p._34 != 1.0f || p._41 != 0.0f ||
      p._42 != 0.0f || p._44 != 0.0f)
    return false;
  float low = 0.0f, high = 0.0f;
  for (LONG k = 0; k < 4; ++k) {
    const DWORD vertex = static_cast<DWORD>((column + (k & 1)) + (row + (k >> 1)) * (map.m_iWidth + 1));
    if (vertex >= map.m_dwVertexCount) return false;
    const float h = map.m_pVertices[vertex].fHeight;
    low = k == 0 ? h : std::min(low, h);
    high = k == 0 ? h : std::max(high, h);
  }
  const D3DMATRIX& t = terrain->GetViewProjectionT();  // (view x projection) transposed
  const RECT& viewport = view->Viewport();
  const float w = static_cast<float>(viewport.right - viewport.left);
  const float h = static_cast<float>(viewport.bottom - viewport.top);
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
  for (int k = 0; k < 8; ++k) {
    const float x = static_cast<float>(column + (k & 1));
    const float y = (k & 4) != 0 ? high : low;
    const float z = -static_cast<float>(row + ((k >> 1) & 1));
    const float cx = t._11 * x + t._12 * y + t._13 * z + t._14;
    const float cy = t._21 * x + t._22 * y + t._23 * z + t._24;
    const float cw = t._41 * x + t._42 * y + t._43 * z + t._44;
    if (!(cw > 0.001f)) return false;
    const float sx = (cx / cw + 1.0f) * 0.5f * w;
    const float sy = (1.0f - cy / cw) * 0.5f * h;
    if (!std::isfinite(sx) || !std::isfinite(sy)) return false;
    left = k == 0 ? sx : std::min(left, sx);
    right = k == 0 ? sx : std::max(right, sx);
    top = k == 0 ? sy : std::min(top, sy);
    bottom = k == 0 ? sy : std::max(bottom, sy);
  }
  constexpr float kMargin = 2.0f;
  *box = SCellPickBox{left - kMargin, top - kMargin, right + kMargin, bottom + kMargin};
  return true;
}

bool ViewPoint(const SEditorSessionStep& step, HWND* window, POINT* point) {
  // (A pick the view holds for the message it handles answers every pick
  // alike: the session looks at the ground itself.)
  CViewPickLock* const lock = g_pPickLock;
  g_pPickLock = nullptr;
  const bool found = ViewPointUnlocked(step, window, point);
  g_pPickLock = lock;
  return found;
}

bool ViewPointUnlocked(const SEditorSessionStep& step, HWND* window, POINT* point) {
  CEditorView* view = ActiveView();
  if (view == nullptr || view->GetWindow() == nullptr) return false;
  *window = view->GetWindow();
  if (step.ePlace == SEditorSessionStep::kAtPoint) {
    *point = POINT{step.iX, step.iY};
    return true;
  }
  if (step.ePlace == SEditorSessionStep::kAtHandle) {
    // The centre of the view's points whose ray meets the handle's sphere.
    const CAxisManipulator* manipulator = LightTool().Manipulator();
    if (manipulator == nullptr || !manipulator->IsShown() || step.iX < kManipulatorX || step.iX > kManipulatorZ)
      return false;
    const CAxisManipulator::SHandle& handle = manipulator->Handle(step.iX);
    RECT client{};
    GetClientRect(*window, &client);
    long sumX = 0, sumY = 0, count = 0;
    for (LONG y = 0; y < client.bottom; ++y)
      for (LONG x = 0; x < client.right; ++x) {
        float t = 0.0f;
        if (!CAxisManipulator::RaySphere(manipulator->RayAt(POINT{x, y}), handle.centre, handle.radius, &t)) continue;
        sumX += x;
        sumY += y;
        ++count;
      }
    if (count == 0) return false;
    *point = POINT{static_cast<LONG>(sumX / count), static_cast<LONG>(sumY / count)};
    return true;
  }
  // First the cell's centre as the camera shows it, when the view picks
  // the cell there (the ground may hide it); else every fourth point of
  // the view looked at. The scans ask only the points that can pick it.
  SCellPickBox box{};
  const bool boxed = view->GetMap() != nullptr && CellPickBox(view, *view->GetMap(), step.iX, step.iY, &box);
  if (CMap* map = view->GetMap(); map != nullptr && step.iX < map->m_iWidth && step.iY < map->m_iHeight) {
    const RECT viewport = view->Viewport();
    const D3DXMATRIX projection = view->Camera().GetProjectionMatrix(&viewport);
    const D3DXMATRIX look = view->Camera().GetViewMatrix();
    D3DXMATRIX both;
    D3DXMatrixMultiply(&both, &look, &projection);
    const float w = static_cast<float>(viewport.right - viewport.left);
    const float h = static_cast<float>(viewport.bottom - viewport.top);
    const DWORD vertex = static_cast<DWORD>(step.iX + step.iY * (map->m_iWidth + 1));
    const float height = vertex < map->m_dwVertexCount ? map->m_pVertices[vertex].fHeight : 0.0f;
    // A ground point as the camera shows it (the view's space runs the rows
    // along its negative z); false behind the camera.
    auto shown = [&](float x, float y, float* sx, float* sy) {
      const D3DXVECTOR3 at(x, height, -y);
      D3DXVECTOR3 screen;
      D3DXVec3TransformCoord(&screen, &at, &both);
      *sx = static_cast<float>(viewport.left) + (screen.x + 1.0f) * 0.5f * w;
      *sy = static_cast<float>(viewport.top) + (1.0f - screen.y) * 0.5f * h;
      return screen.z > 0.0f && screen.z < 1.0f;
    };
    float sx = 0.0f, sy = 0.0f, ax = 0.0f, ay = 0.0f, bx = 0.0f, by = 0.0f;
    const float cx = static_cast<float>(step.iX) + 0.5f;
    const float cy = static_cast<float>(step.iY) + 0.5f;
    if (shown(cx, cy, &sx, &sy) && shown(cx + 1.0f, cy, &ax, &ay) && shown(cx, cy + 1.0f, &bx, &by)) {
      // The screen's step per column and per row there: each round moves
      // the point by the picked cell's distance from the cell.
      ax -= sx;
      ay -= sy;
      bx -= sx;
      by -= sy;
      for (int round = 0; round < 8; ++round) {
        const POINT guess{static_cast<LONG>(sx), static_cast<LONG>(sy)};
        if (guess.x < viewport.left || guess.x >= viewport.right || guess.y < viewport.top || guess.y >= viewport.bottom)
          break;
        LONG column = -1;
        LONG row = -1;
        if (!view->PickSquare(guess.x, guess.y, &column, &row)) break;
        if (column == step.iX && row == step.iY) {
          *point = guess;
          return true;
        }
        const float dc = static_cast<float>(step.iX - column);
        const float dr = static_cast<float>(step.iY - row);
        sx += ax * dc + bx * dr;
        sy += ay * dc + by * dr;
      }
      // Else the points around the cell's projection, every third one
      // within a few cells' reach, their centre when any picks it.
      const float reach = 3.0f * std::max(std::max(std::fabs(ax), std::fabs(ay)), std::max(std::fabs(bx), std::fabs(by)));
      const int radius = static_cast<int>(std::min(96.0f, std::max(12.0f, reach)));
      shown(cx, cy, &sx, &sy);
      long long sumX = 0;
      long long sumY = 0;
      long long count = 0;
      for (int dy = -radius; dy <= radius; dy += 3)
        for (int dx = -radius; dx <= radius; dx += 3) {
          const int x = static_cast<int>(sx) + dx;
          const int y = static_cast<int>(sy) + dy;
          if (x < viewport.left || x >= viewport.right || y < viewport.top || y >= viewport.bottom) continue;
          if (boxed && !box.Holds(x, y)) continue;
          LONG column = -1;
          LONG row = -1;
          if (view->PickSquare(x, y, &column, &row) && column == step.iX && row == step.iY) {
            sumX += x;
            sumY += y;
            ++count;
          }
        }
      if (count > 0) {
        *point = POINT{static_cast<LONG>(sumX / count), static_cast<LONG>(sumY / count)};
        return true;
      }
    }
  }
  RECT client{};
  GetClientRect(*window, &client);
  long long sumX = 0;
  long long sumY = 0;
  long long count = 0;
  for (int y = 2; y < client.bottom; y += 4)
    for (int x = 2; x < client.right; x += 4) {
      if (boxed && !box.Holds(x, y)) continue;
      LONG column = -1;
      LONG row = -1;
      if (view->PickSquare(x, y, &column, &row) && column == step.iX && row == step.iY) {
        sumX += x;
        sumY += y;
        ++count;
      }
    }
  if (count == 0) return false;
  *point = POINT{static_cast<LONG>(sumX / count), static_cast<LONG>(sumY / count)};
  return true;
}

#if VORNA_EDITOR_DESKTOP
// The screen point of a record's client point on the display, as the
// toolkit's pointer goes there; false when the presenter shows no window
// for it.
bool DisplayPoint(HWND record, POINT point, wxPoint* screen, wxWindow** surfaceOut) {
  HWND top = GetAncestor(record, GA_ROOT);
  wxWindow* frame = XxxWxWindowOf(top);
  if (frame == nullptr || frame->GetChildren().empty() || !frame->IsShown()) return false;
  wxWindow* surface = frame->GetChildren().front();
  ClientToScreen(record, &point);
  if (!ScreenToClient(top, &point)) return false;
  *screen = surface->ClientToScreen(wxPoint(point.x, point.y));
  if (surfaceOut != nullptr) *surfaceOut = surface;
  return true;
}

// The display pumped until the records were given the input made on it: one
// more of the kind than before, at the screen point for the mouse (each
// pump returns as soon as the toolkit has an event). (Bounded, for an input
// the toolkit keeps to itself.)
constexpr int kDisplayInputRounds = 200;
void TakeDisplayInput(EXxxInputKind kind, unsigned long long before, const POINT* screen) {
  // (The windows drawn once after it, at the editor's next pump.)
  XxxDesktopDeferDrawing(true);
  for (int round = 0; round < kDisplayInputRounds; ++round) {
    const SXxxDeliveredInput last = XxxLastDeliveredInput(kind);
    if (last.count > before && (screen == nullptr || (last.screen.x == screen->x && last.screen.y == screen->y))) break;
    XxxRunPumpWait(5);
  }
  XxxDesktopDeferDrawing(false);
}

// The pointer moved to the screen point and its move taken (none when it
// is there already: the toolkit makes no event for it).
void MoveDisplayPointer(wxUIActionSimulator& simulator, const wxPoint& screen, POINT records) {
  if (wxGetMousePosition() == screen) return;
  const unsigned long long before = XxxLastDeliveredInput(EXxxInputKind::MouseMove).count;
  simulator.MouseMove(screen);
  TakeDisplayInput(EXxxInputKind::MouseMove, before, &records);
}

int WxKey(UINT key) {
  if (key >= 0x70 && key <= 0x87) return WXK_F1 + static_cast<int>(key - 0x70);
  switch (key) {
    case 0x08: return WXK_BACK;
    case 0x09: return WXK_TAB;
    case 0x0D: return WXK_RETURN;
    case 0x10: return WXK_SHIFT;
    case 0x11: return WXK_CONTROL;
    case 0x12: return WXK_ALT;
    case 0x1B: return WXK_ESCAPE;
    case 0x20: return WXK_SPACE;
    case 0x21: return WXK_PAGEUP;
    case 0x22: return WXK_PAGEDOWN;
    case 0x23: return WXK_END;
    case 0x24: return WXK_HOME;
    case 0x25: return WXK_LEFT;
    case 0x26: return WXK_UP;
    case 0x27: return WXK_RIGHT;
    case 0x28: return WXK_DOWN;
    case 0x2D: return WXK_INSERT;
    case 0x2E: return WXK_DELETE;
    case 0x6B: return WXK_NUMPAD_ADD;
    case 0x6D: return WXK_NUMPAD_SUBTRACT;
    default: return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') ? static_cast<int>(key) : 0;
  }
}

int WxButton(int button) {
  return button == XXX_INPUT_RIGHT ? wxMOUSE_BTN_RIGHT : (button == XXX_INPUT_MIDDLE ? wxMOUSE_BTN_MIDDLE : wxMOUSE_BTN_LEFT);
}
#endif

// The mouse at a record's client point: moved, pressed or released (kind),
// through the display or the records' input entry.
bool Mouse(HWND window, POINT point, EXxxInputKind kind, int button, UINT modifiers) {
#if VORNA_EDITOR_DESKTOP
  if (s_pRun->display) {
    wxPoint screen;
    if (!DisplayPoint(window, point, &screen, nullptr)) return false;
    wxUIActionSimulator simulator;
    const unsigned long long keysUp = XxxLastDeliveredInput(EXxxInputKind::KeyUp).count;
    if (modifiers != 0 && kind != EXxxInputKind::MouseMove) {
      // The modifier keys held around the button.
      if ((modifiers & XXX_INPUT_SHIFT) != 0) simulator.KeyDown(WXK_SHIFT);
      if ((modifiers & XXX_INPUT_CONTROL) != 0) simulator.KeyDown(WXK_CONTROL);
      if ((modifiers & XXX_INPUT_ALT) != 0) simulator.KeyDown(WXK_ALT);
    }
    POINT records = point;
    ClientToScreen(window, &records);
    MoveDisplayPointer(simulator, screen, records);
    const unsigned long long before = XxxLastDeliveredInput(kind).count;
    if (kind == EXxxInputKind::ButtonDown) simulator.MouseDown(WxButton(button));
    if (kind == EXxxInputKind::ButtonUp) simulator.MouseUp(WxButton(button));
    if (modifiers != 0 && kind != EXxxInputKind::MouseMove) {
      if ((modifiers & XXX_INPUT_ALT) != 0) simulator.KeyUp(WXK_ALT);
      if ((modifiers & XXX_INPUT_CONTROL) != 0) simulator.KeyUp(WXK_CONTROL);
      if ((modifiers & XXX_INPUT_SHIFT) != 0) simulator.KeyUp(WXK_SHIFT);
    }
    if (kind != EXxxInputKind::MouseMove) TakeDisplayInput(kind, before, &records);
    if (modifiers != 0 && kind != EXxxInputKind::MouseMove) TakeDisplayInput(EXxxInputKind::KeyUp, keysUp, nullptr);
    return true;
  }
#endif
  if (!ClientToScreen(window, &point)) return false;
  SXxxInput input;
  input.kind = EXxxInputKind::MouseMove;
  input.screen = point;
  input.modifiers = modifiers;
  if (!XxxDeliverInput(input)) return false;
  if (kind == EXxxInputKind::MouseMove) return true;
  input.kind = kind;
  input.button = button;
  return XxxDeliverInput(input);
}

bool Key(UINT key, EXxxInputKind kind) {
#if VORNA_EDITOR_DESKTOP
  if (s_pRun->display) {
    const int wxKey = WxKey(key);
    if (wxKey == 0) return false;
    wxUIActionSimulator simulator;
    // In a running dialog the key goes where its focus is (a grid's cell
    // editor, an edit): its window takes the toolkit's keys, and the
    // records' focus stays on that control. Else the view takes it.
    HWND dialog = XxxRunningModalDialog();
    HWND target = GetFocus();
    const bool inDialog = dialog != nullptr && target != nullptr && (target == dialog || IsChild(dialog, target));
    wxPoint screen;
    wxWindow* surface = nullptr;
    if (inDialog) {
      if (!DisplayPoint(target, POINT{0, 0}, &screen, &surface)) return false;
    } else {
      CEditorView* view = ActiveView();
      target = view != nullptr && view->GetWindow() != nullptr ? view->GetWindow() : EditorMainWindow();
      RECT client{};
      GetClientRect(target, &client);
      const POINT centre{client.right / 2, client.bottom / 2};
      if (!DisplayPoint(target, centre, &screen, &surface)) return false;
      POINT records = centre;
      ClientToScreen(target, &records);
      MoveDisplayPointer(simulator, screen, records);
    }
    if (!surface->HasFocus()) {
      // (The toolkit's focus moves with its focus event.)
      surface->SetFocus();
      for (int round = 0; round < kDisplayInputRounds && !surface->HasFocus(); ++round) XxxRunPumpWait(5);
    }
    if (GetFocus() != target) SetFocus(target);
    const unsigned long long before = XxxLastDeliveredInput(kind).count;
    if (kind == EXxxInputKind::KeyDown) simulator.KeyDown(wxKey);
    else simulator.KeyUp(wxKey);
    TakeDisplayInput(kind, before, nullptr);
    return true;
  }
#endif
  SXxxInput input;
  input.kind = kind;
  input.key = key;
  return XxxDeliverInput(input);
}

bool Type(const std::string& text) {
#if VORNA_EDITOR_DESKTOP
  if (s_pRun->display) {
    HWND focus = GetFocus();
    return XxxDesktopType(focus != nullptr ? focus : EditorMainWindow(), text.c_str());
  }
#endif
  SXxxInput input;
  input.kind = EXxxInputKind::Text;
  input.text = text.c_str();
  return XxxDeliverInput(input);
}

// A palette control by id: on the palette's sheets first, else as any
// other control.
HWND PaletteControl(const SEditorSessionStep& step) {
  CPaletteWnd& palette = EditorPalette();
  for (HWND sheet : palette.m_ahSheets)
    if (sheet != nullptr)
      if (HWND control = FindPaletteControl(sheet, step.iControl)) return control;
  return FindControl(step);
}

bool SameNoCase(const std::string& a, const char* b) {
  const std::size_t length = std::strlen(b);
  if (a.size() != length) return false;
  for (std::size_t i = 0; i < length; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

HTREEITEM TreeItem(HWND tree, const std::string& text);

// A control's value set as the user sets it: a button clicked (a check box
// or radio button only when it is not already so: on, off, 1, 0), a list's
// item chosen by its text (or #index), a tree's item selected by its text, a track bar or up-down control moved
// to the number, any other control's text replaced. Empty when done, else
// why not.
std::string SetControlValue(HWND control, const std::string& value) {
  char name[64] = {};
  GetClassNameA(control, name, sizeof(name));
  const std::string kind = name;
  const HWND parent = GetParent(control);
  long number = 0;
  if (SameNoCase(kind, "Button")) {
    const DWORD type = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE)) & BS_TYPEMASK;
    const bool checkable = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                           type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE;
    if (!checkable || value == "click") {
      if (value != "click") return "a push button takes 'click'";
      SendMessageA(control, BM_CLICK, 0, 0);
      return {};
    }
    const bool on = value == "on" || value == "1";
    if (!on && value != "off" && value != "0") return "a check box or radio button takes on, off, 1 or 0";
    const bool checked = SendMessageA(control, BM_GETCHECK, 0, 0) == static_cast<LRESULT>(BST_CHECKED);
    if (checked != on) SendMessageA(control, BM_CLICK, 0, 0);
    if ((SendMessageA(control, BM_GETCHECK, 0, 0) == static_cast<LRESULT>(BST_CHECKED)) != on)
      return "the button did not take the value";
    return {};
  }
  const bool combo = SameNoCase(kind, "ComboBox");
  if (combo || SameNoCase(kind, "ListBox")) {
    const LRESULT count = SendMessageA(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    LRESULT chosen = -1;
    if (value.size() > 1 && value[0] == '#' && Number(value.substr(1), 0, 0x7FFF, &number)) {
      if (number < count) chosen = number;
    } else {
      char text[1024];
      for (LRESULT i = 0; i < count && chosen < 0; ++i) {
        text[0] = 0;
        SendMessageA(control, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        if (EditorSessionTextMatches(value, text)) chosen = i;
      }
    }
    if (chosen < 0) return "no item " + value;
    // A list of several choices gets the item added to those chosen.
    const DWORD style = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE));
    if (!combo && (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0)
      SendMessageA(control, LB_SETSEL, TRUE, chosen);
    else
      SendMessageA(control, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
    XxxNotifyParent(control, combo ? CBN_SELCHANGE : LBN_SELCHANGE);
    return {};
  }
  if (SameNoCase(kind, "SysTreeView32")) {
    HTREEITEM item = TreeItem(control, value);
    if (item == nullptr) return "no item " + value;
    SendMessageA(control, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    SendMessageA(control, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    return {};
  }
  const bool track = SameNoCase(kind, "msctls_trackbar32");
  if (track || SameNoCase(kind, "msctls_updown32")) {
    if (!Number(value, -0x7FFFFFFFL, 0x7FFFFFFFL, &number)) return "a number";
    const bool vertical = (static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE)) & (track ? TBS_VERT : 0u)) != 0 ||
                          (!track && (static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE)) & UDS_HORZ) == 0);
    SendMessageA(control, track ? TBM_SETPOS : UDM_SETPOS32, track ? TRUE : 0, static_cast<LPARAM>(number));
    const UINT scroll = vertical ? WM_VSCROLL : WM_HSCROLL;
    const WORD position = static_cast<WORD>(number & 0xFFFF);
    SendMessageA(parent, scroll, MAKEWPARAM(track ? TB_THUMBPOSITION : SB_THUMBPOSITION, position),
                 reinterpret_cast<LPARAM>(control));
    if (track) SendMessageA(parent, scroll, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(control));
    return {};
  }
  // (An edit, or a control of the editor's own that keeps a text: its
  // parent is told as of the user's edit and of leaving the field.)
  SetWindowTextA(control, value.c_str());
  if (SameNoCase(kind, "Edit")) XxxNotifyParent(control, EN_KILLFOCUS);
  return {};
}

// A tree control of the open dialog (else of the main window or another
// top-level window) that holds an item of the text; the step's control
// when it names one.
HWND TreeOf(const SEditorSessionStep& step, const std::string& item);

// An item of the tree by its text (the first in depth order), or null.
HTREEITEM TreeItem(HWND tree, const std::string& text) {
  char buffer[1024];
  std::vector<HTREEITEM> stack;
  if (auto root = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0))) stack.push_back(root);
  int looked = 0;
  while (!stack.empty() && ++looked < 100000) {
    HTREEITEM item = stack.back();
    stack.pop_back();
    TVITEMA data{};
    data.mask = TVIF_TEXT;
    data.hItem = item;
    data.pszText = buffer;
    data.cchTextMax = sizeof(buffer);
    buffer[0] = 0;
    if (SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data)) != 0 &&
        EditorSessionTextMatches(text, buffer))
      return item;
    if (auto next = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT,
                                                              reinterpret_cast<LPARAM>(item))))
      stack.push_back(next);
    if (auto child = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD,
                                                               reinterpret_cast<LPARAM>(item))))
      stack.push_back(child);
  }
  return nullptr;
}

struct STreeFind {
  const std::string* item;
  HWND found;
};

BOOL FindTree(HWND window, LPARAM parameter) {
  auto* find = reinterpret_cast<STreeFind*>(parameter);
  if (!IsWindowVisible(window)) return TRUE;
  if (SendMessageA(window, TVM_GETNEXTITEM, TVGN_ROOT, 0) == 0) return TRUE;
  if (find->item->empty() || TreeItem(window, *find->item) != nullptr) {
    find->found = window;
    return FALSE;
  }
  return TRUE;
}

BOOL FindTreeInTop(HWND window, LPARAM parameter) {
  EnumChildWindows(window, FindTree, parameter);
  return reinterpret_cast<STreeFind*>(parameter)->found == nullptr;
}

HWND TreeOf(const SEditorSessionStep& step, const std::string& item) {
  if (step.iControl >= 0 || !step.strControl.empty()) return FindControl(step);
  STreeFind find{&item, nullptr};
  if (HWND dialog = XxxRunningModalDialog()) EnumChildWindows(dialog, FindTree, reinterpret_cast<LPARAM>(&find));
  if (find.found == nullptr)
    if (HWND main = EditorMainWindow()) EnumChildWindows(main, FindTree, reinterpret_cast<LPARAM>(&find));
  if (find.found == nullptr) EnumWindows(FindTreeInTop, reinterpret_cast<LPARAM>(&find));
  return find.found;
}

// The client point of a drag's end: the point, or the middle of the item's
// text (the item scrolled into view first).
bool DragPoint(HWND tree, bool point, int x, int y, const std::string& text, POINT* out, std::string* why,
               bool start = false) {
  if (point) {
    *out = POINT{x, y};
    return true;
  }
  HTREEITEM item = TreeItem(tree, text);
  if (item == nullptr) {
    *why = "the tree has no item " + text;
    return false;
  }
  SendMessageA(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
  // (The rectangle carries the item in, as the message has it.)
  RECT rect{};
  static_assert(sizeof(HTREEITEM) <= sizeof(RECT));
  std::memcpy(&rect, &item, sizeof(item));
  if (SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect)) == 0) {
    *why = "the item " + text + " is not shown";
    return false;
  }
  // (A drag starts at the item's icon, 10 points left of its text, where
  // a tree takes a press for the start of a drag rather than a click.)
  *out = POINT{start ? std::max(0, static_cast<int>(rect.left) - 10) : (rect.left + rect.right) / 2,
               (rect.top + rect.bottom) / 2};
  return true;
}

// The tree list a window is, or null (a list view of any other kind).
CTreeListCtrl* TreeListOf(HWND window) { return dynamic_cast<CTreeListCtrl*>(CWnd::FromHandlePermanent(window)); }

// A tree list's shown rows, each its column texts joined by blanks.
std::vector<std::string> TreeListRows(CTreeListCtrl& list) {
  std::vector<std::string> rows;
  for (int row = 0; row < list.GetRowCount(); ++row) {
    TLitem* item = list.GetItemAtRow(row);
    if (item == nullptr) continue;
    std::string text;
    for (int column = 0; column < list.GetNumColumns(); ++column) {
      CString cell;
      list.GetCellText(cell, item, column);
      text += (column == 0 ? "" : " ") + std::string(cell.GetString());
    }
    rows.push_back(text);
  }
  return rows;
}

// The client point of a tree list's cell: the middle of the column's cell
// of the first shown row whose first text matches (the row scrolled into
// view first).
bool TreeListCellPoint(HWND window, const std::string& text, int column, POINT* out, std::string* why) {
  CTreeListCtrl* list = TreeListOf(window);
  if (list == nullptr) {
    *why = "the control is not a tree list";
    return false;
  }
  if (column >= list->GetNumColumns()) {
    *why = "the tree list has " + std::to_string(list->GetNumColumns()) + " columns";
    return false;
  }
  std::string seen;
  for (int row = 0; row < list->GetRowCount(); ++row) {
    TLitem* item = list->GetItemAtRow(row);
    if (item == nullptr) continue;
    CString first;
    list->GetCellText(first, item, 0);
    if (!EditorSessionTextMatches(text, first.GetString())) {
      seen += (seen.empty() ? "\"" : ", \"") + std::string(first.GetString()) + "\"";
      continue;
    }
    list->EnsureVisible(row, FALSE);
    CRect cell;
    if (!list->GetCellRect(row, column, &cell)) {
      *why = "the row " + text + " is not shown";
      return false;
    }
    *out = POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    return true;
  }
  *why = "no row " + text + " among " + (seen.empty() ? std::string("none") : seen);
  return false;
}

// A drag between two places of a tree through the input, as the user
// drags: pressed at the start, moved past the drag distance, moved to the
// end in steps and released there.
std::string Drag(const SEditorSessionStep& step, bool* done);

void Fail(const SEditorSessionStep& step, const std::string& why) {
  std::fprintf(stderr, "session: line %d failed: %s\n", step.iLine, why.c_str());
  s_pRun->code = kEditorSessionFailed;
  s_pRun->ended = true;
  PostQuitMessage(0);
}

std::string Drag(const SEditorSessionStep& step, bool* done) {
  // One input a pass, as the user's hand gives them: the press has taken
  // the pointer (a tree captures it) before the moves and the release come,
  // so that a drag into a neighbouring tree ends there.
  SRun& run = *s_pRun;
  constexpr int kSteps = 4;
  *done = false;
  if (run.dragPhase == 0) {
    HWND tree = TreeOf(step, step.bFromPoint ? std::string() : step.strText);
    if (tree == nullptr) return step.bFromPoint ? "no tree is open" : "no tree holds an item " + step.strText;
    std::string why;
    // A drag between two items starts at the first one's icon, where a tree
    // takes the press for a drag; a press and release on one item is a
    // click on its text.
    const bool onIcon = !step.bToPoint && step.strTo != step.strText;
    if (!DragPoint(tree, step.bFromPoint, step.iX, step.iY, step.strText, &run.dragFrom, &why, onIcon)) return why;
    if (!step.bToPoint && TreeItem(tree, step.strTo) == nullptr) {
      // An end in another shown tree (from the trigger editor's catalogue
      // or library into its scenario's trigger tree): its point in the
      // starting tree's terms.
      SEditorSessionStep other = step;
      other.iControl = -1;
      other.strControl.clear();
      HWND target = TreeOf(other, step.strTo);
      if (target == nullptr || target == tree) {
        DragPoint(tree, false, 0, 0, step.strTo, &run.dragTo, &why);
        return why;
      }
      if (!DragPoint(target, false, 0, 0, step.strTo, &run.dragTo, &why)) return why;
      ClientToScreen(target, &run.dragTo);
      ScreenToClient(tree, &run.dragTo);
    } else if (!DragPoint(tree, step.bToPoint, step.iToX, step.iToY, step.strTo, &run.dragTo, &why)) {
      return why;
    }
    run.dragTree = tree;
    if (!Mouse(tree, run.dragFrom, EXxxInputKind::ButtonDown, XXX_INPUT_LEFT, 0)) return "the press did not reach the tree";
    run.dragPhase = 1;
    return {};
  }
  HWND tree = run.dragTree;
  const int phase = run.dragPhase;
  if (!IsWindow(tree)) {
    run.dragPhase = 0;
    return "the tree was closed during the drag";
  }
  const POINT away{run.dragFrom.x + 6, run.dragFrom.y + 6};
  if (phase <= kSteps + 1) {
    const int i = phase - 1;
    const POINT at{away.x + (run.dragTo.x - away.x) * i / kSteps, away.y + (run.dragTo.y - away.y) * i / kSteps};
    ++run.dragPhase;
    if (!Mouse(tree, at, EXxxInputKind::MouseMove, XXX_INPUT_LEFT, 0)) {
      run.dragPhase = 0;
      return "the drag did not reach the tree";
    }
    return {};
  }
  run.dragPhase = 0;
  *done = true;
  if (!Mouse(tree, run.dragTo, EXxxInputKind::ButtonUp, XXX_INPUT_LEFT, 0)) return "the drag did not reach the tree";
  return {};
}

// The newest action of the undo list's name ("" for none).
std::string NewestActionName() {
  if (g_pActiveDocument == nullptr || g_pActiveDocument->undoCount == 0) return {};
  const UndoAction* action = g_pActiveDocument->undoPosition;
  return action != nullptr && action->name != nullptr ? action->name : std::string();
}

// Undo or redo through the command until the list's end; false when a
// step moved nothing.
bool UndoRedoAll(bool redo) {
  CEditorDocument* document = g_pActiveDocument;
  for (int i = 0; document != nullptr && i < kEditorSessionMaxUndoSteps; ++i) {
    const std::uint32_t left = redo ? document->redoCount : document->undoCount;
    if (left == 0) return true;
    SendMessageA(EditorMainWindow(), WM_COMMAND, redo ? kCommandRedo : kCommandUndo, 0);
    document = g_pActiveDocument;
    if (document == nullptr || (redo ? document->redoCount : document->undoCount) >= left) return false;
  }
  return document != nullptr;
}

// The step of the pass; false while it waits (it runs again next pass).
bool RunStep(const SEditorSessionStep& step) {
  using S = SEditorSessionStep;
  switch (step.eKind) {
    case S::kWaitFrame: {
      CEditorView* view = ActiveView();
      return view != nullptr && view->FullFrames() > 0;
    }
    case S::kWaitWindow: {
      SFind find{&step, nullptr};
      EnumWindows(FindCaption, reinterpret_cast<LPARAM>(&find));
#if VORNA_EDITOR_DESKTOP
      if (find.found != nullptr && s_pRun->display) {
        // On the display: once the toolkit shows it, so that the pointer
        // finds its controls where the records have them.
        wxWindow* shown = XxxWxWindowOf(find.found);
        return shown != nullptr && shown->IsShownOnScreen();
      }
#endif
      return find.found != nullptr;
    }
    case S::kWaitNoDialog:
      return XxxRunningModalDialog() == nullptr;
    case S::kClick: {
      HWND control = FindControl(step);
      if (control == nullptr) {
        Fail(step, "no control " + (step.iControl >= 0 ? std::to_string(step.iControl) : step.strControl));
        return true;
      }
      RECT client{};
      GetClientRect(control, &client);
      POINT centre = step.iX >= 0 ? POINT{step.iX, step.iY} : POINT{client.right / 2, client.bottom / 2};
      std::string why;
      if (step.bRow && !TreeListCellPoint(control, step.strTo, step.iColumn, &centre, &why)) {
        Fail(step, why);
        return true;
      }
      if (!step.bRow && !step.strTo.empty() && !DragPoint(control, false, 0, 0, step.strTo, &centre, &why)) {
        Fail(step, why);
        return true;
      }
      if (!Mouse(control, centre, EXxxInputKind::ButtonDown, step.iButton, 0) ||
          !Mouse(control, centre, EXxxInputKind::ButtonUp, step.iButton, 0))
        Fail(step, "the click did not reach the control");
      return true;
    }
    case S::kPress:
    case S::kMove:
    case S::kRelease: {
      HWND window = nullptr;
      POINT point{};
      if (!ViewPoint(step, &window, &point)) {
        Fail(step, "the view shows no such point or cell");
        return true;
      }
      const EXxxInputKind kind = step.eKind == S::kPress
                                     ? EXxxInputKind::ButtonDown
                                     : (step.eKind == S::kMove ? EXxxInputKind::MouseMove : EXxxInputKind::ButtonUp);
      if (!Mouse(window, point, kind, step.iButton, step.uModifiers)) Fail(step, "the input did not reach the view");
      return true;
    }
    case S::kKey: {
      bool delivered = true;
      if (step.eKeyAction != S::kKeyUp) delivered = Key(step.uValue, EXxxInputKind::KeyDown);
      if (delivered && step.eKeyAction != S::kKeyDown) delivered = Key(step.uValue, EXxxInputKind::KeyUp);
      if (!delivered) Fail(step, "the key could not be given");
      return true;
    }
    case S::kType:
      if (!Type(step.strText)) Fail(step, "the text could not be typed");
      return true;
    case S::kSetText: {
      HWND control = FindControl(step);
      if (control == nullptr) {
        Fail(step, "no control " + (step.iControl >= 0 ? std::to_string(step.iControl) : step.strControl));
        return true;
      }
      // As the user's edit: the control's text replaced and its parent told.
      SetWindowTextA(control, step.strText.c_str());
      if (TextOf(control) != step.strText) Fail(step, "the text is \"" + TextOf(control) + "\"");
      return true;
    }
    case S::kCommand:
      if (EditorMainWindow() == nullptr) {
        Fail(step, "no main window");
        return true;
      }
      SendMessageA(EditorMainWindow(), WM_COMMAND, step.uValue, 0);
      return true;
    case S::kAnswerFile:
      s_pRun->fileAnswer = WorkingPath(step.strText);
      s_pRun->fileAnswered = true;
      return true;
    case S::kAnswerBox:
      s_pRun->boxAnswers.push_back(static_cast<int>(step.uValue));
      return true;
    case S::kAnswerMenu:
      s_pRun->menuAnswers.emplace_back(step.iLine, step.strText);
      return true;
    case S::kExpectTitle: {
      const std::string title = EditorMainWindow() != nullptr ? TextOf(EditorMainWindow()) : std::string();
      if (!EditorSessionTextMatches(step.strText, title)) Fail(step, "the title is \"" + title + "\"");
      return true;
    }
    case S::kExpectText:
    case S::kExpectItem: {
      HWND control = FindControl(step);
      if (control == nullptr) {
        Fail(step, "no control " + (step.iControl >= 0 ? std::to_string(step.iControl) : step.strControl));
        return true;
      }
      if (step.eKind == S::kExpectText) {
        const std::string text = TextOf(control);
        if (!EditorSessionTextMatches(step.strText, text)) Fail(step, "the text is \"" + text + "\"");
        return true;
      }
      std::string seen;
      for (const std::string& item : ItemsOf(control)) {
        if (EditorSessionTextMatches(step.strText, item)) return true;
        seen += (seen.empty() ? "\"" : ", \"") + item + "\"";
      }
      Fail(step, "no such item among " + (seen.empty() ? std::string("none") : seen));
      return true;
    }
    case S::kExpectUndo: {
      const std::uint32_t count = g_pActiveDocument != nullptr ? g_pActiveDocument->undoCount : 0;
      if (count != step.uValue) Fail(step, "the undo list holds " + std::to_string(count));
      return true;
    }
    case S::kExpectAction: {
      const std::string name = NewestActionName();
      if (!EditorSessionTextMatches(step.strText, name))
        Fail(step, name.empty() ? std::string("the undo list is empty") : "the newest action is \"" + name + "\"");
      return true;
    }
    case S::kExpectCamera: {
      // The cell the active view's camera looks at (its ground target).
      if (g_pActiveView == nullptr) {
        Fail(step, "no view is active");
        return true;
      }
      const CW3Camera& camera = g_pActiveView->Camera();
      const int column = static_cast<int>(std::floor(camera.m_vTarget.x));
      const int row = static_cast<int>(std::floor(camera.m_vTarget.z));
      if (column != step.iX || row != step.iY)
        Fail(step, "the camera looks at cell " + std::to_string(column) + " " + std::to_string(row));
      return true;
    }
    case S::kShot: {
      const std::string path = WorkingPath(step.strText);
#if VORNA_EDITOR_DESKTOP
      if (s_pRun->display) {
        XxxDesktopSettle(4);
        HWND dialog = XxxRunningModalDialog();
        if (!XxxDesktopScreenshot(dialog != nullptr ? dialog : EditorMainWindow(), path.c_str()))
          Fail(step, "the picture could not be taken");
        return true;
      }
#endif
      std::printf("session: line %d: no display, no picture %s\n", step.iLine, path.c_str());
      return true;
    }
    case S::kSaveAs:
      if (g_pActiveDocument == nullptr) {
        Fail(step, "no scenario is open");
        return true;
      }
      s_pRun->fileAnswer = WorkingPath(step.strText);
      s_pRun->fileAnswered = true;
      if (!EditorSaveActive(true)) Fail(step, "the scenario was not saved");
      s_pRun->fileAnswered = false;
      return true;
    case S::kTool: {
      if (g_pActiveDocument == nullptr) {
        Fail(step, "no scenario is open");
        return true;
      }
      SelectEditTool(static_cast<int>(step.uValue));
      if (GetCurrentToolId() != static_cast<int>(step.uValue))
        Fail(step, "the tool is " + std::to_string(GetCurrentToolId()));
      return true;
    }
    case S::kOption: {
      HWND control = PaletteControl(step);
      if (control == nullptr) {
        Fail(step, "no control " + std::to_string(step.iControl));
        return true;
      }
      const std::string why = SetControlValue(control, step.strText);
      if (!why.empty()) Fail(step, why);
      return true;
    }
    case S::kDrag: {
      bool done = false;
      const std::string why = Drag(step, &done);
      if (!why.empty()) Fail(step, why);
      return done || !why.empty();
    }
    case S::kUndoAll:
    case S::kRedoAll:
      if (g_pActiveDocument == nullptr) Fail(step, "no scenario is open");
      else if (!UndoRedoAll(step.eKind == S::kRedoAll))
        Fail(step, step.eKind == S::kRedoAll ? "a redo changed nothing" : "an undo changed nothing");
      return true;
    case S::kDump: {
      if (g_pActiveDocument == nullptr) {
        Fail(step, "no scenario is open");
        return true;
      }
      const std::string path = WorkingPath(step.strText);
      std::ofstream out(path, std::ios::binary);
      out << DumpEditorScenario(*g_pActiveDocument);
      if (!out.flush()) Fail(step, "the dump could not be written to " + path);
      return true;
    }
    case S::kPaste: {
      // The record put where a copy of this run puts it, then pasted by the
      // current tool as Edit > Paste (40082) has it paste.
      CEditorView* view = ActiveView();
      if (view == nullptr) {
        Fail(step, "no scenario is open");
        return true;
      }
      const bool units = g_pCurrentEditTool == &UnitTool();
      if (!units && g_pCurrentEditTool != &GeneralSelectionTool()) {
        Fail(step, "the tool " + std::to_string(GetCurrentToolId()) + " pastes nothing");
        return true;
      }
      SEditorClipRecord* record =
          EditorClipboardBeginWrite(step.strText.size(), static_cast<std::uint32_t>(step.iX), step.uValue);
      if (record == nullptr) {
        Fail(step, "the clipboard is open");
        return true;
      }
      if (!step.strText.empty()) std::memcpy(record->Data(), step.strText.data(), step.strText.size());
      EditorClipboardEnd();
      const DWORD answer = units ? UnitTool().PasteFromClipboard(view, false) : PasteSelectionFromClipboard(view);
      DWORD expected = XXX_OK;
      PasteAnswer(step.strTo, &expected);
      if (answer != expected) {
        char text[64];
        std::snprintf(text, sizeof(text), "the paste answered 0x%08X", static_cast<unsigned>(answer));
        Fail(step, text);
      }
      return true;
    }
    case S::kQuit:
      if (XxxRunningModalDialog() != nullptr) {
        Fail(step, "a dialog is open");
        return true;
      }
      s_pRun->quitting = true;
      EditorQuit();
      return true;
  }
  return true;
}

void Pass(void*) {
  SRun* run = s_pRun;
  if (run == nullptr) return;
  if (run->ended) {
    // A script that ran out with the editor still open (a quit that was
    // cancelled last) closes it a second later, the questions answered No;
    // a dialog still open is cancelled first.
    if (run->code == kEditorSessionPassed && ++run->passesEnded % 30 == 0) {
      if (HWND dialog = XxxRunningModalDialog()) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      else EditorQuit();
    }
    return;
  }
  if (!run->answerersSet) {
    // The presenter's own answerers are in place by now: the session's
    // take over.
    run->answerersSet = true;
    XxxSetMessageBoxAnswerer(AnswerBox, nullptr);
    XxxSetCommonDialogAnswerer(AnswerDialog, nullptr);
    SetOperatorMenuTracker(&SessionMenuTracker());
#if VORNA_EDITOR_DESKTOP
    run->display = XxxDesktopIsShown();
#endif
  }
  run->now += kEditorSessionPassTicks;
  // The lines that take no time run with the next one.
  while (run->next < run->steps.size() && !run->ended) {
    const SEditorSessionStep& step = run->steps[run->next];
    const bool instant = step.eKind == SEditorSessionStep::kAnswerFile ||
                         step.eKind == SEditorSessionStep::kAnswerBox ||
                         step.eKind == SEditorSessionStep::kAnswerMenu ||
                         (step.eKind >= SEditorSessionStep::kExpectTitle && step.eKind <= SEditorSessionStep::kExpectCamera);
    if (step.eKind == SEditorSessionStep::kWaitFrame || step.eKind == SEditorSessionStep::kWaitWindow ||
        step.eKind == SEditorSessionStep::kWaitNoDialog || step.eKind == SEditorSessionStep::kDrag) {
      if (!RunStep(step)) {
        if (++run->waited > kEditorSessionMaxWait)
          Fail(step, "waited " + std::to_string(kEditorSessionMaxWait) + " passes");
        return;
      }
    } else {
      // The line is taken before it runs: one that opens a modal dialog
      // runs the next lines from inside the dialog's loop, and is over
      // when the dialog has closed.
      ++run->next;
      run->waited = 0;
      RunStep(step);
      if (!instant) return;
      continue;
    }
    run->waited = 0;
    ++run->next;
    if (!instant) return;
  }
  if (run->next >= run->steps.size() && !run->ended) {
    // The script's end: the editor closes as 'quit' closes it (a dialog
    // still open is cancelled first).
    run->ended = true;
    if (HWND dialog = XxxRunningModalDialog()) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    else if (!run->quitting) EditorQuit();
  }
}

}  // namespace edsession
}  // namespace

bool EditorSessionTextMatches(const std::string& pattern, const std::string& text) {
  if (pattern == "*") return !text.empty();
  if (pattern.size() > 1 && pattern.front() == '*')
    return text.size() >= pattern.size() - 1 && text.compare(text.size() - (pattern.size() - 1), pattern.size() - 1, pattern, 1) == 0;
  if (pattern.size() > 1 && pattern.back() == '*') return text.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
  return pattern == text;
}

bool ParseEditorSessionScript(const std::string& text, std::vector<SEditorSessionStep>& steps, std::string& error) {
  steps.clear();
  if (text.size() > kEditorSessionMaxBytes) {
    error = "the script is longer than " + std::to_string(kEditorSessionMaxBytes) + " bytes";
    return false;
  }
  std::size_t at = 0;
  int number = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    if (line.size() > kEditorSessionMaxLine) {
      error = "line " + std::to_string(number) + ": longer than " + std::to_string(kEditorSessionMaxLine) + " bytes";
      steps.clear();
      return false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find('\0') != std::string::npos) {
      error = "line " + std::to_string(number) + ": a zero byte";
      steps.clear();
      return false;
    }
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    SEditorSessionStep step;
    step.iLine = number;
    if (const char* fault = edsession::ParseLine(line.substr(first), &step)) {
      error = "line " + std::to_string(number) + ": " + fault;
      steps.clear();
      return false;
    }
    steps.push_back(std::move(step));
  }
  return true;
}

int StartScriptedEditorSession() {
  const char* script = std::getenv("VORNA_EDITOR_SESSION");
  if (script == nullptr) return -1;
  std::ifstream in(script, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "session: %s: the script cannot be read\n", script);
    return kEditorSessionMalformed;
  }
  std::string text(kEditorSessionMaxBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  auto* run = new edsession::SRun;
  std::string error;
  if (!ParseEditorSessionScript(text, run->steps, error)) {
    std::fprintf(stderr, "session: %s: %s\n", script, error.c_str());
    delete run;
    return kEditorSessionMalformed;
  }
  edsession::s_pRun = run;
  XxxSetTickCountSource(edsession::Now);
  SetEditorPassHook(edsession::Pass, nullptr);
  return -1;
}

int FinishScriptedEditorSession(int programCode) {
  edsession::SRun* run = edsession::s_pRun;
  if (run == nullptr) return programCode;
  SetEditorPassHook(nullptr, nullptr);
  XxxSetTickCountSource(nullptr);
  if (run->answerersSet) SetOperatorMenuTracker(nullptr);
  int code = run->code;
  if (code == kEditorSessionPassed && run->next < run->steps.size()) {
    std::fprintf(stderr, "session: line %d failed: the editor ended before it\n", run->steps[run->next].iLine);
    code = kEditorSessionFailed;
  }
  edsession::s_pRun = nullptr;
  delete run;
  return code;
}
