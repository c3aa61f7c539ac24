// The import texts dialog (379): brings another scenario's texts into the
// text editor, its spreadsheet-XML text table (".xml") and the folder tree
// kept beside it (".trig"), appended to the current texts and tree or in
// their place. Its conversion of a table into the language-text store's
// serialised form also serves the scenario loader.
#pragma once

#include <string>

#include "platform/mfc/MfcControls.h"
#include "platform/mfc/MfcDialog.h"
#include "platform/mfc/MfcString.h"

class CTextTable;
class TextEditorDlg;
class TriggerEditorData;

inline constexpr UINT kImportTextsDialog = 379;
inline constexpr int kImportTextsPath = 1920;
inline constexpr int kImportTextsBrowse = 1921;
inline constexpr int kImportTextsAppend = 1922;
inline constexpr int kImportTextsOverwrite = 1923;
inline constexpr char kImportTextsFilter[] = "Vorna Scenarios (.xml)|*.xml|All Files (*.*)|*.*||";
inline constexpr char kImportTextsNotFound[] = "The file cannot be found: %s";
inline constexpr char kImportTextsCannotOpen[] = "The file cannot be opened: %s";
inline constexpr char kImportTextsBadTable[] = "The text table %s cannot be read: %s";

class CImportTextsDlg : public CDialog {
 public:
  // editor: the text editor the texts go into (null: the store alone).
  explicit CImportTextsDlg(CWnd* parent = nullptr, TextEditorDlg* editor = nullptr);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void OnBrowse();
  void OnHelp() {}

  // The serialisation of the table's texts; with loadNow the store's
  // contents are replaced by it.
  void BuildLanguageText(const CTextTable& table, bool loadNow);
  const std::string& GetLanguageText() const { return m_strLanguageText; }

  // The path proposed at opening (empty: the open scenario's).
  std::string m_strProposedPath;

  CEdit m_Path;
  CButton m_Append;
  CButton m_Overwrite;
  CButton m_Browse;

 protected:
  XXX_DECLARE_MESSAGE_TABLE()

 private:
  TextEditorDlg* m_pEditor;
  std::string m_strLanguageText;
};

// The table's bytes and the tree file's text imported into the trigger
// editor's texts (and the text editor's tree when editor is given), appended
// or in place of the current ones: false, with nothing changed and the
// reader's reason in error, when the table cannot be read. An empty tree
// text imports nothing.
bool ImportTextFiles(TriggerEditorData& data, TextEditorDlg* editor, const void* table, int tableSize,
                     const std::string& treeText, bool append, std::string* error);
