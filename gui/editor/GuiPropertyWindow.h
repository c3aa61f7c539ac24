// The layout editor's "Properties" window: every named property of the
// editor's primary selection as a numbered table of names and values. A
// click on a value edits it in place (a combo box for the enumerated
// kinds, a text box otherwise) and the new value goes to every selected
// object that has the property; the "SizeEdit" box resizes them all.
#pragma once

#include <string>
#include <vector>

#include "gui/GuiWindow.h"
#include "gui/controls/GuiComboBox.h"
#include "gui/controls/GuiTextBox.h"

class CW3Font;

class CGuiPropertyWindow : public CGuiWindow {
 public:
  CGuiPropertyWindow(const char* name, const SRect& rect);
  ~CGuiPropertyWindow() override;

  INT OnMouseEvent(const SGuiMouseEvent& event) override;
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;
  INT Draw() override;
  void Close() override;

  void SetObject(CGuiObject* object);
  void Refresh();
  // False (nothing changes) while a value is edited.
  bool Scroll(INT delta);
  bool IsEditing() const { return m_Edit.IsVisible() || m_Combo.IsVisible(); }
  void CancelEdit();
  // Starts editing the property of the row (counted from the first
  // visible one); the control used.
  CGuiObject* BeginEdit(const SRect& rect, INT row);
  void CommitValue(CGuiObject* control, const char* text);
  void CommitSize(const char* text);

  // The value of property index as the window shows it.
  static std::string ValueText(const CGuiObject* object, INT index);

  CGuiObject* GetObject() const { return m_pObject; }
  const std::string& GetTitle() const { return m_Title; }
  const std::string& GetListing() const { return m_Listing; }
  std::string GetSizeText() const;
  INT GetFirstVisibleRow() const { return m_nFirstRow; }
  INT GetEditIndex() const { return m_nEditIndex; }
  INT GetValueColumn() const { return m_nValueColumn; }
  INT GetFirstRowY() const { return m_nFirstRowY; }
  INT GetRowHeight() const { return m_nRowHeight; }
  INT GetLeftMargin() const { return m_nLeftMargin; }
  CGuiTextBox& GetSizeBox() { return m_SizeBox; }
  CGuiTextBox& GetValueEdit() { return m_Edit; }
  CGuiComboBox& GetValueCombo() { return m_Combo; }

 private:
  INT OnEditEnter(CGuiTextBox* box, const char* text);
  INT OnComboChosen(CGuiComboBox* box, const char* text);
  INT OnSizeEnter(CGuiTextBox* box, const char* text);

  CGuiObject* m_pObject = nullptr;
  std::vector<std::string> m_Names;
  std::string m_Listing;
  std::string m_Title;
  INT m_nValueColumn = 180;
  INT m_nLeftMargin = 0;
  INT m_nFirstRowY = 34;
  INT m_nRowHeight = 24;
  CW3Font* m_pFont = nullptr;
  INT m_nFirstRow = 0;
  INT m_nEditIndex = -1;
  CGuiTextBox m_SizeBox;
  CGuiTextBox m_Edit;
  CGuiComboBox m_Combo;
  CGuiTextBoxEventSink m_EditSink;
  CGuiComboEventSink m_ComboSink;
  CGuiTextBoxEventSink m_SizeSink;
};
