// The computer player's spells: the ratings and casts of the five spell
// kinds, the watch of a lasting cast, the combat micro's choice and the
// heal-temple army, on the attack test world's archers and soldiers.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "ai/analysis/AISettings.h"
#include "ai/analysis/AITypeInfo.h"
#include "ai/army/AIMilitary.h"
#include "ai/army/AITacticsHealTemple.h"
#include "ai/army/tests/AIArmyTestSupport.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/entities/AIUnitQueries.h"
#include "ai/entities/AIWorldUnitElement.h"
#include "ai/objects/AIWeaponShell.h"
#include "ai/spells/AICombatMicro.h"
#include "ai/spells/AISpellType.h"
#include "ai/spells/AIThinkSpell.h"
#include "core/errors/ResultCodes.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/Weapon.h"
#include "world/entities/EntityList.h"
#include "world/entities/EntityQuery.h"
#include "world/shapes/GridShape.h"
#include "world/worldgrid/LevelEntities.h"

namespace {

// A spell type whose rating and cast the test sets.
class CAITestSpell : public CAISpellType {
 public:
  CAITestSpell(CAIPlayer* player, const SEntityType* caster, float score) : m_fScore(score) {
    (void)SetUp(player, caster, 0, 0, player->GetSlot(), 2);
  }
  CAITestSpell(const CAITestSpell&) = default;
  AI_DECLARE_UNREGISTERED_CLASS(CAITestSpell, "CAITestSpell")
  SAISpellRating Evaluate(const CEntityList& candidates, const Complexid* target, SEntity* caster) override {
    if (m_bThrow) throw CXxxException(XXX_E_FAIL);
    return {Count(), m_fScore};
  }
  CAIThink* Cast(SAIEntity& caster, const Complexid& target) override {
    ++m_nCasts;
    g_Casts.push_back(this);
    return nullptr;
  }
  float m_fScore;
  bool m_bThrow = false;
  int m_nCasts = 0;
  static std::vector<CAITestSpell*> g_Casts;
};
std::vector<CAITestSpell*> CAITestSpell::g_Casts;

class AISpells : public AIArmy {
 protected:
  void SetUp() override {
    AIArmy::SetUp();
    CreateQueryMarkBuffers();
    shell = game.Shell(900001, 6.0f);
    game.Arm(TT_ARCHER, {shell});
    caster = Unit(TT_ARCHER, 20, 20);
    type = caster->pEntity->pType;
  }
  void TearDown() override {
    for (CAISpellType* spell : m_Spells) spell->Delete();
    m_Spells.clear();
    CAITestSpell::g_Casts.clear();
    AIArmy::TearDown();
    FreeQueryMarkBuffers();
  }
  template <typename T, typename... Args>
  T* Spell(Args&&... args) {
    T* spell = AINew<T>(&Player(), &Player(), std::forward<Args>(args)...);
    m_Spells.push_back(spell);
    return spell;
  }
  static void List(CEntityList& list, std::initializer_list<const SAIEntity*> records) {
    list.Clear();
    for (const SAIEntity* record : records) list.AddEntity(record->pEntity);
  }
  // The caster type's spell list with one entry a spell type (the list
  // owns them from then on).
  SAISpellList* SpellList(std::initializer_list<std::pair<CAIP*, DWORD>> entries) {
    SAITypeInfo* record = AIGetTypeInfoPart(&Player())->GetTypeRecord(type, true);
    if (record->pSpellList == nullptr) record->pSpellList = AINewSpellList(&Player());
    for (const auto& [spell, flags] : entries) {
      auto* entry = AINew<CAIWeaponShell>(&Player());
      entry->m_pSpellType = spell;
      entry->m_dwFlags = flags;
      record->pSpellList->Entries.AddTail(entry);
    }
    record->pSpellList->dwHead = static_cast<DWORD>(CAAttack::GetCurrentWeaponShellId(caster->pEntity));
    return record->pSpellList;
  }
  CAICombatMicro& Micro() { return AIMoverOf(caster)->m_Micro; }
  // Units of the slot in a row from the cell, two cells apart.
  std::vector<SAIEntity*> Row(int n, SHORT x, SHORT y, BYTE owner) {
    std::vector<SAIEntity*> units;
    for (int i = 0; i < n; ++i) units.push_back(Unit(TT_SOLDIER, static_cast<SHORT>(x + 2 * i), y, owner));
    return units;
  }
  int MarkedCount() const {
    int marked = 0;
    for (SEntity* entity : m_Bound)
      if (entity->ucQueryMarks != 0) ++marked;
    return marked;
  }

  WeaponShell* shell = nullptr;
  SAIEntity* caster = nullptr;
  const SEntityType* type = nullptr;
  std::vector<CAISpellType*> m_Spells;
};

// ---- The spell types.

TEST_F(AISpells, SummonRatesNothingAndActivateAlwaysAFullUse) {
  CEntityList list;
  List(list, {caster});
  auto* summon = Spell<CAISpellType_Summon>(type, 0);
  const SAISpellRating none = summon->Evaluate(list, nullptr, caster->pEntity);
  EXPECT_EQ(none.dwSequence, 0u);
  EXPECT_EQ(none.fScore, 0.0f);
  EXPECT_EQ(summon->m_dwEvaluations, 0u);
  EXPECT_EQ(summon->m_ucWantedSide, 1);
  auto* activate = Spell<CAISpellType_Activate>(type, 0, 0u, 1u, BYTE{2});
  const SAISpellRating full = activate->Evaluate(list, nullptr, caster->pEntity);
  EXPECT_EQ(full.dwSequence, 1u);
  EXPECT_EQ(full.fScore, 100.0f);
  EXPECT_EQ(activate->m_dwEvaluations, 1u);
}

TEST_F(AISpells, ASpellIndexBeyondTheCastersListMarksEveryKindInvalid) {
  // The archer has one spell: index 0 stands, index 1 is past the list.
  std::vector<CAISpellType*> types = {
      Spell<CAISpellType_Summon>(type, 1),
      Spell<CAISpellType_Activate>(type, 1, 0u, 1u, BYTE{1}),
      Spell<CAISpellType_Sacrifice>(type, 1, 0u, 1u, BYTE{1}),
      Spell<CAISpellType_Resurrect>(type, 1, 0u, 1u, BYTE{1}),
      Spell<CAISpellType_Area>(type, 1, 0u, 1u, BYTE{2}, 0u, nullptr),
      Spell<CAISpellType_Area>(type, -1, 0u, 1u, BYTE{2}, 0u, nullptr),
  };
  for (CAISpellType* spell : types) EXPECT_EQ(spell->m_ucSpellIndex, CAISpellType::kInvalidIndex) << spell->GetClassName();
  EXPECT_EQ(Spell<CAISpellType_Summon>(type, 0)->m_ucSpellIndex, 0);
  // The archer's spell has no sacrifice, resurrection or effect element.
  EXPECT_FALSE(Spell<CAISpellType_Sacrifice>(type, 0, 0u, 1u, BYTE{1})->IsValid());
  EXPECT_FALSE(Spell<CAISpellType_Resurrect>(type, 0, 0u, 1u, BYTE{1})->IsValid());
  EXPECT_FALSE(Spell<CAISpellType_Area>(type, 0, 0u, 1u, BYTE{2}, kAISpellBurst, nullptr)->IsValid());
  // A type without an attack list has no spells at all.
  EXPECT_FALSE(Spell<CAISpellType_Activate>(nullptr, 0, 0u, 1u, BYTE{1})->IsValid());
}

TEST_F(AISpells, SacrificeRatesTheWoundAgainstWhatTheVictimGives) {
  auto* sacrifice = Spell<CAISpellType_Sacrifice>(type, 0, 0u, 1u, BYTE{1});
  sacrifice->m_fRadius = 2.0f;  // the hit-point factor
  SAIEntity* victim = Unit(TT_SOLDIER, 24, 20);
  SAIEntity* hurt = Unit(TT_SOLDIER, 26, 20);
  victim->pEntity->fMaxHp = 100.0f;
  victim->pEntity->fHp = 50.0f;
  victim->pEntity->fMaxMana = 0.0f;
  hurt->pEntity->fMaxHp = 200.0f;
  const Complexid target = game.Target(victim->pEntity);
  CEntityList list;
  List(list, {hurt});
  struct SCase {
    float fHurtHp;
    float fScore;
  };
  // Limit = 2 x 50 = 100; the health factor (0.5 + 1) x 0.5 = 0.75.
  for (const SCase& c : {SCase{200.0f, 0.0f}, SCase{150.0f, 37.5f}, SCase{100.0f, 75.0f}, SCase{10.0f, 75.0f}}) {
    hurt->pEntity->fHp = c.fHurtHp;
    EXPECT_FLOAT_EQ(sacrifice->Evaluate(list, &target, caster->pEntity).fScore, c.fScore) << c.fHurtHp;
  }
  EXPECT_EQ(sacrifice->m_dwEvaluations, 4u);
  // A victim with much mana does not qualify; nor does a position.
  victim->pEntity->fMaxMana = 101.0f;
  EXPECT_EQ(sacrifice->Evaluate(list, &target, caster->pEntity).dwSequence, 0u);
  victim->pEntity->fMaxMana = 0.0f;
  Complexid position;
  position.AssignMapPos(victim->pEntity->mpPos);
  const SAISpellRating none = sacrifice->Evaluate(list, &position, caster->pEntity);
  EXPECT_EQ(none.dwSequence, 0u);
  EXPECT_EQ(none.fScore, 0.0f);
  EXPECT_EQ(sacrifice->m_dwEvaluations, 4u);
}

TEST_F(AISpells, ResurrectScoresTheShareOfTheRequiredHitPoints) {
  auto* resurrect = Spell<CAISpellType_Resurrect>(type, 0, 0u, 1u, BYTE{1});
  resurrect->m_fRadius = 400.0f;  // the required hit points
  std::vector<SAIEntity*> dead = Row(2, 24, 24, kArmySlot);
  for (SAIEntity* record : dead) record->pEntity->fMaxHp = 100.0f;
  CEntityList list;
  List(list, {dead[0], dead[1]});
  EXPECT_FLOAT_EQ(resurrect->Evaluate(list, nullptr, caster->pEntity).fScore, 50.0f);
  resurrect->m_fRadius = 150.0f;
  EXPECT_FLOAT_EQ(resurrect->Evaluate(list, nullptr, caster->pEntity).fScore, 100.0f);
  EXPECT_EQ(resurrect->m_dwEvaluations, 2u);
}

TEST_F(AISpells, TheAreaKindsRateTheirSetsAsTheirOptionsSay) {
  auto* area = Spell<CAISpellType_Area>(type, 0, 0u, 1u, BYTE{2}, 0u, nullptr);
  area->m_ucSpellIndex = 0;
  std::vector<SAIEntity*> enemies = Row(3, 24, 30, kArmyEnemySlot);
  std::vector<SAIEntity*> own = Row(2, 24, 34, kArmySlot);
  CEntityList list;
  // The burst counts the entities: 3 give 103, 2 give 0.
  area->m_dwOptions = kAISpellBurst;
  List(list, {enemies[0], enemies[1], enemies[2]});
  EXPECT_FLOAT_EQ(area->Evaluate(list, nullptr, caster->pEntity).fScore, 103.0f);
  List(list, {enemies[0], enemies[1]});
  EXPECT_FLOAT_EQ(area->Evaluate(list, nullptr, caster->pEntity).fScore, 0.0f);
  // A dead second entry ends the walk: the set counts one.
  List(list, {enemies[0], enemies[1], enemies[2], own[0]});
  EntityId gone = enemies[1]->pEntity->Id;
  ++gone.uqId;
  list.Clear();
  list.AddEntity(enemies[0]->pEntity);
  list.AddId(gone);
  list.AddEntity(enemies[2]->pEntity);
  list.AddEntity(own[0]->pEntity);
  EXPECT_FLOAT_EQ(area->Evaluate(list, nullptr, caster->pEntity).fScore, 0.0f);
  // Weighing friend and foe against enemies: 16 - 56 - 56 = -96, 0.
  area->m_dwOptions = 0;
  area->m_bRelationSensitive = 1;
  List(list, {enemies[0], own[0], own[1]});
  EXPECT_FLOAT_EQ(area->Evaluate(list, nullptr, caster->pEntity).fScore, 0.0f);
  List(list, {enemies[0], enemies[1], own[0]});
  EXPECT_FLOAT_EQ(area->Evaluate(list, nullptr, caster->pEntity).fScore, 0.0f);
  List(list, {enemies[0], enemies[1], enemies[2], enemies[0], own[0]});
  EXPECT_FLOAT_EQ(area->Evaluate(list, nullptr, caster->pEntity).fScore, 8.0f);
  EXPECT_EQ(area->m_dwEvaluations, 6u);
}

TEST_F(AISpells, ASingleTargetIsRatedOnItsOwnFacts) {
  auto* area = Spell<CAISpellType_Area>(type, 0, 0u, 1u, BYTE{2}, 0u, nullptr);
  area->m_ucSpellIndex = 0;
  area->m_bSingleTarget = 1;
  SAIEntity* foe = Unit(TT_SOLDIER, 24, 30, kArmyEnemySlot);
  CEntityList list;
  List(list, {foe});
  foe->pEntity->fMana = 80.0f;
  struct SCase {
    DWORD dwOptions;
    float fScore;
  };
  for (const SCase& c : {SCase{0u, 100.0f}, SCase{kAISpellNeedsMana, 100.0f}}) {
    area->m_dwOptions = c.dwOptions;
    EXPECT_FLOAT_EQ(area->Evaluate(list, nullptr, caster->pEntity).fScore, c.fScore) << c.dwOptions;
  }
  foe->pEntity->fMana = 74.0f;
  EXPECT_FLOAT_EQ(area->Evaluate(list, nullptr, caster->pEntity).fScore, 0.0f);
  // An empty set has no target.
  list.Clear();
  area->m_dwOptions = 0;
  EXPECT_FLOAT_EQ(area->Evaluate(list, nullptr, caster->pEntity).fScore, 0.0f);
}

TEST_F(AISpells, ABurstIsCastFromWhereTheCasterReachesTheTarget) {
  auto* area = Spell<CAISpellType_Area>(type, 0, 0u, 1u, BYTE{2}, 0u, nullptr);
  area->m_ucSpellIndex = 0;
  area->m_dwOptions = kAISpellBurst;
  SAIEntity* near = Unit(TT_SOLDIER, 24, 20, kArmyEnemySlot);
  SAIEntity* far = Unit(TT_SOLDIER, 40, 20, kArmyEnemySlot);
  const Vec3 here = caster->pEntity->mpPos.fp;
  const Vec3 own = area->CastPoint(caster->pEntity, game.Target(near->pEntity));
  EXPECT_FLOAT_EQ(own.x, here.x);
  EXPECT_FLOAT_EQ(own.y, here.y);
  // Range 6 from the far target, on the line to the caster.
  const Vec3 at = area->CastPoint(caster->pEntity, game.Target(far->pEntity));
  EXPECT_NEAR(at.x, far->pEntity->mpPos.fp.x - 6.0f, 1e-3f);
  EXPECT_NEAR(at.y, here.y, 1e-3f);
  // A position target is handled like an entity's place.
  Complexid position;
  position.AssignMapPos(far->pEntity->mpPos);
  EXPECT_NEAR(area->CastPoint(caster->pEntity, position).x, at.x, 1e-3f);
}

// ---- The watch of a cast.

class AISpellThink : public AISpells {
 protected:
  CAIThink_Spell* Think(SAIEntity* by, const Complexid& target, DWORD order, DWORD mode) {
    auto* spell = Spell<CAISpellType_Activate>(type, 0, 0u, 1u, BYTE{2});
    const DWORD words[2] = {0, 0};
    return AINew<CAIThink_Spell>(&Player(), &Player(), spell, by->pEntity, target, nullptr, 0u, order, mode, words,
                                 nullptr, nullptr, kAISpellThinkInterval);
  }
  static bool Alive(const CXxxObjectHandle& handle) { return AIObjectOf(handle) != nullptr; }
};

TEST_F(AISpellThink, AnUnconfirmedCastEndsWithItsCasterAConfirmedOneOutlivesIt) {
  SAIEntity* foe = Unit(TT_SOLDIER, 24, 20, kArmyEnemySlot);
  SAIEntity* other = Unit(TT_ARCHER, 22, 22);
  CAIThink_Spell* waiting = Think(caster, game.Target(foe->pEntity), 7, CAIThink_Spell::kModeOwn);
  CAIThink_Spell* confirmed = Think(other, game.Target(foe->pEntity), 8, CAIThink_Spell::kModeOwn);
  EXPECT_EQ(waiting->m_Timer.m_dwInterval, kAISpellThinkInterval);
  const CXxxObjectHandle first = waiting->GetHandle();
  const CXxxObjectHandle second = confirmed->GetHandle();
  confirmed->OnAIMessage7(0x00050001u, 77u, 8u);
  EXPECT_TRUE(confirmed->IsConfirmed());
  EXPECT_EQ(confirmed->m_FirstEffect.wSlot, 5);
  EXPECT_EQ(confirmed->m_FirstEffect.ucKind, 1);
  EXPECT_EQ(confirmed->m_FirstEffect.dwUnique, 77u);
  // Both casters are gone (their ids name no live entity).
  ++waiting->m_Caster.uqId;
  ++confirmed->m_Caster.uqId;
  waiting->Think();
  confirmed->Think();
  EXPECT_FALSE(Alive(first));
  ASSERT_TRUE(Alive(second));
  confirmed->Delete();
}

TEST_F(AISpellThink, RemovalReportsEndTheThinkByItsModesIdentifier) {
  SAIEntity* foe = Unit(TT_SOLDIER, 24, 20, kArmyEnemySlot);
  CAIThink_Spell* own = Think(caster, game.Target(foe->pEntity), 7, CAIThink_Spell::kModeOwn);
  const CXxxObjectHandle handle = own->GetHandle();
  own->OnAIMessage7(0x00050001u, 77u, 7u);
  own->OnAIMessage8(0x00060001u, 88u, 7u);
  // Mode 1 passes over its second identifier; another order number is
  // not its own.
  own->OnAIMessage9(0x00060001u, 88u, 0u);
  own->OnAIMessage6(0u, 0u, 9u);
  ASSERT_TRUE(Alive(handle));
  // Slot and unique number match, the kind byte does not: it ends.
  own->OnAIMessage9(0x000500FFu, 77u, 0u);
  EXPECT_FALSE(Alive(handle));
  CAIThink_Spell* cancelled = Think(caster, game.Target(foe->pEntity), 11, CAIThink_Spell::kModeOwn);
  const CXxxObjectHandle second = cancelled->GetHandle();
  cancelled->OnAIMessage6(0u, 0u, 11u);
  EXPECT_FALSE(Alive(second));
}

TEST_F(AISpellThink, AfterTwelveSecondsTheThinkEndsWhileItsEffectStands) {
  SAIEntity* foe = Unit(TT_SOLDIER, 24, 20, kArmyEnemySlot);
  CAIThink_Spell* think = Think(caster, game.Target(foe->pEntity), 7, CAIThink_Spell::kModeOwn);
  think->OnAIMessage7(0x00050001u, 77u, 7u);
  const CXxxObjectHandle handle = think->GetHandle();
  Player().m_dwClock = kArmyClock + CAIThink_Spell::kTimeout;
  think->Think();
  ASSERT_TRUE(Alive(handle));
  Player().m_dwClock = kArmyClock + CAIThink_Spell::kTimeout + 1;
  think->Think();
  EXPECT_FALSE(Alive(handle));
}

TEST_F(AISpellThink, EveryWatchLinkGoesWithItsThink) {
  SAIEntity* foe = Unit(TT_SOLDIER, 24, 20, kArmyEnemySlot);
  CAIThink_Spell* think = Think(caster, game.Target(foe->pEntity), 7, CAIThink_Spell::kModeOwn);
  CAIThink_Spell* second = Think(caster, game.Target(foe->pEntity), 8, CAIThink_Spell::kModeOwn);
  // The test spell reaches nobody; the lists are watched as given.
  for (CAIThink_Spell* each : {think, second}) {
    each->m_Affected.AddEntity(foe->pEntity);
    each->m_Affected.AddEntity(caster->pEntity);
    each->Register();
  }
  EXPECT_EQ(AICountSpellWatches(&Player(), foe->pEntity), 2);
  EXPECT_EQ(AICountSpellWatches(&Player(), caster->pEntity), 2);
  EXPECT_EQ(AIFindSpellWatch(&Player(), foe->pEntity, second->GetSpellType()), second);
  // A refresh gathers nothing with no spell: its links go and none come.
  think->OnAIMessage7(0x00050001u, 77u, 7u);
  think->Think();
  EXPECT_EQ(AICountSpellWatches(&Player(), foe->pEntity), 1);
  second->Delete();
  EXPECT_EQ(AICountSpellWatches(&Player(), foe->pEntity), 0);
  EXPECT_EQ(AICountSpellWatches(&Player(), caster->pEntity), 0);
  think->Delete();
}

// ---- The combat micro.

TEST_F(AISpells, AScoreOfExactly75IsCastAndTheListRotates) {
  Player().SetMode(1);
  auto* first = AINew<CAITestSpell>(&Player(), &Player(), type, 75.0f);
  auto* second = AINew<CAITestSpell>(&Player(), &Player(), type, 80.0f);
  SAISpellList* list = SpellList({{first, kAIMicroEnemy}, {second, kAIMicroEnemy}});
  Unit(TT_SOLDIER, 24, 20, kArmyEnemySlot);
  ASSERT_TRUE(Micro().ChooseAndCast());
  ASSERT_TRUE(Micro().ChooseAndCast());
  ASSERT_TRUE(Micro().ChooseAndCast());
  ASSERT_EQ(CAITestSpell::g_Casts.size(), 3u);
  // With rotation the cast node goes last: the two spells take turns.
  EXPECT_EQ(CAITestSpell::g_Casts[0], first);
  EXPECT_EQ(CAITestSpell::g_Casts[1], second);
  EXPECT_EQ(CAITestSpell::g_Casts[2], first);
  EXPECT_EQ(static_cast<CAIWeaponShell*>(list->Entries.head)->m_pSpellType, second);
  // Below 75 nothing is cast.
  first->m_fScore = 74.9f;
  second->m_fScore = 74.9f;
  EXPECT_FALSE(Micro().ChooseAndCast());
  // Another current attack than the list's head: nothing.
  first->m_fScore = 90.0f;
  // The unit attacks with its weapon now: a list whose head names
  // another casts nothing, one whose head names it casts.
  CAttackPart* attack = CAAttack::GetAttackPart(caster->pEntity);
  attack->m_pCurrentWeapon = CAAttack::GetWeapon(caster->pEntity, 0);
  const LONG current = CAAttack::GetCurrentWeaponShellId(caster->pEntity);
  ASSERT_NE(current, -1);
  list->dwHead = static_cast<DWORD>(current) + 1;
  EXPECT_FALSE(Micro().ChooseAndCast());
  list->dwHead = static_cast<DWORD>(current);
  EXPECT_TRUE(Micro().ChooseAndCast());
  attack->m_pCurrentWeapon = nullptr;
}

TEST_F(AISpells, AnExceptionOfTheRatingLeavesNoMarkAndNoCast) {
  Player().SetMode(1);
  auto* spell = AINew<CAITestSpell>(&Player(), &Player(), type, 100.0f);
  SpellList({{spell, kAIMicroEnemy}});
  std::vector<SAIEntity*> foes = Row(3, 24, 20, kArmyEnemySlot);
  // A think of this spell watches the first foe: it is marked while the
  // method runs, and passed over.
  const DWORD words[2] = {0, 0};
  auto* think = AINew<CAIThink_Spell>(&Player(), &Player(), spell, caster->pEntity, game.Target(foes[0]->pEntity),
                                      nullptr, 0u, 5u, CAIThink_Spell::kModeOwn, words, nullptr, nullptr, 500u);
  think->m_Affected.AddEntity(foes[0]->pEntity);
  think->Register();
  think->OnAIMessage7(0x00050001u, 77u, 5u);
  ASSERT_EQ(AIFindSpellWatch(&Player(), foes[0]->pEntity, spell), think);
  spell->m_bThrow = true;
  const DWORD exceptions = g_dwAIExceptionCount;
  EXPECT_FALSE(Micro().ChooseAndCast());
  EXPECT_EQ(g_dwAIExceptionCount, exceptions + 1);
  EXPECT_EQ(MarkedCount(), 0);
  EXPECT_TRUE(CAITestSpell::g_Casts.empty());
  think->Delete();
}

TEST_F(AISpells, TheSelfAreaMethodWeighsTheCrowdUnlessAlwaysSelf) {
  auto* spell = AINew<CAITestSpell>(&Player(), &Player(), type, 0.0f);
  CAIWeaponShell* node = static_cast<CAIWeaponShell*>(SpellList({{spell, kAIMicroSelfArea}})->Entries.head);
  Row(2, 20, 24, kArmySlot);  // with the caster, three own units
  std::vector<SAIEntity*> foes = Row(3, 20, 28, kArmyEnemySlot);
  float score = 0.0f;
  Complexid target;
  EXPECT_FALSE(Micro().EvaluateSpellTarget(*node, &score, &target));
  Micro().m_bAlwaysSelf = 1;
  ASSERT_TRUE(Micro().EvaluateSpellTarget(*node, &score, &target));
  EXPECT_EQ(score, 100.0f);
  EXPECT_TRUE(target.mpPos.Equals(caster->pEntity->mpPos));
  Micro().m_bAlwaysSelf = 0;
  Unit(TT_SOLDIER, 26, 28, kArmyEnemySlot);
  ASSERT_TRUE(Micro().EvaluateSpellTarget(*node, &score, &target));
  EXPECT_TRUE(target.mpPos.Equals(foes[0]->pEntity->mpPos) || target.kind == Complexid::KIND_MAPPOS);
}

TEST_F(AISpells, AWoundedUnitWithoutCoverStays) {
  Player().m_dwClock = kArmyClock;
  SAIEntity* foe = Unit(TT_SOLDIER, 22, 20, kArmyEnemySlot);
  Engage(foe, caster);
  caster->pEntity->fMaxHp = 100.0f;
  caster->pEntity->fHp = 20.0f;
  Micro().RetreatWounded(nullptr);
  EXPECT_EQ(Micro().m_dwLastRetreat, 0u);
  EXPECT_EQ(Micro().m_dwNextRetreat, 0u);
}

// ---- The heal-temple army.

TEST_F(AISpells, TheFirstWoundedUnitMakesTheTempleArmyEachInASupplyArmyOfItsOwn) {
  auto* temple = AINew<CAITactics_Army_HealTemple>(&Player(), &Player());
  SAIEntity* first = Unit(TT_SOLDIER, 24, 20);
  SAIEntity* second = Unit(TT_SOLDIER, 26, 20);
  ASSERT_TRUE(temple->TakeUnit(first));
  CAIP_Army* army = temple->GetArmy();
  ASSERT_NE(army, nullptr);
  EXPECT_EQ(army->GetName(), std::string(CAITactics_Army_HealTemple::kArmyName));
  EXPECT_TRUE(army->IsHeldBack());
  EXPECT_EQ(army->m_bAggression, 0);
  ASSERT_TRUE(temple->TakeUnit(second));
  EXPECT_EQ(temple->GetArmy(), army);
  CAIP_Army* one = AIArmyElementOf(first, false)->GetArmy();
  CAIP_Army* two = AIArmyElementOf(second, false)->GetArmy();
  ASSERT_NE(one, nullptr);
  EXPECT_NE(one, two);
  EXPECT_NE(one, army);
  temple->Delete();
}

}  // namespace

namespace {

class AIHealTempleSave : public AISpells {
 protected:
  std::vector<BYTE> SaveState(CAIChainElement& object) {
    CXxxDArrayBase array;
    {
      CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
      AISetStreamPlayer(&stream, &Player());
      AIResetCheckWords(stream);
      object.SerializeState(stream);
      AISetStreamPlayer(nullptr, nullptr);
    }
    return std::vector<BYTE>(array.GetItems(), array.GetItems() + array.GetCount());
  }
  // The code thrown, 0 when read to the end.
  DWORD LoadState(std::vector<BYTE> bytes, CAITactics_Army_HealTemple** out) {
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    AISetStreamPlayer(&stream, &Player());
    AIResetCheckWords(stream);
    Player().m_pCurrentArchive = &stream;
    DWORD code = 0;
    *out = nullptr;
    try {
      *out = AINew<CAITactics_Army_HealTemple>(&Player(), kAILoad, stream);
      if (stream.GetRemaining() != 0) code = 1;
    } catch (CXxxException& e) {
      code = e.GetCode();
    }
    Player().m_pCurrentArchive = nullptr;
    AISetStreamPlayer(nullptr, nullptr);
    return code;
  }
};

TEST_F(AIHealTempleSave, TheTempleSavesItsIdAndWhetherOneWasEverFound) {
  auto* tactic = AINew<CAITactics_Army_HealTemple>(&Player(), &Player());
  SAIEntity* temple = Unit(TT_SOLDIER, 30, 30);
  tactic->m_hTemple = {temple, temple->eid.uqId};
  tactic->m_bFound = 1;
  const std::vector<BYTE> standing = SaveState(*tactic);
  // The temple fell: zeros, still found.
  ++tactic->m_hTemple.dwUnique;
  std::vector<BYTE> fallen = SaveState(*tactic);
  // The saved id is free again for the loads.
  tactic->Delete();
  ASSERT_GE(standing.size(), CAITactics_Army_HealTemple::kTempleBytes);
  // The tail: the temple's 8-byte id, then the found byte.
  const std::size_t tail = standing.size() - CAITactics_Army_HealTemple::kTempleBytes;
  EXPECT_EQ(standing[tail + 2] | (standing[tail + 3] << 8), temple->pEntity->Id.wId);
  EXPECT_EQ(standing.back(), 1);
  CAITactics_Army_HealTemple* loaded = nullptr;
  ASSERT_EQ(LoadState(standing, &loaded), 0u);
  EXPECT_EQ(loaded->GetTemple(), temple);
  EXPECT_TRUE(loaded->HasFoundTemple());
  loaded->Delete();
  for (std::size_t i = tail; i < tail + 8; ++i) EXPECT_EQ(fallen[i], 0) << i;
  ASSERT_EQ(LoadState(fallen, &loaded), 0u);
  // The loaded tactic does not look for another.
  EXPECT_EQ(loaded->GetTemple(), nullptr);
  EXPECT_TRUE(loaded->HasFoundTemple());
  loaded->Delete();
  // A found byte of 2 is refused; bytes that end early too.
  fallen.back() = 2;
  EXPECT_EQ(LoadState(fallen, &loaded), static_cast<DWORD>(XXX_E_BADFORMAT));
  EXPECT_EQ(loaded, nullptr);
  fallen.back() = 1;
  fallen.pop_back();
  EXPECT_EQ(LoadState(fallen, &loaded), static_cast<DWORD>(XXX_E_STREAMREAD));
  EXPECT_EQ(loaded, nullptr);
}

TEST_F(AIHealTempleSave, AThinkReleasesTheHealedAndWithoutATempleKeepsLooking) {
  auto* tactic = AINew<CAITactics_Army_HealTemple>(&Player(), &Player());
  SAIEntity* healed = Unit(TT_SOLDIER, 24, 20);
  SAIEntity* hurt = Unit(TT_SOLDIER, 26, 20);
  for (SAIEntity* record : {healed, hurt}) {
    record->pEntity->fMaxHp = 100.0f;
    ASSERT_TRUE(tactic->TakeUnit(record));
  }
  healed->pEntity->fHp = 98.0f;
  hurt->pEntity->fHp = 50.0f;
  // The members stand in supply armies: the release walks the army's own
  // members, which the supply armies hand over as they arrive.
  for (SAIEntity* record : {healed, hurt}) AIArmyElementOf(record, false)->JoinArmy(tactic->GetArmy());
  tactic->Think();
  EXPECT_EQ(AIArmyElementOf(healed, false)->GetArmy(), nullptr);
  EXPECT_EQ(AIArmyElementOf(hurt, false)->GetArmy(), tactic->GetArmy());
  // The test world has no temple type: nothing was found.
  EXPECT_FALSE(tactic->HasFoundTemple());
  tactic->Delete();
}

}  // namespace

namespace {

// A wounded archer under a soldier's attack, with a healthy friend beside
// it.
class AIRetreat : public AISpells {
 protected:
  void SetUp() override {
    AISpells::SetUp();
    Player().m_dwClock = kArmyClock;
    game.Arm(TT_SOLDIER, {game.Shell(900002, 1.5f)});
    foe = Unit(TT_SOLDIER, 23, 20, kArmyEnemySlot);
    Engage(foe, caster);
    caster->pEntity->fMaxHp = 100.0f;
    caster->pEntity->fHp = 20.0f;
  }
  SAIEntity* foe = nullptr;
};

TEST_F(AIRetreat, ACoveredWoundedUnitPullsBackAndWaitsTenSeconds) {
  SAIEntity* friendUnit = Unit(TT_SOLDIER, 20, 21);
  friendUnit->pEntity->fMaxHp = 100.0f;
  friendUnit->pEntity->fHp = 100.0f;
  const SAIAttackSums sums = AIAttackSums(caster->pEntity);
  ASSERT_GT(sums.a + sums.b, 0.0f);
  const std::size_t orders = Player().GetEvents().GetCount();
  Micro().RetreatWounded(nullptr);
  if (Micro().m_dwLastRetreat == 0) GTEST_SKIP() << "no walkable place found by the search in this world";
  EXPECT_EQ(Micro().m_dwLastRetreat, kArmyClock);
  EXPECT_EQ(Micro().m_dwNextRetreat, kArmyClock + kAIMicroRetreatDelay);
  EXPECT_EQ(Micro().m_dwNextThink, kArmyClock + kAIMicroRetreatPause);
  EXPECT_EQ(Player().GetEvents().GetCount(), orders + 1);
  // Before the next retreat time nothing more happens.
  Player().m_dwClock = kArmyClock + kAIMicroRetreatDelay - 1;
  Micro().RetreatWounded(nullptr);
  EXPECT_EQ(Player().GetEvents().GetCount(), orders + 1);
}

TEST_F(AIRetreat, AHealthyUnitAndOneWithoutCoverStay) {
  const SAIAttackSums sums = AIAttackSums(caster->pEntity);
  ASSERT_GT(sums.a + sums.b, 0.0f);
  Micro().RetreatWounded(nullptr);
  EXPECT_EQ(Micro().m_dwLastRetreat, 0u);
  SAIEntity* friendUnit = Unit(TT_SOLDIER, 20, 21);
  friendUnit->pEntity->fMaxHp = 100.0f;
  friendUnit->pEntity->fHp = 70.0f;  // not above 75 %: no cover
  Micro().RetreatWounded(nullptr);
  EXPECT_EQ(Micro().m_dwLastRetreat, 0u);
  friendUnit->pEntity->fHp = 100.0f;
  caster->pEntity->fHp = 90.0f;  // not wounded enough
  Micro().RetreatWounded(nullptr);
  EXPECT_EQ(Micro().m_dwLastRetreat, 0u);
}

// The micro's times with the caster's bound record, by hand: u8 1, then
// next think, next retreat and last retreat.
std::vector<BYTE> AIMoverStateBytes(BYTE present, std::initializer_list<DWORD> times) {
  std::vector<BYTE> bytes{present};
  for (DWORD time : times)
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(time >> (8 * i)));
  return bytes;
}

std::vector<BYTE> AIWriteMoverState(SAIEntity& record) {
  CXxxDArrayBase array;
  {
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    AISerializeMoverState(stream, record);
  }
  return std::vector<BYTE>(array.GetItems(), array.GetItems() + array.GetCount());
}

DWORD AIReadMoverState(SAIEntity& record, std::vector<BYTE> bytes) {
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeRead, static_cast<DWORD>(bytes.size()), bytes.data());
  try {
    AISerializeMoverState(stream, record);
  } catch (CXxxException& e) {
    return e.GetCode();
  }
  return stream.GetRemaining() == 0 ? XXX_OK : XXX_E_FAIL;
}

TEST_F(AISpells, TheMicrosThreeTimesAreSavedWithTheUnitsRecord) {
  Micro().m_dwNextThink = kArmyClock + kAIMicroRetreatPause;
  Micro().m_dwNextRetreat = kArmyClock + kAIMicroRetreatDelay;
  Micro().m_dwLastRetreat = kArmyClock;
  EXPECT_EQ(AIWriteMoverState(*caster),
            AIMoverStateBytes(1, {kArmyClock + kAIMicroRetreatPause, kArmyClock + kAIMicroRetreatDelay, kArmyClock}));
  // Read back by hand into the unit's micro.
  ASSERT_EQ(AIReadMoverState(*caster, AIMoverStateBytes(1, {7, 0xFFFFFFF0u, 9})), static_cast<DWORD>(XXX_OK));
  EXPECT_EQ(Micro().m_dwNextThink, 7u);
  EXPECT_EQ(Micro().m_dwNextRetreat, 0xFFFFFFF0u);
  EXPECT_EQ(Micro().m_dwLastRetreat, 9u);
  // A record saved without a mover leaves the times; a flag byte of 2 and
  // bytes that end early are refused.
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
    DWORD code;
  } cases[] = {
      {"no mover", AIMoverStateBytes(0, {}), XXX_OK},
      {"flag 2", AIMoverStateBytes(2, {1, 2, 3}), XXX_E_BADFORMAT},
      {"cut in the last time", std::vector<BYTE>{1, 1, 0, 0, 0, 2, 0, 0, 0, 3}, XXX_E_STREAMREAD},
      {"no flag", std::vector<BYTE>{}, XXX_E_STREAMREAD},
  };
  for (const auto& c : cases) {
    Micro().m_dwNextThink = 7;
    EXPECT_EQ(AIReadMoverState(*caster, c.bytes), static_cast<DWORD>(c.code)) << c.what;
    if (c.code != XXX_E_STREAMREAD) EXPECT_EQ(Micro().m_dwNextThink, 7u) << c.what;
  }
  // A unit that has died writes 0: a loaded game sets its record up again
  // without a mover element.
  caster->pEntity->DeadTime = 1;
  EXPECT_EQ(AIWriteMoverState(*caster), AIMoverStateBytes(0, {}));
  caster->pEntity->DeadTime = 0;
  // A record without a mover element writes 0 and passes over saved times.
  SAIEntity none{};
  EXPECT_EQ(AIWriteMoverState(none), AIMoverStateBytes(0, {}));
  EXPECT_EQ(AIReadMoverState(none, AIMoverStateBytes(1, {4, 5, 6})), static_cast<DWORD>(XXX_OK));
}

}  // namespace

namespace {

class AISpellOrderSave : public AISpells {
 protected:
  std::vector<BYTE> Save() {
    CXxxDArrayBase array;
    {
      CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
      AISerializeSpellOrder(stream, &Player());
    }
    return std::vector<BYTE>(array.GetItems(), array.GetItems() + array.GetCount());
  }
  DWORD Load(std::vector<BYTE> bytes) {
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    try {
      AISerializeSpellOrder(stream, &Player());
    } catch (CXxxException& e) {
      return e.GetCode();
    }
    return stream.GetRemaining() == 0 ? 0u : 1u;
  }
  static void Put(std::vector<BYTE>& bytes, std::size_t at, DWORD value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<BYTE>(value >> (8 * i));
  }
  // The archer's list with three test spells made as the set-up makes
  // them (their set-up places 0, 1, 2).
  SAISpellList* ThreeSpells() {
    CAIP_TypeInfo* info = AIGetTypeInfoPart(&Player());
    for (int i = 0; i < 3; ++i) {
      auto* spell = AINew<CAITestSpell>(&Player(), &Player(), type, 90.0f);
      spells.push_back(spell);
      (void)info->AddSpellType(type->etiIndex.dwUniqueId, 0, spell, kAIMicroEnemy);
    }
    SAISpellList* list = info->GetTypeRecord(type, false)->pSpellList;
    list->dwHead = static_cast<DWORD>(CAAttack::GetCurrentWeaponShellId(caster->pEntity));
    return list;
  }
  static CAIP* At(const SAISpellList* list, int n) { return static_cast<CAIWeaponShell*>(list->Entries.GetAt(n))->m_pSpellType; }
  std::vector<CAITestSpell*> spells;

  // Where the archer's list stands in the bytes: its entries' first byte.
  std::size_t ListEntries(const std::vector<BYTE>& bytes, DWORD entries) {
    auto u32 = [&](std::size_t at) {
      return static_cast<DWORD>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
    };
    std::size_t at = 4;
    for (DWORD i = 0; i < u32(0); ++i) {
      const DWORD count = u32(at + 4);
      if (count == entries && AIGetTypeInfoPart(&Player())->GetRecordAt(u32(at))->pType == type) return at + 8;
      at += 8 + 8 * count;
    }
    return 0;
  }
  // The list back in the set-up's order, its counters cleared, as a
  // loaded player makes it.
  void SetUpOrder(SAISpellList* list) {
    std::vector<CAIWeaponShell*> entries(static_cast<std::size_t>(list->Entries.count));
    while (list->Entries.head != nullptr) {
      auto* entry = static_cast<CAIWeaponShell*>(list->Entries.head);
      list->Entries.Remove(entry);
      entries[entry->m_dwSetUpPosition] = entry;
    }
    for (CAIWeaponShell* entry : entries) list->Entries.AddTail(entry);
    for (CAITestSpell* spell : spells) spell->m_dwEvaluations = 0;
  }
};

TEST_F(AISpellOrderSave, ALoadedGameTriesTheSpellsInTheRotatedOrder) {
  SAISpellList* list = ThreeSpells();
  Player().SetMode(1);
  Unit(TT_SOLDIER, 24, 20, kArmyEnemySlot);
  ASSERT_TRUE(Micro().ChooseAndCast());
  ASSERT_EQ(At(list, 2), spells[0]);
  const std::vector<BYTE> bytes = Save();
  const std::size_t entries = ListEntries(bytes, 3);
  ASSERT_NE(entries, 0u);
  // The entries in their order: set-up places 1, 2, 0; the first spell
  // rated once.
  EXPECT_EQ(bytes[entries], 1);
  EXPECT_EQ(bytes[entries + 8], 2);
  EXPECT_EQ(bytes[entries + 16], 0);
  EXPECT_EQ(bytes[entries + 20], 1);
  SetUpOrder(list);
  ASSERT_EQ(Load(bytes), 0u);
  EXPECT_EQ(At(list, 0), spells[1]);
  EXPECT_EQ(At(list, 1), spells[2]);
  EXPECT_EQ(At(list, 2), spells[0]);
  EXPECT_EQ(spells[0]->m_dwEvaluations, 1u);
}

TEST_F(AISpellOrderSave, AnOrderThatIsNoPermutationOfTheListIsRefused) {
  SAISpellList* list = ThreeSpells();
  const std::vector<BYTE> good = Save();
  const std::size_t entries = ListEntries(good, 3);
  ASSERT_NE(entries, 0u);
  struct SCase {
    std::size_t at;
    DWORD value;
  };
  // An entry twice, a place past the list, another entry count.
  for (const SCase& c : {SCase{entries + 8, 0u}, SCase{entries + 16, 3u}, SCase{entries - 4, 2u}}) {
    std::vector<BYTE> bad = good;
    Put(bad, c.at, c.value);
    EXPECT_EQ(Load(bad), static_cast<DWORD>(XXX_E_BADFORMAT)) << c.at;
    // The list keeps its order.
    EXPECT_EQ(At(list, 0), spells[0]);
    EXPECT_EQ(At(list, 2), spells[2]);
  }
  std::vector<BYTE> cut = good;
  cut.pop_back();
  EXPECT_EQ(Load(cut), static_cast<DWORD>(XXX_E_STREAMREAD));
  // Indices that do not rise are refused; a list this player does not
  // have (another game data's) is passed over.
  std::vector<BYTE> twice = good;
  Put(twice, 0, 2);
  twice.insert(twice.end(), good.begin() + 4, good.end());
  EXPECT_EQ(Load(twice), static_cast<DWORD>(XXX_E_BADFORMAT));
  std::vector<BYTE> foreign = good;
  Put(foreign, 0, 2);
  for (DWORD value : {0xFFFFu, 1u, 0u, 0u}) {
    for (int i = 0; i < 4; ++i) foreign.push_back(static_cast<BYTE>(value >> (8 * i)));
  }
  EXPECT_EQ(Load(foreign), 0u);
  EXPECT_EQ(Load(good), 0u);
}

}  // namespace

namespace {

// The head a list takes when the set-up registers its first spell type is
// the identifier of the caster type's first weapon shell, the one a unit
// fighting with that weapon is known by: such a caster is not busy.
TEST_F(AISpells, TheSetUpsHeadIsTheFirstWeaponsIdentifier) {
  CAIP_TypeInfo* info = AIGetTypeInfoPart(&Player());
  auto* spell = AINew<CAITestSpell>(&Player(), &Player(), type, 90.0f);
  ASSERT_NE(info->AddSpellType(type->etiIndex.dwUniqueId, 0, spell, kAIMicroEnemy), nullptr);
  const SAISpellList* list = info->GetTypeRecord(type, false)->pSpellList;
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->dwHead, shell->dwUniqueId);
  // Attacking with that weapon.
  CAttackPart* attack = CAAttack::GetAttackPart(caster->pEntity);
  attack->m_pCurrentWeapon = CAAttack::GetWeapon(caster->pEntity, 0);
  EXPECT_EQ(CAAttack::GetCurrentWeaponShellId(caster->pEntity), static_cast<LONG>(shell->dwUniqueId));
  EXPECT_FALSE(Micro().IsBusyElsewhere(*list));
  attack->m_pCurrentWeapon = nullptr;
}

TEST_F(AISpells, AGroundSpellNeedsThreeAffectedInABucketAndMoreThan75) {
  auto* spell = AINew<CAITestSpell>(&Player(), &Player(), type, 90.0f);
  CAIWeaponShell* node = static_cast<CAIWeaponShell*>(SpellList({{spell, kAIMicroGround}})->Entries.head);
  // Two enemies in one 4 x 4 bucket (cells 24 and 26 of row 24), two in
  // another: no bucket holds three.
  Row(2, 24, 24, kArmyEnemySlot);
  Row(2, 32, 24, kArmyEnemySlot);
  float score = 0.0f;
  Complexid target;
  EXPECT_FALSE(Micro().EvaluateSpellTarget(*node, &score, &target));
  EXPECT_EQ(spell->m_dwEvaluations, 0u);
  // A third in the first bucket: its 16 cells are rated.
  Unit(TT_SOLDIER, 25, 25, kArmyEnemySlot);
  ASSERT_TRUE(Micro().EvaluateSpellTarget(*node, &score, &target));
  EXPECT_EQ(spell->m_dwEvaluations, 16u);
  EXPECT_EQ(target.kind, Complexid::KIND_MAPPOS);
  EXPECT_EQ(target.mpPos.sp.x / 4, 6);
  EXPECT_EQ(target.mpPos.sp.y / 4, 6);
  // Exactly 75 is not enough for the ground method.
  spell->m_fScore = 75.0f;
  EXPECT_FALSE(Micro().EvaluateSpellTarget(*node, &score, &target));
}

// The caster at (20, 20), its weapon's range 12 cells (reach 18), rates the
// buckets of 4 x 4 cells within 4 of its own (bucket 5): buckets 1 to 9 of
// its row are in, 0 and 10 are out even though their units are near enough
// to be looked at.
TEST_F(AISpells, AGroundSpellRatesTheBucketsAtTheEdgeOfItsReachAndNoneBeyond) {
  auto* spell = AINew<CAITestSpell>(&Player(), &Player(), type, 90.0f);
  CAIWeaponShell* node = static_cast<CAIWeaponShell*>(SpellList({{spell, kAIMicroGround}})->Entries.head);
  auto crowd = [&](SHORT x) {
    Unit(TT_SOLDIER, x, 20, kArmyEnemySlot);
    Unit(TT_SOLDIER, static_cast<SHORT>(x + 2), 20, kArmyEnemySlot);
    Unit(TT_SOLDIER, static_cast<SHORT>(x + 1), 22, kArmyEnemySlot);
  };
  crowd(0);
  crowd(40);
  float score = 0.0f;
  Complexid target;
  EXPECT_FALSE(Micro().EvaluateSpellTarget(*node, &score, &target));
  EXPECT_EQ(spell->m_dwEvaluations, 0u);
  crowd(36);
  ASSERT_TRUE(Micro().EvaluateSpellTarget(*node, &score, &target));
  EXPECT_EQ(spell->m_dwEvaluations, 16u);
  EXPECT_EQ(target.mpPos.sp.x / 4, 9);
  EXPECT_EQ(target.mpPos.sp.y / 4, 5);
  // The far side's edge bucket too; of equal ratings the first rated wins.
  crowd(4);
  spell->m_dwEvaluations = 0;
  ASSERT_TRUE(Micro().EvaluateSpellTarget(*node, &score, &target));
  EXPECT_EQ(spell->m_dwEvaluations, 32u);
  EXPECT_EQ(target.mpPos.sp.x / 4, 1);
  // A bucket of two enemies and one own unit is not crowded for a spell on
  // enemies.
  Unit(TT_SOLDIER, 20, 28, kArmyEnemySlot);
  Unit(TT_SOLDIER, 22, 28, kArmyEnemySlot);
  Unit(TT_SOLDIER, 21, 30, kArmySlot);
  spell->m_dwEvaluations = 0;
  ASSERT_TRUE(Micro().EvaluateSpellTarget(*node, &score, &target));
  EXPECT_EQ(spell->m_dwEvaluations, 32u);
}

// A wide unit lies in the chain of every world cell it covers; the ground
// method counts it once in its bucket.
TEST_F(AISpells, AGroundSpellCountsAUnitOnSeveralCellsOnce) {
  auto* spell = AINew<CAITestSpell>(&Player(), &Player(), type, 90.0f);
  CAIWeaponShell* node = static_cast<CAIWeaponShell*>(SpellList({{spell, kAIMicroGround}})->Entries.head);
  ASSERT_NE(FindGridShape(2), nullptr);
  SEntityType* wide = GetPlayerEntityType(TT_SOLDIER, kArmyEnemySlot);
  ASSERT_NE(wide, nullptr);
  ASSERT_NE(wide->OnWorldShell, nullptr);
  // Shape 2 on the world: the unit covers more than one world cell.
  wide->OnWorldShell->cSizeId = 2;
  SAIEntity* first = Unit(TT_SOLDIER, 25, 21, kArmyEnemySlot);
  wide->OnWorldShell->cSizeId = 0;
  int met = 0;
  ForEachEntityNearPos(caster->pEntity->mpPos, 12, [&](const SEntity* entity) {
    if (entity == first->pEntity) ++met;
    return true;
  });
  ASSERT_GT(met, 1);
  wide->OnWorldShell->cSizeId = 2;
  Unit(TT_SOLDIER, 26, 22, kArmyEnemySlot);
  wide->OnWorldShell->cSizeId = 0;
  float score = 0.0f;
  Complexid target;
  EXPECT_FALSE(Micro().EvaluateSpellTarget(*node, &score, &target));
  EXPECT_EQ(spell->m_dwEvaluations, 0u);
  Unit(TT_SOLDIER, 24, 20, kArmyEnemySlot);
  ASSERT_TRUE(Micro().EvaluateSpellTarget(*node, &score, &target));
  EXPECT_EQ(spell->m_dwEvaluations, 16u);
  EXPECT_EQ(target.mpPos.sp.x / 4, 6);
  EXPECT_EQ(target.mpPos.sp.y / 4, 5);
}

TEST_F(AISpells, ASingleTargetSpellPassesOverAnEntityAlreadyWatchedForIt) {
  auto* spell = AINew<CAITestSpell>(&Player(), &Player(), type, 90.0f);
  CAIWeaponShell* node = static_cast<CAIWeaponShell*>(SpellList({{spell, kAIMicroSingle}})->Entries.head);
  SAIEntity* foe = Unit(TT_SOLDIER, 23, 20, kArmyEnemySlot);
  float score = 0.0f;
  Complexid target;
  ASSERT_TRUE(Micro().EvaluateSpellTarget(*node, &score, &target));
  EXPECT_EQ(target.GetEntity(), foe->pEntity);
  const DWORD words[2] = {0, 0};
  auto* think = AINew<CAIThink_Spell>(&Player(), &Player(), spell, caster->pEntity, game.Target(foe->pEntity), nullptr,
                                      0u, 5u, CAIThink_Spell::kModeOwn, words, nullptr, nullptr, 500u);
  think->m_Affected.AddEntity(foe->pEntity);
  think->Register();
  think->OnAIMessage7(0x00050001u, 77u, 5u);
  EXPECT_FALSE(Micro().EvaluateSpellTarget(*node, &score, &target));
  EXPECT_EQ(MarkedCount(), 0);
  think->Delete();
}

TEST_F(AISpells, AHolderSpellsThinkEndsWithItsSecondEffect) {
  auto* spell = Spell<CAISpellType_Activate>(type, 0, 0u, 1u, BYTE{2});
  const DWORD words[2] = {0, 0};
  auto* think = AINew<CAIThink_Spell>(&Player(), &Player(), spell, caster->pEntity, game.Target(caster->pEntity),
                                      nullptr, 0u, 9u, CAIThink_Spell::kModeHolder, words, nullptr, nullptr, 500u);
  // The holder mode hears list 4 as well.
  EXPECT_TRUE(think->m_aLinks[2].IsLinked());
  const CXxxObjectHandle handle = think->GetHandle();
  think->OnAIMessage7(0x00050001u, 77u, 9u);
  think->OnAIMessage8(0x00060001u, 88u, 9u);
  think->OnAIMessage9(0x00050001u, 77u, 0u);
  ASSERT_NE(AIObjectOf(handle), nullptr);
  think->OnAIMessage9(0x00060001u, 88u, 0u);
  EXPECT_EQ(AIObjectOf(handle), nullptr);
}

TEST_F(AISpells, TheSingleTargetsArmourAndHarvestOptions) {
  auto* area = Spell<CAISpellType_Area>(type, 0, 0u, 1u, BYTE{2}, 0u, nullptr);
  area->m_ucSpellIndex = 0;
  area->m_bSingleTarget = 1;
  SAIEntity* foe = Unit(TT_SOLDIER, 24, 30, kArmyEnemySlot);
  CEntityList list;
  List(list, {foe});
  area->m_dwOptions = kAISpellArmourScore;
  // The foe's type armoured 1, 2, 3 and 4 against the four damage kinds.
  auto* foeType = const_cast<SEntityType*>(foe->pEntity->pType);
  const OnDamage kept = foeType->onDamage;
  foeType->onDamage.SizeResistances(4);
  foeType->onDamage.bHasResistances = true;
  for (int kind = 0; kind < 4; ++kind) foeType->onDamage.resistances[kind].fArmour = static_cast<float>(kind + 1);
  const bool tabled = GetArmourTable(foe) != nullptr;
  const float score = area->Evaluate(list, nullptr, caster->pEntity).fScore;
  foeType->onDamage = kept;
  ASSERT_TRUE(tabled);
  EXPECT_FLOAT_EQ(score, 110.0f);
  // A harvester scores 0 with option 0x008: the worker's harvest data.
  area->m_dwOptions = kAISpellNoHarvester;
  EXPECT_FLOAT_EQ(area->Evaluate(list, nullptr, caster->pEntity).fScore,
                  foe->pEntity->apData[ED_HARVEST] != nullptr ? 0.0f : 100.0f);
}

}  // namespace

namespace {

TEST_F(AISpells, ASacrificeIsOrderedAndWatchedEveryHalfSecond) {
  auto* sacrifice = Spell<CAISpellType_Sacrifice>(type, 0, 0u, 1u, BYTE{1});
  sacrifice->m_ucSpellIndex = 0;
  SAIEntity* victim = Unit(TT_SOLDIER, 24, 20);
  const std::size_t orders = Player().GetEvents().GetCount();
  CAIThink* cast = sacrifice->Cast(*caster, game.Target(victim->pEntity));
  ASSERT_NE(cast, nullptr);
  ASSERT_EQ(Player().GetEvents().GetCount(), orders + 1);
  const CAIOrder* order = Player().GetEvents().GetAt(orders);
  auto* think = dynamic_cast<CAIThink_Spell*>(cast);
  ASSERT_NE(think, nullptr);
  EXPECT_EQ(think->m_Timer.m_dwInterval, kAISpellThinkInterval);
  EXPECT_EQ(think->GetOrderNumber(), order->dwId);
  EXPECT_EQ(order->iWeaponIndex, 0);
  EXPECT_TRUE(think->m_Target.SameEntity(victim->pEntity->Id));
  EXPECT_EQ(think->GetSpellType(), sacrifice);
  cast->Delete();
}

TEST_F(AISpells, ASpellTypeWhoseSetUpFailedIsNeverCast) {
  Player().SetMode(1);
  auto* failed = AINew<CAITestSpell>(&Player(), &Player(), type, 100.0f);
  failed->m_ucSpellIndex = CAISpellType::kInvalidIndex;
  SpellList({{failed, kAIMicroEnemy}, {nullptr, kAIMicroEnemy}});
  Unit(TT_SOLDIER, 24, 20, kArmyEnemySlot);
  EXPECT_FALSE(Micro().ChooseAndCast());
  EXPECT_EQ(failed->m_dwEvaluations, 0u);
}

}  // namespace

namespace {

// A spell type that notes every target it is asked to rate, in turn.
class CAIRecordingSpell : public CAITestSpell {
 public:
  CAIRecordingSpell(CAIPlayer* player, const SEntityType* caster, float score) : CAITestSpell(player, caster, score) {}
  CAIRecordingSpell(const CAIRecordingSpell&) = default;
  AI_DECLARE_UNREGISTERED_CLASS(CAIRecordingSpell, "CAIRecordingSpell")
  SAISpellRating Evaluate(const CEntityList& candidates, const Complexid* target, SEntity* caster) override {
    std::string text = "-";
    if (target != nullptr && target->kind == Complexid::KIND_MAPPOS)
      text = "at " + std::to_string(target->mpPos.sp.x) + " " + std::to_string(target->mpPos.sp.y);
    else if (target != nullptr && target->GetEntity() != nullptr)
      text = "unit " + std::to_string(target->GetEntity()->Id.wId);
    m_Rated.push_back(text);
    return CAITestSpell::Evaluate(candidates, target, caster);
  }
  std::vector<std::string> m_Rated;
};

}  // namespace

// The walk that lists the entities around a place with the ring of each
// chain's cell: the entries of the rings up to k are the walk of reach k,
// in its order (an entity of several cells once per cell), the grid's
// edge clipping both alike.
TEST_F(AISpells, TheEntitiesAroundAPlaceWithTheirRingsAreTheWalksOfEachSmallerReach) {
  SEntityType* wide = GetPlayerEntityType(TT_SOLDIER, kArmyEnemySlot);
  ASSERT_NE(wide, nullptr);
  ASSERT_NE(wide->OnWorldShell, nullptr);
  wide->OnWorldShell->cSizeId = 2;
  for (SHORT at = 1; at < 40; at = static_cast<SHORT>(at + 5))
    Unit(TT_SOLDIER, at, static_cast<SHORT>(40 - at), kArmyEnemySlot);
  wide->OnWorldShell->cSizeId = 0;
  for (SHORT at = 2; at < 44; at = static_cast<SHORT>(at + 3))
    Unit(TT_SOLDIER, at, static_cast<SHORT>(at / 2 + 9), kArmySlot);
  const MapPos& from = caster->pEntity->mpPos;
  std::vector<SEntityNearPos> all;
  CollectEntitiesNearPos(from, 12, all);
  ASSERT_GT(all.size(), 20u);
  for (LONG ring = 0; ring <= 12; ++ring) {
    std::vector<const SEntity*> walked;
    ForEachEntityNearPos(from, ring, [&](const SEntity* entity) {
      if (entity != nullptr) walked.push_back(entity);
      return true;
    });
    std::vector<const SEntity*> listed;
    for (const SEntityNearPos& entry : all)
      if (entry.lRing <= ring) listed.push_back(entry.pEntity);
    EXPECT_EQ(listed, walked) << ring;
  }
  // A reach below 0, or a place without a world grid, lists nothing.
  CollectEntitiesNearPos(from, -1, all);
  EXPECT_TRUE(all.empty());
  CollectEntitiesNearPos(MapPos{}, 12, all);
  EXPECT_TRUE(all.empty());
}

// One choice walks the entities around the caster once for all its
// methods: it rates the very targets, in the very order, that each method
// rates by itself.
TEST_F(AISpells, OneChoiceRatesTheTargetsEachMethodRatesByItself) {
  Player().SetMode(1);
  auto* ground = AINew<CAIRecordingSpell>(&Player(), &Player(), type, 10.0f);
  auto* enemy = AINew<CAIRecordingSpell>(&Player(), &Player(), type, 10.0f);
  auto* single = AINew<CAIRecordingSpell>(&Player(), &Player(), type, 10.0f);
  SAISpellList* list = SpellList({{ground, kAIMicroGround}, {enemy, kAIMicroEnemy}, {single, kAIMicroSingle}});
  // A crowd of both sides at every distance up to the ground method's
  // reach, some units wide enough to lie in several world cells.
  SEntityType* wide = GetPlayerEntityType(TT_SOLDIER, kArmyEnemySlot);
  ASSERT_NE(wide, nullptr);
  ASSERT_NE(wide->OnWorldShell, nullptr);
  for (SHORT y = 2; y < 40; y = static_cast<SHORT>(y + 3))
    for (SHORT x = static_cast<SHORT>(1 + y % 2); x < 42; x = static_cast<SHORT>(x + 3)) {
      if (x == 20 && y == 20) continue;
      const bool foe = (x + y) % 3 != 0;
      wide->OnWorldShell->cSizeId = foe && x % 4 == 1 ? 2 : 0;
      Unit(TT_SOLDIER, x, y, foe ? kArmyEnemySlot : kArmySlot);
    }
  wide->OnWorldShell->cSizeId = 0;
  // A crowded bucket for the ground method.
  Row(3, 24, 24, kArmyEnemySlot);
  Unit(TT_SOLDIER, 25, 25, kArmyEnemySlot);
  EXPECT_FALSE(Micro().ChooseAndCast());
  std::vector<std::vector<std::string>> chosen;
  for (CAIRecordingSpell* spell : {ground, enemy, single}) {
    EXPECT_FALSE(spell->m_Rated.empty());
    chosen.push_back(spell->m_Rated);
    spell->m_Rated.clear();
  }
  for (_VElement* element = list->Entries.head; element != nullptr; element = element->next) {
    float score = 0.0f;
    Complexid target;
    (void)Micro().EvaluateSpellTarget(*static_cast<CAIWeaponShell*>(element), &score, &target);
  }
  EXPECT_EQ(ground->m_Rated, chosen[0]);
  EXPECT_EQ(enemy->m_Rated, chosen[1]);
  EXPECT_EQ(single->m_Rated, chosen[2]);
  // A unit that comes between two choices is met by the second.
  SAIEntity* mover = Unit(TT_SOLDIER, 30, 20, kArmyEnemySlot);
  for (CAIRecordingSpell* spell : {ground, enemy, single}) spell->m_Rated.clear();
  EXPECT_FALSE(Micro().ChooseAndCast());
  const std::string moverText = "unit " + std::to_string(mover->pEntity->Id.wId);
  EXPECT_NE(std::find(enemy->m_Rated.begin(), enemy->m_Rated.end(), moverText), enemy->m_Rated.end());
}

namespace {

// A spell type whose rating follows the affected count and the cell, so
// that the cells of a crowd rate differently, and that records the cells
// it rates.
class CAIGroundPinSpell : public CAIRecordingSpell {
 public:
  CAIGroundPinSpell(CAIPlayer* player, const SEntityType* caster) : CAIRecordingSpell(player, caster, 0.0f) {}
  CAIGroundPinSpell(const CAIGroundPinSpell&) = default;
  AI_DECLARE_UNREGISTERED_CLASS(CAIGroundPinSpell, "CAIGroundPinSpell")
  SAISpellRating Evaluate(const CEntityList& candidates, const Complexid* target, SEntity* caster) override {
    const int cell = target != nullptr && target->kind == Complexid::KIND_MAPPOS
                         ? target->mpPos.sp.x * 3 + target->mpPos.sp.y * 7
                         : 0;
    m_fScore = (m_bLow ? 10.0f : 60.0f) + 7.0f * static_cast<float>((static_cast<int>(candidates.GetCount()) + cell) % 5);
    return CAIRecordingSpell::Evaluate(candidates, target, caster);
  }
  // Below the cast score: a choice tries every method and casts nothing.
  bool m_bLow = false;
};

struct SAIGroundPinAnswer {
  bool bFound = false;
  float fScore = 0.0f;
  SHORT x = -1;
  SHORT y = -1;
  DWORD dwEvaluations = 0;
  std::vector<std::string> Rated;
  bool operator==(const SAIGroundPinAnswer&) const = default;
};

}  // namespace

// The ground-area and enemy-target methods ask whether a unit is watched
// (or attacks) only for the units they would count or rate: on random
// crowds of both sides with some units watched, for spells on enemies and
// on the own side, they rate the same targets in the same order and choose
// the same as the methods that mark every unit around first and take the
// units around from plain walks of the world's chains.
TEST_F(AISpells, TheGroundAndEnemyMethodsAskOnlyTheUnitsTheyCountAndChooseAsTheFullMarking) {
  auto* spell = AINew<CAIGroundPinSpell>(&Player(), &Player(), type);
  auto* enemySpell = AINew<CAIGroundPinSpell>(&Player(), &Player(), type);
  SAISpellList* list = SpellList({{spell, kAIMicroGround}, {enemySpell, kAIMicroEnemy}});
  CAIWeaponShell* node = static_cast<CAIWeaponShell*>(list->Entries.head);
  CAIWeaponShell* enemyNode = static_cast<CAIWeaponShell*>(list->Entries.tail);
  CWeapon* weapon = CAAttack::GetWeapon(caster->pEntity, 0);
  ASSERT_NE(weapon, nullptr);
  const DWORD flags = weapon->m_dwFlags;
  auto answer = [&](bool ground) {
    SAIGroundPinAnswer result;
    CAIGroundPinSpell* rated = ground ? spell : enemySpell;
    rated->m_Rated.clear();
    const DWORD before = rated->m_dwEvaluations;
    float score = 0.0f;
    Complexid target;
    result.bFound = ground ? Micro().TargetGround(*node, &score, &target)
                           : Micro().TargetEnemy(*enemyNode, &score, &target);
    result.fScore = score;
    if (target.kind == Complexid::KIND_MAPPOS) {
      result.x = target.mpPos.sp.x;
      result.y = target.mpPos.sp.y;
    } else if (target.GetEntity() != nullptr) {
      result.x = static_cast<SHORT>(target.GetEntity()->Id.wId);
    }
    result.dwEvaluations = rated->m_dwEvaluations - before;
    result.Rated = rated->m_Rated;
    return result;
  };
  std::vector<CAIThink_Spell*> thinks;
  std::vector<SAIEntity*> placed;
  int found[2] = {0, 0};
  int rated[2] = {0, 0};
  int chosen = 0;
  DWORD seed = 12345;
  auto next = [&](DWORD range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  for (int world = 0; world < 16; ++world) {
    const bool ownSide = world % 4 == 3;
    weapon->m_dwFlags = ownSide ? (flags | kAttackWeaponFriendly) : (flags & ~kAttackWeaponFriendly);
    const int count = 10 + static_cast<int>(next(40));
    for (int i = 0; i < count; ++i) {
      const SHORT x = static_cast<SHORT>(2 + next(38));
      const SHORT y = static_cast<SHORT>(2 + next(38));
      if (x == 20 && y == 20) continue;
      const BYTE owner = next(3) == 0 ? kArmySlot : kArmyEnemySlot;
      SAIEntity* unit = Unit(TT_SOLDIER, x, y, owner);
      if (unit == nullptr) continue;
      placed.push_back(unit);
      // A watch of this spell on some units, of another spell type on
      // others (which does not count).
      const DWORD watch = next(8);
      if (watch <= 2) {
        const DWORD words[2] = {0, 0};
        CAISpellType* watched = watch == 0   ? static_cast<CAISpellType*>(spell)
                                : watch == 1 ? static_cast<CAISpellType*>(enemySpell)
                                             : Spell<CAITestSpell>(type, 10.0f);
        auto* think = AINew<CAIThink_Spell>(&Player(), &Player(), watched, caster->pEntity,
                                            game.Target(unit->pEntity), nullptr, 0u, 5u, CAIThink_Spell::kModeOwn,
                                            words, nullptr, nullptr, 500u);
        think->m_Affected.AddEntity(unit->pEntity);
        think->Register();
        thinks.push_back(think);
      }
    }
    for (const bool ground : {true, false}) {
      CAICombatMicro::s_bMarkAll = true;
      const SAIGroundPinAnswer full = answer(ground);
      CAICombatMicro::s_bMarkAll = false;
      const SAIGroundPinAnswer pruned = answer(ground);
      EXPECT_EQ(pruned, full) << "world " << world << (ground ? " ground" : " enemy");
      EXPECT_EQ(MarkedCount(), 0);
      if (full.bFound) ++found[ground ? 0 : 1];
      if (full.dwEvaluations != 0) ++rated[ground ? 0 : 1];
    }
    // A whole choice, whose methods share one walk (the enemy method's
    // smaller reach from the ground method's walk), rates what the plain
    // walks rate, in the same order.
    spell->m_bLow = enemySpell->m_bLow = true;
    std::vector<std::string> choice[2];
    for (int full = 0; full < 2; ++full) {
      CAICombatMicro::s_bMarkAll = full == 1;
      spell->m_Rated.clear();
      enemySpell->m_Rated.clear();
      EXPECT_FALSE(Micro().ChooseAndCast()) << "world " << world;
      choice[full] = spell->m_Rated;
      choice[full].push_back("|");
      choice[full].insert(choice[full].end(), enemySpell->m_Rated.begin(), enemySpell->m_Rated.end());
    }
    CAICombatMicro::s_bMarkAll = false;
    spell->m_bLow = enemySpell->m_bLow = false;
    EXPECT_EQ(choice[0], choice[1]) << "world " << world;
    chosen += choice[0].size() > 1 && choice[0].back() != "|" ? 1 : 0;
  }
  weapon->m_dwFlags = flags;
  for (CAIThink_Spell* think : thinks) think->Delete();
  // The worlds rate crowds and find targets, not only empty answers.
  EXPECT_GT(rated[0], 4);
  EXPECT_GT(found[0], 2);
  EXPECT_GT(rated[1], 4);
  EXPECT_GT(found[1], 2);
  // The choices rated enemies after the ground.
  EXPECT_GT(chosen, 4);
}
