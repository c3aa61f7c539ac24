// The conversion of workers into warriors and back at a building: a spell
// entity that selects its target alone (the building) among the caster's
// friends. A worker that casts it becomes the warrior type (the veteran
// type once its player has researched the named research) and uses up one
// of the building's conversions; a warrior becomes the worker type again
// and gives one back. A building that has none left to give, or none left
// to take back, stops what it does and refuses.
//
// The building's conversions are kept in its OnBuild data: the count in the
// second of its two counters (saved with the part), the limit in the first
// of the two values the part copies from its type's OnBuild shell; a site
// that is still clearing its ground or not yet built converts nothing.
//
// Saved: the spell entity's record, then the worker, warrior, veteran and
// research type keys (index and unique id, 8 bytes each).
#pragma once

#include "spells/area/AreaVariants.h"

// The entity message about a building whose conversion the Morph
// controller does not allow (its value: the building's owner).
inline constexpr BYTE kConversionRefusedMessage = 28;
// Queued products of this type count as conversions already under way.
inline constexpr DWORD kConversionQueuedTypeUid = 312450879;

class CSpellWorkerToWarrior : public CSpellAreaVariant {
 public:
  CSpellWorkerToWarrior(const SEntityTypeKey& worker, const SEntityTypeKey& warrior, const SEntityTypeKey& veteran,
                        const SEntityTypeKey& research);
  explicit CSpellWorkerToWarrior(Loaded) : CSpellAreaVariant(Loaded{}) {}
  CSpellWorkerToWarrior(const CSpellWorkerToWarrior& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellWorkerToWarrior, "CSpellWorkerToWarrior")
  const char* GetClassName() const override { return "CSpellWorkerToWarrior"; }
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);
  void LoadFields(CXxxMemStream& stream);

  // Converts the caster of the cast at the building (the candidate).
  bool AcceptEntity(SActionContext* pContext, SEntity* pEntity) override;

  SEntityTypeKey m_Worker;
  SEntityTypeKey m_Warrior;
  SEntityTypeKey m_Veteran;
  SEntityTypeKey m_Research;
};

// The building's conversion count and limit (0 without OnBuild data).
LONG GetConversionCount(const SEntity* building);
DWORD GetConversionLimit(const SEntity* building);

// Sets the creator of the row 30003.
void XxxRegisterWorkerToWarriorBuilder();
