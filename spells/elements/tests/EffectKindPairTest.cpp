/*
 * Checks that a pair of effect kinds owns its two objects through copying, assignment and Destroy,
 * and that block 180 carries the changed value between pairs. A one-float kind counts its live
 * instances, and the fixture expects that count to be zero after each test. One helper writes a
 * pair into an in-memory archive; the other reads those bytes into another pair and returns the
 * identifier that follows. That identifier shows whether Read consumed its block and nothing more.
 */
#include <gtest/gtest.h>

#include <vector>

#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "spells/elements/EffectKindPair.h"

namespace {

// A kind with one float in chunk 10 that counts its live instances.
class CAmountKind : public CSpellEffectKind {
 public:
  explicit CAmountKind(float amount) : m_fAmount(amount) { ++st_iLive; }
  // Clone comes through here, so the copy must count itself too; otherwise its destructor would
  // push st_iLive below zero.
  CAmountKind(const CAmountKind& other) : CSpellEffectKind(other), m_fAmount(other.m_fAmount) { ++st_iLive; }
  ~CAmountKind() override { --st_iLive; }

  CSpellEffectKind* Clone() const override { return new CAmountKind(*this); }
  DWORD GetKindId() const override { return 10003; }
  const char* GetName() const override { return "MP heal"; }
  int Equals(const CSpellEffectKind& other) const override {
    // The cast is unchecked, so other must be a CAmountKind. The comparison is exact, with no
    // tolerance.
    return static_cast<const CAmountKind&>(other).m_fAmount == m_fAmount ? 1 : 0;
  }
  void WriteChanged(CChunkArchive& ar, const CSpellEffectKind* pReference) const override {
    // Without a reference the value is written unconditionally; with one, only a difference is.
    // Edit 5.5 against kind 1.0 writes chunk 10, while 1.0 against 1.0 writes nothing.
    if (pReference == nullptr || Equals(*pReference) == 0) ar.WriteChunk(10, &m_fAmount, sizeof m_fAmount);
  }
  void Read(CChunkArchive& ar) override {
    for (;;) {
      DWORD size = 0;
      const DWORD id = ar.ReadChunkHeader(&size);
      if (id == 0) return;
      // ReadData receives no size, so the length is checked first to keep a chunk of another size
      // out of the four-byte float. Whatever fails the test is skipped, so the next header read
      // starts at a header.
      if (id == 10 && size == sizeof m_fAmount) {
        ar.ReadData(&m_fAmount);
      } else {
        ar.SkipChunk();
      }
    }
  }
  bool ParseText(const ActionTreeNode*) override { return true; }
  void FormatText(ActionTreeNode*) const override {}

  float m_fAmount;
  static int st_iLive;
};

int CAmountKind::st_iLive = 0;

float AmountOf(const CSpellEffectKind* kind) { return static_cast<const CAmountKind*>(kind)->m_fAmount; }

class EffectKindPair : public ::testing::Test {
 protected:
  // Runs after the locals of the test body are destroyed, so kinds still held by a pair at the end
  // of the body must be deleted by its destructor.
  void TearDown() override { EXPECT_EQ(CAmountKind::st_iLive, 0); }
};

TEST_F(EffectKindPair, CopyClonesBothAndAssignmentDeletesTheOldOnesFirst) {
  {
    SEffectKindPair pair;
    pair.m_pKind = new CAmountKind(1.0f);
    pair.m_pEdit = new CAmountKind(2.0f);
    SEffectKindPair copy(pair);
    ASSERT_NE(copy.m_pKind, nullptr);
    EXPECT_NE(copy.m_pKind, pair.m_pKind);
    EXPECT_NE(copy.m_pEdit, pair.m_pEdit);
    EXPECT_EQ(AmountOf(copy.m_pKind), 1.0f);
    EXPECT_EQ(AmountOf(copy.m_pEdit), 2.0f);
    EXPECT_EQ(CAmountKind::st_iLive, 4);
    SEffectKindPair half;
    half.m_pEdit = new CAmountKind(3.0f);
    // The half pair has no m_pKind, so the copy's must become null rather than stay. The count
    // goes from 5 to 3 as both old clones die, then to 4 with the new one.
    copy = half;
    EXPECT_EQ(copy.m_pKind, nullptr);
    EXPECT_EQ(AmountOf(copy.m_pEdit), 3.0f);
    EXPECT_EQ(CAmountKind::st_iLive, 4);  // two of the pair, one each of half and copy
    // Self-assignment has to be recognised before the old kinds are deleted, or the source would
    // be gone before it is cloned.
    copy = copy;
    EXPECT_EQ(AmountOf(copy.m_pEdit), 3.0f);
    SEffectKindPair empty;
    copy = empty;
    EXPECT_EQ(copy.m_pEdit, nullptr);
    EXPECT_EQ(CAmountKind::st_iLive, 3);
    pair.Destroy();
    EXPECT_EQ(pair.m_pKind, nullptr);
    // Only the kind in half is left; its destructor deletes it when this scope closes.
    EXPECT_EQ(CAmountKind::st_iLive, 1);
  }
}

std::vector<unsigned char> WrittenUnder180(const SEffectKindPair& pair) {
  CMemoryStream s;
  s.OpenWrite(0, 64);
  CChunkArchive a(&s);
  a.WriteHeader();
  a.BeginBlock(180);
  pair.WriteChanged(a);
  a.EndBlock();
  a.Close();
  // The bytes are copied out while the local stream still holds its buffer.
  return std::vector<unsigned char>(s.GetBuffer(), s.GetBuffer() + s.GetSize());
}

// Reads block 180 into the pair; answers the identifier of the item after it
// (0 at the archive's end).
DWORD ReadUnder180(const std::vector<unsigned char>& bytes, SEffectKindPair& pair) {
  CMemoryStream s;
  s.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  CChunkArchive a(&s);
  EXPECT_FALSE(a.ReadHeader());
  DWORD size = 0;
  EXPECT_EQ(a.ReadChunkHeader(&size), 180u);
  pair.Read(a);
  // Had Read stopped early, this would return an identifier from inside block 180 instead of the
  // one after it.
  return a.ReadChunkHeader(&size);
}

TEST_F(EffectKindPair, WriteThenReadRoundTripsTheChangedValue) {
  SEffectKindPair written;
  written.m_pKind = new CAmountKind(1.0f);
  written.m_pEdit = new CAmountKind(5.5f);
  const std::vector<unsigned char> bytes = WrittenUnder180(written);
  SEffectKindPair read;
  read.m_pKind = new CAmountKind(1.0f);
  // Starts at 1.0, so the 5.5 expected below can only come from the archive.
  read.m_pEdit = new CAmountKind(1.0f);
  EXPECT_EQ(ReadUnder180(bytes, read), 0u);
  EXPECT_EQ(AmountOf(read.m_pEdit), 5.5f);
  EXPECT_EQ(AmountOf(read.m_pKind), 1.0f);
  written.Destroy();
  read.Destroy();
}

TEST_F(EffectKindPair, ReadWithoutItsKindsBlockLeavesTheWorkingCopy) {
  // Block 180 holding a block of another kind and a data chunk of this
  // kind's id: neither is read.
  CMemoryStream s;
  s.OpenWrite(0, 64);
  CChunkArchive a(&s);
  a.WriteHeader();
  a.BeginBlock(180);
  a.BeginBlock(10001);
  const float amount = 9.0f;
  a.WriteChunk(10, &amount, sizeof amount);
  a.EndBlock();
  a.WriteChunk(10003, &amount, sizeof amount);
  a.EndBlock();
  a.WriteChunk(181, nullptr, 0);
  a.Close();
  const std::vector<unsigned char> bytes(s.GetBuffer(), s.GetBuffer() + s.GetSize());
  SEffectKindPair pair;
  pair.m_pEdit = new CAmountKind(2.0f);
  EXPECT_EQ(ReadUnder180(bytes, pair), 181u);
  EXPECT_EQ(AmountOf(pair.m_pEdit), 2.0f);
  // Without a working copy the whole block is passed over.
  SEffectKindPair none;
  EXPECT_EQ(ReadUnder180(bytes, none), 181u);
  EXPECT_EQ(none.m_pEdit, nullptr);
  pair.Destroy();
}

TEST_F(EffectKindPair, WriteOfEqualKindsIsAnEmptyBlockAndNothingWithoutAWorkingCopy) {
  SEffectKindPair same;
  same.m_pKind = new CAmountKind(1.0f);
  same.m_pEdit = new CAmountKind(1.0f);
  SEffectKindPair none;
  const std::vector<unsigned char> withBlock = WrittenUnder180(same);
  const std::vector<unsigned char> without = WrittenUnder180(none);
  // Equal kinds write no chunk 10, yet the pair still adds bytes inside block 180, which a pair
  // without a working copy does not.
  EXPECT_GT(withBlock.size(), without.size());
  SEffectKindPair read;
  read.m_pEdit = new CAmountKind(7.0f);
  EXPECT_EQ(ReadUnder180(withBlock, read), 0u);
  EXPECT_EQ(AmountOf(read.m_pEdit), 7.0f);
  EXPECT_EQ(ReadUnder180(without, read), 0u);
  EXPECT_EQ(AmountOf(read.m_pEdit), 7.0f);
  same.Destroy();
  read.Destroy();
}

}  // namespace
