// The shared determinism scenario: the test world built and run twice from
// the same synchronised random stream must come out the same, bit for bit.
// Later behaviour adds its steps and its pinned values here.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gameserver/server/SyncRand.h"
#include "world/tests/TestWorld.h"

namespace {

// A synchronised table of 25 values below 1000, walked from 3 by 7.
void LoadSyncTable() {
  std::vector<BYTE> bytes(8 + 25 * 4);
  const DWORD header[2] = {25, 1000};
  std::memcpy(bytes.data(), header, sizeof header);
  for (DWORD i = 0; i < 25; ++i) {
    const DWORD value = (i * 337 + 11) % 1000;
    std::memcpy(bytes.data() + 8 + i * 4, &value, 4);
  }
  ASSERT_EQ(CSyncRand::st_LoadFromBytes(bytes.data(), bytes.size()), 0u);
  CSyncRand::st_Global.IniMode(1, 3, 7);
}

struct SRunResult {
  ULONGLONG checksum = 0;
  std::vector<DWORD> phaseBits;
};

SRunResult RunScenario() {
  LoadSyncTable();
  CTestWorld world;
  const WORD kinds[] = {TT_WORKER, TT_SOLDIER, TT_ARCHER, TT_FLYER, TT_BUILDING, TT_TOWER, TT_TREE, TT_GOLDMINE};
  for (int i = 0; i < 24; ++i)
    world.Spawn(kinds[i % 8], static_cast<BYTE>(i % kTestPlayerCount), static_cast<SHORT>(i * 2), static_cast<SHORT>(i));
  // Release a few and fill their slots again.
  for (WORD slot : {7, 12, 20}) world.Manager().ReleaseEntitySlot(&world.Manager().GetTable()[slot]);
  for (int i = 0; i < 4; ++i) world.Spawn(TT_SOLDIER, 1, 30, static_cast<SHORT>(i));
  SRunResult result;
  SSum64 sum;
  SEntitySlotIterator it(nullptr);
  while (SEntity* e = it.Next()) {
    Sum64Add(sum, e->Id.GetSum());
    DWORD bits = 0;
    std::memcpy(&bits, &e->fRandomPhase, 4);
    sum.AddUInt32(bits);
    sum.AddUInt32(e->bInThinkChain);
    result.phaseBits.push_back(bits);
  }
  result.checksum = sum.Get();
  CSyncRand::st_Free();
  CSyncRand::st_Global = CSyncRand{};
  return result;
}

TEST(Determinism, TestWorldRunsTheSameTwice) {
  const SRunResult first = RunScenario();
  const SRunResult second = RunScenario();
  EXPECT_EQ(first.checksum, second.checksum);
  EXPECT_EQ(first.phaseBits, second.phaseBits);
  ASSERT_EQ(first.phaseBits.size(), 1u + kTestPlayerCount + 24u - 3u + 4u);
  // Pinned: the map entity draws 0.74 and the first spawned worker 0.751.
  EXPECT_EQ(first.phaseBits[0], 0x3f3d70a4u);
  EXPECT_EQ(first.phaseBits[4], 0x3f40418au);
  EXPECT_EQ(first.checksum, 30357282959ull);
}

}  // namespace
