// The sound editor's list of sounds for 10,000 descriptors in 500 groups
// (one folder per group under "Built in", the sounds of a group spread
// over the table as a game data file may hold them): filled from the
// editor's sound table, against inserting the same 10,500 items and the
// two top rows into the tree list's records from a prepared list of texts
// and parents. Goal: at most 2 times the prepared insertion.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "editor/dialogs/SoundEditorDlg.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "gamedata/sounds/SoundEventTable.h"
#include "platform/mfc/MfcWnd.h"

namespace {

constexpr int kSounds = 10000;
constexpr int kGroups = 500;

int GroupOf(int sound) { return (sound * 7) % kGroups; }

std::string GroupName(int group) {
  char text[32];
  std::snprintf(text, sizeof(text), "Group %03d", group);
  return text;
}

std::string SoundName(int sound) {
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
  SBenchTable() {
    for (int i = 0; i < kSounds; ++i) {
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

void BM_SoundEditorTree(benchmark::State& state) {
  CBenchWindows windows;
  SBenchTable sounds;
  for (auto _ : state) {
    // The window's making and the control's destruction are not timed;
    // the prepared insertion has them as well and does not time them.
    state.PauseTiming();
    auto tree = std::make_unique<CSoundTreeCtrl>();
    tree->Create(WS_VISIBLE, CRect(0, 0, 300, 500), &windows.m_parent, kSoundEditorTree);
    state.ResumeTiming();
    tree->Fill(&sounds.table);
    benchmark::DoNotOptimize(tree->GetRowCount());
    state.PauseTiming();
    tree->DestroyWindow();
    tree.reset();
    state.ResumeTiming();
  }
  state.counters["items"] = static_cast<double>(kSounds + kGroups);
}

struct SPreparedItem {
  std::string text;
  int parent;  // index into the list; -1 for the top level
  int kind;
  bool expanded;
};

void BM_PreparedInsertion(benchmark::State& state) {
  CBenchWindows windows;
  SBenchTable sounds;
  // "Built in", "Custom", the folders in the order the fill makes them,
  // then each sound under its group's folder.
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
  std::vector<TLitem*> made(prepared.size(), nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    auto tree = std::make_unique<CTreeListCtrl>();
    tree->Create(WS_VISIBLE, CRect(0, 0, 300, 500), &windows.m_parent, kSoundEditorTree);
    state.ResumeTiming();
    tree->Init(1, tree->GetTreeStyle(), 0, 14, 14, false, nullptr);
    tree->InsertColumn(nullptr, 0, "Sounds", 280);
    for (size_t i = 0; i < prepared.size(); ++i) {
      const SPreparedItem& item = prepared[i];
      TLitem* parent = item.parent < 0 ? nullptr : made[static_cast<size_t>(item.parent)];
      made[i] = tree->InsertItem(nullptr, item.text.c_str(), parent, item.expanded, item.kind, 0, nullptr);
      if (item.kind == kSoundRowSound) made[i]->SetTextColor(0, tree->GetTextColorOfControl());
    }
    tree->Refresh();
    benchmark::DoNotOptimize(tree->GetRowCount());
    state.PauseTiming();
    tree->DestroyWindow();
    tree.reset();
    state.ResumeTiming();
  }
  state.counters["items"] = static_cast<double>(prepared.size() - 2);
}

}  // namespace

BENCHMARK(BM_SoundEditorTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreparedInsertion)->Unit(benchmark::kMillisecond);
