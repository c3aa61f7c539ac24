// The statistics history of a player as a saved game holds it: read into a
// history without a player; a record that reads whole is written back and
// must read to the same history.
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "fuzz/FuzzSupport.h"
#include "gameserver/players/PlayerStatistics.h"

namespace {

// Checks that a player's statistics history survives saving and loading. Read loads the input into
// one history, writes it, loads those bytes into a second history and writes that too; the two
// written forms must match. WriteHistory and ReadHistory wrap the one Serialize method, whose
// direction follows from the stream's mode.
std::vector<BYTE> WriteHistory(PlayerStatistics& statistics) {
  CXxxDArrayBase array;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
  statistics.Serialize(writer);
  return std::vector<BYTE>(array.items, array.items + array.count);
}

void ReadHistory(PlayerStatistics& statistics, const BYTE* data, std::size_t size) {
  CXxxMemStream reader;
  // The input is const and the stream is given a writable buffer, so it works on a copy, which has
  // to last until Serialize returns.
  std::vector<BYTE> copy(data, data + size);
  reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(copy.size()), copy.empty() ? nullptr : copy.data());
  statistics.Serialize(reader);
}

bool Read(const std::uint8_t* data, std::size_t size) {
  PlayerStatistics statistics(nullptr);
  ReadHistory(statistics, data, size);
  const std::vector<BYTE> written = WriteHistory(statistics);
  PlayerStatistics again(nullptr);
  ReadHistory(again, written.data(), written.size());
  // Compares the two written forms and not the raw input, which may hold bytes the reader ignores.
  if (WriteHistory(again) != written) __builtin_trap();
  return true;
}

}  // namespace

VORNA_FUZZ_TARGET(player_statistics) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(player_statistics) {
  PlayerStatistics statistics(nullptr);
  FuzzSeeds seeds;
  {
    // Saved before any field is set, so the first seed is an empty history.
    const std::vector<BYTE> bytes = WriteHistory(statistics);
    seeds.push_back(FuzzBytes(bytes.begin(), bytes.end()));
  }
  statistics.m_fFurtherA = 2.5f;
  statistics.m_bClosed = 1;
  statistics.m_afTotals[3] = 40.0f;
  statistics.m_aResourceSeries[0].Add({1, 2, 3});
  statistics.m_aResourceSeries[4].Add({4, 5, 6});
  statistics.m_aCounterSeries[2].Add({1, 2, 3, 4, 5, 6});
  SArmySample army;
  army.iSoldiers = 3;
  army.fHp = 90.0f;
  statistics.AddArmySample(army);
  statistics.m_iResearchCount = 4;
  const std::vector<BYTE> bytes = WriteHistory(statistics);
  seeds.push_back(FuzzBytes(bytes.begin(), bytes.end()));
  return seeds;
}
