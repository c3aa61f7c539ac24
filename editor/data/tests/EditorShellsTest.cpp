// The entity-type shells as the editor's build reads them: the blocks the
// editor passes over, the random entity type shell only it holds, and its
// pick of a visual variant.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "editor/data/EditorRegistrations.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/entities/VisualSet.h"
#include "gamedata/entities/tests/ShellTestSupport.h"
#include "gameserver/server/SyncRand.h"

namespace {

using BlockWriter = std::function<void(IPropertyArchive&)>;

// Each test here writes one section into memory through f and reads it straight back, so the bytes
// come from the same run and no sample file is needed. A test supplies only the blocks it is
// about.
class EditorShellsTest : public ::testing::Test {
 protected:
  SShellFixture f;

  // A section of one entity type named "Probe" with the blocks after its
  // general shell; the result of the editor's read.
  DWORD ReadOneType(const BlockWriter& blocks, CEntityTypeTable& table) {
    // The count of 1 goes ahead of the one EntityType block it announces. The caller's blocks are
    // written after the GeneralShell block is closed and before the EntityType block is, which
    // makes them siblings of the general shell inside the same type.
    const std::string data = f.Write(EArchiveForm::kBinary, [&](SShellArchive& ar) {
      IPropertyArchive& a = ar.Ar();
      a.BeginBlock(kEntityTypesSectionId, "EntityTypes");
      a.WriteInt32(1000, "iNumEntityTypes", 1);
      a.BeginBlock(5000, "EntityType");
      a.BeginBlock(1000, "GeneralShell");
      a.WriteString(2000, "szName", "Probe");
      a.EndBlock();
      blocks(a);
      a.EndBlock();
      a.EndBlock();
    });
    // This value stays when the first id in the data is not the section's, because the table is
    // then not read at all. The caller sees that as a failed result and not as an empty table.
    DWORD result = 0xFFFFFFFFu;
    f.Read(EArchiveForm::kBinary, data, [&](SShellArchive& ar) {
      if (ar.Ar().ReadNextId() == kEntityTypesSectionId) result = table.Read(ar, 0);
    });
    return result;
  }

  // Gives the type as the bytes of its keyed form, so that two types can be compared by everything
  // the writer puts out and not field by field.
  std::string Written(const CEntityTypeTable& table, const SEntityType& type) {
    return f.Write(EArchiveForm::kBinary, [&](SShellArchive& ar) { table.WriteEntityTypeKeyed(ar, type, 0); });
  }
};

// A block with an id and nothing inside is enough to tell a shell that gets created from one that
// does not.
void EmptyBlock(IPropertyArchive& a, DWORD id, const char* key) {
  a.BeginBlock(id, key);
  a.EndBlock();
}

TEST_F(EditorShellsTest, TheEditorsBuildReadsWithTheEditorsReader) {
  // The table is built with no argument and no later set-up, so the flag has to come from its
  // default.
  EXPECT_TRUE(CEntityTypeTable().m_bEditorReader);
}

TEST_F(EditorShellsTest, SkippedShellsLoadWithoutErrorAndAreAbsent) {
  CEntityTypeTable table;
  ASSERT_EQ(ReadOneType(
                [](IPropertyArchive& a) {
                  a.BeginBlock(17000, "MoveShell");
                  // The value gives the block a body, so passing over it means passing over its
                  // content too and not just its header.
                  a.WriteFloat(1000, "fSpeed", 3.0f);
                  a.EndBlock();
                  EmptyBlock(a, 31000, "SightShell");
                  EmptyBlock(a, 7000, "BuildShell");
                  // This block stands last and is read only if the three before it were passed
                  // over exactly to their ends. A skip that stopped short or went too far would
                  // lose the select shell.
                  EmptyBlock(a, 21000, "SelectShell");
                },
                table),
            XXX_OK);
  // The section's only type is found at index 3, not 0. The name check below makes sure that the
  // null pointers that follow belong to the type that was read and not to an unused entry.
  const SEntityType& t = table.Types()[3];
  EXPECT_STREQ(t.szName, "Probe");
  EXPECT_EQ(t.MoveShell, nullptr);
  EXPECT_EQ(t.SightShell, nullptr);
  EXPECT_EQ(t.BuildShell, nullptr);
  // A block the editor reads is there.
  EXPECT_NE(t.SelectShell, nullptr);
}

TEST_F(EditorShellsTest, TypesThatDifferOnlyInSkippedBlocksAreAlike) {
  CEntityTypeTable plain, busy;
  ASSERT_EQ(ReadOneType([](IPropertyArchive& a) { EmptyBlock(a, 9000, "DieShell"); }, plain), XXX_OK);
  ASSERT_EQ(ReadOneType(
                [](IPropertyArchive& a) {
                  EmptyBlock(a, 9000, "DieShell");
                  // Twelve ids share one made-up key, so only the id tells these blocks apart.
                  for (DWORD id : {7000u, 11000u, 13000u, 17000u, 18000u, 20000u, 22000u, 24000u, 27000u, 30000u,
                                   31000u, 32000u})
                    EmptyBlock(a, id, "Skipped");
                  // This is a plain string value standing at the level of the blocks, so the
                  // reader has to pass over single values there as well.
                  a.WriteString(33000, "pTgActionChain", "#1000000 0");
                },
                busy),
            XXX_OK);
  // Both types hold the same name and die shell. Any trace of a skipped block that the writer puts
  // out would make the byte strings differ.
  EXPECT_EQ(Written(plain, plain.Types()[3]), Written(busy, busy.Types()[3]));
}

// "RandomEntityTypeShell" blocks: the count makes the items, each "pItems"
// fills the next; a weight left out stays 1.0; blocks past the count are
// skipped.
TEST_F(EditorShellsTest, RandomEntityTypeShellItems) {
  // The id 2000 is used twice, for the item and for the "eti" block inside it, since an id counts
  // only within its enclosing block. A null chance writes no weight at all, which is not the same
  // as writing 0.
  auto item = [](IPropertyArchive& a, const float* chance, DWORD uniqueId) {
    a.BeginBlock(2000, "pItems");
    if (chance != nullptr) a.WriteFloat(1000, "fChance", *chance);
    a.BeginBlock(2000, "eti");
    a.WriteUInt32(1000, "dwUniqueId", uniqueId);
    a.EndBlock();
    a.EndBlock();
  };
  const float x = 0.25f, z = 3.5f, w = 9.0f;
  struct SCase {
    const char* what;
    WORD count;
    std::vector<const float*> chances;
    std::vector<float> weights;
  };
  const SCase cases[] = {
      {"three items, the second without a weight", 3, {&x, nullptr, &z}, {x, 1.0f, z}},
      {"no items", 0, {}, {}},
      {"a fourth item after a count of three", 3, {&x, nullptr, &z, &w}, {x, 1.0f, z}},
  };
  for (const SCase& c : cases) {
    CEntityTypeTable table;
    ASSERT_EQ(ReadOneType(
                  [&](IPropertyArchive& a) {
                    a.BeginBlock(28000, "RandomEntityTypeShell");
                    a.WriteUInt16(1000, "wNumItems", c.count);
                    // Ids run from 500 in writing order, so they show which block filled which
                    // item. In the last case the blocks carry 500 to 503 and the count is 3: items
                    // 500 to 502 remain, and the fourth block's weight 9.0 must not turn up.
                    DWORD id = 500;
                    for (const float* chance : c.chances) item(a, chance, id++);
                    a.EndBlock();
                  },
                  table),
              XXX_OK)
        << c.what;
    const RandomEntityTypeShell* shell = table.Types()[3].RandomEntityTypeShell.get();
    // The shell has to exist even for a count of 0; only its item list is empty then.
    ASSERT_NE(shell, nullptr) << c.what;
    ASSERT_EQ(shell->items.size(), c.weights.size()) << c.what;
    for (size_t i = 0; i < c.weights.size(); ++i) {
      EXPECT_EQ(shell->items[i].fChance, c.weights[i]) << c.what << " item " << i;
      EXPECT_EQ(shell->items[i].eti.dwUniqueId, 500 + i) << c.what << " item " << i;
    }
  }
}

// Each pair is weight first, then unique id. The reference from emplace_back is used up before the
// next item is added, as growing the vector may move the items.
SVisualSet Items(std::vector<std::pair<float, DWORD>> weightsAndIds) {
  SVisualSet set;
  for (const auto& [weight, id] : weightsAndIds) {
    SVisualItem& item = set.items.emplace_back();
    item.fChance = weight;
    item.dwUniqueId = id;
  }
  return set;
}

// The editor's pick leaves the items without a unique id out of the total
// and out of the walk.
TEST(EditorVisualSetPick, ItemsWithoutUniqueIdTakeNoPart) {
  // Both ends of the draw range, the values next to them and one in the middle.
  const int draws[] = {0, 1, 16384, 32766, 32767};
  struct SCase {
    const char* what;
    SVisualSet set;
    int expected;
  };
  // An index of -1 stands for an empty set. With items but no unique id the result is index 0, and
  // with eligible weights that add up to 0 it is the first eligible item, index 1. In the third
  // case 0.5 is the whole total, so each draw lands on index 2 despite the larger weights before
  // it.
  const SCase cases[] = {
      {"no items", SVisualSet(), -1},
      {"every unique id 0", Items({{1.0f, 0}, {2.0f, 0}}), 0},
      {"only the third has a unique id", Items({{5.0f, 0}, {7.0f, 0}, {0.5f, 33}}), 2},
      {"eligible weights all 0", Items({{4.0f, 0}, {0.0f, 11}, {0.0f, 12}}), 1},
  };
  for (const SCase& c : cases) {
    for (int r : draws) {
      EXPECT_EQ(c.set.PickRandom([] { return 0; }), c.expected) << c.what;
      // A static can be used in a lambda without a capture, and such a lambda converts to a plain
      // function pointer like &XxxRand. It is set by an assignment of its own because an
      // initializer would run only the first time through.
      static int s_iDraw;
      s_iDraw = r;
      EXPECT_EQ(c.set.PickRandom([] { return s_iDraw; }), c.expected) << c.what << " draw " << r;
    }
  }
}

TEST(EditorVisualSetPick, ThresholdsAmongTheEligibleItems) {
  // Weights 1 and 3 of the eligible items: r = draw x 3.0518509e-5 x 4.
  const SVisualSet set = Items({{100.0f, 0}, {1.0f, 7}, {3.0f, 8}});
  static int s_iDraw;
  // Draw 8191 gives about 0.9999, still within the first weight of 1, and 8192 gives about
  // 1.00003, which falls to the second. The largest draw comes to about 4, the full total, and
  // must still name an item.
  const std::pair<int, int> cases[] = {{0, 1}, {8191, 1}, {8192, 2}, {32767, 2}};
  for (const auto& [draw, expected] : cases) {
    s_iDraw = draw;
    EXPECT_EQ(set.PickRandom([] { return s_iDraw; }), expected) << draw;
  }
}

TEST(EditorVisualSetPick, SeededGeneratorRepeatsItsSequence) {
  const SVisualSet set = Items({{1.0f, 7}, {0.0f, 0}, {2.0f, 8}, {1.5f, 9}});
  auto sequence = [&] {
    // Seeding inside the lambda starts each run from the same state; without it the second run
    // would go on where the first stopped.
    XxxSrand(4711);
    std::vector<int> picks;
    for (int i = 0; i < 64; ++i) picks.push_back(set.PickRandom(&XxxRand));
    return picks;
  };
  const std::vector<int> first = sequence();
  EXPECT_EQ(sequence(), first);
  // Index 1 has neither weight nor unique id, so it may not appear in the sequence.
  for (int pick : first) EXPECT_NE(pick, 1);
  // The editor's set-up makes the program's generator the visual sets' own.
  InitEditorGameDataServices();
  // The seed is set after the set-up, so numbers drawn during the set-up could not shift the
  // sequence. The picks then match only if the call without an argument draws from the same
  // generator in the same way.
  XxxSrand(4711);
  std::vector<int> own;
  for (int i = 0; i < 64; ++i) own.push_back(set.PickRandom());
  EXPECT_EQ(own, first);
}

}  // namespace
