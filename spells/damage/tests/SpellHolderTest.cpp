// The spell holder: the entities it makes on the target's level and the
// linked ones, its estimate, its name search and its saved image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/thinkers/MessageControl.h"
#include "gamedata/actions/ActionFactory.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"
#include "spells/elements/CompositeBuilders.h"
#include "spells/damage/ManaActions.h"
#include "spells/damage/SpellHolder.h"
#include "spells/tests/ShiftTestWorld.h"
#include "world/entities/EntityManager.h"
#include "world/math/Vectors.h"

namespace spell_holder_test {

using namespace spell_test;

class SpellHolderTest : public ShiftWorldTest {
 protected:
  void TearDown() override {
    // The links are cleared before the base class takes the world down, so no level is left
    // pointing at itself.
    if (SOnShelterData* layer = w.World().MapEntity()->GetOnShelter()) {
      layer->eidMapLink1 = EntityId();
      layer->eidMapLink2 = EntityId();
    }
    ShiftWorldTest::TearDown();
  }
  // The level stands in for the levels above and below it.
  void LinkLevel() {
    SEntity* map = w.World().MapEntity();
    SOnShelterData* layer = map->GetOnShelter();
    ASSERT_NE(layer, nullptr);
    // Both links name the level itself, so all three types are made on the one map the test world
    // has.
    layer->eidMapLink1 = map->Id;
    layer->eidMapLink2 = map->Id;
  }
  // Given an empty list this returns every entity, which is how the tests take their snapshot
  // before a cast.
  std::vector<SEntity*> Made(const std::vector<SEntity*>& before) {
    std::vector<SEntity*> made;
    SEntityIterator it(nullptr);
    while (SEntity* e = it.Next())
      if (std::find(before.begin(), before.end(), e) == before.end()) made.push_back(e);
    return made;
  }
  static SEntityTypeKey Key(WORD type) { return SEntityTypeKey{type, TestTypeUniqueId(type)}; }
};

TEST_F(SpellHolderTest, HeldTypesAreMadeOnTheOwnAndTheLinkedLevels) {
  LinkLevel();
  SEntity* caster = At(10, 10, 1);
  SEntity* target = At(20, 10, 2);
  struct Case {
    CSpellHolder holder;
    std::vector<WORD> types;
  };
  const Case cases[] = {
      {CSpellHolder(Key(TT_ARCHER), SEntityTypeKey{}, SEntityTypeKey{}), {TT_ARCHER}},
      {CSpellHolder(Key(TT_ARCHER), Key(TT_WORKER), Key(TT_SOLDIER)), {TT_ARCHER, TT_WORKER, TT_SOLDIER}},
      {CSpellHolder(SEntityTypeKey{}, SEntityTypeKey{}, Key(TT_SOLDIER)), {TT_SOLDIER}},
  };
  for (const Case& c : cases) {
    // The table is const, so each cast works on a copy of its holder.
    CSpellHolder holder = c.holder;
    const std::vector<SEntity*> before = Made({});
    SActionContext run = Context(caster, target);
    holder.Execute(&run);
    // A real cast counts too, and it counts once, whether one entity or three are made.
    EXPECT_EQ(run.fTotalA, 1.0f);
    EXPECT_EQ(run.fTotalB, 1.0f);
    const std::vector<SEntity*> made = Made(before);
    ASSERT_EQ(made.size(), c.types.size());
    // Iterator order is expected to match the order of the constructor's types, so the entities
    // are made in that order.
    for (std::size_t i = 0; i < made.size(); ++i) {
      EXPECT_EQ(made[i]->wTypeIndex, c.types[i]) << i;
      EXPECT_EQ(made[i]->Owner, caster->Owner);
      EXPECT_TRUE(made[i]->LastId.SameEntity(caster->LastId));
      // It faces the caster (the game's direction angle of the way there).
      Vec2 towards{caster->fpCenterPos.x - made[i]->fpCenterPos.x, caster->fpCenterPos.y - made[i]->fpCenterPos.y};
      EXPECT_EQ(made[i]->Dir, Vec2Angle(&towards));
      Vec2 away{-towards.x, -towards.y};
      // The opposite direction must give another angle. Without this, a swapped sign would pass
      // wherever both angles came out equal.
      EXPECT_NE(made[i]->Dir, Vec2Angle(&away));
    }
  }
}

TEST_F(SpellHolderTest, AnEstimateMakesNothingAndCountsOnce) {
  LinkLevel();
  SEntity* caster = At(10, 10, 1);
  SEntity* target = At(20, 10, 2);
  CSpellHolder holder(Key(TT_ARCHER), Key(TT_WORKER), Key(TT_SOLDIER));
  const std::vector<SEntity*> before = Made({});
  SActionContext estimate = Context(caster, target, 2);
  holder.Execute(&estimate);
  EXPECT_TRUE(Made(before).empty());
  EXPECT_EQ(estimate.fTotalA, 1.0f);
  EXPECT_EQ(estimate.fTotalB, 1.0f);
}

TEST_F(SpellHolderTest, WithoutLinksOnlyTheOwnLevelGetsItsEntity) {
  SEntity* caster = At(10, 10, 1);
  SEntity* target = At(20, 10, 2);
  // All three types are set but LinkLevel is not called, so the two linked types have no level to
  // go to and are passed over.
  CSpellHolder holder(Key(TT_ARCHER), Key(TT_WORKER), Key(TT_SOLDIER));
  const std::vector<SEntity*> before = Made({});
  SActionContext run = Context(caster, target);
  holder.Execute(&run);
  const std::vector<SEntity*> made = Made(before);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->wTypeIndex, TT_ARCHER);
}

// Every made entity takes the target's linked pair; only a pair whose second
// word is set is announced (message 22 with the first word, for the made
// entity), once for each entity made.
TEST_F(SpellHolderTest, MadeEntitiesTakeTheTargetsLinkedPairAndAnnounceIt) {
  LinkLevel();
  CMessageControl listener("HolderPairListener");
  // The listener must be subscribed before the casts, or there would be no messages for it to
  // read.
  listener.Subscribe(w.Server()->m_pMessageControl, CSpellHolder::kLinkedPairMessage);
  SEntity* caster = At(10, 10, 1);
  SEntity* target = At(20, 10, 2);
  struct Case {
    DWORD pair[2];
    bool announced;
  };
  // The second word alone decides. In the first case it is 0 and nothing is posted, although the
  // first word is set; in the last the first word is 0 and the message is still posted.
  const Case cases[] = {{{0x1234u, 0u}, false}, {{77u, 5u}, true}, {{0u, 0x80000000u}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pair[1]);
    target->adwLinkedPair[0] = c.pair[0];
    target->adwLinkedPair[1] = c.pair[1];
    CSpellHolder holder(Key(TT_ARCHER), Key(TT_WORKER), Key(TT_SOLDIER));
    const std::vector<SEntity*> before = Made({});
    SActionContext run = Context(caster, target);
    holder.Execute(&run);
    const std::vector<SEntity*> made = Made(before);
    ASSERT_EQ(made.size(), 3u);
    std::vector<EntityId> announced;
    // The queue is read until it is empty, so no message of one case is counted in the next.
    while (CMessage* message = listener.GetNextMessage(w.Server()->m_pMessageControl)) {
      ASSERT_EQ(message->type, CSpellHolder::kLinkedPairMessage);
      const auto* posted = static_cast<const CSvMsg_1Entity1Param*>(message);
      EXPECT_EQ(posted->m_lValue, static_cast<LONG>(c.pair[0]));
      announced.push_back(posted->m_eidEntity);
    }
    ASSERT_EQ(announced.size(), c.announced ? made.size() : 0u);
    for (std::size_t i = 0; i < made.size(); ++i) {
      EXPECT_EQ(made[i]->adwLinkedPair[0], c.pair[0]) << i;
      EXPECT_EQ(made[i]->adwLinkedPair[1], c.pair[1]) << i;
      // The messages come in the order in which the entities were made, so the two lists can be
      // compared index by index.
      if (c.announced) EXPECT_TRUE(announced[i].SameEntity(made[i]->Id)) << i;
    }
  }
  // An estimate makes nothing and announces nothing.
  SActionContext estimate = Context(caster, target, 2);
  CSpellHolder holder(Key(TT_ARCHER), SEntityTypeKey{}, SEntityTypeKey{});
  holder.Execute(&estimate);
  EXPECT_EQ(listener.GetNextMessage(w.Server()->m_pMessageControl), nullptr);
  // The pair is put back to zero on the target after its last use.
  target->adwLinkedPair[0] = target->adwLinkedPair[1] = 0;
}

TEST_F(SpellHolderTest, TheNameSearchFindsTheHolderOrLooksInTheOwnTypesAction) {
  ChainPtr own(ChainWith(XxxNewStruct<CSpellAction_ManaChange>(0, 3.0f)));
  // The item takes over the chain, so the pointer is released to it.
  MakeItem(TT_TREE, 7001, own.release());
  ChainPtr other(ChainWith(XxxNewStruct<CSpellAction_ManaCheck>(0, 3.0f)));
  MakeItem(TT_GOLDMINE, 7002, other.release());
  CSpellHolder holder(SEntityTypeKey{TT_TREE, 7001}, SEntityTypeKey{TT_GOLDMINE, 7002}, SEntityTypeKey{});
  EXPECT_EQ(holder.FindByName("CSpellHolder"), &holder);
  _TgActElement* found = holder.FindByName("CSpellAction_ManaChange");
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->GetClassName(), "CSpellAction_ManaChange");
  // The check element sits in the action of the second key's type. Only the own type is searched,
  // so it is not found.
  EXPECT_EQ(holder.FindByName("CSpellAction_ManaCheck"), nullptr);
  CSpellHolder empty;
  // With an empty own key there is no type to look in, and the answer is null.
  EXPECT_EQ(empty.FindByName("CSpellAction_ManaChange"), nullptr);
}

TEST_F(SpellHolderTest, TheRowsPutTheTypesInPlaceAndTheImageIsPinned) {
  // The builders are registered before rows 10110 and 10100 are built from their parameters.
  XxxRegisterCompositeBuilders();
  CActionParamList params;
  for (DWORD i = 0; i < 3; ++i) params.AddReference(SActionRef{i + 4, 1004 + i});
  ChainPtr chain(BuildActionElementFromParams(10110, params));
  CSpellHolder* holder = Only<CSpellHolder>(chain.get());
  ASSERT_NE(holder, nullptr);
  // Own level first, then the second-link type, then the first-link type.
  EXPECT_EQ(holder->m_Own.dwUniqueId, 1004u);
  EXPECT_EQ(holder->m_SecondLink.dwUniqueId, 1005u);
  EXPECT_EQ(holder->m_FirstLink.dwUniqueId, 1006u);
  // The same three references go in, but this row uses the first alone and leaves both link types
  // empty.
  ChainPtr single(BuildActionElementFromParams(10100, params));
  CSpellHolder* own = Only<CSpellHolder>(single.get());
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->m_Own.dwUniqueId, 1004u);
  EXPECT_EQ(own->m_FirstLink.dwUniqueId, 0u);
  EXPECT_EQ(own->m_SecondLink.dwUniqueId, 0u);
  std::vector<BYTE> expected;
  PutDword(expected, ClassId("CSpellHolder"));
  // The image does not follow the order of the row: the first-link type (6, 1006) is written
  // before the second-link type (5, 1005). Swapping them on one side only would exchange the
  // levels after a load.
  for (DWORD word : {0u, 0u, 0u, 4u, 1004u, 6u, 1006u, 5u, 1005u}) PutDword(expected, word);
  EXPECT_EQ(SaveElement(holder), expected);
  DWORD code = 0;
  ElementPtr back(LoadElement(expected, &code));
  ASSERT_EQ(code, 0u);
  EXPECT_EQ(SaveElement(back.get()), expected);
  // One byte short cuts into the last unique id, and the whole holder is refused.
  ElementPtr cut(LoadElement(std::vector<BYTE>(expected.begin(), expected.end() - 1), &code));
  EXPECT_EQ(cut, nullptr);
  EXPECT_EQ(code, 0x80048005u);
}

}  // namespace spell_holder_test
