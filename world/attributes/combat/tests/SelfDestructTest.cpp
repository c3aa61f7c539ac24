// Self-destructing projectiles: flight and explosion, the damage reserve,
// bounces and the way home, the bullets that weapons launch, and the saved
// record.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/MovementShells.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/grid/MapGrid.h"
#include "spells/context/ActionContext.h"
#include "spells/damage/StandardHpModify.h"
#include "world/attributes/combat/DamageModifiers.h"
#include "world/attributes/combat/SelfDestruct.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/movement/WorldMove.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"
#include "world/math/WorldStream.h"
#include "world/tests/ByteFixture.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// Counts the acting runs against each target and reports an estimate of 7
// in the second total.
class CSelfDestructTestHit : public _TgActElement {
 public:
  CSelfDestructTestHit() = default;
  CSelfDestructTestHit(const CSelfDestructTestHit&) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSelfDestructTestHit, "_TgActElement")
  DWORD Execute(SActionContext* context) override {
    // The list takes mode 1 only, so the run that gets the launch estimate and the area run (mode
    // 4) leave no trace in it. The area test relies on this when it expects an empty list.
    if (context->dwMode == 1) Hits().push_back(GetContextTarget(context));
    // The two totals differ on purpose: a reserve of 7 proves that the second was read, while 5
    // would mean the first.
    context->fTotalA = 5.0f;
    context->fTotalB = 7.0f;
    return 0;
  }
  // One list serves all copies of the element, since a bullet may run a chain other than the
  // object the fixture built. It outlives a single test, which is why the fixture empties it both
  // before and after.
  static std::vector<SEntity*>& Hits() {
    static std::vector<SEntity*> hits;
    return hits;
  }
};

int SelfDestructHitsOn(const SEntity* e) {
  int n = 0;
  // Compares addresses without touching the entity, so the count also works for a target that has
  // since been released.
  for (const SEntity* hit : CSelfDestructTestHit::Hits()) n += hit == e ? 1 : 0;
  return n;
}

// Trees are the projectiles (no footprint of their own): ten units a frame,
// straight. Archers of player 1 shoot at soldiers of player 2, its enemy.
class SelfDestructTest : public ::testing::Test {
 protected:
  // Runs once per suite before the first fixture is built, and again for the weapon suite, which
  // inherits it.
  static void SetUpTestSuite() { EnsureShapeTable(); }
  // Turns the tree type into a bullet. This has to happen before the first Make, because a bullet
  // gets its part and chain from the type when it is made.
  SelfDestructTest() {
    SEntityType& bullet = w.World().Type(TT_TREE);
    bullet.SquareBaseShell.reset();
    bullet.WorldMoveShell = std::make_unique<WorldMoveShell>();
    // The time is the inverse of the speed: the scale divided by a tenth of itself gives 10 units
    // a frame. The frame counts in the tests follow from it, e.g. a target 30 units away needs
    // about three frames of flight.
    bullet.WorldMoveShell->fMoveTime = kWorldMoveSpeedScale / 10.0f;
    bullet.SelfDestructShell = std::make_unique<SelfDestructShell>();
    // The shell holds the chain through a plain pointer. Tests that install another chain call
    // ReleaseChain first, or the pointer to this one would be lost.
    auto* chain = XxxNewStruct<_TgActionChain>(0);
    chain->AddElement(XxxNewStruct<CSelfDestructTestHit>(0));
    bullet.SelfDestructShell->pTgActionChain.pChain = chain;
    bullet.SelfDestructShell->pTgActionChain.iIndex = 1;
    grid = GetEntityWorld(w.World().MapEntity());
    // Relations are stored per direction, so both entries are set. Bounce entries with
    // kRelationEnemy pick their next target by this table.
    g_aPlayerRecords[2].aucRelations[1] = kRelationEnemy;
    g_aPlayerRecords[1].aucRelations[2] = kRelationEnemy;
    // The mode is a global, so the old value is kept here and put back in the destructor;
    // otherwise it would leak into tests that run later in the same process.
    m_lVisibility = g_lVisibilityMode;
    g_lVisibilityMode = kVisibilityModeAllVisible;
    CSelfDestructTestHit::Hits().clear();
  }
  ~SelfDestructTest() override {
    g_lVisibilityMode = m_lVisibility;
    CSelfDestructTestHit::Hits().clear();
  }
  // All trees share this one shell. The bounce table may still be changed after a bullet is made,
  // as long as it is done before the launch, whereas the bullet carries a chain of its own from
  // the moment it is made.
  SelfDestructShell& Shell() { return *w.World().Type(TT_TREE).SelfDestructShell; }
  // Spawns on the cell at half the coordinates (31 gives cell 15), then places the entity exactly.
  // Callers pass the wanted centre, not the corner.
  SEntity* Make(WORD type, float x, float y, BYTE owner, float z = 0.0f) {
    SEntity* e = w.Spawn(type, static_cast<SHORT>(x / 2), static_cast<SHORT>(y / 2), owner);
    CAOnWorld::CreateOnWorldData(e, grid);
    const COnWorldAttribute* data = GetOnWorld(e);
    // Placement works from the entity's origin, so the centre offset is subtracted to make the
    // centre land on x, y. An entity without on-world data counts as having no offset.
    const float dx = data != nullptr ? data->m_fCenterOffsetX : 0.0f;
    const float dy = data != nullptr ? data->m_fCenterOffsetY : 0.0f;
    CAOnWorld::PlaceEntity(e, {x - dx, y - dy, z}, false, grid);
    // Set again after the placement, so that the height is exactly the one asked for; the uphill
    // test depends on a difference as small as 1.5 against 1.6.
    e->fpCenterPos.z = z;
    // The id is stored beside the pointer because the entity may be released during the test, and
    // only the id can tell that afterwards.
    ids.emplace_back(e, e->Id);
    return e;
  }
  // Returns null for an entity whose type has no self-destruct shell, such as an archer, and for a
  // bullet that has been destroyed.
  SelfDestructPart* Part(const SEntity* e) { return g_pCASelfDestruct->GetSelfDestructPart(e); }
  static Complexid Target(const SEntity* e) {
    Complexid id;
    id.AssignEntity(e);
    return id;
  }
  // What a bullet showed last while its part lived.
  struct SWatch {
    // Kept as an id, not a pointer, so that Observe notices when the bullet is gone instead of
    // reading released memory.
    EntityId id;
    LONG bounceCount = 0;
    BYTE exploded = 0;
    std::vector<SEntity*> hits;
  };
  // The returned pointer stays valid when more watches are added, because the vector holds owners
  // of separately allocated objects. The first look is taken at once, so the values are set even
  // if the bullet dies in the next frame.
  SWatch* Watch(const SEntity* bullet) {
    watches.push_back(std::make_unique<SWatch>());
    watches.back()->id = bullet->Id;
    Observe();
    return watches.back().get();
  }
  void Observe() {
    for (const std::unique_ptr<SWatch>& watch : watches) {
      SEntity* e = watch->id.Resolve();
      SelfDestructPart* part = e != nullptr ? Part(e) : nullptr;
      // A bullet without a part is skipped and its last values stay. Tests can therefore ask for
      // the bounce count of a bullet that no longer exists.
      if (part == nullptr) continue;
      watch->bounceCount = part->BounceCount;
      watch->exploded = part->Exploded;
      watch->hits.clear();
      // BeginHits rewinds the walk over the entities hit so far and NextHit ends it with null. The
      // list is rebuilt at each look, so nothing is entered twice.
      g_pCASelfDestruct->BeginHits(e);
      while (SEntity* hit = g_pCASelfDestruct->NextHit(e)) watch->hits.push_back(hit);
    }
  }
  // Game frames (every controller steps); the watched bullets are looked at
  // after each.
  void Frames(int n) {
    // Looking only after the last frame would be too late: in a call such as Frames(30) the bullet
    // bounces, dies and loses its part on the way.
    for (int i = 0; i < n; ++i) {
      w.Server()->Think();
      Observe();
    }
  }
  // Killed, or already released.
  bool IsDead(const SEntity* e) const {
    // The id is asked first, because g_pCADie must not be handed a pointer to an entity that has
    // been released. A null from Resolve already means dead.
    for (const auto& [entity, id] : ids)
      if (entity == e) return id.Resolve() == nullptr || g_pCADie->IsDead(e);
    // Reached only for an entity that was never entered in ids; the caller must know that its
    // pointer is still good.
    return g_pCADie->IsDead(e);
  }
  // The reserve is one word among the target's motion values, not part of the bullet. The bullet
  // remembers its own share in ReservedDamage and whom it belongs to in DamageHolder.
  float Reserve(const SEntity* e) const { return e->afMotion[kSelfDestructReserveWord]; }

  CAttributeTestWorld w;
  CWorldAttribute* grid = nullptr;
  LONG m_lVisibility = 0;
  std::vector<std::pair<const SEntity*, EntityId>> ids;
  std::vector<std::unique_ptr<SWatch>> watches;
};

TEST_F(SelfDestructTest, AFlightEndsInTheExplosionThatHitsTheTargetOnceAndKillsTheBullet) {
  SEntity* archer = Make(TT_ARCHER, 10, 10, 1);
  SEntity* soldier = Make(TT_SOLDIER, 40, 10, 2);
  SEntity* bullet = Make(TT_TREE, 10, 10, 1);
  SelfDestructPart* part = Part(bullet);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(Part(archer), nullptr);
  EXPECT_EQ(part->GetState(), CThinker::IDLE);
  // A value that is already there shows that the launch adds (3 + 7 = 10) and that the end
  // subtracts its share (back to 3) instead of clearing the word.
  soldier->afMotion[kSelfDestructReserveWord] = 3.0f;
  ASSERT_TRUE(g_pCASelfDestruct->Launch(bullet, Target(soldier), 1, 0, nullptr, archer, 0x01));
  // An archer has no self-destruct part, so there is nothing to launch and the call reports
  // failure.
  EXPECT_FALSE(g_pCASelfDestruct->Launch(archer, Target(soldier), 1, 0, nullptr, archer, 0x01));
  EXPECT_EQ(g_pCASelfDestruct->GetShooter(bullet), archer);
  EXPECT_EQ(part->m_ucActionState, kSelfDestructWorldMove);
  // The estimate's second total stands reserved on the target.
  EXPECT_EQ(part->ReservedDamage, 7.0f);
  EXPECT_EQ(Reserve(soldier), 10.0f);
  EXPECT_TRUE(part->DamageHolder.SameEntity(soldier->Id));
  Frames(1);
  EXPECT_TRUE(g_pCAWorldMove->IsFlying(bullet));
  // While the movement attribute carries the bullet, the thinker waits; the explosion comes when
  // the flight is over.
  EXPECT_EQ(part->GetState(), CThinker::WAITING);
  Frames(5);
  EXPECT_EQ(SelfDestructHitsOn(soldier), 1);
  // The total is checked beside the soldier's own count, so a stray hit on the archer or the
  // bullet would show too.
  EXPECT_EQ(CSelfDestructTestHit::Hits().size(), 1u);
  EXPECT_TRUE(IsDead(bullet));
  EXPECT_EQ(Reserve(soldier), 3.0f);
  // More frames after the death make sure that a dead bullet does not run its chain again.
  Frames(3);
  EXPECT_EQ(CSelfDestructTestHit::Hits().size(), 1u);
}

TEST_F(SelfDestructTest, ATargetGoneBeforeTheArrivalTakesNothingAndTheBulletStillEnds) {
  SEntity* archer = Make(TT_ARCHER, 10, 10, 1);
  SEntity* soldier = Make(TT_SOLDIER, 40, 10, 2);
  SEntity* bullet = Make(TT_TREE, 10, 10, 1);
  ASSERT_TRUE(g_pCASelfDestruct->Launch(bullet, Target(soldier), 1, 0, nullptr, archer, 0x01));
  Frames(1);
  // Removed after one of about three frames of flight, so the target id no longer leads to a live
  // entity when the bullet arrives.
  g_pCADie->Remove(soldier, 0);
  Frames(6);
  EXPECT_TRUE(IsDead(bullet));
  EXPECT_TRUE(CSelfDestructTestHit::Hits().empty());
}

TEST_F(SelfDestructTest, ABulletThatCannotFlyExplodesWhereItStands) {
  // Has to come before Make, so that the bullet is made without the means to move.
  w.World().Type(TT_TREE).WorldMoveShell.reset();
  SEntity* archer = Make(TT_ARCHER, 10, 10, 1);
  SEntity* soldier = Make(TT_SOLDIER, 40, 10, 2);
  SEntity* bullet = Make(TT_TREE, 10, 10, 1);
  ASSERT_TRUE(g_pCASelfDestruct->Launch(bullet, Target(soldier), 1, 0, nullptr, archer, 0x01));
  // One frame is enough because no distance is covered: the soldier is hit from 30 units away.
  Frames(1);
  EXPECT_TRUE(IsDead(bullet));
  EXPECT_EQ(SelfDestructHitsOn(soldier), 1);
  EXPECT_EQ(Reserve(soldier), 0.0f);
}

TEST_F(SelfDestructTest, TheReserveReturnsToItsFormerValueOnExplosionBounceAndDestruction) {
  enum Ending { kExplosion, kBounce, kDestruction };
  for (Ending ending : {kExplosion, kBounce, kDestruction}) {
    SCOPED_TRACE(static_cast<int>(ending));
    // Assigned in each pass, since the shell outlives the pass and would otherwise keep the entry
    // from the bounce. With no entry the first explosion is the last.
    Shell().Bounces.bounces.assign(ending == kBounce ? 1 : 0, SBounce{kRelationEnemy, 20, kSelfDestructKeepChain, 0.5f});
    SEntity* archer = Make(TT_ARCHER, 10, 10, 1);
    SEntity* first = Make(TT_SOLDIER, 30, 10, 2);
    SEntity* second = Make(TT_SOLDIER, 30, 20, 2);
    SEntity* bullet = Make(TT_TREE, 10, 10, 1);
    // An odd start value makes the steps traceable: 1.5 + 7 = 8.5 after the launch, and 1.5 again
    // however the bullet ends.
    first->afMotion[kSelfDestructReserveWord] = 1.5f;
    ASSERT_TRUE(g_pCASelfDestruct->Launch(bullet, Target(first), 1, 0, nullptr, archer, 0x01));
    SWatch* watch = Watch(bullet);
    EXPECT_EQ(Reserve(first), 8.5f);
    if (ending == kDestruction) {
      g_pCADie->Remove(bullet, 0);
      // The removal is carried through by the next frame, and the part is looked for only after
      // it.
      Frames(1);
      EXPECT_EQ(Part(bullet), nullptr);
    } else {
      // Stops at the first bounce or death. Running on would let the bullet reach the second
      // soldier, and the reserve that has just moved there would be gone before it could be
      // checked.
      for (int i = 0; i < 10 && !IsDead(bullet) && watch->bounceCount == 0; ++i) Frames(1);
    }
    EXPECT_EQ(Reserve(first), 1.5f);
    if (ending == kBounce) {
      // The reserve moved on with the bullet.
      ASSERT_EQ(watch->bounceCount, 1);
      // Still 7 although the entry carries a factor of 0.5, because the test element reports the
      // same estimate on all its runs.
      EXPECT_EQ(Reserve(second), 7.0f);
      Frames(4);
      EXPECT_EQ(Reserve(second), 0.0f);
      EXPECT_TRUE(IsDead(bullet));
    }
    // Clears the field for the next pass, so that soldiers left over from this one cannot be
    // picked as bounce targets.
    g_pCADie->KillAll();
  }
}

TEST_F(SelfDestructTest, BouncesStopAtTheEntryCountAndNeverReturnToAnEntityHitBefore) {
  // Three enemies in a row, the bounce table of two entries.
  Shell().Bounces.bounces.assign(2, SBounce{kRelationEnemy, 15, 0, 0.5f});
  SEntity* archer = Make(TT_ARCHER, 10, 10, 1);
  SEntity* a = Make(TT_SOLDIER, 30, 10, 2);
  SEntity* b = Make(TT_SOLDIER, 40, 10, 2);
  SEntity* c = Make(TT_SOLDIER, 50, 10, 2);
  // A fourth enemy within reach of the third proves that the table's length ends the chain: two
  // entries mean two bounces and three entities hit.
  SEntity* d = Make(TT_SOLDIER, 60, 10, 2);
  // Stands about 4 units from the first target, while the next enemy is 10 away. Only the relation
  // in the entry keeps the bullet from choosing it.
  SEntity* friendly = Make(TT_SOLDIER, 31, 14, 1);
  SEntity* bullet = Make(TT_TREE, 10, 10, 1);
  // Without bit 1 the chain is released at each bounce: the flights go on
  // without effect. Keep it for this test.
  for (SBounce& entry : Shell().Bounces.bounces) entry.cFlags = kSelfDestructKeepChain;
  ASSERT_TRUE(g_pCASelfDestruct->Launch(bullet, Target(a), 1, 0, nullptr, archer, 0x01));
  SWatch* watch = Watch(bullet);
  // Far more than the way needs: 20 units to the first target and 10 for each bounce make 40, or
  // about four frames of flight.
  Frames(30);
  EXPECT_TRUE(IsDead(bullet));
  EXPECT_EQ(watch->bounceCount, 2);
  EXPECT_EQ(SelfDestructHitsOn(a), 1);
  EXPECT_EQ(SelfDestructHitsOn(b), 1);
  EXPECT_EQ(SelfDestructHitsOn(c), 1);
  EXPECT_EQ(SelfDestructHitsOn(d), 0);
  EXPECT_EQ(SelfDestructHitsOn(friendly), 0);
  // Last seen on its way to the third: the first two in the order hit.
  EXPECT_EQ(watch->hits, (std::vector<SEntity*>{a, b}));
}

TEST_F(SelfDestructTest, ABounceNeverGoesBackToAnEntityInTheBouncedList) {
  // Two enemies, three entries: after both are hit nothing is left.
  Shell().Bounces.bounces.assign(3, SBounce{kRelationEnemy, 30, kSelfDestructKeepChain, 1.0f});
  SEntity* archer = Make(TT_ARCHER, 10, 10, 1);
  SEntity* a = Make(TT_SOLDIER, 30, 10, 2);
  SEntity* b = Make(TT_SOLDIER, 34, 10, 2);
  SEntity* bullet = Make(TT_TREE, 10, 10, 1);
  ASSERT_TRUE(g_pCASelfDestruct->Launch(bullet, Target(a), 1, 0, nullptr, archer, 0x01));
  SWatch* watch = Watch(bullet);
  Frames(20);
  EXPECT_TRUE(IsDead(bullet));
  EXPECT_EQ(SelfDestructHitsOn(a), 1);
  EXPECT_EQ(SelfDestructHitsOn(b), 1);
  // The first entry takes the bullet from a to b. The second finds no enemy outside the list, so
  // it is not counted as a bounce and the bullet ends there.
  EXPECT_EQ(watch->bounceCount, 1);
}

TEST_F(SelfDestructTest, ABounceScalesTheKeptHitPointAmountsOrFliesOnWithoutEffect) {
  SEntityType& bulletType = w.World().Type(TT_TREE);
  auto* chain = XxxNewStruct<_TgActionChain>(0);
  // A real hit point element takes the place of the counting one, as the factor of a bounce shows
  // only in amounts that reach the target's hit points.
  chain->AddElement(XxxNewStruct<_TAE_StandardHpModify>(0, 1, 10.0f, 10.0f, BYTE{1}));
  bulletType.SelfDestructShell->pTgActionChain.ReleaseChain();
  bulletType.SelfDestructShell->pTgActionChain.pChain = chain;
  struct Case {
    BYTE flags;
    float secondDamage;
  };
  // With the chain kept, 10 * 0.5 = 5 and the second soldier ends at 95. Without the flag it stays
  // at 100. The first soldier loses the full 10 both times, as the factor applies from the bounce
  // on.
  for (const Case& c : {Case{kSelfDestructKeepChain, 5.0f}, Case{0, 0.0f}}) {
    Shell().Bounces.bounces.assign(1, SBounce{kRelationEnemy, 30, c.flags, 0.5f});
    SEntity* archer = Make(TT_ARCHER, 10, 10, 1);
    SEntity* a = Make(TT_SOLDIER, 30, 10, 2);
    SEntity* b = Make(TT_SOLDIER, 34, 10, 2);
    for (SEntity* e : {a, b}) e->fMaxHp = e->fHp = 100.0f;
    SEntity* bullet = Make(TT_TREE, 10, 10, 1);
    ASSERT_TRUE(g_pCASelfDestruct->Launch(bullet, Target(a), 1, 0, nullptr, archer, 0x01));
    Frames(20);
    EXPECT_EQ(a->fHp, 90.0f);
    EXPECT_EQ(b->fHp, 100.0f - c.secondDamage) << static_cast<int>(c.flags);
    EXPECT_TRUE(IsDead(bullet));
    g_pCADie->KillAll();
  }
}

TEST_F(SelfDestructTest, AfterTheWayHomeTheBulletIsExplodedAndReachingTheShooterDoesNothingMore) {
  Shell().Bounces.cFlags = kSelfDestructReturnHome;
  SEntity* archer = Make(TT_ARCHER, 10, 10, 1);
  SEntity* soldier = Make(TT_SOLDIER, 40, 10, 2);
  SEntity* bullet = Make(TT_TREE, 10, 10, 1);
  // This pointer may be used only while the bullet lives; the checks after its death go through
  // IsDead and the hit list instead.
  SelfDestructPart* part = Part(bullet);
  ASSERT_TRUE(g_pCASelfDestruct->Launch(bullet, Target(soldier), 1, 0, nullptr, archer, 0x01));
  // Long enough to reach the soldier and turn round, but too short to be back at the archer.
  Frames(5);
  EXPECT_EQ(SelfDestructHitsOn(soldier), 1);
  EXPECT_FALSE(IsDead(bullet));
  EXPECT_EQ(part->Exploded, 1);
  EXPECT_EQ(g_pCASelfDestruct->GetTargetEntity(bullet), archer);
  // The chain is given up at the turn, which is why the arrival at the archer has no effect.
  EXPECT_EQ(part->GetActionChain(), nullptr);
  EXPECT_NE(part->m_pTarget->flags & kSelfDestructGoesOn, 0u);
  Frames(6);
  EXPECT_TRUE(IsDead(bullet));
  EXPECT_EQ(SelfDestructHitsOn(archer), 0);
  EXPECT_EQ(CSelfDestructTestHit::Hits().size(), 1u);
  // A shooter that is gone ends the way home before it starts.
  SEntity* second = Make(TT_TREE, 10, 10, 1);
  ASSERT_TRUE(g_pCASelfDestruct->Launch(second, Target(soldier), 1, 0, nullptr, archer, 0x01));
  SWatch* watch = Watch(second);
  g_pCADie->Kill(archer, 0, 0, nullptr, 255);
  Frames(5);
  EXPECT_TRUE(IsDead(second));
  // The mark that read 1 on the way home above was never seen here: with the shooter dead there is
  // no return, and the bullet dies at the soldier.
  EXPECT_EQ(watch->exploded, 0);
}

TEST_F(SelfDestructTest, WithFlagThreeTheBulletExplodesAtOnceAndDiesWhereItLands) {
  w.World().Type(TT_TREE).WorldMoveShell->cFlags = kWorldMoveFlag3;
  SEntity* archer = Make(TT_ARCHER, 10, 10, 1);
  SEntity* soldier = Make(TT_SOLDIER, 40, 10, 2);
  SEntity* bullet = Make(TT_TREE, 10, 10, 1);
  ASSERT_TRUE(g_pCASelfDestruct->Launch(bullet, Target(soldier), 1, 0, nullptr, archer, 0x01));
  EXPECT_EQ(Part(bullet)->Flag3, 1);
  // The launch goes straight to the explosion state; in the normal order the flight comes first.
  EXPECT_EQ(Part(bullet)->m_ucActionState, kSelfDestructExplode);
  Frames(1);
  EXPECT_EQ(SelfDestructHitsOn(soldier), 1);
  EXPECT_FALSE(IsDead(bullet));
  // The order is reversed: the hit is done after one frame, and only then does the bullet set out
  // on its flight.
  EXPECT_EQ(Part(bullet)->m_ucActionState, kSelfDestructWorldMove);
  Frames(8);
  EXPECT_TRUE(IsDead(bullet));
  // Arriving adds no second hit, since the explosion has already taken place.
  EXPECT_EQ(SelfDestructHitsOn(soldier), 1);
}

TEST_F(SelfDestructTest, AnAreaBulletRunsItsChainAroundTheShooterAndReservesNothing) {
  Shell().cType = kSelfDestructAreaEffect;
  SEntity* archer = Make(TT_ARCHER, 10, 10, 1);
  SEntity* soldier = Make(TT_SOLDIER, 40, 10, 2);
  SEntity* bullet = Make(TT_TREE, 10, 10, 1);
  ASSERT_TRUE(g_pCASelfDestruct->Launch(bullet, Target(soldier), 1, 0, nullptr, archer, 0x01));
  EXPECT_EQ(Reserve(soldier), 0.0f);
  EXPECT_EQ(Part(bullet)->ReservedDamage, 0.0f);
  Frames(5);
  // The chain ran as an area effect (mode 4), not as a hit on the target.
  ASSERT_EQ(CSelfDestructTestHit::Hits().size(), 0u);
  EXPECT_TRUE(IsDead(bullet));
}

TEST_F(SelfDestructTest, DestroyingABulletGivesItBackToTheShootersChargedPrimaryWeapon) {
  SEntity* archer = Make(TT_ARCHER, 10, 10, 1);
  WeaponShell shell;
  shell.fNumBullet = 2.0f;
  shell.fNumMaxBullet = 3.0f;
  CWeapon weapon(archer, &shell, 0);
  // The attack part gets a pointer to a local object, so it must be cleared before this test
  // returns; the fixture and its world live longer than the weapon.
  CAAttack::GetAttackPart(archer)->m_pPrimaryWeapon = &weapon;
  weapon.m_fCharge = 1.0f;
  SEntity* soldier = Make(TT_SOLDIER, 40, 10, 2);
  SEntity* bullet = Make(TT_TREE, 10, 10, 1);
  ASSERT_TRUE(g_pCASelfDestruct->Launch(bullet, Target(soldier), 1, 0, nullptr, archer, 0x01));
  Frames(6);
  // One bullet destroyed gives back one charge, 1 to 2, which stays below the maximum of 3.
  EXPECT_EQ(weapon.m_fCharge, 2.0f);
  // An uncharged weapon gets nothing back.
  shell.fNumMaxBullet = 0.0f;
  SEntity* other = Make(TT_TREE, 10, 10, 1);
  ASSERT_TRUE(g_pCASelfDestruct->Launch(other, Target(soldier), 1, 0, nullptr, archer, 0x01));
  Frames(6);
  EXPECT_EQ(weapon.m_fCharge, 2.0f);
  // The weapon goes out of scope at the end of the test while the archer still exists, so no
  // pointer to it may remain.
  CAAttack::GetAttackPart(archer)->m_pPrimaryWeapon = nullptr;
}

// ---- Weapons launch their bullets.

class SelfDestructWeaponTest : public SelfDestructTest {
 protected:
  // The base constructor has already run, so the tree type is a working bullet before any weapon
  // fills its set with it.
  SelfDestructWeaponTest() {
    shell.fRange = 20.0f;
    shell.fReloadTime = 1000.0f;
    shell.cBreakMedia = 0x03;
    shell.cThreatType = 1;
    shell.fShotAngle = 180.0f;
    SBulletItem item;
    item.etiBulletType.index = TT_TREE;
    // A bullet type is named by index and unique id together, so both have to match the tree.
    item.etiBulletType.dwUniqueId = TestTypeUniqueId(TT_TREE);
    // Two bullets of 10 make up one shot, hence the 20 points of damage expected below.
    shell.Shot.bullets = {item, item};
    auto* chain = XxxNewStruct<_TgActionChain>(0);
    chain->AddElement(XxxNewStruct<_TAE_StandardHpModify>(0, 2, 10.0f, 10.0f, BYTE{1}));
    shell.Shot.pTgAC_TargetAction.pChain = chain;
    shell.Shot.pTgAC_TargetAction.iIndex = 1;
  }
  WeaponShell shell;
};

TEST_F(SelfDestructWeaponTest, EveryShotLaunchesTheWholeSetAndMakesANewOne) {
  SEntity* archer = Make(TT_ARCHER, 10, 10, 1);
  SEntity* soldier = Make(TT_SOLDIER, 30, 10, 2);
  soldier->fMaxHp = soldier->fHp = 100.0f;
  auto weapon = std::make_unique<CWeapon>(archer, &shell, 0);
  ASSERT_EQ(weapon->m_Bullets.Bullets.GetCount(), 2);
  std::vector<SEntity*> first;
  for (CEntityListNode* n = weapon->m_Bullets.Bullets.GetHead(); n != nullptr; n = CEntityList::NextOf(n)) {
    first.push_back(n->m_Id.Resolve());
    // These bullets come from the weapon, not from Make. Without the entry IsDead would have to
    // trust their pointers after they have been released.
    ids.emplace_back(first.back(), n->m_Id);
  }
  for (SEntity* b : first) {
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->dwFlags2 & kBulletWaiting, 0u);
    EXPECT_EQ(Part(b)->GetState(), CThinker::IDLE);
  }
  // The set was collected before this call because firing replaces it: afterwards the weapon's
  // list holds the new, waiting bullets.
  weapon->m_Bullets.Fire(Target(soldier));
  for (SEntity* b : first) {
    EXPECT_EQ(b->dwFlags2 & kBulletWaiting, 0u);
    EXPECT_EQ(g_pCASelfDestruct->GetShooter(b), archer);
    EXPECT_EQ(g_pCASelfDestruct->GetTargetEntity(b), soldier);
    EXPECT_TRUE(b->fpCenterPos.Equals(archer->fpCenterPos));
  }
  ASSERT_EQ(weapon->m_Bullets.Bullets.GetCount(), 2);
  EXPECT_NE(weapon->m_Bullets.Bullets.GetHead()->m_Id.Resolve(), first[0]);
  Frames(6);
  for (SEntity* b : first) EXPECT_TRUE(IsDead(b));
  EXPECT_EQ(soldier->fHp, 80.0f);
  // The weapon is destroyed here, while the archer and the world it was built on still exist.
  weapon.reset();
}

TEST_F(SelfDestructWeaponTest, ATargetUphillOnTheGroundTakesSeventyPercent) {
  struct Case {
    float height;
    BYTE shooterLayer;
    BYTE targetLayer;
    DWORD damageType;
    float amount;
  };
  // Only the first row is scaled, 10 * 0.7 = 7. The others change one condition at a time: a rise
  // of exactly 1.5 is not enough, neither side may be off layer 0, and damage type 4 is exempt.
  // The last row has the target downhill.
  const Case cases[] = {{1.6f, 0, 0, 2, 7.0f}, {1.5f, 0, 0, 2, 10.0f}, {1.6f, 1, 0, 2, 10.0f},
                        {1.6f, 0, 1, 2, 10.0f}, {1.6f, 0, 0, 4, 10.0f}, {-3.0f, 0, 0, 1, 10.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.height << " " << int(c.shooterLayer) << " " << int(c.targetLayer));
    auto* element = dynamic_cast<_TAE_StandardHpModify*>(
        FindActionElement(shell.Shot.pTgAC_TargetAction.pChain, kStandardHpModifyClass));
    ASSERT_NE(element, nullptr);
    // Written to the shell's element before the weapon exists, so that the bullets built from it
    // carry this damage type.
    element->m_dwDamageType = c.damageType;
    SEntity* archer = Make(TT_ARCHER, 10, 10, 1);
    SEntity* soldier = Make(TT_SOLDIER, 30, 10, 2, c.height);
    archer->ucLayer = c.shooterLayer;
    soldier->ucLayer = c.targetLayer;
    auto weapon = std::make_unique<CWeapon>(archer, &shell, 0);
    std::vector<SEntity*> set;
    for (CEntityListNode* n = weapon->m_Bullets.Bullets.GetHead(); n != nullptr; n = CEntityList::NextOf(n))
      set.push_back(n->m_Id.Resolve());
    weapon->m_Bullets.Fire(Target(soldier));
    for (SEntity* b : set) {
      auto* carried = dynamic_cast<_TAE_StandardHpModify*>(
          FindActionElement(g_pCASelfDestruct->GetActionChain(b), kStandardHpModifyClass));
      ASSERT_NE(carried, nullptr);
      // Read straight after firing, with no frame in between: the amount is settled when the shot
      // leaves, not when it lands.
      EXPECT_FLOAT_EQ(carried->m_fAmount, c.amount);
      EXPECT_FLOAT_EQ(carried->m_fMax, c.amount);
    }
    // The shell's own chain is never scaled.
    EXPECT_EQ(element->m_fAmount, 10.0f);
    weapon.reset();
    g_pCADie->KillAll();
  }
}

// ---- The saved record.

DWORD SelfDestructFloatBits(float f) {
  DWORD bits = 0;
  // Copying the bytes is the well-defined way to get at a float's bits; reading it through a DWORD
  // pointer is not.
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// Writes 8 bytes: the kind, a zero byte, the 16-bit id with its low byte first, and the 32-bit
// unique id.
void PutSelfDestructId(std::vector<BYTE>& out, const EntityId& id) {
  out.push_back(static_cast<BYTE>(id.kind));
  out.push_back(0);
  out.push_back(static_cast<BYTE>(id.wId));
  out.push_back(static_cast<BYTE>(id.wId >> 8));
  PutU32(out, id.uqId);
}

TEST_F(SelfDestructTest, TheRecordHasItsByteLayoutAndKeepsTheHolderAndFlagThree) {
  // No chain: the record's chain is its presence word alone.
  Shell().pTgActionChain.ReleaseChain();
  SEntity* archer = Make(TT_ARCHER, 10, 10, 1);
  SEntity* soldier = Make(TT_SOLDIER, 40, 10, 2);
  SEntity* hit = Make(TT_SOLDIER, 20, 20, 2);
  SEntity* bullet = Make(TT_TREE, 10, 10, 1);
  SelfDestructPart* part = Part(bullet);
  // Fixes the clock, so that the rise frame and the action-state frame in the record are both
  // known to be 50.
  w.SetFrame(50);
  ASSERT_TRUE(g_pCASelfDestruct->Launch(bullet, Target(soldier), 1, 0, nullptr, archer, 0x05));
  ASSERT_EQ(part->GetActionChain(), nullptr);
  // Without a chain the launch has no estimate to reserve. The part and the target are therefore
  // set together and must agree, because the release later takes the part's figure off the target.
  part->ReservedDamage = 7.0f;
  soldier->afMotion[kSelfDestructReserveWord] += 7.0f;
  part->BounceCount = 1;
  part->Exploded = 1;
  // Four different bytes reveal a wrong byte order, just as the values around it are chosen to
  // expose swapped fields.
  part->ShooterValue = 0x0A0B0C0D;
  part->NextTarget = hit->Id;
  part->Bounced.AddEntity(hit);
  part->Flag3 = 1;
  part->TargetPos.fp = {40.5f, 10.25f, 0.0f};
  part->TargetPos.sp = {40, 10, 0};

  std::vector<BYTE> expected;
  expected.push_back(0);
  expected.push_back(CThinker::ACTION);
  PutU32(expected, 0);  // order flags
  expected.push_back(1);  // order type
  // Taken from the live order, as the number is given out at the launch and cannot be known
  // beforehand.
  PutU32(expected, part->m_pTarget->uniqueId);
  PutU32(expected, 50);  // rise frame
  PutU32(expected, 0);
  PutU32(expected, 0);
  expected.push_back(Complexid::KIND_ENTITY);
  for (int i = 0; i < 28; ++i) expected.push_back(0);
  PutSelfDestructId(expected, soldier->Id);
  PutSelfDestructId(expected, archer->Id);  // the shooter
  PutU32(expected, 50);                     // action-state frame
  expected.push_back(kSelfDestructWorldMove);
  PutU32(expected, SelfDestructFloatBits(7.0f));  // reserved damage
  expected.push_back(0x05);                       // launch mask
  PutU32(expected, 1);                            // bounce count
  expected.push_back(1);                          // exploded
  PutSelfDestructId(expected, part->TargetPos.eidMap);
  for (SHORT v : {SHORT{40}, SHORT{10}, SHORT{0}}) {
    expected.push_back(static_cast<BYTE>(v));
    expected.push_back(static_cast<BYTE>(v >> 8));
  }
  for (float v : {40.5f, 10.25f, 0.0f}) PutU32(expected, SelfDestructFloatBits(v));
  expected.push_back(0);
  expected.push_back(0);
  PutU32(expected, 0x0A0B0C0D);
  PutSelfDestructId(expected, hit->Id);  // next target
  PutU32(expected, 0);                   // no chain
  PutU32(expected, 1);                   // one hit entity
  PutSelfDestructId(expected, hit->Id);
  PutSelfDestructId(expected, soldier->Id);  // the damage holder
  expected.push_back(1);                     // flag 3
  PutU32(expected, 0);                       // its place: the head of the active chain
  // Checks the record built by hand before it is compared: the fixed part, 4 bytes for the chain's
  // presence, 4 for the hit count and 8 for the one id in the list.
  ASSERT_EQ(expected.size(), kSelfDestructPartFixedSize + 4 + 4 + 8);

  CWorldStream out(1);
  g_pCASelfDestruct->SerializeEntityData(bullet, out);
  EXPECT_EQ(out.GetBuffer(), expected);

  // Read into a second bullet: it holds the reserve and releases it.
  SEntity* loaded = Make(TT_TREE, 12, 12, 1);
  // The same SerializeEntityData does both jobs: a stream built with 1 is written to, one built
  // with 3 and a buffer is read from.
  CWorldStream in(3, expected.data(), expected.size());
  g_pCASelfDestruct->SerializeEntityData(loaded, in);
  EXPECT_EQ(in.GetRemaining(), 0u);
  SelfDestructPart* copy = Part(loaded);
  EXPECT_TRUE(copy->DamageHolder.SameEntity(soldier->Id));
  EXPECT_EQ(copy->Flag3, 1);
  EXPECT_EQ(copy->ReservedDamage, 7.0f);
  EXPECT_EQ(copy->LaunchMask, 0x05);
  EXPECT_EQ(copy->BounceCount, 1);
  EXPECT_EQ(copy->Exploded, 1);
  EXPECT_EQ(copy->ShooterValue, 0x0A0B0C0Du);
  EXPECT_TRUE(copy->NextTarget.SameEntity(hit->Id));
  EXPECT_TRUE(copy->Bounced.Contains(hit));
  EXPECT_EQ(g_pCASelfDestruct->GetShooter(loaded), archer);
  EXPECT_EQ(g_pCASelfDestruct->GetTargetEntity(loaded), soldier);
  // The copy writes the same record but its own place, after the first
  // bullet.
  CWorldStream again(1);
  g_pCASelfDestruct->SerializeEntityData(loaded, again);
  std::vector<BYTE> copyExpected = expected;
  // The place is the last word, low byte first, so its value goes from 0 to 1 by changing the byte
  // four from the end.
  copyExpected[copyExpected.size() - 4] = 1;
  EXPECT_EQ(again.GetBuffer(), copyExpected);
  // The original's reserve (7) and the loaded copy's (7) both go.
  EXPECT_EQ(Reserve(soldier), 7.0f);
  g_pCADie->Remove(loaded, 0);
  Frames(1);
  EXPECT_EQ(Reserve(soldier), 0.0f);
}

TEST_F(SelfDestructTest, TheEffectChainRoundTripsWithItsHitPointElement) {
  SEntityType& bulletType = w.World().Type(TT_TREE);
  auto* chain = XxxNewStruct<_TgActionChain>(0);
  chain->dwChainKind = 1;
  auto* element = XxxNewStruct<_TAE_StandardHpModify>(0, 3, 4.0f, 4.0f, BYTE{2});
  element->m_dwHitVisualType = 9;
  chain->AddElement(element);
  bulletType.SelfDestructShell->pTgActionChain.ReleaseChain();
  bulletType.SelfDestructShell->pTgActionChain.pChain = chain;
  SEntity* bullet = Make(TT_TREE, 10, 10, 1);
  Part(bullet)->BounceCount = 0;
  auto* own = dynamic_cast<_TAE_StandardHpModify*>(FindActionElement(Part(bullet)->GetActionChain(), kStandardHpModifyClass));
  ASSERT_NE(own, nullptr);
  // Halves the bullet's own copy from 4 to 2. The second bullet is made from the same type and
  // starts with 4, so the 2 found there later can only have come from the stream.
  own->ScaleAmounts(0.5f);
  CWorldStream out(1);
  g_pCASelfDestruct->SerializeEntityData(bullet, out);
  // The chain: presence, kind, the element chain's class id and count, then
  // the element's class id and its 44-byte image.
  EXPECT_EQ(out.GetBuffer().size(), kSelfDestructPartFixedSize + 4 + 4 + 4 + 4 + 4 + kStandardHpModifyRecordSize + 4);
  SEntity* loaded = Make(TT_TREE, 12, 12, 1);
  CWorldStream in(3, out.GetBuffer().data(), out.GetBuffer().size());
  g_pCASelfDestruct->SerializeEntityData(loaded, in);
  EXPECT_EQ(in.GetRemaining(), 0u);
  _TgActionChain* read = Part(loaded)->GetActionChain();
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->dwChainKind, 1u);
  auto* back = dynamic_cast<_TAE_StandardHpModify*>(FindActionElement(read, kStandardHpModifyClass));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->m_dwDamageType, 3u);
  EXPECT_EQ(back->m_fMin, 2.0f);
  EXPECT_EQ(back->m_fMax, 2.0f);
  EXPECT_EQ(back->m_fMean, 2.0f);
  EXPECT_EQ(back->m_fAmount, 2.0f);
  EXPECT_EQ(back->m_bMode, 2);
  EXPECT_EQ(back->m_dwHitVisualType, 9u);
}

TEST_F(SelfDestructTest, EveryCutRecordFailsWithTheReadErrorAndBadCountsAreRefused) {
  SEntity* archer = Make(TT_ARCHER, 10, 10, 1);
  SEntity* soldier = Make(TT_SOLDIER, 40, 10, 2);
  SEntity* bullet = Make(TT_TREE, 10, 10, 1);
  ASSERT_TRUE(g_pCASelfDestruct->Launch(bullet, Target(soldier), 1, 0, nullptr, archer, 0x01));
  // Puts one id in the list, so that the cuts below also fall inside a list entry.
  Part(bullet)->Bounced.AddEntity(archer);
  CWorldStream out(1);
  g_pCASelfDestruct->SerializeEntityData(bullet, out);
  const std::vector<BYTE> full = out.GetBuffer();
  SEntity* reader = Make(TT_TREE, 12, 12, 1);
  // One reader takes all the attempts, so a failed read must leave it able to take the next. Only
  // CXxxException is turned into a code; anything else escapes and fails the test.
  auto codeOf = [&](const std::vector<BYTE>& bytes) -> DWORD {
    CWorldStream in(3, bytes.data(), bytes.size());
    try {
      g_pCASelfDestruct->SerializeEntityData(reader, in);
    } catch (CXxxException& e) {
      return e.GetCode();
    }
    return 0;
  };
  EXPECT_EQ(codeOf(full), 0u);
  // Tries all lengths from the empty record to one byte short, so the end of the data falls once
  // at each position, inside fields as well as between them.
  for (std::size_t size = 0; size < full.size(); ++size) {
    SCOPED_TRACE(size);
    EXPECT_EQ(codeOf(std::vector<BYTE>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size))),
              XXX_E_STREAMREAD);
  }
  // The list count (after the chain, before the holder, flag 3 and the
  // part's place) past the bytes left.
  const std::size_t listAt = full.size() - 4 - 8 - 9 - 4;
  std::vector<BYTE> bad = full;
  // Three ids would take 24 bytes, but only 21 follow the count.
  bad[listAt] = 3;
  EXPECT_EQ(codeOf(bad), XXX_E_STREAMREAD);
  // Two ids (16 bytes) would still fit into the 21, but they leave 5 for a tail of 13, which is 8
  // too few.
  bad[listAt] = 2;  // exactly one id short: still refused
  EXPECT_EQ(codeOf(bad), XXX_E_STREAMREAD);
  // A presence word that is neither 0 nor 1.
  bad = full;
  bad[listAt - 4] = 2;
  // A wrong value has its own code, so a caller can tell a damaged record from one that is too
  // short.
  EXPECT_EQ(codeOf(bad), XXX_E_BADFORMAT);
}

TEST_F(SelfDestructTest, ACutContainerBlockLeavesTheBulletInFlightAsItWas) {
  // A chain of a class that saves itself (the test element would come back
  // inert).
  auto* chain = XxxNewStruct<_TgActionChain>(0);
  chain->AddElement(XxxNewStruct<_TAE_StandardHpModify>(0, 1, 10.0f, 10.0f, BYTE{1}));
  Shell().pTgActionChain.ReleaseChain();
  Shell().pTgActionChain.pChain = chain;
  SEntity* archer = Make(TT_ARCHER, 10, 10, 1);
  SEntity* soldier = Make(TT_SOLDIER, 50, 10, 2);
  soldier->fMaxHp = soldier->fHp = 100.0f;
  SEntity* bullet = Make(TT_TREE, 10, 10, 1);
  ASSERT_TRUE(g_pCASelfDestruct->Launch(bullet, Target(soldier), 1, 0, nullptr, archer, 0x01));
  // The soldier is 40 units away, so two frames leave the bullet in mid-flight with an order still
  // open.
  Frames(2);
  ASSERT_EQ(Part(bullet)->GetState(), CThinker::WAITING);
  const std::vector<BYTE> saved = CAttributeTestWorld::Save(w.Main());
  // The blocks after SelfDestruct (Die, Morph, World, AOnDamage) are empty.
  const std::size_t end = saved.size() - 4 * 8;
  // The cuts all fall inside the SelfDestruct block, so the blocks before it are complete in the
  // data and the failure comes late in the load.
  for (std::size_t cut : {end - 9, end - 30, end - 100}) {
    SCOPED_TRACE(cut);
    const std::vector<BYTE> bytes(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(CAttributeTestWorld::Load(w.Main(), bytes), XXX_E_STREAMREAD);
    // Saving again must give the same bytes. If the failed load had kept anything it read, or
    // dropped anything that was there, the two would differ.
    EXPECT_EQ(CAttributeTestWorld::Save(w.Main()), saved);
    EXPECT_EQ(Part(bullet)->GetState(), CThinker::WAITING);
  }
  // The flight goes on to its end.
  Frames(5);
  EXPECT_TRUE(IsDead(bullet));
  // Exactly one hit of 10: the three failed loads neither lost the bullet's chain nor made it act
  // twice.
  EXPECT_EQ(soldier->fHp, 90.0f);
}

}  // namespace
