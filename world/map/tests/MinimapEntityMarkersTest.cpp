/*
 * Checks which entities the minimap draws, in what colour and on which layer. The fixture puts
 * entities into a small test world, runs the minimap's Update with a choice of flags, and the
 * tests then read single pixels back from the markers or objects layer, at positions worked out
 * with the minimap's own projection helpers. Frame counter, local player slot, player colours,
 * image source and garrison controller are process-wide, so they are swapped for test values and
 * put back afterwards. Type records are edited in place, which affects entities already made of
 * that type as well.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/thinkers/Thinker.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "platform/d3d9/D3D9Types.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "engine/world/PackedPixels.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"
#include "world/map/W3Minimap.h"
#include "world/tests/ShapeTableFixture.h"

namespace {

// The game frame that the minimap sees; tests set it before an Update to place themselves at a
// chosen moment of the blink.
DWORD g_dwTestFrame = 0;

// Every minimap image is one opaque texel of a grey.
class COneTexelImages : public IMinimapImageSource {
 public:
  // Image 0 stands for "no image" and is refused, but the attempt still counts in locks. Comparing
  // locks with unlocks therefore balances only if no refused lock took place. The texels point
  // into this object, so it must outlive the lock.
  bool LockImage(LONG image, SMinimapTexels* texels) override {
    ++locks;
    if (image == 0) return false;
    texels->pBits = reinterpret_cast<const BYTE*>(&texel);
    // One texel of 32 bits: 4 bytes in all and 4 bytes per row.
    texels->dwSize = 4;
    texels->iWidth = 1;
    texels->iHeight = 1;
    texels->iPitch = 4;
    texels->dwFormat = D3DFMT_A8R8G8B8;
    return true;
  }
  void UnlockImage(LONG) override { ++unlocks; }
  DWORD texel = 0xFFC0C0C0u;
  int locks = 0;
  int unlocks = 0;
};
DWORD TestFrame() { return g_dwTestFrame; }

class MinimapEntityMarkers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureShapeTable(); }

  // All old values are saved before anything is overwritten, and Create, the one step that can
  // fail, comes last. If it fails, the test body is skipped but TearDown still runs, and it then
  // has real values to restore.
  void SetUp() override {
    for (int i = 0; i < kPlayerSlotCount; ++i) m_SavedColors[i] = g_aPlayerRecords[i].dwDisplayColor;
    m_SavedFrame = g_pfnGameServerFrame;
    m_SavedLocal = g_ucLocalPlayerSlot;
    g_pfnGameServerFrame = TestFrame;
    g_dwTestFrame = 1000;
    g_ucLocalPlayerSlot = 1;
    // The two display colours differ from each other and from the type colours used below, so a
    // pixel shows which source its colour came from.
    g_aPlayerRecords[1].dwDisplayColor = 0x00112233u;
    g_aPlayerRecords[2].dwDisplayColor = 0x00445566u;
    ASSERT_EQ(m_Minimap.Create(&Map(), kTestMapSize, kTestMapSize, 1), XXX_OK);
  }
  void TearDown() override {
    g_pfnGameServerFrame = m_SavedFrame;
    g_ucLocalPlayerSlot = m_SavedLocal;
    for (int i = 0; i < kPlayerSlotCount; ++i) g_aPlayerRecords[i].dwDisplayColor = m_SavedColors[i];
  }

  CMap& Map() { return *w.World().Map(); }
  SEntityType& Type(WORD index) { return w.World().Type(index); }
  // An entity at map cell (x, y) of the player.
  SEntity* Make(WORD type, SHORT x, SHORT y, BYTE owner = 1) {
    // Entity positions count two units per map cell, so map cell (10, 30) becomes position (20,
    // 60).
    const CellPos cell{static_cast<SHORT>(2 * x), static_cast<SHORT>(2 * y), 0};
    return w.World().Manager().CreateEntityAt(1, w.World().MapEntity(), cell, type, owner, nullptr, 0, nullptr, 0.0f);
  }
  // Starts from a zeroed output picture, then returns the minimap's markers layer, not that
  // picture. The layer belongs to the minimap, so callers read it before the next Update. The
  // check is an EXPECT because fatal assertions need a function returning void.
  const DWORD* Update(DWORD flags) {
    m_Out.assign(static_cast<std::size_t>(kTestMapSize * kTestMapSize), 0);
    EXPECT_EQ(m_Minimap.Update(m_Out.data(), kTestMapSize, kTestMapSize, kTestMapSize * 4, D3DFMT_A8R8G8B8, flags,
                               nullptr),
              XXX_OK);
    return m_Minimap.GetMarkersLayer();
  }
  // The marker pixel of an entity with the point flag off and no footprint.
  DWORD MarkerAt(const DWORD* layer, const SEntity* e) {
    float x = 0, y = 0;
    MinimapMarkerPosition(e, &x, &y);
    const SMinimapRect r = MinimapEntityRect(m_Minimap.GetProjection(), 0, 0, x, y, false);
    // Reads the top left pixel of the marker's rectangle. The layer is indexed in pixels, row
    // times width plus column, not in bytes.
    return layer[r.y0 * kTestMapSize + r.x0];
  }
  LONG CountNonZero(const DWORD* layer) {
    LONG n = 0;
    for (LONG i = 0; i < kTestMapSize * kTestMapSize; ++i) n += layer[i] != 0 ? 1 : 0;
    return n;
  }
  // Bit 1 of dwFlags2 makes the type appear at all, as the "not shown" case proves by clearing it.
  // Image 0 leaves the plain colour, and dropping the square base removes the footprint, which
  // MarkerAt relies on.
  void MakeUnitType(WORD type, DWORD color) {
    Type(type).dwFlags2 |= 1;
    Type(type).dwMinimapColor = color;
    Type(type).iMinimapImage = 0;
    Type(type).SquareBaseShell.reset();
  }

  // Declared before the minimap so that it is destroyed after it: the minimap was created on this
  // world's map.
  CAttributeTestWorld w;
  W3Minimap m_Minimap;
  std::vector<DWORD> m_Out;
  DWORD m_SavedColors[kPlayerSlotCount] = {};
  PFN_XXXGAMESERVERFRAME m_SavedFrame = nullptr;
  BYTE m_SavedLocal = 0;
};

TEST_F(MinimapEntityMarkers, UnitsOfTheGivenClassesInTheirColour) {
  MakeUnitType(TT_SOLDIER, 0x00ABCDEFu);
  MakeUnitType(TT_TOWER, 0x00010203u);
  // With bit 2 set the tower takes its owner's display colour, 0x445566 of player 2, in place of
  // its type colour 0x010203.
  Type(TT_TOWER).dwFlags2 |= 2;
  SEntity* soldier = Make(TT_SOLDIER, 10, 10);
  SEntity* tower = Make(TT_TOWER, 30, 30, 2);
  ASSERT_NE(soldier, nullptr);
  ASSERT_NE(tower, nullptr);
  struct Case {
    DWORD flags;
    DWORD soldier, tower;
  } cases[] = {
      {MINIMAP_UNITS1 | MINIMAP_UNITS2, 0xFFABCDEFu, 0xFF445566u},
      {MINIMAP_UNITS1, 0xFFABCDEFu, 0},
      {MINIMAP_UNITS2, 0, 0xFF445566u},
      {MINIMAP_UNITS3, 0, 0},
  };
  // The same minimap serves all rows, so the zeros also prove that markers of the previous Update
  // are gone.
  for (const Case& c : cases) {
    const DWORD* layer = Update(c.flags);
    EXPECT_EQ(MarkerAt(layer, soldier), c.soldier) << c.flags;
    EXPECT_EQ(MarkerAt(layer, tower), c.tower) << c.flags;
  }
}

// Each row changes a single property that must hide the soldier, and the loop undoes it before the
// next row.
TEST_F(MinimapEntityMarkers, UnitsLeftOffTheMinimap) {
  MakeUnitType(TT_SOLDIER, 0x00ABCDEFu);
  SEntity* soldier = Make(TT_SOLDIER, 10, 10);
  ASSERT_NE(soldier, nullptr);
  const DWORD all = MINIMAP_UNITS1 | MINIMAP_UNITS2 | MINIMAP_UNITS3;
  // Exactly one pixel is drawn before any change. Without this baseline, and its repeat after the
  // loop, the zeros could come from a soldier that was never drawn.
  ASSERT_EQ(CountNonZero(Update(all)), 1);
  struct Case {
    const char* name;
    void (*apply)(SEntityType&, SEntity*);
  } cases[] = {
      {"not shown", [](SEntityType& t, SEntity*) { t.dwFlags2 &= ~1u; }},
      {"never shown", [](SEntityType& t, SEntity*) { t.dwFlags |= 0x400000u; }},
      {"marks the ground", [](SEntityType& t, SEntity*) { t.dwFlags |= 0x4000u; }},
      {"harvested", [](SEntityType& t, SEntity*) { t.OnHarvestShell = std::make_unique<OnHarvestShell>(); }},
      {"entity flag", [](SEntityType&, SEntity* e) { e->dwFlags2 |= 0x80000000u; }},
      {"class 4", [](SEntityType& t, SEntity*) { t.cType = 4; }},
  };
  for (const Case& c : cases) {
    SEntityType& type = Type(TT_SOLDIER);
    const DWORD flags = type.dwFlags, flags2 = type.dwFlags2, entityFlags = soldier->dwFlags2;
    const BYTE cls = type.cType;
    c.apply(type, soldier);
    EXPECT_EQ(CountNonZero(Update(all)), 0) << c.name;
    type.dwFlags = flags;
    type.dwFlags2 = flags2;
    type.cType = cls;
    type.OnHarvestShell.reset();
    soldier->dwFlags2 = entityFlags;
  }
  EXPECT_EQ(CountNonZero(Update(all)), 1);
}

// Stands in for the garrison controller: entities in the tables are held by
// their host, or garrisoned in it.
class CMarkerGarrison : public CAGarrison {
 public:
  // The saved pointer is read before the body installs this object, and the destructor puts it
  // back. Copying is disabled because a copy's destructor would restore the old controller while
  // this one is still in use.
  CMarkerGarrison() : CAGarrison(nullptr), m_pSaved(g_pCAGarrison) { g_pCAGarrison = this; }
  ~CMarkerGarrison() override { g_pCAGarrison = m_pSaved; }
  CMarkerGarrison(const CMarkerGarrison&) = delete;
  CMarkerGarrison& operator=(const CMarkerGarrison&) = delete;
  SEntity* GetHost(const SEntity* entity) const override {
    for (const auto& [held, host] : hosts)
      if (held == entity) return host;
    return nullptr;
  }
  // A null host asks whether the entity is garrisoned anywhere. With a host given, the hosts table
  // must agree too, so an entity listed only in garrisoned matches no particular host.
  bool IsGarrisonedIn(const SEntity* entity, const SEntity* host) const override {
    for (const SEntity* e : garrisoned)
      if (e == entity) return host == nullptr || GetHost(entity) == host;
    return false;
  }
  // Neither table owns its entities; the test clears and refills them for each case.
  std::vector<std::pair<const SEntity*, SEntity*>> hosts;
  std::vector<const SEntity*> garrisoned;

 private:
  CAGarrison* m_pSaved;
};

TEST_F(MinimapEntityMarkers, GarrisonedUnitsAndHeldUnitsAndBuildingsAreLeftOut) {
  MakeUnitType(TT_SOLDIER, 0x00ABCDEFu);
  MakeUnitType(TT_BUILDING, 0x00010203u);
  MakeUnitType(TT_TREE, 0x00405060u);
  // A harvest shell would keep the tree off the markers layer, as the "harvested" case above
  // shows.
  Type(TT_TREE).OnHarvestShell.reset();
  SEntity* host = Make(TT_TOWER, 40, 40);
  SEntity* soldier = Make(TT_SOLDIER, 10, 10);
  SEntity* building = Make(TT_BUILDING, 20, 30);
  SEntity* object = Make(TT_TREE, 30, 10);
  ASSERT_TRUE(host != nullptr && soldier != nullptr && building != nullptr && object != nullptr);
  const DWORD all = MINIMAP_UNITS1 | MINIMAP_UNITS2 | MINIMAP_UNITS3;
  CMarkerGarrison garrison;
  struct SCase {
    const char* name;
    bool held;
    bool garrisoned;
    DWORD soldier, building, object;
  };
  // Being held hides soldier and building but not the object; being garrisoned hides all three.
  // The garrisoned row is also held, so that IsGarrisonedIn has a host to match.
  const SCase cases[] = {
      {"free", false, false, 0xFFABCDEFu, 0xFF010203u, 0xFF405060u},
      {"held", true, false, 0, 0, 0xFF405060u},
      {"garrisoned", true, true, 0, 0, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    garrison.hosts.clear();
    garrison.garrisoned.clear();
    for (SEntity* e : {soldier, building, object}) {
      if (c.held) garrison.hosts.push_back({e, host});
      if (c.garrisoned) garrison.garrisoned.push_back(e);
    }
    const DWORD* layer = Update(all);
    EXPECT_EQ(MarkerAt(layer, soldier), c.soldier);
    EXPECT_EQ(MarkerAt(layer, building), c.building);
    EXPECT_EQ(MarkerAt(layer, object), c.object);
  }
}

TEST_F(MinimapEntityMarkers, AttackedUnitsBlinkUnlessTheirOwnerIsNotFriendly) {
  MakeUnitType(TT_SOLDIER, 0x00ABCDEFu);
  SEntity* soldier = Make(TT_SOLDIER, 10, 10);
  ASSERT_NE(soldier, nullptr);
  CAttackPart* part = CAAttack::GetAttackPart(soldier);
  ASSERT_NE(part, nullptr);
  part->m_dwLastAttackerFrame = 1000;
  const BYTE relation = GetPlayerRelation(1, 1);
  ASSERT_EQ(relation, 0);
  // The values lie on both sides of each colour change. Phases last 15 frames and the odd ones are
  // red: 14 / 15 = 0 is plain, 15 / 15 = 1 is red, 30 / 15 = 2 is plain, 45 / 15 = 3 is red.
  for (DWORD elapsed : {0u, 14u, 15u, 29u, 30u, 44u, 45u, 59u, 60u}) {
    g_dwTestFrame = 1000 + elapsed;
    const bool red = (elapsed >= 15 && elapsed < 30) || (elapsed >= 45 && elapsed < 60);
    EXPECT_EQ(MarkerAt(Update(MINIMAP_UNITS1), soldier), red ? 0xFFFF0000u : 0xFFABCDEFu) << elapsed;
  }
  // An owner whose relation towards the local player is not zero: no blink.
  const BYTE saved = g_aPlayerRecords[1].aucRelations[1];
  g_aPlayerRecords[1].aucRelations[1] = kRelationEnemy;
  ASSERT_NE(GetPlayerRelation(1, 1), 0);
  // 20 frames after the attack falls in a red phase, so the plain colour can only come from the
  // changed relation.
  g_dwTestFrame = 1020;
  EXPECT_EQ(MarkerAt(Update(MINIMAP_UNITS1), soldier), 0xFFABCDEFu);
  // SetUp does not save relations, so the test restores this one itself.
  g_aPlayerRecords[1].aucRelations[1] = saved;
  // Never attacked: no blink at any frame.
  part->m_dwLastAttackerFrame = 0;
  // Frame 20 would be red if a last attack frame of 0 were taken as an attack at frame 0.
  g_dwTestFrame = 20;
  EXPECT_EQ(MarkerAt(Update(MINIMAP_UNITS1), soldier), 0xFFABCDEFu);
}

TEST_F(MinimapEntityMarkers, UnderTheFogOnlyUnitsTheLocalPlayerSeesOrSharesAreDrawn) {
  MakeUnitType(TT_SOLDIER, 0x00ABCDEFu);
  SEntity* own = Make(TT_SOLDIER, 10, 10, 1);
  SEntity* other = Make(TT_SOLDIER, 30, 30, 2);
  ASSERT_TRUE(own != nullptr && other != nullptr);
  // Nothing of player 2 is detected by player 1 in the bare world.
  const DWORD* layer = Update(MINIMAP_UNITS1 | MINIMAP_FOG);
  EXPECT_EQ(MarkerAt(layer, own), 0xFFABCDEFu);
  EXPECT_EQ(MarkerAt(layer, other), 0u);
  // Without the fog flag, or without a local player, both are drawn.
  EXPECT_EQ(CountNonZero(Update(MINIMAP_UNITS1)), 2);
  // TearDown restores the slot.
  g_ucLocalPlayerSlot = kNoPlayerSlot;
  EXPECT_EQ(CountNonZero(Update(MINIMAP_UNITS1 | MINIMAP_FOG)), 2);
}

TEST_F(MinimapEntityMarkers, ClustersAreBuiltFromTheMapsGoldResources) {
  SEntityType& mine = Type(TT_GOLDMINE);
  mine.etiIndex.dwUniqueId = 2;
  mine.OnHarvestShell = std::make_unique<OnHarvestShell>();
  mine.OnHarvestShell->cResourceType = 0;
  mine.SquareBaseShell.reset();
  // The first two mines are 6 cells apart and join; the last two are 7 apart and stay separate.
  // That gives three clusters, one of them with two members.
  ASSERT_NE(Make(TT_GOLDMINE, 10, 10, 15), nullptr);
  ASSERT_NE(Make(TT_GOLDMINE, 16, 10, 15), nullptr);
  ASSERT_NE(Make(TT_GOLDMINE, 40, 40, 15), nullptr);
  ASSERT_NE(Make(TT_GOLDMINE, 47, 40, 15), nullptr);
  m_Minimap.BuildResourceClusters();
  const std::vector<SMinimapCluster>& clusters = m_Minimap.GetClusters();
  ASSERT_EQ(clusters.size(), 3u);
  LONG withTwo = 0;
  for (const SMinimapCluster& c : clusters) withTwo += c.members.size() == 2 ? 1 : 0;
  EXPECT_EQ(withTwo, 1);
  // A later build starts again.
  mine.OnHarvestShell->cResourceType = 3;
  // No mine passes with the new resource type, so clusters left from the first build would show up
  // here.
  m_Minimap.BuildResourceClusters();
  EXPECT_TRUE(m_Minimap.GetClusters().empty());
}

TEST_F(MinimapEntityMarkers, MinesAreObjectsDrawnWithTheirImage) {
  SEntityType& mine = Type(TT_GOLDMINE);
  mine.dwFlags2 |= 1;
  mine.OnHarvestShell = std::make_unique<OnHarvestShell>();
  mine.OnHarvestShell->cResourceType = 1;
  mine.iMinimapImage = 7;
  mine.dwMinimapColor = 0x00FFFFFFu;
  COneTexelImages images;
  // The source is a local object, so the previous one is set again before the test ends.
  IMinimapImageSource* before = SetMinimapImageSource(&images);
  SEntity* entity = Make(TT_GOLDMINE, 20, 20, 15);
  ASSERT_NE(entity, nullptr);
  float x = 0, y = 0;
  MinimapMarkerPosition(entity, &x, &y);
  Update(MINIMAP_OBJECTS);
  const SMinimapRect at = MinimapEntityRect(m_Minimap.GetProjection(), 0, 0, x, y, true);
  const DWORD* objects = m_Minimap.GetObjectsLayer();
  // One texel at the position, then smoothed in place row by row: the
  // pixels above it and to its left, smoothed before it, take a quarter of
  // it; it then takes the mean of its neighbours as they are by then.
  DWORD texel = 0;
  // Expected colours go through the same pixel helpers as the drawing, so their rounding cannot
  // cause a mismatch.
  MmxMulColor(images.texel, 0xFFFFFFFFu, &texel);
  DWORD quarter = 0;
  MmxAverage4Colors(texel, 0, 0, 0, &quarter);
  EXPECT_EQ(objects[at.y0 * kTestMapSize + at.x0 - 1], quarter);
  EXPECT_EQ(objects[(at.y0 - 1) * kTestMapSize + at.x0], quarter);
  DWORD centre = 0;
  // Above and left already hold a quarter, below and right are still empty. Apart from rounding, a
  // channel of 0xC0 gives 0x30 for the neighbours and (0x30 + 0x30) / 4 = 0x18 here.
  MmxAverage4Colors(quarter, 0, quarter, 0, &centre);
  EXPECT_EQ(objects[at.y0 * kTestMapSize + at.x0], centre);
  EXPECT_EQ(images.locks, 1);
  EXPECT_EQ(images.unlocks, 1);
  // Without the objects flag the layer is not rebuilt.
  m_Minimap.Invalidate();
  Update(MINIMAP_TILESET_OBJECTS);
  EXPECT_EQ(CountNonZero(m_Minimap.GetObjectsLayer()), 0);
  SetMinimapImageSource(before);
}

TEST_F(MinimapEntityMarkers, GroundObjectsOnWaterLeaveNoMark) {
  SEntityType& rock = Type(TT_TREE);
  rock.dwFlags |= 0x4000u;
  rock.SquareBaseShell.reset();
  SEntity* entity = Make(TT_TREE, 20, 20, 15);
  ASSERT_NE(entity, nullptr);
  float x = 0, y = 0;
  MinimapMarkerPosition(entity, &x, &y);
  // The marker position is fractional, so it is rounded to the nearest cell to find the one whose
  // water bit matters.
  SMapCellRecord* cell = Map().GetCell(static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y)));
  // The dry pass comes first and must leave a mark, which shows that the empty layer of the second
  // pass is due to the water.
  for (bool water : {false, true}) {
    cell->ucFlags = water ? static_cast<BYTE>(cell->ucFlags | 0x80) : static_cast<BYTE>(cell->ucFlags & ~0x80);
    m_Minimap.Invalidate();
    Update(MINIMAP_TILESET_OBJECTS);
    EXPECT_EQ(CountNonZero(m_Minimap.GetObjectsLayer()) == 0, water) << water;
  }
  // Without the tileset flag the rock is not an object of the layer.
  cell->ucFlags = static_cast<BYTE>(cell->ucFlags & ~0x80);
  m_Minimap.Invalidate();
  Update(MINIMAP_OBJECTS);
  EXPECT_EQ(CountNonZero(m_Minimap.GetObjectsLayer()), 0);
}

TEST_F(MinimapEntityMarkers, MarkedClustersDrawTheirImageAtTheBoxCentre) {
  SEntityType& gold = Type(TT_GOLDMINE);
  gold.etiIndex.dwUniqueId = 2;
  gold.dwFlags2 |= 1;
  gold.OnHarvestShell = std::make_unique<OnHarvestShell>();
  gold.OnHarvestShell->cResourceType = 0;
  gold.SquareBaseShell.reset();
  SEntityType& marker = Type(TT_TREE);
  // The tree type is lent the id under which the minimap looks up its cluster marker, and the type
  // table is registered again after the ids have changed.
  marker.etiIndex.dwUniqueId = kMinimapClusterTypeId;
  marker.iMinimapImage = 5;
  SetGlobalEntityTypes(&Type(1) - 1, kTestTypeCount);
  COneTexelImages images;
  IMinimapImageSource* before = SetMinimapImageSource(&images);
  SEntity* a = Make(TT_GOLDMINE, 10, 10, 15);
  SEntity* b = Make(TT_GOLDMINE, 16, 10, 15);
  SEntity* far = Make(TT_GOLDMINE, 40, 40, 15);
  ASSERT_TRUE(a != nullptr && b != nullptr && far != nullptr);
  m_Minimap.BuildResourceClusters();
  ASSERT_EQ(m_Minimap.GetClusters().size(), 2u);
  // The far resource is gone: its cluster stays unmarked.
  w.World().Manager().ReleaseEntitySlot(far);
  const std::vector<SMinimapCluster>& clusters = m_Minimap.GetClusters();
  const DWORD* layer = Update(MINIMAP_RESOURCES);
  DWORD white = 0;
  MmxMulColor(images.texel, 0xFFFFFFFFu, &white);
  for (const SMinimapCluster& c : clusters) {
    const LONG x = (c.x0 + c.x1) / 2, y = (c.y0 + c.y1) / 2;
    const bool near = c.members.size() == 2;
    EXPECT_EQ(c.bMarked, near ? 1 : 0);
    EXPECT_EQ(layer[y * kTestMapSize + x], near ? white : 0u) << x << "," << y;
  }
  // A single pixel: unlike the objects layer, the cluster image is not smoothed into its
  // neighbours.
  EXPECT_EQ(CountNonZero(layer), 1);
  EXPECT_EQ(images.locks, images.unlocks);
  // Without the marker's image no cluster is drawn.
  marker.iMinimapImage = 0;
  EXPECT_EQ(CountNonZero(Update(MINIMAP_RESOURCES)), 0);
  SetMinimapImageSource(before);
  // Both ids go back before the table is registered once more, the same order as at the start.
  marker.etiIndex.dwUniqueId = TestTypeUniqueId(TT_TREE);
  gold.etiIndex.dwUniqueId = TestTypeUniqueId(TT_GOLDMINE);
  SetGlobalEntityTypes(&Type(1) - 1, kTestTypeCount);
}

}  // namespace
