// The spell holder: carries a spell out by creating an entity of a held
// type at the target (a missile, an effect, a marker whose own item action
// does the rest), on the target's own map level and on the levels its two
// links name. For target collection, flattening and name searches it
// stands for the actions of the types it holds.
//
// Saved after the class id: its 36-byte image (three base words as 0, then
// the own-level, first-link and second-link type keys).
#pragma once

#include "spells/items/SettleSpells.h"
#include "spells/context/SpellBases.h"

class CSpellHolder : public CSpell {
 public:
  static constexpr DWORD kImageBytes = 36;
  // The creation kind of a held entity.
  static constexpr BYTE kHeldCreateKind = 4;
  // The entity message about a held entity's linked pair.
  static constexpr BYTE kLinkedPairMessage = 22;
  CSpellHolder() = default;
  CSpellHolder(const SEntityTypeKey& own, const SEntityTypeKey& firstLink, const SEntityTypeKey& secondLink)
      : m_Own(own), m_FirstLink(firstLink), m_SecondLink(secondLink) {}
  CSpellHolder(const CSpellHolder& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellHolder, "CSpellHolder")
  const char* GetClassName() const override { return "CSpellHolder"; }
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  // Carrying out: one entity a held type, on the target's level and on the
  // linked levels that still exist. Every run counts.
  void Apply(SActionContext* pContext) override;
  // The type for the target's level: the second-link type where the level
  // has a first link, else the first-link type where it has a second, else
  // the own-level type.
  void CollectTargets(void* pQuery, float* pRange, CMap* pMap, const float* pPosition, SEntity* pCaster,
                      SEntity* pTarget) override;
  SActionElementList* AddToList(SActionElementList* pList) override;
  // Itself for its class name, else a search of the own-level type's item
  // action.
  _TgActElement* FindByName(const char* pszName) override;
  // CollectTargets on the definitions of the type's default triggers (the
  // type as the caster's owner has it).
  virtual void CollectTypeTriggers(void* pQuery, float* pRange, CMap* pMap, const float* pPosition, SEntity* pCaster,
                                   SEntity* pTarget, const SEntityTypeKey& type);

  // The new entity of the type on the map entity's level at the target;
  // null when none was made.
  SEntity* SpawnHeld(SActionContext* pContext, const SEntityTypeKey& type, SEntity* mapEntity);

  SEntityTypeKey m_Own;
  SEntityTypeKey m_FirstLink;
  SEntityTypeKey m_SecondLink;
};

// Sets the creators of the rows 10100 and 10110.
void XxxRegisterSpellHolderBuilders();
