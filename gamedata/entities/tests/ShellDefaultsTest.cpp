// What each shell writes when it holds its defaults, and the reading rules
// particular to single shells.
#include <gtest/gtest.h>

#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/tests/ShellSamples.h"

namespace {

template <class T>
std::string DefaultKeys(SShellFixture& f) {
  T shell;
  return f.Keys([&](SShellArchive& ar) { shell.WriteKeyed(ar); });
}

TEST(ShellDefaults, EachShellWritesOnlyItsAlwaysValues) {
  SShellFixture f;
  f.tables.m_iNumResourceTypes = 2;
  const std::string costs = "fResourceCost{fResourceCost_Item fResourceCost_Item}";
  const std::string button = "iPosition dwUniqueId";
  struct Case {
    const char* name;
    std::string keys;
    std::string expected;
  };
  const Case cases[] = {
      {"AttackShell", DefaultKeys<AttackShell>(f), "cNumWeapons Client{} etixpPool{dwUniqueId}"},
      {"DieShell", DefaultKeys<DieShell>(f),
       "Client{} MorphForm{VisualShell{}} VisualShell{} vsSummon{} vsBlood{} vsIce{} vsSplash{} vsSpecial{} "
       "afGiveResource afGiveResource afGiveResource afGiveResource"},
      {"SelfDestructShell", DefaultKeys<SelfDestructShell>(f), "Client{} Bounces{cNum}"},
      {"BuildShell", DefaultKeys<BuildShell>(f), "VisualShell{}"},
      {"OnBuildShell", DefaultKeys<OnBuildShell>(f),
       costs + " Client{EntityCommandButton{" + button + "}} etiTunnelOtherEnd{dwUniqueId} BuildNeedList{}"},
      {"ProduceShell", DefaultKeys<ProduceShell>(f), "vsStart{} vsEnd{} vsIdle{} vsEffect{}"},
      {"OnProduceShell", DefaultKeys<OnProduceShell>(f),
       costs + " OnFinish{} EntityCommandButton{" + button + "} BuildNeedList{}"},
      {"SquareBaseShell", DefaultKeys<SquareBaseShell>(f),
       "cSizeId strMapName HeadRoom{HeadRoomItem HeadRoomItem HeadRoomItem} vsCollision{}"},
      {"OnWorldShell", DefaultKeys<OnWorldShell>(f), "cSizeId"},
      {"SlotShell", DefaultKeys<SlotShell>(f), ""},
      {"MoveShell", DefaultKeys<MoveShell>(f),
       "Client{} VisualShell{} FlyUp{} FlyDown{} Phys{Flags prFrontRotate{fLimit fDirectInfluence fBackInfluence} "
       "prSideRotate{fLimit fDirectInfluence fBackInfluence}}"},
      {"WorldMoveShell", DefaultKeys<WorldMoveShell>(f), ""},
      {"TrackShell", DefaultKeys<TrackShell>(f), ""},
      {"PhysicsShell", DefaultKeys<PhysicsShell>(f),
       "fpSin{} vsPhysics{} etiBroken{dwUniqueId} etiExplode{dwUniqueId} fpExplodeRandPos{} "
       "etiOnHit{dwUniqueId} fpOnHitRandPos{}"},
      {"SightShell", DefaultKeys<SightShell>(f), ""},
      {"SelectShell", DefaultKeys<SelectShell>(f), "Client{} etiSelect{dwUniqueId}"},
      {"HarvestShell", DefaultKeys<HarvestShell>(f),
       "vsHarvest{} vsSpecialHarvest{} vsCarryHarvest{} vsCarryMove{} vsCarryStand{} vsCarryBuild{} "
       "vsCarryDeath{} CarryableAmount{} WorkTime{} WorkSpace{}"},
      {"OnHarvestShell", DefaultKeys<OnHarvestShell>(f), "vsFull66{} vsFull33{} vsDepleted{}"},
      {"GarrisonShell", DefaultKeys<GarrisonShell>(f), ""},
      {"OnGarrisonShell", DefaultKeys<OnGarrisonShell>(f), "vsInGarrisoning{} vsOutGarrisoning{} vsEffect{}"},
      {"OnShelterShell", DefaultKeys<OnShelterShell>(f), ""},
      {"EntityItemType", DefaultKeys<EntityItemType>(f),
       "strName VisualShell{} SmallIcon{" + button + "} etiStack{dwUniqueId}"},
      {"RandomEntityTypeShell", DefaultKeys<RandomEntityTypeShell>(f), "wNumItems"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.keys, c.expected) << c.name;
}

TEST(ShellDefaults, ValuesAtTheirDefaultsAreLeftOutAndOthersWritten) {
  SShellFixture f;
  GarrisonShell garrison;
  garrison.cOccupiedSpace = 0;
  EXPECT_EQ(f.Keys([&](SShellArchive& ar) { garrison.WriteKeyed(ar); }), "cOccupiedSpace");
  PhysicsShell physics;
  physics.etiExplode.dwUniqueId = kNoEntityTypeId;
  physics.etiBroken.dwUniqueId = kNoEntityTypeId;
  physics.etiOnHit.dwUniqueId = kNoEntityTypeId;
  EXPECT_EQ(f.Keys([&](SShellArchive& ar) { physics.WriteKeyed(ar); }),
            "fpSin{} vsPhysics{} fpExplodeRandPos{} fpOnHitRandPos{}");
  DieShell die;
  die.dieItems.resize(1);
  const std::string dieKeys = f.Keys([&](SShellArchive& ar) { die.WriteKeyed(ar); });
  EXPECT_NE(dieKeys.find("ucNumDieItems DieItem{Eti{dwUniqueId}}"), std::string::npos) << dieKeys;
  SelfDestructShell destruct;
  destruct.Bounces.bounces.resize(1);
  EXPECT_EQ(f.Keys([&](SShellArchive& ar) { destruct.WriteKeyed(ar); }), "Client{} Bounces{cNum pBounce{}}");
  RandomEntityTypeShell random;
  random.items = {{1, Ref(1)}, {1, Ref(2)}, {2, Ref(3)}};
  EXPECT_EQ(f.Keys([&](SShellArchive& ar) { random.WriteKeyed(ar); }),
            "wNumItems pItems{eti{dwUniqueId}} pItems{eti{dwUniqueId}} pItems{fChance eti{dwUniqueId}}");
  OnWorldShell world;
  world.fpCenterOffsetX = 1;
  world.fpCenterOffsetThird = 2;
  world.fpCenterOffsetZ = 3;
  EXPECT_EQ(f.Keys([&](SShellArchive& ar) { world.WriteKeyed(ar); }),
            "cSizeId fpCenterOffsetX fpCenterOffsetX fpCenterOffsetZ");
}

class ShellRoundTrips : public ::testing::TestWithParam<EArchiveForm> {};
INSTANTIATE_TEST_SUITE_P(Forms, ShellRoundTrips, ::testing::Values(EArchiveForm::kBinary, EArchiveForm::kXml),
                         [](const auto& info) { return std::string(FormName(info.param)); });

// Every shell of a full sample type reads back and writes the same data.
TEST_P(ShellRoundTrips, EveryShellOfAFullTypeComesBack) {
  SShellFixture f;
  f.types.Weapons().push_back(std::make_unique<WeaponShell>());
  FillWeapon(f, *f.types.Weapons().back(), 40);
  SEntityType in;
  FillEntityType(f, in, 100, 40);
  SEntityType out;
  ExpectSameAfterRoundTrip(f, GetParam(), *in.AttackShell, *(out.AttackShell = std::make_unique<AttackShell>()));
  ExpectSameAfterRoundTrip(f, GetParam(), *in.BuildShell, *(out.BuildShell = std::make_unique<BuildShell>()));
  ExpectSameAfterRoundTrip(f, GetParam(), *in.OnBuildShell, *(out.OnBuildShell = std::make_unique<OnBuildShell>()));
  ExpectSameAfterRoundTrip(f, GetParam(), *in.DieShell, *(out.DieShell = std::make_unique<DieShell>()));
  ExpectSameAfterRoundTrip(f, GetParam(), *in.ProduceShell, *(out.ProduceShell = std::make_unique<ProduceShell>()));
  ExpectSameAfterRoundTrip(f, GetParam(), *in.OnProduceShell,
                           *(out.OnProduceShell = std::make_unique<OnProduceShell>()));
  ExpectSameAfterRoundTrip(f, GetParam(), *in.SelfDestructShell,
                           *(out.SelfDestructShell = std::make_unique<SelfDestructShell>()));
  ExpectSameAfterRoundTrip(f, GetParam(), *in.PhysicsShell, *(out.PhysicsShell = std::make_unique<PhysicsShell>()));
  ExpectSameAfterRoundTrip(f, GetParam(), *in.OnWorldShell, *(out.OnWorldShell = std::make_unique<OnWorldShell>()));
  ExpectSameAfterRoundTrip(f, GetParam(), *in.EntityItemType,
                           *(out.EntityItemType = std::make_unique<EntityItemType>()));
  EXPECT_EQ(out.AttackShell->levelUps.size(), 2u);
  EXPECT_EQ(out.AttackShell->weapons[0].pWeapon, f.types.FindWeaponByUniqueId(40));
  EXPECT_EQ(out.DieShell->dieItems[0].dwLifeTimeMs, 100u);
  EXPECT_EQ(out.DieShell->afGiveResource.af[2], 6.0f);
  EXPECT_EQ(out.OnBuildShell->needs.items.size(), 2u);
  EXPECT_TRUE(out.OnBuildShell->bNeedEyeTower);
  EXPECT_EQ(out.OnProduceShell->OnFinish.wBirthSound, 8);
  EXPECT_STREQ(f.types.GetActionChainText(out.OnProduceShell->OnFinish.pTgAction.iIndex), "#1000000 7");
  EXPECT_EQ(out.SelfDestructShell->Bounces.bounces[1].fStandardDamageMul, 0.5f);
  EXPECT_EQ(out.PhysicsShell->fpSin[1], 2.0f);
  EXPECT_EQ(out.PhysicsShell->fpExplodeRandPos[2], 3.0f);
  EXPECT_EQ(out.PhysicsShell->dwExplodeLifeTimeSec, 0u);
  EXPECT_EQ(out.PhysicsShell->dwOnHitLifeTimeSec, 120u);
  EXPECT_EQ(out.OnWorldShell->fpCenterOffsetThird, 7.0f);
  EXPECT_EQ(out.OnWorldShell->fpCenterOffsetZ, 6.0f);
  EXPECT_STREQ(out.EntityItemType->strName, "Potion");
}

TEST(ShellReading, ConstructionAndCombatReadingRules) {
  SShellFixture f;
  // A need list grows by its item blocks whatever its count says; the
  // command button of a construction shell is also taken as block 5000.
  const std::string data = f.Write(EArchiveForm::kBinary, [&](SShellArchive& ar) {
    IPropertyArchive& a = ar.Ar();
    a.BeginBlock(50, "BuildNeedList");
    a.WriteInt32(20, "iNumItems", 5);
    for (DWORD id : {1u, 2u, 3u}) Ref(id).WriteKeyed(ar, 30, "Item");
    a.EndBlock();
    a.BeginBlock(5000, "EntityCommandButton");
    a.WriteUInt32(30, "dwUniqueId", 17);
    a.EndBlock();
    a.WriteUInt32(30, "pBuildPhase", 4);
  });
  OnBuildShell shell;
  f.Read(EArchiveForm::kBinary, data, [&](SShellArchive& ar) { shell.ReadKeyed(ar); });
  EXPECT_EQ(shell.needs.items.size(), 3u);
  EXPECT_EQ(shell.EntityCommandButton.dwUniqueId, 17u);
  EXPECT_EQ(shell.pBuildPhase, nullptr) << "an unknown build phase";

  BuildNeedList a;
  a.dwFlags = 1;
  a.items = {Ref(5), Ref(6)};
  BuildNeedList b = a;
  std::swap(b.items[0], b.items[1]);
  EXPECT_TRUE(a.Equals(b));
  b.items[1] = Ref(7);
  EXPECT_FALSE(a.Equals(b));
  b = a;
  b.dwFlags = 0;
  EXPECT_FALSE(a.Equals(b));
  a.items[1].index = 9;
  EXPECT_EQ(a.FindFirstWord(9), 1);
  EXPECT_EQ(a.FindFirstWord(8), -1);
}

TEST(ShellReading, ArmourFillsOnlyTheResistanceTypesOfTheGameData) {
  SShellFixture f;
  const std::string data = f.Write(EArchiveForm::kBinary, [&](SShellArchive& ar) {
    IPropertyArchive& a = ar.Ar();
    a.WriteString(1000, "strName", "Mail");
    a.BeginBlock(2000, "pDamageResistance");
    a.WriteInt32(1000, "iNumTypes", 7);
    for (int i = 1; i <= 3; ++i) {
      a.BeginBlock(2000, "pDamageResistance_Item");
      a.WriteFloat(2000, "fArmour", static_cast<float>(i));
      a.EndBlock();
    }
    a.EndBlock();
    a.WriteFloat(3000, "fStr", 4);
  });
  OnDamage armour(2);
  f.Read(EArchiveForm::kBinary, data, [&](SShellArchive& ar) { armour.ReadKeyed(ar); });
  ASSERT_EQ(armour.resistances.size(), 2u);
  EXPECT_EQ(armour.resistances[1].fArmour, 2.0f);
  EXPECT_EQ(armour.fStr, 4.0f);
  EXPECT_STREQ(armour.strName, "Mail");
}

TEST(ShellReading, FootprintAndSlotRules) {
  SShellFixture f;
  const std::string data = f.Write(EArchiveForm::kBinary, [&](SShellArchive& ar) {
    IPropertyArchive& a = ar.Ar();
    a.BeginBlock(6000, "HeadRoom");
    for (signed char v : {1, 2, 3, 4}) a.WriteInt8(1000, "HeadRoomItem", v);
    a.EndBlock();
    a.WriteUInt32(40, "flAttribs", 1);
    a.WriteUInt32(40, "flAttribs", 2);
  });
  SquareBaseShell base;
  f.Read(EArchiveForm::kBinary, data, [&](SShellArchive& ar) { base.ReadKeyed(ar); });
  EXPECT_EQ(std::vector<int>(base.HeadRoom, base.HeadRoom + 3), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(base.flAttribs, 3u);

  // A group naming a list the game data lacks keeps a null entry, written as 9999.
  const std::string group = f.Write(EArchiveForm::kBinary, [&](SShellArchive& ar) {
    ar.Ar().BeginBlock(20, "SlotGroup");
    ar.Ar().WriteUInt32(20, "dwSlotObjectListUniqueId", 31);
    ar.Ar().EndBlock();
  });
  SlotShell slots;
  f.Read(EArchiveForm::kBinary, group, [&](SShellArchive& ar) { slots.ReadKeyed(ar); });
  ASSERT_EQ(slots.slotGroups.size(), 1u);
  EXPECT_EQ(slots.slotGroups[0].lists, (std::vector<SSlotObjectList*>{nullptr}));
  const std::string back = f.Write(EArchiveForm::kXml, [&](SShellArchive& ar) { slots.WriteKeyed(ar); });
  EXPECT_NE(back.find("value=\"9999\""), std::string::npos);
}

TEST(ShellReading, HarvestColumnsAndWorkLookUps) {
  HarvestShell h;
  h.WorkTime[2] = 5;
  h.WorkSpace[3] = 7;
  EXPECT_EQ(h.GetWorkTime(2), 5.0f);
  EXPECT_EQ(h.GetWorkTime(0x102), 5.0f) << "only the low byte counts";
  EXPECT_EQ(h.GetWorkSpace(3), 7.0f);
  EXPECT_EQ(h.GetWorkSpace(0), 1.0f);
  EXPECT_EQ(h.GetWorkTime(4), 0.0f);
}

}  // namespace
