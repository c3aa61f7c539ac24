// The entity description of the client frame information panel, section by
// section, as golden texts of small fixture entities.
#include <gtest/gtest.h>

#include <string>

#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/tables/GameData.h"
#include "gameserver/server/GameServerDebug.h"
#include "spells/damage/StandardHpModify.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/combat/tests/AttackTestSupport.h"

namespace {

// Each test arms or edits unit types, places entities in the test game, changes their state where
// needed, and compares the text that AppendEntityInfoText produces with literal strings. Sections
// renders the text and drops its head, while ForTypes applies one edit to all the copies of a
// type's data. Type edits come before the entity is placed. The damage type names live in the
// global g_GameData, so SetUp fills them and TearDown releases them around each test.
class EntityInfoTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The index in this table is the damage type number used below: element type 1 prints as
    // Spell, and resistance slot 2 as Fire.
    SDamageResistanceType* types = g_GameData.m_DamageResistances.Resize(6);
    const char* const names[6] = {"Blade", "Spell", "Fire", "Frost", "Storm", "Earth"};
    for (int i = 0; i < 6; ++i) types[i].strName = names[i];
  }
  void TearDown() override { g_GameData.m_DamageResistances.Release(); }

  // The text after the two position lines.
  static std::string Sections(SEntity* e) {
    std::string text;
    AppendEntityInfoText(text, e);
    size_t cut = 0;
    // The search starts one past the last hit, so a newline at index 0 would not count. A text
    // with fewer than three newlines yields an empty string, which fails the comparisons instead
    // of reading past the end.
    for (int i = 0; i < 3 && cut != std::string::npos; ++i) cut = text.find('\n', cut + 1);
    return cut == std::string::npos ? std::string() : text.substr(cut + 1);
  }
  // Every player's copy of the type and the type itself.
  template <typename F>
  void ForTypes(WORD type, F&& change) {
    // The change runs once per copy, so it must give the same result however often it is called.
    // Players without the type are skipped.
    for (int player = 0; player < kTestPlayerCount; ++player)
      if (SEntityType* t = GetPlayerEntityType(type, player)) change(*t);
    change(g.w.World().Type(type));
  }

  // Google Test makes a new fixture object for each test, so this game is built before SetUp runs
  // and outlives TearDown.
  CAttackTestGame g;
};

TEST_F(EntityInfoTextTest, AnArmedArcherShowsExperienceAttackDamageAndArmour) {
  WeaponShell* bow = g.Shell(501, 5.0f, 0x1, NewTestElement<_TAE_StandardHpModify>(1u, 10.0f, 20.0f));
  WeaponShell* knife = g.Shell(502, 1.0f, 0x1, NewTestElement<_TAE_StandardHpModify>(0u, 4.0f, 4.0f));
  g.Arm(TT_ARCHER, {bow, knife});
  // Armour: flat 3 against blades, 2 against spells; half the fire, and the
  // storm and earth factors against their elemental references.
  ForTypes(TT_ARCHER, [](SEntityType& t) {
    // The slots must exist before they are indexed, one for each of the six damage types.
    t.onDamage.SizeResistances(6);
    auto& r = t.onDamage.resistances;
    r[0] = {0.0f, 3.0f, 1.0f};
    r[1] = {0.0f, 2.0f, 1.0f};
    r[2] = {0.0f, 0.0f, 0.5f};
    r[3] = {0.0f, 0.0f, 1.0f};
    r[4] = {4.0f, 0.0f, 0.8f};
    r[5] = {2.0f, 0.0f, 1.0f};
  });
  SEntity* archer = g.Place(TT_ARCHER, 10, 10, 1);
  SEntity* enemy = g.Place(TT_SOLDIER, 13, 10, 2);
  ASSERT_NE(archer, nullptr);
  ASSERT_NE(enemy, nullptr);
  CAttackPart* part = CAAttack::GetAttackPart(archer);
  ASSERT_NE(part, nullptr);
  // This bonus goes to damage type 1, so only the Spell line shows 3.0. The ADmg figure stays at
  // 15.0, the mean of the bow's 10 and 20.
  part->m_DamageModify.Add(1, 0.0f, 3.0f, 0.0f);
  // A spell on the archer lowers its fire factor further. The bow shoots
  // once a second.
  AOnDamage::AddOffset(AOnDamage::GetRecord(archer), 2, Vec3{0.0f, 0.0f, -0.25f});
  // The number after Kill is 2 with two weapons here and 1 in the single-weapon test. Fire reads
  // 50 from the type's factor 0.5, then 25 after the offset: 0.5 - 0.25 = 0.25. Frost and Storm
  // get no line.
  EXPECT_EQ(Sections(archer),
            "(0,0) xp, 0 level, 0 Kill, 2"
            "\nADmg 15.0 PerSec 15.0 (1.0)\n"
            "\n\nDamage\nSpell  Base,10.0-20.0 Spell,3.0\nBlade  Base,4.0 Spell,0.0"
            "\n\nArmour\nBase  3\nSpell 2\nElemental\n Fire        50 25\n Earth       100 100");

  // Slot 0 holds the bow. Until an attack runs, the text has no Tgt line, as the full comparison
  // above shows.
  ASSERT_TRUE(g_pCAAttack->StartAttack(archer, g.Target(enemy), part->m_apWeapons[0], kAttackOrdered, 0, nullptr, nullptr));
  const std::string text = Sections(archer);
  // An ordered attack on the enemy three cells away, with the fire setting
  // of a new unit.
  EXPECT_NE(text.find("\nADmg 15.0 PerSec 15.0 (1.0)\nTm,2 Ag,0 L,true\nTgt, " + std::to_string(enemy->Id.wId) +
                      "  Soldier  3.0\n\nDamage"),
            std::string::npos)
      << text;
}

TEST_F(EntityInfoTextTest, ABuildingThatAttacksShowsRangeAndAttackCounter) {
  g.Arm(TT_TOWER, {g.Shell(504, 6.0f, 0x1, NewTestElement<_TAE_StandardHpModify>(0u, 8.0f, 8.0f))});
  SEntity* tower = g.Place(TT_TOWER, 10, 10, 1);
  SEntity* enemy = g.Place(TT_SOLDIER, 10, 14, 2);
  ASSERT_NE(tower, nullptr);
  ASSERT_NE(enemy, nullptr);
  ASSERT_TRUE(g_pCAAttack->StartAttack(tower, g.Target(enemy), nullptr, kAttackOrdered, 0, nullptr, nullptr));
  const std::string text = Sections(tower);
  // The counter and the enemy id are read from the running game, not written as literals. The
  // shell's 6.0 appears as Range 12.0, while the distance from y 10 to y 14 appears as 4.0.
  const std::string expected = "Tm,2 Ag,0  Range, 12.0  attk, " + std::to_string(CAAttack::GetAttackCounter(tower)) +
                               "\nTgt, " + std::to_string(enemy->Id.wId) + "  Soldier  4.0\n\nDamage\nBlade  Base,8.0";
  EXPECT_NE(text.find(expected), std::string::npos) << text;
}

TEST_F(EntityInfoTextTest, AWeaponWithoutAStandardHitIsNamedSo) {
  g.Arm(TT_ARCHER, {g.Shell(503, 5.0f)});
  SEntity* archer = g.Place(TT_ARCHER, 10, 10, 1);
  ASSERT_NE(archer, nullptr);
  // The marker follows the weapon count without a separator, and the Damage heading stays with
  // nothing under it.
  EXPECT_EQ(Sections(archer), "(0,0) xp, 0 level, 0 Kill, 1NonStandardWeapon\n\nDamage");
}

TEST_F(EntityInfoTextTest, AWorkerShowsItsHarvestAndBuildList) {
  ForTypes(TT_WORKER, [](SEntityType& t) {
    // Clearing first keeps the list at exactly three entries, whose positions 0 to 2 are the first
    // numbers of the expected lines.
    t.BuildShell->buildableTypes.clear();
    for (LONG index : {LONG(TT_BUILDING), LONG(TT_TOWER), LONG(900)}) {
      t.BuildShell->buildableTypes.emplace_back();
      t.BuildShell->buildableTypes.back().eti.index = index;
    }
  });
  SEntity* worker = g.Place(TT_WORKER, 20, 20, 1);
  ASSERT_NE(worker, nullptr);
  const std::string text = Sections(worker);
  // Nothing carried: -1; a type the owner's table lacks is marked by both
  // checks.
  EXPECT_EQ(text.rfind("Harvesting -1\n\nBuild List : \n", 0), 0u) << text;
  // The missing type has no name, which leaves two spaces before the marks.
  EXPECT_NE(text.find("\n2, 900,  RC\n\n"), std::string::npos) << text;
  EXPECT_NE(text.find("0, 8, Building "), std::string::npos) << text;
  EXPECT_NE(text.find("1, 9, Tower "), std::string::npos) << text;
}

TEST_F(EntityInfoTextTest, ProducersResourcesAndTriggers) {
  ForTypes(TT_BUILDING, [](SEntityType& t) {
    t.ProduceShell->produceableTypes.clear();
    t.ProduceShell->produceableTypes.emplace_back();
    t.ProduceShell->produceableTypes.back().eti.index = TT_WORKER;
  });
  SEntity* building = g.Place(TT_BUILDING, 30, 30, 1);
  ASSERT_NE(building, nullptr);
  std::string text = Sections(building);
  // Unlike the build list, a produce line has no type number between position and name.
  EXPECT_NE(text.find("\nProduce List : \n0, Worker "), std::string::npos) << text;

  ForTypes(TT_GOLDMINE, [](SEntityType& t) {
    t.OnHarvestShell->fResourceAmount = 1500.0f;
    t.OnHarvestShell->cWorkSpace = 4;
  });
  SEntity* mine = g.Place(TT_GOLDMINE, 40, 40, 13);
  ASSERT_NE(mine, nullptr);
  text = Sections(mine);
  EXPECT_NE(text.find("\nRes: 1500 Wk 0/4 Eff "), std::string::npos) << text;

  // Two triggers: one due 2.5 s after the game time of 5 s, one without a
  // timer.
  auto* timed = new _EntityTriggerElement(nullptr, mine->Id);
  // Due at 5000 + 2500 = 7500 ms. With 2500 ms left, the text reads 3.
  timed->m_iInterval = 2500;
  timed->m_dwStartTime = 5000;
  auto* untimed = new _EntityTriggerElement(nullptr, mine->Id);
  ASSERT_TRUE(g_pCAOnTrigger->AddEntityTrigger(mine, timed, true));
  ASSERT_TRUE(g_pCAOnTrigger->AddEntityTrigger(mine, untimed, true));
  text = Sections(mine);
  EXPECT_EQ(text.rfind("\nTriggers on entity 2\n(3)\n(999)", 0), 0u) << text;
  // The clock is set by hand to 100 ms past the due time, with no game step run. The timed trigger
  // then reads 1, not zero or a negative number, and the untimed one keeps 999.
  g.w.Server()->m_iGameTime = 7600;
  text = Sections(mine);
  EXPECT_EQ(text.rfind("\nTriggers on entity 2\n(1)\n(999)", 0), 0u) << text;
}

}  // namespace
