// The campaign editor's stage tree: one top item for the campaign and its
// stages below it, each item owning the record of its subtitle,
// description, file and identity; labels are edited in place.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "editor/controls/SmallControls.h"
#include "platform/mfc/MfcString.h"
#include "platform/win32/Win32Types.h"

class CCampaignEntry;

// The shell's tree with in-place label editing that always accepts the
// edited text.
using CEditableTreeCtrl = CPathTreeCtrl;

inline constexpr char kCampaignUnnamedStage[] = "Unnamed";
inline constexpr char kCampaignPathPrefix[] = ".\\";
// The Type of a stage whose file is a scenario.
inline constexpr int kCampaignScenarioStageType = 3;

struct CampaignStageRecord {
  CString subtitle;
  CString description;
  CString file;
  // The identity the stage was loaded with (all zero for a new one until
  // its first save gives it one).
  GUID uuid = {};
};

class CCampaignStageTree : public CEditableTreeCtrl {
 public:
  CCampaignStageTree();
  ~CCampaignStageTree() override;

  // A new item with an empty record: the last child of parent (TVI_ROOT:
  // a top item) or the sibling after 'after'.
  HTREEITEM InsertStage(const char* title, HTREEITEM parent, HTREEITEM after = TVI_LAST);
  // The item and its children, with their records.
  void DeleteStage(HTREEITEM item);
  void ClearStages();
  CampaignStageRecord* GetRecord(HTREEITEM item) const;

  // The tree from a catalogue: the root as the top item, its stages below,
  // recursively, in order. The top item.
  HTREEITEM Fill(const CCampaignEntry& root);
  // The catalogue of the first top item (nothing without one). A record
  // without identity gets a new one, kept for later saves.
  void BuildCatalogue(CCampaignEntry& root);
  // A text of everything a save writes (titles, texts, files, depth), to
  // tell whether the tree changed since it was last saved or loaded.
  std::string Snapshot() const;

  // The owner's stage menu, after the tree's own handling of a right button.
  using PFNSTAGEMENU = void (*)(void* context, CPoint point);
  void SetStageMenuHandler(PFNSTAGEMENU handler, void* context) {
    m_pfnStageMenu = handler;
    m_pStageMenuContext = context;
  }

 protected:
  void OnRButtonDown(UINT flags, CPoint point);
  XXX_DECLARE_MESSAGE_TABLE()

 private:
  void FillChildren(HTREEITEM item, const CCampaignEntry& entry);
  void BuildEntry(HTREEITEM item, CCampaignEntry& entry);
  void ReleaseRecords(HTREEITEM item);
  void SnapshotItem(HTREEITEM item, int depth, std::string& out) const;

  std::vector<std::unique_ptr<CampaignStageRecord>> m_Records;
  PFNSTAGEMENU m_pfnStageMenu = nullptr;
  void* m_pStageMenuContext = nullptr;
};

// A stage file's catalogue fields: Type 3 for a scenario file (".scn" in
// any case), else 0; the Path with ".\" in front (empty for no file); the
// file text read back from a Path (its leading ".\" dropped).
int CampaignStageType(const char* file);
std::string CampaignStagePath(const char* file);
std::string CampaignStageFileOfPath(const char* path);
