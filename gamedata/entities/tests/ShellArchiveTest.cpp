/*
 * Checks the reading and writing rules shared by the entity-type shells: references, action
 * chains, resource values, vectors, names, buttons and counted lists. Most tests are run for both
 * the binary and the XML form, writing through SShellFixture::Write and reading the same data back
 * with Read. Keys lists the elements a writer produces, which shows what it leaves out. The names
 * and flags live in the fixture's tables, so a position read from an archive has meaning only
 * together with them.
 */
#include <gtest/gtest.h>

#include "gamedata/entities/ShellArchive.h"
#include "gamedata/entities/tests/ShellSamples.h"

namespace {

class ShellArchiveForms : public ::testing::TestWithParam<EArchiveForm> {
 protected:
  SShellFixture f;
};

// The form's name becomes the end of the test name, so a failure tells which archive form it
// belongs to.
INSTANTIATE_TEST_SUITE_P(Forms, ShellArchiveForms, ::testing::Values(EArchiveForm::kBinary, EArchiveForm::kXml),
                         [](const auto& info) { return std::string(FormName(info.param)); });

// The writer stores the id without the index, so {5, 42} comes back as {0, 42}. The id 9999 means
// no type and is read as 0.
TEST_P(ShellArchiveForms, EntityTypeReferenceReadsNineThousandNineHundredNinetyNineAsNone) {
  struct Case {
    DWORD written;
    SEntityTypeRef expected;
  };
  for (const Case& c : {Case{42, {0, 42}}, Case{9999, {0, 0}}, Case{0, {0, 0}}}) {
    SEntityTypeRef in{5, c.written};
    // ASSERT_EQ inside the lambda leaves just the lambda. In that case these odd values stay in
    // place and the comparison below fails as well.
    SEntityTypeRef out{7, 123};
    const std::string data = f.Write(GetParam(), [&](SShellArchive& ar) { in.WriteKeyed(ar, 10, "eti"); });
    f.Read(GetParam(), data, [&](SShellArchive& ar) {
      ASSERT_EQ(ar.Ar().ReadNextId(), 10u);
      out = SEntityTypeRef{};
      out.ReadKeyed(ar);
    });
    EXPECT_EQ(out, c.expected) << c.written;
  }
}

TEST_P(ShellArchiveForms, ReferenceBlockAlsoTakesTheIndexAndUnlessNoneWritesNothing) {
  const std::string data = f.Write(GetParam(), [&](SShellArchive& ar) {
    ar.Ar().BeginBlock(10, "eti");
    ar.Ar().WriteUInt32(1000, "dwUniqueId", 8);
    // The reader accepts an index under id 2000, although WriteKeyed stores none.
    ar.Ar().WriteUInt32(2000, "index", 4);
    ar.Ar().EndBlock();
  });
  SEntityTypeRef out;
  f.Read(GetParam(), data, [&](SShellArchive& ar) {
    ar.Ar().ReadNextId();
    out.ReadKeyed(ar);
  });
  EXPECT_EQ(out, (SEntityTypeRef{4, 8}));
  EXPECT_EQ(f.Keys([](SShellArchive& ar) { Ref(9999).WriteKeyedUnlessNone(ar, 10, "eti"); }), "");
  // An id of 0 is not the mark for "no type", so the block is still written.
  EXPECT_EQ(f.Keys([](SShellArchive& ar) { Ref(0).WriteKeyedUnlessNone(ar, 10, "eti"); }), "eti{dwUniqueId}");
}

TEST_P(ShellArchiveForms, ActionChainIsReadOnlyWithItsLoadFlagAndTheStreamStaysInStep) {
  SActionTreeRef chain = SampleChain(f, "#1000000 0");
  const std::string data = f.Write(GetParam(), [&](SShellArchive& ar) {
    // The value after the chain is the probe: it reads as 66 only if the chain was consumed to its
    // end, whether it was kept or not.
    chain.WriteKeyed(ar, 5, "pTgAction");
    ar.Ar().WriteUInt32(6, "after", 66);
  });
  for (DWORD flags : {kLoadEntityTypes, kLoadEntityTypes | kLoadActionChains}) {
    f.tables.m_dwLoadFlags = flags;
    SActionTreeRef out;
    DWORD after = 0;
    f.Read(GetParam(), data, [&](SShellArchive& ar) {
      ReadElements(ar, [&](DWORD id) {
        // The handler returns true for the chain even without its load flag, so ReadKeyed itself
        // has to pass over the text in that case. False would hand the element back to
        // ReadElements to skip.
        if (id == 5) out.ReadKeyed(ar);
        else if (id == 6) after = ar.Ar().ReadUInt32();
        else return false;
        return true;
      });
    });
    EXPECT_EQ(after, 66u);
    if ((flags & kLoadActionChains) == 0) {
      EXPECT_EQ(out.iIndex, 0);
    } else {
      ASSERT_NE(out.iIndex, 0);
      EXPECT_STREQ(f.types.GetActionChainText(out.iIndex), "#1000000 0");
    }
  }
}

// Writing follows the number of resource types, here 3, and includes zero values, since the items
// carry no index of their own. Reading follows the fixed size of the array instead.
TEST_P(ShellArchiveForms, ResourceValuesWriteOnePerResourceTypeAndReadAtMostFour) {
  f.tables.m_iNumResourceTypes = 3;
  SResourceValues in;
  in.af[1] = 2;
  in.af[3] = 9;  // beyond the game data's resource types: not stored
  EXPECT_EQ(f.Keys([&](SShellArchive& ar) { in.WriteBlock(ar, 210, "fResourceCost", 10); }),
            "fResourceCost{fResourceCost_Item fResourceCost_Item fResourceCost_Item}");
  const std::string data = f.Write(GetParam(), [&](SShellArchive& ar) {
    ar.Ar().BeginBlock(210, "fResourceCost");
    // Items take the next free slot in order. Of the values 1 to 6 the first four are kept, and
    // the other two must not run past the array; the element with id 1000 is skipped.
    for (int i = 0; i < 6; ++i) ar.Ar().WriteFloat(10, "fResourceCost_Item", static_cast<float>(i + 1));
    ar.Ar().WriteFloat(1000, "Other", 50);
    ar.Ar().EndBlock();
  });
  SResourceValues out;
  f.Read(GetParam(), data, [&](SShellArchive& ar) {
    ar.Ar().ReadNextId();
    out.ReadKeyed(ar, 10);
  });
  EXPECT_EQ(out, (SResourceValues{{1, 2, 3, 4}}));
}

// A round trip alone would not notice a changed numbering, because writer and reader share it. The
// second read therefore looks at the raw id 2000 of the first block, which holds the third
// component, 3.
TEST_P(ShellArchiveForms, VectorBlocksKeepTheirTwoNumberings) {
  const float v[3] = {1, 2, 3};
  const std::string data = f.Write(GetParam(), [&](SShellArchive& ar) {
    WriteVectorBlock(ar, 1, "a", v, kVectorIds1000);
    WriteVectorBlock(ar, 2, "b", v, kVectorIds10);
  });
  float a[3] = {0, 0, 0};
  float b[3] = {0, 0, 0};
  DWORD yOfA = 0;
  f.Read(GetParam(), data, [&](SShellArchive& ar) {
    ar.Ar().ReadNextId();
    ReadVectorBlock(ar, a, kVectorIds1000);
    ar.Ar().ReadNextId();
    ReadVectorBlock(ar, b, kVectorIds10);
  });
  f.Read(GetParam(), data, [&](SShellArchive& ar) {
    ar.Ar().ReadNextId();
    ReadElements(ar, [&](DWORD id) {
      if (id != 2000) return false;
      yOfA = static_cast<DWORD>(ar.Ar().ReadFloat());
      return true;
    });
  });
  EXPECT_EQ(std::vector<float>(a, a + 3), std::vector<float>(v, v + 3));
  EXPECT_EQ(std::vector<float>(b, b + 3), std::vector<float>(v, v + 3));
  EXPECT_EQ(yOfA, 3u) << "id 2000 holds the third component";
}

TEST_P(ShellArchiveForms, NamesAreCutAndAppendedAndLongNamesStayInTheirBuffer) {
  const std::string longName(2000, 'n');
  const std::string data = f.Write(GetParam(), [&](SShellArchive& ar) {
    ar.Ar().WriteString(1, "o", "SEASON OBJECTS\\trees\\oak.w3o");
    ar.Ar().WriteString(2, "o", "fx\\particle\\sub\\spark.w3o");
    ar.Ar().WriteString(3, "t", "SEASON TEXTURES\\icons\\a.tga");
    ar.Ar().WriteString(4, "o", longName.c_str());
  });
  LONG positions[4] = {0, 0, 0, 0};
  f.Read(GetParam(), data, [&](SShellArchive& ar) {
    ReadElements(ar, [&](DWORD id) {
      // The ids 1 to 4 double as places in the array, shifted down by one. Both readers store the
      // shortened name in the tables and return its position.
      positions[id - 1] = id == 3 ? ReadTextureName(ar) : ReadObjectName(ar);
      return true;
    });
  });
  EXPECT_STREQ(f.tables.GetObjectName(positions[0]), "trees\\oak.w3o");
  // For a particle path all directories go, including the one below "particle". The season
  // prefixes lose just their own part, and "trees\\oak.w3o" keeps its directory.
  EXPECT_STREQ(f.tables.GetObjectName(positions[1]), "spark.w3o");
  EXPECT_STREQ(f.tables.GetTextureName(positions[2]), "icons\\a.tga");
  // The 2000 characters are cut to the buffer size less one, which leaves room for the closing
  // zero.
  EXPECT_EQ(std::strlen(f.tables.GetObjectName(positions[3])), static_cast<size_t>(kShellNameBufferSize - 1));
  // Position 0 stands for no name, and a position beyond the list also gives null instead of
  // reading outside it.
  EXPECT_EQ(f.tables.GetObjectName(0), nullptr);
  EXPECT_EQ(f.tables.GetObjectName(99), nullptr);
}

TEST_P(ShellArchiveForms, CommandButtonRoundTripsAndItsDefaultKeepsPositionAndId) {
  SEntityCommandButton in = SampleButton(f, 77);
  SEntityCommandButton out;
  const std::string data = f.Write(GetParam(), [&](SShellArchive& ar) { in.WriteKeyed(ar); });
  f.Read(GetParam(), data, [&](SShellArchive& ar) { out.ReadKeyed(ar); });
  EXPECT_EQ(out.iPosition, 5);
  EXPECT_EQ(out.dwUniqueId, 77u);
  EXPECT_STREQ(f.tables.GetTextureName(out.iImageIndexNormal), "icons\\attack.tga");
  // A default button still writes its position and id; the images and other values are left out.
  EXPECT_EQ(f.Keys([](SShellArchive& ar) { SEntityCommandButton().WriteKeyed(ar); }), "iPosition dwUniqueId");
}

TEST(ShellArchive, ItemCountsResizeAndSurplusItemBlocksAreSkipped) {
  SShellFixture f;
  // A count of 3 with two blocks leaves the third at its defaults; a count
  // of 1 with two blocks keeps one.
  for (LONG count : {3, 1}) {
    const std::string data = f.Write(EArchiveForm::kBinary, [&](SShellArchive& ar) {
      // The count comes before the blocks because it sizes the list, and the blocks then fill it
      // from the front.
      ar.Ar().WriteInt32(30, "iNumItems", count);
      for (int i = 0; i < 2; ++i) {
        ar.Ar().BeginBlock(40, "Animation");
        ar.Ar().WriteUInt32(20, "dwUniqueId", 100 + i);
        ar.Ar().EndBlock();
      }
    });
    SVisualSet set;
    f.Read(EArchiveForm::kBinary, data, [&](SShellArchive& ar) { set.ReadKeyed(ar); });
    ASSERT_EQ(set.GetCount(), count);
    EXPECT_EQ(set.items[0].dwUniqueId, 100u);
    if (count == 3) {
      EXPECT_EQ(set.items[1].dwUniqueId, 101u);
      EXPECT_EQ(set.items[2].dwUniqueId, 0u);
      // The slot without a block has a chance of 1, not 0, so it comes from the item's defaults
      // and not from cleared memory.
      EXPECT_EQ(set.items[2].fChance, 1.0f);
    }
  }
}

// ReadKeyed of a visual set reports a bad count by throwing, where the entity-type table returns a
// code. Reaching the line after the read means the count was accepted, and that is recorded as a
// failure.
TEST(ShellArchive, NegativeOrHugeCountsAreBadData) {
  SShellFixture f;
  for (LONG count : {-1, 0x7FFFFFFF}) {
    const std::string data =
        f.Write(EArchiveForm::kBinary, [&](SShellArchive& ar) { ar.Ar().WriteInt32(30, "iNumItems", count); });
    SVisualSet set;
    try {
      f.Read(EArchiveForm::kBinary, data, [&](SShellArchive& ar) { set.ReadKeyed(ar); });
      ADD_FAILURE() << count;
    } catch (CXxxException& e) {
      EXPECT_EQ(e.GetCode(), XXX_E_BADFORMAT);
    }
  }
}

}  // namespace
