/*
 * Runs the two small editors that open over a trigger tree line, one for numbers and one for text.
 * Start places the shared window, remembers tree and item, and marks the tree's owner as editing.
 * OnOK puts the typed value into the hovered word of the shared line word editor, takes the whole
 * line back from it and writes that to the item, so the word editor must still hold the right line
 * and word by then. The number editor then registers the line's variables, while the text editor
 * asks the installed checker and passes accepted names to the renamer. Close clears the owner's
 * mark and hides the window for the next Start.
 */
#include "editor/controls/InlineValueEditors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor/controls/LineWordEditor.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "editor/triggereditor/TriggerVariables.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Windows.h"

namespace {

constexpr UINT kValueEditKeyFullStop = 0xBE;

// Both hooks are optional: without a checker every text is accepted, and without a renamer no
// rename is passed on.
struct SInlineEditorHooks {
  PFNCHECKTEXTVALUE check = nullptr;
  PFNPROPAGATERENAME rename = nullptr;
};
// A function-local static is built on first use, so the setters work however early they are
// called.
SInlineEditorHooks& InlineHooks() {
  static SInlineEditorHooks hooks;
  return hooks;
}

std::string EditText(CWnd& edit) {
  CString text;
  edit.GetWindowText(text);
  return text.GetString();
}

void SetOwnerState(CTriggerTreeCtrl* tree, int state) {
  if (tree != nullptr && tree->GetOwner() != nullptr) tree->GetOwner()->inlineEditState = state;
}

}  // namespace

// Each variable reference of the line registered, its display text made
// the one its slot keeps.
std::string RegisterLineVariables(std::string line) {
  // Without editor data there is no variable table to register in, and the line comes back
  // unchanged.
  if (g_pTriggerEditorData == nullptr) return line;
  TriggerVariableTable& variables = g_pTriggerEditorData->GetVariables();
  std::size_t search = 0;
  for (;;) {
    const std::size_t scenario = line.find(kScenarioVariableWord, search);
    const std::size_t campaign = line.find(kCampaignVariableWord, search);
    if (scenario == std::string::npos && campaign == std::string::npos) break;
    const std::size_t open = line.find('(', search);
    if (open == std::string::npos) break;
    const std::size_t close = line.find(')', open + 1);
    // (A "(" without its ")" ends the search; the line stays as it is.)
    if (close == std::string::npos) break;
    // The reference runs from the first "(" to the next ")", with no count of nesting, so it must
    // hold no parentheses of its own.
    const std::string reference = line.substr(open + 1, close - open - 1);
    const CStringBuffer registered = variables.RegisterVariableReference(reference.c_str(), true, true);
    const std::string replacement = registered.GetText() != nullptr ? registered.GetText() : "";
    if (const std::size_t at = line.find(reference); at != std::string::npos && !reference.empty()) {
      line.replace(at, reference.size(), replacement);
    }
    // The replacement may differ in length from the reference, so the earlier close position no
    // longer holds and the ")" is looked up again. Going on behind it moves the search forward
    // each round.
    const std::size_t next = line.find(')', open + 1);
    if (next == std::string::npos) break;
    search = next + 1;
  }
  return line;
}

void SetTextValueChecker(PFNCHECKTEXTVALUE check) { InlineHooks().check = check; }
void SetTextValueRenamer(PFNPROPAGATERENAME rename) { InlineHooks().rename = rename; }

// Parentheses become brackets because RegisterLineVariables reads them as the bounds of a
// reference. The text a(b) gives "a[b]" in quotes for wrapping 0 or 1, {a[b]} for 2, and a[b] bare
// otherwise.
std::string WrapTextValue(const std::string& text, int wrapping) {
  std::string out = text;
  for (char& c : out) {
    if (c == '(') c = '[';
    else if (c == ')') c = ']';
    else if (c == '&') c = ' ';
  }
  if (wrapping == 0 || wrapping == 1) return "\"" + out + "\"";
  if (wrapping == 2) return "{" + out + "}";
  return out;
}

// A whole number is rewritten in plain decimal form and other text is kept: "007" and "7.0" both
// give "7", while "1.50" stays, as 1.5 differs from 1. Text without a leading number reads as 0
// and becomes "0".
std::string NormalizeNumberValue(const std::string& text) {
  const double real = std::strtod(text.c_str(), nullptr);
  const long long whole = std::strtoll(text.c_str(), nullptr, 10);
  const auto asUnsigned = static_cast<std::uint32_t>(whole);
  if (real == static_cast<double>(asUnsigned)) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(whole));
    return buffer;
  }
  return text;
}

// ---------------------------------------------------------------------------
// The number edit's key filter

XXX_BEGIN_MESSAGE_TABLE(CValueEdit, CEdit)
XXX_ON_WM_KEYDOWN()
XXX_END_MESSAGE_TABLE()

void CValueEdit::OnKeyDown(UINT key, UINT /*repeat*/, UINT /*flags*/) {
  bool accept = false;
  const std::string text = EditText(*this);
  // The key codes of the digit row equal the characters '0' to '9', so they can be compared
  // directly; the numeric pad has codes of its own.
  if (key == VK_BACK || key == VK_LEFT || key == VK_RIGHT || key == VK_DELETE || (key >= '0' && key <= '9') ||
      (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)) {
    accept = true;
  } else if (key == VK_SUBTRACT) {
    // Only in front of a real number's text.
    DWORD start = 0;
    // The message writes the selection's start through its first parameter; the end is not needed.
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    accept = m_bInteger == 0 && start == 0;
  } else if (key == kValueEditKeyFullStop || key == VK_DECIMAL) {
    // Only a real number takes a point, and only one.
    accept = m_bInteger == 0 && text.find('.') == std::string::npos;
  }
  // The character arrives in a message of its own after the key, so withholding Default alone
  // would not stop it. Making the edit read-only does, and the next accepted key lifts that again.
  SendMessage(EM_SETREADONLY, accept ? FALSE : TRUE, 0);
  if (accept) Default();
}

// ---------------------------------------------------------------------------
// The number editor

CValueEditDlg::CValueEditDlg() = default;

// One editor serves every tree; its window is made by the first Start and reused afterwards.
CValueEditDlg& TheValueEditDlg() {
  static CValueEditDlg editor;
  return editor;
}

BOOL CValueEditDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Subclassing sends the edit's messages through CValueEdit, without which its key filter would
  // never run.
  m_Spin.SubclassDlgItem(kInlineSpinId, this);
  m_Edit.SubclassDlgItem(kInlineEditId, this);
  m_Spin.ShowWindow(SW_HIDE);
  return TRUE;
}

void CValueEditDlg::Start(CTriggerTreeCtrl* tree, HTREEITEM item, const char* value, int left, int top) {
  // If the window cannot be created, the owner's state stays as it was, so nothing waits for an
  // editor that never appeared.
  if (GetSafeHwnd() == nullptr && !Create(kValueEditTemplate, nullptr)) return;
  m_pTree = tree;
  m_hItem = item;
  m_strValue = value != nullptr ? value : "";
  m_Left = left;
  m_Top = top;
  MoveWindow(left, top - 2, kValueEditWidth, kValueEditHeight);
  if (m_Edit.GetSafeHwnd() != nullptr) {
    m_Edit.SetWindowText(m_strValue.GetString());
    m_Edit.SendMessage(EM_LIMITTEXT, kValueEditLimit, 0);
    // A key refused in the last session may have left the edit read-only.
    m_Edit.SendMessage(EM_SETREADONLY, FALSE, 0);
  }
  ShowWindow(SW_SHOW);
  SetOwnerState(tree, kInlineEditNumber);
}

void CValueEditDlg::SelectAll() {
  if (m_Edit.GetSafeHwnd() == nullptr) return;
  m_Edit.SendMessage(EM_SETSEL, 0, 9999);
  m_Edit.SendMessage(EM_SCROLLCARET, 0, 0);
  m_Edit.SetFocus();
}

// The tree and item are kept, which OnOK relies on when it returns the focus after closing.
void CValueEditDlg::Close() {
  SetOwnerState(m_pTree, kInlineEditNone);
  if (GetSafeHwnd() != nullptr) ShowWindow(SW_HIDE);
}

void CValueEditDlg::OnOK() {
  if (m_Edit.GetSafeHwnd() == nullptr) return;
  // The base class's OnOK is not called, as it would end the dialog the way a modal one ends, and
  // this window is only to be hidden.
  const std::string value = NormalizeNumberValue(EditText(m_Edit));
  LineWordEditor& words = TheLineWordEditor();
  words.SetHoveredWordText(value);
  // The line has to be read after the word is replaced and before the hovered word is cleared.
  std::string line = words.GetLineText();
  words.ClearHoveredWord();
  if (m_pTree != nullptr && m_hItem != nullptr) {
    // The item already shows the new line while its variables are registered, then gets the line
    // with the registered names.
    m_pTree->SetItemText(m_hItem, line.c_str());
    line = RegisterLineVariables(line);
    m_pTree->SetItemText(m_hItem, line.c_str());
  }
  Close();
  if (m_pTree != nullptr && m_pTree->GetSafeHwnd() != nullptr) m_pTree->SetFocus();
}

// Nothing was written to the item while typing, so there is nothing to restore.
void CValueEditDlg::OnCancel() { Close(); }

// ---------------------------------------------------------------------------
// The text editor

CTextEditDlg::CTextEditDlg() = default;

CTextEditDlg& TheTextEditDlg() {
  static CTextEditDlg editor;
  return editor;
}

BOOL CTextEditDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_Edit.SubclassDlgItem(kInlineEditId, this);
  return TRUE;
}

void CTextEditDlg::Start(CTriggerTreeCtrl* tree, HTREEITEM item, const char* value, int left, int top, int right,
                         int wrapping) {
  if (GetSafeHwnd() == nullptr && !Create(kTextEditTemplate, nullptr)) return;
  m_pTree = tree;
  m_hItem = item;
  m_strValue = value != nullptr ? value : "";
  m_Left = left;
  m_Top = top;
  m_Right = right;
  m_Wrapping = wrapping;
  m_Target = 0;
  // A right edge at or before the left one gives width 0 instead of a negative size.
  const int width = right > left ? right - left : 0;
  MoveWindow(left, top, width, kTextEditHeight);
  if (m_Edit.GetSafeHwnd() != nullptr) {
    m_Edit.MoveWindow(0, 0, width, kTextEditHeight);
    m_Edit.SetWindowText(m_strValue.GetString());
  }
  // Kept for OnCancel and for a refusal by the checker, both of which put this text back.
  m_strOpeningLine = tree != nullptr && item != nullptr ? tree->GetItemText(item) : CString("");
  ShowWindow(SW_SHOW);
  SetOwnerState(tree, kInlineEditText);
}

void CTextEditDlg::SelectAll() {
  if (m_Edit.GetSafeHwnd() == nullptr) return;
  m_Edit.SendMessage(EM_SETSEL, 0, 9999);
  m_Edit.SetFocus();
}

void CTextEditDlg::Close() {
  SetOwnerState(m_pTree, kInlineEditNone);
  if (GetSafeHwnd() != nullptr) {
    // The zero sizes are ignored because of SWP_NOSIZE; only the position is set, and the window
    // hidden.
    SetWindowPos(nullptr, m_Left, m_Top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW);
    ShowWindow(SW_HIDE);
  }
}

void CTextEditDlg::OnOK() {
  if (m_Edit.GetSafeHwnd() == nullptr) return;
  const std::string typed = EditText(m_Edit);
  // A quote inside the value would end the quoted word early. The editor stays open with the typed
  // text, and the line is untouched.
  if (typed.find('"') != std::string::npos) {
    MessageBoxA(nullptr, kTextEditInvalidQuote, "", MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
    return;
  }
  const std::string wrapped = WrapTextValue(typed, m_Wrapping);
  LineWordEditor& words = TheLineWordEditor();
  // The old line must be read before the word is replaced, since the checker and the renamer both
  // compare it with the new one.
  const std::string oldLine = words.GetLineText();
  words.SetHoveredWordText(wrapped);
  const std::string newLine = words.GetLineText();
  words.ClearHoveredWord();
  if (m_pTree != nullptr && m_hItem != nullptr) {
    m_pTree->SetItemText(m_hItem, newLine.c_str());
    SInlineEditorHooks& hooks = InlineHooks();
    // The item already carries the new line when the checker runs, so a refusal has to write the
    // opening line back.
    const bool taken = hooks.check == nullptr || hooks.check(*m_pTree, m_hItem, newLine, oldLine, wrapped);
    if (!taken) {
      m_pTree->SetItemText(m_hItem, m_strOpeningLine.GetString());
    } else if (hooks.rename != nullptr) {
      const int kind = m_pTree->GetItemKind(m_hItem);
      const char* typeWord = nullptr;
      // Both the line's text and the item's kind must fit: an action line with "CreateQuest"
      // passes on "MQUEST", while the same word in another kind of item passes on nothing.
      if (newLine.find("Trigger: ") != std::string::npos && kind == kTriggerItemTrigger) {
        typeWord = "MSTARTTRIGGER";
      } else if (newLine.find("CreateQuest") != std::string::npos && kind == kTriggerItemActionLine) {
        typeWord = "MQUEST";
      } else if (newLine.find("AddObjective") != std::string::npos && kind == kTriggerItemActionLine) {
        typeWord = "MOBJECTIVE";
      }
      if (typeWord != nullptr) hooks.rename(*m_pTree, m_hItem, typeWord, newLine, oldLine);
    }
  }
  Close();
}

void CTextEditDlg::OnCancel() {
  // Whatever the item shows by now, it returns to the text it had at Start.
  if (m_pTree != nullptr && m_hItem != nullptr) m_pTree->SetItemText(m_hItem, m_strOpeningLine.GetString());
  Close();
}
