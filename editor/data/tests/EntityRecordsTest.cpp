// Placed-entity records: the override block's leaves by what differs from
// the type's defaults, the short form, the reader's checks of every leaf
// and the old scenarios' type rule; the entity list's layout pinned by a
// hand-made stream.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "editor/data/EntityRecords.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"

namespace {

// One item of a chunk stream with its children (blocks) or bytes (leaves).
struct SNode {
  DWORD id = 0;
  bool block = false;
  std::vector<BYTE> bytes;
  std::vector<SNode> children;
};

// Reads the items of the current level until the header call returns 0, and calls itself for each
// block. The order of the stream and repeated ids are kept.
void ReadChildren(CChunkArchive& ar, std::vector<SNode>& out) {
  DWORD size = 0;
  while (DWORD id = ar.ReadChunkHeader(&size)) {
    SNode node;
    node.id = id;
    // A block reports size 0 although data is pending. A leaf without bytes has nothing pending,
    // so it counts as a leaf and not as a block.
    node.block = size == 0 && ar.GetPendingSize() != 0;
    if (node.block) {
      ReadChildren(ar, node.children);
    } else {
      node.bytes.resize(ar.GetPendingSize());
      if (!node.bytes.empty()) ar.ReadData(node.bytes.data());
    }
    out.push_back(std::move(node));
    // Needed after blocks and leaves alike: it leaves the current item, so that the next header
    // read is that of its sibling.
    ar.SkipChunk();
  }
}

std::vector<SNode> Parse(const std::vector<BYTE>& bytes) {
  CMemoryStream input;
  input.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  CChunkArchive ar;
  ar.SetStream(&input);
  std::vector<SNode> nodes;
  // An EXPECT, because an ASSERT cannot be used in a function that returns a value. ReadHeader
  // returns false on success.
  EXPECT_FALSE(ar.ReadHeader());
  ReadChildren(ar, nodes);
  ar.SetStream(nullptr);
  return nodes;
}

// Runs the body between the header and Close and returns the finished bytes. They are copied
// because the buffer belongs to the local stream and goes away with it.
template <typename F>
std::vector<BYTE> Write(F body) {
  CMemoryStream stream;
  stream.OpenWrite(0x1000, 0x1000);
  CChunkArchive ar;
  ar.SetStream(&stream);
  ar.WriteHeader();
  body(ar);
  ar.Close();
  ar.SetStream(nullptr);
  return std::vector<BYTE>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// Keeps order and repeats, so comparing the result checks the sequence of the leaves and not just
// which ones are there.
std::vector<DWORD> Ids(const std::vector<SNode>& nodes) {
  std::vector<DWORD> ids;
  for (const SNode& n : nodes) ids.push_back(n.id);
  return ids;
}

// Returns the first match or null. The pointer leads into the given list, so the list has to
// outlive it.
const SNode* Find(const std::vector<SNode>& nodes, DWORD id) {
  for (const SNode& n : nodes)
    if (n.id == id) return &n;
  return nullptr;
}

// A record in which each value that has a type default equals it, so it needs no override. Tests
// change single fields from here, and what then appears in the stream is due to that change.
SEntityRecordData Unit() {
  SEntityRecordData e;
  e.dwTypeUniqueId = 4711;
  e.id = {1, 5, 900};
  e.ucOwner = 2;
  e.dwMapId = 0x77;
  e.fHp = e.fTypeHp = 120.0f;
  e.fMana = e.fTypeMana = 10.0f;
  e.cType = 2;
  for (int i = 0; i < kDieResourceCount; ++i) e.props.afDieResources[i] = e.afTypeDieResources[i] = float(i);
  return e;
}

// The leaves of the record's override block (none: no block).
std::vector<DWORD> OverrideLeaves(const SEntityRecordData& e, bool shortForm = false) {
  // The set of written entities is empty here, so references add no leaf in the tests that use
  // this helper.
  const std::vector<SNode> nodes = Parse(Write([&](CChunkArchive& ar) { WriteEntityRecord(ar, {}, e, shortForm, false); }));
  EXPECT_EQ(nodes.size(), 1u);
  const SNode* overrides = Find(nodes[0].children, kEntityRecordOverrides);
  return overrides != nullptr ? Ids(overrides->children) : std::vector<DWORD>{};
}

// The record passed in is the state before reading. A leaf that is missing or refused leaves its
// value as it was, which is how the tests recognise a refusal.
SEntityRecordData ReadBack(const std::vector<BYTE>& block, SEntityRecordData e, int colours = 8) {
  CMemoryStream input;
  input.OpenRead(block.data(), static_cast<int>(block.size()));
  CChunkArchive ar;
  ar.SetStream(&input);
  EXPECT_FALSE(ar.ReadHeader());
  DWORD size = 0;
  // The block's own header has to be read first, as ReadEntityOverrides starts with the leaves
  // inside it.
  EXPECT_EQ(ar.ReadChunkHeader(&size), kEntityRecordOverrides);
  ReadEntityOverrides(ar, e, colours);
  ar.SetStream(nullptr);
  return e;
}

TEST(EntityRecords, OverrideLeavesByWhatDiffers) {
  SEntityRecordData e = Unit();
  EXPECT_FALSE(HasEntityOverrides(e));
  EXPECT_TRUE(OverrideLeaves(e).empty());

  e.cColour = 3;
  EXPECT_EQ(OverrideLeaves(e), (std::vector<DWORD>{kOverrideColour}));

  e = Unit();
  e.props.dwFlags = kEntityPropKeepsHeight;
  e.props.fHeightOffset = 5.0f;
  // The offset of 5 differs from the default but gets no leaf, because an entity that keeps its
  // height is written with the flags alone.
  EXPECT_EQ(OverrideLeaves(e), (std::vector<DWORD>{kOverrideFlags}));

  e = Unit();
  e.fHp = 1.0f;
  e.fMana = 2.0f;
  e.bHasResource = true;
  e.iResourceKind = 3;
  e.fResourceAmount = 50.0f;
  e.fResourceDefault = 100.0f;
  e.references = {900, 901};  // 901 is not among the written entities
  e.props.dwValue = 7;
  e.props.fHeightOffset = 1.5f;
  e.props.afDieResources[2] = 9.0f;
  // Only the die resource at index 2 differs, 9 against 2, yet all four are written: the leaves
  // carry no index, and the reader assigns them by their order. The resource kind chooses the leaf
  // id, here that of kind 3.
  EXPECT_EQ(OverrideLeaves(e), (std::vector<DWORD>{kOverrideHp, kOverrideMana, kOverrideResourceKind3, kOverrideValue,
                                                   kOverrideHeightOffset, kOverrideDieResource, kOverrideDieResource,
                                                   kOverrideDieResource, kOverrideDieResource}));
  // A resource of kind 2 has no leaf.
  e = Unit();
  e.bHasResource = true;
  e.iResourceKind = 2;
  e.fResourceAmount = 1.0f;
  EXPECT_FALSE(HasEntityOverrides(e));
}

TEST(EntityRecords, ReferencesOnlyToWrittenEntitiesWithoutWriteAll) {
  SEntityRecordData e = Unit();
  e.references = {900, 901};
  const std::vector<SNode> nodes =
      Parse(Write([&](CChunkArchive& ar) { WriteEntityRecord(ar, EntityObjectIds{900}, e, false, false); }));
  const SNode* overrides = Find(nodes[0].children, kEntityRecordOverrides);
  ASSERT_NE(overrides, nullptr);
  ASSERT_EQ(Ids(overrides->children), (std::vector<DWORD>{kOverrideReference}));
  // 900 is 0x384, stored as four bytes with the lowest first.
  const std::vector<BYTE> expected = {0x84, 0x03, 0, 0};
  EXPECT_EQ(overrides->children[0].bytes, expected);
}

TEST(EntityRecords, ShortFormAtDefaultsWritesEveryLeaf) {
  SEntityRecordData e = Unit();
  const std::vector<SNode> nodes = Parse(Write([&](CChunkArchive& ar) { WriteEntityRecord(ar, {}, e, true, false); }));
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(Ids(nodes[0].children), (std::vector<DWORD>{kEntityRecordMain, kEntityRecordOverrides}));
  // The short form keeps just position, owner and direction in the main block, and the position
  // comes before the owner, unlike in the full form.
  EXPECT_EQ(Ids(nodes[0].children[0].children), (std::vector<DWORD>{60, 30, 160}));
  // Resource and reference leaves are absent even here, since this record has neither a resource
  // nor references.
  EXPECT_EQ(Ids(nodes[0].children[1].children),
            (std::vector<DWORD>{kOverrideHp, kOverrideMana, kOverrideColour, kOverrideFlags, kOverrideValue,
                                kOverrideHeightOffset, kOverrideDieResource, kOverrideDieResource,
                                kOverrideDieResource, kOverrideDieResource}));
}

TEST(EntityRecords, HandMadeOverrideBlockReadsWithItsChecks) {
  const std::vector<BYTE> block = Write([](CChunkArchive& ar) {
    ar.BeginBlock(kEntityRecordOverrides);
    const float hp = 33.0f;
    // The size is what gets this leaf refused: the hit points stay at 120 and do not become 33.
    ar.WriteChunk(kOverrideHp, &hp, 3);  // 3 bytes: ignored
    const float mana = 4.0f;
    ar.WriteChunk(kOverrideMana, &mana, 4);
    const BYTE colour = 8;  // not below the 8 colours
    ar.WriteChunk(kOverrideColour, &colour, 1);
    // The second bit shows later that clearing the keep-height bit leaves the other flags alone.
    const DWORD flags = kEntityPropKeepsHeight | 0x01;
    ar.WriteChunk(kOverrideFlags, &flags, 4);
    const float offset = 2.0f;  // ignored: the entity keeps its height
    ar.WriteChunk(kOverrideHeightOffset, &offset, 4);
    // Five leaves for four places: 10 to 13 fill them in order, and the fifth value, 14, is
    // dropped.
    for (int i = 0; i < 5; ++i) {
      const float die = 10.0f + float(i);
      ar.WriteChunk(kOverrideDieResource, &die, 4);
    }
    const float amount = 7.0f;
    ar.WriteChunk(kOverrideResourceKind1, &amount, 4);  // the entity's kind is 0
    ar.WriteChunk(kOverrideResourceKind0, &amount, 4);
    // An id the reader does not know is passed over without ending the block.
    ar.WriteChunk(999, &amount, 4);
    ar.EndBlock();
  });
  SEntityRecordData e = Unit();
  // A start value other than 0 and other than the leaf's 2.0 tells three outcomes apart: kept,
  // reset or overwritten.
  e.props.fHeightOffset = 5.0f;
  e.bHasResource = true;
  e.iResourceKind = 0;
  const SEntityRecordData read = ReadBack(block, e);
  EXPECT_EQ(read.fHp, 120.0f);
  EXPECT_EQ(read.fMana, 4.0f);
  // The refused colour leaves the record's initial value, which reads as 255 once cast to a byte.
  EXPECT_EQ(static_cast<BYTE>(read.cColour), 255);
  EXPECT_EQ(read.props.dwFlags, kEntityPropKeepsHeight | 0x01);
  EXPECT_EQ(read.props.fHeightOffset, 5.0f);
  for (int i = 0; i < kDieResourceCount; ++i) EXPECT_EQ(read.props.afDieResources[i], 10.0f + float(i));
  EXPECT_EQ(read.fResourceAmount, 7.0f);

  // A colour below the count is kept; into a cType 1 entity the keep-height
  // bit is cleared and the offset reset.
  SEntityRecordData plain = Unit();
  plain.cType = 1;
  plain.props.fHeightOffset = 5.0f;
  // With nine colours the same value 8 is now below the count and is accepted.
  const SEntityRecordData cleared = ReadBack(block, plain, 9);
  EXPECT_EQ(cleared.cColour, 8);
  EXPECT_EQ(cleared.props.dwFlags, 0x01u);
  // The flags leaf first resets the offset from 5 to 0, and the offset leaf after it then sets 2.
  // This depends on the flags coming first in the block.
  EXPECT_EQ(cleared.props.fHeightOffset, 2.0f);  // the later leaf 75 applies

  // Leaf 60 alone: the bit cleared, the offset 0.
  const std::vector<BYTE> flagsOnly = Write([](CChunkArchive& ar) {
    ar.BeginBlock(kEntityRecordOverrides);
    const DWORD flags = kEntityPropKeepsHeight;
    ar.WriteChunk(kOverrideFlags, &flags, 4);
    ar.EndBlock();
  });
  const SEntityRecordData alone = ReadBack(flagsOnly, plain);
  EXPECT_EQ(alone.props.dwFlags, 0u);
  EXPECT_EQ(alone.props.fHeightOffset, 0.0f);
  // A type the height walk passes over is treated the same.
  SEntityRecordData skipped = Unit();
  skipped.bSkippedByHeightWalk = true;
  skipped.props.fHeightOffset = 3.0f;
  EXPECT_EQ(ReadBack(flagsOnly, skipped).props.dwFlags, 0u);
  // The counterpart: a record of cType 2 that the height walk does not pass over keeps the bit.
  EXPECT_EQ(ReadBack(flagsOnly, Unit()).props.dwFlags, kEntityPropKeepsHeight);
}

TEST(EntityRecords, KeepHeightWithOffsetRoundTripsTheOffset) {
  SEntityRecordData e = Unit();
  e.props.dwFlags = kEntityPropKeepsHeight;
  e.props.fHeightOffset = 5.0f;
  // The block is written by itself and not inside a record, because ReadBack expects it at the top
  // level of the stream.
  const std::vector<BYTE> block =
      Write([&](CChunkArchive& ar) { WriteEntityOverrides(ar, {}, e, false, false); });
  SEntityRecordData target = Unit();
  // The written block has no offset leaf, so the 5.0 checked below is the target's own value. The
  // test shows that reading the flag does not reset it for such an entity.
  target.props.fHeightOffset = 5.0f;
  const SEntityRecordData read = ReadBack(block, target);
  EXPECT_EQ(read.props.dwFlags, kEntityPropKeepsHeight);
  EXPECT_EQ(read.props.fHeightOffset, 5.0f);
}

TEST(EntityRecords, HandMadeEntityListLayout) {
  SEntityRecordData e = Unit();
  // In memory the order is x, y, level, but the stream has the level between x and y. The three
  // values differ, so a mix-up would show.
  e.cell = {3, 4, 1};
  e.position = {3.0f, 4.0f, 0.5f};
  e.centre = {3.5f, 4.5f, 0.5f};
  e.dwTypeSecondId = 12;
  e.bTypeHasVariations = true;
  e.strVariationName = "B";
  e.fDirection = 90.0f;
  e.cColour = 1;
  const std::vector<BYTE> list = WriteEntityList(0x11223344, {"", "Tree"}, {0x77}, {e});
  // The same stream made by hand from the layout.
  const std::vector<BYTE> expected = Write([](CChunkArchive& ar) {
    const DWORD header = 0x11223344;
    ar.WriteChunk(2, &header, 4);
    ar.BeginBlock(5);
    // Strings are written with their closing zero, so the empty one takes 1 byte and "Tree" takes
    // 5.
    ar.WriteChunk(10, "", 1);
    ar.WriteChunk(10, "Tree", 5);
    ar.EndBlock();
    ar.BeginBlock(10);
    const DWORD map = 0x77;
    ar.WriteChunk(10, &map, 4);
    ar.EndBlock();
    ar.BeginBlock(20);
    ar.BeginBlock(10);
    const DWORD type = 4711;
    ar.WriteChunk(10, &type, 4);
    ar.BeginBlock(20);
    // The entity id is split into three leaves of 1, 2 and 4 bytes, so the width of each part
    // belongs to the format.
    const signed char kind = 1;
    const WORD slot = 5;
    const DWORD unique = 900;
    ar.WriteChunk(10, &kind, 1);
    ar.WriteChunk(20, &slot, 2);
    ar.WriteChunk(30, &unique, 4);
    ar.EndBlock();
    const BYTE owner = 2;
    ar.WriteChunk(30, &owner, 1);
    ar.WriteChunk(40, &map, 4);
    ar.BeginBlock(50);
    const SHORT x = 3, level = 1, y = 4;
    ar.WriteChunk(10, &x, 2);
    ar.WriteChunk(20, &level, 2);
    ar.WriteChunk(30, &y, 2);
    ar.EndBlock();
    for (DWORD id : {60u, 70u}) {
      // Block 60 is the position and block 70 the centre. Both store x, height, y: the position 3,
      // 4, 0.5 becomes 3, 0.5, 4.
      const float v[3] = {id == 60 ? 3.0f : 3.5f, 0.5f, id == 60 ? 4.0f : 4.5f};
      ar.BeginBlock(id);
      ar.WriteChunk(10, &v[0], 4);
      ar.WriteChunk(20, &v[1], 4);
      ar.WriteChunk(30, &v[2], 4);
      ar.EndBlock();
    }
    const DWORD second = 12;
    ar.WriteChunk(80, &second, 4);
    // The variation name stands in the main block, between the second type id and the direction.
    // The record above sets bTypeHasVariations along with it.
    ar.WriteChunk(95, "B", 2);
    const float direction = 90.0f;
    ar.WriteChunk(160, &direction, 4);
    ar.EndBlock();
    ar.BeginBlock(30);
    const BYTE colour = 1;
    // Colour is the only value that differs from the defaults, so the override block has this
    // single leaf.
    ar.WriteChunk(55, &colour, 1);
    ar.EndBlock();
    ar.EndBlock();
  });
  // Comparing whole streams pins ids, sizes, order and nesting all at once.
  EXPECT_EQ(list, expected);

  // The map entity's block reads back its map id.
  CMemoryStream input;
  input.OpenRead(list.data(), static_cast<int>(list.size()));
  CChunkArchive ar;
  ar.SetStream(&input);
  ASSERT_FALSE(ar.ReadHeader());
  DWORD size = 0, mapId = 0;
  bool found = false;
  while (DWORD id = ar.ReadChunkHeader(&size)) {
    if (id == kEntityListMapEntity) found = ReadMapEntityReference(ar, mapId);
    // Called for each top-level item, read or not, so the loop moves past the entities and name
    // tables without knowing their layout.
    ar.SkipChunk();
  }
  ar.SetStream(nullptr);
  EXPECT_TRUE(found);
  EXPECT_EQ(mapId, 0x77u);
}

TEST(EntityRecords, OldScenariosPlaceType37ForAMissingType38) {
  struct SCase {
    DWORD type;
    signed char kind;
    DWORD version;
    bool has38;
    bool creates;
    DWORD resolved, wanted;
  };
  // Type 39 becomes 37 only at version 13 without type 38, and the type asked for is then reported
  // as wanted. With type 38 present, or at version 14, it stays 39 and wanted is 0. Type 40 is
  // left alone, while type 0 and kind 6 create nothing.
  const SCase cases[] = {
      {39, 1, 13, false, true, 37, 39}, {38, 1, 13, false, true, 37, 38}, {39, 1, 13, true, true, 39, 0},
      {39, 1, 14, false, true, 39, 0},  {40, 1, 13, false, true, 40, 0},  {0, 1, 25, true, false, 0, 0},
      {39, 6, 13, false, false, 0, 0},
  };
  for (const SCase& c : cases) {
    DWORD resolved = 0, wanted = 0;
    EXPECT_EQ(ResolveRecordType(c.type, c.kind, c.version, c.has38, resolved, wanted), c.creates) << c.type;
    // When nothing is created, the two output values are not part of what is checked.
    if (!c.creates) continue;
    EXPECT_EQ(resolved, c.resolved) << c.type << " " << c.version;
    EXPECT_EQ(wanted, c.wanted) << c.type << " " << c.version;
  }
}

}  // namespace
