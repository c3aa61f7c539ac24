// Reading a map's environment tracks (block 0x9017000) of n light-set keys
// (the largest key), from 256 keys up to the scenario's limit. The time per
// key must stay flat: reading is linear in the size of the block.
#include <benchmark/benchmark.h>

#include <vector>

#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "world/map/MapChunkIo.h"
#include "world/map/MapObjectLists.h"

namespace {

// The environment block of a map whose light-set track holds n keys.
std::vector<BYTE> TrackBlock(DWORD keys) {
  CMapObjectLists tracks;
  for (DWORD i = 1; i < keys; ++i) {
    SEnvLightSetKey& key = *tracks.m_LightSet.Append();
    CMapObjectLists::DefaultLightSet(key);
    key.dwDuration = 1000 + i;
  }
  CMemoryStream stream;
  stream.OpenWrite(1 << 20, 1 << 20);
  CChunkArchive ar(&stream);
  ar.WriteHeader();
  tracks.Write(ar);
  stream.WriteByte(CHUNK_TYPE_END);
  ar.SetStream(nullptr);
  return std::vector<BYTE>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

void BM_ReadLightSetTrack(benchmark::State& state) {
  const DWORD keys = static_cast<DWORD>(state.range(0));
  const std::vector<BYTE> bytes = TrackBlock(keys);
  for (auto _ : state) {
    CMemoryStream stream;
    stream.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
    CChunkArchive ar(&stream);
    ar.ReadHeader();
    DWORD size = 0;
    ar.ReadChunkHeader(&size);
    CMapObjectLists tracks;
    tracks.Read(ar);
    ar.SetStream(nullptr);
    if (tracks.m_LightSet.GetCount() != keys) state.SkipWithError("wrong key count");
    benchmark::DoNotOptimize(tracks.m_LightSet[keys - 1].dwDuration);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
  state.counters["keys"] = static_cast<double>(keys);
  state.counters["ns_per_key"] = benchmark::Counter(static_cast<double>(keys),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
  state.counters["block_bytes"] = static_cast<double>(bytes.size());
}

BENCHMARK(BM_ReadLightSetTrack)->RangeMultiplier(4)->Range(256, 65536 - 13)->Unit(benchmark::kMillisecond);

}  // namespace
