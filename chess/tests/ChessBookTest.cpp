// The opening book: a book file made here byte by byte from the layout,
// the key of a position, the weighted choice, and files that are cut or
// lie about their size.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chess/engine/ChessBook.h"
#include "chess/tests/ChessTestPositions.h"
#include "core/errors/ResultCodes.h"
#include "gamedata/resources/ResourceSource.h"

namespace {

using chess_test::CChessTestSetup;
using chess_test::FromText;


// The start position's key, written out from the layout.
std::vector<BYTE> StartKey() {
  // Four 0xFF bytes give 32 set bits, as many as the piece bytes that follow, one run of eight for
  // each full rank; 8 + 4 * 8 = 40 bytes in all.
  std::vector<BYTE> key = {0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF};
  // Bit 0x40 marks colour 1: its king is 0x70, colour 0's on rank 7 is 0x30. Both knights of a
  // colour share one byte, which is why swapping them keeps the key.
  const BYTE rank0[8] = {0x60, 0x58, 0x50, 0x68, 0x70, 0x50, 0x58, 0x60};
  const BYTE rank7[8] = {0x20, 0x18, 0x10, 0x28, 0x30, 0x10, 0x18, 0x20};
  key.insert(key.end(), rank0, rank0 + 8);
  key.insert(key.end(), 8, 0x48);
  key.insert(key.end(), 8, 0x08);
  key.insert(key.end(), rank7, rank7 + 8);
  return key;
}

// A square holds its file in the high four bits and its rank in the low four: 0x46 is file 4, rank
// 6.
struct SMove {
  BYTE from;
  BYTE to;
  WORD weight;
};

// Appends key, move count and four bytes per move, the weight low byte first. With a 40-byte key,
// one move takes 45 bytes and two take 49. The count is a single byte, so more than 255 moves
// would not fit.
void AppendRecord(std::vector<BYTE>& data, const std::vector<BYTE>& key, const std::vector<SMove>& moves) {
  data.insert(data.end(), key.begin(), key.end());
  data.push_back(static_cast<BYTE>(moves.size()));
  for (const SMove& m : moves) {
    data.push_back(m.from);
    data.push_back(m.to);
    data.push_back(static_cast<BYTE>(m.weight & 0xFF));
    data.push_back(static_cast<BYTE>(m.weight >> 8));
  }
}

// The file: size, 4 ignored bytes, the words stored minus the table's.
std::vector<BYTE> Scramble(const std::vector<BYTE>& plain, const std::vector<DWORD>& table, DWORD sizeField) {
  std::vector<BYTE> file(8);
  std::memcpy(file.data(), &sizeField, 4);
  std::memcpy(file.data() + 4, "junk", 4);
  file.insert(file.end(), plain.begin(), plain.end());
  // Whole words only: 95 bytes give 23 words, and the last 3 bytes stay plain. The table index
  // starts again at 0 after the last table value.
  for (std::size_t i = 0; i < plain.size() / 4; ++i) {
    DWORD word;
    std::memcpy(&word, file.data() + 8 + 4 * i, 4);
    // Unsigned subtraction wraps modulo 2^32, so adding the same table value on loading restores
    // the word even where the table value is the larger.
    word -= table[i % table.size()];
    std::memcpy(file.data() + 8 + 4 * i, &word, 4);
  }
  return file;
}

// A stream over a table of our own: each draw answers the next value.
CSyncRand Stream(const std::vector<DWORD>& values, DWORD scale) {
  CSyncRand random;
  // The stream borrows the caller's buffer, so the vector must outlive it; the tests keep their
  // draws in a named local for that reason.
  random.m_pTable = values.data();
  random.m_dwCount = static_cast<DWORD>(values.size());
  random.m_dwScale = scale;
  random.m_fRecScale = 1.0f / static_cast<float>(scale);
  random.m_dwPointer = 0;
  random.m_dwIncrement = 1;
  return random;
}

// Serves one resource under one exact name and counts how often it was opened, so that a test can
// see whether the loader gave it back.
class COneFileSource : public CResourceSource {
 public:
  COneFileSource(std::string name, std::vector<BYTE> bytes) : m_Name(std::move(name)), m_Bytes(std::move(bytes)) {
    // The entry points into this object's own byte vector, so it is filled only after the bytes
    // have been moved in.
    m_Entry.data = m_Bytes.data();
    m_Entry.size = static_cast<int>(m_Bytes.size());
  }
  SResourceData* Open(const char* name) override {
    if (name == nullptr || m_Name != name) return nullptr;
    ++m_Entry.references;
    return &m_Entry;
  }
  SResourceData m_Entry;

 private:
  std::string m_Name;
  std::vector<BYTE> m_Bytes;
};

// 25 values (the least a loaded table holds), large ones among them so
// that the scrambling wraps.
const std::vector<DWORD> kSmallTable = [] {
  std::vector<DWORD> values(25);
  // The modulo keeps the values below 0xFFFFFFFF, the scale that the LoadBinary test writes into
  // its table header.
  for (DWORD i = 0; i < 25; ++i) values[i] = (i * 2654435761u + 0xF0000000u) % 0xFFFFFFFFu;
  return values;
}();
// Must equal the size of kSmallTable; it is a DWORD object so that its four bytes can be copied
// into a table header.
const DWORD kSmallCount = 25;

// The 45-byte record in front has another key, so the lookup must step over it by its move count
// to reach the start position.
TEST(ChessBook, AHandMadeFileReadsBackAndAnswersTheStartPosition) {
  CChessTestSetup setup;
  std::vector<BYTE> plain;
  AppendRecord(plain, std::vector<BYTE>(40, 0x11), {{0x11, 0x22, 5}});
  AppendRecord(plain, StartKey(), {{0x46, 0x44, 9}, {0x36, 0x34, 0}});
  plain.push_back(0xAB);  // 95 bytes: the last 3 are stored as they are
  const std::vector<BYTE> file = Scramble(plain, kSmallTable, static_cast<DWORD>(plain.size()));
  // Guards the test's own data: without three left-over bytes the unscrambled tail would not be
  // exercised.
  ASSERT_EQ(plain.size() % 4, 3u);
  ASSERT_EQ(file[file.size() - 1], 0xAB);
  ASSERT_EQ(file[file.size() - 3], plain[plain.size() - 3]);
  CChessBook book;
  ASSERT_EQ(book.LoadFromBytes(file.data(), file.size(), kSmallTable.data(), kSmallCount), 0u);
  ASSERT_EQ(book.m_dwSize, plain.size());
  EXPECT_EQ(std::memcmp(book.m_pData, plain.data(), plain.size()), 0);

  CChessPosition position;
  SetupInitialPosition(position);
  BYTE key[40];
  ChessBookKey(position, key);
  EXPECT_EQ(std::vector<BYTE>(key, key + 40), StartKey());
  const std::vector<DWORD> draws = {0, 999, 0, 999};
  CSyncRand random = Stream(draws, 1000);
  BYTE move[2] = {};
  EXPECT_TRUE(book.Probe(position, move, &random));
  EXPECT_EQ(move[0], 0x46);
  EXPECT_EQ(move[1], 0x44);
  // Not in the book.
  CChessUndo undo{};
  // The pawn's double step leaves a position that matches neither record.
  MakeMove(position, 0x46, 0x44, undo, nullptr);
  EXPECT_FALSE(book.Probe(position, move, &random));
}

TEST(ChessBook, LoadBinaryReadsTheResourceAndFailsCleanly) {
  CChessTestSetup setup;
  std::vector<BYTE> plain;
  AppendRecord(plain, StartKey(), {{0x46, 0x44, 1}});
  // Table layout: count, scale, then the values, 8 + 4 * 25 = 108 bytes. It has to be loaded
  // before LoadBinary, which is given no table of its own.
  std::vector<BYTE> table(8 + 4 * kSmallTable.size());
  const DWORD scale = 0xFFFFFFFFu;
  std::memcpy(table.data(), &kSmallCount, 4);
  std::memcpy(table.data() + 4, &scale, 4);
  std::memcpy(table.data() + 8, kSmallTable.data(), 4 * kSmallCount);
  ASSERT_EQ(CSyncRand::st_LoadFromBytes(table.data(), table.size()), 0u);
  {
    COneFileSource source("Game Data\\AI\\ai.001", Scramble(plain, kSmallTable, static_cast<DWORD>(plain.size())));
    CChessBook book;
    EXPECT_EQ(book.LoadBinary(&source), 0u);
    ASSERT_TRUE(book.IsLoaded());
    EXPECT_EQ(std::memcmp(book.m_pData, plain.data(), plain.size()), 0);
    // The source's count is back at 0, so the loader released the resource after reading it.
    EXPECT_EQ(source.m_Entry.references, 0);
    book.Free();
    EXPECT_FALSE(book.IsLoaded());
    EXPECT_EQ(book.m_dwSize, 0u);
  }
  {
    COneFileSource source("Game Data\\AI\\other", plain);
    CChessBook book;
    // Open answers null for the expected name, so the content handed to this source plays no part.
    EXPECT_EQ(book.LoadBinary(&source), XXX_E_OPENFAILED);
    EXPECT_FALSE(book.IsLoaded());
  }
  // Must come before the last block, which needs the shared table gone.
  CSyncRand::st_Free();
  {
    // Without the random table the words cannot be read.
    COneFileSource source("Game Data\\AI\\ai.001", Scramble(plain, kSmallTable, static_cast<DWORD>(plain.size())));
    CChessBook book;
    // The file is found this time; the different code separates a missing table from a missing
    // file.
    EXPECT_EQ(book.LoadBinary(&source), XXX_E_BADFORMAT);
    EXPECT_FALSE(book.IsLoaded());
  }
}

TEST(ChessBook, HeadersThatDoNotFitLeaveTheBookEmpty) {
  std::vector<BYTE> plain;
  AppendRecord(plain, StartKey(), {{0x46, 0x44, 1}});
  const DWORD size = static_cast<DWORD>(plain.size());
  struct SCase {
    DWORD sizeField;
    std::size_t cut;  // bytes taken off the end
    DWORD result;
  };
  // The record is 45 bytes, the file 53. The size field is measured against the bytes after the
  // 8-byte header: 46 is refused, 44 accepted. For 0xFFFFFFFF, adding the header's 8 in 32 bits
  // would wrap to 7 and seem to fit.
  const SCase cases[] = {
      {size, 0, 0},                      // exact
      {size - 1, 0, 0},                  // shorter data than the file: the rest ignored
      {size + 1, 0, XXX_E_BADFORMAT},    // one past the file
      {0xFFFFFFFFu, 0, XXX_E_BADFORMAT},
      {size, 1, XXX_E_BADFORMAT},        // the file cut by one byte
      {size, plain.size(), XXX_E_BADFORMAT},  // nothing but the header
      {0, plain.size(), 0},              // an empty book
  };
  for (const SCase& c : cases) {
    std::vector<BYTE> file = Scramble(plain, kSmallTable, c.sizeField);
    file.resize(file.size() - c.cut);
    CChessBook book;
    const DWORD expected = c.result;
    EXPECT_EQ(book.LoadFromBytes(file.data(), file.size(), kSmallTable.data(), kSmallCount), expected)
        << c.sizeField << " cut " << c.cut;
    // Size 0 loads without an error, yet the book still counts as not loaded.
    EXPECT_EQ(book.IsLoaded(), expected == 0 && c.sizeField != 0);
    if (expected != 0) {
      EXPECT_EQ(book.m_dwSize, 0u);
    }
  }
  // Headers of 0 to 7 bytes.
  for (std::size_t n = 0; n < 8; ++n) {
    // Below 4 bytes even the size field is incomplete; from 4 to 7 it reads a valid 45 but the
    // header is cut.
    std::vector<BYTE> file = Scramble(plain, kSmallTable, size);
    file.resize(n);
    CChessBook book;
    EXPECT_EQ(book.LoadFromBytes(n == 0 ? nullptr : file.data(), n, kSmallTable.data(), kSmallCount), XXX_E_BADFORMAT) << n;
    EXPECT_FALSE(book.IsLoaded());
  }
}

TEST(ChessBook, ARecordRunningPastTheEndIsNeverRead) {
  CChessTestSetup setup;
  CChessPosition position;
  SetupInitialPosition(position);
  for (int shortBy : {0, 1, 4}) {
    std::vector<BYTE> plain;
    AppendRecord(plain, std::vector<BYTE>(40, 0x11), {{0x11, 0x22, 5}});
    AppendRecord(plain, StartKey(), {{0x46, 0x44, 1}, {0x36, 0x34, 1}});
    // The size field written below is the shortened size, so loading succeeds and only the last
    // record overruns. One byte less cuts the second move's weight, four remove that move; the
    // probe must then refuse the whole record, although its first move is complete.
    plain.resize(plain.size() - shortBy);
    CChessBook book;
    // The scrambled vector is a temporary that ends with this statement, so the later probe relies
    // on the book holding its own copy.
    ASSERT_EQ(book.LoadFromBytes(Scramble(plain, kSmallTable, static_cast<DWORD>(plain.size())).data(),
                                 plain.size() + 8, kSmallTable.data(), kSmallCount),
              0u);
    BYTE move[2] = {};
    const std::vector<DWORD> draws = {0, 0};
    CSyncRand random = Stream(draws, 1000);
    EXPECT_EQ(book.Probe(position, move, &random), shortBy == 0) << shortBy;
  }
  // A record of only its key and count at the very end, without moves.
  std::vector<BYTE> plain;
  // 40 key bytes and a count of 0 make 41, or 49 with the header. The key matches, but there is no
  // move to choose.
  AppendRecord(plain, StartKey(), {});
  CChessBook book;
  ASSERT_EQ(book.LoadFromBytes(Scramble(plain, kSmallTable, 41).data(), 49, kSmallTable.data(), kSmallCount), 0u);
  BYTE move[2] = {};
  EXPECT_FALSE(book.Probe(position, move, nullptr));
}

// The book's moves are data: one the position does not generate is answered
// by Probe and then found missing from the generated moves.
TEST(ChessBook, AMoveTheBookGivesIsCheckedAgainstTheGeneratedMoves) {
  CChessTestSetup setup;
  CChessPosition position;
  SetupInitialPosition(position);
  std::vector<BYTE> plain;
  // A pawn's triple step and squares off the board (file 15, rank 15). Equal weights have roots 1
  // and 1, so draw 0 picks the first and draw 999 (r = 1.998) the second.
  AppendRecord(plain, StartKey(), {{0x46, 0x43, 1}, {0xFF, 0x99, 1}});
  CChessBook book;
  ASSERT_EQ(book.LoadFromBytes(Scramble(plain, kSmallTable, static_cast<DWORD>(plain.size())).data(),
                               plain.size() + 8, kSmallTable.data(), kSmallCount),
            0u);
  CChessMoveList list;
  GenerateMoves(position, list, 0, true, false, nullptr);
  for (DWORD draw : {0u, 999u}) {
    const std::vector<DWORD> draws = {0, draw};
    CSyncRand random = Stream(draws, 1000);
    BYTE move[2] = {};
    ASSERT_TRUE(book.Probe(position, move, &random));
    EXPECT_EQ(move[0], draw == 0 ? 0x46 : 0xFF);
    // Probe hands out the stored bytes unchecked, so its caller has to look the move up in the
    // generated list before playing it.
    EXPECT_FALSE(ListContains(list, move[0], move[1]));
  }
}

TEST(ChessBook, SwappedKnightsHaveEqualKeys) {
  CChessTestSetup setup;
  CChessPosition a;
  SetupInitialPosition(a);
  CChessPosition b = a;
  std::swap(b.aBoard[1 + 8 * 7], b.aBoard[6 + 8 * 7]);
  // The two knights have different board bytes; were they equal, the swap would change nothing and
  // the equal keys would prove nothing.
  ASSERT_NE(std::memcmp(a.aBoard, b.aBoard, 64), 0);
  BYTE keyA[40];
  BYTE keyB[40];
  ChessBookKey(a, keyA);
  ChessBookKey(b, keyB);
  EXPECT_EQ(std::memcmp(keyA, keyB, 40), 0);
  // A knight moved is another key.
  CChessPosition c = FromText("rnbqkbnr/pppppppp/......../......../......../.....N../PPPPPPPP/RNBQKB.R");
  ChessBookKey(c, keyB);
  EXPECT_NE(std::memcmp(keyA, keyB, 40), 0);
}

TEST(ChessBook, TheWeightedChoice) {
  CChessTestSetup setup;
  CChessPosition position;
  SetupInitialPosition(position);
  struct SCase {
    std::vector<SMove> moves;
    DWORD draw;  // of 1000
    BYTE expectedFrom;
  };
  // Roots: 4 -> 2, 16 -> 4, 0 -> 0: sums 2, 6.
  const std::vector<SMove> weighted = {{0x46, 0x44, 4}, {0x36, 0x34, 16}, {0x56, 0x55, 0}};
  // The draw over 1000, times the sum of the roots, gives r; the first move whose running sum
  // reaches r is taken. The comparison includes equality: with weights 0 and 65535, draw 0 still
  // picks the first move, while draw 1 gives r = 0.256 and picks the second.
  const SCase cases[] = {
      {{{0x46, 0x44, 0}, {0x36, 0x34, 0}, {0x56, 0x55, 0}}, 0, 0x46},    // all zero: the first
      {{{0x46, 0x44, 0}, {0x36, 0x34, 0}, {0x56, 0x55, 0}}, 999, 0x46},
      {weighted, 0, 0x46},
      {weighted, 333, 0x46},  // r = 1.998
      {weighted, 334, 0x36},  // r = 2.004
      {weighted, 999, 0x36},
      {{{0x46, 0x44, 0}, {0x36, 0x34, 65535}}, 0, 0x46},
      {{{0x46, 0x44, 0}, {0x36, 0x34, 65535}}, 1, 0x36},
  };
  for (const SCase& c : cases) {
    std::vector<BYTE> plain;
    AppendRecord(plain, StartKey(), c.moves);
    CChessBook book;
    ASSERT_EQ(book.LoadFromBytes(Scramble(plain, kSmallTable, static_cast<DWORD>(plain.size())).data(),
                                 plain.size() + 8, kSmallTable.data(), kSmallCount),
              0u);
    // The result follows the second value; the 0 in front does not decide.
    const std::vector<DWORD> draws = {0, c.draw};
    CSyncRand random = Stream(draws, 1000);
    BYTE move[2] = {};
    ASSERT_TRUE(book.Probe(position, move, &random));
    EXPECT_EQ(move[0], c.expectedFrom) << c.draw;
    // The same stream state picks the same move again.
    CSyncRand again = Stream(draws, 1000);
    BYTE second[2] = {};
    book.Probe(position, second, &again);
    EXPECT_EQ(second[0], move[0]);
  }
  // Compared exactly, because a root that differs in its last bit shifts the sums and could turn a
  // draw near a boundary to another move. 65535 is the largest weight a record can hold.
  EXPECT_EQ(ChessBookRoot(2.0f), 1.41421354f);
  EXPECT_EQ(ChessBookRoot(65535.0f), 255.998047f);
}

}  // namespace
