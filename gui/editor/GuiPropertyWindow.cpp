/*
 * Lists one object's properties as numbered text rows and writes typed or picked values back to
 * the editor's selection. SetObject takes the object, Refresh builds title, size text and listing
 * from it, and Draw paints those strings. OnMouseEvent turns a click into a row, BeginEdit lays
 * the text box or the combo over it, and the control's event sink leads to CommitValue, which
 * hides the control again. The visibility of these two controls is the only record that an edit is
 * running, and m_nFirstRow ties screen rows to property indices.
 */
#include "gui/editor/GuiPropertyWindow.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "gui/Gui.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiFont.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiText.h"
#include "gui/editor/GuiEditor.h"

namespace {

constexpr INT kPropertyBackground = 39;
constexpr INT kPropertyBorder = 8;
constexpr DWORD kPropertyTextColour = 0xFF000000u;
constexpr INT kNarrowValueColumn = 135;
// Sizes typed into the size box are held to this.
constexpr long long kMaxTypedSize = 0x7FFF;

// Each list ends in nullptr because BeginEdit walks it without a count. The texts go to the
// property setter as text, so a changed spelling changes what the property is given.
const char* const kBoolItems[] = {"yes", "no", nullptr};
const char* const kAlignItems[] = {"NoAlign", "BottomLeft", "Bottom", "BottomRight", "MidLeft", "Middle",
                                   "MidRight", "TopLeft", "Top", "TopRight", nullptr};
const char* const kFrameItems[] = {"NoFrame", "Plain", "Raised", "Sunken", "EightMark", "TiledTexture", nullptr};
const char* const kScrollItems[] = {"Off", "On", "Auto", nullptr};
const char* const kFocusItems[] = {"NoFocus",         "Tab",         "Click", "Tab,Click", "Wheel", "Tab,Wheel",
                                   "Click,Wheel",     "Tab,Click,Wheel", "Transparent", "StrongFocus", nullptr};
const char* const kBackgroundModeItems[] = {"Streched", "Tiled", "OnlyOnce", nullptr};

const char* const* ComboItemsOf(INT kind) {
  switch (kind) {
    case GUI_PROP_BOOL: return kBoolItems;
    case GUI_PROP_ALIGN: return kAlignItems;
    case GUI_PROP_FRAME: return kFrameItems;
    case GUI_PROP_SCROLLBARMODE: return kScrollItems;
    case GUI_PROP_FOCUSMODE: return kFocusItems;
    case GUI_PROP_TEXTUREMODE: return kBackgroundModeItems;
    default: return nullptr;
  }
}

void ReplaceAll(std::string& text, char from, char to) {
  for (char& c : text) {
    if (c == from) c = to;
  }
}

// Leading spaces, then leading '+', skipped.
const char* SkipSign(const char* p) {
  while (*p == ' ') ++p;
  while (*p == '+') ++p;
  return p;
}

// The leading decimal number (0 for none), held to 0 .. kMaxTypedSize.
INT TypedSize(const char* p) {
  // strtoll saturates on overflow, so the clamp also covers very long input: "100 +50" gives 100,
  // "-5" gives 0 and "99999" gives 32767.
  const long long value = std::strtoll(p, nullptr, 10);
  return static_cast<INT>(value < 0 ? 0 : value > kMaxTypedSize ? kMaxTypedSize : value);
}

bool DesktopIs1280Wide() {
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  // The right edge is compared as an inclusive one, so left 0 needs right 1279. No desktop counts
  // as wide, and the constructor then keeps the rectangle it was given.
  return desktop == nullptr || desktop->GetClientRect().right == desktop->GetClientRect().left + 1279;
}

}  // namespace

CGuiPropertyWindow::CGuiPropertyWindow(const char* name, const SRect& rect)
    : CGuiWindow(name, -1, rect),
      m_SizeBox("SizeEdit", SRect{5, 5, 120, 30}),
      m_Edit("Edit", SRect{0, 0, 10, 10}, GuiGetEditorFont()),
      m_Combo("Combo", SRect{0, 0, 10, 10}),
      m_EditSink(this, &CGuiPropertyWindow::OnEditEnter),
      m_ComboSink(this, &CGuiPropertyWindow::OnComboChosen),
      m_SizeSink(this, &CGuiPropertyWindow::OnSizeEnter) {
  m_pFont = GuiGetEditorFont();
  // The row height is a divisor in OnMouseEvent, so a missing font or an unusable height must
  // still leave it above zero.
  if (m_pFont != nullptr) m_nRowHeight = GuiGetFontHeight(m_pFont);
  if (m_nRowHeight <= 0) m_nRowHeight = 24;
  SetAlwaysOnTop(true);
  SetBackground(GuiGetControlTexture(kPropertyBackground));
  m_Caption = "Properties";
  m_byBorderGrab = kPropertyBorder;
  if (!DesktopIs1280Wide()) {
    m_nValueColumn = kNarrowValueColumn;
    CGuiWindow::SetObjectRect(rect.left, rect.top, rect.left + 260, rect.top + 420);
  }
  m_ClientRect.left += 4;
  m_ClientRect.right -= 4;
  m_SizeBox.SetMultiline(false);
  m_SizeBox.m_EnterPressed.Add(&m_SizeSink);
  AddChild(&m_SizeBox);
  m_Edit.SetMultiline(false);
  m_Edit.SetPropertyFromTextByName("HScrollBarMode", "Off");
  m_Edit.SetPropertyFromTextByName("VScrollBarMode", "Off");
  // IsEditing reads this visibility, so the text box and the combo must stay hidden until
  // BeginEdit shows one of them.
  m_Edit.SetVisible(false);
  m_Edit.m_EnterPressed.Add(&m_EditSink);
  AddChild(&m_Edit);
  m_Combo.SetVisible(false);
  m_Combo.m_OnChange.Add(&m_ComboSink);
  AddChild(&m_Combo);
  SetVisible(false);
}

CGuiPropertyWindow::~CGuiPropertyWindow() {
  // The children are members and are destroyed before the base class part, so they leave the child
  // list while they still exist.
  RemoveChild(&m_Combo);
  RemoveChild(&m_Edit);
  RemoveChild(&m_SizeBox);
}

std::string CGuiPropertyWindow::ValueText(const CGuiObject* object, INT index) {
  if (object == nullptr || !object->IsValidPropertyIndex(index)) return std::string();
  std::string text;
  const INT kind = object->GetPropertyKind(index);
  if (std::strcmp(object->GetPropertyName(index).GetText(), "ObjectRect") == 0 && kind == GUI_PROP_RECT) {
    // Corners become position and size: left 10, top 20, right 110, bottom 70 shows as "10 20 +100
    // +50".
    const SRect r = *static_cast<const SRect*>(object->GetPropertyPtr(index));
    text = std::to_string(r.left) + " " + std::to_string(r.top) + " +" + std::to_string(GuiSub(r.right, r.left)) +
           " +" + std::to_string(GuiSub(r.bottom, r.top));
  } else if (kind == GUI_PROP_DWORD) {
    DWORD value = 0;
    std::memcpy(&value, object->GetPropertyPtr(index), sizeof value);
    static const char kDigits[] = "0123456789ABCDEF";
    // Four bits at a time from the top, with leading zeros kept: 255 shows as "000000FF".
    for (int shift = 28; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xFu];
  } else {
    text = object->PropertyToText(index).GetText();
  }
  // A line break inside a value would split its row and push the rows below out of step with the
  // grid and with the row arithmetic in OnMouseEvent. CommitValue turns the bars back.
  ReplaceAll(text, '\n', '|');
  return text;
}

void CGuiPropertyWindow::SetObject(CGuiObject* object) {
  m_Names.clear();
  m_Title = "No object focused...";
  m_Edit.SetVisible(false);
  m_Combo.SetVisible(false);
  m_Listing.clear();
  m_nFirstRow = 0;
  m_SizeBox.Clear();
  m_pObject = object;
  // Returning before Refresh keeps the title set above, which Refresh would clear for a null
  // object.
  if (object == nullptr) return;
  for (INT i = 0; i < object->GetPropertyCount(); ++i) m_Names.emplace_back(object->GetPropertyName(i).GetText());
  Refresh();
}

void CGuiPropertyWindow::Refresh() {
  CGuiObject* object = m_pObject;
  if (object == nullptr) {
    m_Title.clear();
    return;
  }
  m_Title = std::string(object->GetName().GetText()) + " : " + CGuiObject::GetClassName(object->GetClassType());
  const SRect& r = object->GetObjectRect();
  const std::string size = "+" + std::to_string(r.Width()) + " +" + std::to_string(r.Height());
  m_SizeBox.Clear();
  m_SizeBox.AddLine(size.c_str(), '\n');
  m_Listing.clear();
  // Text row 0 is property m_nFirstRow, while the printed number stays the property's index plus
  // one. Numbers below 10 get two spaces in front to make up for the missing digit.
  for (INT j = m_nFirstRow; j < object->GetPropertyCount(); ++j) {
    if (j < 9) m_Listing += "  ";
    m_Listing += std::to_string(j + 1) + ". " + object->GetPropertyName(j).GetText() + "\t" + ValueText(object, j) + "\n";
  }
}

std::string CGuiPropertyWindow::GetSizeText() const {
  return m_SizeBox.GetLineCount() > 0 ? m_SizeBox.LineText(0) : std::string();
}

bool CGuiPropertyWindow::Scroll(INT delta) {
  // An open control lies over one screen row; scrolling would leave it over a different property.
  if (IsEditing()) return false;
  // 64 bits keep a large delta from overflowing before the clamp: with 12 properties, row 10 and
  // delta 5 give 15, held to 11.
  long long row = static_cast<long long>(m_nFirstRow) + delta;
  if (row < 0) row = 0;
  if (m_pObject != nullptr) {
    const long long last = m_pObject->GetPropertyCount() - 1;
    if (row > last) row = last < 0 ? 0 : last;
  }
  m_nFirstRow = static_cast<INT>(row);
  if (m_pObject != nullptr) Refresh();
  return true;
}

void CGuiPropertyWindow::CancelEdit() {
  m_Edit.SetVisible(false);
  m_Combo.SetVisible(false);
}

CGuiObject* CGuiPropertyWindow::BeginEdit(const SRect& rect, INT row) {
  const INT index = row + m_nFirstRow;
  std::string value = ValueText(m_pObject, index);
  m_Combo.Clear();
  m_Combo.SetVisible(false);
  m_Edit.SetVisible(false);
  m_Edit.Clear();
  const INT kind = m_pObject != nullptr ? m_pObject->GetPropertyKind(index) : 0;
  CGuiObject* control = nullptr;
  if (const char* const* items = ComboItemsOf(kind)) {
    for (const char* const* item = items; *item != nullptr; ++item) m_Combo.AddItem(*item, nullptr);
    control = &m_Combo;
  } else {
    // The text box offers GameFontNormal in place of the word the listing shows, so Enter without
    // typing commits that name.
    if (kind == GUI_PROP_FONT && strcasecmp(value.c_str(), "(default)") == 0) value = "GameFontNormal";
    m_Edit.AddLine(value.c_str(), '\n');
    m_Edit.BeginSelection(0, 0);
    m_Edit.UpdateSelection(static_cast<DWORD>(value.size()), 0);
    m_Edit.SetCaretPos(static_cast<DWORD>(value.size()), 0);
    control = &m_Edit;
  }
  control->SetObjectRect(rect.left, rect.top, rect.right, rect.bottom);
  control->SetVisible(true);
  // CommitValue finds the property through this index, not through the control or the row.
  m_nEditIndex = index;
  return control;
}

// The property is found by index on the shown object but set by name on the selected ones, since
// the same index can mean another property in an object of another class. The edit closes even
// when nothing could be set.
void CGuiPropertyWindow::CommitValue(CGuiObject* /*control*/, const char* text) {
  std::string value = text != nullptr ? text : "";
  ReplaceAll(value, '|', '\n');
  if (m_pObject != nullptr && m_pObject->IsValidPropertyIndex(m_nEditIndex) && g_pGuiEditor != nullptr) {
    const CGuiString name = m_pObject->GetPropertyName(m_nEditIndex);
    // The list is copied: a property such as Visible may change the
    // selection's objects' state, never the list itself, but stay safe.
    const std::vector<CGuiObject*> selection = g_pGuiEditor->GetSelection();
    for (CGuiObject* object : selection) object->SetPropertyFromTextByName(name.GetText(), value.c_str());
    g_pGuiEditor->RefreshViews();
    g_pGuiEditor->OnChanged();
  }
  CancelEdit();
}

// "+100 +50" is read as width 100 and height 50, and the plus signs may be left out. Without a
// space after the first number the height is 0.
void CGuiPropertyWindow::CommitSize(const char* text) {
  const char* p = SkipSign(text != nullptr ? text : "");
  const INT width = TypedSize(p);
  const char* space = std::strchr(p, ' ');
  const INT height = space != nullptr ? TypedSize(SkipSign(space)) : 0;
  if (g_pGuiEditor != nullptr) {
    for (CGuiObject* object : g_pGuiEditor->GetSelection()) {
      const SRect& r = object->GetObjectRect();
      // Each object keeps its left top corner: one at 10 20 given 100 by 50 is set to "10 20 110
      // 70".
      const std::string rect = std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                               std::to_string(GuiAdd(r.left, width)) + " " + std::to_string(GuiAdd(r.top, height));
      object->SetPropertyFromTextByName("ObjectRect", rect.c_str());
    }
    g_pGuiEditor->RefreshViews();
    g_pGuiEditor->OnChanged();
  }
  CancelEdit();
}

INT CGuiPropertyWindow::OnEditEnter(CGuiTextBox* box, const char* text) {
  CommitValue(box, text);
  return 0;
}

INT CGuiPropertyWindow::OnComboChosen(CGuiComboBox* box, const char* text) {
  CommitValue(box, text);
  return 0;
}

INT CGuiPropertyWindow::OnSizeEnter(CGuiTextBox* /*box*/, const char* text) {
  CommitSize(text);
  return 0;
}

INT CGuiPropertyWindow::OnMouseEvent(const SGuiMouseEvent& event) {
  // The editor gets the event first and the base window second; only what both leave alone can
  // move the value column or start an edit.
  if (g_pGuiEditor != nullptr && g_pGuiEditor->OnMouse(this, event)) {
    m_Edit.SetVisible(false);
    return 1;
  }
  if (CGuiWindow::OnMouseEvent(event) != 0) return 1;
  // The value column follows the mouse while the middle button is held. An open control was placed
  // by the old column, so it is closed first.
  if (event.bMiddleHeld != 0) {
    CancelEdit();
    m_nValueColumn = event.x;
  }
  if (event.bLeftPressed == 0) return 0;
  const SRect window{0, 0, m_ObjectRect.Width(), m_ObjectRect.Height()};
  if (!window.Contains(event.x, event.y) || !m_ClientRect.Contains(event.x, event.y)) return 0;
  if (event.x > m_nLeftMargin && m_pObject != nullptr) {
    const INT offset = event.y - m_ClientRect.top - m_nFirstRowY;
    // Integer division truncates toward zero, so without the sign test a click just above the
    // table would land on row 0. With client top 0, first row at 34 and rows of 24, y 90 gives 56
    // / 24 = row 2.
    const INT row = offset < 0 ? -1 : offset / m_nRowHeight;
    if (row >= 0 && row + m_nFirstRow < m_pObject->GetPropertyCount()) {
      const SRect rect{m_nValueColumn + m_nLeftMargin, m_nFirstRowY + row * m_nRowHeight, m_ClientRect.Width(),
                       m_nFirstRowY + (row + 1) * m_nRowHeight};
      GuiSetFocus(BeginEdit(rect, row));
      return 0;
    }
  }
  CancelEdit();
  GuiSetFocus(this);
  return 0;
}

INT CGuiPropertyWindow::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  if (m_Edit.IsVisible()) return m_Edit.OnKeyEvent(event, down);
  return 0;
}

INT CGuiPropertyWindow::Draw() {
  CGuiWindow::Draw();
  if (GuiPushClipRect(m_ObjectRect, true)) {
    if (GuiPushClipRect(m_ClientRect, true)) {
      GuiDrawText(130, 8, kPropertyTextColour, m_Title.c_str(), m_pFont, 0);
      GuiDrawText(m_nLeftMargin + 4, m_nFirstRowY, kPropertyTextColour, m_Listing.c_str(), m_pFont, m_nValueColumn + 1);
      // Rows scrolled off the top are not counted, so the grid ends with the last listed property.
      const INT rows = m_pObject != nullptr ? m_pObject->GetPropertyCount() - m_nFirstRow : 0;
      if (rows > 0) {
        const INT column = m_nValueColumn;
        GuiDrawGrid(m_nLeftMargin, m_nFirstRowY, m_nLeftMargin + m_ClientRect.Width(),
                    m_nFirstRowY + rows * m_nRowHeight - 1, kPropertyTextColour, 1, rows, m_nRowHeight, 1, &column);
      }
    }
    GuiPopClipRect();
  }
  GuiPopClipRect();
  return 1;
}

void CGuiPropertyWindow::Close() {
  // A close goes to the editor as a whole instead of hiding just this window.
  if (g_pGuiEditor != nullptr) g_pGuiEditor->Show(false);
}
