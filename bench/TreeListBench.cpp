// The property pages' tree list with 10,000 items in a three-level tree
// (100 top-level items of 9 children of 10 children each): inserted
// collapsed, the whole tree expanded, the top level sorted by name and one
// page painted, against the same work on a plain std::vector of rows
// (std::stable_sort of the top-level groups, the page's cells filled with
// CDC::FillSolidRect). Goal: at most 3 times the plain version.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/controls/TreeListCtrl.h"
#include "platform/mfc/MfcWnd.h"

namespace {

constexpr int kTop = 100;
constexpr int kMiddle = 9;
constexpr int kLeaves = 10;

// The name of the top-level item i, so that the sort has work to do.
std::string TopName(int i) {
  char text[32];
  std::snprintf(text, sizeof(text), "Type %03d", (i * 37) % kTop);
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

void BM_TreeList(benchmark::State& state) {
  CBenchWindows windows;
  for (auto _ : state) {
    // The window's making and the control's destruction are not timed; the
    // plain version has neither.
    state.PauseTiming();
    auto list = std::make_unique<CTreeListCtrl>();
    list->Create(WS_VISIBLE, CRect(0, 0, 300, 500), &windows.m_parent, 90);
    list->Init(2, 0x0010, 0, 16, 16, false, nullptr);
    list->InsertColumn(nullptr, 0, "Name", 200);
    list->InsertColumn(nullptr, 1, "Value", 100);
    state.ResumeTiming();
    char text[32];
    for (int i = 0; i < kTop; ++i) {
      TLitem* top = list->InsertItem(nullptr, TopName(i).c_str(), nullptr, false, 0, 0, nullptr);
      for (int j = 0; j < kMiddle; ++j) {
        std::snprintf(text, sizeof(text), "Group %d", j);
        TLitem* middle = list->InsertItem(nullptr, text, top, false, 0, 0, nullptr);
        for (int k = 0; k < kLeaves; ++k) {
          std::snprintf(text, sizeof(text), "Entry %d", k);
          TLitem* leaf = list->InsertItem(nullptr, text, middle, false, 6, 0, nullptr);
          leaf->SetText(1, "12");
        }
      }
    }
    list->Freeze(true);
    for (int i = 0; i < list->GetRoot()->GetChildCount(); ++i) list->SetSubtreeExpanded(list->GetRoot()->GetChild(i));
    list->Freeze(false);
    list->Refresh();
    list->SetTreeStyle(0x0011);
    list->Sort(0, false);
    list->SetTreeStyle(0x0010);
    list->Invalidate(FALSE);
    list->UpdateWindow();
    benchmark::DoNotOptimize(list->GetRowCount());
    state.PauseTiming();
    list->DestroyWindow();
    list.reset();
    state.ResumeTiming();
  }
}

struct SPlainRow {
  std::string name;
  std::string value;
  int depth;
  int group;
  bool expanded;
};

void BM_PlainRows(benchmark::State& state) {
  CBenchWindows windows;
  CClientDC screen(&windows.m_parent);
  for (auto _ : state) {
    std::vector<SPlainRow> rows;
    rows.reserve(kTop * (1 + kMiddle * (1 + kLeaves)));
    char text[32];
    for (int i = 0; i < kTop; ++i) {
      rows.push_back({TopName(i), "", 0, i, false});
      for (int j = 0; j < kMiddle; ++j) {
        std::snprintf(text, sizeof(text), "Group %d", j);
        rows.push_back({text, "", 1, i, false});
        for (int k = 0; k < kLeaves; ++k) {
          std::snprintf(text, sizeof(text), "Entry %d", k);
          rows.push_back({text, "12", 2, i, false});
        }
      }
    }
    for (SPlainRow& row : rows) row.expanded = true;
    // The top level by name; each group keeps its rows below its head.
    std::vector<int> heads;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
      if (rows[static_cast<size_t>(i)].depth == 0) heads.push_back(i);
    }
    std::stable_sort(heads.begin(), heads.end(), [&rows](int a, int b) {
      return rows[static_cast<size_t>(a)].name < rows[static_cast<size_t>(b)].name;
    });
    std::vector<const SPlainRow*> visible;
    visible.reserve(rows.size());
    for (int head : heads) {
      for (int i = head; i < static_cast<int>(rows.size()) && (i == head || rows[static_cast<size_t>(i)].depth > 0); ++i) {
        visible.push_back(&rows[static_cast<size_t>(i)]);
      }
    }
    CDC memory;
    memory.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&screen, 300, 500);
    CBitmap* old = memory.SelectObject(&bitmap);
    const int page = (500 - 20) / 16 + 1;
    for (int row = 0; row < page && row < static_cast<int>(visible.size()); ++row) {
      memory.FillSolidRect(0, 20 + 16 * row, 200, 16, RGB(255, 255, 255));
      memory.FillSolidRect(200, 20 + 16 * row, 100, 16, RGB(255, 255, 255));
    }
    memory.SelectObject(old);
    benchmark::DoNotOptimize(visible.size());
  }
}

BENCHMARK(BM_TreeList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRows)->Unit(benchmark::kMillisecond);

}  // namespace
