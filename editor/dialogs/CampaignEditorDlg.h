// The campaign editor ("Minimalist campaign editor", dialog 371): a tree of
// stages, each a scenario file with a title and a subtitle, below one top
// item for the campaign with its description, saved as a campaign package
// (".cmp") that the game plays. A stage keeps the identity it was loaded
// with, so that players' progress in the campaign survives a new save.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "editor/dialogs/CampaignStageTree.h"
#include "editor/shell/EditorSettings.h"
#include "platform/mfc/MfcControls.h"
#include "platform/mfc/MfcDialog.h"
#include "platform/win32/Win32Accelerators.h"

class CCampaignFile;

inline constexpr UINT kCampaignEditorDialog = 371;
inline constexpr UINT kCampaignEditorAccelerators = 372;
inline constexpr int kCampaignTree = 1863;
inline constexpr int kCampaignSubtitleLabel = 1881;
inline constexpr int kCampaignSubtitle = 1864;
inline constexpr int kCampaignFileLabel = 1867;
inline constexpr int kCampaignFile = 1865;
inline constexpr int kCampaignBrowse = 1866;
inline constexpr int kCampaignDescriptionLabel = 1888;
inline constexpr int kCampaignDescription = 1887;
// Commands.
inline constexpr UINT kCampaignNew = 1805;
inline constexpr UINT kCampaignOpen = 1868;
inline constexpr UINT kCampaignSave = 1869;
inline constexpr UINT kCampaignSaveAs = 1870;
inline constexpr UINT kCampaignClose = 1871;
inline constexpr UINT kCampaignRecentFirst = 1872;
inline constexpr UINT kCampaignRecentLast = 1880;
// The stage menu's commands.
inline constexpr UINT kStageAdd = 1;
inline constexpr UINT kStageAddSub = 2;
inline constexpr UINT kStageRename = 3;
inline constexpr UINT kStageDelete = 4;
inline constexpr UINT kStageExport = 5;

inline constexpr char kCampaignEditorTitle[] = "Minimalist campaign editor";
inline constexpr char kCampaignUntitled[] = "Untitled";
inline constexpr char kCampaignFilter[] = "Vorna Campaign Files (.cmp)|*.cmp||";
inline constexpr char kCampaignExtension[] = ".cmp";
inline constexpr char kCampaignSaveChanges[] = "Save changes?";
inline constexpr char kCampaignOtherFolderText[] =
    "Files that are not in the same directory as the campaign file will not be updated.";
inline constexpr int kCampaignRecentCount = kRecentFileCount;

class CCampaignEditorDlg : public CDialog {
  XXX_DECLARE_MESSAGE_TABLE()

 public:
  // recent: the shell's 9 recent campaign texts, taken now and given back
  // at destruction.
  explicit CCampaignEditorDlg(EditorRecentList* recent, CWnd* parent = nullptr);
  ~CCampaignEditorDlg() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* message) override;
  void OnOK() override;
  void OnCancel() override;

  // The commands, as the menu and the keys give them.
  void New();
  bool Load(std::string path, bool fromRecent);
  bool Save();
  bool SaveAs();
  bool Write(const std::string& path);
  // Whether the tree differs from what was last loaded, saved or begun.
  bool IsModified() const;
  // "Save changes?" when modified: true to go on (saved or discarded),
  // false for Cancel or a save that did not happen.
  bool ConfirmDiscard();
  // The stage menu for the selected item, at a point of the tree.
  void StageMenu(CPoint point);
  void AddRecent(std::string path);

  const std::vector<std::string>& GetRecent() const { return m_Recent; }
  const std::string& GetCurrentPath() const { return m_strPath; }
  CCampaignFile* GetArchive() const { return m_pArchive.get(); }

  CCampaignStageTree m_Tree;
  CEdit m_Subtitle;
  CEdit m_File;
  CEdit m_Description;

 protected:
  void OnNew() { if (ConfirmDiscard()) New(); }
  void OnOpen();
  void OnSave() { Save(); }
  void OnSaveAs() { SaveAs(); }
  void OnClose();
  void OnRecent(UINT id);
  void OnBrowse();
  void OnSubtitleChange();
  void OnFileChange();
  void OnDescriptionChange();
  LRESULT OnInitMenuMessage(WPARAM wParam, LPARAM lParam);
  void OnTreeSelChanged(NMHDR* header, LRESULT* result);

 private:
  void RefreshFields();
  void UpdateTitle();
  void RebuildFileMenu();
  void ExportFile(HTREEITEM item);
  void ShowError(const std::string& text);
  std::string EditText(const CEdit& edit) const;

  EditorRecentList* m_pShellRecent;
  std::vector<std::string> m_Recent;
  std::string m_strPath;
  std::string m_strSaved;  // the tree's snapshot when last loaded, saved or begun
  std::unique_ptr<CCampaignFile> m_pArchive;
  CMenu m_MenuBar;
  HMENU m_hFilePopup = nullptr;
  HACCEL m_hAccelerators = nullptr;
  bool m_bRefreshing = false;
};
