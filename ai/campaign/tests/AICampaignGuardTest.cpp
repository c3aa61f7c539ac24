// The defending and the protecting campaign armies: areas and margins,
// the held-back order, stationary mode, the protect radius, the group's
// threats and their saved records.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ai/campaign/AICampaignGuard.h"
#include "ai/campaign/tests/AICampaignTestSupport.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/entities/AIUnitQueries.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"

namespace {

using CDefend = CAITactics_Campaign_ArmyDefend;
using CProtect = CAITactics_Campaign_ArmyProtectGroup;

// Fixture for the two guarding armies. Set-up makes the two test players enemies and gives a map
// to walk on; Defend and Fighter then build an armed army, and Enemy places its opponents. The
// player relations, the entity type's weapons and the live weapon's shell are shared data that
// outlive a test, so each change is remembered in a field and undone in TearDown.
class AICampaignGuards : public AICampaignTest {
 protected:
  void SetUp() override {
    AICampaignTest::SetUp();
    GiveWalkingMap();
    // The relation table has one entry for each direction, so both are kept and both are set.
    // Setting one alone would leave the other player's view as it was.
    m_bKept = g_aPlayerRecords[kAITestSlot].aucRelations[kAITestEnemySlot];
    m_bKeptBack = g_aPlayerRecords[kAITestEnemySlot].aucRelations[kAITestSlot];
    g_aPlayerRecords[kAITestSlot].aucRelations[kAITestEnemySlot] = kRelationEnemy;
    g_aPlayerRecords[kAITestEnemySlot].aucRelations[kAITestSlot] = kRelationEnemy;
  }
  void TearDown() override {
    // Null when no live shell was changed, and then there is nothing to give back.
    if (m_pLiveShell != nullptr) m_pLiveShell->cBreakMedia = m_bKeptMedia;
    if (m_pArmedType != nullptr) {
      // The list holds a plain pointer to m_Weapon, which dies with the fixture, so it must be
      // emptied here. Fighter adds only to an empty list, so clearing it brings back the earlier
      // state. The shell itself goes only if Fighter made it.
      m_pArmedType->AttackShell->weapons.clear();
      if (m_bMadeShell) m_pArmedType->AttackShell.reset();
    }
    // The order only pointed at these areas and the tactic made copies, so the fixture's own ones
    // are still here to delete, before the base class takes down the rest.
    m_Areas.DeleteAll();
    g_aPlayerRecords[kAITestSlot].aucRelations[kAITestEnemySlot] = m_bKept;
    g_aPlayerRecords[kAITestEnemySlot].aucRelations[kAITestSlot] = m_bKeptBack;
    AICampaignTest::TearDown();
  }
  // A defending army at home (30, 30) of two units, defending one area at
  // (20, 30) of radius 3.
  CDefend* Defend(DWORD flags) {
    m_Areas.AddTail(AINew<CAILocation>(&Player(), Place(20, 30, 3.0f)));
    // A local that is gone when this method returns, so the tactic has to take its values over
    // while it is being made.
    CAILocation home = Place(30, 30, 0.0f);
    CDefend::SOrder order;
    order.pLocation = &home;
    order.dwFlags = flags;
    order.pAreas = &m_Areas;
    CDefend* defend = Keep(AINew<CDefend>(&Player(), &Player(), order));
    // Flag 0x4 makes no army at creation: one is handed over.
    if (defend->GetArmy() == nullptr) defend->AttachArmy(AIGetMilitary(m_pPlayer)->CreateTacticArmy("Handed"));
    // The units stand at (30, 30) and (31, 30); the centre is then given as (30, 30), the same
    // place as home.
    for (int i = 0; i < 2; ++i) Fighter(defend->GetArmy(), static_cast<SHORT>(30 + i), 30);
    Centre(defend->GetArmy(), 30, 30);
    return defend;
  }
  // A unit of the army whose weapon hits ground units (the test data's
  // shell says nothing; the shell is given back at the end).
  void Fighter(CAIP_Army* army, SHORT x, SHORT y) {
    CAIE_Army* member = AIArmyElementOf(Unit(kCampaignTestSwordsman, x, y), true);
    member->JoinArmy(army);
    // The type is shared by the units made from it, so arming it here arms them too. That is why
    // the change has to be undone at the end.
    auto* type = const_cast<SEntityType*>(member->GetEntity()->pType);
    if (type->AttackShell == nullptr) {
      type->AttackShell = std::make_unique<AttackShell>();
      m_bMadeShell = true;
    }
    // A second unit of the same type finds the weapon already there. Defend calls this twice, and
    // m_Weapon still stands in the list once.
    if (type->AttackShell->weapons.empty()) {
      SAttackWeapon weapon;
      weapon.pWeapon = &m_Weapon;
      type->AttackShell->weapons.push_back(std::move(weapon));
      m_pArmedType = type;
    }
    m_Weapon.cBreakMedia = kAIHitsGround;
    // A live weapon's shell answers first.
    auto* live = const_cast<WeaponShell*>(AIPrimaryWeapon(member));
    // A failed ASSERT leaves only this helper; the calling test runs on with the failure recorded.
    ASSERT_NE(live, nullptr);
    // The byte is kept on the first change only. A later call would read it with the ground bit
    // already set and would lose the real value.
    if (live != &m_Weapon && m_pLiveShell == nullptr) {
      m_pLiveShell = live;
      m_bKeptMedia = live->cBreakMedia;
    }
    // Added with OR, so whatever else the shell could hit stays as it was.
    live->cBreakMedia = static_cast<BYTE>(live->cBreakMedia | kAIHitsGround);
    ASSERT_TRUE(CanHitGround(member));
  }
  CAIE_Mover* Enemy(SHORT x, SHORT y) { return AIMoverOf(Unit(kCampaignTestSwordsman, x, y, kAITestEnemySlot)); }
  // Calls Think itself and not RunThink, so the tests here need not move a clock on first.
  static void Think(CAIThink* tactic) { tactic->Think(); }

  CAIChain m_Areas;
  WeaponShell m_Weapon;
  // Stays null until Fighter puts its weapon into a type, which tells TearDown whether there is
  // one to empty.
  SEntityType* m_pArmedType = nullptr;
  bool m_bMadeShell = false;
  WeaponShell* m_pLiveShell = nullptr;
  BYTE m_bKeptMedia = 0;
  // The relation of the test player towards the enemy; the next field keeps the opposite
  // direction.
  BYTE m_bKept = 0;
  BYTE m_bKeptBack = 0;
};

// The same enemy is asked about twice and only the tactic's state changes in between, so the
// different answers can come from the state's margin alone.
TEST_F(AICampaignGuards, AnEnemyJustBeyondTheMarginCountsOnlyInFight) {
  CDefend* defend = Defend(0);
  // The order's areas were copied.
  ASSERT_EQ(m_Areas.count, 1);
  auto* area = static_cast<CAILocation*>(defend->m_Areas.head);
  ASSERT_NE(area, nullptr);
  // An enemy whose gap beyond the area's edge (less its radius) lies
  // between 10 and 11: outside in peace, inside with the margin of 10.
  CAIE_Mover* enemy = nullptr;
  float gap = 0.0f;
  // Walks east along row 40 and stops at the first unit that fits. Those that do not fit are
  // marked dead, or they would remain as enemies that the later think could find.
  for (SHORT x = 21; x < 63 && enemy == nullptr; ++x) {
    CAIE_Mover* candidate = Enemy(x, 40);
    gap = candidate->xmGetDistFromAnother(*area) - candidate->xmGetRadius();
    if (gap >= 10.0f && gap < 11.0f)
      enemy = candidate;
    else
      candidate->GetEntity()->DeadTime = 1;
  }
  ASSERT_NE(enemy, nullptr);
  // This and the next two checks rule out other reasons for a refusal: the enemy can be reached
  // over ground, is alive and hostile, and can be hit by the army. What is left to decide is the
  // distance.
  bool reachable = false;
  area->GetGroundDistance(&Player(), enemy->GetEntity()->mpPos, &reachable);
  ASSERT_TRUE(reachable) << gap;
  EXPECT_TRUE(AICampaignGuard::IsLiveEnemy(&Player(), enemy));
  EXPECT_TRUE(AICampaignGuard::ArmyCanAttack(*defend->GetArmy(), enemy));
  EXPECT_FALSE(defend->IsInArea(*enemy)) << gap;
  defend->m_dwState = AICampaignGuard::kStateFight;
  EXPECT_TRUE(defend->IsInArea(*enemy)) << gap;
  // Peace: nothing to fight, the army stays home.
  defend->m_dwState = AICampaignGuard::kStatePeace;
  Think(defend);
  EXPECT_EQ(defend->m_dwState, AICampaignGuard::kStatePeace);
  // A dead enemy is in no area.
  defend->m_dwState = AICampaignGuard::kStateFight;
  // The state is back at Fight, where this enemy counted as inside a moment ago, so its death
  // alone makes the difference.
  enemy->GetEntity()->DeadTime = 1;
  EXPECT_FALSE(defend->IsInArea(*enemy));
}

// From a distance of 15 on, the army moves held back; nearer than that it moves freely. The
// distance is not the plain count of columns: from 45 to the enemy at 20 there are 25 columns, yet
// that case has to read less than 15.
TEST_F(AICampaignGuards, TheDefendersMoveIsHeldBackFromFifteenOn) {
  CDefend* defend = Defend(0);
  CAIE_Mover* enemy = Enemy(20, 30);
  CAIP_Army* army = defend->GetArmy();
  struct SCase {
    SHORT x;
    bool heldBack;
  } cases[] = {{55, true}, {45, false}};
  for (const SCase& c : cases) {
    // Home moves along with the army, so in both cases the army starts at home and only the way to
    // the enemy differs.
    defend->m_Location.SetCentre(Pos(c.x, 30));
    Centre(army, c.x, 30);
    // Measured before the think with nothing moved in between, so the stored value can be compared
    // exactly, without a tolerance.
    const float distance = army->xmGetDistFromAnother(*enemy);
    Think(defend);
    EXPECT_EQ(defend->m_dwState, AICampaignGuard::kStateFight) << c.x;
    EXPECT_EQ(defend->m_fFightDistance, distance) << c.x;
    // First makes sure that the case really lies on its side of 15, then that the army's order
    // agrees.
    EXPECT_EQ(distance >= 15.0f, c.heldBack) << distance;
    EXPECT_EQ(army->IsHeldBack(), c.heldBack) << distance;
    // Being held back changes how the army goes, not where: the target is the enemy's column in
    // both cases.
    EXPECT_EQ(army->GetTargetMapPos().sp.x, 20) << c.x;
  }
  std::string text;
  defend->PrintGoal(text, 0);
  // Searching backwards from position 0 is a test for how the text begins; the number behind it is
  // left open.
  EXPECT_EQ(text.rfind("Fight Dist ", 0), 0u) << text;
  // The enemy leaves: BackHome, and home the army goes held back.
  enemy->GetEntity()->DeadTime = 1;
  // The last case left the army at 45, so with home at 35 it is away from home and has a way to go
  // back.
  defend->m_Location.SetCentre(Pos(35, 30));
  Think(defend);
  EXPECT_EQ(defend->m_dwState, AICampaignGuard::kStateBackHome);
  EXPECT_EQ(army->GetTargetMapPos().sp.x, 35);
  EXPECT_TRUE(army->IsHeldBack());
  text.clear();
  defend->PrintGoal(text, 0);
  EXPECT_EQ(text, "BackHome");
  Centre(army, 35, 30);
  Think(defend);
  EXPECT_EQ(defend->m_dwState, AICampaignGuard::kStatePeace);
}

// The army stands at 10 and the enemies at 20 and 21, so a real distance would not be zero. Zero
// is what a stationary defender records in place of a measurement, while its state still goes to
// Fight.
TEST_F(AICampaignGuards, AStationaryDefenderNeverMovesAndReadsDistanceZero) {
  CDefend* defend = Defend(CDefend::kFlagStationary);
  CAIP_Army* army = defend->GetArmy();
  Enemy(20, 30);
  Enemy(21, 30);
  Centre(army, 10, 30);
  const MapPos before = army->GetTargetMapPos();
  Think(defend);
  EXPECT_EQ(defend->m_dwState, AICampaignGuard::kStateFight);
  EXPECT_EQ(defend->m_fFightDistance, 0.0f);
  EXPECT_EQ(army->GetTargetMapPos().sp.x, before.sp.x);
  EXPECT_EQ(army->GetTargetMapPos().sp.y, before.sp.y);
  std::string text;
  defend->PrintGoal(text, 0);
  EXPECT_EQ(text, "Fight Dist 0");
}

// Without units, a tactic that has a composition stays alive and waits, while one without a
// composition deletes itself in its first think.
TEST_F(AICampaignGuards, ADefenderWithoutUnitsWaitsForItsCompositionOrEnds) {
  CAILocation home = Place(30, 30, 0.0f);
  CDefend::SOrder order;
  order.pLocation = &home;
  order.pComposition = AINew<CAIArmyComposition>(&Player(), &Player(), 1.0f, 100.0f, nullptr, 0, 0);
  CDefend* waiting = Keep(AINew<CDefend>(&Player(), &Player(), order));
  Think(waiting);
  EXPECT_NE(AIObjectOf(waiting->GetHandle()), nullptr);
  order.pComposition = nullptr;
  CDefend* alone = AINew<CDefend>(&Player(), &Player(), order);
  // Taken before the think, because the tactic is gone afterwards and its pointer may not be used.
  // Looking the handle up then gives null.
  const CXxxObjectHandle handle = alone->GetHandle();
  Think(alone);
  EXPECT_EQ(AIObjectOf(handle), nullptr);
}

// Zero stands for the default of 10. The other values are raised to 5 if they are smaller: 3 and
// 4.99 become 5, while 5 and 12 stay.
TEST_F(AICampaignGuards, TheProtectRadiusIsTenForZeroAndAtLeastFive) {
  CAILocation home = Place(30, 30, 0.0f);
  struct SCase {
    float given;
    float radius;
  } cases[] = {{0.0f, 10.0f}, {3.0f, 5.0f}, {4.99f, 5.0f}, {5.0f, 5.0f}, {12.0f, 12.0f}};
  for (const SCase& c : cases) {
    CProtect::SOrder order;
    order.pLocation = &home;
    order.fRadius = c.given;
    CProtect* protect = AINew<CProtect>(&Player(), &Player(), order);
    EXPECT_EQ(protect->m_fProtectRadius, c.radius) << c.given;
    EXPECT_EQ(protect->m_dwState, AICampaignGuard::kStatePeace);
    protect->Delete();
  }
}

// Targets have an order: an enemy within the protect radius of the group comes first, and a
// member's attacker is taken only when there is none, however far away it stands.
TEST_F(AICampaignGuards, AMembersAttackerIsFoughtWhenNoEnemyIsNearTheGroup) {
  CAILocation home = Place(30, 30, 0.0f);
  CProtect::SOrder order;
  order.pLocation = &home;
  order.fRadius = 6.0f;
  CProtect* protect = Keep(AINew<CProtect>(&Player(), &Player(), order));
  SAIEntity* caravan = Unit(kCampaignTestSwordsman, 10, 10);
  protect->m_Group.Add(caravan->pEntity);
  CAIP_Army* army = protect->GetArmy();
  Fighter(army, 11, 11);
  Centre(army, 10, 11);
  // An enemy far from the group shoots at the caravan: far off, the army
  // goes held back.
  CAIE_Mover* shooter = Enemy(60, 60);
  // The attacker is written straight into the caravan's attack part; no shot has to be fired for
  // the tactic to see it.
  CAAttack::GetAttackPart(caravan->pEntity)->m_Attacker = shooter->GetEntity()->Id;
  Think(protect);
  EXPECT_EQ(protect->m_dwState, AICampaignGuard::kStateFight);
  EXPECT_EQ(army->GetTargetMapPos().sp.x, 60);
  // Makes sure the case lies on the far side of 15, which is why the army is expected to go held
  // back.
  EXPECT_GE(army->xmGetCenterDistFromPos(shooter->GetEntity()->mpPos), 15.0f);
  EXPECT_TRUE(army->IsHeldBack());
  // An enemy within the protect radius of the group comes first.
  Enemy(13, 10);
  // The shooter is still alive and still noted as the attacker. The new enemy stands three columns
  // from the caravan, inside the radius of 6, and takes its place as the target.
  Think(protect);
  EXPECT_EQ(army->GetTargetMapPos().sp.x, 13);
  EXPECT_FALSE(army->IsHeldBack());
  // Both gone: the army, near the group, is at peace at once; away from
  // it, it goes back (BackHome until it is near).
  for (CAIE_Mover* enemy : AICampaignGuard::KnownEnemies(&Player())) enemy->GetEntity()->DeadTime = 1;
  Think(protect);
  EXPECT_EQ(protect->m_dwState, AICampaignGuard::kStatePeace);
  // The state is set by hand and the army is put far from the caravan, so this think has to choose
  // BackHome and not Peace.
  protect->m_dwState = AICampaignGuard::kStateFight;
  Centre(army, 30, 30);
  Think(protect);
  EXPECT_EQ(protect->m_dwState, AICampaignGuard::kStateBackHome);
  // Back means to the group at column 10, not to the order's location at 30, where the army is
  // standing now.
  EXPECT_EQ(army->GetTargetMapPos().sp.x, 10);
  EXPECT_TRUE(army->IsHeldBack());
  protect->m_dwState = AICampaignGuard::kStateFight;
  std::string text;
  protect->PrintGoal(text, 1);
  EXPECT_EQ(text.rfind("CAITactics_Campaign_ArmyProtectGroup\nProtected Num,1 Pos ", 0), 0u) << text;
  EXPECT_NE(text.find(",10,10 Rad 0, Dist "), std::string::npos) << text;
  EXPECT_NE(text.find("  CreationRadius 0.0 \n"), std::string::npos) << text;
  // Five is the length of "Fight": the state's name has to be the last thing in the text.
  EXPECT_EQ(text.substr(text.size() - 5), "Fight");
}

TEST_F(AICampaignGuards, GuardRecordsContinueAndBadStatesAreRefused) {
  CDefend* defend = Defend(0);
  defend->m_dwState = AICampaignGuard::kStateBackHome;
  defend->m_fFightDistance = 17.5f;
  const std::vector<BYTE> bytes = SaveState(*defend);
  CAIP_Army* army = defend->GetArmy();
  // Raised after the bytes were taken, so the record does not hold the flag. It keeps the army
  // alive when the tactic is deleted, and the loaded tactic can find the same army again.
  defend->m_dwFlags |= CDefend::kFlagArmyNotOwned;
  defend->Delete();
  CDefend* loaded = nullptr;
  ASSERT_EQ(LoadState(bytes, &loaded), 0u);
  Keep(loaded);
  EXPECT_EQ(loaded->m_dwState, AICampaignGuard::kStateBackHome);
  EXPECT_EQ(loaded->m_fFightDistance, 17.5f);
  EXPECT_EQ(loaded->m_Areas.count, 1);
  EXPECT_EQ(loaded->GetArmy(), army);
  EXPECT_EQ(SaveState(*loaded), bytes);
  // The state sits behind the fight distance, before the areas' chain.
  const std::size_t areaBytes = 4 + 4 + (4 + 28 + 4 + 1);
  const std::size_t state = bytes.size() - areaBytes - 4;
  loaded->m_dwFlags |= CDefend::kFlagArmyNotOwned;
  loaded->Delete();
  for (DWORD bad : {0u, 4u}) {
    std::vector<BYTE> broken = bytes;
    broken[state] = static_cast<BYTE>(bad);
    CDefend* none = nullptr;
    EXPECT_EQ(LoadState(broken, &none), XXX_E_BADFORMAT) << bad;
  }
  // With three bytes missing, the last read runs out of data, which gives a read error and not the
  // format error of a bad state.
  std::vector<BYTE> cut(bytes.begin(), bytes.end() - 3);
  CDefend* none = nullptr;
  EXPECT_EQ(LoadState(cut, &none), XXX_E_STREAMREAD);
}

TEST_F(AICampaignGuards, AProtectRecordKeepsItsGroupAndRefusesABadState) {
  CAILocation home = Place(30, 30, 0.0f);
  CProtect::SOrder order;
  order.pLocation = &home;
  order.fRadius = 8.0f;
  CProtect* protect = AINew<CProtect>(&Player(), &Player(), order);
  SAIEntity* caravan = Unit(kCampaignTestSwordsman, 12, 12);
  protect->m_Group.Add(caravan->pEntity);
  // Added twice on purpose: the loaded group has to count one member.
  protect->m_Group.Add(caravan->pEntity);
  // Works out the group's centre from its member at (12, 12), so that the record has a centre to
  // bring back.
  protect->m_Group.Update();
  protect->m_dwState = AICampaignGuard::kStateBackHome;
  protect->m_fCreationRadius = 4.0f;
  const std::vector<BYTE> bytes = SaveState(*protect);
  // The record already has the army's handle. Clearing it here keeps the delete from reaching the
  // army through it.
  protect->m_hArmy.Clear();
  protect->Delete();
  CProtect* loaded = nullptr;
  ASSERT_EQ(LoadState(bytes, &loaded), 0u);
  EXPECT_EQ(loaded->m_Group.GetCount(), 1u);
  EXPECT_TRUE(loaded->m_Group.m_Members[0].SameEntity(caravan->pEntity->Id));
  EXPECT_EQ(loaded->m_Group.m_Centre.sp.x, 12);
  EXPECT_EQ(loaded->m_fProtectRadius, 8.0f);
  EXPECT_EQ(loaded->m_dwState, AICampaignGuard::kStateBackHome);
  EXPECT_EQ(loaded->m_fCreationRadius, 4.0f);
  EXPECT_EQ(SaveState(*loaded), bytes);
  loaded->m_hArmy.Clear();
  loaded->Delete();
  // The state sits behind the protect radius, before the creation radius.
  std::vector<BYTE> broken = bytes;
  // The state and the creation radius are the last two fields of four bytes each, so the state
  // begins 8 bytes from the end.
  broken[bytes.size() - 8] = 0;
  CProtect* none = nullptr;
  EXPECT_EQ(LoadState(broken, &none), XXX_E_BADFORMAT);
}

}  // namespace
