// Drag and drop of tree-list subtrees: the drop rules by zone and
// permission bits, the hover expand and collapse, the drag data block
// (written by hand where the reader is tested) and the state after a drag
// that ends without a drop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/controls/TreeListCtrl.h"
#include "editor/controls/tests/TreeListTestFixture.h"
#include "platform/mfc/MfcArchive.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32TestInput.h"

namespace {

using treelisttest::EditorPump;
using treelisttest::TreeListFixture;

// A drag data block made byte by byte.
struct SDragBytes {
  std::vector<BYTE> bytes;
  SDragBytes& U8(BYTE v) {
    bytes.push_back(v);
    return *this;
  }
  SDragBytes& U16(WORD v) { return U8(static_cast<BYTE>(v)).U8(static_cast<BYTE>(v >> 8)); }
  SDragBytes& U32(DWORD v) { return U16(static_cast<WORD>(v)).U16(static_cast<WORD>(v >> 16)); }
  SDragBytes& Str(const std::string& text) {
    // The length prefix grows with the text: up to 254 it is one byte, up to 65,533 it is 0xFF and
    // a WORD, and beyond that 0xFF, 0xFFFF and a DWORD. A WORD of 0xFFFE cannot be a length
    // because it marks 16-bit text, which is why the second limit is below it.
    if (text.size() < 255) {
      U8(static_cast<BYTE>(text.size()));
    } else if (text.size() < 0xFFFE) {
      U8(0xFF).U16(static_cast<WORD>(text.size()));
    } else {
      U8(0xFF).U16(0xFFFF).U32(static_cast<DWORD>(text.size()));
    }
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
  // A record of a two-column control.
  SDragBytes& Record(DWORD unique, DWORD flags, DWORD kind, DWORD data, DWORD depth, const std::string& name,
                     const std::string& value = "", DWORD pointer = 0) {
    // Five DWORDs, the expanded byte, the image WORD and an empty string come first, then for both
    // columns a text with two DWORDs, and one DWORD at the end. With the name "a" and no value
    // that makes 24 + 10 + 9 + 4 = 47 bytes.
    U32(unique).U32(flags).U32(kind).U32(data).U32(depth).U8(1).U16(0).Str("");
    Str(name).U32(0x000001).U32(0xFFFFFF);
    Str(value).U32(0x000002).U32(0xEEEEEE);
    return U32(pointer);
  }
  // Five DWORDs, with the columns at offset 0, the record count at 4 and the token at 8. The test
  // of bad blocks patches a written block at these offsets.
  SDragBytes& Header(DWORD columns, DWORD count, DWORD token) { return U32(columns).U32(count).U32(token).U32(0).U32(0); }
};

// Returns the block as a plain vector, so that tests can cut and patch it. The token has to come
// from OpenDrag on the same list, since the reader refuses a token that is not the running drag's.
std::vector<BYTE> WriteBlock(CTreeListCtrl& list, TLitem* item, DWORD token) {
  CSharedFile file;
  {
    CArchive archive(&file, CArchive::store, 4096);
    list.WriteDragData(item, token, archive);
    // The archive buffers up to 4096 bytes, so it must be closed before Detach takes the memory
    // from the file; otherwise the end of the block would be missing.
    archive.Close();
  }
  HGLOBAL block = file.Detach();
  const auto* data = static_cast<const BYTE*>(GlobalLock(block));
  std::vector<BYTE> bytes(data, data + GlobalSize(block));
  GlobalUnlock(block);
  GlobalFree(block);
  return bytes;
}

// m_list from the base is the source and m_other the target of a drag between two controls.
// Neither has a window until a test calls MakeDropList or MakeOther, so tests within one list
// leave m_other uncreated.
class TreeListDragDropTest : public TreeListFixture {
 protected:
  void TearDown() override {
    if (m_other.GetSafeHwnd() != nullptr) m_other.DestroyWindow();
    TreeListFixture::TearDown();
  }
  void MakeOther() {
    ASSERT_TRUE(m_other.Create(WS_VISIBLE, CRect(200, 0, 350, 200), &m_parent, 78));
    m_other.Init(2, 0x0012, 0, 16, 16, true, "VornaTreeListTest");
    m_other.InsertColumn(nullptr, 0, "Name", 100);
    m_other.InsertColumn(nullptr, 1, "Value", 50);
  }
  // The flags hold the permission and placement bits that the drop rules read from the dragged
  // item. They are written after InsertItem, as is the user data; items are expanded by default so
  // that their children take up rows.
  TLitem* Add(CTreeListCtrl& list, const char* name, TLitem* parent, int kind, DWORD flags, int data = 0,
              bool expanded = true) {
    TLitem* item = list.InsertItem(nullptr, name, parent, expanded, kind, 0, nullptr);
    item->m_dwFlags = flags;
    item->m_nUserData = data;
    return item;
  }
  // A point in a zone of a row: depth gives the indentation; zone is
  // "before", "after", "into" or "replace" in the copy or move layout.
  CPoint At(int row, int depth, const std::string& zone, bool copy) {
    // The text starts 14 pixels further right per level: 19, 33, 47. At depth 0 a quarter is (100
    // - 19) / 4 = 20 pixels, at depth 1 it is 67 / 4 = 16. A wrong depth can therefore put the
    // point in another zone.
    const int left = 14 * depth + 19;
    const int w = (100 - left) / 4;
    const int top = XXX_HEADER_HEIGHT + row * XXX_LISTVIEW_ROW_HEIGHT;
    const int upper = top + 2;
    const int lower = top + XXX_LISTVIEW_ROW_HEIGHT - 2;
    if (zone == "into") return {left + 3 * w, upper};
    if (zone == "replace") return {left + w / 2, upper};
    // A copy gives the first quarter to "replace", so before and after move to the second: 19 + 20
    // + 10 = 49 at depth 0. For a move the first half is free and 19 + 10 = 29 will do.
    const int x = copy ? left + w + w / 2 : left + w / 2;
    return {x, zone == "before" ? upper : lower};
  }
  // Drags an item from one control over a point of another (or the same):
  // the effect there; with drop, also drops and ends the drag.
  DROPEFFECT Drag(CTreeListCtrl& from, TLitem* item, CTreeListCtrl& to, CPoint point, bool copy, bool drop) {
    const DWORD token = from.OpenDrag(item);
    const std::vector<BYTE> block = WriteBlock(from, item, token);
    to.ReadDragData(block.data(), block.size());
    const DROPEFFECT effect = to.DragOverAt(point, copy);
    // A refused drop takes the other branch even when drop is set, so the drag still ends before
    // the next call. After a dropped move the item pointer must not be used again, since the
    // original is gone from its old place.
    if (drop && effect != DROPEFFECT_NONE) {
      to.DropAt(point);
      from.FinishDrag(effect);
    } else {
      to.DragLeave();
      from.FinishDrag(DROPEFFECT_NONE);
    }
    return effect;
  }
  static std::vector<std::string> Names(const TLitem* parent) {
    std::vector<std::string> names;
    for (int i = 0; i < parent->GetChildCount(); ++i) names.emplace_back(parent->GetChild(i)->GetText(0).GetString());
    return names;
  }

  treelisttest::CRecordingTreeList m_other;
};

void MakeDropList(CTreeListCtrl& list, CWnd& parent) {
  ASSERT_TRUE(list.Create(WS_VISIBLE, CRect(0, 0, 150, 200), &parent, 77));
  list.Init(2, 0x0012, 0, 16, 16, true, "VornaTreeListTest");
  list.InsertColumn(nullptr, 0, "Name", 100);
  list.InsertColumn(nullptr, 1, "Value", 50);
}

TEST_F(TreeListDragDropTest, TheZonesOfARowForMovesAndCopies) {
  MakeDropList(m_list, m_parent);
  Add(m_list, "top", nullptr, 1, 0x00010101u);
  // Text area of a top-level item: 19 .. 100, quarters of 20 pixels.
  struct SCase {
    int x;
    int y;
    bool copy;
    BYTE zone;
  };
  const int top = XXX_HEADER_HEIGHT;
  // Traced for a move: x 19 to 58 is before or after, split at 8 pixels below the row's top, and
  // 59 to 99 is into. A copy uses 19 to 38 for replace and 39 to 58 for before or after. At 18 and
  // 100 the point is outside the text and the zone is 0.
  const SCase cases[] = {
      {18, top + 2, false, 0},           {19, top + 2, false, TLDROP_BEFORE},   {58, top + 7, false, TLDROP_BEFORE},
      {58, top + 8, false, TLDROP_AFTER}, {59, top + 2, false, TLDROP_INTO},    {99, top + 15, false, TLDROP_INTO},
      {100, top + 2, false, 0},          {19, top + 2, true, TLDROP_REPLACE},   {38, top + 15, true, TLDROP_REPLACE},
      {39, top + 2, true, TLDROP_BEFORE}, {58, top + 8, true, TLDROP_AFTER},    {59, top + 8, true, TLDROP_INTO},
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(m_list.DropZoneAt(0, CPoint(c.x, c.y), c.copy), c.zone) << c.x << "," << c.y << " copy " << c.copy;
  }
}

TEST_F(TreeListDragDropTest, OnItselfOnlyACopyBeforeOrAfterIsAllowed) {
  MakeDropList(m_list, m_parent);
  // Moving and copying before, same kind only.
  TLitem* item = Add(m_list, "self", nullptr, 4, 0x00000303u);
  EXPECT_EQ(Drag(m_list, item, m_list, At(0, 0, "before", true), true, false), DROPEFFECT_COPY);
  EXPECT_EQ(m_list.GetDropState(), 0);  // cleared by the end of the drag
  EXPECT_EQ(Drag(m_list, item, m_list, At(0, 0, "before", false), false, false), DROPEFFECT_NONE);
  EXPECT_EQ(Drag(m_list, item, m_list, At(0, 0, "into", true), true, false), DROPEFFECT_NONE);
  // The copy lands before the item, with a new unique number.
  const DWORD number = item->m_dwUniqueNumber;
  EXPECT_EQ(Drag(m_list, item, m_list, At(0, 0, "before", true), true, true), DROPEFFECT_COPY);
  ASSERT_EQ(m_list.GetRoot()->GetChildCount(), 2);
  EXPECT_EQ(m_list.GetRoot()->GetChild(1), item);
  EXPECT_NE(m_list.GetRoot()->GetChild(0)->m_dwUniqueNumber, number);
  EXPECT_EQ(m_list.GetSelectedItem(), m_list.GetRoot()->GetChild(0));
}

// The flags are the same set that lets a move into another item of kind 1 succeed in the test of
// unique numbers. The refusal here therefore comes from the ancestry: a parent moved below itself
// would cut its subtree off from the root.
TEST_F(TreeListDragDropTest, AParentIsRefusedOverItsDescendantsInEveryZone) {
  MakeDropList(m_list, m_parent);
  TLitem* parent = Add(m_list, "parent", nullptr, 1, 0x00FF7F7Fu);
  TLitem* child = Add(m_list, "child", parent, 1, 0x00FF7F7Fu);
  Add(m_list, "grandchild", child, 1, 0x00FF7F7Fu);
  for (int row = 1; row <= 2; ++row) {
    for (const char* zone : {"before", "after", "into", "replace"}) {
      for (bool copy : {false, true}) {
        if (!copy && std::string(zone) == "replace") continue;
        EXPECT_EQ(Drag(m_list, parent, m_list, At(row, row, zone, copy), copy, false), DROPEFFECT_NONE)
            << row << " " << zone << " " << copy;
      }
    }
  }
  EXPECT_EQ(m_list.GetItemCountTotal(), 3);
}

struct SRuleCase {
  const char* name;
  DWORD flags;
  int kind;
  int data;
  const char* zone;
  bool copy;
  DROPEFFECT effect;
};

TEST_F(TreeListDragDropTest, PermissionBitsDecideByZoneKindAndUserData) {
  MakeDropList(m_list, m_parent);
  MakeOther();
  // Target: a top-level item of kind 5 with user data 9.
  Add(m_other, "target", nullptr, 5, 0x00010101u, 9);
  // The target has kind 5 and data 9, so a dragged kind 5 matches by kind and data 9 by user data.
  // With 0x0B, kind 5 and data 1 may move before, while kind 3 and data 9 may not: the kind
  // decides. With 0x00050000 it is the other way round for a replacing copy, and with 0x00010101
  // such a copy needs neither match.
  const SRuleCase cases[] = {
      {"new item replaces", 0x00010101u, 3, 1, "replace", true, DROPEFFECT_COPY},
      {"new item not before", 0x00010101u, 3, 1, "before", false, DROPEFFECT_NONE},
      {"new item not after", 0x00010101u, 3, 1, "after", false, DROPEFFECT_NONE},
      {"new item not into", 0x00010101u, 3, 1, "into", false, DROPEFFECT_NONE},
      {"new item not copied before", 0x00010101u, 3, 1, "before", true, DROPEFFECT_NONE},
      {"new item not copied into", 0x00010101u, 3, 1, "into", true, DROPEFFECT_NONE},
      {"0B before same kind", 0x0000000Bu, 5, 1, "before", false, DROPEFFECT_MOVE},
      {"0B after same kind", 0x0000000Bu, 5, 1, "after", false, DROPEFFECT_MOVE},
      {"0B before other kind", 0x0000000Bu, 3, 9, "before", false, DROPEFFECT_NONE},
      {"0B not into", 0x0000000Bu, 5, 1, "into", false, DROPEFFECT_NONE},
      {"0B not copied", 0x0000000Bu, 5, 1, "before", true, DROPEFFECT_NONE},
      {"0B no replace", 0x0000000Bu, 5, 1, "replace", true, DROPEFFECT_NONE},
      {"replace same kind", 0x00030000u, 5, 1, "replace", true, DROPEFFECT_COPY},
      {"replace other kind", 0x00030000u, 3, 9, "replace", true, DROPEFFECT_NONE},
      {"replace same data", 0x00050000u, 3, 9, "replace", true, DROPEFFECT_COPY},
      {"replace other data", 0x00050000u, 5, 1, "replace", true, DROPEFFECT_NONE},
      {"into by data", 0x00000041u, 3, 9, "into", false, DROPEFFECT_MOVE},
      {"into by data refused", 0x00000041u, 3, 8, "into", false, DROPEFFECT_NONE},
  };
  for (const SRuleCase& c : cases) {
    TLitem* item = Add(m_list, "dragged", nullptr, c.kind, c.flags, c.data);
    EXPECT_EQ(Drag(m_list, item, m_other, At(0, 0, c.zone, c.copy), c.copy, false), c.effect) << c.name;
    m_list.DeleteAllItems();
  }
  EXPECT_EQ(Names(m_other.GetRoot()), std::vector<std::string>{"target"});
}

TEST_F(TreeListDragDropTest, APageCanAllowIntoByTheSourceParentsKind) {
  MakeDropList(m_list, m_parent);
  MakeOther();
  Add(m_other, "target", nullptr, 5, 0x00010101u, 9);
  TLitem* home = Add(m_list, "home", nullptr, 5, 0x00010101u, 0);
  // Kind 2 and data 0 match neither the target's kind 5 nor its data 9. Bit 24 brings in the
  // parent instead: "home" has kind 5 like the target, so into is allowed, but before is not.
  TLitem* item = Add(m_list, "dragged", home, 2, 0x01000001u, 0);
  EXPECT_EQ(Drag(m_list, item, m_other, At(0, 0, "into", false), false, false), DROPEFFECT_MOVE);
  EXPECT_EQ(Drag(m_list, item, m_other, At(0, 0, "before", false), false, false), DROPEFFECT_NONE);
}

TEST_F(TreeListDragDropTest, PlacementIntoATargetFollowsBits27To30) {
  MakeDropList(m_list, m_parent);
  MakeOther();
  TLitem* target = Add(m_other, "target", nullptr, 2, 0x00010101u);
  // The children differ so that the placement rules give different answers: user data 3 is found
  // at c alone, kind 2 first at b and last at c.
  Add(m_other, "a", target, 1, 0x00010101u, 1);
  Add(m_other, "b", target, 2, 0x00010101u, 2);
  Add(m_other, "c", target, 2, 0x00010101u, 3);
  struct SCase {
    DWORD placement;
    std::vector<std::string> names;
  };
  // Bits 28 to 30 form a number: 1 and 2 put the item before the first match by data or by kind, 3
  // and 4 after the last one. Bit 27 alone means first. In the final case, 0x48000000, a match by
  // kind is found, so bit 27 has no effect.
  const SCase cases[] = {
      {0x00000000u, {"a", "b", "c", "new"}},
      {0x08000000u, {"new", "a", "b", "c"}},
      {0x10000000u, {"a", "b", "new", "c"}},  // before the first with user data 3
      {0x20000000u, {"a", "new", "b", "c"}},  // before the first of kind 2
      {0x30000000u, {"a", "b", "c", "new"}},  // after the last with user data 3
      {0x40000000u, {"a", "b", "c", "new"}},  // after the last of kind 2
      {0x48000000u, {"a", "b", "c", "new"}},
  };
  for (const SCase& c : cases) {
    TLitem* item = Add(m_list, "new", nullptr, 2, 0x00002101u | c.placement, 3);
    EXPECT_EQ(Drag(m_list, item, m_other, At(0, 0, "into", true), true, true), DROPEFFECT_COPY) << c.placement;
    EXPECT_EQ(Names(target), c.names) << std::hex << c.placement;
    m_other.DeleteItem(m_other.FindChildByText(target, "new", 0), true);
    m_list.DeleteAllItems();
  }
  // No child matches: first child with bit 27, else last.
  Add(m_list, "odd", nullptr, 2, 0x18002101u, 77);
  // User data 77 is not among 1, 2 and 3, so the number 1 in bits 28 to 30 finds no match and bit
  // 27 decides: 0x18000000 holds both.
  Drag(m_list, m_list.GetRoot()->GetChild(0), m_other, At(0, 0, "into", true), true, true);
  EXPECT_EQ(Names(target), (std::vector<std::string>{"odd", "a", "b", "c"}));
}

TEST_F(TreeListDragDropTest, AMoveWithinOneControlKeepsTheUniqueNumbers) {
  MakeDropList(m_list, m_parent);
  TLitem* first = Add(m_list, "first", nullptr, 1, 0x00FF7F7Fu);
  TLitem* moved = Add(m_list, "moved", nullptr, 1, 0x00FF7F7Fu);
  TLitem* child = Add(m_list, "child", moved, 1, 0x00FF7F7Fu);
  const DWORD movedNumber = moved->m_dwUniqueNumber;
  const DWORD childNumber = child->m_dwUniqueNumber;
  // Into "first" (row 0): the subtree moves there and the original goes.
  EXPECT_EQ(Drag(m_list, moved, m_list, At(0, 0, "into", false), false, true), DROPEFFECT_MOVE);
  EXPECT_EQ(Names(m_list.GetRoot()), std::vector<std::string>{"first"});
  ASSERT_EQ(first->GetChildCount(), 1);
  TLitem* now = first->GetChild(0);
  EXPECT_EQ(now->m_dwUniqueNumber, movedNumber);
  ASSERT_EQ(now->GetChildCount(), 1);
  EXPECT_EQ(now->GetChild(0)->m_dwUniqueNumber, childNumber);
  EXPECT_EQ(m_list.GetItemCountTotal(), 3);
  // A copy gets new numbers.
  EXPECT_EQ(Drag(m_list, now, m_list, At(0, 0, "into", true), true, true), DROPEFFECT_COPY);
  ASSERT_EQ(first->GetChildCount(), 2);
  EXPECT_NE(first->GetChild(1)->m_dwUniqueNumber, movedNumber);
  EXPECT_NE(first->GetChild(1)->GetChild(0)->m_dwUniqueNumber, childNumber);
  // The two copied items must also differ from one another, not just from their originals; a
  // single new number given to the whole subtree would fail here.
  EXPECT_NE(first->GetChild(1)->m_dwUniqueNumber, first->GetChild(1)->GetChild(0)->m_dwUniqueNumber);
}

TEST_F(TreeListDragDropTest, AMoveToAnotherControlTakesTheSubtreeAndItsValues) {
  MakeDropList(m_list, m_parent);
  MakeOther();
  TLitem* target = Add(m_other, "target", nullptr, 1, 0x00010101u);
  int value = 41;
  TLitem* moved = Add(m_list, "moved", nullptr, 1, 0x00000021u);
  // The address of a local will do, because the test compares the pointer and does not read
  // through it. Text, colour and tooltip are set as well, so that a field lost on the way shows
  // up.
  moved->m_pValue = &value;
  moved->SetText(1, "41");
  moved->SetTextColor(1, 0x123456);
  moved->m_ToolTip = "tip";
  Add(m_list, "child", moved, 1, 0x00000021u);
  EXPECT_EQ(Drag(m_list, moved, m_other, At(0, 0, "into", false), false, true), DROPEFFECT_MOVE);
  EXPECT_EQ(m_list.GetItemCountTotal(), 0);
  ASSERT_EQ(target->GetChildCount(), 1);
  TLitem* now = target->GetChild(0);
  EXPECT_EQ(now->m_pValue, &value);
  EXPECT_EQ(now->GetText(1), CString("41"));
  EXPECT_EQ(now->GetTextColor(1), 0x123456u);
  EXPECT_EQ(now->m_ToolTip, CString("tip"));
  EXPECT_EQ(Names(now), std::vector<std::string>{"child"});
  EXPECT_EQ(m_other.GetSelectedItem(), now);
}

TEST_F(TreeListDragDropTest, ReplacingKeepsTheNameWithBit19AndDropsTheTargetsChildren) {
  MakeDropList(m_list, m_parent);
  MakeOther();
  TLitem* target = Add(m_other, "target", nullptr, 5, 0x00010101u);
  Add(m_other, "old", target, 1, 0x00010101u);
  // Bit 16 without 17 and 18 allows a replacing copy whatever the kind or data, here 6 over 5; bit
  // 19 makes the target keep its name in column 0.
  TLitem* item = Add(m_list, "source", nullptr, 6, 0x00090101u);
  item->SetText(1, "value");
  Add(m_list, "new child", item, 1, 0x00010101u);
  EXPECT_EQ(Drag(m_list, item, m_other, At(0, 0, "replace", true), true, true), DROPEFFECT_COPY);
  EXPECT_EQ(target->GetText(0), CString("target"));
  EXPECT_EQ(target->GetText(1), CString("value"));
  EXPECT_EQ(target->m_nKind, 6);
  // target is still the same object after the drop: its fields and children are exchanged in
  // place, so "old" is gone and the pointer stays usable.
  EXPECT_EQ(Names(target), std::vector<std::string>{"new child"});
  EXPECT_EQ(m_list.GetItemCountTotal(), 2);  // a copy leaves the source
}

TEST_F(TreeListDragDropTest, HoveringExpandsAfter500AndCollapsesAfter2000Milliseconds) {
  MakeDropList(m_list, m_parent);
  MakeOther();
  TLitem* closed = Add(m_other, "closed", nullptr, 5, 0x00010101u, 0, false);
  Add(m_other, "inside", closed, 5, 0x00010101u);
  // 0x41 permits a move into an item with the same user data; both sides have 0 here.
  TLitem* item = Add(m_list, "dragged", nullptr, 1, 0x00000041u);
  const DWORD token = m_list.OpenDrag(item);
  const std::vector<BYTE> block = WriteBlock(m_list, item, token);
  ASSERT_TRUE(m_other.ReadDragData(block.data(), block.size()));
  m_other.DragOverAt(At(0, 0, "into", false), false);
  treelisttest::g_Clock += 499;
  EditorPump();
  EXPECT_FALSE(closed->m_bExpanded);
  treelisttest::g_Clock += 1;
  EditorPump();
  EXPECT_TRUE(closed->m_bExpanded);
  EXPECT_EQ(m_other.GetRowCount(), 2);
  // Moving to the row below and back restarts the timer, now for 2000 ms.
  m_other.DragOverAt(At(1, 1, "into", false), false);
  m_other.DragOverAt(At(0, 0, "into", false), false);
  // Counted from the return to row 0: 1999 ms must leave the item open, the 2000th closes it. The
  // wait is longer than for expanding because the item is open now.
  treelisttest::g_Clock += 1999;
  EditorPump();
  EXPECT_TRUE(closed->m_bExpanded);
  treelisttest::g_Clock += 1;
  EditorPump();
  EXPECT_FALSE(closed->m_bExpanded);
  // Leaving earlier does nothing.
  m_other.DragOverAt(At(0, 0, "into", false), false);
  m_other.DragOverAt(At(0, 0, "into", false), false);  // same row: no restart
  m_other.DragLeave();
  // 600 ms would be enough to expand, so this shows that DragLeave stops the timer. The next hover
  // starts from nothing: 400 ms is too short, and the time from before the leave is not added.
  treelisttest::g_Clock += 600;
  EditorPump();
  m_other.DragOverAt(At(0, 0, "into", false), false);
  treelisttest::g_Clock += 400;
  EditorPump();
  m_other.DragLeave();
  treelisttest::g_Clock += 5000;
  EditorPump();
  EXPECT_FALSE(closed->m_bExpanded);
  EXPECT_EQ(m_other.GetHoverItem(), nullptr);
  m_list.FinishDrag(DROPEFFECT_NONE);
}

TEST_F(TreeListDragDropTest, LongAndWideTextsRoundTripThroughTheBlock) {
  MakeDropList(m_list, m_parent);
  MakeOther();
  Add(m_other, "target", nullptr, 5, 0x00010101u);
  // Lengths on both sides of a prefix change: 254 is the longest with a one-byte prefix, 255 the
  // first with a WORD, and 70,000 is above 65,533 and needs a DWORD.
  const std::string texts[] = {"", std::string(254, 'a'), std::string(255, 'b'), std::string(70000, 'c')};
  TLitem* item = Add(m_list, "root", nullptr, 1, 0x00000021u);
  for (const std::string& text : texts) {
    TLitem* child = Add(m_list, text.c_str(), item, 1, 0x00000021u);
    child->SetText(1, text.c_str());
    child->m_ToolTip = text.c_str();
  }
  const DWORD token = m_list.OpenDrag(item);
  const std::vector<BYTE> block = WriteBlock(m_list, item, token);
  // The prefixes: the 255-character text takes 0xFF and a 16-bit length,
  // the 70,000-character one 0xFF, 0xFFFF and a 32-bit length.
  const std::string bytes(block.begin(), block.end());
  // The explicit lengths 3 and 7 keep the zero bytes, at which a plain C string would end. The
  // text is appended separately since b and c are hex digits and would be read as part of the
  // escape before them.
  EXPECT_NE(bytes.find(std::string("\xFF\xFF\x00", 3) + std::string(255, 'b')), std::string::npos);
  EXPECT_NE(bytes.find(std::string("\xFF\xFF\xFF\x70\x11\x01\x00", 7) + "ccc"), std::string::npos);
  EXPECT_NE(bytes.find(std::string("\xFE", 1) + std::string(254, 'a')), std::string::npos);
  ASSERT_TRUE(m_other.ReadDragData(block.data(), block.size()));
  ASSERT_EQ(m_other.GetDroppedRecords().GetCount(), 5);
  for (int i = 0; i < 4; ++i) {
    const TLitem* record = m_other.GetDroppedRecords()[i + 1];
    EXPECT_EQ(std::string(record->GetText(0).GetString()), texts[i]);
    EXPECT_EQ(std::string(record->GetText(1).GetString()), texts[i]);
    EXPECT_EQ(std::string(record->m_ToolTip.GetString()), texts[i]);
    EXPECT_EQ(record->m_nDepth, 1);
  }
  m_list.FinishDrag(DROPEFFECT_NONE);
}

TEST_F(TreeListDragDropTest, AHandMadeBlockIsReadIncludingA16BitText) {
  MakeDropList(m_list, m_parent);
  MakeOther();
  Add(m_other, "target", nullptr, 5, 0x00010101u);
  int value = 3;
  TLitem* item = Add(m_list, "source", nullptr, 1, 0x00000021u);
  item->m_pValue = &value;
  // Two records need a subtree of two items, because a record count above the size of the dragged
  // subtree is refused.
  Add(m_list, "child", item, 1, 0x00000021u);
  const DWORD token = m_list.OpenDrag(item);
  SDragBytes block;
  // The root record carries the real unique number, by which the reader finds the source item and
  // its value. The last word, 0xDEADBEEF, is there to show that it is not used as a pointer.
  block.Header(2, 2, token).Record(item->m_dwUniqueNumber, 0x21, 1, 0, 0, "source", "", 0xDEADBEEFu);
  // A child whose name is 16-bit text: 0xFF, 0xFFFE, then a length prefix.
  block.U32(900).U32(0x21).U32(1).U32(0).U32(1).U8(0).U16(3).Str("");
  block.U8(0xFF).U16(0xFFFE).U8(2).U16('h').U16('i').U32(0).U32(0);
  block.Str("v").U32(0).U32(0).U32(0);
  ASSERT_TRUE(m_other.ReadDragData(block.bytes.data(), block.bytes.size()));
  ASSERT_EQ(m_other.GetDroppedRecords().GetCount(), 2);
  const TLitem* root = m_other.GetDroppedRecords()[0];
  const TLitem* child = m_other.GetDroppedRecords()[1];
  // The value comes from the source item, never from the block's word.
  EXPECT_EQ(root->m_pValue, &value);
  EXPECT_EQ(child->GetText(0), CString("hi"));
  EXPECT_EQ(child->GetText(1), CString("v"));
  EXPECT_EQ(child->m_wImage, 3);
  EXPECT_FALSE(child->m_bExpanded);
  EXPECT_EQ(child->m_pValue, nullptr);  // no source item with number 900
  m_list.FinishDrag(DROPEFFECT_NONE);
}

TEST_F(TreeListDragDropTest, BadBlocksAreRefusedAndChangeNothing) {
  MakeDropList(m_list, m_parent);
  MakeOther();
  TLitem* target = Add(m_other, "target", nullptr, 5, 0x00010101u);
  TLitem* item = Add(m_list, "source", nullptr, 1, 0x00000041u);
  Add(m_list, "child", item, 1, 0x00000041u);
  const DWORD token = m_list.OpenDrag(item);
  const std::vector<BYTE> good = WriteBlock(m_list, item, token);
  // Goes on to hover and drop after the failed read, so a block that was taken in part would be
  // noticed there. The item may move into this target (0x41, user data 0 on both sides), so the
  // refusal is due to the bytes and not to the permission bits.
  auto refused = [&](const std::vector<BYTE>& bytes) {
    const bool read = m_other.ReadDragData(bytes.data(), bytes.size());
    const DROPEFFECT effect = m_other.DragOverAt(At(0, 0, "into", false), false);
    const BOOL dropped = m_other.DropAt(At(0, 0, "into", false));
    return !read && effect == DROPEFFECT_NONE && dropped == FALSE && m_other.GetDroppedRecords().GetCount() == 0;
  };
  // Cut one byte short.
  EXPECT_TRUE(refused(std::vector<BYTE>(good.begin(), good.end() - 1)));
  // A record count of 2^31, and one more than the subtree has.
  std::vector<BYTE> bytes = good;
  // Bytes 4 to 7 are the count, low byte first, so this is 0x80000000. The count has to be checked
  // before it is used as a size, and it is negative when taken as a signed number.
  bytes[4] = 0, bytes[5] = 0, bytes[6] = 0, bytes[7] = 0x80;
  EXPECT_TRUE(refused(bytes));
  bytes = good;
  bytes[4] = 3;
  EXPECT_TRUE(refused(bytes));
  // A column count above the target's.
  bytes = good;
  bytes[0] = 3;
  EXPECT_TRUE(refused(bytes));
  // A stale token, and a record out of the pre-order.
  bytes = good;
  bytes[8] ^= 0x40;
  EXPECT_TRUE(refused(bytes));
  SDragBytes deep;
  // The second record is at depth 2 right after one at depth 0, so there is no item at depth 1 to
  // hold it.
  deep.Header(2, 2, token).Record(1, 0x41, 1, 0, 0, "a").Record(2, 0x41, 1, 0, 2, "b");
  EXPECT_TRUE(refused(deep.bytes));
  // The good block works, and a block with fewer columns reads the rest empty.
  ASSERT_TRUE(m_other.ReadDragData(good.data(), good.size()));
  SDragBytes narrow;
  narrow.Header(1, 1, token).U32(5).U32(0x41).U32(1).U32(0).U32(0).U8(1).U16(0).Str("").Str("n").U32(0).U32(0).U32(0);
  ASSERT_TRUE(m_other.ReadDragData(narrow.bytes.data(), narrow.bytes.size()));
  EXPECT_EQ(m_other.GetDroppedRecords()[0]->GetText(0), CString("n"));
  EXPECT_EQ(m_other.GetDroppedRecords()[0]->GetText(1), CString(""));
  m_list.FinishDrag(DROPEFFECT_NONE);
  EXPECT_EQ(Names(target), std::vector<std::string>{});
  EXPECT_EQ(m_other.GetItemCountTotal(), 1);
  EXPECT_EQ(m_list.GetItemCountTotal(), 2);
}

TEST_F(TreeListDragDropTest, DataWithoutARunningDragIsNeverRead) {
  MakeDropList(m_list, m_parent);
  MakeOther();
  Add(m_other, "target", nullptr, 5, 0x00010101u);
  TLitem* item = Add(m_list, "source", nullptr, 1, 0x00000041u);
  const DWORD token = m_list.OpenDrag(item);
  const std::vector<BYTE> block = WriteBlock(m_list, item, token);
  m_list.FinishDrag(DROPEFFECT_NONE);
  EXPECT_EQ(CTreeListCtrl::GetRunningDragToken(), 0u);
  // The block is complete and its token was right until FinishDrag. Now no drag runs, so even data
  // this program wrote is refused.
  EXPECT_FALSE(m_other.ReadDragData(block.data(), block.size()));
  EXPECT_EQ(m_other.GetDroppedRecords().GetCount(), 0);
  // Another program's drag reaches no target at all.
  struct SForeign : IXxxForeignDragData {
    int reads = 0;
    // Claims to have whatever format is asked for, so a target that looked at the data would be
    // counted here or in Read.
    bool HasFormat(CLIPFORMAT) override { ++reads; return true; }
    HGLOBAL Read(CLIPFORMAT) override { ++reads; return nullptr; }
  } foreign;
  CPoint screen(210, XXX_HEADER_HEIGHT + 4);
  EXPECT_EQ(XxxMfcOfferForeignDrag(m_other.GetSafeHwnd(), screen, &foreign), DROPEFFECT_NONE);
  EXPECT_EQ(foreign.reads, 0);
  EXPECT_EQ(m_list.GetItemCountTotal(), 1);
}

TEST_F(TreeListDragDropTest, ACancelledDragLeavesBothControlsAsTheyWere) {
  MakeDropList(m_list, m_parent);
  MakeOther();
  TLitem* target = Add(m_other, "target", nullptr, 5, 0x00010101u);
  TLitem* item = Add(m_list, "source", nullptr, 1, 0x00000041u);
  const DWORD token = m_list.OpenDrag(item);
  const std::vector<BYTE> block = WriteBlock(m_list, item, token);
  ASSERT_TRUE(m_other.ReadDragData(block.data(), block.size()));
  EXPECT_EQ(m_other.DragOverAt(At(0, 0, "into", false), false), DROPEFFECT_MOVE);
  EXPECT_EQ(m_other.GetDropHighlightRow(), 0);
  EXPECT_EQ(m_other.GetDropState(), TLDROP_MOVE | TLDROP_INTO);
  m_other.DragLeave();
  m_list.FinishDrag(DROPEFFECT_NONE);
  EXPECT_EQ(m_other.GetDropHighlightRow(), -1);
  EXPECT_EQ(m_other.GetDropState(), 0);
  EXPECT_EQ(m_other.GetHoverItem(), nullptr);
  EXPECT_EQ(target->GetChildCount(), 0);
  EXPECT_EQ(m_list.GetRoot()->GetChild(0), item);
  EXPECT_EQ(m_list.GetDragItem(), nullptr);
  EXPECT_EQ(CTreeListCtrl::GetRunningDragToken(), 0u);
}

TEST_F(TreeListDragDropTest, TheDragLoopWithoutADropCancels) {
  MakeDropList(m_list, m_parent);
  TLitem* item = Add(m_list, "source", nullptr, 1, 0x00000041u);
  // Headless and with nothing queued, the loop ends at once with no drop.
  EXPECT_EQ(m_list.BeginDrag(item), DROPEFFECT_NONE);
  // BeginDrag returns when the loop is over, so the source must be unchanged here and the token
  // and drag item already cleared.
  EXPECT_EQ(m_list.GetRoot()->GetChild(0), item);
  EXPECT_EQ(CTreeListCtrl::GetRunningDragToken(), 0u);
  EXPECT_EQ(m_list.GetDragItem(), nullptr);
}

}  // namespace

namespace {

// The steps the pump hook takes while the drag loop runs: each call takes
// the next.
struct SDragSteps {
  HWND target = nullptr;
  CPoint point;
  int next = 0;
};

// Enters the target, moves one pixel and releases there; further calls do nothing but count. With
// the point at x = 79 the moves stay in the into zone, which ends at 99.
void RunTreeListDragStep(void* context) {
  auto* steps = static_cast<SDragSteps*>(context);
  const int step = steps->next++;
  if (step == 0) XxxTestMouseMove(steps->target, steps->point.x, steps->point.y);
  else if (step == 1) XxxTestMouseMove(steps->target, steps->point.x + 1, steps->point.y);
  else if (step == 2) XxxTestMouseUp(steps->target, steps->point.x + 1, steps->point.y);
}

TEST_F(TreeListDragDropTest, AMouseDragMovesASubtreeIntoAListOfAnotherWindow) {
  MakeDropList(m_list, m_parent);
  CWnd otherWindow;
  ASSERT_TRUE(otherWindow.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED | WS_VISIBLE, 500, 0, 300, 300,
                                   nullptr, nullptr));
  treelisttest::CRecordingTreeList other;
  ASSERT_TRUE(other.Create(WS_VISIBLE, CRect(0, 0, 150, 200), &otherWindow, 79));
  other.Init(2, 0x0012, 0, 16, 16, true, "VornaTreeListTest");
  other.InsertColumn(nullptr, 0, "Name", 100);
  other.InsertColumn(nullptr, 1, "Value", 50);
  TLitem* target = Add(other, "target", nullptr, 1, 0x00010101u);
  TLitem* moved = Add(m_list, "moved", nullptr, 1, 0x00000021u);
  Add(m_list, "child", moved, 1, 0x00000021u);
  SDragSteps steps;
  steps.target = other.GetSafeHwnd();
  steps.point = At(0, 0, "into", false);
  // Set before the press, because the loop runs inside the mouse move that starts the drag: until
  // it ends, the hook is the test's way to act.
  XxxSetPumpHook(RunTreeListDragStep, &steps);
  XxxTestMouseDown(m_list.GetSafeHwnd(), 40, treelisttest::TreeListFixture::RowY(0));
  XxxTestMouseMove(m_list.GetSafeHwnd(), 50, treelisttest::TreeListFixture::RowY(0), 0);
  // Removed at once, as the hook holds the address of the local steps.
  XxxSetPumpHook(nullptr, nullptr);
  EditorPump();
  EXPECT_GE(steps.next, 3);
  EXPECT_EQ(m_list.GetItemCountTotal(), 0);
  ASSERT_EQ(target->GetChildCount(), 1);
  EXPECT_EQ(target->GetChild(0)->GetText(0), CString("moved"));
  EXPECT_EQ(Names(target->GetChild(0)), std::vector<std::string>{"child"});
  EXPECT_EQ(CTreeListCtrl::GetRunningDragToken(), 0u);
  other.DestroyWindow();
  otherWindow.DestroyWindow();
}

}  // namespace
