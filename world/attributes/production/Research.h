// The base of the researches that change one entity type of the researching
// player: every entity of that type the player owns and the player's own
// record of the type. Derived researches say only what happens to one
// entity and to the type. Also the deep copy of a spell action's body.
#pragma once

#include "gamedata/entities/ShellArchive.h"
#include "spells/context/SpellBases.h"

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
  bool ChangesPlayerTypes() const override { return true; }

  DWORD GetTypeIndex() const { return m_dwTypeIndex; }
  DWORD GetTypeUniqueId() const { return m_dwTypeUniqueId; }

 protected:
  DWORD m_dwTypeIndex = 0;
  DWORD m_dwTypeUniqueId = 0;
};

// The researches the players finished, made again on the tables of a game
// being built (a new game's from the scenario, a loaded one's from the
// scenario and the save). For each active slot with a player entity: its
// list of finishes (SPlayerRecord::aResearchGrants) as a saved game
// gave it, or, for a new game or a save without it, a list made of the
// research types (class 8) whose state word is 1, once each in table
// order. Every finish of the list, in its order and as often as it ran,
// makes again what the type's finish chain did to the player's table:
// every standard research applies for that player, with the player's
// entity as the caster (its entities of the researched type and its record
// of the type), so does every other research that changes the player's
// types whatever its target (CResearch::ChangesPlayerTypes) and every
// upgrade element of the player's types (the peasant houses, fortifying,
// sailing and the lighter armour), and every application to the player's
// copy of a type (a chain ending in _TAE_ExecAction_ECall) runs with the
// player's entity as caster and target. Nothing else of the chain runs
// again: the runs on every entity of a type are not repeated (the table is
// made before the entities, so the researches find none of them).
void ReplayFinishedResearches();
// One more finish of the player's research type (class 8 with a finish
// chain, in the table the player reads) at the end of his list of finishes,
// counted in the last entry when that is the same type; nothing for any
// other type or once the list holds kResearchGrantLimit finishes. Called
// wherever a research's finish chain runs for a player.
void NoteResearchFinished(int player, DWORD typeIndex);

// The deep part of copying a spell action: destination is a copy of source
// made by its class's copy constructor (every field copied, the element
// trees and visual sets still the source's). The destination's first n
// element references become clones of the source's (an empty one stays
// empty), and its first m visual sets are emptied and then copied from the
// source's.
void CopyElementBody(CSpellAction& source, CSpellAction& destination, int elementCount, int visualSetCount);
