// The spell-effect kinds of the summarised node types: words read and
// written back, changes stored as chunks and read again, the pair's block
// and the rebuilt action tree.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "gamedata/actions/ActionDefinition.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/entities/ShellArchive.h"
#include "gamedata/tables/GameData.h"
#include "spells/damage/ManaActions.h"
#include "spells/elements/SpellEffectKinds.h"
#include "world/attributes/control/tests/ActionTestElements.h"

namespace spell_effect_kinds_test {

using Bytes = std::vector<unsigned char>;

std::unique_ptr<CSpellEffectKind> Parsed(ActionTreeNode& node, const char* text) {
  ParseActionTreeText(&node, text);
  std::unique_ptr<CSpellEffectKind> kind(CreateSpellEffectKind(static_cast<DWORD>(node.iId)));
  if (kind == nullptr || !kind->ParseText(&node)) return nullptr;
  return kind;
}

std::string Word(const ActionTreeNode& node, int i) { return node.Children[i]->szText; }

CFieldEffectKind* Fields(CSpellEffectKind* kind) { return dynamic_cast<CFieldEffectKind*>(kind); }

// The bytes a kind's WriteChanged puts into an archive (after its header,
// before its end marker).
Bytes Changes(const CSpellEffectKind& kind, const CSpellEffectKind* reference) {
  CMemoryStream s;
  s.OpenWrite(0, 64);
  CChunkArchive a(&s);
  kind.WriteChanged(a, reference);
  return Bytes(s.GetBuffer(), s.GetBuffer() + s.GetSize());
}

// Reads a kind's chunks from bytes that end with a block end.
void ReadInto(CSpellEffectKind& kind, Bytes bytes) {
  bytes.push_back(CHUNK_TYPE_END);
  CMemoryStream s;
  s.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  CChunkArchive a(&s);
  kind.Read(a);
}

TEST(SpellEffectKinds, WordsAreReadAndWrittenBackAsEachKindSays) {
  struct Case {
    const char* text;
    const char* words;  // the words after a parse and a format, separated by '|'
  } cases[] = {
      // Amount from word 2 into words 1 to 3; no type: unique id 0, index 0.
      {"#10002 6 {9999,3} 5 7 9 1 2", "{0,0}|7|7|7|1|2"},
      {"#10001 2 {40,3} 2.5", "{40,3}|2.5"},
      {"#10044 3 {40,3} 0.1 x", "{40,3}|0.1|x"},
      {"#10003 1 0.00001", "1e-05"},
      {"#10105 4 a b c 1234567", "a|b|c|1.23457e+06"},
      {"#10047 5 1.5 2 x y -3", "1.5|2|x|y|-3"},
      {"#12000 3 {7,1} 4 5", "{7,1}|4|5"},
      {"#10101 4 {7,1} 4 x 6", "{7,1}|4|x|6"},
      {"#10111 4 3.5 x y 12", "3.5|x|y|12"},
      {"#10212 3 x y -7", "x|y|-7"},
      // Area damage: word 2 follows word 1, word 5 follows word 4; the
      // last word is a byte.
      {"#10088 8 {5,1} 1.5 9 3 4.25 8 6 258", "{5,1}|1.5|1.5|3|4.25|4.25|6|2"},
      {"#10089 8 {5,1} 1 2 3 4 5 6 1", "{5,1}|1|1|3|4|4|6|1"},
      {"#10034 1 {60,2}", "{60,2}"},
      {"#10091 3 {60,2} 4 0.5", "{60,2}|4|0.5"},
  };
  for (const Case& c : cases) {
    ActionTreeNode node;
    std::unique_ptr<CSpellEffectKind> kind = Parsed(node, c.text);
    ASSERT_NE(kind, nullptr) << c.text;
    kind->FormatText(&node);
    std::string words;
    for (int i = 0; i < node.Children.GetCount(); ++i) words += (i > 0 ? "|" : "") + Word(node, i);
    EXPECT_EQ(words, c.words) << c.text;
  }
  // A node without a word the kind reads does not parse.
  ActionTreeNode shortNode;
  EXPECT_EQ(Parsed(shortNode, "#10002 2 {1,1} 5"), nullptr);
  EXPECT_EQ(CreateSpellEffectKind(10043), nullptr);
}

TEST(SpellEffectKinds, SpecialKeepsItsFlagBitsAndItsNestedKind) {
  ActionTreeNode node;
  std::unique_ptr<CSpellEffectKind> kind = Parsed(node, "#10099 6 1 258 0.5 {5,1} #10003 1 10 31");
  ASSERT_NE(kind, nullptr);
  auto* special = dynamic_cast<CSpecialEffectKind*>(kind.get());
  ASSERT_NE(special, nullptr);
  EXPECT_EQ(special->m_aFields[1].iValue, 2);  // a byte
  EXPECT_EQ(special->m_aFields[4].iValue, 0x18);
  ASSERT_NE(special->m_pNested, nullptr);
  EXPECT_EQ(special->m_pNested->GetKindId(), 10003u);
  special->m_aFields[4].iValue = 0x10;
  Fields(special->m_pNested.get())->m_aFields[0].fValue = 12.0f;
  special->FormatText(&node);
  EXPECT_EQ(Word(node, 5), "23");
  EXPECT_EQ(Word(*node.Children[4], 0), "12");
  // A nested node without a kind leaves none.
  ActionTreeNode other;
  std::unique_ptr<CSpellEffectKind> plain = Parsed(other, "#10099 6 1 2 0.5 {5,1} #10043 1 10 0");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(static_cast<CSpecialEffectKind*>(plain.get())->m_pNested, nullptr);
}

TEST(SpellEffectKinds, ArrayHoldsTheChildrenWithKindsAndFormatsOnlyThose) {
  ActionTreeNode node;
  std::unique_ptr<CSpellEffectKind> kind = Parsed(node, "#1000000 3 #10001 2 {5,1} 3 #99 1 4 #10003 1 4");
  ASSERT_NE(kind, nullptr);
  auto* array = dynamic_cast<CArrayEffectKind*>(kind.get());
  ASSERT_EQ(array->GetCount(), 2);
  Fields(array->GetAt(0))->m_aFields[1].fValue = 8.0f;
  Fields(array->GetAt(1))->m_aFields[0].fValue = 6.0f;
  array->FormatText(&node);
  EXPECT_EQ(Word(*node.Children[0], 1), "8");
  EXPECT_EQ(Word(*node.Children[1], 0), "4");
  EXPECT_EQ(Word(*node.Children[2], 0), "6");
  ActionTreeNode none;
  EXPECT_EQ(Parsed(none, "#1000000 1 #99 0"), nullptr);
}

TEST(SpellEffectKinds, OnlyChangedFieldsAreStoredAndReadBack) {
  DamageKindsScope kinds{3};
  for (int i = 0; i < 3; ++i) g_GameData.m_DamageResistances.GetAt(i)->dwUniqueId = 100u + static_cast<DWORD>(i);
  ActionTreeNode node;
  std::unique_ptr<CSpellEffectKind> parsed = Parsed(node, "#10088 8 {101,1} 1 2 3 4 5 6 1");
  ASSERT_NE(parsed, nullptr);
  std::unique_ptr<CSpellEffectKind> edit(parsed->Clone());
  EXPECT_TRUE(Changes(*edit, parsed.get()).empty());
  EXPECT_EQ(edit->Equals(*parsed), 1);

  auto* fields = Fields(edit.get());
  fields->m_aFields[0].dwUniqueId = 102;
  fields->m_aFields[5].iValue = 9;
  EXPECT_EQ(edit->Equals(*parsed), 0);
  const Bytes changes = Changes(*edit, parsed.get());
  // Chunk 10 (4 bytes: the unique id) and chunk 60 (1 byte).
  const Bytes expected = {0x00, 10, 4, 102, 0, 0, 0, 0x00, 60, 1, 9};
  EXPECT_EQ(changes, expected);
  std::unique_ptr<CSpellEffectKind> read(parsed->Clone());
  ReadInto(*read, changes);
  EXPECT_EQ(read->Equals(*edit), 1);
  EXPECT_EQ(Fields(read.get())->m_aFields[0].dwIndex, 2u);

  // A unique id the game data does not hold: type 0 with its unique id.
  ReadInto(*read, {0x00, 10, 4, 0x39, 0x05, 0, 0});
  EXPECT_EQ(Fields(read.get())->m_aFields[0].dwIndex, 0u);
  EXPECT_EQ(Fields(read.get())->m_aFields[0].dwUniqueId, 100u);
  // A chunk of another size than its field's, and an unknown chunk, are
  // passed over.
  ReadInto(*read, {0x00, 20, 2, 1, 2, 0x00, 99, 1, 7, 0x00, 60, 1, 4});
  EXPECT_EQ(Fields(read.get())->m_aFields[1].fValue, 1.0f);
  EXPECT_EQ(Fields(read.get())->m_aFields[5].iValue, 4);
}

// The pair of a "Damage" node whose working copy's amount is 2.5, written
// under block 180 of a record, made by hand from the chunk layout.
const Bytes kBlock180 = {
    0xCF, 0x70, 0xFE, 0xED, 0x01, 0x00, 0x00, 0x00,  // archive header
    0x31, 0xB4, 0x10, 0x00, 0x00, 0x00,              // block 180, 16 bytes
    0x35, 0x11, 0x27, 0x08, 0x00, 0x00, 0x00,        // block 10001, 8 bytes
    0x00, 0x14, 0x04, 0x00, 0x00, 0x20, 0x40,        // chunk 20: 2.5
    0x02, 0x02, 0x02,                                // the ends
};

TEST(SpellEffectKinds, ThePairsBlock180MatchesTheHandMadeBytesAndReadsBack) {
  ActionTreeNode node;
  SEffectKindPair pair;
  pair.m_pKind = Parsed(node, "#10001 2 {9999,0} 1").release();
  ASSERT_NE(pair.m_pKind, nullptr);
  pair.m_pEdit = pair.m_pKind->Clone();
  Fields(pair.m_pEdit)->m_aFields[1].fValue = 2.5f;
  CMemoryStream out;
  out.OpenWrite(0, 64);
  CChunkArchive writer(&out);
  writer.WriteHeader();
  writer.BeginBlock(180);
  pair.WriteChanged(writer);
  writer.EndBlock();
  writer.Close();
  EXPECT_EQ(Bytes(out.GetBuffer(), out.GetBuffer() + out.GetSize()), kBlock180);

  SEffectKindPair read;
  read.m_pKind = pair.m_pKind->Clone();
  read.m_pEdit = pair.m_pKind->Clone();
  CMemoryStream in;
  in.OpenRead(kBlock180.data(), static_cast<int>(kBlock180.size()));
  CChunkArchive reader(&in);
  ASSERT_FALSE(reader.ReadHeader());
  DWORD size = 0;
  ASSERT_EQ(reader.ReadChunkHeader(&size), 180u);
  read.Read(reader);
  EXPECT_EQ(read.m_pEdit->Equals(*pair.m_pEdit), 1);
  EXPECT_EQ(read.m_pKind->Equals(*pair.m_pKind), 1);
}

TEST(SpellEffectKinds, ApplyingThePairBuildsTheChangedTreeAndClearsTheTextIndex) {
  CEntityTypeTable texts;
  SActionTreeRef ref;
  ref.iIndex = texts.AddActionChainText(CXxxString("#1000000 2 #10003 1 5 #10043 1 4"));
  SEffectKindPair pair;
  pair.BuildFromText(ref, texts);
  ASSERT_NE(pair.m_pKind, nullptr);
  ASSERT_NE(pair.m_pEdit, nullptr);
  EXPECT_EQ(pair.m_pKind->GetKindId(), kArrayKindId);
  Fields(static_cast<CArrayEffectKind*>(pair.m_pEdit)->GetAt(0))->m_aFields[0].fValue = 9.0f;
  pair.ApplyToActionTree(ref, texts);
  EXPECT_EQ(ref.iIndex, 0);
  ASSERT_NE(ref.pChain, nullptr);
  ASSERT_EQ(ref.pChain->GetCount(), 2);
  auto* mana = dynamic_cast<_TgActionChain*>(ref.pChain->GetElementAt(0));
  ASSERT_NE(mana, nullptr);
  auto* change = dynamic_cast<CSpellAction_ManaChange*>(mana->GetElementAt(0));
  ASSERT_NE(change, nullptr);
  EXPECT_EQ(change->fAmount, 9.0f);
  // A reference without a text leaves the pair empty.
  SActionTreeRef none;
  pair.BuildFromText(none, texts);
  EXPECT_EQ(pair.m_pKind, nullptr);
  EXPECT_EQ(pair.m_pEdit, nullptr);
}

}  // namespace spell_effect_kinds_test
