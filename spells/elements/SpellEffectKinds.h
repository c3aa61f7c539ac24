// The spell-effect kinds of the node types that carry an effect's tunable
// numbers: each reads its fields out of a parsed node's words, compares and
// stores what changed as chunks, and writes the fields back into the words.
// The "Special" kind holds the kind of its nested node, the "Array" kind one
// kind for each child of a root chain node.
#pragma once

#include <memory>
#include <vector>

#include "spells/elements/EffectKindPair.h"

// The kind ids with a kind (the node types' element ids; the root chain's
// id for "Array").
inline constexpr DWORD kSpecialKindId = 10099;
inline constexpr DWORD kArrayKindId = 1000000;
// The "Special" kind keeps these bits of its flag word; the others stay.
inline constexpr DWORD kSpecialKindFlagMask = 0x18;

// What one field of a kind holds and how it is written.
enum ESpellEffectFieldType : BYTE {
  kEffectFieldDamageType,  // index and unique id; chunk: the unique id
  kEffectFieldEntityType,  // index and unique id; chunk: the unique id
  kEffectFieldFloat,       // "%g"
  kEffectFieldInt,         // "%d"
  kEffectFieldByte,        // "%u"; a 1-byte chunk
  kEffectFieldUnsigned,    // "%u"; a 4-byte chunk
};

struct SSpellEffectField {
  ESpellEffectFieldType eType = kEffectFieldFloat;
  DWORD dwIndex = 0;     // the type's index
  DWORD dwUniqueId = 0;  // the type's unique id
  float fValue = 0.0f;
  LONG iValue = 0;       // int, byte and unsigned values
};

// The layout of one kind: its id, name and fields with the word each is
// read from, the words each is written to and its chunk id.
struct SSpellEffectFieldLayout {
  ESpellEffectFieldType eType;
  int iReadWord;
  int aiWriteWords[3];  // -1 ends the list
  DWORD dwChunkId;
};
struct SSpellEffectKindLayout {
  DWORD dwKindId;
  const char* pszName;
  int iFieldCount;
  SSpellEffectFieldLayout aFields[6];
};

// The kinds whose fields are all plain words.
class CFieldEffectKind : public CSpellEffectKind {
 public:
  explicit CFieldEffectKind(const SSpellEffectKindLayout& layout);
  CSpellEffectKind* Clone() const override { return new CFieldEffectKind(*this); }
  DWORD GetKindId() const override { return m_pLayout->dwKindId; }
  const char* GetName() const override { return m_pLayout->pszName; }
  int Equals(const CSpellEffectKind& other) const override;
  void WriteChanged(CChunkArchive& ar, const CSpellEffectKind* pReference) const override;
  void Read(CChunkArchive& ar) override;
  bool ParseText(const ActionTreeNode* pNode) override;
  void FormatText(ActionTreeNode* pNode) const override;

  const SSpellEffectFieldLayout& LayoutOf(int i) const { return m_pLayout->aFields[i]; }
  int GetFieldCount() const { return m_pLayout->iFieldCount; }
  SSpellEffectField m_aFields[6];

 protected:
  // One known chunk of the kind's own: true when it was taken.
  bool ReadFieldChunk(CChunkArchive& ar, DWORD id, DWORD size);

 private:
  const SSpellEffectKindLayout* m_pLayout;
};

// "Special": two bytes, a float, a damage type, the nested kind of word 4
// and the bits 0x08 and 0x10 of word 5.
class CSpecialEffectKind : public CFieldEffectKind {
 public:
  CSpecialEffectKind();
  CSpecialEffectKind(const CSpecialEffectKind& other);
  CSpellEffectKind* Clone() const override { return new CSpecialEffectKind(*this); }
  int Equals(const CSpellEffectKind& other) const override;
  void WriteChanged(CChunkArchive& ar, const CSpellEffectKind* pReference) const override;
  void Read(CChunkArchive& ar) override;
  bool ParseText(const ActionTreeNode* pNode) override;
  void FormatText(ActionTreeNode* pNode) const override;

  std::unique_ptr<CSpellEffectKind> m_pNested;
};

// "Array": one kind for each child of a root node that has one.
class CArrayEffectKind : public CSpellEffectKind {
 public:
  CArrayEffectKind() = default;
  CArrayEffectKind(const CArrayEffectKind& other);
  CSpellEffectKind* Clone() const override { return new CArrayEffectKind(*this); }
  DWORD GetKindId() const override { return kArrayKindId; }
  const char* GetName() const override { return "Array"; }
  int Equals(const CSpellEffectKind& other) const override;
  void WriteChanged(CChunkArchive& ar, const CSpellEffectKind* pReference) const override;
  void Read(CChunkArchive& ar) override;
  bool ParseText(const ActionTreeNode* pNode) override;
  void FormatText(ActionTreeNode* pNode) const override;

  int GetCount() const { return static_cast<int>(m_Kinds.size()); }
  CSpellEffectKind* GetAt(int i) const { return m_Kinds[static_cast<std::size_t>(i)].get(); }
  std::vector<std::unique_ptr<CSpellEffectKind>> m_Kinds;
};

// A new kind for the id (values empty), or null for an id without one.
CSpellEffectKind* CreateSpellEffectKind(DWORD kindId);

// Reads the chunks of a block into the kind of that block's id when the
// ids match; every other item is skipped. For nested kinds (the "Special"
// kind's block 50, the "Array" kind's block 20).
void ReadNestedKindBlock(CChunkArchive& ar, CSpellEffectKind* pKind);
