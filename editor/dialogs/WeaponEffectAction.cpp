/*
 * Adapts a tree of effect kinds to the weapon target action interface by holding an edited tree
 * beside a baseline clone. Comparing and writing work on the difference between the two, while
 * reading changes the edited tree alone. Conversion to and from action chains needs a text table,
 * so SetTextTable must run before FromChain can give a result.
 */
#include "editor/dialogs/WeaponEffectAction.h"

#include "files/ChunkArchive.h"
#include "gamedata/entities/EntityTypeTable.h"

namespace {

// Actions from FromChain keep this pointer, so the table must outlive them; setting another one
// later doesn't reach them.
const CEntityTypeTable* g_pActionTexts = nullptr;

}  // namespace

CWeaponEffectAction::CWeaponEffectAction(CSpellEffectKind* root, const CEntityTypeTable* texts) : m_pTexts(texts) {
  m_Pair.m_pEdit = root;
  m_Pair.m_pKind = root != nullptr ? root->Clone() : nullptr;
}

CWeaponEffectAction::CWeaponEffectAction(const CWeaponEffectAction& other)
    : m_Pair(other.m_Pair), m_pTexts(other.m_pTexts) {}

std::unique_ptr<IWeaponTargetAction> CWeaponEffectAction::Copy() const {
  return std::make_unique<CWeaponEffectAction>(*this);
}

bool CWeaponEffectAction::IsUnchanged() const {
  // Two missing trees count as unchanged, just one missing as changed; Equals needs both.
  if (m_Pair.m_pEdit == nullptr || m_Pair.m_pKind == nullptr) return m_Pair.m_pEdit == m_Pair.m_pKind;
  return m_Pair.m_pEdit->Equals(*m_Pair.m_pKind) != 0;
}

DWORD CWeaponEffectAction::TypeId() const { return m_Pair.m_pEdit != nullptr ? m_Pair.m_pEdit->GetKindId() : 0; }

void CWeaponEffectAction::Write(CChunkArchive& archive) const {
  if (m_Pair.m_pEdit != nullptr) m_Pair.m_pEdit->WriteChanged(archive, m_Pair.m_pKind);
}

void CWeaponEffectAction::Read(CChunkArchive& archive) {
  if (m_Pair.m_pEdit != nullptr) {
    m_Pair.m_pEdit->Read(archive);
  } else {
    // With no tree to read into, the chunk is still passed over so that the next read starts
    // behind it.
    archive.SkipChunk();
  }
}

void CWeaponEffectAction::ApplyToChain(SActionTreeRef& chain) const {
  // The action's own table wins over the shared one; with neither, the chain stays as it is.
  const CEntityTypeTable* texts = m_pTexts != nullptr ? m_pTexts : g_pActionTexts;
  if (texts != nullptr) m_Pair.ApplyToActionTree(chain, *texts);
}

std::unique_ptr<IWeaponTargetAction> CWeaponEffectAction::FromChain(const SActionTreeRef& chain) {
  if (g_pActionTexts == nullptr) return nullptr;
  auto action = std::make_unique<CWeaponEffectAction>(nullptr, g_pActionTexts);
  action->m_Pair.BuildFromText(chain, *g_pActionTexts);
  if (action->m_Pair.m_pEdit == nullptr) return nullptr;
  return action;
}

void CWeaponEffectAction::SetTextTable(const CEntityTypeTable* texts) { g_pActionTexts = texts; }

CSpellEffectKind* WeaponActionRoot(const SWeaponOverride& record) {
  // The cast gives null for an empty record as well as for another kind of action.
  const auto* action = dynamic_cast<const CWeaponEffectAction*>(record.pTargetAction.get());
  return action != nullptr ? action->Root() : nullptr;
}
