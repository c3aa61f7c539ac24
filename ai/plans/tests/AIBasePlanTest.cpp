// The base plans of the computer player: which placements a place takes
// (features kept 6.0 away, the grid, the placement test), the footprint
// mask, the mean feature distances, the quarter turns and mirrors of a
// layout, the position of the next building of a type, and the base-plan
// part's templates and its search for the best orientation of one.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "ai/bases/AIBase.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/plans/AIBasePlan.h"
#include "ai/plans/AIBasePlanPart.h"
#include "ai/player/AIPlayer.h"
#include "gameserver/grid/tests/GridFixture.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/TestWorld.h"
#include "world/shapes/FootprintQuery.h"
#include "world/attributes/control/Controllers.h"
#include "world/worldgrid/OnWorld.h"

namespace {

// Every unique id the air templates name, and a barracks.
constexpr DWORD kPlanBarracks = 27;
constexpr DWORD kPlanTypeIds[] = {98,        40, 42, 41, 145550142, 37,       50,        52, 103320018,
                                  51,        55, 57, 145550121, 163791455, kPlanBarracks};

// Appends one minimal type per id. The reference is taken anew in each round because emplace_back
// may move the earlier elements.
void AddPlanTypes(std::vector<SEntityType>& types) {
  for (DWORD id : kPlanTypeIds) {
    SEntityType& type = types.emplace_back();
    type.szName = "PlanType";
    // The index is the type's own position in the vector, which holds even if entries were there
    // before.
    type.etiIndex.index = static_cast<WORD>(types.size() - 1);
    type.etiIndex.dwUniqueId = id;
    type.cType = 2;
    type.fP.MaxHp = type.fP.Hp = 100.0f;
    type.SquareBaseShell = std::make_unique<SquareBaseShell>();
    type.OnWorldShell = std::make_unique<OnWorldShell>();
    type.DieShell = std::make_unique<DieShell>();
    CAOnWorld::InitShellCentreOffset(type);
  }
}

class CPlanWorld : public CTestWorld {
 public:
  CPlanWorld() : CTestWorld({0, 1, 13}, kTestMapSize, &AddPlanTypes) {}
};

// The answers the tests give the plans.
struct SPlanFacts {
  // A type without an entry gets a null footprint, which the plans count as a single cell.
  static inline std::vector<std::pair<const SEntityType*, CGridShape*>> footprints;
  static inline std::set<const SEntityType*> ignored;
  // Cells the placement test refuses (x, y).
  static inline std::set<std::pair<SHORT, SHORT>> refused;
  static inline bool refuseAll = false;
  // Entities with their resource kinds. The near query below visits the whole list whatever
  // position and radius it is given, so a test decides alone what is near.
  static inline std::vector<std::pair<SEntity*, LONG>> near;
  // Given for whichever type is asked about, so a test sets it just before the call it is meant
  // for.
  static inline DWORD baseCount = 0;
  static inline DWORD canPlaceCalls = 0;
  // The facts are static and outlive a test, so the fixture resets them both before and after each
  // one.
  static void Clear() {
    footprints.clear();
    ignored.clear();
    refused.clear();
    refuseAll = false;
    near.clear();
    baseCount = 0;
    canPlaceCalls = 0;
  }
  // The lambdas capture nothing and can therefore become plain function pointers; they reach their
  // data through the static members. The table is static too, so the address handed to the plans
  // stays valid.
  static const SAIBasePlanFacts& Facts() {
    static const SAIBasePlanFacts s_Facts = {
        .pfnFootprint = [](const SEntityType* type) -> CGridShape* {
          for (const auto& [t, shape] : footprints)
            if (t == type) return shape;
          return nullptr;
        },
        .pfnIgnoredByPlans = [](const SEntityType* type) { return ignored.count(type) != 0; },
        .pfnCanPlace =
            [](const SEntityType*, const MapPos& pos, BYTE) {
              // Counted before the answer is worked out, so refused cells count as well.
              ++canPlaceCalls;
              return !refuseAll && refused.count({pos.sp.x, pos.sp.y}) == 0;
            },
        .pfnForEachNear =
            [](const MapPos&, float, void (*visit)(SEntity*, void*), void* context) {
              for (const auto& [entity, kind] : near) visit(entity, context);
            },
        .pfnResourceKind =
            [](const SEntity* entity) -> LONG {
              for (const auto& [e, kind] : near)
                if (e == entity) return kind;
              // An entity that is not listed has no resource kind.
              return -1;
            },
        .pfnBaseCount = [](const CAIP_BaseStd*, const SEntityType*) { return baseCount; },
    };
    return s_Facts;
  }
};

// A grid shape of the kind and size; null when the table has none.
CGridShape* FindShape(LONG kind, BYTE width, BYTE depth) {
  // Takes the first match in table order and passes over shapes without cell data. The shape still
  // belongs to the table, so callers must not free it.
  for (LONG i = 0; i < g_GridShapeCount; ++i) {
    CGridShape* shape = GetGridShape(i);
    if (shape->iKind == kind && shape->ucSizeX == width && shape->ucSizeY == depth && shape->pCells != nullptr)
      return shape;
  }
  return nullptr;
}

class AIBasePlanTest : public AITest {
 protected:
  void SetUp() override {
    EnsureGridTables();
    AITest::SetUp();
    InstallGameMapSide();
    // The answers are emptied before they are installed, so no test starts with another's refusals
    // or footprints.
    SPlanFacts::Clear();
    AISetBasePlanFacts(&SPlanFacts::Facts());
    player = &NewPlayer(1);
  }
  void TearDown() override {
    // The plans go first, while the player they were allocated for and the installed facts still
    // exist.
    for (CAIBasePlan* plan : plans) plan->Delete();
    plans.clear();
    AISetBasePlanFacts(nullptr);
    SPlanFacts::Clear();
    RemoveGameMapSide();
    AITest::TearDown();
  }
  // Only for ids in kPlanTypeIds: an id the table lacks has index 0, and the result would be the
  // type at that index instead of null.
  const SEntityType* Type(DWORD id) { return &world.Type(GetEntityTypeIndexByUniqueId(id)); }
  // Sets the anchor and the map position to the same cell and records the plan for deletion in
  // TearDown. A plan obtained in another way must be pushed to plans by the test or freed by it.
  CAIBasePlan* NewPlan(SHORT anchorX = 30, SHORT anchorY = 30) {
    CAIBasePlan* plan = AINew<CAIBasePlan>(player, player);
    plan->m_sAnchorX = anchorX;
    plan->m_sAnchorY = anchorY;
    plan->m_Place.FromCell(world.MapEntity()->Id, anchorX, anchorY);
    plans.push_back(plan);
    return plan;
  }
  // The zero origin means that the cells tested are the anchor plus the offsets.
  bool FitsHere(const CAIBasePlan& plan) { return plan.Fits(-1, CellPos{0, 0, 0}, world.MapEntity()->Id); }
  static std::vector<std::pair<SHORT, SHORT>> Offsets(const CAIBasePlan& plan) {
    std::vector<std::pair<SHORT, SHORT>> out;
    for (const _VElement* e = plan.m_Placements.head; e != nullptr; e = e->next) {
      const auto* node = static_cast<const CAIBasePlan::CNode*>(e);
      out.emplace_back(node->m_sX, node->m_sY);
    }
    return out;
  }

  CPlanWorld world;
  CAIPlayer* player = nullptr;
  std::vector<CAIBasePlan*> plans;
};

// Both the refusal and the feature one cell away would rule the building out if the first
// placement were tested; the call count of 0 shows that it is not.
TEST_F(AIBasePlanTest, APlanOfOnePlacementAlwaysFits) {
  CAIBasePlan* plan = NewPlan();
  plan->AddPlacement(0, 0, Type(98));
  plan->AddFeature(0, 1, Type(145550121));
  SPlanFacts::refuseAll = true;
  EXPECT_TRUE(FitsHere(*plan));
  EXPECT_EQ(SPlanFacts::canPlaceCalls, 0u);
  // A second placement is tested.
  plan->AddPlacement(10, 0, Type(42));
  EXPECT_FALSE(FitsHere(*plan));
}

TEST_F(AIBasePlanTest, APlacementKeepsSixFromAFeatureUnlessTheFeatureIsIgnored) {
  struct SCase {
    SHORT gap;
    bool ignored;
    bool fits;
  };
  // The limit itself is allowed: a gap of 5 fails and 6 passes. An ignored feature may even share
  // the placement's cell, as with gap 0.
  const SCase cases[] = {{5, false, false}, {6, false, true}, {7, false, true}, {1, true, true}, {0, true, true}};
  for (const SCase& c : cases) {
    CAIBasePlan* plan = NewPlan();
    plan->AddPlacement(0, 0, Type(98));
    // The placement under test. It shares the cell of the first one, which is exempt, so the gap
    // is measured from (0, 0).
    plan->AddPlacement(0, 0, Type(42));
    plan->AddFeature(c.gap, 0, Type(145550121));
    // The set outlives the loop round, so each case has to set or clear it.
    if (c.ignored)
      SPlanFacts::ignored.insert(Type(145550121));
    else
      SPlanFacts::ignored.clear();
    EXPECT_EQ(FitsHere(*plan), c.fits) << c.gap;
  }
}

TEST_F(AIBasePlanTest, APlacementOffTheGridOrRefusedByThePlacementTestFails) {
  CAIBasePlan* plan = NewPlan();
  plan->AddPlacement(0, 0, Type(98));
  plan->AddPlacement(4, 4, Type(42));
  EXPECT_TRUE(FitsHere(*plan));
  // Anchor (30, 30) plus offset (4, 4).
  SPlanFacts::refused.insert({34, 34});
  EXPECT_FALSE(FitsHere(*plan));
  SPlanFacts::refused.clear();
  // Beyond the map's edge.
  CAIBasePlan* edge = NewPlan(static_cast<SHORT>(kTestMapSize * 4), 30);
  edge->AddPlacement(0, 0, Type(98));
  edge->AddPlacement(4, 0, Type(42));
  EXPECT_FALSE(FitsHere(*edge));
  // The origin moves the cells tested.
  SPlanFacts::refused.insert({44, 34});
  EXPECT_TRUE(FitsHere(*plan));
  EXPECT_FALSE(plan->Fits(-1, CellPos{10, 0, 0}, world.MapEntity()->Id));
}

TEST_F(AIBasePlanTest, TheNextBuildingOfATypeTakesTheNextPlacementOfThatTypeInListOrder) {
  CAIBasePlan* plan = NewPlan(20, 20);
  plan->AddPlacement(0, 0, Type(98));
  // The barracks stand at list positions 2, 4 and 5 with another type between them, so counting
  // all placements instead of those of the type would give wrong cells.
  plan->AddPlacement(3, 0, Type(kPlanBarracks));
  plan->AddPlacement(6, 1, Type(42));
  plan->AddPlacement(9, 2, Type(kPlanBarracks));
  plan->AddPlacement(12, 3, Type(kPlanBarracks));
  CAIP_BaseStd* base = AINew<CAIP_BaseStd>(player, player, "B", 0);
  MapPos at;
  // One cell off the plan's anchor on purpose: the results below are measured from the anchor (20,
  // 20), not from the base.
  at.FromCell(world.MapEntity()->Id, 21, 21);
  base->SetPosition(at);
  // Two are built, so the third barracks at (12, 3) is next: 20 + 12 = 32 and 20 + 3 = 23.
  // Counting from the base would give 33 and 24.
  SPlanFacts::baseCount = 2;
  MapPos out;
  ASSERT_TRUE(plan->GetPlacementPosition(base, Type(kPlanBarracks), &out));
  EXPECT_EQ(out.sp.x, 32);
  EXPECT_EQ(out.sp.y, 23);
  EXPECT_TRUE(out.eidMap.SameEntity(world.MapEntity()->Id));
  // The first barracks.
  SPlanFacts::baseCount = 0;
  ASSERT_TRUE(plan->GetPlacementPosition(base, Type(kPlanBarracks), &out));
  EXPECT_EQ(out.sp.x, 23);
  // Three built: no fourth placement.
  SPlanFacts::baseCount = 3;
  EXPECT_FALSE(plan->GetPlacementPosition(base, Type(kPlanBarracks), &out));
  // Refused by the placement test.
  SPlanFacts::baseCount = 1;
  // With one built the next is (9, 2), at cell (29, 22). Its refusal ends the search; the free
  // placement at (12, 3) is not offered instead.
  SPlanFacts::refused.insert({29, 22});
  EXPECT_FALSE(plan->GetPlacementPosition(base, Type(kPlanBarracks), &out));
  // The base is not in plans, so TearDown would not delete it.
  base->Delete();
}

TEST_F(AIBasePlanTest, TheMaskShiftsNegativeOffsetsToColumnAndRowZero) {
  CAIBasePlan* plan = NewPlan();
  plan->AddPlacement(0, 0, Type(98));
  plan->AddPlacement(-3, -2, Type(42));
  plan->AddPlacement(2, 1, Type(41));
  // The mask's column 0 is x = -3 and its row 0 is y = -2. So (-3, -2) lands on (0, 0), (2, 1) on
  // (5, 3), and the anchor on (3, 2).
  plan->ApplyToPlace();
  // Width |−3| + (2 + 1), height |−2| + (1 + 1).
  EXPECT_EQ(plan->m_Mask.width, 6);
  EXPECT_EQ(plan->m_Mask.height, 4);
  EXPECT_TRUE(plan->m_Mask.TestCell(0, 0));
  EXPECT_TRUE(plan->m_Mask.TestCell(5, 3));
  // The anchor building is not marked.
  EXPECT_FALSE(plan->m_Mask.TestCell(3, 2));
  // A 2 x 2 footprint marks its four cells.
  CGridShape* square = FindShape(GRIDSHAPE_SQUARE, 2, 2);
  ASSERT_NE(square, nullptr);
  SPlanFacts::footprints.push_back({Type(41), square});
  // Applying again must size the mask anew: the square at (2, 1) now reaches one column and one
  // row further, giving 3 + 2 + 2 = 7 columns and 2 + 1 + 2 = 5 rows.
  plan->ApplyToPlace();
  EXPECT_EQ(plan->m_Mask.width, 7);
  DWORD set = 0;
  for (LONG y = 0; y < 5; ++y)
    for (LONG x = 0; x < 7; ++x) set += plan->m_Mask.TestCell(x, y) ? 1 : 0;
  // One cell for the type without a footprint plus those of the square; the anchor adds none.
  EXPECT_EQ(set, 1u + static_cast<DWORD>(square->iNumCells));
}

TEST_F(AIBasePlanTest, FinaliseGivesEachPlacementsMeanFeatureDistance) {
  CAIBasePlan* plan = NewPlan();
  plan->AddPlacement(0, 0, Type(98));
  plan->AddPlacement(10, 0, Type(42));
  plan->AddFeature(4, 0, Type(145550121));
  plan->AddFeature(0, 8, Type(163791455));
  plan->Finalise();
  const CAIBasePlan::CNode* first = plan->FirstPlacement();
  const auto* second = static_cast<const CAIBasePlan::CNode*>(first->next);
  // Four cells to the first feature and eight to the second, both along an axis.
  EXPECT_FLOAT_EQ(first->m_fValue, (4.0f + 8.0f) / 2.0f);
  // This pair lies on a diagonal, so the expected value comes from the grid's own distance
  // function and not from an assumed formula.
  const float farSecond = GridShapeCellDistance(CellPos{10, 0, 0}, FindGridShape(0), CellPos{0, 8, 0},
                                                FindGridShape(0), 0);
  EXPECT_FLOAT_EQ(second->m_fValue, (6.0f + farSecond) / 2.0f);
  // Despite its name this is the sum of the placements' values, 6 + (6 + farSecond) / 2. It is
  // divided by the number of features but not by the number of placements.
  EXPECT_FLOAT_EQ(plan->m_fAverageDistance, (12.0f + 6.0f + farSecond) / 2.0f);
  // Without features every value and the average are 0.
  CAIBasePlan* bare = NewPlan();
  bare->AddPlacement(0, 0, Type(98));
  bare->Finalise();
  EXPECT_EQ(bare->FirstPlacement()->m_fValue, 0.0f);
  EXPECT_EQ(bare->m_fAverageDistance, 0.0f);
}

TEST_F(AIBasePlanTest, FourQuarterTurnsAndTwoMirrorsGiveBackTheOffsetsOfSquareFootprints) {
  struct SCase {
    SHORT x, y;
    LONG side;
  };
  const SCase cases[] = {{10, -5, 1}, {6, -4, 2}, {-9, 8, 3}, {0, 12, 2}, {-3, -3, 1}};
  // The side of the anchor footprint varies separately from the turned one, because the turn is
  // about the anchor's centre and both sizes enter the result.
  for (LONG first : {1, 2, 3}) {
    for (const SCase& c : cases) {
      SHORT x = c.x;
      SHORT y = c.y;
      for (int i = 0; i < 4; ++i) CAIBasePlan::TransformOffset(x, y, c.side, c.side, first, first, false, false, &x, &y);
      EXPECT_EQ(x, c.x);
      EXPECT_EQ(y, c.y);
      // Starts from the offsets the four turns gave back, so an error there would show up here
      // too.
      for (int i = 0; i < 2; ++i) CAIBasePlan::TransformOffset(x, y, c.side, c.side, first, first, true, false, &x, &y);
      EXPECT_EQ(x, c.x);
      EXPECT_EQ(y, c.y);
      // The width-only arithmetic gives the same for squares.
      for (bool mirror : {false, true}) {
        SHORT ax = 0, ay = 0, bx = 0, by = 0;
        CAIBasePlan::TransformOffset(c.x, c.y, c.side, c.side, first, first, mirror, false, &ax, &ay);
        CAIBasePlan::TransformOffset(c.x, c.y, c.side, c.side, first, first, mirror, true, &bx, &by);
        EXPECT_EQ(ax, bx);
        EXPECT_EQ(ay, by);
      }
    }
  }
  // One turn of a 1 x 1 at (10, -5) about a 1 x 1 anchor: (5, 10).
  SHORT x = 0, y = 0;
  // For single cells a quarter turn takes (x, y) to (-y, x), and the mirror below takes it to (x,
  // -y).
  CAIBasePlan::TransformOffset(10, -5, 1, 1, 1, 1, false, false, &x, &y);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 10);
  CAIBasePlan::TransformOffset(10, -5, 1, 1, 1, 1, true, false, &x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 5);
}

TEST_F(AIBasePlanTest, AThreeByTwoFootprintTurnsAboutItsOwnCentre) {
  // At (4, 0) beside a 2 x 2 anchor: centre (5.5, 1) − (1, 1) = (4.5, 0),
  // turned (0, 4.5), so the footprint's corner is (1 − 1.5, 1 + 4.5 − 1).
  SHORT x = 0, y = 0;
  // The exact corner is (-0.5, 4.5), because 3 is odd and 2 is even; both halves come out as the
  // next higher whole cell, 0 and 5.
  CAIBasePlan::TransformOffset(4, 0, 3, 2, 2, 2, false, false, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 5);
  // The width-only arithmetic puts it one cell further in x.
  SHORT wx = 0, wy = 0;
  CAIBasePlan::TransformOffset(4, 0, 3, 2, 2, 2, false, true, &wx, &wy);
  EXPECT_EQ(wx, -1);
  EXPECT_EQ(wy, 5);
  // Through Transform, with the footprints of the shape table.
  CGridShape* square = FindShape(GRIDSHAPE_SQUARE, 2, 2);
  // A footprint of 3 x 2 cells (the turn reads only its size).
  CGridShape boxShape{};
  // Unequal sides are what make the two ways of computing differ; for squares they agree.
  boxShape.ucSizeX = 3;
  boxShape.ucSizeY = 2;
  CGridShape* box = &boxShape;
  SPlanFacts::footprints = {{Type(98), square}, {Type(42), box}};
  CAIBasePlan* plan = NewPlan();
  plan->AddPlacement(0, 0, Type(98));
  plan->AddPlacement(4, 0, Type(42));
  // Without a list the caller owns the turned plan, so it is pushed to plans for TearDown.
  CAIBasePlan* turned = plan->Transform(false, nullptr);
  plans.push_back(turned);
  // An x of 0 shows that Transform uses both sides of the footprint; the width-only way would give
  // -1.
  EXPECT_EQ(Offsets(*turned), (std::vector<std::pair<SHORT, SHORT>>{{0, 0}, {0, 5}}));
}

TEST_F(AIBasePlanTest, TransformKeepsNamePlaceAndTypesAndCollectsTheFeaturesAgain) {
  CAIBasePlan* plan = NewPlan(30, 30);
  plan->m_sName = "AllAir";
  plan->m_bKind = 1;
  // Arbitrary nonzero values, so that a parameter lost in the turn would be noticed.
  plan->m_awParam[1] = 7;
  plan->m_adwParam[2] = 9;
  plan->AddPlacement(0, 0, Type(98));
  plan->AddPlacement(10, -5, Type(42));
  plan->AddPlacement(-2, 7, Type(41));
  // This feature must not reappear in the turned plan, whose features come from the entities near
  // the place.
  plan->AddFeature(-12, 0, Type(145550121));
  SEntity* gold = world.Spawn(GetEntityTypeIndexByUniqueId(145550121), 13, 25, 33);
  SEntity* tree = world.Spawn(GetEntityTypeIndexByUniqueId(163791455), 13, 34, 28);
  SEntity* other = world.Spawn(GetEntityTypeIndexByUniqueId(37), 13, 31, 31);
  ASSERT_TRUE(gold != nullptr && tree != nullptr && other != nullptr);
  // Kinds 0 and 3 count as features and kind 1 does not, so two of the three entities should be
  // collected.
  SPlanFacts::near = {{gold, 0}, {tree, 3}, {other, 1}};
  CAIChain list;
  // The list takes the turned plan, as it does those made further down. They must not go into
  // plans as well, or they would be deleted twice.
  CAIBasePlan* turned = plan->Transform(false, &list);
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(turned->m_sName, "AllAir");
  EXPECT_EQ(turned->m_awParam[1], 7);
  EXPECT_EQ(turned->m_adwParam[2], 9u);
  EXPECT_EQ(turned->m_sAnchorX, 30);
  // Each offset goes from (x, y) to (-y, x), so (-2, 7) becomes (-7, -2), and the list order
  // stays.
  EXPECT_EQ(Offsets(*turned), (std::vector<std::pair<SHORT, SHORT>>{{0, 0}, {5, 10}, {-7, -2}}));
  const auto* p = static_cast<const CAIBasePlan::CNode*>(turned->FirstPlacement()->next);
  EXPECT_EQ(p->m_pType, Type(42));
  // Features of kinds 0 and 3, at their cells less the anchor.
  ASSERT_EQ(turned->m_dwFeatureCount, 2u);
  // Entity cell (25, 33) less the anchor (30, 30). Features are stored as found and are not turned
  // with the buildings.
  EXPECT_EQ(turned->FirstFeature()->m_sX, -5);
  EXPECT_EQ(turned->FirstFeature()->m_sY, 3);
  EXPECT_EQ(static_cast<const CAIBasePlan::CNode*>(turned->FirstFeature()->next)->m_pType, Type(163791455));
  // Four turns give the plan back.
  CAIBasePlan* again = turned;
  // Three more turns on top of the one already made.
  for (int i = 0; i < 3; ++i) again = again->Transform(false, &list);
  EXPECT_EQ(Offsets(*again), Offsets(*plan));
  list.DeleteAll();
}

// ---- The base-plan part.

class AIBasePlanPartTest : public AIBasePlanTest {
 protected:
  // The part goes before the base class takes down the player and facts it works with. A test that
  // made no part leaves it null.
  void TearDown() override {
    if (part != nullptr) part->Delete();
    part = nullptr;
    AIBasePlanTest::TearDown();
  }
  CAIPBasePlan* MakePart() {
    part = AINew<CAIPBasePlan>(player, player);
    return part;
  }
  // The parameters are nonzero so that a test can tell whether a plan took them over from the
  // place or kept its own.
  SAIBasePlanPlace Place(SHORT x, SHORT y) {
    SAIBasePlanPlace place;
    place.sAnchorX = x;
    place.sAnchorY = y;
    place.mpPlace.FromCell(world.MapEntity()->Id, x, y);
    place.awParam[0] = 3;
    place.adwParam[0] = 11;
    return place;
  }
  // Counts from 0 in table order and gives null past the end.
  CAIBasePlan* Template(int n) {
    _VElement* e = part->m_Plans.head;
    for (int i = 0; i < n && e != nullptr; ++i) e = e->next;
    return static_cast<CAIBasePlan*>(e);
  }
  CAIPBasePlan* part = nullptr;
};

TEST_F(AIBasePlanPartTest, TheThreeAirTemplatesHoldTheTableNodesInOrder) {
  MakePart();
  ASSERT_EQ(part->m_Plans.count, 3);
  EXPECT_EQ(part->m_Placed.count, 0);
  EXPECT_EQ(part->m_Variants.count, 0);
  DWORD count = 0;
  const SAIPlanTemplate* table = AIAirPlanTemplates(&count);
  ASSERT_EQ(count, 3u);
  for (int t = 0; t < 3; ++t) {
    const CAIBasePlan* plan = Template(t);
    EXPECT_TRUE(plan->IsTemplate());
    EXPECT_EQ(plan->m_sName, "AllAir");
    EXPECT_EQ(plan->m_bKind, table[t].bKind);
    EXPECT_EQ(plan->m_sAnchorX, table[t].sAnchorX);
    EXPECT_EQ(plan->m_sAnchorY, table[t].sAnchorY);
    // The counts are asserted before the walk, because the loops below follow the list without
    // checking for its end.
    ASSERT_EQ(plan->m_Features.count, static_cast<LONG>(table[t].dwFeatureCount));
    ASSERT_EQ(plan->m_Placements.count, static_cast<LONG>(table[t].dwPlacementCount));
    const _VElement* e = plan->m_Features.head;
    for (DWORD i = 0; i < table[t].dwFeatureCount; ++i, e = e->next) {
      const auto* node = static_cast<const CAIBasePlan::CNode*>(e);
      EXPECT_EQ(node->m_sX, table[t].pFeatures[i].sX);
      EXPECT_EQ(node->m_sY, table[t].pFeatures[i].sY);
      EXPECT_EQ(node->m_pType->etiIndex.dwUniqueId, table[t].pFeatures[i].dwTypeId);
    }
    e = plan->m_Placements.head;
    for (DWORD i = 0; i < table[t].dwPlacementCount; ++i, e = e->next) {
      const auto* node = static_cast<const CAIBasePlan::CNode*>(e);
      EXPECT_EQ(node->m_sX, table[t].pPlacements[i].sX);
      EXPECT_EQ(node->m_sY, table[t].pPlacements[i].sY);
      EXPECT_EQ(node->m_pType->etiIndex.dwUniqueId, table[t].pPlacements[i].dwTypeId);
    }
    // Finalised: the anchor's mean distance to the five features.
    EXPECT_GT(plan->FirstPlacement()->m_fValue, 0.0f);
  }
  // The first rows of the table as the layout gives them.
  EXPECT_EQ(table[0].pPlacements[1].sX, 10);
  EXPECT_EQ(table[0].pPlacements[1].sY, -5);
  EXPECT_EQ(table[0].pPlacements[1].dwTypeId, 40u);
  EXPECT_EQ(table[2].pFeatures[2].sX, 22);
  EXPECT_EQ(table[2].sAnchorX, 276);
}

TEST_F(AIBasePlanPartTest, FindPlanWithoutATemplateOfTheKindIsNullAndChangesNothing) {
  MakePart();
  // The table has kinds 0 and 1 only; the next call has a valid kind but a name that no template
  // carries.
  EXPECT_EQ(part->FindPlan(Place(30, 30), 2, nullptr), nullptr);
  EXPECT_EQ(part->FindPlan(Place(30, 30), 0, "Other"), nullptr);
  EXPECT_EQ(part->m_Plans.count, 3);
  EXPECT_EQ(part->m_Placed.count, 0);
  EXPECT_EQ(part->m_Variants.count, 0);
}

TEST_F(AIBasePlanPartTest, ATemplateThatFitsNowhereLeavesTheListsAsTheyWere) {
  MakePart();
  // Refuses all eight orientations, so each is built, rejected and then deleted.
  SPlanFacts::refuseAll = true;
  EXPECT_EQ(part->Instantiate(Template(0), Place(30, 30)), nullptr);
  EXPECT_EQ(part->m_Variants.count, 0);
  EXPECT_EQ(part->m_Placed.count, 0);
  // The template keeps its anchor and parameters.
  EXPECT_EQ(Template(0)->m_sAnchorX, 34);
  EXPECT_EQ(Template(0)->m_sAnchorY, 158);
  // The place carries 3 here, so a 0 shows that the template got its own parameters back after the
  // failed search.
  EXPECT_EQ(Template(0)->m_awParam[0], 0);
}

TEST_F(AIBasePlanPartTest, OfEqualScoresTheEarlierOrientationIsKept) {
  MakePart();
  CAIBasePlan* templ = Template(0);
  // No features on the map: every orientation scores the same, so the
  // unturned copy is kept.
  CAIBasePlan* plan = part->FindPlan(Place(30, 30), 0, "AllAir");
  ASSERT_NE(plan, nullptr);
  EXPECT_FALSE(plan->IsTemplate());
  // All placement values of the variants are 0 here, so each orientation scores the sum of the
  // template's own values, and only the order of trial decides.
  EXPECT_EQ(Offsets(*plan), Offsets(*templ));
  EXPECT_EQ(plan->m_sAnchorX, 30);
  EXPECT_EQ(plan->m_awParam[0], 3);
  EXPECT_EQ(part->m_Placed.count, 1);
  EXPECT_EQ(part->m_Variants.count, 0);
  EXPECT_EQ(templ->m_sAnchorX, 34);
  // With the unturned second placement refused the first quarter turn is
  // the earliest that fits, then the second, ... then the mirrored plan.
  const auto [x1, y1] = Offsets(*templ)[1];
  std::vector<std::pair<SHORT, SHORT>> seconds;
  SHORT x = x1;
  SHORT y = y1;
  seconds.emplace_back(x, y);
  for (int i = 0; i < 3; ++i) {
    CAIBasePlan::TransformOffset(x, y, 1, 1, 1, 1, false, false, &x, &y);
    seconds.emplace_back(x, y);
  }
  // Mirrors the original offset, not the last turn, just as Instantiate does.
  CAIBasePlan::TransformOffset(x1, y1, 1, 1, 1, 1, true, false, &x, &y);
  seconds.emplace_back(x, y);
  for (size_t k = 1; k < seconds.size(); ++k) {
    // The refusals add up: round k blocks the orientation that won before it, so the search has to
    // move on by one. For k = 1 the cell is (50, 35).
    SPlanFacts::refused.insert({static_cast<SHORT>(40 + seconds[k - 1].first), static_cast<SHORT>(40 + seconds[k - 1].second)});
    CAIBasePlan* made = part->Instantiate(templ, Place(40, 40));
    ASSERT_NE(made, nullptr) << k;
    EXPECT_EQ(Offsets(*made)[1], seconds[k]) << k;
    EXPECT_EQ(part->m_Variants.count, 0);
  }
}

TEST_F(AIBasePlanPartTest, AFittingPlacedPlanIsFoundBeforeAnyTemplateIsTried) {
  MakePart();
  CAIBasePlan* first = part->FindPlan(Place(30, 30), 1, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(part->m_Placed.count, 1);
  // Making the first plan already ran placement tests, so the counter restarts for the reuse
  // alone.
  SPlanFacts::canPlaceCalls = 0;
  EXPECT_EQ(part->FindPlan(Place(30, 30), 1, nullptr), first);
  EXPECT_EQ(part->m_Placed.count, 1);
  // One Fits of the placed plan, no orientation tried.
  EXPECT_EQ(SPlanFacts::canPlaceCalls, first->CountPlacements() - 1);
  // Another anchor makes a new one.
  EXPECT_NE(part->FindPlan(Place(32, 30), 1, nullptr), first);
  EXPECT_EQ(part->m_Placed.count, 2);
}

// The part of a player whose table lacks some of the ids: those nodes are
// left out.
class AIBasePlanPartMissingTypes : public AITest {};

TEST_F(AIBasePlanPartMissingTypes, ATypeTheTableLacksLeavesItsNodeOut) {
  EnsureGridTables();
  AITest::SetUp();
  // A function cannot be defined inside another, so a local struct carries the one whose address
  // the world needs.
  struct SFewTypes {
    static void Add(std::vector<SEntityType>& types) {
      // One building from the first layout's start, one that it uses twice, and the feature type
      // that occurs four times in each template.
      for (DWORD id : {98u, 42u, 163791455u}) {
        SEntityType& type = types.emplace_back();
        type.szName = "Few";
        type.etiIndex.index = static_cast<WORD>(types.size() - 1);
        type.etiIndex.dwUniqueId = id;
        type.cType = 2;
        type.SquareBaseShell = std::make_unique<SquareBaseShell>();
        type.OnWorldShell = std::make_unique<OnWorldShell>();
        type.DieShell = std::make_unique<DieShell>();
        CAOnWorld::InitShellCentreOffset(type);
      }
    }
  };
  // Must outlive the part, whose nodes point at the types of this world.
  CTestWorld few({0, 1, 13}, kTestMapSize, &SFewTypes::Add);
  CAIPlayer& player = NewPlayer(1);
  CAIPBasePlan* part = AINew<CAIPBasePlan>(&player, &player);
  const auto* first = static_cast<const CAIBasePlan*>(part->m_Plans.head);
  // Template 1: the four tree features, and the hall and two outposts.
  EXPECT_EQ(first->m_Features.count, 4);
  ASSERT_EQ(first->m_Placements.count, 3);
  EXPECT_EQ(first->FirstPlacement()->m_pType->etiIndex.dwUniqueId, 98u);
  const auto* second = static_cast<const CAIBasePlan*>(first->next);
  // None of the second layout's building types exist here, yet the plan stays in the list with no
  // placements, and finalising it must cope with that.
  EXPECT_EQ(second->m_Placements.count, 0);
  // Deleted by hand, before the world goes out of scope at the end of the test.
  part->Delete();
}

}  // namespace
