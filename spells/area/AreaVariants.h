// The area spells with selection rules of their own: spell entities with
// fixed selection settings whose hooks decide, candidate by candidate, what
// the cast does. Resurrection of friendly corpses, a sacrifice whose hit
// points heal the friends around it, raised skeletons, a mana burn and a
// gas form that fills up to a capacity.
//
// Saved: the spell entity's record (class id, handle, filter, words, the
// two chains), then the variant's own fields: the resurrection its spare
// value (4 bytes); the sacrifice its factor (4) and item key (8); the
// raise its two type keys (8 each) and lifetime (4); the mana burn its
// damage-type copy (8), maximum burn and damage a mana point (4 each), its
// visual sets not saved; the gas form its capacity (4).
#pragma once

#include "spells/items/SettleSpells.h"
#include "spells/damage/SpellEntity.h"

// The rise item a raised skeleton shows while it rises.
inline constexpr DWORD kRiseItemUniqueId = 12650568;
// The creation kind of summoned and raised entities.
inline constexpr BYTE kRaisedCreateKind = 7;
// The entity flag that keeps an entity from being sacrificed.
inline constexpr DWORD kSacrificeRefusedFlag = 4;
// The death flags of a sacrifice.
inline constexpr DWORD kSacrificeDeathFlags = 8;
// The resurrection's spare value.
inline constexpr float kResurrectionSpare = 500.0f;

// The base of the variants: loads the spell entity's record into a new
// variant.
class CSpellAreaVariant : public CSpellEntity {
 public:
  using CSpellEntity::CSpellEntity;
  CSpellAreaVariant(const CSpellAreaVariant& other) = default;

  // Takes over the filter, words, chains and handle id of a loaded spell
  // entity, which is deleted.
  void AdoptLoaded(CSpellEntity* loaded);

 protected:
  // The spell entity's record and then the variant's fields.
  void SaveBase(CXxxMemStream& stream) { CSpellEntity::Serialize(stream); }
};

// A variant read from a saved tree: the spell entity's record, then the
// variant's own fields (T::LoadFields); nothing is kept when either fails.
template <typename T>
_VirtualStruct* LoadAreaVariant(CXxxMemStream& stream) {
  auto* loaded = static_cast<CSpellEntity*>(CSpellEntity::Create(stream));
  T* variant = nullptr;
  try {
    variant = XxxNewStruct<T>(0, CSpellEntity::Loaded{});
  } catch (...) {
    loaded->Delete();
    throw;
  }
  variant->AdoptLoaded(loaded);
  try {
    variant->LoadFields(stream);
  } catch (...) {
    variant->Delete();
    throw;
  }
  return variant;
}

class CSpellResurrection : public CSpellAreaVariant {
 public:
  // A, B and Raise go to the resurrecting element of the outer chain.
  CSpellResurrection(float a, float b, const SActionRef& raise, DWORD count);
  explicit CSpellResurrection(Loaded) : CSpellAreaVariant(Loaded{}) {}
  CSpellResurrection(const CSpellResurrection& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellResurrection, "CSpellResurrection")
  const char* GetClassName() const override { return "CSpellResurrection"; }
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);
  void LoadFields(CXxxMemStream& stream);

  bool AcceptEntity(SActionContext* pContext, SEntity* pEntity) override;

  float m_fSpare = kResurrectionSpare;
};

class CSpell_Sacrifice : public CSpellAreaVariant {
 public:
  CSpell_Sacrifice(const SActionRef& damageType, float radius, _TgActElement* chain, float factor,
                   const SEntityTypeKey& item);
  explicit CSpell_Sacrifice(Loaded) : CSpellAreaVariant(Loaded{}) {}
  CSpell_Sacrifice(const CSpell_Sacrifice& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpell_Sacrifice, "CSpell_Sacrifice")
  const char* GetClassName() const override { return "CSpell_Sacrifice"; }
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);
  void LoadFields(CXxxMemStream& stream);

  // Picks the sacrifice (the target, or what a self-destructing target
  // aims at), marks it, fills the pool with Factor x its hit points and,
  // carrying out, kills it and gives it the item.
  bool BeginSelection(SActionContext* pContext) override;
  // Heals a wounded friend from the pool, nearest first.
  bool AcceptEntity(SActionContext* pContext, SEntity* pEntity) override;

  SEntityTypeKey m_Item;
  float m_fFactor = 0.0f;
  float m_fPool = 0.0f;
};

class CSpellRaiseSkeleton : public CSpellAreaVariant {
 public:
  CSpellRaiseSkeleton(const SActionRef& damageType, const SEntityTypeKey& first, const SEntityTypeKey& second,
                      float lifetime);
  explicit CSpellRaiseSkeleton(Loaded) : CSpellAreaVariant(Loaded{}) {}
  CSpellRaiseSkeleton(const CSpellRaiseSkeleton& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellRaiseSkeleton, "CSpellRaiseSkeleton")
  const char* GetClassName() const override { return "CSpellRaiseSkeleton"; }
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);
  void LoadFields(CXxxMemStream& stream);

  bool BeginSelection(SActionContext* pContext) override;
  // One corpse a cast: the game's raise counter picks First (even) or
  // Second (odd).
  bool AcceptEntity(SActionContext* pContext, SEntity* pEntity) override;

  DWORD m_dwRaised = 0;
  float m_fLifetime = 0.0f;
  SEntityTypeKey m_First;
  SEntityTypeKey m_Second;
};

class CSpellManaBurn : public CSpellAreaVariant {
 public:
  CSpellManaBurn(const SActionRef& damageType, float maxBurn, float damagePerMana, const SActionTextParam* source,
                 const SActionTextParam* burnt);
  explicit CSpellManaBurn(Loaded) : CSpellAreaVariant(Loaded{}) {}
  CSpellManaBurn(const CSpellManaBurn& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellManaBurn, "CSpellManaBurn")
  const char* GetClassName() const override { return "CSpellManaBurn"; }
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);
  void LoadFields(CXxxMemStream& stream);

  bool AcceptEntity(SActionContext* pContext, SEntity* pEntity) override;

  SEntityTypeKey m_DamageType;
  float m_fMaxBurn = 0.0f;
  float m_fDamagePerMana = 0.0f;
  SVisualSet m_vsBurnt;
  SVisualSet m_vsSource;
};

class CSpellGasForm : public CSpellAreaVariant {
 public:
  CSpellGasForm(float radius, const SActionRef& damageType, _TgActElement* chain, DWORD capacity);
  explicit CSpellGasForm(Loaded) : CSpellAreaVariant(Loaded{}) {}
  CSpellGasForm(const CSpellGasForm& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellGasForm, "CSpellGasForm")
  const char* GetClassName() const override { return "CSpellGasForm"; }
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);
  void LoadFields(CXxxMemStream& stream);

  bool BeginSelection(SActionContext* pContext) override;
  // Admits by garrison size up to the capacity.
  bool AcceptEntity(SActionContext* pContext, SEntity* pEntity) override;

  DWORD m_dwCapacity = 0;
  DWORD m_dwUsed = 0;
};

// The entity a caster acts for: the entity its origin id names (the
// caster itself, the shooter of a missile, the first caster of a chain of
// spawned entities); null once that is gone.
SEntity* GetCasterOrigin(SEntity* caster);

// The game's raise counter (game-server state: 0 at every game start).
DWORD NextRaiseCount();

// Sets the creators of the rows 10047, 10101, 10105, 10111 and 12001.
void XxxRegisterAreaVariantBuilders();
