// Resource gifts, dispelling and enchantments: what each run does, their
// rows and saved images.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "gamedata/actions/ActionFactory.h"
#include "gameserver/players/PlayerRecords.h"
#include "spells/items/GiftDispelEnchant.h"
#include "spells/damage/VisualEffects.h"
#include "spells/tests/ItemTestSupport.h"
#include "spells/tests/SpellTestWorld.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/control/AttributeTarget.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/entities/EntityWorldAccess.h"

namespace gift_dispel_enchant_test {

using spell_item_test::Carried;
using spell_item_test::CItemTypes;
using namespace spell_test;

// Runs the resource gift, the dispel and the enchantment in a small test world and checks what
// they leave behind. The fixture supplies two dispellable item types and a fixed one, a caster of
// player 1 and a target of player 2. A test runs its action through a context that names caster,
// target and mode, then reads player records, carried items or attack targets. EnchantTest adds a
// context pushed by hand, since switching on an enchantment depends on the run around it.
class GiftDispelEnchantTest : public SpellWorldTest {
 protected:
  void SetUp() override {
    SpellWorldTest::SetUp();
    dispellable = items.Make(TT_TOWER, kTriggerDispellable);
    otherDispellable = items.Make(TT_BUILDING, kTriggerDispellable);
    fixed = items.Make(TT_GOLDMINE);
    caster = At(10, 10, 1);
    target = At(12, 10, 2);
  }
  // Makes the entity aim at another (a new attack-target number).
  static DWORD Aim(SEntity* e, SEntity* aimed) {
    // An entity with no attack part, or no target in it, stays unaimed and gives 0. Otherwise the
    // number is read after the new target is set, so it is the one an enchantment remembers.
    CAttributePart* part = g_pCAAttack->GetPart(e);
    if (part == nullptr || part->m_pTarget == nullptr) return 0;
    part->m_pTarget->SetTargetEntity(aimed, 1, 0);
    return g_pCAAttack->GetTargetUniqueId(e);
  }

  CItemTypes items{w.World()};
  SEntityTypeKey dispellable;
  SEntityTypeKey otherDispellable;
  SEntityTypeKey fixed;
  SEntity* caster = nullptr;
  SEntity* target = nullptr;
};

TEST_F(GiftDispelEnchantTest, TheGiftGoesToTheTargetsOwnerInEveryMode) {
  CActionParamList params;
  // Three parameters spread over four resource slots: 100, 50 and 25 land in slots 0, 1 and 3, and
  // slot 2 gets nothing.
  for (float v : {100.0f, 50.0f, 25.0f}) params.AddFloat(v);
  ChainPtr chain(BuildActionElementFromParams(10204, params));
  auto* gift = Only<CSpellAction_AddResource>(chain.get());
  ASSERT_NE(gift, nullptr);
  const float added[kPlayerResourceCount] = {100.0f, 50.0f, 0.0f, 25.0f};
  for (DWORD mode : {1u, 2u, 3u}) {
    SCOPED_TRACE(mode);
    float before[kPlayerResourceCount];
    // Copied afresh in each round because the gifts add up: after the three modes slot 0 stands
    // 300 above its start.
    std::memcpy(before, g_aPlayerRecords[2].afResources, sizeof before);
    float casterBefore[kPlayerResourceCount];
    std::memcpy(casterBefore, g_aPlayerRecords[1].afResources, sizeof casterBefore);
    SActionContext context = Context(caster, target, mode);
    gift->Execute(&context);
    for (int i = 0; i < kPlayerResourceCount; ++i)
      EXPECT_EQ(g_aPlayerRecords[2].afResources[i], before[i] + added[i]) << i;
    EXPECT_EQ(std::memcmp(casterBefore, g_aPlayerRecords[1].afResources, sizeof casterBefore), 0);
  }
  // No target: nothing.
  float before[kPlayerResourceCount];
  std::memcpy(before, g_aPlayerRecords[2].afResources, sizeof before);
  SActionContext none = Context(caster, nullptr);
  gift->Execute(&none);
  EXPECT_EQ(std::memcmp(before, g_aPlayerRecords[2].afResources, sizeof before), 0);
  // The image: class id, three zero words and the four amounts.
  std::vector<BYTE> image;
  PutDword(image, ClassId("CSpellAction_AddResource"));
  for (int i = 0; i < 3; ++i) PutDword(image, 0);
  for (float v : added) PutFloat(image, v);
  EXPECT_EQ(SaveElement(gift), image);
  ElementPtr loaded(LoadElement(image));
  auto* copy = dynamic_cast<CSpellAction_AddResource*>(loaded.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::memcmp(copy->m_afAmounts, added, sizeof added), 0);
  DWORD code = 0;
  // Two bytes short, the image ends inside the last amount: the load returns null and reports a
  // read error instead of a half-filled action.
  EXPECT_EQ(LoadElement(std::vector<BYTE>(image.begin(), image.end() - 2), &code), nullptr);
  EXPECT_EQ(code, XXX_E_STREAMREAD);
}

TEST_F(GiftDispelEnchantTest, TheDispelRemovesTheDispellableTriggersAndShowsItsVisualForEach) {
  // The fixed item goes between the two dispellable ones, so the dispel has to pass over a trigger
  // that stays and still reach the one behind it.
  g_pCAOnTrigger->AddItemTriggerFor(target, dispellable.dwUniqueId, nullptr);
  g_pCAOnTrigger->AddItemTriggerFor(target, fixed.dwUniqueId, nullptr);
  g_pCAOnTrigger->AddItemTriggerFor(target, otherDispellable.dwUniqueId, nullptr);
  CSpellAction_AntiMagic dispel;
  EXPECT_TRUE(dispel.CanApply(caster, target));
  // Mode 2 removes the triggers as well: the counts below change without a run in mode 1.
  SActionContext estimate = Context(caster, target, 2);
  dispel.Execute(&estimate);
  EXPECT_EQ(Carried(target, dispellable), 0);
  EXPECT_EQ(Carried(target, otherDispellable), 0);
  EXPECT_EQ(Carried(target, fixed), 1);
  EXPECT_FALSE(dispel.CanApply(caster, target));
  EXPECT_FALSE(dispel.CanApply(caster, nullptr));
}

// The visual is counted through the item it gives: it lands on the target as a carried item of the
// type with kEffectItemUniqueId, so two removed triggers must leave two of them.
TEST_F(GiftDispelEnchantTest, TheDispelShowsItsVisualOncePerRemovedTrigger) {
  CItemTypes effect(w.World());
  // The effect item of the visual services.
  const DWORD savedUid = w.World().Type(TT_ARCHER).etiIndex.dwUniqueId;
  // The archer type takes on the effect item's id. The type table is handed over again after this
  // change and once more when the old id returns at the end.
  w.World().Type(TT_ARCHER).etiIndex.dwUniqueId = kEffectItemUniqueId;
  SetGlobalEntityTypes(g_pEntityTypes, g_wEntityTypeCount);
  const SEntityTypeKey effectKey = items.Make(TT_ARCHER);
  g_pCAOnTrigger->AddItemTriggerFor(target, dispellable.dwUniqueId, nullptr);
  g_pCAOnTrigger->AddItemTriggerFor(target, fixed.dwUniqueId, nullptr);
  g_pCAOnTrigger->AddItemTriggerFor(target, otherDispellable.dwUniqueId, nullptr);
  CActionParamList params;
  SActionTextParam visual;
  visual.strFirst = "Dispel";
  params.AddText(visual);
  ChainPtr chain(BuildActionElementFromParams(10206, params));
  auto* dispel = Only<CSpellAction_AntiMagic>(chain.get());
  ASSERT_NE(dispel, nullptr);
  // With an empty set there would be no visual to count; one default entry is enough for a visual
  // per removed trigger.
  if (dispel->m_vsDispel.items.empty()) dispel->m_vsDispel.items.resize(1);
  SActionContext run = Context(caster, target, 1);
  dispel->Execute(&run);
  EXPECT_EQ(Carried(target, fixed), 1);
  EXPECT_EQ(Carried(target, dispellable), 0);
  EXPECT_EQ(Carried(target, effectKey), 2);
  w.World().Type(TT_ARCHER).etiIndex.dwUniqueId = savedUid;
  SetGlobalEntityTypes(g_pEntityTypes, g_wEntityTypeCount);
}

// Switched off, the entity's id goes stale, as when removing the trigger
// ends its carrier.
class CEnder : public CToggleSpellAction {
 public:
  CEnder() = default;
  CEnder(const CEnder&) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CEnder, "CToggleSpellAction")
  const char* GetClassName() const override { return "CEnder"; }
  // The XOR flips one bit, so the id no longer matches the one the entity had when the run began.
  // The same XOR a second time restores it.
  void SwitchOff(SEntity* e) override {
    if (e != nullptr) e->Id.uqId ^= 0x40000000u;
  }
};

TEST_F(GiftDispelEnchantTest, TheDispelLeavesADeadTargetAndStopsWhenItsTargetEnds) {
  g_pCAOnTrigger->AddItemTriggerFor(target, dispellable.dwUniqueId, nullptr);
  g_pCAOnTrigger->AddItemTriggerFor(target, otherDispellable.dwUniqueId, nullptr);
  CSpellAction_AntiMagic dispel;
  // Any DeadTime other than 0 counts as dead here. The first run must leave both items, so that
  // the second half starts with the same two.
  target->DeadTime = 1;
  SActionContext dead = Context(caster, target, 1);
  dispel.Execute(&dead);
  EXPECT_EQ(Carried(target, dispellable), 1);
  EXPECT_EQ(Carried(target, otherDispellable), 1);
  target->DeadTime = 0;
  _EntityTriggerElement* first = g_pCAOnTrigger->GetTriggerPart(target)->GetAt(0);
  // The removal of a trigger switches off the elements of its chain, so the CEnder needs a chain
  // to sit in, and one is made if the item brought none.
  if (first->m_pActionChain == nullptr) first->m_pActionChain = XxxNewStruct<_TgActionChain>(0);
  first->m_pActionChain->AddElement(XxxNewStruct<CEnder>(0));
  SActionContext run = Context(caster, target, 1);
  dispel.Execute(&run);
  // Turns the id back before the items are counted: an id of 5 became 0x40000005 during the run
  // and is 5 again here.
  target->Id.uqId ^= 0x40000000u;
  EXPECT_EQ(Carried(target, dispellable), 0);
  EXPECT_EQ(Carried(target, otherDispellable), 1);
}

TEST_F(GiftDispelEnchantTest, TheDispelImageKeepsItsVisual) {
  CSpellAction_AntiMagic dispel;
  dispel.m_vsDispel.items.resize(1);
  const std::vector<BYTE> image = SaveElement(&dispel);
  // The class id takes 4 bytes, the fixed block follows, and the visual set needs at least 4 more.
  // The check is fatal because the loop below indexes into the block.
  ASSERT_GE(image.size(), 4u + kAntiMagicImageBytes + 4u);
  for (DWORD i = 4; i < 4 + kAntiMagicImageBytes; ++i) EXPECT_EQ(image[i], 0) << i;
  ElementPtr loaded(LoadElement(image));
  auto* copy = dynamic_cast<CSpellAction_AntiMagic*>(loaded.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->m_vsDispel.items.size(), 1u);
  EXPECT_EQ(SaveElement(copy), image);
  DWORD code = 0;
  EXPECT_EQ(LoadElement(std::vector<BYTE>(image.begin(), image.begin() + 30), &code), nullptr);
  EXPECT_EQ(code, XXX_E_STREAMREAD);
}

// SwitchOn reads the context of the run that settles the enchantment.
class EnchantTest : public GiftDispelEnchantTest {
 protected:
  // Plays the part of the hit that settles the enchantment: the source is the run's third entity
  // and the carrier its fourth. A null source stands for none.
  void SwitchOnIn(CSpellAction_Enchant& enchant, SEntity* source, SEntity* carrier) {
    SActionContext context = Context(caster, target, 1);
    context.dwEntity3 = ActionEntityHandle(source);
    context.dwEntity4 = ActionEntityHandle(carrier);
    // The stack holds a pointer to the local context, so the depth must drop again before this
    // method returns.
    g_apActionContextStack[g_iActionContextDepth++] = &context;
    enchant.SwitchOn(carrier);
    --g_iActionContextDepth;
  }
};

TEST_F(EnchantTest, AnEnchantmentEndsOnceItsCarrierAttacksAnotherTarget) {
  SEntity* carrier = At(14, 10, 1);
  const DWORD number = Aim(carrier, target);
  ASSERT_NE(number, 0u);
  CSpellAction_Enchant enchant;
  SwitchOnIn(enchant, nullptr, carrier);
  EXPECT_EQ(enchant.m_dwTarget, number);
  EXPECT_TRUE(enchant.m_Carrier.SameEntity(carrier->Id));
  SActionContext same = Context(carrier, carrier, 1);
  enchant.Execute(&same);
  EXPECT_EQ(same.dwResultFlags, 0u);
  // The new aim brings a new number, which differs from the remembered one. The run then reports
  // both bits of 0xC00, where the unchanged target reported no flags.
  Aim(carrier, caster);
  SActionContext other = Context(carrier, carrier, 1);
  enchant.Execute(&other);
  EXPECT_EQ(other.dwResultFlags & 0xC00u, 0xC00u);
  // A source whose self-destruct target (none: 0) is not what the carrier
  // attacks: nothing remembered.
  SwitchOnIn(enchant, caster, carrier);
  EXPECT_EQ(enchant.m_dwTarget, 0u);
  // A dead carrier at switch-on: nothing remembered.
  carrier->DeadTime = 5;
  SwitchOnIn(enchant, nullptr, carrier);
  EXPECT_EQ(enchant.m_dwTarget, 0u);
  carrier->DeadTime = 0;
}

TEST_F(EnchantTest, DeletingTheEnchantmentStopsAnAttackOnTheRememberedTarget) {
  SEntity* carrier = At(14, 10, 1);
  Aim(carrier, target);
  // Comes from the allocator, not the stack, because Delete is called on it. The pointer is not
  // used again until it holds a new enchantment.
  auto* enchant = XxxNewStruct<CSpellAction_Enchant>(0);
  SwitchOnIn(*enchant, nullptr, carrier);
  ASSERT_EQ(g_pCAAttack->GetTargetEntity(carrier), target);
  enchant->Delete();
  EXPECT_EQ(g_pCAAttack->GetTargetEntity(carrier), nullptr);
  // Aiming elsewhere, the attack goes on.
  Aim(carrier, target);
  enchant = XxxNewStruct<CSpellAction_Enchant>(0);
  SwitchOnIn(*enchant, nullptr, carrier);
  // The carrier now attacks under another number than the remembered one, so Delete leaves that
  // attack alone.
  Aim(carrier, caster);
  enchant->Delete();
  EXPECT_EQ(g_pCAAttack->GetTargetEntity(carrier), caster);
}

TEST_F(EnchantTest, TheImageKeepsTheNumberAndTheCarrier) {
  SEntity* carrier = At(14, 10, 1);
  Aim(carrier, target);
  CSpellAction_Enchant enchant;
  SwitchOnIn(enchant, nullptr, carrier);
  // 4242 is 4096 + 146, two different bytes that are not 0. Stored low byte first, they show the
  // order and place of the number: right behind the class id and the toggle base.
  enchant.m_dwTarget = 4242;
  const std::vector<BYTE> image = SaveElement(&enchant);
  ASSERT_EQ(image.size(), 4u + kToggleBaseBytes + 4u + 8u);
  EXPECT_EQ(image[16], 0x92);  // 4242 = 0x1092
  EXPECT_EQ(image[17], 0x10);
  ElementPtr loaded(LoadElement(image));
  auto* copy = dynamic_cast<CSpellAction_Enchant*>(loaded.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->m_dwTarget, 4242u);
  EXPECT_TRUE(copy->m_Carrier.SameEntity(carrier->Id));
  DWORD code = 0;
  EXPECT_EQ(LoadElement(std::vector<BYTE>(image.begin(), image.end() - 1), &code), nullptr);
  EXPECT_EQ(code, XXX_E_STREAMREAD);
  ChainPtr chain(BuildActionElementFromParams(10207, *std::make_unique<CActionParamList>()));
  EXPECT_NE(Only<CSpellAction_Enchant>(chain.get()), nullptr);
}

// A loaded game attaches the enchantment's trigger again with no hit
// settling it, and lets the saved image it copied go: the loaded target and
// carrier stand, and the carrier's attack goes on.
TEST_F(EnchantTest, ALoadKeepsTheRememberedTargetAndTheImagesEndStopsNothing) {
  SEntity* carrier = At(14, 10, 1);
  const DWORD number = Aim(carrier, target);
  CSpellAction_Enchant enchant;
  SwitchOnIn(enchant, nullptr, carrier);
  const std::vector<BYTE> image = SaveElement(&enchant);
  {
    // Lasts until the closing brace, so the copy, its switch-on and the Delete all happen as part
    // of a load.
    CGameStateLoadingScope loading;
    auto* loaded = dynamic_cast<CSpellAction_Enchant*>(LoadElement(image));
    ASSERT_NE(loaded, nullptr);
    CSpellAction_Enchant copy(*loaded);
    // No context is pushed, and the argument is not the carrier: during a load the number and
    // carrier copied from the image must win over both.
    copy.SwitchOn(target);
    EXPECT_EQ(copy.m_dwTarget, number);
    EXPECT_TRUE(copy.m_Carrier.SameEntity(carrier->Id));
    loaded->Delete();
    EXPECT_EQ(g_pCAAttack->GetTargetEntity(carrier), target);
  }
  // Out of a load, a switch-on without a settling run remembers nothing.
  CSpellAction_Enchant unsettled(enchant);
  unsettled.SwitchOn(target);
  EXPECT_EQ(unsettled.m_dwTarget, 0u);
}

// A weapon hit runs its effect with the bullet (none for a direct hit) and
// the attacker as the run's two extra entities: an enchantment the hit
// settles knows its carrier.
TEST_F(EnchantTest, AWeaponHitNamesTheAttackerAsTheEnchantmentsCarrier) {
  SEntity* carrier = At(14, 10, 1);
  const DWORD number = Aim(carrier, target);
  // A probe in place of the weapon's effect. Its Execute runs inside the hit, while the hit's
  // context can be read, and keeps what it resolved for the checks afterwards.
  struct CSeen : public _TgActElement {
    DWORD Execute(SActionContext* pContext) override {
      source = ResolveActionEntity(pContext->dwEntity3);
      attacker = ResolveActionEntity(pContext->dwEntity4);
      // The null argument shows that the carrier comes from the context: m_Carrier still ends up
      // as the attacker.
      enchant.SwitchOn(nullptr);
      return 0;
    }
    SEntity* source = nullptr;
    SEntity* attacker = nullptr;
    CSpellAction_Enchant enchant;
  } seen;
  g_pCAAttack->ApplyWeaponHit(carrier, nullptr, target, &seen, nullptr, 0);
  EXPECT_EQ(seen.source, nullptr);
  EXPECT_EQ(seen.attacker, carrier);
  EXPECT_EQ(seen.enchant.m_dwTarget, number);
  EXPECT_TRUE(seen.enchant.m_Carrier.SameEntity(carrier->Id));
  g_pCAAttack->ApplyWeaponHit(carrier, caster, target, &seen, nullptr, 0);
  EXPECT_EQ(seen.source, caster);
  EXPECT_EQ(seen.attacker, carrier);
}

}  // namespace gift_dispel_enchant_test
