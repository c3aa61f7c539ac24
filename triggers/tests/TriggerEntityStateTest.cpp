/*
 * Checks the trigger operations that change or read the state of units already standing: level,
 * invulnerability, attributes, colour, owner, type, items, weapons and highlights. A trigger line
 * is parsed into an element, and an element's Execute or Evaluate leads to free functions that
 * pick units by owner, type index and place; the tests drive both ends, often calling the free
 * functions directly and reading the result off the unit's parts. Type attributes differ in that
 * they alter the type tables shared by units, so those tests also swap player 2's table and follow
 * the values through saving and loading. The record tests compare serialized fields byte for byte.
 * Fixture units are player 1's; several tests place extra ones for player 2 away from them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/FootprintShells.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/WeaponShell.h"
#include "triggers/TriggerEntityOps.h"
#include "triggers/TriggerEntityState.h"
#include "triggers/TriggerPlayers.h"
#include "triggers/TriggerTypeAttributes.h"
#include "triggers/elements/EntityStateElements.h"
#include "triggers/elements/TriggerRegistry.h"
#include "triggers/tests/TriggerPresentationTestSupport.h"
#include "triggers/tests/TriggerWorldSupport.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/death/DiePart.h"
#include "world/attributes/sight/SightController.h"
#include "world/attributes/sight/SightPart.h"
#include "world/entities/EntityTypes.h"
#include "world/visual/W3Entity.h"

namespace {

// Trigger lines name a type by its unique id, while the functions take the index into the type
// table. The parser turns this text back into the index, which is why the tests below compare
// m_iTypeIndex with a TT_ constant.
std::string StateId(WORD type) { return std::to_string(TestTypeUniqueId(type)); }

// Gives each test the three soldiers of player 1, type data with levels, items and a build time,
// and a place that takes in the three of them.
class TriggerEntityStateTest : public TriggerWorldTest {
 protected:
  // The type edits come first, then the table is handed over with SetGlobalEntityTypes, and the
  // soldiers are placed last, so that they are made from the finished types.
  void SetUp() override {
    TriggerWorldTest::SetUp();
    // Three levels of the soldier at 100, 200 and 300 experience.
    auto& levels = w->World().Type(TT_SOLDIER).AttackShell->levelUps;
    levels.resize(3);
    for (size_t i = 0; i < levels.size(); ++i) levels[i].xpValue = 100.0f * static_cast<float>(i + 1);
    // The tree's type stands in for the invulnerability item, the gold
    // mine's for an ordinary item.
    SEntityType& invulnerable = w->World().Type(TT_TREE);
    // Invulnerability is held as an entity trigger found by this unique id, so some type in the
    // table has to carry the id and an item shell.
    invulnerable.etiIndex.dwUniqueId = kTriggerInvulnerabilityItemId;
    invulnerable.EntityItemType = std::make_unique<EntityItemType>();
    w->World().Type(TT_GOLDMINE).EntityItemType = std::make_unique<EntityItemType>();
    w->World().Type(TT_SOLDIER).OnProduceShell = std::make_unique<OnProduceShell>();
    // The field holds a thousand times the number the triggers work with: 5000 here is read back
    // as 5 by the type attribute test.
    w->World().Type(TT_SOLDIER).OnProduceShell->fBuildTime = 5000.0f;
    SetGlobalEntityTypes(w->World().Types().data(), kTestTypeCount);
    const SHORT cells[3][2] = {{21, 21}, {23, 21}, {21, 23}};
    for (const auto& c : cells) {
      m_Soldiers.push_back(Place(TT_SOLDIER, 1, c[0], c[1]));
      ASSERT_NE(m_Soldiers.back(), nullptr);
    }
    // Radius 10 around the first soldier's cell also reaches the two that stand two cells away.
    // Tests that want the first soldier alone use At(21, 21, 2) instead.
    m_Gate = At(21, 21, 10);
  }
  // The visuals are members of the fixture and are not owned by the entities. They are detached
  // before the base class takes the world down, so that no soldier still points at them then; a
  // visual that came from elsewhere is left in place.
  void TearDown() override {
    for (SEntity* e : m_Soldiers)
      if (e->pVisual == &m_aVisuals[0] || e->pVisual == &m_aVisuals[1] || e->pVisual == &m_aVisuals[2])
        e->pVisual = nullptr;
    TriggerWorldTest::TearDown();
  }
  // Counts from 0, where trigger lines and the level attribute count from 1.
  static LONG LevelIndex(const SEntity* e) { return CAAttack::GetAttackPart(e)->m_iLevel; }
  int Invulnerabilities(const SEntity* e) const {
    return g_pCAOnTrigger->CountEntityTriggers(e, kTriggerInvulnerabilityItemId);
  }
  // A unit must pass both tests, no DeadTime and not reported dead by the die controller, so units
  // that are dying but still listed under their owner are left out.
  static int LiveOf(BYTE owner, WORD type) {
    int n = 0;
    SEntityOwnerIterator entities(owner);
    while (SEntity* e = entities.Next())
      if (e->wTypeIndex == type && e->DeadTime == 0 && !g_pCADie->IsDead(e)) ++n;
    return n;
  }

  // In the order of the cells in SetUp: index 0 at (21, 21), 1 at (23, 21) and 2 at (21, 23).
  // Tests rely on this order to pair a soldier with a small place.
  std::vector<SEntity*> m_Soldiers;
  TriggerLocation m_Gate;
  CW3Entity m_aVisuals[3];
};

// The lines are written in mixed case and upper-cased before parsing, so the expected names are in
// capitals. Each check picks out parts whose position in the line could be confused with a
// neighbour's.
TEST_F(TriggerEntityStateTest, TheLinesReadTheirPartsInOrder) {
  const std::string soldier = StateId(TT_SOLDIER);
  auto level = ParsedUpper<TrigActionSetEntityLevel>("Owner: 1 Type: " + soldier + " at 'Gate' level: Set To 3");
  EXPECT_EQ(level->m_iTypeIndex, TT_SOLDIER);
  EXPECT_EQ(level->m_iValue, 3);
  EXPECT_EQ(level->m_Location.iRadius, 10);
  // "Set" and "To" must follow in that order.
  EXPECT_EQ(ParsedUpper<TrigActionSetEntityLevel>("Owner: 1 Type: 0 at 'Gate' level: To Set 3")->m_iValue, 0);
  auto colour = ParsedUpper<TrigActionSetEntityColor>("Owner: 1 Type: 0 at 'Gate' Color: -1");
  EXPECT_EQ(colour->m_iValue, -1);
  // The two numbers after the owner label are the owner and the attribute index; the two after the
  // place are the operation and its operand, which may be negative and fractional.
  auto attribute = ParsedUpper<TrigActionSetEntityAttribute>("Owner: 2 13 Type: " + soldier + " at 'Gate' 3 -2.5");
  EXPECT_EQ(attribute->m_iOwner, 2);
  EXPECT_EQ(attribute->m_iIndex, 13);
  EXPECT_EQ(attribute->m_iTypeIndex, TT_SOLDIER);
  EXPECT_EQ(attribute->m_iOperation, 3);
  EXPECT_FLOAT_EQ(attribute->m_fValue, -2.5f);
  // An id that no type has, such as 99999, resolves to type index 0 instead of failing the line,
  // and the parts after it are still read. 'Plain' has radius 0, in contrast to the 10 of 'Gate'.
  auto owner = ParsedUpper<TrigActionChangeOwner>("from: 1 to: 2 Type: 99999 at 'Plain' default_color: 1");
  EXPECT_EQ(owner->m_iFrom, 1);
  EXPECT_EQ(owner->m_iTo, 2);
  EXPECT_EQ(owner->m_iTypeIndex, 0);
  EXPECT_EQ(owner->m_Location.iRadius, 0);
  EXPECT_EQ(owner->m_iDefaultColour, 1);
  auto item = ParsedUpper<TrigActionAddItemToEntity>("Owner: 1 Type: " + soldier + " Item: " + StateId(TT_GOLDMINE) +
                                                     " at 'Gate'");
  EXPECT_EQ(item->m_iOtherTypeIndex, TT_GOLDMINE);
  EXPECT_EQ(item->m_Location.iRadius, 10);
  auto morph = ParsedUpper<TrigActionEntityMorph>("Owner: 1 Type: " + soldier + " at 'Gate' to: " + StateId(TT_ARCHER));
  EXPECT_EQ(morph->m_iOtherTypeIndex, TT_ARCHER);
  auto highlight = ParsedUpper<TrigActionHighlightObject>("Owner: 1 Type: 0 at 'Gate' num: 2 put signal: 7 blinking: 1");
  EXPECT_EQ(highlight->m_iNum, 2);
  EXPECT_EQ(highlight->m_iSignal, 7);
  EXPECT_EQ(highlight->m_iBlinking, 1);
  // A name longer than its field is cut to 127 characters.
  auto anim = ParsedUpper<TrigActionPlayAnimOnEntity>(std::string(200, 'a') + " Owner: 1 Type: 0 at 'Gate' repeat: 2.5");
  EXPECT_EQ(std::string(anim->m_szName), std::string(127, 'A'));
  EXPECT_EQ(anim->m_iOwner, 1);
  EXPECT_FLOAT_EQ(anim->m_fRepeat, 2.5f);
  auto effect = ParsedUpper<TrigActionPlayEffect>("Sparks at 'Gate'");
  EXPECT_STREQ(effect->m_szName, "SPARKS");
  EXPECT_EQ(effect->m_Location.iRadius, 10);
  // Here the numbers after the place are the relation and the bound to compare with, not an
  // operation and an operand.
  auto get = ParsedUpper<TrigValueGetEntityAttribute>("Owner: 1 0 Type: " + soldier + " at 'Gate' 2 50");
  EXPECT_EQ(get->m_iRelation, 2);
  EXPECT_FLOAT_EQ(get->m_fX, 50.0f);
}

// The factory and the keyword lookup must agree: an element made from a keyword has to report the
// type id that the lookup gives for the same keyword, since records are recreated from that id.
TEST_F(TriggerEntityStateTest, TheKeywordsMakeTheirElements) {
  for (const char* keyword :
       {"SETENTITYLEVEL", "SETENTITYINVULNERABILITY", "SETENTITYATTRIBUTE", "SETENTITYCOLOR", "CHANGEOWNER",
        "ENTITYMORPH", "ADDITEMTOENTITY", "REMOVEITEMFROMENTITY", "ACTIVATEWEAPONENTITYTYPE", "HIGHLIGHTOBJECT",
        "SENDMINIMAPSIGNAL", "PLAYANIMONENTITY", "PLAYEFFECT", "GETENTITYATTRIBUTE", "ENTITYTYPEATTRIBUTE"}) {
    std::unique_ptr<TriggerElement> element(CreateTriggerElementFromKeyword(keyword));
    ASSERT_NE(element, nullptr) << keyword;
    EXPECT_EQ(element->GetTypeId(), TriggerKeywordToType(keyword)) << keyword;
  }
}

TEST_F(TriggerEntityStateTest, LevelsRiseByStepsToTheAskedOrTheLastLevel) {
  struct Case {
    LONG asked;
    LONG levelIndex;
  };
  // The asked level counts from 1, so 3 ends at index 2. With three level-ups above the starting
  // level the highest index is 3, where a request for 9 stops; 0 and 1 both leave the unit at
  // index 0.
  const Case cases[] = {{0, 0}, {1, 0}, {3, 2}, {9, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    SEntity* unit = Place(TT_SOLDIER, 2, 30, 30);
    ASSERT_NE(unit, nullptr);
    TriggerSetEntityLevel(2, TT_SOLDIER, At(30, 30, 4), c.asked);
    EXPECT_EQ(LevelIndex(unit), c.levelIndex);
    float shown = 0.0f;
    // The attribute shows the level as trigger lines count it: index 2 reads as 3.
    ASSERT_TRUE(ReadTriggerEntityAttribute(unit, kTrigAttrLevel, &shown));
    EXPECT_FLOAT_EQ(shown, static_cast<float>(c.levelIndex + 1));
    // The unit is killed and the server thinks once before the next case, which places a new
    // soldier on the same cell and must not find this one in its radius.
    g_pCADie->ForceKill(unit, 0);
    w->Server()->Think();
  }
  // Never lowered.
  SEntity* raised = m_Soldiers[0];
  TriggerSetEntityLevel(1, TT_SOLDIER, At(21, 21, 2), 3);
  ASSERT_EQ(LevelIndex(raised), 2);
  TriggerSetEntityLevel(1, TT_SOLDIER, At(21, 21, 2), 1);
  EXPECT_EQ(LevelIndex(raised), 2);
}

// The repeated calls matter. A second switch on must not stack another trigger, or one switch off
// would leave the unit invulnerable, and a switch off with nothing to remove must not harm the
// unit.
TEST_F(TriggerEntityStateTest, InvulnerabilityIsOneTriggerOnAndNoneOff) {
  SEntity* unit = m_Soldiers[0];
  TriggerSetInvulnerability(1, TT_SOLDIER, m_Gate, 1);
  TriggerSetInvulnerability(1, TT_SOLDIER, m_Gate, 1);
  EXPECT_EQ(Invulnerabilities(unit), 1);
  TriggerSetInvulnerability(1, TT_SOLDIER, m_Gate, 0);
  EXPECT_EQ(Invulnerabilities(unit), 0);
  TriggerSetInvulnerability(1, TT_SOLDIER, m_Gate, 0);
  EXPECT_EQ(Invulnerabilities(unit), 0);
  EXPECT_FALSE(g_pCADie->IsDead(unit));
}

// Runs each case on a fresh soldier of player 2, with its hit points and maximum written directly
// so that the arithmetic does not depend on the type's own values.
TEST_F(TriggerEntityStateTest, AttributeOperationsOnOneUnit) {
  struct Case {
    const char* what;
    LONG index;
    float start;
    float startMax;
    LONG operation;
    float value;
    float expected;  // read back; ignored when the unit dies
    bool dies;
  };
  // Operations 0 to 4 are set, add, subtract, multiply and divide. A result under 1 kills: 50 -
  // 49.5 leaves 0.5, so the unit dies although the value is above 0. At the other end 50 + 80
  // gives 130, which is held to the maximum of 100. The row for the maximum reads the maximum
  // back, 100 + 50, and not the hit points.
  const Case cases[] = {
      {"hit points set to 0.5 kill", kTrigAttrHp, 50, 100, 0, 0.5f, 0, true},
      {"hit points set to 0 kill", kTrigAttrHp, 50, 100, 0, 0.0f, 0, true},
      {"hit points subtracted below 1 kill", kTrigAttrHp, 50, 100, 2, 49.5f, 0, true},
      {"an add of -100 kills as well", kTrigAttrHp, 50, 100, 1, -100.0f, 0, true},
      {"a multiply by 0 kills as well", kTrigAttrHp, 50, 100, 3, 0.0f, 0, true},
      {"hit points are clamped to the maximum", kTrigAttrHp, 50, 100, 1, 80.0f, 100, false},
      {"the maximum raised", kTrigAttrMaxHp, 30, 100, 1, 50.0f, 150, false},
      {"a divide by 0 changes nothing", kTrigAttrHp, 50, 100, 4, 0.0f, 50, false},
      {"a divide", kTrigAttrHp, 50, 100, 4, 2.0f, 25, false},
      {"operation 5 changes nothing", kTrigAttrHp, 50, 100, 5, 10.0f, 50, false},
      {"operation -1 changes nothing", kTrigAttrHp, 50, 100, -1, 10.0f, 50, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SEntity* unit = Place(TT_SOLDIER, 2, 30, 30);
    ASSERT_NE(unit, nullptr);
    unit->fMaxHp = c.startMax;
    unit->fHp = c.start;
    TriggerSetEntityAttribute(2, c.index, TT_SOLDIER, At(30, 30, 4), c.operation, c.value);
    EXPECT_EQ(g_pCADie->IsDead(unit), c.dies);
    if (!c.dies) {
      float read = 0.0f;
      ASSERT_TRUE(ReadTriggerEntityAttribute(unit, c.index, &read));
      EXPECT_FLOAT_EQ(read, c.expected);
    }
    g_pCADie->ForceKill(unit, 0);
    w->Server()->Think();
  }
}

// The part keeps half the number a trigger gives, and reading doubles it again. A set of 10 stores
// 5 and reads 10; an add of 4 adds 2 to the stored 5, and the 7 reads as 14.
TEST_F(TriggerEntityStateTest, SightRangeIsStoredInHalvesAndReadDoubled) {
  SEntity* unit = m_Soldiers[0];
  const TriggerLocation here = At(21, 21, 2);
  float read = 0.0f;
  TriggerSetEntityAttribute(1, kTrigAttrSightRange, TT_SOLDIER, here, 0, 10.0f);
  EXPECT_EQ(CASight::GetSightPart(unit)->m_lSightRange, 5);
  ASSERT_TRUE(ReadTriggerEntityAttribute(unit, kTrigAttrSightRange, &read));
  EXPECT_FLOAT_EQ(read, 10.0f);
  TriggerSetEntityAttribute(1, kTrigAttrSightRange, TT_SOLDIER, here, 1, 4.0f);
  ReadTriggerEntityAttribute(unit, kTrigAttrSightRange, &read);
  EXPECT_FLOAT_EQ(read, 14.0f);
  // Back to 10, so that the multiply below starts from a known value and not from the 14 left by
  // the add.
  TriggerSetEntityAttribute(1, kTrigAttrSightRange, TT_SOLDIER, here, 0, 10.0f);
  // A factor is applied to the stored half unhalved: 5 * 2 is 10, read as 20. Were the factor
  // halved like a set or an add, the range would stay at 10.
  TriggerSetEntityAttribute(1, kTrigAttrSightRange, TT_SOLDIER, here, 3, 2.0f);
  ReadTriggerEntityAttribute(unit, kTrigAttrSightRange, &read);
  EXPECT_FLOAT_EQ(read, 20.0f);
  // Dividing by 0 leaves the range as it was, as it does for hit points.
  TriggerSetEntityAttribute(1, kTrigAttrSightRange, TT_SOLDIER, here, 4, 0.0f);
  ReadTriggerEntityAttribute(unit, kTrigAttrSightRange, &read);
  EXPECT_FLOAT_EQ(read, 20.0f);
}

// The result is 1 when at least one selected unit meets the relation and 0 otherwise, including
// when no unit is selected. Soldier 1 is put at 30 hit points to be the unit that decides.
TEST_F(TriggerEntityStateTest, TheRelationHoldsWhenOneUnitMeetsIt) {
  m_Soldiers[1]->fHp = 30.0f;
  // Relation 2 is "less than" and 1 is "equal": 30 is under 50 and equals 30, so the first two
  // hold. None of the three soldiers is under 20, so the third does not.
  EXPECT_FLOAT_EQ(TriggerGetEntityAttribute(1, kTrigAttrHp, TT_SOLDIER, m_Gate, 2, 50.0f), 1.0f);
  EXPECT_FLOAT_EQ(TriggerGetEntityAttribute(1, kTrigAttrHp, TT_SOLDIER, m_Gate, 1, 30.0f), 1.0f);
  EXPECT_FLOAT_EQ(TriggerGetEntityAttribute(1, kTrigAttrHp, TT_SOLDIER, m_Gate, 2, 20.0f), 0.0f);
  EXPECT_FLOAT_EQ(TriggerGetEntityAttribute(1, kTrigAttrHp, TT_SOLDIER, m_Gate, 3, 50.0f), 0.0f);
  // No unit of the type in the place.
  TriggerLocation field;
  ParseStartLocation("FIELD", field);
  EXPECT_FLOAT_EQ(TriggerGetEntityAttribute(1, kTrigAttrHp, TT_SOLDIER, field, 2, 50.0f), 0.0f);
  // Indexes without a value never satisfy a relation.
  for (LONG index : {4, 5, 6, 10, 14})
    EXPECT_FLOAT_EQ(TriggerGetEntityAttribute(1, index, TT_SOLDIER, m_Gate, 0, -1000.0f), 0.0f) << index;
  // The element reads the same.
  auto value = ParsedUpper<TrigValueGetEntityAttribute>("Owner: 1 0 Type: " + StateId(TT_SOLDIER) + " at 'Gate' 2 50");
  EXPECT_FLOAT_EQ(value->Evaluate(), 1.0f);
}

// With a survival value of 1 the kill leaves the unit alive at 1 hit point. After the value is set
// back to 0 the very same call kills it, which shows that the value and not the place or the type
// held off the first kill.
TEST_F(TriggerEntityStateTest, SurvivalHitPointsKeepAUnitThroughAKillUntilReset) {
  SEntity* unit = m_Soldiers[0];
  const TriggerLocation here = At(21, 21, 2);
  TriggerSetEntityAttribute(1, kTrigAttrSurvivalHp, TT_SOLDIER, here, 0, 1.0f);
  TriggerKillEntities(1, TT_SOLDIER, here, 0);
  EXPECT_FALSE(g_pCADie->IsDead(unit));
  EXPECT_FLOAT_EQ(unit->fHp, 1.0f);
  TriggerSetEntityAttribute(1, kTrigAttrSurvivalHp, TT_SOLDIER, here, 0, 0.0f);
  TriggerKillEntities(1, TT_SOLDIER, here, 0);
  EXPECT_TRUE(g_pCADie->IsDead(unit));
}

// A type attribute is reached through a unit: owner and type must select one before anything is
// read or written. A write then goes to the shared table and to a player's own copy alike.
TEST_F(TriggerEntityStateTest, TypeAttributesChangeTheSharedTypeAndReadTheLastUnit) {
  EXPECT_FLOAT_EQ(TriggerGetEntityTypeAttribute(1, 0, TT_SOLDIER), 5.0f);
  // Player 2 plays with a copy of the table: its producers follow as well.
  std::vector<SEntityType> copy(kTestTypeCount + 1);
  // The copy starts with empty types, so the soldier needs its own produce shell to have a build
  // time to write to.
  copy[TT_SOLDIER].OnProduceShell = std::make_unique<OnProduceShell>();
  SEntityType* const previous = g_aPlayerRecords[2].pEntityTypes;
  const WORD previousCount = g_aPlayerRecords[2].wEntityTypeCount;
  g_aPlayerRecords[2].pEntityTypes = copy.data();
  g_aPlayerRecords[2].wEntityTypeCount = kTestTypeCount;
  TriggerSetEntityTypeAttribute(1, 0, TT_SOLDIER, 12.0f);
  // The player record goes back to its former table as soon as the write is done, because the copy
  // is a local vector and its pointer must not outlive the test.
  g_aPlayerRecords[2].pEntityTypes = previous;
  g_aPlayerRecords[2].wEntityTypeCount = previousCount;
  EXPECT_FLOAT_EQ(w->World().Type(TT_SOLDIER).OnProduceShell->fBuildTime, 12000.0f);
  EXPECT_FLOAT_EQ(copy[TT_SOLDIER].OnProduceShell->fBuildTime, 12000.0f);
  // No unit selected: 0, and nothing written.
  EXPECT_FLOAT_EQ(TriggerGetEntityTypeAttribute(2, 0, TT_SOLDIER), 0.0f);
  TriggerSetEntityTypeAttribute(2, 0, TT_SOLDIER, 30.0f);
  EXPECT_FLOAT_EQ(w->World().Type(TT_SOLDIER).OnProduceShell->fBuildTime, 12000.0f);
  // The head-room byte, cut to a byte.
  TriggerSetEntityTypeAttribute(1, 2, TT_SOLDIER, 300.0f);
  EXPECT_FLOAT_EQ(TriggerGetEntityTypeAttribute(1, 2, TT_SOLDIER), 44.0f);
  EXPECT_FLOAT_EQ(TriggerGetEntityTypeAttribute(1, 7, TT_SOLDIER), 0.0f);
}

// The type tables are built anew when a saved game loads: the fields the
// triggers set go with the trigger component's section, as they stand in
// each copy, and come back with it.
TEST_F(TriggerEntityStateTest, TheTypeFieldsTheTriggersSetAreSavedAndPutBackByALoad) {
  std::vector<SEntityType> copy(kTestTypeCount + 1);
  copy[TT_SOLDIER].OnProduceShell = std::make_unique<OnProduceShell>();
  SEntityType* const previous = g_aPlayerRecords[2].pEntityTypes;
  const WORD previousCount = g_aPlayerRecords[2].wEntityTypeCount;
  g_aPlayerRecords[2].pEntityTypes = copy.data();
  g_aPlayerRecords[2].wEntityTypeCount = kTestTypeCount;
  float& global = w->World().Type(TT_SOLDIER).OnProduceShell->fBuildTime;
  float& own = copy[TT_SOLDIER].OnProduceShell->fBuildTime;
  // Set twice on purpose: the attribute must be noted once, so the expected record below has a
  // count of 1.
  TriggerSetEntityTypeAttribute(1, 0, TT_SOLDIER, 12.0f);
  TriggerSetEntityTypeAttribute(1, 0, TT_SOLDIER, 12.0f);
  own = 9000.0f;  // player 2's copy changed since
  ByteWriter part;
  // The layout is a leading byte, the number of attributes, then for each one the type index, the
  // attribute index, the number of tables and a pair of player and value per table. Player 255
  // marks the shared table. Player 2's value is the 9000 its table holds now, not the 12000 the
  // trigger wrote.
  part.Byte(0xAA).Long(1).Long(TT_SOLDIER).Long(0).Long(2);
  part.Long(255).Float(12000.0f).Long(2).Float(9000.0f);
  const std::vector<TriggerTypeAttribute> noted = CollectTriggerTypeAttributes(g_pScenarioTriggers->m_TypeAttributes);
  EXPECT_EQ(WriteSection([&](CXxxMemStream& s) { WriteTriggerTypeAttributes(s, noted); }), part.Bytes());
  const std::vector<BYTE> section = WriteSection([&](CXxxMemStream& s) { g_pScenarioTriggers->Serialize(s); });
  // The part is looked for inside the whole section because the trigger component writes other
  // data around it.
  ASSERT_NE(std::search(section.begin(), section.end(), part.Bytes().begin(), part.Bytes().end()), section.end());
  // A new game's tables, read from the game data, then the load.
  global = 5000.0f;
  own = 5000.0f;
  // The list is emptied too, so that it can come back only from the section. Writing once more
  // after the load must give the same bytes, which shows that the attributes stay noted for the
  // next save.
  g_pScenarioTriggers->m_TypeAttributes.clear();
  ASSERT_EQ(ReadSection(section, [&](CXxxMemStream& s) { g_pScenarioTriggers->Serialize(s); }), 0u);
  EXPECT_EQ(global, 12000.0f);
  EXPECT_EQ(own, 9000.0f);
  EXPECT_EQ(WriteSection([&](CXxxMemStream& s) { g_pScenarioTriggers->Serialize(s); }), section);
  // Damaged parts: nothing of them is taken.
  global = 5000.0f;
  // Returns a copy of the good part with four bytes at an offset replaced by a value, low byte
  // first, so each case differs from a readable part in a single field.
  const auto damaged = [&](std::size_t at, DWORD value) {
    std::vector<BYTE> changed = part.Bytes();
    for (int i = 0; i < 4; ++i) changed[at + static_cast<std::size_t>(i)] = static_cast<BYTE>(value >> (8 * i));
    return changed;
  };
  // The offsets follow the layout above: 1 is the attribute count, 5 the type index, 9 the
  // attribute index, 13 the number of tables, 17 the first player and 21 the first value. Dropping
  // the last byte cuts into the final value, so it ends as a stream error and not as a format
  // error.
  const struct {
    std::vector<BYTE> bytes;
    DWORD code;
  } cases[] = {
      {damaged(5, kTestTypeCount + 1), XXX_E_BADFORMAT},  // no such type
      {damaged(9, 7), XXX_E_BADFORMAT},                   // no such attribute
      {damaged(13, 0), XXX_E_BADFORMAT},                  // no copy
      {damaged(13, 16), XXX_E_BADFORMAT},                 // more copies than tables
      {damaged(17, 3), XXX_E_BADFORMAT},                  // a player without a table of his own
      {damaged(21, 0x7FC00000), XXX_E_BADFORMAT},         // not a number
      {damaged(1, 0x00070001), XXX_E_BADFORMAT},          // one past the limit
      {std::vector<BYTE>(part.Bytes().begin(), part.Bytes().end() - 1), XXX_E_STREAMREAD},
  };
  for (const auto& c : cases) {
    std::vector<TriggerTypeAttribute> read;
    EXPECT_EQ(ReadSection(c.bytes, [&](CXxxMemStream& s) {
                const DWORD code = ReadTriggerTypeAttributes(s, read);
                // The reader returns its code, while ReadSection reports what was thrown; throwing
                // the code lets both be checked as one result.
                if (code != 0) throw CXxxException(code);
              }),
              c.code);
    EXPECT_TRUE(read.empty());
  }
  // A headroom byte: a whole number 0 to 255.
  ByteWriter headroom;
  headroom.Byte(0xAA).Long(1).Long(TT_SOLDIER).Long(2).Long(1).Long(255).Float(2.5f);
  std::vector<TriggerTypeAttribute> read;
  w->World().Type(TT_SOLDIER).SquareBaseShell = std::make_unique<SquareBaseShell>();
  EXPECT_EQ(ReadSection(headroom.Bytes(), [&](CXxxMemStream& s) {
              const DWORD code = ReadTriggerTypeAttributes(s, read);
              if (code != 0) throw CXxxException(code);
            }),
            XXX_E_BADFORMAT);
  w->World().Type(TT_SOLDIER).SquareBaseShell.reset();
  // Still the value set before the damaged parts were read, so a refused part has written nothing
  // to the tables.
  EXPECT_EQ(global, 5000.0f);
  g_aPlayerRecords[2].pEntityTypes = previous;
  g_aPlayerRecords[2].wEntityTypeCount = previousCount;
}

TEST_F(TriggerEntityStateTest, ColoursAndMorphs) {
  m_Soldiers[0]->cColorIndex = 5;
  TriggerSetEntityColor(1, TT_SOLDIER, At(21, 21, 2), -1);
  EXPECT_EQ(m_Soldiers[0]->cColorIndex, -1);
  // The colour is stored in one signed byte, so 0x107 becomes 7.
  TriggerSetEntityColor(1, TT_SOLDIER, m_Gate, 0x107);
  for (SEntity* e : m_Soldiers) EXPECT_EQ(e->cColorIndex, 7);
  // A morph of a type into itself morphs each unit once.
  const int before = LiveOf(1, TT_SOLDIER);
  // The units made by the morph match the owner, type and place as well. A return of 3 and an
  // unchanged number of living soldiers show that they were not morphed again, lost or doubled.
  EXPECT_EQ(TriggerMorphEntities(1, TT_SOLDIER, m_Gate, TT_SOLDIER), 3);
  w->Server()->Think();
  EXPECT_EQ(LiveOf(1, TT_SOLDIER), before);
}

TEST_F(TriggerEntityStateTest, OwnerChangesKeepOrDropTheSpecialColour) {
  m_Soldiers[0]->cColorIndex = 9;
  m_Soldiers[1]->cColorIndex = 9;
  EXPECT_EQ(TriggerChangeOwner(1, 2, TT_SOLDIER, At(21, 21, 2), 0), 1);
  // By now soldier 0 belongs to player 2, so this call finds just the soldier at (23, 21).
  EXPECT_EQ(TriggerChangeOwner(1, 2, TT_SOLDIER, At(23, 21, 2), 1), 1);
  std::vector<signed char> colours;
  SEntityOwnerIterator entities(2);
  while (SEntity* e = entities.Next())
    if (e->wTypeIndex == TT_SOLDIER && e->DeadTime == 0) colours.push_back(e->cColorIndex);
  // Sorted because the order in which an owner's entities are listed is not what is tested: one
  // unit keeps 9 and the other ends with -1.
  std::sort(colours.begin(), colours.end());
  EXPECT_EQ(colours, (std::vector<signed char>{-1, 9}));
}

TEST_F(TriggerEntityStateTest, ACompleteBuildingIsMadeAgainAnUnfinishedOneChangesInPlace) {
  SEntity* done = Place(TT_BUILDING, 1, 40, 40);
  SEntity* site = Place(TT_BUILDING, 1, 50, 40);
  ASSERT_NE(done, nullptr);
  ASSERT_NE(site, nullptr);
  ASSERT_TRUE(g_pCAOnBuild->IsComplete(done));
  // A building counts as complete when placed, so the progress is lowered to turn this one into a
  // construction site.
  g_pCAOnBuild->GetOnBuildPart(site)->Progress = 40.0f;
  ASSERT_FALSE(g_pCAOnBuild->IsComplete(site));
  // A marker value: it has to show up on the new entity, which proves that the state was carried
  // over and not made afresh.
  g_pCADie->GetDiePart(done)->m_fStandByHp = 7.0f;
  // The id is copied before the change because the finished building is made again, and the old
  // pointer is not used after that.
  const EntityId doneId = done->Id;
  EXPECT_EQ(TriggerChangeOwner(1, 2, TT_BUILDING, At(40, 40, 2), 0), 1);
  EXPECT_EQ(TriggerChangeOwner(1, 2, TT_BUILDING, At(50, 40, 2), 0), 1);
  EXPECT_EQ(site->Owner, 2);
  SEntity* made = nullptr;
  SEntityOwnerIterator entities(2);
  // The site belongs to player 2 by now as well, so it is skipped to find the building that was
  // made again.
  while (SEntity* e = entities.Next())
    if (e->wTypeIndex == TT_BUILDING && e != site && e->DeadTime == 0) made = e;
  ASSERT_NE(made, nullptr);
  // The morph into its own type keeps the slot and the id.
  EXPECT_TRUE(made->Id.SameEntity(doneId));
  EXPECT_FLOAT_EQ(g_pCADie->GetDiePart(made)->m_fStandByHp, 7.0f);
}

TEST_F(TriggerEntityStateTest, AHostThatChangesOwnerWithItsOccupantsIsNotCaptured) {
  SEntity* host = Place(TT_BUILDING, 1, 40, 40);
  ASSERT_NE(host, nullptr);
  // The flag belongs to the type and is set after the host was placed; the change of owner has to
  // look it up when it runs, and then counts 0 buildings changed.
  w->World().Type(TT_BUILDING).OnGarrisonShell->dwFlags |= kHostFlagChangesOwner;
  EXPECT_EQ(TriggerChangeOwner(1, 2, TT_BUILDING, At(40, 40, 2), 0), 0);
  EXPECT_EQ(host->Owner, 1);
}

// A held item is an entity trigger counted by the item type's unique id, while giving and taking
// use the type index. Taking an item the unit does not hold leaves the count at 0.
TEST_F(TriggerEntityStateTest, ItemsAreGivenAndTakenWhereHeld) {
  SEntity* unit = m_Soldiers[0];
  const TriggerLocation here = At(21, 21, 2);
  const DWORD item = TestTypeUniqueId(TT_GOLDMINE);
  TriggerRemoveItem(1, TT_SOLDIER, TT_GOLDMINE, here);
  EXPECT_EQ(g_pCAOnTrigger->CountEntityTriggers(unit, item), 0);
  TriggerAddItem(1, TT_SOLDIER, TT_GOLDMINE, here);
  EXPECT_EQ(g_pCAOnTrigger->CountEntityTriggers(unit, item), 1);
  TriggerRemoveItem(1, TT_SOLDIER, TT_GOLDMINE, here);
  EXPECT_EQ(g_pCAOnTrigger->CountEntityTriggers(unit, item), 0);
  // Item index 0 gives nothing.
  TriggerAddItem(1, TT_SOLDIER, 0, here);
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerCount(unit), 0);
}

TEST_F(TriggerEntityStateTest, AWeaponIndexBeyondTheTypesWeaponsActivatesNothing) {
  // The number of weapons is the first index past the last one, so together with -1 it tests both
  // ends just outside the valid range.
  const LONG weapons = static_cast<LONG>(w->World().Type(TT_SOLDIER).AttackShell->weapons.size());
  const BYTE count = CAAttack::GetWeaponCount(m_Soldiers[0]);
  std::vector<DWORD> before;
  for (BYTE i = 0; i < count; ++i) before.push_back(CAAttack::GetWeapon(m_Soldiers[0], i)->m_dwFlags);
  TriggerActivateWeapon(1, TT_SOLDIER, m_Gate, weapons);
  TriggerActivateWeapon(1, TT_SOLDIER, m_Gate, -1);
  for (BYTE i = 0; i < count; ++i) EXPECT_EQ(CAAttack::GetWeapon(m_Soldiers[0], i)->m_dwFlags, before[i]);
}

TEST_F(TriggerEntityStateTest, HighlightsUpToTheNumberAndSignalsThePlace) {
  RecordingPresentation shown;
  for (int i = 0; i < 3; ++i) m_Soldiers[static_cast<size_t>(i)]->pVisual = &m_aVisuals[i];
  // The last three arguments are the greatest number to highlight, whether to signal the place,
  // and whether to blink. With three soldiers and a number of 2, one visual stays untouched and no
  // signal is shown.
  EXPECT_EQ(TriggerHighlightEntities(1, TT_SOLDIER, m_Gate, 2, 0, 1), 2);
  int blinking = 0;
  for (const CW3Entity& v : m_aVisuals) blinking += v.m_iBlinkCount == kTriggerHighlightBlinking ? 1 : 0;
  EXPECT_EQ(blinking, 2);
  EXPECT_TRUE(shown.m_Calls.empty());
  // A number of 0 means no limit. The plain highlight replaces the blinking one, and the place is
  // signalled once for the whole call, not once per unit.
  EXPECT_EQ(TriggerHighlightEntities(1, TT_SOLDIER, m_Gate, 0, 1, 0), 3);
  for (const CW3Entity& v : m_aVisuals) EXPECT_EQ(v.m_iBlinkCount, kTriggerHighlightPlain);
  ASSERT_EQ(shown.m_Calls.size(), 1u);
  // Entities without a visual are passed over; none highlighted, no signal.
  for (SEntity* e : m_Soldiers) e->pVisual = nullptr;
  EXPECT_EQ(TriggerHighlightEntities(1, TT_SOLDIER, m_Gate, 0, 1, 1), 0);
  EXPECT_EQ(shown.m_Calls.size(), 1u);
}

TEST_F(TriggerEntityStateTest, TheMinimapSignalShowsOnlyOnItsPlayersMachine) {
  RecordingPresentation shown;
  const BYTE previousLocal = g_ucLocalPlayerSlot;
  g_ucLocalPlayerSlot = 1;
  ParsedUpper<TrigActionSendMinimapSignal>("to 2 Type: 1 at 'Gate'")->Execute();
  EXPECT_TRUE(shown.m_Calls.empty());
  ParsedUpper<TrigActionSendMinimapSignal>("to 1 Type: 3 at 'Gate'")->Execute();
  // The global slot is put back before the ASSERT below, which would leave the test at once on
  // failure and carry the changed slot into later tests.
  g_ucLocalPlayerSlot = previousLocal;
  ASSERT_EQ(shown.m_Calls.size(), 1u);
  // rfind with position 0 can match at the very start alone, so this checks the beginning of the
  // recorded call and ignores what follows it.
  EXPECT_EQ(shown.m_Calls[0].rfind("signal 1 ", 0), 0u) << shown.m_Calls[0];
}

TEST_F(TriggerEntityStateTest, AnimationAndEffectLinesChangeNothing) {
  const float hp = m_Soldiers[0]->fHp;
  // The generator's state is compared to see which lines draw random numbers. 'Gate' must draw
  // none, while the line for 'Plain' moves the state on by two, so leaving that out would shift
  // the random numbers drawn afterwards.
  const DWORD draws = m_Rand.m_dwNext;
  ParsedUpper<TrigActionPlayAnimOnEntity>("Wave Owner: 1 Type: 0 at 'Gate' repeat: 2")->Execute();
  ParsedUpper<TrigActionPlayEffect>("Sparks at 'Gate'")->Execute();
  EXPECT_EQ(m_Rand.m_dwNext, draws);  // a named place has no random point
  // Type 0 selects units of whatever type, so the three soldiers are counted.
  EXPECT_EQ(TriggerPlayAnimOnEntities(1, 0, m_Gate), 3);
  EXPECT_FLOAT_EQ(m_Soldiers[0]->fHp, hp);
  ParsedUpper<TrigActionPlayEffect>("Sparks at 'Plain'")->Execute();
  EXPECT_EQ(m_Rand.m_dwNext, draws + 2);
}

TEST_F(TriggerEntityStateTest, TheAttributeRecordHoldsTheNumbersTheValueThenThePlace) {
  ByteWriter expected;
  expected.Byte(0).Chars("", 256);
  // In order: owner, attribute index, type id, resolved type index, operation and value. The place
  // follows, with its radius as the tenth of eleven fields.
  expected.Long(2).Long(13).Long(3).Long(0).Long(4).Float(-2.5f);
  expected.Long(1).Long(9).Long(77).Long(5).Long(6).Long(0).Float(5.5f).Float(6.5f).Float(0.0f).Long(10).Long(0);
  // GetSize counts four bytes more than SerializeFields writes: 1 + 256 + 24 + 44 is 325 bytes
  // here against a size of 329.
  ASSERT_EQ(expected.Bytes().size() + 4, TrigActionSetEntityAttribute().GetSize());
  TrigActionSetEntityAttribute read;
  const std::vector<BYTE> bytes = expected.Bytes();
  ASSERT_EQ(ReadSection(bytes, [&](CXxxMemStream& s) { read.SerializeFields(s); }), 0u);
  EXPECT_EQ(read.m_iOwner, 2);
  EXPECT_EQ(read.m_iIndex, 13);
  EXPECT_EQ(read.m_iTypeId, 3);
  EXPECT_EQ(read.m_iOperation, 4);
  EXPECT_FLOAT_EQ(read.m_fValue, -2.5f);
  EXPECT_EQ(read.m_Location.iRadius, 10);
  EXPECT_EQ(WriteSection([&](CXxxMemStream& s) { read.SerializeFields(s); }), bytes);
  TrigActionSetEntityAttribute shorter;
  // One byte short falls within the last field of the place, so the earlier fields are read before
  // the stream runs out and the error is reported.
  const std::vector<BYTE> cut(bytes.begin(), bytes.end() - 1);
  EXPECT_EQ(ReadSection(cut, [&](CXxxMemStream& s) { shorter.SerializeFields(s); }), XXX_E_STREAMREAD);
}

// Writes a parsed element, reads the bytes into a new element made from the type id, and writes
// that one too. Comparing the two byte runs covers each serialized field without naming it.
TEST_F(TriggerEntityStateTest, EveryNewRecordReadsBackWhatItWrote) {
  const std::string soldier = StateId(TT_SOLDIER);
  const std::string lines[] = {
      "SETENTITYLEVEL Owner: 1 Type: " + soldier + " at 'Gate' level: Set To 3",
      "CHANGEOWNER from: 1 to: 2 Type: " + soldier + " at 'Gate' default_color: 1",
      "ENTITYMORPH Owner: 1 Type: " + soldier + " at 'Gate' to: " + StateId(TT_ARCHER),
      "HIGHLIGHTOBJECT Owner: 1 Type: 0 at 'Gate' num: 2 put signal: 1 blinking: 1",
      "SENDMINIMAPSIGNAL to 1 Type: 3 at 'Gate'",
      "PLAYANIMONENTITY Wave Owner: 1 Type: 0 at 'Gate' repeat: 2",
      "PLAYEFFECT Sparks at 'Plain'",
      "GETENTITYATTRIBUTE Owner: 1 0 Type: " + soldier + " at 'Gate' 2 50",
      "ENTITYTYPEATTRIBUTE Owner: 1 0 Type: " + soldier,
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    const std::string keyword = line.substr(0, line.find(' '));
    std::unique_ptr<TriggerElement> element(CreateTriggerElementFromKeyword(keyword.c_str()));
    ASSERT_NE(element, nullptr);
    // The element comes from the factory by keyword, so its class is not known here as ParsedUpper
    // needs it; the upper-casing and the parsing are done by hand on the text after the keyword.
    std::string upper = line.substr(keyword.size() + 1);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ParamCursor cursor(upper.c_str());
    element->ParseParams(cursor);
    const std::vector<BYTE> bytes = WriteSection([&](CXxxMemStream& s) { element->SerializeFields(s); });
    EXPECT_EQ(bytes.size() + 4, element->GetSize());
    std::unique_ptr<TriggerElement> copy(CreateTriggerElement(element->GetTypeId()));
    ASSERT_EQ(ReadSection(bytes, [&](CXxxMemStream& s) { copy->SerializeFields(s); }), 0u);
    EXPECT_EQ(WriteSection([&](CXxxMemStream& s) { copy->SerializeFields(s); }), bytes);
  }
}

// Both calls end in a dead unit and differ in what the die part records: a kill names the unit
// itself as its killer, while a delete leaves an id of 0 and no player. The parts are read before
// the server thinks again.
TEST_F(TriggerEntityStateTest, AKillIsTheUnitsOwnDeathADeleteHasNoKiller) {
  TriggerKillEntities(1, TT_SOLDIER, At(21, 21, 2), 0);
  ASSERT_TRUE(g_pCADie->IsDead(m_Soldiers[0]));
  EXPECT_TRUE(g_pCADie->GetDiePart(m_Soldiers[0])->m_Killer.SameEntity(m_Soldiers[0]->Id));
  TriggerDeleteEntities(1, TT_SOLDIER, At(23, 21, 2), 0);
  ASSERT_TRUE(g_pCADie->IsDead(m_Soldiers[1]));
  EXPECT_EQ(g_pCADie->GetDiePart(m_Soldiers[1])->m_Killer.uqId, 0u);
  EXPECT_EQ(g_pCADie->GetDiePart(m_Soldiers[1])->m_ucKillerPlayer, kDieNoPlayer);
}

}  // namespace
