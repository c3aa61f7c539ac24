#include "spells/elements/RemainingComposites.h"

#include "gamedata/actions/ActionFactory.h"
#include "spells/toggles/AttackAction.h"
#include "spells/elements/CallElements.h"
#include "spells/elements/CompositeBuilders.h"
#include "spells/toggles/MentalStrike.h"
#include "spells/area/MultiCaster.h"
#include "spells/context/SpellBuildHelpers.h"
#include "spells/damage/StandardHpModify.h"
#include "spells/elements/TypeElements.h"

namespace {

using spell_build::FloatParam;
using spell_build::IntParam;
using spell_build::RefParam;
using spell_build::TakeParam;

// The rows that read their parameters and yield nothing.
constexpr int kRestNothingRows[] = {10017, 10018, 10036, 10037, 10049, 10051, 10060, 10062,
                                10081, 10082, 10083, 10092, 10094, 10095, 10096, 30000};
// The rows that yield an empty chain.
constexpr int kRestEmptyChainRows[] = {10058, 10202, 10205};
// The damage types whose armour and impression 20017 raises.
constexpr DWORD kRestFortifiedDamageTypes[] = {4, 5, 6, 11};
// The flags 10116 hands to 10102.
constexpr int kRestExtendedSettleFlags = 32;

_TgActionChain* RestBuildNothing(const SActionElementInfo&, CActionParamList&) { return nullptr; }

_TgActionChain* RestBuildEmptyChain(const SActionElementInfo&, CActionParamList&) {
  return XxxNewStruct<_TgActionChain>(0);
}

// 10050: a chain holding what 10319 yields.
_TgActionChain* RestBuildImmunityWrapped(const SActionElementInfo&, CActionParamList&) {
  CActionParamList none;
  return spell_build::Wrap(BuildActionElementFromParams(10319, none));
}

// 10077 (the entity's weapon) and 10078 (the entity type's weapon shell).
_TgActionChain* RestBuildActivateWeapon(const SActionElementInfo& info, CActionParamList& params) {
  if (info.iId == 10077) return spell_build::ChainOf<_ECall_ActivateWeapon>(static_cast<BYTE>(IntParam(params, 0)));
  return spell_build::ChainOf<_ETCall_ActivateWeapon>(static_cast<DWORD>(IntParam(params, 0)));
}

// 10089: the inner ring (0 to p3) and the outer ring (p3 to p6), each an
// area run of a hit-point change with p7 as its layer byte.
_TgActionChain* RestBuildTwoRings(const SActionElementInfo&, CActionParamList& params) {
  const DWORD damage = RefParam(params, 0).dwValue;
  const float ring = FloatParam(params, 3);
  const int layer = IntParam(params, 7);
  _TgActionChain* chain = XxxNewStruct<_TgActionChain>(0);
  try {
    chain->AddElement(BuildAreaRun(BuildStandardHpModify(damage, FloatParam(params, 2), FloatParam(params, 1), 1), 0.0f,
                                   ring, layer, 0, true));
    chain->AddElement(BuildAreaRun(BuildStandardHpModify(damage, FloatParam(params, 5), FloatParam(params, 4), 1), ring,
                                   FloatParam(params, 6), layer, 0, true));
  } catch (...) {
    chain->Delete();
    throw;
  }
  return chain;
}

// 10116: what 10102 yields for the type with the flags 32 and no damage
// type.
_TgActionChain* RestBuildExtendedSettle(const SActionElementInfo&, CActionParamList& params) {
  CActionParamList forwarded;
  forwarded.AddReference(RefParam(params, 0));
  forwarded.AddInteger(kRestExtendedSettleFlags);
  forwarded.AddReference(SActionRef{});
  return BuildActionElementFromParams(10102, forwarded);
}

// 20017: on the player's copy of the type, the armour of the damage types
// 4, 5, 6 and 11 by p1, then their impression by p2.
_TgActionChain* RestBuildFortifiedArmour(const SActionElementInfo&, CActionParamList& params) {
  _TgActionChain* additions = XxxNewStruct<_TgActionChain>(0);
  try {
    for (int value = 1; value <= 2; ++value)
      for (DWORD damage : kRestFortifiedDamageTypes)
        additions->AddElement(BuildDamageValueAddition(damage, value, FloatParam(params, value)));
  } catch (...) {
    additions->Delete();
    throw;
  }
  return BuildTypeApplication(RefParam(params, 0).dwValue, additions, 0, 0);
}

// 11000 (plain) and 11001 (custom: duration, start and action).
_TgActionChain* RestBuildTypeItem(const SActionElementInfo& info, CActionParamList& params) {
  if (info.iId == 11000)
    return spell_build::ChainOf<CEntityType_SettleItem>(RefParam(params, 0), BYTE{0}, DWORD{0}, DWORD{0},
                                                        static_cast<_TgActElement*>(nullptr));
  _TgActElement* action = TakeParam(params, 3);
  _TgActionChain* chain = nullptr;
  try {
    chain = XxxNewStruct<_TgActionChain>(0);
  } catch (...) {
    if (action != nullptr) action->Delete();
    throw;
  }
  try {
    chain->AddElement(XxxNewStruct<CEntityType_SettleItem>(0, RefParam(params, 0), BYTE{1},
                                                           static_cast<DWORD>(IntParam(params, 1)),
                                                           static_cast<DWORD>(IntParam(params, 2)), action));
  } catch (...) {
    if (action != nullptr) action->Delete();
    chain->Delete();
    throw;
  }
  return chain;
}

// 11002: the three blade values.
_TgActionChain* RestBuildTypeBlade(const SActionElementInfo&, CActionParamList& params) {
  return spell_build::ChainOf<CEntityType_SetBlade>(static_cast<DWORD>(IntParam(params, 0)),
                                                    static_cast<DWORD>(IntParam(params, 1)),
                                                    static_cast<DWORD>(IntParam(params, 2)));
}

}  // namespace

void XxxRegisterRemainingCompositeBuilders() {
  for (int id : kRestNothingRows) SetActionElementCreator(id, &RestBuildNothing);
  for (int id : kRestEmptyChainRows) SetActionElementCreator(id, &RestBuildEmptyChain);
  SetActionElementCreator(10050, &RestBuildImmunityWrapped);
  SetActionElementCreator(10077, &RestBuildActivateWeapon);
  SetActionElementCreator(10078, &RestBuildActivateWeapon);
  SetActionElementCreator(10089, &RestBuildTwoRings);
  SetActionElementCreator(10116, &RestBuildExtendedSettle);
  SetActionElementCreator(20017, &RestBuildFortifiedArmour);
  SetActionElementCreator(11000, &RestBuildTypeItem);
  SetActionElementCreator(11001, &RestBuildTypeItem);
  SetActionElementCreator(11002, &RestBuildTypeBlade);
  XxxRegisterMentalStrikeBuilder();
  XxxRegisterAttackActionBuilder();
  XxxRegisterMultiCasterBuilder();
}
