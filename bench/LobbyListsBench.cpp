// The lobby's two long lists at 1,000 entries on the recording backend
// (headless, 1280 x 1024): the custom game list with 1,000 listed games and
// the room players panel with 1,000 players, each against the same screen
// with 20 entries, the two taking turns frame by frame in one run so that
// the load of a shared machine falls on both alike. Each timed frame is one
// GuiRenderFrame of the desktop showing the screen, after:
//
//   - scroll: the list moved down by one page (back to its top past the
//     end);
//   - filter: the game list's filter changed (BuildFilterQuery) and the
//     listing the lobby sends then replayed into the screen: "cleared" and
//     one "added" for every game;
//   - arrival: one player more arriving in the room (or the one who came
//     the frame before leaving again).
//
// Reported per case: the median, the 99th percentile and the slowest frame
// of each size, and big_over_small, the big list's median over the small
// one's. The goals: every frame under 8 ms, big_over_small at most 3.
// Every tenth iteration also times the desktop's frame with nothing shown
// (empty_median_ms, the recording device's clear of its back buffer, most
// of a frame); own_big_over_small is the ratio without it.
//
//   build/release/bench/LobbyListsBench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/GuiBench.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiWindow.h"
#include "menus/CustomGameList.h"
#include "menus/InternetRoomPlayersPanel.h"
#include "net/lobby/GameListing.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3D9Null.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 1024;
constexpr int kBig = 1000;
constexpr int kSmall = 20;

// The GUI on the recording backend with the layouts of the source tree.
bool StartListsBenchGui() {
  static CGuiTextBenchFiles files;
  static const bool started = [] {
    const std::string source = VORNA_BENCH_SOURCE_FOLDER;
    const auto put = [&](const char* name, const char* relative) {
      std::ifstream in(source + relative, std::ios::binary);
      std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (bytes.empty()) return false;
      files.Put(name, std::move(bytes));
      return true;
    };
    if (!put(CUSTOMGAMELIST_LAYOUT, "data/gui/inet/InternetMainWnd.xml") ||
        !put("Gui\\MenuMessageBox.xml", "data/gui/MenuMessageBox.xml") ||
        !put(ROOMPLAYERSPANEL_MAIN_LAYOUT, "data/gui/inet/InternetMainRoomPlayersPanel.xml"))
      return false;
    XxxSetD3DBackend(EXxxD3DBackend::Null);
    if (GuiInit(true, &files, nullptr, nullptr, "LobbyListsBench", 15, nullptr) != GUI_OK) return false;
    return GuiSetResolution(kWidth, kHeight, false) == GUI_OK && GuiGetDefaultFont() != nullptr;
  }();
  return started;
}

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const size_t at = static_cast<size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

// The GUI started, or the benchmark skipped with the reason.
bool StartListsBenchGuiOrSkip(benchmark::State& state) {
  if (StartListsBenchGui()) return true;
  state.SkipWithError("no GUI on the recording backend (layouts or the DejaVu face missing)");
  return false;
}

// A show(big) for BigAgainstSmall: the one screen shown, the other hidden.
template <typename TScreen>
std::function<void(bool big)> ShowOneOf(TScreen& big, TScreen& small) {
  return [&big, &small](bool isBig) {
    big.Show(isBig);
    small.Show(!isBig);
  };
}

// Each iteration one frame of the big screen and one of the small, timed
// apart: show(big) shows that screen alone (untimed), change(big) makes the
// frame's change, timed with the frame's drawing.
void BigAgainstSmall(benchmark::State& state, const std::function<void(bool big)>& show,
                     const std::function<void(bool big)>& change) {
  std::vector<double> big, small, empty;
  // The recording device keeps every call it is given until told to
  // forget them: each frame starts with an empty record, untimed, or the
  // record's growth would land in the frames that enlarge it.
  const auto frame = [&](bool isBig) {
    show(isBig);
    XxxD3DNullClearCalls();
    const auto t0 = std::chrono::steady_clock::now();
    change(isBig);
    GuiRenderFrame();
    (isBig ? big : small).push_back(Milliseconds(std::chrono::steady_clock::now() - t0));
  };
  // The desktop's frame without either screen: the recording device's
  // clear of its 1280 x 1024 back buffer, which every frame pays.
  const auto emptyFrame = [&] {
    CGuiDesktop* desktop = GuiGetActiveDesktop();
    std::vector<CGuiObject*> children;
    std::vector<bool> shown;
    // Shown and hidden as a plain window: the screens' own hiding would
    // stop their listings.
    const auto setShown = [](CGuiObject* child, bool visible) {
      if (auto* window = dynamic_cast<CGuiWindow*>(child))
        window->CGuiWindow::SetVisible(visible);
      else
        child->CGuiObject::SetVisible(visible);
    };
    for (INT i = 0; i < desktop->GetChildCount(); ++i) children.push_back(desktop->GetChildAt(i));
    for (CGuiObject* child : children) {
      shown.push_back(child->IsVisible());
      setShown(child, false);
    }
    XxxD3DNullClearCalls();
    const auto t0 = std::chrono::steady_clock::now();
    GuiRenderFrame();
    empty.push_back(Milliseconds(std::chrono::steady_clock::now() - t0));
    for (size_t i = 0; i < children.size(); ++i) setShown(children[i], shown[i]);
  };
  // Once each, untimed: the first frame lays the lists out.
  frame(true);
  frame(false);
  big.clear();
  small.clear();
  for (auto _ : state) {
    frame(true);
    frame(false);
    if (empty.size() * 10 < big.size()) emptyFrame();
  }
  const double bigMedian = Quantile(big, 0.5), smallMedian = Quantile(small, 0.5);
  state.counters["big_median_ms"] = bigMedian;
  state.counters["big_p99_ms"] = Quantile(big, 0.99);
  state.counters["big_max_ms"] = Quantile(big, 1.0);
  state.counters["small_median_ms"] = smallMedian;
  state.counters["small_p99_ms"] = Quantile(small, 0.99);
  state.counters["small_max_ms"] = Quantile(small, 1.0);
  state.counters["big_over_small"] = smallMedian > 0.0 ? bigMedian / smallMedian : 0.0;
  // The screens' own share: the medians less the empty frame's.
  const double emptyMedian = Quantile(empty, 0.5);
  state.counters["empty_median_ms"] = emptyMedian;
  state.counters["own_big_over_small"] =
      smallMedian > emptyMedian ? (bigMedian - emptyMedian) / (smallMedian - emptyMedian) : 0.0;
}

// Moves the list down one page, to its top past the end.
void ScrollOnePage(CGuiItemView* list) {
  if (list == nullptr) return;
  const INT page = list->GetView().Height();
  const INT last = list->GetContentHeight() - page;
  const INT next = list->GetVertPos() + page;
  list->SetVertPos(last <= 0 || list->GetVertPos() >= last ? 0 : std::min(next, last));
}

// ---------------------------------------------------------------------------
// The custom game list.

struct SGameListScreen {
  std::vector<std::unique_ptr<SLobbyListedGame>> games;
  std::unique_ptr<CCustomGameList> screen;
  CGuiItemView* list = nullptr;

  explicit SGameListScreen(int count) {
    static const char* const kScenarios[] = {"Scenario\\Skirmish\\Fjord.scn", "Scenario\\Skirmish\\Cinder Ford.scn",
                                             "Scenario\\Chess\\Chess.scn"};
    for (int i = 0; i < count; ++i) {
      auto game = std::make_unique<SLobbyListedGame>();
      game->uId = static_cast<std::uint64_t>(i + 1);
      game->strPublicAddress = "203.0.113." + std::to_string(i % 250 + 1) + ":8871";
      char host[32];
      std::snprintf(host, sizeof(host), "Host%04d", i);
      game->keys.Keys() = {{1, host},
                           {8, std::to_string(1 + i % 3)},
                           {10, "4"},
                           {51, "Evening game " + std::to_string(i)},
                           {52, std::to_string(i % 7 == 0 ? 1 : 0)},
                           {61, kScenarios[i % 3]},
                           {62, "{" + std::to_string(1000 + i) + "}"},
                           {71, std::to_string(i % 3)}};
      games.push_back(std::move(game));
    }
    screen = std::make_unique<CCustomGameList>();
    GuiGetActiveDesktop()->AddChild(screen.get());
    screen->SetVisible(true);
    list = dynamic_cast<CGuiItemView*>(screen->FindChild("CustomGameList", true));
    Relist();
  }
  // What the screen gets from the lobby once a new filter's listing comes.
  void Relist() {
    screen->OnGameListing(nullptr, kGameListingCleared);
    for (const auto& game : games) screen->OnGameListing(game.get(), kGameListingAdded);
  }
  void Show(bool shown) { screen->CGuiWindow::SetVisible(shown); }
};

void BM_GameListScroll(benchmark::State& state) {
  if (!StartListsBenchGuiOrSkip(state)) return;
  SGameListScreen big(kBig), small(kSmall);
  if (big.list == nullptr || small.list == nullptr || big.screen->RowCount() != kBig) {
    state.SkipWithError("the custom game list has no item view or lost rows");
    return;
  }
  BigAgainstSmall(
      state,
      ShowOneOf(big, small),
      [&](bool isBig) { ScrollOnePage(isBig ? big.list : small.list); });
  state.counters["big_rows"] = static_cast<double>(big.screen->RowCount());
}
BENCHMARK(BM_GameListScroll)->Unit(benchmark::kMillisecond)->Iterations(2000);

void BM_GameListFilterChange(benchmark::State& state) {
  if (!StartListsBenchGuiOrSkip(state)) return;
  SGameListScreen big(kBig), small(kSmall);
  if (big.list == nullptr || small.list == nullptr) {
    state.SkipWithError("the custom game list has no item view");
    return;
  }
  BigAgainstSmall(
      state,
      ShowOneOf(big, small),
      [&](bool isBig) {
        SGameListScreen& shown = isBig ? big : small;
        shown.screen->BuildFilterQuery();
        shown.Relist();
      });
  state.counters["big_rows"] = static_cast<double>(big.screen->RowCount());
}
BENCHMARK(BM_GameListFilterChange)->Unit(benchmark::kMillisecond)->Iterations(300);

// ---------------------------------------------------------------------------
// The room players panel.

struct SPlayersPanel {
  std::unique_ptr<CInternetRoomPlayersPanel> panel;
  int arrivals = 0;
  bool arrived = false;

  explicit SPlayersPanel(int count) {
    panel = std::make_unique<CInternetRoomPlayersPanel>();
    GuiGetActiveDesktop()->AddChild(panel.get());
    panel->SetObjectRect(1000, 300, 1240, 720);
    panel->SetVisible(true);
    // The players come in no order; one in five is playing.
    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) order[static_cast<size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(5833));
    for (const int i : order) {
      const std::string nick = Nick("Player", i);
      panel->UpdatePlayer(nick, static_cast<DWORD>(i + 1), nick, true, i % 5 == 0 ? 2 : 1);
    }
  }
  static std::string Nick(const char* stem, int n) {
    char nick[32];
    std::snprintf(nick, sizeof(nick), "%s%04d", stem, n);
    return nick;
  }
  // Every second call one player more arrives (in the middle of the
  // chatting players' names); every other one he leaves again.
  void ArriveOrLeave() {
    const std::string nick = Nick("Player0500x", arrivals % 10);
    if (!arrived) {
      panel->UpdatePlayer(nick, 900000u + static_cast<DWORD>(arrivals), nick, true, 1);
    } else {
      panel->RemovePlayer(nick);
      ++arrivals;
    }
    arrived = !arrived;
  }
  CGuiItemView* List() const { return panel->GetList(); }
  void Show(bool shown) { panel->SetVisible(shown); }
};

void BM_RoomPlayersScroll(benchmark::State& state) {
  if (!StartListsBenchGuiOrSkip(state)) return;
  SPlayersPanel big(kBig), small(kSmall);
  if (big.List() == nullptr || small.List() == nullptr) {
    state.SkipWithError("the room players panel has no PlayerList");
    return;
  }
  big.List()->SetVertPos(0);
  small.List()->SetVertPos(0);
  BigAgainstSmall(
      state,
      ShowOneOf(big, small),
      [&](bool isBig) { ScrollOnePage(isBig ? big.List() : small.List()); });
  state.counters["big_rows"] = static_cast<double>(big.panel->GetRows().GetRows().size());
}
BENCHMARK(BM_RoomPlayersScroll)->Unit(benchmark::kMillisecond)->Iterations(2000);

void BM_RoomPlayersArrival(benchmark::State& state) {
  if (!StartListsBenchGuiOrSkip(state)) return;
  SPlayersPanel big(kBig), small(kSmall);
  if (big.List() == nullptr || small.List() == nullptr) {
    state.SkipWithError("the room players panel has no PlayerList");
    return;
  }
  BigAgainstSmall(
      state,
      ShowOneOf(big, small),
      [&](bool isBig) { (isBig ? big : small).ArriveOrLeave(); });
  state.counters["big_rows"] = static_cast<double>(big.panel->GetRows().GetRows().size());
}
BENCHMARK(BM_RoomPlayersArrival)->Unit(benchmark::kMillisecond)->Iterations(2000);

}  // namespace
