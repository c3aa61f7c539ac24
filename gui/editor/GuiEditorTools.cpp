/*
 * Applies the preset styles and runs the two tool windows, turning clicks and choices in them into
 * calls on g_pGuiEditor. The tools window's controls report through event sinks to handlers that
 * switch desktops, set the class of new objects, restyle the selection or start loading and
 * saving. The tree window mirrors the active desktop: Rebuild numbers the listed objects in
 * m_Objects, and a chosen item leads back through its number to the object to select. Both windows
 * offer mouse events to the editor before handling them, and both take their member controls out
 * again when destroyed.
 */
#include "gui/editor/GuiEditorTools.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "gui/Gui.h"
#include "gui/GuiClassFactory.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiFont.h"
#include "gui/GuiInteraction.h"
#include "gui/controls/GuiMessageBox.h"
#include "gui/editor/GuiEditor.h"
#include "gui/editor/GuiInputBox.h"
#include "gui/editor/GuiPropertyWindow.h"
#include "gui/editor/GuiResizeWin.h"

namespace {

constexpr INT kToolsBackground = 39;
constexpr DWORD kToolsTextColour = 0xFF000000u;
constexpr DWORD kVkDeleteKey = 0x2E;

// One setting of a style: a property text, or a width or height (name
// "#width" / "#height").
struct SStyleSetting {
  const char* pszName;
  const char* pszValue;
};
struct SStyle {
  const char* pszName;
  // A null name ends the list. The longest preset uses ten entries, so an eleventh stays null; a
  // preset filling all eleven would still end with the array.
  SStyleSetting aSettings[11];
};

// A row's position is its identity: the style box keeps it as item data. The button presets set a
// height but leave the width alone; the "width patch" rows set only the width, so BigButton
// followed by its patch gives 276 by 68.
const SStyle kStyles[GUI_EDITOR_STYLE_COUNT] = {
    {"Window AblakVastagKerettel",
     {{"Background", "Gui\\Controls\\StitchBG.tga"}, {"TextureFrame", "Gui\\Frame\\MWin_000.tga"},
      {"TitleBarHeight", "0"}}},
    {"Window AblakBelso_felsokeret",
     {{"Background", "Gui\\Controls\\Spacer.tga"}, {"BackgroundColor", "131913"},
      {"TextureFrame", "Gui\\Frame\\SWin2_000.tga"}, {"TitleBarHeight", "0"}}},
    {"Window AblakBelso_alsokeret",
     {{"Background", "Gui\\Controls\\Spacer.tga"}, {"BackgroundColor", "131913"},
      {"TextureFrame", "Gui\\Frame\\SWin_000.tga"}, {"TitleBarHeight", "0"}}},
    {"Control AblakBelso_Control",
     {{"Background", "Gui\\Controls\\StoneBG.tga"}, {"TextureFrame", "Gui\\Frame\\TWin_000.tga"},
      {"TitleBarHeight", "0"}}},
    {"Label 1", {{"Background", ""}, {"Frame", "NoFrame"}, {"Font", "GameFontNormal.tga"}, {"Align", "Middle"}}},
    {"Button BigButton",
     {{"Background", "Gui\\Button\\bigbutton_normal_000.tga"}, {"BackgroundColor", "ffffffff"},
      {"PressedBackground", "Gui\\Button\\bigbutton_clicked_000.tga"}, {"Frame", "NoFrame"},
      {"Font", "Gui\\Hadrian33.tga"}, {"FontColor", "fff4cb"}, {"#height", "68"}, {"Align", "Middle"},
      {"AdditionalOffset", "0 -2"}, {"SinkSize", "2"}}},
    {"Button BigButton width patch", {{"#width", "276"}}},
    {"Button MediumButton",
     {{"Background", "Gui\\Button\\mbutton_normal_000.tga"}, {"BackgroundColor", "ffffffff"},
      {"PressedBackground", "Gui\\Button\\mbutton_clicked_000.tga"}, {"Frame", "NoFrame"},
      {"Font", "Gui\\Hadrian20.tga"}, {"FontColor", "fff4cb"}, {"#height", "59"}, {"Align", "Middle"},
      {"AdditionalOffset", "0 -2"}, {"SinkSize", "2"}}},
    {"Button MediumButton width patch", {{"#width", "206"}}},
    {"Tab",
     {{"Background", "Gui\\Controls\\StoneBG.tga"}, {"TextureFrame", "Gui\\Frame\\tab_000.tga"},
      {"TitleBarHeight", "0"}}},
    {"TabOff",
     {{"Background", "Gui\\Controls\\StoneBG.tga"}, {"TextureFrame", "Gui\\Frame\\tab_off_000.tga"},
      {"TitleBarHeight", "0"}}},
};

void StyleButton(CGuiButton& button) {
  button.SetPropertyFromTextByName("Frame", "Plain");
  button.SetPropertyByName("FontColor", kToolsTextColour);
  button.SetPropertyByName("FrameSize", static_cast<BYTE>(1));
}

void FillStyleBox(CGuiComboBox& box) {
  // The box is filled again after each applied style, so the old rows must go first or they would
  // pile up.
  box.Clear();
  for (INT row = 0; row < GUI_EDITOR_STYLE_COUNT; ++row) {
    // The row number travels with the item, so ApplyStyle needs no search by name.
    box.AddItem(kStyles[row].pszName, nullptr)->SetUserData(static_cast<DWORD>(row));
  }
}

}  // namespace

const char* GuiEditorStyleName(INT row) {
  return row >= 0 && row < GUI_EDITOR_STYLE_COUNT ? kStyles[row].pszName : nullptr;
}

void GuiApplyEditorStyle(CGuiObject* object, INT row) {
  if (object == nullptr || row < 0 || row >= GUI_EDITOR_STYLE_COUNT) return;
  // Settings are applied in table order, each to the object as the ones before it left it.
  for (const SStyleSetting& setting : kStyles[row].aSettings) {
    if (setting.pszName == nullptr) break;
    // Read anew for each setting, because an earlier one may have moved an edge; a rectangle kept
    // from before the loop would undo that.
    const SRect r = object->GetObjectRect();
    const INT n = std::atoi(setting.pszValue);
    if (std::strcmp(setting.pszName, "#width") == 0) {
      // Left and top stay fixed and only the right edge moves: with left at 100, a width of 276
      // puts it at 376. The height entry does the same with the bottom edge.
      object->SetObjectRect(r.left, r.top, GuiAdd(r.left, n), r.bottom);
    } else if (std::strcmp(setting.pszName, "#height") == 0) {
      object->SetObjectRect(r.left, r.top, r.right, GuiAdd(r.top, n));
    } else {
      object->SetPropertyFromTextByName(setting.pszName, setting.pszValue);
    }
  }
}

// ---- tools window -------------------------------------------------------------

CGuiEditorToolsWindow::CGuiEditorToolsWindow(const char* name, const SRect& rect)
    : CGuiWindow(name, -1, rect),
      m_DesktopBox("Select Desktop", SRect{90, 8, rect.Width() - 12, 31}),
      m_ClassBox("Object List", SRect{90, 37, rect.Width() - 12, 60}),
      m_StyleBox("StyleList", SRect{176, 66, rect.Width() - 12, 89}),
      m_Add("Add", SRect{4, 8, 42, 31}),
      m_Del("Del", SRect{43, 8, 80, 31}),
      m_New("New...", SRect{4, 37, 80, 60}),
      m_Load("Load", SRect{4, 66, 80, 89}),
      m_Save("Save", SRect{90, 66, 166, 89}),
      m_apButtons{&m_Add, &m_Del, &m_New, &m_Load, &m_Save},
      m_ClickSinks{{this, &CGuiEditorToolsWindow::OnToolButton}, {this, &CGuiEditorToolsWindow::OnToolButton},
                   {this, &CGuiEditorToolsWindow::OnToolButton}, {this, &CGuiEditorToolsWindow::OnToolButton},
                   {this, &CGuiEditorToolsWindow::OnToolButton}},
      m_DesktopSink(this, &CGuiEditorToolsWindow::OnDesktopChosen),
      m_StyleSink(this, &CGuiEditorToolsWindow::ApplyStyle) {
  SetAlwaysOnTop(true);
  SetBackground(GuiGetControlTexture(kToolsBackground));
  // All five buttons report to OnToolButton, which tells them apart by address; each still has a
  // sink of its own.
  for (INT i = 0; i < 5; ++i) {
    StyleButton(*m_apButtons[i]);
    m_apButtons[i]->m_Clicked.Add(&m_ClickSinks[i]);
    AddChild(m_apButtons[i]);
  }
  // New is a switch, not a one-shot button: OnToolButton reads whether it is down to start or stop
  // creating objects.
  m_New.SetPropertyFromTextByName("ToggleButton", "1");
  m_DesktopBox.m_OnChange.Add(&m_DesktopSink);
  m_StyleBox.m_OnChange.Add(&m_StyleSink);
  // Only the active desktop is listed here; FillDesktopList collects the others.
  if (CGuiDesktop* desktop = GuiGetActiveDesktop()) {
    m_DesktopBox.AddItem(desktop->GetName().GetText(), nullptr);
    m_DesktopBox.SelectIndex(0);
  }
  // Relies on the class ids from window to slider being consecutive. The desktop class is left
  // out, as desktops are made with the Add button.
  for (INT id = GUI_CLASS_WINDOW; id <= GUI_CLASS_SLIDER; ++id) {
    if (id != GUI_CLASS_DESKTOP) m_ClassBox.AddItem(GuiGetShortClassName(id), nullptr);
  }
  m_ClassBox.SelectByText("Button");
  FillStyleBox(m_StyleBox);
  m_StyleBox.SetEmptyText("<Select Style>");
  AddChild(&m_DesktopBox);
  AddChild(&m_ClassBox);
  AddChild(&m_StyleBox);
  SetVisible(false);
}

// The controls are members, not heap objects, so they must leave the child list before the base
// class destructor deals with its children.
CGuiEditorToolsWindow::~CGuiEditorToolsWindow() {
  RemoveChild(&m_StyleBox);
  RemoveChild(&m_ClassBox);
  RemoveChild(&m_DesktopBox);
  for (CGuiButton* button : m_apButtons) RemoveChild(button);
}

void CGuiEditorToolsWindow::ShowClass(INT classType) {
  const char* name = GuiGetShortClassName(classType);
  // A class without a short name leaves the current choice as it is.
  if (name != nullptr) m_ClassBox.SelectByText(name);
}

// Walks the desktops by really activating each one in turn until the first comes round again,
// which also leaves that one active. With B active among A, B and C the list reads B, C, A, and
// the third step returns to B and ends the loop.
void CGuiEditorToolsWindow::FillDesktopList() {
  m_DesktopBox.Clear();
  CGuiDesktop* start = GuiGetActiveDesktop();
  if (start == nullptr) return;
  m_DesktopBox.AddItem(start->GetName().GetText(), nullptr);
  for (CGuiDesktop* d = GuiActivateNextDesktop(); d != nullptr && d != start; d = GuiActivateNextDesktop()) {
    m_DesktopBox.AddItem(d->GetName().GetText(), nullptr);
  }
  m_DesktopBox.SelectIndex(0);
}

INT CGuiEditorToolsWindow::OnDesktopChosen(CGuiComboBox* /*box*/, const char* name) {
  CGuiEditor* editor = g_pGuiEditor;
  CGuiDesktop* active = GuiGetActiveDesktop();
  if (editor == nullptr || active == nullptr || name == nullptr) return 0;
  // Names are compared without regard to case. Choosing the desktop that is already active must
  // not take the tool windows off and on again.
  if (strcasecmp(name, active->GetName().GetText()) == 0) return 0;
  // Null means the active desktop, so the order matters: the windows leave the old desktop while
  // it is still active and join the new one after the switch. The selection is dropped in between,
  // since its objects belong to the desktop being left.
  editor->RemoveWindows(nullptr);
  GuiActivateDesktop(name);
  editor->Select(nullptr, false);
  editor->AddWindows(nullptr);
  return 0;
}

INT CGuiEditorToolsWindow::OnToolButton(CGuiButton* button) {
  CGuiEditor* editor = g_pGuiEditor;
  if (editor == nullptr) return 0;
  if (button == &m_Add) {
    // The offered name ends in the current number of desktops: with two present it is
    // "UnnamedDesktop2".
    const std::string offered = "UnnamedDesktop" + std::to_string(g_pGui != nullptr ? g_pGui->m_Desktops.size() : 0);
    CGuiInputBox box;
    box.Setup("Please enter the desktop name:", "Desktop Name", offered.c_str(), "InputBox", 1);
    std::string answer;
    // Blocks in the prompt's own frame loop until it is closed. The box lives on the stack and
    // takes itself off the desktop when it goes out of scope.
    const bool given = box.Run(answer);
    // The prompt was modal, so the tools window is made the active one again whatever the answer
    // was.
    editor->ActivateWindow(this);
    // Cancelling or confirming an empty name leaves the desktops untouched.
    if (given && !answer.empty()) {
      editor->RemoveWindows(nullptr);
      if (CGuiDesktop* desktop = GuiCreateDesktop(answer.c_str())) editor->AddWindows(desktop);
      FillDesktopList();
      editor->Select(nullptr, false);
    }
  } else if (button == &m_Del) {
    CGuiDesktop* active = GuiGetActiveDesktop();
    const std::string text = std::string("Delete desktop '") + (active != nullptr ? active->GetName().GetText() : "") + "' ?";
    CGuiMessageBox box;
    box.Setup(text.c_str(), "Please Confirm", GUI_MB_YES, GUI_MB_NO, 0, nullptr, true);
    const INT answer = box.DoModal();
    editor->ActivateWindow(this);
    // Any result other than Yes keeps the desktop. The list is filled after the deletion so that
    // it starts with the desktop active by then.
    if (answer == GUI_MB_YES) {
      editor->DeleteActiveDesktop();
      FillDesktopList();
      editor->Select(nullptr, false);
    }
  } else if (button == &m_New) {
    CGuiItem* item = m_ClassBox.GetSelectedItem();
    // The class is read at the moment of the click. Releasing the button, or having no class
    // chosen, passes an empty name instead.
    editor->SetCreateClass(m_New.IsToggled() && item != nullptr ? item->GetText().GetText() : "");
  } else if (button == &m_Load) {
    editor->LoadLayoutFile();
  } else if (button == &m_Save) {
    editor->SaveLayoutFile();
  }
  return 0;
}

INT CGuiEditorToolsWindow::ApplyStyle(CGuiComboBox* box, const char* /*text*/) {
  CGuiEditor* editor = g_pGuiEditor;
  CGuiItem* item = box != nullptr ? box->GetSelectedItem() : nullptr;
  // Without a selection nothing is applied and the box keeps showing the chosen style.
  if (editor == nullptr || item == nullptr || editor->GetSelection().empty()) return 0;
  const INT row = static_cast<INT>(item->GetUserData());
  // The box is refilled (showing "<Select Style>" again) after the item's
  // row is read: clearing it deletes the item.
  FillStyleBox(m_StyleBox);
  for (CGuiObject* object : editor->GetSelection()) GuiApplyEditorStyle(object, row);
  editor->RefreshViews();
  // Called once after the loop, so restyling several objects makes one snapshot and a single Undo
  // takes it all back.
  editor->OnChanged();
  return 0;
}

INT CGuiEditorToolsWindow::OnMouseEvent(const SGuiMouseEvent& event) {
  // The editor gets the first say; only events it leaves alone reach the normal window handling.
  if (g_pGuiEditor != nullptr && g_pGuiEditor->OnMouse(this, event)) return 1;
  return CGuiWindow::OnMouseEvent(event);
}

void CGuiEditorToolsWindow::Close() {
  // Closing this window hides the whole editor, not just the window.
  if (g_pGuiEditor != nullptr) g_pGuiEditor->Show(false);
}

// ---- object tree ---------------------------------------------------------------

CGuiObjectTreeWindow::CGuiObjectTreeWindow(const char* name, const SRect& rect)
    : CGuiWindow(name, -1, rect),
      m_ItemSink(this, &CGuiObjectTreeWindow::OnTreeItemChosen),
      m_CheckSink(this, &CGuiObjectTreeWindow::OnHideInvisible),
      m_View("Objects", SRect{4, 25, rect.Width() - 12, rect.Height() - 35}),
      m_HideInvisible("Hide Invisible", SRect{6, 4, rect.Width() - 20, 25}) {
  m_Caption = "Object Tree";
  SetBackground(GuiGetControlTexture(kToolsBackground));
  SetAlwaysOnTop(true);
  m_bTrackMouse = true;
  m_byBorderGrab = 8;
  // With no editor font available the view keeps the font it has.
  if (CW3Font* font = GuiGetEditorFont()) m_View.SetPropertyByName("Font", font);
  m_View.m_OnClick.Add(&m_ItemSink);
  m_HideInvisible.SetPropertyByName("FontColor", kToolsTextColour);
  m_HideInvisible.m_Clicked.Add(&m_CheckSink);
  AddChild(&m_View);
  AddChild(&m_HideInvisible);
  SetVisible(false);
}

CGuiObjectTreeWindow::~CGuiObjectTreeWindow() {
  // The root is a member; its sub-items are the tree's to delete.
  m_View.SetRootItem(nullptr);
  // The view is a member and still exists while this body runs, so the items can be detached
  // through it.
  FreeItems();
  RemoveChild(&m_HideInvisible);
  RemoveChild(&m_View);
}

void CGuiObjectTreeWindow::FreeItems() {
  // Taken out of the root, an item is the caller's to delete (with its own
  // sub-items).
  while (m_Root.GetSubItemCount() > 0) {
    CGuiItem* item = m_Root.GetSubItem(m_Root.GetSubItemCount() - 1);
    // Detaching lowers the root's item count, which is what lets the loop end; it must happen
    // before the delete, or the root would keep a dangling pointer.
    m_View.DeleteItem(item);
    delete item;
  }
}

CGuiObject* CGuiObjectTreeWindow::ObjectOf(const CGuiItem* item) const {
  if (item == nullptr) return nullptr;
  const DWORD data = item->GetUserData();
  // Numbers start at 1, so 0 means no object. With three objects listed, 3 gives m_Objects[2] and
  // 4 gives null.
  return data >= 1 && data <= m_Objects.size() ? m_Objects[data - 1] : nullptr;
}

void CGuiObjectTreeWindow::SetFocusObject(CGuiObject* object) {
  m_pFocus = object;
  // While a tree click is being handled, the selection it causes may come back here. Rebuilding
  // then would delete the very item whose event is still running, so only the focus is noted.
  if (!m_bChoosing) Rebuild();
}

// Adds the object's children below item, depth first. A child is numbered before its own children:
// if the back-most child B holds B1 and A lies in front of B, then B gets 1, B1 gets 2 and A gets
// 3.
void CGuiObjectTreeWindow::Fill(CGuiObject* object, CGuiItem* item) {
  const bool hideInvisible = m_HideInvisible.IsChecked();
  // Children in list order: from the back to the front.
  for (INT i = object->GetChildCount() - 1; i >= 0; --i) {
    CGuiObject* child = object->GetChildAt(i);
    // The editor's own windows sit on the same desktop; skipping them here leaves out everything
    // inside them as well.
    if (child == nullptr || (g_pGuiEditor != nullptr && g_pGuiEditor->IsEditorWindow(child))) continue;
    // Skipping a hidden object skips its whole branch, including children that are themselves
    // marked visible.
    if (hideInvisible && !child->IsVisible()) continue;
    std::string text = child->GetName().GetText();
    if (object->GetPopupObject() == child) text = "Popup: " + text;
    CGuiItem* sub = CGuiItemView::AddItem(item, text.c_str(), nullptr);
    m_Objects.push_back(child);
    // The size after the push is the index plus one, the form ObjectOf expects.
    sub->SetUserData(static_cast<DWORD>(m_Objects.size()));
    Fill(child, sub);
  }
}

void CGuiObjectTreeWindow::Rebuild() {
  ++m_nRebuilds;
  // The view lets go of the root before the items are freed, so it never holds rows of deleted
  // items. The object list is emptied along with them because the numbering starts over.
  m_View.SetRootItem(nullptr);
  FreeItems();
  m_Objects.clear();
  if (CGuiDesktop* desktop = GuiGetActiveDesktop()) Fill(desktop, &m_Root);
  m_View.SetRootItem(&m_Root);
  // The tree is opened fully before the search below, which goes through the view's rows.
  m_View.ExpandAll();
  if (m_pFocus == nullptr) return;
  m_View.ClearSelection();
  for (INT row = 0; row < m_View.GetRowCount(); ++row) {
    CGuiItem* item = m_View.GetRow(row).pItem;
    // The name is read from the focus object itself, so m_pFocus must still be alive whenever the
    // tree is rebuilt.
    if (item != nullptr && std::strcmp(item->GetText().GetText(), m_pFocus->GetName().GetText()) == 0) {
      m_View.SelectItem(item);
      break;
    }
  }
}

INT CGuiObjectTreeWindow::OnTreeItemChosen(CGuiItemView* /*view*/, CGuiItem* item) {
  CGuiObject* object = ObjectOf(item);
  if (object == nullptr || g_pGuiEditor == nullptr) return 0;
  // Keeps SetFocusObject from rebuilding the tree during this call; item and the view's rows must
  // outlive the event. With Shift held the object is added to the selection instead of replacing
  // it.
  m_bChoosing = true;
  g_pGuiEditor->Select(object, GuiInteraction().keyState.bShift != 0);
  m_bChoosing = false;
  return 0;
}

INT CGuiObjectTreeWindow::OnHideInvisible(CGuiCheckBox* /*box*/) {
  // Fill reads the check box itself, so a rebuild is all that is needed.
  Rebuild();
  return 0;
}

INT CGuiObjectTreeWindow::OnMouseEvent(const SGuiMouseEvent& event) {
  if (g_pGuiEditor != nullptr && g_pGuiEditor->OnMouse(this, event)) return 1;
  CGuiWindow::OnMouseEvent(event);
  // Unlike the tools window, the tree reports every mouse event as handled, whatever the base
  // class returned.
  return 1;
}

INT CGuiObjectTreeWindow::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  if (down != 0 && event.dwVirtualKey == kVkDeleteKey && g_pGuiEditor != nullptr) g_pGuiEditor->DeleteSelected();
  // Every key counts as handled here, pressed or released; only pressing Delete has an effect.
  return 1;
}

void CGuiObjectTreeWindow::SetObjectRect(INT left, INT top, INT right, INT bottom) {
  // The base call comes first because the view is sized from the client rectangle it updates. The
  // view keeps its left and top corner: a client area of 200 by 300 puts its right edge at 188 and
  // its bottom at 265.
  CGuiWindow::SetObjectRect(left, top, right, bottom);
  const SRect& v = m_View.GetObjectRect();
  m_View.SetObjectRect(v.left, v.top, m_ClientRect.Width() - 12, m_ClientRect.Height() - 35);
}

void CGuiObjectTreeWindow::Close() {
  if (g_pGuiEditor != nullptr) g_pGuiEditor->Show(false);
}
