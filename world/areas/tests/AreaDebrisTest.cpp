/*
 * Drives the physics controller's debris code with a scripted random source, so that piece counts,
 * positions, speeds and lifetimes can be checked exactly. One fixture builds a small world in
 * which an archer type bursts and a worker type serves as its debris; a second, derived from it,
 * calls the spawning routine directly. Control runs from the scripted draws through a burst, hit
 * or spawn call to the new entities and their area records, which the tests then read back. The
 * order of the draws is part of what is checked, so moving a draw in the controller shifts the
 * expected results here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "world/areas/WorldArea.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityItemRegistry.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/math/Vectors.h"
#include "world/worldgrid/WorldGrid.h"
#include "world/tests/ShapeTableFixture.h"

namespace {

// Raw values in thousandths, then 500 for ever.
class CDebrisTestRand : public ISyncRandSource {
 public:
  // Draws are scaled by 0.001, so 0 gives 0.0, 500 gives 0.5 and 1000 gives 1.0. In a spread
  // around a middle value, 500 means no deviation, which is why it is the fallback.
  std::vector<DWORD> values;
  // Stops at the size of values, because fallback draws don't advance it. A test that must notice
  // surplus draws therefore scripts more values than it expects to be used.
  size_t next = 0;
  DWORD Next() override { return next < values.size() ? values[next++] : 500u; }
  float GetScale() const override { return 0.001f; }
};

struct AreaDebrisTest : ::testing::Test {
  static void SetUpTestSuite() { EnsureShapeTable(); }
  void SetUp() override {
    w = std::make_unique<CAttributeTestWorld>();
    w->Main()->MakeCurrent();
    for (WORD t : {TT_WORKER, TT_ARCHER}) {
      w->World().Type(t).PhysicsShell = std::make_unique<PhysicsShell>();
      w->World().Type(t).PhysicsShell->dwFlags = 0x1;  // a body in the areas
    }
    PhysicsShell& s = *w->World().Type(TT_ARCHER).PhysicsShell;
    s.fExplodeRadius = 1.0f;
    s.fExplodePower = 1.0f;
    s.etiExplode = {TT_WORKER, 1};
    s.etiOnHit = {TT_WORKER, 1};
    s.cOnHitNumCreate = 2;
    s.fOnHitChance = 0.0f;
    s.fOnHitPower = 1.0f;
    // The random source is a global pointer, so the previous one is kept for TearDown to put back.
    savedRand = g_pSyncRand;
    g_pSyncRand = &rand;
  }
  // The pointer must go back before the fixture dies, since rand is a member and would leave the
  // global dangling for the next test.
  void TearDown() override {
    g_pSyncRand = savedRand;
    w.reset();
  }
  SEntity* Make(WORD type, SHORT x, SHORT y) {
    return w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{x, y, 0}, type, 1, nullptr, 0,
                                               nullptr, 0.0f);
  }
  // Returns the live shell of the type, so a test can change settings after the entity exists and
  // the next burst uses them. The type must have a shell at the time of the call.
  PhysicsShell& Shell() { return *w->World().Type(TT_ARCHER).PhysicsShell; }
  std::unique_ptr<CAttributeTestWorld> w;
  CDebrisTestRand rand;
  ISyncRandSource* savedRand = nullptr;
};

// The count is count + (2 * draw - 1) * spread, rounded to the nearest whole number and not below
// 0. With 3 and 2, a draw of 0.124 gives 1.496 and so 1 piece, while 0.126 gives 1.504 and so 2.
// With 1 and 2, a draw of 0 gives -1, which becomes 0. The same entity can burst repeatedly
// because Explode leaves it in place.
TEST_F(AreaDebrisTest, ExplosionsThrowBetweenCountLessAndPlusSpreadPieces) {
  SEntity* e = Make(TT_ARCHER, 30, 30);
  ASSERT_NE(e->pAreaEntity, nullptr);
  struct Case {
    BYTE count;
    BYTE spread;
    DWORD draw;  // thousandths
    int pieces;
  };
  const Case cases[] = {{0, 0, 500, 0}, {3, 2, 0, 1}, {3, 2, 1000, 5}, {3, 2, 500, 3}, {3, 2, 124, 1},
                        {3, 2, 126, 2}, {1, 2, 0, 0}};
  for (const Case& c : cases) {
    Shell().cExplodeNumCreate = c.count;
    Shell().cExplodeNumCreateRand = c.spread;
    rand.values = {c.draw};
    rand.next = 0;
    EXPECT_EQ(g_pCAPhysics->Explode(e), c.pieces) << int{c.count} << " " << int{c.spread} << " " << c.draw;
  }
}

TEST_F(AreaDebrisTest, TheOffsetBoxDrawsXThenHeightThenY) {
  SEntity* e = Make(TT_ARCHER, 30, 30);
  Shell().cExplodeNumCreate = 1;
  // The box is indexed x, y, height, but the draws come as x, height, y. The three different sizes
  // make a mix-up visible: the third draw of 0 must give -3 from index 2, not -2 from index 1.
  Shell().fpExplodeRandPos[0] = 1.0f;
  Shell().fpExplodeRandPos[1] = 2.0f;
  Shell().fpExplodeRandPos[2] = 3.0f;
  // n = 1; x at +1, height at -3, y at 0.
  rand.values = {500, 1000, 0, 500};
  const Vec3 centre = e->fpCenterPos;
  ASSERT_EQ(g_pCAPhysics->Explode(e), 1);
  // The piece is listed in the area of the point it was thrown to, so the search uses the shifted
  // x instead of the entity's own centre.
  CWorldArea* area = g_pAArea->FindArea(w->World().Map(), {centre.x + 1.0f, centre.y});
  ASSERT_NE(area, nullptr);
  const AreaEntity* record = nullptr;
  for (int i = 0; i < area->m_PhysicsUnits.GetCount(); ++i) {
    const AreaEntity* r = area->m_PhysicsUnits.GetAt(i);
    // No other worker has been made in this test, so a match on the type is enough to find the
    // piece.
    if (r->pOwner != nullptr && r->pOwner->pType == &w->World().Type(TT_WORKER)) record = r;
  }
  ASSERT_NE(record, nullptr);
  const SEntity* piece = record->pOwner;
  EXPECT_EQ(piece->pAreaEntity, record);
  EXPECT_FLOAT_EQ(record->Position[0], centre.x + 1.0f);
  EXPECT_FLOAT_EQ(record->Position[1], centre.y);
  EXPECT_FLOAT_EQ(record->fHeight, centre.z - 3.0f);
  EXPECT_EQ(record->ucState, ePhysicsMove);
  EXPECT_EQ(piece->Owner, 12);
}

TEST_F(AreaDebrisTest, ExplodeCancelAndHitConditions) {
  SEntity* e = Make(TT_ARCHER, 30, 30);
  SEntity* attacker = Make(TT_WORKER, 34, 30);
  Shell().cExplodeNumCreate = 1;
  // Standing at x = 0 and y = 0: nothing.
  const Vec3 centre = e->fpCenterPos;
  e->fpCenterPos.x = 0.0f;
  e->fpCenterPos.y = 0.0f;
  EXPECT_EQ(g_pCAPhysics->Explode(e), 0);
  e->fpCenterPos = centre;
  EXPECT_EQ(g_pCAPhysics->Explode(e), 1);
  // Cancel explodes only with flag 0x20.
  EXPECT_EQ(g_pCAPhysics->Cancel(e), 0);
  Shell().dwFlags |= 0x20;
  EXPECT_EQ(g_pCAPhysics->Cancel(e), 1);
  // Hit chance 0: only a drawn 0 throws.
  struct Case {
    DWORD draw;
    int pieces;
  };
  // The comparison with the chance includes equality: 0.001 is above 0 and throws nothing, while 0
  // is not above it and throws the 2 pieces set in SetUp. The draws after the first fall back to
  // 500.
  for (const Case& c : {Case{1, 0}, Case{0, 2}}) {
    rand.values = {c.draw};
    rand.next = 0;
    EXPECT_EQ(g_pCAPhysics->OnHit(e, attacker), c.pieces) << c.draw;
  }
}

TEST_F(AreaDebrisTest, PiecesOfABurstWithALifetimeCarryATimedTrigger) {
  // The timed trigger's item type.
  SEntityType& timed = w->World().Type(TT_FLYER);
  timed.EntityItemType = std::make_unique<EntityItemType>();
  GetEntityItemRegistry().Register(timed.EntityItemType.get());
  timed.etiIndex.dwUniqueId = kTimedTriggerTypeUniqueId;
  // The type table is handed over again after the id has changed, so that the flyer type is found
  // under the timed trigger's id.
  SetGlobalEntityTypes(&w->World().Type(0), kTestTypeCount);
  SEntity* e = Make(TT_ARCHER, 30, 30);
  SEntity* attacker = Make(TT_WORKER, 34, 30);
  // The lifetimes of the pieces of debris, newest last.
  auto lifetimes = [&] {
    std::vector<DWORD> out;
    SEntitySlotIterator it(nullptr);
    while (SEntity* piece = it.Next()) {
      // The attacker is a worker too; the owner slot 12 is what tells debris from it.
      if (piece->wTypeIndex != TT_WORKER || piece->Owner != 12) continue;
      const _EntityTriggerElement* trigger = g_pCAOnTrigger->FindEntityTrigger(piece, kTimedTriggerTypeUniqueId);
      out.push_back(trigger != nullptr ? trigger->m_dwDuration : 0u);
    }
    return out;
  };
  Shell().cExplodeNumCreate = 1;
  Shell().dwExplodeLifeTimeSec = 7;
  ASSERT_EQ(g_pCAPhysics->Explode(e), 1);
  // The shell gives seconds and the trigger holds milliseconds, so 7 becomes 7000.
  EXPECT_EQ(lifetimes(), std::vector<DWORD>({7000u}));
  // A lifetime of 0: no timer.
  Shell().dwExplodeLifeTimeSec = 0;
  ASSERT_EQ(g_pCAPhysics->Explode(e), 1);
  EXPECT_EQ(lifetimes().size(), 2u);
  EXPECT_EQ(lifetimes().back(), 0u);
  // The hit burst reads its own lifetime; one past what the count holds
  // lasts as long as it can.
  Shell().cOnHitNumCreate = 1;
  // 0xFFFFFFFF / 1000 is 4294967, the longest lifetime in seconds whose milliseconds fit a DWORD.
  // One more would need 4294968000 and is held at 0xFFFFFFFF; 4294967 itself still converts
  // exactly, to 4294967000.
  Shell().dwOnHitLifeTimeSec = 0xFFFFFFFFu / 1000u + 1u;
  // The hit chance is 0 in this fixture, so a first draw of 0 is needed for the hit to throw
  // anything.
  rand.values = {0};
  rand.next = 0;
  ASSERT_EQ(g_pCAPhysics->OnHit(e, attacker), 1);
  EXPECT_EQ(lifetimes().back(), 0xFFFFFFFFu);
  Shell().dwOnHitLifeTimeSec = 0xFFFFFFFFu / 1000u;
  rand.values = {0};
  rand.next = 0;
  ASSERT_EQ(g_pCAPhysics->OnHit(e, attacker), 1);
  EXPECT_EQ(lifetimes().back(), (0xFFFFFFFFu / 1000u) * 1000u);
  // Undoes the borrowed id and hands the table over again, since the table is global and outlasts
  // this test's changes.
  timed.etiIndex.dwUniqueId = TestTypeUniqueId(TT_FLYER);
  SetGlobalEntityTypes(&w->World().Type(0), kTestTypeCount);
}

TEST_F(AreaDebrisTest, AreaFlagsAndMovingStateOfABody) {
  SEntity* e = Make(TT_ARCHER, 30, 30);
  auto* record = static_cast<AreaEntity*>(e->pAreaEntity);
  ASSERT_NE(record, nullptr);
  record->dwPhysicsFlags = 0x1C;
  EXPECT_EQ(g_pCAPhysics->GetAreaFlags(e), 0x1Cu);
  struct Case {
    BYTE state;
    bool moving;
    bool flying;
  };
  // The two queries differ on ePhysicsIdle: such a body counts as flying but not as moving.
  for (const Case& c : {Case{eIdle, false, false}, Case{eAction, false, false}, Case{ePhysicsIdle, false, true},
                        Case{ePhysicsMove, true, true}}) {
    record->ucState = c.state;
    EXPECT_EQ(g_pCAPhysics->IsState9(e), c.moving) << int{c.state};
    EXPECT_EQ(g_pCAPhysics->IsFlying(e), c.flying) << int{c.state};
  }
  // Without a shell the flags read 0 although the record keeps them.
  std::unique_ptr<PhysicsShell> shell = std::move(w->World().Type(TT_ARCHER).PhysicsShell);
  EXPECT_EQ(g_pCAPhysics->GetAreaFlags(e), 0u);
  // The shell goes back before the next checks, so that their 0 comes from the missing area record
  // and not from the missing shell.
  w->World().Type(TT_ARCHER).PhysicsShell = std::move(shell);
  // Without Area data: 0 and not moving.
  void* saved = e->pAreaEntity;
  e->pAreaEntity = nullptr;
  EXPECT_EQ(g_pCAPhysics->GetAreaFlags(e), 0u);
  EXPECT_FALSE(g_pCAPhysics->IsState9(e));
  e->pAreaEntity = saved;
  EXPECT_EQ(g_pCAPhysics->GetAreaFlags(nullptr), 0u);
  EXPECT_FALSE(g_pCAPhysics->IsState9(nullptr));
}

TEST_F(AreaDebrisTest, TheAreaVelocityDoublesTheVerticalSpeed) {
  AreaEntity record;
  record.Speed[0] = 1.5f;
  record.Speed[1] = -2.0f;
  record.fVerticalSpeed = 0.25f;
  // Only the vertical part is scaled: 0.25 becomes 0.5, while x and y pass through unchanged. All
  // the values are exact in binary, so plain equality works.
  const Vec3 v = CAPhysics::GetAreaVelocity(record);
  EXPECT_EQ(v.x, 1.5f);
  EXPECT_EQ(v.y, -2.0f);
  EXPECT_EQ(v.z, 0.5f);
}

struct AreaSpawnPiecesTest : AreaDebrisTest {
  CWorldAttribute* World() { return GetEntityWorld(w->World().MapEntity()); }
  // The pieces of the type owned by slot 12, oldest first.
  std::vector<SEntity*> Pieces(WORD type) {
    std::vector<SEntity*> out;
    SEntitySlotIterator it(nullptr);
    while (SEntity* piece = it.Next())
      if (piece->wTypeIndex == type && piece->Owner == 12) out.push_back(piece);
    return out;
  }
  // The value is stored as the bits of a float in an integer field. Copying the bytes reads it
  // back without converting the number or breaking the aliasing rules.
  static float PhysicsValue(const SEntity* piece) {
    float value;
    std::memcpy(&value, &piece->dwLastWord, sizeof(value));
    return value;
  }
  // Replaces the script and rewinds it; without the rewind, a new script would start at the old
  // position.
  void Draws(std::vector<DWORD> values) {
    rand.values = std::move(values);
    rand.next = 0;
  }
};

TEST_F(AreaSpawnPiecesTest, EachPieceIsPushedWithItsDrawAndGetsItsPhysicsValue) {
  ASSERT_NE(World(), nullptr);
  // Piece 1: velocity x at +2, height at -2, y at 0; value at mean - spread.
  // Piece 2: x at -2, height at +1, y at +2; value at mean + spread.
  Draws({1000, 0, 500, 0, 0, 750, 1000, 1000});
  const Vec3 point = {30.4f, 30.6f, 1.0f};
  // A piece takes four draws: x, height, y, then its value. A speed is (2 * draw - 1) * 2.0, so
  // the 750 of the second piece gives +1; its value is 3.0 + (2 * 1.0 - 1) * 0.5 = 3.5.
  ASSERT_EQ(g_pCAPhysics->SpawnPieces(TT_WORKER, World(), point, 2, 3.0f, 0.5f, nullptr, 2.0f), 2);
  EXPECT_EQ(rand.next, 8u);
  const std::vector<SEntity*> pieces = Pieces(TT_WORKER);
  ASSERT_EQ(pieces.size(), 2u);
  struct Expected {
    Vec3 velocity;
    float value;
  };
  const Expected expected[] = {{{2.0f, 0.0f, -2.0f}, 2.5f}, {{-2.0f, 2.0f, 1.0f}, 3.5f}};
  for (size_t i = 0; i < pieces.size(); ++i) {
    const SEntity* piece = pieces[i];
    // The point lies off whole cell coordinates on purpose: the piece must start exactly there and
    // not be snapped to its cell.
    EXPECT_EQ(piece->fpCenterPos.x, point.x);
    EXPECT_EQ(piece->fpCenterPos.y, point.y);
    EXPECT_EQ(piece->fpCenterPos.z, point.z);
    EXPECT_EQ(piece->ucCreateKind, 5);
    const auto* record = static_cast<const AreaEntity*>(piece->pAreaEntity);
    ASSERT_NE(record, nullptr) << i;
    EXPECT_EQ(record->ucState, ePhysicsMove) << i;
    EXPECT_FLOAT_EQ(record->Speed[0], expected[i].velocity.x) << i;
    EXPECT_FLOAT_EQ(record->Speed[1], expected[i].velocity.y) << i;
    EXPECT_FLOAT_EQ(record->fVerticalSpeed, expected[i].velocity.z) << i;
    EXPECT_FLOAT_EQ(PhysicsValue(piece), expected[i].value) << i;
  }
}

TEST_F(AreaSpawnPiecesTest, TheOffsetIsAddedToEveryDraw) {
  // Middle draws add no speed of their own, so what the record holds is the offset alone.
  Draws({500, 500, 500, 500});
  const Vec3 offset = {0.5f, -1.0f, 0.75f};
  ASSERT_EQ(g_pCAPhysics->SpawnPieces(TT_WORKER, World(), {30.0f, 30.0f, 1.0f}, 1, 0.0f, 0.0f, &offset, 1.0f), 1);
  const auto* record = static_cast<const AreaEntity*>(Pieces(TT_WORKER).at(0)->pAreaEntity);
  ASSERT_NE(record, nullptr);
  EXPECT_FLOAT_EQ(record->Speed[0], 0.5f);
  EXPECT_FLOAT_EQ(record->Speed[1], -1.0f);
  EXPECT_FLOAT_EQ(record->fVerticalSpeed, 0.75f);
}

TEST_F(AreaSpawnPiecesTest, APointBelowTheGroundStartsOnIt) {
  const float ground = GetMapHeightAt(GetPlacementMap(World()), {30.0f, 30.0f, 0.0f});
  struct Case {
    float z;
    float start;
  };
  for (const Case& c : {Case{ground - 2.0f, ground}, Case{ground, ground}, Case{ground + 3.0f, ground + 3.0f}}) {
    Draws({});
    ASSERT_EQ(g_pCAPhysics->SpawnPieces(TT_WORKER, World(), {30.0f, 30.0f, c.z}, 1, 0.0f, 0.0f, nullptr, 0.0f), 1);
    // Pieces of the earlier cases are still in the world, so the newest, at the back, is the one
    // to check.
    EXPECT_EQ(Pieces(TT_WORKER).back()->fpCenterPos.z, c.start) << c.z;
  }
}

TEST_F(AreaSpawnPiecesTest, NothingIsMadeOrDrawnWithoutCountOrWorld) {
  Draws({500, 500, 500, 500});
  EXPECT_EQ(g_pCAPhysics->SpawnPieces(TT_WORKER, World(), {30.0f, 30.0f, 1.0f}, 0, 1.0f, 1.0f, nullptr, 1.0f), 0);
  EXPECT_EQ(g_pCAPhysics->SpawnPieces(TT_WORKER, nullptr, {30.0f, 30.0f, 1.0f}, 3, 1.0f, 1.0f, nullptr, 1.0f), 0);
  // Both calls return before touching the random source, so a call that makes nothing doesn't
  // shift the draws of later code.
  EXPECT_EQ(rand.next, 0u);
  EXPECT_TRUE(Pieces(TT_WORKER).empty());
}

TEST_F(AreaSpawnPiecesTest, AFailedCreationEndsTheLoopAfterItsDraw) {
  Draws({500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500});
  const WORD noType = 0x7FFF;
  EXPECT_EQ(g_pCAPhysics->SpawnPieces(noType, World(), {30.0f, 30.0f, 1.0f}, 3, 1.0f, 1.0f, nullptr, 1.0f), 0);
  // The velocity is drawn before the creation is tried and the value after it succeeds. A failure
  // thus uses 3 draws, not 4, and the remaining two pieces are not attempted, which would have
  // taken 9.
  EXPECT_EQ(rand.next, 3u) << "the first velocity only";
}

TEST_F(AreaSpawnPiecesTest, APieceWithoutShellIsNotPushedButGetsItsValue) {
  Draws({1000, 1000, 1000, 0});
  // SetUp gives shells to the worker and archer types and not to this one. The three velocity
  // draws are still used up, so the value comes from the fourth: 4.0 - 1.0 = 3.0.
  ASSERT_EQ(g_pCAPhysics->SpawnPieces(TT_SOLDIER, World(), {30.0f, 30.0f, 1.0f}, 1, 4.0f, 1.0f, nullptr, 1.0f), 1);
  const SEntity* piece = Pieces(TT_SOLDIER).at(0);
  const auto* record = static_cast<const AreaEntity*>(piece->pAreaEntity);
  // A record is allowed but not required here; if there is one, it must not have been set moving.
  if (record != nullptr) {
    EXPECT_NE(record->ucState, ePhysicsMove);
  }
  EXPECT_EQ(PhysicsValue(piece), 3.0f);
  EXPECT_EQ(rand.next, 4u);
}

}  // namespace
