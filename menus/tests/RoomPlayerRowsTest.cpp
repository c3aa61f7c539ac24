// The room players panel's rows: the two headers, players sorted by name
// without regard to letter case within their status group, a name never
// listed twice, removal and clearing with the headers' places kept; and
// where the list scrolls to after its rows changed.
#include <gtest/gtest.h>

#include <algorithm>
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

// A font of fixed widths: '=' 6 pixels, a blank 3, any other character 5.
int HeaderTestWidth(const std::string& text) {
  int width = 0;
  for (char c : text) width += c == '=' ? 6 : c == ' ' ? 3 : 5;
  return width;
}

TEST(RoomPlayerRowsTest, AHeaderIsCentredBetweenItsFillOnTwoLines) {
  std::string text;
  // "Chatting": 40 + 6 pixels; 300 - 46 = 254 -> 42 '=' in all, 21 on the left.
  ASSERT_TRUE(RoomPlayersHeaderText("Chatting", 300, 46, &HeaderTestWidth, text));
  const std::string left(21, '=');
  const std::string right(21, '=');
  EXPECT_EQ(text, std::string("\bff735a39") + left + " Chatting " + right + "\r " + left + std::string(15, ' ') + right);
  // "Playing" is 41 pixels: within half an '=' of a mean of 43 the left run follows the
  // mean (21), farther from it the header's own width (22).
  ASSERT_TRUE(RoomPlayersHeaderText("Playing", 300, 43, &HeaderTestWidth, text));
  EXPECT_EQ(text.compare(9, 22, std::string(21, '=') + " "), 0) << text;
  ASSERT_TRUE(RoomPlayersHeaderText("Playing", 300, 80, &HeaderTestWidth, text));
  EXPECT_EQ(text.compare(9, 23, std::string(22, '=') + " "), 0) << text;
  // Either way the whole fill is the header's own: 43 '='.
  EXPECT_EQ(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(text.find('\r')), '='), 43);
  // A list narrower than the header: no fill.
  ASSERT_TRUE(RoomPlayersHeaderText("Chatting", 20, 46, &HeaderTestWidth, text));
  EXPECT_EQ(text, std::string("\bff735a39") + " Chatting \r " + std::string(15, ' '));
}

TEST(RoomPlayerRowsTest, AHeaderTextFitsItsBufferOrItsRowIsRefused) {
  std::string text;
  // A very wide list: the fill is capped so that the text fits 255 characters.
  ASSERT_TRUE(RoomPlayersHeaderText("Chatting", 100000, 46, &HeaderTestWidth, text));
  EXPECT_LE(text.size(), ROOMPLAYERS_HEADER_BUFFER - 1);
  EXPECT_GE(text.size(), ROOMPLAYERS_HEADER_BUFFER - 2);
  EXPECT_NE(text.find(" Chatting "), std::string::npos);
  // Fixed part: 9 + 4 + n + round((5n + 6) / 3) characters. n = 90: 103 + 152 = 255, it fits
  // without fill; n = 91 is one past.
  const std::string fits(90, 'h');
  ASSERT_TRUE(RoomPlayersHeaderText(fits, 100000, 0, &HeaderTestWidth, text));
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(text.find('='), std::string::npos);
  text = "kept?";
  EXPECT_FALSE(RoomPlayersHeaderText(fits + "h", 100000, 0, &HeaderTestWidth, text));
  EXPECT_TRUE(text.empty());
}

}  // namespace
