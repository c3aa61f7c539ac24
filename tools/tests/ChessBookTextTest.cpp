// The opening book's writer: its source, the bytes it writes, the refused
// sources, and the sample book read back by the game's reader.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "chess/engine/ChessBook.h"
#include "chess/engine/ChessPosition.h"
#include "core/errors/ResultCodes.h"
#include "tools/chessbook/ChessBookText.h"

namespace {

// Checks the way of an opening book from text to bytes and back: Parse turns source text into
// plain book data, ChessBookScramble mixes that data with a table and puts 8 header bytes before
// it, and CChessBook loads the result with the same table. The first test pins the bytes of one
// line, the second the limits at which a source is refused, and the third takes the sample book
// along the whole way and holds its moves against the chess engine. BookTable gives the same
// values on each call, on which scrambling and loading both depend.
constexpr const char* kStartBoard = "rnbqkbnr/pppppppp/......../......../......../......../PPPPPPPP/RNBQKBNR";

std::vector<DWORD> BookTable() {
  std::vector<DWORD> values(31);
  // The arithmetic wraps at 32 bits: entry 0 is 0xC0000000 and entry 1 is 0x5E3779B9.
  for (DWORD i = 0; i < values.size(); ++i) values[i] = i * 0x9E3779B9u + 0xC0000000u;
  return values;
}

std::vector<BYTE> Parse(const std::string& text, DWORD* result, SChessBookTextError* error) {
  std::vector<BYTE> data;
  *result = ChessBookTextParse(text.data(), text.size(), &data, error);
  return data;
}

TEST(ChessBookText, OneLineGivesTheLayoutsBytes) {
  DWORD result = 1;
  SChessBookTextError error;
  const std::vector<BYTE> data = Parse(std::string(kStartBoard) + "  e2e4 1  g1f3 258 # a comment\n", &result, &error);
  ASSERT_EQ(result, 0u) << error.strMessage;
  // The first 8 bytes mark the occupied squares, one byte per rank from rank 8 down. One byte per
  // piece follows in the same order; a black piece is its white counterpart plus 0x40, as with the
  // rooks 0x60 and 0x20.
  std::vector<BYTE> expected = {0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0x60, 0x58, 0x50, 0x68, 0x70, 0x50, 0x58, 0x60};
  expected.insert(expected.end(), 8, 0x48);
  expected.insert(expected.end(), 8, 0x08);
  for (BYTE b : {0x20, 0x18, 0x10, 0x28, 0x30, 0x10, 0x18, 0x20}) expected.push_back(b);
  // A count of 2, then 4 bytes per move. A square has its file in the high half and its row,
  // counted from rank 8, in the low half: e2 is file 4, row 6, so 0x46. The number after the move
  // takes two bytes, low byte first: 258 is 0x0102, stored as 2, 1.
  for (BYTE b : {2, 0x46, 0x44, 1, 0, 0x67, 0x55, 2, 1}) expected.push_back(b);
  EXPECT_EQ(data, expected);

  const std::vector<DWORD> table = BookTable();
  std::vector<BYTE> file;
  ASSERT_EQ(ChessBookScramble(data, table.data(), static_cast<DWORD>(table.size()), &file), 0u);
  ASSERT_EQ(file.size(), 8 + data.size());
  // The data is 8 + 32 + 9 = 49 bytes long, and the header starts with that length, low byte
  // first.
  const BYTE header[8] = {49, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(file.data(), header, 8), 0);
  DWORD plain0;
  DWORD stored0;
  std::memcpy(&plain0, data.data(), 4);
  std::memcpy(&stored0, file.data() + 8, 4);
  // Unsigned wrap is expected here: 0x0000FFFF - 0xC0000000 gives 0x4000FFFF.
  EXPECT_EQ(stored0, plain0 - table[0]);
  EXPECT_EQ(file.back(), data.back());  // 49 mod 4: the last byte as it is
  CChessBook book;
  ASSERT_EQ(book.LoadFromBytes(file.data(), file.size(), table.data(), static_cast<DWORD>(table.size())), 0u);
  ASSERT_EQ(book.m_dwSize, data.size());
  EXPECT_EQ(std::memcmp(book.m_pData, data.data(), data.size()), 0);
}

TEST(ChessBookText, RefusedSources) {
  const std::string board = kStartBoard;
  std::string many = board;
  // The count of moves is a single byte, so 255 moves still fit a position and 256 must be
  // refused.
  for (int i = 0; i < 256; ++i) many += " e2e4 1";
  std::string most = board;
  for (int i = 0; i < 255; ++i) most += " e2e4 1";
  struct SCase {
    std::string text;
    int line;  // 0: accepted
  };
  // 65535 is the largest number that fits a move's two bytes. Blank lines count towards the
  // reported line, and a repeated board is reported where it comes the second time.
  const SCase cases[] = {
      {"# nothing\n\n", 0},
      {board + " e2e4 65535", 0},
      {board + " e2e4 65536", 1},
      {board + " e2e4", 1},
      {board + " e2e9 1", 1},
      {board + " e2e2 1", 1},
      {board + " e4e5 1", 1},  // nothing on e4
      {board + " e2e4 -1", 1},
      {board + " e2e4 1x", 1},
      {"\n" + board.substr(0, 70) + " e2e4 1", 2},
      {board.substr(0, 8) + "|" + board.substr(9) + " e2e4 1", 1},
      {"rnbqkbnr/pppppppp/......../......../......../......../PPPPPPPP/RNBQKBNX e2e4 1", 1},
      {"rnbqkbnr/pppppppp/......../......../......../......../PPPPPPPP/RNBQKBNI e2e4 1", 1},
      {board + " e2e4 1\n" + board + " d2d4 1\n", 2},
      {most, 0},
      {many, 1},
  };
  for (const SCase& c : cases) {
    DWORD result = 0;
    SChessBookTextError error;
    Parse(c.text, &result, &error);
    if (c.line == 0) {
      EXPECT_EQ(result, 0u) << c.text.substr(0, 90) << ": " << error.strMessage;
    } else {
      EXPECT_EQ(result, XXX_E_BADFORMAT) << c.text.substr(0, 90);
      EXPECT_EQ(error.iLine, c.line) << c.text.substr(0, 90);
      EXPECT_FALSE(error.strMessage.empty());
    }
  }
  std::vector<BYTE> file;
  // Eight bytes hold two whole 32-bit values, which need a table; three bytes hold none, so a null
  // table is accepted and the file is 8 + 3 = 11 bytes.
  EXPECT_EQ(ChessBookScramble(std::vector<BYTE>(8, 1), nullptr, 0, &file), XXX_E_BADFORMAT);
  EXPECT_EQ(ChessBookScramble(std::vector<BYTE>(3, 1), nullptr, 0, &file), 0u);
  EXPECT_EQ(file.size(), 11u);
}

// Every move of the sample book is one the engine generates for the side
// whose piece stands on its square, and the reader gives the writer's bytes.
TEST(ChessBookText, TheSampleBookIsReadBackAndItsMovesAreGenerated) {
  std::ifstream in(VornaSourcePath("/data/chess/Book.txt"), std::ios::binary);
  ASSERT_TRUE(in);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  DWORD result = 1;
  SChessBookTextError error;
  const std::vector<BYTE> data = Parse(text, &result, &error);
  ASSERT_EQ(result, 0u) << error.iLine << ": " << error.strMessage;
  const std::vector<DWORD> table = BookTable();
  std::vector<BYTE> file;
  ASSERT_EQ(ChessBookScramble(data, table.data(), static_cast<DWORD>(table.size()), &file), 0u);
  CChessBook book;
  ASSERT_EQ(book.LoadFromBytes(file.data(), file.size(), table.data(), static_cast<DWORD>(table.size())), 0u);
  EXPECT_EQ(std::memcmp(book.m_pData, data.data(), data.size()), 0);

  int positions = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    CChessPosition position;
    // A board is 8 ranks of 8 characters and 7 separators, 71 in all; the moves start after it.
    ASSERT_TRUE(SetupPositionFromText(position, line.substr(0, 71).c_str())) << line;
    ++positions;
    BYTE move[2] = {};
    ASSERT_TRUE(book.Probe(position, move, nullptr)) << line;
    // Rows count down from rank 8, so row 6 becomes the digit 2. The probed move must start on the
    // same square as the first move written on the line.
    EXPECT_EQ(std::string(1, char('a' + ChessFile(move[0]))) + char('0' + 8 - ChessRank(move[0])),
              line.substr(line.find_first_not_of(' ', 71), 2));
    std::vector<std::string> words;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
      const std::size_t next = line.find(' ', at);
      words.push_back(line.substr(at, next == std::string::npos ? std::string::npos : next - at));
      at = next;
    }
    // The board is one word and each move brings two, itself and its number, so the count is odd.
    ASSERT_EQ(words.size() % 2, 1u) << line;
    for (std::size_t i = 1; i < words.size(); i += 2) {
      const BYTE from = ChessBookSquareOfText(words[i].c_str());
      const BYTE to = ChessBookSquareOfText(words[i].c_str() + 2);
      // The side to move is not written in the source; it follows from the piece on the starting
      // square.
      const int colour = ChessColourOf(position.At(from));
      CChessMoveList list;
      GenerateMoves(position, list, colour, true, false, nullptr);
      EXPECT_TRUE(ListContains(list, from, to)) << words[i] << " in " << line;
      EXPECT_FALSE(MoveLeavesKingInCheck(position, from, to, colour)) << words[i];
    }
  }
  // Without a minimum, a book of nothing but comments would pass the loop above.
  EXPECT_GE(positions, 10);
}

}  // namespace
