/*
 * Brings a text table and the tree text that belongs to it into the trigger editor's language
 * texts and folder tree. Both ways in, the dialog's OnOK and the free function ImportTextFiles,
 * parse the table first and then hand the converted texts and the tree text to ApplyImport, so an
 * unreadable table changes neither the store nor the tree. An empty tree text ends both ways
 * without an import, yet still counts as success. With a text editor given, its tree control is
 * rebuilt too; without one only the trigger editor's data is written.
 */
#include "editor/dialogs/ImportTextsDlg.h"

#include <strings.h>

#include <vector>

#include "core/errors/XxxException.h"
#include "editor/dialogs/TextEditorDlg.h"
#include "editor/shell/EditorDocument.h"
#include "editor/triggereditor/TextEditorTexts.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/TextTable.h"
#include "platform/mfc/MfcFileDialog.h"
#include "platform/mfc/MfcPropertySheet.h"
#include "platform/win32/Win32MessageBox.h"

namespace {

// The whole file, or false when it cannot be opened or read.
bool ReadImportFile(const std::string& path, std::string& out) {
  // Only a CXxxException becomes the false result; any other exception, such as a failed
  // allocation of the buffer, passes to the caller.
  try {
    CFileStream stream(path.c_str());
    stream.Open(STREAM_READ);
    const int size = stream.GetSize();
    // The string gets its full length first because Read writes straight into it. A size of 0
    // skips the read and gives an empty string with true, so an empty file is not a failure.
    out.assign(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) stream.Read(out.data(), size);
    stream.Close();
  } catch (const CXxxException&) {
    return false;
  }
  return true;
}

// The serialisation appended or put in place, the trees following.
void ApplyImport(TriggerEditorData& data, TextEditorDlg* editor, const std::string& texts,
                 const std::string& treeText, bool append) {
  LanguageTextStore& store = data.GetLanguageTexts();
  // When replacing, the new tree data and the new texts are both in place before RebuildTree runs,
  // so the tree is never built from one new and one old half.
  if (!append) {
    if (editor != nullptr) {
      editor->SetTreeData(treeText.c_str());
    } else {
      data.SetTreeData(treeText.c_str());
    }
    store.Load(texts.c_str());
    if (editor != nullptr) editor->RebuildTree();
    return;
  }
  store.LoadUnique(texts.c_str());
  std::string current = data.GetTreeData().GetText();
  // The last item is remembered by its text, taken before the rebuild, because a handle need not
  // outlive the rebuilding of the tree.
  CString last;
  bool hasLast = false;
  if (editor != nullptr) {
    TextEditorTreeCtrl& tree = editor->GetTree();
    if (HTREEITEM item = tree.LastItem()) {
      last = tree.GetItemText(item);
      hasLast = true;
    }
    // A tree built from the store alone has no tree data yet: its items
    // are kept as they show.
    if (current.empty() && tree.GetSafeHwnd() != nullptr) {
      TriggerText shown;
      TreeToText(shown, tree, tree.GetTextRoot());
      current = shown.GetText();
    }
  }
  // The imported tree text follows the current one, and the search below relies on that order to
  // find where the import begins.
  const std::string joined = current + treeText;
  if (editor == nullptr) {
    data.SetTreeData(joined.c_str());
    return;
  }
  editor->SetTreeData(joined.c_str());
  editor->RebuildTree();
  if (!hasLast) return;
  TextEditorTreeCtrl& tree = editor->GetTree();
  // Finds the first item with the remembered text and takes its successor as the first imported
  // item: with "Outro" last before the import and "Intro" first in it, the step after "Outro"
  // lands on the new "Intro".
  for (HTREEITEM item = tree.FirstTreeItem(); item != nullptr; item = tree.NextTreeItem()) {
    if (tree.GetItemText(item).Compare(last) != 0) continue;
    HTREEITEM first = tree.NextTreeItem();
    if (first == nullptr) break;
    const CString name = tree.GetItemText(first);
    // Blanked before the unique name is made, so that the item's own text is not in the tree to
    // clash with itself.
    tree.SetItemText(first, "");
    const CString unique = tree.MakeTextUnique(name);
    tree.SetItemText(first, unique);
    // A changed name may have no entry in the store yet; one is added only when the lookup finds
    // none, which avoids a duplicate.
    if (unique.Compare(name) != 0 && store.Find(unique) == nullptr) store.Add(unique);
    break;
  }
}

}  // namespace

bool ImportTextFiles(TriggerEditorData& data, TextEditorDlg* editor, const void* table, int tableSize,
                     const std::string& treeText, bool append, std::string* error) {
  CTextTable read;
  try {
    read.LoadExcelXml(table, tableSize, true);
  } catch (CXxxException& failure) {
    if (error != nullptr) *error = failure.GetText() != nullptr ? failure.GetText() : "";
    return false;
  }
  // Tested only after the table has been parsed, so a bad table is reported even when there is no
  // tree text.
  if (treeText.empty()) return true;
  ApplyImport(data, editor, BuildLanguageTextFromTable(read), treeText, append);
  return true;
}

XXX_BEGIN_MESSAGE_TABLE(CImportTextsDlg, CDialog)
XXX_ON_BN_CLICKED(kImportTextsBrowse, OnBrowse)
XXX_ON_COMMAND(ID_HELP, OnHelp)
XXX_END_MESSAGE_TABLE()

CImportTextsDlg::CImportTextsDlg(CWnd* parent, TextEditorDlg* editor)
    : CDialog(kImportTextsDialog, parent), m_pEditor(editor) {}

void CImportTextsDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kImportTextsPath, m_Path);
  DDX_Control(dx, kImportTextsBrowse, m_Browse);
  DDX_Control(dx, kImportTextsAppend, m_Append);
  DDX_Control(dx, kImportTextsOverwrite, m_Overwrite);
}

BOOL CImportTextsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  std::string path = m_strProposedPath;
  // A proposed path wins over the open document's; with neither, the extension is replaced on an
  // empty path.
  if (path.empty() && g_pActiveDocument != nullptr) {
    path = std::string(g_pActiveDocument->m_strFolder.GetText()) + g_pActiveDocument->m_strFileName.GetText();
  }
  m_Path.SetWindowText(ReplaceFinalExtension(path, "xml").c_str());
  m_Append.SetCheck(BST_CHECKED);
  m_Overwrite.SetCheck(BST_UNCHECKED);
  return TRUE;
}

void CImportTextsDlg::OnBrowse() {
  CString path;
  m_Path.GetWindowText(path);
  CFileDialog dialog(TRUE, nullptr, path, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, kImportTextsFilter, nullptr);
  if (dialog.DoModal() == IDOK) m_Path.SetWindowText(dialog.GetPathName());
}

void CImportTextsDlg::BuildLanguageText(const CTextTable& table, bool loadNow) {
  m_strLanguageText = BuildLanguageTextFromTable(table);
  if (!loadNow) return;
  // Goes to the global store whatever editor the dialog was opened for, and does nothing while no
  // store exists.
  if (LanguageTextStore* store = g_pLanguageTextStore) store->Load(m_strLanguageText.c_str());
}

void CImportTextsDlg::OnOK() {
  CString chosen;
  m_Path.GetWindowText(chosen);
  const std::string path = chosen.Str();
  // A path that is missing or names a folder closes the dialog as cancelled, whereas the failures
  // further down leave it open for another try.
  if (!FileExists(path.c_str()) || DirectoryExists(path.c_str())) {
    CString text;
    text.Format(kImportTextsNotFound, path.c_str());
    AfxMessageBox(text, MB_OK);
    EndDialog(IDCANCEL);
    return;
  }
  std::string workbook;
  if (!ReadImportFile(path, workbook)) {
    CString text;
    text.Format(kImportTextsCannotOpen, path.c_str());
    AfxMessageBox(text, MB_OK | MB_ICONERROR);
    return;
  }
  CTextTable table;
  try {
    table.LoadExcelXml(workbook.data(), static_cast<int>(workbook.size()), true);
  } catch (CXxxException& failure) {
    CString text;
    text.Format(kImportTextsBadTable, path.c_str(), failure.GetText() != nullptr ? failure.GetText() : "");
    AfxMessageBox(text, MB_OK | MB_ICONERROR);
    return;
  }
  // Only converts the table; the store stays untouched until the tree file has been read as well,
  // because that read can still fail.
  BuildLanguageText(table, false);
  // The tree file beside it, whatever the case of the table's extension.
  const std::string treePath = ReplaceFinalExtension(path, "trig");
  std::string treeText;
  if (!ReadImportFile(treePath, treeText)) {
    CString text;
    text.Format(kImportTextsCannotOpen, treePath.c_str());
    AfxMessageBox(text, MB_OK | MB_ICONERROR);
    return;
  }
  TriggerEditorData* data = g_pTriggerEditorData;
  // The editor's own data takes precedence over the global one, so that the tree and the texts
  // changed below belong together.
  if (m_pEditor != nullptr) data = m_pEditor->GetData();
  if (!treeText.empty() && data != nullptr) {
    ApplyImport(*data, m_pEditor, m_strLanguageText, treeText, m_Append.GetCheck() == BST_CHECKED);
  }
  EndDialog(IDOK);
}
