// The goblin form, resurrection and scavenging.
//
// The goblin form takes a caster off the field while its target wears a
// goblin shape; when the goblin's item ends, the target takes its own shape
// again (unless it died) and the caster comes back beside it with the hit
// points it had. Resurrection raises a corpse with reduced hit points, a
// short immunity and an item; scavenging heals the caster.
//
// Saved forms after the class id: CSpellAction_BoroGoblinForm,
// CSpellAction_Resurrect and CSpellAction_Scavenge their image after the
// type pointer (the three base words written as 0, then the fields);
// CToggleSpellAction_BoroGoblined the toggle image; CSpellAction_BoroGoblin
// its forms chain (SerializeTgActionChainPtr), then the item's index and
// unique id.
#pragma once

#include "spells/context/SpellBases.h"
#include "spells/toggles/ToggleActions.h"

struct SEntity;

// How long after the goblin's death its item ends.
inline constexpr DWORD kGoblinDeadEndMs = 1000;
// Items that never move between a caster and its goblin: grasps and items
// that an item toggle gave.
inline constexpr DWORD kGoblinKeptItemFlags = 0x80000 | 0x400;

class CSpellAction_BoroGoblinForm : public CSpellAction {
 public:
  static constexpr DWORD kImageBytes = 28;
  CSpellAction_BoroGoblinForm() = default;
  CSpellAction_BoroGoblinForm(const CSpellAction_BoroGoblinForm& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_BoroGoblinForm, "CSpellAction_BoroGoblinForm")
  const char* GetClassName() const override { return "CSpellAction_BoroGoblinForm"; }
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  DWORD m_dwFromTypeIndex = 0;
  DWORD m_dwFromTypeUid = 0;
  DWORD m_dwToTypeIndex = 0;
  DWORD m_dwToTypeUid = 0;
};

class CSpellAction_BoroGoblin : public CSpellAction {
 public:
  CSpellAction_BoroGoblin() = default;
  // Deep: the forms chain is cloned.
  CSpellAction_BoroGoblin(const CSpellAction_BoroGoblin& other);
  CSpellAction_BoroGoblin& operator=(const CSpellAction_BoroGoblin&) = delete;
  ~CSpellAction_BoroGoblin() override;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_BoroGoblin, "CSpellAction_BoroGoblin")
  const char* GetClassName() const override { return "CSpellAction_BoroGoblin"; }
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  // Only with a form for the target's type that has a to-type, and never
  // on the caster itself (the goblin made of it would die with it).
  bool CanApply(SEntity* pCaster, SEntity* pTarget) override;
  void Apply(SActionContext* pContext) override;
  _TgActElement** GetElementParam(int index) override;

  // The first form whose from-type is the type (by unique id); null.
  const CSpellAction_BoroGoblinForm* FindForm(DWORD typeUid) const;

  _TgActionChain* m_pForms = nullptr;
  DWORD m_dwItemTypeIndex = 0;
  DWORD m_dwItemTypeUid = 0;
};

// In the goblin item's chain: ends the item a while after the goblin died,
// and brings the shape and the caster back when the item ends.
class CToggleSpellAction_BoroGoblined : public CToggleSpellAction {
 public:
  static constexpr DWORD kFieldBytes = 20;
  CToggleSpellAction_BoroGoblined() = default;
  CToggleSpellAction_BoroGoblined(const CToggleSpellAction_BoroGoblined& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CToggleSpellAction_BoroGoblined, "CToggleSpellAction_BoroGoblined")
  const char* GetClassName() const override { return "CToggleSpellAction_BoroGoblined"; }
  static _VirtualStruct* Create(CXxxMemStream& stream);
  void Apply(SActionContext* pContext) override;
  void SwitchOff(SEntity* pEntity) override;
  void SaveFields(CXxxMemStream& stream) const override;
  void LoadFields(CXxxMemStream& stream) override;

  DWORD m_dwShapeTypeIndex = 0;
  DWORD m_dwShapeTypeUid = 0;
  DWORD m_dwCasterTypeIndex = 0;
  DWORD m_dwCasterTypeUid = 0;
  float m_fCasterHpRatio = 0.0f;
};

class CSpellAction_Resurrect : public CSpellAction {
 public:
  static constexpr DWORD kImageBytes = 28;
  CSpellAction_Resurrect() = default;
  CSpellAction_Resurrect(const CSpellAction_Resurrect& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_Resurrect, "CSpellAction_Resurrect")
  const char* GetClassName() const override { return "CSpellAction_Resurrect"; }
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);
  bool CanApply(SEntity* pCaster, SEntity* pTarget) override;
  void Apply(SActionContext* pContext) override;

  DWORD m_dwItemTypeIndex = 0;
  DWORD m_dwItemTypeUid = 0;
  float m_fHpFactor = 0.0f;
  float m_fHpLimit = 0.0f;
};

class CSpellAction_Scavenge : public CSpellAction {
 public:
  static constexpr DWORD kImageBytes = 16;
  CSpellAction_Scavenge() = default;
  CSpellAction_Scavenge(const CSpellAction_Scavenge& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_Scavenge, "CSpellAction_Scavenge")
  const char* GetClassName() const override { return "CSpellAction_Scavenge"; }
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);
  void Apply(SActionContext* pContext) override;

  float m_fAmount = 0.0f;
};

// The items of `from` that may move go to `to`, each keeping its timing
// and run count; `from` keeps its own.
void TransferItemTriggers(SEntity* to, SEntity* from);

// Sets the creators of the element ids 10200, 10203, 10228, 10229, 10330.
void XxxRegisterGoblinFormBuilders();
