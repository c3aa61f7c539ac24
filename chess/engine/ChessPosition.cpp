/*
 * Holds the rules of play for both chess colours on a mailbox board: setting up a position,
 * listing moves, making and undoing them, and testing for attack, check and mate. A position keeps
 * the same facts several times over, as board cells, per-side slot squares, material sums and two
 * additive hash keys, and MakeMove and UnmakeMove keep these in step. Move listing comes in two
 * forms: generator objects that fill a target list for one piece, and GenerateMoves, which lists a
 * whole side without testing its king's safety. Legality is found by making the move on the
 * position, looking for check and undoing it. The hash tables must be built before a position is
 * set up, since its keys are sums of their words.
 */
#include "chess/engine/ChessPosition.h"

#include <cstring>
#include <initializer_list>

#include "chess/ChessComponent.h"

// Indexed by piece kind. The values are all multiples of a quarter, which a float holds exactly,
// so subtracting a captured piece in MakeMove and adding it back in UnmakeMove restores the
// material sum without drift.
const float g_afChessPieceValue[8] = {0.0f, 1.0f, 3.0f, 3.25f, 5.0f, 9.0f, 40.0f, 1.25f};
// The pawn's letter stands at index 0, while the piece codes start the pawn at 0x08, so a letter's
// index is one less than its kind.
const char g_szChessPieceLetters[8] = "PBNRQKI";

namespace {

// One word for each piece code and square, at 64 * piece + 8 * file + rank. Piece code 0 has words
// too, so an empty square also contributes to a key.
DWORD g_adwHash1[256 * 64];
DWORD g_adwHash2[256 * 64];
// Filled by CreateChessGenerators and indexed by kind; entry 0, the kind of no piece, stays null.
const CChessMoveGenerator* g_apGenerators[8];

// The generators live until the program ends; this frees them then.
struct SGeneratorRelease {
  ~SGeneratorRelease() { ReleaseChessGenerators(); }
} g_GeneratorRelease;

// Each pair is a file step and a rank step, here and in the two ray tables below.
constexpr int kKnightSteps[8][2] = {{-2, 1}, {-2, -1}, {-1, 2}, {-1, -2}, {2, 1}, {2, -1}, {1, 2}, {1, -2}};
constexpr int kStraightSteps[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
constexpr int kDiagonalSteps[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

bool IsVariant() { return g_ucChessOption != 0; }
// Colour 1 starts on rank 0 and advances towards rank 7; colour 0 starts on rank 7 and advances
// towards rank 0. The four helpers here must agree on this, because double steps, castling and
// promotion are all derived from them.
int Forward(int colour) { return colour == 1 ? 1 : -1; }
int HomeRank(int colour) { return colour == 1 ? 0 : 7; }
int PawnStartRank(int colour) { return colour == 1 ? 1 : 6; }
int LastRank(int colour) { return colour == 1 ? 7 : 0; }

// Squares are coded so that a set bit in 0x88 means off the board, while aBoard is a dense array
// of 64 cells; ChessIndex converts between the two. The square must be on the board, as no range
// check is made here.
BYTE& BoardAt(CChessPosition& position, BYTE square) { return position.aBoard[ChessIndex(square)]; }

DWORD Word1(BYTE piece, BYTE square) { return g_adwHash1[64 * piece + 8 * ChessFile(square) + ChessRank(square)]; }
DWORD Word2(BYTE piece, BYTE square) { return g_adwHash2[64 * piece + 8 * ChessFile(square) + ChessRank(square)]; }

// One square's content changes: both keys follow.
void ChangeSquare(CChessPosition& position, BYTE square, BYTE piece) {
  BYTE& cell = BoardAt(position, square);
  // The keys are sums modulo 2^32, so replacing one square's word is a single unsigned difference
  // and wrapping does no harm. The old content has to be read before the cell is overwritten.
  position.dwKey1 += Word1(piece, square) - Word1(cell, square);
  position.dwKey2 += Word2(piece, square) - Word2(cell, square);
  cell = piece;
}

// Gives every empty cell the word of piece code 0, so that two boards that look alike also sum to
// the same keys.
BYTE EmptyAsZero(BYTE piece) { return ChessIsEmpty(piece) ? 0 : piece; }

// Counts a move of a king or rook; the first one adds its word to key 1.
void CountMove(CChessPosition& position, BYTE piece) {
  // The counts decide whether castling is still open, so two equal boards with different castling
  // rights must differ in key 1. Only the step from 0 to 1 changes that right, so later moves add
  // nothing. Key 2 does not carry this.
  SChessSide& side = position.aSide[ChessColourOf(piece)];
  const int kind = ChessKindOf(piece);
  if (kind == kChessKing) {
    if (side.wKingMoves++ == 0) position.dwKey1 += g_adwHash1[kChessKingMovedWord];
  } else if (kind == kChessRook) {
    if (ChessIndexOf(piece) == 0) {
      if (side.wRook0Moves++ == 0) position.dwKey1 += g_adwHash1[kChessRook0MovedWord];
    } else if (ChessIndexOf(piece) == 1) {
      if (side.wRook1Moves++ == 0) position.dwKey1 += g_adwHash1[kChessRook1MovedWord];
    }
  }
}

// The keys are copied back by the caller; only the counts go back here.
void UncountMove(CChessPosition& position, BYTE piece) {
  SChessSide& side = position.aSide[ChessColourOf(piece)];
  const int kind = ChessKindOf(piece);
  if (kind == kChessKing) {
    // The counts are numbers and not flags so that undoing a second king move, from 2 to 1, still
    // leaves castling closed; only undoing the first one opens it again.
    if (side.wKingMoves > 0) --side.wKingMoves;
  } else if (kind == kChessRook) {
    if (ChessIndexOf(piece) == 0 && side.wRook0Moves > 0) --side.wRook0Moves;
    if (ChessIndexOf(piece) == 1 && side.wRook1Moves > 0) --side.wRook1Moves;
  }
}

void AddTarget(CChessTargetList& targets, CChessPosition& position, BYTE from, BYTE to, int colour, bool capture,
               bool checkLegality) {
  // The test plays the move on the position itself and takes it back, which is why the position is
  // passed as non-const even though it ends unchanged.
  if (checkLegality && MoveLeavesKingInCheck(position, from, to, colour)) return;
  // A capture goes into both lists, so aTargets alone holds the complete set. Targets beyond an
  // array's size are dropped silently.
  if (targets.ucCount < sizeof(targets.aTargets)) targets.aTargets[targets.ucCount++] = to;
  if (capture && targets.ucCaptureCount < sizeof(targets.aCaptures))
    targets.aCaptures[targets.ucCaptureCount++] = to;
}

// Targets along rays; each stops at the first piece, taking an enemy.
void RayTargets(const int (*steps)[2], int colour, CChessPosition& position, BYTE square,
                CChessTargetList& targets, bool checkLegality) {
  // Seven steps are enough to cross the board from any square. An empty square lets the ray go on;
  // an enemy is added as a capture and ends it, and an own piece ends it without being added.
  for (int ray = 0; ray < 4; ++ray) {
    int file = ChessFile(square);
    int rank = ChessRank(square);
    for (int step = 0; step < 7; ++step) {
      file += steps[ray][0];
      rank += steps[ray][1];
      if (!ChessOnBoard(file, rank)) break;
      const BYTE to = ChessSquare(file, rank);
      const BYTE piece = position.At(file, rank);
      if (ChessIsEmpty(piece)) {
        AddTarget(targets, position, square, to, colour, false, checkLegality);
        continue;
      }
      if (ChessColourOf(piece) != colour) AddTarget(targets, position, square, to, colour, true, checkLegality);
      break;
    }
  }
}

void PawnTargets(int colour, CChessPosition& position, BYTE square, CChessTargetList& targets, bool checkLegality,
                 bool straightCapture) {
  // With straightCapture the piece may also take the enemy directly ahead, which is how an I-piece
  // differs from a pawn. A diagonal target needs an enemy standing on it, so no en passant is ever
  // listed.
  const int file = ChessFile(square);
  const int rank = ChessRank(square) + Forward(colour);
  if (rank < 0 || rank > 7) return;
  bool aheadEmpty = false;
  for (int df = -1; df <= 1; ++df) {
    if (!ChessOnBoard(file + df, rank)) continue;
    const BYTE to = ChessSquare(file + df, rank);
    const BYTE piece = position.At(file + df, rank);
    const bool enemy = !ChessIsEmpty(piece) && ChessColourOf(piece) != colour;
    if (df == 0) {
      if (ChessIsEmpty(piece)) {
        aheadEmpty = true;
        AddTarget(targets, position, square, to, colour, false, checkLegality);
      } else if (straightCapture && enemy) {
        AddTarget(targets, position, square, to, colour, true, checkLegality);
      }
    } else if (enemy) {
      AddTarget(targets, position, square, to, colour, true, checkLegality);
    }
  }
  // From a start rank the second step cannot leave the board: colour 1 goes 1, 2, 3 and colour 0
  // goes 6, 5, 4. It needs both squares empty and never captures, for I-pieces as well.
  if (aheadEmpty && ChessRank(square) == PawnStartRank(colour)) {
    const int rank2 = rank + Forward(colour);
    if (ChessIsEmpty(position.At(file, rank2)))
      AddTarget(targets, position, square, ChessSquare(file, rank2), colour, false, checkLegality);
  }
}

void AddEntry(SChessMoveEntry* entries, DWORD& count, DWORD capacity, BYTE from, BYTE to, float score) {
  // A full list ignores further entries, so a count never exceeds its array.
  if (count >= capacity) return;
  entries[count].ucFrom = from;
  entries[count].ucTo = to;
  entries[count].fScore = score;
  ++count;
}

// A move of GenerateMoves onto (file, rank): quiet, capture or cover.
// Answers whether the square was empty (a ray goes on).
bool ListMove(CChessPosition& position, CChessMoveList& list, int colour, BYTE from, int file, int rank,
              float attackerValue, bool quiet, bool covers, bool mayCapture, bool mayMoveQuietly) {
  const BYTE to = ChessSquare(file, rank);
  const BYTE piece = position.At(file, rank);
  if (ChessIsEmpty(piece)) {
    // An empty square still answers true when quiet moves are not wanted, since a ray has to run
    // on to find the captures behind it.
    if (quiet && mayMoveQuietly) AddEntry(list.aMoves, list.dwCount, CChessMoveList::kMaxMoves, from, to, 0.0f);
    return true;
  }
  if (ChessColourOf(piece) != colour) {
    if (mayCapture) {
      const int kind = ChessKindOf(piece);
      // Both pawn kinds count 1 as victims here, although an I-piece counts 1.25 in the material
      // sum.
      const float victim = kind == kChessPawn || kind == kChessIPiece ? 1.0f : g_afChessPieceValue[kind];
      // Cheap attackers on dear victims score highest: pawn takes queen gives 32 - 1 + 9 = 40,
      // queen takes pawn 32 - 9 + 1 = 24. Quiet moves carry 0.
      const float score = 32.0f - attackerValue + victim;
      AddEntry(list.aMoves, list.dwCount, CChessMoveList::kMaxMoves, from, to, score);
      // The capture is stored twice with the same score, so a caller can read all moves or the
      // captures alone.
      AddEntry(list.aCaptures, list.dwCaptureCount, CChessMoveList::kMaxCaptures, from, to, score);
    }
  } else if (covers) {
    // An own piece on the square is no move, but the entry records that the mover protects it.
    AddEntry(list.aCovers, list.dwCoverCount, CChessMoveList::kMaxCovers, from, to, 0.0f);
  }
  return false;
}

void ListRays(CChessPosition& position, CChessMoveList& list, int colour, BYTE from, const int (*steps)[2],
              float attackerValue, bool quiet, bool covers) {
  for (int ray = 0; ray < 4; ++ray) {
    int file = ChessFile(from);
    int rank = ChessRank(from);
    for (int step = 0; step < 7; ++step) {
      file += steps[ray][0];
      rank += steps[ray][1];
      if (!ChessOnBoard(file, rank)) break;
      if (!ListMove(position, list, colour, from, file, rank, attackerValue, quiet, covers, true, true)) break;
    }
  }
}

bool Skipped(const SChessSide& side, const BYTE* filter, int colour, int slot) {
  // A captured piece has no square in its slot and is passed over. The filter holds 16 bytes for
  // each colour, addressed like the move counter of MakeMove; a nonzero byte leaves that piece
  // out.
  return side.aSlots[slot] == kChessNoSquare || (filter != nullptr && filter[16 * colour + slot] != 0);
}

// The colour given is the side that would be attacked, so only pieces of the other side match. A
// caller looking for one kind passes it twice.
bool HasEnemy(const CChessPosition& position, int colour, int file, int rank, int kindA, int kindB) {
  if (!ChessOnBoard(file, rank)) return false;
  const BYTE piece = position.At(file, rank);
  if (ChessIsEmpty(piece) || ChessColourOf(piece) == colour) return false;
  const int kind = ChessKindOf(piece);
  return kind == kindA || kind == kindB;
}

bool RayAttacked(const CChessPosition& position, int colour, BYTE square, const int (*steps)[2], int kindA,
                 int kindB) {
  for (int ray = 0; ray < 4; ++ray) {
    int file = ChessFile(square);
    int rank = ChessRank(square);
    for (int step = 0; step < 7; ++step) {
      file += steps[ray][0];
      rank += steps[ray][1];
      if (!ChessOnBoard(file, rank)) break;
      const BYTE piece = position.At(file, rank);
      // The first piece met decides the ray: an enemy slider of the wanted kinds attacks the
      // square, and any other piece, own or enemy, shields it.
      if (ChessIsEmpty(piece)) continue;
      if (HasEnemy(position, colour, file, rank, kindA, kindB)) return true;
      break;
    }
  }
  return false;
}

}  // namespace

// Gives the place in a side's aSlots that belongs to this piece. The two I-pieces share slots 6
// and 7 with the last pawns, so a side can never have both in the same slot. An empty piece also
// answers 0, the first pawn's slot, so test for emptiness before using the result.
int ChessSlotOf(BYTE piece) {
  const int index = ChessIndexOf(piece);
  switch (ChessKindOf(piece)) {
    case kChessPawn:
      return index;
    case kChessBishop:
      return kChessSlotBishop + (index & 1);
    case kChessKnight:
      return kChessSlotKnight + (index & 1);
    case kChessRook:
      return kChessSlotRook + (index & 1);
    case kChessQueen:
      return kChessSlotQueen;
    case kChessKing:
      return kChessSlotKing;
    case kChessIPiece:
      return 6 + (index & 1);
    default:
      return 0;
  }
}

// The kinds go up in steps of 8 and a lower-case letter adds 0x40 for colour 1: 'N' is 0x18 and
// 'n' is 0x58. The index within the kind is left 0 for the caller to fill in. An I-piece's letter
// is not known here and gives 0; SetupPositionFromText handles it itself.
BYTE ChessPieceOfLetter(char letter) {
  switch (letter) {
    case 'P': return 0x08;
    case 'B': return 0x10;
    case 'N': return 0x18;
    case 'R': return 0x20;
    case 'Q': return 0x28;
    case 'K': return 0x30;
    case 'p': return 0x48;
    case 'b': return 0x50;
    case 'n': return 0x58;
    case 'r': return 0x60;
    case 'q': return 0x68;
    case 'k': return 0x70;
    default: return 0;
  }
}

void CChessPawnGenerator::Generate(int colour, CChessPosition& position, BYTE square, CChessTargetList& targets,
                                   bool checkLegality) const {
  PawnTargets(colour, position, square, targets, checkLegality, false);
}

// Moves as a pawn does, with the capture straight ahead allowed in addition.
void CChessIPieceGenerator::Generate(int colour, CChessPosition& position, BYTE square, CChessTargetList& targets,
                                     bool checkLegality) const {
  PawnTargets(colour, position, square, targets, checkLegality, true);
}

void CChessKnightGenerator::Generate(int colour, CChessPosition& position, BYTE square, CChessTargetList& targets,
                                     bool checkLegality) const {
  for (const auto& step : kKnightSteps) {
    const int file = ChessFile(square) + step[0];
    const int rank = ChessRank(square) + step[1];
    if (!ChessOnBoard(file, rank)) continue;
    const BYTE piece = position.At(file, rank);
    if (!ChessIsEmpty(piece) && ChessColourOf(piece) == colour) continue;
    AddTarget(targets, position, square, ChessSquare(file, rank), colour, !ChessIsEmpty(piece), checkLegality);
  }
}

void CChessRookGenerator::Generate(int colour, CChessPosition& position, BYTE square, CChessTargetList& targets,
                                   bool checkLegality) const {
  RayTargets(kStraightSteps, colour, position, square, targets, checkLegality);
}

void CChessBishopGenerator::Generate(int colour, CChessPosition& position, BYTE square, CChessTargetList& targets,
                                     bool checkLegality) const {
  RayTargets(kDiagonalSteps, colour, position, square, targets, checkLegality);
}

void CChessQueenGenerator::Generate(int colour, CChessPosition& position, BYTE square, CChessTargetList& targets,
                                    bool checkLegality) const {
  // Both ray sets are appended to the same list, so a queen's targets are a rook's followed by a
  // bishop's.
  RayTargets(kStraightSteps, colour, position, square, targets, checkLegality);
  RayTargets(kDiagonalSteps, colour, position, square, targets, checkLegality);
}

// Castling is expressed as the king moving onto its own rook's square. No ordinary move can have
// such a target, so MakeMove can recognise it without a separate flag.
void CChessKingGenerator::Generate(int colour, CChessPosition& position, BYTE square, CChessTargetList& targets,
                                   bool checkLegality) const {
  for (int dr = -1; dr <= 1; ++dr) {
    for (int df = -1; df <= 1; ++df) {
      if (df == 0 && dr == 0) continue;
      const int file = ChessFile(square) + df;
      const int rank = ChessRank(square) + dr;
      if (!ChessOnBoard(file, rank)) continue;
      const BYTE piece = position.At(file, rank);
      if (!ChessIsEmpty(piece) && ChessColourOf(piece) == colour) continue;
      AddTarget(targets, position, square, ChessSquare(file, rank), colour, !ChessIsEmpty(piece), checkLegality);
    }
  }
  const int home = HomeRank(colour);
  // Castling is offered only from file 4 of the home rank; CanCastle then checks the pieces, their
  // move counts, the path and the attacks.
  if (square != ChessSquare(4, home)) return;
  for (int rookFile : {0, 7}) {
    const BYTE rook = ChessSquare(rookFile, home);
    if (CanCastle(position, square, rook)) AddTarget(targets, position, square, rook, colour, false, checkLegality);
  }
}

void CreateChessGenerators() {
  // The pawn entry stands for the whole set, so calling this again costs one test. The position
  // setups and GetPieceMoves call it themselves for that reason.
  if (g_apGenerators[kChessPawn] != nullptr) return;
  g_apGenerators[kChessPawn] = new CChessPawnGenerator;
  g_apGenerators[kChessBishop] = new CChessBishopGenerator;
  g_apGenerators[kChessKnight] = new CChessKnightGenerator;
  g_apGenerators[kChessRook] = new CChessRookGenerator;
  g_apGenerators[kChessQueen] = new CChessQueenGenerator;
  g_apGenerators[kChessKing] = new CChessKingGenerator;
  g_apGenerators[kChessIPiece] = new CChessIPieceGenerator;
}

void ReleaseChessGenerators() {
  // Entry 0 is null and deleting it does nothing. Clearing the pointers lets CreateChessGenerators
  // build the set anew afterwards.
  for (const CChessMoveGenerator*& generator : g_apGenerators) {
    delete generator;
    generator = nullptr;
  }
}

// Answers null for a kind out of range, for kind 0, and for all kinds until CreateChessGenerators
// has run.
const CChessMoveGenerator* GetChessGenerator(int kind) {
  return kind >= 0 && kind < 8 ? g_apGenerators[kind] : nullptr;
}

// Derives both word tables from a caller's list of numbers, so the same list gives the same keys.
// Keys already stored in a position are sums of the old words, so the position must be set up
// again after a rebuild.
void BuildChessHashTables(const DWORD* values, DWORD count) {
  if (values == nullptr || count == 0) {
    std::memset(g_adwHash1, 0, sizeof(g_adwHash1));
    std::memset(g_adwHash2, 0, sizeof(g_adwHash2));
    return;
  }
  // Drops the low 8 bits of a number and wraps the index. The highest index asked for is 32767, so
  // a list of 32768 numbers is used without wrapping and a shorter one repeats.
  auto r = [&](DWORD i) { return values[i % count] >> 8; };
  for (DWORD p = 0; p < 256; ++p) {
    for (DWORD f = 0; f < 8; ++f) {
      for (DWORD k = 0; k < 8; ++k) {
        const DWORD a1 = r(256 * (k + 8 * f) + p) / 13;
        const DWORD b1 = r(256 * (f + 8 * k) + p);
        const DWORD c1 = r(f + 8 * k + 64 * p + 16384);
        const DWORD s1 = r(k + 8 * f + 64 * p + 16384);
        // The numbers are below 2^24 after the shift by 8, so multiplying by 256 still fits 32
        // bits. The remainder keeps the shift count between 0 and 31, as a 32-bit shift requires:
        // s1 = 1 gives 256 / 13 = 19, plus 8 is 27.
        const DWORD shift = ((s1 * 256u) / 13u + 8u) % 32u;
        g_adwHash1[64 * p + 8 * f + k] = (a1 + b1 + c1) << shift;
        const DWORD a2 = r(256 * (f + 8 * k + 64) + p) / 13;
        const DWORD b2 = r(256 * (k + 8 * f + 64) + p);
        const DWORD c2 = r(f + 8 * k + 64 * p);
        g_adwHash2[64 * p + 8 * f + k] = a2 + b2 + c2;
      }
    }
  }
}

// The masks keep file and rank within 0 to 7, so an off-board coordinate wraps to another square's
// word and does not leave the table.
DWORD ChessHash1(BYTE piece, int file, int rank) { return g_adwHash1[64 * piece + 8 * (file & 7) + (rank & 7)]; }
DWORD ChessHash2(BYTE piece, int file, int rank) { return g_adwHash2[64 * piece + 8 * (file & 7) + (rank & 7)]; }
// Reads the first table by its flat index, the form in which the moved-king and moved-rook words
// are addressed; outside 0 to 16383 the answer is 0.
DWORD ChessHash1Linear(int position) { return position >= 0 && position < 256 * 64 ? g_adwHash1[position] : 0; }

// Sums the board from scratch, empty squares included. The words for a moved king or rook are not
// part of it, so for a position in which castling rights are gone the caller has to add them to
// key 1.
void ComputeChessKeys(const CChessPosition& position, DWORD* key1, DWORD* key2) {
  DWORD sum1 = 0;
  DWORD sum2 = 0;
  for (int f = 0; f < 8; ++f) {
    for (int k = 0; k < 8; ++k) {
      const BYTE piece = EmptyAsZero(position.At(f, k));
      sum1 += ChessHash1(piece, f, k);
      sum2 += ChessHash2(piece, f, k);
    }
  }
  *key1 = sum1;
  *key2 = sum2;
}

// Sets the full starting array, with the I-pieces on files 1 and 6 of the pawn rank when the
// variant is on. The variant is read here from the global option, so it must be chosen before the
// call.
void SetupInitialPosition(CChessPosition& position) {
  CreateChessGenerators();
  std::memset(&position, 0, sizeof(position));
  const int backKinds[8] = {kChessRook, kChessKnight, kChessBishop, kChessQueen,
                            kChessKing, kChessBishop, kChessKnight, kChessRook};
  // The second bishop, knight and rook from the left get index 1. The rook on file 0 is therefore
  // rook 0 and the one on file 7 rook 1, which the castling counts rely on.
  const int backIndexes[8] = {0, 0, 0, 0, 0, 1, 1, 1};
  const bool variant = IsVariant();
  for (int colour = 0; colour < 2; ++colour) {
    SChessSide& side = position.aSide[colour];
    // The zeroes left by the memset above would name a real square, so every slot is first marked
    // as having no piece.
    std::memset(side.aSlots, kChessNoSquare, sizeof(side.aSlots));
    const int home = HomeRank(colour);
    const int pawns = PawnStartRank(colour);
    int pawnIndex = 0;
    for (int file = 0; file < 8; ++file) {
      const BYTE back = ChessPiece(backKinds[file], backIndexes[file], colour);
      position.aBoard[file + 8 * home] = back;
      side.aSlots[ChessSlotOf(back)] = ChessSquare(file, home);
      BYTE pawn;
      if (variant && (file == 1 || file == 6))
        pawn = ChessPiece(kChessIPiece, file == 1 ? 0 : 1, colour);
      else
        pawn = ChessPiece(kChessPawn, variant ? pawnIndex++ : file, colour);
      // In the variant the six pawns on files 0, 2, 3, 4, 5 and 7 are numbered 0 to 5, leaving
      // slots 6 and 7 to the I-pieces. Otherwise a pawn's index is its file.
      position.aBoard[file + 8 * pawns] = pawn;
      side.aSlots[ChessSlotOf(pawn)] = ChessSquare(file, pawns);
    }
    // The king is not counted, as in ComputeMaterial. Eight pawns 8, bishops 6, knights 6.5, rooks
    // 10 and queen 9 make 39.5; two I-pieces in place of two pawns add 0.5.
    position.afMaterial[colour] = variant ? 40.0f : 39.5f;
  }
  ComputeChessKeys(position, &position.dwKey1, &position.dwKey2);
}

// Reads 64 cells, a '.' for an empty one, and skips slashes and blanks. The first cell is file 0
// of rank 0, so the text starts with the home rank of colour 1, the lower-case side. On false the
// position may be partly filled and must not be used.
bool SetupPositionFromText(CChessPosition& position, const char* text) {
  CreateChessGenerators();
  std::memset(&position, 0, sizeof(position));
  for (SChessSide& side : position.aSide) std::memset(side.aSlots, kChessNoSquare, sizeof(side.aSlots));
  if (text == nullptr) return false;
  int count[2][8] = {};
  int square = 0;
  for (const char* c = text; *c != 0; ++c) {
    if (*c == '/' || *c == ' ') continue;
    if (square >= 64) return false;
    BYTE piece = 0;
    if (*c == 'I' || *c == 'i') {
      piece = ChessPiece(kChessIPiece, 0, *c == 'i' ? 1 : 0);
    } else if (*c != '.') {
      piece = ChessPieceOfLetter(*c);
      if (piece == 0) return false;
    }
    if (piece != 0) {
      const int colour = ChessColourOf(piece);
      const int kind = ChessKindOf(piece);
      int& n = count[colour][kind];
      int index = n;
      // An I-piece shares the last two pawn slots: pawns take 0-5 when
      // I-pieces are there, so they are numbered after the scan below.
      if ((kind == kChessBishop || kind == kChessKnight || kind == kChessRook || kind == kChessIPiece) && n >= 2)
        return false;
      if ((kind == kChessQueen || kind == kChessKing) && n >= 1) return false;
      if (kind == kChessPawn && n >= 8) return false;
      ++n;
      // The index is final for bishops, knights and I-pieces; pawns and rooks are renumbered
      // below, once the whole board is known.
      piece = ChessPiece(kind, index, colour);
    }
    position.aBoard[(square % 8) + 8 * (square / 8)] = piece;
    ++square;
  }
  if (square != 64) return false;
  for (int colour = 0; colour < 2; ++colour) {
    if (count[colour][kChessPawn] + count[colour][kChessIPiece] > 8) return false;
    // Even one I-piece reserves slots 6 and 7, so seven pawns beside it are refused although the
    // total is only eight.
    if (count[colour][kChessIPiece] > 0 && count[colour][kChessPawn] > 6) return false;
  }
  for (int colour = 0; colour < 2; ++colour) {
    // Check and mate look the king up in its single slot, so each side must have exactly one.
    if (count[colour][kChessKing] != 1) return false;
    SChessSide& side = position.aSide[colour];
    const int home = HomeRank(colour);
    // Rook 0 belongs on file 0 of the home rank and rook 1 on file 7; other
    // rooks take the index left free.
    auto homeRook = [&](int file) {
      const BYTE at = position.At(file, home);
      return ChessKindOf(at) == kChessRook && ChessColourOf(at) == colour;
    };
    // Both home corners are claimed before the scan, so that a rook met earlier elsewhere cannot
    // take the index of one standing in its corner.
    bool rookUsed[2] = {homeRook(0), homeRook(7)};
    int pawnIndex = 0;
    for (int index = 0; index < 64; ++index) {
      BYTE& piece = position.aBoard[index];
      if (ChessIsEmpty(piece) || ChessColourOf(piece) != colour) continue;
      if (ChessKindOf(piece) == kChessPawn) piece = ChessPiece(kChessPawn, pawnIndex++, colour);
      if (ChessKindOf(piece) == kChessRook) {
        int rookIndex;
        if (index == 8 * home) {
          rookIndex = 0;
        } else if (index == 7 + 8 * home) {
          rookIndex = 1;
        } else {
          // With one rook on file 7 of the home rank and one in mid-board, rookUsed starts as
          // {false, true} and the mid-board rook becomes rook 0. With neither at home, the first
          // one met becomes 0 and the second 1.
          rookIndex = rookUsed[0] ? 1 : 0;
          rookUsed[rookIndex] = true;
        }
        piece = ChessPiece(kChessRook, rookIndex, colour);
      }
      side.aSlots[ChessSlotOf(piece)] = ChessSquare(index % 8, index / 8);
    }
  }
  // Has to follow the renumbering, as a piece's index is part of its code and so selects its word,
  // and has to come before the moved words are added, as it overwrites both keys.
  ComputeChessKeys(position, &position.dwKey1, &position.dwKey2);
  for (int colour = 0; colour < 2; ++colour) {
    SChessSide& side = position.aSide[colour];
    const int home = HomeRank(colour);
    // The text cannot say what has moved, so a king or rook on its starting square counts as
    // unmoved and one elsewhere as moved once. A missing rook has no square in its slot and counts
    // as moved too. The words added match what CountMove would have added.
    if (side.aSlots[kChessSlotKing] != ChessSquare(4, home)) {
      side.wKingMoves = 1;
      position.dwKey1 += g_adwHash1[kChessKingMovedWord];
    }
    if (side.aSlots[kChessSlotRook] != ChessSquare(0, home)) {
      side.wRook0Moves = 1;
      position.dwKey1 += g_adwHash1[kChessRook0MovedWord];
    }
    if (side.aSlots[kChessSlotRook + 1] != ChessSquare(7, home)) {
      side.wRook1Moves = 1;
      position.dwKey1 += g_adwHash1[kChessRook1MovedWord];
    }
    position.afMaterial[colour] = ComputeMaterial(position, colour);
  }
  return true;
}

// Lists the legal targets of one piece. An off-board square, an empty one or a piece of the other
// colour gives an empty list.
void GetPieceMoves(CChessPosition& position, int colour, int file, int rank, CChessTargetList& targets) {
  std::memset(&targets, 0, sizeof(targets));
  if (!ChessOnBoard(file, rank)) return;
  const BYTE piece = position.At(file, rank);
  if (ChessIsEmpty(piece) || ChessColourOf(piece) != colour) return;
  CreateChessGenerators();
  const CChessMoveGenerator* generator = GetChessGenerator(ChessKindOf(piece));
  if (generator != nullptr) generator->Generate(colour, position, ChessSquare(file, rank), targets, true);
}

// Lists a side's moves piece by piece from its slots, without scanning the board. Moves that leave
// the own king in check are included, so a caller that needs legal moves must filter them, as
// HasLegalMove does. The counts are reset here, so the list may come in uninitialised.
void GenerateMoves(CChessPosition& position, CChessMoveList& list, int colour, bool quiet, bool covers,
                   const BYTE* slotFilter) {
  list.dwCount = 0;
  list.dwCaptureCount = 0;
  list.dwCoverCount = 0;
  const SChessSide& side = position.aSide[colour & 1];
  colour &= 1;
  const bool variant = IsVariant();
  // Pawns and I-pieces.
  for (int slot = 0; slot < 8; ++slot) {
    if (Skipped(side, slotFilter, colour, slot)) continue;
    const BYTE from = side.aSlots[slot];
    const int file = ChessFile(from);
    const int rank = ChessRank(from) + Forward(colour);
    // A pawn can stand on the last rank when no piece was free for its promotion; it then has no
    // moves.
    if (rank < 0 || rank > 7) continue;
    // In the variant slots 6 and 7 are treated as I-pieces, which may take straight ahead.
    const bool straightCapture = variant && slot >= 6;
    bool aheadEmpty = false;
    for (int df = -1; df <= 1; ++df) {
      if (!ChessOnBoard(file + df, rank)) continue;
      if (df == 0) {
        aheadEmpty = ChessIsEmpty(position.At(file, rank));
        // The square ahead is never recorded as covered, whereas the diagonals are, but these in
        // turn allow no quiet move.
        ListMove(position, list, colour, from, file, rank, 1.0f, quiet, false, straightCapture, true);
      } else {
        ListMove(position, list, colour, from, file + df, rank, 1.0f, quiet, covers, true, false);
      }
    }
    if (aheadEmpty && ChessRank(from) == PawnStartRank(colour)) {
      const int rank2 = rank + Forward(colour);
      if (ChessIsEmpty(position.At(file, rank2)))
        ListMove(position, list, colour, from, file, rank2, 1.0f, quiet, false, false, true);
    }
  }
  // Knights.
  for (int slot = kChessSlotKnight; slot < kChessSlotKnight + 2; ++slot) {
    if (Skipped(side, slotFilter, colour, slot)) continue;
    const BYTE from = side.aSlots[slot];
    for (const auto& step : kKnightSteps) {
      const int file = ChessFile(from) + step[0];
      const int rank = ChessRank(from) + step[1];
      if (ChessOnBoard(file, rank))
        ListMove(position, list, colour, from, file, rank, g_afChessPieceValue[kChessKnight], quiet, covers, true,
                 true);
    }
  }
  // Diagonal rays of the bishops and the queen, then straight rays of the
  // rooks and the queen.
  for (int slot : {kChessSlotBishop, kChessSlotBishop + 1, kChessSlotQueen}) {
    // The queen appears in this loop and in the next, so her moves come in two separate runs of
    // the list.
    if (Skipped(side, slotFilter, colour, slot)) continue;
    const float value = slot == kChessSlotQueen ? 9.0f : g_afChessPieceValue[kChessBishop];
    ListRays(position, list, colour, side.aSlots[slot], kDiagonalSteps, value, quiet, covers);
  }
  for (int slot : {kChessSlotRook, kChessSlotRook + 1, kChessSlotQueen}) {
    if (Skipped(side, slotFilter, colour, slot)) continue;
    const float value = slot == kChessSlotQueen ? 9.0f : g_afChessPieceValue[kChessRook];
    ListRays(position, list, colour, side.aSlots[slot], kStraightSteps, value, quiet, covers);
  }
  // Filtering out the king leaves out the castlings as well.
  if (Skipped(side, slotFilter, colour, kChessSlotKing)) return;
  // Castlings, then the king's neighbours.
  const BYTE home = ChessSquare(4, HomeRank(colour));
  for (int rookFile : {0, 7}) {
    const BYTE rook = ChessSquare(rookFile, HomeRank(colour));
    // Castlings are added whatever the quiet argument says, with the own rook's square as target
    // and a score of 0.
    if (CanCastle(position, home, rook))
      AddEntry(list.aMoves, list.dwCount, CChessMoveList::kMaxMoves, home, rook, 0.0f);
  }
  const BYTE king = side.aSlots[kChessSlotKing];
  for (int dr = -1; dr <= 1; ++dr) {
    for (int df = -1; df <= 1; ++df) {
      if (df == 0 && dr == 0) continue;
      const int file = ChessFile(king) + df;
      const int rank = ChessRank(king) + dr;
      if (ChessOnBoard(file, rank))
        ListMove(position, list, colour, king, file, rank, g_afChessPieceValue[kChessKing], quiet, covers, true,
                 true);
    }
  }
}

// Plays a move without asking whether it is legal, and fills undo with what UnmakeMove needs.
// Answers the new kind when a pawn or I-piece is promoted, otherwise 0. The undo record should
// come in zeroed, because ucPromoted is written only on a promotion. The counter, if given, holds
// 16 numbers for each colour, one per slot.
int MakeMove(CChessPosition& position, BYTE from, BYTE to, CChessUndo& undo, DWORD* counter) {
  undo.ucKingTo = kChessNoSquare;
  undo.ucRookTo = kChessNoSquare;
  undo.dwKey1 = position.dwKey1;
  undo.dwKey2 = position.dwKey2;
  // A move from an empty or off-board square changes nothing (UnmakeMove
  // then only puts the keys back).
  if ((from & 0x88) != 0 || (to & 0x88) != 0 || from == to || ChessIsEmpty(BoardAt(position, from))) {
    undo.ucFrom = from;
    undo.ucTo = to;
    undo.ucMoved = 0;
    undo.ucTarget = 0;
    return 0;
  }
  const BYTE moved = BoardAt(position, from);
  const BYTE target = BoardAt(position, to);
  const int colour = ChessColourOf(moved);
  // Counted under the slot the piece had before the move, so a promoting pawn counts as a pawn;
  // UnmakeMove takes it off the same place.
  if (counter != nullptr) ++counter[16 * colour + ChessSlotOf(moved)];
  undo.ucFrom = from;
  undo.ucTo = to;
  undo.ucMoved = moved;
  undo.ucTarget = target;
  undo.dwKey1 = position.dwKey1;
  undo.dwKey2 = position.dwKey2;
  undo.ucKingTo = kChessNoSquare;
  undo.ucRookTo = kChessNoSquare;
  SChessSide& side = position.aSide[colour];

  // A king moving onto its own rook in the same rank means castling. The right to castle is not
  // checked again, so such a move has to come from a list that used CanCastle.
  if (ChessKindOf(moved) == kChessKing && ChessKindOf(target) == kChessRook && ChessColourOf(target) == colour &&
      ChessRank(from) == ChessRank(to)) {
    const int kingFile = ChessFile(from);
    const int rank = ChessRank(from);
    const bool kingSide = ChessFile(to) > kingFile;
    // From king file 4 a rook on file 7 gives king 6 and rook 5; a rook on file 0 gives king 2 and
    // rook 3.
    const int kingTo = kingSide ? kingFile + 2 : kingFile - 2;
    const int rookTo = kingSide ? kingFile + 1 : kingFile - 1;
    if (ChessOnBoard(kingTo, rank)) {
      CountMove(position, moved);
      CountMove(position, target);
      const BYTE kingSquare = ChessSquare(kingTo, rank);
      const BYTE rookSquare = ChessSquare(rookTo, rank);
      // Both old squares are emptied before either piece is put down, so a landing square may
      // coincide with an old one without a piece being wiped out.
      ChangeSquare(position, from, 0);
      ChangeSquare(position, to, 0);
      ChangeSquare(position, kingSquare, moved);
      ChangeSquare(position, rookSquare, target);
      side.aSlots[kChessSlotKing] = kingSquare;
      side.aSlots[ChessSlotOf(target)] = rookSquare;
      undo.ucKingTo = kingSquare;
      undo.ucRookTo = rookSquare;
      side.bCastled = 1;
      return 0;
    }
  }

  CountMove(position, moved);
  side.aSlots[ChessSlotOf(moved)] = to;
  if (!ChessIsEmpty(target)) {
    const int other = ChessColourOf(target);
    // Freeing the slot takes the piece out of move listing and also makes it available to a later
    // promotion.
    position.aSide[other].aSlots[ChessSlotOf(target)] = kChessNoSquare;
    position.afMaterial[other] -= g_afChessPieceValue[ChessKindOf(target)];
  }
  // Four words change in each key: the target's old content and the mover on its old square go
  // out; the mover on its new square and an empty old square come in. The outgoing words are taken
  // off while moved and target still describe the board.
  position.dwKey1 -= Word1(EmptyAsZero(target), to) + Word1(moved, from);
  position.dwKey2 -= Word2(EmptyAsZero(target), to) + Word2(moved, from);
  BoardAt(position, to) = moved;
  BoardAt(position, from) = 0;
  position.dwKey1 += Word1(moved, to) + Word1(0, from);
  position.dwKey2 += Word2(moved, to) + Word2(0, from);

  const int kind = ChessKindOf(moved);
  // A promotion brings back a piece the side has lost, since there is one slot for each officer.
  // With the queen still on the board and rook 1 gone, the pawn becomes rook 1. With no officer
  // missing it stays a pawn and the answer is 0.
  if ((kind == kChessPawn || kind == kChessIPiece) && ChessRank(to) == LastRank(colour)) {
    static constexpr int kOrder[7] = {kChessSlotQueen, kChessSlotRook, kChessSlotRook + 1, kChessSlotKnight,
                                      kChessSlotKnight + 1, kChessSlotBishop, kChessSlotBishop + 1};
    for (int slot : kOrder) {
      if (side.aSlots[slot] != kChessNoSquare) continue;
      const int newKind = slot == kChessSlotQueen  ? kChessQueen
                          : slot >= kChessSlotRook ? kChessRook
                          : slot >= kChessSlotKnight ? kChessKnight
                                                     : kChessBishop;
      // The lowest bit of the slot is the index only while each pair of slots begins at an even
      // number; ChessSlotOf must map the new piece back to this same slot.
      const int index = slot == kChessSlotQueen ? 0 : (slot & 1);
      const BYTE promoted = ChessPiece(newKind, index, colour);
      // A pawn that becomes a queen changes the sum by -1 + 9 = +8.
      position.afMaterial[colour] = position.afMaterial[colour] - g_afChessPieceValue[kind] +
                                    g_afChessPieceValue[newKind];
      side.aSlots[slot] = to;
      side.aSlots[ChessSlotOf(moved)] = kChessNoSquare;
      // The pawn already stands on the square and in the keys, so this swaps its words for those
      // of the new piece. The moved pawn's slot was freed above, so the piece is not listed twice.
      ChangeSquare(position, to, promoted);
      undo.ucPromoted = promoted;
      return newKind;
    }
  }
  return 0;
}

// Takes back the last move made; the position must be exactly as MakeMove left it, so nested moves
// are undone in reverse order. The keys are copied from the record and not recalculated, which
// also removes any moved-king or moved-rook word.
void UnmakeMove(CChessPosition& position, const CChessUndo& undo, DWORD* counter) {
  const BYTE moved = undo.ucMoved;
  // A move that MakeMove ignored has no moved piece, and neither the board nor the counter was
  // touched.
  if (ChessIsEmpty(moved)) {
    position.dwKey1 = undo.dwKey1;
    position.dwKey2 = undo.dwKey2;
    return;
  }
  const int colour = ChessColourOf(moved);
  SChessSide& side = position.aSide[colour];
  if (counter != nullptr) --counter[16 * colour + ChessSlotOf(moved)];
  if (undo.ucKingTo != kChessNoSquare) {
    // The landing squares are emptied first and the old ones filled afterwards, for the same
    // reason of possible overlap as in MakeMove.
    BoardAt(position, undo.ucKingTo) = 0;
    BoardAt(position, undo.ucRookTo) = 0;
    BoardAt(position, undo.ucFrom) = moved;
    BoardAt(position, undo.ucTo) = undo.ucTarget;
    side.aSlots[kChessSlotKing] = undo.ucFrom;
    side.aSlots[ChessSlotOf(undo.ucTarget)] = undo.ucTo;
    UncountMove(position, moved);
    UncountMove(position, undo.ucTarget);
    // Clearing the flag is right because a side castles from an unmoved king only, so it cannot
    // have castled earlier.
    side.bCastled = 0;
  } else {
    BoardAt(position, undo.ucFrom) = moved;
    BoardAt(position, undo.ucTo) = undo.ucTarget;
    if (undo.ucPromoted != 0) {
      // The officer's slot was empty before the promotion, or it would not have been chosen, so it
      // goes back to empty.
      side.aSlots[ChessSlotOf(undo.ucPromoted)] = kChessNoSquare;
      position.afMaterial[colour] = position.afMaterial[colour] -
                                    g_afChessPieceValue[ChessKindOf(undo.ucPromoted)] +
                                    g_afChessPieceValue[ChessKindOf(moved)];
    }
    side.aSlots[ChessSlotOf(moved)] = undo.ucFrom;
    if (!ChessIsEmpty(undo.ucTarget)) {
      const int other = ChessColourOf(undo.ucTarget);
      // The captured piece stood on the target square, so its slot can be filled from ucTo without
      // having been saved.
      position.aSide[other].aSlots[ChessSlotOf(undo.ucTarget)] = undo.ucTo;
      position.afMaterial[other] += g_afChessPieceValue[ChessKindOf(undo.ucTarget)];
    }
    UncountMove(position, moved);
  }
  position.dwKey1 = undo.dwKey1;
  position.dwKey2 = undo.dwKey2;
}

// Tells whether the side opposed to the given colour attacks the square. It works outwards from
// the square: a knight, slider or king attacks it if the same step taken backwards reaches that
// piece. A missing square counts as not attacked.
bool IsSquareAttacked(const CChessPosition& position, int colour, BYTE square) {
  if (square == kChessNoSquare || !ChessOnBoard(ChessFile(square), ChessRank(square))) return false;
  const int file = ChessFile(square);
  // Enemy pawns capture against this side's forward direction, so they stand one rank ahead of the
  // square. For colour 1 on file 4, rank 0, these are files 3 and 5 of rank 1, and in the variant
  // an I-piece on file 4 as well.
  const int ahead = ChessRank(square) + Forward(colour);
  if (IsVariant() && HasEnemy(position, colour, file, ahead, kChessIPiece, kChessIPiece)) return true;
  if (HasEnemy(position, colour, file - 1, ahead, kChessPawn, kChessIPiece) ||
      HasEnemy(position, colour, file + 1, ahead, kChessPawn, kChessIPiece))
    return true;
  for (const auto& step : kKnightSteps) {
    if (HasEnemy(position, colour, file + step[0], ChessRank(square) + step[1], kChessKnight, kChessKnight))
      return true;
  }
  if (RayAttacked(position, colour, square, kDiagonalSteps, kChessBishop, kChessQueen)) return true;
  if (RayAttacked(position, colour, square, kStraightSteps, kChessRook, kChessQueen)) return true;
  for (int dr = -1; dr <= 1; ++dr) {
    for (int df = -1; df <= 1; ++df) {
      if ((df != 0 || dr != 0) && HasEnemy(position, colour, file + df, ChessRank(square) + dr, kChessKing, kChessKing))
        return true;
    }
  }
  return false;
}

// A side whose king has been taken has no square in that slot and so is not in check.
bool IsInCheck(const CChessPosition& position, int colour) {
  return IsSquareAttacked(position, colour, position.aSide[colour & 1].aSlots[kChessSlotKing]);
}

// Works on the position itself and leaves it as it was, so nothing else may read the position
// meanwhile. After castling the king's slot already names its landing square, so that square is
// the one tested.
bool MoveLeavesKingInCheck(CChessPosition& position, BYTE from, BYTE to, int colour) {
  CChessUndo undo{};
  MakeMove(position, from, to, undo, nullptr);
  const bool check = IsInCheck(position, colour);
  UnmakeMove(position, undo, nullptr);
  return check;
}

// The colour comes from the king found on the square. Both pieces must be unmoved, and nothing may
// stand between them.
bool CanCastle(const CChessPosition& position, BYTE kingSquare, BYTE rookSquare) {
  if (kingSquare == kChessNoSquare || rookSquare == kChessNoSquare) return false;
  if (ChessRank(kingSquare) != ChessRank(rookSquare)) return false;
  const BYTE king = position.At(kingSquare);
  const BYTE rook = position.At(rookSquare);
  if (ChessKindOf(king) != kChessKing || ChessKindOf(rook) != kChessRook) return false;
  const int colour = ChessColourOf(king);
  if (ChessColourOf(rook) != colour) return false;
  const SChessSide& side = position.aSide[colour];
  // A rook is matched to its count by its index, so an index other than 0 or 1 is taken as moved
  // and refused.
  const WORD rookMoves = ChessIndexOf(rook) == 0 ? side.wRook0Moves : ChessIndexOf(rook) == 1 ? side.wRook1Moves : 1;
  if (side.wKingMoves != 0 || rookMoves != 0) return false;
  const int rank = ChessRank(kingSquare);
  const int low = ChessFile(kingSquare) < ChessFile(rookSquare) ? ChessFile(kingSquare) : ChessFile(rookSquare);
  const int high = ChessFile(kingSquare) < ChessFile(rookSquare) ? ChessFile(rookSquare) : ChessFile(kingSquare);
  // The king lands two files over: it needs room on the board.
  if (high - low < 2) return false;
  for (int file = low + 1; file < high; ++file) {
    if (!ChessIsEmpty(position.At(file, rank))) return false;
  }
  // The range runs from the king to the rook with both ends included. A king in check cannot
  // castle, and an attack on the rook or on any square between them forbids it too; towards file 0
  // this covers files 0 to 4.
  for (int file = low; file <= high; ++file) {
    if (IsSquareAttacked(position, colour, ChessSquare(file, rank))) return false;
  }
  return true;
}

// The check test comes first because it is much cheaper than trying the moves. A side with no
// legal move that is not in check is not mated, so the answer is false there.
bool IsCheckmate(CChessPosition& position, int colour) {
  if (!IsInCheck(position, colour)) return false;
  return !HasLegalMove(position, colour);
}

// Stops at the first move that leaves the king out of check, so the full list is tried only when
// the side has no legal move.
bool HasLegalMove(CChessPosition& position, int colour) {
  CChessMoveList list;
  GenerateMoves(position, list, colour, true, false, nullptr);
  for (DWORD i = 0; i < list.dwCount; ++i) {
    if (!MoveLeavesKingInCheck(position, list.aMoves[i].ucFrom, list.aMoves[i].ucTo, colour)) return true;
  }
  return false;
}

// Compares squares only, in the list of all moves; being found in a list from GenerateMoves does
// not make a move legal.
bool ListContains(const CChessMoveList& list, BYTE from, BYTE to) {
  const DWORD count = list.dwCount < CChessMoveList::kMaxMoves ? list.dwCount : CChessMoveList::kMaxMoves;
  for (DWORD i = 0; i < count; ++i) {
    if (list.aMoves[i].ucFrom == from && list.aMoves[i].ucTo == to) return true;
  }
  return false;
}

// Recounts from the slots what MakeMove keeps up to date by differences. The loop ends before the
// king's slot, so the king's 40 is left out.
float ComputeMaterial(const CChessPosition& position, int colour) {
  const SChessSide& side = position.aSide[colour & 1];
  float sum = 0.0f;
  for (int slot = 0; slot < kChessSlotKing; ++slot) {
    const BYTE square = side.aSlots[slot];
    if (square == kChessNoSquare) continue;
    sum += g_afChessPieceValue[ChessKindOf(position.At(square))];
  }
  return sum;
}
