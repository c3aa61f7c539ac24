// Two of the layout editor's tool windows. The tools window ("Editor
// Tools") switches, adds and deletes desktops, chooses the class of new
// objects, applies preset styles to the selection and starts the loading
// and saving of layout files. The object tree ("ObjTree") shows the active
// desktop's objects, highlights the primary selection and selects what the
// developer picks in it.
#pragma once

#include <vector>

#include "gui/GuiWindow.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiCheckBox.h"
#include "gui/controls/GuiComboBox.h"
#include "gui/controls/GuiItemView.h"

// The preset styles: rows of the style box.
inline constexpr INT GUI_EDITOR_STYLE_COUNT = 11;
// The name of a style row; null outside the table.
const char* GuiEditorStyleName(INT row);
// Applies style row to the object: each listed property the object has
// is set from its text, a size entry sets the width or the height.
void GuiApplyEditorStyle(CGuiObject* object, INT row);

class CGuiEditorToolsWindow : public CGuiWindow {
 public:
  CGuiEditorToolsWindow(const char* name, const SRect& rect);
  ~CGuiEditorToolsWindow() override;

  INT OnMouseEvent(const SGuiMouseEvent& event) override;
  void Close() override;

  // The desktops in list order from the active one; the active one stays.
  void FillDesktopList();
  INT OnDesktopChosen(CGuiComboBox* box, const char* name);
  INT OnToolButton(CGuiButton* button);
  // The chosen style applied to every selected object.
  INT ApplyStyle(CGuiComboBox* box, const char* text);
  // The short class name of the primary selection chosen in the class box.
  void ShowClass(INT classType);

  CGuiComboBox& GetDesktopBox() { return m_DesktopBox; }
  CGuiComboBox& GetClassBox() { return m_ClassBox; }
  CGuiComboBox& GetStyleBox() { return m_StyleBox; }
  CGuiButton& GetButton(INT index) { return *m_apButtons[index]; }
  CGuiButton& GetNewButton() { return m_New; }

 private:
  CGuiComboBox m_DesktopBox;
  CGuiComboBox m_ClassBox;
  CGuiComboBox m_StyleBox;
  CGuiButton m_Add;
  CGuiButton m_Del;
  CGuiButton m_New;
  CGuiButton m_Load;
  CGuiButton m_Save;
  CGuiButton* m_apButtons[5];
  CGuiButtonEventSink m_ClickSinks[5];
  CGuiComboEventSink m_DesktopSink;
  CGuiComboEventSink m_StyleSink;
};

class CGuiObjectTreeWindow : public CGuiWindow {
 public:
  CGuiObjectTreeWindow(const char* name, const SRect& rect);
  ~CGuiObjectTreeWindow() override;

  INT OnMouseEvent(const SGuiMouseEvent& event) override;
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;
  void SetObjectRect(INT left, INT top, INT right, INT bottom) override;
  void Close() override;

  void SetFocusObject(CGuiObject* object);
  void Rebuild();
  INT OnTreeItemChosen(CGuiItemView* view, CGuiItem* item);
  // The object an item of the tree stands for; null for none.
  CGuiObject* ObjectOf(const CGuiItem* item) const;
  INT OnHideInvisible(CGuiCheckBox* box);

  CGuiItemView& GetView() { return m_View; }
  CGuiItem& GetRoot() { return m_Root; }
  CGuiCheckBox& GetHideInvisible() { return m_HideInvisible; }
  INT GetRebuildCount() const { return m_nRebuilds; }

 private:
  void Fill(CGuiObject* object, CGuiItem* item);
  void FreeItems();

  CGuiItemEventSink m_ItemSink;
  CGuiCheckBoxEventSink m_CheckSink;
  bool m_bChoosing = false;
  CGuiObject* m_pFocus = nullptr;
  CGuiItemView m_View;
  CGuiItem m_Root;
  CGuiCheckBox m_HideInvisible;
  // Item user data n + 1 stands for m_Objects[n].
  std::vector<CGuiObject*> m_Objects;
  INT m_nRebuilds = 0;
};
