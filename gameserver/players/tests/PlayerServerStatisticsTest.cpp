/*
 * Pins the byte layout of the server's player statistics by comparing SerializeServerStatistics
 * with a stream built by hand from fixed offsets. MakeRecords fills the global player records,
 * HandMadeStream gives the bytes they must produce, and ClearedForLoad prepares the same records
 * for reading those bytes back. The stream carries neither slot numbers nor row counts, so a load
 * depends on the active flags and type rows being set up beforehand. Failed reads must report a
 * code and leave the records untouched.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerServerStatistics.h"
#include "gameserver/server/tests/GameServerTestSupport.h"

namespace {

using Bytes = std::vector<BYTE>;

// Little-endian values put at their offsets, by hand.
template <class T>
void PutAt(Bytes& bytes, std::size_t offset, T value) {
  // The bytes are copied in the machine's own order, which matches the layout only on a
  // little-endian host. The buffer must already reach offset + sizeof(T), because nothing is grown
  // here.
  std::memcpy(bytes.data() + offset, &value, sizeof(T));
}
// The low byte goes first whatever the machine: 258 is appended as 2, 1.
void PutWord(Bytes& bytes, WORD value) {
  bytes.push_back(static_cast<BYTE>(value));
  bytes.push_back(static_cast<BYTE>(value >> 8));
}

// Slot 1 (two type rows) and slot 4 (none) take part; slot 0 does not.
void MakeRecords() {
  ResetPlayerRecords();
  SPlayerRecord& one = g_aPlayerRecords[1];
  one.dwFlags = kPlayerFlagActive;
  // The rows lie one after another in a flat array, so kTypeCounterCount + 10 is counter 10 of
  // type row 1.
  one.awTypeCounters.assign(2 * kTypeCounterCount, 0);
  // Counters 10, 5, 14 and 9 become words 0, 1, 8 and 9 of the saved row; the stream does not
  // follow the order of the array.
  one.awTypeCounters[kTypeCounterCount + 10] = 4;
  one.awTypeCounters[kTypeCounterCount + 5] = 6;
  one.awTypeCounters[kTypeCounterCount + 14] = 9;
  one.awTypeCounters[kTypeCounterCount + 9] = 11;
  one.awTypeCounters[kTypeCounterCount + 0] = 3;  // alive: not in the stream
  one.statistics.adwNumTotalEntityProduced[2] = 7;
  one.statistics.afProducedValue[1] = 2.5f;
  one.statistics.adwNumEntityLostByThreat[2][4] = 3;
  one.statistics.afDamageGetHitByThreatToEntity[8][4] = 9.0f;
  one.afResourceGathered[1] = 1.25f;
  one.fPoint = 42.5f;
  // The three saved cells fit column 3 + 5 * block + n of the stream loops: column 3 is block 0,
  // column 8 is block 1, and column 32 is block 5 with n = 4.
  one.aawCategoryCounters[0][3] = 2;
  one.aawCategoryCounters[0][8] = 5;
  one.aawCategoryCounters[8][32] = 7;
  one.aawCategoryCounters[8][0] = 1;  // alive: not in the stream
  SPlayerRecord& four = g_aPlayerRecords[4];
  four.dwFlags = kPlayerFlagActive;
  four.fPoint = 1.0f;
  g_aPlayerRecords[0].fPoint = 99.0f;  // does not take part
}

// The stream of MakeRecords, from the layout.
Bytes HandMadeStream() {
  Bytes out;
  // Everything not named below must be written as zero, so a value landing at a wrong offset shows
  // up as a difference.
  Bytes one(kServerStatisticsRecordSize, 0);
  PutAt<DWORD>(one, 8, 7);         // produced count, category 2
  PutAt<float>(one, 40, 2.5f);     // produced value, category 1
  PutAt<DWORD>(one, 128, 3);       // lost count [2][4]
  PutAt<float>(one, 2624, 9.0f);   // damage got hit [8][4], the last cell
  PutAt<float>(one, 2632, 1.25f);  // gathered, resource 1
  PutAt<float>(one, 2648, 42.5f);  // score
  out.insert(out.end(), one.begin(), one.end());
  for (int i = 0; i < 10; ++i) PutWord(out, 0);  // type row 0
  const WORD row1[10] = {4, 6, 0, 0, 0, 0, 0, 0, 9, 11};
  for (WORD w : row1) PutWord(out, w);
  // 9 categories of 5 times 6 words make 270 words, or 540 bytes, with the block changing fastest.
  for (int c = 0; c < 9; ++c)
    for (int n = 0; n < 5; ++n)
      for (int block = 0; block < 6; ++block) {
        WORD w = 0;
        if (c == 0 && n == 0 && block == 0) w = 2;
        if (c == 0 && n == 0 && block == 1) w = 5;
        if (c == 8 && n == 4 && block == 5) w = 7;
        PutWord(out, w);
      }
  Bytes four(kServerStatisticsRecordSize, 0);
  PutAt<float>(four, 2648, 1.0f);
  out.insert(out.end(), four.begin(), four.end());
  // Slot 4 has no type rows, so its category words follow its fixed record directly.
  for (int i = 0; i < 9 * 5 * 6; ++i) PutWord(out, 0);
  return out;
}

Bytes Write() {
  SByteStream saved;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &saved.array);
  SerializeServerStatistics(writer);
  return saved.Bytes();
}

DWORD Read(const Bytes& bytes, DWORD* left = nullptr) {
  DWORD code = 0;
  // The exception is caught inside the callback, so the bytes left can still be read from the
  // stream after a failed load.
  ReadBytes(bytes, CXxxMemStream::kModeRead, [&](CXxxMemStream& reader) {
    try {
      SerializeServerStatistics(reader);
    } catch (CXxxException& e) {
      code = e.GetCode();
    }
    if (left != nullptr) *left = reader.GetRemaining();
  });
  return code;
}

// The records as they take part in a load: flags and type rows as set up,
// every counter and value cleared.
void ClearedForLoad() {
  MakeRecords();
  for (int slot : {1, 4}) {
    SPlayerRecord& r = g_aPlayerRecords[slot];
    // The row count is kept because the stream does not hold it; with no rows, slot 1's 40 row
    // bytes would be taken for category words.
    const std::size_t rows = r.awTypeCounters.size();
    r.statistics = SPlayerStatisticsRecord{};
    std::memset(r.afResourceGathered, 0, sizeof(r.afResourceGathered));
    r.fPoint = 0.0f;
    r.awTypeCounters.assign(rows, 0);
    std::memset(r.aawCategoryCounters, 0, sizeof(r.aawCategoryCounters));
  }
  // The alive counters are put back since no load restores them; the tests then check that reading
  // leaves them alone.
  g_aPlayerRecords[1].awTypeCounters[kTypeCounterCount + 0] = 3;
  g_aPlayerRecords[1].aawCategoryCounters[8][0] = 1;
}

class ServerStatistics : public ::testing::Test {
 protected:
  void TearDown() override { ResetPlayerRecords(); }
};

TEST_F(ServerStatistics, WrittenStreamIsTheHandMadeLayout) {
  MakeRecords();
  const Bytes written = Write();
  const Bytes expected = HandMadeStream();
  ASSERT_EQ(written.size(), expected.size());
  // Slot 1 takes 2652 bytes, two rows of 10 words (40) and 270 category words (540); slot 4 takes
  // the same without the rows.
  EXPECT_EQ(written.size(), 2652u + 40u + 540u + 2652u + 540u);
  EXPECT_TRUE(written == expected);
}

TEST_F(ServerStatistics, HandMadeStreamReadsIntoEveryField) {
  ClearedForLoad();
  // It starts at 1 so that the 0 expected below must come from the read.
  DWORD left = 1;
  ASSERT_EQ(Read(HandMadeStream(), &left), 0u);
  EXPECT_EQ(left, 0u);
  const SPlayerRecord& one = g_aPlayerRecords[1];
  EXPECT_EQ(one.statistics.adwNumTotalEntityProduced[2], 7u);
  // The value arrays travel in this record.
  EXPECT_EQ(one.statistics.afProducedValue[1], 2.5f);
  EXPECT_EQ(one.statistics.adwNumEntityLostByThreat[2][4], 3u);
  EXPECT_EQ(one.statistics.afDamageGetHitByThreatToEntity[8][4], 9.0f);
  EXPECT_EQ(one.afResourceGathered[1], 1.25f);
  EXPECT_EQ(one.fPoint, 42.5f);
  EXPECT_EQ(one.awTypeCounters[kTypeCounterCount + 10], 4);
  EXPECT_EQ(one.awTypeCounters[kTypeCounterCount + 5], 6);
  EXPECT_EQ(one.awTypeCounters[kTypeCounterCount + 14], 9);
  EXPECT_EQ(one.awTypeCounters[kTypeCounterCount + 9], 11);
  EXPECT_EQ(one.awTypeCounters[kTypeCounterCount + 0], 3);  // kept
  EXPECT_EQ(one.aawCategoryCounters[0][3], 2);
  EXPECT_EQ(one.aawCategoryCounters[0][8], 5);
  EXPECT_EQ(one.aawCategoryCounters[8][32], 7);
  EXPECT_EQ(one.aawCategoryCounters[8][0], 1);  // kept
  EXPECT_EQ(g_aPlayerRecords[4].fPoint, 1.0f);
  EXPECT_EQ(g_aPlayerRecords[0].fPoint, 99.0f);
}

TEST_F(ServerStatistics, NoPlayerTakingPartWritesNothing) {
  ResetPlayerRecords();
  // A score alone does not make a player take part; the active flag is missing.
  g_aPlayerRecords[2].fPoint = 5.0f;
  EXPECT_TRUE(Write().empty());
  EXPECT_EQ(Read({}), 0u);
  EXPECT_EQ(g_aPlayerRecords[2].fPoint, 5.0f);
}

// A stream cut anywhere, and a value that is not a number, change nothing.
TEST_F(ServerStatistics, CutOrBadStreamsAreRefusedAndChangeNothing) {
  const Bytes whole = HandMadeStream();
  Bytes notANumber = whole;
  // The bad score sits in the last player's record, after all of slot 1's data. Slot 1 staying
  // clear therefore shows that the whole stream is checked before the first record is changed.
  PutAt<float>(notANumber, 2652 + 40 + 540 + 2648, std::nanf(""));  // slot 4's score
  Bytes infinite = whole;
  PutAt<float>(infinite, 40, INFINITY);
  struct Case {
    Bytes bytes;
    DWORD code;
  };
  // The cuts fall one byte before the end, one byte short of slot 1's category words, inside type
  // row 0 (19 of its 20 bytes) and one byte short of the first fixed record.
  const Case cases[] = {
      {Bytes(whole.begin(), whole.end() - 1), XXX_E_STREAMREAD},
      {Bytes(whole.begin(), whole.begin() + 2652 + 40 + 539), XXX_E_STREAMREAD},
      {Bytes(whole.begin(), whole.begin() + 2652 + 19), XXX_E_STREAMREAD},
      {Bytes(whole.begin(), whole.begin() + 2651), XXX_E_STREAMREAD},
      {notANumber, XXX_E_BADFORMAT},
      {infinite, XXX_E_BADFORMAT},
  };
  for (const Case& c : cases) {
    ClearedForLoad();
    EXPECT_EQ(Read(c.bytes), c.code) << c.bytes.size();
    EXPECT_EQ(g_aPlayerRecords[1].fPoint, 0.0f);
    EXPECT_EQ(g_aPlayerRecords[1].statistics.adwNumTotalEntityProduced[2], 0u);
    EXPECT_EQ(g_aPlayerRecords[1].awTypeCounters[kTypeCounterCount + 10], 0);
    EXPECT_EQ(g_aPlayerRecords[1].aawCategoryCounters[0][3], 0);
    EXPECT_EQ(g_aPlayerRecords[4].fPoint, 0.0f);
  }
}

TEST_F(ServerStatistics, WriteThenReadGivesTheSameStream) {
  MakeRecords();
  const Bytes first = Write();
  ClearedForLoad();
  ASSERT_EQ(Read(first), 0u);
  EXPECT_TRUE(Write() == first);
}

}  // namespace
