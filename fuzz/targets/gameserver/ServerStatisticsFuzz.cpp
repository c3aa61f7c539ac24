// The players' statistics of the game server's save, read into three slots
// that take part (two with type counters); a stream that reads whole is
// written back and must read to the same bytes.
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "fuzz/FuzzSupport.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerServerStatistics.h"

namespace {

// Drives SerializeServerStatistics in both directions over g_aPlayerRecords, the table that holds
// the state between a read and a write. Since the stream functions work on that shared table,
// Slots has to prepare it before each read or seed writing. Read then goes through read, write,
// fresh slots, read and write, and traps when the two writings differ. The table is reset at the
// end so that no input sees what an earlier one left.
void Slots() {
  ResetPlayerRecords();
  for (int slot : {0, 3, 13}) g_aPlayerRecords[slot].dwFlags = kPlayerFlagActive;
  g_aPlayerRecords[0].awTypeCounters.assign(3 * kTypeCounterCount, 0);
  g_aPlayerRecords[13].awTypeCounters.assign(1 * kTypeCounterCount, 0);
}

std::vector<BYTE> Write() {
  CXxxDArrayBase array;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
  SerializeServerStatistics(writer);
  return std::vector<BYTE>(array.items, array.items + array.count);
}

void ReadFrom(const BYTE* data, std::size_t size) {
  CXxxMemStream reader;
  std::vector<BYTE> copy(data, data + size);
  reader.Open(CXxxMemStream::kModeRead, static_cast<DWORD>(copy.size()), copy.empty() ? nullptr : copy.data());
  SerializeServerStatistics(reader);
}

bool Read(const std::uint8_t* data, std::size_t size) {
  Slots();
  ReadFrom(data, size);
  const std::vector<BYTE> written = Write();
  // Without fresh slots, values left by the first read could hide ones the second read failed to
  // restore.
  Slots();
  ReadFrom(written.data(), written.size());
  if (Write() != written) __builtin_trap();
  ResetPlayerRecords();
  return true;
}

}  // namespace

VORNA_FUZZ_TARGET(server_statistics) {
  FuzzRunReader([&] { return Read(data, size); });
  // A read that throws leaves Read before its own reset, so the table is cleared here too.
  ResetPlayerRecords();
  return 0;
}

VORNA_FUZZ_SEEDS(server_statistics) {
  FuzzSeeds seeds;
  Slots();
  {
    const std::vector<BYTE> bytes = Write();
    seeds.push_back(FuzzBytes(bytes.begin(), bytes.end()));
  }
  g_aPlayerRecords[0].fPoint = 12.5f;
  g_aPlayerRecords[0].statistics.adwNumEntityKilledByThreat[2][4] = 3;
  // Slot 0 holds three blocks of counters, so this is entry 10 of the second block.
  g_aPlayerRecords[0].awTypeCounters[kTypeCounterCount + 10] = 2;
  g_aPlayerRecords[3].aawCategoryCounters[1][8] = 4;
  g_aPlayerRecords[13].afResourceGathered[2] = 300.0f;
  const std::vector<BYTE> bytes = Write();
  seeds.push_back(FuzzBytes(bytes.begin(), bytes.end()));
  ResetPlayerRecords();
  return seeds;
}
