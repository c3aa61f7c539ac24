// The four smallest spell actions: the costs and plain effects of spells.
// CSpellAction_HpChange changes the target's hit points, _ManaChange its
// mana, _ManaCheck answers whether it has enough mana and _HasMaxMana picks
// targets that have mana at all. The target is the entity at offset 0 of
// the context, the caster the one at offset 4; none of them looks at the
// run's mode, so an evaluating run changes hit points and mana too.
//
// Each is saved as its class id and its image after the type pointer: the
// three base words written as 0 (ignored when read), then its fields (20,
// 16, 16 and 12 bytes after the class id).
#pragma once

#include "spells/context/SpellBases.h"

inline constexpr unsigned kHpChangeRecordSize = 20;
inline constexpr unsigned kManaChangeRecordSize = 16;
inline constexpr unsigned kManaCheckRecordSize = 16;
inline constexpr unsigned kHasMaxManaRecordSize = 12;

// A site that has not started: an OnBuild part that is neither made nor
// worked on, at no progress.
bool IsUntouchedSite(const SEntity* entity);

// The entity list that CollectTargets fills: the caller's array, its count
// and its room.
struct SActionEntityList {
  SEntity** ppEntities = nullptr;
  int iCount = 0;
  int iCapacity = 0;
};

class CSpellAction_HpChange : public CSpellAction {
 public:
  explicit CSpellAction_HpChange(float amount = 0.0f) : fAmount(amount) {}
  CSpellAction_HpChange(const CSpellAction_HpChange& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_HpChange, "CSpellAction_HpChange")
  const char* GetClassName() const override { return "CSpellAction_HpChange"; }

  // Nothing in an evaluating run (mode 2: a target scan or a test of what
  // a hit would do must not hurt, nor kill through the flag) and nothing on
  // a site that has not started; otherwise hit points + fAmount
  // (SEntity::SetHp keeps them at most the maximum) and, when they are then
  // 1.0 or less, the kill flag in the context.
  void Apply(SActionContext* pContext) override;
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  float fAmount;
  DWORD dwReserved2 = 0;
};

class CSpellAction_ManaChange : public CSpellAction {
 public:
  explicit CSpellAction_ManaChange(float amount = 0.0f) : fAmount(amount) {}
  CSpellAction_ManaChange(const CSpellAction_ManaChange& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_ManaChange, "CSpellAction_ManaChange")
  const char* GetClassName() const override { return "CSpellAction_ManaChange"; }

  // When CanApply holds: mana + fAmount kept within 0 and the maximum.
  void Apply(SActionContext* pContext) override;
  // A target with a maximum mana, room to add when fAmount is positive and
  // mana to take when it is negative.
  bool CanApply(SEntity* pCaster, SEntity* pTarget) override;
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  float fAmount;
};

class CSpellAction_ManaCheck : public CSpellAction {
 public:
  explicit CSpellAction_ManaCheck(float required = 0.0f) : fRequired(required) {}
  CSpellAction_ManaCheck(const CSpellAction_ManaCheck& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_ManaCheck, "CSpellAction_ManaCheck")
  const char* GetClassName() const override { return "CSpellAction_ManaCheck"; }

  // The flag byte := 1 when the target has at least fRequired mana, else 0
  // (0 without a target).
  void Apply(SActionContext* pContext) override;
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  float fRequired;
};

class CSpellAction_HasMaxMana : public CSpellAction {
 public:
  CSpellAction_HasMaxMana() = default;
  CSpellAction_HasMaxMana(const CSpellAction_HasMaxMana& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_HasMaxMana, "CSpellAction_HasMaxMana")
  const char* GetClassName() const override { return "CSpellAction_HasMaxMana"; }

  // A target whose maximum mana is not 0.
  bool CanApply(SEntity* pCaster, SEntity* pTarget) override;
  // pQuery is an SActionElementList of entities (SEntity pointers stored as
  // element pointers are not used: the list holds SEntity*); the target is
  // appended when CanApply holds.
  void CollectTargets(void* pQuery, float* pRange, CMap* pMap, const float* pPosition, SEntity* pCaster,
                      SEntity* pTarget) override;
  // CollectTargets with its answer.
  bool CollectTarget(SActionEntityList* pList, SEntity* pCaster, SEntity* pTarget);
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);
};


struct WeaponShell;
// A weapon shell with a mana cost above 0 gets its mana check chain (the
// condition run before it may fire: CSpellAction_ManaCheck of the cost) and
// its mana use chain (run on the caster when it fires: CSpellAction_ManaChange
// of minus the cost), each only where the shell has no chain of its own.
void BuildWeaponManaChains(WeaponShell& weapon);
