// The sound editor's benchmarks' table: 10,000 descriptors in 500 groups
// (one folder per group under "Built in", the sounds of a group spread
// over the table as a game data file may hold them), the windows their
// lists are made in, and the baseline's prepared list of the same items'
// texts and parents.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "editor/controls/TreeListCtrl.h"
#include "editor/dialogs/SoundEditorDlg.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "gamedata/sounds/SoundEventTable.h"
#include "platform/mfc/MfcWnd.h"

namespace sound_bench {

inline constexpr int kSounds = 10000;
inline constexpr int kGroups = 500;

inline int GroupOf(int sound) { return (sound * 7) % kGroups; }

inline std::string GroupName(int group) {
  char text[32];
  std::snprintf(text, sizeof(text), "Group %03d", group);
  return text;
}

inline std::string SoundName(int sound) {
  char text[32];
  std::snprintf(text, sizeof(text), "Sound %05d", sound);
  return text;
}

class CBenchWindows {
 public:
  CBenchWindows() {
    m_parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 600, nullptr, nullptr);
  }
  ~CBenchWindows() { m_parent.DestroyWindow(); }
  CWnd m_parent;
};

struct SBenchTable {
  // The descriptors, 10,000 unless told.
  explicit SBenchTable(int count = kSounds) {
    for (int i = 0; i < count; ++i) {
      SoundDesc desc;
      const std::string group = GroupName(GroupOf(i));
      const std::string name = SoundName(i);
      desc.pszGroup = group.c_str();
      desc.pszName = name.c_str();
      events.Add(desc);
    }
    table.InitFromGameData(nullptr);
  }
  CSoundEventTable events;
  CSoundDescTable table{&events};
};

struct SPreparedItem {
  std::string text;
  int parent;  // index into the list; -1 for the top level
  int kind;
  bool expanded;
};

// "Built in", "Custom", the folders in the order the fill makes them,
// then each sound under its group's folder.
inline std::vector<SPreparedItem> PreparedItems() {
  std::vector<SPreparedItem> prepared;
  prepared.push_back({"Built in", -1, kSoundRowFolder, true});
  prepared.push_back({"Custom", -1, kSoundRowCustomRoot, true});
  std::vector<int> folderOf(kGroups, -1);
  for (int i = 0; i < kSounds; ++i) {
    const int group = GroupOf(i);
    if (folderOf[static_cast<size_t>(group)] < 0) {
      folderOf[static_cast<size_t>(group)] = static_cast<int>(prepared.size());
      prepared.push_back({GroupName(group), 0, kSoundRowFolder, false});
    }
    prepared.push_back({SoundName(i), folderOf[static_cast<size_t>(group)], kSoundRowSound, false});
  }
  return prepared;
}

// The prepared items inserted into the tree list's records as the fill
// makes them (the sounds in the control's text colour), then one refresh.
inline void InsertPreparedItems(CTreeListCtrl& tree, const std::vector<SPreparedItem>& prepared,
                                std::vector<TLitem*>& made) {
  made.assign(prepared.size(), nullptr);
  tree.Init(1, tree.GetTreeStyle(), 0, 14, 14, false, nullptr);
  tree.InsertColumn(nullptr, 0, "Sounds", 280);
  for (size_t i = 0; i < prepared.size(); ++i) {
    const SPreparedItem& item = prepared[i];
    TLitem* parent = item.parent < 0 ? nullptr : made[static_cast<size_t>(item.parent)];
    made[i] = tree.InsertItem(nullptr, item.text.c_str(), parent, item.expanded, item.kind, 0, nullptr);
    if (item.kind == kSoundRowSound) made[i]->SetTextColor(0, tree.GetTextColorOfControl());
  }
  tree.Refresh();
}

}  // namespace sound_bench
