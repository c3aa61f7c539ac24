// The editor's texture operations on a map's terrain: painting with a mask,
// replacing, finding, counting, saving and exchanging areas for undo and
// the overlay channels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/data/EditorMap.h"
#include "editor/data/EditorStatusText.h"
#include "editor/data/TerrainTextures.h"
#include "editor/data/tests/EditorMapFakes.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TerrainLayers.h"
#include "world/terrain/TerrainLayers.h"

namespace {

// Runs on a map of 16 by 16 cells, whose terrain has 17 by 17 vertex records because cells share
// their corners. The mask has one byte per cell, row by row: cell (4, 3) is at 4 + 3 * 16 = 52.
class TerrainEditingTest : public ::testing::Test {
 protected:
  TerrainEditingTest() : map(16, 16, &scenario), terrain(*map.m_pTerrain) {
    // The level decides where a type is stored: in these tests grass (1), rock and dirt (2) go to
    // the Ground list, snow (3) to the Upper list and moss (4) to overlay channel 0. Rock and dirt
    // share a level so that one can replace the other.
    const BYTE levels[] = {1, 2, 3, 4, 2};
    STerrain* types[] = {&grass, &rock, &snow, &moss, &dirt};
    for (int i = 0; i < 5; ++i) {
      types[i]->dwId = DWORD(7201 + i);
      types[i]->ucLayer = levels[i];
      // Indexes start at 1 and are the positions that CountTextureUse counts in.
      types[i]->wIndex = WORD(i + 1);
    }
    terrain.FillWithTerrain(&grass);
    // The presence flags as every change leaves them.
    for (LONG i = 0; i < 17 * 17; ++i) terrain.UpdatePresenceFlags(&terrain.m_pVertices[i]);
    mask.assign(16 * 16, 0);
  }

  TerrainVertex& At(LONG x, LONG y) { return *terrain.GetVertex(x, y); }
  // Compares the raw memory of the records, so a change in a field that no expectation names is
  // caught as well. The copy must come from Records().
  bool SameRecords(const std::vector<TerrainVertex>& before) {
    return std::memcmp(before.data(), terrain.m_pVertices, before.size() * sizeof(TerrainVertex)) == 0;
  }
  std::vector<TerrainVertex> Records() {
    return std::vector<TerrainVertex>(terrain.m_pVertices, terrain.m_pVertices + 17 * 17);
  }

  // The order of these members is the order of construction: the map takes the scenario, and the
  // terrain reference is taken from the map.
  SEditorMapTestScenario scenario;
  CEditorMap map;
  CTerrain& terrain;
  STerrain grass, rock, snow, moss, dirt;
  std::vector<BYTE> mask;
};

TEST_F(TerrainEditingTest, FullStrokeOfAnotherGroundTypeListsBothAroundTheNewOne) {
  terrain.SetUpdateRect(3, 3, 4, 4);
  mask[3 + 3 * 16] = 255;
  // 102 of 255 is a weight of 0.4, which leaves 0.6 for the grass below.
  mask[4 + 3 * 16] = 102;
  terrain.PaintTexture(&rock, mask.data(), false);
  const TerrainLayerList& full = At(3, 3).Ground;
  ASSERT_EQ(full.dwCount, 2u);
  EXPECT_EQ(full.aEntries[0].pTerrain, &grass);
  // The covered type stays in the list at weight 0, so even a full stroke leaves two entries.
  EXPECT_EQ(full.aEntries[0].fWeight, 0.0f);
  EXPECT_EQ(full.aEntries[1].pTerrain, &rock);
  EXPECT_EQ(full.aEntries[1].fWeight, 1.0f);
  const TerrainLayerList& part = At(4, 3).Ground;
  ASSERT_EQ(part.dwCount, 2u);
  EXPECT_FLOAT_EQ(part.aEntries[1].fWeight, 102.0f / 255.0f);
  EXPECT_FLOAT_EQ(part.aEntries[0].fWeight, 1.0f - 102.0f / 255.0f);
  // Outside the mask and the rectangle nothing changed.
  EXPECT_EQ(At(3, 4).Ground.dwCount, 1u);
  EXPECT_EQ(At(5, 5).Ground.dwCount, 1u);
}

TEST_F(TerrainEditingTest, MaskValuesOfOneChangeNothing) {
  // 1 is the highest mask value that still counts as unpainted. It is tried with a ground type and
  // with an overlay type, as they are stored differently.
  std::fill(mask.begin(), mask.end(), 1);
  terrain.SetUpdateRect(0, 0, 15, 15);
  const auto before = Records();
  terrain.PaintTexture(&rock, mask.data(), false);
  terrain.PaintTexture(&moss, mask.data(), false);
  EXPECT_TRUE(SameRecords(before));
  // Two is enough to paint.
  mask[0] = 2;
  terrain.PaintTexture(&rock, mask.data(), false);
  EXPECT_EQ(At(0, 0).Ground.dwCount, 2u);
}

TEST_F(TerrainEditingTest, GroundStrokeEmptiesTheUpperListUnlessKept) {
  // The rectangle covers the single cell (2, 2), the one cell whose mask is set.
  terrain.SetUpdateRect(2, 2, 2, 2);
  mask[2 + 2 * 16] = 255;
  terrain.PaintTexture(&snow, mask.data(), false);
  ASSERT_EQ(At(2, 2).Upper.dwCount, 1u);
  EXPECT_EQ(At(2, 2).Upper.aEntries[0].fWeight, 1.0f);
  // The last argument asks to keep the Upper list. The same stroke with false, right after it,
  // empties that list.
  terrain.PaintTexture(&grass, mask.data(), true);
  EXPECT_EQ(At(2, 2).Upper.dwCount, 1u);
  terrain.PaintTexture(&grass, mask.data(), false);
  EXPECT_EQ(At(2, 2).Upper.dwCount, 0u);
  // An overlay type adds a whole weight to its channel.
  terrain.PaintTexture(&moss, mask.data(), false);
  terrain.PaintTexture(&moss, mask.data(), false);
  // Two full strokes give 1 + 1 = 2, so the channel is not capped at 1.
  EXPECT_EQ(At(2, 2).afOverlay[0], 2.0f);
}

TEST_F(TerrainEditingTest, ReplacingNeedsTheSameLevelAndMergesWithTheTarget) {
  // Cell (5, 5) becomes half grass and half rock. Cell (6, 6) gets half grass and a quarter each
  // of rock and dirt, which is the case where the target type is already listed.
  At(5, 5).Ground.Add(&rock, 0.5f);
  At(5, 5).Ground.aEntries[0].fWeight = 0.5f;
  At(6, 6).Ground.Add(&rock, 0.25f);
  At(6, 6).Ground.Add(&dirt, 0.25f);
  At(6, 6).Ground.aEntries[0].fWeight = 0.5f;
  const auto before = Records();
  // Three pairs of unequal levels, 1 to 2, 2 to 3 and 2 to 4, must leave every record as it was.
  terrain.ReplaceTexture(&grass, &rock);
  terrain.ReplaceTexture(&rock, &snow);
  terrain.ReplaceTexture(&rock, &moss);
  EXPECT_TRUE(SameRecords(before));
  // Rock and dirt are both level 2. At (6, 6) the rock's 0.25 joins the dirt's 0.25, giving one
  // dirt entry of 0.5 and not two.
  terrain.ReplaceTexture(&rock, &dirt);
  for (LONG at : {5, 6}) {
    const TerrainLayerList& list = At(at, at).Ground;
    ASSERT_EQ(list.dwCount, 2u) << at;
    EXPECT_EQ(list.aEntries[0].pTerrain, &grass);
    EXPECT_FLOAT_EQ(list.aEntries[0].fWeight, 0.5f);
    EXPECT_EQ(list.aEntries[1].pTerrain, &dirt);
    EXPECT_FLOAT_EQ(list.aEntries[1].fWeight, 0.5f);
  }
  EXPECT_EQ(At(0, 0).Ground.dwCount, 1u);
  EXPECT_EQ(map.m_bChanged, 1);
}

// A list that holds only the replaced type becomes the other type alone at
// full weight whatever its stored weight; one of a weight below the least
// kept (damage) is emptied, as the renormalising drops it.
TEST_F(TerrainEditingTest, ALoneReplacedEntryBecomesTheOtherAtFullWeight) {
  // The least weight itself is still kept, while 0 and a negative weight empty the list.
  const struct {
    float weight;
    DWORD count;
  } cases[] = {{1.0f, 1}, {0.6f, 1}, {kTerrainMinWeight, 1}, {0.0f, 0}, {-1.0f, 0}};
  for (const auto& c : cases) {
    // Filled anew for each case, because the replacement before has turned the whole terrain into
    // dirt.
    terrain.FillWithTerrain(&rock);
    At(3, 4).Ground.aEntries[0].fWeight = c.weight;
    terrain.ReplaceTexture(&rock, &dirt);
    const TerrainLayerList& list = At(3, 4).Ground;
    ASSERT_EQ(list.dwCount, c.count) << c.weight;
    if (c.count == 1) {
      EXPECT_EQ(list.aEntries[0].pTerrain, &dirt) << c.weight;
      EXPECT_EQ(list.aEntries[0].fWeight, 1.0f) << c.weight;
    }
    // The neighbours with an ordinary weight of 1 are replaced whatever the case does to (3, 4).
    EXPECT_EQ(At(0, 0).Ground.aEntries[0].pTerrain, &dirt);
    EXPECT_EQ(At(0, 0).Ground.aEntries[0].fWeight, 1.0f);
  }
}

TEST_F(TerrainEditingTest, FindMarkAndCount) {
  At(6, 2).Upper.Add(&snow, 1.0f);
  At(1, 9).Upper.Add(&snow, 1.0f);
  LONG column = 0, row = 0;
  // The search goes row by row: (6, 2) is found before (1, 9) although its column is larger.
  ASSERT_TRUE(terrain.FindCellWithTexture(&snow, 0, 0, &column, &row));
  EXPECT_EQ(column, 6);
  EXPECT_EQ(row, 2);
  // Starting one column behind the first hit skips it and leads on to the next row that has one.
  ASSERT_TRUE(terrain.FindCellWithTexture(&snow, 7, 2, &column, &row));
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 9);
  // From (2, 9) the hit at (1, 9) lies behind the start, and the search does not wrap round. A
  // miss sets both outputs to -1.
  EXPECT_FALSE(terrain.FindCellWithTexture(&snow, 2, 9, &column, &row));
  EXPECT_EQ(column, -1);
  EXPECT_EQ(row, -1);
  // Row 16 exists among the vertices but not among the cells, so a start there finds nothing even
  // though grass lies everywhere.
  EXPECT_FALSE(terrain.FindCellWithTexture(&grass, 0, 16, &column, &row));
  EXPECT_EQ(column, -1);
  EXPECT_EQ(row, -1);

  terrain.MarkCellsWithTexture(&snow, mask.data());
  EXPECT_EQ(mask[6 + 2 * 16], 255);
  EXPECT_EQ(mask[1 + 9 * 16], 255);
  EXPECT_EQ(std::count(mask.begin(), mask.end(), 255), 2);

  // The old values of 99 have to disappear: types that are not used must count 0.
  std::vector<DWORD> counts = {99, 99, 99, 99, 99, 99, 99, 99};
  At(3, 3).Ground.Add(&grass, 0.5f);  // listed twice, counted once
  CountTextureUse(terrain, counts);
  ASSERT_GE(counts.size(), 4u);
  // Counted by cells, 16 * 16 = 256, and not by the 289 vertices.
  EXPECT_EQ(counts[grass.wIndex], 256u);
  EXPECT_EQ(counts[snow.wIndex], 2u);
  EXPECT_EQ(counts[rock.wIndex], 0u);
}

TEST_F(TerrainEditingTest, SwappingAnAreaTwiceRestoresTheTerrain) {
  terrain.SetUpdateRect(4, 5, 7, 6);
  const DWORD size = terrain.SaveAreaSize();
  // The rectangle includes its last cell, and one more vertex closes it on each axis: 5 * 3 = 15
  // records. The 16 bytes on top hold the rectangle as four 32-bit numbers.
  EXPECT_EQ(size, (7 - 4 + 2) * (6 - 5 + 2) * sizeof(TerrainVertex) + 16);
  std::vector<BYTE> buffer(size);
  ASSERT_TRUE(terrain.SaveArea(buffer.data(), buffer.size()));
  // The refused call must leave the buffer alone, since the swaps below still restore from the
  // first save.
  EXPECT_FALSE(terrain.SaveArea(buffer.data(), buffer.size() - 1));
  const auto before = Records();
  // The mask is set everywhere, yet the update rectangle holds the stroke to the saved area. That
  // is why the buffer can restore the whole terrain.
  std::fill(mask.begin(), mask.end(), 255);
  terrain.PaintTexture(&rock, mask.data(), false);
  const auto painted = Records();
  EXPECT_FALSE(SameRecords(before));
  // Undo, redo, undo.
  ASSERT_TRUE(terrain.SwapArea(buffer.data(), buffer.size()));
  EXPECT_TRUE(SameRecords(before));
  // A swap leaves the replaced records in the buffer, so the same buffer serves both undo and
  // redo.
  ASSERT_TRUE(terrain.SwapArea(buffer.data(), buffer.size()));
  EXPECT_TRUE(SameRecords(painted));
  ASSERT_TRUE(terrain.SwapArea(buffer.data(), buffer.size()));
  EXPECT_TRUE(SameRecords(before));
}

TEST_F(TerrainEditingTest, SwapBufferThatDoesNotFitIsRefused) {
  terrain.SetUpdateRect(4, 5, 7, 6);
  std::vector<BYTE> buffer(terrain.SaveAreaSize());
  ASSERT_TRUE(terrain.SaveArea(buffer.data(), buffer.size()));
  // Makes the terrain differ from the saved area, so that a swap wrongly carried out would show in
  // the records and in the buffer.
  At(5, 5).afOverlay[1] = 3.0f;
  const auto before = Records();
  const std::vector<BYTE> saved = buffer;
  EXPECT_FALSE(terrain.SwapArea(buffer.data(), buffer.size() - 1));
  EXPECT_FALSE(terrain.SwapArea(buffer.data(), buffer.size() + 1));
  // One byte less than the rectangle at the head of the buffer needs.
  EXPECT_FALSE(terrain.SwapArea(buffer.data(), 15));
  // A rectangle reaching past the records.
  std::vector<BYTE> wide = buffer;
  // Columns 13 to 16 and rows 5 to 6 again make 5 * 3 = 15 records, so the size fits and the
  // bounds alone can refuse it. The last column would be vertex 17, while the records end at 16.
  const std::int32_t past[4] = {13, 5, 16, 6};
  std::memcpy(wide.data(), past, sizeof(past));
  EXPECT_FALSE(terrain.SwapArea(wide.data(), wide.size()));
  EXPECT_TRUE(SameRecords(before));
  EXPECT_EQ(buffer, saved);
}

TEST_F(TerrainEditingTest, ChannelWeightsOfDecalsAndSingleCells) {
  terrain.ApplyDecalCell(8, 8, 2, 0.5f);
  EXPECT_EQ(At(8, 8).afOverlay[0], 0.5f);
  // 0.5 - 0.4995 leaves 0.0005, and such a small rest is expected to become exactly 0.
  terrain.ApplyDecalCell(8, 8, 2, -0.4995f);
  EXPECT_EQ(At(8, 8).afOverlay[0], 0.0f);
  // Taking away more than is there stops at 0 and does not go negative.
  terrain.ApplyDecalCell(8, 8, 2, -1.0f);
  EXPECT_EQ(At(8, 8).afOverlay[0], 0.0f);
  terrain.ApplyDecalCell(8, 8, 1, 1.0f);
  // Column 16 has a vertex but is no cell, so the decal is not applied there.
  terrain.ApplyDecalCell(16, 8, 2, 1.0f);
  EXPECT_EQ(At(16, 8).afOverlay[0], 0.0f);

  At(9, 9).afOverlay[2] = 0.7f;
  // Sets the type's own channel to full weight and clears the others, so the 0.7 in channel 2 is
  // gone.
  terrain.SetCellChannel(&moss, 9, 9);
  EXPECT_EQ(At(9, 9).afOverlay[0], 1.0f);
  EXPECT_EQ(At(9, 9).afOverlay[2], 0.0f);
  const auto before = Records();
  // Snow's level has no overlay channel, so the call changes nothing.
  terrain.SetCellChannel(&snow, 9, 9);
  EXPECT_TRUE(SameRecords(before));
}

}  // namespace

namespace {

struct SStatusLine {
  std::vector<std::string> texts;
  std::vector<DWORD> durations;
  // The context is the pointer given when the hook was set and must be an SStatusLine. A static
  // function is needed, as the hook is a plain function pointer.
  static void Hook(void* context, DWORD duration, const char* text) {
    static_cast<SStatusLine*>(context)->texts.push_back(text);
    static_cast<SStatusLine*>(context)->durations.push_back(duration);
  }
};

TEST(TerrainTextures, CursorCellTexturesOnTheStatusBar) {
  SEditorMapTestScenario scenario;
  CEditorMap map(8, 8, &scenario);
  STerrain grass, rock;
  grass.pszName = CXxxString("Grass");
  rock.pszName = CXxxString("Rock");
  STerrainTexture grassTexture, rockTexture;
  grassTexture.pTerrain = &grass;
  rockTexture.pTerrain = &rock;
  SMapCellRecord* cell = map.GetCell(3, 4);
  cell->wTexCount = 2;
  cell->aTex[0].pTexture = &grassTexture;
  cell->aTex[1].pTexture = &rockTexture;
  SStatusLine line;
  SetEditorStatusTextHook(&SStatusLine::Hook, &line);
  ShowCellTextures(map, 3, 4);
  // Column 8 and column -1 lie outside the 8 by 8 map and must send no text, so one line arrives
  // in total.
  ShowCellTextures(map, 8, 4);
  ShowCellTextures(map, -1, 0);
  // Takes the hook off before the local line it points to goes out of scope.
  SetEditorStatusTextHook(nullptr, nullptr);
  ASSERT_EQ(line.texts.size(), 1u);
  // Entries are numbered from 1 and each is followed by two spaces, the last one too.
  EXPECT_EQ(line.texts[0], "1. Grass  2. Rock  ");
  EXPECT_EQ(line.durations[0], 0u);
  EXPECT_EQ(CellTexturesText(map, 0, 0), "");
}

}  // namespace

namespace {

TEST(TerrainChannels, RebuildClearsTheChannelsAndSetsTheFlags) {
  SEditorMapTestScenario scenario;
  CFakeEditorMapSite site;
  CEditorMap map(16, 16, &scenario);
  CTerrain& terrain = *map.m_pTerrain;
  STerrain moss;
  moss.dwId = 7301;
  moss.ucLayer = 5;
  terrain.FillWithTerrain(nullptr);
  terrain.SetCellChannel(&moss, 4, 4);
  terrain.GetVertex(6, 6)->afOverlay[3] = 0.5f;
  terrain.GetVertex(6, 6)->sSpreadTarget = 3;
  // A local record is enough, as the rebuild only has to detach the pointer.
  TerrainVertex overrideRecord{};
  terrain.GetVertex(7, 7)->pOverride = &overrideRecord;
  // A building without a base leaves its ground alone.
  SEntityType house;
  house.cType = 2;
  site.Add(&house, 8, 8, 2);
  // Checks that there is something to clear, since otherwise the zero weights below would prove
  // nothing. Level 5 lands in channel 1.
  ASSERT_EQ(terrain.GetVertex(4, 4)->afOverlay[1], 1.0f);
  // The setup may already have marked the map as changed. After this reset the mark can come from
  // the rebuild alone.
  map.m_bChanged = 0;
  RebuildMapChannels(map);
  for (LONG i = 0; i < 17 * 17; ++i) {
    const TerrainVertex& record = terrain.m_pVertices[i];
    for (float weight : record.afOverlay) EXPECT_EQ(weight, 0.0f) << i;
    EXPECT_EQ(record.pOverride, nullptr) << i;
    EXPECT_EQ(record.sSpreadTarget, 0) << i;
    EXPECT_EQ(record.ucFlags, 3) << i;
  }
  EXPECT_EQ(map.m_bChanged, 1);
}

}  // namespace
