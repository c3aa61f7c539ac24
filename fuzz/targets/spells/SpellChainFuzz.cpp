// Saved element trees (SerializeTgActionChainPtr, loading with creation): the
// trees of running spells and entity triggers in saved games and replays.
// The seeds hold every element class that has a creator of its own, so that
// each creator is reached.
#include <cstring>

#include "core/containers/XxxDArrayBase.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "fuzz/FuzzSupport.h"
#include "gamedata/actions/ActionElement.h"
#include "spells/items/BladeActions.h"
#include "spells/elements/CallElements.h"
#include "spells/elements/Conditions.h"
#include "spells/damage/DeathActions.h"
#include "spells/elements/DispatchActions.h"
#include "spells/damage/SpellEntity.h"
#include "spells/damage/ManaActions.h"
#include "spells/context/SpellBases.h"
#include "spells/damage/StandardHpModify.h"
#include "spells/toggles/DeathProtection.h"
#include "spells/forms/Digging.h"
#include "spells/forms/GoblinForm.h"
#include "spells/forms/ShapeShift.h"
#include "spells/toggles/EndingToggles.h"
#include "spells/toggles/EntityLocks.h"
#include "spells/toggles/GraspedToggle.h"
#include "spells/items/ItemSpellActions.h"
#include "spells/items/SettleSpells.h"
#include "spells/area/AreaVariants.h"
#include "spells/damage/SpellHolder.h"
#include "spells/area/WorkerToWarrior.h"
#include "spells/area/TargetedSpells.h"
#include "spells/damage/VisualEffects.h"
#include "spells/toggles/ToggleActions.h"
#include "spells/area/AreaRuleSpells.h"
#include "spells/items/GiftDispelEnchant.h"
#include "spells/forms/SpellActionLanding.h"
#include "spells/toggles/AttackAction.h"
#include "spells/toggles/MentalStrike.h"
#include "spells/area/MultiCaster.h"

namespace {

// Loads a tree from the input and, if there is one, saves it again and deletes it. The result is
// true for each load that finishes, including one that yields no tree, and false when the load
// throws CXxxCException.
bool ReadSpellChain(const std::uint8_t* data, std::size_t size) {
  // The seed function sorts as well, so neither entry point depends on the other having run first.
  g_VirtualClassTypes.Sort();
  CXxxMemStream reader;
  // The cast only fits the stream's parameter type, as the stream is opened for reading. Empty
  // input is passed as a null pointer with size 0, whatever data points to.
  reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(size),
              size == 0 ? nullptr : const_cast<std::uint8_t*>(data));
  // Starts as null so that the check in the handler can tell a tree left behind by a failed load
  // from none at all.
  _TgActElement* tree = nullptr;
  try {
    // The same function loads and saves; the stream's mode decides which. It takes the address of
    // the pointer because loading sets it.
    SerializeTgActionChainPtr(&tree, reader);
  } catch (CXxxCException&) {
    // A failed load keeps no tree.
    if (tree != nullptr) __builtin_trap();
    return false;
  }
  // A null tree is a valid result, as the first seed shows, and leaves nothing to save or delete.
  if (tree != nullptr) {
    // What loaded saves again.
    CXxxDArrayBase array;
    // The writer stores into the array, so the array is declared first and is destroyed after it.
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
    // The saved bytes are not compared with the input; this step exercises saving on whatever
    // state the load produced. It stands outside the try, so an exception from it leaves this
    // function instead of counting as a rejected load.
    SerializeTgActionChainPtr(&tree, writer);
    tree->Delete();
  }
  return true;
}

// Takes ownership of the tree: it is deleted once its bytes are written, so a caller must set all
// fields beforehand and not use the pointer, or one to an element in the tree, afterwards. Null is
// allowed and gives the saved form of no tree.
FuzzBytes SavedTree(_TgActElement* tree) {
  CXxxDArrayBase array;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
  SerializeTgActionChainPtr(&tree, writer);
  if (tree != nullptr) tree->Delete();
  // Copies the bytes out, because the array ends with this function.
  return FuzzBytes(array.items, array.items + array.count);
}

}  // namespace

VORNA_FUZZ_TARGET(spell_chain) {
  // The lambda captures data and size by reference, so it may only run while this call lasts.
  FuzzRunReader([&] { return ReadSpellChain(data, size); });
  return 0;
}

// Each seed follows the same steps: create the elements, set fields the constructors don't take,
// attach everything to one root, and pass that root to SavedTree.
VORNA_FUZZ_SEEDS(spell_chain) {
  g_VirtualClassTypes.Sort();
  FuzzSeeds seeds;
  // Gives the fuzzer an input that loads successfully but leaves the tree null.
  seeds.push_back(SavedTree(nullptr));
  // One tree with every registered element class, a nested chain and an
  // element that comes back inert.
  auto* chain = XxxNewStruct<_TgActionChain>(0);
  // The only chain here whose kind is set; the others are saved with the value they were
  // constructed with.
  chain->dwChainKind = 1;
  chain->AddElement(XxxNewStruct<CSpellAction>(0));
  chain->AddElement(XxxNewStruct<CSpellAction_HpChange>(0, -5.0f));
  // The change is negative here and positive in the nested chain below, so both signs appear in
  // the saved data.
  chain->AddElement(XxxNewStruct<CSpellAction_ManaChange>(0, -10.0f));
  chain->AddElement(XxxNewStruct<CSpellAction_ManaCheck>(0, 30.0f));
  chain->AddElement(XxxNewStruct<CSpellAction_HasMaxMana>(0));
  // The arguments pass through a template, so the literals carry their types themselves: BYTE{1}
  // arrives as a byte, where a plain 1 would be an int.
  chain->AddElement(XxxNewStruct<_TAE_StandardHpModify>(0, 1u, 2.0f, 6.0f, BYTE{1}));
  chain->AddElement(XxxNewStruct<CSpell>(0));
  chain->AddElement(XxxNewStruct<_TAE_KillEntity>(0, 0u));
  chain->AddElement(XxxNewStruct<_TAE_EradicateEntity>(0, 4u));
  chain->AddElement(XxxNewStruct<_TAE_CC_Value>(0, 5u, 8u, 12u, 80u, 1u));
  auto* inner = XxxNewStruct<_TgActionChain>(0);
  inner->AddElement(XxxNewStruct<CResearch_StandardFinish>(0));
  inner->AddElement(XxxNewStruct<CSpellAction_ManaChange>(0, 4.0f));
  // From here the nested chain belongs to the outer one. Only the outer chain goes to SavedTree,
  // and the nested one must not be deleted separately.
  chain->AddElement(inner);
  seeds.push_back(SavedTree(chain));
  // The spells over selections, the death and dispatching actions with their
  // owned chains and lists, and elements that save as others.
  auto* area = XxxNewStruct<_TgActionChain>(0);
  // This spell holds two separate children: the kill action given to the constructor, and the
  // inner chain attached through a field below.
  auto* spell = XxxNewStruct<CSpellEntity>(0, BYTE{2}, BYTE{1}, 6.0f, SActionRef{1, 7},
                                           XxxNewStruct<CSpellAction_Kill>(0, 0u), DWORD{0x8}, DWORD{3});
  spell->m_pInnerChain = XxxNewStruct<_TgActionChain>(0);
  spell->m_pInnerChain->AddElement(XxxNewStruct<CSpellAction_PercentDamage>(0, 25.0f, true));
  spell->m_fInnerRadius = 2.0f;
  spell->m_fRectA = 1.0f;
  spell->m_fRectB = 3.0f;
  area->AddElement(spell);
  area->AddElement(XxxNewStruct<_TAE_AncientTempest>(0, 5.0f, 30.0f, 3.0f, 10.0f, SActionRef{1, 7}));
  // The pair 4 and 1004 follows a pattern that many later keys share, n with 1000 + n, so 5 goes
  // with 1005. The grasped toggle further down sets the two halves by name, as a type index and a
  // type uid.
  area->AddElement(XxxNewStruct<CSpell_SummonEntity>(0, SActionRef{4, 1004}, 3u, 2.5f));
  area->AddElement(XxxNewStruct<_TAE_EarthQuake>(0));
  // A quake that has shaken for a while: its stand-in chain carries the runs.
  auto* shaking = XxxNewStruct<_TAE_EarthQuake>(0);
  // The quake added just before keeps its constructed run count, so this seed holds both a fresh
  // quake and one with 149 runs.
  shaking->m_dwRuns = 149;
  area->AddElement(shaking);
  area->AddElement(XxxNewStruct<CSpellAction_DieOnTouch>(0, 4.0f));
  area->AddElement(XxxNewStruct<CSpellAction_Demolition>(0, 0.5f));
  // The null pointer leaves the child out, so the saved form of a missing child is covered too.
  area->AddElement(XxxNewStruct<CSpellAction_LifeLink>(0, nullptr, true));
  // Of the three child actions the middle one is null, which puts a gap between two children that
  // are present.
  area->AddElement(XxxNewStruct<CSpellAction_TargetMapDepend>(0, XxxNewStruct<CSpellAction_Kill>(0, 1u), nullptr,
                                                              XxxNewStruct<CSpellAction_DieOnTouch>(0, 1.0f)));
  // The condition and the action are both created in place and handed over; no pointer to them is
  // kept here.
  area->AddElement(XxxNewStruct<CSpellAction_ConditionExecute>(
      0, XxxNewStruct<CConditionWarriorBlade>(0), XxxNewStruct<CSpellAction_Demolition>(0, 0.25f)));
  seeds.push_back(SavedTree(area));
  // A single element, written as a chain of one.
  seeds.push_back(SavedTree(XxxNewStruct<CSpellAction_HpChange>(0, 3.0f)));
  // The toggles of lasting effects, with state fields set.
  auto* toggles = XxxNewStruct<_TgActionChain>(0);
  toggles->AddElement(XxxNewStruct<CToggleSpellAction>(0));
  // Toggles that need state are held in a variable until their fields are set; the others are
  // added as constructed.
  auto* hp = XxxNewStruct<CToggleSpellAction_HitPoint>(0);
  hp->m_fAbsolute = 100.0f;
  hp->m_fHpAdded = 50.0f;
  toggles->AddElement(hp);
  toggles->AddElement(XxxNewStruct<CToggleSpellAction_DamageModify>(0));
  toggles->AddElement(XxxNewStruct<CToggleSpellAction_DamageResistance>(0));
  toggles->AddElement(XxxNewStruct<CToggleSpellAction_AttackSpeed>(0));
  toggles->AddElement(XxxNewStruct<CToggleSpellAction_MoveSpeed>(0));
  toggles->AddElement(XxxNewStruct<CToggleSpellAction_SightRange>(0));
  toggles->AddElement(XxxNewStruct<CToggleSpellAction_KillCarrier>(0));
  toggles->AddElement(XxxNewStruct<CToggleSpellAction_AttackModifier>(0));
  toggles->AddElement(XxxNewStruct<CToggleSpellAction_ShareEntityVision>(0));
  toggles->AddElement(XxxNewStruct<CToggleSpellAction_Invisibility>(0));
  toggles->AddElement(XxxNewStruct<CToggleSpellAction_Detector>(0));
  toggles->AddElement(XxxNewStruct<CToggleSpellAction_MoveTerrain>(0));
  toggles->AddElement(XxxNewStruct<CToggleSpellAction_AddHp>(0));
  toggles->AddElement(XxxNewStruct<CToggleSpellAction_AddMana>(0));
  auto* heal = XxxNewStruct<CToggleSpellAction_Heal>(0);
  heal->m_bOnSwitchOn = 1;
  heal->m_bHeal = 1;
  toggles->AddElement(heal);
  auto* modifier = XxxNewStruct<CToggleSpellAction_EntityModifier>(0);
  // Sets the two lowest flag bits together, 1 + 2.
  modifier->m_dwLockFlags = 0x03;
  toggles->AddElement(modifier);
  auto* amulet = XxxNewStruct<CToggleSpellAction_DEMAmulett>(0);
  auto* kept = XxxNewStruct<_TgActionChain>(0);
  kept->AddElement(XxxNewStruct<CToggleSpellAction_AddHp>(0));
  // The chain hangs on the element's own pointer and is not added to the toggles as well, since it
  // would then have two owners.
  amulet->m_pAction = kept;
  toggles->AddElement(amulet);
  toggles->AddElement(XxxNewStruct<CToggleSpellAction_RemoveItemOn>(0));
  toggles->AddElement(XxxNewStruct<CToggleSpellAction_TrapDoorDeath>(0));
  auto* settle = XxxNewStruct<CSpell_SettleItem>(0);
  settle->m_bRemove = 1;
  toggles->AddElement(settle);
  toggles->AddElement(XxxNewStruct<CSpell_ExtSettleItem>(0));
  toggles->AddElement(XxxNewStruct<CToggleSpellAction_SettleItem>(0));
  auto* grip = XxxNewStruct<CToggleSpellAction_Grasped>(0);
  grip->m_dwHolderTypeIndex = 3;
  grip->m_dwHolderTypeUid = 1003;
  // 776 is 512 + 256 + 8, so three separate lock bits are set.
  grip->m_HolderLock.m_dwFlags = 776;
  toggles->AddElement(grip);
  seeds.push_back(SavedTree(toggles));
  // Shape shifting, digging, traps, rolling, vertical sight, the goblin
  // form, resurrection and scavenging, with their chains, lists and sets.
  auto* moves = XxxNewStruct<_TgActionChain>(0);
  // The third key is empty and both pointers are null, so the element is constructed with its
  // optional parts missing.
  auto* shift = XxxNewStruct<CSpellAction_ShapeShift>(0, SShiftTypeKey{5, 1005}, SShiftTypeKey{6, 1006}, 5000u,
                                                      SShiftTypeKey{}, nullptr, nullptr);
  // This chain stays without elements, which is a different case from a null chain pointer: the
  // object exists but holds nothing.
  shift->m_pChain = XxxNewStruct<_TgActionChain>(0);
  shift->m_vsReturn.iLightSource = 2;
  moves->AddElement(shift);
  moves->AddElement(XxxNewStruct<CSpellAction_ShapeShiftBack>(0, SShiftTypeKey{7, 1007}));
  moves->AddElement(XxxNewStruct<CSpellAction_WormDig>(0, 200, 900, 500));
  auto* diging = XxxNewStruct<CSpellAction_WormDiging>(0);
  // The lock flags combine two bits, 1 + 2, and the destination below has different x and y
  // values, 5 and 7.
  diging->m_Lock.m_dwFlags = 3;
  diging->m_Destination.sp = CellPos{5, 7, 0};
  moves->AddElement(diging);
  // A default EntityId stands in for an entity, so building the seed needs no game world.
  moves->AddElement(XxxNewStruct<CSpellAction_StartTrap>(0, DWORD{2}, EntityId(), nullptr));
  auto* boulder = XxxNewStruct<CSpellAction_BoulderRoll>(0, 100.0f, 30.0f);
  // Equal to the second constructor argument, 30.0f, so the element is saved with a changed
  // running value beside its settings.
  boulder->m_fDealt = 30.0f;
  moves->AddElement(boulder);
  moves->AddElement(XxxNewStruct<CSpellAction_VerticalSight>(0, SActionRef{5, 1005}, SActionRef{6, 1006}));
  auto* goblin = XxxNewStruct<CSpellAction_BoroGoblin>(0);
  // The forms live in a chain of their own behind this pointer. It is filled before the save,
  // which is the last moment the tree can be changed.
  goblin->m_pForms = XxxNewStruct<_TgActionChain>(0);
  goblin->m_pForms->AddElement(XxxNewStruct<CSpellAction_BoroGoblinForm>(0));
  goblin->m_dwItemTypeUid = 1010;
  moves->AddElement(goblin);
  auto* goblined = XxxNewStruct<CToggleSpellAction_BoroGoblined>(0);
  goblined->m_fCasterHpRatio = 0.5f;
  moves->AddElement(goblined);
  auto* resurrect = XxxNewStruct<CSpellAction_Resurrect>(0);
  resurrect->m_fHpFactor = 0.5f;
  moves->AddElement(resurrect);
  moves->AddElement(XxxNewStruct<CSpellAction_Scavenge>(0));
  seeds.push_back(SavedTree(moves));
  // The item, blade and weapon spell actions; the cursed tree with its own
  // chain.
  auto* items = XxxNewStruct<_TgActionChain>(0);
  items->AddElement(XxxNewStruct<CSpellAction_Infest>(0, SDamageTypeRef{1, 0}, SEntityTypeKey{4, 1004},
                                                      SEntityTypeKey{5, 1005}));
  items->AddElement(XxxNewStruct<CSpellAction_ToggleStoneForm>(0, SEntityTypeKey{4, 1004}));
  items->AddElement(XxxNewStruct<CSpellAction_CorrosiveBreath>(0, SDamageTypeRef{2, 0}, SEntityTypeKey{4, 1004}, 3));
  items->AddElement(XxxNewStruct<CSpellAction_ClientShapeShiftBack>(0, SEntityTypeKey{6, 1006}));
  // The flags come from the named constant, so this seed follows if the default changes.
  items->AddElement(XxxNewStruct<CSpellAction_Grasp>(0, SEntityTypeKey{7, 1007}, kGraspDefaultFlags));
  items->AddElement(XxxNewStruct<CSpellAction_SpellSteal>(0, 1u, 5.0f));
  items->AddElement(XxxNewStruct<CSpellAction_GiveResource>(0, 10.0f, 20.0f, 5.0f));
  auto* curse = XxxNewStruct<CSpellAction_CurseTree>(0, SEntityTypeKey{5, 1005}, 30.0f);
  // The curse reaches its chain through a pointer of its own, so the chain is freed with the tree
  // and is not added to the item list.
  curse->m_pChain = XxxNewStruct<_TgActionChain>(0);
  curse->m_pChain->AddElement(XxxNewStruct<CSpellAction_HpChange>(0, 2.0f));
  items->AddElement(curse);
  // Here the second key is empty, while in the brutal tempest below it is the first, so an empty
  // key occurs in either position.
  items->AddElement(XxxNewStruct<CSpellAction_IncreaseBlade>(0, 2, true, SEntityTypeKey{4, 1004}, SEntityTypeKey{}));
  items->AddElement(XxxNewStruct<CSpellAction_PickUpBlade>(0, SEntityTypeKey{4, 1004}, 1, true));
  items->AddElement(XxxNewStruct<CSpellAction_BrutalTempest>(0, SEntityTypeKey{}, SEntityTypeKey{5, 1005}));
  items->AddElement(XxxNewStruct<CSpellAction_LaunchSuperWeapon>(0, 2));
  items->AddElement(XxxNewStruct<CSpellAction_BeaconDimensionGate>(0, SEntityTypeKey{4, 1004}, 1u));
  items->AddElement(XxxNewStruct<CSpellAction_AttackMe>(0, SEntityTypeKey{5, 1005}, 0u));
  seeds.push_back(SavedTree(items));
  // The meteor shower (its clock started), the ogre blast with its chain,
  // the guardian rune, the gift, the dispel, the enchantment and a landing.
  auto* rules = XxxNewStruct<_TgActionChain>(0);
  auto* shower = XxxNewStruct<CSpellMeteorShower>(0);
  shower->m_fStartRate = 1.0f;
  // The ramp up, hold and ramp down lengths add up to 2000 + 3000 + 2000 = 7000, and the rate
  // fields go from 1 to 4.
  shower->m_fRampUp = 2000.0f;
  shower->m_fFullRate = 4.0f;
  shower->m_fHold = 3000.0f;
  shower->m_fRampDown = 2000.0f;
  shower->m_fSpread = 0.5f;
  shower->m_Meteor = SEntityTypeKey{6, 1006};
  shower->m_dwStartTime = 1234;
  shower->m_fNextDrop = 750.0f;
  rules->AddElement(shower);
  auto* blast = XxxNewStruct<CSpellOgreBumm>(0);
  // The two bounds are symmetric around zero, so a negative value is saved as well as a positive
  // one.
  blast->m_fLow = -45.0f;
  blast->m_fHigh = 45.0f;
  blast->m_fRange = 3.0f;
  blast->m_dwFlags = kOgreBummFlagBit;
  blast->m_dwLimit = 2;
  // An exception to the n with 1000 + n pattern: the index is 0 and the unique id comes from a
  // named constant.
  blast->m_CasterType = SEntityTypeKey{0, kOgreTypeUniqueId};
  blast->m_pChain = XxxNewStruct<_TgActionChain>(0);
  blast->m_pChain->AddElement(XxxNewStruct<CSpellAction_HpChange>(0, -5.0f));
  rules->AddElement(blast);
  auto* rune = XxxNewStruct<CSpellGuardianRune>(0);
  rune->m_Stone = SEntityTypeKey{5, 1005};
  rune->m_fRange = 2.0f;
  rune->m_lDuration = 1999;
  // One default entry makes the list non-empty, so saving and loading touch an entry and not just
  // the list. The dispel, the settle effect and the curse attack use the same means.
  rune->m_vsVisual.items.resize(1);
  rules->AddElement(rune);
  rules->AddElement(XxxNewStruct<CSpellAction_AddResource>(0, 100.0f, 50.0f, 25.0f));
  auto* dispel = XxxNewStruct<CSpellAction_AntiMagic>(0);
  dispel->m_vsDispel.items.resize(1);
  rules->AddElement(dispel);
  auto* enchant = XxxNewStruct<CSpellAction_Enchant>(0);
  enchant->m_dwTarget = 77;
  rules->AddElement(enchant);
  auto* landing = XxxNewStruct<CSpellAction_Landing>(0);
  // The state goes through the setter and not a field, and has to be set before SavedTree writes
  // the element and deletes it.
  landing->SetState(CSpellAction_Landing::kStateDescend);
  rules->AddElement(landing);
  seeds.push_back(SavedTree(rules));
  // The visual effect, the spell holder, the area variants and the targeted
  // spells, with their chains, keys and sets.
  auto* effects = XxxNewStruct<_TgActionChain>(0);
  auto* settleEffect = XxxNewStruct<CSpell_SettleEffect>(0);
  settleEffect->m_Visual.items.resize(1);
  effects->AddElement(settleEffect);
  effects->AddElement(XxxNewStruct<CSpellHolder>(0, SEntityTypeKey{4, 1004}, SEntityTypeKey{5, 1005},
                                                 SEntityTypeKey{6, 1006}));
  effects->AddElement(XxxNewStruct<CSpellResurrection>(0, 0.5f, 0.25f, SActionRef{3, 1003}, 2u));
  // The kill action sits in the middle of the arguments, so plain values lie on both sides of the
  // owned child.
  effects->AddElement(XxxNewStruct<CSpell_Sacrifice>(0, SActionRef{1, 7}, 4.0f, XxxNewStruct<CSpellAction_Kill>(0, 0u),
                                                     0.5f, SEntityTypeKey{5, 1005}));
  effects->AddElement(XxxNewStruct<CSpellRaiseSkeleton>(0, SActionRef{1, 7}, SEntityTypeKey{4, 1004},
                                                        SEntityTypeKey{5, 1005}, 7.5f));
  // Both trailing pointers are null here, in contrast to the sacrifice above, which gets a real
  // action.
  effects->AddElement(XxxNewStruct<CSpellManaBurn>(0, SActionRef{1, 7}, 40.0f, 1.5f, nullptr, nullptr));
  effects->AddElement(XxxNewStruct<CSpellGasForm>(0, 5.0f, SActionRef{1, 7}, nullptr, 6u));
  effects->AddElement(XxxNewStruct<CSpellWorkerToWarrior>(0, SEntityTypeKey{4, 1004}, SEntityTypeKey{5, 1005},
                                                          SEntityTypeKey{6, 1006}, SEntityTypeKey{7, 1007}));
  auto* shield = XxxNewStruct<CSpell_ProtectionShield_Action>(0, 1.0f, 5.0f, 0.25f, SEntityTypeKey{1, 7});
  // The constructor takes no on state, so it is set afterwards and the shield is saved as switched
  // on.
  shield->m_bOn = 1;
  effects->AddElement(shield);
  effects->AddElement(XxxNewStruct<CSpell_SpellAura>(0, SEntityTypeKey{4, 1004}, XxxNewStruct<CSpellAction>(0)));
  // The two pointers stay null while the target list gets an entry below, so absent parts and a
  // filled list meet in one element.
  auto* drain = XxxNewStruct<CSpellDarkElfCurseAttack>(0, SEntityTypeKey{1, 7}, 12.0f, 0.75f, SEntityTypeKey{5, 1005},
                                                       SEntityTypeKey{6, 1006}, nullptr, nullptr);
  drain->m_vsTarget.items.resize(1);
  effects->AddElement(drain);
  effects->AddElement(XxxNewStruct<CSpellDimensionGate>(0, SEntityTypeKey{7, 1007}, SEntityTypeKey{8, 1008}));
  seeds.push_back(SavedTree(effects));
  // A cooperative group in its sustain state (a follower's element: the
  // leader's would end the group's effects when the seed is freed), the
  // strike-back toggle and the attack action with its action.
  auto* late = XxxNewStruct<_TgActionChain>(0);
  auto* group = XxxNewStruct<CSpellAction_MultiCaster>(0);
  group->m_Casters = {EntityId(), EntityId(), EntityId()};
  // The count is stored beside the list and must match it: three default ids, count 3.
  group->m_iCasterCount = 3;
  group->m_bMode = kMultiCasterFriends;
  group->m_bState = kMultiCasterSustain;
  group->m_fStartMana = 10.0f;
  group->m_fSustainMana = 1.0f;
  // Only the first resource has a cost set; the other entries keep their constructed values.
  group->m_afResourceCosts[0] = 50.0f;
  // Runs over kMultiCasterSlots and not over the caster count of 3, so each slot has a defined
  // offset whether or not a caster uses it.
  for (int i = 0; i < kMultiCasterSlots; ++i) group->m_avOffsets[i] = Vec3{1.0f, -1.0f, 0.0f};
  late->AddElement(group);
  late->AddElement(XxxNewStruct<CToggleSpellAction_MentalStrike>(0, DWORD{2}, 0.5f, SActionRef{1, 7}));
  late->AddElement(XxxNewStruct<CToggleSpellAction_AddActionToAttack>(0, XxxNewStruct<CSpellAction_HpChange>(0, -2.0f)));
  // SavedTree deletes the group straight after writing it, so the state set above affects how it
  // is torn down as well as what is saved.
  seeds.push_back(SavedTree(late));
  return seeds;
}
