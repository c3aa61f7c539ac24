/*
 * Checks the table of 1024 random values, the walk through it and the separate random generator,
 * directly and through the script nodes that read them. The walk starts at the slot given by a
 * key, moves on one slot while the same key is asked for, and can be shifted by an offset when
 * read. Since the table and the generator are global, the fixture resets both around each test,
 * and calls within a test depend on those before them.
 */
#include <gtest/gtest.h>

#include "particles/effect/ParticleRandom.h"
#include "particles/effect/PmsNode.h"

namespace {

// The table and generator are process-wide: each test starts from the
// state an effect's layer starts from and leaves no offset behind.
class ParticleRandom : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ParticleRandomTable.SetOffset(0);
    ParticleRandomResetForLayer();
  }
  void TearDown() override {
    g_ParticleRandomTable.SetOffset(0);
    ParticleRandomResetForLayer();
  }
};

TEST_F(ParticleRandom, FirstTableValues) {
  EXPECT_EQ(g_ParticleRandomTable.GetValue(0), 0.85905248f);
  EXPECT_EQ(g_ParticleRandomTable.GetValue(1), 0.27971321f);
  EXPECT_EQ(g_ParticleRandomTable.GetValue(2), -0.58576357f);
  EXPECT_EQ(g_ParticleRandomTable.GetValue(3), -0.94439662f);
  // The range is half open: -1 may occur, 1 may not.
  for (int i = 0; i < kParticleRandomTableSize; ++i) {
    ASSERT_GE(g_ParticleRandomTable.GetValue(i), -1.0f);
    ASSERT_LT(g_ParticleRandomTable.GetValue(i), 1.0f);
  }
}

TEST_F(ParticleRandom, GeneratorStepsFromTheLayerSeed) {
  EXPECT_EQ(ParticleRandomNext() & 0xFFFFu, 44496u);
  // The call above moved the generator on, so it goes back to the layer seed before the node draws
  // the same first number again.
  ParticleRandomResetForLayer();
  EXPECT_EQ(g_PmsRandomState, 0x3F7FAC43u);
  // "random(1)" right after the reset.
  CPmsNode* one = CPmsNode::CreateConstant("1", 1.0f);
  SPmsOperator op;
  op.iCode = PMS_OP_RANDOM;
  CPmsNode* random = CPmsNode::CreateOperator(op);
  random->SetChild(0, one);
  // The operator takes the low 16 bits of the next state, 44496, divides them by 65535 and
  // multiplies by its child, here 1: about 0.679.
  EXPECT_EQ(random->Evaluate(0.0f, 0), 0.67896545f);
  EXPECT_EQ(0.67896545f, 44496.0f * 1.5259022e-05f);
  // Deleting an operator does not delete its children, so both nodes are freed here.
  delete random;
  delete one;
}

TEST_F(ParticleRandom, WalkCases) {
  struct SStep {
    LONG key;
    bool restart;
    LONG position;
  };
  // The walk compares whole keys, not masked ones: -1 and 1023 share slot 1023, yet -1 after 1023
  // starts afresh there instead of moving on. 2048 + 3 masks to slot 3.
  const SStep steps[] = {
      {5, false, 5}, {5, false, 6}, {5, false, 7}, {9, false, 9},
      {9, true, 9},     // a restart starts again at the key's slot
      {1023, false, 1023}, {1023, false, 0},  // the walk wraps
      {-1, false, 1023},  // a negative key masked
      {2048 + 3, false, 3},
  };
  for (const SStep& step : steps) {
    SCOPED_TRACE(step.key);
    if (step.restart) g_ParticleRandomTable.Restart();
    EXPECT_EQ(g_ParticleRandomTable.Get(step.key, false), g_ParticleRandomTable.GetValue(step.position));
    EXPECT_EQ(g_ParticleRandomTable.GetIndex(), step.position);
  }
}

TEST_F(ParticleRandom, OffsetMovesTheReadButNotTheWalkAndRnd2IgnoresIt) {
  g_ParticleRandomTable.SetOffset(1020);
  // Slot 10 plus 1020 is 1030, which wraps to 6, while the walk itself stays at 10.
  EXPECT_EQ(g_ParticleRandomTable.Get(10, true), g_ParticleRandomTable.GetValue(6));
  EXPECT_EQ(g_ParticleRandomTable.GetIndex(), 10);
  // The offset is kept in 0 to 1023.
  g_ParticleRandomTable.SetOffset(1024 + 1020);
  EXPECT_EQ(g_ParticleRandomTable.GetOffset(), 1020);
  CPmsNode* rnd = CPmsNode::CreateRandom("rnd");
  CPmsNode* rnd2 = CPmsNode::CreateRandomSequence("rnd2");
  // Key 10 was the last one used, so without the restart the first read would already be one slot
  // further.
  g_ParticleRandomTable.Restart();
  EXPECT_EQ(rnd->Evaluate(0.5f, 10), g_ParticleRandomTable.GetValue(6));
  EXPECT_EQ(rnd->Evaluate(0.5f, 10), g_ParticleRandomTable.GetValue(7));
  g_ParticleRandomTable.Restart();
  EXPECT_EQ(rnd2->Evaluate(0.5f, 10), g_ParticleRandomTable.GetValue(10));
  EXPECT_EQ(rnd2->Evaluate(0.5f, 10), g_ParticleRandomTable.GetValue(11));
  EXPECT_EQ(rnd->GetKind(), PMS_NODE_RANDOM);
  EXPECT_EQ(rnd2->GetKind(), PMS_NODE_RANDOM);
  delete rnd;
  delete rnd2;
}

TEST_F(ParticleRandom, BuildMakesTheSameTableAndResetsTheWalk) {
  const float first = g_ParticleRandomTable.GetValue(0);
  const float last = g_ParticleRandomTable.GetValue(1023);
  // Building a second table must not depend on what the global one or the generator has done so
  // far.
  CParticleRandomTable again;
  EXPECT_EQ(again.GetValue(0), first);
  EXPECT_EQ(again.GetValue(1023), last);
  EXPECT_EQ(again.GetOffset(), 0);
  EXPECT_EQ(again.GetIndex(), 0);
}

}  // namespace
