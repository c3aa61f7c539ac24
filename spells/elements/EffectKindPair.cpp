#include "spells/elements/EffectKindPair.h"

#include <memory>

#include "files/ChunkArchive.h"
#include "gamedata/actions/ActionDefinition.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/entities/ShellArchive.h"
#include "spells/elements/SpellEffectKinds.h"

namespace {

CSpellEffectKind* CloneKind(const CSpellEffectKind* pKind) { return pKind != nullptr ? pKind->Clone() : nullptr; }

}  // namespace

SEffectKindPair::SEffectKindPair(const SEffectKindPair& other)
    : m_pKind(CloneKind(other.m_pKind)), m_pEdit(CloneKind(other.m_pEdit)) {}

SEffectKindPair& SEffectKindPair::operator=(const SEffectKindPair& other) {
  if (this == &other) return *this;
  Destroy();
  m_pKind = CloneKind(other.m_pKind);
  m_pEdit = CloneKind(other.m_pEdit);
  return *this;
}

void SEffectKindPair::Destroy() {
  delete m_pKind;
  delete m_pEdit;
  m_pKind = nullptr;
  m_pEdit = nullptr;
}

void SEffectKindPair::WriteChanged(CChunkArchive& ar) const {
  if (m_pEdit == nullptr) return;
  ar.BeginBlock(m_pEdit->GetKindId());
  m_pEdit->WriteChanged(ar, m_pKind);
  ar.EndBlock();
}

void SEffectKindPair::Read(CChunkArchive& ar) {
  if (m_pEdit == nullptr) {
    ar.SkipChunk();
    return;
  }
  const DWORD kindId = m_pEdit->GetKindId();
  for (;;) {
    DWORD size = 0;
    const DWORD id = ar.ReadChunkHeader(&size);
    if (id == 0) return;
    // Only a block holds a kind's chunks; a data chunk of that id is skipped.
    if (id == kindId && ar.PendingIsBlock()) {
      m_pEdit->Read(ar);
    } else {
      ar.SkipChunk();
    }
  }
}

void SEffectKindPair::BuildFromText(const SActionTreeRef& ref, const CEntityTypeTable& texts) {
  Destroy();
  if (!ref.IsSet()) return;
  const char* text = texts.GetActionChainText(ref.iIndex);
  if (text == nullptr) return;
  ActionTreeNode root;
  ParseActionTreeText(&root, text);
  std::unique_ptr<CSpellEffectKind> kind(CreateSpellEffectKind(static_cast<DWORD>(root.iId)));
  if (kind == nullptr || !kind->ParseText(&root)) return;
  m_pEdit = kind->Clone();
  m_pKind = kind.release();
}

void SEffectKindPair::ApplyToActionTree(SActionTreeRef& ref, const CEntityTypeTable& texts) const {
  const char* text = ref.IsSet() ? texts.GetActionChainText(ref.iIndex) : nullptr;
  ref.ReleaseChain();
  ref.iIndex = 0;
  if (text == nullptr || m_pEdit == nullptr) return;
  ActionTreeNode root;
  ParseActionTreeText(&root, text);
  m_pEdit->FormatText(&root);
  BuildActionTree(&root, nullptr);
  _TgActElement* built = root.pObject;
  root.pObject = nullptr;
  EnsureChain(&built);
  ref.pChain = static_cast<_TgActionChain*>(built);
}
