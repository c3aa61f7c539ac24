// The entity and player call elements: the joints through which the trees
// of the game data reach entities, entity types and players. They run other
// trees for a chosen caster and target, on every entity of a type or in an
// area around the target, change production options, morph, switch
// weapons on, look for entity triggers and kill.
//
// The target is the record whose handle is at context offset 0, the caster
// the one at offset 4. Operands follow the item rules of ItemElements.h.
// Only _TAE_KillEntity and _TAE_EradicateEntity are registered; the others
// save as inert elements.
#pragma once

#include "spells/elements/ItemElements.h"

class CMapGrid;
struct MapPos;
struct SEntityType;

// Runs the tree named by the handle at the tree operand for the caster and
// target at their operands, with the target kind, mode and the three bytes
// (they land at offsets 84 to 86 of the new run); the outcome is dropped.
class _TAE_ExecAction_ECall : public _TgActElement {
 public:
  _TAE_ExecAction_ECall(DWORD caster = 0, DWORD target = 0, DWORD kind = 0, DWORD tree = 0, DWORD mode = 0,
                        DWORD killParameter = 0, DWORD relation = 0, DWORD owner = 0)
      : dwCaster(caster),
        dwTarget(target),
        dwKind(kind),
        dwTree(tree),
        dwMode(mode),
        dwKillParameter(killParameter),
        dwRelation(relation),
        dwOwner(owner) {}
  VORNA_ACTION_ELEMENT_CLASS(_TAE_ExecAction_ECall, "_TAE_ExecAction_ECall")
  DWORD Execute(SActionContext* pContext) override;
  DWORD dwCaster;
  DWORD dwTarget;
  DWORD dwKind;
  DWORD dwTree;
  DWORD dwMode;
  DWORD dwKillParameter;
  DWORD dwRelation;
  DWORD dwOwner;
};

// Runs the element (acting, kill parameter 5) with the entity at the
// reference as caster on every entity from slot 2 up that has its owner and
// the type index, itself included, whatever the context's mode.
class _TAE_ECall_ERA_OnAPEByT : public _TgActElement {
 public:
  _TAE_ECall_ERA_OnAPEByT(DWORD reference = 0, DWORD typeIndex = 0, _TgActElement* element = nullptr)
      : dwReference(reference), dwTypeIndex(typeIndex), pElement(element) {}
  _TAE_ECall_ERA_OnAPEByT(const _TAE_ECall_ERA_OnAPEByT& other);
  ~_TAE_ECall_ERA_OnAPEByT() override;
  VORNA_ACTION_ELEMENT_CLASS(_TAE_ECall_ERA_OnAPEByT, "_TAE_ECall_ERA_OnAPEByT")
  DWORD Execute(SActionContext* pContext) override;
  DWORD dwReference;
  DWORD dwTypeIndex;
  _TgActElement* pElement;
};

// In the entity's production data every option of the old type index takes
// the new one; nothing for an entity without production data.
class _TAE_ECall_MProduceIx : public _TgActElement {
 public:
  _TAE_ECall_MProduceIx(DWORD entity = 0, DWORD oldIndex = 0, DWORD newIndex = 0)
      : dwEntity(entity), dwOldIndex(oldIndex), dwNewIndex(newIndex) {}
  VORNA_ACTION_ELEMENT_CLASS(_TAE_ECall_MProduceIx, "_TAE_ECall_MProduceIx")
  DWORD Execute(SActionContext* pContext) override;
  DWORD dwEntity;
  DWORD dwOldIndex;
  DWORD dwNewIndex;
};

// In the produce shell of the entity type, the first entry of the old index
// (an entry without an index: of the old type's unique id) takes the index
// and unique id of the global type of the new index.
class _TAE_ETCall_MProduceShellIx : public _TgActElement {
 public:
  _TAE_ETCall_MProduceShellIx(DWORD type = 0, DWORD oldIndex = 0, DWORD newIndex = 0)
      : dwType(type), dwOldIndex(oldIndex), dwNewIndex(newIndex) {}
  VORNA_ACTION_ELEMENT_CLASS(_TAE_ETCall_MProduceShellIx, "_TAE_ETCall_MProduceShellIx")
  DWORD Execute(SActionContext* pContext) override;
  DWORD dwType;
  DWORD dwOldIndex;
  DWORD dwNewIndex;
};

// Filter bits of the area run.
inline constexpr DWORD kAreaSkipHostile = 0x1;
inline constexpr DWORD kAreaSkipNeutral = 0x2;
inline constexpr DWORD kAreaSkipFriendly = 0x4;
// Part of the footprint radius within which an entity behind the line
// still counts as in front.
inline constexpr float kAreaFrontTolerance = 0.75f;

// The area run: the element runs on every entity around the target whose
// distance lies in [fMinDistance, fMaxDistance); hostile entities add their
// outcome to the context, the others subtract their totals. Acting runs
// clear the result flags afterwards.
class _TAE_MPCall_ExecECallActionInArea : public _TgActElement {
 public:
  _TAE_MPCall_ExecECallActionInArea(_TgActElement* element = nullptr, float minDistance = 0.0f,
                                    float maxDistance = 0.0f, DWORD filter = 0, BYTE layerMask = 0,
                                    BYTE frontOnly = 0)
      : pElement(element),
        fMinDistance(minDistance),
        fMaxDistance(maxDistance),
        dwFilter(filter),
        bLayerMask(layerMask),
        bFrontOnly(frontOnly) {}
  _TAE_MPCall_ExecECallActionInArea(const _TAE_MPCall_ExecECallActionInArea& other);
  ~_TAE_MPCall_ExecECallActionInArea() override;
  VORNA_ACTION_ELEMENT_CLASS(_TAE_MPCall_ExecECallActionInArea, "_TAE_MPCall_ExecECallActionInArea")
  DWORD Execute(SActionContext* pContext) override;
  void Describe(CStringBuffer* pText, DWORD dwFlags, SEntity* pEntity) override;
  DWORD ModifyValues(float* pValues) override;
  _TgActElement* pElement;
  float fMinDistance;
  float fMaxDistance;
  DWORD dwFilter;
  BYTE bLayerMask;
  BYTE bFrontOnly;
};

// Whether the entity lies in front of the caster for an area centred at
// (x, y): on the facing side of the line through the centre at right
// angles to the caster's facing, or closer to it than 0.75 of the entity's
// footprint radius.
bool IsInFrontOfCaster(const SEntity* caster, const SEntity* entity, float centreX, float centreY);

// The free-place search the morph asks for a flier turning into a type
// without terrain (FindFreePositionNear unless a test replaces it).
using PFN_MORPHFREEPLACE = bool (*)(CMapGrid* grid, MapPos* pos, const SEntityType* type, float radius);
extern PFN_MORPHFREEPLACE g_pfnMorphFreePlace;
// The radius of that search.
inline constexpr float kMorphFreePlaceRadius = 10.0f;

// Morphs the target into the type of the key (its owner's table): a flier
// turning into a type without terrain needs a free place within 10.0; an
// evaluating run adds 1.0 to both totals; otherwise the target's type and
// the new one exchange their morph partners (when both name one and the
// present type is not type 64) and the morph is queued with the Morph
// controller.
class _TAE_ECall_MorphToType : public _TgActElement {
 public:
  _TAE_ECall_MorphToType(DWORD index = 0, DWORD uniqueId = 0) : dwIndex(index), dwUniqueId(uniqueId) {}
  VORNA_ACTION_ELEMENT_CLASS(_TAE_ECall_MorphToType, "_TAE_ECall_MorphToType")
  DWORD Execute(SActionContext* pContext) override;
  DWORD dwIndex;
  DWORD dwUniqueId;
};

// The weapon flag that switches a weapon off.
inline constexpr DWORD kWeaponSwitchedOff = 0x10;

// Clears the switched-off flag of the target's weapon of that number.
class _ECall_ActivateWeapon : public _TgActElement {
 public:
  explicit _ECall_ActivateWeapon(BYTE weapon = 0) : bWeapon(weapon) {}
  VORNA_ACTION_ELEMENT_CLASS(_ECall_ActivateWeapon, "_ECall_ActivateWeapon")
  DWORD Execute(SActionContext* pContext) override;
  BYTE bWeapon;
};

// Clears the switched-off flag of the weapon shell of that number of the
// entity type at offset 0.
class _ETCall_ActivateWeapon : public _TgActElement {
 public:
  explicit _ETCall_ActivateWeapon(DWORD weapon = 0) : dwWeapon(weapon) {}
  VORNA_ACTION_ELEMENT_CLASS(_ETCall_ActivateWeapon, "_ETCall_ActivateWeapon")
  DWORD Execute(SActionContext* pContext) override;
  DWORD dwWeapon;
};

// byte at result := 1 when the caster holds an entity trigger of the kind.
class _TAE_EntityTriggerNumByTypePresentOnEntity : public _TgActElement {
 public:
  _TAE_EntityTriggerNumByTypePresentOnEntity(DWORD kind = 0, DWORD result = 0) : dwKind(kind), dwResult(result) {}
  VORNA_ACTION_ELEMENT_CLASS(_TAE_EntityTriggerNumByTypePresentOnEntity,
                             "_TAE_EntityTriggerNumByTypePresentOnEntity")
  DWORD Execute(SActionContext* pContext) override;
  DWORD dwKind;
  DWORD dwResult;
};

// Saved image after the class id of the two killing elements: the 12 base
// bytes (0) and the victim operand.
inline constexpr unsigned kKillEntityRecordSize = 16;

// Kills the victim (the entity at the victim operand) through the Die
// controller's forced kill, in every mode.
class _TAE_KillEntity : public _TgActElement {
 public:
  explicit _TAE_KillEntity(DWORD victim = 0) : dwVictim(victim) {}
  _TAE_KillEntity(const _TAE_KillEntity& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(_TAE_KillEntity, "_TAE_KillEntity")
  const char* GetClassName() const override { return "_TAE_KillEntity"; }
  DWORD Execute(SActionContext* pContext) override;
  void Serialize(CXxxMemStream& stream) override;
  // The record must be whole (0x80048005 otherwise).
  static _VirtualStruct* Create(CXxxMemStream& stream);
  DWORD dwVictim;
};

// _TAE_KillEntity that counts as applicable to every target.
class _TAE_EradicateEntity : public _TgActElement {
 public:
  explicit _TAE_EradicateEntity(DWORD victim = 0) : dwVictim(victim) {}
  _TAE_EradicateEntity(const _TAE_EradicateEntity& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(_TAE_EradicateEntity, "_TAE_EradicateEntity")
  const char* GetClassName() const override { return "_TAE_EradicateEntity"; }
  DWORD Execute(SActionContext* pContext) override;
  bool CanApply(SEntity* pCaster, SEntity* pTarget) override;
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);
  DWORD dwVictim;
};
