/*
 * Converts a campaign between its catalogue entries and the items of a tree control. Fill walks
 * the entries down into items, BuildCatalogue walks the items back into entries, and Snapshot
 * flattens the items into one string for comparing two states. Each item's data is a plain pointer
 * to a record owned by m_Records, so items and records have to be added and removed together,
 * through InsertStage, DeleteStage and ClearStages.
 */
#include "editor/dialogs/CampaignStageTree.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/containers/TextUtilities.h"
#include "editor/dialogs/ScenarioPaths.h"
#include "gamedata/tables/CampaignCatalogue.h"

namespace {

bool HasIdentity(const GUID& guid) {
  static const GUID none = {};
  return std::memcmp(&guid, &none, sizeof guid) != 0;
}

}  // namespace

int CampaignStageType(const char* file) {
  return EndsWithNoCase(file != nullptr ? file : "", kScenarioExtension) ? kCampaignScenarioStageType : 0;
}

std::string CampaignStagePath(const char* file) {
  // No file, no path: the package would look for a stage file named by the
  // folder alone and refuse the save.
  if (file == nullptr || *file == 0) return std::string();
  return std::string(kCampaignPathPrefix) + file;
}

// Only a leading prefix is dropped, because rfind from position 0 can match nowhere else:
// ".\maps\a.scn" gives "maps\a.scn", and a path without the prefix comes back unchanged.
std::string CampaignStageFileOfPath(const char* path) {
  const std::string text = path != nullptr ? path : "";
  return text.rfind(kCampaignPathPrefix, 0) == 0 ? text.substr(std::strlen(kCampaignPathPrefix)) : text;
}

XXX_BEGIN_MESSAGE_TABLE(CCampaignStageTree, CEditableTreeCtrl)
XXX_ON_WM_RBUTTONDOWN()
XXX_END_MESSAGE_TABLE()

CCampaignStageTree::CCampaignStageTree() = default;
CCampaignStageTree::~CCampaignStageTree() = default;

HTREEITEM CCampaignStageTree::InsertStage(const char* title, HTREEITEM parent, HTREEITEM after) {
  auto record = std::make_unique<CampaignStageRecord>();
  // If the insert fails, the record is freed on return and m_Records is left as it was.
  HTREEITEM item = InsertItem(title, parent, after);
  if (item == nullptr) return nullptr;
  SetItemData(item, reinterpret_cast<DWORD_PTR>(record.get()));
  // Moving the unique_ptr, here or when the vector grows, does not move the record itself, so the
  // address in the item data stays valid.
  m_Records.push_back(std::move(record));
  return item;
}

CampaignStageRecord* CCampaignStageTree::GetRecord(HTREEITEM item) const {
  return item != nullptr ? reinterpret_cast<CampaignStageRecord*>(GetItemData(item)) : nullptr;
}

void CCampaignStageTree::ReleaseRecords(HTREEITEM item) {
  // The recursion needs the items still in the tree, since both the children and the record
  // pointers are read from it; DeleteStage therefore calls this before DeleteItem.
  for (HTREEITEM child = GetChildItem(item); child != nullptr; child = GetNextSiblingItem(child)) ReleaseRecords(child);
  CampaignStageRecord* record = GetRecord(item);
  m_Records.erase(std::remove_if(m_Records.begin(), m_Records.end(),
                                 [record](const std::unique_ptr<CampaignStageRecord>& r) { return r.get() == record; }),
                  m_Records.end());
}

void CCampaignStageTree::DeleteStage(HTREEITEM item) {
  if (item == nullptr) return;
  ReleaseRecords(item);
  DeleteItem(item);
}

void CCampaignStageTree::ClearStages() {
  DeleteAllItems();
  m_Records.clear();
}

void CCampaignStageTree::FillChildren(HTREEITEM item, const CCampaignEntry& entry) {
  // Not checked for null: the item must come from InsertStage, which attaches the record.
  CampaignStageRecord* record = GetRecord(item);
  record->subtitle = entry.GetSubtitle();
  record->description = entry.Desc.GetText();
  record->file = CampaignStageFileOfPath(entry.Path.GetText()).c_str();
  record->uuid = entry.Uuid;
  for (int i = 0; i < entry.GetStageCount(); ++i) {
    const CCampaignEntry* stage = entry.GetStage(i);
    HTREEITEM child = InsertStage(stage->GetTitle(), item, TVI_LAST);
    // A stage whose insert failed is skipped together with everything below it.
    if (child != nullptr) FillChildren(child, *stage);
  }
}

// Existing items stay, so a second call without ClearStages adds another top item, which
// BuildCatalogue would not save. The last loop expands an item before stepping on, because
// TVGN_NEXTVISIBLE reaches children only under an expanded parent.
HTREEITEM CCampaignStageTree::Fill(const CCampaignEntry& root) {
  HTREEITEM top = InsertStage(root.GetTitle(), TVI_ROOT, TVI_LAST);
  if (top != nullptr) {
    FillChildren(top, root);
    // Every level shown, as it was saved.
    for (HTREEITEM item = top; item != nullptr; item = GetNextItem(item, TVGN_NEXTVISIBLE)) Expand(item, TVE_EXPAND);
  }
  return top;
}

void CCampaignStageTree::BuildEntry(HTREEITEM item, CCampaignEntry& entry) {
  CampaignStageRecord* record = GetRecord(item);
  // The new identity goes into the record and not just the entry, so the next save writes the same
  // one.
  if (!HasIdentity(record->uuid)) record->uuid = XxxNewGuid();
  entry.Uuid = record->uuid;
  entry.Type = CampaignStageType(record->file.GetString());
  entry.SetTitle(GetItemText(item).GetString());
  entry.SetSubtitle(record->subtitle.GetString());
  entry.Desc = record->description.GetString();
  entry.Path = CampaignStagePath(record->file.GetString()).c_str();
  for (HTREEITEM child = GetChildItem(item); child != nullptr; child = GetNextSiblingItem(child))
    BuildEntry(child, *entry.AddStage());
}

void CCampaignStageTree::BuildCatalogue(CCampaignEntry& root) {
  root.Clear();
  HTREEITEM top = GetRootItem();
  if (top != nullptr) BuildEntry(top, root);
}

// The identity is left out, so a save that gives one to a new stage does not make the tree look
// changed. The depth tells a child from a sibling: moving "B" from beside "A" to below it turns
// its leading 1 into 2.
void CCampaignStageTree::SnapshotItem(HTREEITEM item, int depth, std::string& out) const {
  const CampaignStageRecord* record = GetRecord(item);
  char level[16];
  std::snprintf(level, sizeof level, "%d", depth);
  out += level;
  const CString title = GetItemText(item);
  for (const char* part :
       {title.GetString(), record->subtitle.GetString(), record->description.GetString(), record->file.GetString()}) {
    // The separator keeps the field borders visible: title "ab" with subtitle "c" differs from "a"
    // with "bc".
    out += '\x1F';
    out += part;
  }
  out += '\x1E';
  for (HTREEITEM child = GetChildItem(item); child != nullptr; child = GetNextSiblingItem(child))
    SnapshotItem(child, depth + 1, out);
}

std::string CCampaignStageTree::Snapshot() const {
  std::string out;
  for (HTREEITEM top = GetRootItem(); top != nullptr; top = GetNextSiblingItem(top)) SnapshotItem(top, 0, out);
  return out;
}

void CCampaignStageTree::OnRButtonDown(UINT, CPoint point) {
  Default();
  if (m_pfnStageMenu != nullptr) m_pfnStageMenu(m_pStageMenuContext, point);
}
