// The editable target action of a weapon record: the spell-effect kinds of
// the weapon's target chain as parsed (the reference) and the working copy
// the property list edits. Only what the copy changed is stored.
#pragma once

#include <memory>

#include "gamedata/entities/WeaponOverride.h"
#include "spells/elements/EffectKindPair.h"

class CEntityTypeTable;

class CWeaponEffectAction : public IWeaponTargetAction {
 public:
  // Takes the root kind; the reference is a copy of it.
  explicit CWeaponEffectAction(CSpellEffectKind* root, const CEntityTypeTable* texts = nullptr);
  CWeaponEffectAction(const CWeaponEffectAction& other);
  CWeaponEffectAction& operator=(const CWeaponEffectAction&) = delete;
  ~CWeaponEffectAction() override = default;

  std::unique_ptr<IWeaponTargetAction> Copy() const override;
  bool IsUnchanged() const override;
  DWORD TypeId() const override;
  void Write(CChunkArchive& archive) const override;
  void Read(CChunkArchive& archive) override;
  void ApplyToChain(SActionTreeRef& chain) const override;

  // The working copy's root effect; null for none.
  CSpellEffectKind* Root() const { return m_Pair.m_pEdit; }
  const CSpellEffectKind* Reference() const { return m_Pair.m_pKind; }

  // The maker of target actions for the weapon environment: the kinds of
  // the chain's definition text in the table.
  static std::unique_ptr<IWeaponTargetAction> FromChain(const SActionTreeRef& chain);
  static void SetTextTable(const CEntityTypeTable* texts);

 private:
  SEffectKindPair m_Pair;
  const CEntityTypeTable* m_pTexts = nullptr;
};

// The root of a weapon record's action, when it is one of ours.
CSpellEffectKind* WeaponActionRoot(const SWeaponOverride& record);
