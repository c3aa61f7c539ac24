// The synchronised random stream, its table file and the start block.
#include <gtest/gtest.h>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gameserver/server/ServerRules.h"
#include "gameserver/server/tests/GameServerTestSupport.h"

namespace {

// Checks the random stream from the inside out: stepping over a table built by hand, then loading
// and refusing table files, then the start block that makes two peers draw alike. A stream holds a
// pointer into a table plus its own position and increment, so copying a stream copies its place
// but shares the values. The table, the global stream, the source and the off switch are static,
// which is why the fixture resets them around every test. A start needs the source to be set
// first, since Ini loads the table through it.
class SyncRand : public ::testing::Test {
 protected:
  void SetUp() override {
    CSyncRand::st_SetSource(&m_Source);
    CSyncRand::st_bDisabled = 0;
  }
  void TearDown() override {
    CSyncRand::st_Free();
    CSyncRand::st_Global = CSyncRand{};
    CSyncRand::st_SetSource(nullptr);
    CSyncRand::st_bDisabled = 0;
  }
  CTestFileSource m_Source;
};

// A stream over a table of the values 0, 1 << 7, 2 << 7, ...
CSyncRand StreamOver(std::vector<DWORD>& values, DWORD pointer, DWORD increment) {
  CSyncRand stream;
  stream.m_pTable = values.data();
  stream.m_dwCount = static_cast<DWORD>(values.size());
  stream.m_dwScale = 1u << 31;
  stream.m_dwPointer = pointer;
  stream.m_dwIncrement = increment;
  return stream;
}

TEST_F(SyncRand, AdvanceWrapsOnceAndGetRandomReducesTheShiftedValue) {
  std::vector<DWORD> values;
  for (DWORD i = 0; i < 10; ++i) values.push_back(i << 7);
  CSyncRand stream = StreamOver(values, 8, 5);
  EXPECT_EQ(stream.Next(), 3u << 7);  // 8 + 5 - 10
  EXPECT_EQ(stream.m_dwPointer, 3u);
  // A range of 0 gives 0 without drawing, so the pointer stays put and no division by zero can
  // occur.
  EXPECT_EQ(stream.GetRandom(0), 0u);
  EXPECT_EQ(stream.m_dwPointer, 3u);
  // Steps to 3 + 5 = 8, shifts 8 << 7 back down to 8, then takes 8 % 4 = 0. The next call wraps to
  // 3 and gives 3 % 5 = 3.
  EXPECT_EQ(stream.GetRandom(4), 8u % 4u);
  EXPECT_EQ(stream.m_dwPointer, 8u);
  EXPECT_EQ(stream.GetRandom(5), 3u);
}

TEST_F(SyncRand, TheSwitchStopsEveryDrawAndModeThreeStartsAtZeroByOne) {
  ASSERT_EQ(CSyncRand::st_LoadFromBytes(MakeSyncRandFile(40, 1000000).data(), 8 + 160), 0u);
  CSyncRand::st_Global.IniMode(1, 7, 3);
  CSyncRand::st_bDisabled = 1;
  EXPECT_EQ(CSyncRand::st_Global.Next(), 0u);
  EXPECT_EQ(CSyncRand::st_Global.GetRandom(100), 0u);
  // A disabled draw returns 0 and also leaves the pointer alone, so switching draws off does not
  // shift the stream.
  EXPECT_EQ(CSyncRand::st_Global.m_dwPointer, 7u);
  CSyncRand a, b;
  a.IniMode(3, 0, 0);
  b.IniMode(3, 0, 0);
  for (const CSyncRand* s : {&a, &b}) {
    EXPECT_EQ(s->m_dwPointer, 0u);
    // Mode three takes its start from draws on the global stream. With draws disabled these are 0,
    // which gives pointer 0 and the least increment, 1.
    EXPECT_EQ(s->m_dwIncrement, 1u);
  }
  CSyncRand::st_bDisabled = 0;
  a.IniMode(3, 0, 0);
  // From 7 by 3 twice: 7, 10, 13.
  EXPECT_EQ(CSyncRand::st_Global.m_dwPointer, 13u);  // two draws of 3
  EXPECT_LT(a.m_dwPointer, 40u);
  EXPECT_GE(a.m_dwIncrement, 1u);
  EXPECT_LE(a.m_dwIncrement, 25u);
}

TEST_F(SyncRand, TableFilesAreCheckedBeforeAnyUse) {
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    DWORD result;
  };
  std::vector<BYTE> valueTooBig = MakeSyncRandFile(25, 100);
  const DWORD big = 100;
  // Overwrites the last of the 25 values, at offset 8 + 24 * 4 = 104, with the scale itself.
  // Values must lie below the scale.
  std::memcpy(valueTooBig.data() + 8 + 24 * 4, &big, 4);
  std::vector<BYTE> longer = MakeSyncRandFile(25, 100);
  longer.push_back(0);
  std::vector<BYTE> shorter = MakeSyncRandFile(25, 100);
  shorter.resize(shorter.size() - 4);
  const Case cases[] = {
      {"25 values, the least", MakeSyncRandFile(25, 100), 0},
      {"24 values", MakeSyncRandFile(24, 100), XXX_E_BADFORMAT},
      {"no values", MakeSyncRandFile(0, 100), XXX_E_BADFORMAT},
      {"scale 1, every value 0", MakeSyncRandFile(25, 1), 0},
      {"a value at the scale", valueTooBig, XXX_E_BADFORMAT},
      {"one byte more", longer, XXX_E_BADFORMAT},
      {"one value less", shorter, XXX_E_BADFORMAT},
      {"header cut", std::vector<BYTE>(7, 0), XXX_E_BADFORMAT},
  };
  for (const Case& c : cases) {
    m_Source.Set(CSyncRand::kFileName, c.bytes);
    EXPECT_EQ(CSyncRand::st_Load(), c.result) << c.what;
    // Cases share the static table, so a bad file after a good one also shows that the earlier
    // table is dropped.
    EXPECT_EQ(CSyncRand::st_GetTable().pValues != nullptr, c.result == 0) << c.what;
    // The opened file must be given back on failure as well as on success.
    EXPECT_EQ(m_Source.References(), 0) << c.what;
  }
  std::vector<BYTE> zeroScale = MakeSyncRandFile(25, 1);
  // The zero is written in afterwards because MakeSyncRandFile takes its values modulo the scale
  // and cannot be given 0.
  std::memset(zeroScale.data() + 4, 0, 4);
  m_Source.Set(CSyncRand::kFileName, zeroScale);
  EXPECT_EQ(CSyncRand::st_Load(), XXX_E_BADFORMAT);
  m_Source.Clear();
  EXPECT_EQ(CSyncRand::st_Load(), XXX_E_OPENFAILED);
}

TEST_F(SyncRand, MasterAndSlaveOverOneBlockDrawEqualSequences) {
  m_Source.Set(CSyncRand::kFileName, MakeSyncRandFile(1000, 1u << 30, 17));
  SByteStream block;
  {
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &block.array);
    ASSERT_EQ(CSyncRand::Ini(writer), 0u);
  }
  const CSyncRand master = CSyncRand::st_Global;
  EXPECT_LT(master.m_dwPointer, 1000u);
  EXPECT_GE(master.m_dwIncrement, 1u);
  EXPECT_LE(master.m_dwIncrement, 25u);
  ASSERT_EQ(block.array.count, 8);
  // The master's draws, before this process plays the slave.
  CSyncRand masterStream = master;
  std::vector<DWORD> masterDraws;
  // Drawn before the read, because this copy only points at the table and the next Ini loads that
  // table again.
  for (int i = 0; i < 200; ++i) masterDraws.push_back(masterStream.GetRandom(977));
  ReadBytes(block.Bytes(), CXxxMemStream::kModeReadCreate,
            [](CXxxMemStream& reader) { ASSERT_EQ(CSyncRand::Ini(reader), 0u); });
  EXPECT_EQ(CSyncRand::st_Global.m_dwPointer, master.m_dwPointer);
  EXPECT_EQ(CSyncRand::st_Global.m_dwIncrement, master.m_dwIncrement);
  EXPECT_EQ(CSyncRand::st_Global.m_fRecScale, 1.0f / static_cast<float>(1u << 30));
  for (int i = 0; i < 200; ++i) ASSERT_EQ(CSyncRand::st_Global.GetRandom(977), masterDraws[i]) << i;
}

TEST_F(SyncRand, ABadStartIsRefusedAndLeavesNoTable) {
  m_Source.Set(CSyncRand::kFileName, MakeSyncRandFile(30, 1000));
  struct Case {
    DWORD pointer;
    DWORD increment;
    DWORD result;
  } cases[] = {{29, 25, 0}, {30, 1, XXX_E_BADFORMAT}, {0, 0, XXX_E_BADFORMAT}, {0, 26, XXX_E_BADFORMAT}, {0, 1, 0}};
  // With 30 values the pointer may be 0 to 29 and the increment 1 to 25. The good start at the end
  // shows that the refusals before it do not block a later one.
  for (const Case& c : cases) {
    std::vector<BYTE> block(8);
    std::memcpy(block.data(), &c.pointer, 4);
    std::memcpy(block.data() + 4, &c.increment, 4);
    ReadBytes(block, CXxxMemStream::kModeReadCreate,
              [&](CXxxMemStream& reader) { EXPECT_EQ(CSyncRand::Ini(reader), c.result) << c.pointer << " " << c.increment; });
    EXPECT_EQ(CSyncRand::st_Global.HasTable(), c.result == 0);
    EXPECT_EQ(CSyncRand::st_GetTable().pValues != nullptr, c.result == 0);
  }
}

TEST_F(SyncRand, TheMixMultipliesSixFactorsOfTheRuntimeNumbers) {
  XxxSrand(12345);
  DWORD t[20];
  // An array fixes the order of the twenty draws; calls inside one expression could run in another
  // order. The products wrap at 32 bits.
  for (DWORD& v : t) v = 2u * static_cast<DWORD>(XxxRand());
  const DWORD expected = ((t[0] + t[1] + t[2]) * t[3] + t[4]) * ((t[5] + t[6]) * t[7] + t[8]) *
                         (t[9] + t[10] + t[11] + t[12]) * (t[13] + t[14] + t[15]) * (t[16] + t[17]) * (t[18] + t[19]);
  // The same seed again, so the mix sees exactly the numbers used for the expected value.
  XxxSrand(12345);
  EXPECT_EQ(SyncRandMix(), expected);
  XxxSrand(1);
  EXPECT_EQ(XxxRand(), 41);  // the 15-bit generator's first number for seed 1
}

}  // namespace
