// The selection copy and its paste: the byte form written, read and written
// again to the same bytes, a clipboard block made by hand pasted, the flips
// and turns, the edge rules of the copy, the odd-aligned anchor, the clearing
// of the target area, the right press that takes a paste back, and the
// refused blocks that leave the map and the tool as they were.
#include "editor/tools/SelectionCopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorClipboard.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWorld.h"
#include "editor/tools/tests/DrawnCellQuads.h"
#include "editor/tools/tests/SnapshotSession.h"

namespace {

// The little-endian writer of hand-made blocks.
struct SBlockBytes {
  // Holds only what the calls below append, in call order. PutBlock, not this writer, adds the
  // length that goes in front on the clipboard.
  std::vector<BYTE> bytes;
  // Appends the low byte first whatever the host's byte order, so 0x4 becomes 04 00 00 00. The
  // shift is done on the unsigned value, which keeps it well defined for negative input. Returning
  // the writer lets a block be written as one chain.
  SBlockBytes& I32(std::int32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(static_cast<std::uint32_t>(v) >> (8 * i)));
    return *this;
  }
  SBlockBytes& I64(std::int64_t v) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<BYTE>(static_cast<std::uint64_t>(v) >> (8 * i)));
    return *this;
  }
  // Copies the float's bit pattern instead of converting its value: 6.25f is 0x40C80000 and is
  // stored as 00 00 C8 40.
  SBlockBytes& F32(float v) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    return I32(static_cast<std::int32_t>(bits));
  }
  SBlockBytes& U8(BYTE v) {
    bytes.push_back(v);
    return *this;
  }
};

// One cell (relative centre 5,000 / 5,000) with its four vertices' heights.
std::vector<BYTE> OneCellOfHeights(float height) {
  SBlockBytes b;
  // The block starts with the layer mask and one point. After that comes each list, led by its own
  // 32-bit count. The sizes here add up to 20 bytes of header, 20 for the cell list and 4 + 4 * 24
  // for the heights, 140 in all.
  b.I32(0x4).I64(5000).I64(5000);
  b.I32(1).I64(5000).I64(5000);
  b.I32(4);
  // The corners of a cell centred on 5,000 lie at 0 and 10,000, so a cell is 10,000 units wide.
  // They are written row by row: (0, 0), (10000, 0), (0, 10000), (10000, 10000).
  for (std::int64_t y : {0, 10000})
    for (std::int64_t x : {0, 10000}) b.I64(x).I64(y).F32(height).I32(0);
  return b.bytes;
}

// Adds to the snapshot session a selection mask, helpers that turn a copy into bytes or a block
// into a clipboard record, and type flag changes that last for one test. A test that alters a
// type's flags must do it through the two setters here, because TearDown restores only what they
// noted.
class SelectionCopyTest : public SnapshotSessionTest {
 protected:
  // The flags go back before the base class tears the session down, since changedTypes_ holds
  // plain pointers into the type tables.
  void TearDown() override {
    for (SEntityType* type : changedTypes_) type->dwFlags = keptFlags_[type];
    SnapshotSessionTest::TearDown();
  }
  // Puts the block (payload size in front unless a length is given) on the
  // editor's clipboard as kind 2.
  static void PutBlock(const std::vector<BYTE>& payload, std::int64_t leading = -1) {
    // The 4 extra bytes are for the length in front of the payload.
    SEditorClipRecord* record = EditorClipboardBeginWrite(payload.size() + 4, kEditorClipTerrainSelection, 1);
    // A fatal assertion in a helper returns from the helper only, so the calling test still runs
    // on after a failure here.
    ASSERT_NE(record, nullptr);
    // A negative value means "use the true size". Any other value is written as given, which lets
    // a test announce 139 or 141 bytes for a payload of 140.
    const auto size = static_cast<std::uint32_t>(leading < 0 ? payload.size() : static_cast<std::size_t>(leading));
    for (int i = 0; i < 4; ++i) record->Data()[i] = static_cast<BYTE>(size >> (8 * i));
    std::memcpy(record->Data() + 4, payload.data(), payload.size());
    EditorClipboardEnd();
  }
  // The bounds include both ends: 17 to 26 selects ten columns. The mask stays in the selection
  // member afterwards, and a null result is handed on for the caller to check.
  std::unique_ptr<CSelectionBuffer> Copy(LONG x0, LONG x1, LONG y0, LONG y1, std::uint32_t layers) {
    SelectCells(selection, x0, x1, y0, y1);
    return MakeSelectionCopy(map, selection.data(), layers);
  }
  // Gives the payload alone, without the clipboard's leading length, so the result can go straight
  // into CSelectionBuffer::Load.
  static std::vector<BYTE> Bytes(const CSelectionBuffer& copy) {
    CByteBuffer out;
    copy.Write(out);
    return std::vector<BYTE>(out.Data(), out.Data() + out.Size());
  }
  void SetGlobalTypeFlags(WORD index, DWORD set) {
    SEntityType* type = GetEntityType(index);
    ASSERT_NE(type, nullptr);
    // Only the first change of a type notes its flags. A second call would otherwise save the
    // already changed value, and TearDown would restore that one.
    if (keptFlags_.count(type) == 0) {
      keptFlags_[type] = type->dwFlags;
      changedTypes_.push_back(type);
    }
    type->dwFlags |= set;
  }
  // The same for the type's copy in each player's table.
  void SetEveryTypeFlags(WORD index, DWORD set) {
    SetGlobalTypeFlags(index, set);
    // The neutral owner is the last index and is included. Owners that have no entry for this type
    // are skipped.
    for (int owner = 0; owner <= kEditorNeutralOwner; ++owner) {
      SEntityType* type = GetEditorPlayerEntityType(owner, index);
      if (type == nullptr) continue;
      if (keptFlags_.count(type) == 0) {
        keptFlags_[type] = type->dwFlags;
        changedTypes_.push_back(type);
      }
      type->dwFlags |= set;
    }
  }

  // One byte per cell, row by row, so cell (x, y) is at x + y * W(). Zero means not selected. Its
  // size is also the byte count used when it is copied over the map's own general selection.
  std::vector<BYTE> selection;
  // The flags each type had before its first change in the test, keyed by the type object and not
  // by its index, because the global type and the players' copies share an index.
  std::map<SEntityType*, DWORD> keptFlags_;
  std::vector<SEntityType*> changedTypes_;
};

TEST_F(SelectionCopyTest, WriteReadWriteGivesTheSameBytesWithEveryLayer) {
  // Every layer gets some content before the copy is taken, since an empty list would come through
  // the round trip whatever its record layout.
  Rock(21, 21);
  Height(20, 20) = 3.5f;
  Pass(22, 22) = 8;
  Colour(19, 19).dwColor = 0xABCDEF;
  Lights().push_back(LightAt(20.5f, 21.5f));
  ASSERT_NE(Place(unit, 23.5f, 23.5f), nullptr);
  ASSERT_NE(Place(object, 18.5f, 24.5f), nullptr);
  // Ten cells on each axis give 100 cells, but they touch the vertices 17 to 27, eleven on each
  // axis. That is why the counts for textures, colours and heights are 121 while those for cliffs
  // and passability are 100.
  std::unique_ptr<CSelectionBuffer> copy = Copy(17, 26, 17, 26, kCopyLayerMask);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(100u, copy->cells.size());
  EXPECT_EQ(121u, copy->textures.size());
  EXPECT_EQ(121u, copy->colours.size());
  EXPECT_EQ(121u, copy->heights.size());
  EXPECT_EQ(100u, copy->cliffs.size());
  EXPECT_EQ(100u, copy->passability.size());
  EXPECT_EQ(1u, copy->lights.size());
  // The placed unit and object are the two that must be there. The bound is open upwards so that
  // other entities standing in the selection do not fail the test.
  EXPECT_GE(copy->entities.size(), 2u);
  EXPECT_FALSE(copy->properties.empty());

  // Comparing the bytes and not the fields covers every list that Write puts out, along with its
  // order.
  const std::vector<BYTE> first = Bytes(*copy);
  CSelectionBuffer again;
  ASSERT_EQ(XXX_OK, again.Load(map, first.data(), first.size()));
  EXPECT_EQ(first, Bytes(again));
}

TEST_F(SelectionCopyTest, AHandMadeBlockOfOneCellsHeightsPastesThem) {
  PutBlock(OneCellOfHeights(6.25f));
  ASSERT_EQ(XXX_OK, PasteSelectionFromClipboard(view));
  CSelectionPasteTool& tool = SelectionPasteTool();
  // A successful paste command only loads the buffer and makes the paste tool current. The map
  // changes with the press further down.
  EXPECT_EQ(&tool, g_pCurrentEditTool);
  ASSERT_EQ(1u, tool.buffer.cells.size());
  EXPECT_EQ(kCopyHeights, tool.buffer.layers);

  const std::unique_ptr<CMapSnapshot> before = Now();
  const std::uint32_t undo = document->undoCount;
  // (10, 10) is moved to the odd cell (11, 11).
  ASSERT_TRUE(tool.OnLButtonDown(view, 10, 10, 0));
  // The press and its release together must add exactly one undo step.
  tool.OnLButtonUp(view, 10, 10, 0, true);
  EXPECT_EQ(undo + 1, document->undoCount);
  // Cell (11, 11) has its corners on the vertices 11 and 12 of each axis. The vertices 10 and 13
  // checked next lie just outside on the diagonal and must keep their height of zero.
  for (LONG y : {11, 12})
    for (LONG x : {11, 12}) EXPECT_FLOAT_EQ(6.25f, Height(x, y)) << x << ", " << y;
  EXPECT_FLOAT_EQ(0.0f, Height(10, 10));
  EXPECT_FLOAT_EQ(0.0f, Height(13, 13));
  const std::unique_ptr<CMapSnapshot> after = Now();

  // The second undo shows that the redo left the stored states intact, so the step can be walked
  // back and forth.
  document->Undo();
  EXPECT_TRUE(before->Equals(*Now()));
  document->Redo();
  EXPECT_TRUE(after->Equals(*Now()));
  document->Undo();
  EXPECT_TRUE(before->Equals(*Now()));
}

TEST_F(SelectionCopyTest, TwoFlipsAndFourLeftTurnsBringEveryPositionBack) {
  ASSERT_NE(Place(unit, 23.5f, 21.5f, 1, 30.0f), nullptr);
  SetGlobalTypeFlags(unit, 0x800000);
  Lights().push_back(LightAt(20.25f, 24.75f));
  // The selection is ten cells wide and eight high. With unequal sides, a transform that mixed up
  // the two axes could not pass by symmetry.
  std::unique_ptr<CSelectionBuffer> copy = Copy(17, 26, 19, 26, kCopyHeights | kCopyLights | kCopyGroundUnits);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(1u, copy->entities.size());
  // The starting positions are kept by value because Transform changes the copy in place. They are
  // later compared index by index, so a transform must also keep the order of the list.
  const std::vector<SCopyPoint> cells = copy->cells;
  const SCopyPoint centre = copy->entities[0].centre;
  const float facing = copy->entities[0].record.facing;
  // A light's position on the map's second axis is in afPos[2], not in afPos[1].
  const float lightX = copy->lights[0].afPos[0], lightY = copy->lights[0].afPos[2];
  auto samePositions = [&] {
    ASSERT_EQ(cells.size(), copy->cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      EXPECT_EQ(cells[i].x, copy->cells[i].x);
      EXPECT_EQ(cells[i].y, copy->cells[i].y);
    }
    EXPECT_EQ(centre.x, copy->entities[0].centre.x);
    EXPECT_EQ(centre.y, copy->entities[0].centre.y);
    // Light positions are floats and may pick up rounding on the way, so they get a small
    // tolerance. Cells and entity centres must come back exactly.
    EXPECT_NEAR(lightX, copy->lights[0].afPos[0], 0.0002f);
    EXPECT_NEAR(lightY, copy->lights[0].afPos[2], 0.0002f);
  };
  for (int kind : {kCopyFlipHorizontal, kCopyFlipVertical}) {
    copy->Transform(kind);
    // Without this check a transform that did nothing would pass, since doing nothing twice also
    // brings everything back.
    EXPECT_FALSE(cells[0].x == copy->cells[0].x && cells[0].y == copy->cells[0].y) << kind;
    copy->Transform(kind);
    samePositions();
    EXPECT_FLOAT_EQ(facing, copy->entities[0].record.facing);
  }
  copy->Transform(kCopyRotateLeft);
  // One left turn takes (x, y) to (y, -x). A point (3, 5) goes to (5, -3), then (-3, -5), then
  // (-5, 3), and the fourth turn brings it back to (3, 5).
  EXPECT_EQ(cells[0].y, copy->cells[0].x);
  EXPECT_EQ(-cells[0].x, copy->cells[0].y);
  EXPECT_FLOAT_EQ(facing + 90.0f, copy->entities[0].record.facing);
  for (int i = 0; i < 3; ++i) copy->Transform(kCopyRotateLeft);
  samePositions();
  // The facing adds up and is not wrapped at a full circle: a start of 30 reads 120 after one turn
  // and 390 after four.
  EXPECT_FLOAT_EQ(facing + 360.0f, copy->entities[0].record.facing);
}

TEST_F(SelectionCopyTest, ColoursWithinFourVerticesOfTheEdgeAreNeitherCopiedNorPasted) {
  // Both loops run up to and including the size, because colours belong to vertices and there is
  // one more vertex than cells on each axis.
  for (LONG y = 0; y <= H(); ++y)
    for (LONG x = 0; x <= W(); ++x) Colour(x, y).dwColor = 0x010203;
  std::unique_ptr<CSelectionBuffer> copy = Copy(0, 7, 0, 7, kCopyCustomColors);
  ASSERT_NE(copy, nullptr);
  // Vertices 0..8 are touched; only 4..8 of each axis are copied.
  EXPECT_EQ(25u, copy->colours.size());
  // The copied colours are replaced so that a pasted vertex can be told from one that kept the
  // colour the whole map was filled with.
  for (SCopyColour& colour : copy->colours) colour.colour.dwColor = 0x0A0B0C;
  // Pasted back at its own place (origin vertex (4, 4), not aligned): the
  // vertices from the edge to 3 stay.
  copy->map = map;
  copy->Paste(4, 4);
  EXPECT_EQ(0x010203u, Colour(3, 3).dwColor);
  EXPECT_EQ(0x010203u, Colour(0, 6).dwColor);
  EXPECT_EQ(0x0A0B0Cu, Colour(4, 4).dwColor);
  EXPECT_EQ(0x0A0B0Cu, Colour(8, 8).dwColor);
  // Near the far edge the pasted colours stop at width - 4 as well: the
  // copy's vertices 4..8 land on columns W - 4..W, rows H - 8..H - 4.
  copy->Paste(W() - 4, H() - 8);
  EXPECT_EQ(0x0A0B0Cu, Colour(W() - 4, H() - 5).dwColor);
  // Row H - 5 is within the limit of its own axis, so it is the column alone that keeps these four
  // vertices unchanged.
  for (LONG v = W() - 3; v <= W(); ++v) EXPECT_EQ(0x010203u, Colour(v, H() - 5).dwColor) << v;
}

TEST_F(SelectionCopyTest, AnEntityThatSticksOutOfTheSelectionIsNotCopied) {
  SEntity* house = Place(building, 30.5f, 30.5f);
  ASSERT_NE(house, nullptr);
  // The footprint is widened so that the building reaches beyond its position cell. The anchor and
  // offsets are read from the grid after this call, as they describe the new footprint.
  ASSERT_TRUE(g_pEditorWorld->SetRotatingFootprint(house, 3.0f, 3.0f, false));
  SelectCells(selection, house->spPos.x, house->spPos.x, house->spPos.y, house->spPos.y);
  const CellPos* anchor = grid->GetAnchor(house);
  const std::vector<CellPos>* offsets = grid->GetOffsets(house);
  ASSERT_TRUE(anchor != nullptr && offsets != nullptr);
  // With a footprint of one cell, selecting the position cell would select the whole building, and
  // the first half of the test would have nothing to show.
  ASSERT_GT(offsets->size(), 1u) << "the building covers more than one cell";
  std::unique_ptr<CSelectionBuffer> alone = MakeSelectionCopy(map, selection.data(), kCopyBuildings);
  ASSERT_NE(alone, nullptr);
  EXPECT_TRUE(alone->entities.empty());
  // The offsets count from the anchor cell, which need not be the position cell. Marking all of
  // them on top of the first selection puts the whole footprint inside it.
  for (const CellPos& offset : *offsets)
    selection[static_cast<std::size_t>(anchor->x + offset.x + (anchor->y + offset.y) * W())] = 255;
  std::unique_ptr<CSelectionBuffer> whole = MakeSelectionCopy(map, selection.data(), kCopyBuildings);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(1u, whole->entities.size());
}

TEST_F(SelectionCopyTest, PastesAtNeighbouringCellsMoveTheResultByTwo) {
  std::unique_ptr<CSelectionBuffer> copy = Copy(5, 8, 5, 8, kCopyHeights);
  ASSERT_NE(copy, nullptr);
  copy->map = map;
  // The step check in the loop would also accept a result that never moved. Asking for four
  // different first columns from eight neighbouring cursors rules that out.
  std::set<LONG> firstColumns;
  LONG previous = -1;
  for (LONG cursor = 20; cursor <= 27; ++cursor) {
    // AlignAnchor writes through its pointers, so it gets copies and the loop's cursor stays
    // untouched.
    LONG x = cursor, y = 20;
    copy->AlignAnchor(&x, &y);
    std::vector<BYTE> cells(static_cast<std::size_t>(W() * H()), 0);
    copy->MarkFootprint(cells.data(), x, y);
    LONG first = -1;
    // Columns are the outer loop, so the first mark found is the leftmost column of the footprint
    // whatever row it is in.
    for (LONG c = 0; c < W() && first < 0; ++c)
      for (LONG r = 0; r < H(); ++r)
        if (cells[static_cast<std::size_t>(c + r * W())] != 0) {
          first = c;
          break;
        }
    ASSERT_GE(first, 0);
    EXPECT_EQ(1, first % 2) << "the copy's first column lands on an odd cell";
    if (previous >= 0) EXPECT_TRUE(first == previous || first == previous + 2) << cursor;
    previous = first;
    firstColumns.insert(first);
  }
  EXPECT_EQ(4u, firstColumns.size());
}

TEST_F(SelectionCopyTest, APasteClearsUnitsOnlyWhenTheCopyHoldsAnEntityCategory) {
  SEntity* standing = Place(unit, 41.5f, 41.5f);
  ASSERT_NE(standing, nullptr);
  // The id is kept because the paste may remove the unit, after which the pointer could no longer
  // be used. The later checks look the id up instead.
  const DWORD id = standing->Id.uqId;
  Height(10, 10) = 1.0f;
  std::unique_ptr<CSelectionBuffer> terrain = Copy(9, 12, 9, 12, kCopyHeights);
  ASSERT_NE(terrain, nullptr);
  LONG x = 41, y = 41;
  terrain->AlignAnchor(&x, &y);
  terrain->map = map;
  terrain->Paste(x, y);
  EXPECT_NE(nullptr, g_pEditorWorld->FindById(id));

  // The same cells are copied again with one category bit more. No building stands there, so the
  // entity list is empty, and only the layer bit can be what makes the paste clear its target.
  std::unique_ptr<CSelectionBuffer> withBuildings = Copy(9, 12, 9, 12, kCopyHeights | kCopyBuildings);
  ASSERT_NE(withBuildings, nullptr);
  EXPECT_TRUE(withBuildings->entities.empty());
  // The first AlignAnchor call may have moved both values, so the second paste starts again from
  // the same cursor.
  x = 41;
  y = 41;
  withBuildings->AlignAnchor(&x, &y);
  withBuildings->map = map;
  withBuildings->Paste(x, y);
  EXPECT_EQ(nullptr, g_pEditorWorld->FindById(id)) << "the target area of a copy with a category is cleared";
}

// The paste clears its own cells only: a unit on the last pasted cell of a
// row goes, one on the next cell beside the area stays where it stood.
TEST_F(SelectionCopyTest, APasteLeavesAUnitBesideItsArea) {
  std::unique_ptr<CSelectionBuffer> copy = Copy(9, 12, 9, 12, kCopyHeights | kCopyBuildings | kCopyGroundUnits);
  ASSERT_NE(copy, nullptr);
  LONG x = 41, y = 41;
  copy->AlignAnchor(&x, &y);
  copy->map = map;
  // The area is read back from MarkFootprint and not worked out here, so the test follows whatever
  // cells the aligned copy really covers. The scan along the anchor's row leaves the last marked
  // column in last.
  std::vector<BYTE> cells(static_cast<std::size_t>(W() * H()), 0);
  copy->MarkFootprint(cells.data(), x, y);
  const LONG row = y;
  LONG last = -1;
  for (LONG column = 0; column < W(); ++column)
    if (cells[static_cast<std::size_t>(column + row * W())] != 0) last = column;
  ASSERT_GT(last, 0);
  // Leaves room for the neighbouring unit and keeps it clear of the map's edge.
  ASSERT_LT(last + 1, W() - 3);
  // Both units stand in the middle of their cells: if last were 42, they would be at 42.5 and
  // 43.5, on either side of the area's border.
  SEntity* inside = Place(unit, static_cast<float>(last) + 0.5f, static_cast<float>(row) + 0.5f);
  SEntity* beside = Place(unit, static_cast<float>(last + 1) + 0.5f, static_cast<float>(row) + 0.5f);
  ASSERT_TRUE(inside != nullptr && beside != nullptr);
  const DWORD insideId = inside->Id.uqId, besideId = beside->Id.uqId;
  // The cell is copied by value, so comparing it after the paste would show a unit that was kept
  // but moved.
  const CellPos besideCell = beside->spPos;
  copy->Paste(x, y);
  EXPECT_EQ(nullptr, g_pEditorWorld->FindById(insideId));
  SEntity* kept = g_pEditorWorld->FindById(besideId);
  ASSERT_NE(nullptr, kept);
  EXPECT_EQ(besideCell.x, kept->spPos.x);
  EXPECT_EQ(besideCell.y, kept->spPos.y);
}

// A building that only reaches into the pasted area goes with the paste
// too (its position cell outside it), and comes back with the undo.
TEST_F(SelectionCopyTest, APasteRemovesABuildingThatOnlyReachesIntoTheArea) {
  SEntity* house = Place(building, 40.5f, 40.5f);
  ASSERT_NE(house, nullptr);
  ASSERT_TRUE(g_pEditorWorld->SetRotatingFootprint(house, 3.0f, 3.0f, false));
  const DWORD id = house->Id.uqId;
  const CellPos position = house->spPos;
  const CellPos* anchor = grid->GetAnchor(house);
  const std::vector<CellPos>* offsets = grid->GetOffsets(house);
  ASSERT_TRUE(anchor != nullptr && offsets != nullptr);
  ASSERT_GT(offsets->size(), 1u);
  Height(10, 10) = 1.5f;
  // Only four cells are copied. The smaller the pasted area, the easier it is to find a place
  // where it touches the building without covering the position cell.
  SelectCells(selection, 9, 10, 9, 10);
  // The clipboard command takes its cells from the map's general selection and not from an
  // argument, so the mask has to be copied there first.
  std::memcpy(GeneralSelectionBytes(map), selection.data(), selection.size());
  // The option puts the buildings bit into the copy's layers, though no building stands in the
  // copied cells. That bit is what lets the paste clear entities at all.
  g_bCopyBuildings = true;
  ASSERT_TRUE(CopySelectionToClipboard(view, false));
  ASSERT_EQ(XXX_OK, PasteSelectionFromClipboard(view));
  CSelectionPasteTool& tool = SelectionPasteTool();
  ASSERT_NE(0u, tool.buffer.layers & kCopyBuildings);
  // A cursor whose pasted area holds one of the building's cells but not
  // its position cell.
  tool.buffer.map = map;
  // A negative cursorX means nothing has been found yet, and it also ends both loops at the first
  // match. The raw cursor is stored, not the aligned one, because the tool aligns the cell it is
  // given itself.
  LONG cursorX = -1, cursorY = -1;
  for (LONG cy = 30; cy <= 50 && cursorX < 0; ++cy)
    for (LONG cx = 30; cx <= 50 && cursorX < 0; ++cx) {
      LONG ax = cx, ay = cy;
      tool.buffer.AlignAnchor(&ax, &ay);
      std::vector<BYTE> cells(static_cast<std::size_t>(W() * H()), 0);
      tool.buffer.MarkFootprint(cells.data(), ax, ay);
      // An area holding the position cell would only test the ordinary clearing, so such cursors
      // are passed over.
      if (cells[static_cast<std::size_t>(position.x + position.y * W())] != 0) continue;
      for (const CellPos& offset : *offsets)
        if (cells[static_cast<std::size_t>(anchor->x + offset.x + (anchor->y + offset.y) * W())] != 0) {
          cursorX = cx;
          cursorY = cy;
        }
    }
  ASSERT_GE(cursorX, 0) << "no cursor pastes over only part of the building";
  const std::unique_ptr<CMapSnapshot> before = Now();
  ASSERT_TRUE(tool.OnLButtonDown(view, cursorX, cursorY, 0));
  tool.OnLButtonUp(view, cursorX, cursorY, 0, true);
  EXPECT_EQ(nullptr, g_pEditorWorld->FindById(id));
  document->Undo();
  // The building is looked up again by its id, which must be the same after the undo. The pointer
  // from before the paste is not used again.
  SEntity* back = g_pEditorWorld->FindById(id);
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(position.x, back->spPos.x);
  EXPECT_EQ(position.y, back->spPos.y);
  EXPECT_TRUE(before->Equals(*Now()));
  document->Redo();
  EXPECT_EQ(nullptr, g_pEditorWorld->FindById(id));
}

// The paste's preview draws a ghost of each copied entity where the paste
// makes it: its footprint's cells marked, free (green) on open ground and
// blocked (red) where something stands.
TEST_F(SelectionCopyTest, ThePreviewDrawsEachCopiedEntityWhereThePasteMakesIt) {
  ASSERT_NE(Place(object, 10.5f, 10.5f), nullptr);
  std::unique_ptr<CSelectionBuffer> copy = Copy(8, 13, 8, 13, kCopyObjects);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(1u, copy->entities.size());
  copy->map = map;
  // At the middle of what the view shows, so that its cell quads are drawn.
  const LONG* visible = view->VisibleRange();
  // Elements 0 and 2 of the range are the ends in x, 1 and 3 those in y. A visible range of 0 to
  // 40 gives 20, while one of 0 to 10 gives 5 and is raised to 12.
  LONG x = std::clamp<LONG>((visible[0] + visible[2]) / 2, 12, 50);
  LONG y = std::clamp<LONG>((visible[1] + visible[3]) / 2, 12, 50);
  copy->AlignAnchor(&x, &y);
  // Runs the preview inside a captured frame and sorts the cell quads by their exact colour. Quads
  // of any other colour are ignored. The mask is new for each call, so the second call does not
  // see marks of the first.
  auto ghostCells = [&](std::set<std::pair<LONG, LONG>>* free, std::set<std::pair<LONG, LONG>>* blocked) {
    std::vector<BYTE> cells(static_cast<std::size_t>(W() * H()), 0);
    const std::vector<SXxxD3DDraw> draws = DrawsInFrame([&] { copy->PreviewFootprint(view, cells.data(), x, y); });
    for (const SDrawnCellQuad& quad : DrawnCellQuads(view, draws)) {
      if (quad.colour == 0xFFFF0000u)
        blocked->insert({quad.x, quad.y});
      else if (quad.colour == 0x3000FF00u)
        free->insert({quad.x, quad.y});
    }
  };
  std::set<std::pair<LONG, LONG>> free, blocked;
  ghostCells(&free, &blocked);
  ASSERT_FALSE(free.empty());
  EXPECT_TRUE(blocked.empty());

  // The paste uses the very x and y the preview used, already aligned, so the two sets of cells
  // can be compared directly.
  copy->Paste(x, y);
  // The cells the map's grid holds the pasted object in.
  std::set<std::pair<LONG, LONG>> standing;
  for (LONG cy = y - 8; cy <= y + 8; ++cy)
    for (LONG cx = x - 8; cx <= x + 8; ++cx)
      for (SCellNode* node = grid->GetCellHead(cx, cy); node != nullptr; node = node->pNext)
        if (node->pEntity->wTypeIndex == object) standing.insert({cx, cy});
  ASSERT_FALSE(standing.empty()) << "the paste made the object";
  EXPECT_EQ(standing, free) << "the ghost stands where the paste made the object";
  // Now the pasted object stands there: the same ghost is red.
  std::set<std::pair<LONG, LONG>> freeAfter, blockedAfter;
  ghostCells(&freeAfter, &blockedAfter);
  // The very cells that were green must now all be red, with none left green.
  EXPECT_EQ(free, blockedAfter);
  EXPECT_TRUE(freeAfter.empty());
}

// "Keep cliff variations": a rock whose pieces were laid of one type is
// copied; the rock level's lists then choose a second type only. Pasted
// without the option the rebuild lays the second type, with it the pieces
// take the copied type again (both come from the same list).
TEST_F(SelectionCopyTest, KeepCliffVariationsGivesThePastedPiecesTheCopiedTypes) {
  // The test takes the first two types that fit from whatever data is loaded and not fixed
  // indices. They must not carry any of the three flags yet, so the cliff piece flag set below is
  // the test's own doing.
  std::vector<WORD> pieces;
  for (WORD i = 3; i <= g_wEntityTypeCount && pieces.size() < 2; ++i) {
    const SEntityType* type = GetEntityType(i);
    if (type != nullptr && type->cType == 3 && type->cTerrainIndex == 0 &&
        (type->dwFlags & (kTypeFlagNotEdited | kTypeFlagCliffPiece | kTypeFlagMarker)) == 0)
      pieces.push_back(i);
  }
  ASSERT_EQ(2u, pieces.size());
  // Made cliff pieces as a tileset's are: objects that mark the ground
  // (which a paste's clearing of its area leaves to the cliff rebuild).
  for (WORD index : pieces) SetEveryTypeFlags(index, kTypeFlagCliffPiece | kTypeFlagNotEdited);
  SLevel* rock = levels->Mutable('R');
  // Gives every cliff list of the rock level the same items, so the piece laid does not depend on
  // which list a rebuild picks. Items name their type by its unique id, not by its index.
  auto fillLists = [&](std::vector<std::pair<WORD, float>> items) {
    for (SCliffList& list : rock->CliffLists) {
      list.Items.DestroyAll();
      for (const auto& [index, chance] : items) {
        SCliffItem item;
        item.fChance = chance;
        item.Eti.dwUniqueId = GetEntityType(index)->etiIndex.dwUniqueId;
        list.Items.Add(item);
      }
    }
    // The piece tables are made from the lists, so they have to be built again after each change
    // to them.
    BuildPieceTables(&levels->Table());
  };
  // The piece types standing in the cells x0..x1, y0..y1.
  auto piecesIn = [&](LONG x0, LONG x1, LONG y0, LONG y1) {
    // A multiset keeps the number of pieces as well as their types. An entity is counted once for
    // each cell it is linked in, so comparing the total with the number of copied entities relies
    // on pieces of one cell.
    std::multiset<WORD> found;
    for (LONG y = y0; y <= y1; ++y)
      for (LONG x = x0; x <= x1; ++x)
        for (SCellNode* node = grid->GetCellHead(x, y); node != nullptr; node = node->pNext)
          if (node->pEntity->pType != nullptr && (node->pEntity->pType->dwFlags & kTypeFlagCliffPiece) != 0)
            found.insert(node->pEntity->wTypeIndex);
    return found;
  };
  fillLists({{pieces[0], 1.0f}});
  Rock(21, 21);
  const std::multiset<WORD> laid = piecesIn(16, 26, 16, 26);
  ASSERT_FALSE(laid.empty()) << "the rebuild laid pieces around the rock";
  ASSERT_EQ(laid.size(), laid.count(pieces[0]));
  // (The cliffs' pieces come with any entity category.)
  std::unique_ptr<CSelectionBuffer> copy = Copy(15, 27, 15, 27, kCopyCliffs | kCopyBuildings);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(laid.size(), copy->entities.size());
  copy->map = map;
  // From here a rebuild is steered to the second type. The first stays in the lists with a chance
  // of zero, so it is still a listed type that a kept variation can go back to.
  fillLists({{pieces[1], 1.0f}, {pieces[0], 0.0f}});

  // The two pastes go to rows 41 and 21. Their search windows of 6 cells to each side do not
  // overlap, so the pieces of the first are not counted with the second.
  const struct {
    bool keep;
    LONG x, y;
    WORD expected;
  } cases[] = {{false, 41, 41, pieces[1]}, {true, 41, 21, pieces[0]}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keep ? "kept" : "not kept");
    g_bKeepCliffVariations = c.keep;
    LONG x = c.x, y = c.y;
    copy->AlignAnchor(&x, &y);
    copy->Paste(x, y);
    const std::multiset<WORD> pasted = piecesIn(x - 6, x + 6, y - 6, y + 6);
    // The option may change which type is laid but not how many pieces there are.
    EXPECT_EQ(laid.size(), pasted.size());
    EXPECT_EQ(pasted.size(), pasted.count(c.expected));
  }
}

// The cliffs layer takes the types a cliff level's lists name, whatever
// their flags: a listed type without the cliff piece flag is copied with
// the cliffs (and an entity category, which opens the entity layer), a
// flagged type no list names is left to the entity categories.
TEST_F(SelectionCopyTest, TheCliffsLayerTakesTheTypesTheLevelListsNameNotTheFlag) {
  std::vector<WORD> objects;
  for (WORD i = 3; i <= g_wEntityTypeCount && objects.size() < 2; ++i) {
    const SEntityType* type = GetEntityType(i);
    if (type != nullptr && type->cType == 3 && type->cTerrainIndex == 0 &&
        (type->dwFlags & (kTypeFlagNotEdited | kTypeFlagCliffPiece | kTypeFlagMarker)) == 0)
      objects.push_back(i);
  }
  ASSERT_EQ(2u, objects.size());
  SLevel* rock = levels->Mutable('R');
  // Every list names the first type alone, and that type is deliberately left without the cliff
  // piece flag.
  for (SCliffList& list : rock->CliffLists) {
    list.Items.DestroyAll();
    SCliffItem item;
    item.fChance = 1.0f;
    item.Eti.dwUniqueId = GetEntityType(objects[0])->etiIndex.dwUniqueId;
    list.Items.Add(item);
  }
  BuildPieceTables(&levels->Table());
  Rock(21, 21);
  std::size_t laid = 0;
  // The pieces are counted by type index, because a count by flag would find none of them.
  for (LONG y = 15; y <= 27; ++y)
    for (LONG x = 15; x <= 27; ++x)
      for (SCellNode* node = grid->GetCellHead(x, y); node != nullptr; node = node->pNext)
        if (node->pEntity->wTypeIndex == objects[0]) ++laid;
  ASSERT_GT(laid, 0u) << "the rebuild laid the listed type around the rock";
  // A flagged type that no list names, standing inside the selection.
  SetEveryTypeFlags(objects[1], kTypeFlagCliffPiece);
  ASSERT_NE(Place(objects[1], 16.5f, 16.5f), nullptr);
  std::unique_ptr<CSelectionBuffer> copy = Copy(15, 27, 15, 27, kCopyCliffs | kCopyBuildings);
  ASSERT_NE(copy, nullptr);
  // This copy has the cliffs and buildings layers but not the objects. The listed type can
  // therefore come in only through the cliffs, and the flagged one has no layer that takes it.
  std::size_t listed = 0, flagged = 0;
  for (const SCopyEntity& e : copy->entities) {
    if (e.record.typeIndex == objects[0]) ++listed;
    if (e.record.typeIndex == objects[1]) ++flagged;
  }
  EXPECT_EQ(listed, laid);
  EXPECT_EQ(flagged, 0u);
  // Without the cliffs the listed pieces stay; with the objects' category
  // the flagged one comes along.
  copy = Copy(15, 27, 15, 27, kCopyBuildings | kCopyObjects);
  ASSERT_NE(copy, nullptr);
  listed = flagged = 0;
  for (const SCopyEntity& e : copy->entities) {
    if (e.record.typeIndex == objects[0]) ++listed;
    if (e.record.typeIndex == objects[1]) ++flagged;
  }
  EXPECT_EQ(flagged, 1u);
  // (As objects the listed types come along too.)
  EXPECT_EQ(listed, laid);
}

TEST_F(SelectionCopyTest, ARightPressWhileTheLeftIsDownPutsMapAndUndoListBack) {
  Height(10, 10) = 2.0f;
  ASSERT_NE(Place(unit, 10.5f, 10.5f), nullptr);
  SelectCells(selection, 9, 12, 9, 12);
  std::memcpy(GeneralSelectionBytes(map), selection.data(), selection.size());
  g_bCopyGroundUnits = true;
  ASSERT_TRUE(CopySelectionToClipboard(view, false));
  ASSERT_EQ(XXX_OK, PasteSelectionFromClipboard(view));
  CSelectionPasteTool& tool = SelectionPasteTool();
  const std::unique_ptr<CMapSnapshot> before = Now();
  const std::uint32_t undo = document->undoCount;
  ASSERT_TRUE(tool.OnLButtonDown(view, 40, 40, 0));
  EXPECT_FALSE(before->Equals(*Now())) << "the press pastes at once";
  // The right press arrives while the left button is still down. It takes the paste back and
  // answers that the left button is to be released.
  EXPECT_EQ(kEditRightReleaseLeft, tool.OnRButtonDown(view, 40, 40, kEditKeyLeftButton, true));
  // The release of the left button still reaches the tool after the paste was taken back. It must
  // not store an undo step for a press that no longer counts.
  tool.OnLButtonUp(view, 40, 40, 0, true);
  EXPECT_EQ(undo, document->undoCount);
  EXPECT_TRUE(before->Equals(*Now()));
  EXPECT_FALSE(tool.HasPendingSnapshot());
  // With the left button up and no pending snapshot, the tool leaves the right press to others.
  EXPECT_EQ(kEditRightNotHandled, tool.OnRButtonDown(view, 40, 40, 0, true));
}

TEST_F(SelectionCopyTest, CopyAndCutLeaveTheMapAndAnEmptyCopyLeavesTheClipboard) {
  Height(10, 10) = 2.0f;
  SelectCells(selection, 9, 12, 9, 12);
  std::memcpy(GeneralSelectionBytes(map), selection.data(), selection.size());
  const std::unique_ptr<CMapSnapshot> before = Now();
  ASSERT_TRUE(CopySelectionToClipboard(view, true));
  EXPECT_TRUE(before->Equals(*Now())) << "\"&Cut\" removes nothing";
  EXPECT_TRUE(EditorClipboardHasKind(kEditorClipTerrainSelection));

  EditorClipboardClear();
  // A block of another kind serves as a marker: if a refused copy touched the clipboard, this kind
  // would no longer be found.
  SEditorClipRecord* units = EditorClipboardBeginWrite(8, kEditorClipUnits, 0);
  ASSERT_NE(units, nullptr);
  EditorClipboardEnd();
  // Only the options that stand for a layer are switched off. With none left there is nothing to
  // copy, even though cells are still selected.
  for (const SGeneralSelectionOption& option : g_GeneralSelectionOptions)
    if (option.layer != 0) *option.option = false;
  EXPECT_FALSE(CopySelectionToClipboard(view, false));
  EXPECT_TRUE(EditorClipboardHasKind(kEditorClipUnits));
  // Nothing selected: no copy either.
  for (const SGeneralSelectionOption& option : g_GeneralSelectionOptions) *option.option = option.defaultValue;
  // The options are back at their defaults by now, so the empty selection is the only reason left
  // for the refusal.
  std::memset(GeneralSelectionBytes(map), 0, selection.size());
  EXPECT_FALSE(CopySelectionToClipboard(view, false));
  EXPECT_TRUE(EditorClipboardHasKind(kEditorClipUnits));
}

// Refused blocks, each made by hand from a sound one-cell block.
struct SBadBlock {
  // Becomes part of the test's name through the generator at the suite's instantiation. GoogleTest
  // wants such names unique and made of letters, digits and underscores.
  const char* name;
  std::vector<BYTE> payload;
};

// One texture vertex whose first list has c1 entries and whose second list is empty. All announced
// entries are really written, so five are refused for their number and not because the bytes run
// out.
std::vector<BYTE> WithTextures(std::int32_t c1) {
  SBlockBytes b;
  b.I32(0x1).I64(5000).I64(5000);
  b.I32(1).I64(5000).I64(5000);
  b.I32(1).I64(0).I64(0).I32(c1);
  for (int i = 0; i < c1; ++i) b.I32(0).F32(1.0f);
  b.I32(0);
  return b.bytes;
}

// One cliff cell with k level handles, all the same and all present in the bytes. That allows a
// stack that is too high and a handle that names no level to be tested apart from each other.
std::vector<BYTE> WithCliff(BYTE k, std::uint32_t handle) {
  SBlockBytes b;
  b.I32(0x8).I64(5000).I64(5000);
  b.I32(1).I64(5000).I64(5000);
  b.I32(1).I64(5000).I64(5000).U8(0).U8(k);
  for (int i = 0; i < k; ++i) b.I32(static_cast<std::int32_t>(handle));
  return b.bytes;
}

// Announces n cells but writes just one. For 2 the list needs 32 bytes and only 20 are left. For
// 0x80000000 a 32-bit product with 16 bytes per cell would wrap to 0, so a size check done that
// way would let it through.
std::vector<BYTE> CellCount(std::uint32_t n) {
  SBlockBytes b;
  b.I32(0x4).I64(5000).I64(5000).I32(static_cast<std::int32_t>(n)).I64(5000).I64(5000).I32(0);
  return b.bytes;
}

// Cuts bytes off the end, so dropping one leaves the last field of the fourth vertex incomplete.
std::vector<BYTE> OneCellCut(std::size_t drop) {
  std::vector<BYTE> bytes = OneCellOfHeights(1.0f);
  bytes.resize(bytes.size() - drop);
  return bytes;
}

const SBadBlock kBadBlocks[] = {
    {"TextureListOfFive", WithTextures(5)},
    {"CliffStackOf17", WithCliff(17, 0)},
    {"UnknownLevelHandle", WithCliff(1, 0x7FFFFFFEu)},
    {"CellCountOf2To31", CellCount(0x80000000u)},
    {"CellCountPastTheBytes", CellCount(2)},
    {"LayerBit0x20", [] {
       std::vector<BYTE> bytes = OneCellOfHeights(1.0f);
       // The mask's low byte goes from 0x04 to 0x24. The rest of the block is unchanged, so the
       // extra bit is the only thing to refuse.
       bytes[0] |= 0x20;
       return bytes;
     }()},
    {"LayerBitAboveTheLast", [] {
       std::vector<BYTE> bytes = OneCellOfHeights(1.0f);
       // The second byte holds bits 8 to 15 of the mask, which becomes 0x1004.
       bytes[1] |= 0x10;
       return bytes;
     }()},
    {"OneByteShort", OneCellCut(1)},
    {"OneByteMore", [] {
       std::vector<BYTE> bytes = OneCellOfHeights(1.0f);
       // The block is complete before this byte, so Load has to insist that the payload ends
       // exactly where its last list does.
       bytes.push_back(0);
       return bytes;
     }()},
};

class SelectionBlockRefusals : public SelectionCopyTest, public ::testing::WithParamInterface<SBadBlock> {};

TEST_P(SelectionBlockRefusals, AreRejectedWholeBeforeThePasteToolIsSelected) {
  // The tool keeps the copy it had.
  PutBlock(OneCellOfHeights(4.0f));
  ASSERT_EQ(XXX_OK, PasteSelectionFromClipboard(view));
  // Another tool is made current, since otherwise a refused paste that selected the paste tool
  // could not be noticed.
  SelectEditTool(kGeneralSelectionButton);
  ASSERT_EQ(&GeneralSelectionTool(), g_pCurrentEditTool);
  Height(5, 5) = 1.5f;
  const std::unique_ptr<CMapSnapshot> before = Now();
  const std::vector<BYTE>& payload = GetParam().payload;
  CSelectionBuffer buffer;
  // Load is first tried alone on a new buffer, which must come out empty and without layers. The
  // same payload then goes through the clipboard, where the tool and its earlier copy must be left
  // as they were.
  EXPECT_EQ(XXX_E_BADFORMAT, buffer.Load(map, payload.data(), payload.size()));
  EXPECT_TRUE(buffer.Empty());
  EXPECT_EQ(0u, buffer.layers);

  EditorClipboardClear();
  PutBlock(payload);
  EXPECT_EQ(XXX_E_BADFORMAT, PasteSelectionFromClipboard(view));
  EXPECT_EQ(&GeneralSelectionTool(), g_pCurrentEditTool);
  EXPECT_TRUE(before->Equals(*Now()));
  // The height of 4 from the first block must still be there. That holds only if a block is
  // accepted before it replaces the tool's buffer.
  ASSERT_EQ(1u, SelectionPasteTool().buffer.cells.size());
  EXPECT_FLOAT_EQ(4.0f, SelectionPasteTool().buffer.heights[0].height);
}

INSTANTIATE_TEST_SUITE_P(Blocks, SelectionBlockRefusals, ::testing::ValuesIn(kBadBlocks),
                         [](const ::testing::TestParamInfo<SBadBlock>& info) { return info.param.name; });

TEST_F(SelectionCopyTest, ALeadingLengthOtherThanThePayloadIsRefused) {
  const std::vector<BYTE> payload = OneCellOfHeights(1.0f);
  const std::unique_ptr<CMapSnapshot> before = Now();
  CEditTool* const current = g_pCurrentEditTool;
  // The checks on the current tool mean something only if the paste tool is not the current one at
  // the start.
  ASSERT_NE(&SelectionPasteTool(), current);
  for (std::int64_t leading :
       {static_cast<std::int64_t>(payload.size()) - 1, static_cast<std::int64_t>(payload.size()) + 1}) {
    EditorClipboardClear();
    PutBlock(payload, leading);
    EXPECT_EQ(XXX_E_BADFORMAT, PasteSelectionFromClipboard(view)) << leading;
    EXPECT_EQ(current, g_pCurrentEditTool);
    // No block has been accepted in this test, so the tool's buffer must still be empty, unlike in
    // the refusals above, where an earlier copy has to survive.
    EXPECT_TRUE(SelectionPasteTool().buffer.Empty());
  }
  EXPECT_TRUE(before->Equals(*Now()));
  // A block of another kind is left alone.
  EditorClipboardClear();
  ASSERT_NE(EditorClipboardBeginWrite(8, kEditorClipUnits, 0), nullptr);
  EditorClipboardEnd();
  // A block of another kind is no error: the call succeeds but does not select the paste tool.
  EXPECT_EQ(XXX_OK, PasteSelectionFromClipboard(view));
  EXPECT_EQ(current, g_pCurrentEditTool);
}

TEST_F(SelectionCopyTest, ACliffPasteKeepsWaterGivenWithoutALevelAndUndoKeepsIt) {
  // A flooded cell as the scenario's description makes one: the water bit
  // of the cell record, no cliff level.
  map->GetCell(50, 50)->ucFlags |= 0x80;
  Rock(11, 11);
  SelectCells(selection, 9, 14, 9, 14);
  std::memcpy(GeneralSelectionBytes(map), selection.data(), selection.size());
  ASSERT_TRUE(CopySelectionToClipboard(view, false));
  ASSERT_EQ(XXX_OK, PasteSelectionFromClipboard(view));
  // The rest of the test depends on the default options including the cliffs, so this is checked
  // first.
  ASSERT_NE(0u, SelectionPasteTool().buffer.layers & kCopyCliffs);
  CSelectionPasteTool& tool = SelectionPasteTool();
  const std::unique_ptr<CMapSnapshot> before = Now();
  ASSERT_TRUE(tool.OnLButtonDown(view, 30, 30, 0));
  tool.OnLButtonUp(view, 30, 30, 0, true);
  int rocks = 0;
  // The searched square surrounds the paste at (30, 30) and ends at 38, well short of the flooded
  // cell at (50, 50). The water bit therefore has to survive outside the pasted area.
  for (LONG y = 26; y <= 38; ++y)
    for (LONG x = 26; x <= 38; ++x) rocks += Square(x, y).levelCount > 0 ? 1 : 0;
  EXPECT_GT(rocks, 0) << "the rock was pasted";
  EXPECT_NE(0, map->GetCell(50, 50)->ucFlags & 0x80);
  document->Undo();
  EXPECT_TRUE(before->Equals(*Now()));
  EXPECT_NE(0, map->GetCell(50, 50)->ucFlags & 0x80);
}

TEST_F(SelectionCopyTest, AnEntityOfATypeTheDataLackIsDropped) {
  ASSERT_NE(Place(unit, 10.5f, 10.5f), nullptr);
  ASSERT_NE(Place(object, 11.5f, 10.5f), nullptr);
  std::unique_ptr<CSelectionBuffer> copy = Copy(9, 12, 9, 12, kCopyGroundUnits | kCopyObjects);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(2u, copy->entities.size());
  // Only the unique id is changed and the type index stays valid, so the entity can be dropped
  // only if Load finds types by their unique id.
  copy->entities[0].record.typeUniqueId = 0x7FFFFF01u;
  const std::vector<BYTE> bytes = Bytes(*copy);
  CSelectionBuffer read;
  // Unlike a malformed block, an unknown entity type does not fail the load. The entity is left
  // out and the rest of the copy is kept.
  ASSERT_EQ(XXX_OK, read.Load(map, bytes.data(), bytes.size()));
  ASSERT_EQ(1u, read.entities.size());
  EXPECT_EQ(copy->entities[1].record.typeUniqueId, read.entities[0].record.typeUniqueId);
}

}  // namespace
