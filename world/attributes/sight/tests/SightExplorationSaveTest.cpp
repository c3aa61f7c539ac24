// The players' explored cells and the sight cache in a saved game: every
// own view but those the map grid's record holds comes back as it was
// saved, and so do the grid's sight cache words; a hand-made section reads
// as laid out, and bad sections are refused with the views kept.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/thinkers/Thinker.h"
#include "core/errors/XxxException.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/grid/MapGrid.h"
#include "world/attributes/sight/SightExplorationSave.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/map/Map.h"
#include "world/math/WorldStream.h"
#include "world/tests/ShapeTableFixture.h"

namespace {

void SesPut32(std::vector<BYTE>& bytes, DWORD value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
}

class SightExplorationSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureShapeTable();
    m_pWorld = std::make_unique<CAttributeTestWorld>();
    Grid()->InitPlayerViews(0x3);
    ASSERT_NE(Control(), nullptr);
  }
  void TearDown() override {
    m_pWorld.reset();
    g_aPlayerRecords[1].ucKind = m_ucKind1;
  }
  CMapGrid* Grid() { return m_pWorld->World().MapEntity()->GetOnShelter()->pMapGrid; }
  ThinkerControl* Control() { return Grid()->GetControl(); }
  CPlayerVisibilityLayer* View(int player) { return Grid()->GetPlayerView(player); }
  // The view forgets what it explored.
  void Forget(int player) {
    CPlayerVisibilityLayer* view = View(player);
    std::memset(view->m_pExplored, 0, static_cast<std::size_t>(view->m_dwWidth) * view->GetWordsPerRow() * 4);
  }
  std::vector<BYTE> Save() {
    CWorldStream out(1);
    SerializeSightExploration(Control(), out);
    return out.GetBuffer();
  }
  DWORD Load(const std::vector<BYTE>& bytes, std::size_t* read = nullptr) {
    CWorldStream in(3, bytes.data(), bytes.size());
    DWORD code = 0;
    try {
      SerializeSightExploration(Control(), in);
    } catch (CXxxException& e) {
      code = e.GetCode();
    }
    if (read != nullptr) *read = in.GetPosition();
    return code;
  }
  DWORD CacheWords() { return Grid()->m_dwWidth * Grid()->m_dwHeight; }
  // The section for one grid and the views' players, each view's words
  // all `fill`, then `cache` sight cache words of `fill` + 1.
  std::vector<BYTE> Section(const std::vector<DWORD>& players, DWORD fill, DWORD grids = 1,
                            DWORD cache = 0xFFFFFFFFu) {
    if (cache == 0xFFFFFFFFu) cache = CacheWords();
    std::vector<BYTE> bytes = {0xFF, 0xFF, 0x56, 0x45};
    SesPut32(bytes, grids);
    SesPut32(bytes, static_cast<DWORD>(players.size()));
    const DWORD words = View(0)->m_dwWidth * View(0)->GetWordsPerRow();
    for (DWORD player : players) {
      SesPut32(bytes, player);
      for (DWORD i = 0; i < words; ++i) SesPut32(bytes, fill);
    }
    SesPut32(bytes, cache);
    for (DWORD i = 0; i < cache; ++i) SesPut32(bytes, fill + 1);
    return bytes;
  }

  std::unique_ptr<CAttributeTestWorld> m_pWorld;
  BYTE m_ucKind1 = g_aPlayerRecords[1].ucKind;
};

TEST_F(SightExplorationSaveTest, TheOwnViewsComeBackAsSaved) {
  View(0)->SetExplored(3, 4);
  View(1)->SetExplored(20, 21);
  View(1)->SetExplored(0, 0);
  *Grid()->GetSightCacheWord(2, 3) = 0x12345678u;
  const std::vector<BYTE> bytes = Save();
  // Tag, one grid, the own views (players 0 and 1 among them), each
  // player and its words.
  std::size_t own = 0;
  for (int i = 0; i < kMapGridViewCount; ++i) own += View(i) != Grid()->m_pDefaultView ? 1 : 0;
  ASSERT_GE(own, 2u);
  const std::size_t words = static_cast<std::size_t>(View(0)->m_dwWidth) * View(0)->GetWordsPerRow();
  ASSERT_EQ(bytes.size(), 12u + own * (4 + 4 * words) + 4 + 4 * CacheWords());
  EXPECT_EQ(bytes[8], own);
  Forget(0);
  *Grid()->GetSightCacheWord(2, 3) = 0;
  Forget(1);
  View(1)->SetExplored(5, 5);
  std::size_t read = 0;
  EXPECT_EQ(Load(bytes), 0u);
  EXPECT_TRUE(View(0)->IsExplored(3, 4));
  EXPECT_FALSE(View(0)->IsExplored(20, 21));
  EXPECT_TRUE(View(1)->IsExplored(20, 21));
  EXPECT_TRUE(View(1)->IsExplored(0, 0));
  // As saved: what was explored after the save is not.
  EXPECT_FALSE(View(1)->IsExplored(5, 5));
  EXPECT_EQ(*Grid()->GetSightCacheWord(2, 3), 0x12345678u);
  EXPECT_EQ(Load(bytes, &read), 0u);
  EXPECT_EQ(read, bytes.size());
}

// A loaded game's levels count as explored by the players whose loaded
// views explored them (the mask itself is not saved): player 1 may look at
// the level again, player 0, who explored nothing, may not.
TEST_F(SightExplorationSaveTest, ALoadMarksTheLevelExploredForThePlayersWhoseViewsExploredIt) {
  View(1)->SetExplored(20, 21);
  const std::vector<BYTE> bytes = Save();
  CMap* map = Grid()->m_pMap;
  ASSERT_NE(map, nullptr);
  map->m_dwExploredMask = 0;
  EXPECT_EQ(Load(bytes), 0u);
  EXPECT_EQ(map->m_dwExploredMask, 1u << 1);
}

TEST_F(SightExplorationSaveTest, AViewTheGridRecordHoldsIsNotWrittenAndNothingSeenWritesNothing) {
  // Nothing explored and an empty cache: nothing to carry.
  EXPECT_TRUE(Save().empty());
  View(0)->SetExplored(1, 1);
  const std::vector<BYTE> all = Save();
  g_aPlayerRecords[1].ucKind = 2;
  const std::vector<BYTE> less = Save();
  const std::size_t words = static_cast<std::size_t>(View(0)->m_dwWidth) * View(0)->GetWordsPerRow();
  EXPECT_EQ(less.size(), all.size() - (4 + 4 * words));
  EXPECT_EQ(less[8] + 1, all[8]);
  // The views written: player 0's, then those after player 1's.
  EXPECT_EQ(less[12], 0);
  EXPECT_GT(less[12 + 4 + 4 * words], 1);
  CWorldStream empty(1);
  SerializeSightExploration(nullptr, empty);
  EXPECT_TRUE(empty.GetBuffer().empty());
  // Bytes without the tag are left for the next reader.
  std::size_t read = 99;
  EXPECT_EQ(Load({1, 2, 3, 4, 5, 6, 7, 8}, &read), 0u);
  EXPECT_EQ(read, 0u);
}

TEST_F(SightExplorationSaveTest, AHandMadeSectionSetsTheWords) {
  EXPECT_EQ(Load(Section({1}, 0x7FFFFFFFu)), 0u);
  EXPECT_TRUE(View(1)->IsExplored(0, 0));
  EXPECT_TRUE(View(1)->IsExplored(30, 17));
  EXPECT_FALSE(View(0)->IsExplored(30, 17));
  EXPECT_EQ(*Grid()->GetSightCacheWord(4, 5), 0x80000000u);
  // A grid written without its cache words keeps its own.
  EXPECT_EQ(Load(Section({1}, 0x7FFFFFFFu, 1, 0)), 0u);
  EXPECT_EQ(*Grid()->GetSightCacheWord(4, 5), 0x80000000u);
}

TEST_F(SightExplorationSaveTest, BadSectionsAreRefusedAndTheViewsStay) {
  View(1)->SetExplored(7, 8);
  const std::vector<BYTE> good = Section({1}, 0x7FFFFFFFu);
  std::vector<BYTE> manyViews = Section({}, 0);
  manyViews[8] = 28;
  struct SCase {
    const char* name;
    std::vector<BYTE> bytes;
    DWORD code;
  };
  const std::vector<SCase> cases = {
      {"two grids", Section({1}, 0x7FFFFFFFu, 2), XXX_E_BADFORMAT},
      {"28 views", manyViews, XXX_E_BADFORMAT},
      {"player 27", Section({27}, 0x7FFFFFFFu), XXX_E_BADFORMAT},
      {"one cache word less", Section({1}, 0x7FFFFFFFu, 1, CacheWords() - 1), XXX_E_BADFORMAT},
      {"player 5 has no view", Section({5}, 0x7FFFFFFFu), XXX_E_BADFORMAT},
      {"a good view then a bad one", Section({1, 26}, 0x7FFFFFFFu), XXX_E_BADFORMAT},
      {"cut in the words", std::vector<BYTE>(good.begin(), good.end() - 1), XXX_E_STREAMREAD},
      {"cut in the header", std::vector<BYTE>(good.begin(), good.begin() + 6), XXX_E_STREAMREAD},
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(Load(c.bytes), c.code) << c.name;
    EXPECT_TRUE(View(1)->IsExplored(7, 8)) << c.name;
    EXPECT_FALSE(View(1)->IsExplored(0, 0)) << c.name;
    EXPECT_EQ(*Grid()->GetSightCacheWord(1, 1), 0u) << c.name;
  }
}

}  // namespace
