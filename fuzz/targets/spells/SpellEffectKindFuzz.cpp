// Spell-effect kinds: the first byte chooses the reader. 0: the input is a
// record's chunk archive whose block 180 the pair of a fixed definition
// reads (unknown chunks skipped, positions outside the array skipped,
// nothing written outside a field). Any other: the input is a definition
// text; the kind of its root node parses it and writes its values back.
#include <memory>
#include <string>

#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "fuzz/FuzzSupport.h"
#include "gamedata/actions/ActionDefinition.h"
#include "spells/elements/SpellEffectKinds.h"

namespace {

// A definition whose kinds hold every field type: a "Special" with its
// nested kind, an area damage, a damage and a resurrection.
constexpr const char* kPairText =
    "#1000000 4 #10099 6 1 2 0.5 {5,1} #10003 1 10 31 #10088 8 {5,1} 1 2 3 4 5 6 1 "
    "#10001 2 {5,1} 3 #10047 5 1 2 3 4 5";

std::unique_ptr<CSpellEffectKind> KindOf(ActionTreeNode& node) {
  std::unique_ptr<CSpellEffectKind> kind(CreateSpellEffectKind(static_cast<DWORD>(node.iId)));
  if (kind != nullptr && !kind->ParseText(&node)) kind.reset();
  return kind;
}

void MakePair(SEffectKindPair& pair) {
  ActionTreeNode node;
  ParseActionTreeText(&node, kPairText);
  pair.m_pKind = KindOf(node).release();
  pair.m_pEdit = pair.m_pKind != nullptr ? pair.m_pKind->Clone() : nullptr;
}

bool ReadRecord(const std::uint8_t* data, std::size_t size) {
  SEffectKindPair pair;
  MakePair(pair);
  CMemoryStream stream;
  stream.OpenRead(data, static_cast<int>(size));
  CChunkArchive archive(&stream);
  if (archive.ReadHeader()) return false;
  for (;;) {
    DWORD chunkSize = 0;
    const DWORD id = archive.ReadChunkHeader(&chunkSize);
    if (id == 0) break;
    if (id == 180 && archive.PendingIsBlock())
      pair.Read(archive);
    else
      archive.SkipChunk();
  }
  // What was read is written again against the parsed kind.
  CMemoryStream out;
  out.OpenWrite(0, 256);
  CChunkArchive writer(&out);
  writer.WriteHeader();
  pair.WriteChanged(writer);
  writer.Close();
  return true;
}

bool ParseAndFormat(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ActionTreeNode node;
  ParseActionTreeText(&node, text.c_str());
  std::unique_ptr<CSpellEffectKind> kind = KindOf(node);
  if (kind == nullptr) return false;
  std::unique_ptr<CSpellEffectKind> copy(kind->Clone());
  kind->Equals(*copy);
  kind->FormatText(&node);
  return true;
}

// The record of a pair whose working copy changed every kind of the
// definition.
FuzzBytes ChangedRecord() {
  SEffectKindPair pair;
  MakePair(pair);
  auto* array = static_cast<CArrayEffectKind*>(pair.m_pEdit);
  for (int i = 0; i < array->GetCount(); ++i) {
    auto* fields = static_cast<CFieldEffectKind*>(array->GetAt(i));
    for (SSpellEffectField& field : fields->m_aFields) {
      field.fValue += 1.0f;
      field.iValue += 1;
      field.dwUniqueId += 1;
    }
  }
  auto* special = static_cast<CSpecialEffectKind*>(array->GetAt(0));
  static_cast<CFieldEffectKind*>(special->m_pNested.get())->m_aFields[0].fValue = 4.0f;
  CMemoryStream out;
  out.OpenWrite(0, 256);
  CChunkArchive writer(&out);
  writer.WriteHeader();
  writer.BeginBlock(180);
  pair.WriteChanged(writer);
  writer.EndBlock();
  writer.Close();
  return FuzzStreamBytes(out);
}

}  // namespace

VORNA_FUZZ_TARGET(spell_effect_kind) {
  if (size == 0) return 0;
  if (data[0] == 0)
    FuzzRunReader([&] { return ReadRecord(data + 1, size - 1); });
  else
    FuzzRunReader([&] { return ParseAndFormat(data + 1, size - 1); });
  return 0;
}

VORNA_FUZZ_SEEDS(spell_effect_kind) {
  const FuzzBytes record = ChangedRecord();
  return {
      FuzzWithSelector(0, record),
      FuzzWithSelector(1, FuzzBytesOf(kPairText)),
      FuzzWithSelector(1, FuzzBytesOf("#10099 6 1 2 0.5 {5,1} #10099 6 3 4 1 {6,2} #10034 1 {60,2} 24 255")),
      FuzzWithSelector(1, FuzzBytesOf("#10002 6 {9999,3} 5 7 9 1 2")),
      FuzzWithSelector(1, FuzzBytesOf("#1000000 6 #10044 2 {1,1} 3 #12000 3 {1,1} 2 3 #12001 3 {1,1} 2 3 "
                                      "#10101 4 {1,1} 1 x 3 #10111 4 1 x y 2 #10212 3 x y 4")),
      FuzzWithSelector(1, FuzzBytesOf("#1000000 4 #10089 8 {1,1} 1 2 3 4 5 6 7 #10091 3 {2,2} 3 4 "
                                      "#10105 4 a b c 2 #10034 1 {9999,1}")),
  };
}
