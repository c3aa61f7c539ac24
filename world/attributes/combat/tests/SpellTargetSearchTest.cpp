// The spells' target search: area kinds, the filter, the box and the
// sector of circle searches.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "world/areas/AreaEntity.h"
#include "world/attributes/combat/OnDamage.h"
#include "world/attributes/combat/SpellTargetSearch.h"
#include "world/attributes/control/tests/ActionTestElements.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/EntityQuery.h"
#include "world/entities/WorldAccess.h"
#include "world/math/FastMath.h"
#include "world/shapes/EntityDistance.h"
#include "world/tests/BucketEntityGrid.h"
#include "world/tests/ShapeTableFixture.h"

namespace {

// Accepts only the entities of the test (the world has map, root and
// player entities too).
class SpellTestOnly : public ISpellTargetCallback {
 public:
  // Membership in the set decides alone and the first argument is ignored, so one object serves
  // any caster. An empty set refuses everything, so a test must insert its entities before it
  // searches.
  bool Accept(SEntity*, SEntity* entity) override { return allowed.count(entity) != 0; }
  std::set<SEntity*> allowed;
};

// Owners 1 and 3 are allies, 1 and 4 neutral, every other pair enemies.
LONG SpellTestRelation(int player, int other) {
  if (player == other) return 0;
  // The pair is sorted so that the relation is symmetric: (3, 1) becomes a = 1, b = 3 and gives 0,
  // just as (1, 3) does.
  const int a = player < other ? player : other;
  const int b = player < other ? other : player;
  if (a == 1 && b == 3) return 0;
  if (a == 1 && b == 4) return 1;
  return 2;
}

// The defaults switch off what a test does not ask for: no flags, relation mode 0, which lets
// every owner pass, and a damage kind far past the fixture's three, so that immunity plays no
// part. The radius stays at 20, wide enough for the distances used in the circle tests.
SpellTargetSpec SpellCriteria(BYTE areaKind, DWORD flags = 0, BYTE relationMode = 0, DWORD damageKind = 0xFFFFFFFFu) {
  SpellTargetSpec criteria{};
  criteria.dwDamageKind = damageKind;
  criteria.dwFlags = flags;
  criteria.fRadius = 20.0f;
  criteria.bAreaKind = areaKind;
  criteria.bRelationMode = relationMode;
  return criteria;
}

class SpellTargetFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The relation function is a global pointer. It is saved here and put back in TearDown, or
    // later tests in the same process would keep using this table.
    m_pfnSavedRelation = g_pfnAreaRelation;
    g_pfnAreaRelation = &SpellTestRelation;
    // The caster belongs to owner 1, so the relation table is read from owner 1's side. Unit also
    // adds it to the allowed set, which is why searches over every entity list the caster itself.
    caster = Unit(1, 4, 4);
  }
  void TearDown() override { g_pfnAreaRelation = m_pfnSavedRelation; }

  SEntity* Unit(BYTE owner, SHORT x, SHORT y, WORD type = TT_SOLDIER) {
    SEntity* e = w.Spawn(type, x, y, owner);
    only.allowed.insert(e);
    return e;
  }
  // Runs one whole search, Start, then Next until null, then End, and keeps the order of the
  // finds. The world and the context are null and the angles and box sizes zero, so this helper
  // suits the focus and all-entity kinds; the circle tests have their own.
  std::vector<SEntity*> Find(const SpellTargetSpec& criteria, SEntity* focus) {
    CSpellTargetSearch search;
    search.Start(criteria, &only, nullptr, nullptr, {0.0f, 0.0f, 0.0f}, caster, focus, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    std::vector<SEntity*> found;
    while (SEntity* e = search.Next()) found.push_back(e);
    search.End();
    return found;
  }
  // Asks the filter directly, with no search, callback or focus involved. A failure here therefore
  // lies in the filter's own rules and not in how the candidates are walked.
  bool Passes(const SpellTargetSpec& criteria, SEntity* entity) {
    return SpellTargetFilter::Accept(criteria, caster, nullptr, entity, nullptr);
  }

  // Three damage kinds, 0 to 2, exist while a test runs. Declared before the world, the scope is
  // set up before it and torn down after it.
  DamageKindsScope kinds{3};
  CAttributeTestWorld w;
  SpellTestOnly only;
  SEntity* caster = nullptr;
  PFN_AREARELATION m_pfnSavedRelation = nullptr;
};

TEST_F(SpellTargetFilterTest, TheFocusSearchReturnsTheFocusAtMostOnce) {
  SEntity* enemy = Unit(2, 6, 6);
  CSpellTargetSearch search;
  search.Start(SpellCriteria(kSpellAreaFocus), nullptr, nullptr, nullptr, {0, 0, 0}, caster, enemy, 0, 0, 0, 0, 0);
  EXPECT_EQ(search.Next(), enemy);
  EXPECT_EQ(search.Next(), nullptr);
  // The third call shows that an exhausted search stays exhausted and does not hand out the focus
  // again.
  EXPECT_EQ(search.Next(), nullptr);
  // A focus that fails the filter: none at once, and none after.
  search.Start(SpellCriteria(kSpellAreaFocus, kSpellTargetNotFocus), nullptr, nullptr, nullptr, {0, 0, 0}, caster,
               enemy, 0, 0, 0, 0, 0);
  EXPECT_EQ(search.Next(), nullptr);
  EXPECT_EQ(search.Next(), nullptr);
  // Area kinds the search does not know find nothing.
  search.Start(SpellCriteria(5), nullptr, nullptr, nullptr, {0, 0, 0}, caster, enemy, 0, 0, 0, 0, 0);
  EXPECT_EQ(search.Next(), nullptr);
}

TEST_F(SpellTargetFilterTest, OnlyTheDeadFlagFindsCorpses) {
  SEntity* living = Unit(2, 6, 6);
  SEntity* corpse = Unit(2, 8, 6);
  // A nonzero DeadTime is what makes an entity count as dead here; the value itself does not
  // matter to these checks.
  corpse->DeadTime = 330;
  EXPECT_EQ(Find(SpellCriteria(kSpellAreaFocus, kSpellTargetDead), corpse), (std::vector<SEntity*>{corpse}));
  EXPECT_EQ(Find(SpellCriteria(kSpellAreaFocus), corpse), (std::vector<SEntity*>{}));
  // The dead flag swaps the condition and does not widen it: with it a living focus is refused,
  // just as a corpse is refused without it.
  EXPECT_EQ(Find(SpellCriteria(kSpellAreaFocus, kSpellTargetDead), living), (std::vector<SEntity*>{}));
  // The searches over every entity walk the living alone.
  EXPECT_EQ(Find(SpellCriteria(kSpellAreaAll), nullptr), (std::vector<SEntity*>{caster, living}));
  // The walk offers only living entities and the flag accepts only dead ones, so no entity can
  // meet both conditions.
  EXPECT_EQ(Find(SpellCriteria(kSpellAreaAll, kSpellTargetDead), nullptr), (std::vector<SEntity*>{}));
}

TEST_F(SpellTargetFilterTest, AFactorOfAThousandthMakesImmune) {
  SEntity* enemy = Unit(2, 6, 6);
  // The resistance points belong to the entity type, not to the entity, so this write reaches
  // whatever shares the type. The reference is to the vector itself and stays good when assign
  // resizes it.
  auto& points = const_cast<SEntityType*>(enemy->pType)->onDamage.resistances;
  points.assign(3, SDamageResistance{0.0f, 0.0f, 1.0f});
  struct SCase {
    float factor;
    float offset;
    DWORD flags;
    bool found;
  };
  // The limit lies between the rows: 0.001 is immune and 0.002 is not. An offset of -0.0015 brings
  // 0.002 down to 0.0005, which is under the limit; when the offset is left out, the point's own
  // 0.002 counts and the enemy is found.
  const SCase cases[] = {
      {0.001f, 0.0f, 0, false},
      {0.002f, 0.0f, 0, true},
      {0.0f, 0.0f, 0, false},
      // The offsets count, unless the flags are exactly 0x8000.
      {0.002f, -0.0015f, 0, false},
      {0.002f, -0.0015f, kSpellTargetOwnPointOnly, true},
      {0.002f, -0.0015f, kSpellTargetOwnPointOnly | kSpellTargetDead, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.factor << " " << c.offset << " " << c.flags);
    points[1].fImpression = c.factor;
    SOnDamageRecord* record = AOnDamage::GetRecord(enemy);
    // The record belongs to the entity and outlives a row, so offsets left from the row before
    // would add up with the new one.
    record->Offsets.clear();
    if (c.offset != 0.0f) AOnDamage::AddOffset(record, 1, {0.0f, 0.0f, c.offset});
    const bool found = Find(SpellCriteria(kSpellAreaFocus, c.flags, 0, 1), enemy).size() == 1;
    EXPECT_EQ(found, c.found);
  }
}

// Two limits are in play: the number of kinds in the game data, three here, and the number of
// points of the type, two here. A kind without a point must be let through and must not be looked
// up past the end of the list.
TEST_F(SpellTargetFilterTest, AKindPastTheEntitysPointsDoesNotMakeImmune) {
  SEntity* enemy = Unit(2, 6, 6);
  auto& points = const_cast<SEntityType*>(enemy->pType)->onDamage.resistances;
  points.assign(2, SDamageResistance{0.0f, 0.0f, 0.0f});
  // Kind 1: the last point, factor 0: immune. Kind 2 is a kind of the game
  // data the type has no point for; kind 3 no kind at all.
  EXPECT_FALSE(Passes(SpellCriteria(kSpellAreaFocus, 0, 0, 1), enemy));
  EXPECT_TRUE(Passes(SpellCriteria(kSpellAreaFocus, 0, 0, 2), enemy));
  EXPECT_TRUE(Passes(SpellCriteria(kSpellAreaFocus, 0, 0, 3), enemy));
}

TEST_F(SpellTargetFilterTest, RelationModesAndTheOwnersThatAlwaysPass) {
  SEntity* own = Unit(1, 6, 6);
  SEntity* ally = Unit(3, 6, 8);
  SEntity* neutral = Unit(4, 6, 10);
  SEntity* enemy = Unit(2, 6, 12);
  SEntity* slot12 = Unit(12, 8, 6);
  SEntity* slot13 = Unit(13, 8, 8);
  struct SCase {
    BYTE mode;
    DWORD flags;
    std::vector<SEntity*> found;
  };
  // Mode 0 takes everyone, 1 the enemies, 2 relation 0 (own and allied), 3 the neutral and 4 the
  // caster's owner alone. Owners 12 and 13 are plain enemies in the test's table, so in mode 4
  // they appear only through their flags. The last row shows a flag adding the neutral to mode 2.
  const std::vector<SCase> cases = {
      {0, 0, {caster, own, ally, neutral, enemy, slot12, slot13}},
      {1, 0, {enemy, slot12, slot13}},
      {2, 0, {caster, own, ally}},
      {3, 0, {neutral}},
      {4, 0, {caster, own}},
      {4, kSpellTargetOwner12, {caster, own, slot12}},
      {4, kSpellTargetOwner13, {caster, own, slot13}},
      {2, kSpellTargetRelation1, {caster, own, ally, neutral}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.mode) << " " << c.flags);
    std::vector<SEntity*> found = Find(SpellCriteria(kSpellAreaAll, c.flags, c.mode), nullptr);
    // The sets make the comparison independent of the walk's order; the size check after it
    // catches an entity that is returned twice, which a set would hide.
    EXPECT_EQ(std::set<SEntity*>(found.begin(), found.end()), std::set<SEntity*>(c.found.begin(), c.found.end()));
    EXPECT_EQ(found.size(), c.found.size());
  }
  // The focus passes whatever the relation with 0x0100; without a caster
  // every relation passes.
  EXPECT_TRUE(SpellTargetFilter::Accept(SpellCriteria(kSpellAreaAll, kSpellTargetFocusAlways, 1), caster, own, own, nullptr));
  EXPECT_FALSE(SpellTargetFilter::Accept(SpellCriteria(kSpellAreaAll, 0, 1), caster, own, own, nullptr));
  EXPECT_TRUE(SpellTargetFilter::Accept(SpellCriteria(kSpellAreaAll, 0, 1), nullptr, nullptr, own, nullptr));
  // A null entity is refused even under the most permissive spec.
  EXPECT_FALSE(SpellTargetFilter::Accept(SpellCriteria(kSpellAreaAll), caster, nullptr, nullptr, nullptr));
}

TEST_F(SpellTargetFilterTest, TerrainFlagsMarksAndTheMarkerType) {
  SEntity* enemy = Unit(2, 6, 6);
  SEntityType& type = *const_cast<SEntityType*>(enemy->pType);
  // Each terrain flag demands its own index, so the pair of checks is run once with index 1 and
  // once with 0, and the answers must change places.
  type.cTerrainIndex = 1;
  EXPECT_FALSE(Passes(SpellCriteria(kSpellAreaAll, kSpellTargetTerrain0), enemy));
  EXPECT_TRUE(Passes(SpellCriteria(kSpellAreaAll, kSpellTargetTerrain1), enemy));
  type.cTerrainIndex = 0;
  EXPECT_TRUE(Passes(SpellCriteria(kSpellAreaAll, kSpellTargetTerrain0), enemy));
  EXPECT_FALSE(Passes(SpellCriteria(kSpellAreaAll, kSpellTargetTerrain1), enemy));
  enemy->dwFlagsExtra = 0x8;
  EXPECT_FALSE(Passes(SpellCriteria(kSpellAreaAll, kSpellTargetNoExtraBit3), enemy));
  EXPECT_TRUE(Passes(SpellCriteria(kSpellAreaAll), enemy));
  // The bit is cleared again so that the checks below fail or pass for one reason at a time.
  enemy->dwFlagsExtra = 0;
  // The marker type passes at once, even dead and in the wrong relation.
  enemy->DeadTime = 33;
  type.etiIndex.dwUniqueId = kSpellTargetMarkerTypeUniqueId;
  EXPECT_TRUE(Passes(SpellCriteria(kSpellAreaAll, kSpellTargetMarkerType, 4), enemy));
  // The same dead entity of the same type fails once the flag is gone, so the type id alone does
  // not open the filter.
  EXPECT_FALSE(Passes(SpellCriteria(kSpellAreaAll, 0, 4), enemy));
  enemy->DeadTime = 0;
  // The exclusion marks of the spell code.
  SQueryMarkBuffer* marks = AcquireQueryMarkBuffer("spell", __LINE__);
  ASSERT_NE(marks, nullptr);
  marks->Mark(enemy);
  g_pSpellTargetExclusion = marks;
  EXPECT_FALSE(Passes(SpellCriteria(kSpellAreaAll), enemy));
  // The exclusion pointer is a global the filter consults, so it must be null again before the
  // buffers are reset and before another test runs.
  g_pSpellTargetExclusion = nullptr;
  EXPECT_TRUE(Passes(SpellCriteria(kSpellAreaAll), enemy));
  ResetQueryMarkBuffers();
}

TEST_F(SpellTargetFilterTest, StartingFromAContextUsesItsTargetAsFocusAndItsSourceAsCaster) {
  SEntity* enemy = Unit(2, 6, 6);
  SActionContext context{};
  context.dwTarget = ActionEntityHandle(enemy);
  context.dwCaster = ActionEntityHandle(caster);
  CSpellTargetSearch search;
  search.StartFromContext(SpellCriteria(kSpellAreaFocus, 0, 1), nullptr, &context, 0, 0, 0, 0, 0);
  EXPECT_EQ(search.Next(), enemy);
  // The caster's relation decides: its own unit is no enemy.
  context.dwTarget = ActionEntityHandle(Unit(1, 7, 7));
  // The search is started again on the changed context without an End between, and it must take up
  // the new target and forget the enemy it had found.
  search.StartFromContext(SpellCriteria(kSpellAreaFocus, 0, 1), nullptr, &context, 0, 0, 0, 0, 0);
  EXPECT_EQ(search.Next(), nullptr);
}

// The world grid of the circle searches: bucket chains of map cells (two
// world units each) over 64 x 64 cells.
class SpellSearchTestGrid : public CBucketEntityGrid {
 public:
  SpellSearchTestGrid() : CBucketEntityGrid(64) {}
};

class SpellCircleSearchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureShapeTable(); }

  // An entity of owner 2 at the point (world units).
  SEntity* At(float x, float y) {
    // Spawn takes whole numbers, so a point such as 13.57 is cut to 13. The exact position is
    // written over it afterwards, and the entity enters the grid only once that position stands.
    SEntity* e = w.Spawn(TT_SOLDIER, static_cast<SHORT>(x), static_cast<SHORT>(y), 2);
    e->fpPos = {x, y, 0.0f};
    e->fpCenterPos = e->fpPos;
    grid.Put(e);
    only.allowed.insert(e);
    return e;
  }
  std::set<SEntity*> Find(BYTE areaKind, float minAngle, float maxAngle, float boxA, float boxB) {
    SpellTargetSpec criteria = SpellCriteria(areaKind);
    CSpellTargetSearch search;
    // The circle's centre is fixed at (20, 20), wherever the caster stands, and the caster serves
    // as focus too. The angles and the box sizes come from the test, and a pair of zeros leaves
    // that check out.
    search.Start(criteria, &only, &world, nullptr, {20.0f, 20.0f, 0.0f}, caster, caster, minAngle, maxAngle, 0.0f, boxA,
                 boxB);
    std::set<SEntity*> found;
    while (SEntity* e = search.Next()) found.insert(e);
    search.End();
    return found;
  }

  CAttributeTestWorld w;
  SpellSearchTestGrid grid;
  SWorld world;
  SpellTestOnly only;
  SEntity* caster = nullptr;
};

TEST_F(SpellCircleSearchTest, TheBoxTurnsWithTheCastersHeading) {
  caster = At(20.0f, 20.0f);
  // Without footprints an entity's half size is 1.0: it passes while its
  // centre lies within 2.0 outside the box.
  SEntity* ahead = At(20.0f, 27.0f);
  SEntity* beyond = At(20.0f, 29.0f);
  SEntity* side = At(23.0f, 20.0f);
  SEntity* wide = At(25.0f, 20.0f);
  // The distances below are worked out from this half size, so the test stops here if it is
  // different.
  ASSERT_EQ(GetEntityHalfSize(ahead), 1.0f);
  caster->Dir = 0.0f;
  // At heading 0 the box reaches 2 along x and 6 along y, and 2 more with the margin. Ahead is 7
  // off in y, under 8, and side 3 off in x, under 4; beyond at 9 and wide at 5 fall outside.
  EXPECT_EQ(Find(kSpellAreaCircle, 0, 0, 2.0f, 6.0f), (std::set<SEntity*>{caster, ahead, side}));
  caster->Dir = 90.0f;
  // A quarter turn swaps the axes: wide, 5 off in x, is now under 8, while ahead, 7 off in y, is
  // over 4.
  EXPECT_EQ(Find(kSpellAreaCircle, 0, 0, 2.0f, 6.0f), (std::set<SEntity*>{caster, side, wide}));
  // A box with a = 0 (or b = 0) tests nothing.
  const std::set<SEntity*> all{caster, ahead, beyond, side, wide};
  EXPECT_EQ(Find(kSpellAreaCircle, 0, 0, 0.0f, 6.0f), all);
  EXPECT_EQ(Find(kSpellAreaCircle, 0, 0, 2.0f, 0.0f), all);
  // Nor does it for the other area kinds.
  EXPECT_EQ(Find(kSpellAreaAll, 0, 0, 2.0f, 6.0f), all);
}

TEST_F(SpellCircleSearchTest, TheSectorCountsTheEntitysAngularExtent) {
  // The sector opens from the circle's centre, not from the caster. Seen from (20, 20) the caster
  // lies behind to one side, so the sector leaves it out although it runs the search.
  caster = At(10.0f, 10.0f);
  // Headings count from +y towards +x, hence the sine for x and the cosine for y: 0 degrees gives
  // (20, 30) and 90 degrees would give (30, 20).
  const auto onHeading = [this](float degrees) {
    return At(20.0f + 10.0f * SinDeg(degrees), 20.0f + 10.0f * CosDeg(degrees));
  };
  SEntity* straight = onHeading(0.0f);
  SEntity* edge = onHeading(40.0f);      // beyond 30 but its extent reaches in
  SEntity* otherEdge = onHeading(-40.0f);
  // At ten units out, the entity's extent must bridge the 10 degrees from 40 to the bound at 30
  // but not the 30 degrees from 60.
  SEntity* off = onHeading(60.0f);
  SEntity* otherOff = onHeading(-60.0f);
  SEntity* behind = onHeading(180.0f);
  EXPECT_EQ(Find(kSpellAreaCircle, -30.0f, 30.0f, 0, 0), (std::set<SEntity*>{straight, edge, otherEdge}));
  // Equal bounds test nothing.
  const std::set<SEntity*> all{caster, straight, edge, otherEdge, off, otherOff, behind};
  EXPECT_EQ(Find(kSpellAreaCircle, 30.0f, 30.0f, 0, 0), all);
  EXPECT_EQ(Find(kSpellAreaAll, -30.0f, 30.0f, 0, 0), all);
}

TEST(FastAtanDegreesTest, TheTableIsFilledByOneMethodAndPinned) {
  // This test has no fixture, so it fills the tables itself; the lookups below read them.
  InitFastMathTables();
  EXPECT_EQ(FastAtanDegrees(0.0f), 0.0f);
  EXPECT_NEAR(FastAtanDegrees(1.0f), 45.0f, 1e-4f);
  // Looked up by the top 16 bits: values that share them share the angle.
  EXPECT_EQ(FastAtanDegrees(1.0f), FastAtanDegrees(FloatFromBits(FloatBits(1.0f) | 0xFFFFu)));
  EXPECT_NEAR(FastAtanDegrees(1.0e30f), 90.0f, 1e-3f);
  ULONGLONG sum = 0;
  // The sum runs over the exact bits of the entries and depends on their order. It wraps at 64
  // bits by design, and since the multiplier is odd, a change in a single entry always changes the
  // result.
  for (DWORD i = 0; i < 65536; ++i) sum = sum * 1000003u + FloatBits(g_FastAtanDegreesTable[i]);
  EXPECT_EQ(sum, 0xb1201a2abdd4d564ull) << std::hex << sum;
}

}  // namespace
