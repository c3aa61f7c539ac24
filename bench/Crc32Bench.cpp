// CRC-32 throughput on a 1 MiB buffer: ours beside zlib's crc32.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "core/objects/Crc32.h"

namespace {

// Runs both CRC-32 routines over the same 1 MiB of pseudo-random bytes, so their reported bytes
// per second compare directly. The first call builds the buffer from a fixed seed, and later calls
// return that same static buffer.
const std::vector<unsigned char>& Buffer() {
  static const std::vector<unsigned char> buffer = [] {
    std::vector<unsigned char> data(1 << 20);
    std::mt19937 random(42);
    for (unsigned char& b : data) b = static_cast<unsigned char>(random());
    return data;
  }();
  return buffer;
}

void BM_XxxCrc32(benchmark::State& state) {
  const auto& buffer = Buffer();
  // Buffer() has already run, so filling it is not timed. DoNotOptimize keeps the otherwise unused
  // checksum from being removed.
  for (auto _ : state) benchmark::DoNotOptimize(XxxCrc32(buffer.data(), buffer.size(), nullptr));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buffer.size()));
}

void BM_ZlibCrc32(benchmark::State& state) {
  const auto& buffer = Buffer();
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0L, buffer.data(), static_cast<uInt>(buffer.size())));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buffer.size()));
}

BENCHMARK(BM_XxxCrc32);
BENCHMARK(BM_ZlibCrc32);

}  // namespace
