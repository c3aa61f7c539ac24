/*
 * Manages two owned effect kinds as one value: copying clones both, and either may be null.
 * Archive traffic goes through m_pEdit alone, which is written as a block under its kind id and
 * filled again from blocks of that id.
 */
#include "spells/EffectKindPair.h"

#include "files/ChunkArchive.h"

namespace {

CSpellEffectKind* CloneKind(const CSpellEffectKind* pKind) { return pKind != nullptr ? pKind->Clone() : nullptr; }

}  // namespace

SEffectKindPair::SEffectKindPair(const SEffectKindPair& other)
    : m_pKind(CloneKind(other.m_pKind)), m_pEdit(CloneKind(other.m_pEdit)) {}

SEffectKindPair& SEffectKindPair::operator=(const SEffectKindPair& other) {
  // On self-assignment Destroy would free the very objects that are about to be cloned.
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
    // Id 0 marks the end of the chunks.
    if (id == 0) return;
    // Only a block holds a kind's chunks; a data chunk of that id is skipped.
    if (id == kindId && ar.PendingIsBlock()) {
      m_pEdit->Read(ar);
    } else {
      ar.SkipChunk();
    }
  }
}
