// The build-phase records with their phases and graphic-object keys, in
// both keyed forms.
#include <gtest/gtest.h>

#include <string>

#include "gamedata/tables/BuildPhaseTable.h"
#include "gamedata/tables/tests/GameOrcTestSupport.h"

namespace {

// Sends build-phase records through the table's writer and reader in binary and XML form, and
// checks what is stored, what is left out and what comes back. Records the writer can produce go
// through BuildPhaseWrite and then BuildPhaseRead; BuildPhaseImage builds by hand the inputs that
// need chosen names, counts or unknown values. A phase refers to an object by its index in the
// path list of a CGameDataTables, with 0 for no object. An index therefore has meaning only
// together with the tables it was made or read with.
Bytes BuildPhaseWrite(const SBuildPhase& phase, bool bXml, CGameDataTables* pTables) {
  CBuildPhaseTable table;
  table.Add(phase);
  return WriteImage(bXml, [&](IPropertyArchive& a) {
    SGameDataArchiveContext context;
    context.pArchive = &a;
    context.pTables = pTables;
    table.WriteKeyed(context, 4750);
  });
}

// The one record of a section image.
SBuildPhase BuildPhaseRead(const Bytes& bytes, bool bXml, CGameDataTables* pTables) {
  CBuildPhaseTable table;
  ReadSectionImage(bytes, bXml, pTables, [&](const SGameDataArchiveContext& context) { table.Read(context); });
  // This is an EXPECT because gtest's ASSERT macros return without a value and so cannot stand in
  // a function that returns one. After a wrong count the test goes on with an empty record instead
  // of using GetAt(0).
  EXPECT_EQ(table.GetCount(), 1);
  return table.GetCount() == 1 ? *table.GetAt(0) : SBuildPhase();
}

// A record block written by hand: the given phase blocks after the count.
Bytes BuildPhaseImage(bool bXml, int count, const std::function<void(IPropertyArchive&)>& phases) {
  return WriteImage(bXml, [&](IPropertyArchive& a) {
    a.BeginBlock(4750, "BuildPhases");
    a.WriteInt32(10, "iNumBuildPhases", 1);
    a.BeginBlock(20, "BuildPhase");
    a.WriteUInt32(10, "dwUniqueId", 5);
    a.WriteString(20, "pszName", "Stone");
    // A negative count leaves the value out of the record altogether. The callback runs while the
    // record block is still open, so it must close each block it begins.
    if (count >= 0) a.WriteInt32(41, "iNumPhases", count);
    phases(a);
    a.EndBlock();
    a.EndBlock();
  });
}

}  // namespace

TEST(BuildPhaseRecord, WithoutPhasesWritesNoCountAndNoPhaseAndReadsBackEmpty) {
  for (bool bXml : {false, true}) {
    SBuildPhase phase;
    phase.dwUniqueId = 8;
    phase.pszName = "Hut";
    CGameDataTables tables;
    const Bytes bytes = BuildPhaseWrite(phase, bXml, &tables);
    // The names are searched as text, so these checks apply to the XML form only. The group and
    // the flags were left at their defaults and must be absent as well, while the read below
    // covers both forms.
    if (bXml) {
      const std::string xml = AsText(bytes);
      EXPECT_EQ(xml.find("iNumPhases"), std::string::npos);
      EXPECT_EQ(xml.find("<Phase pid"), std::string::npos);
      EXPECT_EQ(xml.find("pszGroup"), std::string::npos);
      EXPECT_EQ(xml.find("ucFlags"), std::string::npos);
    }
    const SBuildPhase back = BuildPhaseRead(bytes, bXml, &tables);
    EXPECT_EQ(back.dwUniqueId, 8u);
    EXPECT_STREQ(back.pszName, "Hut");
    EXPECT_EQ(back.GetPhaseCount(), 0);
  }
}

// Both object blocks are written even when they are empty, but the name inside them and a zero
// duration are left out. The flags are set to 4 to show that a non-default value in the same phase
// does appear.
TEST(BuildPhaseRecord, AnUnsetObjectWritesItsBlocksWithoutAName) {
  SBuildPhase phase;
  phase.dwUniqueId = 8;
  phase.SetPhaseCount(1, false);
  phase.Phases[0].dwFlags = 4;
  CGameDataTables tables;
  const std::string xml = AsText(BuildPhaseWrite(phase, true, &tables));
  EXPECT_NE(xml.find("<StartEffect pid=\"10\"/>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<Object pid=\"30\"/>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("iW3ObjectIndex"), std::string::npos);
  EXPECT_EQ(xml.find("dwStartEffectDuration"), std::string::npos);
  EXPECT_NE(xml.find("<dwFlags nid=\"25\" value=\"4\"/>"), std::string::npos);
}

TEST(BuildPhaseRecord, EveryFieldRoundTripsInBothForms) {
  for (bool bXml : {false, true}) {
    CGameDataTables tables;
    SBuildPhase phase;
    phase.dwUniqueId = 800;
    phase.pszName = "Timber Frame";
    phase.pszGroup = "Human";
    phase.ucFlags = 1;
    phase.SetPhaseCount(2, false);
    // AddObjectPath returns the index that the phase stores. Phase 0 sets only its start effect
    // and phase 1 only its object, so a mix-up of the two keys or of the two phases would show.
    phase.Phases[0].StartEffect.dwObject = static_cast<DWORD>(tables.AddObjectPath("dust.w3o"));
    phase.Phases[0].StartEffect.iAnimIndex = 2;
    phase.Phases[0].dwStartEffectDuration = 500;
    phase.Phases[1].Object.dwObject = static_cast<DWORD>(tables.AddObjectPath("particle\\smoke\\puff.w3o"));
    phase.Phases[1].Object.strAnimName = "rise";
    phase.Phases[1].dwFlags = 1;
    const Bytes bytes = BuildPhaseWrite(phase, bXml, &tables);
    // Reading into fresh tables proves that the paths travel in the image: an index alone would
    // find nothing in this empty list. For the same reason the checks compare paths, not index
    // numbers.
    CGameDataTables readTables;
    const SBuildPhase back = BuildPhaseRead(bytes, bXml, &readTables);
    EXPECT_STREQ(back.pszGroup, "Human");
    EXPECT_EQ(back.ucFlags, 1);
    ASSERT_EQ(back.GetPhaseCount(), 2);
    EXPECT_EQ(back.Phases[0].StartEffect.iAnimIndex, 2);
    EXPECT_EQ(back.Phases[0].dwStartEffectDuration, 500u);
    EXPECT_STREQ(readTables.GetObjectPath(static_cast<int>(back.Phases[0].StartEffect.dwObject)), "dust.w3o");
    EXPECT_EQ(back.Phases[0].Object.dwObject, 0u);
    EXPECT_STREQ(back.Phases[1].Object.strAnimName, "rise");
    EXPECT_EQ(back.Phases[1].dwFlags, 1u);
    EXPECT_STREQ(readTables.GetObjectPath(static_cast<int>(back.Phases[1].Object.dwObject)),
                 "particle\\smoke\\puff.w3o");
    // Written again, the record gives the same bytes.
    EXPECT_EQ(BuildPhaseWrite(back, bXml, &readTables), bytes);
  }
}

TEST(BuildPhaseRecord, ReadNamesEnterTheObjectListByTheirRule) {
  struct SCase {
    const char* stored;
    const char* entered;
  };
  // In these cases a path is kept from its particle folder onwards, and otherwise only the file
  // name remains. The season prefix is dropped either way.
  const SCase cases[] = {
      {"SEASON OBJECTS\\buildings\\scaffold.w3o", "scaffold.w3o"},
      {"buildings\\human\\wall.w3o", "wall.w3o"},
      {"particle\\fire\\flame.w3o", "particle\\fire\\flame.w3o"},
      {"SEASON OBJECTS\\particle\\dust.w3o", "particle\\dust.w3o"},
      {"plain.w3o", "plain.w3o"},
  };
  for (bool bXml : {false, true}) {
    for (const SCase& c : cases) {
      const Bytes bytes = BuildPhaseImage(bXml, 1, [&](IPropertyArchive& a) {
        a.BeginBlock(51, "Phase");
        a.BeginBlock(30, "Object");
        a.WriteString(20, "iW3ObjectIndex", c.stored);
        a.EndBlock();
        a.EndBlock();
      });
      CGameDataTables tables;
      // This entry takes index 1, so the name read from the image must be appended at index 2
      // rather than replace what the list already holds.
      tables.AddObjectPath("first.w3o");
      const SBuildPhase back = BuildPhaseRead(bytes, bXml, &tables);
      ASSERT_EQ(back.GetPhaseCount(), 1);
      EXPECT_EQ(back.Phases[0].Object.dwObject, 2u) << c.stored;
      EXPECT_STREQ(tables.GetObjectPath(2), c.entered) << c.stored;
    }
  }
}

TEST(BuildPhaseRecord, OneNameTwiceGivesTwoEntriesAndAKeyWithoutNameNoObject) {
  const Bytes bytes = BuildPhaseImage(false, 2, [](IPropertyArchive& a) {
    for (int i = 0; i < 2; ++i) {
      a.BeginBlock(51, "Phase");
      // This key has an animation index but no name. If it took a list entry, the first tower
      // would land at index 2 instead of 1; it must stay at object 0 and still keep its 7.
      a.BeginBlock(10, "StartEffect");
      a.WriteInt32(30, "iAnimIndex", 7);
      a.EndBlock();
      a.BeginBlock(30, "Object");
      a.WriteString(20, "iW3ObjectIndex", "tower.w3o");
      a.EndBlock();
      a.EndBlock();
    }
  });
  CGameDataTables tables;
  const SBuildPhase back = BuildPhaseRead(bytes, false, &tables);
  ASSERT_EQ(back.GetPhaseCount(), 2);
  EXPECT_EQ(back.Phases[0].Object.dwObject, 1u);
  // Equal names are not merged: the second phase gets an entry of its own with the same path.
  EXPECT_EQ(back.Phases[1].Object.dwObject, 2u);
  EXPECT_STREQ(tables.GetObjectPath(1), "tower.w3o");
  EXPECT_STREQ(tables.GetObjectPath(2), "tower.w3o");
  EXPECT_EQ(back.Phases[0].StartEffect.dwObject, 0u);
  EXPECT_EQ(back.Phases[0].StartEffect.iAnimIndex, 7);
}

TEST(BuildPhaseRecord, PhaseBlocksBeyondTheCountAndUnknownValuesArePassedOver) {
  const Bytes bytes = BuildPhaseImage(false, 1, [](IPropertyArchive& a) {
    // Unknown values are placed both here in the record and inside each phase, so the reader has
    // to skip them at both levels.
    a.WriteUInt32(99, "dwUnknown", 3);
    for (DWORD duration : {10u, 20u}) {
      a.BeginBlock(51, "Phase");
      a.WriteUInt32(20, "dwStartEffectDuration", duration);
      a.WriteUInt32(77, "dwOther", 1);
      a.EndBlock();
    }
  });
  CGameDataTables tables;
  const SBuildPhase back = BuildPhaseRead(bytes, false, &tables);
  ASSERT_EQ(back.GetPhaseCount(), 1);
  // The count is 1 and the blocks carry 10 and 20, so reading 10 shows that the surplus block did
  // not overwrite the first phase.
  EXPECT_EQ(back.Phases[0].dwStartEffectDuration, 10u);
}

TEST(BuildPhaseRecord, SetPhaseCountKeepsOrDropsThePhases) {
  SBuildPhase phase;
  phase.SetPhaseCount(3, false);
  for (int i = 0; i < 3; ++i) phase.Phases[i].dwFlags = static_cast<DWORD>(i + 1);
  // With true the leading phases survive: flags 1, 2, 3 shrink to 1, 2, and growing to 4
  // afterwards adds phases with flags 0.
  phase.SetPhaseCount(2, true);
  ASSERT_EQ(phase.GetPhaseCount(), 2);
  EXPECT_EQ(phase.Phases[1].dwFlags, 2u);
  phase.SetPhaseCount(4, true);
  // The size is asserted before indexing, since Phases[3] would be out of range if the growth had
  // failed.
  ASSERT_EQ(phase.GetPhaseCount(), 4);
  EXPECT_EQ(phase.Phases[0].dwFlags, 1u);
  EXPECT_EQ(phase.Phases[3].dwFlags, 0u);
  // With false even the places that remain are reset, so phase 0 loses its flag of 1.
  phase.SetPhaseCount(2, false);
  ASSERT_EQ(phase.GetPhaseCount(), 2);
  EXPECT_EQ(phase.Phases[0].dwFlags, 0u);
  phase.SetPhaseCount(0, true);
  EXPECT_EQ(phase.GetPhaseCount(), 0);
  phase.pszName = "Gone";
  phase.SetPhaseCount(1, false);
  // Release must clear the name as well as the phases, so both are filled first.
  phase.Release();
  EXPECT_EQ(phase.GetPhaseCount(), 0);
  EXPECT_EQ(phase.pszName.GetLength(), 0);
}
