// The rules of this game's chess against a plain move counter written here
// (a mailbox board of letters sharing nothing with the engine), the rule
// cases one by one, making and taking back moves, and the hash words.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "chess/tests/ChessTestPositions.h"

namespace {

using chess_test::CChessTestSetup;
using chess_test::FromText;

// ---- The reference: letters on 64 squares, copy-make moves. ----

struct SRefBoard {
  // Rank 0 is the first row of the text, the home rank of the lowercase side (colour 1); the
  // uppercase side (colour 0) has its home on rank 7 and moves towards rank 0.
  char sq[64];  // file + 8 * rank; '.' empty
  int toMove = 0;
  // The three moved flags only ever go from false to true along a line of play. Castling needs the
  // king's flag and that rook's flag both still false.
  bool kingMoved[2] = {false, false};
  bool rookAMoved[2] = {false, false};
  bool rookHMoved[2] = {false, false};
  // Read only by RefAttacked, for the straight attack of an I; the letters on the board decide how
  // the pieces move.
  bool variant = false;
};

// Everything that is not lowercase counts as colour 0, '.' and '#' included, so callers rule those
// two out first. The cast matters because islower is undefined for negative char values.
int RefColour(char c) { return std::islower(static_cast<unsigned char>(c)) ? 1 : 0; }
char RefKind(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
bool RefInside(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }
// Returns '#' off the board, so the callers can probe past an edge without a range test of their
// own.
char RefAt(const SRefBoard& b, int f, int r) { return RefInside(f, r) ? b.sq[f + 8 * r] : '#'; }
// The same function gives the promotion rank: RefHome(1 - colour) is 0 for colour 0 and 7 for
// colour 1.
int RefHome(int colour) { return colour == 1 ? 0 : 7; }
int RefDir(int colour) { return colour == 1 ? 1 : -1; }

// Expects 64 characters besides the slashes, since the count is not checked here. The side to move
// stays colour 0 until the caller changes it.
SRefBoard RefFromText(const char* text, bool variant) {
  SRefBoard b;
  int n = 0;
  for (const char* c = text; *c != 0; ++c) {
    if (*c != '/') b.sq[n++] = *c;
  }
  b.variant = variant;
  for (int colour = 0; colour < 2; ++colour) {
    const char king = colour == 0 ? 'K' : 'k';
    const char rook = colour == 0 ? 'R' : 'r';
    // A king or rook that is not on its home square counts as moved. With "R...K..R" as the last
    // row, colour 0 keeps both castlings; with "....K..R" only the one on file 7.
    b.kingMoved[colour] = RefAt(b, 4, RefHome(colour)) != king;
    b.rookAMoved[colour] = RefAt(b, 0, RefHome(colour)) != rook;
    b.rookHMoved[colour] = RefAt(b, 7, RefHome(colour)) != rook;
  }
  return b;
}

// True when the square holds a piece of byColour whose uppercase letter is in kinds. Empty and
// off-board squares give false, which lets RefAttacked pass in any coordinates.
bool RefEnemy(const SRefBoard& b, int f, int r, int byColour, const char* kinds) {
  const char c = RefAt(b, f, r);
  if (c == '.' || c == '#' || RefColour(c) != byColour) return false;
  return std::strchr(kinds, RefKind(c)) != nullptr;
}

// Works backwards from the square: looks along each way a piece could reach it and asks whether
// such a piece of "by" stands there. What stands on (f, r) itself is not looked at, so empty
// squares can be tested for castling.
bool RefAttacked(const SRefBoard& b, int f, int r, int by) {
  // Colour 1 moves towards higher ranks, so its pawns attacking rank 3 stand on rank 2: back is
  // -1.
  const int back = -RefDir(by);  // a piece of "by" attacking (f, r) stands here
  if (RefEnemy(b, f - 1, r + back, by, "PI") || RefEnemy(b, f + 1, r + back, by, "PI")) return true;
  if (b.variant && RefEnemy(b, f, r + back, by, "I")) return true;
  static const int knight[8][2] = {{1, 2}, {2, 1}, {-1, 2}, {-2, 1}, {1, -2}, {2, -1}, {-1, -2}, {-2, -1}};
  for (const auto& k : knight) {
    if (RefEnemy(b, f + k[0], r + k[1], by, "N")) return true;
  }
  for (int df = -1; df <= 1; ++df) {
    for (int dr = -1; dr <= 1; ++dr) {
      if (df == 0 && dr == 0) continue;
      if (RefEnemy(b, f + df, r + dr, by, "K")) return true;
      // A direction with both steps non-zero is diagonal and belongs to bishop and queen,
      // otherwise to rook and queen.
      const char* sliders = df != 0 && dr != 0 ? "BQ" : "RQ";
      for (int s = 1; s < 8; ++s) {
        const char c = RefAt(b, f + s * df, r + s * dr);
        if (c == '#') break;
        if (c == '.') continue;
        if (RefEnemy(b, f + s * df, r + s * dr, by, sliders)) return true;
        // The first piece met ends the ray whatever its colour; anything behind it is shielded.
        break;
      }
    }
  }
  return false;
}

// The attacker is always the other colour. A board without that king gives false, so no move is
// ever filtered out on it.
bool RefKingAttacked(const SRefBoard& b, int colour) {
  const char king = colour == 0 ? 'K' : 'k';
  for (int i = 0; i < 64; ++i) {
    if (b.sq[i] == king) return RefAttacked(b, i % 8, i / 8, 1 - colour);
  }
  return false;
}

// Case matters: the letter carries the colour, so 'Q' counts only colour 0's queens. RefPlace uses
// this to see which promotion pieces are still to be had.
int RefCount(const SRefBoard& b, char letter) {
  int n = 0;
  for (char c : b.sq) n += c == letter ? 1 : 0;
  return n;
}

// Moves one piece, overwriting whatever stands on the target, and does the promotion. It checks no
// rules and does not handle castling, which RefMoves builds itself.
void RefPlace(SRefBoard& b, int f0, int r0, int f1, int r1) {
  const char c = b.sq[f0 + 8 * r0];
  const int colour = RefColour(c);
  for (int side = 0; side < 2; ++side) {
    // Both ends of the move are tested against both sides' corners: leaving a corner means the
    // rook moved, arriving there means it was captured or had already gone. Colour 0's corners are
    // 56 and 63, colour 1's are 0 and 7.
    for (int at : {f0 + 8 * r0, f1 + 8 * r1}) {
      if (at == 0 + 8 * RefHome(side)) b.rookAMoved[side] = true;
      if (at == 7 + 8 * RefHome(side)) b.rookHMoved[side] = true;
    }
  }
  if (RefKind(c) == 'K') b.kingMoved[colour] = true;
  b.sq[f1 + 8 * r1] = c;
  b.sq[f0 + 8 * r0] = '.';
  // There is no choice of piece: the first kind below its full number is taken, in the order queen
  // (1), rook (2), knight (2), bishop (2). With a queen and both rooks present but only one
  // knight, the pawn becomes a knight.
  if ((RefKind(c) == 'P' || RefKind(c) == 'I') && r1 == RefHome(1 - colour)) {
    auto letter = [&](char upper) { return colour == 0 ? upper : static_cast<char>(std::tolower(upper)); };
    char promoted = 0;
    if (RefCount(b, letter('Q')) < 1) promoted = 'Q';
    else if (RefCount(b, letter('R')) < 2) promoted = 'R';
    else if (RefCount(b, letter('N')) < 2) promoted = 'N';
    else if (RefCount(b, letter('B')) < 2) promoted = 'B';
    // With the full set on the board promoted stays 0 and the pawn letter remains on the last
    // rank, where RefMoves finds no further move for it.
    if (promoted != 0) b.sq[f1 + 8 * r1] = letter(promoted);
  }
}

// Appends one finished board for each legal move and leaves b untouched, so nothing has to be
// taken back. The side to move is already switched in every board added.
void RefMoves(const SRefBoard& b, std::vector<SRefBoard>& out) {
  const int us = b.toMove;
  // Takes the board by value because it changes toMove. The king test comes after the move is
  // made, so pinned pieces and kings stepping into attack are both caught here.
  auto add = [&](SRefBoard next) {
    if (RefKingAttacked(next, us)) return;
    next.toMove = 1 - us;
    out.push_back(next);
  };
  auto target = [&](int f, int r) {  // 0 off or own, 1 empty, 2 enemy
    const char c = RefAt(b, f, r);
    if (c == '#') return 0;
    if (c == '.') return 1;
    return RefColour(c) == us ? 0 : 2;
  };
  for (int i = 0; i < 64; ++i) {
    const char c = b.sq[i];
    if (c == '.' || RefColour(c) != us) continue;
    const int f = i % 8;
    const int r = i / 8;
    auto go = [&](int f1, int r1) {
      SRefBoard next = b;
      RefPlace(next, f, r, f1, r1);
      add(next);
    };
    const char kind = RefKind(c);
    if (kind == 'P' || kind == 'I') {
      const int d = RefDir(us);
      const int ahead = target(f, r + d);
      if (ahead == 1) {
        go(f, r + d);
        // The double step starts only on the rank in front of the home rank, 6 for colour 0 and 1
        // for colour 1. It sits inside the ahead == 1 branch, so the square jumped over is known
        // to be empty. I-pieces have it too.
        if (r == RefHome(us) + d && target(f, r + 2 * d) == 1) go(f, r + 2 * d);
      } else if (ahead == 2 && kind == 'I') {
        go(f, r + d);
      }
      // Diagonal steps need an enemy on the target square itself. Capturing in passing does not
      // exist in these rules, so no memory of the last double step is kept.
      if (target(f - 1, r + d) == 2) go(f - 1, r + d);
      if (target(f + 1, r + d) == 2) go(f + 1, r + d);
      continue;
    }
    if (kind == 'N') {
      static const int knight[8][2] = {{1, 2}, {2, 1}, {-1, 2}, {-2, 1}, {1, -2}, {2, -1}, {-1, -2}, {-2, -1}};
      for (const auto& k : knight) {
        if (target(f + k[0], r + k[1]) != 0) go(f + k[0], r + k[1]);
      }
      continue;
    }
    for (int df = -1; df <= 1; ++df) {
      for (int dr = -1; dr <= 1; ++dr) {
        if (df == 0 && dr == 0) continue;
        const bool diagonal = df != 0 && dr != 0;
        if (kind == 'K') {
          if (target(f + df, r + dr) != 0) go(f + df, r + dr);
          continue;
        }
        // A queen passes this test in all eight directions; bishops drop the four straight ones
        // and rooks the four diagonal ones.
        if ((kind == 'B' && !diagonal) || (kind == 'R' && diagonal)) continue;
        for (int s = 1; s < 8; ++s) {
          const int t = target(f + s * df, r + s * dr);
          if (t == 0) break;
          go(f + s * df, r + s * dr);
          // A capture is a move, but the ray goes no further. An own piece (0) ends it one square
          // earlier, before go is called.
          if (t == 2) break;
        }
      }
    }
    // Castling is tried only with the king still on file 4 of its home rank and never moved, once
    // for each rook.
    if (kind == 'K' && f == 4 && r == RefHome(us) && !b.kingMoved[us]) {
      const char rook = us == 0 ? 'R' : 'r';
      for (int rookFile : {0, 7}) {
        const bool moved = rookFile == 0 ? b.rookAMoved[us] : b.rookHMoved[us];
        if (moved || RefAt(b, rookFile, r) != rook) continue;
        const int low = rookFile < 4 ? rookFile : 4;
        const int high = rookFile < 4 ? 4 : rookFile;
        bool ok = true;
        // Only the squares strictly between must be empty: files 1 to 3 towards file 0, files 5
        // and 6 towards file 7.
        for (int x = low + 1; x < high; ++x) ok = ok && RefAt(b, x, r) == '.';
        // Stricter than ordinary chess: every square from the rook to the king, both ends
        // included, must be free of attack. An attack on file 1 or on the rook itself therefore
        // forbids the queen side. The king's own square is in the range, so castling out of check
        // is refused as well.
        for (int x = low; x <= high && ok; ++x) ok = !RefAttacked(b, x, r, 1 - us);
        if (!ok) continue;
        // RefPlace moves one piece only, so the four squares are written directly. Setting
        // kingMoved is enough here, because either castling needs that flag to be false.
        SRefBoard next = b;
        const int kingTo = rookFile == 0 ? 2 : 6;
        const int rookTo = rookFile == 0 ? 3 : 5;
        next.sq[f + 8 * r] = '.';
        next.sq[rookFile + 8 * r] = '.';
        next.sq[kingTo + 8 * r] = c;
        next.sq[rookTo + 8 * r] = rook;
        next.kingMoved[us] = true;
        add(next);
      }
    }
  }
}

// Counts the lines of exactly depth moves. Lines that end earlier in mate or stalemate add
// nothing.
std::uint64_t RefPerft(const SRefBoard& b, int depth) {
  if (depth == 0) return 1;
  std::vector<SRefBoard> moves;
  RefMoves(b, moves);
  // RefMoves gives legal moves only, so the last level can be counted without visiting the boards.
  if (depth == 1) return moves.size();
  std::uint64_t n = 0;
  for (const SRefBoard& next : moves) n += RefPerft(next, depth - 1);
  return n;
}

// ---- The engine's count: pseudo-legal moves filtered for check. ----

std::uint64_t EnginePerft(CChessPosition& position, int colour, int depth) {
  if (depth == 0) return 1;
  // The position is shared by the whole recursion and changed in place. Each level must hand it
  // back as it got it, or the rest of the caller's list would be played on a wrong board.
  CChessMoveList list;
  GenerateMoves(position, list, colour, true, false, nullptr);
  std::uint64_t n = 0;
  for (DWORD i = 0; i < list.dwCount; ++i) {
    const BYTE from = list.aMoves[i].ucFrom;
    const BYTE to = list.aMoves[i].ucTo;
    // The generated list may hold moves that expose the own king. They have to be dropped before
    // counting, or depth 1 would come out higher than the reference.
    if (MoveLeavesKingInCheck(position, from, to, colour)) continue;
    if (depth == 1) {
      ++n;
      continue;
    }
    // Each level keeps its own undo record, since the deeper calls make and take back moves of
    // their own before this one is undone.
    CChessUndo undo{};
    MakeMove(position, from, to, undo, nullptr);
    n += EnginePerft(position, 1 - colour, depth - 1);
    UnmakeMove(position, undo, nullptr);
  }
  return n;
}

constexpr const char* kStart = "rnbqkbnr/pppppppp/......../......../......../......../PPPPPPPP/RNBQKBNR";

// Checks both counters against known numbers, so an error shared by the two would show as well.
TEST(ChessRules, StartPositionCountsMatchTheReference) {
  CChessTestSetup setup;
  CChessPosition position;
  SetupInitialPosition(position);
  const SRefBoard reference = RefFromText(kStart, false);
  // These are the counts of ordinary chess too. Capturing in passing first appears at depth 5, so
  // its absence makes no difference here.
  const std::uint64_t expected[4] = {20, 400, 8902, 197281};
  for (int depth = 1; depth <= 4; ++depth) {
    EXPECT_EQ(RefPerft(reference, depth), expected[depth - 1]) << depth;
    EXPECT_EQ(EnginePerft(position, 0, depth), expected[depth - 1]) << depth;
  }
}

TEST(ChessRules, FixturePositionsMatchTheReferenceToDepthThree) {
  struct SCase {
    const char* text;
    BYTE variant;
    int colour;
  };
  const SCase cases[] = {
      {chess_test::kCastling, 0, 0}, {chess_test::kCastling, 0, 1}, {chess_test::kPromotion, 0, 0},
      {chess_test::kPromotion, 0, 1}, {chess_test::kIPieces, 1, 0},  {chess_test::kIPieces, 1, 1},
  };
  for (const SCase& c : cases) {
    CChessTestSetup setup(c.variant);
    CChessPosition position = FromText(c.text);
    ASSERT_NE(position.aSide[0].aSlots[kChessSlotKing], 0) << c.text;
    SRefBoard reference = RefFromText(c.text, c.variant != 0);
    // The engine is told the side by argument while the reference carries it in the board, and
    // RefFromText always leaves it at colour 0.
    reference.toMove = c.colour;
    for (int depth = 1; depth <= 3; ++depth) {
      const std::uint64_t want = RefPerft(reference, depth);
      EXPECT_EQ(EnginePerft(position, c.colour, depth), want) << c.text << " colour " << c.colour << " depth " << depth;
      // Two counters that both find nothing would agree, so at least one move is demanded.
      if (depth == 1) {
        EXPECT_GT(want, 0u);
      }
    }
  }
}

// The variant's set-up puts I-pieces on files 1 and 6 and the material at 40.
TEST(ChessRules, VariantSetUpMatchesTheReferenceAndCountsMaterial) {
  CChessTestSetup setup(1);
  CChessPosition position;
  SetupInitialPosition(position);
  EXPECT_EQ(position.At(1, 6), ChessPiece(kChessIPiece, 0, 0));
  EXPECT_EQ(position.At(6, 1), ChessPiece(kChessIPiece, 1, 1));
  // The I-pieces take files 1 and 6 out of the row, leaving pawns on files 0, 2, 3, 4, 5 and 7.
  // The one on file 7 is therefore the sixth, index 5.
  EXPECT_EQ(position.At(7, 6), ChessPiece(kChessPawn, 5, 0));
  // I-pieces hold slots 6 and 7 of their side: index 0 on file 1 is in slot 6, index 1 on file 6
  // in slot 7.
  EXPECT_EQ(position.aSide[0].aSlots[6], ChessSquare(1, 6));
  EXPECT_EQ(position.aSide[1].aSlots[7], ChessSquare(6, 1));
  EXPECT_EQ(position.afMaterial[0], 40.0f);
  EXPECT_EQ(position.afMaterial[1], ComputeMaterial(position, 1));
  const SRefBoard reference =
      RefFromText("rnbqkbnr/pippppip/......../......../......../......../PIPPPPIP/RNBQKBNR", true);
  for (int depth = 1; depth <= 3; ++depth) EXPECT_EQ(EnginePerft(position, 0, depth), RefPerft(reference, depth));
}

// Looks only at the first ucCount entries, and their order does not matter to the tests.
bool HasTarget(const CChessTargetList& targets, BYTE square) {
  for (int i = 0; i < targets.ucCount; ++i) {
    if (targets.aTargets[i] == square) return true;
  }
  return false;
}

// Each case runs its check on a freshly set up position, so a check may make moves without taking
// them back.
TEST(ChessRules, RuleCases) {
  struct SCase {
    const char* name;
    const char* text;
    BYTE variant;
    std::function<void(CChessPosition&)> check;
  };
  const std::vector<SCase> cases = {
      {"no capture in passing", "....k.../...p..../......../....P.../......../......../......../....K...", 0,
       [](CChessPosition& p) {
         CChessUndo undo{};
         // Colour 1's double step lands beside the pawn on (4, 3). The square jumped over, (3, 2),
         // must not turn up among that pawn's targets; only the plain step to (4, 2) remains.
         MakeMove(p, ChessSquare(3, 1), ChessSquare(3, 3), undo, nullptr);
         CChessTargetList targets;
         GetPieceMoves(p, 0, 4, 3, targets);
         EXPECT_EQ(targets.ucCount, 1);
         EXPECT_TRUE(HasTarget(targets, ChessSquare(4, 2)));
         EXPECT_FALSE(HasTarget(targets, ChessSquare(3, 2)));
         EXPECT_FALSE(IsSquareAttacked(p, 1, ChessSquare(3, 3)));
       }},
      {"queen side refused with file 1 attacked", chess_test::kCastling, 0,
       [](CChessPosition& p) {
         // The second argument is the side that owns the square, not the attacker: 0 asks whether
         // colour 1 attacks it.
         EXPECT_TRUE(IsSquareAttacked(p, 0, ChessSquare(1, 7)));
         EXPECT_FALSE(CanCastle(p, ChessSquare(4, 7), ChessSquare(0, 7)));
         EXPECT_TRUE(CanCastle(p, ChessSquare(4, 7), ChessSquare(7, 7)));
         EXPECT_TRUE(CanCastle(p, ChessSquare(4, 0), ChessSquare(0, 0)));
         CChessTargetList targets;
         GetPieceMoves(p, 0, 4, 7, targets);
         // A castling target is given as the rook's square, not as the square the king ends on.
         EXPECT_TRUE(HasTarget(targets, ChessSquare(7, 7)));
         EXPECT_FALSE(HasTarget(targets, ChessSquare(0, 7)));
       }},
      {"castling is king onto own rook", chess_test::kCastling, 0,
       [](CChessPosition& p) {
         CChessMoveList list;
         GenerateMoves(p, list, 1, false, false, nullptr);
         EXPECT_TRUE(ListContains(list, ChessSquare(4, 0), ChessSquare(0, 0)));
         EXPECT_TRUE(ListContains(list, ChessSquare(4, 0), ChessSquare(7, 0)));
         CChessUndo undo{};
         // MakeMove returns the kind promoted to, so 0 is the normal answer for any other move,
         // castling included.
         EXPECT_EQ(MakeMove(p, ChessSquare(4, 0), ChessSquare(0, 0), undo, nullptr), 0);
         EXPECT_EQ(ChessKindOf(p.At(2, 0)), kChessKing);
         EXPECT_EQ(ChessKindOf(p.At(3, 0)), kChessRook);
         EXPECT_TRUE(ChessIsEmpty(p.At(0, 0)));
         EXPECT_TRUE(ChessIsEmpty(p.At(4, 0)));
         // The move itself names only the rook's square, so the undo record has to hold where king
         // and rook really went.
         EXPECT_EQ(undo.ucKingTo, ChessSquare(2, 0));
         EXPECT_EQ(undo.ucRookTo, ChessSquare(3, 0));
         EXPECT_EQ(p.aSide[1].bCastled, 1);
         CChessUndo undo2{};
         MakeMove(p, ChessSquare(4, 7), ChessSquare(7, 7), undo2, nullptr);
         EXPECT_EQ(ChessKindOf(p.At(6, 7)), kChessKing);
         EXPECT_EQ(ChessKindOf(p.At(5, 7)), kChessRook);
         EXPECT_EQ(p.aSide[0].aSlots[kChessSlotKing], ChessSquare(6, 7));
         // The rook from file 7 is the second of its side, index 1, and its slot follows it to
         // file 5.
         EXPECT_EQ(p.aSide[0].aSlots[kChessSlotRook + 1], ChessSquare(5, 7));
       }},
      {"no free slot stays a pawn", chess_test::kPromotion, 0,
       [](CChessPosition& p) {
         CChessUndo undo{};
         EXPECT_EQ(MakeMove(p, ChessSquare(1, 1), ChessSquare(1, 0), undo, nullptr), 0);
         EXPECT_EQ(p.At(1, 0), ChessPiece(kChessPawn, 0, 0));
         EXPECT_EQ(undo.ucPromoted, 0);
         CChessTargetList targets;
         GetPieceMoves(p, 0, 1, 0, targets);
         // A pawn left on the last rank stays on the board as a piece but has no targets, so the
         // generator must not list it either.
         EXPECT_EQ(targets.ucCount, 0);
         CChessMoveList list;
         GenerateMoves(p, list, 0, true, false, nullptr);
         for (DWORD i = 0; i < list.dwCount; ++i) EXPECT_NE(list.aMoves[i].ucFrom, ChessSquare(1, 0));
         CChessUndo black{};
         EXPECT_EQ(MakeMove(p, ChessSquare(6, 6), ChessSquare(7, 7), black, nullptr), kChessQueen);
         EXPECT_EQ(p.At(7, 7), ChessPiece(kChessQueen, 0, 1));
       }},
      {"with both rooks there the second promotion gives a knight", "....k.../.PP...../......../......../......../......../......../R...K..R", 0,
       [](CChessPosition& p) {
         const float before = p.afMaterial[0];
         CChessUndo first{};
         EXPECT_EQ(MakeMove(p, ChessSquare(1, 1), ChessSquare(1, 0), first, nullptr), kChessQueen);
         CChessUndo second{};
         EXPECT_EQ(MakeMove(p, ChessSquare(2, 1), ChessSquare(2, 0), second, nullptr), kChessKnight);
         EXPECT_EQ(p.At(2, 0), ChessPiece(kChessKnight, 0, 0));
         // Two pawns at 1 each go, a queen at 9 and a knight at 3.25 come: 10.25 more than before.
         EXPECT_EQ(p.afMaterial[0], before - 2.0f + 9.0f + 3.25f);
         EXPECT_EQ(p.afMaterial[0], ComputeMaterial(p, 0));
       }},
      {"second promotion with a rook slot free", "....k.../.PP...../......../......../......../......../......../....K..R", 0,
       [](CChessPosition& p) {
         CChessUndo first{};
         EXPECT_EQ(MakeMove(p, ChessSquare(1, 1), ChessSquare(1, 0), first, nullptr), kChessQueen);
         CChessUndo second{};
         EXPECT_EQ(MakeMove(p, ChessSquare(2, 1), ChessSquare(2, 0), second, nullptr), kChessRook);
         EXPECT_EQ(p.At(2, 0), ChessPiece(kChessRook, 0, 0));
         // The rook on file 7 holds the second rook slot, so the promoted one fills the first and
         // gets index 0.
         EXPECT_EQ(p.aSide[0].aSlots[kChessSlotRook], ChessSquare(2, 0));
       }},
      {"the I-piece takes straight ahead and attacks there", chess_test::kIPieces, 1,
       [](CChessPosition& p) {
         CChessTargetList targets;
         GetPieceMoves(p, 0, 1, 3, targets);
         EXPECT_TRUE(HasTarget(targets, ChessSquare(1, 2)));
         EXPECT_EQ(targets.ucCaptureCount, 1);
         CChessMoveList list;
         GenerateMoves(p, list, 0, false, false, nullptr);
         EXPECT_TRUE(ListContains(list, ChessSquare(1, 3), ChessSquare(1, 2)));
         EXPECT_TRUE(IsSquareAttacked(p, 1, ChessSquare(6, 3)));
         // The same board gives another answer once the option is off, so the straight attack
         // depends on the option at the time of the call. The last line puts back the value this
         // case was set up with.
         SetChessOption(0);
         EXPECT_FALSE(IsSquareAttacked(p, 1, ChessSquare(6, 3)));
         SetChessOption(1);
       }},
      {"a king may not step in front of an I-piece", "......../......../......k./......../......I./......../......../....K...", 1,
       [](CChessPosition& p) {
         CChessTargetList targets;
         GetPieceMoves(p, 1, 6, 2, targets);
         EXPECT_FALSE(HasTarget(targets, ChessSquare(6, 3)));
         EXPECT_TRUE(HasTarget(targets, ChessSquare(5, 2)));
       }},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CChessTestSetup setup(c.variant);
    CChessPosition position = FromText(c.text);
    ASSERT_NE(position.aSide[0].aSlots[kChessSlotKing], 0);
    c.check(position);
  }
}

// ---- Making and taking back. ----

struct SRandom {
  std::uint32_t state;
  // A linear congruential generator with a fixed seed from the caller, so every run plays the same
  // games. The low eight bits are shifted away because they repeat after short periods. range must
  // not be 0.
  std::uint32_t Next(std::uint32_t range) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % range;
  }
};

// Works keys and material out afresh from the board and compares them with the values MakeMove has
// been carrying along. The sums wrap at 32 bits and include the empty squares.
void ExpectKeysAndMaterial(const CChessPosition& p) {
  DWORD key1 = 0;
  DWORD key2 = 0;
  for (int f = 0; f < 8; ++f) {
    for (int r = 0; r < 8; ++r) {
      const BYTE piece = p.At(f, r);
      key1 += ChessHash1(piece, f, r);
      key2 += ChessHash2(piece, f, r);
    }
  }
  for (const SChessSide& side : p.aSide) {
    // A moved word is in the key once however often the piece has moved, and only in the first
    // key; the second depends on the squares alone.
    if (side.wKingMoves != 0) key1 += ChessHash1Linear(kChessKingMovedWord);
    if (side.wRook0Moves != 0) key1 += ChessHash1Linear(kChessRook0MovedWord);
    if (side.wRook1Moves != 0) key1 += ChessHash1Linear(kChessRook1MovedWord);
  }
  EXPECT_EQ(p.dwKey1, key1);
  EXPECT_EQ(p.dwKey2, key2);
  EXPECT_EQ(p.afMaterial[0], ComputeMaterial(p, 0));
  EXPECT_EQ(p.afMaterial[1], ComputeMaterial(p, 1));
}

// Plays random games from five positions. At every ply all legal moves are made and taken back
// under a byte comparison, then one is really played.
TEST(ChessRules, MakeThenUnmakeRestoresEveryByte) {
  struct SStart {
    const char* text;
    BYTE variant;
  };
  const SStart starts[] = {{kStart, 0}, {chess_test::kCastling, 0}, {chess_test::kPromotion, 0},
                           {chess_test::kIPieces, 1}, {"....k.../PPPP..../......../......../......../......../....pppp/R...K..R", 0}};
  SRandom random{12345};
  int moves = 0;
  int castlings = 0;
  int promotions = 0;
  int captures = 0;
  // Passed to both MakeMove and UnmakeMove in the trial loop, so whatever the first changes the
  // second must cancel. It runs on across all games.
  DWORD counter[32] = {};
  for (int game = 0; moves < 10000; ++game) {
    const SStart& start = starts[game % 5];
    CChessTestSetup setup(start.variant);
    CChessPosition position = FromText(start.text);
    // With five starts and two colours, ten games go through every pairing once.
    int colour = game % 2;
    for (int ply = 0; ply < 60 && moves < 10000; ++ply) {
      CChessMoveList list;
      GenerateMoves(position, list, colour, true, false, nullptr);
      std::vector<SChessMoveEntry> legal;
      std::vector<SChessMoveEntry> special;
      for (DWORD i = 0; i < list.dwCount; ++i) {
        const SChessMoveEntry& m = list.aMoves[i];
        if (MoveLeavesKingInCheck(position, m.ucFrom, m.ucTo, colour)) continue;
        legal.push_back(m);
        const BYTE piece = position.At(m.ucFrom);
        const BYTE target = position.At(m.ucTo);
        // A king whose target holds a piece of its own colour is castling; no other move looks
        // like that.
        const bool castling = ChessKindOf(piece) == kChessKing && !ChessIsEmpty(target) &&
                              ChessColourOf(target) == colour;
        // Reaching the last rank is enough here, even when no piece is free and the pawn will stay
        // a pawn. Only undo.ucPromoted tells whether it changed.
        const bool promoting = (ChessKindOf(piece) == kChessPawn || ChessKindOf(piece) == kChessIPiece) &&
                               ChessRank(m.ucTo) == (colour == 1 ? 7 : 0);
        if (castling || promoting) special.push_back(m);
      }
      if (legal.empty()) break;
      // Try every move once and check the position comes back byte for byte.
      for (const SChessMoveEntry& m : legal) {
        CChessPosition before;
        std::memcpy(&before, &position, sizeof(before));
        DWORD counterBefore[32];
        std::memcpy(counterBefore, counter, sizeof(counter));
        CChessUndo undo{};
        MakeMove(position, m.ucFrom, m.ucTo, undo, counter);
        UnmakeMove(position, undo, counter);
        ++moves;
        ASSERT_EQ(std::memcmp(&before, &position, sizeof(before)), 0) << "game " << game << " ply " << ply;
        ASSERT_EQ(std::memcmp(counterBefore, counter, sizeof(counter)), 0);
      }
      // Where castling or a promotion is possible it is chosen about half the time at once, since
      // a plain random pick would seldom reach them. legal is not empty here, so the range is at
      // least 1.
      const SChessMoveEntry chosen =
          !special.empty() && random.Next(2) == 0 ? special[random.Next(static_cast<std::uint32_t>(special.size()))]
                                                  : legal[random.Next(static_cast<std::uint32_t>(legal.size()))];
      CChessUndo undo{};
      // Has to be counted before the move, while the target still shows the captured piece. The
      // colour test keeps castling out.
      if (!ChessIsEmpty(position.At(chosen.ucTo)) && ChessColourOf(position.At(chosen.ucTo)) != colour) ++captures;
      // The chosen move stays on the board, so it is made without the counter table, which only
      // sees pairs that cancel.
      MakeMove(position, chosen.ucFrom, chosen.ucTo, undo, nullptr);
      castlings += undo.ucKingTo != kChessNoSquare ? 1 : 0;
      promotions += undo.ucPromoted != 0 ? 1 : 0;
      ExpectKeysAndMaterial(position);
      colour = 1 - colour;
    }
  }
  EXPECT_GE(moves, 10000);
  // Without these the byte comparison could pass while never having met the special moves.
  EXPECT_GT(castlings, 0);
  EXPECT_GT(promotions, 0);
  EXPECT_GT(captures, 0);
}

TEST(ChessRules, TwoMoveOrdersGiveEqualKeys) {
  CChessTestSetup setup;
  CChessPosition a;
  CChessPosition b;
  SetupInitialPosition(a);
  SetupInitialPosition(b);
  CChessUndo undo{};
  // Colour 0's two moves change places around the same reply, so both boards end alike. One undo
  // record serves for all six moves because none is taken back.
  MakeMove(a, ChessSquare(6, 7), ChessSquare(5, 5), undo, nullptr);
  MakeMove(a, ChessSquare(1, 0), ChessSquare(2, 2), undo, nullptr);
  MakeMove(a, ChessSquare(4, 6), ChessSquare(4, 4), undo, nullptr);
  MakeMove(b, ChessSquare(4, 6), ChessSquare(4, 4), undo, nullptr);
  MakeMove(b, ChessSquare(1, 0), ChessSquare(2, 2), undo, nullptr);
  MakeMove(b, ChessSquare(6, 7), ChessSquare(5, 5), undo, nullptr);
  EXPECT_EQ(a.dwKey1, b.dwKey1);
  EXPECT_EQ(a.dwKey2, b.dwKey2);
  // Goes further than the keys: no byte of the position may remember the order in which the moves
  // came.
  EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
}

// The words below were worked out once from the formulas with the fixture
// table (T[i] = i * 2654435761 + 0x9E3779B9 * (i mod 7), N = 1000), by a
// separate script, not by this code.
TEST(ChessRules, HashWordsArePinned) {
  CChessTestSetup setup;
  // The other tests work out their expected keys with the same hash functions, so a changed
  // formula would go unnoticed there. These literals must be worked out again whenever the
  // formulas, the moved words or the fixture table change.
  EXPECT_EQ(ChessHash1(0x30, 4, 7), 0x0168a7f2u);
  EXPECT_EQ(ChessHash1(0x70, 4, 0), 0x71c25400u);
  EXPECT_EQ(ChessHash2(0x08, 0, 6), 0x002cab49u);
  EXPECT_EQ(ChessHash1Linear(kChessKingMovedWord), 0x55000000u);
  EXPECT_EQ(ChessHash1Linear(kChessRook0MovedWord), 0x9d790000u);
  EXPECT_EQ(ChessHash1Linear(kChessRook1MovedWord), 0x01882d5cu);
}

TEST(ChessRules, KingAndRookFirstMovesAddTheirWords) {
  CChessTestSetup setup;
  CChessPosition p = FromText(chess_test::kCastling);
  const DWORD key = p.dwKey1;
  CChessUndo undo{};
  MakeMove(p, ChessSquare(4, 7), ChessSquare(3, 7), undo, nullptr);
  // The king will go back to its square, so the squares add up to the old sum and only the moved
  // word remains as a difference.
  const DWORD expect = key + ChessHash1Linear(kChessKingMovedWord);
  EXPECT_EQ(p.aSide[0].wKingMoves, 1);
  ExpectKeysAndMaterial(p);
  CChessUndo back{};
  MakeMove(p, ChessSquare(3, 7), ChessSquare(4, 7), back, nullptr);
  EXPECT_EQ(p.dwKey1, expect);
  // King and rook stand as at the start, yet the right to castle is gone.
  EXPECT_FALSE(CanCastle(p, ChessSquare(4, 7), ChessSquare(7, 7)));
  // Undo records are used in reverse order, last move first. Taking back the first king move also
  // removes its word from the key.
  UnmakeMove(p, back, nullptr);
  UnmakeMove(p, undo, nullptr);
  EXPECT_EQ(p.dwKey1, key);
  EXPECT_TRUE(CanCastle(p, ChessSquare(4, 7), ChessSquare(7, 7)));
}

TEST(ChessRules, CheckmateAndStalemate) {
  CChessTestSetup setup;
  // Black king h8 mated by the queen on g7 held by the king on f6.
  CChessPosition mated = FromText(".......k/......Q./.....K../......../......../......../......../........");
  EXPECT_TRUE(IsInCheck(mated, 1));
  EXPECT_TRUE(IsCheckmate(mated, 1));
  EXPECT_FALSE(HasLegalMove(mated, 1));
  // Black king h8, white queen f7 and king g6, black to move: stalemate.
  CChessPosition stalemate = FromText(".......k/.....Q../......K./......../......../......../......../........");
  EXPECT_FALSE(IsInCheck(stalemate, 1));
  // No legal move alone is not mate; the king must be in check too.
  EXPECT_FALSE(IsCheckmate(stalemate, 1));
  EXPECT_FALSE(HasLegalMove(stalemate, 1));
  // The side is an argument, so the same position can be asked for either colour whoever is to
  // move.
  EXPECT_TRUE(HasLegalMove(stalemate, 0));
}

TEST(ChessRules, MalformedTextsAreRefused) {
  CChessTestSetup setup;
  CChessPosition p;
  EXPECT_FALSE(SetupPositionFromText(p, "rnbqkbnr"));                       // short
  EXPECT_FALSE(SetupPositionFromText(p, nullptr));
  EXPECT_FALSE(SetupPositionFromText(p, std::string(65, '.').c_str()));    // long
  // This text has the right length of 64, so it is not refused for its size.
  EXPECT_FALSE(SetupPositionFromText(p, ("x" + std::string(63, '.')).c_str()));
  // Also 64 characters, but with two kings of colour 1. The next line has the same length with one
  // king each and is accepted.
  EXPECT_FALSE(SetupPositionFromText(p, ("kk" + std::string(61, '.') + "K").c_str()));
  EXPECT_TRUE(SetupPositionFromText(p, ("k" + std::string(62, '.') + "K").c_str()));
}

TEST(ChessRules, MovesFromEmptyOrOffBoardSquaresChangeNothing) {
  CChessTestSetup setup;
  CChessPosition p;
  SetupInitialPosition(p);
  CChessPosition before;
  std::memcpy(&before, &p, sizeof(p));
  // The first square is on the board but empty; the other two are raw values outside it.
  for (BYTE from : {ChessSquare(4, 4), BYTE(255), BYTE(0x88)}) {
    CChessUndo undo{};
    EXPECT_EQ(MakeMove(p, from, ChessSquare(4, 3), undo, nullptr), 0);
    EXPECT_EQ(std::memcmp(&before, &p, sizeof(p)), 0);
    // A refused move leaves an undo record that can still be handed to UnmakeMove, and that must
    // change nothing either.
    UnmakeMove(p, undo, nullptr);
    EXPECT_EQ(std::memcmp(&before, &p, sizeof(p)), 0);
  }
  EXPECT_FALSE(IsSquareAttacked(p, 0, kChessNoSquare));
}

}  // namespace

namespace {

TEST(ChessRules, GeneratorsAreMadeOncePerProcess) {
  CChessTestSetup setup;
  CChessPosition position;
  SetupInitialPosition(position);
  const CChessMoveGenerator* pawn = GetChessGenerator(kChessPawn);
  ASSERT_NE(pawn, nullptr);
  EXPECT_EQ(GetChessGenerator(0), nullptr);
  for (int kind = 1; kind < 8; ++kind) EXPECT_NE(GetChessGenerator(kind), nullptr) << kind;
  SetupInitialPosition(position);
  SetupInitialPosition(position);
  // The same pointer after three set-ups shows that the generators were kept and not made again.
  // It is compared before the release and not used after it.
  EXPECT_EQ(GetChessGenerator(kChessPawn), pawn);
  ReleaseChessGenerators();
  EXPECT_EQ(GetChessGenerator(kChessKing), nullptr);
  CChessTargetList targets;
  GetPieceMoves(position, 0, 6, 7, targets);  // makes them again
  // The knight on (6, 7) reaches (5, 5) and (7, 5); its own pawn stands on (4, 6).
  EXPECT_EQ(targets.ucCount, 2);
  EXPECT_NE(GetChessGenerator(kChessKing), nullptr);
}

}  // namespace
