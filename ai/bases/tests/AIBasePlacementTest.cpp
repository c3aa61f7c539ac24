// The base list's building placement with the world's answers set by the
// test: the site test (placement, front structures, enemies, resources
// of kinds 1, 0 and 3 at their reaches, the cell ring), and the area
// searches (even cells only, the spacing of admitted types, polling in
// turn, the candidate limit, at most six searches, release in reverse
// order, the second pass without the preferred base).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ai/analysis/AIRaceTables.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/bases/AIBasePlacement.h"
#include "ai/economy/tests/AIEconomyTestSupport.h"
#include "ai/objects/AIMassObject.h"
#include "gameserver/players/PlayerRecords.h"

namespace {

// The world's answers of the placement, set by each test.
struct SPlaceWorld {
  // The distance is what the test says it is. Nothing computes it from where the entity stands, so
  // entities spawned on the same cell can lie at different distances.
  struct SAround {
    SEntity* entity;
    float distance;
  };
  static inline bool canPlace = true;
  static inline bool ringPassable = true;
  static inline bool admitted = false;
  static inline std::vector<SAround> around;
  // The candidates each search hands out, by the order of opening; a
  // search past the list's end hands out nothing, unless endless.
  static inline std::vector<std::vector<MapPos>> candidates;
  // When set, a search hands out the odd cell (1,1) without end, so a run can finish only at the
  // list's own candidate limit.
  static inline bool endless = false;
  static inline std::vector<int> opened;
  static inline std::vector<int> released;
  static inline std::vector<LONG> margins;
  // The index picks the row of candidates and next is the read position in it. The list gets a
  // pointer to this struct as its opaque search handle.
  struct SSearch {
    int index;
    size_t next;
  };
  static inline std::vector<SSearch> searches;

  // The answers are static and outlive a test, so SetUp calls this first. Tests also call it
  // between cases, because emptying searches makes the next one opened number 0 again and so read
  // the first row of candidates.
  static void Clear() {
    canPlace = ringPassable = true;
    admitted = endless = false;
    around.clear();
    candidates.clear();
    opened.clear();
    released.clear();
    margins.clear();
    searches.clear();
    // Open searches are held as pointers into this vector, and growth would move the elements and
    // leave those pointers dangling. Room for 16 is well above the six the list may open.
    searches.reserve(16);
  }
  // The table takes plain function pointers, which lambdas can supply only without captures. That
  // is why the answers they read are static members.
  static const SAIBaseFacts& Facts() {
    static const SAIBaseFacts s_Facts = {
        .pfnCanPlace = [](const SEntityType*, const MapPos&, BYTE) { return canPlace; },
        .pfnForEachAround =
            [](const SEntityType*, const MapPos&, float (*reach)(const SEntity*, void*),
               void (*visit)(SEntity*, float, void*), void* context, std::uint64_t) {
              for (const SAround& a : around) {
                // With a reach callback each entity gets its own limit, and a negative one leaves
                // it out. Without a callback the same fixed reach holds for all of them.
                const float wanted = reach != nullptr ? reach(a.entity, context) : kAISiteAroundReach;
                // An entity exactly at its reach is still visited. Where a case passes right on a
                // limit, as kind 1 does at 2.1, the decision comes from the site test's own
                // callbacks.
                if (wanted >= 0.0f && a.distance <= wanted) visit(a.entity, a.distance, context);
              }
            },
        .pfnRingPassable = [](const SEntityType*, const MapPos&, float reach,
                              const std::vector<MapPos>*) { return ringPassable && reach == kAISiteRingReach; },
        .pfnTouchesFlagged = [](const SEntityType*, const MapPos&) { return false; },
        .pfnFootprintDistance =
            [](const SEntityType*, const MapPos& pos, const SEntity* entity) {
              // Measured from cell to cell, with the type's footprint left out. A cell counts as
              // half a unit, so (14,10) is 2.0 from a hall at (10,10).
              return xmCellDistance(pos.sp, entity->mpPos.sp);
            },
        .pfnSearchOpen =
            [](const MapPos&, SEntity*, CAIPlayer*, LONG margin) -> void* {
              const int index = static_cast<int>(searches.size());
              searches.push_back({index, 0});
              opened.push_back(index);
              margins.push_back(margin);
              return &searches.back();
            },
        .pfnSearchNext =
            [](void* search, MapPos* out) {
              auto* s = static_cast<SSearch*>(search);
              if (endless) {
                out->sp = CellPos{1, 1, 0};
                return true;
              }
              // False tells the list that this search is exhausted. A search opened beyond the
              // scripted rows ends at its first poll.
              if (s->index >= static_cast<int>(candidates.size()) || s->next >= candidates[s->index].size())
                return false;
              *out = candidates[s->index][s->next++];
              return true;
            },
        .pfnSearchRelease = [](void* search) { released.push_back(static_cast<SSearch*>(search)->index); },
        .pfnIsAdmitted = [](const CAIPlayer*, const SEntityType*) { return admitted; },
    };
    return s_Facts;
  }
};

class AIBasePlacement : public AIEconomy {
 protected:
  void SetUp() override {
    InitFastMathTables();
    AIEconomy::SetUp();
    SPlaceWorld::Clear();
    AISetBaseFacts(&SPlaceWorld::Facts());
    world.TypeOf(kAIEcoTownHall).dwFlags |= kAIMainBuildingFlag;
    // Sets only the player's view of the other slot, which is the side whose building sites are
    // tested here.
    g_aPlayerRecords[kAITestSlot].aucRelations[kAITestEnemySlot] = kRelationEnemy;
    barracks = &world.TypeOf(kAIEcoBarracks);
  }
  void TearDown() override {
    AISetBaseFacts(nullptr);
    AIEconomy::TearDown();
  }
  // The hall is registered without classification and then added by hand, so its base is exactly
  // the one created here. The order of these calls gives the bases their order in the list, which
  // the search order and the base numbers depend on.
  CAIP_Base* BaseWithHall(SHORT x, SHORT y) {
    CAIP_Base* base = bases->CreateBase("B", Cell(x, y), 0);
    SEntity* hall = world.SpawnOf(kAIEcoTownHall, kAITestSlot, x, y);
    base->AddMember(bases->RegisterBuilding(&Bind(hall), false)->GetMember());
    return base;
  }
  // The spawn cell has no influence on the site test, since the scripted list supplies the
  // distance. A negative kind leaves the entity without a resource kind of its own.
  SEntity* Near(DWORD type, BYTE owner, float distance, LONG resourceKind = -1) {
    SEntity* entity = world.SpawnOf(type, owner, 30, 30);
    if (resourceKind >= 0) SAITestEconomy::resources[entity].kind = resourceKind;
    SPlaceWorld::around.push_back({entity, distance});
    return entity;
  }

  const SEntityType* barracks = nullptr;
};

TEST_F(AIBasePlacement, TheSiteNeedsThePlacementTestAndThePassableRing) {
  EXPECT_TRUE(bases->CheckBuildingSite(Cell(20, 20), barracks, nullptr, false));
  SPlaceWorld::canPlace = false;
  EXPECT_FALSE(bases->CheckBuildingSite(Cell(20, 20), barracks, nullptr, false));
  // Put back before the ring is blocked, so that each refusal has a single cause.
  SPlaceWorld::canPlace = true;
  SPlaceWorld::ringPassable = false;
  EXPECT_FALSE(bases->CheckBuildingSite(Cell(20, 20), barracks, nullptr, false));
  EXPECT_FALSE(bases->CheckBuildingSite(Cell(20, 20), nullptr, nullptr, false));
}

TEST_F(AIBasePlacement, ResourcesFailTheSiteWithinTheirKindsReach) {
  struct SCase {
    LONG kind;
    float distance;
    bool passes;
  };
  // The limits lie at 2.1 for kind 1 and at 4.1 for kinds 0 and 3, and the limit itself already
  // passes. Kind 2 and an entity with no kind do not block even at 0.5.
  const SCase cases[] = {
      {1, 2.0f, false}, {1, 2.09f, false}, {1, 2.1f, true},  {1, 2.2f, true},  {0, 4.0f, false},
      {0, 4.1f, true},  {3, 4.09f, false}, {3, 4.1f, true},  {2, 0.5f, true},  {-1, 0.5f, true},
  };
  for (const SCase& c : cases) {
    // Without this, a blocking entity of an earlier case would also fail the later ones.
    SPlaceWorld::around.clear();
    Near(kAIEcoTower, kAITestNeutralSlot, c.distance, c.kind);
    EXPECT_EQ(bases->CheckBuildingSite(Cell(20, 20), barracks, nullptr, false), c.passes)
        << c.kind << " " << c.distance;
  }
}

TEST_F(AIBasePlacement, AnEnemyFailsTheSiteUnlessTheSurroundingsAreIgnoredOrTheTypeIsAFrontStructure) {
  SEntity* enemy = Near(kAIEcoSwordsman, kAITestEnemySlot, 1.0f);
  EXPECT_FALSE(bases->CheckBuildingSite(Cell(20, 20), barracks, nullptr, false));
  EXPECT_TRUE(bases->CheckBuildingSite(Cell(20, 20), barracks, nullptr, true));
  // A dead enemy is passed over.
  enemy->DeadTime = 5;
  EXPECT_TRUE(bases->CheckBuildingSite(Cell(20, 20), barracks, nullptr, false));
  enemy->DeadTime = 0;
  // The place-40 types of the Human and the Horde tables.
  for (int race : {kAIRaceHuman, kAIRaceHorde}) {
    // The unique id is the one field filled in, which is enough for the type to be recognised as a
    // front structure.
    SEntityType type;
    type.etiIndex.dwUniqueId = CAIP_RaceTable::GetEntryId(race, kAIFrontStructureEntry);
    ASSERT_NE(type.etiIndex.dwUniqueId, 0u);
    EXPECT_TRUE(bases->IsFrontStructure(&type)) << race;
  }
  SEntityType frontType;
  frontType.etiIndex.dwUniqueId = CAIP_RaceTable::GetEntryId(kAIRaceHuman, kAIFrontStructureEntry);
  const SEntityType* front = &frontType;
  EXPECT_FALSE(bases->IsFrontStructure(barracks));
  // The living enemy is still at 1.0 and the surroundings are not ignored, so the pass is due to
  // the type alone.
  EXPECT_TRUE(bases->CheckBuildingSite(Cell(20, 20), front, nullptr, false));
  // Even the ring is not asked of a front structure; the placement test is.
  SPlaceWorld::ringPassable = false;
  EXPECT_TRUE(bases->CheckBuildingSite(Cell(20, 20), front, nullptr, false));
  SPlaceWorld::canPlace = false;
  EXPECT_FALSE(bases->CheckBuildingSite(Cell(20, 20), front, nullptr, false));
}

TEST_F(AIBasePlacement, OnlyCandidatesOnEvenCellsAreUsed) {
  CAIP_Base* base = BaseWithHall(10, 10);
  struct SCase {
    std::vector<MapPos> candidates;
    bool found;
    SHORT x;
  };
  // Both coordinates must be even: (11,20) fails on x, (12,21) on y, and (14,22) is the first to
  // pass in the last case.
  const SCase cases[] = {
      {{Cell(11, 20), Cell(12, 20)}, true, 12},
      {{Cell(11, 20)}, false, 0},
      {{Cell(12, 21), Cell(13, 21), Cell(14, 22)}, true, 14},
  };
  for (const SCase& c : cases) {
    SPlaceWorld::Clear();
    SPlaceWorld::candidates = {c.candidates};
    MapPos place;
    CAIP_Base* at = nullptr;
    EXPECT_EQ(bases->FindBuildingPlace(&place, &at, barracks, 0, nullptr), c.found);
    EXPECT_EQ(at, c.found ? base : nullptr);
    if (c.found) {
      EXPECT_EQ(place.sp.x, c.x);
    } else {
      // A failed search must leave the caller with an invalid position as well as a null base.
      EXPECT_FALSE(place.IsValid());
    }
    // The search is given back whether or not it found a place.
    EXPECT_EQ(SPlaceWorld::released, std::vector<int>{0});
    EXPECT_EQ(SPlaceWorld::margins, std::vector<LONG>{kAIPlaceMargin});
  }
}

TEST_F(AIBasePlacement, AnAdmittedTypeKeepsSixFromTheBasesBuildingsAndSearchesWithoutMargin) {
  BaseWithHall(10, 10);
  SPlaceWorld::admitted = true;
  // 2.0, 5.0 and then 6.0 from the hall.
  SPlaceWorld::candidates = {{Cell(14, 10), Cell(20, 10), Cell(22, 10)}};
  MapPos place;
  CAIP_Base* at = nullptr;
  ASSERT_TRUE(bases->FindBuildingPlace(&place, &at, barracks, 0, nullptr));
  // All three cells are even, so spacing alone rejects the first two. Exactly 6.0 is far enough.
  EXPECT_EQ(place.sp.x, 22);
  EXPECT_EQ(SPlaceWorld::margins, std::vector<LONG>{0});
}

TEST_F(AIBasePlacement, TheSearchesArePolledInTurnAndGivenBackInReverseOrder) {
  BaseWithHall(10, 10);
  CAIP_Base* second = BaseWithHall(40, 40);
  BaseWithHall(10, 40);
  // The first search hands out odd cells only; the second's second
  // candidate passes.
  SPlaceWorld::candidates = {{Cell(11, 11), Cell(13, 13), Cell(15, 15)}, {Cell(41, 41), Cell(42, 42)}, {}};
  MapPos place;
  CAIP_Base* at = nullptr;
  // The first round reads (11,11) and (41,41), both odd, and finds the third search empty. The
  // second round reads (13,13) and then (42,42), which is taken. That makes four candidates, as an
  // empty poll is not counted, and (15,15) is not read.
  ASSERT_TRUE(bases->FindBuildingPlace(&place, &at, barracks, 0, nullptr));
  EXPECT_EQ(at, second);
  EXPECT_EQ(place.sp.x, 42);
  // First, second, third (none), first, second.
  EXPECT_EQ(bases->GetLastCandidateCount(), 4u);
  EXPECT_EQ(SPlaceWorld::opened, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(SPlaceWorld::released, (std::vector<int>{2, 1, 0}));
}

TEST_F(AIBasePlacement, ABaseNumberPicksOneBase) {
  BaseWithHall(10, 10);
  CAIP_Base* second = BaseWithHall(40, 40);
  // The single row belongs to the second base, because its search is the first and only one
  // opened.
  SPlaceWorld::candidates = {{Cell(42, 42)}};
  MapPos place;
  CAIP_Base* at = nullptr;
  // Base numbers start at 1, so 2 means the second base created. The other tests pass 0 to search
  // without picking one.
  ASSERT_TRUE(bases->FindBuildingPlace(&place, &at, barracks, 2, nullptr));
  EXPECT_EQ(at, second);
  EXPECT_EQ(SPlaceWorld::opened.size(), 1u);
}

TEST_F(AIBasePlacement, EachSearchStopsAt5000CandidatesAndAtMostSixAreOpen) {
  // One base more than the number of searches allowed, so the seventh gets none.
  for (int i = 0; i < 7; ++i) BaseWithHall(static_cast<SHORT>(4 + 8 * i), 10);
  SPlaceWorld::endless = true;
  MapPos place;
  CAIP_Base* at = nullptr;
  EXPECT_FALSE(bases->FindBuildingPlace(&place, &at, barracks, 0, nullptr));
  EXPECT_EQ(SPlaceWorld::opened.size(), 6u);
  // The count is the sum over all searches: six times 5000 is 30000.
  EXPECT_EQ(bases->GetLastCandidateCount(), 6u * 5000u);
  EXPECT_EQ(SPlaceWorld::released, (std::vector<int>{5, 4, 3, 2, 1, 0}));
}

TEST_F(AIBasePlacement, WithoutAPlaceAtThePreferredBaseTheWholeSearchRunsAgainWithoutIt) {
  CAIP_Base* first = BaseWithHall(10, 10);
  CAIP_Base* preferred = BaseWithHall(40, 40);
  // The preferred base's search (the first opened) has nothing; then one
  // search per base.
  SPlaceWorld::candidates = {{Cell(41, 41)}, {Cell(12, 12)}, {}};
  MapPos place;
  CAIP_Base* at = nullptr;
  // Search 0 yields just the odd cell (41,41) and fails. The second pass opens searches 1 and 2,
  // and search 1 supplies (12,12) for the first base.
  ASSERT_TRUE(bases->FindBuildingPlace(&place, &at, barracks, 0, preferred));
  EXPECT_EQ(at, first);
  EXPECT_EQ(SPlaceWorld::opened, (std::vector<int>{0, 1, 2}));
  // Not for an admitted type.
  SPlaceWorld::Clear();
  SPlaceWorld::admitted = true;
  // The cell (30,30) is even and more than 6 from both halls, so a second pass would have accepted
  // it. The failure therefore shows that no second pass ran.
  SPlaceWorld::candidates = {{Cell(41, 41)}, {Cell(30, 30)}, {}};
  EXPECT_FALSE(bases->FindBuildingPlace(&place, &at, barracks, 0, preferred));
  EXPECT_EQ(SPlaceWorld::opened.size(), 1u);
  // The variable still held the first base from the call before, so the failing call itself must
  // have cleared it.
  EXPECT_EQ(at, nullptr);
}

}  // namespace
