/*
 * Builds spell lists and type records in the player's memory, and tears entries and lists down by
 * an explicit destructor call followed by AIFreeObject.
 */
#include "ai/objects/AIWeaponShell.h"

#include "ai/objects/AIP.h"

CAIWeaponShell::~CAIWeaponShell() {
  CAIP* spellType = m_pSpellType;
  m_pSpellType = nullptr;
  if (spellType != nullptr) spellType->Delete();
}

void CAIWeaponShell::Delete() {
  // The block's start is taken before the destructor runs, since dynamic_cast needs the living
  // object to find it.
  void* block = dynamic_cast<void*>(this);
  this->~CAIWeaponShell();
  AIFreeObject(block);
}

CAIClassRegistration* CAIWeaponShell::GetAIClassRegistration() const {
  static CAIClassRegistration s_Registration(AIClassName());
  return &s_Registration;
}

SAISpellList* AINewSpellList(CAIPlayer* player) { return AINew<SAISpellList>(player); }

SAITypeInfo* AINewTypeInfo(CAIPlayer* player, const SEntityType* type) {
  SAITypeInfo* record = AINew<SAITypeInfo>(player);
  record->pType = type;
  return record;
}

void AIReleaseSpellList(SAITypeInfo& record) {
  SAISpellList* list = record.pSpellList;
  if (list == nullptr) return;
  record.pSpellList = nullptr;
  list->~SAISpellList();
  AIFreeObject(list);
}
