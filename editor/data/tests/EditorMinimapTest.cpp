// The editor's minimap layers: entities and cliff elements switched
// separately, their colours, the units by class and the ground overlay.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "editor/data/EditorMinimap.h"
#include "editor/data/tests/EditorMapFakes.h"
#include "engine/world/PackedPixels.h"
#include "gamedata/entities/EconomyShells.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/EntityTypes.h"

namespace {

// Draws the minimap layers of a 64 by 64 test map and checks them pixel by pixel. Place puts
// entities of prepared types on a fake site, a draw call of CEditorMinimapLayers paints one layer,
// and Pixel turns a map position into an index through the same projection the layers use.
// Smoothing spreads colours inside the entity layer, so tests either look near a position with
// DrawnNear or read exact values on the edge column. Global state such as the image source, type
// table, player colours and blocked-cell test is swapped in and has to be put back before a test
// ends.
void GivePictureKind(SEntityType& type, BYTE kind) {
  type.OnHarvestShell = std::make_unique<OnHarvestShell>();
  type.OnHarvestShell->cResourceType = kind;
}

// Pictures of one opaque texel of the colour, by image number.
class CFakeMinimapPictures : public IMinimapImageSource {
 public:
  // Construction installs the object as the global image source and destruction reinstates the one
  // before it, so two instances have to be destroyed in reverse order of creation.
  CFakeMinimapPictures() { m_pBefore = SetMinimapImageSource(this); }
  ~CFakeMinimapPictures() override { SetMinimapImageSource(m_pBefore); }
  // An image number without an entry fails the lock and leaves both counters alone. The texel
  // pointer leads straight into the map's node, which stays put when other entries are added but
  // not when its own entry is erased.
  bool LockImage(LONG image, SMinimapTexels* texels) override {
    auto it = colors.find(image);
    if (it == colors.end()) return false;
    texels->pBits = reinterpret_cast<const BYTE*>(&it->second);
    texels->dwSize = 4;
    texels->iWidth = 1;
    texels->iHeight = 1;
    texels->iPitch = 4;
    texels->dwFormat = 21;
    ++locks;
    return true;
  }
  void UnlockImage(LONG) override { ++unlocks; }

  std::map<LONG, DWORD> colors;
  // Successful locks only, so a test can compare it with unlocks to see that each lock was paired.
  int locks = 0;
  int unlocks = 0;

 private:
  IMinimapImageSource* m_pBefore = nullptr;
};

class EditorMinimapTest : public ::testing::Test {
 protected:
  EditorMinimapTest() : map(64, 64, &scenario), layers(map, 64, 64) {
    // The cliff type is not in this list and keeps its default flags and colour. The colour has a
    // zero top byte here, and the layers show it as 0xFF405060.
    for (SEntityType* type : {&unit, &owned, &hidden, &building, &pictured}) {
      type->dwFlags2 = 0x01;
      type->cType = 1;
      type->dwMinimapColor = 0x00405060u;
    }
    // Flag 0x02 makes the entity layer use the owner's display colour. Without flag 0x01 a type is
    // not drawn there at all, which is what the hidden type is for.
    owned.dwFlags2 |= 0x02;
    hidden.dwFlags2 = 0;
    // Class 2 answers to kEditorMinimapUnits2, while the other types of class 1 belong to
    // kEditorMinimapUnits1.
    building.cType = 2;
    // Drawn on the entity layer: a picture of kind 1.
    for (SEntityType* type : {&owned, &hidden, &pictured}) GivePictureKind(*type, 1);
    pictured.iMinimapImage = 4;
    cliff.dwFlags = kEditorTypeCliffElement;
  }

  // The pixel of a map position.
  LONG Pixel(float x, float y) const {
    const SMinimapProjection& p = layers.GetProjection();
    // Rounding down rather than truncating keeps a position just left of the origin at column -1
    // instead of folding it into column 0. With origin 0 and scale 1, (0.5, 10.5) gives 0 + 10 *
    // 64 = 640. The result is not range-checked, so callers that index directly must pass a
    // position on the map.
    const LONG px = static_cast<LONG>(std::floor((x - p.Ox()) / p.Sx()));
    const LONG py = static_cast<LONG>(std::floor((y - p.Oy()) / p.Sy()));
    return px + py * 64;
  }
  SEntity* Place(const SEntityType* type, float x, float y, BYTE owner = 0) {
    // The site takes whole coordinates, so 20.5 arrives there as 20. The exact centre is therefore
    // set afterwards, and it is this centre that the tests rely on. The pointer is returned so
    // that a test can move or flag the entity later.
    SEntity* e = site.Add(type, SHORT(x), SHORT(y));
    e->fpCenterPos = {x, y, 0.0f};
    e->Owner = owner;
    return e;
  }
  // Whether anything is drawn within two pixels of the position.
  bool DrawnNear(float x, float y) const {
    const std::vector<DWORD>& layer = layers.GetEntityLayer();
    const LONG at = Pixel(x, y);
    for (LONG dy = -2; dy <= 2; ++dy)
      for (LONG dx = -2; dx <= 2; ++dx) {
        // The index is checked against the whole layer only, not against the row. Near column 0 or
        // 63 the window runs into the neighbouring row, so this suits positions at least two
        // pixels inside the map.
        const LONG i = at + dx + dy * 64;
        if (i >= 0 && i < 64 * 64 && layer[std::size_t(i)] != 0) return true;
      }
    return false;
  }

  // Members are built in this order: the map takes the scenario's address and the layers take the
  // map, so moving one above its source would hand over an object not yet constructed.
  SEditorMapTestScenario scenario;
  CFakeEditorMapSite site;
  CEditorMap map;
  CEditorMinimapLayers layers;
  SEntityType unit, owned, hidden, building, pictured, cliff;
};

// The first draw works without MarkDirty, so new layers start out dirty. Drawing clears that
// state, and a later call with other flags does nothing: whoever changes the switches has to mark
// the layers dirty as well. The last draw also shows that a redraw starts from an empty layer,
// since the cliff element is gone.
TEST_F(EditorMinimapTest, CliffFlagAloneDrawsCliffElementsAndNoUnits) {
  Place(&cliff, 20.5f, 20.5f);
  Place(&pictured, 40.5f, 40.5f);
  layers.DrawEntityLayer(kEditorMinimapCliffs);
  EXPECT_TRUE(DrawnNear(20.5f, 20.5f));
  EXPECT_FALSE(DrawnNear(40.5f, 40.5f));
  EXPECT_FALSE(layers.IsDirty());
  // Clean: nothing drawn again until marked dirty.
  layers.DrawEntityLayer(kEditorMinimapEntities);
  EXPECT_FALSE(DrawnNear(40.5f, 40.5f));
  layers.MarkDirty();
  layers.DrawEntityLayer(kEditorMinimapEntities);
  EXPECT_TRUE(DrawnNear(40.5f, 40.5f));
  EXPECT_FALSE(DrawnNear(20.5f, 20.5f));
}

TEST_F(EditorMinimapTest, CliffElementOnAHiddenCellIsLeftOut) {
  Place(&cliff, 20.5f, 20.5f);
  // Position 20.5 lies in cell 20, so this flags exactly the cell under the element. The same
  // element on an unflagged cell is drawn in the test before.
  map.GetCell(20, 20)->ucFlags |= kEditorMinimapHiddenCell;
  layers.DrawEntityLayer(kEditorMinimapCliffs);
  EXPECT_FALSE(DrawnNear(20.5f, 20.5f));
}

TEST_F(EditorMinimapTest, OwnerColourOnlyWithTheTypesFlag) {
  // The player records are global and restored by hand on the last line. The checks between are
  // EXPECTs, which carry on after a failure; an ASSERT there could return early and leave the
  // changed colour to other tests.
  const DWORD saved = g_aPlayerRecords[3].dwDisplayColor;
  g_aPlayerRecords[3].dwDisplayColor = 0x00112233u;
  // On the picture's edge column, which the smoothing leaves as drawn.
  SEntityType plain;
  plain.dwFlags2 = 0x01;
  plain.dwMinimapColor = 0x00405060u;
  GivePictureKind(plain, 1);
  // All three belong to player 3, so only the type decides: the owned type shows 0x112233, the
  // plain one its own 0x405060, and the hidden one nothing.
  Place(&owned, 0.5f, 10.5f, 3);
  Place(&plain, 0.5f, 30.5f, 3);
  Place(&hidden, 0.5f, 50.5f, 3);
  layers.DrawEntityLayer(kEditorMinimapEntities);
  const std::vector<DWORD>& layer = layers.GetEntityLayer();
  EXPECT_EQ(layer[std::size_t(Pixel(0.5f, 10.5f))], 0xFF112233u);
  EXPECT_EQ(layer[std::size_t(Pixel(0.5f, 30.5f))], 0xFF405060u);
  EXPECT_EQ(layer[std::size_t(Pixel(0.5f, 50.5f))], 0u);
  g_aPlayerRecords[3].dwDisplayColor = saved;
}

// The unit has no harvest shell at all, the marker has kind 0 and the special one kind 2. All
// carry flag 0x01 and a colour, so the missing kind 1 is the only thing that keeps them off the
// layer.
TEST_F(EditorMinimapTest, EntityLayerTakesOnlyPicturesOfTheEntityKind) {
  SEntityType marker, special;
  for (SEntityType* type : {&marker, &special}) {
    type->dwFlags2 = 0x01;
    type->dwMinimapColor = 0x00405060u;
  }
  GivePictureKind(marker, 0);
  GivePictureKind(special, 2);
  // On the edge column, which the smoothing leaves as drawn.
  Place(&unit, 0.5f, 10.5f);
  Place(&marker, 0.5f, 20.5f);
  Place(&special, 0.5f, 30.5f);
  layers.DrawEntityLayer(kEditorMinimapEntities);
  for (float y : {10.5f, 20.5f, 30.5f}) EXPECT_EQ(layers.GetEntityLayer()[std::size_t(Pixel(0.5f, y))], 0u) << y;
}

TEST_F(EditorMinimapTest, EntityWithAPictureIsDrawnAsItTintedByItsColour) {
  CFakeMinimapPictures pictures;
  pictures.colors[4] = 0xFF8080FFu;
  // The type's minimap offset moves it onto the edge column, which the
  // smoothing leaves as drawn: +2 columns, +1 row.
  pictured.VisualObject.afCorrect[1] = 2.0f;
  pictured.VisualObject.afCorrect[2] = 1.0f;
  // The offset is added to the centre: -2.0 + 2.0 = 0.0 and 9.5 + 1.0 = 10.5. Unshifted, the
  // entity would lie left of the map.
  Place(&pictured, -2.0f, 9.5f);
  layers.DrawEntityLayer(kEditorMinimapEntities);
  EXPECT_EQ(pictures.locks, 1);
  EXPECT_EQ(pictures.unlocks, 1);
  DWORD tinted = 0;
  // The expected value comes from the same multiply routine, so its rounding need not be repeated
  // here. The tint is the type's colour with the top byte set to 0xFF.
  MmxMulColor(0xFF8080FFu, 0xFF405060u, &tinted);
  EXPECT_EQ(layers.GetEntityLayer()[std::size_t(Pixel(0.0f, 10.5f))], tinted);
  EXPECT_EQ(layers.GetEntityLayer()[std::size_t(Pixel(0.0f, 9.5f))], 0u);
}

TEST_F(EditorMinimapTest, ClassLayerDrawsTheAskedClasses) {
  Place(&unit, 0.5f, 10.5f);
  Place(&building, 0.5f, 20.5f);
  Place(&pictured, 0.5f, 30.5f);
  SEntity* off = Place(&unit, 0.5f, 40.5f);
  // This bit is set on the entity and not on its type, so the first unit of the same type is still
  // drawn while this one is left out.
  off->dwFlags2 |= 0x80000000u;
  layers.DrawClassLayer(kEditorMinimapUnits2);
  const std::vector<DWORD>& layer = layers.GetEntityLayer();
  EXPECT_EQ(layer[std::size_t(Pixel(0.5f, 10.5f))], 0u);
  EXPECT_EQ(layer[std::size_t(Pixel(0.5f, 20.5f))], 0xFF405060u);
  // No MarkDirty is needed between two class draws, unlike the entity layer's own draw. The
  // reference taken above shows the new contents.
  layers.DrawClassLayer(kEditorMinimapUnits1);
  EXPECT_EQ(layer[std::size_t(Pixel(0.5f, 10.5f))], 0xFF405060u);
  // The pictured type is of class 1 too, but its picture of kind 1 keeps it out of the class
  // drawing.
  EXPECT_EQ(layer[std::size_t(Pixel(0.5f, 30.5f))], 0u);
  EXPECT_EQ(layer[std::size_t(Pixel(0.5f, 40.5f))], 0u);
}

// Special objects of each picture kind and the marker type, in a table of
// their own.
class EditorMinimapSpecialTest : public EditorMinimapTest {
 protected:
  // Three types share the id of special objects. The fourth gets it in the loop as well and has it
  // replaced below, so it differs from specialDrawn by its id alone.
  EditorMinimapSpecialTest() {
    for (SEntityType* type : {&marked, &specialDrawn, &specialMine, &plainDrawn})
      type->etiIndex.dwUniqueId = 75881328u;
    for (SEntityType* type : {&marked, &specialDrawn, &specialMine, &plainDrawn})
      type->dwMinimapColor = 0x00306090u;
    plainDrawn.etiIndex.dwUniqueId = 777001u;
    GivePictureKind(marked, 0);
    GivePictureKind(specialDrawn, 3);
    GivePictureKind(specialMine, 1);
    GivePictureKind(plainDrawn, 3);
    // The marker type sits at index 1 and the table is set with a count of 1, although the array
    // has two entries: the count names the last index, not the array length.
    m_Types[1].etiIndex.dwUniqueId = kMinimapClusterTypeId;
    m_Types[1].iMinimapImage = 7;
    m_pSavedTypes = g_pEntityTypes;
    m_wSavedCount = g_wEntityTypeCount;
    SetGlobalEntityTypes(m_Types, 1);
  }
  // The saved table goes back before the members are destroyed, so the global pointer never refers
  // to the dead m_Types.
  ~EditorMinimapSpecialTest() override { SetGlobalEntityTypes(m_pSavedTypes, m_wSavedCount); }

  DWORD MarkerAt(float x, float y) const { return layers.GetMarkerLayer()[std::size_t(Pixel(x, y))]; }

  SEntityType marked, specialDrawn, specialMine, plainDrawn;
  SEntityType m_Types[2];
  SEntityType* m_pSavedTypes = nullptr;
  WORD m_wSavedCount = 0;
};

TEST_F(EditorMinimapSpecialTest, SpecialObjectsOfTheOtherKindsAreDrawnInTheirColour) {
  Place(&specialDrawn, 10.5f, 10.5f);
  Place(&marked, 20.5f, 10.5f);
  Place(&specialMine, 30.5f, 10.5f);
  Place(&plainDrawn, 40.5f, 10.5f);
  // A flag value without kEditorMinimapSpecial draws nothing, even for an object that qualifies.
  layers.DrawSpecialObjects(0x800);
  EXPECT_EQ(MarkerAt(10.5f, 10.5f), 0u);
  layers.DrawSpecialObjects(kEditorMinimapSpecial);
  EXPECT_EQ(MarkerAt(10.5f, 10.5f), 0xFF306090u);
  // Kind 0 is left to the markers and kind 1 to the entity layer. The last object has the right
  // kind 3 but not the special id.
  EXPECT_EQ(MarkerAt(20.5f, 10.5f), 0u);
  EXPECT_EQ(MarkerAt(30.5f, 10.5f), 0u);
  EXPECT_EQ(MarkerAt(40.5f, 10.5f), 0u);
  // Drawn again from a cleared layer: a removed object leaves nothing.
  site.onMap.clear();
  layers.DrawSpecialObjects(kEditorMinimapSpecial);
  EXPECT_EQ(MarkerAt(10.5f, 10.5f), 0u);
}

TEST_F(EditorMinimapSpecialTest, MarkersAreFlaggedByTheObjectsNowOnTheMap) {
  CFakeMinimapPictures pictures;
  pictures.colors[7] = 0xFFFFFFFFu;
  // Footprint cells are offsets from the entity's position, so the object at (20, 20) covers 20 to
  // 21 on both axes.
  site.footprints[&marked] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  SEntity* first = Place(&marked, 20.0f, 20.0f);
  Place(&marked, 40.0f, 40.0f);
  Place(&specialDrawn, 50.0f, 50.0f);
  layers.RebuildMarkers();
  // A white texel untinted, as the blit multiplies it.
  DWORD white = 0;
  MmxMulColor(0xFFFFFFFFu, 0xFFFFFFFFu, &white);
  // Only the two objects of kind 0 get a record; specialDrawn has the same id but kind 3.
  ASSERT_EQ(layers.GetMarkers().size(), 2u);
  EXPECT_EQ(layers.GetMarkers()[0].x0, 20);
  EXPECT_EQ(layers.GetMarkers()[0].x1, 21);
  EXPECT_EQ(layers.GetMarkers()[0].y1, 21);
  EXPECT_FALSE(layers.GetMarkers()[0].bFlagged);

  layers.DrawMarkers(0x40);
  EXPECT_FALSE(layers.GetMarkers()[0].bFlagged);
  layers.DrawMarkers(kEditorMinimapSpecial);
  EXPECT_TRUE(layers.GetMarkers()[0].bFlagged);
  EXPECT_TRUE(layers.GetMarkers()[1].bFlagged);
  // Untinted, at the centre of the rectangle.
  EXPECT_EQ(MarkerAt(20.5f, 20.5f), white);
  EXPECT_EQ(MarkerAt(40.5f, 40.5f), white);

  // The first object moved away: its record is no longer flagged.
  first->fpCenterPos = {30.0f, 30.0f, 0.0f};
  // The order matters: this call clears the marker layer and DrawMarkers then adds to it, so the
  // other way round the markers would be wiped. The records are not rebuilt and keep their old
  // rectangles, which is why the moved object no longer matches the first one.
  layers.DrawSpecialObjects(kEditorMinimapSpecial);
  layers.DrawMarkers(kEditorMinimapSpecial);
  EXPECT_FALSE(layers.GetMarkers()[0].bFlagged);
  EXPECT_TRUE(layers.GetMarkers()[1].bFlagged);
  EXPECT_EQ(MarkerAt(20.5f, 20.5f), 0u);
  EXPECT_EQ(MarkerAt(40.5f, 40.5f), white);
}

TEST_F(EditorMinimapSpecialTest, WithoutAMarkerPictureRecordsAreFlaggedButNothingIsDrawn) {
  Place(&marked, 20.0f, 20.0f);
  layers.RebuildMarkers();
  ASSERT_EQ(layers.GetMarkers().size(), 1u);
  // No footprint: the rounded centre's cell.
  EXPECT_EQ(layers.GetMarkers()[0].x0, 20);
  EXPECT_EQ(layers.GetMarkers()[0].x1, 20);
  layers.DrawMarkers(kEditorMinimapSpecial);
  EXPECT_TRUE(layers.GetMarkers()[0].bFlagged);
  // ASSERT stops at the first wrong pixel instead of reporting up to 4096 of them.
  for (DWORD pixel : layers.GetMarkerLayer()) ASSERT_EQ(pixel, 0u);
}

// Blocks a single cell. The static function fits a plain function pointer and gets its object back
// through the context, so the object has to live until the test function is unregistered.
struct SBlocked {
  LONG x, y;
  static bool Test(void* context, const CEditorMap&, LONG x, LONG y) {
    auto* b = static_cast<SBlocked*>(context);
    return x == b->x && y == b->y;
  }
};

TEST_F(EditorMinimapTest, OverlayShowsHighSteepAndBlockedGround) {
  SBlocked blocked{30, 30};
  SetEditorCellBlockedTest(&SBlocked::Test, &blocked);
  // The slope limit lies between 35 and 36, and the height limit includes 8.0 but not 7.99. Cell
  // 13 is both high and steep and shows as high, so height is decided first.
  map.GetCellSummary(10, 10)->ucSlope = 36;
  map.GetCellSummary(11, 10)->ucSlope = 35;
  map.GetCellSummary(12, 10)->fAvgHeight = 8.0f;
  map.GetCellSummary(12, 10)->ucSlope = 0;
  map.GetCellSummary(13, 10)->fAvgHeight = 8.0f;
  map.GetCellSummary(13, 10)->ucSlope = 50;
  map.GetCellSummary(14, 10)->fAvgHeight = 7.99f;
  // The filler differs from zero and from the overlay colours, so a pixel still holding 0x12 was
  // neither painted nor cleared.
  layers.GetOverlayLayer().assign(64 * 64, 0x12u);
  layers.DrawTerrainOverlay(kEditorMinimapOverlay);
  // Adding 0.5 aims at the middle of the cell, away from the borders where rounding could pick a
  // neighbour.
  auto at = [&](LONG x, LONG y) { return layers.GetOverlayLayer()[std::size_t(Pixel(x + 0.5f, y + 0.5f))]; };
  EXPECT_EQ(at(10, 10), kEditorOverlaySteep);
  EXPECT_EQ(at(11, 10), 0x12u);
  EXPECT_EQ(at(12, 10), kEditorOverlayHigh);
  EXPECT_EQ(at(13, 10), kEditorOverlayHigh);
  EXPECT_EQ(at(14, 10), 0x12u);
  EXPECT_EQ(at(30, 30), kEditorOverlayBlocked);
  // The map's border counts as blocked without the registered test: column 1 is still inside it
  // and column 2 is not, and likewise 62 and 61 on the other side.
  EXPECT_EQ(at(1, 20), kEditorOverlayBlocked);
  EXPECT_EQ(at(2, 20), 0x12u);
  EXPECT_EQ(at(62, 20), kEditorOverlayBlocked);
  EXPECT_EQ(at(61, 20), 0x12u);
  // The context is a local of this test, so it must be unregistered before the function returns.
  SetEditorCellBlockedTest(nullptr, nullptr);
  // Without the flag nothing is drawn.
  layers.GetOverlayLayer().assign(64 * 64, 0x12u);
  layers.DrawTerrainOverlay(0x20);
  EXPECT_EQ(at(10, 10), 0x12u);
}

}  // namespace
