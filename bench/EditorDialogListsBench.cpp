// The dialogs' lists with 10,000 entries, each dialog opened (its list
// filled) and ended at once, against inserting the same number of items
// into a plain tree record (a plain vector of texts for the menu), in one
// run; the windows are the desktop layer's headless ones:
// - the entity selector over 10,000 entity types in 100 groups of two
//   levels ("Race r\Kind k"), against the same folders and leaves inserted
//   into the tree records from a prepared list of texts and parents;
// - the trigger editor's argument menu "MENTITYTYPES" filled with the value
//   texts of the same 10,000 types and shown once, against appending the
//   same texts to a vector of strings;
// - the player properties' tech tree page over 10,000 types for 12 players
//   (the players listed, the race list filled with its groups and every
//   type's square, the property list made), against inserting the race,
//   its groups and the types' rows into the tree list's records;
// - the sound editor over 10,000 descriptors in 500 groups, against the
//   same 10,500 items inserted into the tree list's records;
// - the text editor over 10,000 texts in folders of 100, against the same
//   items inserted into the tree records.
// The baselines make and destroy their control in the timed part, as the
// dialogs make and destroy theirs (the text editor's baseline empties its
// tree at the start of each round instead).
// Goal: at most 3 times the baseline each. Each opening also runs on an
// empty list (argument 0: the same dialog with no entries), so that the
// dialog's own making, painting and ending can be told from its list's.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/SoundEditorBenchTable.h"
#include "bench/TechTreeBenchWorld.h"
#include "bench/TextEditorBenchTexts.h"
#include "editor/controls/TreeListCtrl.h"
#include "editor/controls/TriggerTree.h"
#include "editor/dialogs/EntityTreeSelectorDlg.h"
#include "editor/dialogs/SoundEditorDlg.h"
#include "editor/dialogs/SoundPickers.h"
#include "editor/dialogs/TechTreePage.h"
#include "editor/dialogs/TextEditorDlg.h"
#include "editor/triggereditor/TriggerArgumentMenus.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "gamedata/entities/EntityType.h"
#include "platform/mfc/MfcPropertySheet.h"
#include "platform/mfc/MfcWnd.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Presenter.h"

namespace {

constexpr int kListEntries = 10000;
constexpr int kSelectorRaces = 10;
constexpr int kSelectorKinds = 10;
unsigned g_DialogListsItems = 0;

// Ends the running modal dialog as soon as it pumps.
void DialogListsEndAtOnce(void*) {
  if (HWND dialog = XxxRunningModalDialog()) SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}

// A parent window for the baselines' controls.
struct SDialogListsParent {
  SDialogListsParent() {
    window.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED, 0, 0, 400, 600, nullptr, nullptr);
  }
  ~SDialogListsParent() { window.DestroyWindow(); }
  CWnd window;
};

// ---- The entity selector and the entity types' menu

std::string SelectorRace(int i) { return "Race " + std::to_string(i % kSelectorRaces); }
std::string SelectorKind(int i) { return "Kind " + std::to_string((i / kSelectorRaces) % kSelectorKinds); }
std::string SelectorName(int i) { return "Unit " + std::to_string(10000 + i); }

// 10,003 records: 0 to 2 are never listed, then the 10,000 listed types,
// the groups' folders spread over the table.
struct SSelectorTypes {
  std::vector<SEntityType> types = std::vector<SEntityType>(kListEntries + 3);
  std::vector<std::string> valueTexts;
  SSelectorTypes() {
    for (int i = 0; i < kListEntries; ++i) {
      SEntityType& t = types[static_cast<std::size_t>(i + 3)];
      t.etiIndex = {static_cast<LONG>(i + 3), 50000u + static_cast<DWORD>(i)};
      t.szShowName = SelectorName(i).c_str();
      t.strGroupName = (SelectorRace(i) + "\\" + SelectorKind(i)).c_str();
      t.bShowGroupInScenarioEditor = 1;
      valueTexts.push_back(EntityTypeValueText(t));
    }
  }
};

SSelectorTypes& SelectorTypes() {
  static SSelectorTypes types;
  return types;
}

// Reads the selector's item count, then ends it.
void DialogListsCountAndEnd(void* context) {
  auto* dialog = static_cast<CEntityTreeSelectorDlg*>(context);
  if (HWND running = XxxRunningModalDialog()) {
    g_DialogListsItems = dialog->GetTree().GetCount();
    SendMessageA(running, WM_COMMAND, IDCANCEL, 0);
  }
}

void BM_EntitySelectorOpen(benchmark::State& state) {
  SSelectorTypes& types = SelectorTypes();
  const int listed = static_cast<int>(state.range(0));
  for (auto _ : state) {
    CEntityTreeSelectorDlg dialog;
    dialog.SetEntityTypes(types.types.data(), listed + 3);
    XxxSetPumpHook(&DialogListsCountAndEnd, &dialog);
    benchmark::DoNotOptimize(dialog.Run(false, 0));
    XxxSetPumpHook(nullptr, nullptr);
  }
  state.counters["items"] = g_DialogListsItems;
  if (listed == kListEntries && g_DialogListsItems != kListEntries + kSelectorRaces * (kSelectorKinds + 1))
    state.SkipWithError("the selector lost items");
}
BENCHMARK(BM_EntitySelectorOpen)->Arg(kListEntries)->Arg(0)->Unit(benchmark::kMillisecond);

// The selector's folders and leaves in the order the dialog makes them.
struct SSelectorItem {
  std::string text;
  int parent;  // index into the list; -1 for the top level
  int data;
};

std::vector<SSelectorItem> PreparedSelectorItems() {
  std::vector<SSelectorItem> items;
  std::vector<int> raceOf(kSelectorRaces, -1);
  std::vector<int> kindOf(static_cast<std::size_t>(kSelectorRaces * kSelectorKinds), -1);
  for (int i = 0; i < kListEntries; ++i) {
    const int race = i % kSelectorRaces;
    const int kind = race * kSelectorKinds + (i / kSelectorRaces) % kSelectorKinds;
    if (raceOf[static_cast<std::size_t>(race)] < 0) {
      raceOf[static_cast<std::size_t>(race)] = static_cast<int>(items.size());
      items.push_back({SelectorRace(i), -1, 0});
    }
    if (kindOf[static_cast<std::size_t>(kind)] < 0) {
      kindOf[static_cast<std::size_t>(kind)] = static_cast<int>(items.size());
      items.push_back({SelectorKind(i), raceOf[static_cast<std::size_t>(race)], 0});
    }
    items.push_back({SelectorName(i), kindOf[static_cast<std::size_t>(kind)], i + 3});
  }
  return items;
}

void BM_EntitySelectorBaseline(benchmark::State& state) {
  const std::vector<SSelectorItem> items = PreparedSelectorItems();
  SDialogListsParent parent;
  std::vector<HTREEITEM> made(items.size(), nullptr);
  unsigned count = 0;
  for (auto _ : state) {
    auto tree = std::make_unique<CTreeCtrlEx>();
    tree->Create(WS_VISIBLE | TVS_HASBUTTONS, CRect(0, 0, 300, 500), &parent.window, kEntitySelectorTree);
    for (std::size_t i = 0; i < items.size(); ++i) {
      const SSelectorItem& item = items[i];
      HTREEITEM under = item.parent < 0 ? TVI_ROOT : made[static_cast<std::size_t>(item.parent)];
      made[i] = tree->InsertTreeItem(under, item.text.c_str(), TVI_LAST, 0, 0, item.data);
    }
    count = tree->GetCount();
    tree->DestroyWindow();
    tree.reset();
  }
  state.counters["items"] = count;
}
BENCHMARK(BM_EntitySelectorBaseline)->Unit(benchmark::kMillisecond);

// Closes the menu without a choice.
class CDialogListsMenuCloser : public ITriggerMenuTracker {
 public:
  int Track(CFpmMenu& menu, int, int, std::string*) override {
    entries = menu.GetItemCount();
    return 0;
  }
  int entries = 0;
};

void BM_EntityTypesMenu(benchmark::State& state) {
  const std::vector<std::string>& texts = SelectorTypes().valueTexts;
  CDialogListsMenuCloser closer;
  for (auto _ : state) {
    TriggerArgumentMenus menus;
    menus.SetTracker(&closer);
    const int menu = menus.CreateMenu("MENTITYTYPES");
    for (int i = 0; i < kListEntries; ++i) menus.AddEntry(menu, texts[static_cast<std::size_t>(i)], 1, i);
    benchmark::DoNotOptimize(menus.ShowMenu(menu, 0, 0, nullptr));
  }
  state.counters["entries"] = closer.entries;
}
BENCHMARK(BM_EntityTypesMenu)->Unit(benchmark::kMillisecond);

void BM_EntityTypesMenuBaseline(benchmark::State& state) {
  const std::vector<std::string>& texts = SelectorTypes().valueTexts;
  for (auto _ : state) {
    std::vector<std::string> entries;
    for (int i = 0; i < kListEntries; ++i) entries.push_back(texts[static_cast<std::size_t>(i)]);
    benchmark::DoNotOptimize(entries.data());
  }
}
BENCHMARK(BM_EntityTypesMenuBaseline)->Unit(benchmark::kMillisecond);

// ---- The tech tree page

techtree_bench::SWorld& TechTreeWorld(bool empty) {
  static techtree_bench::SWorld world;
  static techtree_bench::SWorld none(0);
  return empty ? none : world;
}

void BM_TechTreePageOpen(benchmark::State& state) {
  techtree_bench::SWorld& world = TechTreeWorld(state.range(0) == 0);
  XxxSetPumpHook(&DialogListsEndAtOnce, nullptr);
  int rows = 0;
  for (auto _ : state) {
    CPropertySheet sheet("Player properties", nullptr, 0);
    CTechTreePage page(world.data.get());
    sheet.AddPage(&page);
    benchmark::DoNotOptimize(sheet.DoModal());
    rows = page.m_Races.GetRowCount();
    state.PauseTiming();
    XxxMfcFreeTemporaryObjects();
    state.ResumeTiming();
  }
  XxxSetPumpHook(nullptr, nullptr);
  state.counters["rows"] = rows;
}
BENCHMARK(BM_TechTreePageOpen)->Arg(kListEntries)->Arg(0)->Unit(benchmark::kMillisecond);

// The race, its three groups and the 10,000 types' rows (each with its
// square), then the empty "Neutral" race.
void BM_TechTreePageBaseline(benchmark::State& state) {
  SDialogListsParent parent;
  const char* const groups[3] = {"Units", "Buildings", "Researches"};
  std::vector<int> groupOf(techtree_bench::kTypes + 1);
  for (int i = 1; i <= techtree_bench::kTypes; ++i) groupOf[static_cast<std::size_t>(i)] = i % 3;
  int rows = 0;
  for (auto _ : state) {
    auto tree = std::make_unique<CTreeListCtrl>();
    tree->Create(WS_VISIBLE, CRect(0, 0, 300, 500), &parent.window, 1000);
    tree->Init(1, tree->GetTreeStyle(), 0, 14, 14, false, nullptr);
    tree->InsertColumn(nullptr, 0, "Races", 280);
    tree->BeginBulkInsert();
    TLitem* race = tree->InsertItem(nullptr, "Humans", nullptr, false, 0, 0, nullptr);
    TLitem* made[3];
    for (int g = 0; g < 3; ++g) made[g] = tree->InsertItem(nullptr, groups[g], race, false, 0, 0, nullptr);
    for (int i = 1; i <= techtree_bench::kTypes; ++i)
      tree->InsertItem(nullptr, "Type", made[groupOf[static_cast<std::size_t>(i)]], false, 1, 1, nullptr)->m_nUserData = i;
    tree->InsertItem(nullptr, "Neutral", nullptr, false, 0, 0, nullptr);
    tree->EndBulkInsert();
    tree->Refresh(true, false);
    rows = tree->GetRowCount();
    tree->DestroyWindow();
    tree.reset();
  }
  state.counters["rows"] = rows;
}
BENCHMARK(BM_TechTreePageBaseline)->Unit(benchmark::kMillisecond);

// ---- The sound editor

sound_bench::SBenchTable& SoundTable(bool empty = false) {
  static sound_bench::SBenchTable table;
  static sound_bench::SBenchTable none(0);
  return empty ? none : table;
}

void BM_SoundEditorOpen(benchmark::State& state) {
  sound_bench::SBenchTable& sounds = SoundTable(state.range(0) == 0);
  SetSoundDialogTables(&sounds.table, &sounds.events);
  XxxSetPumpHook(&DialogListsEndAtOnce, nullptr);
  int rows = 0;
  for (auto _ : state) {
    CSoundEditorDlg dialog;
    benchmark::DoNotOptimize(dialog.DoModal());
    rows = dialog.m_Tree.GetRowCount();
  }
  XxxSetPumpHook(nullptr, nullptr);
  SetSoundDialogTables(nullptr, nullptr);
  state.counters["rows"] = rows;
}
BENCHMARK(BM_SoundEditorOpen)->Arg(kListEntries)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_SoundEditorBaseline(benchmark::State& state) {
  SoundTable();
  sound_bench::CBenchWindows windows;
  const std::vector<sound_bench::SPreparedItem> prepared = sound_bench::PreparedItems();
  std::vector<TLitem*> made;
  int rows = 0;
  for (auto _ : state) {
    auto tree = std::make_unique<CTreeListCtrl>();
    tree->Create(WS_VISIBLE, CRect(0, 0, 300, 500), &windows.m_parent, kSoundEditorTree);
    sound_bench::InsertPreparedItems(*tree, prepared, made);
    rows = tree->GetRowCount();
    tree->DestroyWindow();
    tree.reset();
  }
  state.counters["rows"] = rows;
}
BENCHMARK(BM_SoundEditorBaseline)->Unit(benchmark::kMillisecond);

// ---- The text editor

text_bench::SBenchData& TextData() {
  static text_bench::SBenchData data;
  return data;
}

void BM_TextEditorOpen(benchmark::State& state) {
  text_bench::SBenchData& texts = TextData();
  TriggerEditorData none;
  const bool empty = state.range(0) == 0;
  TextEditorDlg dialog(empty ? &none : &texts.data);
  dialog.SetTreeData(empty ? "" : texts.tree.c_str());
  XxxSetPumpHook(&DialogListsEndAtOnce, nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(dialog.DoModal());
  XxxSetPumpHook(nullptr, nullptr);
}
BENCHMARK(BM_TextEditorOpen)->Arg(kListEntries)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_TextEditorBaseline(benchmark::State& state) {
  const std::vector<std::string> names = text_bench::TextNames();
  SDialogListsParent parent;
  CTreeCtrlEx tree;
  tree.Create(WS_VISIBLE | TVS_HASBUTTONS, CRect(0, 0, 200, 200), &parent.window, 70);
  for (auto _ : state) {
    text_bench::InsertTextItems(tree, names);
    benchmark::DoNotOptimize(tree.GetCount());
  }
}
BENCHMARK(BM_TextEditorBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
