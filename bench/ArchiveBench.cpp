// Reading every entry of a packed archive of zlib entries against inflating
// the same data with zlib directly (also in turns, with the medians and
// their ratio), and a walk over a large chunk archive.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/memory/MemoryControl.h"
#include "files/ChunkArchive.h"
#include "files/FileMemory.h"
#include "files/MemoryStream.h"
#include "files/PackArchive.h"
#include "files/PackArchiveReader.h"
#include "files/Packer.h"

namespace {

constexpr int kEntries = 1000;
constexpr int kEntrySize = 64 * 1024;

SArchiveKey Key(BYTE seed) {
  SArchiveKey k;
  for (int i = 0; i < 16; ++i) k.bytes[i] = static_cast<BYTE>(seed + i);
  return k;
}

// Compressible but not trivial data.
std::vector<BYTE> EntryData(int index) {
  std::vector<BYTE> data(kEntrySize);
  DWORD x = 0x12345u + static_cast<DWORD>(index);
  for (int i = 0; i < kEntrySize; ++i) {
    x = x * 1103515245u + 12345u;
    data[static_cast<size_t>(i)] = static_cast<BYTE>("abcdefgh"[(x >> 16) & 7]);
  }
  return data;
}

struct Fixture {
  std::string folder;
  std::string path;
  std::vector<std::vector<BYTE>> compressed;
  Fixture() {
    // Archives are read with the program's memory controls in place, as the
    // game sets them up at start-up.
    XxxInitMemoryControls();
    // A folder of this run's own, so that runs side by side do not share
    // (or delete) each other's archive.
    std::string pattern = (std::filesystem::temp_directory_path() / "vorna_archive_bench_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder = pattern;
    path = folder + "/bench.pak";
    CZlibPacker zlib;
    CPackArchive archive(Key(1), Key(2), path.c_str());
    archive.AddPacker(&zlib);
    std::vector<std::vector<BYTE>> data(kEntries);
    std::vector<CMemoryStream> streams(kEntries);
    for (int i = 0; i < kEntries; ++i) {
      data[static_cast<size_t>(i)] = EntryData(i);
      streams[static_cast<size_t>(i)].OpenRead(data[static_cast<size_t>(i)].data(), kEntrySize);
      archive.AddFileFromMemory(("Entry" + std::to_string(i)).c_str(), &streams[static_cast<size_t>(i)], -1, nullptr);
      uLongf size = compressBound(kEntrySize);
      std::vector<BYTE> packed(size);
      compress2(packed.data(), &size, data[static_cast<size_t>(i)].data(), kEntrySize, Z_DEFAULT_COMPRESSION);
      packed.resize(size);
      compressed.push_back(packed);
    }
    archive.Flush();
  }
  ~Fixture() {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
  }
};

Fixture& GetFixture() {
  static Fixture fixture;
  return fixture;
}

void BM_PackArchiveReadAll(benchmark::State& state) {
  Fixture& f = GetFixture();
  CZlibPacker zlib;
  CPackArchiveReader reader(Key(1), Key(2), f.path.c_str());
  reader.AddPacker(&zlib);
  reader.ReadDirectory();
  for (auto _ : state) {
    for (int i = 0; i < kEntries; ++i) {
      DWORD size = 0;
      void* p = reader.ReadFile(("Entry" + std::to_string(i)).c_str(), &size);
      benchmark::DoNotOptimize(p);
      XxxFileFree(p);
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kEntries) * kEntrySize);
}
BENCHMARK(BM_PackArchiveReadAll)->Unit(benchmark::kMillisecond);

void BM_ZlibInflateDirect(benchmark::State& state) {
  Fixture& f = GetFixture();
  std::vector<BYTE> out(kEntrySize);
  for (auto _ : state) {
    for (int i = 0; i < kEntries; ++i) {
      uLongf size = kEntrySize;
      const std::vector<BYTE>& packed = f.compressed[static_cast<size_t>(i)];
      uncompress(out.data(), &size, packed.data(), packed.size());
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kEntries) * kEntrySize);
}
BENCHMARK(BM_ZlibInflateDirect)->Unit(benchmark::kMillisecond);

double Seconds(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The speed goal: reading every entry through the archive reader against
// inflating the same data with zlib straight from memory, the two taken in
// turns (the order swapped every time) so that both see the same machine;
// "ratio" is the median inflate time over the median archive time (1.0:
// as fast as raw zlib; the goal is at least 0.9).
void BM_PackArchiveVsInflateInterleaved(benchmark::State& state) {
  Fixture& f = GetFixture();
  CZlibPacker zlib;
  CPackArchiveReader reader(Key(1), Key(2), f.path.c_str());
  reader.AddPacker(&zlib);
  reader.ReadDirectory();
  std::vector<std::string> names;
  for (int i = 0; i < kEntries; ++i) names.push_back("Entry" + std::to_string(i));
  std::vector<BYTE> out(kEntrySize);
  // Pieces of kPiece entries, each read both ways in a row, so that a
  // change of load on a shared machine hits both sides alike.
  constexpr int kPiece = 25;
  auto readArchive = [&](int first) {
    for (int i = first; i < first + kPiece; ++i) {
      DWORD size = 0;
      void* p = reader.ReadFile(names[static_cast<size_t>(i)].c_str(), &size);
      benchmark::DoNotOptimize(p);
      XxxFileFree(p);
    }
  };
  auto inflateRaw = [&](int first) {
    for (int i = first; i < first + kPiece; ++i) {
      uLongf size = kEntrySize;
      const std::vector<BYTE>& packed = f.compressed[static_cast<size_t>(i)];
      uncompress(out.data(), &size, packed.data(), packed.size());
      benchmark::DoNotOptimize(out.data());
    }
  };
  std::vector<double> archive;
  std::vector<double> raw;
  bool archiveFirst = true;
  for (auto _ : state) {
    double archiveTime = 0;
    double rawTime = 0;
    for (int first = 0; first < kEntries; first += kPiece) {
      if (archiveFirst) {
        archiveTime += Seconds([&] { readArchive(first); });
        rawTime += Seconds([&] { inflateRaw(first); });
      } else {
        rawTime += Seconds([&] { inflateRaw(first); });
        archiveTime += Seconds([&] { readArchive(first); });
      }
      archiveFirst = !archiveFirst;
    }
    archive.push_back(archiveTime);
    raw.push_back(rawTime);
  }
  state.counters["archive_ms"] = Median(archive) * 1e3;
  state.counters["inflate_ms"] = Median(raw) * 1e3;
  state.counters["ratio"] = Median(raw) / Median(archive);
}
BENCHMARK(BM_PackArchiveVsInflateInterleaved)->Iterations(21)->Unit(benchmark::kMillisecond);

void BM_ChunkArchiveWalk(benchmark::State& state) {
  CMemoryStream s;
  s.OpenWrite(1 << 20, 1 << 20);
  {
    CChunkArchive writer(&s);
    writer.WriteHeader();
    for (int i = 0; i < 1000; ++i) {
      writer.BeginBlock(static_cast<DWORD>(i + 1));
      for (int j = 0; j < 99; ++j) {
        DWORD value = static_cast<DWORD>(j);
        writer.WriteChunk(static_cast<DWORD>(j + 1), &value, 4);
      }
      writer.EndBlock();
    }
    writer.EndBlock();
  }
  for (auto _ : state) {
    CMemoryStream r;
    r.OpenRead(s.GetBuffer(), s.GetSize());
    CChunkArchive reader(&r);
    reader.ReadHeader();
    int64_t items = 0;
    DWORD sum = 0;
    for (DWORD id = reader.ReadChunkHeader(nullptr); id != 0; id = reader.ReadChunkHeader(nullptr)) {
      ++items;
      for (DWORD v = reader.ReadChunkHeader(nullptr); v != 0; v = reader.ReadChunkHeader(nullptr)) {
        DWORD value;
        reader.ReadData(&value);
        sum += value;
        ++items;
      }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["chunks"] = static_cast<double>(items);
  }
}
BENCHMARK(BM_ChunkArchiveWalk)->Unit(benchmark::kMillisecond);

}  // namespace
