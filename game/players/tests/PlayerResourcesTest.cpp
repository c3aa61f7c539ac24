/*
 * Checks the resource amounts and the headroom of a player record, both for a new game and when
 * read from a saved block. WriteBlock builds a block in memory in binary or XML form, and
 * ReadBlock hands it to the CPlayer reader under test and turns a thrown exception into its code.
 * The records are entries of the global g_aPlayerRecords, so tests put known values in them before
 * the call. PlayerHeadroomTest adds a small race table to the shared game data and removes it
 * afterwards.
 */
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/MemoryStream.h"
#include "files/PropertyArchive.h"
#include "gamedata/tables/GameData.h"
#include "game/players/tests/PlayerTestSupport.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes WriteBlock(bool xml, const char* name, const std::function<void(IPropertyArchive&)>& body) {
  CMemoryStream stream;
  stream.OpenWrite(0, 1024);
  stream.Open(STREAM_WRITE);
  // Both archives are built over the one stream, but only the one chosen by xml writes to it.
  CBinPropertyArchive bin(&stream);
  CXmlPropertyArchive xmlArchive(&stream);
  IPropertyArchive& ar = xml ? static_cast<IPropertyArchive&>(xmlArchive) : bin;
  ar.BeginWrite();
  ar.BeginBlock(400, name);
  body(ar);
  ar.EndBlock();
  ar.Close();
  // Detaches the binary archive in either form, so that it no longer refers to the stream when it
  // is destroyed.
  bin.GetArchive().SetStream(nullptr);
  // Copies the bytes out, since the stream and its buffer end with this function.
  return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// Enters the block and hands the archive to the reader; the code thrown, or 0.
DWORD ReadBlock(bool xml, const Bytes& bytes, const std::function<void(IPropertyArchive&)>& read) {
  CMemoryStream stream;
  stream.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  CBinPropertyArchive bin(&stream);
  CXmlPropertyArchive xmlArchive(&stream);
  IPropertyArchive& ar = xml ? static_cast<IPropertyArchive&>(xmlArchive) : bin;
  DWORD code = 0;
  try {
    ar.BeginRead();
    // Takes the block id written by WriteBlock, so the reader starts inside the block.
    EXPECT_EQ(ar.ReadNextId(), 400u);
    read(ar);
  } catch (CXxxCException& e) {
    code = e.GetCode();
  }
  // Stands after the catch so that it runs whether or not the reader threw.
  bin.GetArchive().SetStream(nullptr);
  return code;
}

// All these sample values are exact in binary floating point, so they can be compared without a
// tolerance after a round trip.
const float kAmounts[4] = {100.0f, 20.5f, 0.0f, 3.0f};
const float kQueued[4] = {1.0f, 2.0f, 3.0f, 4.0f};
const float kUsing[4] = {0.5f, 0.0f, 0.0f, 7.0f};

TEST_F(PlayerTableTest, ResourcesStartAtZeroWithTheirHistories) {
  SPlayerRecord& record = g_aPlayerRecords[3];
  // Leftovers from an earlier game; without them the zeros below would prove nothing.
  record.afResources[1] = 9.0f;
  record.afUsingResources[3] = 2.0f;
  CPlayer::InitResources(record, nullptr);
  for (int i = 0; i < kPlayerResourceCount; ++i) {
    EXPECT_EQ(record.afResources[i], 0.0f);
    EXPECT_EQ(record.afQueuedResources[i], 0.0f);
    EXPECT_EQ(record.afUsingResources[i], 0.0f);
    EXPECT_TRUE(static_cast<bool>(record.apIncome[i])) << i;
  }
  record.afResources[2] = 5.0f;
  EXPECT_EQ(CPlayer::GetResource(3, 2), 5.0f);
  // The first ids outside on each side: players run from 0 to 14 and resources from 0 to 3.
  const std::pair<int, int> outside[] = {{-1, 0}, {15, 0}, {3, -1}, {3, 4}};
  for (const auto& [player, resource] : outside)
    EXPECT_EQ(CPlayer::GetResource(player, resource), 0.0f) << player << " " << resource;
  // Ending the game has to release the income histories that InitResources created.
  CPlayer::EndGame();
  for (int i = 0; i < kPlayerResourceCount; ++i) EXPECT_FALSE(static_cast<bool>(record.apIncome[i])) << i;
}

TEST_F(PlayerTableTest, ResourcesBlockReadsBackInBothForms) {
  SPlayerRecord written;
  std::memcpy(written.afResources, kAmounts, sizeof(kAmounts));
  std::memcpy(written.afQueuedResources, kQueued, sizeof(kQueued));
  std::memcpy(written.afUsingResources, kUsing, sizeof(kUsing));
  for (bool xml : {false, true}) {
    const Bytes bytes = WriteBlock(xml, "Resources", [&](IPropertyArchive& ar) { CPlayer::SerializeResources(ar, written); });
    SPlayerRecord& record = g_aPlayerRecords[1];
    ASSERT_EQ(ReadBlock(xml, bytes, [&](IPropertyArchive& ar) { CPlayer::InitResources(record, &ar); }), 0u) << xml;
    for (int i = 0; i < kPlayerResourceCount; ++i) {
      EXPECT_EQ(record.afResources[i], kAmounts[i]) << xml;
      EXPECT_EQ(record.afQueuedResources[i], kQueued[i]) << xml;
      EXPECT_EQ(record.afUsingResources[i], kUsing[i]) << xml;
      EXPECT_TRUE(static_cast<bool>(record.apIncome[i]));
    }
    // Releases the histories, so the XML pass has to create its own.
    CPlayer::EndGame();
  }
}

// Four floats take 16 bytes; one byte less, one more and none at all are refused.
TEST_F(PlayerTableTest, ResourceValueOfAnotherLengthIsRefusedAndChangesNothing) {
  for (DWORD size : {15u, 17u, 0u}) {
    // 17 bytes long so that the longest write stays inside the array.
    const BYTE bytes16[17] = {};
    const Bytes bytes = WriteBlock(false, "Resources", [&](IPropertyArchive& ar) {
      // The first value is valid and all zero. A reader that stored it before checking the second
      // would turn the 8 below into 0.
      ar.WriteData(100, "Amount", bytes16, 16);
      ar.WriteData(200, "QueuedAmount", bytes16, size);
    });
    SPlayerRecord& record = g_aPlayerRecords[1];
    record.afResources[0] = 8.0f;
    EXPECT_EQ(ReadBlock(false, bytes, [&](IPropertyArchive& ar) { CPlayer::InitResources(record, &ar); }),
              XXX_E_BADFORMAT)
        << size;
    EXPECT_EQ(record.afResources[0], 8.0f) << size;
    EXPECT_FALSE(static_cast<bool>(record.apIncome[0])) << size;
  }
}

// Races by their identifiers, stored in another order than NationId's.
class PlayerHeadroomTest : public PlayerTableTest {
 protected:
  void SetUp() override {
    PlayerTableTest::SetUp();
    g_GameData.m_Races.Reset();
    // Paired by position with the two arrays below. Nation 0 is expected to get 10 and 100, which
    // belong to the second race stored; a lookup by position would give it 30 and 300.
    const DWORD ids[3] = {0x0cb88ad3, 0x0cb88ad1, 0x0cb88ad2};
    const DWORD provided[3] = {30, 10, 20};
    const DWORD maximum[3] = {300, 100, 200};
    for (int i = 0; i < 3; ++i) {
      SRace race;
      race.dwUniqueId = ids[i];
      race.dwIndex = static_cast<DWORD>(i);
      race.dwDefaultSupportedHeadroom = provided[i];
      race.dwMaxHeadRoom = maximum[i];
      g_GameData.m_Races.Add(race);
    }
  }
  void TearDown() override {
    g_GameData.m_Races.Reset();
    PlayerTableTest::TearDown();
  }
};

TEST_F(PlayerHeadroomTest, NewAndLoadedGamesTakeTheRacesHeadroom) {
  // A block without entries, so a loaded game gets no headroom values from it.
  const Bytes empty = WriteBlock(false, "EntityTypes", [](IPropertyArchive&) {});
  for (bool loaded : {false, true}) {
    SPlayerRecord& record = g_aPlayerRecords[2];
    // Start values that differ from any race's: a loaded game keeps used and provided, a new one
    // replaces them.
    for (int n = 0; n < 3; ++n) {
      record.aiHeadroomUsed[n] = 4 + n;
      record.aiHeadroomProvided[n] = 7 + n;
      record.aiHeadroomMax[n] = 1;
    }
    if (loaded)
      ASSERT_EQ(ReadBlock(false, empty, [&](IPropertyArchive& ar) { CPlayer::InitEntityTypes(record, &ar); }), 0u);
    else
      CPlayer::InitEntityTypes(record, nullptr);
    for (int n = 0; n < 3; ++n) {
      EXPECT_EQ(record.aiHeadroomUsed[n], loaded ? 4 + n : 0) << loaded << n;
      EXPECT_EQ(record.aiHeadroomProvided[n], loaded ? 7 + n : 10 * (n + 1)) << loaded << n;
      // The maximum comes from the race in both cases, so the 1 set above must never survive a
      // load.
      EXPECT_EQ(record.aiHeadroomMax[n], 100 * (n + 1)) << loaded << n;
    }
  }
  // A race the game data lacks gives 0.
  g_GameData.m_Races.Reset();
  CPlayer::InitEntityTypes(g_aPlayerRecords[2], nullptr);
  EXPECT_EQ(g_aPlayerRecords[2].aiHeadroomProvided[0], 0);
  EXPECT_EQ(g_aPlayerRecords[2].aiHeadroomMax[1], 0);
}

}  // namespace
