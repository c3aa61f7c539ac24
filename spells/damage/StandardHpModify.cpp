/*
 * Changes a target's hit points by an amount drawn in advance from a range, as damage or as
 * healing. Static objects register the row builders and the loader, and the builders wrap one
 * element in a chain. The element always holds its next amount: Execute and CanApply hand that
 * stored amount to the damage routine, and Refresh replaces it from the global synchronised
 * generator. Because that generator is shared, the number and order of draws matter as much as
 * their results. The remaining code saves the element, describes it, alters its range or finds it
 * inside chains.
 */
#include "spells/damage/StandardHpModify.h"

#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionFactory.h"
#include "gameserver/server/SyncRand.h"
#include "spells/context/ActionContext.h"
#include "spells/damage/VisualEffects.h"
#include <cstdio>
#include <cstring>

#include "core/system/FloatRounding.h"
#include "files/StringBuffer.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/combat/Damage.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "gamedata/entities/EntityType.h"

namespace {

const CVirtualClassCreator s_StandardHpModifyCreator(kStandardHpModifyClass, &_TAE_StandardHpModify::Create);

// The builders of the plain hit-point changes of the game data's trees:
// 10002 (damage type, minimum, maximum and three ignored values) and 10001
// (damage type and one amount, its minimum and maximum alike) make a
// damaging element, 10044 (damage type, amount) a healing one; 30001 and
// 30002 (damage type, amount, hit visual type) heal and damage with a hit
// visual: its index and, as the show word, its unique id.
_TgActionChain* StandardHpModifyBuild(const SActionElementInfo& info, CActionParamList& params) {
  // Parameters that are missing count as 0. Row 10002 with 10 and 20 gives the range 10 to 20,
  // while row 10001 with 15 gives 15 to 15.
  const int count = params.GetCount();
  const DWORD damageType = count > 0 ? params[0].ref.dwValue : 0;
  const float minimum = count > 1 ? params[1].fValue : 0.0f;
  // In every row but 10002 the amount is both ends of the range; for 30001 and 30002 the third
  // parameter is the hit visual, so it must not be read as a maximum.
  const bool single = info.iId != 10002;
  const float maximum = single ? minimum : (count > 2 ? params[2].fValue : 0.0f);
  const BYTE mode = info.iId == 10044 || info.iId == 30001 ? 2 : 1;
  _TgActionChain* chain = BuildStandardHpModify(damageType, minimum, maximum, mode);
  if (info.iId == 30001 || info.iId == 30002) {
    // The cast relies on BuildStandardHpModify placing one element of exactly this class at index
    // 0.
    auto* element = static_cast<_TAE_StandardHpModify*>(chain->GetElementAt(0));
    element->m_dwHitVisualType = count > 2 ? params[2].ref.dwValue : 0;
    element->m_dwShowHitVisual = count > 2 ? params[2].ref.dwUniqueId : 0;
  }
  return chain;
}

// The constructor of the static object below does the registering during static initialisation, so
// no start-up code has to call it.
struct SStandardHpModifyBuilders {
  SStandardHpModifyBuilders() {
    SetActionElementCreator(10001, &StandardHpModifyBuild);
    SetActionElementCreator(10002, &StandardHpModifyBuild);
    SetActionElementCreator(10044, &StandardHpModifyBuild);
    SetActionElementCreator(30001, &StandardHpModifyBuild);
    SetActionElementCreator(30002, &StandardHpModifyBuild);
  }
};
const SStandardHpModifyBuilders s_StandardHpModifyBuilders;

}  // namespace

_TgActionChain* BuildStandardHpModify(DWORD damageType, float minimum, float maximum, BYTE mode) {
  _TgActionChain* chain = XxxNewStruct<_TgActionChain>(0);
  try {
    chain->AddElement(XxxNewStruct<_TAE_StandardHpModify>(0, damageType, minimum, maximum, mode));
  } catch (...) {
    // A chain that could not be filled is released before the exception goes on to the caller.
    chain->Delete();
    throw;
  }
  return chain;
}

// The first amount is drawn here, so constructing an element with a real range already advances
// the shared generator.
_TAE_StandardHpModify::_TAE_StandardHpModify(DWORD damageType, float minimum, float maximum, BYTE mode)
    : m_dwDamageType(damageType),
      m_fMin(minimum),
      m_fMax(maximum),
      m_fMean((minimum + maximum) * 0.5f),
      m_bMode(mode),
      m_fAmount(minimum) {
  Refresh();
}

DWORD _TAE_StandardHpModify::Execute(SActionContext* pContext) {
  if (pContext == nullptr) return 0;
  // Mode 3 skips the change and goes straight to the draw below.
  if (pContext->dwMode != 3) {
    SEntity* target = GetContextTarget(pContext);
    // The chain kills the target after the element (keep-alive), and the
    // victim reacts to the hit.
    if (target != nullptr && m_fAmount != 0.0f) {
      const float change =
          DealDamage(GetContextCaster(pContext), target, m_dwDamageType, m_fAmount, m_bMode, pContext, 1, 0, 1);
      // An estimate may report a change too, but only an acting run shows anything.
      if (pContext->dwMode == 1 && change != 0.0f) ShowHitVisual(target);
    }
  }
  // An estimate keeps the stored amount, so the acting run after it deals the very amount that was
  // estimated.
  if (pContext->dwMode == 1 || pContext->dwMode == 3) Refresh();
  return 0;
}

void _TAE_StandardHpModify::ShowHitVisual(SEntity* target) const {
  // The show word only switches the visual on; the type is looked up by the separate index.
  if (m_dwShowHitVisual == 0 || target == nullptr) return;
  const SEntityType* type = GetEntityType(static_cast<int>(m_dwHitVisualType));
  if (type == nullptr) return;
  AttachVisualEffect(target, &type->vsHitVisual, kEffectAnimationLength);
}

void _TAE_StandardHpModify::Refresh() {
  // A fixed amount returns without drawing. Taking a number here as well would shift every later
  // draw from the shared generator.
  if (m_fMax == m_fMin) {
    m_fAmount = m_fMin;
    return;
  }
  CSyncRand& rand = CSyncRand::st_Global;
  if (!rand.HasTable()) {
    m_fAmount = m_fMin;
    return;
  }
  // The record scale turns the raw number into the fraction that AmountFor expects.
  m_fAmount = AmountFor(static_cast<float>(rand.Next()) * rand.m_fRecScale);
}

float _TAE_StandardHpModify::AmountFor(float u) const {
  // For 10 to 20 with mean 15, a fraction of 0.8 gives 18 and stays. A fraction of 0.2 gives 12
  // and becomes 10 + 15 - 12 = 13; 0.5 gives 15 and becomes 10. The lower half is mirrored within
  // itself, so the result stays in the range as long as the mean is its midpoint.
  const float l = m_fMin + u * (m_fMax - m_fMin);
  return l > m_fMean ? l : m_fMin + m_fMean - l;
}

void _TAE_StandardHpModify::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  // Eleven four-byte words follow the class id, which makes the 44 bytes that Create asks for. A
  // field added here needs the same place in Create and a larger record size.
  XxxWriteDword(stream, 0);
  XxxWriteDword(stream, 0);
  XxxWriteDword(stream, dwReserved);
  XxxWriteDword(stream, m_dwDamageType);
  XxxWriteFloat(stream, m_fMin);
  XxxWriteFloat(stream, m_fMax);
  XxxWriteFloat(stream, m_fMean);
  XxxWriteDword(stream, m_bMode);
  XxxWriteFloat(stream, m_fAmount);
  XxxWriteDword(stream, m_dwHitVisualType);
  XxxWriteDword(stream, m_dwShowHitVisual);
}

_VirtualStruct* _TAE_StandardHpModify::Create(CXxxMemStream& stream) {
  // The whole image is there before anything is made (and nothing is drawn).
  stream.EnsureReadable(kStandardHpModifyRecordSize);
  XxxReadDword(stream);
  XxxReadDword(stream);
  const DWORD reserved = XxxReadDword(stream);
  const DWORD damageType = XxxReadDword(stream);
  const float minimum = XxxReadFloat(stream);
  const float maximum = XxxReadFloat(stream);
  const float mean = XxxReadFloat(stream);
  const DWORD mode = XxxReadDword(stream);
  const float amount = XxxReadFloat(stream);
  const DWORD hitVisualType = XxxReadDword(stream);
  const DWORD showHitVisual = XxxReadDword(stream);
  // The Loaded constructor skips Refresh: the saved amount is restored as it was, and loading does
  // not advance the shared generator.
  auto* element = XxxNewStruct<_TAE_StandardHpModify>(0, _TAE_StandardHpModify::Loaded());
  element->dwReserved = reserved;
  element->m_dwDamageType = damageType;
  element->m_fMin = minimum;
  element->m_fMax = maximum;
  element->m_fMean = mean;
  element->m_bMode = static_cast<BYTE>(mode);
  element->m_fAmount = amount;
  element->m_dwHitVisualType = hitVisualType;
  element->m_dwShowHitVisual = showHitVisual;
  return element;
}

float _TAE_StandardHpModify::ComputeBonus(const SEntity* entity) const {
  const CAttackPart* part = CAAttack::GetAttackPart(entity);
  if (part == nullptr) return 0.0f;
  // The modifiers work on a copy of the midpoint, and the difference is the bonus: a midpoint of
  // 15 raised to 18 gives 3. It is negative when they lower the amount.
  const float middle = (m_fMin + m_fMax) * 0.5f;
  float modified = middle;
  part->m_DamageModify.Apply(m_dwDamageType, modified);
  return modified - middle;
}

void _TAE_StandardHpModify::CollectInfo(void* pInfo) {
  // The untyped pointer must be an SDamageInfoRecord. Entries are appended, so the elements of one
  // chain can build up a common list.
  auto* record = static_cast<SDamageInfoRecord*>(pInfo);
  if (record == nullptr || record->pList == nullptr || CAAttack::GetAttackPart(record->pEntity) == nullptr) return;
  record->pList->push_back({m_fMin, m_fMax, ComputeBonus(record->pEntity), m_dwDamageType});
}

void _TAE_StandardHpModify::Describe(CStringBuffer* pText, DWORD dwFlags, SEntity* pEntity) {
  if (pText == nullptr) return;
  char line[96];
  if ((dwFlags & 2) == 0) {
    // Joins the parts of several elements: a range of 10 to 20 followed by a fixed 5 reads "10 -
    // 20 +5 ".
    if (pText->GetLength() > 1) pText->Append("+");
    if (m_fMin == m_fMax)
      std::snprintf(line, sizeof line, "%.0f ", static_cast<double>(m_fMin));
    else
      std::snprintf(line, sizeof line, "%.0f - %.0f ", static_cast<double>(m_fMin), static_cast<double>(m_fMax));
    pText->Append(line);
    return;
  }
  if (CAAttack::GetAttackPart(pEntity) == nullptr) return;
  // The bonus becomes a whole number before the test, so one that rounds to 0 prints nothing. The
  // sign comes from the format, hence the absolute value.
  const LONG bonus = XxxFloatToInt(ComputeBonus(pEntity));
  if (bonus == 0) return;
  std::snprintf(line, sizeof line, bonus > 0 ? "+%.0f" : "-%.0f", static_cast<double>(bonus > 0 ? bonus : -bonus));
  pText->Append(line);
}

DWORD _TAE_StandardHpModify::ModifyValues(float* pValues) {
  if (pValues == nullptr) return 0;
  // Expects two floats. The mean moves by their average and so stays the midpoint: 10 to 20 with
  // +2 and +4 becomes 12 to 24, and the mean goes from 15 to 18.
  m_fMin += pValues[0];
  m_fMax += pValues[1];
  m_fMean += (pValues[0] + pValues[1]) * 0.5f;
  // The stored amount belongs to the old range and has to be replaced; for a real range this takes
  // a number from the generator.
  Refresh();
  return 0;
}

bool _TAE_StandardHpModify::CanApply(SEntity* pCaster, SEntity* pTarget) {
  if (pTarget == nullptr) return false;
  // An estimating context: the amount is computed, nothing is changed.
  SActionContext estimate;
  // With every field cleared first, only the mode and kind set below reach the damage routine as
  // non-zero values.
  std::memset(&estimate, 0, sizeof estimate);
  estimate.dwMode = 2;
  estimate.dwKind = 1;
  return DealDamage(pCaster, pTarget, m_dwDamageType, m_fAmount, m_bMode, &estimate, 1, 0, 0) != 0.0f;
}

void _TAE_StandardHpModify::ScaleAmounts(float factor) {
  // The stored amount is scaled with the range, not drawn again, so the generator stays where it
  // is. With factor 2, the range 10 to 20 and amount 13 become 20 to 40 and 26.
  m_fMin *= factor;
  m_fMax *= factor;
  m_fMean *= factor;
  m_fAmount *= factor;
}

void CollectStandardHpModify(_TgActElement* chain, std::vector<_TAE_StandardHpModify*>& out) {
  if (chain == nullptr) return;
  // The pointers collected still belong to their chains and are valid only while those exist.
  // Nested chains are followed to any depth, and null elements end at the test above.
  if (auto* element = dynamic_cast<_TAE_StandardHpModify*>(chain)) {
    out.push_back(element);
    return;
  }
  if (auto* actionChain = dynamic_cast<_TgActionChain*>(chain))
    for (int i = 0; i < actionChain->GetCount(); ++i) CollectStandardHpModify(actionChain->GetElementAt(i), out);
}

_TgActElement* FindActionElement(_TgActElement* chain, const char* className) {
  if (chain == nullptr || className == nullptr) return nullptr;
  // The qualified call bypasses the override of a chain, so this step asks about the element
  // itself and not its contents.
  if (_TgActElement* self = chain->_TgActElement::FindByName(className)) return self;
  auto* actionChain = dynamic_cast<_TgActionChain*>(chain);
  if (actionChain == nullptr) return nullptr;
  // Looks one level deep only, unlike CollectStandardHpModify: an element inside a nested chain is
  // not found.
  for (int i = 0; i < actionChain->GetCount(); ++i) {
    _TgActElement* element = actionChain->GetElementAt(i);
    if (element != nullptr && element->_TgActElement::FindByName(className) != nullptr) return element;
  }
  return nullptr;
}
