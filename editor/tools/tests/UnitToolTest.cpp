// The unit tool through its slots on the real view: clicks, double-clicks
// and bands under the category switches, the pending press that becomes a
// drag, move and copy drags with their undo, a group that would overlap
// refused, rotation committed and cancelled, the property dialog's
// snapshots and heights as one undo step, and delete keeping the numbers.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "editor/shell/tests/RefusingMemoryControl.h"
#include "editor/tools/tests/DrawnCellQuads.h"
#include "editor/tools/tests/UnitToolSession.h"
#include "engine/device/W3Device.h"
#include "files/MemoryStream.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/win32/Win32Input.h"

namespace {

// Drives the unit tool with mouse and key calls in the order a window would send them, then
// compares entities, grid cell counts, selection and undo count. A gesture is a press, moves and a
// release; a press on an entity may stay pending until distance or the clock below makes it a
// drag. The tool draws from GetStatusText, so the drawing tests record a frame round that call and
// pick its quads or lines out by colour. Undo counts are read after the entities are placed, so
// each check measures the gesture and not the set-up.
DWORD g_dwFakeNow = 1000;
// Stands still between calls unless a test adds to the variable, so a slow machine cannot turn a
// click into a timed drag.
DWORD FakeNow() { return g_dwFakeNow; }

class UnitToolTest : public UnitToolSessionTest {
 protected:
  // Press and release fall on the same pixel with no move between them. A failed ASSERT here
  // returns from the helper and not from the calling test, whose own checks still run.
  void Click(POINT at, std::uint32_t keys = 0, bool twice = false) {
    ASSERT_TRUE(tool.OnLButtonDownEx(view, &at, at.x, at.y, keys, twice));
    tool.OnLButtonUp(view, at.x, at.y, keys, true);
  }
  static bool Selected(const SEntity* entity) { return IsEditorEntitySelected(entity); }
};

TEST_F(UnitToolTest, ADragFromAnUnselectedEntityMovesOnlyItAsOneUndoStep) {
  SEntity* a = Place(unit, 20.0f, 20.0f);
  SEntity* b = Place(unit, 24.0f, 20.0f);
  ASSERT_TRUE(a && b);
  // With b selected first, the drag has to replace the selection as well as move a; otherwise b
  // would travel along.
  Select({b});
  const std::uint32_t entries = document->undoCount;
  Drag(Pixel(20, 20), Pixel(26, 23));
  EXPECT_TRUE(Selected(a));
  EXPECT_FALSE(Selected(b));
  EXPECT_EQ(a->spPos.x, 26);
  EXPECT_EQ(a->spPos.y, 23);
  EXPECT_EQ(b->spPos.x, 24);
  // The grid keeps its own record of who stands where, so the old square must be empty and the new
  // one filled, apart from what the entity's position says.
  EXPECT_EQ(grid->CountCell(20, 20), 0);
  EXPECT_EQ(grid->CountCell(26, 23), 1);
  ASSERT_EQ(document->undoCount, entries + 1);
  document->Undo();
  EXPECT_EQ(a->spPos.x, 20);
  // The position is kept twice, as a square in spPos and as a float in fpPos; undo has to bring
  // back both.
  EXPECT_FLOAT_EQ(a->fpPos.y, 20.0f);
  EXPECT_EQ(grid->CountCell(20, 20), 1);
  EXPECT_EQ(grid->CountCell(26, 23), 0);
  document->Redo();
  EXPECT_EQ(a->spPos.x, 26);
  EXPECT_EQ(grid->CountCell(26, 23), 1);

  // A group whose move would land on another entity is refused silently.
  SEntity* blocker = Place(unit, 30.0f, 23.0f);
  ASSERT_NE(blocker, nullptr);
  Select({a, b});
  const std::uint32_t before = document->undoCount;
  // The offset is 4 columns: a would go from (26,23) to (30,23), where the blocker stands, and b
  // from (24,20) to the free (28,20). One blocked member holds back the whole group.
  Drag(Pixel(26, 23), Pixel(30, 23));
  EXPECT_EQ(a->spPos.x, 26);
  EXPECT_EQ(b->spPos.x, 24);
  EXPECT_EQ(document->undoCount, before);
}

TEST_F(UnitToolTest, ACopyDragWhoseFirstMemberWouldOverlapCopiesNothing) {
  SEntity* a = Place(unit, 20.0f, 20.0f);
  SEntity* b = Place(object, 22.0f, 20.0f);
  SEntity* blocker = Place(unit, 25.0f, 20.0f);
  ASSERT_TRUE(a && b && blocker);
  // An unusual value, so that the copy further down can be seen to carry its source's state and
  // not a fresh entity's.
  a->fHp = 7.0f;
  Select({a, b});
  const int entities = EntityCount();
  const std::uint32_t entries = document->undoCount;
  // Five columns to the right puts a on the blocker at (25,20) and b on the free (27,20). The
  // check on (27,20) shows that b is not copied alone.
  Drag(Pixel(20, 20), Pixel(25, 20), kEditKeyShift);
  EXPECT_EQ(EntityCount(), entities);
  EXPECT_EQ(document->undoCount, entries);
  EXPECT_EQ(grid->CountCell(27, 20), 0);

  // Shift told by its key message only (the release does not carry it).
  POINT from = Pixel(20, 20);
  const POINT to = Pixel(20, 25);
  ASSERT_TRUE(tool.OnLButtonDownEx(view, &from, from.x, from.y, 0, false));
  // A short move of 4 pixels comes before the Shift key, so the key arrives in the middle of the
  // gesture and has to change it from then on.
  tool.OnMouseMove(view, from.x + 4, from.y, 4, 0, kEditKeyLeftButton, true);
  tool.OnKeyDown(view, VK_SHIFT);
  tool.OnMouseMove(view, to.x, to.y, to.x - from.x - 4, to.y - from.y, kEditKeyLeftButton, true);
  // The key flags are 0 here and in the moves, so the tool must remember Shift from OnKeyDown. The
  // key goes up after the button and is therefore still held when the copy is made.
  tool.OnLButtonUp(view, to.x, to.y, 0, true);
  tool.OnKeyUp(view, VK_SHIFT);
  // Both members are copied by the offset of 5 rows, a to (20,25) and b to (22,25), and the two
  // together are one undo step.
  ASSERT_EQ(EntityCount(), entities + 2);
  EXPECT_EQ(document->undoCount, entries + 1);
  // Has to stop the test on failure, because the next line reads through the head of this cell.
  ASSERT_EQ(grid->CountCell(20, 25), 1);
  const SEntity* copy = grid->GetCellHead(20, 25)->pEntity;
  // A copy gets a number of its own; two entities with one number could not be told apart by
  // FindById.
  EXPECT_NE(copy->Id.uqId, a->Id.uqId);
  EXPECT_EQ(copy->fHp, 7.0f);
  EXPECT_EQ(grid->CountCell(22, 25), 1);
  EXPECT_EQ(a->spPos.y, 20);  // the sources stay
  document->Undo();
  EXPECT_EQ(EntityCount(), entities);
  EXPECT_EQ(grid->CountCell(20, 25), 0);
}

TEST_F(UnitToolTest, ClicksDoubleClicksAndBandsSelectUnderTheSwitches) {
  SEntity* a = Place(unit, 20.0f, 20.0f);
  SEntity* same = Place(unit, 23.0f, 21.0f);
  SEntity* other = Place(unit, 21.0f, 23.0f, 2);
  SEntity* tree = Place(object, 24.0f, 24.0f);
  SEntity* far = Place(object, 40.0f, 40.0f);
  ASSERT_TRUE(a && same && other && tree && far);
  // From here on the tool's time is the test's variable, which the held press at the end needs to
  // reach the delay exactly.
  SetUnitToolClock(FakeNow);
  // Far is selected so that the plain click has something to drop.
  Select({far});
  Click(Pixel(20, 20));
  EXPECT_TRUE(Selected(a));
  EXPECT_FALSE(Selected(far));
  EXPECT_FALSE(tool.PressPending());
  Click(Pixel(20, 20), kEditKeyShift);  // Shift on a selected entity takes it out
  EXPECT_FALSE(Selected(a));
  Click(Pixel(20, 20), 0, true);  // the same type and owner
  EXPECT_TRUE(Selected(a));
  EXPECT_TRUE(Selected(same));
  EXPECT_FALSE(Selected(other));
  EXPECT_FALSE(Selected(tree));
  // With the owner ignored, the double-click also takes the unit of owner 2. The tree stays out of
  // the check because it is of another type.
  UnitToolOptions().doubleClickSameOwner = false;
  Click(Pixel(20, 20), 0, true);
  EXPECT_TRUE(Selected(other));

  // Shift-press on an unselected entity starts a band that adds.
  Select({far});
  // The band round the screen corners of squares 19 to 25.
  POINT from = Pixel(19, 19), to = from;
  // Corners of a block of squares need not be corners of an upright rectangle on the screen, so
  // the smallest and largest x and y over all four are taken to enclose the block.
  for (POINT corner : {Pixel(25, 19), Pixel(19, 25), Pixel(25, 25)}) {
    from = {std::min(from.x, corner.x), std::min(from.y, corner.y)};
    to = {std::max(to.x, corner.x), std::max(to.y, corner.y)};
  }
  POINT at = Pixel(24, 24);
  // The same press without Shift would wait as a possible drag of the tree. With Shift on an
  // unselected entity it is a band at once, hence nothing pending.
  ASSERT_TRUE(tool.OnLButtonDownEx(view, &at, at.x, at.y, kEditKeyShift, false));
  EXPECT_FALSE(tool.PressPending());
  // Released where it was pressed, the band has no size and still adds the entity under it, while
  // far stays selected.
  tool.OnLButtonUp(view, at.x, at.y, kEditKeyShift, true);
  EXPECT_TRUE(Selected(tree));
  EXPECT_TRUE(Selected(far));
  EXPECT_FALSE(Selected(a));
  // A band from empty ground, with objects switched off: the units only.
  UnitToolOptions().objects = false;
  POINT start = from;
  // No Shift this time, so the band replaces the selection: far lies outside it and is dropped,
  // and the tree lies inside but its category is off.
  ASSERT_TRUE(tool.OnLButtonDownEx(view, &start, start.x, start.y, 0, false));
  tool.OnMouseMove(view, to.x, to.y, to.x - from.x, to.y - from.y, kEditKeyLeftButton, true);
  tool.OnLButtonUp(view, to.x, to.y, 0, true);
  EXPECT_TRUE(Selected(a));
  EXPECT_TRUE(Selected(same));
  EXPECT_TRUE(Selected(other));
  EXPECT_FALSE(Selected(tree));
  EXPECT_FALSE(Selected(far));

  // A press held 500 ms without moving is a drag (here to the same square:
  // nothing moves, no step).
  const std::uint32_t entries = document->undoCount;
  at = Pixel(20, 20);
  ASSERT_TRUE(tool.OnLButtonDownEx(view, &at, at.x, at.y, 0, false));
  // No distance and no time have passed since the press, so neither condition for a drag is met
  // and the press stays pending.
  tool.OnMouseMove(view, at.x, at.y, 0, 0, kEditKeyLeftButton, true);
  EXPECT_TRUE(tool.PressPending());
  // Moves the clock by exactly the delay, which shows that reaching the limit is enough and that
  // it need not be passed.
  g_dwFakeNow += kUnitDragDelay;
  // Elapsed time is noticed on a mouse move, even one of zero distance; the clock alone changes
  // nothing in the tool.
  tool.OnMouseMove(view, at.x, at.y, 0, 0, kEditKeyLeftButton, true);
  EXPECT_FALSE(tool.PressPending());
  EXPECT_TRUE(tool.Moving());
  // The target is the starting square, so the drag ends without an undo step that would do
  // nothing.
  tool.OnLButtonUp(view, at.x, at.y, 0, true);
  EXPECT_FALSE(tool.Moving());
  EXPECT_EQ(document->undoCount, entries);
  EXPECT_TRUE(Selected(same));  // a drag from a selected entity keeps the selection
}

TEST_F(UnitToolTest, AClickOnAParentSelectsItsChildrenAndShiftTakesOnlyTheParentOut) {
  SEntity* parent = Place(unit, 20.0f, 20.0f);
  SEntity* child = Place(unit, 30.0f, 30.0f);
  SEntity* gone = Place(object, 34.0f, 30.0f);
  SEntity* other = Place(object, 40.0f, 40.0f);
  ASSERT_TRUE(parent && child && gone && other);
  // Copied while the entity exists, since its memory must not be read after RemoveEntity.
  const EntityId goneId = gone->Id;
  g_pEditorWorld->SetChildLinks(parent, {child->Id, goneId});
  // A child deleted since: its link names nobody and selects nothing.
  g_pEditorWorld->RemoveEntity(gone);
  SetUnitToolClock(FakeNow);
  Click(Pixel(20, 20));
  EXPECT_TRUE(Selected(parent));
  EXPECT_TRUE(Selected(child));
  EXPECT_FALSE(Selected(other));
  // Selecting works on the family, taking out works on the one entity: the child stays selected
  // without its parent.
  Click(Pixel(20, 20), kEditKeyShift);
  EXPECT_FALSE(Selected(parent));
  EXPECT_TRUE(Selected(child));
  // A child clicked alone brings no parent.
  Click(Pixel(30, 30));
  EXPECT_TRUE(Selected(child));
  EXPECT_FALSE(Selected(parent));
}

TEST_F(UnitToolTest, RotationCommitsOneStepCancelsBackAndRecordsNothingWithoutTurnables) {
  SEntity* a = Place(unit, 20.0f, 20.0f, 1, 30.0f);
  SEntity* b = Place(object, 22.0f, 20.0f, 1, 0.0f);
  ASSERT_TRUE(a && b);
  Select({a, b});
  const std::uint32_t entries = document->undoCount;
  const POINT at = Pixel(20, 20);
  // Leaves the button held after turning, so each caller chooses how the rotation ends: a release
  // commits it and the right button cancels it. The press gets its own copy of the point because
  // the tool takes a pointer it may write through.
  auto turn = [&](std::uint32_t keys, int dx) {
    POINT press = at;
    ASSERT_TRUE(tool.OnLButtonDownEx(view, &press, at.x, at.y, keys, false));
    EXPECT_TRUE(tool.Rotating());
    tool.OnMouseMove(view, at.x + dx, at.y, dx, 0, keys | kEditKeyLeftButton, true);
  };
  // Neither type is turnable yet. The tool enters the rotation mode all the same, but the release
  // finds nothing turned and records no step.
  turn(kEditKeyAlt, 100);
  tool.OnLButtonUp(view, at.x, at.y, 0, true);
  EXPECT_FALSE(tool.Rotating());
  EXPECT_FLOAT_EQ(a->Dir, 30.0f);  // not turnable
  EXPECT_EQ(document->undoCount, entries);

  // The flag belongs to the type, so a becomes turnable while b, of the other type, must keep its
  // 0 degrees in the same rotation.
  SetTypeFlags(unit, kTypeFlagTurnable);
  // 100 pixels to the right give 90 degrees, or 0.9 a pixel, added to the facing at the press: 30
  // + 90 = 120.
  turn(kEditKeyAlt, 100);  // 90 degrees
  EXPECT_FLOAT_EQ(tool.RotationAngle(), 90.0f);
  EXPECT_FLOAT_EQ(a->Dir, 120.0f);
  EXPECT_FLOAT_EQ(b->Dir, 0.0f);
  // The button comes up at the pressed pixel, not 100 pixels away. The angle stays at 90 because
  // it was settled by the moves.
  tool.OnLButtonUp(view, at.x, at.y, 0, true);
  ASSERT_EQ(document->undoCount, entries + 1);
  document->Undo();
  EXPECT_FLOAT_EQ(a->Dir, 30.0f);
  document->Redo();
  EXPECT_FLOAT_EQ(a->Dir, 120.0f);

  turn(kEditKeyCtrl, 50);  // from the first entity's facing: 120 + 45
  EXPECT_FLOAT_EQ(a->Dir, 165.0f);
  // While a rotation runs the right button cancels it; with none running, the same button on a
  // selected entity opens the property dialog. The facing returns to 120, the value at this press,
  // and not to the 30 of the start.
  EXPECT_EQ(tool.OnRButtonDown(view, at.x, at.y, 0, true), kEditRightHandled);
  EXPECT_FALSE(tool.Rotating());
  EXPECT_FLOAT_EQ(a->Dir, 120.0f);
  EXPECT_EQ(document->undoCount, entries + 1);
}

// The dialog as a script: it changes the first entity's hit points and
// height and leaves the snapshot taken before, and answers as told.
class CScriptedPropertiesDialog final : public IEntityPropertiesDialog {
 public:
  // Changes the entity before it answers, even when the answer will be Cancel, so the tool has
  // something to take back. The height is written to the item and reaches the entity through the
  // tool, whereas hit points are written straight into the entity. Expects at least one item.
  int Run(HWND /*owner*/, std::vector<SEntityPropertyItem>& items) override {
    ++runs;
    seen = items.size();
    SEntityPropertyItem& item = items.front();
    // Must come before the hit points are changed: a snapshot taken after them would hold 5, and
    // neither Cancel nor undo could find the old value.
    item.snapshot = SaveEntityProperties(item.entity, false);
    item.entity->fHp = 5.0f;
    item.height += 1.5f;
    return answer;
  }
  // Read at the end of each run, so a test can change the answer between two runs of one dialog.
  int answer = IDOK;
  int runs = 0;
  std::size_t seen = 0;
};

TEST_F(UnitToolTest, ThePropertyDialogsChangesAreOneStepAndCancelTakesThemBack) {
  SEntity* a = Place(unit, 20.0f, 20.0f);
  SEntity* b = Place(unit, 22.0f, 20.0f);
  ASSERT_TRUE(a && b);
  const float hp = a->fHp, z = a->fpPos.z;
  CScriptedPropertiesDialog dialog;
  SetEntityPropertiesDialog(&dialog);
  tool.ClearSelection(view);
  // With nothing selected the key is not consumed and the dialog is not opened, so Run never sees
  // an empty list.
  EXPECT_FALSE(tool.OnKeyDown(view, VK_RETURN));
  EXPECT_EQ(dialog.runs, 0);  // nothing selected
  Select({a, b});
  const std::uint32_t entries = document->undoCount;
  dialog.answer = IDCANCEL;
  // Both selected entities reach the dialog. After Cancel the hit points come back from the
  // snapshot, the height is not applied, and no step is recorded.
  tool.OnKeyDown(view, VK_RETURN);
  EXPECT_EQ(dialog.seen, 2u);
  EXPECT_EQ(a->fHp, hp);
  EXPECT_FLOAT_EQ(a->fpPos.z, z);
  EXPECT_EQ(document->undoCount, entries);

  dialog.answer = IDOK;
  const POINT at = Pixel(20, 20);
  EXPECT_EQ(tool.OnRButtonDown(view, at.x, at.y, 0, true), kEditRightHandled);  // on a selected entity
  EXPECT_EQ(dialog.runs, 2);
  EXPECT_EQ(a->fHp, 5.0f);
  EXPECT_FLOAT_EQ(a->fpPos.z, z + 1.5f);
  // Hit points and height travel by different ways but end in one entry, so a single undo restores
  // both.
  ASSERT_EQ(document->undoCount, entries + 1);
  document->Undo();
  EXPECT_EQ(a->fHp, hp);
  EXPECT_FLOAT_EQ(a->fpPos.z, z);
  document->Redo();
  EXPECT_EQ(a->fHp, 5.0f);
  EXPECT_FLOAT_EQ(a->fpPos.z, z + 1.5f);
}

TEST_F(UnitToolTest, DeleteAndUndoKeepTheUniqueNumbers) {
  // Owner 3 is there to be recognised after the undo, where it shows that more than the position
  // was restored.
  SEntity* a = Place(unit, 20.0f, 20.0f, 3);
  SEntity* b = Place(object, 22.0f, 20.0f);
  SEntity* kept = Place(object, 24.0f, 20.0f);
  ASSERT_TRUE(a && b && kept);
  // The numbers are kept because the pointers a and b are of no use once the entities are deleted.
  const DWORD ida = a->Id.uqId, idb = b->Id.uqId;
  const std::uint32_t entries = document->undoCount;
  tool.ClearSelection(view);
  // Unlike Enter, Delete is consumed even with an empty selection, but it leaves no empty step in
  // the undo list.
  EXPECT_TRUE(tool.OnKeyDown(view, VK_DELETE));
  EXPECT_EQ(document->undoCount, entries);  // nothing selected
  Select({a, b});
  EXPECT_TRUE(tool.OnKeyDown(view, VK_DELETE));
  EXPECT_EQ(g_pEditorWorld->FindById(ida), nullptr);
  EXPECT_EQ(g_pEditorWorld->FindById(idb), nullptr);
  EXPECT_EQ(g_pEditorWorld->FindById(kept->Id.uqId), kept);
  ASSERT_EQ(document->undoCount, entries + 1);
  document->Undo();
  // Looked up again by number, since undo may build the entity at another address than a.
  SEntity* back = g_pEditorWorld->FindById(ida);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Owner, 3);
  EXPECT_EQ(grid->CountCell(20, 20), 1);
  EXPECT_NE(g_pEditorWorld->FindById(idb), nullptr);
}

// The green frames a frame of the tool draws, as their corner points.
std::vector<std::vector<SViewScreenVertex>> BandFrames(CUnitTool& tool, CEditorView* view) {
  IDirect3DDevice9* device = CEditorView::Device()->GetD3DDevice();
  // Forgets the draws recorded so far, so that the list read below holds this frame and no other.
  XxxD3DNullClearCalls();
  device->BeginScene();
  tool.GetStatusText(view, 0, 0);
  device->EndScene();
  std::vector<std::vector<SViewScreenVertex>> frames;
  for (const SXxxD3DDraw& draw : XxxD3DNullDraws()) {
    if (draw.method != "DrawPrimitiveUP" || draw.fvf != kViewScreenFvf) continue;
    // The recorded vertices are raw bytes, so their size divided by that of one vertex gives the
    // count.
    std::vector<SViewScreenVertex> v(draw.vertices.size() / sizeof(SViewScreenVertex));
    std::memcpy(v.data(), draw.vertices.data(), v.size() * sizeof(SViewScreenVertex));
    // Lines of another colour can share the vertex format; opaque green in the first vertex picks
    // out the band. The test for an empty list has to come first, as v[0] would not exist.
    if (!v.empty() && v[0].diffuse == 0xFF00FF00u) frames.push_back(v);
  }
  return frames;
}

TEST_F(UnitToolTest, TheRubberBandIsAGreenFrameOnceItIsMoreThanTwoPixelsWideOrHigh) {
  // A press where no entity stands starts the band.
  POINT at{300, 200};
  ASSERT_TRUE(tool.OnLButtonDownEx(view, &at, at.x, at.y, 0, false));
  ASSERT_FALSE(tool.PressPending());
  // Mouse positions count from the view's corner and the drawn vertices from the render target's,
  // so the viewport's left and top are added to what is expected.
  const RECT port = view->Viewport();
  const struct {
    int dx, dy;
    bool drawn;
  } cases[] = {{2, 2, false}, {-2, 0, false}, {0, 0, false}, {3, 0, true},
               {0, -3, true}, {3, 3, true},  {-40, 25, true}};
  // All rows belong to one press: the band keeps its anchor while the far corner jumps about, also
  // to the left of the anchor and above it.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    // The distances passed are 0 on purpose, so the frame can follow from the absolute position
    // alone.
    tool.OnMouseMove(view, at.x + c.dx, at.y + c.dy, 0, 0, kEditKeyLeftButton, true);
    const std::vector<std::vector<SViewScreenVertex>> frames = BandFrames(tool, view);
    if (!c.drawn) {
      EXPECT_TRUE(frames.empty());
      continue;
    }
    ASSERT_EQ(frames.size(), 1u);
    const std::vector<SViewScreenVertex>& v = frames[0];
    ASSERT_EQ(v.size(), 5u);  // the four sides, closed
    // For the row -40, 25 the sides run from x 260 to 300 and y 200 to 225, before the viewport's
    // offset: a band dragged backwards still has its left side left.
    const float l = float(std::min(at.x, at.x + c.dx) + port.left), r = float(std::max(at.x, at.x + c.dx) + port.left);
    const float t = float(std::min(at.y, at.y + c.dy) + port.top), b = float(std::max(at.y, at.y + c.dy) + port.top);
    const float expected[5][2] = {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(v[i].x, expected[i][0]) << i;
      EXPECT_EQ(v[i].y, expected[i][1]) << i;
      // The vertices are already in screen coordinates, so no perspective may be applied to them.
      EXPECT_EQ(v[i].rhw, 1.0f);
      EXPECT_EQ(v[i].specular, 0xFF000000u);
    }
  }
  // Released, the band is gone.
  tool.OnLButtonUp(view, at.x - 40, at.y + 25, 0, true);
  EXPECT_TRUE(BandFrames(tool, view).empty());
  // Lighting and the depth test are on again after the frame.
  tool.OnLButtonDownEx(view, &at, at.x, at.y, 0, false);
  tool.OnMouseMove(view, at.x + 10, at.y + 10, 0, 0, kEditKeyLeftButton, true);
  // Makes sure a band was really drawn, since otherwise the render states below would prove
  // nothing.
  ASSERT_EQ(BandFrames(tool, view).size(), 1u);
  // Both start at 0 so that a read which fills nothing in cannot pass for TRUE.
  DWORD lighting = 0, depth = 0;
  CEditorView::Device()->GetRenderStateCached(D3DRS_LIGHTING, &lighting);
  CEditorView::Device()->GetRenderStateCached(D3DRS_ZENABLE, &depth);
  EXPECT_EQ(lighting, static_cast<DWORD>(TRUE));
  EXPECT_EQ(depth, static_cast<DWORD>(TRUE));
  tool.OnLButtonUp(view, at.x + 10, at.y + 10, 0, true);
}

// The view's preview marks among the cell quads of a frame of the tool at
// the pixel: green where an entity may stand, red where not.
std::vector<SDrawnCellQuad> PreviewQuads(CUnitTool& tool, CEditorView* view, POINT at) {
  std::vector<SDrawnCellQuad> marks;
  for (const SDrawnCellQuad& quad : DrawnCellQuads(view, DrawsInFrame([&] { tool.GetStatusText(view, at.x, at.y); })))
    if (quad.colour == 0x3000FF00u || quad.colour == 0xFFFF0000u) marks.push_back(quad);
  // Drawing order is left open; sorted by row and then column, marks[0] is the left member of a
  // group lying in one row.
  std::sort(marks.begin(), marks.end(), [](const SDrawnCellQuad& l, const SDrawnCellQuad& r) {
    return l.y != r.y ? l.y < r.y : l.x < r.x;
  });
  return marks;
}

TEST_F(UnitToolTest, ADragShowsThePreviewOfEveryMemberAtItsTargetWithTheGroupsOwnSquaresFree) {
  // Squares in the middle of the view, so that the cursor stays inside it.
  const LONG* v = view->VisibleRange();
  // Starting 3 left of the middle leaves room for the longest drag: a goes to x0 + 6 and b to x0 +
  // 7, 4 right of the middle.
  const LONG x0 = (v[0] + v[2]) / 2 - 3, row = (v[1] + v[3]) / 2;
  SEntity* a = Place(unit, float(x0), float(row));
  SEntity* b = Place(unit, float(x0 + 1), float(row));
  SEntity* blocker = Place(unit, float(x0 + 4), float(row));
  ASSERT_TRUE(a && b && blocker);
  constexpr D3DCOLOR kFree = 0x3000FF00u, kBlocked = 0xFFFF0000u;
  // The blocker stands at x0 + 4. Column 1 sends a to x0 + 1 and b to x0 + 2, so moving and
  // copying differ just by whether b still holds x0 + 1. Column 3 sends b onto the blocker, and
  // column 6 passes both beyond it.
  const struct {
    std::uint32_t keys;
    LONG column;               // a's target from x0; b's is the square to its right
    D3DCOLOR first, second;    // their marks
    const char* refusal;
  } cases[] = {
      {0, 1, kFree, kFree, ""},                             // a onto b's square: b moves away too
      {kEditKeyShift, 1, kBlocked, kFree, "Can't copy here!"},  // a copy leaves b where it is
      {0, 3, kFree, kBlocked, "Can't move here!"},          // b onto the blocker
      {kEditKeyShift, 6, kFree, kFree, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keys << " to " << c.column);
    Select({a, b});
    POINT from = Pixel(x0, row);
    const POINT to = Pixel(x0 + c.column, row);
    ASSERT_TRUE(tool.OnLButtonDownEx(view, &from, from.x, from.y, c.keys, false));
    tool.OnMouseMove(view, from.x + 4, from.y, 4, 0, c.keys | kEditKeyLeftButton, true);
    tool.OnMouseMove(view, to.x, to.y, to.x - from.x - 4, to.y - from.y, c.keys | kEditKeyLeftButton, true);
    ASSERT_FALSE(tool.PressPending());
    // The preview goes by the real cursor as well as by the point it is given: further down the
    // same point with the cursor outside draws nothing.
    PutCursor(to.x, to.y);
    const std::vector<SDrawnCellQuad> marks = PreviewQuads(tool, view, to);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].x, x0 + c.column);
    EXPECT_EQ(marks[1].x, x0 + c.column + 1);
    EXPECT_EQ(marks[0].y, row);
    EXPECT_EQ(marks[1].y, row);
    EXPECT_EQ(marks[0].colour, c.first);
    EXPECT_EQ(marks[1].colour, c.second);
    // A free target may leave some other status text standing, so the check without a refusal
    // rules out the two messages instead of asking for an empty one.
    const auto expectRefusal = [&] {
      if (*c.refusal != 0) {
        EXPECT_EQ(StatusMessage(), c.refusal);
      } else {
        EXPECT_NE(StatusMessage(), "Can't move here!");
        EXPECT_NE(StatusMessage(), "Can't copy here!");
      }
    };
    expectRefusal();
    // The group's squares are its own again after the preview.
    EXPECT_EQ(grid->CountCell(x0, row), 1);
    EXPECT_EQ(grid->CountCell(x0 + 1, row), 1);
    // Off the view nothing is drawn and the answer stays.
    PutCursor(-40, -40);
    EXPECT_TRUE(PreviewQuads(tool, view, to).empty());
    expectRefusal();
    // Drops the drag without a release, so nothing is committed and each row starts with a and b
    // on their first squares.
    tool.ResetModes(view);
  }
  EXPECT_EQ(a->spPos.x, x0);
  EXPECT_EQ(b->spPos.x, x0 + 1);
}

TEST_F(UnitToolTest, OnceTheFeedbackShowsTheCursorTellsMoveFromCopyAndOnlyAMoveSetsTheDragSwitches) {
  const LONG* v = view->VisibleRange();
  const LONG x0 = (v[0] + v[2]) / 2 - 3, row = (v[1] + v[3]) / 2;
  SEntity* a = Place(unit, float(x0), float(row));
  ASSERT_NE(a, nullptr);
  Select({a});
  POINT from = Pixel(x0, row);
  const POINT to = Pixel(x0 + 2, row);
  const auto cursorId = [] { return XxxCursorId(GetCursor()); };
  // Packs the two switches into one number: 3 means both on, 0 both off, and 1 or 2 would show one
  // set without the other.
  const auto switches = [] { return g_RendererDragSwitches[0] + 2 * g_RendererDragSwitches[1]; };
  ASSERT_TRUE(tool.OnLButtonDownEx(view, &from, from.x, from.y, 0, false));
  tool.OnMouseMove(view, to.x, to.y, to.x - from.x, 0, kEditKeyLeftButton, true);
  // Before any feedback the arrow stays.
  EXPECT_EQ(XxxCursorId(GetCursor()), XxxCursorId(LoadCursorA(nullptr, IDC_ARROW)));
  EXPECT_EQ(switches(), 0);
  // The feedback the cursor waits for. Before this call the drag already runs, yet cursor and
  // switches are as at rest.
  tool.GetStatusText(view, to.x, to.y);
  // Move, copy and move again within one drag: the last row shows that letting go of Shift
  // restores both the cursor and the switches.
  const struct {
    std::uint32_t keys;
    WORD cursor;
    int switches;
  } cases[] = {{0, 136, 3}, {kEditKeyShift, 268, 0}, {0, 136, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    tool.OnMouseMove(view, to.x, to.y, 0, 0, c.keys | kEditKeyLeftButton, true);
    EXPECT_EQ(cursorId(), c.cursor);
    EXPECT_EQ(switches(), c.switches);
  }
  // Released without Shift after the last row, so the drag ends as a move and a is 2 columns on.
  tool.OnLButtonUp(view, to.x, to.y, 0, true);
  // The arrow is checked after a move with no button held.
  tool.OnMouseMove(view, to.x, to.y, 0, 0, 0, true);
  EXPECT_EQ(cursorId(), XxxCursorId(LoadCursorA(nullptr, IDC_ARROW)));
  EXPECT_EQ(switches(), 0);
  EXPECT_EQ(a->spPos.x, x0 + 2);
}

TEST_F(UnitToolTest, WhenTheUndoListRefusesAMoveCopyTurnOrDeleteChangesNothing) {
  SEntity* a = Place(unit, 20.0f, 20.0f, 1, 30.0f);
  SEntity* b = Place(unit, 22.0f, 20.0f, 1, 0.0f);
  ASSERT_TRUE(a && b);
  SetTypeFlags(unit, kTypeFlagTurnable);
  const DWORD ida = a->Id.uqId, idb = b->Id.uqId;
  const int entities = EntityCount();
  const std::uint32_t entries = document->undoCount;
  CRefusingMemoryScope scope;
  CRefusingMemoryControl& refusing = scope.Control();
  const POINT at = Pixel(20, 20);
  // A drag up to the release, which comes with the undo list refusing.
  const auto drag = [&](POINT to, std::uint32_t keys) {
    POINT from = at;
    ASSERT_TRUE(tool.OnLButtonDownEx(view, &from, from.x, from.y, keys, false));
    tool.OnMouseMove(view, to.x, to.y, to.x - from.x, to.y - from.y, keys | kEditKeyLeftButton, true);
    refusing.failing = true;
    tool.OnLButtonUp(view, to.x, to.y, keys, true);
  };
  const struct {
    const char* name;
    std::function<void()> run;
  } cases[] = {
      {"move", [&] { drag(Pixel(25, 21), 0); }},
      {"copy", [&] { drag(Pixel(25, 21), kEditKeyShift); }},
      {"turn",
       [&] {
         POINT press = at;
         ASSERT_TRUE(tool.OnLButtonDownEx(view, &press, at.x, at.y, kEditKeyAlt, false));
         tool.OnMouseMove(view, at.x + 100, at.y, 100, 0, kEditKeyAlt | kEditKeyLeftButton, true);
         // 30 + 90 degrees. Without this check a turn that never happened would pass as one that
         // was taken back.
         ASSERT_FLOAT_EQ(a->Dir, 120.0f);  // turned while the button is held
         refusing.failing = true;
         tool.OnLButtonUp(view, at.x, at.y, 0, true);
       }},
      {"delete",
       [&] {
         refusing.failing = true;
         // The key counts as handled even though the deletion was refused.
         EXPECT_TRUE(tool.OnKeyDown(view, VK_DELETE));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Select({a, b});
    c.run();
    // Ends the refusal before the checks and before the next row selects its entities again.
    refusing.failing = false;
    // Compares addresses too: the refused action must leave the very same entities, not ones built
    // anew under the old numbers.
    ASSERT_EQ(g_pEditorWorld->FindById(ida), a);
    ASSERT_EQ(g_pEditorWorld->FindById(idb), b);
    EXPECT_EQ(a->spPos.x, 20);
    EXPECT_EQ(b->spPos.x, 22);
    EXPECT_FLOAT_EQ(a->Dir, 30.0f);
    EXPECT_FLOAT_EQ(b->Dir, 0.0f);
    EXPECT_EQ(grid->CountCell(20, 20), 1);
    EXPECT_EQ(grid->CountCell(22, 20), 1);
    EXPECT_EQ(grid->CountCell(25, 21), 0);
    EXPECT_EQ(EntityCount(), entities);
    EXPECT_EQ(document->undoCount, entries);
    // A recording left open by the failed action would swallow the next one's changes.
    EXPECT_FALSE(document->IsRecordingUndo());
  }
}

}  // namespace
