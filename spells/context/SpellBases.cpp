/*
 * Gives spells and researches their common behaviour: Execute hands the context to the virtual
 * Apply, which does nothing unless overridden, and answers 0. The base parameter accessors answer
 * shared static objects, so callers get an address and not null.
 */
#include "spells/context/SpellBases.h"

#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"

namespace {

const CVirtualClassCreator s_SpellActionCreator("CSpellAction", &CSpellAction::Create);

// What the accessors answer for an index the spell does not own.
_TgActElement* s_pSpellNoElement = nullptr;
SActionTextParam s_SpellNoText;
SVisualSet s_SpellNoVisualSet;

}  // namespace

DWORD CSpell::Execute(SActionContext* pContext) {
  Apply(pContext);
  return 0;
}

void CSpell::Apply(SActionContext*) {}

_TgActElement** CSpell::GetElementParam(int) {
  // Cleared at each call because a caller may have stored something through the returned address.
  s_pSpellNoElement = nullptr;
  return &s_pSpellNoElement;
}

SActionTextParam* CSpell::GetTextParam(int) { return &s_SpellNoText; }

void CSpellAction::Serialize(CXxxMemStream& stream) {
  if (stream.IsSaving()) SaveClassId(stream);
}

_VirtualStruct* CSpellAction::Create(CXxxMemStream&) { return XxxNewStruct<CSpellAction>(0); }

SVisualSet* CSpellAction::GetVisualSetParam(int) { return &s_SpellNoVisualSet; }

DWORD CResearch::Execute(SActionContext* pContext) {
  Apply(pContext);
  return 0;
}

void CResearch::Apply(SActionContext*) {}
