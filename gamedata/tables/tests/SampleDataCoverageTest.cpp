// The sample data set exercises what the game plays: every table holds
// entries, every shell kind of an entity type occurs at least once, action
// chains are set, sound events name sound files, terrains have border
// textures and the colours are distinct.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/tables/tests/GameOrcTestSupport.h"

#include "VornaTestPaths.h"

namespace {

// Loads the XML sample data anew for each test, through the same LoadImage helper that the image
// tests use, and keeps a typed pointer to the entity types for the checks that go beyond the
// tables.
class SampleData : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string source = VornaGameXmlPath();
    // Binary mode keeps line ends as they are in the file, so the bytes and the size handed to the
    // loader are the file's own.
    std::ifstream in(source, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. A file that cannot be opened gives an empty vector, and the load below then has
    // to report it.
    const Bytes xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto types = std::make_unique<CEntityTypeTable>();
    // Every shell, the random entity type shells too (the game skips those,
    // the editor skips others).
    types->m_bKeepEverything = true;
    // Taken before the move, which leaves types null. The table has to be handed over before Reset
    // and the load, since the load fills it.
    m_pTypes = types.get();
    m_Tables.SetEntityTypes(std::move(types));
    m_Tables.Reset(GAMEDATA_LOAD_TABLES | GAMEDATA_LOAD_ENTITY_TYPES);
    // LoadImage turns a CXxxException into its code, so a failed load shows up here as a number
    // other than 0. A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs
    // on half-loaded data.
    ASSERT_EQ(LoadImage(m_Tables, xml, true), 0u) << source;
  }

  // How many entity types answer true.
  int CountTypes(const std::function<bool(const SEntityType&)>& has) {
    int n = 0;
    for (int i = 0; i < m_pTypes->GetCount(); ++i) n += has(*m_pTypes->GetAt(i)) ? 1 : 0;
    return n;
  }

  CGameDataTables m_Tables;
  // Does not own the table; it is valid only after SetUp has handed the table to m_Tables.
  CEntityTypeTable* m_pTypes = nullptr;
};

TEST_F(SampleData, EveryTableHoldsEntries) {
  EXPECT_GT(m_Tables.m_Races.GetCount(), 0);
  EXPECT_GT(m_Tables.m_FirstRDrFpList.GetCount(), 0);
  EXPECT_GT(m_Tables.m_SecondRDrFpList.GetCount(), 0);
  EXPECT_GT(m_Tables.m_DamageResistances.GetCount(), 0);
  EXPECT_GT(m_Tables.m_Seasons.GetCount(), 0);
  EXPECT_GT(m_Tables.m_BuildPhases.GetCount(), 0);
  EXPECT_GT(m_Tables.m_SlotObjectLists.GetCount(), 0);
  EXPECT_GT(m_Tables.m_Tilesets.GetNumTerrains(), 0);
  EXPECT_GT(m_Tables.m_Colors.GetCount(), 0);
  EXPECT_GT(m_Tables.m_SoundEvents.GetCount(), 0);
  // Weapons are kept by the entity type table, not by m_Tables, and so are counted through
  // m_pTypes.
  EXPECT_GT(m_pTypes->Weapons().size(), 0u);
  EXPECT_GT(m_pTypes->GetCount(), 0);
}

TEST_F(SampleData, EveryShellKindOccurs) {
  using Has = std::function<bool(const SEntityType&)>;
  // Each name is printed when its check fails. A new shell kind needs a row here and a higher
  // number in the size check below.
  const std::vector<std::pair<const char*, Has>> kinds = {
      {"AttackShell", [](const SEntityType& t) { return t.AttackShell != nullptr; }},
      {"BuildShell", [](const SEntityType& t) { return t.BuildShell != nullptr; }},
      {"OnBuildShell", [](const SEntityType& t) { return t.OnBuildShell != nullptr; }},
      {"DieShell", [](const SEntityType& t) { return t.DieShell != nullptr; }},
      {"GarrisonShell", [](const SEntityType& t) { return t.GarrisonShell != nullptr; }},
      {"OnGarrisonShell", [](const SEntityType& t) { return t.OnGarrisonShell != nullptr; }},
      {"HarvestShell", [](const SEntityType& t) { return t.HarvestShell != nullptr; }},
      {"OnHarvestShell", [](const SEntityType& t) { return t.OnHarvestShell != nullptr; }},
      {"MoveShell", [](const SEntityType& t) { return t.MoveShell != nullptr; }},
      {"ProduceShell", [](const SEntityType& t) { return t.ProduceShell != nullptr; }},
      {"OnProduceShell", [](const SEntityType& t) { return t.OnProduceShell != nullptr; }},
      {"OnShelterShell", [](const SEntityType& t) { return t.OnShelterShell != nullptr; }},
      {"SelectShell", [](const SEntityType& t) { return t.SelectShell != nullptr; }},
      {"SelfDestructShell", [](const SEntityType& t) { return t.SelfDestructShell != nullptr; }},
      {"SlotShell", [](const SEntityType& t) { return t.SlotShell != nullptr; }},
      {"SquareBaseShell", [](const SEntityType& t) { return t.SquareBaseShell != nullptr; }},
      {"WorldMoveShell", [](const SEntityType& t) { return t.WorldMoveShell != nullptr; }},
      {"OnWorldShell", [](const SEntityType& t) { return t.OnWorldShell != nullptr; }},
      {"TrackShell", [](const SEntityType& t) { return t.TrackShell != nullptr; }},
      {"RandomEntityTypeShell", [](const SEntityType& t) { return t.RandomEntityTypeShell != nullptr; }},
      {"PhysicsShell", [](const SEntityType& t) { return t.PhysicsShell != nullptr; }},
      {"SightShell", [](const SEntityType& t) { return t.SightShell != nullptr; }},
      {"EntityItemType", [](const SEntityType& t) { return t.EntityItemType != nullptr; }},
  };
  ASSERT_EQ(kinds.size(), 23u);
  // A non-fatal check, so one run names every kind that is missing and does not stop at the first.
  for (const auto& [name, has] : kinds) EXPECT_GT(CountTypes(has), 0) << name;
}

// The vision marker type that the triggers make (unique id 11111): it has
// a place in the world and a sight that is on, and it is neither a unit nor
// a building.
TEST_F(SampleData, HoldsTheVisionMarkerType) {
  // Stays null if no type has the identifier, which the assertion after the loop catches before
  // the pointer is used.
  const SEntityType* marker = nullptr;
  for (int i = 0; i < m_pTypes->GetCount(); ++i)
    if (m_pTypes->GetAt(i)->etiIndex.dwUniqueId == 11111u) marker = m_pTypes->GetAt(i);
  ASSERT_NE(marker, nullptr);
  EXPECT_NE(marker->OnWorldShell, nullptr);
  ASSERT_NE(marker->SightShell, nullptr);
  // The lowest bit set means that the sight is off: flags of 2 would pass, flags of 3 would fail.
  EXPECT_EQ(marker->SightShell->dwFlags & 1u, 0u);
  EXPECT_EQ(marker->cType, 0);
}

TEST_F(SampleData, ActionChainsAreSet) {
  // The entity type's own chain and chains inside the shells.
  EXPECT_GT(CountTypes([](const SEntityType& t) { return t.pTgActionChain.IsSet(); }), 0);
  EXPECT_GT(CountTypes([](const SEntityType& t) {
              // The order of the tests matters: the shell must exist and the list must have an
              // element before levelUps[0] is read. Only the first level-up is looked at, so a
              // chain set on a later one alone does not count.
              return t.AttackShell != nullptr && !t.AttackShell->levelUps.empty() &&
                     t.AttackShell->levelUps[0].pTgAction.IsSet();
            }),
            0);
  EXPECT_GT(CountTypes([](const SEntityType& t) { return t.DieShell != nullptr && t.DieShell->pTgAction.IsSet(); }), 0);
  EXPECT_GT(CountTypes([](const SEntityType& t) {
              return t.EntityItemType != nullptr && t.EntityItemType->pOnPickupPickuper.IsSet();
            }),
            0);
}

TEST_F(SampleData, SoundEventsTerrainBordersAndColoursMeanSomething) {
  int sounds = 0;
  // A sum over all events: single events may be without sounds, as long as one of them has some.
  for (int i = 0; i < m_Tables.m_SoundEvents.GetCount(); ++i) sounds += m_Tables.m_SoundEvents.GetAt(i)->sounds.GetCount();
  EXPECT_GT(sounds, 0);
  int bordered = 0;
  for (int i = 0; i < m_Tables.m_Tilesets.GetNumTerrains(); ++i) {
    const STerrain* terrain = m_Tables.m_Tilesets.GetTerrain(i);
    // The conditional takes in the whole && expression, so a terrain adds 1 only if its flag is
    // set and border list 0 has a texture. A flag without textures, or textures without the flag,
    // adds 0.
    bordered += terrain->ucHasBorder != 0 && terrain->BorderTextures[0].GetCount() > 0 ? 1 : 0;
  }
  EXPECT_GT(bordered, 0);
  std::set<DWORD> colours;
  for (int i = 0; i < m_Tables.m_Colors.GetCount(); ++i) colours.insert(m_Tables.m_Colors.GetAt(i)->dwColor);
  // The set keeps equal values once, so a repeated colour makes it smaller than the table: three
  // entries with two alike give 2 against 3.
  EXPECT_EQ(colours.size(), static_cast<size_t>(m_Tables.m_Colors.GetCount())) << "two colours alike";
  EXPECT_EQ(colours.count(0u), 0u) << "a black colour";
}

}  // namespace
