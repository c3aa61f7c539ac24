// The base of the researches that change one entity type of the researching
// player: every entity of that type the player owns and the player's own
// record of the type. Derived researches say only what happens to one
// entity and to the type. Also the deep copy of a spell action's body.
#pragma once

#include "gamedata/entities/ShellArchive.h"
#include "spells/SpellBases.h"

struct SEntity;
struct SEntityType;

class CStandardResearch : public CResearch {
 public:
  CStandardResearch() = default;
  // The type's index in the entity-type tables and its unique id (0: no
  // type, the research does nothing).
  explicit CStandardResearch(const SEntityTypeRef& type)
      : m_dwTypeIndex(static_cast<DWORD>(type.index)), m_dwTypeUniqueId(type.dwUniqueId) {}
  CStandardResearch(const CStandardResearch& other) = default;
  CStandardResearch& operator=(const CStandardResearch&) = delete;
  ~CStandardResearch() override = default;

  XXX_DECLARE_VIRTUAL_STRUCT(CStandardResearch, "_TgActElement")
  const char* GetClassName() const override { return "CStandardResearch"; }

  // Every used slot of the entity table in slot order (dead records too)
  // whose type has the research's unique id and whose owner is the acting
  // player goes to ApplyToEntity; then that player's record of the type
  // goes to ApplyToType. Nothing for unique id 0 or without a caster.
  void Apply(SActionContext* pContext) override;
  virtual void ApplyToEntity(SEntity* pEntity);
  virtual void ApplyToType(SEntityType* pType);

  DWORD GetTypeIndex() const { return m_dwTypeIndex; }
  DWORD GetTypeUniqueId() const { return m_dwTypeUniqueId; }

 protected:
  DWORD m_dwTypeIndex = 0;
  DWORD m_dwTypeUniqueId = 0;
};

// The researches the players finished, made again on the tables of a game
// being built (a new game's from the scenario, a loaded one's from the
// scenario and the save): for each active slot with a table of its own and
// each research type (class 8) of it whose state word is 1, in the order of
// the type's finish chain: every standard research applies for that player,
// with the player's entity as the caster (its entities of the researched
// type and its record of the type), and every application to the player's
// copy of a type (a chain ending in _TAE_ExecAction_ECall) runs with the
// player's entity as caster and target. Nothing else of the chain runs
// again: the runs on every entity of a type are not repeated.
void ReplayFinishedResearches();

// The deep part of copying a spell action: destination is a copy of source
// made by its class's copy constructor (every field copied, the element
// trees and visual sets still the source's). The destination's first n
// element references become clones of the source's (an empty one stays
// empty), and its first m visual sets are emptied and then copied from the
// source's.
void CopyElementBody(CSpellAction& source, CSpellAction& destination, int elementCount, int visualSetCount);
