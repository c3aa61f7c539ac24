// Known-good bytes for the shells: one shell of every kind written by hand
// from the shells' byte layout (tests/fixtures/Shells.hex), read and written
// back byte for byte, so that one mistake made alike in a shell's reader and
// its writer cannot pass.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/SlotObjectListTable.h"
#include "gamedata/entities/tests/ShellTestSupport.h"

#include "VornaTestPaths.h"

namespace {

// The named sections of a hex fixture: pairs of hexadecimal digits, blanks
// between them, "#" to the end of the line a comment, "= Name" the start
// of a section.
std::map<std::string, std::string> ReadHexSections(const std::string& name) {
  std::ifstream in(std::string(VORNA_SOURCE_DIR) + "/gamedata/tests/fixtures/" + name);
  EXPECT_TRUE(in.good()) << name;
  std::map<std::string, std::string> sections;
  std::string* current = nullptr;
  std::string line;
  while (std::getline(in, line)) {
    std::string text = line.substr(0, line.find('#'));
    const size_t first = text.find_first_not_of(' ');
    if (first != std::string::npos && text[first] == '=') {
      std::istringstream title(text.substr(first + 1));
      std::string section;
      title >> section;
      current = &sections[section];
      continue;
    }
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
      EXPECT_EQ(word.size(), 2u) << word;
      EXPECT_NE(current, nullptr) << "bytes before the first section";
      if (current != nullptr) current->push_back(static_cast<char>(std::stoul(word, nullptr, 16)));
    }
  }
  return sections;
}

// A binary keyed archive holding the contents in block 1 "Root": magic,
// version 1, the block with its 4-byte size, the end of the archive.
std::string InRootBlock(const std::string& contents) {
  std::string out("\xcf\x70\xfe\xed\x01\x00\x00\x00\x31\x01", 10);
  const size_t size = contents.size() + 1;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((size >> (8 * i)) & 0xFF));
  out += contents;
  out += "\x02\x02";
  return out;
}

// Offsets count from the start of the archive; the shell's bytes start at 14.
void ExpectSameBytes(const std::string& actual, const std::string& expected) {
  size_t i = 0;
  while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
  EXPECT_TRUE(i == actual.size() && i == expected.size())
      << "first difference at byte " << i << " of " << expected.size() << " (written " << actual.size() << ")";
}

// The game data the fixtures refer into: the weapon 77 and the slot object
// list 700.
class CFixtureTables : public CShellNameLists {
 public:
  CFixtureTables() { m_List.dwUniqueId = 700; }
  SSlotObjectList* FindSlotObjectList(DWORD dwUniqueId) const override {
    return dwUniqueId == 700 ? &m_List : nullptr;
  }
  mutable SSlotObjectList m_List;
};

struct SShellCase {
  // Reads the shell from the archive's root block, checks what it holds
  // and writes it back into a fresh archive.
  std::function<std::string(SShellFixture&, const std::string&)> readAndWrite;
};

template <class Shell>
SShellCase Case(std::function<void(SShellFixture&, const Shell&)> check) {
  return SShellCase{[check](SShellFixture& f, const std::string& data) {
    auto shell = std::make_unique<Shell>();
    f.Read(EArchiveForm::kBinary, data, [&](SShellArchive& ar) { shell->ReadKeyed(ar); });
    check(f, *shell);
    return f.Write(EArchiveForm::kBinary, [&](SShellArchive& ar) { shell->WriteKeyed(ar); });
  }};
}

std::string Chain(SShellFixture& f, const SActionTreeRef& ref) {
  const char* text = ref.IsSet() ? f.pTypes->GetActionChainText(ref.iIndex) : nullptr;
  return text != nullptr ? text : "";
}

std::string Texture(SShellFixture& f, LONG iPosition) {
  const char* name = f.pTables->GetTextureName(iPosition);
  return name != nullptr ? name : "";
}

const std::map<std::string, SShellCase>& Cases() {
  static const std::map<std::string, SShellCase> cases = {
      {"AttackShell", Case<AttackShell>([](SShellFixture& f, const AttackShell& s) {
         EXPECT_EQ(s.cFlags, 5);
         EXPECT_EQ(s.iAutoTargetCustomUpdateRate, 10);
         ASSERT_EQ(s.weapons.size(), 1u);
         EXPECT_EQ(s.weapons[0].pWeapon, f.pTypes->FindWeaponByUniqueId(77));
         EXPECT_FALSE(s.weapons[0].OwnsWeapon());
         EXPECT_EQ(s.wCommandSound, 3);
         EXPECT_EQ(s.etixpPool.dwUniqueId, 300u);
         ASSERT_EQ(s.levelUps.size(), 1u);
         EXPECT_EQ(s.levelUps[0].xpValue, 100.0f);
         EXPECT_EQ(Chain(f, s.levelUps[0].pTgAction), "#1000000 0");
       })},
      {"BuildShell", Case<BuildShell>([](SShellFixture&, const BuildShell& s) {
         ASSERT_EQ(s.buildableTypes.size(), 1u);
         EXPECT_EQ(s.buildableTypes[0].eti.dwUniqueId, 200u);
         EXPECT_EQ(s.buildableTypes[0].iIconPosition, 3);
         EXPECT_EQ(s.fBuildSpace, 2.0f);
         EXPECT_EQ(s.dwWeaponId, 77u);
       })},
      {"OnBuildShell", Case<OnBuildShell>([](SShellFixture& f, const OnBuildShell& s) {
         EXPECT_EQ(s.resources, (SResourceValues{{50, 20, 0, 0}}));
         EXPECT_EQ(Chain(f, s.pTgAC_Condition), "#1000000 0");
         EXPECT_EQ(Texture(f, s.EntityCommandButton.iImageIndexNormal), "wall.tga");
         EXPECT_EQ(s.EntityCommandButton.iPosition, 2);
         EXPECT_EQ(s.EntityCommandButton.dwUniqueId, 600u);
         EXPECT_TRUE(s.bNeedEyeTower);
         EXPECT_EQ(s.fStartPercentage, 20.0f);
         EXPECT_EQ(s.etiTunnelOtherEnd.dwUniqueId, 201u);
         EXPECT_EQ(s.needs.dwFlags, 1u);
         ASSERT_EQ(s.needs.items.size(), 1u);
         EXPECT_EQ(s.needs.items[0].dwUniqueId, 202u);
       })},
      {"DieShell", Case<DieShell>([](SShellFixture& f, const DieShell& s) {
         EXPECT_EQ(s.cMode, 2);
         EXPECT_EQ(s.wDieSound, 4);
         EXPECT_EQ(s.MorphForm.wEntityType, 12);
         EXPECT_EQ(s.MorphForm.fLength, 1.5f);
         EXPECT_EQ(Chain(f, s.pTgAction), "#1000000 1");
         ASSERT_EQ(s.VisualShell.items.size(), 1u);
         EXPECT_EQ(s.VisualShell.items[0].dwUniqueId, 900u);
         EXPECT_STREQ(f.pTables->GetObjectName(s.VisualShell.items[0].iW3ObjectIndex), "dead.gobj");
         EXPECT_EQ(s.dwDieDuration, 2000u);
         EXPECT_EQ(s.afGiveResource, (SResourceValues{{5, 0, 0, 0}}));
         ASSERT_EQ(s.dieItems.size(), 1u);
         EXPECT_EQ(s.dieItems[0].fPossibility, 0.5f);
         EXPECT_EQ(s.dieItems[0].fHpPercentage, 0.0f);
         EXPECT_EQ(s.dieItems[0].dwLifeTimeMs, 1000u);
         EXPECT_EQ(s.dieItems[0].eti.dwUniqueId, 203u);
       })},
      {"SelfDestructShell", Case<SelfDestructShell>([](SShellFixture& f, const SelfDestructShell& s) {
         EXPECT_EQ(s.wDestructSound, 5);
         EXPECT_EQ(s.fRangeToExplode, 3.0f);
         EXPECT_EQ(s.cFlags, 4);
         ASSERT_EQ(s.Bounces.bounces.size(), 2u);
         EXPECT_EQ(s.Bounces.bounces[0].cRange, 4);
         EXPECT_EQ(s.Bounces.bounces[0].fStandardDamageMul, 0.25f);
         EXPECT_EQ(s.Bounces.bounces[1].fStandardDamageMul, 0.5f);
         EXPECT_EQ(Chain(f, s.pTgActionChain), "#1000000 0");
       })},
      {"ProduceShell", Case<ProduceShell>([](SShellFixture&, const ProduceShell& s) {
         EXPECT_EQ(s.fCostModifier, 0.5f);
         EXPECT_EQ(s.cStartingLevel, 3);
         EXPECT_EQ(s.ucMaxQueue, 8);
         ASSERT_EQ(s.produceableTypes.size(), 1u);
         EXPECT_EQ(s.produceableTypes[0].eti.dwUniqueId, 204u);
         EXPECT_EQ(s.produceableTypes[0].iStartingAmount, 2);
         EXPECT_EQ(s.produceableTypes[0].iMaxAmount, 9);
       })},
      {"OnProduceShell", Case<OnProduceShell>([](SShellFixture& f, const OnProduceShell& s) {
         EXPECT_EQ(s.dwMinTimeToProduce, 1000u);
         EXPECT_EQ(s.fBuildTime, 12.0f);
         EXPECT_EQ(s.resources, (SResourceValues{{30, 0, 0, 10}}));
         EXPECT_EQ(Chain(f, s.pTg_Condition), "#1000000 0");
         EXPECT_EQ(Chain(f, s.OnFinish.pTgAction), "#1000000 1");
         EXPECT_EQ(s.OnFinish.wBirthSound, 9);
         EXPECT_EQ(Texture(f, s.EntityCommandButton.iImageIndexNormal), "train.tga");
         EXPECT_EQ(s.EntityCommandButton.dwUniqueId, 601u);
         EXPECT_TRUE(s.needs.items.empty());
       })},
      {"GarrisonShell", Case<GarrisonShell>([](SShellFixture&, const GarrisonShell& s) {
         EXPECT_EQ(s.cOccupiedSpace, 0);
         EXPECT_EQ(s.cAttackPower, 3);
         EXPECT_EQ(s.wUngarrisonSound, 7);
       })},
      {"OnGarrisonShell", Case<OnGarrisonShell>([](SShellFixture&, const OnGarrisonShell& s) {
         EXPECT_EQ(s.cNumMaxGarrisoner, 5);
         EXPECT_EQ(s.dwFlags, 1u);
         EXPECT_EQ(s.fAttackSpeed, 1.5f);
         EXPECT_EQ(s.dwUnPackTimeMs, 600u);
         EXPECT_EQ(s.fXpRechargeRatio, 0.75f);
       })},
      {"HarvestShell", Case<HarvestShell>([](SShellFixture&, const HarvestShell& s) {
         EXPECT_EQ(s.CarryableAmount[0], 10.0f);
         EXPECT_EQ(s.CarryableAmount[1], 5.0f);
         EXPECT_EQ(s.WorkTime[0], 2.0f);
         EXPECT_EQ(s.WorkSpace[0], 1.0f);
         EXPECT_EQ(s.WorkSpace[1], 2.0f);
       })},
      {"OnHarvestShell", Case<OnHarvestShell>([](SShellFixture&, const OnHarvestShell& s) {
         EXPECT_EQ(s.fResourceAmount, 5000.0f);
         EXPECT_EQ(s.cWorkSpace, 4);
         EXPECT_EQ(s.wHarvestSound_Empire, 2);
       })},
      {"OnShelterShell", Case<OnShelterShell>([](SShellFixture&, const OnShelterShell& s) {
         EXPECT_EQ(s.wType, 2);
         EXPECT_EQ(s.cFlags, 4);
       })},
      {"EntityItemType", Case<EntityItemType>([](SShellFixture& f, const EntityItemType& s) {
         EXPECT_STREQ(s.strName, "Potion");
         EXPECT_EQ(s.dwLifeTime, 60000u);
         EXPECT_EQ(s.SettleType, 1);
         EXPECT_EQ(Chain(f, s.pAction), "#1000000 0");
         EXPECT_EQ(Chain(f, s.pOnPickupMe), "#1000000 1");
         EXPECT_FALSE(s.pOnPickupPickuper.IsSet());
         EXPECT_EQ(s.dwEffectColor, 0xFF0000u);
         EXPECT_EQ(s.etiStack.dwUniqueId, 210u);
         EXPECT_EQ(s.dwLightColor, 0x00FFCCu);
       })},
      {"RandomEntityTypeShell", Case<RandomEntityTypeShell>([](SShellFixture&, const RandomEntityTypeShell& s) {
         ASSERT_EQ(s.items.size(), 3u);
         EXPECT_EQ(s.items[0].fChance, 1.0f);
         EXPECT_EQ(s.items[2].fChance, 2.0f);
         EXPECT_EQ(s.items[2].eti.dwUniqueId, 208u);
       })},
      {"MoveShell", Case<MoveShell>([](SShellFixture&, const MoveShell& s) {
         EXPECT_EQ(s.fMaxAngleDiff, 45.0f);
         EXPECT_EQ(s.fAcceleration, 0.5f);
         EXPECT_EQ(s.wCommandSound, 8);
         EXPECT_EQ(s.Phys.Flags, 1);
         EXPECT_EQ(s.Phys.prFrontRotate.fLimit, 10.0f);
         EXPECT_EQ(s.Phys.prSideRotate.fBackInfluence, 0.5f);
       })},
      {"SelectShell", Case<SelectShell>([](SShellFixture& f, const SelectShell& s) {
         EXPECT_EQ(s.wSelectSound, 10);
         EXPECT_EQ(s.wMultiSelectSound, 11);
         EXPECT_EQ(Texture(f, s.iSelectionImage), "sel.tga");
         EXPECT_EQ(Texture(f, s.iIcon), "knight.tga");
         EXPECT_EQ(s.etiSelect.dwUniqueId, 205u);
       })},
      {"SlotShell", Case<SlotShell>([](SShellFixture& f, const SlotShell& s) {
         const SSlotObjectList* list = f.pTables->FindSlotObjectList(700);
         ASSERT_EQ(s.slotGroups.size(), 1u);
         EXPECT_EQ(s.slotGroups[0].ucFlags, 1);
         EXPECT_EQ(s.slotGroups[0].lists, (std::vector<SSlotObjectList*>{const_cast<SSlotObjectList*>(list), nullptr}));
         ASSERT_EQ(s.destroySlotGroups.size(), 1u);
         EXPECT_EQ(s.destroySlotGroups[0].lists.size(), 1u);
       })},
      {"SquareBaseShell", Case<SquareBaseShell>([](SShellFixture&, const SquareBaseShell& s) {
         EXPECT_EQ(s.cSizeId, 99);
         EXPECT_EQ(s.iHeight, 3);
         EXPECT_STREQ(s.strMapName, "Tower");
         EXPECT_EQ(s.HeadRoom[2], -2);
         ASSERT_EQ(s.radii.size(), 1u);
         EXPECT_EQ(s.radii[0].fZ, 2.0f);
       })},
      {"WorldMoveShell", Case<WorldMoveShell>([](SShellFixture&, const WorldMoveShell& s) {
         EXPECT_EQ(s.fParabolicY, 2.0f);
         EXPECT_EQ(s.fSpinY, 3.0f);
         EXPECT_EQ(s.fSpinX, 0.0f);
       })},
      {"OnWorldShell", Case<OnWorldShell>([](SShellFixture&, const OnWorldShell& s) {
         EXPECT_EQ(s.fpCenterOffsetX, 0.5f);
         EXPECT_EQ(s.fpCenterOffsetZ, 2.5f);
         EXPECT_EQ(s.fpCenterOffsetThird, 1.5f);
         EXPECT_EQ(s.fYCliffHack, 0.25f);
       })},
      {"TrackShell", Case<TrackShell>([](SShellFixture&, const TrackShell& s) {
         EXPECT_EQ(s.dwMaxLifeTime, 3000u);
         EXPECT_EQ(s.dwFlags, 1u);
       })},
      {"PhysicsShell", Case<PhysicsShell>([](SShellFixture&, const PhysicsShell& s) {
         EXPECT_EQ(s.fGravity, 0.5f);
         EXPECT_EQ(s.fpSin[0], 1.0f);
         EXPECT_EQ(s.fpSin[1], 2.0f);
         EXPECT_EQ(s.fpSin[2], 3.0f);
         EXPECT_EQ(s.etiBroken.dwUniqueId, 209u);
         EXPECT_TRUE(s.etiExplode.IsNone());
         EXPECT_EQ(s.dwExplodeLifeTimeSec, 60u);
         EXPECT_EQ(s.dwOnHitLifeTimeSec, 120u);
         EXPECT_EQ(s.fOnHitMinimalHp, 10.0f);
       })},
      {"SightShell", Case<SightShell>([](SShellFixture&, const SightShell& s) {
         EXPECT_EQ(s.fRadius, 12.0f);
         EXPECT_EQ(s.fEyeHeight, 2.0f);
         EXPECT_EQ(s.fLevelRadius, 6.0f);
       })},
  };
  return cases;
}

class ShellFixture : public ::testing::TestWithParam<const char*> {};

TEST(ShellFixtures, EverySectionIsAShellKind) {
  const std::map<std::string, std::string> sections = ReadHexSections("Shells.hex");
  EXPECT_EQ(sections.size(), 23u);
  for (const auto& [kind, bytes] : sections) {
    EXPECT_EQ(Cases().count(kind), 1u) << kind;
    EXPECT_FALSE(bytes.empty()) << kind;
  }
}

TEST_P(ShellFixture, ReadsAndWritesBackByteForByte) {
  static const std::map<std::string, std::string> sections = ReadHexSections("Shells.hex");
  const std::string kind = GetParam();
  const auto section = sections.find(kind);
  ASSERT_NE(section, sections.end()) << kind << " has no fixture";
  const auto shellCase = Cases().find(kind);
  ASSERT_NE(shellCase, Cases().end()) << kind << " has no case";

  SShellFixture f;
  CFixtureTables tables;
  tables.m_dwLoadFlags = kLoadEntityTypes | kLoadActionChains;
  f.pTables = &tables;
  auto weapon = std::make_unique<WeaponShell>();
  weapon->dwUniqueId = 77;
  f.types.Weapons().push_back(std::move(weapon));

  const std::string fixture = InRootBlock(section->second);
  ExpectSameBytes(shellCase->second.readAndWrite(f, fixture), fixture);
}

// The 23 shell kinds of an entity type.
INSTANTIATE_TEST_SUITE_P(EveryKind, ShellFixture,
                         ::testing::Values("AttackShell", "BuildShell", "OnBuildShell", "DieShell",
                                           "SelfDestructShell", "ProduceShell", "OnProduceShell",
                                           "GarrisonShell", "OnGarrisonShell", "HarvestShell", "OnHarvestShell",
                                           "OnShelterShell", "EntityItemType", "RandomEntityTypeShell", "MoveShell",
                                           "SelectShell", "SlotShell", "SquareBaseShell", "WorldMoveShell",
                                           "OnWorldShell", "TrackShell", "PhysicsShell", "SightShell"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
