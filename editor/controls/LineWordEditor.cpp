/*
 * Cuts a trigger line into words, lays them side by side as coloured labels over the line and
 * notes which of them lies under the mouse. SetLine clears the last layout with Reset, picks a
 * kind for each piece of text and passes it to AddWord, which measures it, tests it against the
 * mouse and advances the pen; HideFrom then hides the windows the line did not use. The word texts
 * are kept beside the windows, so an edit changes one text and joining them gives the line again.
 * Edits and deletions rely on the hovered and hit indices left by the last layout.
 */
#include "editor/controls/LineWordEditor.h"

#include <cctype>
#include <cstring>

#include "editor/triggereditor/TriggerEditorData.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Windows.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An operator at the front of text (one or two characters), or 0 when
// the front is none; a sign before a digit is a number's.
std::size_t OperatorLength(const std::string& text) {
  static const char kOperators[] = "!*+-/<=>";
  if (text.empty() || std::strchr(kOperators, text[0]) == nullptr) return 0;
  // "-5" gives 0 here and is taken as a number word later, while "- 5" gives 1.
  if (text.size() > 1 && IsDigit(text[1])) return 0;
  // ">= 3" gives 2, "+ 3" and a lone "*" give 1.
  return text.size() > 1 && text[1] != ' ' ? 2 : 1;
}

bool IsGroupOperator(const std::string& word) {
  return word == "AND" || word == "OR" || word == "NAND" || word == "NOR";
}

bool IsNumberWord(const std::string& word) {
  if (word.empty()) return false;
  for (char c : word) {
    // Tests the characters, not their arrangement, so "3/4", "-5" and "1.5" all count as numbers.
    if (!IsDigit(c) && c != '.' && c != '/' && c != '-') return false;
  }
  return true;
}

}  // namespace

int TriggerTextMeasure::TextWidth(const std::string& text, HFONT font) const {
  if (m_Font == nullptr || m_DC == nullptr) return 0;
  // A null font falls back to the measure's own. The previous font is selected back below, because
  // the device context is shared by all measurements.
  HGDIOBJ previous = SelectObject(m_DC, font != nullptr ? static_cast<HGDIOBJ>(font) : static_cast<HGDIOBJ>(m_Font));
  SIZE size{0, 0};
  GetTextExtentPoint32A(m_DC, text.c_str(), static_cast<int>(text.size()), &size);
  if (previous != nullptr) SelectObject(m_DC, previous);
  return size.cx;
}

TriggerTextMeasure& TheTriggerTextMeasure() {
  static TriggerTextMeasure measure;
  return measure;
}

LineWordEditor::LineWordEditor() = default;

LineWordEditor& TheLineWordEditor() {
  static LineWordEditor editor;
  return editor;
}

// m_Created stays true when the windows are destroyed along with their parent, so the first window
// is also checked; it stands for the whole row.
bool LineWordEditor::IsCreated() const { return m_Created && ::IsWindow(m_Words[0].GetSafeHwnd()); }

void LineWordEditor::Create(CWnd* parent) {
  if (IsCreated() || parent == nullptr || parent->GetSafeHwnd() == nullptr) return;
  // Windows left over from a parent that is gone are let go of first.
  for (CColorLabel& word : m_Words) {
    if (word.GetSafeHwnd() != nullptr) word.DestroyWindow();
  }
  // Null when the parent has no font set; TextWidth then measures with its own font.
  m_Font = reinterpret_cast<HFONT>(parent->SendMessage(WM_GETFONT));
  for (int i = 0; i < kLineWordWindows; ++i) {
    m_Words[i].Create("", WS_CHILD | WS_VISIBLE | SS_SIMPLE, CRect(0, 0, 0, 0), parent,
                      static_cast<UINT>(kLineWordFirstId + i));
    m_Words[i].SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_Font), FALSE);
    m_Kinds[i] = kWordNone;
    m_Texts[i].clear();
  }
  m_pParent = parent;
  m_Count = 0;
  m_Created = true;
  // Index 0 still means no hovered word here, because GetHoveredWord also requires an index below
  // m_Count, which is 0.
  m_HoveredIndex = 0;
}

void LineWordEditor::Destroy() {
  for (CColorLabel& word : m_Words) {
    if (word.GetSafeHwnd() != nullptr) word.DestroyWindow();
  }
  m_pParent = nullptr;
  m_Count = 0;
  m_HitIndex = -1;
  m_HoveredIndex = -1;
  m_Created = false;
}

void LineWordEditor::AttachTo(CWnd* window) {
  if (window == nullptr || window->GetSafeHwnd() == nullptr) return;
  // The windows went with a tree that is gone: made again on this one.
  if (!IsCreated()) Create(window);
  if (!IsCreated()) return;
  // All the windows share one parent, so checking the first avoids moving 99 windows on each mouse
  // move within the same tree.
  if (::GetParent(m_Words[0].GetSafeHwnd()) == window->GetSafeHwnd()) return;
  for (CColorLabel& word : m_Words) ::SetParent(word.GetSafeHwnd(), window->GetSafeHwnd());
  m_pParent = window;
}

// Only the windows are hidden; the texts, the count and the indices stay, so the line can still be
// read.
void LineWordEditor::HideAll() {
  if (!IsCreated()) return;
  for (CColorLabel& word : m_Words) word.ShowWindow(SW_HIDE);
}

void LineWordEditor::HideFrom(int index) {
  // One hiding pass per layout: further calls return at once until Reset clears m_Hidden.
  if (m_Hidden) return;
  if (IsCreated()) {
    for (int i = index < 0 ? 0 : index; i < kLineWordWindows; ++i) m_Words[i].ShowWindow(SW_HIDE);
  }
  m_Hidden = true;
}

void LineWordEditor::Reset(POINT origin, int mouseX) {
  m_Hidden = false;
  m_HitIndex = -1;
  m_HoveredIndex = -1;
  m_Count = 0;
  if (mouseX >= 0) m_MouseX = mouseX;
  m_X = origin.x + 2;
  m_Y = origin.y + 1;
}

// Puts one word at the pen position and moves the pen on by its width. A literal word can become
// the hit word, but only an editable one can become the hovered word.
void LineWordEditor::AddWord(const std::string& text, int kind, COLORREF literal, COLORREF back) {
  // Past the last window a word is dropped: a line of any length lays out
  // no more words than there are windows.
  if (m_Count >= kLineWordWindows) return;
  const int index = m_Count;
  const int width = TheTriggerTextMeasure().TextWidth(text, m_Font);
  // The slack reaches into the next word: with m_X 2 and width 20 the word is hit from 3 to 26,
  // while its neighbour starts at 22. At 24 both are hit, and the later one keeps m_HitIndex.
  const bool hit = m_MouseX >= 0 && m_MouseX > m_X && m_MouseX < m_X + width + kLineWordHitSlack;
  if (hit) m_HitIndex = index;
  m_Kinds[index] = kind;
  m_Texts[index] = text;
  CColorLabel& word = m_Words[index];
  if (kind == kWordLiteral) {
    word.SetTextColor(literal);
    word.SetFont(0);
  } else {
    COLORREF colour = kLineWordEditable;
    // With a number followed by a literal blank, a mouse position in the slack makes the blank the
    // hit word and leaves the number hovered.
    if (hit && text != " ") {
      // One word is red at a time: an earlier word within the slack goes
      // back to blue.
      if (m_HoveredIndex >= 0 && m_HoveredIndex < index) m_Words[m_HoveredIndex].SetTextColor(kLineWordEditable);
      m_HoveredIndex = index;
      colour = kLineWordHovered;
    }
    word.SetTextColor(colour);
    word.SetFont(1);
  }
  word.SetBackColor(back);
  if (word.GetSafeHwnd() != nullptr) {
    word.SetWindowText(text.c_str());
    word.MoveWindow(m_X, m_Y, width, kLineWordHeight);
    word.ShowWindow(SW_SHOW);
  }
  ++m_Count;
  m_X += width;
}

// The kinds end at kWordNone or at the end of the array. Blanks go between tokens and not after
// the last, so a signature of three kinds adds five words.
void LineWordEditor::AddSignature(const TriggerCommand& command, std::string& text) {
  for (int i = 0; i < kTriggerCommandKinds && command.kinds[i] != kWordNone; ++i) {
    AddWord(TakeToken(text), command.kinds[i]);
    if (i + 1 < kTriggerCommandKinds && command.kinds[i + 1] != kWordNone) AddWord(" ", kWordLiteral);
  }
}

// Each branch of the loop either takes something off the front of text or returns, which is what
// ends the loop. A trigger item with neither prefix gets no words at all.
void LineWordEditor::SetLine(const std::string& line, int itemKind, POINT origin, int mouseX) {
  Reset(origin, mouseX);
  std::string text = line;
  if (itemKind == kTriggerItemTrigger) {
    const std::size_t plain = std::strlen(kLineTriggerPrefix);
    const std::size_t team = std::strlen(kLineTeamTriggerPrefix);
    if (text.compare(0, plain, kLineTriggerPrefix) == 0) {
      AddWord(kLineTriggerPrefix, kWordLiteral);
      AddWord(text.substr(plain), kWordText);
    } else if (text.compare(0, team, kLineTeamTriggerPrefix) == 0) {
      AddWord(kLineTeamTriggerPrefix, kWordLiteral);
      int menu = m_TeamMenu;
      if (menu < 0 && g_pTriggerEditorData != nullptr) menu = g_pTriggerEditorData->GetArgumentMenus().FindMenu(kLineTeamMenu);
      // The menu number is carried inside the kind, counted from kWordFirstMenu. When no menu is
      // found the team is shown as a literal and cannot be edited.
      AddWord(text.substr(team), menu >= 0 ? kWordFirstMenu + menu : kWordLiteral);
    }
    HideFrom(m_Count);
    return;
  }
  while (!text.empty() && m_Count < kLineWordLimit) {
    if (text[0] == ' ') {
      AddWord(" ", kWordLiteral);
      text.erase(0, 1);
      continue;
    }
    if (text[0] == '(' && text.find(')') != std::string::npos) {
      std::string inner = TakeParenthesized(text);
      AddWord("(", kWordLiteral);
      const TriggerCommand* command = m_pCommands != nullptr ? m_pCommands->FindCommand(FirstWord(inner)) : nullptr;
      if (command != nullptr) {
        AddSignature(*command, inner);
      } else {
        // An unknown command is literal too, so it is not editable; red on white sets it apart
        // from the black literals.
        AddWord(inner, kWordLiteral, kLineWordHovered, kLineWordUnknownBack);
      }
      AddWord(")", kWordLiteral);
      continue;
    }
    // Must come before the number test, since IsNumberWord would also accept a lone "-" or "/".
    if (const std::size_t length = OperatorLength(text)) {
      AddWord(text.substr(0, length), kWordOperator);
      text.erase(0, length);
      continue;
    }
    const std::string first = FirstWord(text);
    if (IsGroupOperator(first)) {
      AddWord(first, kWordGroupOperator);
      text.erase(0, first.size());
      continue;
    }
    if (IsNumberWord(first)) {
      AddWord(first, kWordNumber);
      text.erase(0, first.size());
      continue;
    }
    if (const TriggerCommand* command = m_pCommands != nullptr ? m_pCommands->FindCommand(first) : nullptr) {
      AddSignature(*command, text);
      // Hides the unused windows now, as an action line ends with its signature. For other kinds,
      // text left over becomes one more word, whose window AddWord shows again.
      HideFrom(m_Count);
      if (itemKind == kTriggerItemActionLine || text.empty()) return;
    }
    // (An unclosed "(" lands here too: the rest is one text word.)
    AddWord(text, kWordText);
    HideFrom(m_Count);
    return;
  }
  HideFrom(m_Count);
}

// The word is literal, so it is neither shown blue nor hovered.
void LineWordEditor::ShowSingleWord(const std::string& text, POINT origin) {
  Reset(origin, -1);
  AddWord(text, kWordLiteral);
  HideFrom(m_Count);
}

std::string LineWordEditor::Concatenated() const {
  std::string out;
  for (int i = 0; i < m_Count; ++i) out += m_Texts[i];
  return out;
}

std::string LineWordEditor::GetLineText() const { return Concatenated(); }

CColorLabel* LineWordEditor::GetHoveredWord() {
  if (m_HoveredIndex < 0 || m_HoveredIndex >= m_Count) return nullptr;
  return &m_Words[m_HoveredIndex];
}

// Replaces the text without measuring again: the label keeps its width and the words after it stay
// in place. GetLineText returns the edited line from here on.
void LineWordEditor::SetHoveredWordText(const std::string& text) {
  if (m_HoveredIndex < 0 || m_HoveredIndex >= m_Count) return;
  m_Texts[m_HoveredIndex] = text;
  if (m_Words[m_HoveredIndex].GetSafeHwnd() != nullptr) m_Words[m_HoveredIndex].SetWindowText(text.c_str());
}

void LineWordEditor::ClearHoveredWord() {
  if (m_HoveredIndex >= 0 && m_HoveredIndex < m_Count) {
    m_Words[m_HoveredIndex].SetTextColor(kLineWordEditable);
    if (m_Words[m_HoveredIndex].GetSafeHwnd() != nullptr) ::InvalidateRect(m_Words[m_HoveredIndex].GetSafeHwnd(), nullptr, TRUE);
  }
  m_HoveredIndex = -1;
  // With the hit index gone as well, DeleteClickedArgument returns an empty string until the next
  // layout.
  m_HitIndex = -1;
}

// Empties the clicked argument together with one neighbouring operator and the blanks, then joins
// what is left. The emptied texts stay in the row until the next layout.
std::string LineWordEditor::DeleteClickedArgument() {
  const int h = m_HitIndex;
  if (h < 0 || h >= m_Count) return std::string();
  const auto clear = [this](int index) {
    if (index >= 0 && index < m_Count) m_Texts[index].clear();
  };
  if (m_Kinds[h] == kWordWholeNumber || m_Kinds[h] == kWordNumber) {
    clear(h);
    clear(h + 1);
    // In "= 5 + 3" the 5 is word 2: words 1 to 4 are emptied and "= 3" is left. For the 3, word 6,
    // the operator before it goes instead, leaving "= 5" once the trailing blank is cut.
    if (h == 2) clear(1);
    if (h <= 2) {
      clear(h + 1);
      clear(h + 2);
    } else {
      clear(h - 1);
      clear(h - 2);
    }
  } else {
    // Finds the next ")" from the clicked word and then the nearest "(" before it. Without such a
    // pair nothing is removed.
    int g = h;
    while (g < m_Count && m_Texts[g] != ")") ++g;
    int f = g < m_Count ? g : m_Count - 1;
    while (f >= 0 && m_Texts[f] != "(") --f;
    if (g < m_Count && f >= 0) {
      for (int i = g + 1 < m_Count ? g + 1 : g; i >= f; --i) clear(i);
      // A group at the front takes the operator after it: "= (A) + (B)" with A clicked becomes "=
      // (B)". A later group takes the one before it, so clicking B leaves "= (A)".
      if (f - 1 < 2) {
        clear(g + 2);
        clear(g + 3);
      } else {
        clear(f - 1);
        clear(f - 2);
      }
    }
  }
  std::string out = Concatenated();
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

const std::string& LineWordEditor::GetWordText(int index) const {
  // Static because a reference is returned. For a valid index it refers to the row's own text,
  // which the next layout overwrites.
  static const std::string kNone;
  return index >= 0 && index < m_Count ? m_Texts[index] : kNone;
}

int LineWordEditor::GetWordKind(int index) const {
  return index >= 0 && index < kLineWordWindows ? m_Kinds[index] : kWordNone;
}

CColorLabel* LineWordEditor::GetWordWindow(int index) {
  return index >= 0 && index < kLineWordWindows ? &m_Words[index] : nullptr;
}
