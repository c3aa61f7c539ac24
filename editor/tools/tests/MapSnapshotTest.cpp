// Whole-map snapshots: the byte buffer's checked reads and growth, a taken
// map restored byte for byte (entities with their unique numbers), the
// reader on hand-made contents, and the recording: nothing for an unchanged
// map, one action that undo and redo swap, every snapshot freed.
#include "editor/tools/MapSnapshot.h"
#include "world/map/Map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "editor/tools/tests/SnapshotSession.h"

namespace {

// Five bytes are written. After the word is read one is left, so reads of four and eight bytes and
// a skip of two all fail with the position still at 4, and the last byte can still be read.
TEST(ByteBuffer, AReadPastTheEndFailsAndKeepsThePosition) {
  CByteBuffer buffer;
  buffer.PutU32(0x04030201u);
  buffer.PutU8(9);
  std::uint32_t word = 0;
  ASSERT_TRUE(buffer.GetU32(&word));
  EXPECT_EQ(0x04030201u, word);
  std::int32_t wide = 0;
  EXPECT_FALSE(buffer.GetI32(&wide));
  EXPECT_EQ(4, buffer.ReadPosition());
  std::int64_t longer = 0;
  EXPECT_FALSE(buffer.GetI64(&longer));
  EXPECT_FALSE(buffer.Skip(2));
  BYTE last = 0;
  ASSERT_TRUE(buffer.GetU8(&last));
  EXPECT_EQ(9, last);
  EXPECT_FALSE(buffer.GetU8(&last));
  EXPECT_EQ(5, buffer.ReadPosition());
}

TEST(ByteBuffer, GrowsByCapacityStepAndWhatDoesNotFit) {
  // The 10 is the capacity step, not a first capacity: a Reserve of 8 gives exactly 8.
  CByteBuffer buffer(10);
  buffer.Reserve(8);
  EXPECT_EQ(8, buffer.Capacity());
  buffer.Reserve(4);  // holds it already
  EXPECT_EQ(8, buffer.Capacity());
  const BYTE bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  buffer.Append(bytes, 8);
  EXPECT_EQ(8, buffer.Capacity());  // exactly full
  buffer.Append(bytes, 1);
  // Eight bytes were full and one did not fit, so the buffer grows by the step of 10 and that one
  // byte, to 19.
  EXPECT_EQ(8 + 10 + 1, buffer.Capacity());
  // Growing has to carry the old bytes over and put the new one behind them.
  EXPECT_EQ(0, std::memcmp(buffer.Data(), bytes, 8));
  EXPECT_EQ(1, buffer.Data()[8]);
}

TEST(ByteBuffer, PacksAndUnpacksBackToTheSameBytes) {
  CByteBuffer buffer;
  std::vector<BYTE> content(5000);
  // A pattern repeating every seven bytes, so that packing surely makes it smaller.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<BYTE>(i % 7);
  buffer.Append(content.data(), static_cast<std::int32_t>(content.size()));
  ASSERT_TRUE(buffer.Pack());
  // While packed, the buffer keeps its former size here; after unpacking this is 0 again.
  EXPECT_EQ(5000, buffer.UnpackedSize());
  EXPECT_LT(buffer.Size(), 5000);
  EXPECT_FALSE(buffer.Pack()) << "packed twice";
  ASSERT_TRUE(buffer.Unpack());
  EXPECT_EQ(0, buffer.UnpackedSize());
  ASSERT_EQ(5000, buffer.Size());
  EXPECT_EQ(0, std::memcmp(buffer.Data(), content.data(), content.size()));
}

class MapSnapshotTest : public SnapshotSessionTest {
 protected:
  // Every layer of the map changed a little.
  void Scribble(float h) {
    // Calls with different values give different heights, while the passability and colours are
    // set to the same values again and each call adds one more light.
    Height(10, 10) = h;
    Height(40, 33) = -h;
    Pass(12, 12) = 8;
    Pass(50, 2) = 16;
    Colour(20, 20).dwColor = 0x123456;
    Colour(20, 20).ucIntensity = 77;
    Lights().push_back(LightAt(30.5f, 31.25f));
  }
};

TEST_F(MapSnapshotTest, RestoreBringsBackEveryLayerByteForByte) {
  SEntity* first = Place(unit, 20.5f, 20.5f);
  SEntity* second = Place(building, 40.5f, 30.5f);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The numbers are noted now because the first entity is removed below; after the restore both
  // must be found by them, whatever object stands for them.
  const DWORD firstId = first->Id.uqId, secondId = second->Id.uqId;
  Rock(21, 21);
  Scribble(2.5f);
  // A second snapshot, apart from the one restored, so that the result is compared with a witness
  // the restore does not touch.
  const std::unique_ptr<CMapSnapshot> before = Now();
  CMapSnapshot kept;
  ASSERT_TRUE(kept.Take(map, kSnapshotAll));
  EXPECT_EQ(kSnapshotAll, kept.Mask());

  Scribble(-4.0f);
  Square(21, 21) = levels->Square(".");
  // The square was written directly, so its siblings must be given the same content first and the
  // map rebuilt from them after that.
  CopyMasterToSiblings(map, 21, 21);
  PropagateAndRebuild(map);
  // The editor lets go of the entity before the world removes it; after the removal the pointer
  // may not be used.
  EditorDetachEntity(first, nullptr);
  g_pEditorWorld->RemoveEntity(first);
  // An entity the snapshot doesn't know: the restore has to remove it as well as bring back the
  // lost one.
  ASSERT_NE(Place(object, 10.5f, 40.5f), nullptr);
  Lights().clear();
  // Without this the comparison after the restore would prove nothing, as it would also pass on a
  // map that had never changed.
  EXPECT_FALSE(before->Equals(*Now()));

  ASSERT_EQ(XXX_OK, kept.Restore(map));
  EXPECT_TRUE(before->Equals(*Now()));
  // Single values are checked as well, so that the test does not rest on Equals alone: heights
  // from the first scribble, one light and not two, and the rock on top again.
  EXPECT_FLOAT_EQ(2.5f, Height(10, 10));
  ASSERT_EQ(1u, Lights().size());
  EXPECT_EQ(0x123456u, Colour(20, 20).dwColor);
  EXPECT_EQ(8, Pass(12, 12));
  EXPECT_NE(g_pEditorWorld->FindById(firstId), nullptr);
  EXPECT_NE(g_pEditorWorld->FindById(secondId), nullptr);
  EXPECT_EQ(levels->Level('R'), Square(21, 21).Top());
}

TEST_F(MapSnapshotTest, ASnapshotNeverTakenRestoresNothing) {
  // A height other than 0, so that a restore that cleared the map would show.
  Height(3, 3) = 1.5f;
  const std::unique_ptr<CMapSnapshot> before = Now();
  CMapSnapshot empty;
  EXPECT_EQ(XXX_E_BADFORMAT, empty.Restore(map));
  EXPECT_TRUE(before->Equals(*Now()));
}

// Asking for either of the two brings in the other, while the lights are taken only when asked
// for.
TEST_F(MapSnapshotTest, TheCliffSquaresAndEntitiesAreAlwaysTakenTogether) {
  CMapSnapshot squares;
  ASSERT_TRUE(squares.Take(map, kSnapshotCliffSquares));
  EXPECT_EQ(kSnapshotCliffSquares | kSnapshotEntities, squares.Mask());
  CMapSnapshot entities;
  ASSERT_TRUE(entities.Take(map, kSnapshotEntities | kSnapshotLights));
  EXPECT_EQ(kSnapshotCliffSquares | kSnapshotEntities | kSnapshotLights, entities.Mask());
}

TEST_F(MapSnapshotTest, TheDimensionEntityOfTheMapIsLeftAlone) {
  SEntity* dimension = g_pEditorWorld->GetAt(map->m_eidOwn.wId);
  ASSERT_NE(dimension, nullptr);
  const EntityId id = dimension->Id;
  // Makes sure that this entity really is of the kind snapshots skip, or the test would pass for
  // another reason.
  ASSERT_EQ(kSnapshotSkippedKind, id.kind);
  CMapSnapshot kept;
  ASSERT_TRUE(kept.Take(map, kSnapshotAll));
  ASSERT_EQ(XXX_OK, kept.Restore(map));
  // The pointers are compared, so the entity must be the same object in its old slot, not a new
  // one with the same number.
  EXPECT_EQ(dimension, g_pEditorWorld->FindById(id.uqId));
  EXPECT_EQ(dimension, g_pEditorWorld->GetAt(id.wId));
}

TEST_F(MapSnapshotTest, AHeightsOnlyRestoreKeepsWaterGivenWithoutALevel) {
  // A flooded cell as the scenario's description makes one (no cliff
  // level under it) and water a water level lays.
  map->GetCell(50, 50)->ucFlags |= 0x80;
  Rock(21, 21);
  // Read after the rock is laid, so that it holds the marks the restore must end up with.
  const BYTE rockCell = map->GetCell(21, 21)->ucFlags;
  CMapSnapshot heights;
  ASSERT_TRUE(heights.Take(map, kSnapshotRealHeights));
  EXPECT_EQ(kSnapshotRealHeights, heights.Mask());
  Height(40, 40) = 3.0f;
  ASSERT_EQ(XXX_OK, heights.Restore(map));
  // The height changed after the snapshot returns to 0, while the flag set by hand stays: no cliff
  // level lies under that cell from which it could be made again.
  EXPECT_FLOAT_EQ(0.0f, Height(40, 40));
  EXPECT_NE(0, map->GetCell(50, 50)->ucFlags & 0x80);
  EXPECT_EQ(rockCell, map->GetCell(21, 21)->ucFlags) << "the rock's tile marks are laid again";
}

// Hand-made contents: seven present bytes, the first section's as given.
std::vector<BYTE> Content(std::vector<BYTE> lights) {
  // Each section opens with a present byte, and the six zeros mark the other sections as absent. A
  // first section of {0} gives seven bytes in all; {1, 0, 0, 0, 0} is a light section that is
  // present with a count of 0.
  lights.insert(lights.end(), {0, 0, 0, 0, 0, 0});
  return lights;
}

TEST_F(MapSnapshotTest, LightsAbsentLeaveTheListAndPresentWithNoneEmptyIt) {
  Lights().push_back(LightAt(5.5f, 6.5f));
  std::vector<BYTE> absent = Content({0});
  ASSERT_EQ(XXX_OK, ReadSnapshotSections(absent.data(), absent.size(), map, true));
  EXPECT_EQ(1u, Lights().size());
  std::vector<BYTE> none = Content({1, 0, 0, 0, 0});
  ASSERT_EQ(XXX_OK, ReadSnapshotSections(none.data(), none.size(), map, true));
  EXPECT_TRUE(Lights().empty());
}

TEST_F(MapSnapshotTest, AHandMadeLightRecordIsReadAtItsOffsets) {
  // Lights present, then a count of 1 in four bytes, lowest first. With the record of 72 bytes and
  // six absent sections the content is 83 bytes long.
  std::vector<BYTE> bytes = {1, 1, 0, 0, 0};
  BYTE record[72] = {};
  const float x = 7.25f, z = -9.5f, maxRadius = 4.0f;
  std::memcpy(record + 0, &x, 4);
  std::memcpy(record + 8, &z, 4);
  std::memcpy(record + 24, &maxRadius, 4);
  record[28] = 0x40;  // diffuse 0x00FF8040, little-endian
  record[29] = 0x80;
  record[30] = 0xFF;
  record[36] = 1;  // the selected byte: cleared on reading
  bytes.insert(bytes.end(), record, record + 72);
  bytes = Content(bytes);
  ASSERT_EQ(XXX_OK, ReadSnapshotSections(bytes.data(), bytes.size(), map, true));
  ASSERT_EQ(1u, Lights().size());
  EXPECT_FLOAT_EQ(7.25f, Lights()[0].afPos[0]);
  EXPECT_FLOAT_EQ(-9.5f, Lights()[0].afPos[2]);
  EXPECT_EQ(0x00FF8040u, Lights()[0].dwDiffuse);
  EXPECT_EQ(0u, Lights()[0].dwSpare & 0xFF);
  // The record holds only the radius 4; its square is worked out on reading.
  EXPECT_FLOAT_EQ(16.0f, Lights()[0].fMaxRadiusSq);
}

struct SBadContent {
  const char* name;
  std::vector<BYTE> bytes;
};

// The base is already a test fixture, so the parameter comes in through the interface class and
// not through a second fixture.
class SnapshotRefusals : public MapSnapshotTest, public ::testing::WithParamInterface<SBadContent> {};

TEST_P(SnapshotRefusals, LeaveTheMapAsItWas) {
  // The light and the height make the map differ from an empty one, so that a refusal coming only
  // after part of the content was applied would show.
  Lights().push_back(LightAt(5.5f, 6.5f));
  Height(3, 3) = 1.5f;
  const std::unique_ptr<CMapSnapshot> before = Now();
  const std::vector<BYTE>& bytes = GetParam().bytes;
  EXPECT_EQ(XXX_E_BADFORMAT, ReadSnapshotSections(bytes.data(), bytes.size(), map, true));
  EXPECT_TRUE(before->Equals(*Now()));
}

std::vector<BYTE> CliffCells(std::uint32_t cells, std::vector<BYTE> first) {
  // Four absent sections, then the cliff cells as the fifth. Their count goes in lowest byte
  // first, so 64 * 64 - 1 = 4095 becomes FF 0F 00 00.
  std::vector<BYTE> bytes = {0, 0, 0, 0, 1};
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(cells >> (8 * i)));
  bytes.insert(bytes.end(), first.begin(), first.end());
  return bytes;
}

// The heights section of the 64 x 64 map, all 0 but the first vertex.
std::vector<BYTE> FirstHeight(std::uint32_t bits) {
  std::vector<BYTE> bytes = {0, 0, 0, 1};
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(bits >> (8 * i)));
  // 64 x 64 cells have 65 x 65 vertices of four bytes each, 16900 after the four present bytes.
  // The content is complete to its last byte, which leaves the first height as the only reason to
  // refuse it.
  bytes.resize(4 + 65 * 65 * 4, 0);
  bytes.insert(bytes.end(), {0, 0, 0});
  return bytes;
}

// The first two patterns are the float bits of a NaN and of infinity. Zeros of six and eight bytes
// stand on both sides of the valid seven. The light count of 1 is followed by six bytes where a
// record needs 72, and four FF bytes are a count of -1.
const SBadContent kBadContents[] = {
    {"ANanHeight", FirstHeight(0x7FC00000u)},
    {"AnInfiniteHeight", FirstHeight(0x7F800000u)},
    {"Empty", {}},
    {"SixPresentBytes", {0, 0, 0, 0, 0, 0}},
    {"APresentByteOfTwo", {2, 0, 0, 0, 0, 0, 0}},
    {"ABytePastTheEnd", {0, 0, 0, 0, 0, 0, 0, 0}},
    {"ALightCountPastTheBytes", {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"ANegativeLightCount", {1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}},
    {"ColoursOfTheMapsVerticesMissing", {0, 0, 1, 0, 0, 0, 0}},
    {"ACellCountOtherThanTheMaps", CliffCells(64 * 64 - 1, {0, 0, 0})},
    {"ALevelCountOf17", CliffCells(64 * 64, {0, 17})},
    {"AnUnknownLevelHandle", CliffCells(64 * 64, {0, 1, 0xFE, 0xFF, 0xFF, 0x7F})},
};

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Contents, SnapshotRefusals, ::testing::ValuesIn(kBadContents),
                         [](const ::testing::TestParamInfo<SBadContent>& info) { return info.param.name; });

TEST_F(MapSnapshotTest, AnUnchangedMapRecordsNothingAndFreesThePendingSnapshot) {
  CSelectionPasteTool& tool = SelectionPasteTool();
  const std::uint32_t undo = document->undoCount;
  ASSERT_TRUE(tool.BeginMapSnapshot(view));
  EXPECT_EQ(liveBefore + 1, CMapSnapshot::LiveCount());
  // False here means that nothing was recorded, not that something failed: the map equals the
  // pending snapshot, which is then freed.
  EXPECT_FALSE(tool.FinishMapSnapshot(view, "Nothing", false));
  EXPECT_EQ(undo, document->undoCount);
  EXPECT_FALSE(tool.HasPendingSnapshot());
  EXPECT_EQ(liveBefore, CMapSnapshot::LiveCount());
  // A Finish without a Begin records nothing either.
  EXPECT_FALSE(tool.FinishMapSnapshot(view, "Nothing", false));
  EXPECT_EQ(undo, document->undoCount);
}

TEST_F(MapSnapshotTest, UndoAndRedoSwapTheBlockAndKeepUniqueNumbers) {
  SEntity* kept = Place(unit, 30.5f, 30.5f);
  ASSERT_NE(kept, nullptr);
  const DWORD keptId = kept->Id.uqId;
  const std::unique_ptr<CMapSnapshot> before = Now();
  CSelectionPasteTool& tool = SelectionPasteTool();
  const std::uint32_t undo = document->undoCount;
  ASSERT_TRUE(tool.BeginMapSnapshot(view));
  Scribble(3.0f);
  Rock(31, 31);
  EditorDetachEntity(kept, nullptr);
  g_pEditorWorld->RemoveEntity(kept);
  ASSERT_TRUE(tool.FinishMapSnapshot(view, "Scribble", false));
  EXPECT_EQ(undo + 1, document->undoCount);
  // With the one taken before the change and the one in the undo block this makes three living
  // snapshots; those made by Now() inside a check are gone when its statement ends.
  const std::unique_ptr<CMapSnapshot> after = Now();
  EXPECT_FALSE(before->Equals(*after));
  EXPECT_EQ(nullptr, g_pEditorWorld->FindById(keptId));

  document->Undo();
  EXPECT_TRUE(before->Equals(*Now()));
  EXPECT_NE(nullptr, g_pEditorWorld->FindById(keptId));
  document->Redo();
  EXPECT_TRUE(after->Equals(*Now()));
  // The redo must remove the entity again, as it swaps in the state after the change with all its
  // entities.
  EXPECT_EQ(nullptr, g_pEditorWorld->FindById(keptId));
  document->Undo();
  EXPECT_TRUE(before->Equals(*Now()));
  // One snapshot in the block, whichever way it was swapped.
  EXPECT_EQ(liveBefore + 3, CMapSnapshot::LiveCount());
}

TEST_F(MapSnapshotTest, ACancelledRecordingPutsTheMapBackAndLeavesNoEntry) {
  const std::unique_ptr<CMapSnapshot> before = Now();
  CSelectionPasteTool& tool = SelectionPasteTool();
  const std::uint32_t undo = document->undoCount;
  ASSERT_TRUE(tool.BeginMapSnapshot(view));
  Scribble(5.0f);
  // The last argument cancels: the map is put back from the pending snapshot, no label is needed,
  // and the answer is false because no entry was made.
  EXPECT_FALSE(tool.FinishMapSnapshot(view, nullptr, true));
  EXPECT_EQ(undo, document->undoCount);
  EXPECT_TRUE(before->Equals(*Now()));
  // Only the one held by this test is left, so the pending one was freed.
  EXPECT_EQ(liveBefore + 1, CMapSnapshot::LiveCount());
}

}  // namespace

// A light's values read from outside: finite and within the limit, its two
// height offsets too; its height may be where the map places it on its
// highest ground with both offsets, so that a light read and placed reads
// back.
TEST(MapLightValues, OffsetsAreCheckedAndAPlacedHeightFitsAgain) {
  const auto light = [](float y, float offset0, float offset1) {
    MapLight l;
    l.afPos[0] = 10.0f;
    l.afPos[1] = y;
    l.afPos[2] = -10.0f;
    l.fMinRadius = 1.0f;
    l.fMaxRadius = 5.0f;
    // The stored words hold the bits of a float, so they are copied; an assignment would turn the
    // value into a whole number.
    std::memcpy(&l.adwStored[0], &offset0, sizeof offset0);
    std::memcpy(&l.adwStored[1], &offset1, sizeof offset1);
    return l;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // The greatest height that fits: the highest ground with both offsets at their limit.
  const float highest = kMapMaxHeight + 2 * kMapLightValueLimit;
  // The limits themselves fit and the next float above them does not, for a negative offset as
  // well. The NaN has its own case because every comparison with it is false, so a test for values
  // above the limit alone would let it through.
  const struct {
    float y, offset0, offset1;
    bool fits;
  } kCases[] = {
      {0.0f, 0.0f, 0.0f, true},
      {highest, kMapLightValueLimit, kMapLightValueLimit, true},
      {std::nextafter(highest, inf), 0.0f, 0.0f, false},
      {0.0f, std::nextafter(kMapLightValueLimit, inf), 0.0f, false},
      {0.0f, 0.0f, -std::nextafter(kMapLightValueLimit, inf), false},
      {0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f, false},
      {inf, 0.0f, 0.0f, false},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(MapLightValuesFit(light(c.y, c.offset0, c.offset1)), c.fits)
        << c.y << " " << c.offset0 << " " << c.offset1;
}
