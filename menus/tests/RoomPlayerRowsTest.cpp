// The room players panel's rows: the two headers, players sorted by name
// without regard to letter case within their status group, a name never
// listed twice, removal and clearing with the headers' places kept; and
// where the list scrolls to after its rows changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menus/RoomPlayerRows.h"

namespace {

// The rows as text: "=4" and "=2" for the headers, names with "*" for a
// playing player.
std::string RowsText(const CRoomPlayerRows& rows) {
  std::string text;
  for (const SRoomPlayerRow& r : rows.GetRows()) {
    if (!text.empty()) text += " ";
    text += r.bHeader ? "=" + std::to_string(r.iStatus) : r.strName + (r.iStatus == ROOMPLAYERS_PLAYING ? "*" : "");
  }
  return text;
}

TEST(RoomPlayerRowsTest, PlayersAreSortedUnderTheirHeaderAndListedOnce) {
  CRoomPlayerRows rows;
  rows.Update(1, "bera", 4);
  rows.Update(2, "Alda", 1);
  rows.Update(3, "Cato", 2);
  rows.Update(4, "aaron", 2);
  EXPECT_EQ(RowsText(rows), "=4 Alda bera =2 aaron* Cato*");
  EXPECT_EQ(rows.GetChattingHeader(), 0);
  EXPECT_EQ(rows.GetPlayingHeader(), 3);
  // Listed again (letter case ignored): moved, never twice.
  EXPECT_EQ(rows.Update(1, "BERA", 2), 4);
  EXPECT_EQ(RowsText(rows), "=4 Alda =2 aaron* BERA* Cato*");
  EXPECT_EQ(rows.GetPlayingHeader(), 2);
  rows.Update(1, "Bera", 4);
  EXPECT_EQ(RowsText(rows), "=4 Alda Bera =2 aaron* Cato*");
  EXPECT_EQ(rows.Find("cato"), 5);
  EXPECT_EQ(rows.Find("Dora"), -1);
  EXPECT_EQ(rows.GetRows()[rows.Find("alda")].dwKey, 2u);
  // Removal keeps the headers' places.
  EXPECT_TRUE(rows.Remove("ALDA"));
  EXPECT_FALSE(rows.Remove("Alda"));
  EXPECT_EQ(RowsText(rows), "=4 Bera =2 aaron* Cato*");
  EXPECT_EQ(rows.GetPlayingHeader(), 2);
  rows.Clear(true);
  EXPECT_EQ(RowsText(rows), "=4 =2");
  rows.Clear(false);
  EXPECT_EQ(RowsText(rows), "");
  EXPECT_EQ(rows.GetChattingHeader(), -1);
  EXPECT_EQ(rows.GetPlayingHeader(), -1);
}

TEST(RoomPlayerRowsTest, AThousandPlayersStayInOrder) {
  CRoomPlayerRows rows;
  for (int i = 0; i < 1000; ++i) {
    const int n = (i * 7919) % 1000;
    rows.Update(static_cast<DWORD>(n), (n % 2 ? "P" : "p") + std::to_string(1000 + n), n % 3 == 0 ? 2 : 4);
  }
  ASSERT_EQ(rows.GetRows().size(), 1002u);
  for (size_t i = 1; i < rows.GetRows().size(); ++i) {
    const SRoomPlayerRow& a = rows.GetRows()[i - 1];
    const SRoomPlayerRow& b = rows.GetRows()[i];
    if (a.bHeader || b.bHeader) continue;
    EXPECT_LT(a.strName.substr(1), b.strName.substr(1)) << i;
    EXPECT_EQ(a.iStatus, b.iStatus) << i;
  }
}

TEST(RoomPlayerRowsTest, TheListKeepsItsPlaceWhenRowsChange) {
  const struct {
    const char* what;
    SRoomPlayersScroll before;
    int content, visible, offset;
    int expected;
  } cases[] = {
      {"at the bottom, a row arrives: still at the bottom", {500, 200, 0}, 520, 200, 300, 320},
      {"within 2 of the bottom counts as the bottom", {500, 200, 2}, 520, 200, 298, 320},
      {"scrolled up: the top row stays", {500, 200, 100}, 520, 200, 200, 200},
      {"a row goes: the top row stays", {500, 200, 100}, 480, 200, 200, 200},
      {"the content fitted: the top shows", {150, 200, 0}, 260, 200, 0, 0},
      {"still shorter than the view", {150, 200, 0}, 170, 200, 0, 0},
      {"the view grows: its bottom edge stays", {500, 200, 100}, 500, 300, 200, 200},
      {"filling exactly: nothing moves", {190, 200, 0}, 201, 200, 0, 0},
      {"the view grows past the end: clamped at the bottom", {500, 200, 10}, 500, 450, 290, 50},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RoomPlayersScrollOffset(c.before, c.content, c.visible, c.offset), c.expected) << c.what;
}

}  // namespace
