// The unit clipboard: a kind 1 block made by hand from its byte layout
// pastes its entities with their properties, and any damaged one is refused
// whole; copy writes that layout, paste makes new entities undone at once,
// cut and undo keep the unique numbers, a cut the clipboard cannot take
// deletes nothing, and the group's mirrors and quarter turns come back.
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "editor/shell/EditorCommands.h"
#include "editor/tools/tests/DrawnCellQuads.h"
#include "editor/tools/tests/UnitToolSession.h"
#include "files/MemoryStream.h"

namespace {

// Checks the unit clipboard against blocks built byte by byte, so that a slip in the tool's own
// writer can't hide the same slip in its reader. The helpers write numbers lowest byte first and
// lay out 40-byte records followed by the property bytes, and PutOnClipboard stores such a block
// with its count and kind. The fixture supplies a soldier and a tree to copy from. Pasting takes
// two steps: PasteFromClipboard reads the block and enters paste mode, then PlacePaste makes the
// entities as one undo entry and leaves the mode.
void PutU32(std::vector<BYTE>& bytes, std::size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<BYTE>(v >> (8 * i));
}
void PutF32(std::vector<BYTE>& bytes, std::size_t at, float v) {
  DWORD bits = 0;
  // The bits are copied because reading a float through a DWORD pointer would break the language's
  // aliasing rules.
  std::memcpy(&bits, &v, 4);
  PutU32(bytes, at, bits);
}
// The top byte is widened to DWORD before the shift. As an int, a byte of 128 or more shifted by
// 24 would run into the sign bit.
DWORD GetU32(const BYTE* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<DWORD>(p[3]) << 24; }
float GetF32(const BYTE* p) {
  const DWORD bits = GetU32(p);
  float v = 0.0f;
  std::memcpy(&v, &bits, 4);
  return v;
}

// The fields of one record, without the type index. offset counts from the first property byte,
// after the last record, and not from the start of the block.
struct SHandRecord {
  DWORD uniqueId;
  float x, y, z;
  BYTE owner;
  DWORD variant;
  float facing;
  DWORD offset, length;
};

// The 40 bytes of a record as the layout gives them; the type index field
// holds junk, which paste replaces.
void AppendRecord(std::vector<BYTE>& block, const SHandRecord& r) {
  // Taken before the block grows, so a record can be added after any others. The resize fills with
  // zeros, which leaves the gaps between the fields, such as bytes 21 to 23, at zero.
  const std::size_t at = block.size();
  block.resize(at + 40, 0);
  block[at] = 0xFF;
  block[at + 1] = 0xFF;
  PutU32(block, at + 4, r.uniqueId);
  PutF32(block, at + 8, r.x);
  PutF32(block, at + 12, r.y);
  PutF32(block, at + 16, r.z);
  block[at + 20] = r.owner;
  PutU32(block, at + 24, r.variant);
  PutF32(block, at + 28, r.facing);
  PutU32(block, at + 32, r.offset);
  PutU32(block, at + 36, r.length);
}

std::vector<BYTE> PropertyBytes(const SEntity* entity) {
  CMemoryStream* stream = SaveEntityProperties(entity, true);
  std::vector<BYTE> bytes(stream->GetBuffer(), stream->GetBuffer() + stream->GetSize());
  // The stream belongs to the caller, so it is deleted once its bytes have been copied.
  delete stream;
  return bytes;
}

// The count is passed on its own and not worked out from the size, so a test can store a count
// that the bytes don't bear out.
void PutOnClipboard(const std::vector<BYTE>& block, std::uint32_t count, std::uint32_t kind = kEditorClipUnits) {
  SEditorClipRecord* record = EditorClipboardBeginWrite(block.size(), kind, count);
  ASSERT_NE(record, nullptr);
  if (!block.empty()) std::memcpy(record->Data(), block.data(), block.size());
  // Closes what EditorClipboardBeginWrite opened. While it is open, another write can't be made,
  // which the failed cut below makes use of.
  EditorClipboardEnd();
}

class UnitClipboardTest : public UnitToolSessionTest {
 protected:
  void SetUp() override {
    UnitToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    soldier = Place(unit, 10.0f, 10.0f, 2, 90.0f);
    tree = Place(object, 13.0f, 10.0f, 2);
    ASSERT_TRUE(soldier != nullptr && tree != nullptr);
    // Set before the property bytes are taken, so that 3 hit points mark an entity made from these
    // bytes.
    soldier->fHp = 3.0f;
    soldierProperties = PropertyBytes(soldier);
    treeProperties = PropertyBytes(tree);
  }
  // Two records (the soldier's and the tree's) and their property bytes;
  // extra makes the second record's length reach that far past the end.
  std::vector<BYTE> HandBlock(DWORD extra = 0, DWORD firstId = 0) {
    // a and b are the lengths of the two property slices. The soldier's runs from 0 to a and the
    // tree's from a to a + b, so an extra of 1 makes the tree's end one byte past the block.
    const DWORD a = static_cast<DWORD>(soldierProperties.size()), b = static_cast<DWORD>(treeProperties.size());
    std::vector<BYTE> block;
    AppendRecord(block, {firstId != 0 ? firstId : soldier->pType->etiIndex.dwUniqueId, 10.0f, 10.0f, 0.0f, 2, 0,
                         90.0f, 0, a});
    AppendRecord(block, {tree->pType->etiIndex.dwUniqueId, 13.0f, 10.0f, 0.0f, 2, 0, 0.0f, a, b + extra});
    block.insert(block.end(), soldierProperties.begin(), soldierProperties.end());
    block.insert(block.end(), treeProperties.begin(), treeProperties.end());
    return block;
  }

  SEntity* soldier = nullptr;
  SEntity* tree = nullptr;
  std::vector<BYTE> soldierProperties, treeProperties;
};

TEST_F(UnitClipboardTest, AHandMadeBlockPastesItsEntitiesAndOneBytePastRefusesItWhole) {
  const int entities = EntityCount();
  const std::uint32_t entries = document->undoCount;
  const POINT at = Pixel(30, 30);
  // The damaged block comes first, to show that it leaves neither records nor a paste mode behind
  // for the good one that follows.
  PutOnClipboard(HandBlock(1), 2);
  EXPECT_EQ(tool.PasteFromClipboard(view, false), XXX_E_BADFORMAT);
  EXPECT_FALSE(tool.Pasting());
  EXPECT_TRUE(tool.PasteRecords().empty());
  EXPECT_EQ(StatusMessage(), "Can't paste here!");
  // With no paste under way a click places nothing and returns 0.
  EXPECT_EQ(tool.PlacePaste(view, at.x, at.y), 0);
  EXPECT_EQ(EntityCount(), entities);
  EXPECT_EQ(document->undoCount, entries);

  PutOnClipboard(HandBlock(0), 2);
  ASSERT_EQ(tool.PasteFromClipboard(view, false), XXX_OK);
  ASSERT_TRUE(tool.Pasting());
  ASSERT_EQ(tool.PasteRecords().size(), 2u);
  EXPECT_EQ(tool.PasteRecords()[0].typeIndex, unit);
  EXPECT_EQ(tool.PasteRecords()[1].typeIndex, object);
  // Read while the paste is still under way, because PlacePaste ends it and the target cells below
  // depend on the anchor.
  const POINT anchor = tool.PasteAnchor();
  ASSERT_EQ(tool.PlacePaste(view, at.x, at.y), 2);
  EXPECT_FALSE(tool.Pasting());
  EXPECT_EQ(EntityCount(), entities + 2);
  EXPECT_EQ(document->undoCount, entries + 1);
  // A record lands at its own cell less the anchor plus the cell clicked. With an anchor at x 11,
  // say, the soldier from x 10 goes to 10 - 11 + 30 = 29.
  const SCellNode* node = grid->GetCellHead(10 - anchor.x + 30, 10 - anchor.y + 30);
  ASSERT_NE(node, nullptr);
  const SEntity* pasted = node->pEntity;
  EXPECT_NE(pasted, soldier);
  EXPECT_EQ(pasted->wTypeIndex, unit);
  EXPECT_EQ(pasted->fHp, 3.0f);
  EXPECT_EQ(pasted->Owner, 2);
  EXPECT_FLOAT_EQ(pasted->Dir, 90.0f);
  EXPECT_EQ(grid->CountCell(13 - anchor.x + 30, 10 - anchor.y + 30), 1);
  // Both entities came in one entry, so one undo takes them both away.
  document->Undo();
  EXPECT_EQ(EntityCount(), entities);
  EXPECT_EQ(grid->CountCell(10 - anchor.x + 30, 10 - anchor.y + 30), 0);
}

TEST_F(UnitClipboardTest, TheReaderChecksEveryCountOffsetAndValue) {
  const std::size_t propertyBytes = soldierProperties.size() + treeProperties.size();
  struct SCase {
    const char* name;
    std::size_t byteAt;  // where value goes (as 32 bits; owner as a byte)
    DWORD value;
    std::uint32_t count;
    DWORD code;
    std::size_t kept;
  };
  const DWORD a = static_cast<DWORD>(soldierProperties.size());
  // A NaN compares false with every number, so a check that only asks whether a value is above the
  // limit would let it through. The limit itself is accepted, and 8193 is not.
  const DWORD nan = 0x7FC00000u, limit = 0x46000000u /* 8192 */, past = 0x46000400u /* 8193 */;
  // The count case asks for one record more than the block could hold: with 100 property bytes,
  // 180 / 40 + 1 = 5 records would need 200 bytes of the 180. In the wrapping case a 32-bit sum of
  // offset a and length 0xFFFFFFFF comes to a - 1, which looks like an end inside the block, so
  // the reader can't simply add the two.
  const SCase cases[] = {
      {"as written", 0, 0, 2, XXX_OK, 2},
      {"count past the bytes", 0, 0, static_cast<std::uint32_t>((80 + propertyBytes) / 40 + 1), XXX_E_BADFORMAT, 0},
      {"offset one past the end", 40 + 32, static_cast<DWORD>(propertyBytes + 1), 2, XXX_E_BADFORMAT, 0},
      {"length wrapping round", 40 + 36, 0xFFFFFFFFu, 2, XXX_E_BADFORMAT, 0},
      {"offset at the end, no length", 40 + 32, static_cast<DWORD>(propertyBytes), 2, XXX_E_BADFORMAT, 0},
      {"owner past the slots", 20, 14, 2, XXX_E_BADFORMAT, 0},
      {"owner the last slot", 20, 13, 2, XXX_OK, 2},
      {"x not a number", 8, nan, 2, XXX_E_BADFORMAT, 0},
      {"y at the limit", 12, limit, 2, XXX_OK, 2},
      {"facing past the limit", 28, past, 2, XXX_E_BADFORMAT, 0},
      {"a type the data lack", 4, 0x7EEDBEEFu, 2, XXX_OK, 1},
  };
  for (const SCase& c : cases) {
    std::vector<BYTE> block = HandBlock();
    // The owner is a single byte, so it is written alone and the bytes after it stay zero. A
    // byteAt of 0 leaves the block as built.
    if (c.byteAt == 20)
      block[20] = static_cast<BYTE>(c.value);
    else if (c.byteAt != 0)
      PutU32(block, c.byteAt, c.value);
    // This row needs a second change: the tree's slice starts at the very end and is 1 byte long,
    // so it reaches one byte too far.
    if (std::strcmp(c.name, "offset at the end, no length") == 0) PutU32(block, 40 + 36, 1);
    // Both vectors start with something in them, to show that a refused block empties them and a
    // good one replaces what was there.
    std::vector<SUnitClipRecord> kept(3);
    std::vector<BYTE> properties(5);
    EXPECT_EQ(ReadUnitClipboardBlock(block.data(), block.size(), c.count, &kept, &properties), c.code) << c.name;
    EXPECT_EQ(kept.size(), c.kept) << c.name;
    EXPECT_EQ(properties.size(), c.code == XXX_OK ? propertyBytes : 0u) << c.name;
    // Dropping the soldier's record does not move the property bytes, so the tree's offset still
    // counts from the old start.
    if (c.kept == 1) EXPECT_EQ(kept[0].offset, a) << c.name;  // the tree's, its slice unmoved
  }
  // Records alone, exactly filling the block, with empty property blocks.
  std::vector<BYTE> bare;
  AppendRecord(bare, {soldier->pType->etiIndex.dwUniqueId, 1.0f, 2.0f, 0.0f, 1, 0, 0.0f, 0, 0});
  std::vector<SUnitClipRecord> kept;
  std::vector<BYTE> properties;
  EXPECT_EQ(ReadUnitClipboardBlock(bare.data(), bare.size(), 1, &kept, &properties), XXX_OK);
  EXPECT_EQ(kept.size(), 1u);
  // 39 bytes can't hold one record of 40.
  EXPECT_EQ(ReadUnitClipboardBlock(bare.data(), bare.size() - 1, 1, &kept, &properties), XXX_E_BADFORMAT);
  // A block of another kind is not pasted and is no error.
  PutOnClipboard(HandBlock(), 2, kEditorClipTerrainSelection);
  EXPECT_EQ(tool.PasteFromClipboard(view, false), XXX_OK);
  EXPECT_FALSE(tool.Pasting());
}

TEST_F(UnitClipboardTest, CopyWritesTheLayoutPasteMakesNewNumbersAndCutUndoneKeepsThem) {
  Select({soldier, tree});
  ASSERT_TRUE(tool.CopyToClipboard(view, false));
  std::size_t size = 0;
  // The read keeps the clipboard open, and bytes points into it, so the checks on bytes come
  // before EditorClipboardEnd.
  SEditorClipRecord* written = EditorClipboardBeginRead(&size);
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(written->kind, kEditorClipUnits);
  EXPECT_EQ(written->value, 2u);
  // Two records of 40 bytes, then both property blocks with nothing between them.
  ASSERT_EQ(size, 80 + soldierProperties.size() + treeProperties.size());
  const BYTE* bytes = written->Data();
  EXPECT_EQ(bytes[0] | bytes[1] << 8, unit);
  EXPECT_EQ(GetU32(bytes + 4), soldier->pType->etiIndex.dwUniqueId);
  EXPECT_EQ(GetF32(bytes + 8), 10.0f);
  EXPECT_EQ(GetF32(bytes + 12), 10.0f);
  EXPECT_EQ(bytes[20], 2);
  EXPECT_EQ(GetF32(bytes + 28), 90.0f);
  EXPECT_EQ(GetU32(bytes + 32), 0u);
  EXPECT_EQ(GetU32(bytes + 36), soldierProperties.size());
  EXPECT_EQ(GetU32(bytes + 40 + 32), soldierProperties.size());
  EXPECT_EQ(GetU32(bytes + 40 + 36), treeProperties.size());
  EXPECT_EQ(std::memcmp(bytes + 80, soldierProperties.data(), soldierProperties.size()), 0);
  EditorClipboardEnd();

  // Kept as numbers because the cut below takes the entities out of the world, and only the
  // numbers can find them again.
  const DWORD soldierId = soldier->Id.uqId, treeId = tree->Id.uqId;
  const int entities = EntityCount();
  const std::uint32_t entries = document->undoCount;
  ASSERT_EQ(tool.PasteFromClipboard(view, false), XXX_OK);
  const POINT at = Pixel(40, 40);
  ASSERT_EQ(tool.PlacePaste(view, at.x, at.y), 2);
  EXPECT_EQ(EntityCount(), entities + 2);
  EXPECT_EQ(document->undoCount, entries + 1);
  // The counter has gone past the tree's number, so the pasted entities took new numbers and not
  // those of the originals.
  EXPECT_GT(g_pEditorWorld->GetUniqueCounter(), treeId);
  document->Undo();
  EXPECT_EQ(EntityCount(), entities);
  EXPECT_EQ(g_pEditorWorld->FindById(soldierId), soldier);

  Select({soldier, tree});
  ASSERT_TRUE(tool.CopyToClipboard(view, true));
  EXPECT_EQ(g_pEditorWorld->FindById(soldierId), nullptr);
  EXPECT_EQ(g_pEditorWorld->FindById(treeId), nullptr);
  EXPECT_EQ(grid->CountCell(10, 10), 0);
  // The undone paste took the count back to entries, so this one entry is the cut, with both
  // entities in it.
  EXPECT_EQ(document->undoCount, entries + 1);
  EXPECT_TRUE(EditorClipboardHasKind(kEditorClipUnits));
  document->Undo();
  // Looked up by number, since an undone cut need not bring back the object that soldier pointed
  // at.
  SEntity* back = g_pEditorWorld->FindById(soldierId);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->fHp, 3.0f);
  EXPECT_EQ(back->Owner, 2);
  EXPECT_NE(g_pEditorWorld->FindById(treeId), nullptr);
  EXPECT_EQ(grid->CountCell(10, 10), 1);
}

TEST_F(UnitClipboardTest, ACutTheClipboardCannotTakeDeletesNothing) {
  std::string shown;
  XxxSetMessageBoxAnswerer(
      [](void* context, HWND, LPCSTR text, LPCSTR, UINT) {
        *static_cast<std::string*>(context) = text;
        return IDOK;
      },
      &shown);
  Select({soldier});
  const std::uint32_t entries = document->undoCount;
  // The write is left open on purpose, so the tool's own write can't begin. The cut has to notice
  // this before it deletes anything.
  ASSERT_NE(EditorClipboardBeginWrite(4, kEditorClipTerrainSelection, 0), nullptr);  // held open
  EXPECT_FALSE(tool.CopyToClipboard(view, true));
  EditorClipboardEnd();
  // The answerer writes into shown, a local, so it is taken away before the test returns.
  XxxSetMessageBoxAnswerer(nullptr, nullptr);
  EXPECT_EQ(shown, kClipboardWriteError);
  EXPECT_EQ(g_pEditorWorld->FindById(soldier->Id.uqId), soldier);
  EXPECT_EQ(document->undoCount, entries);
  EXPECT_FALSE(EditorClipboardHasKind(kEditorClipUnits));
  // Nothing selected: nothing written.
  tool.ClearSelection(view);
  EXPECT_FALSE(tool.CopyToClipboard(view, false));
}

TEST_F(UnitClipboardTest, MirrorsTwiceAndFourQuarterTurnsBringTheGroupBack) {
  // Only types with this flag turn along with the group. The tree has no such flag here, so its
  // facing stays as it was.
  SetTypeFlags(unit, kTypeFlagTurnable);
  Select({soldier, tree});
  ASSERT_TRUE(tool.CopyToClipboard(view, false));
  ASSERT_EQ(tool.PasteFromClipboard(view, false), XXX_OK);
  const std::vector<SUnitClipRecord> first = tool.PasteRecords();
  const POINT anchor = tool.PasteAnchor();
  auto press = [this](int id) {
    LRESULT result = 1;
    EXPECT_TRUE(tool.OnCommand(WM_COMMAND, static_cast<WPARAM>(id), 0, view, &result));
  };
  press(kPasteMirrorHorizontal);
  EXPECT_FLOAT_EQ(tool.PasteRecords()[0].facing, 90.0f);  // 180 - 90
  EXPECT_FLOAT_EQ(tool.PasteRecords()[1].facing, first[1].facing);  // not turnable
  EXPECT_NE(tool.PasteRecords()[0].position.y, first[0].position.y);
  press(kPasteRotateLeft);
  // A turn to the left adds 90, so the soldier goes from 90 to 180.
  EXPECT_FLOAT_EQ(tool.PasteRecords()[0].facing, 180.0f);
  press(kPasteRotateRight);
  // The right turn undid the left one, and this second mirror undoes the first. The four left
  // turns that follow add 360 in all.
  press(kPasteMirrorHorizontal);
  for (int turn = 0; turn < 4; ++turn) press(kPasteRotateLeft);
  for (std::size_t i = 0; i < first.size(); ++i) {
    // Repeated turns of float positions can round, so the positions are compared within a small
    // margin.
    EXPECT_NEAR(tool.PasteRecords()[i].position.x, first[i].position.x, 1e-4) << i;
    EXPECT_NEAR(tool.PasteRecords()[i].position.y, first[i].position.y, 1e-4) << i;
    // Facings may come back a full turn away, so they are compared modulo 360. fmod keeps the sign
    // of its argument, hence the 720: -90 becomes 630 and then 270, not -90.
    EXPECT_FLOAT_EQ(std::fmod(tool.PasteRecords()[i].facing + 720.0f, 360.0f),
                    std::fmod(first[i].facing + 720.0f, 360.0f))
        << i;
  }
  EXPECT_EQ(tool.PasteAnchor().x, anchor.x);
  EXPECT_EQ(tool.PasteAnchor().y, anchor.y);
  // With this option off a mirror still works on the group but leaves the facing at 90.
  UnitToolOptions().rotateFacing = false;
  press(kPasteMirrorVertical);
  EXPECT_FLOAT_EQ(std::fmod(tool.PasteRecords()[0].facing + 720.0f, 360.0f), 90.0f);
  // Not pasting: the page's buttons are not the tool's.
  tool.ResetModes(view);
  LRESULT result = 0;
  EXPECT_FALSE(tool.OnCommand(WM_COMMAND, kPasteRotateLeft, 0, view, &result));
}

// The Edit menu's copy, cut and paste reach the unit tool when it is the
// current tool, and it counts as having a selection only with one.
TEST_F(UnitClipboardTest, TheEditCommandsReachTheCurrentUnitTool) {
  IEditorCommandTargets& targets = EditorCommandTargets();
  EXPECT_EQ(targets.CurrentToolKind(), kToolKindOther);
  SelectEditTool(kUnitToolButton);
  ASSERT_EQ(g_pCurrentEditTool, &UnitTool());
  EXPECT_EQ(targets.CurrentToolKind(), kToolKindUnits);
  UnitTool().ClearSelection(view);
  EXPECT_FALSE(targets.ToolHasSelection());
  Select({soldier});
  EXPECT_TRUE(targets.ToolHasSelection());
  // Taken now, because the entity is gone after the next command.
  const DWORD id = soldier->Id.uqId;
  targets.ToolCommand(40083, false);
  EXPECT_EQ(g_pEditorWorld->FindById(id), nullptr);
  EXPECT_TRUE(EditorClipboardHasKind(kEditorClipUnits));
  targets.ToolCommand(40082, true);
  // The command only enters paste mode. Nothing is placed until a click.
  EXPECT_TRUE(UnitTool().Pasting());
  ASSERT_EQ(UnitTool().PasteRecords().size(), 1u);
  EXPECT_EQ(UnitTool().PasteRecords()[0].typeIndex, unit);
  // Leaves paste mode so that it is not carried past the end of this test.
  UnitTool().ResetModes(view);
}

TEST_F(UnitClipboardTest, WhilePastingEachRecordShowsThePlacementPreviewAtItsTarget) {
  PutOnClipboard(HandBlock(0), 2);
  ASSERT_EQ(tool.PasteFromClipboard(view, false), XXX_OK);
  const POINT anchor = tool.PasteAnchor();
  // The target is the middle of the visible squares, so that both records' squares are on screen
  // and get drawn. A range from 4 to 24, for example, gives 14.
  const LONG* v = view->VisibleRange();
  const LONG tx = (v[0] + v[2]) / 2, ty = (v[1] + v[3]) / 2;
  const POINT at = Pixel(tx, ty);
  PutCursor(at.x, at.y);
  const LONG soldierX = 10 - anchor.x + tx, treeX = 13 - anchor.x + tx, y = 10 - anchor.y + ty;
  // The colour of the preview's mark on the square (0: none).
  const auto markAt = [&](LONG x) {
    // Each call draws a frame through GetStatusText, which also sets the status message, so the
    // checks of StatusMessage have to come after the calls of markAt. Only the half-clear green
    // and the solid red count as a mark; other quads on the same square are passed over.
    D3DCOLOR colour = 0;
    for (const SDrawnCellQuad& quad :
         DrawnCellQuads(view, DrawsInFrame([&] { tool.GetStatusText(view, at.x, at.y); })))
      if (quad.x == x && quad.y == y && (quad.colour == 0x3000FF00u || quad.colour == 0xFFFF0000u))
        colour = quad.colour;
    return colour;
  };
  EXPECT_EQ(markAt(soldierX), 0x3000FF00u);
  EXPECT_EQ(markAt(treeX), 0x3000FF00u);
  EXPECT_NE(StatusMessage(), "Can't paste here!");

  // Stands on the tree's target only. The preview judges each record by itself, so the soldier's
  // square stays green.
  SEntity* blocker = Place(object, float(treeX), float(y));
  ASSERT_NE(blocker, nullptr);
  EXPECT_EQ(markAt(soldierX), 0x3000FF00u);
  EXPECT_EQ(markAt(treeX), 0xFFFF0000u);
  EXPECT_EQ(StatusMessage(), "Can't paste here!");
  const int entities = EntityCount();
  // Unlike the preview, placing is all or nothing: one blocked record keeps the soldier from being
  // placed as well.
  EXPECT_EQ(tool.PlacePaste(view, at.x, at.y), 0);
  EXPECT_EQ(EntityCount(), entities);
}

}  // namespace
