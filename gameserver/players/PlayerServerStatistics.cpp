/*
 * Saves and loads the statistics of the active player slots as one run of bytes without slot
 * numbers or counts. For each slot come a fixed-size record image, the type counters and the
 * category counters. Reader and writer must therefore agree on which slots are active and how many
 * type rows each has, both taken from the live records. Loading collects every slot in a staging
 * list first and changes the records only after all of them have been read and checked.
 */
#include "gameserver/players/PlayerServerStatistics.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/players/PlayerRecords.h"

namespace {

// The players the walk goes through; records exist for the first 15 only.
constexpr int kStatisticsPlayerIds = 27;
constexpr std::size_t kGatheredSize = sizeof(SPlayerRecord::afResourceGathered);
// The image is written as raw memory, so a field added to the statistics record would shift
// everything after it in the stream; this stops the build instead.
static_assert(sizeof(SPlayerStatisticsRecord) + kGatheredSize + sizeof(float) == kServerStatisticsRecordSize);

// The type counters in the stream: killed then lost, by relation 0-2, own
// player and total.
constexpr int kTypeKilled = 10;
// Within a row, counters 5 to 9 are lost and 10 to 14 killed, but the stream alternates them: 10,
// 5, 11, 6 and so on to 14, 9.
constexpr int kTypeLost = 5;
constexpr int kTypePairs = 5;
// The category blocks in the stream: lost, killed, killed and lost by type
// class.
constexpr int kCategoryBlocks[] = {3, 8, 13, 18, 23, 28};
// Blocks are interleaved in the stream: for each category, entry n of all six blocks comes before
// entry n + 1. Entry 2 is read from counters 5, 10, 15, 20, 25 and 30.
constexpr int kCategoryBlockSize = 5;

std::size_t TypeRows(const SPlayerRecord& record) { return record.awTypeCounters.size() / kTypeCounterCount; }

// The order is statistics, gathered amounts, score. Read takes the image apart at the same
// offsets, so both have to change together.
void RecordBytes(const SPlayerRecord& record, BYTE* out) {
  std::memcpy(out, &record.statistics, sizeof(SPlayerStatisticsRecord));
  std::memcpy(out + sizeof(SPlayerStatisticsRecord), record.afResourceGathered, kGatheredSize);
  std::memcpy(out + sizeof(SPlayerStatisticsRecord) + kGatheredSize, &record.fPoint, sizeof(float));
}

// The float values of a record image: the value arrays, the hit points,
// the damage arrays, the harvested amounts and the score.
bool ValuesAreNumbers(const SPlayerRecord& record) {
  // Only floats are tested, since any bit pattern is a valid integer counter, while a NaN or
  // infinity would spread through later sums. The two-dimensional arrays are passed as one flat
  // run of cells.
  const SPlayerStatisticsRecord& s = record.statistics;
  auto finite = [](const float* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
      if (!std::isfinite(values[i])) return false;
    return true;
  };
  constexpr std::size_t kCells = kPlayerCategoryCount * kStatisticsThreatColumns;
  return finite(s.afProducedValue, kPlayerCategoryCount) && finite(&s.afLostValue[0][0], kCells) &&
         finite(&s.afKilledValue[0][0], kCells) && finite(s.afTotalHitpointValueOnEntity, kPlayerCategoryCount) &&
         finite(&s.afDamageInflictByThreatOnEntity[0][0], kCells) &&
         finite(&s.afDamageCausedByThreatOnEntity[0][0], kCells) &&
         finite(&s.afDamageSpoiledByThreatOnEntity[0][0], kCells) &&
         finite(&s.afDamageReceivedByThreatToEntity[0][0], kCells) &&
         finite(&s.afDamageGetHitByThreatToEntity[0][0], kCells) && finite(record.afResourceGathered, 5) &&
         std::isfinite(record.fPoint);
}

void WriteWord(CXxxMemStream& stream, WORD value) { stream.Write(&value, 2); }

WORD ReadWord(CXxxMemStream& stream) {
  WORD value = 0;
  stream.Read(&value, 2);
  return value;
}

// What a read takes for one slot before any record changes.
struct SStagedStatistics {
  int iSlot = 0;
  BYTE abRecord[kServerStatisticsRecordSize] = {};
  std::vector<WORD> awTypeCounters;
  WORD aawCategoryCounters[kPlayerCategoryCount][kCategoryCounterCount] = {};
};

void Write(CXxxMemStream& stream) {
  for (int id = 0; id < kStatisticsPlayerIds; ++id) {
    // The range test has to come first, because ids from 15 up have no record to ask. A skipped
    // slot leaves no trace in the stream.
    if (id >= kPlayerSlotCount || !g_aPlayerRecords[id].IsActive()) continue;
    const SPlayerRecord& record = g_aPlayerRecords[id];
    BYTE bytes[kServerStatisticsRecordSize];
    RecordBytes(record, bytes);
    stream.Write(bytes, sizeof(bytes));
    for (std::size_t row = 0; row < TypeRows(record); ++row) {
      const WORD* counters = &record.awTypeCounters[row * kTypeCounterCount];
      for (int i = 0; i < kTypePairs; ++i) {
        WriteWord(stream, counters[kTypeKilled + i]);
        WriteWord(stream, counters[kTypeLost + i]);
      }
    }
    for (int c = 0; c < kPlayerCategoryCount; ++c)
      for (int n = 0; n < kCategoryBlockSize; ++n)
        for (int block : kCategoryBlocks) WriteWord(stream, record.aawCategoryCounters[c][block + n]);
  }
}

void Read(CXxxMemStream& stream) {
  std::vector<SStagedStatistics> staged;
  for (int id = 0; id < kStatisticsPlayerIds; ++id) {
    if (id >= kPlayerSlotCount || !g_aPlayerRecords[id].IsActive()) continue;
    const SPlayerRecord& record = g_aPlayerRecords[id];
    SStagedStatistics& s = staged.emplace_back();
    s.iSlot = id;
    stream.Read(s.abRecord, sizeof(s.abRecord));
    // The image is unpacked into a scratch record so its floats can be tested in place without
    // touching the live one.
    SPlayerRecord probe;
    std::memcpy(&probe.statistics, s.abRecord, sizeof(SPlayerStatisticsRecord));
    std::memcpy(probe.afResourceGathered, s.abRecord + sizeof(SPlayerStatisticsRecord), kGatheredSize);
    std::memcpy(&probe.fPoint, s.abRecord + sizeof(SPlayerStatisticsRecord) + kGatheredSize, sizeof(float));
    if (!ValuesAreNumbers(probe)) throw CXxxException(XXX_E_BADFORMAT);
    // Starting from the live counters gives the right number of rows and keeps the values of those
    // columns that the stream does not carry.
    s.awTypeCounters = record.awTypeCounters;
    const std::size_t rows = TypeRows(record);
    // Each row takes 20 bytes: no room is made for more rows than the
    // stream still holds.
    if (rows > stream.GetRemaining() / (4 * kTypePairs)) throw CXxxException(XXX_E_STREAMREAD);
    for (std::size_t row = 0; row < rows; ++row) {
      WORD* counters = &s.awTypeCounters[row * kTypeCounterCount];
      for (int i = 0; i < kTypePairs; ++i) {
        counters[kTypeKilled + i] = ReadWord(stream);
        counters[kTypeLost + i] = ReadWord(stream);
      }
    }
    // Counters outside the six blocks, such as 0 to 2, are not in the stream and keep their
    // current values through this copy.
    std::memcpy(s.aawCategoryCounters, record.aawCategoryCounters, sizeof(s.aawCategoryCounters));
    for (int c = 0; c < kPlayerCategoryCount; ++c)
      for (int n = 0; n < kCategoryBlockSize; ++n)
        for (int block : kCategoryBlocks) s.aawCategoryCounters[c][block + n] = ReadWord(stream);
  }
  // Both format checks are behind this point, so a load they reject leaves every record as it was.
  for (SStagedStatistics& s : staged) {
    SPlayerRecord& record = g_aPlayerRecords[s.iSlot];
    std::memcpy(&record.statistics, s.abRecord, sizeof(SPlayerStatisticsRecord));
    std::memcpy(record.afResourceGathered, s.abRecord + sizeof(SPlayerStatisticsRecord), kGatheredSize);
    std::memcpy(&record.fPoint, s.abRecord + sizeof(SPlayerStatisticsRecord) + kGatheredSize, sizeof(float));
    record.awTypeCounters = std::move(s.awTypeCounters);
    std::memcpy(record.aawCategoryCounters, s.aawCategoryCounters, sizeof(s.aawCategoryCounters));
  }
}

}  // namespace

// The stream's own mode picks the direction, so one call serves both saving and loading.
void SerializeServerStatistics(CXxxMemStream& stream) {
  if (stream.IsSaving())
    Write(stream);
  else
    Read(stream);
}
