/*
 * Builds single sections of the game data in memory, as binary or as XML, and checks what the
 * tables make of them and write back. An image comes from a table's own writer, or is put together
 * field by field where a test needs one with surplus blocks, absent fields or values at odds with
 * each other. It is then read into a fresh table whose contents are compared. The sound tests also
 * go through a bare chunk archive, which holds a sound's differences from its template. Tests
 * share no tables, so they can run in any order.
 */
#include <cstring>
#include <string>

#include "files/ChunkArchive.h"
#include "gamedata/tables/tests/GameOrcTestSupport.h"

namespace {

// Writes one section block through its keyed writer.
template <class Table>
Bytes WriteSection(Table& table, bool bXml, CGameDataTables* pTables = nullptr) {
  // The context is made inside the callback because it needs the archive, which exists only while
  // WriteImage runs. A null pTables goes through as it is; tests that need path tables pass their
  // own.
  return WriteImage(bXml, [&](IPropertyArchive& a) {
    SGameDataArchiveContext context;
    context.pArchive = &a;
    context.pTables = pTables;
    // The block id is the same 77 that Block uses, so written and hand-made images can go through
    // the same reading helper.
    table.WriteKeyed(context, 77);
  });
}

// The counterpart of WriteSection: ReadSectionImage opens the bytes and supplies the context, and
// the table reads itself from it. The form given here has to be the one the bytes were written in.
template <class Table>
void ReadSection(Table& table, const Bytes& bytes, bool bXml, CGameDataTables* pTables = nullptr) {
  ReadSectionImage(bytes, bXml, pTables, [&](const SGameDataArchiveContext& context) { table.Read(context); });
}

// Wraps fields written by hand in a section block, so that a test can choose their order, leave
// some out or let a count disagree with the blocks that follow it. A table's own writer would not
// give such images.
Bytes Block(bool bXml, const std::function<void(IPropertyArchive&)>& body) {
  return WriteImage(bXml, [&](IPropertyArchive& a) {
    a.BeginBlock(77, "Section");
    body(a);
    a.EndBlock();
  });
}

}  // namespace

// A field missing from the image keeps the value the race was constructed with, and a field equal
// to that value is left out again on writing. Reader and writer therefore depend on the same
// defaults: changing one changes what existing images mean.
TEST(RaceTable, AbsentOptionalFieldsKeepDefaultsAndAreNotWritten) {
  for (bool bXml : {false, true}) {
    Bytes image = Block(bXml, [](IPropertyArchive& a) {
      a.WriteInt32(1000, "iNumRaces", 1);
      a.BeginBlock(2000, "Race");
      // The text is longer than the field, so the reader has to cut it: 31 characters stay, and
      // the name still ends with a terminator.
      a.WriteString(1000, "szName", "A name much longer than thirty-one characters");
      a.WriteUInt32(2000, "dwUniqueId", 8);
      a.EndBlock();
    });
    CRaceTable races;
    ReadSection(races, image, bXml);
    ASSERT_EQ(races.GetCount(), 1);
    const SRace* r = races.GetAt(0);
    EXPECT_EQ(std::strlen(r->szName), 31u);
    EXPECT_EQ(r->dwIndex, 0u);
    EXPECT_EQ(r->dwDefaultSupportedHeadroom, 0u);
    EXPECT_EQ(r->dwMaxHeadRoom, 150u);
    for (float f : r->fXpMultiplier) EXPECT_EQ(f, 1.0f);
    std::string xml = AsText(WriteSection(races, true));
    EXPECT_EQ(xml.find("dwMaxHeadRoom"), std::string::npos);
    EXPECT_EQ(xml.find("fXpMultiplier"), std::string::npos);
    EXPECT_EQ(xml.find("dwDefaultSupportedHeadroom"), std::string::npos);
    // Zero is not the default here, 150 is, so it has to be written. A writer that skipped zeros
    // would let the next read bring back 150.
    races.GetAt(0)->dwMaxHeadRoom = 0;
    EXPECT_NE(AsText(WriteSection(races, true)).find("<dwMaxHeadRoom nid=\"60\" value=\"0\""), std::string::npos);
  }
}

// Look-ups give an index, or -1 when nothing matches, also on an empty table. Add accepts a second
// race with the same id, and the search by id then gives the first, index 0. Names are compared
// with case: "elf" finds index 1 and passes over "Elf", while "ELF" finds nothing.
TEST(RaceTable, LookUps) {
  CRaceTable races;
  EXPECT_EQ(races.FindByUniqueId(1), -1);
  SRace a, b;
  std::strcpy(a.szName, "Elf");
  a.dwUniqueId = 4;
  std::strcpy(b.szName, "elf");
  b.dwUniqueId = 4;
  races.Add(a);
  races.Add(b);
  EXPECT_EQ(races.FindByUniqueId(4), 0);
  EXPECT_EQ(races.FindByUniqueId(5), -1);
  EXPECT_EQ(races.FindByName("elf"), 1);
  EXPECT_EQ(races.FindByName("ELF"), -1);
}

// The count sets the size of the table, and blocks fill it in file order. "Early" comes before the
// count and finds no room, "Summer" and "Winter" take entries 0 and 1, and "Extra" is a third
// block under a count of 2, so it is dropped without failing the read.
TEST(GameDataSections, SurplusItemBlocksAndBlocksBeforeTheCountAreSkipped) {
  for (bool bXml : {false, true}) {
    Bytes seasons = Block(bXml, [](IPropertyArchive& a) {
      a.BeginBlock(20, "Season");  // before the count: nothing to fill
      a.WriteString(10, "szName", "Early");
      a.EndBlock();
      a.WriteInt32(10, "iNumSeasons", 2);
      for (const char* name : {"Summer", "Winter", "Extra"}) {
        a.BeginBlock(20, "Season");
        a.WriteString(10, "szName", name);
        // The stored folder name has no effect on the result: the second season ends up with
        // "Winter", not "Elsewhere".
        a.WriteString(20, "szDirName", "Elsewhere");
        // The first letter of the name serves as the id, so the look-ups below can ask for 'W',
        // which was kept, and 'E', which was dropped.
        a.WriteUInt32(30, "dwUniqueId", static_cast<DWORD>(name[0]));
        a.EndBlock();
      }
    });
    CSeasonTable table;
    ReadSection(table, seasons, bXml);
    ASSERT_EQ(table.GetCount(), 2);
    EXPECT_STREQ(table.GetAt(0)->szName, "Summer");
    EXPECT_STREQ(table.GetAt(1)->szDirName, "Winter");  // the folder follows the name
    EXPECT_EQ(table.FindIndexByUniqueId('W'), 1);
    EXPECT_EQ(table.FindByUniqueId('E'), nullptr);
    // The default season is the first one in the table here, "Summer" with the id 'S'.
    EXPECT_EQ(table.GetDefaultSeasonId(), static_cast<DWORD>('S'));

    Bytes colors = Block(bXml, [](IPropertyArchive& a) {
      // Colours follow the same rule with a count of one byte: of the values 10, 11 and 12 only
      // the first is kept.
      a.WriteUInt8(1001, "ucNum", 1);
      for (int i = 0; i < 3; ++i) {
        a.BeginBlock(2001, "Item");
        a.WriteUInt32(1000, "dwColor", 10 + i);
        a.EndBlock();
      }
    });
    CColorTable colorTable;
    ReadSection(colorTable, colors, bXml);
    ASSERT_EQ(colorTable.GetCount(), 1);
    EXPECT_EQ(colorTable.GetAt(0)->dwColor, 10u);
  }
}

// Each table is written, read into an empty one and compared by a few fields, once per form. The
// pointers that look-ups return are asserted before they are followed, so a lost entry ends the
// test instead of crashing it.
TEST(GameDataSections, EveryTableRoundTripsInBothForms) {
  for (bool bXml : {false, true}) {
    CGameDataTables paths;
    CRDrFpList list;
    SRDrFpItem item;
    item.pszName = "Cold";
    item.dwId = 1;
    item.dwUniqueId = 2;
    list.Add(item);
    CRDrFpList listCopy;
    ReadSection(listCopy, WriteSection(list, bXml), bXml);
    ASSERT_EQ(listCopy.GetCount(), 1);
    EXPECT_STREQ(listCopy.GetAt(0)->pszName, "Cold");
    EXPECT_EQ(listCopy.GetAt(0)->dwUniqueId, 2u);

    CDamageResistanceTable dr;
    // Resize returns the start of the array, which for a size of 1 is the one entry to fill.
    dr.Resize(1)->strName = "Blunt";
    Bytes drImage = WriteSection(dr, bXml, &paths);
    // The XML form is written in both passes, since its text can be searched for field names. The
    // tooltip and the icon were never set and must not appear in it.
    std::string drXml = AsText(WriteSection(dr, true, &paths));
    EXPECT_EQ(drXml.find("strTooltip"), std::string::npos);
    EXPECT_EQ(drXml.find("Icon"), std::string::npos);
    CDamageResistanceTable drCopy;
    ReadSection(drCopy, drImage, bXml, &paths);
    ASSERT_EQ(drCopy.GetCount(), 1);
    EXPECT_STREQ(drCopy.GetAt(0)->strName, "Blunt");

    CBuildPhaseTable phases;
    SBuildPhase phase;
    phase.dwUniqueId = 3;
    SBuildPhaseStep step;
    step.dwStartEffectDuration = 40;
    step.dwFlags = 2;
    phase.Phases.Add(step);
    phases.Add(phase);
    CBuildPhaseTable phasesCopy;
    ReadSection(phasesCopy, WriteSection(phases, bXml), bXml);
    ASSERT_NE(phasesCopy.FindByUniqueId(3), nullptr);
    EXPECT_EQ(phasesCopy.FindByUniqueId(3)->Phases[0].dwStartEffectDuration, 40u);
    EXPECT_EQ(phasesCopy.FindIndexByUniqueId(4), -1);

    CSlotObjectListTable slots;
    SSlotObjectList slot;
    slot.dwUniqueId = 6;
    // A negative value shows that the sign survives; read back as an unsigned byte, -2 would come
    // out as 254.
    slot.cFlags = -2;
    slots.Add(slot);
    CSlotObjectListTable slotsCopy;
    ReadSection(slotsCopy, WriteSection(slots, bXml), bXml);
    ASSERT_NE(slotsCopy.FindByUniqueId(6), nullptr);
    EXPECT_EQ(slotsCopy.FindByUniqueId(6)->cFlags, -2);
    EXPECT_EQ(slotsCopy.FindByUniqueId(7), nullptr);
  }
}

// An empty table leaves no trace at all: its image equals that of an archive nothing was written
// to, so not even an empty section block is there.
TEST(GameDataSections, EmptyBuildPhasesAndSlotListsWriteNothing) {
  CBuildPhaseTable phases;
  CSlotObjectListTable slots;
  EXPECT_EQ(WriteSection(phases, false), WriteImage(false, [](IPropertyArchive&) {}));
  EXPECT_EQ(WriteSection(slots, false), WriteImage(false, [](IPropertyArchive&) {}));
}

// Gives the fields values that differ from their defaults and from each other, so that a field
// left out or swapped with its neighbour shows up. The object's path needs the name tables, one
// set for writing and an empty one that reading fills.
TEST(SlotObjectListTable, EveryFieldRoundTripsInBothForms) {
  for (bool bXml : {false, true}) {
    SCOPED_TRACE(bXml ? "xml" : "binary");
    CGameDataTables names;
    names.m_ObjectPaths.Add(CXxxString("objects\\banner.w3d"));
    names.m_ObjectPaths.Add(CXxxString("objects\\flag.w3d"));
    SSlotObjectList list;
    list.dwUniqueId = 900;
    list.strName = "Banners";
    list.cFlags = -3;
    float* vectors[] = {list.vRotate,  list.vRotateDelta,    list.vRotateRangeMin, list.vRotateRangeMax,
                        list.vOffset, list.vOffsetRangeMin, list.vOffsetRangeMax};
    // The values run from 0.25 to 20.25, for instance 0.25 + 2 * 3 + 1 = 7.25 for vector 2,
    // component 1. Quarters are exact in a float, so the copies can be compared for equality.
    for (int v = 0; v < 7; ++v) {
      for (int c = 0; c < 3; ++c) vectors[v][c] = 0.25f + v * 3 + c;  // every component distinct
    }
    list.fScale = 0.5f;
    list.fScaleRangeMin = 0.75f;
    list.fScaleRangeMax = 2.5f;
    // The fields are set through this reference before the next emplace_back, which may move the
    // elements and leave the reference dangling.
    SSlotObject& first = list.objects.emplace_back();
    first.iAnimIndex = 4;
    first.strAnimName = "Wave";
    // Object indices count from 1, so 2 is the second path added, "objects\\flag.w3d", and 0
    // stands for no object.
    first.iW3ObjectIndex = 2;
    // The top bit is set on purpose: 0x81 is 129 in an unsigned byte but would be -127 in a signed
    // one.
    first.ucFlags = 0x81;
    first.cDeleteAtDestroyPhase = 3;
    first.fChance = 0.125f;
    list.objects.emplace_back();  // all defaults: written as an empty block
    CSlotObjectListTable table;
    table.Add(list);

    const Bytes image = WriteSection(table, bXml, &names);
    CGameDataTables readNames;
    CSlotObjectListTable copy;
    ReadSection(copy, image, bXml, &readNames);
    ASSERT_EQ(copy.GetCount(), 1);
    const SSlotObjectList& got = *copy.GetAt(0);
    EXPECT_EQ(got.dwUniqueId, 900u);
    EXPECT_STREQ(got.strName, "Banners");
    EXPECT_EQ(got.cFlags, -3);
    const float* gotVectors[] = {got.vRotate,  got.vRotateDelta,    got.vRotateRangeMin, got.vRotateRangeMax,
                                 got.vOffset, got.vOffsetRangeMin, got.vOffsetRangeMax};
    for (int v = 0; v < 7; ++v) {
      for (int c = 0; c < 3; ++c) EXPECT_EQ(gotVectors[v][c], vectors[v][c]) << v << "/" << c;
    }
    EXPECT_EQ(got.fScale, 0.5f);
    EXPECT_EQ(got.fScaleRangeMin, 0.75f);
    EXPECT_EQ(got.fScaleRangeMax, 2.5f);
    ASSERT_EQ(got.objects.size(), 2u);
    EXPECT_EQ(got.objects[0].iAnimIndex, 4);
    EXPECT_STREQ(got.objects[0].strAnimName, "Wave");
    // The path is compared by its text and not by its index, because readNames began empty and may
    // number the paths differently from the tables used for writing.
    EXPECT_STREQ(readNames.GetObjectPath(got.objects[0].iW3ObjectIndex), "objects\\flag.w3d");
    EXPECT_EQ(got.objects[0].ucFlags, 0x81);
    EXPECT_EQ(got.objects[0].cDeleteAtDestroyPhase, 3);
    EXPECT_EQ(got.objects[0].fChance, 0.125f);
    // The empty block still counts as an object, and its fields hold the defaults: no path, a
    // chance of 1 and an empty animation name.
    EXPECT_EQ(got.objects[1].iW3ObjectIndex, 0);
    EXPECT_EQ(got.objects[1].fChance, 1.0f);
    EXPECT_STREQ(got.objects[1].strAnimName, "");

    // Writing the copy again gives the same image.
    EXPECT_EQ(WriteSection(copy, bXml, &readNames), image);
  }
}

// Unlike the season and colour tables, a slot list does not let its object count limit the blocks.
// Each "Object" block adds an entry, whatever the count says.
TEST(SlotObjectListTable, DefaultsAndObjectBlocksBeyondTheCount) {
  CSlotObjectListTable table;
  table.Add(SSlotObjectList());
  const std::string text = AsText(WriteSection(table, true));
  // Defaults: the vectors are always written, cFlags, the scales and the
  // object count are not.
  for (const char* key : {"<vRotate ", "<vRotateDelta ", "<vRotateRangeMin ", "<vRotateRangeMax ", "<vOffset ",
                          "<vOffsetRangeMin ", "<vOffsetRangeMax "}) {
    EXPECT_NE(text.find(key), std::string::npos) << key;
  }
  // "fScale" also covers the two range fields that begin with it. "<Object " needs its bracket and
  // blank, as the bare word would be found inside "SlotObjectList".
  for (const char* key : {"cFlags", "fScale", "iNumObjects", "<Object "}) {
    EXPECT_EQ(text.find(key), std::string::npos) << key;
  }

  for (bool bXml : {false, true}) {
    SCOPED_TRACE(bXml ? "xml" : "binary");
    // Three "Object" blocks under a count of 2 all read back; a negative
    // count is no damage.
    for (LONG count : {2, -1}) {
      Bytes image = Block(bXml, [&](IPropertyArchive& a) {
        a.WriteInt32(10, "iNumSlotObjectLists", 1);
        a.BeginBlock(20, "SlotObjectList");
        a.WriteInt32(140, "iNumObjects", count);
        for (int i = 0; i < 3; ++i) {
          a.BeginBlock(150, "Object");
          a.WriteInt32(40, "iAnimIndex", i + 1);
          a.EndBlock();
        }
        a.EndBlock();
      });
      CSlotObjectListTable copy;
      ReadSection(copy, image, bXml);
      ASSERT_EQ(copy.GetCount(), 1);
      const SSlotObjectList& got = *copy.GetAt(0);
      ASSERT_EQ(got.objects.size(), 3u) << count;
      EXPECT_EQ(got.objects[2].iAnimIndex, 3);
      // The hand-made block holds no scale and no vectors, so these are the constructed values: a
      // scale of 1 and an offset of 0.
      EXPECT_EQ(got.fScale, 1.0f);
      EXPECT_EQ(got.vOffset[1], 0.0f);
    }
  }
}

// Resizing to the current count gives back the same array with its contents. Any other count
// starts with empty entries, even when growing from 2 to 3, so entries have to be filled after the
// last change of size. A size of 0 leaves no array and returns null.
TEST(GameDataSections, DamageResistanceResizeKeepsEqualCounts) {
  CDamageResistanceTable dr;
  SDamageResistanceType* first = dr.Resize(2);
  first[0].strName = "Kept";
  EXPECT_EQ(dr.Resize(2), first);
  EXPECT_STREQ(dr.GetAt(0)->strName, "Kept");
  dr.Resize(3);
  EXPECT_STREQ(dr.GetAt(0)->strName, "");
  EXPECT_EQ(dr.Resize(0), nullptr);
  EXPECT_EQ(dr.GetCount(), 0);
}

// A sound's number is its position counted from 1, which leaves 0 for a null pointer or one
// outside the table. The ids 5, 6 and 7 differ from the numbers 1, 2 and 3, so the two cannot be
// mixed up unnoticed.
TEST(SoundEventTable, NumbersAndLookUps) {
  CSoundEventTable table;
  EXPECT_EQ(table.GetNumber(nullptr), 0);
  for (DWORD id : {5u, 6u, 7u}) {
    SoundDesc d;
    d.dwUniqueId = id;
    table.Add(d);
  }
  EXPECT_EQ(table.GetNumber(table.GetAt(0)), 1);
  EXPECT_EQ(table.GetNumber(table.GetAt(2)), 3);
  EXPECT_EQ(table.GetNumber(table.GetAt(0) - 1), 0);
  EXPECT_EQ(table.FindByUniqueId(6), table.GetAt(1));
  EXPECT_EQ(table.FindByUniqueId(8), nullptr);
}

// The place of a border block in the file decides which list it fills, through
// g_TerrainBorderListOrder. Block k announces k + 1 textures, so the size of a list tells which
// block reached it. One block more than there are lists is written, and the surplus one must not
// disturb the others.
TEST(TilesetTable, BorderBlocksFillListsByFilePosition) {
  for (bool bXml : {false, true}) {
    CGameDataTables paths;
    Bytes image = Block(bXml, [](IPropertyArchive& a) {
      a.WriteInt32(30, "iNumTerrains", 1);
      a.BeginBlock(40, "Terrain");
      for (int k = 0; k < TERRAIN_BORDER_LISTS + 1; ++k) {
        a.BeginBlock(6001, "BorderTexture");
        // The announced number alone sets the size of the list: each block carries just one item,
        // yet the list of block 2 has 3 entries.
        a.WriteUInt16(1000, "wNum", static_cast<WORD>(k + 1));
        a.BeginBlock(2000, "Item");
        a.BeginBlock(2000, "Texture");
        // Only this block names a texture; the others hold an empty one. The terrain is expected
        // to report a border afterwards.
        if (k == 4) a.WriteString(1000, "iTextureIndex", "border.tga");
        a.EndBlock();
        a.EndBlock();
        a.EndBlock();
      }
      a.EndBlock();
      a.WriteInt32(3000, "iNumTilesets", 1);
      a.BeginBlock(4000, "Tileset");
      a.WriteInt32(10, "iNumLevelReferences", 1);
      // No level exists in this section, so the reference to 99 cannot be resolved. Its place in
      // the list is kept and holds null, which users of LevelReferences have to check for.
      a.WriteUInt32(20, "LevelReference", 99);
      a.EndBlock();
    });
    CTilesetTable table;
    ReadSection(table, image, bXml, &paths);
    STerrain* terrain = table.GetTerrain(0);
    ASSERT_NE(terrain, nullptr);
    for (int k = 0; k < TERRAIN_BORDER_LISTS; ++k)
      EXPECT_EQ(terrain->BorderTextures[g_TerrainBorderListOrder[k]].GetCount(), k + 1) << k;
    EXPECT_EQ(terrain->ucHasBorder, 1);
    EXPECT_EQ(terrain->Texture.fWidth, 1.0f);
    ASSERT_EQ(table.GetNumTilesets(), 1);
    // The tileset's block gives no colour, so this is the default it was constructed with.
    EXPECT_EQ(table.GetTileset(0)->dwCliffMinimapColor, 0xFF8C4740u);
    EXPECT_EQ(table.GetTileset(0)->LevelReferences[0], nullptr);
    EXPECT_EQ(table.GetTerrainIndex(terrain), 0);
    EXPECT_EQ(table.FindTerrain(0), terrain);
    EXPECT_EQ(table.FindLevel(0), nullptr);
  }
}

// Levels write their ramp values even when these equal the defaults, unlike the optional fields of
// a race. An empty terrain table leaves out its count, while the count of tilesets is written as
// 0.
TEST(TilesetTable, LevelDefaultsAndCliffSetNames) {
  CTilesetTable table;
  table.SetNumLevels(1);
  SLevel* level = table.GetLevel(0);
  EXPECT_EQ(level->GetLastCliffSetName(), -1);
  std::string xml = AsText(WriteSection(table, true));
  for (const char* key : {"cRampDefaultLength\" nid=\"5000\" value=\"8\"", "value=\"14\"", "bHaveRamp"}) {
    (void)key;
  }
  EXPECT_NE(xml.find("<cRampDefaultLength nid=\"5000\" value=\"8\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<cRampStartMaxLength nid=\"10000\" value=\"14\""), std::string::npos);
  EXPECT_NE(xml.find("<bHaveRamp nid=\"11000\" value=\"0\""), std::string::npos);
  EXPECT_EQ(xml.find("strCliffSetName"), std::string::npos);
  EXPECT_EQ(xml.find("iNumTerrains"), std::string::npos);
  EXPECT_NE(xml.find("<iNumTilesets nid=\"3000\" value=\"0\""), std::string::npos);
  // Slots 0 and 3 are filled and 1 and 2 stay empty. All four must be written, as the last used
  // slot is 3 and the gaps keep "D" from moving to slot 1 when the names are read back in order.
  level->strCliffSetName[0] = "A";
  level->strCliffSetName[3] = "D";
  EXPECT_EQ(level->GetLastCliffSetName(), 3);
  EXPECT_TRUE(level->HasCliffSetName(3));
  EXPECT_FALSE(level->HasCliffSetName(2));
  // An index far above the last name in use gives false as well.
  EXPECT_FALSE(level->HasCliffSetName(32));
  xml = AsText(WriteSection(table, true));
  size_t count = 0;
  // Counts the opening tags, starting each search one character after the last hit so that the
  // same tag is not found again.
  for (size_t at = xml.find("<strCliffSetName"); at != std::string::npos; at = xml.find("<strCliffSetName", at + 1)) ++count;
  EXPECT_EQ(count, 4u);
  for (bool bXml : {false, true}) {
    CTilesetTable copy;
    ReadSection(copy, WriteSection(table, bXml), bXml);
    ASSERT_EQ(copy.GetNumLevels(), 1);
    EXPECT_STREQ(copy.GetLevel(0)->strCliffSetName[3], "D");
    EXPECT_EQ(copy.GetLevel(0)->cRampMaxLength, 16);
  }
}

// Checks a new sound's values and how its channel type changes them. Type 5 leaves a minimum
// distance of 5 alone, while type 1 replaces it with 1400, so defaults have to be applied before
// values meant to differ from them are set.
TEST(SoundDesc, DefaultsAndChannelRules) {
  SoundDesc d;
  EXPECT_FLOAT_EQ(d.fVolume, 0.92f);
  EXPECT_EQ(d.dwFadeOut, 300u);
  EXPECT_EQ(d.ChannelType, 5u);
  EXPECT_FALSE(d.IsModified());
  EXPECT_FALSE(SoundDesc::IsPositional(0));
  EXPECT_FALSE(SoundDesc::IsPositional(7));
  EXPECT_TRUE(SoundDesc::IsPositional(6));
  d.fMinDistance = 5.0f;
  EXPECT_EQ(d.ApplyChannelDefaults(), 5u);
  EXPECT_EQ(d.fMinDistance, 5.0f);
  d.ChannelType = 1;
  d.ApplyChannelDefaults();
  EXPECT_EQ(d.fMinDistance, 1400.0f);
  d.ChannelType = 6;
  // The image itself is not looked at. What counts is the state of d after the write: with channel
  // type 6 both loop flags are on in the object, not just in its output.
  Bytes image = WriteImage(false, [&](IPropertyArchive& a) { d.WriteKeyed(&a); });
  EXPECT_TRUE(d.bLoop);
  EXPECT_TRUE(d.bLoopDependOnTime);
}

// The count of 2 bounds the samples, so the third block is skipped. The group follows the blocks
// and must still be read, which shows that skipping leaves the archive at the right place, and
// that fields need not come in the order of their ids.
TEST(SoundDesc, KeyedRoundTripBoundsTheItemBlocks) {
  for (bool bXml : {false, true}) {
    Bytes image = Block(bXml, [](IPropertyArchive& a) {
      a.WriteUInt32(1000, "dwUniqueId", 9);
      a.WriteUInt16(7000, "wNumSounds", 2);
      for (DWORD id : {1u, 2u, 3u}) {
        a.BeginBlock(8000, "SoundDesc");
        a.WriteUInt32(10, "dwUniqueId", id);
        a.EndBlock();
      }
      a.WriteString(90, "pszGroup", "Units");
    });
    SoundDesc d;
    ReadSectionImage(image, bXml, nullptr, [&](const SGameDataArchiveContext& c) { d.ReadKeyed(c.pArchive); });
    ASSERT_EQ(d.sounds.GetCount(), 2);
    EXPECT_EQ(d.sounds[1].dwUniqueId, 2u);
    EXPECT_STREQ(d.pszGroup, "Units");
  }
}

// With several samples each name gets a number from 1, after the group and a backslash. A lone
// sample gets no number, and without a group the backslash goes too, which leaves just "Hit".
TEST(SoundDesc, DisplayNames) {
  SoundDesc d;
  d.pszGroup = "Units";
  d.pszName = "Hit";
  for (int i = 0; i < 3; ++i) d.AppendSound(SSoundItem());
  d.BuildDisplayNames();
  EXPECT_STREQ(d.sounds[0].strDisplayName, "Units\\Hit 1");
  EXPECT_STREQ(d.sounds[2].strDisplayName, "Units\\Hit 3");
  SoundDesc single;
  single.pszName = "Hit";
  single.AppendSound(SSoundItem());
  single.BuildDisplayNames();
  EXPECT_STREQ(single.sounds[0].strDisplayName, "Hit");
}

namespace {

// Returns the differences of d as a complete chunk image, header included. The bytes are copied
// out after the archive is closed, because the stream and its buffer end with this function.
Bytes WriteChanges(const SoundDesc& d) {
  CMemoryStream s;
  s.OpenWrite(0, 256);
  s.Open(STREAM_WRITE);
  CChunkArchive a(&s);
  a.WriteHeader();
  d.WriteChanges(a);
  a.Close();
  return Bytes(s.GetBuffer(), s.GetBuffer() + s.GetSize());
}

// The callback through which ReadChanges finds a sample of the game by its id. The context is the
// game's own sound. The result points into its list and is null for an unknown id, so that list
// must not change while the pointer is in use.
const SSoundItem* FindSample(void* pContext, DWORD dwUniqueId) {
  const SoundDesc* pGame = static_cast<const SoundDesc*>(pContext);
  for (const SSoundItem& item : pGame->sounds) {
    if (item.dwUniqueId == dwUniqueId) return &item;
  }
  return nullptr;
}

// ReadHeader gives false when it succeeds. The assertion needs a function without a result, and a
// failure leaves only this helper, not the calling test. The cast is there because the context is
// a plain void pointer; FindSample does not write through it.
void ReadChanges(SoundDesc& d, const Bytes& bytes, const SoundDesc* pGame) {
  CMemoryStream s;
  s.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  CChunkArchive a(&s);
  ASSERT_FALSE(a.ReadHeader());
  d.ReadChanges(a, FindSample, const_cast<SoundDesc*>(pGame));
}

}  // namespace

TEST(SoundDesc, ScenarioDifferences) {
  SoundDesc game;
  game.pszName = "Hit";
  SSoundItem sample;
  sample.dwUniqueId = 4;
  sample.iSoundIndex = "hit.wav";
  sample.strDisplayName = "Hit";
  game.AppendSound(sample);
  // The image of a sound without differences, header only in effect, is the measure for the
  // comparisons below.
  const Bytes empty = WriteChanges(SoundDesc());

  SoundDesc copy = game;
  // Differences are measured against the template, which is held by pointer, so game has to
  // outlive the copies made from it.
  copy.pTemplate = &game;
  copy.pszName = "Renamed";
  EXPECT_FALSE(copy.IsModified());
  EXPECT_EQ(WriteChanges(copy), empty);  // only the name differs: nothing

  SoundDesc made;
  // A sound made in the scenario has no game sound to fall back on, so here even a name is enough
  // to be written.
  made.bMadeInScenario = true;
  made.pszName = "Mine";
  EXPECT_GT(WriteChanges(made).size(), empty.size());

  copy.sounds[0].dwUniqueId = 5;
  EXPECT_TRUE(copy.IsFieldModified("sounds"));
  copy.fVolume = 0.5f;
  copy.ChannelType = 1;
  SSoundItem custom;
  custom.iSoundIndex = "cs\\boom.wav";
  copy.AppendSound(custom);
  // The id goes back to 4 before writing, so that FindSample can supply the game's "hit.wav" on
  // reading. With 5 it would return null.
  copy.sounds[0].dwUniqueId = 4;
  Bytes changes = WriteChanges(copy);

  // Loading starts from the game's sound and lays the changes over it. The sample list is replaced
  // and not extended: one sample was there, two are read, and the result is 2, not 3.
  SoundDesc loaded = game;
  loaded.pTemplate = &game;
  ReadChanges(loaded, changes, &game);
  EXPECT_FLOAT_EQ(loaded.fVolume, 0.5f);
  EXPECT_EQ(loaded.ChannelType, 1u);
  ASSERT_EQ(loaded.sounds.GetCount(), 2);
  EXPECT_STREQ(loaded.sounds[0].iSoundIndex, "hit.wav");
  // The added sample was given no display name; after loading it has the last part of its path
  // "cs\\boom.wav".
  EXPECT_STREQ(loaded.sounds[1].strDisplayName, "boom.wav");
  EXPECT_TRUE(loaded.IsFieldModified("fVolume"));
  EXPECT_FALSE(loaded.IsFieldModified("dwFadeIn"));
  loaded.ResetToTemplate();
  EXPECT_FALSE(loaded.IsModified());
}

// Writes the chunks directly, to give a count lower than the number of blocks and a value wider
// than its field. Under a count of 1 just one of the three samples is taken.
TEST(SoundDesc, DifferencesReadWithinTheirBounds) {
  CMemoryStream s;
  s.OpenWrite(0, 256);
  s.Open(STREAM_WRITE);
  CChunkArchive a(&s);
  a.WriteHeader();
  const WORD one = 1;
  a.WriteChunk(7000, &one, 2);
  for (int i = 0; i < 3; ++i) {
    a.BeginBlock(8000);
    // The 9 bytes are the 8 characters of the path and its terminator.
    a.WriteChunk(1000, "cs\\x.wav", 9);
    a.EndBlock();
  }
  // The first four bytes are 1 in little-endian order. The four nines behind them must be passed
  // over; copied whole, they would run past the field into whatever follows it.
  const BYTE wide[8] = {1, 0, 0, 0, 9, 9, 9, 9};
  a.WriteChunk(160, wide, 8);  // a fade-in chunk wider than its field
  a.Close();
  Bytes bytes(s.GetBuffer(), s.GetBuffer() + s.GetSize());
  SoundDesc d;
  ReadChanges(d, bytes, &d);
  EXPECT_EQ(d.sounds.GetCount(), 1);
  EXPECT_EQ(d.dwFadeIn, 1u);
}
