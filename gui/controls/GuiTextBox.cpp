#include "gui/controls/GuiTextBox.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/containers/Utf8Decode.h"
#include "gui/Gui.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiCursor.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiFont.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiText.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Time.h"

namespace {

constexpr INT kTabSize = -5;
constexpr INT kBackgroundPiece = 39;
constexpr BYTE kSelectionAlpha = 160;
constexpr BYTE kDisabledAlpha = 128;
// The lower-case letters' codes act as the letters with Ctrl.
constexpr DWORD kLowerC = 0x63, kLowerX = 0x78, kLowerV = 0x76, kLowerY = 0x79;

bool IsBlankChar(char c) { return c == ' ' || c == '\t'; }
bool IsUtf8Continuation(char c) { return (static_cast<BYTE>(c) & 0xC0) == 0x80; }

// The column moved back onto the start of the character it lies in.
DWORD Utf8CharStart(const std::string& text, DWORD column) {
  if (column > text.size()) column = static_cast<DWORD>(text.size());
  while (column > 0 && column < text.size() && IsUtf8Continuation(text[column])) --column;
  return column;
}

// The byte length of the first count characters.
size_t BytesOfChars(const std::string& text, size_t count) {
  size_t i = 0;
  while (count > 0 && i < text.size()) {
    DWORD code = 0;
    i += static_cast<size_t>(DecodeUtf8Sequence(text.data() + i, static_cast<int>(text.size() - i), code));
    --count;
  }
  return i;
}

size_t CharCount(const std::string& text, size_t bytes) {
  size_t count = 0;
  for (size_t i = 0; i < bytes && i < text.size(); ++count) {
    DWORD code = 0;
    i += static_cast<size_t>(DecodeUtf8Sequence(text.data() + i, static_cast<int>(text.size() - i), code));
  }
  return count;
}

// At most limit bytes of the text, cut before the character that would
// cross the limit.
size_t CutToLimit(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text.size();
  size_t i = 0;
  while (i < text.size()) {
    DWORD code = 0;
    const size_t n =
        static_cast<size_t>(DecodeUtf8Sequence(text.data() + i, static_cast<int>(std::min<size_t>(text.size() - i, 4)), code));
    if (i + n > limit) break;
    i += n;
  }
  return i;
}

}  // namespace

std::string GuiEncodeUtf8(DWORD code) {
  std::string out;
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = 0xFFFD;
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
  return out;
}

std::string GuiSanitizeUtf8(const char* text, size_t length) {
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length;) {
    DWORD code = 0;
    const int n = DecodeUtf8Sequence(text + i, static_cast<int>(std::min<size_t>(length - i, 4)), code);
    if (n == 1 && static_cast<BYTE>(text[i]) >= 0x80) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(text + i, static_cast<size_t>(n));
    }
    i += static_cast<size_t>(n);
  }
  return out;
}

bool GuiIsValidUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    DWORD code = 0;
    const int n = DecodeUtf8Sequence(text.data() + i, static_cast<int>(std::min<size_t>(text.size() - i, 4)), code);
    if (n == 1 && static_cast<BYTE>(text[i]) >= 0x80) return false;
    i += static_cast<size_t>(n);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Construction

CGuiTextBox::CGuiTextBox(const char* name, const SRect& rect, CW3Font* font)
    : CGuiObject(name, rect), CGuiScrollArea(name, m_ClientRect) {
  m_pBackground = GuiGetControlTexture(kBackgroundPiece);
  m_eFrame = GUI_FRAME_SUNKEN;
  m_bTrackMouse = true;
  m_eFocusMode = static_cast<EGuiFocusMode>(GUI_FOCUS_TAB | GUI_FOCUS_CLICK | GUI_FOCUS_WHEEL);
  m_pFont = font;
  m_nPropFont = RegisterProperty(&m_pFont, "Font", GUI_PROP_FONT);
  RegisterProperty(&m_dwFontColor, "FontColor", GUI_PROP_DWORD);
  RegisterProperty(&m_dwSelectionColor, "SelectionColor", GUI_PROP_DWORD);
  m_nPropOverwrite = RegisterProperty(&m_bOverwrite, "Overwrite", GUI_PROP_BOOL);
  m_nPropLineSpace = RegisterProperty(&m_chLineSpace, "LineSpace", GUI_PROP_SBYTE);
  m_nPropReadOnly = RegisterProperty(&m_bReadOnly, "ReadOnly", GUI_PROP_BOOL);
  m_nPropMultiline = RegisterProperty(&m_bMultiline, "Multiline", GUI_PROP_BOOL);
  m_nPropPassword = RegisterProperty(&m_bPassword, "Password", GUI_PROP_BOOL);
  m_nPropLimitText = RegisterProperty(&m_dwLimit, "LimitText", GUI_PROP_DWORD);
  RegisterProperty(&m_eAlign, "Align", GUI_PROP_ALIGN);
  RegisterHScrollBarMode(this);
  RegisterVScrollBarMode(this);
  ResetPropertyDefaults();
  m_ClientRect = SRect{0, 0, m_ObjectRect.Width(), m_ObjectRect.Height()};
  CGuiScrollArea::SetRect(m_ClientRect);
  if (m_pFont == nullptr) m_pFont = GuiGetDefaultFont();
  Clear();
}

CGuiTextBox::~CGuiTextBox() {
  if (GuiGetCapture() == this) GuiSetCapture(nullptr, false);
  m_TextChanged.Clear();
  m_EnterPressed.Clear();
}

void CGuiTextBox::SetObjectRect(INT left, INT top, INT right, INT bottom) {
  CGuiObject::SetObjectRect(left, top, right, bottom);
  m_ClientRect = SRect{0, 0, m_ObjectRect.Width(), m_ObjectRect.Height()};
  CGuiScrollArea::SetRect(m_ClientRect);
}

void CGuiTextBox::SetTransparency(BYTE transparency) {
  CGuiObject::SetTransparency(transparency);
  SetBarsTransparency(transparency);
}

bool CGuiTextBox::LoadXmlText(const char* text) {
  const bool loaded = CGuiObject::LoadXmlText(text);
  if (loaded) {
    if (m_ObjectRect.Width() < m_ClientRect.Width()) m_ClientRect.right = m_ObjectRect.Width() - 2;
    if (m_ObjectRect.Height() < m_ClientRect.Height()) m_ClientRect.bottom = m_ObjectRect.Height();
    CGuiScrollArea::SetRect(m_ClientRect);
  }
  return loaded;
}

INT CGuiTextBox::SetProperty(INT index, const SGuiPropertyValue& value) {
  const INT result = CGuiObject::SetProperty(index, value);
  if (index == m_nPropFont || index == m_nPropLineSpace) {
    if (m_pFont == nullptr) m_pFont = GuiGetDefaultFont();
    for (DWORD i = 0; i < m_Lines.size(); ++i) m_Widths[i] = MeasureText(m_Lines[i]);
    FindWidestLine();
    RefreshContentSize();
    UpdateScrollBars();
  } else if (index == m_nPropMultiline) {
    SetMultiline(m_bMultiline);
  } else if (index == m_nPropPassword) {
    SetPassword(m_bPassword);
  } else if (index == m_nPropHScrollBarMode || index == m_nPropVScrollBarMode) {
    UpdateScrollBars();
  }
  return result;
}

void CGuiTextBox::SetMultiline(bool on) {
  m_bMultiline = on;
  if (on) {
    m_bPassword = false;
  } else if (m_Lines.size() > 1) {
    // A single-line box keeps its first line.
    EndSelection();
    EraseLines(1, static_cast<DWORD>(m_Lines.size() - 1));
    m_dwCaretLine = 0;
    m_dwCaretColumn = Utf8CharStart(m_Lines[0], m_dwCaretColumn);
    RefreshContentSize();
    UpdateScrollBars();
  }
}

// ---------------------------------------------------------------------------
// Measures

INT CGuiTextBox::GetLineHeight() const { return static_cast<BYTE>(GuiGetFontHeight(m_pFont)); }

INT CGuiTextBox::GetLineStep() const { return std::max(GetLineHeight() + m_chLineSpace, 1); }

DWORD CGuiTextBox::MeasureText(const std::string& text) const {
  if (text.empty()) return 0;
  const SPoint size = GuiMeasureText(m_pFont, text.c_str(), static_cast<INT>(text.size()), kTabSize, 0);
  return size.x > 0 ? static_cast<DWORD>(size.x) : 0;
}

DWORD CGuiTextBox::QuickWidth(const std::string& text) const {
  DWORD width = 0;
  for (size_t i = 0; i < text.size();) {
    DWORD code = 0;
    i += static_cast<size_t>(DecodeUtf8Sequence(text.data() + i, static_cast<int>(text.size() - i), code));
    width += static_cast<DWORD>(std::max(GuiGetCharAdvance(m_pFont, code), 0));
  }
  return width;
}

void CGuiTextBox::SetLineWidth(DWORD line, DWORD width) {
  const DWORD old = m_Widths[line];
  m_Widths[line] = width;
  if (width > m_Widths[m_nWidest]) {
    m_nWidest = line;
  } else if (line == m_nWidest && width < old) {
    FindWidestLine();
  }
}

void CGuiTextBox::MeasureLine(DWORD line) { SetLineWidth(line, MeasureText(m_Lines[line])); }

void CGuiTextBox::FindWidestLine() {
  m_nWidest = 0;
  for (DWORD i = 1; i < m_Widths.size(); ++i) {
    if (m_Widths[i] > m_Widths[m_nWidest]) m_nWidest = i;
  }
}

void CGuiTextBox::InsertLineAt(DWORD index, std::string text, DWORD width) {
  m_Lines.insert(m_Lines.begin() + index, std::move(text));
  m_Widths.insert(m_Widths.begin() + index, width);
  if (m_Lines.size() == 1) {
    m_nWidest = 0;
  } else {
    if (m_nWidest >= index) ++m_nWidest;
    if (width > m_Widths[m_nWidest]) m_nWidest = index;
  }
}

void CGuiTextBox::EraseLines(DWORD first, DWORD count) {
  if (count == 0) return;
  m_Lines.erase(m_Lines.begin() + first, m_Lines.begin() + first + count);
  m_Widths.erase(m_Widths.begin() + first, m_Widths.begin() + first + count);
  if (m_Lines.empty()) {
    m_nWidest = 0;
  } else if (m_nWidest >= first + count) {
    m_nWidest -= count;
  } else if (m_nWidest >= first) {
    FindWidestLine();
  }
}

void CGuiTextBox::RefreshContentWidth() { m_dwContentWidth = m_Widths.empty() ? 0 : m_Widths[m_nWidest]; }

void CGuiTextBox::RefreshContentHeight() {
  m_dwContentHeight = static_cast<DWORD>(static_cast<std::uint64_t>(GetLineStep()) * m_Lines.size());
}

void CGuiTextBox::InsertLine(const std::string* text) {
  if (!m_bMultiline && !m_Lines.empty()) return;
  std::string line = text != nullptr ? *text : std::string();
  const DWORD width = QuickWidth(line);
  const DWORD at = m_Lines.empty() ? 0 : m_dwCaretLine + 1;
  InsertLineAt(at, std::move(line), width);
  SetCaretPos(m_dwCaretColumn, at);
}

std::string CGuiTextBox::Masked(DWORD line) const {
  return std::string(CharCount(m_Lines[line], m_Lines[line].size()), m_chPasswordChar);
}

INT CGuiTextBox::ColumnX(DWORD line, DWORD column) const {
  const std::string& text = m_Lines[line];
  column = std::min<DWORD>(column, static_cast<DWORD>(text.size()));
  if (m_bPassword) {
    const char mask[2] = {m_chPasswordChar, 0};
    return static_cast<INT>(CharCount(text, column)) * GuiMeasureText(m_pFont, mask, 1, kTabSize, 0).x;
  }
  if (column == 0) return 0;
  return GuiMeasureText(m_pFont, text.c_str(), static_cast<INT>(column), kTabSize, 0).x;
}

DWORD CGuiTextBox::ColumnAtX(DWORD line, INT x) const {
  const std::string& text = m_Lines[line];
  if (m_bPassword) {
    const char mask[2] = {m_chPasswordChar, 0};
    const INT advance = GuiMeasureText(m_pFont, mask, 1, kTabSize, 0).x;
    if (advance <= 0 || x <= 0) return 0;
    return static_cast<DWORD>(BytesOfChars(text, static_cast<size_t>((x + advance / 2) / advance)));
  }
  const INT index = GuiCharIndexAtX(m_pFont, text.c_str(), x);
  return Utf8CharStart(text, static_cast<DWORD>(std::clamp<INT>(index, 0, static_cast<INT>(text.size()))));
}

INT CGuiTextBox::CaretX() const { return ColumnX(m_dwCaretLine, m_dwCaretColumn); }

INT CGuiTextBox::AlignOffset(DWORD line) const {
  if (m_eAlign != GUI_ALIGN_MIDDLE && m_eAlign != GUI_ALIGN_MIDRIGHT) return 0;
  INT width = static_cast<INT>(m_Widths[line]);
  if (m_bPassword) width = ColumnX(line, static_cast<DWORD>(m_Lines[line].size()));
  const INT room = m_ClientRect.Width() - width;
  return m_eAlign == GUI_ALIGN_MIDDLE ? room / 2 : room;
}

bool CGuiTextBox::IsCharAllowed(BYTE c) const {
  if (c == 8 || c == 9 || c == 11 || c == 12 || c == 13) return false;
  return m_ExcludedChars.find(static_cast<char>(c)) == std::string::npos;
}

DWORD CGuiTextBox::PrevCharLength() const {
  if (m_dwCaretColumn == 0) return 0;
  const std::string& text = m_Lines[m_dwCaretLine];
  DWORD start = m_dwCaretColumn - 1;
  while (start > 0 && IsUtf8Continuation(text[start])) --start;
  DWORD code = 0;
  const DWORD n = static_cast<DWORD>(DecodeUtf8Sequence(text.data() + start, static_cast<int>(m_dwCaretColumn - start), code));
  // A broken sequence counts its bytes one by one.
  return n == m_dwCaretColumn - start ? n : 1;
}

DWORD CGuiTextBox::CharLengthAt() const {
  const std::string& text = m_Lines[m_dwCaretLine];
  if (m_dwCaretColumn >= text.size()) return 0;
  DWORD code = 0;
  return static_cast<DWORD>(
      DecodeUtf8Sequence(text.data() + m_dwCaretColumn, static_cast<int>(text.size() - m_dwCaretColumn), code));
}

void CGuiTextBox::SetCaretColumnFromX(INT x) { m_dwCaretColumn = ColumnAtX(m_dwCaretLine, x); }

DWORD CGuiTextBox::WordLeft() const {
  const std::string& text = m_Lines[m_dwCaretLine];
  DWORD column = m_dwCaretColumn;
  if (column == 0) return 0;
  const bool blanks = IsBlankChar(text[column - 1]);
  while (column > 0 && IsBlankChar(text[column - 1]) == blanks) --column;
  return column;
}

DWORD CGuiTextBox::WordRight() const {
  const std::string& text = m_Lines[m_dwCaretLine];
  DWORD column = m_dwCaretColumn;
  if (column >= text.size()) return column;
  const bool blanks = IsBlankChar(text[column]);
  while (column < text.size() && IsBlankChar(text[column]) == blanks) ++column;
  return column;
}

// ---------------------------------------------------------------------------
// Text

void CGuiTextBox::Clear() {
  m_Lines.clear();
  m_Widths.clear();
  EndSelection();
  m_nWidest = 0;
  m_dwCaretLine = 0;
  m_dwCaretColumn = 0;
  InsertLine(nullptr);
  m_dwContentWidth = 0;
  m_dwContentHeight = 0;
  m_nHorzPos = 0;
  m_nVertPos = 0;
  UpdateScrollBars();
  m_dwCaretLine = 0;
  m_dwCaretColumn = 0;
}

void CGuiTextBox::AddLine(const char* text, char separator) {
  const std::string added = text != nullptr ? text : "";
  if (!m_bMultiline) {
    m_Lines[0] = added;
    MeasureLine(0);
    m_dwCaretColumn = Utf8CharStart(m_Lines[0], m_dwCaretColumn);
    EndSelection();
    RefreshContentSize();
    UpdateScrollBars();
    return;
  }
  const bool followed = m_dwCaretLine + 1 >= m_Lines.size();
  const DWORD last = static_cast<DWORD>(m_Lines.size() - 1);
  if (m_Lines[last].empty() && !added.empty() && added[0] == separator) {
    m_Lines[last] = added;
    MeasureLine(last);
  } else {
    if (m_Lines[last].empty()) {
      if (m_Selection.active && m_Selection.endLine >= last) EndSelection();
      EraseLines(last, 1);
      if (m_dwCaretLine >= m_Lines.size() && !m_Lines.empty()) m_dwCaretLine = static_cast<DWORD>(m_Lines.size() - 1);
    }
    size_t from = 0;
    for (;;) {
      const size_t cut = added.find(separator, from);
      const std::string piece = added.substr(from, cut == std::string::npos ? std::string::npos : cut - from);
      const DWORD index = static_cast<DWORD>(m_Lines.size());
      InsertLineAt(index, piece, MeasureText(piece));
      if (cut == std::string::npos) break;
      from = cut + 1;
    }
    if (m_dwCaretLine >= m_Lines.size()) m_dwCaretLine = 0;
    m_dwCaretColumn = Utf8CharStart(m_Lines[m_dwCaretLine], m_dwCaretColumn);
  }
  RefreshContentSize();
  if (followed) {
    SetCaretPos(0, static_cast<DWORD>(m_Lines.size() - 1));
  } else {
    UpdateScrollBars();
  }
}

void CGuiTextBox::SetWrappedText(const char* text) {
  CXxxString wrapped(text != nullptr ? text : "");
  GuiWrapText(wrapped, m_ClientRect.Width(), m_pFont);
  AddLine(wrapped.GetText(), '\n');
}

CGuiString CGuiTextBox::GetText(char separator) const {
  std::string all;
  for (const std::string& line : m_Lines) {
    all += line;
    all.push_back(separator);
  }
  while (!all.empty() && all.back() == separator) all.pop_back();
  return CGuiString(all.data(), static_cast<int>(all.size()));
}

CGuiString CGuiTextBox::GetLine(DWORD index) const {
  if (index >= m_Lines.size()) return CGuiString();
  return CGuiString(m_Lines[index].data(), static_cast<int>(m_Lines[index].size()));
}

void CGuiTextBox::SetCaretPos(DWORD column, DWORD line) {
  const INT step = GetLineStep();
  const INT viewWidth = m_ClientRect.Width();
  const INT viewHeight = m_ClientRect.Height();
  INT firstVisible = 0;
  INT lastVisible = 0;
  if (m_bMultiline) {
    m_dwCaretLine = std::min<DWORD>(line, static_cast<DWORD>(m_Lines.size() - 1));
    firstVisible = m_nVertPos / step;
    lastVisible = firstVisible + viewHeight / step;
  } else {
    m_dwCaretLine = 0;
  }
  m_dwCaretColumn = Utf8CharStart(m_Lines[m_dwCaretLine], column);
  bool changed = false;
  const INT x = CaretX();
  if (x > viewWidth + m_nHorzPos) {
    m_nHorzPos = m_nCaretWidth + x - viewWidth;
    RefreshContentWidth();
    changed = true;
  } else if (x < m_nHorzPos) {
    m_nHorzPos = x;
    changed = true;
  }
  const auto caretLine = static_cast<std::int64_t>(m_dwCaretLine);
  bool below = false;
  if (m_bMultiline) {
    if (caretLine <= firstVisible) {
      const INT position = static_cast<INT>(caretLine * step);
      changed = changed || position != m_nVertPos;
      m_nVertPos = position;
    }
    if (caretLine >= lastVisible) {
      below = true;
      m_nVertPos = static_cast<INT>(step * (caretLine + 1) - viewHeight);
      RefreshContentHeight();
      changed = true;
    }
  }
  if (changed || below) UpdateScrollBars();
}

void CGuiTextBox::ScrollTo(INT pixels) {
  if (!m_bMultiline) return;
  m_nVertPos = pixels;
  UpdateScrollBars();
}

// ---------------------------------------------------------------------------
// Selection and clipboard

void CGuiTextBox::BeginSelection(DWORD column, DWORD line) {
  if (line >= m_Lines.size()) return;
  if (!m_Selection.active) {
    m_Selection.active = true;
    m_Selection.anchorLine = m_Selection.endLine = line;
    m_Selection.anchorColumn = m_Selection.endColumn = std::min<DWORD>(column, static_cast<DWORD>(m_Lines[line].size()));
  }
  m_Selection.startLine = line;
  m_Selection.startColumn = std::min<DWORD>(column, static_cast<DWORD>(m_Lines[line].size()));
}

INT CGuiTextBox::UpdateSelection(DWORD column, DWORD line) {
  if (line >= m_Lines.size()) return 0;
  column = Utf8CharStart(m_Lines[line], column);
  SSelection& s = m_Selection;
  // An anchor left behind by text that has since gone (a selection typed
  // over, lines removed) is taken to the nearest place that still exists.
  if (s.anchorLine >= m_Lines.size()) s.anchorLine = static_cast<DWORD>(m_Lines.size() - 1);
  s.anchorColumn = std::min<DWORD>(s.anchorColumn, static_cast<DWORD>(m_Lines[s.anchorLine].size()));
  s.active = true;
  if (line == s.anchorLine) {
    if (column == s.anchorColumn) {
      s.active = false;
      return 1;
    }
    s.startLine = s.endLine = line;
    s.startColumn = std::min(column, s.anchorColumn);
    s.endColumn = std::max(column, s.anchorColumn);
  } else if (line < s.anchorLine) {
    s.startLine = line, s.startColumn = column;
    s.endLine = s.anchorLine, s.endColumn = s.anchorColumn;
  } else {
    s.startLine = s.anchorLine, s.startColumn = s.anchorColumn;
    s.endLine = line, s.endColumn = column;
  }
  return 1;
}

void CGuiTextBox::SelectRange(DWORD startLine, DWORD startColumn, DWORD endLine, DWORD endColumn) {
  m_Selection = SSelection{};
  m_Selection.active = true;
  m_Selection.anchorLine = m_Selection.startLine = startLine;
  m_Selection.anchorColumn = m_Selection.startColumn = startColumn;
  m_Selection.endLine = endLine;
  m_Selection.endColumn = endColumn;
}

void CGuiTextBox::DeleteSelection() {
  if (!m_Selection.active) return;
  SSelection s = m_Selection;
  const DWORD lastLine = static_cast<DWORD>(m_Lines.size() - 1);
  s.startLine = std::min(s.startLine, lastLine);
  s.endLine = std::min(s.endLine, lastLine);
  s.startColumn = Utf8CharStart(m_Lines[s.startLine], s.startColumn);
  s.endColumn = Utf8CharStart(m_Lines[s.endLine], s.endColumn);
  DWORD caretColumn = s.startColumn;
  if (s.block) {
    const INT endX = ColumnX(s.endLine, s.endColumn);
    const INT startX = ColumnX(s.startLine, s.startColumn);
    const INT left = std::min(startX, endX);
    const INT right = std::max(startX, endX);
    for (DWORD line = s.startLine; line <= s.endLine; ++line) {
      const DWORD from = ColumnAtX(line, left);
      const DWORD to = std::max(from, ColumnAtX(line, right));
      const INT removed = ColumnX(line, to) - ColumnX(line, from);
      m_Lines[line].erase(from, to - from);
      const INT width = static_cast<INT>(m_Widths[line]) - removed;
      m_Widths[line] = width > 0 ? static_cast<DWORD>(width) : 0;
      if (line == s.startLine) caretColumn = from;
    }
    if (m_nWidest >= s.startLine && m_nWidest <= s.endLine) FindWidestLine();
  } else if (s.startLine == s.endLine) {
    std::string& text = m_Lines[s.startLine];
    const DWORD from = std::min(s.startColumn, s.endColumn);
    const DWORD to = std::max(s.startColumn, s.endColumn);
    const INT removed = ColumnX(s.startLine, to) - ColumnX(s.startLine, from);
    text.erase(from, to - from);
    const INT width = static_cast<INT>(m_Widths[s.startLine]) - removed;
    m_Widths[s.startLine] = width > 0 ? static_cast<DWORD>(width) : 0;
    if (m_nWidest == s.startLine) FindWidestLine();
    caretColumn = from;
  } else {
    const std::string rest = m_Lines[s.endLine].substr(s.endColumn);
    m_Lines[s.startLine].erase(s.startColumn);
    m_Lines[s.startLine] += rest;
    EraseLines(s.startLine + 1, s.endLine - s.startLine);
    FindWidestLine();
    MeasureLine(s.startLine);
  }
  EndSelection();
  if (m_bMultiline) {
    RefreshContentSize();
    UpdateScrollBars();
  } else {
    RefreshContentWidth();
  }
  SetCaretPos(caretColumn, s.startLine);
}

void CGuiTextBox::Copy() {
  if (m_bPassword || !m_Selection.active) return;
  const SSelection& s = m_Selection;
  std::string text;
  if (s.startLine == s.endLine) {
    const std::string& line = m_Lines[s.startLine];
    const DWORD from = std::min<DWORD>(s.startColumn, static_cast<DWORD>(line.size()));
    const DWORD to = std::min<DWORD>(std::max(s.endColumn, from), static_cast<DWORD>(line.size()));
    text = line.substr(from, to - from);
  } else {
    for (DWORD line = s.startLine; line <= s.endLine && line < m_Lines.size(); ++line) {
      const std::string& t = m_Lines[line];
      if (line == s.startLine) {
        text += t.substr(std::min<size_t>(s.startColumn, t.size()));
      } else if (line == s.endLine) {
        text += t.substr(0, std::min<size_t>(s.endColumn, t.size()));
      } else {
        text += t;
      }
      if (line != s.endLine) text.push_back('\n');
    }
  }
  GuiCopyText(text.c_str());
}

void CGuiTextBox::Cut() {
  Copy();
  DeleteSelection();
}

void CGuiTextBox::InsertAtCaret(const std::string& bytes) {
  m_Lines[m_dwCaretLine].insert(m_dwCaretColumn, bytes);
  MeasureLine(m_dwCaretLine);
}

void CGuiTextBox::Paste() {
  const CXxxString clip = GuiPasteText();
  if (m_Selection.active) DeleteSelection();
  if (clip.GetLength() == 0) return;
  // Only what can be used is looked at: a single-line box's first line,
  // and with a limit its bytes and the longest character more (so that a
  // character crossing the limit is read whole). Broken sequences from
  // other programs become replacement characters.
  size_t take = static_cast<size_t>(clip.GetLength());
  if (!m_bMultiline) {
    const void* feed = std::memchr(clip.GetText(), '\n', take);
    if (feed != nullptr) take = static_cast<size_t>(static_cast<const char*>(feed) - clip.GetText());
  }
  if (HasLimitText()) take = std::min<size_t>(take, static_cast<size_t>(m_dwLimit) + 4);
  std::string text = GuiSanitizeUtf8(clip.GetText(), take);
  if (HasLimitText()) text.resize(CutToLimit(text, m_dwLimit));
  // Refused characters become "_", whole characters.
  std::string clean;
  clean.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    DWORD code = 0;
    const size_t n =
        static_cast<size_t>(DecodeUtf8Sequence(text.data() + i, static_cast<int>(std::min<size_t>(text.size() - i, 4)), code));
    if (code < 0x80 && code != '\n' && !IsCharAllowed(static_cast<BYTE>(code))) {
      clean.push_back('_');
    } else {
      clean.append(text, i, n);
    }
    i += n;
  }
  if (!m_bMultiline) {
    if (HasLimitText()) {
      const size_t length = m_Lines[0].size();
      const size_t room = length < m_dwLimit ? m_dwLimit - length : 0;
      clean.resize(CutToLimit(clean, room));
    }
    if (clean.empty()) return;
    InsertAtCaret(clean);
    RefreshContentWidth();
    SetCaretPos(m_dwCaretColumn + static_cast<DWORD>(clean.size()), 0);
    return;
  }
  const std::string tail = m_Lines[m_dwCaretLine].substr(m_dwCaretColumn);
  m_Lines[m_dwCaretLine].erase(m_dwCaretColumn);
  DWORD line = m_dwCaretLine;
  size_t from = 0;
  DWORD column = 0;
  for (bool first = true;; first = false) {
    const size_t cut = clean.find('\n', from);
    const std::string piece = clean.substr(from, cut == std::string::npos ? std::string::npos : cut - from);
    if (first) {
      m_Lines[line] += piece;
      column = static_cast<DWORD>(m_Lines[line].size());
    } else {
      ++line;
      InsertLineAt(line, piece, 0);
      column = static_cast<DWORD>(piece.size());
    }
    if (cut == std::string::npos) break;
    from = cut + 1;
  }
  m_Lines[line] += tail;
  for (DWORD i = m_dwCaretLine; i <= line; ++i) m_Widths[i] = MeasureText(m_Lines[i]);
  FindWidestLine();
  RefreshContentSize();
  UpdateScrollBars();
  SetCaretPos(column, line);
}

void CGuiTextBox::DeleteLine() {
  EndSelection();
  if (m_Lines.size() < 2) {
    m_Lines[0].clear();
    m_Widths[0] = 0;
  } else {
    EraseLines(m_dwCaretLine, 1);
    if (m_dwCaretLine >= m_Lines.size()) m_dwCaretLine = static_cast<DWORD>(m_Lines.size() - 1);
  }
  m_dwCaretColumn = 0;
  if (m_bMultiline) {
    RefreshContentSize();
    UpdateScrollBars();
  }
}

// ---------------------------------------------------------------------------
// Keys

INT CGuiTextBox::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  if (down == 0) return 0;
  INT handled = 0;
  if (event.dwWideChar >= 32) {
    handled = OnCharacter(event);
  } else {
    handled = OnVirtualKey(event) ? 1 : 0;
  }
  m_dwLastInput = GetTickCount();
  return handled;
}

INT CGuiTextBox::OnCharacter(const SGuiKeyEvent& event) {
  if (m_bReadOnly || !IsCharAllowed(event.chCharacter)) return 0;
  const std::string bytes = GuiEncodeUtf8(event.dwWideChar);
  std::string& line = m_Lines[m_dwCaretLine];
  const size_t length = line.size() - (m_Selection.active && m_Selection.startLine == m_Selection.endLine &&
                                               m_Selection.startLine == m_dwCaretLine && !m_Selection.block
                                           ? m_Selection.endColumn - m_Selection.startColumn
                                           : 0);
  const DWORD replaced = m_bOverwrite ? CharLengthAt() : 0;
  if (HasLimitText() && length - replaced + bytes.size() > m_dwLimit) return 0;
  if (m_Selection.active) DeleteSelection();
  std::string& caretLine = m_Lines[m_dwCaretLine];
  if (m_bOverwrite && m_dwCaretColumn < caretLine.size()) {
    caretLine.replace(m_dwCaretColumn, CharLengthAt(), bytes);
  } else {
    caretLine.insert(m_dwCaretColumn, bytes);
  }
  MeasureLine(m_dwCaretLine);
  SetCaretPos(m_dwCaretColumn + static_cast<DWORD>(bytes.size()), m_dwCaretLine);
  m_TextChanged.Broadcast<CCollectAll<INT>>(this, m_Lines[m_dwCaretLine].c_str());
  RefreshContentWidth();
  if (m_bMultiline) UpdateScrollBars();
  return 1;
}

void CGuiTextBox::ApplyShiftRule(const SGuiKeyEvent& event, DWORD oldColumn, DWORD oldLine) {
  if (event.bShift == 0) {
    EndSelection();
    return;
  }
  if (!m_Selection.active) {
    BeginSelection(oldColumn, oldLine);
    m_Selection.block = event.bAlt != 0;
  }
  UpdateSelection(m_dwCaretColumn, m_dwCaretLine);
}

void CGuiTextBox::KeyEnter() {
  DeleteSelection();
  std::string& line = m_Lines[m_dwCaretLine];
  if (m_dwCaretColumn != 0) {
    std::string rest = line.substr(m_dwCaretColumn);
    line.erase(m_dwCaretColumn);
    MeasureLine(m_dwCaretLine);
    const DWORD width = QuickWidth(rest);
    InsertLineAt(m_dwCaretLine + 1, std::move(rest), width);
  } else {
    InsertLineAt(m_dwCaretLine, std::string(), 0);
  }
  RefreshContentSize();
  SetCaretPos(0, m_dwCaretLine + 1);
  UpdateScrollBars();
}

void CGuiTextBox::KeyBackspace() {
  if (!m_Selection.active) {
    if (m_dwCaretColumn > 0) {
      SelectRange(m_dwCaretLine, m_dwCaretColumn - PrevCharLength(), m_dwCaretLine, m_dwCaretColumn);
    } else if (m_dwCaretLine > 0) {
      const DWORD above = m_dwCaretLine - 1;
      SelectRange(above, static_cast<DWORD>(m_Lines[above].size()), m_dwCaretLine, 0);
    } else {
      return;
    }
  }
  DeleteSelection();
}

void CGuiTextBox::KeyDelete(bool shift) {
  if (shift) {
    Copy();
    DeleteSelection();
    return;
  }
  if (!m_Selection.active) {
    const std::string& line = m_Lines[m_dwCaretLine];
    if (m_dwCaretColumn < line.size()) {
      SelectRange(m_dwCaretLine, m_dwCaretColumn, m_dwCaretLine, m_dwCaretColumn + CharLengthAt());
    } else if (m_dwCaretLine + 1 < m_Lines.size()) {
      SelectRange(m_dwCaretLine, m_dwCaretColumn, m_dwCaretLine + 1, 0);
    } else {
      return;
    }
  }
  DeleteSelection();
}

bool CGuiTextBox::OnVirtualKey(const SGuiKeyEvent& event) {
  const DWORD key = event.dwVirtualKey;
  const bool ctrl = event.bCtrl != 0;
  const bool plainCtrl = ctrl && event.bAlt == 0;
  const DWORD oldLine = m_dwCaretLine;
  const DWORD oldColumn = m_dwCaretColumn;
  const DWORD last = static_cast<DWORD>(m_Lines.size() - 1);
  if (plainCtrl && (key == 'C' || key == kLowerC)) {
    Copy();
    return true;
  }
  if (plainCtrl && !m_bReadOnly && (key == 'X' || key == kLowerX)) {
    Cut();
    return true;
  }
  if (plainCtrl && !m_bReadOnly && (key == 'V' || key == kLowerV)) {
    Paste();
    return true;
  }
  if (plainCtrl && !m_bReadOnly && (key == 'Y' || key == kLowerY)) {
    DeleteLine();
    return true;
  }
  switch (key) {
    case VK_INSERT:
      if (m_bReadOnly) return false;
      if (ctrl) {
        Copy();
      } else if (event.bShift != 0) {
        Paste();
      } else {
        SetPropertyByIndex(m_nPropOverwrite, !m_bOverwrite);
      }
      return true;
    case VK_RETURN:
      if (m_bReadOnly) return false;
      if (m_bMultiline) {
        KeyEnter();
        return true;
      }
      if (event.bRepeat != 0) return false;
      m_EnterPressed.Broadcast<CCollectAll<INT>>(this, m_Lines[0].c_str());
      return true;
    case VK_HOME:
      SetCaretPos(0, ctrl ? 0 : m_dwCaretLine);
      break;
    case VK_END:
      if (ctrl) {
        SetCaretPos(static_cast<DWORD>(m_Lines[last].size()), last);
      } else {
        SetCaretPos(static_cast<DWORD>(m_Lines[m_dwCaretLine].size()), m_dwCaretLine);
      }
      break;
    case VK_PRIOR:
    case VK_NEXT: {
      const DWORD page = static_cast<DWORD>(std::max(m_ClientRect.Height() / GetLineStep(), 0));
      const DWORD line = key == VK_PRIOR ? (m_dwCaretLine > page ? m_dwCaretLine - page : 0)
                                         : static_cast<DWORD>(std::min<std::uint64_t>(
                                               static_cast<std::uint64_t>(m_dwCaretLine) + page, last));
      SetCaretPos(m_dwCaretColumn, line);
      return true;
    }
    case VK_UP:
    case VK_DOWN: {
      const INT x = CaretX();
      const bool up = key == VK_UP;
      if (up ? m_dwCaretLine > 0 : m_dwCaretLine < last) {
        m_dwCaretLine += up ? -1 : 1;
        m_dwCaretColumn = Utf8CharStart(m_Lines[m_dwCaretLine], m_dwCaretColumn);
      }
      SetCaretColumnFromX(x);
      SetCaretPos(m_dwCaretColumn, m_dwCaretLine);
      break;
    }
    case VK_LEFT:
      if (m_dwCaretColumn > 0) {
        SetCaretPos(ctrl ? WordLeft() : m_dwCaretColumn - PrevCharLength(), m_dwCaretLine);
      } else if (m_bMultiline && m_dwCaretLine > 0) {
        SetCaretPos(static_cast<DWORD>(m_Lines[m_dwCaretLine - 1].size()), m_dwCaretLine - 1);
      }
      break;
    case VK_RIGHT:
      if (m_dwCaretColumn < m_Lines[m_dwCaretLine].size()) {
        SetCaretPos(m_dwCaretColumn + CharLengthAt(), m_dwCaretLine);
      } else if (m_bMultiline && m_dwCaretLine < last) {
        SetCaretPos(0, m_dwCaretLine + 1);
      }
      break;
    case VK_BACK:
      if (m_bReadOnly) return false;
      KeyBackspace();
      return true;
    case VK_DELETE:
      if (m_bReadOnly) return false;
      KeyDelete(event.bShift != 0);
      return true;
    default:
      return false;
  }
  ApplyShiftRule(event, oldColumn, oldLine);
  return true;
}

// ---------------------------------------------------------------------------
// Mouse

INT CGuiTextBox::OnMouseEvent(const SGuiMouseEvent& event) {
  const SRect& c = m_ClientRect;
  const bool overText = event.x >= c.left && event.x <= c.right && event.y >= c.top && event.y <= c.bottom;
  GuiSetCursorShape(overText && !m_bReadOnly ? GUI_CURSOR_IBEAM : GUI_CURSOR_NORMAL);
  if (RouteMouse(event)) return 1;
  if (m_bIgnoreMouse) return 1;
  if (event.bLeftHeld == 0 && GuiGetCapture() == this) GuiSetCapture(nullptr, false);
  const bool moveHeld = event.bLeftPressed == 0 && event.bLeftHeld != 0 && (event.nDx != 0 || event.nDy != 0);
  if (event.bLeftPressed != 0 || moveHeld) {
    const INT x = std::max(static_cast<INT>(event.x) + static_cast<std::int16_t>(m_nHorzPos) -
                               static_cast<std::int16_t>(c.left),
                           0);
    const INT y = std::max(static_cast<INT>(event.y) + static_cast<std::int16_t>(m_nVertPos) -
                               static_cast<std::int16_t>(c.top),
                           0);
    const DWORD line = std::min<DWORD>(static_cast<DWORD>(y / GetLineStep()), static_cast<DWORD>(m_Lines.size() - 1));
    m_dwCaretLine = m_bMultiline ? line : 0;
    SetCaretColumnFromX(x - AlignOffset(m_dwCaretLine));
    SetCaretPos(m_dwCaretColumn, m_dwCaretLine);
    if (moveHeld) {
      UpdateSelection(m_dwCaretColumn, m_dwCaretLine);
    } else if (event.bDoubleClick != 0) {
      EndSelection();
      const DWORD left = WordLeft();
      const DWORD right = WordRight();
      BeginSelection(left, m_dwCaretLine);
      UpdateSelection(right, m_dwCaretLine);
      SetCaretPos(right, m_dwCaretLine);
    } else {
      EndSelection();
      m_Selection.block = event.abModifiers[2] != 0;
      BeginSelection(m_dwCaretColumn, m_dwCaretLine);
      GuiSetCapture(this, false);
    }
  } else if (event.bRightPressed != 0) {
    if (m_bReadOnly) {
      Copy();
    } else {
      Paste();
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Drawing

bool CGuiTextBox::CaretVisible() const {
  if (GuiGetFocus() != this || m_bReadOnly) return false;
  return ((GetTickCount() - m_dwLastInput) & BLINK_BIT) == 0;
}

void CGuiTextBox::DrawSelection(BYTE alpha) {
  const SSelection& s = m_Selection;
  const DWORD colour = (m_dwSelectionColor & 0xFFFFFFu) | static_cast<DWORD>(std::min<BYTE>(alpha, kSelectionAlpha)) << 24;
  CW3Texture* light = GuiGetControlTexture(GUI_PIECE_LIGHT);
  const INT step = GetLineStep();
  const DWORD lastLine = static_cast<DWORD>(m_Lines.size() - 1);
  const DWORD startLine = std::min(s.startLine, lastLine);
  const DWORD endLine = std::min(s.endLine, lastLine);
  const auto fill = [&](INT left, INT top, INT right, INT bottom) {
    const SRect r{left, top, right, bottom};
    GuiDrawImage(light, &r, nullptr, nullptr, colour, 0, 0, 1, nullptr, 0);
  };
  const INT top = static_cast<INT>(static_cast<std::int64_t>(startLine) * step - m_nVertPos);
  const INT bottom = static_cast<INT>((static_cast<std::int64_t>(endLine) + 1) * step - m_nVertPos);
  const INT startX = ColumnX(startLine, s.startColumn) + AlignOffset(startLine) - m_nHorzPos;
  const INT endX = ColumnX(endLine, s.endColumn) + AlignOffset(endLine) - m_nHorzPos;
  if (s.block || startLine == endLine) {
    fill(std::min(startX, endX), top, std::max(startX, endX), bottom);
    return;
  }
  const INT extra = GuiGetCharAdvance(m_pFont, 'a');
  const auto lineEnd = [&](DWORD line) {
    const INT width = m_bPassword ? ColumnX(line, static_cast<DWORD>(m_Lines[line].size())) : static_cast<INT>(m_Widths[line]);
    return width + AlignOffset(line) + extra - m_nHorzPos;
  };
  // Only the visible middle lines are filled.
  const INT viewHeight = m_ClientRect.Height();
  const DWORD firstVisible = static_cast<DWORD>(std::max(m_nVertPos, 0) / step);
  const DWORD lastVisible = firstVisible + static_cast<DWORD>(viewHeight / step) + 1;
  fill(startX, top, lineEnd(startLine), top + step);
  for (DWORD line = std::max(startLine + 1, firstVisible); line < endLine && line <= lastVisible; ++line) {
    const INT y = static_cast<INT>(static_cast<std::int64_t>(line) * step - m_nVertPos);
    fill(AlignOffset(line) - m_nHorzPos, y, lineEnd(line), y + step);
  }
  fill(AlignOffset(endLine) - m_nHorzPos, bottom - step, endX, bottom);
}

INT CGuiTextBox::Draw() {
  GuiPushClipRect(m_ObjectRect, true);
  DrawBackground();
  GuiPushClipRect(m_ClientRect, true);
  BYTE alpha = m_byTransparency;
  if (IsDisabled()) alpha = std::min<BYTE>(alpha, kDisabledAlpha);
  const INT step = GetLineStep();
  const INT height = GetLineHeight();
  const DWORD lastLine = static_cast<DWORD>(m_Lines.size() - 1);
  DWORD first = 0;
  DWORD last = lastLine;
  if (m_bMultiline) {
    first = static_cast<DWORD>(std::max(m_nVertPos, 0) / step);
    last = std::min<std::uint64_t>(static_cast<std::uint64_t>(first) + m_ClientRect.Height() / step + 1, lastLine);
  }
  if (!m_bMultiline) m_nVertPos = -((m_ClientRect.Height() - height) / 2);
  if (m_Selection.active) DrawSelection(alpha);
  DWORD colour = m_dwFontColor;
  if ((colour >> 24) == 0) colour |= static_cast<DWORD>(alpha) << 24;
  if (alpha != 0) {
    if (m_bPassword) {
      const std::string masked = Masked(0);
      GuiDrawTextEx(AlignOffset(0) - m_nHorzPos, -m_nVertPos, masked.c_str(), static_cast<INT>(masked.size()), colour,
                    m_pFont, kTabSize);
    } else {
      for (DWORD line = first; line <= last && first <= lastLine; ++line) {
        const std::string& text = m_Lines[line];
        if (text.empty()) continue;
        const INT y = static_cast<INT>(static_cast<std::int64_t>(line) * step - m_nVertPos);
        GuiDrawTextEx(AlignOffset(line) - m_nHorzPos, y, text.c_str(), static_cast<INT>(text.size()), colour, m_pFont,
                      kTabSize);
      }
    }
  }
  DWORD caretColour = (m_dwFontColor & 0xFFFFFFu) | static_cast<DWORD>(alpha) << 24;
  if (m_bOverwrite) {
    const std::string& text = m_Lines[m_dwCaretLine];
    DWORD code = 'a';
    if (m_dwCaretColumn < text.size()) {
      DecodeUtf8Sequence(text.data() + m_dwCaretColumn, static_cast<int>(text.size() - m_dwCaretColumn), code);
    }
    m_nCaretWidth = GuiGetCharAdvance(m_pFont, code);
    caretColour = (m_dwFontColor & 0xFFFFFFu) | 0x80000000u;
  } else {
    m_nCaretWidth = 1;
  }
  if (CaretVisible()) {
    const INT x = AlignOffset(m_dwCaretLine) + CaretX() - m_nHorzPos;
    const INT y = static_cast<INT>(static_cast<std::int64_t>(m_dwCaretLine) * step - m_nVertPos);
    const SRect r{x, y, x + m_nCaretWidth, y + height};
    GuiDrawImage(GuiGetControlTexture(GUI_PIECE_LIGHT), &r, nullptr, nullptr, caretColour, 0, 0, 1, nullptr, 0);
  }
  GuiPopClipRect();
  DrawFrame();
  if (m_bMultiline) DrawBars();
  GuiPopClipRect();
  return 1;
}

namespace ui {

void SetControlText(CGuiObject* control, const char* text, char separator) {
  if (control == nullptr || control->GetClassType() != GUI_CLASS_TEXTBOX) return;
  // A copy: the text may be the box's own.
  const std::string copy(text != nullptr ? text : "");
  static_cast<CGuiTextBox*>(control)->AddLine(copy.c_str(), separator);
}

}  // namespace ui
