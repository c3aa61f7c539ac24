/*
 * Checks that WeaponShell survives both keyed archive forms, leaves out its defaults, copies
 * deeply and measures its visual. A shared fixture supplies the name tables, the type table and
 * the archives. Indexes into those tables are checked through the text they lead to. The
 * hand-written archive covers values of unexpected id or length, after which the reader must still
 * find the next key.
 */
#include <gtest/gtest.h>

#include "gamedata/entities/WeaponShell.h"
#include "gamedata/entities/tests/ShellSamples.h"

namespace {

class WeaponShellForms : public ::testing::TestWithParam<EArchiveForm> {
 protected:
  SShellFixture f;
};
INSTANTIATE_TEST_SUITE_P(Forms, WeaponShellForms, ::testing::Values(EArchiveForm::kBinary, EArchiveForm::kXml),
                         [](const auto& info) { return std::string(FormName(info.param)); });

TEST_P(WeaponShellForms, EveryValueComesBack) {
  WeaponShell in;
  FillWeapon(f, in, 40);
  WeaponShell out;
  ExpectSameAfterRoundTrip(f, GetParam(), in, out);
  EXPECT_EQ(out.dwUniqueId, 40u);
  EXPECT_STREQ(out.szName, "Longbow");
  EXPECT_EQ(out.fShotAngle, 30.0f);
  EXPECT_EQ(out.acNumHeadroomNeeded[2], 9);
  EXPECT_EQ(out.resources.af[3], 7.0f);
  EXPECT_EQ(out.Targeting.fpModifyY, 1.5f);
  EXPECT_EQ(out.Client.fShownWeaponRangeInner, 0.0f);
  EXPECT_EQ(out.Client.EntityCommandButton.dwUniqueId, 405u);
  EXPECT_EQ(out.Client.VisualShell.GetCount(), 2);
  ASSERT_EQ(out.Shot.bullets.size(), 2u);
  EXPECT_EQ(out.Shot.bullets[0].pTgActionChain.iIndex, 0) << "the first bullet has no chain";
  // The index belongs to the type table, so the chain is compared by its text there. Index 0
  // stands for no chain.
  EXPECT_STREQ(f.types.GetActionChainText(out.Shot.bullets[1].pTgActionChain.iIndex), "#1000000 2");
  EXPECT_EQ(out.Shot.bullets[1].etiBulletType.dwUniqueId, 502u);
  EXPECT_STREQ(f.types.GetActionChainText(out.Shot.pTgAC_TargetAction.iIndex), "#1000000 1 #10001 0");
  EXPECT_EQ(out.Shot.pTgAC_SelfAction.iIndex, 0);
}

TEST(WeaponShell, DefaultWeaponWritesOnlyItsAlwaysValues) {
  SShellFixture f;
  // The cost block has one item for each resource type, so this 2 is what puts two
  // fResourceCost_Item entries into the expected text.
  f.tables.m_iNumResourceTypes = 2;
  EXPECT_EQ(f.Keys([](SShellArchive& ar) { WeaponShell().WriteKeyed(ar); }),
            "Targeting{} Client{VisualShell{} EntityCommandButton{iPosition dwUniqueId}} Shot{cNumBullet} "
            "dwUniqueId szName acNumHeadroomNeeded fResourceCost{fResourceCost_Item fResourceCost_Item}");
}

TEST(WeaponShell, ResourceValuesUseIdTenAndShortHeadroomLeavesTheRestZero) {
  SShellFixture f;
  const std::string data = f.Write(EArchiveForm::kBinary, [&](SShellArchive& ar) {
    ar.Ar().BeginBlock(210, "fResourceCost");
    // An item under this id is not taken and uses up no slot, so the 3 that follows under id 10
    // becomes the first resource.
    ar.Ar().WriteFloat(1000, "fResourceCost_Item", 8);  // the construction shells' id
    ar.Ar().WriteFloat(10, "fResourceCost_Item", 3);
    ar.Ar().EndBlock();
    const BYTE two[2] = {4, 5};
    ar.Ar().WriteData(196, "acNumHeadroomNeeded", two, 2);
    const BYTE five[5] = {1, 2, 3, 4, 5};
    // Longer than the array takes: 1, 2 and 3 arrive in the first three places and the rest must
    // be consumed, or the id 6 behind it would be misread.
    ar.Ar().WriteData(196, "acNumHeadroomNeeded", five, 5);
    ar.Ar().WriteUInt32(45, "dwUniqueId", 6);
  });
  WeaponShell w;
  f.Read(EArchiveForm::kBinary, data, [&](SShellArchive& ar) { w.ReadKeyed(ar); });
  EXPECT_EQ(w.resources, (SResourceValues{{3, 0, 0, 0}}));
  EXPECT_EQ(w.acNumHeadroomNeeded[0], 1);
  EXPECT_EQ(w.acNumHeadroomNeeded[2], 3);
  EXPECT_EQ(w.dwUniqueId, 6u) << "the reader stays in step after a long value";
}

TEST(WeaponShell, CopiesAreDeepAndMeasuringRoundsToThousandths) {
  SShellFixture f;
  WeaponShell a;
  FillWeapon(f, a, 40);
  WeaponShell b = a;
  // Changes a nested item, a list and a string of the copy; the original must keep all three.
  b.Client.VisualShell.items[0].fChance = 9;
  b.Shot.bullets.clear();
  b.szName = "Other";
  EXPECT_EQ(a.Client.VisualShell.items[0].fChance, 2.5f);
  EXPECT_EQ(a.Shot.bullets.size(), 2u);
  EXPECT_STREQ(a.szName, "Longbow");

  // Static, so the lambda can use it without a capture and the pointer it returns stays valid
  // after the call.
  static const float kExtents[3] = {0.12345f, 2.0f, 0.5f};
  auto extents = [](CW3ObjectInstance*, const float*) -> const float* { return kExtents; };
  WeaponShell w;
  w.MeasureVisual(nullptr, extents);
  EXPECT_TRUE(w.bMeasured);
  EXPECT_FALSE(w.bSizeKnown) << "no visual: nothing measured";
  // The call without a visual has already set this mark, so it is cleared before the second
  // measurement.
  w.bMeasured = 0;
  w.Client.VisualShell.ResizeItems(1, false);
  w.Client.VisualShell.items[0].pObject = reinterpret_cast<CW3ObjectInstance*>(0x10);
  w.MeasureVisual(nullptr, extents);
  EXPECT_TRUE(w.bSizeKnown);
  // The first extent doubled is 0.2469, rounded to 0.247. The third, doubled, gives 1.0 in second
  // place, and the second extent goes last as it is, 2.0.
  EXPECT_FLOAT_EQ(w.afVisualSize[0], 0.247f);
  EXPECT_FLOAT_EQ(w.afVisualSize[1], 1.0f);
  EXPECT_FLOAT_EQ(w.afVisualSize[2], 2.0f);
}

}  // namespace
