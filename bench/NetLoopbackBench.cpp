// The network game's transport over 127.0.0.1: the round trip of a small
// reliable message between two transports in one process (send, step, the
// echo, step), and the heap allocations each round trip makes once the
// connection is warm ("allocs_per_round_trip", which should be 0).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>

#include <atomic>
#include <cstddef>

#include "net/NetTransport.h"

namespace {

std::atomic<long> g_lAllocations{0};

}  // namespace

// Every heap block of the process comes through these (the program's own
// operators take system blocks from them); glibc's allocator serves them.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* malloc(std::size_t size) {
  g_lAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  g_lAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) {
  g_lAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(block, size);
}
}

namespace {

constexpr DWORD kBenchConnection = 0x5EED;

sockaddr_in Loopback(WORD port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return a;
}

// Answers every reliable message with the same bytes.
struct SEcho final : INetTransportListener {
  CNetTransport* pTransport = nullptr;
  bool bEcho = false;
  int iReceived = 0;
  void OnPacket(const sockaddr_in&, const SNetDatagramHeader&, const BYTE*, DWORD) override {}
  void OnMessage(DWORD connection, bool, const BYTE* data, DWORD size) override {
    ++iReceived;
    if (bEcho) pTransport->Send(connection, true, data, size);
  }
  void OnConnectionLost(DWORD, DWORD) override {}
};

void BM_NetLoopbackRoundTrip(benchmark::State& state) {
  CNetTransport a;
  CNetTransport b;
  if (a.Open(0) != 0 || b.Open(0) != 0) {
    state.SkipWithError("no socket");
    return;
  }
  SEcho aListener;
  SEcho bListener;
  aListener.pTransport = &a;
  bListener.pTransport = &b;
  bListener.bEcho = true;
  a.SetListener(&aListener);
  b.SetListener(&bListener);
  a.AddConnection(kBenchConnection, Loopback(b.GetPort()));
  b.AddConnection(kBenchConnection, Loopback(a.GetPort()));
  const BYTE message[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  auto roundTrip = [&] {
    const int before = aListener.iReceived;
    a.Send(kBenchConnection, true, message, sizeof(message));
    while (aListener.iReceived == before) {
      a.Think();
      b.Think();
    }
  };
  for (int i = 0; i < 1000; ++i) roundTrip();
  const long allocationsBefore = g_lAllocations.load();
  long trips = 0;
  for (auto _ : state) {
    roundTrip();
    ++trips;
  }
  // What the process took before, so that a counter seeing nothing shows.
  state.counters["allocs_before"] = static_cast<double>(allocationsBefore);
  state.counters["allocs_per_round_trip"] =
      trips > 0 ? static_cast<double>(g_lAllocations.load() - allocationsBefore) / static_cast<double>(trips) : 0.0;
}

BENCHMARK(BM_NetLoopbackRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
