/*
 * Builds chunk streams byte by byte, feeds them to ReadPlacedEntities, ImportPlacedEntities and
 * ReadPlacedEntityUpdate, and checks the entities that then stand in a small test world. PeEntity
 * and PeUpdate make the records, a fixture owns the world and the reader's context, and the
 * context's function pointers report links, visuals, controller values, registrations and attached
 * objects into file-level lists. Those lists outlive a single test, so the fixture constructors
 * empty them before a test body runs. The writers are checked by reading their bytes back or by
 * comparing them with hand-made ones. Damaged streams are checked for their result code and for
 * what they leave behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/areas/AreaEntity.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/scenario/PlacedEntities.h"
#include "world/scenario/tests/ScenarioChunkBytes.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"

namespace {

using namespace scenario_bytes;

// One entity record: type, stored id (kind 1, slot 0, the number), owner,
// map, cell (x, level, y), centre (x, height, y) and any further creation
// leaves, then an optional state block.
ChunkBytes PeEntity(DWORD type, DWORD number, BYTE owner, DWORD map, SHORT x, SHORT y,
                    std::vector<ChunkBytes> more = {}, std::vector<ChunkBytes> state = {}) {
  // The creation block comes first in the record and the state block second. Cell (10, 12) gives
  // the centre (10.5, 12.5), the middle of the cell.
  std::vector<ChunkBytes> create = {
      ChunkValue<DWORD>(10, type),
      ChunkBlock(20, {ChunkValue<BYTE>(10, 1), ChunkValue<WORD>(20, 0), ChunkValue<DWORD>(30, number)}),
      ChunkValue<BYTE>(30, owner),
      ChunkValue<DWORD>(40, map),
      ChunkBlock(50, {ChunkValue<SHORT>(10, x), ChunkValue<SHORT>(20, 0), ChunkValue<SHORT>(30, y)}),
      ChunkBlock(70, {ChunkValue<float>(10, x + 0.5f), ChunkValue<float>(20, 0.0f), ChunkValue<float>(30, y + 0.5f)})};
  // Further leaves go behind the centre, so an orientation (160) or an attached object (100 and
  // up) is met after type, owner, map and cell.
  create.insert(create.end(), more.begin(), more.end());
  std::vector<ChunkBytes> record = {ChunkBlockOf(10, create)};
  // An empty list leaves the state block out altogether instead of writing an empty one, so both
  // forms of a record can be tested.
  if (!state.empty()) record.push_back(ChunkBlockOf(30, state));
  return ChunkBlockOf(20, record);
}

// The context takes plain function pointers, which can carry no state of their own; the recorders
// below therefore write into these file-level lists.
std::vector<std::pair<SEntity*, SEntity*>> g_PeLinks;
std::vector<std::pair<SEntity*, int>> g_PeVisuals;
int g_iPeStartUnitCalls = 0;

void PeRecordLink(SEntity* entity, SEntity* other) { g_PeLinks.emplace_back(entity, other); }
void PeRecordVisual(SEntity* entity, int index) { g_PeVisuals.emplace_back(entity, index); }
void PeCountStartUnits(SEntity*) { ++g_iPeStartUnitCalls; }

// The attribute tests' world (a game server over the test world: players
// 0, 1, 2, here with the neutral slot 12 in play too) with the reader's
// context over its one map (id 0) and its entity table.
class PlacedEntitiesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureShapeTable(); }
  // The lists are cleared after the world is made, so nothing recorded while it was being built
  // can reach a test's counts.
  PlacedEntitiesTest() {
    MakeWorld();
    g_PeLinks.clear();
    g_PeVisuals.clear();
    g_iPeStartUnitCalls = 0;
  }
  // The map belongs to the world in w, while m_Maps only borrows it. It is unhooked here because
  // members are destroyed in reverse order, m_Maps before w, and the chain must not refer to the
  // map by then.
  ~PlacedEntitiesTest() override { m_Maps.pFirstMap = nullptr; }

  // Replaces the world and resets the context to its defaults. A test may call it again for a
  // fresh world, but pointers to old entities are then dead, and hooks, scenario version or colour
  // count set on the context before are lost.
  void MakeWorld() {
    m_Maps.pFirstMap = nullptr;
    // The old world goes before the new one is made. Assigning the new pointer alone would build
    // the second world while the first still exists, and both use the same global player records.
    w.reset();
    w = std::make_unique<CAttributeTestWorld>();
    g_aPlayerRecords[kEntityOwnerNeutral].dwFlags |= kPlayerFlagActive;
    m_Maps.pFirstMap = World().Map();
    // Starting from a default context keeps a setting of the previous world from leaking in; the
    // pointers below must be set again because the manager and the map are new objects.
    m_Context = SPlacedEntityContext();
    m_Context.pManager = &World().Manager();
    m_Context.pMaps = &m_Maps;
    m_Context.pfnLink = &PeRecordLink;
    m_Context.pfnSetVisual = &PeRecordVisual;
    m_Context.pfnSpawnStartUnits = &PeCountStartUnits;
  }
  CTestWorld& World() { return w->World(); }
  CEntityManager& Manager() { return World().Manager(); }

  DWORD Read(const ChunkBytes& bytes) {
    return ReadPlacedEntities(m_Context, bytes.data(), static_cast<DWORD>(bytes.size()));
  }
  // Gives a test type another unique id.
  void Rename(WORD index, DWORD uniqueId) {
    // The edit is made in the world's own type list, and that list is then handed over as the
    // global table again, so lookups by unique id work with the new number. Call it before the
    // stream is read.
    World().Type(index).etiIndex.dwUniqueId = uniqueId;
    SetGlobalEntityTypes(World().Types().data(), kTestTypeCount);
  }
  // Walks the entity slots and keeps those with a scenario id, which leaves out entities the world
  // made for itself. The race test takes the last element as the newest entity, so the slot order
  // matters to it.
  std::vector<SEntity*> Placed() {
    std::vector<SEntity*> placed;
    SEntitySlotIterator it(nullptr);
    while (SEntity* e = it.Next())
      if (e->dwScenarioId != 0) placed.push_back(e);
    return placed;
  }

  std::unique_ptr<CAttributeTestWorld> w;
  SMapChainOwner m_Maps;
  SPlacedEntityContext m_Context;
};

TEST_F(PlacedEntitiesTest, HandMadeRecordCreatesTheEntity) {
  // Items 2 and 5 stand in front of the entity record and must not create anything or disturb the
  // reading of the record behind them.
  const ChunkBytes bytes = ChunkStream({ChunkValue<DWORD>(2, 1), ChunkBlock(5, {ChunkValue<char>(10, 0)}),
                                        PeEntity(TestTypeUniqueId(TT_SOLDIER), 41, 1, 0, 10, 12,
                                                 {ChunkValue<float>(160, 45.0f)}, {ChunkValue<float>(20, 30.0f)})});
  ASSERT_EQ(Read(bytes), XXX_OK);
  const std::vector<SEntity*> placed = Placed();
  ASSERT_EQ(placed.size(), 1u);
  const SEntity* e = placed[0];
  EXPECT_EQ(e->wTypeIndex, TT_SOLDIER);
  EXPECT_EQ(e->Owner, 1);
  EXPECT_EQ(e->dwScenarioId, 41u);
  // Positions count half cells, two to a cell: cell (10, 12) becomes (20, 24).
  EXPECT_EQ(e->spPos.x, 20);
  EXPECT_EQ(e->spPos.y, 24);
  // 30 comes from leaf 20 of the state block and 45 from leaf 160 of the creation block, so both
  // blocks of the record have been read.
  EXPECT_EQ(e->fHp, 30.0f);
  EXPECT_EQ(e->Dir, 45.0f);
}

TEST_F(PlacedEntitiesTest, RaceMainBuildingFollowsTheOwnersRace) {
  Rename(TT_BUILDING, 50);
  Rename(TT_TOWER, 63);
  struct SCase {
    BYTE race;
    DWORD expected;  // 0: nothing is created
  };
  const SCase cases[] = {{1, 50}, {2, 63}, {0, 0}};
  for (const SCase& c : cases) {
    // The race is looked up from the owner's record while reading, so it has to be set before the
    // stream is read.
    g_aPlayerRecords[1].iRaceNumber = c.race;
    // The world is kept through the loop and fills up, so the checks compare with the counts
    // before this read. The cells 12, 20 and 4 keep the three records apart.
    const std::size_t before = Placed().size();
    const int spawnedBefore = g_iPeStartUnitCalls;
    ASSERT_EQ(Read(ChunkStream({PeEntity(kPlacedRaceMainBuilding, 100 + c.race, 1, 0, 4 + 8 * c.race, 20)})), XXX_OK);
    const std::vector<SEntity*> placed = Placed();
    if (c.expected == 0) {
      EXPECT_EQ(placed.size(), before) << int(c.race);
      continue;
    }
    ASSERT_EQ(placed.size(), before + 1) << int(c.race);
    EXPECT_EQ(placed.back()->pType->etiIndex.dwUniqueId, c.expected);
    // The start units hook has to run exactly once for a main building that was made.
    EXPECT_EQ(g_iPeStartUnitCalls, spawnedBefore + 1);
  }
}

TEST_F(PlacedEntitiesTest, OldScenarioTypeWithoutType38BecomesType37WithItsVisualSet) {
  Rename(TT_SOLDIER, 37);
  SEntityType& type = World().Type(TT_SOLDIER);
  // The visual number is the position of the stored type's id in this list: 38 stands at 1 and 39
  // at 2, while entry 0 keeps its default id.
  type.vsDefault.items.resize(3);
  type.vsDefault.items[1].dwUniqueId = 38;
  type.vsDefault.items[2].dwUniqueId = 39;
  struct SCase {
    DWORD version;
    DWORD stored;
    bool created;
    int visual;
  };
  // Version 13 still converts, version 14 no longer does. Stored type 39 in version 13 becomes
  // type 37 with visual 2; in version 14 it matches no type and the visual hook stays silent.
  const SCase cases[] = {{13, 39, true, 2}, {13, 38, true, 1}, {14, 39, false, 0}};
  SHORT x = 10;
  for (const SCase& c : cases) {
    g_PeVisuals.clear();
    m_Context.dwScenarioVersion = c.version;
    // Moves each record four cells on (14, 18, 22), since entities of earlier cases stay in the
    // world.
    x = static_cast<SHORT>(x + 4);
    ASSERT_EQ(Read(ChunkStream({PeEntity(c.stored, 7, 0, 0, x, 30)})), XXX_OK);
    ASSERT_EQ(g_PeVisuals.size(), c.created ? 1u : 0u) << c.version << " " << c.stored;
    if (!c.created) continue;
    EXPECT_EQ(g_PeVisuals[0].first->pType->etiIndex.dwUniqueId, 37u);
    EXPECT_EQ(g_PeVisuals[0].second, c.visual);
  }
  // With a type 38 in the game the old type stays what it is.
  Rename(TT_ARCHER, 38);
  g_PeVisuals.clear();
  m_Context.dwScenarioVersion = 13;
  ASSERT_EQ(Read(ChunkStream({PeEntity(39, 7, 0, 0, 30, 30)})), XXX_OK);
  EXPECT_TRUE(g_PeVisuals.empty());
}

TEST_F(PlacedEntitiesTest, ClassThreeEntityBelongsToTheNeutralSlot) {
  // Both records name owner 5, who is not in play. The tree is given to slot 12 instead, while the
  // soldier is dropped, so the owner's check depends on the class of the type.
  ASSERT_EQ(Read(ChunkStream({PeEntity(TestTypeUniqueId(TT_TREE), 9, 5, 0, 12, 12),
                              PeEntity(TestTypeUniqueId(TT_SOLDIER), 10, 5, 0, 16, 16)})),
            XXX_OK);
  const std::vector<SEntity*> placed = Placed();
  // The soldier of slot 5 (not in play) is not created.
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0]->wTypeIndex, TT_TREE);
  EXPECT_EQ(placed[0]->Owner, 12);
}

TEST_F(PlacedEntitiesTest, OrientationIsTurnedIntoMinus180To180) {
  struct SCase {
    float stored;
    float expected;
  };
  // The range is half open: -180 belongs to it and 180 does not, so 180 turns into -180. Whole
  // turns are added or taken away until the angle fits: 190 - 360 = -170, and -5000 + 14 * 360 =
  // 40.
  const SCase cases[] = {{190.0f, -170.0f},  {-190.0f, 170.0f}, {0.0f, 0.0f},      {180.0f, -180.0f},
                         {-180.0f, -180.0f}, {170.0f, 170.0f},  {-5000.0f, 40.0f}, {720.0f, 0.0f}};
  for (const SCase& c : cases) EXPECT_EQ(NormalisePlacedOrientation(c.stored), c.expected) << c.stored;
  // No number of turns brings NaN or infinity into the range; they give 0.
  EXPECT_EQ(NormalisePlacedOrientation(std::numeric_limits<float>::quiet_NaN()), 0.0f);
  EXPECT_EQ(NormalisePlacedOrientation(std::numeric_limits<float>::infinity()), 0.0f);

  // The same rule has to hold on the way through a record: a stored 190 arrives in the entity as
  // -170.
  ASSERT_EQ(
      Read(ChunkStream({PeEntity(TestTypeUniqueId(TT_SOLDIER), 3, 0, 0, 8, 8, {ChunkValue<float>(160, 190.0f)})})),
      XXX_OK);
  ASSERT_EQ(Placed().size(), 1u);
  EXPECT_EQ(Placed()[0]->Dir, -170.0f);
}

// Whether the written record of the entity holds an orientation leaf.
bool PeWritesOrientation(const std::vector<BYTE>& bytes) {
  // Walks three levels: top-level items, the parts of an entity record, the leaves of its creation
  // block (part 10). ReadChunkHeader gives 0 at the end of a level, so a block that is entered is
  // read to its end and everything else is skipped whole.
  CMemoryStream stream;
  stream.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  CChunkArchive ar(&stream);
  EXPECT_FALSE(ar.ReadHeader());
  DWORD size = 0;
  bool found = false;
  while (DWORD id = ar.ReadChunkHeader(&size)) {
    if (id != kPlacedEntity) {
      ar.SkipChunk();
      continue;
    }
    while (DWORD part = ar.ReadChunkHeader(&size)) {
      if (part != 10) {
        ar.SkipChunk();
        continue;
      }
      while (DWORD leaf = ar.ReadChunkHeader(&size)) {
        // The result is gathered over all entities and the walk goes on after a hit. Each leaf
        // must still be skipped, or the next header would be read out of its payload.
        found = found || leaf == 160;
        ar.SkipChunk();
      }
    }
  }
  return found;
}

TEST_F(PlacedEntitiesTest, OrientationZeroIsNotWrittenAndOthersGoRound) {
  ASSERT_EQ(Read(ChunkStream({PeEntity(TestTypeUniqueId(TT_SOLDIER), 3, 2, 0, 8, 8)})), XXX_OK);
  ASSERT_EQ(Placed().size(), 1u);
  // This record has no leaf 160, so the entity has direction 0, and the writer is expected to
  // leave the leaf out again.
  SEntity* e = Placed()[0];
  EXPECT_FALSE(PeWritesOrientation(WritePlacedEntities(Manager(), m_Maps)));
  // Set directly and already inside the normal range, so the value has to come back unchanged
  // after writing and reading.
  e->Dir = -170.0f;
  const std::vector<BYTE> bytes = WritePlacedEntities(Manager(), m_Maps);
  EXPECT_TRUE(PeWritesOrientation(bytes));

  // The written stream read into a fresh world gives the same entity.
  MakeWorld();
  ASSERT_EQ(Read(bytes), XXX_OK);
  // The pointer e died with the old world. The copy is found by its scenario id, which the writer
  // must therefore have kept.
  SEntity* copy = Manager().FindByScenarioId(3);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->wTypeIndex, TT_SOLDIER);
  EXPECT_EQ(copy->Owner, 2);
  EXPECT_EQ(copy->spPos.x, 16);
  EXPECT_EQ(copy->spPos.y, 16);
  EXPECT_EQ(copy->Dir, -170.0f);
}

TEST_F(PlacedEntitiesTest, ForwardReferenceLinksOnce) {
  const DWORD soldier = TestTypeUniqueId(TT_SOLDIER);
  // The first record refers to entity 2, which comes later in the stream, so links can be made
  // only once the records are read. The repeated 2 must not link twice, and 99 names no entity and
  // is dropped.
  const ChunkBytes bytes = ChunkStream({
      PeEntity(soldier, 1, 0, 0, 8, 8, {},
               {ChunkValue<DWORD>(50, 2), ChunkValue<DWORD>(50, 2), ChunkValue<DWORD>(50, 99)}),
      PeEntity(soldier, 2, 0, 0, 12, 8),
  });
  ASSERT_EQ(Read(bytes), XXX_OK);
  SEntity* first = Manager().FindByScenarioId(1);
  SEntity* second = Manager().FindByScenarioId(2);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(g_PeLinks.size(), 1u);
  EXPECT_EQ(g_PeLinks[0].first, first);
  EXPECT_EQ(g_PeLinks[0].second, second);
  // The link goes one way: it is entered in the list of the entity that holds the reference, and
  // the other's list stays empty.
  EXPECT_EQ(first->ListA.GetCount(), 1);
  EXPECT_TRUE(first->ListA.Contains(second));
  EXPECT_EQ(second->ListA.GetCount(), 0);
}

TEST_F(PlacedEntitiesTest, ImportKeepsOnlyTheFromMapAndMovesItsEntities) {
  const DWORD soldier = TestTypeUniqueId(TT_SOLDIER);
  const ChunkBytes bytes = ChunkStream({PeEntity(soldier, 1, 0, 7, 8, 8), PeEntity(soldier, 2, 0, 0, 12, 8),
                                        PeEntity(soldier, 3, 1, 7, 16, 8), PeEntity(soldier, 4, 0, 5, 20, 8)});
  // Takes the records of map 7 and puts them on map 0. Record 2 already names map 0 and is dropped
  // all the same, since the stored map must be the one imported from; 1 and 3 remain.
  ASSERT_EQ(ImportPlacedEntities(m_Context, bytes.data(), static_cast<DWORD>(bytes.size()), 7, 0), XXX_OK);
  const std::vector<SEntity*> placed = Placed();
  ASSERT_EQ(placed.size(), 2u);
  for (SEntity* e : placed) {
    EXPECT_TRUE(e->dwScenarioId == 1 || e->dwScenarioId == 3) << e->dwScenarioId;
    EXPECT_TRUE(e->mpPos.eidMap.SameEntity(World().MapEntity()->Id));
  }
  // Read without import, the entities of maps the scenario lacks are not made.
  ASSERT_EQ(Read(bytes), XXX_OK);
  // The plain read adds to the two imported entities. Maps 7 and 5 do not exist here, so only
  // record 2 is made: 2 + 1 = 3.
  ASSERT_EQ(Placed().size(), 3u);
  EXPECT_NE(Manager().FindByScenarioId(2), nullptr);
}

TEST_F(PlacedEntitiesTest, ImportedReferencesLinkOnlyAmongTheImportedEntities) {
  const DWORD soldier = TestTypeUniqueId(TT_SOLDIER);
  // An entity with scenario id 2 is already there before the import, so the imported reference to
  // 2 could be mistaken for it.
  ASSERT_EQ(Read(ChunkStream({PeEntity(soldier, 2, 0, 0, 8, 8)})), XXX_OK);
  SEntity* old = Manager().FindByScenarioId(2);
  ASSERT_NE(old, nullptr);
  const ChunkBytes bytes = ChunkStream({PeEntity(soldier, 1, 0, 7, 12, 8, {}, {ChunkValue<DWORD>(50, 2)})});
  ASSERT_EQ(ImportPlacedEntities(m_Context, bytes.data(), static_cast<DWORD>(bytes.size()), 7, 0), XXX_OK);
  // The import takes the scenario id from the older entity. Its number then cannot match a
  // reference in the imported stream, which is why no link appears below.
  EXPECT_EQ(old->dwScenarioId, 0u);
  EXPECT_NE(Manager().FindByScenarioId(1), nullptr);
  EXPECT_TRUE(g_PeLinks.empty());
}

TEST_F(PlacedEntitiesTest, StateOfAnEntityThatWasNotCreatedIsSkipped) {
  // No type has the id 987654, so the first record makes nothing. Its state block must be passed
  // over as a whole; otherwise its leaves would be applied to the wrong entity or the second
  // record would be lost.
  const ChunkBytes bytes = ChunkStream({PeEntity(987654, 1, 0, 0, 8, 8, {}, {ChunkValue<DWORD>(50, 2)}),
                                        PeEntity(TestTypeUniqueId(TT_SOLDIER), 2, 0, 0, 12, 8, {},
                                                 {ChunkValue<BYTE>(55, 3), ChunkValue<float>(20, 12.0f)})});
  ASSERT_EQ(Read(bytes), XXX_OK);
  ASSERT_EQ(Placed().size(), 1u);
  EXPECT_EQ(Placed()[0]->fHp, 12.0f);
  EXPECT_EQ(Placed()[0]->cColorIndex, 3);
  EXPECT_TRUE(g_PeLinks.empty());
}

TEST_F(PlacedEntitiesTest, PlacedSiteStandsFinishedUnlessItsStateSaysHowFar) {
  const DWORD building = TestTypeUniqueId(TT_BUILDING);
  // Three sites with different state: none at all, 250 hit points with flag 0x04 in leaf 60, and
  // the same hit points without leaf 60. Only the flag makes the second one unfinished.
  ASSERT_EQ(Read(ChunkStream(
                {PeEntity(building, 1, 0, 0, 8, 8),
                 PeEntity(building, 2, 0, 0, 20, 8, {}, {ChunkValue<float>(20, 250.0f), ChunkValue<BYTE>(60, 0x04)}),
                 PeEntity(building, 3, 0, 0, 32, 8, {}, {ChunkValue<float>(20, 250.0f)})})),
            XXX_OK);
  SEntity* whole = Manager().FindByScenarioId(1);
  SEntity* half = Manager().FindByScenarioId(2);
  SEntity* hurt = Manager().FindByScenarioId(3);
  ASSERT_NE(whole, nullptr);
  ASSERT_NE(half, nullptr);
  ASSERT_NE(hurt, nullptr);
  ASSERT_NE(whole->pContainer, nullptr);
  // g_pCAOnBuild is a global, so the container of this world is made current before the pointer is
  // used.
  static_cast<AttributeContainer*>(whole->pContainer)->MakeCurrent();
  ASSERT_NE(g_pCAOnBuild, nullptr);
  EXPECT_TRUE(g_pCAOnBuild->IsBuilt(whole));
  // With the flag set, progress follows from the stored hit points: 250 gives 50 for this
  // building.
  EXPECT_EQ(g_pCAOnBuild->GetProgress(half), 50.0f);
  EXPECT_FALSE(g_pCAOnBuild->IsBuilt(half));
  // Hit points alone leave a finished building.
  EXPECT_TRUE(g_pCAOnBuild->IsBuilt(hurt));
  EXPECT_EQ(hurt->fHp, 250.0f);
}

TEST_F(PlacedEntitiesTest, ColourAtTheColourCountBecomes255) {
  m_Context.iColorCount = 8;
  const BYTE stored[] = {7, 8};
  // The colour field is a signed char, so the byte 255 reads as -1. With a count of 8 the last
  // valid colour is 7, and 8 is the first that is replaced.
  const signed char expected[] = {7, -1};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(Read(ChunkStream({PeEntity(TestTypeUniqueId(TT_SOLDIER), 20 + i, 0, 0, 8 + 4 * i, 8, {},
                                         {ChunkValue<BYTE>(55, stored[i])})})),
              XXX_OK);
    SEntity* e = Manager().FindByScenarioId(20 + i);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->cColorIndex, expected[i]);
  }
}

TEST_F(PlacedEntitiesTest, MapEntityBlockAndMapKindRecordCreateNothingNew) {
  const EntityId before = World().Map()->m_eidOwn;
  // The record is made with kind 1 and patched below, because PeEntity has no parameter for the
  // kind. The length does not change, so the sizes in the block headers stay right.
  ChunkBytes mapKind = PeEntity(TestTypeUniqueId(TT_SOLDIER), 5, 0, 0, 8, 8);
  // The stored id's kind leaf: 6, a map entity.
  const BYTE kindLeaf[] = {0x00, 10, 1, 1};
  auto at = std::search(mapKind.begin(), mapKind.end(), std::begin(kindLeaf), std::end(kindLeaf));
  ASSERT_NE(at, mapKind.end());
  at[3] = 6;
  // The first block names map 0, whose map entity exists and must stay the same; the second names
  // map 77, which does not exist. Neither is an error.
  ASSERT_EQ(Read(ChunkStream(
                {ChunkBlock(10, {ChunkValue<DWORD>(10, 0)}), ChunkBlock(10, {ChunkValue<DWORD>(10, 77)}), mapKind})),
            XXX_OK);
  EXPECT_TRUE(World().Map()->m_eidOwn.SameEntity(before));
  EXPECT_TRUE(Placed().empty());
}

TEST_F(PlacedEntitiesTest, BadBytesGiveTheirCodeAndKeepWhatWasMade) {
  const DWORD soldier = TestTypeUniqueId(TT_SOLDIER);
  const ChunkBytes good = ChunkStream(
      {PeEntity(soldier, 1, 0, 0, 8, 8, {}, {ChunkValue<DWORD>(50, 2)}), PeEntity(soldier, 2, 0, 0, 12, 8)});
  // Seven bytes are less than the 8-byte archive header, so the bytes are not taken for an archive
  // at all.
  EXPECT_EQ(Read(ChunkBytes(good.begin(), good.begin() + 7)), XXX_E_BADFORMAT);
  EXPECT_EQ(ReadPlacedEntities(m_Context, nullptr, 0), XXX_E_BADFORMAT);
  // Cut inside the second record: the first entity stays, its reference
  // to the lost one links nothing.
  const std::size_t firstEnd =
      ChunkStream({PeEntity(soldier, 1, 0, 0, 8, 8, {}, {ChunkValue<DWORD>(50, 2)})}).size() - 1;
  EXPECT_EQ(Read(ChunkBytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(firstEnd + 20))), XXX_E_FAIL);
  EXPECT_NE(Manager().FindByScenarioId(1), nullptr);
  EXPECT_EQ(Manager().FindByScenarioId(2), nullptr);
  EXPECT_TRUE(g_PeLinks.empty());
  // A chunk header no writer makes.
  ChunkBytes bad = good;
  // Overwrites the first byte of the second record's header. A wrong header gives XXX_E_BADFORMAT,
  // while the cut above, where the bytes simply run out, gives XXX_E_FAIL.
  bad[firstEnd] = 0x03;
  EXPECT_EQ(Read(bad), XXX_E_BADFORMAT);
}

TEST_F(PlacedEntitiesTest, EveryTruncationGivesAResultCode) {
  const DWORD soldier = TestTypeUniqueId(TT_SOLDIER);
  // Holds a plain leaf, a map block and an entity with both of its blocks, so the cuts fall into
  // different kinds of item. The entity refers to itself (50 with value 1).
  const ChunkBytes good = ChunkStream({ChunkValue<DWORD>(2, 1), ChunkBlock(10, {ChunkValue<DWORD>(10, 0)}),
                                       PeEntity(soldier, 1, 0, 0, 8, 8, {ChunkValue<float>(160, 10.0f)},
                                                {ChunkValue<DWORD>(50, 1), ChunkValue<float>(20, 5.0f)})});
  // Stops before the full length. The longest prefix lacks just the end marker and must still
  // fail.
  for (std::size_t n = 0; n < good.size(); ++n) {
    const DWORD expected = n < 8 ? XXX_E_BADFORMAT : XXX_E_FAIL;
    EXPECT_EQ(Read(ChunkBytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n))), expected) << n;
  }
}

// The extra hooks report here; the constructor of the derived fixture empties these lists. An
// attachment is stored by value, so it can be examined after the read has returned.
std::vector<std::pair<DWORD, DWORD>> g_PeStateValues;
std::vector<SEntity*> g_PeRegistered;
std::vector<std::pair<SEntity*, SPlacedAttachment>> g_PeAttached;

// The update form of an entity: the short creation block with the
// position (15, height 0, 9), owner 2 and orientation 200 (-160).
ChunkBytes PeUpdate(BYTE owner, float angle, std::vector<ChunkBytes> state = {}) {
  // The order 60, 30, 160 matters, because the tests compare this form byte for byte with what
  // WritePlacedEntityUpdate gives.
  std::vector<ChunkBytes> create = {
      ChunkBlock(60, {ChunkValue<float>(10, 15.0f), ChunkValue<float>(20, 0.0f), ChunkValue<float>(30, 9.0f)}),
      ChunkValue<BYTE>(30, owner)};
  // Orientation 0 has no leaf, just as in the writer's form.
  if (angle != 0.0f) create.push_back(ChunkValue<float>(160, angle));
  std::vector<ChunkBytes> record = {ChunkBlockOf(10, create)};
  if (!state.empty()) record.push_back(ChunkBlockOf(30, state));
  return ChunkBlockOf(20, record);
}

class PlacedEntitiesHooksTest : public PlacedEntitiesTest {
 protected:
  // Runs after the base constructor has built the world and the context. A later MakeWorld would
  // drop these three hooks again.
  PlacedEntitiesHooksTest() {
    g_PeStateValues.clear();
    g_PeRegistered.clear();
    g_PeAttached.clear();
    m_Context.pfnStateValue = [](SEntity*, DWORD id, DWORD bits) { g_PeStateValues.emplace_back(id, bits); };
    m_Context.pfnRegister = [](SEntity* e) { g_PeRegistered.push_back(e); };
    m_Context.pfnAttach = [](SEntity* e, const SPlacedAttachment& a) { g_PeAttached.emplace_back(e, a); };
  }
  // Gives the update tests a soldier with id 5, owner 1, in cell (8, 8). It returns a value, so it
  // can use only EXPECT checks, and the caller has to test for null.
  SEntity* PlaceSoldier() {
    EXPECT_EQ(Read(ChunkStream({PeEntity(TestTypeUniqueId(TT_SOLDIER), 5, 1, 0, 8, 8)})), XXX_OK);
    SEntity* e = Manager().FindByScenarioId(5);
    EXPECT_NE(e, nullptr);
    // Placing the soldier registers it too; the list is emptied so that a test sees just the
    // registrations of its update.
    g_PeRegistered.clear();
    return e;
  }
  DWORD Update(const ChunkBytes& bytes, SEntity* e) {
    return ReadPlacedEntityUpdate(m_Context, bytes.data(), static_cast<DWORD>(bytes.size()), e);
  }
};

// The writer's update form is the hand-made one, and reading it moves the
// entity, gives it the new owner and orientation and registers it.
TEST_F(PlacedEntitiesHooksTest, UpdateFormMovesTheExistingEntity) {
  SEntity* e = PlaceSoldier();
  ASSERT_NE(e, nullptr);
  const ChunkBytes update = ChunkStream({ChunkValue<DWORD>(2, 1), PeUpdate(2, 200.0f)});
  const std::size_t before = Placed().size();
  ASSERT_EQ(Update(update, e), XXX_OK);
  EXPECT_EQ(Placed().size(), before);
  EXPECT_EQ(e->Owner, 2);
  // Types are kept per player, so a new owner also means the new owner's copy of the type.
  EXPECT_EQ(e->pType, GetPlayerEntityType(TT_SOLDIER, 2));
  // The stored position (15, 9) is in cells and is doubled to (30, 18) in half cells.
  EXPECT_EQ(e->fpPos.x, 30.0f);
  EXPECT_EQ(e->fpPos.y, 18.0f);
  EXPECT_EQ(e->spPos.x, 30);
  EXPECT_EQ(e->spPos.y, 18);
  EXPECT_EQ(e->Dir, -160.0f);
  EXPECT_EQ(e->dwScenarioId, 5u);
  EXPECT_EQ(g_PeRegistered, std::vector<SEntity*>{e});
  // The writer gives the normalised angle -160 and not the 200 that was read, and halves the
  // position back to (15, 9).
  EXPECT_EQ(WritePlacedEntityUpdate(*e), ChunkStream({ChunkValue<DWORD>(2, 1), PeUpdate(2, -160.0f)}));
  // Orientation 0 is not written.
  e->Dir = 0.0f;
  EXPECT_EQ(WritePlacedEntityUpdate(*e), ChunkStream({ChunkValue<DWORD>(2, 1), PeUpdate(2, 0.0f)}));
}

// The update places the entity as a teleport does: its footprint and its
// area record go along to the new place.
TEST_F(PlacedEntitiesHooksTest, UpdateFormTakesTheFootprintAndTheAreaRecordAlong) {
  ASSERT_EQ(Read(ChunkStream({PeEntity(TestTypeUniqueId(TT_BUILDING), 6, 1, 0, 8, 8)})), XXX_OK);
  SEntity* b = Manager().FindByScenarioId(6);
  ASSERT_NE(b, nullptr);
  const auto* onMap = static_cast<const SOnMapData*>(b->apData[ED_ONMAP]);
  ASSERT_NE(onMap, nullptr);
  ASSERT_NE(onMap->iCellCount, 0);
  // A copy, because the update changes the record that onMap points to.
  const MapPos before = onMap->mpStored;
  SEntity* e = PlaceSoldier();
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(Update(ChunkStream({ChunkValue<DWORD>(2, 1), PeUpdate(1, 0.0f)}), b), XXX_OK);
  EXPECT_NE(onMap->iCellCount, 0);
  EXPECT_FALSE(onMap->mpStored.Equals(before));
  EXPECT_EQ(onMap->mpStored.sp.x, b->mpPos.sp.x);
  EXPECT_EQ(onMap->mpStored.sp.y, b->mpPos.sp.y);
  ASSERT_NE(AArea::GetRecord(e), nullptr);
  ASSERT_EQ(Update(ChunkStream({ChunkValue<DWORD>(2, 1), PeUpdate(1, 0.0f)}), e), XXX_OK);
  // The area record is fetched again after the move, and its position is compared with a tolerance
  // of 1.5 on both axes.
  const AreaEntity* area = AArea::GetRecord(e);
  ASSERT_NE(area, nullptr);
  EXPECT_NEAR(area->Position[0], e->fpCenterPos.x, 1.5f);
  EXPECT_NEAR(area->Position[1], e->fpCenterPos.y, 1.5f);
}

// An owner not in play keeps the old one; only the first record is read;
// a missing entity and every cut give their codes.
TEST_F(PlacedEntitiesHooksTest, UpdateFormEdgesAndErrors) {
  SEntity* e = PlaceSoldier();
  ASSERT_NE(e, nullptr);
  // A map entity block makes no map entity in an update: the map of a
  // fresh world whose entity is gone stays without one.
  m_Maps.pFirstMap->m_eidOwn = EntityId();
  // Owner 7 is not in play, so owner 1 stays while the position still changes. The second record
  // would give owner 2 and angle 90; neither may show up below.
  const ChunkBytes update =
      ChunkStream({ChunkBlock(10, {ChunkValue<DWORD>(10, 0)}), PeUpdate(7, 0.0f), PeUpdate(2, 90.0f)});
  ASSERT_EQ(Update(update, e), XXX_OK);
  EXPECT_EQ(m_Maps.pFirstMap->m_eidOwn.Resolve(), nullptr);
  EXPECT_EQ(e->Owner, 1);
  EXPECT_EQ(e->spPos.x, 30);
  EXPECT_EQ(e->Dir, 0.0f);
  EXPECT_EQ(g_PeRegistered.size(), 1u);
  EXPECT_EQ(Update(update, nullptr), XXX_E_BADFORMAT);
  // Cuts inside the second record fail as well, although its values are never applied. The prefix
  // that lacks just the last byte is not part of the loop.
  for (std::size_t n = 0; n + 1 < update.size(); ++n) {
    const DWORD expected = n < 8 ? XXX_E_BADFORMAT : XXX_E_FAIL;
    EXPECT_EQ(Update(ChunkBytes(update.begin(), update.begin() + static_cast<std::ptrdiff_t>(n)), e), expected) << n;
  }
}

// The controller values, flags and floats of the state block go to the
// controllers in stream order; 75 is skipped; every made entity is
// registered once, one that was not made is not.
TEST_F(PlacedEntitiesHooksTest, StateValuesReachTheControllersInOrder) {
  const DWORD soldier = TestTypeUniqueId(TT_SOLDIER);
  const float fraction = 2.5f;
  DWORD fractionBits = 0;
  // The hook receives raw bits, so the float 2.5 is copied into a DWORD to get the value to
  // expect.
  std::memcpy(&fractionBits, &fraction, 4);
  ASSERT_EQ(Read(ChunkStream({PeEntity(soldier, 1, 0, 0, 8, 8, {},
                                       {ChunkValue<DWORD>(41, 8), ChunkValue<DWORD>(40, 7), ChunkValue<DWORD>(75, 1),
                                        ChunkValue<DWORD>(42, 9), ChunkValue<BYTE>(60, 0x09),
                                        ChunkValue<DWORD>(70, 11), ChunkValue<float>(80, fraction),
                                        ChunkValue<float>(80, fraction)}),
                              PeEntity(soldier, 2, 5, 0, 12, 8, {}, {ChunkValue<DWORD>(40, 3)})})),
            XXX_OK);
  // The order is that of the stream, 41 before 40, not that of the ids. The byte 0x09 arrives
  // widened to 9, both leaves 80 are reported, and value 3 is missing because the second entity's
  // owner is not in play.
  const std::vector<std::pair<DWORD, DWORD>> expected = {{41, 8},  {40, 7},  {42, 9},
                                                         {60, 9},  {70, 11}, {80, fractionBits}, {80, fractionBits}};
  EXPECT_EQ(g_PeStateValues, expected);
  ASSERT_EQ(g_PeRegistered.size(), 1u);
  EXPECT_EQ(g_PeRegistered[0]->dwScenarioId, 1u);
}

// Type 47 carries an object at its doubled centre when the stream gives
// none; an entity whose object the stream re-creates stands at the
// object's halved position.
TEST_F(PlacedEntitiesHooksTest, AttachedObjectsPlaceTheirEntities) {
  // The archer gets the id of the type that carries an object of its own; its record below holds
  // no object block.
  Rename(TT_ARCHER, kPlacedAttachedType);
  const DWORD soldier = TestTypeUniqueId(TT_SOLDIER);
  const ChunkBytes object = ChunkBlock(100, {ChunkValue<float>(10, 41.0f), ChunkValue<float>(20, 3.0f),
                                             ChunkValue<float>(30, 25.0f)});
  ASSERT_EQ(Read(ChunkStream({PeEntity(kPlacedAttachedType, 1, 0, 0, 8, 8),
                              PeEntity(soldier, 2, 0, 0, 30, 30,
                                       {object, ChunkValue<DWORD>(110, 90), ChunkValue<DWORD>(120, 0),
                                        ChunkValue<DWORD>(130, 1), ChunkValue<BYTE>(150, 4)}),
                              PeEntity(soldier, 3, 0, 0, 40, 40, {object, ChunkValue<DWORD>(110, 90)})})),
            XXX_OK);
  ASSERT_EQ(g_PeAttached.size(), 3u);
  const SPlacedAttachment& own = g_PeAttached[0].second;
  EXPECT_EQ(g_PeAttached[0].first->wTypeIndex, TT_ARCHER);
  // Cell 8 has its centre at 8.5, and doubled that is 17, while the entity itself stands at 16.
  EXPECT_EQ(own.position.x, 17.0f);
  EXPECT_EQ(own.position.y, 17.0f);
  EXPECT_EQ(static_cast<LONG>(own.dwHeading), kPlacedAttachedHeading);
  EXPECT_EQ(own.ucValue, kPlacedAttachedMode);
  EXPECT_EQ(g_PeAttached[0].first->spPos.x, 16);
  EXPECT_EQ(g_PeAttached[0].first->spPos.y, 16);
  // Re-created: at (41, 25) halved, cell (20, 12) in half cells.
  SEntity* carried = g_PeAttached[1].first;
  EXPECT_EQ(carried->dwScenarioId, 2u);
  EXPECT_EQ(g_PeAttached[1].second.ucValue, 4);
  // 41 halved is 20.5, so cell 20 and position 40; 25 halved is 12.5, so cell 12 and position 24.
  // The record's own cell (30, 30) is overruled.
  EXPECT_EQ(carried->spPos.x, 40);
  EXPECT_EQ(carried->spPos.y, 24);
  // Without leaf 130 the object is handed over but the entity keeps its
  // own cell.
  SEntity* plain = g_PeAttached[2].first;
  EXPECT_EQ(plain->dwScenarioId, 3u);
  EXPECT_EQ(plain->spPos.x, 80);
  EXPECT_EQ(plain->spPos.y, 80);
}

}  // namespace
