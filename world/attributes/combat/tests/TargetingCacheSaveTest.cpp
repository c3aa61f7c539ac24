// The targeting lists in a saved game: written with their world, player,
// slot and frame, read back to wait for their world's cache, then reused
// for the rest of their 30 frames as before the save; entries of entities
// a load did not make again name none; bad sections are refused with the
// lists held before kept.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "world/attributes/combat/TargetingCache.h"
#include "world/attributes/combat/tests/AttackTestSupport.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/WorldStream.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// Little-endian words of a hand-made section.
void TcsPut32(std::vector<BYTE>& bytes, DWORD value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
}
void TcsPutId(std::vector<BYTE>& bytes, const EntityId& id) {
  bytes.push_back(static_cast<BYTE>(id.kind));
  bytes.push_back(0);
  bytes.push_back(static_cast<BYTE>(id.wId));
  bytes.push_back(static_cast<BYTE>(id.wId >> 8));
  TcsPut32(bytes, id.uqId);
}

class TargetingCacheSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bow = g.Shell(501, 4.0f);
    g.Arm(TT_ARCHER, {bow});
    g.Arm(TT_SOLDIER, {});
    g.w.SetFrame(100);
    archer = g.Place(TT_ARCHER, 8, 8, 1);
    ASSERT_NE(archer, nullptr);
    enemy = g.Place(TT_SOLDIER, 12, 9, 2);
    ASSERT_NE(enemy, nullptr);
    world = GetEntityWorld(archer);
    cache = CTargetingCacheSet::Get().ForWorld(world);
    ASSERT_NE(cache, nullptr);
    // The cache goes with a clearing of the set: its numbers are kept.
    mapId = cache->GetMapId();
    columns = cache->GetColumns();
    blocks = cache->GetBlockCount();
  }
  void TearDown() override { g_pLoadRemap = m_pSavedRemap; }
  CellPos Cell() const { return GetOnWorld(archer)->m_spRegistered; }
  CTargetingList* Enemies() { return cache->GetEnemyList(1, Cell().x, Cell().y, 0); }
  // The slot of the archer's block's enemy question.
  DWORD EnemySlot() const {
    const LONG bx = Cell().x / kTargetingBlockCells;
    const LONG by = Cell().y / kTargetingBlockCells;
    return static_cast<DWORD>((by * columns + bx) * kTargetingQuestions + kTargetingEnemyQuestion);
  }
  std::vector<BYTE> Save() {
    CWorldStream out(1);
    CTargetingCacheSet::Get().Serialize(out);
    return out.GetBuffer();
  }
  // Reads the bytes; the result code thrown, 0 when none.
  DWORD Load(const std::vector<BYTE>& bytes, std::size_t* read = nullptr) {
    CWorldStream in(3, bytes.data(), bytes.size());
    DWORD code = 0;
    try {
      CTargetingCacheSet::Get().Serialize(in);
    } catch (CXxxException& e) {
      code = e.GetCode();
    }
    if (read != nullptr) *read = in.GetPosition();
    return code;
  }
  // A section of one list of the archer's block, frame 100, with these
  // entries, player and list count.
  std::vector<BYTE> Section(const std::vector<EntityId>& entries, DWORD player = 1, DWORD count = 1) {
    std::vector<BYTE> bytes = {0xFF, 0xFF, 0x54, 0x43};
    TcsPut32(bytes, count);
    TcsPutId(bytes, mapId);
    TcsPut32(bytes, player);
    TcsPut32(bytes, EnemySlot());
    TcsPut32(bytes, 100);  // frame
    TcsPut32(bytes, 11);   // reach
    TcsPut32(bytes, 0);    // fighting
    TcsPut32(bytes, static_cast<DWORD>(entries.size()));
    for (const EntityId& id : entries) TcsPutId(bytes, id);
    return bytes;
  }

  CAttackTestGame g;
  WeaponShell* bow = nullptr;
  SEntity* archer = nullptr;
  SEntity* enemy = nullptr;
  CWorldAttribute* world = nullptr;
  CTargetingWorldCache* cache = nullptr;
  EntityId mapId;
  LONG columns = 0;
  LONG blocks = 0;
  DWORD* m_pSavedRemap = g_pLoadRemap;
};

TEST_F(TargetingCacheSaveTest, NoListsWriteNothing) {
  CTargetingCacheSet::Get().Clear();
  EXPECT_TRUE(Save().empty());
  // Bytes without the tag are left for the next reader.
  std::size_t read = 99;
  EXPECT_EQ(Load({0, 0, 0, 0, 0, 0, 0, 0}, &read), 0u);
  EXPECT_EQ(read, 0u);
}

TEST_F(TargetingCacheSaveTest, ASavedListIsReusedUntilItsThirtiethFrame) {
  CTargetingList* before = Enemies();
  ASSERT_EQ(before->iCount, 1);
  const LONG reach = before->iReach;
  const std::vector<BYTE> bytes = Save();
  CTargetingCacheSet& set = CTargetingCacheSet::Get();
  set.Clear();
  EXPECT_EQ(Load(bytes), 0u);
  EXPECT_EQ(set.GetWaitingCount(), 1u);
  g.w.SetFrame(129);
  cache = set.ForWorld(world);
  EXPECT_EQ(set.GetWaitingCount(), 0u);
  const LONG built = set.GetBuildTimer().GetCalls();
  CTargetingList* after = Enemies();
  EXPECT_EQ(set.GetBuildTimer().GetCalls(), built);
  EXPECT_EQ(after->dwFrame, 100u);
  EXPECT_EQ(after->iReach, reach);
  after->Rewind();
  EXPECT_EQ(after->NextEntity(), enemy);
  g.w.SetFrame(130);
  EXPECT_EQ(Enemies()->dwFrame, 130u);
  EXPECT_EQ(set.GetBuildTimer().GetCalls(), built + 1);
}

// The section as laid out by hand: tag, list count, then per list the map
// id, player, slot, frame, reach, fighting count and the entries.
TEST_F(TargetingCacheSaveTest, AHandMadeSectionGivesItsList) {
  CTargetingCacheSet& set = CTargetingCacheSet::Get();
  set.Clear();
  g.w.SetFrame(110);
  EXPECT_EQ(Load(Section({enemy->Id, archer->Id})), 0u);
  cache = set.ForWorld(world);
  CTargetingList* list = Enemies();
  EXPECT_EQ(list->dwFrame, 100u);
  EXPECT_EQ(list->iReach, 11);
  ASSERT_EQ(list->iCount, 2);
  list->Rewind();
  EXPECT_EQ(list->NextEntity(), enemy);
  EXPECT_EQ(list->NextEntity(), archer);
  // Our writer gives the same bytes.
  EXPECT_EQ(Save(), Section({enemy->Id, archer->Id}));
}

TEST_F(TargetingCacheSaveTest, AnEntityTheLoadDidNotMakeAgainIsNoEntry) {
  CTargetingCacheSet& set = CTargetingCacheSet::Get();
  set.Clear();
  std::vector<DWORD> remap(kLoadRemapSize, 0);
  remap[enemy->Id.wId] = enemy->Id.wId;
  remap[mapId.wId] = mapId.wId;
  g_pLoadRemap = remap.data();
  EXPECT_EQ(Load(Section({archer->Id, enemy->Id})), 0u);
  g_pLoadRemap = m_pSavedRemap;
  cache = set.ForWorld(world);
  CTargetingList* list = Enemies();
  ASSERT_EQ(list->iCount, 2);
  EXPECT_EQ(list->Entries()[0].wId, 0u);
  list->Rewind();
  EXPECT_EQ(list->NextEntity(), enemy);
  EXPECT_EQ(list->NextEntity(), nullptr);
}

TEST_F(TargetingCacheSaveTest, AListOfTheLimitIsReadOneMoreIsRefused) {
  CTargetingCacheSet& set = CTargetingCacheSet::Get();
  set.Clear();
  EXPECT_EQ(Load(Section(std::vector<EntityId>(1000, enemy->Id))), 0u);
  EXPECT_EQ(set.GetWaitingCount(), 1u);
  EXPECT_EQ(Load(Section(std::vector<EntityId>(1001, enemy->Id))), XXX_E_BADFORMAT);
  // The lists held before stay.
  EXPECT_EQ(set.GetWaitingCount(), 1u);
}

TEST_F(TargetingCacheSaveTest, BadSectionsAreRefusedAndTheListsStay) {
  CTargetingList* held = Enemies();
  const DWORD serial = held->dwSerial;
  const std::vector<BYTE> good = Section({enemy->Id});
  struct SCase {
    const char* name;
    std::vector<BYTE> bytes;
    DWORD code;
  };
  std::vector<SCase> cases = {
      {"no list", Section({}, 1, 0), XXX_E_BADFORMAT},
      {"over 65,536 lists", Section({}, 1, 65537), XXX_E_BADFORMAT},
      {"player 15", Section({enemy->Id}, 15), XXX_E_BADFORMAT},
      {"cut in the header", std::vector<BYTE>(good.begin(), good.begin() + 20), XXX_E_STREAMREAD},
      {"cut in the entries", std::vector<BYTE>(good.begin(), good.end() - 1), XXX_E_STREAMREAD},
      {"a second list missing", Section({enemy->Id}, 1, 2), XXX_E_STREAMREAD},
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(Load(c.bytes), c.code) << c.name;
    EXPECT_EQ(CTargetingCacheSet::Get().GetWaitingCount(), 0u) << c.name;
    EXPECT_EQ(Enemies()->dwSerial, serial) << c.name;
  }
}

TEST_F(TargetingCacheSaveTest, AListOfABlockTheWorldDoesNotHaveIsDropped) {
  CTargetingCacheSet& set = CTargetingCacheSet::Get();
  set.Clear();
  std::vector<BYTE> bytes = Section({enemy->Id});
  // The slot word: behind tag, count, map id and player.
  const DWORD beyond = static_cast<DWORD>(blocks) * kTargetingQuestions;
  std::memcpy(bytes.data() + 4 + 4 + 8 + 4, &beyond, 4);
  EXPECT_EQ(Load(bytes), 0u);
  cache = set.ForWorld(world);
  EXPECT_EQ(set.GetWaitingCount(), 0u);
  EXPECT_EQ(set.GetListCount(), 0u);
}

}  // namespace
