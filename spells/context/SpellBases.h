// The bases of the spells, the one-shot spell actions and the researches:
// action elements whose Execute forwards the context to their own Apply.
// Spells also answer the addresses of the element trees, text records and
// visual sets they own, so that generic code can copy any spell deeply
// (CopyElementBody).
#pragma once

#include "gamedata/actions/ActionElement.h"
#include "gamedata/entities/VisualSet.h"
#include "spells/context/ActionContext.h"

class CSpell : public _TgActElement {
 public:
  CSpell() = default;
  CSpell(const CSpell& other) = default;
  CSpell& operator=(const CSpell&) = delete;
  ~CSpell() override = default;

  // Not registered: saved under the class of the plain element, it loads
  // as an inert element.
  XXX_DECLARE_VIRTUAL_STRUCT(CSpell, "_TgActElement")
  const char* GetClassName() const override { return "CSpell"; }

  // Forwards to Apply; the value means nothing.
  DWORD Execute(SActionContext* pContext) override;
  virtual void Apply(SActionContext* pContext);
  // The address of the index-th element tree the spell owns; a spell
  // without them answers a shared place that no spell owns.
  virtual _TgActElement** GetElementParam(int index);
  // The address of the index-th text record; a shared one without them.
  virtual SActionTextParam* GetTextParam(int index);
};

class CSpellAction : public CSpell {
 public:
  CSpellAction() = default;
  CSpellAction(const CSpellAction& other) = default;
  CSpellAction& operator=(const CSpellAction&) = delete;
  ~CSpellAction() override = default;

  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction, "CSpellAction")
  const char* GetClassName() const override { return "CSpellAction"; }

  // Writes the class identifier only (nothing in the loading modes).
  void Serialize(CXxxMemStream& stream) override;
  // The registry's creator: reads no data.
  static _VirtualStruct* Create(CXxxMemStream& stream);
  bool CanApply(SEntity* pCaster, SEntity* pTarget) override { return true; }
  // The address of the index-th visual set the action owns; a shared one
  // without them.
  virtual SVisualSet* GetVisualSetParam(int index);
};

class CResearch : public _TgActElement {
 public:
  CResearch() = default;
  CResearch(const CResearch& other) = default;
  CResearch& operator=(const CResearch&) = delete;
  ~CResearch() override = default;

  XXX_DECLARE_VIRTUAL_STRUCT(CResearch, "_TgActElement")
  const char* GetClassName() const override { return "CResearch"; }

  DWORD Execute(SActionContext* pContext) override;
  virtual void Apply(SActionContext* pContext);
  // A research that changes its acting player's own copies of entity types
  // whatever the context's target is (the type-bound researches and a few
  // plain ones): a loaded game runs it again on the player's new table. The
  // others change their target only.
  virtual bool ChangesPlayerTypes() const { return false; }
};

// The marker of a research tree that finishes its research; found by name.
class CResearch_StandardFinish : public CResearch {
 public:
  CResearch_StandardFinish() = default;
  CResearch_StandardFinish(const CResearch_StandardFinish& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CResearch_StandardFinish, "_TgActElement")
  const char* GetClassName() const override { return "CResearch_StandardFinish"; }
};
