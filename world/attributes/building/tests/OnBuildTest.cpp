/*
 * Checks the site record that a building type gives its entities, reading and writing its fields
 * directly through g_pCAOnBuild. One test looks at a freshly spawned tower and at a soldier
 * without the record, one sends a changed record through a whole save and load, and one feeds
 * edited bytes to the reader. The last finds the fields by writing marked values first, so it
 * depends on their values and not on a fixed layout. The fixture makes a new world for each test,
 * so no site carries over.
 */
#include <gtest/gtest.h>

#include "world/attributes/building/OnBuild.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"

#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/thinkers/Thinker.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/WorldIds.h"
#include "world/math/WorldStream.h"

namespace {

struct OnBuildTest : ::testing::Test {
  CAttributeTestWorld w;
};

TEST_F(OnBuildTest, OnlyTypesWithTheShellGetASiteAndOthersCountAsBuilt) {
  SEntity* tower = w.Spawn(TT_TOWER, 4, 4);
  SEntity* soldier = w.Spawn(TT_SOLDIER, 5, 4);
  const OnBuildPart* part = g_pCAOnBuild->GetOnBuildPart(tower);
  ASSERT_NE(part, nullptr);
  // Compared whole, not masked: a spawned tower carries this flag alone, so it is neither worked
  // on nor completed, and stage -1 means that no stage was reached.
  EXPECT_EQ(part->Flags, kOnBuildMade);
  EXPECT_EQ(part->Stage, -1);
  EXPECT_FALSE(g_pCAOnBuild->IsBuilt(tower));
  EXPECT_EQ(g_pCAOnBuild->GetOnBuildPart(soldier), nullptr);
  // An entity without a part still gets an answer, built at 100 %, so a caller can ask about it
  // without looking for the part first.
  EXPECT_TRUE(g_pCAOnBuild->IsBuilt(soldier));
  EXPECT_EQ(g_pCAOnBuild->GetProgress(soldier), 100.0f);
}

TEST_F(OnBuildTest, ASavedSiteLoadsBackWithItsWaitersReplaced) {
  SEntity* tower = w.Spawn(TT_TOWER, 4, 4);
  SEntity* a = w.Spawn(TT_WORKER, 5, 4);
  SEntity* b = w.Spawn(TT_WORKER, 6, 4);
  OnBuildPart* part = g_pCAOnBuild->GetOnBuildPart(tower);
  part->Progress = 37.5f;
  part->Active = 1;
  part->Stage = 2;
  part->WorkerCount = 3;
  part->Counters[0] = 9;  // not saved
  part->Counters[1] = 4;
  part->BonusKind = 1;
  part->Waiters.AddEntity(a);
  part->Partner = b->Id;
  const std::vector<BYTE> saved = CAttributeTestWorld::Save(w.Main());

  // Overwrites what was just saved, so the values found after the load can only come from the
  // bytes.
  part->Progress = 0.0f;
  part->Stage = -1;
  part->Counters[1] = 0;
  part->Waiters.Clear();
  // The list holds b while the save holds a: a load that merely added to it would end with two
  // waiters, which the count of 1 below rules out.
  part->Waiters.AddEntity(b);
  part->Partner = EntityId();
  // Read into the existing parts: the record alone, without the fix-ups of
  // a game made again from a save.
  ASSERT_EQ(CAttributeTestWorld::Load(w.Main(), saved, 0), 0u);
  EXPECT_EQ(part->Progress, 37.5f);
  EXPECT_EQ(part->Active, 1);
  EXPECT_EQ(part->Stage, 2);
  EXPECT_EQ(part->WorkerCount, 3);
  EXPECT_EQ(part->Counters[1], 4);
  EXPECT_EQ(part->BonusKind, 1u);
  ASSERT_EQ(part->Waiters.GetCount(), 1);
  EXPECT_TRUE(part->Waiters.Contains(a));
  EXPECT_TRUE(part->Partner.SameEntity(b->Id));
  // Saving the loaded state must give the same bytes again, which also covers the fields not
  // compared one by one.
  EXPECT_EQ(CAttributeTestWorld::Save(w.Main()), saved);
}

}  // namespace

namespace {

// The offset of the 32-bit value in the bytes (it must occur once).
std::size_t OnBuildOffsetOf(const std::vector<BYTE>& bytes, DWORD value) {
  // The size of the buffer stands for "not found", as no match can start there.
  std::size_t found = bytes.size();
  // Written as i + 4 so that a buffer shorter than four bytes gives no pass; size() - 4 would wrap
  // around.
  for (std::size_t i = 0; i + 4 <= bytes.size(); ++i) {
    DWORD word = 0;
    // Lowest byte first: 01 00 00 5A reads as 0x5A000001.
    for (int k = 0; k < 4; ++k) word |= static_cast<DWORD>(bytes[i + k]) << (8 * k);
    if (word == value) {
      EXPECT_EQ(found, bytes.size()) << "twice: " << value;
      found = i;
    }
  }
  EXPECT_LT(found, bytes.size()) << "not found: " << value;
  return found;
}

// A loaded site record's frames may not lie after the save's frame, its
// stage runs from -1 to the shell's last phase (4 without a phase record)
// and its workers are at most one per entity slot: each at its limit and
// one past, refused with 0x80048811.
TEST_F(OnBuildTest, FramesStageAndWorkersOfALoadedSiteAreInRange) {
  SEntity* tower = w.Spawn(TT_TOWER, 4, 4);
  OnBuildPart* part = g_pCAOnBuild->GetOnBuildPart(tower);
  ASSERT_NE(part, nullptr);
  // Without a phase record the last stage is 4, which the stage cases below rely on.
  ASSERT_EQ(part->GetShell()->pBuildPhase, nullptr);
  // Marked values to find the fields in our writer's record.
  part->StartFrame = 0x5A000001;
  part->LastWorkFrame = 0x5A000002;
  part->StageFrame = 0x5A000003;
  part->Stage = 0x5A000004;
  part->WorkerCount = 0x5A000005;
  CWorldStream out(1);
  g_pCAOnBuild->SerializeEntityData(tower, out);
  std::vector<BYTE> record = out.GetBuffer();
  const std::size_t start = OnBuildOffsetOf(record, 0x5A000001);
  const std::size_t work = OnBuildOffsetOf(record, 0x5A000002);
  const std::size_t stageFrame = OnBuildOffsetOf(record, 0x5A000003);
  const std::size_t stage = OnBuildOffsetOf(record, 0x5A000004);
  const std::size_t workers = OnBuildOffsetOf(record, 0x5A000005);
  // An offset that was not found equals the record's size, and writing there would run past its
  // end.
  if (HasFailure()) return;
  auto put = [](std::vector<BYTE>& bytes, std::size_t at, DWORD value) {
    for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<BYTE>(value >> (8 * k));
  };
  // Zero is in range for all five fields, so in each case below only the one value put in can
  // cause a refusal.
  for (const std::size_t at : {start, work, stageFrame, stage, workers}) put(record, at, 0);
  const DWORD now = XxxGetGameServerFrame();
  // The stage is signed: 0xFFFFFFFF reads as -1 and is accepted, 0xFFFFFFFE reads as -2 and is
  // refused.
  const struct {
    const char* name;
    std::size_t at;
    DWORD value;
    DWORD code;
  } cases[] = {
      {"start frame at the save's frame", start, now, 0},
      {"start frame one after it", start, now + 1, XXX_E_BADFORMAT},
      {"last work frame at the save's frame", work, now, 0},
      {"last work frame one after it", work, now + 1, XXX_E_BADFORMAT},
      {"stage frame at the save's frame", stageFrame, now, 0},
      {"stage frame one after it", stageFrame, now + 1, XXX_E_BADFORMAT},
      {"no stage yet", stage, 0xFFFFFFFFu, 0},
      {"a stage below -1", stage, 0xFFFFFFFEu, XXX_E_BADFORMAT},
      {"the last stage", stage, 4, 0},
      {"one past the last stage", stage, 5, XXX_E_BADFORMAT},
      {"a worker for every slot", workers, kSavedEntityListLimit, 0},
      {"one worker more", workers, kSavedEntityListLimit + 1, XXX_E_BADFORMAT},
  };
  std::vector<DWORD> remap(kLoadRemapSize, 0);
  // The global table points at a local vector during the reads, so the old pointer is kept and put
  // back before the vector goes.
  DWORD* const before = g_pLoadRemap;
  g_pLoadRemap = remap.data();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> bytes = record;
    put(bytes, c.at, c.value);
    CWorldStream in(3, bytes.data(), bytes.size());
    // Stays 0 when the reader throws nothing, which is what the accepted cases expect.
    DWORD code = 0;
    try {
      g_pCAOnBuild->SerializeEntityData(tower, in);
    } catch (CXxxException& e) {
      code = e.GetCode();
    }
    EXPECT_EQ(code, c.code);
  }
  g_pLoadRemap = before;
}

}  // namespace
