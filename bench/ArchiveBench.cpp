// Reading every entry of a packed archive of zlib entries against inflating
// the same data with zlib directly, and a walk over a large chunk archive.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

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
  std::string path;
  std::vector<std::vector<BYTE>> compressed;
  Fixture() {
    path = "/tmp/vorna_archive_bench.ork";
    std::remove(path.c_str());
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
