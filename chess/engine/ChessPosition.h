// The chess board of the engine: the position record, the square and piece
// encoding, the move generators, the attack and check tests, castling,
// promotion, making and taking back a move with incremental material and
// hash keys, and the checkmate test.
//
// Squares are one byte: file in the high nibble, rank in the low nibble;
// the board index is file + 8 * rank; 255 means none. Pieces are one byte:
// bits 0-2 the index within the kind, bits 3-5 the kind, bit 6 the colour;
// 0 and 255 are empty. Colour 0 starts on ranks 6 and 7 and moves first.
#pragma once

#include <cstddef>

#include "platform/win32/Win32Types.h"

inline constexpr BYTE kChessNoSquare = 255;

enum EChessKind : BYTE {
  kChessEmpty = 0,
  kChessPawn = 1,
  kChessBishop = 2,
  kChessKnight = 3,
  kChessRook = 4,
  kChessQueen = 5,
  kChessKing = 6,
  kChessIPiece = 7,
};

// Slots of a side: 0-7 pawns (an I-piece takes 6 + its index), 8-9
// bishops, 10-11 knights, 12-13 rooks, 14 the queen, 15 the king.
inline constexpr int kChessSlotBishop = 8;
inline constexpr int kChessSlotKnight = 10;
inline constexpr int kChessSlotRook = 12;
inline constexpr int kChessSlotQueen = 14;
inline constexpr int kChessSlotKing = 15;

constexpr BYTE ChessSquare(int file, int rank) { return static_cast<BYTE>((file << 4) | rank); }
constexpr int ChessFile(BYTE square) { return square >> 4; }
constexpr int ChessRank(BYTE square) { return square & 15; }
constexpr bool ChessOnBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }
// The board index of a square on the board.
constexpr int ChessIndex(BYTE square) { return ChessFile(square) + 8 * ChessRank(square); }
constexpr BYTE ChessPiece(int kind, int index, int colour) {
  return static_cast<BYTE>((index & 7) | ((kind & 7) << 3) | ((colour & 1) << 6));
}
constexpr bool ChessIsEmpty(BYTE piece) { return piece == 0 || piece == 255; }
constexpr int ChessKindOf(BYTE piece) { return ChessIsEmpty(piece) ? 0 : (piece >> 3) & 7; }
constexpr int ChessColourOf(BYTE piece) { return (piece >> 6) & 1; }
constexpr int ChessIndexOf(BYTE piece) { return piece & 7; }
// The slot of a piece byte; 0 for an empty byte.
int ChessSlotOf(BYTE piece);

// Values by kind (0 for none); the letters "PBNRQKI" by kind - 1.
extern const float g_afChessPieceValue[8];
extern const char g_szChessPieceLetters[8];
// The piece of a letter of the text notation ("P" 0x08 ... "k" 0x70);
// anything else (the I-piece has no letter on input) is 0.
BYTE ChessPieceOfLetter(char letter);

struct SChessSide {
  BYTE aSlots[16];  // square of each slot, 255 when absent
  WORD wRook0Moves;
  WORD wRook1Moves;
  WORD wKingMoves;
  BYTE bCastled;
};

// The position record, copied by value. Keep it zero-filled before it is
// set up so that its padding compares equal too.
struct CChessPosition {
  BYTE aBoard[64];
  DWORD dwKey1;
  DWORD dwKey2;
  SChessSide aSide[2];
  float afMaterial[2];
  void* pAttackMap;  // stays null here

  BYTE At(BYTE square) const { return aBoard[ChessIndex(square)]; }
  BYTE At(int file, int rank) const { return aBoard[file + 8 * rank]; }
};

struct CChessTargetList {
  BYTE ucCount;
  BYTE ucCaptureCount;
  BYTE aTargets[28];
  BYTE aCaptures[8];
};

struct CChessUndo {
  BYTE ucFrom;
  BYTE ucTo;
  BYTE ucMoved;
  BYTE ucTarget;
  BYTE ucPromoted;
  DWORD dwKey1;
  DWORD dwKey2;
  BYTE ucKingTo;
  BYTE ucRookTo;
};

struct SChessMoveEntry {
  BYTE ucFrom;
  BYTE ucTo;
  float fScore;
};

struct CChessMoveList {
  static constexpr int kMaxMoves = 168;
  static constexpr int kMaxCaptures = 16;
  static constexpr int kMaxCovers = 64;
  DWORD dwCount;
  SChessMoveEntry aMoves[kMaxMoves];
  DWORD dwCaptureCount;
  SChessMoveEntry aCaptures[kMaxCaptures];
  DWORD dwCoverCount;
  SChessMoveEntry aCovers[kMaxCovers];
};

// One stateless generator per kind.
class CChessMoveGenerator {
 public:
  virtual ~CChessMoveGenerator() = default;
  virtual void Generate(int colour, CChessPosition& position, BYTE square, CChessTargetList& targets,
                        bool checkLegality) const = 0;
};
class CChessPawnGenerator final : public CChessMoveGenerator {
 public:
  void Generate(int colour, CChessPosition& position, BYTE square, CChessTargetList& targets,
                bool checkLegality) const override;
};
class CChessBishopGenerator final : public CChessMoveGenerator {
 public:
  void Generate(int colour, CChessPosition& position, BYTE square, CChessTargetList& targets,
                bool checkLegality) const override;
};
class CChessKnightGenerator final : public CChessMoveGenerator {
 public:
  void Generate(int colour, CChessPosition& position, BYTE square, CChessTargetList& targets,
                bool checkLegality) const override;
};
class CChessRookGenerator final : public CChessMoveGenerator {
 public:
  void Generate(int colour, CChessPosition& position, BYTE square, CChessTargetList& targets,
                bool checkLegality) const override;
};
class CChessQueenGenerator final : public CChessMoveGenerator {
 public:
  void Generate(int colour, CChessPosition& position, BYTE square, CChessTargetList& targets,
                bool checkLegality) const override;
};
class CChessKingGenerator final : public CChessMoveGenerator {
 public:
  void Generate(int colour, CChessPosition& position, BYTE square, CChessTargetList& targets,
                bool checkLegality) const override;
};
class CChessIPieceGenerator final : public CChessMoveGenerator {
 public:
  void Generate(int colour, CChessPosition& position, BYTE square, CChessTargetList& targets,
                bool checkLegality) const override;
};

// The generators by kind (entry 0 null). They are made once per process by
// the first call and freed by ReleaseChessGenerators at shutdown.
void CreateChessGenerators();
void ReleaseChessGenerators();
const CChessMoveGenerator* GetChessGenerator(int kind);

// The two additive hash tables [piece byte][file][rank], built from the
// synchronised random table (values, count N). With N 0 both are zero.
void BuildChessHashTables(const DWORD* values, DWORD count);
DWORD ChessHash1(BYTE piece, int file, int rank);
DWORD ChessHash2(BYTE piece, int file, int rank);
// The table-1 words at linear position 64 p + 8 f + r that the first move
// of a king, rook 0 and rook 1 add to key 1.
inline constexpr int kChessKingMovedWord = 9271;
inline constexpr int kChessRook0MovedWord = 9344;
inline constexpr int kChessRook1MovedWord = 9417;
DWORD ChessHash1Linear(int position);

// Both keys from scratch (the sums over the 64 squares; no castling words).
void ComputeChessKeys(const CChessPosition& position, DWORD* key1, DWORD* key2);

void SetupInitialPosition(CChessPosition& position);
// A position from 64 squares of text, rank 0 first, file 0 first within a
// rank (letters as ChessPieceOfLetter, "I"/"i" the I-piece, "." empty;
// "/" and blanks are skipped). Pieces get indexes in scan order; a king or
// rook off its start square counts as moved once (with its key word). False
// for a malformed text or too many pieces of a kind.
bool SetupPositionFromText(CChessPosition& position, const char* text);

void GetPieceMoves(CChessPosition& position, int colour, int file, int rank, CChessTargetList& targets);
// slotFilter: 32 bytes (16 per colour) or null.
void GenerateMoves(CChessPosition& position, CChessMoveList& list, int colour, bool quiet, bool covers,
                   const BYTE* slotFilter);
// counter: 32 entries (16 per colour) or null. Returns 0 or the new kind
// after a promotion.
int MakeMove(CChessPosition& position, BYTE from, BYTE to, CChessUndo& undo, DWORD* counter);
void UnmakeMove(CChessPosition& position, const CChessUndo& undo, DWORD* counter);
bool IsSquareAttacked(const CChessPosition& position, int colour, BYTE square);
bool IsInCheck(const CChessPosition& position, int colour);
bool MoveLeavesKingInCheck(CChessPosition& position, BYTE from, BYTE to, int colour);
bool CanCastle(const CChessPosition& position, BYTE kingSquare, BYTE rookSquare);
bool IsCheckmate(CChessPosition& position, int colour);
// Whether the colour has any move that does not leave its king in check
// (false: checkmate when in check, else stalemate).
bool HasLegalMove(CChessPosition& position, int colour);
bool ListContains(const CChessMoveList& list, BYTE from, BYTE to);
float ComputeMaterial(const CChessPosition& position, int colour);
