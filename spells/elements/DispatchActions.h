// Spell actions that only choose which of their chains runs: by the kind of
// map level the target stands on, or by whether a selection around the
// target finds anyone.
#pragma once

#include "gamedata/entities/VisualSet.h"
#include "spells/context/SpellBases.h"

class CMap;

// The most entities a selection of CSpellAction_ConditionExecute gathers.
inline constexpr int kConditionSelectionCapacity = 1024;

class CSpellAction_TargetMapDepend : public CSpellAction {
 public:
  // The default chain, the chain of levels with flag 0x2, the chain of
  // levels with flag 0x40 (elements are wrapped into chains; taken over).
  CSpellAction_TargetMapDepend(_TgActElement* defaultChain, _TgActElement* caveChain, _TgActElement* catacombChain);
  CSpellAction_TargetMapDepend(const CSpellAction_TargetMapDepend& other);
  CSpellAction_TargetMapDepend& operator=(const CSpellAction_TargetMapDepend&) = delete;
  ~CSpellAction_TargetMapDepend() override;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_TargetMapDepend, "CSpellAction_TargetMapDepend")
  const char* GetClassName() const override { return "CSpellAction_TargetMapDepend"; }

  // The chain of the level (flag 0x2 first, then 0x40, else the default);
  // null when that chain is missing.
  _TgActionChain* ChooseChain(const CMap* level) const;
  // The chosen chain of the target's level runs on the context.
  void Apply(SActionContext* pContext) override;
  void CollectTargets(void* pQuery, float* pRange, CMap* pMap, const float* pPosition, SEntity* pCaster,
                      SEntity* pTarget) override;
  // The three chains in order; the element itself is not matched.
  _TgActElement* FindByName(const char* pszName) override;
  _TgActElement** GetElementParam(int index) override;

  // Class id, then the three chains (action-chain pointer form).
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  _TgActionChain* m_apChains[3] = {nullptr, nullptr, nullptr};
};

class CSpellAction_ConditionExecute : public CSpellAction {
 public:
  // The selection chain and the action chain (taken over).
  CSpellAction_ConditionExecute(_TgActElement* selection, _TgActElement* action);
  CSpellAction_ConditionExecute(const CSpellAction_ConditionExecute& other);
  CSpellAction_ConditionExecute& operator=(const CSpellAction_ConditionExecute&) = delete;
  ~CSpellAction_ConditionExecute() override;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_ConditionExecute, "CSpellAction_ConditionExecute")
  const char* GetClassName() const override { return "CSpellAction_ConditionExecute"; }

  // When the selection chain finds at least one entity around the target:
  // the action chain runs once (carrying out), or the estimate counts.
  void Apply(SActionContext* pContext) override;
  _TgActElement** GetElementParam(int index) override;
  SVisualSet* GetVisualSetParam(int index) override;

  // Class id, the 40-byte image after the type pointer (the three base
  // words and the chain words as 0, the visual set's place), the selection
  // chain, the action chain, the visual set.
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  _TgActionChain* m_pSelection = nullptr;
  _TgActionChain* m_pAction = nullptr;
  SVisualSet m_VisualSet;
};

// Installs the builders of 10233 and 10239.
void XxxRegisterDispatchActions();
