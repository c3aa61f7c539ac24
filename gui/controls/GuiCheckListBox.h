// A flat list of text rows, each with a check image in front: rows are
// checked, selected (filled with the highlight colour) and one is the
// caret row. With single selection a click on a row's image toggles its
// check; with multiple selection rows are selected by the mouse (Shift for
// ranges, dragging, Ctrl+A, Ctrl+I) and a click on an image toggles every
// selected row. Space toggles from the keyboard.
#pragma once

#include <string>
#include <vector>

#include "gui/GuiEventSinks.h"
#include "gui/GuiObject.h"
#include "gui/controls/GuiScrollArea.h"

class CGuiCheckListBox;
// (list, row index, on image); every sink is called.
using CGuiRowToggledList = CEventSinkList<INT, CGuiCheckListBox*, INT, bool>;
using CGuiRowToggledSink = CEventSink<INT, CGuiCheckListBox*, INT, bool>;

class CGuiCheckListBox : public CGuiObject, public CGuiScrollArea {
 public:
  static constexpr DWORD ROW_CHECKED = 1;
  static constexpr DWORD ROW_SELECTED = 2;
  static constexpr INT PIECE_IMAGE_ON = 24;
  static constexpr INT PIECE_IMAGE_OFF = 23;
  static constexpr INT IMAGE_GAP = 4;
  // The image zone's width without ImageOn.
  static constexpr INT NO_IMAGE_ZONE = 5;
  static constexpr DWORD DISABLED_TEXT = 0xFFA4A4A4u;

  struct SRow {
    DWORD dwFlags = 0;
    std::string text;
    DWORD dwUserData = 0;
  };

  CGuiCheckListBox(const char* name, const SRect& rect, CW3Font* font = nullptr);
  ~CGuiCheckListBox() override;

  INT GetClassType() const override { return GUI_CLASS_CHECKLISTBOX; }
  INT OnMouseEvent(const SGuiMouseEvent& event) override;
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;
  INT Draw() override;
  void SetObjectRect(INT left, INT top, INT right, INT bottom) override;
  void SetTransparency(BYTE transparency) override;
  virtual void ToggleRow(INT row, bool onImage);

  void AddCheckRow(const char* text, bool selected, bool checked, DWORD userData);
  void ClearRows();
  void SetRowChecked(INT row, bool checked);
  bool IsRowChecked(INT row) const;
  void SetRowSelected(INT row, bool selected);
  bool IsRowSelected(INT row) const;
  CGuiString GetCaretText() const;

  INT GetRowCount() const { return static_cast<INT>(m_Rows.size()); }
  const SRow& GetRow(INT row) const { return m_Rows[static_cast<size_t>(row)]; }
  INT GetCaretRow() const { return m_nCaretRow; }
  // Makes the row the current one (-1: none).
  void SetCaretRow(INT row) { m_nCaretRow = ValidRow(row) ? row : -1; }
  bool IsMultiselect() const { return m_bMultiselect; }
  void SetMultiselect(bool on) { m_bMultiselect = on; }
  INT GetRowHeight() const;
  // The row under a point of the client rectangle; -1 for none.
  INT RowAt(INT y) const;
  // The top of a row in the client rectangle.
  INT RowTop(INT row) const;

  CGuiRowToggledList m_OnRowToggled;

 private:
  INT ImageOnWidth() const;
  void UpdateContent();
  bool ValidRow(INT row) const { return row >= 0 && row < GetRowCount(); }

  bool m_bMultiselect = false;
  CW3Font* m_pFont = nullptr;
  INT m_nRowSpace = 0;
  INT m_nImageGap = IMAGE_GAP;
  CW3Texture* m_pImageOn = nullptr;
  CW3Texture* m_pImageOff = nullptr;
  CW3Texture* m_pImagePressing = nullptr;
  DWORD m_dwFontColor = 0x00FEFEFEu;
  DWORD m_dwHighlightedFontColor = 0x00FFF037u;
  DWORD m_dwFocusedFontColor = 0x00FFF037u;
  DWORD m_dwCaretColor = 0x804E2905u;
  DWORD m_dwHighlightedCaretColor = 0x4061370Eu;
  std::vector<SRow> m_Rows;
  INT m_nCaretRow = -1;
  bool m_bPressSelects = false;
  bool m_bPointerOnImage = false;
  bool m_bPressOnImage = false;
  INT m_nPressedRow = -1;
};
