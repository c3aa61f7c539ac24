// Scenario settings of entity types: the block's format, reset, apply and
// write.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/errors/XxxException.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/entities/Requirement.h"
#include "gamedata/tables/ScenarioTypeSettings.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Types 3 (id 300, a building that requires type 4), 4 (id 400, with the
// switch bit and a sword) and 5 (id 500), as the game data gives them.
void FillTable(CEntityTypeTable& table) {
  // The table owns the sword; pSword is taken before the move and stays valid because the object
  // itself stays put on the heap.
  auto sword = std::make_unique<WeaponShell>();
  sword->dwUniqueId = 77;
  sword->szName = "Sword";
  sword->fRange = 5;
  WeaponShell* pSword = sword.get();
  table.Weapons().push_back(std::move(sword));
  // The index is the place in the vector, so six entries give places 3 to 5; places 0 to 2 stay
  // default types. The resize comes before references to entries are taken, since a later one
  // could move them.
  table.Types().resize(6);
  for (int i = 3; i < 6; ++i) {
    SEntityType& t = table.Types()[static_cast<size_t>(i)];
    t.etiIndex = {i, static_cast<DWORD>(i * 100)};
    t.szShowName.Format("Type %d", i);
    t.strShowNameCopy = t.szShowName;
  }
  SEntityType& keep = table.Types()[3];
  keep.OnBuildShell = std::make_unique<OnBuildShell>();
  keep.OnBuildShell->needs.items.push_back(table.Types()[4].etiIndex);
  SEntityType& knight = table.Types()[4];
  knight.dwFlags = kEntityTypeFlagBit25;
  knight.AttackShell = std::make_unique<AttackShell>();
  knight.AttackShell->weapons.emplace_back();
  knight.AttackShell->weapons.back().pWeapon = pSword;
}

// Applying settings can leave a condition chain on a type with a build shell. The fixture frees
// the chains through this before its tables go; a null chain is the case of a type that got no
// condition.
void FreeConditions(CEntityTypeTable& table) {
  for (SEntityType& type : table.Types()) {
    if (type.OnBuildShell != nullptr) DeleteActionChain(&type.OnBuildShell->pTgAC_Condition.pChain);
  }
}

// A settings block written by hand: one block 10 per entry, each a list of
// (id, value) data chunks; values of id 15 are one byte, all others four.
Bytes HandBlock(const std::vector<std::vector<std::pair<DWORD, DWORD>>>& blocks) {
  CMemoryStream s;
  s.OpenWrite(0, 64);
  CChunkArchive a(&s);
  a.WriteHeader();
  for (const auto& block : blocks) {
    a.BeginBlock(10);
    // With size 1 the first byte in memory is written, which on a little-endian machine is the low
    // one: value 1 goes out as the single byte 01.
    for (const auto& [id, value] : block) a.WriteChunk(id, &value, id == 15 ? 1 : 4);
    a.EndBlock();
  }
  a.Close();
  return Bytes(s.GetBuffer(), s.GetBuffer() + s.GetSize());
}

// The type blocks of a settings block: "id:value" per data chunk (texts in
// quotes, blocks as "id{...}"), one line per block.
std::string Dump(const Bytes& bytes) {
  CMemoryStream s;
  s.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  CChunkArchive a(&s);
  if (a.ReadHeader()) return "not an archive";
  std::string out;
  DWORD size = 0;
  // Id 0 ends both loops: for the inner one it closes the block, for the outer one it is the end
  // of the archive.
  for (DWORD id = a.ReadChunkHeader(&size); id != 0; id = a.ReadChunkHeader(&size)) {
    out += std::to_string(id) + ":";
    for (DWORD inner = a.ReadChunkHeader(&size); inner != 0; inner = a.ReadChunkHeader(&size)) {
      // A header of size 0 is taken as a nested block. It is skipped whole, so its contents do not
      // show: a type with changed weapons prints "30{}" whatever was changed in them.
      if (size == 0) {
        a.SkipChunk();
        out += " " + std::to_string(inner) + "{}";
      } else if (inner == 40) {
        CXxxString text;
        a.ReadString(text);
        out += " 40:\"" + std::string(text) + "\"";
      } else {
        // Starting from zero matters for chunk 15, which holds one byte: the upper three bytes
        // must be 0 for it to print as 15:1.
        DWORD value = 0;
        a.ReadDataTo(&value, 4);
        out += " " + std::to_string(inner) + ":" + std::to_string(value);
      }
    }
    out += "\n";
  }
  return out;
}

// Two equal tables stand for the two ends of the trip: tests change and write the editor's types,
// then apply the bytes to the game's and look there.
struct ScenarioTypeSettingsTest : ::testing::Test {
  CEntityTypeTable editor;
  CEntityTypeTable game;

  ScenarioTypeSettingsTest() {
    FillTable(editor);
    FillTable(game);
  }
  ~ScenarioTypeSettingsTest() override {
    FreeConditions(editor);
    FreeConditions(game);
  }
  // A new settings object is made for the writing, so what counts as a change must be found in the
  // table's types alone, not in the object that reset them.
  static Bytes Write(CEntityTypeTable& table) {
    CEntityTypeScenarioSettings settings(&table, table.GetCount());
    CMemoryStream s;
    s.OpenWrite(0, 64);
    settings.Write(&s);
    return Bytes(s.GetBuffer(), s.GetBuffer() + s.GetSize());
  }
  // The overrides come second because they work on what the block has put into the types; this
  // step gives an attack shell its private weapon.
  void Apply(const Bytes& bytes) {
    CEntityTypeScenarioSettings settings(&game, game.GetCount());
    settings.Apply(bytes.data(), static_cast<DWORD>(bytes.size()));
    settings.ApplyShellOverrides();
  }
  SEntityType& G(int i) { return game.Types()[static_cast<size_t>(i)]; }
  SEntityType& E(int i) { return editor.Types()[static_cast<size_t>(i)]; }
  // Gives the required types by table index, in list order. The type must have requirements: for
  // type 5 GetRequirements gives null, so tests ask for that directly.
  std::vector<LONG> Required(int i) {
    std::vector<LONG> out;
    for (const SEntityTypeRef& ref : GetRequirements(G(i))->items) out.push_back(ref.index);
    return out;
  }
};

TEST_F(ScenarioTypeSettingsTest, UnchangedTypesWriteAnEmptyBlock) {
  CEntityTypeScenarioSettings settings(&editor, editor.GetCount());
  // The reset copies the defaults into the scenario fields first. Type 4, for example, has its
  // switch on by default through kEntityTypeFlagBit25, and its switch field must say so to count
  // as unchanged.
  settings.ResetAll();
  EXPECT_EQ(Dump(Write(editor)), "");
}

TEST_F(ScenarioTypeSettingsTest, ChangesRoundTripIntoTheGame) {
  CEntityTypeScenarioSettings settings(&editor, editor.GetCount());
  settings.ResetAll();
  E(3).bDwFlagsBit25 = 1;
  E(3).szShowName = "Great Keep";
  // The scenario's list is runTimeNeeds; needs keeps the game data's list, which is what a change
  // is measured against.
  BuildNeedList& needs = E(3).OnBuildShell->runTimeNeeds;
  needs.dwFlags = kRequireNotUnderResearch;
  needs.items = {E(5).etiIndex, E(4).etiIndex};
  // FillTable adds no override, so this entry comes from setting up the defaults above; here it is
  // the one for the knight's sword.
  SWeaponOverride& sword = *E(4).AttackShell->overrides.chain[0];
  sword.szName = "Greatsword";
  sword.fRange = 9;
  const Bytes bytes = Write(editor);
  // Types are named by unique id, not by index, so requirements 5 and 4 come out as 500 and 400.
  // Only differing parts are written: type 4 has just its weapon block, and type 5 has no block at
  // all.
  EXPECT_EQ(Dump(bytes), "10: 10:300 15:1 40:\"Great Keep\" 25:1 20:500 20:400\n10: 10:400 30{}\n");

  // Type 5 has no block in the bytes, so applying them must bring its name back to the default by
  // itself.
  G(5).szShowName = "left over from the last game";
  Apply(bytes);
  EXPECT_EQ(G(3).bDwFlagsBit25, 1);
  EXPECT_STREQ(G(3).szShowName, "Great Keep");
  EXPECT_EQ(GetRequirements(G(3))->dwFlags, kRequireNotUnderResearch);
  EXPECT_EQ(Required(3), (std::vector<LONG>{5, 4}));
  EXPECT_STREQ(G(5).szShowName, "Type 5");
  EXPECT_EQ(G(4).bDwFlagsBit25, 1);  // its default
  // The overrides gave the knight a private sword and renamed it; the
  // game data's sword is untouched.
  const WeaponShell* own = G(4).AttackShell->weapons[0].pWeapon;
  EXPECT_STREQ(own->szName, "Greatsword");
  EXPECT_EQ(own->fRange, 9.0f);
  EXPECT_STREQ(game.Weapons()[0]->szName, "Sword");
  // The requirement condition was built from the applied requirements.
  ASSERT_NE(G(3).OnBuildShell->pTgAC_Condition.pChain, nullptr);
  // Written again, the game's types give the same block.
  EXPECT_EQ(Dump(Write(game)), Dump(bytes));
}

TEST_F(ScenarioTypeSettingsTest, SwitchAloneLeavesEverythingElseAtDefaults) {
  G(3).szShowName = "changed before";
  Apply(HandBlock({{{10, 300}, {15, 1}}}));
  EXPECT_EQ(G(3).bDwFlagsBit25, 1);
  EXPECT_STREQ(G(3).szShowName, "Type 3");
  EXPECT_EQ(Required(3), (std::vector<LONG>{4}));
  EXPECT_EQ(GetRequirements(G(3))->dwFlags, 0u);
}

TEST_F(ScenarioTypeSettingsTest, EmptiedListIsWrittenAsSingleZeroAndReadsBackEmpty) {
  CEntityTypeScenarioSettings settings(&editor, editor.GetCount());
  settings.ResetAll();
  E(3).OnBuildShell->runTimeNeeds.items.clear();
  const Bytes bytes = Write(editor);
  // The single 0 sets an emptied list apart from an unchanged one: with no chunk 20 at all, the
  // default list {4} would stay.
  EXPECT_EQ(Dump(bytes), "10: 10:300 20:0\n");
  Apply(bytes);
  EXPECT_TRUE(Required(3).empty());
  // Nothing required and no flags: no condition.
  EXPECT_EQ(G(3).OnBuildShell->pTgAC_Condition.pChain, nullptr);
}

TEST_F(ScenarioTypeSettingsTest, RequirementChunksReplaceTheListInOrderSkippingUnknownTypes) {
  // No type has id 999, so that entry drops out; 500 and 400 become 5 and 4. The default {4} is
  // replaced, not added to, or the list would hold three entries.
  Apply(HandBlock({{{10, 300}, {20, 500}, {20, 999}, {20, 400}}}));
  EXPECT_EQ(Required(3), (std::vector<LONG>{5, 4}));
}

TEST_F(ScenarioTypeSettingsTest, BlocksOfUnknownTypesAndForeignChunksAreIgnored) {
  // The first block names an unknown type, so none of its chunks may land on another type. The
  // second has a foreign chunk 77 ahead of its id, which must not stop the id from being read.
  Apply(HandBlock({{{10, 999}, {15, 1}, {20, 500}, {40, 0x41}}, {{77, 5}, {10, 500}, {15, 1}, {20, 400}}}));
  EXPECT_EQ(G(3).bDwFlagsBit25, 0);
  EXPECT_EQ(Required(3), (std::vector<LONG>{4}));
  // Type 5 has no requirements: its 20 is skipped, its switch taken.
  EXPECT_EQ(G(5).bDwFlagsBit25, 1);
  EXPECT_EQ(GetRequirements(G(5)), nullptr);
}

TEST_F(ScenarioTypeSettingsTest, MissingBlockResetsAndStillBuildsConditions) {
  G(3).bDwFlagsBit25 = 1;
  // Empties the list in use, so that finding {4} again below proves the reset refilled it.
  GetRequirements(G(3))->items.clear();
  CEntityTypeScenarioSettings settings(&game, game.GetCount());
  // A null block of size 0 is valid input and means that the scenario has no settings, unlike the
  // damaged blocks, which throw.
  settings.Apply(nullptr, 0);
  EXPECT_EQ(G(3).bDwFlagsBit25, 0);
  EXPECT_EQ(Required(3), (std::vector<LONG>{4}));
  EXPECT_NE(G(3).OnBuildShell->pTgAC_Condition.pChain, nullptr);
}

TEST_F(ScenarioTypeSettingsTest, DamagedBlocksThrowTheArchiveError) {
  const Bytes good = HandBlock({{{10, 300}, {15, 1}}});
  const std::vector<Bytes> bad = {
      Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'r', 'c', 'h', 'i', 'v', 'e'},
      Bytes(good.begin(), good.begin() + 3),            // shorter than a header
      Bytes(good.begin(), good.end() - 4),              // cut inside the block
  };
  for (const Bytes& bytes : bad) {
    CEntityTypeScenarioSettings settings(&game, game.GetCount());
    try {
      settings.Apply(bytes.data(), static_cast<DWORD>(bytes.size()));
      // Reached when Apply returns normally, so a damaged block that is quietly accepted fails the
      // test.
      ADD_FAILURE() << "no error for " << bytes.size() << " bytes";
    } catch (CXxxException& error) {
      EXPECT_NE(error.GetCode(), 0u);
    }
  }
}

TEST_F(ScenarioTypeSettingsTest, RecordCountBeyondTheTableIsClamped) {
  G(3).szShowName = "changed";
  // The table has six places. Without the clamp, a count of 1000 would make the reset run far past
  // its end.
  CEntityTypeScenarioSettings settings(&game, 1000);
  settings.Apply(nullptr, 0);
  EXPECT_STREQ(G(3).szShowName, "Type 3");
}

TEST_F(ScenarioTypeSettingsTest, ShownNamesCompareWithLetterCase) {
  CEntityTypeScenarioSettings settings(&editor, editor.GetCount());
  settings.ResetAll();
  E(5).szShowName = "type 5";
  EXPECT_TRUE(settings.DiffersFromDefaults(E(5)));
  E(5).szShowName = "Type 5";
  EXPECT_FALSE(settings.DiffersFromDefaults(E(5)));
  // Reordered requirements are no change.
  E(3).OnBuildShell->needs.items.push_back(E(5).etiIndex);
  // The defaults are now {4, 5} and the list in use {5, 4}: the same members, so no difference,
  // although a list that is written keeps its order.
  E(3).OnBuildShell->runTimeNeeds.items = {E(5).etiIndex, E(4).etiIndex};
  EXPECT_FALSE(settings.DiffersFromDefaults(E(3)));
}

}  // namespace
