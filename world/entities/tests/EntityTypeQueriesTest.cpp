/*
 * Checks which fields of an entity type reach the keyed output, how a reference to a type is saved
 * and read back, and a handful of queries on types. The tests that need type tables build a
 * CTestWorld for the global one and, where a player's own table matters, point a record of
 * g_aPlayerRecords at a local vector. Those records outlive the test, so the pointer is set back
 * to null before the vector is destroyed. The remaining queries run on values built on the spot.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/errors/ResultCodes.h"
#include "gamedata/entities/tests/ShellTestSupport.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/EntityTypes.h"
#include "world/math/WorldStream.h"
#include "world/tests/TestWorld.h"

namespace {

// The keys as " key " tokens, blocks opened up.
std::string Tokens(std::string keys) {
  // Braces become blanks and both ends are padded, so a search for " key " matches whole keys
  // only, even for a key that stands first, last or directly beside a brace.
  for (char& c : keys)
    if (c == '{' || c == '}') c = ' ';
  return " " + keys + " ";
}

// Each start value, changed, is written under its key; at its start value
// it is not.
TEST(EntityTypeDefaults, StartValuesAreNotWritten) {
  SShellFixture f;
  const SEntityType fresh;
  const std::string keys = Tokens(f.Keys([&](SShellArchive& ar) { f.types.WriteEntityTypeKeyed(ar, fresh, 0); }));
  struct Case {
    const char* key;
    std::function<void(SEntityType&)> change;
  } cases[] = {
      {"fNightLightRadius", [](SEntityType& t) { t.fNightLightRadius = 5.0f; }},
      {"fEntityHeight", [](SEntityType& t) { t.fEntityHeight = 2.5f; }},
      {"fFlyHeight", [](SEntityType& t) { t.fFlyHeight = 1.0f; }},
      {"iRandomRotate_Delta", [](SEntityType& t) { t.iRandomRotate_Delta = 2; }},
      {"iRandomRotate_RangeMin", [](SEntityType& t) { t.iRandomRotate_RangeMin = 3; }},
      {"iRandomRotate_RangeMax", [](SEntityType& t) { t.iRandomRotate_RangeMax = 3; }},
      {"fInfoLineWidth", [](SEntityType& t) { t.fInfoLineWidth = 41.0f; }},
      {"fInfoLinePosDist", [](SEntityType& t) { t.fInfoLinePosDist = 2.0f; }},
      {"fRankDistance", [](SEntityType& t) { t.fRankDistance = 2.0f; }},
      {"fRankHeight", [](SEntityType& t) { t.fRankHeight = 2.0f; }},
      {"dwMinimapColor", [](SEntityType& t) { t.dwMinimapColor = 0; }},
      {"adwInTileset", [](SEntityType& t) { t.adwInTileset = {7}; }},
      {"fFootstepSize", [](SEntityType& t) { t.fFootstepSize = 2.0f; }},
      {"fFootstepDistance", [](SEntityType& t) { t.fFootstepDistance = 0.3f; }},
  };
  for (const Case& c : cases) {
    const std::string token = std::string(" ") + c.key + " ";
    EXPECT_EQ(keys.find(token), std::string::npos) << c.key;
    // A new type for every case keeps one changed field from carrying over into the next case's
    // output.
    SEntityType changed;
    c.change(changed);
    const std::string changedKeys =
        Tokens(f.Keys([&](SShellArchive& ar) { f.types.WriteEntityTypeKeyed(ar, changed, 0); }));
    EXPECT_NE(changedKeys.find(token), std::string::npos) << c.key << ": " << changedKeys;
  }
}

std::vector<BYTE> RefBytes(BYTE present, DWORD index, DWORD owner) {
  // A reference is one presence byte, followed, if that is not 0, by the index and the owner as
  // 32-bit words, lowest byte first. Index 3 gives 03 00 00 00, and a full record takes 9 bytes.
  std::vector<BYTE> bytes{present};
  if (present == 0) return bytes;
  for (DWORD v : {index, owner})
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<BYTE>(v >> (8 * b)));
  return bytes;
}

TEST(EntityTypeRef, SaveRecordNamesTheTableAndTheIndex) {
  CTestWorld world;
  std::vector<SEntityType> own(TT_COUNT_PLUS_ONE);
  g_aPlayerRecords[1].pEntityTypes = own.data();
  g_aPlayerRecords[1].wEntityTypeCount = kTestTypeCount;
  struct Case {
    const SEntityType* type;
    std::vector<BYTE> bytes;
  } cases[] = {
      {nullptr, RefBytes(0, 0, 0)},
      {&world.Type(TT_TOWER), RefBytes(1, TT_TOWER, kGlobalTypeOwner)},
      {&own[TT_WORKER], RefBytes(1, TT_WORKER, 1)},
  };
  for (const Case& c : cases) {
    CWorldStream out(1);
    const SEntityType* type = c.type;
    EXPECT_EQ(SerializeEntityTypeRef(out, type), XXX_OK);
    EXPECT_EQ(out.GetBuffer(), c.bytes);
    CWorldStream in(0, c.bytes.data(), c.bytes.size());
    // Starts at a type that no case expects, so a read that left the pointer untouched would fail,
    // also in the case that expects null.
    const SEntityType* read = &world.Type(TT_TREE);
    EXPECT_EQ(SerializeEntityTypeRef(in, read), XXX_OK);
    EXPECT_EQ(read, c.type);
  }
  // Owner 28 (any owner above 14) reads the global record; a player with
  // no table of his own reads the global table too.
  for (DWORD owner : {28u, 15u, 2u}) {
    const std::vector<BYTE> bytes = RefBytes(1, TT_SOLDIER, owner);
    CWorldStream in(0, bytes.data(), bytes.size());
    const SEntityType* read = nullptr;
    EXPECT_EQ(SerializeEntityTypeRef(in, read), XXX_OK);
    EXPECT_EQ(read, &world.Type(TT_SOLDIER)) << owner;
  }
  // An index outside the tables reads as no type with a result code.
  for (DWORD index : {0u, static_cast<DWORD>(kTestTypeCount + 1), 0xFFFFFFFFu}) {
    // The indices tried lie just below and just above the valid range of 1 to kTestTypeCount, plus
    // the largest DWORD.
    const std::vector<BYTE> bytes = RefBytes(1, index, 28);
    CWorldStream in(0, bytes.data(), bytes.size());
    // Starts non-null to show that a refused read also clears the pointer.
    const SEntityType* read = &world.Type(TT_TREE);
    EXPECT_EQ(SerializeEntityTypeRef(in, read), XXX_E_BADFORMAT) << index;
    EXPECT_EQ(read, nullptr);
  }
  g_aPlayerRecords[1].pEntityTypes = nullptr;
}

TEST(EntityTypeQueries, RescaleHpKeepsTheGlobalRatio) {
  CTestWorld world;
  std::vector<SEntityType> own(TT_COUNT_PLUS_ONE);
  g_aPlayerRecords[0].pEntityTypes = own.data();
  g_aPlayerRecords[0].wEntityTypeCount = kTestTypeCount;
  SEntityType& global = world.Type(TT_SOLDIER);
  // The global ratio is 60 / 80 = 0.75, and the player's own maximum is multiplied by it. The
  // results are whole numbers: 100 gives 75, 10 gives 7.5 and so 8, 1 gives 0.75 and so 1. A
  // maximum of 0 or less gives 0.
  global.fP.MaxHp = 80.0f;
  global.fP.Hp = 60.0f;
  struct Case {
    float max;
    float hp;
  } cases[] = {{100.0f, 75.0f}, {10.0f, 8.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {-5.0f, 0.0f}};
  for (const Case& c : cases) {
    own[TT_SOLDIER].fP.MaxHp = c.max;
    // A value that no case expects, so the result must have been written by RescaleHp.
    own[TT_SOLDIER].fP.Hp = 1234.0f;
    NEntityType::RescaleHp(own[TT_SOLDIER]);
    EXPECT_EQ(own[TT_SOLDIER].fP.Hp, c.hp) << c.max;
  }
  g_aPlayerRecords[0].pEntityTypes = nullptr;
  // 58.8 is 0.98 times the Hp of 60; taken from the MaxHp of 80 it would be 78.4.
  EXPECT_FLOAT_EQ(NEntityType::GetNearlyFullHp(global), 58.8f);
}

TEST(EntityTypeQueries, TileVisualSetFallsBackToTheFirstEntry) {
  SVisualSet sets[4];
  sets[0].items.resize(1);
  sets[1].items.resize(2);
  // The number passed last counts from 1: 2 picks groups[1], 1 picks the null groups[0], and 0 and
  // 4 lie outside. The two flags choose the entry, the first adding 1 and the second 2, so (false,
  // true) means entry 2, which is empty and falls back to entry 0.
  const SVisualSet* groups[3] = {nullptr, sets, nullptr};
  EXPECT_EQ(NEntityType::GetTileVisualSet(groups, true, true, 2), &sets[0]);  // entry 3 is empty
  EXPECT_EQ(NEntityType::GetTileVisualSet(groups, true, false, 2), &sets[1]);
  EXPECT_EQ(NEntityType::GetTileVisualSet(groups, false, true, 2), &sets[0]);
  EXPECT_EQ(NEntityType::GetTileVisualSet(groups, true, true, 1), nullptr);  // missing array
  EXPECT_EQ(NEntityType::GetTileVisualSet(groups, true, true, 4), nullptr);
  EXPECT_EQ(NEntityType::GetTileVisualSet(groups, true, true, 0), nullptr);
}

TEST(EntityTypeQueries, SameLineFollowsBothLevelUpReferencesWithoutLooping) {
  CTestWorld world;
  auto ref = [&](WORD index) { return SEntityTypeRef{index, TestTypeUniqueId(index)}; };
  // Worker leads to soldier, soldier to archer and archer back to worker, while worker also names
  // flyer as its origin. A search without a stop for types already seen would never end on the
  // tower, which is on no path.
  world.Type(TT_WORKER).etiLevelUp = ref(TT_SOLDIER);
  world.Type(TT_SOLDIER).etiLevelUp = ref(TT_ARCHER);
  world.Type(TT_WORKER).etiLevelUpFrom = ref(TT_FLYER);
  world.Type(TT_ARCHER).etiLevelUp = ref(TT_WORKER);  // a circle
  EXPECT_TRUE(NEntityType::IsSameLine(world.Type(TT_WORKER), world.Type(TT_WORKER)));
  EXPECT_TRUE(NEntityType::IsSameLine(world.Type(TT_WORKER), world.Type(TT_ARCHER)));
  EXPECT_TRUE(NEntityType::IsSameLine(world.Type(TT_WORKER), world.Type(TT_FLYER)));
  EXPECT_FALSE(NEntityType::IsSameLine(world.Type(TT_WORKER), world.Type(TT_TOWER)));
  // The relation has a direction: worker reaches flyer through its own etiLevelUpFrom, but this
  // test gives flyer no reference back.
  EXPECT_FALSE(NEntityType::IsSameLine(world.Type(TT_FLYER), world.Type(TT_WORKER)));
}

TEST(EntityTypeQueries, TilesetMembershipOnlyLimitsObjects) {
  SEntityType unit;
  unit.cType = 1;
  // For cType 1 the list is ignored, so tileset 9 passes although just 4 is listed. For cType 3 an
  // empty list admits any tileset and a filled one admits its members.
  unit.adwInTileset = {4};
  EXPECT_TRUE(NEntityType::IsInTileset(unit, 9));
  SEntityType object;
  object.cType = 3;
  EXPECT_TRUE(NEntityType::IsInTileset(object, 9));
  object.adwInTileset = {4, 5};
  EXPECT_TRUE(NEntityType::IsInTileset(object, 5));
  EXPECT_FALSE(NEntityType::IsInTileset(object, 9));
}

}  // namespace
