// Mixed small-block workload (8 to 2,048 bytes, random sizes and lifetimes,
// zero-filled) through the block control, against glibc's calloc/free and
// mimalloc's zero-filling allocation. Each runs with 256, 4,096 and 32,768
// live blocks (about 90 KB, 1.4 MB and 11 MB in use): from a set that stays in
// the first-level caches to one that only main memory holds.
//
// Linking mimalloc replaces the process's malloc family (calloc and
// __libc_calloc included), so glibc's own calloc and free are looked up inside
// the C library itself.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <mimalloc.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/memory/BlockMemoryControl.h"
#include "core/system/CoreLocking.h"
#include "core/memory/HeapMemoryControl.h"
#include "core/memory/MemoryControl.h"
#include "core/memory/MemoryTag.h"

namespace {

// glibc's calloc and free, whatever allocator the process links.
struct GlibcAllocator {
  void* (*calloc)(std::size_t, std::size_t) = nullptr;
  void (*free)(void*) = nullptr;
  GlibcAllocator() {
    void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (libc == nullptr) return;
    calloc = reinterpret_cast<void* (*)(std::size_t, std::size_t)>(dlsym(libc, "calloc"));
    free = reinterpret_cast<void (*)(void*)>(dlsym(libc, "free"));
  }
};

const GlibcAllocator& Glibc() {
  static GlibcAllocator glibc;
  return glibc;
}

constexpr int kMaxSlots = 65536;
constexpr int kOps = 1 << 16;

// One fixed script of operations: at each step a slot is freed (when full)
// and refilled with a block of a random size.
struct Script {
  std::vector<std::uint16_t> slot;
  std::vector<std::uint16_t> size;
  Script() {
    std::uint32_t seed = 12345;
    for (int i = 0; i < kOps; ++i) {
      seed = seed * 1664525u + 1013904223u;
      slot.push_back(std::uint16_t((seed >> 8) % kMaxSlots));
      seed = seed * 1664525u + 1013904223u;
      // Small sizes dominate, as in the game.
      std::uint32_t r = seed >> 16;
      size.push_back(std::uint16_t(r % 4 != 0 ? 8 + r % 248 : 8 + r % 2041));
    }
  }
};

const Script& TheScript() {
  static Script script;
  return script;
}

template <typename Alloc, typename Free>
void Run(benchmark::State& state, Alloc alloc, Free release) {
  const Script& script = TheScript();
  // The number of live slots, a power of two: blocks live until their slot
  // comes up again, so it sets how much memory the workload keeps in use.
  const std::size_t slots = std::size_t(state.range(0));
  const std::size_t mask = slots - 1;
  std::vector<void*> live(slots, nullptr);
  for (auto _ : state) {
    for (int i = 0; i < kOps; ++i) {
      void*& p = live[script.slot[i] & mask];
      if (p != nullptr) release(p);
      p = alloc(script.size[i]);
      static_cast<unsigned char*>(p)[0] = 1;
    }
  }
  for (void* p : live)
    if (p != nullptr) release(p);
  state.SetItemsProcessed(state.iterations() * kOps * 2);  // one allocation and one free each
}

CBlockMemoryControl* BlockControl() {
  static CBlockMemoryControl* control = [] {
    CHeapMemoryControl* heap = CHeapMemoryControl::Create();
    heap->Init(0x3000000u, 0x800000u);
    CBlockMemoryControl* blocks = CBlockMemoryControl::Create();
    blocks->Init(heap, true);
    return blocks;
  }();
  return control;
}

void BM_BlockControl(benchmark::State& state) {
  CBlockMemoryControl* control = BlockControl();
  XxxSetCoreLocking(state.range(1) != 0);
  Run(
      state,
      [control](std::size_t n) {
        return XxxAlloc(DWORD(n), XXX_ALLOC_ZEROFILL, "", 1, control, &g_MemoryTagDefault);
      },
      [](void* p) { XxxFree(p); });
  XxxSetCoreLocking(false);
}
BENCHMARK(BM_BlockControl)->ArgsProduct({{256, 4096, 32768}, {0, 1}})->ArgNames({"live", "locking"});

void BM_GlibcCalloc(benchmark::State& state) {
  const GlibcAllocator& glibc = Glibc();
  if (glibc.calloc == nullptr || glibc.free == nullptr || glibc.calloc == &mi_calloc) {
    state.SkipWithError("glibc's calloc cannot be found");
    return;
  }
  Run(state, [&glibc](std::size_t n) { return glibc.calloc(1, n); },
      [&glibc](void* p) { glibc.free(p); });
}
BENCHMARK(BM_GlibcCalloc)->Arg(256)->Arg(4096)->Arg(32768)->ArgName("live");

void BM_Mimalloc(benchmark::State& state) {
  Run(state, [](std::size_t n) { return mi_zalloc(n); }, [](void* p) { mi_free(p); });
}
BENCHMARK(BM_Mimalloc)->Arg(256)->Arg(4096)->Arg(32768)->ArgName("live");

}  // namespace
