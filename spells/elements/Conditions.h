// The conditions: elements that answer yes or no about the caster of an
// action chain and its player (owned types, researches, production, items,
// blades, super weapons, the special terrain) and store the answer in the
// context's result byte (1 yes, 0 no). They change nothing in the game.
// Conditions save as plain elements (the class id of _TgActElement) and come
// back inert.
#pragma once

#include "spells/context/SpellBases.h"

struct SEntity;

// The counter words the conditions read of a player's record of a type.
inline constexpr int kConditionWordCount = 0;
inline constexpr int kConditionWordUnderWay = 1;
inline constexpr int kConditionWordOrdered = 2;
inline constexpr int kConditionWordResearched = 3;
// The unit type that a warrior blade production makes.
inline constexpr DWORD kWarriorBladeTypeUniqueId = 312450879;

// Word w of the player's counters of the type (0 outside the tables).
WORD GetPlayerTypeWord(BYTE player, DWORD typeIndex, int word);

class CCondition : public _TgActElement {
 public:
  CCondition() = default;
  CCondition(const CCondition& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CCondition, "_TgActElement")
  const char* GetClassName() const override { return "CCondition"; }

  DWORD Execute(SActionContext* pContext) override;
  // The verdict, also stored as the result byte. The base evaluates
  // nothing: it answers false and leaves the byte as it is.
  virtual bool Evaluate(SActionContext* pContext);

 protected:
  static bool Answer(SActionContext* pContext, bool verdict);
};

class CConditionHasEntity : public CCondition {
 public:
  CConditionHasEntity(const SActionRef& type, bool searchLive, bool builtOnly)
      : bSearchLive(searchLive ? 1 : 0), bBuiltOnly(builtOnly ? 1 : 0), Type(type) {}
  CConditionHasEntity(const CConditionHasEntity& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CConditionHasEntity, "_TgActElement")
  const char* GetClassName() const override { return "CConditionHasEntity"; }
  // Search live: a living entity of the player of the type (built, with
  // built only). Otherwise: the player's count of the type or of a type
  // reached through the follow-up keys is not 0 (each type visited once).
  bool Evaluate(SActionContext* pContext) override;

  BYTE bSearchLive;
  BYTE bBuiltOnly;
  SActionRef Type;
};

class CConditionIsResearched : public CCondition {
 public:
  CConditionIsResearched(const SActionRef& type, bool expected) : Type(type), bExpected(expected ? 1 : 0) {}
  CConditionIsResearched(const CConditionIsResearched& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CConditionIsResearched, "_TgActElement")
  const char* GetClassName() const override { return "CConditionIsResearched"; }
  bool Evaluate(SActionContext* pContext) override;

  SActionRef Type;
  BYTE bExpected;
};

class CConditionNumResearched : public CCondition {
 public:
  CConditionNumResearched(const SActionRef& type, LONG limit, bool below)
      : Type(type), iLimit(limit), bBelow(below ? 1 : 0) {}
  CConditionNumResearched(const CConditionNumResearched& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CConditionNumResearched, "_TgActElement")
  const char* GetClassName() const override { return "CConditionNumResearched"; }
  bool Evaluate(SActionContext* pContext) override;

  SActionRef Type;
  LONG iLimit;
  BYTE bBelow;
};

class CConditionNotUnderResearch : public CCondition {
 public:
  CConditionNotUnderResearch(const SActionRef& type, bool perCaster) : Type(type), bPerCaster(perCaster ? 1 : 0) {}
  CConditionNotUnderResearch(const CConditionNotUnderResearch& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CConditionNotUnderResearch, "_TgActElement")
  const char* GetClassName() const override { return "CConditionNotUnderResearch"; }
  bool Evaluate(SActionContext* pContext) override;

  SActionRef Type;
  BYTE bPerCaster;
};

class CConditionNotUnderProduce : public CCondition {
 public:
  explicit CConditionNotUnderProduce(const SActionRef& type) : Type(type) {}
  CConditionNotUnderProduce(const CConditionNotUnderProduce& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CConditionNotUnderProduce, "_TgActElement")
  const char* GetClassName() const override { return "CConditionNotUnderProduce"; }
  bool Evaluate(SActionContext* pContext) override;

  SActionRef Type;
};

class CConditionWarriorBlade : public CCondition {
 public:
  CConditionWarriorBlade() = default;
  CConditionWarriorBlade(const CConditionWarriorBlade& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CConditionWarriorBlade, "_TgActElement")
  const char* GetClassName() const override { return "CConditionWarriorBlade"; }
  // A building caster whose queued warrior blades and blades held stay
  // below its blade limit.
  bool Evaluate(SActionContext* pContext) override;
};

class CConditionCallerOnTrutyi : public CCondition {
 public:
  CConditionCallerOnTrutyi() = default;
  CConditionCallerOnTrutyi(const CConditionCallerOnTrutyi& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CConditionCallerOnTrutyi, "_TgActElement")
  const char* GetClassName() const override { return "CConditionCallerOnTrutyi"; }
  bool Evaluate(SActionContext* pContext) override;
};

class CCondition_Brutaltempest : public CCondition {
 public:
  explicit CCondition_Brutaltempest(LONG bladeKind) : iBladeKind(bladeKind) {}
  CCondition_Brutaltempest(const CCondition_Brutaltempest& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CCondition_Brutaltempest, "_TgActElement")
  const char* GetClassName() const override { return "CCondition_Brutaltempest"; }
  bool Evaluate(SActionContext* pContext) override;

  LONG iBladeKind;
};

class CCondition_SuperWeapon : public CCondition {
 public:
  explicit CCondition_SuperWeapon(LONG id) : iSuperWeaponId(id) {}
  CCondition_SuperWeapon(const CCondition_SuperWeapon& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CCondition_SuperWeapon, "_TgActElement")
  const char* GetClassName() const override { return "CCondition_SuperWeapon"; }
  // No weapon: failure 4; no launcher: 5; charging: 6; yes when charged.
  bool Evaluate(SActionContext* pContext) override;

  LONG iSuperWeaponId;
};

class CCondition_ItemOnCaller : public CCondition {
 public:
  explicit CCondition_ItemOnCaller(const SActionRef& item) : Item(item) {}
  CCondition_ItemOnCaller(const CCondition_ItemOnCaller& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CCondition_ItemOnCaller, "_TgActElement")
  const char* GetClassName() const override { return "CCondition_ItemOnCaller"; }
  bool Evaluate(SActionContext* pContext) override;

  SActionRef Item;
};

class CCondition_Not : public CCondition {
 public:
  // Takes the inner element over.
  explicit CCondition_Not(_TgActElement* inner) : pInner(inner) {}
  CCondition_Not(const CCondition_Not& other);
  ~CCondition_Not() override;
  XXX_DECLARE_VIRTUAL_STRUCT(CCondition_Not, "_TgActElement")
  const char* GetClassName() const override { return "CCondition_Not"; }
  // The negation of the result byte the inner element leaves.
  bool Evaluate(SActionContext* pContext) override;

  _TgActElement* pInner;
};

// Installs the builders of the condition rows (10067 to 10069, 21000 to
// 21011).
void XxxRegisterConditions();
