/*
 * Checks how the game-data tables are written to and loaded from binary and XML images. Most tests
 * fill a set of tables or write an image chunk by chunk, load it into a second set and compare
 * counts, contents, pointers and the returned code, where 0 means success. The sections that get
 * loaded depend on the load flags: Reset sets them and empties the tables, while assigning
 * m_dwLoadFlags directly keeps the old records, which the tests of failed and repeated loads rely
 * on. Damaged, oversized and wrongly ordered input is covered as well as good input.
 */
#include <cstring>
#include <memory>
#include <random>

#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/tables/GameOrcSection.h"
#include "gamedata/tables/tests/GameOrcTestSupport.h"

namespace {

// A small data set touching every table; nRaces varies the sizes so that
// two sets can be told apart.
void FillSample(CGameDataTables& t, int nRaces) {
  // Race i gets the name "Race" plus i and the unique id 100 + i. The first has a head room of 0
  // and the others 150, so that a zero is carried through a round trip too.
  for (int i = 0; i < nRaces; ++i) {
    SRace race;
    std::snprintf(race.szName, sizeof(race.szName), "Race%d", i);
    race.dwUniqueId = 100 + i;
    race.dwIndex = i;
    race.dwMaxHeadRoom = i == 0 ? 0 : 150;
    race.fXpMultiplier[2] = 1.5f;
    t.m_Races.Add(race);
  }
  SRDrFpItem item;
  item.pszName = "Fire";
  item.dwId = 3;
  item.dwUniqueId = 33;
  // The two lists get different lengths, 1 and 2, so that mixing them up would show in the counts.
  t.m_FirstRDrFpList.Add(item);
  t.m_SecondRDrFpList.Add(item);
  t.m_SecondRDrFpList.Add(item);
  SDamageResistanceType* dr = t.m_DamageResistances.Resize(2);
  dr[0].dwUniqueId = 7;
  dr[0].strName = "Pierce";
  dr[1].strTooltip = "Tip";
  t.m_TexturePaths.Add(CXxxString("icons\\pierce.tga"));
  // Path indices start at 1, and 0 stands for no path. The count right after adding is therefore
  // the index of the new path.
  dr[0].Icon.iTextureIndex = t.m_TexturePaths.GetCount();
  SSeason season;
  std::strcpy(season.szName, "Summer");
  std::strcpy(season.szDirName, "Summer");
  season.dwUniqueId = 5;
  t.m_Seasons.Add(season);
  SBuildPhase phase;
  phase.dwUniqueId = 9;
  phase.pszName = "Phase";
  t.m_BuildPhases.Add(phase);
  SSlotObjectList slots;
  slots.dwUniqueId = 11;
  slots.strName = "Slots";
  t.m_SlotObjectLists.Add(slots);
  t.m_Tilesets.SetNumLevels(1);
  t.m_Tilesets.GetLevel(0)->dwId = 21;
  t.m_Tilesets.GetLevel(0)->strCliffSetName[1] = "Rock";
  t.m_Tilesets.SetNumTerrains(1);
  t.m_Tilesets.GetTerrain(0)->dwId = 31;
  t.m_Tilesets.GetTerrain(0)->BorderTextures[4].Items.Add(SBorderTextureItem());
  t.m_Tilesets.SetNumTilesets(1);
  t.m_Tilesets.GetTileset(0)->dwId = 41;
  // The references are pointers to the level and terrain records, so those tables are sized and
  // filled before the tileset refers to them.
  t.m_Tilesets.GetTileset(0)->LevelReferences.Add(t.m_Tilesets.GetLevel(0));
  t.m_Tilesets.GetTileset(0)->TerrainReferences.Add(t.m_Tilesets.GetTerrain(0));
  SColorItem color;
  color.dwColor = 0xFF00FF00u;
  std::strcpy(color.pszName, "Green");
  t.m_Colors.Add(color);
  SoundDesc sound;
  sound.dwUniqueId = 51;
  sound.pszName = "Hit";
  SSoundItem sample;
  sample.dwUniqueId = 52;
  sample.iSoundIndex = "hit.wav";
  sound.AppendSound(sample);
  t.m_SoundEvents.Add(sound);
}

// Wraps the chunks written by the body in a "Main" block of a binary image. The body runs while
// the block is open and has to close every block it opens itself.
Bytes MainWith(const std::function<void(IPropertyArchive&)>& body) {
  return WriteImage(false, [&](IPropertyArchive& a) {
    a.BeginBlock(GAMEORC_MAIN_BLOCK, "Main");
    body(a);
    a.EndBlock();
  });
}

// One header to try: without bHasVersion the version chunk is left out and dwVersion is not used.
// dwExpected is the code the load must return.
struct SVersionCase {
  bool bHasVersion;
  DWORD dwVersion;
  DWORD dwCanLoad;
  DWORD dwExpected;
};

}  // namespace

TEST(GameOrc, BinaryAndXmlRoundTripsAreIdentical) {
  for (bool bXml : {false, true}) {
    CGameDataTables source;
    FillSample(source, 3);
    Bytes first = WriteTables(source, bXml);
    CGameDataTables copy;
    // The load reads only the sections chosen by the flags, so a new set of tables needs them
    // before the image is read.
    copy.Reset(GAMEDATA_LOAD_TABLES);
    ASSERT_EQ(LoadImage(copy, first, bXml), 0u);
    // Writing the copy again compares every field that is stored, including those not checked one
    // by one below.
    EXPECT_EQ(AsText(WriteTables(copy, bXml)), AsText(first)) << bXml;
    EXPECT_EQ(copy.m_Races.GetCount(), 3);
    EXPECT_EQ(copy.m_Races.GetAt(0)->dwMaxHeadRoom, 0u);
    EXPECT_FLOAT_EQ(copy.m_Races.GetAt(1)->fXpMultiplier[2], 1.5f);
    EXPECT_EQ(copy.m_SecondRDrFpList.GetCount(), 2);
    EXPECT_STREQ(copy.GetTexturePath(copy.m_DamageResistances.GetAt(0)->Icon.iTextureIndex), "icons\\pierce.tga");
    // The references must lead to the level and terrain of the copy. Pointers into the source
    // would show equal contents but end with the source.
    EXPECT_EQ(copy.m_Tilesets.GetTileset(0)->LevelReferences[0], copy.m_Tilesets.GetLevel(0));
    EXPECT_EQ(copy.m_Tilesets.GetTileset(0)->TerrainReferences[0], copy.m_Tilesets.GetTerrain(0));
    EXPECT_STREQ(copy.m_SoundEvents.GetAt(0)->sounds[0].iSoundIndex, "hit.wav");
    EXPECT_EQ(std::memcmp(copy.Build, g_GameOrcWrittenBuild, GAMEORC_BUILD_SIZE), 0);
  }
}

TEST(GameOrc, XmlShowsTheBuildRecordAsHexWithItsLength) {
  CGameDataTables t;
  std::string xml = AsText(WriteTables(t, true));
  // The record is 8 bytes long and appears as 16 hex digits, two for each byte.
  EXPECT_NE(xml.find("value=\"00620000ca0a0001\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("length=\"8\""), std::string::npos);
  EXPECT_NE(xml.find("<dwId pid=\"16908288\""), std::string::npos);  // colour block keyed "dwId"
  EXPECT_EQ(xml.find("BuildPhases"), std::string::npos);              // empty: no block at all
  EXPECT_NE(xml.find("iNumRaces"), std::string::npos);                // empty races still written
}

TEST(GameOrc, VersionRules) {
  // A file version below 54 gives 0x80048815, and a required loader version above 60 gives
  // 0x80048816. The pairs 53 and 54, and 60 and 61, stand on either side of the two limits.
  // Without a version chunk only the second limit is tested.
  const SVersionCase cases[] = {
      {true, 60, 56, 0}, {true, 53, 0, 0x80048815u}, {true, 53, 60, 0x80048815u},
      {true, 54, 61, 0x80048816u}, {true, 54, 60, 0}, {false, 0, 60, 0}, {false, 0, 61, 0x80048816u},
  };
  for (const SVersionCase& c : cases) {
    Bytes image = MainWith([&](IPropertyArchive& a) {
      if (c.bHasVersion) a.WriteUInt32(GAMEORC_VERSION, "dwVersion", c.dwVersion);
      a.WriteUInt32(GAMEORC_VERSION_WHAT_CAN_LOAD_US, "dwVersionWhatCanLoadUs", c.dwCanLoad);
      a.BeginBlock(GAMEORC_SECTION_RACES, "Races");
      // The count alone makes four default races, with no race block needed, so the table shows
      // whether reading went on after the version chunks.
      a.WriteInt32(1000, "iNumRaces", 4);
      a.EndBlock();
    });
    CGameDataTables t;
    t.Reset(GAMEDATA_LOAD_TABLES);
    EXPECT_EQ(LoadImage(t, image), c.dwExpected) << c.dwVersion << " " << c.dwCanLoad;
    // A refused file stops at chunk 333: the races after it stay unread.
    EXPECT_EQ(t.m_Races.GetCount(), c.dwExpected == 0 ? 4 : 0);
  }
}

TEST(GameOrc, LoadFlagsChooseTheSections) {
  CGameDataTables source;
  FillSample(source, 2);
  Bytes image = WriteTables(source);
  CGameDataTables entityOnly;
  entityOnly.Reset(GAMEDATA_LOAD_ENTITY_TYPES_ONLY);
  ASSERT_EQ(LoadImage(entityOnly, image), 0u);
  EXPECT_EQ(entityOnly.m_Races.GetCount(), 0);
  EXPECT_EQ(entityOnly.m_Tilesets.GetNumLevels(), 0);
  EXPECT_EQ(entityOnly.m_SoundEvents.GetCount(), 0);
  EXPECT_EQ(entityOnly.m_DamageResistances.GetCount(), 0);
  // The texture path belongs to the damage resistances. Since that section is skipped, its path
  // must not be added either.
  EXPECT_EQ(entityOnly.m_TexturePaths.GetCount(), 0);

  CGameDataTables racesOnly;
  // A single flag loads its own table and leaves the others in the same image alone.
  racesOnly.Reset(GAMEDATA_LOAD_RACES);
  ASSERT_EQ(LoadImage(racesOnly, image), 0u);
  EXPECT_EQ(racesOnly.m_Races.GetCount(), 2);
  EXPECT_EQ(racesOnly.m_Colors.GetCount(), 0);
}

TEST(GameOrc, UnknownChunksAndBlocksAreSkippedAtEveryLevel) {
  Bytes image = WriteImage(false, [](IPropertyArchive& a) {
    a.WriteUInt32(7, "Before", 1);
    // The first pass announces one race and the second two, but each writes a single race block.
    // The final count of 2 and the name "Second" therefore come from the second pass.
    for (int pass = 0; pass < 2; ++pass) {
      a.BeginBlock(GAMEORC_MAIN_BLOCK, "Main");
      a.BeginBlock(999, "Future");
      // If this were taken for the version of the file, the load would fail, since 1 lies below
      // the lowest accepted version.
      a.WriteUInt32(GAMEORC_VERSION, "dwVersion", 1);  // inside an unknown block: not read
      a.EndBlock();
      a.BeginBlock(GAMEORC_SECTION_RACES, "Races");
      a.WriteInt32(1000, "iNumRaces", 1 + pass);
      a.BeginBlock(2000, "Race");
      a.WriteString(1000, "szName", pass == 0 ? "First" : "Second");
      a.WriteUInt32(77, "Unknown", 5);
      a.EndBlock();
      a.EndBlock();
      a.EndBlock();
    }
    a.BeginBlock(8, "After");
    a.EndBlock();
  });
  CGameDataTables t;
  t.Reset(GAMEDATA_LOAD_TABLES);
  ASSERT_EQ(LoadImage(t, image), 0u);
  // No version chunk stands directly in "Main", so the value the tables had before the load
  // remains.
  EXPECT_EQ(t.dwVersion, 60u);
  ASSERT_EQ(t.m_Races.GetCount(), 2);  // the second "Main" is read over the first
  EXPECT_STREQ(t.m_Races.GetAt(0)->szName, "Second");
}

TEST(GameOrc, OnlyVersionChunksLoadEmptyTables) {
  Bytes image = MainWith([](IPropertyArchive& a) {
    a.WriteUInt32(GAMEORC_VERSION, "dwVersion", 60);
    a.WriteUInt32(GAMEORC_VERSION_WHAT_CAN_LOAD_US, "dwVersionWhatCanLoadUs", 56);
  });
  CGameDataTables t;
  FillSample(t, 1);
  // The tables were filled on purpose: the counts of 0 below show that Reset dropped the old
  // records and that the load added none.
  t.Reset(GAMEDATA_LOAD_TABLES);
  EXPECT_EQ(LoadImage(t, image), 0u);
  EXPECT_EQ(t.m_Races.GetCount(), 0);
  EXPECT_EQ(t.m_Tilesets.GetNumTilesets(), 0);
}

TEST(GameOrc, NoChunkArchiveReadsNothing) {
  CGameDataTables t;
  FillSample(t, 2);
  // The flags are set without Reset so that the two races stay in place and a change to them could
  // be seen.
  t.m_dwLoadFlags = GAMEDATA_LOAD_TABLES;
  CMemoryStream s;
  const char junk[] = "not an archive at all";
  s.OpenRead(junk, sizeof(junk));
  // Text without an archive header is not an error for this call: it returns 0 and reads nothing.
  // The three bytes loaded next do give a code, and a file that cannot be opened gives another.
  EXPECT_EQ(t.LoadFromStream(&s), 0u);
  EXPECT_EQ(LoadImage(t, Bytes(junk, junk + 3)), 0x80048811u);
  EXPECT_EQ(t.m_Races.GetCount(), 2);
  EXPECT_EQ(t.LoadFromFile("/nonexistent/Game.orc"), 0x80048806u);
}

// Every table is either as it was before a damaged load or fully replaced.
TEST(GameOrc, TruncatedFilesLeaveNoHalfBuiltTables) {
  CGameDataTables source;
  FillSample(source, 3);
  Bytes image = WriteTables(source);
  // Every length from 0 up to one byte short of the whole image is tried, so a cut falls inside
  // each header, value and block end.
  for (size_t n = 0; n < image.size(); ++n) {
    CGameDataTables t;
    // The old set has one race and the image three. A count of 2, or any other, would mean a table
    // that was only partly built.
    FillSample(t, 1);
    t.m_dwLoadFlags = GAMEDATA_LOAD_TABLES;
    Bytes cut(image.begin(), image.begin() + static_cast<long>(n));
    DWORD result = LoadImage(t, cut);
    EXPECT_NE(result, 0u) << n;
    EXPECT_TRUE(t.m_Races.GetCount() == 1 || t.m_Races.GetCount() == 3) << n;
    EXPECT_TRUE(t.m_SecondRDrFpList.GetCount() == 2) << n;
    EXPECT_TRUE(t.m_Tilesets.GetNumTilesets() == 1 && t.m_Tilesets.GetNumLevels() == 1) << n;
    // A reference list may be empty after a cut. If it has an entry, that must point to the level
    // now in the table and not to a record that was replaced.
    if (t.m_Tilesets.GetTileset(0)->LevelReferences.GetCount() > 0) {
      EXPECT_EQ(t.m_Tilesets.GetTileset(0)->LevelReferences[0], t.m_Tilesets.GetLevel(0)) << n;
    }
    EXPECT_EQ(t.m_SoundEvents.GetCount(), 1) << n;
    // Paths of a failed section are dropped with it.
    EXPECT_LE(t.m_TexturePaths.GetCount(), 2) << n;
  }
}

TEST(GameOrc, CorruptedFilesGiveCodesNotCrashes) {
  CGameDataTables source;
  FillSample(source, 3);
  const Bytes image = WriteTables(source);
  // The fixed seed gives the same damage on every run, and the number printed with a failure tells
  // which copy to look at.
  std::mt19937 random(1234);
  int failures = 0;
  for (int copy = 0; copy < 400; ++copy) {
    Bytes damaged = image;
    const int flips = 1 + static_cast<int>(random() % 4);
    // The new byte can equal the old one, and damage inside a text or number may still load. A
    // result of 0 is therefore allowed for a single copy.
    for (int i = 0; i < flips; ++i) damaged[random() % damaged.size()] = static_cast<BYTE>(random());
    CGameDataTables t;
    t.Reset(GAMEDATA_LOAD_TABLES);
    DWORD result = LoadImage(t, damaged);
    if (result != 0) {
      ++failures;
      EXPECT_EQ(result & 0xFFFF0000u, 0x80040000u) << copy;
    }
    // Counts are limited by the size of the input, so a damaged count cannot create more races
    // than the image has bytes.
    EXPECT_LE(t.m_Races.GetCount(), static_cast<int>(damaged.size()));
  }
  // Without a single failure the loop would have shown nothing about error handling.
  EXPECT_GT(failures, 0);
}

TEST(GameOrc, TexturePathsDropTheSeasonFolder) {
  // The folder is removed only in its upper-case spelling. The lower-case path stays whole, and so
  // does a path in another folder.
  struct SCase {
    const char* pszIn;
    const char* pszOut;
  } cases[] = {{"SEASON TEXTURES\\grass.tga", "grass.tga"},
               {"season textures\\grass.tga", "season textures\\grass.tga"},
               {"gui\\button.tga", "gui\\button.tga"}};
  for (const SCase& c : cases) {
    Bytes image = WriteImage(false, [&](IPropertyArchive& a) {
      a.BeginBlock(1, "Block");
      a.WriteString(1, "Path", c.pszIn);
      a.WriteString(1, "Path", c.pszIn);
      a.EndBlock();
    });
    CGameDataTables t;
    ReadSectionImage(image, false, &t, [&](const SGameDataArchiveContext& context) {
      // A failed ASSERT leaves only this function, not the test around it, so the checks after the
      // call still run.
      ASSERT_EQ(context.pArchive->ReadNextId(), 1u);
      EXPECT_EQ(t.ReadTexturePath(context), 1);
      ASSERT_EQ(context.pArchive->ReadNextId(), 1u);
      EXPECT_EQ(t.ReadTexturePath(context), 2);  // the same text again is a new entry
    });
    EXPECT_STREQ(t.GetTexturePath(1), c.pszOut);
    EXPECT_STREQ(t.GetTexturePath(2), c.pszOut);
    EXPECT_STREQ(t.GetTexturePath(3), "");
    EXPECT_STREQ(t.GetTexturePath(0), "");  // no path
    EXPECT_STREQ(t.GetTexturePath(-1), "");
  }
}

TEST(GameOrc, ObjectPathsKeepTheFileNameOrTheParticlePath) {
  // Only the part after the last backslash is kept, so "SEASON OBJECTS\trees\oak.w3o" becomes
  // "oak.w3o". Paths that begin with the particle folder stay whole, whatever the case of its
  // first letter. Indices count from 1, and others give an empty text.
  CGameDataTables t;
  EXPECT_EQ(t.AddObjectPath("SEASON OBJECTS\\trees\\oak.w3o"), 1);
  EXPECT_EQ(t.AddObjectPath("particle\\fire\\big.ptc"), 2);
  EXPECT_EQ(t.AddObjectPath("Particle\\smoke.ptc"), 3);
  EXPECT_EQ(t.AddObjectPath("units\\orc.w3o"), 4);
  EXPECT_EQ(t.AddObjectPath("plain.w3o"), 5);
  EXPECT_STREQ(t.GetObjectPath(1), "oak.w3o");
  EXPECT_STREQ(t.GetObjectPath(2), "particle\\fire\\big.ptc");
  EXPECT_STREQ(t.GetObjectPath(3), "Particle\\smoke.ptc");
  EXPECT_STREQ(t.GetObjectPath(4), "orc.w3o");
  EXPECT_STREQ(t.GetObjectPath(5), "plain.w3o");
  EXPECT_STREQ(t.GetObjectPath(6), "");
  EXPECT_STREQ(t.GetObjectPath(0), "");
}

TEST(GameOrc, HugeCountsAreRefused) {
  Bytes image = MainWith([](IPropertyArchive& a) {
    a.BeginBlock(GAMEORC_SECTION_RACES, "Races");
    a.WriteInt32(1000, "iNumRaces", 0x7FFFFFFF);
    a.EndBlock();
  });
  CGameDataTables t;
  FillSample(t, 2);
  t.m_dwLoadFlags = GAMEDATA_LOAD_TABLES;
  // The count is refused before the table is touched, which is why the two old races are still
  // there.
  EXPECT_EQ(LoadImage(t, image), 0x80048811u);
  EXPECT_EQ(t.m_Races.GetCount(), 2);
}

// The entity-type count makes its records before any is read, so it is held
// to the read's item budget (one item per byte of the file) like every other
// count: a 2 KB file that announces 65,532 types is refused, not turned into
// 44 MB of default records.
TEST(GameOrc, EntityTypeCountIsHeldToTheFileSize) {
  auto image = [](LONG count) {
    return MainWith([&](IPropertyArchive& a) {
      a.BeginBlock(GAMEORC_SECTION_ENTITY_TYPES, "EntityTypes");
      a.WriteInt32(1000, "iNumEntityTypes", count);
      a.EndBlock();
    });
  };
  // The count has a fixed width in the binary form, so the image is equally long for every value.
  // That allows the length to be measured first and then used as the count itself; the next line
  // confirms it.
  const LONG size = static_cast<LONG>(image(1000).size());
  ASSERT_EQ(image(size).size(), static_cast<size_t>(size));
  struct SCase {
    LONG count;
    DWORD expected;
  };
  // A count equal to the number of bytes is the largest one accepted, and one more is refused. The
  // last case shows that the general limit for types does not override the file size.
  const SCase cases[] = {{0, 0}, {size, 0}, {size + 1, 0x80048811u}, {kMaxEntityTypes, 0x80048811u}};
  for (const SCase& c : cases) {
    CGameDataTables t;
    t.SetEntityTypes(std::make_unique<CEntityTypeTable>());
    t.Reset(GAMEDATA_LOAD_ENTITY_TYPES_ONLY);
    EXPECT_EQ(LoadImage(t, image(c.count)), c.expected) << c.count;
    const auto* types = static_cast<const CEntityTypeTable*>(t.GetEntityTypes());
    if (c.expected == 0) {
      // The reserved records come on top of the announced ones, so a count of 0 still leaves
      // kReservedEntityTypes of them.
      EXPECT_EQ(types->GetCount(), c.count + kReservedEntityTypes) << c.count;
    }
  }
}

namespace {

// Tables whose writer repeats one section after the entity types.
class CRepeatingTables : public CGameDataTables {
 public:
  // Id of the section to write a second time. With 0 nothing is repeated.
  DWORD dwRepeat = 0;

 protected:
  void WriteExtraSections(IPropertyArchive* pArchive, DWORD dwAfterSectionId) override {
    // The copy has to follow the entity types, because the rule under test concerns tables
    // replaced after the types have been read.
    if (dwAfterSectionId != GAMEORC_SECTION_ENTITY_TYPES || dwRepeat == 0) return;
    // The hook receives only the archive, so the context that the table writers need is put
    // together here.
    SGameDataArchiveContext context;
    context.pArchive = pArchive;
    context.pTables = this;
    if (dwRepeat == GAMEORC_SECTION_SLOT_OBJECT_LISTS) m_SlotObjectLists.WriteKeyed(context, dwRepeat);
    if (dwRepeat == GAMEORC_SECTION_BUILD_PHASES) m_BuildPhases.WriteKeyed(context, dwRepeat);
    if (dwRepeat == GAMEORC_SECTION_COLORS) m_Colors.WriteKeyed(context, dwRepeat);
  }
};

}  // namespace

// The entity types point into the build phases and slot object lists: a
// section that would replace either after the types have been read is
// refused (it freed the records the types point to); other tables may
// come again.
TEST(GameOrc, TablesTheTypesPointIntoAreNotReplacedAfterThem) {
  struct SCase {
    DWORD dwRepeat;
    DWORD dwExpected;
  };
  // The colours show that repeating a section is not refused as such. Only the two tables that the
  // types point into are closed once the types are read.
  const SCase cases[] = {{0, 0},
                         {GAMEORC_SECTION_COLORS, 0},
                         {GAMEORC_SECTION_SLOT_OBJECT_LISTS, 0x80048811u},
                         {GAMEORC_SECTION_BUILD_PHASES, 0x80048811u}};
  for (const SCase& c : cases) {
    CRepeatingTables source;
    source.SetEntityTypes(std::make_unique<CEntityTypeTable>());
    FillSample(source, 2);
    source.dwRepeat = c.dwRepeat;
    const Bytes image = WriteTables(source);
    CGameDataTables t;
    t.SetEntityTypes(std::make_unique<CEntityTypeTable>());
    t.Reset(GAMEDATA_LOAD_TABLES | GAMEDATA_LOAD_ENTITY_TYPES);
    EXPECT_EQ(LoadImage(t, image), c.dwExpected) << c.dwRepeat;
    // Read alone, without the types, a repeated table is taken.
    CGameDataTables tablesOnly;
    tablesOnly.Reset(GAMEDATA_LOAD_TABLES);
    EXPECT_EQ(LoadImage(tablesOnly, image), 0u) << c.dwRepeat;
  }
}

// A later read may replace the build phases and slot object lists that the
// types of an earlier read point into: the replaced records are kept (at
// their addresses, with their contents) until the tables are reset.
TEST(GameOrc, ALaterReadOfTheTablesTheTypesPointIntoFreesNoRecordOfThem) {
  CGameDataTables source;
  source.SetEntityTypes(std::make_unique<CEntityTypeTable>());
  FillSample(source, 2);
  auto* sourceTypes = static_cast<CEntityTypeTable*>(source.GetEntityTypes());
  // Behind the reserved records there is room for one real type, which gets the reference to the
  // build phase.
  sourceTypes->Types().resize(kReservedEntityTypes + 1);
  SEntityType& built = sourceTypes->Types().back();
  built.OnBuildShell = std::make_unique<OnBuildShell>();
  built.OnBuildShell->pBuildPhase = source.m_BuildPhases.GetAt(0);
  const Bytes image = WriteTables(source);

  // The second image holds other records under the same identifiers.
  CGameDataTables other;
  // Filling both sets with the same function gives equal ids, 9 for the phase and 11 for the slot
  // list, so the names alone tell old and new records apart.
  FillSample(other, 1);
  other.m_BuildPhases.GetAt(0)->pszName = "Other";
  other.m_SlotObjectLists.GetAt(0)->strName = "OtherSlots";
  const Bytes tablesOnly = WriteTables(other);

  // Each table is replaced alone and then both together with the rest, since either one could free
  // its records separately.
  for (DWORD dwFlags : {GAMEDATA_LOAD_BUILD_PHASES, GAMEDATA_LOAD_SLOT_OBJECT_LISTS, GAMEDATA_LOAD_TABLES}) {
    CGameDataTables t;
    t.SetEntityTypes(std::make_unique<CEntityTypeTable>());
    t.Reset(GAMEDATA_LOAD_TABLES | GAMEDATA_LOAD_ENTITY_TYPES);
    ASSERT_EQ(LoadImage(t, image), 0u);
    auto* types = static_cast<CEntityTypeTable*>(t.GetEntityTypes());
    ASSERT_EQ(types->GetCount(), kReservedEntityTypes + 1);
    const SBuildPhase* phase = types->Types().back().OnBuildShell->pBuildPhase;
    // The type must point into the table at first; otherwise the later checks would say nothing
    // about replaced records.
    ASSERT_EQ(phase, t.m_BuildPhases.GetAt(0));
    const SSlotObjectList* slots = t.m_SlotObjectLists.GetAt(0);

    // Reset would drop the records that have to be kept, so the flags are changed directly for the
    // second load.
    t.m_dwLoadFlags = dwFlags;
    ASSERT_EQ(LoadImage(t, tablesOnly), 0u) << dwFlags;
    // The new records are in the tables; the type's record is still alive.
    if (dwFlags & GAMEDATA_LOAD_BUILD_PHASES) EXPECT_STREQ(t.m_BuildPhases.GetAt(0)->pszName, "Other");
    if (dwFlags & GAMEDATA_LOAD_SLOT_OBJECT_LISTS) EXPECT_STREQ(t.m_SlotObjectLists.GetAt(0)->strName, "OtherSlots");
    // The type is not moved over to the new phase with the same id. It keeps the old address, and
    // the old contents must still be readable there.
    EXPECT_EQ(types->Types().back().OnBuildShell->pBuildPhase, phase);
    EXPECT_EQ(phase->dwUniqueId, 9u) << dwFlags;
    EXPECT_STREQ(phase->pszName, "Phase") << dwFlags;
    EXPECT_STREQ(slots->strName, "Slots") << dwFlags;
  }

  // Without types read, a later read replaces the tables as before.
  CGameDataTables plain;
  plain.Reset(GAMEDATA_LOAD_TABLES);
  ASSERT_EQ(LoadImage(plain, image), 0u);
  // No type points into these tables, so the second load goes through and the new records take the
  // place of the old.
  ASSERT_EQ(LoadImage(plain, tablesOnly), 0u);
  EXPECT_STREQ(plain.m_BuildPhases.GetAt(0)->pszName, "Other");
}

TEST(GameOrc, CountsUpToTheLimitAreTaken) {
  SGameDataArchiveContext context;
  context.iMaxCount = 5;
  EXPECT_EQ(context.CheckCount(5), 5);
  // Returns the code of the exception, or 0 if the count was accepted.
  auto refusal = [&](long long n) -> DWORD {
    try {
      context.CheckCount(n);
    } catch (CXxxException& e) {
      return e.GetCode();
    }
    return 0;
  };
  EXPECT_EQ(refusal(6), 0x80048811u);
  // The low 32 bits of this number are 5, which is allowed. It is refused only if the limit is
  // checked before the value is narrowed.
  EXPECT_EQ(refusal(0x100000005ll), 0x80048811u);
  EXPECT_EQ(context.CheckCount(0), 0);
  // A negative count is taken as an empty table and not as an error.
  EXPECT_EQ(context.CheckCount(-1), 0);
}

// An equal count reads over the existing damage-resistance records; another
// count replaces them with new ones.
TEST(GameOrc, DamageResistancesOfAnEqualCountAreReadOver) {
  // The sample set has two records, so 2 reads over them and 3 makes new ones.
  for (int count : {2, 3}) {
    Bytes image = MainWith([&](IPropertyArchive& a) {
      a.BeginBlock(GAMEORC_SECTION_DAMAGE_RESISTANCES, "DamageResistances");
      a.WriteInt32(10, "iNum", count);
      a.BeginBlock(20, "Item");
      // The item carries only an id. Name, icon and tooltip are absent from the image, so what
      // they hold afterwards shows whether the old record was reused.
      a.WriteUInt32(10, "dwUniqueId", 70);
      a.EndBlock();
      a.EndBlock();
    });
    CGameDataTables t;
    FillSample(t, 1);
    t.m_dwLoadFlags = GAMEDATA_LOAD_DAMAGE_RESISTANCES;
    ASSERT_EQ(LoadImage(t, image), 0u) << count;
    ASSERT_EQ(t.m_DamageResistances.GetCount(), count);
    EXPECT_EQ(t.m_DamageResistances.GetAt(0)->dwUniqueId, 70u);
    const bool kept = count == 2;
    EXPECT_STREQ(t.m_DamageResistances.GetAt(0)->strName.GetText(), kept ? "Pierce" : "") << count;
    EXPECT_EQ(t.m_DamageResistances.GetAt(0)->Icon.iTextureIndex, kept ? 1 : 0) << count;
    EXPECT_STREQ(t.m_DamageResistances.GetAt(1)->strTooltip.GetText(), kept ? "Tip" : "") << count;
  }
}

// A section that fails takes the texture paths it met with it; one that
// is read whole keeps them.
TEST(GameOrc, FailedSectionDropsItsTexturePaths) {
  for (bool fail : {false, true}) {
    Bytes image = MainWith([&](IPropertyArchive& a) {
      a.BeginBlock(GAMEORC_SECTION_DAMAGE_RESISTANCES, "DamageResistances");
      a.WriteInt32(10, "iNum", 1);
      a.BeginBlock(20, "Item");
      a.WriteString(50, "Icon", "new.tga");
      a.EndBlock();
      // The bad count comes after the item, at a time when the icon path has already been added.
      // The failure must take that path back out.
      if (fail) a.WriteInt32(10, "iNum", 0x7FFFFFFF);
      a.EndBlock();
    });
    CGameDataTables t;
    FillSample(t, 1);
    t.m_dwLoadFlags = GAMEDATA_LOAD_DAMAGE_RESISTANCES;
    EXPECT_EQ(LoadImage(t, image), fail ? 0x80048811u : 0u);
    // The sample set brings one path of its own. It stays in both cases, even when the record that
    // used it has been replaced.
    EXPECT_EQ(t.m_TexturePaths.GetCount(), fail ? 1 : 2) << fail;
    EXPECT_STREQ(t.GetTexturePath(1), "icons\\pierce.tga");
    EXPECT_STREQ(t.GetTexturePath(2), fail ? "" : "new.tga");
    // A failed section leaves the two old records in place, while a good one puts its single
    // record there.
    EXPECT_EQ(t.m_DamageResistances.GetCount(), fail ? 2 : 1) << fail;
  }
}

TEST(GameOrc, FixedTextsAreCutAndTerminated) {
  struct SCase {
    const char* pszIn;
    int iSize;
    const char* pszOut;
  } cases[] = {{"abcdef", 4, "abc"}, {"abcd", 4, "abc"}, {"abc", 4, "abc"}, {"", 4, ""},
               {nullptr, 4, ""},     {"abc", 1, ""}};
  for (const SCase& c : cases) {
    // The field is one byte longer than the largest size used, so at least one byte behind the
    // text can show a write past the end.
    char field[5];
    std::memset(field, 'x', sizeof(field));
    // The size includes the terminator: with 4, "abcd" is cut to "abc", and with 1 only the
    // terminator fits. A null text gives an empty field.
    GameOrcCopyFixedText(field, c.iSize, c.pszIn);
    ASSERT_EQ(field[c.iSize - 1], '\0') << c.iSize;
    EXPECT_STREQ(field, c.pszOut) << c.iSize;
    EXPECT_EQ(field[c.iSize], 'x');  // nothing past the field
  }
}
