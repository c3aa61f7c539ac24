// The network game's transport over 127.0.0.1: the round trip of a small
// reliable message between two transports in one process (send, step, the
// echo, step), and the heap allocations each round trip makes once the
// connection is warm ("allocs_per_round_trip", which should be 0).
//
// The game peer's added latency: one turn's round trip between a host and
// a guest peer (the guest's turn packet out, the host's combined turn of
// that frame back), against a plain UDP ping-pong of the same datagram
// size on two sockets of the same run; the ratio is the goal's figure.
// BM_NetPeerTurnLatency times each frame alone with a typical turn (one
// order record and the turn reports) and gives the median and the 99th
// percentile of both against each other.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <vector>

#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"
#include "net/NetTransport.h"
#include "net/NetTurns.h"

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

// A frame counter released by its peer, and a peer's transport listener.
struct SBenchGame final : INetFrameHost, INetTransportListener {
  CNetGamePeer* pPeer = nullptr;
  DWORD dwFrame = 0;
  DWORD dwLimit = 0;
  DWORD FrameAboutToRun() override { return dwFrame; }
  void ReleaseFrames(DWORD limit) override { dwLimit = limit; }
  void OnPacket(const sockaddr_in&, const SNetDatagramHeader&, const BYTE*, DWORD) override {}
  void OnMessage(DWORD connection, bool, const BYTE* data, DWORD size) override {
    pPeer->OnTransportMessage(connection, data, size);
  }
  void OnConnectionLost(DWORD connection, DWORD code) override { pPeer->OnTransportLost(connection, code); }
};

// A host and a guest peer over two open transports, each with its frame
// counter, in game mode.
struct SBenchPeers {
  CNetGamePeer host;
  CNetGamePeer guest;
  SBenchGame a;
  SBenchGame b;
  void Start(CNetTransport& ta, CNetTransport& tb) {
    a.pPeer = &host;
    b.pPeer = &guest;
    ta.SetListener(&a);
    tb.SetListener(&b);
    ta.AddConnection(kBenchConnection, Loopback(tb.GetPort()));
    tb.AddConnection(kBenchConnection, Loopback(ta.GetPort()));
    host.SetFrameHost(&a);
    guest.SetFrameHost(&b);
    host.SetOwnedPlayers(1);
    guest.SetOwnedPlayers(2);
    host.StartGame(nullptr);
    guest.StartGame(nullptr);
    host.StartNetworkGame(&ta, true, 0, {{kBenchConnection, 2}});
    guest.StartNetworkGame(&tb, false, kBenchConnection, {});
    host.EnterGameMode();
    guest.EnterGameMode();
  }
};

// The datagram of an empty turn packet: header, message header, packet.
constexpr DWORD kBenchTurnDatagram = kNetHeaderSize + kNetMessageHeaderSize + 1 + 4 + 16 + 2;

void BM_NetPeerTurnRoundTrip(benchmark::State& state) {
  CNetTransport ta;
  CNetTransport tb;
  if (ta.Open(0) != 0 || tb.Open(0) != 0) {
    state.SkipWithError("no socket");
    return;
  }
  SBenchPeers peers;
  peers.Start(ta, tb);
  CNetGamePeer& host = peers.host;
  CNetGamePeer& guest = peers.guest;
  SBenchGame& a = peers.a;
  SBenchGame& b = peers.b;
  // One frame: both games run what was released, both peers send the
  // turn of their frame + 3, and the guest waits for that combined turn.
  auto frame = [&] {
    for (SBenchGame* g : {&a, &b})
      if (g->dwFrame < g->dwLimit) ++g->dwFrame;
    host.Think(0, 0, 0);
    guest.Think(0, 0, 0);
    const DWORD turn = b.dwFrame + kNetTurnLead;
    while (!guest.HasCombinedTurn(turn)) {
      ta.Think();
      host.Think(0, 0, 0);
      tb.Think();
    }
  };
  for (int i = 0; i < 1000; ++i) frame();
  for (auto _ : state) frame();
  state.counters["datagram_bytes"] = static_cast<double>(kBenchTurnDatagram);
  host.EndGame();
  guest.EndGame();
}

BENCHMARK(BM_NetPeerTurnRoundTrip)->Unit(benchmark::kMicrosecond);

// Two plain non-blocking UDP sockets: a datagram of the turn packet's size
// and its echo.
void BM_NetPlainUdpPingPong(benchmark::State& state) {
  const int sa = socket(AF_INET, SOCK_DGRAM, 0);
  const int sb = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in any = Loopback(0);
  if (sa < 0 || sb < 0 || bind(sa, reinterpret_cast<sockaddr*>(&any), sizeof(any)) != 0 ||
      bind(sb, reinterpret_cast<sockaddr*>(&any), sizeof(any)) != 0) {
    state.SkipWithError("no socket");
    return;
  }
  sockaddr_in aAddress{}, bAddress{};
  socklen_t length = sizeof(aAddress);
  getsockname(sa, reinterpret_cast<sockaddr*>(&aAddress), &length);
  length = sizeof(bAddress);
  getsockname(sb, reinterpret_cast<sockaddr*>(&bAddress), &length);
  fcntl(sa, F_SETFL, O_NONBLOCK);
  fcntl(sb, F_SETFL, O_NONBLOCK);
  BYTE payload[kBenchTurnDatagram] = {};
  BYTE buffer[kNetMaxDatagram];
  auto pingPong = [&] {
    sendto(sa, payload, sizeof(payload), 0, reinterpret_cast<sockaddr*>(&bAddress), sizeof(bAddress));
    ssize_t got = -1;
    while ((got = recvfrom(sb, buffer, sizeof(buffer), 0, nullptr, nullptr)) < 0) {
    }
    sendto(sb, buffer, static_cast<size_t>(got), 0, reinterpret_cast<sockaddr*>(&aAddress), sizeof(aAddress));
    while (recvfrom(sa, buffer, sizeof(buffer), 0, nullptr, nullptr) < 0) {
    }
  };
  for (int i = 0; i < 1000; ++i) pingPong();
  for (auto _ : state) pingPong();
  state.counters["datagram_bytes"] = static_cast<double>(kBenchTurnDatagram);
  close(sa);
  close(sb);
}

BENCHMARK(BM_NetPlainUdpPingPong)->Unit(benchmark::kMicrosecond);

// The added latency of the game peer per frame, with a typical turn: the
// guest's turn packet carries one move order record and its turn report
// to the host, which sends the combined turn of that frame (the record and
// both machines' reports) back. Each frame's round trip is timed alone,
// and so is each plain UDP ping-pong of the same two datagram sizes on two
// plain sockets, in alternating blocks of the same run; the median and the
// 99th percentile of both, and their ratios, are the counters.
constexpr int kLatencyBlocks = 40;
constexpr int kLatencyBlock = 250;

double LatencyPercentile(std::vector<double> samples, double fraction) {
  if (samples.empty()) return 0.0;
  std::sort(samples.begin(), samples.end());
  const std::size_t at = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1) + 0.5);
  return samples[std::min(at, samples.size() - 1)];
}

double LatencyMicroseconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - from).count();
}

void BM_NetPeerTurnLatency(benchmark::State& state) {
  CNetTransport ta;
  CNetTransport tb;
  const int sa = socket(AF_INET, SOCK_DGRAM, 0);
  const int sb = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in any = Loopback(0);
  if (ta.Open(0) != 0 || tb.Open(0) != 0 || sa < 0 || sb < 0 ||
      bind(sa, reinterpret_cast<sockaddr*>(&any), sizeof(any)) != 0 ||
      bind(sb, reinterpret_cast<sockaddr*>(&any), sizeof(any)) != 0) {
    state.SkipWithError("no socket");
    return;
  }
  SBenchPeers peers;
  peers.Start(ta, tb);
  CNetGamePeer& host = peers.host;
  CNetGamePeer& guest = peers.guest;
  SBenchGame& a = peers.a;
  SBenchGame& b = peers.b;
  // The guest's order of every frame: a move of its selection to a point.
  SNetMsgMove move;
  move.target.kind = Complexid::KIND_MAPPOS;
  move.target.mpPos.fp.x = 40.5f;
  move.target.mpPos.fp.y = 72.0f;
  const std::vector<BYTE> order = NetEncode(move);
  // The sizes of the two datagrams of a frame, as the peers write them.
  SNetTurnPacket packet;
  packet.records.push_back({1, order});
  SNetCombinedTurn combined;
  combined.reports.push_back({0, SNetTurnReport{}});
  combined.reports.push_back({1, SNetTurnReport{}});
  combined.records.push_back({1, order});
  const std::size_t outBytes = kNetHeaderSize + kNetMessageHeaderSize + NetWriteTurnPacket(packet).size();
  const std::size_t backBytes = kNetHeaderSize + kNetMessageHeaderSize + NetWriteCombinedTurn(combined).size();
  auto frame = [&] {
    for (SBenchGame* g : {&a, &b})
      if (g->dwFrame < g->dwLimit) ++g->dwFrame;
    guest.Send(1, order.data(), static_cast<DWORD>(order.size()), 0);
    host.Think(0, 0, 0);
    guest.Think(0, 0, 0);
    const DWORD turn = b.dwFrame + kNetTurnLead;
    while (!guest.HasCombinedTurn(turn)) {
      ta.Think();
      host.Think(0, 0, 0);
      tb.Think();
    }
  };
  sockaddr_in aAddress{}, bAddress{};
  socklen_t length = sizeof(aAddress);
  getsockname(sa, reinterpret_cast<sockaddr*>(&aAddress), &length);
  length = sizeof(bAddress);
  getsockname(sb, reinterpret_cast<sockaddr*>(&bAddress), &length);
  fcntl(sa, F_SETFL, O_NONBLOCK);
  fcntl(sb, F_SETFL, O_NONBLOCK);
  std::vector<BYTE> out(outBytes, 0x5A);
  std::vector<BYTE> back(backBytes, 0xA5);
  BYTE buffer[kNetMaxDatagram];
  auto pingPong = [&] {
    sendto(sa, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&bAddress), sizeof(bAddress));
    while (recvfrom(sb, buffer, sizeof(buffer), 0, nullptr, nullptr) < 0) {
    }
    sendto(sb, back.data(), back.size(), 0, reinterpret_cast<sockaddr*>(&aAddress), sizeof(aAddress));
    while (recvfrom(sa, buffer, sizeof(buffer), 0, nullptr, nullptr) < 0) {
    }
  };
  for (int i = 0; i < 1000; ++i) {
    frame();
    pingPong();
  }
  std::vector<double> peer;
  std::vector<double> plain;
  peer.reserve(kLatencyBlocks * kLatencyBlock);
  plain.reserve(kLatencyBlocks * kLatencyBlock);
  for (auto _ : state) {
    for (int block = 0; block < kLatencyBlocks; ++block) {
      for (int i = 0; i < kLatencyBlock; ++i) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        peer.push_back(LatencyMicroseconds(start));
      }
      for (int i = 0; i < kLatencyBlock; ++i) {
        const auto start = std::chrono::steady_clock::now();
        pingPong();
        plain.push_back(LatencyMicroseconds(start));
      }
    }
  }
  const double peerMedian = LatencyPercentile(peer, 0.5);
  const double peerP99 = LatencyPercentile(peer, 0.99);
  const double plainMedian = LatencyPercentile(plain, 0.5);
  const double plainP99 = LatencyPercentile(plain, 0.99);
  state.counters["peer_median_us"] = peerMedian;
  state.counters["peer_p99_us"] = peerP99;
  state.counters["plain_median_us"] = plainMedian;
  state.counters["plain_p99_us"] = plainP99;
  state.counters["ratio_median"] = plainMedian > 0.0 ? peerMedian / plainMedian : 0.0;
  state.counters["ratio_p99"] = plainP99 > 0.0 ? peerP99 / plainP99 : 0.0;
  state.counters["out_bytes"] = static_cast<double>(outBytes);
  state.counters["back_bytes"] = static_cast<double>(backBytes);
  state.counters["records_applied"] = static_cast<double>(guest.GetRecording().size());
  host.EndGame();
  guest.EndGame();
  close(sa);
  close(sb);
}

BENCHMARK(BM_NetPeerTurnLatency)->Unit(benchmark::kMicrosecond)->Iterations(1);

}  // namespace
