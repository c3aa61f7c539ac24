// The text field: a single-line input (chat line, file name, player name,
// password) or a multi-line editor and log. The text is an array of UTF-8
// lines with a cached pixel width per line and the index of the widest;
// it is edited with a caret and a stream or block selection from the
// keyboard and the mouse, talks to the clipboard and scrolls through its
// scroll area, whose view is the box's client rectangle.
#pragma once

#include <string>
#include <vector>

#include "gui/GuiEventSinks.h"
#include "gui/GuiObject.h"
#include "gui/controls/GuiScrollArea.h"

class CGuiTextBox;
// TextChanged: (box, caret line's text); EnterPressed: (box, first line's
// text). Every sink is called.
using CGuiTextBoxEventList = CEventSinkList<INT, CGuiTextBox*, const char*>;
using CGuiTextBoxEventSink = CEventSink<INT, CGuiTextBox*, const char*>;

class CGuiTextBox : public CGuiObject, public CGuiScrollArea {
 public:
  // No limit on a line's length.
  static constexpr DWORD NO_LIMIT = 0xFFFFFFFFu;
  // The caret shows while (now - last input) has this bit clear.
  static constexpr DWORD BLINK_BIT = 0x200;

  struct SSelection {
    bool active = false;
    bool block = false;
    DWORD anchorLine = 0, anchorColumn = 0;
    DWORD startLine = 0, startColumn = 0;
    DWORD endLine = 0, endColumn = 0;
  };

  CGuiTextBox(const char* name, const SRect& rect, CW3Font* font = nullptr);
  ~CGuiTextBox() override;

  INT GetClassType() const override { return GUI_CLASS_TEXTBOX; }
  INT OnMouseEvent(const SGuiMouseEvent& event) override;
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;
  INT SetProperty(INT index, const SGuiPropertyValue& value) override;
  INT Draw() override;
  bool LoadXmlText(const char* text) override;
  void SetObjectRect(INT left, INT top, INT right, INT bottom) override;
  void SetTransparency(BYTE transparency) override;

  // One empty line, no selection, the caret and both positions at 0.
  void Clear();
  // Appends the text cut at each separator (see the class notes).
  void AddLine(const char* text, char separator);
  // The text wrapped to the client width and added with line feeds.
  void SetWrappedText(const char* text);
  // All lines, each followed by the separator, trailing separators removed.
  CGuiString GetText(char separator) const;
  // The line; empty past the last one.
  CGuiString GetLine(DWORD index) const;
  // The caret at the line (at most the last) and column (at most the
  // line's length, at a character's start), scrolled into view.
  void SetCaretPos(DWORD column, DWORD line);
  // A multi-line box's vertical position.
  void ScrollTo(INT pixels);
  void BeginSelection(DWORD column, DWORD line);
  // 0 for a line past the last; else the selection spans from the anchor.
  INT UpdateSelection(DWORD column, DWORD line);
  void DeleteSelection();
  void Copy();
  void Cut();
  void Paste();
  void DeleteLine();
  // Only a single-line box becomes a password box.
  void SetPassword(bool on) { m_bPassword = on && !m_bMultiline; }
  void SetPasswordChar(char c) { m_chPasswordChar = c; }
  bool IsMultiline() const { return m_bMultiline; }
  void SetMultiline(bool on);
  bool HasLimitText() const { return m_dwLimit != NO_LIMIT; }
  void SetIgnoreMouse(bool on) { m_bIgnoreMouse = on; }
  // Characters typing refuses and pasting replaces.
  void SetExcludedChars(const char* chars) { m_ExcludedChars = chars != nullptr ? chars : ""; }
  bool IsCharAllowed(BYTE c) const;

  // State for the owner and the tests.
  DWORD GetLineCount() const { return static_cast<DWORD>(m_Lines.size()); }
  const std::string& LineText(DWORD index) const { return m_Lines[index]; }
  DWORD GetLineWidth(DWORD index) const { return m_Widths[index]; }
  DWORD GetWidthCount() const { return static_cast<DWORD>(m_Widths.size()); }
  DWORD GetWidestLine() const { return m_nWidest; }
  DWORD GetCaretLine() const { return m_dwCaretLine; }
  DWORD GetCaretColumn() const { return m_dwCaretColumn; }
  const SSelection& GetSelection() const { return m_Selection; }
  bool IsReadOnly() const { return m_bReadOnly; }
  bool IsPassword() const { return m_bPassword; }
  bool IsOverwrite() const { return m_bOverwrite; }
  DWORD GetLimit() const { return m_dwLimit; }
  CW3Font* GetFont() const { return m_pFont; }
  INT GetLineHeight() const;
  INT GetLineStep() const;
  INT GetCaretWidth() const { return m_nCaretWidth; }
  DWORD GetLastInputTime() const { return m_dwLastInput; }
  // The caret's pixel x in its line (password characters in a password box).
  INT CaretX() const;
  // Whether the next drawing shows the caret.
  bool CaretVisible() const;
  // Word bounds around the caret.
  DWORD WordLeft() const;
  DWORD WordRight() const;
  // The pixel x of a column of a line, and the column at a pixel x.
  INT ColumnX(DWORD line, DWORD column) const;
  DWORD ColumnAtX(DWORD line, INT x) const;
  INT AlignOffset(DWORD line) const;

  CGuiTextBoxEventList m_TextChanged;
  CGuiTextBoxEventList m_EnterPressed;

 private:
  INT OnCharacter(const SGuiKeyEvent& event);
  // The key's action; false for a key without a rule.
  bool OnVirtualKey(const SGuiKeyEvent& event);
  void ApplyShiftRule(const SGuiKeyEvent& event, DWORD oldColumn, DWORD oldLine);
  void KeyEnter();
  void KeyBackspace();
  void KeyDelete(bool shift);
  DWORD PrevCharLength() const;
  DWORD CharLengthAt() const;
  void SetCaretColumnFromX(INT x);
  // Width and widest-line upkeep.
  DWORD MeasureText(const std::string& text) const;
  DWORD QuickWidth(const std::string& text) const;
  void MeasureLine(DWORD line);
  void SetLineWidth(DWORD line, DWORD width);
  void FindWidestLine();
  void InsertLineAt(DWORD index, std::string text, DWORD width);
  void EraseLines(DWORD first, DWORD count);
  void InsertLine(const std::string* text);
  void RefreshContentWidth();
  void RefreshContentHeight();
  void RefreshContentSize() {
    RefreshContentWidth();
    RefreshContentHeight();
  }
  void EndSelection() { m_Selection.active = false; }
  void SelectRange(DWORD startLine, DWORD startColumn, DWORD endLine, DWORD endColumn);
  // The password run as long as the line's characters.
  std::string Masked(DWORD line) const;
  // Inserts bytes at the caret of the caret line.
  void InsertAtCaret(const std::string& bytes);
  void DrawSelection(BYTE alpha);

  std::vector<std::string> m_Lines;
  std::vector<DWORD> m_Widths;
  DWORD m_nWidest = 0;
  std::string m_ExcludedChars;
  INT m_nCaretWidth = 1;
  DWORD m_dwCaretLine = 0;
  DWORD m_dwCaretColumn = 0;
  DWORD m_dwLastInput = 0;
  SSelection m_Selection;
  INT m_eAlign = GUI_ALIGN_NOALIGN;
  signed char m_chLineSpace = 1;
  bool m_bMultiline = true;
  bool m_bIgnoreMouse = false;
  bool m_bReadOnly = false;
  bool m_bOverwrite = false;
  bool m_bPassword = false;
  char m_chPasswordChar = '*';
  DWORD m_dwLimit = NO_LIMIT;
  CW3Font* m_pFont = nullptr;
  DWORD m_dwFontColor = 0xFF000000u;
  DWORD m_dwSelectionColor = 0x008888FFu;
  INT m_nPropFont = -1;
  INT m_nPropMultiline = -1;
  INT m_nPropReadOnly = -1;
  INT m_nPropOverwrite = -1;
  INT m_nPropLineSpace = -1;
  INT m_nPropPassword = -1;
  INT m_nPropLimitText = -1;
};

// UTF-8 helpers of the text box, shared with its tests and fuzz target.
// The code point as UTF-8 (U+FFFD for surrogates and values past U+10FFFF).
std::string GuiEncodeUtf8(DWORD code);
// Every byte that does not begin a well-formed sequence becomes U+FFFD.
std::string GuiSanitizeUtf8(const char* text, size_t length);
// Whether the bytes are well-formed UTF-8.
bool GuiIsValidUtf8(const std::string& text);

namespace ui {
// Adds the text to a text box as its line (a single-line box then shows
// exactly this text); any other control, or none, is left as it is.
void SetControlText(CGuiObject* control, const char* text, char separator);
}  // namespace ui
