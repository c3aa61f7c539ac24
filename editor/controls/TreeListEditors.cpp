/*
 * Opens editors over a cell of the tree list and hands the outcome to the control's parent through
 * TreeListSendEndEdit. Losing the focus is the common way to end: Enter, Escape and a closing
 * drop-down list move the focus to the control, and the kill-focus handler then commits or cancels
 * according to m_bCancel. A flag, m_bEnded or m_bClosing, is raised before the notification,
 * because its receiver may move the focus again and re-enter the handler. The in-place edit then
 * destroys its window at once, while the two list editors post WM_CLOSE to themselves and go
 * later.
 */
#include "editor/controls/TreeListEditors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor/controls/DefineFile.h"
#include "editor/controls/TreeListLocale.h"
#include "editor/data/EditorRegistrations.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Windows.h"

// A null text means cancelled and an empty text means the user committed an empty cell, so callers
// must keep the two apart. The send is synchronous: the parent has handled the result by the time
// this returns.
void TreeListSendEndEdit(CTreeListCtrl* owner, int row, int column, const char* text) {
  if (owner == nullptr || owner->GetSafeHwnd() == nullptr || !IsWindow(owner->GetSafeHwnd())) return;
  NMLVDISPINFOA info{};
  info.hdr.hwndFrom = owner->GetSafeHwnd();
  info.hdr.idFrom = kTreeListEditorId;
  info.hdr.code = LVN_ENDLABELEDIT;
  info.item.mask = LVIF_TEXT;
  info.item.iItem = row;
  info.item.iSubItem = column;
  // The item needs a writable char pointer, so the text is copied. The copy lives until the end of
  // the function, past the SendMessage call, but a receiver that wants the text later must copy
  // it.
  CString copy(text != nullptr ? text : "");
  info.item.pszText = text != nullptr ? copy.GetBuffer(0) : nullptr;
  info.item.cchTextMax = text != nullptr ? copy.GetLength() : 0;
  CWnd* parent = owner->GetParent();
  if (parent != nullptr) {
    parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(owner->GetDlgCtrlID()), reinterpret_cast<LPARAM>(&info));
  }
  if (text != nullptr) copy.ReleaseBuffer();
}

// This tests the shape and not the value: "12  " passes and "1 2" fails, while a lone "+" also
// passes. CheckText catches that last case, because its conversion then consumes no character.
bool TreeListCheckNumber(const char* text, bool minus, bool point) {
  if (text == nullptr || text[0] == '\0') return false;
  const char first = text[0];
  bool pointUsed = false;
  if (first == '.' && point) {
    pointUsed = true;
  } else if (!(first == '+' || (first >= '0' && first <= '9') || (first == '-' && minus))) {
    return false;
  }
  const char* p = text + 1;
  for (; *p != '\0' && *p != ' '; ++p) {
    if (*p >= '0' && *p <= '9') continue;
    if (*p == '.' && point && !pointUsed) {
      pointUsed = true;
      continue;
    }
    return false;
  }
  // The first loop stops at the terminator or at a space, so what is left may hold nothing but
  // spaces.
  for (; *p != '\0'; ++p) {
    if (*p != ' ') return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The in-place edit

XXX_BEGIN_MESSAGE_TABLE(CTLInPlaceEdit, CEdit)
XXX_ON_WM_CTLCOLOR_REFLECT()
XXX_ON_WM_CHAR()
XXX_ON_WM_KILLFOCUS()
XXX_ON_WM_GETDLGCODE()
XXX_ON_CONTROL_REFLECT(EN_CHANGE, OnChange)
XXX_END_MESSAGE_TABLE()

CTLInPlaceEdit* CTLInPlaceEdit::NewSigned(int row, int column, int kind, int value, int minimum, int maximum) {
  auto* edit = new CTLInPlaceEdit();
  edit->m_iRow = row;
  edit->m_iColumn = column;
  edit->m_nKind = static_cast<BYTE>(kind);
  edit->m_nMinimum = minimum;
  edit->m_nMaximum = maximum;
  CTreeListCLocale locale;
  edit->m_Text.Format("%d", value);
  return edit;
}

CTLInPlaceEdit* CTLInPlaceEdit::NewUnsigned(int row, int column, int kind, DWORD value, DWORD minimum, DWORD maximum) {
  auto* edit = new CTLInPlaceEdit();
  edit->m_iRow = row;
  edit->m_iColumn = column;
  edit->m_nKind = static_cast<BYTE>(kind);
  edit->m_dwMinimum = minimum;
  edit->m_dwMaximum = maximum;
  CTreeListCLocale locale;
  edit->m_Text.Format("%u", value);
  return edit;
}

CTLInPlaceEdit* CTLInPlaceEdit::NewFloat(int row, int column, int kind, float value, float minimum, float maximum) {
  auto* edit = new CTLInPlaceEdit();
  edit->m_iRow = row;
  edit->m_iColumn = column;
  edit->m_nKind = static_cast<BYTE>(kind);
  edit->m_fMinimum = minimum;
  edit->m_fMaximum = maximum;
  CTreeListCLocale locale;
  edit->m_Text.Format("%g", static_cast<double>(value));
  return edit;
}

CTLInPlaceEdit* CTLInPlaceEdit::NewText(int row, int column, int kind, const char* text, int maxLength) {
  auto* edit = new CTLInPlaceEdit();
  edit->m_iRow = row;
  edit->m_iColumn = column;
  edit->m_nKind = static_cast<BYTE>(kind);
  // A negative limit becomes 0, which CheckText takes as no limit.
  edit->m_nMaxLength = maxLength < 0 ? 0 : maxLength;
  edit->m_Text = text != nullptr ? text : "";
  return edit;
}

// The object must come from one of the New functions, since a failed Create deletes it. After
// false the caller may not touch the pointer again.
bool CTLInPlaceEdit::Open(CTreeListCtrl* owner, const CRect& rect) {
  m_pOwner = owner;
  if (!Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, rect, owner, kTreeListEditorId)) {
    delete this;
    return false;
  }
  SetFont(owner->GetFont(), FALSE);
  SetWindowText(m_Text);
  SetSel(0, -1);
  SetFocus();
  // The first check settles m_bValid for the starting text, so a value outside the limits shows
  // the error colour before a key is pressed.
  Validate();
  return true;
}

bool CTLInPlaceEdit::CheckText(const char* text) const {
  CTreeListCLocale locale;
  switch (m_nKind) {
    case 1: case 3: case 5: case 7: {
      if (!TreeListCheckNumber(text, false, false)) return false;
      char* end = nullptr;
      const unsigned long long value = std::strtoull(text, &end, 10);
      // The range is tested on 64 bits before the cast to DWORD. Otherwise 4294967296 would be cut
      // to 0 and could pass the limits; longer numbers saturate in strtoull and fail here too.
      if (end == text || value > 0xFFFFFFFFull) return false;
      return static_cast<DWORD>(value) >= m_dwMinimum && static_cast<DWORD>(value) <= m_dwMaximum;
    }
    case 2: case 4: case 6: {
      if (!TreeListCheckNumber(text, true, false)) return false;
      char* end = nullptr;
      const long long value = std::strtoll(text, &end, 10);
      // The same order as for the unsigned kinds: the number must fit 32 bits before it is
      // compared with the limits, and strtoll saturates on anything longer.
      if (end == text || value < -2147483648LL || value > 2147483647LL) return false;
      return value >= m_nMinimum && value <= m_nMaximum;
    }
    case 10: {
      if (!TreeListCheckNumber(text, true, true)) return false;
      char* end = nullptr;
      const double value = std::strtod(text, &end);
      if (end == text) return false;
      return value >= static_cast<double>(m_fMinimum) && value <= static_cast<double>(m_fMaximum);
    }
    case 14: case 15:
      // Kind 15 has no limit of its own; both are texts the user may type.
      return m_nMaxLength == 0 || static_cast<int>(std::strlen(text)) <= m_nMaxLength;
    case 16: {
      const char* comma1 = std::strchr(text, ',');
      if (comma1 == nullptr) return false;
      const char* comma2 = std::strchr(comma1 + 1, ',');
      if (comma2 == nullptr) return false;
      // The text is cut at its first two commas and the rest is the third part. For "1,2,3,4" that
      // part is "3,4", which fails the number check because of its comma.
      const CString parts[3] = {CString(text, static_cast<int>(comma1 - text)),
                                CString(comma1 + 1, static_cast<int>(comma2 - comma1 - 1)), CString(comma2 + 1)};
      for (const CString& part : parts) {
        if (!TreeListCheckNumber(part, true, true)) return false;
      }
      float a = 0, b = 0, c = 0;
      // The scan rejects what the part check lets through: in "1 ,2,3" the part "1 " is well
      // formed, but the format wants the comma right after the number, so one value is read
      // instead of three.
      return std::sscanf(text, "%f,%f,%f", &a, &b, &c) == 3;
    }
    default: return false;
  }
}

bool CTLInPlaceEdit::Validate() {
  // While there is a window its text replaces m_Text; without one the stored text is judged.
  if (m_hWnd != nullptr) GetWindowText(m_Text);
  m_bValid = CheckText(m_Text) ? 1 : 0;
  // Repainting makes the edit ask for its colours again, and CtlColor then answers from the new
  // m_bValid.
  if (m_hWnd != nullptr) Invalidate(TRUE);
  return m_bValid != 0;
}

HBRUSH CTLInPlaceEdit::CtlColor(CDC* dc, UINT) {
  dc->SetTextColor(RGB(255, 255, 255));
  dc->SetBkColor(m_bValid ? kInPlaceEditTextColour : kInPlaceEditErrorColour);
  return m_bValid ? GetInPlaceEditBrush() : GetInPlaceEditErrorBrush();
}

BOOL CTLInPlaceEdit::PreTranslateMessage(MSG* message) {
  if (message->message == WM_KEYDOWN && message->hwnd == m_hWnd) {
    const WPARAM key = message->wParam;
    if (key == VK_RETURN || key == VK_ESCAPE || key == VK_DELETE || GetKeyState(VK_CONTROL) != 0) {
      // These keys are translated and dispatched here, and TRUE ends their route, so no dialog or
      // accelerator handling further up takes Enter or Escape. The WM_CHAR that TranslateMessage
      // posts arrives later in OnChar.
      TranslateMessage(message);
      DispatchMessageA(message);
      if (m_hWnd != nullptr) Validate();
      return TRUE;
    }
  }
  return CEdit::PreTranslateMessage(message);
}

// Adding DLGC_WANTALLKEYS to the default answer makes a dialog leave Enter, Escape and Tab to the
// edit.
UINT CTLInPlaceEdit::OnGetDlgCode() { return static_cast<UINT>(DLGC_WANTALLKEYS | Default()); }

void CTLInPlaceEdit::OnChar(UINT character, UINT, UINT) {
  if (character == VK_ESCAPE) {
    m_bCancel = 1;
    // Moving the focus runs OnKillFocus before SetFocus returns, and that destroys the window and
    // deletes this object. The cancel mark must be set first, and no member may be touched
    // afterwards.
    m_pOwner->SetFocus();
    return;
  }
  if (character == VK_RETURN) {
    // Enter on an invalid text does nothing and the edit stays open, whereas leaving the edit with
    // an invalid text cancels it in OnKillFocus.
    if (Validate()) {
      m_bCommit = 1;
      m_pOwner->SetFocus();
    }
    return;
  }
  Default();
  if (m_hWnd != nullptr) Validate();
}

void CTLInPlaceEdit::OnChange() {
  // This also catches changes that come without a character, such as a paste. Once the edit has
  // ended, m_Text holds the trimmed result and must not be read from the window again.
  if (!m_bEnded) Validate();
}

void CTLInPlaceEdit::OnKillFocus(CWnd*) {
  Default();
  if (m_bEnded) return;
  m_bEnded = true;
  GetWindowText(m_Text);
  // Trimming comes before the final check, so " 12 " is committed as "12" although its leading
  // space fails the check while the user types.
  m_Text.Trim();
  m_bValid = CheckText(m_Text) ? 1 : 0;
  if (!m_bValid) m_bCancel = 1;
  // The result is copied into locals, so the notification works on values that do not depend on
  // this object's members while the parent's handler runs.
  CTreeListCtrl* owner = m_pOwner;
  const int row = m_iRow;
  const int column = m_iColumn;
  const CString text = m_Text;
  const bool cancelled = m_bCancel != 0;
  // The window goes (and this object with it) after the notification.
  TreeListSendEndEdit(owner, row, column, cancelled ? nullptr : text.GetString());
  // The object is gone once the window is: the plain call, nothing after.
  ::DestroyWindow(m_hWnd);
}

// This is the last call for the window, so the object is freed here and must have been made with
// new.
void CTLInPlaceEdit::PostNcDestroy() { delete this; }

// ---------------------------------------------------------------------------
// The list editor

XXX_BEGIN_MESSAGE_TABLE(CTLListEditorEdit, CEdit)
XXX_ON_WM_KEYDOWN()
XXX_ON_WM_KILLFOCUS()
XXX_ON_WM_GETDLGCODE()
XXX_END_MESSAGE_TABLE()

void CTLListEditorEdit::OnKeyDown(UINT key, UINT, UINT) {
  if (key == VK_ESCAPE || key == VK_RETURN) {
    if (key == VK_ESCAPE) m_pEditor->m_bCancel = 1;
    // End posts the closing message instead of destroying the window, so this edit, a member of
    // the editor, still exists when the handler returns.
    m_pEditor->End();
    return;
  }
  Default();
}

void CTLListEditorEdit::OnKillFocus(CWnd* other) {
  Default();
  // Focus passing from the edit part to its own combo box is a move inside the editor. Any other
  // target, or none at all, ends the edit.
  if (other == nullptr || other->GetSafeHwnd() != m_pEditor->GetSafeHwnd()) m_pEditor->End();
}

UINT CTLListEditorEdit::OnGetDlgCode() { return static_cast<UINT>(DLGC_WANTALLKEYS | Default()); }

XXX_BEGIN_MESSAGE_TABLE(CTLListEditor, CComboBox)
XXX_ON_CONTROL_REFLECT(CBN_CLOSEUP, OnCloseUp)
XXX_ON_WM_KILLFOCUS()
XXX_ON_WM_KEYDOWN()
XXX_ON_WM_CTLCOLOR()
XXX_ON_WM_GETDLGCODE()
XXX_ON_MESSAGE(WM_CLOSE, OnCloseMessage)
XXX_END_MESSAGE_TABLE()

CTLListEditor::CTLListEditor(int row, int column, bool appendValue)
    : m_bAppendValue(appendValue ? 1 : 0), m_iRow(row), m_iColumn(column) {
  // The edit part reaches the editor through this pointer, which stays valid because m_Edit is a
  // member of the editor.
  m_Edit.m_pEditor = this;
}

bool CTLListEditor::Open(CTreeListCtrl* owner, const CRect& cell, const DefineFile* list, const char* cellText,
                         DWORD style) {
  m_pOwner = owner;
  CRect rect = cell;
  // The height of a drop-down combo box includes its opened list, so the rectangle reaches a
  // screen height below the cell's top to give the list room.
  rect.bottom = cell.top + GetSystemMetrics(SM_CYSCREEN);
  if (!Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | style, rect, owner, kTreeListEditorId)) {
    delete this;
    return false;
  }
  SetFont(owner->GetFont(), FALSE);
  if (list != nullptr) {
    for (int i = 0; i < list->GetCount(); ++i) {
      const int index = AddString(list->GetName(i));
      // The data goes to the index AddString returned, which differs from i if the style sorts the
      // list. The value is stored as 32 unsigned bits, so -1 is later appended as 4294967295.
      if (index >= 0) SetItemData(index, static_cast<DWORD_PTR>(static_cast<DWORD>(list->GetValue(i))));
    }
  }
  // Without a cell text, or with one that matches no entry, the first entry is chosen. In an empty
  // list there is none, and m_iLastSelected stays negative.
  if (cellText == nullptr || cellText[0] == '\0' || SelectString(-1, cellText) < 0) SetCurSel(0);
  m_iLastSelected = GetCurSel();
  SetFocus();
  ShowDropDown(TRUE);
  return true;
}

void CTLListEditor::OnCloseUp() {
  m_iLastSelected = GetCurSel();
  // Giving the focus back leads to End through a kill-focus handler. If End is already running the
  // focus is left where it is.
  if (!m_bClosing) m_pOwner->SetFocus();
}

void CTLListEditor::OnKeyDown(UINT key, UINT, UINT) {
  if (key == VK_ESCAPE) m_bCancel = 1;
  if (key == VK_RETURN || key == VK_ESCAPE) {
    // The selection is read before the default handling, which may close the drop-down and let
    // OnCloseUp overwrite m_iLastSelected. Escape sets m_bCancel even earlier, because that same
    // closing can already run End.
    const int selected = GetCurSel();
    Default();
    if (key == VK_RETURN && selected >= 0) m_iLastSelected = selected;
    if (!m_bClosing) m_pOwner->SetFocus();
    return;
  }
  Default();
}

void CTLListEditor::OnKillFocus(CWnd* other) {
  Default();
  if (other != nullptr && other->GetSafeHwnd() != nullptr && other->GetSafeHwnd() == m_Edit.GetSafeHwnd()) return;
  End();
}

HBRUSH CTLListEditor::OnCtlColor(CDC*, CWnd* control, UINT type) {
  if (type == 1 && control != nullptr && m_Edit.GetSafeHwnd() == nullptr &&
      CWnd::FromHandlePermanent(control->GetSafeHwnd()) == nullptr) {
    m_Edit.SubclassWindow(control->GetSafeHwnd());
  }
  return reinterpret_cast<HBRUSH>(Default());
}

void CTLListEditor::End() {
  if (m_bClosing) return;
  m_bClosing = 1;
  GetWindowText(m_Text);
  if (!m_bCancel && m_bAppendValue) {
    int index = GetCurSel();
    // When no entry is selected at this moment, the last one recorded supplies the value. An entry
    // "Fire" with the value 4 gives "Fire:4"; with no entry at all the text goes out without a
    // number.
    if (index < 0) index = m_iLastSelected;
    if (index >= 0) {
      CTreeListCLocale locale;
      m_Text.AppendFormat(":%u", static_cast<unsigned>(GetItemData(index)));
    }
  }
  TreeListSendEndEdit(m_pOwner, m_iRow, m_iColumn, m_bCancel ? nullptr : m_Text.GetString());
  // End is called from inside handlers of the combo box and its edit part. Destroying the window
  // here would delete the object under them, so the closing waits for the message queue.
  PostMessage(WM_CLOSE);
}

LRESULT CTLListEditor::OnCloseMessage(WPARAM, LPARAM) {
  ::DestroyWindow(m_hWnd);
  // PostNcDestroy has deleted the object by now, so nothing of it may be used here.
  return 0;
}

UINT CTLListEditor::OnGetDlgCode() { return static_cast<UINT>(DLGC_WANTALLKEYS | Default()); }

void CTLListEditor::PostNcDestroy() { delete this; }

// ---------------------------------------------------------------------------
// The flag-set editor

XXX_BEGIN_MESSAGE_TABLE(CTLFlagSetEditor, CListBox)
XXX_ON_WM_KEYDOWN()
XXX_ON_WM_KILLFOCUS()
XXX_ON_WM_GETDLGCODE()
XXX_ON_MESSAGE(WM_CLOSE, OnCloseMessage)
XXX_END_MESSAGE_TABLE()

CTLFlagSetEditor::CTLFlagSetEditor(int row, int column, bool appendValue, const DefineFile* list, DWORD bits)
    : m_iRow(row), m_iColumn(column), m_bAppendValue(appendValue ? 1 : 0), m_pList(list), m_dwInitialBits(bits) {}

bool CTLFlagSetEditor::Open(CTreeListCtrl* owner, const CRect& cell) {
  m_pOwner = owner;
  CRect rect = cell;
  rect.bottom = cell.top + GetSystemMetrics(SM_CYSCREEN);
  if (!Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | LBS_MULTIPLESEL, rect, owner, kTreeListEditorId)) {
    delete this;
    return false;
  }
  SetFont(owner->GetFont(), FALSE);
  if (m_pList != nullptr) {
    for (int i = 0; i < m_pList->GetCount(); ++i) {
      const DWORD value = static_cast<DWORD>(m_pList->GetValue(i));
      const int index = AddString(m_pList->GetName(i));
      if (index < 0) continue;
      SetItemData(index, value);
      // An entry is preselected when it shares a bit with the initial value: for 5, the entries 1
      // and 4 are marked. An entry with the value 0 never is.
      if ((value & m_dwInitialBits) != 0) SetSel(index, TRUE);
    }
  }
  SetFocus();
  return true;
}

CString CTLFlagSetEditor::ChosenText(DWORD* bitsOut) {
  CString text;
  DWORD bits = 0;
  bool any = false;
  for (int i = 0; i < GetCount(); ++i) {
    // GetSel answers 0 for an unselected entry and a negative number on an error; both are passed
    // over.
    if (GetSel(i) <= 0) continue;
    CString name;
    GetText(i, name);
    if (any) text += " & ";
    text += name;
    bits |= static_cast<DWORD>(GetItemData(i));
    any = true;
  }
  // The list is read again when the edit ends, so the DefineFile must outlive the editor.
  if (!any) text = m_pList != nullptr ? m_pList->GetEmptyText() : "Nothing";
  if (m_bAppendValue) {
    CTreeListCLocale locale;
    // With entries A = 1 and C = 4 selected the text is "A & C:5"; with none it is the empty text
    // followed by ":0".
    text.AppendFormat(":%u", static_cast<unsigned>(bits));
  }
  if (bitsOut != nullptr) *bitsOut = bits;
  return text;
}

void CTLFlagSetEditor::OnKeyDown(UINT key, UINT, UINT) {
  if (key == VK_ESCAPE || key == VK_RETURN) {
    if (key == VK_ESCAPE) m_bCancel = 1;
    // The commit itself happens in OnKillFocus, which this call triggers; m_bCancel has to be set
    // before it.
    m_pOwner->SetFocus();
    return;
  }
  Default();
}

void CTLFlagSetEditor::OnKillFocus(CWnd*) {
  Default();
  if (m_bEnded) return;
  m_bEnded = true;
  const CString text = ChosenText();
  TreeListSendEndEdit(m_pOwner, m_iRow, m_iColumn, m_bCancel ? nullptr : text.GetString());
  // The window is closed by a posted message, so the handlers now on the stack can still return
  // into a living object.
  PostMessage(WM_CLOSE);
}

LRESULT CTLFlagSetEditor::OnCloseMessage(WPARAM, LPARAM) {
  ::DestroyWindow(m_hWnd);
  return 0;
}

UINT CTLFlagSetEditor::OnGetDlgCode() { return static_cast<UINT>(DLGC_WANTALLKEYS | Default()); }

void CTLFlagSetEditor::PostNcDestroy() { delete this; }
