// The spell effects and upgrades that are one element each: creating an
// entity at the target, a rain of fire, teleporting, a mana vortex, help for
// a building site, mine traps, the ogre's smash, blessing and prayer, and
// four upgrades of the caster's player's unit types.
//
// The target is the entity at context offset 0, the caster the one at
// offset 4. A run is acting when bit 0 of the mode is set. None of these is
// registered: a saved tree keeps an inert element in their place.
#pragma once

#include "spells/elements/ItemElements.h"
#include "world/math/WorldIds.h"

struct SEntity;
struct SEntityType;

// A grid cell coordinate from a world coordinate: minus 0.49951124, rounded
// to the nearest whole number, kept as 16 bits.
SHORT GridPosFromVector(float value);

// The heading of b seen from a in degrees (0 along +y, 90 along +x).
float HeadingTo(const SEntity* a, const SEntity* b);

// Unique ids the effects name.
inline constexpr DWORD kFireRainTypeUniqueId = 213420011;
inline constexpr DWORD kMineTrapTypeUniqueId = 213420019;
inline constexpr DWORD kOgreBummResistantUniqueId = 12;
inline constexpr DWORD kPeasantHouseUniqueId = 37;
inline constexpr DWORD kSailTypeUniqueId = 29;
inline constexpr DWORD kRocTypeUniqueId = 32;
// The entity-trigger kind of a thrown entity and of a mine trap.
inline constexpr DWORD kOgreBummTriggerKind = 10;
inline constexpr DWORD kMineTrapTriggerKind = 6;
// The step a move rate gives per unit of speed.
inline constexpr float kMoveStepScale = 33.333332f;

class _TAE_Action_CreateEntity : public _TgActElement {
 public:
  explicit _TAE_Action_CreateEntity(DWORD typeItem = 0) : dwTypeItem(typeItem) {}
  VORNA_ACTION_ELEMENT_CLASS(_TAE_Action_CreateEntity, "_TAE_Action_CreateEntity")
  DWORD Execute(SActionContext* pContext) override;
  // The item that holds the type index (a dword).
  DWORD dwTypeItem;
};

class _TAE_Action_EntityFireRain : public _TgActElement {
 public:
  _TAE_Action_EntityFireRain() = default;
  VORNA_ACTION_ELEMENT_CLASS(_TAE_Action_EntityFireRain, "_TAE_Action_EntityFireRain")
  DWORD Execute(SActionContext* pContext) override;
  // The spread around the source after that many milliseconds of its life.
  static float Spread(DWORD age);
};

class _TAE_Action_Teleport : public _TgActElement {
 public:
  _TAE_Action_Teleport() = default;
  VORNA_ACTION_ELEMENT_CLASS(_TAE_Action_Teleport, "_TAE_Action_Teleport")
  DWORD Execute(SActionContext* pContext) override;
};

class _TAE_ManaWortexRay1 : public _TgActElement {
 public:
  _TAE_ManaWortexRay1() = default;
  VORNA_ACTION_ELEMENT_CLASS(_TAE_ManaWortexRay1, "_TAE_ManaWortexRay1")
  DWORD Execute(SActionContext* pContext) override;
};

class _TAE_ECall_BuilderImpSummonAction : public _TgActElement {
 public:
  _TAE_ECall_BuilderImpSummonAction() = default;
  VORNA_ACTION_ELEMENT_CLASS(_TAE_ECall_BuilderImpSummonAction, "_TAE_ECall_BuilderImpSummonAction")
  DWORD Execute(SActionContext* pContext) override;
};

class _TAE_ECall_SetMineTrap1 : public _TgActElement {
 public:
  _TAE_ECall_SetMineTrap1() = default;
  VORNA_ACTION_ELEMENT_CLASS(_TAE_ECall_SetMineTrap1, "_TAE_ECall_SetMineTrap1")
  DWORD Execute(SActionContext* pContext) override;
};

class _TAE_MineTrap1Action : public _TgActElement {
 public:
  _TAE_MineTrap1Action() = default;
  VORNA_ACTION_ELEMENT_CLASS(_TAE_MineTrap1Action, "_TAE_MineTrap1Action")
};

class _TAE_Bless : public _TgActElement {
 public:
  _TAE_Bless() = default;
  VORNA_ACTION_ELEMENT_CLASS(_TAE_Bless, "_TAE_Bless")
};

class _TAE_OgreBummHit : public _TgActElement {
 public:
  _TAE_OgreBummHit(float minAngle = 0.0f, float maxAngle = 0.0f, DWORD kept = 0)
      : fMinAngle(minAngle), fMaxAngle(maxAngle), dwKept(kept) {}
  VORNA_ACTION_ELEMENT_CLASS(_TAE_OgreBummHit, "_TAE_OgreBummHit")
  DWORD Execute(SActionContext* pContext) override;
  float fMinAngle;
  float fMaxAngle;
  DWORD dwKept;
};

// The throw of one entity, run by its entity trigger until it lands.
class _TAE_OgreBumm : public _TgActElement {
 public:
  _TAE_OgreBumm(float angle = 0.0f, const EntityId& attacker = {}) : fAngle(angle), attacker(attacker) {}
  VORNA_ACTION_ELEMENT_CLASS(_TAE_OgreBumm, "_TAE_OgreBumm")
  DWORD Execute(SActionContext* pContext) override;
  float fAngle;
  DWORD dwReserved = 0;
  EntityId attacker;
  DWORD dwImpactTime = 0;
  BYTE bDone = 0;
};

class _TAE_Prayer : public _TgActElement {
 public:
  _TAE_Prayer(BYTE state = 0, float amount = 0.0f) : bState(state), fAmount(amount) {}
  VORNA_ACTION_ELEMENT_CLASS(_TAE_Prayer, "_TAE_Prayer")
  // Raises the target's hit points, and lowers them again at the next run.
  DWORD Execute(SActionContext* pContext) override;
  BYTE bState;
  float fAmount;
};

class _TAE_UpgradePeasantHouses : public _TgActElement {
 public:
  _TAE_UpgradePeasantHouses() = default;
  VORNA_ACTION_ELEMENT_CLASS(_TAE_UpgradePeasantHouses, "_TAE_UpgradePeasantHouses")
  DWORD Execute(SActionContext* pContext) override;
};

class _TAE_Fortify : public _TgActElement {
 public:
  _TAE_Fortify() = default;
  VORNA_ACTION_ELEMENT_CLASS(_TAE_Fortify, "_TAE_Fortify")
  DWORD Execute(SActionContext* pContext) override;
  // Whether the type with that unique id is fortified.
  static bool IsFortified(DWORD uniqueId);
};

class _TAE_Sail : public _TgActElement {
 public:
  _TAE_Sail() = default;
  VORNA_ACTION_ELEMENT_CLASS(_TAE_Sail, "_TAE_Sail")
  DWORD Execute(SActionContext* pContext) override;
};

class _TAE_RocLighterArmour : public _TgActElement {
 public:
  _TAE_RocLighterArmour() = default;
  VORNA_ACTION_ELEMENT_CLASS(_TAE_RocLighterArmour, "_TAE_RocLighterArmour")
  DWORD Execute(SActionContext* pContext) override;
};

// The speed upgrade of one type of the player: every entity's move speed
// and the type's move shell speed x factor, their step 33.333332 / the new
// speed (a speed of 0 keeps the step).
void UpgradeTypeSpeed(BYTE player, DWORD uniqueId, float factor);

// Sets the creators of the rows of these elements.
void XxxRegisterNamedEffectBuilders();
