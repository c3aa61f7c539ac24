// The attack, weapon, switch and self-kill commands: the single caster,
// attacks that cannot start, cooperative casts, self kills and the switches.
#include <gtest/gtest.h>

#include <algorithm>

#include "gameserver/commands/CmdCombat.h"
#include "gameserver/commands/tests/CommandFamilyFakes.h"
#include "world/entities/EntityTypes.h"

namespace {

// Issues combat orders through a command container and compares what the fake services record:
// attacks, stopped moves, cooperative casts, kills and switches. A test spawns units, fills the
// fake's tables (weapons by unit and id, distances, the units whose attack may start), queues an
// order, runs a frame, then reads the records and the posted messages. The case loops inside a
// test share one world, one set of services and one container, so leftovers of one case would show
// up in the counts of the next unless they are cleared or taken.
class CombatCommands : public ::testing::Test {
 protected:
  CFamilyTestWorld x;
  // Members are initialised in declaration order: t and f refer into x, and c is fetched through
  // t, so x has to stay first and c after t.
  CCommandTestWorld& t = x.t;
  CFamilyFakeServices& f = x.f;
  CommandContainer* c = t.Container();
};

// A weapon that is ready and may fire, so a test that sees no attack has to look for the cause
// elsewhere. The power 3.0 and the first spell value 7.0 are marks that the cooperative cast test
// finds again in the cast data. The range matters for self abilities, where 0 and 5 take different
// paths.
SCmdWeapon CombatWeapon(DWORD id, DWORD flags, float range = 5.0f) {
  SCmdWeapon weapon;
  weapon.dwId = id;
  weapon.dwFlags = flags;
  weapon.bCanFire = true;
  weapon.bReady = true;
  weapon.fRange = range;
  weapon.fPower = 3.0f;
  weapon.afSpell[0] = 7.0f;
  return weapon;
}

TEST_F(CombatCommands, ASingleCasterSpellIsCastByTheBestPlacedArcherAlone) {
  std::vector<SEntity*> archers;
  for (SHORT i = 0; i < 5; ++i) archers.push_back(t.Spawn(TT_ARCHER, static_cast<SHORT>(10 + i), 10));
  SEntity* foe = t.Spawn(TT_SOLDIER, 30, 10, 2);
  const float distances[] = {5.0f, 2.0f, 1.0f, 3.0f, 0.5f};
  for (size_t i = 0; i < 5; ++i) {
    f.weapons[{archers[i], 9}] = CombatWeapon(9, kWeaponFlagSingleCaster);
    f.distances[archers[i]] = distances[i];
    // Lets the attack start for this unit. A unit left out of this set still has its attempt
    // recorded, but the attack fails and turns into a walk.
    f.attackStarts.insert(archers[i]);
  }
  CEntityRefArray all;
  for (SEntity* a : archers) all.Add(NEntityRefs::ToRef(a->Id));
  struct SCase {
    const char* name;
    // The weapon each unit is using at the moment. A unit listed with weapon 9 counts as busy and
    // loses to a free one farther away: with archer 2 (distance 1.0) busy, archer 1 (2.0) casts.
    std::map<SEntity*, DWORD> present;
    bool single;
    std::vector<SEntity*> cast;
  } cases[] = {
      {"the nearest free one", {}, true, {archers[2]}},
      {"one not using it yet before a nearer busy one", {{archers[2], 9}}, true, {archers[1]}},
      {"all busy: the nearest",
       {{archers[0], 9}, {archers[1], 9}, {archers[2], 9}, {archers[3], 9}, {archers[4], 9}},
       true,
       {archers[2]}},
      {"not single-caster: everyone", {}, false, archers},
  };
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.name);
    f.presentWeapon = k.present;
    for (SEntity* a : archers) f.weapons[{a, 9}].dwFlags = k.single ? kWeaponFlagSingleCaster : 0;
    f.attacks.clear();
    // The fifth archer is nearest but has two orders waiting.
    for (int i = 0; i < 2; ++i) {
      const CEntityRefArray one = CCommandTestWorld::Ids({archers[4]});
      // Two waiting orders rule the fifth archer out although its 0.5 is the smallest distance.
      // Even when the other four are all busy, the choice falls back to archer 2 at 1.0 and not to
      // this one.
      g_pACommand->QueueCommand(archers[4], new CTypedCmd(eCmdPause, &one, 1, 0), 0);
    }
    c->IssueAttack(all, 1, 0, 0, CCommandTestWorld::On(foe), 9);
    t.Frame();
    std::vector<SEntity*> cast;
    for (const auto& attack : f.attacks) cast.push_back(attack.entity);
    if (k.single) {
      EXPECT_EQ(cast, k.cast);
      // The group plan counter is not reset between cases, so the case that is not single-caster,
      // which raises it to 1, has to stay last in the table.
      EXPECT_EQ(f.groupPlans, 0);
    } else {
      // The order replaces the waiting ones: all five attack.
      std::sort(cast.begin(), cast.end());
      std::vector<SEntity*> everyone = archers;
      std::sort(everyone.begin(), everyone.end());
      EXPECT_EQ(cast, everyone);
      EXPECT_EQ(f.groupPlans, 1);
    }
    // Removes the attacks and the two pauses. Otherwise the fifth archer would enter the next case
    // with more waiting orders than the two it is given, and the others would not start with empty
    // queues.
    for (SEntity* a : archers) g_pACommand->ClearCommands(a);
  }
  EXPECT_TRUE(x.posted.Take().empty());
}

TEST_F(CombatCommands, AnAttackNoUnitCanStartWalksThemAndIsReportedOnce) {
  SEntity* a = t.Spawn(TT_SOLDIER, 10, 10);
  SEntity* b = t.Spawn(TT_SOLDIER, 12, 10);
  SEntity* foe = t.Spawn(TT_SOLDIER, 60, 60, 2);
  // Both units are armed but neither is put into attackStarts, so their attacks are tried and
  // fail.
  f.weapons[{a, 4}] = CombatWeapon(4, 0);
  f.weapons[{b, 4}] = CombatWeapon(4, 0);
  const Complexid target = CCommandTestWorld::On(foe);
  struct SCase {
    const char* name;
    DWORD flags;
    size_t posted;
  } cases[] = {{"a player's order", 0, 1}, {"the server's order", kCmdFlagGSCommand, 0}};
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.name);
    f.movesStopped.clear();
    c->IssueAttack(CCommandTestWorld::Ids({a, b}), 1, 0, k.flags, target, 4);
    t.Frame();
    // One attempt for each unit, recorded although neither attack started.
    EXPECT_EQ(f.attacks.size(), 2u);
    f.attacks.clear();
    const std::vector<CmdBase*> walks = x.Living(eCmdMove);
    ASSERT_EQ(walks.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      // Each unit gets a walk of its own, not one walk shared by both.
      EXPECT_EQ(walks[i]->m_Entities.GetCount(), 1);
      // The walk does not inherit the flags of the attack: this is 0 in the server's case too,
      // where the attack carried kCmdFlagGSCommand.
      EXPECT_EQ(walks[i]->m_dwFlags, 0u);
      EXPECT_EQ(walks[i]->m_cParam, 0);
      EXPECT_EQ(static_cast<CmdMove*>(walks[i])->m_dwMoveFlags, 0u);
      EXPECT_TRUE(walks[i]->m_Target.Equals(target));
    }
    EXPECT_TRUE(x.Living(eCmdAttack).empty());
    const auto posted = x.posted.Take();
    ASSERT_EQ(posted.size(), k.posted);
    if (k.posted != 0) {
      EXPECT_EQ(posted[0].kind, kMsgOrderFailed);
      // One message stands for the whole order and names the first unit of the list, so b's
      // failure is not reported separately.
      EXPECT_TRUE(posted[0].first.SameEntity(a->Id));
      EXPECT_TRUE(posted[0].second.SameEntity(foe->Id));
      EXPECT_EQ(posted[0].value1, 1);
      // Its end stops the walks it did not order.
      EXPECT_EQ(f.movesStopped[a], 1);
      EXPECT_EQ(f.movesStopped[b], 1);
    }
    // A second frame shows that the failure is not reported again while the units are walking.
    t.Frame();
    EXPECT_TRUE(x.posted.Take().empty());
    // The walks are still alive here. Left in place, they would be counted with the two walks the
    // next case expects.
    for (SEntity* e : {a, b}) g_pACommand->ClearCommands(e);
  }
  // A hidden target or an unarmed unit: no walk.
  f.hidden = {foe};
  c->IssueAttack(CCommandTestWorld::Ids({a}), 1, 0, 0, target, 4);
  t.Frame();
  EXPECT_TRUE(x.Living(eCmdMove).empty());
}

TEST_F(CombatCommands, CooperativeCastsFormGroupsWithOneLeaderEach) {
  // The archers play the caster type of the first cooperative cast.
  t.w.World().Type(TT_ARCHER).etiIndex.dwUniqueId = 72;
  // Registers the type table again after the archer's unique id was changed, so that global type
  // lookups work with the table holding 72.
  SetGlobalEntityTypes(t.w.World().Types().data(), kTestTypeCount);
  // The weapon is stored for the type and not for a unit. Its id 55 is the one the orders below
  // activate, which makes them cooperative casts.
  f.typeWeapons[{72, 3}] = CombatWeapon(55, 0);
  std::vector<SEntity*> casters;
  for (SHORT i = 0; i < 7; ++i) casters.push_back(t.Spawn(TT_ARCHER, static_cast<SHORT>(10 + i), 10));
  SEntity* soldier = t.Spawn(TT_SOLDIER, 20, 10);
  struct SCase {
    const char* name;
    size_t listed;
    size_t notReady;
    bool single;
    // Full groups of three expected from the casters that are ready: 7 / 3 gives 2 and the seventh
    // is left out, while 2 ready casters give 0. A single-caster weapon stops after one group, so
    // six casters give 1.
    size_t groups;
  } cases[] = {{"three", 3, 0, false, 1},
               {"six", 6, 0, false, 2},
               {"seven", 7, 0, false, 2},
               {"six, single-caster", 6, 0, true, 1},
               {"two of three ready", 3, 1, false, 0}};
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.name);
    f.coops.clear();
    f.notReady.clear();
    f.typeWeapons[{72, 3}].dwFlags = k.single ? kWeaponFlagSingleCaster : 0;
    // The soldier comes first in the list, so the grouping has to pass over a unit of another type
    // instead of counting it as a caster or a leader.
    CEntityRefArray ids = CCommandTestWorld::Ids({soldier});
    for (size_t i = 0; i < k.listed; ++i) ids.Add(NEntityRefs::ToRef(casters[i]->Id));
    for (size_t i = 0; i < k.notReady; ++i) f.notReady.insert(casters[i]);
    c->Queue(new CmdActivateWeapon(t.Control(), &ids, 1, 0, nullptr, 0, 0, 55));
    t.Frame();
    ASSERT_EQ(f.coops.size(), 3 * k.groups);
    for (size_t i = 0; i < f.coops.size(); ++i) {
      // Casts are recorded group by group with the leader first, so with six casts the leaders are
      // at 0 and 3. The leader's cast alone carries the value 100; the other two carry 0.
      const bool leader = i % 3 == 0;
      EXPECT_EQ(f.coops[i].leader, leader);
      EXPECT_EQ(f.coops[i].cast.ucLeader, leader ? 1 : 0);
      EXPECT_EQ(f.coops[i].cast.lValue, leader ? 100 : 0);
      EXPECT_EQ(f.coops[i].groupSize, 3);
      EXPECT_EQ(f.coops[i].cast.ucMode, 0);
      EXPECT_EQ(f.coops[i].cast.fNumber, 0.0f);
      EXPECT_EQ(f.coops[i].cast.fPower, 3.0f);
      EXPECT_EQ(f.coops[i].cast.afSpell[0], 7.0f);
      EXPECT_EQ(f.coops[i].cast.dwTriggerTypeUniqueId, 214310011u);
    }
    // The casters acted as a group: nothing queued, nothing reported.
    EXPECT_TRUE(t.Queue(soldier).empty());
    // The order itself is gone after its frame, also in the case where too few casters were ready
    // and no group was formed.
    EXPECT_EQ(t.Living(), 0u);
    EXPECT_TRUE(x.posted.Take().empty());
  }
  // Another weapon: no cooperative cast, the casters take the order one
  // by one.
  f.coops.clear();
  const CEntityRefArray three = CCommandTestWorld::Ids({casters[0], casters[1], casters[2]});
  c->Queue(new CmdActivateWeapon(t.Control(), &three, 1, 0, nullptr, 0, 0, 56));
  t.Frame();
  EXPECT_TRUE(f.coops.empty());
  // No unit was given weapon 56, so the order fails for all three casters, yet one message is
  // posted and not three.
  EXPECT_EQ(x.posted.Take().size(), 1u);
}

TEST_F(CombatCommands, ActivateWeaponSteps) {
  SEntity* unit = t.Spawn(TT_ARCHER, 10, 10);
  SEntity* foe = t.Spawn(TT_SOLDIER, 14, 10, 2);
  const CEntityRefArray ids = CCommandTestWorld::Ids({unit});
  struct SCase {
    const char* name;
    bool self;
    float range;
    // The target the fake attack controller offers; null means that it finds none. The unit may
    // start attacks in all four cases, so in the last one the missing target is what leads to the
    // report.
    SEntity* chosen;
    bool starts;
    int activated;
    int selfAttacks;
    size_t attacks;
    size_t reports;
  } cases[] = {{"a self ability without range", true, 0.0f, nullptr, false, 1, 0, 0, 0},
               {"a self ability with range", true, 5.0f, nullptr, false, 0, 1, 0, 0},
               {"a ready weapon with a target", false, 5.0f, foe, true, 0, 0, 1, 0},
               {"no target in range", false, 5.0f, nullptr, false, 0, 0, 0, 1}};
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.name);
    f.weapons[{unit, 12}] = CombatWeapon(12, 0, k.range);
    f.selfAbility.clear();
    if (k.self) f.selfAbility.insert(unit);
    f.chosenTarget = k.chosen;
    f.attackStarts = {unit};
    f.activated.clear();
    f.selfAttacks.clear();
    f.attacks.clear();
    CmdActivateWeapon* order = new CmdActivateWeapon(t.Control(), &ids, 1, 0, nullptr, 0, 0, 12);
    c->Queue(order);
    t.Frame();
    // The records were cleared above, so indexing a unit without an entry yields 0, which is what
    // the cases expecting nothing compare with.
    EXPECT_EQ(f.activated[unit], k.activated);
    EXPECT_EQ(f.selfAttacks[unit], k.selfAttacks);
    ASSERT_EQ(f.attacks.size(), k.attacks);
    if (k.attacks != 0) {
      EXPECT_EQ(f.attacks[0].target.GetEntity(), foe);
    }
    g_pACommand->ClearCommands(unit);
    EXPECT_EQ(x.posted.Take().size(), k.reports);
  }
}

// A computer player's cast names its target: the command casts there and
// never at the unit the attack controller would choose; a named unit that
// died casts nothing. Without the computer player's flag the controller
// still chooses.
TEST_F(CombatCommands, ActivateWeaponCastsAtTheTargetItNames) {
  SEntity* unit = t.Spawn(TT_ARCHER, 10, 10);
  SEntity* named = t.Spawn(TT_SOLDIER, 14, 10, 2);
  SEntity* nearer = t.Spawn(TT_SOLDIER, 12, 10, 2);
  const CEntityRefArray ids = CCommandTestWorld::Ids({unit});
  const Complexid atNamed = CCommandTestWorld::On(named);
  // The named unit's slot with another unique number: a unit that is gone.
  Complexid atGone = atNamed;
  atGone.eid.uqId += 1000;
  const Complexid atGround = t.At(15, 11);
  struct SCase {
    const char* name;
    // A pointer, so that null can stand for an order without a target, as opposed to one whose
    // target no longer resolves.
    const Complexid* target;
    DWORD flags;
    size_t attacks;
    SEntity* hit;
    bool ground;
  } cases[] = {{"the named unit", &atNamed, kCmdFlagAICommand, 1, named, false},
               {"the named ground", &atGround, kCmdFlagAICommand, 1, nullptr, true},
               {"a named unit that died", &atGone, kCmdFlagAICommand, 0, nullptr, false},
               {"a player's command chooses", &atNamed, 0, 1, nearer, false},
               {"no target chooses", nullptr, kCmdFlagAICommand, 1, nearer, false}};
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.name);
    f.weapons[{unit, 12}] = CombatWeapon(12, 0, 5.0f);
    // The controller offers the nearer unit in all five cases. A hit on the named unit can
    // therefore come only from the order's own target, and the dead target's 0 attacks show that
    // there is no fallback to this choice.
    f.chosenTarget = nearer;
    f.attackStarts = {unit};
    f.attacks.clear();
    c->Queue(new CmdActivateWeapon(t.Control(), &ids, 1, 0, k.target, 0, k.flags, 12));
    t.Frame();
    ASSERT_EQ(f.attacks.size(), k.attacks);
    if (k.attacks != 0) {
      if (k.ground) {
        // A ground target has no entity to compare, so its kind and position are checked instead.
        EXPECT_EQ(f.attacks[0].target.kind, Complexid::KIND_MAPPOS);
        EXPECT_TRUE(f.attacks[0].target.Equals(atGround));
      } else {
        EXPECT_EQ(f.attacks[0].target.GetEntity(), k.hit);
      }
      EXPECT_EQ(f.attacks[0].weaponId, 12u);
    }
    g_pACommand->ClearCommands(unit);
    // Drops whatever was posted without checking it; this test is about where the cast goes.
    x.posted.Take();
  }
}

TEST_F(CombatCommands, SelfKillKindsAndSelections) {
  SEntity* site = t.Spawn(TT_BUILDING, 20, 20);
  SEntity* unit = t.Spawn(TT_SOLDIER, 10, 10);
  f.unfinished = {site};
  struct SCase {
    const char* name;
    BYTE param;
    // The order of the list matters. For parameter 2 the soldier comes first and is passed over;
    // for parameter 0 it comes first and is the one killed, while the site survives.
    std::vector<SEntity*> order;
    std::vector<std::pair<SEntity*, BYTE>> killed;
  } cases[] = {{"the unfinished buildings", 2, {unit, site}, {{site, 4}}},
               {"every entity", 1, {site, unit}, {{site, 4}, {unit, 8}}},
               {"the first", 0, {unit, site}, {{unit, 8}}}};
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.name);
    f.kills.clear();
    CEntityRefArray ids;
    for (SEntity* e : k.order) ids.Add(NEntityRefs::ToRef(e->Id));
    c->IssueSelfKill(ids, 1, k.param, DWORD{0});
    t.Frame();
    ASSERT_EQ(f.kills.size(), k.killed.size());
    for (size_t i = 0; i < k.killed.size(); ++i) {
      // The fake records kills without removing the units, which is why the same site and soldier
      // serve all three cases. Each unit is named as its own killer, with 255 as the player.
      EXPECT_EQ(f.kills[i].entity, k.killed[i].first);
      EXPECT_EQ(f.kills[i].kind, k.killed[i].second);
      EXPECT_EQ(f.kills[i].killer, k.killed[i].first);
      EXPECT_EQ(f.kills[i].player, 255);
    }
    EXPECT_EQ(t.Living(), 0u);
  }
}

TEST_F(CombatCommands, SwitchesReachEveryEntity) {
  SEntity* a = t.Spawn(TT_ARCHER, 10, 10);
  SEntity* b = t.Spawn(TT_ARCHER, 11, 10);
  const CEntityRefArray ids = CCommandTestWorld::Ids({a, b});
  c->IssueAutoCast(ids, 1, 0, 0, 31, 1);
  // Differs from the call before in the third argument alone. Together the two leave one entry for
  // each unit, not two.
  c->IssueAutoCast(ids, 1, 1, 0, 31, 1);
  c->IssueAutoRepair(ids, 1, 0, 0, 1);
  c->IssueSetAggression(ids, 1, 3, 0);
  c->IssueSetWeaponTargetingMode(ids, 1, 0, 0, 2, 5);
  t.Frame();
  t.Frame();
  EXPECT_EQ(f.autoCast, (std::vector<std::pair<SEntity*, DWORD>>{{a, 31}, {b, 31}}));
  EXPECT_TRUE(f.autoRepair[a]);
  EXPECT_TRUE(f.autoRepair[b]);
  EXPECT_EQ(f.aggression[a], 3);
  EXPECT_EQ(f.aggression[b], 3);
  // The last two arguments, 2 and 5, arrive in reverse order, and the 2 is moved up by four bits:
  // 2 * 16 = 32, giving the pair (5, 32).
  EXPECT_EQ(f.targeting[b], std::make_pair(BYTE{5}, BYTE{2 * 16}));
  EXPECT_EQ(t.Living(), 0u);
}

}  // namespace
