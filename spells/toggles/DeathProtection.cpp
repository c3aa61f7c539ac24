/*
 * Refills a carrier's hit points at the price of a charge and reports how many charges remain.
 * Apply finds the carrier in the context, lets Protect do the work and hands the count back
 * through the same context, where the caller can see that the amulet is used up. The count is part
 * of the object's state: it is copied and saved with it, so a loaded amulet goes on where it
 * stopped.
 */
#include "spells/toggles/DeathProtection.h"

#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionFactory.h"
#include "world/entities/Entity.h"

namespace {

const CVirtualClassCreator s_AmuletCreator("CToggleSpellAction_DEMAmulett", &CToggleSpellAction_DEMAmulett::Create);

// The words in front of the charges: three base words, the chain pointer
// and the visual set's light source, flags and item array.
constexpr DWORD kAmuletWordsBeforeCharges = 7;

// 10334: one charge, no chain, an empty visual set.
_TgActionChain* BuildAmulet(const SActionElementInfo&, CActionParamList&) {
  _TgActionChain* chain = XxxNewStruct<_TgActionChain>(0);
  try {
    chain->AddElement(XxxNewStruct<CToggleSpellAction_DEMAmulett>(0));
  } catch (...) {
    chain->Delete();
    throw;
  }
  return chain;
}

}  // namespace

CToggleSpellAction_DEMAmulett::CToggleSpellAction_DEMAmulett(const CToggleSpellAction_DEMAmulett& other)
    : CSpellAction(other), m_vsEffect(other.m_vsEffect), m_dwCharges(other.m_dwCharges) {
  if (other.m_pAction != nullptr) m_pAction = static_cast<_TgActElement*>(other.m_pAction->Clone());
}

CToggleSpellAction_DEMAmulett::~CToggleSpellAction_DEMAmulett() {
  if (m_pAction != nullptr) m_pAction->Delete();
}

void CToggleSpellAction_DEMAmulett::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  // Seven zero words and the charges make up the 32 bytes of kAmuletImageBytes, which is why
  // Create skips 28 and reads the last four.
  for (DWORD i = 0; i < kAmuletWordsBeforeCharges; ++i) XxxWriteDword(stream, 0);
  XxxWriteDword(stream, m_dwCharges);
  SerializeTgActionChainPtr(&m_pAction, stream);
  m_vsEffect.Serialize(stream);
}

_VirtualStruct* CToggleSpellAction_DEMAmulett::Create(CXxxMemStream& stream) {
  stream.EnsureReadable(kAmuletImageBytes);
  stream.Skip(kAmuletImageBytes - 4);
  auto* amulet = XxxNewStruct<CToggleSpellAction_DEMAmulett>(0);
  try {
    amulet->m_dwCharges = XxxReadDword(stream);
    SerializeTgActionChainPtr(&amulet->m_pAction, stream);
    amulet->m_vsEffect.Release();
    amulet->m_vsEffect.Serialize(stream);
  } catch (...) {
    amulet->Delete();
    throw;
  }
  return amulet;
}

void CToggleSpellAction_DEMAmulett::Apply(SActionContext* pContext) {
  if (pContext == nullptr) return;
  SEntity* carrier = GetContextTarget(pContext);
  if (carrier == nullptr) return;
  Protect(carrier);
  // Read after Protect has spent the charge: an amulet with one charge reports 0, one with three
  // reports 2.
  pContext->fTotalA = static_cast<float>(m_dwCharges);
}

void CToggleSpellAction_DEMAmulett::Protect(SEntity* pEntity) {
  if (pEntity == nullptr) return;
  pEntity->SetHp(pEntity->fMaxHp);
  // The count is unsigned, so at 0 it must not be counted down or it would wrap to the largest
  // value.
  if (m_dwCharges > 0) --m_dwCharges;
}

_TgActElement** CToggleSpellAction_DEMAmulett::GetElementParam(int index) {
  return index == 0 ? &m_pAction : CSpellAction::GetElementParam(index);
}

SVisualSet* CToggleSpellAction_DEMAmulett::GetVisualSetParam(int index) {
  return index == 0 ? &m_vsEffect : CSpellAction::GetVisualSetParam(index);
}

void XxxRegisterDeathProtectionBuilders() { SetActionElementCreator(10334, &BuildAmulet); }
