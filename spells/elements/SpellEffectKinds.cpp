/*
 * Turns the tunable numbers of effect nodes into typed fields and back, driven by a constexpr
 * table that gives each field its source word, target words and chunk id. CreateSpellEffectKind
 * picks the class for an id, ParseText fills it from a node and FormatText puts the values back
 * into the node's words. Saving works as a difference: WriteChanged stores what differs from a
 * reference kind, and Read lays those chunks over the values already there. Read creates no nested
 * kinds or array entries, so ParseText or Clone must have built them first.
 */
#include "spells/elements/SpellEffectKinds.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/ChunkArchive.h"
#include "gamedata/actions/ActionDefinition.h"
#include "gamedata/actions/ActionFactory.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/GameData.h"
#include "world/entities/EntityTypes.h"

namespace {

constexpr int kKindNoWord = -1;
// These ids are part of the stored form and are shared by the writing and reading code below, so
// changing one makes stored data unreadable to the matching Read.
constexpr DWORD kKindArrayPositionChunk = 10;
constexpr DWORD kKindArrayKindBlock = 20;
// Lies between the chunk ids 40 and 60 of the "Special" row, so the nested block cannot be taken
// for one of that kind's own fields.
constexpr DWORD kKindSpecialNestedBlock = 50;
constexpr int kKindSpecialNestedWord = 4;
constexpr int kKindSpecialFlagsWord = 5;
// Field index and word position differ here: word 4 is the nested node and has no field, so word 5
// lands in field 4. This must stay the index of the last entry in the 10099 row.
constexpr int kKindSpecialFlagsField = 4;

// The arguments are the word to read, up to three words to write and the chunk id. A value may
// fill several words: the float of 10002 is read from word 2 and written to words 1, 2 and 3, so
// all three hold the same number afterwards. Slots with kKindNoWord write nothing, because
// KindWordAt returns null for a negative position.
#define VORNA_DT(read, w0, w1, w2, chunk) {kEffectFieldDamageType, read, {w0, w1, w2}, chunk}
#define VORNA_ET(read, w0, w1, w2, chunk) {kEffectFieldEntityType, read, {w0, w1, w2}, chunk}
#define VORNA_F(read, w0, w1, w2, chunk) {kEffectFieldFloat, read, {w0, w1, w2}, chunk}
#define VORNA_I(read, w0, w1, w2, chunk) {kEffectFieldInt, read, {w0, w1, w2}, chunk}
#define VORNA_B(read, w0, w1, w2, chunk) {kEffectFieldByte, read, {w0, w1, w2}, chunk}


// The kinds, by id.
constexpr SSpellEffectKindLayout s_aKindLayouts[] = {
    {10001, "Damage", 2, {VORNA_DT(0, 0, kKindNoWord, kKindNoWord, 10), VORNA_F(1, 1, kKindNoWord, kKindNoWord, 20)}},
    {10002, "Damage", 2, {VORNA_DT(0, 0, kKindNoWord, kKindNoWord, 10), VORNA_F(2, 1, 2, 3, 20)}},
    {10003, "MP heal", 1, {VORNA_F(0, 0, kKindNoWord, kKindNoWord, 10)}},
    {10034, "Morph", 1, {VORNA_ET(0, 0, kKindNoWord, kKindNoWord, 10)}},
    {10044, "HP heal", 2, {VORNA_DT(0, 0, kKindNoWord, kKindNoWord, 10), VORNA_F(1, 1, kKindNoWord, kKindNoWord, 20)}},
    {10047, "Resurrection", 3, {VORNA_F(0, 0, kKindNoWord, kKindNoWord, 10), VORNA_F(1, 1, kKindNoWord, kKindNoWord, 20), VORNA_I(4, 4, kKindNoWord, kKindNoWord, 30)}},
    {10088,
     "Area damage",
     6,
     {VORNA_DT(0, 0, kKindNoWord, kKindNoWord, 10), VORNA_F(1, 1, 2, kKindNoWord, 20), VORNA_F(3, 3, kKindNoWord, kKindNoWord, 30), VORNA_F(4, 4, 5, kKindNoWord, 40),
      VORNA_F(6, 6, kKindNoWord, kKindNoWord, 50), VORNA_B(7, 7, kKindNoWord, kKindNoWord, 60)}},
    {10089,
     "Half circle area damage",
     6,
     {VORNA_DT(0, 0, kKindNoWord, kKindNoWord, 10), VORNA_F(1, 1, 2, kKindNoWord, 20), VORNA_F(3, 3, kKindNoWord, kKindNoWord, 30), VORNA_F(4, 4, 5, kKindNoWord, 40),
      VORNA_F(6, 6, kKindNoWord, kKindNoWord, 50), VORNA_B(7, 7, kKindNoWord, kKindNoWord, 60)}},
    {10091, "Summon", 3, {VORNA_ET(0, 0, kKindNoWord, kKindNoWord, 10), VORNA_I(1, 1, kKindNoWord, kKindNoWord, 20), VORNA_F(2, 2, kKindNoWord, kKindNoWord, 30)}},
    {10099,
     "Special",
     5,
     {VORNA_B(0, 0, kKindNoWord, kKindNoWord, 10), VORNA_B(1, 1, kKindNoWord, kKindNoWord, 20), VORNA_F(2, 2, kKindNoWord, kKindNoWord, 30), VORNA_DT(3, 3, kKindNoWord, kKindNoWord, 40),
      {kEffectFieldUnsigned, kKindSpecialFlagsWord, {kKindNoWord, kKindNoWord, kKindNoWord}, 60}}},
    {10101, "Sacrifice", 3, {VORNA_DT(0, 0, kKindNoWord, kKindNoWord, 10), VORNA_F(1, 1, kKindNoWord, kKindNoWord, 20), VORNA_F(3, 3, kKindNoWord, kKindNoWord, 30)}},
    {10105, "Raise skeleton", 1, {VORNA_F(3, 3, kKindNoWord, kKindNoWord, 10)}},
    {10111, "Gaseous form", 2, {VORNA_F(0, 0, kKindNoWord, kKindNoWord, 10), VORNA_I(3, 3, kKindNoWord, kKindNoWord, 20)}},
    {10212, "Corrosion", 1, {VORNA_I(2, 2, kKindNoWord, kKindNoWord, 10)}},
    {12000, "HP drain", 3, {VORNA_DT(0, 0, kKindNoWord, kKindNoWord, 10), VORNA_F(1, 1, kKindNoWord, kKindNoWord, 20), VORNA_F(2, 2, kKindNoWord, kKindNoWord, 30)}},
    {12001, "Mana depletion", 3, {VORNA_DT(0, 0, kKindNoWord, kKindNoWord, 10), VORNA_F(1, 1, kKindNoWord, kKindNoWord, 20), VORNA_F(2, 2, kKindNoWord, kKindNoWord, 30)}},
};

#undef VORNA_DT
#undef VORNA_ET
#undef VORNA_F
#undef VORNA_I
#undef VORNA_B

// The result points into the static table, so a kind can keep it for its whole life. Null means
// the id has no row, which is also the case for kArrayKindId.
const SSpellEffectKindLayout* KindFindLayout(DWORD kindId) {
  for (const SSpellEffectKindLayout& layout : s_aKindLayouts)
    if (layout.dwKindId == kindId) return &layout;
  return nullptr;
}

// The word child at the position, or null (missing, or a nested node).
ActionTreeNode* KindWordAt(const ActionTreeNode* node, int position) {
  // Accepts a null node and any position, so callers can pass layout positions, including -1,
  // without checking them first.
  if (node == nullptr || position < 0 || position >= node->Children.GetCount()) return nullptr;
  ActionTreeNode* child = node->Children[position];
  return child != nullptr && child->bWord ? child : nullptr;
}

// The counterpart of KindWordAt for nested nodes: a plain word at the position gives null, as does
// a missing child.
ActionTreeNode* KindNodeAt(const ActionTreeNode* node, int position) {
  if (node == nullptr || position < 0 || position >= node->Children.GetCount()) return nullptr;
  ActionTreeNode* child = node->Children[position];
  return child != nullptr && !child->bWord ? child : nullptr;
}

// Writes the text into the word (the word's buffer holds every formatted
// value; a longer text would be cut, never written past it).
void KindSetWord(ActionTreeNode* word, const char* text) {
  std::snprintf(word->szText, sizeof(word->szText), "%s", text);
}

void KindFormatFloat(char* out, std::size_t size, float value) {
  // "%g" in the C locale, whatever the process's locale.
  const std::to_chars_result r = std::to_chars(out, out + size - 1, value, std::chars_format::general, 6);
  *r.ptr = '\0';
}

void KindFormatField(const SSpellEffectField& field, char* out, std::size_t size) {
  switch (field.eType) {
    case kEffectFieldDamageType:
    case kEffectFieldEntityType:
      // The unique id comes first and the index second: unique id 7 at index 2 gives "{7,2}".
      std::snprintf(out, size, "{%d,%d}", static_cast<int>(field.dwUniqueId), static_cast<int>(field.dwIndex));
      return;
    case kEffectFieldFloat:
      KindFormatFloat(out, size, field.fValue);
      return;
    case kEffectFieldInt:
      std::snprintf(out, size, "%d", static_cast<int>(field.iValue));
      return;
    case kEffectFieldByte:
    case kEffectFieldUnsigned:
      std::snprintf(out, size, "%u", static_cast<unsigned>(field.iValue));
      return;
  }
}

// Converts by the field's own type, which the constructor took from the layout; eType must be set
// before this runs.
void KindParseField(SSpellEffectField& field, const char* word) {
  switch (field.eType) {
    case kEffectFieldDamageType:
    case kEffectFieldEntityType: {
      const SActionRef ref = ActionParseReference(word);
      field.dwIndex = ref.dwValue;
      field.dwUniqueId = ref.dwUniqueId;
      return;
    }
    case kEffectFieldFloat:
      field.fValue = ActionParseFloat(word);
      return;
    case kEffectFieldInt:
    case kEffectFieldUnsigned:
      field.iValue = ActionParseInteger(word, word + std::strlen(word), nullptr);
      return;
    case kEffectFieldByte:
      // The cast keeps the low 8 bits, so a parsed 300 becomes 44. The field then holds just what
      // its 1-byte chunk can store.
      field.iValue = static_cast<BYTE>(ActionParseInteger(word, word + std::strlen(word), nullptr));
      return;
  }
}

// Both fields must have the same type, since only a's type chooses the member to compare.
// KindSameFieldKind ensures this for its callers by requiring equal kind ids.
bool KindFieldsEqual(const SSpellEffectField& a, const SSpellEffectField& b) {
  switch (a.eType) {
    case kEffectFieldDamageType:
    case kEffectFieldEntityType:
      // The index is left out because it is only a position in the current tables and is not
      // stored; the unique id identifies the type.
      return a.dwUniqueId == b.dwUniqueId;
    case kEffectFieldFloat:
      // An exact comparison with no tolerance: any difference in value, however small, counts as a
      // change and is stored.
      return a.fValue == b.fValue;
    default:
      return a.iValue == b.iValue;
  }
}

// Must agree with the sizes KindWriteField writes, because ReadFieldChunk rejects a chunk of
// another size.
DWORD KindChunkSizeOf(ESpellEffectFieldType type) { return type == kEffectFieldByte ? 1 : 4; }

void KindWriteField(CChunkArchive& ar, DWORD id, const SSpellEffectField& field) {
  switch (field.eType) {
    case kEffectFieldDamageType:
    case kEffectFieldEntityType:
      ar.WriteChunk(id, &field.dwUniqueId, 4);
      return;
    case kEffectFieldFloat:
      ar.WriteChunk(id, &field.fValue, 4);
      return;
    case kEffectFieldByte: {
      // Copied into a BYTE first so that the single byte written is the value itself and not a
      // part of the wider LONG.
      const BYTE value = static_cast<BYTE>(field.iValue);
      ar.WriteChunk(id, &value, 1);
      return;
    }
    default:
      ar.WriteChunk(id, &field.iValue, 4);
      return;
  }
}

// The damage type of a unique id: its index, or type 0 (with its unique
// id) when the game data does not hold it.
void KindResolveDamageType(SSpellEffectField& field, DWORD uniqueId) {
  const CDamageResistanceTable& table = g_GameData.m_DamageResistances;
  for (int i = 0; i < table.GetCount(); ++i) {
    if (table.GetAt(i)->dwUniqueId == uniqueId) {
      // The index is looked up anew on each load, so stored data stays valid when the table's
      // order changes: a type that moved from position 2 to 5 gets index 5 with the same unique
      // id.
      field.dwIndex = static_cast<DWORD>(i);
      field.dwUniqueId = uniqueId;
      return;
    }
  }
  field.dwIndex = 0;
  field.dwUniqueId = table.GetCount() > 0 ? table.GetAt(0)->dwUniqueId : 0;
}

// The unique id is taken back from the type that the index leads to, not from the argument, so
// index and id describe the same type. When no type is found there, the unique id becomes 0.
void KindResolveEntityType(SSpellEffectField& field, DWORD uniqueId) {
  const WORD index = GetEntityTypeIndexByUniqueId(uniqueId);
  const SEntityType* type = GetPlayerEntityType(index, 255);
  field.dwIndex = index;
  field.dwUniqueId = type != nullptr ? type->etiIndex.dwUniqueId : 0;
}

// The other kind as a field kind of the same id, or null.
const CFieldEffectKind* KindSameFieldKind(const CSpellEffectKind& self, const CSpellEffectKind* other) {
  if (other == nullptr || other->GetKindId() != self.GetKindId()) return nullptr;
  return dynamic_cast<const CFieldEffectKind*>(other);
}

}  // namespace

// ---- field kinds

CFieldEffectKind::CFieldEffectKind(const SSpellEffectKindLayout& layout) : m_pLayout(&layout) {
  // Only the types are set here; the values keep their defaults until ParseText or Read fills
  // them. iFieldCount must not exceed the six entries of m_aFields.
  for (int i = 0; i < layout.iFieldCount; ++i) m_aFields[i].eType = layout.aFields[i].eType;
}

// Another kind id or class counts as different, not as an error.
int CFieldEffectKind::Equals(const CSpellEffectKind& other) const {
  const CFieldEffectKind* same = KindSameFieldKind(*this, &other);
  if (same == nullptr) return 0;
  for (int i = 0; i < GetFieldCount(); ++i)
    if (!KindFieldsEqual(m_aFields[i], same->m_aFields[i])) return 0;
  return 1;
}

// Without a reference of the same kind id every field is written. With one, a 10001 that differs
// only in its float writes chunk 20 and leaves out chunk 10. Nothing is written when all fields
// match.
void CFieldEffectKind::WriteChanged(CChunkArchive& ar, const CSpellEffectKind* pReference) const {
  const CFieldEffectKind* reference = KindSameFieldKind(*this, pReference);
  for (int i = 0; i < GetFieldCount(); ++i)
    if (reference == nullptr || !KindFieldsEqual(m_aFields[i], reference->m_aFields[i]))
      KindWriteField(ar, LayoutOf(i).dwChunkId, m_aFields[i]);
}

// On false the chunk's data has not been consumed, and the caller must call SkipChunk before it
// reads the next header.
bool CFieldEffectKind::ReadFieldChunk(CChunkArchive& ar, DWORD id, DWORD size) {
  if (ar.PendingIsBlock()) return false;
  for (int i = 0; i < GetFieldCount(); ++i) {
    if (LayoutOf(i).dwChunkId != id) continue;
    SSpellEffectField& field = m_aFields[i];
    // A chunk of another size than the field's is passed over.
    if (size != KindChunkSizeOf(field.eType)) return false;
    // The size test above has to come before this read, as the buffer holds 4 bytes. It starts
    // zeroed, so a 1-byte chunk leaves the upper bytes 0.
    BYTE bytes[4] = {0, 0, 0, 0};
    ar.ReadData(bytes);
    DWORD value = 0;
    std::memcpy(&value, bytes, 4);
    switch (field.eType) {
      case kEffectFieldDamageType:
        KindResolveDamageType(field, value);
        break;
      case kEffectFieldEntityType:
        KindResolveEntityType(field, value);
        break;
      case kEffectFieldFloat:
        std::memcpy(&field.fValue, bytes, 4);
        break;
      case kEffectFieldByte:
        field.iValue = bytes[0];
        break;
      default:
        field.iValue = static_cast<LONG>(value);
        break;
    }
    return true;
  }
  return false;
}

// An id of 0 ends the block. Fields whose chunks are absent keep the values they had, which is
// what lets a partial record work as a set of changes.
void CFieldEffectKind::Read(CChunkArchive& ar) {
  for (;;) {
    DWORD size = 0;
    const DWORD id = ar.ReadChunkHeader(&size);
    if (id == 0) return;
    if (!ReadFieldChunk(ar, id, size)) ar.SkipChunk();
  }
}

bool CFieldEffectKind::ParseText(const ActionTreeNode* pNode) {
  // All words are checked before the first one is parsed, so a node with a missing word leaves the
  // fields untouched instead of half replaced.
  for (int i = 0; i < GetFieldCount(); ++i)
    if (KindWordAt(pNode, LayoutOf(i).iReadWord) == nullptr) return false;
  for (int i = 0; i < GetFieldCount(); ++i) KindParseField(m_aFields[i], KindWordAt(pNode, LayoutOf(i).iReadWord)->szText);
  return true;
}

void CFieldEffectKind::FormatText(ActionTreeNode* pNode) const {
  char text[kActionWordMax + 1];
  for (int i = 0; i < GetFieldCount(); ++i) {
    KindFormatField(m_aFields[i], text, sizeof(text));
    // Write positions that are missing or hold a nested node are passed over, so a node with fewer
    // words is still filled as far as it goes.
    for (int word : LayoutOf(i).aiWriteWords)
      if (ActionTreeNode* child = KindWordAt(pNode, word)) KindSetWord(child, text);
  }
}

// ---- "Special"

CSpecialEffectKind::CSpecialEffectKind() : CFieldEffectKind(*KindFindLayout(kSpecialKindId)) {}

// The nested kind is cloned because it is owned by a unique_ptr; the copy can then be changed
// without touching the source.
CSpecialEffectKind::CSpecialEffectKind(const CSpecialEffectKind& other)
    : CFieldEffectKind(other), m_pNested(other.m_pNested != nullptr ? other.m_pNested->Clone() : nullptr) {}

int CSpecialEffectKind::Equals(const CSpellEffectKind& other) const {
  if (CFieldEffectKind::Equals(other) == 0) return 0;
  const auto* special = dynamic_cast<const CSpecialEffectKind*>(&other);
  if (special == nullptr) return 0;
  if (m_pNested == nullptr) return 1;
  return special->m_pNested != nullptr && m_pNested->Equals(*special->m_pNested) != 0 ? 1 : 0;
}

// The kind's own fields are compared first and the nested kind after them, so a change in one does
// not cause the other to be stored.
void CSpecialEffectKind::WriteChanged(CChunkArchive& ar, const CSpellEffectKind* pReference) const {
  CFieldEffectKind::WriteChanged(ar, pReference);
  if (m_pNested == nullptr) return;
  const auto* special = dynamic_cast<const CSpecialEffectKind*>(pReference);
  const CSpellEffectKind* nestedReference = special != nullptr ? special->m_pNested.get() : nullptr;
  // Against no nested kind every value counts as changed.
  if (nestedReference != nullptr && m_pNested->Equals(*nestedReference) != 0) return;
  // Two blocks are opened: 50 marks the nested kind and the inner one carries its kind id.
  // ReadNestedKindBlock uses that id to refuse values that belong to another kind.
  ar.BeginBlock(kKindSpecialNestedBlock);
  ar.BeginBlock(m_pNested->GetKindId());
  m_pNested->WriteChanged(ar, nestedReference);
  ar.EndBlock();
  ar.EndBlock();
}

void CSpecialEffectKind::Read(CChunkArchive& ar) {
  for (;;) {
    DWORD size = 0;
    const DWORD id = ar.ReadChunkHeader(&size);
    if (id == 0) return;
    if (id == kKindSpecialNestedBlock && ar.PendingIsBlock()) {
      // Updates the nested kind in place. When there is none, the call skips the block.
      ReadNestedKindBlock(ar, m_pNested.get());
    } else if (ReadFieldChunk(ar, id, size)) {
      // Applied after any field chunk, not just the flags one; repeating the mask changes nothing,
      // and it keeps bits outside 0x18 out of the field.
      m_aFields[kKindSpecialFlagsField].iValue &= static_cast<LONG>(kSpecialKindFlagMask);
    } else {
      ar.SkipChunk();
    }
  }
}

bool CSpecialEffectKind::ParseText(const ActionTreeNode* pNode) {
  if (!CFieldEffectKind::ParseText(pNode)) return false;
  m_aFields[kKindSpecialFlagsField].iValue &= static_cast<LONG>(kSpecialKindFlagMask);
  // The old nested kind is dropped only after the plain words have parsed. A nested node without a
  // kind, or one that fails to parse, leaves m_pNested null and the parse still succeeds.
  m_pNested.reset();
  if (const ActionTreeNode* nested = KindNodeAt(pNode, kKindSpecialNestedWord)) {
    std::unique_ptr<CSpellEffectKind> kind(CreateSpellEffectKind(static_cast<DWORD>(nested->iId)));
    if (kind != nullptr && kind->ParseText(nested)) m_pNested = std::move(kind);
  }
  return true;
}

void CSpecialEffectKind::FormatText(ActionTreeNode* pNode) const {
  CFieldEffectKind::FormatText(pNode);
  ActionTreeNode* nested = KindNodeAt(pNode, kKindSpecialNestedWord);
  // The ids must match because the nested kind writes by its own layout, and its word positions
  // would be wrong in a node of another type.
  if (m_pNested != nullptr && nested != nullptr && static_cast<DWORD>(nested->iId) == m_pNested->GetKindId())
    m_pNested->FormatText(nested);
  if (ActionTreeNode* flags = KindWordAt(pNode, kKindSpecialFlagsWord)) {
    const char* text = flags->szText;
    const DWORD current = static_cast<DWORD>(ActionParseInteger(text, text + std::strlen(text), nullptr));
    // The flags row has no write words, so the base class leaves word 5 alone and it is merged
    // here. With a field value of 8 and a current word of 29, 29 without the bits of 0x18 is 5,
    // and the result is 13.
    const DWORD value = static_cast<DWORD>(m_aFields[kKindSpecialFlagsField].iValue) | (current & ~kSpecialKindFlagMask);
    char out[kActionWordMax + 1];
    std::snprintf(out, sizeof(out), "%u", static_cast<unsigned>(value));
    KindSetWord(flags, out);
  }
}

// ---- "Array"

CArrayEffectKind::CArrayEffectKind(const CArrayEffectKind& other) : CSpellEffectKind(other) {
  m_Kinds.reserve(other.m_Kinds.size());
  for (const auto& kind : other.m_Kinds) m_Kinds.emplace_back(kind->Clone());
}

int CArrayEffectKind::Equals(const CSpellEffectKind& other) const {
  const auto* array = dynamic_cast<const CArrayEffectKind*>(&other);
  if (array == nullptr || array->GetCount() != GetCount()) return 0;
  for (int i = 0; i < GetCount(); ++i)
    if (GetAt(i)->Equals(*array->GetAt(i)) == 0) return 0;
  return 1;
}

// Entries are matched by position, and equal ones are left out. If only the second of three
// changed, the output is chunk 10 with value 1, then block 20 around a block with that entry's
// kind id. An entry past the end of the reference, or of another kind id, is written in full.
void CArrayEffectKind::WriteChanged(CChunkArchive& ar, const CSpellEffectKind* pReference) const {
  const auto* reference = dynamic_cast<const CArrayEffectKind*>(pReference);
  for (int i = 0; i < GetCount(); ++i) {
    const CSpellEffectKind* before = reference != nullptr && i < reference->GetCount() ? reference->GetAt(i) : nullptr;
    if (before != nullptr && GetAt(i)->Equals(*before) != 0) continue;
    const LONG position = i;
    // The position has to precede its block, because Read applies a block to the last position it
    // has seen.
    ar.WriteChunk(kKindArrayPositionChunk, &position, 4);
    ar.BeginBlock(kKindArrayKindBlock);
    ar.BeginBlock(GetAt(i)->GetKindId());
    GetAt(i)->WriteChanged(ar, before);
    ar.EndBlock();
    ar.EndBlock();
  }
}

void CArrayEffectKind::Read(CChunkArchive& ar) {
  LONG position = -1;
  for (;;) {
    DWORD size = 0;
    const DWORD id = ar.ReadChunkHeader(&size);
    if (id == 0) return;
    if (id == kKindArrayPositionChunk && !ar.PendingIsBlock() && size == 4) {
      ar.ReadData(&position);
    } else if (id == kKindArrayKindBlock && ar.PendingIsBlock()) {
      // A position outside the current list, or a block with no position before it, is skipped so
      // that the rest can still be read.
      if (position >= 0 && position < GetCount())
        ReadNestedKindBlock(ar, GetAt(position));
      else
        ar.SkipChunk();
      // Each position serves one block; without the reset, a following block lacking its own
      // position would overwrite the same entry.
      position = -1;
    } else {
      ar.SkipChunk();
    }
  }
}

// Plain words, nodes without a kind and nodes that fail to parse take no entry, so list positions
// are not child positions: for a word, a 10001 and a 10003 the list holds entries 0 and 1. False
// means that no entry was made.
bool CArrayEffectKind::ParseText(const ActionTreeNode* pNode) {
  m_Kinds.clear();
  if (pNode == nullptr) return false;
  for (int i = 0; i < pNode->Children.GetCount(); ++i) {
    const ActionTreeNode* child = KindNodeAt(pNode, i);
    if (child == nullptr) continue;
    std::unique_ptr<CSpellEffectKind> kind(CreateSpellEffectKind(static_cast<DWORD>(child->iId)));
    if (kind != nullptr && kind->ParseText(child)) m_Kinds.push_back(std::move(kind));
  }
  return !m_Kinds.empty();
}

void CArrayEffectKind::FormatText(ActionTreeNode* pNode) const {
  if (pNode == nullptr) return;
  // The cursor moves forward only, so two kinds with the same id go to two different nodes. For
  // the kinds 10001 and 10003 and the nodes 10001, 10034 and 10003, the second kind passes over
  // 10034.
  int cursor = 0;
  for (const auto& kind : m_Kinds) {
    ActionTreeNode* child = nullptr;
    while (cursor < pNode->Children.GetCount() && child == nullptr) {
      ActionTreeNode* candidate = KindNodeAt(pNode, cursor++);
      if (candidate != nullptr && static_cast<DWORD>(candidate->iId) == kind->GetKindId()) child = candidate;
    }
    // The cursor has reached the end of the children by now, so no later kind could find a node
    // either.
    if (child == nullptr) return;
    kind->FormatText(child);
  }
}

// ---- creation and nested blocks

CSpellEffectKind* CreateSpellEffectKind(DWORD kindId) {
  if (kindId == kArrayKindId) return new CArrayEffectKind();
  if (kindId == kSpecialKindId) return new CSpecialEffectKind();
  const SSpellEffectKindLayout* layout = KindFindLayout(kindId);
  return layout != nullptr ? new CFieldEffectKind(*layout) : nullptr;
}

// Called with the outer block's header just read. The block has to be consumed in either case, so
// a null kind skips it as a whole.
void ReadNestedKindBlock(CChunkArchive& ar, CSpellEffectKind* pKind) {
  if (pKind == nullptr) {
    ar.SkipChunk();
    return;
  }
  for (;;) {
    DWORD size = 0;
    const DWORD id = ar.ReadChunkHeader(&size);
    if (id == 0) return;
    // The kind's Read returns at the id 0 that ends the inner block, and this loop then goes on to
    // the end of the outer one.
    if (id == pKind->GetKindId() && ar.PendingIsBlock())
      pKind->Read(ar);
    else
      ar.SkipChunk();
  }
}
