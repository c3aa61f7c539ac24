// Spell-effect kinds and the pair of them that entity-type shell records
// hold. A kind is an editable summary of one node of an action-tree
// definition (the tunable numbers of a damage, heal, summon, ...); the pair
// keeps the kind as parsed and a working copy that callers change, and
// stores only what the copy changed.
#pragma once

#include "platform/win32/Win32Types.h"

class CChunkArchive;
class CEntityTypeTable;
struct ActionTreeNode;
struct SActionTreeRef;

class CSpellEffectKind {
 public:
  CSpellEffectKind() = default;
  CSpellEffectKind(const CSpellEffectKind&) = default;
  CSpellEffectKind& operator=(const CSpellEffectKind&) = default;
  virtual ~CSpellEffectKind() = default;

  // A new kind of the same class with the same values (nested kinds too).
  virtual CSpellEffectKind* Clone() const = 0;
  // The element id of the node type the kind summarises.
  virtual DWORD GetKindId() const = 0;
  virtual const char* GetName() const = 0;
  // 1 when the compared fields are equal, else 0.
  virtual int Equals(const CSpellEffectKind& other) const = 0;
  // Every field that differs from the reference's, as chunks.
  virtual void WriteChanged(CChunkArchive& ar, const CSpellEffectKind* pReference) const = 0;
  // Reads chunks to the end of the current block: known ones into the
  // fields, others skipped.
  virtual void Read(CChunkArchive& ar) = 0;
  // The fields from the words of a parsed node; false when they cannot be.
  virtual bool ParseText(const ActionTreeNode* pNode) = 0;
  // The fields back into the words of such a node, in place.
  virtual void FormatText(ActionTreeNode* pNode) const = 0;
};

// Two owned kinds: m_pKind as parsed, m_pEdit the working copy. Either may
// be none.
struct SEffectKindPair {
  SEffectKindPair() = default;
  // Clones both of the other's kinds (none stays none).
  SEffectKindPair(const SEffectKindPair& other);
  // Deletes both own kinds first, then clones the other's.
  SEffectKindPair& operator=(const SEffectKindPair& other);
  ~SEffectKindPair() { Destroy(); }

  // Both none (nothing is deleted).
  void Clear() {
    m_pKind = nullptr;
    m_pEdit = nullptr;
  }
  // Deletes both kinds; both none.
  void Destroy();
  // A block with the working copy's kind id holding what it changed against
  // the parsed kind. Nothing without a working copy.
  void WriteChanged(CChunkArchive& ar) const;
  // Inside the current block: a block of the working copy's kind id is read
  // by it, every other item skipped. Without a working copy the current
  // item is skipped whole.
  void Read(CChunkArchive& ar);
  // Deletes both kinds; when the reference names a definition text of the
  // table, the kind of its root node as parsed (m_pKind) and a clone
  // (m_pEdit); both none when the root has no kind or does not parse.
  void BuildFromText(const SActionTreeRef& ref, const CEntityTypeTable& texts);
  // The reference's chain is deleted and the reference cleared; its
  // definition text is parsed, the working copy written into the parsed
  // node, and the chain built from that node becomes the reference's (text
  // index 0). A malformed text or a refused build leaves it cleared.
  void ApplyToActionTree(SActionTreeRef& ref, const CEntityTypeTable& texts) const;

  CSpellEffectKind* m_pKind = nullptr;
  CSpellEffectKind* m_pEdit = nullptr;
};
